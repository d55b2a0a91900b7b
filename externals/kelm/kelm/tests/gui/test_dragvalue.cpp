/*
 * Tests dragging a handle up or down to change the number in a buddy control. The arithmetic is
 * checked alone first, through draggedValue. The fixture then sends synthetic mouse events to a
 * label, whose controller captures the pointer, warps it back to the press and writes the new
 * number to the buddy. A recording pointer stands in for the system's, so captures, releases and
 * warps can be counted without moving the real one. Counters on the global start and finish
 * signals show that the two stay paired, even when a window vanishes in mid-drag.
 */
#include "gui/edits/kelm_gui_wx_dragvalue.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// NaN compares unequal to itself, so results are tested with std::isnan and not against this
// constant.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The moved value is value - dy * step * factor, because y grows downwards. Shift makes the factor
// 10, Ctrl 0.1 and both together 100: 10 pixels up at step 0.5 give 5, 50, 0.5 and 500.
TEST(DragArithmeticTest, StepsModifiersAndClamping)
{
    struct Case
    {
        const char* what;
        double value;
        int dy;
        BuddyRange range;
        bool shift;
        bool control;
        double expected;
    };
    // The members are minimum, maximum and step, in that order.
    const BuddyRange wide{-1000, 1000, 0.5};
    // A step that is zero or not finite leaves the value alone. In the row with two infinities the
    // delta overflows to minus infinity, and Inf - Inf would be NaN, so the old value has to
    // survive. In the crossed range 10..0, 5 moves to 15, which is above the maximum and gives 0,
    // while -20 moves to -21 and gives the minimum, 10.
    const Case cases[] = {
        {"up 10", 0, -10, wide, false, false, 5},
        {"up 10 shift", 0, -10, wide, true, false, 50},
        {"up 10 ctrl", 0, -10, wide, false, true, 0.5},
        {"up 10 shift ctrl", 0, -10, wide, true, true, 500},
        {"down 10", 0, 10, wide, false, false, -5},
        {"shift ctrl clamped at the maximum", 600, -10, wide, true, true, 1000},
        {"past the minimum stops there", -998, 10, wide, false, false, -1000},
        {"at the maximum further up", 1000, -1, wide, false, false, 1000},
        {"no number counts as 0", NaN, -2, wide, false, false, 1},
        {"step 0", 3, -10, {0, 10, 0}, false, false, 3},
        {"step NaN", 3, -10, {0, 10, NaN}, false, false, 3},
        {"step infinite", 3, -10, {0, 10, Inf}, false, false, 3},
        {"infinite value, infinite delta", Inf, 10, {-Inf, Inf, DBL_MAX}, true, true, Inf},
        // Minimum above maximum: above the maximum gives the maximum, else the minimum.
        {"crossed range, high", 5, -10, {10, 0, 1}, false, false, 0},
        {"crossed range, low", -20, 1, {10, 0, 1}, false, false, 10},
        {"NaN bounds leave the moved value", 1, -1, {NaN, NaN, 1}, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double got = draggedValue(c.value, c.dy, c.range, c.shift, c.control);
        // A NaN result would end up as the number in the edit, so it is ruled out for each row
        // separately from the expected value.
        EXPECT_FALSE(std::isnan(got));
        EXPECT_DOUBLE_EQ(got, c.expected);
    }
}

// A pointer that only records: the tests decide whether capturing succeeds.
class FakePointer final : public DragPointer
{
public:
    void warp(wxWindow& /*window*/, const wxPoint& at) override { warps.push_back(at); }
    // A refusal returns before anything is recorded, so captures counts successful captures only.
    bool capture(wxWindow& window) override
    {
        if (refuseCapture)
            return false;
        captured = &window;
        ++captures;
        return true;
    }
    void release(wxWindow& window) override
    {
        // Fails on a release by a window that does not hold the capture, which includes releasing
        // twice, as the first release clears captured.
        EXPECT_EQ(captured, &window);
        captured = nullptr;
        ++releases;
    }
    bool hasCapture(const wxWindow& window) const override { return captured == &window; }

    std::vector<wxPoint> warps;
    const wxWindow* captured = nullptr;
    int captures = 0;
    int releases = 0;
    bool refuseCapture = false;
};

// Reads the GDK type behind the window's cursor. A window without a cursor of its own gives
// GDK_CURSOR_IS_PIXMAP, which differs from both the arrow and the blank cursor the tests look for.
GdkCursorType cursorType(const wxWindow* window)
{
    if (!window->GetCursor().IsOk())
        return GDK_CURSOR_IS_PIXMAP;
    GdkCursor* const cursor = window->GetCursor().GetCursor();
    return cursor != nullptr ? gdk_cursor_get_cursor_type(cursor) : GDK_CURSOR_IS_PIXMAP;
}

// Builds a frame with a label as the handle and a DoubleEdit as the buddy, but attaches no
// controller: each test does so after preparing the edit. With one decimal the edit steps by 0.1,
// so 10 pixels are worth 1.0.
class DragValueTest : public ::testing::Test
{
protected:
    DragValueTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"drag", wxPoint(80, 80), wxSize(320, 160)))
    {
        // Installed before any controller exists, so no drag in a test reaches the system pointer
        // by accident. The former pointer is kept for the destructor.
        m_previous = setDragPointer(&m_pointer);
        m_panel = new wxPanel(m_frame.get());
        m_label = new Label(m_panel, L"Size");
        m_edit = new DoubleEdit(m_panel, 1.0);
        m_edit->setDecimals(1);   // a step of 0.1
        auto* const row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_label, 0, wxALL, 8);
        row->Add(m_edit, 1, wxALL, 8);
        m_panel->SetSizer(row);
        m_frame->Layout();
        // The drag signals are global and not tied to one controller, so these counters also see
        // drags on windows that a test creates itself.
        m_started = dragStarted().connect([this] { ++starts; });
        m_finished = dragFinished().connect([this] { ++finishes; });
        m_edit->valueChanged.connect([this](double v) { values.push_back(v); });
    }
    // The signals and the pointer are global and outlive the fixture, so the slots that capture
    // this must be disconnected here. The former pointer must also be back before the members go:
    // m_frame is declared before m_pointer and therefore destroyed after it, and its windows must
    // not find a dead pointer.
    ~DragValueTest() override
    {
        m_started.disconnect();
        m_finished.disconnect();
        setDragPointer(m_previous);
    }

    // Runs the handlers directly, without the event loop, so their effects are visible as soon as
    // this returns. The position is in the window's client coordinates and the real pointer stays
    // where it is.
    static void mouse(wxWindow* window, wxEventType type, wxPoint at, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(window);
        // A motion carries the pressed button, as in a real drag, while a release reports it as
        // already up.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Owns the whole window tree; the panel, label and edit pointers below are borrowed from it.
    Owned<wxFrame> m_frame;
    FakePointer m_pointer;
    DragPointer* m_previous = nullptr;
    wxPanel* m_panel = nullptr;
    Label* m_label = nullptr;
    DoubleEdit* m_edit = nullptr;
    kelm::SignalConnection m_started;
    kelm::SignalConnection m_finished;
    int starts = 0;
    int finishes = 0;
    std::vector<double> values;
};

// Follows one complete drag, with the arrow cursor before and after it and a blank one during it.
TEST_F(DragValueTest, PressMoveReleaseChangesTheValueAndPairsTheSignals)
{
    DragValueController* const controller = attachDragValueController(m_label, m_edit);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(cursorType(m_label), GDK_SB_V_DOUBLE_ARROW);

    const wxPoint start(6, 20);
    mouse(m_label, wxEVT_LEFT_DOWN, start);
    EXPECT_TRUE(controller->dragging());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(m_pointer.captured, m_label);
    EXPECT_EQ(cursorType(m_label), GDK_BLANK_CURSOR);

    // Each motion is measured from the start, where the pointer is put back.
    mouse(m_label, wxEVT_MOTION, wxPoint(6, 10));
    // 10 pixels up at 0.1 add 1.0 to the initial 1.0. Each motion builds on the value the last one
    // left, so Shift then adds 10 and Ctrl 0.1, ending at 12.1.
    EXPECT_DOUBLE_EQ(m_edit->number(), 2.0);
    mouse(m_label, wxEVT_MOTION, wxPoint(6, 10), wxMOD_SHIFT);
    EXPECT_DOUBLE_EQ(m_edit->number(), 12.0);
    mouse(m_label, wxEVT_MOTION, wxPoint(6, 10), wxMOD_CONTROL);
    EXPECT_DOUBLE_EQ(m_edit->number(), 12.1);
    mouse(m_label, wxEVT_MOTION, start);        // the warp's own motion moves nothing
    EXPECT_EQ(m_edit->value(), L"12.1");
    // Four motions but three changes: the one at the start point has a distance of zero and must
    // not set the value again.
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(finishes, 0);

    mouse(m_label, wxEVT_LEFT_UP, start);
    EXPECT_FALSE(controller->dragging());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(m_pointer.captured, nullptr);
    EXPECT_EQ(m_pointer.releases, 1);
    ASSERT_FALSE(m_pointer.warps.empty());
    // Since distances are measured from the press, a warp to another point would make the motion
    // it causes count as movement.
    for (const wxPoint& at : m_pointer.warps)
        EXPECT_EQ(at, start);
    EXPECT_EQ(cursorType(m_label), GDK_SB_V_DOUBLE_ARROW);

    // Without a press, motion and release do nothing.
    const std::size_t warps = m_pointer.warps.size();
    // The controller stays attached after the release, so it still receives these events and must
    // tell them from a drag by its own state.
    mouse(m_label, wxEVT_MOTION, wxPoint(6, 0));
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(6, 0));
    EXPECT_EQ(m_pointer.warps.size(), warps);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(finishes, 1);
}

// Each motion starts from the clamped value and not from where the pointer would have led. After
// -20 is cut to 0, +20 is cut to 2, and 10 pixels down then give 1 at once, without first working
// off the excess.
TEST_F(DragValueTest, LimitsStopTheValueAndSetNothingBeyond)
{
    m_edit->setMinimum(0);
    m_edit->setMaximum(2);
    attachDragValueController(m_label, m_edit);
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 40), wxMOD_SHIFT);   // -20
    EXPECT_DOUBLE_EQ(m_edit->number(), 0);
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 0), wxMOD_SHIFT);    // +20
    EXPECT_DOUBLE_EQ(m_edit->number(), 2);
    EXPECT_EQ(values, (std::vector<double>{0, 2}));
    // The value is already at the maximum, so valueChanged must stay quiet; the list below holds
    // no second 2.
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 0));                  // further up: nothing set
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 30));
    EXPECT_EQ(values, (std::vector<double>{0, 2, 1}));
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, 30));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
}

// A press that cannot become a drag must leave no trace: no signal, no blank cursor and no changed
// value.
TEST_F(DragValueTest, NoDragStartsWithoutAUsableBuddyOrTheCapture)
{
    m_edit->Disable();
    // A disabled buddy still gets a controller. Its state is looked at on the press, which is why
    // enabling it below needs no new attach.
    DragValueController* const controller = attachDragValueController(m_label, m_edit);
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 0));
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, 0));
    EXPECT_FALSE(controller->dragging());
    EXPECT_EQ(cursorType(m_label), GDK_SB_V_DOUBLE_ARROW);
    EXPECT_EQ(m_pointer.captures, 0);
    EXPECT_DOUBLE_EQ(m_edit->number(), 1.0);

    m_edit->Enable();
    // Now the buddy is usable and only the capture fails. The start signal must wait for a
    // successful capture, or it would have no matching finish.
    m_pointer.refuseCapture = true;
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 0));
    EXPECT_FALSE(controller->dragging());
    EXPECT_EQ(cursorType(m_label), GDK_SB_V_DOUBLE_ARROW);
    EXPECT_DOUBLE_EQ(m_edit->number(), 1.0);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(finishes, 0);

    // A control that is no number gets no controller: the handle stays as it was.
    auto* const plain = new wxTextCtrl(m_panel, wxID_ANY, L"7");
    auto* const other = new Label(m_panel, L"Plain");
    EXPECT_EQ(attachDragValueController(other, plain), nullptr);
    EXPECT_EQ(attachDragValueController(other, nullptr), nullptr);
    EXPECT_EQ(attachDragValueController(nullptr, m_edit), nullptr);
    EXPECT_NE(cursorType(other), GDK_SB_V_DOUBLE_ARROW);
    mouse(other, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    EXPECT_EQ(m_pointer.captures, 0);
    EXPECT_EQ(starts, 0);
}

// Breaks a running drag in several ways and expects exactly one finish and no capture left behind,
// since a listener that saw the start relies on the finish.
TEST_F(DragValueTest, EveryStartedDragFinishesOnce)
{
    struct Case
    {
        const char* what;
        // Ends (or breaks) the drag on the label of a window of its own.
        void (*interrupt)(DragValueTest&, Label*, DoubleEdit*);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"capture lost",
         [](DragValueTest&, Label* label, DoubleEdit*) {
             wxMouseCaptureLostEvent lost(label->GetId());
             lost.SetEventObject(label);
             label->GetEventHandler()->ProcessEvent(lost);
         }},
        {"buddy destroyed", [](DragValueTest&, Label*, DoubleEdit* edit) { edit->Destroy(); }},
        {"buddy disabled", [](DragValueTest&, Label*, DoubleEdit* edit) { edit->Disable(); }},
        {"handle destroyed", [](DragValueTest&, Label* label, DoubleEdit*) { label->Destroy(); }},
        {"handle deleted", [](DragValueTest&, Label* label, DoubleEdit*) { delete label; }},
        {"handle's parent destroyed", [](DragValueTest&, Label* label, DoubleEdit*) { label->GetParent()->Destroy(); }},
        {"buddy deleted, then the handle without another event",
         [](DragValueTest&, Label* label, DoubleEdit* edit) {
             // No mouse event comes between the two deletions, so the drag cannot count on a later
             // motion to notice that the buddy is gone.
             delete edit;
             label->Destroy();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        starts = finishes = 0;
        // The label gets a parent of its own while the edit sits on m_panel, so destroying the
        // label's parent leaves the buddy alive.
        auto* const holder = new wxPanel(m_panel);
        // An interruption may delete any of these windows. The weak references turn null then,
        // while the raw pointers would dangle, so they are asked before each later use.
        wxWeakRef<wxWindow> holderRef(holder);
        auto* const label = new Label(holder, L"Gain");
        wxWeakRef<wxWindow> labelRef(label);
        auto* const edit = new DoubleEdit(m_panel, 0);
        wxWeakRef<wxWindow> editRef(edit);
        attachDragValueController(label, edit);
        mouse(label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
        mouse(label, wxEVT_MOTION, wxPoint(5, 10));
        // Proves that the drag was really running before it is interrupted: 10 pixels at 0.1 from
        // 0.
        EXPECT_DOUBLE_EQ(edit->number(), 1.0);
        c.interrupt(*this, label, edit);
        // Whatever is left of the drag goes on without effect.
        if (labelRef) {
            // For a disabled buddy the drag may end only here, when the next event finds it
            // unusable; after the other interruptions these events must do nothing more.
            mouse(label, wxEVT_MOTION, wxPoint(5, 0));
            mouse(label, wxEVT_LEFT_UP, wxPoint(5, 0));
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(m_pointer.captured, nullptr);
        if (editRef) {
            EXPECT_DOUBLE_EQ(edit->number(), 1.0);
        }
        // Deleting the holder also deletes a label still in it. A reference that has turned null
        // makes the delete a no-op.
        delete holderRef.get();
        delete editRef.get();
    }
}

// An edit that holds no number: the drag counts from 0.
TEST_F(DragValueTest, AnEmptyValueDragsFromZero)
{
    // Empty has to be allowed before NaN is set, as the test needs an edit that really holds no
    // number.
    m_edit->setAllowEmpty(true);
    m_edit->setValue(std::nan(""));
    ASSERT_TRUE(std::isnan(m_edit->number()));
    // Drops whatever setValue reported, so the size checked at the end counts changes made by the
    // drag alone.
    values.clear();
    attachDragValueController(m_label, m_edit);
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    // Taking the missing number as 0 here would write 0 into an edit the user has not changed.
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 20));   // no movement: still no number
    EXPECT_TRUE(std::isnan(m_edit->number()));
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 30));
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, 30));
    EXPECT_DOUBLE_EQ(m_edit->number(), -1.0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_DOUBLE_EQ(values[0], -1.0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
}

// The buddy is the box, but the step comes from the edit inside it: 10 pixels at 0.01 turn 5 into
// 5.1, where the box's 0.1 would give 6.
TEST_F(DragValueTest, ASpinBoxIsMeasuredByItsOwnEdit)
{
    auto* const box = new SpinBoxDouble(m_panel, 0, 100, 5, 1);
    box->edit()->setDecimals(2);   // the edit's step 0.01, the box's own 0.1
    attachDragValueController(m_label, box);
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 10));
    EXPECT_DOUBLE_EQ(box->value(), 5.1);
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, 10));

    // The box clamps what the wider range of its edit lets through.
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 20));
    // Both modifiers multiply by 100, so 10 pixels are worth 10 and 5.1 becomes 15.1. Ten more
    // such motions would pass 100 and must stop there.
    mouse(m_label, wxEVT_MOTION, wxPoint(5, 10), wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_DOUBLE_EQ(box->value(), 15.1);
    for (int i = 0; i < 10; ++i)
        mouse(m_label, wxEVT_MOTION, wxPoint(5, 10), wxMOD_SHIFT | wxMOD_CONTROL);
    EXPECT_DOUBLE_EQ(box->value(), 100);
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, 10));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(finishes, 2);
}

// The real pointer on the virtual display: warped back to where the press was.
TEST_F(DragValueTest, SystemPointerEndsWhereTheDragBegan)
{
    // Null selects the system pointer again; the fixture's destructor still restores the former
    // one.
    setDragPointer(nullptr);
    m_frame->Show();
    // Capturing and warping act on the real window, so the label must be on the screen first.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_label->IsShownOnScreen(); }));
    attachDragValueController(m_label, m_edit);
    const wxPoint start(4, m_label->GetClientSize().y / 2);
    // Puts the real pointer where the synthetic press will claim to be, so the final position can
    // be compared with it.
    m_label->WarpPointer(start.x, start.y);
    testsupport::runPendingEvents();
    mouse(m_label, wxEVT_LEFT_DOWN, start);
    ASSERT_EQ(starts, 1);
    EXPECT_TRUE(m_label->HasCapture());
    mouse(m_label, wxEVT_MOTION, start + wxPoint(0, -30));
    mouse(m_label, wxEVT_LEFT_UP, start + wxPoint(0, -30));
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_label->HasCapture());
    EXPECT_EQ(finishes, 1);
    // 30 pixels up at 0.1 add 3 to the initial 1.0.
    EXPECT_DOUBLE_EQ(m_edit->number(), 4.0);
    EXPECT_EQ(wxGetMousePosition(), m_label->ClientToScreen(start));
}

// For people: the label's vertical-resize cursor over the edit before, the value after.
TEST_F(DragValueTest, ScreenshotBeforeAndAfterADrag)
{
    m_label->SetLabel(L"Drag me");
    m_edit->setValue(2.5);
    m_frame->SetSize(wxSize(260, 70));
    m_frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_label->IsShownOnScreen(); }));
    attachDragValueController(m_label, m_edit);
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(m_frame.get(), "dragvalue_before").empty());
    mouse(m_label, wxEVT_LEFT_DOWN, wxPoint(5, 8));
    // Shift raises the step of 0.1 to 1 per pixel, so 2.5 becomes 12.5.
    mouse(m_label, wxEVT_MOTION, wxPoint(5, -2), wxMOD_SHIFT);   // 10 pixels of 1
    mouse(m_label, wxEVT_LEFT_UP, wxPoint(5, -2));
    testsupport::runPendingEvents();
    EXPECT_EQ(m_edit->value(), L"12.5");
    EXPECT_FALSE(testsupport::saveScreenshot(m_frame.get(), "dragvalue_after").empty());
}

} // namespace
