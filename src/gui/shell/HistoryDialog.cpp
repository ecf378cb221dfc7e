/*
 * Lets the user pick a site and a date range and, after the dialog is accepted, hands them back as
 * a LeadFilter through Filter. The dialog itself reads no leads.
 */
#include "gui/shell/HistoryDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

HistoryDialog::HistoryDialog(const std::vector<std::pair<std::string, QString>>& sites, QDate today, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("History"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    site_ = new QComboBox(this);
    site_->setObjectName(QStringLiteral("historySite"));
    // The "All sites" entry carries an empty key as data, which Filter passes on as an empty
    // siteKey. Each other entry carries its site key.
    site_->addItem(QStringLiteral("All sites"), QString());
    for (const auto& [key, name] : sites)
        site_->addItem(name, QString::fromStdString(key));
    // The range opens as the seven days before today through today.
    from_ = new QDateEdit(today.addDays(-7), this);
    from_->setObjectName(QStringLiteral("historyFrom"));
    to_ = new QDateEdit(today, this);
    to_->setObjectName(QStringLiteral("historyTo"));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    form->addRow(QStringLiteral("Site:"), site_);
    form->addRow(QStringLiteral("Seen from:"), from_);
    form->addRow(QStringLiteral("to:"), to_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* load = buttons->button(QDialogButtonBox::Ok);
    load->setText(QStringLiteral("Load"));
    load->setObjectName(QStringLiteral("historyLoad"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The range never runs backwards.
    connect(from_, &QDateEdit::dateChanged, this, [this](QDate date) {
        // Each end drags the other along instead of refusing the new date. With to at the 10th,
        // setting from to the 12th moves to to the 12th. To's own dateChanged then finds that from
        // is not later than it, and the chain stops.
        if (to_->date() < date)
            to_->setDate(date);
    });
    connect(to_, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (from_->date() > date)
            from_->setDate(date);
    });
}

LeadFilter HistoryDialog::Filter() const
{
    LeadFilter filter;
    // The combo's current data is the chosen site key, or empty for all sites.
    filter.siteKey = site_->currentData().toString().toStdString();
    filter.from = from_->date();
    filter.to = to_->date();
    return filter;
}

} // namespace tessaly
