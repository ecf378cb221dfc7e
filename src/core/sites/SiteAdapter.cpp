/*
 * Carries the steps every adapter shares. RunListing works out a resume index from the session and
 * hands the walker to RunListingLoop. That loop calls FetchDetails for each ad, which turns a
 * blocking HTTP status or a challenge page into a SiteBlock; ResumeIndex later uses that block to
 * find where to begin again.
 */
#include "core/sites/SiteAdapter.h"

#include "core/sites/DetailsSteps.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/MarkupHelpers.h"

#include <algorithm>

namespace tessaly {

const std::vector<const char*> kCommonChallengeSigns = {
    "g-recaptcha",             // Google's captcha widget
    "h-captcha",               // hCaptcha's widget
    "cf-challenge",            // Cloudflare's challenge form
    "cf-browser-verification", // Cloudflare's browser check
    "are you a robot",
    "are you a human",
    "captcha", // any other captcha form
};

bool SiteAdapter::IsListingPageComplete(const std::string& page) const
{
    const CompletenessMarkers m = Completeness();
    return page.find(m.first) != std::string::npos && page.find(m.second) != std::string::npos;
}

std::string SiteAdapter::HomeAddress() const
{
    const std::string entry = HomeEntry();
    return Trim(entry.substr(0, entry.find('(')));
}

bool SiteAdapter::FillsField(std::size_t column) const
{
    // Emails and Phones come only with some ads; the Details URL is the
    // walk's.
    return column <= 3 || column == 6;
}

std::unique_ptr<ListingWalker> SiteAdapter::WalkListingAt(const std::string& page, const std::string&) const
{
    return WalkListing(page);
}

std::vector<std::string> SiteAdapter::ListingLinks(const std::string& page, const std::string& address) const
{
    return CollectListingLinks(*WalkListingAt(page, address));
}

void SiteAdapter::RunListing(SiteContext& ctx, const std::string& page, const std::string& address) const
{
    struct WalkMarks {
        const WalkProfile& profile;
        // The destructor clears the walk mark even when RunListingLoop throws intake's
        // ConversionError.
        explicit WalkMarks(const WalkProfile& p) : profile(p) { profile.Walk(true); }
        ~WalkMarks() { profile.Walk(false); }
    } marks(ctx.profile);
    int firstAd = 0;
    if (ctx.session.ResumeAt) {
        firstAd = ResumeIndex(page, ctx.session.ResumeAt->block, address);
        // Reset once read, so later pages of the run start at their first ad.
        ctx.session.ResumeAt.reset();
    }
    RunListingLoop(ctx, *this, *WalkListingAt(page, address), firstAd);
}

std::optional<SiteBlock> SiteAdapter::FetchDetails(SiteContext& ctx, const std::string& url, LeadRecord& record) const
{
    // Cleared first, so a failed fetch or a refusal leaves none of the previous ad's contacts
    // behind.
    if (ctx.asFound)
        *ctx.asFound = Contacts();
    std::string page;
    const bool fetched = ctx.fetcher.GetWebResource(url, page);
    ctx.Mark(AdStep::Parse);
    if (!fetched) {
        const FetchResponse response = ctx.fetcher.LastResponse();
        if (IsBlockingStatus(response.httpStatus))
            return SiteBlock{url, 0, response.httpStatus, response.retryAfter};
        return std::nullopt;
    }
    if (!ReadDetails(page, record, ctx.cleanUp, ctx.asFound))
        return SiteBlock{url, 0, 0, ctx.fetcher.LastResponse().retryAfter};
    return std::nullopt;
}

bool SiteAdapter::ReadDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp, Contacts* asFound) const
{
    if (IsChallengePage(page))
        return false;
    tessaly::ParseDetailsPage(*this, page, record, cleanUp);
    if (asFound) {
        if (cleanUp == LeadCleanUp::Off) {
            *asFound = Contacts{record.Emails, record.Phones};
        } else {
            // Only the URL is copied, so the second parse cannot alter the cleaned record.
            LeadRecord old;
            old.DetailsUrl = record.DetailsUrl;
            tessaly::ParseDetailsPage(*this, page, old, LeadCleanUp::Off);
            *asFound = Contacts{std::move(old.Emails), std::move(old.Phones)};
        }
    }
    return true;
}

std::vector<const char*> SiteAdapter::ChallengeSigns() const
{
    return kCommonChallengeSigns;
}

bool SiteAdapter::IsChallengePage(const std::string& page) const
{
    // A details marker outranks every sign, so an ad whose text says "captcha" is still read.
    for (const char* marker : DetailsMarkers())
        if (page.find(marker) != std::string::npos)
            return false;
    const std::string lower = AsciiLower(page);
    for (const char* sign : ChallengeSigns())
        if (lower.find(AsciiLower(sign)) != std::string::npos)
            return true;
    return false;
}

bool SiteAdapter::IsBlockingStatus(int httpStatus)
{
    return httpStatus == 403 || httpStatus == 429 || httpStatus == 503;
}

int SiteAdapter::ResumeIndex(const std::string& page, const SiteBlock& block, const std::string& address) const
{
    const std::vector<std::string> links = ListingLinks(page, address);
    // With adIndex 4 and links[4] still the refused URL, 4 is returned; if that URL moved to index
    // 2, then 2; if it is gone, 4, or 0 when adIndex is negative.
    if (block.adIndex >= 0 && block.adIndex < int(links.size()) &&
        links[std::size_t(block.adIndex)] == block.detailsUrl)
        return block.adIndex;
    const auto found = std::find(links.begin(), links.end(), block.detailsUrl);
    if (found != links.end())
        return int(found - links.begin());
    return std::max(block.adIndex, 0);
}

NextPageChoice SiteAdapter::FindNextPage(const std::string& page, const std::string& address) const
{
    return FindNextPageLink(NextPage(page, address), page);
}

} // namespace tessaly
