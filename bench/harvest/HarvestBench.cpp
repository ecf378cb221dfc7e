// The harvest benchmark: whole harvests on loopback through the engine of
// tessaly-harvest (controller, embedded browser, site adapters, intake,
// fetcher, output), not part of the test suite.
//
//   tessaly_harvest_bench [--runs N] [--window] [--direct | --tinyproxy]
//       Harvests every sample site N times (default 3; the built-in sites
//       and the sites defined in the definition folders) in automatic-export
//       mode, the details pages through an authenticating proxy of this
//       program's that counts connections (--tinyproxy: through Debian's
//       tinyproxy; --direct: without a proxy), and reports per ad the time of each step (fetch,
//       parse, intake, export, the walk between ads) next to the bare
//       network round trip of the same pages, the connections the fetcher
//       set up per ad (through the proxy), and the run's time beside the time of its walks.
//       --window: then the same in the real main window, as a user runs it
//       (results list, "Last 30 days"; the export step is the row added),
//       and what the window costs per ad beyond the headless harvest.
//
//   tessaly_harvest_bench --memory ADS [--direct] [--no-store]
//       Runs the tessaly-harvest program beside this one with --every-ad on
//       a made-up Craigslist site of ADS ads (100 per listing page) and
//       reports its memory (the program and its browser processes) as the
//       ads come in, and at the end. Every ad goes into a lead store of its
//       own; --no-store puts a folder where the store would be, so the run
//       goes on without one (for comparison).

#include "cli/CliOptions.h"
#include "cli/HarvestRun.h"
#include "cli/LeadOutput.h"
#include "cli/Progress.h"
#include "core/settings/AppSettings.h"
#include "core/sites/SiteContext.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/Clock.h"
#include "gui/shell/MainWindow.h"
#include "LoopbackServers.h"
#include "SampleSites.h"
#include "TinyProxyProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

const QByteArray kProxyUser = "bench";
const QByteArray kProxyPassword = "secret";

void PrepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void QuietLibraries(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// ---- time per ad -------------------------------------------------------

constexpr int kSteps = 6;
const char* const kStepNames[kSteps] = {"pace", "fetch", "parse", "intake", "export", "loop"};

// Adds up the time of each step of every ad, from the marks of the walk.
struct StepTimes {
    std::array<qint64, kSteps> ns{};
    qint64 walkNs = 0;
    qint64 wallNs = 0;
    int ads = 0;
    int pages = 0;
    int connections = 0; // set up to the proxy (or the origin) by the fetcher
    int challenges = 0;  // 407 answers
    int forwarded = 0;   // details requests that reached the origin

    void Step(AdStep step)
    {
        const qint64 now = clock_.nsecsElapsed();
        if (inWalk_ && inStep_)
            ns[std::size_t(current_)] += now - since_;
        current_ = step;
        since_ = now;
        inStep_ = true;
        if (step == AdStep::Fetch)
            ++ads;
    }

    void Walk(bool begins)
    {
        const qint64 now = clock_.nsecsElapsed();
        if (begins) {
            ++pages;
            walkStart_ = now;
            inWalk_ = true;
            inStep_ = false;
            return;
        }
        if (inStep_)
            ns[std::size_t(current_)] += now - since_;
        walkNs += now - walkStart_;
        inWalk_ = inStep_ = false;
    }

    // Hooks that add the marks of a run up here.
    WalkProfile Profile()
    {
        return {[this](AdStep step) { Step(step); }, [this](bool begins) { Walk(begins); }};
    }

    void Add(const StepTimes& other)
    {
        for (int i = 0; i < kSteps; ++i)
            ns[std::size_t(i)] += other.ns[std::size_t(i)];
        walkNs += other.walkNs;
        wallNs += other.wallNs;
        ads += other.ads;
        pages += other.pages;
        connections += other.connections;
        challenges += other.challenges;
        forwarded += other.forwarded;
    }

private:
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    AdStep current_ = AdStep::Pace;
    qint64 since_ = 0;
    qint64 walkStart_ = 0;
    bool inWalk_ = false;
    bool inStep_ = false;
};

// Where the fetcher's details requests go.
struct Route {
    const char* description = "direct";
    quint16 proxyPort = 0;                   // 0: no proxy
    AuthenticatingProxy* counting = nullptr; // when the proxy is this program's own

    QByteArray Authorization() const { return "Basic " + (kProxyUser + ':' + kProxyPassword).toBase64(); }
};

AppSettings BenchSettings(const Route& route)
{
    AppSettings settings;
    if (route.proxyPort != 0) {
        settings.UseProxy = true;
        settings.NoProxy = false;
        settings.Host = "127.0.0.1";
        settings.Port = std::to_string(route.proxyPort);
        settings.UseProxyAuthentication = true;
        settings.UserName = kProxyUser.toStdString();
        settings.Password = kProxyPassword.toStdString();
    }
    settings.ExportAutomatic = true;
    settings.ExportManually = false;
    return settings;
}

// Times one whole run (true when it completed), with what the counting
// proxy saw meanwhile.
bool TimedRun(const Route& route, StepTimes& times, const std::function<bool()>& run)
{
    if (route.counting)
        route.counting->Reset();
    QElapsedTimer wall;
    wall.start();
    const bool completed = run();
    times.wallNs = wall.nsecsElapsed();
    if (route.counting) {
        times.connections = route.counting->Connections();
        times.challenges = route.counting->Challenges();
        times.forwarded = route.counting->Forwarded();
    }
    return completed;
}

// One automatic-export harvest of a sample site, timed step by step.
bool HarvestOnce(const samplesites::SampleSite& site, const QByteArray& base, const Route& route, StepTimes& times)
{
    QTemporaryDir dir;
    cli::HarvestOptions options;
    options.siteKey = QString::fromStdString(site.key);
    options.url = QString::fromUtf8(base) + QString::fromStdString(site.firstListing);
    options.everyAd = true;
    options.output = dir.filePath(QStringLiteral("ads.csv"));
    options.quiet = true;
    const AppSettings settings = BenchSettings(route);

    cli::LeadOutput output;
    QString error;
    if (!output.Open(options.output, options.format, false, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    cli::Progress progress(cli::Progress::Mode::Quiet, stderr);
    cli::HarvestRun run(options, settings, output, progress, Clock::System());
    run.Engine().Profile() = times.Profile();

    int status = 0;
    if (!TimedRun(route, times, [&] { return (status = run.Exec()) == cli::kExitCompleted; })) {
        std::fprintf(stderr, "%s: the harvest ended with status %d\n", site.key.c_str(), status);
        return false;
    }
    return true;
}

// One harvest of a sample site in the real main window, as a user runs it:
// results list, "Last 30 days", timed step by step.
bool WindowHarvestOnce(const samplesites::SampleSite& site, const QByteArray& base, const Route& route,
                       StepTimes& times)
{
    QTemporaryDir settingsDir;
    qputenv("TESSALY_SETTINGS_DIR", settingsDir.path().toUtf8());
    // The lead store goes there too, never into the user's data folder.
    qputenv("TESSALY_DATA_DIR", settingsDir.path().toUtf8());
    qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
    MainWindow window(Clock::System());
    window.show();
    TheAppSettings() = BenchSettings(route);
    TheAppSettings().ExportAutomatic = false;
    TheAppSettings().ExportManually = true;
    window.engine().ApplySettings();
    window.findChild<QComboBox*>(QStringLiteral("siteList"))->setCurrentIndex(SiteRegistry::IndexOf(site.key));
    auto* intervals = window.findChild<QComboBox*>(QStringLiteral("intervalList"));
    intervals->setCurrentIndex(2);
    emit intervals->activated(2);
    window.engine().Profile() = times.Profile();
    bool finished = false;
    QObject::connect(&window.engine(), &HarvestEngine::finished, &window, [&finished] { finished = true; });

    const bool completed = TimedRun(route, times, [&] {
        window.findChild<QLineEdit*>(QStringLiteral("address"))
            ->setText(QString::fromUtf8(base) + QString::fromStdString(site.firstListing));
        window.findChild<QPushButton*>(QStringLiteral("go"))->click();
        window.findChild<QPushButton*>(QStringLiteral("startHarvest"))->click();
        const QDeadlineTimer deadline(120000);
        while (!finished && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !deadline.hasExpired();
    });
    if (!completed) {
        std::fprintf(stderr, "%s: the window's harvest did not complete: %s\n", site.key.c_str(),
                     qPrintable(window.findChild<QLabel*>(QStringLiteral("mainStatus"))->text()));
        return false;
    }
    return true;
}

// The bare round trip of every given page, in milliseconds on average.
double BareRoundTripMs(const QList<QByteArray>& urls, const Route& route)
{
    if (urls.isEmpty())
        return 0;
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    for (const QByteArray& url : urls)
        done += BareGet(url, route.proxyPort, route.Authorization()) ? 1 : 0;
    if (done != urls.size())
        std::fprintf(stderr, "%d of %lld bare requests failed\n", int(urls.size()) - done,
                     static_cast<long long>(urls.size()));
    return Ms(timer.nsecsElapsed()) / double(urls.size());
}

enum class Via { OwnProxy, TinyProxy, Direct };

int SpeedRun(int runs, Via via, bool inWindow)
{
    const QString root = samplesites::DefaultSamplesRoot();
    const std::vector<samplesites::SampleSite> sites = samplesites::ReadSampleSites(root);
    if (sites.empty()) {
        std::fprintf(stderr, "no sample sites under %s\n", qPrintable(root));
        return 1;
    }
    ServerThread origin([root](const HttpRequest& request, const QByteArray& base) {
        return samplesites::ServeSample(root, request, base, Clock::System().Today());
    });
    AuthenticatingProxy proxy(kProxyUser, kProxyPassword);
    TinyProxyProcess tinyproxy(kProxyUser, kProxyPassword);
    if (!origin.Launch() || !proxy.Launch()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    Route counted;
    counted.description = "through an authenticating proxy (this program's, counting connections)";
    counted.proxyPort = proxy.Port();
    counted.counting = &proxy;
    Route route = counted;
    if (via == Via::TinyProxy) {
        const QString error = tinyproxy.Start();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        route = Route{"through tinyproxy with basic authentication", tinyproxy.Port(), nullptr};
    } else if (via == Via::Direct) {
        route = Route{};
    }

    // With --window the headless harvest runs first and the window's after
    // it, in this one run of the benchmark, so that the two are compared on
    // the same machine under the same load.
    double headlessBeyond = 0;
    for (const bool windowed : inWindow ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        std::map<std::string, StepTimes> bySite;
        std::map<std::string, QList<QByteArray>> pagesBySite;
        for (int run = 0; run < runs; ++run) {
            for (const samplesites::SampleSite& site : sites) {
                StepTimes times;
                const bool done = windowed ? WindowHarvestOnce(site, origin.BaseUrl(), route, times)
                                           : HarvestOnce(site, origin.BaseUrl(), route, times);
                if (!done)
                    return 1;
                bySite[site.key].Add(times);
                if (route.counting)
                    pagesBySite[site.key] = proxy.ForwardedTargets();
            }
        }
        // The details pages a run asked for, for the bare round trips.
        if (!route.counting) {
            for (const samplesites::SampleSite& site : sites) {
                StepTimes ignored;
                if (!HarvestOnce(site, origin.BaseUrl(), counted, ignored))
                    return 1;
                pagesBySite[site.key] = proxy.ForwardedTargets();
            }
        }

        std::printf("Harvest of the sample sites %s, %d run(s) each, details pages %s.\n",
                    windowed ? "in the main window (results list, Last 30 days)"
                             : "by tessaly-harvest's engine (--every-ad)",
                    runs, route.description);
        std::printf("Milliseconds per ad:\n");
        std::printf("%-11s %5s %7s %7s %7s %7s %7s %7s | %7s %8s %8s | %6s %6s\n", "site", "ads", "fetch", "parse",
                    "intake", "export", "loop", "pace", "bare", "fetch-", "beyond", "conn", "407");
        std::printf("%-11s %5s %7s %7s %7s %7s %7s %7s | %7s %8s %8s | %6s %6s\n", "", "", "", "", "", "", "", "",
                    "trip", "bare", "trip", "/ad", "/ad");
        StepTimes all;
        double allBeyond = 0;
        for (const samplesites::SampleSite& site : sites) {
            const StepTimes& t = bySite[site.key];
            all.Add(t);
            const double ads = std::max(1, t.ads);
            const auto per = [&](AdStep s) { return Ms(t.ns[std::size_t(s)]) / ads; };
            const double bare = BareRoundTripMs(pagesBySite[site.key], route);
            double total = 0;
            for (int i = 0; i < kSteps; ++i)
                total += Ms(t.ns[std::size_t(i)]) / ads;
            allBeyond += (total - bare) * ads;
            char counts[32] = "     -      -";
            if (route.counting)
                std::snprintf(counts, sizeof counts, "%6.2f %6.2f", double(t.connections) / std::max(1, t.forwarded),
                              double(t.challenges) / std::max(1, t.forwarded));
            std::printf("%-11s %5d %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f | %7.2f %8.2f %8.2f | %s\n", site.key.c_str(),
                        t.ads, per(AdStep::Fetch), per(AdStep::Parse), per(AdStep::Intake), per(AdStep::Export),
                        per(AdStep::Loop), per(AdStep::Pace), bare, per(AdStep::Fetch) - bare, total - bare, counts);
        }
        std::printf("All sites: %d ads, %.2f ms per ad beyond the bare round trip.\n", all.ads,
                    allBeyond / std::max(1, all.ads));
        std::printf("Run time %.1f s for %d listing pages; of it %.2f s in the walks of the listing pages (every ad's "
                    "fetch, parse, intake and export), %.2f s per page in the fixed pacing (ticks, blank page, "
                    "one-second wait) and the browser's page loads.\n",
                    Ms(all.wallNs) / 1000, all.pages, Ms(all.walkNs) / 1000,
                    Ms(all.wallNs - all.walkNs) / 1000 / std::max(1, all.pages));
        const double beyond = allBeyond / std::max(1, all.ads);
        if (!windowed)
            headlessBeyond = beyond;
        else
            std::printf("\nThe main window costs %.2f ms per ad more than the headless harvest (%.2f against %.2f ms "
                        "beyond the bare round trip).\n",
                        beyond - headlessBeyond, beyond, headlessBeyond);
        std::printf("\n");
    }
    return 0;
}

// ---- memory ------------------------------------------------------------

constexpr int kAdsPerPage = 100;

QByteArray SyntheticListing(const QByteArray& base, int page, int totalAds)
{
    QByteArray text = "<html><head><link rel=\"icon\" href=\"data:,\"></head><body>"
                      "<table summary=\"\" width=\"100%\"><tr><td>cl</td></tr></table>"
                      "<h4 class=\"ban\">Mon Dec 06</h4><blockquote>";
    const int first = (page - 1) * kAdsPerPage + 1;
    const int last = std::min(totalAds, page * kAdsPerPage);
    for (int i = first; i <= last; ++i)
        text += "<p><a href=\"" + base + "/ad/" + QByteArray::number(i) + ".html\">Ad " + QByteArray::number(i) +
                "</a></p>";
    text += "</blockquote>";
    if (last < totalAds)
        text += "<p align=\"center\"><font size=\"4\"><a href=\"" + base + "/list/" + QByteArray::number(page + 1) +
                "/index.html\">next 100 postings</a></font></p>";
    text += "<div id=\"footer\">f</div></body></html>";
    return text;
}

QByteArray SyntheticDetails(int i)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray words;
    for (int k = 0; k < 40; ++k)
        words += "Solid oak table number " + n + " with four chairs, collect in town. ";
    return "<html><body><div class=\"bchead\"><a href=\"/\">cl</a> &gt; <a href=\"/c\">city</a> &gt; "
           "<a href=\"/c/sss\">for sale</a> &gt; <a href=\"/c/sss/fur\">furniture</a></div>"
           "<h2>Item " +
           n + " - table</h2><hr>Date: " + Clock::System().Today().toString(Qt::ISODate).toUtf8() +
           ", 3:45PM EST<br><div id=\"userbody\">" + words + "Call 555-123-" + n + " or mail seller" + n +
           "@example.com</div></body></html>";
}

struct MemorySample {
    qint64 ads = 0;
    qint64 mainKb = 0; // the program's resident memory
    qint64 treeKb = 0; // with its browser processes
};

qint64 StatusKb(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong();
    return 0;
}

// The process and every descendant.
QList<qint64> ProcessTree(qint64 root)
{
    std::map<qint64, qint64> parentOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parentOf[pid] = fields[1].toLongLong();
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parentOf)
            if (parent == tree[i])
                tree << pid;
    return tree;
}

int MemoryRun(int ads, bool viaProxy, bool withStore)
{
    ServerThread site([ads](const HttpRequest& request, const QByteArray& base) {
        const QList<QByteArray> parts = request.path.split('/');
        if (parts.size() == 4 && parts[1] == "list" && parts[3] == "index.html")
            return HttpResponse::Text(200, SyntheticListing(base, parts[2].toInt(), ads));
        if (parts.size() == 3 && parts[1] == "ad")
            return HttpResponse::Text(200, SyntheticDetails(parts[2].split('.').front().toInt()));
        return HttpResponse::Text(404, "missing");
    });
    AuthenticatingProxy proxy(kProxyUser, kProxyPassword);
    if (!site.Launch() || (viaProxy && !proxy.Launch())) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("ads.csv"));
    QStringList arguments{"--site",     "craigslist", "--url", QString::fromUtf8(site.BaseUrl() + "/list/1/index.html"),
                          "--every-ad", "--output",   output,  "--quiet"};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALY_SETTINGS_DIR"), dir.path());
    // The lead store is on, as in every run: recorded into a file of its own.
    env.insert(QStringLiteral("TESSALY_DATA_DIR"), dir.path());
    if (!withStore)
        QDir(dir.path()).mkdir(QStringLiteral("leads.sqlite"));
    if (viaProxy) {
        arguments << "--proxy" << QStringLiteral("127.0.0.1:%1").arg(proxy.Port()) << "--proxy-user"
                  << QString::fromUtf8(kProxyUser);
        env.insert(QStringLiteral("TESSALY_PROXY_PASSWORD"), QString::fromUtf8(kProxyPassword));
    }
    QProcess harvest;
    harvest.setProcessEnvironment(env);
    harvest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    harvest.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-harvest"), arguments);
    if (!harvest.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start tessaly-harvest: %s\n", qPrintable(harvest.errorString()));
        return 1;
    }
    const qint64 pid = harvest.processId();

    std::printf("tessaly-harvest --every-ad, %d ads in %d listing pages%s, %s\n", ads,
                (ads + kAdsPerPage - 1) / kAdsPerPage, viaProxy ? ", through an authenticating proxy" : "",
                withStore ? "into the lead store" : "without the lead store");
    std::printf("%8s %14s %22s\n", "ads", "program (MB)", "with browser (MB)");
    QElapsedTimer wall;
    wall.start();
    QFile file(output);
    qint64 lines = 0;
    qint64 read = 0;
    qint64 peakMainKb = 0;
    qint64 peakTreeKb = 0;
    qint64 nextReport = 0;
    std::vector<MemorySample> samples;
    while (!harvest.waitForFinished(250)) {
        if (file.isOpen() || file.open(QIODevice::ReadOnly)) {
            file.seek(read);
            const QByteArray more = file.readAll();
            read += more.size();
            lines += more.count('\n');
        }
        MemorySample sample;
        sample.ads = std::max<qint64>(0, lines - 1); // the header line
        for (const qint64 p : ProcessTree(pid)) {
            const qint64 kb = StatusKb(p, "VmRSS:");
            sample.treeKb += kb;
            if (p == pid)
                sample.mainKb = kb;
        }
        peakMainKb = std::max({peakMainKb, sample.mainKb, StatusKb(pid, "VmHWM:")});
        peakTreeKb = std::max(peakTreeKb, sample.treeKb);
        if (sample.ads >= nextReport && sample.mainKb > 0) {
            std::printf("%8lld %14.1f %22.1f\n", static_cast<long long>(sample.ads), sample.mainKb / 1024.0,
                        sample.treeKb / 1024.0);
            std::fflush(stdout);
            samples.push_back(sample);
            nextReport = (sample.ads / 1000 + 1) * 1000;
        }
    }
    file.close();
    if (file.open(QIODevice::ReadOnly))
        lines = file.readAll().count('\n');
    std::printf("Exit status %d after %.0f s, %lld ads written. Peak: program %.1f MB, with browser %.1f MB.\n",
                harvest.exitCode(), Ms(wall.nsecsElapsed()) / 1000,
                static_cast<long long>(std::max<qint64>(0, lines - 1)), peakMainKb / 1024.0, peakTreeKb / 1024.0);
    // Every ad went into the lead store too.
    const QFileInfo store(dir.filePath(QStringLiteral("leads.sqlite")));
    const QFileInfo storeLog(dir.filePath(QStringLiteral("leads.sqlite-wal")));
    std::printf("Lead store: %.1f MB, its write-ahead log %.1f MB.\n", double(store.size()) / 1048576.0,
                double(storeLog.exists() ? storeLog.size() : 0) / 1048576.0);
    return harvest.exitStatus() == QProcess::NormalExit && harvest.exitCode() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareEnvironment();
    qInstallMessageHandler(&QuietLibraries);
    QApplication app(argc, argv);
    // The sites defined as data, from the folders the programs read them
    // from, so that their sample sites are harvested beside the built-in
    // ones.
    for (const DefinitionProblem& problem : SiteRegistry::LoadDefinitions(SiteRegistry::DefinitionFolders()))
        std::fprintf(stderr, "%s\n", problem.Message().c_str());
    const QStringList args = QCoreApplication::arguments();
    int runs = 3;
    int memoryAds = 0;
    bool withStore = true;
    bool inWindow = false;
    Via via = Via::OwnProxy;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--memory") && i + 1 < args.size())
            memoryAds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--direct"))
            via = Via::Direct;
        else if (args[i] == QLatin1String("--tinyproxy"))
            via = Via::TinyProxy;
        else if (args[i] == QLatin1String("--window"))
            inWindow = true;
        else if (args[i] == QLatin1String("--no-store"))
            withStore = false;
        else {
            std::fprintf(
                stderr,
                "usage: %s [--runs N] [--window] [--direct | --tinyproxy] | --memory ADS [--direct] [--no-store]\n",
                argv[0]);
            return 2;
        }
    }
    return memoryAds > 0 ? MemoryRun(memoryAds, via != Via::Direct, withStore) : SpeedRun(runs, via, inWindow);
}
