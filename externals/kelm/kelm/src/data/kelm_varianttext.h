// The JSON-like text form of kelm::Variant, written compactly and read through the relaxed
// JSON scanner. 64-bit integers, colours and byte values are written as quoted texts and come
// back as String values; null comes back as Empty. Reals always carry a fraction ("3.0",
// "-0.0", "1.0e+20") and come back as Double, while digits alone read as an integer.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"

#include <cstdint>

namespace kelm {

// The text between double quotes: \" \\ \t \n \r, every other character below 32 or above
// 127 as \u and four upper-case hexadecimal digits (a surrogate pair above U+FFFF).
String toHexText(const String& text);

struct VariantScanStatus
{
    int status = 0;              // 0 when the whole text was one complete value
    std::int32_t line = 1;       // counted from 1
    std::int32_t column = 0;     // characters since the last line feed; CR counts nothing
    bool valueComplete = false;  // the outermost value was closed, even if an error followed
};

// Reads [first, last) into target, which becomes what was built so far when the text fails.
// Each character goes to the scanner as its UTF-8 bytes; the position is that of the
// character at which reading stopped.
VariantScanStatus runVariantJsonScan(const wchar_t* first, const wchar_t* last, Variant& target);

// ok false and the empty text when any value inside cannot be written (pointers, bitmaps,
// fonts, icons) or the nesting is deeper than a reader accepts.
String VariantToJsonText(const Variant& value, bool* ok = nullptr);

// Whatever was built, with ok false when the text is not exactly one complete value.
Variant ParseVariantText(const String& text, bool* ok = nullptr);

// The map of a text whose outermost value is a complete object, even when text after it
// fails; otherwise an empty map and ok false.
VariantMap parseVariantMap(const String& text, bool* ok = nullptr);

} // namespace kelm
