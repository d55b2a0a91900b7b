/*
 * Runs ChannelSampleCursor over small in-memory channels and compares its positions, times and
 * values with numbers worked out by hand. Channels come either from a source's addTimed and
 * addFixedRate or from a hand-filled LogChannelInfo given to one of the channel classes defined
 * here, whose overrides of readSamples, timeAtIndex and indexAtTime supply the data the cursor
 * works from. The tests build their own channels and cursors, but inside a test the order of calls
 * matters, because a cursor keeps its position, its loaded blocks and its interpolation kind from
 * one call to the next. Times are in nanoseconds.
 */
#include "logdata/vlx_logdatacursor.h"

#include "logdata/test_logdatafixture.h"
#include "support/inmemorylogdatasource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

using test::InMemoryLogDataSource;
using vlx::ChannelSampleCursor;
using vlx::LogChannelInfo;
using vlx::Sample;

namespace {

// A fixed-rate channel whose samples are still raw: it writes raw bytes, one per sample.
class RawByteChannel : public test::RateChannel
{
public:
    RawByteChannel(std::shared_ptr<LogChannelInfo> info, std::vector<std::uint8_t> bytes)
        : test::RateChannel(std::move(info)), m_bytes(std::move(bytes))
    {
    }

    // Copies from block.startIndex until the bytes run out or elementCount is reached, so
    // block.raw must have room for one byte per copied sample. A start at or past the end copies
    // nothing and returns 0.
    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        std::int64_t count = 0;
        for (std::int64_t i = block.startIndex;
             i < static_cast<std::int64_t>(m_bytes.size()) && count < static_cast<std::int64_t>(block.elementCount);
             ++i, ++count)
            block.raw[static_cast<std::size_t>(count)] = m_bytes[static_cast<std::size_t>(i)];
        // The index after the last copied sample: with two bytes, startIndex 1 and elementCount 4,
        // one byte is copied and nextIndex becomes 2.
        nextIndex = block.startIndex + count;
        return count;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Describes the bytes as a fixed-rate channel, one sample every 1000 ns, whose cells the cursor
// must decode itself from rawType and sampleWidth.
kelm::RCPtr<RawByteChannel> rawByteChannel(std::vector<std::uint8_t> bytes)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate | LogChannelInfo::RawSamples | LogChannelInfo::RawLayout;
    info->rate = vlx::RateSpec::fromNanoseconds(1000);
    // The size has to be taken here, because the return statement moves the bytes into the
    // channel.
    info->sampleCount = static_cast<std::int64_t>(bytes.size());
    info->rawType = 129;
    // Must stay 1, since RawByteChannel::readSamples writes exactly one byte per sample.
    info->sampleWidth = 1;
    return kelm::makeRC<RawByteChannel>(std::move(info), std::move(bytes));
}

// A channel of variable rate that notes the raw area each read hands it.
class RecordingChannel : public test::InMemoryChannel
{
public:
    using test::InMemoryChannel::InMemoryChannel;

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        // Keeping the maximum means a later read without a raw area cannot hide an earlier one
        // that had it; a final 0 holds for all reads together.
        rawBytes = std::max(rawBytes, block.raw.size());
        elementSize = std::max(elementSize, block.elementSize);
        return test::InMemoryChannel::readSamples(block, nextIndex);
    }

    // Also 0 when nothing was read at all, so a test has to force a read before 0 says anything.
    std::size_t rawBytes = 0;
    std::uint64_t elementSize = 0;
};

// A channel whose first sample lies at firstTime, whatever its rate says: a variable-rate
// channel's times are its list's; here the first is also answered by timeAtIndex for rates
// whose times the base channel computes.
class LateChannel : public test::InMemoryChannel
{
public:
    LateChannel(std::shared_ptr<LogChannelInfo> info, std::vector<Sample> samples, std::vector<std::int64_t> times,
                std::int64_t firstTime)
        : test::InMemoryChannel(std::move(info), std::move(samples), std::move(times)), m_firstTime(firstTime)
    {
    }

    // Computes the time from the rate and shifts it by m_firstTime, ignoring the list of times
    // given to the constructor. With a first time of 1000 and an interval of 100, index 2 lies at
    // 1200.
    std::int64_t timeAtIndex(std::int64_t index) override
    {
        const std::int64_t interval = info()->rateSpec().toNanoseconds();
        return index < 0 ? 0 : m_firstTime + index * interval;
    }

private:
    std::int64_t m_firstTime;
};

constexpr std::int64_t Second = 1'000'000'000;

// A NaN is unequal to itself as a double, so the missing value is recognised by its type and
// isnan. The type is tested first because an empty sample such as Sample::make(0, 0) is a
// different answer, which some tests expect instead.
bool isNoValue(const Sample& sample)
{
    return sample.type == Sample::Real64 && std::isnan(sample.toDouble());
}

} // namespace

// The information promises raw cells, while the channel itself delivers finished reals. With a
// width that no decoder can read, the cursor has to ask for no raw area and pass the delivered
// values through.
TEST(ChannelSampleCursorBlocks, RawElementsWiderThanAnyLayoutReadNoRawCells)
{
    // Widths a file may claim for a raw element: none of them fits the 8 bytes a decoder reads.
    for (const std::int32_t width : {9, 1 << 20, std::numeric_limits<std::int32_t>::max() - 7}) {
        auto info = std::make_shared<LogChannelInfo>();
        info->flags |= LogChannelInfo::OwnRate | LogChannelInfo::RawSamples | LogChannelInfo::RawLayout;
        info->rate = vlx::RateSpec{vlx::RateSpec::Variable, 1, 1};
        info->sampleCount = 2;
        info->rawType = 0x8002;
        // The largest width is 2^31 - 8; four such elements, one block here, would take almost 8
        // GiB and overflow a 32-bit size.
        info->sampleWidth = width;
        const auto channel = kelm::makeRC<RecordingChannel>(
            info, InMemoryLogDataSource::reals({1.5, 2.5}), std::vector<std::int64_t>{0, 10});
        ChannelSampleCursor cursor(channel, 4);
        // Forces a read, without which the two zero counters below would prove nothing. The first
        // time is 0, so there is no leading sample and index 1 is the value 2.5.
        ASSERT_TRUE(cursor.seek(1)) << width;
        EXPECT_EQ(channel->rawBytes, 0u) << width;
        EXPECT_EQ(channel->elementSize, 0u) << width;
        EXPECT_EQ(cursor.currentRaw(), Sample::real(2.5)) << "the values as delivered, width " << width;
        // NumberValue(0, 0) is the answer for a sample that has no raw cell.
        EXPECT_EQ(cursor.currentConverted(), kelm::NumberValue(0, 0)) << width;
    }
}

// One sample at time 0 makes the channel constant, so its value also holds at -5 s, before the
// sample's own time. A single sample that starts later is treated differently, as
// AConstantChannelStartingLateIsReadAsVariableRate shows.
TEST(ChannelSampleCursorValues, ConstantChannelsAnswerTheirSampleAtEveryTime)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor cursor(source.addTimed(L"c", {0}, InMemoryLogDataSource::reals({7.5})));
    for (const std::int64_t time : {std::int64_t{-5'000'000'000}, std::int64_t{0}, std::int64_t{3'000'000'000}})
        EXPECT_EQ(cursor.valueAt(time), Sample::real(7.5)) << time;
}

// The position is the last sample whose time is not after the one asked for: 150 lies between 100
// and 200 and gives index 1, while 200 itself gives index 2.
TEST(ChannelSampleCursorValues, SeekTimeStandsOnTheSampleAtOrBefore)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor cursor(source.addTimed(L"t", {0, 100, 200}, InMemoryLogDataSource::reals({0, 10, 20})));
    struct Case
    {
        std::int64_t time;
        std::int64_t position;
    };
    // The times go forwards and backwards on the same cursor, so the result must not depend on
    // where the previous seek left it.
    for (const Case c : {Case{150, 1}, Case{200, 2}, Case{100, 1}, Case{0, 0}, Case{50, 0}}) {
        ASSERT_TRUE(cursor.seekTime(c.time)) << c.time;
        EXPECT_EQ(cursor.position(), c.position) << c.time;
    }

    test::ScopedSource<InMemoryLogDataSource> fixedSource;
    ChannelSampleCursor fixed(fixedSource.addFixedRate(L"f", 100, InMemoryLogDataSource::reals({0, 1, 2})));
    ASSERT_TRUE(fixed.seekTime(150));
    EXPECT_EQ(fixed.position(), 1);
    // At a fixed rate a time before the first sample fails, and the failed seek also loses the old
    // position 1.
    EXPECT_FALSE(fixed.seekTime(-1));
    EXPECT_EQ(fixed.position(), -1);
}

// Kind 0 holds the earlier sample, 1 is linear and 2 is cosine. Two cursors are used so that real
// and integer samples can be compared for the same times, 0 and 100.
TEST(ChannelSampleCursorValues, InterpolationKinds)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto reals = source.addTimed(L"r", {0, 100}, InMemoryLogDataSource::reals({0, 10}));
    // Both samples carry the same type code, which kind 0 has to hand back unchanged along with
    // the value.
    const auto integers = source.addTimed(L"i", {0, 100}, {Sample::make(0x84, 0), Sample::make(0x84, 10)});
    ChannelSampleCursor cursor(reals);
    ChannelSampleCursor typed(integers);

    // None: the earlier sample as it is stored.
    typed.setInterpolation(0);
    EXPECT_EQ(typed.valueAt(50), Sample::make(0x84, 0));
    EXPECT_EQ(typed.valueAt(100), Sample::make(0x84, 10));

    // Linear in the samples' own kind.
    typed.setInterpolation(1);
    EXPECT_DOUBLE_EQ(typed.valueAt(50).toDouble(), 5.0);
    cursor.setInterpolation(1);
    EXPECT_EQ(cursor.valueAt(50), Sample::real(5.0));

    // Cosine weights the later sample by (1 - cos(pi * f)) / 2, where f is the fraction of the
    // way. Halfway this equals linear; only the check at 25 tells them apart, with about 1.46
    // against a linear 2.5.
    cursor.setInterpolation(2);
    EXPECT_DOUBLE_EQ(cursor.valueAt(50).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(cursor.valueAt(25).toDouble(), (1.0 - std::cos(std::numbers::pi / 4)) / 2.0 * 10.0);

    // Past the last sample there is nothing to interpolate towards.
    EXPECT_EQ(cursor.valueAt(500), Sample::real(10.0));
}

// Two samples share the time 100. At 150 the later of them, 20, is the one at or before, and
// halfway to 30 at time 200 gives 25.
TEST(ChannelSampleCursorValues, EqualTimesInterpolateTowardsTheFirstLaterTime)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor cursor(source.addTimed(L"e", {0, 100, 100, 200}, InMemoryLogDataSource::reals({0, 10, 20, 30})));
    cursor.setInterpolation(1);
    EXPECT_DOUBLE_EQ(cursor.valueAt(150).toDouble(), 25.0);
    // Places the cursor on the first of the equal times, whose value is 10. Interpolating from
    // there to 30 would give 20, so the cursor must still move on to the second one.
    ASSERT_TRUE(cursor.seek(1));
    // From the first of the two equal times the next later time is 200.
    EXPECT_DOUBLE_EQ(cursor.valueAt(150).toDouble(), 25.0);
}

// A cubic through points on a straight line has to reproduce the line. The times asked for lie
// between inner samples, so there are two neighbours on either side: for 250 they are the samples
// 1 to 4.
TEST(ChannelSampleCursorValues, CubicFollowsAStraightLine)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor fixed(source.addFixedRate(L"line", 100, InMemoryLogDataSource::reals({0, 1, 2, 3, 4, 5})));
    fixed.setInterpolation(3);
    EXPECT_DOUBLE_EQ(fixed.valueAt(250).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(fixed.valueAt(350).toDouble(), 3.5);

    // The values are time / 100 at uneven distances. Cubic weights meant for even spacing would
    // give (-0 + 9 * 1 + 9 * 3 - 6) / 16 = 1.875 at 200, so the result 2.0 needs the real times.
    ChannelSampleCursor timed(source.addTimed(L"uneven", {0, 100, 300, 600}, InMemoryLogDataSource::reals({0, 1, 3, 6})));
    timed.setInterpolation(3);
    EXPECT_DOUBLE_EQ(timed.valueAt(200).toDouble(), 2.0);
    // Index 2 lies at 300, after the time asked for. Code that needs the sample at or before the
    // time has to seek again after a cubic valueAt.
    EXPECT_EQ(timed.position(), 2) << "left on the later sample";
}

// The same byte, 0xFF, is decoded twice under different information: as 255 by its type code
// alone, then as -1 once a signed sensor is attached.
TEST(ChannelSampleCursorBlocks, RawCellsAreDecodedByTheInformation)
{
    const auto channel = rawByteChannel({0xFF, 0x01});
    ChannelSampleCursor cursor(channel);
    ASSERT_TRUE(cursor.seek(0));
    EXPECT_EQ(cursor.currentRaw(), Sample::make(1, 255)) << "code 129 reads unsigned";
    EXPECT_EQ(cursor.currentConverted(), kelm::NumberValue(255, kelm::NumberValue::UInt64));

    // With a signed sensor the sensor gives the sign.
    auto info = LogChannelInfo::makeShared(*channel->info());
    auto sensor = kelm::makeRC<vlx::LogSensorInfo>();
    sensor->flags |= vlx::LogSensorInfo::Signed;
    info->setSensorInfo(sensor);
    channel->setInfo(info);
    // The seek goes to the index the cursor already stands on, yet the block decoded under the old
    // information must not be used again.
    ASSERT_TRUE(cursor.seek(0));
    // The raw sample comes back as a real here, while currentConverted keeps the signed integer;
    // the two calls differ in type for the same cell.
    EXPECT_EQ(cursor.currentRaw(), Sample::real(-1.0));
    EXPECT_EQ(cursor.currentConverted(), kelm::NumberValue::fromInt64(-1));

    // Values a channel delivers decoded have no raw cells.
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor plain(source.addTimed(L"p", {0, 1}, InMemoryLogDataSource::reals({1, 2})));
    ASSERT_TRUE(plain.seek(0));
    EXPECT_EQ(plain.currentConverted(), kelm::NumberValue(0, 0));
}

// The cursor keeps two blocks, and the channel's read counter shows which seeks are answered from
// them. Ten samples with blocks of four leave room for a gap between the blocks and for a block
// that replaces one of them.
TEST(ChannelSampleCursorBlocks, OneStepBackReadsNothing)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    std::vector<std::int64_t> times;
    for (std::int64_t i = 0; i < 10; ++i)
        times.push_back(i * 10);
    const auto channel = source.addTimed(L"v", times, InMemoryLogDataSource::ramp(10));
    ChannelSampleCursor cursor(channel, 4);
    ASSERT_TRUE(cursor.seek(0));
    // The new block starts at the index asked for, not at a multiple of four. It covers 5 to 8 and
    // leaves index 4 in neither block.
    ASSERT_TRUE(cursor.seek(5));
    // Taken once both blocks are loaded, so the checks below count only additional reads and do
    // not depend on how many the loading took.
    const int reads = channel->reads;
    ASSERT_TRUE(cursor.seek(1));
    EXPECT_EQ(cursor.position(), 1);
    ASSERT_TRUE(cursor.seek(6));
    EXPECT_EQ(channel->reads, reads) << "both blocks were kept";

    // The blocks are 0 to 3 and 5 to 8; a step back of less than a block from the second
    // loads the block that ends just before it (1 to 4) whole.
    ASSERT_TRUE(cursor.seek(4));
    EXPECT_EQ(channel->reads, reads + 1);
    // Index 8 is in the block kept from before and index 1 in the one just loaded, 1 to 4, so
    // neither seek may read.
    ASSERT_TRUE(cursor.seek(8));
    ASSERT_TRUE(cursor.seek(1));
    EXPECT_EQ(channel->reads, reads + 1);
    EXPECT_EQ(cursor.currentRaw(), InMemoryLogDataSource::ramp(10)[1]);

    // The current block is 1 to 4, so the next one begins at 5.
    ASSERT_TRUE(cursor.nextBlock());
    EXPECT_EQ(cursor.position(), 5);
    cursor.rewind();
    EXPECT_EQ(cursor.position(), 0);
    ASSERT_TRUE(cursor.seekLast());
    EXPECT_EQ(cursor.position(), 9);
    cursor.clear();
    EXPECT_EQ(cursor.position(), -1);
}

// The cursor stands on index 2 when the channel shrinks to two samples. It must take the new count
// by itself, without being rebuilt or cleared.
TEST(ChannelSampleCursorBlocks, ANewInformationIsReadOnTheNextCall)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"v", {0, 10, 20}, InMemoryLogDataSource::reals({1, 2, 3}));
    ChannelSampleCursor cursor(channel);
    ASSERT_TRUE(cursor.seekLast());
    EXPECT_EQ(cursor.position(), 2);

    // setInfo has to change this number, which tells the new information from the old one.
    const std::int32_t revision = channel->infoRevision();
    auto info = LogChannelInfo::makeShared(*channel->info());
    info->sampleCount = 2;
    channel->setInfo(info);
    EXPECT_NE(channel->infoRevision(), revision);
    // With the old count this would stand on index 2, which no longer exists.
    ASSERT_TRUE(cursor.seekLast());
    EXPECT_EQ(cursor.sampleCount(), 2);
    EXPECT_EQ(cursor.position(), 1);
}

// The samples lie at 0, 100 and 200. A step from index 0 to 5 fails and does not leave the cursor
// on its old sample: the current time becomes 0 and the current value a NaN.
TEST(ChannelSampleCursorBlocks, ReadingPastTheLastSampleEmptiesTheBlock)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    ChannelSampleCursor cursor(source.addFixedRate(L"f", 100, InMemoryLogDataSource::reals({1, 2, 3})));
    ASSERT_TRUE(cursor.seek(0));
    EXPECT_FALSE(cursor.advance(5));
    EXPECT_EQ(cursor.currentTime(), 0);
    const Sample none = cursor.currentRaw();
    EXPECT_EQ(none.type, Sample::Real64);
    EXPECT_TRUE(std::isnan(none.toDouble()));
    EXPECT_FALSE(cursor.seekTime(1000));
    // Past the end of a fixed rate valueAt gives an empty sample, not the NaN that currentRaw
    // gives and not the last value, which a channel with listed times would hold.
    EXPECT_EQ(cursor.valueAt(1000), Sample::make(0, 0));
}

// The factor is replaced only if the new unit belongs to the channel's quantity. From km/h to m/s
// it is 1 / 3.6, so the stored 36 reads as 10.
TEST(ChannelSampleCursorBlocks, ConvertToReplacesTheFactorWithinAQuantity)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"speed", {0, 10}, InMemoryLogDataSource::reals({36, 72}));
    auto info = LogChannelInfo::makeShared(*channel->info());
    info->units = kelm::units::UnitID(kelm::String(L"km/h"), kelm::String(L"speed"));
    // The units are set before the cursor is built, so that convertTo has a unit to convert from.
    channel->setInfo(info);
    ChannelSampleCursor cursor(channel);
    cursor.convertTo(kelm::units::UnitID(kelm::String(L"m/s"), kelm::String(L"speed")));
    EXPECT_DOUBLE_EQ(cursor.scale(), 1.0 / 3.6);
    ASSERT_TRUE(cursor.seek(0));
    EXPECT_DOUBLE_EQ(cursor.currentValue(), 10.0);

    cursor.convertTo(kelm::units::UnitID(kelm::String(L"kPa"), kelm::String(L"pressure")));
    EXPECT_DOUBLE_EQ(cursor.scale(), 1.0 / 3.6) << "another quantity keeps the factor";

    // Switches to linear interpolation and drops the position, so a caller has to seek again
    // before reading current values.
    cursor.resetForDistance();
    EXPECT_EQ(cursor.interpolation(), 1);
    EXPECT_EQ(cursor.position(), -1);
}

// Interpolation needs the distance between two times, which here can exceed the signed 64-bit
// range. The cases with small times check that fractions of a nanosecond distance are not lost
// either.
TEST(ChannelSampleCursorValues, InterpolationAcrossTimesFarApart)
{
    struct Case
    {
        std::vector<std::int64_t> times;
        std::int64_t at;
        std::int32_t kind;
        double expected;
    };
    // Twice this value, 1.2e19, is more than 2^63 but less than 2^64, so the distance from -Far to
    // Far fits only an unsigned count. At -Far / 2 the fraction is 3e18 / 1.2e19 = 0.25, which
    // gives 2.5.
    constexpr std::int64_t Far = 6'000'000'000'000'000'000;
    const Case cases[] = {
        // Samples more than 2^63 ns apart: the differences of their times do not fit a signed count.
        {{-Far, Far}, 0, 1, 5.0},
        {{-Far, Far}, -Far / 2, 1, 2.5},
        {{-Far, Far}, Far / 2, 3, 7.5},
        {{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}, 0, 1, 5.0},
        // Exact thirds of nanoseconds.
        {{0, 3}, 1, 1, 10.0 / 3.0},
        {{-3, 0}, -2, 1, 10.0 / 3.0},
    };
    for (const Case& c : cases) {
        test::ScopedSource<InMemoryLogDataSource> source;
        ChannelSampleCursor cursor(source.addTimed(L"far", c.times, InMemoryLogDataSource::reals({0, 10})));
        cursor.setInterpolation(c.kind);
        EXPECT_NEAR(cursor.valueAt(c.at).toDouble(), c.expected, 1e-9) << c.at << " kind " << c.kind;
        // readBlock interpolates linearly, so it is compared where the case itself asks for
        // linear.
        if (c.kind == 1) {
            EXPECT_NEAR(cursor.readBlock(c.at).toDouble(), c.expected, 1e-9) << c.at;
        }
    }
    // And back from a value to its time.
    test::ScopedSource<InMemoryLogDataSource> source;
    // The inverse has the same range problem: 7.5 is three quarters of 1.2e19 past -6e18, which is
    // 3e18 or Far / 2, and the result has to be exact.
    ChannelSampleCursor rising(source.addTimed(L"far", {-Far, Far}, InMemoryLogDataSource::reals({0, 10})));
    EXPECT_EQ(rising.timeAtValue(5.0), 0);
    EXPECT_EQ(rising.timeAtValue(7.5), Far / 2);
}

// If the first time of a variable-rate channel is after 0, the cursor puts a NaN sample at time 0
// in front. All cursor indexes then shift by one: cursor index 1 is the channel's sample 0, and
// the count is 3 + 1 = 4.
TEST(ChannelSampleCursorLeading, AChannelStartingLateShowsASampleAtTimeZero)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"late", {2 * Second, 3 * Second, 4 * Second},
                                         InMemoryLogDataSource::reals({1, 2, 3}));
    // Blocks of two: the leading sample and the channel's samples meet across blocks.
    ChannelSampleCursor cursor(channel, 2);
    EXPECT_TRUE(cursor.hasLeadingSample());
    // The first time is still that of the channel's own first sample, not the 0 of the leading
    // one.
    EXPECT_EQ(cursor.firstTime(), 2 * Second);
    EXPECT_EQ(cursor.sampleCount(), 4);

    struct Case
    {
        std::int64_t time;
        std::int64_t index;
    };
    for (const Case c : {Case{-Second, 0}, Case{0, 0}, Case{Second, 0}, Case{2 * Second, 1},
                         Case{2 * Second + Second / 2, 1}, Case{4 * Second, 3}, Case{9 * Second, 3}})
        EXPECT_EQ(cursor.indexAt(c.time), c.index) << c.time;
    // These are the times by cursor index, the leading 0 included, so they are one entry longer
    // than the channel's list.
    const std::int64_t times[] = {0, 2 * Second, 3 * Second, 4 * Second};
    for (std::int64_t i = 0; i < 4; ++i)
        EXPECT_EQ(cursor.timeAt(i), times[i]) << i;

    ASSERT_TRUE(cursor.seek(0));
    EXPECT_TRUE(isNoValue(cursor.currentRaw()));
    EXPECT_EQ(cursor.currentTime(), 0);
    ASSERT_TRUE(cursor.seek(3));
    EXPECT_EQ(cursor.currentRaw(), Sample::real(3));
    EXPECT_EQ(cursor.currentTime(), 4 * Second);
    ASSERT_TRUE(cursor.seek(1)) << "a step back across the block boundary";
    EXPECT_EQ(cursor.currentRaw(), Sample::real(1));
    EXPECT_EQ(cursor.currentTime(), 2 * Second);
    ASSERT_TRUE(cursor.seekLast());
    EXPECT_EQ(cursor.position(), 3);
    // Three steps back from index 3 arrive on the leading sample, which counts as an ordinary
    // position.
    EXPECT_TRUE(cursor.advance(-3));
    EXPECT_EQ(cursor.position(), 0);

    // One nanosecond after the first sample stays on it, while the second seek, one second before
    // it, falls back to the leading sample.
    ASSERT_TRUE(cursor.seekTime(2 * Second + 1));
    EXPECT_EQ(cursor.position(), 1);
    ASSERT_TRUE(cursor.seekTime(Second));
    EXPECT_EQ(cursor.position(), 0);

    // Before the first sample there is only the leading one to show.
    cursor.setInterpolation(1);
    EXPECT_TRUE(isNoValue(cursor.valueAt(Second)));
    EXPECT_TRUE(isNoValue(cursor.valueAt(-Second)));
    // Halfway between the values 1 and 2; the NaN in front must not take part once both neighbours
    // are real samples.
    EXPECT_EQ(cursor.valueAt(2 * Second + Second / 2), Sample::real(1.5));

    // Block reads see the same samples at the same indexes.
    std::vector<double> values(5);
    cursor.readValues(0, values);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ((std::vector<double>(values.begin() + 1, values.end() - 1)), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(std::isnan(values[4])) << "past the last sample";
    std::vector<std::int64_t> sampleTimes(4);
    cursor.timesAt(0, sampleTimes);
    EXPECT_EQ(sampleTimes, (std::vector<std::int64_t>{0, 2 * Second, 3 * Second, 4 * Second}));

    // A channel starting at time 0 has none.
    ChannelSampleCursor early(source.addTimed(L"early", {0, Second}, InMemoryLogDataSource::reals({1, 2})));
    EXPECT_FALSE(early.hasLeadingSample());
    EXPECT_EQ(early.sampleCount(), 2);
}

// By its information the channel is constant, but its sample lies at 2 s. Answering 7.5 for every
// time would be wrong before that, so the cursor treats it as a variable rate with a leading
// sample.
TEST(ChannelSampleCursorLeading, AConstantChannelStartingLateIsReadAsVariableRate)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = vlx::RateSpec::fromNanoseconds(100);
    info->sampleCount = 1;
    info->rawType = Sample::Real64;
    info->sampleWidth = 8;
    // Makes sure the information alone says constant; otherwise the check that the cursor
    // disagrees would pass for no reason.
    ASSERT_TRUE(info->isConstant());
    // The list and the computed first time are both 2 s, so the channel gives the same answer
    // whichever of them is used.
    const auto channel = kelm::makeRC<LateChannel>(info, InMemoryLogDataSource::reals({7.5}),
                                                   std::vector<std::int64_t>{2 * Second}, 2 * Second);
    ChannelSampleCursor cursor(channel);
    EXPECT_FALSE(cursor.isConstant());
    EXPECT_TRUE(cursor.hasLeadingSample());
    EXPECT_EQ(cursor.rate().kind, vlx::RateSpec::Variable);
    EXPECT_EQ(cursor.sampleCount(), 2);
    // A variable rate has no single number of samples per second, and -1 stands for that.
    EXPECT_EQ(cursor.sampleRate(), -1.0);

    EXPECT_TRUE(isNoValue(cursor.valueAt(Second)));
    EXPECT_EQ(cursor.valueAt(2 * Second), Sample::real(7.5));
    EXPECT_EQ(cursor.valueAt(5 * Second), Sample::real(7.5)) << "the last sample holds on";
    EXPECT_EQ(cursor.timeAt(1), 2 * Second);
    EXPECT_EQ(cursor.indexAt(3 * Second), 1);
}

// The samples lie at 1000, 1100, 1200 and 1300. A fixed rate gets an offset instead of a leading
// sample: 1250 is index (1250 - 1000) / 100 = 2 after rounding down.
TEST(ChannelSampleCursorLeading, FixedRateTimesCountFromTheFirstTime)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = vlx::RateSpec::fromNanoseconds(100);
    info->sampleCount = 4;
    info->rawType = Sample::Real64;
    info->sampleWidth = 8;
    // The list of times is empty, so the first time can come only from LateChannel::timeAtIndex.
    const auto channel =
        kelm::makeRC<LateChannel>(info, InMemoryLogDataSource::reals({0, 1, 2, 3}), std::vector<std::int64_t>{}, 1000);
    ChannelSampleCursor cursor(channel);
    EXPECT_FALSE(cursor.hasLeadingSample()) << "fixed-rate times are computed, not led";
    EXPECT_EQ(cursor.sampleCount(), 4);
    EXPECT_EQ(cursor.timeAt(2), 1200);
    EXPECT_EQ(cursor.indexAt(1250), 2);
    // indexAt limits an early time to index 0, whereas seekTime further down refuses one and
    // leaves no position.
    EXPECT_EQ(cursor.indexAt(500), 0);
    ASSERT_TRUE(cursor.seekTime(1250));
    EXPECT_EQ(cursor.position(), 2);
    EXPECT_EQ(cursor.currentRaw(), Sample::real(2));
    // This is 2 * 100, while timeAt(2) is 1200. The two cannot be mixed on a late fixed-rate
    // channel without adding the first time.
    EXPECT_EQ(cursor.currentTime(), 200) << "the current time leaves the first time out";
    ASSERT_TRUE(cursor.seekTime(1100));
    EXPECT_EQ(cursor.position(), 1);
    EXPECT_FALSE(cursor.seekTime(999)) << "before the first sample";
    EXPECT_EQ(cursor.position(), -1);
}

// Whichever of the kinds 1 to 3 is set, readBlock gives the linear value in reals. Two cursors on
// one channel are needed because the comparison always uses valueAt with kind 1.
TEST(ChannelSampleCursorValues, ReadBlockIsValueAtsLinearInReals)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto reals = source.addTimed(L"r", {0, 30, 70, 100}, InMemoryLogDataSource::reals({0.1, 7.3, -2.9, 4.0}));
    const auto integers = source.addTimed(L"i", {0, 3}, {Sample::signedInteger(0), Sample::signedInteger(10)});
    ChannelSampleCursor byValue(reals);
    ChannelSampleCursor byBlock(reals);
    for (const std::int32_t kind : {1, 2, 3}) {
        byValue.setInterpolation(1);
        byBlock.setInterpolation(kind);
        // Steps of 7 reach times between samples, a sample's own time at 70 and, with 105, a time
        // past the last sample at 100.
        for (std::int64_t time = 0; time <= 110; time += 7) {
            const Sample block = byBlock.readBlock(time);
            EXPECT_EQ(block, byValue.valueAt(time)) << "kind " << kind << " at " << time;
            // readBlock leaves the cursor on the earlier sample even with kind 3 set, unlike
            // valueAt with the cubic kind, which ends on the later one.
            EXPECT_EQ(byBlock.currentTime(), byBlock.timeAt(byBlock.indexAt(time))) << "stays on the earlier sample";
        }
    }

    // Integers: valueAt in their own kind, readBlock in reals.
    ChannelSampleCursor typed(integers);
    typed.setInterpolation(1);
    EXPECT_EQ(typed.valueAt(1).type, Sample::Signed64);
    const Sample third = typed.readBlock(1);
    EXPECT_EQ(third.type, Sample::Real64);
    EXPECT_DOUBLE_EQ(third.toDouble(), 10.0 / 3.0);
    // No interpolation happens at a sample's own time, so the stored integer comes back and not a
    // real; callers cannot count on one result type.
    EXPECT_EQ(typed.readBlock(3), Sample::signedInteger(10)) << "a sample's own time gives the sample";

    // Outside a fixed rate's samples: readBlock as load positions, valueAt nothing.
    ChannelSampleCursor fixed(source.addFixedRate(L"f", 100, InMemoryLogDataSource::reals({5, 6})));
    fixed.setInterpolation(1);
    // Before the first sample readBlock gives that sample and past the last one a NaN, whereas
    // valueAt gives an empty sample on both sides.
    EXPECT_EQ(fixed.readBlock(-50), Sample::real(5));
    EXPECT_EQ(fixed.valueAt(-50), Sample::make(0, 0));
    EXPECT_TRUE(isNoValue(fixed.readBlock(500)));
    EXPECT_EQ(fixed.valueAt(500), Sample::make(0, 0));
}

namespace {

// A late fixed-rate channel of a straight line: sample i is i, at 1000 + i × 100 ns.
kelm::RCPtr<LateChannel> lateFixedLine()
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate;
    info->rate = vlx::RateSpec::fromNanoseconds(100);
    info->sampleCount = 4;
    info->rawType = Sample::Real64;
    info->sampleWidth = 8;
    return kelm::makeRC<LateChannel>(info, InMemoryLogDataSource::reals({0, 1, 2, 3}), std::vector<std::int64_t>{},
                                     1000);
}

} // namespace

// An offset of 1000 must be taken off before the fraction between two samples is worked out: 1125
// is a quarter of the way from sample 1 to sample 2, so linear gives 1.25 and cosine about 1.146.
TEST(ChannelSampleCursorLeading, FixedRateValuesBetweenSamplesCountFromTheFirstTime)
{
    const auto channel = lateFixedLine();
    struct Case
    {
        std::int32_t kind;
        std::int64_t time;
        double expected;
    };
    // The samples lie on the line value = (time - 1000) / 100, counted from the first time:
    // linear gives the line, cosine its eased form, cubic the line halfway between inner samples.
    for (const Case c : {Case{0, 1150, 1.0}, Case{1, 1150, 1.5}, Case{2, 1150, 1.5}, Case{3, 1150, 1.5},
                         Case{1, 1125, 1.25},
                         Case{2, 1125, 1 + (1 - std::cos(std::numbers::pi / 4)) / 2}, Case{1, 1200, 2.0}, Case{1, 1290, 2.9}}) {
        // A new cursor for each case, so that no block or position from an earlier one can help or
        // disturb; readBlock gets its own for the same reason.
        ChannelSampleCursor cursor(channel);
        cursor.setInterpolation(c.kind);
        EXPECT_NEAR(cursor.valueAt(c.time).toDouble(), c.expected, 1e-12) << "kind " << c.kind << " at " << c.time;
        ChannelSampleCursor reader(channel);
        reader.setInterpolation(c.kind);
        // With kind 0 readBlock holds the earlier sample as valueAt does. With the others it is
        // linear, so at 1125 with kind 2 it gives 1.25, not the cosine value.
        EXPECT_NEAR(reader.readBlock(c.time).toDouble(), c.kind == 0 ? c.expected : (c.time - 1000) / 100.0, 1e-12)
            << "readBlock, kind " << c.kind << " at " << c.time;
    }

    // Block times are the times of the samples one by one.
    ChannelSampleCursor cursor(channel);
    std::vector<std::int64_t> times(4);
    // These times include the first time of 1000, as timeAt does and currentTime does not.
    cursor.timesAt(0, times);
    std::vector<std::int64_t> single;
    for (std::int64_t i = 0; i < 4; ++i)
        single.push_back(cursor.timeAt(i));
    EXPECT_EQ(times, single);
    EXPECT_EQ(times, (std::vector<std::int64_t>{1000, 1100, 1200, 1300}));

    // The time of a value between two samples.
    cursor.setInterpolation(1);
    // 1.5 lies halfway between samples 1 and 2, at 1000 + 1.5 * 100.
    EXPECT_EQ(cursor.timeAtValue(1.5), 1150);
    EXPECT_EQ(cursor.timeAtValue(-1.0), 1000) << "below the values: the first sample's time";
}

// One NaN among the four points of a cubic would make the whole result NaN. Between the first two
// real samples there is no earlier neighbour, so the result has to come from the channel's samples
// alone.
TEST(ChannelSampleCursorLeading, CubicNextToTheLeadingSampleUsesOnlyTheChannelsSamples)
{
    // A straight line from 2 s on, 1 s apart: the leading NaN at time 0 is no neighbour.
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"line", {2 * Second, 3 * Second, 4 * Second, 5 * Second},
                                         InMemoryLogDataSource::reals({1, 2, 3, 4}));
    // With blocks of one the neighbours lie in different blocks, with 256 they share one; the
    // result must be the same.
    for (const std::int64_t blockSize : {1, 2, 256}) {
        ChannelSampleCursor cursor(channel, blockSize);
        ASSERT_TRUE(cursor.hasLeadingSample());
        cursor.setInterpolation(3);
        EXPECT_NEAR(cursor.valueAt(2 * Second + Second / 2).toDouble(), 1.5, 1e-12) << blockSize;
        EXPECT_NEAR(cursor.valueAt(3 * Second + Second / 4).toDouble(), 2.25, 1e-12) << blockSize;
        EXPECT_TRUE(isNoValue(cursor.valueAt(Second))) << "before the first sample " << blockSize;
    }
}

// With blocks of one, each move to another sample crosses a block boundary, and the leading sample
// fills a block of its own. Walking, seeking and bulk reads must agree under these conditions.
TEST(ChannelSampleCursorLeading, EveryOperationSeesTheLeadingSampleInBlocksOfOne)
{
    test::ScopedSource<InMemoryLogDataSource> source;
    const auto channel = source.addTimed(L"late", {2 * Second, 3 * Second, 4 * Second},
                                         InMemoryLogDataSource::reals({1, 2, 3}));
    ChannelSampleCursor cursor(channel, 1);
    ASSERT_EQ(cursor.sampleCount(), 4);

    // Walking forwards block by block and sample by sample.
    ASSERT_TRUE(cursor.seek(0));
    std::vector<std::int64_t> times{cursor.currentTime()};
    // The failing call that ends the loop also empties the cursor, which is why the position is -1
    // afterwards and rewind is needed before reading on.
    while (cursor.nextBlock())
        times.push_back(cursor.currentTime());
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 2 * Second, 3 * Second, 4 * Second}));
    EXPECT_EQ(cursor.position(), -1);
    EXPECT_EQ(cursor.currentTime(), 0);
    EXPECT_TRUE(isNoValue(cursor.currentRaw()));
    cursor.rewind();
    EXPECT_EQ(cursor.position(), 0);
    EXPECT_TRUE(isNoValue(cursor.currentRaw()));
    std::vector<double> values;
    // The value is read before each step, so the sample at index 0 is included and the step that
    // fails adds nothing.
    for (bool on = true; on; on = cursor.advance(1))
        values.push_back(cursor.currentValue());
    ASSERT_EQ(values.size(), 4u);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ((std::vector<double>(values.begin() + 1, values.end())), (std::vector<double>{1, 2, 3}));

    // Backwards from the last sample, one step at a time.
    ASSERT_TRUE(cursor.seekLast());
    // Cursor index i holds the value i at (i + 1) s: index 3 is the value 3 at 4 s. The loop stops
    // at 0, where the leading sample breaks this pattern.
    for (std::int64_t index = 3; index > 0; --index) {
        EXPECT_EQ(cursor.currentRaw(), Sample::real(static_cast<double>(index))) << index;
        EXPECT_EQ(cursor.currentTime(), (index + 1) * Second) << index;
        ASSERT_TRUE(cursor.advance(-1)) << index;
    }
    EXPECT_EQ(cursor.position(), 0);
    EXPECT_TRUE(isNoValue(cursor.currentRaw()));

    // By time, in the order a reader might ask.
    struct Case
    {
        std::int64_t time;
        std::int64_t position;
    };
    for (const Case c : {Case{4 * Second, 3}, Case{0, 0}, Case{3 * Second - 1, 1}, Case{Second, 0},
                         Case{3 * Second, 2}, Case{-Second, 0}, Case{2 * Second, 1}}) {
        ASSERT_TRUE(cursor.seekTime(c.time)) << c.time;
        EXPECT_EQ(cursor.position(), c.position) << c.time;
    }
    // With listed times the last sample holds on, so this succeeds, while the same seek at a fixed
    // rate fails.
    ASSERT_TRUE(cursor.seekTime(9 * Second)) << "past the last time: the last sample";
    EXPECT_EQ(cursor.position(), 3);

    // The entries at times and a block read across every block.
    const std::int64_t at[] = {0, Second, 2 * Second, 3 * Second + 1, 9 * Second};
    std::vector<Sample> entries(5);
    cursor.readEntriesAt(at, entries);
    EXPECT_TRUE(isNoValue(entries[0]));
    EXPECT_TRUE(isNoValue(entries[1]));
    EXPECT_EQ(entries[2], Sample::real(1));
    EXPECT_EQ(entries[3], Sample::real(2));
    EXPECT_EQ(entries[4], Sample::real(3)) << "past the last time: the last sample";
    std::vector<Sample> block(6);
    // The six slots are the cursor indexes -1 to 4: one before the start, the leading sample,
    // three values and one past the end. Indexes outside the range give NaN instead of failing the
    // read.
    cursor.readEntries(-1, block);
    EXPECT_TRUE(isNoValue(block[0]) && isNoValue(block[1]) && isNoValue(block[5]));
    EXPECT_EQ((std::vector<Sample>(block.begin() + 2, block.begin() + 5)),
              (std::vector<Sample>{Sample::real(1), Sample::real(2), Sample::real(3)}));
}

namespace {

// A variable-rate channel of raw bytes read with their times.
class LateRawChannel : public test::RateChannel
{
public:
    LateRawChannel(std::shared_ptr<LogChannelInfo> info, std::vector<std::uint8_t> bytes,
                   std::vector<std::int64_t> times)
        : test::RateChannel(std::move(info)), m_bytes(std::move(bytes)), m_times(std::move(times))
    {
    }

    // Fills raw cells and times independently, each only as far as its area reaches, so the caller
    // may leave either one empty. The count still includes samples written to neither. A negative
    // start returns 0.
    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        std::int64_t count = 0;
        for (std::int64_t i = block.startIndex;
             i >= 0 && i < static_cast<std::int64_t>(m_bytes.size()) &&
             count < static_cast<std::int64_t>(block.elementCount);
             ++i, ++count) {
            if (static_cast<std::size_t>(count) < block.raw.size())
                block.raw[static_cast<std::size_t>(count)] = m_bytes[static_cast<std::size_t>(i)];
            if (static_cast<std::size_t>(count) < block.times.size())
                block.times[static_cast<std::size_t>(count)] = m_times[static_cast<std::size_t>(i)];
        }
        nextIndex = block.startIndex + count;
        return count;
    }
    // An index past the end gives the last time, and a negative index or an empty list gives 0.
    std::int64_t timeAtIndex(std::int64_t index) override
    {
        return index < 0 || m_times.empty() ? 0
                                            : m_times[std::min(static_cast<std::size_t>(index), m_times.size() - 1)];
    }
    // The times must be sorted. On a time before the first sample it returns false and leaves
    // index as it was.
    bool indexAtTime(std::int64_t time, std::int64_t& index) override
    {
        // Finds the first time after the one asked for; one step back is the last sample at or
        // before it. For times of 1, 2 and 3 s, 2.5 s finds offset 2 and gives index 1.
        const auto after = std::upper_bound(m_times.begin(), m_times.end(), time);
        if (after == m_times.begin())
            return false;
        index = after - m_times.begin() - 1;
        return true;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::int64_t> m_times;
};

} // namespace

// The raw cells have to shift along with the samples: cursor index i must decode byte i - 1, and
// index 0 has no cell at all.
TEST(ChannelSampleCursorLeading, RawCellsOfALateChannelDecodeBehindTheLeadingSample)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate | LogChannelInfo::RawSamples | LogChannelInfo::RawLayout;
    info->rate = vlx::RateSpec{vlx::RateSpec::Variable, 1, 1};
    // Counts the channel's own samples; the leading one is added by the cursor, which is why index
    // 3 is valid and index 4 is not.
    info->sampleCount = 3;
    info->rawType = 129;
    info->sampleWidth = 1;
    const auto channel = kelm::makeRC<LateRawChannel>(info, std::vector<std::uint8_t>{0xFF, 0x01, 0x80},
                                                      std::vector<std::int64_t>{Second, 2 * Second, 3 * Second});
    for (const std::int64_t blockSize : {1, 2, 256}) {
        ChannelSampleCursor cursor(channel, blockSize);
        ASSERT_TRUE(cursor.hasLeadingSample()) << blockSize;
        ASSERT_TRUE(cursor.seek(0));
        EXPECT_TRUE(isNoValue(cursor.currentRaw()));
        EXPECT_EQ(cursor.currentConverted(), kelm::NumberValue(0, 0)) << "the leading sample has no raw cell";
        // The bytes 0xFF, 0x01 and 0x80 read unsigned. The first and last would be negative if the
        // sign were taken from the byte.
        const std::uint64_t expected[] = {255, 1, 128};
        for (std::int64_t index = 1; index <= 3; ++index) {
            ASSERT_TRUE(cursor.seek(index)) << blockSize << " " << index;
            EXPECT_EQ(cursor.currentRaw().toDouble(), static_cast<double>(expected[index - 1]))
                << blockSize << " " << index;
            EXPECT_EQ(cursor.currentTime(), index * Second) << blockSize << " " << index;
            EXPECT_EQ(cursor.currentConverted().toDouble(),
                      static_cast<double>(expected[index - 1]))
                << blockSize << " " << index;
        }
        EXPECT_TRUE(cursor.seek(1)) << "a step back over blocks";
        EXPECT_EQ(cursor.currentRaw().toDouble(), 255.0) << blockSize;
        EXPECT_FALSE(cursor.seek(4)) << blockSize;
    }
}

// Bulk reads and single seeks must decode the same cells in the same way, with the leading sample
// taken into account in both.
TEST(ChannelSampleCursorBlocks, BlockReadsDecodeRawCellsAsSeeksDo)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->flags |= LogChannelInfo::OwnRate | LogChannelInfo::RawSamples | LogChannelInfo::RawLayout;
    info->rate = vlx::RateSpec{vlx::RateSpec::Variable, 1, 1};
    info->sampleCount = 5;
    info->rawType = 129;
    info->sampleWidth = 1;
    const auto channel = kelm::makeRC<LateRawChannel>(
        info, std::vector<std::uint8_t>{0xFF, 0x01, 0x80, 0x7F, 0x02},
        std::vector<std::int64_t>{Second, 2 * Second, 3 * Second, 4 * Second, 5 * Second});
    // With and without a loaded block, in blocks smaller and larger than the read.
    for (const std::int64_t blockSize : {1, 2, 256}) {
        for (const bool loaded : {false, true}) {
            ChannelSampleCursor cursor(channel, blockSize);
            // Loads a block in the middle of the range read next, so the bulk read starts with
            // part of its samples already in memory.
            if (loaded) {
                ASSERT_TRUE(cursor.seek(2));
            }
            // Seven slots for six cursor samples: the leading one, five bytes and one past the
            // end.
            std::vector<double> values(7);
            cursor.readValues(0, values);
            EXPECT_TRUE(std::isnan(values[0])) << "the leading sample";
            EXPECT_EQ((std::vector<double>(values.begin() + 1, values.end() - 1)),
                      (std::vector<double>{255, 1, 128, 127, 2}))
                << blockSize << (loaded ? " loaded" : "");
            EXPECT_TRUE(std::isnan(values[6]));
            std::vector<Sample> entries(3);
            // Cursor indexes 3 to 5 are the bytes 0x80, 0x7F and 0x02. They are read in bulk
            // first, because the seeks below change the loaded blocks.
            cursor.readEntries(3, entries);
            for (std::size_t i = 0; i < 3; ++i) {
                ASSERT_TRUE(cursor.seek(3 + static_cast<std::int64_t>(i)));
                EXPECT_EQ(entries[i], cursor.currentEntry()) << blockSize << " " << i;
            }
        }
    }
}
