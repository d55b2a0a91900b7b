/*
 * Tests a number that carries a type code and a 64-bit payload: its bounds, conversions,
 * comparison, arithmetic, interpolation, text forms and binary storage. Most tests run a table of
 * cases and compare type and payload bits rather than printed values, since a double cannot tell
 * neighbouring 64-bit integers apart. Recurring rules are that signed payloads are sign-extended
 * to 64 bits, that type 0 stands for no type, and that wide integers must not lose digits through
 * a double. The storage tests save to a byte archive and load from the same one.
 */
#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"
#include "test_numbersupport.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using kelm::NumberValue;
using kelm::String;

namespace {

using T = NumberValue::Type;

using numbertest::d;
using numbertest::f;
using numbertest::i;
using numbertest::u;

constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();

// 2^60 + 2^36 + 1: just above the midpoint between two neighbouring floats, but the nearest
// double is the midpoint itself, so a detour through double rounds the wrong way.
constexpr std::uint64_t AboveFloatMidpoint = (1ULL << 60) + (1ULL << 36) + 1;
// The exponent field is 187, which gives 2^60, and the lowest mantissa bit adds 2^(60 - 23) =
// 2^37, the gap between floats of this size.
constexpr std::uint64_t FloatAbove2To60 = 0x5D800001; // 2^60 + 2^37
// One step higher is the bit pattern of infinity, 0x7F800000.
constexpr std::uint64_t FloatMaxBits = 0x7F7FFFFF;

} // namespace

TEST(NumberValueBounds, MinimumAndMaximumPerType)
{
    // Bounds are compared as payloads, so the Int8 minimum is 0xFFFFFFFFFFFFFF80 and not 0x80. The
    // unknown type 99 gets 0 for both bounds instead of an error.
    struct Case
    {
        int type;
        std::uint64_t min;
        std::uint64_t max;
    } cases[] = {
        {T::UInt8, 0, 255},
        {T::UInt24, 0, 16777215},
        {T::UInt64, 0, U64Max},
        {T::Int8, static_cast<std::uint64_t>(-128LL), 127},
        {T::Int24, static_cast<std::uint64_t>(-8388608LL), 8388607},
        {T::Int64, static_cast<std::uint64_t>(I64Min), static_cast<std::uint64_t>(I64Max)},
        {T::Bool, 0, 1},
        {T::Code24, 0, 0xFFFFFF},
        {99, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(NumberValue::minValue(c.type).payload(), c.min);
        EXPECT_EQ(NumberValue::maxValue(c.type).payload(), c.max);
    }
    EXPECT_EQ(NumberValue::maxValue(T::Float).toDouble(), std::numeric_limits<float>::max());
    // The minimum of a floating type is its most negative finite value, not numeric_limits::min(),
    // which is the smallest positive normal one.
    EXPECT_EQ(NumberValue::minValue(T::Double).toDouble(), -std::numeric_limits<double>::max());
}

TEST(NumberValueBounds, TypeIndexTable)
{
    // Starts as true so that the first check proves the function writes false.
    bool alternate = true;
    EXPECT_EQ(NumberValue::typeFromIndex(0, &alternate), 72);
    EXPECT_FALSE(alternate);
    // Type 8 answers to index 19 as an alternate, while indexOfType gives 20 for it below. Going
    // from index to type and back therefore need not return the same index.
    EXPECT_EQ(NumberValue::typeFromIndex(19, &alternate), 8);
    EXPECT_TRUE(alternate);
    EXPECT_EQ(NumberValue::typeFromIndex(35, &alternate), 17);
    EXPECT_EQ(NumberValue::typeFromIndex(15, &alternate), 0);
    EXPECT_EQ(NumberValue::typeFromIndex(36, &alternate), 0);
    EXPECT_FALSE(alternate);
    // The flag may be left out, and a negative index gives type 0 just like one past the end.
    EXPECT_EQ(NumberValue::typeFromIndex(-1), 0);
    EXPECT_EQ(NumberValue::indexOfType(8), 20);
    EXPECT_EQ(NumberValue::indexOfType(34), 27);
    EXPECT_EQ(NumberValue::indexOfType(72), 0);
    // 255 is the answer for a type that has no index, be it 0 or an unknown code such as 5.
    EXPECT_EQ(NumberValue::indexOfType(0), 255);
    EXPECT_EQ(NumberValue::indexOfType(5), 255);
}

TEST(NumberValueConvert, ConversionsTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Integers are cut to the low bits of the target and then sign-extended: 0xFF as Int8 is -1.
    // Floating values lose their fraction towards zero, -2.9 giving -2, and are clamped when out
    // of range; NaN gives 0. For narrow targets both steps apply: 1e10 as Int16 is first clamped
    // to 0x7FFFFFFF, whose low 16 bits are -1, whereas the low bits of 1e10 itself would give
    // -7168. Bool asks whether the value is nonzero, so 0.5 becomes 1.
    struct Case
    {
        NumberValue from;
        int target;
        std::uint64_t payload;
    } cases[] = {
        {i(-1, T::Int24), T::UInt8, 0xFF},
        {u(0x12345678, T::UInt32), T::UInt16, 0x5678},
        {u(0x1FFFFFF, T::UInt32), T::UInt24, 0xFFFFFF},
        {d(-2.9), T::Int8, static_cast<std::uint64_t>(-2LL)},
        {u(0xFF, T::UInt8), T::Int8, static_cast<std::uint64_t>(-1LL)},
        {u(0x800000, T::UInt32), T::Int24, static_cast<std::uint64_t>(-8388608LL)},
        {d(3.99), T::UInt32, 3},
        {d(1e300), T::UInt32, 0xFFFFFFFF},
        {d(-5.0), T::UInt32, 0},
        {d(1.8446744073709552e19), T::UInt64, U64Max},
        {d(9223372036854775808.0), T::UInt64, 0x8000000000000000ULL},
        {d(nan), T::Int64, 0},
        {d(nan), T::UInt64, 0},
        {d(nan), T::Int32, 0},
        {d(inf), T::Int64, static_cast<std::uint64_t>(I64Max)},
        {d(-inf), T::Int64, static_cast<std::uint64_t>(I64Min)},
        {d(1e10), T::Int32, 0x7FFFFFFF},
        {d(-1e10), T::Int32, static_cast<std::uint64_t>(-2147483648LL)},
        {d(1e10), T::Int16, static_cast<std::uint64_t>(-1LL)},
        {d(0.5), T::Bool, 1},
        {u(0, T::UInt64), T::Bool, 0},
        {u(0x123456, T::UInt32), T::Code16, 0x3456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toDouble());
        // convertTo changes the number in place, so each case works on a copy.
        NumberValue v = c.from;
        v.convertTo(c.target);
        EXPECT_EQ(v.type(), c.target);
        EXPECT_EQ(v.payload(), c.payload);
    }
}

TEST(NumberValueConvert, FloatingTargets)
{
    NumberValue v = i(-1, T::Int24);
    v.convertTo(T::Double);
    EXPECT_EQ(v.toDouble(), -1.0);

    v = u(U64Max, T::UInt64);
    v.convertTo(T::Float);
    // 2^64 - 1 has no exact float; the nearest one is 2^64.
    EXPECT_FLOAT_EQ(static_cast<float>(v.toDouble()), 1.8446744e19f);

    v = d(1e300);
    v.convertTo(T::Float);
    // Far beyond the float range the result is infinity, unlike integer targets, which clamp.
    EXPECT_TRUE(std::isinf(v.toDouble()));

    v = u(7, T::UInt8);
    // Converting to type 0 leaves an invalid number. NaN counts as invalid as well, but a plain
    // zero does not.
    v.convertTo(0);
    EXPECT_EQ(v.type(), 0);
    EXPECT_TRUE(v.isInvalid());
    EXPECT_TRUE(NumberValue::nan().isInvalid());
    EXPECT_FALSE(d(0.0).isInvalid());
}

// The nearest float, as for any other rounding: neither a detour through double nor a jump
// to infinity for a double just above the largest float.
TEST(NumberValueConvert, FloatTargetIsTheNearestFloat)
{
    // Floats next to the largest one lie 2^104 apart. An excess of 2^100 is far below half of that
    // gap, so the nearest float is still the largest finite one.
    const double justAboveFloatMax = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p100;
    // The overflow midpoint is the largest float, 2^128 - 2^104, plus half a gap, which makes
    // 2^128 - 2^103. A tie goes to the even neighbour and so to infinity. Doubles of this size are
    // 2^75 apart, so the case just below uses the last double before the midpoint. The negative
    // cases mirror the positive ones with the sign bit set.
    struct Case
    {
        const char* what;
        NumberValue from;
        std::uint64_t bits;
    } cases[] = {
        {"unsigned 64-bit above a float midpoint", u(AboveFloatMidpoint, T::UInt64), FloatAbove2To60},
        {"signed 64-bit below a float midpoint", i(-static_cast<std::int64_t>(AboveFloatMidpoint), T::Int64),
         0x80000000 | FloatAbove2To60},
        {"double a little above the largest float", d(justAboveFloatMax), FloatMaxBits},
        {"double a little below minus the largest float", d(-justAboveFloatMax), 0x80000000 | FloatMaxBits},
        {"double exactly the largest float", d(std::numeric_limits<float>::max()), FloatMaxBits},
        {"unsigned 32-bit exact in a float", u(16777216, T::UInt32), 0x4B800000},
        // Half a float unit above the largest float is where rounding reaches infinity.
        {"double just below the overflow midpoint", d(0x1p128 - 0x1p103 - 0x1p75), FloatMaxBits},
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

TEST(NumberValueConvert, ShrinkFindsFirstExactType)
{
    // The types are tried in the order Int32, UInt32, Int64, UInt64, and the first that holds the
    // exact value wins: 3e9 is too large for Int32 and stops at UInt32, and 2^32 stops at Int64.
    // An Int8 or Bool comes out as Int32, so the result can be wider than the source. Fractions,
    // NaN, infinity and 2^64 fit none of them; shrink then returns false and leaves type and
    // payload alone. Negative zero passes as 0 and loses its sign.
    struct Case
    {
        NumberValue from;
        bool ok;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {d(3.0), true, T::Int32, 3},
        {d(0.5), false, T::Double, 0x3FE0000000000000ULL},
        {d(3e9), true, T::UInt32, 3000000000ULL},
        {d(-3e9), true, T::Int64, static_cast<std::uint64_t>(-3000000000LL)},
        {d(9223372036854775808.0), true, T::UInt64, 0x8000000000000000ULL},
        {d(1.8446744073709552e19), false, T::Double, 0x43F0000000000000ULL},
        {NumberValue::nan(), false, T::Double, 0x7FF8000000000000ULL},
        {u(0x8000000000000000ULL, T::UInt64), true, T::UInt64, 0x8000000000000000ULL},
        {i(-1, T::Int8), true, T::Int32, static_cast<std::uint64_t>(-1LL)},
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

TEST(NumberValueCompare, MixedKindsByValue)
{
    // Signed and unsigned operands compare by value, so -1 lies below the largest UInt64 although
    // their payloads are the same bits. A Code16 operand counts with its low 16 bits only,
    // whichever side it is on: 0x10005 equals 5. NaN is neither less than nor equal to anything,
    // itself included.
    struct Case
    {
        NumberValue a;
        NumberValue b;
        bool less;
        bool equal;
    } cases[] = {
        {i(-5, T::Int32), u(3, T::UInt32), true, false},
        {i(-1, T::Int64), u(0, T::UInt8), true, false},
        {u(0x8000000000000000ULL, T::UInt64), i(5, T::Int64), false, false},
        {i(5, T::Int64), u(0x8000000000000000ULL, T::UInt64), true, false},
        {i(-1, T::Int32), u(U64Max, T::UInt64), true, false},
        {u(U64Max, T::UInt64), i(-1, T::Int32), false, false},
        {i(7, T::Int8), u(7, T::UInt64), false, true},
        {u(3, T::UInt32), d(3.0), false, true},
        {i(-2, T::Int16), d(-1.5), true, false},
        {f(1.5f), d(1.5), false, true},
        {u(U64Max, T::UInt64), d(1e19), false, false},
        {NumberValue::nan(), NumberValue::nan(), false, false},
        {NumberValue::nan(), u(0, T::UInt8), false, false},
        {u(0x10005, T::Code16), u(5, T::UInt32), false, true},
        {u(4, T::UInt32), u(0x10005, T::Code16), true, false},
        {u(5, T::UInt32), u(0x10005, T::Code16), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.toDouble() << " vs " << c.b.toDouble());
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a <= c.b, c.less || c.equal);
        // For NaN the expected less and equal are both false, and this formula would then wrongly
        // demand that greater is true.
        if (!c.a.isInvalid() && !c.b.isInvalid()) {
            EXPECT_EQ(c.a > c.b, !c.less && !c.equal);
        }
    }
}

// Integers past 2^53 against doubles: each compares by its exact value, so sorting a mix of
// kinds is well defined (ties through rounding made the order intransitive).
TEST(NumberValueCompare, MixedIntegerAndFloatingKindsFormAStrictWeakOrder)
{
    // From here on doubles lie 2 apart, so 2^53 + 1 has no double of its own and would round to
    // 2^53.
    constexpr std::int64_t Two53 = std::int64_t{1} << 53;
    // The list holds the same value in several kinds on purpose, such as 2^53 as integer, double
    // and float, or 0 and -0.0, so that ties are tested too. NaN is absent: it is less than
    // nothing and equal to nothing, so it would fail the check that equality matches equivalence.
    const std::vector<NumberValue> values = {
        i(Two53, T::Int64), i(Two53 + 1, T::Int64), u(Two53 + 1, T::UInt64), d(9007199254740992.0),
        d(9007199254740994.0), f(9007199254740992.0f), i(I64Max, T::Int64), u(1ULL << 63, T::UInt64),
        d(9223372036854775808.0), u(U64Max, T::UInt64), d(18446744073709551616.0), i(I64Min, T::Int64),
        i(I64Min + 1, T::Int64), d(-9223372036854775808.0), i(-1, T::Int8), d(-0.5), d(-0.0), u(0, T::UInt8),
        f(0.5f), u(1, T::Bool), d(1.0), d(std::numeric_limits<double>::infinity()),
        d(-std::numeric_limits<double>::infinity()), i(-Two53 - 1, T::Int64), d(-9007199254740992.0),
    };
    // Equivalence as a sort sees it: neither one comes before the other.
    const auto equivalent = [](const NumberValue& a, const NumberValue& b) { return !(a < b) && !(b < a); };
    for (std::size_t x = 0; x < values.size(); ++x) {
        const NumberValue& a = values[x];
        EXPECT_FALSE(a < a) << x;
        for (std::size_t y = 0; y < values.size(); ++y) {
            const NumberValue& b = values[y];
            EXPECT_FALSE(a < b && b < a) << x << " " << y;
            EXPECT_EQ(a == b, equivalent(a, b)) << x << " " << y;
            // Both the order and the ties must carry over from a to c. With rounding, the double
            // 2^53 would tie with the integers 2^53 and 2^53 + 1 while those two still differ.
            for (std::size_t z = 0; z < values.size(); ++z) {
                const NumberValue& c = values[z];
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c) << x << " " << y << " " << z;
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c)) << x << " " << y << " " << z;
                }
            }
        }
    }
    // The exact answers where a double detour would call them equal.
    EXPECT_TRUE(d(9007199254740992.0) < i(Two53 + 1, T::Int64));
    EXPECT_FALSE(i(Two53 + 1, T::Int64) == d(9007199254740992.0));
    // 2^63 - 1 would round up to 2^63 as a double, and 2^64 - 1 below would round up to 2^64 in
    // the same way.
    EXPECT_TRUE(i(I64Max, T::Int64) < d(9223372036854775808.0));
    EXPECT_TRUE(u(1ULL << 63, T::UInt64) == d(9223372036854775808.0));
    EXPECT_TRUE(u(U64Max, T::UInt64) < d(18446744073709551616.0));
    EXPECT_TRUE(i(-Two53 - 1, T::Int64) < d(-9007199254740992.0));
}

// Two code kinds compare in the same kind whichever stands on the left.
TEST(NumberValueCompare, DifferentCodeKindsCompareTheSameBothWays)
{
    // The values are chosen so that the two kinds disagree: in 16 bits it is 5 against 4, in 24
    // bits 5 against 0x10004. If the left operand decided the kind, neither would be less than the
    // other and the first check would fail. The test does not fix which kind is used, only that
    // both directions agree.
    const NumberValue narrow = u(0x0005, T::Code16);
    const NumberValue wide = u(0x010004, T::Code24);
    EXPECT_NE(narrow < wide, wide < narrow);
    EXPECT_EQ(narrow == wide, wide == narrow);
    EXPECT_FALSE(narrow == wide);
}

TEST(NumberValueArithmetic, IntegersWrapAndKeepLeftType)
{
    // Results are computed in 64 bits and not cut to the type, so 250 + 10 as UInt8 keeps the
    // payload 260. With two signed operands division is signed and -7 / 2 gives -3; with one
    // unsigned operand it is unsigned, which turns -8 / 2 into a huge number. Code operands count
    // as plain unsigned ones, so the result has type UInt16. Shift counts wrap at 64: 68 acts as 4
    // and 65 as 1.
    struct Case
    {
        NumberValue result;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {i(I64Max, T::Int64) + i(1, T::Int64), T::Int64, static_cast<std::uint64_t>(I64Min)},
        {u(0, T::UInt64) - u(1, T::UInt64), T::UInt64, U64Max},
        {i(I64Min, T::Int64) * i(-1, T::Int64), T::Int64, static_cast<std::uint64_t>(I64Min)},
        {i(I64Min, T::Int64) / i(-1, T::Int64), T::Int64, static_cast<std::uint64_t>(I64Min)},
        {i(-7, T::Int32) / i(2, T::Int32), T::Int32, static_cast<std::uint64_t>(-3LL)},
        {i(-8, T::Int32) / u(2, T::UInt32), T::Int32, static_cast<std::uint64_t>(-8LL) / 2},
        {u(250, T::UInt8) + u(10, T::UInt8), T::UInt8, 260},
        {u(0x10005, T::Code16) + u(1, T::UInt8), T::UInt16, 6},
        {i(-1, T::Int64) >> 4, T::Int64, U64Max},
        {u(U64Max, T::UInt64) >> 68, T::UInt64, U64Max >> 4},
        {u(1, T::UInt32) << 65, T::UInt32, 2},
        {i(I64Min, T::Int64).abs(), T::Int64, static_cast<std::uint64_t>(I64Min)},
        {i(-9, T::Int8).abs(), T::Int8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(c.result.type(), c.type);
        EXPECT_EQ(c.result.payload(), c.payload);
    }
}

TEST(NumberValueArithmetic, FloatingTypeRules)
{
    // The result is Double as soon as one operand is Double. A Float with an integer stays Float,
    // whichever side the Float is on.
    const NumberValue a = u(3, T::UInt8) + d(0.5);
    EXPECT_EQ(a.type(), T::Double);
    EXPECT_EQ(a.toDouble(), 3.5);

    const NumberValue b = i(-3, T::Int32) * f(0.5f);
    EXPECT_EQ(b.type(), T::Float);
    EXPECT_EQ(b.toDouble(), -1.5);

    const NumberValue c = d(1.0) / f(4.0f);
    EXPECT_EQ(c.type(), T::Double);
    EXPECT_EQ(c.toDouble(), 0.25);

    const NumberValue e = f(1.0f) - i(-2, T::Int8);
    EXPECT_EQ(e.type(), T::Float);
    EXPECT_EQ(e.toDouble(), 3.0);

    EXPECT_EQ(d(-2.5).abs().toDouble(), 2.5);
    EXPECT_EQ(f(-2.5f).abs().toDouble(), 2.5);
}

// An integer left operand and a float right one go through the same conversion: the sum must
// not depend on the order of the operands.
TEST(NumberValueArithmetic, IntegerPlusFloatIsOrderIndependent)
{
    // Adding zero leaves only the conversion visible. The value lies just above a float midpoint,
    // so rounding it to a double first would end on the lower float.
    const NumberValue wide = u(AboveFloatMidpoint, T::UInt64);
    const NumberValue zero = f(0.0f);
    const NumberValue left = wide + zero;
    const NumberValue right = zero + wide;
    EXPECT_EQ(right.type(), T::Float);
    EXPECT_EQ(right.payload(), FloatAbove2To60);
    EXPECT_EQ(left.type(), T::Float);
    EXPECT_EQ(left.payload(), right.payload());
}

TEST(NumberValueArithmetic, IntegerDivisionByZeroThrows)
{
    // The zero dividend shows that 0 / 0 throws for integers as well. The divisor is of another
    // type in each case, so the check cannot depend on matching types.
    const NumberValue cases[] = {i(5, T::Int32), u(5, T::UInt64), u(0, T::Code32)};
    for (const NumberValue& v : cases) {
        try {
            (void)(v / u(0, T::UInt8));
            FAIL() << "no exception";
        } catch (const kelm::InternalException& e) {
            // The message is compared too, so another internal exception does not pass for this
            // one.
            EXPECT_EQ(String(e.message()), String(L"NumberValue: division by zero"));
        }
    }
    // One floating operand is enough to make the division floating, where an integer zero gives
    // infinity instead of an exception.
    EXPECT_TRUE(std::isinf((d(1.0) / u(0, T::UInt8)).toDouble()));
}

TEST(NumberValueStep, ClampsToTypeBounds)
{
    // Integers move by n and stop at the bounds of their type, so 120 + 10 as Int8 ends at 127.
    // The floating rows move by n percent of the value: 50 with n = 10 gives 55.
    struct Case
    {
        NumberValue from;
        int n;
        double want;
    } cases[] = {
        {i(120, T::Int8), 10, 127},
        {i(-120, T::Int8), -10, -128},
        {u(5, T::UInt16), -10, 0},
        {u(250, T::UInt8), 1000, 255},
        {u(3, T::UInt8), 2, 5},
        {i(I64Max - 1, T::Int64), 5, 9223372036854775807.0},
        {u(U64Max - 1, T::UInt64), 5, 18446744073709551615.0},
        {d(50.0), 10, 55.0},
        {f(50.0f), -10, 45.0},
        {u(0xFFFF, T::Code16), 5, 65535},
        {u(1, T::Bool), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toDouble());
        NumberValue v = c.from;
        v.step(c.n);
        EXPECT_EQ(v.type(), c.from.type());
        EXPECT_EQ(v.toDouble(), c.want);
    }
    // Checked once more by payload, because as doubles both 2^63 - 2 and 2^63 - 1 round to 2^63
    // and the table could not notice a missing step.
    NumberValue top = i(I64Max - 1, T::Int64);
    top.step(5);
    EXPECT_EQ(top.payload(), static_cast<std::uint64_t>(I64Max));
}

TEST(NumberValueInterpolate, ExactForWideIntegers)
{
    // The factor is held within 0 to 1, so 7.0 gives the second value, and NaN gives the first. An
    // Int32 with a UInt64 yields Int64, which can hold the negative side. The case of 10% of 10 is
    // the delicate one: 0.1 * 2^32 is 429496729.6, and with the fraction cut off ten times the
    // factor is 4294967290, just short of 2^32, so the result would drop from 1 to 0.
    struct Case
    {
        NumberValue a;
        NumberValue b;
        double x;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {u(0, T::UInt64), u(U64Max, T::UInt64), 0.5, T::UInt64, 0x7FFFFFFFFFFFFFFFULL},
        {u(U64Max, T::UInt64), u(0, T::UInt64), 0.5, T::UInt64, 0x7FFFFFFFFFFFFFFFULL},
        {u(0, T::UInt64), u(U64Max, T::UInt64), 1.0, T::UInt64, U64Max},
        {i(I64Min, T::Int64), i(I64Max, T::Int64), 0.0, T::Int64, static_cast<std::uint64_t>(I64Min)},
        {i(-10, T::Int32), u(10, T::UInt64), 0.25, T::Int64, static_cast<std::uint64_t>(-5LL)},
        {u(0, T::UInt64), u(100, T::UInt64), 7.0, T::UInt64, 100},
        {u(0, T::UInt64), u(100, T::UInt64), std::nan(""), T::UInt64, 0},
        // The 32.32 factor of the exact path must not lose a whole unit on values the double
        // path gets right: 10% of 10 is 1, whichever side is the smaller one.
        {u(0, T::UInt64), u(10, T::UInt64), 0.1, T::UInt64, 1},
        {u(10, T::UInt64), u(0, T::UInt64), 0.9, T::UInt64, 1},
        {u(0, T::UInt64), u(100, T::UInt64), 0.07, T::UInt64, 7},
        {i(0, T::Int64), i(1000, T::Int64), 0.3, T::Int64, 300},
        {i(-1000, T::Int64), i(0, T::Int32), 0.7, T::Int64, static_cast<std::uint64_t>(-300LL)},
        // Exact halves stay as they are.
        {u(0, T::UInt64), u(8, T::UInt64), 0.25, T::UInt64, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.toDouble() << " .. " << c.b.toDouble() << " at " << c.x);
        const NumberValue r = c.a.interpolate(c.b, c.x);
        EXPECT_EQ(r.type(), c.type);
        EXPECT_EQ(r.payload(), c.payload);
    }
    const NumberValue r = d(0.0).interpolate(d(10.0), 0.25);
    EXPECT_EQ(r.type(), T::Double);
    EXPECT_EQ(r.toDouble(), 2.5);
    EXPECT_EQ(u(10, T::UInt8).interpolate(i(20, T::Int32), 0.5).toDouble(), 15.0);
    // 4e24 is far beyond 64 bits, so floating operands have to stay on the double path; integers
    // would clamp them.
    EXPECT_DOUBLE_EQ(d(0.0).interpolate(d(4e24), 0.5).toDouble(), 2e24);
}

TEST(NumberValueInterpolate, FractionBothDirections)
{
    // The result is (v - a) / (b - a), also for bounds given in falling order: 7.5 between 10 and
    // 0 is -2.5 / -10 = 0.25. Values outside the bounds are not clamped, so -5 in 0 .. 10 gives
    // -0.5. Equal bounds give 0 instead of a division by zero. The full Int64 range is included
    // because its width does not fit a signed 64-bit number.
    struct Case
    {
        NumberValue v;
        NumberValue a;
        NumberValue b;
        double want;
    } cases[] = {
        {d(5), d(0), d(10), 0.5},
        {d(5), d(10), d(0), 0.5},
        {i(5, T::Int64), i(0, T::Int64), i(10, T::Int64), 0.5},
        {i(5, T::Int64), i(10, T::Int64), i(0, T::Int64), 0.5},
        {u(5, T::UInt64), u(10, T::UInt64), u(0, T::UInt64), 0.5},
        {i(I64Min, T::Int64), i(I64Min, T::Int64), i(I64Max, T::Int64), 0.0},
        {u(U64Max, T::UInt64), u(0, T::UInt64), u(U64Max, T::UInt64), 1.0},
        {i(-5, T::Int64), i(0, T::Int64), i(10, T::Int64), -0.5},
        {d(5), d(3), d(3), 0.0},
        {u(5, T::UInt64), u(3, T::UInt64), u(3, T::UInt64), 0.0},
        // A 64-bit integer mixed with floating operands must not truncate the floating ones,
        // or clamp a negative bound to 0 because the integer is unsigned.
        {u(5, T::UInt64), d(-10.0), d(10.0), 0.75},
        {i(1, T::Int64), d(0.5), d(1.5), 0.5},
        {d(2.5), i(0, T::Int64), i(10, T::Int64), 0.25},
        {f(7.5f), u(10, T::UInt64), u(0, T::UInt64), 0.25},
        {u(5, T::UInt64), u(0, T::UInt64), u(10, T::UInt64), 0.5},   // all 64-bit: the exact path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.toDouble() << " in " << c.a.toDouble() << " .. " << c.b.toDouble());
        EXPECT_DOUBLE_EQ(NumberValue::fraction(c.v, c.a, c.b), c.want);
    }
}

TEST(NumberValueText, BasesAndPadding)
{
    // Bases 16 and 2 show the raw bits, padded to the width of the type: four hex digits for
    // UInt16, and 0xFF for an Int8 of -1. For a double this is its bit pattern and not its value.
    // Base 8 is not supported and gives an empty text.
    struct Case
    {
        NumberValue v;
        int base;
        const wchar_t* want;
    } cases[] = {
        {u(255, T::UInt16), 16, L"0x00FF"},
        {u(255, T::UInt16), 2, L"0b0000000011111111"},
        {u(255, T::UInt16), 10, L"255"},
        {i(-1, T::Int8), 16, L"0xFF"},
        {i(-5, T::Int32), 10, L"-5"},
        {u(U64Max, T::UInt64), 10, L"18446744073709551615"},
        {i(I64Min, T::Int64), 10, L"-9223372036854775808"},
        {u(0xABCDEF, T::UInt24), 16, L"0xABCDEF"},
        {d(1.0), 16, L"0x3FF0000000000000"},
        {u(255, T::UInt16), 8, L""},
    };
    for (const Case& c : cases) {
        // Old content makes it visible when toText appends or returns without setting the text.
        String out = L"stale";
        c.v.toText(out, c.base);
        EXPECT_EQ(out, String(c.want));
    }
    String out;
    d(1.25).toDisplayText(out, 'f', 3);
    EXPECT_EQ(out, String(L"1.250"));
    // Format and precision apply to floating types only; an integer is written as it is.
    i(-3, T::Int16).toDisplayText(out, 'f', 3);
    EXPECT_EQ(out, String(L"-3"));
}

TEST(NumberValueText, EveryNaNIsWrittenSoItReadsBack)
{
    // 0/0 gives a NaN with its sign bit set; the readers know "nan" but not "-nan".
    const double negativeNan = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
    for (const NumberValue& nan : {d(negativeNan), NumberValue::nan(), f(-std::numeric_limits<float>::quiet_NaN())}) {
        String text;
        nan.toText(text, 10);
        EXPECT_EQ(text, String(L"nan"));
        bool ok = false;
        const NumberValue back = NumberValue::parseAs(text, nan.type(), &ok);
        EXPECT_TRUE(ok);
        // The payload is not compared: the text has no sign, so the sign bit of the NaN does not
        // survive the trip.
        EXPECT_TRUE(back.isInvalid());
    }
}

TEST(NumberValueText, ParseTyped)
{
    // A prefix such as "@2i:" names the size in bytes and the kind, and hex digits after it are
    // taken as bits, so 0xFF as a one-byte signed number is -1. Without a prefix, hex gives UInt32
    // or, when it needs more bits, UInt64. Plain decimals turn into 64-bit integers only when
    // large, like 2^48. Bad texts and sizes that do not exist for a kind give type 0 and payload
    // 0. 9007199254740993 is 2^53 + 1, which a double would round to an even neighbour.
    struct Case
    {
        const wchar_t* text;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {L"@2i:-5", T::Int16, static_cast<std::uint64_t>(-5LL)},
        {L"@8u:18446744073709551615", T::UInt64, U64Max},
        {L"@1u:0xFF", T::UInt8, 0xFF},
        {L"@1i:0xFF", T::Int8, static_cast<std::uint64_t>(-1LL)},
        {L"@8f:2.5", T::Double, 0x4004000000000000ULL},
        {L"0x1F", T::UInt32, 31},
        {L"0x123456789", T::UInt64, 0x123456789ULL},
        {L"1.5", T::Double, 0x3FF8000000000000ULL},
        {L"281474976710656", T::UInt64, 281474976710656ULL},
        {L"-281474976710656", T::Int64, static_cast<std::uint64_t>(-281474976710656LL)},
        {L"-9223372036854775807", T::Int64, static_cast<std::uint64_t>(-9223372036854775807LL)},
        {L"", 0, 0},
        {L"garbage", 0, 0},
        {L"@", 0, 0},
        {L"@2x:5", 0, 0},
        {L"@5i:5", 0, 0},
        {L"@2f:5", 0, 0},
        {L"@2i:abc", 0, 0},
        {L"@2i", 0, 0},
        // Plain integer texts, white space around them included, keep every digit.
        {L"+18446744073709551615", T::UInt64, U64Max},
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
    // A small plain integer stays a double, so callers cannot tell from the type that the text had
    // no fraction.
    EXPECT_EQ(NumberValue::parseTyped(String(L"42")).toDouble(), 42.0);
    EXPECT_EQ(NumberValue::parseTyped(String(L"42")).type(), T::Double);
}

// The integer re-read keeps large integers exact; it must not take the digits before an
// exponent or a fraction for the whole number.
TEST(NumberValueText, ParseTypedKeepsExponentAndFraction)
{
    // The digits before the e or the point are large enough to trigger the integer re-read. Taking
    // 281474976710656 from the first text would give a result a hundred times too small.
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
        // Checking the type matters as much as the value: an integer type would mean that the
        // re-read had taken over.
        EXPECT_EQ(v.type(), T::Double);
        EXPECT_EQ(v.toDouble(), c.want);
    }
}

TEST(NumberValueText, DisplayTextOfEachKind)
{
    // With precision -1 a third is written with ten decimals, while 2.5 gets no trailing zeros and
    // -100 keeps the zeros that belong to the number. The integer rows ask for three decimals and
    // must not get them.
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

// A type code may still claim more than 8 bytes (built directly, or read from a text
// attribute); its text must not shift past the payload's 64 bits (undefined, and fatal under
// the sanitizers), and shows the whole payload.
TEST(NumberValueTextDeathTest, OversizedTypeCodeShowsTheWholePayload)
{
    // The low four bits of these codes give the size, so 0x0F and 0x4F claim 15 bytes and 0x8C
    // claims 12. Padding to that width would need shifts of 64 bits or more.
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
        // Eight different bytes, so a lost, repeated or swapped one changes the text.
        const NumberValue value(0x0807060504030201ULL, c.type);
        // The conversion runs in a child process, so an abort inside it fails this one case
        // instead of ending the whole test run. Exit code 0 reports a matching text.
        EXPECT_EXIT(
            {
                String out;
                value.toText(out, c.base);
                std::exit(out == String(c.want) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(NumberValueText, ParseTypePrefix)
{
    // An unknown letter with a digit is still accepted and gives type 0, as "@8q:" shows. A size
    // that does not exist for a known kind is refused, as are a missing colon and another first
    // character. The type of a good prefix is a sum: "@1i:" is 128 + 1 = 129.
    struct Case
    {
        const wchar_t* text;
        bool ok;
        int type;
    } cases[] = {
        {L"@1i:", true, 129}, {L"@3u:", true, 3}, {L"@4f:", true, 68}, {L"@8f:", true, 72},
        {L"@8q:", true, 0},   {L"@7u:", false, 0}, {L"@1f:", false, 0}, {L"@2i", false, 0},
        {L"#2i:", false, 0},  {L"@2i;", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int type = -1;
        std::size_t prefix = 0;
        const std::wstring text = c.text;
        EXPECT_EQ(kelm::parseTypePrefix(text.c_str(), text.size(), type, prefix), c.ok);
        // The outputs are checked on success only; after a refused prefix this test asks nothing
        // of them.
        if (c.ok) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(prefix, 4u);
        }
    }
}

TEST(NumberValueText, ParseAsSetsTypeWhateverTheText)
{
    // Starts as true, so the first check fails if parseAs does not write the flag.
    bool ok = true;
    NumberValue v = NumberValue::parseAs(String(L"junk"), T::Int16, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v.type(), T::Int16);
    EXPECT_EQ(v.payload(), 0u);

    // For a floating type, hex digits are the bit pattern: 0x3F800000 is the float 1.0, not the
    // number 1065353216.
    v = NumberValue::parseAs(String(L"0x3F800000"), T::Float, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v.toDouble(), 1.0);

    v = NumberValue::parseAs(String(L"300"), T::UInt8, &ok);
    EXPECT_TRUE(ok);
    // 300 does not fit a byte and is cut to 300 - 256 = 44. The flag stays true, so it tells only
    // that the text was a number and not that the value fitted.
    EXPECT_EQ(v.payload(), 44u);
}

namespace {

// Saves a copy of the value and loads it into a new number from the same bytes. The archive must
// be fresh: not loading, empty and at position 0. The caller keeps it and can then look at its
// size and warnings.
NumberValue roundTrip(const NumberValue& value, NumberValue::Stored form, numbertest::MemoryNumberArchive& archive)
{
    NumberValue saved = value;
    saved.transfer(archive, form);
    archive.loading = true;
    NumberValue loaded;
    loaded.transfer(archive, form);
    // Loading has to use up exactly what saving wrote; a byte more or less would put whatever
    // follows out of step.
    EXPECT_EQ(archive.position, archive.bytes.size());
    return loaded;
}

} // namespace

TEST(NumberValueTransfer, StoredFormsRoundTrip)
{
    using S = NumberValue::Stored;
    // Typed writes a two-byte type code and then as many bytes as the type has, so an Int24 takes
    // 2 + 3 = 5 and a number without type just 2. The other two forms store no type: a UInt8 saved
    // as a double comes back as Double. Saving as Int32 converts first, which cuts -7.9 to -7 and
    // clamps 1e300.
    struct Case
    {
        NumberValue value;
        S form;
        std::size_t size;
        int type;
        std::uint64_t payload;
    } cases[] = {
        {u(3, T::UInt8), S::AsDouble, 8, T::Double, 0x4008000000000000ULL},
        {d(-7.9), S::AsInt32, 4, T::Int32, static_cast<std::uint64_t>(-7LL)},
        {d(1e300), S::AsInt32, 4, T::Int32, 0x7FFFFFFF},
        {i(-2, T::Int24), S::Typed, 5, T::Int24, static_cast<std::uint64_t>(-2LL)},
        {u(0xBEEF, T::UInt16), S::Typed, 4, T::UInt16, 0xBEEF},
        {u(U64Max, T::UInt64), S::Typed, 10, T::UInt64, U64Max},
        {d(2.5), S::Typed, 10, T::Double, 0x4004000000000000ULL},
        {NumberValue(), S::Typed, 2, T::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        numbertest::MemoryNumberArchive archive;
        const NumberValue loaded = roundTrip(c.value, c.form, archive);
        EXPECT_EQ(archive.bytes.size(), c.size);
        EXPECT_EQ(loaded.type(), c.type);
        EXPECT_EQ(loaded.payload(), c.payload);
        EXPECT_TRUE(archive.warnings.empty());
    }
}

TEST(NumberValueTransfer, WideBitmaskWarnsAndKeepsLowBits)
{
    numbertest::MemoryNumberArchive archive;
    // The four stored bytes carry no type, so the number that is loaded into has to bring its own.
    NumberValue loaded = u(0, T::UInt64);
    NumberValue saved = u(0x123456789ULL, T::UInt64);
    saved.transfer(archive, NumberValue::Stored::Bitmask);
    // Stops the test when there is no warning, since the next line reads the first one.
    ASSERT_EQ(archive.warnings.size(), 1u);
    EXPECT_EQ(archive.warnings[0], String(L"bitmask value is to large to be stored in archive"));
    archive.loading = true;
    loaded.transfer(archive, NumberValue::Stored::Bitmask);
    // 0x123456789 needs 33 bits, and the four stored bytes keep the low 32 of them.
    EXPECT_EQ(loaded.payload(), 0x23456789u);
    EXPECT_EQ(archive.bytes.size(), 4u);
}

// A signed 32-bit or narrower mask fits the 4 stored bytes: no warning, and it loads back as
// the same value of its type (sign-extended like every other signed payload).
TEST(NumberValueTransfer, NarrowSignedBitmaskRoundTrips)
{
    // The payload of a negative Int32 has all its upper bits set, which must not be mistaken for a
    // mask too wide to store. The last two cases have the same stored bytes as the first, yet have
    // to come back without sign extension, so the type of the target decides.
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
TEST(NumberValueTransfer, UnknownTypeCodeIsRejected)
{
    // None of these is a known type: 0x0005 has a size that no type uses, 0x000F, 0x008C and
    // 0x004F claim more than 8 bytes, and 0x0021 is a code type of one byte. 0x0111 has the low
    // byte of Bool, so it is found only if the high byte is looked at as well.
    const std::uint16_t types[] = {0x0005, 0x000F, 0x008C, 0x004F, 0x0021, 0x0111};
    for (const std::uint16_t type : types) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        numbertest::MemoryNumberArchive archive;
        // The type code is laid out low byte first, as the archive reads it. Eight more bytes
        // follow, so a load that accepted the code would find data to read and not fail for lack
        // of it.
        archive.bytes = {static_cast<unsigned char>(type & 0xFF), static_cast<unsigned char>(type >> 8), 1, 2, 3, 4, 5, 6,
                         7, 8};
        archive.loading = true;
        NumberValue loaded = u(42, T::UInt8);
        EXPECT_THROW(loaded.transfer(archive, NumberValue::Stored::Typed), kelm::ArchiveException);
        // The type must not be stored before it has been checked; the number keeps its old type
        // and payload.
        EXPECT_EQ(loaded.type(), T::UInt8);
        EXPECT_EQ(loaded.payload(), 42u);
    }
}
