// The maths context the maths fuzzers compile against: every built-in function, those whose
// handlers are not built yet standing in as calls that leave the stack as a call leaves it,
// and the built-in units.
#pragma once

#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/machine/vlx_mathmachine.h"
#include "units/kelm_units.h"

#include <memory>

namespace fuzz {

inline bool stubMathFunction(vlx::MathVM& machine)
{
    const std::int32_t count = machine.instruction().argumentCount();
    if (count == 0)
        machine.push(vlx::MathValue::real(0.0));
    else
        machine.pop(static_cast<std::size_t>(count - 1));
    return true;
}

inline kelm::RCPtr<vlx::MathInfo> makeMathInfo()
{
    auto list = kelm::makeRC<vlx::ConstMathFunctionModel>();
    for (const vlx::MathFunction& builtin : vlx::builtinMathFunctions())
        list->append(kelm::makeRC<vlx::MathFunction>(
            vlx::MathHandler{builtin.handler().routine ? builtin.handler().routine : &stubMathFunction, nullptr, 0},
            builtin.name(), builtin.signature(), builtin.argCount(), builtin.description(), builtin.requirements()));
    auto info = kelm::makeRC<vlx::MathInfo>();
    info->setFunctions(kelm::RCPtrConst<vlx::ConstMathFunctionModel>(list));
    info->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
    return info;
}

} // namespace fuzz
