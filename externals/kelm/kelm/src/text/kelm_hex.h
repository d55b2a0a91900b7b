// Hexadecimal texts of byte blocks (digests, identifiers) and the grouped base-28 text that
// names embedded fonts. The writers into caller storage do not allocate.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

// Upper-case digits, two per byte: 32 for a 16-byte digest, 40 for a 20-byte one.
String HexString16(const void* bytes);
String HexString20(const void* bytes);

// Two lower-case digits per byte.
std::string BytesToHexString(const void* bytes, std::size_t count);

// Two upper-case digits.
std::string HexByteText(std::uint8_t byte);

// Two digits per byte, high nibble first, then a NUL: out holds 2 * count + 1 characters.
void HexUpperInto(const void* bytes, std::size_t count, char* out);
void HexUpperInto(const void* bytes, std::size_t count, wchar_t* out);
void HexLowerInto(const void* bytes, std::size_t count, char* out);
void HexLowerInto(const void* bytes, std::size_t count, wchar_t* out);

constexpr bool IsHexDigit(wchar_t ch)
{
    return (ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F') || (ch >= L'a' && ch <= L'f');
}

// 0 to 15 for a hex digit, 0 for anything else.
constexpr std::uint8_t HexDigitValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return static_cast<std::uint8_t>(ch - L'0');
    if (ch >= L'A' && ch <= L'F')
        return static_cast<std::uint8_t>(ch - L'A' + 10);
    if (ch >= L'a' && ch <= L'f')
        return static_cast<std::uint8_t>(ch - L'a' + 10);
    return 0;
}

// The byte of two digits, high nibble first; non-digits count as 0.
constexpr std::uint8_t HexPairValue(wchar_t high, wchar_t low)
{
    return static_cast<std::uint8_t>((HexDigitValue(high) << 4) | HexDigitValue(low));
}

// As above, but false (with value untouched) when a character is not a hex digit.
constexpr bool TryHexDigit(wchar_t ch, std::uint8_t& value)
{
    if (!IsHexDigit(ch))
        return false;
    value = HexDigitValue(ch);
    return true;
}

constexpr bool TryHexPair(wchar_t high, wchar_t low, std::uint8_t& value)
{
    if (!IsHexDigit(high) || !IsHexDigit(low))
        return false;
    value = HexPairValue(high, low);
    return true;
}

// Each group of three bytes as five base-28 characters, least significant digit first,
// groups separated by "-". Throws std::runtime_error, leaving out empty, when the count is
// not a multiple of three. Stored setups name embedded fonts with this text: the alphabet
// must never change.
void bytesToGroupedText(const void* bytes, std::size_t count, std::string& out);
String bytesToGroupedString(const void* bytes, std::size_t count);

} // namespace kelm
