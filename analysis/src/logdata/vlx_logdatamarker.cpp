/*
 * Puts log markers in order and derives lap data from them in two independent passes. Both passes
 * walk the list front to back without sorting it, so the markers must already be in time order, as
 * sortMarkers leaves them. One writes times into the markers; the other only reads them and
 * returns laps.
 */
#include "logdata/vlx_logdatamarker.h"

#include <algorithm>
#include <tuple>

namespace vlx {

namespace {

// Times from files may lie anywhere in 64 bits: differences wrap rather than overflow.
std::int64_t since(std::int64_t time, std::int64_t earlier)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(earlier));
}

} // namespace

bool markerLess(const LogDataMarker& a, const LogDataMarker& b)
{
    const auto keys = [](const LogDataMarker& m) {
        return std::tie(m.time, m.id, m.kind, m.enabled, m.flag3, m.split, m.value1, m.value2);
    };
    if (keys(a) != keys(b))
        return keys(a) < keys(b);
    // Ordinal: code unit by code unit, no locale.
    const int first = a.text1.compare(b.text1);
    if (first != 0)
        return first < 0;
    return a.text2.compare(b.text2) < 0;
}

void sortMarkers(LogDataMarkerList& markers)
{
    // Markers that differ only in fields markerLess leaves out, such as lapTime, may end up in
    // either order.
    std::sort(markers.begin(), markers.end(), markerLess);
}

std::int64_t computeLapTimes(LogDataMarkerList& markers, std::uint8_t beacon)
{
    // A flag of its own, because 0 is also a valid lap time.
    bool lapSeen = false;
    std::int64_t lastLap = 0;
    for (LogDataMarker& marker : markers) {
        marker.splitTime = 0;
        marker.lapTime = 0;
        if (!marker.enabled)
            continue;
        if (marker.split) {
            marker.splitTime = lapSeen ? since(marker.time, lastLap) : 0;
        } else if (marker.kind == beacon) {
            // With lap markers at 10 and 30 and a split at 14, lapTime becomes 0 and 20, splitTime
            // 4.
            marker.lapTime = lapSeen ? since(marker.time, lastLap) : 0;
            lastLap = marker.time;
            lapSeen = true;
        }
    }
    return lastLap;
}

std::vector<LogDataLap> buildLapTable(const LogDataMarkerList& markers, std::uint8_t beacon, std::int64_t duration)
{
    std::vector<LogDataLap> laps;
    std::vector<std::int64_t> pending;
    // The first lap counts from 0, although computeLapTimes gives its marker 0.
    std::int64_t start = 0;
    for (const LogDataMarker& marker : markers) {
        if (!marker.enabled)
            continue;
        if (marker.split || marker.kind != beacon) {
            pending.push_back(marker.time);
            continue;
        }
        LogDataLap lap;
        lap.duration = since(marker.time, start);
        lap.start = start;
        lap.end = marker.time;
        lap.splitTimes = std::move(pending);
        // A moved-from vector has unspecified contents.
        pending.clear();
        laps.push_back(std::move(lap));
        start = marker.time;
    }
    LogDataLap last;
    last.duration = since(duration, start);
    last.start = start;
    last.end = duration;
    laps.push_back(std::move(last));
    return laps;
}

} // namespace vlx
