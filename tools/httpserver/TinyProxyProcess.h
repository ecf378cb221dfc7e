#pragma once
// Debian's tinyproxy, started in the foreground on a free loopback port with
// basic authentication for one user: a real HTTP proxy for the tests and
// the harvest benchmark. Stopped with the object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tessaly {

class TinyProxyProcess {
public:
    // viaName: what the proxy writes into the Via header of what it forwards.
    TinyProxyProcess(QByteArray user, QByteArray password, QByteArray viaName = "tinyproxy");
    ~TinyProxyProcess();
    TinyProxyProcess(const TinyProxyProcess&) = delete;
    TinyProxyProcess& operator=(const TinyProxyProcess&) = delete;

    // Empty on success, else what went wrong.
    QString Start();
    quint16 Port() const { return port_; }

private:
    QByteArray user_;
    QByteArray password_;
    QByteArray viaName_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace tessaly
