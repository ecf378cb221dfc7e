// Phone numbers of ads: what is taken (E.164, in the order written), the
// disguises undone, and the numbers that only look like phone numbers.
#include "core/contacts/PhoneDisguises.h"
#include "core/contacts/PhoneNumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessaly;

namespace {

struct PhoneCase {
    const char* name;
    std::string text;
    const char* region;
    std::vector<std::string> expected; // E.164, in text order
    const char* detailsUrl = "";
};

std::vector<std::string> Found(const PhoneCase& c)
{
    std::vector<std::string> numbers;
    for (const FoundPhone& phone : FindPhoneNumbers(c.text, c.region, PostingIds(c.detailsUrl)))
        numbers.push_back(phone.e164);
    return numbers;
}

std::string CaseName(const ::testing::TestParamInfo<PhoneCase>& info)
{
    return info.param.name;
}

// gtest names a failing case by this.
void PrintTo(const PhoneCase& c, std::ostream* os)
{
    *os << c.text << " (" << c.region << ")";
}

class PlainNumbers : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(PlainNumbers, AreTakenInE164)
{
    EXPECT_EQ(Found(GetParam()), GetParam().expected) << GetParam().text;
}

// Numbers of both regions, with and without their country code.
INSTANTIATE_TEST_SUITE_P(
    Contacts, PlainNumbers,
    ::testing::Values(
        PhoneCase{"UsDashes", "Call 415-555-0142 after 5pm", "US", {"+14155550142"}},
        PhoneCase{"UsParentheses", "call (415) 555-0188.", "US", {"+14155550188"}},
        PhoneCase{"UsDots", "text me 305.610.1845 anytime", "US", {"+13056101845"}},
        PhoneCase{"UsOneBlock", "cell 3056101845", "US", {"+13056101845"}},
        PhoneCase{"UsWithCountryCode", "+1 305 610 1845 or 1-305-610-1846", "US", {"+13056101845", "+13056101846"}},
        PhoneCase{"ItalianMobile", "Chiamare 347 645 7925 ore pasti", "IT", {"+393476457925"}},
        PhoneCase{"ItalianLandlineMilan", "Tel. 02-3456789", "IT", {"+39023456789"}},
        PhoneCase{"ItalianSlash", "cell. 347/6457925", "IT", {"+393476457925"}},
        PhoneCase{
            "ItalianWithCountryCode", "+39 06 1234 5678 o 0039 347 6457925", "IT", {"+390612345678", "+393476457925"}},
        PhoneCase{"OtherCountryByItsCode", "UK: +44 20 7946 0958", "US", {"+442079460958"}},
        PhoneCase{"ItalianNumberOnAUsSiteNeedsItsCode", "chiama 06 1234 5678", "US", {}},
        PhoneCase{"NoRegionNeedsCountryCode", "415-555-0142 or +1 415 555 0143", "", {"+14155550143"}},
        PhoneCase{"LabelGluedByADot", "Tel.3476457925", "IT", {"+393476457925"}},
        PhoneCase{"SeveralInOrder", "day 415-555-0142, night (415) 555-0188", "US", {"+14155550142", "+14155550188"}},
        PhoneCase{"Latin1BytesAround", "caf\xE9 415-555-0142 cr\xE8me", "US", {"+14155550142"}},
        PhoneCase{"TooShort", "call 555-0142", "US", {}}),
    CaseName);

class DisguisedNumbers : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(DisguisedNumbers, AreRevealed)
{
    EXPECT_EQ(Found(GetParam()), GetParam().expected) << GetParam().text;
}

// The ways posters hide their numbers from robots.
INSTANTIATE_TEST_SUITE_P(
    Contacts, DisguisedNumbers,
    ::testing::Values(
        PhoneCase{"SpelledDigitsInGroups", "call 2Five3-22seven-7503", "US", {"+12532277503"}},
        PhoneCase{"SpelledDigitsAndLetterO", "732-34seven-O12five", "US", {"+17323470125"}},
        PhoneCase{"SpelledDigitsInOneBlock", "267five9798four1 ask for Tom", "US", {"+12675979841"}},
        PhoneCase{"SpelledWordsOnly", "five one zero five five five zero one four four", "US", {"+15105550144"}},
        PhoneCase{"ItalianSpelledDigits", "tre4sette 6quattro5 sette9due5", "IT", {"+393476457925"}},
        PhoneCase{"LetterLAsOne", "(3l0) 555-0l44", "US", {"+13105550144"}},
        PhoneCase{"StarsBetweenGroups", "***347**645**7925***", "US", {"+13476457925"}},
        PhoneCase{"DotsBetweenDigits", "3.0.5.6.1.0.1.8.4.5", "US", {"+13056101845"}},
        PhoneCase{"BlanksBetweenDigits", "3 4 7 6 4 5 7 9 2 5", "IT", {"+393476457925"}},
        PhoneCase{"DashesBetweenDigits", "3-0-5-6-1-0-1-8-4-5", "US", {"+13056101845"}},
        PhoneCase{"DoubleDashes", "305--610--1845", "US", {"+13056101845"}},
        PhoneCase{"CountryCodeKept", "+39 tre4sette 645 7925", "IT", {"+393476457925"}},
        PhoneCase{"ItalianOrIsNoZero", "347 645 7925 o 06 1234 5678", "IT", {"+393476457925", "+390612345678"}}),
    CaseName);

class NotPhoneNumbers : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(NotPhoneNumbers, AreLeftOut)
{
    EXPECT_EQ(Found(GetParam()), GetParam().expected) << GetParam().text;
}

// Numbers in ads that are no phone numbers, each next to a real one where
// that shows the real one still counts.
INSTANTIATE_TEST_SUITE_P(
    Contacts, NotPhoneNumbers,
    ::testing::Values(
        PhoneCase{"PostingIdOfTheAddress",
                  "PostingID: 2095410002 call 415-555-0142",
                  "US",
                  {"+14155550142"},
                  "http://sfbay.craigslist.org/sfc/fuo/2095410002.html"},
        PhoneCase{"PostingIdWrittenAsANumber", "call 209-541-0002", "US", {}, "http://x.org/sfc/2095410002.html"},
        PhoneCase{"PostingIdLabelled", "Post ID: 1824192751 sanjose", "US", {}},
        PhoneCase{"IsoDates", "posted 2008-09-02, updated 2013-01-08", "US", {}},
        PhoneCase{"DottedItalianDate", "disponibile dal 02.03.2013, tel 347 6457925", "IT", {"+393476457925"}},
        PhoneCase{"SlashDate", "libero dal 02/03/2013", "IT", {}},
        PhoneCase{"DateAndTime", "2013-01-08 10:12", "US", {}},
        PhoneCase{"DayMonthYearAndTime", "dal 08/01/2013 10:30", "IT", {}},
        PhoneCase{"PairsAreNoDate", "tel 02-12-34-56", "IT", {"+3902123456"}},
        PhoneCase{"DollarPrice", "asking $3056101845 firm", "US", {}},
        PhoneCase{"EuroPriceAfter", "prezzo 3476457925 \xE2\x82\xAC", "IT", {}},
        PhoneCase{"EuroWordBefore", "EUR 3476457925", "IT", {}},
        PhoneCase{"ZipCode", "Oakland, CA 94610 call 510-555-0144", "US", {"+15105550144"}},
        PhoneCase{"ZipPlusFour", "San Jose 95112-4567", "US", {}}, PhoneCase{"ItalianPostCode", "00185 Roma", "IT", {}},
        PhoneCase{"Years", "models 1999 2005 2010 2012", "US", {}},
        PhoneCase{"ModelNumber", "Model 3056101845 like new", "US", {}},
        PhoneCase{"SkuCode", "SKU-3056101845", "US", {}}, PhoneCase{"ImageName", "IMG_3055610184.jpg", "US", {}},
        PhoneCase{"ImageIdParameter", "photo.php?id=3055610184", "US", {}},
        PhoneCase{"ImagePath", "images/3055610184.jpg", "US", {}}, PhoneCase{"HashId", "Ad #3055610184", "US", {}},
        PhoneCase{"InvalidAreaCode", "1824192751", "US", {}},
        PhoneCase{"SmsGatewayAddress", "3056101845@vtext.com", "US", {}}),
    CaseName);

// A number the text alone shows to be something else (a label, a code it is
// glued to, the posting id) is left out before the matcher reads it; these
// are the cases where that judgement must not reach past the one number it
// is about, nor miss a number written next to it.
INSTANTIATE_TEST_SUITE_P(
    JudgedByTheirText, NotPhoneNumbers,
    ::testing::Values(
        PhoneCase{"LabelledIdNextToANumber", "id 4155550142 or 415-555-0143", "US", {"+14155550143"}},
        PhoneCase{"HashIdNextToANumber", "Ad #4155550142, call 415-555-0143", "US", {"+14155550143"}},
        PhoneCase{"CodeNextToANumber", "SKU-4155550142 or (415) 555-0143", "US", {"+14155550143"}},
        PhoneCase{"LabelledRunThenANumber", "Ref 12345678 3056101845", "US", {"+13056101845"}},
        PhoneCase{"LabelledIdInBrackets", "Post ID: (415) 555-0142", "US", {}},
        PhoneCase{"LabelledIdWithCountryCode", "Post ID: +1 415 555 0142", "US", {}},
        PhoneCase{"LabelledIdWithWidePlus",
                  "ID \xEF\xBC\x8B"
                  "14155550142",
                  "US",
                  {}},
        PhoneCase{"LabelledIdWithExtension", "id 4155550142 ext. 12", "US", {}},
        PhoneCase{"GluedToAnAddress", "call 4155550142@txt.att.net", "US", {}},
        PhoneCase{"BlankBeforeTheAt", "call 4155550142 @ home", "US", {"+14155550142"}},
        PhoneCase{"PostingIdWrittenWhole", "call 4155550142", "US", {}, "http://x.org/ad/4155550142.html"},
        PhoneCase{"PartOfPostingId", "call 4155550142", "US", {}, "http://x.org/ad/41555501421.html"},
        PhoneCase{"PostingIdAfterCountryCode", "call 24155550142", "US", {}, "http://x.org/ad/4155550142.html"},
        PhoneCase{"PostingIdWithPlus", "call +14155550142", "US", {}, "http://x.org/ad/4155550142.html"},
        PhoneCase{"TwoRunsLabelKeepsToTheFirst",
                  "cell. 3476457925 oppure 3476457926",
                  "IT",
                  {"+393476457925", "+393476457926"}},
        PhoneCase{"ItalianCode", "cod. 3476457925", "IT", {}},
        PhoneCase{"ItalianPriceWithCents", "prezzo 3476457925,00", "IT", {}},
        PhoneCase{"GermanReference", "Rif. 0301234567", "DE", {}},
        PhoneCase{"GermanNumberWithExtension", "Tel 030 1234567 ext. 12", "DE", {"+49301234567"}},
        PhoneCase{"DisguisedLabelledId", "Post ID: 3.0.5.6.1.0.1.8.4.5", "US", {}},
        PhoneCase{"DisguisedPrice", "asking $3.0.5.6.1.0.1.8.4.5", "US", {}},
        PhoneCase{"DisguisedBetweenWords", "text 3.0.5.6.1.0.1.8.4.5 now", "US", {"+13056101845"}}),
    CaseName);

TEST(PostingIds, AreTheLongDigitRunsOfTheAddress)
{
    EXPECT_EQ(PostingIds("http://sfbay.craigslist.org/sfc/fuo/2095410002.html"),
              (std::vector<std::string>{"2095410002"}));
    EXPECT_EQ(PostingIds("http://127.0.0.1:8780/kijiji/milano/armadio-4-ante-11223306"),
              (std::vector<std::string>{"11223306"}));
    EXPECT_EQ(PostingIds(""), std::vector<std::string>{});
}

TEST(PhoneNumberOfLink, ReadsDialLinks)
{
    const struct {
        const char* href;
        const char* region;
        const char* expected;
    } cases[] = {
        {"tel:+1-305-610-1845", "US", "+13056101845"},
        {"tel:3476457925", "IT", "+393476457925"},
        {"TEL:%2B39%20347%206457925", "US", "+393476457925"},
        {"callto:305.610.1845", "US", "+13056101845"},
        {"sms:+13056101845?body=hi", "US", "+13056101845"},
        {"https://wa.me/393476457925", "US", "+393476457925"},
        {"https://api.whatsapp.com/send?phone=13056101845&text=hi", "IT", "+13056101845"},
        {"tel:1824192751", "US", ""},
        {"mailto:ann@example.com", "US", ""},
        {"http://example.com/3056101845", "US", ""},
        {"tel:", "US", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneNumberOfLink(c.href, c.region), c.expected) << c.href;
}

TEST(RevealDisguisedNumbers, LeavesPlainNumbersToTheMatcher)
{
    const std::vector<RevealedNumber> plain = RevealDisguisedNumbers("(305) 610-1845 or 305.610.1845 or 305 610 1845");
    EXPECT_TRUE(plain.empty());
    const std::string text = "call 2Five3-22seven-7503 now";
    const std::vector<RevealedNumber> revealed = RevealDisguisedNumbers(text);
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].digits, "253 227 7503");
    EXPECT_EQ(text.substr(revealed[0].pos, revealed[0].len), "2Five3-22seven-7503");
}

TEST(RevealDisguisedNumbers, TakesNoWordsForDigitsAwayFromNumbers)
{
    // "one", "tre", "sei" and a lone "o" are words here, not digits.
    EXPECT_TRUE(RevealDisguisedNumbers("one of three, tre o quattro, sei bella").empty());
    EXPECT_TRUE(RevealDisguisedNumbers("someone often gets lonely").empty());
}

} // namespace
