// NameHashTable: entries by the hash of their names, in one open-addressed table of slots.
// The channel list files every channel it loads by name: a table of nodes cost an allocation
// per name, this one grows its slot array now and then. The caller hashes, so the table holds
// no names: entries whose names share a hash share a slot, and a reader compares the names.
// Slots with entries are never more than half of all, so a probe meets a free slot soon.
#pragma once

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

template <class Entry>
class NameHashTable
{
public:
    // The entries of one hash in the order they came: nearly always a single one, which takes
    // no memory of its own.
    using Entries = boost::container::small_vector<Entry, 1>;

    // Room for this many hashes in all without growing.
    void reserve(std::size_t hashes)
    {
        if (hashes * 2 > m_slots.size())
            regrow(std::bit_ceil(std::max<std::size_t>(hashes * 2, MinimumSlots)));
    }

    // Appends the entry to those of its hash.
    void add(std::size_t hash, Entry entry)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            regrow(std::max(m_slots.size() * 2, MinimumSlots));
        Slot& slot = m_slots[probe(hash)];
        if (slot.entries.empty()) {
            slot.hash = hash;
            ++m_used;
        }
        slot.entries.push_back(std::move(entry));
    }

    // The entries of the hash; null when it has none.
    const Entries* find(std::size_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot& slot = m_slots[probe(hash)];
        return slot.entries.empty() ? nullptr : &slot.entries;
    }

    // Drops the hash's entries that drop answers true for, the others keeping their order; the
    // slot is freed when none is left.
    template <class Drop>
    void removeIf(std::size_t hash, Drop drop)
    {
        if (m_slots.empty())
            return;
        const std::size_t at = probe(hash);
        Entries& entries = m_slots[at].entries;
        if (entries.empty())
            return;
        entries.erase(std::remove_if(entries.begin(), entries.end(), drop), entries.end());
        if (entries.empty())
            release(at);
    }

    // The hashes with entries.
    std::size_t size() const { return m_used; }

private:
    static constexpr std::size_t MinimumSlots = 16;

    // A slot is free while it holds no entry.
    struct Slot
    {
        std::size_t hash = 0;
        Entries entries;
    };

    std::size_t mask() const { return m_slots.size() - 1; }

    // The hash's slot, else the free slot that ends its probe. The table is never full.
    std::size_t probe(std::size_t hash) const
    {
        std::size_t at = hash & mask();
        while (!m_slots[at].entries.empty() && m_slots[at].hash != hash)
            at = (at + 1) & mask();
        return at;
    }

    // Frees the slot and moves later slots of the same run back into the gap, so that every
    // probe still meets its hash before a free slot: no tombstones left to slow look-ups.
    void release(std::size_t gap)
    {
        m_slots[gap].entries.clear();
        --m_used;
        for (std::size_t next = (gap + 1) & mask(); !m_slots[next].entries.empty(); next = (next + 1) & mask()) {
            const std::size_t home = m_slots[next].hash & mask();
            // The slot stays when its home lies after the gap, up to the slot itself (cyclically).
            const bool stays = gap <= next ? gap < home && home <= next : gap < home || home <= next;
            if (stays)
                continue;
            m_slots[gap] = std::move(m_slots[next]);
            m_slots[next].entries.clear();
            gap = next;
        }
    }

    void regrow(std::size_t slots)
    {
        std::vector<Slot> previous = std::exchange(m_slots, std::vector<Slot>(slots));
        for (Slot& slot : previous) {
            if (!slot.entries.empty())
                m_slots[probe(slot.hash)] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};
