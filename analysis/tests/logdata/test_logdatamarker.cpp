/*
 * Tests the ordering of log markers, the lap and split times computed from them, the lap table
 * built from them, and lookups in that table. Most tests start from a short marker list, often the
 * shared session, and pass the kind that counts as a lap marker. computeLapTimes writes its
 * results into the list it is given, while buildLapTable returns separate laps, which
 * LogDataLapInfo then searches by time or index.
 */
#include "logdata/vlx_logdatamarker.h"

#include "core/kelm_rcobject.h"

#include <gtest/gtest.h>

#include <limits>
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

// Reduces a list to its ids so that a failed comparison shows the order at a glance.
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
    // The ids run from 1 in list order, so the marker at index i has id i + 1; the tests below
    // index by position.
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

    // Time puts id 9 last, and id puts 1 first although its kind is the highest. Among the markers
    // with id 2, kind 7 goes behind every kind 5, then the disabled one leads, then value2 of -1,
    // then the empty text before "a" and "b".
    LogDataMarkerList markers = {marker(9, 20, 0), textB, marker(2, 10, 7), marker(1, 10, 9), textA, a, disabled, valued};
    vlx::sortMarkers(markers);
    EXPECT_EQ(idsOf(markers), (std::vector<std::int32_t>{1, 2, 2, 2, 2, 2, 2, 9}));
    // The ids cannot tell the six markers with id 2 apart, so each is recognised by the field that
    // was changed.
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
    // Times count from the last enabled lap marker: the split at 160 gets 160 - 100 = 60 and the
    // one at 300 gets 300 - 250 = 50. The split at 50 has no lap marker before it and stays 0.
    const std::int64_t splitTimes[] = {0, 0, 0, 0, 60, 0, 50};
    // The first lap marker has nothing to measure from and gets 0; the one at 250 gets 250 - 100 =
    // 150, passing over the disabled marker at 150.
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
    // The last argument is the log's end, which closes the final lap: 250 to 400.
    const std::vector<LogDataLap> laps = vlx::buildLapTable(session(), Beacon, 400);
    ASSERT_EQ(laps.size(), 3u);
    // The first lap takes the split before it; the disabled lap marker neither ends a lap
    // nor clears the pending splits; splits after the last lap marker are dropped.
    EXPECT_EQ(laps[0], (LogDataLap{100, 0, 100, {50}}));
    // Here an enabled marker that ends no lap is listed as a split even without its split flag, so
    // the note at 130 stands beside the split at 160. computeLapTimes gives that same note no
    // split time.
    EXPECT_EQ(laps[1], (LogDataLap{150, 100, 250, {130, 160}}));
    EXPECT_EQ(laps[2], (LogDataLap{150, 250, 400}));

    const LogDataMarkerList noLaps = {marker(1, 10, 0), marker(2, 20, 1), marker(3, 30, 2), marker(4, 40, 3)};
    // No marker has kind 255, so a single lap spans the whole log.
    EXPECT_EQ(vlx::buildLapTable(noLaps, 255, 90), (std::vector<LogDataLap>{{90, 0, 90}}));
    EXPECT_EQ(vlx::buildLapTable({}, Beacon, 0).size(), 1u);
}

TEST(LogDataLapInfo, FindAndRange)
{
    const LogDataLapInfo laps(vlx::buildLapTable(session(), Beacon, 400), 400, 4);
    EXPECT_EQ(laps.generation(), 4);
    // A lap includes its start but not its end: 249 is still in lap 1 and 250 opens lap 2. Times
    // before the first lap fall to lap 0, and an empty table answers -1.
    EXPECT_EQ(laps.lapIndexAt(100), 1);
    EXPECT_EQ(laps.lapIndexAt(249), 1);
    EXPECT_EQ(laps.lapIndexAt(250), 2);
    EXPECT_EQ(laps.lapIndexAt(-5), 0);
    EXPECT_EQ(LogDataLapInfo().lapIndexAt(0), -1);

    using Range = std::pair<std::int64_t, std::int64_t>;
    // Index -1 stands for the whole log; other indexes outside the table give an empty range at 0.
    EXPECT_EQ(laps.range(-1), Range(0, 400));
    EXPECT_EQ(laps.range(1), Range(100, 250));
    EXPECT_EQ(laps.range(3), Range(0, 0));
    EXPECT_EQ(laps.range(-2), Range(0, 0));
    // This lap starts at 50 and ends at 40, and range returns the two in ascending order.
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

// Each key decides only when all keys before it are equal, whatever the keys after it say.
TEST(LogDataMarker, OrderKeysInTurn)
{
    using Setter = void (*)(LogDataMarker&, bool high);
    // The position in this table is the key's rank. The texts compare by character code, so "B"
    // sorts before "b" and "Z" before "a"; a comparison that ignores case would fail here.
    const Setter keys[] = {
        [](LogDataMarker& m, bool high) { m.time = high ? 5 : -5; },
        [](LogDataMarker& m, bool high) { m.id = high ? 2 : 1; },
        [](LogDataMarker& m, bool high) { m.kind = high ? 200 : 3; },
        [](LogDataMarker& m, bool high) { m.enabled = high; },
        [](LogDataMarker& m, bool high) { m.flag3 = high; },
        [](LogDataMarker& m, bool high) { m.split = high; },
        [](LogDataMarker& m, bool high) { m.value1 = high ? 1 : -1; },
        [](LogDataMarker& m, bool high) { m.value2 = high ? 1 : -1; },
        [](LogDataMarker& m, bool high) { m.text1 = high ? L"b" : L"B"; },
        [](LogDataMarker& m, bool high) { m.text2 = high ? L"a" : L"Z"; },
    };
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        LogDataMarker low;
        LogDataMarker high;
        for (std::size_t j = 0; j < std::size(keys); ++j) {
            // Equal before k, k decides, reversed after it.
            keys[j](low, j > k);
            keys[j](high, j >= k);
        }
        // The index printed on failure names the key, from 0 for the time to 9 for text2.
        EXPECT_TRUE(vlx::markerLess(low, high)) << k;
        EXPECT_FALSE(vlx::markerLess(high, low)) << k;
    }
    // The split and lap times are no keys.
    LogDataMarker a;
    LogDataMarker b;
    b.splitTime = -9;
    b.lapTime = 9;
    // With neither marker less than the other, sorting treats them as equivalent although these
    // fields differ.
    b.extra1 = 1;
    EXPECT_FALSE(vlx::markerLess(a, b));
    EXPECT_FALSE(vlx::markerLess(b, a));
}

TEST(LogDataMarker, LapAndSplitTimesOfOddLists)
{
    // A split with the beacon's kind stays a split; a disabled marker takes no time; the list is
    // read in its order, sorted or not.
    LogDataMarkerList markers = {
        marker(1, 500, Beacon),
        marker(2, 520, Beacon, true),
        marker(3, 200, Beacon),
        marker(4, 210, Note, true, false),
        marker(5, 260, Note, true),
        marker(6, 900, Beacon, false, false),
    };
    // The result is the time of the last enabled lap marker in list order, 200, not the largest
    // time, 500. It also makes the lap time negative: 200 - 500 = -300.
    EXPECT_EQ(vlx::computeLapTimes(markers, Beacon), 200);
    const std::int64_t splitTimes[] = {0, 20, 0, 0, 60, 0};
    const std::int64_t lapTimes[] = {0, 0, -300, 0, 0, 0};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].splitTime, splitTimes[i]) << i;
        EXPECT_EQ(markers[i].lapTime, lapTimes[i]) << i;
    }
    // Only disabled and split markers: no lap time, and 0 for the last lap.
    LogDataMarkerList noLaps = {marker(1, 10, Beacon, false, false), marker(2, 20, Beacon, true)};
    EXPECT_EQ(vlx::computeLapTimes(noLaps, Beacon), 0);
    EXPECT_EQ(noLaps[1].splitTime, 0);
}

TEST(LogDataMarker, LapTablesOfOddLists)
{
    // Each expected lap reads length, start, end, splits, and every row uses a log end of 100. In
    // the "in list order" row the marker at 30 closes the lap opened at 80, so its length is 30 -
    // 80 = -50.
    struct Case { const char* what; LogDataMarkerList markers; std::vector<LogDataLap> laps; } cases[] = {
        {"only splits and notes", {marker(1, 10, Note, true), marker(2, 20, Beacon, true), marker(3, 30, Note)},
         {{100, 0, 100}}},
        {"a lap at 0", {marker(1, 0, Beacon)}, {{0, 0, 0}, {100, 0, 100}}},
        {"two laps at one time", {marker(1, 40, Beacon), marker(2, 40, Beacon)}, {{40, 0, 40}, {0, 40, 40}, {60, 40, 100}}},
        {"disabled splits are not pending", {marker(1, 10, Note, true, false), marker(2, 20, Note, true), marker(3, 50, Beacon)},
         {{50, 0, 50, {20}}, {50, 50, 100}}},
        {"a split with the beacon's kind", {marker(1, 30, Beacon, true), marker(2, 60, Beacon)},
         {{60, 0, 60, {30}}, {40, 60, 100}}},
        {"in list order", {marker(1, 80, Beacon), marker(2, 20, Note), marker(3, 30, Beacon)},
         {{80, 0, 80}, {-50, 80, 30, {20}}, {70, 30, 100}}},
        {"past the log's end", {marker(1, 150, Beacon)}, {{150, 0, 150}, {-50, 150, 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::buildLapTable(c.markers, Beacon, 100), c.laps) << c.what;

    // Times at the ends of 64 bits: no overflow, the starts and ends as the markers give them.
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // Only starts and ends are compared, because the middle lap's length, Min - Max, does not fit
    // in 64 bits.
    const std::vector<LogDataLap> extreme = vlx::buildLapTable({marker(1, Max, Beacon), marker(2, Min, Beacon)}, Beacon, Max);
    ASSERT_EQ(extreme.size(), 3u);
    EXPECT_EQ(extreme[1].start, Max);
    EXPECT_EQ(extreme[1].end, Min);
    EXPECT_EQ(extreme[2].start, Min);
    EXPECT_EQ(extreme[2].end, Max);
    LogDataMarkerList times = {marker(1, Min, Beacon), marker(2, Max, Note, true), marker(3, Max, Beacon)};
    EXPECT_EQ(vlx::computeLapTimes(times, Beacon), Max);
    // Laps built from markers carry two zero fields and no split positions.
    for (const LogDataLap& lap : extreme) {
        EXPECT_EQ(lap.reserved1, 0);
        EXPECT_EQ(lap.reserved2, 0);
        EXPECT_TRUE(lap.splitPositions.empty());
    }
}

TEST(LogDataLapInfo, FindOverEqualStartsAndExtremes)
{
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const LogDataLapInfo laps(vlx::buildLapTable({marker(1, 40, Beacon), marker(2, 40, Beacon)}, Beacon, 100), 100);
    ASSERT_EQ(laps.count(), 3);
    // Laps 1 and 2 both start at 40, and the lookup takes the later one; lap 1 has no length.
    EXPECT_EQ(laps.lapIndexAt(40), 2);
    EXPECT_EQ(laps.lapIndexAt(39), 0);
    EXPECT_EQ(laps.lapIndexAt(Max), 2);
    EXPECT_EQ(laps.lapIndexAt(Min), 0);

    const LogDataLapInfo one(vlx::buildLapTable({}, Beacon, 100), 100);
    EXPECT_EQ(one.lapIndexAt(Min), 0);
    EXPECT_EQ(one.lapIndexAt(Max), 0);

    using Range = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(laps.range(2), Range(40, 100));
    EXPECT_EQ(laps.range(laps.count()), Range(0, 0));
    EXPECT_EQ(laps.range(Min), Range(0, 0));
    EXPECT_EQ(laps.range(Max), Range(0, 0));
    EXPECT_EQ(LogDataLapInfo().range(-1), Range(0, 0));
    EXPECT_EQ(LogDataLapInfo().range(0), Range(0, 0));
    // The whole-log range comes from the duration passed in, so it works without any laps.
    EXPECT_EQ(LogDataLapInfo({}, 70).range(-1), Range(0, 70));
}
