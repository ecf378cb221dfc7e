/*
 * Opens the lead store, reads the leads that match the site key and start date, and passes each
 * one to a LeadOutput in the chosen format, counting as it goes. Xlsx rows are gathered by AddRow
 * and written on Close; CSV and JSON lines go out one at a time.
 */
#include "cli/StoredLeads.h"

#include "cli/LeadOutput.h"
#include "core/results/ExportLine.h"
#include "core/store/LeadStore.h"

namespace tessaly::cli {

bool WriteStoredLeads(const ListLeadsOptions& options, int* written, QString* error)
{
    *written = 0;
    LeadStore store;
    const QString path = options.store.isEmpty() ? LeadStore::DefaultPath() : options.store;
    if (!store.Open(path)) {
        *error = store.Error();
        return false;
    }
    LeadFilter filter;
    filter.siteKey = options.siteKey.toStdString();
    filter.from = options.since;
    bool ok = false;
    const std::vector<StoredLead> leads = store.Leads(filter, &ok);
    if (!ok) {
        *error = store.Error();
        return false;
    }
    LeadOutput output;
    // false: a listing never resumes an earlier output file.
    if (!output.Open(options.output, options.format, false, error))
        return false;
    for (const StoredLead& lead : leads) {
        if (options.format == OutputFormat::Xlsx) {
            output.AddRow(lead.record, lead.posted);
        } else {
            const std::string line = options.format == OutputFormat::Csv
                                         ? ExportLine(lead.record.Fields())
                                         : JsonLeadLine(lead.record, lead.posted, Contacts());
            if (!output.WriteLine(line, error))
                return false;
        }
        // Counted only after the row is handed over, so a line that failed to write is not
        // counted.
        ++*written;
    }
    // A workbook is written whole, now.
    return output.Close(error);
}

} // namespace tessaly::cli
