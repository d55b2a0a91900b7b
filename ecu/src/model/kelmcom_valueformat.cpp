#include "model/kelmcom_valueformat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kelmcom {

namespace {

// Below this magnitude the scale rounds every value away; the text says so instead.
constexpr double SmallestScale = 1e-7;
// Added before truncating n / scale, so that 1230 / 0.1 * 0.1 style products stay whole.
constexpr double QuotientSlack = 0.00001;
constexpr std::uint64_t LargestMagnitude = std::numeric_limits<std::uint64_t>::max();
constexpr double TwoTo64 = 18446744073709551616.0;

// Saturating truncation of a non-negative double: NaN gives 0, anything past the largest
// 64-bit integer gives that integer.
std::uint64_t truncated(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= TwoTo64)
        return LargestMagnitude;
    return static_cast<std::uint64_t>(value);
}

std::int64_t signedPayload(const kelm::NumberValue& value)
{
    const int size = kelm::NumberValue::byteSize(value.type());
    std::uint64_t bits = value.payload();
    if (size > 0 && size < 8) {
        const unsigned shift = 64u - 8u * static_cast<unsigned>(size);
        return static_cast<std::int64_t>(bits << shift) >> shift;
    }
    return static_cast<std::int64_t>(bits);
}

// Decimal digits of a 64-bit integer: at most 20.
constexpr std::size_t MaxDigits = 20;
constexpr std::size_t StackRoom = 160;

// The digits of value written backwards to end; gives the first.
wchar_t* digitsBackward(std::uint64_t value, wchar_t* end)
{
    do {
        *--end = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// The digits [first, last) after zeros that fill them to width; gives the end.
wchar_t* padded(wchar_t* at, const wchar_t* first, const wchar_t* last, std::int32_t width)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (width > 0 && count < static_cast<std::size_t>(width))
        at = std::fill_n(at, static_cast<std::size_t>(width) - count, L'0');
    return std::copy(first, last, at);
}

} // namespace

ValueFormat::ValueFormat(const kelm::String& text)
{
    parse(text);
}

bool ValueFormat::parse(const kelm::String& text)
{
    *this = ValueFormat();
    const std::wstring chars = text.toStdWString();
    bool fiveSeen = false;
    bool afterPoint = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const wchar_t c = chars[i];
        const bool first = i == 0;
        switch (c) {
        case L'-':
            if (!first)
                return false;
            m_showSign = true;
            break;
        case L'x':
        case L'X':
        case L'b':
        case L'B':
            if (!first)
                return false;
            m_mode = (c == L'x' || c == L'X') ? Hexadecimal : Binary;
            return true;
        case L'.':
            if (afterPoint || fiveSeen)
                return false;
            afterPoint = true;
            m_hasPoint = true;
            break;
        case L'9':
        case L'#':
            if (afterPoint) {
                if (fiveSeen)
                    return false;
                m_scale *= 10.0;
                ++m_decimals;
            } else {
                if (c == L'9' || m_integerDigits > 0)
                    ++m_integerDigits;
                if (fiveSeen)
                    m_scale *= 0.1;
            }
            break;
        case L'0':
            if (afterPoint || fiveSeen)
                return false;
            if (m_integerDigits > 0)
                ++m_integerDigits;
            m_scale *= 0.1;
            break;
        case L'5':
            if (fiveSeen)
                return false;
            fiveSeen = true;
            if (afterPoint) {
                m_scale *= 2.0;
                ++m_decimals;
                m_fractionFactor *= 5;
            } else {
                if (m_integerDigits > 0)
                    ++m_integerDigits;
                m_scale *= 0.2;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void ValueFormat::format(const kelm::NumberValue& value, kelm::String& out) const
{
    if (m_mode == Hexadecimal || m_mode == Binary) {
        value.toText(out, m_mode == Hexadecimal ? 16 : 2);
        return;
    }
    if (m_mode != Decimal) {
        out = kelm::String(L"Error");
        return;
    }
    if (std::fabs(m_scale) < SmallestScale) {
        out = kelm::String(m_scale < 0.0 ? L"-inf" : L"+inf");
        return;
    }

    const int type = value.type();
    const bool floating = kelm::NumberValue::isFloatingType(type);
    bool negative = false;
    // The magnitude: exact for integers, as a double for floating values.
    std::uint64_t magnitude = 0;
    double x = 0.0;
    if (floating) {
        x = value.toDouble();
        negative = x < 0.0;
        if (negative)
            x = -x;
    } else {
        // As unsigned, so the most negative 64-bit integer negates cleanly.
        magnitude = value.payload();
        if (kelm::NumberValue::isSignedType(type)) {
            const std::int64_t s = signedPayload(value);
            negative = s < 0;
            magnitude = negative ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
        }
        x = static_cast<double>(magnitude);
    }

    std::uint64_t integerPart = 0;
    std::uint64_t fraction = 0;
    // A scale below 1 has no fraction digits to take; the modulo would divide by zero.
    const std::uint64_t divisor = truncated(m_scale);
    const double product = m_scale == 1.0 ? x : x * m_scale + 0.5;
    if (m_hasPoint && m_scale > 1.0 && !(product < TwoTo64)) {
        // The value scaled to its decimals passes the 64-bit range although the value may
        // not: the whole part and the decimals are rounded apart, or the digits would be
        // those of the largest 64-bit integer.
        integerPart = floating ? truncated(x) : magnitude;
        const double part = floating && x < TwoTo64 ? x - std::trunc(x) : 0.0;
        std::uint64_t decimals = truncated(part * m_scale + 0.5);
        if (divisor != LargestMagnitude && decimals >= divisor) {
            decimals -= divisor;
            if (integerPart != LargestMagnitude)
                ++integerPart;
        }
        fraction = (decimals % divisor) * static_cast<std::uint64_t>(m_fractionFactor);
    } else {
        std::uint64_t n = 0;
        if (floating)
            n = truncated(m_scale == 1.0 ? x + 0.5 : product);
        else
            n = m_scale == 1.0 ? magnitude : truncated(product);
        // With scale 1 the quotient is n itself; the double path would lose digits past 2^53.
        integerPart = m_scale == 1.0 ? n : truncated(static_cast<double>(n) / m_scale + QuotientSlack);
        fraction = !m_hasPoint || divisor == 0 ? 0 : (n % divisor) * static_cast<std::uint64_t>(m_fractionFactor);
    }

    // Built in place: sign, the integer digits padded to their width, the point and the first
    // digits of the fraction padded to the decimals. Usual widths fit the stack.
    const std::size_t integerWidth = std::max<std::size_t>(static_cast<std::size_t>(std::max(m_integerDigits, 0)), MaxDigits);
    const std::size_t decimalWidth = std::max<std::size_t>(static_cast<std::size_t>(std::max(m_decimals, 0)), MaxDigits);
    const std::size_t room = 2 + integerWidth + decimalWidth;
    std::array<wchar_t, StackRoom> stack;
    std::vector<wchar_t> heap;
    wchar_t* const text = room <= stack.size() ? stack.data() : (heap.resize(room), heap.data());
    wchar_t* at = text;
    if (negative)
        *at++ = L'-';
    else if (m_showSign)
        *at++ = L'+';

    std::array<wchar_t, MaxDigits> digits;
    const wchar_t* const digitsEnd = digits.data() + digits.size();
    const wchar_t* first = digitsBackward(integerPart, digits.data() + digits.size());
    at = padded(at, first, digitsEnd, m_integerDigits);

    if (m_hasPoint) {
        *at++ = L'.';
        first = digitsBackward(fraction, digits.data() + digits.size());
        // The leading digits count: a longer fraction is cut to the decimals.
        const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(digitsEnd - first),
                                                       static_cast<std::size_t>(std::max(m_decimals, 0)));
        at = padded(at, first, first + keep, m_decimals);
    }
    out.wxString::assign(text, static_cast<std::size_t>(at - text));
}

kelm::String ValueFormat::toText(const kelm::NumberValue& value) const
{
    kelm::String out;
    format(value, out);
    return out;
}

bool ValueFormat::operator==(const ValueFormat& other) const
{
    return m_mode == other.m_mode && m_scale == other.m_scale && m_hasPoint == other.m_hasPoint &&
           m_showSign == other.m_showSign && m_integerDigits == other.m_integerDigits &&
           m_decimals == other.m_decimals && m_fractionFactor == other.m_fractionFactor;
}

} // namespace kelmcom
