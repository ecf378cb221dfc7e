#pragma once
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteAdapter.h"

#include <string_view>

namespace tessaly {

// craigslist.org: the listing links straight to the ad pages under one
// dated heading per day; the details page has a breadcrumb bar and a
// "Date: " line under the headline.
class CraigslistSite : public SiteAdapter, public CleanUpParser {
public:
    // The country of the site's phone numbers.
    static constexpr const char* kRegion = "US";

    const char* Key() const override { return "craigslist"; }
    const char* Name() const override { return "Craigslist"; }
    const char* HomeEntry() const override { return "http://www.craigslist.org (International)"; }
    CompletenessMarkers Completeness() const override { return {"<BLOCKQUOTE>", "<DIV id=footer>"}; }
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    // With clean-up (ParseDetails).
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
    void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const override;
    // The headline a person reads in the details page's heading (text, not
    // markup): without the neighbourhood in parentheses at its end (when it
    // is geographicArea, or the ad names no area), the price at its end
    // (" - $80") and, on housing ads, the price and size in front ("$800 /
    // 2br - ").
    static std::string Headline(std::string_view heading, std::string_view geographicArea);
    NextPageRule NextPage(const std::string& page, const std::string& address) const override;
    std::vector<const char*> DetailsMarkers() const override
    {
        return {"<div class=\"bchead\">", "<div id=\"userbody\">"};
    }
    // Craigslist's own block page for an address it has throttled.
    std::vector<const char*> ChallengeSigns() const override;
    // Ads without a date line pass undated.
    bool HasPostDate(const std::string& text) const override;
    // "2010-12-07, 3:45PM EST"
    QDate ReadPostDate(const std::string& text, QDate today) const override;
};

} // namespace tessaly
