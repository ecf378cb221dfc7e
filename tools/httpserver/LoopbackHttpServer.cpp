/*
 * Serves HTTP on 127.0.0.1. LoopbackHttpServer creates one Connection per accepted socket and
 * hands it the handler, request log and completed counter by reference. A Connection buffers bytes
 * until the headers and the announced body are in, logs the request and asks the handler for a
 * response. It writes the response whole or in timed chunks, then closes or aborts the socket.
 * Finish increments the shared counter once the body has been written out.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace tessaly {

namespace {

// Status codes not listed here still get a non-empty reason phrase, so the status line keeps its
// three parts.
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Reads one request from a socket as its bytes arrive, then answers it.
class Connection : public QObject {
public:
    // The Connection is the socket's child, so the socket's deleteLater on disconnect frees both;
    // handler_, log_ and completed_ refer to the server's members.
    Connection(QTcpSocket* socket, LoopbackHttpServer::Handler& handler, QList<HttpRequest>& log, int& completed)
        : QObject(socket), socket_(socket), handler_(handler), log_(log), completed_(completed)
    {
        connect(socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    }

private:
    void OnReadyRead()
    {
        // Once the request is answered, later bytes are ignored, so a connection yields at most
        // one request.
        if (answered_)
            return;
        buffer_ += socket_->readAll();
        // Until a blank line ends the headers, the method returns and waits for more bytes.
        const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        HttpRequest request;
        // Splitting on '\n' and trimming each line removes the '\r' of CRLF endings.
        const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or one at the start, are skipped; for a repeated name, insert
            // keeps only the last value.
            if (colon <= 0)
                continue;
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing or unparsable Content-Length reads as 0, so a request without a body completes
        // at the header end. Example: headers ending at index 100 with Content-Length 5 need a
        // buffer of at least 109 bytes.
        const qsizetype length = request.Header("content-length").toLongLong();
        if (buffer_.size() - (headerEnd + 4) < length)
            return;
        // Bytes beyond the announced length are dropped.
        request.body = buffer_.mid(headerEnd + 4, length);
        answered_ = true;
        log_.append(request);
        Answer(handler_(request));
    }

    void Answer(const HttpResponse& response)
    {
        // A silent response leaves the socket open and unanswered, and it is never counted as
        // completed.
        if (response.silent)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) + "\r\n";
        for (const auto& h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        // The full body length is announced even when dropAfter cuts the body, so the client sees
        // a short transfer.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        body_ = response.body;
        if (response.dropAfter >= 0)
            body_ = body_.left(response.dropAfter);
        dropAtEnd_ = response.dropAfter >= 0;
        socket_->write(head);
        if (response.chunkDelayMs <= 0) {
            socket_->write(body_);
            Finish();
            return;
        }
        // A chunk size below 1 is raised to 1, so sent_ always advances and the loop ends.
        chunkSize_ = qMax(1, response.chunkSize);
        timer_ = new QTimer(this);
        timer_->setInterval(response.chunkDelayMs);
        connect(timer_, &QTimer::timeout, this, [this] { SendChunk(); });
        // The first chunk goes out at once; the others follow one per timer interval.
        SendChunk();
        timer_->start();
    }

    void SendChunk()
    {
        // If the client has gone, the timer stops and Finish is never reached, so the response
        // stays uncounted.
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            if (timer_)
                timer_->stop();
            return;
        }
        socket_->write(body_.mid(sent_, chunkSize_));
        // sent_ may pass the body size on the last chunk; mid clamps the read and >= catches it. A
        // 2500-byte body in 1024-byte chunks goes out as 1024, 1024 and 452 bytes, leaving sent_
        // at 3072.
        sent_ += chunkSize_;
        if (sent_ >= body_.size()) {
            timer_->stop();
            Finish();
        }
    }

    void Finish()
    {
        ++completed_;
        // abort drops the connection at once, which the client reads as a broken transfer;
        // disconnectFromHost closes only after pending writes.
        if (dropAtEnd_)
            socket_->abort();
        else
            socket_->disconnectFromHost();
    }

    QTcpSocket* socket_;
    LoopbackHttpServer::Handler& handler_;
    QList<HttpRequest>& log_;
    int& completed_;
    QByteArray buffer_;
    QByteArray body_;
    bool answered_ = false;
    bool dropAtEnd_ = false;
    qsizetype sent_ = 0;
    int chunkSize_ = 1024;
    QTimer* timer_ = nullptr;
};

} // namespace

// Only Content-Type is set here; Content-Length is added in Answer.
HttpResponse HttpResponse::Text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

// The redirect has an empty body and only a Location header.
HttpResponse HttpResponse::Redirect(const QByteArray& location, int status)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

HttpResponse HttpResponse::Silent()
{
    HttpResponse r;
    r.silent = true;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::Listen(quint16 port)
{
    // Binds loopback only; with port 0 the system chooses, and Port reports the choice.
    return server_.listen(QHostAddress::LocalHost, port);
}

quint16 LoopbackHttpServer::Port() const
{
    return server_.serverPort();
}

QByteArray LoopbackHttpServer::BaseUrl() const
{
    return "http://127.0.0.1:" + QByteArray::number(Port());
}

void LoopbackHttpServer::OnNewConnection()
{
    // Drains every pending connection; each Connection is freed along with its socket.
    while (QTcpSocket* socket = server_.nextPendingConnection())
        new Connection(socket, handler_, requests_, completed_);
}

} // namespace tessaly
