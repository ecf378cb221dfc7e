#pragma once
// The embedded browser: a QWebEngineView with the operations the harvest and
// the browser bar use.

#include "core/harvest/IBrowser.h"
#include "core/settings/AppSettings.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <functional>
#include <string>

namespace tessaly {

// Empties the web engine's HTTP cache (the cache the browser loads pages
// through), so a session starts with fresh listing pages.
void ClearUrlCache();

// Sends the browser's requests through the proxy the fetcher uses
// (HttpFetcher::ProxyFor), credentials included, or straight out when the
// proxy is off: the web engine takes the application's proxy. It reads it
// lazily: a request after a change makes it look, the requests after that
// follow it (set before the first page, it holds from the start). A page
// handed to the user when a site refuses the fetcher must come from the
// address the fetcher's requests come from. Loopback addresses always go
// direct in the engine.
void ApplyBrowserProxy(const AppSettings& settings);

class BrowserView : public QWebEngineView, public IBrowser {
    Q_OBJECT
public:
    explicit BrowserView(QWidget* parent = nullptr);

    // IBrowser
    std::string ReadPageHtml() override;
    std::string ReadDocument() override;
    void Navigate(const std::string& url) override;
    void StopLoading() override;
    void BlankAndWait() override;
    std::string CurrentAddress() const override;
    LoadFailure LastLoadFailure() const override { return loadFailure_; }
    void ShareCookies(SharedCookieJar& jar) override;
    void UseProxy(const AppSettings& settings) override;

    bool Busy() const { return busy_; }
    void GoBack();
    void GoForward();
    void RefreshPage();

    // Gauge value for a progress of `progress` out of `maximum`.
    static int GaugePercent(int progress, int maximum);
    // Why a page load failed, in words for the user: "HTTP 404", or the
    // engine's own error text ("net::ERR_NAME_NOT_RESOLVED").
    static QString LoadFailureReason(const QWebEngineLoadingInfo& info);

signals:
    // The top-level address after a navigation was committed.
    void NavigateComplete(const QString& locationUrl);
    // The load progress as a gauge value (0 to 100).
    void ProgressChange(int gaugeValue);

private:
    // Runs a script in the page and waits (pumping events, at most
    // kReadPageTimeoutMs) for its text result; empty when none came.
    std::string RunScriptForText(const QString& script);

    bool busy_ = false;
    LoadFailure loadFailure_;
    int loads_ = 0;
    bool cookiesShared_ = false;
};

} // namespace tessaly
