#pragma once
// Telling someone about a run's new leads: a desktop notification through
// the freedesktop notification service on the session bus (--notify), and a
// JSON summary posted to a webhook (--notify-url). Neither ever changes a
// run's outcome: a failure is a line of the run's summary.

#include "core/intake/LeadRecord.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDate>
#include <QString>
#include <QUrl>

#include <vector>

namespace tessaly::cli {

struct NewLead {
    LeadRecord record;
    QDate date; // the posting date read from the ad; invalid when none was
};

// What a run found, as the notifications tell it.
struct RunReport {
    QString siteKey;
    QString siteName;
    QString startUrl;
    QString outcome; // "completed", "failed", "stopped"
    int listingPages = 0;
    int adsSeen = 0;
    int rowsWritten = 0;
    std::vector<NewLead> newLeads; // written in this run and not in the store before it
};

// How many headlines a desktop notification lists.
inline constexpr int kNotificationHeadlines = 5;
// How long a webhook or the notification service may take.
inline constexpr int kNotifyTimeoutMs = 10000;

// "7 new leads from Kijiji" ("1 new lead from …").
QString NotificationSummary(const RunReport& report);
// "7 new leads from Kijiji: " and the first headlines, one a line, then
// "… and 2 more" when there are more.
QString NotificationBody(const RunReport& report);

// The webhook's JSON: the site, the run's counts and every new lead with
// the fields of a JSON Lines output.
QByteArray WebhookJson(const RunReport& report);

// An http or https address with a host; else false and why.
bool IsWebhookUrl(const QString& text, QString* error);

struct NotifyResult {
    bool sent = false;
    // A notification was due and did not go out (a warning of the run).
    bool failed = false;
    QString message; // what happened, for the run's summary
};

// Calls org.freedesktop.Notifications.Notify on `bus` (waits for the answer
// in a local event loop, at most timeoutMs).
NotifyResult NotifyDesktop(const RunReport& report, const QDBusConnection& bus, int timeoutMs = kNotifyTimeoutMs);
// The same on the session bus; says so when there is none.
NotifyResult NotifyDesktop(const RunReport& report, int timeoutMs = kNotifyTimeoutMs);

// POSTs WebhookJson to `url` (redirects are not followed: a 3xx is a
// failure); sent only for a 2xx answer within timeoutMs. The system's proxy
// settings apply (http_proxy, no_proxy), not the harvest's proxy.
NotifyResult PostWebhook(const RunReport& report, const QUrl& url, int timeoutMs = kNotifyTimeoutMs);

// Everything --notify and --notify-url ask for after a run: nothing (and
// says why) when the run was stopped or found no new leads, else the desktop
// notification (desktop) and the webhook (a non-empty webhook).
std::vector<NotifyResult> NotifyNewLeads(const RunReport& report, bool desktop, const QString& webhook);

} // namespace tessaly::cli
