#include "kelm_filehandle.h"

#include "kelm_exception.h"
#include "kelm_path.h"
#include "kelm_streamerror.h"
#include "kelm_winapiexception.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

[[noreturn]] void throwOpenFailure(const String& path, int error)
{
    throw WinApiException(translate(L"Failed to open file '%0'").arg(path), error);
}

// O_NONBLOCK keeps a FIFO or a device from blocking the open; it is cleared again for the
// reads once the entry is known to be a file.
int openForReading(const String& path)
{
    const int fd = ::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throwOpenFailure(path, errno);
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;      // open() accepts a folder; only its reads would fail
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        throwOpenFailure(path, error);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        throwOpenFailure(path, error);
    }
    return fd;
}

} // namespace

FileHandle::FileHandle(const String& path, std::uint32_t mode) : m_mode(mode)
{
    if ((mode & (Read | ReadAlt)) == 0)
        throw InternalException(L"FileHandle opens files for reading only");
    m_fd = openForReading(path);
    m_owned = true;
}

FileHandle::~FileHandle()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_owned(std::exchange(other.m_owned, false)),
      m_mode(other.m_mode),
      m_path(std::move(other.m_path))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_owned = std::exchange(other.m_owned, false);
        m_mode = other.m_mode;
        m_path = std::move(other.m_path);
    }
    return *this;
}

void FileHandle::open(const String& path, std::uint32_t mode)
{
    close();
    if ((mode & (Read | ReadAlt)) == 0)
        throw InternalException(L"FileHandle opens files for reading only");
    m_fd = openForReading(path);
    m_owned = true;
    m_mode = mode;
    m_path = path;
}

std::int64_t FileHandle::size() const
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) {
        const int error = errno;
        throw EReadError(String(L"Failed to get file size: ") + SystemErrorText(error), error);
    }
    return status.st_size;
}

void FileHandle::read(void* buffer, std::size_t count)
{
    auto* next = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::read(m_fd, next, count);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw EReadError(String(L"Failed to read from stream: ") + SystemErrorText(error), error);
        }
        if (got == 0)
            throw EReadError(String(L"Failed to read from stream: End of stream"), StreamErrorCode::ReadFault);
        next += got;
        count -= static_cast<std::size_t>(got);
    }
}

void FileHandle::close()
{
    m_path.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace kelm
