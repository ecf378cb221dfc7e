#include "core/harvest/HarvestController.h"
#include "core/intake/LeadIntake.h"
#include "IntakeFakes.h"
#include "TestClock.h"
#include "TestSites.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimer>

#include <map>
#include <stdexcept>
#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Site-list indexes, as the window hands them to the controller.
const int kCraigslist = SiteIndexOf("craigslist");
const int kBackpage = SiteIndexOf("backpage");
const int kKijiji = SiteIndexOf("kijiji");
const int kBakeca = SiteIndexOf("bakeca");

class FakeBrowser : public IBrowser {
public:
    std::string page;
    std::vector<std::string> navigations;
    int stops = 0;
    int blanks = 0;
    int reads = 0;
    std::function<void()> onBlank;
    std::function<void()> onRead;

    std::string ReadPageHtml() override
    {
        ++reads;
        if (onRead)
            onRead();
        return page;
    }
    void Navigate(const std::string& url) override { navigations.push_back(url); }
    void StopLoading() override { ++stops; }
    void BlankAndWait() override
    {
        ++blanks;
        if (onBlank)
            onBlank();
    }
    LoadFailure LastLoadFailure() const override { return loadFailure; }
    LoadFailure loadFailure;
};

class FakeWindow : public IRunHost {
public:
    int site = kCraigslist;
    std::string address;
    QString mainStatus = QStringLiteral("previous");
    int gauge = 50;
    int gaugeMax = 100;
    int runStarts = 0;
    int completions = 0;
    QStringList loadFailures; // "<address> <reason>"
    std::vector<std::optional<int>> pauses;

    void SetMainStatus(const QString& text) override { mainStatus = text; }
    void SetGaugeMaximum(int maximum) override { gaugeMax = maximum; }
    int GaugeMaximum() const override { return gaugeMax; }
    void SetGaugeValue(int value) override { gauge = value; }
    const SiteAdapter* Site() override { return SiteRegistry::At(site); }
    std::string AddressText() override { return address; }
    void RunStarted() override { ++runStarts; }
    void ListingPageFailed(const std::string& at, const QString& reason) override
    {
        loadFailures << QString::fromStdString(at) + QLatin1Char(' ') + reason;
    }
    void RunPaused(const PausePoint&, std::optional<int> secondsLeft) override { pauses.push_back(secondsLeft); }
    void RunCompleted() override { ++completions; }
};

// A controller over fakes; the listing parser and the wait are scripted.
struct Rig {
    HarvestSession session;
    FakeBrowser browser;
    FakeWindow window;
    FakePump pump;
    std::vector<std::string> parsedPages;
    std::vector<int> waits;
    std::vector<QString> errors;
    int disconnects = 0;
    std::function<void()> duringParse;
    std::function<void()> duringWait;
    int delayMs = 0;
    HarvestController controller{session, browser, window, pump, MakeHooks(), nullptr, TestClock()};

    HarvestController::Hooks MakeHooks()
    {
        HarvestController::Hooks hooks;
        hooks.parseListingPage = [this](const SiteAdapter&, const std::string& page) {
            parsedPages.push_back(page);
            if (duringParse)
                duringParse();
        };
        hooks.disconnectHttp = [this] { ++disconnects; };
        hooks.waitMs = [this](int ms) {
            waits.push_back(ms);
            if (duringWait)
                duringWait();
        };
        hooks.reportError = [this](const QString& message) { errors.push_back(message); };
        hooks.delayBetweenAdsMs = [this] { return delayMs; };
        return hooks;
    }
};

const std::string kCraigslistPage =
    "<BLOCKQUOTE><A href=\"http://h/sss/1.html\">ad</A><FONT><A href=\"index100.html\">next</A></FONT>"
    "<DIV id=footer></DIV>";

TEST(ListingCompleteness, EachSiteNeedsBothOfItsMarkers)
{
    struct Case {
        int site;
        std::string page;
        bool complete;
    };
    const Case cases[] = {
        {kCraigslist, "<BLOCKQUOTE>x<DIV id=footer>", true},
        {kCraigslist, "<DIV id=footer> then <BLOCKQUOTE>", true},
        {kCraigslist, "<BLOCKQUOTE> only", false},
        {kCraigslist, "<blockquote><div id=footer>", false},
        {kBackpage, "<DIV class=mainBody><DIV id=tlFooter>", true},
        {kBackpage, "<DIV class=\"mainBody\"><DIV id=tlFooter>", false},
        {kKijiji, "<SPAN class=totalResults>3</SPAN><DIV id=footer-flags>", true},
        {kKijiji, "<SPAN class=totalResults>", false},
        {kBakeca, "<DIV class=annuncio-elenco><DIV class=footer>", true},
        {kBakeca, "<DIV class=annuncio-elenco id=x><DIV class=footer>", false},
        {SiteRegistry::Count(), "<BLOCKQUOTE><DIV id=footer>", false},
        {-1, "<BLOCKQUOTE><DIV id=footer>", false},
        {kCraigslist, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsListingPageComplete(SiteRegistry::At(c.site), c.page), c.complete) << c.site << ": " << c.page;
}

TEST(NextPageSearch, TakesTheLastLinkBeforeTheMarkerAndTheSiteBase)
{
    struct Case {
        const char* what;
        int site;
        std::string page;
        std::string address;
        bool lastPage;
        std::string link;
        std::string base;
    };
    const Case cases[] = {
        {"craigslist bold marker wins over font marker", kCraigslist,
         "<A href=\"a.html\">1</A></FONT><A href=\"index200.html\">next <B>&gt;&gt;</B></A>",
         "http://h/sss/index100.html", false, "index200.html", "http://h/sss/"},
        {"craigslist font marker", kCraigslist, "<A href=\"x.html\">a</A><A href=\"index100.html\">b</A></FONT>",
         "http://h/sss/", false, "index100.html", "http://h/sss/"},
        {"craigslist without any marker is the last page", kCraigslist, "<A href=\"x.html\">a</A>", "http://h/", true,
         "", ""},
        {"backpage dot-slash link and base cut at ?", kBackpage,
         "<A href=\"./list?page=1\">1</A> <A href=\"./list?page=2&amp;s=1\">Next</A>", "http://bp/list?page=1&s=1",
         false, "/list?page=2&s=1", "http://bp/list"},
        {"kijiji marker", kKijiji, "<A href=\"p1\">1</A><A href=\"http://k/p2\">Successiva &gt;</A>", "http://k/p1?x",
         false, "http://k/p2", "http://k/p1"},
        {"bakeca has no base", kBakeca, "<A href=\"http://b/2\">Pagina successiva</A>", "http://b/1", false,
         "http://b/2", ""},
        {"links after the marker are not taken", kBakeca,
         "<A href=\"/2\">Pagina successiva</A> <A href=\"/3\">later</A>", "", false, "/2", ""},
        {"link start found case-insensitively but followed case-sensitively", kBakeca,
         "<A HREF=\"/1\">a</A> <A HREF=\"/2\">Pagina successiva</A>", "", false, "/1", ""},
        {"an index outside the registry has no next page", SiteRegistry::Count(),
         "<A href=\"/2\">Pagina successiva</A> <A href=\"/3\">Next</A>", "http://b/1", true, "", ""},
    };
    for (const Case& c : cases) {
        const NextPageChoice next = FindNextPageLink(SiteRegistry::At(c.site), c.page, c.address);
        EXPECT_EQ(next.lastPage, c.lastPage) << c.what;
        if (!c.lastPage) {
            EXPECT_EQ(next.link, c.link) << c.what;
            EXPECT_EQ(next.base, c.base) << c.what;
        }
    }
}

TEST(NextPageNavigation, RelativeLinksGetTheBaseAndHttpOrHttpsLinksDoNot)
{
    struct Case {
        std::string link;
        std::string expected;
    };
    const Case cases[] = {
        {"./search?p=2", "http://bp/search/search?p=2"},
        {"HTTP://other/p2", "HTTP://other/p2"},
        {"Http://other/p3", "Http://other/p3"},
        {"https://other/p4", "https://other/p4"},
        {"HTTPS://other/p5", "HTTPS://other/p5"},
        {" https://other/p6", " https://other/p6"},
        // Relative, though an address stands in its query.
        {"/go?to=http://other/p7", "http://bp/search/go?to=http://other/p7"},
        {"mailto:x@y.z", "http://bp/searchmailto:x@y.z"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.window.site = kBackpage;
        rig.window.address = "http://bp/search?p=1";
        rig.session.Running = true;
        ASSERT_TRUE(rig.controller.GoToNextPage("<A href=\"" + c.link + "\">Next</A>"));
        ASSERT_EQ(rig.browser.navigations.size(), 1u) << c.link;
        EXPECT_EQ(rig.browser.navigations[0], c.expected);
        EXPECT_EQ(rig.session.LastNextUrl, c.expected);
        EXPECT_EQ(rig.browser.blanks, 1);
        EXPECT_EQ(rig.waits, std::vector<int>{1000});
        EXPECT_EQ(rig.window.mainStatus, QString::fromStdString("Getting url: " + c.expected));
    }
}

TEST(NextPageNavigation, ALinkFollowedInAnEarlierRunIsFollowedAgain)
{
    Rig rig;
    rig.window.site = kBakeca;
    rig.window.address = "http://b/1";
    rig.session.Running = true;
    rig.session.LastNextUrl = "http://b/2"; // carried over from an earlier run
    EXPECT_TRUE(rig.controller.GoToNextPage("<A href=\"http://b/2\">Pagina successiva</A>"));
    EXPECT_EQ(rig.browser.navigations, std::vector<std::string>{"http://b/2"});
}

TEST(ListingPageKey, ComparesAddressesTheWayServersReadThem)
{
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"http://h/sss/index.html#top", "http://h/sss/index.html", true},
        {"HTTP://H/sss/index.html", "http://h/sss/index.html", true},
        {" http://h/sss/index.html\t", "http://h/sss/index.html", true},
        {"http://bp/list//?page=2", "http://bp/list/?page=2", true},
        {"http://h/sss/./x/../index.html", "http://h/sss/index.html", true},
        {"http://h/sss/index.html", "http://h/SSS/index.html", false},
        {"http://bp/list/?page=2", "http://bp/list/?page=3", false},
        {"http://bp/list/?page=2", "https://bp/list/?page=2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingPageKey(c.a) == ListingPageKey(c.b), c.same) << c.a << " / " << c.b;
    EXPECT_TRUE(ListingPageKey(std::string(" ")).isEmpty());
}

// A Craigslist listing page: ads 1.html, 2.html, ... and a next-page link
// (none when `next` is null).
std::string Listing(std::vector<int> ads, const char* next)
{
    std::string page = "<BLOCKQUOTE>";
    for (int ad : ads)
        page += "<A href=\"http://h/sss/" + std::to_string(ad) + ".html\">ad</A>";
    page += "</BLOCKQUOTE>";
    if (next)
        page += std::string("<FONT><A href=\"") + next + "\">next</A></FONT>";
    return page + "<DIV id=footer></DIV>";
}

TEST(HarvestRun, NoRunHarvestsAListingPageTwice)
{
    const std::string p1 = "http://h/sss/index.html", p2 = "http://h/sss/index100.html",
                      p3 = "http://h/sss/index200.html";
    struct Tick {
        std::string address, page;
    };
    struct Case {
        const char* what;
        std::vector<Tick> ticks;
        std::vector<std::string> navigations;
        std::size_t parsed;
        bool completed;
    };
    const Case cases[] = {
        {"absolute link to the page itself", {{p1, Listing({1, 2}, "http://h/sss/index.html")}}, {}, 1, true},
        {"relative link to the page itself", {{p2, Listing({1}, "index100.html")}}, {}, 1, true},
        {"link to the page itself with a fragment", {{p1, Listing({1}, "index.html#top")}}, {}, 1, true},
        {"empty link", {{p1, Listing({1}, "")}}, {}, 1, true},
        {"page 2 links back to page 1",
         {{p1, Listing({1}, "index100.html")}, {p2, Listing({2}, "index.html")}},
         {p2},
         2,
         true},
        {"page 2 repeats the ads of page 1 under another address",
         {{p1, Listing({1, 2}, "index100.html")}, {p2, Listing({1, 2}, "index200.html")}},
         {p2},
         1,
         true},
        {"page 2 without ads repeats the text of page 1",
         {{p1, Listing({}, "http://h/sss/index100.html")}, {p2, Listing({}, "http://h/sss/index100.html")}},
         {p2},
         1,
         true},
        {"the browser is sent back to page 1 (a redirect)",
         {{p1, Listing({1}, "index100.html")}, {p1, Listing({3}, "index200.html")}},
         {p2},
         1,
         true},
        {"pages without ads but with different text go on",
         {{p1, Listing({}, "index100.html")}, {p2, Listing({}, "index200.html")}},
         {p2, p3},
         2,
         false},
        {"three different pages",
         {{p1, Listing({1}, "index100.html")}, {p2, Listing({2}, "index200.html")}, {p3, Listing({3}, nullptr)}},
         {p2, p3},
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.controller.Start();
        for (const Tick& tick : c.ticks) {
            rig.window.address = tick.address;
            rig.browser.page = tick.page;
            rig.controller.OnTick();
        }
        EXPECT_EQ(rig.browser.navigations, c.navigations);
        EXPECT_EQ(rig.parsedPages.size(), c.parsed);
        EXPECT_EQ(rig.session.Running, !c.completed);
        EXPECT_EQ(rig.controller.TickTimer().isActive(), !c.completed);
        EXPECT_EQ(rig.window.mainStatus == kRunCompletedText, c.completed) << rig.window.mainStatus.toStdString();
    }
}

// Stopped on page 2, back to page 1, Get Data: page 1 is harvested again
// and its next link, followed in the stopped run, is followed again.
TEST(HarvestRun, EachGetDataStartsAFreshRecordOfPages)
{
    const std::string p1 = "http://h/sss/index.html", p2 = "http://h/sss/index100.html";
    Rig rig;
    rig.session.Remember("http://h/sss/old.html");
    rig.controller.Start();
    rig.window.address = p1;
    rig.browser.page = Listing({1}, "index100.html");
    rig.controller.OnTick();
    rig.controller.Stop();

    rig.controller.Start();
    rig.controller.OnTick();
    EXPECT_EQ(rig.browser.navigations, (std::vector<std::string>{p2, p2}));
    EXPECT_EQ(rig.parsedPages.size(), 2u);
    EXPECT_TRUE(rig.controller.TickTimer().isActive());

    rig.window.address = p2;
    rig.browser.page = Listing({2}, nullptr);
    rig.controller.OnTick();
    EXPECT_EQ(rig.parsedPages.size(), 3u);
    EXPECT_EQ(rig.window.mainStatus, kRunCompletedText);
    EXPECT_TRUE(rig.session.HasSeen("http://h/sss/old.html"));
}

TEST(NextPageNavigation, NoRunMeansNoNextPage)
{
    Rig rig;
    rig.window.site = kBakeca;
    EXPECT_FALSE(rig.controller.GoToNextPage("<A href=\"http://b/2\">Pagina successiva</A>"));
    EXPECT_TRUE(rig.browser.navigations.empty());
}

TEST(HarvestRun, GetDataStartsPollingAndASecondPressChangesNothing)
{
    Rig rig;
    rig.session.StopRequested = true;
    rig.session.ExportedCount = 7;
    rig.controller.Start();
    EXPECT_TRUE(rig.session.Running);
    EXPECT_FALSE(rig.session.StopRequested);
    EXPECT_EQ(rig.session.ExportedCount, 0);
    EXPECT_EQ(rig.window.runStarts, 1);
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
    EXPECT_EQ(rig.controller.TickTimer().interval(), 1000);
    EXPECT_EQ(rig.session.RunStamp, MakeRunStamp(TestClock().Now()));

    rig.controller.Start();
    EXPECT_EQ(rig.window.runStarts, 1);
}

// A listing page the browser cannot load is told once per failed load, and
// the status bar says why for as long as the run waits on it.
TEST(HarvestRun, APageThatFailsToLoadIsToldOnceAndTheRunWaitsOn)
{
    Rig rig;
    rig.controller.Start();
    rig.window.address = "http://h/list";
    rig.browser.page = "<html>error page</html>";
    rig.controller.OnTick();
    EXPECT_TRUE(rig.window.loadFailures.isEmpty());

    rig.browser.loadFailure = {"HTTP 404 Not Found", 4};
    rig.controller.OnTick();
    rig.controller.OnTick();
    EXPECT_EQ(rig.window.loadFailures, QStringList{QStringLiteral("http://h/list HTTP 404 Not Found")});
    EXPECT_EQ(rig.window.mainStatus, PageLoadFailedStatus(QStringLiteral("HTTP 404 Not Found")));
    EXPECT_EQ(rig.window.mainStatus, QStringLiteral("The page could not be loaded: HTTP 404 Not Found"));
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
    EXPECT_TRUE(rig.session.Running);

    // The same address failing again is a new failure.
    rig.browser.loadFailure = {"net::ERR_CONNECTION_REFUSED", 5};
    rig.controller.OnTick();
    EXPECT_EQ(rig.window.loadFailures.size(), 2);

    // Fixed: the listing page loads and the run goes on.
    rig.browser.loadFailure = {};
    rig.browser.page = "<BLOCKQUOTE><A href=\"http://h/1.html\">x</A><DIV id=footer>";
    rig.controller.OnTick();
    EXPECT_EQ(rig.parsedPages.size(), 1u);
    EXPECT_EQ(rig.window.completions, 1);

    // A page that had failed before Get Data is the page the next run waits
    // for: told again, once.
    rig.browser.page = "<html>error page</html>";
    rig.browser.loadFailure = {"net::ERR_NAME_NOT_RESOLVED", 6};
    rig.controller.Start();
    rig.controller.OnTick();
    rig.controller.OnTick();
    EXPECT_EQ(rig.window.loadFailures.size(), 3);
    EXPECT_TRUE(rig.window.loadFailures.back().endsWith("net::ERR_NAME_NOT_RESOLVED"));
}

TEST(HarvestRun, IncompletePageKeepsPollingAndClearsTheStatus)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = "<html>not a listing</html>";
    rig.controller.OnTick();
    EXPECT_TRUE(rig.window.mainStatus.isEmpty());
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
    EXPECT_TRUE(rig.parsedPages.empty());
}

TEST(HarvestRun, LastPageEndsTheRunWithTheCompletionMessage)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = "<BLOCKQUOTE><A href=\"http://h/1.html\">x</A><DIV id=footer>";
    rig.controller.OnTick();
    EXPECT_EQ(rig.parsedPages.size(), 1u);
    EXPECT_FALSE(rig.session.Running);
    EXPECT_FALSE(rig.controller.TickTimer().isActive());
    EXPECT_EQ(rig.window.mainStatus, kRunCompletedText);
    EXPECT_EQ(rig.window.gauge, 0);
    EXPECT_EQ(rig.window.completions, 1);
}

TEST(HarvestRun, NextPageReArmsTheTimer)
{
    Rig rig;
    rig.window.address = "http://h/sss/";
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    rig.controller.OnTick();
    EXPECT_TRUE(rig.session.Running);
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
    EXPECT_EQ(rig.browser.navigations, std::vector<std::string>{"http://h/sss/index100.html"});
}

TEST(HarvestRun, IntakeEndingTheRunSkipsTheNextPage)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    rig.duringParse = [&] { rig.session.Running = false; }; // an ad older than the interval
    rig.controller.OnTick();
    EXPECT_TRUE(rig.browser.navigations.empty());
    EXPECT_EQ(rig.window.mainStatus, kRunCompletedText);
    EXPECT_FALSE(rig.controller.TickTimer().isActive());
}

TEST(HarvestRun, StopDuringTheParseEndsTheTickWithoutAMessage)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    rig.duringParse = [&] { rig.controller.Stop(); };
    rig.controller.OnTick();
    EXPECT_TRUE(rig.session.StopRequested);
    EXPECT_FALSE(rig.session.Running);
    EXPECT_FALSE(rig.controller.TickTimer().isActive());
    EXPECT_TRUE(rig.browser.navigations.empty());
    EXPECT_TRUE(rig.window.mainStatus.isEmpty());
    EXPECT_EQ(rig.browser.stops, 2);
    EXPECT_EQ(rig.disconnects, 1);
    EXPECT_EQ(rig.window.gauge, 0);
}

// Stop at any point where a tick pumps events: nothing more happens in the
// run, no navigation, no parse, no completion message, and the timer stays
// off, also for a timer event that was already queued.
TEST(HarvestRun, StopWhereverATickWaitsEndsTheRunThere)
{
    const std::string incomplete = "<BLOCKQUOTE>still loading";
    struct Case {
        const char* what;
        std::string page;
        void (*arm)(Rig&);
        std::size_t parsed;
    };
    const Case cases[] = {
        {"blank page before the next page", kCraigslistPage,
         [](Rig& rig) { rig.browser.onBlank = [&rig] { rig.controller.Stop(); }; }, 1},
        {"pause before the next page", kCraigslistPage,
         [](Rig& rig) { rig.duringWait = [&rig] { rig.controller.Stop(); }; }, 1},
        {"page read of a listing page", kCraigslistPage,
         [](Rig& rig) { rig.browser.onRead = [&rig] { rig.controller.Stop(); }; }, 0},
        {"page read of a page that never completes", incomplete,
         [](Rig& rig) { rig.browser.onRead = [&rig] { rig.controller.Stop(); }; }, 0},
        {"between two polls of a page that never completes", incomplete, [](Rig& rig) { rig.controller.Stop(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.window.address = "http://h/sss/";
        rig.controller.Start();
        rig.browser.page = c.page;
        if (c.page == incomplete)
            rig.controller.OnTick(); // polling
        c.arm(rig);
        rig.controller.OnTick();
        EXPECT_TRUE(rig.browser.navigations.empty());
        EXPECT_EQ(rig.parsedPages.size(), c.parsed);
        EXPECT_FALSE(rig.controller.TickTimer().isActive());
        EXPECT_FALSE(rig.session.Running);
        EXPECT_NE(rig.window.mainStatus, kRunCompletedText);
        EXPECT_FALSE(rig.window.mainStatus.startsWith("Getting url: "));

        // A timer event queued before the Stop reads nothing and clears
        // nothing.
        rig.browser.onRead = nullptr;
        rig.browser.onBlank = nullptr;
        rig.duringWait = nullptr;
        const int reads = rig.browser.reads;
        rig.window.mainStatus = QStringLiteral("after stop");
        rig.controller.OnTick();
        EXPECT_EQ(rig.browser.reads, reads);
        EXPECT_EQ(rig.window.mainStatus, "after stop");
        EXPECT_FALSE(rig.controller.TickTimer().isActive());
        EXPECT_TRUE(rig.browser.navigations.empty());
    }
}

// Get Data pressed after Stop while the stopped tick still waits: that tick
// carries on as part of the new run.
TEST(HarvestRun, GetDataDuringTheStoppedTicksPauseTakesItOver)
{
    Rig rig;
    rig.window.address = "http://h/sss/";
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    rig.duringWait = [&] {
        rig.controller.Stop();
        rig.controller.Start();
    };
    rig.controller.OnTick();
    EXPECT_EQ(rig.browser.navigations, std::vector<std::string>{"http://h/sss/index100.html"});
    EXPECT_TRUE(rig.session.Running);
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
}

TEST(HarvestRun, AnErrorInTheParserHaltsTheRunUntilStop)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    rig.duringParse = [] { throw std::runtime_error("'0x' is not a valid integer value"); };
    rig.controller.OnTick();
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0], "'0x' is not a valid integer value");
    EXPECT_TRUE(rig.session.Running);
    EXPECT_FALSE(rig.controller.TickTimer().isActive());

    rig.session.RunStamp.clear();
    rig.controller.Start(); // ignored while halted
    EXPECT_TRUE(rig.session.RunStamp.empty());
    rig.controller.Stop();
    EXPECT_FALSE(rig.session.Running);
    rig.controller.Start();
    EXPECT_TRUE(rig.session.Running);
}

// Listing pages whose ads go through the real intake; each page's ads carry
// the given date texts.
struct IntakeRig : Rig {
    AppSettings settings;
    FakeIntakeHost host;
    LeadIntake intake{session, settings, host, TestClock()};
    std::map<std::string, std::vector<std::string>> datesOfPage;
    int ads = 0;

    IntakeRig()
    {
        duringParse = [this] {
            for (const std::string& date : datesOfPage[parsedPages.back()]) {
                LeadRecord ad;
                ad.DetailsUrl = "http://h/sss/" + std::to_string(++ads) + ".html";
                ad.DatePosted = date;
                intake.IntakeLead(ad, SiteByKey("craigslist"));
            }
        };
    }

    // Shows `page` at `address` and lets one tick read it.
    void TickOn(const std::string& address, const std::string& page)
    {
        window.address = address;
        browser.page = page;
        controller.OnTick();
    }
};

TEST(HarvestRun, UnreadableDatesDoNotHaltTheRunAndAreToldAtItsEnd)
{
    const std::string today = TestClock().Today().toString(Qt::ISODate).toStdString() + ", 3:45PM EST";
    const std::string page1 =
        "<BLOCKQUOTE>one</BLOCKQUOTE><FONT><A href=\"index100.html\">next</A></FONT><DIV id=footer></DIV>";
    const std::string page2 = "<BLOCKQUOTE>two</BLOCKQUOTE><DIV id=footer></DIV>";
    struct Case {
        std::vector<std::string> page1Dates, page2Dates;
        QString status;
    };
    const Case cases[] = {
        {{today, "yesterday afternoon"},
         {"\x01\xFE garbage", today},
         "Process completed! Don't forget save your result list! (2 ads with an unreadable date were kept undated.)"},
        {{today},
         {"yesterday afternoon"},
         "Process completed! Don't forget save your result list! (1 ad with an unreadable date was kept undated.)"},
        {{today}, {today}, "Process completed! Don't forget save your result list!"},
    };
    IntakeRig rig; // one window for all runs: the count starts afresh with each Get Data
    for (const Case& c : cases) {
        rig.datesOfPage[page1] = c.page1Dates;
        rig.datesOfPage[page2] = c.page2Dates;
        const std::size_t rowsBefore = rig.host.rows.size();
        rig.controller.Start();
        rig.TickOn("http://h/sss/index.html", page1);
        ASSERT_FALSE(rig.browser.navigations.empty());
        ASSERT_EQ(rig.browser.navigations.back(), "http://h/sss/index100.html");
        EXPECT_TRUE(rig.controller.TickTimer().isActive());
        rig.TickOn("http://h/sss/index100.html", page2);
        EXPECT_TRUE(rig.errors.empty());
        EXPECT_FALSE(rig.session.Running);
        EXPECT_EQ(rig.window.mainStatus, c.status);
        EXPECT_EQ(rig.host.rows.size() - rowsBefore, c.page1Dates.size() + c.page2Dates.size());
    }
    EXPECT_EQ(rig.host.rows[1].DatePosted, "yesterday afternoon");
}

TEST(HarvestRun, ATickFiredInsideAnUnwindingTickWaitsForIt)
{
    Rig rig;
    rig.controller.Start();
    rig.browser.page = kCraigslistPage;
    int nested = 0;
    rig.duringParse = [&] {
        if (nested++ == 0) {
            rig.controller.Stop();
            rig.controller.Start();
            rig.controller.OnTick(); // the new run's timer fires inside the old tick
        }
    };
    rig.controller.OnTick();
    EXPECT_EQ(rig.parsedPages.size(), 1u);
}

TEST(RunStamp, ReplacesColonsAndSlashes)
{
    const std::string stamp = MakeRunStamp(QDateTime(QDate(2011, 3, 5), QTime(20, 32, 7)));
    EXPECT_EQ(stamp.find(':'), std::string::npos);
    EXPECT_EQ(stamp.find('/'), std::string::npos);
    EXPECT_NE(stamp.find("32-07"), std::string::npos) << stamp;
    EXPECT_NE(stamp.find(' '), std::string::npos);
}

// ---- pace between ads ------------------------------------------------------------

// Ten minutes: a wait that Stop did not end would hang the test until CTest
// times it out.
constexpr int kTenMinutes = 600000;

TEST(PaceBetweenAds, NoWaitBeforeTheFirstFetchOfARunAndStopEndsTheWaitAtOnce)
{
    Rig rig;
    rig.delayMs = kTenMinutes;
    rig.controller.Start();
    // The first fetch of the run goes out at once.
    rig.controller.BeforeDetailsFetch();

    // Before the second the run waits, processing events, until Stop.
    bool waitedWithEventsFlowing = false;
    QTimer::singleShot(20, &rig.controller, [&] {
        waitedWithEventsFlowing = true;
        rig.controller.Stop();
    });
    rig.controller.BeforeDetailsFetch();
    EXPECT_TRUE(waitedWithEventsFlowing);
    EXPECT_TRUE(rig.session.StopRequested);

    // A new run starts without a wait again.
    rig.controller.Start();
    bool pumped = false;
    QTimer::singleShot(0, &rig.controller, [&] { pumped = true; });
    rig.controller.BeforeDetailsFetch();
    EXPECT_FALSE(pumped);
    rig.controller.Stop();
}

TEST(PaceBetweenAds, ADelayOfZeroKeepsTheOldPaceAndAShortOneRunsOut)
{
    Rig rig;
    rig.controller.Start();
    bool ran = false;
    QTimer::singleShot(0, &rig.controller, [&] { ran = true; });
    for (int i = 0; i < 3; ++i)
        rig.controller.BeforeDetailsFetch();
    EXPECT_FALSE(ran); // no event was processed: no wait at all

    rig.delayMs = 30; // read afresh before every fetch
    rig.controller.BeforeDetailsFetch();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(rig.session.StopRequested);
    rig.controller.Stop();
}

// ---- a site that refuses: pause, hand over, resume ---------------------------------

const std::string kListing = "http://h/sss/index100.html";
const std::string kRefused = "http://h/sss/7.html";

// A run on a listing page whose walk the site stops at ad 3 with `block`.
struct PausedRig : Rig {
    explicit PausedRig(SiteBlock block)
    {
        window.address = kListing;
        controller.Start();
        stamp = session.RunStamp;
        session.ExportedCount = 5; // ads exported before the refusal
        browser.page = kCraigslistPage;
        duringParse = [this, block] {
            session.Block = block;
            duringParse = nullptr;
        };
        controller.OnTick();
    }
    std::string stamp;
};

TEST(SiteRefusal, TheRunPausesOnTheRefusedAdAndHandsItsPageToTheBrowser)
{
    struct Case {
        SiteBlock block;
        const char* status;
    };
    const Case cases[] = {
        {{kRefused, 3, 429, ""},
         "Blocked by the site (HTTP 429). Pass the check in the browser, then press Get Data to resume."},
        {{kRefused, 3, 403, "not a number"},
         "Blocked by the site (HTTP 403). Pass the check in the browser, then press Get Data to resume."},
        {{kRefused, 3, 0, ""},
         "Blocked by the site (challenge page). Pass the check in the browser, then press Get Data to resume."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        PausedRig rig(c.block);
        ASSERT_TRUE(rig.session.Paused.has_value());
        EXPECT_EQ(rig.session.Paused->listingUrl, kListing);
        EXPECT_EQ(rig.session.Paused->block.detailsUrl, kRefused);
        EXPECT_EQ(rig.session.Paused->block.adIndex, 3);
        EXPECT_FALSE(rig.session.Block.has_value());
        // The run waits: no polling, no next page, no countdown.
        EXPECT_TRUE(rig.session.Running);
        EXPECT_FALSE(rig.controller.TickTimer().isActive());
        EXPECT_FALSE(rig.controller.CountdownTimer().isActive());
        EXPECT_EQ(rig.browser.blanks, 0);
        EXPECT_EQ(rig.browser.navigations, std::vector<std::string>{kRefused});
        EXPECT_EQ(rig.window.mainStatus, QString::fromUtf8(c.status));
        EXPECT_EQ(rig.window.gauge, 0);
    }
}

TEST(SiteRefusal, GetDataResumesTheSameRunAtTheRefusedAd)
{
    PausedRig rig({kRefused, 3, 429, ""});
    rig.controller.Start();
    EXPECT_FALSE(rig.session.Paused.has_value());
    EXPECT_TRUE(rig.session.Running);
    EXPECT_FALSE(rig.session.StopRequested);
    // The same run: stamp and counter as they were.
    EXPECT_EQ(rig.session.RunStamp, rig.stamp);
    EXPECT_EQ(rig.session.ExportedCount, 5);
    // Back to the listing page through the blank page; polling again.
    EXPECT_EQ(rig.browser.blanks, 1);
    EXPECT_EQ(rig.browser.navigations, (std::vector<std::string>{kRefused, kListing}));
    EXPECT_EQ(rig.window.mainStatus, QString::fromStdString("Getting url: " + kListing));
    EXPECT_TRUE(rig.controller.TickTimer().isActive());
    ASSERT_TRUE(rig.session.ResumeAt.has_value());
    EXPECT_EQ(rig.session.ResumeAt->block.adIndex, 3);

    // The listing page is parsed with the place to begin at; a second Get
    // Data meanwhile is ignored like any during a run.
    rig.controller.Start();
    EXPECT_EQ(rig.browser.blanks, 1);
    std::optional<PausePoint> seenByTheWalk;
    rig.duringParse = [&] { seenByTheWalk = rig.session.ResumeAt; };
    rig.controller.OnTick();
    ASSERT_TRUE(seenByTheWalk.has_value());
    EXPECT_EQ(seenByTheWalk->block.detailsUrl, kRefused);
}

TEST(SiteRefusal, AResumeThatLandsOnAnotherPageWalksItWhole)
{
    PausedRig rig({kRefused, 3, 429, ""});
    rig.controller.Start();
    rig.window.address = "http://h/sss/other.html"; // the user browsed on meanwhile
    rig.browser.page = "<BLOCKQUOTE><A href=\"http://h/sss/9.html\">other ad</A><DIV id=footer></DIV>";
    bool resumeSeen = true;
    rig.duringParse = [&] { resumeSeen = rig.session.ResumeAt.has_value(); };
    rig.controller.OnTick();
    EXPECT_FALSE(resumeSeen);
}

TEST(SiteRefusal, RetryAfterCountsDownAndResumesByItself)
{
    const QString inFortySeconds =
        QLocale::c().toString(TestClock().Now().toUTC().addSecs(40), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    struct Case {
        std::string retryAfter;
        int seconds;
    };
    const Case cases[] = {{"3", 3}, {inFortySeconds.toStdString(), 40}, {"0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retryAfter);
        PausedRig rig({kRefused, 3, 429, c.retryAfter});
        EXPECT_TRUE(rig.controller.CountdownTimer().isActive());
        EXPECT_EQ(rig.controller.CountdownTimer().interval(), 1000);
        EXPECT_EQ(rig.window.mainStatus,
                  QStringLiteral("Blocked by the site (HTTP 429). Retrying in %1 s\u2026").arg(c.seconds));
        for (int left = c.seconds - 1; left > 0; --left) {
            rig.controller.OnCountdown();
            EXPECT_EQ(rig.window.mainStatus,
                      QStringLiteral("Blocked by the site (HTTP 429). Retrying in %1 s\u2026").arg(left));
            EXPECT_TRUE(rig.session.Paused.has_value());
        }
        rig.controller.OnCountdown();
        EXPECT_FALSE(rig.session.Paused.has_value());
        EXPECT_FALSE(rig.controller.CountdownTimer().isActive());
        EXPECT_EQ(rig.browser.navigations.back(), kListing);
        EXPECT_TRUE(rig.controller.TickTimer().isActive());
        EXPECT_EQ(rig.session.RunStamp, rig.stamp);
    }
}

TEST(SiteRefusal, GetDataDuringTheCountdownResumesAtOnce)
{
    PausedRig rig({kRefused, 3, 503, "120"});
    rig.controller.Start();
    EXPECT_FALSE(rig.controller.CountdownTimer().isActive());
    EXPECT_EQ(rig.browser.navigations.back(), kListing);
    rig.controller.OnCountdown(); // a late second changes nothing
    EXPECT_EQ(rig.browser.blanks, 1);
}

TEST(SiteRefusal, StopEndsAPausedRun)
{
    PausedRig rig({kRefused, 3, 429, "30"});
    rig.controller.Stop();
    EXPECT_FALSE(rig.session.Paused.has_value());
    EXPECT_FALSE(rig.session.Running);
    EXPECT_TRUE(rig.session.StopRequested);
    EXPECT_FALSE(rig.controller.CountdownTimer().isActive());
    EXPECT_FALSE(rig.controller.TickTimer().isActive());
    // The instruction to press Get Data is gone with the pause.
    EXPECT_TRUE(rig.window.mainStatus.isEmpty());
    // Get Data now starts a new run on whatever the browser shows.
    rig.controller.Start();
    EXPECT_EQ(rig.browser.blanks, 0);
    EXPECT_FALSE(rig.session.ResumeAt.has_value());
    EXPECT_EQ(rig.session.ExportedCount, 0);
}

TEST(SiteRefusal, StopWhileResumingOrAClosingWindowKeepsTheRunStill)
{
    {
        PausedRig rig({kRefused, 3, 429, ""});
        rig.browser.onBlank = [&] { rig.controller.Stop(); };
        rig.controller.Start();
        EXPECT_EQ(rig.browser.navigations, std::vector<std::string>{kRefused});
        EXPECT_FALSE(rig.controller.TickTimer().isActive());
        EXPECT_FALSE(rig.session.ResumeAt.has_value());
    }
    {
        // The window sets the stop flag as it closes; the countdown then
        // brings nothing back.
        PausedRig rig({kRefused, 3, 429, "1"});
        rig.session.StopRequested = true;
        rig.session.Running = false;
        rig.controller.OnCountdown();
        EXPECT_FALSE(rig.controller.CountdownTimer().isActive());
        EXPECT_EQ(rig.browser.blanks, 0);
        EXPECT_FALSE(rig.controller.TickTimer().isActive());
    }
}

} // namespace
