// String::number: integer texts in the bases the designer uses, and decimal texts of doubles.
#include "base/kelm_string.h"
#include "base/kelm_stringstream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ios>
#include <limits>
#include <type_traits>

namespace kelm {

namespace {

constexpr wchar_t HexDigits[] = L"0123456789ABCDEF";
constexpr int MaxPrecision = 128;
constexpr int TrimmedPrecision = 10;

// Digits are written from the end of a buffer long enough for the type's longest text.
template <std::size_t Size>
String fromBufferTail(const std::array<wchar_t, Size>& buffer, const wchar_t* first)
{
    return String(first, static_cast<std::size_t>(buffer.data() + Size - first));
}

// The bit pattern in its own width, one digit per Shift bits, without leading zeros:
// a negative int gives 32 binary or 8 hexadecimal digits.
template <unsigned Shift, typename T>
String powerOfTwoDigits(T value)
{
    using Bits = std::make_unsigned_t<T>;
    constexpr unsigned Mask = (1u << Shift) - 1u;
    std::array<wchar_t, std::numeric_limits<Bits>::digits / Shift> buffer{};
    wchar_t* first = buffer.data() + buffer.size();
    auto bits = static_cast<Bits>(value);
    do {
        *--first = HexDigits[bits & Mask];
        bits = static_cast<Bits>(bits >> Shift);
    } while (bits != 0);
    return fromBufferTail(buffer, first);
}

// Each digit comes from the signed remainder, so the most negative value needs no negation.
template <typename T>
String decimalDigits(T value)
{
    std::array<wchar_t, std::numeric_limits<T>::digits10 + 2> buffer{};
    wchar_t* first = buffer.data() + buffer.size();
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
        negative = value < 0;
    do {
        const T remainder = static_cast<T>(value % 10);
        const int digit = negative ? -static_cast<int>(remainder) : static_cast<int>(remainder);
        *--first = static_cast<wchar_t>(L'0' + digit);
        value = static_cast<T>(value / 10);
    } while (value != 0);
    if (negative)
        *--first = L'-';
    return fromBufferTail(buffer, first);
}

// Octal through the stream; any other unsupported base shows as "???" before the decimal text.
template <typename T>
String streamDigits(T value, int base)
{
    String result;
    if (base != 8)
        result = L"???";
    {
        StringStream stream(result);
        if (base == 8)
            stream << std::oct;
        stream << value;
    }
    return result;
}

template <typename T>
String integerText(T value, int base)
{
    switch (base) {
    case 2:
        return powerOfTwoDigits<1>(value);
    case 10:
        return decimalDigits(value);
    case 16:
        return powerOfTwoDigits<4>(value);
    default:
        return streamDigits(value, base);
    }
}

// Removes the trailing zeros of the fraction and then a decimal point left bare; an exponent
// part ("e+05") stays whole after the shortened mantissa.
void trimFraction(String& text, wchar_t point)
{
    const std::size_t pointAt = text.find(point);
    if (pointAt == String::npos)
        return;
    std::size_t mantissaEnd = text.find_first_of(L"eE", pointAt);
    if (mantissaEnd == String::npos)
        mantissaEnd = text.length();
    std::size_t keep = mantissaEnd;
    while (keep > pointAt + 1 && text[keep - 1] == L'0')
        --keep;
    if (keep == pointAt + 1)
        keep = pointAt;
    text.erase(keep, mantissaEnd - keep);
}

// The text a classic-locale stream writes for the format letter at a fixed precision,
// through std::to_chars, which is printf's conversion in the "C" locale without a stream;
// false for a text longer than the buffer.
bool fixedPrecisionText(double value, char format, int precision, String& text)
{
    std::chars_format kind = std::chars_format::general;
    if (format == 'e' || format == 'E')
        kind = std::chars_format::scientific;
    else if (format == 'f')
        kind = std::chars_format::fixed;
    std::array<char, 512> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, kind, precision);
    if (written.ec != std::errc())
        return false;
    if (format == 'E' || format == 'G') {
        for (char* c = buffer.data(); c != written.ptr; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    text = String::fromUtf8(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    return true;
}

} // namespace

String String::number(std::uint16_t value, int base)
{
    return integerText(value, base);
}

String String::number(int value, int base)
{
    return integerText(value, base);
}

String String::number(unsigned int value, int base)
{
    return integerText(value, base);
}

String String::number(long value, int base)
{
    return integerText(value, base);
}

String String::number(unsigned long value, int base)
{
    return integerText(value, base);
}

String String::number(long long value, int base)
{
    return integerText(value, base);
}

String String::number(unsigned long long value, int base)
{
    return integerText(value, base);
}

String String::number(double value, char format, int precision)
{
    String result;
    // The common case without a stream: number texts are written in bulk (log value texts).
    if (precision >= 0 && fixedPrecisionText(value, format, std::min(precision, MaxPrecision), result))
        return result;
    StringStream stream(result);
    stream.unsetf(std::ios_base::floatfield);
    switch (format) {
    case 'E':
        stream.setf(std::ios_base::scientific, std::ios_base::floatfield);
        stream.setf(std::ios_base::uppercase);
        break;
    case 'G':
        stream.setf(std::ios_base::uppercase);
        break;
    case 'e':
        stream.setf(std::ios_base::scientific, std::ios_base::floatfield);
        break;
    case 'f':
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
        break;
    default:
        break;
    }
    if (precision >= 0) {
        stream.precision(std::min(precision, MaxPrecision));
        stream << value;
        return result;
    }
    stream.precision(TrimmedPrecision);
    stream << value;
    trimFraction(result, decimalPoint(stream));
    return result;
}

} // namespace kelm
