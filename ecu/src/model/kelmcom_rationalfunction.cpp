#include "model/kelmcom_rationalfunction.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <cstdint>
#include <limits>
#include <utility>

using kelm::NumberValue;

namespace kelmcom {

namespace {

// Functions, not objects: other translation units' static objects may be made before ours.
NumberValue zero()
{
    return NumberValue::fromDouble(0.0);
}

NumberValue one()
{
    return NumberValue::fromDouble(1.0);
}

// Comparisons across kinds go through NumberValue: an integer 1 equals the float64 1.0.
NumberValue quotient(const NumberValue& numerator, const NumberValue& denominator)
{
    if (denominator == zero())
        return NumberValue::fromDouble(std::numeric_limits<double>::infinity());
    if (denominator == one())
        return numerator;
    return numerator / denominator;
}

double storedDouble(OB5_Item item, std::uint16_t vid, double absent)
{
    double value = absent;
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return absent;
    return value;
}

void storeDouble(OB5_Item item, std::uint16_t vid, const NumberValue& value)
{
    const double stored = value.toDouble();
    OB5_setValue(item, vid, &stored, sizeof stored);
}

bool same(const NumberValue& x, const NumberValue& y)
{
    return x.type() == y.type() && x.payload() == y.payload();
}

} // namespace

RationalFunction::RationalFunction() : a(one()), b(zero()), c(zero()), d(one())
{
}

RationalFunction::RationalFunction(NumberValue ca, NumberValue cb, NumberValue cc, NumberValue cd)
    : a(std::move(ca)), b(std::move(cb)), c(std::move(cc)), d(std::move(cd))
{
}

RationalFunction RationalFunction::linear(NumberValue multiplier, NumberValue offset)
{
    return {std::move(multiplier), std::move(offset), zero(), one()};
}

NumberValue RationalFunction::evaluate(const NumberValue& x) const
{
    return quotient(a * x + b, c * x + d);
}

NumberValue RationalFunction::evaluateInverse(const NumberValue& y) const
{
    return quotient(d * y - b, a - c * y);
}

bool RationalFunction::isIdentity() const
{
    return a == one() && b == zero() && c == zero() && d == one();
}

bool RationalFunction::isLinear() const
{
    return c == zero() && d == one();
}

RationalFunction RationalFunction::compose(const RationalFunction& outer, const RationalFunction& inner)
{
    if (outer.isIdentity())
        return inner;
    if (inner.isIdentity())
        return outer;
    // outer(inner(x)) with inner = (p·x + q) / (r·x + s): multiplying through by r·x + s gives
    // ((a·p + b·r)·x + (a·q + b·s)) / ((c·p + d·r)·x + (c·q + d·s)).
    return {outer.a * inner.a + outer.b * inner.c, outer.a * inner.b + outer.b * inner.d,
            outer.c * inner.a + outer.d * inner.c, outer.c * inner.b + outer.d * inner.d};
}

void RationalFunction::readObsidiaLinear(OB5_Item item)
{
    a = NumberValue::fromDouble(storedDouble(item, VID_MULTIPLIER, 1.0));
    b = NumberValue::fromDouble(storedDouble(item, VID_OFFSET, 0.0));
    c = zero();
    d = one();
}

void RationalFunction::writeObsidiaLinear(OB5_Item item) const
{
    storeDouble(item, VID_MULTIPLIER, a);
    storeDouble(item, VID_OFFSET, b);
}

void RationalFunction::readObsidia(OB5_Item item)
{
    a = NumberValue::fromDouble(storedDouble(item, VID_RATIONAL_N1, 1.0));
    b = NumberValue::fromDouble(storedDouble(item, VID_RATIONAL_N0, 0.0));
    c = NumberValue::fromDouble(storedDouble(item, VID_RATIONAL_D1, 0.0));
    d = NumberValue::fromDouble(storedDouble(item, VID_RATIONAL_D0, 1.0));
}

void RationalFunction::writeObsidia(OB5_Item item) const
{
    storeDouble(item, VID_RATIONAL_N1, a);
    storeDouble(item, VID_RATIONAL_N0, b);
    storeDouble(item, VID_RATIONAL_D1, c);
    storeDouble(item, VID_RATIONAL_D0, d);
}

bool RationalFunction::operator==(const RationalFunction& other) const
{
    return same(a, other.a) && same(b, other.b) && same(c, other.c) && same(d, other.d);
}

} // namespace kelmcom
