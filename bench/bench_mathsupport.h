// What the maths benchmarks share: one function table with the built-in units for every
// program, and a program parsed and compiled over an in-memory log.
#pragma once

#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathmachine.h"
#include "support/inmemorylogdatasource.h"
#include "units/kelm_units.h"

#include <memory>
#include <stdexcept>

namespace bench {

inline kelm::RCPtr<vlx::MathInfo> mathInfo()
{
    static const kelm::RCPtr<vlx::MathInfo> shared = [] {
        auto made = kelm::makeRC<vlx::MathInfo>();
        made->setFunctions(vlx::mathFunctionList());
        made->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
        return made;
    }();
    return shared;
}

inline std::unique_ptr<vlx::MathProgram> parsedProgram(const kelm::String& text)
{
    auto program = std::make_unique<vlx::MathProgram>(mathInfo());
    if (!kelm::parsers::MathParser::parse(text, *program, nullptr, mathInfo()).ok)
        throw std::runtime_error("the benchmark's program does not parse");
    return program;
}

inline std::unique_ptr<vlx::MathProgram> compiledProgram(const kelm::String& text,
                                                         const kelm::RCPtr<test::InMemoryLogDataSource>& source)
{
    auto program = parsedProgram(text);
    if (!program->compile({vlx::makeLayerInput(source)}, nullptr, 0))
        throw std::runtime_error("the benchmark's program does not compile");
    return program;
}

} // namespace bench
