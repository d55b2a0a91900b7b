// The distance travelled since the start of a log: a logged distance channel found by name, or
// a maths channel "Calculated Distance" that integrates a speed channel or sums the distances
// between GPS fixes; and the pair of cursors that turns times into distances and back.
#pragma once

#include "logdata/vlx_logdatacursor.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlx {

class LogChannel;
class LogDataSource;

// A flag another thread may switch while it is read; copies take its value at the moment.
class SharedFlag
{
public:
    SharedFlag(bool value = false) noexcept : m_value(value) {}
    SharedFlag(const SharedFlag& other) noexcept : m_value(other.load()) {}
    SharedFlag& operator=(const SharedFlag& other) noexcept
    {
        store(other.load());
        return *this;
    }
    SharedFlag& operator=(bool value) noexcept
    {
        store(value);
        return *this;
    }
    bool load() const noexcept { return m_value.load(); }
    void store(bool value) noexcept { m_value.store(value); }

private:
    std::atomic<bool> m_value;
};

struct DistanceSettings
{
    bool useDistanceChannel = true;
    std::vector<kelm::String> distanceNames;
    bool useSpeedChannel = true;
    std::vector<kelm::String> speedNames;
    // Another thread may switch it while a build runs.
    SharedFlag useGps{true};
    std::vector<kelm::String> latitudeNames;
    std::vector<kelm::String> longitudeNames;
    std::vector<kelm::String> validityNames;
    // Given to a logged distance channel that has no units.
    kelm::String distanceUnits;
    // Assumed for speed and position channels without units.
    kelm::String speedUnits;
    kelm::String positionUnits;
};

inline constexpr const wchar_t* CalculatedDistanceName = L"Calculated Distance";

// The maths expressions of a calculated distance. Units texts are those the channels show, or
// the settings' when they show none.
kelm::String speedDistanceExpression(const kelm::String& speedName, const kelm::String& units);
kelm::String gpsDistanceExpression(const kelm::String& longitudeName, const kelm::String& longitudeUnits,
                                   const kelm::String& latitudeName, const kelm::String& latitudeUnits,
                                   const kelm::String& validityName);

// Chooses or builds the source's distance channel and publishes it in the source's state
// (nothing is published when an unchanged calculated channel is kept). Runs without the
// source's lock except for the comparison and the publication; the answer is compiled after
// it. Null when nothing is found, or when the logged channel found has no samples.
kelm::RCPtr<LogChannel> buildDistanceChannel(LogDataSource& source, const DistanceSettings& settings);

// Two cursors over a distance channel: the first answers the time at a distance, the second
// the distance at a time, so neither disturbs the other's position. Never throws; a missing or
// cancelled channel answers 0 (or the fallback value).
class DistanceCursorPair
{
public:
    DistanceCursorPair() = default;
    DistanceCursorPair(const DistanceCursorPair&) = delete;
    DistanceCursorPair& operator=(const DistanceCursorPair&) = delete;

    // Both cursors on the channel, prepared for distances; the flag, count and fallback value
    // 0 and the bound the largest value.
    void setSource(const kelm::RCPtr<LogChannel>& channel);
    void swap(DistanceCursorPair& other) noexcept;
    const kelm::RCPtr<LogChannel>& channel() const noexcept { return m_channel; }

    // The sample position to start a search for a distance from, by the channel's position
    // index.
    std::int64_t seekGuess(double value) noexcept;
    // Linear between the samples around the distance.
    std::int64_t timeAtValue(double value) noexcept;
    // The time of the last sample before the distance is passed, without interpolation.
    std::int64_t timeAtValueStep(double value) noexcept;
    // The distance at a time; after the last sample the last distance; without samples the
    // fallback value.
    double valueAtTime(std::int64_t time) noexcept;

    bool flag = false;
    std::int64_t count = 0;
    double fallbackValue = 0.0;
    std::int64_t bound = std::numeric_limits<std::int64_t>::max();
    kelm::NumberValue value;
    std::int64_t extra = 0;

private:
    std::int64_t walk(double value, bool step);
    bool usable() const noexcept;

    ChannelSampleCursor m_first;
    ChannelSampleCursor m_second;
    kelm::RCPtr<LogChannel> m_channel;
};

} // namespace vlx
