#include "logdata/vlx_labelformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>

using kelm::NumberValue;
using vlx::LabelFormat;

namespace {

NumberValue real(double value)
{
    return NumberValue::fromDouble(value);
}

NumberValue integer(std::int64_t value, int type = NumberValue::Int32)
{
    return NumberValue::fromInt64(value, type);
}

// Bytes lowest first: minutes, hours, hundredths, seconds, day, month, year, extra.
NumberValue packed(std::uint8_t minutes, std::uint8_t hours, std::uint8_t hundredths, std::uint8_t seconds,
                   std::uint8_t day = 0, std::uint8_t month = 0, std::uint8_t year = 0, std::uint8_t extra = 0)
{
    const std::uint8_t bytes[] = {minutes, hours, hundredths, seconds, day, month, year, extra};
    std::uint64_t payload = 0;
    for (int i = 7; i >= 0; --i)
        payload = (payload << 8) | bytes[i];
    return {payload, NumberValue::UInt64};
}

std::string formatted(const char* text, const NumberValue& value)
{
    return LabelFormat(text).format(value);
}

} // namespace

TEST(LabelFormat, DecimalPictures)
{
    struct Case { const char* text; NumberValue value; const char* want; } cases[] = {
        {"", real(2.5), "3.0"},
        {"", integer(42), "42"},
        {"99.9", real(5.25), "05.3"},
        {"99.9", real(-5.25), "-05.3"},
        {"99.9", integer(5), "05"},
        {"-#.#", real(1.25), "+1.3"},
        {"-#.#", integer(0), "+0"},
        {"#.#", real(-0.5), "-0.5"},
        {"#0", real(14.7), "10"},
        {"#0", integer(15), "20"},
        {"#5", integer(12), "10"},
        {"#5", integer(13), "15"},
        {"#.5", real(14.7), "14"},
        {"9#.##", real(3.14159), "03.14"},
        {"#.##", real(2.0), "2.00"},
        {"", NumberValue::fromFloat(1.5f), "2.0"},
        {"999", integer(-7, NumberValue::Int8), "-007"},
        // Reals past the signed 32-bit form, NaN and infinities as an invalid format writes them.
        {"#.##", real(3e7), "3e+07"},
        {"#.##", real(2.1e7), "21000000.00"},
        {"#.##", real(1e300), "1e+300"},
        {"", real(std::nan("")), "nan"},
        {"", real(-INFINITY), "-inf"},
        {"#0", real(1e300), "18446744073709551610"},
        // The integer form works on the magnitude: no value overflows it.
        {"", NumberValue(std::numeric_limits<std::uint64_t>::max(), NumberValue::UInt64), "18446744073709551615"},
        {"", integer(std::numeric_limits<std::int64_t>::min(), NumberValue::Int64), "-9223372036854775808"},
        {"#0", NumberValue(std::numeric_limits<std::uint64_t>::max(), NumberValue::UInt64), "18446744073709551610"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << c.text << " " << c.value.toDouble();
}

TEST(LabelFormat, ParsedMembers)
{
    const LabelFormat twoPlaces("#.9#");
    EXPECT_TRUE(twoPlaces.valid);
    EXPECT_EQ(twoPlaces.fractionDigits, 2);
    EXPECT_DOUBLE_EQ(twoPlaces.scale, 100.0);
    EXPECT_EQ(twoPlaces.optionalDigits, 1);
    EXPECT_EQ(twoPlaces.integerDigits, 1);

    const LabelFormat half("#.5");
    EXPECT_TRUE(half.valid);
    EXPECT_TRUE(half.rounding);
    EXPECT_EQ(half.fractionFactor, 5);

    const LabelFormat start;
    EXPECT_EQ(start.kind, LabelFormat::Decimal);
    EXPECT_FALSE(start.valid);
    EXPECT_TRUE(LabelFormat("").valid);
}

TEST(LabelFormat, ParseErrorsNameTheColumn)
{
    struct Case { const char* text; const wchar_t* want; } cases[] = {
        {"#.0", L"Error at column 3: '0': floating point already specified earlier in the format text."},
        {"9.9.", L"Error at column 4: '.': floating point already specified earlier in the format text."},
        {"9X", L"Error at column 2: 'X' may only be placed at the start of the format text."},
        {"9-", L"Error at column 2: '-' may only be placed at the start of the format text."},
        {"Q", L"Error at column 1: Unexpected character 'Q'."},
        {"VQ", L"Error at column 2: Unexpected character 'Q'."},
        {"9N", L"Error at column 2: Unexpected character 'N'."},
        {"#05", L"Error at column 3: Rounding mode already specified before '5'."},
        {"0.", L"Error at column 2: Rounding mode already specified before '.'."},
        {"5.9", L"Error at column 2: Rounding mode already specified before '.'."},
        {"#.59", L"Error at column 4: Rounding mode already specified before '9'."},
        // Columns count characters, not bytes.
        {"\xC3\xA9", L"Error at column 1: Unexpected character '\u00E9'."},
        {"99\xE2\x82\xAC", L"Error at column 3: Unexpected character '\u20AC'."},
    };
    for (const Case& c : cases) {
        const LabelFormat format(c.text);
        EXPECT_FALSE(format.valid) << c.text;
        EXPECT_EQ(format.errorText, c.want) << c.text;
        // Every value of a text that does not parse is written with "%.7g".
        EXPECT_EQ(format.format(real(3.14159265)), "3.141593") << c.text;
        EXPECT_EQ(format.format(integer(12345678)), "1.234568e+07") << c.text;
    }
}

TEST(LabelFormat, HexadecimalAndBinary)
{
    EXPECT_EQ(formatted("X", integer(255)), "0xff");
    EXPECT_EQ(formatted("x", integer(-1, NumberValue::Int64)), "0xffffffffffffffff");
    EXPECT_EQ(formatted("X", real(-1.9)), "0xffffffffffffffff");
    EXPECT_EQ(formatted("X whatever .0.0 Q", integer(16)), "0x10");
    EXPECT_TRUE(LabelFormat("Xz9.0.").valid);
    EXPECT_EQ(formatted("B", integer(5, NumberValue::Int8)), "00000101");
    EXPECT_EQ(formatted("b", integer(-2, NumberValue::Int16)), "1111111111111110");
    EXPECT_EQ(formatted("B", NumberValue::fromFloat(3.5f)), "00000000000000000000000000000011");
    EXPECT_EQ(formatted("B", real(1.0)).size(), 64u);
    EXPECT_EQ(formatted("B", NumberValue(1, NumberValue::None)), "");
}

TEST(LabelFormat, TimeAndDateFields)
{
    struct Case { const char* text; NumberValue value; const char* want; } cases[] = {
        {"HMS", packed(5, 14, 0, 9), "14: 5: 9"},
        {"hM", packed(30, 13, 0, 0), " 2:30"},
        {"h", packed(7, 0, 0, 0), " 1: 7"},
        {"h", packed(7, 11, 0, 0), "12: 7"},
        {"MSFF", packed(1, 0, 47, 2), " 1: 2.47"},
        {"SFFF", packed(0, 0, 47, 2, 0, 0, 0, 9), " 2.479"},
        {"Z", packed(0, 0, 0, 0, 3, 2, 24), "03 Feb 24"},
        {"Z", packed(0, 0, 0, 0, 3, 13, 24), "03 ??? 24"},
        {"Z", packed(0, 0, 0, 0, 3, 0, 24), "03 ??? 24"},
        {"Y", packed(0, 0, 0, 0, 9, 3, 24), "09-03-24"},
        {"HY", packed(4, 22, 0, 0, 9, 3, 24), "22: 4 09-03-24"},
        {"ZY", packed(0, 0, 0, 0, 1, 12, 99), "01-12-9901 Dec 99"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << c.text;
}

TEST(LabelFormat, LabelPreviews)
{
    struct Case { const char* text; std::uint8_t label; const char* want; } cases[] = {
        {"VV", 1, "Version x.xx"},       {"VS", 2, "Serial number 25xxx"},
        {"vl", 3, "Logging status"},     {"VD", 4, "CANDrv x.xx"},
        {"VN", 5, "Network 255.255.255.255"}, {"Vf", 6, "FRAM OK"},
        {"VU", 7, "Used: 0 Hrs"},        {"VR", 8, "Reset Count: XXXXXX"},
        {"VC", 9, "Current File Name"},  {"VA", 10, "fps:20"},
        {"VP", 11, "CPU: 132, BUS: 396 MHz"},
    };
    for (const Case& c : cases) {
        const LabelFormat format(c.text);
        EXPECT_TRUE(format.valid) << c.text;
        EXPECT_EQ(format.label, c.label) << c.text;
        EXPECT_EQ(format.format(real(1.0)), c.want) << c.text;
    }
    // A "V" later in a decimal picture is ignored; the rest of a label text is never read.
    EXPECT_EQ(formatted("9V9", integer(7)), "07");
    EXPECT_TRUE(LabelFormat("VN..Q").valid);
}

TEST(LabelFormat, NumberTexts)
{
    EXPECT_EQ(vlx::formatPaddedFixed("-", 3, 7, 2, 5), "-007.05");
    EXPECT_EQ(vlx::formatPaddedFixed("", 0, 0, 0, 0), "0.0");
    EXPECT_EQ(vlx::formatPaddedInteger("+", 4, std::int64_t{-12}), "+-012");
    EXPECT_EQ(vlx::formatPaddedInteger("", 0, std::uint64_t{1} << 63), "9223372036854775808");
    EXPECT_EQ(vlx::formatPairWithText(" ", 3, "Feb", 4), " 03 Feb 04");
    EXPECT_EQ(vlx::formatSignificant(0.1), "0.1");
    EXPECT_EQ(vlx::formatSignificant(123456789.0), "1.234568e+08");
    EXPECT_EQ(vlx::formatPaddedInteger("", 300, std::int64_t{1}).size(), 300u);
}

TEST(LabelFormat, TimeSpanPrecision)
{
    struct Case { std::int64_t ns; int precision; const wchar_t* want; } cases[] = {
        {1500000000, -1, L"00:01.500"},
        {0, -1, L"00:00.000"},
        {123400000, -1, L"00:00.1234"},
        {123456789, -1, L"00:00.123456789"},
        {-61000000001, -1, L"-01:01.000000001"},
        {1500000000, 9, L"00:01.500000"},
        {1500000000, 0, L"00:01"},
        {1500000000, 2, L"00:01.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::timeSpanText(c.ns, c.precision), c.want) << c.ns << " " << c.precision;
}

// Values come as raw samples of any type: the extremes of every integer type are written
// exactly by the decimal form, as two's complement bits by the hexadecimal one and in 8 × size
// bits by the binary one.
TEST(LabelFormat, IntegerExtremesOfEveryType)
{
    const int types[] = {NumberValue::Int8,  NumberValue::Int16,  NumberValue::Int24,  NumberValue::Int32,
                         NumberValue::Int64, NumberValue::UInt8,  NumberValue::UInt16, NumberValue::UInt24,
                         NumberValue::UInt32, NumberValue::UInt64};
    for (const int type : types) {
        for (const NumberValue& value : {NumberValue::minValue(type), NumberValue::maxValue(type)}) {
            const bool isSigned = NumberValue::isSignedType(type);
            const std::string decimal = isSigned ? std::to_string(static_cast<std::int64_t>(value.payload()))
                                                 : std::to_string(value.payload());
            EXPECT_EQ(formatted("", value), decimal) << type;
            EXPECT_EQ(formatted("-", value), (decimal[0] == '-' ? "" : "+") + decimal) << type;

            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(value.payload()));
            EXPECT_EQ(formatted("X", value), hex) << type;

            const int bits = 8 * NumberValue::byteSize(type);
            std::string binary;
            for (int bit = bits - 1; bit >= 0; --bit)
                binary += ((value.payload() >> bit) & 1) != 0 ? '1' : '0';
            EXPECT_EQ(formatted("B", value), binary) << type;
        }
    }
    EXPECT_EQ(formatted("B", NumberValue::minValue(NumberValue::Int8)), "10000000");
    EXPECT_EQ(formatted("B", NumberValue::maxValue(NumberValue::Int16)), "0111111111111111");
    EXPECT_EQ(formatted("x", NumberValue::minValue(NumberValue::Int8)), "0xffffffffffffff80");
    // Rounded to tens, the magnitude at the top of each range does not overflow.
    EXPECT_EQ(formatted("#0", NumberValue::minValue(NumberValue::Int64)), "-9223372036854775810");
    EXPECT_EQ(formatted("#0", NumberValue::maxValue(NumberValue::Int64)), "9223372036854775810");
    EXPECT_EQ(formatted("#5", NumberValue::maxValue(NumberValue::UInt8)), "255");
    EXPECT_EQ(formatted("99999", NumberValue::minValue(NumberValue::Int8)), "-00128");
}

// Reals at the edges of the double and float ranges, NaN and infinities: the decimal form
// writes them as an invalid text does once they leave the signed 32-bit form, the integer
// form saturates, hexadecimal and binary truncate and saturate.
TEST(LabelFormat, RealExtremes)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case { const char* text; NumberValue value; const char* want; } cases[] = {
        {"", NumberValue::maxValue(NumberValue::Float), "3.402823e+38"},
        {"", NumberValue::minValue(NumberValue::Double), "-1.797693e+308"},
        {"99.9", real(INFINITY), "inf"},
        {"-#.#", real(std::nan("")), "nan"},
        {"", real(tiny), "0.0"},
        {"", real(-tiny), "-0.0"},
        {"", real(2147483647.0), "2147483647.0"},
        {"", real(-2147483648.0), "-2.147484e+09"},
        {"#.#", real(214748364.7), "214748364.7"},
        {"#.#", real(214748364.8), "2.147484e+08"},
        {"#0", real(-INFINITY), "-18446744073709551610"},
        {"#0", real(std::nan("")), "0"},
        {"X", real(INFINITY), "0x7fffffffffffffff"},
        {"X", real(std::nan("")), "0x0"},
        {"B", NumberValue::fromFloat(-INFINITY), "00000000000000000000000000000000"},
        {"B", NumberValue::fromFloat(-1.0f), "11111111111111111111111111111111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << c.text << " " << c.value.toDouble();
}

// Format texts are outside text: long pictures, fractions past the range of a double, invalid
// UTF-8 and control characters parse to a format or to an error at a column inside the text.
TEST(LabelFormat, HostileTexts)
{
    const std::string wide(5000, '9');
    EXPECT_EQ(formatted(wide.c_str(), integer(5)), std::string(4999, '0') + "5");
    EXPECT_EQ(LabelFormat(wide).paddedDigits, 5000);

    // 10^400 is no double: the scaled value fits no 32-bit form, so the real is written with
    // "%.7g"; an integer takes the integer form and stays whole.
    const std::string fraction = "#." + std::string(400, '#');
    EXPECT_TRUE(LabelFormat(fraction).valid);
    EXPECT_EQ(formatted(fraction.c_str(), real(1.25)), "1.25");
    EXPECT_EQ(formatted(fraction.c_str(), real(0.0)), "0");
    EXPECT_EQ(formatted(fraction.c_str(), integer(7)), "7");
    // A scale that shrinks to 0 rounds every integer to 0.
    const std::string coarse = "0" + std::string(400, '#');
    EXPECT_EQ(formatted(coarse.c_str(), integer(123456)), "0");

    struct Case { std::string text; unsigned column; } cases[] = {
        {std::string(300, '#') + "Q", 301},
        {"\xFF", 1},
        {"9\xC3", 2},
        {"99\xED\xA0\x80", 3},
        {"9\xF0\x9F\x98\x80", 2},
        {std::string("9\0", 2), 2},
        {"9\t", 2},
        {"--", 2},
        {"9.9-", 4},
        {"Vx", 2},
        {"V9e", 3},
    };
    for (const Case& c : cases) {
        const LabelFormat format(c.text);
        EXPECT_FALSE(format.valid) << c.text;
        const std::string prefix = "Error at column " + std::to_string(c.column) + ": ";
        EXPECT_EQ(format.errorText.toUtf8().substr(0, prefix.size()), prefix) << c.text;
        EXPECT_EQ(format.format(real(-2.5)), "-2.5") << c.text;
    }
}

TEST(LabelFormat, LettersAndLabelMode)
{
    struct Case { const char* text; NumberValue value; const char* want; } cases[] = {
        // Letters of the time fields match in either case, the two hour letters excepted.
        {"hms", packed(5, 14, 0, 9), " 3: 5: 9"},
        {"Hms", packed(5, 0, 0, 9), " 0: 5: 9"},
        {"z", packed(0, 0, 0, 0, 31, 12, 99), "31 Dec 99"},
        {"y", packed(0, 0, 0, 0, 1, 1, 0), "01-01-00"},
        // "V" alone opens label mode and chooses nothing: a decimal picture.
        {"V", real(2.5), "3.0"},
        {"V9.9", real(1.25), "1.3"},
        // Time letters are read in label mode too.
        {"VM", packed(7, 0, 0, 0), " 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << c.text;
    // The label letters outside label mode are unexpected.
    for (const char* text : {"A", "c", "D", "l", "N", "p", "R", "u"})
        EXPECT_EQ(LabelFormat(text).errorText.toUtf8().substr(0, 18), "Error at column 1:") << text;
    EXPECT_EQ(LabelFormat("VE").errorText, L"Error at column 2: Unexpected character 'E'.");
}
