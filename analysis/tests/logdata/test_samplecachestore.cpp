/*
 * Checks how the sample caches hold elements in memory up to one mebibyte and in a temp file
 * beyond it, how written positions turn into merged ranges, and what is left after a failed create
 * or write. The fixture installs a naming hook that sends cache files to a folder of its own, so
 * listing that folder shows whether a file exists. Failure tests replace the free-space hook or
 * lower the file size limit, and TearDown empties both hooks again. Expected ranges are maps from
 * first position to length. The last part covers copying raw samples into a SampleBlock.
 */
#include "logdata/vlx_samplecachestore.h"

#include "base/kelm_exception.h"
#include "support/cachefiletesting.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using vlx::MaskedSampleCache;
using vlx::PeakCache;
using vlx::Sample;
using vlx::SampleBlock;
using vlx::TypedSampleCache;

namespace {

using Ranges = std::map<std::uint64_t, std::uint64_t>;

// Cache files go into a folder of the test's own, which is removed afterwards.
class SampleCacheFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test runs in parallel processes from listing or
        // deleting each other's files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("samplecache-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::create_directories(m_folder);
        const std::filesystem::path folder = m_folder;
        // The lambda holds this for the counter, so the hook must not outlive the fixture. The
        // counter gives each request a fresh name even when the stem repeats.
        vlx::setTempFileNamer([folder, this](const kelm::String& stem) {
            return kelm::String::fromUtf8((folder / (stem.toUtf8() + "-" + std::to_string(++m_made) + ".tmp")).string());
        });
    }
    void TearDown() override
    {
        // Cleared before the folder goes, because the installed lambda points into this fixture.
        // An empty namer is no fallback: creating a file-backed cache then fails, as a test below
        // shows.
        vlx::setTempFileNamer({});
        vlx::setFreeSpaceQuery({});
        std::filesystem::remove_all(m_folder);
    }

    std::vector<std::filesystem::path> files() const
    {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            out.push_back(entry.path());
        return out;
    }
    kelm::String folderText() const { return kelm::String::fromUtf8(m_folder.string()); }

    std::filesystem::path m_folder;
    int m_made = 0;
};

} // namespace

TEST_F(SampleCacheFiles, OneMebibyteStaysInMemoryAndMoreGoesToAFile)
{
    {
        PeakCache cache;
        // A peak entry takes 8 bytes, so 131072 of them are exactly 1048576 bytes. The limit is
        // inclusive; one more entry moves the cache to a file.
        cache.create(131072);
        EXPECT_FALSE(cache.isFileBacked());
        EXPECT_TRUE(files().empty());
        cache.create(131073);
        ASSERT_TRUE(cache.isFileBacked());
        ASSERT_EQ(files().size(), 1u);
        EXPECT_EQ(files()[0].filename().string().rfind("SampleCache", 0), 0u);
        // The file has its full length right after create, before anything is written.
        EXPECT_EQ(std::filesystem::file_size(files()[0]), 131073u * 8u);

        cache.write(131072, vlx::PeakEntry{1.0f, 2.0f});
        vlx::PeakEntry back;
        // Four entries are asked for at the last position and one is returned. The clipping
        // matters here, since back has room for a single entry.
        ASSERT_EQ(cache.read(131072, &back, 4), 1u);
        EXPECT_EQ(back.low, 1.0f);
        EXPECT_EQ(back.high, 2.0f);
    }
    EXPECT_TRUE(files().empty()) << "the cache deletes its file";
}

TEST_F(SampleCacheFiles, RangesGrowMergeAndClipInBothModes)
{
    for (const std::uint64_t size : {std::uint64_t{100}, std::uint64_t{200000}}) {
        TypedSampleCache cache;
        cache.create(size);
        // These elements take 9 bytes each: 116508 of them need 1048572 bytes and still fit in one
        // mebibyte, 116509 need 1048581 and do not. Size 100 thus runs the checks in memory and
        // 200000 runs them on a file.
        EXPECT_EQ(cache.isFileBacked(), size > 116508) << size;
        for (const std::uint64_t at : {0, 1, 2})
            cache.write(at, Sample::real(static_cast<double>(at)));
        EXPECT_EQ(cache.ranges(), (Ranges{{0, 3}}));
        cache.write(5, Sample::real(5.0));
        // Position 4 touches the range starting at 5 from below, so that range has to move its
        // start down and become {4, 2} instead of gaining a neighbour.
        cache.write(4, Sample::real(4.0));
        EXPECT_EQ(cache.ranges(), (Ranges{{0, 3}, {4, 2}}));
        // Position 3 closes the gap between {0, 3} and {4, 2}; both must collapse into one range,
        // as a read stops where a range ends.
        cache.write(3, Sample::real(3.0));
        EXPECT_EQ(cache.ranges(), (Ranges{{0, 6}}));

        std::vector<Sample> out(10);
        // Positions 1 to 5 are cached, so a request for ten yields five.
        ASSERT_EQ(cache.read(1, out.data(), 10), 5u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], Sample::real(static_cast<double>(i + 1)));
        EXPECT_EQ(cache.available(1), 5u);
        EXPECT_EQ(cache.available(6), 0u);
        EXPECT_EQ(cache.read(6, out.data(), 1), 0u);
        EXPECT_EQ(cache.lastCachedBefore(50), 5);
        // The search is strictly below the given position: 3 is cached itself, yet the answer is
        // 2. With nothing below, the answer is -1.
        EXPECT_EQ(cache.lastCachedBefore(3), 2);
        EXPECT_EQ(cache.lastCachedBefore(0), -1);

        // Below an existing start: a range of its own before it.
        cache.write(50, Sample::real(50.0));
        cache.write(20, Sample::real(20.0));
        EXPECT_EQ(cache.ranges(), (Ranges{{0, 6}, {20, 1}, {50, 1}}));
        EXPECT_EQ(cache.elementAt(20), Sample::real(20.0));

        // Nothing is stored past the size.
        const std::vector<Sample> tail(4, Sample::real(9.0));
        // Four elements starting two before the end: two are kept and the rest dropped without an
        // error.
        cache.write(size - 2, tail.data(), tail.size());
        EXPECT_EQ(cache.available(size - 2), 2u);
        cache.write(size + 5, Sample::real(1.0));
        EXPECT_EQ(cache.available(size + 5), 0u);

        cache.reset();
        EXPECT_TRUE(cache.ranges().empty());
        EXPECT_FALSE(cache.isFileBacked());
    }
}

// A smaller size made in memory keeps what it held below that size and nothing past it.
TEST_F(SampleCacheFiles, ASmallerSizeInMemoryDropsTheRangesPastIt)
{
    TypedSampleCache cache;
    cache.create(100);
    const std::vector<Sample> run(30, Sample::real(7.0));
    cache.write(0, run.data(), 10);
    cache.write(40, run.data(), 30);
    cache.write(90, run.data(), 5);
    ASSERT_EQ(cache.ranges(), (Ranges{{0, 10}, {40, 30}, {90, 5}}));

    // The range {40, 30} straddles the new end and is cut to 40..49, while {90, 5} lies wholly
    // past it and goes.
    cache.create(50);
    EXPECT_EQ(cache.ranges(), (Ranges{{0, 10}, {40, 10}}));
    std::vector<Sample> out(30);
    EXPECT_EQ(cache.read(40, out.data(), 30), 10u);
    EXPECT_EQ(cache.available(49), 1u);
    EXPECT_EQ(cache.available(50), 0u);
    EXPECT_EQ(cache.read(90, out.data(), 1), 0u);
    EXPECT_EQ(cache.lastCachedBefore(100), 49);

    // A range that starts exactly at the new size must vanish, not stay behind with length 0.
    cache.create(40);
    EXPECT_EQ(cache.ranges(), (Ranges{{0, 10}}));
    cache.create(0);
    EXPECT_TRUE(cache.ranges().empty());
}

TEST(SampleCacheLayouts, MaskedPositionsAndUnwrittenPeaks)
{
    // With mask 3 and shift 2, a position is stored only if its low two bits are 0, in slot
    // position / 4. Position 5 is skipped and 8 lands in slot 2.
    MaskedSampleCache masked(3, 2);
    masked.create(100);
    masked.write(5, 1.0);
    EXPECT_TRUE(masked.store().ranges().empty());
    masked.write(8, 2.0);
    EXPECT_EQ(masked.store().ranges(), (Ranges{{2, 1}}));
    EXPECT_EQ(masked.read(8), 2.0);
    EXPECT_FALSE(masked.read(5));
    // Position 12 passes the mask, but its slot 3 was not written, so it reads as absent just like
    // the masked-out 5.
    EXPECT_FALSE(masked.read(12));
    EXPECT_EQ(masked.lastCachedBefore(9), 8);
    EXPECT_EQ(masked.lastCachedBefore(8), -1);
    // Answers come back as positions, not slots: slot 2 becomes 8 again. Slot 3, position 12, lies
    // nearer to 13 but is empty.
    EXPECT_EQ(masked.lastCachedBefore(13), 8);

    const vlx::PeakEntry unwritten;
    // Compared as bits because a NaN is unequal to itself. The low half marks an unwritten peak;
    // the high half is plain zero.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(unwritten.low), 0x7FC00000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(unwritten.high), 0u);

    vlx::TimedSample timed;
    timed.sample = Sample::real(1.5);
    timed.time = 42;
    vlx::TimedSampleCache cache;
    cache.create(10);
    cache.write(3, timed);
    const auto back = cache.elementAt(3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sample, Sample::real(1.5));
    EXPECT_EQ(back->time, 42);
}

TEST_F(SampleCacheFiles, FailuresToMakeTheFileLeaveTheCacheEmpty)
{
    TypedSampleCache cache;
    // A failed create must drop the old contents too, not just refuse the new size, and must leave
    // no file behind.
    const auto expectEmpty = [&](const char* what) {
        EXPECT_EQ(cache.size(), 0u) << what;
        EXPECT_TRUE(cache.ranges().empty()) << what;
        EXPECT_FALSE(cache.isFileBacked()) << what;
        EXPECT_TRUE(files().empty()) << what;
    };

    cache.create(10);
    cache.write(0, Sample::real(1.0));
    vlx::setFreeSpaceQuery([](const kelm::String&, std::uint64_t&) { return false; });
    // 233017 elements of 9 bytes are 2097153 bytes, well past the memory limit, so the free space
    // has to be asked for.
    EXPECT_EQ(test::errorText([&] { cache.create(233017); }),
              "Error getting free space for temp folder: " + folderText().toUtf8());
    expectEmpty("no free space answer");

    vlx::setFreeSpaceQuery([](const kelm::String&, std::uint64_t& bytes) {
        // Five mebibytes are more than the 2097153 bytes requested, yet the request is refused:
        // the check wants headroom beyond the bare size.
        bytes = 5 * 1048576;
        return true;
    });
    EXPECT_EQ(test::errorText([&] { cache.create(2 * 1048576 / 9 + 1); }).rfind(
                  "Insufficient space in temp folder: " + folderText().toUtf8() + ", Requested: 2", 0),
              0u);
    EXPECT_NE(test::errorText([&] { cache.create(2 * 1048576 / 9 + 1); }).find(", Free: (5MB)"), std::string::npos);
    expectEmpty("too little space");

    vlx::setFreeSpaceQuery({});
    {
        // 262144 elements need 2359296 bytes, which a limit of 1048576 does not allow. Naming and
        // the space check pass, so the failure comes from giving the file its size.
        const test::FileSizeLimit limit(1 << 20);
        EXPECT_EQ(test::errorText([&] { cache.create(1 << 18); }).rfind("Failed to create temporary cache file of 2359296 bytes, '", 0),
                  0u);
    }
    expectEmpty("no size set");

    vlx::setTempFileNamer({});
    EXPECT_EQ(test::errorText([&] { cache.create(1 << 18); }), "Failed to generate temporary file name");
}

TEST_F(SampleCacheFiles, AFailedFileWriteLeavesThePositionUncached)
{
    TypedSampleCache cache;
    cache.create(1 << 18);
    ASSERT_TRUE(cache.isFileBacked());
    cache.write(0, Sample::real(1.0));
    {
        // The limit starts after create, so the file already has its full length. Position 200000
        // begins at byte 1800000, past the limit, while the earlier write at 0 stays below it.
        const test::FileSizeLimit limit(1 << 20);
        EXPECT_NE(test::errorText([&] { cache.write(200000, Sample::real(2.0)); }), "no error");
    }
    // A position may count as cached only once its bytes are stored; otherwise a later read would
    // hand out data that was not written.
    EXPECT_EQ(cache.available(200000), 0u);
    EXPECT_EQ(cache.ranges(), (Ranges{{0, 1}}));
}

TEST(RawSampleCopies, ByteOrderTimesAndSizeChecks)
{
    const std::vector<std::uint8_t> stored = {1, 2, 3, 4, 5, 6};
    SampleBlock block;
    block.elementSize = 2;
    block.raw.assign(6, 0);
    block.times.assign(3, 0);
    // Times start at 10 and advance by 5 per sample, while the swap flag reverses the bytes within
    // each 2-byte sample.
    vlx::copyRawSamples(stored.data(), stored.data() + stored.size(), 2, true, block, 10, 5);
    EXPECT_EQ(block.raw, (std::vector<std::uint8_t>{2, 1, 4, 3, 6, 5}));
    EXPECT_EQ(block.times, (std::vector<std::int64_t>{10, 15, 20}));

    SampleBlock same;
    same.elementSize = 3;
    same.raw.assign(6, 0);
    // Five bytes hold one whole 3-byte sample; the two left over are not copied. This block has no
    // times area, which is accepted.
    vlx::copyRawSamples(stored.data(), stored.data() + 5, 3, false, same, 0, 1);
    EXPECT_EQ(same.raw, (std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0})) << "whole samples only";

    SampleBlock wrong;
    wrong.elementSize = 4;
    wrong.raw.assign(8, 0);
    EXPECT_EQ(test::errorText([&] { vlx::copyRawSamples(stored.data(), stored.data() + 6, 2, false, wrong, 0, 1); }),
              "BufferCpy: raw size mismatch");
    SampleBlock small;
    small.elementSize = 2;
    small.raw.assign(4, 0x77);
    EXPECT_EQ(test::errorText([&] { vlx::copyRawSamples(stored.data(), stored.data() + 6, 2, false, small, 0, 1); }),
              "BufferCpy: raw size mismatch");
    // The filler is intact, so the size check runs before the first byte is copied.
    EXPECT_EQ(small.raw, std::vector<std::uint8_t>(4, 0x77));
    // A sample wider than any raw element is refused even when the block claims that width.
    SampleBlock wide;
    wide.elementSize = 9;
    // Two samples of 9 bytes fill the 18 exactly, so the width alone is the reason for the
    // refusal.
    wide.raw.assign(18, 0x77);
    const std::vector<std::uint8_t> nine(18, 1);
    EXPECT_EQ(test::errorText([&] { vlx::copyRawSamples(nine.data(), nine.data() + nine.size(), 9, false, wide, 0, 1); }),
              "BufferCpy: raw size mismatch");
    EXPECT_EQ(wide.raw, std::vector<std::uint8_t>(18, 0x77));
}

TEST_F(SampleCacheFiles, WideWritesSpanBlocksAndSwallowRangesInBothModes)
{
    const auto timed = [](std::uint64_t i) {
        vlx::TimedSample element;
        element.sample = Sample::signedInteger(static_cast<std::int64_t>(i));
        // Value and time both depend on the position, so an element returned from the wrong place
        // shows up.
        element.time = static_cast<std::int64_t>(i) * 1000 - 7;
        return element;
    };
    // 24-byte elements: memory up to 43 690 of them, a file above.
    for (const std::uint64_t size : {std::uint64_t{5000}, std::uint64_t{43691}}) {
        vlx::TimedSampleCache cache;
        cache.create(size);
        EXPECT_EQ(cache.isFileBacked(), size > 43690) << size;
        for (const std::uint64_t at : {10, 400, 1500, 2200})
            cache.write(at, timed(at));
        cache.write(3000, timed(3000));
        EXPECT_EQ(cache.ranges(), (Ranges{{10, 1}, {400, 1}, {1500, 1}, {2200, 1}, {3000, 1}}));

        // One write across several memory blocks that reaches into the later ranges merges them.
        std::vector<vlx::TimedSample> run;
        for (std::uint64_t i = 5; i < 2201; ++i)
            run.push_back(timed(i));
        // The run covers 5 to 2200, 2196 elements. It swallows the ranges at 10, 400 and 1500 and
        // ends on 2200; 3000 is not adjacent and stays separate.
        cache.write(5, run.data(), run.size());
        EXPECT_EQ(cache.ranges(), (Ranges{{5, 2196}, {3000, 1}})) << size;

        std::vector<vlx::TimedSample> back(3000);
        ASSERT_EQ(cache.read(6, back.data(), back.size()), 2195u);
        for (std::uint64_t i = 0; i < 2195; ++i) {
            ASSERT_EQ(back[i].sample, timed(i + 6).sample) << i;
            ASSERT_EQ(back[i].time, timed(i + 6).time) << i;
        }
        EXPECT_EQ(cache.lastCachedBefore(2999), 2200);
        EXPECT_EQ(cache.lastCachedBefore(std::numeric_limits<std::uint64_t>::max()), 3000);

        // Positions at the far end of the number range are ignored, never wrapped.
        cache.write(std::numeric_limits<std::uint64_t>::max(), timed(1));
        cache.write(size - 1, run.data(), run.size());
        EXPECT_EQ(cache.available(size - 1), 1u);
        EXPECT_EQ(cache.available(std::numeric_limits<std::uint64_t>::max()), 0u);
        // The clipped write at size - 1 adds the third range, beside {5, 2196} and {3000, 1}.
        EXPECT_EQ(cache.ranges().size(), 3u);
    }
}

TEST_F(SampleCacheFiles, SizesBeyondTheNumberRangeAreRefusedAndLeaveTheCacheEmpty)
{
    // Reports unlimited space, so a refusal cannot be put down to a small disk.
    vlx::setFreeSpaceQuery([](const kelm::String&, std::uint64_t& freeBytes) {
        freeBytes = std::numeric_limits<std::uint64_t>::max();
        return true;
    });
    // At 24 bytes each the first two counts overflow 64 bits; the second wraps to just 8 bytes,
    // which would look like a tiny cache in memory. The third product still fits, at about half
    // the range, and must be refused as well.
    for (const std::uint64_t count : {std::numeric_limits<std::uint64_t>::max(),
                                      std::numeric_limits<std::uint64_t>::max() / 24 + 1,
                                      std::numeric_limits<std::uint64_t>::max() / 48}) {
        vlx::TimedSampleCache cache;
        cache.create(10);
        cache.write(1, vlx::TimedSample{});
        EXPECT_NE(test::errorText([&] { cache.create(count); }), "no error") << count;
        EXPECT_EQ(cache.size(), 0u) << count;
        EXPECT_TRUE(cache.ranges().empty()) << count;
        EXPECT_FALSE(cache.isFileBacked()) << count;
        EXPECT_FALSE(cache.elementAt(1).has_value()) << count;
    }
    EXPECT_TRUE(files().empty());
}
