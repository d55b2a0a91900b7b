#include "logdata/vlx_samplecachestore.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

namespace vlx {

namespace {

std::mutex& seamLock()
{
    static std::mutex lock;
    return lock;
}

TempFileNamer& installedNamer()
{
    static TempFileNamer namer;
    return namer;
}

StorageTempFolderSetter& installedTempFolderSetter()
{
    static StorageTempFolderSetter setter;
    return setter;
}

FreeSpaceQuery& installedQuery()
{
    static FreeSpaceQuery query;
    return query;
}

bool statvfsFreeSpace(const kelm::String& folder, std::uint64_t& freeBytes)
{
    struct statvfs info {};
    if (::statvfs(folder.toUtf8().c_str(), &info) != 0)
        return false;
    freeBytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return true;
}

kelm::String folderOf(const kelm::String& path)
{
    return kelm::String::fromUtf8(std::filesystem::path(path.toUtf8()).parent_path().string());
}

// a × b, or false when it does not fit 64 bits.
bool product(std::uint64_t a, std::uint64_t b, std::uint64_t& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

} // namespace

void setTempFileNamer(TempFileNamer namer)
{
    const std::lock_guard lock(seamLock());
    installedNamer() = std::move(namer);
}

kelm::String makeCacheFileName(const kelm::String& stem)
{
    TempFileNamer namer;
    {
        const std::lock_guard lock(seamLock());
        namer = installedNamer();
    }
    if (!namer)
        throw kelm::Exception(kelm::translate(L"Failed to generate temporary file name"));
    return namer(stem);
}

void setStorageTempFolderSetter(StorageTempFolderSetter setter)
{
    const std::lock_guard lock(seamLock());
    installedTempFolderSetter() = std::move(setter);
}

bool setStorageTempFolder()
{
    StorageTempFolderSetter setter;
    {
        const std::lock_guard lock(seamLock());
        setter = installedTempFolderSetter();
    }
    if (!setter)
        return false;
    setter();
    return true;
}

void setFreeSpaceQuery(FreeSpaceQuery query)
{
    const std::lock_guard lock(seamLock());
    installedQuery() = std::move(query);
}

bool queryFreeSpace(const kelm::String& folder, std::uint64_t& freeBytes)
{
    FreeSpaceQuery query;
    {
        const std::lock_guard lock(seamLock());
        query = installedQuery();
    }
    return query ? query(folder, freeBytes) : statvfsFreeSpace(folder, freeBytes);
}

// --- RangedSampleCache ----------------------------------------------------------------------

template <class Element>
void RangedSampleCache<Element>::create(std::uint64_t count)
{
    std::uint64_t bytes = 0;
    if (!product(count, ElementSize, bytes))
        bytes = std::numeric_limits<std::uint64_t>::max();
    if (bytes <= MemoryLimit) {
        // The ranges of a file held nothing in memory.
        if (m_file) {
            m_file.reset();
            m_ranges.clear();
        }
        // Held elements stay, but none past the new size: a range may not claim them.
        m_ranges.erase(m_ranges.lower_bound(count), m_ranges.end());
        if (!m_ranges.empty()) {
            auto& last = *std::prev(m_ranges.end());
            last.second = std::min(last.second, count - last.first);
        }
        m_size = count;
        return;
    }
    // File mode: nothing held so far stays, whatever happens next, so that no range can claim
    // an element the new store does not hold.
    m_ranges.clear();
    m_blocks.clear();
    m_file.reset();
    m_blockElements = LaterBlock;
    m_size = 0;
    const kelm::String path = makeCacheFileName(L"SampleCache");
    const kelm::String folder = folderOf(path);
    std::uint64_t freeBytes = 0;
    if (!queryFreeSpace(folder, freeBytes))
        throw kelm::Exception(kelm::translate(L"Error getting free space for temp folder: %0").arg(folder));
    if (bytes > std::numeric_limits<std::uint64_t>::max() - SpaceReserve || freeBytes < bytes + SpaceReserve)
        throw kelm::Exception(kelm::translate(L"Insufficient space in temp folder: %0, Requested: %1MB, Free: (%2MB)")
                                  .arg(folder)
                                  .arg(static_cast<double>(bytes) / 1048576.0)
                                  .arg(static_cast<double>(freeBytes) / 1048576.0));
    auto file = std::make_unique<kelm::TempFileStream>(path);
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        !file->handle().setLength(static_cast<std::int64_t>(bytes)))
        // The stream deletes its file as it goes.
        throw kelm::Exception(kelm::translate(L"Failed to create temporary cache file of %0 bytes, '%1'.")
                                  .arg(static_cast<unsigned long long>(bytes))
                                  .arg(path));
    m_file = std::move(file);
    m_size = count;
}

template <class Element>
void RangedSampleCache<Element>::reset() noexcept
{
    m_ranges.clear();
    m_blocks.clear();
    m_blockElements = LaterBlock;
    m_size = 0;
    m_file.reset();
}

template <class Element>
auto RangedSampleCache<Element>::rangeOf(std::uint64_t position) const
    -> std::map<std::uint64_t, std::uint64_t>::const_iterator
{
    if (m_ranges.empty())
        return m_ranges.end();
    // Writes in ascending order keep one range, the last: asked first, at no search.
    const auto last = std::prev(m_ranges.end());
    if (position >= last->first)
        return position - last->first < last->second ? last : m_ranges.end();
    auto range = m_ranges.upper_bound(position);
    if (range == m_ranges.begin())
        return m_ranges.end();
    --range;
    return position - range->first < range->second ? range : m_ranges.end();
}

template <class Element>
std::uint64_t RangedSampleCache<Element>::available(std::uint64_t position) const
{
    const auto range = rangeOf(position);
    return range == m_ranges.end() ? 0 : range->first + range->second - position;
}

template <class Element>
std::int64_t RangedSampleCache<Element>::lastCachedBefore(std::uint64_t position) const
{
    if (position == 0)
        return -1;
    auto range = m_ranges.upper_bound(position - 1);
    if (range == m_ranges.begin())
        return -1;
    --range;
    const std::uint64_t last = std::min(position - 1, range->first + range->second - 1);
    return last > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(last);
}

template <class Element>
std::uint64_t RangedSampleCache<Element>::read(std::uint64_t position, Element* out, std::uint64_t count) const
{
    count = std::min(count, available(position));
    if (count == 0)
        return 0;
    if (m_file) {
        const std::lock_guard lock(m_fileLock);
        // Cached positions lie inside the size, so the offsets fit.
        if (!m_file->seek(static_cast<std::int64_t>(position * ElementSize), 0))
            throw kelm::Exception(kelm::translate(L"Seek failed in SampleCache read"));
        m_file->read(out, static_cast<std::size_t>(count * ElementSize));
        return count;
    }
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t at = position + done;
        const std::uint64_t slot = at % m_blockElements;
        const std::uint64_t run = std::min(count - done, m_blockElements - slot);
        // A cached position always has its block.
        std::copy_n(m_blocks[static_cast<std::size_t>(at / m_blockElements)].get() + slot, run, out + done);
        done += run;
    }
    return count;
}

template <class Element>
std::optional<Element> RangedSampleCache<Element>::elementAt(std::uint64_t position) const
{
    Element element;
    if (read(position, &element, 1) == 0)
        return std::nullopt;
    return element;
}

template <class Element>
void RangedSampleCache<Element>::storeInMemory(std::uint64_t position, const Element* elements, std::uint64_t count)
{
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t at = position + done;
        const auto number = static_cast<std::size_t>(at / m_blockElements);
        if (number >= m_blocks.size())
            m_blocks.resize(number + 1);
        std::unique_ptr<Element[]>& block = m_blocks[number];
        if (!block)
            block = std::make_unique<Element[]>(static_cast<std::size_t>(m_blockElements));
        const std::uint64_t slot = at % m_blockElements;
        const std::uint64_t run = std::min(count - done, m_blockElements - slot);
        std::copy_n(elements + done, run, block.get() + slot);
        done += run;
    }
}

template <class Element>
void RangedSampleCache<Element>::storeInFile(std::uint64_t position, const Element* elements, std::uint64_t count)
{
    const std::lock_guard lock(m_fileLock);
    if (!m_file->seek(static_cast<std::int64_t>(position * ElementSize), 0))
        throw kelm::Exception(kelm::translate(L"Failed to seek sample cache file"));
    m_file->write(elements, static_cast<std::size_t>(count * ElementSize));
}

template <class Element>
void RangedSampleCache<Element>::write(std::uint64_t position, const Element* elements, std::uint64_t count)
{
    if (position >= m_size || count == 0)
        return;
    count = std::min(count, m_size - position);
    if (m_file)
        storeInFile(position, elements, count);
    else
        storeInMemory(position, elements, count);
    markCached(position, count);
}

template <class Element>
void RangedSampleCache<Element>::markCached(std::uint64_t position, std::uint64_t count)
{
    // Extending the last range reaches no follower.
    if (!m_ranges.empty()) {
        const auto last = std::prev(m_ranges.end());
        if (position >= last->first && position - last->first <= last->second) {
            last->second = std::max(last->second, position + count - last->first);
            return;
        }
    }
    // The range holding the position, or the one ending just before it, grows; else a new one.
    auto range = m_ranges.upper_bound(position);
    if (range != m_ranges.begin() && std::prev(range)->first + std::prev(range)->second >= position)
        --range;
    else
        range = m_ranges.emplace(position, 0).first;
    range->second = std::max(range->second, position + count - range->first);
    // Merge the followers it now reaches.
    const std::uint64_t start = range->first;
    auto next = std::next(range);
    while (next != m_ranges.end() && start + range->second >= next->first) {
        range->second = std::max(range->second, next->first + next->second - start);
        next = m_ranges.erase(next);
    }
}

template class RangedSampleCache<PeakEntry>;
template class RangedSampleCache<Sample>;
template class RangedSampleCache<TimedSample>;
template class RangedSampleCache<double>;

// --- MaskedSampleCache ------------------------------------------------------------------------

std::optional<double> MaskedSampleCache::read(std::uint64_t position) const
{
    if ((position & m_mask) != 0)
        return std::nullopt;
    return m_cache.elementAt(position >> m_shift);
}

std::uint64_t MaskedSampleCache::read(std::uint64_t position, double* out, std::uint64_t count) const
{
    if ((position & m_mask) != 0)
        return 0;
    return m_cache.read(position >> m_shift, out, count);
}

void MaskedSampleCache::write(std::uint64_t position, double value)
{
    if ((position & m_mask) == 0)
        m_cache.write(position >> m_shift, value);
}

std::int64_t MaskedSampleCache::lastCachedBefore(std::uint64_t position) const
{
    const std::uint64_t index = position >> m_shift;
    // An excluded position may find the stored one at its own index.
    const std::int64_t found = m_cache.lastCachedBefore((position & m_mask) != 0 ? index + 1 : index);
    if (found < 0)
        return -1;
    const auto back = static_cast<std::uint64_t>(found) << m_shift;
    return back > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(back);
}

// --- Raw sample copies ----------------------------------------------------------------------

namespace {

template <std::size_t Size, bool Reverse>
void copySamples(const std::uint8_t* from, std::uint64_t count, std::uint8_t* to)
{
    if constexpr (!Reverse) {
        std::memcpy(to, from, static_cast<std::size_t>(count * Size));
    } else {
        for (std::uint64_t i = 0; i < count; ++i)
            std::reverse_copy(from + i * Size, from + (i + 1) * Size, to + i * Size);
    }
}

template <std::size_t Size>
void copyBySize(const std::uint8_t* from, std::uint64_t count, bool reverse, std::uint8_t* to)
{
    reverse ? copySamples<Size, true>(from, count, to) : copySamples<Size, false>(from, count, to);
}

} // namespace

void copyRawSamples(const std::uint8_t* first, const std::uint8_t* end, std::size_t sampleSize, bool reverse,
                    SampleBlock& block, std::int64_t firstTime, std::int64_t interval)
{
    const auto bytes = static_cast<std::uint64_t>(end > first ? end - first : 0);
    const std::uint64_t count = sampleSize == 0 ? 0 : bytes / sampleSize;
    if (!SampleBlock::holdsElementSize(sampleSize) || block.elementSize != sampleSize || block.raw.size() < count * sampleSize ||
        (block.timesInUse() && block.times.size() < count))
        throw kelm::Exception(kelm::translate(L"BufferCpy: raw size mismatch"));
    if (block.timesInUse())
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int64_t time = 0;
            if (__builtin_mul_overflow(static_cast<std::int64_t>(i), interval, &time) ||
                __builtin_add_overflow(time, firstTime, &time))
                time = std::numeric_limits<std::int64_t>::max();
            block.times[static_cast<std::size_t>(i)] = time;
        }
    std::uint8_t* to = block.raw.data();
    switch (sampleSize) {
    case 1: copyBySize<1>(first, count, reverse, to); break;
    case 2: copyBySize<2>(first, count, reverse, to); break;
    case 3: copyBySize<3>(first, count, reverse, to); break;
    case 4: copyBySize<4>(first, count, reverse, to); break;
    case 5: copyBySize<5>(first, count, reverse, to); break;
    case 6: copyBySize<6>(first, count, reverse, to); break;
    case 7: copyBySize<7>(first, count, reverse, to); break;
    case 8: copyBySize<8>(first, count, reverse, to); break;
    default: break;
    }
}

} // namespace vlx
