// The maths language's recursive-descent parser: it reports what it reads to a program builder
// in postfix order and returns the first error with its place in the text.
#pragma once

#include "maths/language/vlx_mathprogrambuilder.h"

#include <cstdint>
#include <optional>
#include <string_view>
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

    // The input, counted from 0, that the text of an input variable names as the parser reads
    // it: "$n" is n - 1, and a lone x, y, z or w, in either case, is 0 to 3. None for any other
    // text and for the numbers the parser refuses ("$0", beyond the 32-bit index). Whoever
    // maps a formula's input texts to inputs again asks here.
    static std::optional<std::int32_t> inputIndexOf(std::string_view text);
};

} // namespace kelm::parsers
