/*
 * Ties together an HTTP fetcher, lead intake, an export writer and a HarvestController, and serves
 * as the host each of them calls back, turning those calls into Qt signals. Start, StartAt, Stop
 * and Abort drive the controller, which hands each complete listing page back through its hooks to
 * WalkListingPage. The site then runs the page, and intake reports every ad through LeadArriving
 * followed by LeadDecided. Per-run counts live in counts_ and, when a lead store is open, in a
 * stored run that RunStarted opens and Finish or Shutdown closes.
 */
#include "core/harvest/HarvestEngine.h"

#include "core/intake/LeadIntake.h"
#include "core/results/ExportWriter.h"
#include "core/sites/SiteAdapter.h"
#include "core/store/LeadStore.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/web/HttpFetcher.h"

#include <QCoreApplication>

#include <utility>

namespace tessaly {

HarvestEngine::HarvestEngine(IBrowser& browser, const AppSettings& settings, const Clock& clock, QObject* parent)
    : QObject(parent), browser_(browser), settings_(settings), clock_(clock)
{
    // The fetcher is built with the session's StopRequested flag, so a Stop is seen inside its
    // transfers.
    fetcher_ = new HttpFetcher(settings_, session_.StopRequested, *this, *this, this);
    intake_ = std::make_unique<LeadIntake>(session_, settings_, static_cast<IIntakeHost&>(*this), clock_);
    exportFile_ = std::make_unique<AutoExportWriter>();
    // Before the browser loads a page of the run: it sees every cookie.
    browser_.ShareCookies(*fetcher_->CookieJar());
    browser_.UseProxy(settings_);

    HarvestController::Hooks hooks;
    hooks.parseListingPage = [this](const SiteAdapter& site, const std::string& page) { WalkListingPage(site, page); };
    hooks.disconnectHttp = [this] { fetcher_->Disconnect(); };
    hooks.waitMs = [](int ms) { WaitMs(ms); };
    // Finish does nothing without an active run, so an error outside a run is only emitted, not
    // reported as a run outcome.
    hooks.reportError = [this](const QString& text) {
        emit errorOccurred(text);
        Finish(RunOutcome::Failed, text);
    };
    // settings_ is read at each call, not copied here.
    hooks.delayBetweenAdsMs = [this] { return settings_.DelayBetweenAdsMs; };
    controller_ = new HarvestController(session_, browser_, *this, *this, std::move(hooks), this, clock_);
}

HarvestEngine::~HarvestEngine()
{
    // Shutdown guards itself with shutDown_, so an earlier explicit call makes this one a no-op.
    Shutdown();
}

void HarvestEngine::SetSite(const SiteAdapter& site)
{
    site_ = &site;
}

// ---- driving ----------------------------------------------------------------

void HarvestEngine::Start()
{
    // Once shut down, neither Start nor StartAt does anything.
    if (shutDown_)
        return;
    controller_->Start();
    UpdateState();
}

void HarvestEngine::StartAt(const QString& firstPage)
{
    if (shutDown_)
        return;
    // The browser is sent to the first page before the controller starts polling it.
    browser_.Navigate(firstPage.toStdString());
    Start();
}

void HarvestEngine::Stop()
{
    // Captured before the controller stops, so the Stopping state and the Stopped outcome apply
    // only to a run that was active.
    const bool wasActive = runActive_;
    // Stopping pumps events (the browser, the fetcher's abort): told as
    // such until it is over.
    stopping_ = wasActive;
    UpdateState();
    controller_->Stop();
    stopping_ = false;
    // Finish checks runActive_ itself, so a run that already finished during the controller's Stop
    // keeps its own outcome.
    if (wasActive)
        Finish(RunOutcome::Stopped);
    UpdateState();
}

void HarvestEngine::Abort(const QString& reason)
{
    const bool wasActive = runActive_;
    // Unlike Stop, no Stopping state is shown; the reason is emitted as a message before finished
    // carries it as a failure.
    controller_->Stop();
    emit message(reason);
    if (wasActive)
        Finish(RunOutcome::Failed, reason);
    UpdateState();
}

void HarvestEngine::ApplySettings()
{
    browser_.UseProxy(settings_);
}

void HarvestEngine::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // The flags are set directly rather than through the controller. Stopping both timers first
    // means no tick or countdown can run during teardown.
    controller_->TickTimer().stop();
    controller_->CountdownTimer().stop();
    session_.StopRequested = true;
    session_.Running = false;
    session_.Paused.reset();
    browser_.StopLoading();
    fetcher_->Disconnect();
    if (runActive_)
        EndStoredRun(RunOutcome::Stopped, QString());
    runActive_ = false;
    UpdateState();
}

// ---- the lead store -------------------------------------------------------------

void HarvestEngine::BeginStoredRun()
{
    // Zero means no stored run, so a missing or closed store leaves the run unrecorded. Clearing
    // storeFailure_ lets a new run report its own failure.
    storeRun_ = 0;
    storeFailure_.clear();
    if (!store_ || !store_->IsOpen())
        return;
    StoreRunStart run;
    run.siteKey = site_ ? site_->Key() : "";
    run.startAddress = AddressText();
    run.everyAd = settings_.ExportAutomatic;
    // The date interval is recorded only for a run that does not take every ad.
    if (!run.everyAd) {
        run.intervalStart = StartDate();
        run.intervalEnd = EndDate();
    }
    run.newOnly = newOnly_;
    run.started = clock_.Now();
    storeRun_ = store_->BeginRun(run);
    // A zero run id from BeginRun counts as a store failure.
    if (!storeRun_)
        StoreFailed();
}

void HarvestEngine::StoreFailed()
{
    // Zeroing storeRun_ stops all further recording in this run, and the early return reports only
    // the first failure of a run.
    storeRun_ = 0;
    if (!storeFailure_.isEmpty())
        return;
    storeFailure_ = store_->Error() + QStringLiteral(" The run goes on without recording its leads.");
    emit leadStoreFailed(storeFailure_);
}

void HarvestEngine::EndStoredRun(RunOutcome outcome, const QString& reason)
{
    if (!storeRun_)
        return;
    StoreRunEnd end;
    end.ended = clock_.Now();
    // Any outcome other than Completed or Stopped is stored as "failed".
    end.outcome = outcome == RunOutcome::Completed ? "completed"
                  : outcome == RunOutcome::Stopped ? "stopped"
                                                   : "failed";
    end.reason = reason.toStdString();
    end.listingPages = counts_.listingPages;
    end.adsSeen = counts_.adsSeen;
    end.rows = counts_.rows;
    end.exported = counts_.exported;
    end.duplicates = counts_.duplicates;
    end.outsideInterval = counts_.outsideInterval;
    end.failedFetches = counts_.failedFetches;
    end.newLeads = counts_.newLeads;
    if (!store_->EndRun(storeRun_, end))
        StoreFailed();
    // Cleared after ending, so a second call for the same run returns at once.
    storeRun_ = 0;
}

// Only new leads: an ad the store holds from an earlier run. A run the store
// could not record still passes over every ad it holds.
bool HarvestEngine::SkipsStoredAd(const std::string& detailsUrl)
{
    // storeRun_ may be zero here for an unrecorded run; alreadyStored grows only for an ad that is
    // actually skipped.
    if (!store_ || !store_->IsOpen() || !store_->SeenBefore(detailsUrl, storeRun_))
        return false;
    ++counts_.alreadyStored;
    return true;
}

void HarvestEngine::Finish(RunOutcome outcome, const QString& reason)
{
    // Guarantees at most one finished signal per run.
    if (!runActive_)
        return;
    runActive_ = false;
    counts_.unreadableDates = session_.UnreadableDates;
    EndStoredRun(outcome, reason);
    emit finished(RunResult{outcome, reason, counts_, fieldWatch_.Gaps()});
}

void HarvestEngine::UpdateState()
{
    // Stopping wins over Paused, which wins over Running; a StopRequested session never shows as
    // Running.
    State state = State::Idle;
    if (stopping_)
        state = State::Stopping;
    else if (session_.Paused)
        state = State::Paused;
    else if (session_.Running && !session_.StopRequested)
        state = State::Running;
    // stateChanged is emitted only on an actual change, so callers may call this freely.
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state_);
}

// ---- the controller's host --------------------------------------------------

void HarvestEngine::SetMainStatus(const QString& text)
{
    // Kept so later texts, such as a run's completion notes or a failed fetch's reason, can reuse
    // it.
    lastMessage_ = text;
    emit message(text);
}

void HarvestEngine::SetGaugeMaximum(int maximum)
{
    gaugeMaximum_ = maximum;
    emit transferProgress(gaugeValue_, gaugeMaximum_);
}

void HarvestEngine::SetGaugeValue(int value)
{
    gaugeValue_ = value;
    emit transferProgress(gaugeValue_, gaugeMaximum_);
}

std::string HarvestEngine::AddressText()
{
    // A set addressSource_ takes precedence over the browser's own address.
    return addressSource_ ? addressSource_() : browser_.CurrentAddress();
}

void HarvestEngine::RunStarted()
{
    // Counts and field gaps are reset before the stored run begins, and runStarted is emitted last
    // with the session's stamp.
    counts_ = RunCounts();
    fieldWatch_.Reset();
    runActive_ = true;
    BeginStoredRun();
    UpdateState();
    emit runStarted(QString::fromStdString(session_.RunStamp));
}

void HarvestEngine::ListingPageFailed(const std::string& address, const QString& reason)
{
    emit listingPageFailed(QString::fromStdString(address), reason);
}

void HarvestEngine::RunPaused(const PausePoint& point, std::optional<int> secondsLeft)
{
    UpdateState();
    // A missing countdown is signalled as -1.
    emit paused(point.block, secondsLeft.value_or(-1));
}

void HarvestEngine::RunCompleted()
{
    // A site that changed its pages: said beside the run's end.
    const std::vector<FieldGap> gaps = fieldWatch_.Gaps();
    // Each addition builds on lastMessage_, so with both present the status reads: completion
    // text, gap warnings, then the store failure.
    if (!gaps.empty())
        SetMainStatus(lastMessage_ + QLatin1Char(' ') + FieldGapWarnings(gaps));
    // A store that failed during the run: said beside its end too.
    if (!storeFailure_.isEmpty())
        SetMainStatus(lastMessage_ + QLatin1Char(' ') + storeFailure_);
    UpdateState();
    // Finish runs after the status is set, closing the stored run as completed.
    Finish(RunOutcome::Completed);
}

void HarvestEngine::WalkListingPage(const SiteAdapter& site, const std::string& pageText)
{
    UpdateState(); // a resumed run is running again
    const std::string shownAt = AddressText();
    const QString address = QString::fromStdString(shownAt);
    emit listingPageStarted(address);
    ++counts_.listingPages;
    SiteContext context{session_, *this, *intake_, *this};
    context.beforeDetailsFetch = [this] { controller_->BeforeDetailsFetch(); };
    context.skipAd = skipAd_;
    if (newOnly_ && store_ && store_->IsOpen())
        context.skipAd = [this, resumed = skipAd_](const std::string& detailsUrl) {
            return (resumed && resumed(detailsUrl)) || SkipsStoredAd(detailsUrl);
        };
    context.profile = profile_;
    context.cleanUp = settings_.CleanUpLeads ? LeadCleanUp::On : LeadCleanUp::Off;
    context.asFound = keepsAsFound_ ? &fetchedAsFound_ : nullptr;
    site.RunListing(context, pageText, shownAt);
    // The link count is computed again from the page text after the site has run it.
    emit listingPageHarvested(address, int(site.ListingLinks(pageText, shownAt).size()));
    // Ends the run as intake does when it meets an older ad: the controller
    // finds the running flag clear and completes the run.
    if (pageLimit_ > 0 && counts_.listingPages >= pageLimit_ && session_.Running && !session_.Block)
        session_.Running = false;
}

// ---- intake's host ------------------------------------------------------------

void HarvestEngine::LeadArriving(const LeadRecord& record, const ISiteDates& site)
{
    // Opens the ad that the next LeadDecided closes; arriving_ carries its date and contacts in
    // between.
    ++counts_.adsSeen;
    if (site_)
        fieldWatch_.Count(record, *site_);
    arriving_ = HarvestedAd();
    arriving_.date = PostedDate(site, record.DatePosted, clock_.Today(), &arriving_.dateUnreadable);
    if (keepsAsFound_)
        arriving_.asFound = std::exchange(fetchedAsFound_, Contacts());
}

QDate HarvestEngine::StartDate()
{
    // Both interval ends are resolved against the clock's today at each call.
    return interval_.Start(clock_.Today());
}

QDate HarvestEngine::EndDate()
{
    return interval_.End(clock_.Today());
}

void HarvestEngine::AddResultRow(const LeadRecord& /*record*/)
{
    profile_.Step(AdStep::Export);
}

void HarvestEngine::AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line)
{
    profile_.Step(AdStep::Export);
    // The line is kept on the ad even when no export file is written.
    arriving_.exportLine = line;
    if (!writesExportFile_)
        return;
    QString error;
    // On a write failure, Abort stops the controller and finishes the run as failed with the
    // writer's error text.
    if (!exportFile_->AppendExportLine(folder, baseName, line, session_, &error)) {
        // Nothing is dropped silently: the run stops and says why.
        Abort(error);
    }
}

void HarvestEngine::LeadDecided(const LeadRecord& record, LeadFate fate)
{
    // An export that failed has ended the run; the ad is not in the file.
    if (fate == LeadFate::Exported && session_.StopRequested)
        return;
    switch (fate) {
    case LeadFate::Row: ++counts_.rows; break;
    case LeadFate::Exported: ++counts_.exported; break;
    case LeadFate::Duplicate: ++counts_.duplicates; break;
    case LeadFate::AfterEnd:
    // Both sides of the interval share one counter; a NoAddress ad is counted only in adsSeen.
    case LeadFate::BeforeStart: ++counts_.outsideInterval; break;
    case LeadFate::NoAddress: break;
    }
    counts_.unreadableDates = session_.UnreadableDates;
    HarvestedAd ad = std::move(arriving_);
    // Reset after the move so the next ad starts without this one's date or contacts.
    arriving_ = HarvestedAd();
    ad.record = record;
    ad.fate = fate;
    // Only a recorded run stores anything, and an ad without an address is never stored.
    if (storeRun_ && fate != LeadFate::NoAddress) {
        // Committed before anyone hears of the ad: what a program wrote
        // out is in the store.
        bool added = false;
        if (fate == LeadFate::Row || fate == LeadFate::Exported || fate == LeadFate::Duplicate) {
            // A duplicate's fields are as the ad arrived (its date text not
            // yet the list's): the stored ones stay.
            const auto fields = fate == LeadFate::Duplicate ? LeadStore::Fields::Keep : LeadStore::Fields::Update;
            if (!store_->RecordLead(storeRun_, site_ ? site_->Key() : "", record, ad.date, ad.dateUnreadable,
                                    clock_.Now(), &ad.firstSeen, &added, fields))
                StoreFailed();
        } else {
            // An ad outside the interval is only looked up, not recorded; it is first seen when
            // the store does not hold it from another run.
            ad.firstSeen = !store_->SeenBefore(record.DetailsUrl, storeRun_);
        }
        // newLeads grows only when RecordLead reports that it added the lead.
        if (added)
            ++counts_.newLeads;
    }
    // The counts are sent as they stand after this ad.
    emit adHarvested(ad, counts_);
}

// ---- the pump and the fetcher ----------------------------------------------------

void HarvestEngine::Pump()
{
    QCoreApplication::processEvents();
}

bool HarvestEngine::GetWebResource(const std::string& url, std::string& body)
{
    const bool ok = fetcher_->GetWebResource(url, body);
    // A refusal is no failure of the fetch: the run pauses on it.
    if (!ok && !session_.StopRequested && !SiteAdapter::IsBlockingStatus(fetcher_->LastResponse().httpStatus)) {
        ++counts_.failedFetches;
        emit adFetchFailed(QString::fromStdString(url), lastMessage_);
    }
    return ok;
}

FetchResponse HarvestEngine::LastResponse() const
{
    return fetcher_->LastResponse();
}

} // namespace tessaly
