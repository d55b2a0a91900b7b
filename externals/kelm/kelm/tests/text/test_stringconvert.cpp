#include "base/kelm_string.h"
#include "text/kelm_stringconvert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

using kelm::String;

namespace {

// The message of the BadStringConversion that the call raises.
template <typename F>
String failure(F&& call)
{
    try {
        call();
    } catch (const kelm::BadStringConversion& e) {
        return e.message();
    }
    return L"<no exception>";
}

String converting(const String& text, const wchar_t* type)
{
    return String(L"Converting: \"") + text + L"\" to type: " + type;
}

String unknownBase(int base, const String& text)
{
    return String(L"Unknown base (") + String::number(base) + L") for conversion of \"" + text + L"\"";
}

String ones(std::size_t count)
{
    return String(count, L'1');
}

// Checks one converter on a table: the value with and without a flag, or the same failure
// both ways (raised without a flag, a cleared flag and 0 with one).
template <typename T, typename Convert>
void checkInteger(Convert convert, const wchar_t* type)
{
    struct Case
    {
        String text;
        int base;
        std::optional<T> want;   // empty: the conversion fails
        String message;          // for failures
    };
    constexpr T Max = std::numeric_limits<T>::max();
    const Case cases[] = {
        {L"0x1F", -1, 31, {}},
        {L"0X1f", -1, 31, {}},
        {L"$ff", -1, 255, {}},
        {L"1Fh", -1, 31, {}},
        {L"b101", -1, 5, {}},
        {L"0b101", -1, 5, {}},
        {L"0b101 ", -1, 5, {}},
        {L"0b101 7", -1, 5, {}},                       // binary stops at white space
        {L"b" + ones(70), -1, Max, {}},                // digits past the type's width are ignored
        {L"42", -1, 42, {}},
        {L"12abc", -1, 12, {}},                        // the stream stops at the first non-digit
        {L" 42", 10, 42, {}},
        {L"17", 8, 15, {}},
        {L"ff", 16, 255, {}},
        {L"0x1F", 16, 31, {}},
        {L"101", 2, 5, {}},
        {L"0b102", -1, {}, converting(L"102", type)},
        {L"b2", -1, {}, unknownBase(0, L"")},
        {L"zz", -1, {}, unknownBase(0, L"")},
        {L"12", 7, {}, unknownBase(7, L"12")},
        {L"12", 0, {}, unknownBase(0, L"12")},
        {L"-", -1, {}, converting(L"-", type)},
        {L"$", -1, {}, converting(L"", type)},
        {L"xyz", 10, {}, converting(L"xyz", type)},
        {L"  101", 2, {}, converting(L"  101", type)},   // no binary digit read at all
        {L"12", 2, {}, converting(L"12", type)},
        // Leading white space comes off before the base marker is looked for.
        {L" 7", -1, 7, {}},
        {L"\t0x10", -1, 16, {}},
        {L"  010", -1, 10, {}},                        // a leading zero is no octal marker
        {L"\n $ff", -1, 255, {}},
        {L" 1Fh", -1, 31, {}},
        {L"\r\vb101", -1, 5, {}},
        {L" 0b11 1", -1, 3, {}},
        {L"   ", -1, {}, unknownBase(0, L"")},
        {L"\t", -1, {}, unknownBase(0, L"")},
        {L"- 5", -1, {}, converting(L"- 5", type)},   // no blank between sign and digits
        {L" - 5", -1, {}, converting(L"- 5", type)},
        {L" zz", -1, {}, unknownBase(0, L"")},
        {L" 0x", -1, {}, converting(L"", type)},
    };
    for (const Case& c : cases) {
        const std::string label = c.text.toUtf8() + " base " + std::to_string(c.base) + " as " +
                                  String(type).toUtf8();
        bool ok = !c.want.has_value();
        const T flagged = convert(c.text, &ok, c.base);
        if (c.want) {
            EXPECT_TRUE(ok) << label;
            EXPECT_EQ(flagged, *c.want) << label;
            EXPECT_EQ(convert(c.text, nullptr, c.base), *c.want) << label;
        } else {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(flagged, T{0}) << label;
            EXPECT_EQ(failure([&] { convert(c.text, nullptr, c.base); }), c.message) << label;
        }
    }
}

} // namespace

TEST(DetectRadix, BaseMarkers)
{
    struct Case
    {
        const wchar_t* text;
        int base;
        const wchar_t* digits;
    } cases[] = {
        {L"0x1F", 16, L"1F"}, {L"0X1F", 16, L"1F"}, {L"$ff", 16, L"ff"},  {L"1Fh", 16, L"1F"},
        {L"h", 16, L""},      {L"1FH", 10, L"1FH"}, {L"b101", 2, L"101"}, {L"B0", 2, L"0"},
        {L"0b1", 2, L"1"},    {L"0B10", 2, L"10"},  {L"0b", 10, L"0b"},   {L"0b2", 10, L"0b2"},
        {L"b", 0, L""},       {L"b2", 0, L""},      {L"beef", 0, L""},    {L"-12", 10, L"-12"},
        {L"-", 10, L"-"},     {L"7", 10, L"7"},     {L"abc", 0, L""},     {L"", 0, L""},
        {L" 1", 0, L""},      {L"$", 16, L""},      {L"bah", 16, L"ba"},  {L"0x", 16, L""},
        // The rules apply in order: an earlier marker wins over a later one.
        {L"b1h", 2, L"1h"},   {L"0b1h", 2, L"1h"},  {L"$ffh", 16, L"ffh"}, {L"0x1h", 16, L"1h"},
        {L"-1h", 16, L"-1"},  {L"9h", 16, L"9"},
    };
    for (const auto& c : cases) {
        int base = -5;
        EXPECT_EQ(kelm::DetectRadix(c.text, base), c.digits) << c.text;
        EXPECT_EQ(base, c.base) << c.text;
        EXPECT_EQ(kelm::RadixOf(c.text), c.base) << c.text;
    }
}

TEST(StringToInteger, Int32)
{
    checkInteger<std::int32_t>(kelm::StringToInt32, L"int");
}

TEST(StringToInteger, UInt32)
{
    checkInteger<std::uint32_t>(kelm::StringToUInt32, L"unsigned int");
}

TEST(StringToInteger, Int64)
{
    checkInteger<std::int64_t>(kelm::StringToInt64, L"__int64");
}

TEST(StringToInteger, UInt64)
{
    checkInteger<std::uint64_t>(kelm::StringToUInt64, L"unsigned __int64");
}

TEST(StringToInteger, BinaryDigitLimits)
{
    EXPECT_EQ(kelm::StringToInt32(L"b" + ones(40)), 0x7FFFFFFF);
    EXPECT_EQ(kelm::StringToUInt32(L"b" + ones(40)), 0xFFFFFFFFu);
    EXPECT_EQ(kelm::StringToInt64(L"b" + ones(70)), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(kelm::StringToUInt64(L"b" + ones(70)), std::numeric_limits<std::uint64_t>::max());
    // Within the limit an invalid digit fails; beyond it nothing is read.
    EXPECT_EQ(kelm::StringToInt32(L"b" + ones(31) + L"2"), 0x7FFFFFFF);
    bool ok = true;
    EXPECT_EQ(kelm::StringToInt32(L"b" + ones(30) + L"2", &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(StringToInteger, Ranges)
{
    struct Case
    {
        const wchar_t* text;
        bool int32;
        bool uint32;
        bool int64;
        bool uint64;
    } cases[] = {
        {L"2147483647", true, true, true, true},
        {L"2147483648", false, true, true, true},
        {L"-2147483648", true, true, true, true},
        {L"-2147483649", false, true, true, true},
        {L"4294967295", false, true, true, true},
        {L"4294967296", false, false, true, true},
        {L"9223372036854775807", false, false, true, true},
        {L"9223372036854775808", false, false, false, true},
        {L"18446744073709551615", false, false, false, true},
        {L"18446744073709551616", false, false, false, false},
        {L"0xFFFFFFFFFFFFFFFFF", false, false, false, false},
    };
    for (const auto& c : cases) {
        bool ok = false;
        kelm::StringToInt32(c.text, &ok);
        EXPECT_EQ(ok, c.int32) << c.text;
        kelm::StringToUInt32(c.text, &ok);
        EXPECT_EQ(ok, c.uint32) << c.text;
        kelm::StringToInt64(c.text, &ok);
        EXPECT_EQ(ok, c.int64) << c.text;
        kelm::StringToUInt64(c.text, &ok);
        EXPECT_EQ(ok, c.uint64) << c.text;
    }
    EXPECT_EQ(kelm::StringToInt32(L"-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(kelm::StringToInt64(L"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
}

// Unsigned targets read a minus sign the way a stream (and strtoul) does: modulo the type.
TEST(StringToInteger, NegativeTextIntoUnsignedWraps)
{
    EXPECT_EQ(kelm::StringToUInt32(L"-1"), 0xFFFFFFFFu);
    EXPECT_EQ(kelm::StringToUInt64(L"-1"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(kelm::StringToUInt32(L"-0"), 0u);
}

TEST(StringToInteger, EmptyTextLeavesFlag)
{
    for (const bool before : {true, false}) {
        bool ok = before;
        EXPECT_EQ(kelm::StringToInt32(L"", &ok), 0);
        EXPECT_EQ(kelm::StringToUInt32(L"", &ok), 0u);
        EXPECT_EQ(kelm::StringToInt64(L"", &ok, 16), 0);
        EXPECT_EQ(kelm::StringToUInt64(L"", &ok, 7), 0u);   // even an unknown base
        EXPECT_EQ(ok, before);
    }
    EXPECT_EQ(kelm::StringToInt32(L""), 0);
}

TEST(StringToReal, Values)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const wchar_t* text;
        double want;
    } cases[] = {
        {L"1e3", 1000.0}, {L"1.5", 1.5},   {L" -2.25", -2.25}, {L"1.5x", 1.5},
        {L"INF", inf},    {L"+inf", inf},  {L"-Inf", -inf},    {L"42", 42.0},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(kelm::StringToDouble(c.text, &ok), c.want) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(kelm::StringToFloat(c.text), static_cast<float>(c.want)) << c.text;
    }
    bool ok = false;
    EXPECT_TRUE(std::isnan(kelm::StringToDouble(L"NaN", &ok)));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(std::isnan(kelm::StringToFloat(L"nan")));
}

TEST(StringToReal, Failures)
{
    struct Case
    {
        const wchar_t* text;
        bool doubleFails;
    } cases[] = {
        {L"abc", true}, {L"infinity", true}, {L" inf", true}, {L"1e999", true}, {L"1e39", false},
    };
    for (const auto& c : cases) {
        bool ok = true;
        const float f = kelm::StringToFloat(c.text, &ok);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(f, 0.0f) << c.text;
        EXPECT_EQ(failure([&] { kelm::StringToFloat(c.text); }), converting(c.text, L"float")) << c.text;
        if (!c.doubleFails)
            continue;
        ok = true;
        EXPECT_EQ(kelm::StringToDouble(c.text, &ok), 0.0) << c.text;
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(failure([&] { kelm::StringToDouble(c.text); }), converting(c.text, L"double")) << c.text;
    }
}

TEST(StringToReal, EmptyTextLeavesFlag)
{
    bool ok = false;
    EXPECT_EQ(kelm::StringToDouble(L"", &ok), 0.0);
    EXPECT_EQ(kelm::StringToFloat(L"", &ok), 0.0f);
    EXPECT_FALSE(ok);
    ok = true;
    kelm::StringToDouble(L"", &ok);
    EXPECT_TRUE(ok);
}

// The host program's reading: numbers as StringToDouble reads them, but none of the special
// words, which fail with the ordinary conversion text.
TEST(TextToDouble, NumbersReadSpecialWordsFail)
{
    const struct
    {
        const wchar_t* text;
        std::optional<double> want;
    } cases[] = {
        {L"1e3", 1000.0}, {L" -2.25", -2.25}, {L"1.5x", 1.5}, {L"0", 0.0},
        {L"inf", std::nullopt}, {L"+INF", std::nullopt}, {L"-inf", std::nullopt}, {L"NaN", std::nullopt},
        {L"infinity", std::nullopt}, {L"abc", std::nullopt}, {L"1e999", std::nullopt},
    };
    for (const auto& c : cases) {
        bool ok = !c.want;
        const double value = kelm::TextToDouble(c.text, &ok);
        EXPECT_EQ(ok, c.want.has_value()) << c.text;
        EXPECT_EQ(value, c.want.value_or(0.0)) << c.text;
        if (!c.want) {
            EXPECT_EQ(failure([&] { kelm::TextToDouble(c.text); }), converting(c.text, L"double")) << c.text;
        }
    }
    bool ok = false;
    EXPECT_EQ(kelm::TextToDouble(L"", &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(StringToBoolNumber, ZeroAndOneOnly)
{
    struct Case
    {
        const wchar_t* text;
        std::optional<bool> want;
    } cases[] = {
        {L"1", true}, {L"0", false}, {L" 1", true}, {L"1x", true},
        {L"2", {}},   {L"-1", {}},   {L"true", {}}, {L"yes", {}},
    };
    for (const auto& c : cases) {
        bool ok = !c.want.has_value();
        const bool got = kelm::StringToBoolNumber(c.text, &ok);
        if (c.want) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(got, *c.want) << c.text;
            EXPECT_EQ(kelm::StringToBoolNumber(c.text), *c.want) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_FALSE(got) << c.text;
            EXPECT_EQ(failure([&] { kelm::StringToBoolNumber(c.text); }), converting(c.text, L"bool")) << c.text;
        }
    }
    bool ok = true;
    EXPECT_FALSE(kelm::StringToBoolNumber(L"", &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(kelm::StringToBoolNumber(L""));
}

TEST(ParseSpecialDouble, WholeWordsInAnyCase)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const wchar_t* text;
        double want;
    } cases[] = {
        {L"inf", inf}, {L"INF", inf}, {L"+Inf", inf}, {L"-inf", -inf}, {L"-INF", -inf},
    };
    for (const auto& c : cases) {
        double out = 7.0;
        EXPECT_TRUE(kelm::ParseSpecialDouble(c.text, out)) << c.text;
        EXPECT_EQ(out, c.want) << c.text;
    }

    double nan = 7.0;
    EXPECT_TRUE(kelm::ParseSpecialDouble(L"NaN", nan));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(nan), 0x7FF8000000000000u);

    for (const wchar_t* text : {L"", L"infinity", L" inf", L"inf ", L"-nan", L"+nan", L"1", L"in"}) {
        double out = 7.0;
        EXPECT_FALSE(kelm::ParseSpecialDouble(text, out)) << text;
        EXPECT_EQ(out, 7.0) << text;
    }
}

TEST(StringToBool, WordsThenStreamThenInteger)
{
    struct Case
    {
        String text;
        std::optional<bool> want;   // empty: no form matches
    } cases[] = {
        {L" Yes ", true},
        {L"TRUE", true},
        {L"t", true},
        {L"Y", true},
        {L"\tyes\n", true},
        {String(L"y\0\0", 3), true},   // NUL units at the end count as white space
        {L"False", false},
        {L"f", false},
        {L"NO", false},
        {L" n", false},
        {L"1", true},
        {L"0", false},
        {L" 0 ", false},
        {L"2", true},
        {L"-1", true},
        {L"10", true},
        {L"00", false},
        {L"12abc", true},               // the integer reading stops at the first non-digit
        {L"maybe", {}},
        {L"yes please", {}},
        {L"b1", {}},                    // decimal only: no base markers
        {L"", {}},
        {L" ", {}},
        {L"tru", {}},
    };
    for (const Case& c : cases) {
        const std::string label = "\"" + c.text.toUtf8() + "\"";
        bool ok = !c.want.has_value();
        const bool got = kelm::StringToBool(c.text, &ok);
        if (c.want) {
            EXPECT_TRUE(ok) << label;
            EXPECT_EQ(got, *c.want) << label;
            EXPECT_EQ(kelm::StringToBool(c.text), *c.want) << label;
        } else {
            EXPECT_FALSE(ok) << label;
            EXPECT_FALSE(got) << label;
            EXPECT_EQ(failure([&] { kelm::StringToBool(c.text); }), converting(c.text, L"bool")) << label;
        }
    }
}

TEST(ArchiveUInt16, WrittenInDecimal)
{
    EXPECT_EQ(kelm::UInt16ToArchiveText(0), L"0");
    EXPECT_EQ(kelm::UInt16ToArchiveText(4660), L"4660");
    EXPECT_EQ(kelm::UInt16ToArchiveText(65535), L"65535");
    for (const std::uint16_t value : {0, 1, 255, 256, 32767, 32768, 65535})
        EXPECT_EQ(kelm::ArchiveTextToUInt16(kelm::UInt16ToArchiveText(value)), value) << value;
}

TEST(ArchiveUInt16, ReadAsUnsigned32KeepingTheLowBits)
{
    struct Case
    {
        const wchar_t* text;
        std::optional<std::uint16_t> want;
        String message;
    } cases[] = {
        {L"65535", 65535, {}},
        {L"65536", 0, {}},
        {L"70000", 4464, {}},
        {L"4294967295", 65535, {}},
        {L"0x1234", 0x1234, {}},
        {L"b101", 5, {}},
        {L"-1", 65535, {}},
        {L"4294967296", {}, converting(L"4294967296", L"unsigned int")},
        {L"0b12", {}, converting(L"12", L"unsigned int")},
        {L"zz", {}, unknownBase(0, L"")},
    };
    for (const auto& c : cases) {
        bool ok = !c.want.has_value();
        const std::uint16_t flagged = kelm::ArchiveTextToUInt16(c.text, &ok);
        if (c.want) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(flagged, *c.want) << c.text;
            EXPECT_EQ(kelm::ArchiveTextToUInt16(c.text), *c.want) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(flagged, 0) << c.text;
            EXPECT_EQ(failure([&] { kelm::ArchiveTextToUInt16(c.text); }), c.message) << c.text;
        }
    }
    bool ok = false;
    EXPECT_EQ(kelm::ArchiveTextToUInt16(L"", &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(StringConversion, RadixMarkersFailuresAndSpecialReals)
{
    struct Case
    {
        const wchar_t* text;
        std::optional<std::int32_t> want;
        const wchar_t* message;
    } cases[] = {
        {L"0b101", 5, L""},
        {L"b101", 5, L""},
        {L"0b101 ", 5, L""},
        {L"$1F", 31, L""},
        {L"0x1F", 31, L""},
        {L"1Fh", 31, L""},
        {L"-12", -12, L""},
        {L"abc", std::nullopt, L"Unknown base (0) for conversion of \"\""},
        {L"2147483648", std::nullopt, L"Converting: \"2147483648\" to type: int"},
        {L"0b1x1", std::nullopt, L"Converting: \"1x1\" to type: int"},
    };
    for (const Case& c : cases) {
        const std::string label = String(c.text).toUtf8();
        bool ok = !c.want;
        const std::int32_t flagged = kelm::StringToInt32(c.text, &ok);
        EXPECT_EQ(ok, c.want.has_value()) << label;
        EXPECT_EQ(flagged, c.want.value_or(0)) << label;
        if (c.want)
            EXPECT_EQ(kelm::StringToInt32(c.text), *c.want) << label;
        else
            EXPECT_EQ(failure([&] { kelm::StringToInt32(c.text); }), c.message) << label;
    }

    EXPECT_EQ(kelm::StringToDouble(L"-INF"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(kelm::StringToDouble(L"NaN")));
    EXPECT_EQ(kelm::StringToDouble(L"1.5e3"), 1500.0);
    EXPECT_EQ(kelm::StringToDouble(L"1.5kg"), 1.5);
    EXPECT_EQ(failure([] { kelm::StringToDouble(L"infinity"); }), L"Converting: \"infinity\" to type: double");
}

TEST(StringConversion, MessagesPassThroughTheHookBeforeFilling)
{
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return L"de:" + text; });
    const String unknown = failure([] { kelm::StringToUInt32(L"abc"); });
    const String range = failure([] { kelm::StringToUInt64(L"99999999999999999999"); });
    kelm::textHookInstance().remove();
    EXPECT_EQ(unknown, L"de:Unknown base (0) for conversion of \"\"");
    EXPECT_EQ(range, L"de:Converting: \"99999999999999999999\" to type: unsigned __int64");
}

namespace {

// The reading every integer text once took, through a narrow stream: the direct reader must
// give the same value, flag and failure for every text and base.
template <typename T>
std::optional<T> streamRead(const String& digits, int base)
{
    std::istringstream stream(digits.toAnsi());
    stream.imbue(std::locale::classic());
    T value{};
    stream >> std::setbase(base) >> value;
    if (stream.fail())
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> binaryRead(const String& digits)
{
    constexpr std::size_t Limit = std::numeric_limits<T>::digits;
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.length() && count < Limit; ++i, ++count) {
        const wchar_t ch = digits[i];
        if (ch == L' ' || (ch >= L'\t' && ch <= L'\r'))
            break;
        if (ch != L'0' && ch != L'1')
            return std::nullopt;
        value = (value << 1) | static_cast<std::uint64_t>(ch - L'0');
    }
    if (count == 0)
        return std::nullopt;
    return static_cast<T>(value);
}

// The value, or the failure's message.
template <typename T>
struct Reading
{
    std::optional<T> value;
    String message;
    bool operator==(const Reading&) const = default;
};

template <typename T>
Reading<T> streamReading(const String& text, int base, const wchar_t* type)
{
    if (text.empty())
        return {T{0}, {}};
    std::size_t start = 0;
    while (start < text.length() && (text[start] == L' ' || (text[start] >= L'\t' && text[start] <= L'\r')))
        ++start;
    const String digits = base == -1 ? kelm::DetectRadix(text.mid(start), base) : text;
    std::optional<T> value;
    if (base == 2)
        value = binaryRead<T>(digits);
    else if (base == 8 || base == 10 || base == 16)
        value = streamRead<T>(digits, base);
    else
        return {std::nullopt, unknownBase(base, digits)};
    if (!value)
        return {std::nullopt, converting(digits, type)};
    return {value, {}};
}

template <typename T, typename Convert>
void checkAgainstStream(Convert convert, const wchar_t* type)
{
    const String texts[] = {
        L"", L"0", L"00", L"7", L"-0", L"-7", L"+7", L"42", L"007", L"-007", L"123456789", L"-123456789",
        L"999999999", L"-999999999", L"1000000000", L"2147483647", L"2147483648", L"-2147483648",
        L"-2147483649", L"4294967295", L"4294967296", L"-4294967295", L"-4294967296",
        L"9223372036854775807", L"9223372036854775808", L"-9223372036854775808", L"18446744073709551615",
        L"18446744073709551616", L"-", L"--1", L"-+1", L"+-1", L"+", L" ", L" 5", L"5 ", L"\t5", L"5\n", L"- 5",
        L"5x", L"12abc", L"1.5", L"1,000", L"1e3", L"\u0663", L"\uFF15", L"5\u20AC", L"\u20AC5", String(L"1\0" L"2", 3),
        L"0x", L"0x0", L"0x1", L"0X1f", L"0xff", L"0xFFFFFFF", L"0x10000000", L"0xFFFFFFFF", L"0x100000000",
        L"0xFFFFFFFFFFFFFFFF", L"0x1FFFFFFFFFFFFFFFF", L"0x-1", L"0x+1", L"0x 1", L"0xg", L"0x1g", L"0x0x1",
        L"00x1", L"-0x1", L"0xb1", L"0x1h", L"ff", L"FF", L"fffffff", L"ffffffff", L"100000000", L"1Fh", L"h",
        L"$ff", L"$", L"b101", L"0b101", L"0b2", L"b2", L"0b", L"b", L"beef", L"abc", L"x1", L"017", L"08",
        L"18", L"777", L"-777", L"101", L"102", L"  0x10", L" 0x", L"\v1", L"1\r",
    };
    for (const String& text : texts) {
        for (const int base : {-1, 0, 2, 7, 8, 10, 16}) {
            const std::string label = text.toUtf8() + " base " + std::to_string(base);
            const Reading<T> want = streamReading<T>(text, base, type);
            bool ok = false;
            const T flagged = convert(text, &ok, base);
            if (text.empty()) {
                EXPECT_EQ(flagged, T{0}) << label;
                EXPECT_FALSE(ok) << label;   // left as it was
                continue;
            }
            EXPECT_EQ(ok, want.value.has_value()) << label;
            EXPECT_EQ(flagged, want.value.value_or(T{0})) << label;
            Reading<T> thrown;
            try {
                thrown.value = convert(text, nullptr, base);
            } catch (const kelm::BadStringConversion& e) {
                thrown.message = e.message();
            }
            EXPECT_EQ(thrown, want) << label;
        }
    }
}

} // namespace

TEST(StringToInteger, SameAsTheStreamReading)
{
    checkAgainstStream<std::int32_t>(kelm::StringToInt32, L"int");
    checkAgainstStream<std::uint32_t>(kelm::StringToUInt32, L"unsigned int");
    checkAgainstStream<std::int64_t>(kelm::StringToInt64, L"__int64");
    checkAgainstStream<std::uint64_t>(kelm::StringToUInt64, L"unsigned __int64");
}
