/*
 * Feeds one listing page's ads through the site's details fetch and intake, and lists the links
 * that same walk would fetch; both drop links the walker's IsAd rejects, so firstAd and a Block's
 * adIndex count the same ads.
 */
#include "core/sites/ListingLoop.h"

#include "core/sites/SiteAdapter.h"

namespace tessaly {

void RunListingLoop(SiteContext& ctx, const SiteAdapter& site, ListingWalker& walker, int firstAd)
{
    LeadRecord record;
    // Starts at -1 so the first accepted link gets index 0; rejected links never move it.
    int adIndex = -1;
    while (walker.HasMore()) {
        if (ctx.session.StopRequested)
            return;
        // One record serves every ad, so it is cleared before the URL goes in, or fields a parse
        // leaves unset would keep the previous ad's values.
        record.Clear();
        record.DetailsUrl = walker.Take();
        if (!walker.IsAd(record.DetailsUrl))
            continue;
        // Done before the run paused on this page.
        if (++adIndex < firstAd)
            continue;
        if (ctx.skipAd && ctx.skipAd(record.DetailsUrl))
            continue;
        if (ctx.beforeDetailsFetch) {
            ctx.Mark(AdStep::Pace);
            ctx.beforeDetailsFetch();
            if (ctx.session.StopRequested)
                return;
        }
        ctx.Mark(AdStep::Fetch);
        std::optional<SiteBlock> refused = site.FetchDetails(ctx, record.DetailsUrl, record);
        if (ctx.session.StopRequested) {
            // Let the Stop click finish painting; the next test ends the walk.
            ctx.pump.Pump();
            continue;
        }
        // The loop stamps the refused ad's index so ResumeIndex can find it again; nothing of that
        // ad reaches intake.
        if (refused) {
            refused->adIndex = adIndex;
            ctx.session.Block = std::move(refused);
            return;
        }
        ctx.Mark(AdStep::Intake);
        const IntakeOutcome outcome = ctx.intake.IntakeLead(record, site);
        ctx.Mark(AdStep::Loop);
        switch (outcome) {
        case IntakeOutcome::Added: ctx.pump.Pump(); break;
        case IntakeOutcome::Skipped: break;
        case IntakeOutcome::RunEnded: return;
        }
    }
}

std::vector<std::string> CollectListingLinks(ListingWalker& walker)
{
    std::vector<std::string> links;
    while (walker.HasMore()) {
        std::string link = walker.Take();
        if (walker.IsAd(link))
            links.push_back(std::move(link));
    }
    return links;
}

} // namespace tessaly
