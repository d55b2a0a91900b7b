// Logged samples as readers hand them around: the 9-byte typed sample and the block a channel
// fills for a reader.
#pragma once

#include "logdata/vlx_sampledecode.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vlx {

static_assert(std::endian::native == std::endian::little, "samples keep their value bits little-endian");

// A raw type code, then the 64 value bits. The code's low four bits are the size in bytes,
// 0x80 marks a signed integer and 0x40 a real: 0x48 a 64-bit real, 0x44 a 32-bit real in the
// low four bytes. Packed, because sample caches store it byte for byte.
struct Sample
{
    static constexpr std::uint8_t Real64 = 0x48;
    static constexpr std::uint8_t Real32 = 0x44;
    static constexpr std::uint8_t Signed = 0x80;
    static constexpr std::uint8_t Unsigned64 = 0x08;
    static constexpr std::uint8_t Signed64 = 0x88;

    std::uint8_t type = 0;
    std::uint8_t value[8] = {};

    std::uint64_t bits() const noexcept
    {
        std::uint64_t out = 0;
        std::memcpy(&out, value, sizeof out);
        return out;
    }
    void setBits(std::uint64_t bits) noexcept { std::memcpy(value, &bits, sizeof bits); }

    static Sample make(std::uint8_t type, std::uint64_t bits) noexcept
    {
        Sample sample;
        sample.type = type;
        sample.setBits(bits);
        return sample;
    }
    static Sample real(double value) noexcept { return make(Real64, std::bit_cast<std::uint64_t>(value)); }
    static Sample real32(float value) noexcept { return make(Real32, std::bit_cast<std::uint32_t>(value)); }
    static Sample signedInteger(std::int64_t value) noexcept
    {
        return make(Signed64, static_cast<std::uint64_t>(value));
    }
    static Sample unsignedInteger(std::uint64_t value) noexcept { return make(Unsigned64, value); }

    // By the type code: 64-bit real, 32-bit real, signed (bit 7) or unsigned integer. Inline,
    // for the loops that convert samples one by one.
    double toDouble() const noexcept
    {
        const std::uint64_t raw = bits();
        if (type == Real64)
            return std::bit_cast<double>(raw);
        if (type == Real32)
            return std::bit_cast<float>(static_cast<std::uint32_t>(raw));
        if ((type & Signed) != 0)
            return static_cast<double>(static_cast<std::int64_t>(raw));
        return static_cast<double>(raw);
    }

    friend bool operator==(const Sample& left, const Sample& right) noexcept
    {
        return left.type == right.type && left.bits() == right.bits();
    }
};

static_assert(sizeof(Sample) == 9 && alignof(Sample) == 1, "a sample is 9 bytes without padding");

// Sample::toDouble of count samples into out, bit for bit; runs of 64-bit reals are copied
// several at a time.
void samplesToDoubles(const Sample* samples, std::size_t count, double* out) noexcept;

// Whether this processor permutes bytes across a whole 64-byte vector: the conversions between
// samples and reals take their fast paths only then.
bool processorPermutesBytes() noexcept;

// Tests only: with true, those conversions take their plain loops as on a processor without
// byte permutations, so that a machine with them tests both.
void usePlainSampleLoopsForTesting(bool plain) noexcept;

// What a reader hands a channel to fill: samples from startIndex on, at most elementCount of
// them. The values area is always sized by the reader; the times area only for channels whose
// sample times cannot be computed, and a channel writes times only when its size is not 0. A
// channel that reads stored values puts them in the raw area and decodes them by their format.
struct SampleBlock
{
    // The widest raw element any layout holds: every raw type code names at most 8 bytes, a
    // decoding step works on 8 and a byte-presence mask names 8. Wider elements (sizes a file
    // may claim) have no raw cells.
    static constexpr std::uint64_t MaxElementSize = 8;
    static constexpr bool holdsElementSize(std::uint64_t size) noexcept { return size >= 1 && size <= MaxElementSize; }

    std::int64_t startIndex = -1;
    std::vector<std::int64_t> times;
    std::vector<Sample> values;
    BitFieldExtractor format;
    // Storage code 32768: the size of one stored record in bytes.
    std::uint64_t recordStride = 0;
    std::uint64_t elementCount = 0;
    std::vector<std::uint8_t> raw;
    // The sample type code the caller expects.
    std::uint32_t sampleType = 0;
    // Bytes of one raw element (of one raw record for storage code 32768); 0: no raw cells.
    std::uint64_t elementSize = 0;
    // The bit width of a raw element: 8 × elementSize unless the reader sets another.
    std::uint64_t rawBitCount = 0;

    bool timesInUse() const noexcept { return !times.empty(); }
    // Whether raw cells can be read: an element size a layout holds and a raw area.
    bool hasRawCells() const noexcept { return holdsElementSize(elementSize) && !raw.empty(); }
    // 8 × elementSize when the reader set no bit count.
    std::uint64_t rawBits() const noexcept { return rawBitCount != 0 ? rawBitCount : 8 * elementSize; }
    // Raw cell i: element i, little-endian, through the format's steps; a cell the raw area
    // does not wholly hold, and every cell of an element wider than MaxElementSize, reads 0.
    std::uint64_t rawCell(std::uint64_t index) const noexcept;
    // Frees the three areas: nothing held, no start.
    void clear() noexcept;
    // Turns the raw area into samples by the format's storage code, one per element, for the
    // element count: the elements that the raw area holds and the values area has room for.
    // Other samples, and the whole values area for a storage code it does not know, are left
    // as they are.
    void decode();
};

} // namespace vlx
