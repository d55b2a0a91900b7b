// Value formats case by case: every character of a format text and the fields it leaves, the
// rounding units of '0', '5' and '9', signs and padding, hexadecimal words, the clock parts of
// time texts in their order, the display-information texts, and hostile values and texts
// that must stay inside the 30-byte text.
#include "valueformat_support.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_setupidentity.h"
#include "channels/vzve9_valueformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

using vzve9::ClockTime;
using vzve9::ValueFormat;

using Out = valueformattest::Destination;
using Fields = valueformattest::ParseCase;

constexpr std::size_t Bytes = Out::Limit;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string numberText(const std::string& format, double value)
{
    ValueFormat f;
    f.init(format);
    Out out;
    f.formatNumber(out.bytes, value);
    EXPECT_TRUE(out.tailUntouched()) << format;
    EXPECT_TRUE(out.terminatedWithinLimit()) << format;
    return out.text();
}

ClockTime clock(int hours, int minutes, int seconds, int hundredths = 0, int msDigit = 0, int day = 0,
                int month = 0, int year = 0)
{
    ClockTime t;
    t.hours = static_cast<std::uint8_t>(hours);
    t.minutes = static_cast<std::uint8_t>(minutes);
    t.seconds = static_cast<std::uint8_t>(seconds);
    t.hundredths = static_cast<std::uint8_t>(hundredths);
    t.millisecondDigit = static_cast<std::uint8_t>(msDigit);
    t.day = static_cast<std::uint8_t>(day);
    t.month = static_cast<std::uint8_t>(month);
    t.year = static_cast<std::uint8_t>(year);
    return t;
}

std::string timeText(const std::string& format, ClockTime& time)
{
    ValueFormat f;
    f.init(format);
    Out out;
    f.formatTime(out.bytes, time);
    EXPECT_TRUE(out.tailUntouched()) << format;
    EXPECT_TRUE(out.terminatedWithinLimit()) << format;
    return out.text();
}

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(ValueFormatCharacterTable, FieldsEachTextLeaves)
{
    const Fields cases[] = {
        // text          valid kind scale  point  plus   width dec step int flags label
        {"", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"###.##", true, 1, 100.0, true, false, 0, 2, 1, 3, 0, 0},
        {"#.99", true, 1, 100.0, true, false, 0, 2, 1, 1, 0, 0},
        {"#.#5", true, 1, 20.0, true, false, 0, 2, 5, 1, 0, 0},
        {"#.5", true, 1, 2.0, true, false, 0, 1, 5, 1, 0, 0},
        {"##0", true, 1, 0.1, false, false, 0, 0, 1, 3, 0, 0},
        {"#00", true, 1, 0.01, false, false, 0, 0, 1, 3, 0, 0},
        {"##5", true, 1, 0.2, false, false, 0, 0, 1, 3, 0, 0},
        // A digit after the '5' but before the point makes the unit ten times larger.
        {"5#", true, 1, 0.02, false, false, 0, 0, 1, 2, 0, 0},
        {"59", true, 1, 0.02, false, false, 1, 0, 1, 2, 0, 0},
        {"05", true, 1, 0.02, false, false, 0, 0, 1, 2, 0, 0},
        // '9' starts the zero padding; '#', '0' and '5' only lengthen a padding begun.
        {"999", true, 1, 1.0, false, false, 3, 0, 1, 3, 0, 0},
        {"9##", true, 1, 1.0, false, false, 3, 0, 1, 3, 0, 0},
        {"##9", true, 1, 1.0, false, false, 1, 0, 1, 3, 0, 0},
        {"90", true, 1, 0.1, false, false, 2, 0, 1, 2, 0, 0},
        {"95", true, 1, 0.2, false, false, 2, 0, 1, 2, 0, 0},
        {"99.9", true, 1, 10.0, true, false, 2, 1, 1, 2, 0, 0},
        {"-##", true, 1, 1.0, false, true, 0, 0, 1, 2, 0, 0},
        {"-", true, 1, 1.0, false, true, 0, 0, 1, 0, 0, 0},
        // Invalid texts keep what the characters before the failure set.
        {"##-", false, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        {"#.0", false, 1, 1.0, true, false, 0, 0, 1, 1, 0, 0},
        {"5.5", false, 1, 0.2, false, false, 0, 0, 1, 1, 0, 0},
        // Two '5's are allowed, a third is not.
        {"55", true, 1, 0.04, false, false, 0, 0, 1, 2, 0, 0},
        {"555", false, 1, 0.04, false, false, 0, 0, 1, 2, 0, 0},
        {"#.55", true, 1, 4.0, true, false, 0, 2, 25, 1, 0, 0},
        {"50", false, 1, 0.2, false, false, 0, 0, 1, 1, 0, 0},
        {"#.5#", false, 1, 2.0, true, false, 0, 1, 5, 1, 0, 0},
        {"#..#", false, 1, 1.0, true, false, 0, 0, 1, 1, 0, 0},
        {"-#.#5-", false, 1, 20.0, true, true, 0, 2, 5, 1, 0, 0},
        // Word kinds: only as the first character, and nothing after them is read.
        {"x", true, 2, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"X", true, 3, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"x##.#-", true, 2, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"b", true, 4, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"B", true, 4, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"#x", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"#X", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"#b", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        // Clock parts.
        {"HH:mm:ss", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x000D, 0},
        {"hh:mm", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0006, 0},
        {"HM", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0005, 0},
        {"hM", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0006, 0},
        {"Ms", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0808, 0},
        {"MS", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0C00, 0},
        {"mS", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x000C, 0},
        {"*S", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0208, 0},
        {"S", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0400, 0},
        {"ss.f", true, 5, 1.0, true, false, 0, 0, 1, 0, 0x0018, 0},
        {"ss.ff", true, 5, 1.0, true, false, 0, 0, 1, 0, 0x0038, 0},
        {"ss.fFf", true, 5, 1.0, true, false, 0, 0, 1, 0, 0x0138, 0},
        {"Y", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0040, 0},
        {"yy", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0040, 0},
        {"Z", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0080, 0},
        {"z", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0080, 0},
        // Letters that only mean something after a leading 'V'.
        {"c", false, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"#A", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"mW", false, 5, 1.0, false, false, 0, 0, 1, 0, 0x0004, 0},
        {"#V#", true, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        // Characters below '#', above 'z' and unnamed ones are passed over.
        {" !\"##{|}~", true, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        {"#1,2;3#", true, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        {"\xC4\xFF##\x80", true, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        // V mode.
        {"V", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"VQ", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"V9#", true, 1, 1.0, false, false, 2, 0, 1, 2, 0, 0},
        {"VH", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0001, 0},
        {"VA", true, 6, 1.0, false, false, 0, 0, 1, 0, 0, 10},
        {"Vb", false, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"VmS", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0004, 2},
    };
    for (const Fields& c : cases)
        valueformattest::expectParsedFields(c);
}

TEST(ValueFormatCharacterTable, EveryLetterAfterVSelectsItsText)
{
    struct Letter
    {
        char letter;
        std::uint8_t label;
    };
    const Letter letters[] = {
        {'v', 1},  {'V', 13}, {'S', 2},  {'s', 2},  {'L', 3},  {'l', 3},  {'D', 4},  {'d', 4},
        {'N', 5},  {'n', 5},  {'F', 6},  {'f', 6},  {'U', 7},  {'u', 7},  {'R', 8},  {'r', 8},
        {'C', 9},  {'c', 9},  {'A', 10}, {'a', 10}, {'P', 11}, {'p', 11}, {'W', 12}, {'w', 12},
        {'X', 14}, {'x', 14}, {'Z', 15}, {'z', 15},
    };
    for (const char lead : {'V', 'v'}) {
        for (const Letter& l : letters) {
            const std::string text{lead, l.letter, '#', 'Q'};
            SCOPED_TRACE(text);
            ValueFormat f;
            f.init(text);
            EXPECT_EQ(f.labelType, l.label);
            // The letter ends the parse: the '#' after it is not counted.
            EXPECT_EQ(f.integerDigits, 0);
        }
    }
}

TEST(ValueFormatCharacterTable, ParseKeepsTheLabelTypeInitStartsWithout)
{
    ValueFormat f;
    f.init("VS");
    ASSERT_EQ(f.labelType, ValueFormat::SerialNumber);
    EXPECT_TRUE(f.parse("9.#"));
    EXPECT_EQ(f.labelType, ValueFormat::SerialNumber);
    EXPECT_EQ(f.width, 1);

    f.init("x");
    EXPECT_EQ(f.labelType, ValueFormat::NoLabel);
    // A second parse starts again from the initial fields, not from those of the first.
    EXPECT_TRUE(f.parse("##"));
    EXPECT_EQ(f.kind, ValueFormat::Decimal);
    f.init("-99.#5");
    EXPECT_TRUE(f.parse("#"));
    EXPECT_FALSE(f.plusSign);
    EXPECT_FALSE(f.decimalPoint);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.decimals, 0);
    EXPECT_EQ(f.step, 1);
    EXPECT_DOUBLE_EQ(f.scale, 1.0);
}

TEST(ValueFormatCharacterTable, TextStopsAtItsFirstZeroByte)
{
    ValueFormat f;
    EXPECT_TRUE(f.parse(std::string_view("##\0-", 4)));
    EXPECT_EQ(f.integerDigits, 2);
    EXPECT_TRUE(f.parse(static_cast<const char*>(nullptr)));
    EXPECT_EQ(f.kind, ValueFormat::Decimal);
    EXPECT_EQ(f.integerDigits, 0);
}

// ---------------------------------------------------------------------------------------------
// Number texts

struct NumberRow
{
    const char* format;
    double value;
    const char* want;
};

TEST(ValueFormatDecimal, RoundingUnitsSignsAndPadding)
{
    const NumberRow rows[] = {
        {"###.##", 3.14159, "3.14"},
        {"###.##", 0.05, "0.05"},
        {"###.##", -2.499, "-2.50"},
        {"###.##", 0, "0.00"},
        {"###.##", 999.999, "1000.00"},
        {"#.#####", 12345.6789, "12345.67890"},
        {"#.99", 0.5, "0.50"},
        // A '5' after the point halves the resolution of its digit.
        {"#.#5", 1.23, "1.25"},
        {"#.#5", 1.28, "1.30"},
        {"#.#5", 1.37, "1.35"},
        {"#.#5", 1.99, "2.00"},
        {"#.5", 1.2, "1.0"},
        {"#.5", 1.3, "1.5"},
        {"#.5", 1.75, "2.0"},
        {"#.55", 1.3, "1.25"},
        {"#.55", 1.4, "1.50"},
        {"#.##5", 1.234, "1.235"},
        {"#.##5", 1.2376, "1.240"},
        {"-#.#5", -0.72, "-0.70"},
        // '0' and '5' before the point round to tens and fives.
        {"##0", 123, "120"},
        {"##0", 125, "130"},
        {"##0", 4.99, "0"},
        {"##0", 5, "10"},
        {"##0", -125, "-130"},
        {"#00", 1249, "1200"},
        {"#00", 1250, "1300"},
        {"##5", 12, "10"},
        {"##5", 13, "15"},
        {"5#", 74, "50"},
        {"5#", 76, "100"},
        // Rounding is half away from zero, the sign taken from the value.
        {"#", 2.5, "3"},
        {"#", -2.5, "-3"},
        {"#", 2.4999, "2"},
        {"#", -0.001, "-0"},
        {"#", -0.0, "0"},
        {"", 41.6, "42"},
        // Zero padding of the integer part.
        {"999", 7, "007"},
        {"999", 1234, "1234"},
        {"999", -7, "-007"},
        {"99.9", 3.14, "03.1"},
        {"99.9", -3.14, "-03.1"},
        {"90", 7, "10"},
        {"-##", 5, "+5"},
        {"-##", -5, "-5"},
        {"-##", 0, "+0"},
        {"-999", 42, "+042"},
        // The integer part of a text with a point is a 64-bit number.
        {"#.#", 1e10, "10000000000.0"},
        {"#", 2147483647, "2147483647"},
        // Formats that lost their scale.
        {"00000000", 5, "+inf"},
        {"00000000", -5, "+inf"},
    };
    for (const NumberRow& r : rows)
        EXPECT_EQ(numberText(r.format, r.value), r.want) << r.format << " " << r.value;
}

TEST(ValueFormatDecimal, InvalidTextsFormatWithWhatTheyKept)
{
    const NumberRow rows[] = {
        {"##-", 5, "5"},            // no plus sign: the '-' was refused
        {"#.0", 3.7, "4.0"},        // a point without decimals
        {"5.5", 7, "5"},            // rounds to fives, no point
        {"-99.#5-", 3.14, "+03.15"},
        {"-x", 5, "+5"},            // a word kind only as the first character
    };
    for (const NumberRow& r : rows)
        EXPECT_EQ(numberText(r.format, r.value), r.want) << r.format;
}

TEST(ValueFormatDecimal, NotANumberAndInfinitySaturate)
{
    EXPECT_EQ(numberText("#", NaN), "NaN");
    EXPECT_EQ(numberText("-###.##", NaN), "NaN");
    EXPECT_EQ(numberText("##0", -NaN), "NaN");
    // The integer of a text without a point is 32 bits wide and saturates.
    EXPECT_EQ(numberText("#", Inf), "2147483647");
    EXPECT_EQ(numberText("#", -Inf), "-2147483647");
    EXPECT_EQ(numberText("#", 3e9), "2147483647");
    EXPECT_EQ(numberText("-#", 1e300), "+2147483647");
    EXPECT_EQ(numberText("##0", -1e300), "-2147483647");
    // With a point the number saturates in 64 bits; its text still fits.
    for (const double v : {Inf, -Inf, 1e300, -1e300, 9.3e18}) {
        const std::string text = numberText("-#.##", v);
        ASSERT_GE(text.size(), 5u) << v;
        EXPECT_EQ(text[0], v < 0 ? '-' : '+') << v;
        EXPECT_EQ(text.find_first_not_of("0123456789.", 1), std::string::npos) << text;
        EXPECT_EQ(text.substr(1, 3), "922") << text;
    }
}

TEST(ValueFormatDecimal, LostScaleShowsInfinityOfItsSign)
{
    const struct
    {
        double scale;
        bool point;
        const char* want;
    } rows[] = {
        {0.0, false, "+inf"},   {-0.0, true, "+inf"},   {9e-8, true, "+inf"},
        {-9e-8, false, "-inf"}, {-1e-300, true, "-inf"},
    };
    for (const auto& r : rows) {
        for (const double value : {0.0, -3.0, 1e300, NaN}) {
            ValueFormat f;
            f.scale = r.scale;
            f.decimalPoint = r.point;
            f.plusSign = true;
            Out out;
            f.formatNumber(out.bytes, value);
            EXPECT_EQ(out.text(), r.want) << r.scale << " " << value;
        }
    }
}

TEST(ValueFormatHex, WordsOfBothCases)
{
    const NumberRow rows[] = {
        {"x", 255, "0x00ff"},
        {"X", 74565, "0x00012345"},
        {"x", 0, "0x0000"},
        {"x", 65535, "0xffff"},
        {"x", 65536, "0x00010000"},
        {"x", 11259375, "0x00abcdef"},
        {"X", 11259375, "0x00ABCDEF"},
        {"X", 70000.7, "0x00011170"},
        {"x", -0.5, "0x0000"},
        {"x", -1, "0xffffffff"},
        {"X", -2, "0xFFFFFFFE"},
        {"X", -1.5, "0xFFFFFFFF"},
        {"x", 2147483647, "0x7fffffff"},
        // Only the low 32 bits of the integer are shown.
        {"x", 4294967296.0, "0x0000"},
        {"x", 4294967297.0, "0x0001"},
        {"X", -65536, "0xFFFF0000"},
        // The low half comes from the value as a 32-bit integer, which saturates.
        {"x", 3e9, "0xb2d0ffff"},
        {"x", 1e300, "0xffffffff"},
        {"x", Inf, "0xffffffff"},
        {"b", 12, "BINARY"},
        {"B", NaN, "BINARY"},
    };
    for (const NumberRow& r : rows)
        EXPECT_EQ(numberText(r.format, r.value), r.want) << r.format << " " << r.value;
    // Not a number still gives a word.
    const std::string nan = numberText("x", NaN);
    EXPECT_EQ(nan.substr(0, 2), "0x");
}

TEST(ValueFormatHex, KindsWithoutNumberTextLeaveDestinationAlone)
{
    for (const char* format : {"HH:mm", "S", "Y"}) {
        ValueFormat f;
        f.init(format);
        Out out;
        f.formatNumber(out.bytes, 12.5);
        EXPECT_TRUE(out.untouched()) << format;
    }
    ValueFormat label;
    label.kind = ValueFormat::LabelNumber;
    Out out;
    label.formatNumber(out.bytes, 3);
    EXPECT_TRUE(out.untouched());
}

// ---------------------------------------------------------------------------------------------
// Display-information texts

class ValueFormatDisplayInfo : public ::testing::Test
{
protected:
    void TearDown() override { vzve9::setChannelSetupIdentity({}); }
};

TEST_F(ValueFormatDisplayInfo, AllFifteenTexts)
{
    const char fileName[] = "D:\\race setups\\endurance-2026-final.px";
    const std::uint8_t name[8] = {'S', 'P', 'R', 'I', 'N', 'T', 0, 0};
    const std::uint32_t major = 12;
    const std::uint32_t minor = (std::uint32_t{'B'} << 24) | 7;
    vzve9::setChannelSetupIdentity({fileName, name, &major, &minor});

    const NumberRow rows[] = {
        {"Vv", 0, "Version: 10x43"},
        {"VS", 0, "Serial number: 0"},
        {"VL", 0, "Logging supported"},
        {"VD", 0, "Integrated CAN"},
        {"VN", 0, "No Ethernet"},
        {"VF", 0, "FRAM 256Kb"},
        {"VU", 0, "Used: 0 hrs"},
        {"VR", 0, "Reset Count: 0"},
        {"VC", 0, "D:\\race setups\\enduranc"},
        {"VA", 59.7, "fps:60"},
        {"VA", 29.2, "fps:29"},
        {"VP", 0, "CPU:396 MHz, BUS:132 MHz"},
        {"VW", 0, "Boot version: -- --"},
        {"VV", 0, "10x43"},
        {"VX", 0, "12B007"},
        {"VZ", 0, "SPRINT"},
        // The value matters only to the frame rate.
        {"vp", -1e300, "CPU:396 MHz, BUS:132 MHz"},
        {"vs", NaN, "Serial number: 0"},
        // A letter wins over the clock parts before it.
        {"VHs", 0, "Serial number: 0"},
        // No letter: a plain number.
        {"VQ", 41.6, "42"},
        {"V##.#", 2.25, "2.3"},
    };
    for (const NumberRow& r : rows)
        EXPECT_EQ(numberText(r.format, r.value), r.want) << r.format;

    for (const int label : {16, 99, 255}) {
        ValueFormat f;
        f.labelType = static_cast<std::uint8_t>(label);
        Out out;
        f.formatNumber(out.bytes, 0);
        EXPECT_EQ(out.text(), "Bad version label type") << label;
    }
}

TEST_F(ValueFormatDisplayInfo, SetupVersionNumberIsTheLowTenBitsOfTheMinor)
{
    struct Version
    {
        std::uint32_t major;
        std::uint32_t minor;
        const char* want;
    };
    const Version versions[] = {
        {3, 0x41000000u | 12, "3A012"},
        {3, 0x41000000u | 0x00FFFC00u | 12, "3A012"},
        {0, 0x5A000000u | 1023, "0Z1023"},
        {2, 0x61000000u | 1024, "2a000"},
    };
    for (const Version& v : versions) {
        vzve9::setChannelSetupIdentity({nullptr, nullptr, &v.major, &v.minor});
        EXPECT_EQ(numberText("VX", 0), v.want);
        EXPECT_EQ(numberText("vx", 0), v.want);
    }
}

TEST_F(ValueFormatDisplayInfo, SetupNameOfEightBytesNeedsNoTerminator)
{
    // The name is followed by more text: only its eight bytes are shown.
    const std::uint8_t block[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                    'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
    vzve9::setChannelSetupIdentity({nullptr, block, nullptr, nullptr});
    EXPECT_EQ(numberText("VZ", 0), "ABCDEFGH");
    EXPECT_EQ(numberText("vz", 0), "ABCDEFGH");
}

TEST_F(ValueFormatDisplayInfo, FrameRateOfHostileValuesStaysInTheText)
{
    EXPECT_EQ(numberText("VA", 1e300), "fps:1000000000000000052504760");
    EXPECT_EQ(numberText("VA", -1e300).substr(0, 6), "fps:-1");
    EXPECT_EQ(numberText("VA", -1e300).size(), Bytes - 1);
    EXPECT_EQ(numberText("VA", Inf), "fps:inf");
    EXPECT_EQ(numberText("VA", NaN).substr(0, 4), "fps:");
}

// ---------------------------------------------------------------------------------------------
// Time texts

struct TimeRow
{
    const char* format;
    ClockTime time;
    const char* want;
};

TEST(ValueFormatClock, PartsInTheirOrder)
{
    const ClockTime t = clock(7, 5, 9, 47, 3, 3, 11, 7);
    const TimeRow rows[] = {
        {"HH:mm:ss", t, "07:05:09"},
        {"HH:mm", t, "07:05"},
        {"HH", t, "07"},
        {"ms", t, "05:09"},
        {"mm", t, "05"},
        {"Ms", t, "425:09"},
        {"S", t, "25509"},
        {"MS", t, "42525509"},
        {"M", t, "425"},
        {"*S", t, "5:09"},
        {"*", t, "5"},
        {"HM", t, "07:05"},
        // Fractions follow the seconds with a point, each digit on its own flag.
        {"ss.f", t, "09.4"},
        {"ss.ff", t, "09.47"},
        {"ss.fff", t, "09.473"},
        {"S.f", t, "25509.4"},
        {"f", t, "4"},
        // Dates, with a space only after a clock part.
        {"Y", t, "03-11-07"},
        {"Z", t, "03 Nov 07"},
        {"HH:mm Y", t, "07:05 03-11-07"},
        {"HZ", t, "07 03 Nov 07"},
        {"sY", t, "09 03-11-07"},
        {"YZ", t, "03-11-0703 Nov 07"},
        {"-HH:mm", t, "+07:05"},
        {"-S", t, "+25509"},
    };
    for (const TimeRow& r : rows) {
        ClockTime time = r.time;
        EXPECT_EQ(timeText(r.format, time), r.want) << r.format;
        EXPECT_EQ(time, r.time) << r.format;
    }
}

TEST(ValueFormatClock, TwelveHourClock)
{
    const struct
    {
        int hours;
        const char* want;
    } rows[] = {
        {0, "12:05"}, {1, "1:05"}, {11, "11:05"}, {12, "12:05"}, {13, "1:05"}, {23, "11:05"},
    };
    for (const auto& r : rows) {
        ClockTime t = clock(r.hours, 5, 0);
        EXPECT_EQ(timeText("hh:mm", t), r.want) << r.hours;
    }
    ClockTime t = clock(15, 0, 0);
    EXPECT_EQ(timeText("h", t), "3");
}

TEST(ValueFormatClock, MonthNames)
{
    const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        ClockTime t = clock(0, 0, 0, 0, 0, 28, month, 99);
        EXPECT_EQ(timeText("Z", t), std::string("28 ") + names[month - 1] + " 99");
    }
    for (const int month : {0, 13, 255}) {
        ClockTime t = clock(0, 0, 0, 0, 0, 1, month, 0);
        EXPECT_EQ(timeText("z", t), "01 ??? 00") << month;
    }
}

TEST(ValueFormatClock, NegativeDurations)
{
    const TimeRow rows[] = {
        {"HH:mm:ss", clock(0x80 | 2, 5, 9), "-02:05:09"},
        {"-HH:mm:ss", clock(0x80 | 2, 5, 9), "-02:05:09"},
        // The bit is cleared before the totals are made of the hours.
        {"Ms", clock(0x80 | 1, 5, 9), "-65:09"},
        {"S", clock(0x80 | 1, 0, 1), "-3601"},
        {"hh:mm", clock(0x80 | 13, 5, 0), "-1:05"},
        {"hh:mm", clock(0x80, 5, 0), "-12:05"},
        {"ms", clock(0x80, 0, 30), "-00:30"},
    };
    for (const TimeRow& r : rows) {
        ClockTime time = r.time;
        EXPECT_EQ(timeText(r.format, time), r.want) << r.format;
        ClockTime cleared = r.time;
        cleared.hours &= 0x7F;
        EXPECT_EQ(time, cleared) << r.format;
    }
}

TEST(ValueFormatClock, LongTotalsOfMinutesAndSeconds)
{
    const TimeRow rows[] = {
        {"Ms", clock(127, 59, 59), "7679:59"},
        {"S", clock(127, 59, 59), "460799"},
        {"MS", clock(100, 0, 0), "6000360000"},
        {"S", clock(255 & 0x7F, 255, 255), "472755"},
        {"Ms", clock(0x80 | 127, 59, 59), "-7679:59"},
    };
    for (const TimeRow& r : rows) {
        ClockTime time = r.time;
        EXPECT_EQ(timeText(r.format, time), r.want) << r.format;
    }
}

TEST(ValueFormatClock, OtherKindsLeaveTextAndRecordAlone)
{
    for (const char* format : {"", "###.##", "x", "b", "VA", "VS", "#x"}) {
        ValueFormat f;
        f.init(format);
        ClockTime t = clock(0x80 | 3, 4, 5);
        const ClockTime before = t;
        Out out;
        f.formatTime(out.bytes, t);
        EXPECT_TRUE(out.untouched()) << format;
        EXPECT_EQ(t, before) << format;
    }
}

// ---------------------------------------------------------------------------------------------
// The 30-byte text

TEST(ValueFormatTextLimit, EveryClockPartAtOnceIsCut)
{
    // 'M' and 'S' before any other clock part give the totals; everything after adds the rest.
    ClockTime t = clock(0x80 | 7, 5, 9, 47, 3, 3, 11, 7);
    EXPECT_EQ(timeText("-MSHm*sfffYZ", t), "-07:05:5:425:09.25509.473 03-");
}

TEST(ValueFormatTextLimit, OverLongFormatsStayWithinThirtyBytes)
{
    const std::string hashes(200, '#');
    const std::string nines(200, '9');
    const std::string zeros(29, '0');

    EXPECT_EQ(numberText(hashes, 1e300), "2147483647");
    EXPECT_EQ(numberText(hashes, -1e300), "-2147483647");
    EXPECT_EQ(numberText(hashes, 12), "12");
    EXPECT_EQ(numberText(nines, 7), zeros);
    EXPECT_EQ(numberText("-" + nines, 7), "+" + zeros.substr(1));
    EXPECT_EQ(numberText(nines + ".99", -1), "-" + zeros.substr(1));

    // Far more decimals than the text holds.
    for (const double v : {0.0, 1.0, 123.456, -1e300, Inf, NaN}) {
        for (const std::string& format : {"#." + hashes, "9." + nines, "-#." + hashes + "5"}) {
            const std::string text = numberText(format, v);
            EXPECT_LE(text.size(), Bytes - 1) << format.size() << " " << v;
        }
    }
    for (const std::string& format :
         {std::string(1000, 'H'), std::string(1000, 'S'), "HH" + std::string(500, 'f'),
          std::string(300, 'Y') + std::string(300, 'Z')}) {
        ClockTime t = clock(0x80 | 127, 255, 255, 255, 255, 255, 255, 255);
        const std::string text = timeText(format, t);
        EXPECT_LE(text.size(), Bytes - 1);
    }
}

TEST_F(ValueFormatDisplayInfo, LongFileNameIsCutToTwentyThreeCharacters)
{
    const std::string fileName(500, 'n');
    vzve9::setChannelSetupIdentity({fileName.c_str(), nullptr, nullptr, nullptr});
    EXPECT_EQ(numberText("VC", 0), std::string(23, 'n'));
}

}   // namespace
