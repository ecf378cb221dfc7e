// The registry: the window's site list order, and lookups by index and key.
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tessaly;

namespace {

// The item indexes of the window's site list are stored nowhere but are
// what a user picks; the four sites keep their places.
TEST(SiteRegistryTest, FourSitesInSiteListOrder)
{
    const char* const keys[] = {"craigslist", "backpage", "kijiji", "bakeca"};
    ASSERT_GE(SiteRegistry::Count(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(SiteRegistry::At(i), nullptr);
        EXPECT_STREQ(SiteRegistry::At(i)->Key(), keys[i]);
        EXPECT_EQ(SiteRegistry::IndexOf(keys[i]), i);
        EXPECT_EQ(SiteRegistry::ByKey(keys[i]), SiteRegistry::At(i));
    }
}

TEST(SiteRegistryTest, UnknownIndexesAndKeysFindNothing)
{
    for (int index : {-1, SiteRegistry::Count(), 1000})
        EXPECT_EQ(SiteRegistry::At(index), nullptr) << index;
    for (const char* key : {"", "Craigslist", "ebay", "craigslist "}) {
        EXPECT_EQ(SiteRegistry::ByKey(key), nullptr) << key;
        EXPECT_EQ(SiteRegistry::IndexOf(key), -1) << key;
    }
}

// Keys are what tools and test data are filed under; a new site must not
// reuse one, and must follow their form.
TEST(SiteRegistryTest, KeysAreUniqueLowerCaseWords)
{
    std::set<std::string> seen;
    for (const SiteAdapter* site : SiteRegistry::All()) {
        const std::string key = site->Key();
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_FALSE(key.empty());
        for (char c : key)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << key;
        EXPECT_NE(std::string(site->HomeEntry()).find(" ("), std::string::npos) << site->HomeEntry();
        const CompletenessMarkers markers = site->Completeness();
        EXPECT_NE(std::string(markers.first), "") << key;
        EXPECT_NE(std::string(markers.second), "") << key;
    }
}

} // namespace
