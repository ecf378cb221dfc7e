#pragma once
// The main window: site and interval selection, the embedded browser with its
// bar, the results list with its commands, and the status bar. The work
// behind the controls lives in the core; this class wires and paints.

#include "core/toolkit/Clock.h"
#include "gui/browser/BrowserView.h"
#include "core/harvest/HarvestController.h"
#include "core/sites/SiteContext.h"
#include "core/intake/HarvestHost.h"
#include "core/intake/HarvestSession.h"
#include "core/intake/LeadIntake.h"
#include "gui/shell/MessageBox.h"

#include <QDateEdit>
#include <QMainWindow>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;

namespace tessaly {

class AutoExportWriter;
class HttpFetcher;
class ResultsModel;

// A date field that may be empty; an empty field reads as today, and its
// calendar opens at today.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(const Clock& clock, QWidget* parent = nullptr);
    QDate DateOrToday() const;
    bool IsEmpty() const;
    void SetDate(const QDate& date) { setDate(date); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Clock& clock_;
};

// "http://www.craigslist.org (International)" -> "http://www.craigslist.org"
std::string SiteHomeUrl(const std::string& entryText);

// Top-left corner that centres a window of the given size in the screen's
// available area; a window larger than the area keeps its top-left corner
// (and title bar) on screen.
QPoint CentredOnScreen(const QRect& available, const QSize& size);

class MainWindow : public QMainWindow, public IHarvestWindow, public IIntakeHost, public IPump {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // clock: today for the interval, the sites' date texts and the run stamp.
    explicit MainWindow(const Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Controls, named as the rest of the program knows them.
    QComboBox* cbxSite = nullptr;
    QComboBox* cbxInterval = nullptr;
    DateField* edtStart = nullptr;
    DateField* edtEnd = nullptr;
    QPushButton* btnGetData = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnSettings = nullptr;
    QPushButton* btnUpdates = nullptr;
    QPushButton* btnAbout = nullptr;
    QToolButton* btnBrowserHome = nullptr;
    QToolButton* btnBrowserBack = nullptr;
    QToolButton* btnBrowserFoward = nullptr;
    QToolButton* btnBrowserStop = nullptr;
    QToolButton* btnBrowserRefresh = nullptr;
    QLineEdit* edtAddress = nullptr;
    QPushButton* btnGo = nullptr;
    BrowserView* EmbeddedWB1 = nullptr;
    QSplitter* splitter = nullptr;
    QTableView* lvwItems = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnClearSelection = nullptr;
    QPushButton* btnDeleteSelected = nullptr;
    QPushButton* btnDeleteAll = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnOpenDetails = nullptr;
    QLabel* MainStatusPanel = nullptr;
    QLabel* stMode = nullptr;
    QLabel* spExported = nullptr;
    QLabel* panSecondary = nullptr;
    QProgressBar* MainGauge = nullptr;
    QTimer* tmrStartup = nullptr;

    // For profiling (the harvest benchmark); empty otherwise. The export
    // step is told when the row or line is handed over.
    WalkProfile profile;

    HarvestSession& Session() { return session_; }
    HarvestController& Controller() { return *controller_; }
    ResultsModel& Results() { return *results_; }
    HttpFetcher& Fetcher() { return *IdHTTP2_; }
    IMessageBox& msgMain() { return msgMain_; }

    // Handlers.
    void btnGetDataClick();
    void btnStopClick();
    void btnSettingsClick();
    void btnUpdatesClick();
    void btnAboutClick();
    void btnHelpClick();
    void cbxSiteChange();
    void cbxIntervalChange();
    void btnBrowserHomeClick();
    void btnBrowserBackClick();
    void btnBrowserFowardClick();
    void btnBrowserStopClick();
    void btnBrowserRefreshClick();
    void btnGoClick();
    void btnSelectAllClick();
    void btnClearSelectionClick();
    void btnDeleteSelectedClick();
    void btnDeleteAllClick();
    void btnExportClick();
    void btnOpenDetailsClick();
    void tmrStartupTimer();

    // IStatusBar
    void SetMainStatus(const QString& text) override;
    void SetGaugeMaximum(int maximum) override;
    int GaugeMaximum() const override;
    void SetGaugeValue(int value) override;
    // IHarvestWindow
    int SiteIndex() override;
    std::string AddressText() override;
    void SetExportedPanel(const QString& text) override;
    void RepaintResults() override;
    // IIntakeHost
    QDate StartDate() override;
    QDate EndDate() override;
    int AddResultRow(const LeadRecord& record) override;
    void SetSecondaryPanel(const QString& text) override;
    void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) override;
    // IPump
    void Pump() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    void FormClose();
    void RunUpdateCheck(bool silent);
    // The one error report for errors that escape a handler.
    void ReportError(const QString& message);

    const Clock& clock_;
    HarvestSession session_;
    MessageBox msgMain_{this};
    HttpFetcher* IdHTTP2_ = nullptr;
    ResultsModel* results_ = nullptr;
    std::unique_ptr<AutoExportWriter> autoExport_;
    std::unique_ptr<LeadIntake> intake_;
    HarvestController* controller_ = nullptr;
    bool shown_ = false;
    bool closing_ = false;
};

} // namespace tessaly
