// The installed program: `cmake --install` into a temporary prefix, the tree
// it lays out, the installed main window started from elsewhere, and the
// Debian package built from the same rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Both come from compile definitions. The id names the desktop entry, the metainfo file and the
// icons.
const QString kId = QStringLiteral(TESSALY_DESKTOP_ID);
const QString kVersion = QStringLiteral(TESSALY_VERSION);

// An unset variable gives an empty string.
QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// exitCode stays -1 when the program never started, crashed or was killed.
struct RunResult {
    bool started = false;
    int exitCode = -1;
    QByteArray out; // standard output
    QByteArray err; // standard error
    // Standard output first, then standard error, decoded as UTF-8.
    QString Text() const { return QString::fromUtf8(out + err); }
};

// Runs a program to its end; the limit only keeps a hung tool from hanging
// the suite.
RunResult RunProgram(const QString& program, const QStringList& args, int limitMs = 120000,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     const QString& workingDir = QDir::tempPath())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(program, args);
    RunResult run;
    // A program that has not started within 10 seconds is reported with started false.
    run.started = p.waitForStarted(10000);
    if (!run.started)
        return run;
    // After the limit the process is killed and waited for. The kill counts as a crash, so
    // exitCode reads -1.
    if (!p.waitForFinished(limitMs))
        p.kill(), p.waitForFinished();
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// A tool the suite needs; scripts/install-deps.sh installs them all.
QString Tool(const char* name)
{
    // An empty path fails the expectation but is still returned. RunProgram then cannot start it,
    // and the run reports started false.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is missing: run scripts/install-deps.sh";
    return path;
}

// The build tree's paths, and folder names that only build trees have: none
// may end up in an installed file.
QList<QByteArray> BuildTreeMarkers()
{
    // If the source or binary directory variable is unset, its marker is empty and the check below
    // skips it.
    return {Env("TESSALY_SOURCE_DIR").toUtf8(), Env("TESSALY_BINARY_DIR").toUtf8(), "/CMakeFiles/", "_autogen/"};
}

// Lists every regular and hidden file under root that holds a marker, one line per marker found. A
// file it cannot open counts as a finding, not as clean.
QStringList FilesWithBuildTreePaths(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Symbolic links are skipped, so no file is read through a link.
        if (QFileInfo(path).isSymLink())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            found << path + " (unreadable)";
            continue;
        }
        // Read whole, so a marker is found anywhere in a binary.
        const QByteArray content = f.readAll();
        for (const QByteArray& marker : BuildTreeMarkers())
            if (!marker.isEmpty() && content.contains(marker))
                found << path + " contains " + QString::fromUtf8(marker);
    }
    return found;
}

class InstallTest : public ::testing::Test {
protected:
    // Each test installs afresh into its own temporary prefix, removed with the fixture.
    void SetUp() override
    {
        ASSERT_TRUE(prefixDir_.isValid());
        // The prefix path contains a space, so the install rules and the installed programs must
        // cope with one.
        prefix_ = prefixDir_.path() + "/prefix with space";
        const RunResult install = RunProgram(QStringLiteral(TESSALY_CMAKE_COMMAND),
                                             {"--install", Env("TESSALY_BINARY_DIR"), "--prefix", prefix_});
        // A failed install stops the test before its body runs.
        ASSERT_EQ(install.exitCode, 0) << install.Text().toStdString();
    }
    QString P(const QString& relative) const { return prefix_ + '/' + relative; }

    QTemporaryDir prefixDir_;
    QString prefix_;
};

TEST_F(InstallTest, LaysOutTheDesktopApplicationTree)
{
    const char* const programs[] = {"TessalyMain", "Updater", "tessaly-extract", "tessaly-sample-sites",
                                    "tessaly-harvest"};
    for (const char* program : programs) {
        const QFileInfo info(P(QStringLiteral("bin/") + program));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
        // ExeOther: executable by every user, not only the owner.
        EXPECT_TRUE(info.permissions() & QFileDevice::ExeOther) << program << " is not executable by all";
    }
    const QString files[] = {
        "share/applications/" + kId + ".desktop",
        "share/metainfo/" + kId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "share/tessaly/samples/index.html",
        "share/tessaly/samples/craigslist/fuo/index.html",
        "share/tessaly/samples/kijiji/milano/arredamento/index-page3.html",
        "share/tessaly/sites/bazaar.json",
        "share/doc/tessaly/copyright",
        "share/doc/tessaly/changelog.gz",
        "share/man/man1/TessalyMain.1.gz",
        "share/man/man1/tessaly-sample-sites.1.gz",
        "share/man/man1/tessaly-harvest.1.gz",
    };
    for (const QString& file : files) {
        const QFileInfo info(P(file));
        EXPECT_TRUE(info.isFile()) << file.toStdString();
        // Data files must not carry the executable bit.
        EXPECT_FALSE(info.isExecutable()) << file.toStdString();
    }
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString icon = P(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kId + ".png");
        QFile f(icon);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << icon.toStdString();
        // 24 bytes: the 8-byte signature, the chunk length and the "IHDR" type (4 each), then
        // width at offset 16 and height at 20.
        const QByteArray head = f.read(24);
        // PNG signature, then the IHDR chunk's width and height.
        ASSERT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n")) << icon.toStdString();
        // Big-endian read. Bytes 00 00 01 00 give 256. The uchar casts keep high bytes from
        // sign-extending.
        const auto be32 = [&](int at) {
            return (uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8) |
                   uchar(head[at + 3]);
        };
        EXPECT_EQ(be32(16), size);
        EXPECT_EQ(be32(20), size);
    }
    // The sample server beside its pages is the program in bin.
    EXPECT_EQ(QFileInfo(P("share/tessaly/tessaly-sample-sites")).canonicalFilePath(),
              QFileInfo(P("bin/tessaly-sample-sites")).canonicalFilePath());
}

TEST_F(InstallTest, DesktopEntryAndMetadataAreValidAndAgree)
{
    const QString desktop = P("share/applications/" + kId + ".desktop");
    const RunResult validDesktop = RunProgram(Tool("desktop-file-validate"), {desktop});
    EXPECT_EQ(validDesktop.exitCode, 0) << validDesktop.Text().toStdString();
    // The validator must print nothing, so warnings fail too, not just errors.
    EXPECT_TRUE(validDesktop.Text().trimmed().isEmpty()) << validDesktop.Text().toStdString();

    const QString metainfo = P("share/metainfo/" + kId + ".metainfo.xml");
    // --no-net keeps validation from reaching the network.
    const RunResult validMeta = RunProgram(Tool("appstreamcli"), {"validate", "--no-net", metainfo});
    EXPECT_EQ(validMeta.exitCode, 0) << validMeta.Text().toStdString();

    // The desktop entry is read as an INI file with one group.
    QSettings entry(desktop, QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    EXPECT_EQ(entry.value("Name").toString(), "Tessaly");
    EXPECT_EQ(entry.value("GenericName").toString(), "Lead Harvester");
    EXPECT_EQ(entry.value("Exec").toString(), "TessalyMain");
    EXPECT_EQ(entry.value("Icon").toString(), kId);
    // The class part of WM_CLASS is the application name.
    EXPECT_EQ(entry.value("StartupWMClass").toString(), "Tessaly");

    QFile meta(metainfo);
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QByteArray xml = meta.readAll();
    // The metainfo must use the same id and name the desktop entry as its launchable.
    EXPECT_TRUE(xml.contains("<id>" + kId.toUtf8() + "</id>"));
    EXPECT_TRUE(xml.contains("<launchable type=\"desktop-id\">" + kId.toUtf8() + ".desktop</launchable>"));
    // The release entry must carry the version this build was configured with.
    EXPECT_TRUE(xml.contains("<release version=\"" + kVersion.toUtf8() + "\""));
    EXPECT_TRUE(xml.contains("docs/screenshot.png</image>"));
}

TEST_F(InstallTest, InstalledFilesNameNoBuildTreePath)
{
    // Scans the whole installed prefix.
    const QStringList found = FilesWithBuildTreePaths(prefix_);
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST_F(InstallTest, VersionAndHelpAnswerWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables there is no display to use, so --version and --help must answer
    // without one.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const RunResult version = RunProgram(P("bin/TessalyMain"), {"--version"}, 30000, env);
    EXPECT_EQ(version.exitCode, 0) << version.Text().toStdString();
    // The whole of standard output, newline included.
    EXPECT_EQ(version.out, "Tessaly " + kVersion.toUtf8() + "\n");
    const RunResult help = RunProgram(P("bin/TessalyMain"), {"--help"}, 30000, env);
    EXPECT_EQ(help.exitCode, 0) << help.Text().toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: TessalyMain ")) << help.out.toStdString();
}

TEST_F(InstallTest, InstalledProgramsFindTheShippedSiteDefinitions)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // With TESSALY_SITES_DIR removed, the listing must come from the installed share folder.
    env.remove("TESSALY_SITES_DIR");
    // No definitions of the user running the tests.
    env.insert("TESSALY_DATA_DIR", prefixDir_.path() + "/data");
    const RunResult list = RunProgram(P("bin/tessaly-harvest"), {"--list-sites"}, 30000, env);
    EXPECT_EQ(list.exitCode, 0) << list.Text().toStdString();
    // Tab-separated: the key, then the display name, then further fields.
    EXPECT_TRUE(list.out.contains("bazaar\tBazaar\t")) << list.out.toStdString();
    // The printed path may be canonical or as given, so both forms are accepted.
    EXPECT_TRUE(list.out.contains(QFileInfo(P("share/tessaly/sites/bazaar.json")).canonicalFilePath().toUtf8()) ||
                list.out.contains(P("share/tessaly/sites/bazaar.json").toUtf8()))
        << list.out.toStdString();
}

// A blocking GET. A local event loop runs until the reply finishes or 10 seconds pass. On timeout,
// the missing status attribute reads as 0 and the body holds whatever arrived.
QPair<int, QByteArray> Get(const QString& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

TEST_F(InstallTest, SampleServerServesTheInstalledPages)
{
    // Started through the link beside the pages, from an unrelated folder.
    QProcess server;
    // Started from the root folder, so the server cannot find its pages relative to the working
    // directory.
    server.setWorkingDirectory(QDir::rootPath());
    // Port 0 leaves the choice of port to the server. The test learns it from the first output
    // line.
    server.start(P("share/tessaly/tessaly-sample-sites"), {"--port", "0"});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    // Collects output until a newline arrives or no output comes for 10 seconds.
    while (!out.contains('\n') && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const QRegularExpressionMatch m =
        QRegularExpression("^Sample sites on (http://127\\.0\\.0\\.1:\\d+)/ \\(pages from (.*)\\)\n")
            .match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.toStdString() << server.readAllStandardError().toStdString();
    // Compared canonically: the link in share/tessaly must resolve to the installed samples
    // folder.
    EXPECT_EQ(QFileInfo(m.captured(2)).canonicalFilePath(), QFileInfo(P("share/tessaly/samples")).canonicalFilePath());
    const auto [status, body] = Get(m.captured(1) + "/craigslist/fuo/index.html");
    EXPECT_EQ(status, 200);
    // No double brace may remain in the served body.
    EXPECT_FALSE(body.contains("{{"));
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
}

// What the X server knows of the window whose title is title: its
// properties and geometry as xprop and xwininfo print them.
struct WindowFacts {
    // The window id in hex, as xwininfo prints it.
    QString id;
    QByteArray properties;
    QByteArray geometry;
};

// Empty id when there is no such window yet. Qt may replace a top-level's
// X window once while setting it up (the browser's GL surface), so a
// window that goes away between the calls reads as not there yet.
WindowFacts InspectWindow(const QString& title)
{
    // The whole window tree, one line per window with its id and quoted title.
    const RunResult tree = RunProgram(Tool("xwininfo"), {"-root", "-tree"}, 20000);
    // Matches a line whose quoted title equals title exactly. The title is escaped, so regex
    // characters in it count literally.
    const QRegularExpression line("^\\s*(0x[0-9a-f]+) \"" + QRegularExpression::escape(title) + "\":",
                                  QRegularExpression::MultilineOption);
    WindowFacts facts;
    const QString id = line.match(QString::fromUtf8(tree.out)).captured(1);
    if (id.isEmpty())
        return facts;
    const RunResult props =
        RunProgram(Tool("xprop"), {"-len", "100000000", "-id", id, "WM_CLASS", "_NET_WM_ICON"}, 20000);
    const RunResult geometry = RunProgram(Tool("xwininfo"), {"-id", id}, 20000);
    // A window that went away between the calls fails one of the tools or prints no geometry, and
    // then reads as not there yet.
    if (props.exitCode != 0 || geometry.exitCode != 0 || !geometry.out.contains("Width:"))
        return facts;
    facts.id = id;
    facts.properties = props.out;
    facts.geometry = geometry.out;
    return facts;
}

// Returns the integer after "key:", negative values included. "Absolute upper-left X:  140" gives
// 140. A missing key gives 0.
int XwininfoValue(const QByteArray& text, const char* key)
{
    return QRegularExpression(QString::fromLatin1(key) + ":\\s*(-?\\d+)")
        .match(QString::fromUtf8(text))
        .captured(1)
        .toInt();
}

TEST_F(InstallTest, InstalledMainWindowStartsFromAnotherFolder)
{
    ASSERT_FALSE(Env("DISPLAY").isEmpty()) << "needs an X display: run the suite under xvfb-run";
    QTemporaryDir workDir, settingsDir;
    ASSERT_TRUE(workDir.isValid() && settingsDir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM"); // the real X11 window, not the tests' offscreen one
    // Settings go to a temporary folder, so the user's settings are neither read nor changed.
    env.insert("TESSALY_SETTINGS_DIR", settingsDir.path());
    // Points updates at local port 1 instead of any real server.
    env.insert("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
    // This QtWebEngine variable turns off its sandbox.
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir.path());
    // Merged channels let a single readAll show all output when the window never appears.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(P("bin/TessalyMain"), {});
    ASSERT_TRUE(program.waitForStarted());
    const QString title = "Tessaly " + kVersion;
    WindowFacts window;
    // Polls up to 300 times at 200 ms, about a minute plus tool time. It stops early once the
    // window is found or the program exits.
    for (int i = 0; i < 300 && window.id.isEmpty() && program.state() == QProcess::Running; ++i) {
        QTest::qWait(200);
        window = InspectWindow(title);
    }
    const QByteArray output = program.readAll();
    ASSERT_FALSE(window.id.isEmpty()) << "no window \"" << title.toStdString() << "\"; output:\n"
                                      << output.toStdString();

    // The desktop matches the window to the entry by WM_CLASS, and the
    // window carries the icon.
    EXPECT_TRUE(window.properties.contains("WM_CLASS(STRING) = \"TessalyMain\", \"Tessaly\""))
        << window.properties.left(300).toStdString();
    for (const char* icon : {"Icon (16 x 16):", "Icon (48 x 48):", "Icon (256 x 256):"})
        EXPECT_TRUE(window.properties.contains(icon)) << icon << " missing from _NET_WM_ICON";

    // Centred on the screen (no window manager: no frame).
    const RunResult root = RunProgram(Tool("xwininfo"), {"-root"}, 20000);
    // The root window's size is the screen's.
    const int rootWidth = XwininfoValue(root.out, "Width"), rootHeight = XwininfoValue(root.out, "Height");
    const int width = XwininfoValue(window.geometry, "Width"), height = XwininfoValue(window.geometry, "Height");
    ASSERT_GT(rootWidth, 0) << root.Text().toStdString();
    // A window larger than the screen could not be centred, so this fails first.
    ASSERT_TRUE(width <= rootWidth && height <= rootHeight) << "run the suite on a screen of 1280x1024";
    // Centred within one pixel. On a 1280-wide screen, a 1000-wide window should sit at x 140.
    EXPECT_NEAR(XwininfoValue(window.geometry, "Absolute upper-left X"), (rootWidth - width) / 2, 1)
        << window.geometry.toStdString();
    EXPECT_NEAR(XwininfoValue(window.geometry, "Absolute upper-left Y"), (rootHeight - height) / 2, 1)
        << window.geometry.toStdString();

    // Asked to quit first, and killed only if it has not exited within 10 seconds.
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
}

TEST(DebianPackageTest, BuildsWithItsDependenciesAndPassesLintian)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Builds only the DEB generator from the build tree's CPack configuration, with up to four
    // minutes.
    const RunResult cpack = RunProgram(
        QStringLiteral(TESSALY_CPACK_COMMAND),
        {"-G", "DEB", "-B", out.path(), "--config", Env("TESSALY_BINARY_DIR") + "/CPackConfig.cmake"}, 240000);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.Text().toStdString();
    const RunResult arch = RunProgram(Tool("dpkg"), {"--print-architecture"});
    // CPack's name pattern tessaly_<version>_<arch>.deb, with the architecture dpkg reports.
    const QString deb = out.filePath("tessaly_" + kVersion + "_" + QString::fromUtf8(arch.out.trimmed()) + ".deb");
    ASSERT_TRUE(QFileInfo(deb).isFile()) << QDir(out.path()).entryList(QDir::Files).join(", ").toStdString();

    const QString dpkgDeb = Tool("dpkg-deb");
    // Prints one control field of the package, trimmed.
    const auto field = [&](const char* name) {
        return QString::fromUtf8(RunProgram(dpkgDeb, {"-f", deb, name}).out.trimmed());
    };
    EXPECT_EQ(field("Package"), "tessaly");
    EXPECT_EQ(field("Version"), kVersion);
    EXPECT_FALSE(field("Maintainer").isEmpty());
    EXPECT_FALSE(field("Section").isEmpty());
    EXPECT_TRUE(field("Description").startsWith("desktop lead harvester"));
    // From dpkg-shlibdeps, plus the platform plugin Qt only recommends.
    const QString depends = field("Depends");
    // A name must be followed by a space (a version constraint) or a comma, so a longer name that
    // only starts with it does not count.
    for (const char* dependency :
         {"libqt6webenginewidgets6", "libqt6widgets6", "libqt6network6", "libc6", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(dependency) + ' ') ||
                    depends.contains(QString::fromLatin1(dependency) + ','))
            << dependency << " missing from: " << depends.toStdString();

    // A tar-style listing: each path is preceded by a space and ends the line, or continues with "
    // -> " for a link.
    const QString contents = QString::fromUtf8(RunProgram(dpkgDeb, {"-c", deb}).out);
    const QString paths[] = {
        "./usr/bin/TessalyMain",
        "./usr/bin/Updater",
        "./usr/bin/tessaly-extract",
        "./usr/bin/tessaly-sample-sites",
        "./usr/share/applications/" + kId + ".desktop",
        "./usr/share/metainfo/" + kId + ".metainfo.xml",
        "./usr/share/icons/hicolor/48x48/apps/" + kId + ".png",
        "./usr/share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "./usr/share/tessaly/samples/index.html",
        "./usr/share/doc/tessaly/copyright",
        "./usr/share/doc/tessaly/changelog.gz",
    };
    for (const QString& path : paths)
        EXPECT_TRUE(contents.contains(' ' + path + '\n') || contents.contains(' ' + path + " -> "))
            << path.toStdString();
    // The main program is mode 755 and owned by root.
    EXPECT_TRUE(
        QRegularExpression("^-rwxr-xr-x root/root .* \\./usr/bin/TessalyMain$", QRegularExpression::MultilineOption)
            .match(contents)
            .hasMatch());

    // Unpacked: stripped programs with no path of this build tree.
    QTemporaryDir unpacked;
    // Unpacked into a temporary folder, so the same build-tree scan as for the install applies.
    ASSERT_EQ(RunProgram(dpkgDeb, {"-x", deb, unpacked.path()}).exitCode, 0);
    const QStringList found = FilesWithBuildTreePaths(unpacked.path());
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();

    // --fail-on error makes errors alone set the exit code.
    const RunResult lintian = RunProgram(Tool("lintian"), {"--fail-on", "error", deb}, 240000);
    EXPECT_EQ(lintian.exitCode, 0) << lintian.Text().toStdString();
    // Also no line may start with "E: ", lintian's mark for an error.
    EXPECT_FALSE(lintian.out.contains("\nE: ") || lintian.out.startsWith("E: ")) << lintian.Text().toStdString();
}

} // namespace
