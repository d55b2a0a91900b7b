// The setup node tree: building it over a large store, and a burst of value writes through
// nodes inside one update bracket, delivered when the bracket closes.
#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t Groups = 2000;
constexpr std::int32_t ItemsPerGroup = 49;   // with the group items: 100 000 items

// A setup item holding 2 000 channels of 49 entries each.
std::unique_ptr<ObsidiaUndoProxy> generatedStore()
{
    // The items are written straight into the session, before any SetupModel owns the store, so
    // building the data passes through no nodes.
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    OB5_appendItems(root, 23, 1);
    const OB5_Item setup = OB5_getItem(root, 23, 0);
    OB5_appendItems(setup, TID_GAUGE, Groups);
    for (std::int32_t g = 0; g < Groups; ++g) {
        const OB5_Item channel = OB5_getItem(setup, TID_GAUGE, g);
        OB5_setUtf8(channel, VID_NAME, "channel");
        OB5_appendItems(channel, TID_GROUP, ItemsPerGroup);
    }
    return storage;
}

void LoadNodeStructure(benchmark::State& state)
{
    // The store is filled once per run, outside the loop. Each pass calls loadNodeStructure again
    // on this same model, so only the tree's building is timed.
    SetupModel model(generatedStore());
    for (auto _ : state) {
        model.loadNodeStructure();
        benchmark::DoNotOptimize(model.setupItem().get());
    }
    // One pass counts 2000 * (49 + 1) = 100 000 items; the setup item above them is left out.
    state.SetItemsProcessed(state.iterations() * Groups * (ItemsPerGroup + 1));
}
BENCHMARK(LoadNodeStructure)->Unit(benchmark::kMillisecond);

class CountingListener : public SetupNodeListener
{
public:
    void onSetupNodeEvent(const SetupNodeEvent&) override { ++count; }
    std::int64_t count = 0;
};

void ValueWritesInOneBracket(benchmark::State& state)
{
    constexpr std::int32_t Writes = 10000;
    SetupModel model(generatedStore());
    CountingListener listener;
    model.rootItem()->addListener(&listener);
    // The nodes are looked up before timing starts, so the loop measures writes and delivery
    // alone. Five items from each of 2000 channels give 10 000 targets, equal to Writes, so within
    // one pass no item is written twice.
    std::vector<kelm::RCPtr<SetupItemImpl>> targets;
    for (std::int32_t g = 0; g < Groups; ++g) {
        kelm::RCPtr<SetupItemImpl> channel = model.setupItem()->implChildAt(TID_GAUGE, g);
        for (std::int32_t i = 0; i < 5; ++i)
            targets.push_back(channel->implChildAt(TID_GROUP, i));
    }
    // Runs on across passes and is never reset, so an item written with 1 in the first pass gets
    // 10 001 in the second: a write does not repeat the value before it.
    std::uint32_t value = 0;
    for (auto _ : state) {
        model.beginInsert();
        for (std::int32_t i = 0; i < Writes; ++i) {
            ++value;
            targets[i % targets.size()]->insertValueT<std::uint32_t>(VID_SELF_TEST_ICON_INDEX, value);
        }
        // Closing the bracket stays inside the timed loop, so the delivery of the pass's events is
        // part of the result.
        model.endInsert();
    }
    benchmark::DoNotOptimize(listener.count);
    state.SetItemsProcessed(state.iterations() * Writes);
}
BENCHMARK(ValueWritesInOneBracket)->Unit(benchmark::kMillisecond);

} // namespace
