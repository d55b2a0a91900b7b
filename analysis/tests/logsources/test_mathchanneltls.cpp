/*
 * Checks the registry that hands out per-thread evaluation contexts, first with two made-up
 * evaluator addresses and then with a real channel. The registry is one process-wide object, so
 * the tests share its state and the fixture has to empty it after each of them. A context is
 * reached through a counted reference: the registry holds one and the caller of acquire another,
 * which is why removal and use can overlap.
 */
#include "logsources/vlx_mathchanneltls.h"

#include "logsources/test_mathchannelfixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vlx::MathChannelTlsData;
using vlx::MathChannelTlsRegistry;

// The registry keys contexts by evaluator identity only: any distinct addresses serve.
const auto* const First = reinterpret_cast<const vlx::MathChannelEvaluator*>(0x1000);
const auto* const Second = reinterpret_cast<const vlx::MathChannelEvaluator*>(0x2000);

class MathChannelTlsRegistryTest : public ::testing::Test
{
protected:
    // The registry outlives the test, and the tests expect exact counts such as 2 and 1, so
    // contexts left under these keys would spoil the next one.
    ~MathChannelTlsRegistryTest() override
    {
        registry.removeEvaluator(First);
        registry.removeEvaluator(Second);
    }

    MathChannelTlsRegistry& registry = MathChannelTlsRegistry::instance();
};

TEST_F(MathChannelTlsRegistryTest, OneContextPerThreadAndEvaluator)
{
    const auto a = registry.acquire(First);
    ASSERT_TRUE(a);
    EXPECT_EQ(registry.acquire(First).get(), a.get());
    EXPECT_NE(registry.acquire(Second).get(), a.get());
    EXPECT_EQ(a->generation, 0);
    EXPECT_FALSE(a->program);

    // Used for its address alone, since the reference that acquire returned is gone by the time
    // the thread ends.
    MathChannelTlsData* other = nullptr;
    std::thread([&] { other = registry.acquire(First).get(); }).join();
    EXPECT_NE(other, a.get());
    // The second thread has already ended, yet its context still counts until the evaluator is
    // removed.
    EXPECT_EQ(registry.contextCount(First), 2u);
    EXPECT_EQ(registry.contextCount(Second), 1u);
}

TEST_F(MathChannelTlsRegistryTest, RemovingAnEvaluatorSparesAContextInUse)
{
    const auto held = registry.acquire(First);
    held->generation = 7;
    held->fixedBuffer.resize(100);
    std::thread([&] { registry.acquire(First); }).join();

    registry.removeEvaluator(First);
    EXPECT_EQ(registry.contextCount(First), 0u);
    // The read that holds it goes on with it; the next acquire makes a new one.
    EXPECT_EQ(held->generation, 7);
    // The registry has let go of its reference, so the one in held is the last.
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_NE(registry.acquire(First).get(), held.get());
}

TEST_F(MathChannelTlsRegistryTest, ABlankContextKeepsItsRoom)
{
    const auto context = registry.acquire(First);
    context->generation = 3;
    context->fixedBuffer.resize(500);
    context->timedBuffer.resize(40);
    context->program = test::compileProgram(L"1 + 2");
    context->makeBlank();
    EXPECT_FALSE(context->program);
    EXPECT_EQ(context->generation, 0);
    EXPECT_TRUE(context->fixedBuffer.empty());
    EXPECT_TRUE(context->timedBuffer.empty());
    EXPECT_GE(context->fixedBuffer.capacity(), 500u);
    EXPECT_GE(context->timedBuffer.capacity(), 40u);
}

TEST_F(MathChannelTlsRegistryTest, ThreadsAcquireAndRemoveAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // A thread's own context is its alone, whatever the others remove meanwhile.
                const auto mine = registry.acquire(First);
                mine->generation = i;
                mine->fixedBuffer.resize(static_cast<std::size_t>(i));
                // Thread 0 removes at i = 0, 10, ... 190, each time while it holds a context
                // itself and the others may hold theirs.
                if (t == 0 && i % 10 == 0)
                    registry.removeEvaluator(First);
                EXPECT_EQ(mine->generation, i);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Just an upper bound of one context per thread: how many remain depends on which threads
    // acquired after the last removal.
    EXPECT_LE(registry.contextCount(First), 8u);
}

class MathChannelTlsEvaluator : public test::MathChannelTest
{
};

TEST_F(MathChannelTlsEvaluator, ContextsEndWithTheirEvaluatorsProgram)
{
    const auto channel = addMaths(L"D", L"'x' * 2");
    ASSERT_TRUE(channel->compile().ok);
    const vlx::MathChannelEvaluator* const evaluator = &channel->evaluator();
    // One read on a worker thread and one on this thread leave two contexts under the same
    // evaluator.
    std::thread([&] { test::readOnce(*channel, 0, 10); }).join();
    test::readOnce(*channel, 0, 10);
    EXPECT_EQ(MathChannelTlsRegistry::instance().contextCount(evaluator), 2u);
    channel->clearInputs();
    EXPECT_EQ(MathChannelTlsRegistry::instance().contextCount(evaluator), 0u);
}

} // namespace
