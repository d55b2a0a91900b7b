// The model-bound grid over a small list model: binding, selection and the user's presses,
// keys and check boxes, driven by synthesised events.
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_model.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_modelproxysort.h"
#include "model/kelm_modelproxytree.h"
#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using kelm::CloseEditorAction;
using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::gui::wx::GridCellEvent;
using kelm::gui::wx::ModelEditorFactory;
using kelm::gui::wx::ModelEditorStyle;
using kelm::gui::wx::ModelGrid;

namespace {

// Marks an index as standing for a complete row. The counterpart for a complete column, used
// further down, is row -1 with a real column.
constexpr int Whole = ModelIndex::AllColumns;

// Rows of two columns; column 1 is checkable. refuseChecks makes every check write fail.
class RowsModel : public Model
{
public:
    // The vector of check states doubles as the row store: its size is the row count, so growing
    // or shrinking it is what adds or removes rows.
    explicit RowsModel(int rows) : m_checks(rows, false) {}

    using Model::rowCount;
    // A valid parent has no children, which makes this a flat list. The using-declaration above is
    // needed because this override would otherwise hide the overload without arguments that data()
    // and setData() call.
    int rowCount(const ModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_checks.size());
    }
    int columnCount(const ModelIndex& /*parent*/) const override { return columns; }
    kelm::String displayText(const ModelIndex& index, int /*role*/) const override
    {
        // The text comes from the row number, not from a stored item, so row 3 reads "r3" even
        // after rows were inserted above it. Proxies that sort by this text order it as text: r0,
        // r1, r10, r11, r2, r3.
        return kelm::String::Format(L"r%d", index.row());
    }
    int flags(const ModelIndex& index) const override
    {
        return kelm::ModelFlag::Default | (index.column() == 1 ? kelm::ModelFlag::Checkable : 0);
    }
    kelm::Variant data(const ModelIndex& index, int role) const override
    {
        // The range test also covers whole-column indexes, whose row is -1; without it they would
        // index the vector out of bounds. Whatever is not a check state of an existing row gets an
        // empty variant.
        if (role == kelm::ValueRole::CheckState && index.row() >= 0 && index.row() < rowCount())
            return kelm::Variant(m_checks[index.row()]);
        return kelm::Variant();
    }
    bool setData(const ModelIndex& index, int role, const kelm::Variant& value) override
    {
        // A refusal returns before the write, so a caller that sees false can rely on the old
        // check state still being there.
        if (refuseChecks || role != kelm::ValueRole::CheckState || index.row() < 0 || index.row() >= rowCount())
            return false;
        m_checks[index.row()] = value.toBool();
        return true;
    }
    // Changes the storage first and emits afterwards, so slots that ask for rowCount() get the new
    // size. The emitted range is inclusive: insert(28, 2) announces rows 28 to 29. Count must be
    // at least 1, or the last row would lie before the first.
    void insert(int first, int count)
    {
        m_checks.insert(m_checks.begin() + first, count, false);
        rowsInserted.emit(ModelIndex::invalid(), first, first + count - 1);
    }
    void removeLast()
    {
        m_checks.pop_back();
        // After the pop, rowCount() equals the index of the row that just went: with 30 rows it is
        // now 29, and 29 to 29 is announced. The model must not be empty when this is called.
        rowsRemoved.emit(ModelIndex::invalid(), rowCount(), rowCount());
    }
    // Reads the vector without a range check, so the row must exist.
    bool checked(int row) const { return m_checks[row]; }

    bool refuseChecks = false;
    // Writing this announces nothing. A test that changes it while the model is bound emits
    // structureChanged itself to make the grid look again.
    int columns = 2;

private:
    std::vector<bool> m_checks;
};

// Smallest factory that yields a real editor window: a bare text control, whatever the cell. It
// asks for the bound model's own indexes, not the root's, and leaves destruction to the base
// class.
class TextFactory : public ModelEditorFactory
{
public:
    bool editsRootModel() const override { return false; }
    wxWindow* createEditor(wxWindow* parent, Model&, const ModelIndex&, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        return new wxTextCtrl(parent, wxID_ANY);
    }
};

// Empty payload that lets a test build indexes carrying a node, which differ in that from the
// nodeless ones made of row and column alone.
class RowNode : public kelm::ModelPrivate
{
};

// Reduces a selection to its row numbers in ascending order, so tests can compare it with a plain
// list whatever order the entries were added in and whatever columns they have.
std::vector<int> rowsOf(const ModelSelection& selection)
{
    return selection.sortedRows();
}

// Fixture with a visible frame, one grid and a bound model of 30 rows and 2 columns. Tests drive
// the grid by handing synthesised events straight to its handlers, so the outcome does not depend
// on the real pointer or on keyboard focus.
class ModelGridTest : public ::testing::Test
{
public:
    // The client area is much smaller than 30 rows, so tests about scrolling and about rows out of
    // view have something to work with. The pending events are run at the end so that whatever
    // showing, sizing and binding queued is done before a test body starts.
    ModelGridTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(40, 40), wxSize(600, 500)))
    {
        grid = new ModelGrid(frame.get());
        frame->Show();
        grid->SetClientSize(wxSize(300, 200));
        grid->setModel(model.get());
        testsupport::runPendingEvents();
    }

    // Aims at the centre of the cell, shifted by offset, and calls the mouse handler directly. The
    // position is worked out anew for every call, so it follows any scrolling in between. Bit
    // 0x100 is this helper's own addition to the wx modifier bits and means that the left button
    // is held during a motion.
    void send(wxEventType type, int row, int column, int modifiers = 0, wxPoint offset = wxPoint(0, 0))
    {
        const wxRect r = grid->cellRectInView(row, column);
        wxMouseEvent e(type);
        e.m_x = r.x + r.width / 2 + offset.x;
        e.m_y = r.y + r.height / 2 + offset.y;
        // The button state must match what wx reports: held on the press, no longer held on the
        // release. A motion counts as a drag only if the caller passes 0x100.
        e.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && (modifiers & 0x100) != 0);
        e.m_rightDown = type == wxEVT_RIGHT_DOWN;
        e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        e.SetEventObject(grid->viewport());
        grid->onViewportMouse(e);
    }
    // Passes the key to the down or up handler by event type. Shift is the one modifier copied
    // into the event; other modifier bits given here have no effect.
    void key(wxEventType type, int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        e.SetEventObject(grid->viewport());
        if (type == wxEVT_KEY_DOWN)
            grid->onKeyDown(e);
        else
            grid->onKeyUp(e);
    }
    // Builds a selection of whole rows in the order given, without the grid's selection unit
    // having to widen them.
    ModelSelection rows(std::initializer_list<int> list)
    {
        ModelSelection s;
        for (int r : list)
            s.add(ModelIndex(r, Whole));
        return s;
    }

    // Declared before the frame, so it is destroyed after it: a grid still bound at teardown loses
    // its window before its model. The tests of a dead model break this order on purpose by
    // resetting the pointer early.
    std::unique_ptr<RowsModel> model = std::make_unique<RowsModel>(30);
    testgui::Owned<wxFrame> frame;
    // Not owned here. The grid is a child window of the frame, which destroys it. One test
    // replaces it with a new grid after destroying the old one.
    ModelGrid* grid = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Binding and selection

TEST_F(ModelGridTest, BindingTheSameModelAgainChangesNothing)
{
    // Binding the model that is already bound must be a no-op. The selection is set beforehand
    // because a real rebinding would be noticed by its loss as well as by the signal.
    int changes = 0;
    grid->modelChanged.connect([&](Model*) { ++changes; });
    grid->setSelection(ModelSelection(ModelIndex(2, 0)));
    grid->setModel(model.get());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->rowAxis().count(), 30);
    EXPECT_EQ(grid->colAxis().count(), 2);
}

TEST_F(ModelGridTest, RowsBelowTheViewChangeTheCountAndRepaintNothing)
{
    int first = 0;
    int last = 0;
    grid->visibleRows(&first, &last);
    // The rest depends on rows 28 and up lying below the view; if the window showed more rows, the
    // insertion would rightly repaint something.
    ASSERT_LT(last, 25);
    {
        // One full render empties the dirty region, so what is found in it later comes from the
        // model's signals alone.
        wxMemoryDC dc;
        grid->prepareBufferDC(dc);
        grid->renderToBuffer(dc);
        // Takes the buffer bitmap out of the local DC again, since wx lets a bitmap be selected
        // into one memory DC at a time.
        dc.SelectObject(wxNullBitmap);
    }
    ASSERT_TRUE(grid->dirtyCells().isEmpty());
    // 30 rows plus 2 make 32, and removing the last one leaves 31. The axis must follow both times
    // although no visible cell changes.
    model->insert(28, 2);
    EXPECT_EQ(grid->rowAxis().count(), 32);
    EXPECT_TRUE(grid->dirtyCells().isEmpty());
    model->removeLast();
    EXPECT_EQ(grid->rowAxis().count(), 31);
    EXPECT_TRUE(grid->dirtyCells().isEmpty());

    // An insertion at the top pushes every visible row down by one, so here the dirty region must
    // not stay empty.
    model->insert(0, 1);
    EXPECT_FALSE(grid->dirtyCells().isEmpty()) << "rows in view are repainted";
}

TEST_F(ModelGridTest, EqualSelectionEmitsNothingAndTheUnitShapesIt)
{
    int changes = 0;
    grid->selectionChanged.connect([&](const ModelSelection&) { ++changes; });
    // The same cell is selected twice and one signal is expected: the second call compares equal
    // to the current selection and ends there.
    grid->setSelection(ModelSelection(ModelIndex(3, 1)));
    grid->setSelection(ModelSelection(ModelIndex(3, 1)));
    EXPECT_EQ(changes, 1);

    // Under unit 1 even a single cell is widened, so cell (4, 1) comes back as whole row 4.
    grid->setSelectionUnit(1);
    grid->setSelection(ModelSelection(ModelIndex(4, 1)));
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_TRUE(grid->selection().at(0).isWholeRow());

    // Unit 3 depends on the number of entries. Cell (5, 1) alone stays a cell, but together with
    // (7, 0) both are widened to whole rows.
    grid->setSelectionUnit(3);
    grid->setSelection(ModelSelection(ModelIndex(5, 1)));
    EXPECT_FALSE(grid->selection().at(0).isWholeRow()) << "one index stays a cell";
    ModelSelection two(ModelIndex(5, 1));
    two.add(ModelIndex(7, 0));
    grid->setSelection(two);
    for (const ModelIndex& index : grid->selection())
        EXPECT_TRUE(index.isWholeRow());
}

TEST_F(ModelGridTest, RemovedRowLeavesTheSelectionAtTheNextLayoutChange)
{
    // Row 29 is the last of the 30, the one removeLast() takes away. Row 10 is there to show that
    // the survivors stay selected.
    grid->setSelection(rows({10, 29}));
    int rootChanges = 0;
    grid->rootSelectionChanged.connect([&](const ModelSelection&) { ++rootChanges; });
    model->removeLast();
    // The expectations start after this signal: the selection is checked once the layout change
    // has been announced, not between the removal and it.
    model->structureChanged.emit();
    EXPECT_EQ(rowsOf(grid->selection()), std::vector<int>{10});
    EXPECT_EQ(rowsOf(grid->rootSelection()), std::vector<int>{10});
    // At least one announcement is required; how many the two model signals lead to is left open.
    EXPECT_GE(rootChanges, 1);
}

TEST_F(ModelGridTest, ShrunkenModelKeepsTheKnownEntriesInTheirOrder)
{
    // A long selection of every kind of entry, most of it beyond the rows the model keeps.
    model->columns = 8;
    // Adds 25 times 20 rows to the 30 there are, which gives 530.
    for (int i = 0; i < 25; ++i)
        model->insert(model->rowCount(), 20);
    model->structureChanged.emit();
    // Whole columns first: they cover nodeless whole rows, so those rows carry a node.
    ModelSelection selection;
    selection.add(ModelIndex(-1, 2));
    selection.add(ModelIndex(-1, 7));   // a column the model loses
    // Walks 529, 526 and so on down to 1, which makes 177 entries, or 179 with the two columns.
    // Even rows go in as whole rows with a node and odd rows as single cells in column 1, so both
    // kinds occur on both sides of the later cut.
    for (int row = model->rowCount() - 1; row >= 0; row -= 3)
        selection.add(row % 2 == 0 ? ModelIndex(row, Whole, new RowNode) : ModelIndex(row, 1));
    // Puts the anchor on a row that will be lost and the current index on one that stays, so the
    // check at the end covers both situations.
    selection.setAnchorAndCurrent(ModelIndex(400, 1), ModelIndex(7, 1));
    grid->setSelection(selection);
    // The selection must be taken over unaltered first, or the comparison after the shrinking
    // would prove nothing.
    ASSERT_EQ(grid->selection(), selection);
    ASSERT_GT(selection.size(), 150u);

    model->columns = 3;
    // Goes down from 530 rows to 12, with one rowsRemoved signal per row, before the layout change
    // is announced.
    while (model->rowCount() > 12)
        model->removeLast();
    model->structureChanged.emit();

    ModelSelection expected = selection;   // the entries the model still knows, one by one
    for (const ModelIndex& index : selection) {
        // A row of -1 denotes a whole column, which is judged by its column: 2 stays and 7 goes.
        // Other entries are judged by their row alone, which leaves 10, 7, 4 and 1.
        const bool known = index.row() == -1 ? index.column() < 3 : index.row() < 12;
        if (!known)
            expected.remove(index);
    }
    EXPECT_EQ(grid->selection(), expected);
    EXPECT_EQ(grid->selection().size(), 5u);   // column 2 and rows 10, 7, 4, 1
    // Dropping entries must leave anchor and current as they were, although the anchor was set on
    // row 400 and the model now ends at row 11.
    EXPECT_EQ(grid->selection().anchor(), selection.anchor());
    EXPECT_EQ(grid->selection().current(), selection.current());
}

// ---------------------------------------------------------------------------------------------
// Presses

TEST_F(ModelGridTest, PressOnASelectedRowWaitsForTheReleaseOrStartsADrag)
{
    // Mode 4 with whole rows: a plain press normally replaces the selection, which would make it
    // impossible to drag several selected rows. So a press on a row that is already selected has
    // to be held back.
    grid->setSelectionMode(4);
    grid->setSelectionUnit(1);
    grid->setSelection(rows({2, 3, 4}));
    int drags = 0;
    grid->dragStarted.connect([&](GridCellEvent&) { ++drags; });

    // All three rows stay selected while the button is down, and the click is noted as pending.
    // The release without any movement then carries it out and leaves row 3 alone.
    send(wxEVT_LEFT_DOWN, 3, 0);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(grid->pendingClick());
    send(wxEVT_LEFT_UP, 3, 0);
    EXPECT_EQ(rowsOf(grid->selection()), std::vector<int>{3}) << "a release without motion selects the row";

    grid->setSelection(rows({2, 3, 4}));
    send(wxEVT_LEFT_DOWN, 3, 0);
    // One pixel each way from the press is too little to count as a drag, so the click is still
    // pending after it.
    send(wxEVT_MOTION, 3, 0, 0x100, wxPoint(1, 1));
    EXPECT_EQ(drags, 0) << "within the drag distance";
    // The centre of the next row is far enough away to start the drag. The second motion checks
    // that the same press does not start another one.
    send(wxEVT_MOTION, 4, 0, 0x100, wxPoint(0, 0));
    send(wxEVT_MOTION, 5, 0, 0x100, wxPoint(0, 0));
    EXPECT_EQ(drags, 1);
    // The drag has used up the pending click, so this release must not reduce the selection to one
    // row.
    send(wxEVT_LEFT_UP, 5, 0);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4})) << "never reduced by the drag";
}

TEST_F(ModelGridTest, ModesBuildTheSelectionFromPresses)
{
    grid->setSelectionUnit(1);
    // In mode 5 plain presses add up: 2 and then 4 give both, and a second press on 2 takes it out
    // again.
    grid->setSelectionMode(5);
    send(wxEVT_LEFT_DOWN, 2, 0);
    send(wxEVT_LEFT_UP, 2, 0);
    send(wxEVT_LEFT_DOWN, 4, 0);
    send(wxEVT_LEFT_UP, 4, 0);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 4}));
    send(wxEVT_LEFT_DOWN, 2, 0);
    send(wxEVT_LEFT_UP, 2, 0);
    EXPECT_EQ(rowsOf(grid->selection()), std::vector<int>{4}) << "a plain press toggles";
    // Row 8 joins row 4 and becomes the starting point of the range. The Shift press on 6 then
    // adds 6 to 8, and row 4, outside the range, stays selected.
    send(wxEVT_LEFT_DOWN, 8, 0);
    send(wxEVT_LEFT_UP, 8, 0);
    send(wxEVT_LEFT_DOWN, 6, 0, wxMOD_SHIFT);
    send(wxEVT_LEFT_UP, 6, 0, wxMOD_SHIFT);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{4, 6, 7, 8})) << "Shift adds the range";
}

TEST_F(ModelGridTest, RightPressKeepsASelectedRowsSelection)
{
    grid->setSelectionMode(4);
    grid->setSelectionUnit(1);
    grid->setSelection(rows({1, 2}));
    // Row 2 belongs to the selection, so a menu opened there would apply to both rows. Row 5 does
    // not, so the right press selects it instead.
    send(wxEVT_RIGHT_DOWN, 2, 0);
    send(wxEVT_RIGHT_UP, 2, 0);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{1, 2}));
    send(wxEVT_RIGHT_DOWN, 5, 0);
    send(wxEVT_RIGHT_UP, 5, 0);
    EXPECT_EQ(rowsOf(grid->selection()), std::vector<int>{5});
}

TEST_F(ModelGridTest, DoubleClickActivatesThenFlipsTheCheck)
{
    std::vector<std::string> events;
    // The slot reads the check state at the moment of activation, so the log shows the order of
    // signal and write: "activated off" means that the model had not been changed yet.
    grid->activated.connect([&](const ModelIndex&) { events.push_back(model->checked(3) ? "activated on" : "activated off"); });
    grid->checkToggled.connect([&](const ModelIndex&, bool on) { events.push_back(on ? "checked" : "cleared"); });
    send(wxEVT_LEFT_DCLICK, 3, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"activated off", "checked"}));
    EXPECT_TRUE(model->checked(3));
}

TEST_F(ModelGridTest, RefusedCheckWriteChangesNothing)
{
    // Two different refusals are tried: cell (3, 1) is checkable but its write fails, and cell (3,
    // 0) lacks the flag. Neither may announce a toggle.
    model->refuseChecks = true;
    int toggles = 0;
    grid->checkToggled.connect([&](const ModelIndex&, bool) { ++toggles; });
    grid->toggleCheck(ModelIndex(3, 1));
    grid->toggleCheck(ModelIndex(3, 0));   // not checkable
    EXPECT_EQ(toggles, 0);
    EXPECT_FALSE(model->checked(3));
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(ModelGridTest, ShiftDownExtendsFromTheAnchorAndStopsAtTheEnd)
{
    grid->setSelectionMode(4);
    // Built from two corners, this is the range of rows 2 to 3 with 2 as its anchor. Shift and
    // Down carry the far end to 4 while the anchor stays put.
    ModelSelection start(ModelIndex(2, 0), ModelIndex(3, 0), *model);
    grid->setSelection(start);
    key(wxEVT_KEY_DOWN, WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4}));

    // The range already ends on row 29, the last one, so the key finds nothing to extend to and
    // must leave it unchanged.
    grid->setSelection(ModelSelection(ModelIndex(28, 0), ModelIndex(29, 0), *model));
    key(wxEVT_KEY_DOWN, WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{28, 29}));
}

TEST_F(ModelGridTest, ArrowsOnAnEmptySelection)
{
    // With nothing selected there is no cursor to move from: Down enters at the first row and Up
    // at the last, both in column 0.
    key(wxEVT_KEY_DOWN, WXK_DOWN);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0), ModelIndex(0, 0));
    grid->clearSelection();
    key(wxEVT_KEY_DOWN, WXK_UP);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0), ModelIndex(29, 0));
    // The arguments are the steps in columns and in rows. A step that cannot be made returns false
    // and leaves the selection where it was.
    EXPECT_FALSE(grid->moveCursor(0, 1)) << "past the last row";
    EXPECT_EQ(grid->selection().at(0), ModelIndex(29, 0));
}

TEST_F(ModelGridTest, EnterActivatesOnReleaseAndFlipsTheCheck)
{
    // With no trigger bit set, Enter does not go into editing, which leaves its two other effects
    // to be observed.
    grid->setEditTriggers(0);
    int activations = 0;
    grid->activated.connect([&](const ModelIndex&) { ++activations; });
    grid->setSelection(ModelSelection(ModelIndex(6, 1)));
    // The work is split over the key's two events: the press flips the check box, and activation
    // waits for the release.
    key(wxEVT_KEY_DOWN, WXK_RETURN);
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(model->checked(6));
    key(wxEVT_KEY_UP, WXK_RETURN);
    EXPECT_EQ(activations, 1);
    // The press is remembered for a single release. A key-up that arrives without one, such as
    // when the key went down in another window, must not activate.
    key(wxEVT_KEY_UP, WXK_RETURN);
    EXPECT_EQ(activations, 1) << "a release without its press";
}

// ---------------------------------------------------------------------------------------------
// Editing through a factory

// A factory editor still open when its model is destroyed is cancelled quietly when it goes
// back: destroyed later, the factory (which may have been the model) not asked.
TEST_F(ModelGridTest, FactoryEditorReleasedAfterTheModelDiedIsCancelledQuietly)
{
    TextFactory factory;
    grid->setEditorFactory(&factory);
    // A weak reference turns null when wx deletes the window, so the test can tell a destroyed
    // editor from one that was merely detached.
    const wxWeakRef<wxWindow> editor(grid->beginEdit(1, 0, 0));
    ASSERT_TRUE(editor);
    // The model dies while the editor is open and without the grid being unbound first.
    model.reset();
    EXPECT_NO_THROW(grid->releaseEditor(editor.get(), 1, 0));
    // The editor's destruction is left to the event loop, so the weak reference is checked after
    // the pending events have run.
    testsupport::runPendingEvents();
    EXPECT_FALSE(editor);
    // The factory is a local object while the grid lives on until teardown, so the grid has to let
    // go of it before this body ends. The other tests with a local factory do the same.
    grid->setEditorFactory(nullptr);
    grid->closeEditor(CloseEditorAction::Cancel);
}

// ---------------------------------------------------------------------------------------------
// Drop indicators

TEST_F(ModelGridTest, DropIndicatorsDrawOnTheEdgesOrAsAnOutline)
{
    grid->SetClientSize(wxSize(400, 300));
    testsupport::runPendingEvents();
    // This rectangle is in content coordinates. They can be used as pixel positions in the
    // rendered buffer because this grid is not scrolled.
    const wxRect row = grid->rowRect(2);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // The pixel at (x, y) of the rendered content after the indicator change.
    auto pixelAfter = [&](auto change, int x, int y) {
        // Applies the change, renders and then reads one pixel. An indicator stays until it is
        // replaced or cleared, so calls with an empty change look at another pixel of the same
        // state.
        change();
        wxMemoryDC dc;
        grid->prepareBufferDC(dc);
        grid->renderToBuffer(dc);
        wxColour c;
        dc.GetPixel(x, y, &c);
        dc.SelectObject(wxNullBitmap);
        return c;
    };
    const int x = row.x + row.width / 2;
    // The flag picks the edge: true draws the line at the top of row 2 and false at the bottom.
    // Both edges are probed each time, so a line on the wrong side or on both sides would fail.
    EXPECT_EQ(pixelAfter([&] { grid->setDropInsertIndicator(ModelIndex(2, Whole), true); }, x, row.GetTop()), highlight);
    EXPECT_NE(pixelAfter([&] {}, x, row.GetBottom()), highlight);
    EXPECT_EQ(pixelAfter([&] { grid->setDropInsertIndicator(ModelIndex(2, Whole), false); }, x, row.GetBottom()),
              highlight);
    EXPECT_NE(pixelAfter([&] {}, x, row.GetTop()), highlight);
    EXPECT_EQ(pixelAfter([&] {
                  grid->clearDropIndicators();
                  grid->setDropTargetIndicator(ModelIndex(2, 0));
              },
              grid->cellRect(2, 0).x + 1, row.y + row.height / 2),
              highlight)
        << "the outline's left side";
    // Reads the same pixel as the check before it, so the difference comes from clearing the
    // indicator and not from the position.
    EXPECT_NE(pixelAfter([&] { grid->clearDropIndicators(); }, grid->cellRect(2, 0).x + 1, row.y + row.height / 2),
              highlight);
}

// ---------------------------------------------------------------------------------------------
// Over proxies

TEST_F(ModelGridTest, ProxiesShowRowsInsertedAtTheSource)
{
    kelm::ModelProxySort sort;
    kelm::ModelProxyHide hide;
    kelm::ModelProxyTree tree;
    Model* const proxies[] = {&sort, &hide, &tree};
    // The proxies live for the whole test but each pass has its own source. That is why the grid
    // and then the proxy are detached at the end of a pass, before the source goes out of scope.
    for (Model* proxy : proxies) {
        SCOPED_TRACE(typeid(*proxy).name());
        RowsModel source(5);
        static_cast<kelm::ModelProxy*>(proxy)->setSourceModel(&source);
        grid->setModel(proxy);
        ASSERT_EQ(grid->rowAxis().count(), 5);
        // Three rows added to five must reach the grid as eight, whichever proxy passes the
        // insertion on.
        source.insert(2, 3);
        EXPECT_EQ(grid->rowAxis().count(), 8);
        grid->setModel(nullptr);
        static_cast<kelm::ModelProxy*>(proxy)->setSourceModel(nullptr);
    }
}

TEST_F(ModelGridTest, SelectionFollowsItsItemsThroughAReSort)
{
    RowsModel source(12);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    // Sorted as text, the source row 3 is shown at row 5 of r0, r1, r10, r11, r2, r3. Descending
    // order moves it to row 6 of the twelve, so a selection kept by its row number would end up on
    // another item.
    sort.setSort(0, kelm::ModelSortMode::Ascending);
    grid->setKeepSelectionBySource(true);
    grid->setModel(&sort);
    grid->setSelection(ModelSelection(sort.mapFromRoot(ModelIndex(3, 0))));
    ASSERT_EQ(grid->rootSelection().size(), 1u);
    EXPECT_EQ(grid->rootSelection().at(0).row(), 3);

    sort.setSort(0, kelm::ModelSortMode::Descending);
    ASSERT_EQ(grid->rootSelection().size(), 1u);
    EXPECT_EQ(grid->rootSelection().at(0).row(), 3);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->cellText(grid->selection().at(0).row(), 0), L"r3");
    // Source and proxy are locals that die at the end of this body, before the fixture's grid, so
    // the grid is unbound here.
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, OpenEditorFollowsItsItemThroughAReSortAndClosesOnAnotherSelection)
{
    RowsModel source(12);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Ascending);
    TextFactory factory;
    grid->setEditorFactory(&factory);
    grid->setKeepSelectionBySource(true);
    grid->setModel(&sort);
    const ModelIndex item = sort.mapFromRoot(ModelIndex(3, 0));
    grid->setSelection(ModelSelection(item));
    const wxWeakRef<wxWindow> editor(grid->beginEdit(item.row(), 0, 0));
    ASSERT_TRUE(editor);

    // The editor window must survive the re-sort and not be replaced by a new one, which is why
    // the pointer is compared. The row it belongs to has changed, but its text is still that of
    // the item.
    sort.setSort(0, kelm::ModelSortMode::Descending);
    ASSERT_EQ(grid->editor(), editor.get()) << "still open";
    EXPECT_EQ(grid->cellText(grid->editRow(), 0), L"r3");

    std::vector<CloseEditorAction> closings;
    grid->editorClosing.connect([&](wxWindow*, CloseEditorAction action, bool&, bool&) { closings.push_back(action); });
    // Selecting another item ends the edit, and does so with Commit, so the user's input is
    // written and not thrown away.
    grid->setSelection(ModelSelection(sort.mapFromRoot(ModelIndex(5, 0))));
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(closings, std::vector<CloseEditorAction>{CloseEditorAction::Commit});
    grid->setModel(nullptr);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

// ---------------------------------------------------------------------------------------------
// Screenshots

TEST_F(ModelGridTest, ScreenshotOfAnOpenEditor)
{
    TextFactory factory;
    grid->setEditorFactory(&factory);
    grid->setSelection(ModelSelection(ModelIndex(2, 0)));
    wxWindow* const editor = grid->beginEdit(2, 0, 1);
    ASSERT_NE(editor, nullptr);
    static_cast<wxTextCtrl*>(editor)->SetValue(L"edited");
    // The editor has to open over its cell. One pixel inwards allows for an editor that starts
    // exactly on the cell's edge.
    EXPECT_TRUE(grid->cellRectInView(2, 0).Contains(editor->GetRect().GetTopLeft() + wxPoint(1, 1)));
    testsupport::saveScreenshot(frame.get(), "modelgrid_editor");
    grid->closeEditor(CloseEditorAction::Cancel);
    grid->setEditorFactory(nullptr);
}

TEST_F(ModelGridTest, ScreenshotOfDropIndicators)
{
    // A second grid beside the first, bound to the same model, so one picture shows the insert
    // line and the target outline on the same row. The frame owns it like the first one.
    auto* second = new ModelGrid(frame.get());
    second->SetPosition(wxPoint(310, 0));
    second->SetClientSize(wxSize(280, 200));
    second->setModel(model.get());
    grid->setDropInsertIndicator(ModelIndex(3, Whole), true);
    second->setDropTargetIndicator(ModelIndex(3, 0));
    grid->Refresh();
    second->Refresh();
    testsupport::saveScreenshot(frame.get(), "modelgrid_drop_indicators");
    second->setModel(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Headers, colours and the auto-sizing grid

// Records the models it is bound to.
class ModelHeader : public kelm::gui::wx::GridHeader
{
public:
    // Header without a window and with no items, which is enough to observe binding. It appends to
    // the caller's vector and does not own it.
    explicit ModelHeader(std::vector<Model*>* bound) : m_bound(bound) {}
    wxWindow* window() override { return nullptr; }
    int orientation() override { return wxHORIZONTAL; }
    wxSize headerSize() override { return wxSize(0, 0); }
    void setGeometry(const wxRect&) override {}
    void scrollTo(int) override {}
    int itemCount() override { return 0; }
    void setItemSize(int, float) override {}
    void setUniformItemSize(double) override {}
    void setItemAlignment(int, int) override {}
    void setModel(Model* model) override { m_bound->push_back(model); }

private:
    std::vector<Model*>* m_bound;
};

TEST_F(ModelGridTest, HeadersFollowBindingAndDetaching)
{
    std::vector<Model*> columns;
    std::vector<Model*> rows;
    grid->setColumnHeader(kelm::GuardedPtr<kelm::gui::wx::GridHeader>(new ModelHeader(&columns)));
    grid->setRowHeader(kelm::GuardedPtr<kelm::gui::wx::GridHeader>(new ModelHeader(&rows)));
    RowsModel other(4);
    grid->setModel(&other);
    ASSERT_FALSE(columns.empty());
    ASSERT_FALSE(rows.empty());
    // The last recorded model is compared and not the whole list, since it does not matter how
    // often a header is told. What counts is the model it ends up with.
    EXPECT_EQ(columns.back(), &other);
    EXPECT_EQ(rows.back(), &other);

    // Detaching must reach the headers as a null model. Otherwise they would go on pointing to the
    // local model after it is gone.
    grid->clearModel();
    EXPECT_EQ(columns.back(), nullptr);
    EXPECT_EQ(rows.back(), nullptr);
    EXPECT_EQ(grid->model(), nullptr);
}

// Colours of roles 15 and 16 for the cells of row 1.
class ColouredModel : public RowsModel
{
public:
    ColouredModel() : RowsModel(5) {}
    std::optional<kelm::ModelColour> attribute(const ModelIndex& index, int role) const override
    {
        // Rows other than 1 answer with no value, which is different from answering with some
        // colour: it tells the grid to use its own.
        if (index.row() != 1)
            return std::nullopt;
        if (role == kelm::ValueRole::BackgroundColour)
            return kelm::ModelColour{200, 100, 40, 255};
        if (role == kelm::ValueRole::TextColour)
            return kelm::ModelColour{10, 220, 60, 255};
        return std::nullopt;
    }
};

TEST_F(ModelGridTest, CellColoursComeFromTheModelAndFadeWhenDisabled)
{
    ColouredModel coloured;
    grid->setModel(&coloured);
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    // Asks the grid for the colours of one cell in column 0 in a given state without painting
    // anything. The small bitmap is there because the render info needs a DC.
    auto coloursOf = [&](int row, int state) {
        kelm::gui::wx::GridCellRenderInfo info(*grid, dc, wxRect(0, 0, 10, 10), row, 0, state);
        wxColour background;
        wxColour text;
        grid->cellColours(info, &background, &text);
        return std::pair(background, text);
    };
    // Averages each channel in whole numbers: a model red of 200 against a grid red of 255 gives
    // 227.
    auto halfway = [](const wxColour& a, const wxColour& b) {
        return wxColour((a.Red() + b.Red()) / 2, (a.Green() + b.Green()) / 2, (a.Blue() + b.Blue()) / 2);
    };
    // Allows a difference of one per channel, so the test does not depend on how the grid rounds
    // its blend.
    auto near = [](const wxColour& a, const wxColour& b) {
        return std::abs(a.Red() - b.Red()) <= 1 && std::abs(a.Green() - b.Green()) <= 1 &&
               std::abs(a.Blue() - b.Blue()) <= 1;
    };
    const wxColour background(200, 100, 40);
    const wxColour text(10, 220, 60);

    EXPECT_EQ(coloursOf(1, 0), std::pair(background, text));
    const auto plain = coloursOf(2, 0);
    EXPECT_NE(plain.first, background) << "rows without colours keep the grid's";
    // The same result is expected for row 1, which has colours, and row 2, which has none: once a
    // cell is selected, the model's colours play no part.
    const auto selected = coloursOf(1, kelm::gui::CellState::Selected);
    EXPECT_NE(selected.first, background) << "a selected cell keeps the selection colours";
    EXPECT_EQ(selected, coloursOf(2, kelm::gui::CellState::Selected));

    // A disabled grid moves the model's colours halfway towards its own: background towards
    // background and text towards text.
    grid->Enable(false);
    const auto disabled = coloursOf(1, 0);
    EXPECT_PRED2(near, disabled.first, halfway(background, grid->backgroundColour()));
    EXPECT_PRED2(near, disabled.second, halfway(text, grid->textColour()));
    // The grid is still disabled here. Full colours return because its disabled look is switched
    // off, which separates the two conditions.
    grid->disableDisabledLook();
    EXPECT_EQ(coloursOf(1, 0), std::pair(background, text)) << "no disabled look, no fading";
    grid->Enable(true);
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, AutoGridSharesTheWidthAndFollowsTheRenderer)
{
    auto* const autoGrid = new kelm::gui::wx::ModelGridAuto(frame.get());
    // An odd width cannot be split into two equal columns of whole pixels, so the total shows
    // whether a leftover pixel is given to a column or lost.
    autoGrid->SetClientSize(wxSize(301, 200));
    autoGrid->setModel(model.get());
    testsupport::runPendingEvents();
    EXPECT_NE(dynamic_cast<kelm::gui::GridAxisAutoVariable*>(&autoGrid->colAxis()), nullptr);
    EXPECT_TRUE(autoGrid->ellipsizeText());
    EXPECT_EQ(autoGrid->colAxis().total(), autoGrid->viewport()->GetClientSize().x) << "columns fill the view";

    // Tripling the font makes the change in height large enough to be certain. The auto-sizing
    // grid must take the new row height from its renderer, while the plain grid, given the same
    // font, keeps the height it had.
    wxFont big = autoGrid->GetFont();
    big.SetPointSize(big.GetPointSize() * 3);
    autoGrid->SetFont(big);
    EXPECT_EQ(static_cast<int>(autoGrid->rowAxis().defaultSize()),
              autoGrid->cellRenderer()->preferredHeight(autoGrid));
    const float plainHeight = grid->rowAxis().defaultSize();
    grid->SetFont(big);
    EXPECT_EQ(grid->rowAxis().defaultSize(), plainHeight) << "the plain grid keeps its row height";
    autoGrid->setModel(nullptr);
    autoGrid->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Selection details

TEST_F(ModelGridTest, SetSelectionFixesAnchorAndCurrent)
{
    ModelSelection s(ModelIndex(4, 0));
    s.add(ModelIndex(6, 0));
    // Row 9 is not part of the selection, so it cannot be the current index. The grid is expected
    // to fall back to (4, 0), which is the anchor.
    s.setAnchorAndCurrent(ModelIndex(4, 0), ModelIndex(9, 0));
    grid->setSelection(s);
    EXPECT_EQ(grid->selection().anchor(), ModelIndex(4, 0));
    EXPECT_EQ(grid->selection().current(), ModelIndex(4, 0)) << "a current index that is not selected";

    // An empty selection leaves nothing to point at, so both indexes must become invalid and not
    // keep their last values.
    grid->setSelection(ModelSelection());
    EXPECT_FALSE(grid->selection().anchor().isValid());
    EXPECT_FALSE(grid->selection().current().isValid());
}

TEST_F(ModelGridTest, SelectionFromAnotherModelOfTheChain)
{
    RowsModel source(12);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Descending);
    grid->setModel(&sort);
    ModelSelection inSource(ModelIndex(3, 0));
    inSource.add(ModelIndex(7, 0));
    // The indexes are given in the source's terms and have to be mapped up through the sort. In
    // descending order r7 is shown at row 2 and r3 at row 6, so unmapped numbers would hit other
    // items.
    grid->setSelectionFromModel(inSource, &source);
    ASSERT_EQ(grid->selection().size(), 2u);
    for (const ModelIndex& index : grid->selection())
        EXPECT_TRUE(grid->cellText(index.row(), 0) == L"r3" || grid->cellText(index.row(), 0) == L"r7");
    // The way back must give the original rows, both when the source is named and when the root is
    // asked for, since the source is the root of this chain.
    EXPECT_EQ(rowsOf(grid->selectionInModel(&source)), (std::vector<int>{3, 7}));
    EXPECT_EQ(rowsOf(grid->rootSelection()), (std::vector<int>{3, 7}));
    grid->setModel(nullptr);
    // Once unbound, the source is no longer part of the grid's chain, and the answer is an empty
    // selection.
    EXPECT_TRUE(grid->selectionInModel(&source).isEmpty());
}

TEST_F(ModelGridTest, ControlPressInUnitThreeTogglesWholeRows)
{
    grid->setSelectionUnit(3);
    // Both modes must agree on a press with Control: it toggles the row. Rows 2 and 4 become 2
    // alone, and the press on 6 then gives 2 and 6.
    for (int mode : {4, 5}) {
        SCOPED_TRACE(mode);
        grid->setSelectionMode(mode);
        grid->setSelection(rows({2, 4}));
        ASSERT_TRUE(grid->selection().at(0).isWholeRow());
        // The press lands on a cell in column 1 while the selection holds whole rows. It has to be
        // widened first, or the cell would not match the entry that it is meant to remove.
        send(wxEVT_LEFT_DOWN, 4, 1, wxMOD_CONTROL);
        send(wxEVT_LEFT_UP, 4, 1, wxMOD_CONTROL);
        EXPECT_EQ(rowsOf(grid->selection()), std::vector<int>{2}) << "the pressed row goes as a whole";
        send(wxEVT_LEFT_DOWN, 6, 1, wxMOD_CONTROL);
        send(wxEVT_LEFT_UP, 6, 1, wxMOD_CONTROL);
        EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 6}));
        for (const ModelIndex& index : grid->selection())
            EXPECT_TRUE(index.isWholeRow());
    }
}

// ---------------------------------------------------------------------------------------------
// Check boxes, one-column keys and context menus

TEST_F(ModelGridTest, ClickInsideTheCheckBoxFlipsIt)
{
    const wxRect cell = grid->cellRect(3, 1);
    // The box is taken from the renderer that draws it, with the column's own alignment, so the
    // test clicks where the box really is.
    const wxRect box = grid->cellRenderer()->checkBoxRect(
        cell, kelm::gui::wx::GridColumnStyle{grid->columnAlignment(1), grid});
    ASSERT_FALSE(box.IsEmpty());
    std::vector<bool> toggles;
    grid->checkToggled.connect([&](const ModelIndex& index, bool on) {
        EXPECT_EQ(index.row(), 3);
        toggles.push_back(on);
    });
    // Sends a press and a release at one exact point. The fixture's send() aims at cell centres,
    // which says nothing about being inside the box.
    auto clickAt = [&](wxPoint p) {
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent e(type);
            e.m_x = p.x;
            e.m_y = p.y;
            e.m_leftDown = type == wxEVT_LEFT_DOWN;
            e.SetEventObject(grid->viewport());
            grid->onViewportMouse(e);
        }
    };
    const wxPoint inside(box.x + box.width / 2, box.y + box.height / 2);
    // Close to the right edge of the cell. The assertion that follows guards against an alignment
    // that would put the box there.
    wxPoint outside(cell.GetRight() - 2, cell.y + cell.height / 2);
    ASSERT_FALSE(box.Contains(outside));

    // Clicks inside, outside and inside again switch the box on, leave it and switch it off, so
    // exactly two toggles are recorded.
    clickAt(inside);
    EXPECT_TRUE(model->checked(3));
    clickAt(outside);
    EXPECT_TRUE(model->checked(3)) << "outside the box";
    clickAt(inside);
    EXPECT_FALSE(model->checked(3));
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));

    model->refuseChecks = true;
    clickAt(inside);
    EXPECT_FALSE(model->checked(3));
    EXPECT_EQ(toggles.size(), 2u) << "a refused write announces nothing";
}

// Records the expandByKey calls.
class ExpandingGrid : public ModelGrid
{
public:
    using ModelGrid::ModelGrid;
    // Replaces the grid's reaction with a record of the row and the direction, so the test sees
    // which keys lead here.
    void expandByKey(const ModelIndex& index, bool expand) override { calls.emplace_back(index.row(), expand); }
    std::vector<std::pair<int, bool>> calls;
};

TEST_F(ModelGridTest, OneColumnTurnsLeftAndRightIntoExpanding)
{
    RowsModel single(6);
    // With a single column there is nowhere to go sideways, so Right and Left are expected to
    // expand and collapse the selected row instead.
    single.columns = 1;
    auto* const tree = new ExpandingGrid(frame.get());
    tree->SetClientSize(wxSize(200, 150));
    tree->setModel(&single);
    tree->setSelection(ModelSelection(ModelIndex(2, 0)));
    for (int code : {WXK_RIGHT, WXK_LEFT}) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        tree->onKeyDown(e);
    }
    EXPECT_EQ(tree->calls, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    EXPECT_EQ(tree->selection().at(0), ModelIndex(2, 0)) << "no cursor move";

    // Two columns: the cursor moves.
    tree->setModel(model.get());
    // The same key over the two-column model moves the cursor from column 0 to column 1, and the
    // record keeps its two entries from before.
    tree->setSelection(ModelSelection(ModelIndex(2, 0)));
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = WXK_RIGHT;
    tree->onKeyDown(e);
    EXPECT_EQ(tree->calls.size(), 2u);
    EXPECT_EQ(tree->selection().at(0), ModelIndex(2, 1));
    tree->setModel(nullptr);
    tree->Destroy();
}

TEST_F(ModelGridTest, ContextMenuAnnouncesTheFirstRootIndex)
{
    RowsModel source(8);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Descending);
    grid->setModel(&sort);
    const wxPoint where(120, 130);
    {
        // Nobody is connected yet, so the handler must skip the event and let wx offer it to the
        // parent windows.
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, grid->GetId(), where);
        grid->onContextMenu(e);
        EXPECT_TRUE(e.GetSkipped()) << "no listener: the menu event goes on";
    }
    std::vector<ModelIndex> requested;
    std::vector<std::pair<ModelIndex, wxPoint>> at;
    grid->contextMenuRequested.connect([&](const ModelIndex& index) { requested.push_back(index); });
    grid->contextMenuAt.connect([&](const ModelIndex& index, wxPoint p) { at.emplace_back(index, p); });

    // With listeners connected the event is consumed. A request is made even without a selection,
    // and its invalid index tells the listener so.
    wxContextMenuEvent empty(wxEVT_CONTEXT_MENU, grid->GetId(), where);
    grid->onContextMenu(empty);
    EXPECT_FALSE(empty.GetSkipped());
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_FALSE(requested[0].isValid()) << "without a selection";

    // Selects by the view index that belongs to source row 5. The signals must carry the index
    // mapped back to the root, not the row shown in the grid.
    grid->setSelection(ModelSelection(sort.mapFromRoot(ModelIndex(5, 0))));
    wxContextMenuEvent e(wxEVT_CONTEXT_MENU, grid->GetId(), where);
    grid->onContextMenu(e);
    ASSERT_EQ(requested.size(), 2u);
    EXPECT_EQ(requested[1], ModelIndex(5, 0)) << "the root model's index";
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1].first, ModelIndex(5, 0));
    EXPECT_EQ(at[1].second, where) << "screen coordinates as the event carries them";
    grid->setModel(nullptr);
}

// ---------------------------------------------------------------------------------------------
// A dead model, and slots that destroy the grid

TEST_F(ModelGridTest, DeadModelIsAnsweredWithDefaults)
{
    grid->setSelection(ModelSelection(ModelIndex(2, 1)));
    TextFactory factory;
    grid->setEditorFactory(&factory);
    // The model is destroyed while it is bound and a cell is selected. From here on each call
    // takes a path that would normally ask the model.
    model.reset();
    EXPECT_EQ(grid->model(), nullptr);
    EXPECT_TRUE(grid->cellText(2, 0).empty());
    EXPECT_EQ(grid->columnSpan(2, 0), 1);
    EXPECT_EQ(grid->cellHoverFlags(2, 1) & kelm::gui::CellState::CheckBox, 0);
    EXPECT_FALSE(grid->indexAtPoint(5, 5).isValid());
    EXPECT_FALSE(grid->mapToRoot(ModelIndex(1, 0)).isValid());
    EXPECT_FALSE(grid->moveCursor(0, 1));
    EXPECT_EQ(grid->createEditor(2, 0), nullptr);
    grid->toggleCheck(ModelIndex(2, 1));
    // Goes through presses, a drag motion, a double click and a right press. Nothing is asserted
    // about the outcome: the point is that the handlers finish without a model.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
        send(type, 3, 1, type == wxEVT_MOTION ? 0x100 : 0);
    // The casts give the wx key codes and the character one common type, which the braced list
    // needs.
    for (int code : {int(WXK_DOWN), int(WXK_RETURN), int(WXK_SPACE), int(WXK_END), int(WXK_DELETE), int(WXK_F2), int('A')}) {
        key(wxEVT_KEY_DOWN, code);
        key(wxEVT_KEY_UP, code);
    }
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, grid->GetId(), wxPoint(0, 0));
    grid->onContextMenu(menu);
    {
        // Rendering must work as well, since a window can be asked to paint at any time after its
        // model has gone.
        wxMemoryDC dc;
        grid->prepareBufferDC(dc);
        grid->renderToBuffer(dc);
        dc.SelectObject(wxNullBitmap);
    }
    grid->clearSelection();
    EXPECT_FALSE(grid->hasSelection());
    grid->setEditorFactory(nullptr);
}

TEST_F(ModelGridTest, SlotsThatDestroyTheGridEndTheHandling)
{
    // Each case ties the grid's destruction to one signal and then performs the user action that
    // emits it. The handler that emitted the signal must not touch the grid any more once the slot
    // returns.
    struct Case
    {
        const char* name;
        std::function<void(ModelGrid&, std::function<void()>)> connect;
        std::function<void(ModelGridTest&)> act;
    };
    const Case cases[] = {
        {"cellClicked", [](ModelGrid& g, auto kill) { g.cellClicked.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DOWN, 2, 0); }},
        {"rootCellClicked",
         [](ModelGrid& g, auto kill) { g.rootCellClicked.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DOWN, 2, 0); }},
        {"selectionChanged",
         [](ModelGrid& g, auto kill) { g.selectionChanged.connect([kill](const ModelSelection&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DOWN, 2, 0); }},
        {"rootSelectionChanged",
         [](ModelGrid& g, auto kill) { g.rootSelectionChanged.connect([kill](const ModelSelection&) { kill(); }); },
         [](ModelGridTest& t) { t.key(wxEVT_KEY_DOWN, WXK_DOWN); }},
        {"cellDoubleClicked",
         [](ModelGrid& g, auto kill) { g.cellDoubleClicked.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DCLICK, 2, 1); }},
        {"activated", [](ModelGrid& g, auto kill) { g.activated.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DCLICK, 2, 1); }},
        {"rootActivated",
         [](ModelGrid& g, auto kill) { g.rootActivated.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DCLICK, 2, 1); }},
        {"checkToggled",
         [](ModelGrid& g, auto kill) { g.checkToggled.connect([kill](const ModelIndex&, bool) { kill(); }); },
         [](ModelGridTest& t) { t.send(wxEVT_LEFT_DCLICK, 2, 1); }},
        {"activated on Enter",
         [](ModelGrid& g, auto kill) { g.activated.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) {
             // Activation on Enter comes with the key's release, so the grid has to be alive until
             // the second event and is destroyed during it.
             t.grid->setEditTriggers(0);
             t.grid->setSelection(ModelSelection(ModelIndex(2, 1)));
             t.key(wxEVT_KEY_DOWN, WXK_RETURN);
             t.key(wxEVT_KEY_UP, WXK_RETURN);
         }},
        {"dragStarted", [](ModelGrid& g, auto kill) { g.dragStarted.connect([kill](GridCellEvent&) { kill(); }); },
         [](ModelGridTest& t) {
             t.grid->setSelectionMode(4);
             // A press on a row that is already selected keeps the click pending. The motion to
             // row 6 then turns it into the drag that fires the signal.
             t.grid->setSelection(ModelSelection(ModelIndex(2, 0)));
             t.send(wxEVT_LEFT_DOWN, 2, 0);
             t.send(wxEVT_MOTION, 6, 0, 0x100);
         }},
        {"contextMenuRequested",
         [](ModelGrid& g, auto kill) { g.contextMenuRequested.connect([kill](const ModelIndex&) { kill(); }); },
         [](ModelGridTest& t) {
             wxContextMenuEvent e(wxEVT_CONTEXT_MENU, wxID_ANY, wxPoint(0, 0));
             t.grid->onContextMenu(e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxWeakRef<wxWindow> watched(grid);
        // The slot captures this copy of the pointer, since the fixture's member is given a new
        // grid further down.
        ModelGrid* const doomed = grid;
        c.connect(*grid, [doomed] { doomed->Destroy(); });
        c.act(*this);
        // Checked without running pending events first: wx deletes a child window within
        // Destroy(), so the grid is already gone while its handler is still returning.
        EXPECT_FALSE(watched);
        // The old pointer dangles after the case, so the fixture gets a fresh grid, both for the
        // next case and for whatever follows.
        grid = new ModelGrid(frame.get());
        grid->SetClientSize(wxSize(300, 200));
        grid->setModel(model.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Over proxies stacked on a sort

TEST_F(ModelGridTest, SelectionFollowsRootItemsThroughEachProxyAfterAReSort)
{
    kelm::ModelProxyHide hide;
    kelm::ModelProxyTree tree;
    // The null entry stands for the sort alone; the two others put a further proxy on top of it,
    // so root indexes pass through two mappings.
    kelm::ModelProxy* const outer[] = {nullptr, &hide, &tree};
    for (kelm::ModelProxy* proxy : outer) {
        SCOPED_TRACE(proxy != nullptr ? typeid(*proxy).name() : "sort alone");
        RowsModel source(30);
        kelm::ModelProxySort sort;
        sort.setSourceModel(&source);
        sort.setSort(0, kelm::ModelSortMode::Ascending);
        Model* shown = &sort;
        if (proxy != nullptr) {
            proxy->setSourceModel(&sort);
            shown = proxy;
        }
        grid->setKeepSelectionBySource(true);
        grid->setModel(shown);
        // Mapped by the grid and not by the sort, because the grid knows the whole chain down to
        // the root.
        ModelSelection item(grid->mapFromRoot(ModelIndex(13, 0)));
        ASSERT_TRUE(item.at(0).isValid());
        grid->setSelection(item);
        grid->ensureCurrentVisible();

        // Sorted as text, r13 is at row 5 of the 30 and in descending order at row 24, far outside
        // the view it was in. The grid has to scroll to keep it visible.
        sort.setSort(0, kelm::ModelSortMode::Descending);
        ASSERT_EQ(grid->rootSelection().size(), 1u);
        EXPECT_EQ(grid->rootSelection().at(0).row(), 13);
        ASSERT_EQ(grid->selection().size(), 1u);
        const int row = grid->selection().at(0).row();
        EXPECT_EQ(grid->cellText(row, 0), L"r13");
        EXPECT_TRUE(grid->isCellVisible(row, 0)) << "kept in view";

        source.insert(0, 3);
        EXPECT_EQ(grid->rowAxis().count(), 33);
        grid->setModel(nullptr);
        // The sort and the source end with this pass while the outer proxy lives on, so it has to
        // release the sort first.
        if (proxy != nullptr)
            proxy->setSourceModel(nullptr);
    }
    grid->setKeepSelectionBySource(false);
}

TEST_F(ModelGridTest, OpenEditorStaysInPlaceOnScreenThroughAReSort)
{
    RowsModel source(30);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Ascending);
    TextFactory factory;
    grid->setEditorFactory(&factory);
    grid->setKeepSelectionBySource(true);
    grid->setModel(&sort);
    const ModelIndex item = sort.mapFromRoot(ModelIndex(13, 0));
    ASSERT_EQ(item.row(), 5);   // r0 r1 r10 r11 r12 r13
    grid->setSelection(ModelSelection(item));
    const wxWeakRef<wxWindow> editor(grid->beginEdit(item.row(), 0, 0));
    ASSERT_TRUE(editor);
    const wxPoint before = editor->GetPosition();

    sort.setSort(0, kelm::ModelSortMode::Descending);
    ASSERT_EQ(grid->editor(), editor.get());
    // The item moves from row 5 to row 24, the 29 minus 5 of the reversed order. For the editor to
    // keep its place, the grid has to scroll by the same distance.
    EXPECT_EQ(grid->editRow(), 24);
    EXPECT_EQ(editor->GetPosition(), before) << "the grid scrolled by the editor's move";
    // An unchanged position alone would also be found if the editor had been left behind, so its
    // new cell must be under it too.
    EXPECT_TRUE(grid->cellRectInView(24, 0).Contains(editor->GetRect().GetTopLeft() + wxPoint(1, 1)));
    grid->closeEditor(CloseEditorAction::Cancel);
    grid->setModel(nullptr);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

// Named items that come and go: removing, inserting and shuffling them as a model does.
class ItemsModel : public Model
{
public:
    explicit ItemsModel(int count)
    {
        // The names belong to the items and not to the rows, so a test can tell whether the editor
        // still sits on the same item. Two digits make text order and number order agree for up to
        // 100 items.
        for (int i = 0; i < count; ++i)
            m_names.push_back(kelm::String::Format(L"i%02d", i));
    }
    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_names.size()); }
    int columnCount(const ModelIndex&) const override { return 1; }
    kelm::String displayText(const ModelIndex& index, int) const override
    {
        // Rows that are out of range give an empty text, so an index that outlived its item does
        // not read past the end.
        return index.row() >= 0 && index.row() < rowCount() ? m_names[index.row()] : kelm::String();
    }
    int flags(const ModelIndex&) const override { return kelm::ModelFlag::Default | kelm::ModelFlag::Editable; }
    void insert(int first, int count)
    {
        for (int i = 0; i < count; ++i)
            m_names.insert(m_names.begin() + first + i, kelm::String::Format(L"new%d", i));
        rowsInserted.emit(ModelIndex::invalid(), first, first + count - 1);
    }
    void remove(int first, int count)
    {
        // The names are erased before the signal goes out, so slots see the model without them.
        // Removing 11 from 45 announces rows 45 to 55, and the range must exist.
        m_names.erase(m_names.begin() + first, m_names.begin() + first + count);
        rowsRemoved.emit(ModelIndex::invalid(), first, first + count - 1);
    }
    void reverse()
    {
        std::reverse(m_names.begin(), m_names.end());
        // A reset says nothing about where the items went, unlike the signals for insertion and
        // removal. The grid cannot follow an item through it.
        emitReset();
    }
    // Finds the row by name after any shuffling, or gives -1 when the item has been removed.
    int rowOf(const kelm::String& name) const
    {
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        return found == m_names.end() ? -1 : int(found - m_names.begin());
    }

private:
    std::vector<kelm::String> m_names;
};

// A factory that takes its editors back at the row the grid names, as the property model
// does: the item it names there is the one a commit would write into.
class TakingBackFactory : public ModelEditorFactory
{
public:
    bool editsRootModel() const override { return true; }
    wxWindow* createEditor(wxWindow* parent, Model&, const ModelIndex&, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        return new wxTextCtrl(parent, wxID_ANY);
    }
    void destroyEditor(wxWindow* editor, Model& model, const ModelIndex& index) override
    {
        // Notes the text at the index it is handed before the editor is destroyed, which shows the
        // item that the grid believes was being edited.
        takenBackAt.push_back(model.displayText(index, kelm::ValueRole::DisplayText));
        ModelEditorFactory::destroyEditor(editor, model, index);
    }
    std::vector<kelm::String> takenBackAt;
};

// The open editor follows its item through insertions and removals above it, and is
// cancelled, without the factory taking it back at a row that is now another item's, when
// its item is removed or the model resets.
TEST_F(ModelGridTest, OpenEditorFollowsItsItemAndGoesWithIt)
{
    ItemsModel items(100);
    TakingBackFactory factory;
    grid->setEditorFactory(&factory);
    grid->setModel(&items);
    const auto edit = [&](int row) {
        const wxWeakRef<wxWindow> editor(grid->beginEdit(row, 0, 0));
        EXPECT_TRUE(editor);
        return editor;
    };

    wxWeakRef<wxWindow> editor = edit(50);
    // Removes rows 45 to 55, among them the edited row 50. What was at row 61 moves up to 50, so
    // an editor kept by its row number would now belong to i61.
    items.remove(45, 11);
    EXPECT_EQ(grid->editor(), nullptr) << "its item is gone";
    EXPECT_EQ(grid->editRow(), -1);
    testsupport::runPendingEvents();
    EXPECT_FALSE(editor) << "destroyed";
    EXPECT_TRUE(factory.takenBackAt.empty()) << "not taken back into i61, now at row 50";

    // After the removal i70 is at row 59. The insertion of three above it moves it to 62 and the
    // removal of five to 57; the last removal lies below it and changes nothing.
    editor = edit(items.rowOf(L"i70"));
    items.insert(10, 3);
    items.remove(0, 5);
    items.remove(80, 3);
    ASSERT_EQ(grid->editor(), editor.get());
    EXPECT_EQ(grid->editRow(), items.rowOf(L"i70"));
    EXPECT_EQ(editor->GetRect().GetTopLeft(), grid->cellRectInView(grid->editRow(), 0).GetTopLeft());
    // A regular close does go back through the factory, and the index it gets must be the one
    // where i70 is now.
    grid->closeEditor(CloseEditorAction::Commit);
    EXPECT_EQ(factory.takenBackAt, std::vector<kelm::String>{L"i70"});

    factory.takenBackAt.clear();
    editor = edit(7);
    items.reverse();
    EXPECT_EQ(grid->editor(), nullptr) << "after a reset no row is known to be its item";
    testsupport::runPendingEvents();
    EXPECT_FALSE(editor);
    EXPECT_TRUE(factory.takenBackAt.empty());

    grid->setModel(nullptr);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

// Over a sorting proxy the root names the item: the editor follows it through the root's
// insertions and removals, which the proxy tells as resets, and through re-sorts.
TEST_F(ModelGridTest, OpenEditorOverASortedProxyFollowsTheRootsItem)
{
    ItemsModel items(40);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&items);
    sort.setSort(0, kelm::ModelSortMode::Descending);
    TakingBackFactory factory;
    grid->setEditorFactory(&factory);
    grid->setModel(&sort);
    // Finds the item's row in the root and maps it to the sorted view. It has to be evaluated anew
    // after each change, since both steps may give a different row.
    const auto viewRowOf = [&](const wchar_t* name) { return sort.mapFromRoot(ModelIndex(items.rowOf(name), 0)).row(); };

    wxWeakRef<wxWindow> editor(grid->beginEdit(viewRowOf(L"i20"), 0, 0));
    ASSERT_TRUE(editor);
    // In the root i20 moves from row 20 to 15, and with the insertion after this to 17. The editor
    // has to be tied to that root row, because the proxy's resets alone do not tell where the item
    // went.
    items.remove(0, 5);
    ASSERT_EQ(grid->editor(), editor.get());
    EXPECT_EQ(grid->editRow(), viewRowOf(L"i20"));
    items.insert(0, 2);
    ASSERT_EQ(grid->editor(), editor.get());
    EXPECT_EQ(grid->editRow(), viewRowOf(L"i20"));
    sort.setSort(0, kelm::ModelSortMode::Ascending);
    ASSERT_EQ(grid->editor(), editor.get());
    EXPECT_EQ(grid->editRow(), viewRowOf(L"i20"));
    grid->closeEditor(CloseEditorAction::Commit);
    EXPECT_EQ(factory.takenBackAt, std::vector<kelm::String>{L"i20"});

    factory.takenBackAt.clear();
    editor = grid->beginEdit(viewRowOf(L"i30"), 0, 0);
    ASSERT_TRUE(editor);
    // Removes i29, i30 and i31 from the root, so the edited item disappears along with its
    // neighbours on both sides.
    items.remove(items.rowOf(L"i30") - 1, 3);
    EXPECT_EQ(grid->editor(), nullptr);
    editor = grid->beginEdit(viewRowOf(L"i35"), 0, 0);
    ASSERT_TRUE(editor);
    // Here the root itself is reset, not just the proxy, so there is nothing left by which to
    // follow i35 and the edit must end.
    items.reverse();
    EXPECT_EQ(grid->editor(), nullptr);
    testsupport::runPendingEvents();
    EXPECT_TRUE(factory.takenBackAt.empty());

    grid->setModel(nullptr);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

// Closed through the grid after its model was destroyed, the editor goes as quietly.
TEST_F(ModelGridTest, FactoryEditorOfADestroyedModelClosesQuietly)
{
    auto items = std::make_unique<ItemsModel>(10);
    TakingBackFactory factory;
    grid->setEditorFactory(&factory);
    grid->setModel(items.get());
    const wxWeakRef<wxWindow> editor(grid->beginEdit(3, 0, 0));
    ASSERT_TRUE(editor);
    items.reset();
    // Commit is asked for, but there is no model to write to. The editor must go without an
    // exception and without the factory being handed a model that no longer exists.
    EXPECT_NO_THROW(grid->closeEditor(CloseEditorAction::Commit));
    EXPECT_EQ(grid->editor(), nullptr);
    testsupport::runPendingEvents();
    EXPECT_FALSE(editor);
    EXPECT_TRUE(factory.takenBackAt.empty());
    grid->setEditorFactory(nullptr);
    grid->setModel(model.get());
}

// ---------------------------------------------------------------------------------------------
// Factories, presses and drags, root selections

// Records what it was asked to edit; column 0 of rows from 20 on is not editable.
class RecordingFactory : public ModelEditorFactory
{
public:
    // The flag decides which model and index the grid should pass in: those of the root, or those
    // of the model it is bound to.
    explicit RecordingFactory(bool root) : m_root(root) {}
    bool editsRootModel() const override { return m_root; }
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        // Keeps the model together with the index, since an index alone does not show which model
        // of the chain it was meant for.
        created.emplace_back(&model, index);
        return new wxTextCtrl(parent, wxID_ANY);
    }
    void destroyEditor(wxWindow* editor, Model& model, const ModelIndex& index) override
    {
        released.emplace_back(&model, index);
        ModelEditorFactory::destroyEditor(editor, model, index);
    }
    std::vector<std::pair<Model*, ModelIndex>> created;
    std::vector<std::pair<Model*, ModelIndex>> released;

private:
    bool m_root;
};

class PartlyEditable : public RowsModel
{
public:
    PartlyEditable() : RowsModel(30) {}
    int flags(const ModelIndex& index) const override
    {
        // Takes the base flags and clears the one bit, so these cells stay checkable or not as
        // before and differ in being editable alone.
        const int f = RowsModel::flags(index);
        return index.row() >= 20 && index.column() == 0 ? f & ~kelm::ModelFlag::Editable : f;
    }
};

TEST_F(ModelGridTest, FactoryEditsTheRootModelWhenItAsksTo)
{
    PartlyEditable source;
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Descending);
    grid->setModel(&sort);
    // In descending text order the source row 3 is shown at row 6, so the two kinds of factory are
    // handed clearly different indexes.
    const ModelIndex view = sort.mapFromRoot(ModelIndex(3, 0));
    for (const bool root : {true, false}) {
        SCOPED_TRACE(root);
        RecordingFactory factory(root);
        grid->setEditorFactory(&factory);
        ASSERT_NE(grid->beginEdit(view.row(), 0, 0), nullptr);
        grid->closeEditor(CloseEditorAction::Cancel);
        const std::pair<Model*, ModelIndex> expected =
            root ? std::pair<Model*, ModelIndex>(&source, ModelIndex(3, 0)) : std::pair<Model*, ModelIndex>(&sort, view);
        EXPECT_EQ(factory.created, std::vector{expected});
        // The editor must be released with the same model and index it was created with.
        EXPECT_EQ(factory.released, std::vector{expected});

        // Source row 25 is not editable in column 0. The grid must find that out before it asks
        // the factory, hence the unchanged count of created editors.
        EXPECT_EQ(grid->beginEdit(sort.mapFromRoot(ModelIndex(25, 0)).row(), 0, 0), nullptr) << "not editable";
        EXPECT_EQ(factory.created.size(), 1u);
        grid->setEditorFactory(nullptr);
        testsupport::runPendingEvents();
    }
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, SelectLastRowSelectsAndEditsItsFirstCell)
{
    RecordingFactory factory(false);
    grid->setEditorFactory(&factory);
    // One call does both: it selects cell (29, 0) and opens its editor.
    grid->selectLastRow();
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0), ModelIndex(29, 0));
    EXPECT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editRow(), 29);
    EXPECT_EQ(grid->editColumn(), 0);
    grid->closeEditor(CloseEditorAction::Cancel);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

TEST_F(ModelGridTest, PressBelowTheLastRowPressesTheLastRow)
{
    RowsModel small(3);
    grid->setModel(&small);
    grid->setSelection(ModelSelection(ModelIndex(1, 0)));
    const wxRect last = grid->cellRectInView(2, 0);
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.m_x = last.x + 5;
    // A point 30 pixels under the last of three rows, where there is no cell. The press is
    // expected to act on row 2.
    e.m_y = last.GetBottom() + 30;
    e.m_leftDown = true;
    e.SetEventObject(grid->viewport());
    grid->onViewportMouse(e);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0), ModelIndex(2, 0)) << "the press is clamped to the cells";
    // The event is reused as the release, so that the press is finished before another model is
    // bound.
    e.SetEventType(wxEVT_LEFT_UP);
    e.m_leftDown = false;
    grid->onViewportMouse(e);
    grid->setModel(model.get());
}

TEST_F(ModelGridTest, DragSelectGrowsAndShrinksFromThePress)
{
    grid->setSelectionUnit(1);
    grid->setSelectionMode(4);
    grid->setSelection(rows({9}));
    // Row 2 is not selected, so the press replaces row 9 at once and becomes the fixed end of the
    // drag. The range is worked out from it for each motion, which is why going back from 5 to 3
    // drops rows 4 and 5.
    send(wxEVT_LEFT_DOWN, 2, 0);
    send(wxEVT_MOTION, 5, 0, 0x100);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4, 5}));
    send(wxEVT_MOTION, 3, 0, 0x100);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3})) << "shrinks back towards the press";
    send(wxEVT_LEFT_UP, 3, 0);

    // Mode 5 keeps what was selected before the press.
    grid->setSelectionMode(5);
    // Row 9 must survive this drag: rows 2 to 4 are added to what was there before.
    grid->setSelection(rows({9}));
    send(wxEVT_LEFT_DOWN, 2, 0);
    send(wxEVT_MOTION, 4, 0, 0x100);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4, 9}));
    send(wxEVT_LEFT_UP, 4, 0);
    // A press that unselects its row drags the range out of the selection.
    send(wxEVT_LEFT_DOWN, 3, 0);
    // Row 3 was selected, so pressing it took it out, and the drag continues in that sense. Rows 3
    // and 4 leave the selection, and 2 and 9 remain.
    send(wxEVT_MOTION, 4, 0, 0x100);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 9}));
    send(wxEVT_LEFT_UP, 4, 0);
}

TEST_F(ModelGridTest, DragOnPressStartsTheDragWithTheFirstMotion)
{
    grid->setSelectionMode(4);
    grid->setSelectionUnit(1);
    grid->setDragOnPress(true);
    int drags = 0;
    grid->dragStarted.connect([&](GridCellEvent&) { ++drags; });
    grid->setSelection(rows({2, 3}));
    send(wxEVT_LEFT_DOWN, 3, 0);
    // A single pixel would normally be too little. With this option the first motion is enough,
    // however short.
    send(wxEVT_MOTION, 3, 0, 0x100, wxPoint(1, 0));
    EXPECT_EQ(drags, 1) << "within the drag distance";
    // A row of -1 means that no press is being tracked any more, so the release that follows is
    // not taken for a click.
    EXPECT_EQ(grid->pressTracker().row(), -1) << "the press is the drag's now";
    send(wxEVT_LEFT_UP, 3, 0);
    grid->setDragOnPress(false);
}

TEST_F(ModelGridTest, RootSelectionIsShapedAndShownThroughTheProxy)
{
    RowsModel source(12);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Descending);
    RecordingFactory factory(false);
    grid->setEditorFactory(&factory);
    grid->setModel(&sort);
    grid->setSelectionUnit(1);
    const ModelIndex edited = sort.mapFromRoot(ModelIndex(1, 0));
    grid->beginEdit(edited.row(), 0, 0);
    ASSERT_NE(grid->editor(), nullptr);
    std::vector<std::string> signals;
    grid->selectionChanged.connect([&](const ModelSelection&) { signals.push_back("view"); });
    grid->rootSelectionChanged.connect([&](const ModelSelection&) { signals.push_back("root"); });
    std::vector<CloseEditorAction> closings;
    grid->editorClosing.connect([&](wxWindow*, CloseEditorAction a, bool&, bool&) { closings.push_back(a); });

    ModelSelection root(ModelIndex(4, 1));
    root.add(ModelIndex(40, 0));   // not in the model
    // Setting the selection from the root side must behave like a selection made in the view. It
    // commits the open editor, widens cell (4, 1) to the whole row because of unit 1 and leaves
    // out row 40, which the twelve rows do not have.
    grid->setRootSelection(root);
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(closings, std::vector<CloseEditorAction>{CloseEditorAction::Commit});
    // One signal of each kind is expected, the one for the view before the one for the root.
    EXPECT_EQ(signals, (std::vector<std::string>{"view", "root"}));
    ASSERT_EQ(grid->rootSelection().size(), 1u);
    EXPECT_EQ(grid->rootSelection().at(0), ModelIndex(4, Whole));
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0).row(), sort.mapFromRoot(ModelIndex(4, 0)).row());
    EXPECT_TRUE(grid->hasRootSelection());
    grid->setModel(nullptr);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

// Records the indexes whose drop rectangle it was asked to shape.
class ShapingGrid : public ModelGrid
{
public:
    using ModelGrid::ModelGrid;
    // Checks that the rectangle arrives as the plain cell rectangle and leaves it unchanged, so
    // just the fact of being asked is recorded.
    void adjustDropIndicatorRect(wxRect& rect, const wxRect& cell, const ModelIndex& index) override
    {
        EXPECT_EQ(rect, cell);
        shaped.push_back(index);
    }
    std::vector<ModelIndex> shaped;
};

TEST_F(ModelGridTest, DropRectangleIsShapedForTheFirstColumnAndWholeRows)
{
    auto* const shaping = new ShapingGrid(frame.get());
    shaping->SetClientSize(wxSize(300, 200));
    shaping->setModel(model.get());
    const ModelIndex cases[] = {ModelIndex(2, Whole), ModelIndex(2, 0), ModelIndex(2, 1)};
    for (const ModelIndex& index : cases) {
        shaping->setDropTargetIndicator(index);
        // The grid is rendered once for each index. Exactly one request is expected for the whole
        // row and one for column 0, and none for the cell in column 1.
        wxMemoryDC dc;
        shaping->prepareBufferDC(dc);
        shaping->renderToBuffer(dc);
        dc.SelectObject(wxNullBitmap);
    }
    EXPECT_EQ(shaping->shaped, (std::vector<ModelIndex>{ModelIndex(2, Whole), ModelIndex(2, 0)}));
    shaping->setModel(nullptr);
    shaping->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Cell answers from the model

// Row r: column 0 checkable with check state r % 3, column 1 highlighted from row 2 on, the
// cell (1, 0) two columns wide, texts that name their role; removeRows is recorded.
class AnswersModel : public RowsModel
{
public:
    AnswersModel() : RowsModel(6) {}
    kelm::String displayText(const ModelIndex& index, int role) const override
    {
        // The text spells out the role and the position it was asked for, so a result such as
        // "5:3,1" proves both that the right role was used and that the right cell was meant.
        return kelm::String::Format(L"%d:%d,%d", role, index.row(), index.column());
    }
    int flags(const ModelIndex& index) const override
    {
        int f = kelm::ModelFlag::Default;
        if (index.column() == 0)
            f |= kelm::ModelFlag::Checkable;
        if (index.column() == 1 && index.row() >= 2)
            f |= kelm::ModelFlag::Highlight;
        return f;
    }
    kelm::Variant data(const ModelIndex& index, int role) const override
    {
        // The check state is given as a number, not a bool, because there are three of them: rows
        // 0, 1 and 2 answer with 0, 1 and 2, and then it starts again.
        return role == kelm::ValueRole::CheckState ? kelm::Variant(index.row() % 3) : kelm::Variant();
    }
    int columnSpan(const ModelIndex& index) const override { return index == ModelIndex(1, 0) ? 2 : 1; }
    bool removeRows(const ModelSelection& selection) override
    {
        // Records the request and reports success without removing anything, so the row count and
        // the selection are the same for the next key press.
        removed.push_back(selection.sortedRows());
        return true;
    }
    std::vector<std::vector<int>> removed;
};

TEST_F(ModelGridTest, CellAnswersComeFromTheModel)
{
    AnswersModel answers;
    grid->setModel(&answers);
    EXPECT_EQ(grid->cellText(3, 1), L"5:3,1");
    EXPECT_EQ(grid->cellToolTip(3, 1), L"6:3,1");
    EXPECT_EQ(grid->columnSpan(1, 0), 2);
    EXPECT_EQ(grid->columnSpan(2, 0), 1);

    using namespace kelm::gui::CellState;
    grid->setSelection(ModelSelection(ModelIndex(4, 1)));
    const struct
    {
        int row, column, state;
    } cases[] = {
        {0, 0, CheckBox},                 // check state 0
        {1, 0, CheckBox | Checked},       // 1
        {2, 0, CheckBox | Undetermined},  // 2
        {1, 1, 0},
        {2, 1, Disabled},                 // flag 0x40 is passed on as 0x20
        {4, 1, Disabled | Selected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        // The flags are compared as a whole, so an extra bit fails as well as a missing one. Row 4
        // shows that the state taken from the model and the selection are combined.
        EXPECT_EQ(grid->cellHoverFlags(c.row, c.column), c.state);
    }
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, DeleteRemovesTheSelectedRowsAndTabStaysOnACheckableEditableCell)
{
    AnswersModel answers;
    grid->setModel(&answers);
    grid->setSelection(rows({1, 3}));
    // The disabled pass comes first. If it removed anything, there would be two records instead of
    // one.
    for (const bool enabled : {false, true}) {
        grid->deleteKeyEnabled = enabled;
        key(wxEVT_KEY_DOWN, WXK_DELETE);
    }
    EXPECT_EQ(answers.removed, (std::vector<std::vector<int>>{{1, 3}})) << "only while the key is enabled";

    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    // Tab stays in the grid only for a single cell that is both checkable and editable, where the
    // check box and the editor are two places to go. The third case fails for having two rows
    // selected.
    const std::pair<ModelSelection, bool> cases[] = {
        {ModelSelection(ModelIndex(2, 0)), true},    // checkable and editable
        {ModelSelection(ModelIndex(2, 1)), false},   // not checkable
        {ModelSelection(ModelIndex(2, 0), ModelIndex(3, 0), answers), false},
    };
    for (const auto& [selection, stays] : cases) {
        grid->setSelection(selection);
        EXPECT_EQ(grid->tabStaysInGrid(tab), stays);
    }
    grid->setModel(nullptr);
}

// The toolkit's text edit as the factory's editor, filled from the edit text.
class TextEditFactory : public ModelEditorFactory
{
public:
    bool editsRootModel() const override { return false; }
    wxWindow* createEditor(wxWindow* parent, Model&, const ModelIndex&, const ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        // The edit starts out empty; what it contains later is not this factory's doing.
        return new kelm::gui::wx::TextEdit(parent, L"");
    }
};

TEST_F(ModelGridTest, TypingStartsATextEditWithTheTypedLetter)
{
    TextEditFactory factory;
    grid->setEditorFactory(&factory);
    grid->setEditTriggers(0x80);
    grid->setSelection(ModelSelection(ModelIndex(4, 0)));
    wxKeyEvent e(wxEVT_KEY_DOWN);
    // Key-down events carry letters as upper-case codes, while the character actually typed is in
    // m_uniChar. The editor must receive that one, the small letter.
    e.m_keyCode = 'A';
    e.m_uniChar = L'a';
    e.SetEventObject(grid->viewport());
    grid->onKeyDown(e);
    auto* const editor = dynamic_cast<kelm::gui::wx::TextEdit*>(grid->editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->editRow(), 4);
    // The value is the typed letter alone. The cell's own text, "r4", must not be left in front of
    // or behind it.
    EXPECT_EQ(editor->GetValue(), L"a");
    grid->closeEditor(CloseEditorAction::Cancel);
    grid->setEditorFactory(nullptr);
    testsupport::runPendingEvents();
}

TEST_F(ModelGridTest, RowAndColumnUnitsInPressesAndKeys)
{
    grid->setSelectionMode(4);
    grid->setSelectionUnit(1);
    send(wxEVT_LEFT_DOWN, 2, 1);
    send(wxEVT_LEFT_UP, 2, 1);
    ASSERT_EQ(grid->selection().size(), 1u);
    // The press was made in column 1, but unit 1 turns it into an index for the whole row.
    EXPECT_EQ(grid->selection().at(0), ModelIndex(2, Whole));
    send(wxEVT_LEFT_DOWN, 4, 0, wxMOD_SHIFT);
    send(wxEVT_LEFT_UP, 4, 0, wxMOD_SHIFT);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4}));
    // Extends the range of 2 to 4 by one row. The plain Down after it does not reduce the
    // selection to one row but shifts all four, from 2 to 5 to 3 to 6.
    key(wxEVT_KEY_DOWN, WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{2, 3, 4, 5}));
    for (const ModelIndex& index : grid->selection())
        EXPECT_TRUE(index.isWholeRow());
    key(wxEVT_KEY_DOWN, WXK_DOWN);
    EXPECT_EQ(rowsOf(grid->selection()), (std::vector<int>{3, 4, 5, 6})) << "the rows move together";

    // Unit 2 selects columns: whichever row is pressed, the entry has row -1. Row 20 counts as
    // selected in column 1 although the press was on row 7.
    grid->setSelectionUnit(2);
    send(wxEVT_LEFT_DOWN, 7, 1);
    send(wxEVT_LEFT_UP, 7, 1);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->selection().at(0).row(), -1) << "the whole column";
    EXPECT_EQ(grid->selection().at(0).column(), 1);
    EXPECT_TRUE(grid->isCellSelected(20, 1));
    EXPECT_FALSE(grid->isCellSelected(20, 0));
}

TEST_F(ModelGridTest, CheckBoxClickInAScrolledGrid)
{
    grid->Scroll(0, 12);
    int sx = 0;
    int sy = 0;
    grid->scrollOffset(&sx, &sy);
    ASSERT_GT(sy, 0);
    const wxRect box = grid->cellRenderer()->checkBoxRect(
        grid->cellRect(20, 1), kelm::gui::wx::GridColumnStyle{grid->columnAlignment(1), grid});
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent e(type);
        // The box is in content coordinates while mouse events use those of the view, so the
        // scroll offset has to be taken off.
        e.m_x = box.x + box.width / 2 - sx;
        e.m_y = box.y + box.height / 2 - sy;
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        e.SetEventObject(grid->viewport());
        grid->onViewportMouse(e);
    }
    EXPECT_TRUE(model->checked(20));
    // This is the row that would be hit if the handler forgot to add the offset back. With the
    // view scrolled by 12 rows, for example, it would be row 8.
    EXPECT_FALSE(model->checked(20 - sy / static_cast<int>(grid->rowAxis().defaultSize())));
}

TEST_F(ModelGridTest, FilteringAndSortingProxiesShowRowsInsertedAtTheSource)
{
    for (const bool hideFirst : {true, false}) {
        SCOPED_TRACE(hideFirst ? "hide filtering row 0" : "sort sorting");
        RowsModel source(6);
        kelm::ModelProxyHide hide;
        kelm::ModelProxySort sort;
        kelm::ModelProxy* proxy = &sort;
        int shown = 6;
        if (hideFirst) {
            // Returning true hides the row, so five of the six are shown at the start.
            hide.setFilter([](Model*, int row) { return row == 0; });
            proxy = &hide;
            shown = 5;
        }
        proxy->setSourceModel(&source);
        if (hideFirst)
            hide.refilter();
        else
            sort.setSort(0, kelm::ModelSortMode::Descending);
        grid->setModel(proxy);
        ASSERT_EQ(grid->rowAxis().count(), shown);
        // The three rows go in at 3, beyond the filtered row 0, so all of them must appear: 8 rows
        // with the filter and 9 with the sort.
        source.insert(3, 3);
        EXPECT_EQ(grid->rowAxis().count(), shown + 3);
        grid->setModel(nullptr);
        proxy->setSourceModel(nullptr);
    }
}

TEST_F(ModelGridTest, KeptSelectionSurvivesRowsAppendedToASortedSource)
{
    RowsModel source(12);
    kelm::ModelProxySort sort;
    sort.setSourceModel(&source);
    sort.setSort(0, kelm::ModelSortMode::Ascending);
    grid->setKeepSelectionBySource(true);
    grid->setModel(&sort);
    grid->setSelection(ModelSelection(sort.mapFromRoot(ModelIndex(3, 0))));
    std::vector<int> announced;
    grid->rootSelectionChanged.connect([&](const ModelSelection& s) {
        // An empty selection is noted as -1, so even a selection that is dropped for a moment and
        // then restored would be seen.
        announced.push_back(s.isEmpty() ? -1 : s.at(0).row());
    });

    ASSERT_EQ(grid->selection().at(0).row(), 5);   // r0 r1 r10 r11 r2 r3
    // The view row of r3 changes from 5 to 8, but in the source it is still row 3. The grid has to
    // move its selection without announcing a change of the root selection.
    source.insert(12, 3);                          // r12 to r14 sort in before r2
    ASSERT_EQ(grid->rootSelection().size(), 1u);
    EXPECT_EQ(grid->rootSelection().at(0).row(), 3);
    ASSERT_EQ(grid->selection().size(), 1u);
    EXPECT_EQ(grid->cellText(grid->selection().at(0).row(), 0), L"r3");
    EXPECT_TRUE(announced.empty()) << "the root item never changed";
    grid->setModel(nullptr);
    grid->setKeepSelectionBySource(false);
}

} // namespace
