#include "text/kelm_numbertext.h"
#include "base/kelm_string.h"
#include "text/kelm_texthelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using kelm::CharRange;
using kelm::String;

namespace {

std::string text(CharRange range)
{
    return range.begin == nullptr ? std::string() : std::string(range.begin, range.end);
}

} // namespace

TEST(CharRange, TrimUsesTheFixedBlanksAndStopsAtZero)
{
    struct Case
    {
        std::string input;
        std::string want;
    } cases[] = {
        {" \t\n\v\f\rab c\r\n ", "ab c"},
        {"", ""},
        {"   ", ""},
        {std::string("ab \0cd", 6), "ab"},
        {"\xA0x\xA0", "\xA0x\xA0"},   // a no-break space is no blank in any locale
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(kelm::trim(CharRange(c.input))), c.want) << c.input;
    EXPECT_TRUE(kelm::trim(CharRange()).empty());
}

TEST(CharRange, PeekGivesZeroWhenEmpty)
{
    const std::string abc = "abc";
    EXPECT_EQ(kelm::peek(CharRange(abc)), 'a');
    EXPECT_EQ(kelm::peek(CharRange()), '\0');
}

TEST(CharRange, ParseUnsigned)
{
    struct Case
    {
        std::string input;
        int base;
        std::uint64_t want;
        bool read;
    } cases[] = {
        {"0x1F", 0, 0x1F, true},
        {"0X1F", 0, 0, true},   // only a lower-case prefix chooses 16
        {"1F", 0, 1, true},
        {"1F", 16, 0x1F, true},
        {"42abc", 10, 42, true},
        {"", 10, 0, false},
        {"xyz", 16, 0, false},
        // The whole range is read, however long.
        {std::string(80, '0') + "7", 10, 7, true},
        {"0x" + std::string(80, '0') + "1F", 0, 0x1F, true},
        {std::string(80, ' ') + "12", 10, 12, true},
    };
    for (const Case& c : cases) {
        bool read = !c.read;
        EXPECT_EQ(kelm::parseUnsigned(CharRange(c.input), c.base, &read), c.want) << c.input;
        EXPECT_EQ(read, c.read) << c.input;
    }
    EXPECT_EQ(kelm::parseUnsigned(CharRange(std::string("12")), 10), 12u);
}

TEST(TextHelpers, SplitString)
{
    using Parts = std::vector<String>;
    struct Case
    {
        const wchar_t* input;
        bool keepEmpty;
        Parts want;
    } cases[] = {
        {L"a,,b,", true, {L"a", L"", L"b", L""}},
        {L"a,,b,", false, {L"a", L"b"}},
        {L",a", true, {L"", L"a"}},
    };
    for (const Case& c : cases) {
        const std::vector<String> parts = kelm::splitString(c.input, L',', c.keepEmpty);
        EXPECT_EQ(parts, c.want) << String(c.input).toUtf8() << " keep " << c.keepEmpty;
    }
}

TEST(TextHelpers, CaseCopiesChangeOnlyAsciiLetters)
{
    EXPECT_EQ(kelm::toLowerCopy("AbC-\xC4z"), "abc-\xC4z");
    EXPECT_EQ(kelm::toUpperCopy(L"abc-äz"), L"ABC-äZ");
}

TEST(NumberText, StreamDefaults)
{
    EXPECT_EQ(kelm::uintToString(4294967295u), L"4294967295");
    EXPECT_EQ(kelm::doubleToString(1234567.0), L"1.23457e+06");
    EXPECT_EQ(kelm::doubleToString(0.5), L"0.5");
}

TEST(NumberText, FormatNumberTo)
{
    struct Case
    {
        double value;
        char format;
        int precision;
        const wchar_t* want;
    } cases[] = {
        {1.5, 'f', -1, L"1.5"},
        {2.0, 'f', -1, L"2"},
        {1234.56, 'E', 3, L"1.235E+03"},
        {1234.56, 'e', 3, L"1.235e+03"},
        {-0.25, 'f', -1, L"-0.25"},
        {1.0 / 3.0, 'f', -1, L"0.3333333333"},
        {2.0, 'f', 2, L"2.00"},   // a precision given keeps its zeros
        {0.000012345, 'G', 3, L"1.23E-05"},
        {100.0, 'g', -1, L"100"},
    };
    for (const Case& c : cases) {
        String out = L"old";
        kelm::formatNumberTo(c.value, c.format, c.precision, out);
        EXPECT_EQ(out, c.want) << c.value << ' ' << c.format << ' ' << c.precision;
    }
}

TEST(NumberText, PrecisionIsCappedAt128)
{
    String capped;
    String huge;
    kelm::formatNumberTo(0.1, 'f', 128, capped);
    kelm::formatNumberTo(0.1, 'f', 500, huge);
    EXPECT_EQ(huge, capped);
    EXPECT_EQ(capped.length(), 130u);
}

TEST(NumberText, RoundHalfAwayFromZero)
{
    struct Case
    {
        double value;
        double want;
    } cases[] = {
        {2.5, 3.0},   {-2.5, -3.0}, {0.4, 0.0},  {-1.6, -2.0},
        {0.49999999999999994, 0.0},                // floor(x + 0.5) would give 1
        {4503599627370497.0, 4503599627370497.0},  // odd integer above 2^52 stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::roundHalfAwayFromZero(c.value), c.want) << c.value;
    EXPECT_FALSE(std::signbit(kelm::roundHalfAwayFromZero(-0.3)));
    EXPECT_FALSE(std::signbit(kelm::roundHalfAwayFromZero(-0.0)));
}

// Decimals round as they are written: the double nearest to 1.005 lies below the half, and
// scaling it by 100 gives 100.49999999999999, which rounds the wrong way.
TEST(NumberText, DecimalTextsRoundAsTheirDigitsStand)
{
    struct Case
    {
        const char* text;
        int digits;
        std::optional<double> want;
    } cases[] = {
        {"1.005", 2, 1.01},
        {"0.285", 2, 0.29},
        {"-1.005", 2, -1.01},
        {"2.675", 2, 2.68},
        {"1.0049999", 2, 1.0},
        {"9.995", 2, 10.0},
        {"-9.9996", 3, -10.0},
        {"0.005", 2, 0.01},
        {"0.0049", 2, 0.0},
        {"-0.004", 2, 0.0},
        {"2.5", 0, 3.0},
        {"-2.5", 0, -3.0},
        {"0.5", 0, 1.0},
        {"5e-3", 2, 0.01},
        {"1.005E0", 2, 1.01},
        {"100.5e-2", 2, 1.01},
        {"0.001005e3", 2, 1.01},
        {"+1.005", 2, 1.01},
        {"00012.345", 2, 12.35},
        {".5", 0, 1.0},
        {"5.", 0, 5.0},
        {"123", 2, 123.0},
        {"1e300", 2, 1e300},
        {"1.23456789", -1, 1.23456789},
        {"1e-99999999999", 2, 0.0},
        {"0", 3, 0.0},
        // Not decimal texts.
        {"", 2, std::nullopt},
        {"-", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"1.2.3", 2, std::nullopt},
        {"1e", 2, std::nullopt},
        {"e5", 2, std::nullopt},
        {" 1.5", 2, std::nullopt},
        {"0x1p3", 2, std::nullopt},
        {"1e400", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> rounded = kelm::roundDecimalText(c.text, c.digits);
        EXPECT_EQ(rounded, c.want) << c.text << " at " << c.digits;
        if (rounded)
            EXPECT_FALSE(std::signbit(*rounded) && *rounded == 0.0) << c.text;
    }
}

// A value rounds as its shortest text does: as the decimal a user typed or read.
TEST(NumberText, ValuesRoundAsTheirShortestTexts)
{
    struct Case
    {
        double value;
        int digits;
        double want;
    } cases[] = {
        {1.005, 2, 1.01}, {0.285, 2, 0.29}, {-1.005, 2, -1.01}, {1.23456, 3, 1.235}, {-1.0005, 3, -1.001},
        {2.5, 0, 3.0},    {1e306, 2, 1e306}, {-1.7976931348623157e308, 2, -1.7976931348623157e308},
        {0.1 + 0.2, 1, 0.3}, {1.5, -1, 1.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::roundToDecimals(c.value, c.digits), c.want) << c.value << " at " << c.digits;
    EXPECT_FALSE(std::signbit(kelm::roundToDecimals(-0.0001, 3)));
    EXPECT_TRUE(std::isnan(kelm::roundToDecimals(std::nan(""), 2)));
    EXPECT_EQ(kelm::roundToDecimals(-HUGE_VAL, 2), -HUGE_VAL);
}

TEST(TextHelpers, ArgHexWithFieldWidth)
{
    struct Case
    {
        std::uint32_t value;
        int width;
        const wchar_t* want;
    } cases[] = {
        {0x1F, 4, L"Error 001F"},
        {0, 2, L"Error 00"},
        {0xABC, 0, L"Error ABC"},
        {0x80004005u, 8, L"Error 80004005"},
        {0x12345, 2, L"Error 12345"},   // a longer value is never cut
        {0x1F, -4, L"Error 1F00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(String(L"%1 %2").arg(L"Error").argHex(c.value, c.width)), c.want) << c.value;
}
