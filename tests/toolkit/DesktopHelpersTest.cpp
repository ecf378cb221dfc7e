// Desktop helpers: waiting with a live event loop, the default browser, the
// documents folder.
#include "core/toolkit/DesktopHelpers.h"
#include "FakeBrowser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <map>
#include <optional>

using namespace tessaly;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    ~EnvGuard()
    {
        // Each variable gets back the value it had before its first Set, and a variable that was
        // unset before is unset again.
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }
    void Set(const char* name, const QByteArray& value)
    {
        // Only the first Set of a name records the old value, so setting the same variable twice
        // still puts back the value from before the test.
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        qputenv(name, value);
    }

private:
    // A nullopt entry marks a variable that was not set at all.
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A stand-in browser: writes its argument count and each argument on a line
// of its own into `record`.
QString WriteRecordingScript(const QString& path, const QString& record)
{
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The record is written to a .tmp file and then moved into place, so AwaitFile, which waits
    // only for the name to exist, never reads it half written.
    script.write("#!/bin/sh\n"
                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                 record.toUtf8() + ".tmp'\n/bin/mv '" + record.toUtf8() + ".tmp' '" + record.toUtf8() + "'\n");
    script.close();
    // The script must be executable by its owner to be started as a browser.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Waits (pumping events) until the file exists, up to 20 s.
QByteArray AwaitFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < 20000)
        WaitMs(20);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// ---- WaitMs --------------------------------------------------------------------

TEST(WaitMs, ZeroAndNegativePumpOnceAndReturn)
{
    // Both values must run the already queued zero-delay timer but return long before the 1000 ms
    // timer.
    for (int ms : {0, -5}) {
        bool ran = false;
        bool late = false;
        QTimer::singleShot(0, qApp, [&] { ran = true; });
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] { late = true; });
        later.start(1000);
        WaitMs(ms);
        EXPECT_TRUE(ran) << ms;
        EXPECT_FALSE(late) << ms; // returned without waiting for the later timer
    }
}

TEST(WaitMs, WaitsAtLeastTheTimeAndKeepsEventsFlowing)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    bool stopRequested = false;
    QTimer::singleShot(100, qApp, [&] { stopRequested = true; });

    // A timer due just before the end of the wait has fired by its return.
    bool nearTheEnd = false;
    QTimer nearEnd;
    nearEnd.setSingleShot(true);
    // A precise timer keeps the 340 ms timeout from being pushed past the end of the 400 ms wait
    // by coarse timer slack.
    nearEnd.setTimerType(Qt::PreciseTimer);
    QObject::connect(&nearEnd, &QTimer::timeout, [&] { nearTheEnd = true; });
    nearEnd.start(340);
    WaitMs(400);
    EXPECT_TRUE(nearTheEnd);
    EXPECT_TRUE(stopRequested);
    EXPECT_GE(ticks, 5);
}

TEST(WaitMs, OuterQuitDoesNotShortenTheWait)
{
    // If WaitMs ran a loop that this exit request could end, the wait would stop at about 50 ms
    // and the 250 ms timer would not have fired.
    QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
    bool nearTheEnd = false;
    QTimer nearEnd;
    nearEnd.setSingleShot(true);
    nearEnd.setTimerType(Qt::PreciseTimer);
    QObject::connect(&nearEnd, &QTimer::timeout, [&] { nearTheEnd = true; });
    nearEnd.start(250);
    WaitMs(300);
    EXPECT_TRUE(nearTheEnd);
}

// ---- StoppableWait -------------------------------------------------------------

// A ten-minute wait: if Interrupt did not end it, the test would hang and
// time out instead of passing.
constexpr int kLongWaitMs = 600000;

TEST(StoppableWait, InterruptEndsTheWaitAndReportsIt)
{
    StoppableWait wait;
    bool waitingInside = false;
    // From a timer that fires while the wait sleeps, and from an event that
    // is already pending when the wait starts.
    for (int delay : {50, 0}) {
        // A delay of 0 makes the interrupt an event that is already pending when Wait starts; 50
        // fires while it sleeps. Wait returns false when interrupted.
        QTimer::singleShot(delay, qApp, [&] {
            waitingInside = wait.Waiting();
            wait.Interrupt();
        });
        EXPECT_FALSE(wait.Wait(kLongWaitMs)) << delay;
        EXPECT_TRUE(waitingInside) << delay;
        EXPECT_FALSE(wait.Waiting()) << delay;
    }
}

TEST(StoppableWait, RunsOutWithEventsFlowingAndAnEarlierInterruptDoesNotCount)
{
    StoppableWait wait;
    // An Interrupt made while nothing waits must not end the next wait early. Running out returns
    // true, even for a wait of 0 ms.
    wait.Interrupt(); // nothing was waiting
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    EXPECT_TRUE(wait.Wait(120));
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(wait.Wait(0));
}

TEST(StoppableWait, InterruptEndsNestedWaitsToo)
{
    StoppableWait wait;
    std::optional<bool> inner;
    // The inner Wait runs inside the outer one; a single Interrupt from inside the inner one must
    // make both return false.
    QTimer::singleShot(20, qApp, [&] {
        QTimer::singleShot(20, qApp, [&] { wait.Interrupt(); });
        inner = wait.Wait(kLongWaitMs);
    });
    EXPECT_FALSE(wait.Wait(kLongWaitMs));
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(*inner);
}

// ---- OpenUrlInBrowser ----------------------------------------------------------

TEST(OpenUrlInBrowser, BrowserVariableGetsTheUrlAsOneArgumentWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath("args.txt");
    const QString script = WriteRecordingScript(dir.filePath("fake browser"), record);
    // Spaces, quotes, ';', '&', '$(...)', back-quotes and a '*' would all be
    // taken apart or run by a shell.
    const std::string url = "http://example.com/a b?q=\"x\"&r='y';touch " + dir.filePath("pwned").toStdString() +
                            ";$(touch " + dir.filePath("pwned2").toStdString() + ")`id` *";

    EnvGuard env;
    env.Set("BROWSER", script.toUtf8());
    // The URL holds spaces, quotes, ';', '&', a command substitution, back-quotes and '*'. The
    // record must show exactly one argument equal to the URL, and neither marker file may exist.
    EXPECT_TRUE(OpenUrlInBrowser(url));
    EXPECT_EQ(AwaitFile(record).toStdString(), "1\n" + url + "\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned2")));
}

TEST(OpenUrlInBrowser, FirstUsableEntryOfTheBrowserListWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath("args.txt");
    WriteRecordingScript(dir.filePath("stand-in"), record);

    EnvGuard env;
    env.Set("PATH", dir.path().toUtf8());
    // The options and the "%s" placeholder of an entry are not passed on.
    env.Set("BROWSER", "no-such-browser-here:stand-in --new-window %s:/bin/false");
    // PATH holds only the temporary directory. The first entry of the colon-separated list is not
    // found there, and the second runs the script by name; its "--new-window" and "%s" do not
    // reach the script.
    EXPECT_TRUE(OpenUrlInBrowser("http://example.com/"));
    EXPECT_EQ(AwaitFile(record).toStdString(), "1\nhttp://example.com/\n");
}

TEST(OpenUrlInBrowser, XdgOpenFromPathWhenNoBrowserVariable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath("args.txt");
    WriteRecordingScript(dir.filePath("xdg-open"), record);

    EnvGuard env;
    env.Set("PATH", dir.path().toUtf8());
    // With BROWSER empty, the xdg-open found on PATH is used instead.
    env.Set("BROWSER", "");
    EXPECT_TRUE(OpenUrlInBrowser("https://example.org/x?y=1"));
    EXPECT_EQ(AwaitFile(record).toStdString(), "1\nhttps://example.org/x?y=1\n");
}

TEST(OpenUrlInBrowser, NoBrowserCommandGivesFalse)
{
    QTemporaryDir emptyDir;
    ASSERT_TRUE(emptyDir.isValid());
    EnvGuard env;
    env.Set("BROWSER", "");
    // With nothing on PATH and no browser list the call fails. In the second case every listed
    // entry names a program that does not exist.
    env.Set("PATH", "");
    EXPECT_FALSE(OpenUrlInBrowser("http://example.com/"));

    env.Set("PATH", emptyDir.path().toUtf8());
    env.Set("BROWSER", "no-such-browser-here:" + emptyDir.filePath("missing").toUtf8());
    EXPECT_FALSE(OpenUrlInBrowser("http://example.com/"));
}

// Addresses harvested from pages: what a hostile page could put in a row.
const char* const kNotWebAddresses[] = {
    "javascript:alert(1)",
    "JavaScript://example.com/%0Aalert(1)",
    "file:///etc/passwd",
    "FILE://localhost/etc/passwd",
    "--help=x",
    "-new-window http://example.com/",
    "ftp://example.com/f",
    "data:text/html,<b>x</b>",
    "about:blank",
    "mailto:a@example.com",
    "//example.com/scheme-relative",
    "example.com/no-scheme",
    "http://",
    "http:///etc/passwd",
    "http:example.com",
    "https://exa mple.com/",
    "",
    "   ",
};

const char* const kWebAddresses[] = {
    "http://example.com/", "https://example.org/x?y=1", "HTTP://EXAMPLE.COM/A",
    "HtTpS://a.example",   "http://127.0.0.1:8080/p",   "https://[::1]/v6",
};

TEST(IsWebAddress, OnlyHttpAndHttpsWithAHost)
{
    for (const char* url : kNotWebAddresses)
        EXPECT_FALSE(IsWebAddress(url)) << url;
    for (const char* url : kWebAddresses)
        EXPECT_TRUE(IsWebAddress(url)) << url;
    // Whitespace around the address is ignored.
    EXPECT_TRUE(IsWebAddress(" \t http://example.com/ \n"));
}

TEST(OpenUrlInBrowser, StartsNothingForAnAddressThatIsNotHttp)
{
    tessaly::testing::FakeBrowser browser;
    ASSERT_TRUE(browser.IsValid());
    for (const char* url : kNotWebAddresses)
        EXPECT_FALSE(OpenUrlInBrowser(url)) << url;
    // Starts are detached: one that should not have happened would show up
    // by the time this later one has.
    EXPECT_TRUE(OpenUrlInBrowser("  https://example.org/a b?c=\"d\"  \n"));
    EXPECT_EQ(browser.AwaitStarts(1), (std::vector<std::vector<std::string>>{{"https://example.org/a b?c=\"d\""}}));
}

TEST(OpenUrlInBrowser, WebAddressesArriveAsOneArgument)
{
    for (const char* url : kWebAddresses) {
        // Each address gets a fresh browser and must arrive unchanged, with the case of its scheme
        // kept, as the only argument.
        tessaly::testing::FakeBrowser browser;
        ASSERT_TRUE(browser.IsValid());
        EXPECT_TRUE(OpenUrlInBrowser(url)) << url;
        EXPECT_EQ(browser.AwaitStarts(1), (std::vector<std::vector<std::string>>{{url}})) << url;
    }
}

// ---- GetMyDocumentsFolder -------------------------------------------------------

TEST(GetMyDocumentsFolder, IsTheDocumentsLocation)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    EnvGuard env;
    env.Set("HOME", home.path().toUtf8());
    // HOME and XDG_CONFIG_HOME point into an empty temporary home, so the folder comes out as
    // Documents under it and the user's real folder settings play no part.
    env.Set("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    const std::string folder = GetMyDocumentsFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    EXPECT_EQ(folder, home.filePath("Documents").toStdString());
}

TEST(GetMyDocumentsFolder, EmptyLocationFails)
{
    try {
        // An empty location must throw std::runtime_error with exactly this message; a non-empty
        // path comes back unchanged.
        detail::DocumentsFolderOrThrow(QString());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find MyDocuments folder location.");
    }
    EXPECT_EQ(detail::DocumentsFolderOrThrow(QStringLiteral("/home/u/Dokumente")), "/home/u/Dokumente");
}
