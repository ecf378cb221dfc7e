#include "core/web/HttpFetcher.h"

#include "core/toolkit/MarkupHelpers.h"
#include "core/web/BlockingTransfer.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <climits>

namespace tessaly {

namespace {

int ClampToInt(qint64 n)
{
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

QByteArray DeclaredCharset(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq < 0 || parts[i].left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parts[i].mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.mid(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return {};
}

// Labels that browsers read as Windows-1252: a page declaring Latin-1 or
// ASCII with bytes 0x80-0x9F means the Windows characters, not C1 controls.
bool IsWindows1252Label(const QByteArray& charset)
{
    static const char* const kLabels[] = {
        "windows-1252",    "x-cp1252",   "cp1252",         "iso-8859-1", "iso8859-1",   "iso88591", "iso_8859-1",
        "iso_8859-1:1987", "iso-ir-100", "latin1",         "l1",         "csisolatin1", "cp819",    "ibm819",
        "us-ascii",        "ascii",      "ansi_x3.4-1968", "ibm367"};
    for (const char* label : kLabels)
        if (charset == label)
            return true;
    return false;
}

std::string Windows1252ToUtf8(const QByteArray& bytes)
{
    static const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return text.toUtf8().toStdString();
}

} // namespace

HttpFetcher::HttpFetcher(const AppSettings& settings, const bool& stopRequested, IStatusBar& status, IPump& pump,
                         QObject* parent)
    : QObject(parent),
      settings_(settings),
      stopRequested_(stopRequested),
      status_(status),
      pump_(pump),
      client_(new QNetworkAccessManager(this))
{
    client_->setCookieJar(new SharedCookieJar(client_));
    client_->setTransferTimeout(0); // a slow server is waited for as long as it takes
    connect(client_, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy&, QAuthenticator* authenticator) { SupplyProxyCredentials(authenticator); });
}

HttpFetcher::~HttpFetcher() = default;

SharedCookieJar* HttpFetcher::CookieJar() const
{
    return static_cast<SharedCookieJar*>(client_->cookieJar());
}

quint16 HttpFetcher::ProxyPort(const std::string& portText)
{
    // A 32-bit whole number, as the settings' other numbers; one that is no
    // port (0, negative, above 65535) counts as no number at all, instead
    // of wrapping round to some other port.
    const std::optional<int> value = TryToInt(Trim(portText));
    if (!value || *value < 1 || *value > 65535)
        return 80;
    return static_cast<quint16>(*value);
}

QNetworkProxy HttpFetcher::ProxyFor(const AppSettings& settings)
{
    if (!settings.UseProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, QString::fromStdString(settings.Host), ProxyPort(settings.Port));
    if (settings.UseProxyAuthentication) {
        proxy.setUser(QString::fromStdString(settings.UserName));
        proxy.setPassword(QString::fromStdString(settings.Password));
    }
    return proxy;
}

std::string HttpFetcher::BodyToUtf8(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = DeclaredCharset(contentType);
    if (IsWindows1252Label(charset))
        return Windows1252ToUtf8(body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return QString(decoder.decode(body)).toUtf8().toStdString();
    }
    if (body.isValidUtf8())
        return body.toStdString();
    return Windows1252ToUtf8(body);
}

void HttpFetcher::ApplyProxy(QNetworkAccessManager& client) const
{
    client.setProxy(ProxyFor(settings_));
}

// Qt asks when the proxy answers 407 and the proxy's own credentials were
// not taken (or were refused). Handing over unchanged credentials makes Qt
// give up with an error instead of asking again.
void HttpFetcher::SupplyProxyCredentials(QAuthenticator* authenticator) const
{
    if (!settings_.UseProxy || !settings_.UseProxyAuthentication)
        return;
    authenticator->setUser(QString::fromStdString(settings_.UserName));
    authenticator->setPassword(QString::fromStdString(settings_.Password));
}

// Sent with the first request once configured: a proxy that wants them
// would otherwise answer every request with 407 first.
void HttpFetcher::SendProxyCredentials(BlockingTransfer& transfer) const
{
    if (settings_.UseProxy && settings_.UseProxyAuthentication)
        transfer.SetProxyCredentials(QString::fromStdString(settings_.UserName),
                                     QString::fromStdString(settings_.Password));
}

QNetworkRequest HttpFetcher::NewRequest(const std::string& url, const char* userAgent) const
{
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(userAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only, so that "Connection: close" means what it says.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

bool HttpFetcher::GetWebResource(const std::string& url, std::string& body)
{
    ApplyProxy(*client_);
    lastResponse_ = FetchResponse{};
    if (stopRequested_)
        return false;
    disconnected_ = false;
    // A fetch replaces its predecessor's error text: in automatic-export
    // mode nothing else would, and ads that succeed would sit under it.
    if (settings_.ExportManually)
        status_.SetMainStatus(QString::fromLatin1(kGettingText));
    else if (errorShown_)
        status_.SetMainStatus(QString());
    errorShown_ = false;
    status_.SetGaugeValue(0);
    pump_.Pump();

    QNetworkRequest request = NewRequest(url, kPageUserAgent);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/html"));
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Connection", "close");
    // Stop, or a disconnect, during the pump above found no transfer to
    // abort; nothing is sent then.
    const auto goOn = [this] { return !stopRequested_ && !disconnected_; };
    bool ok = false;
    QByteArray received;
    QByteArray contentType;
    if (goOn()) {
        BlockingTransfer transfer(*client_);
        SendProxyCredentials(transfer);
        transfer.SetIdleTimeout(idleTimeoutMs_);
        transfer.SetTimeLimit(pageTimeLimitMs_);
        transfer.SetSizeLimit(pageSizeLimitBytes_);
        bool begun = false;
        transfer.onHopStart = [&] { begun = false; };
        transfer.onProgress = [&](qint64 soFar, qint64 total) {
            if (!begun) {
                begun = true;
                WorkBegin(total);
            }
            Work(soFar);
        };
        transfer.onHopEnd = [&] {
            if (begun)
                WorkEnd();
        };
        transfer.mayFollowRedirect = goOn;
        // A fetch started from inside another one's pump must not leave
        // Disconnect aiming at a finished transfer.
        BlockingTransfer* const outer = current_;
        current_ = &transfer;
        TransferResult result = transfer.Get(request);
        current_ = outer;
        lastResponse_.httpStatus = result.httpStatus;
        lastResponse_.retryAfter = result.retryAfter.toStdString();
        ok = result.Ok();
        if (ok) {
            received = std::move(result.body);
            contentType = std::move(result.contentType);
        }
    }

    if (!ok) {
        // An empty gauge, not a full one nor (maximum 0) a busy one.
        status_.SetGaugeMaximum(100);
        status_.SetGaugeValue(0);
        status_.SetMainStatus(QString::fromLatin1(stopRequested_ ? kProcessAbortedText : kConnectionErrorText));
        errorShown_ = true;
        pump_.Pump();
        return false;
    }
    if (settings_.ExportManually)
        status_.SetMainStatus(QString());
    body = BodyToUtf8(received, contentType);
    return true;
}

bool HttpFetcher::DownloadFile(const std::string& url, const std::string& path, bool honourStopFlag, QString* failure)
{
    QNetworkAccessManager client; // its own cookies; gone with every way out
    client.setTransferTimeout(0);
    connect(&client, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy&, QAuthenticator* authenticator) { SupplyProxyCredentials(authenticator); });
    ApplyProxy(client);
    const auto stopped = [&] { return honourStopFlag && stopRequested_; };
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    if (stopped())
        return fail(QString::fromLatin1(kDownloadAbortedText));

    // Unbuffered, so that a short write (disk full) fails the download at once.
    const QString filePath = QString::fromStdString(path);
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString text =
            QString::fromLatin1(kCannotCreateFileText).arg(QDir::toNativeSeparators(filePath), file.errorString());
        status_.SetMainStatus(text);
        pump_.Pump();
        return fail(text);
    }
    status_.SetMainStatus(QString::fromLatin1(kGettingText));

    BlockingTransfer transfer(client);
    SendProxyCredentials(transfer);
    transfer.SetIdleTimeout(idleTimeoutMs_);
    // Only small files come this way (the update description).
    transfer.SetTimeLimit(pageTimeLimitMs_);
    transfer.SetSizeLimit(pageSizeLimitBytes_);
    // The file is closed, and removed unless complete.
    const TransferResult result = transfer.GetToFile(NewRequest(url, kDownloadUserAgent), file);

    if (!result.Ok()) {
        QString status;
        QString reason = result.reason;
        if (stopped()) {
            status = reason = QString::fromLatin1(kDownloadAbortedText);
        } else if (result.outcome == TransferOutcome::FileError) {
            status = reason =
                QString::fromLatin1(kCannotWriteFileText).arg(QDir::toNativeSeparators(filePath), result.reason);
        }
        status_.SetMainStatus(status);
        pump_.Pump();
        return fail(reason);
    }
    if (stopped()) {
        status_.SetMainStatus(QString::fromLatin1(kDownloadAbortedText));
        return fail(QString::fromLatin1(kDownloadAbortedText));
    }
    status_.SetMainStatus(QString::fromLatin1(kDownloadCompletedText));
    return true;
}

void HttpFetcher::Disconnect()
{
    disconnected_ = true;
    if (current_)
        current_->Abort();
}

void HttpFetcher::SetTransferLimits(int idleTimeoutMs, int pageTimeLimitMs, qint64 pageSizeLimitBytes)
{
    idleTimeoutMs_ = idleTimeoutMs;
    pageTimeLimitMs_ = pageTimeLimitMs;
    pageSizeLimitBytes_ = pageSizeLimitBytes;
}

void HttpFetcher::WorkBegin(qint64 expectedBytes)
{
    status_.SetGaugeMaximum(ClampToInt(expectedBytes));
    status_.SetGaugeValue(0);
    PumpFromHandler();
}

void HttpFetcher::Work(qint64 bytesSoFar)
{
    if (stopRequested_)
        Disconnect();
    status_.SetGaugeValue(ClampToInt(bytesSoFar));
    PumpFromHandler();
}

void HttpFetcher::WorkEnd()
{
    // A transfer of unknown length ran with maximum 0 (the busy gauge); it
    // ends as a full one.
    if (status_.GaugeMaximum() <= 0)
        status_.SetGaugeMaximum(100);
    status_.SetGaugeValue(status_.GaugeMaximum());
    PumpFromHandler();
}

// The pump delivers the reply's next data, whose progress event would pump
// again from inside: one level is enough, the outer pump goes on with it.
void HttpFetcher::PumpFromHandler()
{
    if (pumping_)
        return;
    pumping_ = true;
    pump_.Pump();
    pumping_ = false;
}

} // namespace tessaly
