#pragma once
// tessaly-harvest --list-leads: the leads of the lead store, written as a
// harvest writes its ads, without a browser.

#include "cli/CliOptions.h"

#include <QString>

namespace tessaly::cli {

// Writes the leads the options pick (in the order they were first stored)
// to their output: CSV as Export Results writes it, JSON Lines with each
// lead's posting date (the as-found contact lists are empty: the store keeps
// the fields as they were listed), or a workbook (xlsx) with the posting
// dates as date cells. *written: how many. False with the
// reason when the store cannot be opened or the output not written.
bool WriteStoredLeads(const ListLeadsOptions& options, int* written, QString* error);

} // namespace tessaly::cli
