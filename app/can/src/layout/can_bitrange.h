// Where a CAN signal's bits lie in the data bytes of its message. Bit k of a message is bit
// k mod 8 of byte k div 8, and a signal's start bit is always its least significant bit: a
// little-endian signal runs upwards from it, a big-endian one runs up to bit 7 of its byte and
// goes on at bit 0 of the byte before.
#pragma once

#include <cstdint>

// A plain run of bits inside one byte: the first bit number and how many follow it.
struct CanBitRun
{
    int first = 0;
    int count = 0;

    bool empty() const noexcept { return count <= 0; }
    bool operator==(const CanBitRun&) const = default;
};

class CanBitRange
{
public:
    // The bytes a range is asked about: the 64 data bytes of the largest message.
    static constexpr int MaxBytes = 64;

    CanBitRange(std::uint32_t start, std::uint32_t length, bool bigEndian) noexcept;

    // The part of the range inside data byte `byte`; empty when none is. Throws
    // kelm::InternalException for a byte outside 0 to MaxBytes - 1.
    CanBitRun intersect(int byte) const;
    // The bit number of the most significant bit (which may lie outside the message).
    std::int64_t msbIndex() const noexcept;

    std::uint32_t start() const noexcept { return m_start; }
    std::uint32_t length() const noexcept { return m_length; }
    bool isBigEndian() const noexcept { return m_bigEndian; }

private:
    std::uint32_t m_start;
    std::uint32_t m_length;
    bool m_bigEndian;
};
