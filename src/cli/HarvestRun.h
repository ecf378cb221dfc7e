#pragma once
// One command-line harvest. The harvest controller, the site adapters, lead
// intake, the HTTP fetcher and the embedded browser run exactly as in the
// window; this object stands in for the window around them: it is the
// controller's window and pump, intake's host (the interval, the rows, the
// export sink) and the adapters' fetcher (counting the details pages that
// fail). Rows and export lines go to the output as they come.

#include "core/settings/AppSettings.h"
#include "cli/CliOptions.h"
#include "core/toolkit/Clock.h"
#include "core/harvest/HarvestController.h"
#include "core/intake/HarvestHost.h"
#include "core/intake/HarvestSession.h"
#include "core/intake/LeadIntake.h"
#include "core/sites/SiteContext.h"
#include "core/web/WebFetcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <unordered_map>

namespace tessaly {
class BrowserView;
class HttpFetcher;
} // namespace tessaly

namespace tessaly::cli {

class LeadOutput;
class Progress;

class HarvestRun : public QObject,
                   public IHarvestWindow,
                   public IIntakeHost,
                   public IPump,
                   public IWebFetcher {
    Q_OBJECT
public:
    // The output is open (and, with --resume, read); settings hold the
    // proxy with the command line's overrides.
    HarvestRun(const HarvestOptions& options, const AppSettings& settings, LeadOutput& output, Progress& progress,
               const Clock& clock, QObject* parent = nullptr);
    ~HarvestRun() override;

    // Loads the first listing page, starts the run as Get Data does and
    // returns the exit status when it is over.
    int Exec();

    // SIGINT/SIGTERM: stops the run as the Stop button does.
    void Interrupt(int signalNumber);

    // For profiling (the harvest benchmark); empty otherwise. The export
    // step is told by this run's writer.
    WalkProfile profile;

    // IStatusBar
    void SetMainStatus(const QString& text) override;
    void SetGaugeMaximum(int maximum) override { gaugeMaximum_ = maximum; }
    int GaugeMaximum() const override { return gaugeMaximum_; }
    void SetGaugeValue(int) override {}
    // IHarvestWindow
    int SiteIndex() override { return options_.siteIndex; }
    std::string AddressText() override { return address_; }
    void SetExportedPanel(const QString&) override {}
    void RepaintResults() override {}
    // IIntakeHost
    void LeadArriving(const LeadRecord& record, const ISiteDates& site) override;
    QDate StartDate() override { return interval_.start; }
    QDate EndDate() override { return interval_.end; }
    int AddResultRow(const LeadRecord& record) override;
    void SetSecondaryPanel(const QString&) override {}
    void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& line) override;
    // IPump
    void Pump() override;
    // IWebFetcher
    bool GetWebResource(const std::string& url, std::string& body) override;
    FetchResponse LastResponse() const override;

private:
    void ParsePage(int siteIndex, const std::string& pageText);
    // A resumed run's ad that the output holds already (with --every-ad,
    // one occurrence less is left to pass over each time).
    bool AlreadyInOutput(const std::string& detailsUrl);
    void Write(const LeadRecord& record, const std::string& csvLine);
    // Ends the run with this exit status; anything but success stops the
    // harvest first.
    void Finish(int exitStatus, const QString& error = QString());
    void ExitWhenUnwound();
    void CheckPage();

    const HarvestOptions& options_;
    const AppSettings settings_;
    LeadOutput& output_;
    Progress& progress_;
    const Clock& clock_;
    const DateRange interval_;

    HarvestSession session_;
    HttpFetcher* fetcher_ = nullptr;
    std::unique_ptr<LeadIntake> intake_;
    std::unique_ptr<BrowserView> browser_;
    HarvestController* controller_ = nullptr;

    std::string address_;   // the address the browser last arrived at
    QString lastStatus_;    // what the fetcher last reported
    LeadRecord arriving_;   // the ad in intake, as the details parser left it
    QDate arrivingDate_;
    // --resume: the Details URLs of the output (their SeenUrlKey); with
    // --every-ad, how many more times each is still to be left out (a
    // listing may carry an ad twice).
    std::unordered_map<std::string, int> alreadyInOutput_;

    bool parsing_ = false;
    QElapsedTimer sincePage_;  // since the start or the last page's parse
    QTimer pageCheck_;
    bool pauseReported_ = false;  // the current pause on a refused ad was told
    bool finished_ = false;
    int exitStatus_ = 0;
    int gaugeMaximum_ = 100;
};

} // namespace tessaly::cli
