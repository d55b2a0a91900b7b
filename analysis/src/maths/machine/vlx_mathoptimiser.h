// The constant folder of compiled maths programs: after binding and the units pass it computes
// every subexpression whose operands are constants, and turns arithmetic with one constant
// operand into a single instruction with a real immediate.
#pragma once

#include <cstddef>

namespace vlx {

class MathProgram;

// Rewrites the program's instructions in place and returns how many to keep (up to and
// including End). A folded expression has the value and kind that running it would give: the
// folder runs the machine's own routines on its constants. Throws MathVMException "Unresolved
// Units.", "Unhandled Instruction.", "Optimizer internal error", "Optimizer: unexpected fold of
// non-const result." or "Optimizer: unexpected fold of non-const expression.", and whatever a
// function run on constant arguments throws.
std::size_t optimise(MathProgram& program);

} // namespace vlx
