/*
 * Turns the parser's postfix calls into nodes on the context's build stack and expands emulated
 * functions and operators into arithmetic with min, max and abs. An expansion issues further
 * builder calls, so it works on the operands it finds on the stack and leaves one result in their
 * place. A compile clears the context, parses and then finishes the tree, in that order. Splitting
 * a text at its input references runs the same compile to learn where they stand, and the renamer
 * joins the pieces again with names in place of inputs.
 */
#include "maths/language/vlx_displaybuilder.h"

#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_displaytables.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathop.h"

#include <algorithm>
#include <bit>

namespace vlx::ObsidiaMath {

namespace {

constexpr std::int32_t Add = code(MathOp::Plus);
constexpr std::int32_t Subtract = code(MathOp::Minus);
constexpr std::int32_t Multiply = code(MathOp::Multiply);
constexpr double M = EmulationScale;

std::int32_t lengthOf(const kelm::String& text)
{
    return static_cast<std::int32_t>(text.length());
}

std::size_t utf8Length(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

// The character position of a byte offset into the text's UTF-8 form.
std::size_t characterAt(const kelm::String& text, std::int32_t byteOffset)
{
    // In "é$1" the byte offset 2 is character 1, because é takes two bytes. An offset inside a
    // character moves on to the next one, a negative one counts as 0, and one past the end stops
    // at the text's length.
    std::size_t bytes = 0;
    std::size_t position = 0;
    while (position < text.length() && bytes < static_cast<std::size_t>(std::max(byteOffset, 0))) {
        bytes += utf8Length(text[position]);
        ++position;
    }
    return position;
}

// The input an input variable's text names, as the parser read it; -1 for none.
std::int32_t inputOfText(const kelm::String& text)
{
    return kelm::parsers::MathParser::inputIndexOf(text.toUtf8()).value_or(-1);
}

struct Piece
{
    kelm::String text;
    std::int32_t input = -1;
};

// Text between the variables becomes pieces of its own, so spacing and operators survive: «$1 + 2»
// gives «$1» with input 0 and « + 2» with input -1.
std::vector<Piece> splitPieces(const kelm::String& text, MathParseResult& result)
{
    AstContext context;
    context.allowChannelNames();
    std::vector<MathTerm> terms;
    result = compileDisplayMaths(text, context, &terms);
    std::vector<Piece> pieces;
    // Only the parse result decides; errors that the context recorded against the formula do not
    // stop the split.
    if (!result.ok)
        return pieces;
    std::erase_if(terms, [](const MathTerm& t) {
        return t.kind != code(MathOp::Variable) && t.kind != code(MathOp::InputVariable);
    });
    std::stable_sort(terms.begin(), terms.end(), [](const MathTerm& a, const MathTerm& b) { return a.start < b.start; });
    std::size_t position = 0;
    for (const MathTerm& term : terms) {
        const std::size_t start = characterAt(text, term.start);
        const std::size_t end = std::max(start, characterAt(text, term.end));
        if (start > position)
            pieces.push_back({text.mid(position, start - position)});
        const kelm::String piece = text.mid(start, end - start);
        pieces.push_back({piece, term.kind == code(MathOp::InputVariable) ? inputOfText(piece) : -1});
        position = std::max(position, end);
    }
    if (position < text.length())
        pieces.push_back({text.mid(position)});
    return pieces;
}

} // namespace

void AstBuilder::begin(const kelm::String&) {}

void AstBuilder::clear()
{
    m_context->reset();
}

// Nothing is pushed for what is refused, so an operator that follows may record an underflow too.
// Errors keep their order, and the cause stands before its consequences.
void AstBuilder::refuse(std::int32_t offset, const kelm::String& named, const kelm::String& message)
{
    m_context->addError(offset, lengthOf(named), message);
}

// The listed codes take the path of the functions with those names, so code 21 and a call of gt
// build the same nodes. Such a call carries offset -1, as an operator arrives without its place in
// the text.
void AstBuilder::addOperator(std::int32_t c)
{
    static const std::pair<std::int32_t, const wchar_t*> emulatedOperators[] = {
        {4, L"not"}, {17, L"and"}, {18, L"or"}, {19, L"eq"}, {20, L"ne"},
        {21, L"gt"}, {22, L"lt"}, {23, L"ge"}, {24, L"le"}};
    for (const auto& [op, name] : emulatedOperators) {
        if (op == c) {
            addFunctionCall(name, operandCount(c), -1, {});
            return;
        }
    }
    if (c == code(MathOp::End))
        return;
    AstNode* node = m_context->newNode(c, 0);
    const std::int32_t count = operandCount(c);
    // No count defined: the whole stack is taken and the underflow recorded.
    m_context->attachChildren(node, count >= 0 ? count : static_cast<std::int32_t>(m_context->stack().size()) + 1);
}

void AstBuilder::addInteger(std::int64_t value)
{
    m_context->pushLeaf(code(MathOp::Integer), static_cast<std::uint64_t>(value));
}

void AstBuilder::addUnsigned(std::uint64_t value)
{
    m_context->pushLeaf(code(MathOp::Unsigned), value);
}

void AstBuilder::addReal(double value)
{
    m_context->pushLeaf(code(MathOp::Real), std::bit_cast<std::uint64_t>(value));
}

void AstBuilder::addChannel(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>&)
{
    if (m_context->channelNamesAllowed())
        m_context->pushLeaf(code(MathOp::Channel), 0, name);
    else
        refuse(offset, name, L"Channels may not be referenced by name.  Use argument variables (e.g. $1, $2...$N)");
}

void AstBuilder::addUnits(const kelm::String& units, std::int32_t offset, const kelm::RCPtr<MathInfo>&)
{
    refuse(offset, units, MathVMException(L"Unit expressions are not supported: [%0]", {units}).message());
}

void AstBuilder::addVariable(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>&)
{
    refuse(offset, name, L"Only function argument variables ($0, $1, $2...$N) are supported");
}

void AstBuilder::addInputVariable(const kelm::String& name, std::int32_t index, std::int32_t offset,
                                  const kelm::RCPtr<MathInfo>&)
{
    // Indexes run from 0 to 63, so $64 is the last input accepted.
    if (index < 0 || static_cast<std::size_t>(index) >= MaxInputs)
        refuse(offset, name, L"Only function argument variables ($0, $1, $2...$N) from 0 to 64 are supported");
    else
        m_context->pushLeaf(code(MathOp::InputVariable), static_cast<std::uint64_t>(index));
}

void AstBuilder::addFunctionCall(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset,
                                 const kelm::RCPtr<MathInfo>&)
{
    const EmulatedFunction* emulated = findEmulatedFunction(name);
    if (m_checkFunctionNames && displayFunctionCode(name) < 0 && !emulated) {
        refuse(offset, name, MathVMException(L"Undefined function: %0", {name}).message());
        return;
    }
    if (emulated) {
        emulate(emulated->number, argumentCount, offset, name);
        return;
    }
    // A call of pow is still an ordinary call here; AstContext::finish turns it into a power. The
    // node's value holds the argument count as the parser gave it.
    AstNode* node = m_context->newNode(code(MathOp::FunctionCall), static_cast<std::uint64_t>(argumentCount), name);
    m_context->attachChildren(node, argumentCount);
    // The tree keeps a history function's arguments in their stored order.
    if (isHistoryFunction(displayFunctionCode(name)))
        std::reverse(node->children.begin(), node->children.end());
}

void AstBuilder::addConstant(const kelm::String& name, std::int32_t offset, const kelm::RCPtr<MathInfo>& info)
{
    const MathConstant* constant = info ? info->findConstant(name) : findMathConstant({}, name);
    if (!constant) {
        refuse(offset, name, MathVMException(L"Undefined constant: '%0'.", {name}).message());
        return;
    }
    // The constant becomes a plain literal leaf, so folding treats it like a number written in the
    // text.
    switch (constant->value.kind) {
    case code(MathOp::Unsigned):
        addUnsigned(constant->value.asUnsigned());
        break;
    case code(MathOp::Integer):
        addInteger(constant->value.asInteger());
        break;
    default:
        addReal(constant->value.asReal());
        break;
    }
}

void AstBuilder::call(const kelm::String& name, std::int32_t argumentCount, std::int32_t offset)
{
    addFunctionCall(name, argumentCount, offset, {});
}

// Expects the operands on the stack with the last one on top. Truth values are numbers from 0 to
// 1, and M sets how steep the step between them is: differences smaller than 1/M give a fraction.
// A wrong argument count is refused before the stack is touched.
void AstBuilder::emulate(std::int32_t number, std::int32_t argumentCount, std::int32_t offset, const kelm::String& name)
{
    static const std::int32_t required[] = {1, 2, 2, 2, 2, 2, 2, 1, 3, 3, 3, 2, 2};
    if (number < 0 || number > 12)
        throw MathVMException(L"Internal error: Unknown emulated function");
    if (argumentCount != required[number]) {
        refuse(offset, name,
               MathVMException(L"Function %0 requires %1 argument(s)", {name, kelm::String::number(required[number])})
                   .message());
        return;
    }
    AstContext& c = *m_context;
    // Computes max(min((a - b) * M, 1), 0) for the operands a and b: a lead of 1/M or more gives
    // 1, a lead of 0.25/M gives 0.25, and equal or smaller gives 0.
    const auto greater = [&] {
        addOperator(Subtract);
        addReal(M);
        addOperator(Multiply);
        addReal(1);
        call(L"min", 2, offset);
        addReal(0);
        call(L"max", 2, offset);
    };
    // The 1 is pushed above the value and then swapped below it, so that the subtraction yields 1
    // - value and not value - 1.
    const auto oneMinusTop = [&] {
        addReal(1);
        c.swap(1);
        addOperator(Subtract);
    };
    // Gives 1 when a and b are clearly further apart than the tolerance e. From a, b, e the swaps
    // make e, a, b; after abs the stack holds e, |a - b|, and one more swap lets the subtraction
    // yield |a - b| - e.
    const auto near = [&] {
        c.swap(2);
        c.swap(1);
        addOperator(Subtract);
        call(L"abs", 1, offset);
        c.swap(1);
        addOperator(Subtract);
        addReal(M);
        addOperator(Multiply);
        addReal(1);
        call(L"min", 2, offset);
        addReal(0);
        call(L"max", 2, offset);
    };
    switch (number) {
    case 0: { // sgn
        // The operand is needed twice, and the first half consumes it, so the copy is taken
        // beforehand. The result is the clipped x * M minus the clipped x * -M: x = 2/M gives 1 -
        // 0, and x = -0.5/M gives 0 - 0.5.
        AstNode* copy = c.duplicateTop();
        addReal(M);
        addOperator(Multiply);
        addReal(0);
        call(L"max", 2, offset);
        addReal(1);
        call(L"min", 2, offset);
        // A null copy has already recorded its error, so the tree built from here on never reaches
        // the stored terms.
        if (copy)
            c.push(copy);
        addReal(-M);
        addOperator(Multiply);
        addReal(0);
        call(L"max", 2, offset);
        addReal(1);
        call(L"min", 2, offset);
        addOperator(Subtract);
        break;
    }
    case 1: // gt
        greater();
        break;
    case 2: // ge
        // Built as 1 - (b > a), so equal operands give 1.
        c.swap(1);
        greater();
        oneMinusTop();
        break;
    case 3: // lt
        c.swap(1);
        greater();
        break;
    case 4: // le
        greater();
        oneMinusTop();
        break;
    case 5: // eq
    case 6: // ne
        // The clipped |a - b| * M is 0 for equal operands and 1 from a difference of 1/M on, which
        // is ne; eq is its complement.
        addOperator(Subtract);
        addReal(M);
        addOperator(Multiply);
        call(L"abs", 1, offset);
        addReal(1);
        call(L"min", 2, offset);
        if (number == 5)
            oneMinusTop();
        break;
    case 7: // not
        // A zero gives 1, and a value of either sign with a size of 1/M or more gives 0.
        call(L"abs", 1, offset);
        addReal(M);
        addOperator(Multiply);
        addReal(1);
        call(L"min", 2, offset);
        oneMinusTop();
        break;
    case 8: // near
        // A distance of exactly the tolerance leaves 0 in the helper and so still counts as near.
        near();
        oneMinusTop();
        break;
    case 9: // not_near
        near();
        break;
    case 10: // clamp
        // For clamp(7, 0, 5) the stack 7, 0, 5 becomes 5, 0, 7; max leaves 5, 7 and min leaves 5.
        // As min comes last, the upper bound wins when the bounds are crossed.
        c.swap(2);
        call(L"max", 2, offset);
        call(L"min", 2, offset);
        break;
    case 11: // and
        // The product is zero as soon as one operand is, and abs lets operands of opposite sign
        // count as true.
        addOperator(Multiply);
        call(L"abs", 1, offset);
        addReal(M);
        addOperator(Multiply);
        addReal(0);
        addReal(1);
        call(L"clamp", 3, offset);
        break;
    case 12: // or
        // Both operands are wrapped in abs where they lie on the stack, since 1 and -1 would
        // otherwise cancel in the sum. attachChildren could reach only the top entry, so child and
        // depth are set by hand.
        for (std::size_t depth = 0; depth < 2; ++depth) {
            if (AstNode* operand = c.peek(depth)) {
                AstNode* abs = c.newNode(code(MathOp::FunctionCall), 1, L"abs");
                abs->children.push_back(operand);
                abs->depth = operand->depth + 1;
                c.replace(depth, abs);
            }
        }
        addOperator(Add);
        addReal(M);
        addOperator(Multiply);
        addReal(0);
        addReal(1);
        call(L"clamp", 3, offset);
        break;
    default:
        break;
    }
}

MathParseResult compileDisplayMaths(const kelm::String& text, AstContext& context, std::vector<MathTerm>* terms)
{
    AstBuilder builder(context, true);
    // A context used before would otherwise add its old statements to this formula's terms.
    builder.clear();
    const kelm::RCPtr<MathInfo> info = kelm::makeRC<MathInfo>();
    const MathParseResult result = kelm::parsers::MathParser::parse(text, builder, terms, info);
    // Runs after a failed parse too. What it finds goes into the context's error list and not into
    // the returned result, so a caller has to look at both before using the terms.
    context.finish();
    return result;
}

ExpressionPieces splitAtInputReferences(const kelm::String& text)
{
    ExpressionPieces out;
    for (auto& piece : splitPieces(text, out.result))
        out.pieces.push_back(std::move(piece.text));
    return out;
}

ExpressionInputRenamer::ExpressionInputRenamer(const kelm::String& expression)
{
    MathParseResult result;
    for (auto& piece : splitPieces(expression, result))
        m_pieces.push_back({std::move(piece.text), piece.input});
    // A text that does not parse becomes a single piece without an input, so text() returns it
    // unchanged.
    if (!result.ok)
        m_pieces.push_back({expression});
}

bool ExpressionInputRenamer::hasInputs() const
{
    return std::any_of(m_pieces.begin(), m_pieces.end(), [](const Piece& p) { return p.input >= 0; });
}

// Numbers count from 1 as in $1, while pieces hold the index from 0. Numbers skipped on the way
// get empty names, which text() treats as not renamed; numbers below 1 are ignored.
void ExpressionInputRenamer::setName(std::int32_t number, const kelm::String& name)
{
    if (number < 1)
        return;
    if (m_names.size() < static_cast<std::size_t>(number))
        m_names.resize(static_cast<std::size_t>(number));
    m_names[static_cast<std::size_t>(number) - 1] = name;
}

kelm::String ExpressionInputRenamer::text() const
{
    kelm::String out;
    for (const Piece& piece : m_pieces) {
        // Each reference is decided by itself: with only name 2 set, «$1 + $2» keeps its $1 and
        // prints the name for $2.
        if (piece.input >= 0 && static_cast<std::size_t>(piece.input) < m_names.size() &&
            !m_names[static_cast<std::size_t>(piece.input)].isEmpty()) {
            PrintContext context{out, &m_names, false};
            printInput(context, static_cast<std::uint64_t>(piece.input));
        } else {
            out += piece.text;
        }
    }
    return out;
}

} // namespace vlx::ObsidiaMath
