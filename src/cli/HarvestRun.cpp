#include "cli/HarvestRun.h"

#include "gui/browser/BrowserView.h"
#include "gui/browser/CookieBridge.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/results/ExportWriter.h"
#include "core/web/HttpFetcher.h"
#include "cli/LeadOutput.h"
#include "cli/Progress.h"
#include "cli/RunStatus.h"
#include "core/sites/SiteRegistry.h"

#include <QCoreApplication>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <csignal>

namespace tessaly::cli {

HarvestRun::HarvestRun(const HarvestOptions& options, const AppSettings& settings, LeadOutput& output,
                       Progress& progress, const Clock& clock, QObject* parent)
    : QObject(parent), options_(options), settings_(settings), output_(output), progress_(progress), clock_(clock),
      interval_(IntervalDates(options.interval, clock.Today()))
{
    // Wired as the window wires them: one set of cookies for the browser
    // and the fetcher, the browser behind the fetcher's proxy, the pace
    // between ads from the settings.
    fetcher_ = new HttpFetcher(settings_, session_.StopRequested, *this, *this, this);
    intake_ = std::make_unique<LeadIntake>(session_, settings_, *this, clock_);
    browser_ = std::make_unique<BrowserView>();
    new CookieBridge(browser_->page()->profile()->cookieStore(), fetcher_->CookieJar(), this);
    ApplyBrowserProxy(settings_);

    HarvestController::Hooks hooks;
    hooks.parseListingPage = [this](int siteIndex, const std::string& page) { ParsePage(siteIndex, page); };
    hooks.disconnectHttp = [this] { fetcher_->Disconnect(); };
    hooks.waitMs = [](int ms) { WaitMs(ms); };
    hooks.reportError = [this](const QString& message) { Finish(kExitFailed, message); };
    hooks.delayBetweenAdsMs = [this] { return settings_.DelayBetweenAdsMs; };
    controller_ = new HarvestController(session_, *browser_, *this, *this, std::move(hooks), this, clock_);

    // Rows mode: the ads in the output count as shown, as rows of an
    // earlier run in the window do. Every-ad mode takes duplicates, so
    // the output's ads are left out one occurrence each. Either way an ad
    // already there is passed over before its details page is fetched.
    for (const std::string& url : output_.ResumedUrls()) {
        ++alreadyInOutput_[SeenUrlKey(url)];
        if (!settings_.ExportAutomatic)
            session_.Remember(url);
    }

    connect(browser_.get(), &BrowserView::NavigateComplete, this,
            [this](const QString& url) { address_ = url.toStdString(); });
    pageCheck_.setInterval(500);
    connect(&pageCheck_, &QTimer::timeout, this, &HarvestRun::CheckPage);
}

HarvestRun::~HarvestRun()
{
    controller_->TickTimer().stop();
    controller_->CountdownTimer().stop();
}

int HarvestRun::Exec()
{
    // Shown as in the window (BlankAndWait waits for the blank page only in
    // a visible view), but never mapped on a screen.
    browser_->setAttribute(Qt::WA_DontShowOnScreen);
    browser_->resize(1280, 1024);
    browser_->show();

    address_ = options_.url.toStdString();
    browser_->Navigate(address_);
    controller_->Start();
    sincePage_.start();
    pageCheck_.start();

    const int status = QCoreApplication::exec();
    pageCheck_.stop();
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
        controller_->Stop();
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
    if (session_.Paused)
        sincePage_.restart();
    if (finished_ || parsing_ || sincePage_.elapsed() < qint64(options_.pageTimeoutSeconds) * 1000)
        return;
    const std::string url = progress_.Counts().pages == 0 ? options_.url.toStdString() : session_.LastNextUrl;
    Finish(kExitFailed, QStringLiteral("%1 did not become a complete %2 listing page within %3 s.")
                            .arg(QString::fromStdString(url), options_.siteKey)
                            .arg(options_.pageTimeoutSeconds));
}

void HarvestRun::ParsePage(int siteIndex, const std::string& pageText)
{
    struct Parsing {
        HarvestRun& run;
        explicit Parsing(HarvestRun& r) : run(r) { run.parsing_ = true; }
        ~Parsing()
        {
            run.parsing_ = false;
            run.sincePage_.restart();
        }
    } parsing(*this);

    progress_.PageStarted(QString::fromStdString(address_));
    if (const SiteAdapter* site = SiteRegistry::At(siteIndex)) {
        SiteContext context{session_, *this, *intake_, *this};
        context.beforeDetailsFetch = [this] { controller_->BeforeDetailsFetch(); };
        context.profile = profile;
        if (!alreadyInOutput_.empty())
            context.skipAd = [this](const std::string& url) { return AlreadyInOutput(url); };
        site->RunListing(context, pageText);
    }

    // Ending the run as intake does when it meets an older ad: the
    // controller finds the running flag clear and completes the run.
    if (options_.maxPages > 0 && progress_.Counts().pages >= options_.maxPages && session_.Running) {
        session_.Running = false;
        progress_.Note(QStringLiteral("stopping after %1 listing pages (--max-pages)").arg(options_.maxPages));
    }
}

void HarvestRun::SetMainStatus(const QString& text)
{
    lastStatus_ = text;
    if (ReportsRunCompleted(text)) {
        progress_.Counts().unreadableDates = session_.UnreadableDates;
        Finish(kExitCompleted);
        return;
    }
    if (!session_.Paused) {
        pauseReported_ = false;
        return;
    }
    // The site refused an ad. A wait it names is waited out (the controller
    // counts it down and resumes); a check for a person to pass cannot be
    // passed here.
    if (controller_->CountdownTimer().isActive()) {
        if (!pauseReported_)
            progress_.Note(text);
        pauseReported_ = true;
        return;
    }
    const SiteBlock& block = session_.Paused->block;
    QString error = QStringLiteral("the site refused %1 (%2) and names no time to wait; a person has to pass its "
                                   "check in a browser.")
                        .arg(QString::fromStdString(block.detailsUrl),
                             block.httpStatus > 0 ? QStringLiteral("HTTP %1").arg(block.httpStatus)
                                                  : QStringLiteral("challenge page"));
    if (options_.output != QLatin1String("-"))
        error += QStringLiteral(" Run the same command with --resume later to go on.");
    Finish(kExitFailed, error);
}

void HarvestRun::Pump()
{
    QCoreApplication::processEvents();
}

bool HarvestRun::GetWebResource(const std::string& url, std::string& body)
{
    const bool ok = fetcher_->GetWebResource(url, body);
    // A refusal is no failure of the fetch: the run pauses on it.
    if (!ok && !session_.StopRequested && !SiteAdapter::IsBlockingStatus(fetcher_->LastResponse().httpStatus))
        progress_.FetchFailed(QString::fromStdString(url), lastStatus_);
    return ok;
}

FetchResponse HarvestRun::LastResponse() const
{
    // The listing walk tells a site's refusal from a network failure by it.
    return fetcher_->LastResponse();
}

void HarvestRun::LeadArriving(const LeadRecord& record, const ISiteDates& site)
{
    arriving_ = record;
    arrivingDate_ = PostedDate(site, record.DatePosted, clock_.Today());
    progress_.AdSeen();
}

int HarvestRun::AddResultRow(const LeadRecord& record)
{
    Write(record, ExportLine(record.Fields()));
    return progress_.Counts().rowsWritten;
}

void HarvestRun::AppendExportLine(const std::string&, const std::string&, const std::string& line)
{
    Write(arriving_, line);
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

void HarvestRun::Write(const LeadRecord& record, const std::string& csvLine)
{
    if (finished_)
        return;
    profile.Step(AdStep::Export);
    const std::string line =
        output_.Format() == OutputFormat::Csv ? csvLine : JsonLeadLine(record, arrivingDate_);
    QString error;
    if (!output_.WriteLine(line, &error)) {
        // Every further ad would be lost as well.
        Finish(kExitFailed, error);
        return;
    }
    progress_.RowWritten();
}

} // namespace tessaly::cli
