// How the program presents itself: command line, names, icon, placement.
// Runs on an offscreen screen of 1600x1000 with its origin off (0,0), large
// enough for the main window, so that centring is visible.
#include "core/settings/AppSettings.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/AboutDialog.h"
#include "gui/shell/ApplicationIdentity.h"
#include "gui/shell/CommandLine.h"
#include "gui/shell/MainWindow.h"

#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tessaly::CommandLineOutcome;
using tessaly::ParseCommandLine;

// With both --help and --version present, as in the list below, the usage text comes out. An
// unknown option is passed over, so a --version after it still exits. Anything that reaches
// neither option leaves exitNow false and text empty.
TEST(CommandLineTest, VersionAndHelpPrintAndExitAnythingElseStartsTheWindow)
{
    const QString version = "Tessaly 2.02\n";
    const QString usage = "Usage: TessalyMain [--version] [--help]\n"
                          "Starts the Tessaly window; other arguments are ignored.\n";
    struct Case {
        QStringList arguments; // after the program name
        bool exitNow;
        QString text;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"--version"}, true, version},
        {{"-v"}, true, version},
        {{"--help"}, true, usage},
        {{"-h"}, true, usage},
        {{"--help", "--version"}, true, usage},
        {{"--no-such-option"}, false, ""},
        {{"--no-such-option", "--version"}, true, version},
        {{"some file.csv", "--version"}, true, version},
        {{"some file.csv"}, false, ""},
        // Qt's own options: one word each, not bundles of -r -e -v ...
        {{"-reverse"}, false, ""},
        {{"-style", "Fusion"}, false, ""},
        {{"-qwindowgeometry", "800x600+0+0"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The program path is put in front of the arguments, so ParseCommandLine gets the whole
        // list in the shape QCoreApplication::arguments gives.
        const CommandLineOutcome outcome = ParseCommandLine(QStringList{"/usr/bin/TessalyMain"} + c.arguments);
        EXPECT_EQ(outcome.exitNow, c.exitNow);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(WindowPlacementTest, CentredOnScreenKeepsTheTitleBarVisible)
{
    struct Case {
        const char* name;
        QRect available;
        QSize size;
        QPoint expected;
    };
    // When the window fits, each axis is centred: "fits" gives x = (1280-1008)/2 = 136 and y =
    // (1024-664)/2 = 180. On the second screen the origin is added: 1920+136 = 2056 and
    // 32+(992-664)/2 = 196. An axis larger than the screen sits at the screen's edge, so "too
    // wide" keeps x = 100 and centres y at 50+168 = 218. That keeps the title bar on screen.
    const Case cases[] = {
        {"fits", QRect(0, 0, 1280, 1024), QSize(1008, 664), QPoint(136, 180)},
        {"second screen, panel at the top", QRect(1920, 32, 1280, 992), QSize(1008, 664), QPoint(2056, 196)},
        {"exactly the size", QRect(0, 0, 1008, 664), QSize(1008, 664), QPoint(0, 0)},
        {"too wide", QRect(100, 50, 800, 1000), QSize(1008, 664), QPoint(100, 218)},
        {"too tall", QRect(0, 0, 1280, 600), QSize(1008, 664), QPoint(136, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessaly::CentredOnScreen(c.available, c.size), c.expected);
    }
}

// The variables are set before SetUpApplicationIdentity, so every test starts with the names and
// icon installed and with its files kept in a temporary folder.
class IdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", settingsDir_.path().toUtf8());
        // The lead store goes there too, never into the user's data folder.
        qputenv("TESSALY_DATA_DIR", settingsDir_.path().toUtf8());
        // Points any update request at a loopback port instead of the network.
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
        tessaly::SetUpApplicationIdentity();
    }
    QTemporaryDir settingsDir_;
};

// The icon must offer each of the six square sizes. Its 64-pixel rendering is then checked at two
// pixels: a fully transparent corner and an opaque point just below the centre.
void ExpectApplicationIcon(const QIcon& icon)
{
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // The drawn icon, not an empty placeholder: its corner is transparent
    // and its middle is not.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 40)), 255);
}

TEST_F(IdentityTest, TheDesktopKnowsTheProgramByItsId)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "Tessaly");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "2.02");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.tessaly.Tessaly");
    ExpectApplicationIcon(QApplication::windowIcon());
}

TEST_F(IdentityTest, EveryWindowCarriesTheApplicationIcon)
{
    tessaly::MainWindow window;
    tessaly::AboutDialog about(&window);
    tessaly::AppSettings settings;
    tessaly::testing::FakeMessageBox messages;
    tessaly::SettingsDialog settingsDialog(settings, messages, &window);
    // The static_casts give the braced list one element type, QWidget*, so the range-for can
    // deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(&window), static_cast<QWidget*>(&about), static_cast<QWidget*>(&settingsDialog)}) {
        SCOPED_TRACE(w->metaObject()->className());
        ExpectApplicationIcon(w->windowIcon());
    }
}

TEST_F(IdentityTest, MainWindowOpensCentredAtItsDesignedSize)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is centred on this rectangle, whose QRect::center is (999, 599). Any other
    // geometry would make the expected centre meaningless.
    ASSERT_EQ(available, QRect(200, 100, 1600, 1000)) << "the test's offscreen screen was not set up";
    tessaly::MainWindow window;
    const QSize designed = window.size();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing and placing the window must not resize it.
    EXPECT_EQ(window.size(), designed);
    // frameGeometry includes the title bar and borders, so it is the whole frame that is centred,
    // not only the client area.
    const QPoint centre = window.frameGeometry().center();
    EXPECT_EQ(centre, available.center()) << "window centre " << centre.x() << "," << centre.y();
}

} // namespace
