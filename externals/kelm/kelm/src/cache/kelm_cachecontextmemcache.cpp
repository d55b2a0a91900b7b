#include "cache/kelm_cachecontextmemcache.h"

namespace kelm {

std::uint64_t BitmapByteSize(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return 0;
    const int depthBytes = bitmap.GetDepth() / 8;
    const std::uint64_t bytesPerPixel = depthBytes > 0 ? static_cast<std::uint64_t>(depthBytes) : 4;
    return static_cast<std::uint64_t>(bitmap.GetWidth()) * static_cast<std::uint64_t>(bitmap.GetHeight()) *
           bytesPerPixel;
}

wxBitmap PrivateBitmapCopy(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return {};
    // A sub-bitmap of the whole area is new pixel data of the same depth, alpha and mask.
    return bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
}

CacheContextMemCache::CacheContextMemCache(std::uint64_t capacity) : m_cache(capacity)
{
}

wxBitmap CacheContextMemCache::get(std::string_view key)
{
    const std::lock_guard lock(m_mutex);
    // The stored bitmap is touched only under the lock, and its copy is made there too.
    const wxBitmap* const stored = m_cache.get(key);
    return stored ? PrivateBitmapCopy(*stored) : wxBitmap();
}

void CacheContextMemCache::put(const std::string& key, const wxBitmap& bitmap)
{
    // The caller's bitmap is the caller's: copied outside the lock.
    wxBitmap copy = PrivateBitmapCopy(bitmap);
    const std::uint64_t size = BitmapByteSize(copy);
    const std::lock_guard lock(m_mutex);
    m_cache.put(key, std::move(copy), size);
}

std::uint64_t CacheContextMemCache::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_cache.count();
}

std::uint64_t CacheContextMemCache::total() const
{
    const std::lock_guard lock(m_mutex);
    return m_cache.total();
}

} // namespace kelm
