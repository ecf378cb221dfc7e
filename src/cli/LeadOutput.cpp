/*
 * Writes a harvest's leads to a file or to standard output, as CSV export lines, as JSON Lines, or
 * as a workbook whose rows are kept in memory and written by Close. Open has to come first: it
 * fixes the format and the descriptor, and records whether the target is a regular file, which
 * WriteBytes needs for syncing and for rolling back a failed write. With resume, Open reads the
 * existing file through ReadForResume, cuts off any incomplete tail and keeps the Details URLs
 * found. ScanCsv is the CSV reader used here, ContactList splits contact fields, and JsonLeadLine
 * builds one JSON object per ad.
 */
#include "cli/LeadOutput.h"

#include "core/results/ExportWriter.h"
#include "core/toolkit/JsonText.h"
#include "core/toolkit/MarkupHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::cli {

namespace {

// The byte-order mark that an export file begins with, as the refusal message below names it.
const char kBom[] = "\xEF\xBB\xBF";
constexpr std::size_t kBomLength = 3;
// Zero-based index of the Details URL field in an export record: the eighth field, the same
// position details_url has in JsonLeadLine's keys.
constexpr std::size_t kDetailsUrlColumn = 7;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ResumeState Refuse(const QString& why)
{
    ResumeState state;
    state.ok = false;
    state.error = why;
    return state;
}

// An empty file passes the first test, because an empty prefix of the mark equals the empty
// content, so it is started afresh. A file of one or two bytes that match the start of the mark is
// also started afresh.
ResumeState ReadCsvForResume(std::string_view content)
{
    ResumeState state;
    // A file cut inside its first write holds part of the start at most.
    if (content.size() < kBomLength && std::string_view(kBom, kBomLength).substr(0, content.size()) == content) {
        state.needsStart = true;
        return state;
    }
    if (content.substr(0, kBomLength) != std::string_view(kBom, kBomLength))
        return Refuse(QStringLiteral("it does not begin like an export file (byte-order mark and header line)"));

    // Only records ended by a newline are returned, so a line cut off by a killed run lies beyond
    // completeLength and is dropped through keepLength.
    const CsvScan scan = ScanCsv(content.substr(kBomLength));
    if (scan.records.empty()) {
        state.needsStart = true;
        return state;
    }
    // The header is compared field by field after the same scan, so quoting differences in the
    // file do not matter.
    const CsvScan header = ScanCsv(ExportHeaderLine() + kExportLineEnd);
    if (scan.records.front() != header.records.front())
        return Refuse(QStringLiteral("its first line is not the header line of an export file"));
    for (std::size_t i = 1; i < scan.records.size(); ++i) {
        const std::vector<std::string>& record = scan.records[i];
        // ScanCsv gives a blank line as one empty field; it is skipped rather than refused for its
        // field count.
        if (record.size() == 1 && record[0].empty())
            continue; // a blank line
        if (record.size() != header.records.front().size())
            return Refuse(QStringLiteral("record %1 has %2 fields instead of %3")
                              .arg(i + 1)
                              .arg(record.size())
                              .arg(header.records.front().size()));
        state.detailsUrls.push_back(record[kDetailsUrlColumn]);
    }
    // Keeps the mark plus every complete line; any bytes after the last newline are truncated away
    // by Open.
    state.keepLength = kBomLength + scan.completeLength;
    return state;
}

ResumeState ReadJsonLinesForResume(std::string_view content)
{
    ResumeState state;
    // Only text up to the last newline is kept. For example, "{a}\n{b" keeps the first four bytes,
    // and the partial second object is dropped.
    const std::size_t lastEnd = content.rfind('\n');
    state.keepLength = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    std::size_t begin = 0;
    int lineNumber = 0;
    while (begin < state.keepLength) {
        const std::size_t end = content.find('\n', begin);
        const std::string_view line = content.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        // Whitespace-only lines are skipped, and this includes a lone "\r" from a CRLF line end.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &parseError);
        const QJsonValue url = doc.isObject() ? doc.object().value(QLatin1String("details_url")) : QJsonValue();
        if (!url.isString())
            return Refuse(QStringLiteral("line %1 is not an ad object with a details_url").arg(lineNumber));
        state.detailsUrls.push_back(url.toString().toStdString());
    }
    // No complete line means nothing to keep; for JSON Lines Open writes no start either way.
    state.needsStart = state.keepLength == 0;
    return state;
}

} // namespace

// Quoted fields may hold commas, newlines and doubled quotes. A CR is dropped only before LF.
// Example: a,"b""c" followed by LF and then d gives one record {a, b"c} with completeLength 9; the
// unterminated "d" is left out.
CsvScan ScanCsv(std::string_view text)
{
    CsvScan scan;
    std::vector<std::string> record;
    std::string field;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        switch (c) {
        case '"': inQuotes = true; break;
        case ',':
            record.push_back(std::move(field));
            field.clear();
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break;
            field += c;
            break;
        case '\n':
            record.push_back(std::move(field));
            field.clear();
            scan.records.push_back(std::move(record));
            record.clear();
            scan.completeLength = i + 1;
            break;
        default: field += c;
        }
    }
    return scan;
}

// Splits on commas, trims each piece and drops empty ones: "a, ,b," gives {a, b}, and an empty
// field gives no entries.
std::vector<std::string> ContactList(std::string_view field)
{
    std::vector<std::string> entries;
    std::size_t begin = 0;
    // The test uses <= so the piece after the last comma is read as well; begin ends past the size
    // once the final piece is done.
    while (begin <= field.size()) {
        const std::size_t comma = std::min(field.find(',', begin), field.size());
        std::string entry = Trim(field.substr(begin, comma - begin));
        if (!entry.empty())
            entries.push_back(std::move(entry));
        begin = comma + 1;
    }
    return entries;
}

// Keys are matched to record.Fields() by position. Emails and phones (positions 4 and 5) become
// JSON arrays through ContactList, and free-text columns are trimmed. The line ends with the date
// and with the contacts as found.
std::string JsonLeadLine(const LeadRecord& record, QDate date, const Contacts& asFound)
{
    static const char* const kKeys[8] = {"category", "location", "headline",    "description",
                                         "emails",   "phones",   "date_posted", "details_url"};
    const auto appendKey = [](std::string& line, const char* key) {
        line += '"';
        line += key;
        line += "\":";
    };
    const auto appendList = [](std::string& line, std::string_view field) {
        line += '[';
        bool first = true;
        for (const std::string& entry : ContactList(field)) {
            if (!first)
                line += ',';
            first = false;
            AppendJsonString(line, entry);
        }
        line += ']';
    };
    const auto fields = record.Fields();
    std::string line = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        appendKey(line, kKeys[i]);
        if (i == 4 || i == 5)
            appendList(line, fields[i]);
        else
            AppendJsonString(line, IsFreeTextColumn(i) ? Trim(fields[i]) : fields[i]);
    }
    line += ",\"date\":";
    // An invalid date is written as JSON null rather than as an empty string.
    line += date.isValid() ? "\"" + date.toString(Qt::ISODate).toStdString() + "\"" : std::string("null");
    line += ',';
    appendKey(line, "emails_as_found");
    appendList(line, asFound.emails);
    line += ',';
    appendKey(line, "phones_as_found");
    appendList(line, asFound.phones);
    line += '}';
    return line;
}

ResumeState ReadForResume(std::string_view content, OutputFormat format)
{
    // A workbook is written in one piece at Close, so there is no tail of lines to continue.
    if (format == OutputFormat::Xlsx)
        return Refuse(QStringLiteral("a workbook is written whole and cannot be continued"));
    return format == OutputFormat::Csv ? ReadCsvForResume(content) : ReadJsonLinesForResume(content);
}

LeadOutput::~LeadOutput()
{
    // Only a descriptor that Open opened is closed; standard output is left open.
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
}

QString LeadOutput::Name() const
{
    return path_ == QLatin1String("-") ? QStringLiteral("standard output") : path_;
}

bool LeadOutput::Open(const QString& path, OutputFormat format, bool resume, QString* error)
{
    path_ = path;
    format_ = format;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(Name(), reason);
        return false;
    };

    // Nothing is opened for a workbook here. For a file, a hidden temporary file is created beside
    // it to prove the folder is writable, and that file is removed when the probe goes out of
    // scope.
    if (format == OutputFormat::Xlsx) {
        if (path == QLatin1String("-")) {
            fd_ = STDOUT_FILENO;
            return true;
        }
        // Found out now, not after the run: a folder the workbook cannot be
        // created in.
        const QFileInfo info(path);
        if (info.isDir())
            return fail(QStringLiteral("it is a folder"));
        QTemporaryFile probe(QDir(info.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
        if (!probe.open())
            return fail(probe.errorString());
        return true;
    }

    if (path == QLatin1String("-")) {
        fd_ = STDOUT_FILENO;
        struct stat st {};
        // Standard output redirected to a regular file counts as regular, so its writes are synced
        // and rolled back like a file's.
        regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        // Standard output is never resumed; a CSV there always gets the file start.
        return format == OutputFormat::Csv ? WriteBytes(ExportFileStart(), error) : true;
    }

    const QByteArray name = QFile::encodeName(path);
    // Resume opens for reading and writing without truncating, so the old content can be read and
    // kept; otherwise the file is emptied. Mode 0666 is reduced by the umask.
    const int flags = O_CLOEXEC | (resume ? O_RDWR | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC);
    fd_ = ::open(name.constData(), flags, 0666);
    if (fd_ < 0)
        return fail(SystemError(errno));
    ownsFd_ = true;
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);

    bool writeStart = true;
    if (resume) {
        if (!regular_)
            return fail(QStringLiteral("--resume needs a regular file"));
        // Reads from offset zero up to the size fstat gave, retrying on EINTR; an early end of
        // file stops the loop and shrinks the buffer to what was read.
        std::string content(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = ::pread(fd_, content.data() + got, content.size() - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(SystemError(errno));
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        content.resize(got);
        const ResumeState state = ReadForResume(content, format);
        if (!state.ok) {
            if (error)
                *error = QStringLiteral("Cannot resume %1: %2.").arg(Name(), state.error);
            return false;
        }
        // A line cut off by a killed run is dropped, never continued.
        if (state.keepLength != content.size() && ::ftruncate(fd_, off_t(state.keepLength)) != 0)
            return fail(SystemError(errno));
        // New lines go after the kept ones; an earlier pread does not move the file offset.
        if (::lseek(fd_, 0, SEEK_END) < 0)
            return fail(SystemError(errno));
        resumedUrls_ = state.detailsUrls;
        // A CSV that was empty or held only part of its start gets the start written anew.
        writeStart = state.needsStart;
    }
    if (writeStart && format == OutputFormat::Csv)
        return WriteBytes(ExportFileStart(), error);
    return true;
}

bool LeadOutput::WriteLine(const std::string& line, QString* error)
{
    std::string bytes = line;
    // CSV lines take the export line end so that the file matches what the export writer produces;
    // JSON Lines take a bare LF.
    bytes += format_ == OutputFormat::Csv ? kExportLineEnd : "\n";
    return WriteBytes(bytes, error);
}

void LeadOutput::AddRow(const LeadRecord& record, QDate date)
{
    // Rows are only kept in memory; nothing reaches the output until Close.
    rows_.push_back({record, date});
}

bool LeadOutput::Close(QString* error)
{
    // Text formats were written line by line already, so there is nothing left to do.
    if (format_ != OutputFormat::Xlsx)
        return true;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(Name(), reason);
        return false;
    };
    QString reason;
    if (path_ != QLatin1String("-")) {
        if (!WriteXlsxFile(path_, rows_, &reason))
            return fail(reason);
        return true;
    }
    // Standard output: the workbook is made in a scratch folder first.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(scratch.errorString());
    const QString file = scratch.filePath(QStringLiteral("leads.xlsx"));
    if (!WriteXlsxFile(file, rows_, &reason))
        return fail(reason);
    QFile workbook(file);
    if (!workbook.open(QIODevice::ReadOnly))
        return fail(workbook.errorString());
    return WriteBytes(workbook.readAll().toStdString(), error);
}

bool LeadOutput::WriteBytes(const std::string& bytes, QString* error)
{
    // The offset before the write is noted only for regular files, where a failed write can be cut
    // back to it.
    const off_t before = regular_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    std::size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero bytes is reported as EIO, so the loop cannot spin forever.
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += std::size_t(n);
    }
    // Each line is synced to disk before the next ad, so a killed run loses at most the line it
    // was writing.
    if (failure == 0 && regular_ && ::fdatasync(fd_) != 0)
        failure = errno;
    if (failure == 0)
        return true;
    // Leave no half line for the next run to find.
    if (before >= 0 && ::ftruncate(fd_, before) == 0)
        ::lseek(fd_, before, SEEK_SET);
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(Name(), SystemError(failure));
    return false;
}

} // namespace tessaly::cli
