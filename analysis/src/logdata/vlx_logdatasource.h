// A source of logged data (a log file, or the global maths layer) as maths programs see it:
// its channels by name, its distance channel, its laps and its length.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatachannel.h"

#include <cstdint>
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

// Counted: layers of maths programs and the channels' owners hold it.
class LogDataSource : public kelm::RCObject
{
public:
    // The channel of exactly that name (case matters), or null.
    virtual kelm::RCPtr<LogChannel> channel(const kelm::String& name) const = 0;
    // The channel that gives the distance travelled, or null.
    virtual kelm::RCPtr<LogChannel> distanceChannel() const = 0;
    // Appends every channel, in the source's order.
    virtual void channels(std::vector<kelm::RCPtr<LogChannel>>& out) const = 0;
    // The current lap table, or null.
    virtual kelm::RCPtr<LogDataLapInfo> lapTable() const = 0;
    // The file's path; empty when the source has none.
    virtual kelm::String filePath() const = 0;
    // Fills the parts of info that mask asks for.
    virtual void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const = 0;
};

} // namespace vlx
