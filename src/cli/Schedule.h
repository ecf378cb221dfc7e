#pragma once
// Scheduled harvests: a systemd user service that runs one tessaly-harvest
// command, and a timer that starts it (tessaly-NAME.service and
// tessaly-NAME.timer in the user's unit folder). The units are written here;
// systemctl is asked to load and enable them only when a user manager runs,
// otherwise the user is told the commands.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tessaly::cli {

// A schedule's name: letters, digits, '-' and '_' only, at most 64.
bool IsScheduleName(const QString& name);

// "tessaly-NAME"
QString ScheduleUnitStem(const QString& name);

// The folder systemd's user manager reads the user's own units from:
// $XDG_CONFIG_HOME/systemd/user, by default ~/.config/systemd/user.
QString UserUnitFolder();

// --every: "hourly", "daily" or an OnCalendar expression. An expression is
// checked with `systemd-analyze calendar` when that program is there
// (analyzeProgram names it; empty: searched on PATH), else taken as is; one
// that never elapses again (a day in the past) is refused.
// Line breaks and other control characters are always refused. Returns the
// OnCalendar value, or an empty string with *error set.
QString OnCalendarFor(const QString& every, QString* error, const QString& analyzeProgram = QString());

// One word of a command line in a unit file (ExecStart=): double-quoted,
// with '\' and '"' escaped, control characters as C escapes, '%' as "%%"
// (systemd's %-sequences) and '$' as "$$" (its environment variables), so
// that systemd hands the program exactly `argument`.
QString ExecWord(const QString& argument);
// The words of `argv`, each ExecWord, parted by blanks.
QString ExecCommandLine(const QStringList& argv);
// One assignment of Environment=: "NAME=value" quoted as a word, '%'
// doubled ('$' has no meaning there).
QString EnvironmentWord(const QString& name, const QString& value);

struct ScheduleRequest {
    QString name;        // IsScheduleName
    QString onCalendar;  // OnCalendarFor's answer
    QStringList command; // the program's absolute path first, then its arguments
    // Variables the run needs as the scheduling shell had them.
    QList<QPair<QString, QString>> environment;
};

// The units' text.
QString ServiceUnitText(const ScheduleRequest& request);
QString TimerUnitText(const ScheduleRequest& request);

// systemctl --user, the one way this code reaches the user manager. Tests
// hand their own to see what would be run; nothing else should.
class UserManager {
public:
    virtual ~UserManager() = default;
    // Whether a user manager runs for this user: its private socket
    // ($XDG_RUNTIME_DIR/systemd/private) is there, or `systemctl --user
    // is-system-running` gets an answer from it.
    virtual bool Running();
    // Runs `systemctl --user <arguments>`; false with *error (its message,
    // or why it could not be started) when it fails.
    virtual bool Systemctl(const QStringList& arguments, QString* error);
};

struct ScheduleOutcome {
    bool ok = false;
    // What to tell the user, line by line (on success too: the files
    // written, the commands run or still to run).
    QStringList lines;
    QString error; // !ok: why
};

// Writes both units into `folder` (made when missing; a schedule of the same
// name is replaced), then, with a running manager, daemon-reload and enable
// --now the timer; without one the outcome lists those two commands.
ScheduleOutcome InstallSchedule(const ScheduleRequest& request, const QString& folder, UserManager& manager);

// Disables the timer (with a running manager), removes both units and the
// timer's link in timers.target.wants, and reloads the manager. A name with
// no unit in `folder` is an error.
ScheduleOutcome RemoveSchedule(const QString& name, const QString& folder, UserManager& manager);

} // namespace tessaly::cli
