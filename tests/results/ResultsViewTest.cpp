#include "core/results/ExportLine.h"
// The commands with a real list view attached and a real message pump, as
// the main window runs them.
#include "core/intake/LeadIntake.h"
#include "core/results/ExportWriter.h"
#include "core/results/ResultsCommands.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

LeadRecord Lead(int i)
{
    LeadRecord r;
    r.Category = "c" + std::to_string(i);
    r.DetailsUrl = "http://ads.example/" + std::to_string(i);
    return r;
}

TEST(ResultsViewTest, CommandsOnAShownListWithTheEventLoopRunning)
{
    ResultsModel model;
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(600, 400);
    view.show();
    HarvestSession session;
    const int rows = 3000;
    for (int i = 0; i < rows; ++i) {
        model.AddRow(Lead(i));
        session.Remember(Lead(i).DetailsUrl);
    }
    view.scrollToBottom();
    FakePump pump;
    pump.processEvents = true;
    FakeMessageBox messages;
    QItemSelectionModel& selection = *view.selectionModel();

    SelectAll(model, selection, pump, 250);
    EXPECT_EQ(selection.selectedRows().size(), rows);
    ClearSelection(model, selection, pump, 250);
    EXPECT_TRUE(selection.selectedRows().isEmpty());

    // Every second row, deleted while the harvest timer keeps adding rows.
    QItemSelection every;
    for (int i = 0; i < rows; i += 2)
        every.select(model.index(i, 0), model.index(i, 7));
    selection.select(every, QItemSelectionModel::Select);
    int added = 0;
    QTimer harvest;
    QObject::connect(&harvest, &QTimer::timeout, [&]() { model.AddRow(Lead(rows + added++)); });
    harvest.start(0);
    QString status;
    DeleteSelected(
        model, selection, session, pump, messages, [&](const QString& t) { status = t; }, 100);
    harvest.stop();

    ASSERT_EQ(model.Count(), rows / 2 + added);
    for (int i = 0; i < rows / 2; ++i)
        ASSERT_EQ(model.Row(i).DetailsUrl, Lead(2 * i + 1).DetailsUrl) << i;
    EXPECT_EQ(session.SeenUrls.size(), rows / 2);
    // Written before the last pump, in which the timer may add one more row.
    ASSERT_TRUE(status.endsWith(" items")) << status.toStdString();
    const int shown = status.chopped(6).toInt();
    EXPECT_GE(shown, rows / 2);
    EXPECT_LE(shown, model.Count());
    EXPECT_EQ(view.model()->rowCount(), model.Count());

    DeleteAll(model, session, pump, messages, [&](const QString& t) { status = t; });
    EXPECT_EQ(status, "0 items");
    EXPECT_EQ(view.model()->rowCount(), 0);
}

// A harvested page may hand over a headline and a description of a
// megabyte: the shown list gets them cut, the export file whole.
TEST(ResultsViewTest, HugeFieldsAreShownCutAndExportedWhole)
{
    ResultsModel model;
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(false);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(1000, 217);
    view.show();
    LeadRecord lead = Lead(1);
    lead.Headline = std::string(1 << 20, 'h');
    lead.Description.reserve(1 << 20);
    while (lead.Description.size() < (1 << 20))
        lead.Description += "a line of the description\n";
    model.AddRow(lead);
    view.viewport()->repaint();
    view.resizeColumnToContents(2); // a double click on the header's divider

    for (const int column : {2, 3}) {
        const QString shown = view.model()->data(view.model()->index(0, column)).toString();
        EXPECT_EQ(shown.size(), 1001) << column;
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << column;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("export.csv");
    ASSERT_TRUE(WriteExportFile(path, model));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The line of the whole record, headline and description uncut.
    EXPECT_TRUE(written.contains(QByteArray::fromStdString(ExportLine(lead.Fields()))));
    EXPECT_TRUE(written.contains(QByteArray::fromStdString("\"" + lead.Headline + "\"")));
}

} // namespace
