// Fast non-cryptographic hashes of byte ranges (xxHash) for the designer's hash tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm {

// XXH64 with seed 0; the hash of a String is this over its UTF-16LE bytes.
std::uint64_t HashBytes(const void* bytes, std::size_t length);

// XXH32 with the given seed.
std::uint32_t HashBytes32(const void* bytes, std::size_t length, std::uint32_t seed);

} // namespace kelm
