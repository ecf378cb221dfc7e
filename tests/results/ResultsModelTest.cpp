// What the list shows of a field: long texts cut, the records kept whole.
#include "core/results/ResultsModel.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaly;

namespace {

const QString kEllipsis(QChar(0x2026));

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ShownFieldText, CutsAfterAThousandCharactersWithAnEllipsis)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    struct Case {
        const char* name;
        std::string text;
        QString shown;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Sofa, barely used", "Sofa, barely used"},
        {"exactly 1000", std::string(1000, 'a'), QString(1000, 'a')},
        {"1001", std::string(1001, 'a'), QString(1000, 'a') + kEllipsis},
        {"1 MB", std::string(1 << 20, 'x'), QString(1000, 'x') + kEllipsis},
        {"1 MB of short lines", Repeat("line\n", (1 << 20) / 5),
         QString::fromStdString(Repeat("line\n", 200)) + kEllipsis},
        {"three-byte characters", Repeat("\xE2\x82\xAC", 5000), QString(1000, QChar(0x20AC)) + kEllipsis},
        {"500 pairs are 1000 units", Repeat(emoji, 500), QString::fromStdString(Repeat(emoji, 500))},
        // The 1000th unit would be the first half of a pair: the pair goes whole.
        {"pair across the cut", std::string(999, 'a') + emoji + "tail", QString(999, 'a') + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownFieldText(c.text), c.shown);
    }

    // Bytes that are not UTF-8 are cut all the same.
    const QString invalid = ShownFieldText(std::string(5000, '\xFF'));
    EXPECT_EQ(invalid.size(), 1001);
    EXPECT_TRUE(invalid.endsWith(kEllipsis));
}

TEST(ResultsModelTest, ShowsLongFieldsCutAndKeepsTheRecordWhole)
{
    LeadRecord lead;
    lead.Headline = std::string(1 << 20, 'h');
    lead.Description = Repeat("word word\r\n", (1 << 20) / 11);
    lead.DetailsUrl = "http://ads.example/" + std::string(5000, 'u');
    ResultsModel model;
    model.AddRow(lead);

    for (const int column : {2, 3, 7}) {
        for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", role " << role);
            const QString shown = model.data(model.index(0, column), role).toString();
            EXPECT_EQ(shown.size(), 1001);
            EXPECT_TRUE(shown.endsWith(kEllipsis));
        }
    }
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString(1000, 'h') + kEllipsis);
    EXPECT_EQ(model.Row(0).Headline, lead.Headline);
    EXPECT_EQ(model.Row(0).Description, lead.Description);
    EXPECT_EQ(model.Row(0).DetailsUrl, lead.DetailsUrl);
}

// A batch goes in after the rows there, in its order, as one insertion, and
// its rows get ids of their own as single rows do.
TEST(ResultsModelTest, ABatchOfRowsIsOneInsertionAfterTheRowsThere)
{
    ResultsModel model;
    LeadRecord first;
    first.Headline = "first";
    model.AddRow(first);

    std::vector<std::pair<int, int>> inserted;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int from, int to) { inserted.emplace_back(from, to); });
    std::vector<LeadRecord> batch(3);
    for (std::size_t i = 0; i < batch.size(); ++i)
        batch[i].Headline = "batch " + std::to_string(i);
    EXPECT_EQ(model.AddRows(batch), 4);
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{1, 3}}));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(model.Row(row).Headline, "batch " + std::to_string(row - 1));
    EXPECT_EQ(model.RowId(0), model.RowId(1) - 1);
    EXPECT_EQ(model.RowId(3), model.RowId(1) + 2);

    // An empty batch changes nothing.
    EXPECT_EQ(model.AddRows({}), 4);
    EXPECT_EQ(inserted.size(), 1u);
    LeadRecord last;
    model.AddRow(last);
    EXPECT_EQ(model.RowId(4), model.RowId(3) + 1);
}

// Rows of ads new to the lead store are marked, and the marks stay with
// their rows through removals of few and of many ranges.
TEST(ResultsModelTest, FirstSeenMarksFollowTheirRows)
{
    struct Case {
        const char* name;
        std::vector<ResultsModel::RowRange> removed;
    };
    const Case cases[] = {
        {"none", {}},
        {"one range", {{2, 4}}},
        {"few ranges", {{0, 0}, {5, 6}, {9, 9}}},
        {"many ranges (a reset)",
         {{0, 0},
          {2, 2},
          {4, 4},
          {6, 6},
          {8, 8},
          {10, 10},
          {12, 12},
          {14, 14},
          {16, 16},
          {18, 18},
          {20, 20},
          {22, 22},
          {24, 24},
          {26, 26},
          {28, 28},
          {30, 30},
          {32, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsModel model;
        std::vector<LeadRecord> rows;
        std::vector<char> marks;
        for (int i = 0; i < 40; ++i) {
            LeadRecord r;
            r.DetailsUrl = std::to_string(i);
            rows.push_back(r);
            marks.push_back(i % 3 == 0 ? 1 : 0);
        }
        // The last rows come without marks: unmarked.
        marks.resize(35);
        model.AddRows(rows, {}, marks);
        model.RemoveRowRanges(c.removed);
        ASSERT_GT(model.Count(), 0);
        for (int row = 0; row < model.Count(); ++row) {
            const int i = std::stoi(model.Row(row).DetailsUrl);
            const bool marked = i < 35 && i % 3 == 0;
            EXPECT_EQ(model.IsFirstSeen(row), marked) << i;
            EXPECT_EQ(model.data(model.index(row, 0), ResultsModel::kFirstSeenRole).toBool(), marked) << i;
            EXPECT_EQ(model.data(model.index(row, 7)).toString().toStdString(), std::to_string(i));
        }
    }
    ResultsModel model;
    model.AddRows({LeadRecord()}, {}, {1});
    model.Clear();
    model.AddRow(LeadRecord());
    EXPECT_FALSE(model.IsFirstSeen(0));
}

} // namespace
