/*
 * Turns GPS positions, speed samples and beacon pulses into lap times, averages and splits. Both
 * ways of seeing the line, the beacon and the track intersection in gpsUpdate, end in crossing,
 * which closes the running lap and opens the next. Between crossings speedSample builds the
 * average, distance and split table that crossing then moves into the last and best figures.
 * reading picks one figure by its kind number and changes nothing.
 */
#include "system/vzve9_laptimer.h"

#include "base/vzve9_numbers.h"
#include "system/vzve9_logmemory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vzve9 {

namespace {

// Weight of a new speed sample once the count has reached its limit: 2^-20.
constexpr double SaturatedWeight = 1.0 / 1048576.0;

std::int32_t asReadingMs(std::int64_t ms) noexcept
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ms, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A lap's time, which is -1 until one was taken.
std::int32_t lapTimeMs(std::int64_t ms) noexcept
{
    return ms < 0 ? 0 : asReadingMs(ms);
}

// Zero when the two vectors are parallel, which gpsUpdate uses to rule out a track that never
// meets the line.
double cross(double ax, double ay, double bx, double by) noexcept
{
    return ax * by - ay * bx;
}

}   // namespace

// The counter is held by reference, so it must outlive the timer; the running lap in reading sees
// its value at the moment of the call.
LapTimer::LapTimer(const std::uint32_t& clock) noexcept : m_clock(clock)
{
    // The retained settings would hold a stored line and the best lap; the plug-in's store is
    // empty, so the timer starts with no line and keeps nothing back.
}

double LapTimer::distanceMetres(double lat1, double lon1, double lat2, double lon2) noexcept
{
    const double phi1 = lat1 * DegreesToRadians;
    const double phi2 = lat2 * DegreesToRadians;
    // (1 - cos d) / 2 written as sin^2(d / 2): the same value, but the cosine form rounds to 0
    // for the few centimetres between samples at a high rate, and a crossing needs that distance.
    const double halfLat = std::sin((phi2 - phi1) / 2.0);
    const double halfLon = std::sin((lon2 - lon1) * DegreesToRadians / 2.0);
    // The haversine term; the angle between the positions is 2 * asin(sqrt(a)), which is why the
    // result is scaled by the diameter and not the radius.
    const double a = halfLat * halfLat + std::cos(phi1) * std::cos(phi2) * halfLon * halfLon;
    // Rounding may carry a just above 1 or below 0; asin and sqrt are defined only inside.
    return EarthDiameter * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0)));
}

void LapTimer::defineLine(double longitude, double latitude, double heading) noexcept
{
    m_linePoint = {longitude, latitude};
    m_lineHeading = heading;
    const double width = static_cast<double>(m_width);
    // A degree of longitude shrinks with the cosine of the latitude, so the same metres need more
    // degrees: at latitude 60 the cosine is 0.5 and dx is twice its value at the equator.
    const double dx = width / (std::cos(latitude * DegreesToRadians) * MetresPerDegreeLatitude);
    const double dy = width / LineMetresPerDegree;
    if (heading == 0.0 || heading == 180.0 || heading == 360.0) {
        m_endA = {longitude - dx / 2.0, latitude};
        m_endB = {longitude + dx / 2.0, latitude};
    } else if (heading == 90.0 || heading == 270.0) {
        m_endA = {longitude, latitude - dy / 2.0};
        m_endB = {longitude, latitude + dy / 2.0};
    } else {
        // Travel along the heading is (sin t, cos t) in east and north, so (cos t, -sin t) lies at
        // right angles to it. For heading 45, end A falls north-west of the point and end B
        // south-east.
        const double t = heading * DegreesToRadians;
        m_endA = {longitude - std::cos(t) * dx, latitude + std::sin(t) * dy};
        m_endB = {longitude + std::cos(t) * dx, latitude - std::sin(t) * dy};
    }
    m_lineDefined = true;
}

std::uint32_t LapTimer::beacon(std::uint32_t now) noexcept
{
    if (m_mode != GpsMode) {
        crossing(now);
    } else if (m_havePrevious) {
        // Nothing takes this up here: the line comes from the retained settings.
        m_pending = {true, m_previous, m_previousHeading, now};
    }
    return now;
}

void LapTimer::restartLap() noexcept
{
    m_splitCount = 0;
    m_distance = 0.0;
}

// Times inside the debounce window, and times before the last crossing, change nothing. With the
// last crossing at 10000, a call at 13000 is ignored and one at 13001 counts.
std::int64_t LapTimer::crossing(std::int64_t t) noexcept
{
    if (t <= m_lastCrossing + DebounceMs)
        return m_lastCrossing + DebounceMs;
    m_lastCrossing = t;
    // The first crossing only opens a lap, as there is no start to measure from.
    if (m_lapStart < 0) {
        m_lapStart = t;
        restartLap();
        m_splitDiffLast = 0;
        m_splitDiffBest = 0;
    } else {
        const std::int64_t lapTime = t - m_lapStart;
        m_lapStart = t;
        // The differences must be taken before the last and best laps are overwritten. With a best
        // of 60000, a lap of 59500 gives a difference to best of -500 and only then becomes the
        // new best.
        m_lastAverage = m_average;
        m_diffPrevious = m_lastLap < 0 ? 0 : lapTime - m_lastLap;
        m_lastLap = lapTime;
        m_diffBest = m_bestLap < 0 ? 0 : lapTime - m_bestLap;
        ++m_laps;
        // An equal time does not replace the best lap, so the earlier lap keeps its number and
        // splits.
        const bool best = m_bestLap < 0 || lapTime < m_bestLap;
        if (best) {
            m_bestLap = lapTime;
            m_bestLapNumber = m_laps;
            m_bestAverage = m_average;
            std::copy_n(m_splits.begin(), m_splitCount, m_bestSplits.begin());
            m_bestSplitCount = m_splitCount;
        }
        // The splits have to be copied before restartLap sets their count to 0. Entries past a
        // table's count are leftovers and must not be read.
        std::copy_n(m_splits.begin(), m_splitCount, m_lastSplits.begin());
        m_lastSplitCount = m_splitCount;
        m_average = 0.0;
        m_samples = 0;
        restartLap();
    }
    if (m_log)
        m_log->markEvent(LapMarkerKind, static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, UINT32_MAX)));
    return t;
}

void LapTimer::speedSample(double speed, std::uint32_t time) noexcept
{
    // A speed that is no number would leave the lap's average and distance no number for good.
    if (!std::isfinite(speed))
        return;
    const bool running = m_lapStart >= 0;
    if (running) {
        // A running mean that needs no stored samples: after 100, a sample of 110 moves it by 10 /
        // 2 to 105. Past the count limit the weight stays fixed, so the counter cannot overflow.
        double average = m_average;
        if (m_samples == 0) {
            average = speed;
            m_samples = 1;
        } else if (m_samples < AverageCountLimit) {
            ++m_samples;
            average += (speed - average) / static_cast<double>(m_samples);
        } else {
            average += (speed - average) * SaturatedWeight;
        }
        if (std::isfinite(average))
            m_average = average;
    }
    if (running && m_lastSpeedTime >= 0) {
        // km/h divided by 3.6 is m/s, times milliseconds is millimetres, divided by 1000 is
        // metres: 100 ms at 180 km/h adds 5 m.
        const double step = static_cast<double>(static_cast<std::int64_t>(time) - m_lastSpeedTime) * (speed / KmhPerMs)
                            / 1000.0;
        if (std::isfinite(m_distance + step))
            m_distance += step;
        // The next split is due beyond (count + 1) * 50 m, and one sample stores at most one
        // split. After a jump from 40 m to 120 m, the split for 50 m is stored now and the one for
        // 100 m at the next sample.
        if (m_splitCount < MaxSplits
            && m_distance > static_cast<double>(m_splitCount) * SplitMetres + SplitMetres) {
            const std::int64_t split = static_cast<std::int64_t>(time) - m_lapStart;
            // Compared at the same index before the count moves on. Where the other lap has no
            // such split, the earlier difference stands.
            if (m_splitCount < m_lastSplitCount)
                m_splitDiffLast = split - m_lastSplits[m_splitCount];
            if (m_splitCount < m_bestSplitCount)
                m_splitDiffBest = split - m_bestSplits[m_splitCount];
            m_splits[m_splitCount++] = split;
        }
    }
    // Kept up to date even with no lap running, so the first sample after the start has an
    // interval to measure.
    m_lastSpeedTime = time;
}

void LapTimer::gpsUpdate(double longitude, double latitude, double heading, std::uint32_t time) noexcept
{
    if (m_mode == GpsMode && m_lineDefined && m_havePrevious
        && (m_previous.longitude != longitude || m_previous.latitude != latitude)) {
        // The angle between the headings, folded into 0 to 180: 350 against 10 gives 180 - |340 -
        // 180| = 20. Passing the line the opposite way gives 90 or more and does not count.
        const double difference = 180.0 - std::fabs(std::fabs(m_lineHeading - heading) - 180.0);
        if (difference < 90.0) {
            const double rx = longitude - m_previous.longitude;
            const double ry = latitude - m_previous.latitude;
            const double sx = m_endB.longitude - m_endA.longitude;
            const double sy = m_endB.latitude - m_endA.latitude;
            const double denominator = cross(rx, ry, sx, sy);
            const double qx = m_endA.longitude - m_previous.longitude;
            const double qy = m_endA.latitude - m_previous.latitude;
            if (denominator != 0.0 && std::isfinite(denominator)) {
                // Solves previous + s * r = endA + u * line. s is the fraction along the track
                // step and u the fraction along the line, so both must lie in 0 to 1 for the two
                // segments to meet.
                const double s = cross(qx, qy, sx, sy) / denominator;
                const double u = cross(qx, qy, rx, ry) / denominator;
                if (s >= 0.0 && s <= 1.0 && u >= 0.0 && u <= 1.0) {
                    const double px = m_previous.longitude + s * rx;
                    const double py = m_previous.latitude + s * ry;
                    // distanceMetres takes latitude first, while Point and gpsUpdate put longitude
                    // first.
                    const double whole = distanceMetres(m_previous.latitude, m_previous.longitude, latitude, longitude);
                    const double part = distanceMetres(m_previous.latitude, m_previous.longitude, py, px);
                    if (whole > 0.0 && std::isfinite(whole) && std::isfinite(part)) {
                        const double elapsed = static_cast<double>(static_cast<std::int64_t>(time)
                                                                   - static_cast<std::int64_t>(m_previousTime));
                        const double at = static_cast<double>(m_previousTime) + part * elapsed / whole;
                        crossing(truncateSaturating<std::int64_t>(at));
                    }
                }
            }
        }
    }
    // Stored in beacon mode too, so beacon and a later change to GPS mode have a position to start
    // from. It must follow the test above, which needs the older position.
    m_previous = {longitude, latitude};
    m_previousHeading = heading;
    m_previousTime = time;
    m_havePrevious = true;
}

void LapTimer::reset() noexcept
{
    // The last crossing stays, so a beacon just after a reset is still taken as the same pass.
    m_laps = 0;
    m_bestLapNumber = 0;
    m_lastLap = -1;
    m_bestLap = -1;
    // With no start time, the next accepted crossing opens a lap instead of ending one.
    m_lapStart = -1;
    m_diffPrevious = 0;
    m_diffBest = 0;
    m_average = 0.0;
    m_lastAverage = 0.0;
    m_bestAverage = 0.0;
    m_samples = 0;
    m_distance = 0.0;
    m_splitCount = 0;
    m_lastSplitCount = 0;
    m_bestSplitCount = 0;
    m_splitDiffLast = 0;
    m_splitDiffBest = 0;
}

LapReading LapTimer::reading(std::uint8_t kind) const noexcept
{
    switch (kind) {
    case 0:
        return {lapTimeMs(m_lastLap), static_cast<double>(m_laps)};
    case 1:
        return {lapTimeMs(m_bestLap), static_cast<double>(m_bestLapNumber)};
    case 2: {
        if (m_lapStart < 0)
            return {};
        const std::int64_t elapsed = static_cast<std::int64_t>(m_clock) - m_lapStart;
        // For the first 3000 ms of a new lap the finished lap's time stays on show, while the lap
        // number already counts the new one.
        const std::int64_t shown = elapsed < DebounceMs && m_lastLap >= 0 ? m_lastLap : elapsed;
        return {asReadingMs(shown), static_cast<double>(m_laps) + 1.0};
    }
    case 4:
        return {asReadingMs(m_diffBest), 0.0};
    case 5:
        return {asReadingMs(m_diffPrevious), 0.0};
    case 7:
        // A forecast of the running lap: a best of 60000 with the latest split 200 ms ahead gives
        // 59800.
        return {m_bestLap < 0 ? 0 : asReadingMs(m_bestLap + m_splitDiffBest), 0.0};
    case 8:
        return {asReadingMs(m_splitDiffBest), 0.0};
    case 9:
        return {asReadingMs(m_splitDiffLast), 0.0};
    case 10:
        return {0, m_lastAverage};
    case 11:
        return {0, m_bestAverage};
    default:
        return {};
    }
}

}   // namespace vzve9
