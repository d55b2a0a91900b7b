#include "logdata/vlx_logdatamarker.h"

#include "core/kelm_rcobject.h"

#include <gtest/gtest.h>

#include <vector>

using vlx::LogDataLap;
using vlx::LogDataLapInfo;
using vlx::LogDataMarker;
using vlx::LogDataMarkerList;

namespace {

constexpr std::uint8_t Beacon = 3;
constexpr std::uint8_t Note = 0;

LogDataMarker marker(std::int32_t id, std::int64_t time, std::uint8_t kind, bool split = false, bool enabled = true)
{
    LogDataMarker m;
    m.id = id;
    m.time = time;
    m.kind = kind;
    m.split = split;
    m.enabled = enabled;
    return m;
}

std::vector<std::int32_t> idsOf(const LogDataMarkerList& markers)
{
    std::vector<std::int32_t> ids;
    for (const LogDataMarker& m : markers)
        ids.push_back(m.id);
    return ids;
}

// A split before the first lap, a note, a disabled lap marker, two laps, a split after the last.
LogDataMarkerList session()
{
    return {
        marker(1, 50, Note, true),
        marker(2, 100, Beacon),
        marker(3, 130, Note),
        marker(4, 150, Beacon, false, false),
        marker(5, 160, Beacon, true),
        marker(6, 250, Beacon),
        marker(7, 300, Note, true),
    };
}

} // namespace

TEST(LogDataMarker, OrderTakesTheKeysInTurn)
{
    LogDataMarker a = marker(2, 10, 5);
    LogDataMarker textB = a;
    textB.text1 = L"b";
    LogDataMarker textA = a;
    textA.text1 = L"a";
    LogDataMarker disabled = a;
    disabled.enabled = false;
    LogDataMarker valued = a;
    valued.value2 = -1;

    LogDataMarkerList markers = {marker(9, 20, 0), textB, marker(2, 10, 7), marker(1, 10, 9), textA, a, disabled, valued};
    vlx::sortMarkers(markers);
    EXPECT_EQ(idsOf(markers), (std::vector<std::int32_t>{1, 2, 2, 2, 2, 2, 2, 9}));
    EXPECT_FALSE(markers[1].enabled);
    EXPECT_EQ(markers[2].value2, -1);
    EXPECT_EQ(markers[3], a);
    EXPECT_EQ(markers[4].text1, L"a");
    EXPECT_EQ(markers[5].text1, L"b");
    EXPECT_EQ(markers[6].kind, 7);
    EXPECT_FALSE(vlx::markerLess(a, a));
}

TEST(LogDataMarker, LapAndSplitTimes)
{
    LogDataMarkerList markers = session();
    markers[2].splitTime = 77;   // cleared: it is no split
    EXPECT_EQ(vlx::computeLapTimes(markers, Beacon), 250);
    const std::int64_t splitTimes[] = {0, 0, 0, 0, 60, 0, 50};
    const std::int64_t lapTimes[] = {0, 0, 0, 0, 0, 150, 0};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].splitTime, splitTimes[i]) << i;
        EXPECT_EQ(markers[i].lapTime, lapTimes[i]) << i;
    }
    LogDataMarkerList none = {marker(1, 40, Note, true)};
    EXPECT_EQ(vlx::computeLapTimes(none, Beacon), 0);
}

TEST(LogDataMarker, LapTableFromMarkers)
{
    const std::vector<LogDataLap> laps = vlx::buildLapTable(session(), Beacon, 400);
    ASSERT_EQ(laps.size(), 3u);
    // The first lap takes the split before it; the disabled lap marker neither ends a lap
    // nor clears the pending splits; splits after the last lap marker are dropped.
    EXPECT_EQ(laps[0], (LogDataLap{100, 0, 100, {50}}));
    EXPECT_EQ(laps[1], (LogDataLap{150, 100, 250, {130, 160}}));
    EXPECT_EQ(laps[2], (LogDataLap{150, 250, 400}));

    const LogDataMarkerList noLaps = {marker(1, 10, 0), marker(2, 20, 1), marker(3, 30, 2), marker(4, 40, 3)};
    EXPECT_EQ(vlx::buildLapTable(noLaps, 255, 90), (std::vector<LogDataLap>{{90, 0, 90}}));
    EXPECT_EQ(vlx::buildLapTable({}, Beacon, 0).size(), 1u);
}

TEST(LogDataLapInfo, FindAndRange)
{
    const LogDataLapInfo laps(vlx::buildLapTable(session(), Beacon, 400), 400, 4);
    EXPECT_EQ(laps.generation(), 4);
    EXPECT_EQ(laps.lapIndexAt(100), 1);
    EXPECT_EQ(laps.lapIndexAt(249), 1);
    EXPECT_EQ(laps.lapIndexAt(250), 2);
    EXPECT_EQ(laps.lapIndexAt(-5), 0);
    EXPECT_EQ(LogDataLapInfo().lapIndexAt(0), -1);

    using Range = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(laps.range(-1), Range(0, 400));
    EXPECT_EQ(laps.range(1), Range(100, 250));
    EXPECT_EQ(laps.range(3), Range(0, 0));
    EXPECT_EQ(laps.range(-2), Range(0, 0));
    const LogDataLapInfo backwards({{-10, 50, 40}}, 60);
    EXPECT_EQ(backwards.range(0), Range(40, 50));
}

TEST(LogDataMarkerInfo, StartsEmptyAndHoldsItsList)
{
    const kelm::RCPtr<vlx::LogDataMarkerInfo> empty = kelm::makeRC<vlx::LogDataMarkerInfo>();
    EXPECT_TRUE(empty->markers().empty());
    const vlx::LogDataMarkerInfo held(session());
    EXPECT_EQ(idsOf(held.markers()), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
}
