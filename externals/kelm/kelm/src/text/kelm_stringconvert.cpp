#include "text/kelm_stringconvert.h"

#include "base/kelm_narrowcast.h"

#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <type_traits>

namespace kelm {

namespace {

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

// A fixed set, so the process locale never changes where binary digits end.
bool isWhiteSpace(wchar_t ch)
{
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

bool isDecimalDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

bool isBinaryDigit(wchar_t ch)
{
    return ch == L'0' || ch == L'1';
}

String skipLeadingWhiteSpace(const String& text)
{
    std::size_t start = 0;
    while (start < text.length() && isWhiteSpace(text[start]))
        ++start;
    return start == 0 ? text : text.mid(start);
}

// At most as many digits as T has value bits, so the result always fits; digits after that
// limit are ignored. No digit at all is a failure, not 0.
template <typename T>
std::optional<T> readBinary(const String& digits)
{
    constexpr std::size_t Limit = std::numeric_limits<T>::digits;
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.length() && count < Limit; ++i, ++count) {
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

int hexDigitValue(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0';
    if (ch >= L'A' && ch <= L'F')
        return ch - L'A' + 10;
    if (ch >= L'a' && ch <= L'f')
        return ch - L'a' + 10;
    return -1;
}

// Texts as programs and files write numbers, read without building a stream: decimal digits
// with a minus in front where the base is decimal or named by the text, and hexadecimal
// digits, after "0x" where the base is named by the text. At most as many digits as every
// type here holds, so the value never overflows; a negative text into an unsigned type wraps
// as the stream wraps it. Anything else (blanks, signs, other markers, trailing characters,
// longer numbers) is left to the general reading, which alone decides what those mean.
template <typename T>
std::optional<T> readPlainInteger(const String& text, int base)
{
    constexpr std::size_t MaxDecimalDigits = 9;
    constexpr std::size_t MaxHexDigits = 7;
    const std::size_t length = text.length();
    const wchar_t* const units = text.wc_str();
    std::size_t at = 0;
    bool negative = false;
    int radix = 10;
    if (base == 16) {
        radix = 16;
    } else if (base == -1 && length > 2 && units[0] == L'0' && (units[1] == L'x' || units[1] == L'X')) {
        radix = 16;
        at = 2;
    } else if (base == -1 || base == 10) {
        negative = units[0] == L'-';
        at = negative ? 1 : 0;
    } else {
        return std::nullopt;
    }
    const std::size_t digits = length - at;
    if (digits == 0 || digits > (radix == 16 ? MaxHexDigits : MaxDecimalDigits))
        return std::nullopt;
    std::int64_t value = 0;
    for (; at < length; ++at) {
        const int digit = radix == 16 ? hexDigitValue(units[at]) : (isDecimalDigit(units[at]) ? units[at] - L'0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * radix + digit;
    }
    return static_cast<T>(negative ? -value : value);
}

template <typename T>
T stringToInteger(const String& text, bool* ok, int base)
{
    if (text.empty())
        return 0;
    if (const std::optional<T> plain = readPlainInteger<T>(text, base))
        return succeed(*plain, ok);
    // The stream skips leading white space in every base, so the base marker is looked for
    // after it too: " 0x10" is sixteen, as "0x10" is.
    const String digits = base == -1 ? DetectRadix(skipLeadingWhiteSpace(text), base) : text;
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

    double special = 0.0;
    if (ParseSpecialDouble(text, special))
        return succeed(static_cast<T>(special), ok);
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

int RadixOf(const String& text)
{
    int base = 0;
    DetectRadix(text, base);
    return base;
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

double TextToDouble(const String& text, bool* ok)
{
    double special = 0.0;
    if (ParseSpecialDouble(text, special))
        return fail<double>(conversionMessage<double>(text), ok);
    return StringToDouble(text, ok);
}

float StringToFloat(const String& text, bool* ok)
{
    return stringToReal<float>(text, ok);
}

bool ParseSpecialDouble(const String& text, double& out)
{
    const String lower = text.toLower();
    if (lower == L"nan") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (lower == L"inf" || lower == L"+inf") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (lower == L"-inf") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

bool StringToBoolNumber(const String& text, bool* ok)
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

bool StringToBool(const String& text, bool* ok)
{
    String word = text.toLower();
    word.trimBoth();
    if (word == L"true" || word == L"t" || word == L"yes" || word == L"y")
        return succeed(true, ok);
    if (word == L"false" || word == L"f" || word == L"no" || word == L"n")
        return succeed(false, ok);

    // The numeric readings see the text as given; an empty text leaves their flags false.
    bool read = false;
    const bool stream = StringToBoolNumber(text, &read);
    if (read)
        return succeed(stream, ok);
    const std::int32_t number = StringToInt32(text, &read, 10);
    if (read)
        return succeed(number != 0, ok);
    return fail<bool>(conversionMessage<bool>(text), ok);
}

String UInt16ToArchiveText(std::uint16_t value)
{
    return String::number(value);
}

std::uint16_t ArchiveTextToUInt16(const String& text, bool* ok)
{
    return static_cast<std::uint16_t>(StringToUInt32(text, ok) & 0xFFFFu);
}

} // namespace kelm
