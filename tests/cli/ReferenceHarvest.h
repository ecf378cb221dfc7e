#pragma once
// The engine's own harvest of a sample site, without a browser or a window
// (the site adapters, lead intake and the HTTP fetcher), which the tests of
// tessaly-harvest's output compare the program's ads with.
#include "core/intake/LeadIntake.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/PostDates.h"
#include "core/web/HttpFetcher.h"
#include "core/web/PageText.h"
#include "IntakeFakes.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly::testing {

// The posting date of a Date Posted text, read with the site's date parser
// directly: Craigslist ads without a date text have none; a defined site
// reads it with its definition.
inline QDate ExpectedDate(const std::string& site, const std::string& text)
{
    const QDate today = TestClock().Today();
    try {
        if (const auto* defined = dynamic_cast<const DefinedSite*>(SiteRegistry::ByKey(site)))
            return defined->ReadPostDate(text, today);
        if (site == "craigslist")
            return Trim(text).empty() ? QDate() : ParseIsoPostDate(text, today);
        if (site == "backpage")
            return ParseEnglishPostDate(text, today);
        if (site == "kijiji")
            return ParseItalianPostDate(text, today);
        if (site == "bakeca")
            return ParseSlashPostDate(text, today);
    } catch (const ConversionError&) {
    }
    return QDate();
}

// One ad of the engine's harvest: as it reached intake, and as intake
// passed it on (the row, or the export line).
struct ReferenceAd {
    LeadRecord arrived;
    LeadRecord row;
    std::string line;
    // The same ad of a harvest without clean-up (filled by the caller).
    LeadRecord asFound;
};

struct RecordingHost : FakeIntakeHost {
    std::vector<ReferenceAd> ads;
    LeadRecord arriving;
    void LeadArriving(const LeadRecord& record, const ISiteDates&) override { arriving = record; }
    void AddResultRow(const LeadRecord& record) override
    {
        ads.push_back({arriving, record, {}, {}});
        FakeIntakeHost::AddResultRow(record);
    }
    void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) override
    {
        ads.push_back({arriving, arriving, line, {}});
        FakeIntakeHost::AppendExportLine(folder, baseName, line);
    }
};

// The listing page as the browser serialises it: the sample pages are plain
// enough that this is their body rewritten.
inline std::string BrowserText(const std::string& page)
{
    const std::size_t begin = page.find("<body");
    const std::size_t end = page.find("</body>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return RewriteToClassicMarkup(page.substr(begin, end + 7 - begin));
}

// The engine's harvest of a sample site, "Last 7 days" or every ad, page by
// page as a run goes, with real fetches of the details pages.
inline std::vector<ReferenceAd> EngineHarvest(samplesites::SampleSiteServer& server, const SiteAdapter& site,
                                              bool everyAd, int maxPages = 0, LeadCleanUp cleanUp = LeadCleanUp::On)
{
    HarvestSession session;
    session.Running = true;
    AppSettings settings;
    settings.ExportAutomatic = everyAd;
    FakeStatusBar status;
    FakePump pump;
    HttpFetcher fetcher(settings, session.StopRequested, status, pump);
    RecordingHost host;
    host.start = TestClock().Today().addDays(-7);
    host.end = TestClock().Today();
    LeadIntake intake(session, settings, host, TestClock());
    SiteContext ctx{session, fetcher, intake, pump};
    ctx.cleanUp = cleanUp;

    const samplesites::SampleSite* sample = samplesites::FindSampleSite(site.Key());
    EXPECT_NE(sample, nullptr) << site.Key();
    if (!sample)
        return {};
    std::string address = server.BaseUrl().toStdString() + sample->firstListing;
    for (int page = 1; page <= 10 && (maxPages == 0 || page <= maxPages); ++page) {
        std::string body;
        EXPECT_TRUE(fetcher.GetWebResource(address, body)) << address;
        // A defined site reads the live document: these static pages are
        // what the browser shows.
        const std::string text = site.ReadsLiveDocument() ? body : BrowserText(body);
        site.RunListing(ctx, text, address);
        if (!session.Running)
            break;
        const NextPageChoice next = site.FindNextPage(text, address);
        if (next.lastPage)
            break;
        address = AsciiLower(next.link).find("http:") == std::string::npos ? next.base + next.link : next.link;
    }
    return host.ads;
}

} // namespace tessaly::testing
