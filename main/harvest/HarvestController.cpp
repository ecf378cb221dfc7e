#include "HarvestController.h"

#include "MarkupHelpers.h"
#include "RetryAfter.h"
#include "SiteRegistry.h"

#include <QLocale>

#include <algorithm>

#include <exception>

namespace tessaly {

bool IsListingPageComplete(int siteIndex, const std::string& pageText)
{
    const SiteAdapter* site = SiteRegistry::At(siteIndex);
    return site && site->IsListingPageComplete(pageText);
}

NextPageChoice FindNextPageLink(int siteIndex, const std::string& pageText, const std::string& addressBar)
{
    const SiteAdapter* site = SiteRegistry::At(siteIndex);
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

QString BlockedStatusText(const SiteBlock& block, std::optional<int> secondsLeft)
{
    const QString why = block.httpStatus > 0 ? QStringLiteral("HTTP %1").arg(block.httpStatus)
                                             : QStringLiteral("challenge page");
    const QString text = QStringLiteral("Blocked by the site (%1). ").arg(why);
    if (secondsLeft)
        return text + QStringLiteral("Retrying in %1 s\u2026").arg(*secondsLeft);
    return text + QStringLiteral("Pass the check in the browser, then press Get Data to resume.");
}

HarvestController::HarvestController(HarvestSession& session, IBrowser& browser, IHarvestWindow& window,
                                     IPump& pump, Hooks hooks, QObject* parent, const Clock& clock)
    : QObject(parent), session_(session), browser_(browser), window_(window), pump_(pump), hooks_(std::move(hooks)),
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
    window_.SetExportedPanel(QStringLiteral("0 exported items"));
    pump_.Pump();
    session_.StopRequested = false;
    session_.Running = true;
    fetchedThisRun_ = false;
    tickTimer_.start();
    session_.RunStamp = MakeRunStamp(clock_.Now());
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
        window_.SetMainStatus(QString());
    // The engine may still be starting a navigation the first time round.
    browser_.StopLoading();
    browser_.StopLoading();
    if (hooks_.disconnectHttp)
        hooks_.disconnectHttp();
    window_.SetGaugeValue(0);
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

void HarvestController::Tick()
{
    tickTimer_.stop();
    window_.SetMainStatus(QString());
    const std::string page = browser_.ReadPageHtml();
    if (!IsPageComplete(page)) {
        tickTimer_.start();
        return;
    }
    if (!session_.Running)
        return;
    const std::string address = window_.AddressText();
    // A resumed run passes over the ads done before its pause only on the
    // page it paused on, not on one the user browsed to meanwhile.
    if (session_.ResumeAt && session_.ResumeAt->listingUrl != address)
        session_.ResumeAt.reset();
    session_.Block.reset();
    window_.RepaintResults();
    if (hooks_.parseListingPage)
        hooks_.parseListingPage(window_.SiteIndex(), page);
    if (session_.StopRequested)
        return;
    if (session_.Block) {
        Pause(address);
        return;
    }
    if (GoToNextPage(page)) {
        tickTimer_.start();
        return;
    }
    session_.Running = false;
    pump_.Pump();
    window_.SetMainStatus(QString::fromUtf8(kRunCompletedText));
    window_.SetGaugeValue(0);
}

void HarvestController::Pause(const std::string& listingUrl)
{
    PausePoint point{*session_.Block, listingUrl};
    session_.Block.reset();
    session_.Paused = point;
    window_.SetGaugeValue(0);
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
    window_.SetMainStatus(BlockedStatusText(session_.Paused->block,
                                            countdownTimer_.isActive() ? std::optional<int>(secondsLeft_)
                                                                       : std::nullopt));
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
    window_.SetMainStatus(QStringLiteral("Getting url: ") + QString::fromStdString(point.listingUrl));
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
    return IsListingPageComplete(window_.SiteIndex(), pageText);
}

bool HarvestController::GoToNextPage(const std::string& pageText)
{
    if (!session_.Running)
        return false;
    const NextPageChoice next = FindNextPageLink(window_.SiteIndex(), pageText, window_.AddressText());
    if (next.lastPage)
        return false;
    if (next.link.empty() || next.link == session_.LastNextUrl)
        return true;
    session_.LastNextUrl = next.link;
    if (AsciiLower(session_.LastNextUrl).find("http:") == std::string::npos)
        session_.LastNextUrl = next.base + session_.LastNextUrl;
    browser_.BlankAndWait();
    if (hooks_.waitMs)
        hooks_.waitMs(1000);
    browser_.Navigate(session_.LastNextUrl);
    window_.SetMainStatus(QStringLiteral("Getting url: ") + QString::fromStdString(session_.LastNextUrl));
    return true;
}

} // namespace tessaly
