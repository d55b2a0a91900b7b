// kelm::FileHandle: an owned operating-system file descriptor with all-or-nothing reads and
// writes; the file streams build on it.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

class FileHandle
{
public:
    // Open mode bits. Without a read bit the file opens write-only; Write and Create add write
    // access. Create creates and empties; a read bit with Write creates a missing file; with
    // neither a read bit nor Create the file must exist and is emptied. The sharing bits,
    // Temporary and Sequential have no effect here.
    static constexpr std::uint32_t Read = 0x0001;
    static constexpr std::uint32_t Write = 0x0002;
    static constexpr std::uint32_t Share = 0x0004;
    static constexpr std::uint32_t Create = 0x0008;
    static constexpr std::uint32_t ReadAlt = 0x0010;        // the same as Read
    static constexpr std::uint32_t NoShareDelete = 0x0020;
    static constexpr std::uint32_t Temporary = 0x0040;
    static constexpr std::uint32_t DeleteOnClose = 0x0080;  // this handle's close unlinks the path
    static constexpr std::uint32_t ShareReadOnly = 0x0100;
    static constexpr std::uint32_t Sequential = 0x08000000;

    FileHandle() = default;
    // Opens at once (the path is not recorded); throws like open.
    FileHandle(const String& path, std::uint32_t mode);
    ~FileHandle();

    // Opens the same file again with the same access, never creating or emptying it (nor
    // deleting it on close); stays closed when the other is closed or its path is unknown.
    // The copy has its own position, starting at 0.
    FileHandle(const FileHandle& other);
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;

    // Closes any open file, then opens path. Only a regular file opens: anything else, like a
    // missing path, throws kelm::WinApiException "Failed to open file '%0'" with errno.
    void open(const String& path, std::uint32_t mode);
    // open with Read | Write; false instead of an exception.
    bool tryOpenReadWrite(const String& path);

    bool isOpen() const { return m_fd >= 0; }
    // Byte count of the open file; throws EReadError "Failed to get file size: " with the
    // system's text.
    std::int64_t size() const;
    // Reads exactly count bytes at the file position; a short read throws EReadError
    // "Failed to read from stream: End of stream" (code 30), a failed read "Failed to read
    // from stream: " and the system's text, with errno as its code.
    void read(void* buffer, std::size_t count);
    // Writes exactly count bytes; a write that stops short throws EWriteError "Failed to write
    // to stream: Did not complete write." (code 29), a failed one the system's text and errno.
    void write(const void* buffer, std::size_t count);
    // origin 0 from the beginning, 1 from the current position, 2 from the end.
    bool seek(std::int64_t offset, int origin);
    // The file position, 0 when it cannot be obtained.
    std::int64_t position() const;
    bool flush();
    // Empties the file; false when closed.
    bool truncate();
    // Ends the file at length and flushes.
    bool setLength(std::int64_t length);
    // Closes the file (whether owned or not) and forgets the path.
    void close();

    // The open descriptor (-1 when closed), still owned by the handle: for duplicating.
    int nativeHandle() const { return m_fd; }
    std::uint32_t mode() const { return m_mode; }
    const String& path() const { return m_path; }

private:
    void openWith(const String& path, std::uint32_t mode, bool reopen);
    void release() noexcept;

    int m_fd = -1;
    bool m_owned = false;
    std::uint32_t m_mode = 0;
    String m_path;
    std::string m_deleteOnClosePath;   // set only for a handle opened with DeleteOnClose
};

// The path of an open descriptor, from /proc/self/fd; empty when it cannot be obtained or
// the file has been deleted.
String fileNameFromHandle(int fd);

// Writes every byte to the descriptor, retrying interrupted and partial writes;
// false on the first failure (errno tells why).
bool writeAll(int fd, const char* data, std::size_t size);

} // namespace kelm
