/*
 * Records what lead intake hands the window so tests can check it afterwards. Result rows, fates
 * and export calls pile up in call order. The interval is two plain fields a test may set before
 * intake runs; both start at the test clock's day.
 */
#pragma once
// The window as lead intake sees it: the interval, the results list, the
// secondary panel and the automatic-export sink, all recorded.

#include "core/intake/HarvestHost.h"
#include "TestClock.h"

#include <QDate>

#include <string>
#include <vector>

namespace tessaly::testing {

struct FakeIntakeHost : IIntakeHost {
    QDate start = TestClock().Today();
    QDate end = TestClock().Today();
    std::vector<LeadRecord> rows;
    std::vector<LeadFate> fates;
    struct ExportCall {
        std::string folder, baseName, line;
    };
    std::vector<ExportCall> exports;
    // Counts StartDate calls only, so tests can see how often intake reads the interval.
    int dateReads = 0;

    QDate StartDate() override
    {
        ++dateReads;
        return start;
    }
    QDate EndDate() override { return end; }
    void AddResultRow(const LeadRecord& record) override { rows.push_back(record); }
    void LeadDecided(const LeadRecord&, LeadFate fate) override { fates.push_back(fate); }
    void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) override
    {
        exports.push_back({folder, baseName, line});
    }

    // Just the lines of the export calls, in call order, without folder or base name.
    std::vector<std::string> ExportLines() const
    {
        std::vector<std::string> lines;
        for (const ExportCall& call : exports)
            lines.push_back(call.line);
        return lines;
    }
};

} // namespace tessaly::testing
