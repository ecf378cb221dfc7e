#pragma once
// One harvesting run: Get Data, Stop, and the once-a-second tick that reads
// the browser's page, hands complete listing pages to the site's parser and
// moves on to the next listing page.

#include "core/harvest/IBrowser.h"
#include "core/host/WindowHost.h"
#include "core/intake/HarvestSession.h"
#include "core/sites/NextPage.h"
#include "core/toolkit/Clock.h"
#include "core/toolkit/DesktopHelpers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace tessaly {

class SiteAdapter;

// What the controller reads and tells besides the browser: the engine that
// owns it implements this and turns it into the engine's events.
class IRunHost : public IStatusBar {
public:
    // The site of the run, asked afresh each time; null for none.
    virtual const SiteAdapter* Site() = 0;
    // The address of the page the browser shows, as the user sees it.
    virtual std::string AddressText() = 0;
    // A fresh run began (not a resumed one).
    virtual void RunStarted() = 0;
    // The page the browser was sent to could not be loaded; told once per
    // failed load while the run waits for a listing page.
    virtual void ListingPageFailed(const std::string& address, const QString& reason) = 0;
    // The run waits on a refused ad; told again every second of a
    // Retry-After countdown, with the seconds left.
    virtual void RunPaused(const PausePoint& point, std::optional<int> secondsLeft) = 0;
    // The last listing page is done (or intake ended the run).
    virtual void RunCompleted() = 0;
};

// Page tests and the next-page search, free of any window. Without a site
// there is no complete page and no next page.
bool IsListingPageComplete(const SiteAdapter* site, const std::string& pageText);
NextPageChoice FindNextPageLink(const SiteAdapter* site, const std::string& pageText, const std::string& addressBar);

// The form under which listing-page addresses are compared: parsed leniently,
// without its fragment, with "." and ".." segments resolved and runs of '/'
// in the path made one (servers read them as one). Empty for an empty text.
QString ListingPageKey(const QUrl& address);
QString ListingPageKey(const std::string& address);

// "<short date> <long time>" with ':' and '/' replaced by '-'.
std::string MakeRunStamp(const QDateTime& now);

// What the status bar says while the browser cannot load the page a run
// waits for.
QString PageLoadFailedStatus(const QString& reason);

inline const char* const kRunCompletedText = "Process completed! Don't forget save your result list!";

// The status text of a completed run: the completion message, followed by
// how many ads were kept with an unreadable date when there were any.
QString RunCompletedStatus(int unreadableDates);

// Why the site refused an ad: "HTTP 429", or "challenge page" for one that
// came with a success status.
QString RefusalReason(const SiteBlock& block);

// What the status bar says while a run is paused on a refused ad: why
// (RefusalReason), then either the way on or, while the site's Retry-After runs
// out, the seconds left.
QString BlockedStatusText(const SiteBlock& block, std::optional<int> secondsLeft);

class HarvestController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Hands a complete page to the site's listing parser.
        std::function<void(const SiteAdapter& site, const std::string& pageText)> parseListingPage;
        // Aborts the HTTP client's transfer in progress.
        std::function<void()> disconnectHttp;
        // Waits while pumping events.
        std::function<void(int ms)> waitMs;
        // The application's error report for an error that escapes a tick.
        std::function<void(const QString& message)> reportError;
        // The delay between two ads' details fetches (milliseconds), read
        // before every fetch so a change in the settings applies at once.
        std::function<int()> delayBetweenAdsMs;
    };

    HarvestController(HarvestSession& session, IBrowser& browser, IRunHost& host, IPump& pump, Hooks hooks,
                      QObject* parent = nullptr, const Clock& clock = Clock::System());

    // Starts a run; on a paused run, resumes it instead (see Resume).
    void Start();
    // Ends the run, a paused one too.
    void Stop();
    // The tick; errors escaping it go to hooks.reportError.
    void OnTick();

    // The pace of the details fetches: before every fetch of a run but the
    // first, waits the delay between ads, processing events; Stop ends the
    // wait at once.
    void BeforeDetailsFetch();

    bool IsPageComplete(const std::string& pageText);
    // True when the run goes on polling (the browser was sent to the next
    // page); false on the last page, without a run, or after a Stop during
    // the blank page or the pause before the next page.
    bool GoToNextPage(const std::string& pageText);

    // A second of a paused run's Retry-After countdown; at 0 the run
    // resumes by itself.
    void OnCountdown();

    QTimer& TickTimer() { return tickTimer_; }
    QTimer& CountdownTimer() { return countdownTimer_; }
    HarvestSession& Session() { return session_; }

private:
    void Tick();
    // The site refused an ad of the listing page at listingUrl: the run
    // waits on it with the timer off, the browser shows the refused
    // address, so the user can pass the site's check there, and the status
    // bar says what to do (or counts down the site's Retry-After).
    void Pause(const std::string& listingUrl);
    // Goes on with a paused run: the same run (stamp, counter and export
    // file unchanged) back on its listing page, whose walk then begins at
    // the refused ad.
    void Resume();
    void ShowPauseStatus();
    // Stop was pressed (or the window closed): nothing more may happen in
    // this run, no tick, no fetch, no navigation.
    bool Stopped() const;
    // The normal end of a run: last page reached or intake ended it.
    void FinishRun();
    // Notes the page the browser shows as harvested in this run; false when
    // this run harvested it already (same address or same ads).
    bool RecordListingPage(const std::string& pageText);
    // Whether a next-page link leads to the page shown or to a page this run
    // harvested already.
    bool LeadsBack(const std::string& address, const std::string& link, const std::string& target) const;

    HarvestSession& session_;
    IBrowser& browser_;
    IRunHost& host_;
    int reportedLoadFailure_ = 0; // the load number of the failure last told
    IPump& pump_;
    Hooks hooks_;
    const Clock& clock_;
    QTimer tickTimer_;
    bool inTick_ = false;
    bool fetchedThisRun_ = false;
    StoppableWait adWait_;
    QTimer countdownTimer_;
    int secondsLeft_ = 0;
};

} // namespace tessaly
