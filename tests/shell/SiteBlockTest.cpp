// A site that pushes back, end to end: the real window and browser harvest
// the Craigslist sample site through a guard that starts refusing details
// pages after a few ads. The run pauses on the refused ad, the browser
// shows the guard's check, the check is passed there, and the run goes on
// at that ad; or the guard names a wait and the run resumes by itself; or
// Stop ends the paused run. The pace between ads is tried in the real
// window too.
#include "core/results/ResultsModel.h"
#include "core/settings/AppSettings.h"
#include "core/web/HttpFetcher.h"
#include "core/web/PageText.h"
#include "gui/browser/BrowserView.h"
#include "gui/shell/MainWindow.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "TestSites.h"
#include "WaitFor.h"
#include "WindowControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tessaly;
using tessaly::testing::ChooseInterval;
using tessaly::testing::Find;
using tessaly::testing::SiteByKey;
using tessaly::testing::SiteIndexOf;
using tessaly::testing::TestClock;
using tessaly::testing::WaitFor;
using namespace tessaly::samplesites;

namespace {

const char* const kSite = "craigslist";
// Details pages the guard lets through before it starts refusing.
constexpr int kAllowedAds = 4;

const char* const kChallengePage =
    "<html><head><title>Checking</title></head><body><h1>Are you a robot?</h1>"
    "<form method=\"post\" action=\"/challenge\"><input type=\"hidden\" name=\"back\" value=\"%1\">"
    "<input type=\"submit\" value=\"I am not a robot\"></form></body></html>";

bool IsDetailsPath(const QByteArray& path)
{
    return path.startsWith("/craigslist/") && path.endsWith(".html") && !path.contains("index");
}

// The sample site behind a guard. In Challenge mode, once kAllowedAds
// details pages went out it answers 429 with a check page to every
// details request without the cookie the check sets. In RetryAfter mode it
// refuses one request, naming a wait, and then lets everything through.
class GuardedSite {
public:
    enum Mode { Challenge, RetryAfter };

    explicit GuardedSite(Mode mode) : mode_(mode)
    {
        server_ = std::make_unique<LoopbackHttpServer>([this](const HttpRequest& r) { return Answer(r); });
    }
    bool Listen() { return server_->Listen(); }
    QByteArray BaseUrl() const { return server_->BaseUrl(); }
    const QList<HttpRequest>& Requests() const { return server_->Requests(); }
    // The cookie the check sets: named after the server, so that one an
    // earlier guard set in the browser profile (which the process keeps)
    // does not pass this one.
    QByteArray CookieName() const { return "passed" + QByteArray::number(server_->Port()); }
    // Runs after every details page served.
    std::function<void()> onServed;

    // Details requests the guard refused, in order.
    QList<QByteArray> refused;
    // Details pages it served, in order (the browser's included).
    QList<QByteArray> served;

private:
    HttpResponse Answer(const HttpRequest& request)
    {
        if (request.method == "POST" && request.path == "/challenge") {
            const QString back =
                QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("back"), QUrl::FullyDecoded);
            HttpResponse passed = HttpResponse::Redirect(back.toUtf8(), 303);
            passed.headers.append(qMakePair(QByteArray("Set-Cookie"), CookieName() + "=yes; Path=/"));
            return passed;
        }
        if (IsDetailsPath(request.path) && Refuses(request)) {
            refused << request.path;
            HttpResponse response = HttpResponse::Text(
                429, QString::fromUtf8(kChallengePage).arg(QString::fromUtf8(request.path)).toUtf8());
            if (mode_ == RetryAfter)
                response.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
            return response;
        }
        if (IsDetailsPath(request.path)) {
            served << request.path;
            if (onServed)
                onServed();
        }
        return ServeSample(DefaultSamplesRoot(), request, BaseUrl(), TestClock().Today());
    }

    bool Refuses(const HttpRequest& request) const
    {
        if (served.size() < kAllowedAds)
            return false;
        if (mode_ == RetryAfter)
            return refused.isEmpty();
        return !request.Header("cookie").contains(CookieName() + "=yes");
    }

    Mode mode_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

// The Details URLs of listing page 1, 2 or 3, in walk order.
std::vector<std::string> LinksOfPage(int page, const QByteArray& base)
{
    static const char* const kPages[] = {"index.html", "index100.html", "index200.html"};
    QFile file(DefaultSamplesRoot() + QStringLiteral("/craigslist/fuo/") + QLatin1String(kPages[page - 1]));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SiteByKey(kSite).ListingLinks(
        RewriteToClassicMarkup(RenderSamplePage(file.readAll(), base, TestClock().Today()).toStdString()));
}

std::vector<std::string> AllLinks(const QByteArray& base)
{
    std::vector<std::string> all;
    for (int page = 1; page <= 3; ++page)
        for (const std::string& link : LinksOfPage(page, base))
            all.push_back(link);
    return all;
}

// Rows the first `count` links of a page make: a repeated link adds one.
int UniqueAmongFirst(const std::vector<std::string>& links, int count)
{
    return int(std::set<std::string>(links.begin(), links.begin() + std::min<std::size_t>(links.size(), count)).size());
}

QByteArray PathOf(const std::string& url)
{
    return QUrl(QString::fromStdString(url)).path().toUtf8();
}

class SiteBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid());
        ASSERT_TRUE(exportDir_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", settingsDir_.path().toUtf8());
        // The lead store goes there too, never into the user's data folder.
        qputenv("TESSALY_DATA_DIR", settingsDir_.path().toUtf8());
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
        saved_ = TheAppSettings();
    }
    void TearDown() override { TheAppSettings() = saved_; }

    // The window on the Craigslist sample, "Last 7 days"; exports into the
    // test's folder when automatic.
    void Open(bool automaticExport)
    {
        window_ = std::make_unique<MainWindow>(clock_);
        window_->show();
        TheAppSettings().ExportManually = !automaticExport;
        TheAppSettings().ExportAutomatic = automaticExport;
        TheAppSettings().ExportFolder = exportDir_.path().toStdString();
        Find<QComboBox>(*window_, "siteList")->setCurrentIndex(SiteIndexOf(kSite));
        ChooseInterval(*window_, 1);
    }
    void StartAt(const QByteArray& listing)
    {
        Find<QLineEdit>(*window_, "address")->setText(QString::fromUtf8(listing));
        Find<QPushButton>(*window_, "go")->click();
        Find<QPushButton>(*window_, "startHarvest")->click();
    }
    QString Status() const { return Find<QLabel>(*window_, "mainStatus")->text(); }
    std::string Describe() const
    {
        return "status: " + Status().toStdString() +
               "\nview: " + Find<BrowserView>(*window_, "browser")->url().toString().toStdString() +
               "\nrunning: " + std::to_string(window_->session().Running);
    }
    bool AwaitPause()
    {
        return WaitFor([&] { return window_->session().Paused.has_value(); }, 60000);
    }
    bool AwaitCompletion()
    {
        return WaitFor([&] { return Status() == kRunCompletedText; }, 90000);
    }
    // The browser's page text, or empty.
    std::string BrowserText() { return Find<BrowserView>(*window_, "browser")->ReadPageHtml(); }
    bool FetcherHasPassed(const GuardedSite& site) const
    {
        for (const QNetworkCookie& c : window_->engine().Fetcher().CookieJar()->AllCookies())
            if (c.name() == site.CookieName() && c.value() == "yes")
                return true;
        return false;
    }
    QList<QByteArray> ExportedLines() const
    {
        const QStringList files = QDir(exportDir_.path()).entryList({"Results *.csv"}, QDir::Files);
        if (files.size() != 1)
            return {"<" + QByteArray::number(files.size()) + " export files>"};
        QFile file(QDir(exportDir_.path()).filePath(files[0]));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeFirst(); // the header
        lines.removeLast();  // what follows the last line end
        return lines;
    }

    // Its own clock, so the test can move the time on during a pause: a
    // resumed run that made a new stamp would open a second export file.
    FixedClock clock_{TestClock().Now()};
    QTemporaryDir settingsDir_;
    QTemporaryDir exportDir_;
    AppSettings saved_;
    std::unique_ptr<MainWindow> window_;
};

// Every ad exactly once: the export file holds every link of the three
// pages in walk order, the refused ad included once, in one run file.
void ExpectEveryAdExportedOnce(const QList<QByteArray>& lines, const std::vector<std::string>& expected)
{
    ASSERT_EQ(lines.size(), qsizetype(expected.size())) << lines.join('\n').toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[qsizetype(i)].endsWith("\",\"" + QByteArray::fromStdString(expected[i]) + "\"\r"))
            << i << ": " << lines[qsizetype(i)].toStdString();
}

TEST_F(SiteBlock, PassingTheCheckInTheBrowserAndGetDataResumeAtTheRefusedAd)
{
    for (const bool automaticExport : {false, true}) {
        SCOPED_TRACE(automaticExport ? "automatic export" : "rows");
        GuardedSite site(GuardedSite::Challenge);
        ASSERT_TRUE(site.Listen());
        const QByteArray base = site.BaseUrl();
        const std::vector<std::string> page1 = LinksOfPage(1, base);
        ASSERT_GT(page1.size(), std::size_t(kAllowedAds));
        Open(automaticExport);
        StartAt(base + "/craigslist/fuo/index.html");

        // The run pauses on the first refused ad, with nothing for it.
        ASSERT_TRUE(AwaitPause()) << Describe();
        const PausePoint pause = *window_->session().Paused;
        EXPECT_EQ(pause.block.detailsUrl, page1[kAllowedAds]);
        EXPECT_EQ(pause.block.adIndex, kAllowedAds);
        EXPECT_EQ(pause.block.httpStatus, 429);
        EXPECT_EQ(QUrl(QString::fromStdString(pause.listingUrl)).path(), "/craigslist/fuo/index.html");
        EXPECT_EQ(Status(), "Blocked by the site (HTTP 429). Pass the check in the browser, then press Get Data "
                            "to resume.");
        const std::string stamp = window_->session().RunStamp;
        if (automaticExport)
            EXPECT_EQ(ExportedLines().size(), kAllowedAds);
        else
            EXPECT_EQ(window_->results().Count(), UniqueAmongFirst(page1, kAllowedAds));
        EXPECT_TRUE(window_->session().Running);
        EXPECT_FALSE(window_->engine().IsPolling());

        // The browser shows the guard's check at the refused address.
        ASSERT_TRUE(WaitFor([&] { return BrowserText().find("Are you a robot?") != std::string::npos; })) << Describe();
        EXPECT_EQ(Find<BrowserView>(*window_, "browser")->url().toString().toStdString(), pause.block.detailsUrl);

        // Time goes on while the user passes the check in the browser.
        clock_.Set(clock_.Now().addSecs(90));
        bool submitted = false;
        Find<BrowserView>(*window_, "browser")
            ->page()
            ->runJavaScript(QStringLiteral("document.forms[0].submit(); true;"),
                            [&](const QVariant&) { submitted = true; });
        ASSERT_TRUE(WaitFor([&] { return submitted; }));
        // The cookie the check sets reaches the fetcher through the browser.
        ASSERT_TRUE(WaitFor([&] { return FetcherHasPassed(site); })) << Describe();

        Find<QPushButton>(*window_, "startHarvest")->click();
        ASSERT_TRUE(AwaitCompletion()) << Describe();
        EXPECT_EQ(window_->session().RunStamp, stamp);
        EXPECT_EQ(site.refused.size(), 2) << "the fetcher's and the browser's request";

        if (automaticExport) {
            ExpectEveryAdExportedOnce(ExportedLines(), AllLinks(base));
            EXPECT_EQ(Find<QLabel>(*window_, "exportedCount")->text(), "28 exported items");
            EXPECT_EQ(window_->results().Count(), 0);
        } else {
            // As a run the site never stopped: 22 rows, each ad once.
            EXPECT_EQ(window_->results().Count(), 22);
            QSet<QString> urls;
            for (int i = 0; i < window_->results().Count(); ++i)
                urls.insert(QString::fromStdString(window_->results().Row(i).DetailsUrl));
            EXPECT_EQ(urls.size(), 22);
            EXPECT_TRUE(urls.contains(QString::fromStdString(pause.block.detailsUrl)));
        }
        // The ads before the refused one were fetched once per link: the
        // resumed walk passed over them.
        for (int i = 0; i < kAllowedAds; ++i) {
            const std::string& link = page1[std::size_t(i)];
            EXPECT_EQ(site.served.count(PathOf(link)), std::count(page1.begin(), page1.begin() + kAllowedAds, link))
                << link;
        }
        window_.reset();
        QDir(exportDir_.path()).removeRecursively();
        QDir().mkpath(exportDir_.path());
    }
}

TEST_F(SiteBlock, ARetryAfterIsCountedDownAndTheRunResumesByItself)
{
    GuardedSite site(GuardedSite::RetryAfter);
    ASSERT_TRUE(site.Listen());
    const QByteArray base = site.BaseUrl();
    Open(true);
    StartAt(base + "/craigslist/fuo/index.html");

    ASSERT_TRUE(AwaitPause()) << Describe();
    EXPECT_EQ(Status(), QStringLiteral("Blocked by the site (HTTP 429). Retrying in 1 s\u2026"));
    EXPECT_TRUE(window_->engine().IsCountingDown());
    // Nothing pressed: the countdown ends and the run goes on to its end.
    ASSERT_TRUE(AwaitCompletion()) << Describe();
    EXPECT_EQ(site.refused.size(), 1);
    ExpectEveryAdExportedOnce(ExportedLines(), AllLinks(base));
}

TEST_F(SiteBlock, StopEndsAPausedRun)
{
    GuardedSite site(GuardedSite::Challenge);
    ASSERT_TRUE(site.Listen());
    Open(false);
    StartAt(site.BaseUrl() + "/craigslist/fuo/index.html");
    ASSERT_TRUE(AwaitPause()) << Describe();

    Find<QPushButton>(*window_, "stopHarvest")->click();
    EXPECT_FALSE(window_->session().Paused.has_value());
    EXPECT_FALSE(window_->session().Running);
    EXPECT_TRUE(window_->session().StopRequested);
    EXPECT_FALSE(window_->engine().IsPolling());
    EXPECT_FALSE(window_->engine().IsCountingDown());
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_EQ(window_->results().Count(), UniqueAmongFirst(LinksOfPage(1, site.BaseUrl()), kAllowedAds));
}

TEST_F(SiteBlock, TheDelayBetweenAdsHoldsTheNextAdAndStopEndsIt)
{
    GuardedSite site(GuardedSite::Challenge);
    ASSERT_TRUE(site.Listen());
    Open(false);
    TheAppSettings().DelayBetweenAdsMs = kMaxDelayBetweenAdsMs; // ten minutes
    // Half a second after the first ad, as a user would, from an event: the
    // run is inside its wait then, and this test's own code only goes on
    // once the run's tick has returned.
    int servedWhenStopped = -1;
    bool runningWhenStopped = false;
    site.onServed = [&] {
        if (site.served.size() != 1)
            return;
        QTimer::singleShot(500, window_.get(), [&] {
            servedWhenStopped = int(site.served.size());
            runningWhenStopped = window_->session().Running;
            Find<QPushButton>(*window_, "stopHarvest")->click();
        });
    };
    StartAt(site.BaseUrl() + "/craigslist/fuo/index.html");

    // Stop ends the wait at once: the run is over, the second ad never
    // asked for. Had the wait gone on, this would not be reached before the
    // test's time-out.
    ASSERT_TRUE(WaitFor([&] { return servedWhenStopped >= 0 && !window_->session().Running; })) << Describe();
    EXPECT_EQ(servedWhenStopped, 1);
    EXPECT_TRUE(runningWhenStopped);
    EXPECT_EQ(window_->results().Count(), 1);
    EXPECT_FALSE(window_->engine().IsPolling());
    EXPECT_EQ(site.served.size(), 1);
}

} // namespace
