// tessaly-harvest and the lead store, the real program against the sample
// sites: two runs with --new-only (the second fetches and writes nothing of
// the first), a run killed with SIGKILL (the store opens whole with every
// ad the output got), --list-leads, and a store file that is no store.
#include "core/intake/HarvestSession.h"
#include "core/store/LeadStore.h"
#include "HarvestProcess.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "WaitFor.h"
#include "XlsxReadBack.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <set>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

// The details addresses in an output, in order (CSV or JSON Lines).
std::vector<std::string> DetailsUrls(const QByteArray& output, const QByteArray& base)
{
    std::vector<std::string> urls;
    const QRegularExpression url(QRegularExpression::escape(QString::fromUtf8(base)) + QStringLiteral("[^\",\\s]+"));
    auto it = url.globalMatch(QString::fromUtf8(output));
    while (it.hasNext())
        urls.push_back(it.next().captured(0).toStdString());
    return urls;
}

std::set<std::string> StoredKeys(const QString& path)
{
    LeadStore store;
    EXPECT_TRUE(store.Open(path)) << store.Error().toStdString();
    std::set<std::string> keys;
    for (const StoredLead& lead : store.Leads({}))
        keys.insert(lead.urlKey);
    return keys;
}

int DetailsRequests(LoopbackHttpServer& server, qsizetype from, const std::vector<std::string>& urls)
{
    std::set<QByteArray> paths;
    for (const std::string& url : urls)
        paths.insert(QUrl(QString::fromStdString(url)).path().toUtf8());
    int count = 0;
    for (qsizetype r = from; r < server.Requests().size(); ++r)
        count += paths.count(server.Requests()[r].path) ? 1 : 0;
    return count;
}

class CliStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Listen());
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString FirstListing(const char* site)
    {
        const SampleSite* sample = FindSampleSite(site);
        EXPECT_NE(sample, nullptr);
        return QString::fromUtf8(server_.BaseUrl()) + QString::fromStdString(sample ? sample->firstListing : "");
    }
    QProcessEnvironment Env() const { return HarvestEnvironment(dir_.path(), Display::None); }

    QTemporaryDir dir_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
};

// Run twice over the same pages with --new-only: the second run fetches no
// details page of an ad the first one wrote, and writes no ad; the store
// holds each ad once, from the first run.
TEST_F(CliStore, ASecondRunWithNewOnlyFetchesAndWritesNothingOld)
{
    struct Case {
        const char* site;
        QStringList mode;
    };
    const Case cases[] = {
        {"kijiji", {"--interval", "7"}},
        {"bakeca", {"--every-ad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        const QString store = dir_.filePath(QStringLiteral("%1/leads.sqlite").arg(c.site));
        const QString out1 = dir_.filePath(QStringLiteral("%1-1.csv").arg(c.site));
        const QString out2 = dir_.filePath(QStringLiteral("%1-2.csv").arg(c.site));
        const QStringList args =
            QStringList{"--site", c.site, "--url", FirstListing(c.site), "--store", store, "--new-only"} << c.mode;

        HarvestProcess first;
        ASSERT_EQ(first.Run(QStringList(args) << "--output" << out1, Env()), 0) << first.err.toStdString();
        const std::vector<std::string> written = DetailsUrls(ReadAll(out1), server_.BaseUrl());
        ASSERT_GE(written.size(), 10u);
        std::set<std::string> keys;
        for (const std::string& url : written)
            keys.insert(SeenUrlKey(url));
        EXPECT_EQ(StoredKeys(store), keys);
        std::map<std::string, int> timesSeen;
        {
            LeadStore check;
            ASSERT_TRUE(check.Open(store));
            for (const StoredLead& lead : check.Leads({}))
                timesSeen[lead.urlKey] = lead.timesSeen;
        }
        EXPECT_TRUE(first.err.contains(QStringLiteral("lead store: %1 new").arg(keys.size()).toUtf8()))
            << first.err.toStdString();

        const qsizetype before = server_.Http().Requests().size();
        HarvestProcess second;
        ASSERT_EQ(second.Run(QStringList(args) << "--output" << out2, Env()), 0) << second.err.toStdString();
        EXPECT_EQ(DetailsRequests(server_.Http(), before, written), 0);
        EXPECT_TRUE(DetailsUrls(ReadAll(out2), server_.BaseUrl()).empty()) << ReadAll(out2).toStdString();
        EXPECT_TRUE(second.err.contains("lead store: 0 new")) << second.err.toStdString();

        LeadStore check;
        ASSERT_TRUE(check.Open(store));
        const std::vector<StoredRun> runs = check.Runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].end.outcome, "completed");
        EXPECT_EQ(runs[1].end.newLeads, 0);
        EXPECT_TRUE(runs[1].start.newOnly);
        // Not even counted as seen again: the second run never took them.
        for (const StoredLead& lead : check.Leads({})) {
            EXPECT_EQ(lead.timesSeen, timesSeen[lead.urlKey]) << lead.record.DetailsUrl;
            EXPECT_EQ(lead.firstRun, runs[0].id);
        }

        // Without --new-only the same ads are fetched and written again, and
        // counted as seen twice.
        const qsizetype beforeThird = server_.Http().Requests().size();
        HarvestProcess third;
        QStringList again = args;
        again.removeAll("--new-only");
        ASSERT_EQ(third.Run(again << "--output" << out2, Env()), 0) << third.err.toStdString();
        EXPECT_EQ(DetailsUrls(ReadAll(out2), server_.BaseUrl()), written);
        EXPECT_GE(DetailsRequests(server_.Http(), beforeThird, written), int(keys.size()));
        for (const StoredLead& lead : check.Leads({}))
            EXPECT_GT(lead.timesSeen, timesSeen[lead.urlKey]) << lead.record.DetailsUrl;
    }
}

// SIGKILL in the middle of a run: the store opens, passes SQLite's
// integrity check, and holds every ad the output got (each ad is committed
// to the store before it is written out).
TEST_F(CliStore, AKilledRunLeavesAWholeStoreWithEveryAdWritten)
{
    const QString store = Path("leads.sqlite");
    const QString out = Path("leads.csv");
    HarvestProcess run;
    run.Start({"--site", "bakeca", "--url", FirstListing("bakeca"), "--every-ad", "--store", store, "--output", out},
              Env());
    ASSERT_TRUE(
        WaitFor([&] { return ReadAll(out).count('\n') >= 6 || run.process.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(run.process.state(), QProcess::Running) << run.err.toStdString();
    run.process.kill();
    ASSERT_TRUE(run.WaitForEnd());
    EXPECT_EQ(run.ExitCode(), -1);

    const std::vector<std::string> written = DetailsUrls(ReadAll(out), server_.BaseUrl());
    ASSERT_GE(written.size(), 5u);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "killed");
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("PRAGMA integrity_check") && query.next());
        EXPECT_EQ(query.value(0).toString(), "ok");
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("killed");

    const std::set<std::string> stored = StoredKeys(store);
    for (const std::string& url : written)
        EXPECT_EQ(stored.count(SeenUrlKey(url)), 1u) << url;
    // At most the ad in flight is in the store but not yet in the output.
    std::set<std::string> writtenKeys;
    for (const std::string& url : written)
        writtenKeys.insert(SeenUrlKey(url));
    EXPECT_LE(stored.size(), writtenKeys.size() + 1);
    LeadStore check;
    ASSERT_TRUE(check.Open(store));
    ASSERT_EQ(check.Runs().size(), 1u);
    EXPECT_TRUE(check.Runs()[0].end.outcome.empty()) << "a killed run has no end";

    // The next run records on.
    HarvestProcess next;
    ASSERT_EQ(next.Run({"--site", "bakeca", "--url", FirstListing("bakeca"), "--every-ad", "--store", store,
                        "--new-only", "--output", Path("rest.csv")},
                       Env()),
              0)
        << next.err.toStdString();
    for (const std::string& url : DetailsUrls(ReadAll(Path("rest.csv")), server_.BaseUrl()))
        EXPECT_EQ(stored.count(SeenUrlKey(url)), 0u) << url << " came again";
    EXPECT_EQ(check.Runs().size(), 2u);
}

// --list-leads writes the stored leads as the run wrote them, picked by site
// and day, without a browser (no display at all).
TEST_F(CliStore, ListLeadsWritesTheStoredLeadsBySiteAndDay)
{
    const QString store = Path("leads.sqlite");
    const QString out = Path("run.csv");
    HarvestProcess run;
    ASSERT_EQ(run.Run({"--site", "kijiji", "--url", FirstListing("kijiji"), "--interval", "7", "--store", store,
                       "--output", out},
                      Env()),
              0)
        << run.err.toStdString();
    const QByteArray harvested = ReadAll(out);
    const int ads = int(DetailsUrls(harvested, server_.BaseUrl()).size());
    ASSERT_GT(ads, 0);

    struct Case {
        QStringList args;
        int leads; // -1: the run's output byte for byte
    };
    const QString today = TestClock().Today().toString(Qt::ISODate);
    const QString tomorrow = TestClock().Today().addDays(1).toString(Qt::ISODate);
    const Case cases[] = {
        {{}, -1},
        {{"--site", "kijiji"}, -1},
        {{"--site", "KIJIJI", "--since", today}, -1},
        {{"--site", "bakeca"}, 0},
        {{"--since", tomorrow}, 0},
        {{"--format", "jsonl"}, ads},
        {{"--output", Path("listed.jsonl")}, ads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        HarvestProcess list;
        QStringList args = QStringList{"--list-leads", "--store", store} << c.args;
        ASSERT_EQ(list.Run(args, Env(), 30000), 0) << list.err.toStdString();
        const QByteArray listed = c.args.contains("--output") ? ReadAll(Path("listed.jsonl")) : list.out;
        if (c.leads < 0) {
            EXPECT_EQ(listed, harvested);
        } else {
            EXPECT_EQ(int(DetailsUrls(listed, server_.BaseUrl()).size()), c.leads) << listed.toStdString();
            if (c.args.contains("--format") || c.args.contains("--output")) {
                EXPECT_EQ(int(listed.count('\n')), c.leads);
            }
        }
    }

    // A workbook, read back by openpyxl: the header and the run's ads in
    // order.
    HarvestProcess book;
    ASSERT_EQ(book.Run({"--list-leads", "--store", store, "--output", Path("listed.xlsx")}, Env(), 30000), 0)
        << book.err.toStdString();
    const XlsxReadBack read = ReadXlsxBack(Path("listed.xlsx"));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    const QJsonArray rows = read.Rows();
    ASSERT_EQ(rows.size(), ads + 1);
    EXPECT_EQ(rows[0].toArray()[7].toObject()["value"].toString(), "Details URL");
    const std::vector<std::string> urls = DetailsUrls(harvested, server_.BaseUrl());
    for (int i = 0; i < ads; ++i)
        EXPECT_EQ(rows[i + 1].toArray()[7].toObject()["value"].toString().toStdString(), urls[std::size_t(i)]);

    // Refused: what --list-leads cannot do.
    for (const QStringList& bad : {QStringList{"--since", "yesterday"}, QStringList{"--new-only"},
                                   QStringList{"--url", FirstListing("kijiji")}, QStringList{"--format", "pdf"}}) {
        HarvestProcess list;
        EXPECT_EQ(list.Run(QStringList{"--list-leads", "--store", store} << bad, Env(), 30000), 2)
            << bad.join(' ').toStdString();
    }
}

// A store file that is not a store: the run says so, naming the file, and
// harvests without it; the file keeps every byte.
TEST_F(CliStore, AFileThatIsNoStoreIsReportedAndTheRunGoesOn)
{
    const QString store = Path("leads.sqlite");
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += char('a' + i % 26);
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    HarvestProcess run;
    ASSERT_EQ(run.Run({"--site", "kijiji", "--url", FirstListing("kijiji"), "--interval", "7", "--store", store,
                       "--new-only", "--output", Path("out.csv")},
                      Env()),
              0)
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(store.toUtf8())) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not a lead store or is damaged")) << run.err.toStdString();
    EXPECT_GE(DetailsUrls(ReadAll(Path("out.csv")), server_.BaseUrl()).size(), 10u);
    EXPECT_EQ(ReadAll(store), garbage);

    HarvestProcess list;
    EXPECT_EQ(list.Run({"--list-leads", "--store", store}, Env(), 30000), 1);
    EXPECT_TRUE(list.err.contains(store.toUtf8())) << list.err.toStdString();
    EXPECT_EQ(ReadAll(store), garbage);
}

} // namespace
