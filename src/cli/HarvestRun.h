#pragma once
// One command-line harvest: the harvest engine with an embedded browser that
// is never shown, driven as the window drives it, its ads written to the
// output as they come.

#include "cli/CliOptions.h"
#include "cli/Notifier.h"
#include "core/harvest/HarvestEngine.h"
#include "core/settings/AppSettings.h"
#include "core/toolkit/Clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace tessaly {
class BrowserView;
} // namespace tessaly

namespace tessaly::cli {

class LeadOutput;
class Progress;

class HarvestRun : public QObject {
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

    HarvestEngine& Engine() { return *engine_; }

    // The ads written in this run that were new (not in the lead store
    // before it), in order.
    const std::vector<NewLead>& NewLeads() const { return newLeads_; }
    // Called with the exit status when the run is over, before its summary
    // is printed (the notifications, which report into the summary).
    void SetAtEnd(std::function<void(int exitStatus)> atEnd) { atEnd_ = std::move(atEnd); }

private:
    void OnAd(const HarvestedAd& ad, const tessaly::RunCounts& counts);
    void OnPaused(const SiteBlock& block, int secondsLeft);
    void OnFinished(const RunResult& result);
    // A resumed run's ad that the output holds already (with --every-ad,
    // one occurrence less is left to pass over each time).
    bool AlreadyInOutput(const std::string& detailsUrl);
    // Ends the run with this exit status; anything but success stops the
    // harvest first.
    void Finish(int exitStatus, const QString& error = QString());
    void ExitWhenUnwound();
    void CheckPage();

    const HarvestOptions& options_;
    const AppSettings settings_;
    LeadOutput& output_;
    Progress& progress_;

    std::unique_ptr<BrowserView> browser_;
    std::unique_ptr<HarvestEngine> engine_;

    // --resume: the Details URLs of the output (their SeenUrlKey); with
    // --every-ad, how many more times each is still to be left out (a
    // listing may carry an ad twice).
    std::unordered_map<std::string, int> alreadyInOutput_;

    bool parsing_ = false;
    QElapsedTimer sincePage_; // since the start or the last page's walk
    QTimer pageCheck_;
    bool pauseReported_ = false; // the current pause on a refused ad was told
    bool finished_ = false;
    std::vector<NewLead> newLeads_;
    std::function<void(int)> atEnd_;
    int exitStatus_ = 0;
};

} // namespace tessaly::cli
