/*
 * Checks, with plain values and no window, the functions that turn grid presses, drags and cursor
 * keys into clicks, resizes, scroll positions, edit starts and new selections. Most tests run a
 * table of cases through one function, with SCOPED_TRACE naming the failing case. Selection tests
 * build their input with selectionOf(), pass it with a small FlatModel that supplies the bounds,
 * and compare the result as a sorted cell list, since the order inside a selection is not under
 * test. Results that may be absent are asserted to exist before they are dereferenced.
 */
#include "gui/grid/kelm_gui_gridinput.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using namespace kelm::gui;

namespace {

// As a cell's column this stands for an entry covering the whole row. sorted() passes the value
// through unchanged, so expected lists can name it directly.
constexpr int Whole = ModelIndex::AllColumns;

// A flat model of rows and columns.
class FlatModel : public Model
{
public:
    FlatModel(int rows, int columns) : m_rows(rows), m_columns(columns) {}

    using Model::rowCount;
    // A valid parent has no rows, which is what keeps the model flat. This override would hide the
    // base class's other rowCount overloads, hence the using declaration above it.
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return m_columns; }

private:
    int m_rows;
    int m_columns;
};

using Cell = std::pair<int, int>;   // row, column
using Cells = std::vector<Cell>;

// Pairs compare by row, then column, so expected lists must be written in that order. Duplicates
// are kept: an index held twice by the selection makes the comparison fail.
Cells sorted(const ModelSelection& selection)
{
    Cells cells;
    for (const ModelIndex& index : selection)
        cells.emplace_back(index.row(), index.column());
    std::sort(cells.begin(), cells.end());
    return cells;
}

// A negative row makes the anchor or current invalid and its column is ignored, so {-1, 0} means
// "none". Neither has to be among the cells; some tests put the anchor on an unselected row.
ModelSelection selectionOf(const Cells& cells, Cell anchor, Cell current)
{
    ModelSelection selection;
    for (const auto& [row, column] : cells)
        selection.add(ModelIndex(row, column));
    // Set after the cells are added, so the given anchor and current are the final ones whatever
    // adding an index does to them.
    selection.setAnchorAndCurrent(anchor.first < 0 ? ModelIndex::invalid() : ModelIndex(anchor.first, anchor.second),
                                  current.first < 0 ? ModelIndex::invalid()
                                                    : ModelIndex(current.first, current.second));
    return selection;
}

// Both ends are included: rowsInColumn(2, 4, 0) gives rows 2, 3 and 4. The list is already in the
// order sorted() produces, and it is empty when from is greater than to.
Cells rowsInColumn(int from, int to, int column)
{
    Cells cells;
    for (int row = from; row <= to; ++row)
        cells.emplace_back(row, column);
    return cells;
}

// ---------------------------------------------------------------------------------------------

TEST(GridPressTracker, ClickNeedsLeftPressAndReleaseOnTheSameCellWithNothingElseBetween)
{
    enum Kind { Press, RightPress, Move, Release };
    struct Step
    {
        // Steps give the column before the row, as the tracker's methods take them; Cell has the
        // opposite order.
        Kind kind;
        int column;
        int row;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool click;   // the last step's release
    };
    // Leaving the pressed cell cancels the click for good: in "dragged away and back" the release
    // is on the pressed cell and still does not count. A release also uses up its press, so the
    // second of two releases is no click.
    const Case cases[] = {
        {"same cell", {{Press, 1, 2}, {Release, 1, 2}}, true},
        {"moved within the cell", {{Press, 1, 2}, {Move, 1, 2}, {Release, 1, 2}}, true},
        {"released on another column", {{Press, 1, 2}, {Release, 2, 2}}, false},
        {"released on another row", {{Press, 1, 2}, {Release, 1, 3}}, false},
        {"dragged away and back", {{Press, 1, 2}, {Move, 2, 2}, {Move, 1, 2}, {Release, 1, 2}}, false},
        {"right button", {{RightPress, 1, 2}, {Release, 1, 2}}, false},
        {"no press", {{Release, 0, 0}}, false},
        {"second release", {{Press, 0, 0}, {Release, 0, 0}, {Release, 0, 0}}, false},
        {"new press replaces the old one", {{Press, 0, 0}, {Press, 3, 3}, {Release, 3, 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tracker for each case, so no press carries over from the one before.
        GridPressTracker tracker;
        bool click = false;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Press: tracker.press(step.column, step.row); break;
            // The third argument is the button. Button 1 never makes a click, even when pressed
            // and released on one cell; leaving the argument out means the left button.
            case RightPress: tracker.press(step.column, step.row, 1); break;
            case Move: tracker.moved(step.column, step.row); break;
            // Each release overwrites the result, so a case with two releases is judged by the
            // second.
            case Release: click = tracker.release(step.column, step.row); break;
            }
        }
        EXPECT_EQ(click, c.click);
        // After the last release the tracker is back to -1 in column, row and button, whether or
        // not it was a click and even if nothing had been pressed.
        EXPECT_EQ(tracker.column(), -1);
        EXPECT_EQ(tracker.row(), -1);
        EXPECT_EQ(tracker.button(), -1);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridResize, ArmsWithinTheZoneOfAResizableEntrysClosingLine)
{
    // Ends at 100, 150, 230; entry 1 may not be resized.
    GridAxisVariable axis;
    axis.setCount(3);
    const int sizes[] = {100, 50, 80};
    axis.setSizes(sizes, 3);
    axis.setLineWidth(1);
    axis.setResizable(0, true);
    // Entry 1 keeps its initial state, which is not resizable. That is why 147 and 149, just
    // before its end at 150, arm nothing.
    axis.setResizable(2, true);

    // The zone starts three pixels before an entry's end. For the end at 100, position 96 is
    // outside while 97 and 99 arm entry 0; for the end at 230, position 226 is outside and 227
    // arms entry 2. The value -1 means no entry is armed.
    const std::pair<int, int> cases[] = {
        // pos, armed entry
        {50, -1}, {96, -1}, {97, 0}, {99, 0}, {147, -1}, {149, -1}, {120, -1},
        {227, 2}, {229, 2}, {226, -1},
    };
    for (const auto& [pos, expected] : cases) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(resizeArmIndex(axis, pos), expected);
    }
}

// Rows of one size: the line closing entry i arms entry i, the first row's line included.
TEST(GridResize, FixedSizeRowsArmTheEntryTheirLineCloses)
{
    // The same table must hold for both widths: the line's width does not shift the zones here.
    for (const int lineWidth : {0, 1}) {
        SCOPED_TRACE(lineWidth);
        // No size is set, so the positions below depend on the axis starting out with 16-pixel
        // entries.
        GridAxisFixed axis;   // ends 16, 32, 48
        axis.setCount(3);
        axis.setLineWidth(lineWidth);
        // With one common size the flag applies to the whole axis: it is set for entry 0 alone,
        // yet 29 arms entry 1 and 45 arms entry 2.
        axis.setResizable(0, true);
        const std::pair<int, int> cases[] = {
            // pos, armed entry
            {8, -1}, {12, -1}, {13, 0}, {15, 0}, {16, -1}, {20, -1},
            {28, -1}, {29, 1}, {31, 1}, {45, 2}, {47, 2},
        };
        for (const auto& [pos, expected] : cases) {
            SCOPED_TRACE(pos);
            EXPECT_EQ(resizeArmIndex(axis, pos), expected);
        }
        // Position 15 armed entry 0 in the table above; clearing the flag is the sole change.
        axis.setResizable(0, false);
        EXPECT_EQ(resizeArmIndex(axis, 15), -1);
    }
}

TEST(GridResize, NeverArmsNearTheContentStart)
{
    // Tiny resizable entries put a line inside the zone of every position; the first line
    // width plus three pixels still never arm.
    GridAxisVariable axis;
    // The entries end at 3, 6, 9 and 12. Position 4 lies within three pixels of the end at 6, so
    // without the limit at the content start it would arm entry 1.
    axis.setCount(4);
    const int sizes[] = {3, 3, 3, 3};
    axis.setSizes(sizes, 4);
    axis.setLineWidth(2);
    for (int i = 0; i < 4; ++i)
        axis.setResizable(i, true);
    // With a line width of 2 the limit is 2 + 3 = 5, included. Negative positions, before the
    // content, must not arm either.
    for (int pos = -5; pos <= 5; ++pos) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(resizeArmIndex(axis, pos), -1);
    }
    // The first position past the limit. The check is that some entry arms, not which one.
    EXPECT_NE(resizeArmIndex(axis, 6), -1);
}

TEST(GridResize, DraggedSizeKeepsOnePixelThenTheMinimum)
{
    struct Case
    {
        int startSize, start, pos;
        float minimum;
        int expected;
    };
    // The size is startSize + pos - start, raised to at least one pixel and then to the minimum.
    // Position 350 gives 100 + 350 - 300 = 150; position 150 gives -50, which becomes 1. In the
    // last case the raw size is 10, and a minimum of 10.9 rounded up would have given 11.
    const Case cases[] = {
        {100, 300, 100, 10.0f, 10},   // dragged 200 px left of a 100-px entry
        {100, 300, 350, 10.0f, 150},
        {100, 300, 250, 10.0f, 50},
        {100, 300, 201, 0.0f, 1},
        {100, 300, 202, 0.0f, 2},
        {100, 300, 150, 0.0f, 1},     // negative width becomes one pixel
        {100, 300, 210, 10.9f, 10},   // the minimum is truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startSize << " " << c.start << " " << c.pos);
        EXPECT_EQ(resizedSize(c.startSize, c.start, c.pos, c.minimum), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridScrolling, ViewStartShowsTheCell)
{
    struct Case
    {
        const char* name;
        // cellPos, cellSize, viewSize, offset and lineWidth are pixels; viewStart and the result
        // are counted in scroll units. Where a case is scrolled the two agree, as offset 100 with
        // unit 10 and viewStart 10.
        int cellPos, cellSize, viewSize, offset, lineWidth, unit, viewStart;
        int expected;
    };
    // A visible cell returns viewStart unchanged. Past the far edge the view moves until the cell
    // and its line fit: 180 + 30 + 1 - 100 = 111, rounded up to 12 units of 10 so that the end is
    // not cut off. Before the near edge, or when the cell is larger than the view, the view goes
    // to the cell's start, rounded down: 35 becomes 3 units, 305 becomes 30. The line does not
    // count for visibility: 80 + 20 just fits in 100.
    const Case cases[] = {
        {"fully visible", 20, 20, 100, 0, 1, 1, 0, 0},
        {"fully visible scrolled", 120, 20, 100, 100, 1, 10, 10, 10},
        {"touching the far edge", 80, 20, 100, 0, 1, 1, 0, 0},
        {"past the far edge", 180, 30, 100, 0, 1, 1, 0, 111},
        {"past the far edge in units", 180, 30, 100, 0, 1, 10, 0, 12},
        {"before the near edge", 35, 20, 100, 50, 1, 10, 5, 3},
        {"before the near edge exact unit", 40, 20, 100, 50, 1, 10, 5, 4},
        {"wider than the view", 300, 500, 100, 0, 1, 1, 0, 300},
        {"wider than the view in units", 305, 500, 100, 0, 1, 10, 0, 30},
        {"wider, view inside it", 300, 500, 100, 350, 1, 1, 350, 300},
        {"zero unit taken as pixels", 180, 30, 100, 0, 0, 0, 0, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleViewStart(c.cellPos, c.cellSize, c.viewSize, c.offset, c.lineWidth, c.unit, c.viewStart),
                  c.expected);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridEditTriggers, PressStartsEditByTriggerSelectionAndLastDoubleClick)
{
    // Distance in x, distance in y, and time span. The limits themselves still count as near: 4
    // pixels off at time 10500 passes, while 5 pixels off or time 10501 fails.
    const DoubleClickLimits limits{4, 4, 500};
    const DoubleClickStamp last{wxPoint(100, 100), 10000};
    struct Case
    {
        const char* name;
        int triggers;
        bool wasSelected;
        wxPoint position;
        long long time;
        bool hasLast;
        bool expected;
    };
    // Trigger 0x08 needs both an already selected cell and a recent double click close by; a press
    // timed before that double click does not count. The default triggers start editing on a
    // selected cell with no double click at all, and the click triggers 0x20 and 0x40 have no
    // effect on a press.
    const Case cases[] = {
        {"default, unselected", EditTrigger::Default, false, wxPoint(0, 0), 0, false, false},
        {"default, selected", EditTrigger::Default, true, wxPoint(0, 0), 0, false, true},
        {"any press", EditTrigger::Press, false, wxPoint(0, 0), 0, false, true},
        {"near double click", 0x08, true, wxPoint(103, 97), 10300, true, true},
        {"at the distance", 0x08, true, wxPoint(104, 96), 10500, true, true},
        {"too far in x", 0x08, true, wxPoint(105, 100), 10100, true, false},
        {"too far in y", 0x08, true, wxPoint(100, 95), 10100, true, false},
        {"too late", 0x08, true, wxPoint(100, 100), 10501, true, false},
        {"before the double click", 0x08, true, wxPoint(100, 100), 9999, true, false},
        {"near but unselected", 0x08, false, wxPoint(100, 100), 10100, true, false},
        {"no double click yet", 0x08, true, wxPoint(100, 100), 10100, false, false},
        {"click triggers only", 0x20 | 0x40, true, wxPoint(0, 0), 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a value no double click has happened yet, which is different from one that is
        // too old or too far away.
        const std::optional<DoubleClickStamp> stamp = c.hasLast ? std::optional(last) : std::nullopt;
        EXPECT_EQ(pressStartsEdit(c.triggers, c.wasSelected, c.position, c.time, stamp, limits), c.expected);
    }
}

TEST(GridEditTriggers, ClicksAndDoubleClicks)
{
    struct Case
    {
        int triggers;
        std::size_t selected;
        bool wasSelected;
        bool expected;
    };
    // Trigger 0x20 accepts a click with none or one selected, whether or not the cell was selected
    // before. Trigger 0x40 also needs the cell to have been selected beforehand. With two or more
    // selected neither starts an edit.
    const Case clicks[] = {
        {0x20, 0, false, true}, {0x20, 1, false, true}, {0x20, 2, true, false},
        {0x40, 1, false, false}, {0x40, 1, true, true}, {0x40, 3, true, false},
        {EditTrigger::Default, 1, true, false},
    };
    for (const Case& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.triggers << " " << c.selected << " " << c.wasSelected);
        EXPECT_EQ(clickStartsEdit(c.triggers, c.selected, c.wasSelected), c.expected);
    }
    EXPECT_TRUE(doubleClickStartsEdit(EditTrigger::Default));
    EXPECT_TRUE(doubleClickStartsEdit(0x04));
    // 0xFB is the low eight bits without 0x04, so no other trigger among them may start an edit on
    // a double click.
    EXPECT_FALSE(doubleClickStartsEdit(0xFB));
}

TEST(GridDragDistance, MustExceedTheSummedSquares)
{
    const wxPoint from(10, 10);
    // The limit is 4 * 4 + 4 * 4 = 32 and the squared distance must be greater. A straight move
    // therefore needs 6 pixels (36), since 5 pixels give 25, although each limit is 4.
    const std::pair<wxPoint, bool> cases[] = {
        {wxPoint(10, 10), false}, {wxPoint(14, 14), false},   // 32: equal is not enough
        {wxPoint(15, 14), true}, {wxPoint(10, 16), true},     // 41, 36
        {wxPoint(6, 10), false}, {wxPoint(4, 10), true},      // 16, 36
    };
    for (const auto& [to, expected] : cases) {
        SCOPED_TRACE(testing::Message() << to.x << "," << to.y);
        EXPECT_EQ(beyondDragDistance(from, to, 4, 4), expected);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridPressSelection, ModesWithControlAndShift)
{
    const FlatModel model(10, 3);
    // Rows 1 and 3 of column 0 selected, anchor 1, current 3.
    const ModelSelection start = selectionOf({{1, 0}, {3, 0}}, {1, 0}, {3, 0});
    // The same cells and current but no anchor, for the cases where Shift has nothing to extend
    // from.
    const ModelSelection noAnchor = selectionOf({{1, 0}, {3, 0}}, {-1, 0}, {3, 0});
    struct Case
    {
        const char* name;
        int mode;
        bool control, shift, anchored;
        Cell pressed;
        Cells cells;
        Cell anchor, current;
    };
    const Cells rangeOneToFive = rowsInColumn(1, 5, 0);
    // Modes 1 and 2 leave the anchor at row 1 and ignore Control or Shift where tested; modes 3 to
    // 5 move it to the pressed cell unless Shift extends from it. Shift without an anchor acts as
    // a plain press. A range is a rectangle: from anchor (1, 0) to (0, 2) it covers rows 0 to 1
    // and columns 0 to 2, and in mode 4 row 3 drops out.
    const Case cases[] = {
        {"1 plain", 1, false, false, true, {5, 0}, {{5, 0}}, {1, 0}, {5, 0}},
        {"1 control", 1, true, false, true, {5, 0}, {{5, 0}}, {1, 0}, {5, 0}},
        {"1 shift", 1, false, true, true, {5, 0}, {{5, 0}}, {1, 0}, {5, 0}},
        {"2 plain adds", 2, false, false, true, {5, 0}, {{1, 0}, {3, 0}, {5, 0}}, {1, 0}, {5, 0}},
        {"2 plain removes", 2, false, false, true, {3, 0}, {{1, 0}}, {1, 0}, {3, 0}},
        {"2 shift", 2, false, true, true, {5, 0}, {{1, 0}, {3, 0}, {5, 0}}, {1, 0}, {5, 0}},
        {"3 plain", 3, false, false, true, {5, 0}, {{5, 0}}, {5, 0}, {5, 0}},
        {"3 control", 3, true, false, true, {5, 0}, {{5, 0}}, {5, 0}, {5, 0}},
        {"3 shift", 3, false, true, true, {5, 0}, rangeOneToFive, {1, 0}, {5, 0}},
        {"3 shift without anchor", 3, false, true, false, {5, 0}, {{5, 0}}, {5, 0}, {5, 0}},
        {"4 plain", 4, false, false, true, {5, 0}, {{5, 0}}, {5, 0}, {5, 0}},
        {"4 control adds", 4, true, false, true, {5, 0}, {{1, 0}, {3, 0}, {5, 0}}, {5, 0}, {5, 0}},
        {"4 control removes", 4, true, false, true, {3, 0}, {{1, 0}}, {3, 0}, {3, 0}},
        {"4 shift", 4, false, true, true, {5, 0}, rangeOneToFive, {1, 0}, {5, 0}},
        {"4 shift without anchor", 4, false, true, false, {5, 0}, {{5, 0}}, {5, 0}, {5, 0}},
        {"4 shift upwards", 4, false, true, true, {0, 2}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}},
         {1, 0}, {0, 2}},
        {"5 plain adds", 5, false, false, true, {5, 0}, {{1, 0}, {3, 0}, {5, 0}}, {5, 0}, {5, 0}},
        {"5 plain removes", 5, false, false, true, {1, 0}, {{3, 0}}, {1, 0}, {1, 0}},
        {"5 control", 5, true, false, true, {5, 0}, {{1, 0}, {3, 0}, {5, 0}}, {5, 0}, {5, 0}},
        {"5 shift adds the range", 5, false, true, true, {5, 0}, rangeOneToFive, {1, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelSelection result =
            pressSelection(c.anchored ? start : noAnchor, ModelIndex(c.pressed.first, c.pressed.second), c.mode,
                           SelectionUnit::Cells, c.control, c.shift, model);
        EXPECT_EQ(sorted(result), c.cells);
        EXPECT_EQ(result.anchor(), ModelIndex(c.anchor.first, c.anchor.second));
        // The current index is the pressed cell even when the press has just deselected it.
        EXPECT_EQ(result.current(), ModelIndex(c.current.first, c.current.second));
    }
}

TEST(GridPressSelection, ControlInRowsWhenSeveralTogglesWholeRowsAfterAWholeRow)
{
    const FlatModel model(10, 3);
    const ModelSelection wholeRow = selectionOf({{1, Whole}}, {1, Whole}, {1, Whole});
    const ModelSelection cells = selectionOf({{1, 0}}, {1, 0}, {1, 0});
    for (int mode : {4, 5}) {
        SCOPED_TRACE(mode);
        // The press is on column 1, but the selection holds a whole row, so the index added is row
        // 5 as a whole.
        EXPECT_EQ(sorted(pressSelection(wholeRow, ModelIndex(5, 1), mode, SelectionUnit::RowsWhenSeveral, true,
                                        false, model)),
                  (Cells{{1, Whole}, {5, Whole}}));
        // The pressed row's whole-row entry goes away again.
        EXPECT_EQ(sorted(pressSelection(wholeRow, ModelIndex(1, 2), mode, SelectionUnit::RowsWhenSeveral, true,
                                        false, model)),
                  Cells{});
        // After a plain cell the toggled index stays a cell; other units never widen it.
        EXPECT_EQ(sorted(pressSelection(cells, ModelIndex(5, 1), mode, SelectionUnit::RowsWhenSeveral, true,
                                        false, model)),
                  (Cells{{1, 0}, {5, 1}}));
        EXPECT_EQ(sorted(pressSelection(wholeRow, ModelIndex(5, 1), mode, SelectionUnit::Cells, true, false, model)),
                  (Cells{{1, Whole}, {5, 1}}));
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridDragSelection, ByModeFromTheAnchor)
{
    const FlatModel model(10, 3);
    const ModelSelection one = selectionOf({{2, 0}}, {2, 0}, {2, 0});
    // Passed by reference through a drag's calls: the function stores the selection the drag
    // started from here, and the caller has to keep it between moves.
    std::optional<ModelSelection> base;

    // No result means the selection stays as it is.
    EXPECT_FALSE(dragSelection(one, ModelIndex(2, 0), 3, base, model)) << "still on the anchor";
    // Mode 1 has no ranges: the single selected cell follows the pointer.
    EXPECT_EQ(sorted(*dragSelection(one, ModelIndex(5, 1), 1, base, model)), (Cells{{5, 1}}));
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        const std::optional<ModelSelection> result = dragSelection(one, ModelIndex(4, 0), mode, base, model);
        ASSERT_TRUE(result);
        EXPECT_EQ(sorted(*result), rowsInColumn(2, 4, 0));
        EXPECT_EQ(result->anchor(), ModelIndex(2, 0));
        EXPECT_EQ(result->current(), ModelIndex(4, 0));
    }
    EXPECT_FALSE(base) << "only modes 4 and 5 keep a base";
}

TEST(GridDragSelection, ExtendedModesGrowAndShrinkAgainstTheBase)
{
    const FlatModel model(10, 1);
    // Row 8 selected earlier, row 2 added with Control: the drag adds to both.
    ModelSelection selection = selectionOf({{8, 0}, {2, 0}}, {2, 0}, {2, 0});
    std::optional<ModelSelection> base;
    // The anchor, row 2, is selected, so the drag selects rows 2 to 5. The base is still empty, so
    // this first call fills it with the selection as it was before the drag.
    std::optional<ModelSelection> result = dragSelection(selection, ModelIndex(5, 0), 4, base, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), (Cells{{2, 0}, {3, 0}, {4, 0}, {5, 0}, {8, 0}}));
    ASSERT_TRUE(base);
    EXPECT_EQ(sorted(*base), (Cells{{2, 0}, {8, 0}}));

    // Moving back drops the rows passed over again: the range is laid over the base, not
    // over the grown selection.
    result = dragSelection(*result, ModelIndex(3, 0), 4, base, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), (Cells{{2, 0}, {3, 0}, {8, 0}}));

    // Row 2 toggled off with Control: the drag deselects from it.
    selection = selectionOf(rowsInColumn(3, 7, 0), {2, 0}, {2, 0});
    // A new drag must start with an empty base, otherwise the range would be laid over rows 2 and
    // 8 from the previous drag.
    base.reset();
    // The anchor, row 2, is not selected, so rows 2 to 4 are taken out of 3 to 7, leaving 5 to 7.
    result = dragSelection(selection, ModelIndex(4, 0), 5, base, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), (Cells{{5, 0}, {6, 0}, {7, 0}}));
}

// ---------------------------------------------------------------------------------------------

TEST(GridCursor, MovesTheSelectionInsideTheModel)
{
    const FlatModel model(10, 3);
    struct Case
    {
        const char* name;
        Cells cells;
        Cell current;
        int dx, dy;
        bool fromCurrent;
        std::optional<Cells> expected;
    };
    // An empty selection starts in column 0, on the first row for down and on the last row for the
    // other directions. Otherwise the move is refused as a whole if one cell would leave the
    // model: with rows 2 and 9 selected, down fails because of row 9. When moving from the current
    // cell, that cell alone has to fit and the others are dropped; without a current cell the
    // first selected one is used.
    const Case cases[] = {
        {"empty, down", {}, {-1, 0}, 0, 1, false, Cells{{0, 0}}},
        {"empty, up", {}, {-1, 0}, 0, -1, false, Cells{{9, 0}}},
        {"empty, right", {}, {-1, 0}, 1, 0, false, Cells{{9, 0}}},
        {"empty, left", {}, {-1, 0}, -1, 0, false, Cells{{9, 0}}},
        {"two cells down", {{3, 1}, {4, 1}}, {4, 1}, 0, 1, false, Cells{{4, 1}, {5, 1}}},
        {"two cells right", {{3, 1}, {4, 1}}, {4, 1}, 1, 0, false, Cells{{3, 2}, {4, 2}}},
        {"last row down", {{9, 1}}, {9, 1}, 0, 1, false, std::nullopt},
        {"one of two leaves", {{2, 1}, {9, 1}}, {2, 1}, 0, 1, false, std::nullopt},
        {"first column left", {{4, 0}}, {4, 0}, -1, 0, false, std::nullopt},
        {"last column right", {{4, 2}}, {4, 2}, 1, 0, false, std::nullopt},
        {"from current", {{3, 1}, {5, 1}}, {5, 1}, 0, 1, true, Cells{{6, 1}}},
        {"from first without current", {{3, 1}, {5, 1}}, {-1, 0}, 0, -1, true, Cells{{2, 1}}},
        {"from current only it must fit", {{9, 1}, {2, 1}}, {2, 1}, 0, 1, true, Cells{{3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelSelection selection = selectionOf(c.cells, c.current, c.current);
        const std::optional<ModelSelection> result = movedSelection(selection, c.dx, c.dy, c.fromCurrent, model);
        // Asserted so that the comparison below does not dereference an expected value that is
        // absent.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(sorted(*result), *c.expected);
        }
    }
    EXPECT_FALSE(movedSelection(ModelSelection(), 0, 1, false, FlatModel(0, 3))) << "no rows to select";
}

TEST(GridCursor, ExtendsFromTheAnchor)
{
    const FlatModel model(10, 2);
    // Anchor row 2, current row 3.
    const ModelSelection selection = selectionOf({{2, 0}, {3, 0}}, {2, 0}, {3, 0});
    // The current index moves, the anchor stays, and the range between them replaces the
    // selection: current 3 goes to 4, giving rows 2 to 4.
    std::optional<ModelSelection> result = extendedSelection(selection, 0, 1, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), rowsInColumn(2, 4, 0));
    EXPECT_EQ(result->anchor(), ModelIndex(2, 0));
    EXPECT_EQ(result->current(), ModelIndex(4, 0));

    // Current 3 - 3 = 0 crosses the anchor, so the range is rows 0 to 2 and row 3 is no longer
    // selected.
    result = extendedSelection(selection, 0, -3, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), rowsInColumn(0, 2, 0));

    // Moving sideways widens the range to a block: rows 2 to 3 by columns 0 to 1.
    result = extendedSelection(selection, 1, 0, model);
    ASSERT_TRUE(result);
    EXPECT_EQ(sorted(*result), (Cells{{2, 0}, {2, 1}, {3, 0}, {3, 1}}));

    const ModelSelection atEnd = selectionOf({{8, 0}, {9, 0}}, {8, 0}, {9, 0});
    EXPECT_FALSE(extendedSelection(atEnd, 0, 1, model)) << "the last row stays the last";
    // Column -1 is outside the model, so there is no result; neither is there one for an empty
    // selection, which has no anchor to extend from.
    EXPECT_FALSE(extendedSelection(selection, -1, 0, model));
    EXPECT_FALSE(extendedSelection(ModelSelection(), 0, 1, model));
}

TEST(GridCursor, HomeAndEndInTheFirstSelectedColumn)
{
    const FlatModel model(10, 3);
    // The first cell supplies both row 3 and column 1; the current index at (6, 2) has no
    // influence on the results below.
    const ModelSelection selection = selectionOf({{3, 1}, {6, 2}}, {3, 1}, {6, 2});
    struct Case
    {
        const char* name;
        const ModelSelection* selection;
        bool toEnd, shift;
        const Model* model;
        Cells expected;
    };
    const ModelSelection empty;
    // Shift selects from the first cell's row to the end asked for, both included, and drops the
    // other cells. With nothing selected, even Shift gives a single cell in column 0. A null model
    // is accepted for a range.
    const Case cases[] = {
        {"shift end", &selection, true, true, &model, rowsInColumn(3, 9, 1)},
        {"shift home", &selection, false, true, &model, rowsInColumn(0, 3, 1)},
        {"end", &selection, true, false, &model, {{9, 1}}},
        {"home", &selection, false, false, &model, {{0, 1}}},
        {"end, empty", &empty, true, true, &model, {{9, 0}}},
        {"shift end without a model", &selection, true, true, nullptr, rowsInColumn(3, 9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row count is passed separately and must match the model's 10 rows; it is what places
        // the end at row 9 when the model is null.
        EXPECT_EQ(sorted(homeEndSelection(*c.selection, c.toEnd, c.shift, 10, c.model)), c.expected);
    }
}

} // namespace
