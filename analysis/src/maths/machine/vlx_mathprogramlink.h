// Where a compiled program meets the stack machine: the machine's routine for each
// instruction code and its constant-folding pass. Programs are linked to the machine's own
// unless another link is installed.
#pragma once

#include "maths/machine/vlx_mathprograminstruction.h"

#include <array>
#include <cstddef>

namespace vlx {

class MathProgram;

struct MathMachineLink
{
    // Indexed by instruction code. Calls take their routine from the called record instead.
    std::array<MathHandler, MathCode::Count> routines{};
    // Folds constant subexpressions of a bound program whose units are resolved and returns
    // how many instructions to keep; null leaves the program as it is.
    std::size_t (*optimize)(MathProgram& program) = nullptr;
};

// The link in use.
const MathMachineLink& mathMachineLink();
// Every later compile uses link, which must live until the process ends.
void installMathMachineLink(const MathMachineLink& link);
// The stack machine's routines and constant folder (vlx_mathmachine.cpp).
const MathMachineLink& standardMathMachineLink();

} // namespace vlx
