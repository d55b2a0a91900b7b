#include "text/kelm_numbertext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kelm {

namespace {

constexpr int StreamDefaultPrecision = 6;
// An exponent beyond this leaves no doubt: the number has no digits left at the places a
// rounding asks for, or none before them. Kept far inside the int range.
constexpr int MaxDecimalExponent = 100000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void formatNumberTo(double value, char format, int precision, String& out)
{
    out = String::number(value, format, precision);
}

String uintToString(unsigned int value)
{
    return String::number(value);
}

String doubleToString(double value)
{
    return String::number(value, 'g', StreamDefaultPrecision);
}

String doubleToShortestString(double value)
{
    // to_chars never looks at the locale.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String::fromUtf8(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

double roundHalfAwayFromZero(double value)
{
    // std::round rather than floor(x + 0.5), which gives 1 for the double just below 0.5
    // and rounds odd integers above 2^52 up; adding +0.0 turns -0 into +0.
    return std::round(value) + 0.0;
}

std::optional<double> roundDecimalText(std::string_view text, int digits)
{
    std::size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    // The significant digits without the point, and how many of them stand before it.
    std::string mantissa;
    long long pointAt = 0;
    bool point = false;
    for (; at < text.size() && (isDigit(text[at]) || (text[at] == '.' && !point)); ++at) {
        if (text[at] == '.') {
            point = true;
            continue;
        }
        if (mantissa.empty() && text[at] == '0') {
            // Leading zeros carry no digit; before the point they move nothing either.
            if (point)
                --pointAt;
            continue;
        }
        mantissa += text[at];
        if (!point)
            ++pointAt;
    }
    const std::size_t digitsEnd = at;
    const bool anyDigit = !mantissa.empty() || text.substr(0, digitsEnd).find('0') != std::string_view::npos;
    if (!anyDigit)
        return std::nullopt;
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        if (at == text.size())
            return std::nullopt;
        for (; at < text.size() && isDigit(text[at]); ++at)
            exponent = std::min<long long>(exponent * 10 + (text[at] - '0'), MaxDecimalExponent);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != text.size())
        return std::nullopt;
    // A number beyond the double's range is none.
    const auto read = [](std::string_view number) -> std::optional<double> {
        double value = 0.0;
        if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc())
            return std::nullopt;
        return value + 0.0;
    };
    if (mantissa.empty())
        return 0.0;
    // The digits kept: those up to the place asked for.
    const long long keep = pointAt + exponent + digits;
    if (digits < 0 || keep >= static_cast<long long>(mantissa.size())) {
        // Nothing to round: the text as it reads (a "+" the reader does not take).
        return read(text[0] == '+' ? text.substr(1) : text);
    }
    if (keep < 0)
        return 0.0;
    std::string kept = mantissa.substr(0, static_cast<std::size_t>(keep));
    // The first digit dropped decides; a half goes up, which is away from zero.
    if (mantissa[static_cast<std::size_t>(keep)] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    if (kept.empty())
        return 0.0;
    const std::string number = (negative ? "-" : "") + kept + "e" + std::to_string(-digits);
    return read(number);
}

double roundToDecimals(double value, int digits)
{
    if (digits < 0 || !std::isfinite(value))
        return value;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::optional<double> rounded =
        roundDecimalText(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)), digits);
    return rounded ? *rounded : value;
}

} // namespace kelm
