// The sample sites: placeholder rendering, request mapping, every sample
// page through the adapters, and whole harvests over the loopback server.
#include "HarvestController.h"
#include "HttpFetcher.h"
#include "PageText.h"
#include "SampleSites.h"
#include "SiteFakes.h"
#include "Sites.h"
#include "MarkupHelpers.h"
#include "PostDates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

const QDate kFixedToday(2011, 3, 16);  // a Wednesday
const QByteArray kBase = "http://127.0.0.1:1";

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

TEST(SampleRenderTest, RequestsMapToSampleFiles)
{
    const QString root = DefaultSamplesRoot();
    const struct {
        const char* path;
        const char* query;
        const char* file;  // relative to root, "" for none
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
    const char* folder;            // below samples/
    const char* pages[3];          // file names, in next-page order
    const char* linkPattern;       // details URL with %1 for the ad's number
    std::vector<const char*> ads;  // per page, ad numbers joined by ','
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

const std::vector<std::string> kBackpageSlugs = {
    "oak-dining-table-120-3100001", "leather-recliner-3100002", "queen-mattress-set-3100003", "dresser-6-drawer-3100004",
    "sofa-bed-3100005", "bunk-beds-3100006", "computer-desk-3100007", "china-cabinet-3100008", "patio-umbrella-3100009",
    "futon-3100010", "end-tables-3100011", "headboard-3100012", "tv-armoire-3100013", "crib-3100014",
    "bar-table-3100015", "rug-8x10-3100016", "lamp-set-3100017", "vanity-3100018", "loveseat-3100019",
    "bookcase-3100020", "desk-chair-3100021", "old-trunk-3100022", "shelving-3100023", "stools-3100024",
    "cabinet-3100025", "bench-3100026"};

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
    {"backpage/FurnitureForSale/index.html", "backpage/FurnitureForSale/index-page2.html", "backpage/FurnitureForSale/index-page3.html"},
    {"kijiji/milano/arredamento/index.html", "kijiji/milano/arredamento/index-page2.html", "kijiji/milano/arredamento/index-page3.html"},
    {"bakeca/milano/arredamento/index.html", "bakeca/milano/arredamento/index-page2.html", "bakeca/milano/arredamento/index-page3.html"},
};

TEST(SampleListingTest, PagesAreCompleteAndChainedAsTheHarvestSeesThem)
{
    const char* const addresses[4] = {"/craigslist/fuo/index.html", "/backpage/FurnitureForSale/",
                                      "/kijiji/milano/arredamento/", "/bakeca/milano/arredamento/"};
    const char* const nextLinks[4][2] = {
        {"index100.html", "index200.html"},
        {"/?page=2", "/?page=3"},
        {"http://127.0.0.1:1/kijiji/milano/arredamento/?page=2", "http://127.0.0.1:1/kijiji/milano/arredamento/?page=3"},
        {"http://127.0.0.1:1/bakeca/milano/arredamento/?page=2", "http://127.0.0.1:1/bakeca/milano/arredamento/?page=3"},
    };
    for (int site = 0; site < 4; ++site) {
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(kListingFiles[site][page]);
            const std::string text = BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page])));
            EXPECT_TRUE(IsListingPageComplete(site, text));
            // The other sites' markers do not match.
            EXPECT_FALSE(IsListingPageComplete((site + 1) % 4, text));
            const NextPageChoice next = FindNextPageLink(site, text, std::string(kBase) + addresses[site]);
            if (page < 2) {
                EXPECT_FALSE(next.lastPage);
                EXPECT_EQ(next.link, nextLinks[site][page]);
            } else {
                EXPECT_TRUE(next.lastPage);
            }
            const std::vector<std::string> links = ListingLinks(site, text);
            EXPECT_EQ(links.size(), Split(kPageAds[page]).size());
            if (site <= 1)
                EXPECT_EQ(links, ExpectedLinks(site, page));
            // No details link is taken from the raw server text: the
            // markers are written for the browser's serialisation.
            EXPECT_TRUE(ListingLinks(site, Rendered(QString::fromLatin1(kListingFiles[site][page]))).empty());
        }
    }
}

// Listing pages are read through the browser; it serialises their body as
// the file has it only while the markup stays plain: tables with an explicit
// tbody, every attribute written name="value", no self-closing tags.
TEST(SampleListingTest, ListingMarkupNeedsNoFixingByTheBrowser)
{
    static const QRegularExpression tableWithoutBody(QStringLiteral("<table[^>]*>\\s*+(?!<tbody)"));
    static const QRegularExpression bareAttribute(QStringLiteral("<[a-z][a-z0-9]*(\\s+[a-z-]+=\"[^\"]*\")*\\s+[a-z-]+(\\s|>)"));
    for (const auto& files : kListingFiles) {
        for (const char* file : files) {
            const QString page = QString::fromStdString(Rendered(QString::fromLatin1(file)));
            const QString body = page.mid(page.indexOf(QLatin1String("<body")));
            EXPECT_FALSE(tableWithoutBody.match(body).hasMatch()) << file;
            EXPECT_FALSE(bareAttribute.match(body).hasMatch()) << file << ": " << bareAttribute.match(body).captured().toStdString();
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
                ListingLinks(site, BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page]))));
            ASSERT_EQ(links.size(), ads.size());
            for (std::size_t i = 0; i < ads.size(); ++i) {
                ASSERT_EQ(links[i].rfind(std::string(kBase), 0), 0u) << links[i];
                const QByteArray path = QByteArray::fromStdString(links[i].substr(kBase.size()));
                const bool exists = !ResolveSampleFile(DefaultSamplesRoot(), path, {}).isEmpty();
                EXPECT_EQ(exists, ads[i] != "404") << links[i];
                if (i > 0 && ads[i] == ads[i - 1])
                    EXPECT_EQ(links[i], links[i - 1]);
            }
        }
    }
}

// ---- details pages -----------------------------------------------------

QDate SiteDate(int site, const std::string& text, QDate today)
{
    switch (site) {
    case 0: return ParseIsoPostDate(text, today);
    case 1: return ParseEnglishPostDate(text, today);
    case 2: return ParseItalianPostDate(text, today);
    default: return ParseSlashPostDate(text, today);
    }
}

TEST(SampleDetailsTest, EveryDetailsPageGivesAHeadlineAndAReadableRecentDate)
{
    const char* const folders[4] = {"craigslist/fuo", "backpage/FurnitureForSale", "kijiji/milano/arredamento",
                                    "bakeca/milano/arredamento"};
    for (int site = 0; site < 4; ++site) {
        int pages = 0;
        QDirIterator it(DefaultSamplesRoot() + QLatin1Char('/') + QLatin1String(folders[site]), {QStringLiteral("*.html")});
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).fileName().startsWith(QLatin1String("index")))
                continue;
            ++pages;
            SCOPED_TRACE(file.toStdString());
            const std::string page = Rendered(QString::fromLatin1(folders[site]) + QLatin1Char('/') + QFileInfo(file).fileName());
            LeadRecord r;
            ParseDetailsPage(site, page, r);
            EXPECT_FALSE(r.Headline.empty());
            EXPECT_EQ(r.DetailsUrl, "");
            QDate posted;
            ASSERT_NO_THROW(posted = SiteDate(site, r.DatePosted, kFixedToday)) << r.DatePosted;
            EXPECT_GE(posted, kFixedToday.addDays(-9)) << r.DatePosted;
            EXPECT_LE(posted, kFixedToday) << r.DatePosted;
            EXPECT_EQ(r.Emails.find("abuse@"), std::string::npos);
        }
        EXPECT_EQ(pages, 26) << folders[site];
    }
}

TEST(SampleDetailsTest, ChosenAdsGiveTheirRecords)
{
    const struct {
        int site;
        const char* file;
        std::array<const char*, 7> fields;  // Category .. Date Posted
    } cases[] = {
        {0, "craigslist/fuo/2095410002.html",
         {"for sale / wanted > furniture - by owner", "san francisco", "Mid",
          "Danish teak credenza, sliding doors, original finish.Email me at lena.teak&#64;example.com or call (415) 555-0188.",
          "sale-dmtwp-kfa@craigslist.org,lena.teak@example.com", "(415) 555-0188", "2011-03-16, 10:12AM EST"}},
        {0, "craigslist/fuo/2095410004.html",
         {"for sale / wanted > furniture - by owner", "san francisco", "IKEA Billy bookcases x3",
          "White, 80x28x202. Already taken apart.books&#46;and&#46;more&#64;example&#46;netLocation: richmondit's NOT ok "
          "to contact this poster with services or other commercial interests",
          "sale-hwmrc-qpe@craigslist.org,books.and.more@example.net", "", "2011-03-16, 11:05AM EST"}},
        {1, "backpage/FurnitureForSale/leather-recliner-3100002.html",
         {"FurnitureForSale", "sf", "Leather recliner & ottoman", "Brown leather recliner, like new.", "",
          "(415) 555-0188", "March 16, 2011 11:47 AM"}},
        {1, "backpage/FurnitureForSale/dresser-6-drawer-3100004.html",
         {"FurnitureForSale", "sf", "6 drawer dresser", "Pine dresser. Phone 510-555-0134 or 510-555-0135.",
          "dresser@example.org", "510-555-0134,510-555-0135", "March 16, 2011 6:30 PM"}},
        {2, "kijiji/milano/arredamento/tavolo-in-noce-massello-11223301.html",
         {" Casa e giardino > Arredamento", "Lombardia > Milano ", "Tavolo in noce massello",
          "Vendo tavolo in noce massello, 180x90, ottime condizioni. Tel. 339-1234567", "mario.rossi@example.it",
          "02-45678901,339-1234567", "oggi"}},
        {2, "kijiji/milano/arredamento/sedie-vintage-11223304.html",
         {" Casa e giardino > Arredamento", "Lombardia > Milano ", "4 sedie vintage", "Sedie anni 60 da restaurare.",
          "", "02-99887766", "oggi"}},
        {2, "kijiji/milano/arredamento/armadio-4-ante-11223306.html",
         {"", "", "Armadio 4 ante", "Armadio laccato bianco.", "armadio@example.it", "", "ieri"}},
        {2, "kijiji/milano/arredamento/tappeto-persiano-11223312.html",
         {" Casa e giardino > Arredamento", "Lombardia > Milano ", "Tappeto persiano", "Tappeto 2x3 m.",
          "tappeti@example.it", "", "13 Marzo"}},
        {3, "bakeca/milano/arredamento/divano-angolare-4455101.html",
         {"Arredamento", "Milano", "Divano angolarecome nuovo", "Divano angolare grigio, 3 anni di vita. Chiamare 02-3456789",
          "anna.verdi@example.it", "02-3456789", "16/03/2011"}},
        {3, "bakeca/milano/arredamento/tavolo-cristallo-4455102.html",
         {"Arredamento", "Milano", "Tavolo in cristallo & acciaio",
          "Tavolo allungabile. Scrivere a cristallo&#64;example&#46;it", "cristallo@example.it", "333-4445556", "16/03/2011"}},
        {3, "bakeca/milano/arredamento/armadio-ante-4455107.html",
         {"Arredamento", "Milano", "Armadio sei ante", "", "", "02-7778889", "15/03/2011"}},
        {3, "bakeca/milano/arredamento/materasso-4455106.html",
         {"Arredamento", "Milano", "Materasso memory", "Materasso 160x190.", "", "", "15/03/2011"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LeadRecord r;
        ParseDetailsPage(c.site, Rendered(QString::fromLatin1(c.file)), r);
        const auto got = r.Fields();
        const char* const names[7] = {"Category", "Location", "Headline", "Description", "Emails", "Phones", "Date Posted"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[std::size_t(i)], c.fields[std::size_t(i)]) << names[i];
    }
}

// ---- whole harvests over the loopback server ------------------------------

struct NullStatus : IStatusBar {
    QString main;
    int maximum = 100;
    void SetMainStatus(const QString& text) override { main = text; }
    void SetGaugeMaximum(int m) override { maximum = m; }
    int GaugeMaximum() const override { return maximum; }
    void SetGaugeValue(int) override {}
};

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
    SampleSiteServer server(DefaultSamplesRoot());
    EXPECT_TRUE(server.Listen());
    const std::string base = server.BaseUrl().toStdString();

    HarvestSession session;
    session.Running = true;
    AppSettings settings;
    settings.ExportAutomatic = exportMode;
    NullStatus status;
    FakePump pump;
    HttpFetcher fetcher(settings, session.StopRequested, status, pump);
    FakeIntakeHost host;
    host.start = start;
    host.end = QDate::currentDate();
    LeadIntake intake(session, settings, host);
    SiteContext ctx{session, fetcher, intake, pump};

    HarvestOutcome outcome;
    std::string address = base + kSampleSites[std::size_t(site)].firstListing;
    for (int guard = 0; guard < 10; ++guard) {
        std::string page;
        EXPECT_TRUE(fetcher.GetWebResource(address, page)) << address;
        const std::string text = BrowserText(page);
        EXPECT_TRUE(IsListingPageComplete(site, text)) << address;
        ParseListingPage(ctx, site, text);
        ++outcome.pagesParsed;
        if (!session.Running)
            break;
        const NextPageChoice next = FindNextPageLink(site, text, address);
        if (next.lastPage)
            break;
        address = AsciiLower(next.link).find("http:") == std::string::npos ? next.base + next.link : next.link;
    }
    for (const LeadRecord& r : host.rows)
        outcome.rowUrls.push_back(r.DetailsUrl.substr(base.size()));
    outcome.exportLines = host.exportLines;
    outcome.running = session.Running;
    return outcome;
}

class SampleHarvestTest : public ::testing::TestWithParam<int> {};

TEST_P(SampleHarvestTest, LastSevenDaysEndsAtTheFirstOlderAd)
{
    const HarvestOutcome o = Harvest(GetParam(), QDate::currentDate().addDays(-7));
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
    const HarvestOutcome o = Harvest(GetParam(), QDate::currentDate());
    EXPECT_EQ(o.rowUrls.size(), 5u);
    EXPECT_EQ(o.pagesParsed, 1);
    EXPECT_FALSE(o.running);
}

TEST_P(SampleHarvestTest, AutomaticExportTakesEveryLinkOfEveryPage)
{
    const HarvestOutcome o = Harvest(GetParam(), QDate::currentDate(), true);
    EXPECT_EQ(o.exportLines.size(), 28u);
    EXPECT_EQ(o.pagesParsed, 3);
    EXPECT_TRUE(o.running);
}

INSTANTIATE_TEST_SUITE_P(AllSites, SampleHarvestTest, ::testing::Values(0, 1, 2, 3));

} // namespace
