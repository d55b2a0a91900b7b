/*
 * Loads a sensor's stored formula as a flat list of terms and parses that list into a tree by
 * recursive descent. expression() joins operands, term() handles signs, primary() reads constants,
 * inputs and parentheses, and function() reads calls. Operands are pushed to the context first and
 * makeNode then gathers them under their operator. A parse method returns false when nothing it
 * knows starts at the current term, and throws when a construct has begun but cannot be completed.
 * formulaText on top prefers stored text and parses terms only when there is none.
 */
#include "maths/language/vlx_formulareader.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "maths/language/vlx_displaybuilder.h"
#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_displaytables.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/language/vlx_mathop.h"

#include <bit>
#include <optional>

namespace vlx::ObsidiaMath {

namespace {

constexpr std::uint16_t ReferenceToSensor = 65;

bool attached(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

template <class T>
std::optional<T> readExact(OB5_Item item, std::uint16_t vid)
{
    // A read that does not succeed becomes an empty optional, which lets callers tell a missing
    // value from a stored zero.
    T value{};
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

// The attached children of one type id, in order; detached ones are skipped.
template <class Visit>
void forEachChild(OB5_Item parent, std::uint16_t typeId, Visit visit)
{
    // The count is taken once, so visit must not add or remove children of this type.
    const std::int32_t count = OB5_getItemCount(parent, typeId);
    for (std::int32_t i = 0; i < count; ++i) {
        if (OB5_Item child = Obsidia5::childAt(parent, typeId, i); attached(child))
            visit(child);
    }
}

kelm::String termName(std::int32_t code)
{
    static const wchar_t* const names[] = {L"'channel'", L"'+'", L"'-'", L"'*'", L"'/'", L"'('", L"')'", L"','"};
    if (code >= 0 && code <= 7)
        return names[code];
    return displayFunctionName(code);
}

// Counts one level of nesting for as long as it lives.
class Nesting
{
public:
    explicit Nesting(std::int32_t& depth) : m_depth(depth)
    {
        if (++m_depth > FormulaTermReader::MaxNesting)
            FormulaTermReader::syntaxError(L"Nesting too deep");
    }
    ~Nesting() { --m_depth; }
    // A copy would count its level down a second time when destroyed.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    std::int32_t& m_depth;
};

} // namespace

void SensorInfoRecord::load(OB5_Item channel)
{
    name = Obsidia5::getUtf8String(channel, VID_NAME);
    terms.clear();
    inputNames.clear();
    if (channel == nullptr)
        return;
    // Has to come before the names are collected, because loadFormula empties inputNames.
    if (OB5_Item sensor = OB5_getReference(channel, ReferenceToSensor); attached(sensor))
        loadFormula(sensor);
    forEachChild(channel, TID_REFERENCE, [this](OB5_Item reference) {
        const auto rid = readExact<std::uint16_t>(reference, VID_RID);
        if (!rid || *rid < 1 || *rid > MaxInputs)
            return;
        // References may come in any order: number 3 arriving first makes room for three names and
        // leaves the first two empty for now. If a number occurs twice, the later name stays.
        if (inputNames.size() < *rid)
            inputNames.resize(*rid);
        inputNames[*rid - 1U] = Obsidia5::getUtf8String(reference, VID_NAME);
    });
}

bool SensorInfoRecord::loadFormula(OB5_Item sensor)
{
    terms.clear();
    inputNames.clear();
    const auto automatic = readExact<std::uint8_t>(sensor, VID_AUTO);
    // A missing flag counts as automatic.
    autoRange = !automatic || *automatic != 0;
    const auto low = readExact<double>(sensor, VID_MIN);
    const auto high = readExact<double>(sensor, VID_MAX);
    // A fixed range needs both ends and overrides the automatic flag. Otherwise each end is read
    // separately, and one that is not stored keeps the value the record already had.
    if (low && high) {
        minimum = *low;
        maximum = *high;
        autoRange = false;
    } else {
        minimum = readExact<double>(sensor, VID_LOW).value_or(minimum);
        maximum = readExact<double>(sensor, VID_HIGH).value_or(maximum);
    }
    // Stored operators 0, 3, 0 become the codes 0, 3, -1, which read as "$1 * $2".
    std::int32_t inputs = 0;
    bool any = false;
    forEachChild(sensor, TID_GROUP, [&](OB5_Item group) {
        any = true;
        // An operator takes precedence over a number in the same group; a group with neither adds
        // no term.
        if (const auto op = readExact<std::uint16_t>(group, VID_OPERATOR)) {
            // Inputs are numbered by their order of appearance.
            if (*op < 1)
                terms.push_back({-inputs++, 0.0});
            else
                terms.push_back({*op, 0.0});
        } else if (const auto number = readExact<double>(group, VID_DOUBLE)) {
            terms.push_back({ConstantTerm, *number});
        }
    });
    // Tells whether the sensor has groups at all, not whether terms came out of them: detached
    // groups count too.
    return any || (sensor != nullptr && OB5_getItemCount(sensor, TID_GROUP) > 0);
}

void SensorInfoRecord::formulaText(kelm::String& out, bool exact) const
{
    AstContext context;
    // Terms that break the syntax leave here as MathVMException, which the free function
    // formulaText catches to fall back on the plain term text.
    FormulaTermReader::readFormula(*this, context);
    context.toText(out, &inputNames, exact);
}

void SensorInfoRecord::formulaTextFromTerms(kelm::String& out, bool exact) const
{
    termsToText(terms, &inputNames, out, exact);
}

void FormulaTermReader::syntaxError(const kelm::String& text)
{
    throw MathVMException(L"Syntax Error: %0", {text});
}

MathParseResult FormulaTermReader::readFormula(const SensorInfoRecord& record, AstContext& context)
{
    FormulaTermReader reader(record.terms, context);
    context.reset();
    reader.expression();
    // Syntax errors are thrown, so this covers what the context recorded without stopping the
    // parse; the first entry is reported.
    if (!context.errors().empty())
        return context.errors().front();
    return {};
}

const FormulaTerm& FormulaTermReader::current() const
{
    if (!more())
        throw MathVMException(L"Syntax Error");
    return m_terms[m_position];
}

bool FormulaTermReader::accept(std::int32_t code)
{
    // On a mismatch the position stays put, so callers can try one code after another.
    if (!more() || m_terms[m_position].code != code)
        return false;
    ++m_position;
    // Code 24 is skipped after each accepted term, so the parser can compare neighbours directly:
    // in 19, 24, 5 accepting 19 moves straight to 5.
    while (more() && m_terms[m_position].code == 24)
        ++m_position;
    return true;
}

void FormulaTermReader::expect(std::int32_t code)
{
    if (!accept(code))
        syntaxError(MathVMException(L"Expected %0", {termName(code)}).message());
}

void FormulaTermReader::makeNode(std::int32_t kind, std::int32_t count, const kelm::String& name)
{
    AstNode* node = m_context.newNode(kind, 0, name);
    m_context.attachChildren(node, count);
    // Separate from the limit in Nesting: a chain such as $1 + $2 + $3 deepens the tree with each
    // operator although the recursion returns to the same level in between.
    if (node->depth > AstContext::MaxDepth)
        syntaxError(L"Nesting too deep");
}

bool FormulaTermReader::expression()
{
    if (!term())
        return false;
    // Pairs of term code and node kind. The operators have no precedence over each other and are
    // joined strictly from left to right, so the terms 2 + 3 * 4 become (2 + 3) * 4, which is 20.
    static const std::pair<std::int32_t, std::int32_t> operators[] = {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {18, 13}};
    for (;;) {
        bool found = false;
        for (const auto& [op, kind] : operators) {
            if (m_position + 1 >= m_terms.size() || m_terms[m_position].code != op)
                continue;
            accept(op);
            if (!term())
                syntaxError(L"Binary op: Expected term");
            makeNode(kind, 2);
            found = true;
            break;
        }
        if (!found)
            return true;
    }
}

bool FormulaTermReader::term()
{
    // Each recursive path of the parser passes through term(), so counting here is enough to bound
    // the use of the call stack.
    const Nesting nesting(m_nesting);
    // A leading plus leaves no node.
    if (accept(1))
        return term();
    if (accept(2)) {
        if (!term())
            syntaxError(L"Negation: Expected term");
        // The sign takes just the operand after it, before expression() looks for an operator: -2
        // ** 2 becomes (-2) ** 2, which is 4.
        makeNode(code(MathOp::UnaryMinus), 1);
        return true;
    }
    return primary();
}

bool FormulaTermReader::primary()
{
    if (!more())
        return false;
    // Copied because accept() moves on before the value is used.
    const FormulaTerm here = current();
    if (accept(ConstantTerm)) {
        m_context.pushLeaf(code(MathOp::Real), std::bit_cast<std::uint64_t>(here.value));
        return true;
    }
    if (here.code < 1) {
        accept(here.code);
        // Widened to 64 bits before negating, since the lowest 32-bit code has no positive
        // counterpart. Code -2 is stored as index 2.
        m_context.pushLeaf(code(MathOp::InputVariable), static_cast<std::uint64_t>(-static_cast<std::int64_t>(here.code)));
        return true;
    }
    if (accept(5)) {
        if (!expression())
            syntaxError(L"(...): Expected Expression");
        expect(6);
        // Parentheses get no node of their own; the shape of the tree keeps the grouping.
        return true;
    }
    return function();
}

bool FormulaTermReader::function()
{
    const std::int32_t functionCode = current().code;
    const std::optional<DisplayFunctionShape> shape = displayFunctionShape(functionCode);
    // Nothing has been consumed yet, so a ")" or "," ends the expression here and is left for the
    // caller to accept.
    if (!shape)
        return false;
    const kelm::String name = shape->name;
    const std::int32_t least = shape->least;
    const std::int32_t most = shape->most;
    const auto expectedTerm = [&name] { syntaxError(MathVMException(L"%0 function: Expected term", {name}).message()); };
    expect(functionCode);
    std::int32_t count = 0;
    if (most == 0) {
        // The constant may stand alone or with an empty pair.
        if (accept(5))
            expect(6);
    } else if (isHistoryFunction(functionCode)) {
        // The arguments are read with term() because no comma parts them. For 41, 5, the constant
        // 0.5, 0, 6 the window 0.5 is read first and then $1, giving two children in that order.
        const bool opened = accept(5);
        if (!term())
            expectedTerm();
        count = 1;
        // A constant first term is the window stored before its source, which follows
        // directly; alone it is the source itself, as in integrate(1).
        if (m_context.topIsConstant() && term())
            count = 2;
        if (opened)
            expect(6);
    } else if (most == 1 && !(more() && current().code == 5)) {
        // Without parentheses the argument is a single term: sin $1 + 1 reads as sin($1) + 1.
        if (!term())
            expectedTerm();
        count = 1;
    } else {
        expect(5);
        bool closed = false;
        // The loop ends by itself once the maximum is reached, so the closing parenthesis is then
        // still to be read.
        while (count < most) {
            if (count > 0) {
                if (accept(6)) {
                    closed = true;
                    break;
                }
                expect(7);
            }
            // Where no argument starts, the list must close here. An empty pair passes this point
            // with a count of 0 and is refused by the minimum check.
            if (!expression()) {
                expect(6);
                closed = true;
                break;
            }
            ++count;
        }
        if (!closed)
            expect(6);
    }
    if (count < least)
        syntaxError(MathVMException(L"%0 function: Expected at least %1 arguments", {name, kelm::String::number(least)})
                        .message());
    makeNode(code(MathOp::FunctionCall), count, name);
    return true;
}

const std::vector<MathConstant>& builtinConstantList()
{
    // Copied once and kept, so the returned reference stays valid.
    static const std::vector<MathConstant> constants(builtinMathConstants().begin(), builtinMathConstants().end());
    return constants;
}

kelm::String formulaText(OB5_Item sensor, OB5_Item channel)
{
    kelm::String text = Obsidia5::getUtf8String(sensor, VID_LONG_VARSTR);
    if (text.isEmpty()) {
        SensorInfoRecord record;
        record.loadFormula(sensor);
        try {
            record.formulaText(text);
        } catch (const MathVMException&) {
            // Terms the reader cannot group are still shown as they stand.
            text.clear();
            // The fallback can fail as well, for example on an input code too low for termText.
            // Clearing the text keeps a half-written formula from being shown.
            try {
                record.formulaTextFromTerms(text);
            } catch (const std::exception&) {
                text.clear();
            }
        }
    }
    ExpressionInputRenamer renamer(text);
    if (!renamer.hasInputs())
        return text;
    // Stops at the first number without an attached reference: with references 1 and 3, just "$1"
    // gets its name. The test against 0 ends the loop when the 16-bit number wraps after 65535.
    for (std::uint16_t rid = 1; rid != 0; ++rid) {
        OB5_Item reference = OB5_findShallow(channel, TID_REFERENCE, VID_RID, &rid);
        if (!attached(reference))
            break;
        renamer.setName(rid, Obsidia5::getUtf8String(reference, VID_NAME));
    }
    return renamer.text();
}

} // namespace vlx::ObsidiaMath
