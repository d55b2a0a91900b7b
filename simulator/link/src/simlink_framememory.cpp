/*
 * Computes where the parts of the shared block lie, resolves its self-relative offsets, takes and
 * releases its lock word, and copies frames and buttons out of it. copyFrame holds the lock around
 * copyLocked, which finds the front buffer through the selector and checks it against the mapping
 * before copying. The counter is remembered only after the pixels are copied, so a refused frame
 * is tried again on the next call. buttons and bufferASize read the block without taking the lock.
 */
#include "simlink_framememory.h"

#include <boost/interprocess/sync/spin/wait.hpp>

#include <atomic>
#include <stdexcept>

namespace bip = boost::interprocess;
using namespace SharedFrameLayout;

// For 3 by 3 pixels and two buttons a buffer region is 36 + 16 = 52, padded to 56. A then lies at
// 40, B at 96 and the table at 152, and the block ends at 152 + 40 = 192.
SharedFrameGeometry SharedFrameGeometry::of(std::uint32_t width, std::uint32_t height, std::uint32_t buttonCount)
{
    if (width > MaxWidth || height > MaxHeight)
        throw std::invalid_argument("Frame size out of range");
    SharedFrameGeometry g;
    g.width = width;
    g.height = height;
    g.buttonCount = buttonCount;
    // Widened before multiplying: two buffers of the largest size together exceed what 32 bits
    // hold.
    g.bufferRegionSize = padTo8(std::uint64_t{BytesPerPixel} * width * height + BufferHeaderSize);
    g.bufferA = HeaderSize;
    g.bufferB = HeaderSize + g.bufferRegionSize;
    g.buttonTable = HeaderSize + 2 * g.bufferRegionSize;
    g.blockSize = g.buttonTable + padTo8(ButtonRecordSize * std::uint64_t{buttonCount} + ButtonTableSpare);
    return g;
}

std::optional<std::uint64_t> offsetTarget(const std::uint8_t* block, std::uint64_t blockSize, std::size_t field,
                                          std::uint64_t minimumSize)
{
    const auto value = loadField<std::int64_t>(block + field);
    if (value == NoTarget)
        return std::nullopt;
    // A target before the block's start is refused first; the sum of the rest stays below
    // 2^64 in unsigned arithmetic.
    if (value < -static_cast<std::int64_t>(field) || minimumSize > blockSize)
        return std::nullopt;
    // A negative value wraps on conversion and the addition wraps it back: -16 in the field at 16
    // gives 0. The usual 24 there gives 40.
    const std::uint64_t position = static_cast<std::uint64_t>(value) + field;
    // Subtracting on this side cannot wrap, since minimumSize was found to be no larger than the
    // block.
    if (position > blockSize - minimumSize)
        return std::nullopt;
    return position;
}

// The inverse of offsetTarget: position 96 stored in the field at 24 becomes 72. A position one
// byte past the field's start cannot be expressed, because 1 means none.
void setOffsetTarget(std::uint8_t* block, std::size_t field, std::uint64_t position)
{
    storeField(block + field, static_cast<std::int64_t>(position) - static_cast<std::int64_t>(field));
}

bool lockFrameMemory(std::uint8_t* block, std::chrono::milliseconds maxWait)
{
    std::atomic_ref<std::uint32_t> word(*reinterpret_cast<std::uint32_t*>(block + LockOffset));
    const auto deadline = std::chrono::steady_clock::now() + maxWait;
    bip::spin_wait wait;
    for (;;) {
        // Set anew on each pass, because a failed exchange overwrites it with the value found.
        // Left at Held, the next exchange would swap Held for Held and take a lock the other side
        // owns.
        std::uint32_t expected = Free;
        if (word.compare_exchange_weak(expected, Held, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
        // Tested after the attempt, so even a wait of zero tries once. The steady clock keeps the
        // limit independent of changes to the system time.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        wait.yield();
    }
}

void unlockFrameMemory(std::uint8_t* block)
{
    std::atomic_ref<std::uint32_t> word(*reinterpret_cast<std::uint32_t*>(block + LockOffset));
    std::uint32_t expected = Held;
    // Release order makes what was written under the lock visible to the next side that acquires
    // it. A word that is already free stays as it is.
    word.compare_exchange_strong(expected, Free, std::memory_order_release, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------

SharedFrameReader::SharedFrameReader(const std::string& name)
    : m_object(bip::open_only, name.c_str(), bip::read_write), m_region(m_object, bip::read_write)
{
}

SharedFrameReader::Result SharedFrameReader::copyFrame(SharedFrame& frame, std::chrono::milliseconds maxWait)
{
    // The lock word itself lies in the header, so the size is checked before it is touched.
    if (blockSize() < HeaderSize)
        return Result::Invalid;
    if (!lockFrameMemory(block(), maxWait))
        return Result::Busy;
    const Result result = copyLocked(frame);
    unlockFrameMemory(block());
    return result;
}

SharedFrameReader::Result SharedFrameReader::copyLocked(SharedFrame& frame)
{
    const std::uint8_t* const base = block();
    const std::uint64_t size = blockSize();
    const auto counter = loadField<std::uint32_t>(base + CounterOffset);
    // m_lastCounter is empty at first and then equals no counter, so the first call copies even at
    // 0. Testing for equality rather than order also survives the counter's wrap.
    if (m_lastCounter == counter)
        return Result::Unchanged;

    const std::uint8_t selector = base[SelectorOffset];
    if (selector > 1)
        return Result::Invalid;
    const std::size_t field = selector == 0 ? BufferAField : BufferBField;
    // Only the 12 bytes before the pixels are guaranteed here; the rows are checked once their
    // size is known.
    const std::optional<std::uint64_t> buffer = offsetTarget(base, size, field, BufferPixels);
    if (!buffer)
        return Result::Invalid;
    const std::uint8_t* const header = base + *buffer;
    const auto width = loadField<std::uint16_t>(header + BufferWidth);
    const auto height = loadField<std::uint16_t>(header + BufferHeight);
    const auto stride = loadField<std::uint16_t>(header + BufferStride);
    const std::uint64_t rowBytes = std::uint64_t{BytesPerPixel} * width;
    if (stride < rowBytes)
        return Result::Invalid;
    const std::uint64_t pixelStart = *buffer + BufferPixels;
    // The last row needs only its pixels, not a full stride: 3 by 3 at 40 with stride 12 ends at
    // 52 + 24 + 12 = 88. A height of zero is left out because height - 1 would become huge in
    // unsigned arithmetic.
    if (height > 0 && pixelStart + std::uint64_t{stride} * (height - 1) + rowBytes > size)
        return Result::Invalid;

    // The caller's frame is first changed here, so an invalid block leaves the previous picture
    // intact.
    frame.counter = counter;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(frame.pixels.data() + std::size_t{row} * width, base + pixelStart + std::uint64_t{stride} * row,
                    rowBytes);
    m_lastCounter = counter;
    return Result::Copied;
}

std::vector<SharedButton> SharedFrameReader::buttons() const
{
    const std::uint8_t* const base = block();
    const std::uint64_t size = blockSize();
    if (size < HeaderSize)
        return {};
    const std::optional<std::uint64_t> table = offsetTarget(base, size, ButtonTableField, ButtonCountSize);
    if (!table)
        return {};
    const auto count = loadField<std::uint32_t>(base + *table);
    // Checked before count sizes the vector. The product is formed in 64 bits, and the room for
    // the count itself is already assured, so the right side cannot wrap.
    if (ButtonRecordSize * std::uint64_t{count} > size - *table - ButtonCountSize)
        return {};
    std::vector<SharedButton> buttons(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = base + *table + ButtonCountSize + ButtonRecordSize * i;
        buttons[i] = {loadField<std::uint16_t>(record), loadField<std::uint16_t>(record + 2),
                      loadField<std::uint16_t>(record + 4), loadField<std::uint16_t>(record + 6)};
    }
    return buttons;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> SharedFrameReader::bufferASize() const
{
    const std::uint8_t* const base = block();
    const std::uint64_t size = blockSize();
    if (size < HeaderSize)
        return std::nullopt;
    // Asks for the buffer's header only; whether its pixel rows fit is not checked here.
    const std::optional<std::uint64_t> buffer = offsetTarget(base, size, BufferAField, BufferPixels);
    if (!buffer)
        return std::nullopt;
    return std::pair{loadField<std::uint16_t>(base + *buffer + BufferWidth),
                     loadField<std::uint16_t>(base + *buffer + BufferHeight)};
}
