#pragma once
// What the harvest core needs of the main window, as narrow interfaces that
// the window implements and the tests fake.

#include "core/host/WindowHost.h"
#include "core/intake/ISiteDates.h"
#include "core/intake/LeadRecord.h"

#include <QDate>
#include <QString>

#include <string>

namespace tessaly {

// What became of an ad in intake.
enum class LeadFate {
    Row,         // shown in the results list
    Exported,    // written to the automatic export
    Duplicate,   // shown before (the seen-ads list)
    NoAddress,   // no details address to tell it by
    AfterEnd,    // posted after the interval's end date
    BeforeStart, // posted before the interval's start date: the run ends
};

// What lead intake reads and writes besides the session and the settings.
class IIntakeHost {
public:
    virtual ~IIntakeHost() = default;
    // Every ad as it reaches intake, before anything is decided about it,
    // with the fields as the details parser left them. The window has no
    // use for it; the command-line harvest keeps the raw ad for its output.
    // `site` is the date reading intake is about to use.
    virtual void LeadArriving(const LeadRecord& /*record*/, const ISiteDates& /*site*/) {}
    // The interval's dates, read afresh for every ad.
    virtual QDate StartDate() = 0;
    virtual QDate EndDate() = 0;
    // Appends one row to the results list.
    virtual void AddResultRow(const LeadRecord& record) = 0;
    // The automatic-export sink.
    virtual void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) = 0;
    // Every ad once intake has decided about it, with the fields as they
    // went to the list or the export.
    virtual void LeadDecided(const LeadRecord& /*record*/, LeadFate /*fate*/) {}
};

} // namespace tessaly
