// The blocking GET both programs share, against the real loopback server.

#include "core/web/BlockingTransfer.h"
#include "FileSizeLimit.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>

namespace tessaly {
namespace {

// A body that comes one byte at a time, every `delayMs`.
HttpResponse Trickle(int bytes, int delayMs)
{
    HttpResponse response = HttpResponse::Text(200, QByteArray(bytes, 't'), "text/plain");
    response.chunkSize = 1;
    response.chunkDelayMs = delayMs;
    return response;
}

// Each test gets its own loopback server, network manager and temporary directory. The server
// answers through whatever `respond` holds when a request arrives, so a test can reassign it
// before each call. `respond` is declared before `server`, so it is built before the server's
// lambda can call it and destroyed after the server.
class BlockingTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before its body runs, so no test talks to a server that
        // is not listening.
        ASSERT_TRUE(server.Listen());
        ASSERT_TRUE(dir.isValid());
    }

    // Builds an absolute address from the server's base URL, so a target such as "/page" becomes a
    // full http URL.
    QNetworkRequest Request(const QByteArray& target) const
    {
        return QNetworkRequest(QUrl(QString::fromUtf8(server.BaseUrl() + target)));
    }
    // Paths come back in the order the server recorded them, which lets tests check exactly which
    // hops were requested.
    QList<QByteArray> Paths() const
    {
        QList<QByteArray> paths;
        for (const HttpRequest& request : server.Requests())
            paths << request.path;
        return paths;
    }
    // A file opened the way the callers open theirs.
    std::unique_ptr<QFile> OpenFile(const QString& name)
    {
        auto file = std::make_unique<QFile>(dir.filePath(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing
        // function and so only work in functions returning void.
        EXPECT_TRUE(file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        return file;
    }

    // The default answer is only for tests that don't set their own.
    std::function<HttpResponse(const HttpRequest&)> respond = [](const HttpRequest&) {
        return HttpResponse::Text(200, "<html>ok</html>");
    };
    LoopbackHttpServer server{[this](const HttpRequest& request) { return respond(request); }};
    QNetworkAccessManager client;
    QTemporaryDir dir;
};

TEST_F(BlockingTransferTest, GivesTheBodyStatusAndContentType)
{
    // The content type, charset included, must come back verbatim, and the escaped bytes of the
    // body must come back unchanged.
    respond = [](const HttpRequest&) { return HttpResponse::Text(200, "caf\xc3\xa9", "text/plain; charset=utf-8"); };
    BlockingTransfer transfer(client);
    const TransferResult result = transfer.Get(Request("/page"));
    EXPECT_EQ(result.outcome, TransferOutcome::Completed);
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.body, "caf\xc3\xa9");
    EXPECT_EQ(result.contentType, "text/plain; charset=utf-8");
}

TEST_F(BlockingTransferTest, FailuresSayWhatWentWrong)
{
    // Binding to a free port and then closing it gives a port on which nothing listens, so
    // connecting there is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray refusedUrl = "http://127.0.0.1:" + QByteArray::number(closed.serverPort()) + "/";
    closed.close();

    struct Case {
        const char* name;
        HttpResponse response;
        QByteArray url; // relative to the server unless absolute
        TransferOutcome outcome;
        QString reasonStart;
        int requests;
    };
    // Only HTTP errors reach the server, once each. The refused connection and both bad addresses
    // send nothing. The redirect to a file: address is refused after the first answer, so no
    // second request follows.
    const Case cases[] = {
        {"not found", HttpResponse::Text(404, "no"), "/x", TransferOutcome::HttpError, "HTTP 404 Not Found", 1},
        {"server error", HttpResponse::Text(500, "no"), "/x", TransferOutcome::HttpError, "HTTP 500", 1},
        {"redirect to a file", HttpResponse::Redirect("file:///etc/passwd"), "/x", TransferOutcome::HttpError,
         "HTTP 302 Found, redirect to a non-HTTP address refused", 1},
        {"refused connection", {}, refusedUrl, TransferOutcome::NetworkError, "Connection refused", 0},
        {"file address", {}, "file:///etc/passwd", TransferOutcome::BadUrl, "not an http or https address", 0},
        {"no address", {}, "", TransferOutcome::BadUrl, "not an http or https address", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        // Capturing c by reference is fine because the lambda is replaced on the next iteration,
        // before c goes out of scope.
        respond = [&c](const HttpRequest&) { return c.response; };
        // A URL starting with '/' is joined to the server's base URL; anything else, including the
        // empty one, is used as is.
        const QUrl url =
            c.url.startsWith('/') ? QUrl(QString::fromUtf8(server.BaseUrl() + c.url)) : QUrl(QString::fromUtf8(c.url));
        BlockingTransfer transfer(client);
        const TransferResult result = transfer.Get(QNetworkRequest(url));
        EXPECT_EQ(result.outcome, c.outcome);
        // Only the start of the reason is fixed, so extra detail after it is allowed; the full
        // reason is printed on failure.
        EXPECT_TRUE(result.reason.startsWith(c.reasonStart)) << result.reason.toStdString();
        // Every failure case must leave the body empty.
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_EQ(server.Requests().size(), c.requests);
    }
}

TEST_F(BlockingTransferTest, FollowsFifteenRedirectsOneFreshRequestEachAndNoMore)
{
    respond = [&](const HttpRequest& request) {
        // mid(3) drops the "/r/" prefix: "/r/15" gives 15, which redirects to "/r/14", and so on
        // down to "/r/0".
        const int left = request.path.mid(3).toInt(); // "/r/<n>"
        return left == 0 ? HttpResponse::Text(200, "the end")
                         : HttpResponse::Redirect("/r/" + QByteArray::number(left - 1));
    };
    // onHopStart runs once per request: "/r/15" through "/r/0" is 16 hops, which is 15 redirects
    // plus the final answer.
    int hops = 0;
    BlockingTransfer transfer(client);
    transfer.onHopStart = [&] { ++hops; };
    TransferResult result = transfer.Get(Request("/r/15"));
    EXPECT_TRUE(result.Ok()) << result.reason.toStdString();
    EXPECT_EQ(result.body, "the end");
    EXPECT_EQ(hops, 16);
    EXPECT_EQ(server.Requests().size(), 16);

    server.ClearRequests();
    // From "/r/16" the server sees 16 requests, "/r/16" down to "/r/1". The redirect from "/r/1"
    // would be the sixteenth, so it is refused and "/r/0" is never asked for.
    result = BlockingTransfer(client).Get(Request("/r/16"));
    EXPECT_EQ(result.outcome, TransferOutcome::HttpError);
    EXPECT_TRUE(result.reason.endsWith("more than 15 redirects")) << result.reason.toStdString();
    EXPECT_EQ(server.Requests().size(), 16);
    EXPECT_FALSE(Paths().contains("/r/0"));
}

TEST_F(BlockingTransferTest, ARedirectTheCallerDeclinesEndsTheTransfer)
{
    respond = [](const HttpRequest& request) {
        return request.path == "/a" ? HttpResponse::Redirect("/b") : HttpResponse::Text(200, "b");
    };
    BlockingTransfer transfer(client);
    // Declining the redirect gives Aborted rather than an error, and "/b" is never requested.
    transfer.mayFollowRedirect = [] { return false; };
    EXPECT_EQ(transfer.Get(Request("/a")).outcome, TransferOutcome::Aborted);
    EXPECT_EQ(Paths(), QList<QByteArray>{"/a"});
}

TEST_F(BlockingTransferTest, AbortEndsATransferAtOnceAndOneNotStartedSendsNothing)
{
    // The body is 100000 bytes at one byte per 20 ms, about 2000 s. SetIdleTimeout(0) turns the
    // idle check off, so only the abort can end it early.
    respond = [](const HttpRequest&) { return Trickle(100000, 20); };
    BlockingTransfer transfer(client);
    transfer.SetIdleTimeout(0);
    transfer.onProgress = [&](qint64 received, qint64) {
        // The Aborted() check means Abort is called only once, even though progress keeps arriving
        // after it.
        if (received > 0 && !transfer.Aborted())
            transfer.Abort();
    };
    const auto file = OpenFile("aborted.bin");
    // Without the abort this transfer would take half an hour.
    const TransferResult result = transfer.GetToFile(Request("/slow"), *file);
    EXPECT_EQ(result.outcome, TransferOutcome::Aborted);
    // An aborted file transfer removes the file it was writing.
    EXPECT_FALSE(QFileInfo::exists(file->fileName()));

    server.ClearRequests();
    BlockingTransfer early(client);
    // Abort before Get makes Get return Aborted straight away.
    early.Abort();
    EXPECT_EQ(early.Get(Request("/page")).outcome, TransferOutcome::Aborted);
    // processEvents gives any connection that was opened the chance to reach the server before the
    // test checks that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(BlockingTransferTest, IntoAFileGoesOnlyTheLastAnswersBody)
{
    // 300003 bytes, so the body arrives in several reads; the "end" suffix checks that the tail
    // was written.
    const QByteArray payload = QByteArray(300000, 'p') + "end";
    respond = [&](const HttpRequest& request) {
        if (request.path == "/old") {
            HttpResponse response = HttpResponse::Redirect("/new");
            // The redirect carries its own body, so the file must hold only the final payload and
            // not "redirect body".
            response.body = "redirect body";
            return response;
        }
        return HttpResponse::Text(200, payload, "application/octet-stream");
    };
    const auto file = OpenFile("download.bin");
    const TransferResult result = BlockingTransfer(client).GetToFile(Request("/old"), *file);
    ASSERT_TRUE(result.Ok()) << result.reason.toStdString();
    // GetToFile leaves result.body empty and closes the file it was given.
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_FALSE(file->isOpen());
    QFile written(file->fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), payload);
}

TEST_F(BlockingTransferTest, AFailedFileTransferLeavesNoFile)
{
    HttpResponse cut = HttpResponse::Text(200, QByteArray(50000, 'c'), "application/octet-stream");
    // The connection drops after 20000 of the 50000 announced bytes, so the body is cut short.
    cut.dropAfter = 20000;
    struct Case {
        const char* name;
        HttpResponse response;
        TransferOutcome outcome;
    };
    const Case cases[] = {
        {"cut short", cut, TransferOutcome::NetworkError},
        {"error status", HttpResponse::Text(404, "<html>missing</html>"), TransferOutcome::HttpError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        respond = [&c](const HttpRequest&) { return c.response; };
        // The same name each time; Truncate empties any earlier content.
        const auto file = OpenFile("partial.bin");
        EXPECT_EQ(BlockingTransfer(client).GetToFile(Request("/f"), *file).outcome, c.outcome);
        EXPECT_FALSE(QFileInfo::exists(file->fileName()));
    }
}

TEST_F(BlockingTransferTest, AWriteThatFailsEndsTheTransferWithTheFileError)
{
    respond = [](const HttpRequest&) { return HttpResponse::Text(200, QByteArray(200000, 'w'), "text/plain"); };
    const auto file = OpenFile("big.bin");
    TransferResult result;
    {
        // The braces confine the limit object to the transfer. The 200000-byte body is larger than
        // 65536 bytes, so a write is expected to fail with FileError.
        testing::FileSizeLimit limit(64 * 1024);
        result = BlockingTransfer(client).GetToFile(Request("/big"), *file);
    }
    EXPECT_EQ(result.outcome, TransferOutcome::FileError);
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file->fileName()));
}

// The limits, shortened. A server that never answers, one that stalls after
// the headers, one that trickles a byte every 100 ms (alive, however long it
// takes, as long as no overall limit is set) and one that trickles for ever
// (ended by the overall limit).
TEST_F(BlockingTransferTest, SilenceFailsATransferAndATrickleOnlyTheOverallLimitEnds)
{
    HttpResponse stalled = HttpResponse::Text(200, QByteArray(4, 's'), "text/plain");
    stalled.chunkSize = 1;
    // One byte arrives, then 60 s of silence, which is far beyond the 300 ms idle time-out.
    stalled.chunkDelayMs = 60000; // the first byte, then a long silence
    struct Case {
        const char* name;
        HttpResponse response;
        int idleMs;
        int limitMs;
        TransferOutcome outcome;
        QString reason;
    };
    // The seconds in each reason come from the milliseconds: 300 gives "0.3 s", 700 gives "0.7 s".
    // A limit of 0 means that limit is off. Trickle(1000000, 100) would run about 28 hours, so
    // only the 700 ms limit can end it.
    const Case cases[] = {
        {"never answers", HttpResponse::Silent(), 300, 0, TransferOutcome::IdleTimeout, "no data received for 0.3 s"},
        {"stalls after the headers", stalled, 300, 0, TransferOutcome::IdleTimeout, "no data received for 0.3 s"},
        // 20 bytes over 2 s: longer than the idle time-out, never idle that long.
        {"trickles past the idle time-out", Trickle(20, 100), 1000, 0, TransferOutcome::Completed, ""},
        {"trickles for ever", Trickle(1000000, 100), 1000, 700, TransferOutcome::TimeLimit,
         "the transfer took longer than 0.7 s"},
        {"never answers, no idle time-out", HttpResponse::Silent(), 0, 500, TransferOutcome::TimeLimit,
         "the transfer took longer than 0.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        respond = [&c](const HttpRequest&) { return c.response; };
        BlockingTransfer transfer(client);
        transfer.SetIdleTimeout(c.idleMs);
        transfer.SetTimeLimit(c.limitMs);
        const TransferResult result = transfer.Get(Request("/t"));
        EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
        // Reasons are compared exactly; a completed transfer has an empty reason.
        EXPECT_EQ(result.reason, c.reason);
        if (c.outcome == TransferOutcome::Completed) {
            EXPECT_EQ(result.body, QByteArray(20, 't'));
        }
    }
}

// A body larger than the size limit ends the transfer: at once when the
// answer announces its length, as soon as the limit is passed when it does
// not (a server that streams without end).
TEST_F(BlockingTransferTest, ABodyLargerThanTheSizeLimitFails)
{
    // Headers without a length, then 256 KB, then the end of the connection.
    QTcpServer unannounced;
    ASSERT_TRUE(unannounced.listen(QHostAddress::LocalHost));
    // This raw server reads the request, then sends headers with no Content-Length and closes the
    // connection after 256 KiB. The client learns the length only when the connection ends.
    QObject::connect(&unannounced, &QTcpServer::newConnection, [&unannounced] {
        QTcpSocket* socket = unannounced.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(256 * 1024, 'x'));
            socket->disconnectFromHost();
        });
    });
    const QUrl unannouncedUrl("http://127.0.0.1:" + QString::number(unannounced.serverPort()) + "/");

    struct Case {
        const char* name;
        QUrl url;
        qint64 limit;
        TransferOutcome outcome;
    };
    const QUrl announcedUrl = QUrl(QString::fromUtf8(server.BaseUrl() + "/big"));
    // The announced body is 204800 bytes. A limit of exactly 204800 still completes, so only a
    // larger body fails. The unannounced 262144 bytes fail at 100 KiB, pass at 300 KiB, and pass
    // with 0, which means no limit.
    const Case cases[] = {
        {"announced, over the limit", announcedUrl, 100 * 1024, TransferOutcome::TooLarge},
        {"announced, at the limit", announcedUrl, 200 * 1024, TransferOutcome::Completed},
        {"not announced, over the limit", unannouncedUrl, 100 * 1024, TransferOutcome::TooLarge},
        {"not announced, under the limit", unannouncedUrl, 300 * 1024, TransferOutcome::Completed},
        {"no limit", unannouncedUrl, 0, TransferOutcome::Completed},
    };
    // Used only by the announced cases, which go to the fixture's server; the others go to the raw
    // server.
    respond = [](const HttpRequest&) { return HttpResponse::Text(200, QByteArray(200 * 1024, 'b')); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockingTransfer transfer(client);
        transfer.SetSizeLimit(c.limit);
        const TransferResult result = transfer.Get(QNetworkRequest(c.url));
        EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
        if (c.outcome == TransferOutcome::TooLarge) {
            // The limit appears in bytes, e.g. "larger than 102400 bytes".
            EXPECT_EQ(result.reason, QStringLiteral("the answer is larger than %1 bytes").arg(c.limit));
            EXPECT_TRUE(result.body.isEmpty());
        } else {
            // At least 200 KiB, because the announced body is 204800 bytes and the unannounced one
            // 262144.
            EXPECT_GE(result.body.size(), 200 * 1024);
        }
    }
    // Into a file: no partial file is left.
    BlockingTransfer transfer(client);
    transfer.SetSizeLimit(100 * 1024);
    const std::unique_ptr<QFile> file = OpenFile("big.html");
    // The size limit also applies to a file transfer, and the partial file is deleted.
    EXPECT_EQ(transfer.GetToFile(QNetworkRequest(unannouncedUrl), *file).outcome, TransferOutcome::TooLarge);
    EXPECT_FALSE(QFile::exists(dir.filePath("big.html")));
}

TEST_F(BlockingTransferTest, TheOverallLimitSpansRedirects)
{
    // Each hop takes about 0.5 s, within the limit alone; both together do not.
    respond = [](const HttpRequest& request) {
        // "/a" sends a 5-byte redirect body and "/b" a 5-byte answer, each one byte per 100 ms,
        // about 0.5 s per hop. Together they take about 1 s, which is over the 700 ms limit.
        HttpResponse response = request.path == "/a" ? HttpResponse::Redirect("/b") : Trickle(5, 100);
        if (request.path == "/a") {
            response.body = "moved";
            response.chunkSize = 1;
            response.chunkDelayMs = 100;
        }
        return response;
    };
    BlockingTransfer transfer(client);
    transfer.SetTimeLimit(700);
    const auto file = OpenFile("limited.bin");
    EXPECT_EQ(transfer.GetToFile(Request("/a"), *file).outcome, TransferOutcome::TimeLimit);
    // Both hops were requested, so the limit was not hit on the first hop alone but counted across
    // both.
    EXPECT_EQ(Paths(), (QList<QByteArray>{"/a", "/b"}));
    EXPECT_FALSE(QFileInfo::exists(file->fileName()));
}

} // namespace
} // namespace tessaly
