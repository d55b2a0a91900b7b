// What the operator instructions compute, and the built-in functions that work on a whole
// block at once: the element-wise mathematical functions and the conversions.
#pragma once

#include "maths/language/vlx_mathfunction.h"

#include <cstdint>

namespace vlx {

// The machine's routine for an operator code: the unary and binary operators (3 to 24), the
// operations with a real immediate (34 to 37) and the compound assignments (39 to 48); null
// for any other code.
MathRoutine operatorRoutine(std::int32_t code) noexcept;

// The standard library's functions keep their names in std; these are the handlers of the
// built-in rows of the same names.
namespace builtin {

bool sin(MathVM& machine);
bool cos(MathVM& machine);
bool tan(MathVM& machine);
bool asin(MathVM& machine);
bool acos(MathVM& machine);
bool atan(MathVM& machine);
bool sinh(MathVM& machine);
bool cosh(MathVM& machine);
bool tanh(MathVM& machine);
// pow(x, y): the operator **.
bool pow(MathVM& machine);
bool exp(MathVM& machine);
// log(x) and log10(x): base 10.
bool log10(MathVM& machine);
bool floor(MathVM& machine);
bool ceil(MathVM& machine);
// The fractional part, with the sign of the value.
bool frac(MathVM& machine);
bool sqr(MathVM& machine);
bool sqrt(MathVM& machine);
// int, uint, bool, real and raw: the machine's conversions of the argument block.
bool toInt(MathVM& machine);
bool toUInt(MathVM& machine);
bool toBool(MathVM& machine);
bool toReal(MathVM& machine);
bool toRaw(MathVM& machine);
// Halves away from zero; a zero result is +0.
bool round(MathVM& machine);
bool degToRad(MathVM& machine);
bool radToDeg(MathVM& machine);
// mod(x, y): the operator %.
bool mod(MathVM& machine);

} // namespace builtin

} // namespace vlx
