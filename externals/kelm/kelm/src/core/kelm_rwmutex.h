// The reader-writer lock of logged data: up to 32 shared holders or one exclusive holder,
// built from a count of 32 units and a writer gate. It refuses recursive
// locking: a thread that holds it in either way and asks again gets
// RwMutexRecursiveLockException instead of a deadlock.
#pragma once

#include "base/kelm_exception.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <condition_variable>

namespace kelm {

// The message names the thread; it is the lock's own text, never translated.
class RwMutexRecursiveLockException : public Exception
{
public:
    explicit RwMutexRecursiveLockException(std::uint32_t threadId);
};

// The system's id of the calling thread (never 0).
std::uint32_t CurrentSystemThreadId() noexcept;

class RwMutex
{
public:
    static constexpr int kUnits = 32;

    RwMutex() = default;
    RwMutex(const RwMutex&) = delete;
    RwMutex& operator=(const RwMutex&) = delete;

    void lockShared();
    void unlockShared();
    void lockExclusive();
    void unlockExclusive();
    // Not atomic: another writer may take and release the lock between giving up the
    // shared hold and taking the exclusive one, so whatever was read under the shared hold
    // must be checked again afterwards.
    void upgradeToExclusive();

    // The thread inside the writer gate, 0 when none. Readable from any thread: channel
    // locks compare it with the calling thread to catch a lock taken in the wrong order.
    std::uint32_t writerThread() const noexcept { return m_writerThread.load(std::memory_order_acquire); }
    // Whether the calling thread holds the lock in either way.
    bool isHeldByCurrentThread() const noexcept;
    // Units not taken by any holder; for diagnostics and tests (racy by nature).
    int freeUnits() noexcept;

private:
    void checkRecursion() const;
    void enterExclusive();
    void recordHolder(std::uint32_t id) noexcept;
    void clearHolder(std::uint32_t id) noexcept;

    // The units as a count under a mutex. This compiler's std::counting_semaphore wakes
    // sleepers only when a release finds no unit free, and a taker whose tries all fail sleeps
    // on the count it read before trying: if the count is back at that value, the taker sleeps
    // for good with every unit free (seen: a reader of logged data asleep on a count of 32).
    class Units
    {
    public:
        explicit Units(int free) : m_free(free) {}
        void acquire();
        bool tryAcquire();
        void release(int units = 1);

    private:
        std::mutex m_mutex;
        std::condition_variable m_freed;
        int m_free;
    };

    Units m_units{kUnits};
    std::mutex m_writerGate;
    std::atomic<std::uint32_t> m_writerThread{0};
    std::int32_t m_writerDepth = 0;   // touched only inside the writer gate
    std::array<std::atomic<std::uint32_t>, kUnits> m_holders{};
};

// Releases the hold it was given: the exclusive one when its flag is set, else the shared.
class RwMutexGuard
{
public:
    RwMutexGuard(RwMutex& mutex, bool exclusive) : m_mutex(&mutex), m_exclusive(exclusive)
    {
        if (exclusive)
            mutex.lockExclusive();
        else
            mutex.lockShared();
    }
    ~RwMutexGuard()
    {
        if (!m_mutex)
            return;
        if (m_exclusive)
            m_mutex->unlockExclusive();
        else
            m_mutex->unlockShared();
    }
    RwMutexGuard(const RwMutexGuard&) = delete;
    RwMutexGuard& operator=(const RwMutexGuard&) = delete;

    // A shared hold becomes exclusive (see RwMutex::upgradeToExclusive).
    void upgrade()
    {
        if (!m_exclusive) {
            m_mutex->upgradeToExclusive();
            m_exclusive = true;
        }
    }
    bool isExclusive() const noexcept { return m_exclusive; }

private:
    RwMutex* m_mutex;
    bool m_exclusive;
};

} // namespace kelm
