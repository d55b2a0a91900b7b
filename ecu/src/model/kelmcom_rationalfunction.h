// RationalFunction: the first-order rational conversion y = (a·x + b) / (c·x + d) of a
// definition's values and of logged sensors, with its inverse, composition and its two storage
// forms on an item of the storage engine.
#pragma once

#include "data/kelm_numbervalue.h"

#include <obsidia5/obsidia5.h>

namespace kelmcom {

class RationalFunction
{
public:
    // The identity: the float64 values 1.0, 0.0, 0.0 and 1.0.
    RationalFunction();
    RationalFunction(kelm::NumberValue a, kelm::NumberValue b, kelm::NumberValue c, kelm::NumberValue d);
    // multiplier · x + offset.
    static RationalFunction linear(kelm::NumberValue multiplier, kelm::NumberValue offset);

    // In the coefficients' own number kinds: integer coefficients on an integer give an
    // integer. A denominator equal to 0 gives float64 +infinity; one equal to 1 returns the
    // numerator as it is, without a division.
    kelm::NumberValue evaluate(const kelm::NumberValue& x) const;
    // The x that evaluate maps to y: (d·y − b) / (a − c·y), with the same two rules.
    kelm::NumberValue evaluateInverse(const kelm::NumberValue& y) const;

    // a = 1, b = c = 0 and d = 1, whatever their kinds.
    bool isIdentity() const;
    // c = 0 and d = 1.
    bool isLinear() const;

    // The map outer(inner(x)); either operand the identity gives the other unchanged.
    static RationalFunction compose(const RationalFunction& outer, const RationalFunction& inner);

    // The linear form: VID_MULTIPLIER as a, VID_OFFSET as b, 8-byte doubles, an absent or
    // wrongly sized value reading as 1.0 and 0.0; c and d read as 0.0 and 1.0. Writing puts a
    // and b as doubles and leaves c and d out.
    void readObsidiaLinear(OB5_Item item);
    void writeObsidiaLinear(OB5_Item item) const;
    // The full form: VID_RATIONAL_N1 as a, VID_RATIONAL_N0 as b, VID_RATIONAL_D1 as c and
    // VID_RATIONAL_D0 as d, 8-byte doubles, an absent or wrongly sized value reading as the
    // identity's coefficient. The second-order values are never written and are ignored.
    void readObsidia(OB5_Item item);
    void writeObsidia(OB5_Item item) const;

    // The same kinds and payloads (a NaN coefficient equals itself).
    bool operator==(const RationalFunction& other) const;

    kelm::NumberValue a;
    kelm::NumberValue b;
    kelm::NumberValue c;
    kelm::NumberValue d;
};

} // namespace kelmcom
