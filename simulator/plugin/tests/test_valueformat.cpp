// Value formats: the parse of format texts into their fields, the number, hexadecimal and
// time texts made from them, the display-information texts of 'V' formats, the setup's
// identity as the booted firmware hands it over, and the 30-byte limit of every text.
#include "firmware_fixture.h"
#include "valueformat_support.h"

#include "vzve9_setupimage.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_setupidentity.h"
#include "channels/vzve9_valueformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using vzve9::ClockTime;
using vzve9::ValueFormat;

using valueformattest::Destination;
using valueformattest::ParseCase;

// Taken from the destination helper, so the length checks below and its guarded tail use the same
// figure.
constexpr std::size_t Limit = Destination::Limit;

std::string number(const char* format, double value)
{
    ValueFormat f;
    f.init(format);
    Destination out;
    f.formatNumber(out.bytes, value);
    // Each text made through this helper is also checked for writes beyond the limit, whatever the
    // test is about.
    EXPECT_TRUE(out.tailUntouched()) << format;
    return out.text();
}

// The time is taken by value: formatTime may change the record it is given, and the caller's copy
// must stay as it is.
std::string timeText(const char* format, ClockTime time)
{
    ValueFormat f;
    f.init(format);
    Destination out;
    f.formatTime(out.bytes, time);
    EXPECT_TRUE(out.tailUntouched()) << format;
    return out.text();
}

struct NumberCase
{
    const char* format;
    double value;
    const char* want;
};

TEST(ValueFormatNumber, DecimalHexAndBinaryTexts)
{
    // A value is rounded to the smallest unit the format can show, halves away from zero. In
    // "#.#5" the unit is 0.05: 1.28 is 25.6 units, so 26 of them, 1.30. In "##0" it is 10: 125 is
    // 12.5 units and becomes 130. Hexadecimal does not round but cuts, so 65535.9 stays 0xffff,
    // and it prints four digits or, for a larger value, eight.
    const NumberCase cases[] = {
        {"###.##", 3.14159, "3.14"},
        {"###.##", 0.05, "0.05"},
        {"###.##", -2.499, "-2.50"},
        {"#.#5", 1.23, "1.25"},
        {"#.#5", 1.28, "1.30"},
        {"##0", 123, "120"},
        {"##0", 125, "130"},
        {"##00", 1249, "1200"},
        {"999", 7, "007"},
        {"99.9", 3.14159, "03.1"},
        // A '#' pads only after a forced digit.
        {"9#", 5, "05"},
        {"#9", 5, "5"},
        {"#5", 12, "10"},
        {"#5", 13, "15"},
        {"-##", 5, "+5"},
        {"-##", -5, "-5"},
        {"", 2.5, "3"},
        {"", -2.5, "-3"},
        {"", 0, "0"},
        {"x", 255, "0x00ff"},
        {"X", 74565, "0x00012345"},
        {"x", 0xABCDE, "0x000abcde"},
        {"X", 0xABCDE, "0x000ABCDE"},
        {"x", -1, "0xffffffff"},
        {"x", 65535.9, "0xffff"},
        {"b", 12, "BINARY"},
        {"B", -3, "BINARY"},
        // Characters outside '#'..'z' and unnamed ones are passed over.
        {" #{#}.## ", 1.5, "1.50"},
        {"#Q.#", 2.25, "2.3"},
        // No such letter after V: a plain decimal.
        {"VQ", 42.4, "42"},
        {"V", 42.6, "43"},
    };
    // The helper returns a std::string, so the texts themselves are compared and not two pointers.
    for (const NumberCase& c : cases)
        EXPECT_EQ(number(c.format, c.value), c.want) << '"' << c.format << "\" " << c.value;
}

TEST(ValueFormatNumber, NotANumberInfinityAndLostScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The negative limit mirrors the positive one, -2147483647, and is not the lowest 32-bit
    // integer. A NaN loses its sign and takes no notice of the format's plus sign.
    const NumberCase cases[] = {
        {"###.##", std::nan(""), "NaN"},
        {"", std::nan(""), "NaN"},
        {"-#", -std::nan(""), "NaN"},
        // Infinity saturates instead of wrapping.
        {"##", inf, "2147483647"},
        {"##", -inf, "-2147483647"},
        {"", 1e300, "2147483647"},
        {"x", inf, "0xffffffff"},
        {"x", -inf, "0x0000"},
        // The 32-bit low half saturates where the 64-bit value wraps.
        {"x", 3e9, "0xb2d0ffff"},
        // Eight '0's leave a scale below 1e-7.
        {"00000000", 5, "+inf"},
        {"#", 0, "0"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(number(c.format, c.value), c.want) << '"' << c.format << "\" " << c.value;

    // With a point infinity gives the largest whole part there is, never "NaN" or a sign flip.
    const std::string saturated = number("#.#", inf);
    // The exact digits are left open here; what is fixed is that there is a text, that it has no
    // minus and that it is not "NaN".
    EXPECT_FALSE(saturated.empty());
    EXPECT_NE(saturated.front(), '-');
    EXPECT_NE(saturated, "NaN");
    // Zero times infinity is a NaN, made here by arithmetic instead of std::nan.
    EXPECT_EQ(number("#.#", 0.0 * inf), "NaN");
}

TEST(ValueFormatNumber, PointAfterScaleBelowOneShowsNoFraction)
{
    // "0." rounds to tens and has no fraction unit to take a remainder of.
    EXPECT_EQ(number("0.", 123), "120.0");
    // Two zeros give a unit of 100: 1260 is 12.6 units, rounded to 13, and the point still adds
    // its ".0".
    EXPECT_EQ(number("00.", 1260), "1300.0");
}

TEST(ValueFormatNumber, TimeAndLabelKindsLeaveTheNumberTextAlone)
{
    for (const char* format : {"HH:mm", "y"}) {
        ValueFormat f;
        f.init(format);
        Destination out;
        // A known text in the buffer, so that even an empty string written over it would be
        // noticed.
        std::strcpy(out.bytes, "before");
        f.formatNumber(out.bytes, 12);
        EXPECT_EQ(out.text(), "before") << format;
    }
}

TEST(ValueFormatParse, FieldsOfValidAndInvalidTexts)
{
    // The scale is the number of smallest units in one: "#.#5" has 100 / 5 = 20, "##0" has 0.1,
    // and "#5#" counts in fifties, so 0.02. Time flags are bits added up: H 1, m 4 and s 8 give
    // 0x000D for "HH:mm:ss". A capital M after H sets the same bit as m, so "HM" is 0x0005, while
    // a leading M sets 0x0800, as in "Ms".
    const ParseCase cases[] = {
        // text         valid  kind scale  .      +      w  d  st id flags   label
        {"", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"###.##", true, 1, 100.0, true, false, 0, 2, 1, 3, 0, 0},
        {"#.#5", true, 1, 20.0, true, false, 0, 2, 5, 1, 0, 0},
        {"##0", true, 1, 0.1, false, false, 0, 0, 1, 3, 0, 0},
        {"999", true, 1, 1.0, false, false, 3, 0, 1, 3, 0, 0},
        {"#5#", true, 1, 0.02, false, false, 0, 0, 1, 3, 0, 0},
        {"-##", true, 1, 1.0, false, true, 0, 0, 1, 2, 0, 0},
        {"x", true, 2, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"X##", true, 3, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"b", true, 4, 1.0, false, false, 0, 0, 1, 0, 0, 0},
        {"HH:mm:ss", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x000D, 0},
        {"hh:mm", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0006, 0},
        {"ms", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x000C, 0},
        {"Ms", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0808, 0},
        {"HM", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0005, 0},
        {"S", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0400, 0},
        {"MS", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0C00, 0},
        {"*S", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0208, 0},
        {"ffff", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x0130, 0},
        {"Yz", true, 5, 1.0, false, false, 0, 0, 1, 0, 0x00C0, 0},
        {"Vv", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 1},
        {"vV", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 13},
        {"VS", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 2},
        {"Vs", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 2},
        {"VF", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 6},
        {"VX", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 14},
        {"Vx", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 14},
        {"Vz", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 15},
        {"Va", true, 6, 1.0, false, false, 0, 0, 1, 0, 0, 10},
        {"VC", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 9},
        {"Vd", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 4},
        {"VL", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 3},
        {"Vn", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 5},
        {"VP", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 11},
        {"Vr", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 8},
        {"VU", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 7},
        {"Vw", true, 1, 1.0, false, false, 0, 0, 1, 0, 0, 12},
        // Digits before the letter count; the letter ends the parse.
        {"V##Pxx", true, 1, 1.0, false, false, 0, 0, 1, 2, 0, 11},
        // Only a first V starts V mode; a later one is passed over.
        {"#V", true, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"-VV", true, 1, 1.0, false, true, 0, 0, 1, 0, 0, 0},
        // Invalid texts keep what came before the failing character.
        {"##-", false, 1, 1.0, false, false, 0, 0, 1, 2, 0, 0},
        {"#.0", false, 1, 1.0, true, false, 0, 0, 1, 1, 0, 0},
        {"5.5", false, 1, 0.2, false, false, 0, 0, 1, 1, 0, 0},
        {"#.5#", false, 1, 2.0, true, false, 0, 1, 5, 1, 0, 0},
        {"50", false, 1, 0.2, false, false, 0, 0, 1, 1, 0, 0},
        {"555", false, 1, 0.04, false, false, 0, 0, 1, 2, 0, 0},
        {"#..", false, 1, 1.0, true, false, 0, 0, 1, 1, 0, 0},
        {"#x", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"9b", false, 1, 1.0, false, false, 1, 0, 1, 1, 0, 0},
        {"#C", false, 1, 1.0, false, false, 0, 0, 1, 1, 0, 0},
        {"HHa", false, 5, 1.0, false, false, 0, 0, 1, 0, 0x0001, 0},
        {"mW", false, 5, 1.0, false, false, 0, 0, 1, 0, 0x0004, 0},
    };
    for (const ParseCase& c : cases)
        valueformattest::expectParsedFields(c);
}

TEST(ValueFormatParse, InvalidTextStillFormatsWithWhatItSet)
{
    // "9#-" fails at the '-' with its two padded digits in place.
    EXPECT_EQ(number("9#-", 5), "05");
    EXPECT_EQ(number("##-", 5), number("##", 5));
}

TEST(ValueFormatParse, ParseResetsEverythingButTheLabelTypeAndInitClearsIt)
{
    ValueFormat f;
    // The minus, the nines, the point and the 5 each affect a field that the empty text must put
    // back.
    f.init("-99.#5");
    ASSERT_TRUE(f.parse(""));
    EXPECT_FALSE(f.plusSign);
    EXPECT_FALSE(f.decimalPoint);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.step, 1);
    EXPECT_EQ(f.scale, 1.0);

    f.init("VV");
    // Parsing alone keeps the label type of "VV", so the number below still prints the version. A
    // format object that is used again for another text needs init, not parse.
    ASSERT_TRUE(f.parse("###"));
    Destination out;
    f.formatNumber(out.bytes, 12);
    EXPECT_EQ(out.text(), "10x43");
    f.init("###");
    f.formatNumber(out.bytes, 12);
    EXPECT_EQ(out.text(), "12");
}

TEST(ValueFormatParse, TextEndsAtItsLengthOrItsFirstZero)
{
    ValueFormat f;
    // The view stops before the failing '-'; the zero stops before the 'C'.
    EXPECT_TRUE(f.parse(std::string_view("##-", 2)));
    // The length must be given: a view made from the bare literal would end at the zero, and the
    // zero inside the text would not be tested.
    EXPECT_TRUE(f.parse(std::string_view("#\0C", 3)));
    EXPECT_EQ(f.integerDigits, 1);
    // A null pointer counts as an empty text, which is a valid decimal format. The cast picks the
    // overload for character pointers.
    EXPECT_TRUE(f.parse(static_cast<const char*>(nullptr)));
    EXPECT_EQ(f.kind, ValueFormat::Decimal);
    f.init(static_cast<const char*>(nullptr));
    EXPECT_EQ(f.labelType, 0);
}

TEST(ValueFormatLabels, DisplayInformationTexts)
{
    // The identity is shared by all formats and outlives a test, so it is set to empty before the
    // default texts are checked.
    vzve9::setChannelSetupIdentity({});
    // The value matters only to the frame rate texts, which round it: 59.6 gives 60 and 12.2 gives
    // 12. The 7 given to "Vp" changes nothing.
    const NumberCase cases[] = {
        {"Vv", 0, "Version: 10x43"},
        {"VS", 0, "Serial number: 0"},
        {"Vs", 0, "Serial number: 0"},
        {"VL", 0, "Logging supported"},
        {"Vd", 0, "Integrated CAN"},
        {"VN", 0, "No Ethernet"},
        {"Vf", 0, "FRAM 256Kb"},
        {"VU", 0, "Used: 0 hrs"},
        {"VR", 0, "Reset Count: 0"},
        {"VA", 59.6, "fps:60"},
        {"Va", 12.2, "fps:12"},
        {"VP", 0, "CPU:396 MHz, BUS:132 MHz"},
        {"Vp", 7, "CPU:396 MHz, BUS:132 MHz"},
        {"VW", 0, "Boot version: -- --"},
        {"VV", 0, "10x43"},
        // Before a setup is loaded: the screen manager's values at creation.
        {"VC", 0, "File name not set"},
        {"VX", 0, "0R000"},
        {"VZ", 0, ""},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(number(c.format, c.value), c.want) << c.format;

    ValueFormat f;
    // Set by hand to reach the text for a label type that has no case of its own.
    f.labelType = 99;
    Destination out;
    f.formatNumber(out.bytes, 0);
    EXPECT_EQ(out.text(), "Bad version label type");
}

TEST(ValueFormatLabels, SetupIdentityTextsCutToTheirLengths)
{
    const char fileName[] = "C:\\setups\\a very long name of a setup.px";
    const std::uint8_t name[8] = {'E', 'N', 'D', 'U', 'R', 'A', 'N', 'C'};   // full: no zero
    const std::uint32_t major = 3;
    // The top byte 0x41 is the letter 'A' and the low ten bits are 12. The 0x0400 is bit 10 and
    // must not show, so with major 3 the text is "3A012", the number padded to three digits.
    const std::uint32_t minor = 0x41000000u | 0x0400u | 12;   // bits above 9 are not the number
    vzve9::setChannelSetupIdentity({fileName, name, &major, &minor});
    // 23 characters of the file name are kept.
    EXPECT_EQ(number("VC", 0), "C:\\setups\\a very long n");
    // All eight bytes are used and no zero follows them, so the length must end the text.
    EXPECT_EQ(number("VZ", 0), "ENDURANC");
    EXPECT_EQ(number("VX", 0), "3A012");
    // Emptied before the locals whose addresses it was given go out of scope, and to leave the
    // defaults for later tests.
    vzve9::setChannelSetupIdentity({});
    EXPECT_EQ(number("VC", 0), "File name not set");
}

class ValueFormatFirmwareTest : public FirmwareTest
{
};

TEST_F(ValueFormatFirmwareTest, BootHandsOverTheScreenManagersSetupIdentity)
{
    setupimage::Section zero;
    zero.value(1029, 0);
    zero.text(2001, "race.px").text(2028, "SPRINT").value(10055, 3).value(10056, 0x41000000u | 12);
    setupimage::Image image;
    image.count(105, 1);
    image.section(zero);
    // The image has to be in memory before start, because booting is what reads it and hands the
    // identity over.
    image.place(fake);
    ASSERT_TRUE(start());
    EXPECT_EQ(number("VC", 0), "race.px");
    EXPECT_EQ(number("VZ", 0), "SPRINT");
    EXPECT_EQ(number("VX", 0), "3A012");

    // Shutting down withdraws the identity, so the texts go back to what they were before any
    // setup was loaded.
    vzve9::FirmwareShutdown();
    EXPECT_EQ(number("VC", 0), "File name not set");
    EXPECT_EQ(number("VX", 0), "0R000");
}

struct TimeCase
{
    const char* format;
    ClockTime time;
    const char* want;
};

// minutes, hours, hundredths, seconds, day, month, year, millisecond digit
constexpr ClockTime Evening{5, 7, 34, 9, 31, 12, 26, 7};

TEST(ValueFormatTime, ClockPartsInTheirOrder)
{
    const TimeCase cases[] = {
        {"HH:mm:ss", Evening, "07:05:09"},
        {"ms", Evening, "05:09"},
        {"Ms", Evening, "425:09"},
        {"S", Evening, "25509"},
        {"MS", Evening, "42525509"},
        {"HH", Evening, "07"},
        {"HH:mm", Evening, "07:05"},
        {"hh:mm", {5, 0, 0, 0, 1, 1, 0, 0}, "12:05"},
        {"hh:mm", {5, 13, 0, 0, 1, 1, 0, 0}, "1:05"},
        {"hh:mm", {5, 12, 0, 0, 1, 1, 0, 0}, "12:05"},
        {"-HH:mm", Evening, "+07:05"},
        {"*:ss", Evening, "5:09"},
        {"HH:mm:ss.ff", Evening, "07:05:09.34"},
        {"ss.fff", Evening, "09.347"},
        {"Sf", Evening, "25509.3"},
        {"y", Evening, "31-12-26"},
        {"HH:mm y", Evening, "07:05 31-12-26"},
        {"z", Evening, "31 Dec 26"},
        {"z", {0, 0, 0, 0, 2, 1, 5, 0}, "02 Jan 05"},
        {"z", {0, 0, 0, 0, 2, 13, 5, 0}, "02 ??? 05"},
        {"z", {0, 0, 0, 0, 2, 0, 5, 0}, "02 ??? 05"},
        {"ssy", Evening, "09 31-12-26"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(timeText(c.format, c.time), c.want) << c.format;
}

TEST(ValueFormatTime, NegativeDurationPrintsMinusAndClearsTheBit)
{
    ValueFormat f;
    f.init("-HH:mm:ss");
    ClockTime time = Evening;
    // The top bit of the hours marks a negative duration; the seven bits below it hold the hours
    // themselves.
    time.hours = 0x80 | 7;
    Destination out;
    f.formatTime(out.bytes, time);
    // The minus replaces the plus sign.
    EXPECT_EQ(out.text(), "-07:05:09");
    // The caller's record is changed: the bit is gone after printing, so formatting the same
    // record again would give no minus.
    EXPECT_EQ(time.hours, 7);
    ClockTime changed = Evening;
    changed.hours = 7;
    // Apart from that bit the record must be as it was, which the comparison of the whole record
    // shows.
    EXPECT_EQ(time, changed);
}

TEST(ValueFormatTime, OtherKindsLeaveDestinationAndRecordAlone)
{
    for (const char* format : {"###", "x", "b", "VV"}) {
        ValueFormat f;
        f.init(format);
        ClockTime time = Evening;
        // The sign bit is set on purpose, because clearing it is the change a time format would
        // make to the record.
        time.hours = 0x80 | 7;
        const ClockTime before = time;
        Destination out;
        std::strcpy(out.bytes, "before");
        f.formatTime(out.bytes, time);
        EXPECT_EQ(out.text(), "before") << format;
        EXPECT_EQ(time, before) << format;
    }
}

TEST(ValueFormatLimits, LongFormatsNeverWritePastThirtyBytes)
{
    const std::vector<std::string> formats = {
        std::string(200, '#'),
        std::string(200, '9'),
        "#." + std::string(200, '#'),
        "-" + std::string(200, '9') + "." + std::string(200, '9'),
        std::string(400, '0'),
        "-hm*MsSfffyz",
        "HHmm*ssfffyz" + std::string(200, ':'),
    };
    // The largest value saturates and the NaN takes a path without digits, so the limit is tried
    // on more than plain numbers.
    const double values[] = {0, 1, -123456789.987, 1e300, std::nan("")};
    // Fields are filled to their widest, with minutes and seconds at 255. The hours are 0x7F,
    // which leaves the sign bit clear.
    ClockTime longest{255, 0x7F, 99, 255, 31, 12, 99, 9};
    for (const std::string& text : formats) {
        ValueFormat f;
        f.init(text);
        for (double value : values) {
            Destination out;
            f.formatNumber(out.bytes, value);
            EXPECT_TRUE(out.tailUntouched()) << text.substr(0, 20) << ' ' << value;
        }
        Destination out;
        // A fresh copy for each format, as formatTime can write to the record it prints.
        ClockTime time = longest;
        f.formatTime(out.bytes, time);
        EXPECT_TRUE(out.tailUntouched()) << text.substr(0, 20);
        // Formats of the other kinds write nothing here, so there would be no terminator to look
        // for.
        if (f.kind == ValueFormat::Time) {
            EXPECT_TRUE(out.terminatedWithinLimit()) << text.substr(0, 20);
            // These time formats all produce more than fits, so the text must fill the buffer: 29
            // characters and the closing zero.
            EXPECT_EQ(out.text().size(), Limit - 1) << text.substr(0, 20);
        }
    }
    // The padded width is cut, not the padding dropped.
    EXPECT_EQ(number(std::string(200, '9').c_str(), 7), std::string(29, '0'));
}

}   // namespace
