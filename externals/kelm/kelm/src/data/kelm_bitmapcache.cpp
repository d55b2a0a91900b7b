#include "data/kelm_bitmapcache.h"

#include "base/kelm_exception.h"
#include "base/kelm_hash.h"

namespace kelm::detail {

std::size_t bitmapCacheBucket(std::string_view key)
{
    constexpr std::uint32_t kSeed = 0;
    constexpr std::uint32_t kBucketMask = 0x3FF;
    return HashBytes32(key.data(), key.size(), kSeed) & kBucketMask;
}

void throwInvalidCacheKey()
{
    throw InternalException("Invalid cache key");
}

} // namespace kelm::detail
