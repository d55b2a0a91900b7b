/*
 * Both functions are thin calls to xxHash's one-shot forms, so nothing carries over between calls.
 */
#include "base/kelm_hash.h"

#include <xxhash.h>

namespace kelm {

std::uint64_t HashBytes(const void* bytes, std::size_t length)
{
    return XXH64(bytes, length, 0);
}

std::uint32_t HashBytes32(const void* bytes, std::size_t length, std::uint32_t seed)
{
    return XXH32(bytes, length, seed);
}

} // namespace kelm
