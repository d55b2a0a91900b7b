// Worker threads that load stored bitmaps from the cache in the background, newest request
// first. Requests wait in a queue whose nodes are recycled, so steady traffic allocates no
// list nodes; a view pulls the requests for what it shows to the front with prioritise().
#pragma once

#include "cache/kelm_cachestore.h"

#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

struct AsyncDiskCacheRequest
{
    // Runs on a worker thread. On GTK a bitmap must not be made there, so the callback gets
    // the decoded image (invalid when the key has no readable PNG) and posts its own work
    // to the GUI thread. Toolkit images count their references without atomics: what goes
    // to another thread is image.Copy(), never the image itself.
    using Callback = std::function<void(const AsyncDiskCacheRequest& request, const wxImage& image)>;

    std::string key;   // the store key of the bitmap file
    std::string tag;   // the requester's identity; what prioritise() matches
    Callback callback;
    bool touchOnly = false;   // only marks the key as used, under the store lock
};

class CacheWorkerPool
{
public:
    // max(1, logical processors / 2).
    static unsigned defaultThreadCount();

    // Starts threadCount workers (at least one). Throws std::system_error when a thread
    // cannot be created; the workers already started are stopped first.
    CacheWorkerPool(CacheStore& store, unsigned threadCount);
    // stop().
    ~CacheWorkerPool();
    CacheWorkerPool(const CacheWorkerPool&) = delete;
    CacheWorkerPool& operator=(const CacheWorkerPool&) = delete;

    // Any thread. Appends the request and wakes the workers; after stop() it is dropped.
    void queue(AsyncDiskCacheRequest request);
    // Moves every pending request of tag to the end of the queue, keeping their order, so
    // the workers take them next. Whether there was one.
    bool prioritise(std::string_view tag);
    // A request waits (one a worker is serving no longer counts).
    bool hasPending() const;

    // Joins every worker after its current request; pending requests are dropped without
    // their callbacks being called. Owner's thread only, never from a callback.
    void stop();

    // False from the moment stop() begins.
    bool isRunning() const { return m_running.load(); }
    std::size_t threadCount() const { return m_workers.size(); }

private:
    class Worker;

    void serve();
    void handle(AsyncDiskCacheRequest& request);
    void wakeAll();

    CacheStore& m_store;
    std::condition_variable m_condition;
    std::list<AsyncDiskCacheRequest> m_pending;   // oldest first; served from the back
    std::list<AsyncDiskCacheRequest> m_spare;     // recycled nodes, each an empty request
    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{true};
    std::vector<std::unique_ptr<Worker>> m_workers;
};

} // namespace kelm
