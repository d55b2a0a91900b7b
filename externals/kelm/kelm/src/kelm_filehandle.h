// kelm::FileHandle: an owned operating-system file descriptor with all-or-nothing reads.
// This is the reading core; the byte streams build on it.
#pragma once

#include "kelm_string.h"

#include <cstddef>
#include <cstdint>

namespace kelm {

class FileHandle
{
public:
    // Open mode bits.
    static constexpr std::uint32_t Read = 0x0001;
    static constexpr std::uint32_t ReadAlt = 0x0010;      // the same as Read

    FileHandle() = default;
    // Opens at once; throws like open.
    FileHandle(const String& path, std::uint32_t mode);
    ~FileHandle();

    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Closes any open file, then opens path for reading (mode must hold Read or ReadAlt;
    // other modes throw InternalException). Only a regular file opens: anything else, like
    // a missing path, throws kelm::WinApiException "Failed to open file '%0'" with errno.
    void open(const String& path, std::uint32_t mode);

    bool isOpen() const { return m_fd >= 0; }
    // Byte count of the open file; throws EReadError "Failed to get file size: " with the
    // system's text.
    std::int64_t size() const;
    // Reads exactly count bytes at the file position; a short read throws EReadError
    // "Failed to read from stream: End of stream", a failed read "Failed to read from
    // stream: " and the system's text, with errno as its code.
    void read(void* buffer, std::size_t count);
    // Closes the file and forgets the path.
    void close();

    // The open descriptor (-1 when closed), still owned by the handle: for duplicating.
    int nativeHandle() const { return m_fd; }
    std::uint32_t mode() const { return m_mode; }
    const String& path() const { return m_path; }

private:
    int m_fd = -1;
    bool m_owned = false;
    std::uint32_t m_mode = 0;
    String m_path;
};

// Writes every byte to the descriptor, retrying interrupted and partial writes;
// false on the first failure (errno tells why).
bool writeAll(int fd, const char* data, std::size_t size);

} // namespace kelm
