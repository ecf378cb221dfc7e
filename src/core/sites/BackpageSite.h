#pragma once
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteAdapter.h"

namespace tessaly {

// backpage.com: one city subdomain per region; the listing is a list of ad
// blocks; the details page names city and section only in its breadcrumb
// links.
class BackpageSite : public SiteAdapter, public CleanUpParser {
public:
    // The country of the site's phone numbers.
    static constexpr const char* kRegion = "US";

    // The site's domain with its leading period, as it stands in the host
    // names of the breadcrumb links.
    static constexpr const char* kDomainSuffix = ".backpage.com";
    // The site's abuse mailbox: the conventional "abuse@" address of its
    // domain (the exact address the site published is not on record). See
    // ExtractAdEmails for why every site's text is filtered with it.
    static constexpr const char* kAbuseEmailAddress = "abuse@backpage.com";

    const char* Key() const override { return "backpage"; }
    const char* Name() const override { return "Backpage"; }
    const char* HomeEntry() const override { return "http://www.backpage.com (International)"; }
    CompletenessMarkers Completeness() const override { return {"<DIV class=mainBody>", "<DIV id=tlFooter>"}; }
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    // With clean-up (ParseDetails).
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
    void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const override;
    NextPageRule NextPage(const std::string& page, const std::string& address) const override;
    std::vector<const char*> DetailsMarkers() const override
    {
        return {"<div id=\"cookieCrumb\">", "<div class=\"postingBody\">"};
    }
    // "March 16, 2011 9:13 AM"
    QDate ReadPostDate(const std::string& text, QDate today) const override;
};

} // namespace tessaly
