/*
 * Times the image reader and writer directly, without a session, both in memory and through files.
 * FlatTree is the writer's source: rewind starts a walk, nextItem moves it on, and value and
 * readValue answer for the item reached last. The position of the walk lives in the tree, so one
 * tree serves one walk at a time. CountingBuilder stands at the other end and takes what the
 * reader delivers. The large tree is built once and shared, while each file benchmark works in a
 * temporary folder of its own.
 */
#include "bench_obsidia5.h"

#include "ob5_atomicfile.h"
#include "ob5_image.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace image = ob5::image;
using benchob5::TempFolder;

namespace {

// A tree kept as its pre-order walk: each item with its depth and the span of its values in
// one shared array. Large values are not kept at all: their bytes are made when the
// writer fetches them.
class FlatTree : public image::TreeSource
{
public:
    struct Item
    {
        std::uint16_t tid;
        std::uint32_t depth;
        // Index into m_values; the item owns the valueCount entries from here on.
        std::uint32_t firstValue;
        std::uint32_t valueCount;
    };
    struct Value
    {
        std::uint16_t vid;
        std::uint32_t size;
        std::uint32_t offset; // into m_bytes; unused for generated values
        // When true, value() hands out no pointer and the bytes come from readValue().
        bool generated;
    };

    // 100 001 items (the root, 1000 items of TID 101, each with 99 of TID 102) and
    // 1 000 010 values of 1 to 16 bytes.
    static FlatTree manyItems()
    {
        FlatTree tree;
        tree.addItem(0, 0, 10);
        // A group goes in before its children, because only order and depth tell the parent: an
        // item of depth 2 belongs to the last item of depth 1 before it.
        for (int group = 0; group < 1000; ++group) {
            tree.addItem(101, 1, 10);
            for (int child = 0; child < 99; ++child)
                tree.addItem(102, 2, 10);
        }
        return tree;
    }

    // The root with `count` data items, each holding one generated block of `size` bytes.
    static FlatTree blocks(int count, std::uint32_t size)
    {
        FlatTree tree;
        tree.m_items.push_back({0, 0, 0, 0});
        for (int i = 0; i < count; ++i) {
            // The index of the value is read before the next statement adds it; in the other order
            // it would point one past it.
            tree.m_items.push_back({135, 1, static_cast<std::uint32_t>(tree.m_values.size()), 1});
            tree.m_values.push_back({1063, size, 0, true});
        }
        return tree;
    }

    // m_current stays as it was, so nextItem() has to be called before value() means anything for
    // the new walk.
    void rewind() override { m_next = 0; }

    std::optional<image::SourceItem> nextItem() override
    {
        // Past the last item every further call ends here until rewind().
        if (m_next == m_items.size())
            return std::nullopt;
        m_current = &m_items[m_next++];
        return image::SourceItem{m_current->tid, m_current->depth, m_current->valueCount};
    }

    // index counts within the current item and is not checked against its valueCount. The pointer
    // goes straight into m_bytes and stays good because nothing is appended once the tree is
    // built.
    image::SourceValue value(std::uint32_t index) override
    {
        const Value& v = m_values[m_current->firstValue + index];
        return {v.vid, v.size, v.generated ? nullptr : m_bytes.data() + v.offset, std::nullopt};
    }

    // Fills the whole piece with one byte, the low 8 bits of index + offset: index 0 from offset
    // 300 gives 44. No block of that size ever has to be held by the tree.
    bool readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst) override
    {
        std::memset(dst.data(), static_cast<int>((index + offset) & 0xFF), dst.size());
        return true;
    }

private:
    void addItem(std::uint16_t tid, std::uint32_t depth, std::uint32_t values)
    {
        m_items.push_back({tid, depth, static_cast<std::uint32_t>(m_values.size()), values});
        for (std::uint32_t i = 0; i < values; ++i) {
            // The size follows the running number of the value in the whole tree, not in the item:
            // the root's ten take 1 to 10 bytes, the next item's take 11 to 16 and then 1 to 4.
            // All values of manyItems() together come to 8 500 055 bytes, well within a 32-bit
            // offset.
            const auto size = static_cast<std::uint32_t>(1 + (m_values.size() % 16));
            m_values.push_back({static_cast<std::uint16_t>(1000 + i), size, static_cast<std::uint32_t>(m_bytes.size()),
                                false});
            // Each byte is the low 8 bits of its own position in m_bytes.
            for (std::uint32_t b = 0; b < size; ++b)
                m_bytes.push_back(static_cast<std::uint8_t>(m_bytes.size()));
        }
    }

    std::vector<Item> m_items;
    std::vector<Value> m_values;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_next = 0;
    // Points into m_items, so no item may be added during a walk: a growing vector could move the
    // items away from under it.
    const Item* m_current = nullptr;
};

// Keeps counts only: what is measured is the reader.
class CountingBuilder : public image::TreeBuilder
{
public:
    void beginItem(std::uint16_t, std::uint32_t) override { ++items; }
    void value(std::uint16_t, std::span<const std::uint8_t> bytes) override { bytesSeen += bytes.size(); }
    // A block with a length adds 1, an empty one 0; its bytes are not part of bytesSeen.
    void blockValue(std::uint16_t, const image::BlockRef& block) override { blocksLeft += block.length != 0; }
    // Nothing to undo: readFile and the memory benchmark make a new builder for each read.
    void discard() noexcept override {}

    std::uint64_t items = 0;
    std::uint64_t bytesSeen = 0;
    std::uint64_t blocksLeft = 0;
};

// Not const, because every walk moves the position kept in the tree.
FlatTree& manyItems()
{
    static FlatTree tree = FlatTree::manyItems();
    return tree;
}

std::vector<std::uint8_t> imageOf(FlatTree& tree)
{
    std::vector<std::uint8_t> bytes(image::imageSize(tree, {}).value);
    image::MemorySink sink(bytes);
    image::writeImage(tree, sink, {});
    return bytes;
}

bool saveFile(FlatTree& tree, const std::string& path)
{
    // The atomic save supplies the sink, and the callback fills it by walking the tree.
    const auto write = [&](image::ByteSink& sink) { return image::writeImage(tree, sink, {}); };
    return image::saveFileAtomically(path, write).ok();
}

void readFile(benchmark::State& state, const std::string& path, image::ReadMode mode)
{
    for (auto _ : state) {
        // Declared before the source that reads through it, so the descriptor is closed last.
        // Opening and closing count in every round.
        const image::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const image::Result<image::FdSource> source = image::FdSource::open(fd.get());
        CountingBuilder builder;
        // source.value is used only after ok() has held.
        if (!source.ok() || !image::readImage(source.value, builder, mode).ok())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(builder.bytesSeen);
    }
}

// 100 000 items and 1 000 000 values into a buffer sized by imageSize.
void Ob5FormatWriteManyToMemory(benchmark::State& state)
{
    FlatTree& tree = manyItems();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        // Sizing walks the tree too and is timed with the write. From the second round on the size
        // is unchanged, so the resize neither allocates nor clears.
        buffer.resize(image::imageSize(tree, {}).value);
        image::MemorySink sink(buffer);
        if (!image::writeImage(tree, sink, {}).ok())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(Ob5FormatWriteManyToMemory)->Unit(benchmark::kMillisecond);

// The same through the atomic save: temporary file, fsync, rename, folder fsync.
void Ob5FormatWriteManyToFile(benchmark::State& state)
{
    const TempFolder folder;
    for (auto _ : state)
        if (!saveFile(manyItems(), (folder / "many.ob5").string()))
            state.SkipWithError("save failed");
}
BENCHMARK(Ob5FormatWriteManyToFile)->Unit(benchmark::kMillisecond);

void Ob5FormatReadManyFromMemory(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = imageOf(manyItems());
    const image::MemorySource source(bytes);
    for (auto _ : state) {
        CountingBuilder builder;
        if (!image::readImage(source, builder, image::ReadMode::kFull).ok())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(builder.bytesSeen);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Ob5FormatReadManyFromMemory)->Unit(benchmark::kMillisecond);

void Ob5FormatReadManyFromFile(benchmark::State& state)
{
    const TempFolder folder;
    const std::string path = (folder / "many.ob5").string();
    if (!saveFile(manyItems(), path)) {
        state.SkipWithError("save failed");
        return;
    }
    readFile(state, path, image::ReadMode::kFull);
}
BENCHMARK(Ob5FormatReadManyFromFile)->Unit(benchmark::kMillisecond);

// 100 blocks of 4 MiB: a streamed read checks the structure and leaves the blocks where
// they are; a full read reads and checks all 400 MiB.
void Ob5FormatReadBlocks(benchmark::State& state)
{
    const TempFolder folder;
    const std::string path = (folder / "blocks.ob5").string();
    // The tree itself holds just 101 items and 100 value entries; the 400 MiB exist only in the
    // file.
    FlatTree tree = FlatTree::blocks(100, 4 * 1024 * 1024);
    if (!saveFile(tree, path)) {
        state.SkipWithError("save failed");
        return;
    }
    readFile(state, path, state.range(0) ? image::ReadMode::kStreamed : image::ReadMode::kFull);
}
BENCHMARK(Ob5FormatReadBlocks)->ArgName("streamed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
