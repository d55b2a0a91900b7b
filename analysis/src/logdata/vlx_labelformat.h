// Format texts of channel values: a picture of digit places ("99.9", "-#.##", "#0"), or a
// letter for hexadecimal ("X"), binary ("B"), time and date fields packed in the value's bytes
// ("HMS", "Z"), or "V" and a letter for the preview text of a display's system label. The
// narrow number texts they are written with, and the precision rule of time-span texts.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

// The parsed form of one format text. Texts come from sensor items and log files: any bytes
// parse to a valid format or to an error text, and every value formats without fault.
struct LabelFormat
{
    static constexpr std::int32_t Decimal = 1;
    static constexpr std::int32_t Hexadecimal = 2;
    static constexpr std::int32_t Binary = 3;
    static constexpr std::int32_t TimeDate = 5;

    // Bits of timeFields.
    static constexpr std::uint32_t Hours24 = 1u << 0;
    static constexpr std::uint32_t Hours12 = 1u << 1;
    static constexpr std::uint32_t Minutes = 1u << 2;
    static constexpr std::uint32_t Seconds = 1u << 3;
    static constexpr std::uint32_t Tenths = 1u << 4;
    static constexpr std::uint32_t Hundredths = 1u << 5;
    static constexpr std::uint32_t NumericDate = 1u << 6;
    static constexpr std::uint32_t MonthNameDate = 1u << 7;
    static constexpr std::uint32_t LastByte = 1u << 8;

    std::int32_t kind = Decimal;
    double scale = 1.0;               // the value is multiplied by it before rounding to an integer
    bool inFraction = false;          // a "." has been read
    bool plusSign = false;            // positive values get a "+"
    std::int32_t paddedDigits = 0;    // the integer part is padded with zeros to this width
    std::int32_t fractionDigits = 0;  // the fraction is padded with zeros to this width
    std::int32_t fractionFactor = 1;  // multiplies the fraction before it is written
    std::int32_t optionalDigits = 0;  // "#" places of the integer part
    std::int32_t integerDigits = 0;   // digit places of the integer part
    std::uint32_t timeFields = 0;
    std::uint8_t label = 0;           // 0: none; else the preview kind, 1 to 11
    bool valid = false;
    bool rounding = false;            // a rounding digit ("0" or "5") has been read
    kelm::String errorText;           // "Error at column %0: %1." when the text does not parse

    LabelFormat() = default;
    // Parses the UTF-8 text (invalid sequences as the text decoder reads them); an empty text
    // is valid.
    explicit LabelFormat(std::string_view utf8);

    // The value as UTF-8 text: "%.7g" when the text did not parse, the label's preview text,
    // else by kind.
    std::string format(const kelm::NumberValue& value) const;
    // The preview text of the label, empty without one.
    std::string_view labelPreview() const noexcept;

private:
    void parse(std::string_view utf8);
};

// The narrow texts of the label formats, printed in the classic "C" locale whatever the
// process's one. prefix is "-", "+" or empty.
// "%.7g".
std::string formatSignificant(double value);
// "%s%0*lld", and its unsigned form "%s%0*llu" for magnitudes at or above 2^63.
std::string formatPaddedInteger(const char* prefix, int width, std::int64_t value);
std::string formatPaddedInteger(const char* prefix, int width, std::uint64_t value);
// "%s%0*d.%0*d".
std::string formatPaddedFixed(const char* prefix, int wholeWidth, int whole, int fractionWidth, int fraction);
// "%s%02d %s %02d".
std::string formatPairWithText(const char* prefix, int first, const char* text, int second);

// A time span with its fraction digits: a precision below 0 takes as many as the nanoseconds
// need without trailing zeros, at least 3; otherwise the precision, at most 6.
kelm::String timeSpanText(std::int64_t nanoseconds, int precision);

} // namespace vlx
