/*
 * Checks the pickers' key and row calculations with tables of cases, without creating a window.
 * Keys are turned into an action and a step, steps into a row within the model, and row counts
 * into a popup height.
 */
#include "gui/choosers/kelm_gui_gridpickerlogic.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace {

using kelm::gui::GridPickerKeys;
using kelm::gui::GridPickerRows;
using kelm::gui::PickerClosedKey;
using kelm::gui::PickerPopupKey;

// The row count passed is 25, and Home and End give a step of that whole size. They rely on the
// later move being held inside the rows: from row 7, a step of -25 ends at row 0.
TEST(GridPickerKeys, OpenPopupKeys)
{
    struct Case
    {
        int key;
        PickerPopupKey action;
        int step;
    } cases[] = {
        {WXK_RETURN, PickerPopupKey::Choose, 0},    {WXK_NUMPAD_ENTER, PickerPopupKey::Choose, 0},
        {WXK_ESCAPE, PickerPopupKey::Dismiss, 0},   {WXK_CANCEL, PickerPopupKey::Dismiss, 0},
        {WXK_UP, PickerPopupKey::Move, -1},         {WXK_DOWN, PickerPopupKey::Move, 1},
        {WXK_PAGEUP, PickerPopupKey::Move, -10},    {WXK_PAGEDOWN, PickerPopupKey::Move, 10},
        {WXK_HOME, PickerPopupKey::Move, -25},      {WXK_END, PickerPopupKey::Move, 25},
        {WXK_LEFT, PickerPopupKey::Collapse, 0},    {WXK_RIGHT, PickerPopupKey::Expand, 0},
        {WXK_TAB, PickerPopupKey::None, 0},         {'a', PickerPopupKey::None, 0},
        {WXK_F4, PickerPopupKey::None, 0},
    };
    for (const Case& c : cases) {
        const auto got = GridPickerKeys::popupKey(c.key, 25);
        EXPECT_EQ(got.action, c.action) << c.key;
        EXPECT_EQ(got.step, c.step) << c.key;
    }
}

// Tab is the key whose action depends on the flag; Return is skipped even with the flag set.
TEST(GridPickerKeys, ClosedPickerKeysPassTabOnlyWhenAsked)
{
    struct Case
    {
        int key;
        bool passTab;
        PickerClosedKey action;
        int step;
    } cases[] = {
        {WXK_UP, false, PickerClosedKey::OpenAndMove, -1}, {WXK_DOWN, false, PickerClosedKey::OpenAndMove, 1},
        {WXK_F4, false, PickerClosedKey::Open, 0},         {WXK_TAB, false, PickerClosedKey::Skip, 0},
        {WXK_TAB, true, PickerClosedKey::PassTab, 0},      {WXK_RETURN, true, PickerClosedKey::Skip, 0},
        {'x', false, PickerClosedKey::Skip, 0},            {WXK_PAGEDOWN, false, PickerClosedKey::Skip, 0},
    };
    for (const Case& c : cases) {
        const auto got = GridPickerKeys::closedKey(c.key, c.passTab);
        EXPECT_EQ(got.action, c.action) << c.key << " pass " << c.passTab;
        EXPECT_EQ(got.step, c.step) << c.key;
    }
}

TEST(GridPickerRows, MovesStayInsideTheRows)
{
    struct Case
    {
        // The two moves differ when nothing is current or selected. From -1 by 3, moveCurrent
        // counts on from -1 and gives 2, while moveSelection begins at row 0 whatever the step.
        // Without rows both give -1.
        int from, step, rows, current, selection;
    } cases[] = {
        // from -1: no current row / nothing selected
        {-1, 1, 5, 0, 0},   {-1, -1, 5, 0, 0},    {-1, 3, 5, 2, 0},     {0, -1, 5, 0, 0},
        {2, 1, 5, 3, 3},    {4, 1, 5, 4, 4},      {2, 10, 5, 4, 4},     {2, -10, 5, 0, 0},
        {3, 0, 5, 3, 3},    {0, 1, 0, -1, -1},    {-1, 1, 0, -1, -1},   {1, 2147483647, 3, 2, 2},
        {1, -2147483647 - 1, 3, 0, 0},
    };
    // The largest and smallest int steps are included because adding them to the row as plain ints
    // could overflow; the result must still be the last or first row.
    for (const Case& c : cases) {
        EXPECT_EQ(GridPickerRows::moveCurrent(c.from, c.step, c.rows), c.current)
            << c.from << " by " << c.step << " of " << c.rows;
        EXPECT_EQ(GridPickerRows::moveSelection(c.from, c.step, c.rows), c.selection)
            << c.from << " by " << c.step << " of " << c.rows;
    }
}

TEST(GridPickerRows, PopupHeightShowsAtMostTwelveRowsAndTheBorder)
{
    struct Case
    {
        // One row of 18 without a line gives 18 + 2 = 20. A count of zero or below leaves just the
        // border of 2.
        int rows, rowHeight, line, want;
    } cases[] = {
        {3, 20, 1, 3 * 21 + 2}, {12, 20, 1, 12 * 21 + 2}, {30, 20, 1, 12 * 21 + 2},
        {0, 20, 1, 2},          {1, 18, 0, 20},           {-4, 20, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridPickerRows::popupHeight(c.rows, c.rowHeight, c.line), c.want) << c.rows << " rows";
}

} // namespace
