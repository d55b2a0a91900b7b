#include "model/kelm_valuepolicies.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"
#include "text/kelm_colourtext.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace kelm {

namespace policy_detail {

namespace {

// The text without the prefix integerText writes in base, when it has one.
String withoutPrefix(const String& text, int base)
{
    const wchar_t* const prefixes = base == 16 ? L"xX" : base == 2 ? L"bB" : nullptr;
    const std::wstring units = text.toStdWString();
    if (prefixes != nullptr && units.size() >= 2 && units[0] == L'0' && std::wcschr(prefixes, units[1]) != nullptr)
        return String(units.substr(2));
    return text;
}

// Decimal text of at most nine digits, a minus in front where allowed, as the setup file and
// the editors write numbers: read without the stream the general conversion builds, to the
// same value. Anything else is left to that conversion.
std::optional<std::int32_t> plainDecimal(const String& text, bool minus)
{
    const std::size_t length = text.length();
    if (length == 0)
        return std::nullopt;
    const wchar_t* const units = text.wc_str();
    const std::size_t first = minus && units[0] == L'-' ? 1 : 0;
    if (length == first || length - first > 9)
        return std::nullopt;
    std::int32_t value = 0;
    for (std::size_t at = first; at < length; ++at) {
        const wchar_t unit = units[at];
        if (unit < L'0' || unit > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<std::int32_t>(unit - L'0');
    }
    return first == 1 ? -value : value;
}

// Plain decimal text, a minus in front, as the setup file and the editors write reals
// ("-12.5"): read without the stream the general conversion builds, to the same value, since
// both round correctly. Anything else, exponents and padding among them, is left to that
// conversion.
std::optional<double> plainReal(const String& text)
{
    constexpr std::size_t MaxLength = 24;
    const std::size_t length = text.length();
    if (length == 0 || length > MaxLength)
        return std::nullopt;
    const wchar_t* const units = text.wc_str();
    char bytes[MaxLength];
    const std::size_t first = units[0] == L'-' ? 1 : 0;
    std::size_t digits = 0;
    // Where the point stands; 0 for none, as no point can come first.
    std::size_t point = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const wchar_t unit = units[at];
        if (unit >= L'0' && unit <= L'9')
            ++digits;
        else if (unit == L'.' && point == 0 && digits > 0)
            point = at;
        else if (at != 0 || first == 0)
            return std::nullopt;
        bytes[at] = static_cast<char>(unit);
    }
    // A digit on both sides of the point.
    if (digits == 0 || (point != 0 && point == length - 1))
        return std::nullopt;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(bytes, bytes + length, value);
    if (read.ec != std::errc() || read.ptr != bytes + length)
        return std::nullopt;
    return value;
}

} // namespace

String integerText(std::int64_t value, int bits, int base)
{
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t pattern = static_cast<std::uint64_t>(value) & mask;
    switch (base) {
    case 10:
        return String::number(static_cast<long long>(value));
    case 8:
        return String::number(static_cast<unsigned long long>(pattern), 8);
    case 2:
    case 16: {
        String text;
        NumberValue(pattern, bits / 8).toText(text, base);
        return text;
    }
    default:
        return String(L"???") + String::number(static_cast<long long>(value));
    }
}

std::int32_t parseSigned(const String& text, int base)
{
    if (base == 10)
        if (const std::optional<std::int32_t> value = plainDecimal(text, true))
            return *value;
    return StringToInt32(withoutPrefix(text, base), nullptr, base);
}

std::uint32_t parseUnsigned(const String& text, int base)
{
    if (base == 10)
        if (const std::optional<std::int32_t> value = plainDecimal(text, false))
            return static_cast<std::uint32_t>(*value);
    return StringToUInt32(withoutPrefix(text, base), nullptr, base);
}

bool parseBool(const String& text)
{
    if (text.length() == 1) {
        const wchar_t unit = text.wc_str()[0];
        if (unit == L'1')
            return true;
        if (unit == L'0')
            return false;
    }
    return StringToBool(text);
}

} // namespace policy_detail

String YesNoPolicy::textOf(bool value) const
{
    // Translated once; the language does not change while the program runs.
    static const String Yes = translate(String(L"Yes"));
    static const String No = translate(String(L"No"));
    return value ? Yes : No;
}

std::optional<bool> YesNoPolicy::parseText(const String& text) const
{
    bool ok = false;
    return StringToBool(text, &ok);
}

String RealPropertyPolicy::textOf(double value) const
{
    if (allowEmpty && std::isnan(value))
        return String();
    String text;
    if (minDecimals >= 0 && decimalPlaces(value) < minDecimals) {
        formatNumberTo(value, 'f', minDecimals, text);
        return text;
    }
    if (decimals < 0)
        return doubleToString(value);
    formatNumberTo(value, 'f', std::min(decimals, 128), text);
    std::wstring digits = text.toStdWString();
    if (digits.find(L'.') != std::wstring::npos) {
        digits.erase(digits.find_last_not_of(L'0') + 1);
        if (!digits.empty() && digits.back() == L'.')
            digits.pop_back();
    }
    return String(digits);
}

String RealPropertyPolicy::storedTextOf(double value) const
{
    return std::isfinite(value) ? doubleToShortestString(value) : textOf(value);
}

std::optional<double> RealPropertyPolicy::parseText(const String& text) const
{
    if (allowEmpty && text.empty())
        return std::numeric_limits<double>::quiet_NaN();
    if (const std::optional<double> plain = policy_detail::plainReal(text))
        return rounded(*plain);
    bool ok = false;
    const double value = StringToDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return rounded(value);
}

double RealPropertyPolicy::rounded(double value) const
{
    if (decimals < 0 || std::isnan(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double product = value * scale;
    if (!std::isfinite(product))
        return value;
    return roundHalfAwayFromZero(product) / scale;
}

String ColourPropertyPolicy::textOf(const ColourRgba<unsigned char>& value) const
{
    const std::uint8_t bytes[4] = {value.red, value.green, value.blue, value.alpha};
    return FormatHashColour(bytes);
}

std::optional<ColourRgba<unsigned char>> ColourPropertyPolicy::parseText(const String& text) const
{
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    if (!ParseHashColour(text, bytes))
        return std::nullopt;
    return ColourRgba<unsigned char>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

} // namespace kelm
