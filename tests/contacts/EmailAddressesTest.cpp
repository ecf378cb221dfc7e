// E-mail addresses of ads: plain, hidden from robots, in mailto links; what
// only looks like one; the site's own mailboxes.
#include "core/contacts/EmailAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessaly;

namespace {

struct EmailCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

std::vector<std::string> Found(std::string_view text)
{
    std::vector<std::string> addresses;
    for (const FoundEmail& email : FindEmailAddresses(text))
        addresses.push_back(email.address);
    return addresses;
}

std::string CaseName(const ::testing::TestParamInfo<EmailCase>& info)
{
    return info.param.name;
}

// gtest names a failing case by this.
void PrintTo(const EmailCase& c, std::ostream* os)
{
    *os << c.text;
}

class EmailsInText : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailsInText, AreRead)
{
    EXPECT_EQ(Found(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, EmailsInText,
    ::testing::Values(EmailCase{"Plain", "Email me at lena.teak@example.com or call", {"lena.teak@example.com"}},
                      EmailCase{"DomainLowerCased", "Write to Ann.Lee@Example.COM", {"Ann.Lee@example.com"}},
                      EmailCase{"SentenceEndsAfterIt", "mail john@gmail.com. Call me", {"john@gmail.com"}},
                      EmailCase{"GluedToNextWord", "john@gmail.comCall me", {"john@gmail.com"}},
                      EmailCase{"CraigslistReplyAddress",
                                "Reply to: sale-dmtwp-kfa@craigslist.org",
                                {"sale-dmtwp-kfa@craigslist.org"}},
                      EmailCase{"WordsAtAndDot", "mario at gmail dot com", {"mario@gmail.com"}},
                      EmailCase{"UpperCaseWords", "MARIO AT YAHOO DOT COM", {"MARIO@yahoo.com"}},
                      EmailCase{"Brackets", "name [at] domain [dot] com", {"name@domain.com"}},
                      EmailCase{"BracketsNoBlanks", "name[at]domain[dot]co[dot]uk", {"name@domain.co.uk"}},
                      EmailCase{"Parentheses", "name (at) domain.com", {"name@domain.com"}},
                      EmailCase{"Braces", "name {at} domain {dot} it", {"name@domain.it"}},
                      EmailCase{"BlanksAroundTheSign", "name @ domain . com", {"name@domain.com"}},
                      EmailCase{"SignWithBlanks", "ann.lee @ example.org thanks", {"ann.lee@example.org"}},
                      EmailCase{"SpelledDotInTheName", "john dot smith at gmail dot com", {"john.smith@gmail.com"}},
                      EmailCase{"Italian", "scrivere a mario chiocciola libero punto it", {"mario@libero.it"}},
                      EmailCase{"PlainAtWithAProvider", "mario at libero.it", {"mario@libero.it"}},
                      EmailCase{"Two", "a@x.com, b@y.org", {"a@x.com", "b@y.org"}}),
    CaseName);

class NotEmails : public ::testing::TestWithParam<EmailCase> {};

TEST_P(NotEmails, AreLeftOut)
{
    EXPECT_EQ(Found(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, NotEmails,
    ::testing::Values(EmailCase{"RetinaImage", "<img src=logo@2x.png> and icon@3x.jpg", {}},
                      EmailCase{
                          "CssAtRules", "@media screen { a { color: red } } @import url(x.css); @font-face{}", {}},
                      EmailCase{"Handle", "follow @tessaly on twitter", {}},
                      EmailCase{"AtBetweenWords", "available at example.com, look at home dot com", {}},
                      EmailCase{"CallMeAt", "call me at gmail dot com", {}},
                      EmailCase{"NoDomainDot", "name@localhost", {}}, EmailCase{"NumericTld", "a@b.123", {}},
                      EmailCase{"DoubleDotName", "a..b@example.com", {}},
                      EmailCase{"MeetAtAPlace", "meet at Union Square. Cash only", {}}),
    CaseName);

TEST(EmailAddressesOfLink, ReadsMailtoLinks)
{
    EXPECT_EQ(EmailAddressesOfLink("mailto:sale-x@craigslist.org"), std::vector<std::string>{"sale-x@craigslist.org"});
    EXPECT_EQ(EmailAddressesOfLink("MAILTO:Ann%40Example.com?subject=Sofa"),
              std::vector<std::string>{"Ann@example.com"});
    EXPECT_EQ(EmailAddressesOfLink("mailto:a@x.com,b@y.org"), (std::vector<std::string>{"a@x.com", "b@y.org"}));
    EXPECT_EQ(EmailAddressesOfLink("http://example.com/a@b.com"), std::vector<std::string>{});
    EXPECT_EQ(EmailAddressesOfLink("mailto:"), std::vector<std::string>{});
}

TEST(IsSitesOwnAddress, LeavesOutOwnMailboxesAndKeepsReplyAddresses)
{
    ContactRules rules;
    rules.ownAddresses = {"abuse@backpage.com"};
    rules.ownDomains = {"craigslist.org", "kijiji.it"};
    const struct {
        const char* address;
        bool own;
    } cases[] = {
        {"abuse@backpage.com", true},
        {"ABUSE@Backpage.com", true},
        {"help@craigslist.org", true},
        {"abuse@sfbay.craigslist.org", true},
        {"assistenza@kijiji.it", true},
        {"sale-dmtwp-kfa@craigslist.org", false},
        {"hous-4kq2m-2095410002@craigslist.org", false},
        {"help@example.com", false},
        {"other@backpage.com", false},
        {"abuse@notcraigslist.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSitesOwnAddress(c.address, rules), c.own) << c.address;
}

} // namespace
