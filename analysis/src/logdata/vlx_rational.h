// Rational numbers with 64-bit terms, as log files keep their time scales: the product that
// keeps its terms within 64 bits, lowest terms, and the linear map of raw time counts to times.
#pragma once

#include <cstdint>

namespace vlx {

// The failures are the standard library's, not kelm::Exception: std::runtime_error "gcd: x and
// y must be positive" for a term that is zero, negative where it must be positive, or the
// most negative value; std::domain_error "Rational: Can't reduce terms" when a result cannot
// be brought within 64 bits.
struct Rational
{
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    // a × b, cancelling and, when it must, approximating by halving terms so that they stay
    // within 64 bits. Exact products are not brought to lowest terms: 2/3 × 3/4 is 2/4.
    static Rational multiply(const Rational& a, const Rational& b);

    // To lowest terms with a positive denominator; 0/d is left as it is. Throws the gcd error
    // for a zero denominator or the most negative numerator.
    void normalize();

    bool operator==(const Rational&) const = default;
};

// Euclid's algorithm; both must be positive.
std::int64_t gcd(std::int64_t x, std::int64_t y);
// x × (y / gcd(x, y)): the division first, so the product of the arguments is never formed.
// Both must be positive (the gcd error); std::overflow_error "lcm: result does not fit 64 bits"
// when the multiple itself does not.
std::int64_t lcm(std::int64_t x, std::int64_t y);

// time = scale × raw + offset, truncated toward zero.
struct RationalLinear
{
    Rational scale;
    Rational offset;

    // Throws the errors of Rational, and "Rational: Can't reduce terms" when the common
    // denominator or the sum does not fit 64 bits.
    std::int64_t apply(std::int64_t raw) const;
};

} // namespace vlx
