/*
 * Turns a format text into flags, digit counts and a scale, and later writes values by them. The
 * constructor runs parse(); formatTo() then checks in a fixed order: an invalid format falls back
 * to seven significant digits, a device-information kind gives a text independent of the value,
 * and otherwise the kind picks hexadecimal, binary, time or decimal output. Decimal values pass
 * through a scaled integer, so steps such as 5, 10 or 0.05 share one arithmetic. sampleText()
 * builds a specimen from the same fields.
 */
#include "gauges/setup_numberformat.h"

#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// snprintf of integers and texts only, whose output no locale changes.
template <typename... Args>
void appendf(std::string& out, const char* format, Args... args)
{
    // The first call only measures. The second needs one byte more for the terminating zero, which
    // the last resize cuts off again. An error or an empty result leaves out untouched.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::snprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args...);
    out.resize(start + static_cast<std::size_t>(length));
}

// A value rounded half away from zero at the scaled step, as the display's 32-bit integer:
// beyond the range it saturates instead of overflowing; NaN counts as 0.
std::int64_t scaledMagnitude(double scale, double value)
{
    // The sign is dropped here and put back by decimalText(). At scale 10, 2.34 becomes 23.4 + 0.5
    // = 23.9 and is cut to 23.
    const double scaled = scale * std::fabs(value) + 0.5;
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::trunc(scaled));
}

std::int64_t wholeNumber(double value)
{
    if (!(value == value))
        return 0;
    // Below the 64-bit limit of about 9.22e18, so that llround() cannot overflow on huge or
    // infinite values.
    const double limit = 9.0e18;
    return static_cast<std::int64_t>(std::llround(std::clamp(value, -limit, limit)));
}

// The length of the UTF-8 sequence starting with lead (1 for stray bytes).
std::size_t sequenceLength(unsigned char lead)
{
    // 0xC3 gives 2 and 0xE2 gives 3; continuation bytes (0x80 to 0xBF) and bytes from 0xF8 upwards
    // count as single stray bytes.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::string trimmedLower(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    std::string result = text.substr(first, last - first);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The device-information kind of a letter after a leading 'v' (0: not a device letter).
std::uint8_t deviceLetterKind(char c)
{
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'l': return 3;
    case 'd': return 4;
    case 'n': return 5;
    case 'u': return 7;
    case 'r': return 8;
    case 'c': return 9;
    case 'a': return 10;
    case 'p': return 11;
    case 'g': return 16;
    default: return 0;
    }
}

} // namespace

NumberFormat::NumberFormat(const char* text, const Setup* setup) : m_setup(setup)
{
    parse(text != nullptr ? std::string(text) : std::string());
}

void NumberFormat::fail(std::size_t column, const kelm::String& message)
{
    m_valid = false;
    m_errorText = kelm::translate(L"Error at column %0: %1.").arg(static_cast<std::uint64_t>(column)).arg(message);
}

void NumberFormat::parse(const std::string& text)
{
    m_valid = true;
    const std::string probe = trimmedLower(text);
    // These two are matched as whole texts, ignoring case and surrounding blanks. The loop below
    // ends at the first device letter after a leading v, so it would stop at the n and could not
    // tell vnc from vn.
    if (probe == "vn") {
        m_deviceInfoKind = NetworkInfo;
        return;
    }
    if (probe == "vnc") {
        m_deviceInfoKind = NetworkClientInfo;
        return;
    }

    bool rounding = false;
    bool leadingV = false;
    std::size_t column = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++column;
        // A sequence cut off by the end of the text is shortened to what is left, so the read
        // stays inside. column counts characters, not bytes, for the error message.
        const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const kelm::String character = kelm::String::fromUtf8(text.data() + at, length);
        const char c = length == 1 ? text[at] : '\0';
        at += length;

        const auto unexpected = [&] { fail(column, kelm::translate(L"Unexpected character '%0'").arg(character)); };
        const auto notAtStart = [&] {
            fail(column, kelm::translate(L"'%0' may only be placed at the start of the format text").arg(character));
        };
        const auto roundingGiven = [&] {
            fail(column, kelm::translate(L"Rounding mode already specified before '%0'").arg(character));
        };
        const auto pointGiven = [&] {
            fail(column,
                 kelm::translate(L"'%0': floating point already specified earlier in the format text").arg(character));
        };
        const auto device = [&](std::uint8_t kind) {
            // The first device letter decides and the rest of the text is not read: vl99 is kind
            // 3.
            m_deviceInfoKind = kind;
            m_valid = true;
        };

        switch (c) {
        case '#':
        case '9':
            if (!m_pointSeen) {
                ++m_integerPlaces;
                // Minimum digits count from the first 9 onwards: #9# gives 2, ## gives 0.
                if (c == '9' || m_minDigits != 0)
                    ++m_minDigits;
                // Places after a 5 widen the step tenfold. For 5# the factors are 0.2 * 0.1 =
                // 0.02, so 130 becomes 2.6 + 0.5, is cut to 3 and shown as 150.
                if (rounding)
                    m_scale *= 0.1;
            } else if (rounding) {
                return roundingGiven();
            } else {
                ++m_decimals;
                m_scale *= 10.0;
            }
            break;
        case '0':
            if (rounding)
                return roundingGiven();
            if (m_pointSeen)
                return pointGiven();
            ++m_integerPlaces;
            if (m_minDigits != 0)
                ++m_minDigits;
            // Each 0 rounds to one more power of ten. With scale 0.1, 47 becomes 4.7 + 0.5, is cut
            // to 5 and shown as 50.
            m_scale *= 0.1;
            break;
        case '5':
            if (rounding)
                return roundingGiven();
            // After a 5, a 0, another 5, a point or a further decimal place is refused.
            rounding = true;
            if (!m_pointSeen) {
                ++m_integerPlaces;
                if (m_minDigits != 0)
                    ++m_minDigits;
                m_scale *= 0.2;
            } else {
                // Steps of five in the last decimal. For #.#5 the scale is 10 * 2 = 20 and each
                // unit of the remainder is worth 5 hundredths, so 1.23 becomes 25, splits into 1
                // and 5 * 5, and is shown as 1.25.
                ++m_decimals;
                m_scale *= 2.0;
                m_fractionMultiplier *= 5;
            }
            break;
        case '.':
            if (m_pointSeen)
                return pointGiven();
            // A scale below 1 means a 0 has already asked for steps of ten or more, which cannot
            // be combined with decimals.
            if (rounding || m_scale < 1.0)
                return roundingGiven();
            m_pointSeen = true;
            break;
        case '-':
            if (column != 1)
                return notAtStart();
            m_showPlus = true;
            break;
        case 'b':
        case 'B':
            if (column != 1)
                return notAtStart();
            // The rest of the text is not read, so anything may follow the letter; x in the first
            // column works alike.
            m_kind = Binary;
            return;
        case 'x':
        case 'X':
            if (leadingV)
                return device(SetupVersionInfo);
            if (column == 1) {
                m_kind = Hexadecimal;
                return;
            }
            m_valid = false;
            return;
        case 'v':
        case 'V':
            // A leading v stays in force for the whole text, so v#l is still kind 3. A second v
            // picks the kind by its case: vv is 1, vV is 13.
            if (column == 1)
                leadingV = true;
            else if (leadingV)
                return device(c == 'v' ? 1 : 13);
            break;
        case 'H':
            // Hours bring the minutes with them, so H alone shows hours and minutes and a
            // following m changes nothing.
            m_timeFlags |= Hours24 | Minutes;
            m_kind = Time;
            break;
        case 'h':
            m_timeFlags |= Hours12 | Minutes;
            m_kind = Time;
            break;
        case 'm':
        case 'M':
            m_kind = Time;
            m_timeFlags |= (m_timeFlags & (Hours24 | Hours12)) != 0 ? Minutes : TotalMinutes;
            break;
        case 's':
        case 'S':
            if (leadingV)
                return device(2);
            m_kind = Time;
            // A capital S counts total seconds unless minutes within the hour are already on: S is
            // the total, HS the seconds within the minute.
            m_timeFlags |= (c == 's' || (m_timeFlags & Minutes) != 0) ? Seconds : TotalSeconds;
            break;
        case 'f':
        case 'F':
            if (leadingV)
                return device(6);
            m_kind = Time;
            // Each further f adds a digit: f, ff and fff give tenths, hundredths and thousandths,
            // and more change nothing.
            if ((m_timeFlags & Hundredths) != 0)
                m_timeFlags |= Thousandths;
            else if ((m_timeFlags & Tenths) != 0)
                m_timeFlags |= Hundredths;
            else
                m_timeFlags |= Tenths;
            break;
        case 'y':
        case 'Y':
            m_timeFlags |= DateNumeric;
            m_kind = Time;
            break;
        case 'z':
        case 'Z':
            if (leadingV)
                return device(SetupNameInfo);
            m_timeFlags |= DateText;
            m_kind = Time;
            break;
        case 'w':
        case 'W':
            if (leadingV)
                return device(12);
            m_valid = false;
            return;
        default:
            if (const std::uint8_t kind = deviceLetterKind(c); kind != 0) {
                if (leadingV)
                    return device(kind);
            }
            return unexpected();
        }
    }
}

std::string NumberFormat::deviceInfoText(std::uint8_t kind, const Setup* setup)
{
    // A null setup, or one that is not a SetupModel, leaves model null, and the two texts taken
    // from the setup become a question mark.
    const auto* model = dynamic_cast<const SetupModel*>(setup);
    switch (kind) {
    case 1: return "Version x.xx";
    case 2: return "Serial number 25xxx";
    case 3: return "Logging status";
    case 4: return "CANDrv x.xx";
    case 5: return "Network 255.255.255.255";
    case 6: return "FRAM OK";
    case 7: return "Used: 0 Hrs";
    case 8: return "Reset Count: XXXXXX";
    case 9: return "Current File Name";
    case 10: return "fps:20";
    case 11: return "CPU:396 MHz, BUS:132 MHz";
    case 12: return "Boot version XX.xx";
    case 13: return "XXvXX";
    case SetupVersionInfo: return model != nullptr ? model->setupVersionText() : std::string("?");
    case SetupNameInfo: return model != nullptr ? model->setupName() : std::string("?");
    case 16: return "PCB SN: 12345";
    case NetworkClientInfo: return "NET NO CLIENT";
    default: return "Bad label format";
    }
}

std::string NumberFormat::decimalText(double value, std::int32_t minDigits) const
{
    // Below 0 keeps its sign even when it rounds to 0, as the display shows it.
    const char* sign = value < 0.0 ? "-" : (m_showPlus ? "+" : "");
    const std::int64_t c = scaledMagnitude(m_scale, value);
    std::string out;
    if (m_pointSeen) {
        // The scaled magnitude stops at 2147483647, so a format with two decimals stops at
        // 21474836.47.
        const std::int64_t step = std::max<std::int64_t>(1, wholeNumber(m_scale));
        const long long integer = c / step;
        const long long fraction = (c % step) * m_fractionMultiplier;
        appendf(out, "%s%0*lld.%0*lld", sign, minDigits, integer, m_decimals, fraction);
    } else {
        // Dividing by the scale undoes the coarse step: 3 / 0.2 = 15. The result is rounded again
        // because factors such as 0.2 and 0.1 are inexact.
        const long long shown = m_scale > 0.0 ? wholeNumber(static_cast<double>(c) / m_scale) : 0;
        appendf(out, "%s%0*lld", sign, minDigits, shown);
    }
    return out;
}

std::string NumberFormat::timeText(std::uint64_t record) const
{
    // The record holds one byte per field, the index counting from the lowest byte.
    const auto byte = [record](int index) { return static_cast<int>((record >> (8 * index)) & 0xFF); };
    int hours = byte(RecordHours);
    const int minutes = byte(RecordMinutes);
    const int seconds = byte(RecordSeconds);
    const int hundredths = byte(RecordHundredths);

    std::string out;
    if ((hours & NegativeTimeBit) != 0) {
        out += '-';
        // The sign bit shares the hours byte and must be off before the hours are printed or added
        // into totals.
        hours &= ~NegativeTimeBit;
    } else if (m_showPlus) {
        out += '+';
    }
    if ((m_timeFlags & Hours24) != 0) {
        appendf(out, "%02d:", hours);
    } else if ((m_timeFlags & Hours12) != 0) {
        // 0 becomes 12, 12 stays and 13 becomes 1.
        const int shown = hours > 12 ? hours - 12 : (hours == 0 ? 12 : hours);
        appendf(out, "%2d:", shown);
    }
    const char* afterMinutes = (m_timeFlags & Seconds) != 0 ? ":" : "";
    const char* afterSeconds = (m_timeFlags & Tenths) != 0 ? "." : "";
    if ((m_timeFlags & Minutes) != 0)
        appendf(out, "%02d%s", minutes, afterMinutes);
    if ((m_timeFlags & TotalMinutes) != 0)
        appendf(out, "%d%s", hours * 60 + minutes, afterMinutes);
    if ((m_timeFlags & Seconds) != 0)
        appendf(out, "%02d%s", seconds, afterSeconds);
    // 1 hour, 2 minutes and 3 seconds give 3600 + 120 + 3 = 3723.
    if ((m_timeFlags & TotalSeconds) != 0)
        appendf(out, "%d%s", hours * 3600 + minutes * 60 + seconds, afterSeconds);
    // Tenths and hundredths are the two digits of one byte (47 prints 4, then 7); the thousandths
    // come from a byte of their own.
    if ((m_timeFlags & Tenths) != 0)
        appendf(out, "%d", hundredths / 10);
    if ((m_timeFlags & Hundredths) != 0)
        appendf(out, "%d", hundredths % 10);
    if ((m_timeFlags & Thousandths) != 0)
        appendf(out, "%d", byte(RecordMillisecond));
    const char* dateGap = (m_timeFlags & ClockFields) != 0 ? " " : "";
    if ((m_timeFlags & DateNumeric) != 0)
        appendf(out, "%s%02d-%02d-%02d", dateGap, byte(RecordDay), byte(RecordMonth), byte(RecordYear));
    if ((m_timeFlags & DateText) != 0) {
        const int month = byte(RecordMonth);
        // A month outside 1 to 12 must not index the table, so it prints question marks.
        const char* name = month >= 1 && month <= 12 ? MonthNames[month - 1] : "???";
        appendf(out, "%s%02d %s %02d", dateGap, byte(RecordDay), name, byte(RecordYear));
    }
    return out;
}

void NumberFormat::formatTo(std::string& out, double value) const
{
    out.clear();
    if (!m_valid) {
        // "%.7g" in the "C" locale whatever the process locale is.
        char buffer[64];
        const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
        out.assign(buffer, end.ptr);
        return;
    }
    if (m_deviceInfoKind != 0) {
        out = deviceInfoText(m_deviceInfoKind, m_setup);
        return;
    }
    switch (m_kind) {
    case Hexadecimal: {
        // 255.9 gives 0xff and -1 gives 0xffffffff. NaN becomes 0 and large values stop at the
        // 32-bit limits, since casting them unclamped would be undefined.
        const double whole = std::trunc(value);
        const double clamped = whole == whole ? std::clamp(whole, -2147483648.0, 2147483647.0) : 0.0;
        appendf(out, "0x%x", static_cast<unsigned>(static_cast<std::int32_t>(clamped)));
        return;
    }
    case Binary:
        out = "BINARY";
        return;
    case Time:
        // The double is only a container: its 64 bits are the record, so arithmetic on a time
        // value before this point would destroy it.
        out = timeText(std::bit_cast<std::uint64_t>(value));
        return;
    default:
        out = decimalText(value, m_minDigits);
        return;
    }
}

kelm::String NumberFormat::format(double value) const
{
    std::string out;
    formatTo(out, value);
    return kelm::String::fromUtf8(out);
}

std::string NumberFormat::buildSample() const
{
    if (m_deviceInfoKind != 0)
        return deviceInfoText(m_deviceInfoKind, m_setup);
    switch (m_kind) {
    case Hexadecimal: return "0x0";
    case Binary: return "BINARY";
    case Time: break;
    // Every integer place is filled here, not just the minimum digits: ##.# gives 00.0.
    default: return decimalText(0.0, m_integerPlaces);
    }
    std::string out = m_showPlus ? "+" : "";
    if ((m_timeFlags & Hours24) != 0)
        out += "24:";
    else if ((m_timeFlags & Hours12) != 0)
        out += "12:";
    const char* afterMinutes = (m_timeFlags & Seconds) != 0 ? ":" : "";
    const char* afterSeconds = (m_timeFlags & Tenths) != 0 ? "." : "";
    if ((m_timeFlags & Minutes) != 0)
        out += std::string("mm") + afterMinutes;
    if ((m_timeFlags & TotalMinutes) != 0)
        out += std::string("mm") + afterMinutes;
    if ((m_timeFlags & Seconds) != 0)
        out += std::string("ss") + afterSeconds;
    if ((m_timeFlags & TotalSeconds) != 0)
        out += std::string("SS") + afterSeconds;
    for (const std::uint32_t flag : {Tenths, Hundredths, Thousandths}) {
        if ((m_timeFlags & flag) != 0)
            out += 'f';
    }
    if ((m_timeFlags & DateNumeric) != 0)
        out += " 01-01-09";
    if ((m_timeFlags & DateText) != 0)
        out += " 01 Jan 09";
    return out;
}

std::string NumberFormat::sampleText() const
{
    // A standard exception raised while building turns into a fixed text, so the caller still gets
    // something to show.
    try {
        return buildSample();
    } catch (const std::exception&) {
        return "CHECK FORMAT";
    }
}
