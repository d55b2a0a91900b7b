// A large simulated memory region kept in a temporary file instead of in memory. The region
// is cut into pages of 1 MiB; a page gets a block in the file only when something other than
// the fill byte is first written to it, and until then reads as the fill byte. Blocks stand
// in the file in the order their pages were first written. The file is made in the
// temporary folder with the prefix "pxsim" and unlinked at once, so it disappears with its
// descriptor whatever way the process ends.
//
// Callers keep every access inside the region (SimMemory checks); nothing here checks it.
// Main thread only: no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace righost {

class PagedFileNAND
{
public:
    static constexpr std::uint32_t PageShift = 20;
    static constexpr std::uint64_t PageBytes = std::uint64_t{1} << PageShift;
    // Fill bytes go to the file in writes of this size from one small buffer.
    static constexpr std::size_t FillChunk = 1024;
    static constexpr std::uint32_t NoBlock = 0xFFFFFFFF;

    PagedFileNAND() = default;
    ~PagedFileNAND();
    PagedFileNAND(const PagedFileNAND&) = delete;
    PagedFileNAND& operator=(const PagedFileNAND&) = delete;

    // Opens a new temporary file for a region of size bytes rounded up to whole pages, every
    // page without a block. An open file is closed first. Throws std::runtime_error
    // "CreateTempFile failed" when the file cannot be made.
    void create(std::uint32_t size, std::uint8_t fill);
    // Closes (and so deletes) the file; the size becomes 0.
    void close();

    // Pages without a block, and pieces the file cannot give, read as the fill byte; read
    // failures are logged, never raised.
    void read(std::uint64_t offset, void* buffer, std::size_t length);
    // Pages without a block that would be set to the fill byte stay without one. Throws as
    // ensurePage; a failed write of the value is logged and ends that page's piece.
    void set(std::uint64_t offset, std::uint8_t value, std::size_t length);
    // Throws as ensurePage; a failed write is logged.
    void write(std::uint64_t offset, const void* data, std::size_t length);

    // The position of the page's block, adding a block of fill bytes at the end of the file
    // when the page has none. Throws std::runtime_error with the position and the error
    // number when the block cannot be written; the page then stays without a block and the
    // file is cut back to its former end.
    std::uint32_t ensurePage(std::uint32_t page);
    // Writes within one page; throws only through ensurePage.
    void writePage(std::uint32_t page, std::uint32_t offsetInPage, const void* data, std::size_t length);

    // The region's size, a multiple of a page; 0 while no file is open.
    std::uint64_t size() const { return m_size; }
    std::uint8_t fill() const { return m_fill; }
    bool isOpen() const { return m_file >= 0; }
    std::size_t pageCount() const { return m_pages.size(); }
    // NoBlock for a page without a block.
    std::uint32_t pagePosition(std::uint32_t page) const;
    // The temporary file, for inspection; -1 while none is open.
    int descriptor() const { return m_file; }

private:
    std::uint64_t m_size = 0;
    std::uint8_t m_fill = 0;
    int m_file = -1;
    std::vector<std::uint32_t> m_pages;
};

} // namespace righost
