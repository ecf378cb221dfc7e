// The lead store at the size of months of harvests: 100,000 leads seen over
// 30 days. Recording one ad (its own committed transaction), the check of
// "Only new leads" before an ad's details page, and a day's history loaded
// into the results list.
#include "core/results/ResultsModel.h"
#include "core/store/LeadStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

using namespace tessaly;

namespace {

constexpr int kLeads = 100000;
constexpr int kDays = 30;
const QDate kFirstDay(2026, 5, 1);

LeadRecord Lead(int i)
{
    LeadRecord r;
    r.Category = "Casa e giardino > Arredamento";
    r.Location = "Lombardia > Milano";
    r.Headline = "Divano tre posti in tessuto, ottime condizioni, ritiro a mano " + std::to_string(i);
    r.Description = std::string(600, 'd');
    r.Emails = "seller" + std::to_string(i) + "@example.it";
    r.Phones = "+390212345" + std::to_string(i % 1000);
    r.DatePosted = "12/05/2026";
    r.DetailsUrl = "http://www.kijiji.it/annunci/arredamento/milano/divano-" + std::to_string(1000000 + i);
    return r;
}

// One store of kLeads leads, made once for every benchmark here, lead i seen
// on day i % kDays.
struct FullStore {
    QTemporaryDir dir;
    LeadStore store;
    std::int64_t run = 0;

    FullStore()
    {
        QElapsedTimer timer;
        timer.start();
        if (!store.Open(dir.filePath(QStringLiteral("leads.sqlite")))) {
            std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
            return;
        }
        run = store.BeginRun({"kijiji", "http://www.kijiji.it/", {}, {}, true, false, kFirstDay.startOfDay()});
        for (int i = 0; i < kLeads; ++i) {
            const QDateTime seen = kFirstDay.addDays(i % kDays).startOfDay().addSecs(i % 80000);
            store.RecordLead(run, "kijiji", Lead(i), kFirstDay, false, seen);
        }
        std::fprintf(stderr, "store of %d leads made in %.1f s (%lld bytes)\n", kLeads,
                     double(timer.elapsed()) / 1000.0,
                     static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("leads.sqlite"))).size()));
    }
};

FullStore& Store()
{
    static FullStore full;
    return full;
}

// A new ad into the full store: one upsert, committed.
void BM_Store_RecordNewAd(benchmark::State& state)
{
    FullStore& full = Store();
    const std::int64_t run = full.store.BeginRun({"kijiji", "x", {}, {}, true, false, kFirstDay.startOfDay()});
    int i = kLeads;
    for (auto _ : state) {
        bool firstSeen = false;
        if (!full.store.RecordLead(run, "kijiji", Lead(i++), kFirstDay, false, kFirstDay.startOfDay(), &firstSeen))
            state.SkipWithError("recording failed");
        benchmark::DoNotOptimize(firstSeen);
    }
}
BENCHMARK(BM_Store_RecordNewAd)->Unit(benchmark::kMicrosecond);

// An ad the store holds, seen again: its fields and sighting brought up to
// date, committed.
void BM_Store_RecordAdSeenAgain(benchmark::State& state)
{
    FullStore& full = Store();
    const std::int64_t run = full.store.BeginRun({"kijiji", "x", {}, {}, true, false, kFirstDay.startOfDay()});
    int i = 0;
    for (auto _ : state) {
        if (!full.store.RecordLead(run, "kijiji", Lead(i), kFirstDay, false, kFirstDay.startOfDay()))
            state.SkipWithError("recording failed");
        i = (i + 7919) % kLeads;
    }
}
BENCHMARK(BM_Store_RecordAdSeenAgain)->Unit(benchmark::kMicrosecond);

// "Only new leads" before a details page: an ad the store holds, and one it
// does not.
void BM_Store_NewOnlyCheck(benchmark::State& state)
{
    FullStore& full = Store();
    const bool held = state.range(0) != 0;
    const std::int64_t run = full.run + 1000;
    int i = 0;
    for (auto _ : state) {
        const std::string url = Lead(held ? i : kLeads * 10 + i).DetailsUrl;
        if (full.store.SeenBefore(url, run) != held)
            state.SkipWithError("wrong answer");
        i = (i + 7919) % kLeads;
    }
}
BENCHMARK(BM_Store_NewOnlyCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// History: one day's leads (about kLeads / kDays) out of the store, and on
// into the results list as one insertion.
void BM_Store_DayHistory(benchmark::State& state)
{
    FullStore& full = Store();
    const bool intoList = state.range(0) != 0;
    const QDate day = kFirstDay.addDays(kDays / 2);
    std::size_t leads = 0;
    for (auto _ : state) {
        std::vector<StoredLead> stored = full.store.Leads({"kijiji", day, day});
        leads = stored.size();
        if (intoList) {
            ResultsModel model;
            std::vector<LeadRecord> rows;
            std::vector<QDate> dates;
            rows.reserve(stored.size());
            for (StoredLead& lead : stored) {
                rows.push_back(std::move(lead.record));
                dates.push_back(lead.posted);
            }
            benchmark::DoNotOptimize(model.AddRows(std::move(rows), dates));
        }
    }
    state.counters["leads"] = double(leads);
}
BENCHMARK(BM_Store_DayHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
