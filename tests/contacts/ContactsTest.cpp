// The contacts step as the details parsers call it: texts and links of an
// ad in, the two LeadRecord fields out.
#include "core/contacts/Contacts.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

ContactRules BackpageLikeRules()
{
    ContactRules rules;
    rules.ownAddresses = {"abuse@backpage.com"};
    rules.ownDomains = {"craigslist.org"};
    return rules;
}

TEST(FindContacts, ReadsAnAdLikeAPerson)
{
    ContactSources sources;
    sources.texts = {
        "Reply to: sale-dmtwp-kfa@craigslist.org",
        "Danish teak credenza - $400",
        "Email me at lena.teak&#64;example.com or call (415) 555-0188. Or 415.555.0188, "
        "or LENA.TEAK at EXAMPLE dot com. Posted 2013-01-08, id 2095410002.",
    };
    sources.links = {"mailto:sale-dmtwp-kfa@craigslist.org", "tel:+14155550199", "/flag/?postingID=2095410002"};
    const Contacts contacts =
        FindContacts(sources, "US", "http://sfbay.craigslist.org/sfc/fuo/2095410002.html", BackpageLikeRules());
    EXPECT_EQ(contacts.emails, "sale-dmtwp-kfa@craigslist.org,lena.teak@example.com");
    EXPECT_EQ(contacts.phones, "+14155550188,+14155550199");
}

TEST(FindContacts, DecodesCharacterReferencesFirst)
{
    ContactSources sources;
    sources.texts = {"&#99;&#111;&#110;&#116;&#97;&#99;&#116;&#64;&#101;&#120;&#97;&#109;&#112;&#108;&#101;&#46;"
                     "&#99;&#111;&#109; &#x33;&#x30;&#x35;-610-1845"};
    const Contacts contacts = FindContacts(sources, "US", "");
    EXPECT_EQ(contacts.emails, "contact@example.com");
    EXPECT_EQ(contacts.phones, "+13056101845");
}

TEST(FindContacts, LeavesOutTheSitesOwnAddresses)
{
    ContactSources sources;
    sources.texts = {"Report abuse to abuse@backpage.com, help@craigslist.org; ads: poster@example.com"};
    sources.links = {"mailto:abuse@backpage.com"};
    EXPECT_EQ(FindContacts(sources, "US", "", BackpageLikeRules()).emails, "poster@example.com");
}

TEST(FindContacts, TakesEachNumberOnceWhateverItsSpelling)
{
    ContactSources sources;
    sources.texts = {"347 645 7925", "+39 347 6457925 / 347-645-79two5", "3476457925"};
    sources.links = {"tel:+393476457925"};
    EXPECT_EQ(FindContacts(sources, "IT", "").phones, "+393476457925");
}

TEST(FindContacts, ReadsNumbersOfTheRegionGiven)
{
    ContactSources sources;
    sources.texts = {"06 1234 5678"};
    EXPECT_EQ(FindContacts(sources, "IT", "").phones, "+390612345678");
    EXPECT_EQ(FindContacts(sources, "it", "").phones, "+390612345678");
    EXPECT_EQ(FindContacts(sources, "US", "").phones, "");
    EXPECT_EQ(FindContacts(sources, "", "").phones, "");
}

TEST(FindContacts, NothingInNothingOut)
{
    const Contacts contacts = FindContacts({}, "US", "");
    EXPECT_EQ(contacts.emails, "");
    EXPECT_EQ(contacts.phones, "");
}

} // namespace
