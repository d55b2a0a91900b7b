// Conversions of one maths value between the number kinds, as the machine's casts and the
// constant folder both make them.
#pragma once

#include "maths/language/vlx_mathvalue.h"

#include <cstdint>

namespace vlx {

// Rounded to the nearest double.
double integerToReal(std::int64_t value) noexcept;
double unsignedToReal(std::uint64_t value) noexcept;
// Truncated toward zero; NaN and values outside the range give 0x8000000000000000.
std::int64_t realToInteger(double value) noexcept;
// Below 2^63 through the signed conversion (so -1.0 gives all ones); from 2^63 up the rest
// above 2^63 converted with the top bit set.
std::uint64_t realToUnsigned(double value) noexcept;

} // namespace vlx
