#include "channels/vzve9_valueformat.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_retained.h"
#include "channels/vzve9_setupidentity.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vzve9 {

namespace {

// Facts of the unit as the plug-in models it.
constexpr const char* FirmwareVersionText = "10x43";
constexpr int UnitSerialNumber = 0;
constexpr int BusClockMHz = 132000000 / 1000000;
constexpr int CpuClockMHz = 3 * BusClockMHz;
// Retained words: minutes in use and the reset count.
constexpr std::uint32_t MinutesUsedWord = 0;
constexpr std::uint32_t ResetCountWord = 4;

// Below this the scale has lost every digit: the number cannot be shown.
constexpr double SmallestScale = 1e-7;
// Absorbs the error of dividing back by a scale that is not a power of two.
constexpr double RoundingSlack = 0.00001;

constexpr std::uint16_t HoursFlags = ValueFormat::Hours24 | ValueFormat::Hours12;
// Any of these before a date puts a space between the time and the date.
constexpr std::uint16_t TimeOfDayFlags = 0x003F;
constexpr std::uint8_t NegativeHours = 0x80;

constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Every text is cut to TextBytes with its zero; cutting a long one is the intended outcome.
[[gnu::format(printf, 2, 3)]] void print(char* destination, const char* format, ...) noexcept
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(destination, ValueFormat::TextBytes, format, arguments);
    va_end(arguments);
}

// Appends piece to the text in destination, which never grows past TextBytes with its zero.
void append(char* destination, const char* piece) noexcept
{
    const std::size_t used = ::strnlen(destination, ValueFormat::TextBytes - 1);
    const std::size_t room = ValueFormat::TextBytes - 1 - used;
    const std::size_t length = ::strnlen(piece, room);
    std::memcpy(destination + used, piece, length);
    destination[used + length] = '\0';
}

bool isVModeLetter(char c) noexcept
{
    return c == 'V' || c == 'v';
}

}   // namespace

void ValueFormat::init(std::string_view text) noexcept
{
    labelType = NoLabel;
    parse(text);
}

void ValueFormat::init(const char* text) noexcept
{
    init(text ? std::string_view(text) : std::string_view());
}

bool ValueFormat::parse(const char* text) noexcept
{
    return parse(text ? std::string_view(text) : std::string_view());
}

bool ValueFormat::parse(std::string_view text) noexcept
{
    const std::uint8_t keptLabel = labelType;
    *this = ValueFormat{};
    labelType = keptLabel;

    const bool vMode = !text.empty() && isVModeLetter(text[0]);
    int fives = 0;
    int fractionFlags = 0;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        const bool first = i == 0;
        if (static_cast<unsigned char>(c) < '#' || static_cast<unsigned char>(c) > 'z')
            continue;
        switch (c) {
        case '-':
            if (!first)
                return false;
            plusSign = true;
            break;
        case '.':
            if (decimalPoint || fives != 0)
                return false;
            decimalPoint = true;
            break;
        case '#':
        case '9':
            if (decimalPoint) {
                if (fives != 0)
                    return false;
                ++decimals;
                scale *= 10.0;
            } else {
                ++integerDigits;
                // A '9' forces its digit; a '#' only counts once a forced digit came before.
                if (c == '9' || width != 0)
                    ++width;
                if (fives != 0)
                    scale *= 0.1;
            }
            break;
        case '0':
            if (fives != 0 || decimalPoint)
                return false;
            ++integerDigits;
            if (width != 0)
                ++width;
            scale *= 0.1;
            break;
        case '5':
            if (fives >= 2)
                return false;
            ++fives;
            if (decimalPoint) {
                scale *= 2.0;
                ++decimals;
                step = static_cast<std::uint16_t>(step * 5);
            } else {
                ++integerDigits;
                if (width != 0)
                    ++width;
                scale *= 0.2;
            }
            break;
        case 'x':
        case 'X':
            if (vMode) {
                labelType = SetupVersion;
                return true;
            }
            if (!first)
                return false;
            kind = c == 'x' ? HexLower : HexUpper;
            return true;
        case 'b':
        case 'B':
            if (!first)
                return false;
            kind = Binary;
            return true;
        case 'V':
        case 'v':
            if (first || !vMode)
                break;
            labelType = c == 'v' ? VersionLabel : BareVersion;
            return true;
        case 'H':
            kind = Time;
            timeFlags |= Hours24;
            break;
        case 'h':
            kind = Time;
            timeFlags |= Hours12;
            break;
        case 'm':
            kind = Time;
            timeFlags |= Minutes;
            break;
        case 'M':
            kind = Time;
            timeFlags |= (timeFlags & HoursFlags) != 0 ? Minutes : TotalMinutes;
            break;
        case 's':
        case 'S':
            if (vMode) {
                labelType = SerialNumber;
                return true;
            }
            kind = Time;
            if (c == 's')
                timeFlags |= Seconds;
            else
                timeFlags |= (timeFlags & (Minutes | MinutesUnpadded)) != 0 ? Seconds : TotalSeconds;
            break;
        case 'F':
        case 'f':
            if (vMode) {
                labelType = FramSize;
                return true;
            }
            kind = Time;
            if (fractionFlags < 3) {
                constexpr std::uint16_t InTurn[] = {Tenths, Hundredths, Thousandths};
                timeFlags |= InTurn[fractionFlags++];
            }
            break;
        case '*':
            kind = Time;
            timeFlags |= MinutesUnpadded;
            break;
        case 'Y':
        case 'y':
            kind = Time;
            timeFlags |= DayMonthYear;
            break;
        case 'Z':
        case 'z':
            if (vMode) {
                labelType = SetupName;
                return true;
            }
            kind = Time;
            timeFlags |= DateMonthName;
            break;
        case 'A':
        case 'a':
            if (!vMode)
                return false;
            labelType = FramesPerSecond;
            kind = LabelNumber;
            return true;
        case 'C':
        case 'c':
        case 'D':
        case 'd':
        case 'L':
        case 'l':
        case 'N':
        case 'n':
        case 'P':
        case 'p':
        case 'R':
        case 'r':
        case 'U':
        case 'u':
        case 'W':
        case 'w': {
            if (!vMode)
                return false;
            switch (c | 0x20) {
            case 'c': labelType = SetupFileName; break;
            case 'd': labelType = IntegratedCan; break;
            case 'l': labelType = LoggingSupported; break;
            case 'n': labelType = NoEthernet; break;
            case 'p': labelType = ClockSpeeds; break;
            case 'r': labelType = ResetCount; break;
            case 'u': labelType = HoursUsed; break;
            default: labelType = BootVersion; break;
            }
            return true;
        }
        default:
            break;
        }
    }
    return true;
}

void ValueFormat::formatNumber(char* destination, double value) const noexcept
{
    if (labelType != NoLabel) {
        formatLabel(destination, value);
        return;
    }
    switch (kind) {
    case Decimal:
        formatDecimal(destination, value);
        break;
    case HexLower:
    case HexUpper:
        formatHex(destination, value);
        break;
    case Binary:
        print(destination, "BINARY");
        break;
    default:
        break;
    }
}

void ValueFormat::formatDecimal(char* destination, double value) const noexcept
{
    if (std::fabs(scale) < SmallestScale) {
        print(destination, "%s", scale < 0 ? "-inf" : "+inf");
        return;
    }
    const double e = scale * std::fabs(value) + 0.5;
    if (std::isnan(e)) {
        print(destination, "NaN");
        return;
    }
    const char* sign = value < 0 ? "-" : plusSign ? "+" : "";
    if (decimalPoint) {
        const long long n = truncateSaturating<long long>(e);
        const long long whole = truncateSaturating<long long>(static_cast<double>(n) / scale + RoundingSlack);
        // A scale below 1 with a point ("0.") leaves no fraction unit: no fraction digits to show.
        const long long unit = truncateSaturating<long long>(scale);
        const long long frac =
            unit == 0 ? 0 : truncateSaturating<long long>(static_cast<double>(n % unit) * step + RoundingSlack);
        print(destination, "%s%0*lld.%0*lld", sign, static_cast<int>(width), whole,
                      static_cast<int>(decimals), frac);
    } else {
        const long v = truncateSaturating<std::int32_t>(std::trunc(e) / scale + RoundingSlack);
        print(destination, "%s%0*ld", sign, static_cast<int>(width), v);
    }
}

void ValueFormat::formatHex(char* destination, double value) const noexcept
{
    const auto u = static_cast<std::uint32_t>(truncateSaturating<std::int64_t>(value));
    if (u < 0x10000) {
        if (kind == HexUpper)
            print(destination, "0x%.4X", static_cast<unsigned>(u));
        else
            print(destination, "0x%.4x", static_cast<unsigned>(u));
        return;
    }
    // The low half comes from the value as a 32-bit integer, which saturates where the
    // 64-bit conversion wraps.
    const unsigned high = u >> 16;
    const unsigned low = static_cast<std::uint32_t>(truncateSaturating<std::int32_t>(value)) & 0xFFFF;
    if (kind == HexUpper)
        print(destination, "0x%.4X%.4X", high, low);
    else
        print(destination, "0x%.4x%.4x", high, low);
}

void ValueFormat::formatLabel(char* destination, double value) const noexcept
{
    switch (labelType) {
    case VersionLabel:
        print(destination, "Version: %s", FirmwareVersionText);
        break;
    case SerialNumber:
        print(destination, "Serial number: %d", UnitSerialNumber);
        break;
    case LoggingSupported:
        print(destination, "Logging supported");
        break;
    case IntegratedCan:
        print(destination, "Integrated CAN");
        break;
    case NoEthernet:
        print(destination, "No Ethernet");
        break;
    case FramSize:
        print(destination, "FRAM 256Kb");
        break;
    case HoursUsed:
        print(destination, "Used: %d hrs", static_cast<int>(retainedRead(MinutesUsedWord) / 60));
        break;
    case ResetCount:
        print(destination, "Reset Count: %d", static_cast<int>(retainedRead(ResetCountWord)));
        break;
    case SetupFileName:
        print(destination, "%.23s", setupFileName());
        break;
    case FramesPerSecond:
        print(destination, "fps:%0.0f", value);
        break;
    case ClockSpeeds:
        print(destination, "CPU:%d MHz, BUS:%d MHz", CpuClockMHz, BusClockMHz);
        break;
    case BootVersion:
        print(destination, "Boot version: -- --");
        break;
    case BareVersion:
        print(destination, "%s", FirmwareVersionText);
        break;
    case SetupVersion: {
        const std::uint32_t minor = setupVersionMinor();
        print(destination, "%d%c%03d", static_cast<int>(setupVersionMajor()),
                      static_cast<char>(minor >> 24), static_cast<int>(minor & 0x3FF));
        break;
    }
    case SetupName:
        print(destination, "%.8s", reinterpret_cast<const char*>(vzve9::setupName()));
        break;
    default:
        print(destination, "Bad version label type");
        break;
    }
}

void ValueFormat::formatTime(char* destination, ClockTime& time) const noexcept
{
    if (kind != Time)
        return;
    destination[0] = '\0';
    char piece[TextBytes];
    const auto separator = [this](std::uint16_t flag, const char* text) { return (timeFlags & flag) != 0 ? text : ""; };

    if ((time.hours & NegativeHours) != 0) {
        time.hours = static_cast<std::uint8_t>(time.hours & ~NegativeHours);
        append(destination, "-");
    } else if (plusSign) {
        append(destination, "+");
    }
    const int hours = time.hours;
    const int minutes = time.minutes;
    const int seconds = time.seconds;

    if ((timeFlags & Hours24) != 0) {
        print(piece, "%02d%s", hours, separator(Minutes, ":"));
        append(destination, piece);
    } else if ((timeFlags & Hours12) != 0) {
        const int clockHours = hours > 12 ? hours - 12 : hours == 0 ? 12 : hours;
        print(piece, "%d%s", clockHours, separator(Minutes, ":"));
        append(destination, piece);
    }
    if ((timeFlags & Minutes) != 0) {
        print(piece, "%02d%s", minutes, separator(Seconds, ":"));
        append(destination, piece);
    }
    if ((timeFlags & MinutesUnpadded) != 0) {
        print(piece, "%d%s", minutes, separator(Seconds, ":"));
        append(destination, piece);
    }
    if ((timeFlags & TotalMinutes) != 0) {
        print(piece, "%d%s", minutes + 60 * hours, separator(Seconds, ":"));
        append(destination, piece);
    }
    if ((timeFlags & Seconds) != 0) {
        print(piece, "%02d%s", seconds, separator(Tenths, "."));
        append(destination, piece);
    }
    if ((timeFlags & TotalSeconds) != 0) {
        print(piece, "%d%s", seconds + 60 * minutes + 3600 * hours, separator(Tenths, "."));
        append(destination, piece);
    }
    if ((timeFlags & Tenths) != 0) {
        print(piece, "%d", time.hundredths / 10);
        append(destination, piece);
    }
    if ((timeFlags & Hundredths) != 0) {
        print(piece, "%d", time.hundredths % 10);
        append(destination, piece);
    }
    if ((timeFlags & Thousandths) != 0) {
        print(piece, "%d", time.millisecondDigit);
        append(destination, piece);
    }
    const char* dateSpace = (timeFlags & TimeOfDayFlags) != 0 ? " " : "";
    if ((timeFlags & DayMonthYear) != 0) {
        print(piece, "%s%02d-%02d-%02d", dateSpace, time.day, time.month, time.year);
        append(destination, piece);
    }
    if ((timeFlags & DateMonthName) != 0) {
        const char* month = time.month >= 1 && time.month <= 12 ? MonthNames[time.month - 1] : "???";
        print(piece, "%s%02d %s %02d", dateSpace, time.day, month, time.year);
        append(destination, piece);
    }
}

}   // namespace vzve9
