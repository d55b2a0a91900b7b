#include "model/kelmcom_valueformat.h"

#include <cmath>
#include <limits>
#include <string>

namespace kelmcom {

namespace {

// Below this magnitude the scale rounds every value away; the text says so instead.
constexpr double SmallestScale = 1e-7;
// Added before truncating n / scale, so that 1230 / 0.1 * 0.1 style products stay whole.
constexpr double QuotientSlack = 0.00001;
constexpr std::uint64_t LargestMagnitude = std::numeric_limits<std::uint64_t>::max();

// Saturating truncation of a non-negative double: NaN gives 0, anything past the largest
// 64-bit integer gives that integer.
std::uint64_t truncated(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 18446744073709551616.0)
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

void appendPadded(std::wstring& out, const std::wstring& digits, std::int32_t width)
{
    if (width > 0 && digits.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - digits.size(), L'0');
    out += digits;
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
    std::uint64_t n = 0;
    if (floating) {
        double x = value.toDouble();
        negative = x < 0.0;
        if (negative)
            x = -x;
        if (m_scale != 1.0)
            x *= m_scale;
        n = truncated(x + 0.5);
    } else {
        // The magnitude as unsigned, so the most negative 64-bit integer negates cleanly.
        std::uint64_t magnitude = value.payload();
        if (kelm::NumberValue::isSignedType(type)) {
            const std::int64_t s = signedPayload(value);
            negative = s < 0;
            magnitude = negative ? 0 - static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
        }
        if (m_scale != 1.0)
            n = truncated(static_cast<double>(magnitude) * m_scale + 0.5);
        else
            n = magnitude;
    }

    std::wstring text;
    if (negative)
        text = L"-";
    else if (m_showSign)
        text = L"+";

    // With scale 1 the quotient is n itself; the double path would lose digits past 2^53.
    const std::uint64_t integerPart =
        m_scale == 1.0 ? n : truncated(static_cast<double>(n) / m_scale + QuotientSlack);
    appendPadded(text, std::to_wstring(integerPart), m_integerDigits);

    if (m_hasPoint) {
        text += L'.';
        // A scale below 1 has no fraction digits to take; the modulo would divide by zero.
        const std::uint64_t divisor = truncated(m_scale);
        const std::uint64_t fraction =
            divisor == 0 ? 0 : (n % divisor) * static_cast<std::uint64_t>(m_fractionFactor);
        std::wstring digits = std::to_wstring(fraction);
        if (m_decimals >= 0 && digits.size() > static_cast<std::size_t>(m_decimals))
            digits.resize(static_cast<std::size_t>(m_decimals));
        appendPadded(text, digits, m_decimals);
    }
    out = kelm::String(text);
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
