#include "text/kelm_valuetext.h"

#include "text/kelm_numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kelm {

namespace {

constexpr double WholeTolerance = 1e-7;
constexpr int MaxDecimalPlaces = 15;
constexpr wchar_t ZeroWidthSpace = 0x200B;

bool isTrimmedSpace(wchar_t unit)
{
    return (unit >= 9 && unit <= 13) || unit == 32 || unit == ZeroWidthSpace;
}

wchar_t unitAt(const String& text, std::size_t index)
{
    return static_cast<wchar_t>(text[index].GetValue());
}

} // namespace

int decimalPlaces(double x)
{
    if (x == 0.0)
        return 0;
    double f = std::fabs(x - roundHalfAwayFromZero(x));
    if (!(f > WholeTolerance))
        return 0;
    int places = 0;
    while (places < MaxDecimalPlaces) {
        f *= 10.0;
        ++places;
        // A value past the 32-bit range has no integer part to compare with: it is never
        // close enough, so the count runs on.
        if (f >= 2147483648.0)
            continue;
        // Close to the nearest whole number on either side: a decimal such as 1.2 is held
        // just below itself, so its scaled value sits just under a whole number.
        if (std::fabs(f - std::round(f)) <= WholeTolerance)
            break;
    }
    return places;
}

void trimRight(String& text)
{
    std::size_t end = text.length();
    while (end > 0) {
        const wchar_t unit = unitAt(text, end - 1);
        if (unit != 0 && !isTrimmedSpace(unit))
            break;
        --end;
    }
    text.erase(end);
}

void trimLeft(String& text)
{
    std::size_t begin = 0;
    const std::size_t length = text.length();
    while (begin < length && isTrimmedSpace(unitAt(text, begin)))
        ++begin;
    text.erase(0, begin);
}

void toLowerCopy(const String& text, String& out)
{
    String lower;
    lower.reserve(text.length());
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wchar_t unit = unitAt(text, i);
        lower.append((unit >= L'A' && unit <= L'Z') ? static_cast<wchar_t>(unit - L'A' + L'a') : unit);
    }
    out = lower;
}

String formatNumber(double x, char format, int precision)
{
    String text;
    formatNumberTo(x, format, precision, text);
    return text;
}

String formatByteSize(std::uint64_t bytes)
{
    if (bytes < 1024)
        return String::fromUtf8(std::to_string(bytes) + " B");
    struct Unit { std::uint64_t upTo; int shift; const char* name; };
    static constexpr Unit units[] = {
        {0xFFFFF, 10, "KiB"},
        {0x3FFFFFFF, 20, "MiB"},
        {0xFFFFFFFFFF, 30, "GiB"},
        {UINT64_MAX, 40, "TiB"},
    };
    for (const Unit& unit : units) {
        if (bytes > unit.upTo)
            continue;
        const double scaled = static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << unit.shift);
        // snprintf would follow the process locale's decimal separator.
        char digits[64];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::fixed, 2);
        (void)error;
        return String::fromUtf8(std::string(digits, end) + " " + unit.name);
    }
    return String();
}

String NameTemplate::make(unsigned int number) const
{
    return String::fromUtf8(prefix + std::to_string(number) + suffix);
}

} // namespace kelm
