#include "ob5_atomicfile.h"
#include "ob5_bytesource.h"
#include "ob5_image.h"
#include "test_ob5_format_tree.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace image = ob5::image;
using namespace ob5test;

namespace {

constexpr std::uint64_t kSmallThreshold = 64;

// A tree that a plausible writer or reader bug would get wrong: TIDs appended out of
// order (109, 101, 109, 105), values set out of VID order and overwritten in place, one
// value of each size class around the block threshold, blocks in several items.
Tree richTree()
{
    Tree t;
    t.setValue(Tree::kRoot, 2005, bytesOf(std::string("0123456789ABCDEF0123456789ABCDEF", 33)));
    t.setValue(Tree::kRoot, 1002, bytesOf(std::string("Gr\xC3\xBC\xC3\x9F" "e", 8)));
    const std::size_t a = t.append(Tree::kRoot, 109);
    const std::size_t b = t.append(Tree::kRoot, 101);
    const std::size_t c = t.append(Tree::kRoot, 109);
    const std::size_t d = t.append(Tree::kRoot, 105);
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 5, 8, 33, 63, kSmallThreshold, kSmallThreshold + 1, 1000};
    std::uint16_t vid = 1200;
    for (const std::size_t size : sizes)
        t.setValue(a, vid--, patternBytes(size, static_cast<std::uint32_t>(size)));
    t.setValue(a, 1200, bytesOf("overwritten, keeps its place"));
    t.setValue(b, 1063, patternBytes(5000, 7));
    t.setValue(b, 1066, {0x88, 0x13, 0, 0});
    t.setValue(c, 1002, bytesOf(std::string("second 109", 11)));
    const std::size_t grandchild = t.append(c, 112);
    t.setValue(grandchild, 1052, {3, 0});
    t.setValue(grandchild, 1024, {105, 0});
    t.setValue(grandchild, 1002, bytesOf(std::string("target", 7)));
    t.append(c, 110);
    t.append(c, 112);
    t.setValue(d, 1063, patternBytes(300, 9));
    return t;
}

Tree deepTree(std::size_t levels)
{
    Tree t;
    std::size_t parent = Tree::kRoot;
    for (std::size_t i = 0; i < levels; ++i) {
        parent = t.append(parent, static_cast<std::uint16_t>(100 + i % 3));
        if (i % 1000 == 0)
            t.setValue(parent, 1002, bytesOf("level " + std::to_string(i)));
    }
    return t;
}

// Every item above the last level holds children of `width` TIDs, the same TIDs at every
// level, appended out of order: each item's groups end while those of its parent and of
// its earlier siblings are still open or have just ended.
Tree wideTree(std::size_t levels, std::uint16_t width)
{
    Tree t;
    std::vector<std::size_t> level{Tree::kRoot};
    for (std::size_t depth = 0; depth < levels; ++depth) {
        std::vector<std::size_t> next;
        for (const std::size_t parent : level) {
            for (std::uint16_t i = 0; i < width; ++i)
                next.push_back(t.append(parent, static_cast<std::uint16_t>(1 + (i * 5 + depth) % width)));
        }
        level = std::move(next);
    }
    return t;
}

// Each way an image travels: bytes in memory, or a file written by the atomic save and
// read back through its descriptor.
struct Transport
{
    const char* name;
    std::function<Bytes(const Tree&, const image::WriteOptions&)> save;
    std::function<Loaded(const Bytes&)> load;
};

std::vector<Transport> transports(const testsupport::TempDir& dir)
{
    const std::string path = (dir / "store.ob5").string();
    auto toFile = [path](const Tree& tree, const image::WriteOptions& options) {
        TreeWalk walk(tree);
        const image::Error error = image::saveFileAtomically(
            path, [&](image::ByteSink& sink) { return image::writeImage(walk, sink, options); });
        EXPECT_TRUE(error.ok()) << error.text;
        return bytesOf(testsupport::readFile(path));
    };
    auto fromFile = [path](const Bytes&) {
        const image::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const image::Result<image::FdSource> source = image::FdSource::open(fd.get());
        EXPECT_TRUE(source.ok()) << source.error.text;
        return load(source.value);
    };
    return {
        {"memory", [](const Tree& tree, const image::WriteOptions& options) { return save(tree, options); },
         [](const Bytes& bytes) { return load(bytes); }},
        {"file", toFile, fromFile},
    };
}

} // namespace

TEST(Ob5Format, RoundTripKeepsTreeAndBytes)
{
    const testsupport::TempDir dir;
    struct Case
    {
        const char* name;
        Tree tree;
        image::WriteOptions options;
    } cases[] = {
        {"rich, small threshold", richTree(), {image::kFileTypePlain, kSmallThreshold}},
        {"rich, type 21, nothing in blocks", richTree(), {image::kFileType21, image::kDefaultBlockThreshold}},
        {"root alone", Tree(), {}},
        {"100000 nested items", deepTree(100000), {}},
        // Few groups to an item, and more than one item's ended groups are searched one by one.
        {"4 TIDs at every level", wideTree(4, 4), {}},
        {"19 TIDs at every level", wideTree(3, 19), {}},
    };
    for (const Transport& transport : transports(dir)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(transport.name) + ": " + c.name);
            const Bytes saved = transport.save(c.tree, c.options);
            ASSERT_GE(saved.size(), image::kHeaderSize);
            EXPECT_EQ(std::string(saved.begin(), saved.begin() + 9), "OBSIDIA v");

            TreeWalk walk(c.tree);
            const image::Result<std::uint64_t> size = image::imageSize(walk, c.options);
            image::CountingSink counter;
            ASSERT_TRUE(image::writeImage(walk, counter, c.options).ok());
            EXPECT_EQ(size.value, saved.size());
            EXPECT_EQ(counter.count(), saved.size());

            const Loaded loaded = transport.load(saved);
            ASSERT_TRUE(loaded.result.ok()) << loaded.result.error.text;
            EXPECT_EQ(loaded.discards, 0);
            EXPECT_EQ(loaded.result.value.fileType, c.options.fileType);
            EXPECT_EQ(loaded.result.value.itemCount, c.tree.size());
            EXPECT_TRUE(loaded.tree == c.tree);
            EXPECT_TRUE(save(loaded.tree, c.options) == saved) << "a reloaded tree saves to other bytes";
        }
    }
}

TEST(Ob5Format, BlocksAreTheValuesAboveTheThreshold)
{
    const Tree tree = richTree();
    const Bytes saved = save(tree, {image::kFileTypePlain, kSmallThreshold});
    const Loaded streamed = load(saved, image::ReadMode::kStreamed);
    ASSERT_TRUE(streamed.result.ok()) << streamed.result.error.text;

    std::vector<std::pair<std::uint16_t, std::uint64_t>> blocks;
    std::uint64_t expectedOffset = read64(saved, image::kBlockAreaOffsetOffset);
    const image::MemorySource source(saved);
    for (const Tree::Visit& visit : streamed.tree.preorder()) {
        for (const TestValue& v : streamed.tree.node(visit.node).values) {
            if (!v.block) {
                EXPECT_LE(v.bytes.size(), kSmallThreshold) << "VID " << v.vid;
                continue;
            }
            blocks.emplace_back(v.vid, v.block->length);
            EXPECT_EQ(v.block->offset, expectedOffset) << "blocks lie back to back in walk order";
            expectedOffset += v.block->length;
            Bytes whole(v.block->length);
            EXPECT_TRUE(image::readBlock(source, *v.block, whole).ok());
            EXPECT_EQ(XXH3_64bits(whole.data(), whole.size()), v.block->checksum);
        }
    }
    const std::vector<std::pair<std::uint16_t, std::uint64_t>> want = {
        {1190, kSmallThreshold + 1}, {1189, 1000}, {1063, 5000}, {1063, 300}};
    EXPECT_EQ(blocks, want);
    EXPECT_EQ(expectedOffset, saved.size());
    EXPECT_EQ(streamed.result.value.blockCount, want.size());
}

// The layout byte by byte, so that a change to the format cannot pass unnoticed: a root
// holding "A" and one child of TID 7 whose 3-byte value goes to the block area.
TEST(Ob5Format, WritesTheDocumentedLayout)
{
    Tree tree;
    tree.setValue(Tree::kRoot, 1002, {'A'});
    const std::size_t child = tree.append(Tree::kRoot, 7);
    tree.setValue(child, 1063, {0xB1, 0xB2, 0xB3});

    Bytes want(image::kHeaderSize, 0);
    const std::string signature = "OBSIDIA v1 SM-store\r\n\x1a\n";
    std::copy(signature.begin(), signature.end(), want.begin());
    const Bytes structure = {
        0, 0, 0, 0, 0, 0, 1, 0, 0, 0,                                   // root: depth 0, TID 0, 1 value
        0xEA, 0x03, 0, 1, 0, 0, 0, 'A',                                  // VID 1002, inline, 1 byte
        1, 0, 0, 0, 7, 0, 1, 0, 0, 0,                                   // depth 1, TID 7, 1 value
        0x27, 0x04, 1, 3, 0, 0, 0,                                       // VID 1063, block, 3 bytes
        179, 0, 0, 0, 0, 0, 0, 0,                                        // at offset 120 + 51 + 8
    };
    const Bytes block = {0xB1, 0xB2, 0xB3};
    Bytes blockChecksum(8);
    write64(blockChecksum, 0, XXH3_64bits(block.data(), block.size()));
    want.insert(want.end(), structure.begin(), structure.end());
    want.insert(want.end(), blockChecksum.begin(), blockChecksum.end());
    want.resize(want.size() + 8);
    write64(want, 171, XXH3_64bits(want.data() + 120, 51));
    want.insert(want.end(), block.begin(), block.end());
    write32(want, image::kVersionOffset, 1);
    write32(want, image::kHeaderSizeOffset, 120);
    write32(want, image::kFileTypeOffset, 21);
    write64(want, image::kFileSizeOffset, 182);
    write64(want, image::kStructureOffsetOffset, 120);
    write64(want, image::kStructureLengthOffset, 59);
    write64(want, image::kBlockAreaOffsetOffset, 179);
    write64(want, image::kBlockAreaLengthOffset, 3);
    write64(want, image::kItemCountOffset, 2);
    write64(want, image::kValueCountOffset, 2);
    write64(want, image::kBlockCountOffset, 1);
    write64(want, image::kHeaderChecksumOffset, XXH3_64bits(want.data(), 112));

    EXPECT_EQ(save(tree, {image::kFileType21, 2}), want);
    const Loaded loaded = load(want);
    ASSERT_TRUE(loaded.result.ok()) << loaded.result.error.text;
    EXPECT_TRUE(loaded.tree == tree);
}

TEST(Ob5Format, ValuesFetchedOnDemandSaveTheSameBytes)
{
    const Tree tree = richTree();
    Tree onDemand = tree;
    for (std::size_t i = 0; i < onDemand.size(); ++i)
        for (TestValue& v : onDemand.node(i).values)
            v.onDemand = true;
    const image::WriteOptions options{image::kFileTypePlain, kSmallThreshold};
    EXPECT_TRUE(save(onDemand, options) == save(tree, options));
}

// Saving a streamed load copies its blocks out of the file they stay in, and checks them
// on the way: a block damaged on disk stops the save instead of being passed on.
TEST(Ob5Format, SavingBlocksLeftInTheFileChecksThem)
{
    const image::WriteOptions options{image::kFileTypePlain, kSmallThreshold};
    const Bytes original = save(richTree(), options);
    const Loaded streamed = load(original, image::ReadMode::kStreamed);
    ASSERT_TRUE(streamed.result.ok());

    const image::MemorySource intact(original);
    TreeWalk fromIntact(streamed.tree, &intact);
    VectorSink copy;
    ASSERT_TRUE(image::writeImage(fromIntact, copy, options).ok());
    EXPECT_TRUE(copy.bytes == original);

    Bytes damaged = original;
    damaged[damaged.size() - 1] ^= 0x01; // inside the last block
    const image::MemorySource damagedSource(damaged);
    TreeWalk fromDamaged(streamed.tree, &damagedSource);
    VectorSink refused;
    const image::Error error = image::writeImage(fromDamaged, refused, options);
    EXPECT_EQ(error.code, image::ErrorCode::kCorrupt);
    EXPECT_NE(error.text.find("VID 1063"), std::string::npos) << error.text;
}

TEST(Ob5Format, MemorySinkTakesExactlyTheImage)
{
    const Tree tree = richTree();
    const image::WriteOptions options{image::kFileTypePlain, kSmallThreshold};
    const Bytes want = save(tree, options);

    Bytes buffer(want.size() - 1, 0xCC);
    image::MemorySink tooSmall(buffer);
    TreeWalk walk(tree);
    const image::Error error = image::writeImage(walk, tooSmall, options);
    EXPECT_EQ(error.code, image::ErrorCode::kBufferTooSmall);
    EXPECT_NE(error.text.find("buffer too small"), std::string::npos) << error.text;
    EXPECT_EQ(tooSmall.written(), 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xCC; }));

    buffer.assign(want.size(), 0xCC);
    image::MemorySink exact(buffer);
    ASSERT_TRUE(image::writeImage(walk, exact, options).ok());
    EXPECT_EQ(exact.written(), want.size());
    EXPECT_TRUE(buffer == want);
}

namespace {

// A sink that goes back like a file does, and notes the size of every write.
class RecordingSink final : public image::ByteSink
{
public:
    image::Error write(std::span<const std::uint8_t> bytes) override
    {
        sizes.push_back(bytes.size());
        written.insert(written.end(), bytes.begin(), bytes.end());
        return {};
    }
    bool canRewrite() const override { return true; }
    image::Error rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override
    {
        std::copy(bytes.begin(), bytes.end(), written.begin() + static_cast<std::ptrdiff_t>(offset));
        return {};
    }
    image::Error restart() override
    {
        sizes.clear();
        written.clear();
        return {};
    }

    std::vector<std::size_t> sizes;
    Bytes written;
};

} // namespace

// A sink is given whole pieces of 256 KiB (one or more at once), the last one shorter, so
// that each write to a file starts at a multiple of the piece. Records and values running past a piece's end
// and values of several pieces, in the hashed structure and in the block area, must come
// out as the memory save gives them.
TEST(Ob5Format, SinksAreGivenWholePieces)
{
    constexpr std::size_t kPiece = 256 * 1024;
    Tree tree = deepTree(40000);
    const std::size_t item = tree.append(Tree::kRoot, 120);
    tree.setValue(item, 1063, patternBytes(kPiece - 3, 1));
    tree.setValue(item, 1064, patternBytes(3 * kPiece + 5, 2));
    for (int i = 0; i < 3000; ++i)
        tree.setValue(tree.append(item, 121), 1002, patternBytes(static_cast<std::size_t>(i % 97), 3));
    const struct
    {
        const char* name;
        image::WriteOptions options;
    } cases[] = {
        {"one walk, all in the structure", {}},
        {"two walks, blocks", {image::kFileTypePlain, kSmallThreshold}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeWalk walk(tree);
        RecordingSink sink;
        ASSERT_TRUE(image::writeImage(walk, sink, c.options).ok());
        EXPECT_TRUE(sink.written == save(tree, c.options));
        ASSERT_GT(sink.sizes.size(), 4u);
        std::size_t offset = 0;
        for (const std::size_t size : sink.sizes) {
            ASSERT_EQ(offset % kPiece, 0u) << "a write at offset " << offset;
            ASSERT_GT(size, 0u);
            offset += size;
        }
    }
}

namespace {

// A walk given item by item, so that it can break the rules a real tree never breaks.
class ScriptedSource : public image::TreeSource
{
public:
    struct Item
    {
        std::uint16_t tid;
        std::uint32_t depth;
        std::vector<std::uint16_t> vids;
    };

    explicit ScriptedSource(std::vector<Item> items) : m_items(std::move(items)) {}

    std::function<void(int rewinds, std::vector<Item>&)> onRewind;
    bool failReads = false;

    void rewind() override
    {
        if (onRewind)
            onRewind(++m_rewinds, m_items);
        m_next = 0;
    }
    std::optional<image::SourceItem> nextItem() override
    {
        if (m_next == m_items.size())
            return std::nullopt;
        m_current = &m_items[m_next++];
        return image::SourceItem{m_current->tid, m_current->depth, static_cast<std::uint32_t>(m_current->vids.size())};
    }
    image::SourceValue value(std::uint32_t index) override
    {
        return {m_current->vids.at(index), 4, failReads ? nullptr : m_payload, std::nullopt};
    }
    bool readValue(std::uint32_t, std::uint64_t, std::span<std::uint8_t>) override { return false; }

private:
    std::vector<Item> m_items;
    std::size_t m_next = 0;
    const Item* m_current = nullptr;
    int m_rewinds = 0;
    const std::uint8_t m_payload[4] = {1, 2, 3, 4};
};

} // namespace

// The writer refuses walks it could not read back the same: every rule a reader checks.
TEST(Ob5Format, WriterRefusesBrokenWalks)
{
    using Items = std::vector<ScriptedSource::Item>;
    // A root whose children of TIDs 1 to `groups` come group by group, each child with
    // children of those TIDs too, and then one more child of TID `back`.
    const auto withGroups = [](std::uint16_t groups, std::uint16_t back) {
        Items items{{0, 0, {}}};
        for (std::uint16_t tid = 1; tid <= groups; ++tid) {
            items.push_back({tid, 1, {}});
            for (std::uint16_t below = 1; below <= groups; ++below)
                items.push_back({below, 2, {}});
        }
        items.push_back({back, 1, {}});
        return items;
    };
    struct Case
    {
        const char* name;
        Items items;
        image::ErrorCode code;
        const char* text;
        image::WriteOptions options = {};
    } cases[] = {
        {"no items", {}, image::ErrorCode::kInvalidTree, "no root item"},
        {"first item not the root", {{5, 0, {}}}, image::ErrorCode::kInvalidTree, "not the root"},
        {"root below depth 0", {{0, 1, {}}}, image::ErrorCode::kInvalidTree, "not the root"},
        {"second root", {{0, 0, {}}, {5, 1, {}}, {0, 0, {}}}, image::ErrorCode::kInvalidTree, "second root"},
        {"TID 0 child", {{0, 0, {}}, {0, 1, {}}}, image::ErrorCode::kInvalidTree, "type id 0 below the root"},
        {"two levels down", {{0, 0, {}}, {5, 1, {}}, {6, 3, {}}}, image::ErrorCode::kInvalidTree, "more than one level"},
        {"group split", {{0, 0, {}}, {5, 1, {}}, {6, 1, {}}, {5, 1, {}}}, image::ErrorCode::kInvalidTree,
         "not grouped together"},
        // The ended groups of a child do not hide those of its parent.
        {"group split around a child's groups",
         {{0, 0, {}}, {5, 1, {}}, {7, 2, {}}, {8, 2, {}}, {6, 1, {}}, {9, 2, {}}, {5, 1, {}}},
         image::ErrorCode::kInvalidTree, "not grouped together"},
        {"group split after 17 groups, the first back", withGroups(17, 1), image::ErrorCode::kInvalidTree,
         "type id 1 of one item are not grouped"},
        {"group split after 40 groups, a later one back", withGroups(40, 33), image::ErrorCode::kInvalidTree,
         "type id 33 of one item are not grouped"},
        {"group split after 16 groups, the last ended back", withGroups(16, 15), image::ErrorCode::kInvalidTree,
         "type id 15 of one item are not grouped"},
        {"VID twice", {{0, 0, {1002, 1004, 1002}}}, image::ErrorCode::kInvalidTree, "VID 1002 appears twice"},
        // The ids seen are kept in room that grows with the largest: a smaller id seen before
        // it grew, and the largest id of all, are still known.
        {"VID twice around a far larger one", {{0, 0, {5, 65000, 5}}}, image::ErrorCode::kInvalidTree,
         "VID 5 appears twice"},
        {"the largest VID twice", {{0, 0, {}}, {5, 1, {3}}, {5, 1, {65535, 7, 65535}}},
         image::ErrorCode::kInvalidTree, "VID 65535 appears twice"},
        {"unknown file type", {{0, 0, {}}}, image::ErrorCode::kInvalidArgument, "file type 7", {7, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source(c.items);
        VectorSink sink;
        const image::Error error = image::writeImage(source, sink, c.options);
        EXPECT_EQ(error.code, c.code);
        EXPECT_NE(error.text.find(c.text), std::string::npos) << error.text;
        EXPECT_TRUE(sink.bytes.empty());
        EXPECT_EQ(image::imageSize(source, c.options).error.code, c.code);
    }

    // The same group may come back under another parent.
    ScriptedSource cousins({{0, 0, {}}, {5, 1, {}}, {6, 2, {}}, {7, 1, {}}, {6, 2, {}}});
    VectorSink sink;
    EXPECT_TRUE(image::writeImage(cousins, sink, {}).ok());

    // Ids of each item are its own, whether the room for them grew on an earlier item or on it.
    ScriptedSource growing({{0, 0, {3}}, {5, 1, {40000}}, {5, 1, {40000, 3}}, {5, 1, {65535, 3, 40000}}});
    VectorSink grown;
    ASSERT_TRUE(image::writeImage(growing, grown, {}).ok());
    EXPECT_TRUE(load(grown.bytes).result.ok());
}

// Both sides tell a VID held twice by one item from one held by many items, past more
// items than a 16-bit count of them reaches.
TEST(Ob5Format, AVidOnSixtyFiveThousandItemsIsNoVidHeldTwice)
{
    using Items = std::vector<ScriptedSource::Item>;
    // VIDs on the root, each seen once more on one item some 65 500 to 65 600 items on.
    constexpr int kFirstAgain = 65480;
    Items items{{0, 0, {}}};
    for (int j = 0; j < 120; ++j)
        items[0].vids.push_back(static_cast<uint16_t>(2000 + j));
    for (int i = 0; i < 70000; ++i) {
        items.push_back({5, 1, {1002, 1004}});
        if (i >= kFirstAgain && i < kFirstAgain + 120)
            items.back().vids.push_back(static_cast<uint16_t>(2000 + i - kFirstAgain));
    }
    ScriptedSource source(items);
    VectorSink sink;
    ASSERT_TRUE(image::writeImage(source, sink, {}).ok());
    const Loaded loaded = load(sink.bytes);
    ASSERT_TRUE(loaded.result.ok()) << loaded.result.error.text;
    EXPECT_EQ(loaded.result.value.itemCount, 70001u);

    items.push_back({5, 1, {1004, 1002, 1004}});
    ScriptedSource twice(items);
    VectorSink refused;
    const image::Error error = image::writeImage(twice, refused, {});
    EXPECT_EQ(error.code, image::ErrorCode::kInvalidTree);
    EXPECT_NE(error.text.find("VID 1004 appears twice"), std::string::npos) << error.text;
}

TEST(Ob5Format, WriterReportsSourcesThatFailOrChange)
{
    using Items = std::vector<ScriptedSource::Item>;
    const Items items = {{0, 0, {1002}}, {5, 1, {1004}}};

    ScriptedSource unreadable(items);
    unreadable.failReads = true;
    VectorSink sink;
    image::Error error = image::writeImage(unreadable, sink, {});
    EXPECT_EQ(error.code, image::ErrorCode::kIo);
    EXPECT_NE(error.text.find("VID 1002"), std::string::npos) << error.text;

    // The walk that writes differs from the one that measured.
    ScriptedSource changing(items);
    changing.onRewind = [](int rewinds, Items& walk) {
        if (rewinds == 2)
            walk.push_back({6, 1, {}});
    };
    error = image::writeImage(changing, sink, {});
    EXPECT_EQ(error.code, image::ErrorCode::kInvalidTree);
    EXPECT_NE(error.text.find("changed while it was saved"), std::string::npos) << error.text;
}

namespace {

// Gives up on the third item the way an engine would: out of memory, or with its own text.
class ThrowingBuilder : public TreeRebuild
{
public:
    explicit ThrowingBuilder(std::function<void()> toss) : m_toss(std::move(toss)) {}

    void beginItem(std::uint16_t tid, std::uint32_t depth) override
    {
        if (++m_items == 3)
            m_toss();
        TreeRebuild::beginItem(tid, depth);
    }

private:
    std::function<void()> m_toss;
    int m_items = 0;
};

} // namespace

TEST(Ob5Format, ExceptionsOfBuildersAndSourcesBecomeErrors)
{
    struct Case
    {
        const char* name;
        std::function<void()> toss;
        image::ErrorCode code;
        const char* text;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, image::ErrorCode::kNoMemory, "out of memory"},
        {"the engine's own failure", [] { throw std::runtime_error("item limit reached"); }, image::ErrorCode::kFailed,
         "item limit reached"},
    };
    const Bytes saved = save(richTree());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingBuilder builder(c.toss);
        const image::Result<image::ImageInfo> read =
            image::readImage(image::MemorySource(saved), builder, image::ReadMode::kFull);
        EXPECT_EQ(read.error.code, c.code);
        EXPECT_EQ(read.error.text, c.text);
        EXPECT_EQ(builder.discards(), 1);

        ScriptedSource source({{0, 0, {}}});
        source.onRewind = [&](int, std::vector<ScriptedSource::Item>&) { c.toss(); };
        VectorSink sink;
        const image::Error error = image::writeImage(source, sink, {});
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.text);
    }
}

// The images of trees whose structure ends short of, at and past the writer's buffered
// pieces, by each sink, are pinned to digests of the bytes: a change to how the writer
// buffers must not change a single byte. Small records and large inline values, one walk and
// two (blocks).
TEST(Ob5Format, ImagesOfEverySizeKeepTheirBytes)
{
    constexpr std::size_t kPiece = 256 * 1024;
    const auto oneValue = [](std::size_t size) {
        Tree t;
        t.setValue(t.append(Tree::kRoot, 120), 1063, patternBytes(size, static_cast<std::uint32_t>(size)));
        return t;
    };
    const auto manyRecords = [](int items) {
        Tree t;
        for (int i = 0; i < items; ++i)
            t.setValue(t.append(Tree::kRoot, 121), 1002, patternBytes(static_cast<std::size_t>(i % 41), 5));
        return t;
    };
    const struct
    {
        const char* name;
        Tree tree;
        image::WriteOptions options;
        std::uint64_t digest;
    } cases[] = {
        {"root alone", Tree(), {}, 0x8eddfe024c218b90ull},
        {"one small value", oneValue(10), {}, 0x80f54633ff00aa2dull},
        {"a value of 5000 bytes", oneValue(5000), {}, 0xd01f055aeedac73ull},
        {"a value just short of a piece", oneValue(kPiece - 90), {}, 0xb9d15a606009bd17ull},
        {"a value just past a piece", oneValue(kPiece + 17), {}, 0x23b2087cd3818840ull},
        {"a value of two pieces and more", oneValue(2 * kPiece + 333), {}, 0xd38c27013a6eddfdull},
        {"a value of two pieces as a block", oneValue(2 * kPiece + 333), {image::kFileTypePlain, 4096}, 0xca202b5fcd3e9295ull},
        {"200 small records", manyRecords(200), {}, 0x3fce2da36a8d75beull},
        {"30000 small records", manyRecords(30000), {}, 0xed29618cbfa9310eull},
        {"30000 small records, type 21", manyRecords(30000), {image::kFileType21, kSmallThreshold}, 0xf7ad0e1321cbe500ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes viaMemory = save(c.tree, c.options);
        TreeWalk walk(c.tree);
        RecordingSink rewriting;
        ASSERT_TRUE(image::writeImage(walk, rewriting, c.options).ok());
        EXPECT_TRUE(rewriting.written == viaMemory);
        const std::uint64_t digest = XXH3_64bits(viaMemory.data(), viaMemory.size());
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}

// Large blocks freed are kept for later requests. A kept block must go only to a request it
// holds, and only to one at a time; whatever it held before, its new holder's bytes stay.
TEST(Ob5Format, FreedLargeBlocksGoOnlyToRequestsTheyHoldAndToOneAtATime)
{
    constexpr std::size_t kKiB = 1024;
    const struct
    {
        const char* name;
        std::size_t freed;
        std::size_t asked;
    } cases[] = {
        {"a little more than the smallest kept", 64 * kKiB, 64 * kKiB + 64},
        {"twice as much", kKiB * kKiB, 2 * kKiB * kKiB},
        {"one byte more", 3 * kKiB * kKiB, 3 * kKiB * kKiB + 1},
        {"the same", kKiB * kKiB, kKiB * kKiB},
        {"a little less", kKiB * kKiB, 900 * kKiB},
        {"far less", 4 * kKiB * kKiB, 100 * kKiB},
        {"below the smallest kept", 16 * kKiB, 16 * kKiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* freed = static_cast<std::uint8_t*>(image::allocateLarge(c.freed));
        std::fill_n(freed, c.freed, std::uint8_t{0xA5});
        image::freeLarge(freed, c.freed);
        // Two at once: each must be its own, and a kept block one of them at most.
        auto* first = static_cast<std::uint8_t*>(image::allocateLarge(c.asked));
        auto* second = static_cast<std::uint8_t*>(image::allocateLarge(c.asked));
        EXPECT_NE(first, second);
        if (c.asked > c.freed) {
            EXPECT_NE(first, freed);
            EXPECT_NE(second, freed);
        }
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % image::kLargeAlignment, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % image::kLargeAlignment, 0u);
        std::fill_n(first, c.asked, std::uint8_t{1});
        std::fill_n(second, c.asked, std::uint8_t{2});
        EXPECT_EQ(std::count(first, first + c.asked, std::uint8_t{1}), static_cast<std::ptrdiff_t>(c.asked));
        image::freeLarge(second, c.asked);
        image::freeLarge(first, c.asked);
    }
}
