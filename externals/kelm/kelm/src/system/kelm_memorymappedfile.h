// kelm::MemoryMappedFile: read access to a file through views mapped into memory, so large
// files are read window by window without copying them through buffers.
//
// A read through a view faults (SIGBUS) when the file shrinks underneath it; readers that
// must survive that read inside crashrpt::guardedRead.
#pragma once

#include "system/kelm_filehandle.h"
#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm {

// View offsets are multiples of this: the Windows value, a multiple of every page size in
// use, so the offsets callers compute are valid on every system.
std::uint64_t allocationGranularity();

class MemoryMappedFile
{
public:
    static constexpr std::uint32_t OpenMode = 20;   // read, shared
    // map flag: a private view whose writes never reach the file.
    static constexpr unsigned CopyOnWrite = 0x1;

    // Opens the file and maps it; the open errors (kelm::WinApiException "Failed to open
    // file '%0'") and those of init are thrown. An empty file opens but maps nothing.
    explicit MemoryMappedFile(const String& path);
    ~MemoryMappedFile();

    MemoryMappedFile(const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;

    void init();

    // The address of length bytes from offset (length 0: to the end of the file). Null,
    // with errno telling why, when the window does not lie within the file or the system
    // refuses it; the map stays usable. Throws for a closed or empty file and for an offset
    // that is not a multiple of the granularity.
    void* map(std::uint64_t offset, std::uint64_t length, unsigned flags = 0);
    // Throws kelm::InternalException "Address is not mapped" for an address map did not
    // return (or that is already unmapped).
    void unmap(const void* address);
    void unmapAll();
    // Ends everything; the map is not reopened.
    void close();

    bool isOpen() const { return m_stream.isOpen(); }
    std::uint64_t alignDown(std::uint64_t offset) const { return offset - offset % m_granularity; }
    // The size when the file was mapped.
    std::uint64_t fileSize() const { return m_fileSize; }
    const String& path() const { return m_path; }

private:
    struct View
    {
        void* address = nullptr;
        std::size_t length = 0;   // munmap needs it
        bool writable = false;    // written back to the file before unmapping
    };

    static void unmapView(const View& view);
    void closeFileHandle();

    String m_path;
    FileHandle m_stream;
    bool m_mapping = false;       // views may be mapped
    int m_fileHandle = -1;        // our own descriptor of the file, owned
    bool m_writable = false;      // never set in this system
    std::vector<View> m_views;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_granularity = 0;
};

} // namespace kelm
