// Reading the raw samples of one STF channel for one sample read: the pool of reader slots a
// data source keeps (each a reusable byte buffer and, in a streamed session, a stream of its
// own, so that concurrent reads never share one) and the reader made on the stack per read.
#pragma once

#include "logdata/vlx_logdatasample.h"
#include "logfiles/vlx_stffile.h"

#include "core/kelm_rwmutex.h"

#include <obsidia5/obsidia5.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vlx {

struct StfReaderSlot
{
    std::vector<std::uint8_t> buffer;
    OB5_Stream stream = nullptr;
};

class StfReaderPool
{
public:
    // limit 0: no limit on the slots in use at once.
    explicit StfReaderPool(std::size_t limit = 0);
    StfReaderPool(const StfReaderPool&) = delete;
    StfReaderPool& operator=(const StfReaderPool&) = delete;
    ~StfReaderPool();

    // A free slot, or a new one below the limit; null at the limit.
    StfReaderSlot* acquire();
    void release(StfReaderSlot* slot);
    // Destroys every free slot's stream; for the owner when the session is replaced.
    void dropStreams();

    std::size_t freeCount() const;
    std::size_t inUseCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<StfReaderSlot>> m_free;
    std::vector<std::unique_ptr<StfReaderSlot>> m_inUse;
    std::size_t m_limit;
};

class StfChannelReader
{
public:
    // hold is the read's hold of the data source's lock, taken shared by the caller; the
    // reader may upgrade it. streamsAllowed is the data source's flag, cleared here when no
    // stream can be made.
    StfChannelReader(stf::File& file, std::size_t outputIndex, StfReaderPool& pool, kelm::RwMutexGuard& hold,
                     std::atomic<bool>& streamsAllowed);
    StfChannelReader(const StfChannelReader&) = delete;
    StfChannelReader& operator=(const StfChannelReader&) = delete;
    ~StfChannelReader();

    // Fills the block from request.startIndex with at most request.elementCount samples:
    // value records for 64-bit real sources, else raw samples (byte-reversed for big-endian
    // sources); times when the block's times area is in use. nextIndex = start + delivered.
    std::uint64_t read(SampleBlock& request, std::uint64_t& nextIndex);
    bool open();
    // False when the file's output at the index or its root source changed meanwhile.
    bool reopen();

private:
    stf::File& m_file;
    std::size_t m_outputIndex;
    stf::Output* m_output = nullptr;
    stf::Source* m_root = nullptr;
    StfReaderPool& m_pool;
    kelm::RwMutexGuard& m_hold;
    std::atomic<bool>& m_streamsAllowed;
    StfReaderSlot* m_slot = nullptr;
    OB5_Stream m_stream = nullptr;
    const std::uint8_t* m_data = nullptr;
    const std::uint8_t* m_blockBegin = nullptr;
    const std::uint8_t* m_blockEnd = nullptr;
};

} // namespace vlx
