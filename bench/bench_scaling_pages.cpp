// The scaling pages' work without a display: the function table's clipboard text read and
// written for 100 000 lines (targets: the paste under 100 ms, the copy under 50 ms, against
// splitting the text into lines alone), the function-table chart's mappings over a table of
// 10 000 entries with every sample mapped (under 10 ms), and the re-prioritisation of a text
// channel of 10 000 items (under 20 ms). Release build.
#include "rules/channeleditors_scalingrules.h"

#include "channels/setup_bitstringitems.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_functiontableclipboard.h"

#include "storage_ids.h"

#include "data/kelm_numbervalue.h"
#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 100000;

// Each call restarts from the same seed, so the split, paste and copy benchmarks work on identical
// entries for the same count. The entries are in no order, and raw values may repeat.
std::vector<FunctionTable::Entry> randomEntries(int count)
{
    std::mt19937_64 random(212);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    std::uniform_int_distribution<std::int32_t> whole(-100000, 100000);
    std::vector<FunctionTable::Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Even indexes get whole numbers and odd ones fractional doubles, so the text code meets
        // both forms in equal parts.
        const kelm::NumberValue raw = i % 2 == 0 ? kelm::NumberValue::fromInt64(whole(random), kelm::NumberValue::Int32)
                                                 : kelm::NumberValue::fromDouble(real(random));
        entries.push_back({raw, kelm::NumberValue::fromDouble(real(random))});
    }
    return entries;
}

// The baseline for the paste: it only looks for line ends in the same text, already converted to
// UTF-8 outside the timed loop. The gap between the two timings is the cost of parsing the numbers
// and building the entries.
void BM_ClipboardSplitLinesOnly(benchmark::State& state)
{
    const std::string text = functionTableClipboardText(randomEntries(Lines)).toUtf8();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            ++lines;
            // A last line without a line end still counts, and a final line end adds no empty
            // line: "a\nb" and "a\nb\n" both give 2. Empty text gives 0.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ClipboardSplitLinesOnly)->Unit(benchmark::kMillisecond);

// The text is made before timing, so only reading it counts. The entries live inside the loop, so
// freeing them is part of each iteration.
void BM_ClipboardPaste(benchmark::State& state)
{
    const kelm::String text = functionTableClipboardText(randomEntries(Lines));
    for (auto _ : state) {
        const std::vector<FunctionTable::Entry> entries = functionTableFromClipboardText(text);
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(BM_ClipboardPaste)->Unit(benchmark::kMillisecond);

// The reverse of the paste: the entries are ready beforehand, and each iteration builds the whole
// text anew and frees it.
void BM_ClipboardCopy(benchmark::State& state)
{
    const std::vector<FunctionTable::Entry> entries = randomEntries(Lines);
    for (auto _ : state) {
        const kelm::String text = functionTableClipboardText(entries);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond);

void BM_FunctionTableChartMapping(benchmark::State& state)
{
    FunctionTable table;
    table.entries = randomEntries(10000);
    table.interpolate = false;
    // Called after the entries and the interpolation flag are set and before a map is built over
    // the table.
    table.rebuild();
    for (auto _ : state) {
        // Built anew in each iteration, so the time covers setting up the map as well as the
        // lookups.
        const channeleditors::FunctionTableChartMap map(table);
        double sum = 0;
        // Visits the positions from first to last, both included, one PositionStep apart. Each
        // step makes four conversions, the last taking a position to its input and back again;
        // summing the results keeps the compiler from dropping them.
        for (double p = map.firstPosition(); p <= map.lastPosition(); p += channeleditors::FunctionTableChartMap::PositionStep)
            sum += map.positionToInput(p) + map.positionToOutput(p) + map.inputToPosition(map.positionToInput(p));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FunctionTableChartMapping)->Unit(benchmark::kMillisecond);

// Times only the re-prioritisation: the 10,000 items are created once, and putting their
// priorities back happens while the clock is paused.
void BM_PrioritizeTextItems(benchmark::State& state)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(9);
    kelm::RCPtr<SetupItem> sensor;
    {
        // The scope covers the filling alone and closes before the timed loop; the sensor is
        // declared outside it because the loop still needs it.
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
        sensor = kelm::RCPtr<SetupItem>(setup->setupItem()->appendChild(TID_BIT_STRING).get());
        // A fixed seed gives the items the same 32-bit masks on each run, so the work being timed
        // does not vary between runs.
        std::mt19937 random(108);
        for (int i = 0; i < 10000; ++i) {
            const kelm::RCPtr<SetupItem> item = sensor->insertChild(TID_GROUP, -1);
            item->insertValueT(VID_LONG_BITMASK, static_cast<std::uint32_t>(random()));
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Every priority 0 again, so that each round re-prioritises all of them.
        for (const kelm::RCPtr<SetupItem>& item : BitStringModelBase::items(sensor))
            item->insertValueT(VID_PRIORITY, std::uint16_t{0});
        state.ResumeTiming();
        BitStringModelBase::prioritize(sensor);
    }
}
BENCHMARK(BM_PrioritizeTextItems)->Unit(benchmark::kMillisecond);

} // namespace
