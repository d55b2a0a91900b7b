/*
 * Turns the signed sample positions of the history functions into the unsigned ones of the ranged
 * caches below. A negative position is answered or dropped here, because the cast would turn it
 * into a huge index. create gives each cache its size, and SampleCache::store tests a position
 * against that size before it writes.
 */
#include "maths/machine/vlx_samplecache.h"

#include <algorithm>

namespace vlx {

void SampleCache::create(std::int64_t count)
{
    // A created store keeps its ranges over a new size; these caches start afresh.
    if (m_created)
        m_cache.reset();
    m_created = true;
    m_cache.create(static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)));
}

void SampleCache::reset()
{
    // The size is read before the reset so that create can set up the same range again.
    const std::uint64_t size = m_cache.size();
    m_cache.reset();
    m_cache.create(size);
}

std::optional<Sample> SampleCache::sampleAt(std::int64_t index) const
{
    if (index < 0)
        return std::nullopt;
    return m_cache.elementAt(static_cast<std::uint64_t>(index));
}

void SampleCache::store(std::int64_t index, const Sample* entries, std::int64_t count)
{
    if (!entries || count <= 0 || index >= capacity())
        return;
    std::int64_t first = index;
    if (first < 0) {
        // A positive count plus a negative index cannot overflow, whereas -index can.
        const std::int64_t remaining = count + first;
        if (remaining <= 0)
            return;
        // For index -3 and count 5, remaining is 2: the pointer skips three entries, and entries 3
        // and 4 land at positions 0 and 1.
        entries += count - remaining;
        count = remaining;
        first = 0;
    }
    m_cache.write(static_cast<std::uint64_t>(first), entries, static_cast<std::uint64_t>(count));
}

std::int64_t SampleCache::latestBefore(std::int64_t index) const
{
    // No position lies below 0, so index 0 also has no predecessor.
    if (index <= 0)
        return -1;
    return m_cache.lastCachedBefore(static_cast<std::uint64_t>(index));
}

void SampleCacheMasked::create(std::int64_t count)
{
    if (m_created)
        m_cache.reset();
    m_created = true;
    m_cache.create(static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)));
}

std::optional<double> SampleCacheMasked::read(std::int64_t index) const
{
    if (index < 0)
        return std::nullopt;
    return m_cache.read(static_cast<std::uint64_t>(index));
}

std::size_t SampleCacheMasked::read(std::int64_t index, double* out, std::size_t count) const
{
    if (index < 0)
        return 0;
    return static_cast<std::size_t>(m_cache.read(static_cast<std::uint64_t>(index), out, count));
}

void SampleCacheMasked::write(std::int64_t index, double value)
{
    if (index >= 0)
        m_cache.write(static_cast<std::uint64_t>(index), value);
}

std::int64_t SampleCacheMasked::latestBefore(std::int64_t index) const
{
    if (index <= 0)
        return -1;
    return m_cache.lastCachedBefore(static_cast<std::uint64_t>(index));
}

} // namespace vlx
