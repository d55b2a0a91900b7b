// The setup's format texts for displayed numbers ("###.##", "##0", "x", "HH:mm:ss", "VV",
// ...), parsed once when a gauge or channel loads, and the display texts made from them:
// decimal numbers with rounding steps, hexadecimal words, clock times and dates, and the
// display-information texts that format texts beginning with 'V' select.
#pragma once

#include "base/vzve9_clocktime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vzve9 {

class ValueFormat
{
public:
    // Every text made here fits 29 characters and its terminating zero.
    static constexpr std::size_t TextBytes = 30;

    enum Kind : std::uint16_t
    {
        Decimal = 1,
        HexLower = 2,
        HexUpper = 3,
        Binary = 4,
        Time = 5,
        LabelNumber = 6,
    };

    // Which clock parts a time text shows.
    enum TimeFlag : std::uint16_t
    {
        Hours24 = 0x0001,
        Hours12 = 0x0002,
        Minutes = 0x0004,
        Seconds = 0x0008,
        Tenths = 0x0010,
        Hundredths = 0x0020,
        DayMonthYear = 0x0040,
        DateMonthName = 0x0080,
        Thousandths = 0x0100,
        MinutesUnpadded = 0x0200,
        TotalSeconds = 0x0400,
        TotalMinutes = 0x0800,
    };

    // The display-information texts a label type selects.
    enum LabelType : std::uint8_t
    {
        NoLabel = 0,
        VersionLabel = 1,
        SerialNumber = 2,
        LoggingSupported = 3,
        IntegratedCan = 4,
        NoEthernet = 5,
        FramSize = 6,
        HoursUsed = 7,
        ResetCount = 8,
        SetupFileName = 9,
        FramesPerSecond = 10,
        ClockSpeeds = 11,
        BootVersion = 12,
        BareVersion = 13,
        SetupVersion = 14,
        SetupName = 15,
    };

    // Label type 0, then the text parsed; what an invalid text set up to its failure is kept.
    void init(std::string_view text) noexcept;
    void init(const char* text) noexcept;
    // Every field but the label type back to its initial value, then the text read up to its
    // end or its first zero byte. False at an invalid character, with the fields as the
    // characters before it left them. An empty or null text is a plain decimal integer.
    bool parse(std::string_view text) noexcept;
    bool parse(const char* text) noexcept;

    // The number's text, or with a label type its display-information text, into destination
    // (TextBytes). Kinds without a number text (time, label) leave destination unchanged.
    void formatNumber(char* destination, double value) const noexcept;
    // The time text of kind 5 into destination (TextBytes); other kinds leave it unchanged.
    // A negative duration (bit 7 of the hours) is shown with "-" and the bit is cleared in time.
    void formatTime(char* destination, ClockTime& time) const noexcept;

    std::uint16_t kind = Decimal;
    double scale = 1.0;   // applied before rounding to an integer
    bool decimalPoint = false;
    bool plusSign = false;
    std::uint16_t width = 0;   // least digits of the integer part, zero padded
    std::uint16_t decimals = 0;
    std::uint16_t step = 1;   // multiplier of the fraction digits: 5 for a '5' rounding digit
    std::uint16_t integerDigits = 0;
    std::uint16_t timeFlags = 0;
    std::uint8_t labelType = NoLabel;

private:
    void formatDecimal(char* destination, double value) const noexcept;
    void formatHex(char* destination, double value) const noexcept;
    void formatLabel(char* destination, double value) const noexcept;
};

}   // namespace vzve9
