#pragma once
// The real tessaly-harvest, run as a separate process while this test's
// event loop goes on (the sample server lives in the test process).

#include "TestClock.h"
#include "WaitFor.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace tessaly::testing {

inline QString HarvestProgram()
{
    return qEnvironmentVariable("TESSALY_BINARY_DIR") + QStringLiteral("/bin/tessaly-harvest");
}

enum class Display { Inherit, None };

// The tests' fixed day, a settings folder of the test's own, and no
// platform chosen for the program, so that it picks one itself: the
// display the tests run on, or with Display::None none at all.
inline QProcessEnvironment HarvestEnvironment(const QString& settingsDir, Display display = Display::Inherit)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSALY_FAKE_TODAY"), TestClock().Today().toString(Qt::ISODate));
    env.insert(QStringLiteral("TESSALY_SETTINGS_DIR"), settingsDir);
    // No site definitions of the user running the tests.
    env.insert(QStringLiteral("TESSALY_DATA_DIR"), settingsDir);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("TESSALY_PROXY_PASSWORD"));
    if (display == Display::None) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    return env;
}

struct HarvestProcess {
    QProcess process;
    QByteArray out;
    QByteArray err;

    void Start(const QStringList& args, const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.start(HarvestProgram(), args);
    }

    // Waits, serving the sample pages meanwhile, until the program ends.
    bool WaitForEnd(int ms = 120000)
    {
        const bool ended = WaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return ended;
    }

    // The exit status, or -1 when a signal ended the program.
    int ExitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }

    // Starts, waits and returns the exit status (-2 when it did not end).
    int Run(const QStringList& args, const QProcessEnvironment& env, int ms = 120000)
    {
        Start(args, env);
        if (!WaitForEnd(ms)) {
            process.kill();
            process.waitForFinished(5000);
            return -2;
        }
        return ExitCode();
    }
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tessaly::testing
