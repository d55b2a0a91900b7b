#include "maths/machine/vlx_samplecache.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace vlx {

void SampleCache::create(std::int64_t count)
{
    m_capacity = std::max<std::int64_t>(count, 0);
    m_created = true;
    reset();
}

void SampleCache::reset() noexcept
{
    m_blocks.clear();
    m_runs.clear();
    m_lastRunStart = 0;
    m_lastRunLength = 0;
    m_lastBlockIndex = -1;
    m_lastBlock = nullptr;
}

std::optional<Sample> SampleCache::sampleAt(std::int64_t index) const
{
    if (index < 0 || index >= m_capacity)
        return std::nullopt;
    if (index < m_lastRunStart || index - m_lastRunStart >= m_lastRunLength) {
        auto run = m_runs.upper_bound(index);
        if (run == m_runs.begin())
            return std::nullopt;
        --run;
        if (index - run->first >= run->second)
            return std::nullopt;
        m_lastRunStart = run->first;
        m_lastRunLength = run->second;
    }
    const std::int64_t blockIndex = index / EntriesPerBlock;
    if (blockIndex != m_lastBlockIndex) {
        const auto block = m_blocks.find(blockIndex);
        if (block == m_blocks.end())
            return std::nullopt;
        m_lastBlockIndex = blockIndex;
        m_lastBlock = block->second.get();
    }
    return (*m_lastBlock)[static_cast<std::size_t>(index % EntriesPerBlock)];
}

Sample* SampleCache::slot(std::int64_t index)
{
    std::unique_ptr<Block>& block = m_blocks[index / EntriesPerBlock];
    if (!block)
        block = std::make_unique<Block>();
    return &(*block)[static_cast<std::size_t>(index % EntriesPerBlock)];
}

void SampleCache::store(std::int64_t index, const Sample* entries, std::int64_t count)
{
    if (!entries || count <= 0 || index >= m_capacity)
        return;
    // Only the part inside the cache.
    std::int64_t first = index;
    if (first < 0) {
        // A positive count plus a negative index cannot overflow, whereas -index can.
        const std::int64_t remaining = count + first;
        if (remaining <= 0)
            return;
        entries += count - remaining;
        count = remaining;
        first = 0;
    }
    count = std::min(count, m_capacity - first);
    for (std::int64_t i = 0; i < count; ++i)
        *slot(first + i) = entries[i];
    markStored(first, count);
}

void SampleCache::markStored(std::int64_t first, std::int64_t count)
{
    std::int64_t start = first;
    std::int64_t end = first + count;
    // Merge with every run that overlaps or touches [start, end).
    auto run = m_runs.upper_bound(start);
    if (run != m_runs.begin()) {
        auto before = std::prev(run);
        if (before->first + before->second >= start)
            run = before;
    }
    while (run != m_runs.end() && run->first <= end) {
        start = std::min(start, run->first);
        end = std::max(end, run->first + run->second);
        run = m_runs.erase(run);
    }
    m_runs.emplace(start, end - start);
}

std::int64_t SampleCache::latestBefore(std::int64_t index) const
{
    if (index <= 0 || m_runs.empty())
        return -1;
    auto run = m_runs.lower_bound(index);
    if (run == m_runs.begin())
        return -1;
    --run;
    return std::min(index - 1, run->first + run->second - 1);
}

void SampleCacheMasked::create(std::int64_t count)
{
    const std::int64_t samples = std::max<std::int64_t>(count, 0);
    m_slots = samples / Period + (samples % Period != 0 ? 1 : 0);
    m_created = true;
    m_pages.clear();
}

void SampleCacheMasked::write(std::int64_t index, double value)
{
    if (index < 0 || (index & Mask) != 0)
        return;
    const std::int64_t slot = index >> Shift;
    if (slot >= m_slots)
        return;
    const auto p = static_cast<std::size_t>(slot >> PageShift);
    if (p >= m_pages.size())
        m_pages.resize(p + 1);
    std::unique_ptr<Page>& page = m_pages[p];
    if (!page)
        page = std::make_unique<Page>();
    const auto at = static_cast<std::size_t>(slot & PageMask);
    page->values[at] = value;
    page->stored[at / WordBits] |= std::uint64_t{1} << (at % WordBits);
}

std::int64_t SampleCacheMasked::latestBefore(std::int64_t index) const noexcept
{
    if (index <= 0 || m_pages.empty())
        return -1;
    // Checkpoint slots 0 to (index - 1) >> Shift lie below index; none beyond the pages.
    const std::int64_t highest = static_cast<std::int64_t>(m_pages.size() << PageShift) - 1;
    const std::int64_t last = std::min((index - 1) >> Shift, highest);
    for (std::int64_t p = last >> PageShift; p >= 0; --p) {
        const Page* page = m_pages[static_cast<std::size_t>(p)].get();
        if (!page)
            continue;
        // The slots of this page up to last.
        const std::size_t top = p == last >> PageShift ? static_cast<std::size_t>(last & PageMask) : PageSlots - 1;
        for (std::size_t w = top / WordBits + 1; w-- > 0;) {
            std::uint64_t bits = page->stored[w];
            if (w == top / WordBits && top % WordBits != WordBits - 1)
                bits &= (std::uint64_t{1} << (top % WordBits + 1)) - 1;
            if (bits != 0) {
                const auto at = static_cast<std::int64_t>(w * WordBits + (WordBits - 1 - std::countl_zero(bits)));
                return ((p << PageShift) + at) << Shift;
            }
        }
    }
    return -1;
}

} // namespace vlx
