// A small item tree for the image tests: a TreeSource to save it and a TreeBuilder to
// load into it, independent of the engine's own tree.
#pragma once

#include "test_ob5_fixture.h"

#include "ob5_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ob5test {

// size bytes of a pattern that differs at every offset within 2^24, seeded.
Bytes patternBytes(std::size_t size, std::uint32_t seed);

struct TestValue
{
    std::uint16_t vid = 0;
    Bytes bytes;
    // Saved through TreeSource::readValue instead of a pointer.
    bool onDemand = false;
    // Left in a file by a streamed load: bytes is empty, the source reads the block.
    std::optional<ob5::image::BlockRef> block;

    bool operator==(const TestValue& other) const;
};

struct Node
{
    std::uint16_t tid = 0;
    std::vector<TestValue> values;
    std::vector<std::uint16_t> typeList;
    std::vector<std::vector<std::size_t>> groups; // children per entry of typeList
};

// Nodes live in one vector, so neither building nor dropping a deep tree recurses.
class Tree
{
public:
    Tree();

    static constexpr std::size_t kRoot = 0;

    std::size_t append(std::size_t parent, std::uint16_t tid);
    // Overwriting keeps the value's place; a new VID goes last.
    TestValue& setValue(std::size_t node, std::uint16_t vid, Bytes bytes);
    Node& node(std::size_t index) { return m_nodes[index]; }
    const Node& node(std::size_t index) const { return m_nodes[index]; }
    std::size_t size() const { return m_nodes.size(); }

    struct Visit
    {
        std::size_t node;
        std::uint32_t depth;
    };
    // Pre-order: an item, then its child groups in type list order.
    std::vector<Visit> preorder() const;

    // Same type lists, child order, value order and value contents.
    bool operator==(const Tree& other) const;

private:
    std::vector<Node> m_nodes;
};

// Saves a Tree. Values flagged onDemand, and blocks left in a file (read from `blocks`),
// come through readValue.
class TreeWalk : public ob5::image::TreeSource
{
public:
    explicit TreeWalk(const Tree& tree, const ob5::image::ByteSource* blocks = nullptr);

    void rewind() override;
    std::optional<ob5::image::SourceItem> nextItem() override;
    ob5::image::SourceValue value(std::uint32_t index) override;
    bool readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst) override;

    int rewinds() const { return m_rewinds; }

private:
    const Tree& m_tree;
    const ob5::image::ByteSource* m_blocks;
    std::vector<Tree::Visit> m_order;
    std::size_t m_next = 0;
    const Node* m_current = nullptr;
    int m_rewinds = 0;
};

// Loads into a fresh Tree, following the depths of the calls.
class TreeRebuild : public ob5::image::TreeBuilder
{
public:
    void beginItem(std::uint16_t tid, std::uint32_t depth) override;
    void value(std::uint16_t vid, std::span<const std::uint8_t> bytes) override;
    void blockValue(std::uint16_t vid, const ob5::image::BlockRef& block) override;
    void discard() noexcept override;

    Tree& tree() { return m_tree; }
    int discards() const { return m_discards; }
    // Calls made after discard: a reader must not deliver more once it gave up.
    int callsAfterDiscard() const { return m_callsAfterDiscard; }

private:
    void noteCall();

    Tree m_tree;
    std::vector<std::size_t> m_stack;
    bool m_haveRoot = false;
    int m_discards = 0;
    int m_callsAfterDiscard = 0;
};

// Keeps all bytes written.
class VectorSink : public ob5::image::ByteSink
{
public:
    ob5::image::Error write(std::span<const std::uint8_t> bytes) override;
    Bytes bytes;
};

Bytes save(const Tree& tree, const ob5::image::WriteOptions& options = {});

struct Loaded
{
    ob5::image::Result<ob5::image::ImageInfo> result;
    Tree tree;
    int discards = 0;
    int callsAfterDiscard = 0;
};

Loaded load(const ob5::image::ByteSource& source, ob5::image::ReadMode mode = ob5::image::ReadMode::kFull);
Loaded load(const Bytes& image, ob5::image::ReadMode mode = ob5::image::ReadMode::kFull);

}
