#include "codec/kelm_filehash.h"

#include "base/kelm_exception.h"
#include "system/kelm_memorymappedfile.h"
#include "data/kelm_streamerror.h"

#include "crashrpt_guard.h"

#include <algorithm>
#include <cerrno>

namespace kelm {

namespace {

using Feed = void (*)(void* digest, const void* bytes, std::size_t length);

// Feeds the file to the digest one mapped window at a time. The map's destructor unmaps
// whatever an error leaves mapped and closes the file.
void feedWindows(const String& path, const FileHashWindows& windows, Feed feed, void* digest)
{
    if (windows.size == 0 || windows.size % allocationGranularity() != 0)
        throw InternalException(L"FileHash: window size is not a multiple of the granularity");
    MemoryMappedFile file(path);
    const std::uint64_t size = file.fileSize();
    for (std::uint64_t offset = 0; offset < size; offset += windows.size) {
        const auto length = static_cast<std::size_t>(std::min(windows.size, size - offset));
        const void* const window = file.map(offset, length);
        if (window == nullptr) {
            const int error = errno;
            throw EReadError(L"FileHash: failed to map memory from file", error);
        }
        if (windows.afterMap)
            windows.afterMap(offset, length);
        // The guard abandons this frame without unwinding on a fault: nothing in it owns
        // anything.
        const bool read = crashrpt::guardedRead(window, length, [=] { feed(digest, window, length); });
        file.unmap(window);
        if (!read)
            throw EReadError(translate(L"Mapped memory access violation."), EIO);
    }
    file.close();
}

template <class Digest>
void update(void* digest, const void* bytes, std::size_t length)
{
    static_cast<Digest*>(digest)->update(bytes, length);
}

} // namespace

template <class Digest>
typename Digest::Digest FileHash(const String& path, const FileHashWindows& windows)
{
    Digest digest;
    feedWindows(path, windows, &update<Digest>, &digest);
    return digest.final();
}

template <class Digest>
typename Digest::Digest FileHash(const String& path)
{
    return FileHash<Digest>(path, FileHashWindows{});
}

template Sha1::Digest FileHash<Sha1>(const String&);
template Sha256::Digest FileHash<Sha256>(const String&);
template Md5::Digest FileHash<Md5>(const String&);
template Sha1::Digest FileHash<Sha1>(const String&, const FileHashWindows&);
template Sha256::Digest FileHash<Sha256>(const String&, const FileHashWindows&);
template Md5::Digest FileHash<Md5>(const String&, const FileHashWindows&);

} // namespace kelm
