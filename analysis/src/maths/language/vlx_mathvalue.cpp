#include "maths/language/vlx_mathvalue.h"

#include <array>

namespace vlx {

namespace {

const MathConstant* findIn(std::span<const MathConstant> constants, const kelm::String& name)
{
    for (const MathConstant& constant : constants)
        if (constant.name == name)
            return &constant;
    return nullptr;
}

} // namespace

std::span<const MathConstant> builtinMathConstants()
{
    // Local, so a static initialiser elsewhere that looks a constant up finds the table built.
    static const std::array<MathConstant, 5> table{{
        {L"PI", MathValue::real(3.141592653589793), {}},
        {L"PHI", MathValue::real(1.618033988749895), {}},
        {L"E", MathValue::real(2.718281828459045), {}},
        {L"true", MathValue::integer(1), {}},
        {L"false", MathValue::integer(0), {}},
    }};
    return table;
}

// Filled at start-up, before any parsing thread can race to build it.
[[maybe_unused]] const auto BuiltinConstantsAtStart = builtinMathConstants();

const MathConstant* findMathConstant(std::span<const MathConstant> userConstants, const kelm::String& name)
{
    if (const MathConstant* own = findIn(userConstants, name))
        return own;
    return findIn(builtinMathConstants(), name);
}

} // namespace vlx
