#pragma once
// The loop every site runs over the ads of a listing page, around its
// details parser and intake.

#include "core/sites/SiteContext.h"

#include <string>
#include <vector>

namespace tessaly {

class SiteAdapter;

// Walks the ad links of one listing page, one at a time, in page order.
class ListingWalker {
public:
    virtual ~ListingWalker() = default;
    // The loop test: is there another ad block in what is left of the page?
    virtual bool HasMore() const = 0;
    // Cuts the next link out of the page. Only called after HasMore().
    virtual std::string Take() = 0;
    // Whether a taken link is an ad worth fetching (only Craigslist filters).
    virtual bool IsAd(const std::string&) const { return true; }
};

// Stop flag before each ad; ads before firstAd (counted as ListingLinks
// counts them) are passed over; the context's pace hook, after which a stop
// ends the walk before the fetch; the site's details fetch and parse; a
// stop raised during the fetch gets one pump and ends the walk at the next
// test; an ad the site refuses goes into the session's Block, with nothing
// recorded for it, and ends the walk; then intake with the site's date
// reading: Added pumps, Skipped goes straight on, RunEnded returns at once.
void RunListingLoop(SiteContext& ctx, const SiteAdapter& site, ListingWalker& walker, int firstAd = 0);

// Every link the walker would hand to the details parser, in order.
std::vector<std::string> CollectListingLinks(ListingWalker& walker);

} // namespace tessaly
