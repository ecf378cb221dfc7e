#pragma once
#include "HarvestSession.h"
#include "LeadIntake.h"
#include "WebFetcher.h"
#include "WindowHost.h"

#include <functional>

namespace tessaly {

// Everything a site adapter's listing loop works with.
struct SiteContext {
    HarvestSession& session;
    IWebFetcher& fetcher;
    LeadIntake& intake;
    IPump& pump;
    // Runs before each details fetch (the run's pace between ads); may
    // pump events, so Stop can come in during it.
    std::function<void()> beforeDetailsFetch = {};
};

} // namespace tessaly
