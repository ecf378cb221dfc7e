/*
 * Provides the loopback HTTP pieces the benchmark runs against: ServerThread runs a
 * LoopbackHttpServer on its own thread and passes each request to a handler. AuthenticatingProxy
 * is built on one such thread; it asks for Basic proxy credentials, counts its 407 challenges and
 * forwarded requests, and relays each absolute http request to the origin over a fresh connection.
 * BareGet sends a single GET, either direct or through a proxy. Both the proxy and BareGet read
 * the answer until the peer closes, then split it with SplitResponse. Port and BaseUrl are set on
 * the server thread before Launch reports success, so read them only after Launch.
 */
#include "LoopbackServers.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace tessaly::bench {

namespace {

// Reads until the peer closes (every server here closes after one answer).
QByteArray ReadToClose(QTcpSocket& socket, int timeoutMs)
{
    // The loop ends when the peer disconnects, the deadline passes, or no data arrives in the
    // remaining time; the last readAll picks up bytes that came in with the close.
    QByteArray data;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        data += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            break;
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            data += socket.readAll();
            break;
        }
    }
    return data;
}

// Status, headers and body of a whole HTTP/1.x answer.
bool SplitResponse(const QByteArray& raw, HttpResponse& response)
{
    // Without the blank line that ends the headers the answer counts as unparsable, as a cut-off
    // answer would be.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // A status line such as "HTTP/1.1 200 OK" splits on spaces into three parts, and the status
    // "200" is part 1.
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    if (statusLine.size() < 2)
        return false;
    response.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray lower = name.toLower();
        if (lower == "content-length" || lower == "connection")
            continue; // the proxy's own server sets them
        response.headers << qMakePair(name, lines[i].mid(colon + 1).trimmed());
    }
    // The body starts after the four bytes of the blank line.
    response.body = raw.mid(end + 4);
    return true;
}

} // namespace

ServerThread::ServerThread(Handler handler) : handler_(std::move(handler)) {}

ServerThread::~ServerThread()
{
    // quit ends the exec loop in run, and wait joins the thread before handler_ and the server are
    // destroyed.
    quit();
    wait();
}

bool ServerThread::Launch()
{
    start();
    // state_ stays 0 until run sets it to 1 once the server listens, or to -1 if Listen fails;
    // this polls every millisecond.
    while (state_.load() == 0)
        QThread::msleep(1);
    return state_.load() == 1;
}

void ServerThread::run()
{
    LoopbackHttpServer server([this](const HttpRequest& request) {
        // Reset records this count as a baseline, so the proxy's connection figure covers one run
        // only.
        ++requests_;
        return handler_(request, baseUrl_);
    });
    if (!server.Listen()) {
        state_ = -1;
        return;
    }
    port_ = server.Port();
    baseUrl_ = server.BaseUrl();
    state_ = 1;
    exec();
}

AuthenticatingProxy::AuthenticatingProxy(QByteArray user, QByteArray password)
    : user_(std::move(user)),
      password_(std::move(password)),
      thread_([this](const HttpRequest& request, const QByteArray&) { return Answer(request); })
{
}

QByteArray AuthenticatingProxy::Authorization() const
{
    return "Basic " + (user_ + ':' + password_).toBase64();
}

QList<QByteArray> AuthenticatingProxy::ForwardedTargets() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}

void AuthenticatingProxy::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.clear();
    challenges_ = 0;
    forwarded_ = 0;
    connectionsBefore_ = thread_.Requests();
}

HttpResponse AuthenticatingProxy::Answer(const HttpRequest& request)
{
    // A request whose credentials don't match gets a 407 with a Basic challenge and adds one to
    // challenges_.
    if (request.Header("proxy-authorization") != Authorization()) {
        ++challenges_;
        HttpResponse challenge = HttpResponse::Text(407, "proxy authentication required");
        challenge.headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"bench\""));
        return challenge;
    }
    const QUrl target(QString::fromUtf8(request.target));
    if (target.scheme() != QLatin1String("http") || target.host().isEmpty())
        return HttpResponse::Text(400, "only absolute http addresses");
    ++forwarded_;
    {
        // targets_ is read by ForwardedTargets from other threads, so the append takes the mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        targets_ << request.target;
    }

    QTcpSocket origin;
    origin.connectToHost(target.host(), quint16(target.port(80)));
    if (!origin.waitForConnected(5000))
        return HttpResponse::Text(502, "origin unreachable");
    // The request line is rewritten to origin form, and Connection: close lets ReadToClose finish
    // when the origin hangs up; the loop below drops proxy headers, connection and host because
    // new ones are written here.
    QByteArray out = request.method + ' ' + target.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8() +
                     " HTTP/1.1\r\nHost: " + target.authority().toUtf8() + "\r\nConnection: close\r\n";
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        if (it.key().startsWith("proxy-") || it.key() == "connection" || it.key() == "host")
            continue;
        out += it.key() + ": " + it.value() + "\r\n";
    }
    out += "\r\n" + request.body;
    origin.write(out);
    HttpResponse response;
    if (!SplitResponse(ReadToClose(origin, 30000), response))
        return HttpResponse::Text(502, "no answer from the origin");
    return response;
}

bool BareGet(const QByteArray& absoluteUrl, quint16 proxyPort, const QByteArray& proxyAuthorization,
             QByteArray* response)
{
    const QUrl url(QString::fromUtf8(absoluteUrl));
    QTcpSocket socket;
    QByteArray request;
    // Through a proxy the request line carries the whole absolute URL plus the Proxy-Authorization
    // header; sent direct, it carries the path only.
    if (proxyPort != 0) {
        socket.connectToHost(QHostAddress::LocalHost, proxyPort);
        request = "GET " + absoluteUrl + " HTTP/1.1\r\nHost: " + url.authority().toUtf8() +
                  "\r\nProxy-Authorization: " + proxyAuthorization + "\r\n";
    } else {
        socket.connectToHost(url.host(), quint16(url.port(80)));
        request = "GET " + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8() +
                  " HTTP/1.1\r\nHost: " + url.authority().toUtf8() + "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(request);
    const QByteArray answer = ReadToClose(socket, 30000);
    if (response)
        *response = answer;
    HttpResponse parsed;
    // true means any parsable answer, whatever its status, so a 404 or 407 also counts as done.
    return SplitResponse(answer, parsed);
}

} // namespace tessaly::bench
