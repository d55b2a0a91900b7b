// StorageTreeWalker: every item from a start item down, the start item first and each item
// before its children; an item's child groups in the order of its type list, each group by
// index. The stack is the walker's own: stored trees may be of any depth.
#pragma once

#include "storage_items.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class StorageTreeWalker
{
public:
    // A null or detached start item gives no item at all.
    explicit StorageTreeWalker(OB5_Item start)
        : m_pending(start != nullptr && OB5_isItemDetached(start) == 0 ? start : nullptr)
    {
    }

    // The next item; null after the last. Each group's size is read when the walk enters it,
    // and a missing or detached child ends its group.
    OB5_Item next()
    {
        if (m_pending != nullptr) {
            m_current = m_pending;
            m_pending = nullptr;
            enter(m_current);
            return m_current;
        }
        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (const OB5_Item child = frame.children.next()) {
                m_current = child;
                enter(child);   // may reallocate the stack: frame is not used after this
                return child;
            }
            if (frame.nextType < frame.typeIds.size()) {
                frame.children = Obsidia5::ItemIterator(frame.children.parent(), frame.typeIds[frame.nextType++]);
                continue;
            }
            m_stack.pop_back();
        }
        m_current = nullptr;
        return nullptr;
    }

    // The item next() answered last.
    OB5_Item current() const { return m_current; }

    // The value ids of the current item, in the engine's order; valid until the next call.
    const std::vector<std::uint16_t>& valueIds()
    {
        Obsidia5::getValueList(m_current, m_valueIds);
        return m_valueIds;
    }

private:
    struct Frame
    {
        std::vector<std::uint16_t> typeIds;
        std::size_t nextType;
        Obsidia5::ItemIterator children;
    };

    // Items without children need no frame.
    void enter(OB5_Item item)
    {
        std::vector<std::uint16_t> typeIds = Obsidia5::getTypeList(item);
        if (typeIds.empty())
            return;
        const std::uint16_t first = typeIds.front();
        m_stack.push_back(Frame{std::move(typeIds), 1, Obsidia5::ItemIterator(item, first)});
    }

    OB5_Item m_pending;
    OB5_Item m_current = nullptr;
    std::vector<Frame> m_stack;
    std::vector<std::uint16_t> m_valueIds;
};
