// ValueFormat: the picture language's rounding and padding, the radix modes, and formats that
// stop early or round every value away.
#include "model/kelmcom_valueformat.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using kelm::NumberValue;
using kelmcom::ValueFormat;

namespace {

NumberValue d(double value)
{
    return NumberValue::fromDouble(value);
}

NumberValue i32(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

std::wstring shown(const wchar_t* format, const NumberValue& value)
{
    return ValueFormat(kelm::String(format)).toText(value).toStdWString();
}

} // namespace

TEST(ValueFormat, DecimalPictures)
{
    struct Case
    {
        const wchar_t* format;
        NumberValue value;
        const wchar_t* want;
    } cases[] = {
        {L"#.##", d(3.14159), L"3.14"},
        {L"#.##", d(2.999), L"3.00"},
        {L"#.##", d(-1.5), L"-1.50"},
        {L"-#.#", i32(2), L"+2.0"},
        {L"-#.#", d(2), L"+2.0"},
        {L"99", i32(7), L"07"},
        {L"99", i32(123), L"123"},
        {L"##0", i32(1234), L"1230"},
        {L"##5", i32(1234), L"1235"},
        {L"#.5", d(3.7), L"3.5"},
        {L"#.5", d(3.2), L"3.0"},
        {L"#.#5", d(3.18), L"3.20"},
        {L"#.########", d(1.5), L"1.50000000"},
        // Only ignored characters: like the empty format, which rounds floating values.
        {L"1234", d(3.6), L"4"},
        {L"", d(3.6), L"4"},
        {L"", i32(-42), L"-42"},
        // The first five forbids the point: scale 0.2 and no fraction.
        {L"5.5", i32(12), L"10"},
        // A point whose scale truncates to 0 has no fraction digits to take.
        {L"0.5", i32(12), L"10.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.format, c.value), c.want) << c.format << " of " << c.value.toDouble();
}

TEST(ValueFormat, RadixModesPadToTheValuesSize)
{
    EXPECT_EQ(shown(L"x", NumberValue(31, NumberValue::UInt16)), L"0x001F");
    EXPECT_EQ(shown(L"X#.#", NumberValue(31, NumberValue::UInt16)), L"0x001F");
    EXPECT_EQ(shown(L"b", NumberValue(5, NumberValue::UInt8)), L"0b00000101");
    EXPECT_EQ(shown(L"B", NumberValue::fromInt64(-1, NumberValue::Int8)), L"0b11111111");
}

TEST(ValueFormat, ParseStopsAtTheFirstInvalidCharacter)
{
    struct Case
    {
        const wchar_t* format;
        bool valid;
        std::int32_t decimals;
        bool hasPoint;
    } cases[] = {
        {L"#.##", true, 2, true},   {L"#-", false, 0, false},  {L"#.#x", false, 1, true},
        {L"#..#", false, 0, true},  {L"#.0", false, 0, true},  {L"#.55", false, 1, true},
        {L"5.5", false, 0, false},  {L"50", false, 0, false},  {L"x##", true, 0, false},
        {L"a#.c#", true, 1, true},  {L"a#b", false, 0, false},
    };
    for (const auto& c : cases) {
        ValueFormat format;
        EXPECT_EQ(format.parse(kelm::String(c.format)), c.valid) << c.format;
        EXPECT_EQ(format.decimals(), c.decimals) << c.format;
        EXPECT_EQ(format.hasPoint(), c.hasPoint) << c.format;
    }
    // Parsing again starts from the initial fields.
    ValueFormat format(kelm::String(L"-99.#5"));
    format.parse(kelm::String(L"#"));
    EXPECT_EQ(format, ValueFormat());
}

TEST(ValueFormat, ScalesThatRoundEverythingAwayShowInfinity)
{
    EXPECT_EQ(shown(L"0000000000", i32(5)), L"+inf");
    EXPECT_EQ(shown(L"0000000000", d(-5)), L"+inf");
    EXPECT_EQ(shown(L"000000", i32(5'000'000)), L"5000000");
}

TEST(ValueFormat, ExtremeValuesFormatWithoutOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(shown(L"#.#", d(nan)), L"0.0");
    EXPECT_EQ(shown(L"", d(inf)), L"18446744073709551615");
    EXPECT_EQ(shown(L"", d(-inf)), L"-18446744073709551615");
    EXPECT_EQ(shown(L"", NumberValue::fromInt64(std::numeric_limits<std::int64_t>::min())),
              L"-9223372036854775808");
    EXPECT_EQ(shown(L"", NumberValue(~0ull, NumberValue::UInt64)), L"18446744073709551615");
    EXPECT_EQ(shown(L"##0", NumberValue(~0ull, NumberValue::UInt64)), L"18446744073709551615");
    // The fraction factor multiplies the digits after the half step.
    EXPECT_EQ(shown(L"#.#5", d(0.96)), L"0.95");
}

TEST(ValueFormat, ParseTableSetsEachField)
{
    struct Case
    {
        const wchar_t* format;
        bool valid;
        std::int32_t mode;
        double scale;
        bool hasPoint;
        bool showSign;
        std::int32_t integerDigits;
        std::int32_t decimals;
        std::int32_t fractionFactor;
    } cases[] = {
        {L"", true, 0, 1.0, false, false, 0, 0, 1},
        {L"-", true, 0, 1.0, false, true, 0, 0, 1},
        {L"--", false, 0, 1.0, false, true, 0, 0, 1},
        {L"-x", false, 0, 1.0, false, true, 0, 0, 1},
        {L"X-", true, 1, 1.0, false, false, 0, 0, 1},
        {L"b#.##", true, 2, 1.0, false, false, 0, 0, 1},
        {L"-.", true, 0, 1.0, true, true, 0, 0, 1},
        {L"9", true, 0, 1.0, false, false, 1, 0, 1},
        {L"#", true, 0, 1.0, false, false, 0, 0, 1},
        {L"9#", true, 0, 1.0, false, false, 2, 0, 1},
        {L"#9#", true, 0, 1.0, false, false, 2, 0, 1},
        {L"9 9", true, 0, 1.0, false, false, 2, 0, 1},
        {L"0", true, 0, 0.1, false, false, 0, 0, 1},
        {L"90", true, 0, 0.1, false, false, 2, 0, 1},
        {L"09", true, 0, 0.1, false, false, 1, 0, 1},
        {L"5", true, 0, 0.2, false, false, 0, 0, 1},
        {L"95", true, 0, 0.2, false, false, 2, 0, 1},
        {L"59", true, 0, 0.02, false, false, 1, 0, 1},
        {L"5#", true, 0, 0.02, false, false, 0, 0, 1},
        {L"05", true, 0, 0.02, false, false, 0, 0, 1},
        {L"950", false, 0, 0.2, false, false, 2, 0, 1},
        {L"55", false, 0, 0.2, false, false, 0, 0, 1},
        {L"5.", false, 0, 0.2, false, false, 0, 0, 1},
        {L"9.9", true, 0, 10.0, true, false, 1, 1, 1},
        {L"#.#5", true, 0, 20.0, true, false, 0, 2, 5},
        {L"0.5", true, 0, 0.2, true, false, 0, 1, 5},
        {L"#.5#", false, 0, 2.0, true, false, 0, 1, 5},
        {L"#.59", false, 0, 2.0, true, false, 0, 1, 5},
        {L"#.-", false, 0, 1.0, true, false, 0, 0, 1},
        {L".x", false, 0, 1.0, true, false, 0, 0, 1},
        {L"9.9.", false, 0, 10.0, true, false, 1, 1, 1},
        {L"a9z.q9", true, 0, 10.0, true, false, 1, 1, 1},
    };
    for (const auto& c : cases) {
        ValueFormat format;
        EXPECT_EQ(format.parse(kelm::String(c.format)), c.valid) << c.format;
        EXPECT_EQ(format.mode(), c.mode) << c.format;
        EXPECT_DOUBLE_EQ(format.scale(), c.scale) << c.format;
        EXPECT_EQ(format.hasPoint(), c.hasPoint) << c.format;
        EXPECT_EQ(format.showSign(), c.showSign) << c.format;
        EXPECT_EQ(format.integerDigits(), c.integerDigits) << c.format;
        EXPECT_EQ(format.decimals(), c.decimals) << c.format;
        EXPECT_EQ(format.fractionFactor(), c.fractionFactor) << c.format;
        // The constructor keeps what the valid prefix set.
        EXPECT_EQ(ValueFormat(kelm::String(c.format)), format) << c.format;
    }
}

TEST(ValueFormat, SignsPaddingAndRounding)
{
    struct Case
    {
        const wchar_t* format;
        NumberValue value;
        const wchar_t* want;
    } cases[] = {
        {L"999", i32(7), L"007"},
        {L"-999", i32(-7), L"-007"},
        {L"-999", i32(7), L"+007"},
        {L"-", i32(0), L"+0"},
        // Floating values round half away from zero; integers are taken as they are.
        {L"", d(2.5), L"3"},
        {L"", d(-2.5), L"-3"},
        {L"", d(2.4999), L"2"},
        {L"9.99", d(0.005), L"0.01"},
        {L"#.##", i32(3), L"3.00"},
        {L"#.##", i32(-3), L"-3.00"},
        {L"#0", i32(1234), L"1230"},
        {L"9.5", d(-0.74), L"-0.5"},
        {L"9.5", d(-0.76), L"-1.0"},
        {L"x", NumberValue::fromInt64(-1, NumberValue::Int16), L"0xFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.format, c.value), c.want) << c.format << " of " << c.value.toDouble();
}

TEST(ValueFormat, LargeValuesUnderAFineScaleKeepTheirDigits)
{
    // The scaled value passes the 64-bit range while the value itself does not.
    EXPECT_EQ(shown(L"#.##", NumberValue::fromInt64(1'000'000'000'000'000'000)), L"1000000000000000000.00");
    EXPECT_EQ(shown(L"#.##", d(1e18)), L"1000000000000000000.00");
    EXPECT_EQ(shown(L"9.9", d(-4e18)), L"-4000000000000000000.0");
    EXPECT_EQ(shown(L"#.###################", d(2.0)), L"2.0000000000000000000");
}
