// A number format text as the display reads it: digits, rounding steps, hexadecimal, binary,
// time and date fields, or one of the display's device-information texts. Parsing never
// throws; a bad text is recorded as invalid with a column-exact error text, and formatting
// always answers a text (the "%.7g" form for an invalid format).
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <string>

class Setup;

class NumberFormat
{
public:
    static constexpr std::int32_t Decimal = 1;
    static constexpr std::int32_t Hexadecimal = 2;
    static constexpr std::int32_t Binary = 3;
    static constexpr std::int32_t Time = 5;

    // Time fields; a time reaches `format` as the packed record in the bits of the double.
    static constexpr std::uint32_t Hours24 = 0x1;
    static constexpr std::uint32_t Hours12 = 0x2;
    static constexpr std::uint32_t Minutes = 0x4;
    static constexpr std::uint32_t Seconds = 0x8;
    static constexpr std::uint32_t Tenths = 0x10;
    static constexpr std::uint32_t Hundredths = 0x20;
    static constexpr std::uint32_t DateNumeric = 0x40;
    static constexpr std::uint32_t DateText = 0x80;
    static constexpr std::uint32_t Thousandths = 0x100;
    static constexpr std::uint32_t TotalSeconds = 0x200;
    static constexpr std::uint32_t TotalMinutes = 0x400;
    // Any of these puts a space before a date.
    static constexpr std::uint32_t ClockFields = 0x3F;

    // Bytes of the packed time record, from the lowest.
    static constexpr int RecordMinutes = 0;
    static constexpr int RecordHours = 1;
    static constexpr int RecordHundredths = 2;
    static constexpr int RecordSeconds = 3;
    static constexpr int RecordDay = 4;
    static constexpr int RecordMonth = 5;
    static constexpr int RecordYear = 6;
    static constexpr int RecordMillisecond = 7;
    static constexpr std::uint8_t NegativeTimeBit = 0x80;

    // Device-information kinds with a fixed text of their own.
    static constexpr std::uint8_t SetupVersionInfo = 14;
    static constexpr std::uint8_t SetupNameInfo = 15;
    static constexpr std::uint8_t NetworkInfo = 5;
    static constexpr std::uint8_t NetworkClientInfo = 17;

    // text in UTF-8; setup may be null (the setup's version and name then show as "?").
    NumberFormat(const char* text, const Setup* setup);

    kelm::String format(double value) const;
    void formatTo(std::string& out, double value) const;
    // As wide as the widest output, for sizing text boxes.
    std::string sampleText() const;

    bool isValid() const { return m_valid; }
    const kelm::String& errorText() const { return m_errorText; }
    std::int32_t kind() const { return m_kind; }
    std::uint8_t deviceInfoKind() const { return m_deviceInfoKind; }
    std::uint32_t timeFlags() const { return m_timeFlags; }

    // The preview text of a device-information kind ("Bad label format" for any other).
    static std::string deviceInfoText(std::uint8_t kind, const Setup* setup);

private:
    void parse(const std::string& text);
    void fail(std::size_t column, const kelm::String& message);
    std::string decimalText(double value, std::int32_t minDigits) const;
    std::string timeText(std::uint64_t record) const;
    std::string buildSample() const;

    std::int32_t m_kind = Decimal;
    double m_scale = 1.0;
    bool m_pointSeen = false;
    bool m_showPlus = false;
    std::int32_t m_minDigits = 0;
    std::int32_t m_decimals = 0;
    std::int32_t m_fractionMultiplier = 1;
    std::int32_t m_integerPlaces = 0;
    std::uint32_t m_timeFlags = 0;
    std::uint8_t m_deviceInfoKind = 0;
    bool m_valid = false;
    kelm::String m_errorText;
    const Setup* m_setup = nullptr;
};
