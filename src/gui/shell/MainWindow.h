#pragma once
// The main window: composes the run bar, the browser with its bar, the
// results and the status bar, and wires them to the harvest core.

#include "core/harvest/HarvestEngine.h"
#include "core/host/WindowHost.h"
#include "core/toolkit/Clock.h"
#include "gui/shell/MessageBox.h"

#include <QMainWindow>

#include <memory>

class QTimer;

namespace tessaly {

class BrowserBar;
class BrowserView;
class LeadStore;
class ResultsCommandBar;
class ResultsModel;
class ResultsPanel;
class RunBar;
class SiteTeacher;
class StatusPanel;
class UpdatePacer;

// Top-left corner that centres a window of the given size in the screen's
// available area; a window larger than the area keeps its top-left corner
// (and title bar) on screen.
QPoint CentredOnScreen(const QRect& available, const QSize& size);

// The list commands pump events through the window as they go.
class MainWindow : public QMainWindow, private IPump {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // clock: today for the interval, the sites' date texts and the run stamp.
    explicit MainWindow(const Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    HarvestEngine& engine() { return *engine_; }
    HarvestSession& session() { return engine_->Session(); }
    // The guide of Teach Site, once it was started.
    SiteTeacher* teacher() { return teacher_; }
    // The rows of the list, with every row handed over so far.
    ResultsModel& results();
    // Shows a text in the status bar, as the harvest's messages are shown
    // (the program's start reports refused site definitions this way).
    void showStatus(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanels();
    void connectPanels();
    void connectEngine();
    void pushInterval();
    void prepare();
    void onFirstShow();
    void shutDown();

    void startHarvest();
    void stopHarvest();
    void openSettings();
    void checkForUpdates();
    void runStartupUpdateCheck();
    void runUpdateCheck(bool silent);
    void showAbout();
    void showSiteHome();
    void changeSite();
    // The lead store of the data folder, handed to the engine; one that
    // cannot be opened is told in the status bar and the window goes on
    // without it.
    void openLeadStore();
    // History: leads of earlier runs back into the list.
    void showHistory();
    // Teach Site: a new site made by pointing at its pages.
    void teachSite();
    void teachingFinished(const QString& key, const QString& listingAddress);

    void selectAll();
    void clearSelection();
    void deleteSelected();
    void deleteAll();
    void exportResults();
    void openDetails();

    // Brings everything held back for the screen up to date, before it is
    // read or the run it belongs to is over.
    void flushPending();
    void Pump() override;
    // The one error report for errors that escape a handler.
    void reportError(const QString& message);

    const Clock& clock_;
    MessageBox messages_{this};
    UpdatePacer* pacer_ = nullptr;
    RunBar* runBar_ = nullptr;
    BrowserBar* browserBar_ = nullptr;
    BrowserView* browser_ = nullptr;
    ResultsPanel* resultsPanel_ = nullptr;
    ResultsCommandBar* resultCommands_ = nullptr;
    StatusPanel* statusPanel_ = nullptr;
    QTimer* startupUpdateCheck_ = nullptr;
    SiteTeacher* teacher_ = nullptr;
    bool shown_ = false;

    HarvestEngine* engine_ = nullptr;
    std::unique_ptr<LeadStore> store_;
    QString storeProblem_;
};

} // namespace tessaly
