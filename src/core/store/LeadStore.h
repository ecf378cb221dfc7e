#pragma once
// The lead store: one SQLite database (Qt SQL, QSQLITE) that keeps every ad
// harvested by the window or by tessaly-harvest, and every run, across
// restarts. Leads are keyed by the seen-URL key of lead intake
// (SeenUrlKey), so an ad is one lead however often it is harvested.
//
// The file is written with write-ahead logging and every ad is its own
// transaction: a process killed at any moment loses at most the ad it was
// writing, never the file. A file that is not a store (not SQLite, damaged,
// written by a newer Tessaly) is reported with its path and never written
// to. A store locked by another program is waited for (the busy time-out),
// then reported.

#include "core/intake/LeadRecord.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaly {

// A run as it starts.
struct StoreRunStart {
    std::string siteKey;
    std::string startAddress;
    // The interval's ends; invalid for a run that takes every ad.
    QDate intervalStart;
    QDate intervalEnd;
    bool everyAd = false;
    bool newOnly = false;
    QDateTime started;
};

// A run as it ended.
struct StoreRunEnd {
    QDateTime ended;
    std::string outcome; // "completed", "stopped" or "failed"
    std::string reason;  // why a failed run failed
    int listingPages = 0;
    int adsSeen = 0;
    int rows = 0;
    int exported = 0;
    int duplicates = 0;
    int outsideInterval = 0;
    int failedFetches = 0;
    int newLeads = 0; // ads first seen in this run
};

// One run as the store holds it; `ended` is invalid and `outcome` empty for
// a run that is going on or was cut off (the program was killed).
struct StoredRun {
    std::int64_t id = 0;
    StoreRunStart start;
    StoreRunEnd end;
};

// One lead as the store holds it.
struct StoredLead {
    std::string siteKey;
    std::string urlKey; // SeenUrlKey of the details URL
    LeadRecord record;
    // The posting date as intake read it; invalid when there is none or it
    // was unreadable (dateUnreadable).
    QDate posted;
    bool dateUnreadable = false;
    QDateTime firstSeen;
    QDateTime lastSeen;
    int timesSeen = 0;
    std::int64_t firstRun = 0; // the run it first came in
    std::int64_t lastRun = 0;  // the latest run it came in
};

// Which leads to load: of one site (empty: every site), seen on some day
// from `from` to `to` (either invalid: open on that side). A lead counts as
// seen on every day from its first to its last sighting.
struct LeadFilter {
    std::string siteKey;
    QDate from;
    QDate to;
};

class LeadStore {
public:
    // The schema this build writes; older stores are migrated on opening.
    static constexpr int kSchemaVersion = 2;
    // How long a write waits for another program's lock before it fails.
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    // UserDataFolder()/leads.sqlite.
    static QString DefaultPath();

    explicit LeadStore(int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~LeadStore();
    LeadStore(const LeadStore&) = delete;
    LeadStore& operator=(const LeadStore&) = delete;

    // Opens (creating the file and its folder when missing) and migrates the
    // store at path. False, with Error() telling why and naming the file,
    // when it cannot be opened; the file is then left as it was.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const;
    const QString& Path() const { return path_; }
    // The last failure, a sentence naming the file; empty when none.
    const QString& Error() const { return error_; }
    // Whether the last failure was another program's lock (after the wait).
    bool LastFailureWasLock() const { return lockFailure_; }
    int BusyTimeoutMs() const { return busyTimeoutMs_; }

    // A new run; its id, 0 on failure (Error()).
    std::int64_t BeginRun(const StoreRunStart& run);
    bool EndRun(std::int64_t runId, const StoreRunEnd& end);

    // How a sighting of a lead the store holds changes it.
    enum class Fields {
        Update, // the ad's fields and date replace the stored ones
        Keep,   // only the sighting is counted (a duplicate, whose fields are raw)
    };
    // Records one ad of run runId, committed before it returns: a new lead,
    // or a lead seen again (last sighting and run brought up to date, its
    // count raised, and its fields as `fields` says). *firstSeen (may be
    // null) tells whether the ad was not in the store before this run,
    // *added whether this call added it. False on failure (Error()).
    bool RecordLead(std::int64_t runId, const std::string& siteKey, const LeadRecord& record, QDate posted,
                    bool dateUnreadable, const QDateTime& seenAt, bool* firstSeen = nullptr, bool* added = nullptr,
                    Fields fields = Fields::Update);

    // Whether the ad of detailsUrl came in a run before run runId (0: in any
    // run). A failed look-up answers false (Error()).
    bool SeenBefore(const std::string& detailsUrl, std::int64_t runId = 0);

    // The leads the filter picks, in the order they were first stored;
    // *ok (may be null) false when the store could not be read (Error()).
    std::vector<StoredLead> Leads(const LeadFilter& filter, bool* ok = nullptr);
    // Every run, oldest first.
    std::vector<StoredRun> Runs();
    // The keys of the sites that have leads in the store, sorted.
    std::vector<std::string> SiteKeys();
    int LeadCount();

private:
    struct Impl;

    bool Fail(const QString& what, const QString& detail, bool lock);
    bool Migrate(int from);

    std::unique_ptr<Impl> impl_;
    int busyTimeoutMs_;
    QString path_;
    QString error_;
    bool lockFailure_ = false;
};

} // namespace tessaly
