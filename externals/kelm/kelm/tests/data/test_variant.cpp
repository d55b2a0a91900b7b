#include "text/kelm_stringconvert.h"
#include "data/kelm_variant.h"
#include "test_variant_support.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using kelm::HexWord;
using kelm::String;
using kelm::Variant;
using kelm::VariantArray;
using kelm::VariantBytes;
using kelm::VariantKind;
using kelm::VariantMap;

using varianttest::bytes;
using varianttest::colour;
using varianttest::hex;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t I32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

// An icon that counts how often it is copied, so deep copies show.
class CountingIcon : public kelm::VariantIcon
{
public:
    CountingIcon(std::string name, int& clones) : name(std::move(name)), m_clones(&clones) {}

    std::unique_ptr<kelm::VariantIcon> clone() const override
    {
        ++*m_clones;
        return std::make_unique<CountingIcon>(*this);
    }

    std::string name;

private:
    int* m_clones;
};

int unusedClones = 0;

Variant icon()
{
    return Variant(CountingIcon("app", unusedClones));
}

Variant utf8(const char* text)
{
    return Variant::fromUtf8(text);
}

Variant font(int points)
{
    return Variant(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS)));
}

} // namespace

TEST(VariantText, TextFormOfEachKind)
{
    const struct Case { Variant value; const wchar_t* want; int line; } cases[] = {
        {Variant(true), L"1", __LINE__},
        {Variant(false), L"0", __LINE__},
        {Variant(std::int32_t{-5}), L"-5", __LINE__},
        {Variant(std::uint32_t{4294967295u}), L"4294967295", __LINE__},
        {Variant(I64Min), L"-9223372036854775808", __LINE__},
        {Variant(U64Max), L"18446744073709551615", __LINE__},
        {Variant(3.0), L"3", __LINE__},
        {Variant(-0.0), L"0", __LINE__},
        {Variant(0.1234567), L"0.123457", __LINE__},
        {Variant(1234567.0), L"1234567", __LINE__},
        {Variant(1e20), L"1e+20", __LINE__},                  // beyond 64 bits: stream form
        {Variant(9223372036854775808.0), L"9.22337e+18", __LINE__},
        {Variant(-2.5), L"-2.5", __LINE__},
        {Variant(0.5f), L"0.5", __LINE__},
        {colour(0xFF0000FF), L"#FFFF0000", __LINE__},          // opaque red
        {colour(0x80302010), L"#80102030", __LINE__},
        {colour(0x00000000), L"#00000000", __LINE__},
        {hex(0x1F), L"0x1F", __LINE__},
        {hex(0), L"0x0", __LINE__},
        {hex(0xABCDEF01), L"0xABCDEF01", __LINE__},
        {Variant(L"abc"), L"abc", __LINE__},
        {utf8("h\xC3\xA9"), L"h\u00E9", __LINE__},
        {bytes(std::string_view("ab\0cd", 5)), L"ab", __LINE__},
        {bytes("h\xC3\xA9"), L"h\u00E9", __LINE__},
        {Variant(VariantMap{{L"a", 1}}), L"{\"a\":1}", __LINE__},
        {Variant(VariantArray{true, Variant(nullptr)}), L"[true,null]", __LINE__},
        {Variant::fromPointer(reinterpret_cast<void*>(0xABC0)), L"ABC0", __LINE__},
        {Variant::fromPointer(reinterpret_cast<void*>(0x10), VariantKind::Pointer16), L"10", __LINE__},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(c.value.toString(&ok), String(c.want)) << "line " << c.line;
        EXPECT_TRUE(ok) << "line " << c.line;
    }
}

TEST(VariantText, KindsWithoutTextFail)
{
    const Variant cases[] = {
        Variant(), Variant(nullptr), Variant(wxBitmap()), font(10), icon(),
        Variant(VariantMap{{L"i", icon()}}), Variant(VariantArray{Variant(wxBitmap())}),
    };
    for (const auto& value : cases) {
        bool ok = true;
        EXPECT_EQ(value.toString(&ok), L"") << ::testing::PrintToString(value);
        EXPECT_FALSE(ok) << ::testing::PrintToString(value);
    }
}

TEST(VariantConversion, ToBool)
{
    const struct Case { Variant value; bool want; bool ok; } cases[] = {
        {Variant(true), true, true},
        {Variant(std::int32_t{-1}), true, true},
        {Variant(std::uint32_t{0}), false, true},
        {Variant(std::int64_t{1} << 40), true, true},         // the high half counts
        {Variant(std::uint64_t{1} << 63), true, true},
        {Variant(0.0), false, true},
        {Variant(-0.0), false, true},
        {Variant(0.25), true, true},
        {Variant(NaN), true, true},
        {Variant(0.0f), false, true},
        {hex(0), false, true},
        {Variant(L"yes"), true, true},
        {Variant(L" No "), false, true},
        {Variant(L"2"), true, true},
        {Variant(L"maybe"), false, false},
        {utf8("t"), true, true},
        {bytes(std::string_view("0\0yes", 5)), false, true},   // read up to the zero byte
        {Variant(VariantMap{}), false, false},
        {Variant(), false, false},
        {Variant(nullptr), false, false},
        {colour(0xFFFFFFFF), false, false},
        {icon(), false, false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(c.value.toBool(&ok), c.want) << ::testing::PrintToString(c.value);
        EXPECT_EQ(ok, c.ok) << ::testing::PrintToString(c.value);
    }
}

TEST(VariantConversion, NumbersOfEachKind)
{
    const struct Case {
        Variant value;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        double real;
    } cases[] = {
        {Variant(true), 1, 1, 1, 1, 1.0},
        {Variant(std::int32_t{-1}), -1, 0xFFFFFFFFu, -1, U64Max, -1.0},
        {Variant(std::uint32_t{0xFFFFFFFFu}), -1, 0xFFFFFFFFu, 0xFFFFFFFF, 0xFFFFFFFF, 4294967295.0},
        {Variant(std::int64_t{0x100000005}), 5, 5, 0x100000005, 0x100000005, 4294967301.0},
        {Variant(std::int64_t{-2}), -2, 0xFFFFFFFEu, -2, U64Max - 1, -2.0},
        {Variant(std::uint64_t{0xFFFFFFFF00000002u}), 2, 2, -4294967294, 0xFFFFFFFF00000002u, 18446744069414584322.0},
        {Variant(-2.9), -2, 0xFFFFFFFEu, -2, U64Max - 1, -2.9},
        {Variant(2.5f), 2, 2, 2, 2, 2.5},
        {colour(0xFF0000FF), static_cast<std::int32_t>(0xFFFF0000u), 0xFFFF0000u, 0xFFFF0000, 0xFFFF0000, 4294901760.0},
        {hex(0x80000000u), I32Min, 0x80000000u, 0x80000000, 0x80000000, 2147483648.0},
        {Variant(L"0x1F"), 31, 31, 31, 31, 0.0},       // a stream reads "0" before the marker
        {Variant(L"$10"), 16, 16, 16, 16, 0.0},
        {utf8("-12"), -12, 0xFFFFFFF4u, -12, U64Max - 11, -12.0},
        {bytes(std::string_view("0b101\0junk", 10)), 5, 5, 5, 5, 0.0},
        {bytes("1e3"), 1, 1, 1, 1, 1000.0},
        {bytes("NaN"), 0, 0, 0, 0, NaN},
        {Variant(VariantMap{{L"a", 1}}), 0, 0, 0, 0, 0.0},
        {Variant(VariantArray{Variant(1)}), 0, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        const std::string name = ::testing::PrintToString(c.value);
        bool ok = false;
        EXPECT_EQ(c.value.toInt32(&ok), c.i32) << name;
        EXPECT_EQ(c.value.toUInt32(&ok), c.u32) << name;
        EXPECT_EQ(c.value.toInt64(&ok), c.i64) << name;
        EXPECT_EQ(c.value.toUInt64(&ok), c.u64) << name;
        const double real = c.value.toDouble(&ok);
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(real)) << name;
        else
            EXPECT_EQ(real, c.real) << name;
    }
}

// Doubles outside a width saturate at its bounds and a NaN gives 0; toUInt64 goes through
// the signed width below 2^63 and toUInt32 keeps the low half of that.
TEST(VariantConversion, DoublesAtTheEdgesOfEachWidth)
{
    const struct Case {
        double value;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
    } cases[] = {
        {NaN, 0, 0, 0, 0},
        {-NaN, 0, 0, 0, 0},
        {Inf, I32Max, 0xFFFFFFFFu, I64Max, U64Max},
        {-Inf, I32Min, 0, I64Min, 0x8000000000000000u},
        {1e300, I32Max, 0xFFFFFFFFu, I64Max, U64Max},
        {-1e300, I32Min, 0, I64Min, 0x8000000000000000u},
        {-0.9, 0, 0, 0, 0},
        {0.9, 0, 0, 0, 0},
        {-1.0, -1, 0xFFFFFFFFu, -1, U64Max},
        {2147483647.9, I32Max, 0x7FFFFFFFu, 2147483647, 2147483647},
        {2147483648.0, I32Max, 0x80000000u, 2147483648, 2147483648},
        {-2147483648.9, I32Min, 0x80000000u, -2147483648, 0xFFFFFFFF80000000u},
        {-2147483649.0, I32Min, 0x7FFFFFFFu, -2147483649, 0xFFFFFFFF7FFFFFFFu},
        {4294967301.0, I32Max, 5, 4294967301, 4294967301},
        {9223372036854775808.0, I32Max, 0, I64Max, 0x8000000000000000u},
        {-9223372036854775808.0, I32Min, 0, I64Min, 0x8000000000000000u},
        {18000000000000000000.0, I32Max, 0xC5080000u, I64Max, 18000000000000000000u},
        {18446744073709551616.0, I32Max, 0xFFFFFFFFu, I64Max, U64Max},
    };
    for (const auto& c : cases) {
        const Variant value(c.value);
        EXPECT_EQ(value.toInt32(), c.i32) << c.value;
        EXPECT_EQ(value.toUInt32(), c.u32) << c.value;
        EXPECT_EQ(value.toInt64(), c.i64) << c.value;
        EXPECT_EQ(value.toUInt64(), c.u64) << c.value;
        EXPECT_EQ(value.toHexValue(), c.i32) << c.value;
        // A float beyond every width takes the same path.
        const float narrow = static_cast<float>(c.value);
        if (std::isnan(narrow) || std::isinf(narrow)) {
            EXPECT_EQ(Variant(narrow).toInt32(), c.i32) << c.value;
            EXPECT_EQ(Variant(narrow).toUInt64(), c.u64) << c.value;
        }
    }
}

// Kinds with a number set the flag; texts report their reading; containers leave the flag as
// it was; kinds without a number clear it.
TEST(VariantConversion, SuccessFlag)
{
    enum Outcome { Set, Cleared, Untouched };
    const struct Case { Variant value; Outcome outcome; } cases[] = {
        {Variant(std::int32_t{1}), Set},
        {Variant(2.0), Set},
        {colour(0), Set},
        {hex(1), Set},
        {Variant(L"12"), Set},
        {Variant(L"zz"), Cleared},
        {Variant(L"0b102"), Cleared},
        {Variant(L""), Untouched},
        {Variant(VariantMap{}), Untouched},
        {Variant(VariantArray{}), Untouched},
        {Variant(), Cleared},
        {Variant(nullptr), Cleared},
        {Variant(wxBitmap()), Cleared},
        {font(10), Cleared},
        {icon(), Cleared},
        {Variant::fromPointer(&unusedClones), Cleared},
    };
    using Conversion = std::function<void(const Variant&, bool*)>;
    const Conversion conversions[] = {
        [](const Variant& v, bool* ok) { v.toInt32(ok); },  [](const Variant& v, bool* ok) { v.toUInt32(ok); },
        [](const Variant& v, bool* ok) { v.toInt64(ok); },  [](const Variant& v, bool* ok) { v.toUInt64(ok); },
        [](const Variant& v, bool* ok) { v.toDouble(ok); },
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < std::size(conversions); ++i) {
            // Double reads "0b102" as 0 and stops: only the integer readers reject it.
            if (i == 4 && c.value.toString() == L"0b102")
                continue;
            for (const bool preset : {false, true}) {
                bool ok = preset;
                conversions[i](c.value, &ok);
                const bool want = c.outcome == Set ? true : c.outcome == Cleared ? false : preset;
                EXPECT_EQ(ok, want) << ::testing::PrintToString(c.value) << " conversion " << i << " preset "
                                    << preset;
            }
        }
    }
}

TEST(VariantConversion, TextThatIsNoNumberRaisesWithoutFlag)
{
    const struct Case { std::function<void()> convert; const wchar_t* message; } cases[] = {
        {[] { Variant(L"zz").toInt32(); }, L"Unknown base (0) for conversion of \"\""},
        {[] { bytes("0b102").toInt32(); }, L"Converting: \"102\" to type: int"},
        {[] { utf8("x1").toUInt64(); }, L"Unknown base (0) for conversion of \"\""},
        {[] { Variant(L"abc").toDouble(); }, L"Converting: \"abc\" to type: double"},
        {[] { Variant(L"maybe").toBool(); }, L"Converting: \"maybe\" to type: bool"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.convert(), kelm::BadStringConversion) << String(c.message).toUtf8();
        EXPECT_EQ(testsupport::thrownMessage(c.convert), String(c.message));
    }
}

TEST(VariantConversion, ToRgba)
{
    using Rgba = std::array<std::uint8_t, 4>;
    const struct Case { Variant value; Rgba want; } cases[] = {
        {colour(0x80302010), {0x10, 0x20, 0x30, 0x80}},
        {Variant(L"#80FF2010"), {0xFF, 0x20, 0x10, 0x80}},
        {utf8("#FF0000"), {0xFF, 0x00, 0x00, 0x00}},          // six digits leave alpha 0
        {Variant(L"FF0000"), {0, 0, 0, 0}},                    // "#" is required
        {Variant(L"#GG"), {0, 0, 0, 0}},
        {Variant(L"#"), {0, 0, 0, 0}},
        {Variant(std::uint32_t{0x11223344}), {0x22, 0x33, 0x44, 0x11}},
        {hex(0xFF00FF00), {0x00, 0xFF, 0x00, 0xFF}},
        {bytes("#FF0000FF"), {0, 0, 0, 0}},                    // bytes go through toUInt32
        {bytes("0xFF0000FF"), {0x00, 0x00, 0xFF, 0xFF}},
        {Variant(), {0, 0, 0, 0}},
        {icon(), {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toRgba(), c.want) << ::testing::PrintToString(c.value);
}

TEST(VariantConversion, ToHexValue)
{
    const struct Case { Variant value; std::int32_t want; } cases[] = {
        {hex(0xFFFFFFFF), -1},
        {Variant(std::uint32_t{0x80000000u}), I32Min},
        {Variant(-7.9), -7},
        {Variant(NaN), 0},
        {Variant(std::int32_t{-5}), -5},
        {Variant(true), 1},
        {Variant(L"0x1F"), 31},
        {Variant(L"b101"), 5},
        {Variant(L"zz"), 0},
        {Variant(std::int64_t{5000000000}), 0},    // its text does not fit 32 bits
        {colour(0xFF0000FF), 0},                   // "#..." has no base marker
        {Variant(2.5f), 2},
        {Variant(), 0},
        {icon(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toHexValue(), c.want) << ::testing::PrintToString(c.value);
}

TEST(VariantConversion, ToBytes)
{
    const struct Case { Variant value; std::string want; } cases[] = {
        {Variant(std::int32_t{42}), std::string("42\0", 3)},
        {Variant(true), std::string("1\0", 2)},
        {Variant(std::uint64_t{U64Max}), std::string("18446744073709551615\0", 21)},
        {Variant(1234567.0), std::string("1.23457e+06\0", 12)},    // stream form, unlike toString
        {Variant(0.5f), std::string("0.5\0", 4)},
        {Variant(L"h\u00E9"), std::string("h\xC3\xA9\0", 4)},
        {utf8("h\xC3\xA9"), std::string("h\xC3\xA9\0", 4)},
        {bytes(std::string_view("a\0b", 3)), std::string("a\0b", 3)},  // kept as they are
        {colour(0xFF0000FF), std::string("#FFFF0000\0", 10)},
        {hex(0x1F), std::string("0x1F\0", 5)},
        {Variant(VariantMap{{L"k", Variant(L"\u00E9")}}), std::string("{\"k\":\"\\u00E9\"}\0", 15)},
        {Variant::fromPointer(reinterpret_cast<void*>(0xFF)), std::string("FF\0", 3)},
    };
    for (const auto& c : cases) {
        VariantBytes out{9, 9};
        EXPECT_TRUE(c.value.toBytes(out)) << ::testing::PrintToString(c.value);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << ::testing::PrintToString(c.value);
    }
}

TEST(VariantConversion, ToBytesLeavesOutputAloneForKindsWithoutBytes)
{
    const Variant cases[] = {
        Variant(), Variant(nullptr), Variant(wxBitmap()), font(10), icon(), Variant(VariantArray{icon()}),
    };
    for (const auto& value : cases) {
        VariantBytes out{1, 2, 3};
        EXPECT_FALSE(value.toBytes(out)) << ::testing::PrintToString(value);
        EXPECT_EQ(out, (VariantBytes{1, 2, 3}));
        EXPECT_TRUE(value.toBytes().empty());
    }
}

TEST(VariantCompare, OrderAcrossKinds)
{
    int objects[2] = {};
    const struct Case { Variant left; Variant right; int want; int line; } cases[] = {
        {Variant(std::int32_t{-1}), Variant(std::int32_t{5}), -1, __LINE__},
        {Variant(2.5), Variant(std::int32_t{2}), 1, __LINE__},
        {Variant(std::int32_t{3}), Variant(std::uint64_t{3}), 0, __LINE__},
        {Variant(std::int32_t{-1}), Variant(std::uint32_t{5}), -1, __LINE__},
        {Variant(std::uint32_t{5}), Variant(std::int32_t{-1}), 1, __LINE__},
        {Variant(std::int64_t{-1}), Variant(U64Max), -1, __LINE__},
        {Variant(U64Max), Variant(std::int64_t{-1}), 1, __LINE__},
        {Variant(std::uint64_t{1} << 63), Variant(I64Max), 1, __LINE__},
        {Variant(I64Max), Variant(std::uint64_t{1} << 63), -1, __LINE__},
        {Variant(I64Min), Variant(std::int32_t{0}), -1, __LINE__},
        {Variant(true), Variant(std::int32_t{-1}), 1, __LINE__},
        {Variant(true), Variant(std::uint64_t{1}), 0, __LINE__},
        {Variant(0.5f), Variant(0.5), 0, __LINE__},
        {Variant(-1.5), Variant(std::uint32_t{0}), -1, __LINE__},
        {Variant(NaN), Variant(1.0), 1, __LINE__},                // unordered sorts after
        {Variant(1.0), Variant(NaN), 1, __LINE__},
        {Variant(L"abc"), utf8("abd"), -1, __LINE__},
        {Variant(L"B"), Variant(L"a"), -1, __LINE__},             // ordinal, case-sensitive
        {Variant(L"ab"), Variant(L"abc"), -1, __LINE__},
        {utf8("\xC3\xA9"), Variant(L"z"), 1, __LINE__},
        {colour(0xFF0000FF), colour(0x000000FF), 0, __LINE__},    // alpha ignored
        {colour(0x000000FF), colour(0x00010000), -1, __LINE__},   // red 255 < blue 1
        {Variant::fromPointer(&objects[0]), Variant::fromPointer(&objects[1]), -1, __LINE__},
        {Variant::fromPointer(&objects[1]), Variant::fromPointer(&objects[1], VariantKind::Pointer15), 0, __LINE__},
        {Variant(), Variant(), 0, __LINE__},
        {Variant(), Variant(nullptr), -1, __LINE__},
        {Variant(nullptr), Variant(), 1, __LINE__},
        {Variant(), icon(), -1, __LINE__},
        {icon(), Variant(), 1, __LINE__},
        {hex(0x10), hex(0x2), 1, __LINE__},
        {bytes("ab"), bytes("b"), -1, __LINE__},
        {bytes("a"), bytes(std::string_view("a\0", 2)), -1, __LINE__},
        {bytes("\xFF"), bytes("a"), 1, __LINE__},                 // bytes are unsigned
        {Variant(VariantMap{{L"a", 1}}), Variant(VariantMap{{L"a", 2}}), -1, __LINE__},
        {Variant(VariantMap{{L"a", 9}}), Variant(VariantMap{{L"b", 0}}), -1, __LINE__},
        {Variant(VariantMap{{L"a", 1}, {L"b", 1}}), Variant(VariantMap{{L"a", 1}}), 1, __LINE__},
        {Variant(VariantArray{1, 2}), Variant(VariantArray{1}), 1, __LINE__},
        {Variant(VariantArray{1, 2}), Variant(VariantArray{1, 3}), -1, __LINE__},
        {Variant(std::int32_t{5}), Variant(L"10"), 1, __LINE__},  // a number against a text: as texts
        {Variant(VariantMap{}), Variant(VariantArray{}), 1, __LINE__},   // "{}" after "[]"
        {hex(0x1F), Variant(std::int32_t{5}), -1, __LINE__},      // "0x1F" before "5"
        {colour(0xFF0000FF), Variant(L"#FFFF0000"), 0, __LINE__},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left.compare(c.right), c.want) << "line " << c.line;
        EXPECT_EQ(c.left < c.right, c.want < 0) << "line " << c.line;
    }
}

// A total order on the numbers: swapping the operands flips the answer.
TEST(VariantCompare, NumbersAreAntisymmetric)
{
    const Variant numbers[] = {
        Variant(true),          Variant(false),       Variant(std::int32_t{-1}), Variant(std::int32_t{I32Min}),
        Variant(std::uint32_t{0xFFFFFFFFu}), Variant(std::int64_t{-1}), Variant(I64Min), Variant(I64Max),
        Variant(U64Max),        Variant(std::uint64_t{1} << 63), Variant(std::uint64_t{0}), Variant(-0.5),
        Variant(2.5f),          Variant(1e19),
    };
    for (const auto& a : numbers) {
        for (const auto& b : numbers) {
            EXPECT_EQ(a.compare(b), -b.compare(a)) << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
            EXPECT_EQ(a.compare(b) == 0, a == b) << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
        }
    }
}

TEST(VariantCompare, KindsWithoutOrderRaise)
{
    const struct Case { Variant left; Variant right; } cases[] = {
        {icon(), Variant(std::int32_t{1})},
        {Variant(std::int32_t{1}), icon()},
        {Variant(wxBitmap()), Variant(wxBitmap())},
        {font(10), Variant(std::int32_t{1})},
        {bytes("a"), Variant(L"a")},
        {Variant(L"a"), bytes("a")},
        {bytes("1"), Variant(std::int32_t{1})},
        {Variant(nullptr), Variant(nullptr)},             // Null has no text
        {Variant(nullptr), Variant(L"x")},
        {Variant(VariantArray{icon()}), Variant(L"x")},   // its text cannot be written
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.left.compare(c.right), kelm::ComparisonException) << ::testing::PrintToString(c.left);
        EXPECT_EQ(testsupport::thrownMessage([&] { c.left.compare(c.right); }), L"Invalid types for comparison");
        EXPECT_NO_THROW((void)(c.left == c.right));
    }
}

TEST(VariantCompare, MessageIsTranslated)
{
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return L"de:" + text; });
    const String message = testsupport::thrownMessage([] { icon().compare(Variant(1)); });
    kelm::textHookInstance().remove();
    EXPECT_EQ(message, L"de:Invalid types for comparison");
}

TEST(VariantCompare, Equality)
{
    int objects[2] = {};
    const Variant bitmap{wxBitmap()};
    const Variant anIcon = icon();
    // Fonts that do not share data are compared by the toolkit through the screen, which
    // these console tests do not have.
    const Variant aFont = font(10);
    const struct Case { Variant left; Variant right; bool want; int line; } cases[] = {
        {Variant(std::int32_t{7}), Variant(std::uint64_t{7}), true, __LINE__},
        {Variant(std::int32_t{-1}), Variant(std::int64_t{-1}), true, __LINE__},
        {Variant(std::int32_t{-1}), Variant(U64Max), false, __LINE__},
        {Variant(std::int32_t{-1}), Variant(std::uint32_t{0xFFFFFFFFu}), false, __LINE__},
        {Variant(true), Variant(std::uint32_t{1}), true, __LINE__},
        {Variant(NaN), Variant(NaN), false, __LINE__},
        {Variant(2.0), Variant(std::int32_t{2}), true, __LINE__},
        {Variant(0.1f), Variant(0.1), false, __LINE__},        // the float widened is not 0.1
        {Variant(L"abc"), utf8("abc"), true, __LINE__},
        {Variant(L"abc"), Variant(L"abC"), false, __LINE__},
        {Variant(String(L"a\0b", 3)), Variant(L"a"), false, __LINE__},
        {colour(0xFF0000FF), colour(0xFF0000FF), true, __LINE__},
        {colour(0xFF0000FF), colour(0x000000FF), false, __LINE__},   // alpha counts here
        {Variant::fromPointer(&objects[0]), Variant::fromPointer(&objects[0]), true, __LINE__},
        {Variant::fromPointer(&objects[0]), Variant::fromPointer(&objects[1]), false, __LINE__},
        {Variant(), Variant(), true, __LINE__},
        {Variant(), Variant(nullptr), false, __LINE__},
        {Variant(), Variant(L""), false, __LINE__},
        {Variant(nullptr), Variant(nullptr), false, __LINE__},       // no text to compare
        {bitmap, bitmap, false, __LINE__},
        {anIcon, anIcon, false, __LINE__},
        {aFont, aFont, true, __LINE__},                              // copies share the toolkit's data
        {font(10), Variant(L""), false, __LINE__},
        {bytes("ab"), bytes("ab"), true, __LINE__},
        {bytes("ab"), bytes(std::string_view("ab\0", 3)), false, __LINE__},
        {Variant(VariantArray{1, Variant(L"a")}), Variant(VariantArray{std::uint64_t{1}, utf8("a")}), true, __LINE__},
        {Variant(VariantArray{1}), Variant(VariantArray{1, 1}), false, __LINE__},
        {Variant(VariantMap{{L"a", 1}}), Variant(VariantMap{{L"a", 1.0}}), true, __LINE__},
        {Variant(VariantMap{{L"a", 1}}), Variant(VariantMap{{L"b", 1}}), false, __LINE__},
        {Variant(VariantMap{{L"a", 1}}), Variant(VariantMap{{L"a", 1}, {L"b", 1}}), false, __LINE__},
        {hex(5), hex(5), true, __LINE__},
        {hex(0x1F), Variant(std::uint32_t{31}), false, __LINE__},    // "0x1F" against "31"
        {Variant(std::int32_t{5}), Variant(L"5"), true, __LINE__},
        {Variant(1.5), Variant(L"1.5"), true, __LINE__},
        {Variant(true), Variant(L"1"), true, __LINE__},
        {bytes("x"), Variant(L"x"), true, __LINE__},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.want) << "line " << c.line;
        EXPECT_EQ(c.right == c.left, c.want) << "line " << c.line;
    }
}

TEST(VariantContainers, CompareContainers)
{
    EXPECT_EQ(kelm::compareContainers(VariantBytes{}, VariantBytes{}), 0);
    EXPECT_EQ(kelm::compareContainers(VariantBytes{1}, VariantBytes{}), 1);
    EXPECT_EQ(kelm::compareContainers(VariantBytes{1, 2}, VariantBytes{1, 3}), -1);
    EXPECT_EQ(kelm::compareContainers(VariantMap{}, VariantMap{{L"a", 1}}), -1);
    EXPECT_EQ(kelm::compareContainers(VariantMap{{L"a", 1}}, VariantMap{{L"a", std::uint64_t{1}}}), 0);
    EXPECT_EQ(kelm::compareContainers(VariantArray{}, VariantArray{}), 0);
    EXPECT_EQ(kelm::compareContainers(VariantArray{Variant(L"b")}, VariantArray{Variant(L"a"), 1}), 1);
    EXPECT_TRUE(kelm::equalContainers(VariantMap{{L"a", 1}}, VariantMap{{L"a", true}}));
    EXPECT_FALSE(kelm::equalContainers(VariantArray{Variant(NaN)}, VariantArray{Variant(NaN)}));
}

TEST(VariantLifetime, CopiesAreDeep)
{
    const Variant original(VariantMap{
        {L"list", Variant(VariantArray{1, Variant(VariantMap{{L"x", Variant(L"s")}})})},
        {L"bytes", bytes("ab")},
    });
    Variant copy = original;
    EXPECT_EQ(copy, original);

    VariantMap& inner = *(*copy.asMap()->at(L"list").asArray())[1].asMap();
    inner[L"x"].setString(L"changed");
    copy.asMap()->at(L"bytes") = bytes("zz");

    EXPECT_EQ(original.toString(), L"{\"bytes\":\"ab\",\"list\":[1,{\"x\":\"s\"}]}");
    EXPECT_EQ(copy.toString(), L"{\"bytes\":\"zz\",\"list\":[1,{\"x\":\"changed\"}]}");
}

TEST(VariantLifetime, IconIsClonedForEveryCopy)
{
    int clones = 0;
    const Variant original(CountingIcon("warning", clones));
    EXPECT_EQ(clones, 1);
    Variant copy(original);
    EXPECT_EQ(clones, 2);
    copy = original;
    EXPECT_EQ(clones, 3);

    std::unique_ptr<kelm::VariantIcon> out;
    EXPECT_TRUE(copy.toIcon(out));
    ASSERT_TRUE(out != nullptr);
    EXPECT_EQ(dynamic_cast<CountingIcon&>(*out).name, "warning");
    EXPECT_FALSE(Variant(1).toIcon(out));
    EXPECT_TRUE(out == nullptr);
    EXPECT_TRUE(Variant(L"x").toIcon() == nullptr);
}

TEST(VariantLifetime, ToolkitObjectsComeBack)
{
    wxBitmap out;
    EXPECT_FALSE(Variant(1).toBitmap(out));
    EXPECT_TRUE(Variant(wxBitmap()).toBitmap(out));
    EXPECT_EQ(font(12).toFont().GetPointSize(), 12);
    EXPECT_FALSE(Variant(1).toFont().IsOk());
    EXPECT_EQ(Variant::fromPointer(&out).toPointer(), &out);
    EXPECT_EQ(Variant(1).toPointer(), nullptr);
    EXPECT_THROW(Variant::fromPointer(&out, VariantKind::Int32), kelm::InternalException);
}

// Assigning an element of the value to the value itself must not read freed storage.
TEST(VariantLifetime, AssignFromOwnElement)
{
    Variant copied(VariantArray{Variant(VariantArray{1, 2}), 3});
    copied = (*copied.asArray())[0];
    EXPECT_EQ(copied.toString(), L"[1,2]");

    Variant moved(VariantMap{{L"inner", Variant(VariantMap{{L"k", Variant(L"v")}})}});
    moved = std::move(moved.asMap()->at(L"inner"));
    EXPECT_EQ(moved.toString(), L"{\"k\":\"v\"}");

    Variant self(VariantArray{1});
    const Variant& alias = self;
    self = alias;
    EXPECT_EQ(self.toString(), L"[1]");

    Variant source(L"text");
    const Variant target(std::move(source));
    EXPECT_EQ(source.kind(), VariantKind::Empty);
    EXPECT_EQ(target.toString(), L"text");
}

TEST(VariantLifetime, SettersReplaceThePayload)
{
    const struct Case { std::function<void(Variant&)> set; VariantKind kind; const wchar_t* text; } cases[] = {
        {[](Variant& v) { v.setBool(true); }, VariantKind::Bool, L"1"},
        {[](Variant& v) { v.setInt32(-3); }, VariantKind::Int32, L"-3"},
        {[](Variant& v) { v.setUInt32(3); }, VariantKind::UInt32, L"3"},
        {[](Variant& v) { v.setInt64(-4); }, VariantKind::Int64, L"-4"},
        {[](Variant& v) { v.setUInt64(4); }, VariantKind::UInt64, L"4"},
        {[](Variant& v) { v.setDouble(0.5); }, VariantKind::Double, L"0.5"},
        {[](Variant& v) { wxColour c; c.SetRGBA(0xFF0000FF); v.setColour(c); }, VariantKind::Colour, L"#FFFF0000"},
        {[](Variant& v) { v.setString(L"s"); }, VariantKind::String, L"s"},
        {[](Variant& v) { v.setMap(VariantMap{{L"k", 2}}); }, VariantKind::Map, L"{\"k\":2}"},
        {[](Variant& v) { v.setMap(*v.asMap()); }, VariantKind::Map, L"{\"old\":[1]}"},
        {[](Variant& v) { v.setArray(VariantArray{Variant(L"e")}); }, VariantKind::Array, L"[\"e\"]"},
        {[](Variant& v) { v.setNull(); }, VariantKind::Null, L""},
        {[](Variant& v) { v.setEmpty(); }, VariantKind::Empty, L""},
        {[](Variant& v) { v.clear(); }, VariantKind::Empty, L""},
    };
    for (const auto& c : cases) {
        Variant value(VariantMap{{L"old", Variant(VariantArray{1})}});
        c.set(value);
        EXPECT_EQ(value.kind(), c.kind) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), String(c.text));
        EXPECT_EQ(value.asMap() != nullptr, c.kind == VariantKind::Map);
    }
}
