/*
 * Formats numbers by a short picture text such as "99.9" or "HS". The constructor parses the text
 * once into a kind, time fields, digit counts and a scale, and format then only reads those
 * members. It tries them in a fixed order: an invalid text falls back to seven significant digits,
 * a label writes its fixed preview, then come hexadecimal, binary and time forms, and last the
 * decimal number. That number has a form with a fraction for reals and a rounded integer form for
 * the rest. timeSpanText stands apart and only chooses how many decimals a time span shows.
 */
#include "logdata/vlx_labelformat.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "logdata/vlx_timespan.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace vlx {

namespace {

// Indexed by the label number from labelOfLetter, so the order of the two must stay the same.
// Entry 0 stands for no label.
constexpr std::array<std::string_view, 12> LabelPreviews = {
    "",
    "Version x.xx",
    "Serial number 25xxx",
    "Logging status",
    "CANDrv x.xx",
    "Network 255.255.255.255",
    "FRAM OK",
    "Used: 0 Hrs",
    "Reset Count: XXXXXX",
    "Current File Name",
    "fps:20",
    "CPU: 132, BUS: 396 MHz",
};

// Indexed by month number; entry 0 is the text for a month outside 1 to 12.
constexpr std::array<const char*, 13> MonthNames = {
    "???", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

// The label chosen by a letter after "V"; 0 for a letter that chooses none.
std::uint8_t labelOfLetter(wchar_t upper)
{
    switch (upper) {
    case L'V': return 1;
    case L'S': return 2;
    case L'L': return 3;
    case L'D': return 4;
    case L'N': return 5;
    case L'F': return 6;
    case L'U': return 7;
    case L'R': return 8;
    case L'C': return 9;
    case L'A': return 10;
    case L'P': return 11;
    default: return 0;
    }
}

wchar_t upperAscii(wchar_t c)
{
    // Only ASCII letters are folded, so parsing does not depend on the locale.
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// A count of format characters; the text bounds it, but never past int.
void countUp(std::int32_t& count)
{
    if (count < std::numeric_limits<std::int32_t>::max())
        ++count;
}

// Measures, sizes, then prints: print(buffer, size) is one snprintf with a literal format.
template <class Print>
std::string printed(Print print)
{
    // With no buffer and size 0, snprintf only returns the length the text needs. Both calls must
    // therefore print the same values.
    const int size = print(nullptr, 0);
    if (size <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another null.
    print(out.data(), out.size() + 1);
    return out;
}

bool isFloating(const kelm::NumberValue& value)
{
    return kelm::NumberValue::isFloatingType(value.type());
}

// The value's two's complement bits as a 64-bit integer, reals truncated and saturated.
std::uint64_t integerBits(const kelm::NumberValue& value)
{
    if (isFloating(value))
        return static_cast<std::uint64_t>(kelm::saturatingCast<std::int64_t>(value.toDouble()));
    return value.payload();
}

bool isNegative(const kelm::NumberValue& value)
{
    // Negative zero and NaN both compare as not negative here.
    if (isFloating(value))
        return value.toDouble() < 0.0;
    // The type decides first: an unsigned value with its top bit set is large, not negative.
    return kelm::NumberValue::isSignedType(value.type()) && static_cast<std::int64_t>(value.payload()) < 0;
}

// |value| truncated, exact for every integer, 2^64 - 1 at most for reals.
std::uint64_t magnitudeOf(const kelm::NumberValue& value)
{
    if (isFloating(value))
        return kelm::saturatingCast<std::uint64_t>(std::fabs(value.toDouble()));
    // Unsigned negation is exact even for the smallest 64-bit integer, giving 2^63.
    if (isNegative(value))
        return 0 - value.payload();
    return value.payload();
}

} // namespace

std::string formatSignificant(double value)
{
    // printf's "%.7g", but never with the decimal point of the process's locale.
    std::array<char, 64> buffer{};
    // Seven digits with sign, point and exponent need far less than 64 characters, so the
    // conversion always fits and its error code is not needed.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 7);
    return std::string(buffer.data(), result.ptr);
}

// The width counts a minus sign of the value but not the prefix: width 4 writes -5 as "-005",
// whereas prefix "-" with value 5 gives "-0005".
std::string formatPaddedInteger(const char* prefix, int width, std::int64_t value)
{
    return printed([&](char* out, std::size_t size) {
        return std::snprintf(out, size, "%s%0*lld", prefix, width, static_cast<long long>(value));
    });
}

std::string formatPaddedInteger(const char* prefix, int width, std::uint64_t value)
{
    return printed([&](char* out, std::size_t size) {
        return std::snprintf(out, size, "%s%0*llu", prefix, width, static_cast<unsigned long long>(value));
    });
}

// The fraction is an integer padded on the left to keep its place value: prefix "-", whole 3 and
// fraction 5 with widths 2 and 2 give "-03.05".
std::string formatPaddedFixed(const char* prefix, int wholeWidth, int whole, int fractionWidth, int fraction)
{
    return printed([&](char* out, std::size_t size) {
        return std::snprintf(out, size, "%s%0*d.%0*d", prefix, wholeWidth, whole, fractionWidth, fraction);
    });
}

std::string formatPairWithText(const char* prefix, int first, const char* text, int second)
{
    return printed([&](char* out, std::size_t size) {
        return std::snprintf(out, size, "%s%02d %s %02d", prefix, first, text, second);
    });
}

LabelFormat::LabelFormat(std::string_view utf8)
{
    parse(utf8);
}

// Reads the text one character at a time and returns at the first error. Counts and scale are
// added to and not reset, so this must run on a fresh object. After an error the members set so
// far stay, which does no harm because format looks at valid first.
void LabelFormat::parse(std::string_view utf8)
{
    // Wide characters make the reported column count characters instead of UTF-8 bytes.
    const std::wstring text = kelm::String::fromUtf8(utf8.data(), utf8.size()).ToStdWstring();
    bool labelMode = false;
    std::int32_t fractionLetters = 0;

    const auto fail = [this](std::size_t column, const wchar_t* message, wchar_t c) {
        const kelm::String reason = kelm::translate(message).arg(c);
        errorText = kelm::translate(L"Error at column %0: %1.").arg(static_cast<unsigned long long>(column + 1)).arg(reason);
        valid = false;
    };
    const auto unexpected = [&](std::size_t i, wchar_t c) { fail(i, L"Unexpected character '%0'", c); };
    const auto atStartOnly = [&](std::size_t i, wchar_t c) {
        fail(i, L"'%0' may only be placed at the start of the format text", c);
    };
    const auto roundingTwice = [&](std::size_t i, wchar_t c) { fail(i, L"Rounding mode already specified before '%0'", c); };
    const auto fractionTwice = [&](std::size_t i, wchar_t c) {
        fail(i, L"'%0': floating point already specified earlier in the format text", c);
    };

    valid = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const wchar_t upper = upperAscii(c);
        switch (upper) {
        case L'X':
        case L'B':
            if (i != 0)
                return atStartOnly(i, c);
            // The rest of the text is not looked at once one of these letters stands first.
            kind = upper == L'X' ? Hexadecimal : Binary;
            return;
        case L'-':
            if (i != 0)
                return atStartOnly(i, c);
            // A leading "-" asks for a "+" in front of values that are not negative; negative ones
            // get their "-" either way.
            plusSign = true;
            continue;
        case L'V':
            if (i == 0) {
                // A "V" in front turns letters such as "S" and "F", which are time fields
                // otherwise, into label choices. A later "V" without label mode is ignored.
                labelMode = true;
                continue;
            }
            if (labelMode) {
                label = labelOfLetter(upper);
                return;
            }
            continue;
        case L'A':
        case L'C':
        case L'D':
        case L'L':
        case L'N':
        case L'P':
        case L'R':
        case L'U':
            if (!labelMode)
                return unexpected(i, c);
            label = labelOfLetter(upper);
            return;
        case L'F':
            if (labelMode) {
                label = labelOfLetter(upper);
                return;
            }
            kind = TimeDate;
            // Repeating the letter adds precision: the first gives tenths, the second hundredths,
            // and any further one the last payload byte.
            timeFields |= fractionLetters == 0 ? Tenths : fractionLetters == 1 ? Hundredths : LastByte;
            countUp(fractionLetters);
            continue;
        case L'S':
            if (labelMode) {
                label = labelOfLetter(upper);
                return;
            }
            kind = TimeDate;
            timeFields |= Seconds;
            continue;
        case L'H':
            // Upper case: 24 hours; lower case: 12.
            kind = TimeDate;
            // Hours always bring the minutes with them, so "H" alone already writes both.
            timeFields |= (c == L'H' ? Hours24 : Hours12) | Minutes;
            continue;
        case L'M':
            kind = TimeDate;
            timeFields |= Minutes;
            continue;
        case L'Y':
            kind = TimeDate;
            timeFields |= NumericDate;
            continue;
        case L'Z':
            kind = TimeDate;
            timeFields |= MonthNameDate;
            continue;
        case L'9':
        case L'#':
            if (inFraction) {
                if (rounding)
                    return roundingTwice(i, c);
                countUp(fractionDigits);
                // Each fraction digit multiplies scale by ten, so two of them turn 3.14 into 314
                // before the value is split again.
                scale *= 10.0;
                continue;
            }
            countUp(integerDigits);
            if (c == L'9')
                countUp(paddedDigits);
            else {
                countUp(optionalDigits);
                // A "#" counts towards the padding only after a "9": "#9" pads to one digit, "9#"
                // to two.
                if (paddedDigits != 0)
                    countUp(paddedDigits);
            }
            if (rounding)
                scale *= 0.1;
            continue;
        case L'0':
        case L'5':
            if (rounding)
                return roundingTwice(i, c);
            if (inFraction && c == L'0')
                return fractionTwice(i, c);
            // Once set, reals also take the integer form in format, and a second rounding digit or
            // a later "." is an error.
            rounding = true;
            if (inFraction) {
                countUp(fractionDigits);
                scale *= 2.0;
                fractionFactor *= 5;
                continue;
            }
            countUp(integerDigits);
            if (paddedDigits != 0)
                countUp(paddedDigits);
            // The rounding digit sets the step: "0" rounds to tens and "5" to fives, and each "9"
            // or "#" after it makes the step ten times larger.
            scale *= c == L'0' ? 0.1 : 0.2;
            continue;
        case L'.':
            if (inFraction)
                return fractionTwice(i, c);
            if (rounding)
                return roundingTwice(i, c);
            inFraction = true;
            continue;
        default:
            return unexpected(i, c);
        }
    }
}

std::string_view LabelFormat::labelPreview() const noexcept
{
    // The bounds check gives an empty text for a label number without an entry.
    return label < LabelPreviews.size() ? LabelPreviews[label] : std::string_view();
}

std::string LabelFormat::format(const kelm::NumberValue& value) const
{
    if (!valid)
        return formatSignificant(value.toDouble());
    // A label's text is fixed, so the value plays no part in it.
    if (label != 0)
        return std::string(labelPreview());

    switch (kind) {
    case Hexadecimal:
        return printed([bits = integerBits(value)](char* out, std::size_t size) {
            return std::snprintf(out, size, "0x%llx", static_cast<unsigned long long>(bits));
        });
    case Binary: {
        // The type's size sets the number of digits, leading zeros included: a one-byte 5 writes
        // "00000101".
        const std::uint64_t bits = integerBits(value);
        // Sizes past 8 bytes hold no further bits.
        const int size = std::min(kelm::NumberValue::byteSize(value.type()), 8);
        std::string text;
        for (int bit = 8 * size - 1; bit >= 0; --bit)
            text += ((bits >> bit) & 1) != 0 ? '1' : '0';
        return text;
    }
    case TimeDate: {
        // The payload is read as packed bytes from the lowest up: minutes, hours, hundredths of a
        // second, seconds, three date numbers with the month in the middle, and one last byte.
        std::array<int, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<int>((value.payload() >> (8 * i)) & 0xFF);
        const auto spaced = [](int number) {
            return printed([number](char* out, std::size_t size) { return std::snprintf(out, size, "%2d", number); });
        };
        std::string text;
        if ((timeFields & Hours24) != 0)
            text += spaced(bytes[1]) + ":";
        else if ((timeFields & Hours12) != 0)
            text += spaced(bytes[1] % 12 + 1) + ":";
        // Each field writes its separator only if the next one follows. With 14 hours, 5 minutes,
        // 9 seconds and 37 hundredths, "HSFF" writes "14: 5: 9.37"; single digits are padded with
        // a space, not a zero.
        if ((timeFields & Minutes) != 0)
            text += spaced(bytes[0]) + ((timeFields & Seconds) != 0 ? ":" : "");
        if ((timeFields & Seconds) != 0)
            text += spaced(bytes[3]) + ((timeFields & Tenths) != 0 ? "." : "");
        if ((timeFields & Tenths) != 0)
            text += std::to_string(bytes[2] / 10);
        if ((timeFields & Hundredths) != 0)
            text += std::to_string(bytes[2] % 10);
        if ((timeFields & LastByte) != 0)
            text += std::to_string(bytes[7]);
        // Decides whether the date needs a space in front to part it from the time.
        const bool timeShown = (timeFields & 0x3F) != 0;
        if ((timeFields & NumericDate) != 0) {
            text += timeShown ? " " : "";
            text += printed([&bytes](char* out, std::size_t size) {
                return std::snprintf(out, size, "%02d-%02d-%02d", bytes[4], bytes[5], bytes[6]);
            });
        }
        if ((timeFields & MonthNameDate) != 0) {
            // The month byte can be anything from 0 to 255, so it is checked before it is used as
            // an index.
            const char* month = bytes[5] >= 1 && bytes[5] <= 12 ? MonthNames[static_cast<std::size_t>(bytes[5])] : MonthNames[0];
            text += formatPairWithText(timeShown ? " " : "", bytes[4], month, bytes[6]);
        }
        return text;
    }
    default:
        break;
    }

    // The sign is printed as a prefix and the digits come from the magnitude, so rounding treats
    // both signs alike and the sign takes no room from the padding.
    const char* sign = isNegative(value) ? "-" : (plusSign ? "+" : "");
    if (isFloating(value) && !rounding) {
        // Adding 0.5 and truncating rounds half up. With scale 100 and fractionFactor 1, -3.14159
        // becomes 314.659, then 314, which splits into 3 and 14 and writes "-3.14".
        const double scaled = scale * std::fabs(value.toDouble()) + 0.5;
        // Past the signed 32-bit form (NaN and infinities too) the value is written as an
        // invalid format writes it.
        if (!(scaled < 2147483648.0))
            return formatSignificant(value.toDouble());
        const auto d = static_cast<std::int32_t>(scaled);
        const std::int64_t whole = kelm::saturatingCast<std::int64_t>(d / scale);
        // At least 1, so the remainder below never divides by zero.
        const std::int64_t divisor = std::max<std::int64_t>(kelm::saturatingCast<std::int64_t>(scale), 1);
        const std::int64_t fraction = (d % divisor) * fractionFactor;
        return formatPaddedFixed(sign, paddedDigits, static_cast<int>(whole), fractionDigits,
                                 kelm::saturatingCast<int>(static_cast<double>(fraction)));
    }

    // The integer form: rounded to a multiple of the smallest integer step not below 1 / scale.
    const std::uint64_t step = std::max<std::uint64_t>(kelm::saturatingCast<std::uint64_t>(std::ceil(1.0 / scale)), 1);
    // Adding half a step and cutting to a multiple rounds half away from zero. A scale of 0.1
    // gives step 10, so 1237 becomes 1242 and then 1240, and -15 writes as "-20".
    const std::uint64_t magnitude = magnitudeOf(value);
    std::uint64_t m = 0;
    // Close to 2^64 the sum would wrap to a small number, so it stops at the largest value, which
    // is then cut to a multiple of the step.
    if (__builtin_add_overflow(magnitude, step / 2, &m))
        m = std::numeric_limits<std::uint64_t>::max();
    return formatPaddedInteger(sign, paddedDigits, m - m % step);
}

// A precision of 0 or more is used as given, up to 6 decimals. A negative one picks the fewest
// decimals that lose nothing, between 3 and 9.
kelm::String timeSpanText(std::int64_t nanoseconds, int precision)
{
    const TimeSpan span = TimeSpan::fromNanoseconds(nanoseconds);
    int digits = std::min(precision, 6);
    if (precision < 0) {
        digits = 9;
        // Drops a digit for each trailing zero: 123456000 leaves 6 digits, while 500000000 leaves
        // 1, which the minimum raises to 3.
        for (std::int32_t rest = span.nanoseconds; digits > 0 && rest % 10 == 0 && rest != 0; rest /= 10)
            --digits;
        if (span.nanoseconds == 0)
            digits = 0;
        digits = std::max(digits, 3);
    }
    return span.toText(digits);
}

} // namespace vlx
