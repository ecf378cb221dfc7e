// The embedded browser against a page served on loopback: the page text the
// harvest reads is the classic serialisation, and the listing markers match.
#include "core/harvest/HarvestController.h"
#include "core/settings/AppSettings.h"
#include "gui/browser/BrowserView.h"
#include "LoopbackHttpServer.h"
#include "TestSites.h"
#include "WaitFor.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::SiteByKey;
using tessaly::testing::WaitFor;

namespace {

const QByteArray kListing = R"(<!DOCTYPE html>
<html><head><title>sss</title></head><body>
<table summary="" width="100%"><tr><td>header</td></tr></table>
<h4>Tue Dec 07</h4>
<blockquote>
<p><a href="http://127.0.0.1/sss/1.html">Oak table</a> - <font size="-1"> (north side)</font></p>
</blockquote>
<p align="center"><font size="4"><a href="index100.html">next 100 postings</a></font></p>
<div id="footer">footer</div>
<script>var x = "<div class=\"q\">";</script>
</body></html>)";

TEST(EmbeddedBrowser, ReadsThePageInTheClassicSerialisation)
{
    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::Text(200, kListing); });
    ASSERT_TRUE(server.Listen());

    BrowserView view;
    view.resize(800, 600);
    view.show();
    QString address;
    QObject::connect(&view, &BrowserView::NavigateComplete, [&](const QString& url) { address = url; });
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    const std::string url = server.BaseUrl().toStdString() + "/sss/index.html";
    view.Navigate(url);
    ASSERT_TRUE(WaitFor([&] { return finished.count() > 0; }));
    EXPECT_EQ(address.toStdString(), url);

    const std::string page = view.ReadPageHtml();
    EXPECT_EQ(page.rfind("<BODY>", 0), 0u) << page.substr(0, 200);
    for (const char* marker :
         {"<BLOCKQUOTE>", "<DIV id=footer>", "<TABLE summary=\"\" width=\"100%\">",
          "<A href=\"http://127.0.0.1/sss/1.html\">Oak table</A>", "</A></FONT>", "var x = \"<div class=\\\"q\\\">\";"})
        EXPECT_NE(page.find(marker), std::string::npos) << marker << "\n" << page;
    EXPECT_TRUE(IsListingPageComplete(&SiteByKey("craigslist"), page));
    EXPECT_FALSE(IsListingPageComplete(&SiteByKey("backpage"), page));
}

TEST(EmbeddedBrowser, BlankAndWaitShowsTheBlankPage)
{
    BrowserView view;
    view.resize(400, 300);
    view.show();
    view.BlankAndWait();
    EXPECT_EQ(view.url(), QUrl("about:blank"));
    EXPECT_TRUE(view.ReadPageHtml().find("<BODY") == 0 || view.ReadPageHtml().empty());
}

TEST(EmbeddedBrowser, GaugeArithmetic)
{
    struct Case {
        int progress, maximum, gauge;
    };
    const Case cases[] = {{30, 40, 75}, {1, 3, 33}, {5, 1, 0}, {0, 100, 0}, {-1, 100, 0}, {10, 0, 0}, {100, 100, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(BrowserView::GaugePercent(c.progress, c.maximum), c.gauge) << c.progress << "/" << c.maximum;
}

// The browser goes through the proxy the fetcher uses, with its credentials,
// and straight out again once the proxy is switched off: a page handed to
// the user when a site refuses the fetcher comes from the same address.
TEST(EmbeddedBrowser, FollowsTheFetchersProxySettings)
{
    const QByteArray credentials = "Basic " + QByteArray("ann:s3cret").toBase64();
    // A proxy on loopback: asks for credentials, then answers for any site.
    LoopbackHttpServer proxy([&](const HttpRequest& request) {
        if (request.Header("proxy-authorization") != credentials) {
            HttpResponse ask = HttpResponse::Text(407, "<html>credentials</html>");
            ask.headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"test\"")));
            return ask;
        }
        return HttpResponse::Text(200, "<html><body><p>via proxy: " + request.target + "</p></body></html>");
    });
    ASSERT_TRUE(proxy.Listen());

    AppSettings settings;
    settings.UseProxy = true;
    settings.NoProxy = false;
    settings.Host = "127.0.0.1";
    settings.Port = std::to_string(proxy.Port());
    settings.UseProxyAuthentication = true;
    settings.UserName = "ann";
    settings.Password = "s3cret";

    BrowserView view;
    view.resize(400, 300);
    view.show();
    const auto load = [&](const char* url) {
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.Navigate(url);
        return WaitFor([&] { return finished.count() > 0; });
    };
    // The engine reads the application's proxy lazily: a request after a
    // change makes it look, and the requests after that follow it. A few
    // loads of a name that resolves nowhere (only a proxy can answer for
    // it) until one goes the expected way.
    const auto loadsThroughProxy = [&](const char* url, bool expected) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype before = proxy.Requests().size();
            if (!load(url))
                return false;
            const bool via = view.ReadPageHtml().find(std::string("via proxy: ") + url) != std::string::npos;
            if (via == expected && (proxy.Requests().size() > before) == expected)
                return true;
        }
        return false;
    };
    // The engine is already running when the settings change, as after the
    // settings dialog.
    ASSERT_TRUE(load("about:blank"));
    ApplyBrowserProxy(settings);
    EXPECT_TRUE(loadsThroughProxy("http://sample-site.invalid/listing.html", true));
    bool authorised = false;
    for (const HttpRequest& request : proxy.Requests())
        authorised = authorised || (request.target == "http://sample-site.invalid/listing.html" &&
                                    request.Header("proxy-authorization") == credentials);
    EXPECT_TRUE(authorised);

    settings.UseProxy = false;
    settings.NoProxy = true;
    ApplyBrowserProxy(settings);
    EXPECT_TRUE(loadsThroughProxy("http://sample-site.invalid/again.html", false));

    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
}

} // namespace
