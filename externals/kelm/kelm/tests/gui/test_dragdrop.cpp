/*
 * Drives the drag machinery end to end against real wxWidgets frames on GTK, with mouse, key and
 * timer events made by hand and a fake clock, so that delay and distance are exact. Recording
 * handlers, sources and panels write down what they are told, and the tests compare those records
 * with the expected order. A typical test arms a drag with beginDragDrop, advances the clock,
 * sends a motion that starts it, then ends it by release, Escape, lost capture or endDragDrop. The
 * drag lives in one shared DragEventHandler instance, so a test has to leave it idle for the next
 * one. The tests at the end need no armed drag: they check the free functions, the event class and
 * data transfer between formats.
 */
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"

#include "test_dragtracker.h"
#include "test_fakeclock.h"
#include "test_gui_app.h"

#include "base/kelm_exception.h"
#include "gui/dragdrop/kelm_gui_dragstart.h"

#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// What a handler was told, in order.
struct Call
{
    std::string what;
    wxPoint point;
    bool flag = false;   // cancelled for dropAt, failed for dragEnded
};

// Stands in for an application's drag handler. The public switches choose how it answers, and a
// test sets them before the call they affect. The calls pile up in one list, so the order across
// different methods can be compared as a whole.
class RecordingHandler : public IDragHandler
{
public:
    void beginDrag(const DragInfo& info) override { record({"beginDrag", info.point}); }
    void dragMoved(const DragInfo& info) override
    {
        // Kept apart from the call list because Call has room for one point, and here the press
        // position matters as well as the current one.
        starts.push_back(info.start);
        record({"dragMoved", info.point});
    }
    bool dropAt(bool cancelled, const DragInfo& info) override
    {
        // Recorded before the throw, so a test that makes the drop fail still sees that dropAt was
        // reached.
        record({"dropAt", info.point, cancelled});
        if (throwInDrop)
            throw std::runtime_error("the drop went wrong");
        return accept;
    }
    void dragEnded(bool failed, const DragInfo& info) override
    {
        // Sampled before record(), since record() may itself end the drag when endIn is
        // "dragEnded". It shows that the machinery still knows the handler during its last call.
        activeAtEnd = isActiveDragHandler(this);
        record({"dragEnded", info.point, failed});
    }
    bool startsAtOnce(const DragInfo& /*info*/) override { return atOnce; }
    void releasedWithoutDrag(const DragInfo& info) override { record({"releasedWithoutDrag", info.point}); }

    // Reduces the record to method names, so that a whole sequence can be compared with one list.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Call& call : calls)
            result.push_back(call.what);
        return result;
    }
    // Gives the first matching call, or null if there was none, so tests assert on the pointer
    // before they read through it. The pointer goes into the calls vector and may dangle once
    // another call is recorded.
    const Call* find(const std::string& what) const
    {
        for (const Call& call : calls)
            if (call.what == what)
                return &call;
        return nullptr;
    }

    std::vector<Call> calls;
    std::vector<wxPoint> starts;
    // What dropAt returns. The drag turns it round for its reports: accept true leads to failed
    // false in dragEnded and dragFinished.
    bool accept = false;
    bool atOnce = false;
    bool throwInDrop = false;
    bool activeAtEnd = false;
    // The call in which the handler ends the drag itself.
    std::string endIn;

private:
    void record(Call call)
    {
        // Stored before the drag is ended below. Ending it calls back into this handler, and those
        // nested calls must come after the call that caused them.
        calls.push_back(call);
        if (call.what == endIn)
            endDragDrop(true);
    }
};

// A drag source that counts its endings. The finished list holds one flag per report, so comparing
// it with a one-element list checks both the outcome and that it was reported once. With data left
// empty, dragData() returns null, which is the case of a source without data.
class RecordingSource : public IDragSource
{
public:
    void dragFinished(bool failed) override { finished.push_back(failed); }
    wxDataObject* dragData() const override { return data.get(); }

    std::unique_ptr<wxDataObject> data;
    std::vector<bool> finished;
};

// Destroys itself when dropped on, as a handler that closes its own window at the drop may.
class DestroyedAtTheDrop : public IDragHandler
{
public:
    // Takes the owning pointer by reference, so the object can delete itself through its owner.
    // The pointer variable therefore has to exist before the object is made.
    DestroyedAtTheDrop(std::unique_ptr<IDragHandler>& self, std::vector<std::string>& calls)
        : m_self(self), m_calls(calls)
    {
    }
    bool dropAt(bool /*cancelled*/, const DragInfo& /*info*/) override
    {
        // The reference is copied to the stack first. The vector belongs to the test and outlives
        // this object, but the member that refers to it is gone after the reset.
        std::vector<std::string>& calls = m_calls;
        m_self.reset();   // no member may be touched from here on
        calls.push_back("dropAt");
        return true;
    }
    void dragEnded(bool /*failed*/, const DragInfo& /*info*/) override { m_calls.push_back("dragEnded"); }

private:
    std::unique_ptr<IDragHandler>& m_self;
    std::vector<std::string>& m_calls;
};

// Arms the next drag from inside its own: from dragMoved once it ended its drag, or from
// dragEnded while its drag is still ending.
class RearmingHandler : public RecordingHandler
{
public:
    void dragMoved(const DragInfo& info) override
    {
        RecordingHandler::dragMoved(info);
        if (fromMoved) {
            // Ending the drag calls dropAt and dragEnded on this same object before the next line
            // runs. The dragEnded below arms nothing in this mode, so the new drag is armed once,
            // here.
            endDragDrop(false);
            beginDragDrop(next, 1, info.point);
        }
    }
    void dragEnded(bool failed, const DragInfo& info) override
    {
        RecordingHandler::dragEnded(failed, info);
        if (!fromMoved)
            beginDragDrop(next, 1, info.point);
    }

    RecordingHandler* next = nullptr;
    bool fromMoved = false;
};

// A panel that records the drag events it gets, answers the queries with set results and shows
// in its colour whether it is the drop target.
class TargetPanel : public wxPanel
{
public:
    // Both panels write to one shared log, which makes the order between them visible, such as
    // "leave A" before "enter B". The log is held by pointer and must outlive the panel.
    TargetPanel(wxWindow* parent, std::string name, std::vector<std::string>& log)
        : wxPanel(parent), m_name(std::move(name)), m_log(&log)
    {
        SetBackgroundColour(*wxLIGHT_GREY);
        Bind(dragEnterEvent, [this](DragDropEvent& event) {
            record("enter", event);
            SetBackgroundColour(wxColour(80, 170, 90));
            Refresh();
        });
        Bind(dragLeaveEvent, [this](DragDropEvent& event) {
            record("leave", event);
            SetBackgroundColour(*wxLIGHT_GREY);
            Refresh();
        });
        Bind(dragOverEvent, [this](DragDropEvent& event) {
            record("over", event);
            event.setResult(overResult);
        });
        Bind(dropEvent, [this](DragDropEvent& event) {
            record("drop", event);
            event.setResult(dropResult);
        });
    }

    // The answers to the over and drop queries. Tests change them to see how the query functions
    // judge the result.
    int overResult = wxDragMove;
    int dropResult = wxDragCopy;
    std::vector<wxPoint> points;
    std::vector<kelm::String> texts;
    std::vector<bool> hadData;

private:
    void record(const char* what, DragDropEvent& event)
    {
        m_log->push_back(std::string(what) + " " + m_name);
        // Point, text and data presence are read while the event is being handled, because the
        // drag info and the source may be gone by the time a test looks.
        points.push_back(event.info() != nullptr ? event.info()->point : wxDefaultPosition);
        texts.push_back(event.sourceText());
        hadData.push_back(event.sourceData() != nullptr);
    }

    std::string m_name;
    std::vector<std::string>* m_log;
};

// GTK's drag threshold for a scope; the toolkit's drag distances follow it.
class ScopedDragThreshold
{
public:
    explicit ScopedDragThreshold(int pixels)
    {
        GtkSettings* const settings = gtk_settings_get_default();
        // The old value is read before the new one is set, so that the destructor can put it back.
        // The setting belongs to the whole process and would otherwise reach later tests.
        g_object_get(settings, "gtk-dnd-drag-threshold", &m_old, nullptr);
        g_object_set(settings, "gtk-dnd-drag-threshold", pixels, nullptr);
    }
    ~ScopedDragThreshold() { g_object_set(gtk_settings_get_default(), "gtk-dnd-drag-threshold", m_old, nullptr); }
    ScopedDragThreshold(const ScopedDragThreshold&) = delete;
    ScopedDragThreshold& operator=(const ScopedDragThreshold&) = delete;

private:
    int m_old = 8;
};

// Gives the middle in screen coordinates, the system in which drag points are expressed. Integer
// division rounds down: a width of 301 at x 40 gives 40 + 150 = 190.
wxPoint centreOf(const wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Two frames side by side with a target panel each; A is the application's top window, which
// the drag follows the mouse with. The clock only moves when a test moves it.
class DragDropTest : public ::testing::Test
{
protected:
    DragDropTest()
        : m_a(new wxFrame(nullptr, wxID_ANY, L"A", wxPoint(40, 60), wxSize(300, 200))),
          m_b(new wxFrame(nullptr, wxID_ANY, L"B", wxPoint(420, 60), wxSize(300, 200)))
    {
        // The panels are children of the frames, which delete them, so the fixture keeps plain
        // pointers. A test that destroys a frame sets the panel's pointer to null itself.
        m_panelA = new TargetPanel(m_a.get(), "A", m_log);
        m_panelB = new TargetPanel(m_b.get(), "B", m_log);
        m_a->Show();
        m_b->Show();
        // beginDragDrop takes no window. It arms on the application's top window, so this choice
        // decides where the handler is pushed and who captures the mouse.
        wxTheApp->SetTopWindow(m_a.get());
        // Screen positions mean something only once the panels are really shown, so the event loop
        // runs until they are. The outcome is kept and asserted in SetUp, because GoogleTest's
        // fatal assertions cannot be used in a constructor.
        m_shown = testsupport::runEventLoopUntil(
            [this] { return m_panelA->IsShownOnScreen() && m_panelB->IsShownOnScreen(); });
    }

    static DragEventHandler& drag() { return DragEventHandler::instance(); }

    // Kept by the fixture, so that a test ending early leaves nothing the drag still points at.
    RecordingHandler& newHandler() { return m_handlers.emplace_back(); }
    // Hands out a reference that stays valid while further sources are added, as a deque does not
    // move its elements when it grows at the end.
    RecordingSource& newSource() { return m_sources.emplace_back(); }

    void SetUp() override { ASSERT_TRUE(m_shown); }

    // A mouse event at a screen point, as the frame holding the mouse gets it.
    void mouse(wxEventType type, const wxPoint& screen, bool leftDown = true)
    {
        // Goes through the frame's current event handler, which is the drag while one is armed
        // there and the frame itself otherwise. The same helper thus also shows that events pass
        // the drag by after its end. Points over B are converted to A's client coordinates too, as
        // happens with a captured mouse.
        wxFrame* const frame = m_a.get();
        wxMouseEvent event(type);
        event.SetPosition(frame->ScreenToClient(screen));
        event.SetEventObject(frame);
        // A release must not claim that the left button is still down, whatever the caller passed.
        event.m_leftDown = leftDown && type != wxEVT_LEFT_UP;
        frame->GetEventHandler()->ProcessEvent(event);
    }
    // Sends the key to the given window, or to frame A when there is none. A panel stands for a
    // focused child, from which a char hook travels up to the frame.
    void key(wxEventType type, int code, wxWindow* window = nullptr)
    {
        wxWindow* const to = window != nullptr ? window : m_a.get();
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetEventObject(to);
        to->GetEventHandler()->ProcessEvent(event);
    }
    void tick()
    {
        // The timer exists just to build the event. Calling the drag's timer method directly makes
        // the poll happen at a chosen fake time instead of whenever the real timer fires.
        wxTimer timer;
        wxTimerEvent event(timer);
        drag().onDragTimer(event);
    }

    // A press on A's panel, held past the delay, then moved far enough: a started drag.
    wxPoint startOnA(RecordingHandler& handler, IDragSource* source = nullptr)
    {
        const wxPoint start = centreOf(m_panelA);
        beginDragDrop(&handler, 1, start, source);
        // 300 is past the delay of 200 that MotionBeforeTheDelayDoesNotStartTheDrag pins down, and
        // the 10 pixels below are meant to exceed the start distance. That one motion yields
        // beginDrag and the enter event for A, but no dragMoved. The returned point is where the
        // drag stands afterwards.
        m_clock.now += 300;
        mouse(wxEVT_MOTION, start + wxPoint(10, 0));
        return start + wxPoint(10, 0);
    }

    // The drag machinery has let go of everything.
    void expectIdle()
    {
        EXPECT_EQ(drag().handler(), nullptr);
        EXPECT_EQ(drag().window(), nullptr);
        EXPECT_EQ(drag().dropTarget(), nullptr);
        EXPECT_FALSE(drag().isTimerRunning());
        EXPECT_FALSE(m_a->HasCapture());
        EXPECT_EQ(m_a->GetEventHandler(), m_a.get());
    }

    // A deque rather than a vector, because the drag keeps pointers to these objects and tests
    // hold references to them while more are added. Both lists come before m_tracker, so they are
    // destroyed after it has ended a leftover drag.
    std::deque<RecordingHandler> m_handlers;
    std::deque<RecordingSource> m_sources;
    // Declared before the frames, so it outlives the panels that write to it.
    std::vector<std::string> m_log;
    // Becomes empty when the frame is destroyed by wx, which the tests that destroy A wait for.
    Owned<wxFrame> m_a;
    Owned<wxFrame> m_b;
    TargetPanel* m_panelA = nullptr;
    TargetPanel* m_panelB = nullptr;
    bool m_shown = false;
    // After the frames: it ends a drag a failed test left before they go.
    testgui::ScopedDragTracker m_tracker{1000};
    // A reference into m_tracker, so it has to be declared after it: members are initialised in
    // the order of declaration.
    testgui::FakeClock& m_clock = m_tracker.clock;
};

// Arming has three visible effects at once: the drag becomes the top window's first event handler,
// the window captures the mouse and the poll timer runs. Start and current point are both the
// press position until the mouse moves.
TEST_F(DragDropTest, ArmingPushesTheHandlerOnTheTopWindowAndCapturesTheMouse)
{
    RecordingHandler& handler = newHandler();
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(&handler, 1, start);
    EXPECT_TRUE(isActiveDragHandler(&handler));
    EXPECT_EQ(drag().window(), m_a.get());
    EXPECT_EQ(m_a->GetEventHandler(), &drag());
    EXPECT_TRUE(m_a->HasCapture());
    EXPECT_TRUE(drag().isTimerRunning());
    EXPECT_EQ(drag().info().start, start);
    EXPECT_EQ(drag().info().point, start);

    // Only one drag at a time: a second arming is ignored.
    RecordingHandler& other = newHandler();
    beginDragDrop(&other, 1, start);
    EXPECT_FALSE(isActiveDragHandler(&other));
    EXPECT_TRUE(isActiveDragHandler(&handler));

    endDragDrop(true);
    expectIdle();
    EXPECT_FALSE(isActiveDragHandler(&handler));
    // The refused handler hears nothing at all, not even an end.
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(DragDropTest, PressReleasedEarlyWithoutMotionIsAClick)
{
    RecordingHandler& handler = newHandler();
    RecordingSource& source = newSource();
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(&handler, 1, start, &source);
    // 150 is short of the delay, so the tick must leave the drag merely armed. The release then
    // ends it without dropAt: the handler gets releasedWithoutDrag instead, and both it and the
    // source are told that the drag failed.
    m_clock.now += 150;
    tick();
    mouse(wxEVT_LEFT_UP, start);
    ASSERT_EQ(handler.names(), (std::vector<std::string>{"releasedWithoutDrag", "dragEnded"}));
    EXPECT_EQ(handler.calls.front().point, start);
    EXPECT_TRUE(handler.calls.back().flag);
    EXPECT_TRUE(handler.activeAtEnd);   // forgotten after its last call
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    EXPECT_TRUE(m_log.empty());   // no target was ever entered
    expectIdle();
}

TEST_F(DragDropTest, HeldThenMovedStartsAtFourPixelsAndNoFewer)
{
    const ScopedDragThreshold threshold(1);
    // Makes sure that the setting took effect. If the system distance were 4 or more, the cases
    // below would test that distance and not the minimum.
    ASSERT_LT(wxSystemSettings::GetMetric(wxSYS_DRAG_X, m_a.get()), MinimumDragDistance);
    ASSERT_LT(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, m_a.get()), MinimumDragDistance);
    struct Case
    {
        wxPoint offset;
        bool starts;
    } cases[] = {
        {{3, 0}, false}, {{0, 3}, false}, {{-3, -3}, false}, {{4, 0}, true}, {{0, -4}, true}, {{-4, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        RecordingHandler& handler = newHandler();
        const wxPoint start = centreOf(m_panelA);
        beginDragDrop(&handler, 1, start);
        // The delay is over before the motion, so the distance alone decides whether the drag
        // starts.
        m_clock.now += 300;
        mouse(wxEVT_MOTION, start + c.offset);
        EXPECT_EQ(drag().isStarted(), c.starts);
        EXPECT_EQ(handler.find("beginDrag") != nullptr, c.starts);
        if (c.starts && !handler.calls.empty()) {
            // beginDrag gets the point of the motion that started the drag, not the press.
            EXPECT_EQ(handler.calls.front().point, start + c.offset);
            EXPECT_EQ(drag().dropTarget(), m_panelA);
        }
        // Ends the round whichever way it went, as a drop if the drag started and as a plain
        // release if not. The next round needs an idle drag, since a second arming is ignored.
        mouse(wxEVT_LEFT_UP, start + c.offset);
        expectIdle();
    }
}

TEST_F(DragDropTest, MotionBeforeTheDelayDoesNotStartTheDrag)
{
    const ScopedDragThreshold threshold(1);
    RecordingHandler& handler = newHandler();
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(&handler, 1, start);
    // One short of the delay: even 40 pixels do not start the drag. One more makes exactly 200,
    // and the next motion starts it, so the limit itself counts as past the delay.
    m_clock.now += 199;
    mouse(wxEVT_MOTION, start + wxPoint(40, 0));
    EXPECT_FALSE(drag().isStarted());
    m_clock.now += 1;
    mouse(wxEVT_MOTION, start + wxPoint(41, 0));
    EXPECT_TRUE(drag().isStarted());
    // The motion that starts a drag does not count as movement within it. The one after it does,
    // and brings the first dragMoved.
    EXPECT_FALSE(drag().hasMoved());
    mouse(wxEVT_MOTION, start + wxPoint(42, 0));
    EXPECT_TRUE(drag().hasMoved());
    EXPECT_EQ(handler.names(), (std::vector<std::string>{"beginDrag", "dragMoved"}));
    // dragMoved still reports the original press as the start, although the drag began 41 pixels
    // further on.
    EXPECT_EQ(handler.starts, std::vector<wxPoint>{start});
    endDragDrop(true);
}

// The system's distance counts where it is wider than the minimum.
TEST_F(DragDropTest, WiderSystemDistanceIsHonoured)
{
    const ScopedDragThreshold threshold(12);
    // The expected distance is computed from the metric by the function under test's own module
    // instead of being written as a number, so the test holds whatever the toolkit reports for the
    // setting. One pixel less must not start the drag, and exactly this distance must.
    const int distance = dragStartDistance(wxSystemSettings::GetMetric(wxSYS_DRAG_X, m_a.get()));
    ASSERT_GT(distance, MinimumDragDistance);
    RecordingHandler& handler = newHandler();
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(&handler, 1, start);
    m_clock.now += 300;
    mouse(wxEVT_MOTION, start + wxPoint(distance - 1, 0));
    EXPECT_FALSE(drag().isStarted());
    mouse(wxEVT_MOTION, start + wxPoint(distance, 0));
    EXPECT_TRUE(drag().isStarted());
    endDragDrop(true);
}

TEST_F(DragDropTest, StartsAtOnceStartsOnTheFirstMotion)
{
    RecordingHandler& handler = newHandler();
    handler.atOnce = true;
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(&handler, 1, start);
    // With no delay to wait for there is nothing to poll, so no timer runs. The drag is still just
    // armed until a motion arrives.
    EXPECT_FALSE(drag().isTimerRunning());
    EXPECT_FALSE(drag().isStarted());
    mouse(wxEVT_MOTION, start + wxPoint(1, 0));   // no time passed, one pixel
    EXPECT_TRUE(drag().isStarted());
    mouse(wxEVT_MOTION, start + wxPoint(2, 0));
    // Set after the start: the answer is read when the drop happens.
    handler.accept = true;
    mouse(wxEVT_LEFT_UP, start + wxPoint(2, 0));
    ASSERT_EQ(handler.names(), (std::vector<std::string>{"beginDrag", "dragMoved", "dropAt", "dragEnded"}));
    const Call* const drop = handler.find("dropAt");
    EXPECT_FALSE(drop->flag);
    EXPECT_EQ(drop->point, start + wxPoint(2, 0));
    EXPECT_FALSE(handler.calls.back().flag);   // accepted: not failed
    expectIdle();
}

TEST_F(DragDropTest, OnlyTheDragsButtonEndsIt)
{
    RecordingHandler& handler = newHandler();
    handler.atOnce = true;
    const wxPoint start = centreOf(m_panelA);
    // Button 3 is the right one, in the numbering that pressedButton returns. The left release is
    // ignored and leaves the drag armed.
    beginDragDrop(&handler, 3, start);
    mouse(wxEVT_LEFT_UP, start);
    EXPECT_TRUE(isActiveDragHandler(&handler));
    mouse(wxEVT_RIGHT_UP, start);
    expectIdle();

    // Button 0 is any button.
    RecordingHandler& any = newHandler();
    beginDragDrop(&any, 0, start);
    mouse(wxEVT_MIDDLE_UP, start);
    expectIdle();
    EXPECT_EQ(any.names(), (std::vector<std::string>{"releasedWithoutDrag", "dragEnded"}));
}

TEST_F(DragDropTest, EscapeCancelsAStartedDrag)
{
    // A cancelled drag still asks dropAt, with the cancelled flag set, and the answer still
    // decides the outcome. A handler that returns true on Escape makes the drag end as not failed,
    // so a handler that must refuse on cancel has to look at the flag.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        RecordingHandler& handler = newHandler();
        handler.accept = accept;
        RecordingSource& source = newSource();
        const wxPoint point = startOnA(handler, &source);
        ASSERT_TRUE(drag().isStarted());
        key(wxEVT_KEY_DOWN, WXK_ESCAPE);
        const Call* const drop = handler.find("dropAt");
        ASSERT_NE(drop, nullptr);
        EXPECT_TRUE(drop->flag);
        EXPECT_EQ(drop->point, point);
        EXPECT_EQ(source.finished, std::vector<bool>{!accept});
        ASSERT_FALSE(handler.calls.empty());
        EXPECT_EQ(handler.calls.back().what, "dragEnded");
        EXPECT_EQ(handler.calls.back().flag, !accept);
        expectIdle();
    }
}

// Keys go to the focused window; Escape still ends the drag through the hook that passes by
// every window up to the top one, and other keys stop at the drag while the mouse is held.
TEST_F(DragDropTest, KeysFromAFocusedChildReachTheDrag)
{
    int keysAtTheFrame = 0;
    // Both bindings count and then skip the event. They sit on the frame itself, behind the pushed
    // drag handler, so the count stays at 0 as long as the drag swallows the keys.
    m_a->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        ++keysAtTheFrame;
        event.Skip();
    });
    m_a->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        ++keysAtTheFrame;
        event.Skip();
    });
    RecordingHandler& handler = newHandler();
    startOnA(handler);
    key(wxEVT_CHAR_HOOK, 'A', m_panelA);
    key(wxEVT_KEY_DOWN, 'A');
    EXPECT_EQ(keysAtTheFrame, 0);
    EXPECT_TRUE(isActiveDragHandler(&handler));
    key(wxEVT_CHAR_HOOK, WXK_ESCAPE, m_panelA);
    EXPECT_EQ(keysAtTheFrame, 0);
    ASSERT_NE(handler.find("dropAt"), nullptr);
    EXPECT_TRUE(handler.find("dropAt")->flag);
    expectIdle();

    // Idle, keys pass untouched.
    key(wxEVT_CHAR_HOOK, 'A', m_panelA);
    key(wxEVT_KEY_DOWN, 'A');
    // One char hook and one key down have now reached the frame, which shows that the drag was
    // taken out of the chain.
    EXPECT_EQ(keysAtTheFrame, 2);
}

TEST_F(DragDropTest, LostCaptureCancelsAndAForeignCaptureDrops)
{
    RecordingHandler& lost = newHandler();
    startOnA(lost);
    // Built by hand and sent through the frame's handler chain, where the drag answers it. The
    // toolkit's own notice is tested separately further down.
    wxMouseCaptureLostEvent event(m_a->GetId());
    event.SetEventObject(m_a.get());
    m_a->GetEventHandler()->ProcessEvent(event);
    ASSERT_NE(lost.find("dropAt"), nullptr);
    EXPECT_TRUE(lost.find("dropAt")->flag);
    expectIdle();

    // Another window takes the mouse: the next motion ends the drag as a drop at the last point.
    RecordingHandler& foreign = newHandler();
    const wxPoint last = startOnA(foreign);
    m_panelB->CaptureMouse();
    mouse(wxEVT_MOTION, last + wxPoint(30, 30));
    ASSERT_NE(foreign.find("dropAt"), nullptr);
    EXPECT_FALSE(foreign.find("dropAt")->flag);
    // The motion that reveals the foreign capture is itself not used as a drop point: its offset
    // of 30, 30 does not show up here.
    EXPECT_EQ(foreign.find("dropAt")->point, last);
    EXPECT_EQ(drag().handler(), nullptr);
    EXPECT_EQ(m_a->GetEventHandler(), m_a.get());
    m_panelB->ReleaseMouse();
}

TEST_F(DragDropTest, MovingFromAToBLeavesABeforeEnteringB)
{
    RecordingHandler& handler = newHandler();
    handler.accept = true;
    RecordingSource& source = newSource();
    const wxPoint onA = startOnA(handler, &source);
    // The enter event is sent when the drag starts, since the pointer is already over A then.
    EXPECT_EQ(m_log, std::vector<std::string>{"enter A"});
    EXPECT_EQ(m_panelA->points.back(), onA);

    mouse(wxEVT_MOTION, onA + wxPoint(0, 5));   // still A: nothing new
    EXPECT_EQ(m_log.size(), 1u);
    const wxPoint onB = centreOf(m_panelB);
    mouse(wxEVT_MOTION, onB);
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A", "enter B"}));
    EXPECT_EQ(drag().dropTarget(), m_panelB);
    EXPECT_EQ(m_panelB->points.back(), onB);
    // Screenshot for people: B shows it is the drop target.
    EXPECT_FALSE(testsupport::saveScreenshot(m_b.get(), "dragdrop_target_entered").empty());

    // Off both frames: no target.
    mouse(wxEVT_MOTION, wxPoint(1590, 1190));
    EXPECT_EQ(drag().dropTarget(), nullptr);
    mouse(wxEVT_MOTION, onB);
    // The release leaves the target as well, hence the final "leave B". The log has no "over" or
    // "drop" line: in this flow the panels just hear enter and leave, and the drop itself goes to
    // the handler's dropAt. The query events come from functions such as queryDragOver and
    // sendDrop.
    mouse(wxEVT_LEFT_UP, onB);
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"enter A", "leave A", "enter B", "leave B", "enter B", "leave B"}));
    ASSERT_NE(handler.find("dropAt"), nullptr);
    EXPECT_EQ(handler.find("dropAt")->point, onB);
    EXPECT_EQ(source.finished, std::vector<bool>{false});
    expectIdle();
    EXPECT_FALSE(testsupport::saveScreenshot(m_b.get(), "dragdrop_target_left").empty());
}

// The poll lets a drag start without further motion once the delay is over, and then stops.
TEST_F(DragDropTest, TimerLooksAtThePointerOnceAfterTheDelay)
{
    const ScopedDragThreshold threshold(1);
    const wxPoint start = centreOf(m_panelA);
    const wxPoint moved = start + wxPoint(12, 0);
    // The tick reads the real pointer, so it has to be moved for real. Waiting until the system
    // reports the new position keeps the test from arming while the warp is still under way.
    m_a->WarpPointer(m_a->ScreenToClient(moved).x, m_a->ScreenToClient(moved).y);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxGetMousePosition() == moved; }));

    RecordingHandler& handler = newHandler();
    beginDragDrop(&handler, 1, start);
    m_clock.now += 150;
    tick();
    EXPECT_TRUE(drag().isTimerRunning());
    EXPECT_FALSE(drag().isStarted());
    // 150 + 60 = 210 is past the delay. The pointer is 12 pixels from the press, so this tick
    // starts the drag at the pointer's position and the polling ends.
    m_clock.now += 60;
    tick();
    EXPECT_FALSE(drag().isTimerRunning());
    EXPECT_TRUE(drag().isStarted());
    ASSERT_NE(handler.find("beginDrag"), nullptr);
    EXPECT_EQ(handler.find("beginDrag")->point, moved);
    EXPECT_EQ(drag().dropTarget(), m_panelA);
    endDragDrop(true);

    // With the pointer still at the press the tick after the delay starts nothing, and stops.
    RecordingHandler& still = newHandler();
    // Pressed where the pointer already is, so its distance is 0. The tick stops the timer all the
    // same: from here on the start depends on mouse motion.
    beginDragDrop(&still, 1, moved);
    m_clock.now += 250;
    tick();
    EXPECT_FALSE(drag().isTimerRunning());
    EXPECT_FALSE(drag().isStarted());
    endDragDrop(false);
    EXPECT_EQ(still.names(), (std::vector<std::string>{"releasedWithoutDrag", "dragEnded"}));

    // Idle, a tick has nothing to do.
    tick();
    EXPECT_FALSE(drag().isTimerRunning());
}

TEST_F(DragDropTest, ArmingWhereTheHandlerIsAlreadyChainedThrows)
{
    // Puts the drag's handler into the chain by hand, a state that arming has to reject, because
    // an event handler can be linked into a chain just once.
    m_a->PushEventHandler(&drag());
    RecordingHandler& handler = newHandler();
    try {
        beginDragDrop(&handler, 1, centreOf(m_panelA));
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"Drag event handler already registered with window");
    }
    // The failed arming leaves no handler and no capture, and the handler hears nothing, not even
    // dragEnded. A caller that catches the exception has no drag to end.
    EXPECT_EQ(drag().handler(), nullptr);
    EXPECT_FALSE(m_a->HasCapture());
    EXPECT_TRUE(handler.calls.empty());
    // Takes this one handler out of the chain without deleting it, which matters because it is the
    // shared instance.
    m_a->RemoveEventHandler(&drag());

    // Nothing was left armed: the next drag runs.
    beginDragDrop(&handler, 1, centreOf(m_panelA));
    EXPECT_TRUE(isActiveDragHandler(&handler));
    endDragDrop(true);
    expectIdle();
}

TEST_F(DragDropTest, QueriesAnswerWhatTheWindowUnderThePointSays)
{
    // Current point first, then the press, the button and the source. No drag is armed here: the
    // query functions work from the info they are given.
    const DragInfo info{centreOf(m_panelB), centreOf(m_panelA), 1, nullptr};
    EXPECT_EQ(queryDragOver(info, m_panelB), wxDragMove);
    EXPECT_EQ(sendDrop(info, m_panelB), wxDragCopy);
    EXPECT_EQ(queryDragOver(info, nullptr), wxDragNone);
    EXPECT_EQ(sendDrop(info, nullptr), wxDragNone);
    EXPECT_EQ(dragOverAt(info, centreOf(m_panelB)), wxDragMove);
    EXPECT_EQ(dropAtPoint(info, centreOf(m_panelB)), wxDragCopy);
    EXPECT_TRUE(canDropAt(info, centreOf(m_panelB)));
    EXPECT_EQ(dragOverAt(info, wxPoint(1590, 1190)), wxDragNone);
    EXPECT_FALSE(canDropAt(info, wxPoint(1590, 1190)));
    // An answer of wxDragCancel is a result, but not one that accepts a drop.
    m_panelB->overResult = wxDragCancel;
    EXPECT_FALSE(canDropAt(info, centreOf(m_panelB)));
    // A window that does not answer leaves the event's start value.
    EXPECT_EQ(dragOverAt(info, m_b->ClientToScreen(wxPoint(0, 0)) - wxPoint(1, 1)), wxDragNone);
    EXPECT_EQ(m_panelB->points.front(), info.point);
    // Six events for the calls that had B under the point: the null window, the point off both
    // frames and the frame's own edge add none. canDropAt asks with an over event, so it does not
    // trigger a drop.
    EXPECT_EQ(m_log, (std::vector<std::string>{"over B", "drop B", "over B", "drop B", "over B", "over B"}));
}

// A handler may end the drag from inside its own calls; each drag still ends once.
TEST_F(DragDropTest, HandlerEndingTheDragFromItsCallsEndsItOnce)
{
    // Each round ends the drag inside a different call. For "beginDrag" that is during startOnA,
    // for "dragMoved" at the motion to B, and for the other two at the release.
    for (const char* call : {"beginDrag", "dragMoved", "dropAt", "dragEnded"}) {
        SCOPED_TRACE(call);
        RecordingHandler& handler = newHandler();
        handler.endIn = call;
        RecordingSource& source = newSource();
        const wxPoint onA = startOnA(handler, &source);
        mouse(wxEVT_MOTION, centreOf(m_panelB));
        // Sent just for the rounds in which the drag is still alive.
        if (drag().handler() != nullptr)
            mouse(wxEVT_LEFT_UP, onA);
        const auto names = handler.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "dragEnded"), 1);
        // Holds even for the round that ends the drag inside dropAt: the nested end must not ask
        // the handler again.
        EXPECT_EQ(std::count(names.begin(), names.end(), "dropAt"), 1);
        EXPECT_EQ(source.finished.size(), 1u);
        expectIdle();
        EXPECT_EQ(m_log.size() % 2, 0u) << "every enter has its leave";
        // Rounds are counted separately, so a missing leave in one cannot be hidden by another.
        m_log.clear();
    }
}

// --- Bad input. ---

TEST_F(DragDropTest, TargetDestroyedMidDragIsForgottenAtOnce)
{
    RecordingHandler& handler = newHandler();
    RecordingSource& source = newSource();
    const wxPoint onA = startOnA(handler, &source);
    mouse(wxEVT_MOTION, centreOf(m_panelB));
    ASSERT_EQ(drag().dropTarget(), m_panelB);
    // A child window is deleted right here, not at idle time, so the drag must have dropped its
    // pointer by the next line.
    m_panelB->Destroy();
    m_panelB = nullptr;
    EXPECT_EQ(drag().dropTarget(), nullptr);
    mouse(wxEVT_MOTION, onA);
    mouse(wxEVT_LEFT_UP, onA);
    // "enter B" has no "leave B": the destroyed panel gets no event, and the motion back goes
    // straight to "enter A".
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A", "enter B", "enter A", "leave A"}));
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    expectIdle();
}

TEST_F(DragDropTest, SourceWithoutDataIsNoText)
{
    RecordingHandler& handler = newHandler();
    RecordingSource& source = newSource();
    const wxPoint onA = startOnA(handler, &source);
    mouse(wxEVT_LEFT_UP, onA);
    ASSERT_FALSE(m_panelA->texts.empty());
    // The source exists but has no data object, which reads as empty text and not as an error.
    EXPECT_EQ(m_panelA->texts.front(), L"");
    EXPECT_FALSE(m_panelA->hadData.front());
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    expectIdle();

    // An event without drag info has to answer the same questions, with wxDragNone as its start
    // value.
    DragDropEvent bare(dragOverEvent);
    EXPECT_FALSE(bare.sourceHasFormat(wxDataFormat(wxDF_TEXT)));
    EXPECT_EQ(bare.sourceData(), nullptr);
    EXPECT_EQ(bare.sourceText(), L"");
    EXPECT_EQ(bare.result(), wxDragNone);
}

TEST_F(DragDropTest, HandlerThrowingInDropAtStillEndsTheDrag)
{
    RecordingHandler& handler = newHandler();
    handler.throwInDrop = true;
    RecordingSource& source = newSource();
    const wxPoint onA = startOnA(handler, &source);
    // The exception travels out through the event dispatch to the sender, but the drag is wound up
    // on the way: the target is left, and handler and source are told that it failed.
    EXPECT_THROW(mouse(wxEVT_LEFT_UP, onA), std::runtime_error);
    ASSERT_EQ(handler.names(), (std::vector<std::string>{"beginDrag", "dropAt", "dragEnded"}));
    EXPECT_TRUE(handler.calls.back().flag);
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A"}));
    expectIdle();

    // And the next drag runs normally.
    RecordingHandler& next = newHandler();
    next.atOnce = true;
    beginDragDrop(&next, 1, onA);
    EXPECT_TRUE(isActiveDragHandler(&next));
    mouse(wxEVT_LEFT_UP, onA);
    expectIdle();
}

// The window the drag is chained to goes away: the drag ends cancelled while the window's
// children still exist, and the window is unchained before its destruction completes.
TEST_F(DragDropTest, TopWindowDestroyedMidDragEndsItCancelled)
{
    RecordingHandler& handler = newHandler();
    RecordingSource& source = newSource();
    startOnA(handler, &source);
    m_a->Destroy();
    // Destroying a frame is put off to idle time, so the event loop has to run until the frame is
    // really gone. From then on A's panel is gone too, and the state is checked piece by piece
    // because expectIdle reads through m_a.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !m_a; }));
    m_panelA = nullptr;
    ASSERT_NE(handler.find("dropAt"), nullptr);
    EXPECT_TRUE(handler.find("dropAt")->flag);
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    // The panel could still log its leave, which shows that the drag ended before the frame's
    // children were deleted.
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A"}));
    EXPECT_EQ(drag().handler(), nullptr);
    EXPECT_EQ(drag().window(), nullptr);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}



// --- Captures, lifetimes and re-entry. ---

// The toolkit's own report of a lost capture (a grab taken by the desktop, the window
// hidden) ends the drag cancelled and leaves the capture stack empty, without assertions.
TEST_F(DragDropTest, CaptureLostToTheSystemCancelsTheDrag)
{
    struct Case
    {
        const char* what;
        std::function<void(wxFrame&)> lose;
    } cases[] = {
        {"grab broken", [](wxFrame&) { wxWindow::GTKHandleCaptureLost(); }},
        {"window hidden", [](wxFrame& frame) { frame.Hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHandler& handler = newHandler();
        RecordingSource& source = newSource();
        startOnA(handler, &source);
        c.lose(*m_a.get());
        // The loop runs because the report need not arrive within the call that causes it.
        EXPECT_TRUE(testsupport::runEventLoopUntil([] { return DragEventHandler::instance().handler() == nullptr; }));
        ASSERT_NE(handler.find("dropAt"), nullptr);
        EXPECT_TRUE(handler.find("dropAt")->flag);
        EXPECT_EQ(source.finished, std::vector<bool>{true});
        expectIdle();
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    }
    // Hiding is the last case, so the frame is brought back here and not between rounds.
    m_a->Show();
}

// Another window may take the mouse over the drag's capture; wx keeps the drag's below it and
// hands it back when that window lets go. However the drag ends meanwhile, the top window does
// not keep the mouse afterwards.
TEST_F(DragDropTest, CaptureBuriedByAnotherWindowIsReleasedWhenItComesBack)
{
    // wx asserts when a window that loses its capture leaves the notice unhandled. An empty
    // handler is enough to answer it.
    m_panelB->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    enum class End { Escape, MotionUnderTheOtherCapture, Call };
    for (const End end : {End::Escape, End::MotionUnderTheOtherCapture, End::Call}) {
        SCOPED_TRACE(static_cast<int>(end));
        RecordingHandler& handler = newHandler();
        const wxPoint last = startOnA(handler);
        m_panelB->CaptureMouse();
        switch (end) {
        case End::Escape: key(wxEVT_KEY_DOWN, WXK_ESCAPE); break;
        case End::MotionUnderTheOtherCapture: mouse(wxEVT_MOTION, last + wxPoint(5, 5)); break;
        case End::Call: endDragDrop(false); break;
        }
        EXPECT_EQ(drag().handler(), nullptr);
        // The drag is over, but the mouse must stay with the window that took it. The drag's own
        // capture lies below it on wx's stack and cannot be given up yet.
        EXPECT_EQ(wxWindow::GetCapture(), m_panelB);
        // This hands the mouse back to the top window, although no drag is left to use it. One
        // idle pass follows before the check, so a release made at idle time counts as well.
        m_panelB->ReleaseMouse();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
        expectIdle();
    }

    // A drag armed while the last one's capture is still buried takes that capture over (wx
    // refuses a second capture of one window) and gives it up at its own end.
    RecordingHandler& first = newHandler();
    startOnA(first);
    m_panelB->CaptureMouse();
    endDragDrop(true);
    RecordingHandler& second = newHandler();
    second.atOnce = true;
    beginDragDrop(&second, 1, centreOf(m_panelA));
    ASSERT_TRUE(isActiveDragHandler(&second));
    // Now the returning capture belongs to a living drag, so it must survive the idle pass that
    // released it in the rounds above.
    m_panelB->ReleaseMouse();
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(m_a->HasCapture());
    mouse(wxEVT_LEFT_UP, centreOf(m_panelA));
    expectIdle();
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);

    // The toolkit empties its capture stack while the capture is buried: the top window
    // answers its notice (wx asserts when nobody does).
    RecordingHandler& third = newHandler();
    startOnA(third);
    m_panelB->CaptureMouse();
    endDragDrop(true);
    wxWindow::GTKHandleCaptureLost();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    expectIdle();
}

// A capture the top window held before the drag is its owner's: the drag leaves it there.
TEST_F(DragDropTest, CaptureTheTopWindowHeldBeforeStaysWithItsOwner)
{
    // Taken before arming, so the drag finds a capture that it did not make. expectIdle would fail
    // here, since it wants the frame without capture, so the other conditions are checked one by
    // one.
    m_a->CaptureMouse();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "release");
        RecordingHandler& handler = newHandler();
        const wxPoint onA = startOnA(handler);
        EXPECT_TRUE(m_a->HasCapture());
        if (escape)
            key(wxEVT_KEY_DOWN, WXK_ESCAPE);
        else
            mouse(wxEVT_LEFT_UP, onA);
        EXPECT_EQ(drag().handler(), nullptr);
        EXPECT_EQ(m_a->GetEventHandler(), m_a.get());
        EXPECT_TRUE(m_a->HasCapture());
    }
    m_a->ReleaseMouse();   // the owner's own release still pairs
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(DragDropTest, HandlerDestroyedMidDragEndsItAndIsNotCalledAgain)
{
    // Covers both states, because they end differently: an armed drag has not entered a target
    // yet, while a started one has to leave A.
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "armed");
        auto handler = std::make_unique<RecordingHandler>();
        RecordingSource& source = newSource();
        const wxPoint start = centreOf(m_panelA);
        if (started)
            startOnA(*handler, &source);
        else
            beginDragDrop(handler.get(), 1, start, &source);
        // The handler is gone after this, so the source's report is what shows how the drag ended.
        handler.reset();
        EXPECT_EQ(source.finished, std::vector<bool>{true});
        expectIdle();
        // Nothing reaches the handler that is gone.
        m_clock.now += 300;
        mouse(wxEVT_MOTION, start + wxPoint(20, 0));
        mouse(wxEVT_LEFT_UP, start + wxPoint(20, 0));
        key(wxEVT_KEY_DOWN, WXK_ESCAPE);
    }
    // The pair comes from the started round. The armed round and the events sent after each end
    // add nothing.
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A"}));

    // Destroyed by its own drop: the end goes on without it.
    std::vector<std::string> calls;
    std::unique_ptr<IDragHandler> self;
    // The constructor stores a reference to self, which is why the pointer is declared first and
    // filled here. The drop later empties it from inside the object.
    self = std::make_unique<DestroyedAtTheDrop>(self, calls);
    RecordingSource& source = newSource();
    const wxPoint start = centreOf(m_panelA);
    beginDragDrop(self.get(), 1, start, &source);
    m_clock.now += 300;
    mouse(wxEVT_MOTION, start + wxPoint(10, 0));
    mouse(wxEVT_LEFT_UP, start + wxPoint(10, 0));
    EXPECT_EQ(self, nullptr);
    // dragEnded is missing on purpose: after the drop there is no object left to call. The source
    // still gets its report, with the answer that dropAt returned.
    EXPECT_EQ(calls, std::vector<std::string>{"dropAt"});
    EXPECT_EQ(source.finished, std::vector<bool>{false});   // it accepted
    expectIdle();
}

TEST_F(DragDropTest, SourceDestroyedMidDragIsForgottenAndTheDragGoesOn)
{
    RecordingHandler& handler = newHandler();
    handler.accept = true;
    auto source = std::make_unique<RecordingSource>();
    source->data = std::make_unique<wxTextDataObject>(L"row 3");
    const wxPoint onA = startOnA(handler, source.get());
    ASSERT_FALSE(m_panelA->texts.empty());
    EXPECT_EQ(m_panelA->texts.back(), L"row 3");
    // The drag clears its pointer to the source but keeps running, as the handler is what it
    // depends on. Later events carry no data, where A's enter event still had "row 3".
    source.reset();
    EXPECT_EQ(drag().info().source, nullptr);
    EXPECT_TRUE(isActiveDragHandler(&handler));
    mouse(wxEVT_MOTION, centreOf(m_panelB));
    ASSERT_FALSE(m_panelB->texts.empty());
    EXPECT_EQ(m_panelB->texts.back(), L"");
    EXPECT_FALSE(m_panelB->hadData.back());
    mouse(wxEVT_LEFT_UP, onA);
    EXPECT_EQ(handler.names(), (std::vector<std::string>{"beginDrag", "dragMoved", "dropAt", "dragEnded"}));
    EXPECT_FALSE(handler.calls.back().flag);
    expectIdle();
}

// The drag stays with the window it armed on when the application's top window changes.
TEST_F(DragDropTest, TopWindowChangingMidDragUnchainsTheWindowArmedOn)
{
    RecordingHandler& handler = newHandler();
    const wxPoint onA = startOnA(handler);
    // The release below still goes to A, where the drag is chained. The idle check then shows that
    // A was unchained, and B must be untouched.
    wxTheApp->SetTopWindow(m_b.get());
    mouse(wxEVT_LEFT_UP, onA);
    expectIdle();
    EXPECT_EQ(m_b->GetEventHandler(), m_b.get());

    RecordingHandler& next = newHandler();
    // The press point lies over A, yet the drag arms on B: the current top window counts, not the
    // window under the point.
    beginDragDrop(&next, 1, onA);
    EXPECT_EQ(drag().window(), m_b.get());
    EXPECT_EQ(m_b->GetEventHandler(), &drag());
    EXPECT_TRUE(m_b->HasCapture());
    wxTheApp->SetTopWindow(m_a.get());
    // Ended by a direct call, because the mouse helper sends its events to A and this drag listens
    // on B.
    endDragDrop(true);
    EXPECT_EQ(m_b->GetEventHandler(), m_b.get());
    EXPECT_FALSE(m_b->HasCapture());
    expectIdle();
}

// The top window is itself the drop target when it is destroyed.
TEST_F(DragDropTest, TopWindowDestroyedWhileItIsTheDropTarget)
{
    RecordingHandler& handler = newHandler();
    RecordingSource& source = newSource();
    startOnA(handler, &source);
    // A frame's single child fills it, so the panel is shrunk to uncover the frame. The point 200,
    // 150 then lies on the frame itself, which becomes the target.
    m_panelA->SetSize(10, 10);
    mouse(wxEVT_MOTION, m_a->ClientToScreen(wxPoint(200, 150)));
    ASSERT_EQ(drag().dropTarget(), m_a.get());
    m_a->Destroy();
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !m_a; }));
    m_panelA = nullptr;
    // The cancelled end comes during the destruction of the very window that is both chained to
    // and the drop target, and the handler still gets its full sequence.
    EXPECT_EQ(handler.names(), (std::vector<std::string>{"beginDrag", "dragMoved", "dropAt", "dragEnded"}));
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    EXPECT_EQ(drag().handler(), nullptr);
    EXPECT_EQ(drag().dropTarget(), nullptr);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(DragDropTest, ArmingFromTheHandlersOwnCalls)
{
    // From dragMoved, once it ended its drag: the new drag runs, chained once, with the mouse.
    RearmingHandler moved;
    moved.fromMoved = true;
    RecordingHandler& next = newHandler();
    moved.next = &next;
    const wxPoint onA = startOnA(moved);
    mouse(wxEVT_MOTION, onA + wxPoint(5, 0));
    EXPECT_EQ(moved.names(), (std::vector<std::string>{"beginDrag", "dragMoved", "dropAt", "dragEnded"}));
    ASSERT_TRUE(isActiveDragHandler(&next));
    // The motion that was being handled must not carry over: the new drag is just armed, without a
    // target, even though the old one had started.
    EXPECT_FALSE(drag().isStarted());
    EXPECT_EQ(drag().dropTarget(), nullptr);
    EXPECT_EQ(m_a->GetEventHandler(), &drag());
    // The frame follows directly behind the drag in the chain, so the handler was not pushed a
    // second time.
    EXPECT_EQ(drag().GetNextHandler(), m_a.get());
    EXPECT_TRUE(m_a->HasCapture());
    mouse(wxEVT_LEFT_UP, onA + wxPoint(5, 0));
    EXPECT_EQ(next.names(), (std::vector<std::string>{"releasedWithoutDrag", "dragEnded"}));
    expectIdle();

    // From dragEnded, while its drag still ends: ignored, and nothing is left armed.
    RearmingHandler ended;
    RecordingHandler& ignored = newHandler();
    ended.next = &ignored;
    startOnA(ended);
    mouse(wxEVT_LEFT_UP, onA);
    EXPECT_FALSE(isActiveDragHandler(&ignored));
    EXPECT_TRUE(ignored.calls.empty());
    expectIdle();
    // Two pairs, one for each started drag. The drag armed from dragMoved was released before it
    // started and entered no target.
    EXPECT_EQ(m_log, (std::vector<std::string>{"enter A", "leave A", "enter A", "leave A"}));
}

// --- Without a drag. ---

TEST(DragDropFunctionsTest, PressedButtonPrefersLeftThenMiddleThenRight)
{
    struct Case
    {
        bool left;
        bool middle;
        bool right;
        // The number in beginDragDrop's scheme: 1 left, 2 middle, 3 right, and 0 when none is
        // down. With several down the first in that order wins, so middle and right together give
        // 2.
        int want;
    } cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
        {false, false, true, 3},  {true, true, true, 1},   {false, true, true, 2},
    };
    for (const Case& c : cases) {
        wxMouseState state;
        state.SetLeftDown(c.left);
        state.SetMiddleDown(c.middle);
        state.SetRightDown(c.right);
        EXPECT_EQ(pressedButton(state), c.want) << c.left << c.middle << c.right;
    }
}

TEST(DragDropFunctionsTest, OnlyCopyMoveAndLinkAreAccepted)
{
    // Holds two numbers that are not among the named results, -1 and 99, which must be refused and
    // not taken for success.
    const int results[] = {wxDragError, wxDragNone, wxDragCopy, wxDragMove, wxDragLink, wxDragCancel, -1, 99};
    for (const int result : results)
        EXPECT_EQ(isDropAccepted(result), result == wxDragCopy || result == wxDragMove || result == wxDragLink)
            << result;
}

TEST(DragDropFunctionsTest, TransferDataObjectNeedsACommonFormat)
{
    const wxDataFormat custom(L"application/x-screenmill-test");
    const wxDataFormat other(L"application/x-screenmill-other");

    // Includes characters outside ASCII, so a transfer that narrowed the text would show.
    wxTextDataObject text(L"Gauge 7 \u00e9\u20ac");
    wxTextDataObject received;
    EXPECT_TRUE(transferDataObject(&text, &received));
    EXPECT_EQ(received.GetText(), text.GetText());

    wxCustomDataObject bytes(custom);
    bytes.SetData(3, "abc");
    wxTextDataObject noText(L"unchanged");
    EXPECT_FALSE(transferDataObject(&bytes, &noText));
    // A refused transfer must leave the receiver's content as it was.
    EXPECT_EQ(noText.GetText(), L"unchanged");

    // Not the receiver's preferred format, but one it takes.
    auto both = std::make_unique<wxDataObjectComposite>();
    auto* const customObject = new wxCustomDataObject(other);   // owned by the composite
    // Text is marked as preferred, so the sender's format matches just the second part.
    // GetReceivedFormat then tells which part was filled.
    both->Add(new wxTextDataObject, true);
    both->Add(customObject);
    wxCustomDataObject otherBytes(other);
    otherBytes.SetData(4, "wxyz");
    EXPECT_TRUE(transferDataObject(&otherBytes, both.get()));
    EXPECT_EQ(both->GetReceivedFormat(), other);
    ASSERT_EQ(customObject->GetSize(), 4u);
    EXPECT_EQ(std::string(static_cast<const char*>(customObject->GetData()), 4), "wxyz");

    EXPECT_FALSE(transferDataObject(nullptr, &received));
    EXPECT_FALSE(transferDataObject(&text, nullptr));
    wxDataObjectComposite empty;
    // An object without formats has nothing to offer, which counts as no common format.
    EXPECT_FALSE(transferDataObject(&empty, &received));
}

TEST(DragDropFunctionsTest, EventsCarryTheDragAndReadItsSource)
{
    RecordingSource source;
    source.data = std::make_unique<wxTextDataObject>(L"row 3");
    const DragInfo info{{5, 6}, {1, 2}, 1, &source};
    DragDropEvent event(dropEvent, &info);
    EXPECT_TRUE(source.hasFormat(wxDataFormat(wxDF_UNICODETEXT)));
    EXPECT_TRUE(event.sourceHasFormat(wxDataFormat(wxDF_UNICODETEXT)));
    EXPECT_FALSE(event.sourceHasFormat(wxDataFormat(L"application/x-screenmill-test")));
    EXPECT_EQ(event.sourceData(), source.data.get());
    EXPECT_EQ(event.sourceText(), L"row 3");

    event.setResult(wxDragMove);
    // wx clones events that it queues, so the copy has to keep type, info and result.
    const std::unique_ptr<wxEvent> copy(event.Clone());
    const auto* const clone = dynamic_cast<const DragDropEvent*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventType(), dropEvent);
    // The same address, not an equal copy: the event refers to the caller's info, which therefore
    // must outlive the event and its clones.
    EXPECT_EQ(clone->info(), &info);
    EXPECT_EQ(clone->result(), wxDragMove);

    // Four distinct types.
    const wxEventType types[] = {dragOverEvent, dropEvent, dragEnterEvent, dragLeaveEvent};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(types[i], types[j]);

    // A source without data offers no format, and asking it is allowed.
    RecordingSource empty;
    EXPECT_FALSE(empty.hasFormat(wxDataFormat(wxDF_TEXT)));
}


// From composite objects of custom parts, in order, the first preferred.
TEST(DragDropFunctionsTest, TransferTakesTheReceiversPreferredFormatElseTheSendersFirst)
{
    const wxDataFormat a(L"application/x-screenmill-a");
    const wxDataFormat b(L"application/x-screenmill-b");
    const wxDataFormat c(L"application/x-screenmill-c");
    // Each part holds its own format's name, so the copy shows which one was used.
    const auto composite = [](const std::vector<wxDataFormat>& formats, bool filled) {
        auto object = std::make_unique<wxDataObjectComposite>();
        for (std::size_t i = 0; i < formats.size(); ++i) {
            auto* const part = new wxCustomDataObject(formats[i]);   // owned by the composite
            if (filled) {
                const std::string name = formats[i].GetId().ToStdString();
                part->SetData(name.size(), name.data());
            }
            // The first format in the list becomes the preferred one, which is what the cases
            // below rely on.
            object->Add(part, i == 0);
        }
        return object;
    };
    struct Case
    {
        const char* what;
        std::vector<wxDataFormat> from;
        std::vector<wxDataFormat> to;
        // Points at one of the formats declared above, which outlive the table.
        const wxDataFormat* want;   // null: no transfer
    } cases[] = {
        {"the receiver's preferred before the sender's first", {a, b}, {b, a}, &b},
        {"without it the sender's first that the receiver takes", {a, b}, {c, b, a}, &a},
        {"only a later one in common", {a, b}, {c, b}, &b},
        {"none in common", {a, b}, {c}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto from = composite(k.from, true);
        const auto to = composite(k.to, false);
        // In the second case the receiver prefers c, which the sender lacks. The sender's list
        // then decides: its first format, a, is taken, although the receiver names b before a.
        EXPECT_EQ(transferDataObject(from.get(), to.get()), k.want != nullptr);
        if (k.want == nullptr)
            continue;
        EXPECT_EQ(to->GetReceivedFormat(), *k.want);
        // Asks for the part that can receive the format, since the object was filled as a
        // receiver.
        const auto* const part = dynamic_cast<const wxCustomDataObject*>(to->GetObject(*k.want, wxDataObject::Set));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(part->GetData()), part->GetSize()),
                  k.want->GetId().ToStdString());
    }

    // Text among other formats, either way.
    auto withText = composite({a}, true);
    // Added without the preferred flag, so the custom format stays the sender's first choice. The
    // text is still found, because it is what the receiver prefers.
    withText->Add(new wxTextDataObject(L"Gauge 7"));   // owned by the composite
    wxTextDataObject text;
    EXPECT_TRUE(transferDataObject(withText.get(), &text));
    EXPECT_EQ(text.GetText(), L"Gauge 7");
    auto takesText = composite({a}, false);
    auto* const textPart = new wxTextDataObject;   // owned by the composite
    takesText->Add(textPart);
    EXPECT_TRUE(transferDataObject(&text, takesText.get()));
    EXPECT_EQ(textPart->GetText(), L"Gauge 7");
}

TEST(DragDropFunctionsTest, SourceTextReadsTextAmongTheSourcesFormats)
{
    const wxDataFormat custom(L"application/x-screenmill-test");
    // Makes a new part at each call and gives up ownership, so the result has to go straight into
    // a composite, which deletes it.
    const auto customPart = [&] {
        auto* const part = new wxCustomDataObject(custom);   // owned by the composite
        part->SetData(3, "abc");
        return part;
    };
    struct Case
    {
        const char* what;
        // A function and not a finished object, so the data is made fresh for its round and can be
        // moved into that round's source.
        std::function<std::unique_ptr<wxDataObject>()> data;
        const wchar_t* want;
    } cases[] = {
        {"text", [] { return std::make_unique<wxTextDataObject>(L"row 3"); }, L"row 3"},
        {"custom, then text",
         [&] {
             auto both = std::make_unique<wxDataObjectComposite>();
             // The custom part is the preferred one here, so the text has to be looked up among
             // the formats and not read from the preferred one.
             both->Add(customPart(), true);
             both->Add(new wxTextDataObject(L"row 4"));   // owned by the composite
             return std::unique_ptr<wxDataObject>(std::move(both));
         },
         L"row 4"},
        {"custom only",
         [&] {
             auto only = std::make_unique<wxDataObjectComposite>();
             only->Add(customPart(), true);
             return std::unique_ptr<wxDataObject>(std::move(only));
         },
         L""},
        {"no data", [] { return std::unique_ptr<wxDataObject>(); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSource source;
        source.data = c.data();
        const DragInfo info{{5, 6}, {1, 2}, 1, &source};
        const DragDropEvent event(dragOverEvent, &info);
        EXPECT_EQ(event.sourceText(), c.want);
        // The event hands out the source's own object, null included, and not a copy.
        EXPECT_EQ(event.sourceData(), source.data.get());
    }
}

} // namespace
