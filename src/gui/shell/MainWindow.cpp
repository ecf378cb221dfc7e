/*
 * Builds the main window around one HarvestEngine: run bar, browser bar, the browser over the
 * results list, a results command bar and a status bar. The constructor builds the panels, creates
 * the engine and lead store, wires the panels, then loads the first site and the settings, in that
 * order because each step uses what the one before made. Results and status updates go through an
 * UpdatePacer that holds them back during a run. flushPending pushes them out before anything
 * reads the list, and when the engine goes idle, pauses or finishes.
 */
#include "gui/shell/MainWindow.h"

#include "core/results/ExportWriter.h"
#include "core/results/ResultsCommands.h"
#include "core/results/ResultsModel.h"
#include "core/settings/AppSettings.h"
#include "core/settings/SettingsStore.h"
#include "core/sites/SiteRegistry.h"
#include "core/store/LeadStore.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/update/ProductInfo.h"
#include "core/update/UpdateCheck.h"
#include "core/web/HttpFetcher.h"
#include "gui/browser/BrowserView.h"
#include "gui/results/ResultsExport.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/AboutDialog.h"
#include "gui/shell/BrowserBar.h"
#include "gui/shell/HistoryDialog.h"
#include "gui/shell/ResultsCommandBar.h"
#include "gui/shell/ResultsPanel.h"
#include "gui/shell/RunBar.h"
#include "gui/shell/StatusPanel.h"
#include "gui/shell/UpdatePacer.h"
#include "gui/teach/SiteTeacher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tessaly {

// Places a window of the given size in the middle of the available area, but never past its left
// or top edge. For a 1920 by 1040 area at the origin and a 1008 by 700 window, the centres are
// (959, 519) and (503, 349), giving (456, 170). A window 2000 wide would get x = -40, which is
// raised to 0.
QPoint CentredOnScreen(const QRect& available, const QSize& size)
{
    const QPoint centred = available.center() - QRect(QPoint(), size).center();
    return QPoint(std::max(centred.x(), available.left()), std::max(centred.y(), available.top()));
}

MainWindow::MainWindow(QWidget* parent) : MainWindow(Clock::System(), parent) {}

// The clock is held by reference and reaches the run bar, the engine, the history dialog's today
// and the site teacher, so it must outlive the window.
MainWindow::MainWindow(const Clock& clock, QWidget* parent) : QMainWindow(parent), clock_(clock)
{
    buildPanels();
    connectEngine();
    connectPanels();
    prepare();
}

MainWindow::~MainWindow()
{
    engine_->Shutdown();
    // The store goes before the engine (a member, the engine a child).
    engine_->SetLeadStore(nullptr);
}

// ---- panels -------------------------------------------------------------------

void MainWindow::buildPanels()
{
    // The pacer comes first because the results panel and the status panel take it by reference.
    pacer_ = new UpdatePacer(this);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 0);
    outer->setSpacing(4);

    runBar_ = new RunBar(clock_, central);
    runBar_->setObjectName(QStringLiteral("runBar"));
    outer->addWidget(runBar_);

    browserBar_ = new BrowserBar(central);
    browserBar_->setObjectName(QStringLiteral("browserBar"));
    outer->addWidget(browserBar_);

    // The browser over the results, with a splitter between them.
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("browserOverResults"));
    splitter->setHandleWidth(10);
    splitter->setChildrenCollapsible(false);
    browser_ = new BrowserView(splitter);
    browser_->setObjectName(QStringLiteral("browser"));
    browser_->setMinimumHeight(10);
    resultsPanel_ = new ResultsPanel(*pacer_, splitter);
    resultsPanel_->setObjectName(QStringLiteral("resultsPanel"));
    splitter->addWidget(browser_);
    splitter->addWidget(resultsPanel_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    outer->addWidget(splitter, 1);

    resultCommands_ = new ResultsCommandBar(central);
    resultCommands_->setObjectName(QStringLiteral("resultCommands"));
    outer->addWidget(resultCommands_);
    setCentralWidget(central);

    statusPanel_ = new StatusPanel(*pacer_, this);
    setStatusBar(statusPanel_);

    // The height adds the status bar's own height to 641. The splitter sizes take fixed amounts
    // off that same 641, leaving 249 pixels for the browser and 217 for the results.
    resize(1008, 641 + statusPanel_->sizeHint().height());
    splitter->setSizes({641 - 78 - 48 - 39 - 217 - 10, 217});

    // A single-shot 100 ms timer, started on the first show, runs the silent update check later
    // from the event loop.
    startupUpdateCheck_ = new QTimer(this);
    startupUpdateCheck_->setInterval(100);
    startupUpdateCheck_->setSingleShot(true);
}

void MainWindow::connectPanels()
{
    connect(runBar_, &RunBar::startHarvestClicked, this, &MainWindow::startHarvest);
    connect(runBar_, &RunBar::stopHarvestClicked, this, &MainWindow::stopHarvest);
    connect(runBar_, &RunBar::settingsClicked, this, &MainWindow::openSettings);
    connect(runBar_, &RunBar::updateCheckClicked, this, &MainWindow::checkForUpdates);
    connect(runBar_, &RunBar::aboutClicked, this, &MainWindow::showAbout);
    connect(runBar_, &RunBar::siteChosen, this, &MainWindow::changeSite);
    connect(runBar_, &RunBar::historyClicked, this, &MainWindow::showHistory);
    connect(runBar_, &RunBar::teachSiteClicked, this, &MainWindow::teachSite);

    connect(browserBar_, &BrowserBar::homeClicked, this, &MainWindow::showSiteHome);
    connect(browserBar_, &BrowserBar::backClicked, browser_, &BrowserView::GoBack);
    connect(browserBar_, &BrowserBar::forwardClicked, browser_, &BrowserView::GoForward);
    // Stop also drops the gauge to 0 at once.
    connect(browserBar_, &BrowserBar::stopClicked, this, [this] {
        browser_->StopLoading();
        statusPanel_->setGaugeValue(0);
    });
    connect(browserBar_, &BrowserBar::reloadClicked, browser_, &BrowserView::RefreshPage);
    // Go navigates to whatever the address field holds, and each finished navigation writes the
    // browser's address back into the field.
    connect(browserBar_, &BrowserBar::goClicked, this, [this] { browser_->Navigate(browserBar_->addressText()); });
    connect(browser_, &BrowserView::NavigateComplete, browserBar_, &BrowserBar::setAddressText);
    connect(browser_, &BrowserView::ProgressChange, this, [this](int value) {
        // The fetcher leaves its last transfer's length as the maximum;
        // page percentages are shown against 100 again.
        statusPanel_->setGaugeMaximum(100);
        statusPanel_->setGaugeValue(value);
    });

    connect(resultCommands_, &ResultsCommandBar::selectAllClicked, this, &MainWindow::selectAll);
    connect(resultCommands_, &ResultsCommandBar::clearSelectionClicked, this, &MainWindow::clearSelection);
    connect(resultCommands_, &ResultsCommandBar::deleteSelectedClicked, this, &MainWindow::deleteSelected);
    connect(resultCommands_, &ResultsCommandBar::deleteAllClicked, this, &MainWindow::deleteAll);
    connect(resultCommands_, &ResultsCommandBar::exportClicked, this, &MainWindow::exportResults);
    connect(resultCommands_, &ResultsCommandBar::openDetailsClicked, this, &MainWindow::openDetails);

    connect(startupUpdateCheck_, &QTimer::timeout, this, &MainWindow::runStartupUpdateCheck);
}

void MainWindow::prepare()
{
    ClearUrlCache();
    // Starts on the registry's first site. At(0) is dereferenced without a check, so the registry
    // must hold at least one site.
    runBar_->setSiteIndex(0);
    engine_->SetSite(*SiteRegistry::At(0));
    pushInterval();
    // A settings load failure is shown as a warning, and startup goes on with the record as it
    // stood. ApplySettings runs after the load either way, so the engine sees whatever the record
    // then holds.
    try {
        LoadSettings(TheAppSettings(), SettingsFilePath());
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
    statusPanel_->setModeText(ModeText(TheAppSettings()));
    engine_->ApplySettings();
    setWindowTitle(QString::fromUtf8(ProductName) + QLatin1Char(' ') + QString::fromUtf8(ProductVersion));
    // storeProblem_ was set by openLeadStore during connectEngine, so a store that failed to open
    // is reported here.
    if (!storeProblem_.isEmpty())
        statusPanel_->setMainStatus(storeProblem_);
}

void MainWindow::showStatus(const QString& text)
{
    statusPanel_->setMainStatus(text);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shown_ limits the centring and the first navigation to the first show; a later show after a
    // hide skips them.
    if (!shown_) {
        shown_ = true;
        // Opens centred at its designed size rather than wherever the
        // window manager would put it.
        if (QScreen* s = screen())
            move(CentredOnScreen(s->availableGeometry(), frameGeometry().size()));
        onFirstShow();
    }
}

void MainWindow::onFirstShow()
{
    // The home page loads only on the first show, not in the constructor. Held-back items are
    // flushed and queued events handled once before the update timer starts.
    browser_->Navigate(runBar_->siteHomeUrl());
    statusPanel_->setItemsText(ItemsText(results().Count()));
    flushPending();
    Pump();
    startupUpdateCheck_->start();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // shutDown runs before the base close handling. It is also reached when the update check
    // closes the window through close().
    shutDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::shutDown()
{
    // The startup timer stops first, so a check that has not yet run cannot start during shutdown.
    // Then the engine stops, the gauge empties, and held-back updates are shown and processed.
    startupUpdateCheck_->stop();
    engine_->Shutdown();
    statusPanel_->setGaugeValue(0);
    flushPending();
    Pump();
}

void MainWindow::flushPending()
{
    pacer_->flushNow();
}

void MainWindow::reportError(const QString& message)
{
    messages_.Show(message, IMessageBox::Warning, IMessageBox::Ok);
}

ResultsModel& MainWindow::results()
{
    // Any caller that reads the model through results() sees the rows the pacer was still holding.
    flushPending();
    return resultsPanel_->model();
}

// ---- run bar ------------------------------------------------------------------

void MainWindow::startHarvest()
{
    engine_->Start();
}

void MainWindow::stopHarvest()
{
    engine_->Stop();
    // The last transfer may have left the maximum at 0 (unknown length),
    // which draws a busy gauge: a stopped run shows an empty one.
    statusPanel_->resetGauge();
    flushPending();
}

void MainWindow::runStartupUpdateCheck()
{
    startupUpdateCheck_->stop();
    // true runs the check silently; the run bar's update button passes false.
    runUpdateCheck(true);
}

void MainWindow::checkForUpdates()
{
    runUpdateCheck(false);
}

void MainWindow::runUpdateCheck(bool silent)
{
    try {
        UpdateCheckHost host;
        // The description is fetched even while a stopped harvest keeps the
        // stop flag set: a user who pressed Stop still gets a real check.
        host.downloadFile = [this](const std::string& url, const std::string& path, QString& failure) {
            return engine_->Fetcher().DownloadFile(url, path, false, &failure);
        };
        host.msg = &messages_;
        host.programDir = QCoreApplication::applicationDirPath().toStdString();
        host.closeMainWindow = [this] { close(); };
        CheckForUpdates(silent, host);
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(e.what()));
    }
}

void MainWindow::openSettings()
{
    // The mode text and the engine's settings are refreshed whatever the dialog's outcome. The
    // record may hold new values even when writing the file failed.
    RunSettingsDialog(this, TheAppSettings(), SettingsFilePath(), messages_);
    statusPanel_->setModeText(ModeText(TheAppSettings()));
    engine_->ApplySettings();
}

void MainWindow::showAbout()
{
    // The dialog is modal and lives on the stack; its link opens through OpenUrlInBrowser.
    AboutDialog about(this, [](const QString& url) { OpenUrlInBrowser(url.toStdString()); });
    about.exec();
}

void MainWindow::changeSite()
{
    // Clears the page, waits 500 ms, then loads the chosen site's home. The engine's own site is
    // switched by the separate siteChanged connection.
    browser_->Navigate("about:blank");
    WaitMs(500);
    showSiteHome();
}

void MainWindow::showSiteHome()
{
    browser_->Navigate(runBar_->siteHomeUrl());
}

// ---- result commands ----------------------------------------------------------
// Each reads the list, so the rows held back go in first.

void MainWindow::selectAll()
{
    flushPending();
    SelectAll(resultsPanel_->model(), resultsPanel_->selection(), *this);
}

void MainWindow::clearSelection()
{
    flushPending();
    ClearSelection(resultsPanel_->model(), resultsPanel_->selection(), *this);
}

void MainWindow::deleteSelected()
{
    flushPending();
    // The flush after the command shows the changed list and counts at once instead of leaving
    // them held back.
    DeleteSelected(resultsPanel_->model(), resultsPanel_->selection(), engine_->Session(), *this, messages_,
                   [this](const QString& text) { statusPanel_->setItemsText(text); });
    flushPending();
}

void MainWindow::deleteAll()
{
    flushPending();
    DeleteAll(resultsPanel_->model(), engine_->Session(), *this, messages_,
              [this](const QString& text) { statusPanel_->setItemsText(text); });
    flushPending();
}

void MainWindow::exportResults()
{
    flushPending();
    ExportResults(this, resultsPanel_->model(), messages_,
                  [this](const QString& text) { statusPanel_->setExportedText(text); });
    flushPending();
}

void MainWindow::openDetails()
{
    flushPending();
    OpenDetails(resultsPanel_->model(), resultsPanel_->selection(), messages_,
                [](const std::string& url) { return OpenUrlInBrowser(url); });
}

// ==== Harvest engine wiring ===================================================
// The one place the window meets the harvest: the engine is built and its
// events are handed to the panels, which hold them back for the pacer while
// a run goes on.

void MainWindow::connectEngine()
{
    // The engine is a child of the window and works on the browser, the shared settings record and
    // the clock.
    engine_ = new HarvestEngine(*browser_, TheAppSettings(), clock_, this);
    // Whenever the engine asks for an address, it gets the address field's current text.
    engine_->SetAddressSource([this] { return browserBar_->addressText(); });
    // The store is opened before any signal can start a run, so the engine has a store, or none,
    // from the beginning.
    openLeadStore();
    connect(runBar_, &RunBar::onlyNewLeadsChanged, engine_, &HarvestEngine::SetNewOnly);
    connect(engine_, &HarvestEngine::leadStoreFailed, statusPanel_, &StatusPanel::setMainStatus);
    connect(runBar_, &RunBar::intervalChanged, this, &MainWindow::pushInterval);
    // The run reads the site afresh for every page.
    connect(runBar_, &RunBar::siteChanged, this, [this](int index) {
        // An index with no registry site is ignored, and the engine keeps its previous site.
        if (const SiteAdapter* site = SiteRegistry::At(index))
            engine_->SetSite(*site);
    });

    connect(engine_, &HarvestEngine::message, statusPanel_, &StatusPanel::setMainStatus);
    connect(engine_, &HarvestEngine::transferProgress, this, [this](int value, int maximum) {
        statusPanel_->setGaugeMaximum(maximum);
        statusPanel_->setGaugeValue(value);
    });
    connect(engine_, &HarvestEngine::runStarted, this,
            [this] { statusPanel_->setExportedText(QStringLiteral("0 exported items")); });
    connect(engine_, &HarvestEngine::listingPageStarted, resultsPanel_, &ResultsPanel::refresh);
    connect(engine_, &HarvestEngine::adHarvested, this, [this](const HarvestedAd& ad, const RunCounts&) {
        // Only the Row and Exported fates change the display; any other fate is ignored here.
        // appendRow's third argument is true only when the ad was first seen while the engine is
        // recording, and its result feeds the items text.
        if (ad.fate == LeadFate::Row)
            statusPanel_->setItemsText(
                ItemsText(resultsPanel_->appendRow(ad.record, ad.date, ad.firstSeen && engine_->IsRecording())));
        else if (ad.fate == LeadFate::Exported)
            statusPanel_->setExportedText(ExportedText(engine_->Session().ExportedCount));
    });
    connect(engine_, &HarvestEngine::errorOccurred, this, &MainWindow::reportError);
    // Outside a run nothing is held back: whatever comes after a run's end
    // (its last rows and counts, its final status) is shown at once.
    connect(engine_, &HarvestEngine::finished, this, &MainWindow::flushPending);
    connect(engine_, &HarvestEngine::stateChanged, this, [this](HarvestEngine::State state) {
        if (state == HarvestEngine::State::Idle)
            flushPending();
        // A site is taught between runs only.
        runBar_->setTeachAvailable(state == HarvestEngine::State::Idle);
    });
    // During a run messages stay paced; once the engine is idle, each message is flushed so it
    // appears at once.
    connect(engine_, &HarvestEngine::message, this, [this] {
        if (engine_->CurrentState() == HarvestEngine::State::Idle)
            flushPending();
    });
    // A paused run waits for the user: what it says is shown at once.
    connect(engine_, &HarvestEngine::paused, this, &MainWindow::flushPending);
}

void MainWindow::openLeadStore()
{
    // On failure the error text is kept in storeProblem_ and the store is dropped, so store_ stays
    // null. The engine gets no store and the run bar is told; showHistory then only repeats the
    // problem.
    store_ = std::make_unique<LeadStore>();
    if (store_->Open(LeadStore::DefaultPath())) {
        engine_->SetLeadStore(store_.get());
        return;
    }
    storeProblem_ = store_->Error();
    store_.reset();
    runBar_->setLeadStoreProblem(storeProblem_);
}

void MainWindow::showHistory()
{
    if (!store_) {
        statusPanel_->setMainStatus(storeProblem_);
        return;
    }
    // The registry's sites, then any other the store holds leads of.
    std::vector<std::pair<std::string, QString>> sites;
    for (const SiteAdapter* site : SiteRegistry::All())
        sites.emplace_back(site->Key(), QString::fromUtf8(site->Name()));
    // Store keys the registry does not know are offered with the key itself as the name.
    for (const std::string& key : store_->SiteKeys())
        if (!SiteRegistry::ByKey(key))
            sites.emplace_back(key, QString::fromStdString(key));
    HistoryDialog dialog(sites, clock_.Today(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Held-back rows go in before the stored ones are appended.
    flushPending();
    bool ok = false;
    const std::vector<StoredLead> leads = store_->Leads(dialog.Filter(), &ok);
    if (!ok) {
        statusPanel_->setMainStatus(store_->Error());
        return;
    }
    // As rows of an earlier run: shown, so a run takes them as duplicates,
    // and the list's commands forget them as they delete them.
    for (const StoredLead& lead : leads) {
        engine_->Session().Remember(lead.record.DetailsUrl);
        resultsPanel_->appendRow(lead.record, lead.posted);
    }
    flushPending();
    statusPanel_->setItemsText(ItemsText(results().Count()));
    statusPanel_->setMainStatus(
        QStringLiteral("%1 leads of earlier runs brought back into the list.").arg(leads.size()));
}

void MainWindow::teachSite()
{
    // Ignored unless the engine is idle, matching the teach availability that each state change
    // sets on the run bar.
    if (engine_->CurrentState() != HarvestEngine::State::Idle)
        return;
    // The teacher is made on first use and reused afterwards, so its finished signal is connected
    // only once.
    if (!teacher_) {
        teacher_ = new SiteTeacher(*browser_, engine_->Fetcher(), messages_, clock_, this);
        connect(teacher_, &SiteTeacher::finished, this, &MainWindow::teachingFinished);
    }
    // A stopped run leaves the stop flag up, and the fetcher sends nothing
    // while it is.
    engine_->Session().StopRequested = false;
    runBar_->setTeaching(true);
    teacher_->Start();
}

void MainWindow::teachingFinished(const QString& key, const QString& listingAddress)
{
    runBar_->setTeaching(false);
    // The fetcher's last words go first, so they do not cover this.
    flushPending();
    // An empty key means the teaching was cancelled. The browser goes back to the listing address
    // only when one was given and the browser is not already there.
    if (key.isEmpty()) {
        // Back where the teaching started, when it had opened an ad.
        if (!listingAddress.isEmpty() && browser_->url().toString() != listingAddress)
            browser_->Navigate(listingAddress.toStdString());
        statusPanel_->setMainStatus(QStringLiteral("Teaching the site was cancelled; nothing was saved."));
        flushPending();
        return;
    }
    // The run bar's list is reloaded so the new site is in it before its index is looked up and
    // chosen. The engine takes the site only when the registry has one at that index.
    runBar_->reloadSites();
    const int index = SiteRegistry::IndexOf(key.toStdString());
    runBar_->setSiteIndex(index);
    if (const SiteAdapter* site = SiteRegistry::At(index))
        engine_->SetSite(*site);
    // Back on the listing page, ready for Get Data.
    browser_->Navigate(listingAddress.toStdString());
    const auto* site = SiteRegistry::At(index);
    // The message names the site as the registry has it, or falls back to the key when the index
    // has no site.
    statusPanel_->setMainStatus(QStringLiteral("The site %1 was saved and chosen: press Get Data to harvest it.")
                                    .arg(site ? QString::fromUtf8(site->Name()) : key));
    flushPending();
}

void MainWindow::pushInterval()
{
    // An empty field reads as the day it is read on.
    engine_->SetInterval(HarvestInterval(runBar_->chosenStartDate(), runBar_->chosenEndDate()));
}

// ==== end of the harvest engine wiring =========================================

void MainWindow::Pump()
{
    // Handles the events already queued and returns; it does not wait for new ones.
    QCoreApplication::processEvents();
}

} // namespace tessaly
