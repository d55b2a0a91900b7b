#include "data/kelm_bitmapcache.h"

#include "base/kelm_exception.h"
#include "base/kelm_hash.h"

namespace kelm::detail {

std::size_t bitmapCacheBucket(std::string_view key)
{
    constexpr std::uint32_t Seed = 0;
    constexpr std::uint32_t BucketMask = 0x3FF;
    return HashBytes32(key.data(), key.size(), Seed) & BucketMask;
}

void throwInvalidCacheKey()
{
    throw InternalException("Invalid cache key");
}

} // namespace kelm::detail
