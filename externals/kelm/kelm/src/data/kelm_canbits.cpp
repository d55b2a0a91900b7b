#include "data/kelm_canbits.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr std::uint8_t LargestCanFdLength = 64;

// Both conversions walk the big-endian ("sawtooth") order: t - 2 * (t % 8) + 7 mirrors a
// position inside its byte. The % keeps the sign of the dividend, as the stored positions
// expect for negative values. 64-bit arithmetic keeps absurd inputs free of overflow.
std::int32_t mirrorInByte(std::int64_t t)
{
    return static_cast<std::int32_t>(t - 2 * (t % 8) + 7);
}

} // namespace

std::int32_t lsbBitPosition(std::int32_t startBit, std::int32_t length, int byteOrder)
{
    if (byteOrder != MotorolaByteOrder)
        return startBit;
    const std::int64_t a = startBit;
    return mirrorInByte(a + 2 * (3 - a % 8) + length);
}

std::int32_t msbStartBit(std::int32_t lsbPosition, std::int32_t length, int byteOrder)
{
    if (byteOrder != MotorolaByteOrder)
        return lsbPosition;
    const std::int64_t a = lsbPosition;
    return mirrorInByte(a + 2 * (4 - a % 8) - length);
}

const std::array<std::uint8_t, 16>& canFdLengths()
{
    static constexpr std::array<std::uint8_t, 16> Lengths = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64,
    };
    return Lengths;
}

std::uint8_t nextCanFdLength(int byteCount)
{
    const auto count = static_cast<std::uint8_t>(byteCount);
    const auto& lengths = canFdLengths();
    const auto next = std::upper_bound(lengths.begin(), lengths.end(), count);
    return next == lengths.end() ? LargestCanFdLength : *next;
}

} // namespace kelm
