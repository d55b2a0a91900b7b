// Comparisons, logic, sgn, near and clamp, which the display has no codes for, are built from
// min, max, abs and a factor large enough to push any difference beyond 1. Each must keep its
// tree and give 0 or 1 (sgn: -1, 0, 1) both as stored terms read by the display and as a tree.
#include "maths/language/test_displaysupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace test;

namespace {

struct Sample
{
    std::vector<double> inputs;
    double value;
};

struct EmulationCase
{
    std::string formula;
    std::string tree;
    std::vector<Sample> samples;
};

} // namespace

TEST(DisplayEmulations, TreesAndValues)
{
    const std::string M = "1.79769e+308";
    const std::vector<EmulationCase> cases = {
        {"sgn($1)", "min(max($1 * " + M + ", 0), 1) - min(max($1 * -" + M + ", 0), 1)",
         {{{-5}, -1}, {{0}, 0}, {{3}, 1}, {{1e-300}, 1}}},
        {"$1 > $2", "max(min(($1 - $2) * " + M + ", 1), 0)", {{{3, 2}, 1}, {{2, 3}, 0}, {{2, 2}, 0}}},
        {"$1 < $2", "max(min(($2 - $1) * " + M + ", 1), 0)", {{{1, 2}, 1}, {{2, 1}, 0}, {{2, 2}, 0}}},
        {"$1 >= $2", "1 - max(min(($2 - $1) * " + M + ", 1), 0)", {{{2, 2}, 1}, {{3, 2}, 1}, {{1, 2}, 0}}},
        {"$1 <= $2", "1 - max(min(($1 - $2) * " + M + ", 1), 0)", {{{2, 2}, 1}, {{1, 2}, 1}, {{3, 2}, 0}}},
        {"$1 == $2", "1 - min(abs(($1 - $2) * " + M + "), 1)", {{{2, 2}, 1}, {{2, 3}, 0}, {{-1, 1}, 0}}},
        {"$1 != $2", "min(abs(($1 - $2) * " + M + "), 1)", {{{2, 2}, 0}, {{2, 3}, 1}}},
        {"gt($1, 0.5)", "max(min(($1 - 0.5) * " + M + ", 1), 0)", {{{1}, 1}, {{0.25}, 0}}},
        {"!$1", "1 - min(abs($1) * " + M + ", 1)", {{{0}, 1}, {{-2}, 0}, {{0.001}, 0}}},
        {"near($1, $2, 0.5)", "1 - max(min((abs($1 - $2) - 0.5) * " + M + ", 1), 0)",
         {{{1, 1.25}, 1}, {{1, 1.5}, 1}, {{1, 3}, 0}, {{3, 1}, 0}}},
        {"not_near($1, $2, 0.5)", "max(min((abs($1 - $2) - 0.5) * " + M + ", 1), 0)",
         {{{1, 1.25}, 0}, {{1, 3}, 1}}},
        {"clamp($1, 0, 10)", "min(10, max(0, $1))", {{{-3}, 0}, {{5}, 5}, {{12}, 10}}},
        {"$1 && $2", "min(1, max(0, abs($1 * $2) * " + M + "))", {{{2, 3}, 1}, {{2, 0}, 0}, {{-2, -3}, 1}}},
        {"$1 || $2", "min(1, max(0, (abs($1) + abs($2)) * " + M + "))", {{{0, 0}, 0}, {{0, -3}, 1}, {{2, 0}, 1}}},
    };
    for (const EmulationCase& c : cases) {
        AstContext context;
        compileDisplayMaths(String::fromUtf8(c.formula), context, nullptr);
        ASSERT_TRUE(context.errors().empty()) << c.formula << ": " << message(context.errors());
        String text;
        context.toText(text, nullptr);
        EXPECT_EQ(text.toUtf8(), c.tree) << c.formula;
        std::vector<FormulaTerm> terms;
        context.toTerms(terms);
        ASSERT_EQ(context.stack().size(), 1u) << c.formula;
        for (const Sample& sample : c.samples) {
            EXPECT_EQ(DisplayEvaluator(terms, sample.inputs).run(), sample.value) << c.formula << " at " << sample.inputs[0];
            EXPECT_EQ(evaluateTree(*context.stack().back(), sample.inputs), sample.value) << c.formula;
        }
    }
}

// Every number an emulation adds is a real literal, so M is stored exactly.
TEST(DisplayEmulations, FactorIsTheLargestDouble)
{
    AstContext context;
    compileDisplayMaths(L"$1 > 0", context, nullptr);
    std::vector<FormulaTerm> terms;
    context.toTerms(terms);
    const auto factor = std::find_if(terms.begin(), terms.end(), [](const FormulaTerm& t) {
        return t.code == ConstantTerm && t.value > 1;
    });
    ASSERT_NE(factor, terms.end());
    EXPECT_EQ(factor->value, std::numeric_limits<double>::max());
}
