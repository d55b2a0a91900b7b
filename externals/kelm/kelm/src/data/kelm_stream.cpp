/*
 * Implements the stream helpers that need only the virtual calls of a stream, and four in-memory
 * streams: two over caller memory and two over bytes they own. Each memory stream hands its
 * position and size to the shared seek, read and write functions, which check bounds before they
 * touch a byte. Positions therefore stay within [0, size], and the checks depend on that, since
 * they subtract the position from the size. A failed call leaves the position where it was, but
 * copyFrom and writeZeros work in chunks and can stop part-way.
 */
#include "data/kelm_stream.h"

#include "base/kelm_exception.h"
#include "data/kelm_streamerror.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace kelm {

namespace {

constexpr std::size_t CopyChunk = 8192;
constexpr std::size_t ZeroChunk = 256;

// The target of a memory seek, or -1 when it falls outside [0, size]. Unknown origins
// keep the position.
bool memorySeek(std::int64_t& position, std::int64_t size, std::int64_t offset, int origin)
{
    // Both limits are compared as differences, so an extreme offset cannot overflow a sum. With
    // size 10 and position 4, FromCurrent accepts -4 to 6; the end itself is a legal position,
    // where a growable stream appends.
    std::int64_t base = 0;
    switch (origin) {
    case TStream::FromBeginning: base = 0; break;
    case TStream::FromCurrent: base = position; break;
    case TStream::FromEnd: base = size; break;
    default: return true;
    }
    if (offset > size - base || offset < -base)
        return false;
    position = base + offset;
    return true;
}

bool runsPastEnd(std::int64_t position, std::int64_t size, std::size_t count)
{
    // Needs position <= size: a negative difference would turn into a huge unsigned number and let
    // any count through. With size 10 and position 8, two bytes pass and three do not.
    return count > static_cast<std::uint64_t>(size - position);
}

[[noreturn]] void throwReadPastEnd()
{
    throw EReadError(String(L"Failed to read from stream"), StreamErrorCode::EndOfData);
}

void memoryRead(const std::uint8_t* data, std::int64_t size, std::int64_t& position, void* buffer, std::size_t count)
{
    if (runsPastEnd(position, size, count))
        throwReadPastEnd();
    // An empty stream may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(buffer, data + position, count);
    position += static_cast<std::int64_t>(count);
}

// The end of a write to a growable stream; throws before anything changes when it is too far.
std::int64_t growableEnd(std::int64_t position, std::size_t count)
{
    // Compares with the room left instead of adding first, so a huge count cannot wrap. At
    // position 0xFFFFF0 there is room for 15 bytes; 16 throw.
    if (count > static_cast<std::uint64_t>(MaxGrowableStreamSize - position))
        throw std::domain_error("Resize of buffer exceeds size limit");
    return position + static_cast<std::int64_t>(count);
}

// Writes at the position of owned bytes (a vector or a string), zero-filling any gap and
// growing them as needed; returns the position after the write.
template <typename Bytes>
std::int64_t growableWrite(Bytes& bytes, std::int64_t position, const void* buffer, std::size_t count)
{
    const std::int64_t end = growableEnd(position, count);
    // Grows but never shrinks: writing 3 bytes at position 4 of 10 ends at 7 and keeps the last
    // three bytes.
    if (end > static_cast<std::int64_t>(bytes.size()))
        bytes.resize(static_cast<std::size_t>(end));
    if (count > 0)
        std::memcpy(bytes.data() + position, buffer, count);
    return end;
}

} // namespace

std::unique_ptr<TStream> TStream::clone() const
{
    // The default for stream classes that do not override clone; the four memory streams below do.
    throw Exception(L"Stream clone not implemented");
}

void TStream::copyFrom(TStream& source, std::uint64_t count)
{
    // Not all or nothing: 20000 bytes move as 8192, 8192 and 3616, and if a later read or write
    // throws, the chunks before it stay written and both positions stay advanced.
    std::vector<char> buffer(CopyChunk);
    while (count > 0) {
        // The minimum is taken in 64 bits before the cast, so a count wider than size_t is not
        // cut.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, CopyChunk));
        source.read(buffer.data(), chunk);
        write(buffer.data(), chunk);
        count -= chunk;
    }
}

void TStream::writeZeros(std::uint64_t count)
{
    static constexpr std::array<char, ZeroChunk> Zeros{};
    // Fewer than eight zeros go out as single-byte writes; larger counts use blocks, for example
    // 300 as 256 and 44.
    if (count < 8) {
        for (; count > 0; --count)
            write(Zeros.data(), 1);
        return;
    }
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, ZeroChunk));
        write(Zeros.data(), chunk);
        count -= chunk;
    }
}

void TStream::readString(std::string& out, std::uint32_t count)
{
    // Comes before the resize, so an oversized count cannot allocate up to 4 GiB, and out keeps
    // its old text when this throws.
    if (position() + static_cast<std::int64_t>(count) > size())
        throw EReadError(String(L"Failed to read from stream: End of stream"), StreamErrorCode::EndOfData);
    out.resize(count);
    if (count > 0)
        read(out.data(), count);
}

void TStream::writeBigEndian16(std::uint16_t value)
{
    // Shifting fixes the order whatever the machine's own is: 0x1234 is written as 12 34.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
    write(bytes, sizeof bytes);
}

// ---- TConstMemRefStream

TConstMemRefStream::TConstMemRefStream(const void* data, std::int64_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(size)
{
}

bool TConstMemRefStream::seek(std::int64_t offset, int origin)
{
    return memorySeek(m_position, m_size, offset, origin);
}

void TConstMemRefStream::read(void* buffer, std::size_t count)
{
    memoryRead(m_data, m_size, m_position, buffer, count);
}

void TConstMemRefStream::write(const void*, std::size_t)
{
    // Thrown even for a count of zero.
    throw EWriteError(String(L"Failed to write to read-only stream"), StreamErrorCode::WriteProtected);
}

std::unique_ptr<TStream> TConstMemRefStream::clone() const
{
    // Copies the pointer, size and position, not the bytes, so the caller's memory must outlive
    // the clone too.
    return std::make_unique<TConstMemRefStream>(*this);
}

// ---- TMemRefStream

TMemRefStream::TMemRefStream(void* data, std::int64_t size) : m_data(static_cast<std::uint8_t*>(data)), m_size(size)
{
}

bool TMemRefStream::seek(std::int64_t offset, int origin)
{
    return memorySeek(m_position, m_size, offset, origin);
}

void TMemRefStream::read(void* buffer, std::size_t count)
{
    memoryRead(m_data, m_size, m_position, buffer, count);
}

void TMemRefStream::write(const void* buffer, std::size_t count)
{
    if (runsPastEnd(m_position, m_size, count))
        throw EWriteError(String(L"Failed to write to stream"), StreamErrorCode::EndOfData);
    if (count > 0)
        std::memcpy(m_data + m_position, buffer, count);
    m_position += static_cast<std::int64_t>(count);
}

std::unique_ptr<TStream> TMemRefStream::clone() const
{
    // The clone writes to the same caller memory: bytes written through one stream show up in the
    // other, and only the positions are independent.
    return std::make_unique<TMemRefStream>(*this);
}

// ---- TDynamicMemStream

bool TDynamicMemStream::seek(std::int64_t offset, int origin)
{
    return memorySeek(m_position, size(), offset, origin);
}

void TDynamicMemStream::read(void* buffer, std::size_t count)
{
    memoryRead(m_buffer.data(), size(), m_position, buffer, count);
}

void TDynamicMemStream::write(const void* buffer, std::size_t count)
{
    // The position is assigned only after the write returns, so a size limit or allocation failure
    // leaves it unchanged.
    m_position = growableWrite(m_buffer, m_position, buffer, count);
}

std::unique_ptr<TStream> TDynamicMemStream::clone() const
{
    // The copy owns its bytes, so later writes to either stream do not reach the other; it starts
    // at the same position.
    auto copy = std::make_unique<TDynamicMemStream>();
    copy->m_buffer.assign(m_buffer.begin(), m_buffer.end());
    copy->m_position = m_position;
    return copy;
}

// ---- TStdStringStream

bool TStdStringStream::seek(std::int64_t offset, int origin)
{
    return memorySeek(m_position, size(), offset, origin);
}

void TStdStringStream::read(void* buffer, std::size_t count)
{
    memoryRead(reinterpret_cast<const std::uint8_t*>(m_string.data()), size(), m_position, buffer, count);
}

void TStdStringStream::write(const void* buffer, std::size_t count)
{
    m_position = growableWrite(m_string, m_position, buffer, count);
}

std::unique_ptr<TStream> TStdStringStream::clone() const
{
    return std::make_unique<TStdStringStream>(*this);
}

std::string TStdStringStream::takeString()
{
    std::string taken;
    // Swapping with an empty string surely leaves this one empty, which a moved-from string does
    // not promise. The position must then go to 0, or it would lie past the end and defeat the
    // bounds check of the next read.
    taken.swap(m_string);
    m_position = 0;
    return taken;
}

} // namespace kelm
