#include "logdata/vlx_rational.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

using vlx::Rational;
using vlx::RationalLinear;

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t TwoTo40 = std::int64_t{1} << 40;

const std::string GcdFailure = "gcd: x and y must be positive";
const std::string ReduceFailure = "Rational: Can't reduce terms";

// What a call throws: "runtime: ..." or "domain: ...", or "" when it returns.
template <class Call>
std::string failureOf(Call call)
{
    try {
        call();
    } catch (const std::domain_error& e) {
        return std::string("domain: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime: ") + e.what();
    }
    return {};
}

} // namespace

TEST(Rational, ProductsKeepTheirTermsUnreduced)
{
    struct Case { Rational a; Rational b; Rational product; } cases[] = {
        {{3, 4}, {4, 5}, {3, 5}},
        {{2, 3}, {5, 7}, {10, 21}},
        {{0, 7}, {9, 11}, {0, 1}},
        {{9, 11}, {0, 7}, {0, 1}},
        // One factor is one: the other unchanged.
        {{5, 5}, {9, 12}, {9, 12}},
        {{9, 12}, {-4, -4}, {9, 12}},
        // A numerator cancels the other denominator; the result is not brought to lowest terms.
        {{2, 3}, {3, 4}, {2, 4}},
        {{-6, 35}, {35, 9}, {-6, 9}},
        {{6, 7}, {5, 9}, {30, 63}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rational::multiply(c.a, c.b), c.product) << c.a.numerator << "/" << c.a.denominator << " x "
                                                             << c.b.numerator << "/" << c.b.denominator;
}

TEST(Rational, ProductsThatOverflowCancelAndThenApproximate)
{
    const auto value = [](const Rational& r) {
        return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
    };
    constexpr std::int64_t TwoTo20 = std::int64_t{1} << 20;
    constexpr std::int64_t TwoTo30 = std::int64_t{1} << 30;
    // Only the denominator overflows: the common factors of the numerator cancel, exactly.
    EXPECT_EQ(Rational::multiply({3, TwoTo40}, {TwoTo20, TwoTo40 + 1}), (Rational{3, TwoTo20 * (TwoTo40 + 1)}));
    // Only the numerator overflows: symmetrically.
    EXPECT_EQ(Rational::multiply({TwoTo40, 3}, {TwoTo40 + 1, TwoTo20}), (Rational{TwoTo20 * (TwoTo40 + 1), 3}));
    // Both overflow: the larger numerator and denominator cancel first, then the smaller ones.
    EXPECT_EQ(Rational::multiply({6 * TwoTo40, 35 * TwoTo40}, {10 * TwoTo40, 14 * TwoTo40}), (Rational{6, 49}));

    // Nothing cancels: the larger factor and the opposite term are halved until the product
    // fits, which approximates the value.
    const Rational numerators = Rational::multiply({TwoTo40 + 1, TwoTo30 + 7}, {TwoTo40 + 3, TwoTo30 + 9});
    const double exact = (0x1p40 + 1) / (0x1p30 + 7) * ((0x1p40 + 3) / (0x1p30 + 9));
    EXPECT_NEAR(value(numerators), exact, exact * 1e-5);
    const Rational denominators = Rational::multiply({TwoTo30 + 7, TwoTo40 + 1}, {TwoTo30 + 9, TwoTo40 + 3});
    EXPECT_NEAR(value(denominators), 1.0 / exact, 1e-5 / exact);
    const Rational both = Rational::multiply({TwoTo40 + 1, TwoTo40 + 3}, {TwoTo40 + 5, TwoTo40 + 7});
    EXPECT_NEAR(value(both), 1.0, 1e-5);
}

TEST(Rational, ProductsThatCannotBeReducedFail)
{
    struct Case { Rational a; Rational b; std::string failure; } cases[] = {
        // A term whose magnitude cannot be taken, a zero denominator, negative terms where both
        // products overflow.
        {{Min, 3}, {Max, 5}, "runtime: " + GcdFailure},
        {{TwoTo40 + 1, 0}, {TwoTo40 + 3, 5}, "runtime: " + GcdFailure},
        {{-(TwoTo40 + 1), TwoTo40 + 3}, {-(TwoTo40 + 5), TwoTo40 + 7}, "runtime: " + GcdFailure},
        // Only the numerator overflows and the denominator would have to be halved to 0.
        {{TwoTo40 + 1, 1}, {TwoTo40 + 3, 3}, "domain: " + ReduceFailure},
        // Only the denominator overflows and the numerator would have to be halved to 0: the
        // product is too small for 64-bit terms.
        {{1, TwoTo40 + 1}, {1, TwoTo40 + 3}, "domain: " + ReduceFailure},
        // Too large for 64-bit terms.
        {{Max, 3}, {Max - 2, 2}, "domain: " + ReduceFailure},
        {{TwoTo40 + 1, 3}, {TwoTo40 + 3, 5}, "domain: " + ReduceFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { Rational::multiply(c.a, c.b); }), c.failure)
            << c.a.numerator << "/" << c.a.denominator << " x " << c.b.numerator << "/" << c.b.denominator;
}

TEST(Rational, NormalizingGivesLowestTermsWithAPositiveDenominator)
{
    struct Case { Rational in; Rational out; } cases[] = {
        {{6, -4}, {-3, 2}},
        {{-6, -4}, {3, 2}},
        {{12, 18}, {2, 3}},
        {{0, 0}, {0, 0}},
        {{0, -5}, {0, -5}},
        {{Max, Max}, {1, 1}},
    };
    for (Case c : cases) {
        c.in.normalize();
        EXPECT_EQ(c.in, c.out) << c.out.numerator << "/" << c.out.denominator;
    }
    for (Rational bad : {Rational{1, 0}, Rational{Min, 1}, Rational{-1, Min}, Rational{1, Min}}) {
        EXPECT_EQ(failureOf([&] { bad.normalize(); }), "runtime: " + GcdFailure)
            << bad.numerator << "/" << bad.denominator;
    }
}

TEST(RationalLinear, MapsRawCountsToTruncatedTimes)
{
    struct Case { RationalLinear map; std::int64_t raw; std::int64_t time; } cases[] = {
        {{{1, 3}, {0, 1}}, 10, 3},
        {{{1, 3}, {1, 2}}, 1, 0},
        {{{1, 3}, {1, 2}}, 2, 1},
        {{{-1, 3}, {0, 1}}, 10, -3},
        // Microsecond counts to nanoseconds from an offset of 5 s.
        {{{1000, 1}, {5000000000, 1}}, 250, 5000250000},
        {{{0, 1}, {7, 2}}, 99, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map.apply(c.raw), c.time) << c.raw;

    EXPECT_EQ(failureOf([] { RationalLinear{{1, 3}, {1, 0}}.apply(1); }), "runtime: " + GcdFailure);
    EXPECT_EQ(failureOf([] { RationalLinear{{1, -3}, {1, 2}}.apply(1); }), "runtime: " + GcdFailure);
    // A common denominator or a sum beyond 64 bits cannot be reduced either.
    EXPECT_EQ(failureOf([] { RationalLinear{{1, Max}, {1, Max - 1}}.apply(1); }), "domain: " + ReduceFailure);
    EXPECT_EQ(failureOf([] { RationalLinear{{Max, 1}, {Max, 1}}.apply(1); }), "domain: " + ReduceFailure);
}

TEST(Rational, LcmDividesFirst)
{
    EXPECT_EQ(vlx::lcm(4, 6), 12);
    EXPECT_EQ(vlx::lcm(1000000000, 3), 3000000000);
    EXPECT_EQ(vlx::lcm(Max, Max), Max);
    EXPECT_EQ(vlx::lcm(std::int64_t{1} << 62, std::int64_t{1} << 40), std::int64_t{1} << 62);
    EXPECT_THROW((void)vlx::lcm(Max, Max - 1), std::overflow_error);
    for (const auto& [x, y] : {std::pair<std::int64_t, std::int64_t>{0, 3}, {3, 0}, {-2, 4}, {4, -2}, {Min, 1}}) {
        for (const bool isLcm : {false, true}) {
            try {
                (void)(isLcm ? vlx::lcm(x, y) : vlx::gcd(x, y));
                ADD_FAILURE() << x << " " << y;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "gcd: x and y must be positive");
            }
        }
    }
}
