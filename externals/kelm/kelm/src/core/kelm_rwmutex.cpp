#include "core/kelm_rwmutex.h"

#include <cstdio>

#include <sys/syscall.h>
#include <unistd.h>

namespace kelm {

namespace {

String recursionMessage(std::uint32_t threadId)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(threadId));
    return String(L"Recursive lock of RwMutex in thread 0x") + String(digits);
}

} // namespace

RwMutexRecursiveLockException::RwMutexRecursiveLockException(std::uint32_t threadId)
    : Exception(recursionMessage(threadId))
{
}

std::uint32_t CurrentSystemThreadId() noexcept
{
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

void RwMutex::Units::acquire()
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [this] { return m_free > 0; });
    --m_free;
}

bool RwMutex::Units::tryAcquire()
{
    const std::lock_guard lock(m_mutex);
    if (m_free == 0)
        return false;
    --m_free;
    return true;
}

void RwMutex::Units::release(int units)
{
    {
        const std::lock_guard lock(m_mutex);
        m_free += units;
    }
    if (units == 1)
        m_freed.notify_one();
    else
        m_freed.notify_all();
}

bool RwMutex::isHeldByCurrentThread() const noexcept
{
    const std::uint32_t id = CurrentSystemThreadId();
    for (const auto& holder : m_holders) {
        if (holder.load(std::memory_order_relaxed) == id)
            return true;
    }
    return false;
}

void RwMutex::checkRecursion() const
{
    // Only this thread writes its own id, so a relaxed scan sees it whenever it is there.
    if (isHeldByCurrentThread())
        throw RwMutexRecursiveLockException(CurrentSystemThreadId());
}

void RwMutex::recordHolder(std::uint32_t id) noexcept
{
    for (;;) {
        for (auto& holder : m_holders) {
            std::uint32_t expected = 0;
            if (holder.compare_exchange_strong(expected, id, std::memory_order_relaxed))
                return;
        }
    }
}

void RwMutex::clearHolder(std::uint32_t id) noexcept
{
    for (auto& holder : m_holders) {
        if (holder.load(std::memory_order_relaxed) == id) {
            holder.exchange(0, std::memory_order_relaxed);
            return;
        }
    }
}

void RwMutex::lockShared()
{
    checkRecursion();
    m_units.acquire();
    recordHolder(CurrentSystemThreadId());
}

void RwMutex::unlockShared()
{
    clearHolder(CurrentSystemThreadId());
    m_units.release();
}

void RwMutex::enterExclusive()
{
    m_writerGate.lock();
    ++m_writerDepth;
    m_writerThread.store(CurrentSystemThreadId(), std::memory_order_release);
    for (int unit = 0; unit < kUnits; ++unit)
        m_units.acquire();
    recordHolder(CurrentSystemThreadId());
}

void RwMutex::lockExclusive()
{
    checkRecursion();
    enterExclusive();
}

void RwMutex::unlockExclusive()
{
    clearHolder(CurrentSystemThreadId());
    m_units.release(kUnits);
    if (--m_writerDepth == 0)
        m_writerThread.store(0, std::memory_order_release);
    m_writerGate.unlock();
}

void RwMutex::upgradeToExclusive()
{
    clearHolder(CurrentSystemThreadId());
    m_units.release();
    enterExclusive();
}

int RwMutex::freeUnits() noexcept
{
    int taken = 0;
    while (taken < kUnits && m_units.tryAcquire())
        ++taken;
    if (taken > 0)
        m_units.release(taken);
    return taken;
}

} // namespace kelm
