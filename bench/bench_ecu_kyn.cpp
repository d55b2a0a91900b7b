// KYN archive primitives: 1 000 000 mixed transfers (u16, u32, f64 and a modern string of 16
// bytes, in turn) written into a memory archive, and the same read back. Goal for each
// direction: 200 MB/s or more in a release build (bytes_per_second).
// Name look-up: KynItemList::find over 20 000 items, case-insensitive with aliases, after one
// rebuild. Goal: each look-up under 1 µs.
// A V3.34 definition of 20 000 objects (12 000 parameters, 4 000 options, 2 000 tables, 1 000
// maps of 16 x 16, 500 user scalars, 300 enumerations, 100 log maps, 100 texts, 20 regions):
// written in memory (signed), read with load completion, and read identity-only. Goals in a
// release build: reading under 200 ms, writing under 200 ms, the identity-only read under 10 ms.
// The same definition as V3.12, in the fixed records of the older versions: written and read
// (with load completion), each under 200 ms in a release build.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using kelmcom::KynArchive;

constexpr int Transfers = 1'000'000;

void mixedTransfers(KynArchive& archive)
{
    std::uint16_t small = 0x1234;
    std::uint32_t word = 0x89ABCDEF;
    double real = 3.25;
    kelm::String text = L"Sixteen bytes!!!";
    for (int i = 0; i < Transfers; i += 4)
    {
        archive.transfer16(small);
        archive.transfer32(word);
        archive.transfer64(real);
        archive.transferString(text);
    }
    benchmark::DoNotOptimize(small);
    benchmark::DoNotOptimize(word);
    benchmark::DoNotOptimize(real);
}

std::vector<std::uint8_t> writtenTransfers()
{
    KynArchive writer;
    mixedTransfers(writer);
    return writer.finish();
}

void BM_KynWritePrimitives(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        KynArchive writer;
        mixedTransfers(writer);
        bytes = writer.data().size();
        benchmark::DoNotOptimize(writer.data().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_KynWritePrimitives)->Unit(benchmark::kMillisecond);

void BM_KynReadPrimitives(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = writtenTransfers();
    for (auto _ : state)
    {
        KynArchive reader(file);
        mixedTransfers(reader);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_KynReadPrimitives)->Unit(benchmark::kMillisecond);

class NamedItem : public kelmcom::KynItem
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<NamedItem>(*this); }
    int kind() const override { return kelmcom::KindOption; }
};

void BM_KynItemListFind(benchmark::State& state)
{
    constexpr int Items = 20'000;
    kelmcom::Kyn kyn;
    std::vector<kelm::String> names;
    for (int i = 0; i < Items; ++i)
    {
        auto item = std::make_unique<NamedItem>();
        item->setName(kelm::String::Format(L"Option_%05d_Name", i));
        item->setIdentifier(kelm::String::Format(L"OPT%05d", i));
        kyn.options.append(std::move(item));
        names.push_back(kelm::String::Format(i % 2 ? L"OPTION_%05d_NAME" : L"opt%05d", i));
    }
    benchmark::DoNotOptimize(kyn.options.find(names[0]));   // the one rebuild
    std::size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kyn.options.find(names[next]));
        next = (next + 7919) % names.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_KynItemListFind);

template <class Item>
Item& addItem(kelmcom::KynItemList& list, const wchar_t* format, int i)
{
    auto* item = static_cast<Item*>(list.append(std::make_unique<Item>()));
    item->setName(kelm::String::Format(format, i));
    return *item;
}

// The definition of the loading goal; every object lies in one of the regions.
void fillLargeDefinition(kelmcom::Kyn& kyn)
{
    kyn.setEcuName(L"LARGE");
    kyn.setEcuVersion(L"1.0");
    for (int i = 0; i < 20; ++i) {
        auto& region = addItem<kelmcom::Region>(kyn.regions, L"Region %d", i);
        region.size = 0x10000;
        region.start = {static_cast<std::uint32_t>(i) * 0x10000u, 1, 0};
        region.end = {static_cast<std::uint32_t>(i) * 0x10000u + 0xFFFFu, 1, 0};
    }
    const auto at = [](int i) { return static_cast<std::uint32_t>(i) * 4u; };
    for (int i = 0; i < 12'000; ++i) {
        auto& parameter = addItem<kelmcom::Parameter>(kyn.parameters, L"Parameter %05d", i);
        parameter.setRef({at(i), 2, 0});
        parameter.multiplier = 0.1;
    }
    for (int i = 0; i < 4'000; ++i)
        addItem<kelmcom::Option>(kyn.options, L"Option %05d", i).setRef({at(12'000 + i), 1, 0});
    for (int i = 0; i < 2'000; ++i) {
        auto& table = addItem<kelmcom::Table>(kyn.tables, L"Table %05d", i);
        table.setRef({at(16'000 + i * 8), 1, 0});
        table.tableAxis().count = 16;
    }
    for (int i = 0; i < 1'000; ++i) {
        auto& map = addItem<kelmcom::Map>(kyn.maps, L"Map %05d", i);
        map.setRef({0x80000u + static_cast<std::uint32_t>(i) * 256u, 1, 0});
        map.xAxis().count = 16;
        map.yAxis().count = 16;
    }
    for (int i = 0; i < 500; ++i)
        addItem<kelmcom::UserScalar>(kyn.userScalars, L"Scalar %03d", i).setGain(kelm::NumberValue::fromDouble(1.5));
    for (int i = 0; i < 300; ++i) {
        auto& enumeration = addItem<kelmcom::Enumeration>(kyn.enumerations, L"Enumeration %03d", i);
        for (int v = 0; v < 4; ++v)
            enumeration.entries.push_back({kelm::NumberValue(v, kelm::NumberValue::Int32), kelm::String::Format(L"State %d", v)});
    }
    for (int i = 0; i < 100; ++i)
        addItem<kelmcom::LogMap>(kyn.logMaps, L"Log map %03d", i).setMapBase(i);
    for (int i = 0; i < 100; ++i) {
        auto& text = addItem<kelmcom::EcuString>(kyn.ecuStrings, L"Text %03d", i);
        text.setRef({0x1F0000u + static_cast<std::uint32_t>(i) * 16u, 1, 0});
        text.setLength(16);
    }
    kyn.blocks.push_back({L"IDENTITY", L"{\"Name\":\"LARGE\",\"Version\":\"1.0\",\"Build\":\"7\"}"});
}

constexpr int KynV312 = 13;

std::vector<std::uint8_t> writeLarge(kelmcom::Kyn& kyn, int version = kelmcom::KynCurrentVersion)
{
    KynArchive writer;
    writer.setVersion(version);
    kyn.transfer(writer);
    return writer.finish();
}

std::vector<std::uint8_t> largeFile(int version = kelmcom::KynCurrentVersion)
{
    kelmcom::Kyn kyn;
    fillLargeDefinition(kyn);
    return writeLarge(kyn, version);
}

void BM_KynWriteDefinition(benchmark::State& state)
{
    kelmcom::Kyn kyn;
    fillLargeDefinition(kyn);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = writeLarge(kyn);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KynWriteDefinition)->Unit(benchmark::kMillisecond);

void BM_KynReadDefinition(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = largeFile();
    for (auto _ : state) {
        kelm::RefCountedGuardedPtr<kelmcom::Kyn> kyn(new kelmcom::Kyn);
        KynArchive reader(file);
        kyn->transfer(reader);
        benchmark::DoNotOptimize(kyn->parameters.size());
    }
}
BENCHMARK(BM_KynReadDefinition)->Unit(benchmark::kMillisecond);

void BM_KynReadDefinitionIdentity(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = largeFile();
    for (auto _ : state) {
        kelm::RefCountedGuardedPtr<kelmcom::Kyn> kyn(new kelmcom::Kyn);
        KynArchive reader(file, KynArchive::Reading | KynArchive::IdentityOnly);
        kyn->transfer(reader);
        benchmark::DoNotOptimize(kyn->identity.text("Build"));
    }
}
BENCHMARK(BM_KynReadDefinitionIdentity)->Unit(benchmark::kMillisecond);

void BM_KynWriteDefinitionV312(benchmark::State& state)
{
    kelmcom::Kyn kyn;
    fillLargeDefinition(kyn);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = writeLarge(kyn, KynV312);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KynWriteDefinitionV312)->Unit(benchmark::kMillisecond);

void BM_KynReadDefinitionV312(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = largeFile(KynV312);
    for (auto _ : state) {
        kelm::RefCountedGuardedPtr<kelmcom::Kyn> kyn(new kelmcom::Kyn);
        KynArchive reader(file);
        kyn->transfer(reader);
        benchmark::DoNotOptimize(kyn->parameters.size());
    }
}
BENCHMARK(BM_KynReadDefinitionV312)->Unit(benchmark::kMillisecond);

} // namespace
