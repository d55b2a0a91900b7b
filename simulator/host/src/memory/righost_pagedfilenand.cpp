#include "memory/righost_pagedfilenand.h"

#include "foundation/righost_log.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace righost {

namespace {

constexpr char TempFilePrefix[] = "pxsim";
// Block positions are 32-bit.
constexpr std::uint64_t FileLimit = std::uint64_t{1} << 32;

// A descriptor of a new, already unlinked file in the temporary folder; -1 on failure.
int createTempFile()
{
    std::string path = kelm::systemPath(kelm::TempFolder()) + TempFilePrefix + "XXXXXX";
    const int file = ::mkostemp(path.data(), O_CLOEXEC);
    if (file < 0)
        return -1;
    ::unlink(path.c_str());
    return file;
}

// Writes every byte at position; false with error set when the system refuses (a write that
// moves nothing counts as a full disk).
bool writeAt(int file, const void* data, std::size_t length, std::uint64_t position, int& error)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t done = ::pwrite(file, bytes, length, static_cast<off_t>(position));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (done == 0) {
            error = ENOSPC;
            return false;
        }
        bytes += done;
        length -= static_cast<std::size_t>(done);
        position += static_cast<std::uint64_t>(done);
    }
    return true;
}

// Reads up to length bytes at position; the count read, or -1 with error set.
std::int64_t readAt(int file, void* buffer, std::size_t length, std::uint64_t position, int& error)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t done = ::pread(file, bytes + got, length - got, static_cast<off_t>(position + got));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        if (done == 0)
            break;
        got += static_cast<std::size_t>(done);
    }
    return static_cast<std::int64_t>(got);
}

// The piece of [offset, offset + left) that lies in offset's page.
struct Piece
{
    std::uint32_t page;
    std::uint32_t inPage;
    std::size_t length;
};

Piece pieceAt(std::uint64_t offset, std::size_t left)
{
    const auto page = static_cast<std::uint32_t>(offset >> PagedFileNAND::PageShift);
    const auto inPage = static_cast<std::uint32_t>(offset & (PagedFileNAND::PageBytes - 1));
    const std::uint64_t room = PagedFileNAND::PageBytes - inPage;
    return {page, inPage, static_cast<std::size_t>(std::min<std::uint64_t>(room, left))};
}

} // namespace

PagedFileNAND::~PagedFileNAND()
{
    close();
}

void PagedFileNAND::create(std::uint32_t size, std::uint8_t fill)
{
    close();
    logInfo("PagedFileNAND: creating temp file.");
    const int file = createTempFile();
    if (file < 0)
        throw std::runtime_error("CreateTempFile failed");
    m_file = file;
    m_fill = fill;
    const std::uint64_t pages = (std::uint64_t{size} + PageBytes - 1) >> PageShift;
    m_pages.assign(static_cast<std::size_t>(pages), NoBlock);
    m_size = pages << PageShift;
}

void PagedFileNAND::close()
{
    if (m_file >= 0) {
        logInfo("PagedFileNAND: closing file.");
        ::close(m_file);
        m_file = -1;
    }
    m_size = 0;
    m_pages.clear();
}

std::uint32_t PagedFileNAND::pagePosition(std::uint32_t page) const
{
    return page < m_pages.size() ? m_pages[page] : NoBlock;
}

std::uint32_t PagedFileNAND::ensurePage(std::uint32_t page)
{
    if (m_pages[page] != NoBlock)
        return m_pages[page];

    const off_t end = ::lseek(m_file, 0, SEEK_END);
    if (end < 0 || static_cast<std::uint64_t>(end) + PageBytes > FileLimit) {
        const int error = end < 0 ? errno : EFBIG;
        logError("PagedFileNAND: Failed to seek to end of file.  Windows Error ", error);
        throw std::runtime_error("PagedFileNAND::ensurePage Failed to seek to end of file.");
    }
    const auto position = static_cast<std::uint32_t>(end);

    std::array<std::uint8_t, FillChunk> chunk;
    chunk.fill(m_fill);
    for (std::uint64_t written = 0; written < PageBytes; written += FillChunk) {
        int error = 0;
        if (!writeAt(m_file, chunk.data(), chunk.size(), position + written, error)) {
            logError("PagedFileNAND::ensurePage Failed to write page ", page, ".  Windows Error ", error);
            // A half-written block must not stay behind: the next block would start inside it.
            if (::ftruncate(m_file, end) != 0)
                logError("PagedFileNAND::ensurePage Failed to cut back the file.  Windows Error ", errno);
            throw std::runtime_error("PagedFileNAND::ensurePage Failed to write file. page: " + std::to_string(page)
                                     + ", offset: " + std::to_string(position)
                                     + " Windows Error: " + std::to_string(error));
        }
    }
    m_pages[page] = position;
    return position;
}

void PagedFileNAND::read(std::uint64_t offset, void* buffer, std::size_t length)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
        const Piece piece = pieceAt(offset, length);
        const std::uint32_t position = m_pages[piece.page];
        std::size_t got = 0;
        if (position != NoBlock) {
            int error = 0;
            const std::int64_t done = readAt(m_file, out, piece.length, std::uint64_t{position} + piece.inPage, error);
            if (done < 0)
                logError("PagedFileNAND::read Failed to read.  Windows Error ", error);
            else
                got = static_cast<std::size_t>(done);
        }
        std::memset(out + got, m_fill, piece.length - got);
        out += piece.length;
        offset += piece.length;
        length -= piece.length;
    }
}

void PagedFileNAND::set(std::uint64_t offset, std::uint8_t value, std::size_t length)
{
    std::array<std::uint8_t, FillChunk> chunk;
    chunk.fill(value);
    while (length > 0) {
        const Piece piece = pieceAt(offset, length);
        if (!(m_pages[piece.page] == NoBlock && value == m_fill)) {
            const std::uint64_t start = std::uint64_t{ensurePage(piece.page)} + piece.inPage;
            for (std::size_t done = 0; done < piece.length; done += FillChunk) {
                int error = 0;
                const std::size_t count = std::min(FillChunk, piece.length - done);
                if (!writeAt(m_file, chunk.data(), count, start + done, error)) {
                    logError("PagedFileNAND::set Failed to write.  Windows Error ", error);
                    break;
                }
            }
        }
        offset += piece.length;
        length -= piece.length;
    }
}

void PagedFileNAND::write(std::uint64_t offset, const void* data, std::size_t length)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        const Piece piece = pieceAt(offset, length);
        writePage(piece.page, piece.inPage, in, piece.length);
        in += piece.length;
        offset += piece.length;
        length -= piece.length;
    }
}

void PagedFileNAND::writePage(std::uint32_t page, std::uint32_t offsetInPage, const void* data, std::size_t length)
{
    const std::uint32_t position = ensurePage(page);
    int error = 0;
    if (!writeAt(m_file, data, length, std::uint64_t{position} + offsetInPage, error))
        logError("PagedFileNAND::writePage Failed to write page ", page, " offset ", offsetInPage, " size ", length,
                 ".  Windows Error ", error);
}

} // namespace righost
