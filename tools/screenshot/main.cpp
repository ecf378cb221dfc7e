// tessaly-screenshot <file.png>
// The README's picture: the real main window after a harvest of the
// Craigslist sample site, served in-process, saved as a PNG. Run it on a
// display of its own (scripts/screenshot.sh uses a virtual one).
#include "core/harvest/HarvestEngine.h"
#include "core/results/ResultsModel.h"
#include "core/sites/SiteRegistry.h"
#include "gui/browser/BrowserView.h"
#include "gui/shell/ApplicationIdentity.h"
#include "gui/shell/MainWindow.h"
#include "SampleSites.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace tessaly;
using namespace tessaly::samplesites;

namespace {

// The window's controls by their object names, as a user finds them by
// what they do.
template <typename Control>
Control* Find(const QObject& window, const char* name)
{
    return window.findChild<Control*>(QString::fromLatin1(name));
}

void ChooseInterval(const QObject& window, int index)
{
    auto* list = Find<QComboBox>(window, "intervalList");
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

namespace {

// Runs the event loop until condition holds; false when limitMs passed first.
bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaly-screenshot <file.png>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    SetUpApplicationIdentity();
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Default settings, and no update offer over the picture.
    QTemporaryDir settingsDir;
    qputenv("TESSALY_SETTINGS_DIR", settingsDir.path().toUtf8());
    // The lead store goes there too, never into the user's data folder.
    qputenv("TESSALY_DATA_DIR", settingsDir.path().toUtf8());
    qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");

    SampleSiteServer server(DefaultSamplesRoot());
    if (!server.Listen()) {
        std::fprintf(stderr, "tessaly-screenshot: cannot start the sample server\n");
        return 1;
    }
    const SampleSite* sample = FindSampleSite("craigslist");
    if (!sample) {
        std::fprintf(stderr, "tessaly-screenshot: no Craigslist sample pages\n");
        return 1;
    }
    const QString firstListing = QString::fromUtf8(server.BaseUrl()) + QString::fromStdString(sample->firstListing);

    MainWindow window;
    window.show();
    Find<QComboBox>(window, "siteList")->setCurrentIndex(SiteRegistry::IndexOf("craigslist"));
    ChooseInterval(window, 1); // Last 7 days
    Find<QLineEdit>(window, "address")->setText(firstListing);
    Find<QPushButton>(window, "go")->click();
    bool ended = false;
    bool completed = false;
    QObject::connect(&window.engine(), &HarvestEngine::finished, &window, [&](const RunResult& result) {
        ended = true;
        completed = result.outcome == RunOutcome::Completed;
    });
    Find<QPushButton>(window, "startHarvest")->click();
    WaitFor([&] { return ended; }, 120000);
    if (!completed) {
        std::fprintf(stderr, "tessaly-screenshot: the harvest did not complete (status: %s)\n",
                     qPrintable(Find<QLabel>(window, "mainStatus")->text()));
        return 1;
    }
    // The browser ends on the last ad's page; the listing shows better.
    Find<QLineEdit>(window, "address")->setText(firstListing);
    Find<QPushButton>(window, "go")->click();
    WaitFor([&] { return Find<BrowserView>(window, "browser")->url().toString() == firstListing; }, 20000);
    WaitFor([] { return false; }, 1500); // let the page paint

    if (!window.grab().save(output)) {
        std::fprintf(stderr, "tessaly-screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s: %d rows\n", qPrintable(output), window.results().Count());
    return 0;
}
