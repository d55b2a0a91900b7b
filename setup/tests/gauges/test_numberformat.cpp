/*
 * Checks how a format text turns a number, a packed time or a device label into display text.
 * NumberFormat takes its text when constructed and reports a bad one through isValid() and
 * errorText(), yet still formats with it. FormatText wraps such a text, adds the @ placeholders,
 * and turns seconds into the eight-byte record that time formats read. Its setText() refuses a bad
 * text, while load() accepts it and leaves the report to check(). ValueFormat gives the same
 * results through static calls and can be installed as the formatter for simulated values.
 */
#include "gauges/setup_formattext.h"
#include "gauges/setup_numberformat.h"

#include "channels/setup_simulatedvalueseams.h"
#include "document/setup_checkmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Formats without a setup model and takes the value as a plain number. Time texts need a packed
// record instead, so their tests do not use this helper.
std::string formatted(const char* text, double value)
{
    return NumberFormat(text, nullptr).format(value).toUtf8();
}

// Builds the record a time format reads, from the lowest byte up: minutes, hours, hundredths,
// seconds, day, month, year, millisecond. Bit 7 of the hours marks a negative time, so 0x80 | 1 is
// minus one hour. The millisecond is only the third decimal: 12.347 seconds is 12, 34 and 7.
std::uint64_t record(int hours, int minutes, int seconds, int hundredths, int day = 0, int month = 0, int year = 0,
                     int millisecond = 0)
{
    // The mask stops a large argument from spilling into the next byte. The cast has to come
    // before the shift, because index 7 shifts by 56 bits, more than an int can hold.
    const auto put = [](int byte, int index) { return static_cast<std::uint64_t>(byte & 0xFF) << (8 * index); };
    return put(minutes, 0) | put(hours, 1) | put(hundredths, 2) | put(seconds, 3) | put(day, 4) | put(month, 5) |
           put(year, 6) | put(millisecond, 7);
}

// A 5 or a trailing 0 sets the rounding step at its place, and halves go away from zero. The text
// "#5#" has a step of 50: 74 is 1.48 steps and gives 50, 75 is 1.5 steps and gives 100. A leading
// 9 pads with zeros, so "999.99" shows 1.5 as 001.50.
TEST(NumberFormat, DecimalOutput)
{
    struct Case
    {
        const char* text;
        double value;
        const char* want;
    } cases[] = {
        {"#.##", 3.14159, "3.14"}, {"#.5", 3.7, "3.5"},   {"#.#5", 3.66, "3.65"}, {"##0", 247, "250"},
        {"#5", 12, "10"},          {"#5", 13, "15"},      {"#5", 12.5, "15"},     {"99", 7, "07"},
        {"-#", 7, "+7"},           {"-#", -7, "-7"},      {"#.#", -0.01, "-0.0"}, {"", 3.7, "4"},
        {"#", 3.7, "4"},           {"#", -2.5, "-3"},     {"#00", 250, "300"},    {"#00", 249, "200"},
        {"#5#", 74, "50"},         {"#5#", 75, "100"},    {"999.99", 1.5, "001.50"}, {"#.", 3.7, "4.0"},
        {"b", 12, "BINARY"},       {"x", 255, "0xff"},    {"x#", 255.9, "0xff"},  {"X", -1, "0xffffffff"},
        {"1", 3.7, "3.7"},         {"#x", 3.25, "3.25"},  {"w", 1e10, "1e+10"},
        {"1", 1234567.8, "1234568"}, {"1", 1e-5, "1e-05"}, {"1", 0.1 + 0.2, "0.3"}, {"1", -1.0 / 0.0, "-inf"},
    };
    // A text that does not parse still gives a number, with up to seven significant digits: under
    // "1", 1234567.8 shows as 1234568 and 0.1 + 0.2 as 0.3.
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << '"' << c.text << "\" " << c.value;
}

// After a v the next letter selects a device label. When it selects none, the kind stays 0 and the
// letter keeps its usual meaning, so "vy" is a date format. Blanks around a device text are
// accepted, while a blank before # is an error.
TEST(NumberFormat, KindsAndValidity)
{
    struct Case
    {
        const char* text;
        bool valid;
        std::int32_t kind;
        std::uint8_t device;
    } cases[] = {
        {"", true, NumberFormat::Decimal, 0},      {"#", true, NumberFormat::Decimal, 0},
        {"#5#", true, NumberFormat::Decimal, 0},   {"x", true, NumberFormat::Hexadecimal, 0},
        {"x#", true, NumberFormat::Hexadecimal, 0}, {"#x", false, NumberFormat::Decimal, 0},
        {"w", false, NumberFormat::Decimal, 0},    {"b", true, NumberFormat::Binary, 0},
        {"Hms", true, NumberFormat::Time, 0},      {"vs", true, NumberFormat::Decimal, 2},
        {" VN ", true, NumberFormat::Decimal, 5},  {"vnc", true, NumberFormat::Decimal, 17},
        {" VnC\t", true, NumberFormat::Decimal, 17}, {"vnx", true, NumberFormat::Decimal, 5},
        {"vv", true, NumberFormat::Decimal, 1},    {"vV", true, NumberFormat::Decimal, 13},
        {"vx", true, NumberFormat::Decimal, 14},   {"vz", true, NumberFormat::Decimal, 15},
        {"vw", true, NumberFormat::Decimal, 12},   {"vf", true, NumberFormat::Decimal, 6},
        {"vg", true, NumberFormat::Decimal, 16},   {"vy", true, NumberFormat::Time, 0},
        {"v", true, NumberFormat::Decimal, 0},     {"#v", true, NumberFormat::Decimal, 0},
    };
    for (const Case& c : cases) {
        const NumberFormat format(c.text, nullptr);
        EXPECT_EQ(format.isValid(), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(format.kind(), c.kind) << '"' << c.text << '"';
        EXPECT_EQ(format.deviceInfoKind(), c.device) << '"' << c.text << '"';
        // Being invalid and having an error text are separate things: "#x" and "w" are refused
        // without a message, so callers have to ask isValid() and not look at the text.
        if (format.isValid() || std::string(c.text) == "#x" || std::string(c.text) == "w") {
            EXPECT_TRUE(format.errorText().empty()) << '"' << c.text << '"';
        }
    }
}

// Columns start at 1 and the first offending character is the one reported. A 5 before the point
// may still be followed by #, as in "#5#", but after the point it may not, so "#.5#" fails at
// column 4.
TEST(NumberFormat, ErrorsNameTheirColumnAndCharacter)
{
    struct Case
    {
        const char* text;
        const char* want;
    } cases[] = {
        {"0.0", "Error at column 2: Rounding mode already specified before '.'."},
        {"#.#.#", "Error at column 4: '.': floating point already specified earlier in the format text."},
        {"#.5#", "Error at column 4: Rounding mode already specified before '#'."},
        {"#-", "Error at column 2: '-' may only be placed at the start of the format text."},
        {"#b", "Error at column 2: 'b' may only be placed at the start of the format text."},
        {"1", "Error at column 1: Unexpected character '1'."},
        {"#.0", "Error at column 3: '0': floating point already specified earlier in the format text."},
        {"55", "Error at column 2: Rounding mode already specified before '5'."},
        {"a", "Error at column 1: Unexpected character 'a'."},
        {" #", "Error at column 1: Unexpected character ' '."},
        // Columns count characters, not bytes.
        {"\xC3\xA9#\xE2\x82\xAC", "Error at column 1: Unexpected character '\xC3\xA9'."},
        {"##\xE2\x82\xAC", "Error at column 3: Unexpected character '\xE2\x82\xAC'."},
    };
    for (const Case& c : cases) {
        const NumberFormat format(c.text, nullptr);
        EXPECT_FALSE(format.isValid()) << c.text;
        EXPECT_EQ(format.errorText().toUtf8(), c.want) << c.text;
    }
}

TEST(NumberFormat, TimeFields)
{
    struct Case
    {
        const char* text;
        std::uint64_t packed;
        const char* want;
    } cases[] = {
        {"Hms", record(1, 2, 5, 0), "01:02:05"},
        {"H", record(1, 2, 5, 0), "01:02"},
        {"m", record(1, 2, 5, 0), "62"},
        {"S", record(1, 2, 5, 0), "3725"},
        {"sff", record(0, 0, 12, 34), "12.34"},
        {"sfff", record(0, 0, 12, 34, 0, 0, 0, 7), "12.347"},
        {"mss", record(0, 1, 23, 47), "1:23"},
        {"hm", record(0, 5, 0, 0), "12:05"},
        {"hm", record(13, 5, 0, 0), " 1:05"},
        {"-Hms", record(1, 2, 3, 0), "+01:02:03"},
        {"Hms", record(0x80 | 1, 2, 3, 0), "-01:02:03"},
        {"y", record(0, 0, 0, 0, 3, 4, 9), "03-04-09"},
        {"Hmy", record(1, 2, 0, 0, 3, 4, 9), "01:02 03-04-09"},
        {"z", record(0, 0, 0, 0, 3, 12, 9), "03 Dec 09"},
        {"z", record(0, 0, 0, 0, 3, 0, 9), "03 ??? 09"},
        {"z", record(0, 0, 0, 0, 3, 13, 9), "03 ??? 09"},
    };
    for (const Case& c : cases) {
        const NumberFormat format(c.text, nullptr);
        // The record travels as the bits of a double, which only a time format unpacks. Any other
        // kind would read those bits as a number, so the kind is settled before formatting.
        ASSERT_EQ(format.kind(), NumberFormat::Time) << c.text;
        EXPECT_EQ(format.format(std::bit_cast<double>(c.packed)).toUtf8(), c.want) << c.text;
    }
}

// A device label ignores the value, even a NaN. The labels for x and z depend on the setup and
// show ? when the model is null.
TEST(NumberFormat, DeviceInformationShowsItsSampleForAnyValue)
{
    for (const double value : {0.0, -3.5, 1e300, std::nan("")}) {
        EXPECT_EQ(formatted("vs", value), "Serial number 25xxx");
        EXPECT_EQ(formatted("vnc", value), "NET NO CLIENT");
        EXPECT_EQ(formatted("vx", value), "?");
        EXPECT_EQ(formatted("vz", value), "?");
    }
    // With a model, z shows the setup's name and X its version text. The accented letter checks
    // that the name survives the conversions to and from UTF-8.
    const std::shared_ptr<SetupModel> setup = newSetupModel(23);
    setup->setSetupName("R\xC3\xA9glage");
    const NumberFormat name("vz", setup.get());
    EXPECT_EQ(name.format(1.0), kelm::String::fromUtf8("R\xC3\xA9glage"));
    EXPECT_EQ(name.sampleText(), "R\xC3\xA9glage");
    EXPECT_EQ(NumberFormat("vX", setup.get()).sampleText(), setup->setupVersionText());
}

// A sample comes from the format alone. Digits become zeros and clock fields show their letters,
// except the hour, which shows 24 or 12 to tell H from h. A lone z date starts with a blank here,
// although format() writes none.
TEST(NumberFormat, SampleTexts)
{
    struct Case
    {
        const char* text;
        const char* want;
    } cases[] = {
        {"###.#", "000.0"}, {"-##", "+00"}, {"", "0"}, {"x", "0x0"}, {"b", "BINARY"},
        {"Hms", "24:mm:ss"}, {"hm", "12:mm"}, {"sff", "ss.ff"}, {"mss", "mm:ss"}, {"Sf", "SS.f"},
        {"-Hmy", "+24:mm 01-01-09"}, {"z", " 01 Jan 09"}, {"vr", "Reset Count: XXXXXX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat(c.text, nullptr).sampleText(), c.want) << c.text;
}

// The value is scaled by the decimals before it is limited, so the limit moves with the point:
// 1e12 under "#.##" stops at 2147483647 hundredths, shown as 21474836.47. The lower limit is
// -2147483647, the mirror of the upper one. NaN counts as 0, except under an invalid text, which
// prints nan.
TEST(NumberFormat, ValuesBeyondTheIntegerRangeSaturate)
{
    EXPECT_EQ(formatted("#", 1e12), "2147483647");
    EXPECT_EQ(formatted("#", -1e300), "-2147483647");
    EXPECT_EQ(formatted("#", std::numeric_limits<double>::infinity()), "2147483647");
    EXPECT_EQ(formatted("#", std::nan("")), "0");
    EXPECT_EQ(formatted("#.##", 1e12), "21474836.47");
    EXPECT_EQ(formatted("x", 1e12), "0x7fffffff");
    EXPECT_EQ(formatted("x", std::nan("")), "0x0");
    EXPECT_EQ(formatted("1", std::nan("")), "nan");
    // A scale beyond every integer still formats.
    const std::string manyDecimals = "#." + std::string(400, '#');
    // Ten to the power 400 does not fit in a double, so only some output is asked for and no
    // particular digits.
    EXPECT_FALSE(formatted(manyDecimals.c_str(), 1.0).empty());
    const std::string manyPlaces = "5" + std::string(400, '#');
    // The rounding step would be 5e400, beyond the largest double, so even 1e300 rounds to no
    // steps at all.
    EXPECT_EQ(formatted(manyPlaces.c_str(), 1e300), "0");
}

// After a v that selects no label, parsing carries on with the same letter. That is why "vb" fails
// at column 2, just as a b later in any other text does.
TEST(NumberFormat, MoreRoundingAndPointErrors)
{
    struct Case
    {
        const char* text;
        const char* want;
    } cases[] = {
        {"#.59", "Error at column 4: Rounding mode already specified before '9'."},
        {"50", "Error at column 2: Rounding mode already specified before '0'."},
        {"5.", "Error at column 2: Rounding mode already specified before '.'."},
        {"#0.", "Error at column 3: Rounding mode already specified before '.'."},
        {"--", "Error at column 2: '-' may only be placed at the start of the format text."},
        {"vb", "Error at column 2: 'b' may only be placed at the start of the format text."},
        {"#n", "Error at column 2: Unexpected character 'n'."},
        {"Hmq", "Error at column 3: Unexpected character 'q'."},
    };
    for (const Case& c : cases) {
        const NumberFormat format(c.text, nullptr);
        EXPECT_FALSE(format.isValid()) << c.text;
        EXPECT_EQ(format.errorText().toUtf8(), c.want) << c.text;
    }
    // Cases without an error text.
    for (const char* text : {"-x", "#w", "9x"}) {
        // These are refused with nothing to tell the user, so whoever reports them has to supply
        // its own wording, as FormatText does.
        const NumberFormat format(text, nullptr);
        EXPECT_FALSE(format.isValid()) << text;
        EXPECT_TRUE(format.errorText().empty()) << text;
    }
}

// The texts hold a byte that can never begin a character, sequences cut off by the end of the
// text, a stray continuation byte and a five-byte form that UTF-8 does not allow. Each has to end
// in an ordinary parse error, and formatting must still give some output.
TEST(NumberFormat, BrokenUtf8IsAnUnexpectedCharacter)
{
    for (const char* text : {"\xFF", "#\xC3", "\xE2\x82", "#.#\x80#", "\xF8\x88\x80\x80\x80"}) {
        const NumberFormat format(text, nullptr);
        EXPECT_FALSE(format.isValid());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the column and the quoted character open.
        EXPECT_EQ(format.errorText().toUtf8().rfind("Error at column ", 0), 0u) << format.errorText().toUtf8();
        EXPECT_FALSE(format.format(1.5).empty());
        EXPECT_FALSE(format.sampleText().empty());
    }
}

// The table reaches every kind from 1 to 17. Upper and lower case mostly select the same label,
// but "vv" is 1 and "VV" is 13, and a c after n turns 5 into 17.
TEST(NumberFormat, EveryDeviceLetter)
{
    struct Case
    {
        const char* text;
        std::uint8_t kind;
        const char* sample;
    } cases[] = {
        {"vv", 1, "Version x.xx"},          {"Vs", 2, "Serial number 25xxx"},
        {"vS", 2, "Serial number 25xxx"},   {"vl", 3, "Logging status"},
        {"VL", 3, "Logging status"},        {"vd", 4, "CANDrv x.xx"},
        {"vD", 4, "CANDrv x.xx"},           {"vN#", 5, "Network 255.255.255.255"},
        {"vF", 6, "FRAM OK"},               {"vu", 7, "Used: 0 Hrs"},
        {"vR", 8, "Reset Count: XXXXXX"},   {"vc", 9, "Current File Name"},
        {"vA", 10, "fps:20"},               {"vp", 11, "CPU:396 MHz, BUS:132 MHz"},
        {"vW", 12, "Boot version XX.xx"},   {"VV", 13, "XXvXX"},
        {"vX", 14, "?"},                    {"vZ", 15, "?"},
        {"vG", 16, "PCB SN: 12345"},        {"VNC", 17, "NET NO CLIENT"},
        {"\tvn\n", 5, "Network 255.255.255.255"},
        // Letters after the device letter are not read.
        {"vs1!", 2, "Serial number 25xxx"}, {"v#vq", 1, "Version x.xx"},
    };
    for (const Case& c : cases) {
        const NumberFormat format(c.text, nullptr);
        EXPECT_TRUE(format.isValid()) << c.text;
        EXPECT_EQ(format.deviceInfoKind(), c.kind) << c.text;
        EXPECT_EQ(format.sampleText(), c.sample) << c.text;
        EXPECT_EQ(format.format(-12.5).toUtf8(), c.sample) << c.text;
    }
    // 0 and 18 lie just outside the valid kinds on either side. Both get a fallback text, so an
    // unknown kind needs no check by the caller.
    EXPECT_EQ(NumberFormat::deviceInfoText(0, nullptr), "Bad label format");
    EXPECT_EQ(NumberFormat::deviceInfoText(18, nullptr), "Bad label format");
}

TEST(NumberFormat, MoreDecimalAndTimeOutputs)
{
    struct Case
    {
        const char* text;
        double value;
        const char* want;
    } cases[] = {
        {"9.9", -0.04, "-0.0"}, {"-#.#", 0.0, "+0.0"}, {"99", -7, "-07"},   {"#5", 2.4, "0"},
        {"#.5", 3.76, "4.0"},   {"#.5", 3.74, "3.5"},  {"#.#5", -3.66, "-3.65"}, {"-#", -0.0, "+0"},
        {"#.##", -0.004, "-0.00"}, {"9#9", 5, "005"},  {"#9", 5, "5"},       {"x", -2.9, "0xfffffffe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.text, c.value), c.want) << '"' << c.text << "\" " << c.value;

    // M and S are both running totals here, 62 minutes and 3725 seconds, and join without a
    // separator into 623725. A fourth f adds nothing, because the record ends at milliseconds.
    struct TimeCase
    {
        const char* text;
        std::uint64_t packed;
        const char* want;
    } times[] = {
        {"MS", record(1, 2, 5, 0), "623725"},
        {"Sf", record(1, 2, 5, 34), "3725.3"},
        {"ff", record(0, 0, 0, 34), "34"},
        {"sffff", record(0, 0, 12, 34, 0, 0, 0, 7), "12.347"},
        {"hms", record(12, 0, 0, 0), "12:00:00"},
        {"hms", record(0x80 | 13, 1, 2, 0), "- 1:01:02"},
        {"-m", record(0x80 | 1, 2, 0, 0), "-62"},
        {"sz", record(0, 0, 7, 0, 31, 1, 99), "07 31 Jan 99"},
        // Only clock fields put a space before a date.
        {"yz", record(0, 0, 0, 0, 2, 5, 10), "02-05-1002 May 10"},
    };
    for (const TimeCase& c : times) {
        const NumberFormat format(c.text, nullptr);
        EXPECT_EQ(format.format(std::bit_cast<double>(c.packed)).toUtf8(), c.want) << c.text;
    }
    struct SampleCase
    {
        const char* text;
        const char* want;
    } samples[] = {{"hmsfff", "12:mm:ss.fff"}, {"Ms", "mm:ss"}, {"MS", "mmSS"}, {"9.5", "0.0"}, {"-5#", "+00"}};
    for (const SampleCase& c : samples)
        EXPECT_EQ(NumberFormat(c.text, nullptr).sampleText(), c.want) << c.text;
}

// setText() returns whether the text changed and throws on a text that does not parse. The old
// text and its parsed form must both survive the exception.
TEST(FormatText, SetTextRefusesBadTextsAndKeepsTheOldOne)
{
    FormatText format(nullptr);
    EXPECT_TRUE(format.setText(kelm::String(L"#.#")));
    EXPECT_FALSE(format.setText(kelm::String(L"#.#")));
    try {
        format.setText(kelm::String(L"1"));
        FAIL() << "no error for \"1\"";
    } catch (const kelm::PropertyError& error) {
        // The parser's message follows a fixed heading and a blank line, so the user sees the
        // column that failed.
        EXPECT_EQ(error.message().toUtf8(), "Invalid Format String\n\nError at column 1: Unexpected character '1'.");
    }
    EXPECT_EQ(format.text().toUtf8(), "#.#");
    // Shows that the old parse is still in use: 2.25 is 22.5 tenths, and the half rounds away from
    // zero to 2.3.
    EXPECT_EQ(format.format(2.25).toUtf8(), "2.3");
    EXPECT_THROW(format.setText(kelm::String(L"w")), kelm::PropertyError);

    // Placeholders go in unparsed.
    EXPECT_TRUE(format.setText(kelm::String(L"@whatever 1")));
    // The text contains a 1, which the parser refuses, so being accepted shows that the leading @
    // is recognised before any parsing.
    EXPECT_TRUE(format.isChannelPlaceholder());
    EXPECT_TRUE(format.formatsValue());
}

// format() splits the seconds into a record first: 83.47 is 1 minute and 23.47 seconds, so "sff"
// shows 23.47 and "mss" 1:23. At 90061.5, one day plus 1:01:01.5, "Hms" leaves the day out. The
// sign shows even without an hour field, so -0.5 gives -00.50.
TEST(FormatText, TimeFormatsTakeSeconds)
{
    struct Case
    {
        const wchar_t* text;
        double seconds;
        const char* want;
    } cases[] = {
        {L"Hms", 3725.0, "01:02:05"}, {L"H", 3725.0, "01:02"},      {L"m", 3725.0, "62"},
        {L"sff", 12.34, "12.34"},     {L"sff", 83.47, "23.47"},     {L"mss", 83.47, "1:23"},
        {L"Hms", 83.47, "00:01:23"},  {L"Hms", 90061.5, "01:01:01"}, {L"sff", 1.9996, "02.00"},
        {L"y", 90061.5, "01-00-00"},  {L"z", 90061.5, "01 ??? 00"},  {L"Hms", -3725.0, "-01:02:05"},
        {L"sff", -0.5, "-00.50"},
    };
    for (const Case& c : cases) {
        FormatText format(nullptr);
        format.setText(kelm::String(c.text));
        ASSERT_TRUE(format.isTimeFormat());
        EXPECT_EQ(format.format(c.seconds).toUtf8(), c.want) << kelm::String(c.text).toUtf8() << ' ' << c.seconds;
    }
    // Beyond the record's range: the day byte saturates and the clock fields stay in range.
    for (const double huge : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const std::uint64_t packed = FormatText::packSeconds(huge);
        // 0x7F removes the sign bit, so the hour itself is compared. The day byte stops at 255
        // instead of wrapping round, and is 0 for NaN.
        EXPECT_LE((packed >> 8) & 0x7F, 23u) << huge;
        EXPECT_LE(packed & 0xFF, 59u) << huge;
        EXPECT_EQ((packed >> 32) & 0xFF, std::isnan(huge) ? 0u : 0xFFu) << huge;
    }
    FormatText format(nullptr);
    // A new FormatText has an empty text, which formats as a whole number, and there NaN counts as
    // 0.
    EXPECT_EQ(format.format(std::nan("")).toUtf8(), "0");
    format.setText(kelm::String(L"#"));
    // formatTime() accepts only a record, so under a number format it answers ERR instead of
    // showing the packed bits as a number.
    EXPECT_EQ(format.formatTime(FormatText::packSeconds(5.0)).toUtf8(), "ERR");
    format.setText(kelm::String(L"ss"));
    EXPECT_EQ(format.formatTime(FormatText::packSeconds(5.0)).toUtf8(), "05");
}

// load() keeps whatever the item stores and does not throw, unlike setText(). A bad text stays
// readable and previews as a plain number, even "Hm1", which begins like a time. check() then adds
// one error tied to the item.
TEST(FormatText, StoredBadTextsPreviewAndAreReported)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(23);
    const kelm::RCPtr<SetupItemImpl> item = setup->setupItem()->appendChild(TID_GAUGE);
    struct Case
    {
        const wchar_t* stored;
        const char* preview;
        const char* report;
    } cases[] = {
        {L"1", "3.7", "Format Text: Error at column 1: Unexpected character '1'."},
        {L"w", "3.7", "Invalid format text"},
        {L"Hm1", "3.7", "Format Text: Error at column 3: Unexpected character '1'."},
        {L"#", "4", nullptr},
        {L"", "4", nullptr},
        {L"@name", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        item->setString(VID_FORMAT, kelm::String(c.stored));
        FormatText format(setup.get());
        format.load(*item);
        EXPECT_EQ(format.text(), kelm::String(c.stored));
        // A null preview marks the placeholder row, whose formatted value is not compared here.
        if (c.preview != nullptr) {
            EXPECT_EQ(format.format(3.7).toUtf8(), c.preview);
        }
        PassiveSetupCheckModel checks;
        format.check(checks, item);
        if (c.report == nullptr) {
            EXPECT_TRUE(checks.messages().empty()) << kelm::String(c.stored).toUtf8();
        } else {
            ASSERT_EQ(checks.messages().size(), 1u);
            EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Error);
            // Where the parser gives a message it is shown behind a prefix. "w" has none, so a
            // general wording takes its place.
            EXPECT_EQ(checks.messages()[0].text.toUtf8(), c.report);
            EXPECT_EQ(checks.messages()[0].item.get(), item.get());
        }
    }
    // A reload of another text drops the old parse.
    FormatText format(setup.get());
    format.setText(kelm::String(L"#.##"));
    item->setString(VID_FORMAT, kelm::String(L"x"));
    // Loading has to replace the parsed form together with the text. If "#.##" stayed in force,
    // 255 would show as 255.00.
    format.load(*item);
    EXPECT_EQ(format.format(255.0).toUtf8(), "0xff");
}

// A placeholder is filled in from the channel passed to the call: @name gives its name and @units
// the symbol of its unit. An unknown one such as @other gives !FORMAT instead of failing.
TEST(FormatText, ExportPlaceholders)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(23);
    const kelm::RCPtr<SetupItemImpl> channel = setup->setupItem()->appendChild(TID_GAUGE);
    channel->setString(VID_NAME, kelm::String(L"Oil Temp"));
    channel->setString(VID_UNITS, kelm::String(L"Temperature:degC"));
    const kelm::units::UnitsModel& units = kelm::units::builtinUnits();
    struct Case
    {
        const wchar_t* text;
        kelm::String want;
    } cases[] = {
        {L"@name", kelm::String(L"Oil Temp")},
        {L"@units", units.symbolOf(kelm::units::UnitID(kelm::String(L"Temperature:degC")))},
        {L"@other", kelm::String(L"!FORMAT")},
    };
    for (const Case& c : cases) {
        FormatText format(setup.get());
        format.setText(kelm::String(c.text));
        EXPECT_EQ(format.placeholderText(*channel, units), c.want);
    }
    // No unit has this name, so the stored text itself is expected in place of a symbol.
    channel->setString(VID_UNITS, kelm::String(L"furlongs"));
    FormatText format(setup.get());
    format.setText(kelm::String(L"@units"));
    EXPECT_EQ(format.placeholderText(*channel, units).toUtf8(), "furlongs");
}

// Seconds are rounded to whole milliseconds before they are split, so a carry reaches the higher
// fields: 59.9996 becomes 60.000 and packs as minute 1, second 0. The sign sits in bit 7 of the
// hours even when the hour is 0, as -0.0015 shows with 0x80.
TEST(FormatText, SecondsPackIntoTheTimeRecord)
{
    const auto byte = [](std::uint64_t packed, int index) { return static_cast<int>((packed >> (8 * index)) & 0xFF); };
    struct Case
    {
        double seconds;
        // The last column is a single digit, not the full milliseconds: 86399.999 has hundredths
        // 99 and millisecond 9.
        int minutes, hours, hundredths, secs, day, millisecond;
    } cases[] = {
        {90061.5, 1, 1, 50, 1, 1, 0},
        {0.0015, 0, 0, 0, 0, 0, 2},
        {59.9996, 1, 0, 0, 0, 0, 0},
        {-0.0015, 0, 0x80, 0, 0, 0, 2},
        {86399.999, 59, 23, 99, 59, 0, 9},
        {-90061.5, 1, 0x81, 50, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const std::uint64_t packed = FormatText::packSeconds(c.seconds);
        EXPECT_EQ(byte(packed, NumberFormat::RecordMinutes), c.minutes) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordHours), c.hours) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordHundredths), c.hundredths) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordSeconds), c.secs) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordDay), c.day) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordMonth), 0) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordYear), 0) << c.seconds;
        EXPECT_EQ(byte(packed, NumberFormat::RecordMillisecond), c.millisecond) << c.seconds;
    }
}

// One object passes from empty to hexadecimal, to a placeholder and back to empty. Each step
// checks that nothing of the state before remains, and that a refused text changes nothing.
TEST(FormatText, PlaceholdersAndEmptyTexts)
{
    FormatText format(nullptr);
    // A new object already holds the empty text, so setting it again reports no change.
    EXPECT_FALSE(format.setText(kelm::String()));
    EXPECT_TRUE(format.formatsValue());
    EXPECT_EQ(format.format(-3.7).toUtf8(), "-4");
    EXPECT_TRUE(format.setText(kelm::String(L"x")));
    EXPECT_THROW(format.setText(kelm::String(L"#.#.#")), kelm::PropertyError);
    EXPECT_EQ(format.format(255.0).toUtf8(), "0xff");
    EXPECT_TRUE(format.setText(kelm::String(L"@name")));
    EXPECT_FALSE(format.setText(kelm::String(L"@name")));
    EXPECT_FALSE(format.isTimeFormat());
    // A placeholder has no time layout, so it gets the same ERR as a number format.
    EXPECT_EQ(format.formatTime(FormatText::packSeconds(5.0)).toUtf8(), "ERR");
    EXPECT_TRUE(format.setText(kelm::String()));
    EXPECT_FALSE(format.isChannelPlaceholder());
    EXPECT_EQ(format.format(2.5).toUtf8(), "3");
}

// The unit is looked up in order: the channel's own units, then the input units of the sensor it
// refers to, then the empty unit.
TEST(FormatText, ExportUnitsFallBackToTheSensor)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(23);
    const kelm::RCPtr<SetupItemImpl> channel = setup->setupItem()->appendChild(TID_GAUGE);
    const kelm::RCPtr<SetupItemImpl> sensor = setup->setupItem()->appendChild(TID_GAUGE);
    sensor->setString(VID_NAME, kelm::String(L"Sensor 1"));
    sensor->setString(VID_INPUT_UNITS, kelm::String(L"Pressure:kPa"));
    const kelm::units::UnitsModel& units = kelm::units::builtinUnits();
    FormatText format(setup.get());
    format.setText(kelm::String(L"@units"));
    // Without units of its own and without a sensor: no unit.
    EXPECT_EQ(format.placeholderText(*channel, units), units.symbolOf(kelm::units::UnitID(kelm::String())));
    // The reference is added after the first check, while the same FormatText stays in use. The
    // changed result shows that the lookup is made on each call and not remembered.
    ASSERT_TRUE(channel->setReference(65, VID_NAME, *sensor));
    EXPECT_EQ(format.placeholderText(*channel, units), units.symbolOf(kelm::units::UnitID(kelm::String(L"Pressure:kPa"))));
    // Units of its own win over the sensor's.
    channel->setString(VID_UNITS, kelm::String(L"Temperature:degC"));
    EXPECT_EQ(format.placeholderText(*channel, units),
              units.symbolOf(kelm::units::UnitID(kelm::String(L"Temperature:degC"))));
}

// The installed formatter has to give the same texts as the direct calls, including a whole number
// for an empty format.
TEST(ValueFormat, EmptyMeansWholeNumbersAndInstallsAsSimulatedFormatter)
{
    EXPECT_EQ(ValueFormat::format(3.7, kelm::String()).toUtf8(), "4");
    EXPECT_EQ(ValueFormat::format(3.14159, kelm::String(L"#.##")).toUtf8(), "3.14");
    ValueFormat::installSimulatedValueFormatter();
    EXPECT_EQ(formatSimulatedValue(3.14159, kelm::String(L"#.#"), nullptr), "3.1");
    EXPECT_EQ(formatSimulatedValue(3.7, kelm::String(), nullptr), "4");
    // Takes the formatter out again. It is shared state, and later tests in the same process would
    // otherwise still run with it.
    setSimulatedValueFormatter({});
}

} // namespace
