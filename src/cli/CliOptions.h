#pragma once
// The command line of tessaly-harvest.

#include <QDate>
#include <QString>
#include <QStringList>

namespace tessaly::cli {

// The exit status of tessaly-harvest.
enum ExitStatus : int {
    kExitCompleted = 0,     // the run completed (also after --max-pages)
    kExitFailed = 1,        // an error ended the run
    kExitUsage = 2,         // bad command line; nothing was written
    kExitInterrupted = 130  // SIGINT or SIGTERM stopped the run
};

// "--interval": the window's "Search in:" list, or a custom interval.
enum class IntervalKind { Today, Last7Days, Last30Days, Custom };

struct IntervalChoice {
    IntervalKind kind = IntervalKind::Today;
    QDate customStart;  // Custom only
    QDate customEnd;
};

struct DateRange {
    QDate start;
    QDate end;
};

// "today", "7", "30" or "YYYY-MM-DD:YYYY-MM-DD" (start not after end).
bool ParseInterval(const QString& text, IntervalChoice& choice);

// The dates intake compares with, as the window's interval list sets them:
// the start "today", 7 or 30 days back, the end today; a custom interval
// as given.
DateRange IntervalDates(const IntervalChoice& choice, QDate today);

enum class OutputFormat { Csv, JsonLines };

struct HarvestOptions {
    int siteIndex = -1;  // in SiteRegistry
    QString siteKey;
    QString url;
    IntervalChoice interval;
    bool everyAd = false;
    QString output = QStringLiteral("-");  // "-" is standard output
    OutputFormat format = OutputFormat::Csv;
    bool resume = false;
    int maxPages = 0;  // 0: no limit
    int pageTimeoutSeconds = 60;
    bool hasProxy = false;
    QString proxyHost;
    QString proxyPort;
    bool hasProxyUser = false;
    QString proxyUser;
    bool quiet = false;
};

struct CommandLine {
    enum Action { Run, ShowHelp, ShowVersion, BadUsage };
    Action action = BadUsage;
    HarvestOptions options;
    // ShowHelp/ShowVersion: the text to print; BadUsage: what is wrong.
    QString text;
};

// Reads the arguments (the program name first, as in argv). Nothing is
// checked beyond the arguments themselves: no file is touched.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace tessaly::cli
