#pragma once
#include "core/intake/HarvestHost.h"
#include "core/intake/HarvestSession.h"
#include "core/intake/ISiteDates.h"
#include "core/intake/LeadRecord.h"
#include "core/settings/AppSettings.h"
#include "core/toolkit/Clock.h"

#include <string>

namespace tessaly {

// The date an ad's Date Posted text stands for, as intake reads it with the
// site's date reading; invalid where there is none (a text the site does not
// date, or one its parser refuses; `unreadable` tells the latter).
QDate PostedDate(const ISiteDates& site, const std::string& datePosted, QDate today, bool* unreadable = nullptr);

enum class IntakeOutcome { Added, Skipped, RunEnded };

// Decides what becomes of one harvested ad: an export line (automatic
// export) or a row of the results list, after the duplicate and interval
// checks. Reads settings, interval and seen-URL list afresh on every call.
class LeadIntake {
public:
    // clock: "today" for the sites' date texts that are relative or lack a year.
    LeadIntake(HarvestSession& session, const AppSettings& settings, IIntakeHost& host,
               const Clock& clock = Clock::System());

    // site: the adapter of the site the ad comes from, for its date reading.
    // An ad whose date text the site cannot read is kept with that text and
    // counted in the session's UnreadableDates.
    IntakeOutcome IntakeLead(LeadRecord& record, const ISiteDates& site);

private:
    HarvestSession& session_;
    const AppSettings& settings_;
    IIntakeHost& host_;
    const Clock& clock_;
};

} // namespace tessaly
