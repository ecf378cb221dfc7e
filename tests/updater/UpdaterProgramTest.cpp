/*
 * Tests the updater in two ways: by launching the built Updater program as a child process, and by
 * driving an UpdaterWindow in-process and reading its controls by object name. Each fixture
 * instance owns a loopback HTTP server. Its handler first calls the optional onRequest_ hook and
 * then answers from routes_, or with 404 for any unknown path. The server runs on the test thread,
 * so every wait goes through RunUntil to keep the event loop serving requests. Window tests wait
 * for updateRunDone before checking the log, the progress bar and the buttons.
 */
#include "gui/updater/UpdaterWindow.h"
#include "UpdaterTestSupport.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

namespace {

using tessaly::HttpRequest;
using tessaly::HttpResponse;
using tessaly::updater::CommandLine;
using tessaly::updater::UpdaterWindow;

// Path of the built Updater binary, taken from the TESSALY_BINARY_DIR environment variable, which
// must be set before the tests run.
QString UpdaterProgram()
{
    return QString::fromLocal8Bit(qgetenv("TESSALY_BINARY_DIR")) + QStringLiteral("/bin/Updater");
}

class UpdaterProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Listen());
        ASSERT_TRUE(tempRoot_.isValid());
        // Without this the application would quit when the last tested window closes. The Close
        // case hides its window, and later checks still need the event loop.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Every route key starts with this /upd/ prefix, so a request for "mainappupdate.inf" arrives
    // as "/upd/mainappupdate.inf".
    QString BaseUrl() const { return QString::fromUtf8(server_.BaseUrl() + "/upd/"); }

    // Runs the real program and waits for it to end by itself.
    bool RunProgram(QProcess& process, const QStringList& args)
    {
        // Starts from the real environment and points TMPDIR at this test's temporary directory.
        // The offscreen platform lets the child run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tempRoot_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        bool finished = false;
        // The flag is only set while RunUntil spins this thread's event loop, because the finished
        // signal is delivered through it.
        QObject::connect(&process, &QProcess::finished, [&] { finished = true; });
        process.start(UpdaterProgram(), args);
        // Fails fast when the binary cannot be launched, instead of waiting for a finish that
        // never comes.
        if (!process.waitForStarted())
            return false;
        // The server shares this thread, so the wait keeps the event loop running.
        return tessaly::test::RunUntil([&] { return finished; });
    }

    // Responses keyed by exact request path. Each test fills it before the program or window asks
    // for anything.
    std::map<QByteArray, HttpResponse> routes_;
    // Runs on every request before a response is chosen, which lets a test react the moment a
    // fetch reaches the server.
    std::function<void(const HttpRequest&)> onRequest_;
    tessaly::LoopbackHttpServer server_{[this](const HttpRequest& r) {
        if (onRequest_)
            onRequest_(r);
        const auto it = routes_.find(r.path);
        return it == routes_.end() ? HttpResponse::Text(404, "missing") : it->second;
    }};
    QTemporaryDir tempRoot_;
};

// Each argument list lacks one of the three values (URL, version, kind) or leaves one empty. The
// program must still exit normally with code 0 and make no request, even though a valid inf file
// is served.
TEST_F(UpdaterProgramTest, IncompleteCommandLineEndsAtOnceWithoutNetwork)
{
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, "[APPLICATION]\nVersion=9\n");
    const QStringList cases[] = {
        {}, {BaseUrl()}, {BaseUrl(), "2.02"}, {BaseUrl(), "", "A"}, {"", "2.02", "A"}, {BaseUrl(), "2.02", ""},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess process;
        ASSERT_TRUE(RunProgram(process, args));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    // Let any connection attempt reach the server before looking.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server_.Requests().isEmpty());
}

// The inf file gives SourcePath with a backslash, and the second request shows it is fetched as
// /upd/dl/setup.sh. The marker is polled after the program exits because the installer may write
// it later.
TEST_F(UpdaterProgramTest, WholeRunStartsTheInstallerAndEnds)
{
    const QString marker = tempRoot_.filePath("installer-ran");
    routes_["/upd/mainappupdate.inf"] =
        HttpResponse::Text(200, "[APPLICATION]\r\nName=Tessaly\r\nVersion=2.1\r\nSourcePath=dl\\setup.sh\r\n"
                                "TargetPath=setup.sh\r\n");
    routes_["/upd/dl/setup.sh"] = HttpResponse::Text(200, tessaly::test::MarkerScript(marker));
    QProcess process;
    ASSERT_TRUE(RunProgram(process, {BaseUrl(), "2.02", "A"}));
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(tessaly::test::RunUntil([&] { return QFileInfo::exists(marker); }));
    // Exactly two requests are expected: the inf file, then the script.
    ASSERT_EQ(server_.Requests().size(), 2);
    EXPECT_EQ(server_.Requests()[1].path, "/upd/dl/setup.sh");
}

// The window's child `name`, of type T; a missing or mistyped control ends
// the test with its name rather than crashing it.
template <typename T>
T* Named(const QWidget& window, const char* name)
{
    // findChild searches recursively and matches both name and type, so a control with the right
    // name but the wrong type also gives null.
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control named ") + name);
    return child;
}

// The window's controls, found by their object names.
struct Controls {
    // Any missing control makes Named throw here, and gtest reports the uncaught exception as a
    // test failure.
    explicit Controls(const QWidget& w)
        : log(Named<QPlainTextEdit>(w, "log")),
          progress(Named<QProgressBar>(w, "progress")),
          stopButton(Named<QPushButton>(w, "stopButton")),
          closeButton(Named<QPushButton>(w, "closeButton"))
    {
    }
    QPlainTextEdit* log;
    QProgressBar* progress;
    QPushButton* stopButton;
    QPushButton* closeButton;
};

class UpdaterWindowTest : public UpdaterProgramTest {
protected:
    // Shows the window and waits for the update run it starts to return.
    void ShowAndRun(UpdaterWindow& window)
    {
        bool done = false;
        // Connected before show, so a run that finishes quickly still sets the flag.
        QObject::connect(&window, &UpdaterWindow::updateRunDone, [&] { done = true; });
        window.show();
        ASSERT_TRUE(tessaly::test::RunUntil([&] { return done; }));
    }
    // Directory handed to each window as its updater directory; it is separate from the child
    // program's TMPDIR.
    QTemporaryDir updaterDir_;
};

TEST_F(UpdaterWindowTest, DesignedState)
{
    // Checks the designed layout straight after construction, without showing the window.
    UpdaterWindow window(CommandLine{BaseUrl(), 2.02f, "x"}, updaterDir_.path());
    const Controls ui(window);
    EXPECT_EQ(window.windowTitle(), "Live Update");
    EXPECT_EQ(window.size(), QSize(420, 300));
    EXPECT_EQ(Named<QLabel>(window, "logCaption")->text(), "Status:");
    EXPECT_EQ(ui.stopButton->text(), "Stop");
    EXPECT_EQ(ui.closeButton->text(), "Close");
    EXPECT_TRUE(ui.log->isReadOnly());
    EXPECT_EQ(ui.progress->minimum(), 0);
    EXPECT_EQ(ui.progress->maximum(), 100);
    EXPECT_EQ(ui.progress->value(), 0);
}

// Neither lowercase "a" and "b" nor "Z" leads to a request, even though both inf files are served.
TEST_F(UpdaterWindowTest, UnknownKindStaysOpenWithAnEmptyLog)
{
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, "[APPLICATION]\nVersion=9\n");
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, "[QUORIN]\nVersion=9\n");
    for (const char* kind : {"a", "b", "Z"}) {
        SCOPED_TRACE(kind);
        UpdaterWindow window(CommandLine{BaseUrl(), 2.02f, kind}, updaterDir_.path());
        const Controls ui(window);
        ShowAndRun(window);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(ui.log->toPlainText().isEmpty());
        EXPECT_TRUE(ui.stopButton->isEnabled());
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(UpdaterWindowTest, NoUpdateDisablesStop)
{
    // The served version equals the 2.02f given on the command line, so the window reports that
    // there is no update.
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, "[QUORIN]\nVersion=2.02\n");
    UpdaterWindow window(CommandLine{BaseUrl(), 2.02f, "B"}, updaterDir_.path());
    const Controls ui(window);
    ShowAndRun(window);
    EXPECT_EQ(ui.log->toPlainText(), "Checking updates...\nThere are no updates for this product!");
    EXPECT_FALSE(ui.stopButton->isEnabled());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(UpdaterWindowTest, StopAndCloseButtonsDuringTheFirstFetch)
{
    // A 64 KiB body sent with a 5 ms delay per chunk keeps the first fetch running long enough for
    // the button press to land during it.
    HttpResponse slow = HttpResponse::Text(200, "[APPLICATION]\nVersion=9\n" + QByteArray(64 * 1024, ';'));
    slow.chunkDelayMs = 5;
    routes_["/upd/mainappupdate.inf"] = slow;
    struct Case {
        const char* name;
        bool pressClose;
        QString log;
    };
    const Case cases[] = {
        {"Stop", false, "Checking updates...\nUpdate stopped by user!"},
        {"Close", true, "Checking updates..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterWindow window(CommandLine{BaseUrl(), 2.02f, "A"}, updaterDir_.path());
        const Controls ui(window);
        QPushButton* button = c.pressClose ? ui.closeButton : ui.stopButton;
        // Press the button as soon as the request has reached the server.
        onRequest_ = [button](const HttpRequest&) { QTimer::singleShot(0, button, [button] { button->click(); }); };
        ShowAndRun(window);
        // Cleared so the hook does not outlive this iteration's button.
        onRequest_ = nullptr;
        // Stop adds a log line and leaves the window open. Close hides the window and adds
        // nothing, and in both cases Stop ends up disabled.
        EXPECT_EQ(ui.log->toPlainText(), c.log);
        EXPECT_FALSE(ui.stopButton->isEnabled());
        EXPECT_EQ(window.isVisible(), !c.pressClose);
    }
}

} // namespace
