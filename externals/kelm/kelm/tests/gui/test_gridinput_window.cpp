// The abstract grid's mouse, key and editing handling, driven by synthesised events.
#include "gui/grid/kelm_gui_wx_abstractgrid.h"

#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using kelm::CloseEditorAction;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::gui::wx::AbstractGrid;
using kelm::gui::wx::GridCellEvent;

namespace {

// A text editor that counts the transfers of its value.
class CountingEditor : public wxTextCtrl
{
public:
    explicit CountingEditor(wxWindow* parent) : wxTextCtrl(parent, wxID_ANY) {}
    // Returns true so the transfer counts as successful. The counter is how the tests tell the
    // endings apart: one transfer after a commit, none after a cancel.
    bool TransferDataFromWindow() override
    {
        ++transfers;
        return true;
    }
    int transfers = 0;
};

// Four columns of 100 pixels (column 1 not resizable), 20 rows of the default height; records
// the cell operations and keeps a selection of its own.
class InputGrid : public AbstractGrid
{
public:
    // The column count is set before the widths and the resizable flags, because both loops
    // address columns 0 to 3 by index.
    explicit InputGrid(wxWindow* parent) : AbstractGrid(parent, nullptr, nullptr, 0)
    {
        setColumnCount(4);
        setRowCount(20);
        for (int c = 0; c < 4; ++c)
            setColWidth(c, 100);
        // Leaves column 1 fixed, so the line at its right edge, x = 200, must not react while the
        // lines at 100 and 300 do.
        for (int c = 0; c < 4; ++c)
            colAxis().setResizable(c, c != 1);
    }

    // The column is ignored, so a row shows one text in all four columns. Rows past the end of
    // texts are empty, which lets a test fill in just the first rows.
    kelm::String cellText(int row, int /*column*/) override
    {
        return row < static_cast<int>(texts.size()) ? kelm::String(texts[row]) : kelm::String();
    }
    const ModelSelection& selection() override { return m_selection; }
    void setSelection(const ModelSelection& s) override { m_selection = s; }
    bool isCellSelected(int row, int column) override { return m_selection.contains(ModelIndex(row, column)); }
    // Counts the request before passing it on. A test resets the counter and reads it afterwards
    // to learn whether an operation asked for a repaint.
    void invalidate() override
    {
        ++invalidations;
        AbstractGrid::invalidate();
    }
    // Edits the first selected index, or cell (0, 0) when nothing is selected. The emptiness test
    // has to come before at(0), which needs an element to return.
    void editCurrent(int focusMode) override
    {
        const ModelIndex first = m_selection.isEmpty() ? ModelIndex(0, 0) : m_selection.at(0);
        beginEdit(first.row(), first.column(), focusMode);
    }
    // The count goes up before the outcome is known, so it covers requests that yield no editor
    // too. makeEditor takes precedence over editable, and the editor is a child of the viewport,
    // so its position is in the viewport's client coordinates.
    wxWindow* createEditor(int /*row*/, int /*column*/) override
    {
        ++created;
        if (makeEditor)
            return makeEditor(viewport());
        return editable ? new CountingEditor(viewport()) : nullptr;
    }
    // Claims every Tab for the grid, so that Tab and Shift+Tab move the edit between cells instead
    // of moving the focus to another control.
    bool tabStaysInGrid(wxKeyEvent& /*event*/) override { return true; }

    // This override and the ones for release, click and drag record first and call the base last.
    // The log then keeps the order of arrival, and no member is touched after the base call, which
    // matters if a slot destroys the grid during it.
    void onCellMouseDown(GridCellEvent& e) override
    {
        calls.push_back("down " + cell(e));
        AbstractGrid::onCellMouseDown(e);
    }
    void onCellMouseUp(GridCellEvent& e) override
    {
        calls.push_back("up " + cell(e));
        AbstractGrid::onCellMouseUp(e);
    }
    void onCellClick(GridCellEvent& e) override
    {
        calls.push_back("click " + cell(e));
        AbstractGrid::onCellClick(e);
    }

    void onCellDrag(GridCellEvent& e) override
    {
        drags.emplace_back(e.row, e.column);
        AbstractGrid::onCellDrag(e);
    }

    // Gives the "row,column" half of a log entry: a press on row 1, column 0 is logged as "down
    // 1,0".
    static std::string cell(const GridCellEvent& e) { return std::to_string(e.row) + "," + std::to_string(e.column); }

    // Indexed by row; read by cellText.
    std::vector<std::string> texts;
    // Presses, releases and clicks in order of arrival, as "down", "up" or "click" followed by the
    // cell. Drags go to their own list, so the number of moves does not disturb comparisons of
    // this one.
    std::vector<std::string> calls;
    std::function<wxWindow*(wxWindow*)> makeEditor;   // replaces the text editor when set
    std::vector<std::pair<int, int>> drags;           // (row, column) of every onCellDrag
    int invalidations = 0;
    int created = 0;
    bool editable = true;
};

class GridInputWindow : public ::testing::Test
{
protected:
    // The grid is a child of the frame and is destroyed with it. Pending events run last, so that
    // the size change has been dealt with before a test works out cell positions.
    GridInputWindow() : frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(40, 40), wxSize(600, 500)))
    {
        grid = new InputGrid(frame.get());
        frame->Show();
        // About three of the four 100 pixel columns fit into this width, so column 3 starts out
        // beyond the right edge.
        grid->SetClientSize(wxSize(300, 200));
        testsupport::runPendingEvents();
    }

    // A mouse event at viewport client position (x, y); the button state follows the type.
    wxMouseEvent mouse(wxEventType type, int x, int y, bool leftHeld = false, long stamp = 0)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        // A press implies a held left button, but a move does not. Moves that belong to a drag
        // therefore pass leftHeld = true, while a release keeps the default because the button is
        // already up.
        e.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
        e.m_rightDown = type == wxEVT_RIGHT_DOWN;
        e.SetTimestamp(stamp);
        e.SetEventObject(grid->viewport());
        return e;
    }
    // Calls the grid's handler directly, so the handling is finished on return and depends on
    // neither the real pointer nor an active window.
    void send(wxEventType type, int x, int y, bool leftHeld = false, long stamp = 0)
    {
        wxMouseEvent e = mouse(type, x, y, leftHeld, stamp);
        grid->onViewportMouse(e);
    }
    // Content position of a cell's middle in viewport coordinates (no scrolling).
    wxPoint middle(int row, int column)
    {
        // The rectangle is read afresh on each call, so a point taken before a scroll or a size
        // change no longer fits its cell and has to be asked for again.
        const wxRect r = grid->cellRectInView(row, column);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    // Press and release share one point and one time stamp. No double-click event is made here,
    // even for two calls in a row; tests send that type themselves.
    void click(int row, int column, long stamp = 0)
    {
        const wxPoint p = middle(row, column);
        send(wxEVT_LEFT_DOWN, p.x, p.y, false, stamp);
        send(wxEVT_LEFT_UP, p.x, p.y, false, stamp);
    }
    // The key code and the typed character are separate: 'A' with L'a' is the A key producing a
    // small letter, and 0 means no character. Of the modifiers, just Shift and Control are passed
    // on. A type other than key-down goes to onKeyUp.
    void key(wxEventType type, int code, int modifiers = wxMOD_NONE, wchar_t unicode = 0)
    {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.m_uniChar = unicode;
        e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        e.SetEventObject(grid->viewport());
        if (type == wxEVT_KEY_DOWN)
            grid->onKeyDown(e);
        else
            grid->onKeyUp(e);
    }

    testgui::Owned<wxFrame> frame;
    // Not owned here: the frame deletes its child. A test that destroys the grid must put a new
    // one here before it goes on.
    InputGrid* grid = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Mouse

TEST_F(GridInputWindow, ResizeArmsOnlyNearAResizableColumnsRightEdge)
{
    // The right edges lie at 100, 200 and 300. So 98 arms column 0 and 298 arms column 2, while
    // 198 is near the edge of the fixed column 1. At 2 and 4 the nearby line is the left border,
    // which belongs to no column. The index is compared just for armed cases.
    const struct
    {
        int x;
        bool armed;
        int index;
    } cases[] = {{98, true, 0}, {50, false, 0}, {198, false, 0}, {298, true, 2}, {2, false, 0}, {4, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        send(wxEVT_MOTION, c.x, 5);
        EXPECT_EQ(grid->columnResizeArmed(), c.armed);
        // A valid cursor is expected exactly while armed. As the cases share one grid, the move
        // from 98 to 50 also checks that the cursor is taken back.
        EXPECT_EQ(grid->viewport()->GetCursor().IsOk(), c.armed);
        if (c.armed) {
            EXPECT_EQ(grid->resizeIndex(), c.index);
        }
    }
}

// Rows share one size; the line under the pointer names the row the drag resizes and reports.
TEST_F(GridInputWindow, RowResizeArmsTheRowAboveTheLine)
{
    // Setting the flag on row 0 is enough for the cases below to arm rows 1 and 2 as well.
    grid->rowAxis().setResizable(0, true);
    const int h = static_cast<int>(grid->rowAxis().size(0));
    const struct
    {
        int y;
        bool armed;
        // With row height h the lines lie at h, 2h and 3h. Just above a line arms the row that
        // ends there, so 2h - 1 gives row 1. Just below it, at h + 2, nothing is armed.
        int index;
    } cases[] = {{h - 2, true, 0}, {h / 2, false, 0}, {h + 2, false, 0}, {2 * h - 1, true, 1}, {3 * h - 3, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        send(wxEVT_MOTION, 50, c.y);
        EXPECT_EQ(grid->rowResizeArmed(), c.armed);
        if (c.armed) {
            EXPECT_EQ(grid->resizeIndex(), c.index);
        }
    }

    std::vector<std::pair<int, int>> reported;
    grid->rowResized.connect([&](int row, int height) { reported.emplace_back(row, height); });
    // The move comes first because it is what arms the resize; the press then starts it. Dragging
    // from h - 2 to h + 8 is 10 pixels, so the height becomes h + 10, and the signal is expected
    // once, with row 0.
    send(wxEVT_MOTION, 50, h - 2);
    send(wxEVT_LEFT_DOWN, 50, h - 2);
    send(wxEVT_MOTION, 50, h + 8, true);
    send(wxEVT_LEFT_UP, 50, h + 8);
    EXPECT_EQ(static_cast<int>(grid->rowAxis().size(0)), h + 10);
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, h + 10}}));
}

TEST_F(GridInputWindow, DraggingAColumnLineFarLeftStopsAtTheAxisMinimum)
{
    // Pressed at 98 with a width of 100, a move to 48 is -50 and leaves 50. A move to -102 is -200
    // and would give -100, so the width stops at 10. The negative position stands for a pointer
    // that has left the view with the button held.
    send(wxEVT_MOTION, 98, 5);
    ASSERT_TRUE(grid->columnResizeArmed());
    send(wxEVT_LEFT_DOWN, 98, 5);
    send(wxEVT_MOTION, 48, 5, true);
    EXPECT_EQ(static_cast<int>(grid->colAxis().size(0)), 50);
    send(wxEVT_MOTION, -102, 5, true);
    EXPECT_EQ(static_cast<int>(grid->colAxis().size(0)), 10);
    send(wxEVT_LEFT_UP, -102, 5);
    EXPECT_FALSE(grid->mouseCaptured());
    // rfind with position 0 returns 0 just when the entry begins with "down", so this is a prefix
    // test. Other entries give npos and pass.
    for (const std::string& call : grid->calls)
        EXPECT_NE(call.rfind("down", 0), 0u) << "a resize press is no cell press";
}

TEST_F(GridInputWindow, ClickNeedsPressAndReleaseOnOneCell)
{
    click(1, 0);
    // The order matters too: the click is reported after the release, not in its place.
    EXPECT_EQ(grid->calls, (std::vector<std::string>{"down 1,0", "up 1,0", "click 1,0"}));

    grid->calls.clear();
    const wxPoint a = middle(2, 0);
    const wxPoint b = middle(2, 2);
    // The press belongs to (2, 0), but the release is reported for the cell under the pointer, (2,
    // 2). As the two differ there is no click, yet the capture, the press flag and the drag state
    // must still be cleared.
    send(wxEVT_LEFT_DOWN, a.x, a.y);
    send(wxEVT_MOTION, b.x, b.y, true);
    send(wxEVT_LEFT_UP, b.x, b.y);
    EXPECT_EQ(grid->calls, (std::vector<std::string>{"down 2,0", "up 2,2"}));
    EXPECT_FALSE(grid->mouseCaptured());
    EXPECT_FALSE(grid->leftDownInCells());
    EXPECT_FALSE(grid->dragging());
}

TEST_F(GridInputWindow, RightPressOutsideTheClientAreaAndTheWheelLeaveTheCellsAlone)
{
    const wxSize client = grid->viewport()->GetClientSize();
    send(wxEVT_RIGHT_DOWN, client.x + 5, 10);
    EXPECT_TRUE(grid->calls.empty());
    send(wxEVT_RIGHT_UP, client.x + 5, 10);

    const wxPoint p = middle(1, 1);
    send(wxEVT_LEFT_DOWN, p.x, p.y);
    ASSERT_EQ(grid->pressTracker().row(), 1);
    // The state is noted instead of being assumed, so the check is that the wheel changes nothing,
    // whatever the capture was after the press.
    const bool captured = grid->mouseCaptured();
    // The wheel event arrives 40 pixels below the pressed point with the button still held. The
    // tracker must go on naming the pressed cell (1, 1), or the later release would be matched
    // with the wrong one.
    wxMouseEvent wheel = mouse(wxEVT_MOUSEWHEEL, p.x, p.y + 40, true);
    wheel.m_wheelRotation = -120;
    grid->onViewportMouse(wheel);
    EXPECT_EQ(grid->mouseCaptured(), captured);
    EXPECT_EQ(grid->pressTracker().row(), 1);
    EXPECT_EQ(grid->pressTracker().column(), 1);
    send(wxEVT_LEFT_UP, p.x, p.y);
}

TEST_F(GridInputWindow, EnsureCellVisibleScrollsOnlyWhenNeeded)
{
    // Building and sizing the fixture may already have asked for repaints, so counting starts anew
    // here.
    grid->invalidations = 0;
    grid->ensureCellVisible(1, 1);
    EXPECT_EQ(grid->invalidations, 0);
    int x = 0;
    int y = 0;
    grid->scrollOffset(&x, &y);
    EXPECT_EQ(wxPoint(x, y), wxPoint(0, 0));

    // A cell wider than the view shows its left part.
    grid->setColWidth(3, 1000);
    // Column 3 is now 1000 pixels wide in a view of about 300, so it cannot fit as a whole.
    grid->ensureCellVisible(0, 3);
    EXPECT_GT(grid->invalidations, 0);
    grid->scrollOffset(&x, &y);
    // cellRect is in content coordinates, like the scroll offset, so the two can be compared. The
    // checks place the cell's left edge at or after the left side of the view and before its right
    // side.
    const wxRect cell = grid->cellRect(0, 3);
    EXPECT_LE(x, cell.x);
    EXPECT_GT(x + grid->viewport()->GetClientSize().x, cell.x);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(GridInputWindow, ShiftHomeAndEndSelectTheColumnFromTheFirstSelectedIndex)
{
    // Makes row 9 the last one, so Shift+End from row 3 must give the seven rows 3 to 9, in
    // ascending order and in column 2 alone.
    grid->setRowCount(10);
    grid->setSelection(ModelSelection(ModelIndex(3, 2)));
    key(wxEVT_KEY_DOWN, WXK_END, wxMOD_SHIFT);
    std::vector<int> rows;
    for (const ModelIndex& index : grid->selection()) {
        EXPECT_EQ(index.column(), 2);
        rows.push_back(index.row());
    }
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));

    // Starts again from one index, as the first key has extended the selection. Shift+Home then
    // covers rows 0 to 3, four indexes. Their order is left open here; only the count and both
    // ends are checked.
    grid->setSelection(ModelSelection(ModelIndex(3, 2)));
    key(wxEVT_KEY_DOWN, WXK_HOME, wxMOD_SHIFT);
    EXPECT_EQ(grid->selection().size(), 4u);
    EXPECT_TRUE(grid->selection().contains(ModelIndex(0, 2)));
    EXPECT_TRUE(grid->selection().contains(ModelIndex(3, 2)));
}

TEST_F(GridInputWindow, TypingOpensTheEditorWithTheTypedText)
{
    grid->setEditTriggers(0x80);
    grid->setSelection(ModelSelection(ModelIndex(2, 1)));
    // Key code and character differ on purpose: the editor must hold "a", the typed character, and
    // not the "A" of the key code.
    key(wxEVT_KEY_DOWN, 'A', wxMOD_NONE, L'a');
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editRow(), 2);
    EXPECT_EQ(grid->editColumn(), 1);
    EXPECT_EQ(static_cast<wxTextCtrl*>(grid->editor())->GetValue(), L"a");
}

TEST_F(GridInputWindow, FindRowByPrefixAndText)
{
    // The search ignores case and includes the start row, the last argument. From row 5, "a" is
    // too short for the prefix "ab", so row 6 matches; from row 0, row 0 itself does. "abe" fails
    // on the third letter of "ABc".
    grid->texts = {"ABc", "x", "y", "z", "w", "a", "ABc", "abc  "};
    EXPECT_EQ(grid->findRowByPrefix(L"ab", 0, 5), 6);
    EXPECT_EQ(grid->findRowByPrefix(L"ab", 0, 0), 0);
    EXPECT_EQ(grid->findRowByPrefix(L"abe", 0, 0), -1);
    EXPECT_EQ(grid->findRowByText(L"abc", 0, 7), 7) << "trailing blanks do not count";
    // A text search compares the whole cell, so "ab" finds nothing although it is a prefix of
    // three rows.
    EXPECT_EQ(grid->findRowByText(L"ab", 0, 0), -1);

    EXPECT_FALSE(grid->selectRowByPrefix(L"q", 0, 0));
    EXPECT_TRUE(grid->selection().isEmpty());
    // Starts at row 7, where "abc  " matches the capital prefix. Column 1 serves as well as column
    // 0 because cellText gives both the same text.
    EXPECT_TRUE(grid->selectRowByPrefix(L"AB", 1, 7));
    EXPECT_EQ(grid->selection().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST_F(GridInputWindow, DefaultTriggersEditTheSelectedCellDoubleClicksAndEnter)
{
    click(1, 1);
    EXPECT_EQ(grid->editor(), nullptr) << "a press on an unselected cell";

    // The selection is set explicitly, so this step does not depend on what the first click did to
    // it.
    grid->setSelection(ModelSelection(ModelIndex(1, 1)));
    click(1, 1);
    ASSERT_NE(grid->editor(), nullptr) << "a press on the selected cell";
    auto* first = static_cast<CountingEditor*>(grid->editor());
    // Shows whether the editor still exists after the commit. It is asserted before the counter is
    // read through the plain pointer.
    const wxWeakRef<wxWindow> firstAlive(first);

    // A press elsewhere commits the open editor once.
    click(3, 0);
    EXPECT_EQ(grid->editor(), nullptr);
    ASSERT_TRUE(firstAlive);
    EXPECT_EQ(first->transfers, 1);

    const wxPoint p = middle(4, 2);
    // Sent without a press before it and on a cell that is not selected, so the double click alone
    // has to open the editor.
    send(wxEVT_LEFT_DCLICK, p.x, p.y);
    EXPECT_EQ(grid->editRow(), 4);
    EXPECT_NE(grid->editor(), nullptr);
    auto* second = static_cast<CountingEditor*>(grid->editor());
    grid->closeEditor(CloseEditorAction::Cancel);
    // Reading the counter after closing works because a released editor is destroyed later, from
    // the event loop, and no events have run since.
    EXPECT_EQ(second->transfers, 0) << "cancelling transfers nothing";

    for (int code : {WXK_RETURN, WXK_F2}) {
        grid->setSelection(ModelSelection(ModelIndex(5, 3)));
        key(wxEVT_KEY_DOWN, code);
        EXPECT_EQ(grid->editRow(), 5);
        EXPECT_EQ(grid->editColumn(), 3);
        // Without this close the editor opened by Return would still be on (5, 3), and the checks
        // for F2 would pass even if that key did nothing.
        grid->closeEditor(CloseEditorAction::Cancel);
    }
}

TEST_F(GridInputWindow, BeginEditOnTheEditedCellOnlyFocuses)
{
    wxWindow* const editor = grid->beginEdit(2, 2, 1);
    ASSERT_NE(editor, nullptr);
    // The same pointer and a creation count of 1 together show that the editor was neither
    // replaced nor built a second time.
    EXPECT_EQ(grid->beginEdit(2, 2, 1), editor);
    EXPECT_EQ(grid->created, 1);
}

TEST_F(GridInputWindow, TabOnTheLastCellKeepsEditingThere)
{
    // Row 19, column 3 is the last cell of the 20 by 4 grid, so Tab has no next cell. The
    // unchanged pointer shows that the editor was not closed and reopened.
    grid->beginEdit(19, 3, 1);
    wxWindow* const editor = grid->editor();
    key(wxEVT_KEY_DOWN, WXK_TAB);
    EXPECT_EQ(grid->editor(), editor);
    EXPECT_EQ(grid->editRow(), 19);
    EXPECT_EQ(grid->editColumn(), 3);

    key(wxEVT_KEY_DOWN, WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(grid->editRow(), 19);
    EXPECT_EQ(grid->editColumn(), 2);
    // Going back to column 2 and forward again proves that Tab does move the edit when there is a
    // next cell, so the result above comes from the end of the grid.
    key(wxEVT_KEY_DOWN, WXK_TAB);
    EXPECT_EQ(grid->editColumn(), 3);
}

TEST_F(GridInputWindow, HandledEditorClosingKeepsTheEditorAlive)
{
    grid->beginEdit(1, 1, 0);
    const wxWeakRef<wxWindow> editor(grid->editor());
    ASSERT_TRUE(editor);
    // Starts as true so that the check below fails if the slot is never called.
    bool sawDisposed = true;
    [[maybe_unused]] const auto connection = grid->editorClosing.connect([&](wxWindow*, CloseEditorAction, bool& handled, bool& disposed) {
        // Handling the signal passes the editor to the slot: the grid forgets it but does not
        // destroy it. The test therefore destroys it at the end.
        handled = true;
        sawDisposed = disposed;
    });
    grid->closeEditor(CloseEditorAction::Commit);
    // Gives a deferred destruction the chance to happen; without this the editor would look alive
    // merely because nothing had run yet.
    testsupport::runPendingEvents();
    EXPECT_TRUE(editor);
    EXPECT_FALSE(sawDisposed);
    EXPECT_EQ(grid->editor(), nullptr);
    editor->Destroy();
}

TEST_F(GridInputWindow, ReleasedEditorGoesAfterTheEvent)
{
    grid->beginEdit(1, 1, 0);
    const wxWeakRef<wxWindow> editor(grid->editor());
    grid->closeEditor(CloseEditorAction::Commit);
    // Closing can start from one of the editor's own event handlers, which would return into a
    // deleted window if it were destroyed at once.
    EXPECT_TRUE(editor) << "not destroyed during the call";
    testsupport::runEventLoopUntil([&] { return !editor; });
    EXPECT_FALSE(editor);
}

// ---------------------------------------------------------------------------------------------
// A slot that destroys the grid

TEST_F(GridInputWindow, HandlingStopsWhenASlotDestroysTheGrid)
{
    // A press slot, then a double-click slot; a new grid for each.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        const wxWeakRef<wxWindow> watched(grid);
        // The slot keeps its own copy of the pointer, because grid is given a new object at the
        // end of the pass.
        InputGrid* const doomed = grid;
        auto destroy = [doomed](GridCellEvent&) { doomed->Destroy(); };
        if (which == 0)
            grid->cellMouseDown.connect(destroy);
        else
            grid->cellMouseDoubleClick.connect(destroy);
        const wxPoint p = middle(1, 1);
        wxMouseEvent e = mouse(which == 0 ? wxEVT_LEFT_DOWN : wxEVT_LEFT_DCLICK, p.x, p.y);
        // The slot deletes the grid in the middle of this call, so once the signal returns the
        // handler must leave without touching a member. The weak reference then confirms that the
        // grid is really gone.
        doomed->onViewportMouse(e);
        EXPECT_FALSE(watched);
        // Replaces the destroyed grid in the same frame and at the same size, for the next pass
        // and for whatever uses the fixture afterwards.
        grid = new InputGrid(frame.get());
        grid->SetClientSize(wxSize(300, 200));
    }
}

// ---------------------------------------------------------------------------------------------
// Editors in dialogs, typed keys and the editor's place

TEST_F(GridInputWindow, EscapeInAnEditorInsideADialogCancelsOnlyTheEdit)
{
    // Both settings must end alike: the edit cancelled, nothing transferred and the dialog still
    // open.
    for (const bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough);
        testgui::Owned<wxDialog> dialog(new wxDialog(nullptr, wxID_ANY, L"Dialog", wxPoint(60, 60), wxSize(400, 300)));
        auto* const inDialog = new InputGrid(dialog.get());
        inDialog->SetClientSize(wxSize(300, 200));
        if (passThrough)
            inDialog->enableEscapePassThrough();
        dialog->Show();
        testsupport::runPendingEvents();
        auto* const editor = static_cast<CountingEditor*>(inDialog->beginEdit(2, 2, 1));
        ASSERT_NE(editor, nullptr);
        editor->SetFocus();
        testsupport::runPendingEvents();

        // As the toolkit delivers a key: the hook from the focused window upwards, then,
        // unless the hook was handled without allowing it, the key-down to the focused window.
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = WXK_ESCAPE;
        hook.SetEventObject(editor);
        // A dialog by itself takes Escape as its cancel key, and the hook travels up from the
        // editor to it. The edit therefore has to claim the key before the dialog sees it.
        const bool handled = editor->GetEventHandler()->ProcessEvent(hook);
        // The key-down is left out if the hook has already ended the edit, since the editor is
        // then no longer the grid's.
        if ((!handled || hook.IsNextEventAllowed()) && inDialog->editor() == editor) {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_keyCode = WXK_ESCAPE;
            down.SetEventObject(editor);
            editor->GetEventHandler()->ProcessEvent(down);
        }
        EXPECT_EQ(inDialog->editor(), nullptr) << "the edit is cancelled";
        EXPECT_EQ(editor->transfers, 0);
        EXPECT_TRUE(dialog->IsShown()) << "the dialog stays open";
        // Lets the released editor go before the dialog that contains it is destroyed at the end
        // of the pass.
        testsupport::runPendingEvents();
    }
}

// Not a text entry: records the key events its own handlers see.
class KeyPanel : public wxPanel
{
public:
    explicit KeyPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY)
    {
        // An entry looks like "down 66", with " modified" added if a modifier was held. Skip lets
        // processing of the key-down go on after the recording; the handlers for character and
        // key-up end it.
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            seen.push_back("down " + std::to_string(e.GetKeyCode()) + (e.GetModifiers() != 0 ? " modified" : ""));
            e.Skip();
        });
        Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { seen.push_back("char " + std::to_string(e.GetUnicodeKey())); });
        Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { seen.push_back("up " + std::to_string(e.GetKeyCode())); });
    }
    std::vector<std::string> seen;
};

TEST_F(GridInputWindow, TypedKeyIsReplayedToAnEditorThatIsNoTextEntry)
{
    KeyPanel* panel = nullptr;
    // Stores the new panel in the local variable as well as returning it, so the test can read its
    // log.
    grid->makeEditor = [&](wxWindow* parent) { return panel = new KeyPanel(parent); };
    grid->setEditTriggers(0x80);
    grid->setSelection(ModelSelection(ModelIndex(3, 0)));
    key(wxEVT_KEY_DOWN, 'B', wxMOD_SHIFT, L'B');
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(grid->editor(), panel);
    // 66 is 'B', both as key code and as character. The typed key had Shift, but the replayed
    // key-down carries no modifier, hence no " modified". The log is read before events run, so
    // the replay must happen within the key handling.
    EXPECT_EQ(panel->seen, (std::vector<std::string>{"down 66", "char 66", "up 66"}));
    grid->closeEditor(CloseEditorAction::Cancel);
}

TEST_F(GridInputWindow, EditorFollowsItsCellThroughSizeAndScrollChanges)
{
    // More rows than fit into the view, so that the last change has something to scroll.
    grid->setRowCount(60);
    grid->beginEdit(5, 2, 0);
    wxWindow* const editor = grid->editor();
    ASSERT_NE(editor, nullptr);
    // The editor's offset from its cell and its size difference stay what they were.
    auto placement = [&] {
        const wxRect cell = grid->cellRectInView(5, 2);
        const wxRect e = editor->GetRect();
        return std::vector<int>{e.x - cell.x, e.y - cell.y, e.width - cell.width, e.height - cell.height};
    };
    // Taken once, before the first change. The changes add up, and comparing with the start
    // instead of the previous step keeps small errors from passing unnoticed.
    const std::vector<int> start = placement();
    const wxRect first = editor->GetRect();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"column width", [&] { grid->setColWidth(1, 160); }},
        {"own column width", [&] { grid->setColWidth(2, 60); }},
        {"row height", [&] { grid->setRowHeight(31); }},
        {"line width", [&] { grid->setGridLineWidth(3); }},
        {"scroll", [&] { grid->Scroll(0, 2); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        testsupport::runPendingEvents();
        EXPECT_EQ(placement(), start);
    }
    // Guards the loop: if no change had any effect, the placement would match trivially.
    EXPECT_NE(editor->GetRect(), first) << "the changes moved the cell";
    grid->closeEditor(CloseEditorAction::Cancel);
}

TEST_F(GridInputWindow, EndingsFromOutsideTheGrid)
{
    auto* const elsewhere = new wxTextCtrl(frame.get(), wxID_ANY, L"", wxPoint(350, 300));
    // As the application reports a focus change (the native one needs an active window).
    auto moveFocus = [](wxWindow* from, wxWindow* to) { testsupport::testApp().focusChanged.emit(from, to); };
    const struct
    {
        const char* name;
        bool cancelOnFocusLoss;
        std::function<void(wxWindow* editor)> end;
        bool open;                 // the editor is still the grid's afterwards
        // Cases with a closing expect Cancel as its action. An editor that closes itself is
        // dropped without a signal, and one that is kept has nothing to report.
        int closings;              // editorClosing emissions
    } cases[] = {
        {"the editor closes itself", false, [](wxWindow* e) { e->Close(); }, false, 0},
        {"the grid closes", false, [&](wxWindow*) { grid->Close(); }, false, 1},
        {"focus leaves, cancelling", true, [&](wxWindow* e) { moveFocus(e, elsewhere); }, false, 1},
        {"focus leaves, kept", false, [&](wxWindow* e) { moveFocus(e, elsewhere); }, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->cancelEditOnFocusLoss = c.cancelOnFocusLoss;
        auto* const editor = static_cast<CountingEditor*>(grid->beginEdit(3, 1, 1));
        ASSERT_NE(editor, nullptr);
        // The focus is first reported as entering the editor, because the grid must hold it before
        // a loss can mean anything.
        moveFocus(nullptr, editor);
        ASSERT_TRUE(grid->hasFocusFlag());
        const wxWeakRef<wxWindow> alive(editor);
        std::vector<CloseEditorAction> closings;
        kelm::SignalConnection connection = grid->editorClosing.connect([&](wxWindow*, CloseEditorAction action, bool&, bool&) {
            closings.push_back(action);
            EXPECT_EQ(editor->transfers, 0) << "nothing is committed";
        });
        c.end(editor);
        testsupport::runPendingEvents();
        EXPECT_EQ(grid->editor() == editor, c.open);
        EXPECT_EQ(static_cast<int>(closings.size()), c.closings);
        for (CloseEditorAction action : closings)
            EXPECT_EQ(action, CloseEditorAction::Cancel);
        // Must come before the clean-up close, which in the kept case really ends an edit and
        // would reach the slot. The slot also refers to closings, which lives for one pass.
        connection.disconnect();
        grid->closeEditor(CloseEditorAction::Cancel);
        // Applies to the editor that closed itself: the grid has let go of it without releasing
        // it, so the test has to destroy it.
        if (alive && !c.open && closings.empty())
            alive->Destroy();   // forgotten, not released: its own close handling is the owner's
        testsupport::runPendingEvents();
    }
}

// ---------------------------------------------------------------------------------------------
// Drags in cells

TEST_F(GridInputWindow, DragInCellsFollowsThePointerAndTheAutoScroller)
{
    const wxSize client = grid->viewport()->GetClientSize();
    for (const bool autoScroll : {false, true}) {
        SCOPED_TRACE(autoScroll);
        grid->autoScrollEnabled = autoScroll;
        // Both passes start from the top, so the positions computed next lie inside the view.
        grid->Scroll(0, 0);
        grid->drags.clear();
        const wxPoint start = middle(2, 1);
        send(wxEVT_LEFT_DOWN, start.x, start.y);
        const wxPoint inside = middle(4, 1);
        send(wxEVT_MOTION, inside.x, inside.y, true);
        ASSERT_FALSE(grid->drags.empty());
        EXPECT_EQ(grid->drags.back(), std::pair(4, 1));
        EXPECT_TRUE(grid->dragging());
        if (autoScroll) {
            // Below the view: the auto-scroller moves the drag cell one row per step, up to the last.
            send(wxEVT_MOTION, inside.x, client.y + 15, true);
            std::vector<std::pair<int, int>> steps;
            // From row 4 at most 15 steps reach row 19, so 25 leave some over. Those must stay on
            // row 19 and still report one drag each.
            for (int i = 0; i < 25; ++i) {
                grid->drags.clear();
                // The second argument is 3, yet a step may advance the drag cell by no more than
                // one row, which the loop below checks pair by pair.
                grid->onAutoScroll(wxVERTICAL, 3);
                ASSERT_EQ(grid->drags.size(), 1u);
                steps.push_back(grid->drags.back());
            }
            EXPECT_EQ(steps.back(), std::pair(19, 1)) << "clamped to the last row";
            for (std::size_t i = 1; i < steps.size(); ++i)
                EXPECT_LE(steps[i].first - steps[i - 1].first, 1);
            EXPECT_TRUE(grid->isCellVisible(19, 1));
        }
        // Asked for again because the view has scrolled. The point may now be outside the view,
        // and the release must end the drag all the same.
        const wxPoint end = middle(4, 1);
        send(wxEVT_LEFT_UP, end.x, end.y);
        EXPECT_FALSE(grid->dragging());
        grid->drags.clear();
        // A scroll step that arrives after the release must not revive the drag.
        grid->onAutoScroll(wxVERTICAL, 1);
        EXPECT_TRUE(grid->drags.empty()) << "the gesture has ended";
    }
    grid->autoScrollEnabled = false;
}

} // namespace
