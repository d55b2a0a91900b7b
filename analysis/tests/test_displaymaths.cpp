/*
 * Checks display formulas in both directions: text compiled into a flat list of term codes, and
 * stored terms read back into text. Small helpers turn term lists into compact strings and back,
 * so that the cases can be written as tables. Two independent evaluators give the formulas a
 * meaning to compare: one reads the terms from left to right without precedence, the other walks
 * the syntax tree. The last part stores terms, ranges and names as items in an in-memory session
 * and checks what a sensor record loads from them.
 */
#include "test_displayformulas.h"
#include "vlx_displayast.h"
#include "vlx_displaybuilder.h"
#include "vlx_displayprinter.h"
#include "vlx_formulareader.h"
#include "vlx_mathexception.h"

#include "base/kelm_narrowcast.h"
#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using kelm::String;
using namespace vlx::ObsidiaMath;

namespace {

// Writes terms in the notation of the case tables: "in" for an input, {value} for a constant, the
// bare code for the rest. Which input it was is lost: codes 0 and -3 both give "in", so tests that
// care about the slot compare something else as well. Constants keep six significant digits, as in
// {3.14159}.
std::string termsText(const std::vector<FormulaTerm>& terms)
{
    std::string out;
    for (const FormulaTerm& t : terms) {
        if (!out.empty())
            out += ' ';
        if (t.code <= 0) {
            out += "in";
        } else if (t.code == ConstantTerm) {
            char text[40];
            std::snprintf(text, sizeof text, "{%g}", t.value);
            out += text;
        } else {
            out += std::to_string(t.code);
        }
    }
    return out;
}

// Reads the notation of termsText, but is not its full inverse. Each "in" becomes the next input,
// so "in 3 in" gives the codes 0, 3, -1, and one input cannot be used twice. For a constant, stod
// stops at the closing brace, which therefore needs no removal.
std::vector<FormulaTerm> termsOf(const std::string& text)
{
    std::vector<FormulaTerm> terms;
    std::istringstream in(text);
    std::string word;
    std::int32_t inputs = 0;
    while (in >> word) {
        if (word == "in")
            terms.push_back({-inputs++, 0});
        else if (word.front() == '{')
            terms.push_back({ConstantTerm, std::stod(word.substr(1))});
        else
            terms.push_back({std::stoi(word), 0});
    }
    return terms;
}

struct Compiled
{
    vlx::MathParseResult result;
    std::vector<vlx::MathParseResult> errors;
    std::vector<FormulaTerm> terms;
    std::string text;
};

// Runs one formula through a fresh context, so slots and errors of one case cannot reach the next.
// With names set, quoted channel names are accepted; with exact set, the text is asked for with
// exact literals.
Compiled compile(const std::string& formula, bool names = false, bool exact = false)
{
    AstContext context;
    if (names)
        context.allowChannelNames();
    Compiled out;
    out.result = compileDisplayMaths(String::fromUtf8(formula), context, nullptr);
    out.errors = context.errors();
    // Asked for even after errors, because the refusal test checks that a refused formula leaves
    // the list empty. The text is made just for formulas without errors.
    context.toTerms(out.terms);
    if (out.errors.empty()) {
        String text;
        context.toText(text, nullptr, exact);
        out.text = text.toUtf8();
    }
    return out;
}

std::string message(const std::vector<vlx::MathParseResult>& errors)
{
    return errors.empty() ? std::string() : errors.front().message.toUtf8();
}

// The display's reading of stored terms: left to right, a sign only where a group starts.
class DisplayEvaluator
{
public:
    // Result that stands for a reading error, such as a division by zero or a missing operator.
    // Tests compare it as an ordinary value.
    static constexpr double Error = 2147483647.0;
    // Both lists are held by reference and must outlive the evaluator.
    DisplayEvaluator(const std::vector<FormulaTerm>& terms, const std::vector<double>& inputs)
        : m_terms(terms), m_inputs(inputs)
    {
    }
    double run()
    {
        // Turns the runtime_error of fail() into Error. A reference to an input that was not
        // supplied throws std::out_of_range, which is a logic_error, so it passes through and ends
        // the test.
        try {
            std::size_t end = 0;
            const double v = group(0, end, true);
            return v;
        } catch (const std::runtime_error&) {
            return Error;
        }
    }

private:
    // What the group has read so far: nothing, a leading minus, an operator that waits for its
    // right side, or a complete value in v.
    enum class State { Start, Unary, Operator, Operand };

    // Reads one group from pos and sets next to the position after its closing code. The top group
    // ends with the list, an inner one at code 6 or 7. pos is a copy while next is a reference, so
    // a caller may pass its own position for both and continue behind the group.
    double group(std::size_t pos, std::size_t& next, bool top)
    {
        double v = 0;
        int pending = 0;
        State s = State::Start;
        // Folds a value into v at once, which is why there is no precedence: "{2} 1 {3} 3 {4}"
        // becomes 5 and then 20, not 14. A value straight after another value is an error, since
        // no operator joins them.
        const auto combine = [&](double x) {
            switch (s) {
            case State::Start: v = x; break;
            case State::Unary: v = -x; break;
            case State::Operator:
                if (pending == 1) v += x;
                else if (pending == 2) v -= x;
                else if (pending == 3) v *= x;
                else if (pending == 4) {
                    if (x == 0)
                        fail();
                    v /= x;
                } else v = std::pow(v, x);
                break;
            case State::Operand: fail();
            }
            s = State::Operand;
        };
        while (pos < m_terms.size()) {
            const FormulaTerm t = m_terms[pos++];
            if (t.code == ConstantTerm) {
                combine(t.value);
            } else if (t.code <= 0) {
                combine(m_inputs.at(static_cast<std::size_t>(-t.code)));
            } else if (t.code >= 1 && t.code <= 4) {
                // A minus is a sign just at the start of a group. After an operator it fails, so
                // $1 * -$2 has to be stored as "in 3 5 2 in 6", with the sign opening a group of
                // its own.
                if (s == State::Start && t.code == 2)
                    s = State::Unary;
                else if (s == State::Operand) {
                    pending = t.code;
                    s = State::Operator;
                } else
                    fail();
            } else if (t.code == 5) {
                if (s == State::Operand)
                    fail();
                combine(group(pos, pos, false));
            } else if (t.code == 6 || t.code == 7) {
                // Code 6 closes a group and 7 separates arguments, so neither may stand at the top
                // level or while a sign or operator still waits for its value. An empty group
                // passes this check and yields 0.
                if (top || s == State::Unary || s == State::Operator)
                    fail();
                // Tells the caller whether another argument follows. Nested groups overwrite it,
                // but the group that returns last has also set it last, so the caller sees the
                // right code.
                lastEnd = t.code;
                next = pos;
                return v;
            } else if ((t.code >= 10 && t.code <= 16) || (t.code >= 18 && t.code <= 26)) {
                // A function code must be followed by an opening 5. That code is skipped here
                // because group() starts behind it.
                if (pos >= m_terms.size() || m_terms[pos].code != 5)
                    fail();
                ++pos;
                double x = group(pos, pos, false);
                if (t.code == 25 || t.code == 26) {
                    // Reads on while the last argument ended with a separator. In "26 5 in 7 {2}
                    // 6" the first group ends at 7, so a second is read; that one ends at 6 and
                    // the loop stops with the larger of the two.
                    while (lastEnd == 7) {
                        const double y = group(pos, pos, false);
                        x = t.code == 25 ? std::min(x, y) : std::max(x, y);
                    }
                    combine(x);
                } else if (t.code == 18) {
                    // Power is an operator with a bracketed right side. Its base is everything
                    // folded so far: with $1 = 2, "{3} 3 in 18 5 {2} 6" first gives 6 and then 36,
                    // not 12.
                    pending = 18;
                    s = s == State::Start ? State::Operator : s == State::Operand ? State::Operator : s;
                    combine(x);
                } else {
                    combine(apply(t.code, x));
                }
            } else if (t.code == 17) {
                // Code 17 is pi to ten digits and takes no argument. Codes that no branch handles,
                // such as 40, are passed over without effect.
                combine(3.141592654);
            }
        }
        // An inner group that runs out of terms lacks its closing code. For the top group this is
        // the normal end.
        if (!top)
            fail();
        next = pos;
        return v;
    }
    static double apply(int c, double x)
    {
        switch (c) {
        case 10: return std::acos(x);
        case 11: return std::asin(x);
        case 12: return std::atan(x);
        case 13: return std::cos(x);
        case 14: return std::exp(x);
        case 15: return std::log(x);
        case 16: return std::log10(x);
        case 19: return std::sin(x);
        case 20: return x * x;
        case 21: return std::sqrt(x);
        case 22: return std::tan(x);
        case 23: return std::fabs(x);
        default: fail();
        }
    }
    [[noreturn]] static void fail() { throw std::runtime_error("error"); }

    const std::vector<FormulaTerm>& m_terms;
    const std::vector<double>& m_inputs;
    int lastEnd = 0;
};

// The tree with ordinary precedence.
double evaluateTree(const AstNode& n, const std::vector<double>& inputs)
{
    const auto at = [&](std::size_t i) { return evaluateTree(*n.children.at(i), inputs); };
    switch (n.kind) {
    case 3: return -at(0);
    case 6: return at(0) + at(1);
    case 7: return at(0) - at(1);
    case 8: return at(0) * at(1);
    case 9: return at(0) / at(1);
    case 13: return std::pow(at(0), at(1));
    case 25: case 26: case 27: return n.toF64();
    case 32: return inputs.at(n.value);
    case 33: {
        std::vector<double> args;
        for (std::size_t i = 0; i < n.children.size(); ++i)
            args.push_back(at(i));
        if (n.name == L"min") return *std::min_element(args.begin(), args.end());
        if (n.name == L"max") return *std::max_element(args.begin(), args.end());
        if (n.name == L"abs") return std::fabs(args.at(0));
        if (n.name == L"sqrt") return std::sqrt(args.at(0));
        if (n.name == L"sin") return std::sin(args.at(0));
        break;
    }
    default: break;
    }
    // Reached for an unhandled node kind and also for a function name not listed above. A new
    // formula case that uses another function needs a branch here first.
    ADD_FAILURE() << "no evaluation for kind " << n.kind;
    return 0;
}

} // namespace

// Pins the terms and the shown text together. The text column matters because "in" does not say
// which input is meant: $1 and $64 have the same terms string.
TEST(DisplayMaths, TermsAndTextOfCompiledFormulas)
{
    struct Case { std::string formula, terms, text; };
    // Groups appear where left-to-right reading would change the result: $1 + $2 * $3 needs "5 in
    // 3 in 6", or inputs 1, 2, 3 would give 9 instead of 7. Neutral operands disappear, as in $1 *
    // 1, while 0 - $1 and 2 ** 3 stay as written. clamp has no code of its own and becomes a min
    // around a max.
    const std::vector<Case> cases = {
        {"$1 + $2 * $3", "in 1 5 in 3 in 6", "$1 + ($2 * $3)"},
        {"pow($1, 2)", "in 18 5 {2} 6", "$1 ** (2)"},
        {"max($1, 2)", "26 5 in 7 {2} 6", "max($1, 2)"},
        {"$1 * 1", "in", "$1"},
        {"0 + $1", "in", "$1"},
        {"$1 - 0", "in", "$1"},
        {"0 - $1", "{0} 2 in", "0 - $1"},
        {"$1 * 0", "{0}", "0"},
        {"$1 ** 0", "{1}", "1"},
        {"-(4)", "{-4}", "-4"},
        {"2 ** 3", "{2} 18 5 {3} 6", "2 ** (3)"},
        {"$1 - ($2 + $3)", "in 2 5 in 1 in 6", "$1 - ($2 + $3)"},
        {"$1 - $2 - $3", "in 2 in 2 in", "$1 - $2 - $3"},
        // The parser reads * and ** at one level, from the left.
        {"3 * $1 ** 2", "{3} 3 in 18 5 {2} 6", "3 * $1 ** (2)"},
        {"3 * ($1 ** 2)", "{3} 3 5 in 18 5 {2} 6 6", "3 * ($1 ** (2))"},
        {"$1 * -$2", "in 3 5 2 in 6", "$1 * (-$2)"},
        {"-$1 * 2", "2 in 3 {2}", "-$1 * 2"},
        {"-($1 + $2)", "2 5 in 1 in 6", "-($1 + $2)"},
        {"($1 + $2) * $3", "5 in 1 in 6 3 in", "($1 + $2) * $3"},
        {"$1 * $2 + $3", "5 in 3 in 6 1 in", "($1 * $2) + $3"},
        {"$1 ** sin($2)", "in 18 5 19 5 in 6 6", "$1 ** (sin($2))"},
        {"PI * $1", "{3.14159} 3 in", "3.14159 * $1"},
        {"$64", "in", "$64"},
        {"clamp($1, 0, 10)", "25 5 {10} 7 26 5 {0} 7 in 6 6", "min(10, max(0, $1))"},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula);
        EXPECT_TRUE(compiled.result.ok && compiled.errors.empty()) << c.formula << ": " << message(compiled.errors);
        EXPECT_EQ(termsText(compiled.terms), c.terms) << c.formula;
        EXPECT_EQ(compiled.text, c.text) << c.formula;
    }
}

// A refused formula must give the exact message as its first error and no terms at all, so that
// half a formula is not stored.
TEST(DisplayMaths, RefusalsYieldNoTerms)
{
    struct Case { std::string formula, message; };
    const std::vector<Case> cases = {
        {"clamp($1)", "Function clamp requires 3 argument(s)"},
        {"near($1, $2)", "Function near requires 3 argument(s)"},
        {"$65", "Only function argument variables ($0, $1, $2...$N) from 0 to 64 are supported"},
        {"$a", "Only function argument variables ($0, $1, $2...$N) are supported"},
        {"'Speed' * 2", "Channels may not be referenced by name.  Use argument variables (e.g. $1, $2...$N)"},
        {"$1 [km/h]", "Unit expressions are not supported: [km/h]"},
        {"foo($1)", "Undefined function: foo"},
        {"pow($1)", "Function pow requires 2 argument(s)"},
        {"pow($1, 2, 3)", "Function pow requires 2 argument(s)"},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula);
        EXPECT_EQ(message(compiled.errors), c.message) << c.formula;
        EXPECT_TRUE(compiled.terms.empty()) << c.formula;
    }
    AstContext context;
    // This refusal comes as an exception instead of an entry in the error list. The compile call
    // stands outside the try block, so the exception has to come from toTerms, and the compile()
    // helper cannot be used.
    compileDisplayMaths(L"$1 % 2", context, nullptr);
    std::vector<FormulaTerm> terms;
    try {
        context.toTerms(terms);
        FAIL() << "no exception";
    } catch (const vlx::MathVMException& e) {
        EXPECT_EQ(e.message(), L"Instruction not supported");
    }
}

TEST(DisplayMaths, ChannelNamesTakeFreeSlots)
{
    AstContext context;
    context.allowChannelNames();
    // $2 occupies index 1, so 'Speed' takes the free index 0, and its second use shares that slot.
    // Slots are listed in order of appearance with repeats kept, which gives 1, 0, 0.
    compileDisplayMaths(L"$2 + 'Speed' + 'Speed'", context, nullptr);
    ASSERT_TRUE(context.errors().empty());
    std::vector<FormulaTerm> terms;
    context.toTerms(terms);
    EXPECT_EQ(inputSlotsByAppearance(terms), (std::vector<std::uint64_t>{1, 0, 0}));
    EXPECT_EQ(context.maxInputIndex(), 1u);
    EXPECT_EQ(inputSlotsByAppearance(compile("$2 - $1 * $2").terms), (std::vector<std::uint64_t>{1, 0, 1}));
}

// Each shared case is evaluated twice, from the tree and from the terms, and both must reach the
// stated value. Equal results show that the grouping codes make up for the missing precedence.
TEST(DisplayMaths, DisplayReadingOfTermsEqualsTheTree)
{
    for (const test::DisplayFormulaCase& c : test::displayFormulaCases()) {
        AstContext context;
        compileDisplayMaths(String::fromUtf8(c.formula), context, nullptr);
        ASSERT_TRUE(context.errors().empty()) << c.formula;
        std::vector<FormulaTerm> terms;
        context.toTerms(terms);
        EXPECT_EQ(termsText(terms), c.terms) << c.formula;
        // The finished formula must be the single entry on the stack, as the next check takes the
        // last entry for the whole tree.
        ASSERT_EQ(context.stack().size(), 1u);
        EXPECT_DOUBLE_EQ(evaluateTree(*context.stack().back(), c.inputs), c.value) << c.formula;
        EXPECT_DOUBLE_EQ(DisplayEvaluator(terms, c.inputs).run(), c.value) << c.formula;
    }
}

TEST(DisplayMaths, TextPieces)
{
    // Input references become pieces of their own and the text between them is kept with its
    // spaces, so the pieces joined again give the formula.
    const auto pieces = [](const char* utf8) {
        std::vector<std::string> out;
        for (const String& piece : splitAtInputReferences(String::fromUtf8(utf8)).pieces)
            out.push_back(piece.toUtf8());
        return out;
    };
    EXPECT_EQ(pieces("2 * $1 + 1"), (std::vector<std::string>{"2 * ", "$1", " + 1"}));
    // The first letter takes two bytes in UTF-8, so a cut placed by byte offsets instead of
    // characters would miss the start of $1.
    EXPECT_EQ(pieces("'\xC3\x96l' * $1"), (std::vector<std::string>{"'\xC3\x96l' * ", "$1"}));
    EXPECT_TRUE(pieces("1 +").empty());

    // Numbers in setName count from 1 as in the text, so 1 renames $1. The name is put in quotes,
    // the form the parser reads as a channel.
    ExpressionInputRenamer renamer(L"$1 * 2");
    EXPECT_TRUE(renamer.hasInputs());
    renamer.setName(1, L"Oil");
    EXPECT_EQ(renamer.text(), L"'Oil' * 2");
    EXPECT_FALSE(ExpressionInputRenamer(L"2 * 3").hasInputs());
}

// The shown text rounds literals to six significant digits, so compiling it again can change the
// formula. The exact text must survive the round trip with identical terms.
TEST(DisplayMaths, LiteralsShownAndExact)
{
    EXPECT_EQ(termText({ConstantTerm, 1234567}, nullptr), L"1.23457e+06");
    EXPECT_EQ(termText({ConstantTerm, 1234567}, nullptr, true), L"1234567");
    const Compiled first = compile("$1 * 3.14159265358979 + 0.1", false, true);
    const Compiled again = compile(first.text);
    EXPECT_EQ(again.terms, first.terms);
    EXPECT_NE(compile(compile("$1 * 3.14159265358979").text).terms, compile("$1 * 3.14159265358979").terms);
    const std::vector<String> names = {L"Speed", L"Gear"};
    // Code -1 is index 1, the second name. Index 2 lies past the end of the list and falls back to
    // $3, numbered from 1.
    EXPECT_EQ(termText({-1, 0}, &names), L"'Gear'");
    EXPECT_EQ(termText({-2, 0}, &names), L"$3");
    try {
        // Input index 256 does not fit an unsigned char, so the narrowing throws instead of
        // wrapping round to another input. The whole message is compared, types included.
        termText({-256, 0}, nullptr);
        FAIL() << "no exception";
    } catch (const kelm::narrow_cast_error& e) {
        EXPECT_STREQ(e.what(), "unsigned char __cdecl kelm::narrow_cast<unsigned char,int>(int) failed");
    }
}

// Compares two ways of showing the same stored terms. formulaText shows the grouping as read, so
// "{2} 1 {3} 3 {4}" becomes (2 + 3) * 4; formulaTextFromTerms lists the terms in stored order and
// adds no brackets. They also differ for code 40, where the tree form puts the input before the
// constant.
TEST(FormulaTermReader, ReadsStoredTerms)
{
    struct Case { std::string terms, tree, flat; };
    const std::vector<Case> cases = {
        {"in 1 5 in 3 {2} 6", "$1 + ($2 * 2)", "$1 + ($2 * 2)"},
        {"{1} 2 {2} 2 {3}", "1 - 2 - 3", "1 - 2 - 3"},
        {"{2} 1 {3} 3 {4}", "(2 + 3) * 4", "2 + 3 * 4"},
        {"19 {1}", "sin(1)", "sin 1"},
        {"19 5 {1} 6", "sin(1)", "sin(1)"},
        {"17 5 6", "PI", "PI ()"},
        {"40 5 {0.5} in 6", "derivative($1, 0.5)", "derivative(0.5 $1)"},
        {"40 in", "derivative($1)", "derivative $1"},
        {"{1} 24 1 {2}", "1 + 2", "1 + 2"},
        {"2 5 {1} 1 {2} 6", "-(1 + 2)", "- (1 + 2)"},
        {"26 5 in 7 {2} 6", "max($1, 2)", "max($1, 2)"},
        {"in 18 5 {2} 6", "$1 ** (2)", "$1 ** (2)"},
    };
    for (const Case& c : cases) {
        SensorInfoRecord record;
        record.terms = termsOf(c.terms);
        String tree;
        record.formulaText(tree);
        EXPECT_EQ(tree.toUtf8(), c.tree) << c.terms;
        String flat;
        record.formulaTextFromTerms(flat);
        EXPECT_EQ(flat.toUtf8(), c.flat) << c.terms;
    }
    // With names on the record, both forms show quoted names in place of $1 and $2.
    SensorInfoRecord named;
    named.terms = termsOf("in 1 5 in 3 {2} 6");
    named.inputNames = {L"A", L"B"};
    String tree, flat;
    named.formulaText(tree);
    named.formulaTextFromTerms(flat);
    EXPECT_EQ(tree, L"'A' + ('B' * 2)");
    EXPECT_EQ(flat, L"'A' + ('B' * 2)");
}

// Broken term lists must throw with a message that names the construct being read. The last table
// entry opens 300 groups, which must end in a refusal by depth.
TEST(FormulaTermReader, SyntaxErrors)
{
    struct Case { std::string terms, message; };
    const std::vector<Case> cases = {
        {"19", "Syntax Error: sin function: Expected term"},
        {"25 5 {1} 6", "Syntax Error: min function: Expected at least 2 arguments"},
        {"19 5 6", "Syntax Error: sin function: Expected at least 1 arguments"},
        {"2", "Syntax Error: Negation: Expected term"},
        {"{1} 1 3", "Syntax Error: Binary op: Expected term"},
        {"5 6", "Syntax Error: (...): Expected Expression"},
        {"5 {1}", "Syntax Error: Expected ')'"},
        {"25 5 {1} {2}", "Syntax Error: Expected ','"},
        {[] { std::string s; for (int i = 0; i < 300; ++i) s += "5 "; return s + "{1}"; }(), "Syntax Error: Nesting too deep"},
    };
    for (const Case& c : cases) {
        SensorInfoRecord record;
        record.terms = termsOf(c.terms);
        AstContext context;
        try {
            FormulaTermReader::readFormula(record, context);
            ADD_FAILURE() << c.terms << ": no exception";
        } catch (const vlx::MathVMException& e) {
            EXPECT_EQ(e.message().toUtf8(), c.message) << c.terms;
        }
    }
    // No group is opened here, but left-to-right reading makes 1 + 1 + 1 into (1 + 1) + 1, so each
    // addition puts the tree one level deeper. 5000 of them must be refused as well.
    std::string chain = "{1}";
    for (int i = 0; i < 5000; ++i)
        chain += " 1 {1}";
    SensorInfoRecord deep;
    deep.terms = termsOf(chain);
    AstContext context;
    EXPECT_THROW(FormulaTermReader::readFormula(deep, context), vlx::MathVMException);
}

namespace {

// Gives each test its own empty session, in which the items of a channel and its formula are built
// by hand.
class SensorItems : public ::testing::Test
{
protected:
    // A new item goes behind the existing ones of its type, so it is found at count - 1. The check
    // is an EXPECT because ASSERT needs a function that returns void.
    OB5_Item add(OB5_Item parent, std::uint16_t tid)
    {
        EXPECT_EQ(OB5_appendItems(parent, tid, 1), OB5_OK);
        return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
    }
    template <class T>
    void set(OB5_Item item, std::uint16_t vid, T value)
    {
        // The stored size is that of T, and the reader depends on it. Callers therefore name the
        // type explicitly where a plain literal would be stored as an int.
        ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
    }
    OB5_Item root() { return OB5_getRoot(m_session.handle()); }

    Obsidia5::Session m_session;
};

} // namespace

TEST_F(SensorItems, LoadsTermsRangeAndNames)
{
    OB5_Item channel = add(root(), 109);
    OB5_setUtf8(channel, VID_NAME, "Calc");
    OB5_Item sensor = add(root(), TID_MATHS);
    OB5_setUtf8(sensor, VID_NAME, "Formula");
    // The automatic flag is set, yet the record must come out with autoRange false and the limits
    // 1 and 9: limits that are given count for more than the flag.
    set<std::uint8_t>(sensor, VID_AUTO, 1);
    set(sensor, VID_MIN, 1.0);
    set(sensor, VID_MAX, 9.0);
    // Operator 0 stands for the next input, so the two zeros load as codes 0 and -1, with the plus
    // between them.
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 0);
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 1);
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 0);
    set(add(sensor, TID_GROUP), VID_DOUBLE, 2.5);
    set<std::uint8_t>(add(sensor, TID_GROUP), VID_OPERATOR, 3); // wrong size: no term
    // A float under VID_DOUBLE has the wrong size too and gives no term, so six items load as four
    // terms.
    set<float>(add(sensor, TID_GROUP), VID_DOUBLE, 1.0f);
    // Ties the channel to its formula. load() is given just the channel and has to reach the terms
    // through this reference.
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, sensor), OB5_OK);
    // Reference numbers 1 to 64 name inputs, and their order of storage does not matter: 3 and 1
    // give the list A, empty, C. The numbers 0 and 65 lie outside and must add no name.
    for (const auto& [rid, name] : std::vector<std::pair<std::uint16_t, const char*>>{{3, "C"}, {1, "A"}, {0, "x"}, {65, "y"}}) {
        OB5_Item reference = add(channel, TID_REFERENCE);
        set(reference, VID_RID, rid);
        OB5_setUtf8(reference, VID_NAME, name);
    }
    SensorInfoRecord record;
    record.load(channel);
    EXPECT_EQ(record.name, L"Calc");
    EXPECT_EQ(record.terms, (std::vector<FormulaTerm>{{0, 0}, {1, 0}, {-1, 0}, {255, 2.5}}));
    EXPECT_FALSE(record.autoRange);
    EXPECT_EQ(record.minimum, 1.0);
    EXPECT_EQ(record.maximum, 9.0);
    EXPECT_EQ(record.inputNames, (std::vector<String>{L"A", L"", L"C"}));

    OB5_Item lowHigh = add(root(), TID_MATHS);
    set<std::uint8_t>(lowHigh, VID_AUTO, 0);
    set(lowHigh, VID_LOW, 2.0);
    set(lowHigh, VID_HIGH, 3.0);
    set(lowHigh, VID_MIN, 1.0);
    SensorInfoRecord other;
    // Without term items loadFormula returns false, but the range is still read. VID_LOW takes
    // precedence over VID_MIN, so the minimum is 2 and not 1.
    EXPECT_FALSE(other.loadFormula(lowHigh));
    EXPECT_FALSE(other.autoRange);
    EXPECT_EQ(other.minimum, 2.0);
    EXPECT_EQ(other.maximum, 3.0);

    // A null channel is allowed and leaves the record with no terms and an automatic range.
    SensorInfoRecord nothing;
    nothing.load(nullptr);
    EXPECT_TRUE(nothing.terms.empty());
    EXPECT_TRUE(nothing.autoRange);
}

TEST_F(SensorItems, FormulaTextNamesInputs)
{
    OB5_Item channel = add(root(), 109);
    OB5_Item sensor = add(root(), TID_MATHS);
    // Stores input, times, input. With no text on the sensor, the formula has to be written from
    // these terms.
    for (const std::uint16_t op : {0, 3, 0})
        set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, op);
    for (const auto& [rid, name] : std::vector<std::pair<std::uint16_t, const char*>>{{1, "Oil"}, {2, "Water"}}) {
        OB5_Item reference = add(channel, TID_REFERENCE);
        set(reference, VID_RID, rid);
        OB5_setUtf8(reference, VID_NAME, name);
    }
    EXPECT_EQ(formulaText(sensor, channel), L"'Oil' * 'Water'");
    // Once a text is stored it is used in place of the terms, which still say input times input.
    // Its $2 is replaced by the channel's second name.
    OB5_setUtf8(sensor, VID_LONG_VARSTR, "$2 - 1");
    EXPECT_EQ(formulaText(sensor, channel), L"'Water' - 1");
}

TEST(DisplayMaths, BuiltinConstants)
{
    const auto& constants = builtinConstantList();
    // Stops here on a wrong count, so that front() is not called on an empty list.
    ASSERT_EQ(constants.size(), 5u);
    EXPECT_EQ(constants.front().name, L"PI");
}
