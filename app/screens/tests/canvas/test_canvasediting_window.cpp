// The canvas as an editor on the display: presses sent to it, motions, releases and keys sent
// where the application's drag follows the mouse (the frame, its top window), with the drag's
// start clock set by the test; drops sent from a drag source holding a text; the context menu
// as its presenter sees it. Geometry, selection, undo steps and texts are checked; pixels only
// where a drag step's partial redraw is held to a whole one.
#include "canvas/test_canvasfixture.h"

#include "panel/mainframe_apppanel.h"

#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugevalue.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"

#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dragdrop/kelm_gui_dragstart.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelindex.h"

#include <wx/dataobj.h>
#include <wx/event.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using canvastest::CanvasFixture;
namespace gui = kelm::gui::wx;

namespace {

// What the gauge list's drag would carry: a text.
class TextSource : public gui::IDragSource
{
public:
    // The source owns the data object and dragData() lends it as a plain pointer, so a TextSource
    // must outlive each DragInfo that points to it.
    explicit TextSource(const wxString& text) : m_data(std::make_unique<wxTextDataObject>(text)) {}
    wxDataObject* dragData() const override { return m_data.get(); }

private:
    std::unique_ptr<wxTextDataObject> m_data;
};

// The base constructor has already made the frame and the canvas, so this class only joins them to
// the drag: it sets the top window, the clock and the status text. Input is sent straight to the
// event handlers, so a test can check the outcome as soon as a helper returns.
class CanvasEditingWindow : public CanvasFixture
{
protected:
    CanvasEditingWindow()
    {
        wxTheApp->SetTopWindow(m_frame.get());
        // The drag handler is one shared instance. The clock it had is kept so that the destructor
        // can put it back before m_clock, a member of the base, is gone.
        m_previousClock = gui::DragEventHandler::instance().setClockSource(&m_clock);
        m_canvas->setStatusSink([this](const kelm::String& text) { status = text.toUtf8(); });
    }
    ~CanvasEditingWindow() override
    {
        // An ASSERT that returns early can leave a drag under way. It is ended here, while the
        // canvas and the test's clock still exist, so that it does not reach into the next test.
        if (gui::DragEventHandler::instance().handler() != nullptr)
            gui::endDragDrop(true);
        gui::DragEventHandler::instance().setClockSource(m_previousClock);
    }

    void SetUp() override
    {
        // Positions pass through screen coordinates, so the canvas must be on screen first. A
        // failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_canvas->IsShownOnScreen(); }));
        showGridPage();
        // This flag lives outside the fixture, so an earlier test could have left it set. It is
        // cleared because the tests compare the names of undo steps.
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
        testsupport::runPendingEvents();
    }

    // The canvas's client point of a page point.
    wxPoint clientOf(const wxPoint& page) const
    {
        // The result is scaled, shifted and cut to whole pixels before the scroll origin is added.
        // At scale 1.225 with offsets 10 and 56, page point (100, 100) gives 132.5 and 178.5,
        // hence client point (132, 178).
        const kelm::gui::wx::ViewTransform& t = m_canvas->transform();
        return wxPoint(static_cast<int>(page.x * t.scale + t.offsetX), static_cast<int>(page.y * t.scale + t.offsetY)) +
               m_canvas->scrollOrigin();
    }

    void press(const wxPoint& page, bool control = false)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(clientOf(page));
        event.SetEventObject(m_canvas);
        // An event built by hand carries no button state, so the held button is set explicitly.
        event.m_leftDown = true;
        event.SetControlDown(control);
        m_canvas->GetEventHandler()->ProcessEvent(event);
    }
    // Motions and releases go where the drag holds the mouse: the frame.
    void frameMouse(wxEventType type, const wxPoint& page)
    {
        wxMouseEvent event(type);
        // The page point goes through the canvas to the screen and back into the frame's client
        // area, because a mouse event's position is relative to the window that receives it.
        event.SetPosition(m_frame->ScreenToClient(m_canvas->ClientToScreen(clientOf(page))));
        event.SetEventObject(m_frame.get());
        // Motions count as made with the button held; only the release reports it up.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    void moveTo(const wxPoint& page) { frameMouse(wxEVT_MOTION, page); }
    void release(const wxPoint& page) { frameMouse(wxEVT_LEFT_UP, page); }
    // The window is a parameter because editing keys go to the canvas, while Escape during a drag
    // goes to the frame that holds the mouse.
    void key(wxEventType type, int code, wxWindow* window, bool control = false, bool alt = false)
    {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetControlDown(control);
        event.SetAltDown(alt);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // This is a hover: it takes client coordinates, holds no button and goes to the canvas itself,
    // unlike moveTo().
    void canvasMotion(const wxPoint& client)
    {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(client);
        event.SetEventObject(m_canvas);
        m_canvas->GetEventHandler()->ProcessEvent(event);
    }

    // The steps done, and the name of the last of them.
    std::uint32_t steps() const { return m_grid->history.undoPosition(); }
    std::string lastStep() const
    {
        // The undo position counts the steps done, so the last one sits at index steps() - 1. With
        // no steps that unsigned subtraction would wrap round, hence the null branch and the empty
        // name.
        const kelm::Command* const done =
            steps() == 0 ? nullptr : m_grid->history.entryCommand(static_cast<std::size_t>(steps() - 1));
        return done != nullptr ? done->text().toUtf8() : std::string();
    }

    // The event sent to the canvas; its result.
    int send(gui::DragDropEvent& event)
    {
        // The handler runs within this call and writes its answer into the event, so the result
        // can be read right after it.
        m_canvas->GetEventHandler()->ProcessEvent(event);
        return event.result();
    }

    // The starting text is not empty, so a test can tell an empty status sent by the canvas from
    // no status at all.
    std::string status = "untouched";
    kelm::ClockSource* m_previousClock = nullptr;
};

} // namespace

TEST_F(CanvasEditingWindow, DraggingASelectedGaugeMovesTheSelectionAndEscapePutsItBack)
{
    selection().setSnapToGrid(true);
    selection().setGridSize(10);
    // The left edge starts off the 10-pixel grid, at 13, so that snapping shows in the numbers
    // checked below.
    m_grid->gauge(1)->setRectangle(GaugeRect{{13, 4}, {60, 60}});
    selectCells({1, 11});
    const GaugeRect second = m_grid->gauge(11)->rectangle();
    const std::uint32_t before = steps();

    press({20, 20});
    EXPECT_TRUE(m_canvas->movingSelection());
    moveTo({21, 20});
    EXPECT_TRUE(gui::DragEventHandler::instance().isStarted()) << "a move begins at the first motion";
    // The pointer is 8 pixels from the press: 13 + 8 = 21 snaps to 20, a move of 7. The anchor
    // follows the move made and not the pointer, 20 + 7 = 27, so the pixel left over still counts
    // in the next motion.
    moveTo({28, 20});
    EXPECT_EQ(m_grid->gauge(1)->rectangle().position, (GaugePoint{20, 4}));
    EXPECT_EQ(m_canvas->dragAnchor(), wxPoint(27, 20));
    // The second gauge takes the same 7 pixels and is not snapped by itself, which keeps the
    // distances within the selection.
    EXPECT_EQ(m_grid->gauge(11)->rectangle().position.x, second.position.x + 7) << "the whole selection moves";
    release({28, 20});
    EXPECT_FALSE(m_canvas->movingSelection());
    // Both motions of the drag end up in a single undo step.
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Move Gauges");

    press({25, 20});
    moveTo({26, 20});
    moveTo({60, 60});
    EXPECT_NE(m_grid->gauge(1)->rectangle().position, (GaugePoint{20, 4}));
    key(wxEVT_KEY_DOWN, WXK_ESCAPE, m_frame.get());
    EXPECT_EQ(gui::DragEventHandler::instance().handler(), nullptr);
    EXPECT_EQ(m_grid->gauge(1)->rectangle().position, (GaugePoint{20, 4})) << "Escape puts it back";
    // A drag given up with Escape still counts as a step of its own, although the gauge is back
    // where the drag began.
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(lastStep(), "Move Gauges");
}

// A drag step redraws only the moved gauges' old and new places (on the picture and on the
// window), which must leave both as a whole redraw would: in the fitted view, whose scaling
// spreads an edge over its neighbouring pixels, with the ink of strokes past a gauge's edges,
// with the page's texts outside the places left as they were, and with a gauge that is not
// selected moving meanwhile, which redraws the whole page.
TEST_F(CanvasEditingWindow, ADragStepRedrawsOnlyWhatMovedAndLeavesWhatAWholeRedrawWould)
{
    m_canvas->setFitMode(true);
    selectCells({11});
    // This renders the picture once, so that anything due later comes from the steps under test.
    painted();
    ASSERT_FALSE(m_canvas->imageDirty());
    const std::shared_ptr<Gauge> dragged = m_grid->gauge(11);
    const GaugeRect start = dragged->rectangle();
    // The grip lies 10 pixels inside the selected gauge, so the press takes hold of the selection.
    // The steps below are offsets from this point, not page positions.
    const wxPoint grip(start.position.x + 10, start.position.y + 10);
    const wxRect whole(0, 0, 800, 480);
    const auto pixelsOf = [](const wxBitmap& bitmap) {
        const wxImage image = bitmap.ConvertToImage();
        return std::vector<unsigned char>(image.GetData(), image.GetData() + 3 * image.GetWidth() * image.GetHeight());
    };
    // This replaces the picture on the canvas, so the pixels of a partial step must be copied
    // before it is called. It also gives the following step a fully drawn picture to start from.
    const auto wholeRender = [&] {
        m_canvas->refreshImage();
        painted();
        return pixelsOf(m_canvas->pageBitmap());
    };

    // What a step left due, read by the first paint after it if the window paints at once.
    std::optional<wxRect> due;
    // Only the first paint after a reset is recorded, since a later one would find the picture
    // already rendered. Skip() passes the event on to the canvas's own paint handler.
    const auto recordDue = [&](wxPaintEvent& event) {
        if (!due && m_canvas->imageDirty())
            due = m_canvas->image()->dirtyRect();
        event.Skip();
    };
    // Handlers bound later run first, so this one sees the dirty rectangle before the canvas's own
    // handler renders it away.
    m_canvas->Bind(wxEVT_PAINT, recordDue);
    const auto step = [&](const wxPoint& to) {
        // The drag handler's own step: a window update would render before the checks.
        gui::DragInfo info;
        info.button = 1;
        info.start = m_canvas->ClientToScreen(clientOf(grip));
        info.point = m_canvas->ClientToScreen(clientOf(grip + to));
        m_canvas->dragMoved(info);
    };
    press(grip);
    // The motion sent through the frame starts the drag; the steps after it call the canvas
    // directly.
    moveTo(grip + wxPoint(1, 0));
    // The first change of the drag redraws the page: where the gauge was drawn is known after.
    step(wxPoint(3, 1));
    painted();
    for (const wxPoint to : {wxPoint(7, 3), wxPoint(19, 11), wxPoint(40, 2)}) {
        const GaugeRect before = dragged->rectangle();
        due.reset();
        step(to);
        const GaugeRect after = dragged->rectangle();
        // A step that moved nothing would leave the checks below without meaning, so the test
        // stops here in that case.
        ASSERT_NE(after, before);
        // If the window did not paint during the step, the rectangle is still waiting on the image
        // and is read from there.
        if (!due && m_canvas->imageDirty())
            due = m_canvas->image()->dirtyRect();
        ASSERT_TRUE(due.has_value()) << "the step left the picture due";
        // The old place must be redrawn to remove the gauge from it, and the new place to show it.
        EXPECT_TRUE(due->Contains(wxRect(before.position.x, before.position.y, before.size.width, before.size.height)));
        EXPECT_TRUE(due->Contains(wxRect(after.position.x, after.position.y, after.size.width, after.size.height)));
        EXPECT_NE(*due, whole) << "only the moved gauge's places";
        painted();
        const std::vector<unsigned char> stepped = pixelsOf(m_canvas->pageBitmap());
        EXPECT_TRUE(stepped == wholeRender()) << "the picture after the step " << to.x << "," << to.y;
    }

    // A gauge that is not selected moving meanwhile: the whole page is due.
    const std::shared_ptr<Gauge> other = m_grid->gauge(30);
    GaugeRect moved = other->rectangle();
    moved.position.x += 9;
    other->setRectangle(moved);
    // The model's pending refreshes are delivered now, so the dirty rectangle can be read before a
    // paint uses it up.
    m_canvas->page()->gaugeModel()->flushRefreshes();
    EXPECT_TRUE(m_canvas->imageDirty());
    EXPECT_EQ(m_canvas->image()->dirtyRect(), whole);
    painted();
    EXPECT_TRUE(pixelsOf(m_canvas->pageBitmap()) == wholeRender()) << "the other gauge's move";

    // Unbind() finds the handler by the very object given to Bind(), which is why the lambda has a
    // name. It refers to the local variable due and so must come off before the function ends.
    m_canvas->Unbind(wxEVT_PAINT, recordDue);

    // On the display: what the steps' partial paints left is what a whole repaint shows.
    const auto shown = [this] {
        // Captures are repeated until two in a row are equal, at most 20 times. The first can
        // never count as stable, as there is none before it.
        wxImage last;
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The condition is never true, so the event loop runs for the full 20 milliseconds and
            // the display gets time to catch up.
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
            wxImage next = testsupport::captureScreen(m_canvas->GetScreenRect());
            const bool stable = last.IsOk() && next.IsOk() && next.GetSize() == last.GetSize() &&
                                std::equal(next.GetData(), next.GetData() + 3 * next.GetWidth() * next.GetHeight(),
                                           last.GetData());
            last = std::move(next);
            if (stable)
                break;
        }
        return last;
    };
    // The offsets run from (43, 4) to (76, 26), the point of the release below. Update() paints
    // after each motion; without it several steps could merge into one larger repaint and hide a
    // stale strip.
    for (int n = 1; n <= 12; ++n) {
        frameMouse(wxEVT_MOTION, grip + wxPoint(40 + 3 * n, 2 + 2 * n));
        m_canvas->Update();
    }
    const wxImage stepped = shown();
    // The whole window is invalidated and painted at once, which gives the picture to compare
    // with.
    m_canvas->Refresh(false);
    m_canvas->Update();
    const wxImage repainted = shown();
    // The drag is ended before the skip below can return from the test.
    release(grip + wxPoint(76, 26));
    if (!stepped.IsOk() || !repainted.IsOk() || stepped.GetSize() != repainted.GetSize())
        GTEST_SKIP() << "the display shows none of the canvas's pixels";
    int differing = 0;
    for (int y = 0; y < stepped.GetHeight(); ++y)
        for (int x = 0; x < stepped.GetWidth(); ++x)
            differing += canvastest::rgb(stepped, x, y) != canvastest::rgb(repainted, x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels the partial repaints left stale";
}

TEST_F(CanvasEditingWindow, ABandWaitsForTheHoldAndTheDistanceAndAQuickReleaseIsAClick)
{
    // Nothing is selected yet, so a press on a gauge does not take hold of a selection to move: it
    // can become a band or a click.
    press({120, 40});
    EXPECT_FALSE(m_canvas->movingSelection());
    moveTo({300, 200});
    EXPECT_FALSE(m_canvas->rubberBandActive()) << "no band before 200 ms";
    // With the 200 ms delay this makes 199 ms since the press. The pointer is far enough away, so
    // time alone holds the band back; one more millisecond is enough to start it.
    m_clock.now += gui::DragStartDelayMilliseconds - 1;
    moveTo({310, 210});
    EXPECT_FALSE(m_canvas->rubberBandActive());
    m_clock.now += 1;
    moveTo({300, 200});
    EXPECT_TRUE(m_canvas->rubberBandActive());
    // The motion is sent once more at the same point before the selection is read, so the test
    // does not rely on the motion that starts the band to select as well.
    moveTo({300, 200});
    std::vector<std::shared_ptr<Gauge>> covered;
    for (const std::shared_ptr<Gauge>& gauge : selection().members())
        covered.push_back(gauge);
    // With nothing covered, the loop below would pass without checking anything.
    EXPECT_FALSE(covered.empty());
    for (const std::shared_ptr<Gauge>& gauge : covered) {
        const GaugeRect r = gauge->rectangle();
        // A gauge must lie inside the band from its left to its right edge. One that the band's
        // left side merely crosses begins before 120 and would fail here; the right side has one
        // pixel of slack.
        EXPECT_GE(r.position.x, 120);
        EXPECT_LE(r.position.x + r.size.width, 301);
    }
    release({300, 200});
    EXPECT_FALSE(m_canvas->rubberBandActive());

    // The clock stands still between press and release, so this is a click. It replaces the band's
    // selection instead of adding to it.
    press({120, 40});
    release({120, 40});
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{m_grid->gauge(1)}) << "a click selects";
    press({520, 40}, true);
    release({520, 40});
    EXPECT_EQ(selection().size(), 2U) << "Ctrl-click adds";
    press({80, 2});
    release({80, 2});
    EXPECT_TRUE(selection().isEmpty()) << "a click on the empty page clears";
}

TEST_F(CanvasEditingWindow, KeysNudgeStepAndReturnIsAnnounced)
{
    selection().setSnapToGrid(true);
    selection().setGridSize(10);
    m_grid->gauge(11)->setRectangle(GaugeRect{{84, 84}, {72, 72}});
    selectCells({11});
    // Ctrl+Right moves by one pixel, 84 to 85, past the grid but without switching snapping off.
    key(wxEVT_KEY_DOWN, WXK_RIGHT, m_canvas, true);
    EXPECT_EQ(m_grid->gauge(11)->rectangle().position, (GaugePoint{85, 84}));
    EXPECT_TRUE(m_canvas->snapSetting().first);
    // The plain key goes to the next grid line, so 85 becomes 90 and not 95.
    key(wxEVT_KEY_DOWN, WXK_RIGHT, m_canvas);
    EXPECT_EQ(m_grid->gauge(11)->rectangle().position, (GaugePoint{90, 84}));
    // Alt+Right steps the selection on to the next gauge and moves nothing.
    key(wxEVT_KEY_DOWN, WXK_RIGHT, m_canvas, false, true);
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{m_grid->gauge(12)});
    EXPECT_EQ(m_grid->gauge(11)->rectangle().position, (GaugePoint{90, 84}));
    int returns = 0;
    const kelm::SignalConnection connection = m_canvas->returnPressed.connect([&returns] { ++returns; });
    key(wxEVT_KEY_DOWN, WXK_RETURN, m_canvas);
    EXPECT_EQ(returns, 1);
}

TEST_F(CanvasEditingWindow, ADropOfTheGaugeListsTextAddsTheGaugeThereAndAnyOtherTextNothing)
{
    const int gauges = m_grid->page->gaugeModel()->root().childCount();
    const std::uint32_t before = steps();
    // The type number is the same as in the accepted text further down, so it is the tag that
    // decides.
    TextSource other(L"<sm:other type=\"6\"/>");
    gui::DragInfo info;
    info.point = m_canvas->ClientToScreen(clientOf({500, 300}));
    info.source = &other;
    gui::DragDropEvent refusedOver(gui::dragOverEvent, &info);
    EXPECT_EQ(send(refusedOver), wxDragNone);
    gui::DragDropEvent refused(gui::dropEvent, &info);
    // The drop is sent although the drag over was refused: the drop handler has to check the text
    // by itself.
    send(refused);
    EXPECT_EQ(m_grid->page->gaugeModel()->root().childCount(), gauges);
    EXPECT_EQ(steps(), before);

    TextSource source(L"<sm:create_gauge type=\"6\"/>");
    // The info is used again with only its source changed, so the point is the same for both
    // texts.
    info.source = &source;
    gui::DragDropEvent over(gui::dragOverEvent, &info);
    EXPECT_EQ(send(over), wxDragCopy);
    gui::DragDropEvent event(gui::dropEvent, &info);
    EXPECT_EQ(send(event), wxDragCopy);
    // The count and the selection's size are asserted first, because last() below is only of use
    // when the new gauge is the one selected.
    ASSERT_EQ(m_grid->page->gaugeModel()->root().childCount(), gauges + 1);
    ASSERT_EQ(selection().size(), 1U);
    const std::shared_ptr<Gauge> made = selection().last();
    EXPECT_EQ(made->typeCode(), ValueGauge::TypeCode);
    EXPECT_EQ(made->rectangle().position, (GaugePoint{500, 300}));
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Add " + made->className().toUtf8() + " Gauge");

    // A kind the display cannot show is not added.
    std::vector<std::uint16_t>& supported = m_grid->definition().supportedGaugeTypes;
    // The list belongs to the display's definition. With the type taken out of it, the same text
    // at the same point is turned away and leaves neither a gauge nor an undo step.
    supported.erase(std::remove(supported.begin(), supported.end(), ValueGauge::TypeCode), supported.end());
    gui::DragDropEvent unsupported(gui::dropEvent, &info);
    send(unsupported);
    EXPECT_EQ(m_grid->page->gaugeModel()->root().childCount(), gauges + 1);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(CanvasEditingWindow, AnArmedKindIsPlacedByAPress)
{
    int placed = 0;
    const kelm::SignalConnection connection = m_canvas->gaugePlaced.connect([&placed] { ++placed; });
    m_canvas->setArmedGaugeKind(ValueGauge::TypeCode);
    press({610, 410});
    EXPECT_EQ(placed, 1);
    // The kind is disarmed by the placing, so one arming places one gauge. The press alone does
    // it; no release is sent.
    EXPECT_EQ(m_canvas->armedGaugeKind(), 0);
    EXPECT_EQ(gui::DragEventHandler::instance().handler(), nullptr) << "no drag begins";
    ASSERT_EQ(selection().size(), 1U);
    EXPECT_EQ(selection().last()->rectangle().position, (GaugePoint{610, 410}));
}

TEST_F(CanvasEditingWindow, ThePointersPagePositionGoesToTheStatusText)
{
    canvasMotion(clientOf({123, 45}));
    EXPECT_EQ(status, "123, 45");
    // The page is 800 pixels wide, so 850 lies beside it and the text becomes empty.
    canvasMotion(clientOf({850, 45}));
    EXPECT_EQ(status, "");
    // A position is shown again first; otherwise the empty text after the leave event would prove
    // nothing.
    canvasMotion(clientOf({123, 45}));
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(m_canvas);
    m_canvas->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(status, "");
}

TEST_F(CanvasEditingWindow, TheLockedLayoutShowsNoHandlesAndRefusesMovesButSelects)
{
    m_grid->gauge(11)->setRectangle(GaugeRect{{84, 84}, {72, 72}});
    selectCells({11});
    setLayoutLocked(true);
    EXPECT_FALSE(m_canvas->showsHandles());
    key(wxEVT_KEY_DOWN, WXK_RIGHT, m_canvas);
    // The gauge ends at 84 + 72 = 156, so this point lies 4 pixels outside its corner, where an
    // unlocked layout offers a handle to resize by.
    press({160, 160});
    EXPECT_EQ(m_canvas->resizeEdges(), 0U);
    release({160, 160});
    press({120, 120});
    EXPECT_FALSE(m_canvas->movingSelection());
    // The clock is not advanced, so the motions cannot start a band either and the release counts
    // as a click.
    moveTo({121, 120});
    moveTo({150, 150});
    release({150, 150});
    EXPECT_EQ(m_grid->gauge(11)->rectangle(), (GaugeRect{{84, 84}, {72, 72}}));
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{m_grid->gauge(11)}) << "the click selected";
    // The lock holds places and sizes only: grouping and deleting still work under it.
    selectCells({0, 1});
    EXPECT_TRUE(m_canvas->canGroup());
    m_canvas->group();
    EXPECT_EQ(lastStep(), "Group Gauges");
    EXPECT_TRUE(m_canvas->deleteSelection());
    setLayoutLocked(false);
}

TEST_F(CanvasEditingWindow, TheCommandsAreEnabledByTheSelectionAndNeedAPage)
{
    selectCells({0});
    EXPECT_FALSE(m_canvas->canGroup());
    selectCells({0, 1});
    EXPECT_TRUE(m_canvas->canGroup());
    EXPECT_TRUE(m_canvas->canSelectAll());
    EXPECT_TRUE(m_canvas->canClearScreen());
    EXPECT_FALSE(m_canvas->canMoveScreen()) << "the screen library's flows come later";

    // The canvas lets go of the page while m_grid keeps it alive, so its gauges can still be
    // counted at the end. The commands are called although they are disabled and must then do
    // nothing.
    m_canvas->setSetup(nullptr);
    EXPECT_FALSE(m_canvas->canEnableScreen());
    EXPECT_FALSE(m_canvas->canPaste());
    EXPECT_FALSE(m_canvas->deleteSelection());
    m_canvas->paste();
    m_canvas->clearScreen();
    m_canvas->enableScreen();
    EXPECT_EQ(m_grid->page->gaugeModel()->root().childCount(), 60) << "nothing reached the page";
}

TEST_F(CanvasEditingWindow, TheContextMenuListsTheCommandsInSevenGroups)
{
    std::vector<int> shown;
    // The presenter stands in for showing the menu, which would wait for a user. It notes the
    // command ids in order, with -1 for a separator.
    const PanelMenuPresenter previous = setPanelMenuPresenter([&shown](wxWindow&, gui::MenuPopup& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.push_back(item->IsSeparator() ? -1 : item->GetId());
    });
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, m_canvas->GetId());
    event.SetEventObject(m_canvas);
    m_canvas->GetEventHandler()->ProcessEvent(event);
    // The previous presenter returns before anything is asserted, as this one refers to the local
    // vector and a failed ASSERT would leave the test at once.
    setPanelMenuPresenter(previous);

    std::vector<int> expected;
    for (const char* name :
         {"actions/lockLayout", "|", "actions/editCut", "actions/editCopy", "actions/editPaste", "actions/editDelete",
          "|", "actions/group", "actions/ungroup", "|", "actions/raise", "actions/lower", "actions/raiseToTop",
          "actions/lowerToBottom", "|", "actions/selectPrevious", "actions/selectNext", "|", "actions/screenClear",
          "actions/screenMove", "actions/screenDuplicate", "actions/screenImport", "actions/screenExport", "|",
          "actions/screenSelect"}) {
        if (std::string(name) == "|") {
            expected.push_back(-1);
            continue;
        }
        // Ids are looked up by action name, so the test fixes the order of the commands and not
        // their numbers.
        const gui::Action* const action = m_registry->find(kelm::String::fromUtf8(name));
        ASSERT_NE(action, nullptr) << name;
        expected.push_back(action->id);
    }
    EXPECT_EQ(shown, expected);
    // Seven groups have six separators between them.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), -1), 6);
}

TEST_F(CanvasEditingWindow, ScreenshotsOfABandAndOfAResize)
{
    press({2, 2});
    m_clock.now += gui::DragStartDelayMilliseconds;
    moveTo({400, 240});
    moveTo({400, 240});
    ASSERT_TRUE(m_canvas->rubberBandActive());
    EXPECT_FALSE(selection().isEmpty());
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(m_frame.get(), "screencanvas-rubberband");
    release({400, 240});

    // Without snapping, the drag by (60, 40) is not rounded to the grid and the new width can be
    // compared with it.
    selection().setSnapToGrid(false);
    m_grid->gauge(11)->setRectangle(GaugeRect{{84, 84}, {72, 72}});
    selectCells({11, 12});
    const GaugeRect box = selection().box();
    // The corner handle is reached 4 pixels outside the box that holds both gauges.
    const wxPoint corner(box.position.x + box.size.width + 4, box.position.y + box.size.height + 4);
    press(corner);
    ASSERT_EQ(m_canvas->resizeEdges(), 0x1100U);
    // The first motion only gets the drag going; the next one brings the size that is checked.
    moveTo(corner + wxPoint(1, 1));
    moveTo(corner + wxPoint(60, 40));
    // The members scaled into the new box round their fractions up: the box they make may be
    // one pixel wider than the one asked for.
    EXPECT_NEAR(selection().currentBox().size.width, box.size.width + 60, 1);
    // The handles are compared with the box the gauges really make, so the pixel that rounding may
    // add does not matter here.
    const GaugeRect now = selection().currentBox();
    EXPECT_EQ(m_canvas->handles().frame(),
              m_canvas->pageToWindow(wxRect(now.position.x, now.position.y, now.size.width, now.size.height))
                  .Inflate(kelm::gui::wx::ResizeHandles::FrameGrow))
        << "the handles follow the resize";
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(m_frame.get(), "screencanvas-resize");
    release(corner + wxPoint(60, 40));
    EXPECT_EQ(lastStep(), "Resize Gauges");
}
