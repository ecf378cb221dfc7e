// The results list at the size of a long harvest: 100,000 rows.
#include "core/results/ResultsCommands.h"
#include "core/results/ResultsModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <string>

using namespace tessaly;

namespace {

constexpr int kRows = 100000;

class NoPump : public IPump {
public:
    void Pump() override {}
};

class AlwaysOk : public IMessageBox {
public:
    Answer Show(const QString&, Kind, Buttons) override { return AnswerOk; }
};

LeadRecord Lead(int i)
{
    LeadRecord r;
    r.Category = "Jobs";
    r.Location = "Toronto";
    r.Headline = "Looking for a part-time assistant, flexible hours";
    r.Description = "We are a small office downtown and need help with filing and phones.";
    r.Emails = "office@example.com";
    r.Phones = "416-555-0100";
    r.DatePosted = "12/11/2026";
    r.DetailsUrl = "http://toronto.example.org/jobs/" + std::to_string(i) + ".html";
    return r;
}

void Fill(ResultsModel& model, HarvestSession& session, int rows = kRows)
{
    for (int i = 0; i < rows; ++i) {
        model.AddRow(Lead(i));
        session.Remember(model.Row(i).DetailsUrl);
    }
}

void BM_AddRows(benchmark::State& state)
{
    for (auto _ : state) {
        ResultsModel model;
        for (int i = 0; i < kRows; ++i)
            model.AddRow(Lead(i));
        benchmark::DoNotOptimize(model.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AddRows)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    ResultsModel model;
    HarvestSession session;
    Fill(model, session);
    QItemSelectionModel selection(&model);
    NoPump pump;
    for (auto _ : state) {
        selection.clearSelection();
        SelectAll(model, selection, pump);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_DeleteAll(benchmark::State& state)
{
    NoPump pump;
    AlwaysOk ok;
    for (auto _ : state) {
        state.PauseTiming();
        ResultsModel model;
        HarvestSession session;
        Fill(model, session);
        state.ResumeTiming();
        DeleteAll(model, session, pump, ok, {});
        benchmark::DoNotOptimize(model.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond);

// Scattered rows, one selection range each: the case that turns quadratic
// when rows go one at a time. Run at two sizes to show the growth.
void BM_DeleteEverySecondRow(benchmark::State& state)
{
    const int rows = int(state.range(0));
    NoPump pump;
    AlwaysOk ok;
    for (auto _ : state) {
        state.PauseTiming();
        ResultsModel model;
        HarvestSession session;
        Fill(model, session, rows);
        QItemSelectionModel selection(&model);
        QItemSelection every;
        for (int i = 0; i < rows; i += 2)
            every.select(model.index(i, 0), model.index(i, model.columnCount() - 1));
        selection.select(every, QItemSelectionModel::Select);
        state.ResumeTiming();
        DeleteSelected(model, selection, session, pump, ok, {});
        benchmark::DoNotOptimize(model.Count());
    }
    state.SetItemsProcessed(state.iterations() * rows / 2);
}
BENCHMARK(BM_DeleteEverySecondRow)->Arg(kRows / 2)->Arg(kRows)->Unit(benchmark::kMillisecond);

// Rows with one huge text field, added to a list shown as the main window
// shows it and repainted after each, as the harvest does: the cost of one
// ad. Arguments: the length of Headline and Description, and whether the
// text breaks its line every 40 characters. The first row is a huge one
// too, so it stays in sight for every later ad.
LeadRecord HugeLead(int i, std::size_t length, bool lineBreaks)
{
    LeadRecord r = Lead(i);
    std::string text(length, 'x');
    if (lineBreaks)
        for (std::size_t at = 39; at < length; at += 40)
            text[at] = '\n';
    r.Headline = text;
    r.Description = text;
    return r;
}

void BM_AddRowToShownList(benchmark::State& state)
{
    const auto length = std::size_t(state.range(0));
    const bool lineBreaks = state.range(1) != 0;
    ResultsModel model;
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(20);
    view.horizontalHeader()->setDefaultSectionSize(120);
    view.resize(1000, 217);
    view.show();
    model.AddRow(HugeLead(0, length, lineBreaks));
    QApplication::processEvents();
    const LeadRecord lead = HugeLead(1, length, lineBreaks);
    for (auto _ : state) {
        model.AddRow(lead);
        view.viewport()->repaint();
        state.PauseTiming();
        model.RemoveRows(1, 1); // the list stays at two rows, the memory flat
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowToShownList)->Args({100, 0})->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMillisecond);

} // namespace
