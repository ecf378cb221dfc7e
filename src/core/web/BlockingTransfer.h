#pragma once
// One HTTP GET that blocks its caller: the request goes out on a
// QNetworkAccessManager and is waited for in a local QEventLoop, so the
// window keeps painting and other handlers (Stop, Close) run meanwhile and
// can abort it. Shared by the main program's fetcher and the Updater, which
// is why it needs nothing but QtCore and QtNetwork.
//
// Proxy credentials, when given, go with the first request (see
// SetProxyCredentials) instead of waiting for the proxy's 407.
//
// Redirects are followed by hand: http and https targets only, at most
// kMaxRedirects in a row, each step a fresh request on a fresh connection
// (Qt 6.4's own following sent some hops twice to a server that closes every
// connection). Cookies and proxy are the client's.
//
// Time and size limits. A transfer that receives no byte for the idle time-out fails:
// a server that accepted the connection and went silent, or a dead route,
// must not hold a harvest for ever. Every byte received counts as a sign of
// life, so a server that trickles a byte now and then keeps an idle timer
// happy indefinitely; the overall limit bounds that case. Both span every
// hop of a transfer, redirects included. A server that streams fast and
// without end is bounded by the size limit.

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <functional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

// No byte received for this long: the transfer fails.
inline constexpr int kTransferIdleTimeoutMs = 30000;
// Longest a page or a small file (a details page, an update description)
// may take as a whole. Installer downloads have no overall limit: they can
// be large on a slow line, and the Updater's window can stop them.
inline constexpr int kPageTransferLimitMs = 120000;
// Redirects followed in a row; the next one fails the transfer.
inline constexpr int kMaxRedirects = 15;
// Largest page or small file a transfer takes: a details page is some
// hundred kilobytes, and a server that streams without end must not fill
// the memory (or the disk) before the overall limit ends it.
inline constexpr qint64 kPageSizeLimitBytes = 16 * 1024 * 1024;

enum class TransferOutcome {
    Completed,    // a 2xx answer, wholly received (and written)
    BadUrl,       // not an http or https address; nothing was sent
    NetworkError, // no connection, a broken one, a refused redirect
    HttpError,    // an answer other than 2xx (a redirect that was not followed included)
    Aborted,      // Abort(), or a redirect the caller declined to follow
    IdleTimeout,  // nothing received for the idle time-out
    TimeLimit,    // the overall limit passed
    FileError,    // the target file could not be written
    TooLarge,     // the answer's body is larger than the size limit
};

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::NetworkError;
    // Why it failed, for people: "Connection refused", "HTTP 404 Not Found",
    // "no data received for 30 s". Empty on success.
    QString reason;
    int httpStatus = 0;     // of the last answer, 0 when there was none
    QByteArray body;        // Get only: the last answer's body on success
    QByteArray contentType; // the last answer's Content-Type
    QByteArray retryAfter;  // the last answer's Retry-After (a refusal's wait), as sent
    bool Ok() const { return outcome == TransferOutcome::Completed; }
};

class BlockingTransfer {
public:
    explicit BlockingTransfer(QNetworkAccessManager& client);
    ~BlockingTransfer();
    BlockingTransfer(const BlockingTransfer&) = delete;
    BlockingTransfer& operator=(const BlockingTransfer&) = delete;

    // In milliseconds; 0 switches the limit off. The defaults are
    // kTransferIdleTimeoutMs and no overall limit.
    void SetIdleTimeout(int ms) { idleTimeoutMs_ = ms; }
    void SetTimeLimit(int ms) { timeLimitMs_ = ms; }
    // In bytes, for the body of each answer; 0 (the default) switches the
    // limit off. An answer that announces a larger body fails at once, one
    // that sends more fails as soon as it has.
    void SetSizeLimit(qint64 bytes) { sizeLimitBytes_ = bytes; }
    // A redirect from https to plain http is not followed.
    void SetRefuseHttpsToHttp(bool refuse) { refuseHttpsToHttp_ = refuse; }
    // The proxy's credentials, sent with the first request of every hop
    // that goes to the client's HTTP proxy as a plain http request, so that
    // a proxy which asks for them does not first answer 407 and cost a
    // second request (and, the connection being closed, a second connection
    // set-up). An https hop never carries them: that request travels inside
    // the tunnel, to the origin. Empty: the client answers the proxy's
    // challenge as usual.
    void SetProxyCredentials(const QString& user, const QString& password);

    // Hooks, each optional. onHopStart runs before every request (the first
    // and each redirect), onProgress with every progress report of that
    // request, onHopEnd when its answer has ended, whatever the outcome.
    // They may pump events, and may call Abort().
    std::function<void()> onHopStart;
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::function<void()> onHopEnd;
    // Asked before a redirect is followed; false ends the transfer (Aborted).
    std::function<bool()> mayFollowRedirect;

    // The answer's body in memory.
    TransferResult Get(const QNetworkRequest& request);
    // The last answer's body into `file`, already open for writing (open it
    // unbuffered, so that a short write shows at once). On success the file
    // is closed complete; on any failure it is closed and removed, so no
    // partial file is left.
    TransferResult GetToFile(const QNetworkRequest& request, QFile& file);

    // Ends the transfer at once; a Get that has not sent its request yet
    // sends nothing. Safe from a hook, a timer or another handler.
    void Abort();
    bool Aborted() const { return aborted_; }

private:
    TransferResult Run(QNetworkRequest request, QFile* file);
    void Fail(TransferOutcome outcome, const QString& reason);

    QNetworkAccessManager& client_;
    int idleTimeoutMs_ = kTransferIdleTimeoutMs;
    int timeLimitMs_ = 0;
    qint64 sizeLimitBytes_ = 0;
    bool refuseHttpsToHttp_ = false;
    QByteArray proxyAuthorization_; // "Basic ..." or empty
    bool aborted_ = false;
    bool running_ = false;
    QPointer<QNetworkReply> reply_; // the request in flight
    // Set by a time-out or a failed write: why the reply in flight was aborted.
    TransferOutcome failure_ = TransferOutcome::Completed;
    QString failureReason_;
};

} // namespace tessaly
