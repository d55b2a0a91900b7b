// A logged channel as its readers see it: its shared information, its samples in blocks, and
// the queries a maths program sends to the channels it reads.
#pragma once

#include "core/kelm_criticalsection.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_positionindex.h"
#include "logdata/vlx_samplecachestore.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/language/vlx_mathprogrambuilder.h"
#include "units/kelm_units.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace vlx {

class LogDataSource;
struct MathLayerInput;

// The overview the limits workers compute: per bucket of bucketWidth samples the smallest and
// the largest value. A width of 0 means no overview.
struct PeakData
{
    std::int64_t bucketWidth = 0;
    std::int32_t generation = 1;
    RangedSampleCache<PeakEntry> entries;
};

// The decimal places a run of values shows: the divisor falls by ten for every further digit
// the fractions need, down to eight digits; values between 1e-12 and 1e-8 give up.
class DecimalsEstimator
{
public:
    void add(double value) noexcept;
    // The count of decimals, or -1 when no count can be given.
    std::int32_t decimals() const noexcept { return m_divisor < 2 ? -1 : m_count; }

private:
    std::uint32_t m_divisor = 100000000;
    std::int32_t m_count = 0;
    double m_last = 0.0;
    bool m_hasLast = false;
};

// Counted: a data source, the cursors that read the channel and the programs bound to it all
// hold it. Any thread may read it.
class LogChannel : public kelm::RCObject
{
public:
    // The channel takes the identifier of its first information.
    explicit LogChannel(std::shared_ptr<LogChannelInfo> info, LogDataSource* source = nullptr);

    // The current information; another thread may replace it meanwhile, the pointer stays valid.
    std::shared_ptr<LogChannelInfo> info() const;
    // Advances infoRevision after the information is in place.
    void setInfo(std::shared_ptr<LogChannelInfo> info);
    // Moves on with every setInfo: readers holding the information compare it to know when to
    // read it again.
    std::int32_t infoRevision() const noexcept { return m_infoRevision.load(std::memory_order_acquire); }
    // What derived informations bind their source channel by.
    const kelm::Uuid& identifier() const noexcept { return m_identifier; }

    // --- Slots, in the order of the channel interface ---------------------------------------
    // The release hook is kelm::RCObject's onFinalRelease; a channel adds nothing to it.

    // Fills the block from its startIndex: at most elementCount samples into the front of its
    // values area (and of its times area when that is in use), which the caller has sized.
    // Returns the number delivered and sets nextIndex to the index after the last one.
    virtual std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) = 0;
    // The sample at or before a time; false when the channel has none to give.
    virtual bool indexAtTime(std::int64_t time, std::int64_t& index) = 0;
    // The time of a sample in nanoseconds from the start of the log.
    virtual std::int64_t timeAtIndex(std::int64_t index) = 0;
    // The position to start a look-up of the stored value from (0 without an index).
    virtual std::int64_t positionHint(const kelm::NumberValue& value);
    // A maths channel compiles its expression when it needs to and reports how that went; it
    // throws MathVMException "Recursive channel reference [name]" when it is being compiled on
    // this thread already. Other channels answer ok.
    virtual MathParseResult compile();
    // True for a maths channel whose compiled program is older than its last change.
    virtual bool isStale() const;
    // A maths channel asks its host to recompute; others have nobody to tell.
    virtual void notifyChanged() {}
    virtual bool hasSamples() = 0;
    // Another channel of the source changed; true when this channel took note of it.
    virtual bool onChannelChanged(LogChannel* channel) = 0;
    // A channel of the source took that name; true when this channel depends on it.
    virtual bool onNameChanged(const kelm::String& name);
    // Whether the channel must be read again after its source's laps changed.
    virtual bool needsRefresh() { return false; }
    // Walks the samples of an auto-ranged channel whose computed range is not valid yet and
    // stores its range, mean, deviation and decimals; stops without storing anything when
    // the channel is closed meanwhile.
    virtual void computeLimits();
    // The time span of the samples in nanoseconds.
    virtual std::int64_t duration() = 0;
    // Maths channels take the host's current maths information, or the one given.
    virtual void refreshMathInfo() {}
    virtual void setMathInfo(kelm::RCPtr<MathInfo> info);
    // The times the samples were taken between, when the channel knows them.
    virtual bool timeWindow(std::int64_t& first, std::int64_t& last) = 0;
    // The channel's definition message, or its root source's when it has none; empty tells
    // whether both texts are empty.
    virtual void definitionTexts(kelm::String& first, kelm::String& second, bool& empty);
    // Drops what an evaluation kept between reads.
    virtual void resetEvaluation() {}
    // True for channels whose samples are computed rather than read.
    virtual bool isComputed() = 0;
    // The layers a maths channel's program is bound against, and their revision.
    virtual void setInputs(const std::vector<MathLayerInput>& parameters, std::uint32_t revision);
    virtual void clearInputs() {}
    // The source's units notification; nothing without a source.
    virtual void notifyUnitsChanged();
    // Tells the source the channel changed, then empties the position index.
    virtual void invalidate();
    // The source's limits notifications; nothing without a source.
    virtual void notifyLimitsChanged();
    virtual void notifyPeakDataChanged();
    // Moves on whenever a maths channel compiles its definition again.
    virtual std::uint32_t compiledRevision() { return 0; }
    // Takes the limits and peak data from the cache file when it belongs to this log file and
    // this definition; a file of another version of the log is deleted.
    virtual bool loadLimitsCache();
    // Appends the channels this one reads from.
    virtual void collectDependencies(std::vector<kelm::RCPtr<LogChannel>>& channels);

    // --- Operations ----------------------------------------------------------------------------
    // indexAtTime as an index: -1 when the channel gives none.
    std::int64_t indexAtTime(std::int64_t time);

    // The samples from index start on as the channel keeps them in memory, at most count of
    // them, for readers that take them in place; empty when it keeps none there, and
    // readSamples copies them. They are what readSamples delivers, and stay where they are,
    // unchanged, for as long as the channel lives.
    virtual std::span<const Sample> samplesInPlace(std::int64_t start, std::int64_t count);

    // Set by the channel's data source when it closes or lets go of its channels.
    bool isClosed() const noexcept { return m_closed.load(std::memory_order_acquire); }
    void close() noexcept { m_closed.store(true, std::memory_order_release); }

    // The source the channel belongs to (not counted: the source owns its channels); null for
    // channels without one, and once the source has gone. Only for telling sources apart:
    // another thread may end the source at any moment, so calls into it go through holdSource.
    LogDataSource* dataSource() const noexcept { return m_source.load(std::memory_order_acquire); }
    // The source, held for as long as the caller keeps the pointer; null without one, and once
    // its final release has begun on any thread. The last holder may end the source when it
    // lets go, so no channel lock may be held then.
    kelm::RCPtr<LogDataSource> holdSource() const;
    // The source's last release: a channel someone still holds must not reach it afterwards.
    void forgetSource() noexcept;
    kelm::String name() const;
    // The maths expression of the information.
    kelm::String expression() const;
    // The rate, followed up the information's source chain.
    RateSpec rateSpec() const;
    // One value for all time: a constant rate, or fewer than two samples of a rate that is
    // not variable.
    bool isSparse() const;
    // Decodes the block's raw cells through the information's source chain.
    void decodeSamples(SampleBlock& block) const;
    // Empty for a null identifier, else "~{" and its 32 upper-case digits (no closing brace).
    kelm::String idText() const;
    // The units of the source's maths information; without a source or without units there,
    // one default shared by every channel.
    std::shared_ptr<const kelm::units::UnitsModel> unitSystem() const;

    // --- Changes of the information, each on a copy installed with setInfo ---------------------
    // Gives the channel these units as its override when it shows none (neither its override
    // nor its own units name a unit or a quantity); true when that changed the information.
    bool setUnitsIfMissing(const kelm::units::UnitID& units);
    // setUnitsIfMissing, and notifyUnitsChanged when it changed anything.
    bool adoptUnits(const kelm::units::UnitID& units);
    // Flags the channel as the one that gives the distance travelled.
    void markAsDistance();
    // Binds the information to the channel behind its source information (see
    // LogChannelInfo::bindSourceChannel, whose exceptions pass with nothing changed).
    void bindSource(LogChannel& channel);

    // The channel lock guards the derived data and every read-modify-write of the
    // information. It comes before the source's lock: taking it while this thread holds the
    // source's lock exclusively throws kelm::Exception "Lock ordering violation".
    void lockChannel();
    void unlockChannel() noexcept { m_channelLock.unlock(); }
    // For std::lock_guard and std::unique_lock.
    void lock() { lockChannel(); }
    void unlock() noexcept { unlockChannel(); }
    // Whichever way the lock was taken: the lock-order checks of derived kinds ask it.
    bool holdsChannelLock() const noexcept { return m_channelLock.isHeldByCurrentThread(); }

    // Replaces the limits when any value differs (NaN differs from everything) and then tells
    // the source; the computed range is the range when computed, else {0, 0}.
    void setLimits(double minimum, double maximum, double mean, double deviation, std::int32_t decimals,
                   bool computed);
    // Asks for the channel's limits ahead of the others: marks the information, then the
    // source puts the channel at the front of the limits queue.
    void requestLimits();
    // The source's limits queue for this channel; nothing without a source.
    void queueOwnLimits();
    void cancelOwnLimits();
    bool hasPositionIndex();

    // Installs new peak data (the caller receives the old); the generation moves on from the
    // old one. Then notifyPeakDataChanged.
    void setPeakData(std::unique_ptr<PeakData>& data);
    // Under the channel lock: no overview any more.
    void clearPeakData();
    std::int64_t peakBucketWidth();
    std::int32_t peakGeneration();
    // Up to count entries from the first; the number read.
    std::uint64_t readPeakData(std::uint64_t first, PeakEntry* out, std::uint64_t count);

    void setPositionIndex(PositionIndex& index);

    // The limits cache file of the channel: inside the log's cache folder, named after the
    // channel; empty without a source or a log path.
    kelm::String channelCacheFile() const;
    // Writes the computed limits and the peak data, for a channel with a source whose log
    // file exists; maths channels (without raw samples of their own) are never cached.
    void saveLimitsCache();

protected:
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // Answers by the information for kinds whose times follow its rate: a fixed rate by
    // its interval; a constant channel has its one sample at 0; any other rate reads the
    // times of its samples (duration: the last one's; indexAtTime: a bisection, clamped to
    // the samples, false only without samples).
    std::int64_t durationByRate();
    std::int64_t timeAtIndexByRate(std::int64_t index);
    bool indexAtTimeByRate(std::int64_t time, std::int64_t& index);

private:
    kelm::CriticalSection m_channelLock;
    std::atomic<LogDataSource*> m_source;
    mutable std::mutex m_sourceLock;   // a source's final release forgets it under this lock
    PositionIndex m_positionIndex;
    std::mutex m_peakLock;   // guards the peak data pointer and its store
    std::unique_ptr<PeakData> m_peakData = std::make_unique<PeakData>();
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
    // time / interval truncated, false unless it is a sample; also false without an interval.
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    bool hasSamples() override { return m_count != 0; }
    bool onChannelChanged(LogChannel*) override { return false; }
    std::int64_t duration() override;
    // Both bounds 0.
    bool timeWindow(std::int64_t& first, std::int64_t& last) override;
    bool isComputed() override { return false; }

private:
    std::int64_t m_interval;
    std::int64_t m_count;
};

} // namespace vlx
