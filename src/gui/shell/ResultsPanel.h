#pragma once
// The "Results" box: the list of harvested ads. Rows handed over during a
// run are held back and go into the list together when the pacer is due,
// as one insertion.

#include "core/intake/LeadRecord.h"

#include <QDate>
#include <QGroupBox>

#include <vector>

class QItemSelectionModel;
class QTableView;

namespace tessaly {

class ResultsModel;
class UpdatePacer;

class ResultsPanel : public QGroupBox {
    Q_OBJECT
public:
    ResultsPanel(UpdatePacer& pacer, QWidget* parent = nullptr);

    // Holds the row back until the pacer is due; returns the number of rows
    // the list has with it. readDate: the posting date read from the ad.
    // firstSeen: the ad is new to the lead store in this run (shown bold).
    int appendRow(const LeadRecord& record, QDate readDate = QDate(), bool firstSeen = false);
    // Puts the rows held back into the list.
    void flush();
    int pendingRows() const { return int(pending_.size()); }

    // What the list holds and shows. Whoever reads them flushes first.
    ResultsModel& model() { return *model_; }
    QItemSelectionModel& selection();

    // Asks for a repaint of the list, at the next paint.
    void refresh();

private:
    UpdatePacer& pacer_;
    QTableView* view_ = nullptr;
    ResultsModel* model_ = nullptr;
    std::vector<LeadRecord> pending_;
    std::vector<QDate> pendingDates_;
    std::vector<char> pendingFirstSeen_;
};

} // namespace tessaly
