#pragma once
// The fetcher's cookie jar, telling what changes in it, so that the embedded
// browser can be kept in step (CookieBridge).

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <optional>

namespace tessaly {

class SharedCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit SharedCookieJar(QObject* parent = nullptr);

    // Every change by the fetcher's responses or by a caller of the
    // QNetworkCookieJar interface is announced; the *FromPeer calls below
    // are not, so a cookie that came from the browser is not sent back.
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

    // Stores a cookie the browser holds, as it is (no URL check: the
    // browser has checked it against the page that set it).
    void InsertFromPeer(const QNetworkCookie& cookie);
    // Drops the cookie with the same name, domain and path, but only while
    // the jar holds it with this value: a removal that the browser reports
    // for a value the jar has already replaced must not take the new one.
    void DeleteFromPeer(const QNetworkCookie& cookie);

    // The cookie with the same name, domain and path as `like`, if any.
    std::optional<QNetworkCookie> Find(const QNetworkCookie& like) const;
    QList<QNetworkCookie> AllCookies() const { return allCookies(); }

signals:
    void CookieStored(const QNetworkCookie& cookie);
    void CookieDropped(const QNetworkCookie& cookie);

private:
    // A change in progress inside another (insertCookie deletes first).
    int nested_ = 0;
    bool fromPeer_ = false;
};

} // namespace tessaly
