/*
 * Checks two caches of values by sample position: one that stores runs of samples at any position,
 * and one that keeps a real only at multiples of a fixed period. Both must be created with a size
 * before they hold anything, and both answer which stored position comes last before a given one.
 * Small caches stay in memory, while larger ones need a temporary file, whose name comes from a
 * namer shared by the whole process. The fixture sets that namer for the file tests and clears it
 * afterwards. The last test compares the periodic cache with a plain map under pseudo-random
 * writes.
 */
#include "maths/machine/vlx_samplecache.h"

#include "base/kelm_exception.h"
#include "support/cachefiletesting.h"
#include "logdata/vlx_samplecachestore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <string>

#include <array>
#include <bit>
#include <functional>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <vector>

using vlx::Sample;
using vlx::SampleCache;
using vlx::SampleCacheMasked;

namespace {

// Used as positions, these extremes show whether adding a count or stepping back by one overflows.
constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Highest = std::numeric_limits<std::int64_t>::max();

// The values count upwards, so a value read back tells which element of the run landed at a
// position.
std::vector<Sample> realsFrom(double first, std::size_t count)
{
    std::vector<Sample> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(Sample::real(first + static_cast<double>(i)));
    return out;
}

// Gives nullopt where nothing is stored. The conversion drops the sample's type, so tests that
// care about the type compare the Sample itself.
std::optional<double> valueAt(const SampleCache& cache, std::int64_t index)
{
    const std::optional<Sample> entry = cache.sampleAt(index);
    return entry ? std::optional<double>(entry->toDouble()) : std::nullopt;
}

// Cache files go to a folder of the sandbox while a test runs.
class MathsSampleCacheFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda keeps its own copy of the path, because the namer is called long after SetUp
        // has returned.
        const std::filesystem::path folder = m_folder.path();
        vlx::setTempFileNamer([folder](const kelm::String& stem) {
            // The counter is static and runs on from test to test, so no name comes twice in one
            // process.
            static int made = 0;
            return kelm::String::fromUtf8((folder / (stem.toUtf8() + "-" + std::to_string(++made) + ".tmp")).string());
        });
    }
    // The namer would otherwise outlive the test and go on naming files in a folder that is gone.
    void TearDown() override { vlx::setTempFileNamer({}); }

    // Counts whatever lies in the folder, which shows whether a cache went to a file and whether
    // that file was removed.
    std::size_t files() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(m_folder.path()),
                                                      std::filesystem::directory_iterator()));
    }

    testsupport::TempDir m_folder;
};

} // namespace

TEST_F(MathsSampleCacheFiles, AFailedFileWriteLeavesItsPositionsUnstored)
{
    SampleCache cache;
    // 200 000 entries of 9 bytes are 1 800 000 bytes, more than the 1 MiB kept in memory.
    cache.create(200000);
    ASSERT_EQ(files(), 1u);
    cache.store(10, Sample::real(1.0));
    const auto run = realsFrom(5, 10);
    {
        // Position 150 000 lies at byte 1 350 000, beyond the limit.
        const test::FileSizeLimit limit(1 << 20);
        // The run covers 149 995 to 150 004. The failure has to reach the caller as an error, for
        // a run as for a single sample.
        EXPECT_NE(test::errorText([&] { cache.store(149995, run.data(), 10); }), "no error");
        EXPECT_NE(test::errorText([&] { cache.store(150000, Sample::real(2.0)); }), "no error");
        // Position 11 lies near the file's start, so it is still written under the limit, even
        // after two failed writes.
        cache.store(11, Sample::real(3.0));
    }
    // A failed run must not leave its positions marked as stored, or a later read would return
    // bytes that were never written.
    for (const std::int64_t index : {149995, 149999, 150000, 150004})
        EXPECT_EQ(cache.sampleAt(index), std::nullopt) << index;
    EXPECT_EQ(cache.latestBefore(199999), 11) << "only the written entries count";
    EXPECT_EQ(valueAt(cache, 11), 3.0);

    // Once the file takes them the same writes hold.
    cache.store(149995, run.data(), 10);
    // The tenth value of a run that starts at 5 is 14.
    EXPECT_EQ(valueAt(cache, 150004), 14.0);
    EXPECT_EQ(cache.latestBefore(199999), 150004);

    // A reset forgets the file's entries and keeps a file of the size.
    cache.reset();
    EXPECT_EQ(cache.sampleAt(150004), std::nullopt);
    EXPECT_EQ(cache.latestBefore(199999), -1);
    EXPECT_EQ(files(), 1u);
    // The last position takes a value again, so the file after a reset still serves the full size.
    cache.store(199999, Sample::real(4.0));
    EXPECT_EQ(valueAt(cache, 199999), 4.0);

    // The masked checkpoints in a file likewise.
    SampleCacheMasked checkpoints;
    // 131 073 slots of 8 bytes come to 1 048 584, just over 1 MiB. The last slot begins at byte 1
    // 048 576, exactly at the limit set below, so its write fails while slot 0 holds.
    checkpoints.create(131073 * SampleCacheMasked::Period);
    ASSERT_EQ(files(), 2u);
    checkpoints.write(0, 1.5);
    {
        const test::FileSizeLimit limit(1 << 20);
        EXPECT_NE(test::errorText([&] { checkpoints.write(131072 * SampleCacheMasked::Period, 2.5); }), "no error");
    }
    EXPECT_EQ(checkpoints.read(131072 * SampleCacheMasked::Period), std::nullopt);
    EXPECT_EQ(checkpoints.latestBefore(std::numeric_limits<std::int64_t>::max()), 0);
}

TEST_F(MathsSampleCacheFiles, TimeBasesBeyondAMebibyteKeepTheirEntriesInAFile)
{
    // 116 508 entries of 9 bytes fit in 1 MiB; one more goes to a file.
    {
        SampleCache small;
        // 116 508 * 9 = 1 048 572 bytes, 4 short of 1 MiB; one entry more makes 1 048 581.
        small.create(116508);
        small.store(116507, Sample::real(1.0));
        EXPECT_EQ(files(), 0u);
    }
    {
        SampleCache large;
        large.create(116509);
        EXPECT_EQ(files(), 1u);
        const auto run = realsFrom(10, 300);
        // The run would reach 116 599 but is cut at the last position, 116 508, which holds 10 +
        // 208 = 218.
        large.store(116300, run.data(), 300);
        EXPECT_EQ(valueAt(large, 116300), 10.0);
        EXPECT_EQ(valueAt(large, 116508), 218.0);
        EXPECT_EQ(large.sampleAt(116299), std::nullopt);
        EXPECT_EQ(large.latestBefore(116509), 116508);
        EXPECT_EQ(large.capacity(), 116509);
        large.reset();
        EXPECT_EQ(large.sampleAt(116300), std::nullopt);
        EXPECT_EQ(large.capacity(), 116509) << "the size stays";
        EXPECT_EQ(files(), 1u) << "a new file for the same size";
    }
    EXPECT_EQ(files(), 0u) << "the file goes with the cache";

    // Checkpoints of 131 073 slots of 8 bytes: every 128th of 16 777 344 samples.
    SampleCacheMasked checkpoints;
    checkpoints.create(131073 * SampleCacheMasked::Period);
    EXPECT_EQ(files(), 1u);
    checkpoints.write(131072 * SampleCacheMasked::Period, 2.5);
    // One past a multiple is ignored; it must not overwrite the 2.5 in the slot before it.
    checkpoints.write(131072 * SampleCacheMasked::Period + 1, 3.5);
    EXPECT_EQ(checkpoints.read(131072 * SampleCacheMasked::Period), 2.5);
    EXPECT_EQ(checkpoints.latestBefore(Highest), 131072 * SampleCacheMasked::Period);
}

TEST(MathsSampleCache, AFileWithoutANamerIsRefused)
{
    // The namer is shared by the process, so it is cleared here whatever ran before.
    vlx::setTempFileNamer({});
    SampleCache cache;
    EXPECT_EQ(test::errorText([&] { cache.create(116509); }), "Failed to generate temporary file name");
    // A failed create leaves the cache with no size, and later stores are dropped without an
    // error.
    EXPECT_EQ(cache.capacity(), 0);
    cache.store(0, Sample::real(1.0));
    EXPECT_EQ(cache.sampleAt(0), std::nullopt);
    SampleCacheMasked checkpoints;
    EXPECT_EQ(test::errorText([&] { checkpoints.create(131073 * SampleCacheMasked::Period); }),
              "Failed to generate temporary file name");
}

TEST(SampleCache, StoresRunsAndFindsTheLatestBefore)
{
    SampleCache cache;
    EXPECT_FALSE(cache.isCreated());
    cache.create(2000);
    EXPECT_TRUE(cache.isCreated());
    EXPECT_EQ(cache.latestBefore(100), -1);

    // Runs across the 455-entry blocks; one touches the next and merges with it.
    const auto first = realsFrom(450, 10);
    // Positions 450 to 459 cross the block boundary between 454 and 455. The next run starts at
    // 460, right behind this one.
    cache.store(450, first.data(), 10);
    const auto second = realsFrom(460, 5);
    cache.store(460, second.data(), 5);
    cache.store(1000, Sample::signedInteger(-7));
    EXPECT_EQ(valueAt(cache, 449), std::nullopt);
    EXPECT_EQ(valueAt(cache, 450), 450.0);
    EXPECT_EQ(valueAt(cache, 455), 455.0);
    EXPECT_EQ(valueAt(cache, 464), 464.0);
    EXPECT_EQ(valueAt(cache, 465), std::nullopt);
    // The signed type survives the store, not just the number.
    EXPECT_EQ(cache.sampleAt(1000), Sample::signedInteger(-7));

    // The answer is strictly before the index: 450 finds nothing, 451 finds 450. From within the
    // gap, 465 to 1000, the end of the merged run at 464 is found.
    struct Case
    {
        std::int64_t index;
        std::int64_t want;
    } cases[] = {{0, -1}, {450, -1}, {451, 450}, {464, 463}, {465, 464}, {999, 464}, {1000, 464}, {1001, 1000},
                 {Highest, 1000}, {Lowest, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(cache.latestBefore(c.index), c.want) << c.index;

    // Storing over a run keeps one run; reset forgets everything but the size.
    const auto over = realsFrom(-1, 20);
    // Covers 445 to 464, so it starts ahead of the old run and ends exactly where that one ends.
    cache.store(445, over.data(), 20);
    EXPECT_EQ(valueAt(cache, 445), -1.0);
    EXPECT_EQ(valueAt(cache, 470), std::nullopt);
    EXPECT_EQ(cache.latestBefore(999), 464);
    cache.reset();
    EXPECT_EQ(valueAt(cache, 450), std::nullopt);
    EXPECT_EQ(cache.latestBefore(Highest), -1);
    EXPECT_EQ(cache.capacity(), 2000);
}

TEST(SampleCache, NothingOutsideItsSize)
{
    SampleCache unsized;
    // A store before create has no room to go to and is ignored.
    unsized.store(0, Sample::real(1.0));
    EXPECT_EQ(unsized.sampleAt(0), std::nullopt);

    SampleCache cache;
    cache.create(10);
    const auto values = realsFrom(0, 30);
    // Partly before the start and past the end: only positions 0 to 9 are kept.
    cache.store(-5, values.data(), 30);
    // The five values that fall before position 0 are skipped, so position 0 gets element 5 and
    // position 9 element 14.
    EXPECT_EQ(valueAt(cache, 0), 5.0);
    EXPECT_EQ(valueAt(cache, 9), 14.0);
    for (const std::int64_t index : {std::int64_t{-1}, std::int64_t{10}, Highest, Lowest})
        EXPECT_EQ(cache.sampleAt(index), std::nullopt) << index;
    EXPECT_EQ(cache.latestBefore(Highest), 9);

    // None of these runs touches 0 to 9: the one from -30 ends at -1, the one from 10 starts just
    // past the end, and near Highest the end of the run does not fit in 64 bits.
    for (const std::int64_t index : {Lowest, Highest, Highest - 1, std::int64_t{10}, std::int64_t{-30}})
        cache.store(index, values.data(), 30);
    // A null pointer and a negative count store nothing; the two checks after them show the
    // earlier entries unchanged.
    cache.store(0, nullptr, 5);
    cache.store(0, values.data(), Lowest);
    EXPECT_EQ(cache.latestBefore(Highest), 9);
    EXPECT_EQ(valueAt(cache, 0), 5.0);

    SampleCache empty;
    // A negative size counts as 0.
    empty.create(-4);
    empty.store(0, Sample::real(1.0));
    EXPECT_EQ(empty.sampleAt(0), std::nullopt);
    EXPECT_EQ(empty.capacity(), 0);
}

TEST(SampleCacheMasked, KeepsOnlyMultiplesOfThePeriod)
{
    SampleCacheMasked cache;
    EXPECT_FALSE(cache.isCreated());
    // 300 samples have checkpoints at 0, 128 and 256.
    cache.create(300);
    // Writes at every index, past the size as well. 384 is a multiple of 128 but lies beyond 300
    // samples, so it is dropped.
    for (std::int64_t index = 0; index < 400; ++index)
        cache.write(index, static_cast<double>(index) / 2);
    EXPECT_EQ(cache.read(0), 0.0);
    EXPECT_EQ(cache.read(128), 64.0);
    EXPECT_EQ(cache.read(256), 128.0);
    EXPECT_EQ(cache.read(129), std::nullopt);
    EXPECT_EQ(cache.read(384), std::nullopt);
    EXPECT_EQ(cache.read(-128), std::nullopt);

    // Strictly before again: 128 gives 0, although 128 itself is stored.
    struct Case
    {
        std::int64_t index;
        std::int64_t want;
    } cases[] = {{0, -1}, {1, 0}, {127, 0}, {128, 0}, {129, 128}, {256, 128}, {257, 256}, {5000, 256},
                 {Highest, 256}, {Lowest, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(cache.latestBefore(c.index), c.want) << c.index;

    SampleCacheMasked sparse;
    sparse.create(1000);
    // With only 512 written, the search has to pass over empty checkpoints on its way down, from
    // 900 past 896, 768 and 640.
    sparse.write(512, 1.5);
    EXPECT_EQ(sparse.latestBefore(512), -1);
    EXPECT_EQ(sparse.latestBefore(513), 512);
    EXPECT_EQ(sparse.latestBefore(900), 512);
    // The largest multiple in 64 bits and the lowest number, itself a multiple of 128, pass the
    // period test but lie outside the size.
    sparse.write(Highest & ~SampleCacheMasked::Mask, 1.0);
    sparse.write(Lowest, 1.0);
    EXPECT_EQ(sparse.latestBefore(Highest), 512);
}

// Random writes, in and beyond the size, at multiples of the period and not, far apart and
// near: every read, alone or of a run, and every latest-before answer is what a plain map of
// the writes gives.
TEST(SampleCacheMasked, AnswersAsAMapOfTheWritesDoes)
{
    constexpr std::int64_t Period = SampleCacheMasked::Period;
    // Xorshift never leaves zero once there, so the seed must not be zero. A fixed seed repeats
    // the same writes in each run.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state](std::uint64_t range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::int64_t>(state % range);
    };
    // The sizes need 1, 3, 547 and 70 313 checkpoints. Even the last takes only 562 504 bytes, so
    // these caches stay in memory and need no namer.
    for (const std::int64_t count : {1ll, 300ll, 70000ll, 9000000ll}) {
        SCOPED_TRACE(count);
        SampleCacheMasked cache;
        cache.create(count);
        std::map<std::int64_t, double> written;
        // With this reach the indexes run from -128 to count + 255, a little beyond the size at
        // both ends.
        const std::int64_t reach = count + 3 * Period;
        for (int step = 0; step < 3000; ++step) {
            // Mostly multiples of the period, within reach of the size.
            std::int64_t index = next(static_cast<std::uint64_t>(reach)) - Period;
            // Three steps in four round down to a multiple. Negative indexes round down too: -5
            // becomes -128.
            if (step % 4 != 0)
                index &= ~(Period - 1);
            // The bits are arbitrary and may form a NaN, which is why values are compared below by
            // their bits: a NaN does not equal itself.
            const double value = std::bit_cast<double>(state | 1);
            cache.write(index, value);
            // The map takes only the writes the cache has to keep, so it serves as the expected
            // answer.
            if (index >= 0 && index < count && index % Period == 0)
                written[index] = value;
            const std::int64_t probe = next(static_cast<std::uint64_t>(reach)) - Period;
            for (const std::int64_t at : {probe, probe & ~(Period - 1), index, index + 1}) {
                const auto found = written.find(at);
                const std::optional<double> read = cache.read(at);
                // Once this holds, a value read implies that found points at an entry and may be
                // dereferenced.
                ASSERT_EQ(read.has_value(), found != written.end()) << at;
                if (read) {
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(found->second)) << at;
                }
                // lower_bound gives the first key not below the position, so the key before it is
                // the latest one strictly before.
                const auto below = written.lower_bound(at);
                const std::int64_t want = below == written.begin() ? -1 : std::prev(below)->first;
                ASSERT_EQ(cache.latestBefore(at), want) << at;
                // Read together: the stored multiples from a multiple on, up to the first gap.
                std::array<double, 9> run{};
                // Stays 0 for a position that is not a multiple of the period; otherwise it counts
                // stored neighbours one period apart, at most 9.
                std::size_t stored = 0;
                while (at % Period == 0 && stored < run.size() &&
                       written.count(at + static_cast<std::int64_t>(stored) * Period) != 0)
                    ++stored;
                ASSERT_EQ(cache.read(at, run.data(), run.size()), stored) << at;
                for (std::size_t k = 0; k < stored; ++k)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(run[k]),
                              std::bit_cast<std::uint64_t>(written.at(at + static_cast<std::int64_t>(k) * Period)))
                        << at << " + " << k;
            }
        }
        EXPECT_EQ(cache.latestBefore(Highest), written.empty() ? -1 : written.rbegin()->first);
        // Creating again with the same size must also forget all the entries.
        cache.create(count);
        EXPECT_EQ(cache.latestBefore(Highest), -1);
    }
}
