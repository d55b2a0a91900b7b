// Bit positions of CAN signals and the data lengths of CAN FD frames.
#pragma once

#include <array>
#include <cstdint>

namespace kelm {

// Byte order value that means Motorola (big-endian); every other value is Intel.
inline constexpr int MotorolaByteOrder = 1;

// Position of the least significant bit of a signal whose most significant bit is startBit.
// Intel signals are numbered from their least significant bit already and come back unchanged.
std::int32_t lsbBitPosition(std::int32_t startBit, std::int32_t length, int byteOrder);

// The inverse: the start bit (most significant bit) of a signal whose least significant bit
// is at lsbPosition.
std::int32_t msbStartBit(std::int32_t lsbPosition, std::int32_t length, int byteOrder);

// The 16 byte counts a CAN FD frame may carry, ascending.
const std::array<std::uint8_t, 16>& canFdLengths();

// The smallest CAN FD length greater than the low 8 bits of byteCount, or 64 when none is.
std::uint8_t nextCanFdLength(int byteCount);

} // namespace kelm
