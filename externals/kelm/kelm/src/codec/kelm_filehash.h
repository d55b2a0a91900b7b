// Digests of whole files, read through mapped windows so that files of any size are hashed
// without reading them into memory: FileHash<Sha1>, FileHash<Sha256> and FileHash<Md5>.
#pragma once

#include "codec/kelm_digest.h"
#include "base/kelm_string.h"

#include <cstdint>
#include <functional>

namespace kelm {

inline constexpr std::uint64_t FileHashWindowSize = 67108864;   // 64 MiB

struct FileHashWindows
{
    // A multiple of allocationGranularity().
    std::uint64_t size = FileHashWindowSize;
    // Runs after each window is mapped and before it is read.
    std::function<void(std::uint64_t offset, std::uint64_t length)> afterMap;
};

// The digest of the file's bytes; an empty file gives the digest of no bytes. Open errors
// are those of MemoryMappedFile; a window that cannot be mapped throws kelm::EReadError
// "FileHash: failed to map memory from file" with errno, and a read of a window that fails
// (the file shrank, its storage went away) throws kelm::EReadError "Mapped memory access
// violation." with EIO.
template <class Digest>
typename Digest::Digest FileHash(const String& path);
template <class Digest>
typename Digest::Digest FileHash(const String& path, const FileHashWindows& windows);

extern template Sha1::Digest FileHash<Sha1>(const String&);
extern template Sha256::Digest FileHash<Sha256>(const String&);
extern template Md5::Digest FileHash<Md5>(const String&);
extern template Sha1::Digest FileHash<Sha1>(const String&, const FileHashWindows&);
extern template Sha256::Digest FileHash<Sha256>(const String&, const FileHashWindows&);
extern template Md5::Digest FileHash<Md5>(const String&, const FileHashWindows&);

} // namespace kelm
