// Markers of a log (lap beacons, splits, notes), the counted marker snapshot a data source
// publishes, their order, the lap and split times computed on them, and the lap table cut
// from them.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "logdata/vlx_logdatasource.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace vlx {

// Times in nanoseconds from the start of the log.
struct LogDataMarker
{
    std::int32_t id = 0;
    std::int64_t time = 0;
    std::uint8_t kind = 0;          // a lap marker when it equals the lap-start beacon
    bool enabled = true;            // disabled markers take part in no computation
    bool flag3 = false;             // kept and compared, read by nothing here
    bool split = false;             // a split inside a lap, never a lap marker
    kelm::String text1;
    kelm::String text2;
    std::int64_t value1 = 0;
    std::int64_t value2 = 0;
    std::int64_t splitTime = 0;     // split marker: since the last lap marker before it
    std::int64_t lapTime = 0;       // lap marker: since the lap marker before it
    // Carried with the record; nothing here reads them.
    std::int64_t extra1 = 0;
    std::int64_t extra2 = 0;
    std::array<std::uint8_t, 16> extraBytes{};
    std::int64_t extra3 = 0;

    bool operator==(const LogDataMarker&) const = default;
};

using LogDataMarkerList = std::deque<LogDataMarker>;

// The marker order: time, id, kind, enabled, flag3, split, value1, value2, text1, text2, each
// ascending; texts compared ordinally.
bool markerLess(const LogDataMarker& a, const LogDataMarker& b);
void sortMarkers(LogDataMarkerList& markers);

// Sets the split and lap times of every marker, in list order, and answers the time of the
// last lap marker (0 without one).
std::int64_t computeLapTimes(LogDataMarkerList& markers, std::uint8_t beacon);

// Every enabled lap marker ends a lap that takes the split times since the previous one; the
// final lap runs to the log's duration without split times. No lap marker: one lap of the log.
std::vector<LogDataLap> buildLapTable(const LogDataMarkerList& markers, std::uint8_t beacon, std::int64_t duration);

// A data source's markers; once published never changed: a change publishes a new one.
class LogDataMarkerInfo : public kelm::RCObject
{
public:
    LogDataMarkerInfo() = default;
    explicit LogDataMarkerInfo(LogDataMarkerList markers) : m_markers(std::move(markers)) {}

    const LogDataMarkerList& markers() const noexcept { return m_markers; }
    LogDataMarkerList& markers() noexcept { return m_markers; }

private:
    LogDataMarkerList m_markers;
};

} // namespace vlx
