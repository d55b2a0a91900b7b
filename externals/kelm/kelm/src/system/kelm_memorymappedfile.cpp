#include "system/kelm_memorymappedfile.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr std::uint64_t Granularity = 65536;

// Whether the file can be mapped at all, asked once so that a file system without
// mappings fails here and not at the first view.
int probeMapping(int fd)
{
    void* const probe = ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
    if (probe == MAP_FAILED)
        return errno;
    ::munmap(probe, 1);
    return 0;
}

} // namespace

std::uint64_t allocationGranularity()
{
    return Granularity;
}

MemoryMappedFile::MemoryMappedFile(const String& path)
    : m_path(path), m_stream(path, OpenMode), m_granularity(allocationGranularity())
{
    init();
}

MemoryMappedFile::~MemoryMappedFile()
{
    close();
}

void MemoryMappedFile::init()
{
    if (!isOpen())
        throw InternalException(L"MemoryMappedFile::init: File is not open");
    m_fileSize = static_cast<std::uint64_t>(m_stream.size());
    if (m_fileSize == 0)
        return;
    if (m_mapping)
        throw InternalException(L"MemoryMappedFile::init: Mapping already open");

    m_writable = false;
    closeFileHandle();
    m_fileHandle = ::fcntl(m_stream.nativeHandle(), F_DUPFD_CLOEXEC, 0);
    if (m_fileHandle < 0)
        throw WinApiException(translate(L"Could not duplicate file handle:"), errno);

    const int error = probeMapping(m_fileHandle);
    if (error != 0) {
        closeFileHandle();
        m_stream.close();
        throw WinApiException(translate(L"Could not create file mapping object:"), error);
    }
    m_mapping = true;
}

void* MemoryMappedFile::map(std::uint64_t offset, std::uint64_t length, unsigned flags)
{
    if (!isOpen())
        throw InternalException(L"MemoryMappedFile::map: File is not open");
    if (m_fileSize == 0)
        throw Exception(L"MemoryMappedFile::map: File is zero size");
    if (offset % m_granularity != 0)
        throw InternalException(L"MemoryMappedFile::map: Invalid offset alignment");

    if (!m_mapping) {
        errno = EBADF;
        return nullptr;
    }
    // mmap accepts a window past the end of the file and faults only when it is read.
    if (offset >= m_fileSize) {
        errno = EINVAL;
        return nullptr;
    }
    const std::uint64_t available = m_fileSize - offset;
    if (length == 0)
        length = available;
    if (length > available || length > std::numeric_limits<std::size_t>::max()) {
        errno = EINVAL;
        return nullptr;
    }

    View view;
    view.length = static_cast<std::size_t>(length);
    int protection = PROT_READ;
    int sharing = MAP_SHARED;
    if ((flags & CopyOnWrite) != 0) {
        protection |= PROT_WRITE;
        sharing = MAP_PRIVATE;
    } else if (m_writable) {
        protection |= PROT_WRITE;
        view.writable = true;
    }

    m_views.reserve(m_views.size() + 1);   // a mapped view is never left unrecorded
    view.address = ::mmap(nullptr, view.length, protection, sharing, m_fileHandle, static_cast<off_t>(offset));
    if (view.address == MAP_FAILED)
        return nullptr;
    const bool known = std::any_of(m_views.begin(), m_views.end(),
                                   [&](const View& each) { return each.address == view.address; });
    if (!known)
        m_views.push_back(view);
    return view.address;
}

void MemoryMappedFile::unmap(const void* address)
{
    const auto found = std::find_if(m_views.begin(), m_views.end(),
                                    [&](const View& each) { return each.address == address; });
    if (found == m_views.end())
        throw InternalException(L"Address is not mapped");
    const View view = *found;
    std::erase_if(m_views, [&](const View& each) { return each.address == address; });
    unmapView(view);
}

void MemoryMappedFile::unmapAll()
{
    if (!isOpen())
        return;
    for (const View& view : m_views)
        unmapView(view);
    m_views.clear();
    m_mapping = false;
}

void MemoryMappedFile::close()
{
    if (!isOpen())
        return;
    unmapAll();
    closeFileHandle();
    m_stream.close();
    m_writable = false;
    m_fileSize = 0;
}

void MemoryMappedFile::unmapView(const View& view)
{
    if (view.writable)
        ::msync(view.address, view.length, MS_SYNC);
    ::munmap(view.address, view.length);
}

void MemoryMappedFile::closeFileHandle()
{
    if (m_fileHandle >= 0) {
        ::close(m_fileHandle);
        m_fileHandle = -1;
    }
}

} // namespace kelm
