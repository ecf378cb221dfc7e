// HttpFetcher against the real loopback HTTP server.

#include "core/web/HttpFetcher.h"
#include "FileSizeLimit.h"
#include "LoopbackHttpServer.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>

namespace tessaly {
namespace {

using testing::FakeWindow;

// The texts the tests expect are read from the fetcher's own constants, so each assertion compares
// against exactly what the fetcher shows.
const QString kGetting = HttpFetcher::kGettingText;
const QString kConnectionError = HttpFetcher::kConnectionErrorText;
const QString kProcessAborted = HttpFetcher::kProcessAbortedText;
const QString kDownloadAborted = HttpFetcher::kDownloadAbortedText;
const QString kDownloadCompleted = HttpFetcher::kDownloadCompletedText;

// 200 chunks of 1 KiB, one every 25 ms: five seconds for the whole body.
constexpr int kSlowChunks = 200;
constexpr int kSlowDelayMs = 25;
constexpr qint64 kSlowTotalMs = qint64(kSlowChunks) * kSlowDelayMs;

// Builds a 204800-byte body (200 × 1024) sent in 1024-byte chunks 25 ms apart. The transfer lasts
// long enough for a test to abort it midway, and the server's completed-response count shows
// whether the end was reached.
HttpResponse SlowBody()
{
    HttpResponse response = HttpResponse::Text(200, QByteArray(kSlowChunks * 1024, 'x'));
    response.chunkSize = 1024;
    response.chunkDelayMs = kSlowDelayMs;
    return response;
}

// Appends rather than replaces, so a response keeps the headers that Text or Redirect already put
// on it and can carry more than one Set-Cookie line.
void SetCookie(HttpResponse& response, const QByteArray& cookie)
{
    response.headers.append(qMakePair(QByteArray("Set-Cookie"), cookie));
}

// The fixture wires one fetcher to a loopback server whose answers each test swaps by reassigning
// respond. The fake window records in its log everything the fetcher shows.
class FetcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, so no test runs without a listening server
        // and a usable temporary folder.
        ASSERT_TRUE(server.Listen());
        ASSERT_TRUE(dir.isValid());
    }

    // The target is appended to the base URL as is, so it must start with "/".
    std::string Url(const QByteArray& target) const { return (server.BaseUrl() + target).toStdString(); }
    QString FilePath(const QString& name) const { return dir.filePath(name); }
    // The paths the server was asked for, in order.
    QList<QByteArray> Paths() const
    {
        // Used both in failure messages and to check which redirect hops were asked for.
        QList<QByteArray> paths;
        for (const HttpRequest& request : server.Requests())
            paths << request.path;
        return paths;
    }

    // The fetcher holds these settings by reference, and tests change fields between fetches to
    // show that each request reads them afresh.
    AppSettings settings;
    // The stop flag is shared by reference. Tests set it before a fetch, or from inside a response
    // handler to act as Stop pressed after the request is already out.
    bool stop = false;
    // One fake window serves both of the fetcher's window roles. Its log holds entries such as
    // "status:<text>", "max:<n>", "value:<n>" and "pump", in the order the fetcher made them.
    FakeWindow window;
    // Declared after settings, stop and window because the initializer binds references to them;
    // members are built in declaration order.
    HttpFetcher fetcher{settings, stop, window, window};
    // The default answer; several tests compare the fetched body with this exact text.
    std::function<HttpResponse(const HttpRequest&)> respond = [](const HttpRequest&) {
        return HttpResponse::Text(200, "<html>ok</html>");
    };
    // The lambda calls respond through this at request time, so a test that reassigns respond
    // changes every later answer without restarting the server.
    LoopbackHttpServer server{[this](const HttpRequest& request) { return respond(request); }};
    QTemporaryDir dir;
};

// ---- GetWebResource --------------------------------------------------------

TEST_F(FetcherTest, SendsThePageRequestHeaders)
{
    // Checks the exact header set of a page request, and that no credentials are sent when the
    // settings ask for none.
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page?id=7"), body));

    ASSERT_EQ(server.Requests().size(), 1);
    const HttpRequest& request = server.Requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/page?id=7");
    EXPECT_EQ(request.Header("user-agent"), "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    EXPECT_EQ(request.Header("accept"), "text/html, */*");
    EXPECT_EQ(request.Header("content-type"), "text/html");
    EXPECT_EQ(request.Header("pragma"), "no-cache");
    EXPECT_EQ(request.Header("cache-control"), "no-cache");
    // Lower-cased because only the value matters here, not how it is capitalised.
    EXPECT_EQ(request.Header("connection").toLower(), "close");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("proxy-authorization"));
}

// Traces the log entries of a successful page fetch, from the first status through the gauge
// updates to the cleared text.
TEST_F(FetcherTest, ReturnsTheBodyWithStatusAndGaugeAsTheTransferGoes)
{
    // The page is 6 + 5000 + 7 = 5013 bytes, so the gauge maximum is expected as "max:5013".
    const QByteArray page = "<html>" + QByteArray(5000, 'a') + "</html>";
    respond = [&](const HttpRequest&) { return HttpResponse::Text(200, page); };

    std::string body = "";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, page.toStdString());

    const QString size = QString::number(page.size());
    // Before the request: the text, the gauge at 0, one pump.
    ASSERT_GE(window.log.size(), 3);
    EXPECT_EQ(window.log.mid(0, 3), (QStringList{"status:" + kGetting, "value:0", "pump"}));
    // The transfer begins: maximum = expected bytes, value 0, a pump.
    const qsizetype begin = window.log.indexOf("max:" + size);
    // The maximum must come after the three entries logged before the request, hence strictly
    // greater than 0.
    ASSERT_GT(begin, 0);
    EXPECT_EQ(window.log.mid(begin, 3), (QStringList{"max:" + size, "value:0", "pump"}));
    // It ends: value = maximum, a pump, then the text is cleared.
    EXPECT_EQ(window.log.mid(window.log.size() - 3), (QStringList{"value:" + size, "pump", "status:"}));
    // Statuses keeps only the status texts; the empty string is the text being cleared at the end.
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
}

// /r/15 redirects to /r/14 and so on down to /r/0: that is 15 redirects plus the final page, 16
// requests in all.
TEST_F(FetcherTest, FollowsFifteenRedirectsInARow)
{
    respond = [&](const HttpRequest& request) {
        // For "/r/15", mid(3) gives "15"; the hop number left is carried in the path.
        const int left = request.path.mid(3).toInt(); // "/r/<n>"
        if (left == 0)
            return HttpResponse::Text(200, "the end");
        // Absolute Location here, while the next test uses relative ones with 301, so both forms
        // are counted.
        return HttpResponse::Redirect(server.BaseUrl() + "/r/" + QByteArray::number(left - 1));
    };

    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/r/15"), body));
    EXPECT_EQ(body, "the end");
    EXPECT_EQ(server.Requests().size(), 16) << Paths().join(' ').toStdString();
    EXPECT_EQ(Paths().back(), "/r/0");
}

// /r/16 would need 16 redirects. The fetcher requests /r/16 down to /r/1 (16 requests) and then
// gives up, so /r/0 is never asked for.
TEST_F(FetcherTest, RefusesTheSixteenthRedirect)
{
    respond = [&](const HttpRequest& request) {
        const int left = request.path.mid(3).toInt();
        if (left == 0)
            return HttpResponse::Text(200, "the end");
        return HttpResponse::Redirect("/r/" + QByteArray::number(left - 1), 301);
    };

    // A body prefilled with "untouched" shows that a failed fetch leaves the out-parameter as it
    // was.
    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/r/16"), body));
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(server.Requests().size(), 16) << Paths().join(' ').toStdString();
    EXPECT_FALSE(Paths().contains("/r/0"));
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
}

TEST_F(FetcherTest, NotFoundAndServerErrorAreConnectionErrors)
{
    // The log is cleared each round, so Statuses covers only this code's fetch; the error text is
    // followed by a pump.
    for (const int code : {404, 500}) {
        SCOPED_TRACE(code);
        respond = [code](const HttpRequest&) { return HttpResponse::Text(code, "<html>error page</html>"); };
        window.log.clear();

        std::string body = "untouched";
        EXPECT_FALSE(fetcher.GetWebResource(Url("/missing"), body));
        EXPECT_EQ(body, "untouched");
        EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kConnectionError}));
        EXPECT_EQ(window.log.back(), "pump");
    }
}

// LastResponse keeps the HTTP status and the Retry-After header of the last fetch, and it is reset
// at the start of every fetch.
TEST_F(FetcherTest, TellsTheLastResponsesStatusAndRetryAfterWithTheOldTexts)
{
    struct Case {
        int status;
        QByteArray retryAfter; // empty: no header
        bool ok;
    };
    // Only the 200 case succeeds. Retry-After is compared byte for byte, so the fetcher keeps the
    // header text as sent, whether it holds seconds or a date.
    const Case cases[] = {
        {429, "120", false}, {503, "Wed, 17 Jun 2026 12:01:30 GMT", false}, {403, "", false}, {200, "", true},
        {404, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Capturing c by reference is sound because each fetch finishes within its loop turn.
        respond = [&c](const HttpRequest&) {
            HttpResponse response = HttpResponse::Text(c.status, "<html>answer</html>");
            if (!c.retryAfter.isEmpty())
                response.headers.append({"Retry-After", c.retryAfter});
            return response;
        };
        window.log.clear();
        std::string body;
        EXPECT_EQ(fetcher.GetWebResource(Url("/ad"), body), c.ok);
        EXPECT_EQ(fetcher.LastResponse().httpStatus, c.status);
        EXPECT_EQ(fetcher.LastResponse().retryAfter, c.retryAfter.toStdString());
        EXPECT_EQ(window.Statuses(), c.ok ? (QStringList{kGetting, ""}) : (QStringList{kGetting, kConnectionError}));
    }

    // The status is the one of the last hop of a redirect.
    respond = [](const HttpRequest& request) {
        // The first hop redirects and the second answers 429; LastResponse must report the 429,
        // not the redirect's code.
        return request.path == "/moved" ? HttpResponse::Redirect("/limited") : HttpResponse::Text(429, "slow down");
    };
    std::string body;
    EXPECT_FALSE(fetcher.GetWebResource(Url("/moved"), body));
    EXPECT_EQ(fetcher.LastResponse().httpStatus, 429);

    // Every fetch starts afresh: nothing sent (stopped), or no server, is 0.
    stop = true;
    // A stopped fetch sends nothing, so there is no status to report: 0.
    EXPECT_FALSE(fetcher.GetWebResource(Url("/ad"), body));
    EXPECT_EQ(fetcher.LastResponse().httpStatus, 0);
    stop = false;
    // Listening and then closing yields a local port with nothing behind it, so a connection to it
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The fetch at the next step leaves 429 and Retry-After "5" in LastResponse. The refused fetch
    // after it must reset both to 0 and empty.
    respond = [](const HttpRequest&) {
        HttpResponse response = HttpResponse::Text(429, "slow down");
        response.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
        return response;
    };
    EXPECT_FALSE(fetcher.GetWebResource(Url("/ad"), body));
    EXPECT_FALSE(fetcher.GetWebResource("http://127.0.0.1:" + std::to_string(port) + "/", body));
    EXPECT_EQ(fetcher.LastResponse().httpStatus, 0);
    EXPECT_EQ(fetcher.LastResponse().retryAfter, "");
}

TEST_F(FetcherTest, RefusedConnectionIsAConnectionError)
{
    // Same closed-port trick: the connection is refused and the fetch fails with the connection
    // error text.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource("http://127.0.0.1:" + std::to_string(port) + "/", body));
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
}

TEST_F(FetcherTest, OnlyHttpAddressesAreFetched)
{
    // The local file exists and is readable, so the failure comes from the file scheme itself, not
    // from a missing target.
    QFile file(FilePath("local.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>local</html>");
    file.close();

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(QUrl::fromLocalFile(file.fileName()).toString().toStdString(), body));
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
}

// The page client keeps one cookie jar across fetches. The first request carries no cookie, and
// the second carries the one set by /login.
TEST_F(FetcherTest, SendsCookiesBackOnLaterFetches)
{
    respond = [](const HttpRequest& request) {
        HttpResponse response = HttpResponse::Text(200, "ok");
        if (request.path == "/login")
            SetCookie(response, "session=abc123; Path=/");
        return response;
    };

    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/login"), body));
    ASSERT_TRUE(fetcher.GetWebResource(Url("/details"), body));

    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_FALSE(server.Requests()[0].headers.contains("cookie"));
    EXPECT_EQ(server.Requests()[1].Header("cookie"), "session=abc123");
    EXPECT_EQ(fetcher.CookieJar()->cookiesForUrl(QUrl(QString::fromStdString(Url("/")))).size(), 1);
}

// A cookie set on a redirect response must already be in the jar when the next hop is sent.
TEST_F(FetcherTest, CookiesSetOnARedirectReachItsTarget)
{
    respond = [](const HttpRequest& request) {
        if (request.path == "/start") {
            HttpResponse response = HttpResponse::Redirect("/target");
            SetCookie(response, "visited=1; Path=/");
            return response;
        }
        return HttpResponse::Text(200, "target");
    };

    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/start"), body));
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(server.Requests()[1].Header("cookie"), "visited=1");
}

TEST_F(FetcherTest, DisconnectFromAProgressEventAbortsAtOnce)
{
    respond = [](const HttpRequest&) { return SlowBody(); };
    int lastValue = 0;
    // The gauge reports 0 before the request, so the handler waits for the first nonzero value.
    // That means some body bytes have arrived before it calls Disconnect from inside the progress
    // callback.
    window.onGaugeValue = [&](int value) {
        lastValue = value;
        if (value > 0)
            fetcher.Disconnect();
    };

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/slow"), body));
    // Aborted while the body was still coming: the server never got to its end.
    EXPECT_EQ(server.CompletedResponses(), 0);
    // Zero completed responses with 204800 bytes on offer means the abort cut the transfer short
    // instead of waiting for it to end.
    EXPECT_EQ(body, "untouched");
    // A disconnect without Stop (the window closing) is a connection error.
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(FetcherTest, DisconnectFromATimerAbortsAtOnce)
{
    respond = [](const HttpRequest&) { return SlowBody(); };
    // The timer can only fire during GetWebResource if the fetcher processes events while it
    // waits. Using the fetcher as context drops the call if the fetcher is destroyed first.
    QTimer::singleShot(100, &fetcher, [&] { fetcher.Disconnect(); });

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/slow"), body));
    // Aborted while the body was still coming: the server never got to its end.
    EXPECT_EQ(server.CompletedResponses(), 0);
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
}

TEST_F(FetcherTest, StopFlagSeenByAProgressEventAbortsWithTheStopText)
{
    // Stop pressed once the request is out; the first progress event aborts.
    respond = [&](const HttpRequest&) {
        // The handler runs after the request reached the server, so the fetcher sees the flag only
        // at its first progress event.
        stop = true;
        return SlowBody();
    };

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/slow"), body));
    // Aborted while the body was still coming: the server never got to its end.
    EXPECT_EQ(server.CompletedResponses(), 0);
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kProcessAborted}));
    // Only the end of the transfer puts the gauge at its maximum.
    const QString full = "value:" + QString::number(kSlowChunks * 1024);
    // The value 204800 appears once, from the end-of-transfer report. After that, the gauge is
    // reset to max 100 and value 0, the stop text follows, and then a final pump.
    EXPECT_EQ(window.log.count(full), 1);
    EXPECT_EQ(window.log.mid(window.log.indexOf(full)),
              (QStringList{full, "pump", "max:100", "value:0", "status:" + kProcessAborted, "pump"}));
}

TEST_F(FetcherTest, StopPressedDuringTheFirstPumpSendsNothing)
{
    // The window's Stop handler sets the flag and disconnects, with no
    // transfer yet to abort.
    window.onGaugeValue = [&](int) {
        // The first "value:0" comes before any request is sent; setting the flag and disconnecting
        // there must stop the fetch before it reaches the server.
        stop = true;
        fetcher.Disconnect();
    };

    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kProcessAborted}));
}

TEST_F(FetcherTest, NothingIsSentWhileStopped)
{
    // A stopped fetch returns false at once, for pages and downloads alike, and creates no file.
    stop = true;
    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "untouched");
    EXPECT_FALSE(fetcher.DownloadFile(Url("/file"), FilePath("f.txt").toStdString()));
    EXPECT_FALSE(QFile::exists(FilePath("f.txt")));

    // Lets any queued connection reach the server before checking that none arrived.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(window.log.isEmpty()); // no text, no gauge, no pump
}

// Disconnect with no transfer running, before or after a fetch, must not disturb the fetch in
// between.
TEST_F(FetcherTest, DisconnectWithoutATransferDoesNothing)
{
    fetcher.Disconnect();
    std::string body;
    EXPECT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    fetcher.Disconnect();
    EXPECT_EQ(body, "<html>ok</html>");
}

TEST_F(FetcherTest, AutomaticExportModeWritesNoProgressTextButStillErrors)
{
    // With ExportManually false, progress texts are left out but the gauge still moves and errors
    // are still shown.
    settings.ExportManually = false;

    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_TRUE(window.Statuses().isEmpty());
    EXPECT_TRUE(window.log.contains("value:0")); // the gauge still moves

    respond = [](const HttpRequest&) { return HttpResponse::Text(404, "no"); };
    EXPECT_FALSE(fetcher.GetWebResource(Url("/gone"), body));
    EXPECT_EQ(window.Statuses(), QStringList{kConnectionError});
}

// An error text stays only until the next fetch: in automatic-export mode
// no other fetcher text would replace it.
TEST_F(FetcherTest, AFetchAfterAFailureLeavesNoErrorText)
{
    // /gone fails with 404 and everything else succeeds, so each case is a failure followed by two
    // successes.
    respond = [](const HttpRequest& request) {
        return request.path == "/gone" ? HttpResponse::Text(404, "no") : HttpResponse::Text(200, "ok");
    };
    struct Case {
        bool manually;
        QStringList statuses;
    };
    // Manual mode shows Getting and the error, then Getting and the cleared text. Automatic mode
    // shows only the error, then the empty text that the next fetch writes to remove it.
    const Case cases[] = {{true, {kGetting, kConnectionError, kGetting, ""}}, {false, {kConnectionError, ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manually);
        settings.ExportManually = c.manually;
        window.log.clear();
        std::string body;
        EXPECT_FALSE(fetcher.GetWebResource(Url("/gone"), body));
        EXPECT_TRUE(fetcher.GetWebResource(Url("/page"), body));
        EXPECT_EQ(window.Statuses(), c.statuses);
        // A later success has nothing to clear.
        EXPECT_TRUE(fetcher.GetWebResource(Url("/page"), body));
        // A further success adds Getting and "" in manual mode and nothing in automatic mode.
        EXPECT_EQ(window.Statuses().size(), c.statuses.size() + (c.manually ? 2 : 0));
    }
    // The stop text goes the same way once a new run fetches again.
    settings.ExportManually = false;
    // Automatic mode again, this time with the stop text: the next fetch that succeeds must clear
    // it just like an error.
    window.log.clear();
    stop = false;
    respond = [&](const HttpRequest&) {
        stop = true;
        return SlowBody();
    };
    std::string body;
    EXPECT_FALSE(fetcher.GetWebResource(Url("/slow"), body));
    // The flag is lowered before the next fetch, which would otherwise send nothing.
    stop = false;
    respond = [](const HttpRequest&) { return HttpResponse::Text(200, "ok"); };
    EXPECT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(window.Statuses(), (QStringList{kProcessAborted, ""}));
}

// A raw server that answers every request with `head` and `body` and then
// closes the connection: a body without Content-Length, whose length the
// client learns only at the end. The second half of the body follows the
// first after a pause, so the client reports progress before it knows the
// length.
class UnannouncedLengthServer : public QObject {
public:
    // The head's lines end in CRLF, so the extra "\r\n" closes the header block. A 3000-byte body
    // is split into 1500 bytes sent at once and 1500 sent later.
    UnannouncedLengthServer(const QByteArray& head, const QByteArray& body)
        : response_(head + "\r\n" + body.left(body.size() / 2)), rest_(body.mid(body.size() / 2))
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Bytes are gathered until the blank line that ends the request headers; the
                // request body, if any, is not read.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    request_.clear();
                    socket->write(response_);
                    // The timer is parented to the socket, so it is dropped if the socket goes
                    // first. Closing the connection is what tells the client the body has ended.
                    QTimer::singleShot(100, socket, [this, socket] {
                        socket->write(rest_);
                        socket->disconnectFromHost();
                    });
                });
                // Each socket frees itself once the client side has disconnected.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/page"; }

private:
    QTcpServer server_;
    QByteArray response_;
    QByteArray rest_;
    QByteArray request_;
};

// The gauge's last maximum and value: a maximum of 0 draws a busy gauge.
std::pair<int, int> GaugeAtTheEnd(const FakeWindow& window)
{
    // Left at -1 when no "value:" entry was logged. Otherwise it holds the last value reported,
    // taken from the text after the six-character prefix.
    int value = -1;
    for (const QString& entry : window.log)
        if (entry.startsWith("value:"))
            value = entry.mid(6).toInt();
    return {window.GaugeMaximum(), value};
}

TEST_F(FetcherTest, AFailedFetchLeavesAnEmptyGaugeNotABusyOrAFullOne)
{
    // A 500 answer whose 3000-byte body has no Content-Length, so the gauge has no maximum while
    // it arrives.
    UnannouncedLengthServer unannounced500("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                                           "Connection: close\r\n",
                                           QByteArray(3000, 'e'));
    ASSERT_TRUE(unannounced500.Listen());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    closed.close();
    respond = [](const HttpRequest&) {
        // 20000 bytes in 1000-byte chunks 10 ms apart, cut off after 5000 bytes, so the transfer
        // breaks off with its length still unfinished.
        HttpResponse response = HttpResponse::Text(200, QByteArray(20000, 'b'));
        response.chunkSize = 1000;
        response.chunkDelayMs = 10;
        response.dropAfter = 5000;
        return response;
    };

    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"body of unannounced length", unannounced500.Url()},
        {"transfer broken off", Url("/broken")},
        {"refused after a transfer of unknown length", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a zero maximum, the busy gauge left by an unknown-length transfer.
        // After the failure the gauge must have a positive maximum and value 0.
        window.SetGaugeMaximum(0); // as an unknown-length transfer leaves it
        window.log.clear();
        std::string body;
        EXPECT_FALSE(fetcher.GetWebResource(c.url, body));
        EXPECT_EQ(window.Statuses().back(), kConnectionError);
        const auto [maximum, value] = GaugeAtTheEnd(window);
        EXPECT_GT(maximum, 0);
        EXPECT_EQ(value, 0);
    }
}

TEST_F(FetcherTest, ASuccessfulFetchOfUnknownLengthEndsWithAFullGauge)
{
    UnannouncedLengthServer unannounced("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n",
                                        "<html>" + QByteArray(3000, 'a') + "</html>");
    ASSERT_TRUE(unannounced.Listen());
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(unannounced.Url(), body));
    // 6 + 3000 + 7 = 3013 bytes; the client learns this only when the server closes the
    // connection.
    EXPECT_EQ(body.size(), 3013u);
    const auto [maximum, value] = GaugeAtTheEnd(window);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(value, maximum);
}

TEST_F(FetcherTest, ProxyOffGoesDirectEvenWithAnApplicationProxy)
{
    LoopbackHttpServer proxy([](const HttpRequest&) { return HttpResponse::Text(200, "from the proxy"); });
    ASSERT_TRUE(proxy.Listen());
    // An application-wide proxy pointing at a second server; with UseProxy off the fetcher must
    // still go direct.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.Port()));

    settings.UseProxy = false;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(proxy.Port());
    std::string body;
    const bool ok = fetcher.GetWebResource(Url("/page"), body);
    const bool downloaded = fetcher.DownloadFile(Url("/file"), FilePath("f.txt").toStdString());
    // Restored before any assertion runs, so a failing check cannot leave the global proxy set for
    // later tests.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    EXPECT_TRUE(ok);
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(body, "<html>ok</html>");
    EXPECT_TRUE(proxy.Requests().isEmpty());
    // Two requests, the page and the file, both reached the origin directly.
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(FetcherTest, ProxySettingsAreReadAtEveryRequest)
{
    LoopbackHttpServer proxy([](const HttpRequest&) { return HttpResponse::Text(200, "from the proxy"); });
    ASSERT_TRUE(proxy.Listen());

    settings.UseProxy = true;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(proxy.Port());
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "from the proxy");
    ASSERT_EQ(proxy.Requests().size(), 1);
    // Through a proxy the request target is the full URL, not just the path.
    EXPECT_EQ(proxy.Requests()[0].target, server.BaseUrl() + "/page"); // the absolute form a proxy gets

    settings.UseProxy = false;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "<html>ok</html>");
    EXPECT_EQ(proxy.Requests().size(), 1);
    EXPECT_EQ(server.Requests().size(), 1);
}

// A proxy that wants credentials gets them with the first request of every
// hop: no 407 first, so one request (and one connection) per page. They
// never go to an origin.
TEST_F(FetcherTest, ProxyCredentialsGoWithTheFirstRequest)
{
    // The value the proxy accepts is "Basic " plus the base64 of the user name and password from
    // the settings.
    const QByteArray expected = "Basic " + QByteArray("ann:s3cret").toBase64();
    // Without the expected header the proxy answers 407 with a challenge, so credentials sent only
    // after a challenge would double the request count.
    LoopbackHttpServer proxy([&](const HttpRequest& request) {
        if (request.Header("proxy-authorization") != expected) {
            HttpResponse challenge = HttpResponse::Text(407, "who are you");
            challenge.headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"t\""));
            return challenge;
        }
        // endsWith, because the proxy sees the absolute URL rather than the bare path.
        if (request.path.endsWith("/moved"))
            return HttpResponse::Redirect(server.BaseUrl() + "/page");
        return HttpResponse::Text(200, "from the proxy");
    });
    ASSERT_TRUE(proxy.Listen());
    settings.UseProxy = true;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(proxy.Port());
    settings.UseProxyAuthentication = true;
    settings.UserName = "ann";
    settings.Password = "s3cret";

    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "from the proxy");
    ASSERT_TRUE(fetcher.DownloadFile(Url("/file"), FilePath("f.txt").toStdString()));
    // Each hop of a redirect is asked for once, with the credentials.
    ASSERT_TRUE(fetcher.GetWebResource(Url("/moved"), body));
    // Four requests in all: the page, the file, /moved and its target /page. Each was sent once,
    // with credentials from the start.
    ASSERT_EQ(proxy.Requests().size(), 4);
    for (const HttpRequest& request : proxy.Requests())
        EXPECT_EQ(request.Header("proxy-authorization"), expected) << request.target.toStdString();

    // Without authentication in the settings, nothing is sent: the
    // proxy's challenge fails the fetch.
    proxy.ClearRequests();
    // With authentication off, the proxy's 407 is the final answer and the fetch fails.
    settings.UseProxyAuthentication = false;
    EXPECT_FALSE(fetcher.GetWebResource(Url("/page"), body));
    // At least one request must have reached the proxy for its headers to be checked.
    ASSERT_FALSE(proxy.Requests().isEmpty());
    EXPECT_FALSE(proxy.Requests()[0].headers.contains("proxy-authorization"));

    // With the proxy off, the origin never sees the proxy's credentials.
    settings.UseProxyAuthentication = true;
    // Direct requests carry no proxy credentials, even though the settings still hold them.
    settings.UseProxy = false;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    ASSERT_TRUE(fetcher.DownloadFile(Url("/file"), FilePath("g.txt").toStdString()));
    ASSERT_EQ(server.Requests().size(), 2);
    for (const HttpRequest& request : server.Requests())
        EXPECT_FALSE(request.headers.contains("proxy-authorization"));
}

// ---- time limits (shortened) -------------------------------------------------

HttpResponse TrickleBody(int bytes)
{
    // One byte every 100 ms: 1000000 bytes would take far longer than any test limit, while 20
    // bytes take about two seconds.
    HttpResponse response = HttpResponse::Text(200, QByteArray(bytes, 't'));
    response.chunkSize = 1;
    response.chunkDelayMs = 100;
    return response;
}

// SetTransferLimits takes an idle time, an overall time and a size cap. A silent server is ended
// by the 300 ms idle limit, and the trickle by the 700 ms overall limit, since it never idles for
// 1000 ms. The 64 KiB page is ended by the 32 KiB cap.
TEST_F(FetcherTest, APageThatHangsNeverEndsOrIsTooLargeIsAConnectionErrorAndTheHarvestGoesOn)
{
    struct Case {
        const char* name;
        HttpResponse response;
        int idleMs;
        int limitMs;
        qint64 sizeLimit;
    };
    const Case cases[] = {
        {"accepts and never answers", HttpResponse::Silent(), 300, 0, kPageSizeLimitBytes},
        {"trickles a byte every 100 ms for ever", TrickleBody(1000000), 1000, 700, kPageSizeLimitBytes},
        {"larger than the size limit", HttpResponse::Text(200, QByteArray(64 * 1024, 'x')), 1000, 0, 32 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fetcher.SetTransferLimits(c.idleMs, c.limitMs, c.sizeLimit);
        // c.response is copied out on each call. /next always answers normally, so each case
        // checks that a fetch right after the failure still works.
        respond = [&c](const HttpRequest& request) {
            return request.path == "/next" ? HttpResponse::Text(200, "next ad") : c.response;
        };
        window.log.clear();

        std::string body = "untouched";
        EXPECT_FALSE(fetcher.GetWebResource(Url("/stuck"), body));
        EXPECT_EQ(body, "untouched");
        EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kConnectionError}));

        ASSERT_TRUE(fetcher.GetWebResource(Url("/next"), body));
        EXPECT_EQ(body, "next ad");
    }
}

TEST_F(FetcherTest, APageThatTricklesPastTheIdleTimeOutIsStillAlive)
{
    // Two seconds for the page, never a second without a byte.
    fetcher.SetTransferLimits(1000, 0);
    // Each gap of 100 ms stays under the 1000 ms idle limit, and an overall limit of 0 does not
    // end a transfer of about two seconds.
    respond = [](const HttpRequest&) { return TrickleBody(20); };
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/trickle"), body));
    EXPECT_EQ(body, std::string(20, 't'));
}

TEST_F(FetcherTest, ADownloadThatHangsLeavesNoFile)
{
    fetcher.SetTransferLimits(300, 0);
    respond = [](const HttpRequest&) { return HttpResponse::Silent(); };
    const QString path = FilePath("update.inf");
    // The false argument lets the download run whatever the stop flag says. The hang is ended by
    // the idle limit and leaves no file.
    EXPECT_FALSE(fetcher.DownloadFile(Url("/update.inf"), path.toStdString(), false));
    EXPECT_FALSE(QFile::exists(path));
    // A failed download does not show the connection error text; the status is simply cleared.
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
}

// ---- text ------------------------------------------------------------------

TEST_F(FetcherTest, ConvertsTheBodyByTheDeclaredCharset)
{
    // The body comes back as UTF-8, converted from the charset named in Content-Type, including a
    // charset value given in quotes.
    QByteArray bytes;
    QByteArray type;
    respond = [&](const HttpRequest&) { return HttpResponse::Text(200, bytes, type); };
    std::string body;

    bytes = "caf\xe9";
    type = "text/html; charset=ISO-8859-1";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/latin1"), body));
    EXPECT_EQ(body, "caf\xc3\xa9");

    bytes = "\xa4 5";
    type = "text/html; charset=\"iso-8859-15\"";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/latin9"), body));
    EXPECT_EQ(body, "\xe2\x82\xac 5"); // the euro sign
}

// Without a declared charset, bytes that are valid UTF-8 are kept as they are; any other bytes are
// read as Windows-1252 and converted to UTF-8.
TEST_F(FetcherTest, KeepsUndeclaredUtf8AndReadsOtherBytesAsWindows1252)
{
    QByteArray bytes;
    respond = [&](const HttpRequest&) { return HttpResponse::Text(200, bytes, "text/html"); };
    std::string body;

    bytes = "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/utf8"), body));
    EXPECT_EQ(body, bytes.toStdString());

    bytes = "caf\xe9 \x93quoted\x94";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/cp1252"), body));
    EXPECT_EQ(body, "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d");
}

// ---- DownloadFile ------------------------------------------------------------

TEST_F(FetcherTest, DownloadWritesTheRawBytes)
{
    // The length is passed explicitly because the data holds a NUL byte, which would otherwise end
    // the literal early.
    const QByteArray bytes("ver=2.03\r\nname=caf\xe9\0end", 22);
    respond = [&](const HttpRequest&) { return HttpResponse::Text(200, bytes, "text/plain"); };
    const QString path = FilePath("update.txt");
    {
        // A longer file already at the path; reading back exactly 22 bytes shows it was truncated,
        // not partly overwritten.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100, 'o')); // an existing file is emptied first
    }

    ASSERT_TRUE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString()));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // A download logs only its two status texts: no gauge entries and no pump.
    EXPECT_EQ(window.log, (QStringList{"status:" + kGetting, "status:" + kDownloadCompleted}));
    ASSERT_EQ(server.Requests().size(), 1);
    // Downloads send a different User-Agent from page fetches.
    EXPECT_EQ(server.Requests()[0].Header("user-agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0)");
}

TEST_F(FetcherTest, DownloadFollowsRedirectsWithCookiesOfItsOwn)
{
    // The redirect sets a cookie that must reach /new through the download client's own jar.
    respond = [&](const HttpRequest& request) {
        if (request.path == "/old") {
            HttpResponse response = HttpResponse::Redirect("/new");
            SetCookie(response, "dl=1; Path=/");
            return response;
        }
        return HttpResponse::Text(200, "moved here");
    };
    // A cookie of the page client must not leak into the download client.
    fetcher.CookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies("page=1; Path=/"),
                                           QUrl(QString::fromStdString(Url("/"))));

    // The page jar's cookie is not sent on the first request, and the download's cookie does not
    // show up in the page jar, which still holds only its one cookie.
    ASSERT_TRUE(fetcher.DownloadFile(Url("/old"), FilePath("f.txt").toStdString()));
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_FALSE(server.Requests()[0].headers.contains("cookie"));
    EXPECT_EQ(server.Requests()[1].Header("cookie"), "dl=1");
    // ...nor the download's into the page client.
    EXPECT_EQ(fetcher.CookieJar()->cookiesForUrl(QUrl(QString::fromStdString(Url("/")))).size(), 1);
}

TEST_F(FetcherTest, ADroppedDownloadLeavesNoFile)
{
    // 50000 bytes cut off after 20000, so the download fails partway.
    respond = [](const HttpRequest&) {
        HttpResponse response = HttpResponse::Text(200, QByteArray(50000, 'd'), "application/octet-stream");
        response.dropAfter = 20000;
        return response;
    };
    const QString path = FilePath("partial.bin");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    // Neither a partial file nor the earlier "old" content is left at the path.
    EXPECT_FALSE(fetcher.DownloadFile(Url("/big"), path.toStdString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
    EXPECT_EQ(window.log.back(), "pump");
}

TEST_F(FetcherTest, ADownloadAnsweredWithAnErrorLeavesNoFile)
{
    // An HTTP error answer counts as a failed download, so its error page is never saved.
    respond = [](const HttpRequest&) { return HttpResponse::Text(404, "<html>not here</html>"); };
    const QString path = FilePath("missing.txt");

    EXPECT_FALSE(fetcher.DownloadFile(Url("/missing.txt"), path.toStdString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
}

TEST_F(FetcherTest, ADownloadWhoseFileCannotBeCreatedSaysSoWithoutARequest)
{
    // The folders do not exist, so the file cannot be opened and the fetcher fails before sending
    // anything.
    const QString path = FilePath("no/such/folder/f.txt");

    QString failure;
    EXPECT_FALSE(fetcher.DownloadFile(Url("/f.txt"), path.toStdString(), true, &failure));
    EXPECT_FALSE(QFile::exists(path));
    // Exactly two entries: the message, which includes a reason after the path, and a pump.
    ASSERT_EQ(window.log.size(), 2);
    EXPECT_TRUE(window.log[0].startsWith("status:Cannot create the file " + path + ": "))
        << window.log[0].toStdString();
    EXPECT_GT(window.log[0].size(), QString("status:Cannot create the file " + path + ": ").size()); // the reason
    EXPECT_EQ(window.log[1], "pump");
    // The failure out-parameter gets the same text that the status shows.
    EXPECT_EQ(failure, window.Statuses().front());
    // Lets any stray request reach the server before checking that none was made.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(FetcherTest, ADownloadWhoseFileCannotBeWrittenSaysSoAndLeavesNoFile)
{
    respond = [](const HttpRequest&) { return HttpResponse::Text(200, QByteArray(200000, 'w'), "text/plain"); };
    const QString path = FilePath("big.txt");
    QString failure;
    bool ok = true;
    {
        // The limit holds only within this block, so it is lifted before the assertions. The
        // 200000-byte body is larger than its 64 KiB.
        testing::FileSizeLimit limit(64 * 1024);
        ok = fetcher.DownloadFile(Url("/big.txt"), path.toStdString(), true, &failure);
    }
    EXPECT_FALSE(ok);
    // The partial file is removed, and the status names the write failure.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(window.Statuses().size(), 2);
    EXPECT_EQ(window.Statuses()[0], kGetting);
    EXPECT_TRUE(window.Statuses()[1].startsWith("Cannot write the file " + path + ": "))
        << window.Statuses()[1].toStdString();
    EXPECT_EQ(failure, window.Statuses()[1]);
}

TEST_F(FetcherTest, AFailedDownloadSaysWhyToItsCaller)
{
    // Reports for network failures are only given through the failure out-parameter. For a refused
    // connection the response is never used, so a default one is enough.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/f";
    closed.close();
    struct Case {
        const char* name;
        std::string url;
        HttpResponse response;
        QString failure;
    };
    const Case cases[] = {
        {"not found", Url("/f"), HttpResponse::Text(404, "no"), "HTTP 404 Not Found"},
        {"server error", Url("/f"), HttpResponse::Text(500, "no"), "HTTP 500 Internal Server Error"},
        {"refused", refused, {}, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 404 and 500 texts pair the code with its reason phrase, and the refused text comes
        // from the socket error.
        respond = [&c](const HttpRequest&) { return c.response; };
        window.log.clear();
        QString failure;
        EXPECT_FALSE(fetcher.DownloadFile(c.url, FilePath("f.txt").toStdString(), true, &failure));
        EXPECT_EQ(failure, c.failure);
        // The status panel stays as it was for network failures.
        EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
    }
    // Stopped before it began.
    stop = true;
    // A download stopped before it began reports the download-aborted text to its caller.
    QString failure;
    EXPECT_FALSE(fetcher.DownloadFile(Url("/f"), FilePath("f.txt").toStdString(), true, &failure));
    EXPECT_EQ(failure, kDownloadAborted);
}

TEST_F(FetcherTest, StopDuringADownloadKeepsTheFileButReportsAbort)
{
    // Setting the flag and disconnecting here does not cut the download short. The whole 20 KiB is
    // written, yet the call still returns false with the aborted text.
    respond = [&](const HttpRequest&) {
        // Stop pressed while the download runs; it leaves downloads alone.
        stop = true;
        fetcher.Disconnect();
        HttpResponse response = HttpResponse::Text(200, QByteArray(20 * 1024, 'u'), "text/plain");
        response.chunkDelayMs = 10;
        return response;
    };
    const QString path = FilePath("update.txt");

    EXPECT_FALSE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString()));
    EXPECT_EQ(QFileInfo(path).size(), 20 * 1024);
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kDownloadAborted}));
}

TEST_F(FetcherTest, ADownloadThatIgnoresTheStopFlagRunsWhileStopped)
{
    stop = true;
    const QString path = FilePath("update.txt");

    // With the stop check turned off, the download succeeds while stopped and shows the completed
    // text.
    ASSERT_TRUE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString(), false));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kDownloadCompleted}));
}

TEST_F(FetcherTest, AFailedDownloadAfterStopSaysAborted)
{
    // The flag is raised and the transfer then drops at 10 KiB, so no file is kept. The status
    // says aborted rather than being cleared as for a plain network failure.
    respond = [&](const HttpRequest&) {
        stop = true;
        HttpResponse response = HttpResponse::Text(200, QByteArray(20 * 1024, 'u'), "text/plain");
        response.chunkDelayMs = 10;
        response.dropAfter = 10 * 1024;
        return response;
    };
    const QString path = FilePath("update.txt");

    EXPECT_FALSE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, kDownloadAborted}));
}

} // namespace
} // namespace tessaly
