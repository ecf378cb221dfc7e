#pragma once
// The output of tessaly-harvest: one line per ad, written and flushed as the
// ad is harvested, as CSV (the export files' format) or JSON Lines; and the
// reading back of an earlier output for --resume.

#include "cli/CliOptions.h"
#include "core/contacts/Contacts.h"
#include "core/intake/LeadRecord.h"
#include "core/results/XlsxWriter.h"

#include <QDate>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cli {

// The records of a CSV text as the export files write it: fields quoted or
// bare, "" inside quotes for one quote, a line break inside quotes part of
// its field; a record ends at a line feed outside quotes (a carriage return
// just before it is dropped). Text after the last record end is a record
// cut off and is not returned.
struct CsvScan {
    std::vector<std::vector<std::string>> records;
    std::size_t completeLength = 0; // up to and including the last record end
};
CsvScan ScanCsv(std::string_view text);

// One ad as a JSON object: the eight fields under the keys category,
// location, headline, description, emails, phones, date_posted,
// details_url, then "date", the posting date as YYYY-MM-DD or null, then
// emails_as_found and phones_as_found, the contacts as the parse without
// clean-up finds them. The four contact keys are lists of strings (the
// comma-separated entries, each trimmed, empty ones left out; phones in
// E.164 with clean-up); the other fields strings as the record holds them.
// No line end. Bytes that are not UTF-8 come out as U+FFFD.
std::string JsonLeadLine(const LeadRecord& record, QDate date, const Contacts& asFound);

// The entries of a comma-separated contact field, trimmed, empty ones left
// out: the lists of JsonLeadLine.
std::vector<std::string> ContactList(std::string_view field);

// What an earlier output holds, for --resume.
struct ResumeState {
    bool ok = true;
    QString error;                        // when !ok: why the file cannot be continued
    std::size_t keepLength = 0;           // the complete lines; a cut last line is dropped
    bool needsStart = false;              // nothing worth keeping: write the file's start anew
    std::vector<std::string> detailsUrls; // of every ad in the kept part, in file order
};
ResumeState ReadForResume(std::string_view content, OutputFormat format);

// The output file (or standard output) of one run.
class LeadOutput {
public:
    LeadOutput() = default;
    ~LeadOutput();
    LeadOutput(const LeadOutput&) = delete;
    LeadOutput& operator=(const LeadOutput&) = delete;

    // Opens `path` ("-": standard output). Without resume an existing file
    // is replaced. With resume its complete lines stay, a last line without
    // its line end is cut off, and the Details URLs it holds are read
    // (ResumedUrls). A new or emptied CSV file gets the byte-order mark and
    // header line first. False with the reason.
    bool Open(const QString& path, OutputFormat format, bool resume, QString* error);

    // Writes one line and its line end in one piece and hands it to the
    // system at once (regular files are also synced). On failure the file
    // keeps no part of the line.
    bool WriteLine(const std::string& line, QString* error);

    // A workbook (OutputFormat::Xlsx) cannot be appended to: Open only
    // makes sure a file can be created in the output's folder (writing
    // nothing), AddRow keeps the ads, and Close writes the workbook, to a
    // temporary name renamed into place, or to standard output (which must
    // not be a terminal; the caller checks). Close does nothing for the
    // other formats, whose lines are written as they come.
    void AddRow(const LeadRecord& record, QDate date);
    bool Close(QString* error);

    const std::vector<std::string>& ResumedUrls() const { return resumedUrls_; }
    OutputFormat Format() const { return format_; }
    // The file name, or "standard output".
    QString Name() const;

private:
    bool WriteBytes(const std::string& bytes, QString* error);

    int fd_ = -1;
    bool ownsFd_ = false;
    bool regular_ = false;
    OutputFormat format_ = OutputFormat::Csv;
    QString path_;
    std::vector<std::string> resumedUrls_;
    std::vector<XlsxRow> rows_;
};

} // namespace tessaly::cli
