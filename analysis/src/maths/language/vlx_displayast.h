// Display maths as a tree: the nodes a display formula compiles into, the context that holds
// them with the build stack, the finishing passes, and the flat term sequence the display
// evaluates.
//
// The display reads its terms strictly from left to right: only parentheses and function
// arguments group, a minus is a sign only where a group starts, and power raises the whole
// value so far. Terms and printed text therefore share one grouping rule (`groupsOperand`):
// a binary node is parenthesised when its precedence differs from its parent's or when it is
// the right operand of an operator of equal precedence, and a unary minus when it is a right
// operand or the operand of another minus. Every first operand then starts a group.
//
// Input binding: stored input terms all carry code 0, and input k (from 0) is the k-th input
// term in order of appearance; the display reads source k from the k-th reference row, written
// in ascending reference id. Whoever stores compiled terms gives the channel item TID_REFERENCE
// children with VID_RID 1 ... n in appearance order, repeating a channel that appears twice and
// leaving no gaps («$2 - $1»: RID 1 is the channel of $2). inputSlotsByAppearance gives those
// slots, so every writer derives its references from one place.
#pragma once

#include "base/kelm_string.h"
#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_mathprogrambuilder.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vlx::ObsidiaMath {

// One term of a stored display formula: code 0 or below an input, 1 to 7 operators and
// punctuation, 18 power, display function codes, 255 a constant with its value.
struct FormulaTerm
{
    std::int32_t code = 0;
    double value = 0.0;

    bool operator==(const FormulaTerm&) const = default;
};

inline constexpr std::int32_t ConstantTerm = 255;
// The input slots of a display formula, and the reference rows (ids 1 to 64) that bind its
// input terms to channels.
inline constexpr std::size_t MaxInputs = 64;

class AstNode
{
public:
    std::int32_t kind = 0;
    // Signed for kind 25, unsigned for 26 and inputs, a double's bits for 27.
    std::uint64_t value = 0;
    kelm::String name;
    // Borrowed: the context owns every node.
    std::vector<AstNode*> children;
    // The pow rewrite changes kind only; folding tests this one.
    std::int32_t createdKind = 0;
    // Nodes on the longest path down from here; bounds the recursive passes.
    std::int32_t depth = 1;

    double toF64() const;
    bool isZero() const;
    bool isOne() const;
    void setReal(double x);

    double real() const { return std::bit_cast<double>(value); }
};

// A smaller number binds tighter; 0 marks operands that never need parentheses. Throws
// MathVMException "GetPrecedenceOf: operator not handled" for codes without one.
std::int8_t GetPrecedenceOf(std::int32_t code);
bool needsParentheses(std::int32_t kind, std::int32_t parentKind);
// The grouping rule shared by terms and text; secondOperand: the node is its binary parent's
// right operand.
bool groupsOperand(std::int32_t kind, std::int32_t parentKind, bool secondOperand);
// Whether the exponent of a power adds its own parentheses (otherwise the writer wraps it).
bool exponentGroupsItself(const AstNode& exponent);
// The operand count a MathOp code takes when it becomes a node; -1 when none is defined.
std::int32_t operandCount(std::int32_t code);

class AstContext
{
public:
    // Deeper trees are refused, so the recursive passes over a tree stay within the stack, and
    // a tree's text, which may take two of the parser's levels per node ("-(-$1)"), parses again.
    static constexpr std::int32_t MaxDepth = kelm::parsers::MathParser::MaxDepth / 2;
    // Emulating sgn copies its argument, so nested calls double the tree with each level: a
    // copy that would take the context beyond this many nodes is refused.
    static constexpr std::size_t MaxNodes = 16384;

    AstContext() = default;
    AstContext(const AstContext&) = delete;
    AstContext& operator=(const AstContext&) = delete;

    void reset();
    void allowChannelNames() { m_channelNamesAllowed = true; }
    bool channelNamesAllowed() const { return m_channelNamesAllowed; }

    void addError(std::int32_t offset, std::int32_t length, const kelm::String& message);
    const std::vector<MathParseResult>& errors() const { return m_errors; }

    AstNode* newNode(std::int32_t kind, std::uint64_t value, const kelm::String& name = {});
    AstNode* pushLeaf(std::int32_t kind, std::uint64_t value, const kelm::String& name = {});
    void push(AstNode* node) { m_stack.push_back(node); }
    void attachChildren(AstNode* node, std::int32_t count);
    void swap(std::size_t depth);
    AstNode* duplicateTop();
    AstNode* cloneNode(const AstNode* node);
    AstNode* peek(std::size_t depth) const;
    void replace(std::size_t depth, AstNode* node);
    const std::vector<AstNode*>& stack() const { return m_stack; }

    static bool isConstantTree(const AstNode* node);
    bool topIsConstant() const;

    // pow calls become powers, the last tree is folded, channel names take their inputs, and
    // what the stored terms could not carry is recorded as an error.
    void finish();

    std::uint64_t maxInputIndex() const { return m_maxInputIndex; }
    const std::set<std::uint64_t>& usedInputs() const { return m_usedInputs; }
    std::uint64_t channelInput(const kelm::String& name);

    // Nothing while errors are recorded. Throws MathVMException "Instruction not supported" for
    // a node the display cannot express.
    void toTerms(std::vector<FormulaTerm>& terms) const;
    // Every stack entry printed, bottom to top; exact: literals as their shortest exact text.
    // Throws MathVMException for an entry deeper than MaxDepth.
    void toText(kelm::String& out, const std::vector<kelm::String>* inputNames, bool exact = false) const;

private:
    void track(const AstNode& node);
    // Records what the finished formula's stored terms could not carry, so that everything a
    // compile accepts reads back as the same formula.
    void checkStoredForm();

    std::vector<std::unique_ptr<AstNode>> m_nodes;
    std::vector<AstNode*> m_stack;
    std::vector<MathParseResult> m_errors;
    std::uint64_t m_maxInputIndex = 0;
    std::set<std::uint64_t> m_usedInputs;
    std::map<kelm::String, std::uint64_t> m_channelInputs;
    bool m_channelNamesAllowed = false;
};

void appendTerms(const AstNode& node, std::int32_t parentKind, bool secondOperand, std::vector<FormulaTerm>& terms);

// The slot of each input term, in order of appearance.
std::vector<std::uint64_t> inputSlotsByAppearance(const std::vector<FormulaTerm>& terms);

} // namespace vlx::ObsidiaMath
