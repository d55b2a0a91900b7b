// Colours written as text, read into four bytes in the order red, green, blue, alpha.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <string_view>

namespace kelm {

// "#RRGGBB" (alpha 255) or "#AARRGGBB"; reading stops at an incomplete or non-hex pair, and
// anything after the pairs read is ignored. On false out is untouched.
bool ParseHashColour(const String& text, std::uint8_t out[4]);
// The same, over a text's bytes: a byte above ASCII is no digit.
bool ParseHashColour(std::string_view ascii, std::uint8_t out[4]);

// The hash form, or three or four comma-separated decimal numbers ("255, 128, 0"; empty
// parts are skipped). Each number's low byte is stored as it is read, so a failing part
// leaves the earlier bytes written; with three numbers the alpha byte stays as the caller
// preset it.
bool ParseColour(const String& text, std::uint8_t out[4]);

// The hash form that ParseHashColour reads, upper-case: "#RRGGBB" when alpha is 255, else
// "#AARRGGBB".
String FormatHashColour(const std::uint8_t colour[4]);

} // namespace kelm
