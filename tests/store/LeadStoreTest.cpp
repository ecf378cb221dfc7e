// The lead store on real SQLite files: recording and sightings, the
// history filter, migrations from an empty and from a first-version file,
// files that are no store (left byte for byte as they were), and a store
// locked by another connection.
#include "core/store/LeadStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace tessaly;

namespace {

// Fills every field but the address and headline with fixed text. The store's key for a lead comes
// from DetailsUrl, stored upper-cased as the first-run test expects, so tests vary only what they
// check.
LeadRecord Lead(const std::string& url, const std::string& headline = "Headline")
{
    LeadRecord r;
    r.Category = "Cat";
    r.Location = "Place";
    r.Headline = headline;
    r.Description = "Text";
    r.Emails = "a@example.com";
    r.Phones = "+13055550100";
    r.DatePosted = "2026-06-17";
    r.DetailsUrl = url;
    return r;
}

// Noon on a day of June 2026 unless an hour is given, so At(17, 9) is 9:00 on the 17th; tests
// compare these values with the stored sighting times.
QDateTime At(int day, int hour = 12)
{
    return QDateTime(QDate(2026, 6, day), QTime(hour, 0));
}

// A file that cannot be opened fails the test but still yields an empty array, so the comparisons
// that follow still run.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A connection of the test's own, outside the store, for looking into and
// preparing files.
class RawConnection {
public:
    // The name comes from the object's address, so several raw connections and the store's own can
    // sit in QSqlDatabase's global registry at once. Opening a path that does not exist makes an
    // empty SQLite file there.
    explicit RawConnection(const QString& path) : name_(QStringLiteral("raw-%1").arg(quintptr(this)))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
    }
    // The handle is dropped before removeDatabase, since Qt warns and keeps the connection while a
    // QSqlDatabase copy of it is still alive.
    ~RawConnection()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    // A failing statement is a non-fatal test failure carrying the SQL and the driver's error; the
    // result is also returned so callers can ASSERT on it.
    bool Exec(const QString& sql)
    {
        QSqlQuery query(db_);
        const bool ok = query.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }
    QVariant Value(const QString& sql)
    {
        QSqlQuery query(db_);
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0);
    }
    // Names of schema objects of one kind, such as "table" or "index", read from sqlite_master; an
    // empty set when nothing of that kind exists.
    std::set<std::string> Names(const QString& type)
    {
        std::set<std::string> names;
        QSqlQuery query(db_);
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1'").arg(type));
        while (query.next())
            names.insert(query.value(0).toString().toStdString());
        return names;
    }

private:
    // Unique per object, so the destructor removes only this connection.
    QString name_;
    QSqlDatabase db_;
};

// The first schema as the first version of the store wrote it.
const char* const kVersion1Schema[] = {
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, site_key TEXT NOT NULL, start_address TEXT NOT NULL,"
    " interval_start TEXT, interval_end TEXT, every_ad INTEGER NOT NULL DEFAULT 0,"
    " new_only INTEGER NOT NULL DEFAULT 0, started TEXT NOT NULL, ended TEXT, outcome TEXT, reason TEXT,"
    " listing_pages INTEGER NOT NULL DEFAULT 0, ads_seen INTEGER NOT NULL DEFAULT 0,"
    " rows_listed INTEGER NOT NULL DEFAULT 0, exported INTEGER NOT NULL DEFAULT 0,"
    " duplicates INTEGER NOT NULL DEFAULT 0, outside_interval INTEGER NOT NULL DEFAULT 0,"
    " failed_fetches INTEGER NOT NULL DEFAULT 0, new_leads INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE leads (id INTEGER PRIMARY KEY, url_key TEXT NOT NULL UNIQUE, site_key TEXT NOT NULL,"
    " category TEXT NOT NULL, location TEXT NOT NULL, headline TEXT NOT NULL, description TEXT NOT NULL,"
    " emails TEXT NOT NULL, phones TEXT NOT NULL, date_posted TEXT NOT NULL, details_url TEXT NOT NULL,"
    " posted TEXT, date_unreadable INTEGER NOT NULL DEFAULT 0, first_seen TEXT NOT NULL,"
    " last_seen TEXT NOT NULL, times_seen INTEGER NOT NULL DEFAULT 1,"
    " first_run INTEGER NOT NULL REFERENCES runs(id), last_run INTEGER NOT NULL REFERENCES runs(id))",
    "INSERT INTO runs (id, site_key, start_address, started, ended, outcome) VALUES"
    " (1, 'kijiji', 'http://k/1', '2026-06-10 09:00:00', '2026-06-10 09:05:00', 'completed')",
    "INSERT INTO leads (url_key, site_key, category, location, headline, description, emails, phones,"
    " date_posted, details_url, posted, first_seen, last_seen, first_run, last_run) VALUES"
    " ('HTTP://K/AD/1', 'kijiji', 'C', 'L', 'Old headline', 'D', '', '', '10/06/2026', 'http://k/ad/1',"
    " '2026-06-10', '2026-06-10 09:01:00', '2026-06-10 09:01:00', 1, 1)",
    "PRAGMA user_version = 1",
};

// Each test gets a fresh temporary folder that is removed afterwards, so store files never carry
// over between tests.
class LeadStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The name may include subfolders that do not exist yet; the first test relies on Open making
    // them.
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(LeadStoreTest, ANewStoreIsCreatedWithItsFolderAtTheLatestSchemaInWriteAheadLogging)
{
    // Two missing levels of folders, which Open has to create.
    const QString path = PathOf("sub/folder/leads.sqlite");
    {
        // Scoped so the store is closed before the raw connection looks at the file.
        LeadStore store;
        ASSERT_TRUE(store.Open(path)) << store.Error().toStdString();
        EXPECT_EQ(store.LeadCount(), 0);
    }
    RawConnection raw(path);
    // Open records the schema version in SQLite's user_version.
    EXPECT_EQ(raw.Value("PRAGMA user_version").toInt(), LeadStore::kSchemaVersion);
    // The journal mode is kept in the file, so a new connection still reads "wal".
    EXPECT_EQ(raw.Value("PRAGMA journal_mode").toString(), "wal");
    // Exactly the two tables; indexes are not part of this set.
    EXPECT_EQ(raw.Names("table"), (std::set<std::string>{"leads", "runs"}));
}

TEST_F(LeadStoreTest, AnAdIsNewInItsFirstRunOnlyAndEverySightingIsCounted)
{
    LeadStore store;
    ASSERT_TRUE(store.Open(PathOf("leads.sqlite"))) << store.Error().toStdString();
    // The fields are site key, start address, interval start and end, two flags (read back as
    // everyAd and newOnly, both true for run2 below) and the start time.
    const std::int64_t run1 =
        store.BeginRun({"kijiji", "http://k/1", QDate(2026, 6, 10), QDate(2026, 6, 17), false, false, At(17, 9)});
    // A positive id means the run row was written; 0 is the failure value, as the no-store test
    // expects.
    ASSERT_GT(run1, 0);
    bool first = false;
    // The date is the parsed posting date and false says it was readable; `first` tells whether
    // the lead's first run is the run being recorded.
    ASSERT_TRUE(store.RecordLead(run1, "kijiji", Lead("http://k/ad/1"), QDate(2026, 6, 16), false, At(17, 9), &first));
    EXPECT_TRUE(first);
    // Given a run id, SeenBefore leaves out leads whose first run is that run; without one, any
    // stored lead counts.
    EXPECT_FALSE(store.SeenBefore("http://k/ad/1", run1)) << "an ad of this very run is not from an earlier one";
    EXPECT_TRUE(store.SeenBefore("http://k/ad/1")) << "in the store at all";
    // Seen again in the same run: still new to this run.
    ASSERT_TRUE(store.RecordLead(run1, "kijiji", Lead("http://k/ad/1"), QDate(2026, 6, 16), false, At(17, 10), &first));
    EXPECT_TRUE(first);

    // Empty interval dates come back as invalid QDates, checked at runs[1] below.
    const std::int64_t run2 = store.BeginRun({"kijiji", "http://k/1", {}, {}, true, true, At(18, 9)});
    ASSERT_GT(run2, run1);
    EXPECT_TRUE(store.SeenBefore("http://k/ad/1", run2));
    EXPECT_FALSE(store.SeenBefore("http://k/ad/2", run2));
    ASSERT_TRUE(
        store.RecordLead(run2, "kijiji", Lead("http://k/ad/1", "New headline"), QDate(), true, At(18, 9), &first));
    EXPECT_FALSE(first);
    bool addedNow = false;
    // addedNow is true only when this call inserted the row; ad 2 is new to the store.
    ASSERT_TRUE(store.RecordLead(run2, "kijiji", Lead("http://k/ad/2"), QDate(2026, 6, 18), false, At(18, 9), &first,
                                 &addedNow));
    EXPECT_TRUE(first);
    EXPECT_TRUE(addedNow);
    // A duplicate's sighting counts, its raw fields do not replace the stored ones.
    bool added = true;
    LeadRecord raw = Lead("http://k/ad/2", "Raw headline");
    raw.DatePosted = "oggi";
    ASSERT_TRUE(
        store.RecordLead(run2, "kijiji", raw, QDate(), false, At(18, 11), &first, &added, LeadStore::Fields::Keep));
    EXPECT_TRUE(first);
    EXPECT_FALSE(added);
    // Only adsSeen (5) and newLeads (1) of these counts are read back below.
    ASSERT_TRUE(store.EndRun(run2, {At(18, 10), "completed", "", 2, 5, 4, 0, 1, 1, 1, 1}));

    // An empty filter returns every lead; this test relies on ad 1 coming before ad 2.
    const std::vector<StoredLead> leads = store.Leads({});
    ASSERT_EQ(leads.size(), 2u);
    const StoredLead& a = leads[0];
    EXPECT_EQ(a.urlKey, "HTTP://K/AD/1");
    EXPECT_EQ(a.siteKey, "kijiji");
    EXPECT_EQ(a.record.Headline, "New headline") << "the latest fields are kept";
    EXPECT_EQ(a.record.Phones, "+13055550100");
    EXPECT_FALSE(a.posted.isValid());
    EXPECT_TRUE(a.dateUnreadable);
    // firstSeen stays at the first sighting while lastSeen moves on; timesSeen 3 is run1's two
    // sightings plus run2's one.
    EXPECT_EQ(a.firstSeen, At(17, 9));
    EXPECT_EQ(a.lastSeen, At(18, 9));
    EXPECT_EQ(a.timesSeen, 3);
    EXPECT_EQ(a.firstRun, run1);
    EXPECT_EQ(a.lastRun, run2);
    EXPECT_EQ(leads[1].posted, QDate(2026, 6, 18));
    EXPECT_EQ(leads[1].record.Headline, "Headline");
    // The Keep call left this text, yet its 11:00 sighting still sets lastSeen and makes timesSeen
    // 2.
    EXPECT_EQ(leads[1].record.DatePosted, "2026-06-17");
    EXPECT_EQ(leads[1].lastSeen, At(18, 11));
    EXPECT_EQ(leads[1].timesSeen, 2);

    // run1 comes back before run2.
    const std::vector<StoredRun> runs = store.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start.intervalStart, QDate(2026, 6, 10));
    EXPECT_TRUE(runs[0].end.outcome.empty()) << "a run without an end was cut off or goes on";
    EXPECT_FALSE(runs[0].end.ended.isValid());
    EXPECT_TRUE(runs[1].start.everyAd);
    EXPECT_TRUE(runs[1].start.newOnly);
    EXPECT_FALSE(runs[1].start.intervalStart.isValid());
    EXPECT_EQ(runs[1].end.outcome, "completed");
    EXPECT_EQ(runs[1].end.ended, At(18, 10));
    EXPECT_EQ(runs[1].end.adsSeen, 5);
    EXPECT_EQ(runs[1].end.newLeads, 1);
}

// Ads are one lead under intake's seen-URL key: the same address however
// it is written in letter case and blanks around it.
TEST_F(LeadStoreTest, AdsAreKeyedAsIntakeKeysThem)
{
    struct Case {
        const char* stored;
        const char* asked;
        bool same;
    };
    // The cases share one store, so from the second round on the stored ad is only sighted again
    // in run1. The last two cases show that a longer path or an added query makes another lead.
    const Case cases[] = {
        {"http://k/ad/1", "http://k/ad/1", true},     {"http://k/ad/1", "HTTP://K/AD/1", true},
        {"http://k/ad/1", "  http://k/ad/1\t", true}, {"http://k/ad/1", "http://k/ad/10", false},
        {"http://k/ad/1", "http://k/ad/1?x", false},
    };
    LeadStore store;
    ASSERT_TRUE(store.Open(PathOf("leads.sqlite")));
    const std::int64_t run1 = store.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)});
    const std::int64_t run2 = store.BeginRun({"kijiji", "a", {}, {}, true, false, At(18)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
        ASSERT_TRUE(store.RecordLead(run1, "kijiji", Lead(c.stored), {}, false, At(17)));
        // Asked for run2, so a lead first recorded in run1 counts as earlier.
        EXPECT_EQ(store.SeenBefore(c.asked, run2), c.same);
        bool first = true;
        ASSERT_TRUE(store.RecordLead(run2, "kijiji", Lead(c.asked), {}, false, At(18), &first));
        // A same-key address is an old lead to run2; any other is inserted with run2 as its first
        // run.
        EXPECT_EQ(first, !c.same);
    }
}

TEST_F(LeadStoreTest, HistoryPicksLeadsBySiteAndTheDaysTheyWereSeen)
{
    LeadStore store;
    ASSERT_TRUE(store.Open(PathOf("leads.sqlite")));
    const std::int64_t run = store.BeginRun({"kijiji", "a", {}, {}, true, false, At(10)});
    // a: seen on the 10th only; b: the 12th to the 14th; c (bakeca): the 14th.
    ASSERT_TRUE(store.RecordLead(run, "kijiji", Lead("a"), {}, false, At(10, 23)));
    ASSERT_TRUE(store.RecordLead(run, "kijiji", Lead("b"), {}, false, At(12, 0)));
    // b's first and last sightings now span the 12th to the 14th.
    ASSERT_TRUE(store.RecordLead(run, "kijiji", Lead("b"), {}, false, At(14, 8)));
    ASSERT_TRUE(store.RecordLead(run, "bakeca", Lead("c"), {}, false, At(14, 23)));

    struct Case {
        const char* site;
        QDate from;
        QDate to;
        std::vector<std::string> urls;
    };
    // From and to are inclusive and either may be open, and an empty site means every site. A lead
    // matches when the range overlaps its first-to-last span: the 13th picks b, which was only
    // seen on the 12th and 14th, while the 11th falls between a's last day and b's first.
    const Case cases[] = {
        {"", {}, {}, {"a", "b", "c"}},
        {"kijiji", {}, {}, {"a", "b"}},
        {"bakeca", {}, {}, {"c"}},
        {"craigslist", {}, {}, {}},
        {"", QDate(2026, 6, 10), QDate(2026, 6, 10), {"a"}},
        {"", QDate(2026, 6, 11), QDate(2026, 6, 11), {}},
        {"", QDate(2026, 6, 13), QDate(2026, 6, 13), {"b"}},
        {"", QDate(2026, 6, 14), {}, {"b", "c"}},
        {"", {}, QDate(2026, 6, 12), {"a", "b"}},
        {"kijiji", QDate(2026, 6, 14), QDate(2026, 6, 20), {"b"}},
        {"", QDate(2026, 6, 15), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.from.toString(Qt::ISODate).toStdString() + ".." +
                     c.to.toString(Qt::ISODate).toStdString());
        std::vector<std::string> urls;
        // The filter's fields are site, from and to, in that order.
        for (const StoredLead& lead : store.Leads({c.site, c.from, c.to}))
            urls.push_back(lead.record.DetailsUrl);
        EXPECT_EQ(urls, c.urls);
    }
}

TEST_F(LeadStoreTest, AnEmptyFileIsMigratedToTheLatestSchema)
{
    const QString path = PathOf("leads.sqlite");
    {
        // A zero-byte file is an empty SQLite database, which Open sets up like a new store.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LeadStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error().toStdString();
    const std::int64_t run = store.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)});
    ASSERT_TRUE(store.RecordLead(run, "kijiji", Lead("x"), {}, false, At(17)));
    // Releases the store's connection before the raw one reads the file.
    store.Close();
    RawConnection raw(path);
    EXPECT_EQ(raw.Value("PRAGMA user_version").toInt(), LeadStore::kSchemaVersion);
    // The latest schema has this index even when built from nothing.
    EXPECT_EQ(raw.Names("index").count("leads_by_last_seen"), 1u);
    EXPECT_EQ(raw.Value("SELECT count(*) FROM leads").toInt(), 1);
}

TEST_F(LeadStoreTest, AFirstVersionStoreIsMigratedWithItsLeadsAndRunsKept)
{
    const QString path = PathOf("leads.sqlite");
    {
        RawConnection raw(path);
        // The raw connection writes version 1's tables, one run, one lead and user_version 1, and
        // is closed before the store opens the file.
        for (const char* statement : kVersion1Schema)
            ASSERT_TRUE(raw.Exec(QString::fromLatin1(statement)));
    }
    LeadStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error().toStdString();
    const std::vector<StoredLead> leads = store.Leads({});
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads[0].record.Headline, "Old headline");
    EXPECT_EQ(leads[0].posted, QDate(2026, 6, 10));
    // The version 1 text times are read back as date-times.
    EXPECT_EQ(leads[0].firstSeen, QDateTime(QDate(2026, 6, 10), QTime(9, 1)));
    ASSERT_EQ(store.Runs().size(), 1u);
    EXPECT_EQ(store.Runs()[0].end.outcome, "completed");

    // The old lead is an earlier run's; the history index answers by day.
    const std::int64_t run = store.BeginRun({"kijiji", "a", {}, {}, true, true, At(17)});
    // Run ids go on after the kept run 1.
    EXPECT_EQ(run, 2);
    // The old url_key is in upper case, so a lower-case address still finds the migrated lead.
    EXPECT_TRUE(store.SeenBefore("http://k/ad/1", run));
    EXPECT_EQ(store.Leads({"kijiji", QDate(2026, 6, 10), QDate(2026, 6, 10)}).size(), 1u);
    store.Close();

    RawConnection raw(path);
    // Migrating from version 1 ends at user_version 2 with both history indexes in place.
    EXPECT_EQ(raw.Value("PRAGMA user_version").toInt(), 2);
    const std::set<std::string> indexes = raw.Names("index");
    EXPECT_EQ(indexes.count("leads_by_last_seen"), 1u);
    EXPECT_EQ(indexes.count("leads_by_site_last_seen"), 1u);
}

// Files that are not a store this build can use: refused with their path
// named, and left byte for byte as they were, without companion files.
TEST_F(LeadStoreTest, AFileThatIsNoStoreIsReportedAndLeftAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* says;
    };
    // Makes a file-writing step; the bytes are captured by value so the step outlives this call.
    const auto writeBytes = [](QByteArray bytes) {
        return [bytes](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // 8192 bytes of filler from a fixed formula, the same on every run.
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage += char((i * 7919) % 251);
    // An SQLite header, then rubbish where the first page's contents go.
    QByteArray badPages = QByteArray("SQLite format 3", 16) + garbage;
    // The expected text is checked with contains, so "not a lead store" also passes for the longer
    // "not a lead store or is damaged".
    const Case cases[] = {
        {"text", writeBytes("leads I typed myself\n"), "not a lead store or is damaged"},
        {"binary", writeBytes(garbage), "not a lead store or is damaged"},
        {"damaged", writeBytes(badPages), "not a lead store or is damaged"},
        {"other program",
         [](const QString& path) {
             RawConnection raw(path);
             raw.Exec("CREATE TABLE mine (x)");
             raw.Exec("INSERT INTO mine VALUES (1)");
         },
         "not a lead store"},
        {"newer",
         [](const QString& path) {
             RawConnection raw(path);
             raw.Exec("CREATE TABLE runs (x)");
             raw.Exec("CREATE TABLE leads (x)");
             raw.Exec("PRAGMA user_version = 99");
         },
         "newer Tessaly"},
        {"tables missing",
         [](const QString& path) {
             RawConnection raw(path);
             raw.Exec("CREATE TABLE runs (x)");
             raw.Exec("PRAGMA user_version = 1");
         },
         "not a lead store or is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the file lists compare only that case's files.
        QTemporaryDir dir;
        const QString path = dir.filePath("leads.sqlite");
        c.make(path);
        const QByteArray before = ReadAll(path);
        // The folder's file list catches any journal or write-ahead companion file that Open might
        // leave behind.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        LeadStore store;
        EXPECT_FALSE(store.Open(path));
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(store.Error().contains(path)) << store.Error().toStdString();
        EXPECT_TRUE(store.Error().contains(QString::fromLatin1(c.says))) << store.Error().toStdString();
        // A store that failed to open refuses to begin a run and returns 0.
        EXPECT_EQ(store.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)}), 0);
        store.Close();
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }
}

TEST_F(LeadStoreTest, AFolderInPlaceOfTheFileIsReported)
{
    const QString path = PathOf("leads.sqlite");
    // mkpath turns the store's file name into a folder.
    ASSERT_TRUE(QDir().mkpath(path));
    LeadStore store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_TRUE(store.Error().contains(path)) << store.Error().toStdString();
    // Open neither removes nor replaces the folder.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// Another program holds the write lock: the store waits its busy time-out,
// then says so; once the lock is gone it records again.
TEST_F(LeadStoreTest, AStoreLockedByAnotherProgramIsWaitedForThenReported)
{
    const QString path = PathOf("leads.sqlite");
    constexpr int kWaitMs = 400;
    // The constructor's argument is the busy wait in milliseconds that the timing checks below
    // measure against.
    LeadStore store(kWaitMs);
    ASSERT_TRUE(store.Open(path)) << store.Error().toStdString();
    const std::int64_t run = store.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)});
    ASSERT_GT(run, 0);
    // Held by pointer so the connection can be closed mid-test, which releases its lock.
    auto other = std::make_unique<RawConnection>(path);
    // BEGIN IMMEDIATE takes the write lock at once, and the uncommitted insert keeps a pending
    // write in place.
    ASSERT_TRUE(other->Exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(other->Exec("INSERT INTO runs (site_key, start_address, started) VALUES ('x', 'y', 'z')"));

    struct Case {
        const char* what;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"an ad", [&] { return store.RecordLead(run, "kijiji", Lead("http://k/ad/1"), {}, false, At(17)); }},
        {"a run",
         [&] {
             return store.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)}) != 0;
         }},
        {"a run's end",
         [&] {
             return store.EndRun(run, {At(17), "completed", "", 0, 0, 0, 0, 0, 0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(c.write());
        // 50 ms of slack allows for timer granularity.
        EXPECT_GE(waited.elapsed(), kWaitMs - 50) << "it gave up without waiting";
        EXPECT_TRUE(store.LastFailureWasLock());
        EXPECT_TRUE(store.Error().contains("locked by another program")) << store.Error().toStdString();
        EXPECT_TRUE(store.Error().contains(path)) << store.Error().toStdString();
    }
    // Reading goes on beside the writer (write-ahead logging).
    EXPECT_FALSE(store.SeenBefore("http://k/ad/1", run));

    // A store opened while the lock is held, which has to be set up first.
    LeadStore fresh(kWaitMs);
    // The raw connection makes fresh.sqlite and locks it with an uncommitted table before the
    // store has written any schema, so Open's own setup meets the lock.
    RawConnection fresher(PathOf("fresh.sqlite"));
    ASSERT_TRUE(fresher.Exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(fresher.Exec("CREATE TABLE t (x)"));
    EXPECT_FALSE(fresh.Open(PathOf("fresh.sqlite")));
    EXPECT_TRUE(fresh.LastFailureWasLock()) << fresh.Error().toStdString();
    ASSERT_TRUE(fresher.Exec("ROLLBACK"));

    // The rollback discards the inserted run row before the connection closes.
    other->Exec("ROLLBACK");
    other.reset();
    // The same store writes again without reopening; a count of 1 shows that the refused writes
    // left nothing.
    EXPECT_TRUE(store.RecordLead(run, "kijiji", Lead("http://k/ad/1"), {}, false, At(17)))
        << store.Error().toStdString();
    EXPECT_EQ(store.LeadCount(), 1);
}

// Two stores open at once are two connections (the window and a
// command-line run on one file, or two files in one program).
TEST_F(LeadStoreTest, TwoStoresInOneProgramKeepTheirOwnConnections)
{
    LeadStore a, b, c;
    ASSERT_TRUE(a.Open(PathOf("a.sqlite")));
    ASSERT_TRUE(b.Open(PathOf("b.sqlite")));
    // c opens the same file as a, through a connection of its own.
    ASSERT_TRUE(c.Open(PathOf("a.sqlite")));
    const std::int64_t runA = a.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)});
    const std::int64_t runB = b.BeginRun({"kijiji", "a", {}, {}, true, false, At(17)});
    ASSERT_TRUE(a.RecordLead(runA, "kijiji", Lead("one"), {}, false, At(17)));
    ASSERT_TRUE(b.RecordLead(runB, "kijiji", Lead("two"), {}, false, At(17)));
    EXPECT_EQ(a.LeadCount(), 1);
    EXPECT_EQ(b.LeadCount(), 1);
    // c sees the lead a committed.
    EXPECT_EQ(c.Leads({}).at(0).record.DetailsUrl, "one");
    b.Close();
    // Closing b leaves a's connection working, so the stores share no connection.
    EXPECT_EQ(a.LeadCount(), 1);
}

} // namespace
