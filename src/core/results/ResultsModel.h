#pragma once
// The rows of the results list: one LeadRecord per harvested ad, shown in
// the eight columns of kLeadColumnCaptions.

#include "core/intake/LeadRecord.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>

#include <string_view>
#include <utility>
#include <vector>

namespace tessaly {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Inclusive row span [first, last].
    using RowRange = std::pair<int, int>;

    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int Count() const { return int(rows_.size()); }
    const LeadRecord& Row(int row) const { return rows_[std::size_t(row)]; }

    // The posting date read from the row's ad when it was harvested
    // (invalid when none was read); the workbook export writes it as a date.
    QDate ReadDate(int row) const { return dates_[std::size_t(row)]; }

    // A row of an ad seen for the first time in this run (new to the lead
    // store) is marked; data() answers kFirstSeenRole with true for it, and
    // the window's list shows it bold.
    static constexpr int kFirstSeenRole = Qt::UserRole + 1;
    bool IsFirstSeen(int row) const { return firstSeen_[std::size_t(row)] != 0; }

    // Appends one row; returns the number of rows now.
    int AddRow(const LeadRecord& record, QDate readDate = QDate());
    // Appends the rows in order, announced as one insertion: views lay
    // out and repaint once for the lot. Returns the number of rows now.
    // readDates: the rows' read dates, in order (missing ones invalid).
    // firstSeen: the rows' marks, in order (missing ones unmarked).
    int AddRows(std::vector<LeadRecord> records, const std::vector<QDate>& readDates = {},
                const std::vector<char>& firstSeen = {});

    // Removes rows first..first+count-1 (clamped to the rows that exist).
    void RemoveRows(int first, int count);

    // Removes every row in `ranges` (any order, may touch or overlap) in one
    // pass over the rows, so removing many scattered rows stays linear.
    // Few ranges are announced one by one; many are announced as a reset,
    // because views and selections update per announced range.
    void RemoveRowRanges(std::vector<RowRange> ranges);

    void Clear();

    // Every row gets an id when it is added, never reused. Rows are only
    // appended at the end and removed, never reordered, so ids ascend with
    // the row number: a command that pumps messages (and so may see rows
    // vanish or appear) keeps ids rather than row numbers and finds their
    // rows again by binary search.
    quint64 RowId(int row) const { return ids_[std::size_t(row)]; }
    // The row holding `id`, or -1 when it is gone.
    int RowOfId(quint64 id) const;
    // The first row whose id is `id` or larger (Count() when none).
    int FirstRowFromId(quint64 id) const;

private:
    std::vector<LeadRecord> rows_;
    std::vector<quint64> ids_;
    std::vector<QDate> dates_;
    std::vector<char> firstSeen_;
    quint64 nextId_ = 1;
};

// How many characters (UTF-16 units) of a field the list shows; a longer
// field is shown cut there with "…" appended. Drawing, eliding and
// measuring a cell costs time in proportion to its text, and a page can
// hand over a headline of a megabyte: shown whole, every repaint of the
// list (one per ad) took seconds. The records themselves stay whole.
inline constexpr qsizetype kShownFieldLength = 1000;

// A field as the list shows it: the text (UTF-8) decoded, and cut after
// kShownFieldLength characters (never inside a surrogate pair) with "…"
// appended when it is longer. Only the head of a long text is decoded.
QString ShownFieldText(std::string_view text);

// Normalises ranges: clamps to [0, count), sorts, merges overlapping and
// touching ones. Result ascending.
std::vector<ResultsModel::RowRange> NormaliseRowRanges(std::vector<ResultsModel::RowRange> ranges, int count);

} // namespace tessaly
