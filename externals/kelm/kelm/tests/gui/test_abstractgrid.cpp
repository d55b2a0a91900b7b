// The grid window's layout: default axes, column widths with their floor, the stretch column,
// spans in hit testing, row heights as scroll units and the update lock.
#include "test_abstractgrid_support.h"

#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using testgrid::GridFrame;

// The column count comes before the widths, since a width for a column beyond the count is
// refused. A size of 100 already includes the one-pixel line, so a cell is 99 wide and the third
// column starts at 200.
void threeColumns(testgrid::TestGrid& grid, int rows = 3)
{
    grid.setGridLineWidth(1);
    grid.setColumnCount(3);
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, 100);
    grid.setRowCount(rows);
}

TEST(AbstractGridLayout, NullAxesGiveTheDefaults)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    grid.setRowCount(2);
    // No width or floor has been set yet, so these are the starting values other tests rely on:
    // 120 for a column and 10 for the narrowest one.
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 120.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().minimum(), 10.0f);
    EXPECT_EQ(grid.colAxis().lineWidth(), 0);
    EXPECT_EQ(grid.rowAxis().lineWidth(), 0);
    EXPECT_FALSE(grid.colAxis().isResizable(0));
    // The default renderer's height is applied at construction: character height + 2 × 2.
    EXPECT_FLOAT_EQ(grid.rowAxis().size(0), static_cast<float>(grid.GetCharHeight() + 4));
    EXPECT_EQ(grid.selectionUnit(), 0);
    EXPECT_EQ(grid.selectionMode(), 1);
    EXPECT_EQ(grid.editTriggers(), 0x16);
    EXPECT_GE(grid.GetMinSize().x, 128);
}

TEST(AbstractGridLayout, ColumnWidthsAreRaisedToTheFloorAndReportedOnce)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    std::vector<std::pair<int, int>> reports;
    grid.columnResized.connect([&](int column, int width) { reports.emplace_back(column, width); });
    // NaN compares false with every number, so a plain "width < minimum" check would let it
    // through. Its row proves that it ends at the floor like the widths that are too small.
    struct Case { float width; float stored; } cases[] = {
        {3.0f, 10.0f},
        {-50.0f, 10.0f},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f},
        {55.0f, 55.0f},
    };
    for (const auto& c : cases) {
        // Going back to 120 makes each case a real change. Without it the second row would find
        // the column already at 10 and nothing would be reported. The list is cleared afterwards
        // so that it holds the tested call alone.
        grid.setColWidth(0, 120.0f);
        reports.clear();
        grid.setColWidth(0, c.width);
        EXPECT_FLOAT_EQ(grid.colAxis().size(0), c.stored) << c.width;
        // The signal carries the stored width, not the requested one: asking for 3 reports {0,
        // 10}.
        EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, static_cast<int>(c.stored)}})) << c.width;
    }
    reports.clear();
    grid.setColWidth(0, 55.0f);
    EXPECT_TRUE(reports.empty()) << "the same width again changes nothing";
    reports.clear();
    grid.setColWidth(7, 40.0f);
    EXPECT_TRUE(reports.empty()) << "a column beyond the count is refused";
    EXPECT_EQ(grid.colAxis().count(), 2);
}

TEST(AbstractGridLayout, StretchLastColumnFillsTheCellArea)
{
    // Below 5 the stretch width stops at 5, and setColWidth then raises it to the minimum.
    struct Case { int width; float minimum; float last; } cases[] = {
        {400, 10.0f, 197.0f}, {150, 1.0f, 5.0f}, {150, 10.0f, 10.0f}};
    // At 400 the stretch column gets 400 - 1 - 2 * 101 = 197, each other column counting 100 plus
    // one for a line. At 150 the same sum is -53, so the width stops at 5; a minimum of 1 lets
    // that stand and a minimum of 10 raises it to 10.
    for (const auto& c : cases) {
        GridFrame f(wxSize(c.width, 160));
        auto& grid = *f.grid;
        grid.setMinColWidth(c.minimum);
        threeColumns(grid);
        // The expected widths hold only while no vertical bar takes room from the cell area, hence
        // the assertion before the stretch column is switched on.
        ASSERT_EQ(grid.cellAreaRect().width, c.width);
        grid.setStretchLastColumn(true);
        EXPECT_FLOAT_EQ(grid.colAxis().size(2), c.last) << c.width << " " << c.minimum;
        EXPECT_FLOAT_EQ(grid.colAxis().size(0), 100.0f);
    }
}

TEST(AbstractGridLayout, StretchColumnFollowsTheCellAreaAndItsScrollBar)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    threeColumns(grid);
    grid.setStretchLastColumn(true);
    ASSERT_FLOAT_EQ(grid.colAxis().size(2), 197.0f);
    // Rows enough for a vertical bar: the stretch column gives up the bar's width, so the
    // columns still fit.
    grid.setRowHeight(16);
    grid.setRowCount(100);
    testsupport::runPendingEvents();
    ASSERT_NE(grid.scrollBar(wxVERTICAL), nullptr);
    const int area = grid.cellAreaRect().width;
    EXPECT_LT(area, 400);
    // A scroll bar's width depends on platform and theme, so the expectation is built from the
    // measured area. The other two columns and the lines take 203 pixels of it.
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), static_cast<float>(area - 1 - 2 * 101));
    EXPECT_LE(grid.colAxis().total(), area);
    // A wider window widens the stretch column by the same amount.
    grid.SetClientSize(500, 160);
    testsupport::runPendingEvents();
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), static_cast<float>(grid.cellAreaRect().width - 1 - 2 * 101));
    // The cell area itself is 500 wide although 100 rows still need a vertical bar, so the bar's
    // room comes on top of the size given to SetClientSize.
    EXPECT_EQ(grid.cellAreaRect().width, 500);
}

TEST(AbstractGridLayout, SizesOutOfRangeKeepTheAxesUsable)
{
    // NaN and negative default sizes are raised to 0 as setColWidth raises widths to its floor.
    for (const float height : {std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f, 0.5f}) {
        GridFrame f;
        auto& grid = *f.grid;
        // The one loop value serves both as default column width and, further down, as row height.
        grid.setDefaultColWidth(height);
        grid.setColumnCount(3);
        // This also fails for a stored NaN, because NaN >= 0 is false.
        EXPECT_GE(grid.colAxis().size(1), 0.0f) << height;
        EXPECT_GE(grid.colAxis().total(), 0) << height;
        grid.setRowCount(10);
        grid.setRowHeight(height);
        int x = 0, y = 0;
        grid.GetScrollPixelsPerUnit(&x, &y);
        // The row height is also the scroll unit, and wxWidgets takes a unit of 0 as no scrolling
        // in that direction. Heights of 0, 0.5 and NaN must therefore still give at least 1.
        EXPECT_GE(y, 1) << height;
        EXPECT_GE(grid.rowAxis().position(5), 0) << height;
        EXPECT_GE(grid.rowAxis().total(), 0) << height;
        EXPECT_GE(grid.GetVirtualSize().y, 0) << height;
    }
}

TEST(AbstractGridLayout, DraggingAStretchColumnTakesFromTheLast)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    threeColumns(grid);
    grid.setStretchColumn(0);
    ASSERT_FLOAT_EQ(grid.colAxis().size(0), 197.0f);
    // The drag asks for 30 more than 197. A stretch column's width follows from the others, so the
    // 30 are taken from the last column, 100 - 30 = 70, and the layout then gives column 0 its 400
    // - 1 - 101 - 71 = 227.
    grid.resizeColumnFromHeader(0, 227.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), 70.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 227.0f) << "the stretch column follows";
    EXPECT_FLOAT_EQ(grid.colAxis().size(1), 100.0f);

    grid.setStretchLastColumn(true);
    const float last = grid.colAxis().size(2);
    // Here the dragged column is both the stretch column and the last one, so there is no other
    // column to take the 50 from.
    grid.resizeColumnFromHeader(2, last + 50.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), last) << "the last column as stretch column does not move";

    // An ordinary column takes the drag itself and the stretch column absorbs it.
    grid.resizeColumnFromHeader(1, 130.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(1), 130.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), last - 30.0f);
}

TEST(AbstractGridLayout, SpansInRectanglesAndHitTesting)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    threeColumns(grid);
    grid.setRowHeight(20);
    grid.spans[{1, 0}] = 2;
    grid.spans[{1, 1}] = 0;
    // Spans are keyed by row and column: 2 lets cell (1, 0) reach over column 1, and 0 marks (1,
    // 1) as covered. The rectangle is 2 * 100 - 1 = 199 wide and 20 - 1 = 19 high. A row's
    // rectangle keeps its full 300 and leaves out just the line below it.
    EXPECT_EQ(grid.cellRect(1, 0), wxRect(0, 20, 199, 19));
    EXPECT_EQ(grid.rowRect(1), wxRect(0, 20, 300, 19));
    // A point left of the first column answers -1 and a point past the end answers the count, 3
    // for both axes here. Callers have to test both ends before they use the result as an index.
    struct Case { int x, y, row, column; } cases[] = {
        {150, 25, 1, 0},    // inside the covered cell
        {250, 25, 1, 2},
        {150, 5, 0, 1},
        {-3, 5, 0, -1},
        {350, 5, 0, 3},     // beyond the last column
        {50, 500, 3, 0},    // beyond the last row
    };
    for (const auto& c : cases) {
        // 99 is not among the expected answers, so an output that is left unwritten makes the
        // check fail.
        int row = 99, column = 99;
        grid.cellAt(c.x, c.y, &row, &column);
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
    // Negative and oversized indexes go through the axes' rules.
    EXPECT_EQ(grid.cellRect(-5, -5).GetPosition(), wxPoint(0, 0));
    // The two axes treat an index past the end differently. Columns have sizes of their own and
    // stop at their total, 300, while rows share one height and simply go on: 50 * 20 = 1000.
    EXPECT_EQ(grid.cellRect(50, 50).GetPosition(), wxPoint(300, 1000));
    EXPECT_EQ(grid.rowRect(-1), wxRect());
}

TEST(AbstractGridLayout, RowHeightIsTheVerticalScrollUnit)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setRowHeight(20);
    int x = 0, y = 0;
    grid.GetScrollPixelsPerUnit(&x, &y);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(x, 16);
    // Scrolling stops at the end of the content, so there must be enough rows to move by three.
    grid.setRowCount(100);
    grid.Scroll(0, 3);
    int ox = 0, oy = 0;
    grid.scrollOffset(&ox, &oy);
    // Scroll() counts in units, and a unit is one row: 3 * 20 = 60 pixels.
    EXPECT_EQ(oy, 60);
}

TEST(AbstractGridLayout, UpdateLockSuppressesRelayoutUntilFullyUnlocked)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setRowHeight(16);
    grid.setColumnCount(1);
    grid.setRowCount(2);
    const int before = grid.GetVirtualSize().y;
    // lockUpdates returns the nesting depth after the call. Two locks and one unlock leave it at
    // 1, so the jump to 100 rows does not reach the virtual size yet.
    EXPECT_EQ(grid.lockUpdates(true), 1);
    EXPECT_EQ(grid.lockUpdates(true), 2);
    EXPECT_EQ(grid.lockUpdates(false), 1);
    grid.setRowCount(100);
    EXPECT_EQ(grid.GetVirtualSize().y, before) << "still locked";
    EXPECT_EQ(grid.lockUpdates(false), 0);
    // If the depth could fall to -1, the next lock would bring it just to 0 and would hold nothing
    // back.
    EXPECT_EQ(grid.lockUpdates(false), 0) << "unlocking below 0 stays at 0";
    grid.relayout();
    // With the depth at 0 the layout runs: 100 rows * 16 = 1600.
    EXPECT_EQ(grid.GetVirtualSize().y, 1600);
}

TEST(AbstractGridLayout, EveryScrollIsAnnounced)
{
    GridFrame f(wxSize(300, 160));
    auto& grid = *f.grid;
    grid.setRowHeight(16);
    grid.setColumnCount(1);
    grid.setRowCount(100);
    std::vector<std::pair<int, int>> offsets;
    grid.scrolled.connect([&](int x, int y) { offsets.emplace_back(x, y); });
    grid.Scroll(0, 2);
    grid.Scroll(0, 2);
    // The event goes through the window's event handler, which shows that scrolling started
    // without a call to Scroll() is announced as well.
    wxScrollWinEvent lineDown(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    lineDown.SetEventObject(&grid);
    grid.GetEventHandler()->ProcessEvent(lineDown);
    grid.Scroll(0, 1000);
    // Four requests give three offsets, since the repeated Scroll(0, 2) moves nothing. 2 * 16 is
    // 32, one line more is 48, and the jump to 1000 stops where the last 160 pixels of content are
    // in view.
    EXPECT_EQ(offsets, (std::vector<std::pair<int, int>>{{0, 32}, {0, 48}, {0, 1600 - 160}}));
}

TEST(AbstractGridLayout, FirstColumnFitsItsLongestText)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    grid.setRowCount(3);
    // The longest text sits in the middle row, so measuring the first or the last row alone would
    // give too small a width.
    grid.texts = [](int row, int /*column*/) -> kelm::String {
        return row == 1 ? L"A rather long channel name" : L"x";
    };
    grid.fitFirstColumnToContent();
    wxClientDC dc(&grid);
    // A text's extent depends on the font, so the comparison is fair only with the grid's own font
    // in the device context.
    dc.SetFont(grid.GetFont());
    const int text = dc.GetTextExtent(L"A rather long channel name").x;
    // The padding is 5 on each side, scaled with the display's resolution, plus 4 pixels that are
    // not scaled.
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), static_cast<float>(text + 2 * kelm::gui::wx::dpiScale(&grid, 5) + 4));
    grid.texts = [](int, int) -> kelm::String { return L""; };
    grid.fitFirstColumnToContent();
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), static_cast<float>(2 * kelm::gui::wx::dpiScale(&grid, 5) + 4))
        << "empty texts still get the padding";
}

TEST(AbstractGridLayout, RowHeightFollowsTheFontWhenAsked)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setRowCount(2);
    grid.setRowHeight(40);
    wxFont big = grid.GetFont();
    big.SetPointSize(big.GetPointSize() * 2);
    grid.SetFont(big);
    EXPECT_FLOAT_EQ(grid.rowAxis().size(0), 40.0f) << "not following yet";
    // The new font reaches the viewport even while the row height stays fixed at 40.
    EXPECT_EQ(grid.viewport()->GetFont(), big);
    grid.setRowHeightFollowsFont();
    // Switching on the following applies the current font at once; the second SetFont below shows
    // that later changes are followed too.
    EXPECT_FLOAT_EQ(grid.rowAxis().size(0), static_cast<float>(grid.GetCharHeight() + 4));
    wxFont small = big;
    small.SetPointSize(8);
    grid.SetFont(small);
    EXPECT_FLOAT_EQ(grid.rowAxis().size(0), static_cast<float>(grid.GetCharHeight() + 4));
}

TEST(AbstractGridLayout, VisibleRowsFollowTheScroll)
{
    GridFrame f(wxSize(300, 160));
    auto& grid = *f.grid;
    grid.setRowHeight(16);
    grid.setColumnCount(1);
    grid.setColWidth(0, 100);
    grid.setRowCount(100);
    int first = -1, last = -1;
    grid.visibleRows(&first, &last);
    EXPECT_EQ(first, 0);
    // Ten rows of 16 fill the 160 pixels exactly, yet the answer is 10 and not 9: the row that
    // starts at the bottom edge counts too.
    EXPECT_EQ(last, 10);
    grid.Scroll(0, 5);
    grid.visibleRows(&first, &last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 15);
    EXPECT_TRUE(grid.isCellVisible(5, 0));
    // After scrolling by 5 * 16 = 80 pixels, row 4 ends exactly at the top edge and no longer
    // shows.
    EXPECT_FALSE(grid.isCellVisible(4, 0));
}

TEST(AbstractGridLayout, VisibleRowsNeverNameARowPastTheLast)
{
    // Rows of 16 in a 160-pixel client: short grids and the end of a long one reach past the
    // content, where the axis answers the row count.
    struct Case { int rows; int scrollTo; int first; int last; } cases[] = {
        {3, 0, 0, 2},
        {10, 0, 0, 9},
        {100, 1000, 90, 99},
        {0, 0, 0, -1},
    };
    // In the third case the offset stops at 1600 - 160 = 1440, so the first row is 1440 / 16 = 90
    // and the last is held at 99. With no rows the answer is 0 and -1, which makes a loop from
    // first to last run zero times.
    for (const auto& c : cases) {
        GridFrame f(wxSize(300, 160));
        auto& grid = *f.grid;
        grid.setRowHeight(16);
        grid.setColumnCount(1);
        grid.setRowCount(c.rows);
        grid.Scroll(0, c.scrollTo);
        int first = -7, last = -7;
        grid.visibleRows(&first, &last);
        EXPECT_EQ(first, c.first) << c.rows;
        EXPECT_EQ(last, c.last) << c.rows;
    }
}

TEST(AbstractGridLayout, HostileIndexesStayInsideTheAxes)
{
    GridFrame f(wxSize(300, 160));
    auto& grid = *f.grid;
    threeColumns(grid, 4);
    grid.setRowHeight(20);
    grid.spans[{0, 1}] = 0;   // covered by (0, 0)
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    // Positions past the count follow the axes' own rules; the sanitizers judge the rest.
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{
             {big, big}, {small, small}, {big, 0}, {0, big}, {-1, -1}, {0, 1}, {4, 3}}) {
        const wxRect r = grid.cellRect(row, column);
        EXPECT_GE(r.x, 0) << row << "," << column;
        EXPECT_GE(r.y, 0) << row << "," << column;
        // The answers of these three calls differ with the index and are not compared. They are
        // made so that bad reads or overflows inside them come to light.
        grid.rowRect(row);
        grid.visibleCellRect(row, column);
        grid.isCellVisible(row, column);
        EXPECT_EQ(grid.columnAlignment(column), 0);
    }
    // The sizes are the axis totals less one line: 3 * 100 - 1 and 4 * 20 - 1.
    EXPECT_EQ(grid.cellRect(-1, -1), wxRect(0, 0, 299, 79)) << "a negative index spans the whole axis";
    // Column 1 plus a span of INT_MAX does not fit an int, so this case overflows if the two are
    // simply added.
    grid.spans[{1, 1}] = big;   // a span reaching past the last column
    EXPECT_EQ(grid.cellRect(1, 1).x, 100);
    // The huge span goes away again, so the hit tests below meet only the mark at (0, 1). The
    // point (150, 5) lands on that covered cell.
    grid.spans.erase({1, 1});
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{big, big}, {small, small}, {150, 5}}) {
        int row = 0, column = 0;
        grid.cellAt(x, y, &row, &column);
        EXPECT_GE(row, -1);
        EXPECT_LE(row, 4);
        EXPECT_GE(column, -1);
        EXPECT_LE(column, 3);
    }
    grid.setColWidth(big, 50.0f);
    grid.setColWidth(-1, 50.0f);
    grid.setRowHeightAt(big, 30.0f);
    grid.setRowHeightAt(-1, 30.0f);
    grid.resizeColumnFromHeader(big, 50.0f);
    grid.resizeColumnFromHeader(-1, 50.0f);
    grid.setStretchColumn(big);
    grid.setStretchColumn(-7);
    EXPECT_EQ(grid.colAxis().count(), 3);
    EXPECT_EQ(grid.rowAxis().count(), 4);
    // Widths, drags and stretch columns for indexes that do not exist leave the 3 * 100 as it was.
    // The row calls do take effect, which makes 4 * 30 = 120.
    EXPECT_EQ(grid.colAxis().total(), 300);
    EXPECT_EQ(grid.rowAxis().total(), 120) << "the fixed row axis sizes every row, whatever the index";
}

TEST(AbstractGridMembers, ColumnAlignmentsFallBackToTheDefault)
{
    GridFrame f;
    auto& grid = *f.grid;
    grid.setColumnCount(3);
    // The alignment is the first argument and the column the second, so this gives column 1 the
    // alignment 2.
    grid.setColumnAlignment(2, 1);
    grid.setColumnAlignment(-1, 0);   // back to the default
    // A column that no int names (a -1 converted) is refused, not written past the vector.
    grid.setColumnAlignment(1, static_cast<std::size_t>(-1));
    // INT_MAX + 1 fits std::size_t but no int; converted to int it would no longer name the column
    // that was asked for.
    grid.setColumnAlignment(1, static_cast<std::size_t>(std::numeric_limits<int>::max()) + 1);
    struct Case { int column; int alignment; } before[] = {{0, 0}, {1, 2}, {2, 0}, {-1, 0}, {7, 0}};
    for (const auto& c : before)
        EXPECT_EQ(grid.columnAlignment(c.column), c.alignment) << c.column;
    // The default moves from 0 to 1. Column 0 and the indexes -1 and 7 have no alignment of their
    // own and follow it, while column 1 keeps its 2.
    grid.centreByDefault();
    struct Case after[] = {{0, 1}, {1, 2}, {2, 1}, {-1, 1}, {7, 1}};
    for (const auto& c : after)
        EXPECT_EQ(grid.columnAlignment(c.column), c.alignment) << c.column;
}

TEST(AbstractGridMembers, DeferredCallsOutliveNoGrid)
{
    // Posted work of a grid and its viewport that are gone by the next turn of the loop.
    {
        GridFrame f;
        auto& grid = *f.grid;
        grid.setColumnCount(2);
        grid.setColWidth(0, 3.0f);           // raised to the floor: a header sync is posted
        grid.setColWidth(1, 60.0f);          // a change: a deferred header layout too
        auto* const late = new testgrid::TestGrid(f.frame());   // its viewport's style change is posted
        late->Destroy();
    }
    // The frame and both grids are gone when the queue runs, so a posted call that held a bare
    // pointer to one of them would touch freed memory here.
    EXPECT_NO_FATAL_FAILURE(testsupport::runPendingEvents());
    // A second, living grid shows that the posted style change still takes effect when its
    // viewport exists.
    GridFrame f;
    testsupport::runPendingEvents();
    EXPECT_EQ(f.grid->viewport()->GetBackgroundStyle(), wxBG_STYLE_PAINT) << "set on the next turn";
}

TEST(AbstractGridMembers, BestSizeHoldsEveryCell)
{
    GridFrame f;
    auto& grid = *f.grid;
    threeColumns(grid, 4);
    grid.setRowHeight(20);
    // wxWidgets caches the best size, so the cached value has to be dropped before each
    // measurement.
    grid.InvalidateBestSize();
    EXPECT_EQ(grid.GetBestSize(), wxSize(300, 80));
    grid.setRowCount(0);
    grid.setColumnCount(0);
    grid.InvalidateBestSize();
    EXPECT_EQ(grid.GetBestSize(), wxSize(128, 16)) << "an empty grid asks for its minimum";
}

TEST(AbstractGridMembers, ReplacingTheColumnAxis)
{
    GridFrame f(wxSize(300, 160));
    auto& grid = *f.grid;
    grid.setColumnCount(2);
    // The grid takes over the new axis, so the test does not delete it, and the pointer is not
    // used after the axis is replaced further down.
    auto* const shared = new kelm::gui::GridAxisAutoVariable;
    grid.setColumnAxis(shared);
    EXPECT_EQ(&grid.colAxis(), shared);
    grid.setColumnCount(3);
    // The new axis learnt the cell area's width from the layout and shares it.
    EXPECT_EQ(grid.colAxis().total(), 300);
    // The axis divides the 300 pixels evenly among its three columns.
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 100.0f);
    EXPECT_EQ(grid.GetVirtualSize().x, 300);
    // Deleting the old axis without comparing the pointers would free the very object that is
    // being set.
    grid.setColumnAxis(shared);   // the current axis again: kept, not deleted
    EXPECT_EQ(&grid.colAxis(), shared);
    EXPECT_EQ(grid.colAxis().count(), 3);
    grid.setColumnAxis(nullptr);   // the default axis comes back on first use
    grid.setColumnCount(1);
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 120.0f);
}

TEST(AbstractGridMembers, RelativeColumnWidthsAreFractionsOfTheCellArea)
{
    GridFrame f(wxSize(400, 160));
    auto& grid = *f.grid;
    grid.setColumnCount(3);
    const float fractions[] = {0.25f, 0.5f, 0.25f};
    // The cell area is 400 wide, so 0.25 becomes 100 and 0.5 becomes 200.
    grid.setRelativeColWidths(fractions, 3);
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 100.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(1), 200.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(2), 100.0f);
    const int pixels[] = {30, 40};
    // These widths are taken as pixels, and both lie above the floor of 10, so they are stored
    // unchanged. The array is shorter than the column count, and just the first two columns are
    // checked.
    grid.setColWidthsFromContent(pixels, 2);
    EXPECT_FLOAT_EQ(grid.colAxis().size(0), 30.0f);
    EXPECT_FLOAT_EQ(grid.colAxis().size(1), 40.0f);
}

TEST(AbstractGridMembers, HiddenScrollBarsStayAwayAndTheGridStillScrolls)
{
    GridFrame f(wxSize(300, 160));
    auto& grid = *f.grid;
    grid.setRowHeight(16);
    // Four default columns take 4 * 120 = 480 of 300 pixels and the rows 1600 of 160, so the
    // content is too large in both directions.
    grid.setColumnCount(4);
    grid.setRowCount(100);
    testsupport::runPendingEvents();
    ASSERT_NE(grid.scrollBar(wxVERTICAL), nullptr);
    grid.hideScrollBars();
    testsupport::runPendingEvents();
    EXPECT_FALSE(grid.ownScrollBars());
    EXPECT_EQ(grid.scrollBar(wxVERTICAL), nullptr);
    EXPECT_EQ(grid.scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_EQ(grid.cornerPanel(), nullptr);
    EXPECT_EQ(grid.viewport()->GetSize(), grid.GetClientSize()) << "the viewport takes the bars' room";
    grid.viewport()->Refresh();
    // Update() forces the paint at once, so the check below follows a real repaint.
    grid.viewport()->Update();
    testsupport::runPendingEvents();
    EXPECT_EQ(grid.scrollBar(wxVERTICAL), nullptr) << "a paint does not bring them back";
    grid.Scroll(0, 5);
    int x = 0, y = 0;
    grid.scrollOffset(&x, &y);
    EXPECT_EQ(y, 80);
}

TEST(AbstractGridFocus, FocusInsideTheGridIsTracked)
{
    GridFrame f;
    auto& grid = *f.grid;
    auto* const other = new wxTextCtrl(f.frame(), wxID_ANY, L"elsewhere", wxPoint(0, 300));
    auto* const inner = new wxTextCtrl(grid.viewport(), wxID_ANY, L"editor");
    grid.cancelEditOnFocusLoss = true;

    grid.viewport()->SetFocus();
    // Focus changes arrive as events, so the test runs the event loop until the flag has changed.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return grid.hasFocusFlag(); }));
    inner->SetFocus();   // a window inside the grid keeps it focused
    testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == inner; });
    EXPECT_TRUE(grid.hasFocusFlag());
    EXPECT_TRUE(grid.closedEditors.empty());

    other->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !grid.hasFocusFlag(); }));
    // Exactly one entry: moving the focus to the inner window closed nothing, and leaving the grid
    // cancelled once. The cancel depends on cancelEditOnFocusLoss, set above.
    EXPECT_EQ(grid.closedEditors, (std::vector<kelm::CloseEditorAction>{kelm::CloseEditorAction::Cancel}));
    EXPECT_FALSE(grid.HasFocus());
}

TEST(AbstractGridFocus, EscapePassesThroughToAnEditorInside)
{
    GridFrame f;
    auto& grid = *f.grid;
    auto* const inner = new wxTextCtrl(grid.viewport(), wxID_ANY, L"editor");
    inner->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == inner; }));
    // wxWidgets sends wxEVT_CHAR_HOOK before the normal key events. A handler that takes the hook
    // can still let those follow by allowing the next event, and this helper returns that flag for
    // one key.
    const auto allowed = [&](int key, bool shift) {
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = key;
        hook.SetShiftDown(shift);
        hook.SetEventObject(grid.viewport());
        grid.viewport()->GetEventHandler()->ProcessEvent(hook);
        return hook.IsNextEventAllowed();
    };
    EXPECT_FALSE(allowed(WXK_ESCAPE, false)) << "off by default";
    grid.enableEscapePassThrough();
    EXPECT_TRUE(allowed(WXK_ESCAPE, false));
    EXPECT_FALSE(allowed(WXK_ESCAPE, true)) << "only Escape without modifiers";
    EXPECT_FALSE(allowed(WXK_RETURN, false));
}

} // namespace
