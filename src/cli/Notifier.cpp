/*
 * Builds the texts of a run's notifications and delivers them. NotificationSummary and
 * NotificationBody give the desktop notification's title and lines, and WebhookJson reuses
 * JsonLeadLine so each lead carries the JSON Lines fields. NotifyDesktop sends a Notify call over
 * D-Bus and PostWebhook sends a POST; each blocks in a local event loop until an answer or its
 * time-out and reports through a NotifyResult instead of failing the run. NotifyNewLeads decides
 * whether anything is due, then calls the desktop notification first and the webhook second.
 */
#include "cli/Notifier.h"

#include "cli/LeadOutput.h"
#include "core/update/ProductInfo.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace tessaly::cli {

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";

QString LeadCount(int count)
{
    // The singular applies to exactly one; zero gives "0 new leads", though NotifyNewLeads never
    // notifies for zero.
    return count == 1 ? QStringLiteral("1 new lead") : QStringLiteral("%1 new leads").arg(count);
}

QString SiteName(const RunReport& report)
{
    // An empty display name falls back to the site key, so the summary never reads "from " with
    // nothing after it.
    return report.siteName.isEmpty() ? report.siteKey : report.siteName;
}

// A headline as one short line: blanks folded, at most 80 characters.
QString ShortHeadline(const std::string& headline)
{
    // simplified() folds every run of whitespace, line breaks included, into one blank, so a
    // headline never adds lines to the body.
    QString text = QString::fromStdString(headline).simplified();
    if (text.isEmpty())
        return QStringLiteral("(no headline)");
    // Example: a 100-character headline keeps its first 79 characters, less any trailing blank,
    // plus "…", so it is at most 80. The length counts UTF-16 units.
    if (text.size() > 80)
        text = text.left(79).trimmed() + QChar(0x2026);
    return text;
}

} // namespace

QString NotificationSummary(const RunReport& report)
{
    return QStringLiteral("%1 from %2").arg(LeadCount(int(report.newLeads.size())), SiteName(report));
}

QString NotificationBody(const RunReport& report)
{
    QStringList lines;
    lines << NotificationSummary(report) + QLatin1Char(':');
    const int count = int(report.newLeads.size());
    // With 7 leads the body has the summary line, five headlines and "… and 2 more"; with 5 or
    // fewer there is no last line.
    for (int i = 0; i < count && i < kNotificationHeadlines; ++i)
        lines << ShortHeadline(report.newLeads[std::size_t(i)].record.Headline);
    if (count > kNotificationHeadlines)
        lines << QStringLiteral("%1 and %2 more").arg(QChar(0x2026)).arg(count - kNotificationHeadlines);
    return lines.join(QLatin1Char('\n'));
}

QByteArray WebhookJson(const RunReport& report)
{
    QJsonArray leads;
    for (const NewLead& lead : report.newLeads) {
        // The fields as a JSON Lines output has them.
        QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(JsonLeadLine(lead.record, lead.date, Contacts{})))
                .object();
        object.remove(QStringLiteral("emails_as_found"));
        object.remove(QStringLiteral("phones_as_found"));
        leads.append(object);
    }
    QJsonObject counts;
    // new_leads is counted from the list itself; the other counts are copied from the report as
    // they stand.
    counts.insert(QStringLiteral("new_leads"), int(report.newLeads.size()));
    counts.insert(QStringLiteral("rows_written"), report.rowsWritten);
    counts.insert(QStringLiteral("ads_seen"), report.adsSeen);
    counts.insert(QStringLiteral("listing_pages"), report.listingPages);
    QJsonObject site;
    site.insert(QStringLiteral("key"), report.siteKey);
    site.insert(QStringLiteral("name"), SiteName(report));
    QJsonObject root;
    root.insert(QStringLiteral("program"), QStringLiteral("tessaly-harvest"));
    root.insert(QStringLiteral("version"), QString::fromUtf8(ProductVersion));
    root.insert(QStringLiteral("summary"), NotificationSummary(report));
    root.insert(QStringLiteral("site"), site);
    root.insert(QStringLiteral("start_url"), report.startUrl);
    root.insert(QStringLiteral("outcome"), report.outcome);
    root.insert(QStringLiteral("counts"), counts);
    root.insert(QStringLiteral("leads"), leads);
    // Compact output has no line breaks, so the whole body is one line of JSON.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool IsWebhookUrl(const QString& text, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        *error = QStringLiteral("Bad --notify-url '%1': an http:// or https:// address.").arg(text);
        return false;
    }
    return true;
}

NotifyResult NotifyDesktop(const RunReport& report, const QDBusConnection& bus, int timeoutMs)
{
    NotifyResult result;
    // Every early return below therefore reports a failure. Only the last path clears it.
    result.failed = true; // until it went out
    if (!bus.isConnected()) {
        const QString why = bus.lastError().isValid() ? bus.lastError().message() : QString();
        result.message = QStringLiteral("no desktop notification: no session bus%1")
                             .arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return result;
    }
    QDBusConnectionInterface* busInterface = bus.interface();
    // With no interface object the check is skipped and the call is tried anyway.
    if (busInterface && !busInterface->isServiceRegistered(QString::fromLatin1(kService)).value()) {
        // The bus would try to start it; a bus without one would only
        // answer with an error after its own time-out.
        result.message =
            QStringLiteral("no desktop notification: no notification service (%1) on the session bus").arg(kService);
        return result;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("io.github.tessaly.Tessaly"));
    // Notify's arguments in order: application name, replaces-id 0 (a new notification), icon,
    // summary, body, no actions, hints, and expire time -1 (the server's default).
    call << QStringLiteral("Tessaly") << uint(0) << QStringLiteral("io.github.tessaly.Tessaly")
         << NotificationSummary(report) << NotificationBody(report) << QStringList() << hints << int(-1);

    QDBusConnection connection = bus;
    QDBusPendingCallWatcher watcher(connection.asyncCall(call, timeoutMs));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The loop runs only while no answer is in. The call's own time-out turns a missing answer
    // into an error reply, which also ends the loop.
    if (!watcher.isFinished())
        loop.exec();
    // The returned notification id is not used; only the error state matters.
    const QDBusPendingReply<uint> reply = watcher;
    if (reply.isError()) {
        result.message = QStringLiteral("no desktop notification: %1").arg(reply.error().message());
        return result;
    }
    result.sent = true;
    result.failed = false;
    result.message = QStringLiteral("desktop notification shown: %1").arg(NotificationSummary(report));
    return result;
}

NotifyResult NotifyDesktop(const RunReport& report, int timeoutMs)
{
    // The session bus is skipped only when both variables are unset; either one set lets
    // sessionBus() try to connect. The result is not sent and failed.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {false, true,
                QStringLiteral("no desktop notification: no session bus (DBUS_SESSION_BUS_ADDRESS is not set)")};
    return NotifyDesktop(report, QDBusConnection::sessionBus(), timeoutMs);
}

NotifyResult PostWebhook(const RunReport& report, const QUrl& url, int timeoutMs)
{
    NotifyResult result;
    const QString address = url.toDisplayString();
    QNetworkAccessManager client;
    // The harvest's proxy (the application's) is for the ad sites; a
    // webhook is reached as the system reaches it (http_proxy, no_proxy).
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    // With no system proxy entry the webhook is reached directly.
    client.setProxy(proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("tessaly-harvest/%1").arg(QString::fromUtf8(ProductVersion)));
    // Redirects are not followed, so a 3xx answer reaches the status check below and counts as a
    // failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QPointer<QNetworkReply> reply = client.post(request, WebhookJson(report));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // Whichever comes first, the timer or the reply's finished signal, ends the loop; timedOut
    // records which one it was.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (timedOut && !reply->isFinished()) {
        reply->abort();
        delete reply;
        result.failed = true;
        result.message =
            QStringLiteral("webhook %1 not notified: no answer within %2 s").arg(address).arg(timeoutMs / 1000);
        return result;
    }
    // Everything needed is read before the reply is deleted. Status is 0 when no HTTP answer came,
    // such as a refused connection or a failed name lookup.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    delete reply;
    if (status >= 200 && status < 300) {
        result.sent = true;
        result.message = QStringLiteral("webhook %1 notified (HTTP %2)").arg(address).arg(status);
        return result;
    }
    result.failed = true;
    if (status != 0) {
        result.message = QStringLiteral("webhook %1 not notified: it answered HTTP %2%3")
                             .arg(address)
                             .arg(status)
                             .arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        return result;
    }
    result.message = QStringLiteral("webhook %1 not notified: %2")
                         .arg(address, error == QNetworkReply::NoError ? QStringLiteral("no answer") : errorText);
    return result;
}

std::vector<NotifyResult> NotifyNewLeads(const RunReport& report, bool desktop, const QString& webhook)
{
    std::vector<NotifyResult> results;
    // When nothing was asked for, the list is empty, so the summary gets no line at all.
    if (!desktop && webhook.isEmpty())
        return results;
    // Stopped is checked before the lead count, so a stopped run with new leads still says it was
    // stopped. These skip results are neither sent nor failed, so they are not warnings.
    if (report.outcome == QLatin1String("stopped")) {
        results.push_back({false, false, QStringLiteral("nobody notified: the run was stopped")});
        return results;
    }
    if (report.newLeads.empty()) {
        results.push_back({false, false, QStringLiteral("nobody notified: no new leads")});
        return results;
    }
    if (desktop)
        results.push_back(NotifyDesktop(report));
    if (!webhook.isEmpty())
        results.push_back(PostWebhook(report, QUrl(webhook)));
    return results;
}

} // namespace tessaly::cli
