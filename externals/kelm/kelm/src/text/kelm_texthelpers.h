// Small parsers over narrow text (CAN identifiers and unsigned numbers of setup files) and
// the case copies the setup storage uses.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <string>

namespace kelm {

// A run of narrow characters owned by someone else.
struct CharRange
{
    const char* begin = nullptr;
    const char* end = nullptr;

    CharRange() = default;
    CharRange(const char* first, const char* last) : begin(first), end(last) {}
    explicit CharRange(const std::string& text) : begin(text.data()), end(text.data() + text.size()) {}

    bool empty() const { return begin == end; }
    std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// Without the white space (9-13 and 32, whatever the locale) at either end, and cut at
// the first zero byte.
CharRange trim(CharRange range);

// The first character, or 0 for an empty range.
char peek(CharRange range);

// The range as strtoull reads it, however long. Base 0 is 16 after a lower-case "0x" and 10
// otherwise; digitsRead tells whether any character was consumed.
std::uint64_t parseUnsigned(CharRange range, int base, bool* digitsRead = nullptr);

// "#" and hexadecimal digits of either case, white space around allowed, nothing else (no
// sign, no "0x", no blank after the "#"). More than 3 digits make an extended identifier
// (29 bits, returned with 0x20000000 set), 1 to 3 a standard one (11 bits); a value too
// wide for its kind fails rather than being cut to another identifier. id is written only
// on success.
bool canIdFromText(CharRange range, std::uint32_t& id);
bool canIdFromText(const String& text, std::uint32_t& id);   // read as UTF-8

// "#07F" for a standard identifier, "#0000007F" for an extended one.
String canIdToText(std::uint32_t id);

// Flags of formatCanId.
inline constexpr unsigned CanIdRegisterForm = 0x1;   // the identifier as its register holds it
inline constexpr unsigned CanIdDecimal = 0x2;

// The low 29 bits of id: with CanIdDecimal in decimal; otherwise "0x" and upper-case
// hexadecimal, 8 digits for an extended identifier (0x20000000 set) and 3 for a standard one;
// with CanIdRegisterForm the number times 32 (standard) or 8 (extended), 4 digits at least.
// Other flag bits are ignored.
String formatCanId(std::uint32_t id, unsigned flags = 0);

// ASCII letters only, as in the "C" locale.
std::string toLowerCopy(const std::string& text);
String toUpperCopy(const String& text);

} // namespace kelm
