// The record of one asynchronous data request: completed, cancelled, a completion function,
// and a count of the references still pending; the pool that owns it takes it back when the
// last one is released.
#pragma once

#include "core/kelm_guardedobject.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace vlx {

class LogDataFuture;

// The pool of request records; the log file owns it.
class LogDataFuturePool
{
public:
    virtual ~LogDataFuturePool() = default;
    // A future whose pending references all went.
    virtual void release(LogDataFuture* future) = 0;
};

class LogDataFuture : public kelm::GuardedObject
{
public:
    using Completion = std::function<void(LogDataFuture&)>;

    LogDataFuture(Completion completion, LogDataFuturePool* pool, kelm::GuardedPtr<kelm::GuardedObject> requester = {})
        : m_completion(std::move(completion)), m_hasRequester(requester.get() != nullptr),
          m_requester(std::move(requester)), m_pool(pool)
    {
    }

    // Marks it done; the previous value.
    bool markCompleted() noexcept { return m_completed.exchange(1) != 0; }
    // Marks it cancelled; the previous value.
    bool cancel() noexcept { return m_cancelled.exchange(1) != 0; }
    bool isCompleted() const noexcept { return m_completed.load() != 0; }
    bool isCancelled() const noexcept { return m_cancelled.load() != 0; }
    // Calls the completion function unless the request was cancelled.
    void fireCallback()
    {
        if (!isCancelled() && m_completion)
            m_completion(*this);
    }
    void addPending() noexcept { m_pending.fetch_add(1); }
    // The release that ends the last pending reference hands the future to its pool, unless
    // the requester it was made for has gone: the pool went with it.
    void releasePending()
    {
        if (m_pending.fetch_sub(1) == 1 && m_pool && (!m_hasRequester || m_requester.alive()))
            m_pool->release(this);
    }
    std::int32_t pendingCount() const noexcept { return m_pending.load(); }
    const kelm::GuardedPtr<kelm::GuardedObject>& requester() const noexcept { return m_requester; }

private:
    Completion m_completion;
    const bool m_hasRequester;   // a requester was named; else none is needed
    std::atomic<std::int32_t> m_completed{0};
    std::atomic<std::int32_t> m_cancelled{0};
    kelm::GuardedPtr<kelm::GuardedObject> m_requester;
    LogDataFuturePool* m_pool;
    std::atomic<std::int32_t> m_pending{0};
};

} // namespace vlx
