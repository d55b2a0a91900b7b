/*
 * Converts property values to and from text for the value policies. Number reading has two tiers:
 * a quick reader takes short plain decimal text and answers nullopt for the rest, which the
 * general String conversion then decides, so the two must agree on every text the quick one
 * accepts. The byte variants write into a PlainText buffer of the caller's, and the views they
 * return point into it, so a view lasts only until that buffer is reused or destroyed.
 */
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
    // Either case of the prefix letter counts. A sign in front hides the prefix, so "-0x1F" is
    // passed on whole, and a bare "0x" becomes the empty text.
    const wchar_t* const prefixes = base == 16 ? L"xX" : base == 2 ? L"bB" : nullptr;
    const std::wstring units = text.toStdWString();
    if (prefixes != nullptr && units.size() >= 2 && units[0] == L'0' && std::wcschr(prefixes, units[1]) != nullptr)
        return String(units.substr(2));
    return text;
}

// Decimal text of at most nine digits, a minus in front where allowed, as the setup file and
// the editors write numbers: read without the stream the general conversion builds, to the
// same value. Anything else is left to that conversion. The units are a text's or, the same
// for ASCII, its bytes.
template <class Unit>
std::optional<std::int32_t> plainDecimalOf(const Unit* units, std::size_t length, bool minus)
{
    if (length == 0)
        return std::nullopt;
    const std::size_t first = minus && units[0] == Unit('-') ? 1 : 0;
    // A lone minus has no digits and is refused. Nine digits reach at most 999999999, below the
    // 32-bit limit of 2147483647, so neither the loop nor the negation can overflow.
    if (length == first || length - first > 9)
        return std::nullopt;
    std::int32_t value = 0;
    for (std::size_t at = first; at < length; ++at) {
        const Unit unit = units[at];
        if (unit < Unit('0') || unit > Unit('9'))
            return std::nullopt;
        // For "-120" the value runs 1, 12, 120 and is negated on return.
        value = value * 10 + static_cast<std::int32_t>(unit - Unit('0'));
    }
    return first == 1 ? -value : value;
}

// Plain decimal text, a minus in front, as the setup file and the editors write reals
// ("-12.5"): read without the stream the general conversion builds, to the same value, since
// both round correctly. Anything else, exponents and padding among them, is left to that
// conversion.
template <class Unit>
std::optional<double> plainRealOf(const Unit* units, std::size_t length)
{
    constexpr std::size_t MaxLength = 24;
    if (length == 0 || length > MaxLength)
        return std::nullopt;
    char bytes[MaxLength];
    const std::size_t first = units[0] == Unit('-') ? 1 : 0;
    std::size_t digits = 0;
    // Where the point stands; 0 for none, as no point can come first.
    std::size_t point = 0;
    // A point is accepted once and only after a digit, a minus only at index 0, so ".5", "1.2.3",
    // "--1" and "1e5" all end in nullopt.
    for (std::size_t at = 0; at < length; ++at) {
        const Unit unit = units[at];
        if (unit >= Unit('0') && unit <= Unit('9'))
            ++digits;
        else if (unit == Unit('.') && point == 0 && digits > 0)
            point = at;
        else if (at != 0 || first == 0)
            return std::nullopt;
        // What gets here is a digit, a point or a minus, so narrowing loses nothing.
        bytes[at] = static_cast<char>(unit);
    }
    // A digit on both sides of the point.
    if (digits == 0 || (point != 0 && point == length - 1))
        return std::nullopt;
    double value = 0.0;
    // from_chars reads "." under any locale and needs no terminator. The end pointer is checked as
    // well, so that no unread tail is accepted.
    const std::from_chars_result read = std::from_chars(bytes, bytes + length, value);
    if (read.ec != std::errc() || read.ptr != bytes + length)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> plainDecimal(const String& text, bool minus)
{
    return plainDecimalOf(text.wc_str(), text.length(), minus);
}

std::optional<double> plainReal(const String& text)
{
    return plainRealOf(text.wc_str(), text.length());
}

} // namespace

std::optional<std::int32_t> plainDecimal(std::string_view ascii, bool minus)
{
    return plainDecimalOf(ascii.data(), ascii.size(), minus);
}

std::string_view decimalText(std::int64_t value, PlainText& buffer)
{
    // Relies on Capacity being at least 20, the length of the smallest 64-bit value with its
    // minus.
    const std::to_chars_result written = std::to_chars(buffer.bytes, buffer.bytes + PlainText::Capacity, value);
    return std::string_view(buffer.bytes, static_cast<std::size_t>(written.ptr - buffer.bytes));
}

bool isTextOf(const String& text, std::string_view ascii)
{
    if (text.length() != ascii.size())
        return false;
    const wchar_t* const units = text.wc_str();
    for (std::size_t at = 0; at < ascii.size(); ++at) {
        // Widened through unsigned char, so that a byte above 127 gives 128 to 255 even where char
        // is signed.
        if (units[at] != static_cast<wchar_t>(static_cast<unsigned char>(ascii[at])))
            return false;
    }
    return true;
}

std::optional<std::string_view> plainCopy(const String& text, PlainText& buffer)
{
    const std::size_t length = text.length();
    if (length > PlainText::Capacity)
        return std::nullopt;
    const wchar_t* const units = text.wc_str();
    for (std::size_t at = 0; at < length; ++at) {
        // Subtracting one as unsigned folds both bounds into one test: NUL wraps to 0xFFFFFFFF and
        // fails, 1 to 127 become 0 to 126 and pass, 128 becomes 0x7F and fails.
        if (static_cast<std::uint32_t>(units[at]) - 1U >= 0x7FU)
            return std::nullopt;
        buffer.bytes[at] = static_cast<char>(units[at]);
    }
    return std::string_view(buffer.bytes, length);
}

String textOfPlain(std::string_view ascii)
{
    constexpr std::size_t StackUnits = 256;
    // Longer texts take the UTF-8 route, which yields the same units as the loop below as long as
    // the bytes are ASCII.
    if (ascii.size() > StackUnits)
        return String::fromUtf8(std::string(ascii));
    wchar_t units[StackUnits];
    for (std::size_t at = 0; at < ascii.size(); ++at)
        units[at] = static_cast<wchar_t>(ascii[at]);
    return String(units, ascii.size());
}

String integerText(std::int64_t value, int bits, int base)
{
    // Shifting a 64-bit one by 64 is undefined, so full width has its own mask. Masking cuts off
    // the sign extension: -1 with 16 bits becomes 0xFFFF, not sixteen F digits.
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t pattern = static_cast<std::uint64_t>(value) & mask;
    switch (base) {
    case 10:
        // Decimal keeps the sign and so uses the value; the other bases show the masked pattern,
        // where -1 with 8 bits is 377 in octal.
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
    // No flag is passed, so text that is no number raises BadStringConversion instead of returning
    // a value.
    return StringToInt32(withoutPrefix(text, base), nullptr, base);
}

std::uint32_t parseUnsigned(const String& text, int base)
{
    // A minus is not allowed on the quick path; StringToUInt32 alone decides how negative text
    // maps to an unsigned value.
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
    // The flag is passed but not read: unrecognised text comes back as false, where parseBool
    // would raise BadStringConversion.
    return StringToBool(text, &ok);
}

String RealPropertyPolicy::textOf(double value) const
{
    if (allowEmpty && std::isnan(value))
        return String();
    String text;
    // Padding is tried before decimals: with minDecimals 2, 1.5 becomes "1.50", while a value with
    // two or more places goes on to the steps below.
    if (minDecimals >= 0 && decimalPlaces(value) < minDecimals) {
        formatNumberTo(value, 'f', minDecimals, text);
        return text;
    }
    if (decimals < 0)
        return doubleToString(value);
    formatNumberTo(value, 'f', std::min(decimals, 128), text);
    std::wstring digits = text.toStdWString();
    // Zeros are trimmed only when there is a point, or "100" would shrink to "1". With decimals 3,
    // 2.5 goes from "2.500" to "2.5", and 4 from "4.000" through "4." to "4".
    if (digits.find(L'.') != std::wstring::npos) {
        digits.erase(digits.find_last_not_of(L'0') + 1);
        if (!digits.empty() && digits.back() == L'.')
            digits.pop_back();
    }
    return String(digits);
}

String RealPropertyPolicy::storedTextOf(double value) const
{
    // Going through textOf keeps a NaN as the empty text when allowEmpty is set.
    return std::isfinite(value) ? doubleToShortestString(value) : textOf(value);
}

std::optional<std::string_view> RealPropertyPolicy::plainStoredTextOf(double value, PlainText& buffer) const
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Without a format, to_chars picks the shortest digits and may use an exponent, as in "1e+30".
    // plainRealOf refuses that form, so such a text is read back through parseText.
    const std::to_chars_result written = std::to_chars(buffer.bytes, buffer.bytes + PlainText::Capacity, value);
    if (written.ec != std::errc())
        return std::nullopt;
    return std::string_view(buffer.bytes, static_cast<std::size_t>(written.ptr - buffer.bytes));
}

std::optional<double> RealPropertyPolicy::parseText(const String& text) const
{
    if (allowEmpty && text.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // With decimals 2, "2.675" has to give 2.68 although the nearest double lies just below 2.675.
    // Negative decimals skip the typed result.
    if (const std::optional<double> plain = policy_detail::plainReal(text)) {
        // The digits as typed round, not the binary value they read as.
        if (const std::optional<double> typed = roundDecimalText(text.toUtf8(), decimals); typed && decimals >= 0)
            return *typed;
        return rounded(*plain);
    }
    bool ok = false;
    const double value = StringToDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return rounded(value);
}

std::optional<double> RealPropertyPolicy::parsePlain(std::string_view ascii) const
{
    if (allowEmpty && ascii.empty())
        return std::numeric_limits<double>::quiet_NaN();
    if (const std::optional<double> plain = policy_detail::plainRealOf(ascii.data(), ascii.size())) {
        // The same order as in parseText, so that a text gives the same number by either route.
        if (const std::optional<double> typed = roundDecimalText(ascii, decimals); typed && decimals >= 0)
            return *typed;
        return rounded(*plain);
    }
    // This doesn't mean the text is bad: exponents and padding end here too, and parseText may
    // still read them.
    return std::nullopt;
}

double RealPropertyPolicy::rounded(double value) const
{
    return roundToDecimals(value, decimals);
}

String ColourPropertyPolicy::textOf(const ColourRgba<unsigned char>& value) const
{
    // Alpha goes last in the array although the text puts it first.
    const std::uint8_t bytes[4] = {value.red, value.green, value.blue, value.alpha};
    return FormatHashColour(bytes);
}

std::optional<ColourRgba<unsigned char>> ColourPropertyPolicy::parseText(const String& text) const
{
    // Starts as opaque black, so alpha is 255 wherever the parser leaves it alone.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    if (!ParseHashColour(text, bytes))
        return std::nullopt;
    return ColourRgba<unsigned char>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// As ParseHashColour reads a text.
std::optional<ColourRgba<unsigned char>> ColourPropertyPolicy::parsePlain(std::string_view ascii) const
{
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    if (!ParseHashColour(ascii, bytes))
        return std::nullopt;
    return ColourRgba<unsigned char>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// As FormatHashColour writes it.
std::optional<std::string_view> ColourPropertyPolicy::plainTextOf(const ColourRgba<unsigned char>& value,
                                                                  PlainText& buffer) const
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::size_t length = 0;
    buffer.bytes[length++] = '#';
    const auto put = [&buffer, &length](std::uint8_t byte) {
        // High half first: 0xA5 is written as "A5".
        buffer.bytes[length++] = Digits[byte >> 4];
        buffer.bytes[length++] = Digits[byte & 0x0F];
    };
    // Opaque red gives "#FF0000"; with alpha 128 it gives "#80FF0000". That is nine characters at
    // most, which the buffer has to hold.
    if (value.alpha != 255)
        put(value.alpha);
    put(value.red);
    put(value.green);
    put(value.blue);
    return std::string_view(buffer.bytes, length);
}

} // namespace kelm
