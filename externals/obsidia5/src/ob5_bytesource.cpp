#include "ob5_bytesource.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#if defined(__SANITIZE_ADDRESS__)
#define OB5_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OB5_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef OB5_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ob5::image {

namespace {

bool rangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

std::string rangeText(std::uint64_t offset, std::uint64_t length)
{
    return std::to_string(length) + " bytes at offset " + std::to_string(offset);
}

Error outsideError(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return {ErrorCode::kCorrupt,
            "cannot read " + rangeText(offset, length) + ": the source holds only " + std::to_string(size) + " bytes"};
}

}

std::span<const std::uint8_t> ByteSource::view(std::uint64_t, std::uint64_t) const
{
    return {};
}

Error MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> dst) const
{
    if (!rangeInside(offset, dst.size(), m_bytes.size()))
        return outsideError(offset, dst.size(), m_bytes.size());
    if (!dst.empty())
        std::memcpy(dst.data(), m_bytes.data() + offset, dst.size());
    return {};
}

std::span<const std::uint8_t> MemorySource::view(std::uint64_t offset, std::uint64_t length) const
{
    if (!rangeInside(offset, length, m_bytes.size()))
        return {};
    return m_bytes.subspan(offset, length);
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{32} << 20;

// A kept block is out of bounds to the address sanitizer until it is handed out again, so
// that a use after its free is still caught.
void hide(void* memory, std::size_t size) noexcept
{
#ifdef OB5_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, size);
#else
    static_cast<void>(memory);
    static_cast<void>(size);
#endif
}

void show(void* memory, std::size_t size) noexcept
{
#ifdef OB5_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
#else
    static_cast<void>(memory);
    static_cast<void>(size);
#endif
}

// Freed blocks from kFrom bytes up to kLargeFrom wait here for the next request they fit. A
// tree opened and released again frees megabytes at once, which the allocator gives back to
// the system, only to fault every page in again on the next open; kept, they go to the next
// open of a like store as they are. A few blocks and kHeldBytes at most are kept.
class FreedBlocks
{
public:
    static constexpr std::size_t kFrom = std::size_t{64} << 10;
    static constexpr std::size_t kHeldBytes = std::size_t{16} << 20;

    // A kept block of at least `size` bytes and not much more, or null.
    void* take(std::size_t size) noexcept
    {
        const std::lock_guard lock(m_lock);
        std::size_t best = kBlocks;
        for (std::size_t at = 0; at < kBlocks; ++at) {
            const Block& block = m_blocks[at];
            if (block.memory && block.size >= size && block.size - size <= size / 4
                && (best == kBlocks || block.size < m_blocks[best].size))
                best = at;
        }
        if (best == kBlocks)
            return nullptr;
        m_held -= m_blocks[best].size;
        void* memory = std::exchange(m_blocks[best], Block{}).memory;
        show(memory, size);
        return memory;
    }

    // Whether the block of `size` bytes is kept (else the caller frees it).
    bool keep(void* memory, std::size_t size) noexcept
    {
        const std::lock_guard lock(m_lock);
        if (size > kHeldBytes - m_held)
            return false;
        for (Block& block : m_blocks) {
            if (!block.memory) {
                hide(memory, size);
                block = {memory, size};
                m_held += size;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kBlocks = 8;
    struct Block
    {
        void* memory = nullptr;
        // As its last user knew it: never more than the block holds.
        std::size_t size = 0;
    };
    std::mutex m_lock;
    std::array<Block, kBlocks> m_blocks{};
    std::size_t m_held = 0;
};

// Its destructor does nothing, so blocks freed while the process ends still find it; what it
// keeps then stays reachable.
static_assert(std::is_trivially_destructible_v<FreedBlocks>);
constinit FreedBlocks freedBlocks;

bool keptWhenFreed(std::size_t size) noexcept
{
    return size >= FreedBlocks::kFrom && size < kLargeFrom;
}

}

void* allocateLarge(std::size_t size)
{
    if (size < kLargeFrom) {
        if (keptWhenFreed(size)) {
            if (void* kept = freedBlocks.take(size))
                return kept;
        }
        return ::operator new(size, std::align_val_t{kLargeAlignment});
    }
    void* memory = ::operator new(size, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
    // Only a wish: where huge pages are not to be had, this changes nothing.
    ::madvise(memory, size, MADV_HUGEPAGE);
#endif
    return memory;
}

void freeLarge(void* memory, std::size_t size) noexcept
{
    if (size < kLargeFrom) {
        if (keptWhenFreed(size) && freedBlocks.keep(memory, size))
            return;
        ::operator delete(memory, std::align_val_t{kLargeAlignment});
    } else {
        ::operator delete(memory, std::align_val_t{kHugePage});
    }
}

Error RetainingSource::read(std::uint64_t offset, std::span<std::uint8_t> dst) const
{
    return m_source.read(offset, dst);
}

std::span<const std::uint8_t> RetainingSource::view(std::uint64_t offset, std::uint64_t length) const
{
    if (length == 0 || !rangeInside(offset, length, m_source.size()) || length > SIZE_MAX)
        return {};
    try {
        m_kept.reserve(m_kept.size() + 1);
        const auto size = static_cast<std::size_t>(length);
        LargeBytes bytes(static_cast<std::uint8_t*>(allocateLarge(size)), LargeDelete{size});
        const std::span<std::uint8_t> loaded(bytes.get(), size);
        if (!m_source.read(offset, loaded).ok())
            return {};
        m_kept.push_back({std::move(bytes), loaded.size()});
        return loaded;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::shared_ptr<const void> RetainingSource::release()
{
    if (m_kept.empty())
        return nullptr;
    return std::make_shared<const std::vector<Kept>>(std::exchange(m_kept, {}));
}

Result<FdSource> FdSource::open(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return {{}, {ErrorCode::kIo, "cannot examine the file: " + systemErrorText(errno)}};
    if (S_ISDIR(st.st_mode))
        return {{}, {ErrorCode::kIo, "it is a folder, not a file"}};
    if (!S_ISREG(st.st_mode))
        return {{}, {ErrorCode::kIo, "it is not a regular file"}};
    return {FdSource(fd, static_cast<std::uint64_t>(st.st_size)), {}};
}

Error FdSource::read(std::uint64_t offset, std::span<std::uint8_t> dst) const
{
    if (!rangeInside(offset, dst.size(), m_size))
        return outsideError(offset, dst.size(), m_size);
    std::size_t done = 0;
    while (done < dst.size()) {
        const ssize_t n = pread(m_fd, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ErrorCode::kIo, "cannot read " + rangeText(offset, dst.size()) + ": " + systemErrorText(errno)};
        if (n == 0)
            return {ErrorCode::kCorrupt, "cannot read " + rangeText(offset, dst.size()) + ": the file ends at offset "
                                            + std::to_string(offset + done) + " (it was shortened while open)"};
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Error ByteSink::begin(std::uint64_t)
{
    return {};
}

namespace {

// Writes all of `bytes` through `writeSome` (a write or pwrite of the bytes from `done`),
// continuing interrupted and short writes.
template <class WriteSome>
Error writeFully(std::span<const std::uint8_t> bytes, const WriteSome& writeSome)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = writeSome(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {ErrorCode::kIo, "write failed: " + systemErrorText(errno)};
        if (n == 0)
            return {ErrorCode::kIo, "write failed: nothing was written"};
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}

Error FdSink::write(std::span<const std::uint8_t> bytes)
{
    const auto writeSome = [&](std::size_t done) { return ::write(m_fd, bytes.data() + done, bytes.size() - done); };
    if (Error error = writeFully(bytes, writeSome); !error.ok())
        return error;
    m_written += bytes.size();
    if (m_written - m_writeBackFrom >= kWriteBehind) {
        // Only a start: a failure here shows again at the fsync, which is checked.
        ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackFrom), static_cast<off_t>(m_written - m_writeBackFrom),
                          SYNC_FILE_RANGE_WRITE);
        m_writeBackFrom = m_written;
    }
    return {};
}

Error ByteSink::rewrite(std::uint64_t, std::span<const std::uint8_t>)
{
    return {ErrorCode::kInvalidArgument, "this sink cannot rewrite what it wrote"};
}

Error ByteSink::restart()
{
    return {ErrorCode::kInvalidArgument, "this sink cannot begin again"};
}

Error FdSink::rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    return writeFully(bytes, [&](std::size_t done) {
        return ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    });
}

Error FdSink::restart()
{
    m_written = 0;
    m_writeBackFrom = 0;
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return {ErrorCode::kIo, "cannot begin the file again: " + systemErrorText(errno)};
    return {};
}

Error MemorySink::begin(std::uint64_t total)
{
    if (total <= m_buffer.size() - m_written)
        return {};
    return {ErrorCode::kBufferTooSmall, "buffer too small: " + std::to_string(total) + " bytes needed, "
                                           + std::to_string(m_buffer.size() - m_written) + " available"};
}

Error MemorySink::write(std::span<const std::uint8_t> bytes)
{
    if (Error error = begin(bytes.size()); !error.ok())
        return error;
    if (!bytes.empty())
        std::memcpy(m_buffer.data() + m_written, bytes.data(), bytes.size());
    m_written += bytes.size();
    return {};
}

Error CountingSink::write(std::span<const std::uint8_t> bytes)
{
    m_count += bytes.size();
    return {};
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) noexcept
{
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

std::string systemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may or may not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

}
