// A source of logged data (a log file, or the global maths layer) as maths programs see it:
// its channels by name, its distance channel, its laps and its length.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_rwmutex.h"
#include "logdata/vlx_channelsstate.h"
#include "logdata/vlx_logdatachannel.h"
#include "maths/language/vlx_mathinfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace vlx {

// Where a lap split lies: its offset in metres from the lap's start and the time it is passed.
struct LapSplitPosition
{
    double offset = 0.0;
    std::int64_t time = 0;

    bool operator==(const LapSplitPosition&) const = default;
};

// One lap: its duration, start and end, in nanoseconds from the start of the log.
struct LogDataLap
{
    LogDataLap() = default;
    LogDataLap(std::int64_t duration, std::int64_t start, std::int64_t end, std::vector<std::int64_t> splitTimes = {})
        : duration(duration), start(start), end(end), splitTimes(std::move(splitTimes))
    {
    }

    std::int64_t duration = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t reserved1 = 0;   // 0 in every lap built from markers
    std::int64_t reserved2 = 0;
    std::vector<std::int64_t> splitTimes;          // the enabled split markers inside the lap
    std::vector<LapSplitPosition> splitPositions;  // filled by the log file from the distance

    bool operator==(const LogDataLap&) const = default;
};

// A snapshot of a source's lap table, in increasing order of start; entry 0 is the out lap.
// Counted: a new table replaces it while readers keep the one they took.
class LogDataLapInfo : public kelm::RCObject
{
public:
    LogDataLapInfo() = default;
    explicit LogDataLapInfo(std::vector<LogDataLap> laps, std::int64_t logDuration = 0, std::int64_t generation = 0)
        : m_laps(std::move(laps)), m_logDuration(logDuration), m_generation(generation)
    {
    }

    std::int64_t count() const noexcept { return static_cast<std::int64_t>(m_laps.size()); }
    // index below count().
    const LogDataLap& lapAt(std::int64_t index) const { return m_laps[static_cast<std::size_t>(index)]; }
    const std::vector<LogDataLap>& laps() const noexcept { return m_laps; }
    std::int64_t logDuration() const noexcept { return m_logDuration; }
    // Counts up from 0 with every table that replaces this one.
    std::int64_t generation() const noexcept { return m_generation; }

    // The last lap that starts at or before the time; 0 before every start, -1 without laps.
    std::int64_t lapIndexAt(std::int64_t time) const noexcept;
    // The times of a lap, the first not greater; -1 the whole log (0, duration); any index
    // that is no lap (0, 0).
    std::pair<std::int64_t, std::int64_t> range(std::int64_t index) const noexcept;

private:
    std::vector<LogDataLap> m_laps;
    std::int64_t m_logDuration = 0;
    std::int64_t m_generation = 0;
};

// What getInfo reports. The caller presets lapStartBeacon to 0xFF and valid to 1.
struct LogDataSourceInfo
{
    // Everything getInfo can fill; the maths compiler asks for all of it and reads the duration.
    static constexpr std::uint32_t AllParts = 0x1FF;

    std::uint32_t channelCount = 0;
    std::uint32_t mathsChannelCount = 0;
    std::int64_t logDuration = 0;
    std::uint8_t lapStartBeacon = 0xFF;
    std::uint8_t valid = 1;
};

// What a data source calls on the log file that hosts it. Every call is skipped when a source
// has no host.
class LogDataSourceHost : public MathInfoProvider
{
public:
    virtual void requestMathsRecompute() = 0;
    virtual void notifyChannelChanged(LogChannel* channel) = 0;
    virtual void notifyBaseUnitsChanged(LogChannel* channel) = 0;
    virtual void notifyLimitsChanged(LogChannel* channel) = 0;
    virtual void notifyPeakDataChanged(LogChannel* channel) = 0;
    virtual kelm::RCPtr<LogDataLapInfo> lapInfo() = 0;
    virtual kelm::String filePath() = 0;
};

// Counted: layers of maths programs and the channels' owners hold it. The channel set lives in
// a published snapshot that any thread takes without locking; every change copies the
// snapshot under the exclusive lock and publishes the copy. A channel's lock comes before the
// source's lock: channel operations run on a snapshot after the lock is released.
class LogDataSource : public kelm::RCObject
{
public:
    explicit LogDataSource(LogDataSourceHost* host = nullptr);

    // The channel of exactly that name or id text (case matters), or null.
    virtual kelm::RCPtr<LogChannel> channel(const kelm::String& name) const;
    // The channel that gives the distance travelled, or null.
    virtual kelm::RCPtr<LogChannel> distanceChannel() const;
    // Appends every channel by name, in key order.
    virtual void channels(std::vector<kelm::RCPtr<LogChannel>>& out) const;
    // The current lap table, or null: the host's when there is one.
    virtual kelm::RCPtr<LogDataLapInfo> lapTable() const;
    // The file's path; empty when the source has none.
    virtual kelm::String filePath() const;
    // Fills the parts of info that mask asks for.
    virtual void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const;

    // A channel's limits or peak data changed; the source passes it on to its host.
    virtual void channelLimitsChanged(LogChannel* channel);
    virtual void channelPeakDataChanged(LogChannel* channel);
    virtual void channelChanged(LogChannel* channel);

    // The process's limits scheduler: the channel is queued, moved to the front, or dropped
    // (and a running computation of it stopped).
    virtual void queueLimits(const kelm::RCPtr<LogChannel>& channel);
    virtual void prioritiseLimits(const kelm::RCPtr<LogChannel>& channel);
    virtual void cancelLimits(const kelm::RCPtr<LogChannel>& channel);

    // Guards every change of the source; a channel's lock comes before it.
    kelm::RwMutex& rwMutex() const noexcept { return m_rwMutex; }
    LogDataSourceHost* host() const noexcept { return m_host; }

    // --- Snapshots -----------------------------------------------------------------------
    kelm::RCPtr<ChannelsStateImpl> acquireState() const { return m_state.acquire(); }
    kelm::RCPtr<ChannelsStateImpl> copyState() const { return acquireState()->copy(); }
    // Under the exclusive lock.
    void publishState(kelm::RCPtr<ChannelsStateImpl> state) { m_state.publish(std::move(state)); }

    // --- Opening and closing -----------------------------------------------------------------
    // False with "File is already open." when a file is open; an exception of open() clears the
    // open flag and passes.
    bool openFile(const kelm::String& path, kelm::String* error = nullptr);
    // Cancels every channel; the lists stay.
    void closeFile();
    bool isOpen() const noexcept { return m_open.load(); }

    // --- Channels ----------------------------------------------------------------------------
    void addChannel(const kelm::RCPtr<LogChannel>& channel);
    void removeChannel(const kelm::RCPtr<LogChannel>& channel);
    kelm::RCPtr<LogChannel> findChannel(const kelm::String& name) const;
    kelm::RCPtr<LogChannel> findChannelById(const kelm::Uuid& id) const;
    // The first candidate that names a channel, compared without regard to case, written as
    // the channel writes it; empty when none does.
    kelm::String matchName(const std::vector<kelm::String>& candidates) const;
    kelm::RCPtr<LogChannel> findFirstChannel(const std::vector<kelm::String>& candidates) const;
    std::vector<kelm::String> channelNames() const { return acquireState()->names; }

    // --- Activity ------------------------------------------------------------------------------
    void setSuspended(bool suspended);
    bool isActive() const noexcept { return m_active.load(); }
    void updateActive();

    // --- Laps ------------------------------------------------------------------------------------
    // Publishes a new table only when it differs; then asks every channel whether it needs
    // a refresh.
    void setLaps(const std::vector<LogDataLap>& laps);
    kelm::RCPtr<LogDataLapInfo> lapInfoForChannels() const;

    // Cancels every channel of the current state.
    void cancelAll();

protected:
    // Fills the state copy with the file's channels (and calls reindex); false with an error
    // text when the file cannot be read. Called under the exclusive lock.
    virtual bool open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state);
    virtual void close() {}
    // The log's length in nanoseconds, for new lap tables.
    virtual std::int64_t logDuration() const { return 0; }

private:
    LogDataSourceHost* const m_host;
    SnapshotSlot<LogDataLapInfo> m_lapInfo;
    mutable kelm::RwMutex m_rwMutex;
    SnapshotSlot<ChannelsStateImpl> m_state;
    std::atomic<bool> m_suspended{true};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_pathLock;
    kelm::String m_path;
};

} // namespace vlx
