/*
 * Builds sets of runtime functions from EDX texts and checks which options and maps they enable or
 * disable. FunctionsDocument provides two options that the rules read and four that the functions
 * control, and its build() reads a text, creates the set and runs a first update(). Tests then
 * change the calibration with set(), call update() again and compare flags(), since new values
 * take effect only through an update. Destroying a set enables what it had disabled, so a set has
 * to go before its document.
 */
#include "edx/kelmcom_runtimefunctions.h"

#include "formula/kelmcom_formulavm.h"

#include "edx/test_edxdocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace kelmcom;
using namespace kelmcom::testing;

namespace {

// Takes the result of compiling a formula directly, so that its errors can serve as the yardstick
// for those reported through the EDX source.
struct Compiled
{
    FormulaA2LVM::Holder program;
    kelm::parsers::ListReporter problems;
};

// Rules read the options "On A" and "On B"; the functions control X1 to X4.
struct FunctionsDocument : EdxDocument
{
    // X1 to X4 use 0x1020 to 0x1023, apart from 0x1010 and 0x1011 of the rule options, so setting
    // a rule option leaves the controlled ones untouched.
    FunctionsDocument()
    {
        onA = &addOption(L"On A", {0x1010, 1, 0});
        onB = &addOption(L"On B", {0x1011, 1, 0});
        for (int i = 0; i < 4; ++i)
            x[i] = &addOption(kelm::String(L"X") + kelm::String::number(i + 1), {0x1020u + static_cast<std::uint32_t>(i), 1, 0});
    }

    // The set works on the extension and calibration of this document, so callers declare it after
    // the document, which destroys it first. The text has to be read before the set is created
    // from the extension.
    std::unique_ptr<RuntimeFunctions> build(const std::string& text)
    {
        EXPECT_TRUE(read(text)) << messages();
        auto functions = std::make_unique<RuntimeFunctions>(*extension, calibration.get(), &extension->reporter);
        functions->update();
        return functions;
    }

    // The enabled flags of X1 to X4 as "1" and "0".
    std::string flags() const
    {
        // The first digit stands for X1: "0011" means X1 and X2 are off. An option that no
        // function controls stays at 1.
        std::string out;
        for (const Option* option : x)
            out += option->isEnabled() ? '1' : '0';
        return out;
    }

    Option* onA;
    Option* onB;
    Option* x[4];
};

} // namespace

TEST(RuntimeFunctions, ContainedFunctionsFollowTheirContainer)
{
    FunctionsDocument doc;
    doc.set(*doc.onB, 1);
    auto functions = doc.build(R"x({functions: [
        {id: "A", enable_if: {option: "On A"}, options: ["X1"], functions: ["B"]},
        {id: "B", enable_if: {option: "On B"}, options: ["X2"]}
    ]})x");
    EXPECT_EQ(doc.flags(), "0011");   // B's rule holds, but A is off
    // B is listed by A and is therefore no root, although it stands at the top level of the text.
    EXPECT_EQ(functions->roots.size(), 1U);
    EXPECT_EQ(functions->roots[0]->function->id, "A");

    // The enablers follow the calibration and mark the set.
    std::vector<DataRef> changed;
    doc.set(*doc.onA, 1);
    // Changing the calibration only marks the set. The flags stay as they are until the next
    // update().
    EXPECT_TRUE(functions->dirty);
    EXPECT_TRUE(functions->update(&changed));
    EXPECT_EQ(doc.flags(), "1111");
    // X1 and X2 both switched on, one entry each. The next update finds nothing altered and
    // returns false.
    EXPECT_EQ(changed.size(), 2U);
    EXPECT_FALSE(functions->update(&changed));
    doc.set(*doc.onB, 0);
    EXPECT_TRUE(functions->update());
    EXPECT_EQ(doc.flags(), "1011");
}

TEST(RuntimeFunctions, EnabledWinsOverDisabledAndExclusionsStayOut)
{
    FunctionsDocument doc;
    doc.set(*doc.onB, 1);
    // B names X2 under objects while A names it under options. Both must reach the same option, or
    // B could not keep it enabled.
    auto functions = doc.build(R"x({functions: [
        {id: "A", enable_if: {option: "On A", exclude: {options: ["X3"], functions: ["C"]}},
         options: ["X1", "X2", "X3"], functions: ["C"]},
        {id: "B", enable_if: {expr: "option('On B')"}, objects: ["X2"]},
        {id: "C", enable_if: {expr: "1"}, options: ["X4"]}
    ]})x");
    // X2 is enabled by B although A is off; X3 is excluded from A; C is not A's enable child.
    EXPECT_EQ(doc.flags(), "0111");
    // C is listed, so no root, and not A's enable child: it stays on and controls nothing.
    EXPECT_EQ(functions->roots.size(), 2U);
}

TEST(RuntimeFunctions, TheOptionShorthandIsTheOptionFormula)
{
    // With both values, X1 under the shorthand and X2 under the formula must agree, so the first
    // two digits are 00 or 11.
    for (const int value : {0, 1}) {
        FunctionsDocument doc;
        doc.set(*doc.onA, value);
        auto functions = doc.build(R"x({functions: [
            {id: "S", enable_if: {option: "On A"}, options: ["X1"]},
            {id: "F", enable_if: {expr: "option('On A')"}, options: ["X2"]}]})x");
        EXPECT_EQ(doc.flags(), value == 0 ? "0011" : "1111");
    }
}

TEST(RuntimeFunctions, DestroyingTheSetEnablesWhatItDisabled)
{
    FunctionsDocument doc;
    // "Nothing" names no existing option and is passed over without keeping X1 and X2 from being
    // controlled.
    auto functions = doc.build(R"x({functions: {id: "A", enable_if: {option: "On A"}, options: ["X1", "X2", "Nothing"]}})x");
    EXPECT_EQ(doc.flags(), "0011");
    functions.reset();
    EXPECT_EQ(doc.flags(), "1111");
}

TEST(RuntimeFunctions, RuleErrorsArePlacedInTheEdxSource)
{
    FunctionsDocument doc;
    const std::string line1 = "{functions: [\n  {id: \"A\", enable_if: {expr: \"nosuch(1)\"}, options: [\"X1\"]},\n";
    const std::string line3 = "  {id: \"B\", enable_if: {expr: `1 +\n  nosuch(2)`}, options: [\"X2\"]}]}";
    auto functions = doc.build(line1 + line3);
    EXPECT_EQ(doc.flags(), "1111");   // a rule with errors enables

    // Where the formula language itself puts the two errors.
    Compiled first;
    FormulaA2LVM::compile(first.program, "nosuch(1)", doc.calibration.get(), &first.problems);
    Compiled second;
    FormulaA2LVM::compile(second.program, "1 +\n  nosuch(2)", doc.calibration.get(), &second.problems);
    ASSERT_FALSE(first.problems.errors().empty());
    ASSERT_FALSE(second.problems.errors().empty());
    const auto& own = second.problems.errors().front().location;
    // The fault must be on the formula's second line, or the check below would not cover the case
    // of a column that stays unshifted.
    ASSERT_EQ(own.line, 2);

    // Keeps only errors placed in the EDX source itself, which must be one for each faulty rule.
    std::vector<kelm::parsers::Token> located;
    for (const auto& error : doc.extension->reporter.errors())
        if (error.location.fileName == "test.edx")
            located.push_back(error);
    ASSERT_EQ(located.size(), 2U) << doc.messages();
    const auto& firstExpr = doc.extension->functions[0]->enableIf.expr.location;
    EXPECT_EQ(located[0].location.line, 2);
    // On the formula's first line the column counts from where the formula starts in the source,
    // so that start is added.
    EXPECT_EQ(located[0].location.column, first.problems.errors().front().location.column + firstExpr.column);
    const auto& secondExpr = doc.extension->functions[1]->enableIf.expr.location;
    EXPECT_EQ(secondExpr.line, 3);
    // Later lines of a formula begin at the start of a source line, so only the line moves, here 3
    // + 1 = 4, and the column stays.
    EXPECT_EQ(located[1].location.line, secondExpr.line + 1);
    EXPECT_EQ(located[1].location.column, own.column);
    EXPECT_EQ(located[1].message, second.problems.errors().front().message);
}

TEST(RuntimeFunctions, CyclesAmongFunctionsEnd)
{
    FunctionsDocument doc;
    // A and B list each other, so neither is a root and no rule is applied: X1 stays on although
    // On A is off.
    auto pair = doc.build(R"x({functions: [
        {id: "A", enable_if: {option: "On A"}, options: ["X1"], functions: ["B"]},
        {id: "B", options: ["X2"], functions: ["A"]}]})x");
    EXPECT_TRUE(pair->roots.empty());
    EXPECT_EQ(doc.flags(), "1111");
    pair.reset();

    FunctionsDocument rooted;
    // Here R leads into the cycle, and B even lists itself. A and B have no rules of their own, so
    // X1 and X2 follow R.
    auto functions = rooted.build(R"x({functions: [
        {id: "R", enable_if: {option: "On B"}, functions: ["A"]},
        {id: "A", options: ["X1"], functions: ["B"]},
        {id: "B", options: ["X2"], functions: ["A", "B"]}]})x");
    EXPECT_EQ(rooted.flags(), "0011");
    rooted.set(*rooted.onB, 1);
    EXPECT_TRUE(functions->update());
    EXPECT_EQ(rooted.flags(), "1111");
}

TEST(RuntimeFunctions, AFunctionListedBySeveralIsOnOnlyWhileAllAreOn)
{
    FunctionsDocument doc;
    doc.set(*doc.onA, 1);
    auto functions = doc.build(R"x({functions: [
        {id: "P", enable_if: {option: "On A"}, functions: ["S"]},
        {id: "Q", enable_if: {option: "On B"}, functions: ["S"]},
        {id: "S", options: ["X1"]}]})x");
    // P is on and Q is off, which is enough to keep S, and with it X1, off.
    EXPECT_EQ(doc.flags(), "0111");
    doc.set(*doc.onB, 1);
    functions->update();
    EXPECT_EQ(doc.flags(), "1111");
}

TEST(RuntimeFunctions, SharedSubFunctionsDoNotMultiplyTheWork)
{
    // Each function lists the next two: walking every path would take 2^60 steps.
    std::string text = "{functions: [";
    const int count = 60;
    // The last functions list f60 and f61, which do not exist and are passed over.
    for (int i = 0; i < count; ++i) {
        text += "{id: \"f" + std::to_string(i) + "\", options: [\"X1\"], functions: [\"f" + std::to_string(i + 1) + "\", \"f" +
                std::to_string(i + 2) + "\"]";
        // Only f0 has a rule, so all the others, which it reaches through their lists, are
        // switched off with it.
        if (i == 0)
            text += ", enable_if: {option: \"On A\"}";
        text += "},";
    }
    text += "]}";
    FunctionsDocument doc;
    auto functions = doc.build(text);
    EXPECT_EQ(doc.flags(), "0111");
}

TEST(RuntimeFunctions, ObjectsRemovedFromTheDefinitionAreLeftAlone)
{
    const char* const text = R"x({functions: [
        {id: "A", enable_if: {option: "On A"}, maps: ["M1", "M2"], options: ["X1"]}]})x";
    {
        // Maps removed while disabled: a later update and the destructor pass over them.
        FunctionsDocument doc;
        doc.addMap(L"M1", {0x1100, 1, 0});
        doc.addMap(L"M2", {0x1101, 1, 0});
        auto functions = doc.build(text);
        EXPECT_EQ(doc.flags(), "0111");
        // The set still has both maps disabled at this point, so the update has to notice that
        // they are gone from the definition.
        doc.document->maps.clear();
        doc.set(*doc.onA, 1);
        std::vector<DataRef> changed;
        EXPECT_TRUE(functions->update(&changed));
        // Only X1 is left to change, so the two removed maps add no entries.
        EXPECT_EQ(changed.size(), 1U);
        EXPECT_EQ(doc.flags(), "1111");
        doc.set(*doc.onA, 0);
        functions->update();
        EXPECT_EQ(doc.flags(), "0111");
        doc.document->options.clear();
        functions.reset();
    }
    {
        // The rule's own option removed, then the set destroyed.
        FunctionsDocument doc;
        doc.addMap(L"M1", {0x1100, 1, 0});
        auto functions = doc.build(text);
        // On A, which the rule reads, and the controlled X1 both vanish, while M1 remains and is
        // still disabled from the first update.
        doc.document->options.clear();
        functions->update();
        functions.reset();
        // M1 must end up enabled even though the options around it were removed before the set was
        // destroyed.
        EXPECT_TRUE(static_cast<EcuObject*>(doc.document->maps.at(0))->isEnabled());
    }
}
