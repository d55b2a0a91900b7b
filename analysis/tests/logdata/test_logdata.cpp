/*
 * Checks the path from a channel's rate and samples to the values a cursor returns. Rates become
 * intervals in whole nanoseconds, samples carry a type code next to their bits, and channel infos
 * pass counts and rates on to the infos derived from them. A cursor loads a block from its channel
 * when it is sent to an index outside the loaded one, so many tests count the channel's reads as
 * well as comparing values. CursorPair builds on the same channels to convert between time and
 * distance. Channels come from an in-memory source or from a recording channel defined here.
 */
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatasource.h"
#include "logdata/test_logdatafixture.h"
#include "support/inmemorylogdatasource.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using test::InMemoryLogDataSource;
using vlx::ChannelSampleCursor;
using vlx::LogChannelInfo;
using vlx::RateSpec;
using vlx::Sample;

namespace {

// One millisecond in nanoseconds, the unit of the sample times and intervals here.
constexpr std::int64_t Ms = 1000000;

// Compares the bits, because a NaN is unequal even to itself. Only a 64-bit real with exactly this
// pattern passes; a NaN of another sign or payload does not.
bool isQuietNaN(const Sample& sample)
{
    return sample.type == Sample::Real64 && sample.bits() == 0x7FF8000000000000ull;
}

} // namespace

TEST(RateSpec, IntervalInIntegerArithmetic)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    // The interval is value * 1000000000 / unitsPerSecond with the remainder dropped: 10 per 1000
    // gives 10000000, and 1 per 3 gives 333333333. In the last row the product does not fit 64
    // bits, and the result stops at the largest value instead of wrapping.
    struct Case { RateSpec rate; std::int64_t want; } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, 10 * Ms},
        {{RateSpec::Fixed, 1, 3}, 333333333},
        {{RateSpec::Fixed, 250, 1000000000}, 250},
        {{RateSpec::Fixed, 5000, 1000000000000}, 5},
        {{RateSpec::Burst, 20, 1000}, 20 * Ms},
        {{RateSpec::FixedOther, 1, 100}, 10 * Ms},
        {{static_cast<std::uint8_t>(std::int8_t{-5}), 1, 1}, 1000000000},
        {{RateSpec::Fixed, 0, 1000}, 0},
        {{RateSpec::Variable, 10, 1000}, 0},
        {{RateSpec::Constant, 1, 1}, 0},
        {{RateSpec::Off, 1, 1}, 0},
        // No count per second: no interval rather than a division by zero.
        {{RateSpec::Fixed, 1, 0}, 0},
        {{RateSpec::Fixed, 1, -5}, 0},
        {{RateSpec::Fixed, Max / 2, 1}, Max},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rate.toNanoseconds(), c.want) << int(c.rate.kind) << " " << c.rate.value << "/" << c.rate.unitsPerSecond;
    // A zero interval comes back as the kind Off, not as a fixed rate of zero.
    EXPECT_EQ(RateSpec::fromNanoseconds(0).kind, RateSpec::Off);
    EXPECT_EQ(RateSpec::fromNanoseconds(7).toNanoseconds(), 7);
}

TEST(RateSpec, EqualityAndTheConstantRule)
{
    // Fixed rates are equal when their intervals are, so 10 per 1000 matches 1 per 100. Variable
    // rates have no interval and go by the ratio: 1/1 matches 2/2 but not 1/2. A different kind
    // makes rates unequal even with the same numbers.
    struct Case { RateSpec a; RateSpec b; bool equal; } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, {RateSpec::Fixed, 1, 100}, true},
        {{RateSpec::Fixed, 10, 1000}, {RateSpec::Fixed, 10000000, 1000000000}, true},
        {{RateSpec::Fixed, 10, 1000}, {RateSpec::Fixed, 11, 1000}, false},
        {{RateSpec::Fixed, 10, 1000}, {RateSpec::Burst, 10, 1000}, false},
        {{RateSpec::Variable, 1, 1}, {RateSpec::Variable, 2, 2}, true},
        {{RateSpec::Variable, 1, 1}, {RateSpec::Variable, 1, 2}, false},
        {{RateSpec::Variable, 1, 1}, {RateSpec::Constant, 1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.value << "/" << c.a.unitsPerSecond;
        // The swapped call checks that equality does not depend on which side asks.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }

    // The Constant kind is constant at 1000 samples, and a fixed rate only below two. A variable
    // rate is not constant even with one sample or none.
    struct Constant { std::uint8_t kind; std::int64_t count; bool want; } constants[] = {
        {RateSpec::Constant, 1000, true}, {RateSpec::Fixed, 1, true},     {RateSpec::Fixed, 2, false},
        {RateSpec::Variable, 1, false},   {RateSpec::Variable, 0, false}, {RateSpec::Undefined, 0, true},
    };
    for (const Constant& c : constants)
        EXPECT_EQ(vlx::isConstantRate({c.kind, 1, 1}, c.count), c.want) << int(c.kind) << " " << c.count;
}

TEST(Sample, TypedValuesReadByTheirCode)
{
    EXPECT_EQ(Sample::real(2.5).toDouble(), 2.5);
    EXPECT_EQ(Sample::real32(1.5f).toDouble(), 1.5);
    EXPECT_EQ(Sample::real32(1.5f).type, 0x44);
    EXPECT_EQ(Sample::signedInteger(-3).toDouble(), -3.0);
    // The same 64 bits would be a huge number if read as unsigned; the type code 0x84 makes them
    // -7.
    EXPECT_EQ(Sample::make(0x84, static_cast<std::uint64_t>(-7)).toDouble(), -7.0);
    // 2^64 - 1 has no exact double, so the conversion rounds up to 2^64.
    EXPECT_EQ(Sample::unsignedInteger(~0ull).toDouble(), 18446744073709551616.0);
    EXPECT_EQ(Sample::make(4, 40).toDouble(), 40.0);

    // Little-endian value bits right after the type code, as caches store them.
    const Sample sample = Sample::unsignedInteger(0x0102030405060708ull);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&sample);
    // The first 0x08 is the type code and the second is the low byte of the value. The value has
    // to start at offset 1, so padding after the type code would break this layout.
    const std::uint8_t want[9] = {0x08, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_TRUE(std::equal(bytes, bytes + 9, want));
}

// Runs convert eight samples at a time where all eight are 64-bit reals: a sample of another
// type at any place of a group, and runs of any start and length, give each sample's own value.
TEST(Sample, RunsConvertAsEachSampleDoes)
{
    // Both zeros, an infinity, the smallest subnormal and two NaNs with payloads: values that a
    // conversion through arithmetic could alter without an ordinary comparison noticing.
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::infinity(), -1e308, 5e-324,
                               std::bit_cast<double>(0x7FF0000000000001ull), std::bit_cast<double>(0xFFF8000000000123ull)};
    std::vector<Sample> samples;
    // The steps 11, 13 and 17 share no factor with 8, so the other types drift through the groups:
    // 3, 14, 25, 36, 47, 58, 69 and 80 between them fall on all eight places.
    for (std::size_t i = 0; i < 200; ++i) {
        if (i % 11 == 3)
            samples.push_back(Sample::real32(0.5f * static_cast<float>(i)));
        else if (i % 13 == 7)
            samples.push_back(Sample::signedInteger(-static_cast<std::int64_t>(i)));
        else if (i % 17 == 9)
            samples.push_back(Sample::unsignedInteger(~0ull - i));
        else if (i >= 120 && i < 160)
            samples.push_back(Sample::real(specials[i % 7]));  // five whole groups of reals only
        else
            samples.push_back(Sample::real(static_cast<double>(i) * 1.25));
    }
    // A NaN pattern that none of the samples holds, so a cell that still has it was not written.
    const double untouched = std::bit_cast<double>(0x7FF4DEADBEEF0000ull);
    // The processor's wide pass where it has one, then the plain loop of every other processor.
    for (const bool plain : {false, true}) {
        // The setting outlives the call, which is why the test turns it off again at its end.
        vlx::usePlainSampleLoopsForTesting(plain);
        // The starts lie on and off multiples of eight, both in the mixed part and at the stretch
        // that begins at 120.
        for (const std::size_t start : {0u, 1u, 5u, 8u, 120u, 121u}) {
            // Lengths from 0 to 70 cover empty runs, runs shorter than a group, and up to eight
            // whole groups with six samples left over.
            for (std::size_t length = 0; start + length <= samples.size() && length <= 70; ++length) {
                // The extra cell behind the run shows whether a whole group was written where only
                // part of one was asked for.
                std::vector<double> out(length + 1, untouched);
                vlx::samplesToDoubles(samples.data() + start, length, out.data());
                for (std::size_t i = 0; i < length; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(out[i]),
                              std::bit_cast<std::uint64_t>(samples[start + i].toDouble()))
                        << plain << " " << start << " " << length << " " << i;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(out[length]), std::bit_cast<std::uint64_t>(untouched))
                    << plain << " " << length;
            }
        }
    }
    vlx::usePlainSampleLoopsForTesting(false);
}

TEST(LogChannelInfo, CloneSharesNothingAndStaysDerivedFromTheSameSource)
{
    auto source = std::make_shared<LogChannelInfo>();
    source->rate = {RateSpec::Fixed, 10, 1000};
    auto info = std::make_shared<LogChannelInfo>();
    info->name = L"rpm";
    info->script = L"'a' * 2";
    info->setSourceChannel(source);
    // The info has no sensor yet, so this call creates one and returns it by reference for the
    // change.
    info->ensureSensorInfo().minimum = -4.0;

    const auto copy = LogChannelInfo::clone(*info);
    EXPECT_NE(copy.get(), info.get());
    EXPECT_EQ(copy->name, kelm::String(L"rpm"));
    EXPECT_EQ(copy->script, kelm::String(L"'a' * 2"));
    // The source is the one thing both infos point to; the sensor is copied, as the different
    // pointers and equal minimum below show.
    EXPECT_EQ(copy->sourceChannel(), source);
    ASSERT_TRUE(copy->sensorInfo());
    EXPECT_NE(copy->sensorInfo().get(), info->sensorInfo().get());
    EXPECT_EQ(copy->sensorInfo()->minimum, -4.0);
    copy->name = L"other";
    EXPECT_EQ(info->name, kelm::String(L"rpm"));

    // Counts reach both derived infos; the rate follows the source until an info has its own.
    source->setSampleCount(12);
    EXPECT_EQ(info->sampleCount, 12);
    EXPECT_EQ(copy->sampleCount, 12);
    EXPECT_EQ(info->rateSpec().toNanoseconds(), 10 * Ms);
    // With the flag set the copy answers from its own rate, which was not filled in and so is Off.
    copy->flags |= LogChannelInfo::OwnRate;
    EXPECT_EQ(copy->rateSpec().kind, RateSpec::Off);

    // Re-pointing an info takes it off its old source's list.
    info->setSourceChannel(nullptr);
    // The detached info keeps the 12 it was given earlier, since nothing resets it, while the copy
    // still follows and gets 5.
    source->setSampleCount(5);
    EXPECT_EQ(info->sampleCount, 12);
    EXPECT_EQ(copy->sampleCount, 5);

    vlx::LogSensorInfo& sensor = info->ensureSensorInfo();
    // A second call returns the existing sensor, so references taken earlier stay good and the
    // settings are kept.
    EXPECT_EQ(&info->ensureSensorInfo(), &sensor);
}

TEST(LogChannelInfo, SourceChainNeverLoops)
{
    auto a = std::make_shared<LogChannelInfo>();
    auto b = std::make_shared<LogChannelInfo>();
    b->setSourceChannel(a);
    // This link would close the loop a, b, a, and the next one would tie a to itself. Both are
    // refused without an error, and the link from b to a stays as it was.
    a->setSourceChannel(b);
    a->setSourceChannel(a);
    EXPECT_EQ(a->sourceChannel(), nullptr);
    EXPECT_EQ(b->sourceChannel(), a);
    a->rate = {RateSpec::Fixed, 1, 1000};
    // The lookup from b ends at a, and the count below goes from a to b once; either walk could
    // run forever on a loop.
    EXPECT_EQ(b->rateSpec().toNanoseconds(), Ms);
    a->setSampleCount(3);
    EXPECT_EQ(b->sampleCount, 3);
}

TEST(NullChannel, ZerosWithTheirTimesUpToItsCount)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = RateSpec::fromNanoseconds(5 * Ms);
    info->sampleCount = 3;
    vlx::NullChannel channel(info);
    // The duration is the count times the interval, 3 * 5 ms, and not the 10 ms at which the last
    // sample lies.
    EXPECT_EQ(channel.duration(), 15 * Ms);

    vlx::SampleBlock block;
    block.startIndex = 1;
    block.elementCount = 4;
    // Values and times start with contents the channel does not produce, so a zero or a time found
    // later was really written.
    block.values.assign(4, Sample::real(9.0));
    block.times.assign(4, -1);
    std::int64_t next = 0;
    // Four samples are asked for from index 1, but the channel has three in all, so indexes 1 and
    // 2 are delivered and the next index is 3.
    EXPECT_EQ(channel.readSamples(block, next), 2);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(block.values[0], Sample{});
    EXPECT_EQ(block.times[0], 5 * Ms);
    EXPECT_EQ(block.times[1], 10 * Ms);

    // Starting exactly at the count is the end of the data and gives no samples rather than an
    // error.
    block.startIndex = 3;
    EXPECT_EQ(channel.readSamples(block, next), 0);

    // The first channel was already built from this info; the check below concerns only the
    // constructor of a new one.
    info->rate = {RateSpec::Variable, 1, 1};
    try {
        vlx::NullChannel refused(info);
        FAIL() << "a variable rate was taken";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"NullChannel: Cannot be a variable rate channel."));
    }
}

TEST(LogDataLapInfo, LastLapStartingAtOrBeforeATime)
{
    EXPECT_EQ(vlx::LogDataLapInfo().lapIndexAt(5), -1);
    // In each lap the first number is the length, followed by start and end: 30 - 10 = 20 for the
    // second.
    const vlx::LogDataLapInfo laps({{10, 0, 10}, {20, 10, 30}, {15, 30, 45}});
    // A lap owns its start time, so 9 is still lap 0 and 10 is lap 1. Times before the first lap
    // count as lap 0, and times after the last end stay with the last lap.
    struct Case { std::int64_t time; std::int64_t want; } cases[] = {{-1, 0}, {0, 0}, {9, 0}, {10, 1}, {29, 1}, {30, 2}, {1000, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(laps.lapIndexAt(c.time), c.want) << c.time;
    // With laps present even a time before the first start gives 0; -1 is the answer for an empty
    // list.
    const vlx::LogDataLapInfo late({{5, 100, 105}});
    EXPECT_EQ(late.lapIndexAt(50), 0);
}

TEST(ChannelSampleCursor, FixedRateLoadsBlocksAndComputesTimes)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::ramp(10));
    // Blocks of four start at the index sought, so seeking to 5 loads 5 to 8.
    ChannelSampleCursor cursor(channel, 4);
    EXPECT_EQ(cursor.position(), -1);
    // Before the first seek there is no position, and the sample is a NaN rather than the
    // channel's first value.
    EXPECT_TRUE(isQuietNaN(cursor.currentSample()));
    EXPECT_EQ(cursor.sampleCount(), 10);
    EXPECT_TRUE(cursor.isFixedRate());
    EXPECT_EQ(cursor.sampleRate(), 100.0);

    ASSERT_TRUE(cursor.seek(5));
    EXPECT_EQ(cursor.position(), 5);
    EXPECT_EQ(cursor.currentValue(), 5.0);
    EXPECT_EQ(cursor.currentTime(), 50 * Ms);
    // Inside the loaded block no read is needed.
    const int reads = channel->reads;
    ASSERT_TRUE(cursor.seek(7));
    ASSERT_TRUE(cursor.advance(-2));
    EXPECT_EQ(cursor.currentValue(), 5.0);
    EXPECT_EQ(channel->reads, reads);
    // Index 4 lies just before the loaded block, so this step back costs exactly one read.
    ASSERT_TRUE(cursor.advance(-1));
    EXPECT_EQ(cursor.currentValue(), 4.0);
    EXPECT_EQ(channel->reads, reads + 1);

    ASSERT_TRUE(cursor.advance(5));
    EXPECT_EQ(cursor.currentValue(), 9.0);
    // The step past index 9 fails and also drops the position, so the time reads 0 and the cursor
    // does not stay on the last sample.
    EXPECT_FALSE(cursor.advance(1));
    EXPECT_EQ(cursor.position(), -1);
    EXPECT_EQ(cursor.currentTime(), 0);
    EXPECT_FALSE(cursor.seek(-1));

    // Times and indexes are computed from the interval, so they work although the cursor has no
    // position now.
    EXPECT_EQ(cursor.timeAt(3), 30 * Ms);
    // 35 ms falls between samples 3 and 4, and the earlier one is taken. A negative time gives the
    // first sample.
    EXPECT_EQ(cursor.indexAt(35 * Ms), 3);
    EXPECT_EQ(cursor.indexAt(-5), 0);
    ASSERT_TRUE(cursor.load(61 * Ms));
    EXPECT_EQ(cursor.position(), 6);

    cursor.reset();
    EXPECT_EQ(cursor.position(), -1);
}

TEST(ChannelSampleCursor, VariableRateReadsTimesFromTheChannel)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel =
        source.addTimed(L"v", {0, 5, 20, 21, 50}, InMemoryLogDataSource::reals({1.0, 2.0, 3.0, 4.0, 5.0}));
    // Blocks of two hold fewer samples than the channel has, so lookups by time have to reach
    // beyond a single block.
    ChannelSampleCursor cursor(channel, 2);
    EXPECT_FALSE(cursor.isFixedRate());
    EXPECT_EQ(cursor.sampleRate(), -1.0);
    // The index is that of the last sample at or before the time: 4 gives 0, 5 gives 1 and 49
    // gives 3. Times outside the range go to the first or the last sample.
    struct Case { std::int64_t time; std::int64_t index; } cases[] = {{-3, 0}, {0, 0}, {4, 0}, {5, 1}, {20, 2}, {49, 3}, {50, 4}, {999, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(cursor.indexAt(c.time), c.index) << c.time;
        ASSERT_TRUE(cursor.load(c.time));
        EXPECT_EQ(cursor.position(), c.index);
    }
    ASSERT_TRUE(cursor.seek(3));
    EXPECT_EQ(cursor.currentTime(), 21);
    // Asking for the time of another index works while the cursor stands on 3, and index 9, past
    // the five samples, gives 0.
    EXPECT_EQ(cursor.timeAt(1), 5);
    EXPECT_EQ(cursor.timeAt(4), 50);
    EXPECT_EQ(cursor.timeAt(9), 0);
}

TEST(ChannelSampleCursor, CurrentSampleScalesOnlyWhenScaleOrOffsetIsSet)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addFixedRate(L"i", Ms, {Sample::signedInteger(-6), Sample::unsignedInteger(~0ull),
                                                        Sample::real32(1.5f)});
    {
        ChannelSampleCursor cursor(channel);
        ASSERT_TRUE(cursor.seek(0));
        // With neither scale nor offset set, the sample comes back with its own type, here a
        // signed integer.
        EXPECT_EQ(cursor.currentSample(), Sample::signedInteger(-6));
    }
    channel->info()->scale = 0.5;
    channel->info()->offset = 1.0;
    ChannelSampleCursor cursor(channel);
    // Scaling gives value * scale + offset as a 64-bit real whatever the type was: -6 * 0.5 + 1 =
    // -2, and 1.5 * 0.5 + 1 = 1.75.
    struct Case { std::int64_t index; double want; } cases[] = {{0, -2.0}, {1, 0.5 * 18446744073709551616.0 + 1.0}, {2, 1.75}};
    for (const Case& c : cases) {
        ASSERT_TRUE(cursor.seek(c.index));
        EXPECT_EQ(cursor.currentSample(), Sample::real(c.want)) << c.index;
    }
    ASSERT_TRUE(cursor.seek(0));
    // The entry is the stored sample, which scale and offset do not touch.
    EXPECT_EQ(cursor.currentEntry(), Sample::signedInteger(-6));
}

TEST(ChannelSampleCursor, ReadBlockInterpolatesNoneOrLinearly)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"v", {0, 10, 10, 30}, {Sample::signedInteger(2), Sample::signedInteger(4),
                                                                 Sample::signedInteger(6), Sample::signedInteger(10)});
    ChannelSampleCursor cursor(channel);
    // Without interpolation the earlier sample keeps its type.
    EXPECT_EQ(cursor.readBlock(5), Sample::signedInteger(2));
    EXPECT_EQ(cursor.position(), 0);

    cursor.setInterpolation(1);
    // At 5 the value runs from 2 towards 4, the earlier of the two samples at 10, and gives 3. At
    // 20 it is halfway from 6 to 10, which is 8. Exact hits keep the integer type, and a time past
    // the end returns the last sample.
    struct Case { std::int64_t time; Sample want; } cases[] = {
        {0, Sample::signedInteger(2)},
        {5, Sample::real(3.0)},
        // Two samples at 10: the later one is the sample there, and the way on starts from it.
        {10, Sample::signedInteger(6)},
        {20, Sample::real(8.0)},
        {30, Sample::signedInteger(10)},
        {40, Sample::signedInteger(10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursor.readBlock(c.time), c.want) << c.time;
    EXPECT_EQ(cursor.position(), 3);

    // A cursor without a channel answers with a NaN or -1 instead of failing.
    ChannelSampleCursor empty;
    EXPECT_TRUE(isQuietNaN(empty.readBlock(0)));
    EXPECT_EQ(empty.sampleRate(), -1.0);
    EXPECT_EQ(empty.indexAt(0), -1);
}

TEST(ChannelSampleCursor, ConstantChannelReadsItsOneSampleEverywhere)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addFixedRate(L"c", Ms, InMemoryLogDataSource::reals({7.0}));
    ChannelSampleCursor cursor(channel);
    // One sample at a fixed rate is enough to count as constant. The sample rate then reads 0,
    // although the rate itself still says Fixed.
    EXPECT_TRUE(cursor.isConstant());
    EXPECT_EQ(cursor.sampleRate(), 0.0);
    EXPECT_EQ(cursor.rate().kind, RateSpec::Fixed);
    // Index 500 is far past the single sample, yet the seek succeeds because each index stands for
    // that sample.
    for (const std::int64_t index : {0, 1, 500}) {
        ASSERT_TRUE(cursor.seek(index));
        EXPECT_EQ(cursor.currentValue(), 7.0);
    }
    EXPECT_EQ(cursor.readBlock(-100).toDouble(), 7.0);
    EXPECT_EQ(cursor.readBlock(1000000).toDouble(), 7.0);
}

TEST(CursorPair, DistanceAtATimeAndTimeAtADistance)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    source.addFixedRate(L"dist", 10 * Ms, InMemoryLogDataSource::reals({0.0, 5.0, 5.0, 20.0}));
    vlx::CursorPair pair;
    // Without a source both directions answer 0.
    EXPECT_EQ(pair.valueAt(0), 0.0);
    EXPECT_EQ(pair.timeAt(1.0), 0);

    pair.setSource(source.channel(L"dist"));
    // The samples lie at 0, 10, 20 and 30 ms. 25 ms is halfway between 5 and 20 and gives 12.5,
    // the level stretch gives 5 throughout, and later times stay at 20.
    struct Case { std::int64_t time; double distance; } cases[] = {{0, 0.0}, {5 * Ms, 2.5}, {15 * Ms, 5.0}, {25 * Ms, 12.5}, {30 * Ms, 20.0}, {90 * Ms, 20.0}};
    for (const Case& c : cases)
        EXPECT_EQ(pair.valueAt(c.time), c.distance) << c.time;

    // The distance 5 is held from 10 to 20 ms, and the earliest of these times is returned.
    // Distances below the first or above the last sample give the time at that end.
    struct Back { double distance; std::int64_t time; } backs[] = {{-1.0, 0}, {0.0, 0}, {2.5, 5 * Ms}, {5.0, 10 * Ms}, {12.5, 25 * Ms}, {20.0, 30 * Ms}, {99.0, 30 * Ms}};
    for (const Back& b : backs)
        EXPECT_EQ(pair.timeAt(b.distance), b.time) << b.distance;
    // A NaN compares false with every number, so its result depends on how the search is written;
    // the time of the last sample is expected.
    EXPECT_EQ(pair.timeAt(std::nan("")), 30 * Ms);

    source.addTimed(L"none", {}, {});
    pair.setSource(source.channel(L"none"));
    // The default stands in where a channel is set but has no samples.
    pair.defaultValue = -1.0;
    EXPECT_EQ(pair.valueAt(10), -1.0);
}

namespace {

// Records every block a cursor hands it and delivers at most perRead samples (index as value,
// 7 ns per index as time), or a fixed misreported count.
class RecordingChannel : public test::RateChannel
{
public:
    // The vector sizes are kept apart from the element count, because an empty times vector shows
    // that the cursor did not ask for times.
    struct Request { std::int64_t start; std::uint64_t elementCount; std::size_t values; std::size_t times; };

    RecordingChannel(RateSpec rate, std::int64_t total, std::int64_t perRead)
        : test::RateChannel(makeInfo(rate, total)), m_total(total), m_perRead(perRead)
    {
    }

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        // The request is recorded before anything is delivered, so a read that yields nothing
        // counts too.
        requests.push_back({block.startIndex, block.elementCount, block.values.size(), block.times.size()});
        // The smallest of three limits: the size of a delivery, the room asked for, and what
        // remains. With 10 samples and 3 per read, a start at 8 gives 2; the inner maximum turns a
        // start past the end into 0 instead of a negative count.
        std::int64_t count = std::min<std::int64_t>({m_perRead, static_cast<std::int64_t>(block.elementCount),
                                                     std::max<std::int64_t>(m_total - block.startIndex, 0)});
        for (std::int64_t i = 0; i < count; ++i) {
            block.values[static_cast<std::size_t>(i)] = Sample::real(static_cast<double>(block.startIndex + i));
            if (block.timesInUse())
                block.times[static_cast<std::size_t>(i)] = 7 * (block.startIndex + i);
        }
        // The next index follows the samples really written, even when the returned count is
        // replaced by a false one.
        nextIndex = block.startIndex + count;
        return misreport ? *misreport : count;
    }

    std::vector<Request> requests;
    std::optional<std::int64_t> misreport;

private:
    // This has to be static: its result goes to the base class constructor, which runs before the
    // members m_total and m_perRead are set.
    static std::shared_ptr<LogChannelInfo> makeInfo(RateSpec rate, std::int64_t total)
    {
        auto info = std::make_shared<LogChannelInfo>();
        // The flag makes the info answer with the rate stored below; without it the rate would be
        // looked up through a source.
        info->flags |= LogChannelInfo::OwnRate;
        info->rate = rate;
        info->sampleCount = total;
        return info;
    }

    std::int64_t m_total;
    std::int64_t m_perRead;
};

} // namespace

TEST(ChannelSampleCursor, SampleRateAndRateAreTheChannelsOwn)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    // The sample rate is 1000000000 / interval: 20 ms gives 50. It is 0 for constant or
    // switched-off channels and -1 where no rate can be given. Only the kind Fixed counts as a
    // fixed rate, though the kinds Burst and FixedOther have an interval too.
    struct Case { RateSpec rate; std::size_t count; bool constant; bool fixed; std::int64_t interval; double hertz; } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, 5, false, true, 10 * Ms, 100.0},
        {{RateSpec::Burst, 20, 1000}, 5, false, false, 20 * Ms, 50.0},
        {{RateSpec::FixedOther, 1, 100}, 5, false, false, 10 * Ms, 100.0},
        {{RateSpec::Variable, 1, 1}, 5, false, false, 0, -1.0},
        {{RateSpec::Undefined, 1, 1}, 5, false, false, 0, -1.0},
        {{RateSpec::Constant, 1, 1}, 5, true, false, 0, 0.0},
        {{RateSpec::Off, 1, 1}, 5, false, false, 0, 0.0},
        {{RateSpec::Fixed, 0, 1000}, 5, false, true, 0, -1.0},
        // Fewer than two samples make a channel constant; its rate stays what the channel says,
        // and the undefined kind has no rate even then.
        {{RateSpec::Fixed, 10, 1000}, 1, true, true, 10 * Ms, 0.0},
        {{RateSpec::Undefined, 1, 1}, 1, true, false, 0, -1.0},
        {{RateSpec::Variable, 1, 1}, 1, false, false, 0, -1.0},
    };
    for (const Case& c : cases) {
        const auto channel = source.addFixedRate(L"r", Ms, InMemoryLogDataSource::ramp(c.count));
        // The rate is replaced before the cursor is built, so the one given to addFixedRate does
        // not matter here.
        channel->info()->rate = c.rate;
        const ChannelSampleCursor cursor(channel);
        const std::string row = std::to_string(c.rate.kind) + " " + std::to_string(c.count);
        EXPECT_EQ(cursor.isConstant(), c.constant) << row;
        EXPECT_EQ(cursor.isFixedRate(), c.fixed) << row;
        EXPECT_EQ(cursor.rate().kind, c.rate.kind) << row;
        EXPECT_EQ(cursor.interval(), c.interval) << row;
        EXPECT_EQ(cursor.sampleRate(), c.hertz) << row;
    }
}

TEST(ChannelSampleCursor, BlocksAreLoadedThroughTheChannelAndCutToWhatItDelivered)
{
    struct Case { RateSpec rate; bool timesArea; } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, false},
        {{RateSpec::Variable, 1, 1}, true},
    };
    for (const Case& c : cases) {
        const auto channel = kelm::makeRC<RecordingChannel>(c.rate, 10, 3);
        ChannelSampleCursor cursor(channel, 8);
        // Reading the information asks a channel of read times for its first sample's time.
        EXPECT_EQ(channel->requests.size(), c.timesArea ? 1u : 0u);
        // Drops the read made while the cursor was set up, so that the counts below start from
        // zero.
        channel->requests.clear();
        ASSERT_TRUE(cursor.seek(4));
        ASSERT_EQ(channel->requests.size(), 1u);
        const RecordingChannel::Request& request = channel->requests[0];
        EXPECT_EQ(request.start, 4);
        EXPECT_EQ(request.elementCount, 8u);
        EXPECT_EQ(request.values, 8u);
        // Only a channel whose times cannot be computed is asked for them.
        EXPECT_EQ(request.times, c.timesArea ? 8u : 0u);
        // The recording channel writes 7 ns per index, so 4 * 7 = 28. For the fixed rate the time
        // is computed as 4 * 10 ms and the channel is not asked.
        EXPECT_EQ(cursor.currentTime(), c.timesArea ? 28 : 40 * Ms);

        // Three were delivered: 4 to 6 are loaded, 7 needs a read of its own.
        ASSERT_TRUE(cursor.seek(6));
        EXPECT_EQ(cursor.currentValue(), 6.0);
        EXPECT_EQ(channel->requests.size(), 1u);
        ASSERT_TRUE(cursor.advance(1));
        EXPECT_EQ(cursor.currentValue(), 7.0);
        ASSERT_EQ(channel->requests.size(), 2u);
        // The new block starts at the index wanted, directly after the last sample delivered.
        EXPECT_EQ(channel->requests[1].start, 7);

        // Past the channel's samples nothing is delivered and the cursor has no position.
        EXPECT_FALSE(cursor.seek(10));
        EXPECT_EQ(cursor.position(), -1);
        EXPECT_TRUE(std::isnan(cursor.currentValue()));

        // A reset drops the loaded block: the same index is read again.
        ASSERT_TRUE(cursor.seek(8));
        const std::size_t reads = channel->requests.size();
        cursor.reset();
        EXPECT_EQ(cursor.position(), -1);
        // The index is the same as before, so only the dropped block can explain the extra read.
        ASSERT_TRUE(cursor.seek(8));
        EXPECT_EQ(channel->requests.size(), reads + 1);
    }

    // A channel that reports more than it was asked for, or a negative count, is believed no
    // further than the block.
    const auto boasting = kelm::makeRC<RecordingChannel>(RateSpec{RateSpec::Variable, 1, 1}, 10, 3);
    boasting->misreport = 1000;
    ChannelSampleCursor cursor(boasting, 4);
    boasting->requests.clear();
    // The count of 1000 is cut to the block's four, so index 3 counts as loaded and the next seek
    // needs no read.
    ASSERT_TRUE(cursor.seek(0));
    ASSERT_TRUE(cursor.seek(3));
    EXPECT_EQ(boasting->requests.size(), 1u);
    // A negative count is taken as nothing delivered. Index 4 lies outside the loaded 0 to 3, so
    // the seek has to read, and it fails.
    boasting->misreport = -5;
    EXPECT_FALSE(cursor.seek(4));
    EXPECT_EQ(cursor.position(), -1);
}

TEST(ChannelSampleCursor, LoadsAskForABlockOrOneSampleOfAConstantChannelWhateverTheRawType)
{
    // wanted is the element count expected in the request, and times the expected size of its
    // times area.
    struct Case
    {
        RateSpec rate;
        std::int64_t total;
        std::int32_t rawType;
        std::uint64_t wanted;
        std::size_t times;
    } cases[] = {
        {{RateSpec::Fixed, 10, 1000}, 10, 2, 8, 0},
        {{RateSpec::Variable, 1, 1}, 10, 2, 8, 8},
        // A channel with no raw type reads its values all the same.
        {{RateSpec::Fixed, 10, 1000}, 10, 0, 8, 0},
        {{RateSpec::Variable, 1, 1}, 10, 0, 8, 8},
        // One sample of a constant channel, at no time.
        {{RateSpec::Constant, 1, 1}, 5, 2, 1, 0},
        {{RateSpec::Fixed, 10, 1000}, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Up to 100 samples per read is more than any row asks for, so the request sizes depend on
        // the cursor alone.
        const auto channel = kelm::makeRC<RecordingChannel>(c.rate, c.total, 100);
        channel->info()->rawType = c.rawType;
        ChannelSampleCursor cursor(channel, 8);
        channel->requests.clear();
        const std::string row = std::to_string(c.rate.kind) + " raw type " + std::to_string(c.rawType);
        ASSERT_TRUE(cursor.seek(0)) << row;
        EXPECT_EQ(cursor.currentValue(), 0.0) << row;
        ASSERT_EQ(channel->requests.size(), 1u) << row;
        // A constant channel is asked for one sample although the cursor was built with blocks of
        // eight.
        EXPECT_EQ(channel->requests[0].elementCount, c.wanted) << row;
        EXPECT_EQ(channel->requests[0].values, c.wanted) << row;
        EXPECT_EQ(channel->requests[0].times, c.times) << row;
    }
}

TEST(ChannelSampleCursor, ReadBlockAtAFixedRateFollowsTheChannelsInterpolation)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addFixedRate(L"x", 10 * Ms, InMemoryLogDataSource::reals({0.0, 10.0, 20.0}));
    channel->info()->scale = 2.0;
    channel->info()->offset = 1.0;
    // Interpolation comes first and scaling after it: at 12.5 ms the value is 12.5, and 12.5 * 2 +
    // 1 = 26. A setting of 0 or 1 on the cursor overrides the channel's, so 15 ms gives 21 without
    // interpolation and 31 with it.
    struct Case { std::int32_t channelSetting; std::int32_t cursorSetting; std::int64_t time; double want; std::int64_t position; } cases[] = {
        {1, ChannelSampleCursor::ChannelInterpolation, 5 * Ms, 11.0, 0},
        {1, ChannelSampleCursor::ChannelInterpolation, 10 * Ms, 21.0, 1},
        {1, ChannelSampleCursor::ChannelInterpolation, 12500000, 26.0, 1},
        // After the last sample there is nothing to move towards.
        {1, ChannelSampleCursor::ChannelInterpolation, 25 * Ms, 41.0, 2},
        {0, ChannelSampleCursor::ChannelInterpolation, 5 * Ms, 1.0, 0},
        {1, 0, 15 * Ms, 21.0, 1},
        {0, 1, 15 * Ms, 31.0, 1},
    };
    for (const Case& c : cases) {
        channel->info()->interpolation = c.channelSetting;
        ChannelSampleCursor cursor(channel);
        cursor.setInterpolation(c.cursorSetting);
        EXPECT_EQ(cursor.readBlock(c.time), Sample::real(c.want)) << c.time << " " << c.channelSetting;
        // The position is that of the earlier sample, even when the value returned lies between
        // two.
        EXPECT_EQ(cursor.position(), c.position) << c.time;
    }
    // A time past the last sample has no sample.
    ChannelSampleCursor cursor(channel);
    // 25 ms still belongs to index 2, but 30 ms computes to index 3, which does not exist. With
    // read times, by contrast, a late time falls back to the last sample.
    EXPECT_TRUE(isQuietNaN(cursor.readBlock(30 * Ms)));
    EXPECT_EQ(cursor.position(), -1);
}
