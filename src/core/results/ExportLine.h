#pragma once
// The CSV line of one ad, as both exports write it (the manual "Export
// Results" file and the automatic export). A layer of its own below lead
// intake, which hands these lines to the automatic-export sink, and below
// the export writers.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The eight fields of an ad in the order of the results columns (Category,
// Location, Headline, Description, Emails, Phones, Date Posted, Details URL);
// LeadRecord::Fields() gives them.
using ExportFields = std::array<std::string, 8>;

// The eight fields, each in double quotes, joined by commas; no line
// terminator. In every field each run of control bytes (0-31, 127) becomes
// one space; the first four are trimmed; a double quote becomes "¨"; and a
// field that a spreadsheet would take for a formula (first byte after
// trimming "=", "+", "-" or "@") gets a leading "'", unless it is a plain
// number or phone list (only digits, spaces and "+-().,/", at least one
// digit). The rules in full are at ExportField in ExportLine.cpp.
std::string ExportLine(const ExportFields& fields);

// The free-text fields, which every export trims: Category, Location,
// Headline and Description (columns 0 to 3).
constexpr bool IsFreeTextColumn(std::size_t column)
{
    return column < 4;
}

// A field as every export holds its text before the rules of its own
// format: each run of control bytes (0-31, 127) one space, and a free-text
// field trimmed. The CSV line then quotes it and guards it against
// formulas; a workbook writes it as a text cell.
std::string ExportFieldText(std::string_view raw, bool freeText);

} // namespace tessaly
