#include "gui/app/kelm_gui_wx_signalqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelm::Signal;
using kelm::gui::wx::SignalQueue;

namespace {

// Signals that append their name to one log when emitted.
struct Named
{
    std::string log;
    std::vector<std::unique_ptr<Signal<>>> signals;

    Signal<>& add(char name)
    {
        signals.push_back(std::make_unique<Signal<>>());
        signals.back()->connect([this, name] { log += name; });
        return *signals.back();
    }
};

TEST(SignalQueue, ADrainEmitsTheMostRecentPostFirstAndEachPostOnce)
{
    SignalQueue queue;
    Named named;
    Signal<>& a = named.add('a');
    Signal<>& b = named.add('b');

    EXPECT_TRUE(queue.post(a.proxy()));
    EXPECT_TRUE(queue.post(b.proxy()));
    EXPECT_TRUE(queue.post(a.proxy()));
    EXPECT_TRUE(queue.post(a.proxy()));
    EXPECT_EQ(queue.counts().pending, 4u);
    EXPECT_EQ(named.log, "") << "a post emits nothing by itself";

    queue.drain();
    EXPECT_EQ(named.log, "aaba");
    const SignalQueue::Counts counts = queue.counts();
    EXPECT_EQ(counts.pending, 0u);
    EXPECT_EQ(counts.processing, 0u);
    EXPECT_EQ(counts.pool, SignalQueue::PoolRefill);
    EXPECT_EQ(counts.nodes, SignalQueue::PoolRefill);

    queue.drain();
    EXPECT_EQ(named.log, "aaba") << "a second drain finds nothing";
}

TEST(SignalQueue, ASignalDestroyedBeforeTheDrainIsSkipped)
{
    SignalQueue queue;
    Named named;
    Signal<>& a = named.add('a');
    auto gone = std::make_unique<Signal<>>();
    gone->connect([&named] { named.log += 'x'; });

    queue.post(a.proxy());
    queue.post(gone->proxy());
    gone.reset();
    queue.drain();
    EXPECT_EQ(named.log, "a");
    EXPECT_EQ(queue.counts().pool, SignalQueue::PoolRefill);
}

TEST(SignalQueue, ThePoolGrowsBySixtyFourAndRefillsFromDeliveredNodes)
{
    SignalQueue queue;
    Named named;
    Signal<>& a = named.add('a');

    for (std::size_t i = 0; i < SignalQueue::PoolRefill; ++i)
        queue.post(a.proxy());
    EXPECT_EQ(queue.counts().nodes, SignalQueue::PoolRefill) << "the first 64 posts use the first fill";
    EXPECT_EQ(queue.counts().pool, 0u);
    queue.post(a.proxy());
    EXPECT_EQ(queue.counts().nodes, 2 * SignalQueue::PoolRefill);
    EXPECT_EQ(queue.counts().pool, SignalQueue::PoolRefill - 1);

    queue.drain();
    EXPECT_EQ(named.log.size(), SignalQueue::PoolRefill + 1);
    EXPECT_EQ(queue.counts().pool, 2 * SignalQueue::PoolRefill);

    for (std::size_t i = 0; i < 2 * SignalQueue::PoolRefill; ++i)
        queue.post(a.proxy());
    EXPECT_EQ(queue.counts().nodes, 2 * SignalQueue::PoolRefill) << "delivered nodes are used again";
}

TEST(SignalQueue, APostFromASlotIsEmittedByTheNextDrain)
{
    SignalQueue queue;
    Named named;
    Signal<>& later = named.add('l');
    Signal<>& first = named.add('f');
    first.connect([&queue, &later] { queue.post(later.proxy()); });

    queue.post(first.proxy());
    queue.drain();
    EXPECT_EQ(named.log, "f");
    EXPECT_EQ(queue.counts().pending, 1u);
    queue.drain();
    EXPECT_EQ(named.log, "fl");
}

TEST(SignalQueue, AThrowingSlotDropsTheRestOfItsDrainAndLeavesThePoolComplete)
{
    SignalQueue queue;
    Named named;
    Signal<>& a = named.add('a');
    Signal<>& b = named.add('b');
    Signal<> thrower;
    thrower.connect([] { throw std::runtime_error("slot failed"); });

    // Emitted in the order b, thrower, a: a is dropped.
    queue.post(a.proxy());
    queue.post(thrower.proxy());
    queue.post(b.proxy());
    EXPECT_THROW(queue.drain(), std::runtime_error);
    EXPECT_EQ(named.log, "b");
    SignalQueue::Counts counts = queue.counts();
    EXPECT_EQ(counts.processing, 0u);
    EXPECT_EQ(counts.pending, 0u);
    EXPECT_EQ(counts.pool, counts.nodes);

    queue.post(a.proxy());
    queue.drain();
    EXPECT_EQ(named.log, "ba") << "later posts still arrive";
    counts = queue.counts();
    EXPECT_EQ(counts.pool, counts.nodes);
}

TEST(SignalQueue, WakesOncePerPostWhileOpenAndRefusesPostsOnceClosed)
{
    int wakes = 0;
    SignalQueue queue([&wakes] { ++wakes; });
    Named named;
    Signal<>& a = named.add('a');

    queue.post(a.proxy());
    queue.post(a.proxy());
    EXPECT_EQ(wakes, 2);

    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.post(a.proxy()));
    EXPECT_EQ(wakes, 2);
    queue.drain();
    EXPECT_EQ(named.log, "") << "entries never delivered are dropped at the close";
    const SignalQueue::Counts counts = queue.counts();
    EXPECT_EQ(counts.pending, 0u);
    EXPECT_EQ(counts.pool, counts.nodes);
}

// Eight threads post while this thread drains: every post is emitted exactly once, and the
// nodes all come back to the pool, which only ever grew in whole refills.
TEST(SignalQueue, EightThreadsPostingWhileTheGuiSideDrainsEmitEachPostOnce)
{
    constexpr int Threads = 8;
    constexpr int PostsEach = 1000;
    SignalQueue queue;
    std::vector<std::unique_ptr<Signal<>>> signals;
    std::vector<int> emitted(Threads, 0);
    for (int t = 0; t < Threads; ++t) {
        signals.push_back(std::make_unique<Signal<>>());
        signals.back()->connect([&emitted, t] { ++emitted[static_cast<std::size_t>(t)]; });
    }

    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, proxy = signals[static_cast<std::size_t>(t)]->proxy()] {
            for (int i = 0; i < PostsEach; ++i)
                queue.post(proxy);
            finished.fetch_add(1);
        });
    }
    while (finished.load() < Threads)
        queue.drain();
    for (std::thread& poster : posters)
        poster.join();
    queue.drain();

    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(emitted[static_cast<std::size_t>(t)], PostsEach) << "thread " << t;
    const SignalQueue::Counts counts = queue.counts();
    EXPECT_EQ(counts.nodes % SignalQueue::PoolRefill, 0u);
    EXPECT_LE(counts.nodes, static_cast<std::size_t>(Threads * PostsEach) + SignalQueue::PoolRefill);
    EXPECT_EQ(counts.pool, counts.nodes);
    EXPECT_EQ(counts.pending, 0u);
}

} // namespace
