// A logged channel as its readers see it: its shared information, its samples in blocks, and
// the queries a maths program sends to the channels it reads.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasample.h"
#include "maths/language/vlx_mathprogrambuilder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace vlx {

// Counted: a data source, the cursors that read the channel and the programs bound to it all
// hold it. Any thread may read it.
class LogChannel : public kelm::RCObject
{
public:
    // The channel takes the identifier of its first information.
    explicit LogChannel(std::shared_ptr<LogChannelInfo> info);

    // The current information; another thread may replace it meanwhile, the pointer stays valid.
    std::shared_ptr<LogChannelInfo> info() const;
    // Advances infoRevision after the information is in place.
    void setInfo(std::shared_ptr<LogChannelInfo> info);
    // Moves on with every setInfo: readers holding the information compare it to know when to
    // read it again.
    std::int32_t infoRevision() const noexcept { return m_infoRevision.load(std::memory_order_acquire); }
    // What derived informations bind their source channel by.
    const kelm::Uuid& identifier() const noexcept { return m_identifier; }

    // Fills the block from its startIndex: at most elementCount samples into the front of its
    // values area (and of its times area when that is in use), which the caller has sized.
    // Returns the number delivered and sets nextIndex to the index after the last one.
    virtual std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) = 0;
    // The samples from index start on as the channel keeps them in memory, at most count of
    // them, for readers that take them in place; empty when it keeps none there, and
    // readSamples copies them. They are what readSamples delivers, and stay where they are,
    // unchanged, for as long as the channel lives.
    virtual std::span<const Sample> samplesInPlace(std::int64_t start, std::int64_t count);

    // A maths channel compiles its expression when it needs to and reports how that went; it
    // throws MathVMException "Recursive channel reference [name]" when it is being compiled on
    // this thread already. Other channels answer ok.
    virtual MathParseResult compile();
    // True for a maths channel whose compiled program is older than its last change.
    virtual bool needsCompiling() const;

    // The time span in nanoseconds: sample count × interval for a fixed rate, else the time
    // of the last sample.
    virtual std::int64_t duration();
    // The time of a sample: index × interval for a fixed rate, 0 for a constant channel, else
    // read from the channel (0 beyond its samples).
    virtual std::int64_t timeAtIndex(std::int64_t index);
    // The last sample at or before a time, 0 before the first; -1 for a channel without samples.
    virtual std::int64_t indexAtTime(std::int64_t time);

    // Set by the channel's data source when it closes or lets go of its channels.
    bool isClosed() const noexcept { return m_closed.load(std::memory_order_acquire); }
    void close() noexcept { m_closed.store(true, std::memory_order_release); }

protected:
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

private:
    mutable std::mutex m_infoLock;
    std::shared_ptr<LogChannelInfo> m_info;
    const kelm::Uuid m_identifier;
    std::atomic<bool> m_closed{false};
    std::atomic<std::int32_t> m_infoRevision{0};
};

// A channel with samples but no data: every sample is a zero with its time. Programs that run
// at a rate of their own use one as their time base. Its rate must have an interval.
class NullChannel : public LogChannel
{
public:
    // Throws kelm::Exception "NullChannel: Cannot be a variable rate channel." for a variable rate.
    explicit NullChannel(std::shared_ptr<LogChannelInfo> info);

    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;
    std::int64_t duration() override;

private:
    std::int64_t m_interval;
    std::int64_t m_count;
};

} // namespace vlx
