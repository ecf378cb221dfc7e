/*
 * Tests UpdateRunner against a loopback server whose answers are looked up by request path in
 * routes_. A runner gets a base URL, an installed version and a kind. Kind "A" reads
 * mainappupdate.inf into a temporary file and downloads the installer into a fresh private folder
 * under TMPDIR. Kind "B" keeps quorinupdate.inf beside the updater and replaces the file named by
 * TargetPath there. FakeView records log lines, the gauge, the stop button and window closes, and
 * its onGauge hook lets a test call Stop or Abort in the middle of a transfer.
 */
#include "core/updater/UpdateRunner.h"
#include "UpdaterTestSupport.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <map>

namespace {

using tessaly::HttpRequest;
using tessaly::HttpResponse;
using tessaly::updater::CommandLine;
using tessaly::updater::UpdateRunner;
namespace LogText = tessaly::updater::LogText;

// Log lines are taken from LogText, so these tests keep matching when the wording changes.
const QString kChecking = LogText::Checking;
const QString kNoUpdates = LogText::NoUpdates;
const QString kCompleted = LogText::Completed;
const QString kConnectionError = LogText::ConnectionError;
const QString kStopped = LogText::StoppedByUser;

// onGauge runs after each gauge update, so a test can act at a chosen point of a download.
class FakeView : public tessaly::updater::IUpdateView {
public:
    void AddLogLine(const QString& line) override { log << line; }
    void SetGauge(qint64 value, qint64 maximum) override
    {
        gaugeValue = value;
        gaugeMaximum = maximum;
        if (onGauge)
            onGauge(value, maximum);
    }
    void SetStopEnabled(bool enabled) override { stopEnabled = enabled; }
    void CloseWindow() override { ++closed; }

    QStringList log;
    // Set to -1 so a test can tell whether the runner ever set the gauge.
    qint64 gaugeValue = -1;
    qint64 gaugeMaximum = -1;
    // Starts true so the tests can see whether the runner disabled it. Runs of other kinds leave
    // it untouched.
    bool stopEnabled = true;
    int closed = 0;
    std::function<void(qint64, qint64)> onGauge;
};

// Builds a description with CRLF lines: the section, Name, Version, SourcePath and TargetPath.
// extra is appended as given, for example a SHA256 line.
QByteArray Description(const char* section, const QByteArray& version, const QByteArray& source,
                       const QByteArray& target, const QByteArray& extra = {})
{
    return "[" + QByteArray(section) + "]\r\nName=Tessaly\r\nVersion=" + version + "\r\nSourcePath=" + source +
           "\r\nTargetPath=" + target + "\r\n" + extra;
}

class UpdateRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempRoot_.isValid());
        ASSERT_TRUE(updaterDir_.isValid());
        // Temporary descriptions and private folders land in tempRoot_, which the tests list to
        // check that nothing is left behind.
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempRoot_.path().toUtf8());
        ASSERT_TRUE(server_.Listen());
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp_); }

    // The runner works against "/upd/" on the server and treats updaterDir_ as its own folder.
    // With recordStarts, the program starter only records the path and reports success, so nothing
    // runs. Without it, the runner's own start is used.
    std::unique_ptr<UpdateRunner> MakeRunner(const QString& kind, float installed = 2.02f, bool recordStarts = true)
    {
        auto runner = std::make_unique<UpdateRunner>(
            view_, CommandLine{QString::fromUtf8(server_.BaseUrl() + "/upd/"), installed, kind}, updaterDir_.path());
        if (recordStarts)
            runner->SetProgramStarter([this](const QString& path) {
                started_ << path;
                return true;
            });
        return runner;
    }

    // Paths of every request the server has seen since it was last cleared.
    QStringList RequestedPaths() const
    {
        QStringList paths;
        for (const HttpRequest& r : server_.Requests())
            paths << QString::fromUtf8(r.path);
        return paths;
    }

    QTemporaryDir tempRoot_;
    QTemporaryDir updaterDir_;
    QByteArray savedTmp_;
    // Maps a request path to its response. Any path not listed gets a 404.
    std::map<QByteArray, HttpResponse> routes_;
    tessaly::LoopbackHttpServer server_{[this](const HttpRequest& r) {
        const auto it = routes_.find(r.path);
        return it == routes_.end() ? HttpResponse::Text(404, "missing") : it->second;
    }};
    FakeView view_;
    QStringList started_;
};

TEST_F(UpdateRunnerTest, NoNewerVersionDownloadsNothing)
{
    struct Case {
        const char* name;
        QByteArray description;
    };
    const Case cases[] = {
        {"same", Description("APPLICATION", "2.02", "setup.sh", "setup.sh")},
        {"same, more digits", Description("application", "2.020", "setup.sh", "setup.sh")},
        {"lower", Description("APPLICATION", "1.5", "setup.sh", "setup.sh")},
        {"a word", Description("APPLICATION", "newest", "setup.sh", "setup.sh")},
        {"no Version", "[APPLICATION]\r\nSourcePath=setup.sh\r\nTargetPath=setup.sh\r\n"},
        {"wrong section", Description("QUORIN", "9.0", "setup.sh", "setup.sh")},
        {"not an INI file", "<html>hello</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so the log and the stop state belong to this case only.
        view_ = FakeView();
        server_.ClearRequests();
        routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, c.description, "text/plain");
        auto runner = MakeRunner("A");
        // Run returns true even though nothing was downloaded.
        EXPECT_TRUE(runner->Run());
        EXPECT_EQ(view_.log, QStringList({kChecking, kNoUpdates}));
        EXPECT_EQ(RequestedPaths(), QStringList({"/upd/mainappupdate.inf"}));
        // The stop button is disabled once the run has ended.
        EXPECT_FALSE(view_.stopEnabled);
        EXPECT_EQ(view_.closed, 0);
    }
    EXPECT_TRUE(started_.isEmpty());
}

// Checks the method and the User-Agent and Accept headers that reach the server.
TEST_F(UpdateRunnerTest, RequestsLookLikeTheOriginalClient)
{
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "1.0", "a", "a"));
    MakeRunner("A")->Run();
    ASSERT_EQ(server_.Requests().size(), 1);
    const HttpRequest& r = server_.Requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.Header("accept"), "text/html, */*");
}

TEST_F(UpdateRunnerTest, WordAsInstalledVersionCountsAsZero)
{
    const auto parsed = tessaly::updater::ParseCommandLine({"http://h/", "word", "A"});
    ASSERT_TRUE(parsed.has_value());
    // A non-numeric installed version parses as 0, so any positive version such as 0.1 is newer
    // and gets downloaded.
    EXPECT_EQ(parsed->installedVersion, 0.0f);
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "0.1", "s", "setup.sh"));
    routes_["/upd/s"] = HttpResponse::Text(200, "#!/bin/sh\n");
    MakeRunner("A", parsed->installedVersion)->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 0.1...", kCompleted}));
}

TEST_F(UpdateRunnerTest, CommandLineNeedsThreeNonEmptyArguments)
{
    using tessaly::updater::ParseCommandLine;
    const QStringList incomplete[] = {
        {}, {"http://h/"}, {"http://h/", "2.02"}, {"", "2.02", "A"}, {"http://h/", "", "A"}, {"http://h/", "2.02", ""},
    };
    for (const QStringList& args : incomplete)
        EXPECT_FALSE(ParseCommandLine(args).has_value()) << args.join(' ').toStdString();
    // A fourth argument is ignored, and the version is read with the locale passed in, so "2.5"
    // gives 2.5 in English.
    const auto parsed = ParseCommandLine({"http://h/x/", "2.5", "B", "extra"}, QLocale(QLocale::English));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->updateBaseUrl, "http://h/x/");
    EXPECT_EQ(parsed->installedVersion, 2.5f);
    EXPECT_EQ(parsed->updateKind, "B");
}

TEST_F(UpdateRunnerTest, OtherKindsDoNothing)
{
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "9", "s", "t"));
    // Kinds must match exactly and in the same case. Anything other than "A" or "B" returns false
    // before logging or making any request.
    for (const char* kind : {"a", "b", "C", "AB"}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(MakeRunner(kind)->Run());
    }
    EXPECT_TRUE(view_.log.isEmpty());
    EXPECT_TRUE(view_.stopEnabled);
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST_F(UpdateRunnerTest, ApplicationUpdateLandsInAPrivateFolderAndStarts)
{
    // The padding makes the body 5000 bytes longer than the script, and the gauge must end at the
    // full size.
    const QByteArray installer = "#!/bin/sh\nexit 0\n" + QByteArray(5000, '#');
    routes_["/upd/mainappupdate.inf"] =
        HttpResponse::Text(200, Description("APPLICATION", "2.1", "files\\v2.1\\setup.sh", "setup.sh"));
    routes_["/upd/files/v2.1/setup.sh"] = HttpResponse::Text(200, installer, "application/octet-stream");

    auto runner = MakeRunner("A");
    runner->Run();

    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.1...", kCompleted}));
    EXPECT_EQ(RequestedPaths(), QStringList({"/upd/mainappupdate.inf", "/upd/files/v2.1/setup.sh"}));
    ASSERT_EQ(started_.size(), 1);
    const QFileInfo target(started_[0]);
    EXPECT_EQ(target.fileName(), "setup.sh");
    EXPECT_EQ(tessaly::test::ReadFile(target.filePath()), installer);
    // The runner gives the owner execute permission on the download.
    EXPECT_TRUE(target.permissions() & QFileDevice::ExeOwner);
    // A fresh folder of its own inside the temporary folder, closed to others.
    const QFileInfo folder(target.absolutePath());
    EXPECT_EQ(folder.absolutePath(), QDir(tempRoot_.path()).absolutePath());
    EXPECT_NE(folder.absoluteFilePath(), QDir(tempRoot_.path()).absolutePath());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // The description went after reading; nothing else was left.
    EXPECT_EQ(tessaly::test::Entries(tempRoot_.path()), QStringList({folder.fileName()}));
    // Value and maximum both end at the body length once the download is finished.
    EXPECT_EQ(view_.gaugeValue, installer.size());
    EXPECT_EQ(view_.gaugeMaximum, installer.size());
    EXPECT_EQ(view_.closed, 1);
}

TEST_F(UpdateRunnerTest, QuorinUpdateReplacesTheFileBesideTheUpdater)
{
    const QString target = updaterDir_.filePath("tools/quorin.sh");
    ASSERT_TRUE(QDir().mkpath(updaterDir_.filePath("tools")));
    // The old content is longer than the new, so the test also shows the file is truncated rather
    // than overwritten in place.
    ASSERT_TRUE(tessaly::test::WriteFile(target, "old contents that are longer than the new ones"));
    // A stale description beside the updater must be replaced by the fetched one and then removed
    // once the update is done.
    ASSERT_TRUE(tessaly::test::WriteFile(updaterDir_.filePath("quorinupdate.inf"), "stale"));
    routes_["/upd/quorinupdate.inf"] =
        HttpResponse::Text(200, Description("Quorin", "3.0", "q/quorin.sh", "tools\\quorin.sh"));
    routes_["/upd/q/quorin.sh"] = HttpResponse::Text(200, "new");

    MakeRunner("B")->Run();

    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 3.0...", kCompleted}));
    EXPECT_EQ(started_, QStringList({target}));
    EXPECT_EQ(tessaly::test::ReadFile(target), "new");
    EXPECT_FALSE(QFileInfo::exists(updaterDir_.filePath("quorinupdate.inf")));
    EXPECT_TRUE(tessaly::test::Entries(tempRoot_.path()).isEmpty());
}

TEST_F(UpdateRunnerTest, QuorinDescriptionStaysWhenNothingIsNewer)
{
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "1.0", "q", "q"));
    // When nothing is newer, the fetched description stays beside the updater exactly as it was
    // served.
    MakeRunner("B")->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, kNoUpdates}));
    EXPECT_EQ(tessaly::test::ReadFile(updaterDir_.filePath("quorinupdate.inf")),
              Description("QUORIN", "1.0", "q", "q"));
}

TEST_F(UpdateRunnerTest, ServerErrorsEndTheRunWithTheConnectionError)
{
    struct Case {
        const char* name;
        HttpResponse description;
        HttpResponse download;
        QStringList log;
    };
    // The response stops after 1000 of its 4000 bytes, so a short body must count as a connection
    // error too.
    HttpResponse broken = HttpResponse::Text(200, QByteArray(4000, 'x'));
    broken.dropAfter = 1000;
    const QByteArray offer = Description("QUORIN", "2.5", "dl/setup.sh", "setup.sh");
    const Case cases[] = {
        {"description 500", HttpResponse::Text(500, "boom"), {}, {kChecking, kConnectionError}},
        {"description 404", HttpResponse::Text(404, "gone"), {}, {kChecking, kConnectionError}},
        {"download 500",
         HttpResponse::Text(200, offer),
         HttpResponse::Text(500, "boom"),
         {kChecking, "Downloading version 2.5...", kConnectionError}},
        {"download cut short",
         HttpResponse::Text(200, offer),
         broken,
         {kChecking, "Downloading version 2.5...", kConnectionError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = FakeView();
        // An old description is written before each case. The folder must be empty afterwards, so
        // a failed run removes that file as well as any partial download.
        ASSERT_TRUE(tessaly::test::WriteFile(updaterDir_.filePath("quorinupdate.inf"), "old"));
        routes_["/upd/quorinupdate.inf"] = c.description;
        routes_["/upd/dl/setup.sh"] = c.download;
        MakeRunner("B")->Run();
        EXPECT_EQ(view_.log, c.log);
        EXPECT_FALSE(view_.stopEnabled);
        EXPECT_EQ(view_.closed, 0);
        // Neither a partial download nor the old description remains.
        EXPECT_TRUE(tessaly::test::Entries(updaterDir_.path()).isEmpty())
            << tessaly::test::Entries(updaterDir_.path()).join(", ").toStdString();
    }
    EXPECT_TRUE(started_.isEmpty());
}

TEST_F(UpdateRunnerTest, FailedApplicationDownloadLeavesNothingInTheTemporaryFolder)
{
    // No route serves "nothere", so the download gets a 404. The temporary description and the
    // private folder must both be removed.
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "2.5", "nothere", "a/b.sh"));
    MakeRunner("A")->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...", kConnectionError}));
    EXPECT_TRUE(tessaly::test::Entries(tempRoot_.path()).isEmpty())
        << tessaly::test::Entries(tempRoot_.path()).join(", ").toStdString();
    EXPECT_TRUE(started_.isEmpty());
}

TEST_F(UpdateRunnerTest, RedirectIsFollowed)
{
    routes_["/upd/mainappupdate.inf"] = HttpResponse::Redirect("/mirror/mainappupdate.inf");
    routes_["/mirror/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "2.5", "s", "s.sh"));
    // The description is redirected with a relative location and the installer with an absolute
    // one, and both must be followed.
    routes_["/upd/s"] = HttpResponse::Redirect(server_.BaseUrl() + "/mirror/s");
    routes_["/mirror/s"] = HttpResponse::Text(200, "payload");
    MakeRunner("A")->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...", kCompleted}));
    ASSERT_EQ(started_.size(), 1);
    EXPECT_EQ(tessaly::test::ReadFile(started_[0]), "payload");
}

// The limits, shortened: a silent or never-ending description fails the run
// like a broken connection; the installer has no overall limit.
TEST_F(UpdateRunnerTest, StalledTransfersEndWithTheConnectionErrorButAnInstallerMayTakeItsTime)
{
    // Sends one byte every 100 ms.
    const auto trickle = [](const QByteArray& body) {
        HttpResponse response = HttpResponse::Text(200, body, "text/plain");
        response.chunkSize = 1;
        response.chunkDelayMs = 100;
        return response;
    };
    const QByteArray offer = Description("QUORIN", "2.5", "dl/setup.sh", "setup.sh");
    const QByteArray installer = "#!/bin/sh\n# slow\n"; // about 1.7 s at one byte per 100 ms
    struct Case {
        const char* name;
        HttpResponse description;
        HttpResponse download;
        QStringList log;
    };
    const Case cases[] = {
        {"description never answers", HttpResponse::Silent(), {}, {kChecking, kConnectionError}},
        {"description trickles for ever", trickle(QByteArray(1000000, ';')), {}, {kChecking, kConnectionError}},
        {"installer never answers",
         HttpResponse::Text(200, offer),
         HttpResponse::Silent(),
         {kChecking, "Downloading version 2.5...", kConnectionError}},
        {"installer trickles past the description's limit",
         HttpResponse::Text(200, offer),
         trickle(installer),
         {kChecking, "Downloading version 2.5...", kCompleted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = FakeView();
        started_.clear();
        routes_["/upd/quorinupdate.inf"] = c.description;
        routes_["/upd/dl/setup.sh"] = c.download;
        auto runner = MakeRunner("B");
        // Shortened limits. The cases expect a silent transfer and an endless description to fail,
        // while an installer that trickles for about 1.7 s still completes.
        runner->SetTransferLimits(1000, 700);
        runner->Run();
        EXPECT_EQ(view_.log, c.log);
        // A completed case expects the installer beside the updater. A failed case must leave the
        // updater folder empty.
        const bool completed = c.log.last() == kCompleted;
        EXPECT_EQ(started_.size(), completed ? 1 : 0);
        if (completed) {
            EXPECT_EQ(tessaly::test::ReadFile(updaterDir_.filePath("setup.sh")), installer);
        } else {
            EXPECT_TRUE(tessaly::test::Entries(updaterDir_.path()).isEmpty())
                << tessaly::test::Entries(updaterDir_.path()).join(", ").toStdString();
        }
    }
}

TEST_F(UpdateRunnerTest, StopDuringTheDownloadDeletesThePartialFile)
{
    const QString target = updaterDir_.filePath("setup.sh");
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", "setup.sh"));
    // 64 KiB sent in 1 KiB chunks every 5 ms gives the gauge many partial updates to stop at.
    HttpResponse slow = HttpResponse::Text(200, QByteArray(64 * 1024, 'z'));
    slow.chunkSize = 1024;
    slow.chunkDelayMs = 5;
    routes_["/upd/setup.sh"] = slow;

    auto runner = MakeRunner("B");
    bool partialSeen = false;
    view_.onGauge = [&](qint64 value, qint64 maximum) {
        // Acts once, at the first partial update, after noting that the file already holds bytes.
        // AbortRequested keeps later gauge calls from stopping again.
        if (value > 0 && value < maximum && !runner->AbortRequested()) {
            partialSeen = QFileInfo(target).size() > 0;
            runner->Stop();
        }
    };
    runner->Run();

    EXPECT_TRUE(partialSeen);
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...", kStopped}));
    // Stop deletes the partial file and logs the stopped line instead of Completed.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(view_.stopEnabled);
    EXPECT_TRUE(started_.isEmpty());
    EXPECT_EQ(view_.closed, 0);
}

TEST_F(UpdateRunnerTest, StopDuringTheFirstFetch)
{
    HttpResponse slow =
        HttpResponse::Text(200, Description("APPLICATION", "9.0", "s", "s") + QByteArray(32 * 1024, ';'));
    slow.chunkDelayMs = 5;
    routes_["/upd/mainappupdate.inf"] = slow;
    auto runner = MakeRunner("A");
    // Stops at the first progress of the description, so the installer is never requested and the
    // temporary description must still go.
    view_.onGauge = [&](qint64 value, qint64) {
        if (value > 0 && !runner->AbortRequested())
            runner->Stop();
    };
    runner->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, kStopped}));
    EXPECT_EQ(RequestedPaths(), QStringList({"/upd/mainappupdate.inf"}));
    EXPECT_TRUE(tessaly::test::Entries(tempRoot_.path()).isEmpty());
}

TEST_F(UpdateRunnerTest, CloseDuringTheDownloadAddsNoLine)
{
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", "setup.sh"));
    HttpResponse slow = HttpResponse::Text(200, QByteArray(64 * 1024, 'z'));
    slow.chunkDelayMs = 5;
    routes_["/upd/setup.sh"] = slow;
    auto runner = MakeRunner("B");
    // Abort, unlike Stop, ends the run without adding a log line, but the partial file is still
    // removed.
    view_.onGauge = [&](qint64 value, qint64 maximum) {
        if (value > 0 && value < maximum)
            runner->Abort();
    };
    runner->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5..."}));
    EXPECT_FALSE(QFileInfo::exists(updaterDir_.filePath("setup.sh")));
    EXPECT_TRUE(started_.isEmpty());
}

TEST_F(UpdateRunnerTest, TargetPathsOutsideTheTargetFolderAreRefused)
{
    // Parent steps, absolute and UNC paths, a drive letter, lone dots and an empty path are all
    // refused.
    const char* refused[] = {"../evil.sh",
                             "..\\evil.sh",
                             "sub/../../evil.sh",
                             "/tmp/evil.sh",
                             "\\\\server\\share\\evil.sh",
                             "C:\\Windows\\evil.exe",
                             "..",
                             ".",
                             ""};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        view_ = FakeView();
        server_.ClearRequests();
        routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", path));
        routes_["/upd/setup.sh"] = HttpResponse::Text(200, "#!/bin/sh\n");
        MakeRunner("B")->Run();
        // The refusal comes after the Downloading line and before any installer request, so only
        // the description was fetched.
        EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...",
                                          QStringLiteral("Refused target path: ") + path}));
        EXPECT_EQ(RequestedPaths(), QStringList({"/upd/quorinupdate.inf"}));
        EXPECT_FALSE(view_.stopEnabled);
    }
    EXPECT_TRUE(started_.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(updaterDir_.path()).absolutePath() + "/evil.sh"));
}

TEST_F(UpdateRunnerTest, FilesThatCannotBeCreatedEndTheRunWithoutADownload)
{
    // A folder in TargetPath that is a file.
    ASSERT_TRUE(tessaly::test::WriteFile(updaterDir_.filePath("sub"), "a file, not a folder"));
    // The target's folder cannot be made, so the run ends before the installer is requested.
    routes_["/upd/quorinupdate.inf"] =
        HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", "sub/setup.sh"));
    routes_["/upd/setup.sh"] = HttpResponse::Text(200, "#!/bin/sh\n");
    MakeRunner("B")->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...",
                                      "Cannot create the file: " + updaterDir_.filePath("sub/setup.sh")}));
    EXPECT_EQ(RequestedPaths(), QStringList({"/upd/quorinupdate.inf"}));
    EXPECT_FALSE(view_.stopEnabled);

    // A temporary "folder" that is a file.
    view_ = FakeView();
    server_.ClearRequests();
    const QString missing = tempRoot_.filePath("not-a-folder");
    ASSERT_TRUE(tessaly::test::WriteFile(missing, "x"));
    // With TMPDIR pointing at a file, the temporary description cannot be created, and the run
    // ends before the description is requested. TearDown restores TMPDIR.
    qputenv("TMPDIR", missing.toUtf8());
    MakeRunner("A")->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Cannot create the file: " + missing}));
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_TRUE(started_.isEmpty());
}

TEST_F(UpdateRunnerTest, AProgramThatDoesNotStartIsLoggedAndTheWindowStaysOpen)
{
    const QString target = updaterDir_.filePath("setup.sh");
    routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", "setup.sh"));

    // As the starter reports it.
    routes_["/upd/setup.sh"] = HttpResponse::Text(200, "#!/bin/sh\n");
    auto runner = MakeRunner("B");
    // Reports failure. The downloaded file stays, the window stays open and the failure is logged
    // after Completed.
    runner->SetProgramStarter([](const QString&) { return false; });
    runner->Run();
    EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...", kCompleted,
                                      "Cannot start the downloaded program: " + target}));
    EXPECT_EQ(view_.closed, 0);
    EXPECT_FALSE(view_.stopEnabled);
    EXPECT_TRUE(QFileInfo::exists(target));

    // The real start of a file that is no program.
    view_ = FakeView();
    routes_["/upd/setup.sh"] = HttpResponse::Text(200, "not a program\n");
    // Uses the runner's own start on a file that is not a program. The logged line adds the reason
    // in parentheses.
    MakeRunner("B", 2.02f, /*recordStarts=*/false)->Run();
    ASSERT_EQ(view_.log.size(), 4);
    EXPECT_EQ(view_.log[2], kCompleted);
    EXPECT_TRUE(view_.log[3].startsWith("Cannot start the downloaded program: " + target + " ("))
        << view_.log[3].toStdString();
    EXPECT_EQ(view_.closed, 0);
    EXPECT_FALSE(view_.stopEnabled);
}

TEST_F(UpdateRunnerTest, AnEmptySourcePathIsRefused)
{
    for (const char* kind : {"A", "B"}) {
        SCOPED_TRACE(kind);
        view_ = FakeView();
        server_.ClearRequests();
        // An empty SourcePath for kind "A" and a blank one for kind "B" are both refused after the
        // Downloading line. The log shows nothing after the prefix, and only the description is
        // requested.
        routes_["/upd/mainappupdate.inf"] = HttpResponse::Text(200, Description("APPLICATION", "2.5", "", "setup.sh"));
        routes_["/upd/quorinupdate.inf"] = HttpResponse::Text(200, Description("QUORIN", "2.5", " ", "setup.sh"));
        MakeRunner(kind)->Run();
        EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...", "Refused source path: "}));
        EXPECT_EQ(server_.Requests().size(), 1);
        EXPECT_FALSE(view_.stopEnabled);
        EXPECT_EQ(view_.closed, 0);
    }
    EXPECT_TRUE(started_.isEmpty());
    EXPECT_TRUE(tessaly::test::Entries(tempRoot_.path()).isEmpty())
        << tessaly::test::Entries(tempRoot_.path()).join(", ").toStdString();
}

// The application's description is a temporary file; no way out of a run
// leaves it behind.
TEST_F(UpdateRunnerTest, TheTemporaryDescriptionGoesOnEveryPath)
{
    // A long, slow description, so that Stop lands in the middle of the first fetch.
    HttpResponse slow =
        HttpResponse::Text(200, Description("APPLICATION", "9.0", "s", "s") + QByteArray(32 * 1024, ';'));
    slow.chunkDelayMs = 5;
    struct Case {
        const char* name;
        HttpResponse description;
        HttpResponse download;
        bool stopInTheFirstFetch;
        bool startFails;
        QString lastLine;
    };
    const auto offer = [](const QByteArray& source, const QByteArray& target) {
        return HttpResponse::Text(200, Description("APPLICATION", "2.5", source, target));
    };
    const HttpResponse program = HttpResponse::Text(200, "#!/bin/sh\n");
    const Case cases[] = {
        {"nothing newer",
         HttpResponse::Text(200, Description("APPLICATION", "1.0", "s", "s")),
         {},
         false,
         false,
         kNoUpdates},
        {"description missing", HttpResponse::Text(404, "no"), {}, false, false, kConnectionError},
        {"stopped", slow, {}, true, false, kStopped},
        {"target refused", offer("s", "../s"), {}, false, false, "Refused target path: ../s"},
        {"source refused", offer("", "s"), {}, false, false, "Refused source path: "},
        {"download missing", offer("s", "s"), HttpResponse::Text(404, "no"), false, false, kConnectionError},
        {"started", offer("s", "s"), program, false, false, kCompleted},
        {"not started", offer("s", "s"), program, false, true, "Cannot start the downloaded program: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = FakeView();
        routes_["/upd/mainappupdate.inf"] = c.description;
        routes_["/upd/s"] = c.download;
        auto runner = MakeRunner("A");
        if (c.startFails)
            runner->SetProgramStarter([](const QString&) { return false; });
        if (c.stopInTheFirstFetch)
            view_.onGauge = [&](qint64 value, qint64) {
                if (value > 0 && !runner->AbortRequested())
                    runner->Stop();
            };
        runner->Run();
        ASSERT_FALSE(view_.log.isEmpty());
        EXPECT_TRUE(view_.log.last().startsWith(c.lastLine)) << view_.log.last().toStdString();
        // Any *.inf left in the temporary folder, hidden and system entries included, fails the
        // case.
        const QStringList descriptions =
            QDir(tempRoot_.path()).entryList({"*.inf"}, QDir::AllEntries | QDir::Hidden | QDir::System);
        EXPECT_TRUE(descriptions.isEmpty()) << descriptions.join(", ").toStdString();
    }
}

TEST(TargetPathTest, RelativePathsInsideTheFolderAreCleaned)
{
    // Backslashes become slashes and "." and ".." steps are resolved inside the path. A name that
    // merely starts with two dots is kept as it is.
    const std::pair<const char*, const char*> accepted[] = {
        {"setup.exe", "setup.exe"}, {"bin\\tools\\setup.exe", "bin/tools/setup.exe"},
        {"a/../b.exe", "b.exe"},    {"./x//y.exe", "x/y.exe"},
        {"..hidden", "..hidden"},
    };
    for (const auto& [path, clean] : accepted) {
        QString cleaned;
        EXPECT_TRUE(tessaly::updater::IsSafeTargetPath(path, &cleaned)) << path;
        EXPECT_EQ(cleaned, clean) << path;
    }
}

TEST_F(UpdateRunnerTest, ChecksumDecidesWhetherTheDownloadIsStarted)
{
    const QByteArray payload = "#!/bin/sh\necho hi\n";
    // Hex digest of the payload. Cases compare it in either letter case and with any case of the
    // key.
    const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    struct Case {
        const char* name;
        QByteArray sha256Line;
        bool started;
    };
    const Case cases[] = {
        {"matching, upper case", "SHA256=" + digest.toUpper() + "\r\n", true},
        {"matching, key in lower case", "sha256 = " + digest + "\r\n", true},
        {"no key", "", true},
        {"mismatch", "SHA256=" + QByteArray(64, '0') + "\r\n", false},
        {"empty value", "SHA256=\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = FakeView();
        started_.clear();
        const QString target = updaterDir_.filePath("setup.sh");
        routes_["/upd/quorinupdate.inf"] =
            HttpResponse::Text(200, Description("QUORIN", "2.5", "setup.sh", "setup.sh", c.sha256Line));
        routes_["/upd/setup.sh"] = HttpResponse::Text(200, payload);
        MakeRunner("B")->Run();
        if (c.started) {
            EXPECT_EQ(view_.log.last(), kCompleted);
            EXPECT_EQ(started_, QStringList({target}));
            EXPECT_EQ(view_.closed, 1);
        } else {
            EXPECT_EQ(view_.log, QStringList({kChecking, "Downloading version 2.5...",
                                              "Checksum mismatch, the download was deleted: setup.sh"}));
            EXPECT_TRUE(started_.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_FALSE(view_.stopEnabled);
            EXPECT_EQ(view_.closed, 0);
        }
    }
}

TEST_F(UpdateRunnerTest, DownloadedInstallerIsReallyStarted)
{
    const QString marker = updaterDir_.filePath("installer-ran");
    routes_["/upd/mainappupdate.inf"] =
        HttpResponse::Text(200, Description("APPLICATION", "2.1", "setup.sh", "my setup.sh"));
    // Runs the real start. The marker script writes "started" to the marker file, and the space in
    // TargetPath must not stop it from running.
    routes_["/upd/setup.sh"] = HttpResponse::Text(200, tessaly::test::MarkerScript(marker));
    MakeRunner("A", 2.02f, /*recordStarts=*/false)->Run();
    EXPECT_EQ(view_.log.last(), kCompleted);
    // The installer runs on its own after Run returns, so the test waits for the marker to appear.
    ASSERT_TRUE(tessaly::test::RunUntil([&] { return QFileInfo::exists(marker); }));
    EXPECT_EQ(tessaly::test::ReadFile(marker), "started\n");
}

} // namespace
