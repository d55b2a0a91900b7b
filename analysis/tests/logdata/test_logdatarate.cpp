/*
 * Exercises RateSpec, a kind with a period stored as value over unitsPerSecond, and the functions
 * rateText and ToTimestampChecked, which take a period as a Rational. The tests go from
 * construction through text, equality, order and conversion, largely as tables of cases walked by
 * one loop. Terms at the ends of the 64-bit range come back in several of them, because a plain
 * product of two such terms overflows and a quotient taken as a double loses the last digits. The
 * tests share no state.
 */
#include "logdata/vlx_logdatarate.h"

#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

using vlx::Rational;
using vlx::RateSpec;

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Fills the fields directly, so zero, negative and extreme terms arrive as given with the kind
// Fixed. The from functions would not do for this: they turn a period of 0 into Off.
RateSpec fixed(std::int64_t value, std::int64_t units)
{
    return {RateSpec::Fixed, value, units};
}

} // namespace

TEST(RateSpec, ZeroPeriodIsOff)
{
    // The numerator alone decides: {0, 7} has a denominator that none of the other three uses and
    // is Off as well.
    for (const RateSpec& rate : {RateSpec::fromNanoseconds(0), RateSpec::fromMilliseconds(0),
                                 RateSpec::fromMicroseconds(0), RateSpec::fromPeriod({0, 7})}) {
        EXPECT_EQ(rate.kind, RateSpec::Off);
        EXPECT_EQ(rate.text(), L"OFF");
        // Off gives 0, unlike Burst and Constant, for which toHertz gives -1.
        EXPECT_EQ(rate.toHertz(), 0.0);
    }
}

TEST(RateSpec, ConstructionsKeepTheirUnits)
{
    // Terms are stored unreduced: 250 ns stays 250/1000000000 and does not become 1/4000000. A
    // negative period passes through too, and the kinds without a period carry 1/1, which equality
    // relies on later.
    struct Case { RateSpec rate; std::uint8_t kind; std::int64_t value; std::int64_t units; } cases[] = {
        {RateSpec::fromNanoseconds(250), RateSpec::Fixed, 250, 1000000000},
        {RateSpec::fromMilliseconds(-10), RateSpec::Fixed, -10, 1000},
        {RateSpec::fromMicroseconds(500), RateSpec::Fixed, 500, 1000000},
        {RateSpec::fromPeriod({2, 3}), RateSpec::Fixed, 2, 3},
        {RateSpec::ofKind(RateSpec::Variable), RateSpec::Variable, 1, 1},
        {RateSpec::undefined(), RateSpec::Undefined, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rate.kind, c.kind);
        EXPECT_EQ(c.rate.value, c.value);
        EXPECT_EQ(c.rate.unitsPerSecond, c.units);
    }
}

TEST(RateSpec, Texts)
{
    // The size of the period picks the unit: 10/1000 s is 100 Hz, while 90/1 s is 1.5 min. Numbers
    // show six significant digits, so 1000000000/3 Hz reads 333.333 MHz. GHz and min are the last
    // steps, which is why the extreme terms end in an exponent. A kind such as 7 gives Invalid
    // whatever its terms are, whereas a known kind with a bad period gives Invalid Rate.
    struct Case { RateSpec rate; const wchar_t* want; } cases[] = {
        {fixed(10, 1000), L"100 Hz"},
        {fixed(1, 3), L"3 Hz"},
        {fixed(1, 3000), L"3 KHz"},
        {fixed(90, 1), L"1.5 min"},
        {fixed(2, 1), L"2 s"},
        {fixed(1, 1), L"1 s"},
        {fixed(1, 1000), L"1 KHz"},
        {fixed(1, 1000000), L"1 MHz"},
        {fixed(3, 1000000000), L"333.333 MHz"},
        {fixed(1, 1000000000), L"1 GHz"},
        {fixed(1, 4000000000), L"4 GHz"},
        {fixed(7, 7000), L"1 KHz"},
        {fixed(120, 1), L"2 min"},
        {fixed(59, 1), L"59 s"},
        {{RateSpec::FixedOther, 10, 1000}, L"100 Hz"},
        {{RateSpec::Burst, 10, 1000}, L"Burst: 100 Hz"},
        {{7, 10, 1000}, L"Invalid"},
        {{250, 10, 1000}, L"Invalid"},
        {RateSpec::ofKind(RateSpec::Constant), L"Constant"},
        {RateSpec::undefined(), L"Undefined"},
        {RateSpec::ofKind(RateSpec::Variable), L"Variable"},
        {fixed(1, 0), L"Invalid Rate"},
        {fixed(-1, 100), L"Invalid Rate"},
        {fixed(1, -100), L"Invalid Rate"},
        {fixed(0, 100), L"0 Hz"},
        {fixed(Max, 1), L"1.53723e+17 min"},
        {fixed(1, Max), L"9.22337e+09 GHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rate.text(), c.want) << int(c.rate.kind) << " " << c.rate.value << "/" << c.rate.unitsPerSecond;
    // Min has no positive counterpart in 64 bits, so it is tried in both places of the fraction.
    EXPECT_EQ(vlx::rateText({Min, 1}), L"Invalid Rate");
    EXPECT_EQ(vlx::rateText({1, Min}), L"Invalid Rate");
}

TEST(RateSpec, EqualityIsExactForEveryKind)
{
    EXPECT_EQ(fixed(10, 1000), fixed(1, 100));
    // The cross products are 1000000000 and 999999999, so a third rounded to nanoseconds is not a
    // third.
    EXPECT_FALSE(fixed(1, 3) == fixed(333333333, 1000000000));
    EXPECT_FALSE(fixed(1, 100) == (RateSpec{RateSpec::Burst, 1, 100}));
    // Kinds without a fixed rate compare their terms as well: 2/2 matches the 1/1 that ofKind
    // stores, 2/3 does not.
    EXPECT_EQ((RateSpec{RateSpec::Variable, 2, 2}), RateSpec::ofKind(RateSpec::Variable));
    EXPECT_FALSE((RateSpec{RateSpec::Variable, 2, 3}) == RateSpec::ofKind(RateSpec::Variable));
    // Terms whose cross products need more than 64 bits.
    EXPECT_EQ(fixed(Max, Max), fixed(1, 1));
    // The cross products Max * (Max - 2) and (Max - 1) * (Max - 1) differ by exactly 1, which is
    // lost in doubles and overflows in 64 bits.
    EXPECT_FALSE(fixed(Max, Max - 1) == fixed(Max - 1, Max - 2));
}

// Rates come from log files, whose terms may be anything: a zero denominator makes the cross
// products 0 whatever the numerators, so such a period must equal only the very same terms.
TEST(RateSpec, ZeroDenominatorsEqualOnlyTheSameTerms)
{
    // Take 0/0 against 1/100: the products are 0 * 100 and 1 * 0, equal although the periods are
    // not. The last two rows have products that agree with their signs, 1 * 6 and -2 * -3 in the
    // first of them.
    struct Case { RateSpec a; RateSpec b; bool equal; } cases[] = {
        {fixed(0, 0), fixed(1, 100), false},
        {fixed(1, 100), fixed(0, 0), false},
        {fixed(3, 0), fixed(5, 0), false},
        {fixed(3, 0), fixed(0, 7), false},
        {{RateSpec::Variable, 0, 0}, RateSpec::ofKind(RateSpec::Variable), false},
        {{RateSpec::Burst, 4, 0}, {RateSpec::Burst, 4, 0}, true},
        {fixed(0, 0), fixed(0, 0), true},
        // Other denominators keep the exact rule, signs included.
        {fixed(1, -3), fixed(-2, 6), true},
        {fixed(0, 5), fixed(0, -9), true},
    };
    // Both directions are checked, since a special case for a zero denominator could look at one
    // side alone.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.value << "/" << c.a.unitsPerSecond << " " << c.b.value << "/" << c.b.unitsPerSecond;
        EXPECT_EQ(c.b == c.a, c.equal) << c.a.value << "/" << c.a.unitsPerSecond << " " << c.b.value << "/" << c.b.unitsPerSecond;
    }
    // Equal denominators compare the values, so the order tells them apart.
    EXPECT_LT(fixed(3, 0), fixed(5, 0));
    EXPECT_FALSE(fixed(5, 0) < fixed(3, 0));
    EXPECT_EQ(RateSpec::min(fixed(5, 0), fixed(3, 0)), fixed(3, 0));
}

TEST(RateSpec, OrderPicksTheFastest)
{
    const RateSpec variable = RateSpec::ofKind(RateSpec::Variable);
    const RateSpec constant = RateSpec::ofKind(RateSpec::Constant);
    const RateSpec off = RateSpec::ofKind(RateSpec::Off);
    const RateSpec undefined = RateSpec::undefined();
    const RateSpec invalid = RateSpec::ofKind(7);

    // Less means a shorter period, so min yields the faster rate.
    EXPECT_LT(fixed(1, 100), fixed(1, 10));
    EXPECT_FALSE(fixed(1, 10) < fixed(1, 100));
    EXPECT_LT(fixed(1, 3), fixed(34, 100));
    EXPECT_LT(fixed(5, 1000), fixed(6, 1000));
    EXPECT_FALSE(fixed(10, 1000) < fixed(1, 100));
    // Again two cross products one apart, now for the order.
    EXPECT_LT(fixed(Max - 2, Max - 1), fixed(Max - 1, Max));
    EXPECT_LT((RateSpec{RateSpec::Burst, 1, 1}), variable);

    // Fixed rates come first by period, then variable, constant, off and undefined. Testing the
    // neighbours in both directions shows that the order is strict.
    const RateSpec chain[] = {fixed(1, 1000), fixed(1, 1), variable, constant, off, undefined};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        EXPECT_LT(chain[i], chain[i + 1]) << i;
        EXPECT_FALSE(chain[i + 1] < chain[i]) << i;
    }
    EXPECT_FALSE(undefined < invalid);
    EXPECT_FALSE(invalid < undefined);
    // A period of 0 is no fixed rate.
    EXPECT_LT(variable, fixed(0, 1));
    // The terms of a variable rate do not count for the order, although equality looks at them.
    EXPECT_FALSE(variable < (RateSpec{RateSpec::Variable, 2, 1}));

    EXPECT_EQ(RateSpec::min(fixed(1, 10), fixed(1, 100)), fixed(1, 100));
    EXPECT_EQ(RateSpec::min(variable, fixed(1, 10)), fixed(1, 10));
    EXPECT_EQ(RateSpec::min(constant, off).kind, RateSpec::Constant);
    // Neither is less: the second.
    EXPECT_EQ(RateSpec::min(undefined, invalid).kind, 7);
}

TEST(RateSpec, NanosecondsAndHertz)
{
    // The division drops the remainder: 1000000000/3 becomes 333333333. A kind without a fixed
    // period gives 0.
    EXPECT_EQ(fixed(1, 3).toNanoseconds(), 333333333);
    EXPECT_EQ(fixed(10, 1000).toNanoseconds(), 10000000);
    EXPECT_EQ(fixed(3, 3000000000).toNanoseconds(), 1);
    EXPECT_EQ(RateSpec::ofKind(RateSpec::Variable).toNanoseconds(), 0);

    EXPECT_DOUBLE_EQ(fixed(10, 1000).toHertz(), 100.0);
    // Two negative terms cancel and are accepted here, even Min over Min. The text calls 1/-100
    // and -1/100 invalid, and toHertz throws for such mixed signs.
    EXPECT_DOUBLE_EQ(fixed(-1, -3).toHertz(), 3.0);
    EXPECT_DOUBLE_EQ(fixed(Min, Min).toHertz(), 1.0);
    EXPECT_EQ((RateSpec{RateSpec::Burst, 10, 1000}).toHertz(), -1.0);
    EXPECT_EQ(RateSpec::ofKind(RateSpec::Constant).toHertz(), -1.0);
    for (const RateSpec& bad : {fixed(0, 1), fixed(-1, 10), fixed(1, 0), fixed(1, -10), fixed(Min, 1)}) {
        try {
            (void)bad.toHertz();
            ADD_FAILURE() << bad.value << "/" << bad.unitsPerSecond;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "Invalid rational for fixed rate type");
        }
    }
}

TEST(TimeValue, CheckedConversionOfSeconds)
{
    // The seconds times 1000000000 must come out whole: 3/2 gives 1500000000. With Max over
    // 1000000000 the result fits in 64 bits although the product on the way to it does not.
    struct Case { Rational seconds; std::int64_t want; } cases[] = {
        {{3, 2}, 1500000000},
        {{7, 1000000000}, 7},
        {{-6, 3000000000}, -2},
        {{5, -1}, -5000000000},
        {{-9, -3}, 3000000000},
        {{3, 1500000000}, 2},
        {{0, 17}, 0},
        {{Max, 1000000000}, Max},
        {{Min, 1000000000}, Min},
        {{Min, Min}, 1000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::ToTimestampChecked(c.seconds).nanoseconds, c.want) << c.seconds.numerator << "/" << c.seconds.denominator;

    // A third of a second and half a nanosecond leave a remainder, 1/0 has no value, and Max, Min
    // and Min over -1 leave the range.
    const Rational inexact[] = {{1, 3}, {1, 0}, {1, 2000000000}, {Max, 1}, {Min, 1}, {Min, -1}, {1, Min}};
    for (const Rational& seconds : inexact) {
        try {
            (void)vlx::ToTimestampChecked(seconds);
            ADD_FAILURE() << seconds.numerator << "/" << seconds.denominator;
        } catch (const kelm::narrow_cast_error& e) {
            // The whole text is compared, signature included, so rewording it breaks this test
            // even if the exception type stays.
            EXPECT_STREQ(e.what(), "class vlx::TimeValue<__int64,struct vlx::SIPrefix::Nano> __cdecl "
                                   "vlx::ToTimestampChecked(const struct kelm::Rational<__int64> &) failed");
        }
    }
}

// The thresholds of the rate text's steps, and terms at the ends of 64 bits.
TEST(RateSpec, RateTextAtItsThresholds)
{
    // The unit is chosen before rounding: 1/999999999 s stays in the MHz step and only then rounds
    // to 1000 MHz. Likewise 3599/60 s is 59.9833 s, just short of the minute.
    struct Case { Rational period; const wchar_t* want; } cases[] = {
        {{60, 1}, L"1 min"},
        {{3599, 60}, L"59.9833 s"},
        {{1, 1}, L"1 s"},
        {{999, 1000}, L"1.001 Hz"},
        {{10001, 10000000}, L"999.9 Hz"},
        {{1, 999999999}, L"1000 MHz"},
        {{1, 1000000001}, L"1 GHz"},
        {{Max, Max}, L"1 s"},
        // As a double the quotient is 1: seconds.
        {{Max - 1, Max}, L"1 s"},
        {{Max, Max - 1}, L"1 s"},
        {{1, -1}, L"Invalid Rate"},
        {{0, -1}, L"Invalid Rate"},
        {{0, Max}, L"0 Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::rateText(c.period), c.want) << c.period.numerator << "/" << c.period.denominator;
    // Burst keeps its prefix in front of the invalid text.
    EXPECT_EQ((RateSpec{RateSpec::Burst, 1, 0}).text(), L"Burst: Invalid Rate");
    EXPECT_EQ((RateSpec{RateSpec::FixedOther, Min, 1}).text(), L"Invalid Rate");
    EXPECT_EQ(RateSpec::fromMilliseconds(std::numeric_limits<std::int32_t>::min()).text(), L"Invalid Rate");
    // 2147483647 microseconds are about 2147.48 s, and divided by 60 that is 35.7914 min.
    EXPECT_EQ(RateSpec::fromMicroseconds(std::numeric_limits<std::int32_t>::max()).text(), L"35.7914 min");
}
