#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"
#include "test_numbersupport.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

using kelm::NumberValue;
using kelm::String;

namespace {

using T = NumberValue::Type;

using numbertest::d;
using numbertest::f;
using numbertest::i;
using numbertest::u;

// 2^60 + 2^36 + 1: just above the midpoint between two neighbouring floats, but the nearest
// double is the midpoint itself, so a detour through double rounds the wrong way.
constexpr std::uint64_t kAboveFloatMidpoint = (1ULL << 60) + (1ULL << 36) + 1;
constexpr std::uint64_t kFloatAbove2To60 = 0x5D800001; // 2^60 + 2^37
constexpr std::uint64_t kFloatMaxBits = 0x7F7FFFFF;

} // namespace

// The nearest float, as for any other rounding: neither a detour through double nor a jump
// to infinity for a double just above the largest float.
TEST(NumberValueReviewConvert, FloatTargetIsTheNearestFloat)
{
    const double justAboveFloatMax = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p100;
    struct Case
    {
        const char* what;
        NumberValue from;
        std::uint64_t bits;
    } cases[] = {
        {"unsigned 64-bit above a float midpoint", u(kAboveFloatMidpoint, T::UInt64), kFloatAbove2To60},
        {"signed 64-bit below a float midpoint", i(-static_cast<std::int64_t>(kAboveFloatMidpoint), T::Int64),
         0x80000000 | kFloatAbove2To60},
        {"double a little above the largest float", d(justAboveFloatMax), kFloatMaxBits},
        {"double a little below minus the largest float", d(-justAboveFloatMax), 0x80000000 | kFloatMaxBits},
        {"double exactly the largest float", d(std::numeric_limits<float>::max()), kFloatMaxBits},
        {"unsigned 32-bit exact in a float", u(16777216, T::UInt32), 0x4B800000},
        // Half a float unit above the largest float is where rounding reaches infinity.
        {"double just below the overflow midpoint", d(0x1p128 - 0x1p103 - 0x1p75), kFloatMaxBits},
        {"double at the overflow midpoint", d(0x1p128 - 0x1p103), 0x7F800000},
        {"double at minus the overflow midpoint", d(-(0x1p128 - 0x1p103)), 0xFF800000},
        {"double NaN", NumberValue::nan(), 0x7FC00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NumberValue v = c.from;
        v.convertTo(T::Float);
        EXPECT_EQ(v.type(), T::Float);
        EXPECT_EQ(v.payload(), c.bits);
    }
}

// An integer left operand and a float right one go through the same conversion: the sum must
// not depend on the order of the operands.
TEST(NumberValueReviewArithmetic, IntegerPlusFloatIsOrderIndependent)
{
    const NumberValue wide = u(kAboveFloatMidpoint, T::UInt64);
    const NumberValue zero = f(0.0f);
    const NumberValue left = wide + zero;
    const NumberValue right = zero + wide;
    EXPECT_EQ(right.type(), T::Float);
    EXPECT_EQ(right.payload(), kFloatAbove2To60);
    EXPECT_EQ(left.type(), T::Float);
    EXPECT_EQ(left.payload(), right.payload());
}

// The 32.32 factor of the exact path must not lose a whole unit on values the double path
// gets right: 10% of 10 is 1, whichever side is the smaller one.
TEST(NumberValueReviewInterpolate, WideIntegersDoNotDropAUnit)
{
    struct Case
    {
        NumberValue a;
        NumberValue b;
        double x;
        int type;
        std::int64_t want;
    } cases[] = {
        {u(0, T::UInt64), u(10, T::UInt64), 0.1, T::UInt64, 1},
        {u(10, T::UInt64), u(0, T::UInt64), 0.9, T::UInt64, 1},
        {u(0, T::UInt64), u(100, T::UInt64), 0.07, T::UInt64, 7},
        {i(0, T::Int64), i(1000, T::Int64), 0.3, T::Int64, 300},
        {i(-1000, T::Int64), i(0, T::Int32), 0.7, T::Int64, -300},
        // Exact halves stay as they are.
        {u(0, T::UInt64), u(std::numeric_limits<std::uint64_t>::max(), T::UInt64), 0.5, T::UInt64,
         std::numeric_limits<std::int64_t>::max()},
        {u(0, T::UInt64), u(8, T::UInt64), 0.25, T::UInt64, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.toDouble() << " .. " << c.b.toDouble() << " at " << c.x);
        const NumberValue r = c.a.interpolate(c.b, c.x);
        EXPECT_EQ(r.type(), c.type);
        EXPECT_EQ(r.payload(), static_cast<std::uint64_t>(c.want));
    }
}

// Mixing a 64-bit integer with floating operands must not truncate the floating ones (or
// clamp a negative bound to 0 because the integer is unsigned).
TEST(NumberValueReviewInterpolate, FractionWithWideIntegerAndFloatingOperands)
{
    struct Case
    {
        const char* what;
        NumberValue value;
        NumberValue first;
        NumberValue second;
        double want;
    } cases[] = {
        {"unsigned value, negative double bound", u(5, T::UInt64), d(-10.0), d(10.0), 0.75},
        {"signed value, fractional double bounds", i(1, T::Int64), d(0.5), d(1.5), 0.5},
        {"double value, 64-bit bounds", d(2.5), i(0, T::Int64), i(10, T::Int64), 0.25},
        {"float value, unsigned 64-bit bounds, reversed", f(7.5f), u(10, T::UInt64), u(0, T::UInt64), 0.25},
        // All-integer wide operands keep the exact path.
        {"all 64-bit", u(5, T::UInt64), u(0, T::UInt64), u(10, T::UInt64), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(NumberValue::fraction(c.value, c.first, c.second), c.want);
    }
}

// The integer re-read keeps large integers exact; it must not take the digits before an
// exponent or a fraction for the whole number.
TEST(NumberValueReviewText, ParseTypedKeepsExponentAndFraction)
{
    struct Case
    {
        const wchar_t* text;
        double want;
    } cases[] = {
        {L"281474976710656e2", 28147497671065600.0},
        {L"-281474976710656e2", -28147497671065600.0},
        {L"300000000000000.5", 300000000000000.5},
        {L"-300000000000000.5", -300000000000000.5},
        {L"1e20", 1e20},
        {L"-1e20", -1e20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberValue v = NumberValue::parseTyped(String(c.text));
        EXPECT_EQ(v.type(), T::Double);
        EXPECT_EQ(v.toDouble(), c.want);
    }
}

// Plain integer texts, white space around them included, still keep every digit.
TEST(NumberValueReviewText, ParseTypedPlainIntegersStayExact)
{
    struct Case
    {
        const wchar_t* text;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {L"+18446744073709551615", T::UInt64, std::numeric_limits<std::uint64_t>::max()},
        {L" 9007199254740993", T::UInt64, 9007199254740993ULL},
        {L"9007199254740993 ", T::UInt64, 9007199254740993ULL},
        {L"-9007199254740993", T::Int64, static_cast<std::uint64_t>(-9007199254740993LL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberValue v = NumberValue::parseTyped(String(c.text));
        EXPECT_EQ(v.type(), c.type);
        EXPECT_EQ(v.payload(), c.payload);
    }
}

TEST(NumberValueReviewText, DisplayTextOfFloatingKinds)
{
    struct Case
    {
        NumberValue v;
        char format;
        int precision;
        const wchar_t* want;
    } cases[] = {
        {d(1.0 / 3.0), 'f', -1, L"0.3333333333"},
        {d(2.5), 'f', -1, L"2.5"},
        {d(-100.0), 'f', -1, L"-100"},
        {f(0.5f), 'e', 2, L"5.00e-01"},
        {f(-0.25f), 'f', 2, L"-0.25"},
        {u(0xFFFFFFFF, T::UInt32), 'f', 3, L"4294967295"},
        {u(1, T::Bool), 'f', 3, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        String out = L"stale";
        c.v.toDisplayText(out, c.format, c.precision);
        EXPECT_EQ(out, String(c.want));
    }
}

TEST(NumberValueReviewConvert, ShrinkOfOtherKinds)
{
    struct Case
    {
        NumberValue from;
        bool ok;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {f(3e9f), true, T::UInt32, 3000000000ULL},
        {f(-2.5f), false, T::Float, 0xC0200000},
        {i(-1, T::Int64), true, T::Int32, ~0ULL},
        {u(1ULL << 32, T::UInt64), true, T::Int64, 1ULL << 32},
        {u(1, T::Bool), true, T::Int32, 1},
        {d(-0.0), true, T::Int32, 0},
        {d(std::numeric_limits<double>::infinity()), false, T::Double, 0x7FF0000000000000ULL},
        {d(-9223372036854775808.0), true, T::Int64, 0x8000000000000000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.type() << " " << c.from.toDouble());
        NumberValue v = c.from;
        EXPECT_EQ(v.shrink(), c.ok);
        EXPECT_EQ(v.type(), c.type);
        EXPECT_EQ(v.payload(), c.payload);
    }
}

// A signed 32-bit or narrower mask fits the 4 stored bytes: no warning, and it loads back as
// the same value of its type (sign-extended like every other signed payload).
TEST(NumberValueReviewTransfer, NarrowSignedBitmaskRoundTrips)
{
    const NumberValue cases[] = {
        i(-1, T::Int32),
        i(-128, T::Int8),
        i(-2, T::Int24),
        u(0xFFFFFFFF, T::UInt32),
        u(0xFFFFFFFF, T::UInt64),
    };
    for (const NumberValue& value : cases) {
        SCOPED_TRACE(testing::Message() << value.type() << " " << value.toDouble());
        numbertest::MemoryNumberArchive archive;
        NumberValue saved = value;
        saved.transfer(archive, NumberValue::Stored::Bitmask);
        EXPECT_TRUE(archive.warnings.empty());
        EXPECT_EQ(archive.bytes.size(), 4u);
        archive.loading = true;
        NumberValue loaded(0, value.type());
        loaded.transfer(archive, NumberValue::Stored::Bitmask);
        EXPECT_EQ(loaded.type(), value.type());
        EXPECT_EQ(loaded.payload(), value.payload());
        EXPECT_TRUE(loaded == value);
    }
}

// A type code that is no known type leaves the archive out of step (how many bytes follow
// is unknown): the load stops with the archive's corruption error.
TEST(NumberValueReviewTransfer, UnknownTypeCodeIsRejected)
{
    const std::uint16_t types[] = {0x0005, 0x000F, 0x008C, 0x004F, 0x0021, 0x0111};
    for (const std::uint16_t type : types) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        numbertest::MemoryNumberArchive archive;
        archive.bytes = {static_cast<unsigned char>(type & 0xFF), static_cast<unsigned char>(type >> 8), 1, 2, 3, 4, 5, 6,
                         7, 8};
        archive.loading = true;
        NumberValue loaded = u(42, T::UInt8);
        EXPECT_THROW(loaded.transfer(archive, NumberValue::Stored::Typed), kelm::ArchiveException);
        EXPECT_EQ(loaded.type(), T::UInt8);
        EXPECT_EQ(loaded.payload(), 42u);
    }
}

// A type code may still claim more than 8 bytes (built directly, or read from a text
// attribute); its text must not shift past the payload's 64 bits (undefined, and fatal under
// the sanitizers), and shows the whole payload.
TEST(NumberValueReviewDeathTest, TextOfOversizedTypeCode)
{
    struct Case
    {
        int type;
        int base;
        const wchar_t* want;
    } cases[] = {
        {0x000F, 16, L"0x0807060504030201"},
        {0x008C, 16, L"0x0807060504030201"},
        {0x000F, 2, L"0b0000100000000111000001100000010100000100000000110000001000000001"},
        {0x004F, 2, L"0b0000100000000111000001100000010100000100000000110000001000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " base " << c.base);
        const NumberValue value(0x0807060504030201ULL, c.type);
        EXPECT_EXIT(
            {
                String out;
                value.toText(out, c.base);
                std::exit(out == String(c.want) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
