// Header grids beside a model-bound grid: where the header panel sits, the coupled scrolling in
// both directions, resizing from either grid, a growing header row, a model change, the
// adapter's lifetime, and screenshots in both themes.
#include "gui/grid/kelm_gui_wx_gridheader.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kelm::GuardedPtr;
using kelm::ModelIndex;
using kelm::String;
using kelm::gui::wx::AbstractGrid;
using kelm::gui::wx::GenericGridAxisGridAdapter;
using kelm::gui::wx::GridAxisGridAdapter;
using kelm::gui::wx::GridHeader;
using kelm::gui::wx::ModelGrid;

// Rows with row header texts, columns with titles, cells named by row and column.
class TitledModel : public kelm::Model
{
public:
    TitledModel(int rows, std::vector<String> titles) : m_rows(rows), m_titles(std::move(titles)) {}

    using Model::rowCount;
    // Only the invalid root index has rows, which keeps the model a flat table.
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return static_cast<int>(m_titles.size()); }
    String columnTitle(int column, const ModelIndex& /*parent*/) const override
    {
        return column >= 0 && column < columnCount(ModelIndex::invalid()) ? m_titles[column] : String();
    }
    String rowHeaderText(int row, const ModelIndex& /*parent*/) const override
    {
        // Counts from one, so row 4 carries the text "5".
        return String::Format(L"%d", row + 1);
    }
    String displayText(const ModelIndex& index, int /*role*/) const override
    {
        return cellTexts ? cellTexts(index.row(), index.column())
                         : String::Format(L"r%d c%d", index.row(), index.column());
    }

    // Optional replacement for the cell texts. While it is empty, displayText names the cell by
    // its row and column, such as "r0 c2".
    std::function<String(int, int)> cellTexts;

private:
    int m_rows;
    std::vector<String> m_titles;
};

std::vector<String> titles(int count)
{
    std::vector<String> out;
    for (int c = 0; c < count; ++c)
        out.push_back(String::Format(L"Col %d", c));
    return out;
}

// Turns the two output parameters into one point in pixels, so that a test compares both
// directions at once and notices a movement in the one that should stand still.
wxPoint scrollOffsetOf(AbstractGrid& grid)
{
    int x = 0, y = 0;
    grid.scrollOffset(&x, &y);
    return {x, y};
}

// A mouse event on a grid's viewport at viewport position p, handled as the viewport does.
void sendMouse(AbstractGrid& grid, wxEventType type, wxPoint p, bool leftHeld = false)
{
    // The event goes straight to the grid's handler instead of through the event queue, so its
    // effect is there when the call returns. A press counts as having the left button down by
    // itself; a motion needs leftHeld to be a drag rather than mere hovering.
    wxMouseEvent e(type);
    e.m_x = p.x;
    e.m_y = p.y;
    e.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
    e.SetEventObject(grid.viewport());
    grid.onViewportMouse(e);
}

// Presses at a divider, drags by delta and releases; false when the pointer armed no resize.
bool dragDivider(AbstractGrid& grid, wxPoint at, wxPoint delta)
{
    // The hovering motion comes first because it is what arms the resize. Without an armed column
    // or row the press would be an ordinary click, so the function stops before sending it.
    sendMouse(grid, wxEVT_MOTION, at);
    if (!grid.columnResizeArmed() && !grid.rowResizeArmed())
        return false;
    sendMouse(grid, wxEVT_LEFT_DOWN, at);
    sendMouse(grid, wxEVT_MOTION, at + delta, true);
    sendMouse(grid, wxEVT_LEFT_UP, at + delta);
    return true;
}

// A wheel event as the windowing layer delivers it to the window under the pointer.
void sendWheel(wxWindow* window, int rotation, wxMouseWheelAxis axis)
{
    // One notch is a rotation of 120 and scrolls three units per action. On a header with units of
    // 16 pixels that moves 48 pixels. Unlike the mouse helper this goes through the window's event
    // handler chain, since the routing to the grid is part of what is tested.
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.SetEventObject(window);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.m_wheelAxis = axis;
    window->GetEventHandler()->ProcessEvent(event);
}

// A shown frame with a main grid of 30 rows and six columns. Header grids are not made here, so
// each test decides which ones exist and when.
class GridHeaderTest : public ::testing::Test
{
protected:
    GridHeaderTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Header", wxPoint(40, 40), wxSize(700, 500)))
    {
        grid = new ModelGrid(frame.get());
        frame->Show();
        // Six columns of 100 pixels are 600 wide in a client area of 320, and 30 rows do not fit
        // into 200, so there is room to scroll in both directions.
        grid->SetClientSize(wxSize(320, 200));
        grid->setModel(&model);
        for (int c = 0; c < 6; ++c)
            grid->setColWidth(c, 100);
        testsupport::runPendingEvents();
    }

    GridAxisGridAdapter* columnHeader() { return header(wxHORIZONTAL); }
    GridAxisGridAdapter* rowHeader() { return header(wxVERTICAL); }
    // The header grid's windows exist once the frame has shown them: a press may capture.
    GridAxisGridAdapter* header(int orientation)
    {
        // Makes a header grid for one direction and waits until its viewport has a native window.
        // A timeout fails the expectation but still returns the adapter, and the pending events
        // are run so that the first layout is done.
        GridAxisGridAdapter* const adapter = grid->createGridWithHeader(orientation);
        wxWindow* const viewport = adapter->headerGrid()->viewport();
        EXPECT_TRUE(testsupport::runEventLoopUntil([viewport] { return viewport->GTKGetDrawingWindow() != nullptr; }));
        testsupport::runPendingEvents();
        return adapter;
    }

    // Declared before the frame so that it is destroyed after it, once the grids that read from it
    // are gone.
    TitledModel model{30, titles(6)};
    testgui::Owned<wxFrame> frame;
    // Owned by the frame as a child window.
    ModelGrid* grid = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Placement

TEST_F(GridHeaderTest, ColumnHeaderGridShowsTheTitlesAboveTheCells)
{
    // The windows are nested: the panel is a child of the main grid, and the header grid is a
    // child of the panel. The panel clips the header grid, which is why their rectangles differ
    // further down.
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();
    wxWindow* const panel = adapter->window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->GetParent(), grid);
    EXPECT_EQ(header.GetParent(), panel);
    EXPECT_EQ(grid->columnHeader(), adapter);
    EXPECT_EQ(adapter->orientation(), wxHORIZONTAL);

    ASSERT_EQ(adapter->itemCount(), 6);
    EXPECT_EQ(header.rowAxis().count(), 1);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(header.cellText(0, c), String::Format(L"Col %d", c));
        EXPECT_EQ(header.colAxis().size(c), 100.0f) << c;
    }

    // The panel is the header row high and spans the cell area; the cells start below it.
    const int rowHeight = header.rowAxis().total();
    // The height comes from the size the main grid would give a new row, not from the rows it
    // already has.
    EXPECT_EQ(rowHeight, static_cast<int>(grid->rowAxis().sizeHint()));
    const wxRect area = grid->cellAreaRect();
    EXPECT_EQ(panel->GetRect(), wxRect(0, 0, area.width, rowHeight));
    EXPECT_EQ(adapter->headerSize(), panel->GetSize());
    EXPECT_EQ(area.y, rowHeight);
    EXPECT_EQ(grid->viewportRect(), area);
    // The header grid reaches a scroll bar's thickness below the panel, so none is seen.
    const int bar = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, panel), 0);
    EXPECT_EQ(header.GetRect(), wxRect(0, 0, area.width, rowHeight + bar));
    EXPECT_EQ(header.scrollBar(wxHORIZONTAL), nullptr);
    EXPECT_EQ(header.scrollBar(wxVERTICAL), nullptr);
}

TEST_F(GridHeaderTest, RowHeaderGridShowsTheRowTextsLeftOfTheCells)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    AbstractGrid& header = *adapter->headerGrid();
    EXPECT_EQ(grid->rowHeader(), adapter);
    ASSERT_EQ(adapter->itemCount(), 30);
    EXPECT_EQ(header.colAxis().count(), 1);
    // The texts come from rowHeaderText of the main grid's model, reached through the header's own
    // model in its single column.
    EXPECT_EQ(header.cellText(4, 0), String(L"5"));
    EXPECT_EQ(header.rowAxis().size(0), grid->rowAxis().size(0));

    // As wide as a new column of the main grid; the cells start to its right.
    const int width = static_cast<int>(grid->colAxis().sizeHint());
    EXPECT_EQ(header.colAxis().total(), width);
    const wxRect area = grid->cellAreaRect();
    EXPECT_EQ(area.x, width);
    // The panel starts at the top of the cell area rather than of the grid, so it lines up with
    // the rows even when something stands above them.
    EXPECT_EQ(adapter->window()->GetRect(), wxRect(0, area.y, width, area.height));
    EXPECT_EQ(grid->viewportRect(), area);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

TEST_F(GridHeaderTest, MainGridScrollingMovesTheColumnHeaderInItsWholeUnits)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();
    int headerUnit = 0, unused = 0;
    header.GetScrollPixelsPerUnit(&headerUnit, &unused);
    ASSERT_EQ(headerUnit, 16);
    int rowUnit = 0;
    grid->GetScrollPixelsPerUnit(&unused, &rowUnit);
    // The main grid now scrolls in steps of 10 while the header keeps 16, so the two cannot always
    // meet on the same pixel. The row unit read before is passed on unchanged.
    grid->SetScrollRate(10, rowUnit);

    const struct
    {
        int units, mainPixels, headerPixels;
    } cases[] = {{5, 50, 48}, {8, 80, 80}, {13, 130, 128}, {1, 10, 0}, {0, 0, 0}};
    // The header takes the last whole unit at or before the main position: 50 / 16 is 3.125, so 3
    // * 16 = 48, while 80 is exactly five units. At 10 pixels it stays at 0. The steps go forward
    // and back again, so no result depends on moving in one direction.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        grid->Scroll(c.units, -1);
        testsupport::runPendingEvents();
        EXPECT_EQ(scrollOffsetOf(header), wxPoint(c.headerPixels, 0));
        // The header's own scroll report never moves the main grid back to its position.
        EXPECT_EQ(scrollOffsetOf(*grid).x, c.mainPixels);
        EXPECT_FALSE(adapter->scrolling());
    }
}

TEST_F(GridHeaderTest, ColumnHeaderWheelScrollsTheMainGridSideways)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();
    // An argument of -1 leaves that direction as it is. The grid is first moved down, so that a
    // sideways wheel which also disturbed the vertical position would be noticed.
    grid->Scroll(-1, 4);
    const int top = scrollOffsetOf(*grid).y;
    ASSERT_GT(top, 0);

    sendWheel(header.viewport(), 120, wxMOUSE_WHEEL_HORIZONTAL);
    testsupport::runPendingEvents();
    // One notch is three units of 16 pixels. Here the header moves first and the main grid follows
    // to the same 48, the reverse of the test before.
    EXPECT_EQ(scrollOffsetOf(header), wxPoint(48, 0));
    EXPECT_EQ(scrollOffsetOf(*grid), wxPoint(48, top));

    sendWheel(header.viewport(), -120, wxMOUSE_WHEEL_HORIZONTAL);
    testsupport::runPendingEvents();
    EXPECT_EQ(scrollOffsetOf(*grid), wxPoint(0, top));
    EXPECT_EQ(scrollOffsetOf(header), wxPoint(0, 0));
}

TEST_F(GridHeaderTest, RowHeaderFollowsVerticalScrollingBothWays)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    AbstractGrid& header = *adapter->headerGrid();
    // The vertical scroll unit is one row, so a position in units times this height gives the
    // offset in pixels.
    const int row = static_cast<int>(grid->rowAxis().size(0));

    grid->Scroll(-1, 5);
    testsupport::runPendingEvents();
    EXPECT_EQ(scrollOffsetOf(header), wxPoint(0, 5 * row));

    // The main grid goes 2 * 16 = 32 pixels to the right first. A notch down then adds three rows
    // to the five already scrolled, which makes eight, and the 32 must remain because a row header
    // controls only the vertical direction.
    grid->Scroll(2, -1);
    sendWheel(header.viewport(), -120, wxMOUSE_WHEEL_VERTICAL);
    testsupport::runPendingEvents();
    EXPECT_EQ(scrollOffsetOf(header), wxPoint(0, 8 * row));
    EXPECT_EQ(scrollOffsetOf(*grid), wxPoint(32, 8 * row));
}

// ---------------------------------------------------------------------------------------------
// Sizes

TEST_F(GridHeaderTest, DraggingAHeaderDividerResizesTheMainColumn)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();
    // The column is made resizable on the header's axis, since that is the grid the pointer works
    // on.
    header.colAxis().setResizable(1, true);
    const int y = header.rowAxis().total() / 2;

    // Column 1 ends at x = 200, and the press 2 pixels before that still grabs its divider.
    // Dragging by 30 makes it 130 in both grids, and the next column is shifted, not narrowed.
    ASSERT_TRUE(dragDivider(header, wxPoint(198, y), wxPoint(30, 0)));
    EXPECT_EQ(header.colAxis().size(1), 130.0f);
    EXPECT_EQ(grid->colAxis().size(1), 130.0f);
    EXPECT_EQ(grid->colAxis().size(2), 100.0f);

    // A header scrolled along with the cells: the divider is where the header shows it.
    grid->Scroll(3, -1);
    testsupport::runPendingEvents();
    // The column now ends at 230, so the same grip is at 228, and 48 scrolled pixels bring it to
    // 180 in the viewport. Dragging by -50 turns 130 into 80. The scroll position must not jump
    // because of the change.
    ASSERT_TRUE(dragDivider(header, wxPoint(228 - 48, y), wxPoint(-50, 0)));
    EXPECT_EQ(grid->colAxis().size(1), 80.0f);
    EXPECT_EQ(header.colAxis().size(1), 80.0f);
    EXPECT_EQ(scrollOffsetOf(*grid).x, 48);
}

TEST_F(GridHeaderTest, DraggingARowHeaderDividerResizesTheMainRows)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    AbstractGrid& header = *adapter->headerGrid();
    header.rowAxis().setResizable(0, true);
    const int row = static_cast<int>(header.rowAxis().size(0));

    // The line under the first row resizes the first row, in the header and in the cells.
    std::vector<std::pair<int, int>> reported;
    // Collects the reports of the main grid: a drag in the header has to be announced there as if
    // its own row had been resized.
    grid->rowResized.connect([&](int index, int height) { reported.emplace_back(index, height); });
    ASSERT_TRUE(dragDivider(header, wxPoint(40, row - 2), wxPoint(0, 12)));
    EXPECT_EQ(header.resizeIndex(), 0);
    EXPECT_EQ(grid->rowAxis().size(0), static_cast<float>(row + 12));
    EXPECT_EQ(header.rowAxis().size(0), static_cast<float>(row + 12));
    // Must be an assertion, because front() on an empty vector is undefined.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), std::make_pair(0, row + 12));
}

// The main grid's rows scroll in units of their height when it is set as one: the row header
// takes the new height and stays in line with its rows, also after a row line was dragged.
TEST_F(GridHeaderTest, RowHeaderStaysInLineWithTheMainRows)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    AbstractGrid& header = *adapter->headerGrid();
    grid->setRowHeight(26);
    EXPECT_EQ(header.rowAxis().size(0), 26.0f);
    EXPECT_EQ(header.rowAxis().size(29), 26.0f);
    // With rows of 26 the scroll unit has to be 26 as well, so 5 units are 130 pixels. If the
    // header kept its former unit, the two would drift further apart with every row.
    for (const int units : {1, 5, 20, 0}) {
        SCOPED_TRACE(units);
        grid->Scroll(-1, units);
        testsupport::runPendingEvents();
        EXPECT_EQ(scrollOffsetOf(*grid).y, units * 26);
        EXPECT_EQ(scrollOffsetOf(header).y, scrollOffsetOf(*grid).y);
    }

    grid->setRowHeightAt(0, 33);
    EXPECT_EQ(header.rowAxis().size(0), 33.0f);
    grid->Scroll(-1, 7);
    testsupport::runPendingEvents();
    // After a single row line was moved the exact offset is no longer assumed, only that the grid
    // did scroll and that both offsets agree. Without the first check, two grids stuck at 0 would
    // pass.
    EXPECT_GT(scrollOffsetOf(*grid).y, 0);
    EXPECT_EQ(scrollOffsetOf(header).y, scrollOffsetOf(*grid).y);
}

TEST_F(GridHeaderTest, MainColumnWidthsReachTheHeaderWithoutComingBack)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();

    // A width is cut to whole pixels, 80.6 to 80, and raised to the least width, 3 to 10. Both
    // grids must show the corrected number.
    const struct
    {
        int column;
        float width, mainWants;
        int headerWants;
    } cases[] = {
        {2, 150.0f, 150.0f, 150},
        {3, 80.6f, 80.0f, 80},
        {0, 3.0f, 10.0f, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        grid->setColWidth(c.column, c.width);
        testsupport::runPendingEvents();
        EXPECT_FLOAT_EQ(grid->colAxis().size(c.column), c.mainWants);
        EXPECT_EQ(static_cast<int>(header.colAxis().size(c.column)), c.headerWants);
    }
}

// Columns sharing the visible width have fractional sizes; the header hears whole pixels and
// must not hand those back as resizes.
TEST_F(GridHeaderTest, SharedWidthColumnsKeepTheirSharesUnderAHeader)
{
    auto* const shared = new kelm::gui::wx::ModelGridAuto(frame.get());
    shared->SetSize(0, 0, 400, 200);
    shared->setModel(&model);
    testsupport::runPendingEvents();
    std::vector<float> before;
    for (int c = 0; c < 6; ++c)
        before.push_back(shared->colAxis().size(c));
    // Six columns over about 400 pixels get some 66.67 each. Were the share a whole number, a
    // width sent back by the header would be no different from the original and the test would
    // prove nothing.
    ASSERT_NE(before[0], static_cast<float>(static_cast<int>(before[0])));

    GridAxisGridAdapter* const adapter = shared->createGridWithHeader(wxHORIZONTAL);
    testsupport::runPendingEvents();
    for (int c = 0; c < 6; ++c) {
        EXPECT_FLOAT_EQ(shared->colAxis().size(c), before[c]) << c;
        // The header is compared by its whole part only, while the main grid must keep its
        // fractions exactly as they were before the header existed.
        EXPECT_EQ(static_cast<int>(adapter->headerGrid()->colAxis().size(c)), static_cast<int>(before[c])) << c;
    }
    shared->Destroy();
}

TEST_F(GridHeaderTest, GrowingHeaderRowMakesThePanelTallerAndMovesTheCellsDown)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    AbstractGrid& header = *adapter->headerGrid();
    const int before = adapter->headerSize().y;

    // The change starts in the header grid. From there the adapter has to enlarge the panel, and
    // the main grid has to move its cells and its viewport down by the same 14 pixels.
    header.setRowHeightAt(0, static_cast<float>(before + 14));
    EXPECT_EQ(adapter->headerSize().y, before + 14);
    EXPECT_EQ(grid->cellAreaRect().y, before + 14);
    EXPECT_EQ(grid->viewportRect().y, before + 14);
    // The metric is -1 where the platform does not report one; the lower bound of 0 keeps that
    // from shortening the expected height.
    const int bar = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, adapter->window()), 0);
    EXPECT_EQ(header.GetSize().y, before + 14 + bar);
}

TEST_F(GridHeaderTest, UniformSizesResetEveryHeaderEntry)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    AbstractGrid& header = *adapter->headerGrid();
    adapter->setUniformItemSize(22.0);
    EXPECT_EQ(header.rowAxis().size(7), 22.0f);
    EXPECT_EQ(adapter->headerSize().x, header.colAxis().total());

    // The main grid's rows share one size: a row resized there resizes every header row.
    grid->setRowHeightAt(0, 26);
    EXPECT_EQ(header.rowAxis().size(0), 26.0f);
    EXPECT_EQ(header.rowAxis().size(29), 26.0f);
    // The size is set on the axis itself, not through the grid, so syncRowHeader is called to
    // carry it over to the header.
    grid->rowAxis().resetSizes(18);
    grid->syncRowHeader();
    EXPECT_EQ(header.rowAxis().size(29), 18.0f);
}

// ---------------------------------------------------------------------------------------------
// Models and lifetime

TEST_F(GridHeaderTest, NewModelGivesTheSameAdapterNewTitles)
{
    GridAxisGridAdapter* const adapter = columnHeader();
    TitledModel other(3, {L"Name", L"Value", L"Unit"});
    grid->setModel(&other);
    testsupport::runPendingEvents();
    EXPECT_EQ(grid->columnHeader(), adapter);
    ASSERT_EQ(adapter->itemCount(), 3);
    EXPECT_EQ(adapter->headerGrid()->cellText(0, 1), String(L"Value"));
    EXPECT_EQ(adapter->headerGrid()->colAxis().size(2), grid->colAxis().size(2));
    EXPECT_EQ(&adapter->headerModel(), adapter->headerGrid()->model());

    // Besides testing the empty header, this detaches the grid from the local model before that
    // goes out of scope.
    grid->setModel(nullptr);
    testsupport::runPendingEvents();
    EXPECT_EQ(adapter->headerGrid()->cellText(0, 0), String());
}

TEST_F(GridHeaderTest, GenericAdapterKeepsItsOwnModel)
{
    auto* const headerGrid = new ModelGrid(grid, wxBORDER_THEME);
    TitledModel own(1, titles(6));
    // Gives letters instead of titles: column 2 reads "C". That text appears nowhere in the main
    // model, so it shows which model the header grid is using.
    own.cellTexts = [](int, int column) { return String(static_cast<wchar_t>(L'A' + column)); };
    headerGrid->setModel(&own);
    auto* const adapter = new GenericGridAxisGridAdapter(grid, headerGrid, wxHORIZONTAL);
    // The adapter made by hand is registered with the main grid here; createGridWithHeader needs
    // no such step from the tests that use it.
    grid->setColumnHeader(GuardedPtr<GridHeader>(adapter));
    testsupport::runPendingEvents();
    // Handing the main model to this adapter must not replace the header grid's own one. The
    // widths still follow the main grid, so only the contents are separate.
    adapter->setModel(&model);
    EXPECT_EQ(headerGrid->cellText(0, 2), String(L"C"));
    EXPECT_EQ(headerGrid->colAxis().size(2), 100.0f);
    EXPECT_EQ(grid->cellAreaRect().y, adapter->headerSize().y);
}

// A header made again replaces the first one whole: adapter, panel and header grid go, and the
// model reaches only the new one.
TEST_F(GridHeaderTest, ASecondHeaderGridReplacesTheFirst)
{
    GridAxisGridAdapter* const first = columnHeader();
    // Guarded pointers and weak references turn null when their object is deleted, without keeping
    // it alive. They let the test ask about the old objects after they are gone, which the plain
    // pointer would not allow.
    const GuardedPtr<GridHeader> firstAlive(first);
    const wxWeakRef<wxWindow> firstPanel(first->window());
    const wxWeakRef<wxWindow> firstGrid(first->headerGrid());
    const GuardedPtr<kelm::Model> firstProxy(&first->headerModel());

    GridAxisGridAdapter* const second = columnHeader();
    EXPECT_FALSE(firstAlive);
    EXPECT_FALSE(firstPanel);
    EXPECT_FALSE(firstGrid);
    EXPECT_FALSE(firstProxy);
    EXPECT_EQ(grid->columnHeader(), second);
    EXPECT_EQ(grid->cellAreaRect().y, second->headerSize().y);

    TitledModel other(3, {L"Name", L"Value", L"Unit"});
    grid->setModel(&other);
    testsupport::runPendingEvents();
    EXPECT_EQ(second->headerGrid()->cellText(0, 2), String(L"Unit"));
    grid->setModel(nullptr);
}

// An adapter deleted before its grid takes its windows along; the grid shows no header then.
TEST_F(GridHeaderTest, DeletingAnAdapterRemovesItsPanel)
{
    GridAxisGridAdapter* const adapter = rowHeader();
    const wxWeakRef<wxWindow> panel(adapter->window());
    const wxWeakRef<wxWindow> headerGrid(adapter->headerGrid());
    delete adapter;
    EXPECT_FALSE(panel);
    EXPECT_FALSE(headerGrid);
    EXPECT_EQ(grid->rowHeader(), nullptr);
    // The layout is done again explicitly, and the cells must then start at x = 0, with no space
    // kept for the header that was deleted.
    grid->relayoutAll();
    EXPECT_EQ(grid->cellAreaRect().x, 0);
}

TEST_F(GridHeaderTest, DestroyingTheMainGridDeletesTheAdapters)
{
    const GuardedPtr<GridHeader> columns(columnHeader());
    const GuardedPtr<GridHeader> rows(rowHeader());
    kelm::ModelProxyHeader* const proxy = &static_cast<GridAxisGridAdapter*>(columns.get())->headerModel();
    const GuardedPtr<kelm::Model> proxyAlive(proxy);
    // All three must be alive at this point, or the checks after the destruction would pass
    // without having shown anything.
    ASSERT_TRUE(columns && rows && proxyAlive);
    grid->Destroy();
    // A child window is deleted at once by Destroy, so the fixture's pointer is cleared to keep it
    // from dangling.
    grid = nullptr;
    EXPECT_FALSE(columns);
    EXPECT_FALSE(rows);
    EXPECT_FALSE(proxyAlive);
    // The model lives on and still emits into nothing.
    model.emitReset();
}

// ---------------------------------------------------------------------------------------------
// Screenshots for people, in both themes; nothing here compares pixels.

ModelGrid* channelGrid(wxWindow* parent, TitledModel& model, bool rowHeader)
{
    auto* const grid = new ModelGrid(parent);
    grid->setGridLineWidth(1);
    grid->setAlternateRows(true);
    grid->setModel(&model);
    const int widths[] = {150, 80, 60, 90};
    for (int c = 0; c < 4; ++c)
        grid->setColWidth(c, static_cast<float>(widths[c]));
    grid->createGridWithHeader(wxHORIZONTAL);
    if (rowHeader) {
        // A row header is made as wide as a new column of the main grid, so the default is lowered
        // before it is created. The four columns have their own widths by then.
        grid->setDefaultColWidth(36);
        grid->createGridWithHeader(wxVERTICAL);
    }
    return grid;
}

void shoot(bool dark)
{
    // Colours and theme are set before the frame exists, so that its windows are built with them,
    // and are restored only after the frame has been destroyed.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    static const wchar_t* const names[] = {L"Engine speed", L"Oil pressure", L"Coolant temperature", L"Throttle",
                                           L"Gear", L"Lambda", L"Battery", L"Fuel level", L"Boost"};
    static const wchar_t* const units[] = {L"rpm", L"bar", L"\u00b0C", L"%", L"", L"\u03bb", L"V", L"l", L"bar"};
    // The model stands before the frame for the same reason as in the fixture: the grids are gone
    // before it is.
    TitledModel model(9, {L"Channel", L"Value", L"Unit", L"Source"});
    // The return type is spelled out because the branches return character pointers as well as
    // strings, which a lambda cannot deduce to one type.
    model.cellTexts = [](int row, int column) -> String {
        switch (column) {
        case 0: return names[row % 9];
        // Builds varied numbers from the row alone, for example "174.2" in row 2, so every run
        // shows the same picture.
        case 1: return String::Format(L"%d.%d", 100 + row * 37, row);
        case 2: return units[row % 9];
        default: return row % 2 ? L"CAN 1" : L"Analog";
        }
    };
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Header grids", wxPoint(60, 60), wxSize(900, 300)));
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);
    // Both grids share one model and the width of the frame: the left one has only the column
    // header, the right one both.
    sizer->Add(channelGrid(frame.get(), model, false), 1, wxEXPAND | wxALL, 8);
    sizer->Add(channelGrid(frame.get(), model, true), 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), std::string("gridheader_") + (dark ? "dark" : "light")).empty());
}

TEST(GridHeaderScreenshots, ColumnAndRowHeaderGridsLight)
{
    shoot(false);
}

TEST(GridHeaderScreenshots, ColumnAndRowHeaderGridsDark)
{
    shoot(true);
}

} // namespace
