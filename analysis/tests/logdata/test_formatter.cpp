/*
 * Checks the texts that the number, lap and time formatters write, mostly through tables of input
 * and expected output. The V2 cases call formatV2 directly through a small helper, while the
 * others go through the format method with typed values. Besides ordinary values, the tables pin
 * down rounding, saturation, the limits of 32 characters a number and 256 bytes a text, and the
 * point at which a malformed text ends.
 */
#include "logdata/vlx_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using kelm::NumberValue;

namespace {

std::string v2(const char* text, double value)
{
    return vlx::formatV2(text, value);
}

// Packs a date as the date fields read it: day in bits 0 to 4, month in bits 5 to 8, year from bit
// 9 up. 2024-03-09 becomes 2024 × 512 + 3 × 32 + 9 = 1036393.
std::int64_t packedDate(int year, int month, int day)
{
    return (std::int64_t{year} << 9) | (month << 5) | day;
}

} // namespace

TEST(V2Formatter, Numbers)
{
    // Halves round away from zero (3.5 to 4, -3.5 to -4), and a negative value that rounds to 0
    // loses its sign. The width before the point counts whole digits without the sign, so %05v
    // writes -42 as -00042, while the width after a colon spans the whole field. Decimals stop at
    // 8. %S reads milliseconds: 75500 is 15.5 seconds into its minute, written as 16 without
    // decimals.
    struct Case { const char* text; double value; const char* want; } cases[] = {
        {"%v", 3.5, "4"},
        {"%v", -3.5, "-4"},
        {"%v", -0.3, "0"},
        {"%.2v", 0.125, "0.13"},
        {"%.2v", -0.25, "-0.25"},
        {"%.2v", 1.999, "2.00"},
        {"%05v", 42, "00042"},
        {"%05v", -42, "-00042"},
        {"%5v", 42, "   42"},
        {"%.1:6v", 3.14159, "   3.1"},
        {"%<.1:6v", 3.14159, "3.1   "},
        {"%:6.1v", 3.0, "                                                            3"},
        {"%+v", 7, "+7"},
        {"%+v", -7, "-7"},
        {"%3.2v", 1.5, "  1.50"},
        {"%.12v", 1.0, "1.00000000"},
        {"%.v", 2.5, "3"},
        // Past the signed 32-bit range: the integer part in full.
        {"%v", 1e10, "10000000000"},
        {"%.1v", -4294967296.25, "-4294967296.3"},
        {"%v", 1e19, "10000000000000000000"},
        {"%v", std::nan(""), "nan"},
        {"%6v", INFINITY, "   inf"},
        {"%<5v|", -INFINITY, "-inf |"},
        {"%S", 75500, "16"},
        {"%.1S", 75500, "15.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v2(c.text, c.value), c.want) << c.text << " " << c.value;
    // A number takes at most 32 characters; the field around it may be wider.
    EXPECT_EQ(v2("%v", 1e300), "10000000000000000525047602552044");
    // The sign counts towards the 32 characters: a minus and 31 digits, which the field of 40 then
    // pads with 8 spaces.
    EXPECT_EQ(v2("%:40v", -1e300), std::string(8, ' ') + "-1000000000000000052504760255204");
}

// Scaling the whole value by 10^decimals leaves 53 bits: past 2^53 the product rounds and
// the digits of both parts come out wrong, even for values inside the signed 32-bit range.
TEST(V2Formatter, DecimalsOfLargeValuesAreExact)
{
    // 4503599627370495.5 lies just below 2^52, where doubles are half a unit apart, so its .5 is
    // exact; multiplied by 10 it would pass 2^53.
    struct Case { const char* text; double value; const char* want; } cases[] = {
        {"%.8v", 2147483647.0625, "2147483647.06250000"},
        {"%.8v", -2147483647.0625, "-2147483647.06250000"},
        {"%.6v", 1073741823.75, "1073741823.750000"},
        {"%.1v", 4503599627370495.5, "4503599627370495.5"},
        {"%.8v", 9007199254740991.0, "9007199254740991.00000000"},
        {"%.3v", -12345678901.25, "-12345678901.250"},
        // The carry of the rounded fraction still goes into the whole part.
        {"%.2v", 2147483646.999, "2147483647.00"},
        {"%.8v", 0.999999999, "1.00000000"},
        {"%v", 4503599627370495.5, "4503599627370496"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v2(c.text, c.value), c.want) << c.text << " " << c.value;
}

TEST(V2Formatter, ClockAndDateFields)
{
    // Clock fields take milliseconds: 3723000 is 1 h 2 min 3 s. Date fields take the packed form,
    // so -512 holds year -1. NaN counts as 0, and 1e300 saturates at 9223372036854775807 ms, whose
    // hour of the day is 7.
    struct Case { const char* text; double value; const char* want; } cases[] = {
        {"%H:%M", 3723000, "01:02"},
        {"%H:%M:%S", 13 * 3600000.0 + 5 * 60000 + 7000, "13:05:07"},
        {"%h", 13 * 3600000.0, "01"},
        {"%1H", 3600000, "1"},
        {"%+H", 3600000, "+01"},
        {"%03M", 60000, "001"},
        {"%Y-%m-%d", double(packedDate(2024, 3, 9)), "2024-03-09"},
        {"%y", double(packedDate(2024, 3, 9)), "24"},
        {"%Y", -512, "-0001"},
        {"%H", std::nan(""), "00"},
        {"%H", 1e300, "07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v2(c.text, c.value), c.want) << c.text;
}

TEST(V2Formatter, TextAndBadConversions)
{
    // Bare braces vanish and need a % to be written. An unknown letter writes ERR and the text
    // goes on, whereas %| or an unfinished conversion ends the output there.
    struct Case { const char* text; const char* want; } cases[] = {
        {"{abc}", "abc"},
        {"100%%", "100%"},
        {"%{%}", "{}"},
        {"%q", "ERR"},
        {"x%|y", "x"},
        {"ab%", "ab"},
        {"ab%.2", "ab"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v2(c.text, 1.0), c.want) << c.text;
    // A NUL ends the text even when the view reaches past it.
    EXPECT_EQ(vlx::formatV2(std::string_view("a\0b", 3), 1.0), "a");

    const std::string longText(300, 'x');
    EXPECT_EQ(v2(longText.c_str(), 1.0), std::string(256, 'x'));
    // The 256-byte limit cuts inside ERR too: 254 characters leave room for two of its letters.
    EXPECT_EQ(v2((std::string(254, 'x') + "%q").c_str(), 1.0), std::string(254, 'x') + "ER");
    EXPECT_EQ(v2("%:99999999999999v", 1.0).size(), 256u);
    // The field is far wider than the output, so right alignment puts the number beyond byte 256
    // and only spaces remain. Left alignment in the next case shows the number itself, zero-filled
    // to 32 characters.
    EXPECT_EQ(v2("%099999999999999999v", 1.0), std::string(256, ' '));
    EXPECT_EQ(v2("%<099999999999999999v", 1.0).substr(0, 33), std::string(31, '0') + "1 ");
}

TEST(V2Formatter, FormatsEveryValueType)
{
    // The literal is split before C because C is a hexadecimal digit and would otherwise be read
    // as part of the \xB0 escape.
    const kelm::RCPtr<vlx::Formatter> formatter = kelm::makeRC<vlx::V2Formatter>("%.1v \xC2\xB0" "C");
    EXPECT_EQ(formatter->format(NumberValue::fromDouble(21.25)), L"21.3 \u00B0C");
    EXPECT_EQ(formatter->format(NumberValue::fromFloat(0.5f)), L"0.5 \u00B0C");
    EXPECT_EQ(formatter->format(NumberValue::fromInt64(-3, NumberValue::Int16)), L"-3.0 \u00B0C");
    // The value is written as a double, which rounds 2^64 - 1 up to 2^64; hence the final 6
    // instead of 5.
    EXPECT_EQ(formatter->format(NumberValue(std::numeric_limits<std::uint64_t>::max(), NumberValue::UInt64)),
              L"18446744073709551616.0 \u00B0C");
    EXPECT_EQ(vlx::V2Formatter("").format(NumberValue::fromDouble(1.0)), L"");
}

TEST(V1Formatter, WritesThroughItsLabelFormat)
{
    const vlx::V1Formatter picture(L"99.9");
    EXPECT_EQ(picture.format(NumberValue::fromDouble(5.25)), L"05.3");
    EXPECT_TRUE(picture.labelFormat().valid);
    // Q does not parse as a label format, so the value is written in the plain general form; VN
    // parses as a label, whose fixed text ignores the value.
    EXPECT_EQ(vlx::V1Formatter(L"Q").format(NumberValue::fromDouble(0.5)), L"0.5");
    EXPECT_EQ(vlx::V1Formatter(L"VN").format(NumberValue::fromDouble(0.5)), L"Network 255.255.255.255");
    // A text that does not parse names its character decoded.
    EXPECT_EQ(vlx::V1Formatter(L"9\u00B0").labelFormat().errorText, L"Error at column 2: Unexpected character '\u00B0'.");
}

TEST(LapFormatter, Texts)
{
    const vlx::LapFormatter lap;
    // Reals are cut towards zero, so 3.9 is lap 3 and -0.5 is lap 0, the out lap. They saturate at
    // the signed 32-bit range, and NaN counts as 0.
    struct Case { NumberValue value; const wchar_t* want; } cases[] = {
        {NumberValue::fromInt64(-1), L"Lap ?"},
        {NumberValue::fromInt64(0), L"Out Lap"},
        {NumberValue::fromInt64(3), L"Lap 3"},
        {NumberValue::fromDouble(3.9), L"Lap 3"},
        {NumberValue::fromDouble(-0.5), L"Out Lap"},
        {NumberValue::fromFloat(12.5f), L"Lap 12"},
        {NumberValue::fromDouble(1e20), L"Lap 2147483647"},
        {NumberValue::fromDouble(std::nan("")), L"Out Lap"},
        // Integers by their low 32 bits, signed.
        {NumberValue(0x100000005ULL, NumberValue::UInt64), L"Lap 5"},
        {NumberValue(0xFFFFFFFFULL, NumberValue::UInt32), L"Lap ?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lap.format(c.value), c.want) << c.value.toDouble();
}

TEST(TimeFormatter, Texts)
{
    const vlx::TimeFormatter time;
    // Milliseconds are cut, not rounded: 0.0009999 s still shows .000. Hours and days appear once
    // they are needed. Huge values saturate at 2^63 - 1 nanoseconds, which is 9223372036.854 s or
    // 106751 days, 23:47:16.854.
    struct Case { double seconds; const wchar_t* want; } cases[] = {
        {75.5, L"01:15.500"},
        {3725, L"1:02:05.000"},
        {90000, L"1d1:00:00.000"},
        {-2, L"-00:02.000"},
        {0, L"00:00.000"},
        {0.0009999, L"00:00.000"},
        {std::nan(""), L"00:00.000"},
        {1e300, L"106751d23:47:16.854"},
        {-1e300, L"-106751d23:47:16.854"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(time.format(NumberValue::fromDouble(c.seconds)), c.want) << c.seconds;
    EXPECT_EQ(time.format(NumberValue::fromInt64(61, NumberValue::Int32)), L"01:01.000");
}

// Every formatter takes the extremes of every value type without fault.
TEST(Formatters, ExtremesOfEveryType)
{
    const vlx::V2Formatter number("%v");
    // The lap column follows the low 32 bits of integers: they are all zero in the smallest Int64,
    // giving lap 0, and all ones in the largest, giving -1 and the question mark. The number
    // column goes through a double, so the largest Int64 appears as 2^63.
    struct Case { NumberValue value; const wchar_t* v2; const wchar_t* lap; const wchar_t* time; } cases[] = {
        {NumberValue::minValue(NumberValue::Int64), L"-9223372036854775808", L"Out Lap", L"-106751d23:47:16.854"},
        {NumberValue::maxValue(NumberValue::Int64), L"9223372036854775808", L"Lap ?", L"106751d23:47:16.854"},
        {NumberValue::minValue(NumberValue::Int8), L"-128", L"Lap ?", L"-02:08.000"},
        {NumberValue::maxValue(NumberValue::UInt32), L"4294967295", L"Lap ?", L"49710d6:28:15.000"},
        {NumberValue::maxValue(NumberValue::UInt64), L"18446744073709551616", L"Lap ?", L"106751d23:47:16.854"},
        {NumberValue::maxValue(NumberValue::Float), L"34028234663852885981170418348451", L"Lap 2147483647",
         L"106751d23:47:16.854"},
        {NumberValue::minValue(NumberValue::Double), L"-1797693134862315708145274237317", L"Lap ?",
         L"-106751d23:47:16.854"},
        {NumberValue::fromDouble(std::numeric_limits<double>::denorm_min()), L"0", L"Out Lap", L"00:00.000"},
        {NumberValue::fromFloat(-INFINITY), L"-inf", L"Lap ?", L"-106751d23:47:16.854"},
        {NumberValue::nan(), L"nan", L"Out Lap", L"00:00.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number.format(c.value), c.v2) << c.value.type() << " " << c.value.toDouble();
        EXPECT_EQ(vlx::LapFormatter().format(c.value), c.lap) << c.value.type() << " " << c.value.toDouble();
        EXPECT_EQ(vlx::TimeFormatter().format(c.value), c.time) << c.value.type() << " " << c.value.toDouble();
    }
}

TEST(V2Formatter, HostileTexts)
{
    // A huge count of decimals comes down to 8 rather than overflowing.
    EXPECT_EQ(v2("%.99999999999999999999v", 1.5), "1.50000000");
    EXPECT_EQ(v2("%.0v", 2.5), "3");
    // Right-aligned in a field of 300, the digit would be character 300 and is cut off;
    // left-aligned it comes first and survives.
    EXPECT_EQ(v2("%:300v", 1.0), std::string(256, ' '));
    EXPECT_EQ(v2("%<:300v", 1.0), "1" + std::string(255, ' '));
    EXPECT_EQ(v2("%999999999999.8v", 1.0).size(), 256u);
    // Padding fills a number up to its 32 characters but never pushes its digits out.
    EXPECT_EQ(v2("%0999999999999H", 3600000), std::string(31, '0') + "1");
    EXPECT_EQ(v2("%+0999999999999Y", 512), "+" + std::string(30, '0') + "1");
    EXPECT_EQ(v2("%040H", -3600000), "-" + std::string(30, '0') + "1");
    // The width of 40 covers the whole digits, and the point with two decimals adds 3, so the
    // field has 43 characters: 11 spaces and a number of 32.
    EXPECT_EQ(v2("%+040.2v", 1.5), std::string(11, ' ') + "+" + std::string(27, '0') + "1.50");
    EXPECT_EQ(v2("%040.2v", -1.5), std::string(11, ' ') + "-" + std::string(27, '0') + "1.50");
    // Here the field is 40 + 9 = 49 characters: 22 zeros and 10 characters of value make the 32,
    // and 17 spaces follow.
    EXPECT_EQ(v2("%<040.8v|", 1.5), std::string(22, '0') + "1.50000000" + std::string(17, ' ') + "|");
    // Bytes of any value are copied, and decoded by the formatter as UTF-8 decodes them.
    EXPECT_EQ(vlx::formatV2("\xFF%v\x80", 1.0), "\xFF" "1\x80");
    EXPECT_EQ(vlx::V2Formatter("\xC3\xA9%v").format(NumberValue::fromDouble(2.0)), L"\u00E9" L"2");
    // A byte above 127 or a control byte where the conversion character belongs ends it all.
    EXPECT_EQ(v2("a%\xC3\xA9" "b", 1.0), "a");
    EXPECT_EQ(v2("a%5\nb", 1.0), "a");
    // A minus sign is no flag and ends the text as well, unlike an unknown letter, which writes
    // ERR.
    EXPECT_EQ(v2("a%-5vb", 1.0), "a");
    // Every conversion of a long text stops at 256 bytes, in the middle of a number too.
    std::string many;
    // The first field of each round is at least 12 characters wide, so 100 rounds go far past 256
    // bytes for every value below.
    for (int i = 0; i < 100; ++i)
        many += "%+.8:12v%H%Y%q%%";
    for (const double value : {0.0, -1e300, 1e300, double(INFINITY), std::nan("")})
        EXPECT_EQ(v2(many.c_str(), value).size(), 256u) << value;
    // The number is rounded to 123.457 first and then cut to the 6 bytes left, so the last digit
    // is dropped without rounding again.
    EXPECT_EQ(v2((std::string(250, 'x') + "%.3v").c_str(), 123.4567), std::string(250, 'x') + "123.45");
}
