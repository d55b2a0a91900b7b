// The disk store of a cache context with the lock that serialises every call to it.
#pragma once

#include "cache/kelm_diskcache.h"
#include "core/kelm_criticalsection.h"

#include <atomic>

namespace kelm {

struct CacheStore
{
    CacheStore(const String& root, const DiskCacheOptions& options) : cache(root, options) {}

    // Held around every call to cache, except objectPath and clearTemp, which read only
    // folder names fixed at construction.
    CriticalSection lock;
    DiskCache cache;
    // The temp folder is cleared once, before the first temporary path is handed out.
    std::atomic<bool> clearTempPending{true};
};

} // namespace kelm
