#pragma once
#include "core/host/WindowHost.h"
#include "core/intake/HarvestSession.h"
#include "core/intake/LeadIntake.h"
#include "core/sites/DetailsSteps.h"
#include "core/web/WebFetcher.h"

#include <functional>
#include <string>

namespace tessaly {

// The steps of one ad in a listing walk, in the order they come. A profiler
// (the harvest benchmark) is told when each begins; a step lasts until the
// next one is told.
enum class AdStep {
    Pace,   // the wait between ads
    Fetch,  // the details page over HTTP
    Parse,  // the challenge test and the site's details parser
    Intake, // duplicates, the interval, the date reading
    Export, // the row or line handed to its writer (told by the host)
    Loop,   // back in the walk: events pumped, the next link found
};

// For profiling (the harvest benchmark): told as each step of an ad begins,
// and when the walk of a listing page begins (true) and ends (false). The
// walk marks its own steps; the export step is told by the host that writes
// the row or line. Empty outside profiling.
struct WalkProfile {
    std::function<void(AdStep)> onStep;
    std::function<void(bool begins)> onWalk;

    void Step(AdStep step) const
    {
        if (onStep)
            onStep(step);
    }
    void Walk(bool begins) const
    {
        if (onWalk)
            onWalk(begins);
    }
};

// Everything a site adapter's listing loop works with.
struct SiteContext {
    HarvestSession& session;
    IWebFetcher& fetcher;
    LeadIntake& intake;
    IPump& pump;
    // Runs before each details fetch (the run's pace between ads); may
    // pump events, so Stop can come in during it.
    std::function<void()> beforeDetailsFetch = {};
    // An ad this answers true for is passed over before its details page
    // is fetched (a resumed command-line run's ads already in its output);
    // empty: every ad is fetched.
    std::function<bool(const std::string& detailsUrl)> skipAd = {};
    WalkProfile profile = {};
    // How the details pages are parsed: cleaned up (the default) or as the
    // first releases read them ("Lead clean-up:" of the settings).
    LeadCleanUp cleanUp = LeadCleanUp::On;
    // When set, every details page read also leaves here the e-mail
    // addresses and phone numbers the parse without clean-up finds in it
    // (the record's own with LeadCleanUp::Off), so that an output can keep
    // them beside the checked ones; emptied before each fetch.
    Contacts* asFound = nullptr;

    void Mark(AdStep step) const { profile.Step(step); }
};

} // namespace tessaly
