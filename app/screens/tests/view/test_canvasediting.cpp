// The canvas's editing rules over a target of the test's own, on the 60-gauge page of the test
// display: moves, resizes, the rubber band, clicks, nudges, drops, click-to-place, the layout
// lock, the status text and the commands' enabling.
#include "view/screens_canvasediting.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "document/setup_setup.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugeselection.h"
#include "gauges/setup_gaugevalue.h"
#include "screens/setup_screenpage.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_modelindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

// Writes a rectangle as "84,84 92x82", so that a failed comparison of two such strings prints the
// numbers themselves.
std::string text(const GaugeRect& r)
{
    return std::to_string(r.position.x) + "," + std::to_string(r.position.y) + " " + std::to_string(r.size.width) +
           "x" + std::to_string(r.size.height);
}

// The canvas as the rules see it: the page, a transform, handles around the selection as the
// canvas places them, and a record of what the rules asked for. Screen points lie at the client
// point plus ScreenOffset.
class FakeCanvas final : public CanvasEditingTarget
{
public:
    // The two parts differ from zero and from each other, so a rule that takes a screen point for
    // a client point, or swaps the axes, ends up with wrong numbers.
    static inline const wxPoint ScreenOffset{100, 50};

    // The grid is borrowed and must outlive the canvas. A null grid stands for a canvas without a
    // screen: page and setup are then null, hasScreen() is false and the selection is the empty
    // one.
    explicit FakeCanvas(setuptest::GaugeGridPage* grid) : grid(grid) {}

    ScreenPage* editedPage() const override { return grid != nullptr ? grid->page.get() : nullptr; }
    Setup* editedSetup() const override { return grid != nullptr ? grid->model.get() : nullptr; }
    bool hasScreen() const override { return grid != nullptr; }
    std::shared_ptr<GaugeSelection> editedSelection() const override
    {
        // Without a page the caller still gets a selection object instead of a null pointer, which
        // handleAt() relies on when it dereferences the result unchecked.
        ScreenPage* const page = editedPage();
        return page != nullptr ? page->gaugeModel()->selection() : GaugeSelection::empty();
    }
    gui::ViewTransform viewTransform() const override { return transform; }
    wxPoint viewScrollOrigin() const override { return scrollOrigin; }
    wxPoint screenToClient(const wxPoint& screen) const override { return screen - ScreenOffset; }
    wxSize displaySize() const override { return {800, 480}; }
    bool layoutLocked() const override { return locked; }
    std::uint32_t handleAt(const wxPoint& point) const override
    {
        const std::shared_ptr<GaugeSelection> selection = editedSelection();
        if (selection->isEmpty())
            return 0;
        const GaugeRect box = selection->box();
        // The box is zoomed first and grown afterwards, so the frame keeps the same distance in
        // window pixels at every scale. At 200 % a right edge at page 156 becomes 312 and the
        // frame lies at 316.
        wxRect frame = gui::pageToPaint(wxRect(box.position.x, box.position.y, box.size.width, box.size.height),
                                        transform);
        frame.Inflate(gui::ResizeHandles::FrameGrow);
        // The handles are worked out anew on each call, so they follow the selection's box and the
        // transform as they are now, even in the middle of a drag.
        gui::ResizeHandles handles;
        handles.update(frame, gui::ResizeHandles::handleSize(100));
        return handles.hitTest(point);
    }
    bool supportsGaugeType(std::uint16_t code) const override { return code != unsupported; }

    void takeFocus() override { ++focusRequests; }
    void repaint() override { ++repaints; }
    void updateNow() override { ++updates; }
    void showCursor(wxStockCursor shown) override { cursor = shown; }
    void showStatusText(const kelm::String& shown) override { status = shown.toUtf8(); }
    void clearProperties() override { ++propertyClears; }
    void emitReturnPressed() override { ++returns; }
    void emitGaugePlaced() override { ++placements; }

    // Records the request and nothing more. No dispatcher runs behind it, so a test has to call
    // begin(), move(), commit(), click() and end() on the editing object itself.
    void startDrag(int button, const wxPoint& screenPoint) override
    {
        dragButton = button;
        dragStart = screenPoint;
        dragRunning = true;
    }
    // The flag is cleared by cancelDrag() alone. A drag that a test finishes with end() still
    // counts as running here.
    bool ownsDrag() const override { return dragRunning; }
    void cancelDrag() override
    {
        // Counts every request, also when no drag is running, so tests can see that Escape or
        // Select None asked for a cancel. It does not call back into the editing object; a test
        // that wants the drag ended must call end().
        ++cancels;
        dragRunning = false;
    }

    // The four band calls note their order and change nothing. No rectangle comes out of them, so
    // a test hands the band's rectangle to bandRectChanged() itself.
    void bandBegin(const gui::DragInfo&) override { bandCalls.push_back("begin"); }
    void bandMove(const gui::DragInfo&) override { bandCalls.push_back("move"); }
    bool bandCommit(bool, const gui::DragInfo&) override
    {
        bandCalls.push_back("commit");
        return true;
    }
    void bandEnd(bool, const gui::DragInfo&) override { bandCalls.push_back("end"); }

    setuptest::GaugeGridPage* grid;
    gui::ViewTransform transform;
    wxPoint scrollOrigin{0, 0};
    bool locked = false;
    // One code at a time is refused. A test puts a kind's code here to have it turned down, and
    // sets 0xFFFF again to have that kind accepted.
    std::uint16_t unsupported = 0xFFFF;
    int focusRequests = 0;
    int repaints = 0;
    int updates = 0;
    // Empty means that no cursor was asked for, which differs from being asked for the arrow. A
    // test resets it to prove that the cursor was left alone.
    std::optional<wxStockCursor> cursor;
    // Starts with a text the rules do not write, so that "nothing was shown" can be told from "an
    // empty text was shown".
    std::string status = "untouched";
    int propertyClears = 0;
    int returns = 0;
    int placements = 0;
    int dragButton = 0;
    wxPoint dragStart;
    bool dragRunning = false;
    int cancels = 0;
    std::vector<std::string> bandCalls;
};

// Plays the dispatcher's part for one CanvasEditing on the fake canvas. A drag is press(),
// begin(), move(), commit(), end(); a click is press(), click() and end() with cancelled set,
// without begin(). Tests give page points, and the helpers turn them into the client and screen
// points the rules expect.
class CanvasEditingTest : public ::testing::Test
{
protected:
    // Bars take the rectangles they are given; value gauges fit themselves to their text.
    static constexpr std::uint16_t Bar = HTBarGauge::TypeCode;

    static void SetUpTestSuite() { actions_test::loadShippedHelp(); }
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the page
        // without checking it again.
        ASSERT_TRUE(m_grid.ok());
        // The flag belongs to the class and not to an object, so a value left by an earlier test
        // in the same process would otherwise reach this one.
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // The shared pointer returned by the canvas is gone when this returns. The reference stays
    // good because the gauge model holds the selection too.
    GaugeSelection& selection() { return *m_canvas.editedSelection(); }
    std::shared_ptr<Gauge> gauge(int cell) { return m_grid.gauge(cell); }
    GaugeModel& model() { return *m_grid.page->gaugeModel(); }

    void select(const std::vector<int>& cells)
    {
        // The scope brackets the clearing and the additions as one change. The cells are selected
        // in the order given, so the last one listed becomes the last selected gauge, which
        // matters to addGaugeNearSelection().
        GaugeSelection::ChangeScope scope(selection());
        selection().clear();
        for (const int cell : cells)
            selection().select(gauge(cell));
        scope.end();
    }

    // The page point as the screen point the dispatcher reports.
    wxPoint screenOf(const wxPoint& page) const
    {
        // Reads the transform and the scroll origin of the moment, so a test must set both before
        // it asks for points. With scale 2, offset 10 and scroll origin -30, page x 123 gives
        // client x 246 + 10 - 30 = 226 and screen x 326.
        const gui::ViewTransform& t = m_canvas.transform;
        return wxPoint(static_cast<int>(page.x * t.scale + t.offsetX), static_cast<int>(page.y * t.scale + t.offsetY)) +
               m_canvas.scrollOrigin + FakeCanvas::ScreenOffset;
    }
    CanvasMouse mouseAt(const wxPoint& page, bool control = false) const
    {
        // The client point is the screen point less the offset, the same sum screenToClient()
        // does, so the two points of one mouse event always agree.
        const wxPoint screen = screenOf(page);
        return {screen - FakeCanvas::ScreenOffset, screen, control};
    }
    static gui::DragInfo drag(const wxPoint& start, const wxPoint& point)
    {
        // Both points are screen points. The Ctrl key has no place here: the rules learn of it
        // from the press.
        gui::DragInfo info;
        info.start = start;
        info.point = point;
        info.button = 1;
        return info;
    }

    // The steps done, and the name of the last of them.
    std::uint32_t steps() const { return m_grid.history.undoPosition(); }
    std::string lastStep() const
    {
        // The position counts the steps done, so the last one done has the index one below it.
        // With nothing done the index would wrap around, hence the null. After an undo this names
        // the step before the undone one.
        const kelm::Command* const done =
            steps() == 0 ? nullptr : m_grid.history.entryCommand(static_cast<std::size_t>(steps() - 1));
        return done != nullptr ? done->text().toUtf8() : std::string();
    }

    // A whole drag from the press at page point from to the page point to, cancelled or not.
    void pressDragRelease(const wxPoint& from, const wxPoint& to, bool cancel)
    {
        m_editing.press(mouseAt(from));
        const gui::DragInfo moved = drag(screenOf(from), screenOf(to));
        m_editing.begin(drag(screenOf(from), screenOf(from)));
        m_editing.move(moved);
        const bool accepted = m_editing.commit(cancel, moved);
        m_editing.end(!accepted, moved);
    }

    // The order of these three matters: the canvas keeps a pointer to the grid, and the editing
    // object is built on the canvas. Members are built from top to bottom and destroyed in
    // reverse, so each one outlives its user.
    setuptest::GaugeGridPage m_grid;
    FakeCanvas m_canvas{&m_grid};
    CanvasEditing m_editing{m_canvas};
};

} // namespace

TEST(GaugeDropText, OnlyTheElementWithADecimalTypeInRangeNamesACode)
{
    // The value must be plain digits from 0 to 65535. Leading zeros pass, while a sign, a space, a
    // character reference or a number too large gives no code, and so does an element that is not
    // closed. A declaration and a comment may stand before the element.
    struct Case
    {
        const char* text;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {R"(<sm:create_gauge type="6"/>)", 6},
        {R"(<?xml version="1.0"?><!-- from the list --><sm:create_gauge type="0006" other="x"></sm:create_gauge>)", 6},
        {R"(<sm:create_gauge type="65535"/>)", 65535},
        {R"(<sm:create_gauge type="65536"/>)", std::nullopt},
        {R"(<sm:create_gauge type="99999999999999999999999"/>)", std::nullopt},
        {R"(<sm:create_gauge type="6x"/>)", std::nullopt},
        {R"(<sm:create_gauge type="-1"/>)", std::nullopt},
        {R"(<sm:create_gauge type="+6"/>)", std::nullopt},
        {R"(<sm:create_gauge type=" 6"/>)", std::nullopt},
        {R"(<sm:create_gauge type=""/>)", std::nullopt},
        {R"(<sm:create_gauge/>)", std::nullopt},
        {R"(<sm:create_gauge type="&#54;"/>)", std::nullopt},
        {R"(<sm:create_gaugex type="6"/>)", std::nullopt},
        {R"(<other type="6"/>)", std::nullopt},
        {R"(<sm:create_gauge type="6">)", std::nullopt},
        {"", std::nullopt},
        {"6", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readGaugeDropText(c.text), c.code) << c.text;
    // Writing and reading back is tried at both ends of the range, so the code 0 must come back as
    // a value and not as "no code".
    for (const std::uint16_t code : {std::uint16_t{0}, std::uint16_t{6}, std::uint16_t{65535}}) {
        EXPECT_EQ(readGaugeDropText(gaugeDropText(code)), code) << "the text written for " << code;
        EXPECT_TRUE(offersGaugeDrop(gaugeDropText(code)));
    }
    // The offer looks at the very start of the text: a single space in front of the element is
    // enough to turn it down.
    EXPECT_FALSE(offersGaugeDrop(R"( <sm:create_gauge type="6"/>)"));
    EXPECT_FALSE(offersGaugeDrop("some text"));
}

TEST_F(CanvasEditingTest, PressingOnASelectedGaugeMovesTheSelectionInGridStepsAsOneStep)
{
    selection().setSnapToGrid(true);
    selection().setGridSize(10);
    gauge(1)->setRectangle(rect(13, 4, 60, 60));
    select({1});
    // Taken after the setup, so that the checks below count what the drag itself records.
    const std::uint32_t before = steps();

    m_editing.press(mouseAt({20, 20}));
    EXPECT_TRUE(m_editing.movingSelection());
    EXPECT_TRUE(m_editing.isReady()) << "a move starts at the first motion";
    EXPECT_EQ(m_canvas.dragStart, screenOf({20, 20}));
    EXPECT_EQ(m_canvas.dragButton, 1);
    // The pointer has already moved on to x 21 when the drag begins, yet the anchor must be the
    // pressed point; otherwise the first pixel of motion would be lost.
    m_editing.begin(drag(screenOf({20, 20}), screenOf({21, 20})));
    EXPECT_EQ(m_editing.dragAnchor(), wxPoint(20, 20));
    EXPECT_TRUE(m_editing.holdsUndoMacro());

    // The motion of 8 gives x 21, which snaps down to 20, so 7 pixels are applied. The y axis has
    // no motion and stays at 4, although 4 is no multiple of 10.
    m_editing.move(drag(screenOf({20, 20}), screenOf({28, 20})));
    EXPECT_EQ(gauge(1)->rectangle(), rect(20, 4, 60, 60)) << "x 13 + 8 snaps down to 20";
    EXPECT_EQ(m_editing.dragAnchor(), wxPoint(27, 20)) << "the anchor moves by the 7 applied";
    // Measured from the anchor at 27, the pointer at 33 is 6 pixels on; 20 + 6 snaps back to 20.
    // Nothing is applied, so the anchor must stay at 27.
    m_editing.move(drag(screenOf({20, 20}), screenOf({33, 20})));
    EXPECT_EQ(gauge(1)->rectangle(), rect(20, 4, 60, 60)) << "6 pixels past the anchor reach no grid line";
    // From 27 to 37 are 10 pixels, which reach the line at 30. Had the anchor followed the pointer
    // to 33, only 4 pixels would count and the gauge would stay behind during a slow drag.
    m_editing.move(drag(screenOf({20, 20}), screenOf({37, 20})));
    EXPECT_EQ(gauge(1)->rectangle(), rect(30, 4, 60, 60)) << "the motion not applied carried over";
    EXPECT_TRUE(m_editing.commit(false, drag(screenOf({20, 20}), screenOf({37, 20}))));
    m_editing.end(false, drag(screenOf({20, 20}), screenOf({37, 20})));

    EXPECT_FALSE(m_editing.movingSelection());
    EXPECT_FALSE(m_editing.holdsUndoMacro());
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Move Gauges");
    EXPECT_EQ(selection().box(), rect(30, 4, 60, 60)) << "the finished move is the new start";
    // One undo goes back to 13, the place before the drag, and not to the 20 in between: both
    // moves lie in the same step.
    m_grid.history.undo();
    EXPECT_EQ(gauge(1)->rectangle(), rect(13, 4, 60, 60));
}

TEST_F(CanvasEditingTest, ACancelledMoveOrResizePutsEveryGaugeBackAndLeavesAStepThatDoesToo)
{
    struct Case
    {
        const char* what;
        wxPoint press;
        const char* step;
    } cases[] = {
        {"a move pressed on a selected gauge", {120, 40}, "Move Gauges"},
        // The box of the two bars is (84, 4, 72, 152); the frame lies 4 pixels outside it.
        {"a resize from the bottom-right handle", {160, 160}, "Resize Gauges"},
    };
    for (const Case& c : cases) {
        // Each round sets its own start, so the cases do not depend on each other or on what the
        // undo at the end of a round restored.
        gauge(1)->setRectangle(rect(84, 4, 72, 72));
        gauge(11)->setRectangle(rect(84, 84, 72, 72));
        select({1, 11});
        // Without snapping the motion of (50, 30) takes effect as it is, so the check that the
        // drag changed something does not hang on the grid.
        selection().setSnapToGrid(false);
        const GaugeRect first = gauge(1)->rectangle();
        const GaugeRect second = gauge(11)->rectangle();
        const std::uint32_t before = steps();
        m_editing.press(mouseAt(c.press));
        const gui::DragInfo moved = drag(screenOf(c.press), screenOf(c.press + wxPoint(50, 30)));
        m_editing.begin(drag(screenOf(c.press), screenOf(c.press)));
        m_editing.move(moved);
        EXPECT_NE(gauge(1)->rectangle(), first) << c.what << ": the drag changed something";
        // commit() answers a cancel with false, and the end that follows is told of the cancel as
        // well. The gauges are compared after both calls.
        EXPECT_FALSE(m_editing.commit(true, moved));
        m_editing.end(true, moved);
        EXPECT_EQ(gauge(1)->rectangle(), first) << c.what;
        EXPECT_EQ(gauge(11)->rectangle(), second) << c.what;
        // A cancelled drag still adds its step to the history. The step starts and finishes at the
        // same rectangles, which is why undoing it below must change nothing.
        EXPECT_EQ(steps(), before + 1) << c.what;
        EXPECT_EQ(lastStep(), c.step) << c.what;
        m_grid.history.undo();
        EXPECT_EQ(gauge(1)->rectangle(), first) << c.what << ": undoing the step keeps the start";
        EXPECT_EQ(gauge(11)->rectangle(), second) << c.what;
    }
}

TEST_F(CanvasEditingTest, APressElsewhereWaitsForTheDispatcherAndAClickSelectsWhatIsUnderThePointer)
{
    select({5});
    m_editing.press(mouseAt({120, 40}));
    EXPECT_FALSE(m_editing.movingSelection()) << "the gauge under the pointer is not selected";
    EXPECT_FALSE(m_editing.isReady()) << "a rubber band waits for the hold and the distance";
    m_editing.click(drag(screenOf({120, 40}), screenOf({120, 40})));
    // A click ends with cancelled set, because no drag came of the press. This must not take back
    // the selection that click() has just made.
    m_editing.end(true, drag(screenOf({120, 40}), screenOf({120, 40})));
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{gauge(1)});

    // Ctrl is given with the press alone; the drag info of the click does not carry it. The
    // editing object must keep it from the press to the click, and the next press, made without
    // Ctrl, must replace it.
    m_editing.press(mouseAt({520, 40}, true));
    m_editing.click(drag(screenOf({520, 40}), screenOf({520, 40})));
    m_editing.end(true, drag(screenOf({520, 40}), screenOf({520, 40})));
    EXPECT_EQ(selection().members(), (std::vector<std::shared_ptr<Gauge>>{gauge(1), gauge(6)})) << "Ctrl adds";

    const GaugeRect before = gauge(1)->rectangle();
    m_editing.press(mouseAt({120, 40}));
    EXPECT_TRUE(m_editing.movingSelection());
    m_editing.click(drag(screenOf({120, 40}), screenOf({120, 40})));
    m_editing.end(true, drag(screenOf({120, 40}), screenOf({120, 40})));
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{gauge(1)})
        << "a click on a selected gauge selects it alone";
    EXPECT_EQ(gauge(1)->rectangle(), before) << "a move that never began moves nothing";

    m_editing.press(mouseAt({80, 2}));
    m_editing.click(drag(screenOf({80, 2}), screenOf({80, 2})));
    EXPECT_TRUE(selection().isEmpty()) << "a click between the gauges clears";
}

TEST_F(CanvasEditingTest, TheTopmostGaugeUnderThePointerIsTheLastRow)
{
    // The new gauge takes the last row. It spans x 30 to 130 and y 30 to 50, across the gauges of
    // cells 0 and 1, so the point (90, 60) lies below it and hits cell 1 again.
    const std::shared_ptr<Gauge> over = model().addGauge(Bar, rect(30, 30, 100, 20));

    ASSERT_TRUE(over);
    EXPECT_EQ(m_editing.gaugeAt({40, 40}), over);
    EXPECT_EQ(m_editing.gaugeAt({90, 40}), over) << "the new bar lies over the bar of cell 1";
    EXPECT_EQ(m_editing.gaugeAt({90, 60}), gauge(1));
    EXPECT_EQ(m_editing.gaugeAt({799, 479}), nullptr);
    EXPECT_FALSE(m_editing.selectGaugeAt({80, 2}));
}

TEST_F(CanvasEditingTest, TheRubberBandSelectsExactlyTheTopLevelGaugesWhollyInsideAsItGrowsAndShrinks)
{
    select({});
    m_canvas.transform = {1.0, 0.0, 0.0};
    // Works out the expected gauges by testing every cell, apart from the code under test. The
    // band is in page coordinates, and a gauge that just touches its edge from inside counts as
    // inside.
    const auto inside = [this](const wxRect& band) {
        std::set<Gauge*> expected;
        for (int cell = 0; cell < setuptest::GaugeGridPage::Columns * setuptest::GaugeGridPage::Rows; ++cell) {
            const GaugeRect r = gauge(cell)->rectangle();
            if (r.position.x >= band.x && r.position.y >= band.y &&
                r.position.x + r.size.width <= band.x + band.width &&
                r.position.y + r.size.height <= band.y + band.height)
                expected.insert(gauge(cell).get());
        }
        return expected;
    };
    // Sets of pointers are compared because the order in which the band picks up gauges is not
    // part of the rule.
    const auto selected = [this] {
        std::set<Gauge*> members;
        for (const std::shared_ptr<Gauge>& member : selection().members())
            members.insert(member.get());
        return members;
    };

    // The point (2, 2) lies in the gap beside the first gauge, so the press starts a rubber band
    // and not a click target or a move.
    m_editing.press(mouseAt({2, 2}));
    EXPECT_FALSE(m_editing.isReady());
    m_editing.begin(drag(screenOf({2, 2}), screenOf({10, 10})));
    EXPECT_TRUE(m_editing.rubberBandActive());
    // The scope stays open from begin() to end(), while the band adds and removes gauges. A band
    // changes no gauge, so it opens no undo macro. The notify depth of 0 at the end shows that the
    // scope was closed again.
    EXPECT_TRUE(m_editing.holdsSelectionScope());
    EXPECT_FALSE(m_editing.holdsUndoMacro());
    m_editing.move(drag(screenOf({2, 2}), screenOf({300, 200})));

    m_editing.bandRectChanged(wxRect(0, 0, 300, 200));
    EXPECT_EQ(selected(), inside(wxRect(0, 0, 300, 200)));
    EXPECT_EQ(selected().size(), 6U) << "three columns of two rows";
    m_editing.bandRectChanged(wxRect(0, 0, 500, 300));
    EXPECT_EQ(selected(), inside(wxRect(0, 0, 500, 300)));
    // The band has shrunk, so gauges it took in before must leave the selection; adding alone
    // would not be enough.
    m_editing.bandRectChanged(wxRect(0, 0, 100, 100));
    EXPECT_EQ(selected(), std::set<Gauge*>{gauge(0).get()});

    // Scrolled and zoomed: the band's window rectangle goes back to the page.
    m_canvas.transform = {2.0, 10.0, 10.0};
    m_canvas.scrollOrigin = {-40, -20};
    // The scroll origin comes off first: (-30, -10) less (-40, -20) is (10, 10). Less the offset
    // of 10 that is (0, 0), and the side of 340 at scale 2 is 170 on the page.
    m_editing.bandRectChanged(wxRect(-30, -10, 340, 340));
    EXPECT_EQ(selected(), inside(wxRect(0, 0, 170, 170)));

    EXPECT_TRUE(m_editing.commit(false, drag(screenOf({2, 2}), screenOf({300, 200}))));
    m_editing.end(false, drag(screenOf({2, 2}), screenOf({300, 200})));
    EXPECT_EQ(m_canvas.bandCalls, (std::vector<std::string>{"begin", "move", "commit", "end"}));
    EXPECT_FALSE(m_editing.rubberBandActive());
    EXPECT_FALSE(m_editing.holdsSelectionScope());
    EXPECT_EQ(selection().notifyDepth(), 0);
}

TEST_F(CanvasEditingTest, ResizingKeepsEverySideAtLeastOneAndTheBoxOnTheDisplay)
{
    struct Case
    {
        const char* what;
        double scale;
        bool snap;
        wxPoint press;   // page point
        // The motion is not scaled by the test, so at 200 % the 40 by 20 pixels are 20 by 10 on
        // the page and the box grows from 72 x 72 to 92 x 82.
        wxPoint motion;  // screen pixels
        GaugeRect want;
    } cases[] = {
        // The box of gauge 11 is (84, 84, 72, 72); its frame lies 4 pixels outside.
        {"the left handle past the right edge: width 1, right edge kept", 1.0, false, {80, 120}, {200, 0},
         rect(155, 84, 1, 72)},
        {"the top handle past the bottom edge: height 1, bottom edge kept", 1.0, false, {120, 80}, {0, 500},
         rect(84, 155, 72, 1)},
        {"the bottom-right handle at 200 % by (40, 20)", 2.0, false, {160, 160}, {40, 20}, rect(84, 84, 92, 82)},
        {"the bottom-right handle far beyond the display", 1.0, false, {160, 160}, {100000, 100000},
         rect(84, 84, 716, 396)},
        {"the top-left handle far beyond the top-left corner", 1.0, false, {80, 80}, {INT_MIN / 2, INT_MIN / 2},
         rect(0, 0, 156, 156)},
        {"the right handle with snapping: the edge one pixel inside the grid line", 1.0, true, {160, 120},
         {25, 0}, rect(84, 84, 96, 72)},
        {"the right handle snapped onto the left edge: not snapped rather than gone", 1.0, true, {160, 120},
         {-200, 0}, rect(84, 84, 1, 72)},
    };
    // The far edges show the limits: from x 84 there are 716 pixels left to 800, and from y 84
    // there are 396 to 480. With snapping, 156 + 25 = 181 goes down to 180, so the width is 96 and
    // the last column is 179. Half of INT_MIN leaves room to add the start point without overflow.
    for (const Case& c : cases) {
        gauge(11)->setRectangle(rect(84, 84, 72, 72));
        select({11});
        selection().setSnapToGrid(c.snap);
        selection().setGridSize(10);
        // Must be set before screenOf() and mouseAt() are called, since both convert with the
        // current transform.
        m_canvas.transform = {c.scale, 0.0, 0.0};
        const wxPoint start = screenOf(c.press);
        m_editing.press(mouseAt(c.press));
        // If no handle were hit the drag would be something other than a resize, and the checks
        // below would say nothing. The assertion ends the whole test, not just this case.
        ASSERT_NE(m_editing.resizeEdges(), 0U) << c.what;
        m_editing.begin(drag(start, start));
        m_editing.move(drag(start, start + c.motion));
        EXPECT_EQ(text(selection().currentBox()), text(c.want)) << c.what;
        // The gauge itself is checked besides the selection's box, since the limits have to hold
        // for what is written to the page.
        const GaugeRect made = gauge(11)->rectangle();
        EXPECT_GE(made.size.width, 1) << c.what;
        EXPECT_GE(made.size.height, 1) << c.what;
        EXPECT_GE(made.position.x, 0) << c.what;
        EXPECT_GE(made.position.y, 0) << c.what;
        EXPECT_LE(made.position.x + made.size.width, 800) << c.what;
        EXPECT_LE(made.position.y + made.size.height, 480) << c.what;
        // The step is recorded at the end even though commit() was not called.
        m_editing.end(false, drag(start, start + c.motion));
        EXPECT_EQ(lastStep(), "Resize Gauges") << c.what;
    }
}

TEST_F(CanvasEditingTest, ArrowKeysNudgeByTheGridOrOnePixelWithCtrlAndAltStepsThroughTheGauges)
{
    selection().setSnapToGrid(true);
    selection().setGridSize(10);
    gauge(11)->setRectangle(rect(84, 84, 72, 72));
    select({11});

    m_editing.keyDown(CanvasKey::Right, true, false);
    EXPECT_EQ(gauge(11)->rectangle().position, (GaugePoint{85, 84})) << "Ctrl: one pixel, not snapped";
    EXPECT_TRUE(selection().snapToGrid()) << "snapping is back on afterwards";
    // From 85 a step of 10 gives 95, which snaps down to 90. The y axis is not moved and keeps its
    // 84 until the Down key takes 94 to 90.
    m_editing.keyDown(CanvasKey::Right, false, false);
    EXPECT_EQ(gauge(11)->rectangle().position, (GaugePoint{90, 84})) << "the next multiple of 10";
    m_editing.keyDown(CanvasKey::Down, false, false);
    EXPECT_EQ(gauge(11)->rectangle().position, (GaugePoint{90, 90}));
    m_editing.keyDown(CanvasKey::Up, true, false);
    m_editing.keyDown(CanvasKey::Left, true, false);
    EXPECT_EQ(gauge(11)->rectangle().position, (GaugePoint{89, 89}));
    selection().setSnapToGrid(false);
    m_editing.keyDown(CanvasKey::Left, false, false);
    EXPECT_EQ(gauge(11)->rectangle().position, (GaugePoint{88, 89})) << "without snapping a step is one pixel";

    // These three rectangles show that stepping with Alt changes the selection and moves neither
    // the gauges left nor those reached.
    const GaugeRect before = gauge(11)->rectangle();
    const GaugeRect next = gauge(12)->rectangle();
    const GaugeRect previous = gauge(10)->rectangle();
    m_editing.keyDown(CanvasKey::Right, false, true);
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{gauge(12)});
    // Two steps back are needed: from gauge 12 over 11 to 10.
    m_editing.keyDown(CanvasKey::Left, false, true);
    m_editing.keyDown(CanvasKey::Left, false, true);
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{gauge(10)});
    EXPECT_EQ(gauge(11)->rectangle(), before);
    EXPECT_EQ(gauge(12)->rectangle(), next);
    EXPECT_EQ(gauge(10)->rectangle(), previous);

    m_editing.keyDown(CanvasKey::Return, false, false);
    EXPECT_EQ(m_canvas.returns, 1);
    // Pressing Escape asks for a cancel whether or not a drag runs. Releasing it is taken only
    // while the canvas owns a drag, so that otherwise the key can go on to someone else.
    m_editing.keyDown(CanvasKey::Escape, false, false);
    EXPECT_EQ(m_canvas.cancels, 1);
    EXPECT_FALSE(m_editing.keyUp(CanvasKey::Escape)) << "no drag of the canvas runs: passed on";
    m_canvas.dragRunning = true;
    EXPECT_TRUE(m_editing.keyUp(CanvasKey::Escape));
    EXPECT_EQ(m_canvas.cancels, 2);
    EXPECT_FALSE(m_editing.keyUp(CanvasKey::Left));
}

TEST_F(CanvasEditingTest, ADroppedGaugeIsAddedAtTheDropPointInOneStepAndSelected)
{
    const std::uint32_t before = steps();
    const std::size_t gauges = static_cast<std::size_t>(model().root().childCount());
    const std::shared_ptr<Gauge> made = m_editing.drop(R"(<sm:create_gauge type="6"/>)", screenOf({500, 300}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->typeCode(), ValueGauge::TypeCode);
    // Only the position is compared, because a value gauge chooses its size by its text.
    EXPECT_EQ(made->rectangle().position, (GaugePoint{500, 300}));
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{made});
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Add " + made->className().toUtf8() + " Gauge");
    EXPECT_NE(made->className().toUtf8(), "Gauge") << "the value gauge has a title of its own";
    EXPECT_EQ(m_canvas.focusRequests, 1);
    m_grid.history.undo();
    EXPECT_EQ(static_cast<std::size_t>(model().root().childCount()), gauges) << "one step undoes it all";

    // The last text in the list is well formed and was accepted above; now the canvas's refusal of
    // its kind is the one reason to turn it down.
    m_canvas.unsupported = ValueGauge::TypeCode;
    const std::uint32_t undone = steps();
    for (const char* refused : {R"(<sm:create_gauge type="6x"/>)", R"(<sm:create_gauge type="-1"/>)",
                                R"(<sm:create_gauge type=""/>)", R"(<sm:create_gauge/>)", R"(<sm:other type="6"/>)",
                                R"(<sm:create_gauge type="6">)", R"(<sm:create_gauge type="6"/>)"}) {
        EXPECT_EQ(m_editing.drop(refused, screenOf({500, 300})), nullptr) << refused;
        EXPECT_EQ(steps(), undone) << refused << " records nothing";
        // Recording anything new would drop the undone step, so a refused text must not even open
        // an empty macro.
        EXPECT_TRUE(m_grid.history.canRedo()) << refused << ": the undone drop is still there to redo";
    }
    EXPECT_EQ(static_cast<std::size_t>(model().root().childCount()), gauges);

    // A kind that takes the rectangle it is given shows the default size: not the 30 x 30 it
    // is made with.
    m_canvas.unsupported = 0xFFFF;
    const std::shared_ptr<Gauge> needle =
        m_editing.drop(gaugeDropText(NeedleGauge::NeedleCode), screenOf({300, 200}));
    ASSERT_TRUE(needle);
    // Makes sure that the next check can tell the two sizes apart; were they equal, it would pass
    // without the gauge ever being resized.
    EXPECT_NE(needle->defaultSize(), (GaugeSize{CanvasEditing::PlacementSize, CanvasEditing::PlacementSize}));
    EXPECT_EQ(needle->rectangle(), (GaugeRect{{300, 200}, needle->defaultSize()}));
    EXPECT_EQ(steps(), undone + 1);

    // The answer during a drag is more generous than the drop: an unfinished element with a bad
    // type is still shown as a copy. Any other text gets back the result that was passed in.
    EXPECT_EQ(m_editing.dragOver(R"(<sm:create_gauge type="x")", wxDragNone), wxDragCopy);
    EXPECT_EQ(m_editing.dragOver("plain text", wxDragMove), wxDragMove);
}

TEST_F(CanvasEditingTest, AnArmedKindIsPlacedByAPressAndAddingWithNothingSelectedUsesThePageCentre)
{
    m_editing.setArmedGaugeKind(ValueGauge::TypeCode);
    m_editing.press(mouseAt({210, 100}));
    // Placing uses up the armed kind: 0 means that none is armed, so the next press selects or
    // drags as usual.
    EXPECT_EQ(m_editing.armedGaugeKind(), 0);
    EXPECT_EQ(m_canvas.placements, 1);
    EXPECT_FALSE(m_canvas.dragRunning) << "no drag begins";
    ASSERT_EQ(selection().size(), 1U);
    EXPECT_EQ(selection().last()->rectangle().position, (GaugePoint{210, 100}));

    selection().clear();
    const std::shared_ptr<Gauge> centred = m_editing.addGaugeNearSelection(Bar);
    ASSERT_TRUE(centred);
    // The centre of the 800 x 480 display is the new gauge's top-left corner, not its middle.
    EXPECT_EQ(centred->rectangle(), (GaugeRect{{400, 240}, centred->defaultSize()}));

    gauge(11)->setRectangle(rect(84, 84, 72, 72));
    // Gauge 11 is listed last and so decides the place: its left edge 84 and its bottom row 84 +
    // 72 - 1 = 155. Gauge 0 has no say.
    select({0, 11});
    const std::shared_ptr<Gauge> below = m_editing.addGaugeNearSelection(Bar);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->rectangle().position, (GaugePoint{84, 155})) << "the last selected gauge's bottom row";

    // With no page to add to, both calls must return null without touching the missing model.
    FakeCanvas bare(nullptr);
    CanvasEditing unbound(bare);
    EXPECT_EQ(unbound.createGauge(ValueGauge::TypeCode, rect(0, 0, 30, 30)), nullptr);
    EXPECT_EQ(unbound.addGaugeNearSelection(ValueGauge::TypeCode), nullptr);
}

TEST_F(CanvasEditingTest, TheLayoutLockFreezesGeometryButNotSelectionOrCommands)
{
    gauge(11)->setRectangle(rect(84, 84, 72, 72));
    select({11});
    m_canvas.locked = true;
    const GaugeRect before = gauge(11)->rectangle();

    m_editing.keyDown(CanvasKey::Right, false, false);
    m_editing.keyDown(CanvasKey::Down, true, false);
    EXPECT_EQ(gauge(11)->rectangle(), before) << "no nudge";

    m_editing.press(mouseAt({160, 160}));
    EXPECT_EQ(m_editing.resizeEdges(), 0U) << "no handle is hit";
    m_editing.press(mouseAt({120, 120}));
    EXPECT_FALSE(m_editing.movingSelection()) << "no move";
    // These two are called directly, without a press that got hold of anything, so the lock has to
    // stop them inside the methods too.
    m_editing.resizeSelectionTo(screenOf({200, 200}), screenOf({160, 160}));
    m_editing.moveSelectionBy(10, 10);
    EXPECT_EQ(gauge(11)->rectangle(), before);

    m_canvas.cursor.reset();
    m_editing.updateCursor(mouseAt({120, 120}).client);
    EXPECT_FALSE(m_canvas.cursor.has_value()) << "the cursor is left alone";

    // The press on the selected gauge becomes a rubber band or a click.
    m_editing.click(drag(screenOf({40, 40}), screenOf({40, 40})));
    EXPECT_EQ(selection().members(), std::vector<std::shared_ptr<Gauge>>{gauge(0)});
    m_editing.press(mouseAt({2, 2}));
    m_editing.begin(drag(screenOf({2, 2}), screenOf({300, 200})));
    // The band ends at y 90, so of the first two columns it holds gauges 0 and 1, while gauge 11
    // reaches down to 156 and drops out. Two gauges are what grouping needs.
    m_editing.bandRectChanged(wxRect(0, 0, 170, 90));
    EXPECT_EQ(selection().size(), 2U);
    m_editing.end(false, drag(screenOf({2, 2}), screenOf({300, 200})));
    EXPECT_TRUE(m_editing.canGroup());
    m_editing.group();
    EXPECT_EQ(lastStep(), "Group Gauges");
    EXPECT_TRUE(m_editing.deleteSelection());
    EXPECT_EQ(m_canvas.propertyClears, 1);
}

TEST_F(CanvasEditingTest, TheCursorFollowsHandlesSelectedGaugesAndTheArmedKind)
{
    gauge(11)->setRectangle(rect(84, 84, 72, 72));
    select({11});
    // The frame runs from 80 to 160 on both axes with its middle at 120, which gives the eight
    // handle points. Opposite handles resize along the same line and share a cursor.
    struct Case
    {
        const char* what;
        wxPoint page;
        wxStockCursor cursor;
    } cases[] = {
        {"the top handle", {120, 80}, wxCURSOR_SIZENS},
        {"the bottom handle", {120, 160}, wxCURSOR_SIZENS},
        {"the left handle", {80, 120}, wxCURSOR_SIZEWE},
        {"the right handle", {160, 120}, wxCURSOR_SIZEWE},
        {"the top-left handle", {80, 80}, wxCURSOR_SIZENWSE},
        {"the bottom-right handle", {160, 160}, wxCURSOR_SIZENWSE},
        {"the bottom-left handle", {80, 160}, wxCURSOR_SIZENESW},
        {"the top-right handle", {160, 80}, wxCURSOR_SIZENESW},
        {"the selected gauge", {120, 120}, wxCURSOR_SIZING},
        {"a gauge not selected", {40, 40}, wxCURSOR_ARROW},
    };
    for (const Case& c : cases) {
        m_editing.updateCursor(mouseAt(c.page).client);
        EXPECT_EQ(m_canvas.cursor, c.cursor) << c.what;
    }
    // The point is the one that gave the move cursor above, so an armed kind goes before the
    // selected gauge under the pointer.
    m_editing.setArmedGaugeKind(ValueGauge::TypeCode);
    m_editing.updateCursor(mouseAt({120, 120}).client);
    EXPECT_EQ(m_canvas.cursor, wxCURSOR_CROSS);
}

TEST_F(CanvasEditingTest, ThePointersPagePositionShowsInTheStatusTextInsideTheDisplayOnly)
{
    m_canvas.transform = {2.0, 10.0, 10.0};
    m_canvas.scrollOrigin = {-30, 0};
    // The client point is built as page times 2 plus 10 plus the scroll origin, which moves x
    // only: (226, 100) must read as page (123, 45).
    m_editing.motion({123 * 2 + 10 - 30, 45 * 2 + 10});
    EXPECT_EQ(m_canvas.status, "123, 45");
    m_editing.motion({799 * 2 + 10 - 30, 479 * 2 + 10});
    EXPECT_EQ(m_canvas.status, "799, 479");
    // Page x 800 is the first column past the display, while y is 0 and inside; one axis outside
    // is enough to empty the text.
    m_editing.motion({800 * 2 + 10 - 30, 10});
    EXPECT_EQ(m_canvas.status, "");
    // Puts a text back first, for the status is already empty and leave() could not be seen to
    // clear it.
    m_editing.motion({123 * 2 + 10 - 30, 45 * 2 + 10});
    m_editing.leave();
    EXPECT_EQ(m_canvas.status, "");

    FakeCanvas bare(nullptr);
    CanvasEditing unbound(bare);
    unbound.motion({10, 10});
    EXPECT_EQ(bare.status, "untouched") << "without a screen nothing is written";
}

TEST_F(CanvasEditingTest, TheCommandsAreOfferedByTheSelectionAndDoNothingWithoutAPage)
{
    select({0});
    EXPECT_FALSE(m_editing.canGroup());
    EXPECT_TRUE(m_editing.canCut());
    EXPECT_TRUE(m_editing.canDelete());
    select({0, 1});
    EXPECT_TRUE(m_editing.canGroup());
    EXPECT_FALSE(m_editing.canUngroup());
    m_editing.group();
    EXPECT_TRUE(m_editing.canUngroup());
    // Grouping left the new group selected, so there is something to clear here.
    m_editing.selectNone();
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(m_canvas.cancels, 1) << "Select None ends a drag";
    EXPECT_FALSE(m_editing.canCopy());
    EXPECT_FALSE(m_editing.canRaise());
    EXPECT_FALSE(m_editing.deleteSelection()) << "nothing to delete";
    m_editing.selectAll();
    // The group made above counts as one child, and Select All takes the root's children, not the
    // gauges inside the group.
    EXPECT_EQ(static_cast<int>(selection().size()), model().root().childCount());
    EXPECT_EQ(m_editing.canEnableScreen(), m_grid.page->supportsEnable());

    m_editing.clearScreen();
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(model().root().childCount(), 0);

    FakeCanvas bare(nullptr);
    CanvasEditing unbound(bare);
    EXPECT_FALSE(unbound.canEnableScreen());
    EXPECT_FALSE(unbound.canPaste());
    EXPECT_FALSE(unbound.deleteSelection());
    // These calls return nothing; the test is that they come back at all with null page and setup,
    // and that they do not ask for the properties to be cleared.
    unbound.paste();
    unbound.clearScreen();
    unbound.enableScreen();
    unbound.selectAll();
    EXPECT_EQ(bare.propertyClears, 0);
}
