#include "logdata/vlx_rational.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vlx {

namespace {

constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void cannotReduce()
{
    throw std::domain_error("Rational: Can't reduce terms");
}

bool overflows(std::int64_t x, std::int64_t y)
{
    std::int64_t product = 0;
    return __builtin_mul_overflow(x, y, &product);
}

// |v|, or 0 (which gcd refuses) when |v| is not representable.
std::int64_t magnitude(std::int64_t v)
{
    return v == Lowest ? 0 : (v < 0 ? -v : v);
}

// Two's complement negation; the most negative value stays as it is for the checks after it.
std::int64_t negated(std::int64_t v)
{
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v));
}

void cancel(std::int64_t& x, std::int64_t& y, std::int64_t divisor)
{
    x /= divisor;
    y /= divisor;
}

// Halves a term that is not about to become 0; past that the product cannot be approximated.
void halveOrFail(std::int64_t& term)
{
    if (term > 1 || term < -1)
        term /= 2;
    else
        cannotReduce();
}

// The smaller stays, the larger is halved.
void shrinkPair(std::int64_t& x, std::int64_t& y)
{
    const std::int64_t smaller = std::min(x, y);
    const std::int64_t larger = std::max(x, y);
    x = smaller;
    y = larger / 2;
}

// The terms of a product that cannot keep every bit: the denominator factors (or, with
// numerator set, the numerator factors) are shrunk together with the single opposite term.
Rational shrinkOneSide(std::int64_t x, std::int64_t y, std::int64_t opposite, bool numerator)
{
    while (overflows(x, y)) {
        shrinkPair(x, y);
        halveOrFail(opposite);
    }
    const Rational result = numerator ? Rational{x * y, opposite} : Rational{opposite, x * y};
    if (result.denominator == 0)
        cannotReduce();
    return result;
}

// Both products overflow, all four terms positive: while x × y overflows, x and y shrink
// together with the larger opposite term, or the smaller one when the larger is down to 1.
void shrinkBothSides(std::int64_t& x, std::int64_t& y, std::int64_t& larger, std::int64_t& smaller)
{
    while (overflows(x, y)) {
        shrinkPair(x, y);
        if (larger > 1)
            larger /= 2;
        else if (smaller > 1)
            smaller /= 2;
        else
            cannotReduce();
    }
}

} // namespace

std::int64_t gcd(std::int64_t x, std::int64_t y)
{
    if (x <= 0 || y <= 0)
        throw std::runtime_error("gcd: x and y must be positive");
    while (y != 0) {
        const std::int64_t rest = x % y;
        x = y;
        y = rest;
    }
    return x;
}

std::int64_t lcm(std::int64_t x, std::int64_t y)
{
    const std::int64_t divisor = gcd(x, y);
    std::int64_t multiple = 0;
    if (__builtin_mul_overflow(x, y / divisor, &multiple))
        throw std::overflow_error("lcm: result does not fit 64 bits");
    return multiple;
}

Rational Rational::multiply(const Rational& a, const Rational& b)
{
    std::int64_t an = a.numerator;
    std::int64_t ad = a.denominator;
    std::int64_t bn = b.numerator;
    std::int64_t bd = b.denominator;
    if (an == 0 || bn == 0)
        return {0, 1};
    if (an == ad)
        return b;
    if (bn == bd)
        return a;
    if (an == bd)
        return {bn, ad};
    if (bn == ad)
        return {an, bd};

    const bool numeratorOverflows = overflows(an, bn);
    const bool denominatorOverflows = overflows(ad, bd);
    if (!numeratorOverflows && !denominatorOverflows)
        return {an * bn, ad * bd};

    if (!numeratorOverflows) {
        std::int64_t n = an * bn;
        cancel(ad, n, gcd(magnitude(ad), magnitude(n)));
        cancel(bd, n, gcd(magnitude(bd), magnitude(n)));
        return shrinkOneSide(ad, bd, n, false);
    }
    if (!denominatorOverflows) {
        std::int64_t d = ad * bd;
        cancel(an, d, gcd(magnitude(d), magnitude(an)));
        cancel(bn, d, gcd(magnitude(bn), magnitude(d)));
        return shrinkOneSide(an, bn, d, true);
    }

    std::int64_t x = std::min(an, bn);
    std::int64_t y = std::max(an, bn);
    std::int64_t u = std::min(ad, bd);
    std::int64_t v = std::max(ad, bd);
    cancel(y, v, gcd(y, v));
    cancel(x, u, gcd(x, u));
    shrinkBothSides(x, y, v, u);
    shrinkBothSides(u, v, y, x);
    if (u == 0 || v == 0)
        cannotReduce();
    return {x * y, u * v};
}

void Rational::normalize()
{
    if (numerator == 0)
        return;
    if (denominator < 0) {
        numerator = negated(numerator);
        denominator = negated(denominator);
    }
    if (numerator == Lowest || denominator == 0)
        throw std::runtime_error("gcd: x and y must be positive");
    const std::int64_t divisor = gcd(magnitude(numerator), denominator);
    numerator /= divisor;
    denominator /= divisor;
}

std::int64_t RationalLinear::apply(std::int64_t raw) const
{
    const Rational product = Rational::multiply(scale, {raw, 1});
    const std::int64_t divisor = gcd(product.denominator, offset.denominator);
    std::int64_t common = 0;
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(product.denominator / divisor, offset.denominator, &common) ||
        __builtin_mul_overflow(common / offset.denominator, offset.numerator, &left) ||
        __builtin_mul_overflow(common / product.denominator, product.numerator, &right) ||
        __builtin_add_overflow(left, right, &sum))
        cannotReduce();
    Rational time{sum, common};
    time.normalize();
    return time.numerator / time.denominator;
}

} // namespace vlx
