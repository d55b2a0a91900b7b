// What the loader thread computes for the analysis views: data requests over the distance,
// maths sets, pending markers with the lap table, and the values at the cursors.
#include "logfiles/test_logfilefixture.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatamarker.h"
#include "maths/machine/vlx_mathlibrary.h"
#include "support/memoryfilesource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <span>
#include <thread>

using namespace logfiletest;
using vlx::CursorDefinition;
using vlx::CursorSettings;
using vlx::LogFile;

namespace {

// Times here are 64-bit counts in which a millisecond is 1,000,000, so a position or offset is
// written as a number times Ms, as in 150 * Ms.
constexpr std::int64_t Ms = 1'000'000;

// The distance of smallLog at a time on its 10 ms grid: 1 + 2 per sample.
double distanceAt(std::int64_t time)
{
    // The division is done in double, so a time between samples gives the value on the straight
    // line: 100 ms is sample 10 and gives 21, 125 ms gives 26.
    return 1.0 + 2.0 * static_cast<double>(time) / (10.0 * Ms);
}

// Builds the description of a maths channel that the library takes. Each call makes its own
// object, so two channels never share one record. OwnRate and extraFlags are added to the flags a
// new record starts with, which stay set, and the width of 8 bytes has to match the 64-bit real
// type.
std::shared_ptr<vlx::LogChannelInfo> mathsInfo(const wchar_t* name, const wchar_t* expression,
                                               std::uint32_t extraFlags = 0)
{
    auto info = std::make_shared<vlx::LogChannelInfo>();
    info->name = name;
    info->script = expression;
    info->flags |= vlx::LogChannelInfo::OwnRate | extraFlags;
    info->rawType = vlx::LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    return info;
}

// Opens a log over a known ramp and gives the tests two helpers for cursor results. Since distance
// and level rise by a fixed step per 10 ms sample, expected values can be worked out by hand:
// distance grows by 2 and level by 1.
class LogFileWorkTest : public LogFileTest
{
protected:
    // smallLog loaded with "Distance" as its distance, its first cursor results delivered.
    LogFile& openWithDistance(Recorder& recorder, stftest::StfBuilder builder = smallLog(),
                              vlx::LogFileOptions options = {})
    {
        // The distance settings follow straight after the open and before any wait, as the
        // distance channel checked at the end is found through the name given here.
        LogFile& file = open(saveStf(builder, "work.stf"), recorder, std::move(options));
        vlx::DistanceSettings settings;
        settings.distanceNames = {L"Distance"};
        settings.distanceUnits = L"m";
        file.setDistanceSettings(settings);
        // The function returns a reference, so it can use EXPECT but not ASSERT, which needs a
        // void function. A failed load is recorded and the test still goes on with the file. The
        // signals awaited below come before any count a test takes as its baseline.
        EXPECT_TRUE(waitLoaded(recorder));
        EXPECT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
        EXPECT_TRUE(waitFor(recorder, "DistanceScaleChanged"));
        EXPECT_TRUE(waitFor(recorder, "LapDataChanged"));
        EXPECT_NE(file.dataSource()->distanceChannelOf(), nullptr);
        return file;
    }

    // The results of a new set of cursors, once the loader has delivered them.
    vlx::CursorResults cursorsAt(LogFile& file, Recorder& recorder, const CursorSettings& settings,
                                 std::vector<CursorDefinition> definitions)
    {
        // Keys tell these results from those of earlier cursors still on their way.
        std::vector<std::int32_t> keys;
        // The keys are kept in the order of the definitions and compared as a whole list, so
        // number and order of the results must match too. Results with the same keys as the call
        // before can't be told apart this way: successive calls in one test need new keys.
        for (const auto& definition : definitions)
            keys.push_back(definition.key);
        // Taken before either setter runs, so that a signal caused by the first of them counts as
        // new. That one may still carry the old cursors, which is why the wait also looks at the
        // keys.
        const int before = recorder.count("CursorData");
        file.setCursorSettings(settings);
        file.setCursorDefinitions(std::move(definitions));
        // Both conditions are needed. With an empty list of definitions the keys can match at
        // once, and then only the higher count shows that a new delivery took place.
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] {
            std::vector<std::int32_t> published;
            for (const auto& result : file.cursorResults().results)
                published.push_back(result.key);
            return recorder.count("CursorData") > before && published == keys;
        }));
        return file.cursorResults();
    }

    // Looks for the first record with this channel name. The pointer leads into the result passed
    // in, so that result must outlive it, and it is null when no record has the name; callers
    // check this before they read through it.
    static const vlx::CursorValue* valueOf(const vlx::CursorResult& result, const wchar_t* name)
    {
        for (const auto& value : result.values)
            if (value.channelName == kelm::String(name))
                return &value;
        return nullptr;
    }
};

// --- Requests -------------------------------------------------------------------------------

TEST_F(LogFileWorkTest, RequestsComeBackThroughTheirFuturesOnTheGuiThread)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    int answered = 0;
    vlx::LogDataRequestResult distance;
    vlx::LogDataRequestResult byTime;
    vlx::LogDataRequestResult byDistance;
    const auto gui = std::this_thread::get_id();
    // Makes the answer function for one request: it stores the result in the given variable and
    // counts. As all three share the count, the wait below ends once every answer is in, in
    // whatever order they come.
    auto keep = [&](vlx::LogDataRequestResult& into) {
        return [&, gui](const vlx::LogDataRequestResult& result) {
            EXPECT_EQ(std::this_thread::get_id(), gui);
            into = result;
            ++answered;
        };
    };
    // The three handles are kept to the end of the test. Letting one go before its answer would
    // keep its function from being called, as the next test shows.
    const auto a = file.requestDistance(50 * Ms, 150 * Ms, keep(distance));
    // Given high to low: the answers come low to high.
    const auto b = file.requestTimeRangeToDistances(100 * Ms, 200 * Ms, 50 * Ms, keep(byTime));
    // Works from the distance at 100 ms, which is 21. Adding 20 gives 41, sample 20, so 200 ms;
    // taking off 10 gives 11, sample 5, so 50 ms. The offsets are given high to low here as well.
    const auto c = file.requestDistanceRangeToTimes(100 * Ms, 20.0, -10.0, keep(byDistance));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return answered == 3; }));
    EXPECT_DOUBLE_EQ(distance.distance, distanceAt(150 * Ms) - distanceAt(50 * Ms));
    // The values are relative to the first time given, so one before it is negative: 11 - 21 = -10
    // at 50 ms and 41 - 21 = 20 at 200 ms.
    EXPECT_DOUBLE_EQ(byTime.distances[0], distanceAt(50 * Ms) - distanceAt(100 * Ms));
    EXPECT_DOUBLE_EQ(byTime.distances[1], distanceAt(200 * Ms) - distanceAt(100 * Ms));
    EXPECT_EQ(byDistance.times[0], 50 * Ms);
    EXPECT_EQ(byDistance.times[1], 200 * Ms);
    EXPECT_TRUE(a.future()->isCompleted());
}

TEST_F(LogFileWorkTest, ACancelledRequestCompletesWithoutItsFunctionAndADroppedOneIsFreed)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    int called = 0;
    // The cancelled request keeps its handle, so its future can be examined afterwards. The
    // dropped one has no handle left to ask, and only the untouched counter speaks for it.
    auto cancelled = file.requestDistance(0, 100 * Ms, [&](const auto&) { ++called; });
    file.cancelRequest(cancelled.future());
    auto dropped = file.requestDistance(0, 100 * Ms, [&](const auto&) { ++called; });
    dropped.reset();
    bool last = false;
    // Serves as a fence: it is asked last, and the test relies on its answer coming after the
    // point where the two earlier ones would have been answered. Without it a count of 0 could
    // just mean that nothing had run yet.
    const auto after = file.requestDistance(0, 10 * Ms, [&](const auto&) { last = true; });
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return last; }));
    // Cancelling also completes the future, so completion alone doesn't mean that there is a
    // result; isCancelled tells the two apart.
    EXPECT_TRUE(cancelled.future()->isCompleted());
    EXPECT_TRUE(cancelled.future()->isCancelled());
    EXPECT_EQ(called, 0);
}

// A view may keep its handles after its log file went: queued, completed or never answered,
// letting them go then touches nothing of the file.
TEST_F(LogFileWorkTest, HandlesThatOutliveTheirFileCanBeCopiedAndLetGo)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    bool answered = false;
    const auto done = file.requestDistance(0, 10 * Ms, [&](const auto&) { answered = true; });
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return answered; }));
    // No events run between this request and the end of the file, so its answer can't be delivered
    // in between.
    auto queued = file.requestDistance(0, 100 * Ms, [](const auto&) { ADD_FAILURE() << "ran after its file went"; });
    auto copy = done;
    // The fixture's list holds the file, and this lets it go. The reference named file must not be
    // used from here on; only the handles and their copies remain.
    m_files.back() = nullptr;
    // Runs whatever was still posted for the GUI thread, so that an answer arriving late would
    // call the function above and fail the test.
    testsupport::runPendingEvents();
    EXPECT_EQ(queued.future(), nullptr);
    // Copying, resetting and assigning are each tried after the file went, as each changes who
    // holds the request. The last assignment puts an empty handle over the copy of the completed
    // one, which must let go of it and test as false.
    auto again = queued;
    queued.reset();
    again.reset();
    copy = again;
    EXPECT_FALSE(copy);
}

// A view that lets its handle go and asks again from inside the answer, in either order.
TEST_F(LogFileWorkTest, AnAnswerMayLetItsHandleGoAndAskAgain)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    for (const bool resetFirst : {true, false}) {
        SCOPED_TRACE(resetFirst ? "reset, then ask" : "ask, then reset");
        vlx::LogDataRequestHandle held;
        vlx::LogDataRequestHandle next;
        // A negative start value marks that the second answer is missing. The real one is 5 - 1 =
        // 4, so the wait for a value of at least 0 can't end early.
        double second = -1.0;
        // The answer comes from the event loop, so held is already assigned when the function
        // runs. It then resets the handle of the very request that is being answered, while its
        // own captures are still in use: the request must keep the function alive until it
        // returns.
        held = file.requestDistance(0, 10 * Ms, [&](const vlx::LogDataRequestResult&) {
            auto ask = [&] {
                next = file.requestDistance(0, 20 * Ms, [&](const vlx::LogDataRequestResult& r) { second = r.distance; });
            };
            if (resetFirst) {
                held.reset();
                ask();
            } else {
                ask();
                held.reset();
            }
        });
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return second >= 0.0; }));
        EXPECT_DOUBLE_EQ(second, distanceAt(20 * Ms) - distanceAt(0));
    }
}

// --- Maths sets -------------------------------------------------------------------------------

TEST_F(LogFileWorkTest, AMathsSetIsPublishedAndTheChannelNamesFollow)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    // The two sets use different channel names, so that finding the names of one says nothing
    // about the other. Set 1 stays in place while set 2 is published, and the cursor check after
    // the loop still reads a channel of set 1.
    for (const int set : {1, 2}) {
        vlx::MathLibrary library;
        library.addChannel(mathsInfo(set == 1 ? L"Double" : L"Twice", L"'Level' * 2"));
        library.addChannel(mathsInfo(set == 1 ? L"Triple" : L"Thrice", L"'Level' * 3"));
        // The channel added last is the one waited for; the checks after the wait then look for
        // both channels of the set, by name and by lookup.
        const kelm::String last(set == 1 ? L"Triple" : L"Thrice");
        file.setMathsSet(set, library);
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
            const auto names = file.channelNames();
            return std::find(names.begin(), names.end(), last) != names.end();
        })) << set;
        const auto names = file.channelNames();
        for (const wchar_t* name : set == 1 ? std::vector{L"Double", L"Triple"} : std::vector{L"Twice", L"Thrice"}) {
            EXPECT_NE(std::find(names.begin(), names.end(), kelm::String(name)), names.end()) << set;
            EXPECT_NE(file.findChannel(name), nullptr) << set;
        }
    }
    // The maths reads the file at a cursor: Level is 11 at 100 ms.
    const auto results = cursorsAt(file, recorder, {}, {CursorDefinition{7, 0, 0, 100 * Ms, 0.0}});
    ASSERT_EQ(results.results.size(), 1u);
    const auto* triple = valueOf(results.results[0], L"Triple");
    ASSERT_NE(triple, nullptr);
    // Cursor time 0 plus the second offset of 100 ms puts the target at 100 ms, so the formula
    // gives 11 * 3 = 33.
    EXPECT_DOUBLE_EQ(triple->valueAtTarget.toDouble(), 33.0);
    // A set number outside the accepted range is refused with an exception, even for an empty
    // library.
    EXPECT_THROW(file.setMathsSet(4, vlx::MathLibrary()), kelm::Exception);
}

// Readers and a maths channel's refresh go on on other threads while the file goes on the GUI
// thread: the file's destruction neither waits for them nor is reached by them afterwards.
TEST_F(LogFileWorkTest, ReadersOnOtherThreadsWhileTheFileGoes)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    vlx::MathLibrary library;
    library.addChannel(mathsInfo(L"Twice", L"'Level' * 2"));
    file.setMathsSet(2, library);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return file.findChannel(L"Twice") != nullptr; }));
    // These counted pointers keep the source and the channels alive past the file. What the
    // threads use after the file went is held here, not by the file.
    const kelm::RCPtr<vlx::LogDataSource> source = file.dataSource();
    const std::vector<kelm::RCPtr<vlx::LogChannel>> channels = {file.findChannel(L"Level"),
                                                                file.findChannel(L"Twice")};
    ASSERT_NE(channels[0], nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (const auto& channel : channels) {
        // The channel is captured by value, so each thread holds its own reference. The counters
        // and the stop flag are shared by reference and are atomic because the threads and the
        // test use them at the same time.
        workers.emplace_back([&, channel] {
            while (!done.load()) {
                std::vector<double> values(10);
                vlx::ChannelSampleCursor cursor(channel, 4);
                // Reads the first ten samples: 1 to 10 for Level and 2 to 20 for Twice. A new
                // cursor is made in each round, so reading is also started afresh after the file
                // went.
                cursor.readValues(0, std::span<double>(values));
                // Right while the file is there; no sample (NaN) or the same afterwards.
                const double step = channel == channels[0] ? 1.0 : 2.0;
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (!std::isnan(values[i]) && values[i] != step * static_cast<double>(i + 1))
                        ++wrong;
                channel->refreshMathInfo();
                ++rounds;
            }
        });
    }
    // More than 20 rounds between the two threads show that reading is well under way before the
    // file is let go.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return rounds.load() > 20; }));
    m_files.clear();
    // Read after the file is gone, so the rounds counted from here show that the threads carry on
    // without it and aren't stuck waiting for it.
    const int after = rounds.load();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return rounds.load() > after + 20; }));
    done.store(true);
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    // The source outlives its file and then no longer has a host to ask, so the path comes back
    // empty.
    EXPECT_EQ(source->hostFilePath(), kelm::String());
}

TEST_F(LogFileWorkTest, RecomputeRequestsInQuickSuccessionAreFoldedIntoOneCycle)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    // Delivers what the load left pending, so that those signals are in the baseline and not taken
    // for a recompute.
    testsupport::runPendingEvents();
    const int before = recorder.count("ChannelsChanged");
    // The event loop doesn't run between the ten calls, so they reach the file as one burst.
    for (int i = 0; i < 10; ++i)
        file.requestMathsRecompute();
    ASSERT_TRUE(waitFor(recorder, "ChannelsChanged", before + 1));
    // Gives further cycles time to finish on the loader thread; the events run next deliver their
    // signals. Counting right after the first signal would miss them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testsupport::runPendingEvents();
    // Up to two signals are accepted, not exactly one: the loader may already have started on the
    // first request when the others come, and these then need one more cycle.
    EXPECT_LE(recorder.count("ChannelsChanged"), before + 2);
}

// --- Pending markers --------------------------------------------------------------------------

TEST_F(LogFileWorkTest, PendingMarkersMergeByIdTimeAndKindOrReplaceAndTheLapTableFollows)
{
    stftest::StfBuilder builder = smallLog();
    // Two lap marks make three laps: 0 to 300 ms, 300 to 600 ms, and 600 ms to the end.
    addLapMark(builder, 300);
    addLapMark(builder, 600);
    vlx::LogFileOptions options;
    options.lapStartBeacon = 2;
    Recorder recorder;
    LogFile& file = openWithDistance(recorder, std::move(builder), std::move(options));
    const auto source = file.dataSource();
    const vlx::LogDataMarkerList original = source->markerInfo()->markers();
    ASSERT_EQ(original.size(), 2u);
    ASSERT_EQ(file.lapInfo()->count(), 3);

    // Hands over the markers and waits for the next lap table signal, so the checks that follow
    // see the new state. The signal is expected on each call, even when the merge changes nothing.
    // Mode 0 merges into the file's own markers, mode 1 replaces them.
    auto update = [&](vlx::LogDataMarkerList markers, std::int32_t mode) {
        const int before = recorder.count("LapDataChanged");
        file.setPendingMarkers(std::move(markers), mode);
        EXPECT_TRUE(waitFor(recorder, "LapDataChanged", before + 1));
    };

    // No counterpart: another id, another time, another kind.
    vlx::LogDataMarker stranger = original[0];
    // The flag differs from the original, so a marker merged by mistake would show in the
    // comparison of the lists and in the lap count.
    stranger.enabled = false;
    // Each change breaks just one of the three parts of the match and leaves the other two equal.
    // The plus sign turns each lambda into a plain function pointer, which gives the list a single
    // element type.
    for (auto change : {+[](vlx::LogDataMarker& m) { m.id += 100; }, +[](vlx::LogDataMarker& m) { m.time += 1; },
                        +[](vlx::LogDataMarker& m) { m.kind = 3; }}) {
        vlx::LogDataMarker pending = stranger;
        change(pending);
        update({pending}, 0);
        EXPECT_EQ(source->markerInfo()->markers(), original);
        EXPECT_EQ(file.lapInfo()->count(), 3);
    }

    // The counterpart takes the flags: a disabled lap marker ends no lap.
    update({stranger}, 0);
    EXPECT_FALSE(source->markerInfo()->markers()[0].enabled);
    EXPECT_EQ(file.lapInfo()->count(), 2);

    // Replacing: one lap marker at 500 ms.
    vlx::LogDataMarker only;
    // The enabled flag is left at its default, which has to mean enabled: the lap table below
    // starts a lap at this marker.
    only.id = 9;
    only.kind = 2;
    only.time = 500 * Ms;
    update({only}, 1);
    ASSERT_EQ(source->markerInfo()->markers().size(), 1u);
    EXPECT_EQ(source->markerInfo()->markers()[0].time, 500 * Ms);
    const auto laps = file.lapInfo();
    ASSERT_EQ(laps->count(), 2);
    EXPECT_EQ(laps->lapAt(1).start, 500 * Ms);
}

TEST_F(LogFileWorkTest, LapSplitsLieAtTheirDistanceFromTheLapStart)
{
    stftest::StfBuilder builder = smallLog();
    addLapMark(builder, 200);
    vlx::LogFileOptions options;
    options.lapStartBeacon = 2;
    Recorder recorder;
    LogFile& file = openWithDistance(recorder, std::move(builder), std::move(options));
    const int before = recorder.count("LapDataChanged");
    // One split position, given as a distance and not as a time. It applies from the start of a
    // lap, so its time has to be worked out anew for each lap.
    file.setLapSplits({10.0});
    ASSERT_TRUE(waitFor(recorder, "LapDataChanged", before + 1));
    const auto laps = file.lapInfo();
    ASSERT_EQ(laps->count(), 2);
    // Laps are counted from 0, so this is the lap that begins at the mark at 200 ms.
    ASSERT_EQ(laps->lapAt(1).splitPositions.size(), 1u);
    EXPECT_DOUBLE_EQ(laps->lapAt(1).splitPositions[0].offset, 10.0);
    // 10 m after 200 ms is 250 ms at 2 m a sample.
    EXPECT_EQ(laps->lapAt(1).splitPositions[0].time, 250 * Ms);
}

// --- Cursor values --------------------------------------------------------------------------

TEST_F(LogFileWorkTest, WithoutCursorDefinitionsTheResultsAreEmptyAndCursorDataStillFollows)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    // A cursor is set up first, so that the empty results afterwards show that old ones were
    // removed and not merely that none had ever been there.
    ASSERT_EQ(cursorsAt(file, recorder, {}, {CursorDefinition{1, 0, 100 * Ms, 0, 0.0}}).results.size(), 1u);
    const int before = recorder.count("CursorData");
    const auto results = cursorsAt(file, recorder, {}, {});
    EXPECT_GT(recorder.count("CursorData"), before);
    EXPECT_TRUE(results.results.empty());
}

TEST_F(LogFileWorkTest, TargetsInTimeAndDistanceMode)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Used for the NaN case alone. What time a NaN distance converts to is left to the converter,
    // and the test only asks that the file arrives at the same one.
    vlx::CursorPair converter;
    converter.setSource(file.dataSource()->distanceChannelOf());
    const std::int64_t c = 100 * Ms;
    struct Case
    {
        const char* what;
        CursorSettings settings;
        CursorDefinition definition;
        std::int64_t target;
    };
    // In time mode the target starts from this time of 300 ms, not from the cursor's own time.
    const CursorSettings timeMode{true, 300 * Ms, 0.0, 0};
    const CursorSettings distanceMode{false, 0, 0.0, 0};
    // The definitions hold key, first offset, cursor time, second offset and distance offset. At 2
    // m a sample, 20 m from the cursor are 10 samples or 100 ms, so the second case ends at 400
    // ms. In distance mode the start is the cursor time: 100 + 50 ms plus 4 m, or 20 ms, gives 170
    // ms, and a reference distance of 6 m adds 30 ms. NaN differs from 0, so it goes through the
    // conversion.
    const Case cases[] = {
        {"time mode, offsets add", timeMode, {1, 20 * Ms, c, 30 * Ms, 0.0}, 350 * Ms},
        {"time mode, a distance offset adds its time", timeMode, {1, 0, c, 0, 20.0}, 300 * Ms + 100 * Ms},
        {"time mode, NaN counts as not 0", timeMode, {1, 0, c, 0, nan}, 300 * Ms + converter.timeAtValue(nan) - c},
        {"distance mode", distanceMode, {1, 0, c, 0, 0.0}, c},
        {"distance mode ignores the first offset", distanceMode, {1, 70 * Ms, c, 0, 0.0}, c},
        {"distance mode, second offset and distance offset", distanceMode, {1, 0, c, 50 * Ms, 4.0}, 170 * Ms},
        {"distance mode, reference distance", CursorSettings{false, 0, 6.0, 0}, {1, 0, c, 0, 0.0}, 130 * Ms},
    };
    std::int32_t key = 0;
    for (const Case& k : cases) {
        CursorDefinition definition = k.definition;
        // A new key for each case, as the helper tells new results from old ones by their keys.
        definition.key = ++key;
        const auto results = cursorsAt(file, recorder, k.settings, {definition});
        ASSERT_EQ(results.results.size(), 1u) << k.what;
        const auto& result = results.results[0];
        EXPECT_EQ(result.targetTime, k.target) << k.what;
        // The offset is measured from the cursor time in both modes, so in time mode it includes
        // the way from the cursor to the set time: 350 - 100 = 250 ms in the first case.
        EXPECT_EQ(result.targetOffset, k.target - c) << k.what;
        EXPECT_EQ(result.cursorTime, c) << k.what;
        EXPECT_DOUBLE_EQ(result.cursorDistance, distanceAt(c)) << k.what;
        EXPECT_EQ(result.logFile.get(), &file) << k.what;
        // In distance mode this field repeats the reference distance from the settings. The
        // distance offset of the definition doesn't enter into it: the case with 4 m still expects
        // 0.
        if (!k.settings.timeMode) {
            EXPECT_DOUBLE_EQ(result.offsetDistance, k.settings.referenceDistance) << k.what;
        }
    }
}

TEST_F(LogFileWorkTest, ChannelValuesAtTheTarget)
{
    Recorder recorder;
    LogFile& file = openWithDistance(recorder);
    // Level carries flag bit 6 from here on.
    const auto level = file.findChannel(L"Level");
    ASSERT_NE(level, nullptr);
    // The flag is set on a copy, which then replaces the channel's record as a whole; the record
    // in use isn't changed in place.
    auto marked = vlx::LogChannelInfo::clone(*level->info());
    marked->flags |= 1u << 6;
    level->setInfo(marked);

    const CursorSettings timeMode{true, 0, 0.0, 0};
    // The targets are 125 ms, halfway between two samples, and 5000 ms, far behind the end of the
    // log at 1 s.
    const auto results = cursorsAt(file, recorder, timeMode,
                                   {CursorDefinition{1, 0, 0, 125 * Ms, 0.0}, CursorDefinition{2, 0, 0, 5000 * Ms, 0.0}});
    ASSERT_EQ(results.results.size(), 2u);
    // There is one record for each channel name, whether or not the test looks at it.
    EXPECT_EQ(results.results[0].values.size(), file.channelNames().size());

    // Between samples: the last sample is the one at 120 ms.
    const auto* distance = valueOf(results.results[0], L"Distance");
    ASSERT_NE(distance, nullptr);
    EXPECT_DOUBLE_EQ(distance->lastSample.toDouble(), distanceAt(120 * Ms));
    EXPECT_NE(distance->precision, 0);
    EXPECT_FALSE(distance->flagB);

    // Past the last sample of a fixed-rate channel: that sample both times.
    const auto* late = valueOf(results.results[1], L"Distance");
    ASSERT_NE(late, nullptr);
    EXPECT_DOUBLE_EQ(late->lastSample.toDouble(), distanceAt(990 * Ms));
    EXPECT_DOUBLE_EQ(late->valueAtTarget.toDouble(), distanceAt(990 * Ms));
    EXPECT_DOUBLE_EQ(late->scaledValue.toDouble(), distanceAt(990 * Ms));
    EXPECT_EQ(late->scaledValue.type(), kelm::NumberValue::Double);

    // Flag bit 6: every cursor shows the first cursor's values.
    const auto* first = valueOf(results.results[0], L"Level");
    const auto* second = valueOf(results.results[1], L"Level");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->flagB);
    // Sample 12 at 120 ms has the level 13. The second cursor must repeat it although its own
    // target lies past the end, where the last level is 100.
    EXPECT_DOUBLE_EQ(first->lastSample.toDouble(), 13.0);
    EXPECT_EQ(second->valueAtTarget, first->valueAtTarget);
    EXPECT_EQ(second->lastSample, first->lastSample);
}

TEST_F(LogFileWorkTest, LapDistanceCountsFromTheStartOfTheLapAtTheTarget)
{
    stftest::StfBuilder builder = smallLog();
    addLapMark(builder, 200);
    vlx::LogFileOptions options;
    options.lapStartBeacon = 2;
    Recorder recorder;
    LogFile& file = openWithDistance(recorder, std::move(builder), std::move(options));
    const CursorSettings timeMode{true, 0, 0.0, 0};
    const auto results = cursorsAt(file, recorder, timeMode,
                                   {CursorDefinition{1, 0, 0, 100 * Ms, 0.0}, CursorDefinition{2, 0, 0, 300 * Ms, 0.0}});
    ASSERT_EQ(results.results.size(), 2u);
    // Both targets lie 100 ms into their lap, so both distances are 20: 21 - 1 in the first lap
    // and 61 - 41 in the second. Counted from the start of the log, the second would be 60.
    EXPECT_DOUBLE_EQ(results.results[0].lapDistance, distanceAt(100 * Ms) - distanceAt(0));
    EXPECT_DOUBLE_EQ(results.results[1].lapDistance, distanceAt(300 * Ms) - distanceAt(200 * Ms));
}

// --- What only a source of its own reaches ---------------------------------------------------

class LogFileMemoryTest : public LogFileWorkTest
{
protected:
    // Opens the gate before the base class cleans up, so that a test that ended early doesn't
    // leave a load waiting for it. Where the test has already released it, this does nothing.
    void TearDown() override
    {
        release();
        LogFileWorkTest::TearDown();
    }

    // smallLog's two channels in memory, 1 s long.
    static test::MemoryFileSource::Contents smallContents()
    {
        test::MemoryFileSource::Contents contents;
        std::vector<double> distance;
        std::vector<double> level;
        // The same ramps as in the file on disk, so distanceAt holds here too: samples 0 to 99,
        // with the last distance 199 at 990 ms.
        for (int i = 0; i < 100; ++i) {
            distance.push_back(1.0 + 2.0 * i);
            level.push_back(1.0 + i);
        }
        contents.channels = {{L"Distance", 10 * Ms, distance}, {L"Level", 10 * Ms, level}};
        contents.duration = 1000 * Ms;
        return contents;
    }

    // A log file over a memory source with "Distance" as its distance; its load waits for
    // release, so that what the test sets is there when it loads.
    LogFile& openMemory(Recorder& recorder, test::MemoryFileSource::Contents contents)
    {
        // A promise hands out its future only once, so this can be called once per test. The
        // shared form can be copied along with the contents.
        contents.openGate = m_gate.get_future().share();
        vlx::LogFileOptions options;
        // The contents are captured by value, as the function may run after openMemory has
        // returned and its parameter is gone.
        options.makeSource = [contents](vlx::LogDataSourceHost& host) -> kelm::RCPtr<vlx::LogDataSource> {
            return kelm::makeRC<test::MemoryFileSource>(&host, contents);
        };
        LogFile& file = open(L"memory.log", recorder, std::move(options));
        vlx::DistanceSettings settings;
        settings.distanceNames = {L"Distance"};
        settings.distanceUnits = L"m";
        file.setDistanceSettings(settings);
        return file;
    }

    void release()
    {
        // The exchange returns the old value, so the gate is set on the first call only. Setting a
        // promise twice throws, and release is called by the tests and again by TearDown.
        if (!std::exchange(m_released, true))
            m_gate.set_value();
    }

private:
    std::promise<void> m_gate;
    bool m_released = false;
};

TEST_F(LogFileMemoryTest, AFileWithoutFullMathsGetsTheSecondSetReducedAndNoFirstSet)
{
    for (const bool fullMaths : {true, false}) {
        Recorder recorder;
        auto contents = smallContents();
        contents.fullMaths = fullMaths;
        // Lets the file of the previous round go before the next one is opened.
        m_files.clear();
        // Opens without the gate of openMemory, which serves a single file, while this loop opens
        // two.
        LogFile& file = open(L"maths.log", recorder, [&] {
            vlx::LogFileOptions options;
            options.makeSource = [contents](vlx::LogDataSourceHost& host) -> kelm::RCPtr<vlx::LogDataSource> {
                return kelm::makeRC<test::MemoryFileSource>(&host, contents);
            };
            return options;
        }());
        vlx::MathLibrary first;
        first.addChannel(mathsInfo(L"Double", L"'Level' * 2"));
        vlx::MathLibrary second;
        second.addChannel(mathsInfo(L"Twice", L"'Level' * 2"));
        // Both sets are handed over before the wait for the load, in the same way for both rounds;
        // only the fullMaths value of the source decides what becomes of them.
        file.setMathsSet(1, first);
        file.setMathsSet(2, second);
        ASSERT_TRUE(waitLoaded(recorder));
        ASSERT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
        // The two sets refresh on their own: with full maths, wait for both, or a slow first
        // set reads as missing.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
            const auto names = file.channelNames();
            const auto has = [&names](const wchar_t* name) {
                return std::find(names.begin(), names.end(), kelm::String(name)) != names.end();
            };
            return has(L"Twice") && (!fullMaths || has(L"Double"));
        })) << fullMaths;
        const auto names = file.channelNames();
        EXPECT_EQ(std::find(names.begin(), names.end(), kelm::String(L"Double")) != names.end(), fullMaths);
        EXPECT_EQ(file.findChannel(L"Double") != nullptr, fullMaths);

        const auto twice = file.findChannel(L"Twice");
        ASSERT_NE(twice, nullptr);
        // Without full maths the channel of the second set still exists under its name, but its
        // script is emptied and its MathsAllowed flag is cleared. Compiling it then reports the
        // fixed message instead of a result.
        const auto status = twice->compile();
        if (fullMaths) {
            EXPECT_TRUE(status.ok) << status.message.toUtf8();
            EXPECT_EQ(twice->info()->script, kelm::String(L"'Level' * 2"));
        } else {
            EXPECT_FALSE(status.ok);
            EXPECT_EQ(status.message, kelm::String(L"Maths is not allowed on this file"));
            EXPECT_TRUE(twice->info()->script.isEmpty());
            EXPECT_FALSE(twice->info()->hasFlag(vlx::LogChannelInfo::MathsAllowed));
        }
    }
}

// The loader computes the cursors before it builds the lap table of a source that opened
// without one: those first results have no lap information, the next count from the lap start.
TEST_F(LogFileMemoryTest, ALogWithoutLapInformationGivesLapDistanceZero)
{
    Recorder recorder;
    LogFile& file = openMemory(recorder, smallContents());
    // Set while the load still waits at the gate, so that the very first results are computed with
    // these cursors.
    file.setCursorSettings(CursorSettings{true, 300 * Ms, 0.0, 0});
    file.setCursorDefinitions({CursorDefinition{1, 0, 300 * Ms, 0, 0.0}, CursorDefinition{2, 0, 500 * Ms, 0, 0.0}});
    vlx::CursorResults first;
    bool delivered = false;
    [[maybe_unused]] const auto connection = file.cursorData().connect([&](LogFile* from) {
        // Keeps the first delivery only. Later ones may already have been computed with a lap
        // table, and would overwrite the state this test is about.
        if (!std::exchange(delivered, true))
            first = from->cursorResults();
    });
    release();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return delivered; }));
    ASSERT_EQ(first.results.size(), 2u);
    EXPECT_DOUBLE_EQ(first.results[0].cursorDistance, distanceAt(300 * Ms));
    EXPECT_DOUBLE_EQ(first.results[1].cursorDistance, distanceAt(500 * Ms));
    for (const auto& result : first.results)
        EXPECT_EQ(result.lapDistance, 0.0) << result.key;

    ASSERT_TRUE(waitFor(recorder, "LapDataChanged"));
    // Key 3 is new, so the helper can't take the earlier results for these. With the one lap
    // starting at 0 the distance is 61 - 1 = 60.
    const auto later = cursorsAt(file, recorder, CursorSettings{true, 300 * Ms, 0.0, 0},
                                 {CursorDefinition{3, 0, 300 * Ms, 0, 0.0}});
    ASSERT_EQ(later.results.size(), 1u);
    EXPECT_DOUBLE_EQ(later.results[0].lapDistance, distanceAt(300 * Ms) - distanceAt(0));
}

// A name the source lists without a channel behind it keeps its record, empty.
TEST_F(LogFileMemoryTest, ANameWithoutAChannelGivesAnEmptyRecord)
{
    Recorder recorder;
    auto contents = smallContents();
    contents.namesWithoutChannel = {L"Missing"};
    LogFile& file = openMemory(recorder, contents);
    release();
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
    ASSERT_TRUE(waitFor(recorder, "DistanceScaleChanged"));
    // The cast reaches the method that only the memory source has. The plain pointer doesn't own
    // the source; the file keeps it alive.
    auto* source = dynamic_cast<test::MemoryFileSource*>(file.dataSource().get());
    ASSERT_NE(source, nullptr);
    // The name is added to the list after the load, and the recompute makes the file take up its
    // channel names again. The wait has to see the name before cursors are set, or their results
    // could lack the record.
    source->listNamesWithoutChannel();
    file.requestMathsRecompute();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
        const auto names = file.channelNames();
        return std::find(names.begin(), names.end(), kelm::String(L"Missing")) != names.end();
    }));
    ASSERT_EQ(file.findChannel(L"Missing"), nullptr);

    // The cursor times differ, but in time mode both targets are the set time of 300 ms, sample
    // 30. So Level is 31 for both, which also shows that the missing channel doesn't disturb its
    // neighbours.
    const auto results = cursorsAt(file, recorder, CursorSettings{true, 300 * Ms, 0.0, 0},
                                   {CursorDefinition{1, 0, 300 * Ms, 0, 0.0}, CursorDefinition{2, 0, 0, 0, 0.0}});
    ASSERT_EQ(results.results.size(), 2u);
    for (const auto& result : results.results) {
        const auto* level = valueOf(result, L"Level");
        ASSERT_NE(level, nullptr);
        EXPECT_DOUBLE_EQ(level->valueAtTarget.toDouble(), 31.0);
        const auto* missing = valueOf(result, L"Missing");
        ASSERT_NE(missing, nullptr) << "the name keeps its record";
        // The values are those of a newly made record, as the last test checks them: zeros,
        // precision 4 and no flags. Code that shows the results can thus read the record without
        // asking whether the channel exists.
        EXPECT_EQ(missing->lastSample.toDouble(), 0.0);
        EXPECT_EQ(missing->valueAtTarget.toDouble(), 0.0);
        EXPECT_EQ(missing->scaledValue.toDouble(), 0.0);
        EXPECT_EQ(missing->precision, 4);
        EXPECT_FALSE(missing->flagA);
        EXPECT_FALSE(missing->flagB);
    }
}

// Needs no log file and so no fixture. The defaults matter because a name without a channel keeps
// them in its record.
TEST(LogFileCursorRecords, ANewValueRecordIsEmptyWithPrecisionFour)
{
    const vlx::CursorValue value;
    EXPECT_TRUE(value.channelName.isEmpty());
    EXPECT_EQ(value.lastSample.toDouble(), 0.0);
    EXPECT_EQ(value.valueAtTarget.toDouble(), 0.0);
    EXPECT_EQ(value.precision, 4);
    EXPECT_FALSE(value.flagA);
    EXPECT_FALSE(value.flagB);
}

} // namespace
