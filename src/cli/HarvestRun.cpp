#include "cli/HarvestRun.h"

#include "cli/LeadOutput.h"
#include "cli/Progress.h"
#include "core/results/ExportWriter.h"
#include "core/sites/SiteRegistry.h"
#include "gui/browser/BrowserView.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>

namespace tessaly::cli {

HarvestRun::HarvestRun(const HarvestOptions& options, const AppSettings& settings, LeadOutput& output,
                       Progress& progress, const Clock& clock, QObject* parent)
    : QObject(parent), options_(options), settings_(settings), output_(output), progress_(progress)
{
    browser_ = std::make_unique<BrowserView>();
    engine_ = std::make_unique<HarvestEngine>(*browser_, settings_, clock);
    if (const SiteAdapter* site = SiteRegistry::ByKey(options_.siteKey.toStdString()))
        engine_->SetSite(*site);
    engine_->SetInterval(options_.interval.On(clock.Today()));
    // Exported ads go to the output, not to an export file.
    engine_->SetWritesExportFile(false);
    engine_->SetPageLimit(options_.maxPages);
    // JSON Lines keep the contacts as found beside the checked ones.
    engine_->SetKeepsContactsAsFound(options_.format == OutputFormat::JsonLines);

    // Rows mode: the ads in the output count as shown, as rows of an
    // earlier run in the window do. Every-ad mode takes duplicates, so
    // the output's ads are left out one occurrence each. Either way an ad
    // already there is passed over before its details page is fetched.
    for (const std::string& url : output_.ResumedUrls()) {
        ++alreadyInOutput_[SeenUrlKey(url)];
        if (!settings_.ExportAutomatic)
            engine_->Session().Remember(url);
    }
    if (!alreadyInOutput_.empty())
        engine_->SetSkipAd([this](const std::string& url) { return AlreadyInOutput(url); });

    connect(engine_.get(), &HarvestEngine::listingPageStarted, this, [this](const QString& address) {
        parsing_ = true;
        progress_.PageStarted(address);
    });
    connect(engine_.get(), &HarvestEngine::listingPageHarvested, this, [this](const QString&, int) {
        parsing_ = false;
        sincePage_.restart();
        // Told when the limit ends the run, not when the page ended it anyway
        // (an ad older than the interval, a refusal).
        if (options_.maxPages > 0 && progress_.Counts().pages >= options_.maxPages && engine_->Session().Running &&
            !engine_->Session().Block)
            progress_.Note(QStringLiteral("stopping after %1 listing pages (--max-pages)").arg(options_.maxPages));
    });
    connect(engine_.get(), &HarvestEngine::listingPageFailed, this,
            [this](const QString& address, const QString& reason) {
                Finish(kExitFailed, QStringLiteral("%1 could not be loaded: %2").arg(address, reason));
            });
    connect(engine_.get(), &HarvestEngine::adHarvested, this, &HarvestRun::OnAd);
    connect(engine_.get(), &HarvestEngine::adFetchFailed, this,
            [this](const QString& url, const QString& reason) { progress_.FetchFailed(url, reason); });
    connect(engine_.get(), &HarvestEngine::paused, this, &HarvestRun::OnPaused);
    connect(engine_.get(), &HarvestEngine::finished, this, &HarvestRun::OnFinished);
    pageCheck_.setInterval(500);
    connect(&pageCheck_, &QTimer::timeout, this, &HarvestRun::CheckPage);
}

HarvestRun::~HarvestRun()
{
    engine_->Shutdown();
}

int HarvestRun::Exec()
{
    // Shown as in the window (BlankAndWait waits for the blank page only in
    // a visible view), but never mapped on a screen.
    browser_->setAttribute(Qt::WA_DontShowOnScreen);
    browser_->resize(1280, 1024);
    browser_->show();

    engine_->StartAt(options_.url);
    sincePage_.start();
    pageCheck_.start();

    int status = QCoreApplication::exec();
    pageCheck_.stop();
    // A workbook is written now, whatever ended the run: its ads are kept
    // until here.
    QString error;
    if (!output_.Close(&error)) {
        progress_.Error(error);
        status = kExitFailed;
    }
    if (atEnd_)
        atEnd_(status);
    const char* outcome = status == kExitCompleted ? "completed" : status == kExitInterrupted ? "stopped" : "failed";
    progress_.Finish(QString::fromLatin1(outcome));
    return status;
}

void HarvestRun::Interrupt(int signalNumber)
{
    if (finished_)
        return;
    progress_.Note(QStringLiteral("stopping (%1)").arg(signalNumber == SIGINT ? "SIGINT" : "SIGTERM"));
    Finish(kExitInterrupted);
}

void HarvestRun::Finish(int exitStatus, const QString& error)
{
    if (finished_)
        return;
    finished_ = true;
    exitStatus_ = exitStatus;
    if (!error.isEmpty())
        progress_.Error(error);
    if (exitStatus != kExitCompleted)
        engine_->Stop();
    ExitWhenUnwound();
}

void HarvestRun::ExitWhenUnwound()
{
    // Quitting while one of the engine's nested waits runs would cut that
    // wait short; the exit waits until only the main loop is left.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, this, &HarvestRun::ExitWhenUnwound);
        return;
    }
    QCoreApplication::exit(exitStatus_);
}

void HarvestRun::CheckPage()
{
    progress_.Refresh();
    // A run waiting out the site's Retry-After is not waiting for a page.
    if (engine_->CurrentState() == HarvestEngine::State::Paused)
        sincePage_.restart();
    if (finished_ || parsing_ || sincePage_.elapsed() < qint64(options_.pageTimeoutSeconds) * 1000)
        return;
    const QString url = progress_.Counts().pages == 0 ? options_.url : engine_->AwaitedPage();
    Finish(kExitFailed, QStringLiteral("%1 did not become a complete %2 listing page within %3 s.")
                            .arg(url, options_.siteKey)
                            .arg(options_.pageTimeoutSeconds));
}

void HarvestRun::OnFinished(const RunResult& result)
{
    for (const FieldGap& gap : result.fieldGaps)
        progress_.WarnAtEnd(FieldGapWarning(gap));
    switch (result.outcome) {
    case RunOutcome::Completed:
        progress_.Counts().unreadableDates = result.counts.unreadableDates;
        Finish(kExitCompleted);
        break;
    case RunOutcome::Failed: Finish(kExitFailed, result.reason); break;
    case RunOutcome::Stopped: break; // stopped here, by a signal or an error of ours
    }
}

void HarvestRun::OnPaused(const SiteBlock& block, int secondsLeft)
{
    // A wait the site names is waited out (the engine counts it down and
    // resumes); a check for a person to pass cannot be passed here.
    if (secondsLeft >= 0) {
        if (!pauseReported_)
            progress_.Note(BlockedStatusText(block, secondsLeft));
        pauseReported_ = true;
        return;
    }
    QString error = QStringLiteral("the site refused %1 (%2) and names no time to wait; a person has to pass its "
                                   "check in a browser.")
                        .arg(QString::fromStdString(block.detailsUrl), RefusalReason(block));
    if (options_.output != QLatin1String("-"))
        error += QStringLiteral(" Run the same command with --resume later to go on.");
    Finish(kExitFailed, error);
}

void HarvestRun::OnAd(const HarvestedAd& ad, const tessaly::RunCounts&)
{
    pauseReported_ = false;
    progress_.AdSeen();
    if (finished_ || (ad.fate != LeadFate::Row && ad.fate != LeadFate::Exported))
        return;
    if (output_.Format() == OutputFormat::Xlsx) {
        output_.AddRow(ad.record, ad.date);
        progress_.RowWritten();
        if (ad.firstSeen)
            newLeads_.push_back({ad.record, ad.date});
        return;
    }
    const std::string line = output_.Format() == OutputFormat::Csv
                                 ? (ad.fate == LeadFate::Exported ? ad.exportLine : ExportLine(ad.record.Fields()))
                                 : JsonLeadLine(ad.record, ad.date, ad.asFound);
    QString error;
    if (!output_.WriteLine(line, &error)) {
        // Every further ad would be lost as well.
        Finish(kExitFailed, error);
        return;
    }
    progress_.RowWritten();
    if (ad.firstSeen)
        newLeads_.push_back({ad.record, ad.date});
}

bool HarvestRun::AlreadyInOutput(const std::string& detailsUrl)
{
    // The Details URL as the output holds it: a CSV field went through the
    // export rules.
    std::string url = detailsUrl;
    if (output_.Format() == OutputFormat::Csv) {
        LeadRecord record;
        record.DetailsUrl = detailsUrl;
        const CsvScan scan = ScanCsv(ExportLine(record.Fields()) + "\n");
        if (!scan.records.empty() && scan.records.front().size() == kLeadColumnCaptions.size())
            url = scan.records.front().back();
    }
    const auto it = alreadyInOutput_.find(SeenUrlKey(url));
    if (it == alreadyInOutput_.end() || it->second == 0)
        return false;
    // Rows mode shows an ad once, however often the listing carries it.
    if (settings_.ExportAutomatic)
        --it->second;
    progress_.AlreadyThere();
    return true;
}

} // namespace tessaly::cli
