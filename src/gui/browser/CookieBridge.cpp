#include "gui/browser/CookieBridge.h"

#include "core/web/SharedCookieJar.h"

#include <QUrl>
#include <QWebEngineCookieStore>

namespace tessaly {

namespace {

// The address a jar cookie is set for in the browser. A host-only cookie
// (the jar writes its domain without a leading dot) is handed over without
// a domain attribute, so that the browser keeps it host-only instead of
// widening it to the subdomains.
QUrl BrowserOrigin(const QNetworkCookie& cookie, QNetworkCookie& forBrowser)
{
    QString host = cookie.domain();
    const bool domainCookie = host.startsWith(QLatin1Char('.'));
    if (domainCookie)
        host.remove(0, 1);
    else
        forBrowser.setDomain(QString());
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    return origin;
}

} // namespace

CookieBridge::CookieBridge(QWebEngineCookieStore* browser, SharedCookieJar* jar, QObject* parent)
    : QObject(parent), browser_(browser), jar_(jar)
{
    connect(browser, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::OnBrowserAdded);
    connect(browser, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::OnBrowserRemoved);
    connect(jar, &SharedCookieJar::CookieStored, this, &CookieBridge::OnJarStored);
    connect(jar, &SharedCookieJar::CookieDropped, this, &CookieBridge::OnJarDropped);
    for (const QNetworkCookie& cookie : jar->AllCookies())
        OnJarStored(cookie);
    // Reports every cookie the browser already holds as added.
    browser->loadAllCookies();
}

QByteArray CookieBridge::EchoKey(const QNetworkCookie& cookie, char kind)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return kind + QByteArray(1, '\0') + cookie.name() + '\0' + domain.toUtf8() + '\0' + cookie.path().toUtf8() + '\0' +
           cookie.value();
}

bool CookieBridge::ConsumeEcho(const QByteArray& key)
{
    const auto it = echoes_.find(key);
    if (it == echoes_.end())
        return false;
    if (--it.value() == 0)
        echoes_.erase(it);
    return true;
}

void CookieBridge::OnBrowserAdded(const QNetworkCookie& cookie)
{
    if (!jar_ || ConsumeEcho(EchoKey(cookie, '+')))
        return;
    jar_->InsertFromPeer(cookie);
}

void CookieBridge::OnBrowserRemoved(const QNetworkCookie& cookie)
{
    if (!jar_ || ConsumeEcho(EchoKey(cookie, '-')))
        return;
    // The browser reports a replaced value as removed too; DeleteFromPeer
    // leaves the jar's cookie alone unless it still has that value.
    jar_->DeleteFromPeer(cookie);
}

void CookieBridge::OnJarStored(const QNetworkCookie& cookie)
{
    if (!browser_)
        return;
    QNetworkCookie forBrowser = cookie;
    const QUrl origin = BrowserOrigin(cookie, forBrowser);
    ++echoes_[EchoKey(cookie, '+')];
    browser_->setCookie(forBrowser, origin);
}

void CookieBridge::OnJarDropped(const QNetworkCookie& cookie)
{
    if (!browser_)
        return;
    QNetworkCookie forBrowser = cookie;
    const QUrl origin = BrowserOrigin(cookie, forBrowser);
    ++echoes_[EchoKey(cookie, '-')];
    browser_->deleteCookie(forBrowser, origin);
}

} // namespace tessaly
