// The cache context the designer runs with: memory cache, disk store in the user's cache
// folder, two loader pools ("loaders" serve requests, "touchers" mark their keys as used)
// and two background services whose results are delivered at the ticks of an animation
// timer on the GUI thread. The context listens to the ticks only while a delivery is due,
// so an idle designer's animation clock can stop.
#pragma once

#include "cache/kelm_cachecontext.h"
#include "cache/kelm_cachecontextmemcache.h"
#include "cache/kelm_cachestore.h"
#include "cache/kelm_cacheworkerpool.h"
#include "core/kelm_signal.h"
#include "system/kelm_asyncservice.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelm {

struct CacheContextOptions
{
    // Empty: "cache" in the common application-data folder (the user's own data folder).
    String root;
    // Workers per pool; 0: CacheWorkerPool::defaultThreadCount().
    unsigned poolThreads = 0;
    DiskCacheOptions store;
};

class CacheContextDefault : public CacheContext, public AsyncServiceListener
{
public:
    // Opens the store and starts the pools and services. Deliveries run at the next emission
    // of tick (the shared animation timer's tick in the designer) after a service's result
    // became ready and the GUI thread handled the posted request to listen. The context
    // keeps a handle sharing tick's slots, so the clock may go first. Store failures of the
    // constructor are DiskCache's.
    explicit CacheContextDefault(const Signal<>& tick, const CacheContextOptions& options = {});
    // Disconnects the tick, stops the touchers, then the loaders (their pending requests
    // are dropped uncalled), then stops and joins the services, so no worker can reach
    // this context afterwards. GUI thread.
    ~CacheContextDefault() override;

    // Any thread.
    wxBitmap cachedBitmap(const std::string& key) override;
    void cacheBitmap(const std::string& key, const wxBitmap& bitmap) override;

    // storeImage of the bitmap's image, whose alpha channel is dropped for a 24-bit bitmap.
    // Empty for an invalid bitmap.
    std::string storeBitmap(const wxBitmap& bitmap) override;
    // Saves a PNG in "temp" and moves it into the store: the key, or empty when the image
    // is invalid or cannot be saved.
    std::string storeImage(const wxImage& image) override;
    // The stored PNG of key as a bitmap, invalid when there is none or it cannot be read.
    // GUI thread (it makes a bitmap).
    wxBitmap loadBitmap(const std::string& key) override;
    // A fresh path in "temp". The first call deletes the leftovers there (DiskCache::clearTemp).
    String newTempPath() override;

    // The store's operations under the store lock (DiskCache).
    std::string storeFile(const String& path) override;
    String lookupPath(const std::string& key) override;
    void putValue(const std::string& key, const std::string& value) override;
    std::string getValue(const std::string& key) override;
    void remove(const std::string& key) override;
    void removeByValue(const std::string& value) override;

    std::shared_ptr<AsyncService> service1() override { return m_service1; }
    std::shared_ptr<AsyncService> service2() override { return m_service2; }

    // Pulls tag's pending requests to the front of the touchers, then of the loaders;
    // whether the loaders held one (false: the requester must queue a new request).
    bool prioritise(const std::string& tag) override;
    // Queues the request in the loaders and a touch-only twin in the touchers.
    void requestBitmap(AsyncDiskCacheRequest request) override;
    // A pool holds pending requests or a service is not idle.
    bool isBusy() override;
    // Drops the services' pending jobs, empties the store and writes its "version" again,
    // then raises generation(). Requests already queued in the pools stay.
    void clear() override;
    std::uint32_t generation() override { return m_generation.load(); }

    // From a service's worker: a delivery is due at the next tick.
    void resultsReady(AsyncService& service) override;

    // Whether the context listens to the tick now (a delivery is due). GUI thread.
    bool listensToTick() const;

private:
    void listenToTick();
    void deliverResults();

    CacheContextMemCache m_memCache;
    CacheStore m_store;
    std::shared_ptr<AsyncService> m_service1;
    std::shared_ptr<AsyncService> m_service2;
    CacheWorkerPool m_loaders;
    CacheWorkerPool m_touchers;
    Signal<> m_tickSource;
    SignalConnection m_tick;
    bool m_listening = false;   // m_tick is connected; GUI thread
    // Posted by resultsReady from a worker; its slot connects m_tick on the GUI thread. A
    // post that arrives after this context is gone finds no signal and is dropped.
    Signal<> m_deliveryDue;
    std::atomic<bool> m_resultsPending{false};
    std::atomic<std::uint32_t> m_generation{0};
};

} // namespace kelm
