/*
 * Evaluates short expression texts and checks both the value and the kind that come back. Most
 * tests hand a table to expectValues, which takes each text twice, once with constant folding and
 * once with a WithoutFolding guard alive, so the folding pass and the machine must agree.
 * Conversions also calls the conversion functions directly, and CastsOfBlocks drives the machine's
 * casts on hand-built blocks, whose uniform flag affects what a cast accepts. Suffixes in the
 * texts pick the kind: 2i is an integer, 2u is unsigned and a plain 2 is a real.
 */
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathconvert.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathmachinetesting.h"
#include "support/mathprogramtesting.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <ostream>

using kelm::String;
using vlx::MathKind;
using vlx::MathValue;
using vlx::MathValueBlock;
using vlx::MathVM;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The bit pattern with only the top bit set. It is the expected result wherever a NaN, an infinity
// or an out-of-range real becomes an integer; the unsigned counterpart is 1 << 63, the same 64
// bits.
constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t AllOnes = ~std::uint64_t{0};
constexpr double Pi = 3.141592653589793;

MathValue real(double value)
{
    return MathValue::real(value);
}
MathValue integer(std::int64_t value)
{
    return MathValue::integer(value);
}
MathValue whole(std::uint64_t value)
{
    return MathValue::unsignedInteger(value);
}

// The same kind, and the same bits; any NaN matches any NaN.
bool same(const MathValue& got, const MathValue& want)
{
    // Kinds come first because equal numbers of different kinds must not match: integer 5 and real
    // 5.0 are different results here.
    if (got.kind != want.kind)
        return false;
    // NaN has many bit patterns, so a wanted NaN is matched by isnan and not by payload.
    if (want.kind == MathKind::Real && std::isnan(want.asReal()))
        return std::isnan(got.asReal());
    // Comparing payloads rather than doubles keeps 0.0 and -0.0 apart, which the rows for -(0.0),
    // frac(-3.0) and round(-0.2) depend on.
    return got.payload == want.payload;
}

std::string describe(const MathValue& value)
{
    switch (value.kind) {
    case MathKind::Integer: return "integer " + std::to_string(value.asInteger());
    case MathKind::Unsigned: return "unsigned " + std::to_string(value.asUnsigned());
    // The suffix spells out the sign bit, since same() can fail on the sign of a zero alone.
    case MathKind::Real: return "real " + std::to_string(value.asReal()) + (std::signbit(value.asReal()) ? " (-)" : "");
    default: return "kind " + std::to_string(value.kind);
    }
}

struct Case
{
    const wchar_t* text;
    MathValue want;
};

// Each case run once folded and once as the machine runs it without folding: both must give
// the value and its kind.
void expectValues(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        // The folded value has to be taken before the guard below exists, otherwise both
        // evaluations would be unfolded ones.
        const MathValue folded = test::valueOf(c.text);
        EXPECT_TRUE(same(folded, c.want)) << String(c.text) << " folded: " << describe(folded) << ", want "
                                          << describe(c.want);
        // The guard lasts until the end of this iteration, so the next case starts with folding on
        // again.
        const test::WithoutFolding unfolded;
        const MathValue run = test::valueOf(c.text);
        EXPECT_TRUE(same(run, c.want)) << String(c.text) << " run: " << describe(run) << ", want " << describe(c.want);
    }
}

} // namespace

TEST(MathOperators, Arithmetic)
{
    // The binary arithmetic operators give reals even from two integers: 7u - 9u is -2.0 and does
    // not wrap. Negation differs, so -(1u) wraps to 2^64 - 1. That also separates two rows that
    // look alike: -9223372036854775807i - 1i is already the real -2^63 and negates to 2^63, while
    // 1i << 63i is an integer whose negation wraps back to itself.
    expectValues({
        {L"2 + 3", real(5.0)},
        {L"2i + 3i", real(5.0)},
        {L"7u - 9u", real(-2.0)},
        {L"1.5 * 4i", real(6.0)},
        {L"2 ** 10", real(1024.0)},
        {L"pow(4i, 0.5)", real(2.0)},
        // Any zero divisor gives +infinity, whatever the numerator; a NaN divisor divides.
        {L"1 / 0", real(Infinity)},
        {L"-1 / 0", real(Infinity)},
        {L"0 / 0", real(Infinity)},
        {L"1 / -0.0", real(Infinity)},
        {L"1 / 0i", real(Infinity)},
        {L"1 / sqrt(-1)", real(NaN)},
        {L"7 / 2", real(3.5)},
        // Negation keeps the kind.
        {L"-(5i)", integer(-5)},
        {L"-(1u)", whole(AllOnes)},
        {L"-(-9223372036854775807i - 1i)", real(9223372036854775808.0)},
        {L"-(1i << 63i)", integer(Lowest)},
        {L"-(0.0)", real(-0.0)},
        // NaN and the infinities flow through every operator without faulting.
        {L"sqrt(-1) + 1", real(NaN)},
        {L"1 / 0 - 1 / 0", real(NaN)},
        {L"-(1 / 0)", real(-Infinity)},
        {L"(1 / 0) % 2", real(NaN)},
        {L"5 % (1 / 0)", real(5.0)},
        {L"sqrt(-1) << 1i", integer(0)},
        {L"(1 / 0) & -1i", integer(Lowest)},
        {L"int(-1 / 0 * 1)", integer(Lowest)},
        {L"uint(1 / 0)", whole(std::uint64_t{1} << 63)},
        {L"bool(1 / 0)", integer(1)},
        {L"frac(1 / 0)", real(0.0)},
        {L"round(sqrt(-1))", real(NaN)},
    });
}

TEST(MathOperators, RemaindersPromoteByTheLeftOperand)
{
    // The left operand's kind picks the arithmetic. In 7i % 2.5 the divisor is truncated to 2 and
    // the result is integer 1; in 7 % 2.5 both are reals and 7 - 2 * 2.5 leaves 2.0. The sign
    // follows the left operand. The lowest integer % -1 needs its own row because that division
    // overflows in C++, yet 0 is expected.
    expectValues({
        {L"7i % 2.5", integer(1)},
        {L"7 % 2.5", real(2.0)},
        {L"7.5 % 2", real(1.5)},
        {L"-7.5 % 2", real(-1.5)},
        {L"-7i % 3i", integer(-1)},
        {L"7u % 3i", whole(1)},
        {L"mod(7u, 4u)", whole(3)},
        // Remainders by zero never fault.
        {L"5i % 0i", integer(Lowest)},
        {L"5u % 0u", whole(std::uint64_t{1} << 63)},
        {L"5 % 0", real(NaN)},
        {L"(1i << 63i) % -1i", integer(0)},
    });
}

TEST(MathOperators, ShiftsAndBitwiseOperatorsWorkOnIntegers)
{
    // Counts are taken modulo 64, so 1i << 65i shifts by 1. The >> operator fills with zeros even
    // for negative integers: -1i >> 60i leaves the top four bits, 15. Reals are truncated first,
    // so 6.9 | 1 is 6 | 1. The two-operand forms give integers even from an unsigned operand,
    // whereas ~ gives an unsigned value.
    expectValues({
        {L"2i << 1i", integer(4)},
        {L"1i << 65i", integer(2)},
        {L"1 << 3", integer(8)},
        {L"-8i >> 1i", integer(0x7FFFFFFFFFFFFFFC)},
        {L"-1i >> 60i", integer(15)},
        {L"6 & 3", integer(2)},
        {L"6.9 | 1", integer(7)},
        {L"6u | 1i", integer(7)},
        {L"5 ^ 1", integer(4)},
        {L"~0", whole(AllOnes)},
        {L"~(-1i)", whole(0)},
        {L"~5u", whole(~std::uint64_t{5})},
    });
}

TEST(MathOperators, LogicAndComparisons)
{
    // Logic truncates a real before testing it, so 0.5 counts as false and !0.9 is 1. NaN counts
    // as true. Comparisons go by numeric value across kinds: -1i < 1u holds, which it would not if
    // -1 were reread as 2^64 - 1. The results are integers 0 or 1.
    expectValues({
        {L"3 == 3.0", integer(1)},
        {L"3i != 3u", integer(0)},
        {L"2u < 3u", integer(1)},
        {L"-1i < 1u", integer(1)},
        {L"0.5 && 1", integer(0)},
        {L"1.5 && 2i", integer(1)},
        {L"0.5 || 0u", integer(0)},
        {L"0 || 3u", integer(1)},
        {L"!0", integer(1)},
        {L"!0.9", integer(1)},
        {L"!2u", integer(0)},
        {L"!sqrt(-1)", integer(0)},
        {L"sqrt(-1) && 1", integer(1)},
        // NaN is equal to nothing and unordered against everything, itself included.
        {L"sqrt(-1) == sqrt(-1)", integer(0)},
        {L"sqrt(-1) != sqrt(-1)", integer(1)},
        {L"sqrt(-1) < 1", integer(0)},
        {L"sqrt(-1) > 1", integer(0)},
        {L"sqrt(-1) <= 1", integer(0)},
        {L"sqrt(-1) >= 1", integer(0)},
        {L"1 != sqrt(-1)", integer(1)},
        {L"1 == sqrt(-1)", integer(0)},
    });
}

TEST(MathOperators, Conversions)
{
    // Reals truncate toward zero. The large rows probe the limits: 1e19 lies above 2^63 but still
    // fits an unsigned value, 1e30 does not, and 9007199254740993 is 2^53 + 1, which rounds to
    // 2^53 as a double. 0x100000000 has its low 32 bits clear, so a truth test on a 32-bit value
    // would wrongly give 0.
    expectValues({
        {L"int(2.9)", integer(2)},
        {L"int(-2.9)", integer(-2)},
        {L"int(1e300)", integer(Lowest)},
        {L"int(sqrt(-1))", integer(Lowest)},
        {L"int(5u)", integer(5)},
        {L"uint(-1)", whole(AllOnes)},
        {L"uint(1e19)", whole(10000000000000000000u)},
        {L"uint(1e30)", whole(std::uint64_t{1} << 63)},
        {L"uint(5i)", whole(5)},
        {L"real(7i)", real(7.0)},
        {L"real(18446744073709551615u)", real(18446744073709551616.0)},
        {L"real(9007199254740993i)", real(9007199254740992.0)},
        {L"raw(2.9)", integer(2)},
        {L"raw(5u)", whole(5)},
        {L"raw(-3i)", integer(-3)},
        {L"bool(0.5)", integer(0)},
        {L"bool(1.5)", integer(1)},
        {L"bool(-0.9)", integer(0)},
        {L"bool(-1.0)", integer(1)},
        {L"bool(3e9)", integer(1)},
        {L"bool(sqrt(-1))", integer(1)},
        {L"bool(0u)", integer(0)},
        {L"bool(0x100000000)", integer(1)},
    });
    EXPECT_EQ(vlx::realToUnsigned(-1.0), AllOnes);
    // Doubles just below 2^64 are 2048 apart, so the largest one that fits is 2^64 - 2048.
    EXPECT_EQ(vlx::realToUnsigned(std::nextafter(18446744073709551616.0, 0.0)), 18446744073709549568u);
    // Lowest is ambiguous as a result: -2^63 fits and converts exactly, while 2^63 is one too
    // large and gives the same value.
    EXPECT_EQ(vlx::realToInteger(-9223372036854775808.0), Lowest);
    EXPECT_EQ(vlx::realToInteger(9223372036854775808.0), Lowest);
    // 2^64 - 1 has no exact double and rounds up to 2^64.
    EXPECT_EQ(vlx::unsignedToReal(AllOnes), 18446744073709551616.0);
}

TEST(MathOperators, ElementWiseFunctions)
{
    // log is the base 10 logarithm, like log10. round takes halves away from zero, and two rows
    // rule out computing it as floor(x + 0.5): 0.49999999999999994 + 0.5 rounds to 1.0, and 2^52 +
    // 1 cannot hold an added half. round(-0.2) gives a positive zero, but frac(-3.0) gives a
    // negative one.
    expectValues({
        {L"sin(0i)", real(0.0)},
        {L"cos(0)", real(1.0)},
        {L"tan(0)", real(0.0)},
        {L"asin(1)", real(Pi / 2)},
        {L"acos(1)", real(0.0)},
        {L"atan(1)", real(Pi / 4)},
        {L"sinh(0)", real(0.0)},
        {L"cosh(0)", real(1.0)},
        {L"tanh(0)", real(0.0)},
        {L"exp(0)", real(1.0)},
        {L"log(100)", real(2.0)},
        {L"log10(1000u)", real(3.0)},
        {L"log(0)", real(-Infinity)},
        {L"floor(-2.5)", real(-3.0)},
        {L"ceil(-2.5)", real(-2.0)},
        {L"frac(-2.5)", real(-0.5)},
        {L"frac(2.75)", real(0.75)},
        {L"frac(-3.0)", real(-0.0)},
        {L"sqr(-3)", real(9.0)},
        {L"sqrt(16)", real(4.0)},
        {L"sqrt(-1)", real(NaN)},
        {L"round(-2.5)", real(-3.0)},
        {L"round(2.5)", real(3.0)},
        {L"round(-0.2)", real(0.0)},
        {L"round(0.49999999999999994)", real(0.0)},
        {L"round(4503599627370497)", real(4503599627370497.0)},
        {L"degtorad(180)", real(180 * 0.017453292519943295)},
        {L"radtodeg(PI)", real(180.0)},
    });
}

TEST(MathOperators, CompoundAssignments)
{
    // The compound forms do not simply repeat the plain operators. >>= copies the sign bit, so -8
    // becomes -4 where >> gives a huge positive number, and %= works on integers whatever the left
    // kind, so 7.9 %= 3 is 7 % 3. A count of -1 is 63 modulo 64, hence 1 <<= -1 sets only the top
    // bit.
    expectValues({
        {L"$x = -8; $x >>= 1", integer(-4)},
        {L"$x = -8; $x >> 1", integer(0x7FFFFFFFFFFFFFFC)},
        {L"$x = 5; $x %= 0", integer(Lowest)},
        {L"$x = 7.9; $x %= 3", integer(1)},
        {L"$x = 3; $x += 2i", real(5.0)},
        {L"$x = 3; $x -= 5", real(-2.0)},
        {L"$x = 3; $x *= 5", real(15.0)},
        {L"$x = 3; $x /= 0", real(Infinity)},
        {L"$x = 1; $x <<= 65", integer(2)},
        {L"$x = 12; $x &= 10", integer(8)},
        {L"$x = 12; $x |= 3", integer(15)},
        {L"$x = 12; $x ^= 10", integer(6)},
        // The integer edge cases: the quotient that does not fit, and counts taken modulo 64.
        {L"$x = 1i << 63i; $x %= -1", integer(0)},
        {L"$x = 7; $x %= -1", integer(0)},
        {L"$x = 1i << 63i; $x >>= 63", integer(-1)},
        {L"$x = 1; $x <<= -1", integer(Lowest)},
        {L"$x = 1 / 0; $x %= 2", integer(0)},
        // The value is the variable's new value, which the next statement reads.
        {L"$x = 2; $x *= 3; $x + 1", real(7.0)},
        // An immediate division by zero follows the rule of /.
        {L"$x = 0; 8 / $x", real(Infinity)},
        {L"$x = 0; 0 / $x", real(Infinity)},
        {L"$x = 4; 2 - $x", real(-2.0)},
    });
    // <<= refuses an unsigned variable outright, although int(5u) converts.
    EXPECT_EQ(test::runError(L"$x = 5u; $x <<= 1"), String(L"castInt: invalid argument type."));
    EXPECT_EQ(test::runError(L"$y += 1"), String(L"Variable '$y' does not have a value"));
}

TEST(MathOperators, CastsOfBlocks)
{
    MathVM machine;
    MathValueBlock block;
    block.count = 3;
    block.values[0] = real(-1.5);
    block.values[1] = integer(-7);
    block.values[2] = whole(9);
    // A block of mixed kinds converts each value by its own kind.
    MathValueBlock reals = block;
    machine.castF64(reals);
    // After the cast the values share one kind, and the block has to say so.
    EXPECT_TRUE(reals.uniform);
    EXPECT_EQ(reals.values[1], real(-7.0));
    EXPECT_EQ(reals.values[2], real(9.0));
    MathValueBlock unsigneds = block;
    machine.castUInt(unsigneds);
    // -1.5 truncates to -1, whose bits read as unsigned are all ones.
    EXPECT_EQ(unsigneds.values[0], whole(AllOnes));
    EXPECT_EQ(unsigneds.values[1], whole(static_cast<std::uint64_t>(-7)));
    MathValueBlock truths = block;
    machine.castBool(truths);
    EXPECT_EQ(truths.values[0], integer(1));
    // Unsigned values are integers only in a block that is unsigned as a whole.
    MathValueBlock integers = block;
    // The unsigned 9 in the third place is what makes this mixed block fail.
    EXPECT_THROW(machine.castInt(integers), vlx::MathVMException);
    MathValueBlock uniform;
    uniform.count = 2;
    uniform.uniform = true;
    uniform.values[0] = uniform.values[1] = whole(AllOnes);
    // With the uniform flag set the same kind is accepted, and the bits are kept: 2^64 - 1 reads
    // as -1.
    machine.castInt(uniform);
    EXPECT_EQ(uniform.values[1], integer(-1));

    // Values that are not numbers are refused with each conversion's message.
    MathValueBlock empty;
    // The count makes the casts look at one value, which is left as default construction made it.
    empty.count = 1;
    // Works on a copy so that each call starts from the same block. A cast that does not throw
    // gives an empty string and so fails the comparison with a message.
    const auto message = [&machine, &empty](void (MathVM::*cast)(MathValueBlock&), bool uniformBlock) {
        MathValueBlock copy = empty;
        copy.uniform = uniformBlock;
        try {
            (machine.*cast)(copy);
        } catch (const vlx::MathVMException& e) {
            return e.message();
        }
        return String();
    };
    EXPECT_EQ(message(&MathVM::castInt, false), String(L"castInt: invalid argument type."));
    EXPECT_EQ(message(&MathVM::castUInt, false), String(L"castInt: invalid argument type."));
    EXPECT_EQ(message(&MathVM::castBool, false), String(L"castBool: invalid argument type."));
    EXPECT_EQ(message(&MathVM::castF64, false), String(L"castF64: invalid argument type."));
    // The flag leads castF64 to a different check, told apart by the "(a)" in its message.
    EXPECT_EQ(message(&MathVM::castF64, true), String(L"castF64: invalid argument type (a)."));
    EXPECT_EQ(message(&MathVM::castRaw, false), String(L"castRaw: invalid argument type."));
}
