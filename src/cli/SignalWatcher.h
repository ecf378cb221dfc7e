#pragma once
// SIGINT and SIGTERM as Qt signals. The handler only writes the signal's
// number into a pipe; the event loop reads it and emits Received, so no Qt
// code ever runs inside a signal handler.

#include <QObject>

class QSocketNotifier;

namespace tessaly::cli {

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (once per process); signals that come before the
    // event loop runs wait in the pipe. Also ignores SIGPIPE, so that a
    // closed output reports a write error instead of ending the program.
    static bool InstallHandlers();

    // Needs the application object; InstallHandlers first.
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void Received(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessaly::cli
