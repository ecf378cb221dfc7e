#pragma once
// One harvesting run: Get Data, Stop, and the once-a-second tick that reads
// the browser's page, hands complete listing pages to the site's parser and
// moves on to the next listing page.

#include "Clock.h"
#include "DesktopHelpers.h"
#include "HarvestSession.h"
#include "NextPage.h"
#include "WindowHost.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

namespace tessaly {

// The embedded browser as the harvest sees it.
class IBrowser {
public:
    virtual ~IBrowser() = default;
    // The current document's body markup in the classic serialisation;
    // empty when there is none.
    virtual std::string ReadPageHtml() = 0;
    virtual void Navigate(const std::string& url) = 0;
    virtual void StopLoading() = 0;
    // Shows about:blank and waits (pumping events) until it is complete.
    virtual void BlankAndWait() = 0;
};

// What the controller reads and writes on the window besides the browser.
class IHarvestWindow : public IStatusBar {
public:
    // The item index of the site list, read afresh each time.
    virtual int SiteIndex() = 0;
    // The text of the address field.
    virtual std::string AddressText() = 0;
    virtual void SetExportedPanel(const QString& text) = 0;
    // Repaints the results list before a page is parsed.
    virtual void RepaintResults() = 0;
};

// Page tests and the next-page search, free of any window, for the site at
// siteIndex in SiteRegistry. An index outside the registry has no complete
// page and no next page.
bool IsListingPageComplete(int siteIndex, const std::string& pageText);
NextPageChoice FindNextPageLink(int siteIndex, const std::string& pageText, const std::string& addressBar);

// "<short date> <long time>" with ':' and '/' replaced by '-'.
std::string MakeRunStamp(const QDateTime& now);

class HarvestController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Hands a complete page to the selected site's listing parser.
        std::function<void(int siteIndex, const std::string& pageText)> parseListingPage;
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

    HarvestController(HarvestSession& session, IBrowser& browser, IHarvestWindow& window, IPump& pump,
                      Hooks hooks, QObject* parent = nullptr, const Clock& clock = Clock::System());

    void Start();
    void Stop();
    // The tick; errors escaping it go to hooks.reportError.
    void OnTick();

    // The pace of the details fetches: before every fetch of a run but the
    // first, waits the delay between ads, processing events; Stop ends the
    // wait at once.
    void BeforeDetailsFetch();

    bool IsPageComplete(const std::string& pageText);
    bool GoToNextPage(const std::string& pageText);

    QTimer& TickTimer() { return tickTimer_; }
    HarvestSession& Session() { return session_; }

private:
    void Tick();

    HarvestSession& session_;
    IBrowser& browser_;
    IHarvestWindow& window_;
    IPump& pump_;
    Hooks hooks_;
    const Clock& clock_;
    QTimer tickTimer_;
    bool inTick_ = false;
    bool fetchedThisRun_ = false;
    StoppableWait adWait_;
};

inline const char* const kRunCompletedText = "Process completed! Don't forget save your result list!";

} // namespace tessaly
