// The formula machine: what texts compile to and run to, the operators' NaN and integer rules,
// the function library, object reads and interpolation, system constants, versions, and the
// problems of compiling and running.
#include "formula/kelmcom_formulavm.h"

#include "formula/kelmcom_formulaparser.h"

#include "formula/test_formuladocument.h"

#include "xml/kelm_parserexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using kelmcom::FormulaA2LVM;
using kelmcom::FormulaA2LVMException;
using kelmcom::testing::compileFormula;
using kelmcom::testing::Compiled;
using kelmcom::testing::FormulaDocument;

namespace {

// NaN is unequal to everything, itself included, so a table entry that expects it must go through
// expectSame.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Comparisons and logical operators are expected as 1 or 0, since every result of the machine is a
// double.
struct ValueCase
{
    const char* text;
    double expected;
};

void expectSame(double actual, double expected, const std::string& text)
{
    // Infinities are compared exactly because Inf - Inf is NaN, which would fail a tolerance
    // check. Other values get a relative tolerance: for 80 it is 8e-11, but near 2^63 it is about
    // nine million, so the exact saturation limits are checked by IntegerConversionSaturates
    // instead.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
    else if (std::isinf(expected) || expected == 0.0)
        EXPECT_EQ(actual, expected) << text;
    else
        EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-12) << text;
}

class FormulaValues : public ::testing::TestWithParam<ValueCase>
{
protected:
    // gtest builds a new fixture for each case, so writes in one case don't reach the next.
    FormulaDocument doc;
};

TEST_P(FormulaValues, RunToTheValue)
{
    const ValueCase& c = GetParam();
    doc.set(*doc.a, 7);
    doc.set(*doc.b, 3);
    // Raw 10 with the multiplier 0.5 reads as physical 5, which keeps hex() and phy() apart in the
    // tables.
    doc.set(*doc.scaled, 10);
    // Positions T halfway between its breakpoints 10 and 20, and M past its last X breakpoint,
    // which is 2.
    doc.set(*doc.rpm, 15);
    // Halfway between M's Y breakpoints 0 and 100.
    doc.set(*doc.load, 50);
    Compiled out = compileFormula(c.text, doc.calibration.get());
    // Asserted, so a case that doesn't compile stops here and shows its first problem instead of
    // running an empty program.
    ASSERT_TRUE(out.ok) << c.text << ": " << (out.problems.errors().empty() ? "" : out.problems.errors().front().message);
    EXPECT_TRUE(out.problems.errors().empty());
    expectSame(FormulaA2LVM::run(*out.program), c.expected, c.text);
}

// NaN counts as true in conditions, yet every comparison with it is false except !=. Shift counts
// wrap modulo 64: 1 << 64 is 1 and 1 << -1 is 1 << 63, the lowest 64-bit integer. A leading zero
// doesn't mean octal, so 0x10 + 010 is 16 + 10. Parsing ends where the expression can't go on, so
// "2 3" is 2 and "1 + 2 = 3" is 3.
INSTANTIATE_TEST_SUITE_P(
    Operators, FormulaValues,
    ::testing::Values(
        ValueCase{"1 ? 2 : 3", 2}, ValueCase{"0 ? 2 : 3", 3}, ValueCase{"(0/0) ? 2 : 3", 2},
        ValueCase{"1 ? 0 ? 5 : 6 : 7", 6}, ValueCase{"0 ? 1 : 0 ? 5 : 6", 6}, ValueCase{"(0/0) == (0/0)", 0},
        ValueCase{"(0/0) != (0/0)", 1}, ValueCase{"(0/0) < 1 || (0/0) >= 1", 0}, ValueCase{"5 % 3", 2},
        ValueCase{"-7 % 3", -1}, ValueCase{"-7 >> 1", -4}, ValueCase{"1 << 64", 1}, ValueCase{"1 << 3.9", 8},
        ValueCase{"1 << -1", -9223372036854775808.0}, ValueCase{"2 3", 2}, ValueCase{"1 + 2 = 3", 3}, ValueCase{"1 / 0", Inf},
        ValueCase{"-1 / 0", -Inf}, ValueCase{"2 + 3 * 4", 14}, ValueCase{"(2 + 3) * 4", 20},
        ValueCase{"10 - 4 - 3", 3}, ValueCase{"64 / 4 / 2", 8}, ValueCase{"2 * 3 % 4", 2},
        ValueCase{"1 + 2 == 3", 1}, ValueCase{"1 < 2 == 1", 1}, ValueCase{"6 & 3 | 8", 10}, ValueCase{"6 ^ 3", 5},
        ValueCase{"1 | 2 ^ 3 & 1", 3}, ValueCase{"1 + 1 << 2", 8}, ValueCase{"!0", 1}, ValueCase{"!(0/0)", 0},
        ValueCase{"!5", 0}, ValueCase{"--3", 3}, ValueCase{"+-3", -3}, ValueCase{"0 && (0/0)", 0},
        ValueCase{"1 && (0/0)", 1}, ValueCase{"2 && 3", 1}, ValueCase{"1 || 0", 1}, ValueCase{"0 || 0", 0},
        // A decided side leaves the other unread: X1 would fail to read.
        ValueCase{"0 && X1", 0}, ValueCase{"1 || X1", 1}, ValueCase{"1 ? 2 : X1", 2}, ValueCase{"0 ? X1 : 3", 3},
        ValueCase{"(0/0) & 1", 0}, ValueCase{"1e300 * 1e300 | 0", 9223372036854775807.0},
        ValueCase{"-1e300 * 1e300 | 0", -9223372036854775808.0}, ValueCase{"0x10 + 010", 26},
        ValueCase{"1e3 + 1.5", 1001.5}, ValueCase{"1e999", Inf}, ValueCase{"1e-999", 0},
        ValueCase{"/* c */ 1 + // x\n 2", 3}, ValueCase{"1 /* open", 1}));

// Each pair of neighbouring levels, chosen so that the wrong grouping gives another value, and
// each binary level's left associativity.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FormulaValues,
    ::testing::Values(
        ValueCase{"1 || 0 && 0", 1}, ValueCase{"0 && 1 | 2", 0}, ValueCase{"5 | 1 ^ 1", 5},
        ValueCase{"6 ^ 3 & 1", 7}, ValueCase{"1 & 2 == 2", 1}, ValueCase{"3 == 3 & 1", 1},
        ValueCase{"0 == 1 < 2", 0}, ValueCase{"1 < 2 << 3", 1}, ValueCase{"1 << 2 < 5", 1},
        ValueCase{"1 << 1 + 1", 4}, ValueCase{"2 + 3 % 2", 3}, ValueCase{"!0 + 1", 2}, ValueCase{"-2 * -3", 6},
        ValueCase{"2 - -3", 5}, ValueCase{"- 2 << 1", -4}, ValueCase{"!2 == 0", 1},
        ValueCase{"3 > 2 > 1", 0}, ValueCase{"1 < 2 < 3", 1}, ValueCase{"1 == 2 == 0", 1},
        ValueCase{"10 - 2 + 3", 11}, ValueCase{"8 / 2 * 4", 16}, ValueCase{"7 % 4 % 2", 1},
        ValueCase{"256 >> 2 >> 1", 32}, ValueCase{"1 << 2 << 3", 32}, ValueCase{"12 & 10 & 8", 8},
        ValueCase{"1 || 0 ? 5 : 6", 5}, ValueCase{"0 ? 1 : 2 + 10", 12}, ValueCase{"1 ? 2 : 3 + 10", 2},
        ValueCase{"0 ? 2 : 0 ? 4 : 0 ? 6 : 8", 8}, ValueCase{"0 ? 2 : 1 ? 0 ? 9 : 4 : 8", 4},
        ValueCase{"(1 ? 0 : 1) ? 4 : (0 ? 5 : 6)", 6}, ValueCase{"(1 ? 2 : 3) * 10", 20},
        ValueCase{"2 * (0 ? 1 : 3) + 1", 7}, ValueCase{"pow(0 ? 1 : 2, 1 ? 3 : 4)", 8},
        ValueCase{"1 + /* a */ 2 * // b\n 3", 7}, ValueCase{"sin(/**/0) + option(/* c */'A')", 7},
        ValueCase{"1 ? /* c */ 2 : /* d */ 3", 2}, ValueCase{"1.2.3", 1.2}, ValueCase{"(1))", 1}));

// Every value is a double; the bit operators truncate toward zero.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, FormulaValues,
    ::testing::Values(
        ValueCase{"7 / 2", 3.5}, ValueCase{"0x7 / 2", 3.5}, ValueCase{"7.9 & 7", 7}, ValueCase{"-7.9 | 0", -7},
        ValueCase{"2.5 << 1", 4}, ValueCase{"-8 >> 1.5", -4}, ValueCase{"5 >> 64", 5}, ValueCase{"5 >> 65", 2},
        ValueCase{"-1 >> 63", -1}, ValueCase{"1 << 63", -9223372036854775808.0}, ValueCase{"1 << -64", 1},
        ValueCase{"5 % 0", NaN}, ValueCase{"0 / 0", NaN}, ValueCase{"5 % -3", 2}, ValueCase{"5.5 % 2", 1.5},
        ValueCase{"1 % (1 / 0)", 1}, ValueCase{"(1 / 0) % 2", NaN}, ValueCase{"0 / -1 == 0", 1},
        ValueCase{"(0/0) <= 1", 0}, ValueCase{"(0/0) > 1", 0}, ValueCase{"1 != (0/0)", 1},
        ValueCase{"(0/0) && 0", 0}, ValueCase{"(0/0) || 0", 1}, ValueCase{"0 || (0/0)", 1},
        ValueCase{"(0/0) ^ 3", 3}, ValueCase{"(0/0) >> 1", 0}, ValueCase{"1 << (0/0)", 1},
        ValueCase{"-(1/0) < 0", 1}, ValueCase{"(1/0) == (1/0)", 1}, ValueCase{"(1/0) - (1/0)", NaN},
        ValueCase{"9007199254740993 - 9007199254740992", 0}, ValueCase{"0xFFFFFFFF", 4294967295.0},
        ValueCase{"pow(2, pow(2, 3))", 256}, ValueCase{"abs(-(3))", 3}, ValueCase{"max(min(4))", 4}));

// Coordinates past an axis's ends clamp; extra coordinates beyond the object's axes are unused.
INSTANTIATE_TEST_SUITE_P(
    ObjectEdges, FormulaValues,
    ::testing::Values(
        ValueCase{"interp(table('T'), 1e308)", 80}, ValueCase{"interp(table('T'), -1/0)", 10},
        ValueCase{"interp(table('T'), 1/0)", 80}, ValueCase{"interp(map('M'), 1/0, -1/0)", 21},
        ValueCase{"interp(map('M'), 1, 2, 3, 4, 5)", 11.02}, ValueCase{"interp(table('T'), 10)", 20},
        ValueCase{"interp(table('T'), 15) + interp(table('T'), 15)", 60}, ValueCase{"hex(map('M'))", 21.5},
        ValueCase{"channel('RPM') * 2", 30}, ValueCase{"option('A') == hex(option('A'))", 1},
        ValueCase{"exists table('T') + exists channel('RPM') + exists option('T')", 2},
        ValueCase{"exists /* a */ option /* b */ ( /* c */ 'A' /* d */ )", 1},
        ValueCase{"interp /* a */ (table('T') /* b */, /* c */ 25 /* d */)", 60}));

// Given a plain number, min, max, hex and phy return it unchanged. A domain error such as sqrt(-1)
// is an ordinary NaN result, not a run failure.
INSTANTIATE_TEST_SUITE_P(
    Functions, FormulaValues,
    ::testing::Values(ValueCase{"pow(2, 10)", 1024}, ValueCase{"atan2(1, 1)", std::numbers::pi / 4},
                      ValueCase{"sqrt(16) + abs(-2)", 6}, ValueCase{"log10(1000)", 3}, ValueCase{"log(exp(2))", 2},
                      ValueCase{"sin(0) + cos(0) + tan(0)", 1}, ValueCase{"asin(1)", std::numbers::pi / 2},
                      ValueCase{"acos(1) + atan(0) + sinh(0) + tanh(0) + asinh(0) + atanh(0)", 0},
                      ValueCase{"cosh(0) + acosh(1)", 1}, ValueCase{"min(3)", 3}, ValueCase{"max(-2)", -2},
                      ValueCase{"hex(7)", 7}, ValueCase{"phy(7)", 7}, ValueCase{"arg(0)", 0},
                      ValueCase{"sqrt(-1)", NaN}));

// For T at 25, halfway between 40 and 80 gives 60; outside the breakpoints the end value holds,
// and a NaN coordinate gives the first element. For M at (1.5, 50), 10 * 1.5 + 0.5 + 1 is 16.5. A
// name must match the kind asked for, so exists map('A') is 0 although an option A exists. Over a
// whole object, min and max look at the elements, not at the current position.
INSTANTIATE_TEST_SUITE_P(
    Objects, FormulaValues,
    ::testing::Values(
        ValueCase{"option('A')", 7}, ValueCase{"option('Scaled')", 5}, ValueCase{"hex(option('Scaled'))", 10},
        ValueCase{"phy(option('Scaled'))", 5}, ValueCase{"channel('RPM')", 15},
        ValueCase{"exists option('A')", 1}, ValueCase{"exists option('Nope')", 0}, ValueCase{"exists map('A')", 0},
        ValueCase{"option(\"A\") * 2 + option('B')", 17},
        // T at RPM 15 lies halfway between its breakpoints 10 and 20.
        ValueCase{"table('T')", 30}, ValueCase{"interp(table('T'), 25)", 60}, ValueCase{"interp(table('T'), -5)", 10},
        ValueCase{"interp(table('T'), 99)", 80}, ValueCase{"interp(table('T'), 0/0)", 10},
        // One coordinate: along X at the first Y breakpoint.
        ValueCase{"interp(map('M'), 1.5)", 16}, ValueCase{"interp(map('M'), 1.5, 50)", 16.5},
        ValueCase{"interp(map('M'), 2, 100)", 22}, // RPM 15 lies past the last X breakpoint; Load 50 halfway along Y.
        ValueCase{"map('M')", 21.5},
        ValueCase{"min(map('M'))", 1}, ValueCase{"max(map('M'))", 22}, ValueCase{"max(table('T'))", 80},
        ValueCase{"hex(table('T'))", 30}));

// Compiles fail with exactly one problem and no instructions.
struct ProblemCase
{
    // A std::string rather than a literal, because the nesting cases are built at run time.
    std::string text;
    // In this table 1000 stands for malformed text or a wrong argument count, 1001 for a missing
    // symbol and 2005 for a name that can't be resolved.
    kelm::parsers::ErrorCode code;
    std::string message;
};

class FormulaProblems : public ::testing::TestWithParam<ProblemCase>
{
protected:
    FormulaDocument doc;
};

TEST_P(FormulaProblems, ReportOneRecordAndCompileToNothing)
{
    const ProblemCase& c = GetParam();
    // Both constants are malformed on purpose, so that the problem arises inside an included text
    // and not in the formula itself.
    doc.calibration->constants = {{"Plus", "1 +"}, {"Bad", "2q"}};
    Compiled out = compileFormula(c.text, doc.calibration.get());
    EXPECT_FALSE(out.ok) << c.text;
    // Exactly one: the compile stops at its first problem, so later ones aren't listed.
    ASSERT_EQ(out.problems.errors().size(), 1u) << c.text;
    EXPECT_EQ(out.problems.errors().front().code, c.code) << c.text;
    EXPECT_EQ(out.problems.errors().front().message, c.message) << c.text;
    // A failed compile still leaves a program object in the holder, just without instructions.
    ASSERT_TRUE(out.program);
    EXPECT_TRUE(out.program->instructions().empty());
    // Running an empty program gives NaN rather than an exception. Callers can therefore run
    // without checking, but can't tell this NaN from a computed one.
    EXPECT_TRUE(std::isnan(FormulaA2LVM::run(*out.program)));
}

// At the end of the text the message names just what was expected; otherwise it also names the
// symbol found. An unknown constant contributes nothing, so sysc(Missing) reads like an empty
// text. Names are resolved while compiling, so option('Nope') fails even in a branch that would
// not be taken, whereas X1 fails only if it is read. Function names are case-sensitive: Sin is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaProblems,
    ::testing::Values(
        ProblemCase{"", 1001, "Expected Expression"}, ProblemCase{"  // only a comment", 1001, "Expected Expression"},
        ProblemCase{"1 +", 1001, "Expected Expression"},
        ProblemCase{"1 + *", 1001, "Unexpected symbol: Star \"*\". Expected Expression"},
        ProblemCase{"(1", 1001, "Expected RightParen"}, ProblemCase{"1 ? 2", 1001, "Expected Colon"},
        ProblemCase{"sin", 1001, "Expected ArgumentList"},
        ProblemCase{"exists 1", 1001, "Unexpected symbol: IntLiteral \"1\". Expected ObjectReference"},
        ProblemCase{"option(A)", 1001, "Unexpected symbol: Identifier \"A\". Expected StringLiteral"},
        ProblemCase{"option('Nope')", 2005, "OptionReference not found: 'Nope'"},
        ProblemCase{"table('A')", 2005, "TableReference not found: 'A'"},
        ProblemCase{"1 + map('T')", 2005, "MapReference not found: 'T'"},
        ProblemCase{"channel('A')", 2005, "ChannelReference not found: 'A'"},
        ProblemCase{"foo(1)", 2005, "Unknown function: foo"},
        ProblemCase{"sin(1, 2)", 1000, "Too many arguments for function: sin"},
        ProblemCase{"pow(1)", 1000, "Too few arguments for function: pow"},
        ProblemCase{"interp(map('M'))", 1000, "Too few arguments for function: interp"},
        ProblemCase{"X0", 1000, "Invalid input variable: X0"}, ProblemCase{"0x + 1", 1000, "Invalid number: 0x"},
        ProblemCase{"1.5f", 1000, "Invalid character in numeric literal"},
        ProblemCase{"= 3", 1001, "Unexpected symbol: Undefined \"=\". Expected Expression"},
        ProblemCase{std::string(300, '(') + "1" + std::string(300, ')'), 1000, "Expression nested too deeply"},
        ProblemCase{std::string(300, '!') + "1", 1000, "Expression nested too deeply"},
        ProblemCase{"sysc(Plus)", 1001, "Expected Expression"}, ProblemCase{"sysc(Missing)", 1001, "Expected Expression"},
        ProblemCase{"1 + sysc(Bad)", 1000, "Invalid character in numeric literal"},
        ProblemCase{"1 ?", 1001, "Expected Expression"}, ProblemCase{"1 ? 2 :", 1001, "Expected Expression"},
        ProblemCase{"sin()", 1000, "Too few arguments for function: sin"},
        ProblemCase{"atan2(1)", 1000, "Too few arguments for function: atan2"},
        ProblemCase{"pow(1, 2, 3)", 1000, "Too many arguments for function: pow"},
        ProblemCase{"hex()", 1000, "Too few arguments for function: hex"},
        ProblemCase{"interp()", 1000, "Too few arguments for function: interp"},
        ProblemCase{"Sin(1)", 2005, "Unknown function: Sin"},
        ProblemCase{"1 + 2 * (3 - option('Nope'))", 2005, "OptionReference not found: 'Nope'"},
        ProblemCase{"(1 ? 2 : option('Nope'))", 2005, "OptionReference not found: 'Nope'"}));

TEST(FormulaMachine, NestingUpToTheLimitCompiles)
{
    // 255 levels pass, while the 300 levels in the problem table are refused. Raising the nesting
    // limit costs stack, as this counterpart is about depth and not about length.
    const std::string text = std::string(255, '(') + "1" + std::string(255, ')');
    // No calibration is needed as long as the text names no object, constant or version.
    Compiled out = compileFormula(text, nullptr);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(FormulaA2LVM::run(*out.program), 1.0);
}

TEST(FormulaMachine, RunFailuresRaiseTheMachineException)
{
    FormulaDocument doc;
    // Each of these compiles, because the fault depends on what is supplied or computed at run
    // time. An X without a number is an input variable as well. interp takes up to five
    // coordinates, so the sixth is the first one too many, and a number as its first argument
    // leaves it without an object.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"X1 + 1", "Input variable index out of range"},
        {"X", "Input variable index out of range"},
        {"interp(map('M'), 1, 2, 3, 4, 5, 6)", "Too many arguments for interp()"},
        {"interp(1, 2)", "Object reference is null"},
    };
    for (const auto& c : cases) {
        Compiled out = compileFormula(c.text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << c.text;
        try {
            FormulaA2LVM::run(*out.program);
            // Reached when run returns, which would otherwise let the case pass without any
            // exception.
            ADD_FAILURE() << c.text << " ran";
        } catch (const FormulaA2LVMException& failure) {
            // Caught by hand instead of with EXPECT_THROW so that the message can be compared too.
            EXPECT_STREQ(failure.what(), c.message) << c.text;
        }
    }
}

TEST(FormulaMachine, ConditionalJumpsToTheBranches)
{
    Compiled out = compileFormula("1 ? 2 : 3", nullptr);
    ASSERT_TRUE(out.ok);
    namespace lang = kelm::parsers::lang_formula_a2l;
    const auto& code = out.program->instructions();
    // In order: load 1, JumpIfZero, load 2, Jump, load 3.
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(code[1].code, lang::JumpIfZero);
    // Operands are absolute instruction indices. A zero condition goes to 4, the load of 3, past
    // the first branch and its Jump.
    EXPECT_EQ(code[1].operand, 4u);
    EXPECT_EQ(code[3].code, lang::Jump);
    // One past the last instruction, so after the first branch the run ends; a jump target equal
    // to the program's size must stay valid.
    EXPECT_EQ(code[3].operand, 5u);
}

TEST(FormulaMachine, ValuesFollowTheObjectsAfterTheCompile)
{
    FormulaDocument doc;
    Compiled out = compileFormula("option('A') + option('A') * table('T')", doc.calibration.get());
    ASSERT_TRUE(out.ok);
    // Each object appears once, in the order of first mention, although A is named twice. RPM,
    // which positions T, isn't part of the list.
    EXPECT_EQ(out.program->referencedObjects(), (std::vector<kelmcom::MetaObject*>{doc.a, doc.table}));
    doc.set(*doc.a, 2);
    // RPM 30 is T's last breakpoint, where it holds 80. The program keeps the objects and not
    // their values, so the same compile gives 162 here and 22 once RPM is back at 0.
    doc.set(*doc.rpm, 30);
    EXPECT_EQ(FormulaA2LVM::run(*out.program), 2 + 2 * 80);
    doc.set(*doc.rpm, 0);
    EXPECT_EQ(FormulaA2LVM::run(*out.program), 2 + 2 * 10);
}

TEST(FormulaMachine, FloatingObjectsKeepNaNAndInfinities)
{
    FormulaDocument doc;
    // The bit operators first convert to a 64-bit integer: NaN becomes 0 and infinities become the
    // limits. For -Inf >> 70 the count wraps to 6, so -2^63 / 64 gives -2^57. The comparisons and
    // the multiplication work on the double itself and follow the usual floating-point rules.
    const struct
    {
        double stored;
        const char* text;
        double expected;
    } cases[] = {
        {NaN, "option('F') == option('F')", 0},
        {NaN, "option('F') ? 1 : 2", 1},
        {NaN, "option('F') << 1", 0},
        {Inf, "option('F') | 0", 9223372036854775807.0},
        {-Inf, "option('F') >> 63", -1},
        {-Inf, "option('F') >> 70", -144115188075855872.0},
        {Inf, "option('F') * 0", NaN},
    };
    for (const auto& c : cases) {
        // Goes through the floating option because it stores a float, which can hold NaN and
        // infinities; the integer options can't.
        doc.set(*doc.real, c.stored);
        Compiled out = compileFormula(c.text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << c.text;
        expectSame(FormulaA2LVM::run(*out.program), c.expected, c.text);
    }
}

TEST(FormulaMachine, MinAndMaxRefuseHugeObjects)
{
    FormulaDocument doc;
    // 65535 * 65535 is about 4.3 billion elements, far too many to visit for one value. The size
    // is checked when running, so the compile still succeeds.
    doc.map->xAxis().count = 65535;
    doc.map->yAxis().count = 65535;
    Compiled out = compileFormula("max(map('M'))", doc.calibration.get());
    ASSERT_TRUE(out.ok);
    EXPECT_THROW(FormulaA2LVM::run(*out.program), FormulaA2LVMException);
}

TEST(FormulaMachine, SystemConstantsAreIncludedInPlace)
{
    FormulaDocument doc;
    // A constant is included as a unit of its own and not pasted as characters: sysc(A) * 10 is (2
    // + 3) * 10 = 50, where pasting would give 32. Likewise sysc(Low) * 10 is 20, and the trailing
    // comment in Outer ends with that constant's text, so the + 1 after it still counts.
    doc.calibration->constants = {{"A", "2 + 3"}, {"Self", "sysc(Self)"}, {"Outer", "sysc(A) * 2 // note"},
                                  {"Loop1", "1 + sysc(Loop2)"}, {"Loop2", "sysc(Loop1) + 0"},
                                  {"Twice", "sysc(A) * sysc(A)"}, {"Low", "1 ? 2 : 3"}, {"Obj", "option('A')"}};
    // Read through the constant Obj. The option A and the constant A are looked up separately, so
    // the shared name is no conflict.
    doc.set(*doc.a, 4);
    const ValueCase cases[] = {
        {"sysc(A)", 5}, {"sysc(A) * 10", 50}, {"sysc(Outer) + 1", 11}, {"sysc( A ) - sysc(A)", 0},
        // Only a pending inclusion stops another; one that has ended may come again.
        {"sysc(Twice)", 25}, {"sysc(Twice) + sysc(Twice)", 50}, {"sysc(Low) * 10", 20},
        {"0 ? sysc(A) : sysc(Low)", 2}, {"sysc(Obj) + sysc(Obj)", 8},
        {"sysc /* a */ ( /* b */ A /* c */ ) // d", 5},
        // A constant that names itself is included once, so nothing stands where it repeats.
        {"sysc(Self)", NaN},
    };
    for (const auto& c : cases) {
        Compiled out = compileFormula(c.text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << c.text;
        expectSame(FormulaA2LVM::run(*out.program), c.expected, c.text);
    }
    // Loop1 is still pending when Loop2 names it, so nothing stands there and the addition in
    // Loop2 lacks an operand. That shows when the program runs, not when it compiles.
    Compiled loop = compileFormula("sysc(Loop1)", doc.calibration.get());
    ASSERT_TRUE(loop.ok);
    EXPECT_THROW(FormulaA2LVM::run(*loop.program), FormulaA2LVMException);
}

TEST(FormulaMachine, DeepSystemConstantChainsStop)
{
    FormulaDocument doc;
    // The names all differ, so the check for a pending inclusion doesn't stop the chain; the bound
    // on inclusions has to. C300 isn't defined, and reaching it would give error 1001 instead of
    // 3013.
    for (int i = 0; i < 300; ++i)
        doc.calibration->constants["C" + std::to_string(i)] = "sysc(C" + std::to_string(i + 1) + ")";
    Compiled out = compileFormula("sysc(C0)", doc.calibration.get());
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(out.problems.errors().size(), 1u);
    EXPECT_EQ(out.problems.errors().front().code, 3013);
    EXPECT_EQ(out.problems.errors().front().message, "Too many system constants included, possible infinite recursion");
}

TEST(FormulaMachine, ConstantsNamingTheNextTwiceStopGrowing)
{
    FormulaDocument doc;
    // Every level doubles the inclusions, so D0 would include D30 2^30 times, about a billion,
    // although the chain is just 30 deep. The bound must therefore count inclusions in total and
    // not merely depth.
    for (int i = 0; i < 30; ++i)
        doc.calibration->constants["D" + std::to_string(i)] =
            "sysc(D" + std::to_string(i + 1) + ") + sysc(D" + std::to_string(i + 1) + ")";
    doc.calibration->constants["D30"] = "1";
    Compiled out = compileFormula("sysc(D0)", doc.calibration.get());
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(out.problems.errors().size(), 1u);
    EXPECT_EQ(out.problems.errors().front().code, 3013);
    // Below the bound the same shape compiles in full.
    Compiled small = compileFormula("sysc(D26)", doc.calibration.get());
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(FormulaA2LVM::run(*small.program), 16);
}

TEST(FormulaMachine, VersionsMatchTheirRanges)
{
    // The ? in a pattern stands for one character, here the V, so 01V30 is at or above 01?23 while
    // 01V22 is below it. The bound in "< 01?30" is exclusive. A malformed range such as "(("
    // matches nothing and gives 0 instead of a problem.
    const struct
    {
        const char* ecuVersion;
        const char* text;
        double expected;
    } cases[] = {
        {"01V30", "version(\">= 01?23\")", 1},    {"01V22", "version(\">= 01?23\")", 0},
        {"01V30", "version_raw('01V30')", 1},     {"01V30", "version_raw('< 01?30')", 0},
        {"01V30", "version_extension('.01V*')", 1}, {"01V30", "version('((')", 0},
    };
    for (const auto& c : cases) {
        // A new document for each case, with its version set before the compile.
        FormulaDocument doc;
        doc.document->setEcuVersion(kelm::String::fromUtf8(c.ecuVersion));
        Compiled out = compileFormula(c.text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << c.text;
        EXPECT_EQ(FormulaA2LVM::run(*out.program), c.expected) << c.ecuVersion << " " << c.text;
    }
    // Without a definition nothing stands for the version.
    Compiled none = compileFormula("version('1')", nullptr);
    // Success here means that no problem was reported, not that there is something to run.
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.program->instructions().empty());
}

TEST(FormulaMachine, WithoutAReporterProblemsAreThrownAndTheProgramEmptied)
{
    FormulaDocument doc;
    FormulaA2LVM::Holder holder;
    // Fills the holder first, so that the check after the failing compile can show that the old
    // instructions are gone and can't run under the new text.
    ASSERT_TRUE(FormulaA2LVM::compile(holder, "1 + 2", doc.calibration.get(), nullptr));
    ASSERT_FALSE(holder->instructions().empty());
    namespace lang = kelm::parsers::lang_formula_a2l;
    // Without a reporter the type of the exception carries what the code would: a missing symbol
    // here, an unresolved name and then malformed text below.
    EXPECT_THROW(FormulaA2LVM::compile(holder, "1 +", doc.calibration.get(), nullptr),
                 kelm::parsers::ExpectedSymbolError<lang::Symbol>);
    EXPECT_TRUE(holder->instructions().empty());
    EXPECT_THROW(FormulaA2LVM::compile(holder, "option('Nope')", doc.calibration.get(), nullptr),
                 kelm::parsers::ErrorException);
    EXPECT_THROW(FormulaA2LVM::compile(holder, "1.5f", doc.calibration.get(), nullptr), kelm::parsers::SyntaxError);
    // The text is kept from the failed attempt too, so the holder always describes the latest
    // compile and not the last good one.
    EXPECT_EQ(holder->sourceText(), "1.5f");
    // Unlike a failed compile, reset leaves no program object at all, so the holder must not be
    // dereferenced afterwards.
    FormulaA2LVM::reset(holder);
    EXPECT_FALSE(holder);
}

TEST(FormulaMachine, IntegerConversionSaturates)
{
    using kelmcom::formula::toInt64;
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // need results of their own.
    EXPECT_EQ(toInt64(NaN), 0);
    EXPECT_EQ(toInt64(-2.9), -2);
    // 2^63 is one above the largest 64-bit integer and thus the first double that must saturate.
    // -2^63 is exactly the smallest one and fits.
    EXPECT_EQ(toInt64(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(toInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(toInt64(-Inf), std::numeric_limits<std::int64_t>::min());
    // 2^63 - 1024 is the largest double below 2^63 and must convert exactly, so the upper check
    // mustn't begin too early.
    EXPECT_EQ(toInt64(9223372036854774784.0), 9223372036854774784);
}

} // namespace

namespace {

// Texts from outside: each compiles or reports one problem of a known code, and what compiles
// runs to a number or to the machine's exception.
TEST(FormulaMachine, HostileTextsCompileOrReport)
{
    FormulaDocument doc;
    // The length is given explicitly so that the whole text is taken, control character included.
    // The other constants break off, are empty, name themselves or carry surplus text, to try the
    // same faults inside an inclusion.
    doc.calibration->constants = {{"Cut", std::string("1 +\x03 2", 6)}, {"Open", "(1"}, {"Empty", ""},
                                  {"Self", "sysc(Self)"}, {"Junk", "2 3"}};
    // Each else branch holds the next conditional, so the nesting grows to the right without a
    // single parenthesis.
    const std::string deepElse = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += "0 ? 1 : ";
        return text + "2";
    }();
    const std::string deepCall = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += "abs(";
        return text + "1" + std::string(5000, ')');
    }();
    // Long but flat: it grows the program and not the nesting, unlike the two texts above.
    const std::string longChain = [] {
        std::string text = "1";
        for (int i = 0; i < 20000; ++i)
            text += " + 1";
        return text;
    }();
    const std::string texts[] = {
        "'\\", "\"", "'", "X00", "X99999999999999999999999", "X18446744073709551617", std::string(200, '9'),
        "1" + std::string(100, '0'), "0x" + std::string(100, 'f'), "0x1e+5", "1e", "1e+", "1e-", ".5", "5.",
        std::string("\x03", 1), std::string("1 +\x03 2", 6), std::string("1\0+2", 4), "\xC3\xA9", "\xFF\xFE",
        "sysc(", "sysc(A", "sysc()", "sysc(1)", "sysc(Cut)", "sysc(Open)", "sysc(Empty)", "sysc(Self) + 1",
        "sysc(Junk) + 1", "exists", "exists option", "exists option(", "exists option('A'", "option('",
        "option('A", "interp(map('M'),", "interp(map('M'), 1,", "version(", "version('')", "version('>= ')",
        "version_raw(1)", "(((", ")", ",", "?:", "1?:", "1 ? : 2", "/", "/ *", "*/", "//", "/*/", "\\",
        "sin(1", "pow(1,", "pow(1 2)", deepElse, deepCall, longChain, std::string(100000, '('),
        std::string(100000, '-') + "1", "option('\xFF')", "exists table('\xC3')", "map('\xED\xA0\x80')",
        "option('A\0B')", "version('\xFF')",
    };
    for (const std::string& text : texts) {
        // Some texts have 100000 characters, so failure messages show just the first 40.
        const std::string shown = text.substr(0, 40);
        Compiled out = compileFormula(text, doc.calibration.get());
        // Which texts compile is deliberately left open; what is fixed is that a refusal has a
        // reason, a known code and an empty program.
        if (!out.ok) {
            ASSERT_FALSE(out.problems.errors().empty()) << shown;
            const int code = out.problems.errors().front().code;
            EXPECT_TRUE(code == 1000 || code == 1001 || code == 2005 || code == 3013) << shown << ": " << code;
            EXPECT_TRUE(out.program->instructions().empty()) << shown;
        }
        // Run even after a failed compile, as the empty program must cope with that. An exception
        // of another type would escape this handler and fail the test.
        try {
            static_cast<void>(FormulaA2LVM::run(*out.program));
        } catch (const FormulaA2LVMException&) {
        }
    }
}

// Reads go through the definition's active calibration; without one they give numbers still.
TEST(FormulaMachine, ObjectsWithoutAnActiveCalibrationStillRun)
{
    FormulaDocument doc;
    // One term for each way of reading: physical, raw, positioned by its axis, at given
    // coordinates, over all elements and through a channel.
    Compiled out = compileFormula(
        "option('A') + hex(option('A')) + table('T') + interp(map('M'), 1, 1) + min(map('M')) + max(table('T')) + channel('RPM')",
        doc.calibration.get());
    ASSERT_TRUE(out.ok);
    // Cleared after the compile, so the program already holds its objects and meets the missing
    // calibration while running. The resulting number isn't checked, only that the run ends in a
    // value or in the machine's own exception.
    doc.document->setActiveCalibration(nullptr);
    try {
        static_cast<void>(FormulaA2LVM::run(*out.program));
    } catch (const FormulaA2LVMException&) {
    }
}

// Literals convert at most 63 characters; the continuation rules let a sign follow a hex "e".
TEST(FormulaMachine, LiteralsConvertTheirLeadingCharacters)
{
    FormulaDocument doc;
    // A 1 with 100 zeros is cut to a 1 with 62 zeros, hence 1e62. With 0x and 61 zeros the 63
    // characters are used up before the 1f, which gives 0; with 59 zeros it just fits and gives
    // 31. In "0x1e+5" the sign belongs to the literal, but the conversion stops after 0x1e, so the
    // result is 30 and not 35.
    const struct
    {
        std::string text;
        double expected;
    } cases[] = {
        {"1" + std::string(100, '0'), 1e62},         {"1" + std::string(62, '0'), 1e62},
        {"0x" + std::string(61, '0') + "1f", 0},      {"0x" + std::string(59, '0') + "1f", 31},
        {"0x1e+5", 30},                               {"1e", 1},
        {"1e+", 1},                                   {"5.", 5},
        {"0.5e1", 5},                                 {"007", 7},
        {"0x8000000000000000 | 0", 9223372036854775807.0},
    };
    for (const auto& c : cases) {
        Compiled out = compileFormula(c.text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << c.text;
        expectSame(FormulaA2LVM::run(*out.program), c.expected, c.text);
    }
}

// Falling breakpoints bracket and clamp as rising ones do.
TEST(FormulaMachine, InterpolationFollowsTheAxisDirection)
{
    // A start of 30 and a step of -10 put the breakpoints at 30, 20, 10, 0, still holding 10, 20,
    // 40, 80. So 25 gives 15, 35 clamps to the first value and -5 to the last. The rising axis 5,
    // 6, 7, 8 serves as comparison: 6.5 lies between 20 and 40 and gives 30.
    const struct
    {
        double start;
        double step;
        double at;
        double expected;
    } cases[] = {
        {30, -10, 25, 15}, {30, -10, 30, 10}, {30, -10, 35, 10}, {30, -10, -5, 80}, {30, -10, 5, 60},
        {5, 1, 4, 10},     {5, 1, 6.5, 30},   {5, 1, 9, 80},
    };
    for (const auto& c : cases) {
        // Built anew each time, because the case changes the axis itself.
        FormulaDocument doc;
        doc.table->tableAxis().start = c.start;
        doc.table->tableAxis().offset = c.step;
        // std::to_string writes six decimals, as in 6.500000, which is exact for these
        // coordinates; a negative one is read as a unary minus and a number.
        const std::string text = "interp(table('T'), " + std::to_string(c.at) + ")";
        Compiled out = compileFormula(text, doc.calibration.get());
        ASSERT_TRUE(out.ok) << text;
        expectSame(FormulaA2LVM::run(*out.program), c.expected, text + " from " + std::to_string(c.start));
    }
}

} // namespace
