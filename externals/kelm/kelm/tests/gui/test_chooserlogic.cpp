/*
 * Checks the arithmetic behind choosers without opening a window: the size of a combo popup, the
 * summing of wheel rotation into notches, and the stepping and text matching of picker rows. The
 * tests are mostly tables of inputs and wanted results. The wheel tests instead feed one object a
 * sequence, because its remainder carries over from call to call.
 */
#include "gui/choosers/kelm_gui_chooserlogic.h"

#include <gtest/gtest.h>

#include <vector>

using kelm::gui::ComboPopupSize;
using kelm::gui::PickerRows;
using kelm::gui::WheelSum;

TEST(ModelComboPopupSize, WidthCoversTheGridAndItsBorder)
{
    // The border adds 2 to the grid, and the larger of that and the minimum wins: a grid of 99
    // needs 101 and so exceeds 100, while 50 needs 52 and stays at 100.
    const struct { int minWidth, grid, want; } cases[] = {{100, 50, 100}, {100, 99, 101}, {0, 0, 2}, {10, 200, 202}};
    for (const auto& c : cases)
        EXPECT_EQ(ComboPopupSize::width(c.minWidth, c.grid), c.want) << c.minWidth << " " << c.grid;
}

TEST(ModelComboPopupSize, PreferredHeightBelowSixteenLeavesOnlyTheMaximum)
{
    // The result is the smallest of grid plus extra, the maximum and, from 16 upwards, the
    // preferred height. With 300 + 16 = 316, a preferred 15 is ignored and gives 316, while 16
    // counts and gives 16.
    const struct { int grid, extra, preferred, maximum, want; } cases[] = {
        {300, 16, 100, 500, 100},   // a real preferred height limits
        {300, 16, 15, 500, 316},    // below 16: only the maximum
        {300, 16, -1, 200, 200},
        {300, 16, 16, 500, 16},
        {50, 16, 400, 300, 66},     // the grid's own height when it is smaller
        {300, 16, 400, 250, 250},   // the maximum beats the preferred height
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboPopupSize::height(c.grid, c.extra, c.preferred, c.maximum), c.want)
            << c.preferred << " " << c.maximum;
}

TEST(WheelSum, WholeNotchesOutRemainderKept)
{
    struct Step { int rotation, notches, remainder; };
    // Each row starts from the remainder of the row before. After -30, adding -100 makes -130,
    // which is one notch down with -10 left. Adding 250 then makes 240, exactly two notches.
    // Division rounds towards zero, so the remainder keeps the sum's sign.
    const std::vector<Step> steps = {
        {60, 0, 60}, {60, 1, 0}, {-30, 0, -30}, {-100, -1, -10}, {250, 2, 0}, {-40, 0, -40}, {-360, -3, -40},
    };
    WheelSum sum;
    for (const Step& s : steps) {
        EXPECT_EQ(sum.add(s.rotation, 120), s.notches) << s.rotation;
        EXPECT_EQ(sum.remainder(), s.remainder) << s.rotation;
    }
}

TEST(WheelSum, SumsAreKeptApartAndABadDeltaCountsOneNotch)
{
    WheelSum a;
    WheelSum b;
    EXPECT_EQ(a.add(100, 120), 0);
    EXPECT_EQ(b.remainder(), 0);
    EXPECT_EQ(b.add(100, 120), 0);
    EXPECT_EQ(a.add(20, 120), 1);
    EXPECT_EQ(b.remainder(), 100);
    // A delta of 0 can't be divided by, so only the rotation's sign counts, and no rotation gives
    // no notch.
    EXPECT_EQ(a.add(5, 0), 1);
    EXPECT_EQ(a.add(-5, 0), -1);
    EXPECT_EQ(a.add(0, 0), 0);
    EXPECT_EQ(a.add(0x7FFFFFFF, 120), 0x7FFFFFFF / 120) << "no overflow at the edge";
}

TEST(PickerRows, StepStaysInsideTheRowsAndNeedsACurrentRow)
{
    // Results are held between the first and last row, so 1 + 10 in three rows gives 2. A row of
    // -1 means none is current and stays -1 instead of moving to 0.
    const struct { int row, step, count, want; } cases[] = {
        {0, 1, 3, 1}, {2, 1, 3, 2}, {0, -1, 3, 0}, {1, -1, 3, 0}, {1, 10, 3, 2},
        {-1, 1, 3, -1}, {-1, -1, 3, -1}, {0, 1, 0, 0}, {0, 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickerRows::step(c.row, c.step, c.count), c.want) << c.row << " " << c.step << " " << c.count;
}

TEST(PickerRows, MatchPrefersExactThenIgnoresCase)
{
    const std::vector<kelm::String> rows = {L"speed", L"Speed", L"RPM", L"rpm", L"Gear"};
    const auto text = [&rows](int row) { return rows[static_cast<size_t>(row)]; };
    // An exact match wins even when an earlier row differs only in case: "rpm" gives 3, not 2.
    // Without one, the first row equal apart from case is taken, so "Rpm" gives 2. The whole text
    // must match, so a prefix or a trailing space finds nothing.
    const struct { const wchar_t* text; int want; } cases[] = {
        {L"Speed", 1}, {L"speed", 0}, {L"SPEED", 0}, {L"rpm", 3}, {L"Rpm", 2},
        {L"gear", 4}, {L"Gea", -1}, {L"", -1}, {L"Gear ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickerRows::match(c.text, static_cast<int>(rows.size()), text), c.want) << kelm::String(c.text);
    EXPECT_EQ(PickerRows::match(L"x", 0, text), -1);
}
