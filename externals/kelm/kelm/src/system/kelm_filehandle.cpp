#include "system/kelm_filehandle.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <climits>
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

bool hasReadBit(std::uint32_t mode)
{
    return (mode & (FileHandle::Read | FileHandle::ReadAlt)) != 0;
}

// The open(2) flags for a mode. A reopen keeps the access but never creates or empties.
int openFlags(std::uint32_t mode, bool reopen)
{
    const bool readable = hasReadBit(mode);
    const bool writable = !readable || (mode & (FileHandle::Write | FileHandle::Create)) != 0;
    int flags = readable ? (writable ? O_RDWR : O_RDONLY) : O_WRONLY;
    if (reopen)
        return flags;
    if ((mode & FileHandle::Create) != 0)
        flags |= O_CREAT | O_TRUNC;
    else if (readable && (mode & FileHandle::Write) != 0)
        flags |= O_CREAT;
    else if (!readable)
        flags |= O_TRUNC;
    return flags;
}

// O_NONBLOCK keeps a FIFO or a device from blocking the open; it is cleared again once the
// entry is known to be a file. O_TRUNC waits until then, so a refused entry is left alone.
int openRegularFile(const String& path, int flags)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    const int fd = ::open(systemPath(path).c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        throwOpenFailure(path, errno);
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;      // open() accepts a folder for reading; only its reads would fail
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    if (error == 0) {
        const int current = ::fcntl(fd, F_GETFL);
        if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error == 0 && truncate && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        throwOpenFailure(path, error);
    }
    return fd;
}

[[noreturn]] void throwReadFailure(int error)
{
    throw EReadError(String(L"Failed to read from stream: ") + SystemErrorText(error), error);
}

} // namespace

FileHandle::FileHandle(const String& path, std::uint32_t mode)
{
    openWith(path, mode, false);
    m_path.clear();
}

FileHandle::~FileHandle()
{
    if (m_owned)
        release();
}

FileHandle::FileHandle(const FileHandle& other) : m_mode(other.m_mode)
{
    if (!other.isOpen())
        return;
    const String path = other.m_path.empty() ? fileNameFromHandle(other.m_fd) : other.m_path;
    if (path.empty())
        return;
    openWith(path, other.m_mode, true);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_owned(std::exchange(other.m_owned, false)),
      m_mode(other.m_mode),
      m_path(std::move(other.m_path)),
      m_deleteOnClosePath(std::move(other.m_deleteOnClosePath))
{
    other.m_deleteOnClosePath.clear();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_owned)
            release();
        m_fd = std::exchange(other.m_fd, -1);
        m_owned = std::exchange(other.m_owned, false);
        m_mode = other.m_mode;
        m_path = std::move(other.m_path);
        m_deleteOnClosePath = std::move(other.m_deleteOnClosePath);
        other.m_deleteOnClosePath.clear();
    }
    return *this;
}

void FileHandle::open(const String& path, std::uint32_t mode)
{
    close();
    openWith(path, mode, false);
}

void FileHandle::openWith(const String& path, std::uint32_t mode, bool reopen)
{
    m_fd = openRegularFile(path, openFlags(mode, reopen));
    m_owned = true;
    m_mode = mode;
    m_path = path;
    // A reopened copy leaves deleting to the handle that asked for it.
    if (!reopen && (mode & DeleteOnClose) != 0)
        m_deleteOnClosePath = systemPath(path);
}

bool FileHandle::tryOpenReadWrite(const String& path)
{
    try {
        open(path, Read | Write);
        return true;
    } catch (...) {
        return false;
    }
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
            if (errno == EINTR)
                continue;
            throwReadFailure(errno);
        }
        if (got == 0)
            throw EReadError(String(L"Failed to read from stream: End of stream"), StreamErrorCode::ReadFault);
        next += got;
        count -= static_cast<std::size_t>(got);
    }
}

void FileHandle::write(const void* buffer, std::size_t count)
{
    const auto* next = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t written = ::write(m_fd, next, count);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw EWriteError(String(L"Failed to write to stream: ") + SystemErrorText(error), error);
        }
        if (written == 0)
            throw EWriteError(String(L"Failed to write to stream: Did not complete write."), StreamErrorCode::WriteFault);
        next += written;
        count -= static_cast<std::size_t>(written);
    }
}

bool FileHandle::seek(std::int64_t offset, int origin)
{
    int whence = SEEK_SET;
    switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return false;
    }
    return ::lseek(m_fd, static_cast<off_t>(offset), whence) >= 0;
}

std::int64_t FileHandle::position() const
{
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::int64_t>(at);
}

bool FileHandle::flush()
{
    return ::fsync(m_fd) == 0;
}

bool FileHandle::truncate()
{
    if (!isOpen())
        return false;
    return ::lseek(m_fd, 0, SEEK_SET) == 0 && ::ftruncate(m_fd, 0) == 0;
}

bool FileHandle::setLength(std::int64_t length)
{
    if (length < 0 || ::lseek(m_fd, static_cast<off_t>(length), SEEK_SET) < 0)
        return false;
    const bool ended = ::ftruncate(m_fd, static_cast<off_t>(length)) == 0;
    ::fsync(m_fd);
    return ended;
}

void FileHandle::close()
{
    m_path.clear();
    release();
}

void FileHandle::release() noexcept
{
    // Only the file this handle opened goes: not one put in its place since.
    bool unlinkPath = false;
    if (!m_deleteOnClosePath.empty() && m_fd >= 0) {
        struct stat byPath {};
        struct stat byHandle {};
        unlinkPath = ::stat(m_deleteOnClosePath.c_str(), &byPath) == 0 && ::fstat(m_fd, &byHandle) == 0
                     && byPath.st_ino == byHandle.st_ino && byPath.st_dev == byHandle.st_dev;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (unlinkPath)
        ::unlink(m_deleteOnClosePath.c_str());
    m_deleteOnClosePath.clear();
}

String fileNameFromHandle(int fd)
{
    if (fd < 0)
        return {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/')
        return {};
    std::string path(target, static_cast<std::size_t>(length));
    // The kernel marks a removed file this way; its old path names nothing any more.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        struct stat byPath {};
        struct stat byHandle {};
        if (::stat(path.c_str(), &byPath) != 0 || ::fstat(fd, &byHandle) != 0 || byPath.st_ino != byHandle.st_ino
            || byPath.st_dev != byHandle.st_dev)
            return {};
    }
    return pathFromSystem(path);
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
