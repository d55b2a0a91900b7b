/*
 * Builds small trees in memory, feeds them to the image writer and rebuilds them from the reader's
 * calls, so that tests can compare both sides. A tree keeps its nodes in one vector and refers to
 * them by index. Saving follows a pre-order list made by rewind, and the item last returned by
 * nextItem is the one whose values are served. Loading keeps a stack of indices from the root to
 * the current item.
 */
#include "test_ob5_format_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace image = ob5::image;

namespace ob5test {

Bytes patternBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    // The shifted terms keep the pattern from repeating every 256 bytes: with seed 3, offset 0
    // gives 3 and offset 256 gives 4.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i ^ (i >> 8) ^ (i >> 16)) + seed);
    return bytes;
}

// onDemand is left out, as it says how a value is saved and not what it holds.
bool TestValue::operator==(const TestValue& other) const
{
    return vid == other.vid && bytes == other.bytes && block.has_value() == other.block.has_value()
        && (!block || (block->offset == other.block->offset && block->length == other.block->length
                       && block->checksum == other.block->checksum));
}

Tree::Tree() : m_nodes(1) {}

std::size_t Tree::append(std::size_t parent, std::uint16_t tid)
{
    const std::size_t child = m_nodes.size();
    m_nodes.push_back({tid, {}, {}, {}});
    // Taken after push_back, which may move the nodes.
    Node& p = m_nodes[parent];
    const auto it = std::find(p.typeList.begin(), p.typeList.end(), tid);
    if (it == p.typeList.end()) {
        // typeList and groups grow together, so a position in one is the position in the other.
        p.typeList.push_back(tid);
        p.groups.push_back({child});
    } else {
        p.groups[static_cast<std::size_t>(it - p.typeList.begin())].push_back(child);
    }
    return child;
}

TestValue& Tree::setValue(std::size_t node, std::uint16_t vid, Bytes bytes)
{
    auto& values = m_nodes[node].values;
    const auto it = std::find_if(values.begin(), values.end(), [&](const TestValue& v) { return v.vid == vid; });
    if (it != values.end()) {
        it->bytes = std::move(bytes);
        return *it;
    }
    values.push_back({vid, std::move(bytes), false, std::nullopt});
    return values.back();
}

std::vector<Tree::Visit> Tree::preorder() const
{
    std::vector<Visit> order;
    std::vector<Visit> pending{{kRoot, 0}};
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        order.push_back(visit);
        const Node& n = m_nodes[visit.node];
        // Pushed in reverse, so that the first child of the first group is popped next.
        for (auto group = n.groups.rbegin(); group != n.groups.rend(); ++group)
            for (auto child = group->rbegin(); child != group->rend(); ++child)
                pending.push_back({*child, visit.depth + 1});
    }
    return order;
}

// Indices depend on the order of appends, so nodes are matched by their place in the pre-order.
bool Tree::operator==(const Tree& other) const
{
    const std::vector<Visit> a = preorder();
    const std::vector<Visit> b = other.preorder();
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Node& x = node(a[i].node);
        const Node& y = other.node(b[i].node);
        if (a[i].depth != b[i].depth || x.tid != y.tid || x.typeList != y.typeList || x.values != y.values)
            return false;
        for (std::size_t g = 0; g < x.groups.size(); ++g)
            if (x.groups[g].size() != y.groups[g].size())
                return false;
    }
    return true;
}

TreeWalk::TreeWalk(const Tree& tree, const image::ByteSource* blocks) : m_tree(tree), m_blocks(blocks) {}

void TreeWalk::rewind()
{
    m_order = m_tree.preorder();
    m_next = 0;
    m_current = nullptr;
    ++m_rewinds;
}

std::optional<image::SourceItem> TreeWalk::nextItem()
{
    if (m_next >= m_order.size())
        return std::nullopt;
    const Tree::Visit visit = m_order[m_next++];
    m_current = &m_tree.node(visit.node);
    return image::SourceItem{m_current->tid, visit.depth, static_cast<std::uint32_t>(m_current->values.size())};
}

image::SourceValue TreeWalk::value(std::uint32_t index)
{
    const TestValue& v = m_current->values.at(index);
    // Null data with a size means the bytes come through readValue. A block also passes on its
    // stored checksum.
    if (v.block)
        return {v.vid, static_cast<std::uint32_t>(v.block->length), nullptr, v.block->checksum};
    const auto size = static_cast<std::uint32_t>(v.bytes.size());
    return {v.vid, size, v.onDemand || v.bytes.empty() ? nullptr : v.bytes.data(), std::nullopt};
}

bool TreeWalk::readValue(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst)
{
    const TestValue& v = m_current->values.at(index);
    if (v.block) {
        if (!m_blocks)
            return false;
        const image::Result<std::size_t> read = image::readRange(*m_blocks, *v.block, offset, dst);
        // readRange cuts at the block's end, so a short count is a failure here.
        return read.ok() && read.value == dst.size();
    }
    // The offset is tested first, so the subtraction cannot wrap: with 10 bytes and offset 8, room
    // for 4 is refused.
    if (offset > v.bytes.size() || dst.size() > v.bytes.size() - offset)
        return false;
    std::copy_n(v.bytes.begin() + static_cast<std::ptrdiff_t>(offset), dst.size(), dst.begin());
    return true;
}

void TreeRebuild::noteCall()
{
    if (m_discards > 0)
        ++m_callsAfterDiscard;
}

void TreeRebuild::beginItem(std::uint16_t tid, std::uint32_t depth)
{
    noteCall();
    if (depth == 0) {
        EXPECT_FALSE(m_haveRoot) << "a second root";
        m_haveRoot = true;
        m_stack.assign(1, Tree::kRoot);
        return;
    }
    ASSERT_TRUE(m_haveRoot && depth <= m_stack.size()) << "depth " << depth << " without a parent";
    // Drops the items at this depth and below: with root, A and B on the stack, depth 1 leaves the
    // root, and the new item is appended under it.
    m_stack.resize(depth);
    m_stack.push_back(m_tree.append(m_stack.back(), tid));
}

void TreeRebuild::value(std::uint16_t vid, std::span<const std::uint8_t> bytes)
{
    noteCall();
    ASSERT_FALSE(m_stack.empty()) << "a value before the root";
    // Pushed without looking for an earlier value of the same VID, so a repeated delivery shows
    // when trees are compared.
    m_tree.node(m_stack.back()).values.push_back({vid, Bytes(bytes.begin(), bytes.end()), false, std::nullopt});
}

void TreeRebuild::blockValue(std::uint16_t vid, const image::BlockRef& block)
{
    noteCall();
    ASSERT_FALSE(m_stack.empty()) << "a value before the root";
    m_tree.node(m_stack.back()).values.push_back({vid, {}, false, block});
}

void TreeRebuild::discard() noexcept
{
    ++m_discards;
}

image::Error VectorSink::write(std::span<const std::uint8_t> data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
    return {};
}

Bytes save(const Tree& tree, const image::WriteOptions& options)
{
    TreeWalk walk(tree);
    VectorSink sink;
    const image::Error error = image::writeImage(walk, sink, options);
    EXPECT_TRUE(error.ok()) << error.text;
    return sink.bytes;
}

// The tree comes back after a failed read too, with what arrived before the failure, so callers
// look at result first.
Loaded load(const image::ByteSource& source, image::ReadMode mode)
{
    TreeRebuild builder;
    Loaded loaded;
    loaded.result = image::readImage(source, builder, mode);
    loaded.tree = std::move(builder.tree());
    loaded.discards = builder.discards();
    loaded.callsAfterDiscard = builder.callsAfterDiscard();
    return loaded;
}

Loaded load(const Bytes& bytes, image::ReadMode mode)
{
    // The temporary source lives until the inner load has returned.
    return load(image::MemorySource(bytes), mode);
}

}
