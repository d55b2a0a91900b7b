// Number reading and writing of the SVG reader, in the classic "C" locale whatever the
// program's locale: decimal numbers only (no hexadecimal, no "inf" or "nan" words).
#pragma once

#include <cstddef>
#include <string>

namespace agg::svg {

// The longest prefix at begin..end that forms a decimal number (sign, digits, point,
// exponent), as strtod reads it. Returns the position after it, or begin when no number
// starts there; out of range values become infinity (or zero when too small).
const char* scan_number(const char* begin, const char* end, double& value);

// As atof: leading whitespace skipped, then the longest decimal number; 0 without one.
double to_number(const char* text);
double to_number(const std::string& text);

// The text of "%f": fixed notation with six decimals.
std::string fixed_text(double value);

inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace agg::svg
