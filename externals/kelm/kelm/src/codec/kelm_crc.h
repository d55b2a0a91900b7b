// CRC-16/CCITT of the ECU-definition protocols and calibrations: polynomial 0x1021, not
// reflected, no final XOR. The protocols send the result high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm {

// From 0xFFFF (the CCITT-FALSE variant).
std::uint16_t crc16(const void* bytes, std::size_t length);

// From the value given, so a CRC carries across the parts of a message.
std::uint16_t crc16Update(const void* bytes, std::size_t length, std::uint16_t crc);

} // namespace kelm
