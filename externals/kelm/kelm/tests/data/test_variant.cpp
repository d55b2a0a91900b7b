/*
 * Checks the Variant type from several sides: conversion to text, bytes, numbers and colours,
 * ordering and equality, and ownership of what a value holds. Many tests walk a table of cases and
 * name the failing row by its line, its name or its printed value. everyKind() supplies factories
 * for the tests that copy, assign or pair kinds, and observe() reduces a value to plain fields, so
 * that values can be checked even where Variant equality is false by design. CountingIcon writes
 * to a counter outside itself, which must outlive the icons that point to it.
 */
#include "text/kelm_stringconvert.h"
#include "data/kelm_variant.h"
#include "test_variant_support.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
constexpr std::uint32_t U32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();
// The first unsigned value that a signed 64-bit integer cannot hold. It has the same bit pattern
// as I64Min, so the tables use it as the unsigned reading of that value.
constexpr std::uint64_t TwoTo63 = std::uint64_t{1} << 63;

// An icon that counts how often it is copied, so deep copies show.
class CountingIcon : public kelm::VariantIcon
{
public:
    // Keeps the address of the counter without owning it, so the counter must live longer than
    // this icon and all clones made from it.
    CountingIcon(std::string name, int& clones) : name(std::move(name)), m_clones(&clones) {}

    // Counts first, then copies through the implicit copy constructor. That copies the counter's
    // address too, so a clone of a clone still counts on the same variable.
    std::unique_ptr<kelm::VariantIcon> clone() const override
    {
        ++*m_clones;
        return std::make_unique<CountingIcon>(*this);
    }

    std::string name;

private:
    int* m_clones;
};

// Counter for icons whose copies are not checked. It has static storage, so icons can point to it
// whatever their lifetime, and its address also serves as a pointer value in the success flag
// test.
int unusedClones = 0;

Variant icon()
{
    return Variant(CountingIcon("app", unusedClones));
}

Variant utf8(const char* text)
{
    return Variant::fromUtf8(text);
}

// Each call builds a new toolkit font with its own data. Tests that need two equal fonts must copy
// one result instead of calling this twice.
Variant font(int points)
{
    return Variant(wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS)));
}

// Makes a pointer value from a plain number, so its text form is predictable, such as "DEADBEEF".
// The address refers to no object and must not be dereferenced.
Variant pointer(std::uintptr_t address, VariantKind kind = VariantKind::Pointer)
{
    return Variant::fromPointer(reinterpret_cast<void*>(address), kind);
}

// Builds the string from the whole range, so zero bytes inside or at the end are kept. A kind
// without a byte form gives an empty string.
std::string bytesOf(const Variant& value)
{
    const VariantBytes out = value.toBytes();
    return std::string(out.begin(), out.end());
}

// One value of every kind, each holding something its copy must own separately.
struct KindSample
{
    const char* name;
    // A factory instead of a stored value: each call gives a separately built Variant, so two
    // samples of one kind do not start out as copies of each other.
    std::function<Variant()> make;
    bool equalsItsCopy;   // Null has no text, a bitmap and an icon are never equal
};

// Built on the first call and shared afterwards; callers get a reference to rows that make their
// values on demand. The tests that pair or copy kinds walk this list, so a kind without a row here
// is not covered by them.
const std::vector<KindSample>& everyKind()
{
    static const std::vector<KindSample> samples = {
        {"Empty", [] { return Variant(); }, true},
        {"Null", [] { return Variant(nullptr); }, false},
        {"Bool", [] { return Variant(true); }, true},
        {"Int32", [] { return Variant(I32Min); }, true},
        {"UInt32", [] { return Variant(U32Max); }, true},
        {"Int64", [] { return Variant(I64Min); }, true},
        {"UInt64", [] { return Variant(U64Max); }, true},
        {"Double", [] { return Variant(-2.5); }, true},
        {"Float", [] { return Variant(0.25f); }, true},
        {"Pointer", [] { return pointer(0x1000); }, true},
        {"Colour", [] { return colour(0x0A0B0C0D); }, true},
        {"Pointer15", [] { return pointer(0x2000, VariantKind::Pointer15); }, true},
        {"Pointer16", [] { return pointer(0x3000, VariantKind::Pointer16); }, true},
        {"String", [] { return Variant(String(L"long enough to live on the heap \u00E9\U0001F600")); }, true},
        {"Utf8", [] { return Variant::fromUtf8("narrow text long enough for the heap \xC3\xA9"); }, true},
        {"Bitmap", [] { return Variant(wxBitmap()); }, false},
        // One toolkit font shared by every sample: fonts with separate data are compared
        // through the screen, which these tests do not have.
        {"Font", [] {
             static const wxFont font(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
             return Variant(font);
         }, true},
        {"Icon", [] { return Variant(CountingIcon("a rather long icon name kept on the heap", unusedClones)); }, false},
        {"Bytes", [] { return bytes(std::string_view("bytes\0with a zero inside them", 29)); }, true},
        {"Map",
         [] {
             // Nests a list, a map, a text and a byte array below the top map, so a copy that
             // duplicates just the first level would still share the inner payloads.
             return Variant(VariantMap{{L"list", Variant(VariantArray{1, Variant(L"deep text in a list")})},
                                       {L"map", Variant(VariantMap{{L"k", bytes("b")}})}});
         },
         true},
        {"Array",
         [] {
             return Variant(VariantArray{Variant(VariantMap{{L"a", Variant(L"text in a map in a list")}}),
                                         Variant(VariantArray{Variant(L"nested")})});
         },
         true},
        {"Hex", [] { return hex(0xDEADBEEF); }, true},
    };
    return samples;
}

// What can be observed of a value without comparing it: kind, text, bytes and toolkit payloads.
struct Observed
{
    VariantKind kind;
    // Tells an empty text from a value that has no text, since toString() returns an empty string
    // for both.
    bool textOk;
    String text;
    std::string byteForm;
    // The point size, or 0 when the value gives back no usable font.
    int fontPoints;
    // Stays empty when the value holds no icon.
    std::string iconName;

    // Compares field by field, so two observations of a Null, a bitmap or an icon can match
    // although the Variants themselves are never equal.
    bool operator==(const Observed&) const = default;
};

// Reads the value through its public conversions only and changes nothing in it, so it can be
// called before and after a copy. The text and its flag are filled in afterwards, because
// toString() reports the flag through a pointer into the result.
Observed observe(const Variant& value)
{
    Observed seen{value.kind(), false, {}, bytesOf(value), value.toFont().IsOk() ? value.toFont().GetPointSize() : 0, {}};
    seen.text = value.toString(&seen.textOk);
    // The cast to a reference throws std::bad_cast for another icon type, so values passed here
    // may hold no icon other than a CountingIcon.
    if (const auto icon = value.toIcon())
        seen.iconName = dynamic_cast<const CountingIcon&>(*icon).name;
    return seen;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Observed. A failed comparison then prints readable text instead of raw bytes.
void PrintTo(const Observed& seen, std::ostream* out)
{
    *out << "kind " << static_cast<int>(seen.kind) << " text \"" << seen.text.toUtf8() << "\" ok " << seen.textOk;
}

} // namespace

TEST(VariantText, TextFormOfEachKind)
{
    // Colours are given with alpha, blue, green and red from the top byte down but are written as
    // alpha, red, green, blue: 0x80302010 becomes "#80102030". Inside a container the notation
    // differs by kind: a 64-bit integer and a colour are quoted, a hex word is written bare as
    // 0x0, and both Empty and Null become null. Each row stores its own line, because the check
    // sits in one shared loop.
    const struct Case { Variant value; String want; int line; } cases[] = {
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
        {colour(0x0A0B0C0D), L"#0A0D0C0B", __LINE__},                    // alpha below 0x10 keeps its zero
        {colour(0x00FF0000), L"#000000FF", __LINE__},                    // blue alone
        {hex(U32Max), L"0xFFFFFFFF", __LINE__},
        {Variant(I32Min), L"-2147483648", __LINE__},
        {Variant(std::uint32_t{0}), L"0", __LINE__},
        {pointer(0), L"0", __LINE__},
        {Variant(static_cast<const wchar_t*>(nullptr)), L"", __LINE__},
        {pointer(0xDEADBEEF, VariantKind::Pointer15), L"DEADBEEF", __LINE__},
        {bytes(""), L"", __LINE__},
        {bytes(std::string_view("\0abc", 4)), L"", __LINE__},
        {utf8(""), L"", __LINE__},
        {Variant::fromUtf8(std::string("a\0b", 3)), String(L"a\0b", 3), __LINE__},
        {Variant(String(L"a\0b", 3)), String(L"a\0b", 3), __LINE__},
        {Variant(VariantMap{{L"", Variant()}, {L"n", Variant(nullptr)}, {L"x", Variant(VariantArray{})}}),
         L"{\"\":null,\"n\":null,\"x\":[]}", __LINE__},
        {Variant(VariantArray{Variant(I64Min), colour(0xFF0000FF), hex(0), bytes("b"), Variant(0.5f)}),
         L"[\"-9223372036854775808\",\"#FFFF0000\",0x0,\"b\",0.5]", __LINE__},
    };
    for (const auto& c : cases) {
        // Starts as false, so the check below passes only if toString() sets the flag itself.
        bool ok = false;
        EXPECT_EQ(c.value.toString(&ok), c.want) << "line " << c.line;
        EXPECT_TRUE(ok) << "line " << c.line;
    }
}

TEST(VariantText, KindsWithoutTextFail)
{
    // A container fails as a whole when one element has no text, so no partial text comes back.
    // Null is different at the two levels: alone it has no text, but inside a container it is
    // written as null.
    const Variant cases[] = {
        Variant(), Variant(nullptr), Variant(wxBitmap()), font(10), icon(),
        Variant(VariantMap{{L"i", icon()}}), Variant(VariantArray{Variant(wxBitmap())}),
    };
    for (const auto& value : cases) {
        // Starts as true, so a failing conversion has to clear it.
        bool ok = true;
        EXPECT_EQ(value.toString(&ok), L"") << ::testing::PrintToString(value);
        EXPECT_FALSE(ok) << ::testing::PrintToString(value);
    }
}

// Numbers are true unless they equal zero, which makes a NaN true and -0.0 false. Texts are
// matched as words or numbers, ignoring case and surrounding blanks, so " No " is a successful
// false. "maybe" is also false, but with the flag cleared.
TEST(VariantConversion, ToBool)
{
    // A colour fails here although the number conversions accept it. A container also clears the
    // flag here, whereas the number conversions leave it as it was.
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
        // Starts as the opposite of the expected flag, so a conversion that does not touch it
        // fails in either direction.
        bool ok = !c.ok;
        EXPECT_EQ(c.value.toBool(&ok), c.want) << ::testing::PrintToString(c.value);
        EXPECT_EQ(ok, c.ok) << ::testing::PrintToString(c.value);
    }
}

// Runs the five number conversions on each value. Integers are reduced by keeping the low half:
// 0x100000005 gives 5 in 32 bits. Going from signed to unsigned keeps the bits, so -2 becomes
// U64Max - 1. Integer readings of a text understand base markers and the double reading does not,
// which is why "$10" is 16 as an integer but 0.0 as a double.
TEST(VariantConversion, NumbersOfEachKind)
{
    // The expected values for one input, in the order of the calls below. In the double column
    // I64Max is 9223372036854775808.0, because a double has 53 significant bits and rounds it up
    // to 2^63. For "1e3" the integer readings stop at the letter and give 1, while the double
    // reading gives 1000.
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
        {bytes("0b101 "), 5, 5, 5, 5, 0.0},             // binary digits stop at white space
        // At most the signed width's digits count: 31 for toInt32, 32 for toUInt32.
        {bytes("b" + std::string(40, '1')), 0x7FFFFFFF, U32Max, 0xFFFFFFFFFF, 0xFFFFFFFFFF, 0.0},
        {bytes("INF"), 0, 0, 0, 0, std::numeric_limits<double>::infinity()},
        {bytes("1e3"), 1, 1, 1, 1, 1000.0},
        {bytes("NaN"), 0, 0, 0, 0, NaN},
        {Variant(VariantMap{{L"a", 1}}), 0, 0, 0, 0, 0.0},
        {Variant(VariantArray{Variant(1)}), 0, 0, 0, 0, 0.0},
        // The integer kinds at the ends of their ranges: 32-bit targets keep the low half,
        // 64-bit targets sign- or zero-extend.
        {Variant(I32Min), I32Min, 0x80000000u, -2147483648, 0xFFFFFFFF80000000u, -2147483648.0},
        {Variant(I32Max), I32Max, 0x7FFFFFFFu, 2147483647, 2147483647u, 2147483647.0},
        {Variant(U32Max), -1, U32Max, 4294967295, 4294967295u, 4294967295.0},
        {Variant(I64Min), 0, 0, I64Min, TwoTo63, -9223372036854775808.0},
        {Variant(I64Max), -1, U32Max, I64Max, 0x7FFFFFFFFFFFFFFFu, 9223372036854775808.0},
        {Variant(std::int64_t{-4294967296}), 0, 0, -4294967296, 0xFFFFFFFF00000000u, -4294967296.0},
        {Variant(U64Max), -1, U32Max, -1, U64Max, 18446744073709551616.0},
        {Variant(TwoTo63), 0, 0, I64Min, TwoTo63, 9223372036854775808.0},
        {Variant(false), 0, 0, 0, 0, 0.0},
        {hex(U32Max), -1, U32Max, 4294967295, 4294967295u, 4294967295.0},
        {colour(0x80FFFFFF), static_cast<std::int32_t>(0x80FFFFFFu), 0x80FFFFFFu, 0x80FFFFFF, 0x80FFFFFFu, 2164260863.0},
    };
    for (const auto& c : cases) {
        const std::string name = ::testing::PrintToString(c.value);
        // The flag is passed so that rows without a number return 0 instead of raising. Its value
        // is not checked here; the success flag test does that.
        bool ok = false;
        EXPECT_EQ(c.value.toInt32(&ok), c.i32) << name;
        EXPECT_EQ(c.value.toUInt32(&ok), c.u32) << name;
        EXPECT_EQ(c.value.toInt64(&ok), c.i64) << name;
        EXPECT_EQ(c.value.toUInt64(&ok), c.u64) << name;
        const double real = c.value.toDouble(&ok);
        // A NaN is unequal to itself, so it needs its own check.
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
    // The 32-bit results show the two paths. For -2147483649.0, toInt32 saturates at I32Min, while
    // toUInt32 takes the 64-bit value 0xFFFFFFFF7FFFFFFF and keeps 0x7FFFFFFF. For the same reason
    // 4294967301.0, which is 2^32 + 5, gives 5 unsigned but I32Max signed. From 2^63 upwards
    // toUInt64 converts directly, so 1.8e19 is exact there while toInt64 is already at its upper
    // bound.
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
        // For a double the hex value is the signed 32-bit reading, with the same saturation.
        EXPECT_EQ(value.toHexValue(), c.i32) << c.value;
        // A float beyond every width takes the same path.
        const float narrow = static_cast<float>(c.value);
        // Holds for the NaN and infinity rows and for 1e300, which is infinite as a float. These
        // rows expect the same saturated results for both types, so the double's expectations can
        // be reused; for other rows the float might be rounded to a different number.
        if (std::isnan(narrow) || std::isinf(narrow)) {
            EXPECT_EQ(Variant(narrow).toInt32(), c.i32) << c.value;
            EXPECT_EQ(Variant(narrow).toUInt64(), c.u64) << c.value;
        }
    }
}

// Floats and the double edges not covered elsewhere: saturation, denormals, negative zero, and
// the six-digit text form.
TEST(VariantConversion, FloatsAndDoublesAtTheEdgesWithTheirText)
{
    // Number and text can disagree for one value, because integers truncate and text rounds:
    // 0.99999994 gives 0 but "1", and 123456.7 gives 123456 but "123457". 999999.5 is not whole,
    // so it takes the six-digit form and rounds up to "1e+06". A whole value such as
    // -2147483904.0f keeps all its digits.
    const struct Case {
        Variant value;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        // A literal with static storage, so keeping the pointer is enough.
        const wchar_t* text;
        bool truth;
        int line;
    } cases[] = {
        {Variant(FLT_MAX), I32Max, U32Max, I64Max, U64Max, L"3.40282e+38", true, __LINE__},
        {Variant(-FLT_MAX), I32Min, 0, I64Min, TwoTo63, L"-3.40282e+38", true, __LINE__},
        {Variant(1e-45f), 0, 0, 0, 0, L"1.4013e-45", true, __LINE__},           // a denormal is not zero
        {Variant(-0.0f), 0, 0, 0, 0, L"0", false, __LINE__},
        {Variant(0.99999994f), 0, 0, 0, 0, L"1", true, __LINE__},                // six digits round up
        {Variant(-1.5f), -1, U32Max, -1, U64Max, L"-1.5", true, __LINE__},
        {Variant(2147483648.0f), I32Max, 0x80000000u, 2147483648, 2147483648u, L"2147483648", true, __LINE__},
        {Variant(-2147483904.0f), I32Min, 0x7FFFFF00u, -2147483904, 0xFFFFFFFF7FFFFF00u, L"-2147483904", true,
         __LINE__},
        {Variant(9223372036854775808.0f), I32Max, 0, I64Max, TwoTo63, L"9.22337e+18", true, __LINE__},
        {Variant(18446744073709551616.0f), I32Max, U32Max, I64Max, U64Max, L"1.84467e+19", true, __LINE__},
        {Variant(5e-324), 0, 0, 0, 0, L"4.94066e-324", true, __LINE__},
        {Variant(-5e-324), 0, 0, 0, 0, L"-4.94066e-324", true, __LINE__},
        {Variant(DBL_MAX), I32Max, U32Max, I64Max, U64Max, L"1.79769e+308", true, __LINE__},
        {Variant(-9223372036854775808.0), I32Min, 0, I64Min, TwoTo63, L"-9223372036854775808", true, __LINE__},
        {Variant(9223372036854774784.0), I32Max, 0xFFFFFC00u, 9223372036854774784, 9223372036854774784u,
         L"9223372036854774784", true, __LINE__},                               // the largest double below 2^63
        {Variant(123456.7), 123456, 123456, 123456, 123456, L"123457", true, __LINE__},
        {Variant(999999.5), 999999, 999999, 999999, 999999, L"1e+06", true, __LINE__},
        {Variant(-1e20), I32Min, 0, I64Min, TwoTo63, L"-1e+20", true, __LINE__},
        {Variant(std::numeric_limits<double>::infinity()), I32Max, U32Max, I64Max, U64Max, L"inf", true, __LINE__},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toInt32(), c.i32) << "line " << c.line;
        EXPECT_EQ(c.value.toUInt32(), c.u32) << "line " << c.line;
        EXPECT_EQ(c.value.toInt64(), c.i64) << "line " << c.line;
        EXPECT_EQ(c.value.toUInt64(), c.u64) << "line " << c.line;
        EXPECT_EQ(c.value.toString(), String(c.text)) << "line " << c.line;
        EXPECT_EQ(c.value.toBool(), c.truth) << "line " << c.line;
    }
    // -0.0 compares equal to 0.0, so the surviving sign can only be seen through signbit. The text
    // form drops it and gives "0".
    EXPECT_TRUE(std::signbit(Variant(-0.0).toDouble()));
    EXPECT_TRUE(std::signbit(Variant(-0.0f).toDouble()));
    // Each float has an exact double, so even the smallest denormal must come back unchanged.
    EXPECT_EQ(Variant(1e-45f).toDouble(), static_cast<double>(1e-45f));
}

// Kinds with a number set the flag; texts report their reading; containers leave the flag as
// it was; kinds without a number clear it.
TEST(VariantConversion, SuccessFlag)
{
    // What a conversion does to the caller's flag: writes true, writes false, or leaves it as it
    // was.
    enum Outcome { Set, Cleared, Untouched };
    // An empty text falls in the same group as the containers and leaves the flag alone, while
    // "zz" clears it. Pointers have a text form but no number, so they clear it too.
    const struct Case { Variant value; Outcome outcome; } cases[] = {
        {Variant(std::int32_t{1}), Set},
        {Variant(U32Max), Set},
        {Variant(I64Min), Set},
        {Variant(U64Max), Set},
        {Variant(false), Set},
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
    // The order matters: the loop below treats index 4 as the double reading.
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
            // Both starting values are needed. With one alone, a conversion that leaves the flag
            // untouched could not be told from one that writes that same value.
            for (const bool preset : {false, true}) {
                bool ok = preset;
                conversions[i](c.value, &ok);
                // Untouched means the flag still holds whatever it was preset to.
                const bool want = c.outcome == Set ? true : c.outcome == Cleared ? false : preset;
                EXPECT_EQ(ok, want) << ::testing::PrintToString(c.value) << " conversion " << i << " preset "
                                    << preset;
            }
        }
    }
}

TEST(VariantConversion, TextThatIsNoNumberRaisesWithoutFlag)
{
    // Each conversion is wrapped in a function, so it raises inside the check and not while the
    // table is built. The message shows what remains after the base marker: "0b102" fails as
    // "102". A text without a recognised marker is reported with base 0 and an empty text.
    const struct Case { std::function<void()> convert; const wchar_t* message; } cases[] = {
        {[] { Variant(L"zz").toInt32(); }, L"Unknown base (0) for conversion of \"\""},
        {[] { bytes("0b102").toInt32(); }, L"Converting: \"102\" to type: int"},
        {[] { bytes("zz").toInt32(); }, L"Unknown base (0) for conversion of \"\""},
        {[] { utf8("x1").toUInt64(); }, L"Unknown base (0) for conversion of \"\""},
        {[] { Variant(L"abc").toDouble(); }, L"Converting: \"abc\" to type: double"},
        {[] { Variant(L"maybe").toBool(); }, L"Converting: \"maybe\" to type: bool"},
    };
    for (const auto& c : cases) {
        // The conversion runs twice, once for the exception type and once for its message.
        EXPECT_THROW(c.convert(), kelm::BadStringConversion) << String(c.message).toUtf8();
        EXPECT_EQ(testsupport::thrownMessage(c.convert), String(c.message));
    }
}

// A byte-array text that is no number gives no partial value: 0 with the flag cleared, or the
// conversion error without a flag. The double reading takes what a stream reads, so only the
// texts without a leading number fail there.
TEST(VariantConversion, ByteTextsThatAreNoNumbersGiveNoPartialValue)
{
    // doubleFails is false for "0b1012" and "0x", because a stream reads their leading 0 and
    // succeeds. The other texts do not start with a number at all.
    const struct Case { Variant value; bool doubleFails; } cases[] = {
        {bytes("0b1012"), false},   // binary digits checked after the marker: no 5
        {bytes("b10x"), true},
        {bytes("zz"), true},
        {bytes("-"), true},
        {bytes("$"), true},
        {bytes("0x"), false},
        {bytes("h"), true},
        {bytes("b2"), true},
    };
    using Conversion = std::function<double(const Variant&, bool*)>;
    // All conversions return double here so that one loop can call them. The only expected result
    // is 0, so the rounding of large 64-bit values does not matter. Index 4 must stay the double
    // reading.
    const Conversion conversions[] = {
        [](const Variant& v, bool* ok) { return v.toInt32(ok); },
        [](const Variant& v, bool* ok) { return v.toUInt32(ok); },
        [](const Variant& v, bool* ok) { return static_cast<double>(v.toInt64(ok)); },
        [](const Variant& v, bool* ok) { return static_cast<double>(v.toUInt64(ok)); },
        [](const Variant& v, bool* ok) { return v.toDouble(ok); },
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < std::size(conversions); ++i) {
            const std::string name = ::testing::PrintToString(c.value) + " conversion " + std::to_string(i);
            // The double reading of these texts succeeds with 0, so the checks for a cleared flag
            // and an exception would not hold.
            if (i == 4 && !c.doubleFails)
                continue;
            // Starts as true, so the failure must be reported actively. Without a flag the same
            // failure raises, as the null pointer below checks.
            bool ok = true;
            EXPECT_EQ(conversions[i](c.value, &ok), 0.0) << name;
            EXPECT_FALSE(ok) << name;
            EXPECT_THROW(conversions[i](c.value, nullptr), kelm::BadStringConversion) << name;
        }
    }
}

// The result lists red, green, blue, alpha. Numbers and "#" texts are read as alpha, red, green,
// blue from the top byte down, so 0x11223344 gives 22, 33, 44 and then 11.
TEST(VariantConversion, ToRgba)
{
    using Rgba = std::array<std::uint8_t, 4>;
    // Four zeros are both a valid colour and the answer for a value without one, and this call has
    // no flag to tell them apart. Other numeric kinds go through their 32-bit value: true is 1 and
    // so sets blue to 1, and -1 sets all four bytes to FF.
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
        {colour(0x0A0B0C0D), {0x0D, 0x0C, 0x0B, 0x0A}},
        {Variant(L"#ff0000ff"), {0x00, 0x00, 0xFF, 0xFF}},            // lower-case digits
        {utf8("#1FFFFFFFF"), {0, 0, 0, 0}},                           // beyond 32 bits
        {Variant(L"#0"), {0, 0, 0, 0}},
        {Variant(4294901760.0), {0xFF, 0x00, 0x00, 0xFF}},
        {Variant(std::int64_t{-1}), {0xFF, 0xFF, 0xFF, 0xFF}},
        {Variant(true), {0, 0, 1, 0}},
        {Variant(VariantMap{{L"a", 1}}), {0, 0, 0, 0}},
        {Variant(nullptr), {0, 0, 0, 0}},
        {pointer(0xFFFFFFFF), {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toRgba(), c.want) << ::testing::PrintToString(c.value);
}

// Returns the 32 bits as a signed number, so 0xFFFFFFFF is -1. It has no flag, and 0 stands for
// both a real zero and a failed reading.
TEST(VariantConversion, ToHexValue)
{
    // 64-bit integers behave differently from toInt32: 5000000000 does not keep its low half but
    // gives 0, while -5 fits and stays -5. A double saturates instead, so -2147483649.0 gives
    // I32Min. A colour gives 0 although it has a numeric value, because its text is what gets
    // read.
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
        {hex(0x7FFFFFFF), I32Max},
        {hex(0), 0},
        {Variant(L"0x7FFFFFFF"), I32Max},
        {utf8("$10"), 16},
        {bytes("1Fh"), 31},
        {Variant(L"-2147483648"), I32Min},
        {Variant(L"2147483648"), 0},                        // does not fit
        {Variant(std::int64_t{-5}), -5},
        {Variant(-2147483649.0), I32Min},
        {Variant(std::uint32_t{0xFFFFFFFEu}), -2},
        {Variant(VariantArray{}), 0},
        {Variant(wxBitmap()), 0},
        // Integer kinds by their value when it has 32 bits, else by their text, which then
        // does not fit.
        {Variant(I32Min), I32Min},
        {Variant(I32Max), I32Max},
        {Variant(U32Max), -1},
        {Variant(I64Min), 0},
        {Variant(I64Max), 0},
        {Variant(std::int64_t{-4294967296}), 0},
        {Variant(U64Max), 0},
        {Variant(TwoTo63), 0},
        {Variant(false), 0},
        {colour(0x80FFFFFF), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toHexValue(), c.want) << ::testing::PrintToString(c.value);
}

// The bytes are the UTF-8 text with a zero byte behind it, so 42 becomes three bytes. Byte arrays
// are the exception: they come back unchanged, and an empty one stays empty while an empty text
// still gives one zero byte.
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
        {Variant(I64Min), std::string("-9223372036854775808\0", 21)},
        {Variant(I32Min), std::string("-2147483648\0", 12)},
        {Variant(false), std::string("0\0", 2)},
        {Variant(1e-45f), std::string("1.4013e-45\0", 11)},
        {Variant(1e20), std::string("1e+20\0", 6)},
        {Variant(NaN), std::string("nan\0", 4)},
        {bytes(""), std::string()},                                 // no zero added
        {utf8(""), std::string("\0", 1)},
        {Variant(String(L"a\0\u00E9", 3)), std::string("a\0\xC3\xA9\0", 5)},
        {colour(0x0A0B0C0D), std::string("#0A0D0C0B\0", 10)},
        {hex(U32Max), std::string("0xFFFFFFFF\0", 11)},
        {Variant(VariantArray{Variant(L"\u00E9\U0001F600")}), std::string("[\"\\u00E9\\uD83D\\uDE00\"]\0", 23)},
        {pointer(0xAB, VariantKind::Pointer16), std::string("AB\0", 3)},
    };
    for (const auto& c : cases) {
        // Starts with content, so an implementation that appends instead of replacing would fail.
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
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        EXPECT_EQ(out, (VariantBytes{1, 2, 3}));
        // The overload that returns the bytes reports the same failure as an empty array.
        EXPECT_TRUE(value.toBytes().empty());
    }
}

TEST(VariantCompare, OrderAcrossKinds)
{
    // Two elements of one array, so their addresses have a defined order.
    int objects[2] = {};
    // Signed and unsigned integers are ordered by value: -1 comes before 5u, where the built-in
    // C++ comparison would first turn -1 into 4294967295. Colours are ordered by blue, then green,
    // then red, without alpha. A NaN gives 1 from either side, so it does not flip with its
    // operands. Kinds that do not match are compared by their texts, so 5 comes after "10".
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
        // compare() has to return exactly -1, 0 or 1 here, not just a value of the right sign.
        EXPECT_EQ(c.left.compare(c.right), c.want) << "line " << c.line;
        EXPECT_EQ(c.left < c.right, c.want < 0) << "line " << c.line;
    }
}

// Every pair of numeric kinds against exact arithmetic, so the order is total and swapping
// the operands flips the answer. The values are chosen so that the conversion to double the
// floating comparisons go through is exact, or far from any other sample, so exact order and
// the documented order agree.
TEST(VariantCompare, EveryNumericPairFollowsExactOrder)
{
    // exact needs a long double with at least 64 significant bits. With fewer, I64Max and 2^63
    // would round to the same number and the expected order between them would be lost.
    struct Sample { Variant value; long double exact; };
    // A new sample must keep the property described above. A double of 2^63 would not: I64Max
    // becomes the same double when the two are compared, so they would be equal although they
    // differ by one. A NaN does not fit either, since the expected value would come out as 0 while
    // compare() gives 1.
    const Sample samples[] = {
        {Variant(false), 0}, {Variant(true), 1},
        {Variant(I32Min), -2147483648.0L}, {Variant(std::int32_t{-1}), -1}, {Variant(std::int32_t{0}), 0},
        {Variant(std::int32_t{1}), 1}, {Variant(I32Max), 2147483647.0L},
        {Variant(std::uint32_t{0}), 0}, {Variant(std::uint32_t{1}), 1}, {Variant(std::uint32_t{2147483647}), 2147483647.0L},
        {Variant(std::uint32_t{2147483648u}), 2147483648.0L}, {Variant(U32Max), 4294967295.0L},
        {Variant(I64Min), -9223372036854775808.0L}, {Variant(std::int64_t{-2147483649}), -2147483649.0L},
        {Variant(std::int64_t{-1}), -1}, {Variant(std::int64_t{0}), 0}, {Variant(std::int64_t{4294967296}), 4294967296.0L},
        {Variant(I64Max), 9223372036854775807.0L},
        {Variant(std::uint64_t{0}), 0}, {Variant(std::uint64_t{1}), 1}, {Variant(std::uint64_t{4294967295u}), 4294967295.0L},
        {Variant(std::uint64_t{I64Max}), 9223372036854775807.0L}, {Variant(TwoTo63), 9223372036854775808.0L},
        {Variant(U64Max), 18446744073709551615.0L},
        {Variant(-9223372036854775808.0), -9223372036854775808.0L}, {Variant(-2147483648.0), -2147483648.0L},
        {Variant(-1.5), -1.5L}, {Variant(-1.0), -1}, {Variant(-0.5), -0.5L}, {Variant(-0.0), 0}, {Variant(0.5), 0.5L},
        {Variant(1.0), 1},
        {Variant(2147483647.0), 2147483647.0L}, {Variant(4294967296.0), 4294967296.0L},
        {Variant(1e18), 1e18L}, {Variant(1e19), 1e19L},
        {Variant(-2147483648.0f), -2147483648.0L}, {Variant(-1.0f), -1}, {Variant(-0.5f), -0.5L},
        {Variant(0.0f), 0}, {Variant(1.0f), 1}, {Variant(1.5f), 1.5L}, {Variant(2.5f), 2.5L}, {Variant(2147483648.0f), 2147483648.0L},
        {Variant(1099511627776.0f), 1099511627776.0L},
    };
    // Collects the kinds that were really paired, in both orders.
    std::set<std::pair<VariantKind, VariantKind>> kindPairs;
    for (const Sample& a : samples) {
        for (const Sample& b : samples) {
            const int want = a.exact < b.exact ? -1 : (b.exact < a.exact ? 1 : 0);
            const std::string pair = ::testing::PrintToString(a.value) + " against " + ::testing::PrintToString(b.value);
            EXPECT_EQ(a.value.compare(b.value), want) << pair;
            EXPECT_EQ(a.value == b.value, want == 0) << pair;
            EXPECT_EQ(a.value < b.value, want < 0) << pair;
            kindPairs.emplace(a.value.kind(), b.value.kind());
        }
    }
    // Bool, the four integer kinds, Double and Float make seven numeric kinds. The count fails if
    // the samples no longer include one of them.
    EXPECT_EQ(kindPairs.size(), 7u * 7u);
}

// Over one value of every kind: equality never raises and is symmetric; compare raises only
// ComparisonException, does so in both directions, and otherwise flips with its operands.
TEST(VariantCompare, EqualityAndOrderAreSymmetricOverEveryKindPair)
{
    for (const KindSample& a : everyKind()) {
        for (const KindSample& b : everyKind()) {
            // Both sides are made separately, so a pair of the same kind compares two independent
            // values and not an object with itself.
            const Variant left = a.make();
            const Variant right = b.make();
            bool leftEqual = false;
            bool rightEqual = false;
            EXPECT_NO_THROW(leftEqual = left == right) << a.name << " == " << b.name;
            EXPECT_NO_THROW(rightEqual = right == left) << b.name << " == " << a.name;
            EXPECT_EQ(leftEqual, rightEqual) << a.name << " == " << b.name;

            // Turns a comparison into a pair of success and result. Only ComparisonException is
            // caught; another exception leaves the lambda and fails the test.
            const auto order = [](const Variant& x, const Variant& y) -> std::pair<bool, int> {
                try {
                    return {true, x.compare(y)};
                } catch (const kelm::ComparisonException&) {
                    return {false, 0};
                }
            };
            const auto forward = order(left, right);
            const auto backward = order(right, left);
            EXPECT_EQ(forward.first, backward.first) << a.name << " against " << b.name;
            // The results have a meaning only if both directions returned one. A pair without an
            // order has already been checked by the line above.
            if (forward.first && backward.first) {
                EXPECT_EQ(forward.second, -backward.second) << a.name << " against " << b.name;
            }
        }
    }
}

TEST(VariantCompare, KindsWithoutOrderRaise)
{
    // Byte arrays have an order among themselves but not against texts or numbers. An icon raises
    // against a number, whereas against an Empty value it does have an order, as the table of
    // ordered kinds shows.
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
        // Equality answers for the same pairs instead of raising, so code that only needs equality
        // does not have to handle the exception.
        EXPECT_NO_THROW((void)(c.left == c.right));
    }
}

TEST(VariantCompare, MessageIsTranslated)
{
    // The hook is reached through a shared instance, so while it is installed other messages would
    // get the prefix as well.
    kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String { return L"de:" + text; });
    const String message = testsupport::thrownMessage([] { icon().compare(Variant(1)); });
    // Removed before the check, so the prefix does not leak into the tests that run afterwards.
    kelm::textHookInstance().remove();
    EXPECT_EQ(message, L"de:Invalid types for comparison");
}

TEST(VariantCompare, Equality)
{
    int objects[2] = {};
    // Kept in variables so that the table can put copies of the same value on both sides. For the
    // bitmap and the icon even that does not make them equal.
    const Variant bitmap{wxBitmap()};
    const Variant anIcon = icon();
    // Fonts that do not share data are compared by the toolkit through the screen, which
    // these console tests do not have.
    const Variant aFont = font(10);
    // Equality is not the same as compare() returning 0. Two colours that differ only in alpha
    // compare as 0 but are unequal, and a byte array equals a matching text although ordering the
    // two raises. Integers match by value and not by bits, so -1 differs from 0xFFFFFFFF. Empty
    // equals only Empty here, not an empty text.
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
        // The swapped operands must give the same answer, since the two sides may be of different
        // kinds.
        EXPECT_EQ(c.right == c.left, c.want) << "line " << c.line;
    }
}

// The first element that differs decides, and the length counts only when one container is the
// start of the other: ["b"] sorts after ["a", 1] although it is shorter. Elements follow the
// Variant rules, so an Int32 1 matches a UInt64 1 and also true, and a NaN makes two otherwise
// equal lists unequal.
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

    // Walks from the copy's map into its list and on to the map in the second element. The
    // accessors return pointers into the value, so the change below happens inside the copy
    // itself.
    VariantMap& inner = *(*copy.asMap()->at(L"list").asArray())[1].asMap();
    inner[L"x"].setString(L"changed");
    copy.asMap()->at(L"bytes") = bytes("zz");

    // Keys are written in sorted order, so "bytes" comes before "list" although it was added
    // second.
    EXPECT_EQ(original.toString(), L"{\"bytes\":\"ab\",\"list\":[1,{\"x\":\"s\"}]}");
    EXPECT_EQ(copy.toString(), L"{\"bytes\":\"zz\",\"list\":[1,{\"x\":\"changed\"}]}");
}

TEST(VariantLifetime, IconIsClonedForEveryCopy)
{
    int clones = 0;
    const Variant original(CountingIcon("warning", clones));
    // Building the Variant clones the icon once, because the temporary passed in is gone after the
    // statement. Copying and assigning then cost exactly one clone each.
    EXPECT_EQ(clones, 1);
    Variant copy(original);
    EXPECT_EQ(clones, 2);
    copy = original;
    EXPECT_EQ(clones, 3);

    std::unique_ptr<kelm::VariantIcon> out;
    EXPECT_TRUE(copy.toIcon(out));
    ASSERT_TRUE(out != nullptr);
    EXPECT_EQ(dynamic_cast<CountingIcon&>(*out).name, "warning");
    // A value without an icon resets the output to null. This differs from toBytes(), which leaves
    // its output alone when it fails.
    EXPECT_FALSE(Variant(1).toIcon(out));
    EXPECT_TRUE(out == nullptr);
    EXPECT_TRUE(Variant(L"x").toIcon() == nullptr);
}

TEST(VariantLifetime, ToolkitObjectsComeBack)
{
    wxBitmap out;
    EXPECT_FALSE(Variant(1).toBitmap(out));
    // The answer depends on the kind the value holds and not on whether the bitmap has any
    // content.
    EXPECT_TRUE(Variant(wxBitmap()).toBitmap(out));
    EXPECT_EQ(font(12).toFont().GetPointSize(), 12);
    EXPECT_FALSE(Variant(1).toFont().IsOk());
    EXPECT_EQ(Variant::fromPointer(&out).toPointer(), &out);
    EXPECT_EQ(Variant(1).toPointer(), nullptr);
    // Only the pointer kinds are accepted as a tag for an address; an integer kind is refused with
    // an exception.
    EXPECT_THROW(Variant::fromPointer(&out, VariantKind::Int32), kelm::InternalException);
}

// Assigning an element of the value to the value itself must not read freed storage.
TEST(VariantLifetime, AssignFromOwnElement)
{
    Variant copied(VariantArray{Variant(VariantArray{1, 2}), 3});
    // The source lives inside the list that the assignment replaces. Its content has to be secured
    // before the old list is released.
    copied = (*copied.asArray())[0];
    EXPECT_EQ(copied.toString(), L"[1,2]");

    Variant moved(VariantMap{{L"inner", Variant(VariantMap{{L"k", Variant(L"v")}})}});
    // The same situation for a move: the source is an entry of the map that the target gives up.
    moved = std::move(moved.asMap()->at(L"inner"));
    EXPECT_EQ(moved.toString(), L"{\"k\":\"v\"}");

    Variant self(VariantArray{1});
    const Variant& alias = self;
    // Assigning a value to itself must leave it as it was, not release its payload first.
    self = alias;
    EXPECT_EQ(self.toString(), L"[1]");

    Variant source(L"text");
    const Variant target(std::move(source));
    // A moved-from value is Empty, so it can still be queried and given a new value.
    EXPECT_EQ(source.kind(), VariantKind::Empty);
    EXPECT_EQ(target.toString(), L"text");
}

TEST(VariantLifetime, SettersReplaceThePayload)
{
    // One setter of a row hands the variant its own map and expects it back unchanged, so setMap()
    // must cope with an argument that is the payload being replaced. For the Null and Empty rows
    // the expected text is empty because those kinds have none.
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
        // Each row starts from a fresh map, so the setter has to release a heap payload before the
        // new one counts.
        Variant value(VariantMap{{L"old", Variant(VariantArray{1})}});
        c.set(value);
        EXPECT_EQ(value.kind(), c.kind) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), String(c.text));
        // asMap() doubles as a check of the kind: it gives null as soon as the value is no longer
        // a map.
        EXPECT_EQ(value.asMap() != nullptr, c.kind == VariantKind::Map);
    }
}

// A copy that shares the original's heap object reads freed memory once the original is gone;
// the sanitizer build turns that into a failure here.
TEST(VariantLifetime, CopiesOfEveryKindOutliveTheOriginal)
{
    for (const KindSample& sample : everyKind()) {
        // Held by pointer so that it can be destroyed in the middle of the test, while its copies
        // live on.
        auto original = std::make_unique<Variant>(sample.make());
        // Must be taken while the original still exists; the copies are compared with this
        // snapshot afterwards.
        const Observed before = observe(*original);

        const Variant constructed(*original);
        // Holds a payload of its own, so the assignment also has to release something.
        Variant assigned(VariantMap{{L"old", Variant(L"payload to release")}});
        assigned = *original;
        // The move works on a second copy, so the original stays whole until it is destroyed on
        // purpose.
        Variant movedFrom(*original);
        const Variant moved(std::move(movedFrom));
        original.reset();

        EXPECT_EQ(observe(constructed), before) << sample.name;
        EXPECT_EQ(observe(assigned), before) << sample.name;
        EXPECT_EQ(observe(moved), before) << sample.name;
        EXPECT_EQ(movedFrom.kind(), VariantKind::Empty) << sample.name;
        EXPECT_EQ(constructed == assigned, sample.equalsItsCopy) << sample.name;
        // Also compares with a newly made value that was never copied, so the result does not
        // depend on both sides coming from one original.
        EXPECT_EQ(sample.make() == constructed, sample.equalsItsCopy) << sample.name;
    }
}

// Changing a copy's containers leaves the original's alone, however deep the change.
TEST(VariantLifetime, ChangingAContainerCopyLeavesTheOriginalAlone)
{
    const Variant original(VariantMap{
        {L"a", Variant(VariantArray{Variant(VariantMap{{L"b", Variant(VariantArray{1, 2})}})})},
    });
    // The text covers all levels of the nested value, so a change at any depth would alter it.
    const String before = original.toString();
    // The changes go down level by level, from the top map to the innermost list, because a copy
    // can be separate at one level and still share the next.
    const struct Case { const char* name; std::function<void(Variant&)> change; } cases[] = {
        {"replace the top entry", [](Variant& v) { v.asMap()->at(L"a").setNull(); }},
        {"add a top entry", [](Variant& v) { (*v.asMap())[L"z"] = Variant(1); }},
        {"grow the list", [](Variant& v) { v.asMap()->at(L"a").asArray()->push_back(Variant(L"x")); }},
        {"change the inner map",
         [](Variant& v) { (*v.asMap()->at(L"a").asArray())[0].asMap()->at(L"b").setString(L"s"); }},
        {"change the deepest list",
         [](Variant& v) { (*(*v.asMap()->at(L"a").asArray())[0].asMap()->at(L"b").asArray())[1].setInt32(9); }},
        {"clear the whole copy", [](Variant& v) { v.clear(); }},
    };
    for (const auto& c : cases) {
        Variant copy = original;
        c.change(copy);
        // Proves that the change took effect in the copy. Without it, a change that did nothing
        // would make the check of the original pass for the wrong reason.
        EXPECT_NE(copy.toString(), before) << c.name;
        EXPECT_EQ(original.toString(), before) << c.name;
    }
}

// Assigning any kind over any other releases the old payload and takes the new one whole.
TEST(VariantLifetime, AssignEveryKindOverEveryKind)
{
    for (const KindSample& from : everyKind()) {
        // One reference per source kind is enough, because the result must not depend on what the
        // target held before.
        const Observed want = observe(from.make());
        // Includes the pairs of equal kinds, where a target could be tempted to keep its old
        // payload.
        for (const KindSample& to : everyKind()) {
            Variant copied = to.make();
            copied = from.make();
            EXPECT_EQ(observe(copied), want) << from.name << " over " << to.name << " by copy";

            Variant moved = to.make();
            Variant source = from.make();
            moved = std::move(source);
            EXPECT_EQ(observe(moved), want) << from.name << " over " << to.name << " by move";
        }
    }
}

// Each setter gives the same value whatever the variant held before.
TEST(VariantLifetime, SettersGiveTheSameValueWhateverTheVariantHeld)
{
    wxColour red;
    // The value has alpha in the top byte and red in the lowest, so this is red with an alpha of
    // 0x80.
    red.SetRGBA(0x800000FF);
    // want is built by a constructor and not by the setter, so each setter is checked against an
    // independent route to the same value. The colour setter captures red by reference, which
    // works because the table does not outlive it.
    const struct Setter { const char* name; std::function<void(Variant&)> set; Variant want; } setters[] = {
        {"setBool", [](Variant& v) { v.setBool(false); }, Variant(false)},
        {"setInt32", [](Variant& v) { v.setInt32(I32Min); }, Variant(I32Min)},
        {"setUInt32", [](Variant& v) { v.setUInt32(U32Max); }, Variant(U32Max)},
        {"setInt64", [](Variant& v) { v.setInt64(I64Min); }, Variant(I64Min)},
        {"setUInt64", [](Variant& v) { v.setUInt64(U64Max); }, Variant(U64Max)},
        {"setDouble", [](Variant& v) { v.setDouble(-0.5); }, Variant(-0.5)},
        {"setColour", [&red](Variant& v) { v.setColour(red); }, colour(0x800000FF)},
        {"setString", [](Variant& v) { v.setString(L"new"); }, Variant(L"new")},
        {"setMap", [](Variant& v) { v.setMap(VariantMap{{L"k", Variant(L"v")}}); },
         Variant(VariantMap{{L"k", Variant(L"v")}})},
        {"setArray", [](Variant& v) { v.setArray(VariantArray{Variant(L"e")}); }, Variant(VariantArray{Variant(L"e")})},
        {"setNull", [](Variant& v) { v.setNull(); }, Variant(nullptr)},
        {"setEmpty", [](Variant& v) { v.setEmpty(); }, Variant()},
    };
    for (const Setter& setter : setters) {
        // Compared as observations, because a Variant holding Null would not equal even an
        // identical one.
        const Observed want = observe(setter.want);
        for (const KindSample& start : everyKind()) {
            Variant value = start.make();
            setter.set(value);
            EXPECT_EQ(observe(value), want) << setter.name << " on " << start.name;
            // The container accessors must follow the new kind too, and must not keep handing out
            // the map or list held before.
            EXPECT_EQ(value.asMap() != nullptr, want.kind == VariantKind::Map) << setter.name << " on " << start.name;
            EXPECT_EQ(value.asArray() != nullptr, want.kind == VariantKind::Array) << setter.name << " on "
                                                                                   << start.name;
        }
    }
}

// A setter handed a part of the value it replaces must copy it before releasing the value.
TEST(VariantLifetime, SettersCopyPartsOfTheValueTheyReplace)
{
    // Builds a fresh value for each case, since the setter destroys the one it is given.
    const auto start = [] {
        return Variant(VariantMap{{L"key of the map itself", Variant(VariantArray{Variant(L"element"), 2})},
                                  {L"m", Variant(VariantMap{{L"inner", Variant(L"x")}})}});
    };
    // Two rows rely on begin() being "key of the map itself", which holds because the keys are
    // sorted and "k" comes before "m". Renaming a key can change which entry they pick.
    const struct Case { const char* name; std::function<void(Variant&)> set; const wchar_t* want; } cases[] = {
        {"own key", [](Variant& v) { v.setString(v.asMap()->begin()->first); }, L"key of the map itself"},
        {"own list", [](Variant& v) { v.setArray(*v.asMap()->begin()->second.asArray()); }, L"[\"element\",2]"},
        {"own inner map", [](Variant& v) { v.setMap(*v.asMap()->at(L"m").asMap()); }, L"{\"inner\":\"x\"}"},
    };
    for (const auto& c : cases) {
        Variant value = start();
        // The argument is a reference into the value's own map, so it dies with that map unless
        // the setter copies it first.
        c.set(value);
        EXPECT_EQ(value.toString(), String(c.want)) << c.name;
    }
}
