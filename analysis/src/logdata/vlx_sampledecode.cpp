#include "logdata/vlx_sampledecode.h"

#include "logdata/vlx_logdatasample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace vlx {

namespace {

constexpr std::uint64_t QuietNaN = 0x7FF8000000000000ull;
constexpr std::int32_t Real32 = 0x44;
constexpr std::int32_t Real64 = 0x48;
// A code that already says what its value is: signed, real, or the bit between them.
constexpr std::int32_t KindBits = 0x20 | 0x40 | 0x80;

constexpr std::int32_t RecordField = 0x8000;
constexpr std::int32_t FirstPacked = 0x8001;
constexpr std::int32_t LastPacked = 0x8008;

// A half-precision real widened to single precision (exactly: every half is a float).
float halfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F)
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    if (exponent != 0)
        return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return std::bit_cast<float>(sign);
    // Subnormal: normalise into the float's wider exponent range.
    std::uint32_t shifted = 0;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        ++shifted;
    }
    return std::bit_cast<float>(sign | ((113 - shifted) << 23) | ((mantissa & 0x3FFu) << 13));
}

// A field of no bytes reads 0, also from an empty area.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t value = 0;
    if (count > 0)
        std::memcpy(&value, bytes, count);
    return value;
}

std::uint64_t signExtended(std::uint64_t value, std::size_t bytes)
{
    const std::uint64_t top = std::uint64_t{1} << (8 * bytes - 1);
    return (value ^ top) - top;
}

// How a storage code lays its elements out: bytes per element, whether they are signed, and
// the type code the extracted value gets. Zero bytes: no such code.
struct Layout
{
    std::size_t bytes = 0;
    bool isSigned = false;
    std::int32_t type = 0;
};

Layout layoutOf(std::int32_t storageCode)
{
    switch (storageCode) {
    case 1:
    case 129:  // read unsigned: a signed value comes from the extractor's sign mask
        return {1, false, 1};
    case 2: return {2, false, 2};
    case 3: return {3, false, 4};
    case 4: return {4, false, 4};
    case 8: return {8, false, 8};
    case 68: return {4, false, Real32};
    case 130: return {2, true, 130};
    case 131: return {3, true, 132};
    case 132: return {4, true, 132};
    case 136: return {8, false, 136};
    default:
        if (storageCode >= FirstPacked && storageCode <= LastPacked)
            return {static_cast<std::size_t>(storageCode - RecordField), false, 8};
        return {};
    }
}

} // namespace

std::uint64_t BitFieldExtractor::extract(std::uint64_t value) const noexcept
{
    for (const Step& step : steps) {
        std::uint64_t reordered = 0;
        for (unsigned i = 0; i < 8; ++i) {
            // Control bytes with the top bit set, and those naming no byte of a 64-bit value, give 0.
            const std::uint8_t from = step.control[i];
            if (from < 8)
                reordered |= ((value >> (8 * from)) & 0xFFu) << (8 * i);
        }
        value = ((reordered & step.mask) << (step.shiftLeft % 64)) >> (step.shiftRight % 64);
        const std::uint64_t signBit = step.signMask & (0 - step.signMask);
        if ((value & step.signMask) != 0)
            value |= ~(signBit - 1);
    }
    return value;
}

TypedRaw BitFieldExtractor::toTyped(TypedRaw raw) const noexcept
{
    if (valueClass == RealClass) {
        switch (realWidth) {
        case 32:
            return {raw.value & 0xFFFFFFFFu, Real32};
        case 64:
            return {raw.value, Real64};
        case 16:
            return {std::bit_cast<std::uint32_t>(halfToFloat(static_cast<std::uint16_t>(raw.value))), Real32};
        default:
            return {QuietNaN, Real64};
        }
    }
    if (valueClass == SignedClass && (raw.type & KindBits) == 0)
        raw.type |= 0x80;
    return raw;
}

void SampleBlock::decode()
{
    const std::int32_t code = format.storageCode;
    const std::uint64_t room = std::min<std::uint64_t>(elementCount, values.size());
    const auto write = [this](std::uint64_t index, TypedRaw typed) {
        typed = format.toTyped(typed);
        values[index] = Sample::make(static_cast<std::uint8_t>(typed.type), typed.value);
    };

    if (code == RecordField) {
        const std::size_t length = format.recordFieldLength;
        for (std::uint64_t i = 0; i < room; ++i) {
            // Only fields that lie wholly inside the raw area are decoded.
            std::uint64_t start = 0;
            std::uint64_t end = 0;
            if (__builtin_mul_overflow(i, recordStride, &start) ||
                __builtin_add_overflow(start, format.recordFieldOffset, &start) ||
                __builtin_add_overflow(start, length, &end) || end > raw.size())
                return;
            if (length > 8)
                write(i, {0, 0});
            else
                write(i, {format.extract(readLittleEndian(raw.data() + start, length)), 8});
        }
        return;
    }

    const Layout layout = layoutOf(code);
    if (layout.bytes == 0)
        return;
    const std::uint64_t available = std::min<std::uint64_t>(room, raw.size() / layout.bytes);
    for (std::uint64_t i = 0; i < available; ++i) {
        std::uint64_t bits = readLittleEndian(raw.data() + i * layout.bytes, layout.bytes);
        if (layout.isSigned)
            bits = signExtended(bits, layout.bytes);
        write(i, {format.extract(bits), layout.type});
    }
}

bool BitFieldExtractor::Step::isIdentity() const noexcept
{
    for (unsigned i = 0; i < 8; ++i)
        if (control[i] != i)
            return false;
    return mask == ~std::uint64_t{0} && signMask == 0 && shiftLeft == 0 && shiftRight == 0 && !invalid;
}

std::uint64_t presencePermutation(std::uint8_t mask) noexcept
{
    int next = std::popcount(mask) - 1;
    std::uint64_t shuffle = 0;
    for (int bit = 7; bit >= 0; --bit) {
        std::uint64_t entry = 0xFF;
        if ((mask >> bit) & 1u)
            entry = static_cast<std::uint64_t>(next--);
        shuffle = (shuffle << 8) | entry;
    }
    return shuffle;
}

void RawLayout::setPresenceMask(std::uint8_t mask, std::uint64_t shuffle) noexcept
{
    presenceMask = mask;
    permutation = shuffle;
    if (mask == 0)
        return;
    byteSize = static_cast<std::uint32_t>(std::popcount(mask));
    rawType = RecordField + byteSize;
    if (shuffle == ~std::uint64_t{0})
        permutation = presencePermutation(mask);
}

void RawLayout::setValueTypeCode(std::int32_t code) noexcept
{
    switch (code) {
    case 0: signedness = Signed; break;
    case 1: signedness = Unsigned; break;
    case 2:
        signedness = Real;
        if (bitCount != 16)
            bitCount = 32;
        break;
    case 3:
        signedness = Real;
        bitCount = 64;
        break;
    default: break;
    }
}

std::int32_t RawLayout::valueTypeCode() const noexcept
{
    switch (signedness) {
    case Signed: return 0;
    case Unsigned: return 1;
    case Real: return bitCount == 64 ? 3 : 2;
    default: return -1;
    }
}

namespace {

constexpr std::uint64_t lowBits(std::uint64_t count) noexcept
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// Shifts of 64 or more (and negative ones) leave nothing.
constexpr std::uint64_t shiftedLeft(std::uint64_t value, std::int64_t count) noexcept
{
    return count < 0 || count >= 64 ? 0 : value << count;
}

constexpr std::uint64_t shiftedRight(std::uint64_t value, std::int64_t count) noexcept
{
    return count < 0 || count >= 64 ? 0 : value >> count;
}

} // namespace

BitFieldExtractor::Step buildDecodeStep(const RawLayout& layout, std::uint32_t width) noexcept
{
    BitFieldExtractor::Step step;
    const std::uint64_t n = layout.byteSize;
    std::uint64_t w = width != 0 ? width : n;
    std::uint64_t shuffle = layout.permutation;
    if (shuffle == ~std::uint64_t{0}) {
        shuffle = 0x0706050403020100ull;
        if (layout.presenceMask != 0) {
            shuffle = presencePermutation(layout.presenceMask);
            w = 8;
        }
    }
    for (unsigned i = 0; i < 8; ++i)
        step.control[i] = static_cast<std::uint8_t>(shuffle >> (8 * i));

    const bool bigEndian = layout.byteOrder == RawLayout::BigEndian;
    if (bigEndian) {
        // The field's own n bytes are reversed, also when it is cut out of a wider input.
        if (w >= 8 || n >= 8) {
            std::reverse(std::begin(step.control), std::end(step.control));
        } else if (n > 1) {
            std::reverse(step.control, step.control + n);
            std::fill(step.control + n, std::end(step.control), std::uint8_t{0xFF});
        }
    }

    const bool isSigned = layout.signedness == RawLayout::Signed;
    std::int64_t base = 0;
    if (layout.bitCount != 0) {
        std::int64_t offset = layout.bitOffset;
        if (bigEndian) {
            offset = (offset & 7) - (offset & 0xF8) + 56;
            if (w <= 7)
                offset += 8 * static_cast<std::int64_t>(w) - 64;
        }
        step.mask = shiftedLeft(lowBits(layout.bitCount), offset);
        if (layout.bitMask != 0)
            step.mask &= layout.bitMask;
        base = offset;
    } else if (layout.bitMask != 0) {
        step.mask = layout.bitMask;
        base = std::countr_zero(layout.bitMask);
    } else {
        step.mask = isSigned || layout.resultBit != 0 ? lowBits(8 * n) : ~std::uint64_t{0};
    }

    const std::int64_t d = std::int64_t{layout.resultBit} - base;
    const std::int64_t left = std::max<std::int64_t>(d, 0);
    const std::int64_t right = std::max<std::int64_t>(-d, 0);
    step.shiftLeft = static_cast<std::uint8_t>(std::min<std::int64_t>(left, 255));
    step.shiftRight = static_cast<std::uint8_t>(std::min<std::int64_t>(right, 255));

    if (isSigned) {
        const std::uint64_t placed = shiftedLeft(shiftedRight(step.mask, right), left);
        if (placed == 0)
            step.invalid = true;
        else
            step.signMask = std::uint64_t{1} << highestSetBit(placed);
    }
    return step;
}

unsigned highestSetBit(std::uint64_t value) noexcept
{
    // Positions of the single set bit of a power of two, indexed by the top five bits of its
    // product with the multiplier.
    static constexpr std::array<std::uint8_t, 32> Positions{0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                                            15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                                            16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
    constexpr std::uint32_t Multiplier = 0x077CB531u;
    const auto lowWord = [](std::uint32_t v) -> unsigned {
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        const std::uint32_t highest = (v >> 1) + 1;
        return Positions[static_cast<std::uint32_t>(highest * Multiplier) >> 27];
    };
    if (value >> 32 != 0)
        return 32 + lowWord(static_cast<std::uint32_t>(value >> 32));
    return lowWord(static_cast<std::uint32_t>(value));
}

} // namespace vlx
