// tessaly-harvest: a harvest from the command line, on the engine and the
// embedded browser of the main program, with no window. See --help.
//
// Testing aid: TESSALY_FAKE_TODAY=YYYY-MM-DD runs the program on that day
// (the interval, the sites' relative dates), so that a run can be compared
// with one of the window on a fixed day.
#include "cli/CliOptions.h"
#include "cli/HarvestRun.h"
#include "cli/LeadOutput.h"
#include "cli/Notifier.h"
#include "cli/Progress.h"
#include "cli/Schedule.h"
#include "cli/SignalWatcher.h"
#include "cli/StoredLeads.h"
#include "core/settings/SettingsStore.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/SiteRegistry.h"
#include "core/store/LeadStore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace tessaly;
using namespace tessaly::cli;

namespace {

void PrintTo(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int UsageError(const QString& message)
{
    PrintTo(stderr,
            QStringLiteral("tessaly-harvest: %1\nTry 'tessaly-harvest --help' for more information.\n").arg(message));
    return kExitUsage;
}

// One line per site: key, name, home page and where it is defined, parted
// by tabs.
QString SiteListText()
{
    QString text;
    for (const SiteAdapter* site : SiteRegistry::All()) {
        const auto* defined = dynamic_cast<const DefinedSite*>(site);
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(QString::fromUtf8(site->Key()), QString::fromUtf8(site->Name()),
                         QString::fromStdString(site->HomeAddress()),
                         defined ? QString::fromStdString(defined->Definition().file) : QStringLiteral("built-in"));
    }
    return text;
}

int Failure(const QString& message)
{
    PrintTo(stderr, QStringLiteral("tessaly-harvest: error: %1\n").arg(message));
    return kExitFailed;
}

// Runs over SSH and from cron: without a display the browser renders on
// Qt's offscreen platform.
void PrepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A display that cannot be opened (a stale DISPLAY over SSH) falls
        // back on offscreen too, instead of aborting.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;xcb;offscreen");
        else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Chromium refuses its sandbox for root; the browser would not start.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Qt's and the web engine's own warnings (graphics back-end, sandbox,
// runtime folder, page consoles) mean nothing to the user of this program,
// would break into the status line and fill cron's mail; the program's own
// messages do not go through Qt's logging.
void LibraryMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    std::fprintf(stderr, "tessaly-harvest: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The day the run takes as today; TESSALY_FAKE_TODAY fixes it for tests.
std::unique_ptr<Clock> MakeClock(QString* error)
{
    const QString fake = qEnvironmentVariable("TESSALY_FAKE_TODAY");
    if (fake.isEmpty())
        return std::make_unique<SystemClock>();
    const QDate day = QDate::fromString(fake, Qt::ISODate);
    if (!day.isValid()) {
        *error = QStringLiteral("TESSALY_FAKE_TODAY='%1' is not a date (YYYY-MM-DD).").arg(fake);
        return nullptr;
    }
    return std::make_unique<FixedClock>(day);
}

// settings.dat as the window reads it; a file that is there but cannot be
// read is an error here, where the window would fall back on defaults.
bool ReadSettings(AppSettings& settings, QString* error)
{
    const std::string path = SettingsFilePath();
    const QString name = QString::fromStdString(path);
    if (QFileInfo::exists(name)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Cannot read the settings file %1: %2").arg(name, file.errorString());
            return false;
        }
    }
    LoadSettings(settings, path);
    return true;
}

void ApplyOptions(const HarvestOptions& options, AppSettings& settings)
{
    if (options.hasProxy) {
        settings.UseProxy = true;
        settings.NoProxy = false;
        settings.Host = options.proxyHost.toStdString();
        settings.Port = options.proxyPort.toStdString();
    }
    if (options.hasProxyUser) {
        settings.UseProxyAuthentication = true;
        settings.UserName = options.proxyUser.toStdString();
    }
    if (qEnvironmentVariableIsSet("TESSALY_PROXY_PASSWORD"))
        settings.Password = qEnvironmentVariable("TESSALY_PROXY_PASSWORD").toStdString();
    if (options.cleanUp)
        settings.CleanUpLeads = *options.cleanUp;
    settings.ExportAutomatic = options.everyAd;
    settings.ExportManually = !options.everyAd;
}

// --schedule: the units of this harvest, printed or installed.
int ScheduleHarvest(const CommandLine& commandLine)
{
    QString error;
    const QString calendar = OnCalendarFor(commandLine.schedule.every, &error);
    if (calendar.isEmpty())
        return UsageError(error);
    ScheduleRequest request;
    request.name = commandLine.schedule.name;
    request.onCalendar = calendar;
    request.command << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() << commandLine.harvestArguments;
    // Each run brings only what the earlier ones did not, into the store.
    if (!commandLine.harvestArguments.contains(QLatin1String("--new-only")))
        request.command << QStringLiteral("--new-only");
    if (!commandLine.harvestArguments.contains(QLatin1String("--store")))
        request.command << QStringLiteral("--store") << QFileInfo(LeadStore::DefaultPath()).absoluteFilePath();
    // The folders this shell names for settings and site definitions are
    // the ones the scheduled runs use.
    for (const char* name : {"TESSALY_SETTINGS_DIR", "TESSALY_DATA_DIR"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            request.environment.append({QString::fromLatin1(name), qEnvironmentVariable(name)});
    }
    const QString stem = ScheduleUnitStem(request.name);
    if (commandLine.schedule.printOnly) {
        PrintTo(stdout, QStringLiteral("# %1.service\n%2\n# %1.timer\n%3")
                            .arg(stem, ServiceUnitText(request), TimerUnitText(request)));
        return kExitCompleted;
    }
    UserManager manager;
    const ScheduleOutcome outcome = InstallSchedule(request, UserUnitFolder(), manager);
    for (const QString& line : outcome.lines)
        PrintTo(stdout, line + QLatin1Char('\n'));
    return outcome.ok ? kExitCompleted : Failure(outcome.error);
}

int Unschedule(const CommandLine& commandLine)
{
    UserManager manager;
    const ScheduleOutcome outcome = RemoveSchedule(commandLine.schedule.name, UserUnitFolder(), manager);
    for (const QString& line : outcome.lines)
        PrintTo(stdout, line + QLatin1Char('\n'));
    return outcome.ok ? kExitCompleted : Failure(outcome.error);
}

// --list-leads: the stored leads to the output, no browser.
int ListLeads(const ListLeadsOptions& options, int& argc, char** argv)
{
    if (options.format == OutputFormat::Xlsx && options.output == QLatin1String("-") && ::isatty(STDOUT_FILENO))
        return UsageError(QStringLiteral("--format xlsx writes a binary workbook: give --output FILE.xlsx, or "
                                         "redirect standard output to a file or a pipe."));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-harvest"));
    int written = 0;
    QString error;
    if (!WriteStoredLeads(options, &written, &error))
        return Failure(error);
    return kExitCompleted;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-harvest"));

    // The sites defined as data are sites --site names. A refused file is
    // told and the others load: it matters only to a run of its site.
    for (const DefinitionProblem& problem : SiteRegistry::LoadDefinitions(SiteRegistry::DefinitionFolders()))
        PrintTo(stderr, QStringLiteral("tessaly-harvest: %1\n").arg(QString::fromStdString(problem.Message())));

    // Usage, help, version and the site list need no display.
    CommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::ShowHelp: PrintTo(stdout, commandLine.text); return kExitCompleted;
    case CommandLine::ShowVersion: PrintTo(stdout, commandLine.text); return kExitCompleted;
    case CommandLine::ListSites: PrintTo(stdout, SiteListText()); return kExitCompleted;
    case CommandLine::ListLeads: return ListLeads(commandLine.listLeads, argc, argv);
    case CommandLine::BadUsage: return UsageError(commandLine.text);
    case CommandLine::Unschedule: return Unschedule(commandLine);
    case CommandLine::Schedule: // the site file is checked first
    case CommandLine::Run: break;
    }
    if (!commandLine.options.siteFile.isEmpty()) {
        DefinitionProblem problem;
        const DefinedSite* site = SiteRegistry::AddDefinitionFile(commandLine.options.siteFile.toStdString(), &problem);
        if (!site)
            return UsageError(QString::fromStdString(problem.Message()));
        commandLine.options.siteKey = QString::fromUtf8(site->Key());
    }
    const HarvestOptions& options = commandLine.options;
    if (commandLine.action == CommandLine::Schedule)
        return ScheduleHarvest(commandLine);
    // A workbook is binary: never onto a terminal.
    if (options.format == OutputFormat::Xlsx && options.output == QLatin1String("-") && ::isatty(STDOUT_FILENO))
        return UsageError(QStringLiteral("--format xlsx writes a binary workbook: give --output FILE.xlsx, or "
                                         "redirect standard output to a file or a pipe."));

    QString error;
    const std::unique_ptr<Clock> clock = MakeClock(&error);
    if (!clock)
        return UsageError(error);

    if (!SignalWatcher::InstallHandlers())
        return Failure(QStringLiteral("Cannot watch for SIGINT and SIGTERM."));
    PrepareEnvironment();
    qInstallMessageHandler(&LibraryMessage);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-harvest"));

    AppSettings settings;
    if (!ReadSettings(settings, &error))
        return Failure(error);
    ApplyOptions(options, settings);

    // Every ad goes into the lead store too; a store that cannot be opened
    // is told, and the run goes on without it.
    LeadStore store;
    const bool storeOpen = store.Open(options.store.isEmpty() ? LeadStore::DefaultPath() : options.store);

    LeadOutput output;
    if (!output.Open(options.output, options.format, options.resume, &error))
        return Failure(error);

    Progress::Mode mode = Progress::ModeFor(options.quiet, stderr);
    // Ads printed on the same terminal would run into the status line.
    if (mode == Progress::Mode::Terminal && options.output == QLatin1String("-") && ::isatty(STDOUT_FILENO))
        mode = Progress::Mode::Log;
    Progress progress(mode, stderr);
    if (options.resume && !output.ResumedUrls().empty())
        progress.Note(
            QStringLiteral("resuming %1: %2 ads already in it").arg(output.Name()).arg(output.ResumedUrls().size()));

    HarvestRun run(options, settings, output, progress, *clock);
    if (storeOpen) {
        run.Engine().SetLeadStore(&store);
    } else {
        const QString warning = store.Error() + (options.newOnly ? QStringLiteral(" Every ad counts as new.")
                                                                 : QStringLiteral(" The run goes on without it."));
        progress.Note(warning);
        progress.WarnAtEnd(warning);
    }
    run.Engine().SetNewOnly(options.newOnly);
    QObject::connect(&run.Engine(), &HarvestEngine::leadStoreFailed, &run, [&progress](const QString& reason) {
        progress.Note(reason);
        progress.WarnAtEnd(reason);
    });
    QObject::connect(&run.Engine(), &HarvestEngine::finished, &run, [&run, &progress](const RunResult& result) {
        if (!run.Engine().Store())
            return;
        QString text = QStringLiteral("lead store: %1 new").arg(result.counts.newLeads);
        if (run.Engine().NewOnly())
            text += QStringLiteral(", %1 passed over as stored by an earlier run").arg(result.counts.alreadyStored);
        progress.Note(text);
    });
    SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &SignalWatcher::Received, &run, &HarvestRun::Interrupt);
    run.SetAtEnd([&](int status) {
        RunReport report;
        report.siteKey = options.siteKey;
        if (const SiteAdapter* site = SiteRegistry::ByKey(options.siteKey.toStdString()))
            report.siteName = QString::fromUtf8(site->Name());
        report.startUrl = options.url;
        report.outcome = status == kExitCompleted     ? QStringLiteral("completed")
                         : status == kExitInterrupted ? QStringLiteral("stopped")
                                                      : QStringLiteral("failed");
        report.listingPages = progress.Counts().pages;
        report.adsSeen = progress.Counts().adsSeen;
        report.rowsWritten = progress.Counts().rowsWritten;
        report.newLeads = run.NewLeads();
        for (const NotifyResult& result : NotifyNewLeads(report, options.notify, options.notifyUrl)) {
            if (result.failed)
                progress.WarnAtEnd(result.message);
            else
                progress.Note(result.message);
        }
    });
    return run.Exec();
}
