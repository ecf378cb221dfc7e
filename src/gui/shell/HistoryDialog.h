#pragma once
// "History": which leads of earlier runs to bring back into the results
// list, by site and by the days they were seen. The controls carry object
// names the tests find them by: historySite, historyFrom, historyTo,
// historyLoad (the dialog's OK button), and the dialog's Cancel.

#include "core/store/LeadStore.h"

#include <QDate>
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QDateEdit;

namespace tessaly {

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // siteKeys: the sites offered beside "All sites" (the registry's and
    // those the store holds leads of), each with the name to show; today:
    // the range starts a week before it and ends on it.
    HistoryDialog(const std::vector<std::pair<std::string, QString>>& sites, QDate today, QWidget* parent = nullptr);

    // The leads asked for.
    LeadFilter Filter() const;

private:
    QComboBox* site_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
};

} // namespace tessaly
