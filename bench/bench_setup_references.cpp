// References between setup items: finding the records that name one item among many, and
// giving an item that many records name a new name, which rewrites every one of them.
#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::int32_t Records = 10000;
constexpr std::int32_t Targets = 1000;   // ten records name each target
constexpr std::int32_t Dependents = 1000;

std::string targetName(std::int32_t index)
{
    return "target " + std::to_string(index);
}

// A setup item holding the targets (named channels) and one owner per record, each with a
// reference record naming a target by VID_NAME; record r names target r % targets.
std::unique_ptr<ObsidiaUndoProxy> storeWithReferences(std::int32_t records, std::int32_t targets)
{
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    OB5_appendItems(root, 23, 1);
    const OB5_Item setup = OB5_getItem(root, 23, 0);
    OB5_appendItems(setup, TID_GAUGE, targets);
    for (std::int32_t t = 0; t < targets; ++t)
        OB5_setUtf8(OB5_getItem(setup, TID_GAUGE, t), VID_NAME, targetName(t).c_str());
    OB5_appendItems(setup, TID_GROUP, records);
    for (std::int32_t r = 0; r < records; ++r)
        OB5_createReference(OB5_getItem(setup, TID_GROUP, r), 1, VID_NAME, OB5_getItem(setup, TID_GAUGE, r % targets));
    return storage;
}

void CollectDependentsAmongManyRecords(benchmark::State& state)
{
    SetupModel model(storeWithReferences(Records, Targets));
    kelm::RCPtr<SetupItemImpl> target = model.setupItem()->implChildAt(TID_GAUGE, Targets / 2);
    std::size_t found = 0;
    for (auto _ : state) {
        found = target->collectDependents().size();
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<std::size_t>(Records / Targets))
        state.SkipWithError("wrong number of dependents");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CollectDependentsAmongManyRecords)->Unit(benchmark::kMicrosecond);

void SetNameWithManyDependents(benchmark::State& state)
{
    SetupModel model(storeWithReferences(Dependents, 1));
    kelm::RCPtr<SetupItemImpl> target = model.setupItem()->implChildAt(TID_GAUGE, 0);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        model.beginInsert();
        target->setName(flip ? L"renamed" : L"named again");
        model.endInsert();
    }
    if (target->collectDependents().size() != static_cast<std::size_t>(Dependents))
        state.SkipWithError("a record no longer names the target");
    state.SetItemsProcessed(state.iterations() * Dependents);
}
BENCHMARK(SetNameWithManyDependents)->Unit(benchmark::kMillisecond);

} // namespace
