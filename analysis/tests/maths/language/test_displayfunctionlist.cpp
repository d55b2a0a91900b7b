/*
 * Checks that the display function list offers 19 records of the process-wide library list in a
 * fixed order, and that a row can be found by its signature text. Rows are shared with the library
 * by address, so name and argument count must lead back to the same record.
 */
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_displayfunctionlist.h"

#include <gtest/gtest.h>

using kelm::String;
using vlx::ObsidiaMath::displayMathFunctionList;

TEST(DisplayMathFunctionList, HoldsTheLibraryRecordsInTheEditorsOrder)
{
    const vlx::ConstMathFunctionModel& list = *displayMathFunctionList();
    const std::vector<std::pair<const wchar_t*, std::int32_t>> expected = {
        {L"abs", 1},  {L"sin", 1},   {L"cos", 1},  {L"tan", 1},  {L"asin", 1}, {L"acos", 1}, {L"atan", 1},
        {L"pow", 2},  {L"exp", 1},   {L"ln", 1},   {L"log10", 1}, {L"sqr", 1}, {L"sqrt", 1}, {L"sgn", 1},
        {L"min", -1}, {L"max", -1},  {L"near", 2}, {L"not_near", 2}, {L"clamp", 3}};
    // Must stop the test on a mismatch, because the loop indexes the rows by the expected size.
    ASSERT_EQ(list.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const vlx::MathFunction& row = *list.rows()[i];
        EXPECT_EQ(row.name(), String(expected[i].first)) << i;
        EXPECT_EQ(row.argCount(), expected[i].second) << i;
        // The very record of the process-wide list, not a copy.
        EXPECT_EQ(&row, vlx::findMathFunction(*vlx::mathFunctionList(), row.name(), row.argCount()).function) << i;
    }
    // Compares the addresses of the returned references, so both calls must give the same lasting
    // object.
    EXPECT_EQ(&displayMathFunctionList(), &displayMathFunctionList());
}

TEST(DisplayMathFunctionList, FindsASignatureIgnoringCaseOnlyWhenAsked)
{
    const vlx::ConstMathFunctionModel& list = *displayMathFunctionList();
    const kelm::ModelIndex found = list.find(L"ABS(X)", 5, false);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.row(), 0);
    EXPECT_FALSE(list.find(L"ABS(X)", 5, true).isValid());
    // Row 18 is the last of the 19, counted from zero.
    EXPECT_EQ(list.find(L"clamp(x, min, max)", 5, true).row(), 18);
}
