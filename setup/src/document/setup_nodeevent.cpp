/*
 * Builds node events and holds them for a setup, at most one per node, until they are delivered. A
 * list finds a node's held event in one of two ways: through the place the node itself remembers,
 * or through the list's own table when another list claimed the node first. Posting fills one of
 * these, and release undoes both, on destruction and before delivery.
 */
#include "document/setup_nodeevent.h"

#include "document/setup_node.h"

#include "base/kelm_exception.h"

#include <utility>

namespace {

// Runs in the constructors' initialisers, so an event of both kinds never comes into being. For a
// group, flags 4 become 5, while flags 6 throw because they include NODE_ITEM.
std::uint32_t checkedFlags(std::uint32_t flags, std::uint32_t own, std::uint32_t other)
{
    if (flags & other)
        throw kelm::InternalException(L"SetupNodeEvent: Invalid flags");
    return flags | own;
}

} // namespace

SetupNodeEvent::SetupNodeEvent(SetupGroup* group, std::uint32_t flags)
    : m_node(group), m_flags(checkedFlags(flags, NODE_GROUP, NODE_ITEM))
{
}

SetupNodeEvent::SetupNodeEvent(SetupItem* item, std::uint32_t flags)
    : m_node(item), m_flags(checkedFlags(flags, NODE_ITEM, NODE_GROUP))
{
}

kelm::RCPtr<SetupGroup> SetupNodeEvent::group() const
{
    if (!(m_flags & NODE_GROUP))
        return nullptr;
    // The downcast rests on the flag: the constructors set it from the pointer's real type, and
    // combineWith only merges events of the same node.
    return static_cast<SetupGroup*>(m_node.get());
}

kelm::RCPtr<SetupItem> SetupNodeEvent::item() const
{
    if (!(m_flags & NODE_ITEM))
        return nullptr;
    return static_cast<SetupItem*>(m_node.get());
}

std::uint16_t SetupNodeEvent::groupTypeId() const
{
    if (auto g = group())
        return g->typeId();
    if (auto i = item())
        return i->typeId();
    return 0;
}

// Flags only accumulate: an item's 34 (value changed) merged with 10 (removed) gives 42, and the
// order of the two changes is lost.
void SetupNodeEvent::combineWith(const SetupNodeEvent& other)
{
    if (other.m_node != m_node)
        throw kelm::InternalException(L"SetupNodeEvent::combineWith not allowed");
    m_flags |= other.m_flags;
}

SetupNodeEventList::~SetupNodeEventList()
{
    release(m_events);
}

void SetupNodeEventList::release(const std::vector<SetupNodeEvent>& events)
{
    // The table keeps the buckets of the longest bracket it met (a setup opening): clearing
    // them all after each short bracket would cost more than the bracket's own events.
    const bool clearTable = events.size() * 8 >= m_positions.bucket_count();
    // The events' references keep the nodes alive while their marks are reset. With 10 events a
    // table of up to 80 buckets is cleared whole; a larger one loses single entries.
    for (const SetupNodeEvent& event : events) {
        SetupNode* node = event.node().get();
        if (node->m_heldIn == this)
            node->m_heldIn = nullptr;
        else if (!clearTable && !m_positions.empty())
            m_positions.erase(node);
    }
    if (clearTable)
        m_positions.clear();
}

void SetupNodeEventList::post(const SetupNodeEvent& event)
{
    SetupNode* node = event.node().get();
    if (node->m_heldIn == this) {
        m_events[node->m_heldAt].combineWith(event);
        return;
    }
    // A node of the table stays there while this list holds its event, even when the list
    // that held it before lets it go.
    if (!m_positions.empty()) {
        if (const auto found = m_positions.find(node); found != m_positions.end()) {
            m_events[found->second].combineWith(event);
            return;
        }
    }
    if (!node->m_heldIn) {
        // Appended before the node is marked: if push_back throws, the node does not claim a place
        // that was never filled.
        m_events.push_back(event);
        node->m_heldIn = this;
        node->m_heldAt = m_events.size() - 1;
        return;
    }
    const auto [place, added] = m_positions.try_emplace(node, m_events.size());
    if (!added) {
        m_events[place->second].combineWith(event);
        return;
    }
    try {
        m_events.push_back(event);
    } catch (...) {
        // Without this the table would keep an index past the end of m_events, and the next post
        // for the node would use it.
        m_positions.erase(place);
        throw;
    }
}

bool SetupNodeEventList::hasItemRemoval() const
{
    for (const SetupNodeEvent& event : m_events) {
        if (event.isItemRemoval())
            return true;
    }
    return false;
}

void SetupNodeEventList::deliverAll()
{
    // Events are taken out and their nodes released before any dispatch, so a listener that posts
    // for the same node starts a new event instead of merging through a stale index.
    std::vector<SetupNodeEvent> taken = std::exchange(m_events, {});
    release(taken);
    for (const SetupNodeEvent& event : taken)
        event.node()->dispatchEvent(event);
    // Only when the listeners posted nothing; otherwise the move would overwrite the events they
    // queued.
    if (m_events.empty()) {
        // Keep the storage for the next bracket.
        taken.clear();
        m_events = std::move(taken);
    }
}
