/*
 * Tests CheckForUpdates against a loopback HTTP server. The fixture points TMPDIR and
 * TESSALY_UPDATE_URL at folders and addresses the test owns, sends every download through a real
 * HttpFetcher, and records message boxes, downloads, process starts and window closes through the
 * host's callbacks. Each test serves a description, may put an Updater script in the program
 * folder, and runs a silent or manual check. It then checks which messages appeared, whether the
 * Updater got the base URL, installed version and kind, and that the temporary folder is empty
 * again. ProgramFilesReplaceable and OwnedByPackage are tested on their own at the end.
 */
#include "core/settings/AppSettings.h"
#include "core/update/ProductInfo.h"
#include "core/update/UpdateCheck.h"
#include "core/web/HttpFetcher.h"

#include "LoopbackHttpServer.h"

#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

using tessaly::testing::FakeMessageBox;

namespace {

using tessaly::HttpRequest;
using tessaly::HttpResponse;
using tessaly::IMessageBox;

// These are the exact texts the tests compare with EXPECT_EQ, so any change to the wording
// CheckForUpdates shows has to be made here too.
const QString kNoUpdates = QStringLiteral("There are no new updates for this application!");
const QString kMissingUpdater =
    QStringLiteral("The updater module is missing. Please reinstall again the current version!");
// The "\n\r" pair is compared byte for byte, so it must stay in this order.
const QString kCloseQuestion = QStringLiteral(
    "To update your software the application will close to\n\rreplace some files. Do you want to update now?");

// The notice shown instead of the download offer when the program folder cannot be replaced. The
// version is shown as the description wrote it, so "2.10" stays "2.10" and is not turned into 2.1.
QString PackageNotice(const QString& version)
{
    return QStringLiteral("A new version (") + version +
           QStringLiteral(") is available. Tessaly was installed by the package manager: update it with your "
                          "package manager (package \"tessaly\").");
}

// The download offer. The version is the trimmed value text, so the line "version =  2.10 " gives
// Offer("2.10").
QString Offer(const QString& version)
{
    return QStringLiteral("There is a new update: (version ") + version +
           QStringLiteral(") available for your application!. Do you want download this update now?");
}

// Keeps the last status text and the gauge maximum, so that GaugeMaximum returns whatever the
// fetcher set. Gauge values are thrown away.
class NullStatusBar : public tessaly::IStatusBar {
public:
    void SetMainStatus(const QString& text) override { status = text; }
    void SetGaugeMaximum(int maximum) override { gaugeMaximum = maximum; }
    int GaugeMaximum() const override { return gaugeMaximum; }
    void SetGaugeValue(int) override {}
    QString status;
    int gaugeMaximum = 100;
};

// Each pump processes pending Qt events, so queued work such as network replies can be handled
// while the fetcher waits.
class NullPump : public tessaly::IPump {
public:
    void Pump() override { QCoreApplication::processEvents(); }
};

// Member order matters here. response_ is declared before server_, whose lambda reads it on every
// request. settings_, harvestStopped_, statusBar_ and pump_ are declared before fetcher_, which is
// built from references to them.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tempRoot_.isValid());
        ASSERT_TRUE(programDir_.isValid());
        // Every temporary description is created under tempRoot_, where TempFolderEntries can show
        // that it was deleted. TearDown puts the saved value back.
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempRoot_.path().toUtf8());
        // The server has to be listening before its BaseUrl goes into TESSALY_UPDATE_URL.
        // CheckForUpdates builds the description address from that variable, e.g. BaseUrl +
        // "/tessaly/mainappupdate.inf".
        ASSERT_TRUE(server_.Listen());
        qputenv("TESSALY_UPDATE_URL", server_.BaseUrl() + "/tessaly/");

        // The host callbacks are the only way CheckForUpdates reaches the outside world, so each
        // one below either records its call or sends it to a real fetcher.
        host_.msg = &msg_;
        host_.programDir = programDir_.path().toStdString();
        // A portable folder; package installs have their own test.
        host_.programFilesReplaceable = [] { return true; };
        // The main window's fetcher, as the window wires it: a harvest
        // stopped by the user must not hide an update.
        host_.downloadFile = [this](const std::string& url, const std::string& path, QString& failure) {
            // Each temporary path is recorded so a test can check it was a .inf file under TMPDIR.
            downloads_.push_back(path);
            return fetcher_.DownloadFile(url, path, /*honourStopFlag=*/false, &failure);
        };
        // Records the start without running anything. Returning true reports success, so the check
        // goes on to close the main window.
        host_.startDetached = [this](const QString& program, const QStringList& args) {
            started_.push_back({program, args});
            return true;
        };
        // Counts closes. Tests expect 1 only when the Updater was handed the update.
        host_.closeMainWindow = [this] { ++closed_; };
    }

    void TearDown() override
    {
        // Puts back the TMPDIR value read in SetUp. The update URL is removed so that no later
        // test picks up this server's address.
        qputenv("TMPDIR", savedTmp_);
        qunsetenv("TESSALY_UPDATE_URL");
    }

    // Sets the response for every path. The server reads response_ again on each request, so a
    // test may change it between checks.
    void Serve(int status, const QByteArray& body) { response_ = HttpResponse::Text(status, body, "text/plain"); }
    // A minimal [APPLICATION] section with CRLF line ends, followed by the given Version line.
    void ServeVersionLine(const QByteArray& versionLine)
    {
        Serve(200, "[APPLICATION]\r\nName=Tessaly\r\n" + versionLine + "\r\n");
    }

    // The check only needs a file named Updater in the program folder that the owner can execute.
    // Its content is a bare shell header.
    void InstallUpdater()
    {
        QFile f(programDir_.filePath("Updater"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    // Hidden files are listed too, so a leftover dot-file would also fail a test.
    QStringList TempFolderEntries() const
    {
        return QDir(tempRoot_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir tempRoot_;
    QTemporaryDir programDir_;
    QByteArray savedTmp_;
    // Answers 404 until a test serves something else.
    HttpResponse response_ = HttpResponse::Text(404, "not found");
    tessaly::LoopbackHttpServer server_{[this](const HttpRequest&) { return response_; }};
    FakeMessageBox msg_;
    tessaly::AppSettings settings_;
    // Stays true, meaning the harvest is stopped. The download must still go ahead because the
    // host passes honourStopFlag=false.
    bool harvestStopped_ = true;
    NullStatusBar statusBar_;
    NullPump pump_;
    // The real fetcher that the host's downloadFile uses, so the HTTP status texts in failures
    // come from actual transfers.
    tessaly::HttpFetcher fetcher_{settings_, harvestStopped_, statusBar_, pump_};
    tessaly::UpdateCheckHost host_;
    std::vector<std::string> downloads_;
    std::vector<std::pair<QString, QStringList>> started_;
    int closed_ = 0;
};

TEST_F(UpdateCheckTest, NothingNewerIsNotOffered)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    // "2.020" equals 2.02 as a number, so it is not newer. A higher Version in a section other
    // than APPLICATION is ignored, as are text, empty values and non-INI bodies.
    const Case cases[] = {
        {"same version", 200, "[APPLICATION]\r\nName=Tessaly\r\nVersion=2.02\r\n"},
        {"same version, more digits", 200, "[APPLICATION]\r\nVersion=2.020\r\n"},
        {"lower version", 200, "[APPLICATION]\r\nVersion=1.99\r\n"},
        {"a word", 200, "[APPLICATION]\r\nVersion=latest\r\n"},
        {"empty value", 200, "[APPLICATION]\r\nVersion=\r\n"},
        {"no Version key", 200, "[APPLICATION]\r\nName=Tessaly\r\n"},
        {"other section only", 200, "[QUORIN]\r\nVersion=9.0\r\n"},
        {"not an INI file", 200, "<html>hello</html>"},
    };
    for (const Case& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (manual)"));
            Serve(c.status, c.body);
            // The request log, the shown boxes and the download list are reset for each case, so
            // every count below refers to this run only.
            server_.ClearRequests();
            msg_.shown.clear();
            downloads_.clear();

            tessaly::CheckForUpdates(silent, host_);

            // Exactly one request is made, for mainappupdate.inf below the base URL taken from the
            // environment.
            ASSERT_EQ(server_.Requests().size(), 1);
            EXPECT_EQ(server_.Requests()[0].target, "/tessaly/mainappupdate.inf");
            ASSERT_EQ(downloads_.size(), 1u);
            const QString temp = QString::fromStdString(downloads_[0]);
            // The description is downloaded into a .inf file directly under TMPDIR, which is
            // tempRoot_ here.
            EXPECT_EQ(QFileInfo(temp).absolutePath(), QDir(tempRoot_.path()).absolutePath());
            EXPECT_TRUE(temp.endsWith(".inf"));
            if (silent) {
                EXPECT_TRUE(msg_.shown.empty());
            } else {
                ASSERT_EQ(msg_.shown.size(), 1u);
                EXPECT_EQ(msg_.shown[0].text, kNoUpdates);
                EXPECT_EQ(msg_.shown[0].kind, IMessageBox::Information);
                EXPECT_EQ(msg_.shown[0].buttons, IMessageBox::Ok);
            }
            // The temporary description must be gone after the check, in silent and manual runs
            // alike.
            EXPECT_TRUE(TempFolderEntries().isEmpty()) << TempFolderEntries().join(", ").toStdString();
        }
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

// A manual check that could not get or read the description says why
// instead of "no new updates"; the start-up check stays silent.
TEST_F(UpdateCheckTest, ACheckThatCannotGetTheDescriptionSaysWhy)
{
    // Saved so folderFirst can call the real download after it has blocked the path.
    const auto realDownload = host_.downloadFile;
    // Puts a folder where the description should go, as if the download
    // had produced something that is not a readable file.
    const auto folderInstead = [](const std::string&, const std::string& path, QString&) {
        const QString p = QString::fromStdString(path);
        // Removes the reserved temporary file, makes a folder with the same name and reports
        // success. The check then finds a folder where it expects to read a file.
        return QFile::remove(p) && QDir().mkdir(p);
    };
    // The download's file cannot be created.
    const auto folderFirst = [&](const std::string& url, const std::string& path, QString& failure) {
        const QString p = QString::fromStdString(path);
        // A folder at the target path makes the real fetcher fail to create its file, and the
        // check reports the fetcher's own failure text.
        QFile::remove(p);
        QDir().mkdir(p);
        return realDownload(url, path, failure);
    };
    struct Case {
        const char* name;
        int status;
        QByteArray baseUrl; // empty: the loopback server
        std::function<bool(const std::string&, const std::string&, QString&)> download;
        QString textStart;
    };
    // Each warning begins with "Update check failed: " followed by the download's failure text.
    // When the download gives no text, a fixed phrase follows instead.
    const Case cases[] = {
        {"missing description", 404, {}, realDownload, "Update check failed: HTTP 404 Not Found"},
        {"server error", 500, {}, realDownload, "Update check failed: HTTP 500 Internal Server Error"},
        {"unreachable server", 200, "http://127.0.0.1:1/tessaly/", realDownload,
         "Update check failed: Connection refused"},
        {"unreadable description",
         200,
         {},
         folderInstead,
         "Update check failed: the update description cannot be read ("},
        {"file cannot be created", 200, {}, folderFirst, "Update check failed: Cannot create the file "},
        {"download without a reason",
         200,
         {},
         [](const std::string&, const std::string&, QString&) { return false; },
         "Update check failed: the update description could not be downloaded"},
    };
    for (const Case& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " (silent)" : " (manual)"));
            ServeVersionLine("Version=9.0");
            // Only the status changes. The body still offers 9.0, so every case would be an update
            // if the description could be read.
            response_.status = c.status;
            // A non-empty baseUrl replaces the address for this case only. Every other case sets
            // the loopback address again.
            qputenv("TESSALY_UPDATE_URL", c.baseUrl.isEmpty() ? server_.BaseUrl() + "/tessaly/" : c.baseUrl);
            // Taken from the table on every case, so a download that blocks the path cannot carry
            // over into the next case.
            host_.downloadFile = c.download;
            msg_.shown.clear();

            tessaly::CheckForUpdates(silent, host_);

            if (silent) {
                EXPECT_TRUE(msg_.shown.empty());
            } else {
                ASSERT_EQ(msg_.shown.size(), 1u);
                EXPECT_TRUE(msg_.shown[0].text.startsWith(c.textStart)) << msg_.shown[0].text.toStdString();
                EXPECT_EQ(msg_.shown[0].kind, IMessageBox::Warning);
                EXPECT_EQ(msg_.shown[0].buttons, IMessageBox::Ok);
            }
            // Only the folders the fakes made may remain.
            for (const QString& entry : TempFolderEntries()) {
                const QFileInfo left(tempRoot_.filePath(entry));
                EXPECT_TRUE(left.isDir()) << entry.toStdString();
                // Folders made by the download callbacks are removed so the next case starts
                // empty. Any plain file left here has already failed the isDir check.
                left.isDir() ? QDir(left.filePath()).removeRecursively() : QFile::remove(left.filePath());
            }
        }
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

TEST_F(UpdateCheckTest, NewerVersionIsOfferedAsWrittenAndDeclinedSilently)
{
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "manual");
        msg_.shown.clear();
        // The key's case, spaces around '=' and trailing spaces are all accepted. The offer must
        // show "2.10" as written.
        ServeVersionLine("version =  2.10 ");
        // One queued answer: Cancel to the offer, so nothing is started and no close question
        // follows.
        msg_.answers = {IMessageBox::AnswerCancel};
        QStringList leftWhileAsking{"not asked"};
        // Takes a snapshot of the temporary folder at the moment the offer box is shown.
        msg_.onShow = [&] { leftWhileAsking = TempFolderEntries(); };
        tessaly::CheckForUpdates(silent, host_);
        // Cleared before leftWhileAsking, which the lambda captures by reference, goes out of
        // scope at the end of the iteration.
        msg_.onShow = nullptr;

        ASSERT_EQ(msg_.shown.size(), 1u);
        EXPECT_EQ(msg_.shown[0].text, Offer("2.10"));
        EXPECT_EQ(msg_.shown[0].kind, IMessageBox::Information);
        EXPECT_EQ(msg_.shown[0].buttons, IMessageBox::OkCancel);
        // Deleted after reading, before the user is asked.
        EXPECT_TRUE(leftWhileAsking.isEmpty()) << leftWhileAsking.join(", ").toStdString();
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

TEST_F(UpdateCheckTest, MissingUpdaterWarnsAndKeepsRunning)
{
    // No answer is queued. The test expects the check to go past the offer even when silent and
    // then warn that no Updater is in the program folder.
    ServeVersionLine("Version=2.1");
    tessaly::CheckForUpdates(true, host_);
    ASSERT_EQ(msg_.shown.size(), 2u);
    EXPECT_EQ(msg_.shown[0].text, Offer("2.1"));
    EXPECT_EQ(msg_.shown[1].text, kMissingUpdater);
    EXPECT_EQ(msg_.shown[1].kind, IMessageBox::Warning);
    EXPECT_EQ(msg_.shown[1].buttons, IMessageBox::Ok);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

TEST_F(UpdateCheckTest, DecliningTheCloseQuestionKeepsRunning)
{
    InstallUpdater();
    ServeVersionLine("Version=2.1");
    // The first answer accepts the offer and the second declines the close question, so the
    // Updater is never started.
    msg_.answers = {IMessageBox::AnswerOk, IMessageBox::AnswerCancel};
    tessaly::CheckForUpdates(false, host_);
    ASSERT_EQ(msg_.shown.size(), 2u);
    EXPECT_EQ(msg_.shown[1].text, kCloseQuestion);
    EXPECT_EQ(msg_.shown[1].kind, IMessageBox::Information);
    EXPECT_EQ(msg_.shown[1].buttons, IMessageBox::OkCancel);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

TEST_F(UpdateCheckTest, FailedDownloadLeavesNoReservationBehind)
{
    ServeVersionLine("Version=9.0");
    // Fails with a reason. The warning must carry that reason, and the temporary file reserved for
    // the description must still be deleted.
    host_.downloadFile = [](const std::string&, const std::string&, QString& failure) {
        failure = "HTTP 403 Forbidden";
        return false;
    };
    tessaly::CheckForUpdates(false, host_);
    ASSERT_EQ(msg_.shown.size(), 1u);
    EXPECT_EQ(msg_.shown[0].text, "Update check failed: HTTP 403 Forbidden");
    EXPECT_TRUE(TempFolderEntries().isEmpty());
}

// The window closes for the update only when the Updater really started.
TEST_F(UpdateCheckTest, AnUpdaterThatDoesNotStartKeepsTheWindowOpenAndSaysSo)
{
    InstallUpdater();
    ServeVersionLine("Version=2.1");
    const QString updater = programDir_.filePath("Updater");

    // As the host reports it.
    host_.startDetached = [this](const QString& program, const QStringList& args) {
        started_.push_back({program, args});
        // Records the call, then reports failure. The check has to warn and must not close the
        // window.
        return false;
    };
    tessaly::CheckForUpdates(false, host_);
    ASSERT_EQ(msg_.shown.size(), 3u);
    EXPECT_EQ(msg_.shown[2].text, "The updater module could not be started: " + updater);
    EXPECT_EQ(msg_.shown[2].kind, IMessageBox::Warning);
    EXPECT_EQ(msg_.shown[2].buttons, IMessageBox::Ok);
    EXPECT_EQ(started_.size(), 1u);
    EXPECT_EQ(closed_, 0);

    // The real start, of an Updater without execute permission.
    msg_.shown.clear();
    // With no startDetached callback the check starts the Updater itself. Here the file has lost
    // its execute permission, and the warning adds the reason in parentheses.
    host_.startDetached = nullptr;
    QFile::setPermissions(updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    tessaly::CheckForUpdates(false, host_);
    ASSERT_EQ(msg_.shown.size(), 3u);
    EXPECT_TRUE(msg_.shown[2].text.startsWith("The updater module could not be started: " + updater + " ("))
        << msg_.shown[2].text.toStdString();
    EXPECT_EQ(closed_, 0);
}

// Waits, with the event loop running, until the file exists or a generous
// limit passes; the limit only keeps a broken run from hanging the suite.
bool WaitForFile(const QString& path)
{
    QEventLoop loop;
    QTimer poll;
    // Polls every 20 ms and leaves the loop as soon as the file exists.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QFileInfo::exists(path))
            loop.quit();
    });
    poll.start(20);
    // A 20-second cap, so the loop always ends.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Skips the loop when the file is already there.
    if (!QFileInfo::exists(path))
        loop.exec();
    return QFileInfo::exists(path);
}

TEST_F(UpdateCheckTest, AcceptingStartsTheRealUpdaterWithItsArgumentsAndCloses)
{
    // A stand-in Updater that records its arguments, one per line.
    const QString argsFile = programDir_.filePath("args.txt");
    {
        QFile f(programDir_.filePath("Updater"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its arguments, one per line, into a .partial file and then renames it.
        // args.txt therefore appears only when it is complete, and WaitForFile cannot read half of
        // it.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.partial\"\n"
                "mv \"$0.partial\" \"" +
                argsFile.toUtf8() + "\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // The space in the base URL checks that it reaches the Updater as one argument, the same way
    // it was set in the environment.
    const QByteArray base = server_.BaseUrl() + "/tessaly dir/";
    qputenv("TESSALY_UPDATE_URL", base);
    // A lower-case section name and LF-only line ends must still be read.
    response_ = HttpResponse::Text(200, "[Application]\nVersion=2.1\n");
    host_.startDetached = nullptr; // the real QProcess::startDetached
    tessaly::CheckForUpdates(false, host_);

    ASSERT_EQ(msg_.shown.size(), 2u);
    EXPECT_EQ(msg_.shown[1].text, kCloseQuestion);
    // The window is closed right after the detached start, so the test has to wait for the script
    // to write its file.
    EXPECT_EQ(closed_, 1);
    ASSERT_TRUE(WaitForFile(argsFile));
    QFile f(argsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per argument, in order: the base URL, the installed version "2.02" and the kind
    // "A".
    EXPECT_EQ(f.readAll(), base + "\n2.02\nA\n");
}

TEST_F(UpdateCheckTest, HandOffPassesBaseVersionAndKind)
{
    InstallUpdater();
    // A bare "3" counts as newer than 2.02. A silent check with an Updater present hands off
    // without any queued answer.
    ServeVersionLine("Version=3");
    tessaly::CheckForUpdates(true, host_);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].first, programDir_.filePath("Updater"));
    EXPECT_EQ(started_[0].second, QStringList({QString::fromUtf8(server_.BaseUrl() + "/tessaly/"), "2.02", "A"}));
    EXPECT_EQ(closed_, 1);
}

TEST_F(UpdateCheckTest, PackageInstallPointsToThePackageManagerInsteadOfTheUpdater)
{
    InstallUpdater();
    // With a folder that cannot be replaced, a newer version only gets the package notice with an
    // Ok button, even when silent, and the Updater in the folder is never started.
    host_.programFilesReplaceable = [] { return false; };
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "manual");
        msg_.shown.clear();
        ServeVersionLine("Version=2.10");
        tessaly::CheckForUpdates(silent, host_);
        ASSERT_EQ(msg_.shown.size(), 1u);
        EXPECT_EQ(msg_.shown[0].text, PackageNotice("2.10"));
        EXPECT_EQ(msg_.shown[0].kind, IMessageBox::Information);
        EXPECT_EQ(msg_.shown[0].buttons, IMessageBox::Ok);

        // Nothing newer reads as before.
        msg_.shown.clear();
        ServeVersionLine("Version=2.02");
        tessaly::CheckForUpdates(silent, host_);
        ASSERT_EQ(msg_.shown.size(), silent ? 0u : 1u);
        if (!silent) {
            EXPECT_EQ(msg_.shown[0].text, kNoUpdates);
        }
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(closed_, 0);
}

TEST(ProgramFilesReplaceable, WritableFolderUnlessAPackageOwnsItsUpdater)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString updater = folder + "/Updater";
    struct Case {
        const char* name;
        std::string programDir;
        QStringList owned; // paths the fake package database knows
        bool expected;
    };
    // The answer is true only when the folder exists and the package lookup does not claim its
    // Updater. A trailing slash on the folder still leads to the same Updater path for the lookup,
    // and files a package owns elsewhere do not count.
    const Case cases[] = {
        {"writable, no package", folder.toStdString(), {}, true},
        {"a package owns the Updater", folder.toStdString(), {updater}, false},
        {"a package owns other files only", folder.toStdString(), {folder + "/TessalyMain", "/usr/bin/Updater"}, true},
        {"trailing slash on the folder", folder.toStdString() + "/", {updater}, false},
        {"folder does not exist", (folder + "/missing").toStdString(), {}, false},
        {"no folder", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        const bool replaceable = tessaly::ProgramFilesReplaceable(c.programDir, [&](const QString& path) {
            asked << path;
            return c.owned.contains(path);
        });
        EXPECT_EQ(replaceable, c.expected);
        // At most one package lookup is made per call.
        EXPECT_LE(asked.size(), 1);
    }
}

TEST(OwnedByPackage, AsksThePackageDatabase)
{
    // Expects the machine running the tests to have /usr/bin/dpkg-query owned by a package, and a
    // file just made in a temporary folder to have no owner.
    EXPECT_TRUE(tessaly::OwnedByPackage("/usr/bin/dpkg-query"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("Updater"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(tessaly::OwnedByPackage(file.fileName()));
}

} // namespace
