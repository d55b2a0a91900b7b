/*
 * Runs the built-in functions of the maths machine over a whole block of slots per call. Arguments
 * lie on the machine's stack with the last one on top; a function usually writes its result over
 * the first argument's block and pops the rest, so one block is left. When the argument blocks are
 * plain, loops run straight over their lanes; otherwise the slotwise twin handles tagged values
 * one at a time, and a change to one form has to be made in the other. Shared helpers do the
 * casting, looping and popping around a per-slot formula. Only gpsHaversineDelta keeps state
 * between batches.
 */
#include "maths/machine/vlx_mathlibraryrows.h"

#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathfilters.h"
#include "maths/machine/vlx_mathmachine.h"
#include "maths/machine/vlx_rotation.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/acosh.hpp>
#include <boost/math/special_functions/asinh.hpp>
#include <boost/math/special_functions/atanh.hpp>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vlx {

namespace {

// In metres, which makes metres the unit of haversineMetres.
constexpr double EarthRadius = 6371072.0;
// 2 to the power 30, half the range of noiseHash, so that 1 - hash / HashScale runs from 1 down to
// just above -1.
constexpr double HashScale = 1073741824.0;

// Domain errors are the maths error of the function; an overflow at a pole or at infinity
// gives the infinity of the right sign instead of ending the run.
using HyperbolicPolicy =
    boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
                                  boost::math::policies::pole_error<boost::math::policies::throw_on_error>,
                                  boost::math::policies::overflow_error<boost::math::policies::ignore_error>>;

// Tagged blocks, value by value.
namespace slotwise {

// The tagged form of the outer eachReal. Results are rebuilt as whole values, so kind and payload
// change together.
template <class Function>
bool eachReal(MathVM& machine, Function function)
{
    MathValueBlock& block = machine.top();
    machine.castF64(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(function(block.values[i].asReal()));
    return true;
}

// The raw value of each slot, its kind kept as castRaw gives it.
template <class Function>
bool eachRaw(MathVM& machine, Function function)
{
    MathValueBlock& block = machine.top();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].payload = function(block.values[i].payload);
    return true;
}

// Slot by slot over n argument blocks converted to reals, the result in the first block.
template <std::size_t Count, class Function>
bool realsOf(MathVM& machine, Function function)
{
    std::array<MathValueBlock*, Count> blocks{};
    for (std::size_t a = 0; a < Count; ++a) {
        // The first argument lies deepest: with Count 3, argument 0 is at depth 2 and argument 2
        // at depth 0. Converting them in argument order lets the function index x as the call was
        // written.
        blocks[a] = &machine.top(Count - 1 - a);
        machine.castF64(*blocks[a]);
    }
    MathValueBlock& result = *blocks[0];
    for (std::size_t i = 0; i < result.size(); ++i) {
        std::array<double, Count> x{};
        for (std::size_t a = 0; a < Count; ++a)
            x[a] = blocks[a]->values[i].asReal();
        // The slot's arguments were copied into x beforehand, because this overwrites argument 0.
        result.values[i] = function(x);
    }
    result.uniform = true;
    machine.pop(Count - 1);
    return true;
}

// Two raw arguments relabelled as unsigned; the result is unsigned unless the function says.
template <class Function>
bool pairOfRaws(MathVM& machine, Function function)
{
    MathValueBlock& msb = machine.top(1);
    MathValueBlock& lsb = machine.top(0);
    // castRaw has to come before castUInt: the raw value is taken first and only then labelled
    // unsigned. The other order would convert the value before its raw bits are reached.
    machine.castRaw(msb);
    machine.castRaw(lsb);
    machine.castUInt(msb);
    machine.castUInt(lsb);
    for (std::size_t i = 0; i < msb.size(); ++i)
        msb.values[i] = function(msb.values[i].payload, lsb.values[i].payload);
    msb.uniform = true;
    machine.pop();
    return true;
}

// Any number of arguments, the count read from the call.
template <class Function>
bool variadic(MathVM& machine, Function function)
{
    const std::int32_t declared = machine.instruction().argumentCount();
    if (declared <= 0) {
        // A call without arguments has no block to reuse, so a 0.0 is pushed and the stack still
        // gains its one result.
        machine.push(MathValue::real(0.0));
        return true;
    }
    const auto count = static_cast<std::size_t>(declared);
    for (std::size_t depth = 0; depth < count; ++depth)
        machine.castF64(machine.top(depth));
    MathValueBlock& first = machine.top(count - 1);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The last argument is on top: depth 0 is the last argument.
        const auto valueAt = [&](std::size_t depth) { return machine.top(depth).values[i].asReal(); };
        // The first argument's block is both input and output; the function has finished reading
        // slot i when the result is stored.
        first.values[i] = MathValue::real(function(valueAt, count));
    }
    first.uniform = true;
    machine.pop(count - 1);
    return true;
}

} // namespace slotwise

// The top count blocks are numbers or cursor references: the whole-block forms apply.
bool plain(MathVM& machine, std::size_t count)
{
    // Only looks and converts nothing, so a slotwise fallback starts from the arguments as they
    // were pushed.
    for (std::size_t depth = 0; depth < count; ++depth)
        if (!machine.block(depth).isPlain())
            return false;
    return true;
}

// Applies a real function to the top block in place. The result slot i depends on input slot i
// alone, so it does not matter whether x and out are the same lanes. The block is labelled Real
// only after the loop has filled it.
template <class Function>
bool eachReal(MathVM& machine, Function function)
{
    if (!plain(machine, 1))
        return slotwise::eachReal(machine, function);
    MathBlock& block = machine.block();
    const double* const x = machine.realsOf(block);
    double* const out = block.real;
    for (std::size_t i = 0; i < block.count; ++i)
        out[i] = function(x[i]);
    block.kind = MathKind::Real;
    return true;
}

template <class Function>
bool hyperbolic(MathVM& machine, const wchar_t* message, Function function)
{
    return eachReal(machine, [&](double x) {
        try {
            return function(x, HyperbolicPolicy());
        } catch (const std::domain_error&) {
            throw MathVMException(message);
        }
    });
}

// The raw value of each slot, its kind kept as castRaw gives it.
template <class Function>
bool eachRaw(MathVM& machine, Function function)
{
    if (!plain(machine, 1))
        return slotwise::eachRaw(machine, function);
    MathBlock& block = machine.block();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.bits[i] = function(block.bits[i]);
    return true;
}

// Slot by slot over n argument blocks converted to reals, the result in the first block; each
// function gives values of one kind.
template <std::size_t Count, class Function>
bool realsOf(MathVM& machine, Function function)
{
    if (!plain(machine, Count))
        return slotwise::realsOf<Count>(machine, function);
    std::array<const double*, Count> reals{};
    // The pointers for the whole argument list are fetched before the loop, which then reads slot
    // i of each one before slot i of the result is written.
    for (std::size_t a = 0; a < Count; ++a)
        reals[a] = machine.realsOf(machine.block(Count - 1 - a));
    MathBlock& result = machine.block(Count - 1);
    // A plain block has one kind for its whole length, so the kind of the last slot stands for the
    // block. An empty block never enters the loop and stays Real.
    std::int32_t kind = MathKind::Real;
    for (std::size_t i = 0; i < result.count; ++i) {
        std::array<double, Count> x{};
        for (std::size_t a = 0; a < Count; ++a)
            x[a] = reals[a][i];
        const MathValue value = function(x);
        result.bits[i] = value.payload;
        kind = value.kind;
    }
    result.kind = kind;
    machine.pop(Count - 1);
    return true;
}

// Two raw arguments relabelled as unsigned; the result is unsigned unless the function says.
template <class Function>
bool pairOfRaws(MathVM& machine, Function function)
{
    if (!plain(machine, 2))
        return slotwise::pairOfRaws(machine, function);
    MathBlock& msb = machine.block(1);
    MathBlock& lsb = machine.block(0);
    machine.castRaw(msb);
    machine.castRaw(lsb);
    machine.castUInt(msb);
    machine.castUInt(lsb);
    // Also the kind of an empty result. A function such as the one in combine16Float32 replaces it
    // with its own kind.
    std::int32_t kind = MathKind::Unsigned;
    for (std::size_t i = 0; i < msb.count; ++i) {
        const MathValue value = function(msb.bits[i], lsb.bits[i]);
        msb.bits[i] = value.payload;
        kind = value.kind;
    }
    msb.kind = kind;
    machine.pop();
    return true;
}

// Any number of arguments, the count read from the call.
template <class Function>
bool variadic(MathVM& machine, Function function)
{
    const std::int32_t declared = machine.instruction().argumentCount();
    if (declared <= 0) {
        machine.push(MathValue::real(0.0));
        return true;
    }
    const auto count = static_cast<std::size_t>(declared);
    if (!plain(machine, count))
        return slotwise::variadic(machine, function);
    // The last argument is on top: depth 0 is the last argument.
    std::vector<const double*> arguments(count);
    for (std::size_t depth = 0; depth < count; ++depth) {
        MathBlock& argument = machine.block(depth);
        machine.castF64(argument);
        // Kept as bare pointers so the inner function does no stack lookup per value; they are
        // used only before the pop below.
        arguments[depth] = argument.real;
    }
    MathBlock& first = machine.block(count - 1);
    for (std::size_t i = 0; i < first.count; ++i) {
        const auto valueAt = [&](std::size_t depth) { return arguments[depth][i]; };
        first.real[i] = function(valueAt, count);
    }
    machine.pop(count - 1);
    return true;
}

// Picks one value by walking from depth 0, the last argument, to the first; count must be at least
// 1, which variadic ensures. A comparison with NaN is false and so takes v: a NaN met early is
// replaced by the next value, and one survives only as the first argument. With max, (1, NaN)
// gives 1 but (NaN, 1) gives NaN.
template <class Compare>
double fold(const auto& valueAt, std::size_t count, Compare better)
{
    double result = valueAt(0);
    for (std::size_t depth = 1; depth < count; ++depth) {
        const double v = valueAt(depth);
        result = better(result, v) ? result : v;
    }
    return result;
}

// Mirrors the low width bits and drops those above: with width 8, 0x01 becomes 0x80 and 0x103
// becomes 0xC0. The width must lie between 1 and 64 for the shifts to be defined.
std::uint64_t reversedBits(std::uint64_t value, unsigned width) noexcept
{
    std::uint64_t result = 0;
    for (unsigned bit = 0; bit < width; ++bit)
        result |= ((value >> bit) & 1u) << (width - 1 - bit);
    return result;
}

// Reads the low 32 bits as a single-precision number and widens it; 0x3F800000 gives 1.0. Bits
// above 32 are dropped.
double realFromFloatBits(std::uint64_t bits) noexcept
{
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
}

// Maps a hash to a value above -1 and at most 1. Seed 0 hashes to 1376312589, which gives about
// -0.28.
double noiseValue(std::uint32_t seed) noexcept
{
    return 1.0 - static_cast<double>(noiseHash(seed)) / HashScale;
}

// The polar method for normally distributed values: draw points in a square until one falls inside
// the unit circle, then scale u by the logarithm of the squared radius. It uses nothing but the
// seed, so equal seeds give equal noise whatever the order of evaluation.
double gaussianNoise(std::uint32_t seed) noexcept
{
    double u = 0.0;
    double v = 0.0;
    double r = 0.0;
    bool inside = false;
    // The limit bounds the time per slot. A later attempt continues the hash chain from the last
    // hash, since hashing the same seed again would give the same rejected point.
    for (int attempt = 0; attempt < 11 && !inside; ++attempt) {
        const std::uint32_t k1 = noiseHash(seed);
        u = 1.0 - static_cast<double>(k1) / HashScale;
        const std::uint32_t k2 = noiseHash(k1);
        v = 1.0 - static_cast<double>(k2) / HashScale;
        r = u * u + v * v;
        inside = r < 1.0;
        seed = k2;
    }
    if (!inside) {
        // No point fell inside, so r is at least 1 and the division is defined. The scaling turns
        // r into v * 0.5 + 0.5, which is above 0 and at most 1, so the logarithm below is not
        // positive and the root stays real.
        const double c = (v * 0.5 + 0.5) / r;
        u *= c;
        r *= c;
    }
    // At r equal to 0 the logarithm and the division have no finite value; u is 0 there too, so
    // the product gives 0.
    return r > 0.0 ? u * std::sqrt(-2.0 * std::log(r) / r) : r * u;
}

// Turns the vector in arguments 0 to 2 by the rotation that brings the rest vector, arguments 3 to
// 5, onto the z axis, followed by a turn of argument 6 radians about that axis. Component selects
// the coordinate that is returned. The cached rotation lives for one call only, so no batch
// depends on an earlier one.
template <double Vector3::*Component>
bool gCorrect(MathVM& machine)
{
    Vector3 rest{};
    double angle = 0.0;
    Quaternion q{};
    return realsOf<7>(machine, [&](const std::array<double, 7>& a) {
        const Vector3 slotRest{a[3], a[4], a[5]};
        // A batch normally keeps one rest vector and angle: the rotation is made when they change.
        if (!(slotRest == rest) || a[6] != angle) {
            rest = slotRest;
            angle = a[6];
            const Quaternion toVertical = rotationBetween(rest, {0.0, 0.0, 1.0}, {});
            // Half the angle, because applying a quaternion turns by twice the angle it stores.
            // For a quarter turn w and z are both about 0.707, and the formula below takes (1, 0,
            // 0) to (0, 1, 0).
            const Quaternion aboutVertical{std::cos(angle / 2.0), 0.0, 0.0, std::sin(angle / 2.0)};
            q = quaternionProduct(aboutVertical, toVertical);
        }
        const Vector3 v{a[0], a[1], a[2]};
        const auto cross = [](const Vector3& l, const Vector3& r) {
            return Vector3{l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x};
        };
        const Vector3 u{q.x, q.y, q.z};
        const Vector3 uv = cross(u, v);
        const Vector3 uuv = cross(u, uv);
        // The expanded form of q * v * conjugate(q): v + 2w(u x v) + 2u x (u x v). It needs two
        // cross products instead of two quaternion products, and holds for a unit quaternion.
        const Vector3 rotated{v.x + 2.0 * q.w * uv.x + 2.0 * uuv.x, v.y + 2.0 * q.w * uv.y + 2.0 * uuv.y,
                              v.z + 2.0 * q.w * uv.z + 2.0 * uuv.z};
        return MathValue::real(rotated.*Component);
    });
}

} // namespace

// A mask of the low bits: 12 sets bit 11 and everything below it, giving 0xFFF. The count is taken
// modulo 32 with 0 acting as 32, so both 0 and 32 give 0xFFFFFFFF and 33 gives 1.
std::uint32_t mask32(std::uint32_t bits) noexcept
{
    const std::uint32_t m = std::uint32_t{1} << ((bits - 1u) & 31u);
    return m | (m - 1u);
}

// Integer hash of a seed, from 0 to 0x7FFFFFFF. The arithmetic relies on unsigned wrap-around
// modulo 2 to the power 32, so the types must stay unsigned; signed overflow would be undefined.
std::uint32_t noiseHash(std::uint32_t seed) noexcept
{
    const std::uint32_t m = seed ^ (seed << 13);
    return (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
}

// Great-circle distance between two points, with the angles in radians. Points on the equator pi
// apart have hav 1, so atan2(1, 0) doubled is pi and the result is half the circumference, about
// 20015313 metres. Equal points give 0.
double haversineMetres(double lat1, double lon1, double lat2, double lon2) noexcept
{
    const double sinLat = std::sin((lat2 - lat1) / 2.0);
    const double sinLon = std::sin((lon2 - lon1) / 2.0);
    const double hav = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
    return 2.0 * std::atan2(std::sqrt(hav), std::sqrt(1.0 - hav)) * EarthRadius;
}

// The functions whose values keep kinds of their own, for tagged blocks.
namespace {
namespace slotwise {

bool abs(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.resolveNumbers(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        // Clearing the sign bit also turns -0.0 into 0.0 and leaves a NaN a NaN. Unsigned values
        // pass through unchanged.
        if (value.kind == MathKind::Real)
            value.payload &= ~(std::uint64_t{1} << 63);
        else if (value.kind == MathKind::Integer && value.asInteger() < 0 &&
                 value.asInteger() != std::numeric_limits<std::int64_t>::min())
            value = MathValue::integer(-value.asInteger());
    }
    return true;
}

bool sgn(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.resolveNumbers(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        MathValue& value = block.values[i];
        if (value.kind == MathKind::Real) {
            const double x = value.asReal();
            value = MathValue::integer(x > 0.0 ? 1 : (x < 0.0 ? -1 : 0));
        } else if (value.kind == MathKind::Integer) {
            const std::int64_t x = value.asInteger();
            value = MathValue::integer(x > 0 ? 1 : (x < 0 ? -1 : 0));
        } else if (value.kind == MathKind::Unsigned) {
            value = MathValue::unsignedInteger(value.payload != 0 ? 1 : 0);
        }
    }
    // The result kind follows the kind of each slot, so a mixed block can stay mixed. That is why
    // checkUniform is called here, while functions with a single result kind just set the flag.
    block.uniform = true;
    MathVM::checkUniform(block);
    return true;
}

bool isValid(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castF64(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::integer(std::isnan(block.values[i].asReal()) ? 0 : 1);
    return true;
}

bool mask(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castUInt(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::unsignedInteger(mask32(static_cast<std::uint32_t>(block.values[i].payload)));
    return true;
}

bool maskShifted(MathVM& machine)
{
    MathValueBlock& bits = machine.top(1);
    MathValueBlock& shift = machine.top(0);
    machine.castUInt(bits);
    machine.castUInt(shift);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::uint32_t m = mask32(static_cast<std::uint32_t>(bits.values[i].payload));
        bits.values[i] = MathValue::unsignedInteger(static_cast<std::uint32_t>(m << (shift.values[i].payload & 31u)));
    }
    machine.pop();
    return true;
}

bool combine(MathVM& machine)
{
    MathValueBlock& msb = machine.top(2);
    MathValueBlock& lsb = machine.top(1);
    MathValueBlock& lsbBits = machine.top(0);
    machine.castRaw(msb);
    machine.castRaw(lsb);
    machine.castUInt(msb);
    machine.castUInt(lsb);
    machine.castUInt(lsbBits);
    for (std::size_t i = 0; i < msb.size(); ++i) {
        const std::uint64_t bits = lsbBits.values[i].payload;
        // The masks on the shift counts matter here: a shift by 64 or more is undefined in C++.
        msb.values[i] = MathValue::unsignedInteger((msb.values[i].payload << (bits & 63u)) |
                                                   (lsb.values[i].payload & mask32(static_cast<std::uint32_t>(bits))));
    }
    machine.pop(2);
    return true;
}

bool reinterpretFloat32(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(realFromFloatBits(block.values[i].payload));
    block.uniform = true;
    return true;
}

bool reinterpretFloat64(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].kind = MathKind::Real;
    block.uniform = true;
    return true;
}

bool reinterpretInt(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].kind = MathKind::Integer;
    block.uniform = true;
    return true;
}

bool reinterpretUInt(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i].kind = MathKind::Unsigned;
    block.uniform = true;
    return true;
}

bool complement(MathVM& machine)
{
    MathValueBlock& value = machine.top(1);
    MathValueBlock& bits = machine.top(0);
    machine.castRaw(value);
    machine.castInt(bits);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::uint64_t n = bits.values[i].payload;
        const auto signBit = static_cast<std::uint8_t>(n - 1) % 64u;
        std::uint64_t x = value.values[i].payload;
        if ((x >> signBit) & 1u)
            x |= ~std::uint64_t{mask32(static_cast<std::uint32_t>(n))};
        value.values[i] = MathValue::integer(static_cast<std::int64_t>(x));
    }
    value.uniform = true;
    machine.pop();
    return true;
}

bool conditional(MathVM& machine)
{
    MathValueBlock& condition = machine.top(2);
    const MathValueBlock& whenTrue = machine.top(1);
    const MathValueBlock& whenFalse = machine.top(0);
    machine.resolveNumbers(condition);
    for (std::size_t i = 0; i < condition.size(); ++i) {
        const MathValue& c = condition.values[i];
        // NaN is not equal to 0.0, so it selects the true branch.
        const bool selected = c.kind == MathKind::Real ? c.asReal() != 0.0 : c.payload != 0;
        // The chosen value is copied whole with its kind, so the result may mix kinds when the
        // branches differ.
        condition.values[i] = selected ? whenTrue.values[i] : whenFalse.values[i];
    }
    condition.uniform = true;
    MathVM::checkUniform(condition);
    machine.pop(2);
    return true;
}

bool noise(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castInt(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(noiseValue(static_cast<std::uint32_t>(block.values[i].payload)));
    return true;
}

bool noiseGaussian(MathVM& machine)
{
    MathValueBlock& block = machine.top();
    machine.castInt(block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block.values[i] = MathValue::real(gaussianNoise(static_cast<std::uint32_t>(block.values[i].payload)));
    return true;
}

} // namespace slotwise
} // namespace

namespace builtin {

// Keeps the kind of the number. The smallest 64-bit integer has no positive counterpart, and
// negating it would overflow, so it is returned as it is.
bool abs(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::abs(machine);
    MathBlock& block = machine.block();
    machine.resolveNumbers(block);
    if (block.kind == MathKind::Real) {
        for (std::size_t i = 0; i < block.count; ++i)
            block.bits[i] &= ~(std::uint64_t{1} << 63);
    } else if (block.kind == MathKind::Integer) {
        for (std::size_t i = 0; i < block.count; ++i)
            if (block.integer[i] < 0 && block.integer[i] != std::numeric_limits<std::int64_t>::min())
                block.integer[i] = -block.integer[i];
    }
    return true;
}

// The first argument is y and the second x, as in the standard function: (1, 0) gives pi / 2. The
// quadrant follows from both signs.
bool atan2(MathVM& machine)
{
    return realsOf<2>(machine, [](const std::array<double, 2>& a) { return MathValue::real(std::atan2(a[0], a[1])); });
}

bool asinh(MathVM& machine)
{
    return hyperbolic(machine, L"Invalid value passed to asinh function",
                      [](double x, HyperbolicPolicy policy) { return boost::math::asinh(x, policy); });
}

bool acosh(MathVM& machine)
{
    return hyperbolic(machine, L"Invalid value passed to acosh function",
                      [](double x, HyperbolicPolicy policy) { return boost::math::acosh(x, policy); });
}

bool atanh(MathVM& machine)
{
    return hyperbolic(machine, L"Invalid value passed to atanh function",
                      [](double x, HyperbolicPolicy policy) { return boost::math::atanh(x, policy); });
}

// Unlike the hyperbolic functions this raises no maths error: 0 gives minus infinity and a
// negative number gives NaN.
bool ln(MathVM& machine)
{
    return eachReal(machine, [](double x) { return std::log(x); });
}

// The position of the highest set bit of the raw value, that is the logarithm rounded down: 1000
// has 54 leading zeros and gives 9. Zero is given 0, the same as 1, because it has no set bit. The
// result keeps the raw value's kind.
bool log2(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t bits) -> std::uint64_t {
        return bits == 0 ? 0 : 63 - std::countl_zero(bits);
    });
}

// Reals and integers give -1, 0 or 1 as integers; unsigned values give 0 or 1 and stay unsigned.
// NaN compares false both ways and gives 0.
bool sgn(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::sgn(machine);
    MathBlock& block = machine.block();
    machine.resolveNumbers(block);
    switch (block.kind) {
    case MathKind::Real:
        for (std::size_t i = 0; i < block.count; ++i) {
            const double x = block.real[i];
            // The integer and real lanes share storage, so x is read before the slot is
            // overwritten and the kind is changed once the loop is done.
            block.integer[i] = x > 0.0 ? 1 : (x < 0.0 ? -1 : 0);
        }
        block.kind = MathKind::Integer;
        break;
    case MathKind::Integer:
        for (std::size_t i = 0; i < block.count; ++i) {
            const std::int64_t x = block.integer[i];
            block.integer[i] = x > 0 ? 1 : (x < 0 ? -1 : 0);
        }
        break;
    default:
        for (std::size_t i = 0; i < block.count; ++i)
            block.bits[i] = block.bits[i] != 0 ? 1 : 0;
        break;
    }
    return true;
}

// Gives 0 for NaN and 1 for everything else; infinities count as valid.
bool isValid(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::isValid(machine);
    MathBlock& block = machine.block();
    machine.castF64(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.integer[i] = std::isnan(block.real[i]) ? 0 : 1;
    block.kind = MathKind::Integer;
    return true;
}

// Pushes a real NaN given by its bit pattern, the value for which isValid gives 0. It takes no
// argument, so the stack grows by one block.
bool invalid(MathVM& machine)
{
    machine.push(MathValue{MathKind::Real, 0x7FF8000000000000u, 0});
    return true;
}

// A quotient of two straight lines in the first argument. With x 10 and coefficients 2, 1, 0, 4 it
// is (20 + 1) / (0 + 4) = 5.25. A zero denominator gives an infinity or NaN, not an error.
bool rational1(MathVM& machine)
{
    return realsOf<5>(machine, [](const std::array<double, 5>& a) {
        return MathValue::real((a[1] * a[0] + a[2]) / (a[3] * a[0] + a[4]));
    });
}

// The bound is included: -0.5 against 0.5 gives 1. With a NaN argument the comparison is false, so
// near and notNear both give 0 and neither is the plain negation of the other.
bool near(MathVM& machine)
{
    return realsOf<2>(machine, [](const std::array<double, 2>& a) {
        return MathValue::integer(std::fabs(a[0]) - a[1] <= 0.0 ? 1 : 0);
    });
}

bool notNear(MathVM& machine)
{
    return realsOf<2>(machine, [](const std::array<double, 2>& a) {
        return MathValue::integer(std::fabs(a[0]) - a[1] > 0.0 ? 1 : 0);
    });
}

// Arguments are value, lower bound, upper bound. The lower bound is tested first and wins when the
// two are crossed: 5 with bounds 8 and 3 gives 8. A NaN value fails both tests and passes through.
bool clamp(MathVM& machine)
{
    return realsOf<3>(machine, [](const std::array<double, 3>& a) {
        if (a[1] > a[0])
            return MathValue::real(a[1]);
        if (a[2] < a[0])
            return MathValue::real(a[2]);
        return MathValue::real(a[0]);
    });
}

bool max(MathVM& machine)
{
    return variadic(machine, [](const auto& valueAt, std::size_t count) {
        return fold(valueAt, count, [](double r, double v) { return r > v; });
    });
}

bool min(MathVM& machine)
{
    return variadic(machine, [](const auto& valueAt, std::size_t count) {
        return fold(valueAt, count, [](double r, double v) { return r < v; });
    });
}

bool avg(MathVM& machine)
{
    return variadic(machine, [](const auto& valueAt, std::size_t count) {
        double sum = 0.0;
        for (std::size_t depth = 0; depth < count; ++depth)
            sum += valueAt(depth);
        return sum / static_cast<double>(count);
    });
}

// The mean of the arguments that are not zero: 4, 0, 8 gives 6. With only zeros the result is 0
// instead of 0 / 0. NaN differs from 0, so it is counted and makes the mean NaN.
bool avgNonzero(MathVM& machine)
{
    return variadic(machine, [](const auto& valueAt, std::size_t count) {
        double sum = 0.0;
        std::size_t used = 0;
        for (std::size_t depth = 0; depth < count; ++depth) {
            const double v = valueAt(depth);
            if (v != 0.0) {
                sum += v;
                ++used;
            }
        }
        return used == 0 ? 0.0 : sum / static_cast<double>(used);
    });
}

bool mask(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::mask(machine);
    MathBlock& block = machine.block();
    machine.castUInt(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.bits[i] = mask32(static_cast<std::uint32_t>(block.bits[i]));
    return true;
}

// Builds the mask in 32 bits and moves it up: 4 bits shifted by 8 give 0xF00. Bits moved past bit
// 31 are cut off, and the shift is taken modulo 32.
bool maskShifted(MathVM& machine)
{
    if (!plain(machine, 2))
        return slotwise::maskShifted(machine);
    MathBlock& bits = machine.block(1);
    MathBlock& shift = machine.block(0);
    machine.castUInt(bits);
    machine.castUInt(shift);
    for (std::size_t i = 0; i < bits.count; ++i) {
        const std::uint32_t m = mask32(static_cast<std::uint32_t>(bits.bits[i]));
        bits.bits[i] = static_cast<std::uint32_t>(m << (shift.bits[i] & 31u));
    }
    machine.pop();
    return true;
}

// Joins two raw values around a split point: msb 0x12, lsb 0x345 and 8 bits give 0x1200 | 0x45 =
// 0x1245. The bit count is an ordinary number, so it is converted without castRaw.
bool combine(MathVM& machine)
{
    if (!plain(machine, 3))
        return slotwise::combine(machine);
    MathBlock& msb = machine.block(2);
    MathBlock& lsb = machine.block(1);
    MathBlock& lsbBits = machine.block(0);
    machine.castRaw(msb);
    machine.castRaw(lsb);
    machine.castUInt(msb);
    machine.castUInt(lsb);
    machine.castUInt(lsbBits);
    for (std::size_t i = 0; i < msb.count; ++i) {
        const std::uint64_t bits = lsbBits.bits[i];
        msb.bits[i] = (msb.bits[i] << (bits & 63u)) | (lsb.bits[i] & mask32(static_cast<std::uint32_t>(bits)));
    }
    machine.pop(2);
    return true;
}

// The lower part is cut to its width so that stray high bits cannot leak into the upper part: 0x12
// and 0x1FF give 0x12FF. The upper part is not cut.
bool combine8(MathVM& machine)
{
    return pairOfRaws(machine, [](std::uint64_t msb, std::uint64_t lsb) {
        return MathValue::unsignedInteger((msb << 8) | (lsb & 0xFFu));
    });
}

bool combine16(MathVM& machine)
{
    return pairOfRaws(machine, [](std::uint64_t msb, std::uint64_t lsb) {
        return MathValue::unsignedInteger((msb << 16) | (lsb & 0xFFFFu));
    });
}

// Joins two 16-bit halves into the bits of a single-precision number: 0x3F80 and 0 give
// 0x3F800000, which is 1.0.
bool combine16Float32(MathVM& machine)
{
    return pairOfRaws(machine, [](std::uint64_t msb, std::uint64_t lsb) {
        return MathValue::real(realFromFloatBits((msb << 16) | (lsb & 0xFFFFu)));
    });
}

bool reinterpretFloat32(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::reinterpretFloat32(machine);
    MathBlock& block = machine.block();
    machine.castRaw(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.real[i] = realFromFloatBits(block.bits[i]);
    block.kind = MathKind::Real;
    return true;
}

// Only the label changes, as the raw 64 bits already are the double; the lanes need no loop. The
// two integer forms below work the same way.
bool reinterpretFloat64(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::reinterpretFloat64(machine);
    MathBlock& block = machine.block();
    machine.castRaw(block);
    block.kind = MathKind::Real;
    return true;
}

// No sign is extended: a raw 0xFFFF becomes 65535, and only a set bit 63 makes the result
// negative. For narrower signed fields complement does the extension.
bool reinterpretInt(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::reinterpretInt(machine);
    MathBlock& block = machine.block();
    machine.castRaw(block);
    block.kind = MathKind::Integer;
    return true;
}

bool reinterpretUInt(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::reinterpretUInt(machine);
    MathBlock& block = machine.block();
    machine.castRaw(block);
    block.kind = MathKind::Unsigned;
    return true;
}

// Sign-extends a raw field of the given number of bits. With 12 bits, 0xFFE has bit 11 set and
// becomes -2, while 0x7FE stays 2046. When the sign bit is clear the value is left as it is,
// including bits above the field.
bool complement(MathVM& machine)
{
    if (!plain(machine, 2))
        return slotwise::complement(machine);
    MathBlock& value = machine.block(1);
    MathBlock& bits = machine.block(0);
    machine.castRaw(value);
    machine.castInt(bits);
    for (std::size_t i = 0; i < value.count; ++i) {
        const std::uint64_t n = bits.bits[i];
        const auto signBit = static_cast<std::uint8_t>(n - 1) % 64u;
        std::uint64_t x = value.bits[i];
        // The mask is widened to 64 bits before it is inverted; inverted as 32 bits it would leave
        // the upper half of a negative result zero.
        if ((x >> signBit) & 1u)
            x |= ~std::uint64_t{mask32(static_cast<std::uint32_t>(n))};
        value.bits[i] = x;
    }
    value.kind = MathKind::Integer;
    machine.pop();
    return true;
}

// Swaps the low two bytes and drops the rest: 0x1234 becomes 0x3412. The wider forms do the same
// for four and eight bytes.
bool eswap16(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) -> std::uint64_t {
        return __builtin_bswap16(static_cast<std::uint16_t>(x));
    });
}

bool eswap32(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) -> std::uint64_t {
        return __builtin_bswap32(static_cast<std::uint32_t>(x));
    });
}

bool eswap64(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) -> std::uint64_t { return __builtin_bswap64(x); });
}

bool bitrev8(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) { return reversedBits(x, 8); });
}

bool bitrev16(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) { return reversedBits(x, 16); });
}

bool bitrev32(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) { return reversedBits(x, 32); });
}

bool bitrev64(MathVM& machine)
{
    return eachRaw(machine, [](std::uint64_t x) { return reversedBits(x, 64); });
}

// Chooses between two values that have both been evaluated already. The fast path needs a result
// of one kind for the whole block; branches of different kinds go to the slotwise form, which can
// choose a kind per slot.
bool conditional(MathVM& machine)
{
    MathBlock& condition = machine.block(2);
    const MathBlock& whenTrue = machine.block(1);
    const MathBlock& whenFalse = machine.block(0);
    // Branches of one kind select lanes; a reference common to both stays that reference.
    const bool numbers = whenTrue.isNumbers() && whenTrue.kind == whenFalse.kind;
    const bool sameReference = !whenTrue.isNumbers() && !whenTrue.isTagged() && whenTrue.kind == whenFalse.kind &&
                               whenTrue.reference == whenFalse.reference;
    if (!condition.isPlain() || !(numbers || sameReference))
        return slotwise::conditional(machine);
    machine.resolveNumbers(condition);
    const std::size_t count = condition.count;
    if (numbers) {
        // NaN is not equal to 0.0, so it selects the true branch. The selection by masks
        // vectorises.
        std::uint64_t* const out = condition.bits;
        const std::uint64_t* const yes = whenTrue.bits;
        const std::uint64_t* const no = whenFalse.bits;
        if (condition.kind == MathKind::Real) {
            const double* const truth = condition.real;
            for (std::size_t i = 0; i < count; ++i) {
                // A true test gives 0 - 1, which is all ones and keeps yes; a false one gives 0
                // and keeps no. The test reads slot i before out, which is the same storage,
                // overwrites it.
                const std::uint64_t mask = 0 - static_cast<std::uint64_t>(truth[i] != 0.0);
                out[i] = (yes[i] & mask) | (no[i] & ~mask);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                // All ones where the integer is not 0: its sign bit or that of its negation.
                const std::uint64_t c = out[i];
                // For 5 the negation has the top bit set, and for the smallest integer the value
                // itself does; only 0 has it in neither, so the shift gives 0 there and 1
                // elsewhere.
                const std::uint64_t mask = 0 - ((c | (0 - c)) >> 63);
                out[i] = (yes[i] & mask) | (no[i] & ~mask);
            }
        }
        condition.kind = whenTrue.kind;
    } else {
        // Both branches are the same reference, so the condition cannot change the outcome and no
        // slot is looked at.
        condition.kind = whenTrue.kind;
        condition.reference = whenTrue.reference;
    }
    machine.pop(2);
    return true;
}

// The call passes longitude before latitude for each point, while haversineMetres wants latitude
// first, hence the swapped indices. The angles are used as radians without conversion.
bool gpsHaversineMetres(MathVM& machine)
{
    return realsOf<4>(machine, [](const std::array<double, 4>& a) {
        return MathValue::real(haversineMetres(a[1], a[0], a[3], a[2]));
    });
}

// Distance in metres from the previous point to each slot's point, with steps longer than the
// limit replaced by 0. The first slot needs a point from before the batch: it comes from the state
// of this call when batches follow on, or from evaluating the arguments once more after a jump. At
// index 0 the point is its own predecessor and the distance is 0.
bool gpsHaversineDelta(MathVM& machine)
{
    MathBlock& lon = machine.block(2);
    MathBlock& lat = machine.block(1);
    MathBlock& limit = machine.block(0);
    machine.castF64(lon);
    machine.castF64(lat);
    machine.castF64(limit);
    const std::size_t count = lon.size();
    if (count == 0) {
        machine.pop(2);
        return true;
    }
    const std::int64_t first = machine.currentIndex();
    MathProgram* const program = machine.program();
    // The state is looked up by instruction, so two calls in one program do not mix their points.
    // Without a program there is none, and a batch past index 0 takes the re-evaluation path.
    MathCallState* const state = program ? &program->callState(&machine.instruction()) : nullptr;

    double prevLon = lon.realAt(0);
    double prevLat = lat.realAt(0);
    if (first > 0 && state && state->lastIndex == first - 1) {
        // The state's fields are used as storage for a point: lastValue holds the bits of the
        // longitude and lastTotal the latitude.
        prevLon = std::bit_cast<double>(state->lastValue);
        prevLat = state->lastTotal;
    } else if (first > 0) {
        // After a jump the point before the batch is read again.
        const bool done = evaluateArgumentsAt(machine, first - 1, 1);
        if (done) {
            machine.castF64(machine.block(1));
            machine.castF64(machine.block(2));
            prevLat = machine.block(1).realAt(0);
            prevLon = machine.block(2).realAt(0);
            machine.pop(3);
        }
        // The position is put back before the result is tested, so that it is also restored when
        // the evaluation failed.
        machine.seek(first);
        if (!done)
            return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Copied out first because the distance is written into the longitude's own block, and
        // this longitude is still needed for the next slot.
        const double slotLon = lon.realAt(i);
        const double slotLat = lat.realAt(i);
        const double d = haversineMetres(prevLat, prevLon, slotLat, slotLon);
        // Only the output is zeroed; the point still becomes the predecessor below. With limit 5,
        // steps of 3 and 8 give 3 and 0. A NaN distance fails the comparison and is kept.
        lon.real[i] = d > limit.realAt(i) ? 0.0 : d;
        prevLon = slotLon;
        prevLat = slotLat;
    }
    lon.kind = MathKind::Real;
    lon.count = count;
    if (state) {
        // The index of the batch's last slot: starting at 100 with 50 slots it is 149, so a batch
        // starting at 150 continues without evaluating anything again.
        state->lastIndex = state->lastComputedIndex = first + static_cast<std::int64_t>(count) - 1;
        state->lastValue = std::bit_cast<std::uint64_t>(prevLon);
        state->lastTotal = prevLat;
    }
    machine.pop(2);
    return true;
}

// The argument is made an integer and its low 32 bits are the seed, so values 2 to the power 32
// apart give the same noise, and negative ones are allowed.
bool noise(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::noise(machine);
    MathBlock& block = machine.block();
    machine.castInt(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.real[i] = noiseValue(static_cast<std::uint32_t>(block.bits[i]));
    block.kind = MathKind::Real;
    return true;
}

bool noiseGaussian(MathVM& machine)
{
    if (!plain(machine, 1))
        return slotwise::noiseGaussian(machine);
    MathBlock& block = machine.block();
    machine.castInt(block);
    for (std::size_t i = 0; i < block.count; ++i)
        block.real[i] = gaussianNoise(static_cast<std::uint32_t>(block.bits[i]));
    block.kind = MathKind::Real;
    return true;
}

// Works out the full rotated vector and keeps one coordinate, as the y and z forms do; a script
// that needs the three coordinates runs the rotation three times.
bool gCorrectX(MathVM& machine)
{
    return gCorrect<&Vector3::x>(machine);
}

bool gCorrectY(MathVM& machine)
{
    return gCorrect<&Vector3::y>(machine);
}

bool gCorrectZ(MathVM& machine)
{
    return gCorrect<&Vector3::z>(machine);
}

bool layer(MathVM&)
{
    throw MathVMException(L"Unhandled Instruction.");
}

} // namespace builtin

} // namespace vlx
