/*
 * Builds the systemd user units for a scheduled harvest, and installs or removes them.
 * OnCalendarFor checks the --every value, running systemd-analyze when it can. ServiceUnitText and
 * TimerUnitText turn a ScheduleRequest into unit text, quoting each ExecStart and Environment word
 * through QuotedWord so that systemd passes every argument through unchanged. InstallSchedule
 * writes the service before the timer, then asks the UserManager to reload and enable the timer.
 * RemoveSchedule disables the timer, deletes the timer, the service and the wants link, and
 * reloads last. Every systemctl or systemd-analyze call is bounded by kToolTimeoutMs and killed
 * when it runs over.
 */
#include "cli/Schedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace tessaly::cli {

namespace {

// How long a systemctl or systemd-analyze call may take before it counts
// as failed.
constexpr int kToolTimeoutMs = 15000;

// True for any C0 control character (below 0x20, which includes newline and tab) and for DEL;
// OnCalendarFor uses it to keep an expression on one line.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Double-quoted word: the escapes systemd's unquoting reads back.
QString QuotedWord(const QString& text, bool dollarIsSpecial)
{
    // Wraps the text in double quotes and escapes it one character at a time. For example, 50%
    // $HOME becomes "50%% $$HOME" for ExecStart= but "50%% $HOME" for Environment=.
    QString word = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': word += QLatin1String("\\\\"); break;
        case '"': word += QLatin1String("\\\""); break;
        case '%': word += QLatin1String("%%"); break;
        case '\n': word += QLatin1String("\\n"); break;
        case '\t': word += QLatin1String("\\t"); break;
        case '\r': word += QLatin1String("\\r"); break;
        // Only ExecStart= expands $VAR, so only ExecWord passes true; EnvironmentWord passes false
        // and leaves '$' as it is.
        case '$': word += dollarIsSpecial ? QLatin1String("$$") : QLatin1String("$"); break;
        default:
            // The remaining control characters (other than \n, \t and \r) become two-digit hex
            // escapes, so character 0x01 is written as \x01.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                word += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                word += c;
        }
    }
    word += QLatin1Char('"');
    return word;
}

// Free text in a unit file (Description=): one line, every % doubled.
QString UnitText(const QString& text)
{
    QString line = text;
    // Each control character becomes a blank, so a value can never start a second line in the unit
    // file; '%' is then doubled so that systemd reads no specifiers.
    for (QChar& c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    line.replace(QLatin1Char('%'), QLatin1String("%%"));
    return line;
}

bool WriteUnit(const QString& path, const QString& text, QString* error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any earlier unit as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(text.toUtf8());
    // A failed write also makes commit return false, which is why only commit's result is checked.
    if (!file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString TimerFile(const QString& folder, const QString& name)
{
    // For the name nightly and folder F this gives F/tessaly-nightly.timer.
    return QDir(folder).filePath(ScheduleUnitStem(name) + QLatin1String(".timer"));
}

QString ServiceFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(ScheduleUnitStem(name) + QLatin1String(".service"));
}

// The link `systemctl --user enable` makes for the timer.
QString WantsLink(const QString& folder, const QString& name)
{
    // For the name nightly this gives F/timers.target.wants/tessaly-nightly.timer, the link that
    // WantedBy=timers.target leads enable to make.
    return QDir(folder).filePath(QStringLiteral("timers.target.wants/") + ScheduleUnitStem(name) +
                                 QLatin1String(".timer"));
}

QString CommandText(const QStringList& systemctlArguments)
{
    // Used only for messages, and the arguments are not quoted: {enable, --now, tessaly-x.timer}
    // gives "systemctl --user enable --now tessaly-x.timer".
    return QStringLiteral("systemctl --user ") + systemctlArguments.join(QLatin1Char(' '));
}

} // namespace

bool IsScheduleName(const QString& name)
{
    // Both anchors make the whole name match, so an empty name, one of 65 characters, or one with
    // a slash, dot or blank is refused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

QString ScheduleUnitStem(const QString& name)
{
    return QStringLiteral("tessaly-") + name;
}

QString UserUnitFolder()
{
    // An empty or relative XDG_CONFIG_HOME falls back on ~/.config. cleanPath removes doubled or
    // trailing slashes, so /home/u/.config/ gives /home/u/.config/systemd/user.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QLatin1String("/.config");
    return QDir::cleanPath(config + QLatin1String("/systemd/user"));
}

QString OnCalendarFor(const QString& every, QString* error, const QString& analyzeProgram)
{
    const QString value = every.trimmed();
    if (value.isEmpty()) {
        *error = QStringLiteral("--every needs hourly, daily or an OnCalendar expression.");
        return {};
    }
    if (HasControlCharacter(value)) {
        *error = QStringLiteral("Bad --every: an OnCalendar expression is one line.");
        return {};
    }
    // The two keywords match in any case and come back in lower case, so Daily gives daily. Any
    // other value goes on trimmed but otherwise unchanged.
    const QString lower = value.toLower();
    if (lower == QLatin1String("hourly") || lower == QLatin1String("daily"))
        return lower;

    // An analyzeProgram that is given replaces the PATH search, so a caller can name the checking
    // program itself.
    const QString program =
        analyzeProgram.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")) : analyzeProgram;
    if (program.isEmpty())
        return value; // nothing to check it with; the timer will tell
    QProcess analyze;
    analyze.setProcessChannelMode(QProcess::MergedChannels);
    analyze.start(program, {QStringLiteral("calendar"), value});
    // A checker that cannot start, or that hangs, does not block scheduling: the value is accepted
    // unchecked, just as when no checker is found.
    if (!analyze.waitForStarted(kToolTimeoutMs))
        return value;
    if (!analyze.waitForFinished(kToolTimeoutMs)) {
        // The kill and the short wait give the child time to end before analyze goes out of scope.
        analyze.kill();
        analyze.waitForFinished(1000);
        return value;
    }
    // The channels are merged, so said holds both the normal report and any error text.
    const QString said = QString::fromLocal8Bit(analyze.readAll());
    if (analyze.exitStatus() == QProcess::NormalExit && analyze.exitCode() == 0) {
        // A moment in the past: the timer would never start the harvest.
        static const QRegularExpression never(QStringLiteral("Next elapse:\\s*never"));
        // Only an expression that systemd-analyze accepted reaches this point; the \s* allows any
        // padding between the colon and "never".
        if (!never.match(said).hasMatch())
            return value;
        *error = QStringLiteral("Bad --every '%1': that time never comes again.").arg(value);
        return {};
    }
    // Only the first line of the tool's output goes into the message. Empty output gives a generic
    // reason in its place.
    QString reason = said.trimmed();
    const int lineEnd = reason.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0)
        reason.truncate(lineEnd);
    *error = QStringLiteral("Bad --every '%1': not hourly, daily or an OnCalendar expression systemd reads (%2).")
                 .arg(value, reason.isEmpty() ? QStringLiteral("systemd-analyze calendar refused it") : reason);
    return {};
}

QString ExecWord(const QString& argument)
{
    return QuotedWord(argument, true);
}

QString ExecCommandLine(const QStringList& argv)
{
    // Every argument is quoted, even a plain one: {/usr/bin/x, --site, a b} gives "/usr/bin/x"
    // "--site" "a b".
    QStringList words;
    for (const QString& argument : argv)
        words << ExecWord(argument);
    return words.join(QLatin1Char(' '));
}

QString EnvironmentWord(const QString& name, const QString& value)
{
    // The whole NAME=value is a single quoted word, so a value with blanks stays one assignment.
    return QuotedWord(name + QLatin1Char('=') + value, false);
}

QString ServiceUnitText(const ScheduleRequest& request)
{
    QString text;
    text += QStringLiteral("# Written by tessaly-harvest --schedule %1; tessaly-harvest --unschedule %1 removes it.\n")
                .arg(request.name);
    text += QLatin1String("[Unit]\n");
    text += QStringLiteral("Description=Tessaly harvest %1\n").arg(request.name);
    text += QLatin1String("\n[Service]\n");
    // With Type=oneshot, systemd treats the start as done only when the command has exited.
    text += QLatin1String("Type=oneshot\n");
    // One Environment= line is written for each pair, in the order of request.environment.
    for (const auto& [name, value] : request.environment)
        text += QStringLiteral("Environment=%1\n").arg(EnvironmentWord(name, value));
    text += QStringLiteral("ExecStart=%1\n").arg(ExecCommandLine(request.command));
    return text;
}

QString TimerUnitText(const ScheduleRequest& request)
{
    QString text;
    text += QStringLiteral("# Written by tessaly-harvest --schedule %1; tessaly-harvest --unschedule %1 removes it.\n")
                .arg(request.name);
    text += QLatin1String("[Unit]\n");
    // The calendar value goes through UnitText both here and in OnCalendar=, so a '%' in it is
    // doubled and a control character becomes a blank in both places.
    text += QStringLiteral("Description=Tessaly harvest %1 (%2)\n").arg(request.name, UnitText(request.onCalendar));
    text += QLatin1String("\n[Timer]\n");
    text += QStringLiteral("OnCalendar=%1\n").arg(UnitText(request.onCalendar));
    // A run missed while the computer was off comes when it is on again.
    text += QLatin1String("Persistent=true\n");
    // The service is named outright; its stem matches the timer's, which is also the unit systemd
    // would pick by default.
    text += QStringLiteral("Unit=%1.service\n").arg(ScheduleUnitStem(request.name));
    text += QLatin1String("\n[Install]\nWantedBy=timers.target\n");
    return text;
}

bool UserManager::Running()
{
    // The socket check needs no child process, so it is tried first and a hit answers at once.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QLatin1String("/systemd/private")))
        return true;
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    QProcess process;
    // The channels are not merged here, so only standard output is read for the state word.
    process.start(systemctl, {QStringLiteral("--user"), QStringLiteral("is-system-running")});
    if (!process.waitForStarted(kToolTimeoutMs))
        return false;
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // Any state but "offline" means a manager answered (a "degraded" one
    // exits with 1 and runs timers all the same).
    const QString state = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    static const QStringList answered = {QStringLiteral("initializing"), QStringLiteral("starting"),
                                         QStringLiteral("running"),      QStringLiteral("degraded"),
                                         QStringLiteral("maintenance"),  QStringLiteral("stopping")};
    // An empty answer or a word not on this list gives false.
    return answered.contains(state);
}

bool UserManager::Systemctl(const QStringList& arguments, QString* error)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty()) {
        *error = QStringLiteral("systemctl is not installed");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // --user always comes first, so {daemon-reload} runs as systemctl --user daemon-reload.
    process.start(systemctl, QStringList{QStringLiteral("--user")} + arguments);
    if (!process.waitForStarted(kToolTimeoutMs)) {
        *error = QStringLiteral("systemctl could not be started: %1").arg(process.errorString());
        return false;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        *error = QStringLiteral("%1 did not end within %2 s").arg(CommandText(arguments)).arg(kToolTimeoutMs / 1000);
        return false;
    }
    // A crash counts as a failure just like a nonzero exit. The merged output, when there is any,
    // follows a colon.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        *error = QStringLiteral("%1 failed%2")
                     .arg(CommandText(arguments), output.isEmpty() ? QString() : QStringLiteral(": ") + output);
        return false;
    }
    return true;
}

ScheduleOutcome InstallSchedule(const ScheduleRequest& request, const QString& folder, UserManager& manager)
{
    ScheduleOutcome outcome;
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        outcome.error = QStringLiteral("Cannot make the folder %1.").arg(folder);
        return outcome;
    }
    const QString service = ServiceFile(folder, request.name);
    const QString timer = TimerFile(folder, request.name);
    // Checked before writing, so the lines can say replaced instead of wrote; one file of the pair
    // being there is enough.
    const bool replacing = QFileInfo::exists(service) || QFileInfo::exists(timer);
    // The service first: a timer never points at a unit that is not there.
    if (!WriteUnit(service, ServiceUnitText(request), &outcome.error) ||
        !WriteUnit(timer, TimerUnitText(request), &outcome.error))
        return outcome;
    outcome.lines << QStringLiteral("%1 %2").arg(replacing ? QStringLiteral("replaced") : QStringLiteral("wrote"),
                                                 service);
    outcome.lines << QStringLiteral("%1 %2").arg(replacing ? QStringLiteral("replaced") : QStringLiteral("wrote"),
                                                 timer);

    const QString timerUnit = ScheduleUnitStem(request.name) + QLatin1String(".timer");
    // The reload comes first so that the manager has read the new or changed units before enable
    // --now starts the timer.
    const QList<QStringList> commands = {
        {QStringLiteral("daemon-reload")},
        {QStringLiteral("enable"), QStringLiteral("--now"), timerUnit},
    };
    // Without a manager the outcome is still ok: the files are in place, and the lines list both
    // commands for the user to run later.
    if (!manager.Running()) {
        outcome.ok = true;
        outcome.lines << QStringLiteral("No systemd user manager is running here; to start the schedule, run:");
        for (const QStringList& command : commands)
            outcome.lines << QStringLiteral("  ") + CommandText(command);
        return outcome;
    }
    for (const QStringList& command : commands) {
        QString error;
        // Stops at the first command that fails and names it in the error; a later command is not
        // tried.
        if (!manager.Systemctl(command, &error)) {
            outcome.error = QStringLiteral("The units are written, but %1. Run: %2").arg(error, CommandText(command));
            return outcome;
        }
        outcome.lines << QStringLiteral("ran ") + CommandText(command);
    }
    outcome.ok = true;
    outcome.lines
        << QStringLiteral("%1 is enabled: `systemctl --user list-timers %1` shows its next run.").arg(timerUnit);
    return outcome;
}

ScheduleOutcome RemoveSchedule(const QString& name, const QString& folder, UserManager& manager)
{
    ScheduleOutcome outcome;
    const QString service = ServiceFile(folder, name);
    const QString timer = TimerFile(folder, name);
    const QString link = WantsLink(folder, name);
    const QFileInfo linkInfo(link);
    // A leftover wants link counts as a schedule even without its units, so a half-removed
    // schedule can still be cleared.
    if (!QFileInfo::exists(service) && !QFileInfo::exists(timer) && !linkInfo.isSymLink()) {
        outcome.error = QStringLiteral("No schedule '%1': neither %2 nor %3 is there.").arg(name, service, timer);
        return outcome;
    }
    const QString timerUnit = ScheduleUnitStem(name) + QLatin1String(".timer");
    // Asked once; the answer decides both the disable here and the reload at the end.
    const bool running = manager.Running();
    if (running) {
        // Disabling a timer that was never enabled is no error worth
        // stopping for; the files go either way.
        QString error;
        const QStringList disable = {QStringLiteral("disable"), QStringLiteral("--now"), timerUnit};
        if (manager.Systemctl(disable, &error))
            outcome.lines << QStringLiteral("ran ") + CommandText(disable);
        else
            outcome.lines << QStringLiteral("warning: ") + error;
    }
    // The timer goes before the service, the reverse of install order, so a timer is never left
    // pointing at a deleted service. A file that is already gone is skipped.
    for (const QString& path : {timer, service}) {
        if (!QFileInfo::exists(path))
            continue;
        if (!QFile::remove(path)) {
            outcome.error = QStringLiteral("Cannot remove %1.").arg(path);
            return outcome;
        }
        outcome.lines << QStringLiteral("removed ") + path;
    }
    if (linkInfo.isSymLink()) {
        if (!QFile::remove(link)) {
            outcome.error = QStringLiteral("Cannot remove %1.").arg(link);
            return outcome;
        }
        outcome.lines << QStringLiteral("removed ") + link;
    }
    // The reload comes last, after the files are gone. Its failure makes the outcome an error even
    // though nothing is left to remove.
    if (running) {
        QString error;
        const QStringList reload = {QStringLiteral("daemon-reload")};
        if (!manager.Systemctl(reload, &error)) {
            outcome.error = QStringLiteral("The units are removed, but %1.").arg(error);
            return outcome;
        }
        outcome.lines << QStringLiteral("ran ") + CommandText(reload);
    }
    outcome.ok = true;
    return outcome;
}

} // namespace tessaly::cli
