// What tests of maths programs share: a function list whose records can be linked, a maths
// context with the built-in units, and a program parsed from a text.
#pragma once

#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/machine/vlx_mathprogram.h"
#include "maths/machine/vlx_mathprogramlink.h"

#include <memory>

namespace test {

// A copy of every built-in record, in table order, whose handler's routine is routineFor(record).
kelm::RCPtrConst<vlx::ConstMathFunctionModel> builtinFunctionList(vlx::MathRoutine (*routineFor)(const vlx::MathFunction&));
// Every built-in record with a routine that does nothing, in table order.
const kelm::RCPtrConst<vlx::ConstMathFunctionModel>& linkableFunctionList();
// The built-in units and the linkable list.
kelm::RCPtr<vlx::MathInfo> mathInfo();
// A program on info built from text by the parser; the parse itself must succeed.
std::unique_ptr<vlx::MathProgram> parseProgram(const kelm::String& text, const kelm::RCPtr<vlx::MathInfo>& info);

// While it lives, programs compile without the constant folder: for tests of what the passes
// before it leave, and for runs to compare folded programs with.
class WithoutFolding
{
public:
    WithoutFolding();
    ~WithoutFolding();
    WithoutFolding(const WithoutFolding&) = delete;
    WithoutFolding& operator=(const WithoutFolding&) = delete;

private:
    const vlx::MathMachineLink& m_before;
};

} // namespace test
