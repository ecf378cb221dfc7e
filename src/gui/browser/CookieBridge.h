#pragma once
// Keeps the embedded browser's cookies and the HTTP fetcher's jar in step,
// both ways: a check passed or a login made in the browser lets the
// fetcher's details requests through, and what the fetcher is told to keep
// reaches the browser's next page.

#include <QHash>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

class QWebEngineCookieStore;

namespace tessaly {

class SharedCookieJar;

class CookieBridge : public QObject {
    Q_OBJECT
public:
    // Copies what the jar already holds to the browser and asks the browser
    // for what it holds, then follows every change. Made before the browser
    // loads its first page, it sees every cookie the browser ever takes.
    // Either side may be destroyed first.
    CookieBridge(QWebEngineCookieStore* browser, SharedCookieJar* jar, QObject* parent = nullptr);

private:
    void OnBrowserAdded(const QNetworkCookie& cookie);
    void OnBrowserRemoved(const QNetworkCookie& cookie);
    void OnJarStored(const QNetworkCookie& cookie);
    void OnJarDropped(const QNetworkCookie& cookie);

    // A cookie handed to the browser comes back as the browser's own event
    // (asynchronously, from its network thread); those echoes are expected
    // here, by name, domain, path and value, and not taken as changes.
    static QByteArray EchoKey(const QNetworkCookie& cookie, char kind);
    bool ConsumeEcho(const QByteArray& key);

    QPointer<QWebEngineCookieStore> browser_;
    QPointer<SharedCookieJar> jar_;
    QHash<QByteArray, int> echoes_;
};

} // namespace tessaly
