/*
 * Default listing and details steps shared by the site adapters, built from each adapter's
 * markers, walker, details parser and next-page rule.
 */
#include "SiteAdapter.h"

#include "ListingLoop.h"

namespace tessaly {

bool SiteAdapter::IsListingPageComplete(const std::string& page) const
{
    const CompletenessMarkers m = Completeness();
    // Both markers must appear somewhere in the page, and they are matched case-sensitively.
    return page.find(m.first) != std::string::npos && page.find(m.second) != std::string::npos;
}

std::vector<std::string> SiteAdapter::ListingLinks(const std::string& page) const
{
    return CollectListingLinks(*WalkListing(page));
}

void SiteAdapter::RunListing(SiteContext& ctx, const std::string& page) const
{
    RunListingLoop(ctx, *this, *WalkListing(page));
}

void SiteAdapter::FetchDetails(SiteContext& ctx, const std::string& url, LeadRecord& record) const
{
    std::string page;
    if (!ctx.fetcher.GetWebResource(url, page))
        return;
    // On a failed fetch the record is left unchanged.
    ParseDetailsPage(page, record);
}

NextPageChoice SiteAdapter::FindNextPage(const std::string& page, const std::string& address) const
{
    return FindNextPageLink(NextPage(page, address), page);
}

} // namespace tessaly
