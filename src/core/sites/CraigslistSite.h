#pragma once
#include "core/sites/SiteAdapter.h"

namespace tessaly {

// craigslist.org: the listing links straight to the ad pages under one
// dated heading per day; the details page has a breadcrumb bar and a
// "Date: " line under the headline.
class CraigslistSite : public SiteAdapter {
public:
    const char* Key() const override { return "craigslist"; }
    const char* Name() const override { return "Craigslist"; }
    const char* HomeEntry() const override { return "http://www.craigslist.org (International)"; }
    CompletenessMarkers Completeness() const override { return {"<BLOCKQUOTE>", "<DIV id=footer>"}; }
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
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
