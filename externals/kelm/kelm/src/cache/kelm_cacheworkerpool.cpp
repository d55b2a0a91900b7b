#include "cache/kelm_cacheworkerpool.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "cache/kelm_pngfile.h"
#include "system/kelm_thread.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>

namespace kelm {

namespace {

void logFailure(const char* reason)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, "CacheWorkerPool: request failed: ", reason);
}

// Back to the state of a spare node. Run outside the pool's lock: the callback's captures
// may own anything.
void clearRequest(AsyncDiskCacheRequest& request)
{
    request.callback = nullptr;
    request.key.clear();
    request.tag.clear();
    request.touchOnly = false;
}

} // namespace

class CacheWorkerPool::Worker final : public Thread
{
public:
    explicit Worker(CacheWorkerPool& pool) : m_pool(pool) {}
    ~Worker() override { stopAndJoin(); }

protected:
    void run() override { m_pool.serve(); }
    void stop() override { m_pool.wakeAll(); }

private:
    CacheWorkerPool& m_pool;
};

unsigned CacheWorkerPool::defaultThreadCount()
{
    return std::max(1u, std::thread::hardware_concurrency() / 2);
}

CacheWorkerPool::CacheWorkerPool(CacheStore& store, unsigned threadCount) : m_store(store)
{
    const unsigned count = std::max(1u, threadCount);
    m_workers.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            m_workers.push_back(std::make_unique<Worker>(*this));
            m_workers.back()->start();
        }
    } catch (...) {
        stop();
        throw;
    }
}

CacheWorkerPool::~CacheWorkerPool()
{
    stop();
}

void CacheWorkerPool::queue(AsyncDiskCacheRequest request)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running.load())
            return;
        if (m_spare.empty())
            m_pending.push_back(std::move(request));
        else {
            m_pending.splice(m_pending.end(), m_spare, m_spare.begin());
            m_pending.back() = std::move(request);
        }
    }
    m_condition.notify_all();
}

bool CacheWorkerPool::prioritise(std::string_view tag)
{
    const std::lock_guard lock(m_mutex);
    std::list<AsyncDiskCacheRequest> matching;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const auto next = std::next(it);
        if (it->tag == tag)
            matching.splice(matching.end(), m_pending, it);
        it = next;
    }
    const bool found = !matching.empty();
    m_pending.splice(m_pending.end(), matching);
    return found;
}

bool CacheWorkerPool::hasPending() const
{
    const std::lock_guard lock(m_mutex);
    return !m_pending.empty();
}

void CacheWorkerPool::stop()
{
    {
        // Under the lock, so a worker between its test of the flag and its wait cannot miss
        // the wake-up.
        const std::lock_guard lock(m_mutex);
        m_running.store(false);
    }
    m_condition.notify_all();
    m_workers.clear();
    std::list<AsyncDiskCacheRequest> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped.splice(dropped.end(), m_pending);
        dropped.splice(dropped.end(), m_spare);
    }
}

void CacheWorkerPool::wakeAll()
{
    m_condition.notify_all();
}

void CacheWorkerPool::serve()
{
    // The node of the request this worker is serving; it goes back to the spare list with
    // the next pass.
    std::list<AsyncDiskCacheRequest> taken;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_spare.splice(m_spare.end(), taken);
            if (!m_running.load())
                return;
            // No timeout: queue() and stop() change what the predicate reads under this lock
            // and then notify, so an idle worker sleeps until there is work or an end.
            if (m_pending.empty())
                m_condition.wait(lock, [this] { return !m_pending.empty() || !m_running.load(); });
            if (m_pending.empty() || !m_running.load())
                continue;
            taken.splice(taken.end(), m_pending, std::prev(m_pending.end()));
        }
        if (m_running.load())
            handle(taken.front());
        clearRequest(taken.front());
    }
}

void CacheWorkerPool::handle(AsyncDiskCacheRequest& request)
{
    // Nothing in the pool's callers could catch a failure here: it is logged and the
    // worker goes on with the next request.
    try {
        if (request.touchOnly) {
            const std::lock_guard lock(m_store.lock);
            m_store.cache.touch(request.key);
            return;
        }
        const wxImage image = LoadPngImage(m_store.cache.objectPath(request.key));
        if (request.callback)
            request.callback(request, image);
    } catch (const Exception& e) {
        logFailure(e.message().toAnsi().c_str());
    } catch (const std::exception& e) {
        logFailure(e.what());
    } catch (...) {
        logFailure("unknown exception");
    }
}

} // namespace kelm
