// Scheduled harvests: the units tessaly-harvest --schedule writes, read back
// by systemd itself (systemd-analyze verify, and the command line systemd's
// own parser makes of ExecStart), installing and removing them, and the
// names and times refused. Every unit goes to a temporary folder
// (XDG_CONFIG_HOME); no user manager is ever asked to do anything.
#include "cli/CliOptions.h"
#include "cli/Schedule.h"
#include "HarvestProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace tessaly;
using namespace tessaly::cli;
using namespace tessaly::testing;

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ToolRun {
    int status = -1;
    QString output; // standard output and error
};

ToolRun RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.output = program + QStringLiteral(" could not be started: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = program + QStringLiteral(" did not end");
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// A folder tree that systemd reads as a user's: config (XDG_CONFIG_HOME, the
// units in config/systemd/user) and an empty runtime folder, so that no
// user manager of the machine is reachable.
class UnitFolders {
public:
    UnitFolders()
    {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QDir().mkpath(Config()));
        EXPECT_TRUE(QDir().mkpath(Runtime()));
        // systemd's test mode refuses root, so it may run as nobody: every
        // folder must be open to it.
        for (const QString& path : {dir_.path(), Config(), Runtime()})
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    }
    QString Root() const { return dir_.path(); }
    QString Config() const { return dir_.filePath(QStringLiteral("config")); }
    QString Runtime() const { return dir_.filePath(QStringLiteral("run")); }
    QString Units() const { return Config() + QStringLiteral("/systemd/user"); }
    QString Unit(const QString& file) const { return Units() + QLatin1Char('/') + file; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = HarvestEnvironment(Root(), Display::None);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        env.insert(QStringLiteral("HOME"), Root());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    void OpenToAll() const
    {
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rwX"), Root()});
    }

private:
    QTemporaryDir dir_;
};

QString SystemdAnalyze()
{
    return QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
}

// systemd-analyze --user verify on the units: accepted means status 0 and
// not a word of complaint.
void ExpectVerified(const UnitFolders& folders, const QStringList& unitFiles)
{
    const QString analyze = SystemdAnalyze();
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze is missing: scripts/install-deps.sh installs systemd";
    const ToolRun run =
        RunTool(analyze, QStringList{"--user", "verify", "--man=no"} + unitFiles, folders.Environment());
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.trimmed().isEmpty()) << run.output.toStdString();
}

// What systemd makes of a word of ExecStart when it starts the command: "$$"
// is "$", "${NAME}" the variable's value, and so is a word that is "$NAME"
// as a whole (split into words). The values are shown as «...», so that a
// word systemd would expand never equals the argument it was meant to be.
QString AtStart(const QString& word)
{
    static const QRegularExpression wholeVariable(QStringLiteral("^\\$[A-Za-z_][A-Za-z0-9_]*$"));
    if (wholeVariable.match(word).hasMatch())
        return QStringLiteral("«%1»").arg(word);
    QString result;
    for (int i = 0; i < word.size(); ++i) {
        if (word[i] == QLatin1Char('$') && i + 1 < word.size() && word[i + 1] == QLatin1Char('$')) {
            result += QLatin1Char('$');
            ++i;
        } else if (word[i] == QLatin1Char('$') && i + 1 < word.size() && word[i + 1] == QLatin1Char('{')) {
            const int end = word.indexOf(QLatin1Char('}'), i);
            if (end < 0) {
                result += word.mid(i);
                break;
            }
            result += QStringLiteral("«%1»").arg(word.mid(i, end - i + 1));
            i = end;
        } else {
            result += word[i];
        }
    }
    return result;
}

// The words of a command line as systemd's dump writes it: a word without
// blanks or shell characters bare, any other in double quotes with \\, \",
// \$ and \` escaped and tab and line break as \t and \n; then each word as
// systemd hands it to the program (its environment variables are expanded
// when it starts the command, not when it loads the unit).
QStringList DumpWords(const QString& line)
{
    QStringList words;
    int i = 0;
    while (i < line.size()) {
        if (line[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString word;
        if (line[i] == QLatin1Char('"')) {
            for (++i; i < line.size() && line[i] != QLatin1Char('"'); ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
                    const QChar next = line[++i];
                    word += next == QLatin1Char('t') ? QChar(u'\t') : next == QLatin1Char('n') ? QChar(u'\n') : next;
                } else {
                    word += line[i];
                }
            }
            ++i; // the closing quote
        } else {
            while (i < line.size() && line[i] != QLatin1Char(' '))
                word += line[i++];
        }
        words << AtStart(word);
    }
    return words;
}

// The words systemd makes of the service's ExecStart: the manager's test
// mode (`systemd --test --user`) loads the unit from the folders and dumps
// its command line.
QStringList SystemdExecStart(const UnitFolders& folders, const QString& serviceName)
{
    const QString systemd = QStringLiteral("/lib/systemd/systemd");
    if (!QFileInfo(systemd).isExecutable()) {
        ADD_FAILURE() << "systemd is missing: scripts/install-deps.sh installs it";
        return {};
    }
    folders.OpenToAll();
    QStringList command = {systemd, "--test", "--user", "--no-pager", "--unit=" + serviceName};
    QString program = command.takeFirst();
    if (::geteuid() == 0) {
        // "Don't run test mode as root": as nobody, then.
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + command;
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (program.isEmpty()) {
            ADD_FAILURE() << "setpriv (util-linux) is missing";
            return {};
        }
    }
    QProcess process;
    process.setProcessEnvironment(folders.Environment());
    process.start(program, command);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "systemd --test did not end";
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    const QString dump = QString::fromLocal8Bit(process.readAllStandardOutput());
    // "-> Unit NAME:" opens a unit's part of the dump.
    QString line;
    bool inUnit = false;
    bool inExecStart = false;
    for (const QString& text : dump.split(QLatin1Char('\n'))) {
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1String("-> Unit "))) {
            inUnit = trimmed == QStringLiteral("-> Unit %1:").arg(serviceName);
            inExecStart = false;
        } else if (inUnit && trimmed == QLatin1String("-> ExecStart:")) {
            inExecStart = true;
        } else if (inUnit && inExecStart && trimmed.startsWith(QLatin1String("Command Line: "))) {
            line = trimmed.mid(int(qstrlen("Command Line: ")));
            break;
        }
    }
    if (line.isEmpty()) {
        ADD_FAILURE() << "no ExecStart of " << serviceName.toStdString() << " in systemd's dump; it said:\n"
                      << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
        return {};
    }
    return DumpWords(line);
}

// Records what would have been asked of systemctl.
class RecordingManager : public UserManager {
public:
    explicit RecordingManager(bool running, QString failing = QString())
        : running_(running), failing_(std::move(failing))
    {
    }
    bool Running() override { return running_; }
    bool Systemctl(const QStringList& arguments, QString* error) override
    {
        calls << arguments.join(QLatin1Char(' '));
        if (!failing_.isEmpty() && arguments.first() == failing_) {
            *error = QStringLiteral("%1 failed: no such unit").arg(failing_);
            return false;
        }
        return true;
    }
    QStringList calls;

private:
    bool running_;
    QString failing_;
};

ScheduleRequest Request(const QString& name, const QStringList& arguments)
{
    ScheduleRequest request;
    request.name = name;
    request.onCalendar = QStringLiteral("daily");
    request.command = QStringList{HarvestProgram()} + arguments;
    return request;
}

} // namespace

TEST(Schedule, ExecStartGivesSystemdEveryArgumentUnchanged)
{
    const struct {
        const char* what;
        QString argument;
    } cases[] = {
        {"blanks", QStringLiteral("/home/a user/My Leads/leads.csv")},
        {"double quotes", QStringLiteral("say \"hello\"")},
        {"single quotes", QStringLiteral("it's 'quoted'")},
        {"percent of a URL", QStringLiteral("http://example.org/search?q=a%20b&page=2")},
        {"percent sequences", QStringLiteral("%n %h %%")},
        {"a dollar word", QStringLiteral("$HOME")},
        {"dollars inside", QStringLiteral("a$HOME ${HOME} $$ $")},
        {"backslashes", QStringLiteral("C:\\dir\\n \\\\ \\")},
        {"a lone semicolon", QStringLiteral(";")},
        {"shell characters", QStringLiteral("a && b | c > d `e` *")},
        {"an empty word", QString()},
        {"a tab", QStringLiteral("a\tb")},
        {"a line break", QStringLiteral("a\nb")},
        {"not ASCII", QStringLiteral("città €")},
        {"an option-like word", QStringLiteral("-rf")},
    };
    QStringList arguments;
    for (const auto& c : cases)
        arguments << c.argument;

    UnitFolders folders;
    RecordingManager manager(false);
    const ScheduleOutcome outcome = InstallSchedule(Request("quoting", arguments), folders.Units(), manager);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ExpectVerified(folders, {folders.Unit("tessaly-quoting.service"), folders.Unit("tessaly-quoting.timer")});

    const QStringList argv = SystemdExecStart(folders, QStringLiteral("tessaly-quoting.service"));
    ASSERT_EQ(argv.size(), arguments.size() + 1) << argv.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(argv.first(), HarvestProgram());
    for (int i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(argv[i + 1], arguments[i]) << cases[i].what;
}

TEST(Schedule, UnitsWithEnvironmentAndCalendarPassVerify)
{
    UnitFolders folders;
    ScheduleRequest request = Request("env_and-time", {"--site", "kijiji"});
    request.onCalendar = QStringLiteral("Mon..Fri *-*-* 07:30:00");
    request.environment = {{"TESSALY_SETTINGS_DIR", "/tmp/a folder/100% \"mine\""}};
    RecordingManager manager(false);
    ASSERT_TRUE(InstallSchedule(request, folders.Units(), manager).ok);
    ExpectVerified(folders, {folders.Unit("tessaly-env_and-time.service"), folders.Unit("tessaly-env_and-time.timer")});
    const QString timer = ReadText(folders.Unit("tessaly-env_and-time.timer"));
    EXPECT_TRUE(timer.contains("\nOnCalendar=Mon..Fri *-*-* 07:30:00\n")) << timer.toStdString();
    EXPECT_TRUE(timer.contains("\nUnit=tessaly-env_and-time.service\n")) << timer.toStdString();
    EXPECT_TRUE(timer.contains("\nWantedBy=timers.target\n")) << timer.toStdString();
}

TEST(Schedule, NamesAndTimes)
{
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"morning", true}, {"Kijiji_Milano-2", true}, {"a", true},    {"", false},    {"a b", false},  {"../up", false},
        {"a/b", false},    {"città", false},          {"a.b", false}, {"a%n", false}, {"x\ny", false}, {"-", true},
        {"a;b", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(IsScheduleName(QString::fromUtf8(c.name)), c.valid) << c.name;
    EXPECT_TRUE(IsScheduleName(QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(IsScheduleName(QString(65, QLatin1Char('a'))));

    const struct {
        const char* every;
        const char* onCalendar; // nullptr: refused
    } times[] = {
        {"hourly", "hourly"},
        {"Daily", "daily"},
        {" daily ", "daily"},
        {"Mon..Fri 07:30", "Mon..Fri 07:30"},
        {"*-*-* 06,18:00:00", "*-*-* 06,18:00:00"},
        {"weekly", "weekly"},
        {"Mon..Fri 25:30", nullptr},
        {"every morning", nullptr},
        {"2020-01-01 07:00", nullptr}, // never again
        {"", nullptr},
        {"daily\nExecStart=/bin/sh", nullptr},
    };
    ASSERT_FALSE(SystemdAnalyze().isEmpty()) << "systemd-analyze is missing";
    for (const auto& c : times) {
        QString error;
        const QString result = OnCalendarFor(QString::fromUtf8(c.every), &error);
        if (c.onCalendar) {
            EXPECT_EQ(result, QString::fromUtf8(c.onCalendar)) << c.every << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(result.isEmpty()) << c.every;
            EXPECT_FALSE(error.isEmpty()) << c.every;
        }
    }
    // Without systemd-analyze an expression is taken as it is; a line
    // break never is.
    QString error;
    EXPECT_EQ(OnCalendarFor("Mon..Fri 25:30", &error, "/nonexistent/systemd-analyze"), "Mon..Fri 25:30");
    EXPECT_TRUE(OnCalendarFor("daily\nx", &error, "/nonexistent/systemd-analyze").isEmpty());
}

TEST(Schedule, UserUnitFolderFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some config");
    EXPECT_EQ(UserUnitFolder(), "/tmp/some config/systemd/user");
    // The XDG rules ignore a relative value, and an empty one.
    for (const char* value : {"relative/config", ""}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(UserUnitFolder(), QDir::homePath() + "/.config/systemd/user") << value;
    }
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST(Schedule, InstallAsksARunningManagerAndTellsTheCommandsOtherwise)
{
    {
        UnitFolders folders;
        RecordingManager manager(true);
        const ScheduleOutcome outcome = InstallSchedule(Request("run", {"--site", "kijiji"}), folders.Units(), manager);
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(manager.calls, QStringList({"daemon-reload", "enable --now tessaly-run.timer"}));
        EXPECT_TRUE(QFile::exists(folders.Unit("tessaly-run.service")));
        EXPECT_TRUE(QFile::exists(folders.Unit("tessaly-run.timer")));
    }
    {
        UnitFolders folders;
        RecordingManager manager(false);
        const ScheduleOutcome outcome = InstallSchedule(Request("off", {"--site", "kijiji"}), folders.Units(), manager);
        EXPECT_TRUE(outcome.ok);
        EXPECT_TRUE(manager.calls.isEmpty()) << manager.calls.join(", ").toStdString();
        EXPECT_TRUE(outcome.lines.contains("  systemctl --user daemon-reload"));
        EXPECT_TRUE(outcome.lines.contains("  systemctl --user enable --now tessaly-off.timer"));
    }
    {
        // A manager that refuses: the units stay, the user is told what to run.
        UnitFolders folders;
        RecordingManager manager(true, "enable");
        const ScheduleOutcome outcome = InstallSchedule(Request("bad", {"--site", "kijiji"}), folders.Units(), manager);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.contains("enable failed")) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains("systemctl --user enable --now tessaly-bad.timer"))
            << outcome.error.toStdString();
        EXPECT_TRUE(QFile::exists(folders.Unit("tessaly-bad.timer")));
    }
}

TEST(Schedule, RemoveDisablesAndRemovesEverything)
{
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "manager running" : "no manager");
        UnitFolders folders;
        RecordingManager installer(false);
        ASSERT_TRUE(InstallSchedule(Request("gone", {"--site", "kijiji"}), folders.Units(), installer).ok);
        ASSERT_TRUE(InstallSchedule(Request("kept", {"--site", "kijiji"}), folders.Units(), installer).ok);
        // What `systemctl --user enable` leaves behind.
        ASSERT_TRUE(QDir().mkpath(folders.Unit("timers.target.wants")));
        ASSERT_TRUE(
            QFile::link(folders.Unit("tessaly-gone.timer"), folders.Unit("timers.target.wants/tessaly-gone.timer")));

        RecordingManager manager(running);
        const ScheduleOutcome outcome = RemoveSchedule("gone", folders.Units(), manager);
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_FALSE(QFile::exists(folders.Unit("tessaly-gone.service")));
        EXPECT_FALSE(QFile::exists(folders.Unit("tessaly-gone.timer")));
        EXPECT_FALSE(QFileInfo(folders.Unit("timers.target.wants/tessaly-gone.timer")).isSymLink());
        EXPECT_TRUE(QFile::exists(folders.Unit("tessaly-kept.service")));
        EXPECT_TRUE(QFile::exists(folders.Unit("tessaly-kept.timer")));
        if (running)
            EXPECT_EQ(manager.calls, QStringList({"disable --now tessaly-gone.timer", "daemon-reload"}));
        else
            EXPECT_TRUE(manager.calls.isEmpty());

        const ScheduleOutcome again = RemoveSchedule("gone", folders.Units(), manager);
        EXPECT_FALSE(again.ok);
        EXPECT_TRUE(again.error.contains("No schedule 'gone'")) << again.error.toStdString();
    }
}

TEST(Schedule, TheHarvestsOptionsAreKeptAsGivenWithFilesMadeAbsolute)
{
    const QString here = QDir::currentPath();
    const QString url = QStringLiteral("http://127.0.0.1:1/kijiji/?q=a%20b");
    const struct {
        QStringList args;
        QStringList harvest;
    } cases[] = {
        {{"--schedule", "a", "--every", "daily", "--site", "kijiji", "--url", url}, {"--site", "kijiji", "--url", url}},
        // The option forms QCommandLineParser takes, each written as --name value.
        {{"-site", "kijiji", "--url=" + url, "--schedule=a", "--every", "hourly", "--output=out.csv", "--quiet"},
         {"--site", "kijiji", "--url", url, "--output", here + "/out.csv", "--quiet"}},
        {{"--schedule", "a", "--print-schedule", "--every", "daily", "--site", "kijiji", "--url", url, "--output", "-",
          "--store", "../s.sqlite", "--interval", "30", "--new-only"},
         {"--site", "kijiji", "--url", url, "--output", "-", "--store",
          QFileInfo(here + "/../s.sqlite").absoluteFilePath(), "--interval", "30", "--new-only"}},
        {{"--schedule", "a", "--every", "daily", "--site", "kijiji", "--url", url, "--output", "/abs/x y.jsonl",
          "--notify-url", "https://h.example/x?y=%41"},
         {"--site", "kijiji", "--url", url, "--output", "/abs/x y.jsonl", "--notify-url", "https://h.example/x?y=%41"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = ParseCommandLine(QStringList{"tessaly-harvest"} + c.args);
        ASSERT_EQ(line.action, CommandLine::Schedule) << line.text.toStdString();
        EXPECT_EQ(line.schedule.name, "a");
        EXPECT_EQ(line.harvestArguments, c.harvest);
        // What the timer runs means the same harvest.
        const CommandLine again = ParseCommandLine(QStringList{"tessaly-harvest"} + line.harvestArguments);
        ASSERT_EQ(again.action, CommandLine::Run) << again.text.toStdString();
        EXPECT_EQ(again.options.url, line.options.url);
        EXPECT_EQ(again.options.siteKey, line.options.siteKey);
        EXPECT_EQ(QFileInfo(again.options.output).absoluteFilePath(),
                  QFileInfo(line.options.output).absoluteFilePath());
        EXPECT_EQ(again.options.notifyUrl, line.options.notifyUrl);
    }
}

// Sets environment variables for one scope and puts them back after it.
class ScopedEnvironment {
public:
    void Set(const char* name, const QByteArray& value)
    {
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name)
    {
        Remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void Remember(const char* name)
    {
        saved_.push_back(
            {name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST(Schedule, AUserManagerIsFoundByItsPrivateSocket)
{
    UnitFolders folders;
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", folders.Runtime().toUtf8());
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // Nothing there: no manager answers (systemctl, when installed, finds
    // none to ask).
    UserManager manager;
    EXPECT_FALSE(manager.Running());
    // The socket a running user manager keeps.
    ASSERT_TRUE(QDir().mkpath(folders.Runtime() + "/systemd"));
    QFile socket(folders.Runtime() + "/systemd/private");
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    EXPECT_TRUE(manager.Running());
}

// The program as a user runs it.

TEST(ScheduleProgram, WritesUnitsThatRunTheSameHarvestWithNewOnlyAndTheStore)
{
    UnitFolders folders;
    const QString url = QStringLiteral("http://127.0.0.1:8780/kijiji/search?q=divano%20letto&sort=date");
    QDir().mkpath(folders.Root() + "/work dir");
    HarvestProcess p;
    p.process.setWorkingDirectory(folders.Root() + "/work dir");
    // A relative output file is the one beside the command, wherever
    // systemd starts the run.
    const QStringList harvest = {"--site",
                                 "kijiji",
                                 "--url",
                                 url,
                                 "--interval",
                                 "7",
                                 "--output",
                                 "my $leads.jsonl",
                                 "--notify",
                                 "--notify-url",
                                 "http://127.0.0.1:9/hook?a=1&b=%41"};
    ASSERT_EQ(p.Run(QStringList{"--schedule", "kijiji-morning", "--every", "Mon..Fri 07:30"} + harvest,
                    folders.Environment(), 60000),
              0)
        << p.err.toStdString();
    // No user manager here: the two commands are told.
    EXPECT_TRUE(p.out.contains("systemctl --user daemon-reload\n")) << p.out.toStdString();
    EXPECT_TRUE(p.out.contains("systemctl --user enable --now tessaly-kijiji-morning.timer\n")) << p.out.toStdString();

    const QString service = folders.Unit("tessaly-kijiji-morning.service");
    const QString timer = folders.Unit("tessaly-kijiji-morning.timer");
    ASSERT_TRUE(QFile::exists(service));
    ASSERT_TRUE(QFile::exists(timer));
    EXPECT_TRUE(ReadText(timer).contains("\nOnCalendar=Mon..Fri 07:30\n")) << ReadText(timer).toStdString();
    ExpectVerified(folders, {service, timer});

    const QString output = folders.Root() + "/work dir/my $leads.jsonl";
    const QString store = folders.Root() + "/leads.sqlite"; // TESSALY_DATA_DIR is the folder
    const QStringList expected =
        QStringList{QFileInfo(HarvestProgram()).canonicalFilePath()} + QStringList{"--site",
                                                                                   "kijiji",
                                                                                   "--url",
                                                                                   url,
                                                                                   "--interval",
                                                                                   "7",
                                                                                   "--output",
                                                                                   output,
                                                                                   "--notify",
                                                                                   "--notify-url",
                                                                                   "http://127.0.0.1:9/hook?a=1&b=%41",
                                                                                   "--new-only",
                                                                                   "--store",
                                                                                   store};
    EXPECT_EQ(SystemdExecStart(folders, "tessaly-kijiji-morning.service"), expected);
    // The settings and data folders of the scheduling shell go along.
    const QString unit = ReadText(service);
    EXPECT_TRUE(unit.contains(QStringLiteral("Environment=\"TESSALY_SETTINGS_DIR=%1\"\n").arg(folders.Root())))
        << unit.toStdString();

    // The command the timer runs is one the program takes.
    const CommandLine scheduled = ParseCommandLine(expected);
    EXPECT_EQ(scheduled.action, CommandLine::Run) << scheduled.text.toStdString();
    EXPECT_EQ(scheduled.options.url, url);
    EXPECT_EQ(scheduled.options.output, output);
    EXPECT_TRUE(scheduled.options.notify);

    // Scheduling the same name again replaces the units.
    HarvestProcess again;
    ASSERT_EQ(again.Run({"--schedule", "kijiji-morning", "--every", "hourly", "--site", "kijiji", "--url", url},
                        folders.Environment(), 60000),
              0)
        << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("replaced " + service.toUtf8())) << again.out.toStdString();
    EXPECT_TRUE(ReadText(timer).contains("\nOnCalendar=hourly\n"));

    HarvestProcess remove;
    ASSERT_EQ(remove.Run({"--unschedule", "kijiji-morning"}, folders.Environment(), 30000), 0)
        << remove.err.toStdString();
    EXPECT_FALSE(QFile::exists(service));
    EXPECT_FALSE(QFile::exists(timer));
    HarvestProcess removeAgain;
    EXPECT_EQ(removeAgain.Run({"--unschedule", "kijiji-morning"}, folders.Environment(), 30000), 1);
    EXPECT_TRUE(removeAgain.err.contains("No schedule 'kijiji-morning'")) << removeAgain.err.toStdString();
}

TEST(ScheduleProgram, PrintScheduleWritesNothing)
{
    UnitFolders folders;
    HarvestProcess p;
    ASSERT_EQ(p.Run({"--schedule", "look", "--every", "daily", "--print-schedule", "--site", "bakeca", "--url",
                     "http://127.0.0.1:1/bakeca/", "--new-only"},
                    folders.Environment(), 30000),
              0)
        << p.err.toStdString();
    EXPECT_TRUE(p.out.startsWith("# tessaly-look.service\n")) << p.out.toStdString();
    EXPECT_TRUE(p.out.contains("\n# tessaly-look.timer\n")) << p.out.toStdString();
    EXPECT_TRUE(p.out.contains("\nOnCalendar=daily\n")) << p.out.toStdString();
    // --new-only given once stays once.
    EXPECT_EQ(p.out.count("\"--new-only\""), 1) << p.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.Units()));
}

TEST(ScheduleProgram, BadNamesAndTimesAreUsageErrors)
{
    UnitFolders folders;
    const QStringList harvest = {"--site", "kijiji", "--url", "http://127.0.0.1:1/kijiji/"};
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {QStringList{"--schedule", "a b", "--every", "daily"} + harvest, "Bad schedule name 'a b'"},
        {QStringList{"--schedule", "../../evil", "--every", "daily"} + harvest, "Bad schedule name"},
        {QStringList{"--schedule", "", "--every", "daily"} + harvest, "Bad schedule name"},
        {QStringList{"--schedule", "ok", "--every", "Mon..Fri 25:30"} + harvest, "Bad --every 'Mon..Fri 25:30'"},
        {QStringList{"--schedule", "ok", "--every", "daily\n[Service]"} + harvest, "Bad --every"},
        {QStringList{"--schedule", "ok"} + harvest, "--schedule needs --every"},
        {QStringList{"--every", "daily"} + harvest, "--every goes with --schedule"},
        {QStringList{"--print-schedule"} + harvest, "--print-schedule goes with --schedule"},
        {QStringList{"--schedule", "ok", "--every", "daily", "--site", "kijiji"}, "--url is missing"},
        {QStringList{"--schedule", "ok", "--every", "daily", "--notify-url", "ftp://x/"} + harvest, "--notify-url"},
        {{"--unschedule", "a/b"}, "Bad schedule name 'a/b'"},
        {{"--unschedule", "ok", "--site", "kijiji"}, "--unschedule takes no other option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        HarvestProcess p;
        EXPECT_EQ(p.Run(c.args, folders.Environment(), 30000), 2);
        EXPECT_TRUE(p.err.contains(c.says)) << p.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folders.Units()));
    }
}
