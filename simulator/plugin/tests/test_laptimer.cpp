// The lap timer as a plain object on a hand-driven clock: beacon laps with their differences and
// the crossing guard, the running time, the 50 m splits against the last and the best lap, GPS
// positions across a defined line at several headings, and the lap markers in a running log.
#include "systemchannels_fixture.h"

#include "system/vzve9_datamgr.h"
#include "system/vzve9_flashdevice.h"
#include "system/vzve9_laptimer.h"
#include "system/vzve9_logmemory.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vzve9::LapTimer;

struct Reading
{
    std::int32_t ms;
    double number;
    friend bool operator==(const Reading&, const Reading&) = default;
};

Reading read(const LapTimer& timer, std::uint8_t kind)
{
    const vzve9::LapReading r = timer.reading(kind);
    return {r.ms, r.number};
}

class LapTimerTest : public testing::Test
{
protected:
    std::uint32_t clock = 0;
    LapTimer timer{clock};

    // Speed samples every `step` ms at `kmh` from `from` up to (not including) `to`.
    void drive(double kmh, std::uint32_t from, std::uint32_t to, std::uint32_t step = 100)
    {
        for (std::uint32_t t = from; t < to; t += step)
            timer.speedSample(kmh, t);
    }
};

TEST_F(LapTimerTest, BeaconLapsKeepLastBestAndTheirDifferences)
{
    EXPECT_EQ(timer.mode(), 0);
    // Within 3000 ms of boot the guard takes the first beacon as the boot's own crossing.
    timer.beacon(2999);
    EXPECT_EQ(timer.lapStart(), -1);

    timer.beacon(10000);
    EXPECT_EQ(timer.lapStart(), 10000);
    EXPECT_EQ(read(timer, 0), (Reading{0, 0}));
    EXPECT_EQ(read(timer, 1), (Reading{0, 0}));

    timer.beacon(75432);
    EXPECT_EQ(read(timer, 0), (Reading{65432, 1}));
    EXPECT_EQ(read(timer, 1), (Reading{65432, 1}));

    // A beacon inside the guard changes nothing and names the end of the guard.
    EXPECT_EQ(timer.crossing(78432), 78432);
    EXPECT_EQ(timer.laps(), 1u);

    timer.beacon(145432);   // a lap of 70000
    EXPECT_EQ(read(timer, 0), (Reading{70000, 2}));
    EXPECT_EQ(read(timer, 1), (Reading{65432, 1}));
    EXPECT_EQ(read(timer, 4).ms, 70000 - 65432);
    EXPECT_EQ(read(timer, 5).ms, 70000 - 65432);

    timer.beacon(205432);   // a lap of 60000: the new best, faster than the previous
    EXPECT_EQ(read(timer, 1), (Reading{60000, 3}));
    EXPECT_EQ(read(timer, 4).ms, 60000 - 65432);
    EXPECT_EQ(read(timer, 5).ms, 60000 - 70000);

    timer.reset();
    EXPECT_EQ(read(timer, 0), (Reading{0, 0}));
    EXPECT_EQ(read(timer, 1), (Reading{0, 0}));
    EXPECT_EQ(read(timer, 2), (Reading{0, 0}));
    EXPECT_EQ(read(timer, 4).ms, 0);
    // The guard outlives the reset: the same pass of the beacon is not a new lap start.
    timer.beacon(207000);
    EXPECT_EQ(timer.lapStart(), -1);
    timer.beacon(208433);
    EXPECT_EQ(timer.lapStart(), 208433);
    EXPECT_EQ(timer.laps(), 0u);
}

TEST_F(LapTimerTest, GuardIsExactlyThreeSecondsAfterTheLastCrossing)
{
    timer.beacon(10000);
    timer.beacon(12500);
    timer.beacon(13000);
    EXPECT_EQ(timer.laps(), 0u);
    timer.beacon(13001);
    EXPECT_EQ(timer.laps(), 1u);
    EXPECT_EQ(timer.lastLapTime(), 3001);
}

TEST_F(LapTimerTest, RunningTimeShowsTheLastLapForThreeSecondsAfterACrossing)
{
    clock = 50000;
    EXPECT_EQ(read(timer, 2), (Reading{0, 0}));
    timer.beacon(10000);
    // The first lap has no last lap to show.
    clock = 11500;
    EXPECT_EQ(read(timer, 2), (Reading{1500, 1}));
    timer.beacon(70000);
    const struct
    {
        std::uint32_t now;
        Reading shown;
    } cases[] = {{70000, {60000, 2}}, {71500, {60000, 2}}, {72999, {60000, 2}}, {73000, {3000, 2}},
                 {95000, {25000, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        clock = c.now;
        EXPECT_EQ(read(timer, 2), c.shown);
    }
    EXPECT_EQ(read(timer, 3), (Reading{0, 0}));
}

TEST_F(LapTimerTest, AverageSpeedOfEachLapAndOfTheBest)
{
    timer.speedSample(500, 1000);   // before any lap: no average
    timer.beacon(10000);
    drive(100, 10000, 20000);
    drive(200, 20000, 30000);
    timer.beacon(30000);
    EXPECT_NEAR(read(timer, 10).number, 150, 1e-9);
    EXPECT_NEAR(read(timer, 11).number, 150, 1e-9);
    EXPECT_EQ(read(timer, 10).ms, 0);
    drive(50, 30000, 60000);
    timer.beacon(60000);   // slower: the best keeps its average
    EXPECT_NEAR(read(timer, 10).number, 50, 1e-9);
    EXPECT_NEAR(read(timer, 11).number, 150, 1e-9);
}

TEST_F(LapTimerTest, SplitsEveryFiftyMetresAgainstTheLastAndTheBestLap)
{
    // 36 km/h is 10 m/s: a split every 5 s. A sample lands at the start of the lap.
    timer.beacon(10000);
    drive(36, 10000, 40200);
    EXPECT_EQ(timer.splitCount(), 6u);
    EXPECT_EQ(timer.splits()[0], 5100);
    EXPECT_EQ(timer.splits()[5], 30100);
    timer.beacon(40200);
    ASSERT_EQ(timer.lastSplitCount(), 6u);
    ASSERT_EQ(timer.bestSplitCount(), 6u);
    EXPECT_EQ(timer.splitCount(), 0u);
    EXPECT_DOUBLE_EQ(timer.distance(), 0.0);

    // Faster (72 km/h): every split comes earlier than on the last and the best lap.
    timer.speedSample(72, 40200);
    for (std::uint32_t t = 40300; t < 65000; t += 100) {
        const std::size_t before = timer.splitCount();
        timer.speedSample(72, t);
        if (timer.splitCount() != before && before < timer.lastSplitCount()) {
            const std::size_t n = before;
            SCOPED_TRACE(n);
            EXPECT_LT(timer.splitDifferenceToLast(), 0);
            EXPECT_EQ(timer.splitDifferenceToLast(), timer.splits()[n] - timer.lastSplits()[n]);
            EXPECT_EQ(timer.splitDifferenceToBest(), timer.splitDifferenceToLast());
            EXPECT_EQ(read(timer, 9).ms, timer.splitDifferenceToLast());
            EXPECT_EQ(read(timer, 8).ms, timer.splitDifferenceToBest());
            EXPECT_EQ(read(timer, 7).ms, 30200 + timer.splitDifferenceToBest());
        }
    }
    // Six splits have a counterpart; the later ones leave the differences where they were.
    EXPECT_GT(timer.splitCount(), 6u);
    timer.beacon(66000);   // the faster lap is the new best, with its own splits
    EXPECT_EQ(timer.bestLapNumber(), 2u);
    EXPECT_EQ(timer.bestSplitCount(), timer.lastSplitCount());
    EXPECT_GT(timer.bestSplitCount(), 6u);
    const std::int64_t firstBestSplit = timer.bestSplits()[0];

    // A slow third lap: later than the last and the best; the best's splits stay lap 2's.
    timer.speedSample(18, 66000);
    drive(18, 66100, 90000);
    EXPECT_GT(timer.splitDifferenceToLast(), 0);
    EXPECT_GT(timer.splitDifferenceToBest(), 0);
    timer.beacon(200000);
    EXPECT_EQ(timer.bestLapNumber(), 2u);
    EXPECT_EQ(timer.bestSplits()[0], firstBestSplit);
    EXPECT_NE(timer.lastSplits()[0], firstBestSplit);
}

TEST_F(LapTimerTest, NoMoreThanFiveHundredSplitsInALap)
{
    timer.beacon(10000);
    // 1000 km/h with samples 1 s apart: 277 m each, still one split per sample at most.
    for (std::uint32_t t = 10000; t < 10000 + 1000 * 1000; t += 1000)
        timer.speedSample(1000, t);
    EXPECT_EQ(timer.splitCount(), LapTimer::MaxSplits);
    timer.beacon(2000000);
    EXPECT_EQ(timer.lastSplitCount(), LapTimer::MaxSplits);
}

TEST_F(LapTimerTest, LineEndsFollowTheHeading)
{
    const double lat = 50.0;
    const double dx = 10.0 / (std::cos(lat * LapTimer::DegreesToRadians) * LapTimer::MetresPerDegreeLatitude);
    const double dy = 10.0 / LapTimer::LineMetresPerDegree;
    const double r45 = 45.0 * LapTimer::DegreesToRadians;
    const struct
    {
        double heading;
        LapTimer::Point a, b;
    } cases[] = {
        {0, {7 - dx / 2, lat}, {7 + dx / 2, lat}},
        {180, {7 - dx / 2, lat}, {7 + dx / 2, lat}},
        {360, {7 - dx / 2, lat}, {7 + dx / 2, lat}},
        {90, {7, lat - dy / 2}, {7, lat + dy / 2}},
        {270, {7, lat - dy / 2}, {7, lat + dy / 2}},
        {45, {7 - std::cos(r45) * dx, lat + std::sin(r45) * dy}, {7 + std::cos(r45) * dx, lat - std::sin(r45) * dy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        timer.defineLine(7, lat, c.heading);
        EXPECT_TRUE(timer.lineDefined());
        EXPECT_DOUBLE_EQ(timer.lineEndA().longitude, c.a.longitude);
        EXPECT_DOUBLE_EQ(timer.lineEndA().latitude, c.a.latitude);
        EXPECT_DOUBLE_EQ(timer.lineEndB().longitude, c.b.longitude);
        EXPECT_DOUBLE_EQ(timer.lineEndB().latitude, c.b.latitude);
    }
}

// One degree of latitude is about 111 km: 0.0001 degree is about 11 m.
constexpr double Step = 0.0001;

TEST_F(LapTimerTest, PositionsCrossTheLineOnlyInItsDirection)
{
    // A line across a northbound track at (7, 50): an east-west line, 10 m wide.
    const double lat = 50.0, lon = 7.0;
    const struct
    {
        const char* what;
        double heading;
        double fromLon, fromLat, toLon, toLat;
        bool crosses;
    } cases[] = {
        {"northbound across, a quarter before", 0, lon, lat - Step / 4, lon, lat + 3 * Step / 4, true},
        {"heading 80, still across", 80, lon, lat - Step / 2, lon, lat + Step / 2, true},
        // 3 cm: the distance between samples at 1 kHz must not round to nothing.
        {"centimetres apart", 0, lon, lat - 1e-7, lon, lat + 2e-7, true},
        {"southbound", 180, lon, lat + Step / 2, lon, lat - Step / 2, false},
        {"heading 90: a right angle is not the line's direction", 90, lon, lat - Step / 2, lon, lat + Step / 2,
         false},
        {"parallel to the line", 0, lon - Step, lat, lon + Step, lat, false},
        {"ending short of it", 0, lon, lat - Step, lon, lat - Step / 10, false},
        {"beside the line's end", 0, lon + Step, lat - Step, lon + Step, lat + Step, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t clock0 = 0;
        LapTimer t(clock0);
        t.setPredictMode(3);
        t.defineLine(lon, lat, 0);
        t.gpsUpdate(c.fromLon, c.fromLat, c.heading, 20000);
        t.gpsUpdate(c.toLon, c.toLat, c.heading, 21000);
        EXPECT_EQ(t.lapStart() >= 0, c.crosses);
        if (c.crosses && c.fromLat == lat - Step / 4) {
            // A quarter of the movement lies before the line: a quarter of the 1000 ms.
            EXPECT_NEAR(static_cast<double>(t.lapStart()), 20250, 1);
        }
    }
}

TEST_F(LapTimerTest, DiagonalLineIsCrossedOnceAndInBeaconModePositionsCrossNothing)
{
    timer.setPredictMode(3);
    timer.defineLine(7, 50, 45);
    // Moving north-east through the point, in several steps: one crossing only.
    std::uint32_t t = 10000;
    for (double d = -2 * Step; d <= 2 * Step; d += Step / 2, t += 500)
        timer.gpsUpdate(7 + d, 50 + d, 45, t);
    EXPECT_GE(timer.lapStart(), 0);
    EXPECT_EQ(timer.laps(), 0u);
    // Back to the start south-west, against the line's direction: no crossing.
    t += 5000;
    timer.gpsUpdate(7 - 2 * Step, 50 - 2 * Step, 225, t);
    EXPECT_EQ(timer.laps(), 0u);
    // The same way again: the line's direction, so a lap closes.
    t += 500;
    for (double d = -2 * Step; d <= 2 * Step; d += Step / 2, t += 500)
        timer.gpsUpdate(7 + d, 50 + d, 45, t);
    EXPECT_EQ(timer.laps(), 1u);

    std::uint32_t clock1 = 0;
    LapTimer beaconMode(clock1);
    beaconMode.defineLine(7, 50, 0);
    beaconMode.gpsUpdate(7, 50 - Step, 0, 20000);
    beaconMode.gpsUpdate(7, 50 + Step, 0, 21000);
    EXPECT_EQ(beaconMode.lapStart(), -1);
}

TEST_F(LapTimerTest, BeaconInGpsModeRecordsThePendingLineAndTimesNoLap)
{
    timer.setPredictMode(3);
    timer.beacon(10000);   // no position yet: nothing
    EXPECT_FALSE(timer.pendingLine().present);
    timer.gpsUpdate(8.5, 47.25, 123, 11000);
    EXPECT_EQ(timer.beacon(20000), 20000u);
    EXPECT_TRUE(timer.pendingLine().present);
    EXPECT_EQ(timer.pendingLine().position.longitude, 8.5);
    EXPECT_EQ(timer.pendingLine().position.latitude, 47.25);
    EXPECT_EQ(timer.pendingLine().heading, 123);
    EXPECT_EQ(timer.pendingLine().time, 20000u);
    EXPECT_EQ(timer.lapStart(), -1);
    EXPECT_FALSE(timer.lineDefined());
}

TEST_F(LapTimerTest, HostileSamplesLeaveEveryReadingFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    timer.setPredictMode(3);
    timer.setTrackWidth(0);
    timer.defineLine(7, 90, 33);   // zero width at the pole: a line of no length
    timer.beacon(0);
    timer.crossing(5000);
    for (const double v : {nan, inf, -inf, 1e308, -1e308, 0.0, 5e-324}) {
        timer.speedSample(v, 6000);
        timer.speedSample(v, 6000);
        timer.gpsUpdate(v, v, v, 7000);
        timer.gpsUpdate(7, 90, v, 7000);
    }
    timer.crossing(20000);
    for (std::uint8_t kind = 0; kind < 16; ++kind) {
        SCOPED_TRACE(int{kind});
        EXPECT_TRUE(std::isfinite(timer.reading(kind).number));
    }
    EXPECT_TRUE(std::isfinite(timer.distance()));
}

TEST(LapTimerLog, EachLapMarksAnEventInTheRunningLog)
{
    vzve9::FlashDevice flash;
    vzve9::SystemState state;
    vzve9::DataMgr data;
    systemtest::FakeSerialSource serial;
    vzve9::LogMemory log(flash, &data, &serial, state);
    const std::uint16_t codes[] = {0x0700, 0xFFFF};
    log.setCodeList(codes, sizeof codes);
    log.setInterval(1000);
    state.millisecondCounter = 5000;
    log.start();
    log.tick(5000);
    const std::uint32_t startEvents = log.buffer(0).eventBytes;

    LapTimer timer(state.millisecondCounter);
    timer.crossing(8000);   // no log yet: the marker is dropped
    log.tick(8001);
    EXPECT_EQ(log.buffer(0).eventBytes, startEvents);

    timer.setLogMemory(&log);
    timer.crossing(12000);
    timer.crossing(19500);
    log.tick(19501);
    // Only one event waits at a time; the later crossing's marker is the one written.
    ASSERT_EQ(log.buffer(0).eventBytes, startEvents + vzve9::LogMemory::EventBytes);
    const std::uint8_t* record = log.buffer(0).events.data() + startEvents;
    EXPECT_EQ(record[0], LapTimer::LapMarkerKind);
    const std::uint32_t since = record[8] | record[9] << 8 | record[10] << 16 | std::uint32_t{record[11]} << 24;
    EXPECT_EQ(since, 19500u - 5000u);
    timer.crossing(30000);
    log.tick(30001);
    EXPECT_EQ(log.buffer(0).eventBytes, startEvents + 2 * vzve9::LogMemory::EventBytes);
}

}   // namespace
