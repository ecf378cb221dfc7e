/*
 * Tests the commands on the result list. SelectAll, ClearSelection and DeleteSelected walk the
 * ResultsModel in windows of rows and call the pump after each window; FakePump's onPump hook lets
 * a test append, remove or delete rows, or start another command, in the middle of a walk, as the
 * event loop could. Both delete commands ask through the message box first, remove each deleted
 * row's URL from the HarvestSession's seen set, and report the rows left through the status
 * callback, so rows and keys stay matched. OpenDetails opens only http and https addresses through
 * the given opener and warns on the rest.
 */
#include "core/results/ResultsCommands.h"
#include "core/toolkit/DesktopHelpers.h"
#include "FakeBrowser.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include <iterator>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Category also carries the URL, so rows differ in more than one column.
LeadRecord Lead(const std::string& url)
{
    LeadRecord r;
    r.Category = "cat " + url;
    r.Location = "loc";
    r.Headline = "head";
    r.Description = "desc";
    r.Emails = "a@b.c";
    r.Phones = "555";
    r.DatePosted = "01/02/2024";
    r.DetailsUrl = url;
    return r;
}

std::string Url(int i)
{
    return "http://ads.example/" + std::to_string(i);
}

class ResultsCommandsTest : public ::testing::Test {
public:
    // Rows 0..count-1 with URLs Url(i), each remembered in the session.
    void Fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            model.AddRow(Lead(Url(i)));
            session.Remember(Url(i));
        }
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        for (int r : rows)
            selection.select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> urls;
        for (int i = 0; i < model.Count(); ++i)
            urls.push_back(model.Row(i).DetailsUrl);
        return urls;
    }
    std::set<int> SelectedRows() const
    {
        std::set<int> rows;
        for (const QModelIndex& i : selection.selectedIndexes())
            rows.insert(i.row());
        return rows;
    }
    // Tests pass small windows to force several pumps within one command.
    void DeleteSelectedNow(int rowsPerPump = kRowsPerPump)
    {
        DeleteSelected(
            model, selection, session, pump, messages, [this](const QString& t) { status.push_back(t); }, rowsPerPump);
    }
    void DeleteAllNow()
    {
        DeleteAll(model, session, pump, messages, [this](const QString& t) { status.push_back(t); });
    }

    ResultsModel model;
    // The selection model is bound to the list model, so rows removed from the model leave the
    // selection too.
    QItemSelectionModel selection{&model};
    HarvestSession session;
    FakePump pump;
    FakeMessageBox messages;
    std::vector<QString> status;
};

TEST_F(ResultsCommandsTest, ModelShowsTheEightColumns)
{
    LeadRecord r{"Cat", "Loc", "Head", "Desc", "e@x.y", "123", "03/04/2024", "http://u"};
    // AddRow returns the new row count.
    EXPECT_EQ(model.AddRow(r), 1);
    EXPECT_EQ(model.AddRow(r), 2);
    ASSERT_EQ(model.columnCount(), 8);
    const char* expected[] = {"Cat", "Loc", "Head", "Desc", "e@x.y", "123", "03/04/2024", "http://u"};
    const char* captions[] = {"Category", "Location", "Headline",    "Description",
                              "Emails",   "Phones",   "Date Posted", "Details URL"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(model.data(model.index(1, c)).toString(), expected[c]);
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
    }
    // No edit role data: the list is read-only.
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::EditRole).isValid());
}

TEST_F(ResultsCommandsTest, DeleteSelectedRemovesExactlyTheSelectedRowsAndTheirKeys)
{
    Fill(5);
    SelectRows({1, 3});
    DeleteSelectedNow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure to delete selected items?");
    EXPECT_EQ(messages.shown[0].kind, IMessageBox::Warning);
    EXPECT_EQ(messages.shown[0].buttons, IMessageBox::OkCancel);
    EXPECT_EQ(Urls(), (std::vector<std::string>{Url(0), Url(2), Url(4)}));
    EXPECT_EQ(session.SeenUrls.size(), 3);
    for (int kept : {0, 2, 4})
        EXPECT_TRUE(session.HasSeen(Url(kept)));
    for (int gone : {1, 3})
        EXPECT_FALSE(session.HasSeen(Url(gone)));
    ASSERT_FALSE(status.empty());
    // Five rows less the two deleted leave 3.
    EXPECT_EQ(status.back(), "3 items");
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ResultsCommandsTest, DeleteSelectedRemovesTheKeyWhateverItsCaseAndBlanks)
{
    // Worked case: the row's URL has blanks and mixed case and the key was remembered in capitals,
    // yet deleting the row removes that key, so the match ignores case and surrounding blanks.
    model.AddRow(Lead("  http://Ads.Example/Mixed  "));
    model.AddRow(Lead("http://ads.example/other"));
    session.Remember("HTTP://ADS.EXAMPLE/MIXED");
    session.Remember("http://ads.example/other");
    SelectRows({0});
    DeleteSelectedNow();
    EXPECT_FALSE(session.HasSeen("http://ads.example/mixed"));
    EXPECT_TRUE(session.HasSeen("http://ads.example/other"));
    EXPECT_EQ(model.Count(), 1);
}

TEST_F(ResultsCommandsTest, ARowWithoutAKeyIsDeletedAllTheSame)
{
    model.AddRow(Lead("http://never-remembered"));
    SelectRows({0});
    DeleteSelectedNow();
    EXPECT_EQ(model.Count(), 0);
    // The status reports rows left, here none.
    EXPECT_EQ(status.back(), "0 items");
}

TEST_F(ResultsCommandsTest, CancelLeavesRowsKeysAndCounterAlone)
{
    Fill(5);
    SelectRows({1, 3});
    // Both commands still ask, but on Cancel they change no row, key, selection or status.
    messages.answer = IMessageBox::AnswerCancel;
    DeleteSelectedNow();
    DeleteAllNow();
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(model.Count(), 5);
    EXPECT_EQ(session.SeenUrls.size(), 5);
    EXPECT_TRUE(status.empty());
    EXPECT_EQ(SelectedRows(), (std::set<int>{1, 3}));
}

TEST_F(ResultsCommandsTest, DeleteSelectedAsksEvenWithoutASelection)
{
    Fill(2);
    // With nothing selected nothing is removed, yet the status is still set.
    DeleteSelectedNow();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(status.back(), "2 items");
}

TEST_F(ResultsCommandsTest, DeleteAllEmptiesRowsAndEveryKey)
{
    Fill(4);
    // A key with no row goes too: Delete All empties the whole seen set.
    session.Remember("http://a-key-without-a-row");
    DeleteAllNow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure to delete all?");
    EXPECT_EQ(messages.shown[0].kind, IMessageBox::Warning);
    EXPECT_EQ(messages.shown[0].buttons, IMessageBox::OkCancel);
    EXPECT_EQ(model.Count(), 0);
    EXPECT_TRUE(session.SeenUrls.isEmpty());
    EXPECT_EQ(status.back(), "0 items");

    // Asked also on an empty list.
    DeleteAllNow();
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(ResultsCommandsTest, ScatteredSelectionsDeleteLikeRowByRow)
{
    // Patterns large enough to take the bulk path, checked against a plain
    // reference; windows smaller than the list so rows go in several steps.
    struct Case {
        const char* name;
        int rows;
        std::function<bool(int)> selected;
        // "first and last" with one row per window pumps after every row; "few ranges" with 1000
        // fits in one window.
        int rowsPerPump;
    } cases[] = {
        {"every second row", 1000, [](int i) { return i % 2 == 0; }, 64},
        {"every third row", 999, [](int i) { return i % 3 == 1; }, 100},
        {"blocks across windows", 500, [](int i) { return (i / 7) % 2 == 1; }, 10},
        {"all rows", 300, [](int) { return true; }, 50},
        {"first and last", 300, [](int i) { return i == 0 || i == 299; }, 1},
        {"few ranges", 200, [](int i) { return i >= 20 && i < 40; }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.Clear();
        session.SeenUrls.clear();
        Fill(c.rows);
        std::vector<std::string> expected;
        QItemSelection sel;
        // Each selected row spans columns 0 to 7; the unselected URLs, in order, form the
        // reference result.
        for (int i = 0; i < c.rows; ++i) {
            if (c.selected(i))
                sel.select(model.index(i, 0), model.index(i, 7));
            else
                expected.push_back(Url(i));
        }
        selection.select(sel, QItemSelectionModel::ClearAndSelect);
        DeleteSelectedNow(c.rowsPerPump);
        EXPECT_EQ(Urls(), expected);
        EXPECT_EQ(session.SeenUrls.size(), qsizetype(expected.size()));
        for (const std::string& url : expected)
            EXPECT_TRUE(session.HasSeen(url));
        EXPECT_EQ(status.back(), QString::number(expected.size()) + " items");
    }
}

TEST_F(ResultsCommandsTest, SelectAllAndClearSelectionMarkEveryRow)
{
    Fill(25);
    // The last argument is the window size in rows.
    SelectAll(model, selection, pump, 4);
    EXPECT_EQ(SelectedRows().size(), 25u);
    EXPECT_EQ(pump.pumps, 7); // a pump after every window of 4 rows
    // Whole rows, every column.
    EXPECT_EQ(selection.selectedIndexes().size(), 25 * 8);

    ClearSelection(model, selection, pump, 4);
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ResultsCommandsTest, RowsAppendedDuringACommandAreNotTouched)
{
    Fill(10);
    int appended = 0;
    // Each pump adds a row; SelectAll must select only the ten rows there when it started.
    pump.onPump = [&]() { model.AddRow(Lead("http://appended/" + std::to_string(appended++))); };

    SelectAll(model, selection, pump, 3);
    std::set<int> firstTen;
    for (int i = 0; i < 10; ++i)
        firstTen.insert(i);
    EXPECT_EQ(SelectedRows(), firstTen);

    // Rows appended and selected by the user during Clear Selection stay selected.
    pump.onPump = [&]() {
        // AddRow returns the count, so count less one is the new row.
        const int row = model.AddRow(Lead("http://appended/" + std::to_string(appended++))) - 1;
        selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const int countBefore = model.Count();
    // ClearSelection clears only the rows it started with; rows added and selected in its pumps
    // stay selected.
    ClearSelection(model, selection, pump, 3);
    std::set<int> appendedRows;
    for (int i = countBefore; i < model.Count(); ++i)
        appendedRows.insert(i);
    EXPECT_FALSE(appendedRows.empty());
    EXPECT_EQ(SelectedRows(), appendedRows);

    // Delete Selected with everything selected: only what was selected goes.
    selection.select(QItemSelection(model.index(0, 0), model.index(model.Count() - 1, 7)),
                     QItemSelectionModel::ClearAndSelect);
    const int selectedBefore = model.Count();
    const int appendedBefore = appended;
    pump.onPump = [&]() { model.AddRow(Lead("http://appended/" + std::to_string(appended++))); };
    DeleteSelectedNow(3);
    // Rows added in the delete's own pumps were not selected, so they alone remain, in the order
    // added.
    EXPECT_EQ(model.Count(), appended - appendedBefore);
    for (int i = 0; i < model.Count(); ++i)
        EXPECT_EQ(model.Row(i).DetailsUrl, "http://appended/" + std::to_string(appendedBefore + i));
    // Checks that the earlier steps added rows, so the delete covered more than the first ten.
    EXPECT_GT(selectedBefore, 10);
}

TEST_F(ResultsCommandsTest, RowsVanishingInAPumpAreSkipped)
{
    // Delete All confirmed inside a pump of each walking command.
    struct Case {
        const char* name;
        std::function<void(ResultsCommandsTest&)> run;
    } cases[] = {
        {"Delete Selected", [](ResultsCommandsTest& t) { t.DeleteSelectedNow(4); }},
        {"Select All", [](ResultsCommandsTest& t) { SelectAll(t.model, t.selection, t.pump, 4); }},
        {"Clear Selection", [](ResultsCommandsTest& t) { ClearSelection(t.model, t.selection, t.pump, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.Clear();
        status.clear();
        Fill(40);
        QItemSelection sel;
        for (int i = 0; i < 40; i += 3)
            sel.select(model.index(i, 0), model.index(i, 7));
        selection.select(sel, QItemSelectionModel::ClearAndSelect);
        bool nested = false;
        // In the first pump Delete All empties rows and keys; the walking command must skip the
        // rows that vanished and leave the late row alone and unselected.
        pump.onPump = [&]() {
            if (!nested) {
                nested = true;
                DeleteAllNow();
                // The harvest goes on meanwhile.
                model.AddRow(Lead("http://after"));
            }
        };
        c.run(*this);
        pump.onPump = nullptr;
        EXPECT_TRUE(nested);
        ASSERT_EQ(model.Count(), 1);
        EXPECT_EQ(model.Row(0).DetailsUrl, "http://after");
        EXPECT_TRUE(SelectedRows().empty());
    }
}

TEST_F(ResultsCommandsTest, SelectAllGoesOnOverTheRowsLeftAfterARemovalInAPump)
{
    Fill(20);
    bool removed = false;
    pump.onPump = [&]() {
        if (!removed) {
            removed = true;
            // Ten rows are removed, some already walked and some not.
            model.RemoveRows(2, 10); // rows the walk has and has not reached yet
            model.AddRow(Lead("http://late"));
        }
    };
    SelectAll(model, selection, pump, 4);
    pump.onPump = nullptr;
    // Twenty rows less ten removed plus the late one.
    ASSERT_EQ(model.Count(), 11);
    std::set<int> expected;
    for (int i = 0; i < 10; ++i)
        expected.insert(i); // all rows from the start that are left, not the late one
    // The walk covers the original rows still left, indexes 0 to 9, and not the late row at 10.
    EXPECT_EQ(SelectedRows(), expected);
}

TEST_F(ResultsCommandsTest, NestedDeleteSelectedInAPumpLeavesConsistentRowsAndKeys)
{
    Fill(20);
    SelectRows({2, 5, 11, 17});
    bool nested = false;
    // A second delete runs inside the first one's pump.
    pump.onPump = [&]() {
        if (!nested) {
            nested = true;
            // The user selects another row and deletes again inside the pump.
            SelectRows({0});
            DeleteSelectedNow(4);
        }
    };
    DeleteSelectedNow(4);
    pump.onPump = nullptr;
    EXPECT_TRUE(nested);
    for (int gone : {0, 2, 5, 11, 17})
        EXPECT_FALSE(session.HasSeen(Url(gone))) << gone;
    // Every row still shown keeps its key, every deleted row lost it.
    std::set<std::string> shown;
    for (int i = 0; i < model.Count(); ++i) {
        shown.insert(model.Row(i).DetailsUrl);
        EXPECT_TRUE(session.HasSeen(model.Row(i).DetailsUrl));
    }
    EXPECT_EQ(session.SeenUrls.size(), qsizetype(shown.size()));
    // The last status is the nested or outer count, and must match the rows left.
    EXPECT_EQ(status.back(), QString::number(model.Count()) + " items");
}

TEST_F(ResultsCommandsTest, OpenDetailsOpensOnlyTheTopmostSelectedRow)
{
    Fill(5);
    std::vector<std::string> opened;
    auto opener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    FakeMessageBox box;
    // No selection: nothing is opened.
    OpenDetails(model, selection, box, opener);
    EXPECT_TRUE(opened.empty());

    SelectRows({3});
    SelectRows({1}); // selected later, but higher up
    SelectRows({4});
    // The topmost row is the lowest row number, not the one selected first.
    OpenDetails(model, selection, box, opener);
    EXPECT_EQ(opened, std::vector<std::string>{Url(1)});

    // Errors of the opener are dropped.
    EXPECT_NO_THROW(
        OpenDetails(model, selection, box, [](const std::string&) -> bool { throw std::runtime_error("no browser"); }));
    EXPECT_TRUE(box.shown.empty());
}

// A row's address is whatever the harvested page said.
const char* const kHostileAddresses[] = {"javascript:alert(document.cookie)",
                                         "file:///etc/passwd",
                                         "--help=x",
                                         "-P evil http://example.com/",
                                         "http:///etc/passwd",
                                         "ftp://example.com/",
                                         ""};

TEST_F(ResultsCommandsTest, OpenDetailsRefusesAnAddressThatIsNotHttpWithAWarning)
{
    // For each address the opener is never called, and one warning names the address.
    for (const char* address : kHostileAddresses) {
        SCOPED_TRACE(address);
        model.Clear();
        model.AddRow(Lead(address));
        SelectRows({0});
        std::vector<std::string> opened;
        FakeMessageBox box;
        OpenDetails(model, selection, box, [&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, "Only http and https addresses can be opened: " + QString::fromUtf8(address));
        EXPECT_EQ(box.shown[0].kind, IMessageBox::Warning);
        EXPECT_EQ(box.shown[0].buttons, IMessageBox::Ok);
    }

    // An address of a megabyte is named cut, as the list shows it.
    model.Clear();
    // "javascript:" takes 11 characters, so the warning names the first 1000 characters, then one
    // QChar(0x2026).
    model.AddRow(Lead("javascript:" + std::string(1 << 20, 'x')));
    SelectRows({0});
    FakeMessageBox box;
    OpenDetails(model, selection, box, [](const std::string&) { return true; });
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text,
              "Only http and https addresses can be opened: javascript:" + QString(1000 - 11, 'x') + QChar(0x2026));
}

// Through the desktop's browser command: the hostile addresses start
// nothing, web addresses reach it whole as one argument.
TEST_F(ResultsCommandsTest, OpenDetailsStartsTheBrowserForWebAddressesOnly)
{
    FakeBrowser browser;
    ASSERT_TRUE(browser.IsValid());
    FakeMessageBox box;
    const auto openRow = [&](const std::string& address) {
        model.Clear();
        model.AddRow(Lead(address));
        SelectRows({0});
        // The opener is the real desktop helper, so the scheme check in OpenDetails decides
        // whether a browser starts.
        OpenDetails(model, selection, box, [](const std::string& url) { return OpenUrlInBrowser(url); });
    };
    for (const char* address : kHostileAddresses)
        openRow(address);
    // One warning per hostile address, the empty one included.
    EXPECT_EQ(box.shown.size(), std::size(kHostileAddresses));
    // An upper-case scheme is accepted; blanks, quotes, "&" and a leading "-" in the path must
    // reach the browser unchanged as one argument.
    const std::string web[] = {"HTTPS://ads.example/a b?x=\"1\"&y=2", "http://ads.example/-help"};
    for (const std::string& address : web)
        openRow(address);
    // The web addresses add no warning.
    EXPECT_EQ(box.shown.size(), std::size(kHostileAddresses));
    // Starts are detached: one that should not have happened would show up
    // by the time the later ones have.
    EXPECT_EQ(browser.AwaitStarts(2), (std::vector<FakeBrowser::Args>{{web[0]}, {web[1]}}));
}

TEST(NormaliseRowRangesTest, ClampsSortsAndJoins)
{
    using R = ResultsModel::RowRange;
    // Worked: with 15 rows, {-3,-1} is dropped and {12,20} clamped to {12,14}; sorted, {0,1} and
    // {2,3} touch and join as {0,3}, {5,7} and {6,9} overlap as {5,9}.
    EXPECT_EQ(NormaliseRowRanges({{5, 7}, {0, 1}, {2, 3}, {6, 9}, {-3, -1}, {12, 20}}, 15),
              (std::vector<R>{{0, 3}, {5, 9}, {12, 14}}));
    // A reversed range and one wholly past the end both vanish.
    EXPECT_TRUE(NormaliseRowRanges({{3, 2}, {20, 30}}, 10).empty());
}

} // namespace
