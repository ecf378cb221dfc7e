/*
 * Keeps every harvested ad and every run in one SQLite file through Qt SQL, and reads them back
 * for history. Open checks the file and reads it without writing, so a file that is not a store is
 * refused untouched. It then switches to write-ahead logging, runs Migrate, and prepares three
 * statements that Impl holds and that are reused for each ad and each look-up. Every other method
 * needs a successful Open first; without one, it fails with "is not open" or returns an empty
 * result. Each failure goes through Fail, which sets error_ and lockFailure_ and returns false.
 */
#include "core/store/LeadStore.h"

#include "core/intake/HarvestSession.h"
#include "core/toolkit/DataFolder.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace tessaly {

namespace {

// SQLite's primary result codes the store tells apart.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
// Corrupt and not-a-database both mean the file cannot be a usable store, and Open reports it
// without writing to it.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Every stored time is text of exactly 19 characters in this form, and TimeOf's fast path reads
// its digits at fixed positions.
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// The schema, one list of statements per version: version v + 1 is reached
// from version v by kMigrations[v]. Version 1 is the first schema; a store
// of any older version is brought up to kSchemaVersion step by step, each
// step one transaction that also writes the new user_version.
const std::vector<std::vector<const char*>>& Migrations()
{
    // Built once on first use. The entry at index v turns schema v into v + 1, and Migrate indexes
    // it for each v below kSchemaVersion, so the list must have kSchemaVersion entries.
    static const std::vector<std::vector<const char*>> migrations = {
        // 0 -> 1: the first schema.
        {
            "CREATE TABLE runs ("
            " id INTEGER PRIMARY KEY,"
            " site_key TEXT NOT NULL,"
            " start_address TEXT NOT NULL,"
            " interval_start TEXT,"
            " interval_end TEXT,"
            " every_ad INTEGER NOT NULL DEFAULT 0,"
            " new_only INTEGER NOT NULL DEFAULT 0,"
            " started TEXT NOT NULL,"
            " ended TEXT,"
            " outcome TEXT,"
            " reason TEXT,"
            " listing_pages INTEGER NOT NULL DEFAULT 0,"
            " ads_seen INTEGER NOT NULL DEFAULT 0,"
            " rows_listed INTEGER NOT NULL DEFAULT 0,"
            " exported INTEGER NOT NULL DEFAULT 0,"
            " duplicates INTEGER NOT NULL DEFAULT 0,"
            " outside_interval INTEGER NOT NULL DEFAULT 0,"
            " failed_fetches INTEGER NOT NULL DEFAULT 0,"
            " new_leads INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE leads ("
            " id INTEGER PRIMARY KEY,"
            " url_key TEXT NOT NULL UNIQUE,"
            " site_key TEXT NOT NULL,"
            " category TEXT NOT NULL,"
            " location TEXT NOT NULL,"
            " headline TEXT NOT NULL,"
            " description TEXT NOT NULL,"
            " emails TEXT NOT NULL,"
            " phones TEXT NOT NULL,"
            " date_posted TEXT NOT NULL,"
            " details_url TEXT NOT NULL,"
            " posted TEXT,"
            " date_unreadable INTEGER NOT NULL DEFAULT 0,"
            " first_seen TEXT NOT NULL,"
            " last_seen TEXT NOT NULL,"
            " times_seen INTEGER NOT NULL DEFAULT 1,"
            " first_run INTEGER NOT NULL REFERENCES runs(id),"
            " last_run INTEGER NOT NULL REFERENCES runs(id))",
        },
        // 1 -> 2: history by the days seen, of all sites or of one (the
        // first sighting in the index too, so a day is found in the index).
        {
            "CREATE INDEX leads_by_last_seen ON leads(last_seen, first_seen)",
            "CREATE INDEX leads_by_site_last_seen ON leads(site_key, last_seen, first_seen)",
        },
    };
    return migrations;
}

// The driver gives SQLite's code as text. Its low byte is the primary code, so an extended code
// such as 517 gives 517 & 0xff = 5, which is busy. Text that is not a number gives -1, which
// matches none of the constants.
int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

QString ErrorText(const QSqlError& error)
{
    // SQLite's own words ("file is not a database"), else the driver's.
    return error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
}

// Milliseconds and time zone are dropped, so a stored time has whole seconds in local time.
QString TimeText(const QDateTime& time)
{
    return time.toString(QString::fromLatin1(kTimeFormat));
}

// Read by hand: QDateTime::fromString with a format costs tens of
// microseconds, most of a day's history.
QDateTime TimeOf(const QVariant& value)
{
    // A NULL column, such as the end of a run that never ended, gives an invalid time.
    if (value.isNull())
        return QDateTime();
    const QString text = value.toString();
    // Only text of another length takes the slow parser, which yields an invalid time for anything
    // not in kTimeFormat.
    if (text.size() != 19)
        return QDateTime::fromString(text, QString::fromLatin1(kTimeFormat));
    // The year is at positions 0 to 3, the month at 5, the day at 8, the hour at 11, the minute at
    // 14 and the second at 17. A non-digit reads as 0, which makes the date or time invalid.
    const auto number = [&text](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                     QTime(number(11, 2), number(14, 2), number(17, 2)));
}

// An invalid date is bound as a typed null string, so the column holds NULL rather than empty
// text. A valid one is ISO text of 10 characters, which DateOf's fast path expects.
QVariant DateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QDate DateOf(const QVariant& value)
{
    if (value.isNull())
        return QDate();
    const QString text = value.toString();
    // Text that is not 10 characters falls back to Qt's ISO parser.
    if (text.size() != 10)
        return QDate::fromString(text, Qt::ISODate);
    const auto number = [&text](int from, int length) { return QStringView(text).mid(from, length).toInt(); };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

// std::string values are taken and given back as UTF-8.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string StdText(const QVariant& value)
{
    return value.toString().toStdString();
}

} // namespace

// Exists only while the store is open (IsOpen tests it). It owns the named connection and the
// statements prepared once in Open.
struct LeadStore::Impl {
    QString connection;
    QSqlDatabase db;
    std::optional<QSqlQuery> record;   // a sighting with the ad's fields
    std::optional<QSqlQuery> sighting; // a sighting that keeps the stored fields
    // Looks up a lead's first run by its URL key, for SeenBefore.
    std::optional<QSqlQuery> seen;

    // The statements are released before the database is closed. The handle is dropped before
    // removeDatabase, so no QSqlDatabase still uses the connection name when it is removed.
    ~Impl()
    {
        record.reset();
        sighting.reset();
        seen.reset();
        if (db.isValid())
            db.close();
        db = QSqlDatabase();
        if (!connection.isEmpty())
            QSqlDatabase::removeDatabase(connection);
    }
};

QString LeadStore::DefaultPath()
{
    return QDir(QString::fromStdString(UserDataFolder())).filePath(QStringLiteral("leads.sqlite"));
}

// The time-out is passed to the driver in Open, so it applies to each connection opened later.
LeadStore::LeadStore(int busyTimeoutMs) : busyTimeoutMs_(busyTimeoutMs) {}

LeadStore::~LeadStore() = default;

bool LeadStore::IsOpen() const
{
    return impl_ != nullptr;
}

// Destroys Impl, which closes the connection. Path() and Error() keep their values.
void LeadStore::Close()
{
    impl_.reset();
}

// A lock message gives the wait in seconds (5000 ms reads "waited 5 s"). Any other message adds
// the detail in brackets when there is one. It always returns false, so callers can return it
// directly.
bool LeadStore::Fail(const QString& what, const QString& detail, bool lock)
{
    lockFailure_ = lock;
    if (lock)
        error_ = QStringLiteral("The lead store %1 is locked by another program (waited %2 s): %3")
                     .arg(QDir::toNativeSeparators(path_))
                     .arg(double(busyTimeoutMs_) / 1000.0)
                     .arg(what);
    else
        error_ = QStringLiteral("The lead store %1: %2%3")
                     .arg(QDir::toNativeSeparators(path_), what,
                          detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
    return false;
}

bool LeadStore::Open(const QString& path)
{
    // Drops any earlier connection and clears the last failure before this attempt.
    Close();
    path_ = path;
    error_.clear();
    lockFailure_ = false;

    const QFileInfo file(path);
    // A folder at the path, or an unreadable file, is refused before SQLite opens anything.
    if (file.exists() && !file.isFile())
        return Fail(QStringLiteral("not a file, nothing is recorded"), QString(), false);
    if (file.exists() && !file.isReadable())
        return Fail(QStringLiteral("cannot be read, nothing is recorded"), QString(), false);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(file.absolutePath()))
        return Fail(QStringLiteral("its folder cannot be made, nothing is recorded"), file.absolutePath(), false);

    // Each Open takes a new number, so every connection name is distinct and two stores never
    // share or replace a connection. The counter is atomic, so Opens running at the same time
    // still get distinct numbers.
    static QAtomicInteger<quint64> connections;
    auto impl = std::make_unique<Impl>();
    impl->connection = QStringLiteral("tessaly-lead-store-%1").arg(connections.fetchAndAddRelaxed(1));
    impl->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), impl->connection);
    if (!impl->db.isValid())
        return Fail(QStringLiteral("Qt's SQLite driver (QSQLITE) is missing, nothing is recorded"), QString(), false);
    impl->db.setDatabaseName(path);
    // SQLite retries a locked file for up to this many milliseconds before it answers busy.
    impl->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
    if (!impl->db.open())
        return Fail(QStringLiteral("cannot be opened, nothing is recorded"), ErrorText(impl->db.lastError()), false);

    // Reads only, before anything is written: a file that is not a store is
    // found out here and left as it was.
    QSqlQuery query(impl->db);
    // Stays 0 for a new, empty file. A file with tables but no version also reads 0, and the check
    // below catches it.
    int version = 0;
    // Both reads make SQLite parse the file, so a lock, a non-database or damage shows up here
    // before any write.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next() ||
        !query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next()) {
        const QSqlError error = query.lastError();
        const int code = SqliteCode(error);
        // Busy or locked after the whole time-out counts as another program's lock.
        if (code == kSqliteBusy || code == kSqliteLocked)
            return Fail(QStringLiteral("cannot be read"), ErrorText(error), true);
        if (code == kSqliteNotADatabase || code == kSqliteCorrupt)
            return Fail(QStringLiteral("is not a lead store or is damaged; it is left as it is and nothing is "
                                       "recorded"),
                        ErrorText(error), false);
        return Fail(QStringLiteral("cannot be read, nothing is recorded"), ErrorText(error), false);
    }
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
        version = query.value(0).toInt();
    // A schema newer than this build knows is refused, since migrations only go upward.
    if (version > kSchemaVersion)
        return Fail(QStringLiteral("was written by a newer Tessaly (schema %1, this one knows %2); it is left as it "
                                   "is and nothing is recorded")
                        .arg(version)
                        .arg(kSchemaVersion),
                    QString(), false);
    // Version 1 or above must have both tables. Version 0 must have no tables at all, and only
    // then does Migrate build the schema.
    if (version > 0) {
        // A store that says it is one must have its tables.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                       "('runs', 'leads')")) ||
            !query.next() || query.value(0).toInt() != 2)
            return Fail(QStringLiteral("is not a lead store or is damaged; it is left as it is and nothing is "
                                       "recorded"),
                        QStringLiteral("tables missing"), false);
    } else if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next() &&
               query.value(0).toInt() != 0) {
        // An SQLite database of some other program.
        return Fail(QStringLiteral("is an SQLite database but not a lead store; it is left as it is and nothing is "
                                   "recorded"),
                    QString(), false);
    }

    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
        query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        const QSqlError error = query.lastError();
        const int code = SqliteCode(error);
        return Fail(QStringLiteral("cannot use write-ahead logging, nothing is recorded"), ErrorText(error),
                    code == kSqliteBusy || code == kSqliteLocked);
    }
    query.finish();
    // Committed ads survive a killed process; only a power cut may lose the
    // last ones (never the file).
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    query.finish();
    // Set before Migrate, which uses impl_->db. It is reset on failure, so IsOpen stays false.
    impl_ = std::move(impl);
    if (!Migrate(version)) {
        impl_.reset();
        return false;
    }

    // Prepared once here and bound again for every ad or look-up.
    impl_->record.emplace(impl_->db);
    impl_->sighting.emplace(impl_->db);
    impl_->seen.emplace(impl_->db);
    // An upsert: a new URL key inserts a lead with times_seen 1, and a known key takes the update
    // below. There are 16 placeholders. RecordLead binds them in column order, and record.Fields()
    // must supply the eight columns from category to details_url, in that order.
    const QString insert = QStringLiteral(
        "INSERT INTO leads (url_key, site_key, category, location, headline, description, emails, phones,"
        " date_posted, details_url, posted, date_unreadable, first_seen, last_seen, times_seen, first_run,"
        " last_run) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) ON CONFLICT(url_key) DO UPDATE SET ");
    // Only in the Update statement. first_seen and first_run are never in any update, so they keep
    // the first sighting.
    const QString fields = QStringLiteral(
        "site_key = excluded.site_key, category = excluded.category, location = excluded.location,"
        " headline = excluded.headline, description = excluded.description, emails = excluded.emails,"
        " phones = excluded.phones, date_posted = excluded.date_posted, details_url = excluded.details_url,"
        " posted = excluded.posted, date_unreadable = excluded.date_unreadable, ");
    // RETURNING gives the row's first_run and times_seen after the insert or the update, which
    // RecordLead compares with its run.
    const QString sighting = QStringLiteral("last_seen = excluded.last_seen, times_seen = times_seen + 1,"
                                            " last_run = excluded.last_run RETURNING first_run, times_seen");
    // The reported error is the one of the last statement that has one, checked in the order seen,
    // record, sighting.
    if (!impl_->record->prepare(insert + fields + sighting) || !impl_->sighting->prepare(insert + sighting) ||
        !impl_->seen->prepare(QStringLiteral("SELECT first_run FROM leads WHERE url_key = ?"))) {
        QSqlError error = impl_->seen->lastError();
        for (const QSqlQuery* statement : {&*impl_->record, &*impl_->sighting})
            if (statement->lastError().isValid())
                error = statement->lastError();
        impl_.reset();
        return Fail(QStringLiteral("cannot be used, nothing is recorded"), ErrorText(error), false);
    }
    return true;
}

bool LeadStore::Migrate(int from)
{
    const auto& migrations = Migrations();
    // Each step runs in its own transaction, so a failure leaves the store at the last completed
    // version.
    for (int version = from; version < kSchemaVersion; ++version) {
        QSqlQuery query(impl_->db);
        // IMMEDIATE: the write lock now (waiting out another writer), so two
        // programs opening a new store at once do not both migrate it.
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const int code = SqliteCode(query.lastError());
            return Fail(QStringLiteral("cannot be brought up to date"), ErrorText(query.lastError()),
                        code == kSqliteBusy || code == kSqliteLocked);
        }
        // Another program may have migrated it meanwhile.
        int current = version;
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            current = query.value(0).toInt();
        query.finish();
        // Example: opening at 0 while another program has already reached 2 sets version to 1. The
        // loop's ++ makes it 2, and the loop ends after committing the empty transaction.
        if (current != version) {
            query.exec(QStringLiteral("COMMIT"));
            version = current - 1;
            continue;
        }
        bool ok = true;
        QSqlError failure;
        // SQLite changes the schema inside the transaction, so a failing statement undoes the
        // whole step.
        for (const char* statement : migrations[std::size_t(version)]) {
            if (!query.exec(QString::fromLatin1(statement))) {
                ok = false;
                failure = query.lastError();
                break;
            }
        }
        // The new user_version is written in the same transaction as the schema, so the two never
        // disagree.
        if (ok && !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1))) {
            ok = false;
            failure = query.lastError();
        }
        if (ok && !query.exec(QStringLiteral("COMMIT"))) {
            ok = false;
            failure = query.lastError();
        }
        if (!ok) {
            // A fresh query, because `query` may still hold the failed statement. This also undoes
            // a step whose COMMIT failed.
            QSqlQuery(impl_->db).exec(QStringLiteral("ROLLBACK"));
            const int code = SqliteCode(failure);
            return Fail(QStringLiteral("cannot be brought up to date from schema %1").arg(version), ErrorText(failure),
                        code == kSqliteBusy || code == kSqliteLocked);
        }
    }
    return true;
}

// Returns 0 on failure. Real ids are rowids, which begin at 1. ended and outcome stay NULL until
// EndRun, which is how an unfinished run is seen later.
std::int64_t LeadStore::BeginRun(const StoreRunStart& run)
{
    if (!impl_) {
        Fail(QStringLiteral("is not open"), QString(), false);
        return 0;
    }
    QSqlQuery query(impl_->db);
    query.prepare(QStringLiteral("INSERT INTO runs (site_key, start_address, interval_start, interval_end, every_ad,"
                                 " new_only, started) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(Text(run.siteKey));
    query.addBindValue(Text(run.startAddress));
    // A run that takes every ad stores NULL for both ends.
    query.addBindValue(DateValue(run.intervalStart));
    query.addBindValue(DateValue(run.intervalEnd));
    query.addBindValue(run.everyAd ? 1 : 0);
    query.addBindValue(run.newOnly ? 1 : 0);
    query.addBindValue(TimeText(run.started));
    if (!query.exec()) {
        const int code = SqliteCode(query.lastError());
        Fail(QStringLiteral("the run cannot be recorded"), ErrorText(query.lastError()),
             code == kSqliteBusy || code == kSqliteLocked);
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

bool LeadStore::EndRun(std::int64_t runId, const StoreRunEnd& end)
{
    if (!impl_)
        return Fail(QStringLiteral("is not open"), QString(), false);
    QSqlQuery query(impl_->db);
    // An unknown runId updates no row, and the call still returns true.
    query.prepare(QStringLiteral("UPDATE runs SET ended = ?, outcome = ?, reason = ?, listing_pages = ?, ads_seen = ?,"
                                 " rows_listed = ?, exported = ?, duplicates = ?, outside_interval = ?,"
                                 " failed_fetches = ?, new_leads = ? WHERE id = ?"));
    query.addBindValue(TimeText(end.ended));
    query.addBindValue(Text(end.outcome));
    query.addBindValue(Text(end.reason));
    // Bound in the column order listing_pages to new_leads; `rows` goes to rows_listed.
    for (int value : {end.listingPages, end.adsSeen, end.rows, end.exported, end.duplicates, end.outsideInterval,
                      end.failedFetches, end.newLeads})
        query.addBindValue(value);
    query.addBindValue(qint64(runId));
    if (!query.exec()) {
        const int code = SqliteCode(query.lastError());
        return Fail(QStringLiteral("the end of the run cannot be recorded"), ErrorText(query.lastError()),
                    code == kSqliteBusy || code == kSqliteLocked);
    }
    return true;
}

bool LeadStore::RecordLead(std::int64_t runId, const std::string& siteKey, const LeadRecord& record, QDate posted,
                           bool dateUnreadable, const QDateTime& seenAt, bool* firstSeen, bool* added, Fields fields)
{
    if (!impl_)
        return Fail(QStringLiteral("is not open"), QString(), false);
    // Keep uses the statement without the field assignments, so a known lead keeps its stored
    // fields and only its sighting is counted.
    QSqlQuery& query = fields == Fields::Update ? *impl_->record : *impl_->sighting;
    // The URL key is the UNIQUE column the upsert conflicts on.
    query.addBindValue(Text(SeenUrlKey(record.DetailsUrl)));
    query.addBindValue(Text(siteKey));
    for (const std::string& field : record.Fields())
        query.addBindValue(Text(field));
    query.addBindValue(DateValue(posted));
    query.addBindValue(dateUnreadable ? 1 : 0);
    // One time fills both first_seen (used only when inserting) and last_seen.
    const QString seen = TimeText(seenAt);
    query.addBindValue(seen);
    query.addBindValue(seen);
    // first_run (used only when inserting), then last_run.
    query.addBindValue(qint64(runId));
    query.addBindValue(qint64(runId));
    bool ok = query.exec();
    std::int64_t firstRun = 0;
    int timesSeen = 0;
    // The single RETURNING row. On an error the counts stay 0.
    if (ok && query.next()) {
        firstRun = query.value(0).toLongLong();
        timesSeen = query.value(1).toInt();
    }
    // The statement is done (and so committed) only once it is stepped to
    // its end.
    while (ok && query.next()) {
    }
    // Picks up an error raised while stepping, which exec alone does not report.
    const QSqlError error = query.lastError();
    ok = ok && !error.isValid();
    // Frees the statement before the next ad binds it again.
    query.finish();
    if (!ok) {
        const int code = SqliteCode(error);
        return Fail(QStringLiteral("the ad cannot be recorded"), ErrorText(error),
                    code == kSqliteBusy || code == kSqliteLocked);
    }
    // Example: in run 7 a new ad gets first_run 7, so it was first seen here and added (times_seen
    // 1). Seen again in run 7, it is still first seen here but not added (times_seen 2). In run 8
    // it is neither.
    if (firstSeen)
        *firstSeen = firstRun == runId;
    if (added)
        *added = timesSeen == 1;
    return true;
}

// A closed store answers false without setting an error.
bool LeadStore::SeenBefore(const std::string& detailsUrl, std::int64_t runId)
{
    if (!impl_)
        return false;
    QSqlQuery& query = *impl_->seen;
    query.addBindValue(Text(SeenUrlKey(detailsUrl)));
    if (!query.exec()) {
        Fail(QStringLiteral("cannot be read"), ErrorText(query.lastError()), false);
        return false;
    }
    // Example: with first_run 7, runId 7 gives false, while runId 8 or 0 gives true, since no run
    // has id 0. A lead that is not stored gives no row and false.
    const bool found = query.next() && query.value(0).toLongLong() != runId;
    query.finish();
    return found;
}

std::vector<StoredLead> LeadStore::Leads(const LeadFilter& filter, bool* ok)
{
    std::vector<StoredLead> leads;
    if (ok)
        *ok = false;
    if (!impl_)
        return leads;
    // WHERE 1 lets each filter be appended with AND.
    QString sql = QStringLiteral("SELECT site_key, url_key, category, location, headline, description, emails, phones,"
                                 " date_posted, details_url, posted, date_unreadable, first_seen, last_seen,"
                                 " times_seen, first_run, last_run FROM leads WHERE 1");
    QVariantList values;
    if (!filter.siteKey.empty()) {
        sql += QStringLiteral(" AND site_key = ?");
        values << Text(filter.siteKey);
    }
    if (filter.from.isValid()) {
        // A lead matches when the days from its first to its last sighting overlap from..to. Time
        // text compares as a string, so any time on the `from` day is >= the bare date text.
        sql += QStringLiteral(" AND last_seen >= ?");
        values << filter.from.toString(Qt::ISODate);
    }
    if (filter.to.isValid()) {
        sql += QStringLiteral(" AND first_seen < ?");
        // Before the day after `to`, so sightings at any time on `to` count. Example: with to =
        // from = one day D, a lead seen on D at 23:59 matches.
        values << filter.to.addDays(1).toString(Qt::ISODate);
    }
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery query(impl_->db);
    // Forward-only reading avoids caching rows that are read once.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        Fail(QStringLiteral("cannot be read"), ErrorText(query.lastError()), false);
        return leads;
    }
    while (query.next()) {
        // The value indices follow the SELECT's column order.
        StoredLead lead;
        lead.siteKey = StdText(query.value(0));
        lead.urlKey = StdText(query.value(1));
        LeadRecord& r = lead.record;
        r.Category = StdText(query.value(2));
        r.Location = StdText(query.value(3));
        r.Headline = StdText(query.value(4));
        r.Description = StdText(query.value(5));
        r.Emails = StdText(query.value(6));
        r.Phones = StdText(query.value(7));
        r.DatePosted = StdText(query.value(8));
        r.DetailsUrl = StdText(query.value(9));
        lead.posted = DateOf(query.value(10));
        lead.dateUnreadable = query.value(11).toInt() != 0;
        lead.firstSeen = TimeOf(query.value(12));
        lead.lastSeen = TimeOf(query.value(13));
        lead.timesSeen = query.value(14).toInt();
        lead.firstRun = query.value(15).toLongLong();
        lead.lastRun = query.value(16).toLongLong();
        leads.push_back(std::move(lead));
    }
    // An error after the loop means the rows stopped early. The leads read so far are returned,
    // with *ok false.
    if (query.lastError().isValid()) {
        Fail(QStringLiteral("cannot be read"), ErrorText(query.lastError()), false);
        return leads;
    }
    if (ok)
        *ok = true;
    return leads;
}

std::vector<StoredRun> LeadStore::Runs()
{
    std::vector<StoredRun> runs;
    if (!impl_)
        return runs;
    // A NULL end or outcome reads as an invalid time and an empty string, as for a run that was
    // cut off.
    QSqlQuery query(impl_->db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, site_key, start_address, interval_start, interval_end, every_ad,"
                                   " new_only, started, ended, outcome, reason, listing_pages, ads_seen, rows_listed,"
                                   " exported, duplicates, outside_interval, failed_fetches, new_leads FROM runs"
                                   " ORDER BY id"))) {
        Fail(QStringLiteral("cannot be read"), ErrorText(query.lastError()), false);
        return runs;
    }
    while (query.next()) {
        StoredRun run;
        run.id = query.value(0).toLongLong();
        run.start.siteKey = StdText(query.value(1));
        run.start.startAddress = StdText(query.value(2));
        run.start.intervalStart = DateOf(query.value(3));
        run.start.intervalEnd = DateOf(query.value(4));
        run.start.everyAd = query.value(5).toInt() != 0;
        run.start.newOnly = query.value(6).toInt() != 0;
        run.start.started = TimeOf(query.value(7));
        run.end.ended = TimeOf(query.value(8));
        run.end.outcome = StdText(query.value(9));
        run.end.reason = StdText(query.value(10));
        // In the SELECT's order from column 11, listing_pages, to column 18, new_leads.
        int* counts[] = {&run.end.listingPages, &run.end.adsSeen,         &run.end.rows,          &run.end.exported,
                         &run.end.duplicates,   &run.end.outsideInterval, &run.end.failedFetches, &run.end.newLeads};
        for (int i = 0; i < 8; ++i)
            *counts[i] = query.value(11 + i).toInt();
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::string> LeadStore::SiteKeys()
{
    std::vector<std::string> keys;
    if (!impl_)
        return keys;
    QSqlQuery query(impl_->db);
    // A failed query gives an empty list and sets no error.
    if (query.exec(QStringLiteral("SELECT DISTINCT site_key FROM leads ORDER BY site_key")))
        while (query.next())
            keys.push_back(StdText(query.value(0)));
    return keys;
}

int LeadStore::LeadCount()
{
    if (!impl_)
        return 0;
    QSqlQuery query(impl_->db);
    // 0 both on failure and for an empty store.
    if (query.exec(QStringLiteral("SELECT count(*) FROM leads")) && query.next())
        return query.value(0).toInt();
    return 0;
}

} // namespace tessaly
