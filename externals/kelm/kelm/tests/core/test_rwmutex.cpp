/*
 * Checks a reader/writer lock built on 32 units: a shared hold takes one unit, an exclusive hold
 * takes all of them, and a thread that already has a hold is refused a second. Holder threads take
 * a hold and keep it until told to let go, so a test can arrange who blocks whom and then look at
 * freeUnits() and writerThread(). A wait is shown by pausing and finding that the blocked thread
 * has not got through. Other tests drop this staging and hammer the lock from many threads,
 * counting writes, overlaps or threads that finish.
 */
#include "core/kelm_rwmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A thread that takes a hold, reports it, and keeps it until told to let go.
class Holder
{
public:
    // The guard is taken and given back on this thread, as the hold belongs to the thread that
    // took it. Leaving the lambda unlocks m_mutex first and gives back the hold after it.
    Holder(kelm::RwMutex& mutex, bool exclusive) : m_thread([this, &mutex, exclusive] {
        kelm::RwMutexGuard guard(mutex, exclusive);
        m_holding.store(true);
        std::unique_lock lock(m_mutex);
        // The predicate covers a release() that came before the wait began, whose notification
        // nobody was there to hear.
        m_wake.wait(lock, [this] { return m_release; });
    }) {}
    ~Holder() { release(); }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_wake.notify_all();
        // Joining means the hold has been given back when release() returns. joinable() lets the
        // destructor call it again after an explicit release.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool holding() const { return m_holding.load(); }
    void waitHolding() const
    {
        while (!m_holding.load())
            std::this_thread::yield();
    }

private:
    std::atomic<bool> m_holding{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_release = false;
    // Declared last, so the flag, mutex and condition variable exist before the thread that uses
    // them starts.
    std::thread m_thread;
};

// A short grace period in which a blocked thread would have gone through if it could.
void settle() { std::this_thread::sleep_for(50ms); }

} // namespace

TEST(RwMutexThread, ThirtyThirdSharedHolderWaitsForAFreeUnit)
{
    kelm::RwMutex mutex;
    std::vector<std::unique_ptr<Holder>> holders;
    for (int i = 0; i < 32; ++i)
        holders.push_back(std::make_unique<Holder>(mutex, false));
    for (auto& holder : holders)
        holder->waitHolding();
    EXPECT_EQ(mutex.freeUnits(), 0);

    Holder last(mutex, false);
    settle();
    // A lock that works passes here however slow the machine is; too short a pause could merely
    // hide a failure.
    EXPECT_FALSE(last.holding());
    holders.front()->release();
    last.waitHolding();
    EXPECT_TRUE(last.holding());
}

TEST(RwMutexThread, RecursiveLockThrowsWithTheThreadIdAndKeepsTheFirstHold)
{
    kelm::RwMutex mutex;
    char expected[64];
    std::snprintf(expected, sizeof expected, "Recursive lock of RwMutex in thread 0x%08X",
                  static_cast<unsigned>(kelm::CurrentSystemThreadId()));

    struct Case { bool first; bool second; };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "first exclusive " << c.first << ", second " << c.second);
        if (c.first)
            mutex.lockExclusive();
        else
            mutex.lockShared();
        try {
            if (c.second)
                mutex.lockExclusive();
            else
                mutex.lockShared();
            FAIL() << "no exception";
        } catch (const kelm::RwMutexRecursiveLockException& error) {
            EXPECT_EQ(error.message(), kelm::String(expected));
        }
        EXPECT_TRUE(mutex.isHeldByCurrentThread());
        // The refused attempt used up no unit: 0 remain free after an exclusive hold, and 32 - 1 =
        // 31 after a shared one.
        EXPECT_EQ(mutex.freeUnits(), c.first ? 0 : 31);
        if (c.first)
            mutex.unlockExclusive();
        else
            mutex.unlockShared();
        EXPECT_FALSE(mutex.isHeldByCurrentThread());
        EXPECT_EQ(mutex.freeUnits(), 32);
        EXPECT_EQ(mutex.writerThread(), 0u);
    }
}

TEST(RwMutexThread, ExclusiveWaitsForEverySharedHolderAndSecondWriterWaitsAtTheGate)
{
    kelm::RwMutex mutex;
    std::vector<std::unique_ptr<Holder>> readers;
    for (int i = 0; i < 5; ++i)
        readers.push_back(std::make_unique<Holder>(mutex, false));
    for (auto& reader : readers)
        reader->waitHolding();

    Holder writer(mutex, true);
    // The writer's id appears while the readers still hold their units, so it marks passing the
    // gate and not owning the lock. Waiting for it ensures that the second writer arrives behind
    // the first.
    while (mutex.writerThread() == 0)
        std::this_thread::yield();
    const std::uint32_t firstWriter = mutex.writerThread();
    Holder second(mutex, true);
    // Runs the check with 5, 4, 3, 2 and 1 readers left; the last release, after the final check,
    // lets the writer in.
    for (std::size_t i = 0; i < readers.size(); ++i) {
        settle();
        EXPECT_FALSE(writer.holding()) << "after " << i << " readers left";
        readers[i]->release();
    }
    writer.waitHolding();
    settle();
    EXPECT_FALSE(second.holding());
    EXPECT_EQ(mutex.writerThread(), firstWriter);
    writer.release();
    second.waitHolding();
    EXPECT_NE(mutex.writerThread(), 0u);
    EXPECT_NE(mutex.writerThread(), firstWriter);
    second.release();
    EXPECT_EQ(mutex.writerThread(), 0u);
    EXPECT_EQ(mutex.freeUnits(), 32);
}

TEST(RwMutexThread, UnlockExclusiveClearsTheWriterAndFreesAllUnits)
{
    kelm::RwMutex mutex;
    mutex.lockExclusive();
    EXPECT_EQ(mutex.writerThread(), kelm::CurrentSystemThreadId());
    EXPECT_EQ(mutex.freeUnits(), 0);
    mutex.unlockExclusive();
    EXPECT_EQ(mutex.writerThread(), 0u);
    EXPECT_EQ(mutex.freeUnits(), 32);
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
}

TEST(RwMutexThread, UpgradeWaitsForTheOtherSharedHolder)
{
    kelm::RwMutex mutex;
    Holder other(mutex, false);
    other.waitHolding();

    std::atomic<bool> upgraded{false};
    std::thread upgrader([&] {
        kelm::RwMutexGuard guard(mutex, false);
        // Blocks while other keeps its unit, since an exclusive hold needs all 32.
        guard.upgrade();
        upgraded.store(true);
        EXPECT_EQ(mutex.writerThread(), kelm::CurrentSystemThreadId());
        EXPECT_EQ(mutex.freeUnits(), 0);
    });
    settle();
    EXPECT_FALSE(upgraded.load());
    other.release();
    upgrader.join();
    EXPECT_TRUE(upgraded.load());
    EXPECT_EQ(mutex.writerThread(), 0u);
    EXPECT_EQ(mutex.freeUnits(), 32);
}

TEST(RwMutexThread, ReadersAndWritersExcludeEachOther)
{
    kelm::RwMutex mutex;
    int value = 0;   // guarded by the lock: a data race here is what TSan would report
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Threads 0 and 3 write and the other four read, which gives the 2 * 2000 = 4000
                // increments expected below.
                kelm::RwMutexGuard guard(mutex, t % 3 == 0);
                if (guard.isExclusive())
                    ++value;
                else
                    EXPECT_GE(value, 0);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(value, 2 * 2000);
}

TEST(RwMutexThread, HammeredByMoreThreadsThanUnitsWithUpgrades)
{
    // 40 threads: more than the 32 units, so readers also queue on the semaphore. Each pass is
    // a shared read, an exclusive write or a read that upgrades and writes.
    kelm::RwMutex mutex;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> mostReaders{0};
    std::atomic<bool> broken{false};
    long long value = 0;   // written only under the exclusive hold
    long long writes = 0;
    std::vector<std::thread> threads;
    constexpr int kThreads = 40;
    constexpr int kPasses = 1500;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPasses; ++i) {
                // Adding t spreads the kinds over the threads in any given pass. 1500 is divisible
                // by 5, so each thread runs each kind 300 times, and kinds 0 and 1 write: 2 * 40 *
                // 1500 / 5 = 24000.
                const int kind = (t + i) % 5;   // 0: exclusive, 1: upgrade, else shared
                kelm::RwMutexGuard guard(mutex, kind == 0);
                if (!guard.isExclusive()) {
                    const int now = readers.fetch_add(1) + 1;
                    int seen = mostReaders.load();
                    // Raises the maximum without a lock: a failed exchange reloads seen, and the
                    // loop ends once this value is stored or another thread has stored one at
                    // least as large.
                    while (now > seen && !mostReaders.compare_exchange_weak(seen, now)) {}
                    if (now > kelm::RwMutex::kUnits || writers.load() != 0)
                        broken.store(true);
                    const long long read = value;
                    if (read < 0)
                        broken.store(true);
                    // Has to come before the upgrade: a thread still counted as a reader would
                    // trip its own readers check once it became the writer.
                    readers.fetch_sub(1);
                    if (kind != 1)
                        continue;
                    guard.upgrade();
                    if (mutex.writerThread() != kelm::CurrentSystemThreadId())
                        broken.store(true);
                }
                // fetch_add returns the earlier value, so anything but 0 means another writer is
                // inside.
                if (writers.fetch_add(1) != 0 || readers.load() != 0)
                    broken.store(true);
                ++value;
                ++writes;
                // Taken back while the hold lasts, so the next holder cannot see a count left over
                // from this one.
                writers.fetch_sub(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(broken.load()) << "a hold overlapped a writer or more than 32 readers";
    EXPECT_LE(mostReaders.load(), kelm::RwMutex::kUnits);
    EXPECT_EQ(value, writes);
    EXPECT_EQ(writes, 2LL * kThreads * kPasses / 5);
    EXPECT_EQ(mutex.writerThread(), 0u);
    EXPECT_EQ(mutex.freeUnits(), 32);
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
}

// Readers and writers taking and giving back the lock at once: each finishes. A semaphore
// that wakes sleepers only when a release finds no unit free, and lets a reader that found
// none fall asleep on the count it reads afterwards, left a reader asleep with every unit free
// for good when a writer gave all units back in between.
TEST(RwMutexThread, ContendedReadersAndWritersAllFinish)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 20000;
    // Leaked if a reader never wakes: it must outlive the thread asleep in it.
    auto mutex = std::make_unique<kelm::RwMutex>();
    std::mutex state;
    std::condition_variable changed;
    int finished = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < Threads; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                // Two writers against six readers. With nothing done under the lock, the rounds
                // are almost pure locking, which brings acquiring and releasing close together.
                if (t < 2) {
                    mutex->lockExclusive();
                    mutex->unlockExclusive();
                } else {
                    mutex->lockShared();
                    mutex->unlockShared();
                }
            }
            const std::lock_guard lock(state);
            ++finished;
            changed.notify_all();
        });
    }
    bool allFinished = false;
    {
        std::unique_lock lock(state);
        // The predicate is tested under the lock, so threads that finished before the wait began
        // are counted too. The limit turns a hang into a reported failure.
        allFinished = changed.wait_for(lock, std::chrono::seconds(120), [&] { return finished == Threads; });
    }
    if (!allFinished) {
        ADD_FAILURE() << "a thread stayed asleep with units free";
        for (std::thread& thread : readers)
            thread.detach();
        static_cast<void>(mutex.release());
        return;
    }
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(mutex->freeUnits(), kelm::RwMutex::kUnits);
}
