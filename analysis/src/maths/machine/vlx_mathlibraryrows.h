// The handlers of the built-in functions that need more than one element-wise expression:
// absolute value and signs, the inverse hyperbolic functions, logarithms, the functions of any
// number of arguments, the bit and raw-value functions, the conditional, geodetic distances,
// noise and the acceleration-sensor corrections.
#pragma once

#include <cstdint>

namespace vlx {

class MathVM;

namespace builtin {

// Keeps the kind: an integer's magnitude (the smallest integer stays as it is), a real with its
// sign bit cleared, an unsigned value unchanged.
bool abs(MathVM& machine);
bool atan2(MathVM& machine);
// Outside their domains (and for NaN) these throw "Invalid value passed to asinh function"
// and the like; at their poles and at infinity they give the infinity of the right sign.
bool asinh(MathVM& machine);
bool acosh(MathVM& machine);
bool atanh(MathVM& machine);
bool ln(MathVM& machine);
// The position of the highest set bit of the raw value; 0 for 0.
bool log2(MathVM& machine);
// An integer -1, 0 or 1; unsigned for an unsigned argument; 0 for NaN.
bool sgn(MathVM& machine);
bool isValid(MathVM& machine);
bool invalid(MathVM& machine);
bool rational1(MathVM& machine);
bool near(MathVM& machine);
bool notNear(MathVM& machine);
bool clamp(MathVM& machine);

// Any number of arguments, folded from the last to the first; 0.0 without arguments.
bool max(MathVM& machine);
bool min(MathVM& machine);
bool avg(MathVM& machine);
bool avgNonzero(MathVM& machine);

// Bit counts above 32 wrap: the masks are 32 bits wide.
bool mask(MathVM& machine);
bool maskShifted(MathVM& machine);
bool combine(MathVM& machine);
bool combine8(MathVM& machine);
bool combine16(MathVM& machine);
bool combine16Float32(MathVM& machine);
bool reinterpretFloat32(MathVM& machine);
bool reinterpretFloat64(MathVM& machine);
bool reinterpretInt(MathVM& machine);
bool reinterpretUInt(MathVM& machine);
bool complement(MathVM& machine);
bool eswap16(MathVM& machine);
bool eswap32(MathVM& machine);
bool eswap64(MathVM& machine);
bool bitrev8(MathVM& machine);
bool bitrev16(MathVM& machine);
bool bitrev32(MathVM& machine);
bool bitrev64(MathVM& machine);

// Copies the selected slot whole, so a reference stays a reference.
bool conditional(MathVM& machine);

// Great-circle distance in metres on a sphere of radius 6371072 m; angles in radians.
bool gpsHaversineMetres(MathVM& machine);
// The distance from the previous sample's point, 0 where it exceeds the limit.
bool gpsHaversineDelta(MathVM& machine);

bool noise(MathVM& machine);
bool noiseGaussian(MathVM& machine);

bool gCorrectX(MathVM& machine);
bool gCorrectY(MathVM& machine);
bool gCorrectZ(MathVM& machine);

// The parser makes layer instructions instead of calls; a call throws "Unhandled Instruction.".
bool layer(MathVM& machine);

} // namespace builtin

// The 32-bit mask of n bits: n from 1 to 32 gives the n low bits, 0 gives all 32 and 33 one.
std::uint32_t mask32(std::uint32_t bits) noexcept;
// The integer hash of the noise functions.
std::uint32_t noiseHash(std::uint32_t seed) noexcept;
// The distance in metres between two points given in radians.
double haversineMetres(double lat1, double lon1, double lat2, double lon2) noexcept;

} // namespace vlx
