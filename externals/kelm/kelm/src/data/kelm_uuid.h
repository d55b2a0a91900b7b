// kelm::Uuid: the 128-bit identifier of stored objects, with its three text forms.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

// Sixteen bytes in the Windows GUID layout: a 32-bit field and two 16-bit fields, each
// little-endian, then eight single bytes. The standard text prints the three leading fields
// as numbers, so their bytes appear reversed there; the packed text and the ordering use
// the bytes in memory order. Files and keys store both forms: the layout must never change.
class Uuid
{
public:
    static constexpr std::size_t Size = 16;
    static constexpr std::size_t TextLength = 36;     // 8-4-4-4-12
    static constexpr std::size_t PackedLength = 32;

    // Options of the constructor below.
    static constexpr std::uint8_t Create = 0x01;

    Uuid() = default;   // the null value

    // With Create, a new random value; throws kelm::Exception "Could not create UUID" when
    // the system has no random bytes to give (a null identifier would pass as a real one).
    explicit Uuid(std::uint8_t options);

    // The 36-character form without braces, digits in either case; anything else throws
    // kelm::Exception "Could not create UUID".
    explicit Uuid(const char* text);

    // A new random value (version 4); false, with value untouched, when the system's random
    // source fails.
    static bool generate(Uuid& value);

    // The 36-character form as the constructor reads it; false, with value untouched, on
    // anything else.
    static bool parse(Uuid& value, const char* text);

    // 32 hexadecimal digits, the bytes in memory order; a non-digit counts as 0. Another
    // length throws kelm::Exception "Invalid packed uuid string".
    static Uuid fromPacked(const std::string& packed);

    bool isNull() const;

    // 36 characters, lower case: "00112233-4455-6677-8899-aabbccddeeff".
    String toString() const;
    String toBracedString() const;
    std::string toNarrowString() const;

    // 32 upper-case digits, the bytes in memory order.
    std::string toPacked() const;

    const std::uint8_t* data() const { return m_bytes.data(); }
    std::uint8_t* data() { return m_bytes.data(); }

    friend bool operator==(const Uuid& left, const Uuid& right) = default;
    // Byte by byte in memory order, not in the order of the standard text.
    friend bool operator<(const Uuid& left, const Uuid& right) { return left.m_bytes < right.m_bytes; }

private:
    std::array<std::uint8_t, Size> m_bytes{};
};

static_assert(sizeof(Uuid) == Uuid::Size);

// 16 bytes as 32 upper-case digits, high nibble first, then a NUL: out holds 33 characters.
void HexEncode16(const void* bytes, char* out);

// 32 characters into 16 bytes, byte i from characters 2i and 2i + 1; any character that is
// not a hexadecimal digit counts as 0.
void HexToBytes16(void* out, const char* text);

} // namespace kelm
