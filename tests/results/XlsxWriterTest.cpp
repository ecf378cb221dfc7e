// Workbooks read back by openpyxl: the header row, the frozen pane, the
// autofilter, the widths, and every cell's type and value for fields a
// spreadsheet would take for a formula or a number, long and broken texts,
// read and unreadable dates; failed exports that leave nothing behind.
#include "core/results/ExportWriter.h"
#include "core/results/ResultsModel.h"
#include "core/results/XlsxWriter.h"
#include "FileSizeLimit.h"
#include "XlsxReadBack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Indexes into a read-back row. PlainRecord's eighth field, DetailsUrl, lands in column 7 and
// tells the rows apart; its seventh, DatePosted, lands in column 6.
constexpr int kDetailsUrlColumn = 7;
constexpr int kDateColumn = 6;

// One field put into a row of its own (the other fields plain), and what
// the reader must find in its cell: always a text cell ("s"), never a
// formula or a number.
struct CellCase {
    const char* name;
    // Index of the field under test, 0 to 5, as mapped by the switch in the first test onto
    // Category through Phones.
    int column;
    std::string field;
    QString expected; // null: the cell is empty
};

// Two UTF-16 units. In long_surrogate, kXlsxCellLimit - 1 units plus the pair would make
// kXlsxCellLimit + 1, so the pair and what follows are dropped. In long_ending_whole,
// kXlsxCellLimit - 2 plus 2 is exactly the limit, so the pair stays and only the trailing zz is
// cut.
const QString kClef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // U+1D11E, two UTF-16 units

std::vector<CellCase> CellCases()
{
    // The nul case needs the explicit length 3 because the char-pointer constructor would stop at
    // the NUL; the controls case also gives its byte count. The expected texts show the writer's
    // handling: blanks before a leading = are dropped, and column 1 is trimmed while column 4
    // keeps its blanks. Runs of control characters become one space and trailing ones vanish.
    // Broken bytes and the noncharacter are each replaced one for one, and texts stop at
    // kXlsxCellLimit units.
    return {
        {"formula", 0, "=1+2", "=1+2"},
        {"formula_after_blanks", 2, "  =HYPERLINK(\"http://x\")", "=HYPERLINK(\"http://x\")"},
        {"plus_phone", 5, "+49 30 123", "+49 30 123"},
        {"minus_number", 5, "-5", "-5"},
        {"at_function", 2, "@sum(A1)", "@sum(A1)"},
        {"leading_zeros", 5, "0049301234567", "0049301234567"},
        {"digits", 5, "3056101845", "3056101845"},
        {"exponent", 4, "1e5", "1e5"},
        {"boolean_word", 3, "TRUE", "TRUE"},
        {"percent", 0, "50%", "50%"},
        {"quoted", 2, "a \"quoted\" word", "a \"quoted\" word"},
        {"apostrophe", 2, "'kept", "'kept"},
        {"free_text_trimmed", 1, " Lombardia > Milano ", "Lombardia > Milano"},
        {"other_fields_keep_blanks", 4, " a@b.it ", " a@b.it "},
        {"unicode", 2, "Caff\xC3\xA8 \xE2\x98\x95 \xF0\x9D\x84\x9E \xE6\x97\xA5\xE6\x9C\xAC",
         QString::fromUtf8("Caff\xC3\xA8 \xE2\x98\x95 \xF0\x9D\x84\x9E \xE6\x97\xA5\xE6\x9C\xAC")},
        {"controls", 3,
         std::string("line1\r\nline2\x01\x02"
                     "end\x7F\x0B",
                     19),
         "line1 line2 end"},
        {"nul", 3, std::string("a\0b", 3), "a b"},
        {"broken_utf8", 2, "ab\xFF\xFE cd", QString::fromUtf8("ab\xEF\xBF\xBD\xEF\xBF\xBD cd")},
        {"xml_noncharacter", 2, "x\xEF\xBF\xBEy", QString::fromUtf8("x\xEF\xBF\xBDy")},
        {"xml_markup", 3, "<b>&amp;</b> ]]>", "<b>&amp;</b> ]]>"},
        {"long", 3, std::string(40000, 'x'), QString(kXlsxCellLimit, QLatin1Char('x'))},
        // The limit falls inside a character of two units: it is not split.
        {"long_surrogate", 3, std::string(std::size_t(kXlsxCellLimit - 1), 'y') + "\xF0\x9D\x84\x9E" + "zz",
         QString(kXlsxCellLimit - 1, QLatin1Char('y'))},
        {"long_ending_whole", 3, std::string(std::size_t(kXlsxCellLimit - 2), 'w') + "\xF0\x9D\x84\x9E" + "zz",
         QString(kXlsxCellLimit - 2, QLatin1Char('w')) + kClef},
        {"empty", 0, "", QString()},
    };
}

// Builds a row whose DetailsUrl ends in `row`, so each read-back row can be matched to the index
// it was written from. DatePosted is plain text, and Emails and Phones are empty.
LeadRecord PlainRecord(int row)
{
    return {"Cat", "Loc", "Head", "Desc", "", "", "text date", "http://example.org/ad/" + std::to_string(row)};
}

struct DateCase {
    const char* name;
    std::string datePosted;
    // Date handed to the writer next to the record; the cases with a null QDate expect their text
    // back.
    QDate date;
    // Whether the reader should find a date cell ("d") rather than a text cell.
    bool isDate;
    QString expected; // the ISO date and time, or the text
};

// A valid QDate is not enough: the 1850 case passes one yet expects a text cell, and 45000 stays
// text since no date is given for it.
const DateCase kDateCases[] = {
    {"read", "3/5/24", QDate(2024, 3, 5), true, "2024-03-05T00:00:00"},
    {"read_leap_day", "2/29/24", QDate(2024, 2, 29), true, "2024-02-29T00:00:00"},
    {"unreadable", "yesterday afternoon", QDate(), false, "yesterday afternoon"},
    {"unreadable_looks_like_number", "45000", QDate(), false, "45000"},
    {"before_excel_dates", "1850-01-01", QDate(1850, 1, 1), false, "1850-01-01"},
};

class XlsxWriterTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, removed with the fixture; a failed creation stops
    // the test before any write.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Entries(const QString& folder) const
    {
        // Hidden entries are listed too, so a leftover temporary file shows up even if its name
        // starts with a dot.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir_;
};

TEST_F(XlsxWriterTest, TheReaderFindsEveryFieldAsTextAndDatesAsDates)
{
    // Sheet layout: the header in row 0, then one row per cell case in order, then one row per
    // date case.
    const std::vector<CellCase> cells = CellCases();
    std::vector<XlsxRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        LeadRecord record = PlainRecord(int(i));
        switch (cells[i].column) {
        case 0: record.Category = cells[i].field; break;
        case 1: record.Location = cells[i].field; break;
        case 2: record.Headline = cells[i].field; break;
        case 3: record.Description = cells[i].field; break;
        case 4: record.Emails = cells[i].field; break;
        case 5: record.Phones = cells[i].field; break;
        }
        // No date for the cell rows; only the date rows below carry one.
        rows.push_back({record, QDate()});
    }
    for (const DateCase& d : kDateCases) {
        // Numbering continues from the cell rows, so every DetailsUrl stays unique.
        LeadRecord record = PlainRecord(int(rows.size()));
        record.DatePosted = d.datePosted;
        rows.push_back({record, d.date});
    }

    const QString path = Path("leads.xlsx");
    QString error;
    ASSERT_TRUE(WriteXlsxFile(path, rows, &error)) << error.toStdString();
    EXPECT_EQ(Entries(dir_.path()), QStringList{"leads.xlsx"}) << "no temporary file is left";

    const XlsxReadBack book = ReadXlsxBack(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheet["sheets"].toArray(), QJsonArray{kXlsxSheetName});
    EXPECT_EQ(book.sheet["freeze"].toString().toStdString(), "A2");
    // Eight columns, A to H, plus a header row: 24 cell cases and 5 date cases make 29 data rows,
    // giving A1:H30.
    EXPECT_EQ(book.sheet["autofilter"].toString().toStdString(), "A1:H" + std::to_string(rows.size() + 1));

    const QJsonArray sheetRows = book.Rows();
    ASSERT_EQ(sheetRows.size(), qsizetype(rows.size() + 1));
    const QJsonArray header = sheetRows[0].toArray();
    ASSERT_EQ(header.size(), 8);
    for (int column = 0; column < 8; ++column) {
        const QJsonObject cell = header[column].toObject();
        EXPECT_EQ(cell["value"].toString(), kLeadColumnCaptions[std::size_t(column)]);
        EXPECT_EQ(cell["type"].toString().toStdString(), "s");
        EXPECT_TRUE(cell["bold"].toBool()) << column;
    }
    // The data rows are not bold.
    EXPECT_FALSE(sheetRows[1].toArray()[kDetailsUrlColumn].toObject()["bold"].toBool());

    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QJsonArray row = sheetRows[qsizetype(i + 1)].toArray();
        const QJsonObject cell = row[cells[i].column].toObject();
        // The empty field must come back with no value at all, not as an empty text, so its type
        // checks are skipped.
        if (cells[i].expected.isNull()) {
            EXPECT_TRUE(cell["value"].isNull()) << cells[i].name;
            continue;
        }
        EXPECT_EQ(cell["type"].toString().toStdString(), "s") << cells[i].name;
        EXPECT_FALSE(cell["is_date"].toBool()) << cells[i].name;
        const QString value = cell["value"].toString();
        // The length is compared first, and the value goes through EXPECT_TRUE with a
        // 200-character excerpt, so a mismatch in the long cases prints a short message.
        EXPECT_EQ(value.size(), cells[i].expected.size()) << cells[i].name;
        EXPECT_TRUE(value == cells[i].expected) << cells[i].name << ": " << value.left(200).toStdString();
        // The row is the row it was written as.
        EXPECT_EQ(row[kDetailsUrlColumn].toObject()["value"].toString().toStdString(), PlainRecord(int(i)).DetailsUrl);
    }
    for (std::size_t d = 0; d < std::size(kDateCases); ++d) {
        const DateCase& c = kDateCases[d];
        // Date rows follow the header and all cell rows, hence cells.size() + d + 1.
        const QJsonObject cell = sheetRows[qsizetype(cells.size() + d + 1)].toArray()[kDateColumn].toObject();
        EXPECT_EQ(cell["is_date"].toBool(), c.isDate) << c.name;
        EXPECT_EQ(cell["type"].toString().toStdString(), std::string(c.isDate ? "d" : "s")) << c.name;
        EXPECT_EQ(cell["value"].toString().toStdString(), c.expected.toStdString()) << c.name;
        if (c.isDate) {
            // Only date cells carry a number format; text cells are not checked for one.
            EXPECT_EQ(cell["format"].toString().toStdString(), "yyyy-mm-dd") << c.name;
        }
    }
}

TEST_F(XlsxWriterTest, ColumnsAreAsWideAsTheirTextsWithinALimit)
{
    // One row with a date, a 40-character headline and a 5000-character description.
    std::vector<XlsxRow> rows{{PlainRecord(1), QDate(2024, 1, 2)}};
    rows[0].record.Headline = "A headline of some forty characters, yes";
    rows[0].record.Description = std::string(5000, 'd');
    ASSERT_TRUE(WriteXlsxFile(Path("w.xlsx"), rows));
    const XlsxReadBack book = ReadXlsxBack(Path("w.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QJsonObject widths = book.sheet["widths"].toObject();
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        ASSERT_TRUE(widths.contains(letter)) << letter;
        const double width = widths[letter].toDouble();
        // Every column, even the empty Emails and Phones, lies between 8 and 62.
        EXPECT_GE(width, 8) << letter;
        EXPECT_LE(width, 62) << letter;
    }
    // The headline's column fits it; the long description is held to the
    // limit, still wider than a caption's column.
    EXPECT_GE(widths["C"].toDouble(), 40);
    // Held at the limit yet at least 50: the 5000 characters reach the cap rather than the floor.
    EXPECT_GE(widths["D"].toDouble(), 50);
    EXPECT_GE(widths["G"].toDouble(), 10) << "a date yyyy-mm-dd fits";
}

TEST_F(XlsxWriterTest, AnEmptyListGivesTheHeaderRowAlone)
{
    // With no rows the workbook still has its header, and the filter spans only row 1.
    ASSERT_TRUE(WriteXlsxFile(Path("empty.xlsx"), std::vector<XlsxRow>{}));
    const XlsxReadBack book = ReadXlsxBack(Path("empty.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.Rows().size(), 1);
    EXPECT_EQ(book.sheet["autofilter"].toString().toStdString(), "A1:H1");
}

TEST_F(XlsxWriterTest, TheResultsListIsWrittenWithTheDatesItsRowsWereReadWith)
{
    ResultsModel model;
    model.AddRow(PlainRecord(0), QDate(2024, 6, 1));
    // Two dates for three rows: PlainRecord(3) gets none.
    model.AddRows({PlainRecord(1), PlainRecord(2), PlainRecord(3)}, {QDate(), QDate(2024, 6, 3)});
    model.RemoveRows(0, 1); // the dates move with their rows
    ASSERT_EQ(model.Count(), 3);
    QString error;
    ASSERT_TRUE(WriteXlsxFile(Path("list.xlsx"), model, &error)) << error.toStdString();
    const XlsxReadBack book = ReadXlsxBack(Path("list.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QJsonArray rows = book.Rows();
    ASSERT_EQ(rows.size(), 4);
    // After row 0 and its 2024-06-01 are removed, the rows are PlainRecord 1 with a null date, 2
    // with 2024-06-03 and 3 with none, hence false, true, false.
    const bool expectDate[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        const QJsonArray row = rows[i + 1].toArray();
        EXPECT_EQ(row[kDetailsUrlColumn].toObject()["value"].toString().toStdString(), model.Row(i).DetailsUrl);
        EXPECT_EQ(row[kDateColumn].toObject()["is_date"].toBool(), expectDate[i]) << i;
    }
    // Sheet row 2 is model row 1, PlainRecord(2), whose date comes back at midnight.
    EXPECT_EQ(rows[2].toArray()[kDateColumn].toObject()["value"].toString().toStdString(), "2024-06-03T00:00:00");
}

// Failures: the reason is told, no file of that name appears (or the one
// there stays as it was), and no temporary file is left in the folder.
TEST_F(XlsxWriterTest, AFailedExportLeavesNoFileBehind)
{
    const std::vector<XlsxRow> rows{{PlainRecord(1), QDate(2024, 1, 2)}};
    // A plain file, used below as if it were a folder.
    QFile notAFolder(Path("file.txt"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();

    struct Failure {
        const char* name;
        QString path;
    };
    // The last path is the test folder itself, an existing folder where the file should go.
    const Failure failures[] = {
        {"missing_folder", Path("no/such/folder/leads.xlsx")},
        {"a_file_for_a_folder", Path("file.txt/leads.xlsx")},
        {"a_folder_for_the_file", dir_.path()},
    };
    for (const Failure& f : failures) {
        QString error;
        EXPECT_FALSE(WriteXlsxFile(f.path, rows, &error)) << f.name;
        EXPECT_FALSE(error.isEmpty()) << f.name;
        // Only the file made above is there: neither a workbook nor a temporary file.
        EXPECT_EQ(Entries(dir_.path()), QStringList{"file.txt"}) << f.name;
    }
}

TEST_F(XlsxWriterTest, AWriteThatFailsOnTheWayKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const QString path = Path("leads.xlsx");
    // A first good write gives the workbook that the failed one must leave alone.
    ASSERT_TRUE(WriteXlsxFile(path, std::vector<XlsxRow>{{PlainRecord(1), QDate()}}));
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // An empty read would make the final comparison meaningless.
    ASSERT_FALSE(before.isEmpty());

    // Many rows of incompressible text: the workbook grows past the size
    // limit while it is written.
    std::vector<XlsxRow> rows;
    for (int i = 0; i < 200; ++i) {
        LeadRecord record = PlainRecord(i);
        for (int j = 0; j < 200; ++j)
            record.Description += char('a' + (i * 7919 + j * 104729) % 26);
        rows.push_back({record, QDate()});
    }
    QString error;
    {
        // The limit applies only inside this block, so the checks after it read the folder and the
        // old file without it.
        FileSizeLimit limit(4000);
        EXPECT_FALSE(WriteXlsxFile(path, rows, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Entries(dir_.path()), QStringList{"leads.xlsx"});
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Byte for byte the workbook of the first write.
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(XlsxWriterTest, AReplacedFileKeepsItsPermissions)
{
    const QString path = Path("kept.xlsx");
    ASSERT_TRUE(WriteXlsxFile(path, std::vector<XlsxRow>{}));
    // Owner read and write only; the replacing write must not widen this to group or others.
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, own));
    ASSERT_TRUE(WriteXlsxFile(path, std::vector<XlsxRow>{{PlainRecord(1), QDate()}}));
    const QFileDevice::Permissions now = QFile::permissions(path);
    EXPECT_TRUE(now.testFlag(QFileDevice::ReadOwner) && now.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(now.testFlag(QFileDevice::ReadGroup) || now.testFlag(QFileDevice::ReadOther));
    const XlsxReadBack book = ReadXlsxBack(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // The header plus the one new row: the file is the new workbook.
    EXPECT_EQ(book.Rows().size(), 2);
}

TEST(XlsxPathTest, WorkbooksAreChosenByTheirEnding)
{
    // Only a final .xlsx counts, in any letter case. A bare xlsx without a dot, or a name with
    // another ending after it, is not a workbook.
    const struct {
        const char* path;
        bool xlsx;
    } cases[] = {{"leads.xlsx", true},      {"LEADS.XLSX", true}, {"a/b.Xlsx", true}, {"leads.csv", false},
                 {"leads.xlsx.csv", false}, {"leads", false},     {"xlsx", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsXlsxPath(QString::fromLatin1(c.path)), c.xlsx) << c.path;
}

} // namespace
