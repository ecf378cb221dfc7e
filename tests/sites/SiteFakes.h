#pragma once
// Fakes for driving the site adapters without a window or a network.

#include "core/intake/LeadIntake.h"
#include "core/sites/SiteContext.h"
#include "core/web/WebFetcher.h"
#include "IntakeFakes.h"
#include "WindowFakes.h"

#include <QDate>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessaly::testing {

// Serves pages from a map (status 200); URLs in `refusals` fail with that
// response, other unknown URLs like a 404. Records every request, and can
// run a hook during a fetch (e.g. the user pressing Stop).
struct FakeFetcher : IWebFetcher {
    std::map<std::string, std::string> pages;
    std::map<std::string, FetchResponse> refusals;
    std::vector<std::string> requests;
    std::function<void(const std::string&)> duringFetch;
    FetchResponse last;

    bool GetWebResource(const std::string& url, std::string& body) override
    {
        requests.push_back(url);
        if (duringFetch)
            duringFetch(url);
        if (const auto refused = refusals.find(url); refused != refusals.end()) {
            last = refused->second;
            return false;
        }
        const auto it = pages.find(url);
        last = FetchResponse{it == pages.end() ? 404 : 200, {}};
        if (it == pages.end())
            return false;
        body = it->second;
        return true;
    }
    FetchResponse LastResponse() const override { return last; }
};

// Everything a listing loop needs, wired together.
struct Harness {
    HarvestSession session;
    AppSettings settings;
    FakeFetcher fetcher;
    FakePump pump;
    FakeIntakeHost host;
    LeadIntake intake{session, settings, host, TestClock()};
    SiteContext ctx{session, fetcher, intake, pump};

    Harness() { session.Running = true; }
    std::vector<std::string> RowUrls() const
    {
        std::vector<std::string> urls;
        for (const LeadRecord& r : host.rows)
            urls.push_back(r.DetailsUrl);
        return urls;
    }
};

} // namespace tessaly::testing
