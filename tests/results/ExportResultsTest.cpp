/*
 * Tests the results export as the user drives it. ExportResults takes the model, a message box, a
 * status callback and, optionally, a function that picks the path; without that function it opens
 * a real QFileDialog, which the tests reach through a zero-delay QTimer. The chosen name and
 * filter go through ExportFileName, and a name ending in .xlsx gives a workbook, which
 * ReadXlsxBack parses back into JSON rows of cells. Success reports "N exported items" through the
 * callback, a failure shows one warning and calls nothing, and a cancel does neither.
 */
#include "gui/results/ResultsExport.h"
#include "WindowFakes.h"
#include "XlsxReadBack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

TEST(ExportResultsTest, TheDialogFilterBecomesQtNameFilters)
{
    // The dialog's filter constant must give these three Qt name filters in this order, CSV first;
    // the save dialog test below expects the same list on the dialog.
    EXPECT_EQ(ConvertDialogFilter(QString::fromLatin1(kExportDialogFilter)),
              (QStringList{"Comma delimitted files(*.csv)", "Excel Workbook (*.xlsx)", "All files(*.*)"}));
}

TEST(ExportResultsTest, TheSaveDialogAsksForOneFileWithTheCsvFilterFirst)
{
    ResultsModel model;
    FakeMessageBox messages;
    bool seen = false;
    // A zero-delay single shot runs only once an event loop turns, which here is the modal loop of
    // the dialog ExportResults opens, so the active modal widget is that dialog; rejecting it ends
    // the call as a cancel.
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda leaves only the lambda, so seen stays false and the
        // EXPECT_TRUE after the call reports it.
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Save file");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"Comma delimitted files(*.csv)", "Excel Workbook (*.xlsx)", "All files(*.*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "Comma delimitted files(*.csv)");
        dialog->reject();
    });
    bool called = false;
    // No path function is passed, so the real save dialog is shown.
    ExportResults(nullptr, model, messages, [&](const QString&) { called = true; });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(called);
}

TEST(ExportResultsTest, WritesTheChosenFileAndShowsTheCount)
{
    QTemporaryDir dir;
    ResultsModel model;
    model.AddRow({"c", "l", "h", "d", "e", "p", "01/01/2024", "http://1"});
    model.AddRow({"c", "l", "h", "d", "e", "p", "01/01/2024", "http://2"});
    FakeMessageBox messages;
    QStringList exported;
    const QString path = dir.filePath("leads.csv");
    ExportResults(
        nullptr, model, messages, [&](const QString& t) { exported << t; }, [&](QWidget*) { return path; });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(exported, QStringList{"2 exported items"});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One header line and two rows, each ending in CRLF, give three line ends.
    EXPECT_EQ(f.readAll().count("\r\n"), 3);
}

// The dialog's answer: the workbook filter gives a name without the
// ending one; the CSV and "All files" filters take the name as typed.
TEST(ExportResultsTest, TheWorkbookFilterCompletesTheName)
{
    const struct {
        const char* chosen;
        const char* filter;
        const char* path;
    } cases[] = {
        {"/tmp/leads", "Excel Workbook (*.xlsx)", "/tmp/leads.xlsx"},
        {"/tmp/leads.xlsx", "Excel Workbook (*.xlsx)", "/tmp/leads.xlsx"},
        {"/tmp/leads.XLSX", "Excel Workbook (*.xlsx)", "/tmp/leads.XLSX"},
        {"/tmp/leads.csv", "Excel Workbook (*.xlsx)", "/tmp/leads.csv.xlsx"},
        {"/tmp/leads", "Comma delimitted files(*.csv)", "/tmp/leads"},
        {"/tmp/leads.xlsx", "Comma delimitted files(*.csv)", "/tmp/leads.xlsx"},
        {"/tmp/leads", "All files(*.*)", "/tmp/leads"},
    };
    // Worked case: "/tmp/leads.csv" under the workbook filter becomes "/tmp/leads.csv.xlsx",
    // because only an .xlsx ending, in either case, counts as complete; under the other two
    // filters the name is kept exactly as typed.
    for (const auto& c : cases)
        EXPECT_EQ(ExportFileName(c.chosen, c.filter), c.path) << c.chosen << " / " << c.filter;
}

TEST(ExportResultsTest, TheSaveDialogsWorkbookFilterWritesAWorkbook)
{
    QTemporaryDir dir;
    ResultsModel model;
    // The QDate passed with the row is what marks the date cell; the phone list stays a text cell.
    model.AddRow({"c", "l", "h", "d", "e", "+39 06 1234567", "3/5/24", "http://1"}, QDate(2024, 3, 5));
    FakeMessageBox messages;
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The name "chosen" has no ending, so the workbook filter completes it and the file to
        // read back is chosen.xlsx.
        dialog->selectNameFilter("Excel Workbook (*.xlsx)");
        dialog->selectFile(dir.filePath("chosen"));
        // accept is called as a slot, which ends the modal loop with the file and filter set
        // above.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QStringList exported;
    ExportResults(nullptr, model, messages, [&](const QString& t) { exported << t; });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(exported, QStringList{"1 exported items"});
    const XlsxReadBack book = ReadXlsxBack(dir.filePath("chosen.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // The header row plus the one data row.
    ASSERT_EQ(book.Rows().size(), 2);
    const QJsonArray row = book.Rows()[1].toArray();
    EXPECT_EQ(row[5].toObject()["value"].toString().toStdString(), "+39 06 1234567");
    EXPECT_TRUE(row[6].toObject()["is_date"].toBool());
}

TEST(ExportResultsTest, AnXlsxNameWritesAWorkbookOfTheRows)
{
    QTemporaryDir dir;
    ResultsModel model;
    model.AddRow({"c", "l", "h", "d", "e", "0049301234567", "3/5/24", "http://1"}, QDate(2024, 3, 5));
    // This row has no QDate, so "someday" stays text, and "=1+2" must come back as a string cell,
    // not a formula.
    model.AddRow({"c", "l", "h", "d", "e", "=1+2", "someday", "http://2"});
    FakeMessageBox messages;
    QStringList exported;
    const QString path = dir.filePath("leads.xlsx");
    ExportResults(
        nullptr, model, messages, [&](const QString& t) { exported << t; }, [&](QWidget*) { return path; });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(exported, QStringList{"2 exported items"});
    const XlsxReadBack book = ReadXlsxBack(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QJsonArray rows = book.Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[0].toObject()["value"].toString().toStdString(), "Category");
    // Leading zeros of the phone survive because the cell is text.
    EXPECT_EQ(rows[1].toArray()[5].toObject()["value"].toString().toStdString(), "0049301234567");
    // The value comes from the QDate, midnight of that day, not from the "3/5/24" text.
    EXPECT_EQ(rows[1].toArray()[6].toObject()["value"].toString().toStdString(), "2024-03-05T00:00:00");
    EXPECT_EQ(rows[2].toArray()[5].toObject()["type"].toString().toStdString(), "s");
    EXPECT_EQ(rows[2].toArray()[6].toObject()["value"].toString().toStdString(), "someday");
}

TEST(ExportResultsTest, AFailedWorkbookIsShownAndLeavesNoFile)
{
    QTemporaryDir dir;
    ResultsModel model;
    model.AddRow({"c", "l", "h", "d", "e", "p", "01/01/2024", "http://1"});
    QFile file(dir.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FakeMessageBox messages;
    bool called = false;
    // A plain file used as a folder makes the workbook write fail.
    const QString path = dir.filePath("file.txt/leads.xlsx");
    ExportResults(
        nullptr, model, messages, [&](const QString&) { called = true; }, [&](QWidget*) { return path; });
    EXPECT_FALSE(called);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith("The results could not be exported to " + path + ": "))
        << messages.shown[0].text.toStdString();
    // Only the plain file is left: the failed export leaves no partial or side file behind, hidden
    // ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"file.txt"});
}

TEST(ExportResultsTest, CancelWritesNothing)
{
    ResultsModel model;
    FakeMessageBox messages;
    bool called = false;
    // An empty path from the picker counts as a cancel: no message, no status.
    ExportResults(
        nullptr, model, messages, [&](const QString&) { called = true; }, [](QWidget*) { return QString(); });
    EXPECT_FALSE(called);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ExportResultsTest, AFailureIsShownNamingTheFile)
{
    QTemporaryDir dir;
    ResultsModel model;
    FakeMessageBox messages;
    bool called = false;
    // Missing folders make the CSV write fail; the warning names the whole path and offers only
    // Ok.
    const QString path = dir.filePath("no/such/dir/leads.csv");
    ExportResults(
        nullptr, model, messages, [&](const QString&) { called = true; }, [&](QWidget*) { return path; });
    EXPECT_FALSE(called);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(path)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].kind, IMessageBox::Warning);
    EXPECT_EQ(messages.shown[0].buttons, IMessageBox::Ok);
}

} // namespace
