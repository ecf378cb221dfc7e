#pragma once
// Spreadsheet files: the ads as an Excel workbook (.xlsx), written with
// libxlsxwriter. One worksheet, "Leads": a bold header row of the column
// captions (as the CSV header line), frozen, with an autofilter over the
// data; the columns as wide as their texts need, within a limit; a posting
// date that was read as a real date (a date cell, shown yyyy-mm-dd), the
// Date Posted text otherwise; every other field, phones included, a text
// cell, whatever it starts with ("=", "+", "-", "@", digits): no formula and
// no number is ever written, so nothing is evaluated and no leading zero or
// "+" is lost. The texts are ExportFieldText's (control runs one space, the
// free-text fields trimmed), never longer than a cell holds (cut at
// kXlsxCellLimit characters), bytes that are not UTF-8 as U+FFFD.
//
// The file is written under a temporary name in its folder and renamed
// (ReplaceFileWith): a failed export leaves no half file and no temporary
// file, and an older file of that name stays as it was. libxlsxwriter's own
// scratch files go to the system's temporary folder (QDir::tempPath(),
// TMPDIR) and are unlinked as they are created.

#include "core/intake/LeadRecord.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class ResultsModel;

// One row of a workbook: the ad's eight fields and the posting date read
// from its text (invalid when none was read: the Date Posted text is
// written instead).
struct XlsxRow {
    LeadRecord record;
    QDate date;
};

// The most characters (UTF-16 units) an Excel cell holds.
inline constexpr qsizetype kXlsxCellLimit = 32767;

// The worksheet's name.
inline constexpr char kXlsxSheetName[] = "Leads";

// The text a cell holds for a field: ExportFieldText, invalid UTF-8 and the
// characters XML cannot hold (U+FFFE, U+FFFF) as U+FFFD, cut after
// kXlsxCellLimit characters (never inside a surrogate pair).
std::string XlsxCellText(std::string_view field, bool freeText);

// Whether a file name asks for a workbook: it ends in ".xlsx" (any case).
bool IsXlsxPath(const QString& path);

// Writes the rows to `path` as a workbook, replacing the file atomically.
// False with the reason on failure; `path` is then as it was.
bool WriteXlsxFile(const QString& path, const std::vector<XlsxRow>& rows, QString* error = nullptr);

// Every row of the results list, each with the date it was read with
// (ResultsModel::ReadDate).
bool WriteXlsxFile(const QString& path, const ResultsModel& model, QString* error = nullptr);

} // namespace tessaly
