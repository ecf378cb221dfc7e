#pragma once
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteAdapter.h"

namespace tessaly {

// bakeca.it: the listing's ads are headings with a link; the details page
// has no labelled fields, only <strong> elements in a fixed order.
class BakecaSite : public SiteAdapter, public CleanUpParser {
public:
    // The country of the site's phone numbers.
    static constexpr const char* kRegion = "IT";

    const char* Key() const override { return "bakeca"; }
    const char* Name() const override { return "Bakeca"; }
    const char* HomeEntry() const override { return "http://www.bakeca.it (Italy)"; }
    CompletenessMarkers Completeness() const override { return {"<DIV class=annuncio-elenco>", "<DIV class=footer>"}; }
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    // With clean-up (ParseDetails).
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
    void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const override;
    NextPageRule NextPage(const std::string& page, const std::string& address) const override;
    std::vector<const char*> DetailsMarkers() const override
    {
        return {"<div class=\"breadcrumbs\"", "<span class=\"postpreviewtitle\">"};
    }
    // Cloudflare's interstitial while it checks the browser.
    std::vector<const char*> ChallengeSigns() const override;
    // "05/03/2011"
    QDate ReadPostDate(const std::string& text, QDate today) const override;
};

} // namespace tessaly
