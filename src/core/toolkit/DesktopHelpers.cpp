#include "core/toolkit/DesktopHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace tessaly {

std::string GetMyDocumentsFolder()
{
    return detail::DocumentsFolderOrThrow(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

namespace detail {

std::string DocumentsFolderOrThrow(const QString& location)
{
    if (location.isEmpty())
        throw std::runtime_error("Could not find MyDocuments folder location.");
    return location.toStdString();
}

} // namespace detail

namespace {

QString ExecutablePath(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The program a browser command names, as an executable path; empty when it
// names none. The whole entry is tried first (a path may hold spaces), then
// its first word: a command's options and its "%s" placeholder are not used,
// the URL is always the one argument.
QString ResolveProgram(const QString& command)
{
    if (const QString whole = ExecutablePath(command); !whole.isEmpty())
        return whole;
    return ExecutablePath(command.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
}

// $BROWSER (a colon-separated list, first usable entry wins), else xdg-open.
QString FindBrowserProgram()
{
    const QString browser = qEnvironmentVariable("BROWSER");
    for (const QString& entry : browser.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString program = ResolveProgram(entry.trimmed());
        if (!program.isEmpty())
            return program;
    }
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

} // namespace

bool IsWebAddress(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url).trimmed());
    const QString scheme = parsed.scheme();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

// Never through a shell: the URL reaches the browser as one argument, byte
// for byte (less the blanks around it). Whether the browser then starts is
// not looked at.
bool OpenUrlInBrowser(const std::string& url)
{
    if (!IsWebAddress(url))
        return false;
    const QString program = FindBrowserProgram();
    if (program.isEmpty())
        return false;
    QProcess::startDetached(program, {QString::fromStdString(url).trimmed()});
    return true;
}

void WaitMs(int ms)
{
    if (!QCoreApplication::instance()) {
        // No event loop to keep alive: a plain sleep is the same wait.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    // A local loop sleeps in the event dispatcher until the timer or another
    // event wakes it; a loop that returns early (an outer quit) is restarted
    // for the time that is left.
    for (qint64 left = ms - clock.elapsed(); left > 0; left = ms - clock.elapsed()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(left));
        if (loop.exec() == -1) {
            // The application is quitting, and an event loop started now
            // returns at once; waiting in the dispatcher itself keeps events
            // and timers flowing without spinning.
            while (timer.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

bool StoppableWait::Wait(int ms)
{
    const unsigned long long generation = interrupts_;
    const auto interrupted = [this, generation] { return interrupts_ != generation; };
    if (!QCoreApplication::instance()) {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        return true;
    }
    ++depth_;
    // Processing events directly rather than through a local QEventLoop: a
    // loop refuses to run at all once the application was told to quit
    // before its own loop started, and the wait would then spin.
    bool timedOut = ms <= 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&timedOut] { timedOut = true; });
    if (!timedOut)
        timer.start(ms);
    QCoreApplication::processEvents();
    while (!timedOut && !interrupted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --depth_;
    return !interrupted();
}

void StoppableWait::Interrupt()
{
    // The handler that calls this runs inside the wait's event processing,
    // which returns to the wait's test once the handler is done.
    ++interrupts_;
}

} // namespace tessaly
