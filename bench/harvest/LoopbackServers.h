#pragma once
// Servers for the harvest benchmark, each in a thread of its own so that
// their work is not counted in the harvest's event loop: the origin (the
// sample sites, or a made-up site of any size) and an authenticating HTTP
// proxy in front of it that, like many real ones, answers 407 to a request
// without its credentials and makes the client ask again.

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

namespace tessaly::bench {

// A LoopbackHttpServer on a thread of its own. The handler runs on that
// thread and gets the server's own address ("http://127.0.0.1:<port>").
class ServerThread : public QThread {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&, const QByteArray& baseUrl)>;

    explicit ServerThread(Handler handler);
    ~ServerThread() override;

    // Starts the thread and waits until the server listens; false when it
    // cannot.
    bool Launch();
    QByteArray BaseUrl() const { return baseUrl_; }
    quint16 Port() const { return port_; }
    // Requests answered so far; the server answers one per connection, so
    // this is also the number of connections clients set up.
    int Requests() const { return requests_.load(); }

protected:
    void run() override;

private:
    Handler handler_;
    QByteArray baseUrl_;
    quint16 port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> state_{0}; // 0 starting, 1 listening, -1 failed
};

// An HTTP proxy with basic authentication for one user, forwarding plain
// http requests to their origin. Counts what it saw.
class AuthenticatingProxy {
public:
    AuthenticatingProxy(QByteArray user, QByteArray password);

    bool Launch() { return thread_.Launch(); }
    quint16 Port() const { return thread_.Port(); }
    const QByteArray& User() const { return user_; }
    const QByteArray& Password() const { return password_; }
    // "Basic <base64(user:password)>"
    QByteArray Authorization() const;

    // Since the last Reset.
    int Connections() const { return thread_.Requests() - connectionsBefore_.load(); }
    int Challenges() const { return challenges_.load(); }
    int Forwarded() const { return forwarded_.load(); }
    // The absolute addresses forwarded so far, in order.
    QList<QByteArray> ForwardedTargets() const;
    void Reset();

private:
    HttpResponse Answer(const HttpRequest& request);

    QByteArray user_;
    QByteArray password_;
    ServerThread thread_;
    std::atomic<int> challenges_{0};
    std::atomic<int> forwarded_{0};
    std::atomic<int> connectionsBefore_{0};
    mutable std::mutex mutex_;
    QList<QByteArray> targets_;
};

// One request over a fresh connection, as bare as it gets: the time of the
// network round trip a client cannot go below. Through the proxy when
// proxyPort is not 0, with its credentials. False when no complete answer
// came.
bool BareGet(const QByteArray& absoluteUrl, quint16 proxyPort, const QByteArray& proxyAuthorization,
             QByteArray* response = nullptr);

} // namespace tessaly::bench
