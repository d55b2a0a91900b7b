/*
 * Checks what reads of a maths channel deliver, and when its evaluator computes, serves from the
 * cache or refuses. Tests build channels with the fixture's addMaths, compile them and read
 * through readOnce, which makes one readSamples call. Results are compared with worked-out numbers
 * or with a direct channel on the same expression, while the static counter in
 * MathChannelFunctions shows whether the machine ran. A read needs a successful compile before it;
 * after a failed evaluation, an invalidation or a close it gives no samples.
 */
#include "logsources/vlx_mathchannelevaluator.h"

#include "logsources/test_mathchannelfixture.h"
#include "logdata/vlx_samplecachestore.h"
#include "logsources/vlx_mathchanneltls.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <thread>

namespace {

using kelm::String;
using test::MathChannelFunctions;
using test::Ms;
using test::readOnce;
using test::realsOf;
using vlx::LogChannelInfo;
using vlx::Sample;

class MathChannelEvaluation : public test::MathChannelTest
{
protected:
    // The same expression as a direct and as a cached channel, both compiled.
    std::pair<kelm::RCPtr<vlx::MathChannel>, kelm::RCPtr<vlx::MathChannel>> directAndCached(const String& expression)
    {
        auto direct = addMaths(L"D", expression);
        auto cached = addMaths(L"K", expression, LogChannelInfo::CacheAlways);
        // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and
        // this function returns a pair. A failed compile is reported here and the caller goes on.
        EXPECT_TRUE(direct->compile().ok) << expression;
        EXPECT_TRUE(cached->compile().ok) << expression;
        return {direct, cached};
    }
};

TEST_F(MathChannelEvaluation, RequestsAreClippedToTheSamples)
{
    const auto [direct, cached] = directAndCached(L"'x' * 2");
    for (vlx::MathChannel* channel : {direct.get(), cached.get()}) {
        const String name = channel->name();
        struct Case
        {
            std::int64_t start;
            std::uint64_t count;
            std::size_t delivered;
            // In each row next equals start plus delivered, even outside the channel: 195 + 5 =
            // 200, while 500 and -3 come back unchanged. A negative start delivers nothing, though
            // a request for -3 to 1 overlaps samples 0 and 1.
            std::int64_t next;
        } cases[] = {
            {0, 10, 10, 10}, {195, 10, 5, 200}, {200, 5, 0, 200}, {500, 5, 0, 500}, {-3, 5, 0, -3}, {7, 0, 0, 7},
        };
        for (const Case& c : cases) {
            const auto read = readOnce(*channel, c.start, c.count);
            EXPECT_EQ(read.samples.size(), c.delivered) << name << " from " << c.start;
            EXPECT_EQ(read.next, c.next) << name << " from " << c.start;
            for (std::size_t i = 0; i < read.samples.size(); ++i)
                EXPECT_EQ(read.samples[i], Sample::real(2.0 * static_cast<double>(c.start + static_cast<std::int64_t>(i))))
                    << name << " at " << c.start + static_cast<std::int64_t>(i);
        }
    }
}

TEST_F(MathChannelEvaluation, DirectAndCachedReadsAreBitwiseEqual)
{
    for (const wchar_t* expression : {L"'x' * 2.5 - 1", L"'x' / 3", L"int('x') * 7", L"sin('x') + 'x'"}) {
        const auto [direct, cached] = directAndCached(expression);
        // Without times first: the cached channel fills its cache in a read that asks for none,
        // and the second pass must still deliver times for those same samples.
        for (const bool withTimes : {false, true}) {
            const auto a = readOnce(*direct, 3, 150, withTimes);
            const auto b = readOnce(*cached, 3, 150, withTimes);
            ASSERT_EQ(a.samples.size(), 150u) << expression;
            EXPECT_EQ(a.samples, b.samples) << expression;
            EXPECT_EQ(a.times, b.times) << expression;
            EXPECT_EQ(a.next, b.next) << expression;
            // Served from the cache this time.
            EXPECT_EQ(readOnce(*cached, 3, 150, withTimes).samples, a.samples) << expression;
        }
        // The fixture's destructor calls clearInputs only for channels still in m_maths, so the
        // pair must let go of its inputs before the list is emptied.
        direct->clearInputs();
        cached->clearInputs();
        m_maths.clear();
    }
}

TEST_F(MathChannelEvaluation, CachedFixedRateTimesAreIndexTimesInterval)
{
    const auto channel = addMaths(L"K", L"'x' + 1", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(channel->compile().ok);
    // Pass 0 misses and computes, pass 1 finds samples 4 to 6 cached. With an interval of 10 ms
    // both must give 40, 50 and 60 ms.
    for (int pass = 0; pass < 2; ++pass) {
        const auto read = readOnce(*channel, 4, 3, true);
        EXPECT_EQ(read.times, (std::vector<std::int64_t>{4 * Interval, 5 * Interval, 6 * Interval})) << pass;
        EXPECT_EQ(realsOf(read.samples), (std::vector<double>{5, 6, 7})) << pass;
    }
}

TEST_F(MathChannelEvaluation, AFullCacheServesLaterReadsWithoutTheMachine)
{
    const auto channel = addMaths(L"K", L"counted('x')", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(channel->compile().ok);
    // The counter is static and shared by all channels using counted, so it is zeroed after the
    // compile and covers only the reads that follow.
    MathChannelFunctions::runs = 0;
    const auto first = readOnce(*channel, 0, Count);
    ASSERT_EQ(first.samples.size(), Count);
    // counted adds one per machine run, not per sample. The test leaves open how many runs 200
    // samples take and only asks that the number does not move afterwards.
    const int runs = MathChannelFunctions::runs.load();
    EXPECT_GT(runs, 0);
    EXPECT_EQ(channel->evaluator().fixedCache().available(0), Count);

    const auto again = readOnce(*channel, 0, Count);
    EXPECT_EQ(again.samples, first.samples);
    EXPECT_EQ(readOnce(*channel, 17, 40).samples.size(), 40u);
    EXPECT_EQ(MathChannelFunctions::runs.load(), runs);

    // A part read fills only what it computed; the next read of it is served too.
    const auto partly = addMaths(L"P", L"counted('x') * 2", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(partly->compile().ok);
    MathChannelFunctions::runs = 0;
    readOnce(*partly, 10, 20);
    const int partRuns = MathChannelFunctions::runs.load();
    // Samples 12 to 14 lie inside the cached run 10 to 29, so no machine run is added; doubled
    // they are 24, 26 and 28.
    EXPECT_EQ(realsOf(readOnce(*partly, 12, 3).samples), (std::vector<double>{24, 26, 28}));
    EXPECT_EQ(MathChannelFunctions::runs.load(), partRuns);
    EXPECT_EQ(partly->evaluator().fixedCache().available(10), 20u);
}

TEST_F(MathChannelEvaluation, DirectReadsRunInBatches)
{
    const auto channel = addMaths(L"D", L"counted('x')");
    ASSERT_TRUE(channel->compile().ok);
    MathChannelFunctions::runs = 0;
    EXPECT_EQ(readOnce(*channel, 0, 100).samples.size(), 100u);
    // Two runs for 100 samples: this number and the 4 below follow from how many samples the
    // evaluator hands to one run, so a change of batch size moves them.
    EXPECT_EQ(MathChannelFunctions::runs.load(), 2);
    // Every direct read computes again.
    readOnce(*channel, 0, 100);
    EXPECT_EQ(MathChannelFunctions::runs.load(), 4);
}

TEST_F(MathChannelEvaluation, ConstantChannelComputesItsSampleOnce)
{
    // The argument is a literal, so the channel has a single sample, yet counted is registered as
    // TimeBase and not folded: the machine still has to run for it.
    const auto channel = addMaths(L"C", L"counted(4.5)");
    ASSERT_TRUE(channel->compile().ok);
    ASSERT_EQ(channel->info()->sampleCount, 1);
    MathChannelFunctions::runs = 0;

    // Index 1 is past the only sample and a count of zero asks for nothing; both must be turned
    // away before the machine runs.
    EXPECT_TRUE(readOnce(*channel, 1, 5).samples.empty());
    EXPECT_TRUE(readOnce(*channel, 0, 0).samples.empty());
    EXPECT_EQ(MathChannelFunctions::runs.load(), 0);
    // Five samples are asked for and one, at time 0, comes back. The channel lacks the CacheAlways
    // flag, yet the later passes must reuse the value computed in pass 0.
    for (int pass = 0; pass < 3; ++pass) {
        const auto read = readOnce(*channel, 0, 5, true);
        EXPECT_EQ(realsOf(read.samples), std::vector<double>{4.5}) << pass;
        EXPECT_EQ(read.times, std::vector<std::int64_t>{0}) << pass;
    }
    EXPECT_EQ(MathChannelFunctions::runs.load(), 1);
}

TEST_F(MathChannelEvaluation, ConstantChannelRefusesAFileBackedCache)
{
    const testsupport::TempDir folder;
    const std::filesystem::path where = folder.path();
    vlx::setTempFileNamer([where](const kelm::String& stem) {
        return kelm::String::fromUtf8((where / (stem.toUtf8() + ".tmp")).string());
    });
    // A fatal assertion returns from the test early, so a destructor removes the namer. Declared
    // after folder, this object is destroyed first, and the namer is gone before the folder is.
    const struct Uninstall
    {
        ~Uninstall() { vlx::setTempFileNamer({}); }
    } uninstall;
    const auto channel = addMaths(L"C", L"1 + 2");
    ASSERT_TRUE(channel->compile().ok);
    // More than 1 MiB of samples: the cache goes to a file.
    channel->evaluator().fixedCacheForTesting().create(200000);
    ASSERT_TRUE(channel->evaluator().fixedCache().isFileBacked());

    EXPECT_TRUE(readOnce(*channel, 0, 1).samples.empty());
    String text, detail;
    vlx::MathStatus status;
    channel->definitionTexts(text, detail, status);
    EXPECT_EQ(text, String(L"Internal error: Streamed buffers should not be used for constant channels"));
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(channel->evaluator().invalid());
}

TEST_F(MathChannelEvaluation, AnEmptyResultIsANaNSample)
{
    for (const std::uint32_t flags : {0u, LogChannelInfo::CacheAlways}) {
        const auto channel = addMaths(L"E", L"nothing('x')", flags);
        ASSERT_TRUE(channel->compile().ok);
        // nothing pops its argument and pushes no result. Three samples must still be delivered,
        // so that the count matches the request.
        const auto read = readOnce(*channel, 0, 3);
        ASSERT_EQ(read.samples.size(), 3u) << flags;
        for (const Sample& sample : read.samples) {
            EXPECT_EQ(sample.type, Sample::Real64) << flags;
            // Bits are compared because NaN is unequal to itself: a comparison of doubles would
            // fail even on the right value.
            EXPECT_EQ(sample.bits(), 0x7FF8000000000000ull) << flags;
        }
    }
}

TEST_F(MathChannelEvaluation, AReplacedProgramIsClonedAgain)
{
    const auto channel = addMaths(L"D", L"'x' + 1");
    ASSERT_TRUE(channel->compile().ok);
    EXPECT_EQ(realsOf(readOnce(*channel, 0, 2).samples), (std::vector<double>{1, 2}));
    const std::int32_t before = channel->evaluator().generation();

    channel->setExpression(L"'x' + 100");
    ASSERT_TRUE(channel->compile().ok);
    // A new program brings a new generation. A read that kept using the old clone would give 1 and
    // 2 below instead of 100 and 101.
    EXPECT_NE(channel->evaluator().generation(), before);
    // This thread's context still holds the clone of the first program.
    EXPECT_EQ(realsOf(readOnce(*channel, 0, 2).samples), (std::vector<double>{100, 101}));
}

TEST_F(MathChannelEvaluation, AFailedReadStopsTheChannelUntilItCompilesAgain)
{
    for (const std::uint32_t flags : {0u, LogChannelInfo::CacheAlways}) {
        const auto channel = addMaths(L"F", L"failing('x')", flags);
        ASSERT_TRUE(channel->compile().ok);
        ASSERT_EQ(readOnce(*channel, 0, 10).samples.size(), 10u) << flags;

        MathChannelFunctions::failNow = true;
        // Samples 20 to 29 have not been read yet, so the cached channel has to run the machine
        // and meets the failure; a read of 0 to 9 would be served from the cache.
        EXPECT_TRUE(readOnce(*channel, 20, 10).samples.empty()) << flags;
        // Off again before the next read, so that the empty result below shows the stopped state
        // and not a second failure.
        MathChannelFunctions::failNow = false;
        String text, detail;
        vlx::MathStatus status;
        channel->definitionTexts(text, detail, status);
        EXPECT_EQ(text, String(L"Evaluation broke")) << flags;
        EXPECT_EQ(detail, String(L"at the sample")) << flags;
        EXPECT_FALSE(status.ok) << flags;
        // The ten good samples cached by the first read must go as well.
        EXPECT_TRUE(channel->evaluator().fixedCache().ranges().empty()) << flags;
        EXPECT_TRUE(channel->evaluator().timedCache().ranges().empty()) << flags;
        EXPECT_TRUE(readOnce(*channel, 0, 10).samples.empty()) << flags;

        channel->invalidateAndNotify();
        ASSERT_TRUE(channel->compile().ok) << flags;
        EXPECT_EQ(readOnce(*channel, 0, 10).samples.size(), 10u) << flags;
        channel->clearInputs();
        m_maths.clear();
    }
}

TEST_F(MathChannelEvaluation, VariableRateResultsAreCachedWithTheirTimes)
{
    // The gaps differ (5, 2, 23 and 1 ms), so no index times interval gives these times; the cache
    // has to keep them with the samples.
    const std::vector<std::int64_t> times{0, 5 * Ms, 7 * Ms, 30 * Ms, 31 * Ms};
    m_source->addTimed(L"v", times, test::InMemoryLogDataSource::reals({1, 2, 3, 4, 5}));
    const auto direct = addMaths(L"VD", L"'v' * 3");
    const auto cached = addMaths(L"VK", L"'v' * 3", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(direct->compile().ok);
    ASSERT_TRUE(cached->compile().ok);
    ASSERT_EQ(cached->info()->rateSpec().kind, vlx::RateSpec::Variable);

    const auto want = readOnce(*direct, 1, 4, true);
    EXPECT_EQ(realsOf(want.samples), (std::vector<double>{6, 9, 12, 15}));
    EXPECT_EQ(want.times, (std::vector<std::int64_t>{5 * Ms, 7 * Ms, 30 * Ms, 31 * Ms}));
    for (int pass = 0; pass < 2; ++pass) {
        const auto read = readOnce(*cached, 1, 4, true);
        EXPECT_EQ(read.samples, want.samples) << pass;
        EXPECT_EQ(read.times, want.times) << pass;
    }
    // Sample 0 was not asked for; the cached run goes from index 1 to the last sample, 4.
    EXPECT_EQ(cached->evaluator().timedCache().available(1), 4u);
    // The times of the variable rate come through the time base.
    EXPECT_EQ(cached->timeAtIndex(3), 30 * Ms);
    EXPECT_EQ(cached->duration(), direct->duration());
}

TEST_F(MathChannelEvaluation, EightThreadsReadOneDirectChannel)
{
    const auto channel = addMaths(L"D", L"'x' * 'x' - 3 * 'x'");
    ASSERT_TRUE(channel->compile().ok);
    const auto want = readOnce(*channel, 0, Count).samples;
    ASSERT_EQ(want.size(), Count);

    constexpr int Threads = 8;
    // One slot per thread, sized before the threads start, so no two threads write to the same
    // vector and no lock is needed.
    std::vector<std::vector<Sample>> got(Threads);
    std::vector<std::thread> readers;
    for (int t = 0; t < Threads; ++t)
        readers.emplace_back([&, t] {
            for (int pass = 0; pass < 20; ++pass) {
                std::vector<Sample> all;
                // 200 is not a multiple of 16: the thirteenth read starts at 192 and delivers 8.
                for (std::int64_t start = 0; start < static_cast<std::int64_t>(Count); start += 16) {
                    const auto part = readOnce(*channel, start, 16).samples;
                    all.insert(all.end(), part.begin(), part.end());
                }
                // Pass 0 stores its result, later passes only a mismatch. A wrong pass therefore
                // stays in got instead of being covered up by a good one after it.
                if (pass == 0 || all != want)
                    got[static_cast<std::size_t>(t)] = all;
            }
        });
    for (auto& reader : readers)
        reader.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(got[static_cast<std::size_t>(t)], want) << "thread " << t;
    // The readers have ended by now. This thread's own read made one context, so a count of 2
    // needs a reader's context to be still registered.
    EXPECT_GE(vlx::MathChannelTlsRegistry::instance().contextCount(&channel->evaluator()), 2u);
}

TEST_F(MathChannelEvaluation, CachedReadsOnSeveralThreadsAgree)
{
    const auto channel = addMaths(L"K", L"'x' * 0.5 + 2", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(channel->compile().ok);
    std::vector<std::vector<Sample>> got(6);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < got.size(); ++t)
        readers.emplace_back([&, t] {
            // Thread t starts at 7 * t and steps by 25, so blocks of different threads overlap
            // without lining up: thread 0 reads 0 to 24 and 25 to 49, thread 1 reads 7 to 31. A
            // read can thus find its block partly cached by another thread.
            for (std::int64_t start = static_cast<std::int64_t>(t) * 7; start < static_cast<std::int64_t>(Count);
                 start += 25) {
                const auto part = readOnce(*channel, start, 25).samples;
                got[t].insert(got[t].end(), part.begin(), part.end());
            }
        });
    for (auto& reader : readers)
        reader.join();
    for (std::size_t t = 0; t < got.size(); ++t) {
        std::vector<Sample> want;
        // Rebuilds the blocks of thread t in the same order, the last one cut at the channel's
        // end: for thread 1 it starts at 182 and has 18 samples, 193 in all.
        for (std::int64_t start = static_cast<std::int64_t>(t) * 7; start < static_cast<std::int64_t>(Count); start += 25)
            for (std::int64_t i = start; i < std::min<std::int64_t>(start + 25, Count); ++i)
                want.push_back(Sample::real(static_cast<double>(i) * 0.5 + 2));
        EXPECT_EQ(got[t], want) << "thread " << t;
    }
}

TEST_F(MathChannelEvaluation, ReadsWaitForACompileAndStopOnClose)
{
    const auto channel = addMaths(L"D", L"'x' + 1");
    // Not compiled yet: nothing to read.
    EXPECT_TRUE(readOnce(*channel, 0, 5).samples.empty());
    ASSERT_TRUE(channel->compile().ok);
    EXPECT_EQ(readOnce(*channel, 0, 5).samples.size(), 5u);
    // An invalidation stops the reads until the next compile.
    channel->invalidateAndNotify();
    EXPECT_TRUE(readOnce(*channel, 0, 5).samples.empty());
    ASSERT_TRUE(channel->compile().ok);
    // The close follows a good compile, so the empty read comes from the closing and not from a
    // stale definition.
    channel->close();
    EXPECT_TRUE(readOnce(*channel, 0, 5).samples.empty());
}

TEST_F(MathChannelEvaluation, ResettingTheStateKeepsTheProgram)
{
    const auto channel = addMaths(L"K", L"counted('x')", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(channel->compile().ok);
    // Without this read the cache would be empty anyway and the check after the reset would prove
    // nothing.
    readOnce(*channel, 0, 50);
    const std::int32_t generation = channel->evaluator().generation();
    channel->resetEvaluation();
    EXPECT_EQ(channel->evaluator().generation(), generation);
    EXPECT_TRUE(channel->evaluator().fixedCache().ranges().empty());
    MathChannelFunctions::runs = 0;
    // No compile comes in between, so these samples come from the program kept across the reset,
    // and the count above zero shows they were computed anew.
    EXPECT_EQ(readOnce(*channel, 0, 50).samples.size(), 50u);
    EXPECT_GT(MathChannelFunctions::runs.load(), 0);

    // clearInputs goes further than resetEvaluation: the generation changes and the thread
    // contexts registered for this evaluator are dropped.
    channel->clearInputs();
    EXPECT_NE(channel->evaluator().generation(), generation);
    EXPECT_EQ(vlx::MathChannelTlsRegistry::instance().contextCount(&channel->evaluator()), 0u);
}

TEST(MathValueToSample, KindsAndTheirTypeCodes)
{
    // Expected type code and raw bits for each value. A signed integer keeps its two's complement
    // pattern, so -7 becomes 0xFFFFFFFFFFFFFFF9, and the 1234 carried by the cursor must not show
    // up in the sample.
    struct Case
    {
        vlx::MathValue value;
        std::uint8_t type;
        std::uint64_t bits;
    } cases[] = {
        {vlx::MathValue::real(-2.5), 0x48, std::bit_cast<std::uint64_t>(-2.5)},
        {vlx::MathValue::integer(-7), 0x88, static_cast<std::uint64_t>(std::int64_t{-7})},
        {vlx::MathValue::unsignedInteger(~0ull), 0x08, ~0ull},
        // Nothing, a channel or a variable reference: a quiet NaN.
        {vlx::MathValue{}, 0x48, 0x7FF8000000000000ull},
        {vlx::MathValue{vlx::MathKind::Cursor, 1234, 0}, 0x48, 0x7FF8000000000000ull},
        {vlx::MathValue{vlx::MathKind::Variable, 0, 0}, 0x48, 0x7FF8000000000000ull},
    };
    for (const Case& c : cases) {
        const vlx::MathValue::SampleBits sample = c.value.toSample();
        EXPECT_EQ(sample.type, c.type) << c.value.kind;
        EXPECT_EQ(sample.bits, c.bits) << c.value.kind;
    }
}

TEST_F(MathChannelEvaluation, ACachedReadUnderTheChannelLockStopsInsteadOfBlocking)
{
    const auto channel = addMaths(L"K", L"'x' + 1", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(channel->compile().ok);
    {
        // Nothing has been read yet, so the read must miss and needs the evaluator lock for
        // writing. That lock comes before the channel lock in the lock order, so a thread already
        // holding the channel lock is refused; waiting there could deadlock.
        const std::lock_guard<vlx::MathChannel> held(*channel);
        EXPECT_TRUE(readOnce(*channel, 0, 10).samples.empty());
    }
    String text, detail;
    vlx::MathStatus status;
    channel->definitionTexts(text, detail, status);
    EXPECT_EQ(text, String(L"Lock ordering violation"));
    // The channel lock is free again, yet the refusal has stopped the channel just as a failed
    // evaluation does.
    EXPECT_TRUE(readOnce(*channel, 0, 10).samples.empty());
}

// A failing evaluation on each path: the texts are kept, both caches are empty, reads give
// nothing until a new compile, which reads again.
TEST_F(MathChannelEvaluation, AFailedReadStopsEveryPathUntilTheNextCompile)
{
    m_source->addTimed(L"v", {0, 5 * Ms, 7 * Ms, 30 * Ms}, test::InMemoryLogDataSource::reals({1, 2, 3, 4}));
    struct Case
    {
        const wchar_t* path;
        const wchar_t* expression;
        std::uint32_t flags;
        std::int64_t start;
        // Samples a healthy channel delivers when four are asked for from start: 4 inside 'x', 3
        // from index 1 of the four in 'v', 1 for a constant.
        std::size_t want;
    } cases[] = {
        {L"direct fixed", L"failing('x')", 0, 5, 4},
        {L"cached fixed", L"failing('x')", LogChannelInfo::CacheAlways, 5, 4},
        {L"direct variable", L"failing('v')", 0, 1, 3},
        {L"cached variable", L"failing('v')", LogChannelInfo::CacheAlways, 1, 3},
        {L"constant", L"failing(7)", 0, 0, 1},
        {L"cached constant", L"failing(7)", LogChannelInfo::CacheAlways, 0, 1},
    };
    for (const Case& c : cases) {
        const String path(c.path);
        const auto channel = addMaths(L"F", c.expression, c.flags);
        ASSERT_TRUE(channel->compile().ok) << path.toUtf8();
        // Something cached first, where the path caches.
        ASSERT_EQ(readOnce(*channel, 0, 1).samples.size(), 1u) << path.toUtf8();

        MathChannelFunctions::failNow = true;
        // Empties the caches so that the next read must compute. In the constant rows the one
        // sample was cached by the read above and would otherwise be served without reaching
        // failing.
        channel->resetEvaluation();
        EXPECT_TRUE(readOnce(*channel, c.start, 4, true).samples.empty()) << path.toUtf8();
        MathChannelFunctions::failNow = false;
        String text, detail;
        vlx::MathStatus status;
        channel->definitionTexts(text, detail, status);
        EXPECT_EQ(text, String(L"Evaluation broke")) << path.toUtf8();
        EXPECT_FALSE(status.ok) << path.toUtf8();
        // The evaluation error comes out through text alone: the status is not ok, but its own
        // message stays empty.
        EXPECT_TRUE(status.message.isEmpty()) << path.toUtf8();
        EXPECT_TRUE(channel->evaluator().invalid()) << path.toUtf8();
        EXPECT_TRUE(channel->evaluator().fixedCache().ranges().empty()) << path.toUtf8();
        EXPECT_TRUE(channel->evaluator().timedCache().ranges().empty()) << path.toUtf8();
        EXPECT_TRUE(readOnce(*channel, c.start, 4).samples.empty()) << path.toUtf8();
        EXPECT_TRUE(readOnce(*channel, 0, 1).samples.empty()) << path.toUtf8();

        channel->invalidateAndNotify();
        ASSERT_TRUE(channel->compile().ok) << path.toUtf8();
        EXPECT_EQ(readOnce(*channel, c.start, 4, true).samples.size(), c.want) << path.toUtf8();
        channel->clearInputs();
        m_maths.clear();
    }
}

// A cached read over a hole between cached runs gives what a direct read gives, and leaves the
// cache holding one unbroken run.
TEST_F(MathChannelEvaluation, CachedReadsAcrossPartlyCachedRuns)
{
    const auto [direct, cached] = directAndCached(L"'x' * 'x' + 1");
    // Leaves runs 20 to 29, 40 to 44 and the single sample 60, so the read of 15 to 74 has to fill
    // four gaps: 15 to 19, 30 to 39, 45 to 59 and 61 to 74.
    readOnce(*cached, 20, 10);
    readOnce(*cached, 40, 5);
    readOnce(*cached, 60, 1);
    const auto want = readOnce(*direct, 15, 60, true);
    const auto got = readOnce(*cached, 15, 60, true);
    EXPECT_EQ(got.samples, want.samples);
    // readOnce sets the times to -1 beforehand, so a time left unwritten in a cached or a computed
    // stretch shows up here.
    EXPECT_EQ(got.times, want.times);
    EXPECT_EQ(got.next, 75);
    // The map goes from the start of a run to its length: 15 and 60 stand for samples 15 to 74,
    // with the earlier runs merged in.
    EXPECT_EQ(cached->evaluator().fixedCache().ranges(), (std::map<std::uint64_t, std::uint64_t>{{15, 60}}));
    // The tail end of the channel: only what remains, and the cache reaches the end.
    const auto tail = readOnce(*cached, 190, 50);
    EXPECT_EQ(tail.samples, readOnce(*direct, 190, 50).samples);
    EXPECT_EQ(tail.next, 200);

    // The same over a variable rate, whose records keep their times.
    m_source->addTimed(L"v", {0, 5 * Ms, 7 * Ms, 30 * Ms, 31 * Ms, 44 * Ms},
                       test::InMemoryLogDataSource::reals({1, 2, 3, 4, 5, 6}));
    const auto timedDirect = addMaths(L"VD", L"'v' * 'v'");
    const auto timedCached = addMaths(L"VK", L"'v' * 'v'", LogChannelInfo::CacheAlways);
    ASSERT_TRUE(timedDirect->compile().ok);
    ASSERT_TRUE(timedCached->compile().ok);
    readOnce(*timedCached, 2, 1, true);
    // Index 4 is cached by a read that asks for no times. The full read must still give 31 ms
    // there, so the cache needs the time of a record whether or not the caller wanted it.
    readOnce(*timedCached, 4, 1);
    const auto timedWant = readOnce(*timedDirect, 0, 6, true);
    // With times first, while four of the six records are still missing; the pass without times
    // then finds all six cached.
    for (const bool withTimes : {true, false}) {
        const auto timedGot = readOnce(*timedCached, 0, 6, withTimes);
        EXPECT_EQ(timedGot.samples, timedWant.samples) << withTimes;
        if (withTimes) {
            EXPECT_EQ(timedGot.times, timedWant.times);
        }
        EXPECT_EQ(timedGot.next, 6) << withTimes;
    }
    EXPECT_EQ(timedCached->evaluator().timedCache().ranges(), (std::map<std::uint64_t, std::uint64_t>{{0, 6}}));
}

} // namespace
