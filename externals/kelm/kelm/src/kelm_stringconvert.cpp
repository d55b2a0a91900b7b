#include "kelm_stringconvert.h"

#include <cwctype>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <type_traits>

namespace kelm {

namespace {

// Messages name types as the Windows compiler spells them; stored logs and user reports
// carry these names.
template <typename T>
constexpr const char* compilerTypeName()
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return "int";
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return "unsigned int";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "__int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "unsigned __int64";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else {
        static_assert(std::is_same_v<T, bool>, "no spelling for this type");
        return "bool";
    }
}

template <typename T>
T fail(const String& message, bool* ok)
{
    if (ok == nullptr)
        throw BadStringConversion(message);
    *ok = false;
    return T{};
}

template <typename T>
T succeed(T value, bool* ok)
{
    if (ok != nullptr)
        *ok = true;
    return value;
}

template <typename T>
String conversionMessage(const String& text)
{
    return translate("Converting: \"%1\" to type: %2").arg(text).arg(compilerTypeName<T>());
}

bool isWhiteSpace(wchar_t ch)
{
    return std::iswspace(static_cast<std::wint_t>(ch)) != 0;
}

bool isDecimalDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

bool isBinaryDigit(wchar_t ch)
{
    return ch == L'0' || ch == L'1';
}

// At most as many digits as T has value bits, so the result always fits; digits after that
// limit are ignored. No digit at all is a failure, not 0.
template <typename T>
std::optional<T> readBinary(const String& digits)
{
    constexpr std::size_t limit = std::numeric_limits<T>::digits;
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.length() && count < limit; ++i, ++count) {
        const wchar_t ch = digits[i];
        if (isWhiteSpace(ch))
            break;
        if (!isBinaryDigit(ch))
            return std::nullopt;
        value = (value << 1) | static_cast<std::uint64_t>(ch - L'0');
    }
    if (count == 0)
        return std::nullopt;
    return static_cast<T>(value);
}

std::istringstream classicStream(const String& text)
{
    std::istringstream stream(text.toAnsi());
    stream.imbue(std::locale::classic());
    return stream;
}

// A stream that overflows the type or finds no number sets failbit; both fail here, so a
// clamped or partial value never comes back as a success.
template <typename T>
std::optional<T> readStream(const String& digits, int base)
{
    std::istringstream stream = classicStream(digits);
    T value{};
    stream >> std::setbase(base) >> value;
    if (stream.fail())
        return std::nullopt;
    return value;
}

template <typename T>
T stringToInteger(const String& text, bool* ok, int base)
{
    if (text.empty())
        return 0;
    const String digits = base == -1 ? DetectRadix(text, base) : text;
    std::optional<T> value;
    switch (base) {
    case 2:
        value = readBinary<T>(digits);
        break;
    case 8:
    case 10:
    case 16:
        value = readStream<T>(digits, base);
        break;
    default:
        return fail<T>(translate("Unknown base (%1) for conversion of \"%2\"").arg(base).arg(digits), ok);
    }
    if (!value)
        return fail<T>(conversionMessage<T>(digits), ok);
    return succeed(*value, ok);
}

template <typename T>
T stringToReal(const String& text, bool* ok)
{
    if (text.empty())
        return 0;
    std::istringstream stream = classicStream(text);
    T value{};
    stream >> value;
    if (!stream.fail())
        return succeed(value, ok);

    const String lower = text.toLower();
    if (lower == L"nan")
        return succeed(std::numeric_limits<T>::quiet_NaN(), ok);
    if (lower == L"inf" || lower == L"+inf")
        return succeed(std::numeric_limits<T>::infinity(), ok);
    if (lower == L"-inf")
        return succeed(-std::numeric_limits<T>::infinity(), ok);
    return fail<T>(conversionMessage<T>(text), ok);
}

} // namespace

String DetectRadix(const String& text, int& base)
{
    const std::size_t length = text.length();
    const wchar_t first = length > 0 ? static_cast<wchar_t>(text[0]) : L'\0';
    const wchar_t second = length > 1 ? static_cast<wchar_t>(text[1]) : L'\0';

    if (length == 0) {
        base = 0;
        return String();
    }
    if (length >= 2 && (first == L'b' || first == L'B') && isBinaryDigit(second)) {
        base = 2;
        return text.mid(1);
    }
    if (length >= 3 && first == L'0' && (second == L'b' || second == L'B') && isBinaryDigit(text[2])) {
        base = 2;
        return text.mid(2);
    }
    if (first == L'$') {
        base = 16;
        return text.mid(1);
    }
    if (length >= 2 && first == L'0' && (second == L'x' || second == L'X')) {
        base = 16;
        return text.mid(2);
    }
    if (text[length - 1] == L'h') {
        base = 16;
        return text.mid(0, length - 1);
    }
    if (isDecimalDigit(first) || first == L'-') {
        base = 10;
        return text;
    }
    base = 0;
    return String();
}

std::int32_t StringToInt32(const String& text, bool* ok, int base)
{
    return stringToInteger<std::int32_t>(text, ok, base);
}

std::uint32_t StringToUInt32(const String& text, bool* ok, int base)
{
    return stringToInteger<std::uint32_t>(text, ok, base);
}

std::int64_t StringToInt64(const String& text, bool* ok, int base)
{
    return stringToInteger<std::int64_t>(text, ok, base);
}

std::uint64_t StringToUInt64(const String& text, bool* ok, int base)
{
    return stringToInteger<std::uint64_t>(text, ok, base);
}

double StringToDouble(const String& text, bool* ok)
{
    return stringToReal<double>(text, ok);
}

float StringToFloat(const String& text, bool* ok)
{
    return stringToReal<float>(text, ok);
}

bool StreamStringToBool(const String& text, bool* ok)
{
    if (text.empty())
        return false;
    std::istringstream stream = classicStream(text);
    bool value = false;
    stream >> value;
    if (stream.fail())
        return fail<bool>(conversionMessage<bool>(text), ok);
    return succeed(value, ok);
}

} // namespace kelm
