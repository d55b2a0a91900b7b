// The tagged value of the maths language (literals, constants, instruction operands, run-time
// values) and the named constants every expression may use.
#pragma once

#include "base/kelm_string.h"
#include "maths/language/vlx_mathop.h"

#include <bit>
#include <cstdint>
#include <span>

namespace vlx {

// kind says how the 64 payload bits read (25 signed, 26 unsigned, 27 an IEEE double, ...);
// extra travels with the value for the instructions that need a second word.
struct MathValue
{
    std::int32_t kind = 0;
    std::uint64_t payload = 0;
    std::uint64_t extra = 0;

    static MathValue real(double value) noexcept
    {
        return {code(MathOp::Real), std::bit_cast<std::uint64_t>(value), 0};
    }
    static MathValue integer(std::int64_t value) noexcept
    {
        return {code(MathOp::Integer), static_cast<std::uint64_t>(value), 0};
    }
    static MathValue unsignedInteger(std::uint64_t value) noexcept
    {
        return {code(MathOp::Unsigned), value, 0};
    }

    // A machine result as a logged sample: its value bits and raw type code (0x48 real, 0x88
    // signed, 0x08 unsigned); anything else, such as the empty result of a program that
    // leaves nothing, gives a quiet NaN real.
    struct SampleBits
    {
        std::uint64_t bits = 0;
        std::uint8_t type = 0;
    };
    SampleBits toSample() const noexcept
    {
        if (kind == code(MathOp::Real))
            return {payload, 0x48};
        if (kind == code(MathOp::Integer))
            return {payload, 0x88};
        if (kind == code(MathOp::Unsigned))
            return {payload, 0x08};
        return {0x7FF8000000000000ull, 0x48};
    }

    double asReal() const noexcept { return std::bit_cast<double>(payload); }
    std::int64_t asInteger() const noexcept { return static_cast<std::int64_t>(payload); }
    std::uint64_t asUnsigned() const noexcept { return payload; }

    bool operator==(const MathValue&) const = default;
};

// A named constant: the built-in ones and a caller's own have the same form.
struct MathConstant
{
    kelm::String name;
    MathValue value;
    kelm::String text;
};

// PI, PHI, E, true and false; built before main and never changed, so any thread may read it.
std::span<const MathConstant> builtinMathConstants();

// The constant of exactly that name (case matters): the caller's own first, then the built-in
// ones; null when neither has it.
const MathConstant* findMathConstant(std::span<const MathConstant> userConstants, const kelm::String& name);

} // namespace vlx
