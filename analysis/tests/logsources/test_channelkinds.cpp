/*
 * Tests the channel kinds one at a time, without opening a source. The internal time, lap time and
 * lap channels compute their samples from the index, the interval and the source's lap table,
 * whereas the file data channels pass each request on to their source, by index or by handing over
 * themselves. Null channels deliver zeroes with proper times. Output values are given odd starting
 * values first, so that a test can tell an untouched result from one that was written.
 */
#include "logsources/vlx_channelkinds.h"

#include "logdata/vlx_formatter.h"
#include "logsources/test_logsourcesfixture.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace vlx;

namespace {

constexpr std::int64_t Second = 1000000000;
constexpr std::int64_t Millisecond = 1000000;

// A source 100 s long with a lap table the test sets.
class InternalChannels : public ::testing::Test
{
protected:
    InternalChannels() { source->duration = 100 * Second; }

    // Laps starting at 10 s and 70 s.
    void setTwoLaps()
    {
        // The first number of each lap is its length and equals the end less the start: 70 - 10 =
        // 60 and 100 - 70 = 30.
        source->setLaps({LogDataLap(60 * Second, 10 * Second, 70 * Second), LogDataLap(30 * Second, 70 * Second, 100 * Second)});
    }

    // The values of the samples at those times (seconds) of a channel at 1 s.
    static std::vector<Sample> valuesAt(LogChannel& channel, const std::vector<std::int64_t>& seconds)
    {
        std::vector<Sample> out;
        for (const std::int64_t s : seconds) {
            // At an interval of 1 s the sample index equals the time in seconds, so the time can
            // be passed as the first index. With any other interval this helper would read the
            // wrong samples.
            SampleBlock block = test::blockOf(s, 1, false);
            std::int64_t next = -1;
            EXPECT_EQ(channel.readSamples(block, next), 1) << s;
            out.push_back(block.values[0]);
        }
        return out;
    }

    kelm::RCPtr<test::FileSource> source = kelm::makeRC<test::FileSource>();
};

double realOf(const Sample& sample)
{
    // The bits are meaningful as a double only if the sample says it holds one, so the type is
    // checked before they are reinterpreted.
    EXPECT_EQ(sample.type, Sample::Real64);
    return std::bit_cast<double>(sample.bits());
}

std::int64_t lapOf(const Sample& sample)
{
    EXPECT_EQ(sample.type, 0x84);
    // The bits are read as a signed number, which is how the -1 for a source without laps comes
    // back.
    return static_cast<std::int64_t>(sample.bits());
}

} // namespace

// Each case carries a factory and not a finished channel, because every kind is built twice: once
// with an interval of 250 ms and once with 0.
TEST_F(InternalChannels, InformationOfEachKind)
{
    struct Case
    {
        std::function<kelm::RCPtr<LogChannel>(std::int64_t)> make;
        const wchar_t* name;
        bool lapFormat;
    } cases[] = {
        {[this](std::int64_t i) { return kelm::makeRC<InternalChannelTime>(*source, i); }, L":Time", false},
        {[this](std::int64_t i) { return kelm::makeRC<InternalChannelLapTime>(*source, i); }, L":LapTime", false},
        {[this](std::int64_t i) { return kelm::makeRC<InternalChannelLap>(*source, i); }, L":Lap", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kelm::String(c.name).ToStdString());
        const auto channel = c.make(250 * Millisecond);
        const auto info = channel->info();
        EXPECT_EQ(info->name, kelm::String(c.name));
        EXPECT_TRUE(info->hasFlag(LogChannelInfo::Internal));
        EXPECT_EQ(info->rawType, 72);
        EXPECT_EQ(info->sampleWidth, 8);
        EXPECT_TRUE(info->sensorInfo());
        EXPECT_EQ(info->rate.kind, RateSpec::Fixed);
        EXPECT_EQ(info->rate.toNanoseconds(), 250 * Millisecond);
        // 100 s divided by 250 ms gives 400 samples.
        EXPECT_EQ(info->sampleCount, 400) << "the source's length over the interval";
        EXPECT_TRUE(info->formatText.empty());
        if (c.lapFormat) {
            EXPECT_TRUE(dynamic_cast<LapFormatter*>(info->formatter.get()));
            EXPECT_EQ(info->decimals, 0);
        } else {
            EXPECT_TRUE(dynamic_cast<TimeFormatter*>(info->formatter.get()));
            EXPECT_EQ(info->decimals, -1);
        }
        EXPECT_TRUE(channel->hasSamples());
        EXPECT_EQ(channel->duration(), 100 * Second);
        // Although their values are calculated, the internal channels do not count as computed,
        // and they report no time window.
        EXPECT_FALSE(channel->isComputed());
        std::int64_t first = 1, last = 1;
        EXPECT_FALSE(channel->timeWindow(first, last));

        // Without an interval the channel is off and has nothing to read.
        const auto off = c.make(0);
        EXPECT_EQ(off->info()->rate.kind, RateSpec::Off);
        EXPECT_EQ(off->info()->sampleCount, 0);
        EXPECT_FALSE(off->hasSamples());
        SampleBlock block = test::blockOf(0, 4, true);
        std::int64_t next = -1;
        EXPECT_EQ(off->readSamples(block, next), 0);
        std::int64_t index = -1;
        EXPECT_FALSE(off->indexAtTime(0, index));
    }
}

// Each case fixes the source length, and all three kinds must arrive at the same count at 1 ms.
// The division drops the remainder, so one nanosecond less than 1 ms gives no sample, and 100 s
// gives 100,000. A negative length counts as empty.
TEST_F(InternalChannels, TheCountFollowsTheSourceLengthWithinABound)
{
    // A file's times are outside bytes: a length of centuries must not give a channel more
    // samples than a walk over them can finish.
    struct Case
    {
        std::int64_t duration;
        std::int64_t count;
    } cases[] = {
        {-5 * Second, 0},
        {Millisecond - 1, 0},
        {100 * Second, 100'000},
        {std::numeric_limits<std::int64_t>::max(), InternalChannelFixedRate::MaxSamples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        source->duration = c.duration;
        const kelm::RCPtr<InternalChannelFixedRate> channels[] = {kelm::makeRC<InternalChannelTime>(*source, Millisecond),
                                                                  kelm::makeRC<InternalChannelLapTime>(*source, Millisecond),
                                                                  kelm::makeRC<InternalChannelLap>(*source, Millisecond)};
        for (const auto& channel : channels) {
            EXPECT_EQ(channel->info()->sampleCount, c.count);
            // The duration is computed back from the count and not taken from the source. It
            // therefore follows the bound, and a source shorter than one interval gives 0.
            EXPECT_EQ(channel->duration(), c.count * Millisecond);
            std::int64_t index = -1;
            // The time exactly at the end belongs to the index equal to the count, which is one
            // past the last sample.
            EXPECT_EQ(channel->indexAtTime(c.count * Millisecond, index), false) << "no sample past the count";
        }
    }
}

// 100 s at 1 s give the samples 0 to 99, so 100 is the first index with nothing to read.
TEST_F(InternalChannels, ReadsFromTheCountOnReadNothingAndKeepTheAskedIndex)
{
    const kelm::RCPtr<LogChannel> channels[] = {kelm::makeRC<InternalChannelTime>(*source, Second),
                                                kelm::makeRC<InternalChannelLapTime>(*source, Second),
                                                kelm::makeRC<InternalChannelLap>(*source, Second)};
    for (const auto& channel : channels) {
        for (const std::int64_t first : {100, 101, 5000}) {
            SampleBlock block = test::blockOf(first, 8, true);
            std::int64_t next = -1;
            EXPECT_EQ(channel->readSamples(block, next), 0) << first;
            EXPECT_EQ(next, first);
        }
        // A read that the count cuts short delivers the rest; the next index stays at the start.
        SampleBlock block = test::blockOf(97, 8, true);
        std::int64_t next = -1;
        EXPECT_EQ(channel->readSamples(block, next), 3);
        EXPECT_EQ(next, 97);
        EXPECT_EQ((std::vector<std::int64_t>(block.times.begin(), block.times.begin() + 3)),
                  (std::vector<std::int64_t>{97 * Second, 98 * Second, 99 * Second}));
        EXPECT_EQ(block.values[3].type, 0xEE) << "nothing is written past the samples delivered";
    }
}

TEST_F(InternalChannels, TimeIsSecondsOfEachSample)
{
    const auto time = kelm::makeRC<InternalChannelTime>(*source, 250 * Millisecond);
    // The block starts at index 3, so the first time is 3 * 250 ms = 0.75 s.
    SampleBlock block = test::blockOf(3, 3, false);
    std::int64_t next = -1;
    ASSERT_EQ(time->readSamples(block, next), 3);
    EXPECT_DOUBLE_EQ(realOf(block.values[0]), 0.75);
    EXPECT_DOUBLE_EQ(realOf(block.values[1]), 1.0);
    EXPECT_DOUBLE_EQ(realOf(block.values[2]), 1.25);
}

TEST_F(InternalChannels, LapWithoutLapsIsMinusOneAndElseTheLastLapStartedAtOrBefore)
{
    const auto lap = kelm::makeRC<InternalChannelLap>(*source, Second);
    SampleBlock block = test::blockOf(0, 100, false);
    std::int64_t next = -1;
    ASSERT_EQ(lap->readSamples(block, next), 100);
    for (const Sample& sample : block.values)
        ASSERT_EQ(lapOf(sample), -1);

    // The channel made before is used again, so this also shows that the lap table is looked up at
    // each read and not fixed when the channel is made.
    setTwoLaps();
    const auto values = valuesAt(*lap, {5, 10, 69, 70, 80});
    EXPECT_EQ(lapOf(values[0]), 0) << "before the first lap counts as the first";
    EXPECT_EQ(lapOf(values[1]), 0);
    EXPECT_EQ(lapOf(values[2]), 0);
    EXPECT_EQ(lapOf(values[3]), 1);
    EXPECT_EQ(lapOf(values[4]), 1);
}

// No lap table and a table without laps are different cases. Without a table the lap time equals
// the plain time; with an empty one it is 0 everywhere.
TEST_F(InternalChannels, LapTimeIsTimeWithoutLapsZeroWithAnEmptyTableAndElseSinceTheLapStart)
{
    const auto lapTime = kelm::makeRC<InternalChannelLapTime>(*source, Second);
    const auto time = kelm::makeRC<InternalChannelTime>(*source, Second);
    const std::vector<std::int64_t> at{0, 5, 10, 80, 99};
    EXPECT_EQ(valuesAt(*lapTime, at), valuesAt(*time, at)) << "no lap table";

    setTwoLaps();
    const auto inLaps = valuesAt(*lapTime, {5, 10, 80});
    // The first lap starts at 10 s, so at 5 s the result is 5 - 10 = -5. It is not cut off at
    // zero.
    EXPECT_DOUBLE_EQ(realOf(inLaps[0]), -5.0) << "measured from the first lap's start";
    EXPECT_DOUBLE_EQ(realOf(inLaps[1]), 0.0);
    EXPECT_DOUBLE_EQ(realOf(inLaps[2]), 10.0);

    source->setLaps({});
    // Confirms that setting no laps still leaves a table in place; otherwise this would repeat the
    // first case.
    ASSERT_TRUE(source->lapInfoForChannels());
    for (const Sample& sample : valuesAt(*lapTime, at))
        EXPECT_DOUBLE_EQ(realOf(sample), 0.0);
}

// Lap tables of odd shapes: the lap of a sample is the last lap in the table that starts at
// or before it (0 when none does), and its lap time is measured from that lap's start.
TEST_F(InternalChannels, LapAndLapTimeOverOddLapTables)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> starts;   // seconds
        std::int64_t at;                    // seconds
        std::int64_t lap;
        double lapTime;
    } cases[] = {
        {"one lap, before it", {10}, 5, 0, -5.0},
        {"one lap, inside", {10}, 50, 0, 40.0},
        {"duplicate starts, at them", {10, 10, 70}, 10, 1, 0.0},
        {"duplicate starts, between", {10, 10, 70}, 40, 1, 30.0},
        {"duplicate starts, after", {10, 70, 70}, 80, 2, 10.0},
        {"unsorted, after all", {10, 70, 30}, 80, 2, 50.0},
        {"unsorted, between", {10, 70, 30}, 40, 2, 10.0},
        {"unsorted, after the first only", {10, 70, 30}, 20, 0, 10.0},
        {"unsorted, before all", {70, 10}, 5, 0, -65.0},
    };
    const auto lap = kelm::makeRC<InternalChannelLap>(*source, Second);
    const auto lapTime = kelm::makeRC<InternalChannelLapTime>(*source, Second);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LogDataLap> table;
        for (const std::int64_t start : c.starts)
            table.emplace_back(0, start * Second, start * Second);
        source->setLaps(table);
        EXPECT_EQ(lapOf(valuesAt(*lap, {c.at})[0]), c.lap);
        EXPECT_DOUBLE_EQ(realOf(valuesAt(*lapTime, {c.at})[0]), c.lapTime);
    }
}

// Times and indexes at the ends of the 64-bit range answer no sample, never a wrapped one.
TEST_F(InternalChannels, ExtremeTimesAndIndexesFindNothing)
{
    const kelm::RCPtr<LogChannel> channels[] = {
        kelm::makeRC<LogDataChannelFixedRate>(*source, test::dataInfo(L"Speed", Second, 100), 0),
        kelm::makeRC<InternalChannelTime>(*source, Second),
        kelm::makeRC<InternalChannelLap>(*source, Second),
    };
    for (const auto& channel : channels) {
        // Dividing -1 s by 1 s gives -1, which as an unsigned number is far above the count of
        // 100. The time of 100 s gives exactly the count and is refused as well.
        for (const std::int64_t time : {INT64_MAX, INT64_MIN, INT64_MIN + 1, -Second, 100 * Second}) {
            std::int64_t index = -7;
            EXPECT_FALSE(channel->indexAtTime(time, index)) << time;
            // A failed look-up must leave the caller's index as it was, here at -7.
            EXPECT_EQ(index, -7) << time;
        }
    }
    // The file channel is left out because its reads are answered by its source and not by the
    // channel itself.
    for (const auto& channel : {channels[1], channels[2]}) {
        for (const std::int64_t first : {INT64_MAX, INT64_MIN, std::int64_t{-1}}) {
            SampleBlock block = test::blockOf(first, 4, true);
            std::int64_t next = 7;
            EXPECT_EQ(channel->readSamples(block, next), 0) << first;
            EXPECT_EQ(next, first);
        }
    }
}

// Fixed-rate index look-ups: the quotient truncates toward zero and is compared unsigned.
TEST_F(InternalChannels, FixedRateIndexAtTime)
{
    source->duration = Second;
    const kelm::RCPtr<LogChannel> channels[] = {
        kelm::makeRC<LogDataChannelFixedRate>(*source, test::dataInfo(L"Speed", 10 * Millisecond, 100), 0),
        kelm::makeRC<InternalChannelTime>(*source, 10 * Millisecond),
    };
    struct Case
    {
        std::int64_t time;
        bool found;
        std::int64_t index;
    } cases[] = {
        {-20 * Millisecond, false, 0}, {-10 * Millisecond, false, 0}, {-10 * Millisecond + 1, true, 0},
        {-1, true, 0},                 {0, true, 0},                  {15 * Millisecond, true, 1},
        {999 * Millisecond, true, 99}, {Second, false, 0},            {INT64_MIN, false, 0},
    };
    for (const auto& channel : channels) {
        for (const auto& c : cases) {
            std::int64_t index = -7;
            EXPECT_EQ(channel->indexAtTime(c.time, index), c.found) << c.time;
            EXPECT_EQ(index, c.found ? c.index : -7) << c.time;
        }
        EXPECT_EQ(channel->timeAtIndex(42), 420 * Millisecond);
        EXPECT_EQ(channel->duration(), Second);
    }
}

// The channel is the third in the source's list and is built with index 2. The source records
// which index or channel it was last asked for, and that shows where each call went.
TEST_F(InternalChannels, DataChannelsAskTheirSourceByTheirIndex)
{
    source->channelInfos = {test::dataInfo(L"A", 0, 0), test::dataInfo(L"B", 0, 0), test::dataInfo(L"C", 0, 5)};
    source->channelInfos[2]->rate = RateSpec::ofKind(RateSpec::Variable);
    const auto channel = kelm::makeRC<LogDataChannel>(*source, source->channelInfos[2], 2);

    SampleBlock block = test::blockOf(1, 8, true);
    std::int64_t next = -1;
    EXPECT_EQ(channel->readSamples(block, next), 4);
    EXPECT_EQ(source->lastIndex.load(), 2u);
    // Reading started at 1 and delivered four samples, so the next index is 5.
    EXPECT_EQ(next, 5);
    EXPECT_EQ(block.values[0], Sample::real(test::FileSource::valueOf(2, 1)));

    // Reset before each call, since the 2 left by the previous one would make the check pass even
    // if the source was never asked.
    source->lastIndex = 0;
    std::int64_t index = -1;
    // The test source puts 7 time units between samples: time 21 is sample 3, and sample 4 is at
    // 28.
    EXPECT_TRUE(channel->indexAtTime(21, index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(source->lastIndex.load(), 2u);
    source->lastIndex = 0;
    EXPECT_EQ(channel->timeAtIndex(4), 28);
    EXPECT_EQ(source->lastIndex.load(), 2u);

    std::int64_t first = 0, last = 0;
    EXPECT_TRUE(channel->timeWindow(first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);
    // The time window and the duration are asked for with the channel itself, not with its index,
    // so these two checks look at the recorded channel.
    EXPECT_EQ(source->lastChannel, channel.get());
    source->lastChannel = nullptr;
    EXPECT_EQ(channel->duration(), 77);
    EXPECT_EQ(source->lastChannel, channel.get());
    EXPECT_TRUE(channel->hasSamples());
    EXPECT_FALSE(channel->isComputed());
    EXPECT_FALSE(channel->onChannelChanged(channel.get()));

    // A fixed-rate file channel reads through its source too, with the window the source's.
    const auto fixed = kelm::makeRC<LogDataChannelFixedRate>(*source, test::dataInfo(L"D", Millisecond, 0), 1);
    EXPECT_FALSE(fixed->hasSamples());
    block = test::blockOf(0, 2, false);
    fixed->readSamples(block, next);
    EXPECT_EQ(source->lastIndex.load(), 1u);
    EXPECT_TRUE(fixed->timeWindow(first, last));
}

// The refusal comes from the constructors, so a channel of these kinds can rely on never having a
// variable rate. Each failure line is reached only if the constructor returns normally.
TEST(ChannelKindConstructors, RefuseAVariableRate)
{
    const auto source = kelm::makeRC<test::FileSource>();
    auto info = test::dataInfo(L"V", 0, 10);
    info->rate = RateSpec::ofKind(RateSpec::Variable);
    try {
        LogDataChannelFixedRate channel(*source, info, 0);
        ADD_FAILURE() << "a variable rate was taken";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"LogDataChannelFixedRate: Variable rate channel."));
    }
    try {
        NullChannel channel(info);
        ADD_FAILURE() << "a variable rate was taken";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message(), kelm::String(L"NullChannel: Cannot be a variable rate channel."));
    }
}

// The channel has 10 samples and the block asks for four from index 8 on, so only 8 and 9 exist,
// at 80 ms and 90 ms. The other two slots are still cleared, and the next index is 8 + 2 = 10.
TEST(NullChannelReads, ZeroesEverythingThenWritesTheTimesOfItsSamples)
{
    const auto channel = kelm::makeRC<NullChannel>(test::dataInfo(L"N", 10 * Millisecond, 10));
    SampleBlock block = test::blockOf(8, 4, true);
    // Four samples of 8 bytes each make 32. They start as 0xAB, so every byte that was not cleared
    // is found.
    block.raw.assign(32, 0xAB);
    block.elementSize = 8;
    std::int64_t next = -1;
    EXPECT_EQ(channel->readSamples(block, next), 2);
    EXPECT_EQ(next, 10);
    EXPECT_EQ(block.times, (std::vector<std::int64_t>{80 * Millisecond, 90 * Millisecond, 0, 0}));
    for (const Sample& sample : block.values)
        EXPECT_EQ(sample, Sample{});
    for (const std::uint8_t byte : block.raw)
        ASSERT_EQ(byte, 0);

    std::int64_t first = 5, last = 5;
    // The window is reported as present but empty: both ends are set to 0, overwriting the 5 they
    // started with.
    EXPECT_TRUE(channel->timeWindow(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(channel->duration(), 100 * Millisecond);

    // Without an interval there is no sample to find at a time.
    auto constant = test::dataInfo(L"C", 0, 10);
    // A constant rate is accepted where a variable one is refused, but it has no interval to
    // divide a time by, so the look-up fails and leaves the index alone.
    constant->rate = RateSpec::ofKind(RateSpec::Constant);
    std::int64_t index = -3;
    EXPECT_FALSE(kelm::makeRC<NullChannel>(constant)->indexAtTime(0, index));
    EXPECT_EQ(index, -3);
}
