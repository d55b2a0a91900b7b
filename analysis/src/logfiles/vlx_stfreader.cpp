/*
 * Reads a block of one channel's samples into a request, as values or raw bytes, with their times.
 * read checks the range and lets open choose where the bytes come from: straight from the source's
 * memory, or through a slot borrowed from the pool, whose stream reopen makes under the exclusive
 * lock. The slot goes back with its buffer and stream when the reader ends, for later reads to
 * reuse. The pool has its own mutex; the file and its sources rely on the caller's hold.
 */
#include "logfiles/vlx_stfreader.h"

#include "logdata/vlx_samplecachestore.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vlx {

namespace {

[[noreturn]] void throwInvalidHandle()
{
    throw std::logic_error("StfChannelReader: Invalid reader handle.");
}

// The whole data is in memory: the engine's value, or the copy it was moved into.
bool wholeInMemory(const stf::Source& source)
{
    // A copy shorter than the data does not count: 999 bytes in memory of 1000 still need a
    // stream.
    return source.memoryCopy != nullptr && source.memoryCopySize >= source.dataSize;
}

} // namespace

// ---- StfReaderPool ---------------------------------------------------------------------------

StfReaderPool::StfReaderPool(std::size_t limit) : m_limit(limit)
{
    m_free.push_back(std::make_unique<StfReaderSlot>());
}

StfReaderPool::~StfReaderPool()
{
    // A slot holds its stream as a bare handle, so both lists are walked. Readers must be gone by
    // now, since they point at this pool.
    for (auto& slot : m_free)
        if (slot->stream != nullptr)
            OB5_destroyStream(slot->stream);
    for (auto& slot : m_inUse)
        if (slot->stream != nullptr)
            OB5_destroyStream(slot->stream);
}

StfReaderSlot* StfReaderPool::acquire()
{
    std::lock_guard lock(m_mutex);
    // Only slots in use count: with a limit of 2, a third reader at the same time gets null.
    if (m_limit != 0 && m_inUse.size() >= m_limit)
        return nullptr;
    std::unique_ptr<StfReaderSlot> slot;
    if (!m_free.empty())
    {
        slot = std::move(m_free.back());
        m_free.pop_back();
    }
    else
        slot = std::make_unique<StfReaderSlot>();
    StfReaderSlot* raw = slot.get();
    m_inUse.push_back(std::move(slot));
    return raw;
}

void StfReaderPool::release(StfReaderSlot* slot)
{
    if (slot == nullptr)
        return;
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_inUse.begin(), m_inUse.end(), [slot](const auto& held) { return held.get() == slot; });
    // A slot that is not in use, such as one released twice, is left alone, so it cannot enter the
    // free list a second time.
    if (found == m_inUse.end())
        return;
    m_free.push_back(std::move(*found));
    m_inUse.erase(found);
}

void StfReaderPool::dropStreams()
{
    std::lock_guard lock(m_mutex);
    for (auto& slot : m_free)
    {
        if (slot->stream != nullptr)
            OB5_destroyStream(slot->stream);
        // Null makes the next reader create a new stream and keeps the destructor from destroying
        // this one again. Slots in use are not touched, so their readers have to finish first.
        slot->stream = nullptr;
    }
}

std::size_t StfReaderPool::freeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_free.size();
}

std::size_t StfReaderPool::inUseCount() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse.size();
}

// ---- StfChannelReader ------------------------------------------------------------------------

StfChannelReader::StfChannelReader(stf::File& file, std::size_t outputIndex, StfReaderPool& pool,
                                   kelm::RwMutexGuard& hold, std::atomic<bool>& streamsAllowed)
    : m_file(file), m_outputIndex(outputIndex), m_pool(pool), m_hold(hold), m_streamsAllowed(streamsAllowed)
{
    if (outputIndex < file.outputCount())
    {
        m_output = &file.outputAt(outputIndex);
        m_root = m_output->rootSource();
    }
}

StfChannelReader::~StfChannelReader()
{
    m_pool.release(m_slot);
}

bool StfChannelReader::open()
{
    if (m_root == nullptr)
        return false;
    m_data = m_root->dataPointer;
    if (m_data != nullptr)
        return true;
    if (!m_file.isStreamed())
        return false;
    if (m_slot == nullptr)
        m_slot = m_pool.acquire();
    if (m_slot == nullptr)
        throwInvalidHandle();
    const bool inMemory = wholeInMemory(*m_root);
    // Only a missing stream calls for the exclusive lock; a slot that has one reads under the
    // shared hold.
    if (!inMemory && m_slot->stream == nullptr)
        return reopen();
    m_stream = !inMemory ? m_slot->stream : nullptr;
    return true;
}

bool StfChannelReader::reopen()
{
    if (m_slot == nullptr)
        throwInvalidHandle();
    if (!m_hold.isExclusive())
        m_hold.upgrade();
    // The upgrade let other writers in: check that the output is still the one we read.
    if (m_outputIndex >= m_file.outputCount() || &m_file.outputAt(m_outputIndex) != m_output ||
        m_output->rootSource() != m_root)
        return false;
    const bool inMemory = wholeInMemory(*m_root);
    if (m_file.isStreamed() && !inMemory && m_slot->stream == nullptr && m_streamsAllowed.load())
    {
        m_slot->stream = m_file.createStream();
        // One failure stops later attempts through this flag. The answer is still true: the read
        // goes on with a null stream, and readBytes gets the session handle as well.
        if (m_slot->stream == nullptr)
            m_streamsAllowed.store(false);
    }
    m_stream = !inMemory ? m_slot->stream : nullptr;
    return true;
}

std::uint64_t StfChannelReader::read(SampleBlock& request, std::uint64_t& nextIndex)
{
    const std::uint64_t first = static_cast<std::uint64_t>(std::max<std::int64_t>(request.startIndex, 0));
    nextIndex = first;
    if (m_root == nullptr)
        return 0;
    const std::uint64_t size = m_root->sampleSize();
    const std::uint64_t dataSize = m_root->dataSize;
    // The division comes first so that first * size cannot overflow, and open comes last so that a
    // start past the end borrows no slot.
    if (size == 0 || first > dataSize / size || first * size >= dataSize || !open())
        return 0;

    const std::uint64_t begin = first * size;
    // The extra one takes in a tail shorter than a sample, which the next line cuts at the data's
    // end. With 10 bytes, 4-byte samples and 100 asked from 0, wanted is 3, end is 10 and n
    // becomes 2: the tail is not delivered.
    const std::uint64_t wanted = std::min<std::uint64_t>(request.elementCount, (dataSize - begin) / size + 1);
    const std::uint64_t end = std::min(begin + size * wanted, dataSize);
    if (m_data != nullptr)
    {
        m_blockBegin = m_data + begin;
        m_blockEnd = m_data + end;
    }
    else
    {
        if (m_slot == nullptr)
            throwInvalidHandle();
        m_slot->buffer.resize(end - begin);
        m_root->readBytes(m_stream, begin, m_slot->buffer.data(), m_slot->buffer.size(), m_file.sessionHandle());
        m_blockBegin = m_slot->buffer.data();
        m_blockEnd = m_blockBegin + m_slot->buffer.size();
    }

    const std::uint64_t n = static_cast<std::uint64_t>(m_blockEnd - m_blockBegin) / size;
    const LogChannelInfo& info = *m_root->info();
    const RateSpec rate = info.rate;
    std::int64_t interval = 0;
    // The product is taken in 128 bits because a large value times a billion would overflow 64. A
    // value of 10 at 1000 units per second gives 10,000,000 ns; other kinds keep 0.
    if (rate.kind == RateSpec::Fixed && rate.unitsPerSecond > 0)
        interval = static_cast<std::int64_t>(static_cast<__int128>(rate.value) * RateSpec::NanosecondsPerSecond /
                                             rate.unitsPerSecond);
    const std::int64_t firstTime = static_cast<std::int64_t>(first) * interval;
    // The times area may come shorter than the block; the time index fills n slots.
    if (request.timesInUse() && request.times.size() < n)
        request.times.resize(n);

    if (info.rawType == LogChannelInfo::RawReal64)
    {
        if (size != 8)
            throw kelm::Exception(kelm::translate(L"Invalid sample size"));
        // A record holds the value itself: big-endian reals are turned round like raw samples.
        const bool reverse = (info.flags & LogChannelInfo::BigEndianSamples) != 0;
        request.values.resize(n);
        for (std::uint64_t i = 0; i < n; ++i)
        {
            std::uint64_t bits = 0;
            std::memcpy(&bits, m_blockBegin + i * 8, 8);
            if (reverse)
                bits = __builtin_bswap64(bits);
            request.values[i] = Sample::make(Sample::Real64, bits);
        }
        if (request.timesInUse())
            for (std::uint64_t i = 0; i < n; ++i)
                request.times[i] = firstTime + static_cast<std::int64_t>(i) * interval;
    }
    else
    {
        if (size < 1 || size > 8)
            throw kelm::Exception(kelm::translate(L"Invalid sample size"));
        const bool reverse = (info.flags & LogChannelInfo::BigEndianSamples) != 0 && size > 1;
        request.elementSize = size;
        // Only grows, so the area may be longer than the block; the return value tells how many
        // samples are valid.
        if (request.raw.size() < n * size)
            request.raw.resize(n * size);
        copyRawSamples(m_blockBegin, m_blockBegin + n * size, size, reverse, request, firstTime, interval);
    }
    // Comes last, so that the time source's own times replace those computed from the interval.
    if (request.timesInUse() && m_root->timeSource && m_root->timeSource->isUsable())
        m_root->timeSource->readTimes(first, request.times.data(), n, m_stream);

    nextIndex += n;
    return n;
}

} // namespace vlx
