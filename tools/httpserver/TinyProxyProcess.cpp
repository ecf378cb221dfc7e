/*
 * Runs a tinyproxy child process as a local HTTP proxy with basic authentication. Start finds the
 * program, picks a free loopback port and writes a config file into the temporary folder dir_. It
 * then launches tinyproxy in the foreground and polls until the port accepts connections. Start
 * returns an empty string on success and a message otherwise. The destructor kills a process that
 * is still running.
 */
#include "TinyProxyProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tessaly {

namespace {

// Binds an ephemeral loopback port, reads its number and frees it again when probe goes out of
// scope; 0 means no port could be bound.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

} // namespace

TinyProxyProcess::TinyProxyProcess(QByteArray user, QByteArray password, QByteArray viaName)
    : user_(std::move(user)), password_(std::move(password)), viaName_(std::move(viaName))
{
}

TinyProxyProcess::~TinyProxyProcess()
{
    // The process is killed, then given up to 5 seconds to end.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString TinyProxyProcess::Start()
{
    QString program = QStandardPaths::findExecutable("tinyproxy");
    if (program.isEmpty())
        program = QStandardPaths::findExecutable("tinyproxy", {"/usr/bin", "/usr/sbin"});
    if (program.isEmpty())
        return "tinyproxy is not installed; it is a project dependency (scripts/install-deps.sh)";
    if (!dir_.isValid())
        return "no temporary folder";
    port_ = FreeLoopbackPort();
    const QString config = dir_.filePath("tinyproxy.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot write " + config;
    // The user, password and proxy name go into the config unescaped, with the name inside double
    // quotes; the log and pid files stay inside dir_.
    file.write("Port " + QByteArray::number(port_) +
               "\n"
               "Listen 127.0.0.1\n"
               "Allow 127.0.0.1\n"
               "BasicAuth " +
               user_ + " " + password_ +
               "\n"
               "ViaProxyName \"" +
               viaName_ +
               "\"\n"
               "LogFile \"" +
               dir_.filePath("tinyproxy.log").toUtf8() +
               "\"\n"
               "LogLevel Info\n"
               "PidFile \"" +
               dir_.filePath("tinyproxy.pid").toUtf8() +
               "\"\n"
               "MaxClients 20\n"
               "Timeout 60\n");
    file.close();

    process_.setProcessChannelMode(QProcess::MergedChannels);
    // -d keeps tinyproxy in the foreground, so QProcess tracks the real server and its merged
    // output rather than a parent that exits at once.
    process_.start(program, {"-d", "-c", config});
    if (!process_.waitForStarted(5000))
        return "tinyproxy did not start: " + process_.errorString();
    // Ready when its port takes connections.
    const QDeadlineTimer deadline(10000);
    // Each round waits up to 200 ms for a connection, then sleeps 50 ms, for at most 10 s in all;
    // if tinyproxy has died, its output is returned early as the reason.
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(200))
            return {};
        if (process_.state() == QProcess::NotRunning)
            return "tinyproxy exited: " + QString::fromLocal8Bit(process_.readAll());
        QThread::msleep(50);
    }
    return "tinyproxy does not listen on port " + QString::number(port_) + ": " +
           QString::fromLocal8Bit(process_.readAll());
}

} // namespace tessaly
