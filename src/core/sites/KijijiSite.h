#pragma once
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteAdapter.h"

namespace tessaly {

// kijiji.it: the listing's ads are title blocks of a result list; the
// details page puts the publication date above or below the reply form and
// keeps the phone number of the "show number" button in a page script.
class KijijiSite : public SiteAdapter, public CleanUpParser {
public:
    // The country of the site's phone numbers.
    static constexpr const char* kRegion = "IT";

    const char* Key() const override { return "kijiji"; }
    const char* Name() const override { return "Kijiji"; }
    const char* HomeEntry() const override { return "http://www.kijiji.it (Italy)"; }
    CompletenessMarkers Completeness() const override { return {"<SPAN class=totalResults>", "<DIV id=footer-flags>"}; }
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    // With clean-up (ParseDetails).
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
    void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const override;
    NextPageRule NextPage(const std::string& page, const std::string& address) const override;
    std::vector<const char*> DetailsMarkers() const override
    {
        return {"Pubblicato:", "<div class=\"breadcrumb_h1\">"};
    }
    // The bot guard in front of eBay's classifieds (Distil Networks).
    std::vector<const char*> ChallengeSigns() const override;
    // "oggi", "ieri", "12 Marzo" (no year: read in today's year)
    QDate ReadPostDate(const std::string& text, QDate today) const override;
};

} // namespace tessaly
