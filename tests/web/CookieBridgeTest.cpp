// One set of cookies for the browser and the fetcher: the fetcher's jar on
// its own, then the bridge between a real web engine profile and a real
// fetcher, both talking to a loopback server.
#include "core/web/HttpFetcher.h"
#include "gui/browser/CookieBridge.h"
#include "LoopbackHttpServer.h"
#include "WaitFor.h"
#include "WindowFakes.h"

#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::FakeWindow;
using tessaly::testing::WaitFor;

namespace {

QList<QNetworkCookie> Parse(const QByteArray& setCookie)
{
    return QNetworkCookie::parseCookies(setCookie);
}

QStringList Names(const QList<QVariant>& signalArgs)
{
    QStringList names;
    for (const QVariant& arg : signalArgs)
        names << QString::fromUtf8(arg.value<QNetworkCookie>().name() + '=' + arg.value<QNetworkCookie>().value());
    return names;
}

QStringList Emitted(const QSignalSpy& spy)
{
    QStringList names;
    for (const QList<QVariant>& call : spy)
        names << Names(call);
    return names;
}

TEST(SharedCookieJar, AnnouncesChangesButNotWhatComesFromThePeer)
{
    SharedCookieJar jar;
    QSignalSpy stored(&jar, &SharedCookieJar::CookieStored);
    QSignalSpy dropped(&jar, &SharedCookieJar::CookieDropped);
    const QUrl site("http://127.0.0.1/page");

    jar.setCookiesFromUrl(Parse("a=1; Path=/") + Parse("b=2; Path=/"), site);
    jar.setCookiesFromUrl(Parse("a=3; Path=/"), site);
    // A cookie for another domain is refused, and nothing is said.
    jar.setCookiesFromUrl(Parse("x=1; Domain=other.example; Path=/"), site);
    EXPECT_EQ(Emitted(stored), (QStringList{"a=1", "b=2", "a=3"}));
    EXPECT_TRUE(dropped.isEmpty());

    // An expired cookie removes the one held; deleteCookie says so too.
    jar.setCookiesFromUrl(Parse("a=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/"), site);
    ASSERT_EQ(jar.AllCookies().size(), 1);
    EXPECT_TRUE(jar.deleteCookie(jar.AllCookies()[0]));
    EXPECT_EQ(Emitted(dropped), (QStringList{"a=", "b=2"}));
    EXPECT_TRUE(jar.AllCookies().isEmpty());

    // From the peer: stored and removed in silence; a removal reported for a
    // value the jar no longer holds leaves the jar's cookie alone.
    stored.clear();
    dropped.clear();
    QNetworkCookie peer = Parse("c=old; Path=/").first();
    peer.setDomain("127.0.0.1");
    jar.InsertFromPeer(peer);
    peer.setValue("new");
    jar.InsertFromPeer(peer);
    QNetworkCookie stale = peer;
    stale.setValue("old");
    jar.DeleteFromPeer(stale);
    ASSERT_EQ(jar.cookiesForUrl(site).size(), 1);
    EXPECT_EQ(jar.cookiesForUrl(site)[0].value(), "new");
    jar.DeleteFromPeer(peer);
    EXPECT_TRUE(jar.cookiesForUrl(site).isEmpty());
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(dropped.isEmpty());
}

class CookieBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Listen()); }

    QUrl At(const QByteArray& path) const { return QUrl(QString::fromUtf8(server.BaseUrl() + path)); }
    void Respond(const QByteArray& path, const QByteArray& setCookie,
                 const QByteArray& body = "<html><body>ok</body></html>")
    {
        HttpResponse response = HttpResponse::Text(200, body);
        if (!setCookie.isEmpty())
            response.headers.append({"Set-Cookie", setCookie});
        responses[path] = response;
    }
    bool Load(const QByteArray& path)
    {
        QSignalSpy done(&page, &QWebEnginePage::loadFinished);
        page.load(At(path));
        return WaitFor([&] { return !done.isEmpty(); });
    }
    void RunScript(const QString& script)
    {
        bool ran = false;
        page.runJavaScript(script, [&](const QVariant&) { ran = true; });
        ASSERT_TRUE(WaitFor([&] { return ran; }));
    }
    bool Fetch(const QByteArray& path)
    {
        std::string body;
        return fetcher.GetWebResource(At(path).toString().toStdString(), body);
    }
    // The Cookie header of the last request for path.
    QByteArray CookiesSentTo(const QByteArray& path) const
    {
        for (auto it = server.Requests().rbegin(); it != server.Requests().rend(); ++it)
            if (it->path == path)
                return it->Header("cookie");
        return "<no request>";
    }
    QStringList JarCookies() const
    {
        QStringList names;
        for (const QNetworkCookie& c : fetcher.CookieJar()->cookiesForUrl(At("/")))
            names << QString::fromUtf8(c.name() + '=' + c.value());
        names.sort();
        return names;
    }

    QWebEngineProfile profile; // off the record: nothing outlives the test
    QWebEnginePage page{&profile};
    QSignalSpy browserAdded{profile.cookieStore(), &QWebEngineCookieStore::cookieAdded};
    QSignalSpy browserRemoved{profile.cookieStore(), &QWebEngineCookieStore::cookieRemoved};
    AppSettings settings;
    bool stop = false;
    FakeWindow window;
    HttpFetcher fetcher{settings, stop, window, window};
    QMap<QByteArray, HttpResponse> responses;
    LoopbackHttpServer server{[this](const HttpRequest& request) {
        return responses.value(request.path, HttpResponse::Text(200, "<html><body>ok</body></html>"));
    }};
};

TEST_F(CookieBridgeTest, WhatTheBrowserHoldsGoesWithTheFetchersRequests)
{
    // The window makes its bridge before the browser shows anything.
    CookieBridge bridge(profile.cookieStore(), fetcher.CookieJar());
    Respond("/home", "early=1; Path=/");
    ASSERT_TRUE(Load("/home"));
    // Set by a response and by a script of the page.
    Respond("/check", "session=abc; Path=/; HttpOnly",
            "<html><body><form><input type=submit></form>"
            "<script>document.cookie = 'check=passed; path=/';</script></body></html>");
    ASSERT_TRUE(Load("/check"));
    ASSERT_TRUE(WaitFor([&] { return JarCookies().size() == 3; })) << JarCookies().join(' ').toStdString();
    EXPECT_EQ(JarCookies(), (QStringList{"check=passed", "early=1", "session=abc"}));

    ASSERT_TRUE(Fetch("/details"));
    const QByteArray sent = CookiesSentTo("/details");
    for (const char* cookie : {"early=1", "session=abc", "check=passed"})
        EXPECT_TRUE(sent.contains(cookie)) << cookie << " not in " << sent.toStdString();

    // The page replaces and then expires a cookie: the jar follows.
    RunScript("document.cookie = 'check=again; path=/';");
    ASSERT_TRUE(WaitFor([&] { return JarCookies().contains("check=again"); })) << JarCookies().join(' ').toStdString();
    RunScript("document.cookie = 'check=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/';");
    ASSERT_TRUE(WaitFor([&] { return JarCookies().size() == 2; })) << JarCookies().join(' ').toStdString();
    EXPECT_EQ(JarCookies(), (QStringList{"early=1", "session=abc"}));
}

TEST_F(CookieBridgeTest, WhatTheFetcherIsToldToKeepGoesWithTheBrowsersNextPage)
{
    CookieBridge bridge(profile.cookieStore(), fetcher.CookieJar());
    QSignalSpy jarStored(fetcher.CookieJar(), &SharedCookieJar::CookieStored);
    const auto browserHas = [&](const QString& cookie) { return Emitted(browserAdded).contains(cookie); };

    // The browser shows a page, as the window's always does.
    ASSERT_TRUE(Load("/home"));
    Respond("/set", "token=xyz; Path=/");
    ASSERT_TRUE(Fetch("/set"));
    ASSERT_TRUE(WaitFor([&] { return browserHas("token=xyz"); }));
    ASSERT_TRUE(Load("/page"));
    EXPECT_EQ(CookiesSentTo("/page"), "token=xyz");

    // A new value replaces the old one on both sides; the browser's report
    // of the old value as removed does not take the new one from the jar.
    Respond("/set", "token=new; Path=/");
    ASSERT_TRUE(Fetch("/set"));
    Respond("/sentinel", "last=1; Path=/");
    ASSERT_TRUE(Fetch("/sentinel"));
    ASSERT_TRUE(WaitFor([&] { return browserHas("last=1"); }));
    EXPECT_EQ(JarCookies(), (QStringList{"last=1", "token=new"}));
    ASSERT_TRUE(Load("/page"));
    EXPECT_TRUE(CookiesSentTo("/page").contains("token=new"));
    EXPECT_FALSE(CookiesSentTo("/page").contains("token=xyz"));

    // No echo: each cookie went over once each way and came back no more.
    EXPECT_EQ(Emitted(jarStored), (QStringList{"token=xyz", "token=new", "last=1"}));
    EXPECT_EQ(Emitted(browserAdded), (QStringList{"token=xyz", "token=new", "last=1"}));

    // An expired cookie from the server removes it in the browser too.
    Respond("/logout", "token=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/");
    ASSERT_TRUE(Fetch("/logout"));
    ASSERT_TRUE(WaitFor([&] { return Emitted(browserRemoved).contains("token=new"); }));
    ASSERT_TRUE(Load("/page"));
    EXPECT_EQ(CookiesSentTo("/page"), "last=1");
    EXPECT_EQ(JarCookies(), (QStringList{"last=1"}));
}

} // namespace
