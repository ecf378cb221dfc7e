#pragma once
#include <QSet>
#include <QString>

#include <optional>
#include <string>

namespace tessaly {

// The key under which an ad is remembered: trimmed Details URL with its
// ASCII letters upper-cased.
std::string SeenUrlKey(const std::string& detailsUrl);

// An ad whose details page the site refused: it answered with a blocking
// status, or showed a challenge page ("are you a robot?") instead of the ad.
struct SiteBlock {
    std::string detailsUrl;
    // The ad's index among the ad links of its listing page, in the order
    // the walk takes them (SiteAdapter::ListingLinks).
    int adIndex = 0;
    // 403, 429 or 503; 0 for a challenge page that came with a success status.
    int httpStatus = 0;
    // The response's Retry-After header as sent; empty when there was none.
    std::string retryAfter;
};

// Where a paused run stands: the refused ad, and the listing page it is on.
struct PausePoint {
    SiteBlock block;
    // The address of the listing page that was being walked.
    std::string listingUrl;
};

// The state of the current or last harvesting run, owned by the main window.
struct HarvestSession {
    bool Running = false;
    bool StopRequested = false;
    // Keys of the ads shown (see SeenUrlKey); a hash set, so membership is
    // constant time however long a run gets. Not reset between runs.
    QSet<QByteArray> SeenUrls;
    std::string LastNextUrl;
    // The listing pages harvested in the current run, by address (see
    // ListingPageKey) and by a digest of their ads; reset by Get Data. A run
    // never harvests a page twice, so a next-page link back to one of them
    // ends the run instead of looping.
    QSet<QString> HarvestedPages;
    QSet<QByteArray> HarvestedContents;
    std::string RunStamp;
    int ExportedCount = 0;
    // Set by the listing walk when the site refuses an ad; nothing is
    // recorded for that ad, and the walk ends there.
    std::optional<SiteBlock> Block;
    // Set while the run waits on a refused ad (Running stays set): Get Data
    // resumes it, Stop ends it.
    std::optional<PausePoint> Paused;
    // Set when a paused run resumes: the next walk of its listing page
    // begins at the refused ad, skipping the ones done before it.
    std::optional<PausePoint> ResumeAt;
    // Ads of the current run kept with a date text no parser could read;
    // reset by Get Data, told to the user when the run completes.
    int UnreadableDates = 0;

    bool HasSeen(const std::string& detailsUrl) const;
    void Remember(const std::string& detailsUrl);
    // Removes the key of detailsUrl; false when it was not there.
    bool Forget(const std::string& detailsUrl);
};

} // namespace tessaly
