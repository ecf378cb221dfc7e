#include "gui/shell/ResultsPanel.h"

#include "core/results/ResultsModel.h"
#include "gui/shell/UpdatePacer.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace tessaly {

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
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    view_->setPalette(palette);
    layout->addWidget(view_);

    connect(&pacer_, &UpdatePacer::due, this, &ResultsPanel::flush);
}

int ResultsPanel::appendRow(const LeadRecord& record, QDate readDate)
{
    pending_.push_back(record);
    pendingDates_.push_back(readDate);
    pacer_.schedule();
    return model_->Count() + pendingRows();
}

void ResultsPanel::flush()
{
    if (pending_.empty())
        return;
    std::vector<LeadRecord> rows;
    rows.swap(pending_);
    std::vector<QDate> dates;
    dates.swap(pendingDates_);
    model_->AddRows(std::move(rows), dates);
}

QItemSelectionModel& ResultsPanel::selection()
{
    return *view_->selectionModel();
}

void ResultsPanel::refresh()
{
    view_->viewport()->update();
}

} // namespace tessaly
