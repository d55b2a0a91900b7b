// The raw forms log files store channel values in, and their conversion into typed samples:
// odd-width integers, typed raw values, the bit-field extractor that shapes a stored value, and
// the index of a value's highest set bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vlx {

// An integer of Bytes little-endian bytes without padding, so blocks of them are read in place.
// Loads zero-extend (Signed: sign-extend) to 64 bits; stores keep the low bits. The operations
// of the 24-bit widths work on 32 bits, so their shift counts are taken modulo 32; the wider
// ones work on 64 bits.
template <std::size_t Bytes, bool Signed>
struct PackedInteger
{
    static_assert(Bytes >= 3 && Bytes <= 7, "the widths that no built-in type has");
    static constexpr unsigned Bits = 8 * Bytes;
    static constexpr unsigned WorkBits = Bytes == 3 ? 32 : 64;

    std::uint8_t bytes[Bytes] = {};

    std::int64_t load() const noexcept
    {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, Bytes);
        if constexpr (Signed) {
            const std::uint64_t top = std::uint64_t{1} << (Bits - 1);
            return static_cast<std::int64_t>((value ^ top) - top);
        }
        return static_cast<std::int64_t>(value);
    }
    // Byte by byte.
    void store(std::uint64_t value) noexcept
    {
        for (std::size_t i = 0; i < Bytes; ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // The 24-bit form that writes 16 bits, then 8: the same bytes as store.
    void storeWords(std::uint64_t value) noexcept
        requires(Bytes == 3)
    {
        const auto low = static_cast<std::uint16_t>(value);
        std::memcpy(bytes, &low, sizeof low);
        bytes[2] = static_cast<std::uint8_t>(value >> 16);
    }
    void clear() noexcept
        requires(Bytes == 3)
    {
        std::memset(bytes, 0, Bytes);
    }

    PackedInteger& operator&=(std::uint64_t mask) noexcept
    {
        store(static_cast<std::uint64_t>(load()) & mask);
        return *this;
    }
    // Logical for the unsigned widths, arithmetic for the signed ones; the 48- and 56-bit
    // signed widths have none.
    PackedInteger& operator>>=(unsigned count) noexcept
        requires(!Signed || Bytes <= 5)
    {
        count %= WorkBits;
        if constexpr (WorkBits == 32) {
            const auto value = static_cast<std::uint32_t>(load());
            store(Signed ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> count) : value >> count);
        } else {
            const auto value = static_cast<std::uint64_t>(load());
            store(Signed ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value) >> count) : value >> count);
        }
        return *this;
    }
};

using UInt24 = PackedInteger<3, false>;
using Int24 = PackedInteger<3, true>;
using UInt40 = PackedInteger<5, false>;
using Int40 = PackedInteger<5, true>;
using UInt48 = PackedInteger<6, false>;
using Int48 = PackedInteger<6, true>;
using UInt56 = PackedInteger<7, false>;
using Int56 = PackedInteger<7, true>;

static_assert(sizeof(UInt24) == 3 && sizeof(Int40) == 5 && sizeof(UInt48) == 6 && sizeof(Int56) == 7,
              "odd-width integers are packed");

// A raw value with its type code: the low four bits the size in bytes, 0x80 a signed integer,
// 0x40 a real (0x44 a 32-bit real in the low bits, 0x48 a 64-bit real).
struct TypedRaw
{
    std::uint64_t value = 0;
    std::int32_t type = 0;

    TypedRaw() = default;
    TypedRaw(std::uint64_t bits, std::int32_t code) : value(bits), type(code) {}
    explicit TypedRaw(std::uint8_t v) : value(v), type(1) {}
    explicit TypedRaw(std::uint16_t v) : value(v), type(2) {}
    explicit TypedRaw(std::uint32_t v) : value(v), type(4) {}
    explicit TypedRaw(std::uint64_t v) : value(v), type(8) {}
    explicit TypedRaw(std::int8_t v) : value(static_cast<std::uint64_t>(std::int64_t{v})), type(129) {}
    explicit TypedRaw(std::int16_t v) : value(static_cast<std::uint64_t>(std::int64_t{v})), type(130) {}
    explicit TypedRaw(std::int32_t v) : value(static_cast<std::uint64_t>(std::int64_t{v})), type(132) {}
    explicit TypedRaw(std::int64_t v) : value(static_cast<std::uint64_t>(v)), type(136) {}

    bool operator==(const TypedRaw&) const = default;
};

// How a channel's stored values become samples: steps that pick bytes, mask, shift and
// sign-extend the raw bits, then the kind of value the bits are.
struct BitFieldExtractor
{
    struct Step
    {
        // Byte i of the result is byte control[i] of the value; a control byte with its top bit
        // set gives 0.
        std::uint8_t control[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        std::uint64_t mask = ~std::uint64_t{0};
        // A single bit, or 0: when set in the result, every bit from it upward is set.
        std::uint64_t signMask = 0;
        // Both taken modulo 64.
        std::uint8_t shiftLeft = 0;
        std::uint8_t shiftRight = 0;
        // Set by the step builder for a signed field whose placed mask is empty.
        bool invalid = false;

        // Bytes in order, all mask bits, nothing else.
        bool isIdentity() const noexcept;
    };

    static constexpr std::int32_t RealClass = 3;
    static constexpr std::int32_t SignedClass = 2;

    std::vector<Step> steps;
    // See SampleBlock::decode.
    std::int32_t storageCode = 0;
    // RealClass, SignedClass, or anything else for unsigned integers.
    std::int32_t valueClass = 0;
    // 16, 32 or 64: the width of a real.
    std::int32_t realWidth = 64;
    // Storage code 32768: where the value sits in each stored record, and how many bytes.
    std::uint32_t recordFieldOffset = 0;
    std::uint8_t recordFieldLength = 0;
    // The decoding settings a channel's information sets up, beside the storage code (the raw
    // type code) and the value class: the type of the values made, the element parameter, the
    // bit count, the raw byte size and the byte count. A cursor copies the parameter, the value
    // class, the byte count and the invalid mark as they are.
    std::int32_t valueType = 0;
    std::int32_t elementParameter = 0;
    std::int32_t bitCount = 0;
    std::int32_t rawByteSize = 0;
    std::int32_t byteCount = 0;
    // Some step was built from a layout it could not place.
    bool invalid = false;

    // The bit count, or 8 × the raw byte size without one.
    std::int64_t bitLength() const noexcept { return bitCount != 0 ? bitCount : 8 * std::int64_t{rawByteSize}; }

    // The steps in order; the value unchanged without steps.
    std::uint64_t extract(std::uint64_t value) const noexcept;
    // Reals of the real class take their width (16-bit reals are widened to 32 bits, other
    // widths give a quiet NaN); the signed class marks integer codes signed.
    TypedRaw toTyped(TypedRaw raw) const noexcept;
};

// 0 to 63; 0 for 0 and 1.
unsigned highestSetBit(std::uint64_t value) noexcept;

// The raw layout of a channel's elements, as the decoding steps are built from it.
struct RawLayout
{
    static constexpr std::int32_t BigEndian = 2;
    static constexpr std::int32_t Unsigned = 1;
    static constexpr std::int32_t Signed = 2;
    static constexpr std::int32_t Real = 3;

    std::uint32_t rawType = 0;
    std::uint32_t byteSize = 0;
    // All ones: none.
    std::uint64_t permutation = ~std::uint64_t{0};
    // 0: none.
    std::uint64_t bitMask = 0;
    std::int16_t resultBit = 0;
    std::uint8_t bitOffset = 0;
    std::uint8_t bitCount = 0;
    std::uint8_t presenceMask = 0;
    std::int32_t byteOrder = 0;
    std::int32_t signedness = 0;

    // Stores the mask and the permutation; a mask that is not 0 also sets the byte size to its
    // number of set bits, the raw type to 0x8000 plus that size and, for a permutation of all
    // ones, the permutation that spreads the packed bytes to the mask's positions.
    void setPresenceMask(std::uint8_t mask, std::uint64_t shuffle) noexcept;
    // 0 signed, 1 unsigned, 2 a 32-bit real (a 16-bit one stays 16), 3 a 64-bit real; other
    // codes change nothing.
    void setValueTypeCode(std::int32_t code) noexcept;
    // The reverse: -1 for a signedness that is none of the three.
    std::int32_t valueTypeCode() const noexcept;
};

// The shuffle that spreads the packed bytes of a presence mask to the positions it names,
// 0xFF where it has no byte; byte 0 of the result is the shuffle's first entry.
std::uint64_t presencePermutation(std::uint8_t mask) noexcept;

// The step that cuts a layout's value out of an input of width bytes (0: the layout's byte
// size): the byte order, the mask placed at the bit offset, the shifts to the result position
// and, for a signed layout, the sign bit; a signed layout whose placed mask is empty gives an
// invalid step without a sign bit.
BitFieldExtractor::Step buildDecodeStep(const RawLayout& layout, std::uint32_t width) noexcept;

} // namespace vlx
