#pragma once

#include "ob5_node.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ob5 {

// A list that only grows, in blocks that never move: collecting a whole tree copies nothing.
template <class T>
class Collected
{
public:
    void push_back(const T& value)
    {
        if (m_size == m_capacity) {
            const std::size_t size = m_blocks.empty() ? kFirstBlock : std::min(m_lastSize * 2, kLargestBlock);
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
            m_lastSize = size;
            m_capacity += size;
            m_next = m_blocks.back().get();
        }
        *m_next++ = value;
        ++m_size;
    }
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        forEachWhile([&visit](const auto& value) {
            visit(value);
            return true;
        });
    }

    // Visits in order while `visit` answers true; whether every entry was visited.
    template <class Visit>
    bool forEachWhile(Visit&& visit) const
    {
        std::size_t left = m_size;
        std::size_t size = kFirstBlock;
        for (const auto& block : m_blocks) {
            const std::size_t n = std::min(left, size);
            for (std::size_t i = 0; i < n; ++i) {
                if (!visit(block[i]))
                    return false;
            }
            left -= n;
            size = std::min(size * 2, kLargestBlock);
        }
        return true;
    }

    std::size_t size() const noexcept { return m_size; }

private:
    static constexpr std::size_t kFirstBlock = 256;
    static constexpr std::size_t kLargestBlock = 16384;

    std::vector<std::unique_ptr<T[]>> m_blocks;
    T* m_next = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_lastSize = 0;
};

// Items by TID, each TID's in the order added. Added in pre-order (by a walk, or by an open,
// which makes the nodes of a file in pre-order), they answer "the items of this TID in
// pre-order" without a walk of the whole tree.
class ItemsByTid
{
public:
    void add(Node& item)
    {
        const std::uint16_t tid = item.tid();
        // A tree uses few TIDs, met over and over in turn (an item, its children, the next
        // item): each TID's list is remembered in a place of its own, mostly.
        Recent& recent = m_recent[tid % kRecent];
        if (!recent.list || recent.tid != tid)
            recent = {tid, &listOf(tid)};
        recent.list->push_back(&item);
    }
    // Null when the walk met no item of the TID.
    const Collected<Node*>* find(std::uint16_t tid) const noexcept
    {
        if (m_table.empty())
            return nullptr;
        for (std::size_t at = home(tid);; at = (at + 1) & (m_table.size() - 1)) {
            const Entry& entry = m_table[at];
            if (entry.list == 0)
                return nullptr;
            if (entry.tid == tid)
                return &m_lists[entry.list - 1];
        }
    }

private:
    struct Entry
    {
        std::uint16_t tid = 0;
        // The list's number + 1; 0 for an entry never used.
        std::uint32_t list = 0;
    };

    std::size_t home(std::uint16_t tid) const noexcept
    {
        return (std::uint32_t{tid} * 0x9E3779B1u >> 16) & (m_table.size() - 1);
    }

    Collected<Node*>& listOf(std::uint16_t tid)
    {
        if (m_table.empty() || (m_lists.size() + 1) * 2 > m_table.size())
            grow();
        std::size_t at = home(tid);
        for (;; at = (at + 1) & (m_table.size() - 1)) {
            const Entry& entry = m_table[at];
            if (entry.list == 0)
                break;
            if (entry.tid == tid)
                return m_lists[entry.list - 1];
        }
        m_lists.emplace_back();
        m_table[at] = {tid, static_cast<std::uint32_t>(m_lists.size())};
        return m_lists.back();
    }

    // At most half full, so that a search meets a free entry soon.
    void grow()
    {
        std::vector<Entry> former(std::max<std::size_t>(64, m_table.size() * 2));
        former.swap(m_table);
        for (const Entry& entry : former) {
            if (entry.list == 0)
                continue;
            std::size_t at = home(entry.tid);
            while (m_table[at].list != 0)
                at = (at + 1) & (m_table.size() - 1);
            m_table[at] = entry;
        }
    }

    std::vector<Entry> m_table;
    // A deque, so that a list stays where it is as others come.
    std::deque<Collected<Node*>> m_lists;
    struct Recent
    {
        std::uint16_t tid = 0;
        Collected<Node*>* list = nullptr;
    };
    static constexpr std::size_t kRecent = 64;
    std::array<Recent, kRecent> m_recent{};
};

}
