#pragma once

#include "ob5_value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

namespace ob5 {

class NodeBlock;
class Session;

// Room for the type lists and child lists of a tree being read: an open makes thousands
// of short lists at once and a release frees them all, so while an arena is in use on a
// thread the lists made there are taken from its blocks in order, not one by one from
// the heap. A block goes once it is closed (no more lists will be taken from it) and its
// last list is gone; a list that grows later moves to the heap like any other. A list
// knows where it lies, so any list may be freed without its arena. The lists of a block
// are those of one tree, so, like a NodeBlock, a block is never used by two threads at
// once.
class ListArena
{
public:
    ListArena() = default;
    ~ListArena() { closeBlock(); }
    ListArena(const ListArena&) = delete;
    ListArena& operator=(const ListArena&) = delete;

    // Lists made on this thread while the scope lives come from the arena.
    class Scope
    {
    public:
        explicit Scope(ListArena& arena) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ListArena* m_previous;
    };

    // Room for a list of `bytes`, freed by freeList.
    static void* allocateList(std::size_t bytes);
    static void freeList(void* list) noexcept;

private:
    struct Block;
    // What precedes every list: its block, or null for a list on the heap. Keeps the
    // list aligned as the heap would for the pointers and small records lists hold.
    static constexpr std::size_t kHeaderSize = alignof(std::max_align_t);
    // Longer lists go to the heap: one long list should not keep a block alive.
    static constexpr std::size_t kLongestList = std::size_t{16} << 10;

    void* take(std::size_t bytes);
    // A new block with room for at least `bytes`, the current one closed.
    [[gnu::noinline]] void startBlock(std::size_t bytes);
    void closeBlock() noexcept;

    Block* m_block = nullptr;
    std::size_t m_nextSize = std::size_t{64} << 10;
};

// The allocator of a node's lists: the arena in use on the thread, else the heap.
template <class T>
struct ListAllocator
{
    using value_type = T;

    ListAllocator() noexcept = default;
    template <class U>
    ListAllocator(const ListAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(ListArena::allocateList(count * sizeof(T)));
    }
    void deallocate(T* list, std::size_t) noexcept { ListArena::freeList(list); }
    friend bool operator==(const ListAllocator&, const ListAllocator&) noexcept { return true; }
};

// One item of the tree: its TID, its values and its children grouped by TID. Groups keep
// the order in which their TID first got a child (a group goes when its last child goes
// and comes back at the end). Every child knows its index in its group, so the position
// of an item is known without looking at its siblings.
//
// A node is either part of a session (it then holds a handle slot) or part of a tree
// being built outside any session, which Session::adopt or Session::replaceContent takes.
//
// What nearly every call reads (values, groups, session, handle) comes first and lies
// together, the walks' parent and index next, the rarely read last: a node touched by a
// handle or a lookup costs one or two cache lines.
class Node
{
public:
    using ChildList = std::vector<std::unique_ptr<Node>, ListAllocator<std::unique_ptr<Node>>>;

    explicit Node(std::uint16_t tid) : m_tid(tid) {}
    // Dismantles the subtree without recursion and without allocating: trees may be nested
    // very deeply.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Nodes of a NodeBlock are destroyed here and their block told; the others come from
    // and go back to the heap.
    static void* operator new(std::size_t size);
    void operator delete(Node* node, std::destroying_delete_t) noexcept;

    std::uint16_t tid() const noexcept { return m_tid; }
    Node* parent() const noexcept { return m_parent; }
    std::int32_t index() const noexcept { return m_index; }
    Session* session() const noexcept { return m_session; }
    std::uint32_t slot() const noexcept { return m_slot; }
    std::uint32_t generation() const noexcept { return m_generation; }
    // Asks for the line holding slot() and generation() ahead of reading them.
    void prefetchHandle() const noexcept { __builtin_prefetch(&m_slot); }
    // Asks for what a walk reads (groups, TID, parent, index) of the node `places` nodes
    // on in memory, where a block holds one; a request for memory that holds none is
    // harmless.
    void prefetchForWalk(std::ptrdiff_t places) const noexcept
    {
        // As numbers: the address may lie outside any node.
        const auto on = static_cast<std::uintptr_t>(places * static_cast<std::ptrdiff_t>(sizeof(Node)));
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&m_groups) + on));
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&m_tid) + on));
    }

    std::size_t groupCount() const noexcept { return m_groups.size(); }
    std::uint16_t groupTid(std::size_t group) const noexcept { return m_groups[group].tid; }
    // The position of the TID's group in the type list, or -1. Does not scan: an item may
    // have children of all 65 535 TIDs.
    std::ptrdiff_t groupPosition(std::uint16_t tid) const noexcept;
    std::span<const std::unique_ptr<Node>> children(std::uint16_t tid) const noexcept
    {
        // Inline for the usual item of a few groups, scanned as groupPosition scans them.
        if (m_groups.size() <= kIndexedGroups) {
            for (const Group& group : m_groups) {
                if (group.tid == tid)
                    return group.items;
            }
            return {};
        }
        return wideChildren(tid);
    }
    std::span<const std::unique_ptr<Node>> groupChildren(std::size_t group) const noexcept
    {
        return m_groups[group].items;
    }
    std::int32_t childCount(std::uint16_t tid) const noexcept
    {
        return static_cast<std::int32_t>(children(tid).size());
    }
    Node* child(std::uint16_t tid, std::int32_t index) const noexcept;
    bool hasChildren() const noexcept { return !m_groups.empty(); }
    bool isAncestorOf(const Node& other) const noexcept;

    // Structure only: slots and session bookkeeping are the Session's. Each keeps the
    // tree unchanged when it throws.
    void appendChild(std::unique_ptr<Node> node);
    // Nodes of one TID after the existing children of that TID.
    void appendChildren(std::vector<std::unique_ptr<Node>>& nodes);
    // Several lists of same-TID nodes, in order, all or nothing.
    void appendChildGroups(std::vector<ChildList>& groups);
    // All the children of an item that has none yet, as a tree being built has them:
    // `nodes` in type list order, the group g ending before ends[g], no TID in two groups.
    // Each list gets the room it needs and no more. All or nothing; `nodes` is left empty.
    void takeChildren(std::vector<std::unique_ptr<Node>>& nodes, std::span<const std::size_t> ends);
    std::unique_ptr<Node> removeChild(std::uint16_t tid, std::int32_t index);
    ChildList removeGroup(std::uint16_t tid);
    // Every group, in type list order; the item is left without children.
    std::vector<ChildList> removeAllGroups();
    void moveChild(std::uint16_t tid, std::int32_t from, std::int32_t to);
    // The child becomes the last child of `newTid`.
    void retypeChild(std::uint16_t tid, std::int32_t index, std::uint16_t newTid);
    void setTid(std::uint16_t tid) noexcept { m_tid = tid; }

    // First, with the groups, the session and the handle: read by nearly every call.
    ValueTable values;

private:
    friend class Session;
    friend class NodeBlock;

    struct Group
    {
        std::uint16_t tid;
        ChildList items;
    };

    // Above this many groups a hash index finds a group by TID; below it a scan is quicker.
    static constexpr std::size_t kIndexedGroups = 8;

    std::span<const std::unique_ptr<Node>> wideChildren(std::uint16_t tid) const noexcept;
    Group* findGroup(std::uint16_t tid) noexcept;
    const Group* findGroup(std::uint16_t tid) const noexcept;
    // Appends an empty group; room in m_groups must have been made. Strong guarantee.
    Group& addGroup(std::uint16_t tid);
    // The TID's group with room for `adding` more children, made when missing. Strong
    // guarantee.
    Group& groupWithRoom(std::uint16_t tid, std::size_t adding);
    void eraseGroup(std::size_t position) noexcept;
    // Drops the groups from `count` on (those just added by a change that failed).
    void truncateGroups(std::size_t count) noexcept;
    void renumber(Group& group, std::size_t from, std::size_t to) noexcept;
    void checkChild(std::uint16_t tid, std::int32_t index) const;

    std::vector<Group, ListAllocator<Group>> m_groups;
    Session* m_session = nullptr;
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;
    Node* m_parent = nullptr;
    std::int32_t m_index = 0;
    std::uint16_t m_tid;
    // TID -> position in m_groups, kept once the item has more than kIndexedGroups groups.
    std::unique_ptr<std::unordered_map<std::uint16_t, std::uint32_t>> m_groupIndex;
    NodeBlock* m_block = nullptr; // where the node lies; null for one of its own

public:
    void* clientPtr = nullptr;
};

// Asks for a node's lines (values and groups first, handle further on) to be brought near
// the processor, so that a walk over siblings waits for one node while it reads another.
inline void prefetchNode(const Node& node) noexcept
{
    const auto* at = reinterpret_cast<const char*>(&node);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + sizeof(Node) - 1);
}

// Room for nodes made together (the children one call appends, the items of an open): one
// allocation instead of one per node, handed back once the block is closed (no more nodes
// will be made in it) and its last node is gone. The nodes of a block belong to one tree,
// so a block is never used by two threads at once.
class NodeBlock
{
public:
    // A new open block with room for `capacity` nodes.
    static NodeBlock& create(std::size_t capacity);
    NodeBlock(const NodeBlock&) = delete;
    NodeBlock& operator=(const NodeBlock&) = delete;

    bool full() const noexcept { return m_made == m_capacity; }
    // A node in the next free place; the block must not be full.
    std::unique_ptr<Node> make(std::uint16_t tid) noexcept
    {
        auto* place = reinterpret_cast<Node*>(reinterpret_cast<std::byte*>(this) + headerSize()) + m_made;
        Node* node = std::construct_at(place, tid);
        node->m_block = this;
        ++m_made;
        ++m_live;
        return std::unique_ptr<Node>(node);
    }
    // No more nodes will be made: the block goes with its last node, or now.
    void close() noexcept;

private:
    friend class Node;

    explicit NodeBlock(std::size_t capacity) noexcept : m_capacity(capacity) {}
    static std::size_t headerSize() noexcept
    {
        return (sizeof(NodeBlock) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
    }
    void nodeGone() noexcept;
    void free() noexcept;

    std::size_t m_capacity;
    std::size_t m_made = 0;
    std::size_t m_live = 0;
    bool m_closed = false;
};

// Makes the nodes of one tree in blocks: sized to what is expected, else growing.
class NodeMaker
{
public:
    NodeMaker() = default;
    ~NodeMaker() { closeBlock(); }
    NodeMaker(const NodeMaker&) = delete;
    NodeMaker& operator=(const NodeMaker&) = delete;

    // Room for `count` more nodes in one block, for a tree whose size is known.
    void expect(std::uint64_t count);
    std::unique_ptr<Node> make(std::uint16_t tid)
    {
        if (!m_block || m_block->full())
            startBlock();
        return m_block->make(tid);
    }

private:
    void startBlock();
    void closeBlock() noexcept;

    NodeBlock* m_block = nullptr;
    std::size_t m_nextSize = 1024;
};

// The item after `node` in a pre-order walk of `root`'s subtree (an item, then its
// children group by group in type list order, each group by index), or null at the end.
// Needs no memory, so walks can run where allocation must not fail.
Node* nextPreOrder(const Node& node, const Node& root) noexcept;

// The same walk over a whole subtree, the tree unchanged meanwhile. It remembers which
// group of its parent each item on the way down lies in, so that stepping to a sibling
// needs no search of the parent's type list (nextPreOrder's cost on wide items). Needs no
// memory either: below kKnownDepth levels it searches as nextPreOrder does.
class PreOrderWalk
{
public:
    PreOrderWalk(Node& start, bool includeStart) noexcept : m_start(start), m_node(&start)
    {
        if (!includeStart)
            advance();
    }
    PreOrderWalk(const PreOrderWalk&) = delete;
    PreOrderWalk& operator=(const PreOrderWalk&) = delete;

    // The current item, or null once the walk is over.
    Node* current() const noexcept { return m_node; }
    void advance() noexcept
    {
        // Down to the first child, or on to the next sibling of the same group, here; the
        // rest out of line.
        Node* node = m_node;
        // Nodes made together (an opened tree's) lie in their block in walk order: those a
        // few places on are asked for now. Elsewhere the guess costs a wasted request.
        node->prefetchForWalk(kAhead);
        if (node->hasChildren()) {
            if (m_depth < kKnownDepth)
                m_group[m_depth] = 0;
            ++m_depth;
            m_node = node->groupChildren(0).front().get();
            return;
        }
        if (node != &m_start && m_depth - 1 < kKnownDepth) {
            const auto siblings = node->parent()->groupChildren(m_group[m_depth - 1]);
            const auto next = static_cast<std::size_t>(node->index()) + 1;
            if (next < siblings.size()) {
                m_node = siblings[next].get();
                return;
            }
        }
        advanceFromLeaf();
    }

private:
    void advanceFromLeaf() noexcept;

    static constexpr std::size_t kKnownDepth = 64;
    static constexpr std::ptrdiff_t kAhead = 6;

    const Node& m_start;
    Node* m_node;
    // Of the current item below the start.
    std::size_t m_depth = 0;
    // m_group[d]: the position, in its parent's type list, of the group of the item on the
    // way down at depth d + 1.
    std::uint32_t m_group[kKnownDepth];
};

// Visits `start`'s subtree in pre-order without recursion. `visit` returns false to stop;
// the result tells whether the walk ran to the end. With `includeStart` false the start
// item itself is skipped. The tree must not change during the walk, except that `visit`
// may change the values of the item it is given.
template <class Visit>
bool forEachPreOrder(Node& start, bool includeStart, Visit&& visit)
{
    for (PreOrderWalk walk(start, includeStart); Node* node = walk.current(); walk.advance()) {
        if (!visit(*node))
            return false;
    }
    return true;
}

}
