/*
 * Carries out one GET, following redirects by hand, while the caller waits in a local event loop.
 * Get and GetToFile both go through Run, which starts the idle and overall timers once and then
 * loops over hops: each hop is a fresh reply whose signals restart the idle timer, check the size
 * limit, report progress and, for a file, write the body. Fail records the first reason and aborts
 * the reply in flight; Abort sets a flag and does the same. Run checks these outcomes before any
 * redirect or status, so a time-out or a failed write wins over the cancelled reply's own error.
 */
#include "core/web/BlockingTransfer.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tessaly {

namespace {

// Anything but http(s) would let a page's link read local files through
// Qt's file: and qrc: handlers.
bool IsHttpUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

int StatusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsRedirect(const QNetworkReply& reply)
{
    const int status = StatusOf(reply);
    // Both a 3xx status and a target are needed. A 304 has no Location, so it is not a redirect
    // here and ends as an HttpError in the status check of Run.
    return status >= 300 && status < 400 && reply.attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

QString HttpReason(const QNetworkReply& reply)
{
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    // For example "HTTP 404 Not Found", or just "HTTP 404" when the server sends no phrase.
    QString text = QStringLiteral("HTTP ") + QString::number(StatusOf(reply));
    if (!phrase.isEmpty())
        text += u' ' + phrase;
    return text;
}

// Qt reports a short write without an error of its own; the system's
// reason is then in errno.
QString WriteFailure(const QFileDevice& file)
{
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    // An errno of 0 falls back to EIO, so the reason is always an error message.
    return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
}

QString Seconds(int ms)
{
    // Three significant digits: 30000 gives "30 s", 1500 gives "1.5 s".
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

} // namespace

BlockingTransfer::BlockingTransfer(QNetworkAccessManager& client) : client_(client) {}

BlockingTransfer::~BlockingTransfer()
{
    if (reply_)
        reply_->abort();
}

void BlockingTransfer::Abort()
{
    // The flag is never cleared. A later Run returns Aborted without sending anything, and a
    // running one reports Aborted once its wait ends.
    aborted_ = true;
    if (reply_)
        reply_->abort();
}

void BlockingTransfer::Fail(TransferOutcome outcome, const QString& reason)
{
    // Aborting the reply ends the wait in Run through finished. failure_ is checked there before
    // the reply's own cancel error.
    if (failure_ != TransferOutcome::Completed)
        return; // the first reason stands
    failure_ = outcome;
    failureReason_ = reason;
    if (reply_)
        reply_->abort();
}

void BlockingTransfer::SetProxyCredentials(const QString& user, const QString& password)
{
    proxyAuthorization_.clear();
    if (!user.isEmpty())
        proxyAuthorization_ = "Basic " + (user + u':' + password).toUtf8().toBase64();
}

TransferResult BlockingTransfer::Get(const QNetworkRequest& request)
{
    return Run(request, nullptr);
}

TransferResult BlockingTransfer::GetToFile(const QNetworkRequest& request, QFile& file)
{
    // Closing first lets a last write error show. Any failure then removes the partial file.
    TransferResult result = Run(request, &file);
    file.close();
    if (result.Ok() && file.error() != QFileDevice::NoError) {
        result.outcome = TransferOutcome::FileError;
        result.reason = file.errorString();
    }
    if (!result.Ok())
        file.remove();
    return result;
}

TransferResult BlockingTransfer::Run(QNetworkRequest request, QFile* file)
{
    TransferResult result;
    // A hook that starts a second transfer on this object gets this refusal, with the default
    // outcome NetworkError.
    if (running_) {
        // One transfer object carries one transfer at a time.
        result.reason = QStringLiteral("a transfer is already running");
        return result;
    }
    if (!IsHttpUrl(request.url())) {
        result.outcome = TransferOutcome::BadUrl;
        result.reason = QStringLiteral("not an http or https address: ") + request.url().toDisplayString();
        return result;
    }
    if (aborted_) {
        result.outcome = TransferOutcome::Aborted;
        result.reason = QStringLiteral("aborted");
        return result;
    }
    running_ = true;
    // failure_ is reset for each call, so a reason from an earlier transfer does not leak into
    // this one.
    failure_ = TransferOutcome::Completed;
    failureReason_.clear();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // Both limits are timers of this call, so they fire in whatever loop is
    // running: the wait below or a hook's pump.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, [this] {
        Fail(TransferOutcome::IdleTimeout, QStringLiteral("no data received for ") + Seconds(idleTimeoutMs_));
    });
    // Restarts the idle timer on every sign of life. With an idle time-out of 0 it is never
    // started.
    const auto stillAlive = [&idle, this] {
        if (idleTimeoutMs_ > 0)
            idle.start(idleTimeoutMs_);
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [this] {
        Fail(TransferOutcome::TimeLimit, QStringLiteral("the transfer took longer than ") + Seconds(timeLimitMs_));
    });
    // This timer is started once, before the first hop, so it bounds the whole chain of redirects.
    if (timeLimitMs_ > 0)
        limit.start(timeLimitMs_);

    // With kMaxRedirects 15, hops 0 to 15 are made. A redirect answer on hop 15 ends the transfer,
    // so at most 15 redirects are followed.
    for (int redirects = 0;; ++redirects) {
        if (onHopStart)
            onHopStart();
        // A null value takes the header off (an https hop after an http one).
        const bool toProxy = !proxyAuthorization_.isEmpty() && client_.proxy().type() == QNetworkProxy::HttpProxy &&
                             request.url().scheme() == QLatin1String("http");
        request.setRawHeader("Proxy-Authorization", toProxy ? proxyAuthorization_ : QByteArray());
        // The reply is deleted at the end of each hop. reply_ is a QPointer and is cleared before
        // that.
        std::unique_ptr<QNetworkReply> reply(client_.get(request));
        reply_ = reply.get();
        stillAlive();

        // Only the last answer's body goes into the file.
        const auto drain = [&] {
            const QByteArray data = reply->readAll();
            // Skips a redirect's body, everything after a failure, and empty reads.
            if (!file || IsRedirect(*reply) || failure_ != TransferOutcome::Completed || data.isEmpty())
                return;
            // errno is cleared so that WriteFailure reports this write's error and not an older
            // one.
            errno = 0;
            if (file->write(data) != data.size())
                Fail(TransferOutcome::FileError, WriteFailure(*file));
        };
        const auto tooLarge = [this](qint64 bytes) {
            if (sizeLimitBytes_ > 0 && bytes > sizeLimitBytes_)
                Fail(TransferOutcome::TooLarge,
                     QStringLiteral("the answer is larger than %1 bytes").arg(sizeLimitBytes_));
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
            stillAlive();
            // A Content-Length above the limit fails the hop before any body arrives.
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid())
                tooLarge(announced.toLongLong());
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
            stillAlive();
            if (file)
                drain();
        });
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, [&](qint64 received, qint64 total) {
            stillAlive();
            tooLarge(received);
            if (failure_ != TransferOutcome::Completed)
                return;
            if (onProgress)
                onProgress(received, total);
        });

        // A reply that already finished would never emit finished again, so the loop would never
        // quit.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The idle timer is stopped here so it cannot fire while the hooks run between hops.
        idle.stop();
        // Picks up bytes still buffered when finished came without a final readyRead.
        if (file && failure_ == TransferOutcome::Completed && reply->error() == QNetworkReply::NoError)
            drain();
        reply_ = nullptr;
        // Nothing outlives a hop: no open connection, no cached proxy
        // credentials (callers set them afresh for every request).
        client_.clearAccessCache();
        if (onHopEnd)
            onHopEnd();

        // These are set before the outcome checks, so a failed transfer still reports the last
        // answer's status and headers.
        result.httpStatus = StatusOf(*reply);
        result.contentType = reply->rawHeader("Content-Type");
        result.retryAfter = reply->rawHeader("Retry-After");
        if (failure_ != TransferOutcome::Completed) {
            result.outcome = failure_;
            result.reason = failureReason_;
            break;
        }
        if (aborted_) {
            result.outcome = TransferOutcome::Aborted;
            result.reason = QStringLiteral("aborted");
            break;
        }
        if (reply->error() == QNetworkReply::NoError && IsRedirect(*reply)) {
            const QUrl target =
                reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            // The redirect counts as HttpError until it is followed, so each refusal below keeps
            // the redirect's status text.
            result.outcome = TransferOutcome::HttpError;
            result.reason = HttpReason(*reply);
            if (redirects == kMaxRedirects) {
                result.reason += QStringLiteral(", more than %1 redirects").arg(kMaxRedirects);
                break;
            }
            if (!IsHttpUrl(target)) {
                result.reason += QStringLiteral(", redirect to a non-HTTP address refused");
                break;
            }
            if (refuseHttpsToHttp_ && request.url().scheme() == QLatin1String("https") &&
                target.scheme() == QLatin1String("http")) {
                result.outcome = TransferOutcome::NetworkError;
                result.reason = QStringLiteral("redirect from https to http refused");
                break;
            }
            if (mayFollowRedirect && !mayFollowRedirect()) {
                result.outcome = TransferOutcome::Aborted;
                result.reason = QStringLiteral("aborted");
                break;
            }
            // The same request goes out again with its headers. Only the URL and, at the next hop,
            // the proxy header change.
            request.setUrl(target);
            continue;
        }
        const int status = StatusOf(*reply);
        // Status 0 means no HTTP answer and falls through to the network error. A 404 is reported
        // as HttpError even though the reply also carries an error.
        if (status > 0 && (status < 200 || status >= 300)) {
            result.outcome = TransferOutcome::HttpError;
            result.reason = HttpReason(*reply);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.outcome = TransferOutcome::NetworkError;
            result.reason = reply->errorString();
        } else {
            result.outcome = TransferOutcome::Completed;
            if (!file)
                result.body = reply->readAll();
        }
        break;
    }
    // Every exit after the start of the transfer leaves the loop by break, so running_ is always
    // cleared here.
    running_ = false;
    return result;
}

} // namespace tessaly
