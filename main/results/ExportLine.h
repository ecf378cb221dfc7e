#pragma once
// The CSV line of one ad, as both exports write it (the manual "Export
// Results" file and the automatic export). A layer of its own below lead
// intake, which hands these lines to the automatic-export sink, and below
// the export writers.

#include <array>
#include <string>

namespace tessaly {

// The eight fields of an ad in the order of the results columns (Category,
// Location, Headline, Description, Emails, Phones, Date Posted, Details URL);
// LeadRecord::Fields() gives them.
using ExportFields = std::array<std::string, 8>;

// The eight fields, each in double quotes, joined by commas; no line
// terminator.
std::string ExportLine(const ExportFields& fields);

} // namespace tessaly
