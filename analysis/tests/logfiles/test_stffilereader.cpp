// Reading samples out of STF files through StfChannelReader: blocks of whole samples, byte
// order, value records, time indices, streamed and in-memory sessions, the reader slots.
#include "logfiles/test_stffilefixture.h"

#include "logfiles/vlx_stfreader.h"

#include "core/kelm_rwmutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

using stftest::StfBuilder;
using vlx::stf::File;

namespace {

struct ReadResult
{
    std::uint64_t delivered = 0;
    std::uint64_t next = 0;
    std::vector<std::uint8_t> raw;
    std::vector<vlx::Sample> values;
    std::vector<std::int64_t> times;
};

// One read of the output at index, the way a data source makes it: its own shared hold.
ReadResult readOutput(File& file, std::size_t index, std::int64_t first, std::uint64_t count,
                      vlx::StfReaderPool& pool, std::atomic<bool>& streamsAllowed, bool withTimes = false)
{
    kelm::RwMutex mutex;
    kelm::RwMutexGuard hold(mutex, false);
    vlx::StfChannelReader reader(file, index, pool, hold, streamsAllowed);
    vlx::SampleBlock block;
    block.startIndex = first;
    block.elementCount = count;
    if (withTimes)
        block.times.assign(count, -1);
    ReadResult result;
    result.delivered = reader.read(block, result.next);
    const std::uint64_t size = block.elementSize;
    result.raw.assign(block.raw.begin(), block.raw.begin() + std::min<std::size_t>(block.raw.size(), result.delivered * size));
    result.values = block.values;
    result.times.assign(block.times.begin(), block.times.begin() + std::min<std::size_t>(block.times.size(), result.delivered));
    return result;
}

std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return out;
}

// A 1 ms source of two-byte samples with one output on it.
StfBuilder twoByteFile(std::uint8_t typeCode, std::size_t samples)
{
    StfBuilder builder;
    builder.setRunTime(1000000);
    OB5_Item source = builder.addSource("S", typeCode);
    builder.addOutput("Out", source);
    builder.addData("S", counting(samples * 2));
    return builder;
}

} // namespace

TEST_F(StfFileTest, ReaderDeliversTheWholeSamplesLeftAndAdvances)
{
    File& file = openBuilt(twoByteFile(7, 95));
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};

    const ReadResult tail = readOutput(file, 0, 90, 100, pool, streams, true);
    EXPECT_EQ(tail.delivered, 5u);
    EXPECT_EQ(tail.next, 95u);
    const std::vector<std::uint8_t> all = counting(190);
    EXPECT_EQ(tail.raw, std::vector<std::uint8_t>(all.begin() + 180, all.end()));
    EXPECT_EQ(tail.times, (std::vector<std::int64_t>{90000000, 91000000, 92000000, 93000000, 94000000}));

    const ReadResult past = readOutput(file, 0, 95, 10, pool, streams);
    EXPECT_EQ(past.delivered, 0u);
    EXPECT_EQ(past.next, 95u);
    EXPECT_EQ(readOutput(file, 7, 0, 10, pool, streams).delivered, 0u);
}

TEST_F(StfFileTest, ReaderReversesBigEndianSamplesAndGivesRealValueRecords)
{
    File& big = openBuilt(twoByteFile(6, 4));
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    const ReadResult reversed = readOutput(big, 0, 1, 2, pool, streams);
    const std::vector<std::uint8_t> stored = counting(8);
    EXPECT_EQ(reversed.raw, (std::vector<std::uint8_t>{stored[3], stored[2], stored[5], stored[4]}));

    StfBuilder reals;
    reals.setRunTime(1000);
    OB5_Item source = reals.addSource("R", 0);
    reals.addOutput("Out", source);
    reals.addData("R", stftest::bytesOf(std::vector<double>{1.5, -2.25, 1e300}));
    File& file = openBuilt(reals);
    const ReadResult values = readOutput(file, 0, 0, 10, pool, streams);
    ASSERT_EQ(values.delivered, 3u);
    ASSERT_EQ(values.values.size(), 3u);
    EXPECT_EQ(values.values[0], vlx::Sample::real(1.5));
    EXPECT_EQ(values.values[1].type, 72);
    EXPECT_EQ(values.values[2].toDouble(), 1e300);
}

TEST_F(StfFileTest, StreamedAndInMemorySessionsReadTheSameBytes)
{
    const StfBuilder builder = twoByteFile(6, 5000);
    File& memory = openBuiltFile(builder, false);
    bool opened = false;
    File& streamed = openBuiltFile(builder, true, &opened);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(streamed.isStreamed());
    ASSERT_FALSE(memory.isStreamed());
    EXPECT_EQ(streamed.sourceAt(0).dataPointer, nullptr);

    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    for (std::int64_t first : {0, 1234, 4990})
    {
        const ReadResult a = readOutput(memory, 0, first, 700, pool, streams);
        const ReadResult b = readOutput(streamed, 0, first, 700, pool, streams);
        EXPECT_GT(a.delivered, 0u);
        EXPECT_EQ(a.delivered, b.delivered);
        EXPECT_EQ(a.raw, b.raw);
    }
    EXPECT_TRUE(streams.load());

    // With streams refused the streamed session reads value by value, with the same result.
    vlx::StfReaderPool noStreamPool;
    std::atomic<bool> none{false};
    const ReadResult c = readOutput(streamed, 0, 1234, 700, noStreamPool, none);
    EXPECT_EQ(c.raw, readOutput(memory, 0, 1234, 700, pool, streams).raw);
}

TEST_F(StfFileTest, ConcurrentReadsEachUseASlotOfTheirOwn)
{
    StfBuilder builder;
    builder.setRunTime(1000000);
    OB5_Item a = builder.addSource("A", 7);
    OB5_Item b = builder.addSource("B", 7);
    builder.addOutput("OutA", a);
    builder.addOutput("OutB", b);
    builder.addData("A", counting(2000));
    builder.addData("B", std::vector<std::uint8_t>(2000, 0x5A));
    File& file = openBuiltFile(builder, true);
    ASSERT_TRUE(file.isStreamed());

    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    {
        // Two reads alive at once under one hold: two slots, each with its own stream.
        kelm::RwMutex mutex;
        kelm::RwMutexGuard hold(mutex, false);
        vlx::StfChannelReader first(file, 0, pool, hold, streams);
        vlx::StfChannelReader second(file, 1, pool, hold, streams);
        vlx::SampleBlock block;
        block.startIndex = 0;
        block.elementCount = 10;
        std::uint64_t next = 0;
        EXPECT_EQ(first.read(block, next), 10u);
        EXPECT_EQ(second.read(block, next), 10u);
        EXPECT_TRUE(hold.isExclusive());
        EXPECT_EQ(pool.inUseCount(), 2u);
    }
    EXPECT_EQ(pool.freeCount(), 2u);

    // Two threads whose reads overlap: both slots are in use at the same time, and each
    // thread reads its own output's bytes.
    kelm::RwMutex mutex;
    std::barrier meet(2);
    std::atomic<int> sawBothInUse{0};
    std::vector<std::uint8_t> got[2];
    auto readOn = [&](std::size_t index) {
        kelm::RwMutexGuard hold(mutex, false);
        vlx::StfChannelReader reader(file, index, pool, hold, streams);
        vlx::SampleBlock block;
        block.startIndex = 0;
        block.elementCount = 1000;
        std::uint64_t next = 0;
        reader.read(block, next);
        got[index] = block.raw;
        meet.arrive_and_wait();
        if (pool.inUseCount() == 2)
            ++sawBothInUse;
        meet.arrive_and_wait();
    };
    std::thread one(readOn, 0);
    std::thread two(readOn, 1);
    one.join();
    two.join();
    EXPECT_EQ(sawBothInUse.load(), 2);
    EXPECT_EQ(got[0], counting(2000));
    EXPECT_EQ(got[1], std::vector<std::uint8_t>(2000, 0x5A));
}

TEST_F(StfFileTest, ReaderTakesTimesFromTheTimeIndex)
{
    StfBuilder builder;
    builder.setRunTime(100000);
    OB5_Item source = builder.addSource("V", 7, -1);
    builder.addOutput("Out", source);
    builder.addData("V", counting(6));
    // Raw times 1, 0x010203 and 0xFFFFFF in milliseconds, plus 5 ms.
    OB5_Item index = builder.addTimeIndex("Time", 3, {1, 0, 0, 3, 2, 1, 0xFF, 0xFF, 0xFF}, source);
    OB5_Item base = StfBuilder::append(index, TID_TIME_BASE);
    StfBuilder::set<std::int64_t>(base, VID_DIVISOR_64, 1000);
    StfBuilder::set<std::int64_t>(base, VID_OFFSET_64, 5);
    StfBuilder::set<std::int64_t>(base, VID_OFFSET_DIVISOR_64, 1000);

    File& file = openBuilt(builder);
    ASSERT_EQ(file.timeSourceCount(), 1u);
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    const ReadResult read = readOutput(file, 0, 0, 3, pool, streams, true);
    ASSERT_EQ(read.delivered, 3u);
    EXPECT_EQ(read.times, (std::vector<std::int64_t>{6000000, 66051000000 + 5000000, 16777215000000 + 5000000}));
    const ReadResult tail = readOutput(file, 0, 2, 3, pool, streams, true);
    EXPECT_EQ(tail.times, (std::vector<std::int64_t>{16777220000000}));
}

TEST_F(StfFileTest, TimeIndicesOfAnUnreadableKindKeepComputedTimes)
{
    struct Case
    {
        const char* what;
        int byteLength;   // -1: absent
        std::uint32_t indexType;
        const wchar_t* error;
    };
    const Case cases[] = {
        {"nine-byte raw times", 9, 0, L"Raw sample size cannot exceed 64bits for time channels"},
        {"another index type", 2, 1, L"Unsupported time index type"},
        {"no raw time size", -1, 0, L"Data is missing in file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(100000);
        OB5_Item source = builder.addSource("V", 7, 1000);
        builder.addOutput("Out", source);
        builder.addData("V", counting(6));
        OB5_Item index = builder.addTimeIndex("Time", c.byteLength, std::vector<std::uint8_t>(27, 0xEE), source);
        if (c.indexType != 0)
            StfBuilder::set<std::uint32_t>(index, VID_TIME_INDEX_TYPE, c.indexType);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.timeSourceCount(), 1u);
        EXPECT_EQ(file.timeSourceAt(0).inner->info()->errorText, kelm::String(c.error));
        EXPECT_FALSE(file.timeSourceAt(0).inner->hasData());
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        const ReadResult read = readOutput(file, 0, 1, 2, pool, streams, true);
        EXPECT_EQ(read.times, (std::vector<std::int64_t>{1000000, 2000000}));
    }
}

TEST_F(StfFileTest, SourcesNamingOneTimeIndexShareItsTimeSource)
{
    StfBuilder builder;
    builder.setRunTime(100000);
    OB5_Item a = builder.addSource("A", 11, -1);
    OB5_Item b = builder.addSource("B", 11, -1);
    builder.addData("A", counting(2));
    builder.addData("B", counting(2));
    builder.addTimeIndex("Time", 1, {1, 2}, a);
    StfBuilder::reference(b, 96, OB5_getItem(builder.sessionItem(), TID_MULTIPLEX_GROUP, 0));
    File& file = openBuilt(builder);
    ASSERT_EQ(file.timeSourceCount(), 1u);
    EXPECT_EQ(file.sourceAt(0).timeSource.get(), file.sourceAt(1).timeSource.get());
}

TEST(StfTimeSource, DecodingRefusesRawSizesOutsideOneToEight)
{
    vlx::stf::TimeSource time(nullptr);
    std::int64_t times[2] = {};
    const std::uint8_t raw[16] = {};
    for (std::uint32_t size : {0u, 9u})
    {
        time.rawSize = size;
        EXPECT_THROW(time.decodeTimes(times, 2, raw), kelm::Exception);
    }
    time.rawSize = 8;
    const std::uint8_t big[8] = {0, 0, 0, 0, 0, 0, 0, 0x01};
    time.nanoseconds = {{1, 1}, {0, 1}};
    time.decodeTimes(times, 1, big);
    EXPECT_EQ(times[0], std::int64_t{1} << 56);
}

TEST(StfReaderPool, KeepsOneFreeSlotFromTheStartAndHonoursItsLimit)
{
    vlx::StfReaderPool limited(2);
    EXPECT_EQ(limited.freeCount(), 1u);
    vlx::StfReaderSlot* a = limited.acquire();
    vlx::StfReaderSlot* b = limited.acquire();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(limited.acquire(), nullptr);
    limited.release(a);
    EXPECT_EQ(limited.acquire(), a);

    vlx::StfReaderPool unlimited;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(unlimited.acquire(), nullptr);
    EXPECT_EQ(unlimited.inUseCount(), 5u);
}

TEST_F(StfFileTest, ReadsInSmallBlocksJoinIntoTheWholeSourceInBothSessions)
{
    // 1001 big-endian two-byte samples with a two-byte time index, read 7 at a time: every
    // block boundary falls inside neither a sample nor a raw time.
    constexpr std::size_t Samples = 1001;
    StfBuilder builder;
    builder.setRunTime(10000000);
    OB5_Item source = builder.addSource("V", 6, -1);
    builder.addOutput("Out", source);
    const std::vector<std::uint8_t> stored = counting(Samples * 2);
    builder.addData("V", stored);
    std::vector<std::uint16_t> rawTimes(Samples);
    for (std::size_t i = 0; i < Samples; ++i)
        rawTimes[i] = static_cast<std::uint16_t>(3 * i + 1);
    builder.addTimeIndex("Time", 2, stftest::bytesOf(rawTimes), source);

    std::vector<std::uint8_t> expectedRaw;
    std::vector<std::int64_t> expectedTimes;
    for (std::size_t i = 0; i < Samples; ++i)
    {
        expectedRaw.push_back(stored[2 * i + 1]);
        expectedRaw.push_back(stored[2 * i]);
        expectedTimes.push_back(static_cast<std::int64_t>(rawTimes[i]) * 1000000000);
    }
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        File& file = openBuiltFile(builder, streamed);
        ASSERT_EQ(file.isStreamed(), streamed);
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        std::vector<std::uint8_t> raw;
        std::vector<std::int64_t> times;
        std::uint64_t index = 0;
        for (int guard = 0; guard < 1000 && index < Samples; ++guard)
        {
            const ReadResult block = readOutput(file, 0, static_cast<std::int64_t>(index), 7, pool, streams, true);
            ASSERT_GT(block.delivered, 0u);
            EXPECT_EQ(block.next, index + block.delivered);
            raw.insert(raw.end(), block.raw.begin(), block.raw.end());
            times.insert(times.end(), block.times.begin(), block.times.end());
            index = block.next;
        }
        EXPECT_EQ(index, Samples);
        EXPECT_EQ(raw, expectedRaw);
        EXPECT_EQ(times, expectedTimes);
        EXPECT_EQ(readOutput(file, 0, Samples, 7, pool, streams).delivered, 0u);
    }
}

TEST_F(StfFileTest, SampleSizesOutsideOneToEightAreNeverCopied)
{
    struct Case
    {
        const char* what;
        int byteLength;
        bool throws;   // else nothing is delivered
    };
    const Case cases[] = {
        {"nine bytes", 9, true},
        {"twelve bytes", 12, true},
        {"no bytes", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(100000);
        OB5_Item source = builder.addSource("S", 7);
        // A shuffle vector alone keeps the stated length as the sample size.
        StfBuilder::set<std::uint64_t>(source, VID_SHUFFLE_VEC_64, 0x0706050403020100ull);
        StfBuilder::set<std::uint8_t>(source, VID_BYTE_LENGTH, static_cast<std::uint8_t>(c.byteLength));
        builder.addOutput("Out", source);
        builder.addData("S", counting(48));
        bool loaded = false;
        File& file = openBuilt(builder, &loaded);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(file.sourceAt(0).sampleSize(), static_cast<std::uint32_t>(c.byteLength));
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        if (c.throws)
        {
            try
            {
                readOutput(file, 0, 0, 2, pool, streams);
                ADD_FAILURE() << "no exception";
            }
            catch (const kelm::Exception& error)
            {
                EXPECT_EQ(error.message(), kelm::String(L"Invalid sample size"));
            }
        }
        else
            EXPECT_EQ(readOutput(file, 0, 0, 2, pool, streams).delivered, 0u);
    }
}

TEST_F(StfFileTest, OutputsWithoutARootSourceDeliverNothing)
{
    StfBuilder builder;
    builder.setRunTime(100000);
    builder.addSource("S", 7);
    builder.addData("S", counting(10));
    OB5_Item self = builder.addOutput("Self", nullptr);
    StfBuilder::reference(self, 1, self);
    builder.addOutput("OnSelf", self);
    builder.addOutput("Unlinked", nullptr);
    bool loaded = false;
    File& file = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(file.outputCount(), 3u);
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    for (std::size_t i = 0; i < file.outputCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.outputAt(i).rootSource(), nullptr);
        EXPECT_EQ(readOutput(file, i, 0, 5, pool, streams).delivered, 0u);
    }
    // An index past the outputs reads nothing either.
    EXPECT_EQ(readOutput(file, 3, 0, 5, pool, streams).delivered, 0u);
}

TEST_F(StfFileTest, TimesFillTheWholeBlockWhateverTheTimesAreaHeld)
{
    // Callers may hand a times area shorter than the block: the reader sizes it, for value
    // records as for raw samples.
    struct Case
    {
        const char* what;
        std::uint8_t typeCode;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"reals", 0, stftest::bytesOf(std::vector<double>{1.0, 2.0, 3.0, 4.0})},
        {"raw", 7, counting(8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder;
        builder.setRunTime(100000);
        OB5_Item source = builder.addSource("V", c.typeCode, -1);
        builder.addOutput("Out", source);
        builder.addData("V", c.data);
        builder.addTimeIndex("Time", 1, {1, 2, 3, 4}, source);
        File& file = openBuilt(builder);
        kelm::RwMutex mutex;
        kelm::RwMutexGuard hold(mutex, false);
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        vlx::StfChannelReader reader(file, 0, pool, hold, streams);
        vlx::SampleBlock block;
        block.startIndex = 0;
        block.elementCount = 4;
        block.times.assign(1, -1);
        std::uint64_t next = 0;
        ASSERT_EQ(reader.read(block, next), 4u);
        ASSERT_GE(block.times.size(), 4u);
        EXPECT_EQ(std::vector<std::int64_t>(block.times.begin(), block.times.begin() + 4),
                  (std::vector<std::int64_t>{1000000000, 2000000000, 3000000000, 4000000000}));
    }
}

TEST_F(StfFileTest, ClosingTwiceKeepsTheModelButNoDataOfTheClosedSession)
{
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        File& file = openBuiltFile(twoByteFile(6, 50), streamed);
        ASSERT_EQ(file.outputCount(), 1u);
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        ASSERT_EQ(readOutput(file, 0, 0, 10, pool, streams).delivered, 10u);
        file.close();
        file.close();
        EXPECT_EQ(file.session(), nullptr);
        EXPECT_EQ(file.runTimeMs(), 0u);
        EXPECT_TRUE(file.path().empty());
        EXPECT_EQ(file.notes().value(L"notes/main/dates/created"), kelm::String());
        // The channels stay for the caller; the samples went with the session.
        ASSERT_EQ(file.outputCount(), 1u);
        EXPECT_FALSE(file.sourceAt(0).hasData());
        EXPECT_EQ(readOutput(file, 0, 0, 10, pool, streams).delivered, 0u);
    }
}

TEST_F(StfFileTest, DataSizesThatLieBindNothingInEitherSession)
{
    struct Case
    {
        const char* what;
        std::size_t stored;
        std::int64_t stated;
    };
    const Case cases[] = {
        {"value shorter than its size", 6, 10},
        {"no value at all", 0, 400},
        {"size beyond four gigabytes' worth of samples", 8, 0xFFFFFFFF},
    };
    for (bool streamed : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(streamed ? "streamed: " : "in memory: ") + c.what);
            StfBuilder builder;
            builder.setRunTime(100000);
            OB5_Item source = builder.addSource("S", 7, -1);
            builder.addOutput("Out", source);
            builder.addData("S", counting(c.stored), c.stated);
            bool opened = false;
            File& file = openBuiltFile(builder, streamed, &opened);
            ASSERT_TRUE(opened);
            EXPECT_FALSE(file.sourceAt(0).hasData());
            EXPECT_EQ(file.sourceAt(0).info()->errorText, kelm::String(L"Data is missing in file"));
            vlx::StfReaderPool pool;
            std::atomic<bool> streams{true};
            EXPECT_EQ(readOutput(file, 0, 0, 100, pool, streams).delivered, 0u);
        }
}

TEST_F(StfFileTest, ReaderWithoutASlotWhereOneIsNeededIsALogicError)
{
    const StfBuilder builder = twoByteFile(6, 20);
    File& streamed = openBuiltFile(builder, true);
    File& memory = openBuiltFile(builder, false);
    vlx::StfReaderPool pool(1);
    vlx::StfReaderSlot* taken = pool.acquire();
    ASSERT_NE(taken, nullptr);
    std::atomic<bool> streams{true};
    try
    {
        readOutput(streamed, 0, 0, 5, pool, streams);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "StfChannelReader: Invalid reader handle.");
    }
    // Data in memory needs no slot.
    EXPECT_EQ(readOutput(memory, 0, 0, 5, pool, streams).delivered, 5u);
    pool.release(taken);
    EXPECT_EQ(readOutput(streamed, 0, 0, 5, pool, streams).delivered, 5u);
    EXPECT_EQ(pool.inUseCount(), 0u);
}

TEST_F(StfFileTest, BigEndianRealsGiveTheirValuesInValueRecords)
{
    const std::vector<double> values = {1.5, -2.25, 1e300};
    std::vector<std::uint8_t> bigEndian = stftest::bytesOf(values);
    for (std::size_t i = 0; i < values.size(); ++i)
        std::reverse(bigEndian.begin() + static_cast<std::ptrdiff_t>(8 * i),
                     bigEndian.begin() + static_cast<std::ptrdiff_t>(8 * i + 8));
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        StfBuilder builder;
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("R", 33);
        builder.addOutput("Out", source);
        builder.addData("R", bigEndian);
        File& file = openBuiltFile(builder, streamed);
        vlx::StfReaderPool pool;
        std::atomic<bool> streams{true};
        const ReadResult read = readOutput(file, 0, 0, 10, pool, streams);
        ASSERT_EQ(read.values.size(), 3u);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(read.values[i], vlx::Sample::real(values[i])) << i;
    }
}
