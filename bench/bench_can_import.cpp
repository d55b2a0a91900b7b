// The DBC import. Goals (release build): the import tree of ford_lincoln_base_pt.dbc (331
// messages, 2 150 signals) built under 50 ms; all of vw_mqb.dbc (113 messages, 1 348 signals)
// imported into an empty port of a new setup under 500 ms, the flush and the multiplexor
// refresh included. The import runs at 10 %, 50 % and 100 % of the file's messages and
// reports the time per imported signal ("per_signal"), which must not grow with the share.
#include "import/can_importdbc.h"
#include "import/can_importdbcmodel.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "tasks/display_usertask.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr std::uint16_t DisplayType = 9;

kelm::String corpusFile(const char* name)
{
    return kelm::String::fromUtf8(std::string(CAN_OPENDBC_DIR) + "/dbc/" + name);
}

void BM_BuildImportTree(benchmark::State& state)
{
    const kelm::String path = corpusFile("ford_lincoln_base_pt.dbc");
    for (auto _ : state) {
        ImportDbcModel model;
        model.open(path);
        benchmark::DoNotOptimize(model.signalCount());
    }
}
BENCHMARK(BM_BuildImportTree)->Unit(benchmark::kMillisecond);

void BM_ImportWholeFile(benchmark::State& state)
{
    installUnifiedChannelModelCompanion();
    ImportDbcModel model;
    model.open(corpusFile("vw_mqb.dbc"));
    sdb::dbc::Network& network = model.database().networkAt(0);
    const std::size_t wanted = network.messageCount() * static_cast<std::size_t>(state.range(0)) / 100;
    std::size_t signals = 0;
    for (std::size_t m = 0; m < network.messageCount(); ++m) {
        network.messageAt(m).setSelected(m < wanted);
        if (m < wanted)
            signals += network.messageAt(m).signalCount();
    }
    const DuplicateResolver keepAll = [](const DuplicatePrompt&) { return DuplicateChoice{DuplicateChoice::Keep, true}; };
    for (auto _ : state) {
        state.PauseTiming();
        UserTaskContext task(nullptr, kelm::String(L"Import CAN"), newSetupModel(DisplayType));
        state.ResumeTiming();
        ImportDbc(model, 0, ImportDbc::ImportMode, task, keepAll).run();
        state.PauseTiming();
        // The setup goes outside the timing.
        task.setup.reset();
        state.ResumeTiming();
    }
    state.counters["signals"] = static_cast<double>(signals);
    state.counters["per_signal"] = benchmark::Counter(static_cast<double>(signals) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportWholeFile)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
