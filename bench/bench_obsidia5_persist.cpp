/*
 * Times saving and opening whole stores through the public OB5 calls, with a file or a buffer at
 * the other end. One store of many small values is filled once and shared by the benchmarks that
 * need it. The open benchmarks first save a document outside the timed loop, then hand its
 * location to openRepeatedly. Failures inside a loop are reported with the session's own error
 * text.
 */
#include "bench_obsidia5.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using benchob5::fileLocation;
using benchob5::memoryLocation;
using benchob5::Store;
using benchob5::TempFolder;

void fillMany(const Store& s)
{
    // As large as the longest value; only the first byte changes, the others stay 0.
    uint8_t bytes[16] = {};
    const auto fill = [&](OB5_Item item) {
        for (uint16_t v = 0; v < 10; ++v) {
            bytes[0] = static_cast<uint8_t>(v);
            // Ten different sizes per item, in the order 1, 8, 15, 6, 13, 4, 11, 2, 9, 16: 85
            // bytes in all and never more than the buffer holds.
            OB5_setValue(item, static_cast<uint16_t>(13500 + v), bytes, 1 + (v * 7u) % 16);
        }
    };
    // The root carries values as well, which is where the last 10 of the 1 000 010 come from.
    fill(s.root());
    OB5_appendItems(s.root(), 101, 1000);
    for (int32_t g = 0; g < 1000; ++g) {
        const OB5_Item group = OB5_getItem(s.root(), 101, g);
        fill(group);
        OB5_appendItems(group, 102, 99);
        for (int32_t c = 0; c < 99; ++c)
            fill(OB5_getItem(group, 102, c));
    }
}

// 100 001 items (the root, 1000 of TID 101 with 99 children of TID 102 each) holding
// 1 000 010 values of 1 to 16 bytes, built once.
const Store& manyItems()
{
    static const Store store;
    // Initialising this static runs the fill exactly once, and it must stand after the store it
    // fills.
    [[maybe_unused]] static const bool filled = (fillMany(store), true);
    return store;
}

// Opens the same location into one session again and again.
void openRepeatedly(benchmark::State& state, const OB5_Location& from)
{
    // One session serves all rounds, so each open after the first meets a session that already
    // holds the document, and dealing with that is part of the time.
    const Store store;
    for (auto _ : state) {
        if (OB5_open(store.session(), &from, nullptr, 0) != 0)
            state.SkipWithError(OB5_lastErrorString(store.session()));
    }
}

void Ob5PersistSaveManyToFile(benchmark::State& state)
{
    const TempFolder folder;
    const std::wstring path = (folder / "many.ob5").wstring();
    const OB5_Location to = fileLocation(path, OB5_LOCATION_FILE);
    for (auto _ : state) {
        if (OB5_save(manyItems().session(), &to, nullptr, 0) != 0)
            state.SkipWithError(OB5_lastErrorString(manyItems().session()));
    }
}
BENCHMARK(Ob5PersistSaveManyToFile)->Unit(benchmark::kMillisecond);

// Kind 2 reads and checks everything; kind 34 (streamed) reads the same, as no value of
// this store is large enough to stay in the file.
void Ob5PersistOpenManyFromFile(benchmark::State& state)
{
    const TempFolder folder;
    const std::wstring path = (folder / "many.ob5").wstring();
    const OB5_Location to = fileLocation(path, OB5_LOCATION_FILE);
    if (OB5_save(manyItems().session(), &to, nullptr, 0) != 0) {
        state.SkipWithError("save failed");
        return;
    }
    // The file is the same for both arguments; the kind changes only how it is opened.
    const OB5_Location from = fileLocation(path, static_cast<uint32_t>(state.range(0)));
    openRepeatedly(state, from);
}
BENCHMARK(Ob5PersistOpenManyFromFile)->ArgName("kind")->Arg(2)->Arg(0x22)->Unit(benchmark::kMillisecond);

void Ob5PersistSaveManyToMemory(benchmark::State& state)
{
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        buffer.resize(OB5_saveSize(manyItems().session(), nullptr));
        // Made anew after the resize, which may move the buffer and leave an older pointer behind.
        const OB5_Location to = memoryLocation(buffer.data(), buffer.size());
        if (OB5_save(manyItems().session(), &to, nullptr, 0) != 0)
            state.SkipWithError(OB5_lastErrorString(manyItems().session()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(Ob5PersistSaveManyToMemory)->Unit(benchmark::kMillisecond);

void Ob5PersistOpenManyFromMemory(benchmark::State& state)
{
    std::vector<uint8_t> image(OB5_saveSize(manyItems().session(), nullptr));
    const OB5_Location to = memoryLocation(image.data(), image.size());
    // A reported size of 0 counts as a failure and is tested first, so no save is tried with an
    // empty buffer.
    if (image.empty() || OB5_save(manyItems().session(), &to, nullptr, 0) != 0) {
        state.SkipWithError("save failed");
        return;
    }
    // The location just saved to is now the one read from, so image must keep its size and place
    // until the loop ends.
    openRepeatedly(state, to);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(Ob5PersistOpenManyFromMemory)->Unit(benchmark::kMillisecond);

// 100 data blocks of 4 MiB: a streamed open checks the structure and leaves the blocks in
// the file; a full open reads and checks all 400 MiB.
void Ob5PersistOpenBlocks(benchmark::State& state)
{
    const TempFolder folder;
    const std::wstring path = (folder / "blocks.ob5").wstring();
    {
        // The inner block ends the life of the source store and its 4 MiB buffer before the timed
        // opens begin.
        const Store source;
        std::vector<uint8_t> block(4 * 1024 * 1024);
        OB5_appendItems(source.root(), 135, 100);
        for (int32_t i = 0; i < 100; ++i) {
            // Numbers the blocks 0 to 99 in their first byte, so no two are alike.
            block[0] = static_cast<uint8_t>(i);
            const OB5_Location record = memoryLocation(block.data(), block.size());
            OB5_insertData(OB5_getItem(source.root(), 135, i), &record, 0);
        }
        const OB5_Location to = fileLocation(path, OB5_LOCATION_FILE);
        if (OB5_save(source.session(), &to, nullptr, 0) != 0) {
            state.SkipWithError("save failed");
            return;
        }
    }
    const OB5_Location from = fileLocation(path, static_cast<uint32_t>(state.range(0)));
    openRepeatedly(state, from);
}
BENCHMARK(Ob5PersistOpenBlocks)->ArgName("kind")->Arg(0x22)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
