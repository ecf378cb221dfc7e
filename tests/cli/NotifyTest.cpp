// Telling about new leads: a desktop notification received by a notification
// service of the test's own on a private session bus (the test runs under
// dbus-run-session), a webhook received by a loopback server, and what a
// run says when nothing could be told: no session bus, no service, a
// refused connection, an HTTP error, a server that never answers.
#include "cli/CliOptions.h"
#include "cli/Notifier.h"
#include "HarvestProcess.h"
#include "LoopbackHttpServer.h"
#include "SampleSites.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVariantMap>

using namespace tessaly;
using namespace tessaly::cli;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

// One Notify call as the fake service saw it, keeping only the arguments the tests check;
// expireTimeout starts at 0, so a recorded -1 can only come from the call itself.
struct ReceivedNotification {
    QString appName;
    QString summary;
    QString body;
    int expireTimeout = 0;
};

// org.freedesktop.Notifications as a desktop offers it, recording the calls.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Every Notify call, in the order they arrived; a test reads it after the notifier has
    // returned.
    QList<ReceivedNotification> received;

public slots:
    // The parameter list must match the Notify method of the Notifications interface for the bus
    // call to reach this slot, so every argument is declared even when unused. The returned id is
    // the count after appending: 1 for the first call, 2 for the second, and never 0.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        // These arguments stay in the signature only so that it matches; the tests look at none of
        // them.
        Q_UNUSED(replacesId)
        Q_UNUSED(appIcon)
        Q_UNUSED(actions)
        Q_UNUSED(hints)
        received.append({appName, summary, body, expireTimeout});
        return uint(received.size());
    }
    // Offers only "body", so a notifier that asks learns that body text is shown and nothing more.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// The service on a connection of its own, so that the notifier's calls go
// through the bus daemon as another program's would.
class RegisteredService {
public:
    // connectToBus under the name "fake-notify" opens a second connection with a bus name of its
    // own, separate from QDBusConnection::sessionBus(). The destructor closes the connection under
    // that same name.
    RegisteredService()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notify")))
    {
        // The && chain stops at the first failure, so ok is true only when the connection is up,
        // the object is exported and the well-known name is owned. The object is exported before
        // the name is claimed, so a caller who sees the name also finds the object.
        ok = bus_.isConnected() &&
             bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                 QDBusConnection::ExportAllSlots) &&
             bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // The destructor body runs before the members are destroyed, so the object is unexported while
    // service still exists. The name is released here so that a later test, which asserts that no
    // notification service is registered, can pass.
    ~RegisteredService()
    {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notify"));
    }
    FakeNotificationService service;
    bool ok = false;

private:
    QDBusConnection bus_;
};

// Reads the process's default session bus connection. The tests assert on it instead of skipping,
// so a run outside a session bus fails loudly.
bool SessionBusThere()
{
    return QDBusConnection::sessionBus().isConnected();
}

// The description holds quotes and a tab to exercise JSON escaping. The emails are one
// comma-separated string, which the webhook is expected to split into an array. With the default
// invalid date, DatePosted is empty and the lead counts as undated.
NewLead Lead(const std::string& headline, const std::string& url, QDate date = {})
{
    NewLead lead;
    lead.record.Category = "Casa > Arredamento";
    lead.record.Location = "Milano";
    lead.record.Headline = headline;
    lead.record.Description = "Vendo \"divano\" con\ttab";
    lead.record.Emails = "a@example.org, b@example.org";
    lead.record.Phones = "+39 02 1234567";
    // A valid date becomes ISO text, for example 2026-05-03.
    lead.record.DatePosted = date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string();
    lead.record.DetailsUrl = url;
    lead.date = date;
    return lead;
}

// The counts are derived from leads so that webhook counts can be checked against them. For
// example, Report(3) gives adsSeen 6, rowsWritten 4 and listingPages 2.
RunReport Report(int leads)
{
    RunReport report;
    report.siteKey = QStringLiteral("kijiji");
    report.siteName = QStringLiteral("Kijiji");
    report.startUrl = QStringLiteral("http://127.0.0.1:8780/kijiji/index.html");
    report.outcome = QStringLiteral("completed");
    report.listingPages = 2;
    report.adsSeen = leads + 3;
    report.rowsWritten = leads + 1;
    // Lead i gets "Headline i+1", ad URL i+1 and the date 2026-05-(1 + i % 28). The modulo keeps
    // the day in 1..28, so every date is valid.
    for (int i = 0; i < leads; ++i)
        report.newLeads.push_back(Lead("Headline " + std::to_string(i + 1), "http://x/ad" + std::to_string(i + 1),
                                       QDate(2026, 5, 1 + i % 28)));
    return report;
}

// A port on which nothing listens.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// The body is the summary with a colon, then at most five headlines, then a count of the rest.
// Seven leads give five headlines plus "… and 2 more", and one lead uses the singular "lead".
TEST(Notify, TextsTellTheCountTheSiteAndTheFirstHeadlines)
{
    const struct {
        int leads;
        const char* summary;
        QStringList bodyLines;
    } cases[] = {
        {1, "1 new lead from Kijiji", {"1 new lead from Kijiji:", "Headline 1"}},
        {3, "3 new leads from Kijiji", {"3 new leads from Kijiji:", "Headline 1", "Headline 2", "Headline 3"}},
        {5,
         "5 new leads from Kijiji",
         {"5 new leads from Kijiji:", "Headline 1", "Headline 2", "Headline 3", "Headline 4", "Headline 5"}},
        {7,
         "7 new leads from Kijiji",
         {"7 new leads from Kijiji:", "Headline 1", "Headline 2", "Headline 3", "Headline 4", "Headline 5",
          QStringLiteral("\u2026 and 2 more")}},
    };
    for (const auto& c : cases) {
        const RunReport report = Report(c.leads);
        EXPECT_EQ(NotificationSummary(report), c.summary);
        // The comparison covers the whole list of lines, so a trailing newline would add an empty
        // element and fail.
        EXPECT_EQ(NotificationBody(report).split('\n'), c.bodyLines) << c.leads;
    }
    // A headline as one short line.
    RunReport report = Report(0);
    // Inner whitespace runs, including the newline, become single spaces, and the ends are
    // trimmed.
    report.newLeads.push_back(Lead("  Divano\n letto   rosso ", "http://x/1"));
    // Two hundred characters are cut to 80 in all, ending in U+2026, so 79 of the x's remain.
    report.newLeads.push_back(Lead(std::string(200, 'x'), "http://x/2"));
    // An empty headline is shown as a placeholder instead of an empty line.
    report.newLeads.push_back(Lead("", "http://x/3"));
    const QStringList lines = NotificationBody(report).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "Divano letto rosso");
    EXPECT_EQ(lines[2].size(), 80);
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026)));
    EXPECT_EQ(lines[3], "(no headline)");
}

TEST(Notify, DesktopNotificationReachesTheServiceOnTheSessionBus)
{
    ASSERT_TRUE(SessionBusThere()) << "no session bus: the test runs under dbus-run-session";
    // The fake must own the name before NotifyDesktop runs; it releases the name when this test
    // ends.
    RegisteredService fake;
    ASSERT_TRUE(fake.ok);
    const RunReport report = Report(7);
    const NotifyResult result = NotifyDesktop(report);
    EXPECT_TRUE(result.sent) << result.message.toStdString();
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(fake.service.received.size(), 1);
    const ReceivedNotification& got = fake.service.received.first();
    EXPECT_EQ(got.appName, "Tessaly");
    EXPECT_EQ(got.summary, "7 new leads from Kijiji");
    EXPECT_EQ(got.body, NotificationBody(report));
    EXPECT_TRUE(got.body.startsWith("7 new leads from Kijiji:\nHeadline 1\n")) << got.body.toStdString();
    // The test expects -1, the Notifications value that leaves expiry to the server.
    EXPECT_EQ(got.expireTimeout, -1);
}

TEST(Notify, NoServiceOrNoBusIsReportedNotFatal)
{
    ASSERT_TRUE(SessionBusThere()) << "no session bus: the test runs under dbus-run-session";
    // This check holds only because no RegisteredService is alive at this point.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    const NotifyResult noService = NotifyDesktop(Report(2));
    EXPECT_FALSE(noService.sent);
    EXPECT_TRUE(noService.failed);
    EXPECT_TRUE(noService.message.contains("no notification service")) << noService.message.toStdString();

    // Constructing a QDBusConnection from a name does not open it, so this connection is not
    // connected and drives the no-bus path.
    const NotifyResult noBus = NotifyDesktop(Report(2), QDBusConnection(QStringLiteral("never connected")));
    EXPECT_FALSE(noBus.sent);
    EXPECT_TRUE(noBus.failed);
    EXPECT_TRUE(noBus.message.contains("no session bus")) << noBus.message.toStdString();
}

TEST(Notify, WebhookGetsTheNewLeadsAsJson)
{
    // 204 has no body; the result message is still expected to quote the status.
    LoopbackHttpServer hook([](const HttpRequest&) { return HttpResponse::Text(204, {}); });
    ASSERT_TRUE(hook.Listen());
    RunReport report = Report(3);
    // The fourth lead has no date, so exactly one entry in "leads" must carry a null date.
    report.newLeads.push_back(Lead("Undated", "http://x/undated"));
    // The query carries an encoded space, and the target check below expects it to arrive byte for
    // byte.
    const NotifyResult result = PostWebhook(report, QUrl(hook.BaseUrl() + "/hooks/leads?token=a%20b"));
    EXPECT_TRUE(result.sent) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains("HTTP 204")) << result.message.toStdString();
    ASSERT_EQ(hook.Requests().size(), 1);
    const HttpRequest& request = hook.Requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/hooks/leads?token=a%20b");
    EXPECT_EQ(request.Header("content-type"), "application/json");

    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(request.body, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << request.body.toStdString();
    // The summary counts all four leads, including the undated one appended after Report(3).
    EXPECT_EQ(json["summary"].toString(), "4 new leads from Kijiji");
    EXPECT_EQ(json["site"]["key"].toString(), "kijiji");
    EXPECT_EQ(json["site"]["name"].toString(), "Kijiji");
    EXPECT_EQ(json["start_url"].toString(), report.startUrl);
    EXPECT_EQ(json["outcome"].toString(), "completed");
    EXPECT_EQ(json["counts"]["new_leads"].toInt(), 4);
    // rows_written and ads_seen are the report's own fields (4 and 6 here), not counts made from
    // the leads.
    EXPECT_EQ(json["counts"]["rows_written"].toInt(), report.rowsWritten);
    EXPECT_EQ(json["counts"]["ads_seen"].toInt(), report.adsSeen);
    EXPECT_EQ(json["counts"]["listing_pages"].toInt(), 2);
    const QJsonArray leads = json["leads"].toArray();
    ASSERT_EQ(leads.size(), 4);
    for (int i = 0; i < leads.size(); ++i) {
        const QJsonObject lead = leads[i].toObject();
        const NewLead& sent = report.newLeads[std::size_t(i)];
        EXPECT_EQ(lead["headline"].toString().toStdString(), sent.record.Headline);
        EXPECT_EQ(lead["details_url"].toString().toStdString(), sent.record.DetailsUrl);
        EXPECT_EQ(lead["description"].toString().toStdString(), sent.record.Description);
        EXPECT_EQ(lead["category"].toString().toStdString(), sent.record.Category);
        EXPECT_EQ(lead["location"].toString().toStdString(), sent.record.Location);
        EXPECT_EQ(lead["emails"].toArray(), QJsonArray({"a@example.org", "b@example.org"}));
        EXPECT_EQ(lead["phones"].toArray(), QJsonArray({"+39 02 1234567"}));
        // The lead is a const QJsonObject, so a missing key would read as undefined and isNull
        // would be false; the undated case therefore requires an explicit null.
        if (sent.date.isValid())
            EXPECT_EQ(lead["date"].toString(), sent.date.toString(Qt::ISODate));
        else
            EXPECT_TRUE(lead["date"].isNull());
    }
}

TEST(Notify, FailingWebhooksAreReported)
{
    LoopbackHttpServer error([](const HttpRequest&) { return HttpResponse::Text(500, "broken"); });
    // The case expects "HTTP 302" in the message, so the redirect itself is reported instead of
    // whatever port 1 would do.
    LoopbackHttpServer moved([](const HttpRequest&) { return HttpResponse::Redirect("http://127.0.0.1:1/"); });
    // The silent server never answers, and its case uses a 700 ms timeout so the wait stays short.
    LoopbackHttpServer silent([](const HttpRequest&) { return HttpResponse::Silent(); });
    ASSERT_TRUE(error.Listen());
    ASSERT_TRUE(moved.Listen());
    ASSERT_TRUE(silent.Listen());
    const struct {
        QString url;
        int timeoutMs;
        const char* says;
    } cases[] = {
        {QString::fromUtf8(error.BaseUrl() + "/hook"), 10000, "answered HTTP 500"},
        {QString::fromUtf8(moved.BaseUrl() + "/hook"), 10000, "answered HTTP 302"},
        {QStringLiteral("http://127.0.0.1:%1/hook").arg(ClosedPort()), 10000, "refused"},
        {QString::fromUtf8(silent.BaseUrl() + "/hook"), 700, "no answer within"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The third argument is the timeout in milliseconds.
        const NotifyResult result = PostWebhook(Report(2), QUrl(c.url), c.timeoutMs);
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(result.message.contains(c.says)) << result.message.toStdString();
        // Each failure message must name the URL it tried.
        EXPECT_TRUE(result.message.contains(c.url)) << result.message.toStdString();
    }
}

TEST(Notify, OnlyHttpAndHttpsWebhooks)
{
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"http://127.0.0.1:8080/hook", true},
        {"https://hooks.example.org/a?b=c", true},
        {"HTTPS://Example.org/", true},
        {"ftp://example.org/hook", false},
        {"file:///tmp/hook", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"example.org/hook", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(IsWebhookUrl(QString::fromUtf8(c.url), &error), c.accepted) << c.url;
        // The error text is filled exactly when the URL is rejected.
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.url;
        // The same URL given to --notify-url must turn the whole command line into BadUsage when
        // IsWebhookUrl rejects it.
        const CommandLine line = ParseCommandLine({"tessaly-harvest", "--site", "kijiji", "--url",
                                                   "http://127.0.0.1/k/", "--notify-url", QString::fromUtf8(c.url)});
        EXPECT_EQ(line.action, c.accepted ? CommandLine::Run : CommandLine::BadUsage) << c.url;
    }
}

TEST(Notify, NothingToTellWithoutNewLeadsOrAfterAStop)
{
    LoopbackHttpServer hook([](const HttpRequest&) { return HttpResponse::Text(200, "ok"); });
    ASSERT_TRUE(hook.Listen());
    const QString url = QString::fromUtf8(hook.BaseUrl() + "/hook");
    RunReport stopped = Report(3);
    stopped.outcome = QStringLiteral("stopped");
    const struct {
        RunReport report;
        const char* says;
    } cases[] = {
        {Report(0), "no new leads"},
        {stopped, "the run was stopped"},
    };
    for (const auto& c : cases) {
        // With no new leads or a stopped run, the single result is neither sent nor failed: a
        // note, not an error.
        const std::vector<NotifyResult> results = NotifyNewLeads(c.report, true, url);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_FALSE(results[0].sent);
        EXPECT_FALSE(results[0].failed);
        EXPECT_TRUE(results[0].message.contains(c.says)) << results[0].message.toStdString();
    }
    // Neither case may reach the webhook.
    EXPECT_TRUE(hook.Requests().isEmpty());
    // With the second argument false and no URL there is nothing to try, and not even a note is
    // returned.
    EXPECT_TRUE(NotifyNewLeads(Report(3), false, QString()).empty());
}

// The program: a harvest of a sample site that tells the fake desktop and a
// loopback webhook, one whose webhook fails, and one without a session bus.

class NotifyProgram : public ::testing::Test {
protected:
    // An ASSERT failure here aborts the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(sites_.Listen());
        const SampleSite* sample = FindSampleSite("craigslist");
        ASSERT_NE(sample, nullptr);
        url_ = QString::fromUtf8(sites_.BaseUrl()) + QString::fromStdString(sample->firstListing);
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Every run of one fixture shares leads.sqlite unless a test swaps the path; that sharing is
    // what makes a repeated run find no new leads.
    QStringList Harvest(const char* output) const
    {
        return {"--site",   "craigslist", "--url",    url_,    "--interval", "7",
                "--output", Path(output), "--format", "jsonl", "--store",    Path("leads.sqlite")};
    }
    // The Details URLs of a JSON Lines output, in order.
    static QStringList OutputUrls(const QString& path)
    {
        QStringList urls;
        // Blank lines are skipped, among them the empty piece after the last newline.
        for (const QByteArray& line : ReadAll(path).split('\n')) {
            if (!line.trimmed().isEmpty())
                urls << QJsonDocument::fromJson(line).object()["details_url"].toString();
        }
        return urls;
    }

    QTemporaryDir dir_;
    SampleSiteServer sites_{DefaultSamplesRoot(), TestClock()};
    QString url_;
};

TEST_F(NotifyProgram, ARunWithNewLeadsTellsTheDesktopAndTheWebhook)
{
    ASSERT_TRUE(SessionBusThere()) << "no session bus: the test runs under dbus-run-session";
    RegisteredService fake;
    ASSERT_TRUE(fake.ok);
    LoopbackHttpServer hook([](const HttpRequest&) { return HttpResponse::Text(200, "thanks"); });
    ASSERT_TRUE(hook.Listen());

    HarvestProcess p;
    // Exit code 0 is required with both notifications asked for; the fresh store makes every
    // written ad new.
    ASSERT_EQ(p.Run(Harvest("a.jsonl") + QStringList{"--notify", "--notify-url", hook.BaseUrl() + "/new"},
                    HarvestEnvironment(dir_.path(), Display::None)),
              0)
        << p.err.toStdString();
    const QStringList written = OutputUrls(Path("a.jsonl"));
    ASSERT_FALSE(written.isEmpty());

    ASSERT_EQ(fake.service.received.size(), 1) << p.err.toStdString();
    // The expected count is the number of ads written, since every ad is new to the fresh store.
    const QString summary = QStringLiteral("%1 new leads from Craigslist").arg(written.size());
    EXPECT_EQ(fake.service.received.first().summary, summary);
    EXPECT_TRUE(fake.service.received.first().body.startsWith(summary + ":\n"));
    EXPECT_TRUE(p.err.contains("desktop notification shown")) << p.err.toStdString();

    ASSERT_EQ(hook.Requests().size(), 1);
    const QJsonObject json = QJsonDocument::fromJson(hook.Requests().first().body).object();
    EXPECT_EQ(json["site"]["key"].toString(), "craigslist");
    EXPECT_EQ(json["counts"]["new_leads"].toInt(), written.size());
    QStringList posted;
    for (const QJsonValue& lead : json["leads"].toArray())
        posted << lead.toObject()["details_url"].toString();
    // The webhook must list the leads in the same order as the output.
    EXPECT_EQ(posted, written);
    EXPECT_TRUE(p.err.contains("notified (HTTP 200)")) << p.err.toStdString();

    // The same search again into the same store: every ad is written again,
    // but none is new, so nobody is told.
    HarvestProcess second;
    // Same output format and the same store: the ads are already known, so no notification may be
    // sent.
    ASSERT_EQ(second.Run(Harvest("b.jsonl") + QStringList{"--notify", "--notify-url", hook.BaseUrl() + "/new"},
                         HarvestEnvironment(dir_.path(), Display::None)),
              0)
        << second.err.toStdString();
    EXPECT_EQ(OutputUrls(Path("b.jsonl")), written);
    // The counts from the first run must be unchanged.
    EXPECT_EQ(fake.service.received.size(), 1);
    EXPECT_EQ(hook.Requests().size(), 1);
    EXPECT_TRUE(second.err.contains("nobody notified: no new leads")) << second.err.toStdString();
}

TEST_F(NotifyProgram, AFailingWebhookOrNoBusLosesNothingAndIsTold)
{
    LoopbackHttpServer broken([](const HttpRequest&) { return HttpResponse::Text(500, "down"); });
    ASSERT_TRUE(broken.Listen());
    const QByteArray brokenUrl = broken.BaseUrl() + "/new";
    // A port freed by ClosedPort, so the connection is refused.
    const QByteArray refusedUrl = QStringLiteral("http://127.0.0.1:%1/new").arg(ClosedPort()).toUtf8();

    // The reference: the same harvest without any notification.
    HarvestProcess plain;
    // The reference run has no notification flags; each failing case must write exactly these ads.
    ASSERT_EQ(plain.Run(Harvest("plain.jsonl"), HarvestEnvironment(dir_.path(), Display::None)), 0)
        << plain.err.toStdString();
    const QStringList expected = OutputUrls(Path("plain.jsonl"));
    ASSERT_FALSE(expected.isEmpty());

    const struct {
        const char* output;
        QStringList notify;
        bool sessionBus;
        QStringList says;
    } cases[] = {
        {"http500.jsonl",
         {"--notify-url", brokenUrl},
         true,
         {"warning: webhook " + brokenUrl + " not notified: it answered HTTP 500"}},
        {"refused.jsonl",
         {"--notify-url", refusedUrl},
         true,
         {"warning: webhook " + refusedUrl + " not notified: Connection refused"}},
        {"nobus.jsonl",
         {"--notify", "--notify-url", refusedUrl},
         false,
         {"warning: no desktop notification: no session bus", "Connection refused"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        QProcessEnvironment env = HarvestEnvironment(dir_.path(), Display::None);
        // Both variables are removed so that the child process finds no session bus; this case
        // expects "no session bus".
        if (!c.sessionBus) {
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        // A store of each run's own: every ad is new to it.
        QStringList args = Harvest(c.output);
        // The value after --store is replaced with a file of this run's own, so every ad is new
        // and a notification is attempted.
        args[args.indexOf("--store") + 1] = Path(c.output) + ".sqlite";
        HarvestProcess p;
        // A failed notification must still leave exit code 0 and the same output.
        EXPECT_EQ(p.Run(args + c.notify, env), 0) << p.err.toStdString();
        EXPECT_EQ(OutputUrls(Path(c.output)), expected);
        EXPECT_TRUE(p.err.contains("completed: ")) << p.err.toStdString();
        // In the no-bus case the webhook is still tried after the desktop fails, hence the
        // expected "Connection refused".
        for (const QString& text : c.says)
            EXPECT_TRUE(p.err.contains(text.toUtf8())) << text.toStdString() << "\n" << p.err.toStdString();
    }
    // Only the HTTP 500 case posts to the broken server, and it gets exactly one request, so a
    // failing post is never repeated.
    EXPECT_EQ(broken.Requests().size(), 1);
}

#include "NotifyTest.moc"
