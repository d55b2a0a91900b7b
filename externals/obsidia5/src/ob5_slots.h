#pragma once

#include "ob5_error.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace ob5 {

// A process-wide table of numbered slots behind the handles the engine gives out. A
// handle names (slot, generation); freeing a slot steps its generation, so every older
// handle stops matching. Chunks are allocated once and never move or go away, which lets
// a lookup run without a lock while other threads allocate.
template <class T>
class SlotTable
{
public:
    static constexpr std::uint32_t kChunkBits = 14;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr std::uint32_t kChunkCount = 1u << 14;
    static constexpr std::uint32_t kCapacity = kChunkSize * kChunkCount;
    // A freed slot waits behind this many others before it is handed out again. Value
    // handles keep only 16 bits of the generation, so a stale one could match again only
    // after 2^16 reuses of its slot, that is after 2^32 frees.
    static constexpr std::size_t kReuseDelay = std::size_t{1} << 16;

    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    // The object in the slot when the generation matches in the bits of `mask`.
    T* find(std::uint32_t index, std::uint32_t generation, std::uint32_t mask = 0xFFFFFFFFu) const noexcept
    {
        const Slot* s = slot(index);
        if (!s)
            return nullptr;
        if (((s->generation.load(std::memory_order_acquire) ^ generation) & mask) != 0)
            return nullptr;
        return s->object.load(std::memory_order_acquire);
    }

    std::uint32_t generation(std::uint32_t index) const noexcept
    {
        const Slot* s = slot(index);
        return s ? s->generation.load(std::memory_order_acquire) : 0;
    }

    // The owner recorded when the slot was last handed out, as long as the handle's object
    // was the slot's last occupant and nothing has taken the slot since; else 0.
    std::uint64_t formerOwner(std::uint32_t index, std::uint32_t generation) const noexcept
    {
        const Slot* s = slot(index);
        if (!s || s->object.load(std::memory_order_acquire))
            return 0;
        if (s->generation.load(std::memory_order_acquire) != generation + 1)
            return 0;
        return ownerOf(index).load(std::memory_order_acquire);
    }

    // A slot for every object, or none at all: indices[i] receives the slot of objects[i]
    // and, when `generations` is not empty, generations[i] that slot's generation.
    void allocate(std::span<T* const> objects, std::uint64_t owner, std::span<std::uint32_t> indices,
                  std::span<std::uint32_t> generations = {})
    {
        std::size_t i = 0;
        allocateEach(objects.size(), owner, [&](std::uint32_t index, std::uint32_t generation) {
            indices[i] = index;
            if (!generations.empty())
                generations[i] = generation;
            return objects[i++];
        });
    }

    // A slot for each of `count` objects, or none at all: each(index, generation) is called
    // once per slot, in order, under the table's lock, and answers the object the slot is
    // for. It must not throw nor use the table.
    template <class Each>
    void allocateEach(std::size_t count, std::uint64_t owner, Each&& each)
    {
        const std::lock_guard lock(m_mutex);
        const std::size_t reusable = m_free.size() > kReuseDelay ? m_free.size() - kReuseDelay : 0;
        const std::size_t fromFree = std::min(count, reusable);
        const std::size_t fresh = count - fromFree;
        if (fresh > kCapacity - m_nextFresh)
            fail(OB5_E_LIMIT, "the engine has no handles left");
        ensureChunks(m_nextFresh + static_cast<std::uint32_t>(fresh));
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t index;
            if (i < fromFree) {
                index = m_free.front();
                m_free.pop_front();
            } else {
                index = m_nextFresh++;
            }
            Slot& s = slotAt(index);
            T* object = each(index, s.generation.load(std::memory_order_relaxed));
            ownerOf(index).store(owner, std::memory_order_release);
            s.object.store(object, std::memory_order_release);
        }
    }

    std::uint32_t allocate(T* object, std::uint64_t owner)
    {
        std::uint32_t index = 0;
        allocate(std::span<T* const>(&object, 1), owner, std::span<std::uint32_t>(&index, 1));
        return index;
    }

    // Releases slots one by one while it lives, under one hold of the table's lock, for a
    // caller that frees each slot's object right after: no slot names a freed object.
    class Releasing
    {
    public:
        explicit Releasing(SlotTable& table) : m_table(table), m_lock(table.m_mutex) {}
        Releasing(const Releasing&) = delete;
        Releasing& operator=(const Releasing&) = delete;

        void release(std::uint32_t index) noexcept { m_table.releaseLocked(index); }

    private:
        SlotTable& m_table;
        std::lock_guard<std::mutex> m_lock;
    };

    void release(std::span<const std::uint32_t> indices) noexcept
    {
        const std::lock_guard lock(m_mutex);
        for (const std::uint32_t index : indices)
            releaseLocked(index);
    }

private:
    void releaseLocked(std::uint32_t index) noexcept
    {
        Slot& s = slotAt(index);
        s.object.store(nullptr, std::memory_order_release);
        // Generations change only here, under the lock: a plain step, as a locked add on
        // each of a released tree's thousands of slots costs far more.
        s.generation.store(s.generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        pushFree(index);
    }

    // 16 bytes, four to a cache line: the owner, read only for a stale handle's message,
    // lives in an array of its own beside the chunk's slots.
    struct Slot
    {
        std::atomic<std::uint32_t> generation{0};
        std::atomic<T*> object{nullptr};
    };
    static_assert(sizeof(Slot) == 16);

    struct Chunk
    {
        // Each member zeroes itself once: value-initialising the whole would zero it twice.
        Chunk() noexcept {}
        std::array<Slot, kChunkSize> slots;
        std::array<std::atomic<std::uint64_t>, kChunkSize> owners{};
    };

    const Slot* slot(std::uint32_t index) const noexcept
    {
        if (index == 0 || index >= kCapacity)
            return nullptr;
        const Chunk* chunk = m_directory[index >> kChunkBits].load(std::memory_order_acquire);
        return chunk ? &chunk->slots[index & (kChunkSize - 1)] : nullptr;
    }

    // A slot known to exist: handed out before, or covered by ensureChunks.
    Slot& slotAt(std::uint32_t index) noexcept
    {
        return m_directory[index >> kChunkBits].load(std::memory_order_acquire)->slots[index & (kChunkSize - 1)];
    }

    // The owner of a slot known to exist (formerOwner has found its slot first).
    std::atomic<std::uint64_t>& ownerOf(std::uint32_t index) const noexcept
    {
        return m_directory[index >> kChunkBits].load(std::memory_order_acquire)->owners[index & (kChunkSize - 1)];
    }

    // Chunks covering every slot below `end`, allocated before any slot is taken.
    void ensureChunks(std::uint32_t end)
    {
        const std::uint32_t needed = (end + kChunkSize - 1) >> kChunkBits;
        while (m_chunks.size() < needed) {
            m_chunks.reserve(m_chunks.size() + 1);
            auto chunk = std::make_unique<Chunk>();
            m_directory[m_chunks.size()].store(chunk.get(), std::memory_order_release);
            m_chunks.push_back(std::move(chunk));
        }
    }

    // The free queue is filled only on release, which must not fail: a queue that cannot
    // grow loses the slot instead.
    void pushFree(std::uint32_t index) noexcept
    {
        try {
            m_free.push_back(index);
        } catch (...) {
        }
    }

    std::mutex m_mutex;
    std::array<std::atomic<Chunk*>, kChunkCount> m_directory{};
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::deque<std::uint32_t> m_free;
    std::uint32_t m_nextFresh = 1; // slot 0 stays empty so that no handle is null
};

}
