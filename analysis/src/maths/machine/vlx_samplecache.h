// Caches of typed samples indexed by sample position, as the history functions of maths
// programs keep them per call: values already computed at other samples, and running totals at
// regular checkpoints. Both keep their elements in the log data's ranged sample caches: in
// memory up to 1 MiB, beyond it in a temporary file named through the installed namer. A cache
// is sized for the samples of its time base and answers nothing outside that size, whatever
// index it is asked for.
#pragma once

#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_samplecachestore.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vlx {

// Used by one thread at a time. Storage grows block by block as positions are stored, so a
// cache sized for a long log costs only what it holds.
class SampleCache
{
public:
    // Forgets everything and takes positions 0 to count - 1 (none for a count below 1). A size
    // beyond 1 MiB of entries makes a cache file (see RangedSampleCache::create for its errors).
    void create(std::int64_t count);
    bool isCreated() const noexcept { return m_created; }
    std::int64_t capacity() const noexcept { return static_cast<std::int64_t>(m_cache.size()); }

    // The entry at a position, or none when it was never stored (or lies outside the cache).
    std::optional<Sample> sampleAt(std::int64_t index) const;
    // Stores count entries from a position; entries outside the cache are dropped.
    void store(std::int64_t index, const Sample* entries, std::int64_t count);
    void store(std::int64_t index, const Sample& entry) { store(index, &entry, 1); }
    // The largest stored position below index; -1 for none.
    std::int64_t latestBefore(std::int64_t index) const;
    // Forgets every stored entry; the size stays.
    void reset();

private:
    TypedSampleCache m_cache;
    bool m_created = false;
};

// Doubles kept only at positions that are multiples of the period (128), at position >> 7:
// the checkpoints of a running total.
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
    std::optional<double> read(std::int64_t index) const;
    // The values stored at index and the multiples after it, up to count of them and as far as
    // they are stored one after another; the number read, 0 for any other position.
    std::size_t read(std::int64_t index, double* out, std::size_t count) const;
    // Stores at a multiple of the period and ignores every other position.
    void write(std::int64_t index, double value);
    // The largest stored multiple below index; -1 for none.
    std::int64_t latestBefore(std::int64_t index) const;

private:
    MaskedSampleCache m_cache{static_cast<std::uint64_t>(Mask), static_cast<unsigned>(Shift)};
    bool m_created = false;
};

} // namespace vlx
