// Reading numbers from text. Without a success flag a failure raises BadStringConversion;
// with one, a failure clears it and gives 0, a success sets it. An empty text gives 0 and
// leaves the flag as it was.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <cstdint>

namespace kelm {

KELM_DECLARE_EXCEPTION(BadStringConversion, Exception);

// The digits of a number text without its base marker ("0x", "$", a trailing "h"; "0b" or
// "b" before binary digits); base becomes 2, 10, 16, or 0 with empty digits when the text
// is no number.
String DetectRadix(const String& text, int& base);

// The base DetectRadix reports, alone.
int RadixOf(const String& text);

// base -1 skips leading white space, then chooses the base by DetectRadix (a text of white
// space alone is no number); 2, 8, 10 and 16 read the whole text. Binary reads
// at most as many digits as the type has value bits and stops at white space; the other
// bases follow a narrow stream's rules (leading white space and a sign accepted, anything
// after the number ignored).
std::int32_t StringToInt32(const String& text, bool* ok = nullptr, int base = -1);
std::uint32_t StringToUInt32(const String& text, bool* ok = nullptr, int base = -1);
std::int64_t StringToInt64(const String& text, bool* ok = nullptr, int base = -1);
std::uint64_t StringToUInt64(const String& text, bool* ok = nullptr, int base = -1);

// Decimal, then "nan", "inf", "+inf" and "-inf" in any letter case.
double StringToDouble(const String& text, bool* ok = nullptr);
float StringToFloat(const String& text, bool* ok = nullptr);

// StringToDouble without the special words: "nan", "inf", "+inf" and "-inf" fail like any
// other text that is no number (the host program's reading of numbers).
double TextToDouble(const String& text, bool* ok = nullptr);

// The whole text, in any letter case, as "nan" (the quiet NaN 0x7FF8000000000000), "inf",
// "+inf" or "-inf"; out is left alone when it is none of them.
bool ParseSpecialDouble(const String& text, double& out);

// "0" or "1" as a stream reads a bool; an empty text gives false.
bool StringToBoolNumber(const String& text, bool* ok = nullptr);

// true, t, yes, y / false, f, no, n in any case with white space around them; then "0" or
// "1" as a stream reads them; then any decimal integer, true when not 0. An empty text fails.
bool StringToBool(const String& text, bool* ok = nullptr);

// A 16-bit value's text in an XML archive: decimal when written; read as an unsigned 32-bit
// number (any base marker, failures named "unsigned int") of which the low 16 bits count.
String UInt16ToArchiveText(std::uint16_t value);
std::uint16_t ArchiveTextToUInt16(const String& text, bool* ok = nullptr);

} // namespace kelm
