// Hit testing along the column axes of a wide grid: every mouse motion over a grid of 10 000
// columns asks the column axis which entry a pixel falls in. The stored-size axis scans its
// cumulative ends, the weighted axis sums its weights, both from the first entry, so the cost
// grows with the position; the benchmark spreads its positions over the whole axis.

#include "gui/grid/kelm_gui_gridaxis.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Columns = 10'000;
constexpr int ColumnWidth = 120;
// Visits positions all over the axis without settling into the cache of one region.
constexpr int Stride = 7919;

void BM_GridAxisVariableResizeIndexAt(benchmark::State& state)
{
    kelm::gui::GridAxisVariableResize axis;
    axis.setCount(Columns);
    const int total = axis.total();
    int pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(axis.indexAt(pos));
        pos = (pos + Stride) % total;
    }
}
BENCHMARK(BM_GridAxisVariableResizeIndexAt);

void BM_GridAxisAutoVariableIndexAt(benchmark::State& state)
{
    kelm::gui::GridAxisAutoVariable axis;
    axis.setAvailable(Columns * ColumnWidth);
    axis.setCount(Columns);
    const int total = axis.total();
    int pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(axis.indexAt(pos));
        pos = (pos + Stride) % total;
    }
}
BENCHMARK(BM_GridAxisAutoVariableIndexAt);

} // namespace
