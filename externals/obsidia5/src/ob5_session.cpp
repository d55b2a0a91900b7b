#include "ob5_session.h"

#include "ob5_error.h"
#include "ob5_registry.h"

#include <algorithm>
#include <array>
#include <climits>

namespace ob5 {

namespace {

std::uint64_t ownerBits(OB5_Session handle) noexcept
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}

}

Session::Session() : m_root(std::make_unique<Node>(0)) {}

Session::~Session()
{
    if (m_root->m_session == this)
        releaseAndEmpty(*m_root);
}

OB5_Session Session::handle() const noexcept
{
    return sessionHandle(m_slot, m_generation);
}

void Session::setSlot(std::uint32_t slot, std::uint32_t generation)
{
    m_slot = slot;
    m_generation = generation;
    attach(*m_root);
}

void Session::attach(Node& subtree)
{
    Node* root = &subtree;
    attach(std::span<Node* const>(&root, 1));
}

void Session::attach(std::span<Node* const> subtrees)
{
    // In the walk's order, a run of nodes at a time: the run is listed, given its slots at
    // once and the slots written straight into its nodes, still near the processor. An
    // opened tree, made in that order, is so read forward once. All or nothing: when a
    // run gets no slots, the runs before give theirs back.
    constexpr std::size_t kRun = 1024;
    std::array<Node*, kRun> run;
    std::size_t listed = 0;
    std::size_t attached = 0;
    const std::uint64_t owner = ownerBits(handle());
    const auto give = [&] {
        std::size_t next = 0;
        itemSlots().allocateEach(listed, owner, [&](std::uint32_t slot, std::uint32_t generation) noexcept {
            return take(*run[next++], slot, generation);
        });
        attached += listed;
        listed = 0;
    };
    try {
        for (Node* subtree : subtrees) {
            for (PreOrderWalk walk(*subtree, true); Node* node = walk.current(); walk.advance()) {
                run[listed++] = node;
                if (listed == kRun)
                    give();
            }
        }
        give();
    } catch (...) {
        std::array<std::uint32_t, kRun> slots;
        std::size_t held = 0;
        for (Node* subtree : subtrees) {
            for (PreOrderWalk walk(*subtree, true); Node* node = walk.current(); walk.advance()) {
                if (attached == 0)
                    break;
                --attached;
                node->m_session = nullptr;
                slots[held++] = node->m_slot;
                if (held == kRun) {
                    itemSlots().release(std::span<const std::uint32_t>(slots.data(), held));
                    held = 0;
                }
            }
        }
        itemSlots().release(std::span<const std::uint32_t>(slots.data(), held));
        throw;
    }
}

void Session::attachEach(std::span<Node* const> nodes)
{
    // In runs, as attach: the table's lock is not held for a whole tree at once.
    constexpr std::size_t kRun = 1024;
    constexpr std::size_t kAhead = 8;
    const std::uint64_t owner = ownerBits(handle());
    std::size_t attached = 0;
    try {
        while (attached < nodes.size()) {
            const std::size_t count = std::min(kRun, nodes.size() - attached);
            std::size_t next = attached;
            itemSlots().allocateEach(count, owner, [&](std::uint32_t slot, std::uint32_t generation) noexcept {
                // The list says which nodes come next: they are asked for while this one is written.
                if (next + kAhead < nodes.size())
                    nodes[next + kAhead]->prefetchHandle();
                return take(*nodes[next++], slot, generation);
            });
            attached += count;
        }
    } catch (...) {
        std::array<std::uint32_t, kRun> slots;
        for (std::size_t from = 0; from < attached; from += kRun) {
            const std::size_t count = std::min(kRun, attached - from);
            for (std::size_t i = 0; i < count; ++i) {
                nodes[from + i]->m_session = nullptr;
                slots[i] = nodes[from + i]->m_slot;
            }
            itemSlots().release(std::span<const std::uint32_t>(slots.data(), count));
        }
        throw;
    }
}

void Session::releaseSlots(Node& subtree) noexcept
{
    std::array<std::uint32_t, 1024> batch;
    std::size_t n = 0;
    for (PreOrderWalk walk(subtree, true); Node* node = walk.current(); walk.advance()) {
        node->m_session = nullptr;
        batch[n++] = node->m_slot;
        if (n == batch.size()) {
            itemSlots().release(std::span<const std::uint32_t>(batch.data(), n));
            n = 0;
        }
    }
    itemSlots().release(std::span<const std::uint32_t>(batch.data(), n));
}

void Session::releaseAndEmpty(Node& subtree) noexcept
{
    // The order of Node's destructor: leaves from the last child of the last group upwards,
    // a trailing run of leaves in a row.
    SlotTable<Node>::Releasing slots(itemSlots());
    constexpr std::ptrdiff_t kBehind = 6;
    Node* current = &subtree;
    while (true) {
        if (current->m_groups.empty()) {
            if (current == &subtree)
                break;
            Node* parent = current->m_parent;
            slots.release(current->m_slot);
            parent->m_groups.back().items.pop_back();
            current = parent;
            continue;
        }
        Node::Group& last = current->m_groups.back();
        while (!last.items.empty() && !last.items.back()->hasChildren()) {
            // An opened tree's nodes lie in walk order: this one goes backwards through them.
            last.items.back()->prefetchForWalk(-kBehind);
            slots.release(last.items.back()->m_slot);
            last.items.pop_back();
        }
        if (last.items.empty()) {
            current->m_groups.pop_back();
            continue;
        }
        current = last.items.back().get();
    }
    subtree.m_groupIndex.reset();
    subtree.m_session = nullptr;
    slots.release(subtree.m_slot);
}

void Session::appendItems(Node& parent, std::uint16_t tid, std::int32_t count)
{
    if (tid == 0)
        fail(OB5_E_INVALID_ARGUMENT, "items of TID 0 cannot be added: TID 0 is the root's");
    if (count < 0)
        fail(OB5_E_INVALID_ARGUMENT, "a count of " + std::to_string(count) + " items");
    if (count == 0)
        return;
    if (parent.childCount(tid) > INT32_MAX - count || static_cast<std::uint32_t>(count) >= SlotTable<Node>::kCapacity)
        fail(OB5_E_LIMIT, "too many items: " + std::to_string(count) + " more of TID " + std::to_string(tid));
    // The lists are the session's, kept between appends: most appends add one item, and two
    // allocations would cost more than the item. Whatever is left in them goes on leaving;
    // lists grown for a large append are given back.
    struct Emptied
    {
        Session& session;
        ~Emptied()
        {
            constexpr std::size_t kKept = 64;
            session.m_appending.clear();
            session.m_appendingRaw.clear();
            if (session.m_appending.capacity() > kKept) {
                std::vector<std::unique_ptr<Node>>().swap(session.m_appending);
                std::vector<Node*>().swap(session.m_appendingRaw);
            }
        }
    } emptied{*this};
    std::vector<std::unique_ptr<Node>>& nodes = m_appending;
    nodes.reserve(static_cast<std::size_t>(count));
    if (count == 1) {
        // A block's large allocation pays off from two nodes on; one comes from the heap.
        nodes.push_back(std::make_unique<Node>(tid));
    } else {
        NodeBlock& block = NodeBlock::create(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            nodes.push_back(block.make(tid));
        block.close();
    }

    std::vector<Node*>& raw = m_appendingRaw;
    raw.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        raw[i] = nodes[i].get();
    // New nodes have no children: each is attached as it is, without a walk.
    attachEach(raw);
    try {
        parent.appendChildren(nodes);
    } catch (...) {
        for (Node* node : raw)
            releaseSlots(*node);
        throw;
    }
    // Empty items hold no key and are no records: the reference index has nothing to learn
    // but that the tree's shape changed.
    m_references.itemsAppended();
}

void Session::deleteItem(Node& item)
{
    if (&item == m_root.get())
        fail(OB5_E_REFUSED, "the root cannot be deleted");
    std::unique_ptr<Node> removed = item.parent()->removeChild(item.tid(), item.index());
    m_references.subtreeRemoved(*removed);
    releaseSlots(*removed);
}

void Session::deleteItems(Node& parent, std::uint16_t tid)
{
    Node::ChildList removed = parent.removeGroup(tid);
    for (auto& node : removed) {
        m_references.subtreeRemoved(*node);
        releaseSlots(*node);
    }
}

void Session::moveItem(Node& parent, std::uint16_t tid, std::int32_t from, std::int32_t to)
{
    parent.moveChild(tid, from, to);
    m_references.orderChanged();
}

void Session::changeTid(Node& item, std::uint16_t tid)
{
    if (&item == m_root.get())
        fail(OB5_E_REFUSED, "the root's TID cannot be changed");
    if (tid == 0)
        fail(OB5_E_INVALID_ARGUMENT, "an item cannot take TID 0: TID 0 is the root's");
    if (tid == item.tid())
        return;
    const std::uint16_t former = item.tid();
    item.parent()->retypeChild(former, item.index(), tid);
    m_references.tidChanged(item, former, m_access);
}

Node& Session::adopt(Node& parent, std::unique_ptr<Node> subtree)
{
    if (subtree->tid() == 0)
        fail(OB5_E_INVALID_ARGUMENT, "items of TID 0 cannot be added: TID 0 is the root's");
    attach(*subtree);
    Node& node = *subtree;
    std::vector<std::unique_ptr<Node>> one;
    try {
        one.reserve(1);
        one.push_back(std::move(subtree));
        parent.appendChildren(one);
    } catch (...) {
        releaseSlots(node);
        throw;
    }
    m_references.subtreeAdded(node, m_access);
    return node;
}

void Session::merge(Node& target, std::unique_ptr<Node> source)
{
    std::vector<Node::ChildList> groups = source->removeAllGroups();
    std::vector<Node*> children;
    for (const auto& group : groups) {
        for (const auto& child : group)
            children.push_back(child.get());
    }

    attach(children);
    try {
        source->values.makeOwn();
        target.values.reserveExtra(source->values.size());
        target.appendChildGroups(groups);
    } catch (...) {
        for (Node* child : children)
            releaseSlots(*child);
        throw;
    }
    for (std::size_t i = 0; i < source->values.size(); ++i) {
        const std::uint16_t vid = source->values.vid(i);
        target.values.set(vid, source->values.takeValue(i));
        m_references.valueChanged(target, vid, m_access);
    }
    for (Node* child : children)
        m_references.subtreeAdded(*child, m_access);
}

void Session::replaceContent(std::unique_ptr<Node> root, std::shared_ptr<const BlockReader> reader,
                             std::shared_ptr<const void> image, std::span<Node* const> nodes,
                             std::shared_ptr<const ItemsByTid> byTid)
{
    if (root->tid() != 0)
        fail(OB5_E_INTERNAL, "a new tree must have a root of TID 0");
    if (nodes.empty())
        attach(*root);
    else
        attachEach(nodes);
    // Declared first so that it goes last: the old tree's values may point into it.
    const std::shared_ptr<const void> oldImage = m_access.exchangeImage(std::move(image));
    std::unique_ptr<Node> old = std::exchange(m_root, std::move(root));
    m_access.setReader(std::move(reader));
    m_references.clear();
    m_references.adoptItemsByTid(std::move(byTid));
    {
        const std::lock_guard lock(m_bookmarkMutex);
        m_bookmarks.clear();
    }
    clearError();
    releaseAndEmpty(*old);
}

void Session::setValue(Node& item, std::uint16_t vid, Value&& value)
{
    item.values.set(vid, std::move(value));
    m_references.valueChanged(item, vid, m_access);
}

void Session::setValueWithoutRoom(Node& item, std::uint16_t vid, std::span<const std::uint8_t> bytes)
{
    ValueTable& values = item.values;
    std::uint8_t& learned = m_tableSizes[item.tid() % m_tableSizes.size()];
    // A table without room or values yet cannot hold the bytes: it may be sized first.
    if (values.capacity() == 0 && !values.inImage())
        values.reserveExactly(std::max<std::size_t>(learned, ValueTable::kFirstCapacity));
    const std::size_t capacity = values.capacity();
    values.setCopy(vid, bytes);
    // A table that had to grow tells how many values the next one may need; never more than
    // twice the first size, so that one large item cannot make every later one large.
    if (capacity > 0 && values.capacity() > capacity)
        learned = static_cast<std::uint8_t>(std::min(values.size(), 2 * ValueTable::kFirstCapacity));
}

void Session::setValues(Node& item, std::vector<std::pair<std::uint16_t, Value>>& values)
{
    item.values.reserveExtra(values.size());
    for (auto& [vid, value] : values)
        setValue(item, vid, std::move(value));
}

void Session::replaceValues(Node& item, std::vector<std::pair<std::uint16_t, Value>>& values)
{
    ValueTable replacement;
    replacement.reserveExtra(values.size());
    for (auto& [vid, value] : values)
        replacement.set(vid, std::move(value));
    item.values.swap(replacement);
    // `replacement` now holds the former values.
    m_references.valuesReplaced(item, replacement, m_access);
}

void Session::deleteValue(Node& item, std::uint16_t vid)
{
    if (item.values.erase(vid))
        m_references.valueChanged(item, vid, m_access);
}

// ---- BookmarkTable ----

void BookmarkTable::add(std::int32_t number, std::uint32_t slot, std::uint32_t generation)
{
    if (!m_entries.empty() && m_entries.back().number >= number)
        fail(OB5_E_INTERNAL, "bookmark numbers must grow");
    m_entries.push_back({number, slot, generation, true});
}

std::vector<BookmarkTable::Entry>::iterator BookmarkTable::lookUp(std::int32_t number)
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), number,
                                     [](const Entry& entry, std::int32_t n) { return entry.number < n; });
    return it != m_entries.end() && it->number == number && it->live ? it : m_entries.end();
}

std::vector<BookmarkTable::Entry>::const_iterator BookmarkTable::lookUp(std::int32_t number) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), number,
                                     [](const Entry& entry, std::int32_t n) { return entry.number < n; });
    return it != m_entries.end() && it->number == number && it->live ? it : m_entries.end();
}

bool BookmarkTable::find(std::int32_t number, std::uint32_t& slot, std::uint32_t& generation) const
{
    const auto it = lookUp(number);
    if (it == m_entries.end())
        return false;
    slot = it->slot;
    generation = it->generation;
    return true;
}

bool BookmarkTable::remove(std::int32_t number)
{
    const auto it = lookUp(number);
    if (it == m_entries.end())
        return false;
    it->live = false;
    ++m_gaps;
    // Gaps at the end go at once; the rest when they make up half the table, so that each
    // removal costs a constant share of one sweep.
    while (!m_entries.empty() && !m_entries.back().live) {
        m_entries.pop_back();
        --m_gaps;
    }
    if (m_gaps > 0 && m_gaps * 2 >= m_entries.size()) {
        std::erase_if(m_entries, [](const Entry& entry) { return !entry.live; });
        m_gaps = 0;
    }
    return true;
}

void BookmarkTable::clear() noexcept
{
    m_entries.clear();
    m_gaps = 0;
}

// ---- Session bookmarks ----

std::int32_t Session::createBookmark(const Node& item)
{
    const std::lock_guard lock(m_bookmarkMutex);
    if (m_nextBookmark == INT32_MAX)
        fail(OB5_E_LIMIT, "the session has no bookmark numbers left");
    m_bookmarks.add(m_nextBookmark, item.slot(), item.generation());
    return m_nextBookmark++;
}

Node& Session::bookmark(std::int32_t number) const
{
    const std::lock_guard lock(m_bookmarkMutex);
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    if (!m_bookmarks.find(number, slot, generation))
        fail(OB5_E_NOT_FOUND, "bookmark " + std::to_string(number) + " does not exist");
    Node* node = itemSlots().find(slot, generation);
    if (!node || node->session() != this)
        fail(OB5_E_NOT_FOUND, "the item of bookmark " + std::to_string(number) + " is gone");
    return *node;
}

void Session::removeBookmark(std::int32_t number)
{
    const std::lock_guard lock(m_bookmarkMutex);
    if (!m_bookmarks.remove(number))
        fail(OB5_E_NOT_FOUND, "bookmark " + std::to_string(number) + " does not exist");
}

void Session::setError(std::int32_t code, std::string_view text) noexcept
{
    const std::lock_guard lock(m_errorMutex);
    m_errorCode = code;
    try {
        m_errorText.assign(text);
    } catch (...) {
        m_errorText.clear();
    }
}

void Session::clearError() noexcept
{
    const std::lock_guard lock(m_errorMutex);
    m_errorCode = OB5_OK;
    m_errorText.clear();
}

std::int32_t Session::errorCode() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_errorCode;
}

std::string Session::errorText() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_errorText;
}

}
