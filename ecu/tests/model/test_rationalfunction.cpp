// RationalFunction: evaluation in the coefficients' number kinds, the two denominator rules,
// the inverse, composition and both storage forms.
#include "model/kelmcom_rationalfunction.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using kelm::NumberValue;
using kelmcom::RationalFunction;

namespace {

NumberValue d(double value)
{
    return NumberValue::fromDouble(value);
}

NumberValue i32(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

// Puts the type number before the value, so comparing two texts also compares their kinds: an
// Int32 20 gives 132:20 and a double 20 gives 72:20.000000. A plain numeric comparison could miss
// a result that changed kind.
std::string shown(const NumberValue& value)
{
    std::string text = std::to_string(value.type()) + ":";
    if (NumberValue::isFloatingType(value.type()))
        return text + std::to_string(value.toDouble());
    return text + std::to_string(static_cast<std::int64_t>(value.payload()));
}

// Gives each test a session of its own with one empty item to store coefficients in. The session
// is declared before the item handle, so it is open when the constructor body asks for its root.
class RationalFunctionStorage : public ::testing::Test
{
protected:
    RationalFunctionStorage()
    {
        const OB5_Item root = OB5_getRoot(m_session.handle());
        OB5_appendItems(root, TID_RATIONAL, 1);
        m_item = OB5_getItem(root, TID_RATIONAL, 0);
    }

    // A null handle means that the value was not stored at all, which differs from a stored zero.
    bool hasValue(std::uint16_t vid) const { return OB5_valueHandle(m_item, vid) != nullptr; }
    // Checks that the stored value is 8 bytes wide before copying it. A failed check does not stop
    // the helper.
    double storedDouble(std::uint16_t vid) const
    {
        double value = 0.0;
        EXPECT_EQ(OB5_getValueSize(m_item, vid), 8u) << vid;
        OB5_getValue(m_item, vid, &value, sizeof value);
        return value;
    }

    Obsidia5::Session m_session;
    OB5_Item m_item = nullptr;
};

} // namespace

// The function is (a * x + b) / (c * x + d), so 1, 0, 0, 1 returns x.
TEST(RationalFunction, DefaultIsTheFloatingIdentity)
{
    const RationalFunction identity;
    EXPECT_EQ(shown(identity.a), "72:1.000000");
    EXPECT_EQ(shown(identity.b), "72:0.000000");
    EXPECT_EQ(shown(identity.c), "72:0.000000");
    EXPECT_EQ(shown(identity.d), "72:1.000000");
    EXPECT_TRUE(identity.isIdentity());
    EXPECT_TRUE(identity.isLinear());
    // The input is an integer, but floating coefficients make the result a double.
    EXPECT_EQ(shown(identity.evaluate(NumberValue(4660, NumberValue::UInt16))), "72:4660.000000");
    // Integer coefficients of the same values are the identity too.
    EXPECT_TRUE(RationalFunction(i32(1), i32(0), i32(0), i32(1)).isIdentity());
    // Two near misses: a denominator of 2 halves the input, and b = 0.5 shifts it. Neither may
    // pass for the identity.
    EXPECT_FALSE(RationalFunction(d(1.0), d(0.0), d(0.0), d(2.0)).isIdentity());
    EXPECT_FALSE(RationalFunction(d(1.0), d(0.5), d(0.0), d(1.0)).isIdentity());
}

// The result takes its kind from the coefficients and not from x alone: with x an integer 5, 2 * x
// + 10 gives an integer 20 or a double 20. Integers also divide as integers, so 7 * 3 / 2 gives
// 10. A zero denominator gives infinity as a double even for integer coefficients, where an
// integer division would be undefined.
TEST(RationalFunction, EvaluatesInTheKindsOfItsCoefficients)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        RationalFunction function;
        NumberValue x;
        std::string want;
    } cases[] = {
        {{i32(2), i32(10), i32(0), i32(1)}, i32(5), "132:20"},   // denominator 1: no division
        {{d(2.0), d(10.0), d(0.0), d(1.0)}, i32(5), "72:20.000000"},
        {{d(0.0), d(1.0), d(1.0), d(0.0)}, d(4.0), "72:0.250000"},   // 1 / x
        {{d(3.0), d(1.0), d(1.0), d(1.0)}, d(1.0), "72:2.000000"},
        {{i32(7), i32(0), i32(0), i32(2)}, i32(3), "132:10"},   // integer division stays integer
        {{d(2.0), d(10.0), d(0.0), d(0.0)}, d(5.0), shown(d(inf))},   // c = d = 0
        {{i32(2), i32(10), i32(0), i32(0)}, i32(5), shown(d(inf))},   // not a division by zero
        {{d(1.0), d(0.0), d(1.0), d(-2.0)}, d(2.0), shown(d(inf))},   // the pole
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.function.evaluate(c.x)), c.want) << shown(c.x);
}

// Solving y = (a * x + b) / (c * x + d) for x gives (d * y - b) / (a - c * y). For 2 * x + 10 and
// x = 3.25, y is 16.5 and the way back is (16.5 - 10) / 2 = 3.25.
TEST(RationalFunction, InverseUndoesTheConversion)
{
    const RationalFunction functions[] = {
        {d(2.0), d(10.0), d(0.0), d(1.0)},
        {d(0.5), d(-3.0), d(0.0), d(1.0)},
        {d(1.0), d(2.0), d(0.25), d(4.0)},
    };
    for (const RationalFunction& f : functions) {
        for (const double x : {-7.5, 0.0, 1.0, 3.25, 1000.0}) {
            const NumberValue back = f.evaluateInverse(f.evaluate(d(x)));
            // Both directions round, so the comparison allows a small difference. The third
            // function has a denominator in x as well, which makes its inverse divide by a term
            // that depends on y.
            EXPECT_NEAR(back.toDouble(), x, 1e-9) << shown(f.a) << " " << x;
        }
    }
    // a - c·y = 0: no x gives y.
    const RationalFunction reciprocal(d(0.0), d(1.0), d(1.0), d(0.0));
    EXPECT_TRUE(std::isinf(reciprocal.evaluateInverse(d(0.0)).toDouble()));
    // Integer coefficients keep the inverse integer too: x - 4 = 6 gives 10 as an Int32.
    EXPECT_EQ(shown(RationalFunction(i32(1), i32(-4), i32(0), i32(1)).evaluateInverse(i32(6))), "132:10");
}

TEST(RationalFunction, ComposesOuterAfterInner)
{
    const RationalFunction identity;
    const RationalFunction twiceAndTen(d(2.0), d(10.0), d(0.0), d(1.0));
    const RationalFunction reciprocal(d(0.0), d(1.0), d(1.0), d(0.0));
    // With an identity on either side the other function must come back equal, not just equivalent
    // with scaled coefficients.
    EXPECT_EQ(RationalFunction::compose(identity, twiceAndTen), twiceAndTen);
    EXPECT_EQ(RationalFunction::compose(twiceAndTen, identity), twiceAndTen);
    // Integer identities count as the identity too, and the other operand comes back as it is.
    const RationalFunction integers(i32(3), i32(1), i32(0), i32(1));
    EXPECT_EQ(RationalFunction::compose(RationalFunction(i32(1), i32(0), i32(0), i32(1)), integers), integers);

    // Order matters in the first two pairs: twiceAndTen after reciprocal is 2 / x + 10, the other
    // way round it is 1 / (2 * x + 10). The inputs below avoid 0 and -5, where these have their
    // poles.
    for (const auto& [outer, inner] : {std::pair{twiceAndTen, reciprocal}, std::pair{reciprocal, twiceAndTen},
                                       std::pair{twiceAndTen, twiceAndTen}}) {
        const RationalFunction composed = RationalFunction::compose(outer, inner);
        for (const double x : {-3.0, 0.5, 2.0, 8.0}) {
            // Evaluating the two functions one after the other is the reference that the single
            // composed function must match.
            const double want = outer.evaluate(inner.evaluate(d(x))).toDouble();
            EXPECT_DOUBLE_EQ(composed.evaluate(d(x)).toDouble(), want) << x;
        }
    }
    // Twice 2 * x + 10 is 4 * x + 30, still linear. After the reciprocal it becomes (10 * x + 2) /
    // x, with x in the denominator.
    EXPECT_TRUE(RationalFunction::compose(twiceAndTen, twiceAndTen).isLinear());
    EXPECT_FALSE(RationalFunction::compose(twiceAndTen, reciprocal).isLinear());
}

TEST_F(RationalFunctionStorage, TheLinearFormReadsBackWhatItWrote)
{
    // Absent values: the identity.
    RationalFunction read(d(5.0), d(6.0), d(7.0), d(8.0));
    // The object starts with 5, 6, 7 and 8, so a coefficient that the read failed to reset would
    // show.
    read.readObsidiaLinear(m_item);
    EXPECT_TRUE(read.isIdentity());

    const RationalFunction linear(i32(3), d(-2.5), d(0.0), d(1.0));
    linear.writeObsidiaLinear(m_item);
    EXPECT_EQ(storedDouble(VID_MULTIPLIER), 3.0);
    EXPECT_EQ(storedDouble(VID_OFFSET), -2.5);
    // The linear form stores just the multiplier and the offset. The denominator is implied as 1
    // when reading, so it must not appear in the item.
    EXPECT_FALSE(hasValue(VID_RATIONAL_D0));
    read.readObsidiaLinear(m_item);
    // The integer 3 was stored as a double and therefore comes back as one.
    EXPECT_EQ(read, RationalFunction(d(3.0), d(-2.5), d(0.0), d(1.0)));

    // A value of another width is not the multiplier.
    const float narrow = 9.0f;
    OB5_setValue(m_item, VID_MULTIPLIER, &narrow, sizeof narrow);
    // The 4-byte value is passed over and the multiplier falls back to 1, while the offset of -2.5
    // is still read. One unusable value does not reset the other.
    read.readObsidiaLinear(m_item);
    EXPECT_EQ(shown(read.a), "72:1.000000");
    EXPECT_EQ(shown(read.b), "72:-2.500000");
}

TEST_F(RationalFunctionStorage, TheFullFormReadsBackWhatItWrote)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN as the last coefficient shows that the storage passes on even values that do not compare
    // equal to themselves.
    const RationalFunction full(d(1.5), d(-4.0), d(0.125), d(nan));
    full.writeObsidia(m_item);
    EXPECT_EQ(storedDouble(VID_RATIONAL_N1), 1.5);
    EXPECT_EQ(storedDouble(VID_RATIONAL_N0), -4.0);
    EXPECT_EQ(storedDouble(VID_RATIONAL_D1), 0.125);
    EXPECT_TRUE(std::isnan(storedDouble(VID_RATIONAL_D0)));
    EXPECT_FALSE(hasValue(VID_RATIONAL_N2));
    EXPECT_FALSE(hasValue(VID_RATIONAL_D2));
    EXPECT_FALSE(hasValue(VID_MULTIPLIER));

    RationalFunction read;
    read.readObsidia(m_item);
    // Ordinary floating comparison would make this fail because of the NaN, so equality of
    // functions has to treat two such coefficients as the same.
    EXPECT_EQ(read, full);

    // Second-order values are ignored; a missing coefficient is the identity's.
    const double two = 2.0;
    OB5_setValue(m_item, VID_RATIONAL_N2, &two, sizeof two);
    OB5_deleteValue(m_item, VID_RATIONAL_D0);
    OB5_deleteValue(m_item, VID_RATIONAL_N1);
    // Each coefficient falls back on its own: the deleted N1 and D0 give a = 1 and d = 1, while b
    // and c keep their stored -4 and 0.125.
    read.readObsidia(m_item);
    EXPECT_EQ(read, RationalFunction(d(1.0), d(-4.0), d(0.125), d(1.0)));
}
