/*
 * Keeps a tree of items, each holding its children in groups by TID, and the memory those items
 * and their lists live in. Lists come from the arena installed on the thread, or else from the
 * heap, and nodes from shared blocks or the heap; both kinds of block count what is alive in them
 * and free themselves once closed and empty. The methods that change the tree first find or make
 * the group and reserve room, then move the nodes, so a failed allocation leaves the children as
 * they were. Afterwards each child's parent and index match its place, no group is empty, and a
 * group index, if there is one, agrees with the group list. Both pre-order walks depend on these
 * rules.
 */
#include "ob5_node.h"

#include "ob5_error.h"

#include <algorithm>
#include <utility>

namespace ob5 {

namespace {

// Room is made before a change so the change itself cannot fail; growing by what one call
// adds would make a run of single appends quadratic, so capacity at least doubles.
template <class List>
void reserveFor(List& items, std::size_t adding)
{
    const std::size_t needed = items.size() + adding;
    // A first append to an empty list reserves 4 places; appending 1 to a full list of 8 reserves
    // 16, and appending 10 to it reserves 18.
    if (needed > items.capacity())
        items.reserve(std::max({needed, items.capacity() * 2, std::size_t{4}}));
}

}

// A block of lists: the header, then the lists one after another.
struct ListArena::Block
{
    // `capacity` and `used` count bytes after the header; `live` counts the lists taken and not
    // yet freed.
    std::size_t capacity;
    std::size_t used = 0;
    std::size_t live = 0;
    bool closed = false;

    // Rounded up to a multiple of kHeaderSize so that the first list starts aligned: 25 bytes of
    // header would become 32 where kHeaderSize is 16.
    static std::size_t headerSize() noexcept { return (sizeof(Block) + kHeaderSize - 1) / kHeaderSize * kHeaderSize; }
    std::byte* start() noexcept { return reinterpret_cast<std::byte*>(this) + headerSize(); }
    void free() noexcept
    {
        // Worked out before the block is destroyed, because the capacity is stored in the block
        // itself.
        const std::size_t size = headerSize() + capacity;
        std::destroy_at(this);
        image::freeLarge(this, size);
    }
    void listGone() noexcept
    {
        // An open block stays even with no live list, since the arena still points to it and may
        // take more from it.
        if (--live == 0 && closed)
            free();
    }
    void close() noexcept
    {
        closed = true;
        if (live == 0)
            free();
    }
};

namespace {

// The arena that allocateList draws from on this thread; null sends every list to the heap.
thread_local ListArena* t_listArena = nullptr;

}

// The arena in use before is kept and put back at the end, so scopes can nest but must end in
// reverse order.
ListArena::Scope::Scope(ListArena& arena) noexcept : m_previous(std::exchange(t_listArena, &arena)) {}

ListArena::Scope::~Scope()
{
    t_listArena = m_previous;
}

void* ListArena::allocateList(std::size_t bytes)
{
    if (bytes > SIZE_MAX - kHeaderSize)
        throw std::bad_alloc();
    // Room for the block pointer and the list, rounded up so that the next list in the block is
    // aligned too. With a kHeaderSize of 16, a list of 40 bytes takes 64: 16 for the header, 40
    // for the list and 8 unused.
    const std::size_t size = (bytes + kHeaderSize + kHeaderSize - 1) / kHeaderSize * kHeaderSize;
    std::byte* place;
    Block* block = nullptr;
    if (ListArena* arena = t_listArena; arena && bytes <= kLongestList) {
        place = static_cast<std::byte*>(arena->take(size));
        block = arena->m_block;
    } else {
        place = static_cast<std::byte*>(::operator new(size));
    }
    *reinterpret_cast<Block**>(place) = block;
    return place + kHeaderSize;
}

// Depends only on the pointer stored before the list, so it works after the arena is gone or while
// another one is in use.
void ListArena::freeList(void* list) noexcept
{
    std::byte* place = static_cast<std::byte*>(list) - kHeaderSize;
    Block* block = *reinterpret_cast<Block**>(place);
    if (block)
        block->listGone();
    else
        ::operator delete(place);
}

void* ListArena::take(std::size_t bytes)
{
    // Once per block: out of the way of the lists taken from it.
    if (!m_block || m_block->capacity - m_block->used < bytes) [[unlikely]]
        startBlock(bytes);
    std::byte* place = m_block->start() + m_block->used;
    // Places are handed out in order and not reused: freeing a list lowers `live`, while `used`
    // stays as it is.
    m_block->used += bytes;
    ++m_block->live;
    return place;
}

void ListArena::startBlock(std::size_t bytes)
{
    // Blocks start at 64 KiB and double up to 1 MiB, unless a single request needs more.
    const std::size_t capacity = std::max(m_nextSize, bytes);
    void* memory = image::allocateLarge(Block::headerSize() + capacity);
    Block* block = ::new (memory) Block{capacity};
    // The old block is closed only now, so that an exception while getting the new one leaves the
    // arena as it was.
    closeBlock();
    m_block = block;
    m_nextSize = std::min(m_nextSize * 2, std::size_t{1} << 20);
}

void ListArena::closeBlock() noexcept
{
    if (m_block)
        m_block->close();
    m_block = nullptr;
}

void* Node::operator new(std::size_t size)
{
    return ::operator new(size);
}

void Node::operator delete(Node* node, std::destroying_delete_t) noexcept
{
    // Read before the destructor runs, as the node's fields are gone afterwards. A destroying
    // delete must call the destructor itself, and a node inside a block must not reach the heap's
    // delete.
    NodeBlock* block = node->m_block;
    node->~Node();
    if (block)
        block->nodeGone();
    else
        ::operator delete(node);
}

NodeBlock& NodeBlock::create(std::size_t capacity)
{
    static_assert(alignof(Node) <= image::kLargeAlignment, "blocks are aligned for their nodes");
    // Tested by division, so that the multiplication below cannot overflow.
    if (capacity > (SIZE_MAX - headerSize()) / sizeof(Node))
        throw std::bad_alloc();
    void* memory = image::allocateLarge(headerSize() + capacity * sizeof(Node));
    return *::new (memory) NodeBlock(capacity);
}

void NodeBlock::close() noexcept
{
    // From here on the last node to go frees the block; with none alive it is freed at once, so
    // the caller must not touch it again.
    m_closed = true;
    if (m_live == 0)
        free();
}

void NodeBlock::nodeGone() noexcept
{
    if (--m_live == 0 && m_closed)
        free();
}

void NodeBlock::free() noexcept
{
    const std::size_t size = headerSize() + m_capacity * sizeof(Node);
    std::destroy_at(this);
    image::freeLarge(this, size);
}

void NodeMaker::expect(std::uint64_t count)
{
    // Past this, blocks are added as nodes come: a header cannot make us reserve much more
    // than the file holds.
    constexpr std::uint64_t kLargestBlock = std::uint64_t{1} << 20;
    if (count == 0)
        return;
    // A count of 3,000,000 gets one block of 1,048,576 nodes; the rest go into the blocks
    // startBlock adds, of 1024, 2048 and so on. Places left in the current block are given up.
    NodeBlock& block = NodeBlock::create(static_cast<std::size_t>(std::min(count, kLargestBlock)));
    closeBlock();
    m_block = &block;
}

void NodeMaker::startBlock()
{
    NodeBlock& block = NodeBlock::create(m_nextSize);
    // Doubled only after the block exists, so a failed allocation does not change the next size.
    m_nextSize *= 2;
    closeBlock();
    m_block = &block;
}

void NodeMaker::closeBlock() noexcept
{
    if (m_block)
        m_block->close();
    m_block = nullptr;
}

Node::~Node()
{
    // Destroy leaves one at a time, from the last child of the last group upwards; each
    // destroyed node has no children left, so its own destructor does nothing.
    Node* current = this;
    while (true) {
        if (current->m_groups.empty()) {
            if (current == this)
                return;
            Node* parent = current->m_parent;
            // The way down always took the last child of the last group, so popping that child
            // removes exactly the node just emptied. Its destructor finds no groups and returns,
            // which keeps the recursion one level deep however deep the tree is.
            parent->m_groups.back().items.pop_back();
            current = parent;
            continue;
        }
        Group& last = current->m_groups.back();
        // Leaves at the end of the group go in a row, without a step down and back up.
        while (!last.items.empty() && !last.items.back()->hasChildren())
            last.items.pop_back();
        if (last.items.empty()) {
            current->m_groups.pop_back();
            continue;
        }
        current = last.items.back().get();
    }
}

std::ptrdiff_t Node::groupPosition(std::uint16_t tid) const noexcept
{
    // An item of more than kIndexedGroups groups has an index; a narrower one that kept its
    // index is scanned all the same, which reads the groups alone.
    if (m_groups.size() > kIndexedGroups && m_groupIndex) {
        const auto it = m_groupIndex->find(tid);
        return it == m_groupIndex->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].tid == tid)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

Node::Group* Node::findGroup(std::uint16_t tid) noexcept
{
    const std::ptrdiff_t position = groupPosition(tid);
    return position < 0 ? nullptr : &m_groups[static_cast<std::size_t>(position)];
}

// The TID must not have a group yet. Callers may hold the reference only until m_groups next
// changes.
Node::Group& Node::addGroup(std::uint16_t tid)
{
    const auto position = static_cast<std::uint32_t>(m_groups.size());
    // The ninth group triggers this: the eight present are indexed at 0 to 7 and the new one at 8.
    // The index is built aside and stored only when complete, so a failure leaves the node without
    // one.
    if (!m_groupIndex && m_groups.size() + 1 > kIndexedGroups) {
        auto index = std::make_unique<std::unordered_map<std::uint16_t, std::uint32_t>>();
        index->reserve(m_groups.size() * 2 + 2);
        for (std::uint32_t i = 0; i < m_groups.size(); ++i)
            index->emplace(m_groups[i].tid, i);
        index->emplace(tid, position);
        m_groupIndex = std::move(index);
    } else if (m_groupIndex) {
        // A node that shrank back to eight groups or fewer keeps its index up to date although
        // lookups scan, because it is used again as soon as the node grows.
        m_groupIndex->emplace(tid, position);
    }
    try {
        m_groups.push_back(Group{tid, {}});
    } catch (...) {
        if (m_groupIndex)
            m_groupIndex->erase(tid);
        throw;
    }
    return m_groups.back();
}

void Node::eraseGroup(std::size_t position) noexcept
{
    // Taken before the erase, which moves the later groups down. Erasing position 1 of the TIDs 3,
    // 7, 9 puts 9 at position 1, and its index entry changes from 2 to 1.
    const std::uint16_t tid = m_groups[position].tid;
    m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(position));
    if (!m_groupIndex)
        return;
    m_groupIndex->erase(tid);
    // Only the groups behind the erased one moved; a group is erased when its last child
    // goes, which costs as much as this already.
    for (std::size_t i = position; i < m_groups.size(); ++i)
        m_groupIndex->find(m_groups[i].tid)->second = static_cast<std::uint32_t>(i);
}

void Node::truncateGroups(std::size_t count) noexcept
{
    // Dropping from the back leaves the other positions as they are, so no index entry needs
    // rewriting.
    while (m_groups.size() > count) {
        if (m_groupIndex)
            m_groupIndex->erase(m_groups.back().tid);
        m_groups.pop_back();
    }
}

const Node::Group* Node::findGroup(std::uint16_t tid) const noexcept
{
    return const_cast<Node*>(this)->findGroup(tid);
}

std::span<const std::unique_ptr<Node>> Node::wideChildren(std::uint16_t tid) const noexcept
{
    const Group* g = findGroup(tid);
    return g ? std::span<const std::unique_ptr<Node>>(g->items) : std::span<const std::unique_ptr<Node>>();
}

Node* Node::child(std::uint16_t tid, std::int32_t index) const noexcept
{
    const auto items = children(tid);
    // An index out of range, or a TID without children, gives null here, whereas checkChild
    // reports an error.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return nullptr;
    return items[static_cast<std::size_t>(index)].get();
}

bool Node::isAncestorOf(const Node& other) const noexcept
{
    // Starts at the parent, so an item is not its own ancestor.
    for (const Node* n = other.m_parent; n; n = n->m_parent) {
        if (n == this)
            return true;
    }
    return false;
}

// Restores the rule that a child's index equals its place in the list, for places `from` up to but
// not including `to`.
void Node::renumber(Group& group, std::size_t from, std::size_t to) noexcept
{
    for (std::size_t i = from; i < to; ++i)
        group.items[i]->m_index = static_cast<std::int32_t>(i);
}

void Node::checkChild(std::uint16_t tid, std::int32_t index) const
{
    // A TID without a group counts 0 children, so every index fails. Callers then use the group
    // and index without testing them again.
    const auto count = childCount(tid);
    if (index < 0 || index >= count)
        fail(OB5_E_OUT_OF_RANGE, "index " + std::to_string(index) + " is outside the " + std::to_string(count)
                                     + " children of TID " + std::to_string(tid));
}

// May move m_groups, so references to other groups must be looked up again after the call.
Node::Group& Node::groupWithRoom(std::uint16_t tid, std::size_t adding)
{
    Group* group = findGroup(tid);
    const std::size_t existingGroups = m_groups.size();
    try {
        if (!group) {
            reserveFor(m_groups, 1);
            group = &addGroup(tid);
        }
        reserveFor(group->items, adding);
    } catch (...) {
        // A group just added is still empty here and must not stay: hasChildren and the walks take
        // it that every group has a child.
        truncateGroups(existingGroups);
        throw;
    }
    return *group;
}

void Node::appendChild(std::unique_ptr<Node> node)
{
    // The one step that can fail, done before the node or the list is touched.
    Group& group = groupWithRoom(node->tid(), 1);
    node->m_parent = this;
    node->m_index = static_cast<std::int32_t>(group.items.size());
    group.items.push_back(std::move(node));
}

void Node::appendChildren(std::vector<std::unique_ptr<Node>>& nodes)
{
    if (nodes.empty())
        return;
    // The first node's TID decides the group for all of them, so the nodes must share it.
    Group& group = groupWithRoom(nodes.front()->tid(), nodes.size());
    const std::size_t first = group.items.size();
    for (auto& node : nodes) {
        node->m_parent = this;
        group.items.push_back(std::move(node));
    }
    renumber(group, first, group.items.size());
    nodes.clear();
}

void Node::appendChildGroups(std::vector<ChildList>& groups)
{
    // Make room everywhere first; after that nothing below can fail. The lists may name
    // thousands of TIDs, so they are counted by TID, not compared with each other.
    std::unordered_map<std::uint16_t, std::size_t> adding;
    // Kept beside the map, which has no order of its own, so that new groups come in the order of
    // the lists given.
    std::vector<std::uint16_t> newTids;
    for (const auto& nodes : groups) {
        if (nodes.empty())
            continue;
        const std::uint16_t tid = nodes.front()->tid();
        const auto [it, first] = adding.try_emplace(tid, 0);
        it->second += nodes.size();
        // Two lists of one new TID must add a single group, hence the test for the first sighting.
        if (first && groupPosition(tid) < 0)
            newTids.push_back(tid);
    }
    const std::size_t existingGroups = m_groups.size();
    reserveFor(m_groups, newTids.size());
    try {
        for (const std::uint16_t tid : newTids)
            addGroup(tid);
        // Room is made for the total of a TID: lists of 2 and 3 nodes reserve 5 together.
        // Reserving list by list would count from the same old size each time and could leave too
        // little room.
        for (const auto& [tid, count] : adding)
            reserveFor(findGroup(tid)->items, count);
    } catch (...) {
        truncateGroups(existingGroups);
        throw;
    }
    for (auto& nodes : groups) {
        if (nodes.empty())
            continue;
        Group& group = *findGroup(nodes.front()->tid());
        const std::size_t first = group.items.size();
        for (auto& node : nodes) {
            node->m_parent = this;
            group.items.push_back(std::move(node));
        }
        renumber(group, first, group.items.size());
        nodes.clear();
    }
}

// With ends {2, 5}, nodes 0 and 1 form the first group and nodes 2 to 4 the second, indexed 0 to
// 2. Each end must be greater than the one before, or a group would be empty, and the last must
// equal the number of nodes, as any left over are destroyed by the final clear.
void Node::takeChildren(std::vector<std::unique_ptr<Node>>& nodes, std::span<const std::size_t> ends)
{
    if (nodes.empty())
        return;
    if (!m_groups.empty())
        fail(OB5_E_INTERNAL, "children given at once to an item that has children");
    // Every list is made first; after that nothing below can fail.
    decltype(m_groups) groups;
    groups.reserve(ends.size());
    std::unique_ptr<std::unordered_map<std::uint16_t, std::uint32_t>> index;
    if (ends.size() > kIndexedGroups) {
        index = std::make_unique<std::unordered_map<std::uint16_t, std::uint32_t>>();
        index->reserve(ends.size());
    }
    std::size_t first = 0;
    for (const std::size_t end : ends) {
        // This pass only reads the nodes, so `nodes` is still whole if an allocation fails.
        const std::uint16_t tid = nodes[first]->tid();
        ChildList items;
        items.reserve(end - first);
        if (index)
            index->emplace(tid, static_cast<std::uint32_t>(groups.size()));
        groups.push_back(Group{tid, std::move(items)});
        first = end;
    }
    first = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        ChildList& items = groups[g].items;
        for (std::size_t i = first; i < ends[g]; ++i) {
            nodes[i]->m_parent = this;
            nodes[i]->m_index = static_cast<std::int32_t>(i - first);
            items.push_back(std::move(nodes[i]));
        }
        first = ends[g];
    }
    m_groups = std::move(groups);
    m_groupIndex = std::move(index);
    nodes.clear();
}

std::unique_ptr<Node> Node::removeChild(std::uint16_t tid, std::int32_t index)
{
    checkChild(tid, index);
    const auto position = static_cast<std::size_t>(groupPosition(tid));
    Group& group = m_groups[position];
    const auto at = group.items.begin() + index;
    std::unique_ptr<Node> removed = std::move(*at);
    group.items.erase(at);
    // Removing index 1 of four children turns the former 2 and 3 into 1 and 2.
    renumber(group, static_cast<std::size_t>(index), group.items.size());
    // Comes after the last use of `group`, which the erase would leave dangling.
    if (group.items.empty())
        eraseGroup(position);
    removed->m_parent = nullptr;
    removed->m_index = 0;
    return removed;
}

Node::ChildList Node::removeGroup(std::uint16_t tid)
{
    const std::ptrdiff_t position = groupPosition(tid);
    if (position < 0)
        return {};
    // The list is moved out before its group is erased, so the nodes pass to the caller alive.
    ChildList removed = std::move(m_groups[static_cast<std::size_t>(position)].items);
    eraseGroup(static_cast<std::size_t>(position));
    for (auto& node : removed) {
        node->m_parent = nullptr;
        node->m_index = 0;
    }
    return removed;
}

std::vector<Node::ChildList> Node::removeAllGroups()
{
    std::vector<ChildList> removed;
    // The only allocation, made before any child is detached; the pushes below stay within it.
    removed.reserve(m_groups.size());
    for (Group& group : m_groups) {
        for (auto& node : group.items) {
            node->m_parent = nullptr;
            node->m_index = 0;
        }
        removed.push_back(std::move(group.items));
    }
    m_groups.clear();
    m_groupIndex.reset();
    return removed;
}

void Node::moveChild(std::uint16_t tid, std::int32_t from, std::int32_t to)
{
    checkChild(tid, from);
    checkChild(tid, to);
    auto& items = findGroup(tid)->items;
    // `to` is the child's final place. In A B C D, moving 1 to 3 gives A C D B and moving 3 to 1
    // gives A D B C; in both cases only places 1 to 3 are renumbered.
    if (from < to)
        std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
    else
        std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
    renumber(*findGroup(tid), static_cast<std::size_t>(std::min(from, to)),
             static_cast<std::size_t>(std::max(from, to)) + 1);
}

void Node::retypeChild(std::uint16_t tid, std::int32_t index, std::uint16_t newTid)
{
    checkChild(tid, index);
    if (tid == newTid)
        return;
    // Room in the new group first; creating it may move the groups, so the old one is
    // looked up afterwards, and it is erased only at the very end.
    Group& target = groupWithRoom(newTid, 1);
    Group& source = *findGroup(tid);
    std::unique_ptr<Node> node = std::move(source.items[static_cast<std::size_t>(index)]);
    source.items.erase(source.items.begin() + index);
    renumber(source, static_cast<std::size_t>(index), source.items.size());
    // Set before the node joins the new group, since a child's TID must equal its group's for the
    // walks to find the group again.
    node->m_tid = newTid;
    node->m_index = static_cast<std::int32_t>(target.items.size());
    target.items.push_back(std::move(node));
    // Erasing the old group may shift the new one, so `target` must not be used after this.
    if (source.items.empty())
        eraseGroup(static_cast<std::size_t>(groupPosition(tid)));
}

// `node` must lie in `root`'s subtree, since the climb ends only on reaching `root`. If the root
// has x (with child y) in one group and z in the next, y is followed by z: y and x have no next
// sibling, so the next group's first child is taken. After z the climb reaches the root and gives
// null.
Node* nextPreOrder(const Node& node, const Node& root) noexcept
{
    if (node.hasChildren())
        return node.groupChildren(0).front().get();
    const Node* current = &node;
    while (current != &root) {
        const Node& parent = *current->parent();
        const auto group = static_cast<std::size_t>(parent.groupPosition(current->tid()));
        const auto siblings = parent.groupChildren(group);
        const auto next = static_cast<std::size_t>(current->index()) + 1;
        if (next < siblings.size())
            return siblings[next].get();
        if (group + 1 < parent.groupCount())
            return parent.groupChildren(group + 1).front().get();
        current = &parent;
    }
    return nullptr;
}

void PreOrderWalk::advanceFromLeaf() noexcept
{
    Node* node = m_node;
    while (node != &m_start) {
        Node& parent = *node->parent();
        const std::size_t parentDepth = m_depth - 1;
        // An item at depth 1 finds its group in m_group[0]; for a parent at depth 64 or deeper
        // nothing was remembered, and the group is searched by TID.
        const auto group = parentDepth < kKnownDepth ? std::size_t{m_group[parentDepth]}
                                                     : static_cast<std::size_t>(parent.groupPosition(node->tid()));
        const auto siblings = parent.groupChildren(group);
        const auto next = static_cast<std::size_t>(node->index()) + 1;
        if (next < siblings.size()) {
            m_node = siblings[next].get();
            return;
        }
        if (group + 1 < parent.groupCount()) {
            // The walk moves to another group at the same depth, so the remembered position must
            // follow, or later sibling steps would read the old group.
            if (parentDepth < kKnownDepth)
                m_group[parentDepth] = static_cast<std::uint32_t>(group + 1);
            m_node = parent.groupChildren(group + 1).front().get();
            return;
        }
        node = &parent;
        m_depth = parentDepth;
    }
    // The climb came back to the start, so the walk is over. advance reads the current item and
    // must not be called again.
    m_node = nullptr;
}

}
