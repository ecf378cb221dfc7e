// Contact extraction: the examples, the hand matchers against the regex
// engine itself on fuzzed input, and hostile inputs.
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextScan.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <random>

using namespace tessaly;
using detail::TextMatch;

namespace {

// The address the site adapters ask ExtractEmails to ignore (Backpage's
// abuse mailbox); the cases below are written around it.
const char* const kIgnored = "abuse@backpage.com";

// A run of letters, digits, '_', '-' and '.', then '@', then a label and at least one more
// dot-separated label. A domain without a dot, as in me@localhost, does not match.
const char* const kEmailPattern = R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)";
// An optional '+' with exactly one digit and spaces, optional digits in parentheses and spaces,
// then a required digit run with hyphen groups. For "+39 333", the '+' group takes "+3" and the
// digit run takes "9", giving the match "+39".
const char* const kPhonePattern = R"((\+\d *)?(\(\d+\) *)?(\d+(-\d*)*))";

// The regex engine's matches: each search starts where the previous match
// ended. Latin-1 keeps one character per byte, so positions are bytes.
std::vector<TextMatch> RegexMatches(const QRegularExpression& re, std::string_view text)
{
    // Latin-1 turns each byte into exactly one character, so capture offsets are byte offsets into
    // `text`. A byte such as 0xE9 becomes a non-ASCII letter that none of the pattern's classes
    // accept.
    const QString subject = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<TextMatch> out;
    qsizetype offset = 0;
    while (offset <= subject.size()) {
        const QRegularExpressionMatch m = re.match(subject, offset);
        if (!m.hasMatch())
            break;
        out.push_back({static_cast<std::size_t>(m.capturedStart()), static_cast<std::size_t>(m.capturedLength())});
        offset = m.capturedEnd();
    }
    return out;
}

// The extraction done the plain way: regex matches, then the filters with a
// direct substring search of the result.
std::string ReferenceEmails(const QRegularExpression& re, std::string_view text)
{
    std::string result;
    for (const TextMatch& m : RegexMatches(re, text)) {
        // Triple dots are removed left to right without overlap: "a.....b" loses its first three
        // dots and keeps "a..b".
        const std::string address = ReplaceAll(text.substr(m.pos, m.len), "...", "");
        if (result.find(address) != std::string::npos)
            continue;
        if (std::string_view(kIgnored).find(address) != std::string_view::npos)
            continue;
        result += address + ",";
    }
    if (!result.empty())
        result.pop_back();
    return result;
}

std::string ReferencePhones(const QRegularExpression& re, std::string_view text)
{
    std::string result;
    for (const TextMatch& m : RegexMatches(re, text)) {
        const std::string phone(text.substr(m.pos, m.len));
        // A match is dropped if it already appears in the result, is 6 characters or shorter, or
        // contains 2009, 2010 or 2011. "555 123 4567" yields the matches 555, 123 and 4567, all
        // too short, so nothing is kept.
        if (result.find(phone) != std::string::npos || phone.size() <= 6 || phone.find("2009") != std::string::npos ||
            phone.find("2010") != std::string::npos || phone.find("2011") != std::string::npos)
            continue;
        result += phone + ",";
    }
    if (!result.empty())
        result.pop_back();
    return result;
}

std::string RandomText(std::mt19937& rng, const std::vector<std::string>& tokens, std::size_t maxTokens)
{
    std::string s;
    // The token count runs from 0 to maxTokens, so empty texts occur. The fixed seeds in the tests
    // make every failing text reproducible.
    const std::size_t n = rng() % (maxTokens + 1);
    for (std::size_t i = 0; i < n; ++i)
        s += tokens[rng() % tokens.size()];
    return s;
}

std::vector<std::string> Chars(std::string_view alphabet)
{
    // Each character becomes a token of its own, so a character listed twice in the alphabet, like
    // '@' in "@@", is drawn twice as often.
    std::vector<std::string> out;
    for (char c : alphabet)
        out.emplace_back(1, c);
    return out;
}

} // namespace

// ---- examples ------------------------------------------------------------------

struct ContactCase {
    const char* name;
    std::string text;
    std::string expected;
};

class EmailCases : public ::testing::TestWithParam<ContactCase> {};
TEST_P(EmailCases, Extracts)
{
    EXPECT_EQ(ExtractEmails(GetParam().text, kIgnored), GetParam().expected);
}

TEST(EmailIgnoredAddress, OnlyTheGivenAddressIsIgnored)
{
    EXPECT_EQ(ExtractEmails("abuse@backpage.com use@backpage.com", ""), "abuse@backpage.com");
    EXPECT_EQ(ExtractEmails("abuse@backpage.com abuse@kijiji.it", "abuse@kijiji.it"), "abuse@backpage.com");
}

// The case names become the test names. "DecodedAt" shows that "&#64;" is not read as '@'. In
// "NonAsciiBytesEndTheRuns", the two non-ASCII bytes cut the local run down to "mile", and the
// second address has no allowed character right before its '@'.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, EmailCases,
    ::testing::Values(
        ContactCase{"Empty", "", ""}, ContactCase{"NoMatch", "call me at home, no @ here; a@b is not enough", ""},
        ContactCase{"OrderOfAppearanceSingleComma", "Mail bob@mail.com or ANN_2@x-y.co.uk today",
                    "bob@mail.com,ANN_2@x-y.co.uk"},
        ContactCase{"SameAddressTwice", "bob@mail.com bob@mail.com", "bob@mail.com"},
        ContactCase{"TailOfEarlierDropped", "john.smith@mail.com and smith@mail.com", "john.smith@mail.com"},
        ContactCase{"LongerAfterShorterKept", "smith@mail.com and john.smith@mail.com",
                    "smith@mail.com,john.smith@mail.com"},
        ContactCase{"PrefixOfEarlierDropped", "bob@mail.com.au bob@mail.com", "bob@mail.com.au"},
        ContactCase{"TripleDotsRemoved", "write to jo...hn@mail.com", "john@mail.com"},
        ContactCase{"TripleDotsRemovedLeftToRight", "a.....b@mail.com", "a..b@mail.com"},
        ContactCase{"AbuseAddressDropped", "abuse@backpage.com", ""},
        ContactCase{"PartOfAbuseAddressDropped", "use@backpage.com buse@backpage.co", ""},
        ContactCase{"LongerThanAbuseKept", "xabuse@backpage.com", "xabuse@backpage.com"},
        ContactCase{"TrailingDotNotTaken", "see me@home.net.", "me@home.net"},
        ContactCase{"DomainNeedsADot", "me@localhost, you@there.org", "you@there.org"},
        ContactCase{"NextSearchStartsAfterMatch", "a@b.c@d.e", "a@b.c"},
        ContactCase{"DecodedAt", "mary&#64;mail.com", ""},
        ContactCase{"NonAsciiBytesEndTheRuns", "\xC3\xA9mile@cafe.fr, x\xC3\xA9@mail.it", "mile@cafe.fr"}),
    [](const ::testing::TestParamInfo<ContactCase>& test) { return std::string(test.param.name); });

class PhoneCases : public ::testing::TestWithParam<ContactCase> {};
TEST_P(PhoneCases, Extracts)
{
    EXPECT_EQ(ExtractPhones(GetParam().text), GetParam().expected);
}

// In "CountryCodeWithoutParentheses", the matches "+39" and "333" are too short, so only 1234567
// is kept. In "UnclosedParenthesis", the parenthesis group cannot close, so the match starts at
// the first digit.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, PhoneCases,
    ::testing::Values(ContactCase{"Empty", "", ""}, ContactCase{"NoDigits", "no numbers here", ""},
                      ContactCase{"Hyphenated", "call 555-123-4567 now", "555-123-4567"},
                      ContactCase{"AreaCodeInParentheses", "(555) 123-4567", "(555) 123-4567"},
                      ContactCase{"SpaceSeparatedRunsTooShort", "555 123 4567", ""},
                      ContactCase{"SevenDigitsKept", "1234567", "1234567"},
                      ContactCase{"SixDigitsDropped", "123456", ""}, ContactCase{"DateDropped", "2010-12-07", ""},
                      ContactCase{"YearDropped", "12-2011", ""}, ContactCase{"Year2009Dropped", "555-2009-77", ""},
                      ContactCase{"CountryCode", "+1 (555) 123-4567", "+1 (555) 123-4567"},
                      ContactCase{"CountryCodeWithoutParentheses", "+39 333 1234567", "1234567"},
                      ContactCase{"TrailingHyphensTaken", "555-1234-- x", "555-1234--"},
                      ContactCase{"SubstringOfEarlierDropped", "555-123-4567 or 123-4567", "555-123-4567"},
                      ContactCase{"LongerAfterShorterKept", "123-4567 or 555-123-4567", "123-4567,555-123-4567"},
                      ContactCase{"TwoNumbers", "Tel 333-1234567, fax 02 98765432", "333-1234567,98765432"},
                      ContactCase{"UnclosedParenthesis", "(5551234567", "5551234567"},
                      ContactCase{"PlusWithoutDigit", "+ 5551234", "5551234"}),
    [](const ::testing::TestParamInfo<ContactCase>& test) { return std::string(test.param.name); });

// ---- the hand matchers against the regex engine --------------------------------

TEST(ContactMatchers, EmailMatchesEqualRegexOnFuzzedText)
{
    const QRegularExpression re(QString::fromLatin1(kEmailPattern));
    ASSERT_TRUE(re.isValid());
    std::mt19937 rng(1);
    // The alphabet leans on '@', '.' and the separators, and includes a non-ASCII byte, so that
    // runs get cut and restarted at many places.
    const auto tokens = Chars("aZ9_-.@@.. ,+\xE9");
    for (int round = 0; round < 200000; ++round) {
        const std::string text = RandomText(rng, tokens, 24);
        // ASSERT stops at the first text whose positions or lengths differ from the regex engine's
        // and prints that text.
        ASSERT_EQ(detail::FindEmailMatches(text), RegexMatches(re, text)) << "'" << text << "'";
    }
}

TEST(ContactMatchers, PhoneMatchesEqualRegexOnFuzzedText)
{
    const QRegularExpression re(QString::fromLatin1(kPhonePattern));
    ASSERT_TRUE(re.isValid());
    std::mt19937 rng(2);
    const auto tokens = Chars("0123--++(()) a\t\xE9");
    for (int round = 0; round < 200000; ++round) {
        const std::string text = RandomText(rng, tokens, 24);
        ASSERT_EQ(detail::FindPhoneMatches(text), RegexMatches(re, text)) << "'" << text << "'";
    }
}

TEST(ContactMatchers, ExtractionEqualsRegexAndPlainSearch)
{
    const QRegularExpression emailRe(QString::fromLatin1(kEmailPattern));
    const QRegularExpression phoneRe(QString::fromLatin1(kPhonePattern));
    std::mt19937 rng(3);
    // The tokens are pieces of the ignored address, the filtered number strings, triple dots,
    // short digit runs and parenthesis and plus starts, so that every filter and every matcher
    // branch is hit often.
    const std::vector<std::string> tokens = {
        "a",   "b",   "jo",     "1",    "7",        "55",      "2009", "2010", "201", "1-",      "-", ".",
        "...", "@",   "@b.c",   ".com", "backpage", "abuse",   " ",    "  ",   "(",   ")",       "+", "x@y.z",
        ",",   "555", "123456", "0",    "+1 (",     "abuse@b", "\n",   "_",    "(9)", "use@back"};
    for (int round = 0; round < 100000; ++round) {
        const std::string text = RandomText(rng, tokens, 16);
        ASSERT_EQ(ExtractEmails(text, kIgnored), ReferenceEmails(emailRe, text)) << "'" << text << "'";
        ASSERT_EQ(ExtractPhones(text), ReferencePhones(phoneRe, text)) << "'" << text << "'";
    }
}

TEST(SubstringIndex, AnswersLikeADirectSearch)
{
    std::mt19937 rng(4);
    for (std::size_t threshold : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
        for (int round = 0; round < 300; ++round) {
            // Each threshold gets fresh indexes. After every append, Contains must agree with a
            // plain find on Text(); the small alphabets make repeated substrings and hits
            // frequent.
            detail::SubstringIndex index(threshold);
            const std::string alphabet = round % 2 ? "ab" : "abc,";
            for (int step = 0; step < 40; ++step) {
                std::string piece;
                // Pieces are 0 to 4 characters long, so empty appends are tested too; queries are
                // 1 to 7 characters long.
                for (std::size_t n = rng() % 5; n > 0; --n)
                    piece.push_back(alphabet[rng() % alphabet.size()]);
                index.Append(piece);
                for (int q = 0; q < 10; ++q) {
                    std::string query;
                    for (std::size_t n = 1 + rng() % 7; n > 0; --n)
                        query.push_back(alphabet[rng() % alphabet.size()]);
                    ASSERT_EQ(index.Contains(query), index.Text().find(query) != std::string::npos)
                        << "text '" << index.Text() << "' query '" << query << "' threshold " << threshold;
                }
            }
        }
    }
}

// ---- hostile input ---------------------------------------------------------------
// Each must come back with the right answer (the test's time limit is the
// guard against runaway time; the benchmark measures it).

TEST(ContactHostileInput, MegabyteOfDigits)
{
    const std::string digits(1 << 20, '7');
    // The 1048576 sevens form a single match, longer than 6 and free of the filtered strings, so
    // the whole text comes back.
    EXPECT_EQ(ExtractPhones(digits), digits);
    EXPECT_EQ(ExtractEmails(digits, kIgnored), "");
}

TEST(ContactHostileInput, MegabyteOfHyphenatedDigits)
{
    std::string text;
    while (text.size() < (1u << 20))
        text += "1-";
    // The digit run with its hyphen groups takes the whole text, trailing '-' included. With a
    // leading '(', the parenthesis group can never close, so the match starts one byte later and
    // is the same text.
    EXPECT_EQ(ExtractPhones(text), text);
    EXPECT_EQ(ExtractPhones("(" + text), text);
}

TEST(ContactHostileInput, MegabyteOfLetterDotPairs)
{
    std::string text;
    while (text.size() < (1u << 20))
        text += "a.";
    EXPECT_EQ(ExtractEmails(text, kIgnored), "");
    EXPECT_EQ(ExtractPhones(text), "");
    // With one '@' at the very end: no domain, no match.
    EXPECT_EQ(ExtractEmails(text + "@", kIgnored), "");
}

TEST(ContactHostileInput, LongLocalRunWithOneAtAtTheEnd)
{
    const std::string local(1 << 20, 'a');
    EXPECT_EQ(ExtractEmails(local + "@", kIgnored), "");
    EXPECT_EQ(ExtractEmails(local + "@x.com", kIgnored), local + "@x.com");
    // The second address is local.substr(10) followed by "@x.com", a tail of the first one, so it
    // is dropped by the substring check.
    EXPECT_EQ(ExtractEmails(local + "@x.com " + local.substr(10) + "@x.com", kIgnored), local + "@x.com");
}

TEST(ContactHostileInput, ManyPlusAndParenthesisStarts)
{
    std::string text;
    while (text.size() < (1u << 20))
        text += "+1 (+(1)(";
    // Each piece only ever matches as a lone "1": after "+1 " comes '(' and not a digit, and "(1)"
    // is followed by '(' and not a digit. Every match is too short, so the result is empty.
    EXPECT_EQ(ExtractPhones(text), "");
}

TEST(ContactHostileInput, ManyDistinctNumbersAndAddresses)
{
    std::string phones;
    std::string expectedPhones;
    std::string emails;
    std::string expectedEmails;
    for (int i = 0; i < 100000; ++i) {
        // The numbers 1000000 to 1099999 all have 7 digits and are all distinct, so none is a
        // substring of another entry. Only those holding 2009, 2010 or 2011, such as 1002009, are
        // expected to be dropped.
        const std::string number = std::to_string(1000000 + i);
        phones += number + " ";
        if (number.find("2009") == std::string::npos && number.find("2010") == std::string::npos &&
            number.find("2011") == std::string::npos)
            expectedPhones += (expectedPhones.empty() ? "" : ",") + number;
        const std::string address = "u" + number + "@mail.com";
        emails += address + " ";
        expectedEmails += (expectedEmails.empty() ? "" : ",") + address;
    }
    EXPECT_EQ(ExtractPhones(phones), expectedPhones);
    EXPECT_EQ(ExtractEmails(emails, kIgnored), expectedEmails);
}
