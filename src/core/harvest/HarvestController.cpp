#include "core/harvest/HarvestController.h"

#include "core/sites/SiteAdapter.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/web/RetryAfter.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include <exception>

namespace tessaly {

namespace {

// A link that names the http or https scheme goes to the browser as it is;
// any other is relative to the page and gets the site's base.
bool IsAbsoluteWebLink(const std::string& link)
{
    const QString scheme = QUrl(QString::fromStdString(Trim(link))).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What two listing pages share when one repeats the other under another
// address (a site that serves its last page for any page number past it):
// their ads. A page without ads is compared by its whole text.
QByteArray ListingPageDigest(const SiteAdapter* site, const std::string& pageText, const std::string& address)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const std::vector<std::string> links = site ? site->ListingLinks(pageText, address) : std::vector<std::string>();
    if (links.empty()) {
        hash.addData(QByteArrayView("text:"));
        hash.addData(QByteArrayView(pageText.data(), qsizetype(pageText.size())));
    } else {
        hash.addData(QByteArrayView("links:"));
        for (const std::string& link : links) {
            hash.addData(QByteArrayView(link.data(), qsizetype(link.size())));
            hash.addData(QByteArrayView("\n"));
        }
    }
    return hash.result();
}

} // namespace

QString ListingPageKey(const QUrl& address)
{
    if (address.isEmpty())
        return QString();
    QUrl url = address.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    static const QRegularExpression slashes(QStringLiteral("//+"));
    url.setPath(url.path(QUrl::FullyEncoded).replace(slashes, QStringLiteral("/")), QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

QString ListingPageKey(const std::string& address)
{
    return ListingPageKey(QUrl(QString::fromStdString(Trim(address))));
}

bool IsListingPageComplete(const SiteAdapter* site, const std::string& pageText)
{
    return site && site->IsListingPageComplete(pageText);
}

NextPageChoice FindNextPageLink(const SiteAdapter* site, const std::string& pageText, const std::string& addressBar)
{
    if (!site)
        return {};
    return site->FindNextPage(pageText, addressBar);
}

std::string MakeRunStamp(const QDateTime& now)
{
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    locale.toString(now.time(), QLocale::LongFormat);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    stamp.replace(QLatin1Char('/'), QLatin1Char('-'));
    return stamp.toStdString();
}

QString RefusalReason(const SiteBlock& block)
{
    return block.httpStatus > 0 ? QStringLiteral("HTTP %1").arg(block.httpStatus) : QStringLiteral("challenge page");
}

QString BlockedStatusText(const SiteBlock& block, std::optional<int> secondsLeft)
{
    const QString text = QStringLiteral("Blocked by the site (%1). ").arg(RefusalReason(block));
    if (secondsLeft)
        return text + QStringLiteral("Retrying in %1 s\u2026").arg(*secondsLeft);
    return text + QStringLiteral("Pass the check in the browser, then press Get Data to resume.");
}

QString PageLoadFailedStatus(const QString& reason)
{
    return QStringLiteral("The page could not be loaded: ") + reason;
}

QString RunCompletedStatus(int unreadableDates)
{
    QString text = QString::fromUtf8(kRunCompletedText);
    if (unreadableDates == 1)
        text += QStringLiteral(" (1 ad with an unreadable date was kept undated.)");
    else if (unreadableDates > 1)
        text += QStringLiteral(" (%1 ads with an unreadable date were kept undated.)").arg(unreadableDates);
    return text;
}

HarvestController::HarvestController(HarvestSession& session, IBrowser& browser, IRunHost& host, IPump& pump,
                                     Hooks hooks, QObject* parent, const Clock& clock)
    : QObject(parent),
      session_(session),
      browser_(browser),
      host_(host),
      pump_(pump),
      hooks_(std::move(hooks)),
      clock_(clock)
{
    tickTimer_.setInterval(1000);
    tickTimer_.setSingleShot(false);
    connect(&tickTimer_, &QTimer::timeout, this, &HarvestController::OnTick);
    countdownTimer_.setInterval(1000);
    connect(&countdownTimer_, &QTimer::timeout, this, &HarvestController::OnCountdown);
}

void HarvestController::Start()
{
    if (session_.Paused) {
        Resume();
        return;
    }
    if (session_.Running)
        return;
    session_.ExportedCount = 0;
    session_.UnreadableDates = 0;
    session_.HarvestedPages.clear();
    session_.HarvestedContents.clear();
    session_.StopRequested = false;
    session_.Running = true;
    fetchedThisRun_ = false;
    session_.RunStamp = MakeRunStamp(clock_.Now());
    // A page that failed before Get Data is still the page this run waits
    // for: it is told once in this run.
    reportedLoadFailure_ = 0;
    host_.RunStarted();
    pump_.Pump();
    if (Stopped())
        return;
    tickTimer_.start();
}

void HarvestController::Stop()
{
    tickTimer_.stop();
    countdownTimer_.stop();
    const bool wasPaused = session_.Paused.has_value();
    session_.Paused.reset();
    session_.ResumeAt.reset();
    session_.Block.reset();
    session_.StopRequested = true;
    session_.Running = false;
    adWait_.Interrupt();
    // The pause's instruction (press Get Data) no longer holds.
    if (wasPaused)
        host_.SetMainStatus(QString());
    // The engine may still be starting a navigation the first time round.
    browser_.StopLoading();
    browser_.StopLoading();
    if (hooks_.disconnectHttp)
        hooks_.disconnectHttp();
    host_.SetGaugeValue(0);
    pump_.Pump();
}

void HarvestController::OnTick()
{
    // A Get Data pressed while a stopped tick is still unwinding in one of
    // its pumps starts the timer early; that run's first tick waits for the
    // old one to return.
    if (inTick_)
        return;
    inTick_ = true;
    try {
        Tick();
    } catch (const std::exception& e) {
        // The run halts here: the timer stays off and Running stays set
        // until the user presses Stop.
        tickTimer_.stop();
        inTick_ = false;
        if (hooks_.reportError)
            hooks_.reportError(QString::fromStdString(e.what()));
        return;
    } catch (...) {
        tickTimer_.stop();
        inTick_ = false;
        if (hooks_.reportError)
            hooks_.reportError(QStringLiteral("Unknown error"));
        return;
    }
    inTick_ = false;
}

bool HarvestController::Stopped() const
{
    return session_.StopRequested || !session_.Running;
}

void HarvestController::Tick()
{
    tickTimer_.stop();
    // A timer event already queued when Stop came must not poll once more.
    if (Stopped())
        return;
    host_.SetMainStatus(QString());
    const SiteAdapter* readFor = host_.Site();
    const std::string page =
        readFor && readFor->ReadsLiveDocument() ? browser_.ReadDocument() : browser_.ReadPageHtml();
    // The read waits for the page's script engine, pumping events: a Stop
    // pressed meanwhile ends the tick here, and the timer stays off.
    if (Stopped())
        return;
    if (!IsPageComplete(page)) {
        // A page that failed to load stays what the run waits for: the user
        // may fix the address and go on.
        const IBrowser::LoadFailure failure = browser_.LastLoadFailure();
        if (!failure.reason.empty()) {
            const QString reason = QString::fromStdString(failure.reason);
            host_.SetMainStatus(PageLoadFailedStatus(reason));
            if (failure.loadNumber != reportedLoadFailure_) {
                reportedLoadFailure_ = failure.loadNumber;
                host_.ListingPageFailed(host_.AddressText(), reason);
                if (Stopped())
                    return;
            }
        }
        tickTimer_.start();
        return;
    }
    // A resumed run comes back to the page it paused on: walked again from
    // the refused ad, not taken for a page this run already harvested. On
    // any other page (the user browsed on meanwhile) it starts afresh.
    const std::string address = host_.AddressText();
    if (session_.ResumeAt && session_.ResumeAt->listingUrl != address)
        session_.ResumeAt.reset();
    // The browser came back to a page this run has harvested (a redirect,
    // or a page that repeats another): that is where the listing ends.
    if (!session_.ResumeAt && !RecordListingPage(page)) {
        FinishRun();
        return;
    }
    session_.Block.reset();
    const SiteAdapter* site = host_.Site();
    if (hooks_.parseListingPage && site)
        hooks_.parseListingPage(*site, page);
    if (session_.StopRequested)
        return;
    if (session_.Block) {
        Pause(address);
        return;
    }
    const bool goesOn = GoToNextPage(page);
    // Stopped in the blank page or the pause before the next page.
    if (session_.StopRequested)
        return;
    if (goesOn) {
        tickTimer_.start();
        return;
    }
    FinishRun();
}

void HarvestController::FinishRun()
{
    session_.Running = false;
    pump_.Pump();
    host_.SetMainStatus(RunCompletedStatus(session_.UnreadableDates));
    host_.SetGaugeValue(0);
    host_.RunCompleted();
}

void HarvestController::Pause(const std::string& listingUrl)
{
    PausePoint point{*session_.Block, listingUrl};
    session_.Block.reset();
    session_.Paused = point;
    host_.SetGaugeValue(0);
    browser_.Navigate(point.block.detailsUrl);
    // A wait the site names is counted down and the run goes on by itself;
    // at least a second, so a "0" does not send the next request at once.
    const std::optional<int> wait = RetryAfterSeconds(point.block.retryAfter, clock_.Now());
    if (wait) {
        secondsLeft_ = std::max(1, *wait);
        countdownTimer_.start();
    }
    ShowPauseStatus();
}

void HarvestController::ShowPauseStatus()
{
    if (!session_.Paused)
        return;
    const std::optional<int> secondsLeft = countdownTimer_.isActive() ? std::optional<int>(secondsLeft_) : std::nullopt;
    host_.SetMainStatus(BlockedStatusText(session_.Paused->block, secondsLeft));
    host_.RunPaused(*session_.Paused, secondsLeft);
}

void HarvestController::OnCountdown()
{
    // The window closing sets the stop flag without going through Stop.
    if (!session_.Paused || session_.StopRequested) {
        countdownTimer_.stop();
        return;
    }
    if (--secondsLeft_ > 0) {
        ShowPauseStatus();
        return;
    }
    countdownTimer_.stop();
    Resume();
}

void HarvestController::Resume()
{
    countdownTimer_.stop();
    const PausePoint point = *session_.Paused;
    session_.Paused.reset();
    session_.ResumeAt = point;
    session_.StopRequested = false;
    session_.Running = true;
    host_.SetMainStatus(QStringLiteral("Getting url: ") + QString::fromStdString(point.listingUrl));
    // Through the blank page, as a run moves to a next page: the ticks
    // then wait for the listing page itself to be complete.
    browser_.BlankAndWait();
    if (session_.StopRequested)
        return;
    browser_.Navigate(point.listingUrl);
    tickTimer_.start();
}

void HarvestController::BeforeDetailsFetch()
{
    const int delay = hooks_.delayBetweenAdsMs ? hooks_.delayBetweenAdsMs() : 0;
    if (fetchedThisRun_ && delay > 0 && !session_.StopRequested)
        adWait_.Wait(delay);
    fetchedThisRun_ = true;
}

bool HarvestController::IsPageComplete(const std::string& pageText)
{
    return IsListingPageComplete(host_.Site(), pageText);
}

bool HarvestController::RecordListingPage(const std::string& pageText)
{
    const std::string shownAt = host_.AddressText();
    const QString address = ListingPageKey(shownAt);
    const QByteArray digest = ListingPageDigest(host_.Site(), pageText, shownAt);
    if ((!address.isEmpty() && session_.HarvestedPages.contains(address)) ||
        session_.HarvestedContents.contains(digest))
        return false;
    if (!address.isEmpty())
        session_.HarvestedPages.insert(address);
    session_.HarvestedContents.insert(digest);
    return true;
}

bool HarvestController::LeadsBack(const std::string& address, const std::string& link, const std::string& target) const
{
    // An empty link points at the page itself.
    if (Trim(link).empty())
        return true;
    // Both the address the browser would be sent to and the link as the
    // page means it (relative to the page itself) count: the site's base
    // rule and plain URL resolution can tell different stories.
    const QUrl current(QString::fromStdString(Trim(address)));
    const QString currentKey = ListingPageKey(current);
    const QString resolvedKey =
        current.isEmpty() ? QString() : ListingPageKey(current.resolved(QUrl(QString::fromStdString(Trim(link)))));
    for (const QString& key : {ListingPageKey(target), resolvedKey}) {
        if (key.isEmpty())
            continue;
        if (key == currentKey || session_.HarvestedPages.contains(key))
            return true;
    }
    return false;
}

bool HarvestController::GoToNextPage(const std::string& pageText)
{
    if (!session_.Running)
        return false;
    const std::string address = host_.AddressText();
    const NextPageChoice next = FindNextPageLink(host_.Site(), pageText, address);
    if (next.lastPage)
        return false;
    const std::string target = IsAbsoluteWebLink(next.link) ? next.link : next.base + next.link;
    // A link back to this page (an empty one included) or to an earlier
    // page of the run would harvest the same pages for ever: this page is
    // the last one.
    if (LeadsBack(address, next.link, target))
        return false;
    session_.LastNextUrl = target;
    // Both waits pump events; after a Stop in either, the browser is not
    // sent on.
    browser_.BlankAndWait();
    if (Stopped())
        return false;
    if (hooks_.waitMs)
        hooks_.waitMs(1000);
    if (Stopped())
        return false;
    browser_.Navigate(session_.LastNextUrl);
    host_.SetMainStatus(QStringLiteral("Getting url: ") + QString::fromStdString(session_.LastNextUrl));
    return true;
}

} // namespace tessaly
