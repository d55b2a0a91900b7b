/*
 * Times single calls of the obsidia5 API on stores held in memory: fetching items by index,
 * reading values, finding siblings by text and following references both ways. Each benchmark
 * fills its store before the timed loop, so the loop measures calls on a tree of fixed shape. The
 * loops advance by a stride that shares no factor with the number of targets, which gives the same
 * scattered order in every run and visits every target before one comes up again.
 */
#include "bench_obsidia5.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using benchob5::Store;
using ob5test::kTidGauge;
using ob5test::kTidReference;
using ob5test::kTidScalar;
using ob5test::kVidName;

void GetItemAndTid(benchmark::State& state)
{
    constexpr int32_t kChildren = 100000;
    Store store;
    OB5_appendItems(store.root(), kTidGauge, kChildren);
    int32_t i = 0;
    for (auto _ : state) {
        OB5_Item item = OB5_getItem(store.root(), kTidGauge, i);
        int32_t index = 0;
        benchmark::DoNotOptimize(OB5_getTid(item, &index));
        benchmark::DoNotOptimize(index);
        // Runs 0, 7919, ... 95 028, then 102 947 - 100 000 = 2947, so neighbouring rounds never
        // ask for neighbouring items.
        i = (i + 7919) % kChildren;
    }
}
BENCHMARK(GetItemAndTid);

void GetValue(benchmark::State& state)
{
    constexpr int32_t kItems = 100000;
    constexpr uint16_t kValuesPerItem = 10;
    constexpr uint16_t kFirstVid = 13500; // 8-byte values
    Store store;
    OB5_appendItems(store.root(), kTidGauge, kItems);
    // Handles are collected up front to keep the item lookup out of the timed loop.
    std::vector<OB5_Item> items;
    for (int32_t i = 0; i < kItems; ++i) {
        items.push_back(OB5_getItem(store.root(), kTidGauge, i));
        for (uint16_t v = 0; v < kValuesPerItem; ++v) {
            const uint64_t value = uint64_t(i) * kValuesPerItem + v;
            OB5_setValue(items.back(), static_cast<uint16_t>(kFirstVid + v), &value, 8);
        }
    }
    size_t n = 0;
    uint64_t value = 0;
    for (auto _ : state) {
        // n numbers the values across all items: n = 27 is item 2, VID 13507. It is never wrapped
        // itself; the two remainders keep the item and the VID in range.
        const size_t item = (n / kValuesPerItem) % items.size();
        const auto vid = static_cast<uint16_t>(kFirstVid + n % kValuesPerItem);
        benchmark::DoNotOptimize(OB5_getValue(items[item], vid, &value, 8));
        n += 7;
    }
}
BENCHMARK(GetValue);

void FindShallowUtf8(benchmark::State& state)
{
    constexpr int32_t kSiblings = 10000;
    Store store;
    OB5_appendItems(store.root(), kTidGauge, kSiblings);
    std::vector<std::string> names;
    for (int32_t i = 0; i < kSiblings; ++i) {
        names.push_back("gauge number " + std::to_string(i));
        // The names share their first 13 characters and differ only in the number after them.
        OB5_setUtf8(OB5_getItem(store.root(), kTidGauge, i), kVidName, names.back().c_str());
    }
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OB5_findShallowUtf8(store.root(), kTidGauge, kVidName, names[n].c_str()));
        n = (n + 3001) % names.size();
    }
}
BENCHMARK(FindShallowUtf8);

void GetReference(benchmark::State& state)
{
    constexpr int32_t kReferences = 10000;
    Store store;
    OB5_appendItems(store.root(), kTidScalar, kReferences);
    OB5_appendItems(store.root(), kTidGauge, kReferences);
    std::vector<OB5_Item> owners;
    for (int32_t i = 0; i < kReferences; ++i) {
        OB5_Item target = OB5_getItem(store.root(), kTidScalar, i);
        OB5_setUtf8(target, kVidName, ("channel " + std::to_string(i)).c_str());
        owners.push_back(OB5_getItem(store.root(), kTidGauge, i));
        OB5_createReference(owners.back(), 1, kVidName, target);
    }
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OB5_getReference(owners[n], 1));
        n = (n + 7) % owners.size();
    }
}
BENCHMARK(GetReference);

// Targets named "channel i" with one record each naming them, owners after the targets.
struct NamedTargets
{
    // Declared first, so it is filled before the handles are taken and destroyed after them.
    Store store;
    std::vector<OB5_Item> targets;
    // owners[i] holds the reference to targets[i]; RenameAndResolve relies on the equal index.
    std::vector<OB5_Item> owners;

    explicit NamedTargets(int32_t count)
    {
        OB5_appendItems(store.root(), kTidScalar, count);
        OB5_appendItems(store.root(), kTidGauge, count);
        for (int32_t i = 0; i < count; ++i) {
            targets.push_back(OB5_getItem(store.root(), kTidScalar, i));
            OB5_setUtf8(targets.back(), kVidName, ("channel " + std::to_string(i)).c_str());
            owners.push_back(OB5_getItem(store.root(), kTidGauge, i));
            OB5_createReference(owners.back(), 1, kVidName, targets.back());
        }
    }
};

void FindAllReferences(benchmark::State& state)
{
    const NamedTargets named(10000);
    size_t n = 0;
    // Room for one result is enough, as one record names each target.
    OB5_Item found = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OB5_findAllReferences(named.targets[n], &found, 1, 0));
        n = (n + 7) % named.targets.size();
    }
}
BENCHMARK(FindAllReferences);

// Each round renames one target and its record, then resolves the record.
void RenameAndResolve(benchmark::State& state)
{
    const NamedTargets named(10000);
    // Each owner got a single reference, so its record is child 0, and records[i] belongs to
    // owners[i].
    std::vector<OB5_Item> records;
    for (OB5_Item owner : named.owners)
        records.push_back(OB5_getItem(owner, kTidReference, 0));
    size_t n = 0;
    uint64_t round = 0;
    for (auto _ : state) {
        // round never restarts, so a target that comes up again after 10 000 rounds still gets a
        // name not used before.
        const std::string name = "renamed " + std::to_string(round++);
        OB5_setUtf8(named.targets[n], kVidName, name.c_str());
        // The record must follow its target's new name before it is resolved; otherwise it would
        // name a target that no longer exists under that name.
        OB5_setUtf8(records[n], kVidName, name.c_str());
        benchmark::DoNotOptimize(OB5_getReference(named.owners[n], 1));
        n = (n + 7) % named.targets.size();
    }
}
BENCHMARK(RenameAndResolve);

}
