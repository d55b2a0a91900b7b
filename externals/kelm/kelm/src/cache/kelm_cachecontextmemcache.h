// The in-memory bitmap cache of the cache context: the bitmap cache store behind a mutex,
// bounded by the pixel bytes of its bitmaps. Any thread may call it. Bitmaps go in and
// come out as private copies, so no bitmap data is ever shared with a caller: a toolkit
// bitmap counts its references without atomics, and a shared one would let a caller's
// change reach the cached picture.
#pragma once

#include "data/kelm_bitmapcache.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace kelm {

// width x height x bytes per pixel (depth / 8, or 4 when that is not positive); 0 for a
// bitmap without data.
std::uint64_t BitmapByteSize(const wxBitmap& bitmap);

// A copy that shares no pixel data with bitmap; an invalid bitmap gives an invalid one.
// Needs no display, so any thread may make one.
wxBitmap PrivateBitmapCopy(const wxBitmap& bitmap);

class CacheContextMemCache
{
public:
    explicit CacheContextMemCache(std::uint64_t capacity = BitmapCache<wxBitmap>::DefaultCapacity);
    CacheContextMemCache(const CacheContextMemCache&) = delete;
    CacheContextMemCache& operator=(const CacheContextMemCache&) = delete;

    // A private copy of the key's bitmap, now the most recently used; an invalid bitmap for
    // an empty or absent key.
    wxBitmap get(std::string_view key);
    // Keeps a private copy as the most recently used entry, replacing the key's bitmap,
    // then drops the least recently used entries while the total exceeds the capacity (a
    // bitmap larger than the capacity goes too). An empty key throws InternalException
    // "Invalid cache key".
    void put(const std::string& key, const wxBitmap& bitmap);

    std::uint64_t count() const;
    std::uint64_t total() const;

private:
    mutable std::mutex m_mutex;
    BitmapCache<wxBitmap> m_cache;
};

} // namespace kelm
