// The model selection alone at 10 000 and 100 000 rows: selecting every row by range, the
// range of a Shift+End from row 3, adding row by row, one Ctrl+click toggle in a full
// selection, deselecting half by range, and copying a full selection. None of these may grow
// faster than the number of rows times its logarithm. Keeping what a shrunken model still has
// of a full selection is one pass too.

#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"

#include <benchmark/benchmark.h>

namespace {

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;

constexpr int Whole = ModelIndex::AllColumns;

class ListModel : public Model
{
public:
    explicit ListModel(int rows) : m_rows(rows) {}
    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return 4; }

private:
    int m_rows;
};

int rows(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

void SelectionSelectAllRowsByRange(benchmark::State& state)
{
    const ListModel model(rows(state));
    for (auto _ : state) {
        const ModelSelection selection(ModelIndex(0, Whole), ModelIndex(rows(state) - 1, Whole), model);
        benchmark::DoNotOptimize(selection.size());
    }
}
BENCHMARK(SelectionSelectAllRowsByRange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SelectionShiftEnd(benchmark::State& state)
{
    const ListModel model(rows(state));
    for (auto _ : state) {
        ModelSelection selection(ModelIndex(3, 0));
        selection.selectRange(ModelIndex(3, 0), ModelIndex(rows(state) - 1, 0), model);
        benchmark::DoNotOptimize(selection.size());
    }
}
BENCHMARK(SelectionShiftEnd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SelectionAddRowByRow(benchmark::State& state)
{
    for (auto _ : state) {
        ModelSelection selection;
        for (int row = 0; row < rows(state); ++row)
            selection.select(ModelIndex(row, 0));
        benchmark::DoNotOptimize(selection.size());
    }
}
BENCHMARK(SelectionAddRowByRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SelectionToggleOneInFull(benchmark::State& state)
{
    const ListModel model(rows(state));
    ModelSelection selection(ModelIndex(0, Whole), ModelIndex(rows(state) - 1, Whole), model);
    const ModelIndex middle(rows(state) / 2, Whole);
    for (auto _ : state) {
        selection.toggle(middle);   // off in place, then on at the end
        selection.toggle(middle);
    }
}
BENCHMARK(SelectionToggleOneInFull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void SelectionDeselectHalfByRange(benchmark::State& state)
{
    const ListModel model(rows(state));
    const ModelSelection full(ModelIndex(0, Whole), ModelIndex(rows(state) - 1, Whole), model);
    for (auto _ : state) {
        state.PauseTiming();
        ModelSelection selection = full;
        state.ResumeTiming();
        selection.deselectRange(ModelIndex(rows(state) / 4, Whole), ModelIndex(rows(state) / 4 * 3, Whole), model);
        benchmark::DoNotOptimize(selection.size());
    }
}
BENCHMARK(SelectionDeselectHalfByRange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SelectionCopyFull(benchmark::State& state)
{
    const ListModel model(rows(state));
    const ModelSelection full(ModelIndex(0, Whole), ModelIndex(rows(state) - 1, Whole), model);
    for (auto _ : state) {
        ModelSelection copy = full;
        benchmark::DoNotOptimize(copy.size());
    }
}
BENCHMARK(SelectionCopyFull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a grid keeps of 100 000 selected rows once its model has shrunk to the argument's rows:
// a copy with the rows the model no longer has left out.
void SelectionKeepRowsAfterShrink(benchmark::State& state)
{
    const ListModel model(100000);
    const ModelSelection full(ModelIndex(0, Whole), ModelIndex(99999, Whole), model);
    const int left = rows(state);
    for (auto _ : state) {
        ModelSelection kept = full;
        kept.keepIf([left](const ModelIndex& index) { return index.row() < left; });
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(SelectionKeepRowsAfterShrink)->Arg(10)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
