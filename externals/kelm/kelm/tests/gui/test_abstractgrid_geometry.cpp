// Cell, row and grid-line rectangles, hit testing with spans and the stretch column's width,
// over stored-size axes.
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_gridaxis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kelm::gui::cellAtPoint;
using kelm::gui::GridAxisVariableResize;
using kelm::gui::gridLineRects;
using kelm::gui::spannedCellRect;
using kelm::gui::spannedRowRect;
using kelm::gui::stretchColumnWidth;

// A stored-size axis with the given entry sizes (line included) and line width.
GridAxisVariableResize axisOf(std::vector<int> sizes, int line)
{
    GridAxisVariableResize axis;
    axis.setCount(static_cast<int>(sizes.size()));
    axis.setSizes(sizes.data(), sizes.size());
    axis.setLineWidth(line);
    return axis;
}

TEST(GridGeometry, CellRectSpansCoverEntriesLessOneLine)
{
    const auto cols = axisOf({100, 100, 100}, 1);
    const auto rows = axisOf({16, 16, 16, 16}, 1);
    struct Case { int row, column, cs, rs; wxRect want; } cases[] = {
        {0, 0, 1, 1, {0, 0, 99, 15}},
        {1, 1, 2, 1, {100, 16, 199, 15}},     // two columns, one line left out
        {1, 0, 1, 3, {0, 16, 99, 47}},
        {-1, -1, 3, 4, {0, 0, 299, 63}},      // whole-grid cell of negative indexes
        {2, 2, 1, 1, {200, 32, 99, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spannedCellRect(cols, rows, c.row, c.column, c.cs, c.rs), c.want)
            << c.row << "," << c.column;
}

TEST(GridGeometry, RowRectTakesOneLinePerSpannedRow)
{
    const auto cols = axisOf({100, 150}, 1);
    const auto rows = axisOf({20, 20, 20}, 1);
    EXPECT_EQ(spannedRowRect(cols, rows, 1, 1), wxRect(0, 20, 250, 19));
    EXPECT_EQ(spannedRowRect(cols, rows, 0, 2), wxRect(0, 0, 250, 38));
    EXPECT_EQ(spannedRowRect(cols, rows, -1, 1), wxRect());
}

TEST(GridGeometry, CellAtWalksToTheCellOwningASpan)
{
    // Row 1: cell (1, 0) spans columns 0..2; cell (0, 2) spans rows 0..1 but (1, 2) is covered
    // from the left already, so the walk stops at (1, 0).
    const auto cols = axisOf({50, 50, 50}, 0);
    const auto rows = axisOf({10, 10, 10}, 0);
    const auto colSpan = [](int row, int column) { return row == 1 && column > 0 ? 0 : 1; };
    const auto rowSpan = [](int row, int column) { return row == 2 && column == 1 ? 0 : 1; };
    struct Case { int x, y, row, column; } cases[] = {
        {10, 5, 0, 0},
        {120, 15, 1, 0},    // covered from the left
        {60, 25, 1, 1},     // covered from above
        {-5, -5, -1, -1},   // before the content
        {400, 5, 0, 3},     // beyond the last column: the count, for the caller to clamp
        {10, 400, 3, 0},
    };
    for (const auto& c : cases) {
        int row = 99, column = 99;
        cellAtPoint(cols, rows, c.x, c.y, colSpan, rowSpan, &row, &column);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
    int column = 99;
    cellAtPoint(cols, rows, 120, 15, colSpan, rowSpan, nullptr, &column);
    EXPECT_EQ(column, 0);
}

TEST(GridGeometry, GridLinesSitInTheLastPixelsAndStopAtTheContent)
{
    const auto cols = axisOf({100, 100, 100}, 1);
    const auto rows = axisOf({16, 16}, 1);
    const auto lines = gridLineRects(cols, rows, wxRect(0, 0, 500, 400), 0, 0);
    std::vector<int> verticalX;
    for (const auto& r : lines) {
        EXPECT_LE(r.x + r.width, 300) << "nothing right of the content";
        EXPECT_LE(r.y + r.height, 32) << "nothing below the last row";
        if (r.width == 1 && r.height == 32)
            verticalX.push_back(r.x);
    }
    // position(j + 1) - 1 for every column; the line before column 0 lies outside the content.
    EXPECT_EQ(verticalX, (std::vector<int>{-1, 99, 199, 299}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), wxRect(0, 31, 300, 1)), lines.end());
}

TEST(GridGeometry, NoGridLinesWithoutEntriesOrWidth)
{
    const auto none = axisOf({}, 1);
    const auto some = axisOf({10, 10}, 1);
    EXPECT_TRUE(gridLineRects(none, some, wxRect(0, 0, 100, 100), 0, 0).empty());
    EXPECT_TRUE(gridLineRects(some, none, wxRect(0, 0, 100, 100), 0, 0).empty());
    const auto flat = axisOf({10, 10}, 0);
    EXPECT_TRUE(gridLineRects(flat, flat, wxRect(0, 0, 100, 100), 0, 0).empty());
}

TEST(GridGeometry, StretchColumnFillsTheAreaDownToFive)
{
    const auto cols = axisOf({100, 100, 100}, 1);
    EXPECT_EQ(stretchColumnWidth(cols, 2, 400), 400 - 1 - 2 * 101);
    EXPECT_EQ(stretchColumnWidth(cols, 0, 400), 197);
    EXPECT_EQ(stretchColumnWidth(cols, 2, 150), 5);
}

} // namespace
