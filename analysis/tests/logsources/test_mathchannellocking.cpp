// The lock order of maths channels (evaluator lock, then channel lock) and evaluation racing
// compiles, edits and installs on other threads.
#include "logsources/vlx_mathchannelevaluator.h"

#include "logsources/test_mathchannelfixture.h"
#include "logsources/vlx_mathchanneltls.h"

#include "core/kelm_rwmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using kelm::String;
using test::MathChannelFunctions;
using test::readOnce;
using test::realsOf;
using vlx::LogChannel;
using vlx::LogChannelInfo;
using vlx::MathChannel;
using vlx::Sample;

class MathChannelEvaluationLockOrder : public test::MathChannelTest
{
protected:
    static String runtimeError(MathChannel& channel)
    {
        String text, detail;
        vlx::MathStatus status;
        channel.definitionTexts(text, detail, status);
        return text;
    }
};

// However the channel lock was taken (through the maths channel or through a plain channel
// reference, as generic channel code does), the evaluator's write and upgrade paths refuse
// the thread instead of taking the locks in the wrong order.
TEST_F(MathChannelEvaluationLockOrder, WritePathsRefuseEveryHolderOfTheChannelLock)
{
    struct Holder
    {
        const char* name;
        std::function<void(MathChannel&)> lock;
        std::function<void(MathChannel&)> unlock;
    };
    const Holder holders[] = {
        {"maths channel", [](MathChannel& c) { c.lock(); }, [](MathChannel& c) { c.unlock(); }},
        {"plain channel", [](MathChannel& c) { static_cast<LogChannel&>(c).lock(); },
         [](MathChannel& c) { static_cast<LogChannel&>(c).unlock(); }},
        {"plain channel, lockChannel", [](MathChannel& c) { static_cast<LogChannel&>(c).lockChannel(); },
         [](MathChannel& c) { static_cast<LogChannel&>(c).unlockChannel(); }},
    };
    struct Operation
    {
        const char* name;
        std::function<void(MathChannel&)> run;
    };
    const Operation operations[] = {
        {"clearInputs", [](MathChannel& c) { c.clearInputs(); }},
        {"resetEvaluation", [](MathChannel& c) { c.resetEvaluation(); }},
        {"compile of a stale channel",
         [](MathChannel& c) {
             c.invalidateDefinition();
             c.compile();
         }},
    };
    for (const Holder& holder : holders) {
        for (const Operation& operation : operations) {
            const auto channel = addMaths(L"M", L"'x' + 1");
            ASSERT_TRUE(channel->compile().ok);
            String message;
            holder.lock(*channel);
            try {
                operation.run(*channel);
            } catch (const kelm::Exception& error) {
                message = error.message();
            }
            holder.unlock(*channel);
            EXPECT_EQ(message, String(L"Lock ordering violation")) << holder.name << ", " << operation.name;
            // Released, the locks are free again: the channel compiles and reads.
            ASSERT_TRUE(channel->compile().ok) << holder.name << ", " << operation.name;
            EXPECT_EQ(realsOf(readOnce(*channel, 3, 2).samples), (std::vector<double>{4, 5}))
                << holder.name << ", " << operation.name;
            channel->clearInputs();
            m_maths.clear();
        }
    }
}

TEST_F(MathChannelEvaluationLockOrder, ACachedMissUnderAPlainChannelLockStops)
{
    for (const std::uint32_t flags : {0u, LogChannelInfo::CacheAlways}) {
        const auto channel = addMaths(L"K", L"'x' + 1", flags);
        ASSERT_TRUE(channel->compile().ok);
        {
            const std::lock_guard<LogChannel> held(*channel);
            // The direct path never upgrades, so it reads under the channel lock; a cache
            // miss would have to upgrade and stops with the ordering error instead.
            const auto read = readOnce(*channel, 0, 10);
            if (flags == 0) {
                EXPECT_EQ(read.samples.size(), 10u);
            } else {
                EXPECT_TRUE(read.samples.empty());
                EXPECT_TRUE(channel->evaluator().fixedCache().ranges().empty());
            }
        }
        EXPECT_EQ(runtimeError(*channel), flags == 0 ? String() : String(L"Lock ordering violation")) << flags;
        channel->clearInputs();
        m_maths.clear();
    }
}

class MathChannelEvaluationRaces : public test::MathChannelTest
{
};

// Every read runs one installed program from its first sample to its last, whichever thread
// installs a new one meanwhile: the samples of one read have one offset from 'x'.
TEST_F(MathChannelEvaluationRaces, ReadsSeeOneProgramWhileAnotherThreadRecompiles)
{
    for (const std::uint32_t flags : {0u, LogChannelInfo::CacheAlways}) {
        const auto channel = addMaths(L"R", L"'x' + 1", flags);
        ASSERT_TRUE(channel->compile().ok);
        std::atomic<bool> stop{false};
        std::atomic<int> mixed{0};
        std::atomic<int> delivered{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&, t] {
                for (int pass = 0; !stop.load() || pass < 20; ++pass) {
                    const std::int64_t start = (pass * 13 + t * 7) % 150;
                    const auto read = readOnce(*channel, start, 40);
                    if (read.samples.empty())
                        continue;
                    delivered.fetch_add(1);
                    const double offset = read.samples.front().toDouble() - static_cast<double>(start);
                    for (std::size_t i = 0; i < read.samples.size(); ++i)
                        if (read.samples[i].toDouble() != static_cast<double>(start) + static_cast<double>(i) + offset ||
                            (offset != 1 && offset != 2))
                            mixed.fetch_add(1);
                    if (read.next != start + static_cast<std::int64_t>(read.samples.size()))
                        mixed.fetch_add(1);
                }
            });
        for (int edit = 0; edit < 30; ++edit) {
            channel->setExpression(edit % 2 == 0 ? L"'x' + 2" : L"'x' + 1");
            EXPECT_TRUE(channel->compile().ok) << flags;
        }
        stop = true;
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(mixed.load(), 0) << flags;
        EXPECT_GT(delivered.load(), 0) << flags;
        // The last edit is what the channel reads now, also from the cache.
        EXPECT_EQ(realsOf(readOnce(*channel, 10, 3).samples), (std::vector<double>{11, 12, 13})) << flags;
        channel->clearInputs();
        m_maths.clear();
    }
}

// A cached read that gave up its shared hold to upgrade while a new program was installed
// must not write the old program's samples into the new program's cache.
TEST_F(MathChannelEvaluationRaces, AnUpgradeRacingAnInstallLeavesTheNewCacheClean)
{
    for (int round = 0; round < 40; ++round) {
        const auto channel = addMaths(L"K", L"'x' * 10", LogChannelInfo::CacheAlways);
        ASSERT_TRUE(channel->compile().ok);
        std::vector<Sample> early;
        std::thread reader;
        std::thread installer;
        {
            // Both the reader's upgrade and the install wait for this shared hold.
            kelm::RwMutexGuard reading(channel->evaluator().lock(), false);
            reader = std::thread([&] { early = readOnce(*channel, 0, Count).samples; });
            installer = std::thread([&] {
                channel->setExpression(L"'x' * 100");
                channel->compile();
            });
            std::this_thread::yield();
        }
        reader.join();
        installer.join();
        ASSERT_TRUE(channel->compile().ok);
        // The early read ran one of the two programs throughout, or gave up.
        if (!early.empty()) {
            ASSERT_EQ(early.size(), Count) << round;
            const double factor = early[1].toDouble();
            EXPECT_TRUE(factor == 10 || factor == 100) << round;
            for (std::size_t i = 0; i < Count; ++i)
                ASSERT_EQ(early[i].toDouble(), static_cast<double>(i) * factor) << round << ", " << i;
        }
        std::vector<double> want;
        for (std::size_t i = 0; i < Count; ++i)
            want.push_back(static_cast<double>(i) * 100);
        EXPECT_EQ(realsOf(readOnce(*channel, 0, Count).samples), want) << round;
        channel->clearInputs();
        m_maths.clear();
    }
}

// Eight threads make their first direct read of a channel at once: each clones the same
// installed program at the same moment, which must write nothing the others read.
TEST_F(MathChannelEvaluationRaces, EightThreadsCloneOneProgramAtOnce)
{
    const String expressions[] = {L"'x' * 'x' - 3 * 'x'", L"counted('x') + 1", L"abs('x' - 50) * 2", L"filter_avg('x')"};
    for (const String& expression : expressions) {
        const auto channel = addMaths(L"C", expression);
        ASSERT_TRUE(channel->compile().ok) << expression.toUtf8();
        constexpr int Threads = 8;
        std::vector<std::vector<Sample>> got(Threads);
        std::atomic<int> waiting{Threads};
        std::vector<std::thread> readers;
        for (int t = 0; t < Threads; ++t)
            readers.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                got[static_cast<std::size_t>(t)] = readOnce(*channel, 0, Count).samples;
            });
        for (auto& reader : readers)
            reader.join();
        const auto want = readOnce(*channel, 0, Count).samples;
        ASSERT_EQ(want.size(), Count) << expression.toUtf8();
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(got[static_cast<std::size_t>(t)], want) << expression.toUtf8() << ", thread " << t;
        channel->clearInputs();
        m_maths.clear();
    }
}

// Compiles on several threads while the definition is edited: each compile answers, none
// hangs, and the compile after the last edit reads the last text.
TEST_F(MathChannelEvaluationRaces, CompilesRacingEditsEndOnTheLastText)
{
    const auto channel = addMaths(L"E", L"'x' + 0");
    std::atomic<bool> stop{false};
    std::vector<std::thread> compilers;
    for (int t = 0; t < 3; ++t)
        compilers.emplace_back([&] {
            while (!stop.load()) {
                channel->compile();
                readOnce(*channel, 0, 20);
            }
        });
    for (int edit = 1; edit <= 50; ++edit)
        channel->setExpression(L"'x' + " + String::number(edit));
    stop = true;
    for (auto& compiler : compilers)
        compiler.join();
    ASSERT_TRUE(channel->compile().ok);
    EXPECT_EQ(channel->expression(), String(L"'x' + 50"));
    EXPECT_FALSE(channel->isStale());
    EXPECT_EQ(realsOf(readOnce(*channel, 4, 2).samples), (std::vector<double>{54, 55}));
}

// Threads that all miss the one sample of a constant channel at once: it is computed once,
// the others take it from the cache once their turn comes.
TEST_F(MathChannelEvaluationRaces, AConstantChannelComputesOnceForThreadsThatMissAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        const auto channel = addMaths(L"C", L"counted(2.5)");
        ASSERT_TRUE(channel->compile().ok);
        MathChannelFunctions::runs = 0;
        constexpr int Threads = 6;
        std::vector<std::vector<double>> got(Threads);
        std::vector<std::thread> readers;
        {
            // Every reader gets its shared hold and misses before any of them can upgrade.
            kelm::RwMutexGuard reading(channel->evaluator().lock(), false);
            for (int t = 0; t < Threads; ++t)
                readers.emplace_back(
                    [&, t] { got[static_cast<std::size_t>(t)] = realsOf(readOnce(*channel, 0, 4).samples); });
            std::this_thread::yield();
        }
        for (auto& reader : readers)
            reader.join();
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(got[static_cast<std::size_t>(t)], std::vector<double>{2.5}) << round << ", thread " << t;
        EXPECT_EQ(MathChannelFunctions::runs.load(), 1) << round;
        channel->clearInputs();
        m_maths.clear();
    }
}

// A cycle of three channels compiled on three threads at once: every compile ends with a
// failed status instead of hanging, nothing reads, and once the cycle is broken the
// channels compile and read again (the recursion guard kept no stale entry).
TEST_F(MathChannelEvaluationRaces, ACycleCompiledOnSeveralThreadsFailsAndHeals)
{
    const kelm::RCPtr<MathChannel> cycle[] = {addMaths(L"A", L"'B' + 1"), addMaths(L"B", L"'C' + 1"),
                                              addMaths(L"C", L"'A' + 1")};
    std::vector<vlx::MathStatus> statuses(3);
    std::vector<std::thread> compilers;
    for (std::size_t i = 0; i < 3; ++i)
        compilers.emplace_back([&, i] { statuses[i] = cycle[i]->compile(); });
    for (auto& compiler : compilers)
        compiler.join();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(cycle[i]->compile().ok) << i;
        EXPECT_TRUE(readOnce(*cycle[i], 0, 5).samples.empty()) << i;
    }
    // At least one of them met itself on the way round.
    bool recursive = false;
    for (const auto& channel : cycle)
        recursive = recursive || channel->status().message.startsWith(L"Recursive channel reference [");
    EXPECT_TRUE(recursive);

    cycle[2]->setExpression(L"'x' + 1");
    cycle[1]->invalidateAndNotify();
    cycle[0]->invalidateAndNotify();
    const vlx::MathStatus healed = cycle[0]->compile();
    ASSERT_TRUE(healed.ok) << healed.message.toUtf8();
    EXPECT_EQ(realsOf(readOnce(*cycle[0], 4, 2).samples), (std::vector<double>{7, 8}));
}

} // namespace
