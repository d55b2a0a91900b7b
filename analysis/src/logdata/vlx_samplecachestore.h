// Sparse caches of computed samples indexed by sample position: which ranges of positions hold
// values, and the values themselves, in memory blocks or, beyond 1 MiB, in a temporary file.
// Four element layouts: peak entries, typed samples, timed samples and doubles at masked
// positions. Also the seams through which the application names temporary files and the
// free-space query, and the copy of stored raw samples into a sample block.
#pragma once

#include "base/kelm_string.h"
#include "logdata/vlx_logdatasample.h"
#include "system/kelm_filestream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vlx {

// --- Temporary files ----------------------------------------------------------------------

// A path for a new temporary file from a stem; the application installs one at start-up
// (tests: one into their sandbox). An empty function uninstalls it.
using TempFileNamer = std::function<kelm::String(const kelm::String& stem)>;
void setTempFileNamer(TempFileNamer namer);
// The installed namer's path; kelm::Exception "Failed to generate temporary file name" with none.
kelm::String makeCacheFileName(const kelm::String& stem);

// Points the storage engine's temporary folder at the program's own before a save; the
// application installs it at start-up. An empty function uninstalls it.
using StorageTempFolderSetter = std::function<void()>;
void setStorageTempFolderSetter(StorageTempFolderSetter setter);
// Runs the installed setter; false, and nothing done, when none is installed.
bool setStorageTempFolder();

// The bytes free to the caller on the file system of a folder; false when the system cannot
// tell. The default asks statvfs; tests install their own, an empty function restores it.
using FreeSpaceQuery = std::function<bool(const kelm::String& folder, std::uint64_t& freeBytes)>;
void setFreeSpaceQuery(FreeSpaceQuery query);
bool queryFreeSpace(const kelm::String& folder, std::uint64_t& freeBytes);

// --- Element layouts ------------------------------------------------------------------------

// The lowest and highest value of a span of samples; an entry never written reads a quiet NaN
// and 0.
struct PeakEntry
{
    float low = std::numeric_limits<float>::quiet_NaN();
    float high = 0.0f;
};
static_assert(sizeof(PeakEntry) == 8, "peak entries are two 32-bit floats");

// A sample with its time: the sample in the first bytes, the time at offset 16.
struct TimedSample
{
    Sample sample;
    std::uint8_t unused[7] = {};
    std::int64_t time = 0;
};
static_assert(sizeof(TimedSample) == 24 && offsetof(TimedSample, time) == 16, "the timed sample layout");

// --- The cache ------------------------------------------------------------------------------

// Used by one thread at a time, or under its owner's lock; only the file's position and
// transfers take the cache's own lock. A position reported as cached always holds a written
// element: a range grows only after its elements were stored.
template <class Element>
class RangedSampleCache
{
public:
    static constexpr std::uint64_t ElementSize = sizeof(Element);
    // Planned sizes up to this many bytes stay in memory.
    static constexpr std::uint64_t MemoryLimit = 1'048'576;
    // Kept free beside a cache file.
    static constexpr std::uint64_t SpaceReserve = 10'485'760;
    static constexpr std::uint64_t FreshBlock = 4096 / ElementSize;
    static constexpr std::uint64_t LaterBlock = MemoryLimit / ElementSize;

    RangedSampleCache() = default;
    RangedSampleCache(const RangedSampleCache&) = delete;
    RangedSampleCache& operator=(const RangedSampleCache&) = delete;

    // Takes positions 0 to count - 1; the ranges are kept. Above MemoryLimit bytes the elements
    // go to a new temporary file of that size, named from the stem "SampleCache". Throws
    // kelm::Exception when the free space of its folder cannot be asked ("Error getting free
    // space for temp folder: %0") or is short of the size and 10 MiB ("Insufficient space in
    // temp folder: %0, Requested: %1MB, Free: (%2MB)"), or when the file cannot be given its
    // size ("Failed to create temporary cache file of %0 bytes, '%1'."): the cache is then
    // empty, without a size or a file.
    void create(std::uint64_t count);
    std::uint64_t size() const noexcept { return m_size; }
    bool isFileBacked() const noexcept { return m_file != nullptr; }
    // The cache file's path; empty in memory.
    kelm::String filePath() const { return m_file ? m_file->path() : kelm::String(); }

    // Up to count elements from a cached position, clipped to the end of its range; 0 when
    // the position is not cached. A file that cannot be read throws (kelm::Exception "Seek
    // failed in SampleCache read", or the stream's read error).
    std::uint64_t read(std::uint64_t position, Element* out, std::uint64_t count) const;
    std::optional<Element> elementAt(std::uint64_t position) const;
    // Cached elements from the position to the end of its range; 0 when not cached.
    std::uint64_t available(std::uint64_t position) const;
    // The last cached position below position; -1 for none.
    std::int64_t lastCachedBefore(std::uint64_t position) const;
    // Stores count elements from a position, as far as the size reaches, and then extends or
    // inserts their range, merging ranges that meet. A file that cannot be written throws
    // (kelm::Exception "Failed to seek sample cache file", or the stream's write error) and
    // leaves the range as it was.
    void write(std::uint64_t position, const Element* elements, std::uint64_t count);
    void write(std::uint64_t position, const Element& element) { write(position, &element, 1); }
    // Forgets every range, every block and the size; deletes the file. Later blocks are 1 MiB.
    void reset() noexcept;
    void close() noexcept { reset(); }

    // Start to count, in start order, never meeting one another.
    const std::map<std::uint64_t, std::uint64_t>& ranges() const noexcept { return m_ranges; }

private:
    // The range holding position, or end.
    std::map<std::uint64_t, std::uint64_t>::const_iterator rangeOf(std::uint64_t position) const;
    void storeInMemory(std::uint64_t position, const Element* elements, std::uint64_t count);
    void storeInFile(std::uint64_t position, const Element* elements, std::uint64_t count);
    void markCached(std::uint64_t position, std::uint64_t count);

    std::map<std::uint64_t, std::uint64_t> m_ranges;
    // By block number, null until written. Memory mode holds at most 1 MiB of elements, so
    // the table stays short.
    std::vector<std::unique_ptr<Element[]>> m_blocks;
    std::uint64_t m_blockElements = FreshBlock;
    std::uint64_t m_size = 0;
    std::unique_ptr<kelm::TempFileStream> m_file;
    mutable std::mutex m_fileLock;
};

using PeakCache = RangedSampleCache<PeakEntry>;
using TypedSampleCache = RangedSampleCache<Sample>;
using TimedSampleCache = RangedSampleCache<TimedSample>;

// Doubles at the positions p with p & mask = 0, stored at p >> shift.
class MaskedSampleCache
{
public:
    MaskedSampleCache(std::uint64_t mask, unsigned shift) : m_mask(mask), m_shift(shift % 64) {}

    // Room for the stored positions among 0 to count - 1.
    void create(std::uint64_t count) { m_cache.create(count == 0 ? 0 : ((count - 1) >> m_shift) + 1); }
    // None for a position the mask excludes or that is not cached.
    std::optional<double> read(std::uint64_t position) const;
    // The values stored at position and the count - 1 included positions after it, as far as
    // they are stored one after another; the number read, 0 for an excluded position.
    std::uint64_t read(std::uint64_t position, double* out, std::uint64_t count) const;
    // Ignored for a position the mask excludes.
    void write(std::uint64_t position, double value);
    // The last stored position below position (at or below it when the mask excludes it);
    // -1 for none.
    std::int64_t lastCachedBefore(std::uint64_t position) const;
    void reset() noexcept { m_cache.reset(); }
    const RangedSampleCache<double>& store() const noexcept { return m_cache; }

private:
    std::uint64_t m_mask;
    unsigned m_shift;
    RangedSampleCache<double> m_cache;
};

extern template class RangedSampleCache<PeakEntry>;
extern template class RangedSampleCache<Sample>;
extern template class RangedSampleCache<TimedSample>;
extern template class RangedSampleCache<double>;

// --- Raw sample copies ----------------------------------------------------------------------

// Copies the stored raw samples [first, end) of sampleSize bytes (1 to 8) into the block's raw
// area, byte-reversed when reverse is set, and, when the block's times area is in use, gives
// sample i the time firstTime + i × interval. Throws kelm::Exception "BufferCpy: raw size
// mismatch", writing nothing, when the block's element size is not sampleSize or its raw area
// or times area is too small for the samples.
void copyRawSamples(const std::uint8_t* first, const std::uint8_t* end, std::size_t sampleSize, bool reverse,
                    SampleBlock& block, std::int64_t firstTime, std::int64_t interval);

} // namespace vlx
