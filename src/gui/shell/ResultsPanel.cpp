/*
 * Shows a group box holding a read-only table over a ResultsModel that the panel creates and owns.
 * appendRow only queues the record, its date and its first-seen flag in three parallel vectors and
 * asks the pacer for an update. When the pacer emits due, flush hands every queued row to the
 * model in a single AddRows call. Until then the queued rows are absent from the model, so anyone
 * who reads model() or the selection must call flush first.
 */
#include "gui/shell/ResultsPanel.h"

#include "core/results/ResultsModel.h"
#include "gui/shell/UpdatePacer.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Rows of ads new to the lead store in this run are drawn bold.
class FirstSeenDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The bold is set after the base options are filled in, so it overrides whatever font the
    // model supplied.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ResultsModel::kFirstSeenRole).toBool())
            option->font.setBold(true);
    }
};

} // namespace

ResultsPanel::ResultsPanel(UpdatePacer& pacer, QWidget* parent)
    : QGroupBox(QStringLiteral("Results"), parent), pacer_(pacer)
{
    setMinimumHeight(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("resultsView"));
    model_ = new ResultsModel(this);
    view_->setModel(model_);
    // The delegate is parented to the view, so it is deleted along with the view.
    view_->setItemDelegate(new FirstSeenDelegate(view_));
    view_->setShowGrid(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->horizontalHeader()->setDefaultSectionSize(120);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setWordWrap(false);
    // The selection stays visible when the list loses the focus.
    QPalette palette = view_->palette();
    // Copying the Active highlight brushes into the Inactive group keeps the selected rows drawn
    // the same when the focus moves elsewhere.
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    view_->setPalette(palette);
    layout->addWidget(view_);

    connect(&pacer_, &UpdatePacer::due, this, &ResultsPanel::flush);
}

int ResultsPanel::appendRow(const LeadRecord& record, QDate readDate, bool firstSeen)
{
    // All three vectors grow together, so index i in each of them describes the same row.
    pending_.push_back(record);
    pendingDates_.push_back(readDate);
    pendingFirstSeen_.push_back(firstSeen ? 1 : 0);
    pacer_.schedule();
    // The count includes every queued row. For example, 10 rows in the model plus this one and one
    // other queued returns 12.
    return model_->Count() + pendingRows();
}

void ResultsPanel::flush()
{
    // The pacer can be due with nothing queued here. Returning early avoids an empty AddRows call.
    if (pending_.empty())
        return;
    std::vector<LeadRecord> rows;
    // Swapping empties the members and moves their storage without copying any records.
    rows.swap(pending_);
    std::vector<QDate> dates;
    dates.swap(pendingDates_);
    std::vector<char> firstSeen;
    firstSeen.swap(pendingFirstSeen_);
    model_->AddRows(std::move(rows), dates, firstSeen);
}

QItemSelectionModel& ResultsPanel::selection()
{
    return *view_->selectionModel();
}

void ResultsPanel::refresh()
{
    // Only the visible area is repainted. Queued rows still need flush before they appear.
    view_->viewport()->update();
}

} // namespace tessaly
