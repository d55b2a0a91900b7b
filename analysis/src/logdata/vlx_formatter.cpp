/*
 * Turns one sample value into display text, either through a parsed picture format, a printf-like
 * text, or fixed rules for laps and times. The printf-like engine, formatV2, reads the text once
 * from left to right, gathers the flags of each conversion in a Conversion and hands them with the
 * value to integerText or numberText. Their results are cut to NumberLimit characters and
 * collected in an Output, which drops what goes past V2OutputLimit. The same value serves as a
 * plain number, as milliseconds or as a packed date, depending on the conversion letter.
 */
#include "logdata/vlx_formatter.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "logdata/vlx_timespan.h"
#include "text/kelm_numbertext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace vlx {

namespace {

constexpr std::size_t NumberLimit = 32;
constexpr int MaxDecimals = 8;
// Widths past the output limit change nothing; counting stops there.
constexpr int WidthLimit = 1000;

// Writes until the limit, then ignores the rest.
class Output
{
public:
    bool full() const { return m_text.size() >= V2OutputLimit; }
    void append(std::string_view text)
    {
        // The text never grows past the limit, so this subtraction of unsigned sizes cannot wrap;
        // spaces relies on the same rule.
        m_text.append(text.substr(0, V2OutputLimit - m_text.size()));
    }
    void append(char c) { append(std::string_view(&c, 1)); }
    void spaces(std::size_t count) { m_text.append(std::min(count, V2OutputLimit - m_text.size()), ' '); }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// The settings between "%" and its letter. Here width counts the digits before the decimal point,
// while field is the least length of the whole number. The integer conversions use only plus,
// zeroPad and width, and the width only together with zeroPad.
struct Conversion
{
    bool plus = false;
    bool left = false;
    bool zeroPad = false;
    bool widthGiven = false;
    int width = 0;
    int decimals = 0;
    int field = 0;
};

void addDigit(int& number, char digit)
{
    // Capping after each digit keeps the product small, at most 1000 * 10 + 9, so a long run of
    // digits cannot overflow the int.
    number = std::min(number * 10 + (digit - '0'), WidthLimit);
}

std::string digitsOf(unsigned __int128 value)
{
    // The largest 128-bit value has 39 digits. The buffer is filled from its end, and the loop
    // runs at least once so that 0 gives "0".
    std::array<char, 40> buffer{};
    std::size_t at = buffer.size();
    do {
        buffer[--at] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(buffer.data() + at, buffer.size() - at);
}

std::string zeroPadded(std::string digits, int width)
{
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

// The zero padding of a number's digits: up to the width, but only into the room its sign and
// decimals leave of the 32 characters, so that padding never pushes digits out of the number.
int paddingWidth(int width, std::size_t others)
{
    return std::min(width, static_cast<int>(NumberLimit - std::min(others, NumberLimit)));
}

// H, h, M, Y, y, m, d.
std::string integerText(std::int64_t value, const Conversion& c)
{
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest 64-bit integer, whose magnitude has no
    // signed form.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = negative ? "-" : (c.plus ? "+" : "");
    std::string digits = digitsOf(magnitude);
    if (c.zeroPad)
        digits = zeroPadded(std::move(digits), paddingWidth(c.width, text.size()));
    text += digits;
    text.resize(std::min(text.size(), NumberLimit));
    return text;
}

// v and S: rounded half away from zero at the decimals, the integer part in full.
std::string numberText(double value, const Conversion& c)
{
    const int decimals = std::min(c.decimals, MaxDecimals);
    std::string text;
    if (std::isnan(value) || std::isinf(value)) {
        // These words take no plus sign, decimals or zero padding, though writeNumber still pads
        // them with spaces.
        text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    } else {
        double power = 1.0;
        for (int i = 0; i < decimals; ++i)
            power *= 10.0;
        const double magnitude = std::fabs(value);
        std::string whole;
        std::string fraction(static_cast<std::size_t>(decimals), '0');
        bool negative = false;
        // From 2^53 on a double holds no fraction; below it the scaled magnitude fits 128 bits.
        if (magnitude >= 9007199254740992.0) {
            // The largest double has 309 digits before the point, so the text fits; the cut to
            // NumberLimit comes at the end.
            std::array<char, 320> buffer{};
            const int length = std::snprintf(buffer.data(), buffer.size(), "%.0f", magnitude);
            whole.assign(buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, 319)));
            negative = value < 0;
        } else {
            // The whole part as it is and only the fraction scaled: the scaled magnitude would
            // need more than 53 bits and round away digits of both parts.
            const double wholePart = std::floor(magnitude);
            // Rounding may give a full unit, which the sum below carries over. For 1.999 with two
            // decimals, 99.9 becomes 100, scaled is 100 + 100 = 200, and the text is "2.00".
            const double fractionPart = kelm::roundHalfAwayFromZero((magnitude - wholePart) * power);
            const auto divisor = static_cast<unsigned __int128>(power);
            const auto scaled =
                static_cast<unsigned __int128>(wholePart) * divisor + static_cast<unsigned __int128>(fractionPart);
            whole = digitsOf(scaled / divisor);
            if (decimals > 0)
                fraction = zeroPadded(digitsOf(scaled % divisor), decimals);
            // The sign is decided after rounding, so -0.001 with two decimals writes "0.00" and
            // not "-0.00".
            negative = value < 0 && scaled != 0;
        }
        text = negative ? "-" : (c.plus ? "+" : "");
        // The room kept free covers the sign, the point and the decimals: with "-" and two
        // decimals that is 4, so at most 28 digits are padded.
        if (c.zeroPad)
            whole = zeroPadded(std::move(whole), paddingWidth(c.width, text.size() + (decimals > 0 ? decimals + 1 : 0)));
        text += whole;
        if (decimals > 0)
            text += "." + fraction;
    }
    text.resize(std::min(text.size(), NumberLimit));
    return text;
}

// Pads with spaces to the larger of the field width and the length implied by width and decimals.
// "%6.2v" asks for 6 + 3 = 9 characters, so "3.14" gets five spaces in front, or behind it with
// "<". A sign uses up padding instead of widening the result.
void writeNumber(Output& out, const std::string& number, const Conversion& c)
{
    const int decimals = std::min(c.decimals, MaxDecimals);
    const std::size_t least = static_cast<std::size_t>(c.width + (decimals > 0 ? decimals + 1 : 0));
    const std::size_t field = std::max(static_cast<std::size_t>(c.field), least);
    const std::size_t padding = field > number.size() ? field - number.size() : 0;
    if (!c.left)
        out.spaces(padding);
    out.append(number);
    if (c.left)
        out.spaces(padding);
}

} // namespace

std::string formatV2(std::string_view text, double value)
{
    Output out;
    // The integer conversions work on this truncated value, while "v" and "S" use the double and
    // keep its fraction.
    const std::int64_t n = kelm::saturatingCast<std::int64_t>(value);
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\0' && !out.full()) {
        const char ch = text[i++];
        if (ch == '{' || ch == '}')
            continue;
        if (ch != '%') {
            out.append(ch);
            continue;
        }

        Conversion c;
        // Tells which number the next digit belongs to. "+" and "<" are accepted in any part, and
        // a "." after ":" is skipped.
        enum class Part { Width, Decimals, Field } part = Part::Width;
        char conversion = '\0';
        for (; i < text.size(); ++i) {
            const char f = text[i];
            if (f == '+')
                c.plus = true;
            else if (f == '<')
                c.left = true;
            else if (f == '.' && part != Part::Field)
                part = Part::Decimals;
            else if (f == '.')
                continue;
            else if (f == ':')
                part = Part::Field;
            else if (f >= '0' && f <= '9') {
                // Only zeros ahead of the width are the flag: "%010v" sets zeroPad, then reads 1
                // and 0 as width 10.
                if (part == Part::Width && f == '0' && !c.widthGiven)
                    c.zeroPad = true;
                else if (part == Part::Width) {
                    c.widthGiven = true;
                    addDigit(c.width, f);
                } else
                    addDigit(part == Part::Decimals ? c.decimals : c.field, f);
            } else {
                conversion = f;
                ++i;
                break;
            }
        }
        // A text that ends inside a conversion leaves the null character here, so the unfinished
        // conversion writes nothing.
        const bool isLetter = (conversion >= 'A' && conversion <= 'Z') || (conversion >= 'a' && conversion <= 'z');
        if (!isLetter && conversion != '%' && conversion != '{' && conversion != '}')
            break;

        // Clock and date parts get leading zeros unless a width is given. "%.3S" gives no width,
        // so 65250 writes "05.250".
        if (!c.widthGiven && std::string_view("HhMSdmyY").find(conversion) != std::string_view::npos) {
            c.width = conversion == 'Y' ? 4 : 2;
            c.zeroPad = true;
        }
        switch (conversion) {
        case '%':
        case '{':
        case '}': out.append(conversion); break;
        case 'v': writeNumber(out, numberText(value, c), c); break;
        case 'S': writeNumber(out, numberText(std::fmod(value / 1000.0, 60.0), c), c); break;
        // The clock letters read the value as milliseconds. 45000000 is 12.5 hours, so "H" writes
        // "12" and "h" writes "00".
        case 'H': out.append(integerText(n / 3600000 % 24, c)); break;
        case 'h': out.append(integerText(n / 3600000 % 12, c)); break;
        case 'M': out.append(integerText(n / 60000 % 60, c)); break;
        // The date letters read a packed integer: the day in the low 5 bits, the month in the next
        // 4 and the year above. 1036399 is 2024 * 512 + 3 * 32 + 15, so "%Y-%m-%d" writes
        // "2024-03-15".
        case 'Y': out.append(integerText(n >> 9, c)); break;
        case 'y': out.append(integerText(n / 512 % 100, c)); break;
        case 'm': out.append(integerText((n >> 5) & 0xF, c)); break;
        case 'd': out.append(integerText(n & 0x1F, c)); break;
        default: out.append("ERR"); break;
        }
    }
    return out.take();
}

kelm::String V1Formatter::format(const kelm::NumberValue& value) const
{
    return kelm::String::fromUtf8(m_format.format(value));
}

kelm::String V2Formatter::format(const kelm::NumberValue& value) const
{
    return kelm::String::fromUtf8(formatV2(m_text, value.toDouble()));
}

kelm::String LapFormatter::format(const kelm::NumberValue& value) const
{
    // Integer values are read from the low 32 bits of the payload as a signed number, so
    // 0xFFFFFFFF counts as -1 and writes "Lap ?".
    const std::int32_t lap = kelm::NumberValue::isFloatingType(value.type())
                                 ? kelm::saturatingCast<std::int32_t>(value.toDouble())
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(value.payload()));
    if (lap < 0)
        return kelm::translate(L"Lap ?");
    if (lap == 0)
        return kelm::translate(L"Out Lap");
    return kelm::translate(L"Lap %0").arg(lap);
}

kelm::String TimeFormatter::format(const kelm::NumberValue& value) const
{
    // The value is in seconds; the cast saturates, so a time too long for 64-bit nanoseconds stops
    // at the limit instead of overflowing.
    const std::int64_t nanoseconds = kelm::saturatingCast<std::int64_t>(value.toDouble() * 1e9);
    return TimeSpan::fromNanoseconds(nanoseconds).toText(3);
}

} // namespace vlx
