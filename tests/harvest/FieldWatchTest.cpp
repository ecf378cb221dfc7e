// The end-of-run warning about fields a site stopped filling.
#include "core/harvest/FieldWatch.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

LeadRecord Ad(const char* headline, const char* location = "Berlin")
{
    LeadRecord record;
    record.Category = "Furniture";
    record.Location = location;
    record.Headline = headline;
    record.Description = "Text";
    record.DatePosted = "today";
    record.DetailsUrl = "http://s.test/ad";
    return record; // no e-mail, no phone: most ads have none
}

TEST(FieldWatchTest, AFieldEmptyForMoreThanHalfOfAtLeastFiveAdsIsTold)
{
    const SiteAdapter& site = *SiteRegistry::ByKey("kijiji");
    const struct {
        int ads;
        int emptyHeadlines;
        bool told;
    } cases[] = {
        {4, 4, false},  // too few ads to tell
        {5, 3, true},   // more than half
        {6, 3, false},  // exactly half
        {20, 18, true}, //
        {20, 0, false},
    };
    for (const auto& c : cases) {
        FieldWatch watch;
        for (int i = 0; i < c.ads; ++i)
            watch.Count(Ad(i < c.emptyHeadlines ? "" : "Sofa"), site);
        const std::vector<FieldGap> gaps = watch.Gaps();
        ASSERT_EQ(gaps.size(), c.told ? 1u : 0u) << c.ads << " ads, " << c.emptyHeadlines << " empty";
        if (c.told) {
            EXPECT_STREQ(gaps[0].field, "Headline");
            EXPECT_EQ(gaps[0].empty, c.emptyHeadlines);
            EXPECT_EQ(gaps[0].ads, c.ads);
        }
    }
}

TEST(FieldWatchTest, EveryGapInColumnOrderAndResetForgets)
{
    FieldWatch watch;
    const SiteAdapter& site = *SiteRegistry::ByKey("bakeca");
    for (int i = 0; i < 20; ++i)
        watch.Count(Ad(i < 18 ? "" : "Sofa", i < 11 ? "" : "Milano"), site);
    const std::vector<FieldGap> gaps = watch.Gaps();
    ASSERT_EQ(gaps.size(), 2u); // Emails and Phones are no gap: most ads have none
    EXPECT_EQ(FieldGapWarnings(gaps).toStdString(),
              "Location was empty for 11 of 20 ads: the site may have changed its pages. "
              "Headline was empty for 18 of 20 ads: the site may have changed its pages.");
    watch.Reset();
    EXPECT_TRUE(watch.Gaps().empty());
}

} // namespace
} // namespace tessaly
