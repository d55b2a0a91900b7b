/*
 * Turns formulas into text by two routes. printNode walks a tree and asks groupsOperand where
 * parentheses are needed, while termsToText goes through a flat term sequence and decides just the
 * spacing. Both get numbers from literalText and inputs from inputText, so these look the same on
 * either route. Text is appended to the caller's string as it is produced, so an exception leaves
 * the part already written.
 */
#include "maths/language/vlx_displayprinter.h"

#include "base/kelm_narrowcast.h"
#include "text/kelm_numbertext.h"
#include "maths/language/kelm_mathlexer.h"
#include "maths/language/vlx_displaytables.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathop.h"

#include <bit>
#include <cmath>

namespace vlx::ObsidiaMath {

namespace {

// Quoted so the maths lexer reads the same name back.
kelm::String quotedName(const kelm::String& name)
{
    return L"'" + kelm::parsers::escapeQuotedName(name) + L"'";
}

kelm::String inputText(std::uint64_t index, const std::vector<kelm::String>* inputNames)
{
    // The index counts from 0 and the shown number from 1: without a name list, or with one too
    // short, index 2 becomes "$3".
    if (inputNames && index < inputNames->size())
        return quotedName((*inputNames)[index]);
    return L"$" + kelm::String::number(static_cast<unsigned long long>(index + 1));
}

// Function codes whose "(" follows the name directly; PI's empty pair too, as "PI()" compiles
// back to the same terms.
bool opensArguments(std::int32_t c)
{
    // 18 is left out because termText writes it as the operator "**", so a "(" after it gets a
    // space.
    return (c >= 10 && c <= 17) || (c >= 19 && c <= 23) || c == 25 || c == 26 || isHistoryFunction(c);
}

} // namespace

kelm::String literalText(double value, bool exact)
{
    if (!exact)
        return kelm::doubleToString(value);
    // Folding a division by zero leaves values with no literal of their own; these texts
    // compile back to them.
    if (std::isnan(value))
        return L"(0 / 0)";
    if (std::isinf(value))
        return value > 0 ? L"1e999" : L"-1e999";
    return kelm::doubleToShortestString(value);
}

void printInput(PrintContext& context, std::uint64_t index)
{
    context.out += inputText(index, context.inputNames);
}

void printNode(PrintContext& context, const AstNode& node, std::int32_t parentKind, bool secondOperand)
{
    kelm::String& out = context.out;
    // The second operand is told apart because a - (b - c) needs its parentheses and (a - b) - c
    // does not.
    const bool grouped = groupsOperand(node.kind, parentKind, secondOperand);
    switch (node.kind) {
    case code(MathOp::UnaryMinus):
        out += grouped ? L"(-" : L"-";
        if (!node.children.empty())
            printNode(context, *node.children[0], node.kind);
        if (grouped)
            out += L")";
        return;
    case code(MathOp::Plus):
    case code(MathOp::Minus):
    case code(MathOp::Multiply):
    case code(MathOp::Divide): {
        static const wchar_t* const texts[] = {L" + ", L" - ", L" * ", L" / "};
        if (node.children.size() != 2)
            throw MathVMException(L"Stack underflow");
        if (grouped)
            out += L"(";
        printNode(context, *node.children[0], node.kind);
        // Indexing by distance from Plus relies on the four operator kinds being consecutive and
        // in the order of texts.
        out += texts[node.kind - code(MathOp::Plus)];
        printNode(context, *node.children[1], node.kind, true);
        if (grouped)
            out += L")";
        return;
    }
    case code(MathOp::Power): {
        if (node.children.size() != 2)
            throw MathVMException(L"Function %0 requires %1 argument(s)", {L"pow", L"2"});
        if (grouped)
            out += L"(";
        printNode(context, *node.children[0], node.kind);
        out += L" ** ";
        // The exponent gets its own pair unless exponentGroupsItself says it needs none; this is
        // separate from grouped, which encloses the whole power.
        const bool wrap = !exponentGroupsItself(*node.children[1]);
        if (wrap)
            out += L"(";
        printNode(context, *node.children[1], node.kind, true);
        if (wrap)
            out += L")";
        if (grouped)
            out += L")";
        return;
    }
    case code(MathOp::Integer):
    case code(MathOp::Unsigned):
    case code(MathOp::Real):
        // A Real node keeps the bits of its double in value, so they are cast back rather than
        // converted; the integer kinds go through toF64.
        out += literalText(node.kind == code(MathOp::Real) ? std::bit_cast<double>(node.value) : node.toF64(),
                           context.exact);
        return;
    case code(MathOp::Channel):
    case code(MathOp::InputVariable):
        // The low byte is the input index, so a value of 2 prints as the third name or "$3".
        printInput(context, node.value & 0xFF);
        return;
    case code(MathOp::FunctionCall): {
        // Handled before the code lookup because the table spells this name "PI", and "pi" would
        // find no code there.
        if (node.name == L"pi") {
            out += L"PI";
            return;
        }
        const std::int32_t function = displayFunctionCode(node.name);
        if (function < 0)
            return;
        out += node.name;
        out += L"(";
        const std::size_t n = node.children.size();
        // Call nodes of history functions hold the window before the source. Going backwards,
        // children {0.5, $1} of integrate print as integrate($1, 0.5).
        const bool reversed = isHistoryFunction(function);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                out += L", ";
            printNode(context, *node.children[reversed ? n - 1 - i : i], node.kind);
        }
        out += L")";
        return;
    }
    case code(MathOp::End):
        return;
    default:
        throw MathVMException(L"Instruction not supported");
    }
}

kelm::String termText(const FormulaTerm& term, const std::vector<kelm::String>* inputNames, bool exact)
{
    static const wchar_t* const operators[] = {L"+", L"-", L"*", L"/"};
    if (term.code >= 1 && term.code <= 4)
        return operators[term.code - 1];
    // Tested before the name lookup, which would give "pow" for 18.
    if (term.code == 18)
        return L"**";
    if (term.code == ConstantTerm)
        return literalText(term.value, exact);
    if (term.code > 0)
        return displayFunctionName(term.code);
    // Negated without overflow: the lowest code stays negative and fails the cast.
    const auto index = kelm::narrow_cast<unsigned char>(static_cast<int>(0u - static_cast<unsigned>(term.code)));
    // Code 0 is the first input and codes go down from there: -2 gives index 2, shown as its name
    // or "$3".
    return inputText(index, inputNames);
}

void termsToText(const std::vector<FormulaTerm>& terms, const std::vector<kelm::String>* inputNames,
                 kelm::String& out, bool exact)
{
    // Spacing depends on the term before. Codes 0, 3, 5, 0, 1, -1, 6 without names give "$1 * ($1
    // + $2)", and 19, 5, 0, 6 give "sin($1)".
    std::int32_t previous = 0;
    bool first = true;
    for (const FormulaTerm& term : terms) {
        const bool afterOpen = !first && previous == 5;
        if (term.code == 5) {
            // For the first term previous means nothing yet, so a "(" appended to text already in
            // out is set off by a space.
            if (!out.isEmpty() && !afterOpen && (first || !opensArguments(previous)))
                out += L" ";
            out += L"(";
        } else if (term.code == 6) {
            out += L")";
        } else if (term.code == 7) {
            out += L",";
        } else {
            const kelm::String text = termText(term, inputNames, exact);
            // A code without a text, such as 24, must not leave a stray space behind.
            if (!text.isEmpty()) {
                if (!out.isEmpty() && !afterOpen)
                    out += L" ";
                out += text;
            }
        }
        previous = term.code;
        first = false;
    }
}

} // namespace vlx::ObsidiaMath
