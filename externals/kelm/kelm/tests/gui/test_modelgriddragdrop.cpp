// Row drag and drop on a model grid: the zones of a row as a plain table, then a shown grid
// whose drag calls are made the way the drag tracker makes them.
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modelgriddragdrop.h"
#include "model/kelm_standarditemmodel.h"
#include "test_gui_app.h"
#include "testsupport_eventloop.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::StandardItemModel;
using kelm::StandardModelItem;
using kelm::gui::wx::DragInfo;
using kelm::gui::wx::ModelGrid;
using kelm::gui::wx::ModelGridDragDrop;
using kelm::gui::wx::RowDropZone;
using kelm::gui::wx::rowDropZone;
using testgui::Owned;
using testsupport::runPendingEvents;

// The arguments are the row's top, its height, the pointer's y and whether the row takes drops
// onto it. With that flag a 24-pixel row gives its offsets 0 to 8 to Before, 9 to 14 to Onto and
// 15 to 23 to After, so y 108 is Before and y 109 is Onto.
TEST(RowDropZone, ThirdsOntoAndHalvesAround)
{
    struct Case
    {
        int y;
        bool onto;
        RowDropZone want;
    };
    std::vector<Case> cases;
    // A row 24 high at y = 100.
    for (int y = 100; y <= 108; ++y)
        cases.push_back({y, true, RowDropZone::Before});
    for (int y = 109; y <= 114; ++y)
        cases.push_back({y, true, RowDropZone::Onto});
    for (int y = 115; y <= 123; ++y)
        cases.push_back({y, true, RowDropZone::After});
    // Without the flag there is no middle band and the row splits in two runs of 12: y 111 is
    // offset 11 and Before, y 112 is offset 12 and After.
    for (int y = 100; y <= 111; ++y)
        cases.push_back({y, false, RowDropZone::Before});
    for (int y = 112; y <= 123; ++y)
        cases.push_back({y, false, RowDropZone::After});
    for (const Case& c : cases)
        EXPECT_EQ(rowDropZone(100, 24, c.y, c.onto), c.want) << "y " << c.y << (c.onto ? " onto" : "");

    // Rows too low for a middle third are only before or after.
    EXPECT_EQ(rowDropZone(0, 2, 0, true), RowDropZone::Before);
    // A row of 2 pixels has one for each half: y 0 is Before and y 1 is After, though the flag
    // asks for Onto as well.
    EXPECT_EQ(rowDropZone(0, 2, 1, true), RowDropZone::After);
}

namespace {

// A list whose drops are recorded and answered as the test says.
class DropModel : public StandardItemModel
{
public:
    // One request as the model saw it. The tests pin the position as 0 before the row, 1 after it
    // and 2 onto it.
    struct Call
    {
        int position;
        int row;
        std::vector<int> rows;
    };

    // Answers by row number, whatever the column. The set starts empty, so until a test fills it
    // the middle of a row counts as before or after.
    bool canDropOnto(const ModelIndex& index) const override { return onto.count(index.row()) > 0; }
    bool dropRows(int position, const ModelIndex& at, ModelSelection rows, ModelSelection* filled) override
    {
        // Recorded ahead of the throw and the answer, so a refused or throwing drop still counts
        // as one call. Tests rely on this to tell "asked and refused" from "not asked".
        calls.push_back({position, at.row(), rows.sortedRows()});
        if (throws)
            throw std::runtime_error("drop failed");
        // The selection is handed back on acceptance alone; a refusal leaves the caller's object
        // untouched.
        if (answer && filled != nullptr)
            *filled = fill;
        return answer;
    }

    std::set<int> onto;
    bool answer = true;
    bool throws = false;
    // Empty by default, so an accepted drop then leaves the grid with nothing selected, and a test
    // that drags again has to select first.
    ModelSelection fill;
    std::vector<Call> calls;
};

// Appends to the rows already there and sends a single reset after the last one, so listeners hear
// of the finished list.
void fill(StandardItemModel& model, int count)
{
    for (int i = 0; i < count; ++i)
        model.rows().push_back(kelm::makeRC<StandardModelItem>(L"row " + std::to_wstring(i), 0x07));
    model.emitReset();
}

// Members are destroyed in reverse order of declaration: the drag object first, then the frame
// with its grid, and the model last. Keep that order, because the grid points at the model and the
// drag object was given the grid.
class GridRowDragTest : public ::testing::Test
{
protected:
    GridRowDragTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"drag", wxPoint(360, 220), wxSize(300, 300)))
    {
        // The frame is the parent and deletes the grid with itself, hence the raw pointer.
        m_grid = new ModelGrid(m_frame.get());
        fill(m_model, 4);
        m_grid->setModel(&m_model);
        m_frame->Show();
        // The tests work in screen coordinates, so the window has to be on screen and its pending
        // events handled before any point is computed.
        testsupport::runEventLoopUntil([&] { return m_frame->IsShownOnScreen(); });
        runPendingEvents();
        m_dnd = std::make_unique<ModelGridDragDrop>(m_grid);
    }

    // The screen point dy pixels into the row (its own top is 0); a row past the last is
    // below the grid's rows.
    DragInfo at(int row, int dy)
    {
        // The height of row 0 stands for every row, which holds as long as the rows are equally
        // high. With a height of 24, at(2, 12) lies 60 pixels below the top of row 0, and at(6, 2)
        // lies 146 below it, past the 96 pixels that four rows take.
        const int height = static_cast<int>(m_grid->rowAxis().size(0));
        const wxRect first = m_grid->cellRectInView(0, 0);
        DragInfo info;
        info.point = m_grid->viewport()->ClientToScreen(wxPoint(first.x + 5, first.y + row * height + dy));
        info.button = 1;
        info.source = m_dnd.get();
        return info;
    }
    int rowHeight() { return static_cast<int>(m_grid->rowAxis().size(0)); }
    void select(std::vector<int> rows)
    {
        // The indexes come from m_model, so this fits only while the grid shows that model.
        ModelSelection s;
        for (const int r : rows)
            s.add(m_model.index(r, 0, ModelIndex::invalid()));
        m_grid->setSelection(s);
    }
    bool noIndicators()
    {
        return m_grid->dropInsertIndex().isInvalid() && m_grid->dropTargetIndex().isInvalid();
    }

    DropModel m_model;
    Owned<wxFrame> m_frame;
    ModelGrid* m_grid = nullptr;
    std::unique_ptr<ModelGridDragDrop> m_dnd;
};

} // namespace

TEST_F(GridRowDragTest, MovesShowTheZoneOfTheRowUnderThePointer)
{
    m_model.onto = {2};
    select({0});
    // The start of the drag places a marker by itself; no move is needed for the checks that
    // follow.
    m_dnd->beginDrag(at(1, 1));
    EXPECT_EQ(m_dnd->draggedRows().sortedRows(), std::vector<int>{0});
    EXPECT_EQ(m_grid->dropInsertIndex().row(), 1);
    EXPECT_TRUE(m_grid->dropInsertBefore());
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_POINT_RIGHT);

    const int h = rowHeight();
    // The last pixel of the row, so the marker stays on row 1 but changes sides.
    m_dnd->dragMoved(at(1, h - 1));
    EXPECT_EQ(m_grid->dropInsertIndex().row(), 1);
    EXPECT_FALSE(m_grid->dropInsertBefore());
    EXPECT_TRUE(m_grid->dropTargetIndex().isInvalid());

    // Half the height falls in the middle band, for example offset 12 of 24. Row 2 is in the
    // model's set, so the target marker replaces the insert marker.
    m_dnd->dragMoved(at(2, h / 2));
    EXPECT_EQ(m_grid->dropTargetIndex().row(), 2);
    EXPECT_TRUE(m_grid->dropInsertIndex().isInvalid());

    // The same middle of a row that takes no drops onto it.
    m_dnd->dragMoved(at(1, h / 2));
    EXPECT_EQ(m_grid->dropInsertIndex().row(), 1);
    EXPECT_TRUE(m_grid->dropTargetIndex().isInvalid());

    // Below the last row, then off the grid.
    m_dnd->dragMoved(at(6, 2));
    EXPECT_TRUE(noIndicators());
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_POINT_RIGHT);
    // Puts a marker back, so the move off the grid has something to clear.
    m_dnd->dragMoved(at(1, 1));
    DragInfo outside = at(1, 1);
    outside.point = m_frame->GetScreenPosition() + wxPoint(-40, -40);
    m_dnd->dragMoved(outside);
    EXPECT_TRUE(noIndicators());
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_NO_ENTRY);

    // Again a marker is set first, so that the end of the drag is what removes it and restores the
    // arrow.
    m_dnd->dragMoved(at(2, h / 2));
    m_dnd->dragEnded(true, at(2, h / 2));
    EXPECT_TRUE(noIndicators());
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_ARROW);
}

TEST_F(GridRowDragTest, DropsThatDoNothing)
{
    struct Case
    {
        const char* what;
        int row;
        int dy;
        bool outside;
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"released outside the grid", 1, 1, true, false},
        {"released below the last row", 6, 2, false, false},
        {"cancelled over a row", 1, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_model.calls.clear();
        // Row 3 is neither pressed nor released on, so finding it still selected at the end shows
        // that the failed drop left the selection alone.
        select({3});
        m_dnd->beginDrag(at(1, 1));
        DragInfo release = at(c.row, c.dy);
        if (c.outside)
            release.point = m_frame->GetScreenPosition() + wxPoint(-40, -40);
        // Outside, the release comes without a move there: the marker the last move inside
        // the grid left must not be used. Elsewhere the tracker moves there first.
        if (!c.outside)
            m_dnd->dragMoved(release);
        EXPECT_FALSE(m_dnd->dropAt(c.cancelled, release));
        EXPECT_TRUE(m_model.calls.empty());
        EXPECT_TRUE(noIndicators());
        EXPECT_EQ(m_grid->selection().sortedRows(), std::vector<int>{3});
    }
}

TEST_F(GridRowDragTest, TheModelDecidesTheDrop)
{
    select({3});
    m_dnd->beginDrag(at(1, 1));
    m_model.answer = false;
    // The refusal comes from the model, which was asked once; the grid must keep its selection and
    // still drop its markers.
    EXPECT_FALSE(m_dnd->dropAt(false, at(1, 1)));
    ASSERT_EQ(m_model.calls.size(), 1u);
    EXPECT_EQ(m_grid->selection().sortedRows(), std::vector<int>{3});
    EXPECT_TRUE(noIndicators());

    // Accepted before row 1: the model gets position 0, row 1 and the dragged rows, and the
    // grid shows what it filled.
    m_model.calls.clear();
    m_model.answer = true;
    m_model.fill = ModelSelection(m_model.index(1, 0, ModelIndex::invalid()));
    select({2, 3});
    m_dnd->beginDrag(at(1, 1));
    select({0});   // a selection change during the drag does not change what is dragged
    EXPECT_TRUE(m_dnd->dropAt(false, at(1, 1)));
    ASSERT_EQ(m_model.calls.size(), 1u);
    EXPECT_EQ(m_model.calls[0].position, 0);
    EXPECT_EQ(m_model.calls[0].row, 1);
    EXPECT_EQ(m_model.calls[0].rows, (std::vector<int>{2, 3}));
    EXPECT_EQ(m_grid->selection().sortedRows(), std::vector<int>{1});

    // After a row and onto one.
    m_model.calls.clear();
    m_model.onto = {2};
    // Nothing is selected anew here: the previous drop left row 1 selected, and that row is
    // dragged both times. The last pixel of row 0 gives position 1, the middle of row 2 gives
    // position 2.
    m_dnd->beginDrag(at(0, rowHeight() - 1));
    EXPECT_TRUE(m_dnd->dropAt(false, at(0, rowHeight() - 1)));
    m_dnd->beginDrag(at(2, rowHeight() / 2));
    EXPECT_TRUE(m_dnd->dropAt(false, at(2, rowHeight() / 2)));
    ASSERT_EQ(m_model.calls.size(), 2u);
    EXPECT_EQ(m_model.calls[0].position, 1);
    EXPECT_EQ(m_model.calls[0].row, 0);
    EXPECT_EQ(m_model.calls[1].position, 2);
    EXPECT_EQ(m_model.calls[1].row, 2);
}

TEST_F(GridRowDragTest, ADropThatThrowsLeavesNoIndicators)
{
    select({0});
    m_dnd->beginDrag(at(2, 1));
    // Without a marker at this point the check after the throw would pass for no reason.
    ASSERT_FALSE(noIndicators());
    m_model.throws = true;
    // The model's exception reaches the caller, but the markers have to be gone by then and the
    // selection unchanged.
    EXPECT_THROW(m_dnd->dropAt(false, at(2, 1)), std::runtime_error);
    EXPECT_TRUE(noIndicators());
    EXPECT_EQ(m_grid->selection().sortedRows(), std::vector<int>{0});
}

TEST_F(GridRowDragTest, RowsOrModelsThatChangeMidDrag)
{
    select({0});
    m_dnd->beginDrag(at(3, 1));
    ASSERT_EQ(m_grid->dropInsertIndex().row(), 3);
    // The row under the marker goes.
    m_model.rows().pop_back();
    // Rows 0 and 1 remain, so the old point over row 3 now lies below the last row. No move
    // follows, so the drop itself has to notice that its marker is stale.
    m_model.rows().pop_back();
    m_model.emitReset();
    runPendingEvents();
    EXPECT_FALSE(m_dnd->dropAt(false, at(3, 1)));
    EXPECT_TRUE(m_model.calls.empty());

    // Another model replaces the grid's during the drag: the dragged rows mean nothing there.
    DropModel other;
    fill(other, 4);
    select({0});
    m_dnd->beginDrag(at(1, 1));
    // The new model also has four rows, so row 1 exists under the pointer and the refusal can't
    // come from the position.
    m_grid->setModel(&other);
    m_dnd->dragMoved(at(1, 1));
    EXPECT_FALSE(m_dnd->dropAt(false, at(1, 1)));
    EXPECT_TRUE(other.calls.empty());
    EXPECT_TRUE(noIndicators());
    // Also detaches the local model, which is destroyed at the end of this body while the
    // fixture's grid lives on.
    m_grid->setModel(nullptr);
    m_dnd->dragMoved(at(1, 1));
    EXPECT_FALSE(m_dnd->dropAt(false, at(1, 1)));
}

TEST_F(GridRowDragTest, TheCellDragStartsADragWithThePressedButton)
{
    struct Case
    {
        const char* what;
        bool left, middle, right;
        // Otherwise the button number: 1 left, 2 middle, 3 right. With several held, left goes
        // before middle and middle before right.
        int want;   // 0: no drag
    };
    const std::vector<Case> cases = {
        {"left", true, false, false, 1},   {"middle", false, true, false, 2},
        {"right", false, false, true, 3},  {"left wins", true, false, true, 1},
        {"middle before right", false, true, true, 2}, {"no button", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxMouseEvent mouse(wxEVT_MOTION);
        mouse.SetLeftDown(c.left);
        mouse.SetMiddleDown(c.middle);
        mouse.SetRightDown(c.right);
        mouse.SetPosition(wxPoint(5, 5));
        // The position is relative to this window; the expected start is the same point (5, 5)
        // converted to the screen from the viewport.
        mouse.SetEventObject(m_grid->viewport());
        kelm::gui::wx::GridCellEvent cell;
        cell.row = 0;
        cell.column = 0;
        cell.event = &mouse;
        // The signal is raised directly, in place of a real mouse gesture. The cell event points
        // at the mouse event on the stack, which lives until the end of this pass.
        m_grid->dragStarted.emit(cell);
        auto& tracker = kelm::gui::wx::DragEventHandler::instance();
        if (c.want == 0) {
            EXPECT_FALSE(kelm::gui::wx::isActiveDragHandler(m_dnd.get()));
            continue;
        }
        ASSERT_TRUE(kelm::gui::wx::isActiveDragHandler(m_dnd.get()));
        EXPECT_EQ(tracker.info().button, c.want);
        EXPECT_EQ(tracker.info().source, m_dnd.get());
        EXPECT_EQ(tracker.info().start, m_grid->viewport()->ClientToScreen(wxPoint(5, 5)));
        // Ends the drag as cancelled. The tracker is one shared instance, so a drag left running
        // would carry over into the next case.
        kelm::gui::wx::endDragDrop(true);
        EXPECT_FALSE(kelm::gui::wx::isActiveDragHandler(m_dnd.get()));
        EXPECT_TRUE(noIndicators());
    }
}

TEST_F(GridRowDragTest, DraggedRowsThatVanishAreNotDropped)
{
    // Rows 2 and 3 dragged; row 3 goes before the drop, then row 2 as well.
    select({2, 3});
    m_dnd->beginDrag(at(0, 1));
    m_model.rows().pop_back();
    m_model.emitReset();
    runPendingEvents();
    // Row 0 outlives both removals, so the place to drop stays valid and the outcome depends on
    // the dragged rows alone.
    m_dnd->dragMoved(at(0, 1));
    EXPECT_TRUE(m_dnd->dropAt(false, at(0, 1)));
    ASSERT_EQ(m_model.calls.size(), 1u);
    EXPECT_EQ(m_model.calls[0].rows, std::vector<int>{2}) << "only the rows still there";

    m_model.calls.clear();
    // The accepted drop selected the model's empty fill, so row 2 has to be selected again.
    select({2});
    m_dnd->beginDrag(at(0, 1));
    m_model.rows().pop_back();
    m_model.emitReset();
    runPendingEvents();
    m_dnd->dragMoved(at(0, 1));
    EXPECT_FALSE(m_dnd->dropAt(false, at(0, 1)));
    EXPECT_TRUE(m_model.calls.empty()) << "nothing left to drop";
    EXPECT_TRUE(noIndicators());
}

TEST_F(GridRowDragTest, TheGridDestroyedMidDrag)
{
    select({0});
    m_dnd->beginDrag(at(1, 1));
    // Taken while the grid exists, because at() reads its geometry; the calls after the deletion
    // reuse it.
    const DragInfo info = at(1, 1);
    // A deleted child window removes itself from its parent, so the frame won't delete it a second
    // time.
    delete m_grid;
    m_grid = nullptr;
    m_dnd->dragMoved(info);
    EXPECT_FALSE(m_dnd->dropAt(false, info));
    m_dnd->dragEnded(true, info);
    EXPECT_TRUE(m_model.calls.empty());
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_ARROW);
}

// The drag as the tracker runs it: a motion over the captured window, then the release.
TEST_F(GridRowDragTest, TheTrackerRunsTheDragAndPassesOnAThrowingDrop)
{
    auto& tracker = kelm::gui::wx::DragEventHandler::instance();
    // Starts a drag through the grid's signal, then sends one motion to the window the tracker
    // uses. The assertions inside leave just this lambda, so the test body runs on after a failure
    // here.
    const auto startOver = [&](int row, int dy) {
        wxMouseEvent press(wxEVT_MOTION);
        press.SetLeftDown(true);
        press.SetPosition(wxPoint(5, 5));
        press.SetEventObject(m_grid->viewport());
        kelm::gui::wx::GridCellEvent cell;
        cell.row = 0;
        cell.column = 0;
        cell.event = &press;
        m_grid->dragStarted.emit(cell);
        ASSERT_TRUE(kelm::gui::wx::isActiveDragHandler(m_dnd.get()));
        wxWindow* const window = tracker.window();
        ASSERT_NE(window, nullptr);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetLeftDown(true);
        // The tracker's window has its own client origin, so the screen point is converted for it.
        motion.SetPosition(window->ScreenToClient(at(row, dy).point));
        motion.SetEventObject(window);
        // Handled synchronously, so the markers can be checked as soon as this returns.
        window->GetEventHandler()->ProcessEvent(motion);
    };

    select({3});
    startOver(1, 1);
    EXPECT_EQ(m_grid->dropInsertIndex().row(), 1);
    EXPECT_TRUE(m_grid->dropInsertBefore());
    // Not cancelled, so this drops where the last motion was: before row 1, as position 0.
    kelm::gui::wx::endDragDrop(false);
    ASSERT_EQ(m_model.calls.size(), 1u);
    EXPECT_EQ(m_model.calls[0].position, 0);
    EXPECT_EQ(m_model.calls[0].rows, std::vector<int>{3});
    EXPECT_TRUE(noIndicators());

    m_model.calls.clear();
    m_model.throws = true;
    select({3});   // the accepted drop selected what the model filled: nothing
    startOver(2, 1);
    ASSERT_FALSE(noIndicators());
    // The exception passes through the tracker too, yet the drag must be over afterwards: no
    // active handler, no markers and the arrow cursor back.
    EXPECT_THROW(kelm::gui::wx::endDragDrop(false), std::runtime_error);
    EXPECT_EQ(m_model.calls.size(), 1u);
    EXPECT_TRUE(noIndicators());
    EXPECT_FALSE(kelm::gui::wx::isActiveDragHandler(m_dnd.get()));
    EXPECT_EQ(m_dnd->cursorShown(), wxCURSOR_ARROW);
}

TEST_F(GridRowDragTest, TheModelDestroyedMidDrag)
{
    auto doomed = std::make_unique<DropModel>();
    fill(*doomed, 4);
    m_grid->setModel(doomed.get());
    runPendingEvents();
    // The index has to come from the model the grid shows, so select(), which uses m_model, won't
    // do.
    m_grid->setSelection(ModelSelection(doomed->index(0, 0, ModelIndex::invalid())));
    m_dnd->beginDrag(at(1, 1));
    ASSERT_FALSE(noIndicators());
    // The model goes while the grid still shows it and a marker is set; nothing detaches it first.
    // The move, drop and end that follow must cope with that.
    doomed.reset();
    runPendingEvents();
    m_dnd->dragMoved(at(1, 1));
    EXPECT_FALSE(m_dnd->dropAt(false, at(1, 1)));
    EXPECT_TRUE(noIndicators());
    m_dnd->dragEnded(true, at(1, 1));
}
