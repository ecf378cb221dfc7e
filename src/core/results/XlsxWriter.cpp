#include "core/results/XlsxWriter.h"

#include "core/results/ExportLine.h"
#include "core/results/ResultsModel.h"
#include "core/toolkit/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

namespace tessaly {

namespace {

constexpr lxw_col_t kColumns = lxw_col_t(kLeadColumnCaptions.size());
constexpr std::size_t kDateColumn = 6;

// The widest each column gets (in characters), and the width of the date
// column, which holds yyyy-mm-dd or a site's date text.
constexpr std::array<double, 8> kMaxWidth = {30, 30, 50, 60, 40, 30, 16, 50};
constexpr double kMinWidth = 8;

// Excel's dates run from 1900 to 9999; a date outside is written as text.
bool FitsAnExcelDate(QDate date)
{
    return date.isValid() && date.year() >= 1900 && date.year() <= 9999;
}

// A row as the writer reads it, without copying the record.
struct RowView {
    const LeadRecord* record;
    QDate date;
};
using RowSource = std::function<RowView(std::size_t)>;

QString LibraryError(lxw_error error)
{
    QString reason = QString::fromUtf8(lxw_strerror(error));
    if (error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE) {
        if (errno != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return reason;
}

// The workbook itself, under the temporary name it is handed.
bool WriteWorkbook(const QString& file, std::size_t count, const RowSource& rowAt, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (count + 1 > std::size_t(LXW_ROW_MAX))
        return fail(QStringLiteral("%1 rows are more than a worksheet holds").arg(count));

    // Constant memory: each row goes to a scratch file as it is written
    // (rows in order), so a large export costs no more memory than a row.
    QByteArray scratch = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.data();
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook* workbook = workbook_new_opt(name.constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("the workbook could not be started"));
    // workbook_close writes the file and frees the workbook, also after a
    // failure on the way.
    struct Closer {
        lxw_workbook* workbook;
        bool closed = false;
        lxw_error Close()
        {
            closed = true;
            errno = 0;
            return workbook_close(workbook);
        }
        ~Closer()
        {
            if (!closed)
                workbook_close(workbook);
        }
    } closer{workbook};

    lxw_worksheet* sheet = workbook_add_worksheet(workbook, kXlsxSheetName);
    lxw_format* header = workbook_add_format(workbook);
    lxw_format* text = workbook_add_format(workbook);
    lxw_format* date = workbook_add_format(workbook);
    if (!sheet || !header || !text || !date)
        return fail(QStringLiteral("the workbook could not be started"));
    format_set_bold(header);
    format_set_num_format(header, "@");
    // "@": the cell stays text when someone edits it.
    format_set_num_format(text, "@");
    format_set_num_format(date, "yyyy-mm-dd");
    format_set_align(date, LXW_ALIGN_LEFT);

    // Column widths first: with constant memory the columns go out before
    // the first row. Measured on the texts as written.
    std::array<double, 8> width{};
    for (lxw_col_t column = 0; column < kColumns; ++column)
        width[column] = std::max(kMinWidth, double(std::strlen(kLeadColumnCaptions[column])) + 2);
    for (std::size_t row = 0; row < count; ++row) {
        const RowView view = rowAt(row);
        const auto fields = view.record->Fields();
        for (std::size_t column = 0; column < fields.size(); ++column) {
            if (width[column] >= kMaxWidth[column])
                continue;
            const double length =
                column == kDateColumn && FitsAnExcelDate(view.date)
                    ? 10.0
                    : double(QString::fromUtf8(fields[column].data(),
                                               qsizetype(std::min<std::size_t>(fields[column].size(), 4 * 64)))
                                 .trimmed()
                                 .size());
            width[column] = std::max(width[column], std::min(length + 2, kMaxWidth[column]));
        }
    }
    for (lxw_col_t column = 0; column < kColumns; ++column) {
        if (worksheet_set_column(sheet, column, column, width[column], nullptr) != LXW_NO_ERROR)
            return fail(QStringLiteral("the column widths could not be set"));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_autofilter(sheet, 0, 0, lxw_row_t(count), kColumns - 1);
    // Phone numbers and digit strings are text on purpose: no green marks.
    worksheet_ignore_errors(sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:H1048576");

    for (lxw_col_t column = 0; column < kColumns; ++column) {
        const lxw_error written = worksheet_write_string(sheet, 0, column, kLeadColumnCaptions[column], header);
        if (written != LXW_NO_ERROR)
            return fail(LibraryError(written));
    }
    for (std::size_t row = 0; row < count; ++row) {
        const RowView view = rowAt(row);
        const auto fields = view.record->Fields();
        const lxw_row_t sheetRow = lxw_row_t(row + 1);
        for (std::size_t column = 0; column < fields.size(); ++column) {
            lxw_error written = LXW_NO_ERROR;
            if (column == kDateColumn && FitsAnExcelDate(view.date)) {
                lxw_datetime when{view.date.year(), view.date.month(), view.date.day(), 0, 0, 0.0};
                written = worksheet_write_datetime(sheet, sheetRow, lxw_col_t(column), &when, date);
            } else {
                const std::string cell = XlsxCellText(fields[column], IsFreeTextColumn(column));
                if (!cell.empty())
                    written = worksheet_write_string(sheet, sheetRow, lxw_col_t(column), cell.c_str(), text);
            }
            if (written != LXW_NO_ERROR)
                return fail(LibraryError(written));
        }
    }
    const lxw_error closed = closer.Close();
    if (closed != LXW_NO_ERROR)
        return fail(LibraryError(closed));
    return true;
}

bool WriteXlsx(const QString& path, std::size_t count, const RowSource& rowAt, QString* error)
{
    return ReplaceFileWith(
        path, [&](const QString& temporary, QString* reason) { return WriteWorkbook(temporary, count, rowAt, reason); },
        error);
}

} // namespace

std::string XlsxCellText(std::string_view field, bool freeText)
{
    const std::string text = ExportFieldText(field, freeText);
    // Through QString: a stray byte becomes U+FFFD, and the length is
    // counted in the units Excel counts.
    QString cell = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (QChar& c : cell) {
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QChar(QChar::ReplacementCharacter);
    }
    if (cell.size() > kXlsxCellLimit) {
        qsizetype cut = kXlsxCellLimit;
        if (cell.at(cut - 1).isHighSurrogate())
            --cut;
        cell.truncate(cut);
    }
    return cell.toStdString();
}

bool IsXlsxPath(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

bool WriteXlsxFile(const QString& path, const std::vector<XlsxRow>& rows, QString* error)
{
    return WriteXlsx(
        path, rows.size(),
        [&](std::size_t i) {
            return RowView{&rows[i].record, rows[i].date};
        },
        error);
}

bool WriteXlsxFile(const QString& path, const ResultsModel& model, QString* error)
{
    return WriteXlsx(
        path, std::size_t(model.Count()),
        [&](std::size_t i) {
            return RowView{&model.Row(int(i)), model.ReadDate(int(i))};
        },
        error);
}

} // namespace tessaly
