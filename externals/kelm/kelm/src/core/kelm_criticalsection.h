// A recursive lock that knows its owner thread and depth, for code that asserts it holds
// the designer's lock. Lock it through std::lock_guard or std::unique_lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelm {

class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock()
    {
        m_mutex.lock();
        ++m_depth;
        m_owner.store(std::this_thread::get_id());
    }

    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        ++m_depth;
        m_owner.store(std::this_thread::get_id());
        return true;
    }

    void unlock()
    {
        if (--m_depth == 0)
            m_owner.store(std::thread::id());
        m_mutex.unlock();
    }

    bool isHeldByCurrentThread() const { return m_owner.load() == std::this_thread::get_id(); }
    // Meaningful only to the thread holding the lock.
    std::uint32_t depth() const { return m_depth; }

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    std::uint32_t m_depth = 0;
};

} // namespace kelm
