#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Where store images are read from and written to, and the result type of the image
// functions. Nothing here throws.
namespace ob5::image {

enum class ErrorCode : int {
    kNone = 0,
    kCorrupt,         // damaged or truncated image: a check failed
    kNotAStore,       // does not begin with "OBSIDIA" at all
    kForeignFormat,   // begins with "OBSIDIA" but was not written by this program
    kNewerVersion,    // our format, but a newer version than this program reads
    kIo,              // the system refused a read, write, open, rename or sync
    kBufferTooSmall,  // a memory save into a buffer smaller than the image
    kInvalidTree,     // a tree source broke the rules of a walk (or changed during a save)
    kInvalidArgument, // a caller error: a block read into a buffer of the wrong size
    kNoMemory,
    kFailed,          // a tree builder or source gave up with its own text
};

struct Error
{
    ErrorCode code = ErrorCode::kNone;
    std::string text;

    bool ok() const { return code == ErrorCode::kNone; }
};

template <class T>
struct Result
{
    T value{};
    Error error;

    bool ok() const { return error.ok(); }
};

// Memory for what may be large: an opened image, the nodes of a large open. From 32 MiB on,
// where the allocator maps fresh pages for every request, it is aligned to huge pages and
// asks for them: faulting in hundreds of megabytes page by page cost more than reading
// them. Smaller requests start on a cache line; from 64 KiB on, a few freed blocks are kept
// for the next requests they fit (the bytes are then those the block held). Throws
// std::bad_alloc.
inline constexpr std::size_t kLargeAlignment = 64;
void* allocateLarge(std::size_t size);
void freeLarge(void* memory, std::size_t size) noexcept;

struct LargeDelete
{
    std::size_t size = 0;
    void operator()(std::uint8_t* memory) const noexcept { freeLarge(memory, size); }
};
using LargeBytes = std::unique_ptr<std::uint8_t[], LargeDelete>;

// Random-access bytes. read is const and keeps no position, so one source may serve
// several threads at once.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;

    // Fills all of dst from offset; an error when the range lies outside the source or the
    // bytes cannot be read (a file that shrank since it was opened).
    virtual Error read(std::uint64_t offset, std::span<std::uint8_t> dst) const = 0;

    // The bytes themselves when the source holds them in memory, else empty.
    virtual std::span<const std::uint8_t> view(std::uint64_t offset, std::uint64_t length) const;
};

// Bytes in memory, not copied: they must outlive the source.
class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const override { return m_bytes.size(); }
    Error read(std::uint64_t offset, std::span<std::uint8_t> dst) const override;
    std::span<const std::uint8_t> view(std::uint64_t offset, std::uint64_t length) const override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// Serves views of another source from copies it loads once and keeps, so that what is
// read from a view can keep pointing into it for as long as the copies live (an open
// copies each byte once and the values it reads borrow their bytes). Reads pass through.
// Not for several threads: a view changes what the source keeps.
class RetainingSource final : public ByteSource
{
public:
    explicit RetainingSource(const ByteSource& source) : m_source(source) {}

    std::uint64_t size() const override { return m_source.size(); }
    Error read(std::uint64_t offset, std::span<std::uint8_t> dst) const override;
    // Empty when the range cannot be loaded; a read of it then tells why.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::uint64_t length) const override;

    // Whether the bytes lie in one of the kept copies. Asked for every item an open reads.
    bool keeps(std::span<const std::uint8_t> bytes) const noexcept
    {
        const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
        for (const Kept& kept : m_kept) {
            const auto begin = reinterpret_cast<std::uintptr_t>(kept.bytes.get());
            if (at >= begin && at - begin <= kept.size && bytes.size() <= kept.size - (at - begin))
                return true;
        }
        return false;
    }
    // The kept copies, handed over; the source keeps nothing afterwards.
    std::shared_ptr<const void> release();

private:
    struct Kept
    {
        LargeBytes bytes;
        std::size_t size = 0;
    };

    const ByteSource& m_source;
    mutable std::vector<Kept> m_kept;
};

// A regular file through a descriptor it does not own, read with pread only. The size is
// taken once, when the source is made.
class FdSource final : public ByteSource
{
public:
    FdSource() = default;

    // Refuses descriptors that are not open on a regular file (folders, pipes, devices).
    static Result<FdSource> open(int fd);

    int fd() const { return m_fd; }
    std::uint64_t size() const override { return m_size; }
    Error read(std::uint64_t offset, std::span<std::uint8_t> dst) const override;

private:
    FdSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// A sequential writer. The image writer announces the exact total before the first byte,
// so a sink that cannot take it all refuses before anything is written.
class ByteSink
{
public:
    virtual ~ByteSink() = default;

    virtual Error begin(std::uint64_t total);
    virtual Error write(std::span<const std::uint8_t> bytes) = 0;
    // Whether the sink can go back: an image is then written before its size is known,
    // with a stand-in header that rewrite replaces at the end, or is begun again.
    virtual bool canRewrite() const { return false; }
    // Overwrites bytes already written, from `offset`.
    virtual Error rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Drops everything written: the next write goes to the start again.
    virtual Error restart();
};

// Writes to a descriptor it does not own; interrupted and short writes are continued.
// Every kWriteBehind bytes it asks the system to start writing what came before to disk,
// so that the disk works while the rest is made and a closing fsync has little left to
// wait for. The fsync stays the caller's: starting a write-back promises nothing.
class FdSink final : public ByteSink
{
public:
    static constexpr std::uint64_t kWriteBehind = 2 * 1024 * 1024;

    explicit FdSink(int fd) : m_fd(fd) {}

    Error write(std::span<const std::uint8_t> bytes) override;
    // The descriptor must be open on a regular file, written from its start.
    bool canRewrite() const override { return true; }
    Error rewrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    Error restart() override;

private:
    int m_fd;
    std::uint64_t m_written = 0;
    std::uint64_t m_writeBackFrom = 0; // where the bytes not yet sent to disk begin
};

// Writes into a caller's buffer of fixed capacity.
class MemorySink final : public ByteSink
{
public:
    explicit MemorySink(std::span<std::uint8_t> buffer) : m_buffer(buffer) {}

    Error begin(std::uint64_t total) override;
    Error write(std::span<const std::uint8_t> bytes) override;
    std::uint64_t written() const { return m_written; }

private:
    std::span<std::uint8_t> m_buffer;
    std::uint64_t m_written = 0;
};

// Keeps only the count of the bytes written.
class CountingSink final : public ByteSink
{
public:
    Error write(std::span<const std::uint8_t> bytes) override;
    std::uint64_t count() const { return m_count; }

private:
    std::uint64_t m_count = 0;
};

// An owned descriptor, closed with the object.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release() noexcept;
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

// memcpy for runs that are mostly short (values are): up to 16 bytes in at most four
// moves, without a call.
inline void copyBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) noexcept
{
    const auto moveEnds = [&]<class Word>(Word) {
        Word head;
        Word tail;
        std::memcpy(&head, src, sizeof(Word));
        std::memcpy(&tail, src + n - sizeof(Word), sizeof(Word));
        std::memcpy(dst, &head, sizeof(Word));
        std::memcpy(dst + n - sizeof(Word), &tail, sizeof(Word));
    };
    if (n > 16) {
        std::memcpy(dst, src, n);
    } else if (n >= 8) {
        moveEnds(std::uint64_t{});
    } else if (n >= 4) {
        moveEnds(std::uint32_t{});
    } else if (n > 0) {
        // Flags and 16-bit numbers, the most common values of all: the first, middle and
        // last byte cover 1 to 3 bytes. A memcpy of a length not known here is a call.
        const std::uint8_t first = src[0];
        const std::uint8_t middle = src[n / 2];
        const std::uint8_t last = src[n - 1];
        dst[0] = first;
        dst[n / 2] = middle;
        dst[n - 1] = last;
    }
}

// errno as text: "No space left on device".
std::string systemErrorText(int error);

}
