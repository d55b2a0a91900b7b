// The C interface: the item tree.

#include "ob5_call.h"
#include "ob5_registry.h"
#include "ob5_session.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <cstddef>

using ob5::Call;
using ob5::Node;

namespace {

// Kept apart from checkCapacity so that building the message does not weigh on the inlined test.
[[noreturn]] [[gnu::cold]] void badCapacity(int32_t capacity)
{
    ob5::fail(OB5_E_INVALID_ARGUMENT, "a capacity of " + std::to_string(capacity));
}

// Inline: a load walks the children of every item through OB5_getChildGroups.
inline void checkCapacity(int32_t capacity)
{
    // Callers cast the capacity to size_t or take a minimum with it afterwards. Without this test,
    // -1 would become the largest size_t, the minimum would pick the full count and the copy would
    // run past the buffer. A capacity of 0 passes and copies nothing.
    if (capacity < 0) [[unlikely]]
        badCapacity(capacity);
}

}

extern "C" {

int32_t OB5_getItemCount(OB5_Item item, uint16_t tid)
{
    Call call("OB5_getItemCount");
    // No children of the TID and a failed call both answer 0.
    return call.answer<int32_t>(0, [&] { return call.item(item).childCount(tid); });
}

OB5_Item OB5_getItem(OB5_Item item, uint16_t tid, int32_t index)
{
    Call call("OB5_getItem");
    return call.answer<OB5_Item>(nullptr, [&] {
        const Node& parent = call.item(item);
        const Node* child = parent.child(tid, index);
        // Valid indexes run from 0 to the count less one: with 3 children, index 3 fails. The
        // count is taken again only for the message.
        if (!child)
            ob5::fail(OB5_E_OUT_OF_RANGE, "index " + std::to_string(index) + " is outside the "
                                              + std::to_string(parent.childCount(tid)) + " children of TID "
                                              + std::to_string(tid));
        return ob5::itemHandle(*child);
    });
}

int32_t OB5_getItems(OB5_Item item, uint16_t tid, OB5_Item* buffer, int32_t capacity)
{
    Call call("OB5_getItems");
    return call.answer<int32_t>(0, [&] {
        const auto children = call.item(item).children(tid);
        const auto count = static_cast<int32_t>(children.size());
        // Asked before the capacity is checked, so a call for the count alone may pass any
        // capacity, even a negative one.
        if (!buffer)
            return count;
        checkCapacity(capacity);
        // With 5 children and a capacity of 3, three handles are written and 5 is answered; a
        // caller sees the cut by comparing the answer with its capacity.
        const auto copied = std::min(children.size(), static_cast<std::size_t>(capacity));
        for (std::size_t i = 0; i < copied; ++i)
            buffer[i] = ob5::itemHandle(*children[i]);
        return count;
    });
}

int32_t OB5_getChildItemCounts(OB5_Item item, uint16_t tid, uint16_t childTid, int32_t* counts, int32_t capacity)
{
    Call call("OB5_getChildItemCounts");
    return call.answer<int32_t>(0, [&] {
        const auto children = call.item(item).children(tid);
        const auto count = static_cast<int32_t>(children.size());
        if (!counts)
            return count;
        checkCapacity(capacity);
        const auto copied = std::min(children.size(), static_cast<std::size_t>(capacity));
        // Each child is read for one field: its node is asked for some children ahead.
        constexpr std::size_t kAhead = 8;
        // Asks for the first eight nodes, which the main loop never does, as it looks only at
        // children eight places on.
        for (std::size_t i = 0; i < copied && i < kAhead; ++i)
            ob5::prefetchNode(*children[i]);
        for (std::size_t i = 0; i < copied; ++i) {
            // The bound keeps the index inside the children that are read. With 10 of them, the
            // loop above asks for 0 to 7, step 0 asks for 8, step 1 for 9 and the later steps for
            // none, so each node is asked for once.
            if (i + kAhead < copied)
                ob5::prefetchNode(*children[i + kAhead]);
            counts[i] = children[i]->childCount(childTid);
        }
        return count;
    });
}

int32_t OB5_appendItems(OB5_Item item, uint16_t tid, int32_t count)
{
    Call call("OB5_appendItems");
    return call.status([&] {
        Node& parent = call.item(item);
        // Changes to the tree go through the item's session, here and in the calls below; the
        // count is handed on as given.
        parent.session()->appendItems(parent, tid, count);
    });
}

int32_t OB5_deleteItem(OB5_Item item)
{
    Call call("OB5_deleteItem");
    return call.status([&] {
        Node& node = call.item(item);
        node.session()->deleteItem(node);
    });
}

int32_t OB5_deleteItems(OB5_Item item, uint16_t tid)
{
    Call call("OB5_deleteItems");
    return call.status([&] {
        Node& parent = call.item(item);
        parent.session()->deleteItems(parent, tid);
    });
}

int32_t OB5_moveItem(OB5_Item parent, uint16_t tid, int32_t from, int32_t to)
{
    Call call("OB5_moveItem");
    return call.status([&] {
        Node& node = call.item(parent);
        // The handle names the parent; from and to are positions among its children of this TID
        // and are passed on unchecked.
        node.session()->moveItem(node, tid, from, to);
    });
}

int32_t OB5_changeTid(OB5_Item item, uint16_t tid)
{
    Call call("OB5_changeTid");
    return call.status([&] {
        Node& node = call.item(item);
        node.session()->changeTid(node, tid);
    });
}

OB5_Item OB5_getParent(OB5_Item item)
{
    Call call("OB5_getParent");
    return call.answer<OB5_Item>(nullptr, [&] {
        // An item without a parent answers null without a failure, so null alone does not mean
        // that the call failed.
        const Node* parent = call.item(item).parent();
        return parent ? ob5::itemHandle(*parent) : nullptr;
    });
}

uint16_t OB5_getTid(OB5_Item item, int32_t* index)
{
    // Set before the lookup, so a failed call leaves -1 and not whatever the caller's variable
    // held.
    if (index)
        *index = -1;
    Call call("OB5_getTid");
    return call.answer<uint16_t>(0, [&] {
        const Node& node = call.item(item);
        if (index)
            *index = node.index();
        // A root has TID 0, which is also the answer on failure.
        return node.tid();
    });
}

int32_t OB5_isItemDetached(OB5_Item item)
{
    // An item still in place is answered without setting up a Call.
    if (ob5::findItem(item))
        return 0;
    // Asking is the point of this call, so a detached item is no failure; a handle that
    // never named an item is.
    if (!ob5::namedDetachedItem(item)) {
        // The lookup is repeated inside a Call just so that its failure is reported; the status is
        // dropped, and the answer is still 1.
        Call call("OB5_isItemDetached");
        call.status([&] { call.item(item); });
    }
    return 1;
}

int32_t OB5_getTypeList(OB5_Item item, uint16_t* buffer, int32_t capacity)
{
    Call call("OB5_getTypeList");
    return call.answer<int32_t>(0, [&] {
        const Node& node = call.item(item);
        const auto count = static_cast<int32_t>(node.groupCount());
        if (!buffer)
            return count;
        checkCapacity(capacity);
        // The list may be cut short, but the answer is the full number of TIDs, so a caller can
        // come back with a larger buffer.
        for (int32_t i = 0; i < std::min(count, capacity); ++i)
            buffer[i] = node.groupTid(static_cast<std::size_t>(i));
        return count;
    });
}

int32_t OB5_getChildGroups(OB5_Item item, uint16_t* tids, int32_t* counts, int32_t groupCapacity,
                           OB5_Item* children, int32_t childCapacity)
{
    Call call("OB5_getChildGroups");
    return call.answer<int32_t>(0, [&] {
        const Node& node = call.item(item);
        const std::size_t groups = node.groupCount();
        // Unlike in OB5_getTypeList, a null buffer does not excuse a negative capacity: a caller
        // that wants only the number of groups passes capacities of 0.
        checkCapacity(groupCapacity);
        checkCapacity(childCapacity);
        if ((!tids || !counts) && groupCapacity > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null TID or count buffer with a capacity of "
                                                  + std::to_string(groupCapacity));
        if (!children && childCapacity > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null child buffer with a capacity of "
                                                  + std::to_string(childCapacity));
        // Groups past this limit are left out entirely: their children are not copied even if
        // there is room.
        const std::size_t listed = std::min(groups, static_cast<std::size_t>(groupCapacity));
        std::size_t room = static_cast<std::size_t>(childCapacity);
        for (std::size_t g = 0; g < listed; ++g) {
            const auto items = node.groupChildren(g);
            tids[g] = node.groupTid(g);
            // The full size of the group, even when fewer of its handles fit, so the sum of the
            // counts shows how much child room was needed.
            counts[g] = static_cast<int32_t>(items.size());
            // With groups of 3 and 4 children and room for 5, the first copies 3 and the second 2;
            // the counts still say 3 and 4.
            const std::size_t copied = std::min(items.size(), room);
            for (std::size_t i = 0; i < copied; ++i)
                children[i] = ob5::itemHandle(*items[i]);
            // Groups are packed without gaps, so a group's handles start at the sum of the counts
            // before it. With a null buffer the capacity is 0, so this adds 0 and the pointer
            // stays null.
            children += copied;
            room -= copied;
        }
        // All groups, not just those listed; an answer above groupCapacity means the list was cut.
        return static_cast<int32_t>(groups);
    });
}

uint16_t OB5_getTypeListItem(OB5_Item item, int32_t index)
{
    Call call("OB5_getTypeListItem");
    return call.answer<uint16_t>(0, [&] {
        const Node& node = call.item(item);
        // The sign is tested before the cast, so the comparison with the unsigned group count sees
        // a non-negative index. An item without children has no valid index.
        if (index < 0 || static_cast<std::size_t>(index) >= node.groupCount())
            ob5::fail(OB5_E_OUT_OF_RANGE, "index " + std::to_string(index) + " is outside the type list of "
                                              + std::to_string(node.groupCount()) + " TIDs");
        return node.groupTid(static_cast<std::size_t>(index));
    });
}

}
