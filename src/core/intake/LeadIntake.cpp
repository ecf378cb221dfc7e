#include "core/intake/LeadIntake.h"

#include "core/results/ExportLine.h"
#include "core/toolkit/MarkupHelpers.h"

#include <QLocale>

namespace tessaly {

QDate PostedDate(const ISiteDates& site, const std::string& datePosted, QDate today, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (!site.HasPostDate(datePosted))
        return QDate();
    try {
        return site.ReadPostDate(datePosted, today);
    } catch (const ConversionError&) {
        if (unreadable)
            *unreadable = true;
        return QDate();
    }
}

LeadIntake::LeadIntake(HarvestSession& session, const AppSettings& settings, IIntakeHost& host, const Clock& clock)
    : session_(session), settings_(settings), host_(host), clock_(clock)
{
}

IntakeOutcome LeadIntake::IntakeLead(LeadRecord& record, const ISiteDates& site)
{
    host_.LeadArriving(record, site);
    if (settings_.ExportAutomatic) {
        host_.AppendExportLine(settings_.ExportFolder, "Results", ExportLine(record.Fields()));
        host_.LeadDecided(record, LeadFate::Exported);
        return IntakeOutcome::Added;
    }

    if (Trim(record.DetailsUrl).empty()) {
        host_.LeadDecided(record, LeadFate::NoAddress);
        return IntakeOutcome::Skipped;
    }
    if (session_.HasSeen(record.DetailsUrl)) {
        host_.LeadDecided(record, LeadFate::Duplicate);
        return IntakeOutcome::Skipped;
    }

    // The user may move the interval between two ads; never cache it.
    const QDate start = host_.StartDate();
    const QDate end = host_.EndDate();

    // The site decides whether the text is a date at all (Craigslist ads
    // without a date line are kept undated); the other sites' parsers have
    // their own answer for an empty text.
    const bool dated = site.HasPostDate(record.DatePosted);
    if (dated) {
        QDate posted;
        try {
            posted = site.ReadPostDate(record.DatePosted, clock_.Today());
        } catch (const ConversionError&) {
            // One ad with a date text nobody can read ("yesterday afternoon",
            // a garbled page) must not halt the run: it cannot be held
            // against the interval, so it is kept as found and counted for
            // the end-of-run message.
            ++session_.UnreadableDates;
        }
        if (posted.isValid()) {
            if (posted < start) {
                session_.Running = false;
                host_.LeadDecided(record, LeadFate::BeforeStart);
                return IntakeOutcome::RunEnded;
            }
            if (posted > end) {
                host_.LeadDecided(record, LeadFate::AfterEnd);
                return IntakeOutcome::Skipped;
            }
            record.DatePosted = QLocale::system().toString(posted, QLocale::ShortFormat).toUtf8().toStdString();
        }
    }

    session_.Remember(record.DetailsUrl);
    host_.AddResultRow(record);
    host_.LeadDecided(record, LeadFate::Row);
    return IntakeOutcome::Added;
}

} // namespace tessaly
