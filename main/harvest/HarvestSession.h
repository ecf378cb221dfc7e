#pragma once
#include <QSet>
#include <QString>

#include <string>

namespace tessaly {

// The key under which an ad is remembered: trimmed Details URL with its
// ASCII letters upper-cased.
std::string SeenUrlKey(const std::string& detailsUrl);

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
    // Ads of the current run kept with a date text no parser could read;
    // reset by Get Data, told to the user when the run completes.
    int UnreadableDates = 0;

    bool HasSeen(const std::string& detailsUrl) const;
    void Remember(const std::string& detailsUrl);
    // Removes the key of detailsUrl; false when it was not there.
    bool Forget(const std::string& detailsUrl);
};

} // namespace tessaly
