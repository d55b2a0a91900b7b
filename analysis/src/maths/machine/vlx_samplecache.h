// Caches of typed samples indexed by sample position, as the history functions of maths
// programs keep them per call: values already computed at other samples, and running totals at
// regular checkpoints. Both live in memory here; a cache is sized for the samples of its time
// base and answers nothing outside that size, whatever index it is asked for.
#pragma once

#include "logdata/vlx_logdatasample.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vlx {

// Used by one thread at a time. Storage grows block by block as positions are stored, so a
// cache sized for a long log costs only what it holds.
class SampleCache
{
public:
    // 455 entries of 9 bytes fill a 4 KiB page but for one byte.
    static constexpr std::int64_t EntriesPerBlock = 455;

    // Forgets everything and takes positions 0 to count - 1 (none for a count below 1).
    void create(std::int64_t count);
    bool isCreated() const noexcept { return m_created; }
    std::int64_t capacity() const noexcept { return m_capacity; }

    // The entry at a position, or none when it was never stored (or lies outside the cache).
    std::optional<Sample> sampleAt(std::int64_t index) const;
    // Stores count entries from a position; entries outside the cache are dropped.
    void store(std::int64_t index, const Sample* entries, std::int64_t count);
    void store(std::int64_t index, const Sample& entry) { store(index, &entry, 1); }
    // The largest stored position below index; -1 for none.
    std::int64_t latestBefore(std::int64_t index) const;
    // Forgets every stored entry; the size stays.
    void reset() noexcept;

private:
    using Block = std::array<Sample, EntriesPerBlock>;

    Sample* slot(std::int64_t index);
    void markStored(std::int64_t first, std::int64_t count);

    std::int64_t m_capacity = 0;
    bool m_created = false;
    std::map<std::int64_t, std::unique_ptr<Block>> m_blocks;
    // The stored runs, start to length, never touching one another.
    std::map<std::int64_t, std::int64_t> m_runs;
    // The stored run and the block of the last answer: neighbours are answered without a
    // look-up. Runs only grow and blocks stay until reset.
    mutable std::int64_t m_lastRunStart = 0;
    mutable std::int64_t m_lastRunLength = 0;
    mutable std::int64_t m_lastBlockIndex = -1;
    mutable const Block* m_lastBlock = nullptr;
};

// Doubles kept only at positions that are multiples of the period (128), at position >> 7:
// the checkpoints of a running total. A running total reads and writes one at every period,
// so a checkpoint is found by indexing: pages of values with a bit per stored slot, made up to
// the page of the highest slot written (totals are computed from the start on, so the pages
// fill from the first).
class SampleCacheMasked
{
public:
    static constexpr std::int64_t Shift = 7;
    static constexpr std::int64_t Period = std::int64_t{1} << Shift;
    static constexpr std::int64_t Mask = Period - 1;

    // Takes the multiples of the period among positions 0 to count - 1, forgetting every value.
    void create(std::int64_t count);
    bool isCreated() const noexcept { return m_created; }

    // The value stored at a multiple of the period; none for any other position.
    std::optional<double> read(std::int64_t index) const noexcept
    {
        if (index < 0 || (index & Mask) != 0)
            return std::nullopt;
        const auto slot = static_cast<std::uint64_t>(index >> Shift);
        const std::uint64_t p = slot >> PageShift;
        if (p >= m_pages.size() || !m_pages[p])
            return std::nullopt;
        const Page& page = *m_pages[p];
        const auto at = static_cast<std::size_t>(slot & PageMask);
        if (!page.holds(at))
            return std::nullopt;
        return page.values[at];
    }
    // Asks the processor for the memory of the slot at a multiple of the period, ahead of a
    // read; nothing else.
    void prefetch(std::int64_t index) const noexcept
    {
        const auto slot = static_cast<std::uint64_t>(index >> Shift);
        const std::uint64_t p = slot >> PageShift;
        if (index < 0 || p >= m_pages.size() || !m_pages[p])
            return;
        const auto at = static_cast<std::size_t>(slot & PageMask);
        __builtin_prefetch(&m_pages[p]->values[at]);
        __builtin_prefetch(&m_pages[p]->stored[at / WordBits]);
    }
    // Stores at a multiple of the period and ignores every other position.
    void write(std::int64_t index, double value);
    // The largest stored multiple below index; -1 for none.
    std::int64_t latestBefore(std::int64_t index) const noexcept;

private:
    static constexpr std::int64_t PageShift = 9;
    static constexpr std::size_t PageSlots = std::size_t{1} << PageShift;
    static constexpr std::int64_t PageMask = static_cast<std::int64_t>(PageSlots) - 1;
    static constexpr std::size_t WordBits = 64;

    struct Page
    {
        std::array<double, PageSlots> values{};
        std::array<std::uint64_t, PageSlots / WordBits> stored{};

        bool holds(std::size_t at) const noexcept { return (stored[at / WordBits] >> (at % WordBits) & 1u) != 0; }
    };

    std::int64_t m_slots = 0;
    bool m_created = false;
    // Null for pages with no slot written.
    std::vector<std::unique_ptr<Page>> m_pages;
};

} // namespace vlx
