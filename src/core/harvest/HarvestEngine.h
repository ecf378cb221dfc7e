#pragma once
// The harvest engine: one object that owns a harvesting run and tells what
// happens in it. It assembles the pieces of a run (the session, the HTTP
// fetcher, the cookies it shares with the browser, the proxy of both, the
// pace between ads, lead intake and the controller's tick) and tears them
// down in one place. The window, tessaly-harvest and the harvest benchmark
// drive it (Start, Stop) and listen to its signals; none of them reads a
// status text to learn what happened.

#include "core/contacts/Contacts.h"
#include "core/harvest/FieldWatch.h"
#include "core/harvest/HarvestController.h"
#include "core/harvest/HarvestInterval.h"
#include "core/harvest/IBrowser.h"
#include "core/intake/HarvestHost.h"
#include "core/intake/HarvestSession.h"
#include "core/intake/LeadRecord.h"
#include "core/settings/AppSettings.h"
#include "core/sites/SiteContext.h"
#include "core/toolkit/Clock.h"
#include "core/web/WebFetcher.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessaly {

class AutoExportWriter;
class HttpFetcher;
class LeadIntake;
class LeadStore;
class SiteAdapter;

// One ad as intake left it.
struct HarvestedAd {
    // The fields as they went to the results list or the export (a row's
    // Date Posted in the short date format where the date was read).
    LeadRecord record;
    // The posting date read from the ad's own text; invalid when the site
    // gives none or it could not be read (dateUnreadable).
    QDate date;
    bool dateUnreadable = false;
    LeadFate fate = LeadFate::Row;
    // The CSV line of an exported ad.
    std::string exportLine;
    // True when the ad was not in the lead store before this run; without a
    // store, true for every ad.
    bool firstSeen = true;
    // The e-mail addresses and phone numbers the parse without clean-up
    // finds in the ad (the record's own when the run parses without
    // clean-up); filled only for an engine told SetKeepsContactsAsFound.
    Contacts asFound;
};

// What a run did so far; reset when a run starts (not when it resumes).
struct RunCounts {
    int listingPages = 0;    // listing pages walked
    int adsSeen = 0;         // ads that reached intake
    int rows = 0;            // ads shown in the results list
    int exported = 0;        // ads written to the automatic export
    int duplicates = 0;      // ads shown before
    int outsideInterval = 0; // ads posted after the interval, or the one before it that ended the run
    int failedFetches = 0;   // details pages that could not be fetched
    int unreadableDates = 0; // ads kept although their date could not be read
    int newLeads = 0;        // leads added to the lead store in this run
    int alreadyStored = 0;   // ads passed over unfetched as in the lead store from an earlier run (only new leads)
};

enum class RunOutcome { Completed, Stopped, Failed };

struct RunResult {
    RunOutcome outcome = RunOutcome::Completed;
    // Why a failed run failed.
    QString reason;
    RunCounts counts;
    // Fields that came back empty for most of the run's ads (FieldWatch).
    std::vector<FieldGap> fieldGaps;
};

class HarvestEngine : public QObject, private IRunHost, private IIntakeHost, private IPump, private IWebFetcher {
    Q_OBJECT
public:
    enum class State { Idle, Running, Paused, Stopping };
    Q_ENUM(State)

    // settings are read live (the pace, the export mode and folder, the
    // proxy on the next request, the lead clean-up for each listing page);
    // clock: today for the interval and the sites' date texts, and the run
    // stamp.
    HarvestEngine(IBrowser& browser, const AppSettings& settings, const Clock& clock = Clock::System(),
                  QObject* parent = nullptr);
    ~HarvestEngine() override;

    // The site of the next page walked; read afresh for every page.
    void SetSite(const SiteAdapter& site);
    const SiteAdapter* CurrentSite() const { return site_; }
    // The interval, read afresh for every ad: a change during a run takes
    // effect at the next ad.
    void SetInterval(const HarvestInterval& interval) { interval_ = interval; }
    const HarvestInterval& Interval() const { return interval_; }
    // Where the browser is, as the user sees it (the window's address
    // field); without one, the address the browser itself reports.
    void SetAddressSource(std::function<std::string()> source) { addressSource_ = std::move(source); }
    // In automatic-export mode every ad is appended to the export file of the
    // settings' folder; a program that writes the exported ads itself (from
    // adHarvested) turns the file off.
    void SetWritesExportFile(bool writes) { writesExportFile_ = writes; }
    // Ads this answers true for are passed over before their details page is
    // fetched (a resumed command-line run's ads already in its output).
    void SetSkipAd(std::function<bool(const std::string& detailsUrl)> skip) { skipAd_ = std::move(skip); }
    // Every ad also carries the contacts as the parse without clean-up
    // finds them (HarvestedAd::asFound): with clean-up, a second parse of
    // each details page. Off by default (the window has no use for them).
    void SetKeepsContactsAsFound(bool keeps) { keepsAsFound_ = keeps; }
    // The run completes after this many listing pages; 0: no limit.
    void SetPageLimit(int pages) { pageLimit_ = pages; }
    // The lead store every run and every listed, exported or duplicate ad is
    // recorded in (not owned; null, or one that did not open: none). A store
    // that fails during a run is told (leadStoreFailed, and beside the
    // completion text) and not written again in that run.
    void SetLeadStore(LeadStore* store) { store_ = store; }
    LeadStore* Store() const { return store_; }
    // Only new leads: ads in the store from an earlier run are passed over
    // before their details page is fetched; read for every listing page.
    // Without an open store every ad is new.
    void SetNewOnly(bool newOnly) { newOnly_ = newOnly; }
    bool NewOnly() const { return newOnly_; }
    // Whether the current or last run is being recorded in the store.
    bool IsRecording() const { return storeRun_ != 0; }
    // For profiling (the harvest benchmark); empty otherwise.
    WalkProfile& Profile() { return profile_; }

    State CurrentState() const { return state_; }
    // Whether the run polls the browser for its next listing page, and
    // whether it counts down a wait the site named.
    bool IsPolling() const { return controller_->TickTimer().isActive(); }
    bool IsCountingDown() const { return controller_->CountdownTimer().isActive(); }
    const RunCounts& Counts() const { return counts_; }
    // The listing page the run sent the browser to last; empty before the
    // first next page.
    QString AwaitedPage() const { return QString::fromStdString(session_.LastNextUrl); }
    // The seen-ads list lives on across runs; the results list's commands
    // forget the ads they delete from it.
    HarvestSession& Session() { return session_; }
    // The program's HTTP client (the update check downloads through it).
    HttpFetcher& Fetcher() { return *fetcher_; }

public slots:
    // Get Data: starts a run, or resumes a paused one.
    void Start();
    // Sends the browser to a first listing page and starts a run there.
    void StartAt(const QString& firstPage);
    // The Stop button: ends the run, a paused one too.
    void Stop();
    // Ends the run as failed, for a reason of the program's (an output that
    // cannot be written): stops it and tells the reason.
    void Abort(const QString& reason);
    // The settings changed: the browser follows the new proxy (the fetcher
    // reads the settings on every request).
    void ApplySettings();
    // The program closes: nothing more is read, fetched or navigated, and
    // no timer of the run fires again.
    void Shutdown();

signals:
    void stateChanged(tessaly::HarvestEngine::State state);
    // A fresh run began (not a resumed one), with its stamp.
    void runStarted(const QString& runStamp);
    // A complete listing page is walked now, and was walked.
    void listingPageStarted(const QString& address);
    void listingPageHarvested(const QString& address, int adsFound);
    // The browser could not load the page the run waits for; the run goes
    // on waiting (the user may fix the address).
    void listingPageFailed(const QString& address, const QString& reason);
    // Every ad intake decided on, with the counts so far.
    void adHarvested(const tessaly::HarvestedAd& ad, const tessaly::RunCounts& counts);
    // A details page that could not be fetched (not a refusal): the run
    // goes on with the next ad.
    void adFetchFailed(const QString& url, const QString& reason);
    // The transfer in progress: value out of maximum (0: unknown length).
    void transferProgress(int value, int maximum);
    // The run waits on an ad the site refused; secondsLeft counts down a
    // wait the site named (told every second), -1 when a person has to
    // pass the site's check in the browser and press Get Data.
    void paused(const tessaly::SiteBlock& block, int secondsLeft);
    // A message for the user (the window's status bar).
    void message(const QString& text);
    // An error escaped the run: it halts until Stop.
    void errorOccurred(const QString& message);
    // The lead store failed (locked by another program, damaged, full): the
    // run goes on without recording.
    void leadStoreFailed(const QString& reason);
    void finished(const tessaly::RunResult& result);

private:
    // IStatusBar, IRunHost
    void SetMainStatus(const QString& text) override;
    void SetGaugeMaximum(int maximum) override;
    int GaugeMaximum() const override { return gaugeMaximum_; }
    void SetGaugeValue(int value) override;
    const SiteAdapter* Site() override { return site_; }
    std::string AddressText() override;
    void RunStarted() override;
    void ListingPageFailed(const std::string& address, const QString& reason) override;
    void RunPaused(const PausePoint& point, std::optional<int> secondsLeft) override;
    void RunCompleted() override;
    // IIntakeHost
    void LeadArriving(const LeadRecord& record, const ISiteDates& site) override;
    QDate StartDate() override;
    QDate EndDate() override;
    void AddResultRow(const LeadRecord& record) override;
    void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) override;
    void LeadDecided(const LeadRecord& record, LeadFate fate) override;
    // IPump
    void Pump() override;
    // IWebFetcher: the fetcher, with failures told
    bool GetWebResource(const std::string& url, std::string& body) override;
    FetchResponse LastResponse() const override;

    void WalkListingPage(const SiteAdapter& site, const std::string& pageText);
    void Finish(RunOutcome outcome, const QString& reason = QString());
    // The store's side of a run: its start, a failure, its end.
    void BeginStoredRun();
    void StoreFailed();
    void EndStoredRun(RunOutcome outcome, const QString& reason);
    bool SkipsStoredAd(const std::string& detailsUrl);
    // The one place the state is written: derived from the session.
    void UpdateState();

    IBrowser& browser_;
    const AppSettings& settings_;
    const Clock& clock_;
    HarvestSession session_;
    HttpFetcher* fetcher_ = nullptr;
    std::unique_ptr<LeadIntake> intake_;
    std::unique_ptr<AutoExportWriter> exportFile_;
    HarvestController* controller_ = nullptr;

    const SiteAdapter* site_ = nullptr;
    FieldWatch fieldWatch_;
    HarvestInterval interval_;
    std::function<std::string()> addressSource_;
    std::function<bool(const std::string&)> skipAd_;
    bool writesExportFile_ = true;
    bool keepsAsFound_ = false;
    Contacts fetchedAsFound_; // the ad of the latest details parse
    int pageLimit_ = 0;
    WalkProfile profile_;
    LeadStore* store_ = nullptr;
    bool newOnly_ = false;
    std::int64_t storeRun_ = 0; // the run's id in the store; 0: not recorded
    QString storeFailure_;      // why the store failed in this run

    State state_ = State::Idle;
    bool runActive_ = false; // between runStarted and finished
    bool stopping_ = false;  // inside Stop()
    bool shutDown_ = false;
    RunCounts counts_;
    int gaugeMaximum_ = 100;
    int gaugeValue_ = 0;
    QString lastMessage_;
    HarvestedAd arriving_;
};

} // namespace tessaly
