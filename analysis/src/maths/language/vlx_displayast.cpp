/*
 * Builds a display formula as a tree and writes it out as flat terms or as text. Leaves and
 * operators meet on a build stack: an operator takes its operands off the top and goes back as one
 * entry, while the context's store owns the nodes and links between them only borrow. Once the
 * formula is complete, finish has to run before toTerms, because it rewrites, folds and checks the
 * tree and deals the channel slots. Errors met while building are collected, and a single one
 * keeps toTerms from writing anything. The recursive passes depend on the depth held in the nodes.
 */
#include "maths/language/vlx_displayast.h"

#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_displaytables.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathop.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace vlx::ObsidiaMath {

namespace {

constexpr std::int32_t UnaryMinus = code(MathOp::UnaryMinus);
constexpr std::int32_t Power = code(MathOp::Power);
constexpr std::int32_t Call = code(MathOp::FunctionCall);

bool isLiteralKind(std::int32_t kind)
{
    return kind == code(MathOp::Integer) || kind == code(MathOp::Unsigned) || kind == code(MathOp::Real);
}

// Relies on the codes from Plus to Divide having no foreign code between them; appendTerms derives
// its term codes from the same run.
bool isBinaryKind(std::int32_t kind)
{
    return (kind >= code(MathOp::Plus) && kind <= code(MathOp::Divide)) || kind == Power;
}

const kelm::String& stackUnderflow()
{
    static const kelm::String text = L"Stack underflow";
    return text;
}

const kelm::String& tooDeep()
{
    static const kelm::String text = L"Formula too deeply nested";
    return text;
}

bool tooDeep(const AstNode& node)
{
    return node.depth > AstContext::MaxDepth;
}

const kelm::String& tooLarge()
{
    static const kelm::String text = L"Formula too large";
    return text;
}

// The nodes of a tree, counted up to limit (and limit + 1 beyond it).
std::size_t nodesUpTo(const AstNode& root, std::size_t limit)
{
    std::size_t count = 0;
    // An explicit list replaces recursion, and counting stops at limit + 1, so a tree far over the
    // limit costs no more than one just over it. With limit 0 the root alone gives 1, which the
    // caller takes as too many.
    std::vector<const AstNode*> pending{&root};
    while (!pending.empty() && count <= limit) {
        const AstNode* node = pending.back();
        pending.pop_back();
        ++count;
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
    return count;
}

void fold(AstNode& node)
{
    for (AstNode* child : node.children)
        fold(*child);
    AstNode* left = node.children.size() > 0 ? node.children[0] : nullptr;
    AstNode* right = node.children.size() > 1 ? node.children[1] : nullptr;
    const auto literal = [](const AstNode* n) { return isLiteralKind(n->createdKind); };
    // Takes over the child's whole content, its links and depth included. A kept literal keeps its
    // type: 0 + 3 gives the integer 3, while 2 + 3 gives the real 5.0.
    const auto keep = [&node](const AstNode* n) { node = AstNode(*n); };
    switch (node.kind) {
    case code(MathOp::UnaryMinus):
        if (left && literal(left))
            node.setReal(-left->toF64());
        break;
    case code(MathOp::Plus):
        if (!left || !right)
            break;
        if (left->isZero())
            keep(right);
        else if (right->isZero())
            keep(left);
        else if (literal(left) && literal(right))
            node.setReal(right->toF64() + left->toF64());
        break;
    case code(MathOp::Minus):
        if (!left || !right)
            break;
        // Only a zero on the right can be dropped; 0 - $1 is not $1 and stays a subtraction.
        if (right->isZero())
            keep(left);
        else if (literal(left) && literal(right))
            node.setReal(left->toF64() - right->toF64());
        break;
    case code(MathOp::Multiply):
        if (!left || !right)
            break;
        // A zero factor removes the other operand together with its input terms, so $1 * 0 is
        // stored as a constant and needs no reference row.
        if (right->isOne())
            keep(left);
        else if (left->isOne())
            keep(right);
        else if (left->isZero() || right->isZero())
            node.setReal(0.0);
        else if (literal(left) && literal(right))
            node.setReal(left->toF64() * right->toF64());
        break;
    case code(MathOp::Divide):
        if (!left || !right)
            break;
        if (right->isOne())
            keep(left);
        else if (literal(left) && literal(right))
            node.setReal(left->toF64() / right->toF64());
        break;
    case code(MathOp::Power):
        // Powers of two literals stay, as the display computes them.
        if (!left || !right)
            break;
        // A zero exponent gives 1 whatever the base is, 0 ^ 0 included.
        if (right->isOne())
            keep(left);
        else if (right->isZero() || left->isOne())
            node.setReal(1.0);
        break;
    default:
        break;
    }
}

void requireTwoOperands(const AstNode& node)
{
    if (node.children.size() != 2)
        throw MathVMException(L"Function %0 requires %1 argument(s)", {L"pow", L"2"});
}

// The exceptions are built only to fill the placeholders and are never thrown; the caller records
// the text.
kelm::String requiresArguments(const kelm::String& name, const DisplayFunctionShape& shape)
{
    if (shape.least == shape.most)
        return MathVMException(L"Function %0 requires %1 argument(s)", {name, kelm::String::number(shape.least)})
            .message();
    return MathVMException(L"Function %0 requires %1 to %2 argument(s)",
                           {name, kelm::String::number(shape.least), kelm::String::number(shape.most)})
        .message();
}

// A tree walked as appendTerms writes it: the first thing its stored terms cannot carry (the
// reader would refuse them or read another formula back), and the input terms they hold.
struct StoredForm
{
    std::optional<kelm::String> refusal;
    std::size_t inputTerms = 0;

    // Has to follow appendTerms step by step: what that function leaves out is skipped here too. A
    // channel used twice counts twice, since each appearance takes a reference row of its own.
    void walk(const AstNode& node)
    {
        if (node.kind == code(MathOp::Channel) || node.kind == code(MathOp::InputVariable)) {
            ++inputTerms;
            return;
        }
        if (node.kind == Call) {
            const std::int32_t function = displayFunctionCode(node.name);
            // A call without a display code writes no terms at all.
            if (function < 0)
                return;
            const std::optional<DisplayFunctionShape> shape = displayFunctionShape(function);
            const auto count = static_cast<std::int32_t>(node.children.size());
            if (shape && (count < shape->least || count > shape->most))
                refuse(requiresArguments(node.name, *shape));
            // The window is stored before the source without a comma: the reader takes a
            // second term only after a constant one.
            else if (isHistoryFunction(function) && count == 2 && !AstContext::isConstantTree(node.children[0]))
                refuse(MathVMException(L"Function %0 requires a constant second argument", {node.name}).message());
        }
        for (const AstNode* child : node.children)
            walk(*child);
    }

    // Only the first finding is kept, and a call is tested before its arguments, so the outer
    // call's message wins.
    void refuse(const kelm::String& message)
    {
        if (!refusal)
            refusal = message;
    }
};

} // namespace

double AstNode::toF64() const
{
    switch (createdKind) {
    case code(MathOp::Integer):
        // The bits pass through a signed type first, so a stored -1 becomes -1.0 and not a value
        // near 2^64.
        return static_cast<double>(static_cast<std::int64_t>(value));
    case code(MathOp::Unsigned):
        return static_cast<double>(value);
    case code(MathOp::Real):
        return real();
    default:
        throw std::runtime_error("AstNode::toF64: Not a numeric literal");
    }
}

bool AstNode::isZero() const
{
    if (createdKind == code(MathOp::Integer) || createdKind == code(MathOp::Unsigned))
        return value == 0;
    // The comparison also accepts -0.0 and is false for a NaN.
    return createdKind == code(MathOp::Real) && real() == 0.0;
}

bool AstNode::isOne() const
{
    if (createdKind == code(MathOp::Integer) || createdKind == code(MathOp::Unsigned))
        return value == 1;
    return createdKind == code(MathOp::Real) && real() == 1.0;
}

// createdKind changes along with kind, so a parent folded next sees a literal. Clearing the
// children drops links only, as the context still owns those nodes. Depths further up are not
// recomputed and remain upper bounds.
void AstNode::setReal(double x)
{
    kind = createdKind = code(MathOp::Real);
    value = std::bit_cast<std::uint64_t>(x);
    name.clear();
    children.clear();
    depth = 1;
}

// needsParentheses and groupsOperand test these numbers only against zero and for equality, so
// what counts there is which codes share a number: 6 with 7, 8 with 9. A code without an entry
// throws as soon as its grouping is asked for.
std::int8_t GetPrecedenceOf(std::int32_t c)
{
    if (c == 0 || (c >= 25 && c <= 29) || c == 31 || c == 32)
        return 0;
    if (c == 30 || c == 33 || (c >= 49 && c <= 52))
        return 1;
    if (c >= 3 && c <= 5)
        return 2;
    if (c == 8 || c == 9 || c == 12 || c == 13 || c == 34 || c == 37)
        return 3;
    if (c == 6 || c == 7 || c == 35 || c == 36)
        return 4;
    if (c == 10 || c == 11)
        return 5;
    if (c >= 21 && c <= 24)
        return 6;
    if (c == 19 || c == 20)
        return 7;
    if (c == 14)
        return 8;
    if (c == 16)
        return 9;
    if (c == 15)
        return 10;
    if (c == 17)
        return 11;
    if (c == 18)
        return 12;
    if (c >= 38 && c <= 48)
        return 14;
    throw MathVMException(L"GetPrecedenceOf: operator not handled");
}

// Parent 0 is the top of a tree, and a call's own brackets already enclose its arguments.
// Elsewhere any difference counts, even when the child binds tighter: $1 * $2 + $3 is written ($1
// * $2) + $3.
bool needsParentheses(std::int32_t kind, std::int32_t parentKind)
{
    if (parentKind == 0 || parentKind == Call)
        return false;
    const std::int8_t precedence = GetPrecedenceOf(kind);
    return precedence != 0 && precedence != GetPrecedenceOf(parentKind);
}

bool groupsOperand(std::int32_t kind, std::int32_t parentKind, bool secondOperand)
{
    if (kind == UnaryMinus)
        return (secondOperand && isBinaryKind(parentKind)) || parentKind == UnaryMinus;
    if (!isBinaryKind(kind))
        return false;
    if (needsParentheses(kind, parentKind))
        return true;
    // Reading runs from left to right, so $1 - ($2 - $3) without the group would be read as ($1 -
    // $2) - $3.
    return secondOperand && isBinaryKind(parentKind) && GetPrecedenceOf(kind) == GetPrecedenceOf(parentKind);
}

// As the right operand of a power, a binary or negated exponent brings its own parentheses; a
// literal, an input or a call does not, and the writer must add them.
bool exponentGroupsItself(const AstNode& exponent)
{
    return (isBinaryKind(exponent.kind) || exponent.kind == UnaryMinus) && groupsOperand(exponent.kind, Power, true);
}

std::int32_t operandCount(std::int32_t c)
{
    if ((c >= 3 && c <= 5) || c == 30 || (c >= 34 && c <= 37) || (c >= 49 && c <= 51))
        return 1;
    if ((c >= 6 && c <= 24) || (c >= 38 && c <= 48))
        return 2;
    if ((c >= 25 && c <= 29) || c == 31 || c == 32 || c == 52)
        return 0;
    return -1;
}

// The permission for channel names survives a reset. Node pointers handed out earlier are invalid
// afterwards.
void AstContext::reset()
{
    m_stack.clear();
    m_nodes.clear();
    m_errors.clear();
    m_usedInputs.clear();
    m_channelInputs.clear();
    m_maxInputIndex = 0;
}

// Within this class, offset -1 with length 0 stands for an error that concerns the tree and has no
// place in the text.
void AstContext::addError(std::int32_t offset, std::int32_t length, const kelm::String& message)
{
    m_errors.push_back({false, offset, length, message});
}

void AstContext::track(const AstNode& node)
{
    if (node.kind != code(MathOp::InputVariable))
        return;
    m_maxInputIndex = std::max(m_maxInputIndex, node.value);
    m_usedInputs.insert(node.value);
}

// The new node is owned but not yet on the stack. Its address stays valid while the store grows,
// because the vector moves only the owning pointers.
AstNode* AstContext::newNode(std::int32_t kind, std::uint64_t value, const kelm::String& name)
{
    auto node = std::make_unique<AstNode>();
    node->kind = node->createdKind = kind;
    node->value = value;
    node->name = name;
    track(*node);
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

AstNode* AstContext::pushLeaf(std::int32_t kind, std::uint64_t value, const kelm::String& name)
{
    AstNode* node = newNode(kind, value, name);
    m_stack.push_back(node);
    return node;
}

// The top of the stack is the last operand, so the popped entries are reversed: 7, 2 and a minus
// give the children 7 and 2. With too few entries the error is recorded and the node is still
// pushed with the operands found, so a node's child count may be lower than its operator asks for.
void AstContext::attachChildren(AstNode* node, std::int32_t count)
{
    std::vector<AstNode*> popped;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_stack.empty()) {
            addError(-1, 0, stackUnderflow());
            break;
        }
        popped.push_back(m_stack.back());
        m_stack.pop_back();
    }
    std::reverse(popped.begin(), popped.end());
    for (AstNode* child : popped) {
        node->children.push_back(child);
        // Code that links children without this method must raise the depth itself, or the depth
        // test lets too tall a tree into the recursive passes.
        node->depth = std::max(node->depth, child->depth + 1);
    }
    m_stack.push_back(node);
}

// Depth counts down from the top, so swap(1) exchanges the last two entries. A depth outside the
// stack records an underflow and moves nothing.
void AstContext::swap(std::size_t depth)
{
    const std::size_t n = m_stack.size();
    if (n == 0 || depth >= n) {
        addError(-1, 0, stackUnderflow());
        return;
    }
    std::swap(m_stack[n - 1], m_stack[n - 1 - depth]);
}

// The copy is returned without being pushed; null means that an error has been recorded.
AstNode* AstContext::duplicateTop()
{
    if (m_stack.empty()) {
        addError(-1, 0, stackUnderflow());
        return nullptr;
    }
    // Copying recurses down the tree.
    if (tooDeep(*m_stack.back())) {
        addError(-1, 0, tooDeep());
        return nullptr;
    }
    // The size is settled before the first node is copied: with 16000 nodes in the store, a tree
    // of up to 384 nodes may still be duplicated.
    const std::size_t room = m_nodes.size() < MaxNodes ? MaxNodes - m_nodes.size() : 0;
    if (nodesUpTo(*m_stack.back(), room) > room) {
        addError(-1, 0, tooLarge());
        return nullptr;
    }
    return cloneNode(m_stack.back());
}

// Copies bypass newNode and its tracking, since the originals have already entered the same input
// indexes. The result pointer outlives the growth of the store during the recursion.
AstNode* AstContext::cloneNode(const AstNode* node)
{
    auto copy = std::make_unique<AstNode>();
    copy->kind = node->kind;
    copy->createdKind = node->kind;
    copy->value = node->value;
    copy->name = node->name;
    copy->depth = node->depth;
    m_nodes.push_back(std::move(copy));
    AstNode* result = m_nodes.back().get();
    for (const AstNode* child : node->children)
        result->children.push_back(cloneNode(child));
    return result;
}

AstNode* AstContext::peek(std::size_t depth) const
{
    return depth < m_stack.size() ? m_stack[m_stack.size() - 1 - depth] : nullptr;
}

// Only the stack entry changes. The old node stays owned by the context, so it may hang below the
// new one.
void AstContext::replace(std::size_t depth, AstNode* node)
{
    if (depth < m_stack.size())
        m_stack[m_stack.size() - 1 - depth] = node;
}

// Calls and operators on constants count as constant; one input or channel anywhere below makes
// the whole tree variable. The node must not be null.
bool AstContext::isConstantTree(const AstNode* node)
{
    const std::int32_t k = node->kind;
    if (k == code(MathOp::Channel) || k == 29 || k == code(MathOp::Variable) || k == code(MathOp::InputVariable))
        return false;
    return std::all_of(node->children.begin(), node->children.end(), [](const AstNode* c) { return isConstantTree(c); });
}

bool AstContext::topIsConstant() const
{
    return !m_stack.empty() && isConstantTree(m_stack.back());
}

// The order matters. Calls of pow become powers before folding, so that x ^ 1 is reduced; the
// depth is tested before fold recurses; the stored form is checked on the folded tree, whose
// dropped operands write no terms; and channels get slots last, when the numbered inputs are
// known. A second run without a reset would find the first run's slots still taken and deal new
// ones.
void AstContext::finish()
{
    for (const auto& node : m_nodes) {
        if (node->kind != Call || node->name != L"pow")
            continue;
        node->kind = Power;
        // Neither the display nor the printers can take a power without base and exponent.
        if (node->children.size() != 2)
            addError(-1, 0, kelm::String(L"Function pow requires 2 argument(s)"));
    }
    // Every entry is converted and printed by recursion, not only the folded top one.
    if (std::any_of(m_stack.begin(), m_stack.end(), [](const AstNode* node) { return tooDeep(*node); }))
        addError(-1, 0, tooDeep());
    else if (!m_stack.empty())
        fold(*m_stack.back());
    checkStoredForm();
    m_channelInputs.clear();
    // Runs through the store in creation order, including nodes that folding left outside the
    // tree, so slots need not follow the order of appearance.
    for (const auto& node : m_nodes) {
        if (node->kind == code(MathOp::Channel))
            node->value = channelInput(node->name);
    }
}

void AstContext::checkStoredForm()
{
    // A formula refused already stores nothing.
    if (!m_errors.empty())
        return;
    // The reader reads one expression from the terms and leaves what follows it.
    if (m_stack.size() > 1) {
        addError(-1, 0, MathVMException(L"Only one expression is supported").message());
        return;
    }
    if (m_stack.empty())
        return;
    // The walk recurses without a depth test of its own; the return on recorded errors above
    // covers it, as finish has refused trees that are too deep by now.
    StoredForm form;
    form.walk(*m_stack.back());
    if (form.refusal)
        addError(-1, 0, *form.refusal);
    // Input term k reads the channel of reference row k + 1, and there are MaxInputs rows.
    else if (form.inputTerms > MaxInputs)
        addError(-1, 0,
                 MathVMException(L"A display formula stores at most %0 input terms; this one needs %1",
                                 {kelm::String::number(static_cast<unsigned long long>(MaxInputs)),
                                  kelm::String::number(static_cast<unsigned long long>(form.inputTerms))})
                     .message());
}

// A new name gets the lowest slot that no numbered input and no other channel holds: with $1 and
// $3 in use (slots 0 and 2), the first name gets 1 and the next one 3. A repeated name gets its
// earlier slot again.
std::uint64_t AstContext::channelInput(const kelm::String& name)
{
    if (const auto found = m_channelInputs.find(name); found != m_channelInputs.end())
        return found->second;
    std::uint64_t slot = 0;
    while (m_usedInputs.count(slot) != 0)
        ++slot;
    m_channelInputs.emplace(name, slot);
    m_usedInputs.insert(slot);
    m_maxInputIndex = std::max(m_maxInputIndex, slot);
    return slot;
}

// Appends to terms without clearing it, and a throw leaves the terms written so far in place. The
// depth is not tested here, which is one more reason to run finish first.
void AstContext::toTerms(std::vector<FormulaTerm>& terms) const
{
    if (!m_errors.empty())
        return;
    for (const AstNode* node : m_stack)
        appendTerms(*node, 0, false, terms);
}

// Unlike toTerms, this prints even while errors are recorded, so it tests the depth itself.
void AstContext::toText(kelm::String& out, const std::vector<kelm::String>* inputNames, bool exact) const
{
    PrintContext context{out, inputNames, exact};
    for (const AstNode* node : m_stack) {
        if (tooDeep(*node))
            throw MathVMException(tooDeep());
        printNode(context, *node, 0);
    }
}

// Writes the nodes in reading order. For $1 - $2 ^ 2 the codes are 0, 2, 5, -1, 18, 5, 255 (value
// 2.0), 6, 6: the power is grouped as a right operand and its exponent gets a pair of its own.
void appendTerms(const AstNode& node, std::int32_t parentKind, bool secondOperand, std::vector<FormulaTerm>& terms)
{
    const auto add = [&terms](std::int32_t c) { terms.push_back({c, 0.0}); };
    const bool grouped = groupsOperand(node.kind, parentKind, secondOperand);
    switch (node.kind) {
    case code(MathOp::UnaryMinus):
        if (grouped)
            add(5);
        add(2);
        if (!node.children.empty())
            appendTerms(*node.children[0], UnaryMinus, false, terms);
        if (grouped)
            add(6);
        return;
    case code(MathOp::Plus):
    case code(MathOp::Minus):
    case code(MathOp::Multiply):
    case code(MathOp::Divide):
        if (node.children.size() != 2)
            throw MathVMException(L"Stack underflow");
        if (grouped)
            add(5);
        appendTerms(*node.children[0], node.kind, false, terms);
        // Plus gives term 1, and the other three follow by their distance from it.
        add(node.kind - code(MathOp::Plus) + 1);
        appendTerms(*node.children[1], node.kind, true, terms);
        if (grouped)
            add(6);
        return;
    case code(MathOp::Power): {
        requireTwoOperands(node);
        if (grouped)
            add(5);
        appendTerms(*node.children[0], Power, false, terms);
        add(18);
        // An exponent stands in exactly one pair of parentheses, either its own or the one added
        // here.
        const bool wrap = !exponentGroupsItself(*node.children[1]);
        if (wrap)
            add(5);
        appendTerms(*node.children[1], Power, true, terms);
        if (wrap)
            add(6);
        if (grouped)
            add(6);
        return;
    }
    case code(MathOp::Integer):
    case code(MathOp::Unsigned):
    case code(MathOp::Real):
        terms.push_back({ConstantTerm, node.toF64()});
        return;
    case code(MathOp::Channel):
    case code(MathOp::InputVariable):
        // Slot 0 is written as 0 and slot 5 as -5; the remainder keeps input codes between -255
        // and 0, clear of the operators.
        add(-static_cast<std::int32_t>(node.value % 256));
        return;
    case code(MathOp::FunctionCall): {
        const std::int32_t function = displayFunctionCode(node.name);
        if (function < 0)
            return;
        add(function);
        add(5);
        const bool history = isHistoryFunction(function);
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const AstNode& argument = *node.children[i];
            // A history function's arguments follow each other without commas, so each must
            // be read as one term.
            const bool grouped = history && isBinaryKind(argument.kind);
            if (i > 0 && !history)
                add(7);
            if (grouped)
                add(5);
            // With a call as the parent, groupsOperand adds no parentheses to an argument, so the
            // pair written for a history function is not doubled.
            appendTerms(argument, Call, false, terms);
            if (grouped)
                add(6);
        }
        add(6);
        return;
    }
    case code(MathOp::End):
        return;
    default:
        throw MathVMException(L"Instruction not supported");
    }
}

// The terms -1, 2, 0 of «$2 - $1» give the slots 1, 0. The code is widened before it is negated,
// so even the lowest 32-bit value cannot overflow.
std::vector<std::uint64_t> inputSlotsByAppearance(const std::vector<FormulaTerm>& terms)
{
    std::vector<std::uint64_t> slots;
    for (const FormulaTerm& term : terms) {
        if (term.code <= 0)
            slots.push_back(static_cast<std::uint64_t>(-static_cast<std::int64_t>(term.code)));
    }
    return slots;
}

} // namespace vlx::ObsidiaMath
