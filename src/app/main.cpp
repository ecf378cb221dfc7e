// TessalyMain: the lead harvester's window.
#include "core/sites/SiteRegistry.h"
#include "core/update/ProductInfo.h"
#include "gui/shell/ApplicationIdentity.h"
#include "gui/shell/CommandLine.h"
#include "gui/shell/MainWindow.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <cstdio>
#include <exception>

#include <unistd.h>

namespace {

// The application's one error report: an error that escapes any handler is
// caught here, at the edge of the event loop, and shown; the program goes on.
class TessalyApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(QString::fromStdString(e.what()));
        } catch (...) {
            Report(QStringLiteral("Unknown error"));
        }
        return false;
    }

private:
    static void Report(const QString& message)
    {
        QMessageBox::warning(QApplication::activeWindow(), QString::fromLatin1(tessaly::ProductName), message);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window-system connection, so they work without a
    // display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const tessaly::CommandLineOutcome commandLine = tessaly::ParseCommandLine(arguments);
    if (commandLine.exitNow) {
        std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Chromium refuses its sandbox for root; the embedded browser would not
    // start at all.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine describes its GL set-up on every start; users need not.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TessalyApplication app(argc, argv);
    tessaly::SetUpApplicationIdentity();
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The sites defined as data join the site list; a refused file is said
    // in the status bar and the others load.
    QStringList refused;
    for (const tessaly::DefinitionProblem& problem :
         tessaly::SiteRegistry::LoadDefinitions(tessaly::SiteRegistry::DefinitionFolders()))
        refused << QString::fromStdString(problem.Message());
    tessaly::MainWindow window;
    window.show();
    if (!refused.isEmpty())
        window.showStatus(refused.join(QLatin1Char(' ')));
    return app.exec();
}
