// The shared frame memory through which the host hands the simulated screen to the designer:
// its layout, its lock word, and the designer's reading side. The host creates and fills the
// block (righost); both programs take its lock only for a moment.
//
// All numbers little-endian; offsets from the start of the block.
//
//   Header, 40 bytes
//     0  u32  reserved, 0
//     4  u32  lock word: 0 free, 1 held
//     8  u32  frame counter: 0 at creation, +1 per presented frame (wraps)
//    12  u8   back selector: 1 = the plug-in draws into A and the designer reads B,
//             0 = the plug-in draws into B and the designer reads A
//    13  3    reserved, 0
//    16  i64  offset of frame buffer A, relative to this field; 1 = none
//    24  i64  offset of frame buffer B, relative to this field; 1 = none
//    32  i64  offset of the button table, relative to this field; 1 = none
//
//   Frame buffer (A at 40, B at 40 + S; S = 4 W H + 16 padded up to a multiple of 8)
//     0  u16  width W          4  u16  stride in bytes, 4 W      7  u8  flags: bit 0 redraw
//     2  u16  height H         6  u8   bits per pixel, 32         8  u32 background colour
//    12       H rows of pixels, each pixel the word 0xAARRGGBB (bytes blue, green, red, alpha)
//
//   Button table (at 40 + 2 S): u32 count n, then n records of 12 bytes: u16 x, y, width,
//   height of the shell button in frame pixels, 4 reserved bytes. Its region is 12 n + 16
//   padded up to a multiple of 8.
//
// The offsets are self-relative so the block works wherever a process maps it. The lock is a
// spin lock taken by a compare-and-swap from 0 to 1 and released by one from 1 to 0. Every
// wait for it is bounded: a peer that died holding it costs the other side a skipped frame,
// never a hang.
#pragma once

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the frame memory is read in place");

namespace SharedFrameLayout {

constexpr std::size_t HeaderSize = 40;
constexpr std::size_t LockOffset = 4;
constexpr std::size_t CounterOffset = 8;
constexpr std::size_t SelectorOffset = 12;
constexpr std::size_t BufferAField = 16;
constexpr std::size_t BufferBField = 24;
constexpr std::size_t ButtonTableField = 32;
// An offset field that locates nothing.
constexpr std::int64_t NoTarget = 1;

constexpr std::size_t BufferWidth = 0;
constexpr std::size_t BufferHeight = 2;
constexpr std::size_t BufferStride = 4;
constexpr std::size_t BufferBitsPerPixel = 6;
constexpr std::size_t BufferFlags = 7;
constexpr std::size_t BufferColour = 8;
constexpr std::size_t BufferPixels = 12;
constexpr std::size_t BufferHeaderSize = 16;   // the 12 bytes above and the spare behind the pixels
constexpr std::uint8_t RedrawFlag = 0x01;
constexpr std::uint8_t BitsPerPixel = 32;
constexpr std::uint32_t BytesPerPixel = 4;
constexpr std::uint32_t OpaqueAlpha = 0xFF000000;

constexpr std::size_t ButtonCountSize = 4;
constexpr std::size_t ButtonRecordSize = 12;
constexpr std::size_t ButtonTableSpare = 16;

// The stride is a 16-bit field.
constexpr std::uint32_t MaxWidth = 16383;
constexpr std::uint32_t MaxHeight = 65535;

// Lock words.
constexpr std::uint32_t Free = 0;
constexpr std::uint32_t Held = 1;

constexpr std::uint64_t padTo8(std::uint64_t size)
{
    return (size + 7) & ~std::uint64_t{7};
}

} // namespace SharedFrameLayout

// Where everything of one block lies, from the frame size and the number of buttons.
struct SharedFrameGeometry
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t buttonCount = 0;
    std::uint64_t bufferRegionSize = 0;   // S
    std::uint64_t bufferA = 0;
    std::uint64_t bufferB = 0;
    std::uint64_t buttonTable = 0;
    std::uint64_t blockSize = 0;

    // Throws std::invalid_argument "Frame size out of range" beyond MaxWidth or MaxHeight.
    static SharedFrameGeometry of(std::uint32_t width, std::uint32_t height, std::uint32_t buttonCount);

    std::uint32_t stride() const { return width * SharedFrameLayout::BytesPerPixel; }
};

struct SharedButton
{
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    friend bool operator==(const SharedButton&, const SharedButton&) = default;
};

// Plain loads and stores at a byte position of the block.
template <typename T>
T loadField(const std::uint8_t* at)
{
    T value{};
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void storeField(std::uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// The position an offset field locates (the field's own position plus its value); nullopt
// for "none" and for a target outside [0, blockSize - minimumSize].
std::optional<std::uint64_t> offsetTarget(const std::uint8_t* block, std::uint64_t blockSize, std::size_t field,
                                          std::uint64_t minimumSize);
// Makes the field locate position.
void setOffsetTarget(std::uint8_t* block, std::size_t field, std::uint64_t position);

// How long either side waits for the lock word at most.
constexpr std::chrono::milliseconds FrameLockWait{100};

// Takes the lock word, spinning with the interprocess library's back-off (pauses, then
// yields, then short sleeps) for at most maxWait; false when it stayed held that long.
bool lockFrameMemory(std::uint8_t* block, std::chrono::milliseconds maxWait = FrameLockWait);
// Releases a lock this side holds.
void unlockFrameMemory(std::uint8_t* block);

// A frame as the designer copies it: W × H pixel words, rows without gaps.
struct SharedFrame
{
    std::uint32_t counter = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// The designer's side: opens the host's block by name and copies the front buffer under the
// lock whenever the frame counter has moved. Nothing read from the block is trusted: every
// offset and size is checked against the mapping before a byte is copied.
class SharedFrameReader
{
public:
    enum class Result
    {
        Copied,
        Unchanged,   // the counter is still the one last copied
        Busy,        // the lock stayed held for the whole bounded wait
        Invalid,     // the header or the front buffer lies outside the block
    };

    // Throws boost::interprocess::interprocess_exception when no block has this name.
    explicit SharedFrameReader(const std::string& name);
    SharedFrameReader(const SharedFrameReader&) = delete;
    SharedFrameReader& operator=(const SharedFrameReader&) = delete;

    Result copyFrame(SharedFrame& frame, std::chrono::milliseconds maxWait = FrameLockWait);
    // The button table, empty when the block has none or it does not fit.
    std::vector<SharedButton> buttons() const;
    // Width and height of frame buffer A; nullopt when it lies outside the block.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> bufferASize() const;

    std::uint64_t blockSize() const { return m_region.get_size(); }

private:
    std::uint8_t* block() const { return static_cast<std::uint8_t*>(m_region.get_address()); }
    Result copyLocked(SharedFrame& frame);

    boost::interprocess::shared_memory_object m_object;
    boost::interprocess::mapped_region m_region;
    std::optional<std::uint32_t> m_lastCounter;
};
