/*
 * Turns SIGINT and SIGTERM into a Qt signal through a pipe: the handler writes the signal number
 * as one byte, a QSocketNotifier on the read end wakes the event loop, and ReadPipe emits Received
 * for each byte. A watcher built before InstallHandlers gets no notifier and never emits.
 */
#include "cli/SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace tessaly::cli {

namespace {

// Read end [0] and write end [1]; both stay -1 until InstallHandlers makes the pipe.
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int signalNumber)
{
    // write may change errno, so it is restored for the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: a full pipe already holds a pending stop.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool SignalWatcher::InstallHandlers()
{
    // A second call keeps the pipe and handlers that are already set.
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A job started in the background by a non-interactive shell has SIGINT
    // ignored on purpose; it stays so.
    struct sigaction previous {};
    const bool intIgnored = ::sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
    return (intIgnored || ::sigaction(SIGINT, &action, nullptr) == 0) && ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] < 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::ReadPipe);
}

SignalWatcher::~SignalWatcher() = default;

void SignalWatcher::ReadPipe()
{
    unsigned char byte = 0;
    // The read end does not block, so the loop drains every queued byte and ends when read returns
    // -1; one wake-up can emit Received several times.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit Received(int(byte));
}

} // namespace tessaly::cli
