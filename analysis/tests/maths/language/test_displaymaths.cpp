/*
 * Drives display maths from formula text through the syntax tree to stored terms and printed text,
 * and from stored terms back to text. Tables of formulas fix both outputs, and several tests
 * compile the text read back and expect the same terms again. Errors take two routes: a refused
 * formula is mostly recorded in the context's error list and yields no terms, while an operator or
 * code that cannot be handled throws. The last tests cover the helpers that cut a text at its
 * inputs, rename them and print single terms.
 */
#include "maths/language/test_displayformulas.h"
#include "maths/language/test_displaysupport.h"
#include "maths/language/vlx_displayast.h"
#include "maths/language/vlx_displaybuilder.h"
#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_formulareader.h"
#include "maths/language/vlx_mathexception.h"

#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

using namespace test;

TEST(DisplayMaths, TermsAndTextOfCompiledFormulas)
{
    struct Case { std::string formula, terms, text; };
    // In the terms, 5 and 6 open and close a parenthesis and 7 separates arguments. A product
    // inside a sum is bracketed on either side, so "$1 * $2 + $3" is stored as "5 in 3 in 6 1 in".
    // Neutral operands vanish, as in "$1 * 1", and 2 * 3 folds to 6, but 2 ** 3 stays a power. The
    // letters x, y, z and w stand for $1 to $4.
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
        {"x * 2", "in 3 {2}", "$1 * 2"},
        {"w", "in", "$4"},
        {"true", "{1}", "1"},
        {"$1 * true", "in", "$1"},
        {"E", "{2.71828}", "2.71828"},
        {"PI()", "17 5 6", "PI()"},
        {"1 ** $1", "{1}", "1"},
        {"$1 ** 1", "in", "$1"},
        {"$1 / 1", "in", "$1"},
        {"2 * 3", "{6}", "6"},
        {"4 / 0", "{inf}", "inf"},
        {"$1 ** ($2 + 1)", "in 18 5 in 1 {1} 6", "$1 ** ($2 + 1)"},
        {"$1 ** -$2", "in 18 5 2 in 6", "$1 ** (-$2)"},
        {"$1 - -$2", "in 2 5 2 in 6", "$1 - (-$2)"},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula);
        // Both must be checked: result.ok can be true for a formula that was refused with a
        // recorded error.
        EXPECT_TRUE(compiled.result.ok && compiled.errors.empty()) << c.formula << ": " << message(compiled.errors);
        EXPECT_EQ(termsText(compiled.terms), c.terms) << c.formula;
        EXPECT_EQ(compiled.text, c.text) << c.formula;
    }
}

// The stored form puts a history function's window before its source, with no comma between;
// the text has them the other way round, as maths on logged data writes them.
TEST(DisplayMaths, HistoryFunctionsKeepTheirStoredForm)
{
    struct Case { std::string formula, terms, text; };
    // In "filter_avg(-$1, 2 + 3)" the window folds to 5 and is stored first, giving "43 5 {5} 2 in
    // 6". A sum or power as the source gets its own parentheses, which mark where the window ends
    // and the source begins: "41 5 {1} 5 in 1 in 6 6".
    const std::vector<Case> cases = {
        {"derivative($1, 0.5)", "40 5 {0.5} in 6", "derivative($1, 0.5)"},
        {"derivative($1)", "40 5 in 6", "derivative($1)"},
        {"integrate(1)", "41 5 {1} 6", "integrate(1)"},
        {"integrate($1 + $2, 1)", "41 5 {1} 5 in 1 in 6 6", "integrate($1 + $2, 1)"},
        {"integrate_lap($1 ** 2)", "42 5 5 in 18 5 {2} 6 6 6", "integrate_lap($1 ** (2))"},
        {"filter_avg(-$1, 2 + 3)", "43 5 {5} 2 in 6", "filter_avg(-$1, 5)"},
        {"2 * derivative(filter_avg($2, 3), 0.5)", "{2} 3 40 5 {0.5} 43 5 {3} in 6 6", "2 * derivative(filter_avg($2, 3), 0.5)"},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula, false, true);
        ASSERT_TRUE(compiled.errors.empty()) << c.formula << ": " << message(compiled.errors);
        EXPECT_EQ(termsText(compiled.terms), c.terms) << c.formula;
        EXPECT_EQ(compiled.text, c.text) << c.formula;
        // Nothing but the terms is set, so the text has to be rebuilt from them alone.
        SensorInfoRecord record;
        record.terms = compiled.terms;
        String read;
        record.formulaText(read, true);
        EXPECT_EQ(read.toUtf8(), c.text) << c.formula;
        // Closes the circle: text read from the stored terms compiles to the very same terms,
        // input numbers included.
        EXPECT_EQ(compile(read.toUtf8()).terms, compiled.terms) << c.formula;
    }
}

TEST(DisplayMaths, RefusalsYieldNoTerms)
{
    struct Case { std::string formula, message; };
    // The highest input is $64, which another table accepts, so $65 is the first one refused.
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
        {"not($1, $2)", "Function not requires 1 argument(s)"},
        {"$1 + Foo", "Undefined constant: 'Foo'."},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula);
        EXPECT_EQ(message(compiled.errors), c.message) << c.formula;
        EXPECT_TRUE(compiled.terms.empty()) << c.formula;
    }
    AstContext context;
    // For % the refusal comes as an exception from toTerms, so a caller must be ready to catch as
    // well as to look at the errors.
    compileDisplayMaths(L"$1 % 2", context, nullptr);
    std::vector<FormulaTerm> terms;
    try {
        context.toTerms(terms);
        FAIL() << "no exception";
    } catch (const vlx::MathVMException& e) {
        EXPECT_EQ(e.message(), L"Instruction not supported");
    }
    // Printing stops at the operator, keeping what it wrote before.
    AstContext partly;
    // Since % binds tighter than +, it is the right operand of the sum, and "2 + " is already
    // written when the printer meets it. The output string is therefore not to be used after a
    // throw.
    compileDisplayMaths(L"2 + $1 % 3", partly, nullptr);
    String text;
    EXPECT_THROW(partly.toText(text, nullptr), vlx::MathVMException);
    EXPECT_EQ(text, L"2 + ");
}

// A refusal marks the refused text (offset in the text's UTF-8 bytes, length in characters);
// the operator left without its operand then records an underflow.
// What the compile accepts, the stored terms carry and the reader reads back as the same
// formula; what they cannot carry is refused at compile time.
TEST(DisplayMaths, WhatTheStoredTermsCannotCarryIsRefused)
{
    struct Case { std::string formula, message; };
    // "$2 + 1" is no constant although part of it is. The long max has 99 ones and $1, which makes
    // 100 arguments, one above the limit.
    const std::vector<Case> refused = {
        // The reader takes a window only when it is constant.
        {"derivative($1, $2)", "Function derivative requires a constant second argument"},
        {"integrate($1, $2 + 1)", "Function integrate requires a constant second argument"},
        {"filter_avg(2, $1)", "Function filter_avg requires a constant second argument"},
        {"2 * integrate_lap($1, sin($2))", "Function integrate_lap requires a constant second argument"},
        {"derivative($1, 2, 3)", "Function derivative requires 1 to 2 argument(s)"},
        {"integrate()", "Function integrate requires 1 to 2 argument(s)"},
        {"sin($1, $2)", "Function sin requires 1 argument(s)"},
        {"1 + abs()", "Function abs requires 1 argument(s)"},
        {"PI(1)", "Function PI requires 0 argument(s)"},
        {"min($1)", "Function min requires 2 to 99 argument(s)"},
        {"max(" + repeated("1, ", 99) + "$1)", "Function max requires 2 to 99 argument(s)"},
        {"max(1, sqrt($1, 2))", "Function sqrt requires 1 argument(s)"},
        // The reader reads one expression.
        {"1; 2", "Only one expression is supported"},
        {"$1; $2 * 2", "Only one expression is supported"},
    };
    for (const Case& c : refused) {
        const Compiled compiled = compile(c.formula);
        // The text parses, so the result stays ok; the refusal shows in the error list and in the
        // missing terms.
        EXPECT_TRUE(compiled.result.ok) << c.formula;
        EXPECT_EQ(message(compiled.errors), c.message) << c.formula;
        EXPECT_TRUE(compiled.terms.empty()) << c.formula;
    }
    // At the limits, and windows that fold to constants.
    for (const std::string& formula :
         std::vector<std::string>{"derivative($1, $2 * 0)", "integrate(1, 2)", "derivative($1, -(2 * 3))",
                                  "filter_avg($1, 2 ** 3)", "integrate($1, sin(1))", "derivative(derivative($1, 1), 2)",
                                  "max(" + repeated("1, ", 98) + "$1)", "min(1, 2)", "abs(-$1)"}) {
        // Here max has 98 ones and $1, exactly 99 arguments, and "$2 * 0" passes as a window
        // because it folds to 0 before the check.
        const Compiled compiled = compile(formula, false, true);
        ASSERT_TRUE(compiled.result.ok && compiled.errors.empty()) << formula << ": " << message(compiled.errors);
        SensorInfoRecord record;
        record.terms = compiled.terms;
        // Renumbers the inputs by appearance: the first input term gets code 0, the next -1, then
        // -2. Codes of zero or below mark inputs, and operators, functions and parentheses keep
        // their codes.
        std::int32_t inputs = 0;
        for (FormulaTerm& term : record.terms) {
            if (term.code <= 0)
                term.code = -inputs++;
        }
        String read;
        ASSERT_NO_THROW(record.formulaText(read, true)) << formula;
        const Compiled again = compile(read.toUtf8(), false, true);
        EXPECT_TRUE(again.errors.empty()) << formula << " read back as " << read.toUtf8();
        // Compares the terms as text, where an input is just "in", because the renumbering above
        // may have changed which input a term names.
        EXPECT_EQ(termsText(again.terms), termsText(compiled.terms)) << formula << " read back as " << read.toUtf8();
    }
}

// The stored form binds its input terms to 64 reference rows, one per term in order of
// appearance: a formula whose terms would hold more inputs is refused, however few inputs
// its text names. Terms folded away do not count; emulations that copy an argument do.
TEST(DisplayMaths, AtMost64InputTermsAreStored)
{
    // Builds a sum with the given number of input terms: sum(3) is "$1 + $1 + $1".
    const auto sum = [](int times) { return "$1" + repeated(" + $1", times - 1); };
    struct Case { std::string formula; std::size_t inputs; };
    // Six nested sgn just fit: the emulation writes its argument twice, so the copies double per
    // level and 2^6 = 64. A product with 0 folds away together with its inputs, so 65 terms times
    // 0 count as none. A channel name counts once per mention, although its mentions share one
    // slot.
    const std::vector<Case> accepted = {
        {sum(64), 64},
        {sum(64) + " + $1 * 0", 64},
        {"(" + sum(65) + ") * 0", 0},
        {"sgn(sgn(sgn(sgn(sgn(sgn($1))))))", 64},
        {"'Oil'" + repeated(" + 'Oil'", 63), 64},
    };
    for (const Case& c : accepted) {
        const Compiled compiled = compile(c.formula, true);
        EXPECT_TRUE(compiled.result.ok && compiled.errors.empty()) << c.formula << ": " << message(compiled.errors);
        EXPECT_EQ(inputSlotsByAppearance(compiled.terms).size(), c.inputs) << c.formula;
    }
    // A seventh sgn gives 2^7 = 128 terms. In the max, 33 terms of the sum and 2^5 = 32 copies of
    // $2 make 65, so the limit holds for the whole formula and not for one argument.
    const std::vector<Case> refused = {
        {sum(65), 65},
        {"sgn(sgn(sgn(sgn(sgn(sgn(sgn($1)))))))", 128},
        {"max(" + sum(33) + ", sgn(sgn(sgn(sgn(sgn($2))))))", 65},
        {"'Oil'" + repeated(" + 'Oil'", 64), 65},
        {"derivative(" + sum(65) + ", 2)", 65},
    };
    for (const Case& c : refused) {
        const Compiled compiled = compile(c.formula, true);
        EXPECT_TRUE(compiled.result.ok) << c.formula;
        // The message gives the full count needed, not the point at which the limit was passed.
        EXPECT_EQ(message(compiled.errors), "A display formula stores at most 64 input terms; this one needs " +
                                                std::to_string(c.inputs))
            << c.formula;
        EXPECT_TRUE(compiled.terms.empty()) << c.formula;
    }
}

// Each nested sgn copies its argument: the copies stop, refused, before they fill memory.
TEST(DisplayMaths, CopiedArgumentsCannotGrowWithoutBound)
{
    // Twelve levels would already mean 2^12 = 4096 copies of the argument, and 200 could never be
    // built, so the growth must be stopped while compiling. The argument is the literal 1, which
    // keeps the limit on input terms out of play.
    for (const int levels : {12, 40, 200}) {
        const Compiled compiled = compile(repeated("sgn(", levels) + "1" + std::string(static_cast<std::size_t>(levels), ')'));
        EXPECT_TRUE(compiled.result.ok) << levels;
        EXPECT_EQ(message(compiled.errors), "Formula too large") << levels;
        EXPECT_TRUE(compiled.terms.empty()) << levels;
    }
    // Eight levels of constants still compile.
    const Compiled eight = compile(repeated("sgn(", 8) + "1" + std::string(8, ')'));
    // Eight levels mean 2^8 = 256 copies, still within the size allowed.
    EXPECT_TRUE(eight.errors.empty()) << message(eight.errors);
    EXPECT_FALSE(eight.terms.empty());
}

TEST(DisplayMaths, RefusalsMarkTheRefusedText)
{
    struct Case { std::string formula; std::int32_t offset, length; };
    // In "$1 + foo()" the name starts after five bytes and has three characters. A quoted channel
    // is marked from its opening quote, but the length is that of the bare name: 5 for Speed. The
    // last case has a letter of two bytes that counts as one character, so the length is 2, and
    // the channel is reported ahead of the unknown function.
    const std::vector<Case> cases = {
        {"$1 + foo()", 5, 3},
        {"$1 * $65", 5, 3},
        {"$1 + Foo", 5, 3},
        {"$1 + $a", 5, 2},
        {"$1 + 'Speed'", 5, 5},
        {"'\xC3\x96l' + foo(1)", 0, 2},
    };
    for (const Case& c : cases) {
        const Compiled compiled = compile(c.formula);
        ASSERT_FALSE(compiled.errors.empty()) << c.formula;
        EXPECT_EQ(compiled.errors.front().errorOffset, c.offset) << c.formula;
        EXPECT_EQ(compiled.errors.front().errorLength, c.length) << c.formula;
        // An underflow belongs to no place in the text, hence offset -1 and length 0. It comes
        // last, so a message for the user should be taken from the front.
        const vlx::MathParseResult& last = compiled.errors.back();
        EXPECT_EQ(last.message, L"Stack underflow") << c.formula;
        EXPECT_EQ(last.errorOffset, -1);
        EXPECT_EQ(last.errorLength, 0);
    }
}

TEST(DisplayMaths, StackErrorsAreRecordedNotThrown)
{
    // Counts just the underflows without a text position, so the totals below grow by one for each
    // faulty call on the same context.
    const auto underflows = [](const AstContext& context) {
        return std::count_if(context.errors().begin(), context.errors().end(), [](const vlx::MathParseResult& e) {
            return !e.ok && e.message == L"Stack underflow" && e.errorOffset == -1 && e.errorLength == 0;
        });
    };
    AstContext context;
    AstBuilder builder(context);
    // The builder's operator codes are not those of the stored terms: 6 is + here, whereas in a
    // stored term it closes a parenthesis and + is 1.
    builder.addInteger(1);
    builder.addOperator(6); // + with one operand: takes it and is still pushed
    EXPECT_EQ(underflows(context), 1);
    ASSERT_EQ(context.stack().size(), 1u);
    EXPECT_EQ(context.stack().back()->kind, 6);
    EXPECT_EQ(context.stack().back()->children.size(), 1u);

    // Swapping needs two entries. With one, the error is recorded and the stack stays as it was.
    context.swap(1);
    EXPECT_EQ(underflows(context), 2);
    EXPECT_EQ(context.stack().size(), 1u);
    // Looking past the bottom gives null and records nothing: the total reaches 3 only with the
    // operator added below.
    EXPECT_EQ(context.peek(1), nullptr);

    builder.addInteger(2);
    builder.addOperator(1); // no operand count: the whole stack is taken
    EXPECT_EQ(underflows(context), 3);
    ASSERT_EQ(context.stack().size(), 1u);
    EXPECT_EQ(context.stack().back()->children.size(), 2u);

    AstContext empty;
    EXPECT_EQ(empty.duplicateTop(), nullptr);
    EXPECT_EQ(underflows(empty), 1);
    std::vector<FormulaTerm> terms;
    // A context without a tree writes no terms and does not throw, even with an error recorded.
    empty.toTerms(terms);
    EXPECT_TRUE(terms.empty());

    // Asking for the precedence of a code that has none throws, unlike the stack errors above.
    // Code 1 is among these although addOperator accepted it.
    for (const std::int32_t code : {1, 2, 53, -1})
        EXPECT_THROW(GetPrecedenceOf(code), vlx::MathVMException) << code;
}

// A long chain of operators parses without nesting but makes a deep tree; every pass over it
// recurses, so it is refused wherever it stands, and the deepest tree accepted still reads back
// and prints as text that parses.
TEST(DisplayMaths, DeepFormulasAreRefusedWholly)
{
    // Each + puts the sum so far one level deeper, so MaxDepth additions on top of the first $1
    // give one level too many.
    const std::string chain = "$1" + repeated(" + $1", AstContext::MaxDepth);
    // Places the deep tree in the first expression, inside an argument that would be copied, and
    // in the last expression, since a check on the final tree alone could miss some of these.
    for (const std::string& formula : {chain + "; 2", "sgn(" + chain + ")", "2; " + chain}) {
        AstContext context;
        EXPECT_TRUE(compileDisplayMaths(String::fromUtf8(formula), context, nullptr).ok);
        ASSERT_FALSE(context.errors().empty());
        // The depth error comes first, also where a second expression is refused as well.
        EXPECT_EQ(context.errors().front().message, L"Formula too deeply nested") << formula.substr(0, 10);
        std::vector<FormulaTerm> terms;
        context.toTerms(terms);
        EXPECT_TRUE(terms.empty());
        String text;
        // With the formula refused, toTerms quietly gives nothing but toText throws, so callers
        // have to handle the two differently.
        EXPECT_THROW(context.toText(text, nullptr), vlx::MathVMException);
    }

    // MaxDepth - 1 signs and the input below them make exactly MaxDepth levels. One more sign, at
    // the end of this test, is refused.
    const Compiled deepest = compile(repeated("-", AstContext::MaxDepth - 1) + "$1");
    ASSERT_TRUE(deepest.errors.empty()) << message(deepest.errors);
    SensorInfoRecord record;
    record.terms = deepest.terms;
    String read;
    record.formulaText(read);
    EXPECT_EQ(read.toUtf8(), deepest.text);
    // Stored terms bracket an inner minus, as "2 5 2 in 6" for "--$1", so the text read back nests
    // parentheses almost as deep as the tree and the parser must cope with that.
    const Compiled again = compile(read.toUtf8());
    EXPECT_TRUE(again.result.ok) << again.result.message.toUtf8();
    EXPECT_EQ(again.terms, deepest.terms);
    EXPECT_FALSE(compile(repeated("-", AstContext::MaxDepth) + "$1").errors.empty());
}

TEST(DisplayMaths, ChannelNamesTakeFreeSlots)
{
    AstContext context;
    // Has to come before the compile, because names are refused by default. The setting outlasts a
    // compile, while the slots are given out anew.
    context.allowChannelNames();
    compileDisplayMaths(L"$2 + 'Speed' + 'Speed'", context, nullptr);
    ASSERT_TRUE(context.errors().empty());
    std::vector<FormulaTerm> terms;
    context.toTerms(terms);
    // Slots count from zero. $2 holds slot 1, so 'Speed' takes the free slot 0, and its second
    // mention reuses it instead of taking slot 2.
    EXPECT_EQ(inputSlotsByAppearance(terms), (std::vector<std::uint64_t>{1, 0, 0}));
    EXPECT_EQ(context.maxInputIndex(), 1u);
    // A new compile into the context starts afresh and still allows names.
    compileDisplayMaths(L"'Oil' * 'Water'", context, nullptr);
    EXPECT_TRUE(context.errors().empty());
    EXPECT_EQ(context.maxInputIndex(), 1u);
    EXPECT_EQ(context.usedInputs(), (std::set<std::uint64_t>{0, 1}));
    terms.clear();
    context.toTerms(terms);
    EXPECT_EQ(termsText(terms), "in 3 in");
    // The list has one entry per input term and keeps duplicates: $2, $1, $2 gives 1, 0, 1.
    EXPECT_EQ(inputSlotsByAppearance(compile("$2 - $1 * $2").terms), (std::vector<std::uint64_t>{1, 0, 1}));
    EXPECT_EQ(inputSlotsByAppearance(compile("w * x").terms), (std::vector<std::uint64_t>{3, 0}));
}

TEST(DisplayMaths, DisplayReadingOfTermsEqualsTheTree)
{
    // Computes each value twice, from the tree and from the stored terms read by the display's
    // rules, so wrong brackets in the terms show up as a different number. With 10, 3 and 2, "$1 -
    // $2 - $3" must give 5; grouped from the right it would give 9.
    for (const test::DisplayFormulaCase& c : test::displayFormulaCases()) {
        AstContext context;
        compileDisplayMaths(String::fromUtf8(c.formula), context, nullptr);
        ASSERT_TRUE(context.errors().empty()) << c.formula;
        std::vector<FormulaTerm> terms;
        context.toTerms(terms);
        EXPECT_EQ(termsText(terms), c.terms) << c.formula;
        // Guards the call to back() below and makes sure that one expression is left.
        ASSERT_EQ(context.stack().size(), 1u);
        EXPECT_DOUBLE_EQ(evaluateTree(*context.stack().back(), c.inputs), c.value) << c.formula;
        EXPECT_DOUBLE_EQ(DisplayEvaluator(terms, c.inputs).run(), c.value) << c.formula;
    }
}

TEST(DisplayMaths, TextPieces)
{
    const auto pieces = [](const char* utf8) {
        std::vector<std::string> out;
        for (const String& piece : splitAtInputReferences(String::fromUtf8(utf8)).pieces)
            out.push_back(piece.toUtf8());
        return out;
    };
    struct Case { std::string text; std::vector<std::string> pieces; };
    // Joined together, the pieces give the text again, with everything between two inputs kept in
    // one piece, such as "*abs(". The letter x is cut out like $1, but a quoted channel is not. A
    // text that does not parse, such as "1 +", gives no pieces at all.
    const std::vector<Case> cases = {
        {"2 * $1 + 1", {"2 * ", "$1", " + 1"}},
        {"'\xC3\x96l' * $1", {"'\xC3\x96l' * ", "$1"}},
        {"$1", {"$1"}},
        {"x + '\xC3\xA4' + $12*abs($2)", {"x", " + '\xC3\xA4' + ", "$12", "*abs(", "$2", ")"}},
        // Variables are cut out too, although display maths refuses them.
        {"$a + 1", {"$a", " + 1"}},
        {"'Speed' * 2", {"'Speed' * 2"}},
        {"1 +", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces(c.text.c_str()), c.pieces) << c.text;

    ExpressionInputRenamer renamer(L"$1 * 2");
    EXPECT_TRUE(renamer.hasInputs());
    // Names are set by the input's number in the text, counted from 1, unlike the slots, which
    // count from 0.
    renamer.setName(1, L"Oil");
    EXPECT_EQ(renamer.text(), L"'Oil' * 2");
    EXPECT_FALSE(ExpressionInputRenamer(L"2 * 3").hasInputs());

    // Inputs are renamed by number, aliases included; an input without a name keeps its text.
    ExpressionInputRenamer several(L"$2 * x + $3 - $2");
    several.setName(1, L"Oil");
    several.setName(2, L"Water");
    // No input 4 occurs in the text, so this name has no effect.
    several.setName(4, L"Air");
    EXPECT_EQ(several.text(), L"'Water' * 'Oil' + $3 - 'Water'");
    ExpressionInputRenamer broken(L"$1 +");
    EXPECT_FALSE(broken.hasInputs());
    // Naming an input in a text that does not parse is harmless: the text comes back unchanged.
    broken.setName(1, L"Oil");
    EXPECT_EQ(broken.text(), L"$1 +");
}

// The renamer finds in a text the very inputs the parser reads there: the inputs of the
// compiled formula, by the same alias rule, in either case.
TEST(DisplayMaths, TheRenamerNamesTheInputsTheParserReads)
{
    const std::vector<String> names = {L"Oil", L"Water", L"Air", L"Fuel"};
    const auto renamed = [&names](const wchar_t* text) {
        ExpressionInputRenamer renamer(text);
        // Gives names to inputs 1 to 4, the ones that the letters x, y, z and w also stand for.
        for (std::size_t i = 0; i < names.size(); ++i)
            renamer.setName(static_cast<std::int32_t>(i + 1), names[i]);
        return std::pair{renamer.hasInputs(), renamer.text()};
    };
    struct Case { const wchar_t* text; bool inputs; const wchar_t* renamed; };
    // A letter and a number for the same input get the same name, so "y * $2 + Y" becomes Water
    // three times. Leading zeros do not matter: $04 is input 4, Fuel.
    const Case cases[] = {
        {L"X * 2", true, L"'Oil' * 2"},
        {L"x * 2", true, L"'Oil' * 2"},
        {L"X * 2 + Y", true, L"'Oil' * 2 + 'Water'"},
        {L"W + w", true, L"'Fuel' + 'Fuel'"},
        {L"Z - $3 + z", true, L"'Air' - 'Air' + 'Air'"},
        {L"y * $2 + Y", true, L"'Water' * 'Water' + 'Water'"},
        // Longer names and quoted channels are no inputs.
        {L"xy + 'X'", false, L"xy + 'X'"},
        {L"$04 * 2", true, L"'Fuel' * 2"},
    };
    for (const Case& c : cases) {
        const auto [inputs, text] = renamed(c.text);
        EXPECT_EQ(inputs, c.inputs) << String(c.text).toUtf8();
        EXPECT_EQ(text, String(c.renamed)) << String(c.text).toUtf8();
    }
    // Every input text the parser reads names the input the compiled formula has.
    for (const wchar_t* text : {L"x", L"y", L"z", L"w", L"X", L"Y", L"Z", L"W", L"$1", L"$4", L"$004"}) {
        AstContext context;
        ASSERT_TRUE(compileDisplayMaths(text, context, nullptr).ok);
        ASSERT_EQ(context.stack().size(), 1u);
        // The tree is a single input node whose value is the slot from zero: "$004" has 3, which
        // picks Fuel, the fourth name.
        const std::uint64_t input = context.stack().back()->value;
        EXPECT_EQ(renamed(text).second, L"'" + names.at(input) + L"'") << String(text).toUtf8();
    }
}

TEST(DisplayMaths, LiteralsShownAndExact)
{
    // Shown text keeps six significant digits; the third argument asks for the exact value
    // instead.
    EXPECT_EQ(termText({ConstantTerm, 1234567}, nullptr), L"1.23457e+06");
    EXPECT_EQ(termText({ConstantTerm, 1234567}, nullptr, true), L"1234567");
    // With exact text the compiled formula survives the way through text unchanged, down to the
    // last digit of its literals.
    const Compiled first = compile("$1 * 3.14159265358979 + 0.1", false, true);
    const Compiled again = compile(first.text);
    EXPECT_EQ(again.terms, first.terms);
    // The text for showing is not fit for storage: the literal comes back as 3.14159, a different
    // number.
    EXPECT_NE(compile(compile("$1 * 3.14159265358979").text).terms, compile("$1 * 3.14159265358979").terms);
    // Folding a division by zero leaves values that no number literal writes; their exact texts
    // still compile back, from the tree and from stored terms.
    for (const char* formula : {"$1 * (1 / 0)", "-(1 / 0) ** $1", "$1 + 0 / 0", "$1 - 1e999"}) {
        const Compiled folded = compile(formula, false, true);
        ASSERT_TRUE(folded.errors.empty()) << formula;
        // Compares texts and not the terms themselves, because 0 / 0 gives a NaN, and a NaN is not
        // equal even to itself.
        EXPECT_EQ(termsText(compile(folded.text).terms), termsText(folded.terms)) << formula << " as " << folded.text;
        SensorInfoRecord record;
        record.terms = folded.terms;
        String read;
        record.formulaText(read, true);
        EXPECT_EQ(termsText(compile(read.toUtf8()).terms), termsText(folded.terms)) << formula << " read as " << read.toUtf8();
    }
    EXPECT_EQ(compile("$1 * (1 / 0)").text, "$1 * inf");
    const std::vector<String> names = {L"Speed", L"Gear"};
    // The negated code is the index into the names, so -1 picks the second one. Index 2 lies past
    // the end of the list, and the input falls back to its number, $3.
    EXPECT_EQ(termText({-1, 0}, &names), L"'Gear'");
    EXPECT_EQ(termText({-2, 0}, &names), L"$3");
    try {
        // Index 256 is one more than an unsigned char can hold, so the conversion throws instead
        // of wrapping round to input 0.
        termText({-256, 0}, nullptr);
        FAIL() << "no exception";
    } catch (const kelm::narrow_cast_error& e) {
        // The message spells out the types and the calling convention of the conversion, so a
        // change of either type there changes this text.
        EXPECT_STREQ(e.what(), "unsigned char __cdecl kelm::narrow_cast<unsigned char,int>(int) failed");
    }
}
