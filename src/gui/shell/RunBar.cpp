/*
 * Builds the two-row top bar. The first row holds the site, the interval and its dates; the second
 * holds the run buttons, the only-new-leads box and Teach Site. The site list is filled from
 * SiteRegistry in registry order, so a combo index equals a registry index; siteIndex, siteHomeUrl
 * and reloadSites all rely on that. The interval combo sets the start date through applyInterval
 * and unlocks the date fields only for a custom interval. Date edits and interval choices are
 * reported as intervalChanged. The teaching and lead-store setters only enable or disable
 * controls.
 */
#include "gui/shell/RunBar.h"

#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"
#include "gui/shell/DateField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The enumerators follow the order in which items are added to intervalList_, so currentIndex() is
// compared with them directly. Reordering the items needs the same reordering here.
enum Interval { Today, Last7Days, Last30Days, Custom };

} // namespace

// Keeps the text before the first '(' and trims it, so "a (b)" gives "a". Text without a
// parenthesis is returned as it is, untrimmed.
std::string SiteHomeUrl(const std::string& entryText)
{
    const std::size_t paren = entryText.find('(');
    if (paren == std::string::npos)
        return entryText;
    return Trim(entryText.substr(0, paren));
}

RunBar::RunBar(const Clock& clock, QWidget* parent) : QWidget(parent), clock_(clock)
{
    setFixedHeight(78);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* selectRow = new QHBoxLayout();
    siteList_ = new QComboBox(this);
    siteList_->setObjectName(QStringLiteral("siteList"));
    // The item index is the site's index in the registry.
    for (const SiteAdapter* site : SiteRegistry::All())
        siteList_->addItem(QString::fromUtf8(site->HomeEntry()));
    siteList_->setMaxVisibleItems(12);
    siteList_->setMinimumWidth(300);
    intervalList_ = new QComboBox(this);
    intervalList_->setObjectName(QStringLiteral("intervalList"));
    intervalList_->addItems({QStringLiteral("Today"), QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"),
                             QStringLiteral("Custom Interval")});
    intervalList_->setMaxVisibleItems(8);
    startDate_ = new DateField(clock_, this);
    startDate_->setObjectName(QStringLiteral("startDate"));
    endDate_ = new DateField(clock_, this);
    endDate_->setObjectName(QStringLiteral("endDate"));
    // The fields start disabled to match the first interval item, Today. Only applyInterval
    // enables them, and only for Custom.
    startDate_->setEnabled(false);
    endDate_->setEnabled(false);
    selectRow->addWidget(new QLabel(QStringLiteral("Source Site:"), this));
    selectRow->addWidget(siteList_);
    selectRow->addSpacing(12);
    selectRow->addWidget(new QLabel(QStringLiteral("Search in:"), this));
    selectRow->addWidget(intervalList_);
    selectRow->addSpacing(12);
    selectRow->addWidget(new QLabel(QStringLiteral("Interval between"), this));
    selectRow->addWidget(startDate_);
    selectRow->addWidget(new QLabel(QStringLiteral("and"), this));
    selectRow->addWidget(endDate_);
    selectRow->addStretch(1);

    auto* runRow = new QHBoxLayout();
    struct Button {
        const char* name;
        const char* caption;
        void (RunBar::*clicked)();
    };
    // As in the results bar, the table gives the on-screen order and each click is forwarded to
    // the named signal. setTeaching finds these buttons by their object names, so those names must
    // stay in step with it.
    const Button buttons[] = {
        {"startHarvest", "Get Data", &RunBar::startHarvestClicked},
        {"stopHarvest", "Stop", &RunBar::stopHarvestClicked},
        {"openSettings", "Settings", &RunBar::settingsClicked},
        {"checkForUpdates", "Updates", &RunBar::updateCheckClicked},
        {"showAbout", "About", &RunBar::aboutClicked},
        // Leads of earlier runs back into the list (after every other button).
        {"showHistory", "History", &RunBar::historyClicked},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setMinimumWidth(90);
        runRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, b.clicked);
    }
    // Under the interval's fields, after every other control of the row, so
    // none of them moves (the row above has no room left).
    runRow->addSpacing(12);
    onlyNewLeads_ = new QCheckBox(QStringLiteral("Only new leads"), this);
    onlyNewLeads_->setObjectName(QStringLiteral("onlyNewLeads"));
    onlyNewLeads_->setToolTip(QStringLiteral("Pass over the ads stored by an earlier run: they are neither "
                                             "fetched nor listed again."));
    runRow->addWidget(onlyNewLeads_);
    // Teaching a new site, after everything else of the row.
    runRow->addSpacing(12);
    // The caption ends with an ellipsis character, marking a button that opens further
    // interaction.
    teachSite_ = new QPushButton(QStringLiteral("Teach Site\u2026"), this);
    teachSite_->setObjectName(QStringLiteral("teachSite"));
    teachSite_->setMinimumWidth(90);
    teachSite_->setToolTip(QStringLiteral("Make a new site Tessaly can harvest by clicking on its pages in the "
                                          "browser, starting on a page that lists its ads."));
    runRow->addWidget(teachSite_);
    connect(teachSite_, &QPushButton::clicked, this, &RunBar::teachSiteClicked);
    runRow->addStretch(1);
    layout->addLayout(selectRow);
    layout->addLayout(runRow);

    // activated fires only on a user pick, including a repick of the current site.
    // currentIndexChanged also fires on program changes such as setSiteIndex, but not during
    // reloadSites, where signals are blocked.
    connect(siteList_, qOverload<int>(&QComboBox::activated), this, &RunBar::siteChosen);
    connect(siteList_, &QComboBox::currentIndexChanged, this, &RunBar::siteChanged);
    // The interval is applied only on a user pick. Nothing here changes intervalList_ by program.
    connect(intervalList_, qOverload<int>(&QComboBox::activated), this, &RunBar::applyInterval);
    // applyInterval's setDate emits dateChanged when the start date actually changes, and
    // applyInterval then emits intervalChanged itself. One interval pick can therefore reach
    // listeners more than once.
    connect(startDate_, &QDateEdit::dateChanged, this, &RunBar::intervalChanged);
    connect(endDate_, &QDateEdit::dateChanged, this, &RunBar::intervalChanged);
    connect(onlyNewLeads_, &QCheckBox::toggled, this, &RunBar::onlyNewLeadsChanged);
}

int RunBar::siteIndex() const
{
    return siteList_->currentIndex();
}

void RunBar::setSiteIndex(int index)
{
    siteList_->setCurrentIndex(index);
}

std::string RunBar::siteHomeUrl() const
{
    // The registry entry is preferred. Parsing the list text is used only when the registry gives
    // no site for the current index.
    if (const SiteAdapter* site = SiteRegistry::At(siteList_->currentIndex()))
        return site->HomeAddress();
    return SiteHomeUrl(siteList_->currentText().toStdString());
}

QDate RunBar::startDate() const
{
    return startDate_->dateOrToday();
}

QDate RunBar::endDate() const
{
    return endDate_->dateOrToday();
}

QDate RunBar::chosenStartDate() const
{
    return startDate_->chosenDate();
}

QDate RunBar::chosenEndDate() const
{
    return endDate_->chosenDate();
}

bool RunBar::onlyNewLeads() const
{
    return onlyNewLeads_->isChecked();
}

void RunBar::setLeadStoreProblem(const QString& problem)
{
    // Unchecking a checked box emits onlyNewLeadsChanged(false), so listeners stop filtering
    // before the box is locked. The box's explanatory tooltip is replaced by the problem text.
    onlyNewLeads_->setChecked(false);
    onlyNewLeads_->setEnabled(false);
    onlyNewLeads_->setToolTip(problem);
}

void RunBar::setTeaching(bool teaching)
{
    // Stop is locked along with Get Data and Teach Site. Settings, Updates, About and History stay
    // usable. setTeaching(false) re-enables Teach Site even after setTeachAvailable(false), so the
    // order of these calls matters.
    for (const char* name : {"startHarvest", "stopHarvest", "teachSite"})
        if (auto* button = findChild<QPushButton*>(QString::fromUtf8(name)))
            button->setEnabled(!teaching);
    siteList_->setEnabled(!teaching);
}

void RunBar::setTeachAvailable(bool available)
{
    teachSite_->setEnabled(available);
}

void RunBar::reloadSites()
{
    const int chosen = siteList_->currentIndex();
    // Blocking signals keeps the clear and the refill from emitting siteChanged for the passing
    // indices. It also covers the final setCurrentIndex, so a fallback to 0 is not reported
    // either.
    const QSignalBlocker quiet(siteList_);
    siteList_->clear();
    for (const SiteAdapter* site : SiteRegistry::All())
        siteList_->addItem(QString::fromUtf8(site->HomeEntry()));
    // The chosen index is kept while it is still in range; otherwise the first site is chosen. For
    // example, a chosen index of 5 with 4 sites left gives 0. A previous -1 (an empty list) stays
    // -1.
    siteList_->setCurrentIndex(chosen < siteList_->count() ? chosen : 0);
}

void RunBar::applyInterval()
{
    // Today comes from the injected clock, so a fixed clock gives fixed dates.
    const QDate today = clock_.Today();
    switch (intervalList_->currentIndex()) {
    case Today:
    // Custom starts over from today until the user edits the dates. The end date is never set
    // here.
    case Custom: startDate_->setDate(today); break;
    // Seven days before today, for example the 3rd when today is the 10th.
    case Last7Days: startDate_->setDate(today.addDays(-7)); break;
    case Last30Days: startDate_->setDate(today.addDays(-30)); break;
    // This case covers -1, when no interval item is current.
    default: break;
    }
    const bool custom = intervalList_->currentIndex() == Custom;
    startDate_->setEnabled(custom);
    endDate_->setEnabled(custom);
    emit intervalChanged();
}

} // namespace tessaly
