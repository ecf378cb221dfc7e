// HttpFetcher through a real HTTP proxy with basic authentication: Debian's
// tinyproxy, started here in the foreground with a generated configuration.

#include "core/web/HttpFetcher.h"
#include "LoopbackHttpServer.h"
#include "TinyProxyProcess.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tessaly {
namespace {

using testing::FakeWindow;

// The status texts the fetcher shows, used to check what the window was told.
const QString kGetting = HttpFetcher::kGettingText;
const QString kConnectionError = HttpFetcher::kConnectionErrorText;
// Given to the proxy and looked for in the Via header at the origin, to show a request passed
// through it.
const char* const kProxyName = "tessaly-test-proxy";

class FetcherProxyTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares one proxy. A start error is only stored
    // here; each test's SetUp turns it into a failure.
    static void SetUpTestSuite()
    {
        proxy_ = std::make_unique<TinyProxyProcess>("user", "pass", kProxyName);
        startError_ = proxy_->Start();
    }
    // Releases the proxy process object after the suite's last test.
    static void TearDownTestSuite() { proxy_.reset(); }

    void SetUp() override
    {
        // Missing or broken, the proxy is a failure, never a skip.
        ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
        ASSERT_TRUE(origin.Listen());
        settings.UseProxy = true;
        settings.Host = "127.0.0.1";
        settings.Port = std::to_string(proxy_->Port());
        settings.UseProxyAuthentication = true;
        settings.UserName = "user";
        settings.Password = "pass";
    }

    std::string Url(const QByteArray& target) const { return (origin.BaseUrl() + target).toStdString(); }
    // Only a request forwarded by the proxy carries its name in the Via header.
    static bool CameViaProxy(const HttpRequest& request) { return request.Header("via").contains(kProxyName); }

    static std::unique_ptr<TinyProxyProcess> proxy_;
    static QString startError_;

    AppSettings settings;
    bool stop = false;
    FakeWindow window;
    HttpFetcher fetcher{settings, stop, window, window};
    LoopbackHttpServer origin{[](const HttpRequest&) { return HttpResponse::Text(200, "<html>origin</html>"); }};
};

std::unique_ptr<TinyProxyProcess> FetcherProxyTest::proxy_;
QString FetcherProxyTest::startError_;

TEST_F(FetcherProxyTest, RightPasswordFetchesThroughTheProxy)
{
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "<html>origin</html>");
    ASSERT_EQ(origin.Requests().size(), 1);
    EXPECT_TRUE(CameViaProxy(origin.Requests()[0])) << origin.Requests()[0].Header("via").toStdString();
    // The credentials are for the proxy; the origin never sees them.
    EXPECT_FALSE(origin.Requests()[0].headers.contains("proxy-authorization"));
    // "Getting" is shown first, then cleared to empty after a successful fetch.
    EXPECT_EQ(window.Statuses(), (QStringList{kGetting, ""}));
}

TEST_F(FetcherProxyTest, WrongPasswordIsAConnectionErrorAndTheNextRightOneWorks)
{
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));

    // A wrong password fails before anything is forwarded: the origin's count stays at 1 and the
    // body is left as it was. Restoring the password works on the next call, so the fetcher picks
    // up settings changes between calls.
    settings.Password = "wrong";
    body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
    EXPECT_EQ(origin.Requests().size(), 1);

    settings.Password = "pass";
    ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(body, "<html>origin</html>");
    EXPECT_EQ(origin.Requests().size(), 2);
}

TEST_F(FetcherProxyTest, NoCredentialsAreSentWithoutAuthentication)
{
    // Without authentication the proxy refuses the request, and the origin receives nothing.
    settings.UseProxyAuthentication = false;
    std::string body = "untouched";
    EXPECT_FALSE(fetcher.GetWebResource(Url("/page"), body));
    EXPECT_EQ(window.Statuses().back(), kConnectionError);
    EXPECT_TRUE(origin.Requests().isEmpty());
}

TEST_F(FetcherProxyTest, SwitchingTheProxyOffGoesDirect)
{
    std::string body;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/first"), body));
    // The same fetcher with the proxy turned off sends the second request directly, with neither a
    // Via header nor proxy credentials.
    settings.UseProxy = false;
    ASSERT_TRUE(fetcher.GetWebResource(Url("/second"), body));

    ASSERT_EQ(origin.Requests().size(), 2);
    EXPECT_TRUE(CameViaProxy(origin.Requests()[0]));
    EXPECT_FALSE(origin.Requests()[1].headers.contains("via"));
    EXPECT_FALSE(origin.Requests()[1].headers.contains("proxy-authorization"));
}

TEST_F(FetcherProxyTest, DownloadGoesThroughTheProxyToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("update.txt");

    ASSERT_TRUE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString()));
    ASSERT_EQ(origin.Requests().size(), 1);
    EXPECT_TRUE(CameViaProxy(origin.Requests()[0]));

    settings.Password = "wrong";
    // A download refused by the proxy leaves no file at the path and never reaches the origin.
    EXPECT_FALSE(fetcher.DownloadFile(Url("/update.txt"), path.toStdString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(origin.Requests().size(), 1);
}

TEST_F(FetcherProxyTest, PortTextThatIsNoNumberMeansPort80)
{
    // A stand-in proxy on 127.0.0.1:80 sees where the request goes.
    LoopbackHttpServer port80([](const HttpRequest&) { return HttpResponse::Text(200, "via port 80"); });
    // Binding port 80 may not be allowed, so the test is skipped rather than failed.
    if (!port80.Listen(80))
        GTEST_SKIP() << "cannot listen on 127.0.0.1:80 here (not root, or the port is taken)";

    // Both a non-numeric port and an empty one send the request to port 80.
    for (const char* portText : {"not a port", ""}) {
        SCOPED_TRACE(portText);
        settings.Port = portText;
        std::string body;
        ASSERT_TRUE(fetcher.GetWebResource(Url("/page"), body));
        EXPECT_EQ(body, "via port 80");
        ASSERT_FALSE(port80.Requests().isEmpty());
        // The request line holds the origin's full URL, as a request sent to a proxy does.
        EXPECT_EQ(port80.Requests().back().target, origin.BaseUrl() + "/page");
    }
    EXPECT_EQ(port80.Requests().size(), 2);
    // Neither fetch reached the origin directly.
    EXPECT_TRUE(origin.Requests().isEmpty());
}

} // namespace
} // namespace tessaly
