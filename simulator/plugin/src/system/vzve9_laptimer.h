// The lap timer: a lap ends when the vehicle crosses the start/finish line, seen either as two
// GPS positions whose track crosses a short line laid across the track, or as a lap beacon. It
// keeps the last, best and running lap, their differences, the lap's average speed and a split
// every 50 m of distance compared with the same split of the last and the best lap, and marks
// each lap in the running log.
//
// Times are milliseconds of the firmware's counter; -1 inside means "none yet".
#pragma once

#include "channels/vzve9_channelsystem.h"

#include <array>
#include <cstdint>

namespace vzve9 {

class LogMemory;

class LapTimer final : public LapTimerFigures
{
public:
    static constexpr double DegreesToRadians = 0.017453292519943295;
    static constexpr double MetresPerDegreeLatitude = 111194.92665907778;
    static constexpr double LineMetresPerDegree = 1.112e5;
    static constexpr double EarthDiameter = 12742000.0;
    static constexpr double KmhPerMs = 3.6;
    static constexpr double SplitMetres = 50.0;
    static constexpr std::size_t MaxSplits = 500;
    static constexpr std::int64_t DebounceMs = 3000;
    static constexpr std::uint32_t AverageCountLimit = 0xFFFFF;
    static constexpr std::uint8_t GpsMode = 3;
    static constexpr std::uint8_t LapMarkerKind = 32;

    struct Point
    {
        double longitude = 0.0;
        double latitude = 0.0;
    };

    struct PendingLine
    {
        bool present = false;
        Point position;
        double heading = 0.0;
        std::uint32_t time = 0;
    };

    using SplitTable = std::array<std::int64_t, MaxSplits>;

    // Over the firmware's millisecond counter, which the running lap time reads.
    explicit LapTimer(const std::uint32_t& clock) noexcept;

    // The log that takes the lap markers; null drops them. The log memory is built after the
    // lap timer, so the boot hands it over once it exists.
    void setLogMemory(LogMemory* log) noexcept { m_log = log; }

    // Lays the line at the point across the heading, its ends from the width now in force.
    void defineLine(double longitude, double latitude, double heading) noexcept;

    // In beacon mode a crossing at now; in GPS mode the pending line definition. Returns now.
    std::uint32_t beacon(std::uint32_t now) noexcept;
    // A crossing of the line; one within 3000 ms of the last is ignored and the end of that
    // window is returned, otherwise t.
    std::int64_t crossing(std::int64_t t) noexcept;

    LapReading reading(std::uint8_t kind) const noexcept override;
    void reset() noexcept override;
    void speedSample(double speed, std::uint32_t time) noexcept override;
    void gpsUpdate(double longitude, double latitude, double heading, std::uint32_t time) noexcept override;
    void setPredictMode(std::uint8_t mode) noexcept override { m_mode = mode; }
    void setTrackWidth(std::int32_t width) noexcept override { m_width = width; }

    std::uint32_t laps() const noexcept { return m_laps; }
    std::uint32_t bestLapNumber() const noexcept { return m_bestLapNumber; }
    std::int64_t lastLapTime() const noexcept { return m_lastLap; }
    std::int64_t bestLapTime() const noexcept { return m_bestLap; }
    std::int64_t lapStart() const noexcept { return m_lapStart; }
    std::int64_t lastCrossing() const noexcept { return m_lastCrossing; }
    std::int64_t differenceToPrevious() const noexcept { return m_diffPrevious; }
    std::int64_t differenceToBest() const noexcept { return m_diffBest; }
    std::uint8_t mode() const noexcept { return m_mode; }
    std::int32_t trackWidth() const noexcept { return m_width; }
    double currentAverage() const noexcept { return m_average; }
    double lastAverage() const noexcept { return m_lastAverage; }
    double bestAverage() const noexcept { return m_bestAverage; }
    std::uint32_t sampleCount() const noexcept { return m_samples; }
    double distance() const noexcept { return m_distance; }
    bool lineDefined() const noexcept { return m_lineDefined; }
    Point lineEndA() const noexcept { return m_endA; }
    Point lineEndB() const noexcept { return m_endB; }
    double lineHeading() const noexcept { return m_lineHeading; }
    const PendingLine& pendingLine() const noexcept { return m_pending; }
    std::size_t splitCount() const noexcept { return m_splitCount; }
    std::size_t lastSplitCount() const noexcept { return m_lastSplitCount; }
    std::size_t bestSplitCount() const noexcept { return m_bestSplitCount; }
    const SplitTable& splits() const noexcept { return m_splits; }
    const SplitTable& lastSplits() const noexcept { return m_lastSplits; }
    const SplitTable& bestSplits() const noexcept { return m_bestSplits; }
    std::int64_t splitDifferenceToLast() const noexcept { return m_splitDiffLast; }
    std::int64_t splitDifferenceToBest() const noexcept { return m_splitDiffBest; }

    // Metres along the great circle between two positions in degrees.
    static double distanceMetres(double lat1, double lon1, double lat2, double lon2) noexcept;

private:
    void restartLap() noexcept;

    const std::uint32_t& m_clock;
    LogMemory* m_log = nullptr;

    std::uint32_t m_laps = 0;
    std::uint32_t m_bestLapNumber = 0;
    std::int64_t m_lastLap = -1;
    std::int64_t m_bestLap = -1;
    std::int64_t m_diffPrevious = 0;
    std::int64_t m_diffBest = 0;
    std::int64_t m_lapStart = -1;
    std::int64_t m_lastCrossing = 0;
    // Beacon until a lap-time channel asks for the GPS line.
    std::uint8_t m_mode = 0;
    std::int32_t m_width = 10;
    double m_average = 0.0;
    double m_lastAverage = 0.0;
    double m_bestAverage = 0.0;
    std::uint32_t m_samples = 0;

    bool m_havePrevious = false;
    Point m_previous;
    double m_previousHeading = 0.0;
    std::uint32_t m_previousTime = 0;

    Point m_linePoint;
    double m_lineHeading = 0.0;
    Point m_endA;
    Point m_endB;
    bool m_lineDefined = false;

    std::int64_t m_lastSpeedTime = -1;
    double m_distance = 0.0;
    SplitTable m_splits{};
    SplitTable m_lastSplits{};
    SplitTable m_bestSplits{};
    std::size_t m_splitCount = 0;
    std::size_t m_lastSplitCount = 0;
    std::size_t m_bestSplitCount = 0;
    std::int64_t m_splitDiffLast = 0;
    std::int64_t m_splitDiffBest = 0;

    PendingLine m_pending;
};

}   // namespace vzve9
