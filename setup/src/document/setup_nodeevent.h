// What the setup nodes announce: the event record naming the node that changed and how, the
// listener interfaces, the listener list every node carries, and the list of events a setup
// holds back inside its update brackets.
#pragma once

#include "core/kelm_rcobject.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class SetupNode;
class SetupGroup;
class SetupItem;

enum SetupNodeFlags : std::uint32_t
{
    NODE_GROUP = 1,
    NODE_ITEM = 2,
    NODE_INSERTED = 4,        // group: items were inserted
    NODE_REMOVED = 8,         // item: it left its group; group: items were removed
    NODE_MOVED = 16,          // group: an item moved within it
    NODE_VALUE_CHANGED = 32,  // item: a value was written or deleted
    // Posted while the history replays an undo or redo: listeners that ignore the echo of
    // their own writes must still take these, as the node no longer holds what they wrote.
    NODE_REPLAYED = 64,
};

class SetupNodeEvent
{
public:
    // NODE_GROUP / NODE_ITEM is added; the other kind's flag in flags throws
    // kelm::InternalException "SetupNodeEvent: Invalid flags".
    SetupNodeEvent(SetupGroup* group, std::uint32_t flags);
    SetupNodeEvent(SetupItem* item, std::uint32_t flags);

    const kelm::RCPtr<SetupNode>& node() const { return m_node; }
    std::uint32_t flags() const { return m_flags; }
    bool has(std::uint32_t flags) const { return (m_flags & flags) == flags; }
    // An item event with NODE_REMOVED: it stops at its item and never climbs.
    bool isItemRemoval() const { return has(NODE_ITEM | NODE_REMOVED); }

    // The node as a group or item when it is one, else null.
    kelm::RCPtr<SetupGroup> group() const;
    kelm::RCPtr<SetupItem> item() const;
    // The type id of the group, or of the item's group.
    std::uint16_t groupTypeId() const;

    // Adds the other event's flags; the other event must be about the same node, else
    // kelm::InternalException "SetupNodeEvent::combineWith not allowed".
    void combineWith(const SetupNodeEvent& other);

private:
    kelm::RCPtr<SetupNode> m_node;
    std::uint32_t m_flags;
};

class SetupNodeListener
{
public:
    // A listener removes itself from every node it registered with before it dies.
    virtual ~SetupNodeListener() = default;
    virtual void onSetupNodeEvent(const SetupNodeEvent& event) = 0;
};

class SetupUpdateListener
{
public:
    virtual ~SetupUpdateListener() = default;
    virtual void onSetupUpdateBegin() = 0;
    virtual void onSetupUpdateEnd(bool changed) = 0;
};

// Told once at the end of the delivery of held-back events it asked to hear the end of,
// before the delivery returns: a node listener that many events of one delivery reach does
// its work there once.
class SetupDeliveryListener
{
public:
    virtual ~SetupDeliveryListener() = default;
    virtual void onNodeEventsDelivered() = 0;
};

// Listeners in registration order, each held once. While a walk runs, removal blanks the
// entry (the outermost walk drops blanks when it ends) and additions are reached by the same
// walk; a listener that throws leaves the list consistent, its blanks kept for the next walk.
template <class Listener>
class SetupListenerList
{
public:
    void add(Listener* listener)
    {
        if (!listener)
            return;
        if (std::find(m_entries.begin(), m_entries.end(), listener) == m_entries.end())
            m_entries.push_back(listener);
    }

    void remove(Listener* listener)
    {
        // Each listener is held once.
        if (const auto found = std::find(m_entries.begin(), m_entries.end(), listener); found != m_entries.end()) {
            *found = nullptr;
            m_blanks = true;
        }
        if (!m_walking)
            dropBlanks();
    }

    template <class Call>
    void forEach(Call call)
    {
        // Most nodes an event climbs through have no listener: with none, no call can add
        // one, and there is nothing to walk.
        if (m_entries.empty())
            return;
        const bool outer = !m_walking;
        m_walking = true;
        try {
            // By index: a call may append listeners, which this walk reaches too.
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                if (Listener* listener = m_entries[i])
                    call(*listener);
            }
        } catch (...) {
            m_walking = !outer;
            throw;
        }
        m_walking = !outer;
        if (outer)
            dropBlanks();
    }

    bool empty() const { return m_entries.empty(); }
    // Entries, blanks included.
    std::size_t entryCount() const { return m_entries.size(); }

private:
    // Most walks remove nothing: the list is compacted only when a removal blanked an entry.
    void dropBlanks()
    {
        if (!m_blanks)
            return;
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr), m_entries.end());
        m_blanks = false;
    }

    // Nearly every node has one or two listeners (the channel over an item, over its sensor):
    // those are held in place, and memory is taken only for more.
    boost::container::small_vector<Listener*, 2> m_entries;
    bool m_walking = false;
    bool m_blanks = false;
};

using SetupNodeListenerList = SetupListenerList<SetupNodeListener>;

// The events a setup holds back, at most one per node, in the order of each node's first
// event.
class SetupNodeEventList
{
public:
    SetupNodeEventList() = default;
    // The nodes of the held events are told that no list holds them any more.
    ~SetupNodeEventList();
    SetupNodeEventList(const SetupNodeEventList&) = delete;
    SetupNodeEventList& operator=(const SetupNodeEventList&) = delete;

    // Merged into the newest event of the same node, else appended.
    void post(const SetupNodeEvent& event);
    bool hasItemRemoval() const;
    bool empty() const { return m_events.empty(); }
    std::size_t size() const { return m_events.size(); }
    const std::vector<SetupNodeEvent>& events() const { return m_events; }

    // Takes the whole list out and dispatches each event to its node, in order; events
    // posted meanwhile wait in the emptied list for the next delivery.
    void deliverAll();

    // Whether the node's event stands in a list, the one that took it first, with every one
    // of the flags: a post of them there would change nothing.
    static bool holdsWithFlags(const SetupNode& node, std::uint32_t flags);

private:
    // Forgets where the events' nodes stand in this list.
    void release(const std::vector<SetupNodeEvent>& events);

    std::vector<SetupNodeEvent> m_events;
    // Where each node's event stands: a node has at most one event in the list, and a long
    // bracket (a setup opening) would otherwise search the whole list at every post. Nodes
    // know their place themselves (SetupNode::m_heldIn); this table holds only the nodes that
    // another list holds already.
    std::unordered_map<const SetupNode*, std::size_t> m_positions;
};
