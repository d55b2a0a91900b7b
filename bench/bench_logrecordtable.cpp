// The logger's record table on a setup of 2 000 channels with 300 logged sources (100 analogue
// inputs, 100 CAN outputs, 100 sources of a device) and 100 CAN messages of two signals each on
// two buses. Goals in a release build: the logger tab's estimate under 5 ms (on the bare store
// and on the live setup) and within 3x of one walk of the same sources reading VID_ABS_RATE
// (counter "estimate_over_walk"); the
// export's full build with its LOG gauges under 20 ms. And the export's merge of automatic
// channels on 1 000 chains of three modifiers, half of them duplicates: under 50 ms.
#include "export/setup_exportcleanups.h"
#include "logging/setup_logrecordtable.h"
#include "logging/test_logstore.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int Channels = 2000;
constexpr int LoggedPerKind = 100;
constexpr int Messages = 100;

// The store of the goals, built once.
logstore::LogStore& largeSetup()
{
    static const std::unique_ptr<logstore::LogStore> made = [] {
        auto store = std::make_unique<logstore::LogStore>();
        const OB5_Item bus0 = store->addDevice();
        const OB5_Item bus1 = store->addDevice();
        std::vector<OB5_Item> sources;
        for (int i = 0; i < LoggedPerKind; ++i) {
            sources.push_back(store->addInput(TID_A2D, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i % 10)));
            sources.push_back(store->addCanOutput(i % 2 ? bus1 : bus0, 0x400 + static_cast<std::uint32_t>(i), 3));
            const OB5_Item plain = logstore::addNamed(i % 2 ? bus1 : bus0, TID_SOURCE, "plain " + std::to_string(i));
            logstore::set<std::uint16_t>(plain, VID_IDNUM, static_cast<std::uint16_t>(i));
            logstore::set<std::uint8_t>(plain, VID_ABS_RATE, 6);
            sources.push_back(plain);
        }
        for (int m = 0; m < Messages; ++m) {
            const OB5_Item bus = m % 2 ? bus1 : bus0;
            const auto id = static_cast<std::uint32_t>(0x100 + m);
            sources.push_back(store->addSignal(bus, {id, 0, 16}, 4));
            sources.push_back(store->addSignal(bus, {id, 16, 8}, 3));
        }
        // The rest of the channels read inputs that are not logged.
        while (sources.size() < static_cast<std::size_t>(Channels)) {
            const OB5_Item input = logstore::addNamed(store->display, TID_A2D, "quiet " + std::to_string(sources.size()));
            logstore::set<std::uint16_t>(input, VID_IDNUM, static_cast<std::uint16_t>(sources.size()));
            sources.push_back(input);
        }
        for (std::size_t c = 0; c < sources.size(); ++c)
            store->addChannel(sources[c], "channel " + std::to_string(c));
        return store;
    }();
    return *made;
}

// What the estimate is compared with: one pass over the same sources reading their rate.
std::uint64_t walkRates(const logstore::LogStore& store)
{
    std::uint64_t sum = 0;
    const auto visit = [&](OB5_Item parent, std::uint16_t tid) {
        const std::int32_t count = OB5_getItemCount(parent, tid);
        for (std::int32_t i = 0; i < count; ++i) {
            StorageItemValues values(OB5_getItem(parent, tid, i));
            sum += values.storedValueTP<std::uint8_t>(VID_ABS_RATE).value_or(0);
        }
    };
    for (const OB5_Item device : store.devices)
        visit(device, TID_SOURCE);
    visit(store.display, TID_A2D);
    visit(store.display, TID_SPEED_SSR);
    return sum;
}

double walkMicroseconds(const logstore::LogStore& store)
{
    constexpr int Walks = 50;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < Walks; ++i)
        benchmark::DoNotOptimize(walkRates(store));
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
    return spent.count() / Walks;
}

void LogRecordEstimate(benchmark::State& state)
{
    logstore::LogStore& store = largeSetup();
    std::int64_t rate = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        LogRecordTableBuilder builder((SetupItemAdaptor(store.root)));
        rate = builder.estimate();
        benchmark::DoNotOptimize(rate);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
    const double estimateUs = spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double walkUs = walkMicroseconds(store);
    state.counters["bytes_per_second"] = static_cast<double>(rate);
    state.counters["walk_us"] = walkUs;
    state.counters["estimate_over_walk"] = walkUs > 0 ? estimateUs / walkUs : 0;
}
BENCHMARK(LogRecordEstimate)->Unit(benchmark::kMillisecond);

// The same on the live setup, as the logger tab runs it: a setup model over a copy of the
// store, the estimate inside the tab's undo step.
void LogRecordEstimateLiveSetup(benchmark::State& state)
{
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_copyContents(largeSetup().root, OB5_getRoot(storage->session().handle()));
    const auto model = std::make_shared<SetupModel>(std::move(storage));
    const SetupItemAdaptor root(model->rootItem());
    std::int64_t rate = 0;
    for (auto _ : state) {
        const kelm::SetupUndoScope scope(*model, kelm::String(L"Build record table"));
        rate = LogRecordTableBuilder(root).estimate();
        benchmark::DoNotOptimize(rate);
    }
    state.counters["bytes_per_second"] = static_cast<double>(rate);
}
BENCHMARK(LogRecordEstimateLiveSetup)->Unit(benchmark::kMillisecond);

void LogRecordFullBuild(benchmark::State& state)
{
    logstore::LogStore& store = largeSetup();
    for (auto _ : state) {
        // Each build removes the LOG gauges of the one before, as a second export would.
        LogRecordTableBuilder builder((SetupItemAdaptor(store.root)));
        builder.build(true);
        benchmark::DoNotOptimize(builder.schedule().data());
    }
    state.counters["log_gauges"] = static_cast<double>(store.gaugesNamed("LOG").size());
}
BENCHMARK(LogRecordFullBuild)->Unit(benchmark::kMillisecond);

// 1 000 gauges, each reading a chain of three automatic modifiers over one of 50 bases; every
// second chain repeats the one before it.
struct MergeSetup
{
    MergeSetup() : root(OB5_getRoot(session.handle())), setupItem(logstore::add(root, EQUIP_PX76))
    {
        const OB5_Item page = logstore::add(setupItem, TID_SCREEN_PAGES);
        logstore::set<std::uint16_t>(page, VID_IDNUM, 1);
        std::vector<OB5_Item> bases;
        for (int b = 0; b < 50; ++b)
            bases.push_back(logstore::addNamed(setupItem, TID_OUTPUT, "base " + std::to_string(b)));
        int made = 0;
        for (int c = 0; c < 1000; ++c) {
            OB5_Item input = bases[static_cast<std::size_t>((c / 2) % 50)];
            for (int level = 0; level < 3; ++level) {
                const OB5_Item output = logstore::addNamed(setupItem, TID_OUTPUT, "auto " + std::to_string(++made));
                logstore::set<std::uint8_t>(output, VID_AUTO, 1);
                logstore::set<std::uint8_t>(output, VID_RZ_MOD_TYPE, static_cast<std::uint8_t>(3 + level));
                // Pairs of chains share their values; the next pair differs.
                logstore::set<double>(output, VID_DOUBLE, static_cast<double>(c / 2));
                OB5_createReference(output, 1, VID_NAME, input);
                const OB5_Item sensor = logstore::addNamed(setupItem, TID_FUNCTION, "sensor " + std::to_string(made));
                OB5_createReference(output, 65, VID_NAME, sensor);
                input = output;
            }
            const OB5_Item gauge = logstore::addNamed(page, TID_GAUGE, "gauge " + std::to_string(c));
            OB5_createReference(gauge, 66, VID_NAME, input);
        }
    }

    Obsidia5::LegacySession session;
    OB5_Item root;
    OB5_Item setupItem;
};

void AutoChannelMergeLarge(benchmark::State& state)
{
    DisplayDefinition definition;
    Display::ExportSetupParams params;
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<MergeSetup>();
        Display::ExportedSetupInfo info;
        Display::ExportContext context{setup->session, setup->root, setup->setupItem, definition, params, info};
        state.ResumeTiming();
        Display::mergeEqualModifierChains(context);
        state.PauseTiming();
        left = static_cast<std::size_t>(OB5_getItemCount(setup->setupItem, TID_OUTPUT));
        setup.reset();
        state.ResumeTiming();
    }
    state.counters["outputs_left"] = static_cast<double>(left);
}
BENCHMARK(AutoChannelMergeLarge)->Unit(benchmark::kMillisecond);

} // namespace
