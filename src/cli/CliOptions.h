#pragma once
// The command line of tessaly-harvest.

#include "core/harvest/HarvestInterval.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::cli {

// The exit status of tessaly-harvest.
enum ExitStatus : int {
    kExitCompleted = 0,    // the run completed (also after --max-pages)
    kExitFailed = 1,       // an error ended the run
    kExitUsage = 2,        // bad command line; nothing was written
    kExitInterrupted = 130 // SIGINT or SIGTERM stopped the run
};

// "--interval": a choice of the window's "Search in:" list, or two dates.
struct IntervalOption {
    IntervalChoice choice = IntervalChoice::Today;
    QDate start; // Between only
    QDate end;

    // The interval on `today`: a choice of the list as the window sets it,
    // two dates as given.
    HarvestInterval On(const QDate& today) const;
};

// "today", "7", "30" or "YYYY-MM-DD:YYYY-MM-DD" (start not after end).
bool ParseInterval(const QString& text, IntervalOption& option);

// Xlsx: a workbook (XlsxWriter.h), written whole when the run ends.
enum class OutputFormat { Csv, JsonLines, Xlsx };

struct HarvestOptions {
    QString siteKey;  // a registered site's key (empty with siteFile)
    QString siteFile; // --site-file: a site definition file to harvest
    QString url;
    IntervalOption interval;
    bool everyAd = false;
    QString output = QStringLiteral("-"); // "-" is standard output
    OutputFormat format = OutputFormat::Csv;
    bool resume = false;
    int maxPages = 0; // 0: no limit
    int pageTimeoutSeconds = 60;
    bool hasProxy = false;
    QString proxyHost;
    QString proxyPort;
    bool hasProxyUser = false;
    QString proxyUser;
    bool quiet = false;
    // --clean-up on|off: the lead clean-up of this run; unset, the
    // settings' ("Lead clean-up:" of the window, On by default).
    std::optional<bool> cleanUp;
    // --store: the lead store file (empty: UserDataFolder()/leads.sqlite);
    // --new-only: ads the store holds from an earlier run are passed over.
    QString store;
    bool newOnly = false;
    // --notify: a desktop notification of the new leads; --notify-url: a
    // JSON summary posted there (http or https).
    bool notify = false;
    QString notifyUrl;
};

// --schedule NAME --every WHEN [--print-schedule], --unschedule NAME.
struct ScheduleOptions {
    QString name;
    QString every;          // as given; checked by OnCalendarFor (Schedule.h)
    bool printOnly = false; // --print-schedule
};

// --list-leads: the stored leads, written without a browser.
struct ListLeadsOptions {
    QString store;   // empty: UserDataFolder()/leads.sqlite
    QString siteKey; // --site; empty: every site
    QDate since;     // --since; invalid: every day
    QString output = QStringLiteral("-");
    OutputFormat format = OutputFormat::Csv;
};

struct CommandLine {
    enum Action { Run, ShowHelp, ShowVersion, ListSites, ListLeads, Schedule, Unschedule, BadUsage };
    Action action = BadUsage;
    HarvestOptions options;
    ListLeadsOptions listLeads;
    // ShowHelp/ShowVersion: the text to print; BadUsage: what is wrong.
    QString text;
    // Schedule, Unschedule.
    ScheduleOptions schedule;
    // Schedule: the harvest's own options as given, one word each, without
    // the schedule's options, file names made absolute.
    QStringList harvestArguments;
};

// Reads the arguments (the program name first, as in argv). Nothing is
// checked beyond the arguments themselves and the site registry's keys (the
// caller loads the site definitions first): no file is touched.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace tessaly::cli
