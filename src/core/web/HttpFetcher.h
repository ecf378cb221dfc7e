#pragma once
// The HTTP fetcher: details pages into memory (GetWebResource) and files
// (DownloadFile), over QNetworkAccessManager. Both calls block in a local
// event loop, so the window keeps painting and Stop can abort a fetch.

#include "core/host/WindowHost.h"
#include "core/settings/AppSettings.h"
#include "core/web/BlockingTransfer.h"
#include "core/web/SharedCookieJar.h"
#include "core/web/WebFetcher.h"

#include <QByteArray>
#include <QObject>

#include <string>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkRequest;

namespace tessaly {

class HttpFetcher : public QObject, public IWebFetcher {
    Q_OBJECT
public:
    static constexpr const char* kPageUserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
    static constexpr const char* kDownloadUserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0)";
    static constexpr int kMaxRedirects = tessaly::kMaxRedirects;

    static constexpr const char* kGettingText = "Getting web resource...";
    static constexpr const char* kConnectionErrorText = "Connection error, check if you are connected and url exists.";
    static constexpr const char* kProcessAbortedText = "Proccess aborted by user.";
    static constexpr const char* kDownloadAbortedText = "Download aborted by user.";
    static constexpr const char* kDownloadCompletedText = "Download completed!";
    // %1 the file, %2 the system's reason.
    static constexpr const char* kCannotCreateFileText = "Cannot create the file %1: %2";
    static constexpr const char* kCannotWriteFileText = "Cannot write the file %1: %2";

    // settings: proxy fields and ExportManually are read at every request.
    // stopRequested: the harvest's stop flag, read at the start of each
    // operation and by every progress event. status/pump: the main status
    // panel and gauge, and the message pump.
    HttpFetcher(const AppSettings& settings, const bool& stopRequested, IStatusBar& status, IPump& pump,
                QObject* parent = nullptr);
    ~HttpFetcher() override;

    // The page at url, converted to UTF-8. Redirects are followed (http and
    // https, at most kMaxRedirects in a row). False (body untouched) on any
    // failure, with the reason in the status panel; nothing is sent while
    // the stop flag is set. A page that sends nothing for the idle time-out,
    // is not complete within the page time limit or is larger than the size
    // limit is a connection error, so the harvest goes on with the next ad.
    bool GetWebResource(const std::string& url, std::string& body) override;
    // The status and Retry-After of the last GetWebResource's response; an
    // error status fails the fetch as before, with the same status text.
    FetchResponse LastResponse() const override { return lastResponse_; }

    // Fetches url into the file at path (raw bytes) with a client of its
    // own: own cookies, no progress on the gauge, not aborted by Disconnect.
    // A failed transfer, or a file that cannot be created, leaves no file
    // behind. When the stop flag is set by the end, the file stays but the
    // result is false. honourStopFlag=false lets the update check download
    // although a harvest was stopped. The same time limits as for a page
    // apply: only small files come this way. A file that cannot be created
    // or written is named in the status panel with the reason; a network
    // failure clears it. On failure `failure`, when given, says why
    // ("Connection refused", "HTTP 404 Not Found", the file's error).
    bool DownloadFile(const std::string& url, const std::string& path, bool honourStopFlag = true,
                      QString* failure = nullptr);

    // Aborts a GetWebResource transfer in progress at once (Stop, window
    // close). Does nothing to a download.
    void Disconnect();

    // Milliseconds without a byte, and for a whole page or download, before
    // a transfer fails, and the largest page or download in bytes; 0
    // switches a limit off. kTransferIdleTimeoutMs, kPageTransferLimitMs
    // and kPageSizeLimitBytes unless changed (tests shorten them).
    void SetTransferLimits(int idleTimeoutMs, int pageTimeLimitMs, qint64 pageSizeLimitBytes = kPageSizeLimitBytes);

    // In memory; lives as long as the fetcher. Announces its changes, so
    // the browser can share it (CookieBridge).
    SharedCookieJar* CookieJar() const;

    // The proxy port a settings text stands for: a whole number from 1 to
    // 65535 (blanks around it allowed) as that port, anything else 80.
    static quint16 ProxyPort(const std::string& portText);
    // The proxy a request goes through under these settings; NoProxy when
    // the proxy is off (never the application's default proxy).
    static QNetworkProxy ProxyFor(const AppSettings& settings);
    // A response body as UTF-8: decoded by the charset the Content-Type
    // declares (Latin-1 and ASCII labels read as Windows-1252, as browsers
    // do), else kept when it is valid UTF-8, else read as Windows-1252.
    static std::string BodyToUtf8(const QByteArray& body, const QByteArray& contentType);

private:
    QNetworkRequest NewRequest(const std::string& url, const char* userAgent) const;
    void ApplyProxy(QNetworkAccessManager& client) const;
    void SupplyProxyCredentials(QAuthenticator* authenticator) const;
    void SendProxyCredentials(BlockingTransfer& transfer) const;

    // Progress of the shared client's transfers.
    void WorkBegin(qint64 expectedBytes);
    void Work(qint64 bytesSoFar);
    void WorkEnd();
    void PumpFromHandler();

    const AppSettings& settings_;
    const bool& stopRequested_;
    IStatusBar& status_;
    IPump& pump_;
    QNetworkAccessManager* client_;       // shared by every GetWebResource
    BlockingTransfer* current_ = nullptr; // the GetWebResource transfer Disconnect aborts
    bool disconnected_ = false;           // Disconnect was called during this GetWebResource
    bool pumping_ = false;                // a progress handler's pump is running
    bool errorShown_ = false;             // the status panel holds this fetcher's error text
    int idleTimeoutMs_ = kTransferIdleTimeoutMs;
    int pageTimeLimitMs_ = kPageTransferLimitMs;
    qint64 pageSizeLimitBytes_ = kPageSizeLimitBytes;
    FetchResponse lastResponse_; // of the last GetWebResource
};

} // namespace tessaly
