/*
 * Assembles what maths tests need from the engine's own parts: the built-in function records are
 * copied with a substitute routine, joined with the built-in units in a context, and the parser
 * fills a program made on that context. A guard object swaps the installed machine link for one
 * without its optimize step and puts the earlier link back when its scope ends.
 */
#include "mathprogramtesting.h"

#include "maths/language/kelm_mathparser.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

namespace test {

namespace {

bool doNothing(vlx::MathVM&)
{
    return true;
}

} // namespace

kelm::RCPtrConst<vlx::ConstMathFunctionModel> builtinFunctionList(vlx::MathRoutine (*routineFor)(const vlx::MathFunction&))
{
    auto model = kelm::makeRC<vlx::ConstMathFunctionModel>();
    for (const vlx::MathFunction& builtin : vlx::builtinMathFunctions())
        model->append(kelm::makeRC<vlx::MathFunction>(vlx::MathHandler{routineFor(builtin), nullptr, 0}, builtin.name(),
                                                      builtin.signature(), builtin.argCount(), builtin.description(),
                                                      builtin.requirements()));
    return kelm::RCPtrConst<vlx::ConstMathFunctionModel>(model);
}

const kelm::RCPtrConst<vlx::ConstMathFunctionModel>& linkableFunctionList()
{
    static const kelm::RCPtrConst<vlx::ConstMathFunctionModel> list =
        builtinFunctionList([](const vlx::MathFunction&) -> vlx::MathRoutine { return &doNothing; });
    return list;
}

kelm::RCPtr<vlx::MathInfo> mathInfo()
{
    auto info = kelm::makeRC<vlx::MathInfo>();
    info->setFunctions(linkableFunctionList());
    info->setUnits(std::make_shared<const kelm::units::UnitsModel>(kelm::units::builtinUnits()));
    return info;
}

std::unique_ptr<vlx::MathProgram> parseProgram(const kelm::String& text, const kelm::RCPtr<vlx::MathInfo>& info)
{
    auto program = std::make_unique<vlx::MathProgram>(info);
    const vlx::MathParseResult result = kelm::parsers::MathParser::parse(text, *program, nullptr, info);
    // A failed parse is reported but does not stop the helper, so the caller still gets the
    // program in whatever state the parser left it.
    EXPECT_TRUE(result.ok) << text << ": " << result.message;
    return program;
}

WithoutFolding::WithoutFolding() : m_before(vlx::mathMachineLink())
{
    // Static, so the installed link outlives each guard. It starts from the standard link, not
    // from the one in force when the guard is made.
    static const vlx::MathMachineLink unfolded = [] {
        vlx::MathMachineLink link = vlx::standardMathMachineLink();
        link.optimize = nullptr;
        return link;
    }();
    vlx::installMathMachineLink(unfolded);
}

WithoutFolding::~WithoutFolding()
{
    vlx::installMathMachineLink(m_before);
}

} // namespace test
