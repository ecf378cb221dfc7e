// The harvest engine as the programs meet it: driven by Start and Stop,
// heard through its signals. The browser is a fake that serves listing pages
// in the classic serialisation; the details pages come over HTTP from a
// loopback server, through the engine's own fetcher.
#include "core/harvest/HarvestEngine.h"

#include "core/harvest/HarvestController.h"
#include "core/settings/AppSettings.h"
#include "core/web/HttpFetcher.h"
#include "LoopbackHttpServer.h"
#include "TestClock.h"
#include "TestSites.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>
#include <string>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Serves the page last navigated to; the blank page is empty.
class PageBrowser : public IBrowser {
public:
    // Pages are keyed by their exact address and served by lookup on current. The two counters let
    // the tests check how often the engine hands over its cookies and proxy.
    std::map<std::string, std::string> pages;
    std::string current;
    // A test sets this to make every load report a failure, and sets it back to {} to clear it.
    LoadFailure failure;
    int cookieShares = 0;
    int proxyUses = 0;

    // An address with no stored page reads as an empty string. That includes about:blank after
    // BlankAndWait, so the engine sees an empty page there.
    std::string ReadPageHtml() override
    {
        const auto it = pages.find(current);
        return it == pages.end() ? std::string() : it->second;
    }
    // Only the address is recorded and nothing loads, so the next ReadPageHtml serves the stored
    // page at once. The last test calls this directly to move a running harvest on to another
    // page.
    void Navigate(const std::string& url) override { current = url; }
    void StopLoading() override {}
    void BlankAndWait() override { current = "about:blank"; }
    std::string CurrentAddress() const override { return current; }
    LoadFailure LastLoadFailure() const override { return failure; }
    void ShareCookies(SharedCookieJar&) override { ++cookieShares; }
    void UseProxy(const AppSettings&) override { ++proxyUses; }
};

// A Craigslist listing page as the browser serialises it.
std::string ListingPage(const std::vector<std::string>& ads, const std::string& next = {})
{
    // A header table, a date heading, then one link per ad inside the BLOCKQUOTE, in the
    // upper-case tags of that serialisation.
    std::string page = "<TABLE summary=\"\" width=\"100%\"><TR><TD>cl</TD></TR></TABLE>"
                       "<H4 class=ban>Mon Dec 06</H4><BLOCKQUOTE>";
    for (const std::string& ad : ads)
        page += "<P><A href=\"" + ad + "\">ad</A></P>";
    page += "</BLOCKQUOTE>";
    // An empty next leaves out the "next 100 postings" link, which makes this the last page a run
    // walks.
    if (!next.empty())
        page += "<P><FONT size=4><A href=\"" + next + "\">next 100 postings</A></FONT></P>";
    return page + "<DIV id=footer>f</DIV>";
}

// The engine reads the h2 back as the headline and the Date line as the ad's date, so "Item a"
// here becomes record.Headline "Item a".
QByteArray DetailsPage(const QByteArray& headline, const QDate& posted)
{
    return "<html><body><div class=\"bchead\"><a href=\"/\">cl</a> &gt; <a href=\"/c\">city</a></div><h2>" + headline +
           " - $5</h2><hr>Date: " + posted.toString(Qt::ISODate).toUtf8() +
           ", 3:45PM EST<br><div id=\"userbody\">Call 555-123-4567</div></body></html>";
}

// Everything the engine tells, one line per signal, in order.
struct EventLog {
    QStringList lines;
    std::vector<HarvestedAd> ads;
    std::vector<RunResult> results;

    // Each handler appends one line, so comparing lines checks both which signals came and their
    // order.
    explicit EventLog(HarvestEngine& engine)
    {
        QObject::connect(&engine, &HarvestEngine::runStarted, [this] { lines << "started"; });
        QObject::connect(&engine, &HarvestEngine::listingPageStarted,
                         [this](const QString& at) { lines << "page " + Path(at); });
        // found counts every ad link on the page, repeats included, so a page listing a, b, a
        // gives 3.
        QObject::connect(&engine, &HarvestEngine::listingPageHarvested, [this](const QString& at, int found) {
            lines << QStringLiteral("walked %1 %2").arg(Path(at)).arg(found);
        });
        QObject::connect(&engine, &HarvestEngine::listingPageFailed,
                         [this](const QString& at, const QString& why) { lines << "failed " + Path(at) + " " + why; });
        // The running counts are ignored here; the tests read the final counts from finished.
        QObject::connect(&engine, &HarvestEngine::adHarvested, [this](const HarvestedAd& ad, const RunCounts&) {
            ads.push_back(ad);
            lines << "ad " + Path(QString::fromStdString(ad.record.DetailsUrl)) + " " + FateName(ad.fate);
        });
        QObject::connect(&engine, &HarvestEngine::adFetchFailed,
                         [this](const QString& url, const QString&) { lines << "fetch failed " + Path(url); });
        // Any outcome other than Completed or Stopped is logged as "failed".
        QObject::connect(&engine, &HarvestEngine::finished, [this](const RunResult& result) {
            results.push_back(result);
            const char* outcome = result.outcome == RunOutcome::Completed ? "completed"
                                  : result.outcome == RunOutcome::Stopped ? "stopped"
                                                                          : "failed";
            lines << QString::fromLatin1(outcome);
        });
    }

    // Only the path is kept, so the expected lines do not depend on the loopback server's port.
    static QString Path(const QString& url) { return QUrl(url).path(); }
    static QString FateName(LeadFate fate)
    {
        switch (fate) {
        case LeadFate::Row: return QStringLiteral("row");
        case LeadFate::Exported: return QStringLiteral("exported");
        case LeadFate::Duplicate: return QStringLiteral("duplicate");
        case LeadFate::NoAddress: return QStringLiteral("no address");
        case LeadFate::AfterEnd: return QStringLiteral("after end");
        case LeadFate::BeforeStart: return QStringLiteral("before start");
        }
        // Reached only for a value outside the cases above.
        return QString();
    }
};

class HarvestEngineTest : public ::testing::Test {
protected:
    // Listen must succeed before BaseUrl is read, because base_ builds every page and ad address.
    // The interval opens three days before today with no end date, so ad d, dated nine days back,
    // falls before the start.
    void SetUp() override
    {
        ASSERT_TRUE(server_.Listen());
        base_ = server_.BaseUrl().toStdString();
        ASSERT_TRUE(exportDir_.isValid());
        settings_.ExportFolder = exportDir_.path().toStdString();
        engine_.SetSite(SiteByKey("craigslist"));
        engine_.SetInterval(HarvestInterval(today_.addDays(-3), QDate()));
    }

    // Ad("a") gives base_ + "/ads/a.html", which the server answers with a page headed "Item a".
    std::string Ad(const char* name) const { return base_ + "/ads/" + name + ".html"; }
    // Page 1: a, b and a again; page 2: c, then d posted before the interval.
    void ServeTwoPages()
    {
        // Page 2 also lists e, yet the expected log has no line for e: the run is expected to
        // complete once d, before the start, has been told.
        browser_.pages[base_ + "/list/1"] = ListingPage({Ad("a"), Ad("b"), Ad("a")}, base_ + "/list/2");
        browser_.pages[base_ + "/list/2"] = ListingPage({Ad("c"), Ad("d"), Ad("e")});
    }
    bool AwaitEnd()
    {
        // True once finished has been heard, false if 30 seconds pass first.
        return WaitFor([&] { return !log_.results.empty(); }, 30000);
    }

    // Declared before server_ and engine_, so it is set before the server's handler or the engine
    // can use it.
    const QDate today_ = TestClock().Today();
    LoopbackHttpServer server_{[this](const HttpRequest& request) {
        // mid(5, 1) is the single character after "/ads/", so "/ads/a.html" gives "a". Ad names
        // are one letter, and x is answered 404.
        const QByteArray name = request.path.mid(5, 1);
        if (!request.path.startsWith("/ads/") || name == "x")
            return HttpResponse::Text(404, "gone");
        // d is older than the interval; the others are recent.
        return HttpResponse::Text(200, DetailsPage("Item " + name, name == "d" ? today_.addDays(-9) : today_));
    }};
    std::string base_;
    QTemporaryDir exportDir_;
    AppSettings settings_;
    PageBrowser browser_;
    // Declared after browser_ and settings_ so both exist when the engine is built; log_ follows
    // for the same reason.
    HarvestEngine engine_{browser_, settings_, TestClock()};
    EventLog log_{engine_};
};

TEST_F(HarvestEngineTest, ARunTellsEachPageAndEachAdThenItsEndWithTheCounts)
{
    ServeTwoPages();
    std::vector<HarvestEngine::State> states;
    // Connected just before the run, so only this run's transitions are recorded.
    QObject::connect(&engine_, &HarvestEngine::stateChanged, [&](HarvestEngine::State s) { states.push_back(s); });

    engine_.StartAt(QString::fromStdString(base_ + "/list/1"));
    // The state is already Running when StartAt returns, before any page is read.
    EXPECT_EQ(engine_.CurrentState(), HarvestEngine::State::Running);
    ASSERT_TRUE(AwaitEnd()) << log_.lines.join('\n').toStdString();

    // Each page's ads are told before its walked line. The second a is told as duplicate, not row.
    EXPECT_EQ(log_.lines,
              (QStringList{"started", "page /list/1", "ad /ads/a.html row", "ad /ads/b.html row",
                           "ad /ads/a.html duplicate", "walked /list/1 3", "page /list/2", "ad /ads/c.html row",
                           "ad /ads/d.html before start", "walked /list/2 3", "completed"}));
    const RunCounts& counts = log_.results.front().counts;
    EXPECT_EQ(counts.listingPages, 2);
    // 5 is the three links of page 1 plus c and d. The rows are a, b and c, and e is not counted.
    EXPECT_EQ(counts.adsSeen, 5);
    EXPECT_EQ(counts.rows, 3);
    EXPECT_EQ(counts.duplicates, 1);
    EXPECT_EQ(counts.outsideInterval, 1);
    EXPECT_EQ(counts.exported, 0);
    // The ad carries the date read from its page, and the row its fields.
    EXPECT_EQ(log_.ads.front().date, today_);
    EXPECT_FALSE(log_.ads.front().dateUnreadable);
    EXPECT_EQ(log_.ads.front().record.Headline, "Item a");
    // ads[4] is d, the fifth ad told, carrying the date nine days back that its page gives.
    EXPECT_EQ(log_.ads[4].date, today_.addDays(-9));

    EXPECT_EQ(states, (std::vector<HarvestEngine::State>{HarvestEngine::State::Running, HarvestEngine::State::Idle}));
    EXPECT_EQ(engine_.CurrentState(), HarvestEngine::State::Idle);
    // The browser got the fetcher's cookies and proxy once, before the run.
    EXPECT_EQ(browser_.cookieShares, 1);
    EXPECT_EQ(browser_.proxyUses, 1);
    // Outside a run, ApplySettings hands the proxy to the browser again.
    engine_.ApplySettings();
    EXPECT_EQ(browser_.proxyUses, 2);
}

// Automatic export: every ad goes to the export file, or, for a program
// that writes them itself, only to the event.
TEST_F(HarvestEngineTest, ExportedAdsGoToTheFileUnlessTheProgramWritesThem)
{
    // Both passes share one fixture, so the results and ads are cleared and a fresh folder set
    // each time. Both links are a, and with automatic export both are told as Exported rather than
    // as row and duplicate.
    for (const bool writesFile : {true, false}) {
        SCOPED_TRACE(writesFile ? "export file" : "program writes");
        QTemporaryDir folder;
        settings_.ExportAutomatic = true;
        settings_.ExportManually = false;
        settings_.ExportFolder = folder.path().toStdString();
        // With false, the export line is still built and carried on each ad, but no file appears
        // in the folder.
        engine_.SetWritesExportFile(writesFile);
        log_.results.clear();
        log_.ads.clear();
        browser_.pages[base_ + "/list/only"] = ListingPage({Ad("a"), Ad("a")});
        engine_.StartAt(QString::fromStdString(base_ + "/list/only"));
        ASSERT_TRUE(AwaitEnd());

        ASSERT_EQ(log_.ads.size(), 2u);
        for (const HarvestedAd& ad : log_.ads) {
            EXPECT_EQ(ad.fate, LeadFate::Exported);
            EXPECT_NE(ad.exportLine.find("Item a"), std::string::npos) << ad.exportLine;
        }
        EXPECT_EQ(log_.results.front().counts.exported, 2);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        if (writesFile) {
            ASSERT_EQ(files.size(), 1);
            QFile file(QDir(folder.path()).filePath(files.front()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // One line per exported ad, so "Item a" appears twice.
            EXPECT_EQ(file.readAll().count("Item a"), 2);
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
        }
    }
}

// An export file that cannot be written ends the run as failed, saying why;
// the ad that was not written is not told as exported.
TEST_F(HarvestEngineTest, AnExportThatFailsEndsTheRunAsFailedWithItsReason)
{
    settings_.ExportAutomatic = true;
    settings_.ExportManually = false;
    // A plain file stands where the folder's parent should be, so the export folder under it
    // cannot be created.
    const QString notAFolder = exportDir_.filePath(QStringLiteral("file"));
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings_.ExportFolder = (notAFolder + QStringLiteral("/sub")).toStdString();
    QStringList messages;
    QObject::connect(&engine_, &HarvestEngine::message, [&](const QString& text) { messages << text; });
    browser_.pages[base_ + "/list/only"] = ListingPage({Ad("a"), Ad("b")});

    engine_.StartAt(QString::fromStdString(base_ + "/list/only"));
    ASSERT_TRUE(AwaitEnd());
    const RunResult& result = log_.results.front();
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_TRUE(messages.contains(result.reason)) << messages.join('\n').toStdString();
    // Neither a nor b is told, so the failure comes before any adHarvested.
    EXPECT_TRUE(log_.ads.empty());
    EXPECT_EQ(engine_.CurrentState(), HarvestEngine::State::Idle);
    // The failure ends the run with a single finished signal.
    EXPECT_EQ(log_.results.size(), 1u);
}

TEST_F(HarvestEngineTest, StopEndsARunOnceAndAnIdleStopTellsNothing)
{
    // Stop while idle emits no finished signal.
    engine_.Stop();
    EXPECT_TRUE(log_.results.empty());

    // A page that never becomes complete: the run waits until Stop.
    browser_.pages[base_ + "/list/slow"] = "<BLOCKQUOTE>loading";
    engine_.StartAt(QString::fromStdString(base_ + "/list/slow"));
    QTest::qWait(1200);
    EXPECT_TRUE(engine_.IsPolling());
    std::vector<HarvestEngine::State> states;
    QObject::connect(&engine_, &HarvestEngine::stateChanged, [&](HarvestEngine::State s) { states.push_back(s); });
    // The second Stop adds no state change and no second result. Both transitions and the Stopped
    // result are already there when Stop returns.
    engine_.Stop();
    engine_.Stop();
    EXPECT_EQ(states, (std::vector<HarvestEngine::State>{HarvestEngine::State::Stopping, HarvestEngine::State::Idle}));
    ASSERT_EQ(log_.results.size(), 1u);
    EXPECT_EQ(log_.results.front().outcome, RunOutcome::Stopped);
    EXPECT_EQ(engine_.CurrentState(), HarvestEngine::State::Idle);
    EXPECT_FALSE(engine_.IsPolling());
}

TEST_F(HarvestEngineTest, APageLimitCompletesTheRunAfterThatManyPages)
{
    ServeTwoPages();
    // /list/1 still has its next link, yet the run ends after it as Completed, not Stopped.
    engine_.SetPageLimit(1);
    engine_.StartAt(QString::fromStdString(base_ + "/list/1"));
    ASSERT_TRUE(AwaitEnd());
    EXPECT_EQ(log_.results.front().outcome, RunOutcome::Completed);
    EXPECT_EQ(log_.results.front().counts.listingPages, 1);
    EXPECT_FALSE(log_.lines.contains("page /list/2"));
}

TEST_F(HarvestEngineTest, ADetailsPageThatCannotBeFetchedIsToldAndTheRunGoesOn)
{
    // x comes first and draws a 404; a, after it, is still fetched and told as a row.
    browser_.pages[base_ + "/list/only"] = ListingPage({Ad("x"), Ad("a")});
    engine_.StartAt(QString::fromStdString(base_ + "/list/only"));
    ASSERT_TRUE(AwaitEnd());
    EXPECT_TRUE(log_.lines.contains("fetch failed /ads/x.html")) << log_.lines.join('\n').toStdString();
    EXPECT_TRUE(log_.lines.contains("ad /ads/a.html row"));
    EXPECT_EQ(log_.results.front().counts.failedFetches, 1);
}

// The browser cannot load the page the run waits for: told once with its
// reason, and the run waits on for a page it can walk.
TEST_F(HarvestEngineTest, APageThatFailsToLoadIsToldOnceAndTheRunWaitsOn)
{
    // While the failure is set, every load reports it, and /list/typo has no stored page either.
    browser_.failure = {"HTTP 404", 1};
    engine_.StartAt(QString::fromStdString(base_ + "/list/typo"));
    // Wait for the first failed line, then wait on so that further polls of the same failing page
    // could add more. Exactly one line is expected.
    ASSERT_TRUE(WaitFor([&] { return !log_.lines.filter(QStringLiteral("failed")).isEmpty(); }, 10000));
    QTest::qWait(1200);
    EXPECT_EQ(log_.lines.filter(QStringLiteral("failed")), QStringList{"failed /list/typo HTTP 404"});
    EXPECT_EQ(engine_.CurrentState(), HarvestEngine::State::Running);

    // Clearing the failure and navigating stands for the user moving the browser on; the
    // still-running harvest walks the new page without a restart.
    browser_.failure = {};
    browser_.pages[base_ + "/list/1"] = ListingPage({Ad("a")});
    browser_.Navigate(base_ + "/list/1");
    ASSERT_TRUE(AwaitEnd());
    EXPECT_EQ(log_.results.front().outcome, RunOutcome::Completed);
    EXPECT_EQ(log_.results.front().counts.rows, 1);
}

} // namespace
