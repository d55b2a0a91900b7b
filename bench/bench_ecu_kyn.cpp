// KYN archive primitives: 1 000 000 mixed transfers (u16, u32, f64 and a modern string of 16
// bytes, in turn) written into a memory archive, and the same read back. Goal for each
// direction: 200 MB/s or more in a release build (bytes_per_second).
// Name look-up: KynItemList::find over 20 000 items, case-insensitive with aliases, after one
// rebuild. Goal: each look-up under 1 µs.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"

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

} // namespace
