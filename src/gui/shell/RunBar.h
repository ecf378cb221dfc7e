#pragma once
// The top of the main window: which site, which interval, and the buttons
// that start and stop a run and open the dialogs.

#include "core/toolkit/Clock.h"

#include <QDate>
#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tessaly {

class DateField;

// "http://www.craigslist.org (International)" -> "http://www.craigslist.org"
std::string SiteHomeUrl(const std::string& entryText);

class RunBar : public QWidget {
    Q_OBJECT
public:
    explicit RunBar(const Clock& clock, QWidget* parent = nullptr);

    // The index in SiteRegistry of the site chosen.
    int siteIndex() const;
    void setSiteIndex(int index);
    // The chosen site's home page, from its list entry.
    std::string siteHomeUrl() const;

    // The interval's ends; an empty field reads as today.
    QDate startDate() const;
    QDate endDate() const;
    // The same, invalid for an empty field: read as the day it is read on.
    QDate chosenStartDate() const;
    QDate chosenEndDate() const;

    // "Only new leads": ads the lead store holds from an earlier run are
    // passed over. Disabled, with the reason as its tooltip, without a store.
    bool onlyNewLeads() const;
    void setLeadStoreProblem(const QString& problem);

    // While a site is taught, no harvest starts and no other site is chosen.
    void setTeaching(bool teaching);
    // Teach Site is offered between runs only.
    void setTeachAvailable(bool available);
    // The site list read again from SiteRegistry (a site was added or
    // replaced); the chosen site stays chosen.
    void reloadSites();

signals:
    void startHarvestClicked();
    void stopHarvestClicked();
    void settingsClicked();
    void updateCheckClicked();
    void aboutClicked();
    void historyClicked();
    void teachSiteClicked();
    void onlyNewLeadsChanged(bool onlyNew);
    // The user picked a site from the list (picking the same one again
    // counts too).
    void siteChosen();
    // The site in the list changed, by the user or the program.
    void siteChanged(int index);
    // The interval or one of its dates changed.
    void intervalChanged();

private:
    // The start date follows the interval chosen; only a custom interval
    // lets the user edit the dates.
    void applyInterval();

    const Clock& clock_;
    QComboBox* siteList_ = nullptr;
    QComboBox* intervalList_ = nullptr;
    DateField* startDate_ = nullptr;
    DateField* endDate_ = nullptr;
    QCheckBox* onlyNewLeads_ = nullptr;
    QPushButton* teachSite_ = nullptr;
};

} // namespace tessaly
