// tessaly-harvest run as a user runs it, where things go wrong: bad usage,
// unreadable settings, an output it cannot write, a listing page that never
// becomes complete, a site that refuses ads; and what it takes from
// settings.dat: the delay between ads, the proxy (with the command line's
// user and the environment's password).
#include "core/settings/SettingsStore.h"
#include "HarvestProcess.h"
#include "LoopbackHttpServer.h"
#include "SampleSites.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

QString FirstListing(const QByteArray& base, const char* site)
{
    const SampleSite* sample = FindSampleSite(site);
    return sample ? QString::fromUtf8(base) + QString::fromStdString(sample->firstListing) : QString();
}

class CliErrors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST_F(CliErrors, BadUsageExitsWithTwoAndCreatesNothing)
{
    const QString out = Path("leads.csv");
    const QString url = QStringLiteral("http://127.0.0.1:1/craigslist/fuo/index.html");
    const struct {
        QStringList args;
        const char* fakeToday;
        const char* says;
    } cases[] = {
        {{"--output", out}, nullptr, "--site is missing"},
        {{"--site", "ebay", "--url", url, "--output", out}, nullptr, "Unknown site 'ebay'"},
        {{"--site", "craigslist", "--url", url, "--output", out, "--interval", "yesterday"}, nullptr, "Bad --interval"},
        {{"--site", "craigslist", "--url", url, "--output", out, "--proxy-password", "secret"},
         nullptr,
         "proxy-password"},
        {{"--site", "craigslist", "--url", url, "--resume"}, nullptr, "--resume needs an output file"},
        {{"--site", "craigslist", "--url", url, "--output", out, "--clean-up", "maybe"}, nullptr, "Bad --clean-up"},
        {{"--site", "craigslist", "--url", url, "--output", out}, "17.06.2026", "TESSALY_FAKE_TODAY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcessEnvironment env = HarvestEnvironment(dir_.path(), Display::None);
        if (c.fakeToday)
            env.insert(QStringLiteral("TESSALY_FAKE_TODAY"), QString::fromLatin1(c.fakeToday));
        HarvestProcess p;
        EXPECT_EQ(p.Run(c.args, env, 30000), 2);
        EXPECT_TRUE(p.err.contains(c.says)) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains("Try 'tessaly-harvest --help'")) << p.err.toStdString();
        EXPECT_TRUE(p.out.isEmpty()) << p.out.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(CliErrors, HelpAndVersionNeedNoDisplay)
{
    HarvestProcess help;
    EXPECT_EQ(help.Run({"--help"}, HarvestEnvironment(dir_.path(), Display::None), 30000), 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: tessaly-harvest --site SITE --url LISTING_URL")) << help.out.toStdString();
    HarvestProcess version;
    EXPECT_EQ(version.Run({"--version"}, HarvestEnvironment(dir_.path(), Display::None), 30000), 0);
    EXPECT_EQ(version.out, "tessaly-harvest 2.02\n");
}

TEST_F(CliErrors, UnreadableSettingsOrOutputEndTheRunBeforeItStarts)
{
    const QString url = QStringLiteral("http://127.0.0.1:1/craigslist/fuo/index.html");
    // A folder where settings.dat should be: unreadable also for root.
    QTemporaryDir settingsDir;
    ASSERT_TRUE(QDir(settingsDir.path()).mkdir(QStringLiteral("settings.dat")));
    HarvestProcess settings;
    EXPECT_EQ(settings.Run({"--site", "craigslist", "--url", url, "--output", Path("a.csv")},
                           HarvestEnvironment(settingsDir.path(), Display::None), 60000),
              1);
    EXPECT_TRUE(settings.err.contains("Cannot read the settings file")) << settings.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("a.csv")));

    HarvestProcess output;
    EXPECT_EQ(output.Run({"--site", "craigslist", "--url", url, "--output", Path("missing/a.csv")},
                         HarvestEnvironment(dir_.path(), Display::None), 60000),
              1);
    EXPECT_TRUE(output.err.contains("Cannot write " + Path("missing/a.csv").toUtf8())) << output.err.toStdString();

    // --resume into a file that is no output of this program.
    const QString foreign = Path("contacts.csv");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,phone\r\nann,555-0100\r\n");
    }
    HarvestProcess resume;
    EXPECT_EQ(resume.Run({"--site", "craigslist", "--url", url, "--output", foreign, "--resume"},
                         HarvestEnvironment(dir_.path(), Display::None), 60000),
              1);
    EXPECT_TRUE(resume.err.contains("Cannot resume")) << resume.err.toStdString();
    EXPECT_EQ(ReadAll(foreign), "name,phone\r\nann,555-0100\r\n");
}

TEST_F(CliErrors, ListingPageThatNeverCompletesEndsTheRunWithOne)
{
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    ASSERT_TRUE(server.Listen());
    // A Bakeca listing page never carries Craigslist's markers.
    const QString url = FirstListing(server.BaseUrl(), "bakeca");
    HarvestProcess p;
    EXPECT_EQ(p.Run({"--site", "craigslist", "--url", url, "--page-timeout", "3", "--output", Path("a.csv")},
                    HarvestEnvironment(dir_.path(), Display::None)),
              1);
    EXPECT_TRUE(p.err.contains(url.toUtf8() + " did not become a complete craigslist listing page within 3 s"))
        << p.err.toStdString();
    EXPECT_TRUE(p.err.contains("failed: 0 listing pages")) << p.err.toStdString();
    EXPECT_TRUE(ReadAll(Path("a.csv")).startsWith("\xEF\xBB\xBF\"Category\""));
    EXPECT_EQ(ReadAll(Path("a.csv")).count('\n'), 1);
}

// A first listing page the browser cannot load ends the run with 1 at once,
// naming the page and the reason, instead of waiting out the page time-out
// (far beyond the time the process is given here).
TEST_F(CliErrors, ListingPageThatCannotBeLoadedEndsTheRunAtOnceWithOne)
{
    LoopbackHttpServer site([](const HttpRequest& request) {
        if (request.path.endsWith("/gone.html"))
            return HttpResponse::Text(404, "<html><body>No such page</body></html>");
        return HttpResponse::Text(503, "<html><body>Down for maintenance</body></html>");
    });
    ASSERT_TRUE(site.Listen());
    quint16 closedPort = 0;
    {
        LoopbackHttpServer closed([](const HttpRequest&) { return HttpResponse::Text(200, "x"); });
        ASSERT_TRUE(closed.Listen());
        closedPort = QUrl(QString::fromUtf8(closed.BaseUrl())).port();
    }
    const struct {
        QString url;
        const char* reason;
    } cases[] = {
        {QString::fromUtf8(site.BaseUrl()) + "/craigslist/gone.html", "HTTP 404"},
        {QString::fromUtf8(site.BaseUrl()) + "/craigslist/busy.html", "HTTP 503"},
        {QStringLiteral("http://127.0.0.1:%1/craigslist/index.html").arg(closedPort), "ERR_CONNECTION_REFUSED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HarvestProcess p;
        EXPECT_EQ(p.Run({"--site", "craigslist", "--url", c.url, "--page-timeout", "600", "--output", Path("a.csv")},
                        HarvestEnvironment(dir_.path(), Display::None), 60000),
                  1);
        EXPECT_TRUE(p.err.contains(c.url.toUtf8() + " could not be loaded: ")) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains(c.reason)) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains("failed: 0 listing pages")) << p.err.toStdString();
    }
}

// The delay between ads of settings.dat holds the run before its second
// ad; SIGTERM ends the wait at once (ten minutes otherwise).
TEST_F(CliErrors, TheSettingsDelayHoldsTheNextAdUntilStopped)
{
    int served = 0;
    QByteArray base;
    HarvestProcess p;
    LoopbackHttpServer site([&](const HttpRequest& request) {
        if (request.path.startsWith("/craigslist/") && request.path.endsWith(".html") &&
            !request.path.contains("index") && ++served == 1)
            QTimer::singleShot(1000, [&p] { p.process.terminate(); });
        return ServeSample(DefaultSamplesRoot(), request, base, TestClock().Today());
    });
    ASSERT_TRUE(site.Listen());
    base = site.BaseUrl();
    AppSettings stored;
    stored.DelayBetweenAdsMs = kMaxDelayBetweenAdsMs;
    QString error;
    ASSERT_TRUE(SaveSettings(stored, QDir(dir_.path()).filePath("settings.dat").toStdString(), &error));

    EXPECT_EQ(p.Run({"--site", "craigslist", "--url", FirstListing(base, "craigslist"), "--output", Path("a.csv")},
                    HarvestEnvironment(dir_.path(), Display::None)),
              130)
        << p.err.toStdString();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(ReadAll(Path("a.csv")).count('\n'), 2); // the header and the first ad
}

// A full disk in the middle of the run: the first ad cannot be written, and
// the run stops there instead of harvesting into the void.
TEST_F(CliErrors, OutputThatFillsUpEndsTheRunWithOne)
{
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    ASSERT_TRUE(server.Listen());
    HarvestProcess p;
    EXPECT_EQ(p.Run({"--site", "bakeca", "--url", FirstListing(server.BaseUrl(), "bakeca"), "--interval", "7",
                     "--output", "/dev/full", "--format", "jsonl"},
                    HarvestEnvironment(dir_.path())),
              1);
    EXPECT_TRUE(p.err.contains("Cannot write /dev/full: No space left on device")) << p.err.toStdString();
    EXPECT_TRUE(p.err.contains("failed: 1 listing page, 1 ad seen, 0 rows written")) << p.err.toStdString();
}

// settings.dat names the proxy; the command line changes the user name and
// the environment gives the password. The details pages go through it.
TEST_F(CliErrors, ProxyFromSettingsWithTheCommandLinesUserAndTheEnvironmentsPassword)
{
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    ASSERT_TRUE(server.Listen());
    const QByteArray base = server.BaseUrl();
    QList<HttpRequest> seen;
    LoopbackHttpServer proxy([&](const HttpRequest& request) {
        seen << request;
        if (request.Header("proxy-authorization").isEmpty()) {
            HttpResponse challenge = HttpResponse::Text(407, "proxy authentication required");
            challenge.headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"test\""));
            return challenge;
        }
        const QUrl target(QString::fromUtf8(request.target));
        HttpRequest direct = request;
        direct.path = target.path().toUtf8();
        direct.query = target.query().toUtf8();
        return ServeSample(DefaultSamplesRoot(), direct, base, TestClock().Today());
    });
    ASSERT_TRUE(proxy.Listen());

    AppSettings stored;
    stored.UseProxy = true;
    stored.NoProxy = false;
    stored.UseProxyAuthentication = true;
    stored.Host = "127.0.0.1";
    stored.Port = std::to_string(proxy.Port());
    stored.UserName = "ann";
    stored.Password = "from-settings";
    QString error;
    ASSERT_TRUE(SaveSettings(stored, QDir(dir_.path()).filePath("settings.dat").toStdString(), &error));

    QProcessEnvironment env = HarvestEnvironment(dir_.path());
    env.insert(QStringLiteral("TESSALY_PROXY_PASSWORD"), QStringLiteral("from-env"));
    HarvestProcess p;
    EXPECT_EQ(p.Run({"--site", "bakeca", "--url", FirstListing(base, "bakeca"), "--interval", "7", "--max-pages", "1",
                     "--proxy-user", "bob", "--output", Path("a.jsonl")},
                    env),
              0)
        << p.err.toStdString();

    // The credentials go with every request from the first: the proxy never
    // has to ask, so each details page costs one request and one connection.
    const QByteArray expected = "Basic " + QByteArray("bob:from-env").toBase64();
    for (const HttpRequest& request : seen) {
        EXPECT_TRUE(request.target.startsWith(base)) << request.target.toStdString();
        EXPECT_EQ(request.Header("proxy-authorization"), expected) << request.target.toStdString();
    }
    // Every details page of the first listing page but the dead link gave a row.
    EXPECT_GE(seen.size(), 11);
    EXPECT_EQ(ReadAll(Path("a.jsonl")).count('\n'), 11);
}

// The Craigslist sample site behind a guard that refuses details pages
// (429) once four went out: once, naming a wait of a second, or until it
// is opened.
class GuardedSite {
public:
    explicit GuardedSite(bool namesAWait) : namesAWait_(namesAWait) {}
    bool open = false;
    bool Listen() { return server_.Listen(); }
    QByteArray BaseUrl() const { return server_.BaseUrl(); }
    QList<QByteArray> served; // details pages, in order
    QList<QByteArray> refused;

private:
    HttpResponse Answer(const HttpRequest& request)
    {
        const bool details = request.path.startsWith("/craigslist/") && request.path.endsWith(".html") &&
                             !request.path.contains("index");
        if (details && !open && served.size() >= 4 && (!namesAWait_ || refused.isEmpty())) {
            refused << request.path;
            HttpResponse response = HttpResponse::Text(429, "<html><body>Are you a robot?</body></html>");
            if (namesAWait_)
                response.headers << qMakePair(QByteArray("Retry-After"), QByteArray("1"));
            return response;
        }
        if (details)
            served << request.path;
        return ServeSample(DefaultSamplesRoot(), request, BaseUrl(), TestClock().Today());
    }

    bool namesAWait_;
    LoopbackHttpServer server_{[this](const HttpRequest& request) { return Answer(request); }};
};

TEST_F(CliErrors, RefusedAdWithAWaitIsWaitedOutAndTheRunGoesOn)
{
    GuardedSite site(true);
    ASSERT_TRUE(site.Listen());
    HarvestProcess p;
    EXPECT_EQ(p.Run({"--site", "craigslist", "--url", FirstListing(site.BaseUrl(), "craigslist"), "--interval", "7",
                     "--max-pages", "1", "--output", Path("a.csv")},
                    HarvestEnvironment(dir_.path(), Display::None)),
              0)
        << p.err.toStdString();
    EXPECT_EQ(site.refused.size(), 1);
    EXPECT_TRUE(p.err.contains("Blocked by the site (HTTP 429). Retrying in 1 s")) << p.err.toStdString();
    // The refused ad was fetched again after the wait: page 1's 11 rows, each once.
    const QByteArray csv = ReadAll(Path("a.csv"));
    EXPECT_EQ(csv.count('\n'), 1 + 11) << csv.toStdString();
    EXPECT_EQ(csv.count(site.refused.first()), 1);
}

// A check for a person to pass cannot be passed here: the run ends with
// the ads before the refused one written, and --resume goes on from there
// once the site lets the program through again.
TEST_F(CliErrors, RefusedAdWithoutAWaitEndsTheRunAndResumeGoesOn)
{
    GuardedSite site(false);
    ASSERT_TRUE(site.Listen());
    const QStringList args{"--site",     "craigslist", "--url",       FirstListing(site.BaseUrl(), "craigslist"),
                           "--interval", "7",          "--max-pages", "1",
                           "--output",   Path("a.csv")};
    HarvestProcess blocked;
    EXPECT_EQ(blocked.Run(args, HarvestEnvironment(dir_.path())), 1) << blocked.err.toStdString();
    ASSERT_FALSE(site.refused.isEmpty());
    EXPECT_TRUE(
        blocked.err.contains("the site refused " + site.BaseUrl() + site.refused.first() +
                             " (HTTP 429) and names no time to wait; a person has to pass its check in a browser."))
        << blocked.err.toStdString();
    EXPECT_TRUE(blocked.err.contains("--resume")) << blocked.err.toStdString();
    // Four ads of today, the repeated link only once: three rows and the header.
    const QByteArray partial = ReadAll(Path("a.csv"));
    EXPECT_EQ(partial.count('\n'), 1 + 3) << partial.toStdString();
    EXPECT_TRUE(partial.endsWith("\r\n"));

    site.open = true;
    HarvestProcess resumed;
    QStringList resumeArgs = args;
    EXPECT_EQ(resumed.Run(resumeArgs << "--resume", HarvestEnvironment(dir_.path())), 0) << resumed.err.toStdString();
    // Page 1's 11 rows, each once, the first three kept from the first run.
    const QByteArray csv = ReadAll(Path("a.csv"));
    EXPECT_TRUE(csv.startsWith(partial));
    EXPECT_EQ(csv.count('\n'), 1 + 11) << csv.toStdString();
    for (const QByteArray& path : site.served)
        EXPECT_EQ(csv.count("\"" + site.BaseUrl() + path + "\"\r\n"), 1) << path.toStdString();
    EXPECT_EQ(csv.count("\"" + site.BaseUrl() + site.refused.first() + "\"\r\n"), 1);
}

} // namespace

namespace {

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// Bazaar's shipped definition with one part changed.
QByteArray BazaarDefinition(const QByteArray& from = {}, const QByteArray& to = {})
{
    QFile file(qEnvironmentVariable("TESSALY_SOURCE_DIR") + QStringLiteral("/share/tessaly/sites/bazaar.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    if (!from.isEmpty()) {
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    return text;
}

} // namespace

TEST_F(CliErrors, SitesDefinedAsDataAreListedAndABadFileIsRefused)
{
    // The user's folder: one good definition, one broken.
    QDir(dir_.path()).mkpath(QStringLiteral("sites"));
    WriteFile(Path("sites/mine.json"), BazaarDefinition("\"key\": \"bazaar\"", "\"key\": \"mine\""));
    WriteFile(Path("sites/broken.json"),
              BazaarDefinition("\"key\": \"bazaar\"", "\"key\": \"broken\"").replace("ul.ad-list >", "ul.ad-list >>"));
    const QProcessEnvironment env = HarvestEnvironment(dir_.path(), Display::None);

    HarvestProcess list;
    EXPECT_EQ(list.Run({"--list-sites"}, env, 30000), 0) << list.err.toStdString();
    const QList<QByteArray> lines = list.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << list.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("craigslist\tCraigslist\thttp://www.craigslist.org\tbuilt-in"));
    EXPECT_TRUE(lines[4].startsWith("bazaar\tBazaar\thttp://127.0.0.1:8780/bazaar/\t")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("share/tessaly/sites/bazaar.json")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("mine\tBazaar\t")) << lines[5].toStdString();
    // The broken file is said, with its key and problem, and the others load.
    EXPECT_TRUE(list.err.contains("broken.json refused at \"listing.ads\": the selector")) << list.err.toStdString();

    const QString url = QStringLiteral("http://127.0.0.1:1/bazaar/moebel/");
    const struct {
        QByteArray definition;
        const char* says;
    } refused[] = {
        {"{ not json", "not JSON"},
        {BazaarDefinition("\"tessaly-site\": 1", "\"tessaly-site\": 3"), "\"tessaly-site\": version 3 is not known"},
        // A misspelt key is named as such (not as the missing key it stands for).
        {BazaarDefinition("\"home\"", "\"homepage\""), "\"homepage\": unknown key"},
        {BazaarDefinition("\"key\": \"bazaar\"", "\"key\": \"kijiji\""), "built-in site"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.says);
        WriteFile(Path("def.json"), c.definition);
        HarvestProcess p;
        EXPECT_EQ(p.Run({"--site-file", Path("def.json"), "--url", url, "--output", Path("out.csv")}, env, 30000), 2);
        EXPECT_TRUE(p.err.contains(Path("def.json").toUtf8())) << p.err.toStdString();
        EXPECT_TRUE(p.err.contains(c.says)) << p.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("out.csv")));
    }
    HarvestProcess both;
    EXPECT_EQ(both.Run({"--site", "bazaar", "--site-file", Path("sites/mine.json"), "--url", url}, env, 30000), 2);
    EXPECT_TRUE(both.err.contains("give one")) << both.err.toStdString();
}

TEST_F(CliErrors, AFieldThatComesBackEmptyIsToldInTheSummary)
{
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    ASSERT_TRUE(server.Listen());
    // The site renamed its headline's class.
    WriteFile(Path("old.json"), BazaarDefinition("\"Headline\": \"h1.ad-title\"", "\"Headline\": \"h1.title\""));
    HarvestProcess p;
    p.Start({"--site-file", Path("old.json"), "--url", FirstListing(server.BaseUrl(), "bazaar"), "--interval", "7",
             "--output", Path("out.csv")},
            HarvestEnvironment(dir_.path(), Display::None));
    ASSERT_TRUE(p.WaitForEnd()) << p.err.toStdString();
    EXPECT_EQ(p.ExitCode(), 0) << p.err.toStdString();
    EXPECT_TRUE(p.err.contains("completed: 1 listing page, 17 ads seen, 16 rows written")) << p.err.toStdString();
    EXPECT_TRUE(p.err.contains("warning: Headline was empty for 17 of 17 ads: the site may have changed its pages."))
        << p.err.toStdString();
    // The ads themselves are written as they came.
    EXPECT_EQ(ReadAll(Path("out.csv")).count('\n'), 17);
}
