// The character classes the lexers of the parser framework test, one code point at a time.
// Every test is a plain comparison: no locale takes part.
#pragma once

#include <cstdint>

namespace kelm::parsers {

constexpr bool isAsciiSpace(char32_t c)
{
    return c == 32 || (c >= 9 && c <= 13);
}

constexpr bool isLineFeed(char32_t c)
{
    return c == 10;
}

constexpr bool isCarriageReturn(char32_t c)
{
    return c == 13;
}

constexpr bool isLineBreak(char32_t c)
{
    return isLineFeed(c) || isCarriageReturn(c);
}

// The space separators.
constexpr bool isUnicodeSpace(char32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

constexpr bool isByteOrderMark(char32_t c)
{
    return c == 0xFEFF;
}

constexpr bool isNoBreakSpace(char32_t c)
{
    return c == 0xA0;
}

constexpr bool isWhitespace(char32_t c)
{
    return isAsciiSpace(c) || isNoBreakSpace(c) || isByteOrderMark(c) || isUnicodeSpace(c);
}

constexpr bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isUnderscore(char32_t c)
{
    return c == '_';
}

constexpr bool isSign(char32_t c)
{
    return c == '+' || c == '-';
}

// One of the bytes of the NUL-terminated set; an empty set matches nothing.
constexpr bool isOneOf(char32_t c, const char* set)
{
    for (; *set != '\0'; ++set)
        if (c == static_cast<unsigned char>(*set))
            return true;
    return false;
}

constexpr bool isChar(char32_t c, char expected)
{
    return c == static_cast<unsigned char>(expected);
}

constexpr bool inRange(char32_t c, char low, char high)
{
    return c >= static_cast<unsigned char>(low) && c <= static_cast<unsigned char>(high);
}

// The value of a hexadecimal digit (isHexDigit must hold).
constexpr std::uint32_t hexDigitValue(char32_t c)
{
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// One UTF-16 unit: U+FFFD for a surrogate value or one beyond the Basic Multilingual Plane.
constexpr char16_t toUtf16Unit(char32_t c)
{
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
        return u'\uFFFD';
    return static_cast<char16_t>(c);
}

// The code point as a byte in messages: itself below 128, else 0xFF.
constexpr char toNarrowChar(char32_t c)
{
    return c < 128 ? static_cast<char>(c) : static_cast<char>(0xFF);
}

// The character a backslash escape of a quoted text stands for (the C escapes of quotes, the
// question mark, the backslash and the seven control letters); 0 when it stands for nothing.
constexpr char32_t escapedCharacter(char32_t c)
{
    switch (c) {
    case '"':
    case '\'':
    case '?':
    case '\\':
        return c;
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return 0;
    }
}

} // namespace kelm::parsers
