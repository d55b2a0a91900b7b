// The maths language's recursive-descent parser: it reports what it reads to a program builder
// in postfix order and returns the first error with its place in the text.
#pragma once

#include "maths/language/vlx_mathprogrambuilder.h"

#include <cstdint>
#include <vector>

namespace kelm::parsers {

class MathParser
{
public:
    // Deeper nesting of parentheses, unary operators, calls and layers is refused, so a hostile
    // text cannot exhaust the stack.
    static constexpr std::int32_t MaxDepth = 1000;

    // Keeps no state between calls and may run on any thread, each call with its own builder.
    // terms (may be null) receives the named terms in text order. Never throws a kelm::Exception:
    // one from the builder or from decoding ends the parse as a failed result with its text.
    static vlx::MathParseResult parse(const String& text, vlx::IMathProgramBuilder& builder,
                                      std::vector<vlx::MathTerm>* terms, const RCPtr<vlx::MathInfo>& info);
};

} // namespace kelm::parsers
