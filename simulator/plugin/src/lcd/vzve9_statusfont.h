// The built-in 8 x 14 font of the splash and status texts: characters 32 to 126, one byte per
// glyph row from the top, bit 7 the leftmost pixel. The tilde stands in for every character
// outside the range.
#pragma once

#include <cstdint>

namespace vzve9 {

constexpr int StatusFontFirst = 32;
constexpr int StatusFontLast = 126;
constexpr int StatusFontGlyphs = StatusFontLast - StatusFontFirst + 1;
constexpr int StatusFontWidth = 8;
constexpr int StatusFontHeight = 14;
constexpr int StatusFontSubstitute = 126;

// The 14 rows of the glyph of a character code within the range.
const std::uint8_t* statusFontGlyph(int code) noexcept;

}   // namespace vzve9
