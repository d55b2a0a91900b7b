#include "gui/icons/kelm_gui_svgnumber.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace agg::svg {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

const char* scan_number(const char* begin, const char* end, double& value)
{
    const char* p = begin;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no leading "+" and no second sign; digits or a point must follow.
    if (p == end || !(isDigit(*p) || *p == '.'))
        return begin;
    double magnitude = 0.0;
    const auto [ptr, ec] = std::from_chars(p, end, magnitude, std::chars_format::general);
    if (ptr == p)
        return begin;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: strtod gives infinity or zero.
        const char* e = p;
        while (e != ptr && *e != 'e' && *e != 'E')
            ++e;
        const bool tiny = e != ptr && e + 1 != ptr && e[1] == '-';
        magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    value = negative ? -magnitude : magnitude;
    return ptr;
}

double to_number(const char* text)
{
    if (text == nullptr)
        return 0.0;
    while (is_space(*text))
        ++text;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    return scan_number(text, end, value) == text ? 0.0 : value;
}

double to_number(const std::string& text) { return to_number(text.c_str()); }

std::string fixed_text(double value)
{
    // A double in fixed notation takes at most 309 digits before the point.
    char buffer[400];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "?";
    return std::string(buffer, ptr);
}

} // namespace agg::svg
