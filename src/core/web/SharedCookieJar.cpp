/*
 * Wraps the base jar's insert and delete so that each change made by the fetcher or by a jar
 * caller is announced as CookieStored or CookieDropped. Changes made through the FromPeer calls,
 * and the delete the base class runs inside an insert, stay silent. nested_ counts the changes in
 * progress and fromPeer_ marks a peer call; only an outermost change outside a peer call emits a
 * signal.
 */
#include "core/web/SharedCookieJar.h"


namespace tessaly {

SharedCookieJar::SharedCookieJar(QObject* parent) : QNetworkCookieJar(parent) {}

bool SharedCookieJar::insertCookie(const QNetworkCookie& cookie)
{
    // The base class replaces by deleting first; that inner delete is part
    // of this change, not one of its own.
    const bool had = Find(cookie).has_value();
    ++nested_;
    const bool stored = QNetworkCookieJar::insertCookie(cookie);
    --nested_;
    // A stored cookie is announced as stored; a refused one that had replaced a held cookie, such
    // as an expired one, is announced as dropped.
    if (nested_ > 0 || fromPeer_)
        return stored;
    if (stored)
        emit CookieStored(cookie);
    else if (had)
        emit CookieDropped(cookie); // an expired cookie removes the old one
    return stored;
}

bool SharedCookieJar::updateCookie(const QNetworkCookie& cookie)
{
    // Only a cookie the jar already holds is replaced; any other gives false and stores nothing.
    if (!Find(cookie))
        return false;
    return insertCookie(cookie);
}

bool SharedCookieJar::deleteCookie(const QNetworkCookie& cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted && nested_ == 0 && !fromPeer_)
        emit CookieDropped(cookie);
    return deleted;
}

void SharedCookieJar::InsertFromPeer(const QNetworkCookie& cookie)
{
    fromPeer_ = true;
    insertCookie(cookie);
    fromPeer_ = false;
}

void SharedCookieJar::DeleteFromPeer(const QNetworkCookie& cookie)
{
    const std::optional<QNetworkCookie> held = Find(cookie);
    if (!held || held->value() != cookie.value())
        return;
    fromPeer_ = true;
    deleteCookie(*held);
    fromPeer_ = false;
}

std::optional<QNetworkCookie> SharedCookieJar::Find(const QNetworkCookie& like) const
{
    for (const QNetworkCookie& cookie : allCookies())
        if (cookie.hasSameIdentifier(like))
            return cookie;
    return std::nullopt;
}

} // namespace tessaly
