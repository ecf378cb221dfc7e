// The sample sites: placeholder rendering, request mapping, every sample
// page through the adapters, and whole harvests over the loopback server.
#include "core/harvest/HarvestController.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/web/HttpFetcher.h"
#include "core/web/PageText.h"
#include "SampleSites.h"
#include "SiteFakes.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

const QDate kFixedToday(2011, 3, 16); // a Wednesday
const QByteArray kBase = "http://127.0.0.1:1";

// The tables below are in site-list order: index i is the registry's site i.
const SiteAdapter& Site(int index)
{
    return *SiteRegistry::At(index);
}

QByteArray ReadSample(const QString& rel)
{
    QFile f(DefaultSamplesRoot() + QLatin1Char('/') + rel);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    return f.readAll();
}

std::string Rendered(const QString& rel, QDate today = kFixedToday)
{
    return RenderSamplePage(ReadSample(rel), kBase, today).toStdString();
}

// What the harvest reads from the browser: the body element in the old
// serialisation. The sample listing pages are plain enough (explicit tbody,
// no boolean attributes, no self-closing tags) that their body source is
// what the engine serialises.
std::string BrowserText(const std::string& page)
{
    const std::size_t begin = page.find("<body");
    const std::size_t end = page.find("</body>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return RewriteToClassicMarkup(page.substr(begin, end + 7 - begin));
}

TEST(SampleRenderTest, PlaceholdersFollowEachSitesDateFormat)
{
    const std::pair<const char*, const char*> cases[] = {
        {"{{BASE}}/a {{BASE}}", "http://127.0.0.1:1/a http://127.0.0.1:1"},
        {"{{DATE-0:yyyy-MM-dd}}, 3:45PM EST", "2011-03-16, 3:45PM EST"},
        {"{{DATE-16:MMMM d, yyyy}} 9:13 AM", "February 28, 2011 9:13 AM"},
        {"{{DATE-1:ddd MMM dd}}|{{DATE-2:ddd. MMM. d}}", "Tue Mar 15|Mon. Mar. 14"},
        {"{{DATE-0:kijiji}} {{DATE-1:kijiji}} {{DATE-4:kijiji}} {{DATE-20:kijiji}}", "oggi ieri 12 Marzo 24 Febbraio"},
        {"{{DATE-9:dd/MM/yyyy}}", "07/03/2011"},
        {"{{DATE-x:yyyy}} {{OTHER}}", "{{DATE-x:yyyy}} {{OTHER}}"},
        {"caff\xC3\xA8 {{DATE-0:d}}", "caff\xC3\xA8 16"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RenderSamplePage(in, kBase, kFixedToday).toStdString(), out) << in;
}

// The sample data lists its sites under the registry's keys, in site-list
// order: every site can be tried out and harvested end to end.
TEST(SampleSiteListTest, EveryRegisteredSiteHasASampleSite)
{
    const std::vector<SampleSite> samples = ReadSampleSites(DefaultSamplesRoot());
    ASSERT_EQ(samples.size(), std::size_t(SiteRegistry::Count()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].key, SiteRegistry::At(int(i))->Key());
        EXPECT_EQ(samples[i].label, SiteRegistry::At(int(i))->Name());
        EXPECT_FALSE(
            ResolveSampleFile(DefaultSamplesRoot(), QByteArray::fromStdString(samples[i].firstListing), {}).isEmpty())
            << samples[i].firstListing;
    }
    EXPECT_TRUE(ReadSampleSites(QStringLiteral("/nonexistent/samples")).empty());
}

TEST(SampleRenderTest, RequestsMapToSampleFiles)
{
    const QString root = DefaultSamplesRoot();
    const struct {
        const char* path;
        const char* query;
        const char* file; // relative to root, "" for none
    } cases[] = {
        {"/", "", "index.html"},
        {"/craigslist/fuo/index100.html", "", "craigslist/fuo/index100.html"},
        {"/backpage/FurnitureForSale/", "", "backpage/FurnitureForSale/index.html"},
        // "./?page=2" put behind the address bar's text doubles the slash.
        {"/backpage/FurnitureForSale//", "page=2", "backpage/FurnitureForSale/index-page2.html"},
        {"/kijiji/milano/arredamento", "page=3", "kijiji/milano/arredamento/index-page3.html"},
        {"/kijiji/milano/arredamento/", "page=1", "kijiji/milano/arredamento/index.html"},
        {"/backpage/FurnitureForSale/sofa-bed-3100005", "", "backpage/FurnitureForSale/sofa-bed-3100005.html"},
        {"/craigslist/fuo/2095419999.html", "", ""},
        {"/backpage/FurnitureForSale/", "page=9", ""},
        {"/../samples/index.html", "", ""},
        {"/craigslist/%2e%2e/index.html", "", ""},
    };
    for (const auto& c : cases) {
        const QString found = ResolveSampleFile(root, c.path, c.query);
        const QString expected = *c.file ? QDir(root).filePath(QString::fromLatin1(c.file)) : QString();
        EXPECT_EQ(found, expected) << c.path << "?" << c.query;
    }
}

// ---- listing pages -----------------------------------------------------

struct SampleListing {
    int site;
    const char* folder;           // below samples/
    const char* pages[3];         // file names, in next-page order
    const char* linkPattern;      // details URL with %1 for the ad's number
    std::vector<const char*> ads; // per page, ad numbers joined by ','
};

std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> out;
    SplitByChar(',', list, out);
    return out;
}

// Ads a01..a26 carry per site a number or a slug; "404" is the dead link.
const char* const kPageAds[3] = {"01,02,02,03,404,04,05,06,07,08,09,10", "11,12,13,14,15,16,17,18,19",
                                 "20,21,22,23,24,25,26"};

std::string CraigslistLink(const std::string& ad)
{
    return std::string(kBase) + "/craigslist/fuo/" + (ad == "404" ? "2095419999" : "20954100" + ad) + ".html";
}

std::vector<std::string> SlugLinks(const std::string& folder, const std::vector<std::string>& ads,
                                   const std::vector<std::string>& slugs, const std::string& deadSlug)
{
    std::vector<std::string> out;
    for (const std::string& ad : ads)
        out.push_back(std::string(kBase) + folder + (ad == "404" ? deadSlug : slugs[std::stoi(ad) - 1]));
    return out;
}

const std::vector<std::string> kBackpageSlugs = {"oak-dining-table-120-3100001",
                                                 "leather-recliner-3100002",
                                                 "queen-mattress-set-3100003",
                                                 "dresser-6-drawer-3100004",
                                                 "sofa-bed-3100005",
                                                 "bunk-beds-3100006",
                                                 "computer-desk-3100007",
                                                 "china-cabinet-3100008",
                                                 "patio-umbrella-3100009",
                                                 "futon-3100010",
                                                 "end-tables-3100011",
                                                 "headboard-3100012",
                                                 "tv-armoire-3100013",
                                                 "crib-3100014",
                                                 "bar-table-3100015",
                                                 "rug-8x10-3100016",
                                                 "lamp-set-3100017",
                                                 "vanity-3100018",
                                                 "loveseat-3100019",
                                                 "bookcase-3100020",
                                                 "desk-chair-3100021",
                                                 "old-trunk-3100022",
                                                 "shelving-3100023",
                                                 "stools-3100024",
                                                 "cabinet-3100025",
                                                 "bench-3100026"};

std::vector<std::string> ExpectedLinks(int site, int page)
{
    const std::vector<std::string> ads = Split(kPageAds[page]);
    switch (site) {
    case 0: {
        std::vector<std::string> out;
        for (const std::string& ad : ads)
            out.push_back(CraigslistLink(ad));
        return out;
    }
    case 1: return SlugLinks("/backpage/FurnitureForSale/", ads, kBackpageSlugs, "cherry-hutch-3109999");
    default: return {};
    }
}

struct ListingPageCase {
    int site;
    QString file;
};

const char* const kListingFiles[4][3] = {
    {"craigslist/fuo/index.html", "craigslist/fuo/index100.html", "craigslist/fuo/index200.html"},
    {"backpage/FurnitureForSale/index.html", "backpage/FurnitureForSale/index-page2.html",
     "backpage/FurnitureForSale/index-page3.html"},
    {"kijiji/milano/arredamento/index.html", "kijiji/milano/arredamento/index-page2.html",
     "kijiji/milano/arredamento/index-page3.html"},
    {"bakeca/milano/arredamento/index.html", "bakeca/milano/arredamento/index-page2.html",
     "bakeca/milano/arredamento/index-page3.html"},
};

TEST(SampleListingTest, PagesAreCompleteAndChainedAsTheHarvestSeesThem)
{
    const char* const addresses[4] = {"/craigslist/fuo/index.html", "/backpage/FurnitureForSale/",
                                      "/kijiji/milano/arredamento/", "/bakeca/milano/arredamento/"};
    const char* const nextLinks[4][2] = {
        {"index100.html", "index200.html"},
        {"/?page=2", "/?page=3"},
        {"http://127.0.0.1:1/kijiji/milano/arredamento/?page=2",
         "http://127.0.0.1:1/kijiji/milano/arredamento/?page=3"},
        {"http://127.0.0.1:1/bakeca/milano/arredamento/?page=2",
         "http://127.0.0.1:1/bakeca/milano/arredamento/?page=3"},
    };
    for (int site = 0; site < 4; ++site) {
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(kListingFiles[site][page]);
            const std::string text = BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page])));
            EXPECT_TRUE(IsListingPageComplete(SiteRegistry::At(site), text));
            // The other sites' markers do not match.
            EXPECT_FALSE(IsListingPageComplete(SiteRegistry::At((site + 1) % 4), text));
            const NextPageChoice next =
                FindNextPageLink(SiteRegistry::At(site), text, std::string(kBase) + addresses[site]);
            if (page < 2) {
                EXPECT_FALSE(next.lastPage);
                EXPECT_EQ(next.link, nextLinks[site][page]);
            } else {
                EXPECT_TRUE(next.lastPage);
            }
            const std::vector<std::string> links = Site(site).ListingLinks(text);
            EXPECT_EQ(links.size(), Split(kPageAds[page]).size());
            if (site <= 1) {
                EXPECT_EQ(links, ExpectedLinks(site, page));
            }
            // No details link is taken from the raw server text: the
            // markers are written for the browser's serialisation.
            EXPECT_TRUE(Site(site).ListingLinks(Rendered(QString::fromLatin1(kListingFiles[site][page]))).empty());
        }
    }
}

// Listing pages are read through the browser; it serialises their body as
// the file has it only while the markup stays plain: tables with an explicit
// tbody, every attribute written name="value", no self-closing tags.
TEST(SampleListingTest, ListingMarkupNeedsNoFixingByTheBrowser)
{
    static const QRegularExpression tableWithoutBody(QStringLiteral("<table[^>]*>\\s*+(?!<tbody)"));
    static const QRegularExpression bareAttribute(
        QStringLiteral("<[a-z][a-z0-9]*(\\s+[a-z-]+=\"[^\"]*\")*\\s+[a-z-]+(\\s|>)"));
    for (const auto& files : kListingFiles) {
        for (const char* file : files) {
            const QString page = QString::fromStdString(Rendered(QString::fromLatin1(file)));
            const QString body = page.mid(page.indexOf(QLatin1String("<body")));
            EXPECT_FALSE(tableWithoutBody.match(body).hasMatch()) << file;
            EXPECT_FALSE(bareAttribute.match(body).hasMatch())
                << file << ": " << bareAttribute.match(body).captured().toStdString();
            EXPECT_FALSE(body.contains(QLatin1String("/>"))) << file;
        }
    }
}

TEST(SampleListingTest, KijijiAndBakecaLinksPointAtTheirDetailsPages)
{
    for (int site : {2, 3}) {
        for (int page = 0; page < 3; ++page) {
            const std::vector<std::string> ads = Split(kPageAds[page]);
            const std::vector<std::string> links =
                Site(site).ListingLinks(BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page]))));
            ASSERT_EQ(links.size(), ads.size());
            for (std::size_t i = 0; i < ads.size(); ++i) {
                ASSERT_EQ(links[i].rfind(std::string(kBase), 0), 0u) << links[i];
                const QByteArray path = QByteArray::fromStdString(links[i].substr(kBase.size()));
                const bool exists = !ResolveSampleFile(DefaultSamplesRoot(), path, {}).isEmpty();
                EXPECT_EQ(exists, ads[i] != "404") << links[i];
                if (i > 0 && ads[i] == ads[i - 1]) {
                    EXPECT_EQ(links[i], links[i - 1]);
                }
            }
        }
    }
}

// ---- details pages -----------------------------------------------------

TEST(SampleDetailsTest, EveryDetailsPageGivesAHeadlineAndAReadableRecentDate)
{
    const char* const folders[4] = {"craigslist/fuo", "backpage/FurnitureForSale", "kijiji/milano/arredamento",
                                    "bakeca/milano/arredamento"};
    for (int site = 0; site < 4; ++site) {
        int pages = 0;
        QDirIterator it(DefaultSamplesRoot() + QLatin1Char('/') + QLatin1String(folders[site]),
                        {QStringLiteral("*.html")});
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).fileName().startsWith(QLatin1String("index")))
                continue;
            ++pages;
            SCOPED_TRACE(file.toStdString());
            const std::string page =
                Rendered(QString::fromLatin1(folders[site]) + QLatin1Char('/') + QFileInfo(file).fileName());
            LeadRecord r;
            Site(site).ParseDetailsPage(page, r);
            EXPECT_FALSE(r.Headline.empty());
            EXPECT_EQ(r.DetailsUrl, "");
            QDate posted;
            ASSERT_TRUE(Site(site).HasPostDate(r.DatePosted)) << r.DatePosted;
            ASSERT_NO_THROW(posted = Site(site).ReadPostDate(r.DatePosted, kFixedToday)) << r.DatePosted;
            EXPECT_GE(posted, kFixedToday.addDays(-9)) << r.DatePosted;
            EXPECT_LE(posted, kFixedToday) << r.DatePosted;
            EXPECT_EQ(r.Emails.find("abuse@"), std::string::npos);
        }
        EXPECT_EQ(pages, 26) << folders[site];
    }
}

// The records of chosen sample ads, field by field, are golden files:
// tests/sites/data/<site>/details holds rendered copies of those pages.

// ---- whole harvests over the loopback server ------------------------------

struct HarvestOutcome {
    std::vector<std::string> rowUrls;
    std::vector<std::string> exportLines;
    int pagesParsed = 0;
    bool running = true;
};

// Walks a sample site page by page as a run does: listing text from the
// browser, the site's listing parser with real HTTP fetches of the details
// pages, then the next-page link, until the last page or the end of the run.
HarvestOutcome Harvest(int site, QDate start, bool exportMode = false)
{
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    EXPECT_TRUE(server.Listen());
    const std::string base = server.BaseUrl().toStdString();

    HarvestSession session;
    session.Running = true;
    AppSettings settings;
    settings.ExportAutomatic = exportMode;
    FakeStatusBar status;
    FakePump pump;
    HttpFetcher fetcher(settings, session.StopRequested, status, pump);
    FakeIntakeHost host;
    host.start = start;
    host.end = TestClock().Today();
    LeadIntake intake(session, settings, host, TestClock());
    SiteContext ctx{session, fetcher, intake, pump};

    HarvestOutcome outcome;
    const SampleSite* sample = FindSampleSite(Site(site).Key());
    EXPECT_NE(sample, nullptr) << Site(site).Key();
    if (!sample)
        return {};
    std::string address = base + sample->firstListing;
    for (int guard = 0; guard < 10; ++guard) {
        std::string page;
        EXPECT_TRUE(fetcher.GetWebResource(address, page)) << address;
        const std::string text = BrowserText(page);
        EXPECT_TRUE(IsListingPageComplete(SiteRegistry::At(site), text)) << address;
        Site(site).RunListing(ctx, text);
        ++outcome.pagesParsed;
        if (!session.Running)
            break;
        const NextPageChoice next = FindNextPageLink(SiteRegistry::At(site), text, address);
        if (next.lastPage)
            break;
        address = AsciiLower(next.link).find("http:") == std::string::npos ? next.base + next.link : next.link;
    }
    for (const LeadRecord& r : host.rows)
        outcome.rowUrls.push_back(r.DetailsUrl.substr(base.size()));
    outcome.exportLines = host.ExportLines();
    outcome.running = session.Running;
    return outcome;
}

class SampleHarvestTest : public ::testing::TestWithParam<int> {};

TEST_P(SampleHarvestTest, LastSevenDaysEndsAtTheFirstOlderAd)
{
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today().addDays(-7));
    EXPECT_EQ(o.rowUrls.size(), 22u);
    EXPECT_EQ(o.pagesParsed, 3);
    EXPECT_FALSE(o.running);
    // The dead link still becomes a row (with its address only).
    EXPECT_EQ(std::count_if(o.rowUrls.begin(), o.rowUrls.end(),
                            [](const std::string& u) { return u.find("9999") != std::string::npos; }),
              1);
}

TEST_P(SampleHarvestTest, TodayStopsOnTheFirstPage)
{
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today());
    EXPECT_EQ(o.rowUrls.size(), 5u);
    EXPECT_EQ(o.pagesParsed, 1);
    EXPECT_FALSE(o.running);
}

TEST_P(SampleHarvestTest, AutomaticExportTakesEveryLinkOfEveryPage)
{
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today(), true);
    EXPECT_EQ(o.exportLines.size(), 28u);
    EXPECT_EQ(o.pagesParsed, 3);
    EXPECT_TRUE(o.running);
}

INSTANTIATE_TEST_SUITE_P(AllSites, SampleHarvestTest, ::testing::Values(0, 1, 2, 3));

} // namespace
