// Signals of logged CAN messages that a log keeps as four 16-bit words: the handlers of
// can_decode_le and can_decode_be, and the decoding of one message word they share.
#pragma once

#include <cstdint>

namespace vlx {

class MathVM;

// The 64-bit message: w1 in bits 0 to 15 up to w4 in bits 48 to 63 (each the low 16 bits of
// its argument), with the two bytes of every word exchanged first when wordsBigEndian is set.
std::uint64_t canMessageWord(std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4,
                             bool wordsBigEndian) noexcept;

// Signals of 1 to 64 bits; the offset and the shift wrap modulo 64. Intel: offset is the
// signal's lowest bit. Motorola: offset is its most significant bit in message numbering (byte
// offset / 8, bit offset % 8 from the byte's least significant bit).
std::uint64_t canSignalIntel(std::uint64_t message, std::uint16_t offset, std::uint16_t bits) noexcept;
std::uint64_t canSignalMotorola(std::uint64_t message, std::uint16_t offset, std::uint16_t bits) noexcept;

namespace builtin {

// (offset, nbits, w1, w2, w3, w4, words_bigendian): an integer block of the signal's unsigned
// bits in the offset's block. Throws "Invalid CAN bit count (n)" for a bit count outside 1
// to 64.
bool canDecodeLe(MathVM& machine);
bool canDecodeBe(MathVM& machine);

} // namespace builtin

} // namespace vlx
