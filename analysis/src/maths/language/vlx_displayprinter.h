// Display formulas back to text: a tree with the fewest parentheses the display's grouping
// allows (see vlx_displayast.h), or a stored term sequence token by token. Shown texts write
// numbers with six significant digits; exact texts (scripts that are parsed again) write the
// shortest text that reads back to the same double.
#pragma once

#include "base/kelm_string.h"
#include "maths/language/vlx_displayast.h"

#include <cstdint>
#include <vector>

namespace vlx::ObsidiaMath {

struct PrintContext
{
    kelm::String& out;
    // The names of the channels on inputs 0, 1, ...; may be null.
    const std::vector<kelm::String>* inputNames = nullptr;
    bool exact = false;
};

// Throws MathVMException "Instruction not supported" for a node without a text; what was
// written before stays in out.
void printNode(PrintContext& context, const AstNode& node, std::int32_t parentKind, bool secondOperand = false);
void printInput(PrintContext& context, std::uint64_t index);
kelm::String literalText(double value, bool exact);

// An input term below -255 throws kelm::narrow_cast_error.
kelm::String termText(const FormulaTerm& term, const std::vector<kelm::String>* inputNames, bool exact = false);
void termsToText(const std::vector<FormulaTerm>& terms, const std::vector<kelm::String>* inputNames,
                 kelm::String& out, bool exact = false);

} // namespace vlx::ObsidiaMath
