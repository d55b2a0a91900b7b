#include "gui/app/kelm_gui_wx_transientwindow.h"

#include "test_gui_app.h"

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using kelm::gui::wx::App;
using kelm::gui::wx::popupPlacement;
using kelm::gui::wx::TransientFrame;
using kelm::gui::wx::TransientWindow;
using testgui::Owned;
using testsupport::runPendingEvents;
using testsupport::testApp;

namespace {

TEST(PopupPlacement, BelowOrAboveTheAnchorInsideTheDisplay)
{
    const wxRect area(0, 0, 1920, 1040);
    struct Case
    {
        const char* name;
        wxRect anchor;
        int height, width;
        wxRect want;
    } cases[] = {
        // Below, overlapping the anchor's last row; cut to the room below.
        {"below", {100, 100, 150, 20}, 300, 250, {100, 119, 250, 300}},
        {"cut below", {100, 100, 150, 20}, 1200, 250, {100, 119, 250, 921}},
        // Near the bottom: above, cut to the room above when that is less than asked.
        {"above", {100, 1000, 150, 20}, 300, 250, {100, 700, 250, 300}},
        {"cut above", {100, 1000, 150, 20}, 1200, 250, {100, 0, 250, 1000}},
        // Equal room both ways goes below.
        {"tie", {0, 510, 200, 21}, 100, 200, {0, 530, 200, 100}},
        // Widths: at least the anchor's, at least 200.
        {"anchor 120 wide", {100, 100, 120, 20}, 50, 10, {100, 119, 200, 50}},
        {"anchor 300 wide", {100, 100, 300, 20}, 50, 10, {100, 119, 300, 50}},
        {"own width kept", {100, 100, 120, 20}, 50, 260, {100, 119, 260, 50}},
        // At the right edge: the last column is one short of the display's last one.
        {"right edge", {1850, 100, 60, 20}, 50, 200, {1719, 119, 200, 50}},
        // Never left of the display.
        {"left of display", {-50, 100, 60, 20}, 50, 200, {0, 119, 200, 50}},
        {"wider than display", {100, 100, 60, 20}, 50, 2000, {0, 119, 2000, 50}},
        {"zero height", {100, 100, 60, 20}, 0, 200, {100, 119, 200, 0}},
    };
    for (const Case& c : cases) {
        const wxRect got = popupPlacement(area, c.anchor, c.height, c.width);
        EXPECT_EQ(got, c.want) << c.name;
    }
    EXPECT_EQ(popupPlacement(area, wxRect(1850, 100, 60, 20), 50, 200).GetRight(), area.GetRight() - 1);
}

TEST(PopupPlacement, OtherDisplayKeepsItsOrigin)
{
    const wxRect area(1920, 40, 1280, 984);
    EXPECT_EQ(popupPlacement(area, wxRect(1900, 30, 80, 20), 100, 50), wxRect(1920, 49, 200, 100));
}

// An opener frame with an opener control and its sibling, and a popup owned by the opener.
class TransientTest : public ::testing::Test
{
protected:
    TransientTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"opener", wxPoint(100, 100), wxSize(420, 320)))
    {
        auto* const panel = new wxPanel(m_frame.get());
        m_opener = new wxPanel(panel, wxID_ANY, wxPoint(10, 10), wxSize(160, 24));
        m_sibling = new wxPanel(panel, wxID_ANY, wxPoint(10, 200), wxSize(160, 24));
        m_opener->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++m_openerPresses;
            event.Skip();
        });
        m_frame->Show();
        runPendingEvents();

        m_popup = new TransientWindow(m_opener, m_frame.get());
        m_child = new wxPanel(m_popup, wxID_ANY, wxPoint(2, 2), wxSize(40, 20));
        m_popup->setOnDismiss(this, [](void* context) { ++static_cast<TransientTest*>(context)->m_dismissals; });
        m_popup->popupAt(120, m_opener->GetScreenRect());
        m_popup->popup();
        runPendingEvents();
        settle();
    }

    // Late size events of the new windows may have closed the popups, as any window sized
    // elsewhere does: each test starts with them open and nothing counted.
    virtual void settle()
    {
        if (!m_popup->IsShown())
            m_popup->popup();
        m_dismissals = 0;
    }
    ~TransientTest() override { delete m_popup; }

    bool pressAt(wxWindow* target, wxPoint clientPoint)
    {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(clientPoint);
        press.SetEventObject(target);
        return target->GetEventHandler()->ProcessEvent(press);
    }

    static void deactivateApplication()
    {
        wxActivateEvent event(wxEVT_ACTIVATE_APP, false);
        testApp().ProcessEvent(event);
    }

    Owned<wxFrame> m_frame;
    wxWindow* m_opener = nullptr;
    wxWindow* m_sibling = nullptr;
    TransientWindow* m_popup = nullptr;
    wxWindow* m_child = nullptr;
    int m_openerPresses = 0;
    int m_dismissals = 0;
};

TEST_F(TransientTest, PressInsideKeepsItAndPressOnTheOpenerDismissesAndStillArrives)
{
    EXPECT_TRUE(m_popup->IsShown());
    EXPECT_TRUE(m_popup->isWatching());
    // It opened below the opener, overlapping its last row, at least 200 wide.
    EXPECT_EQ(m_popup->GetScreenRect().y, m_opener->GetScreenRect().GetBottom());
    EXPECT_EQ(m_popup->GetSize().x, 200);

    pressAt(m_child, wxPoint(5, 5));
    pressAt(m_popup, wxPoint(50, 50));
    EXPECT_TRUE(m_popup->IsShown());
    EXPECT_EQ(m_dismissals, 0);

    pressAt(m_opener, wxPoint(5, 5));
    EXPECT_FALSE(m_popup->IsShown());
    EXPECT_FALSE(m_popup->isWatching());
    EXPECT_EQ(m_openerPresses, 1);
    EXPECT_EQ(m_dismissals, 1);

    // Dismissed, it no longer watches: another press changes nothing.
    pressAt(m_opener, wxPoint(5, 5));
    EXPECT_EQ(m_dismissals, 1);
}

TEST_F(TransientTest, ScreenshotOfAPopupOverItsOpener)
{
    m_opener->SetBackgroundColour(wxColour(200, 220, 255));
    m_child->SetBackgroundColour(wxColour(255, 230, 150));
    m_child->SetSize(m_popup->GetClientSize() - wxSize(4, 4));
    new wxStaticText(m_child, wxID_ANY, L"First choice\nSecond choice", wxPoint(6, 6));
    m_popup->popupAt(80, m_opener->GetScreenRect());
    m_popup->Refresh();
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    testsupport::runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
    EXPECT_FALSE(testsupport::saveScreenshot(m_frame.get(), "transient_window_open").empty());
}

TEST_F(TransientTest, PopupHiddenWithoutDismissIgnoresWhatWouldDismissIt)
{
    m_popup->Hide();   // its user hid it directly
    pressAt(m_opener, wxPoint(5, 5));
    testApp().focusChanged.emit(m_child, m_sibling);
    wxActivateEvent deactivate(wxEVT_ACTIVATE_APP, false);
    testApp().ProcessEvent(deactivate);
    EXPECT_EQ(m_dismissals, 0);
    EXPECT_EQ(m_openerPresses, 1);

    m_popup->popup();
    pressAt(m_opener, wxPoint(5, 5));
    EXPECT_EQ(m_dismissals, 1);
}

TEST_F(TransientTest, FocusInsideTheScopeKeepsItAndElsewhereDismisses)
{
    testApp().focusChanged.emit(m_opener, m_child);
    EXPECT_TRUE(m_popup->IsShown());
    testApp().focusChanged.emit(m_child, nullptr);
    EXPECT_TRUE(m_popup->IsShown());
    testApp().focusChanged.emit(m_child, m_sibling);
    EXPECT_FALSE(m_popup->IsShown());
    EXPECT_EQ(m_dismissals, 1);

    // A wider scope takes in the opener's panel.
    m_popup->setFocusScope(m_frame.get());
    m_popup->popup();
    testApp().focusChanged.emit(nullptr, m_sibling);
    EXPECT_TRUE(m_popup->IsShown());
}

TEST_F(TransientTest, CaptureChangeOrSizingElsewhereDismisses)
{
    struct Case
    {
        const char* name;
        wxEventType type;
        bool inside;
    } cases[] = {
        {"size inside", wxEVT_SIZE, true},
        {"capture inside", wxEVT_MOUSE_CAPTURE_CHANGED, true},
        {"size elsewhere", wxEVT_SIZE, false},
        {"capture elsewhere", wxEVT_MOUSE_CAPTURE_CHANGED, false},
    };
    for (const Case& c : cases) {
        m_popup->popup();
        wxWindow* const target = c.inside ? m_child : m_sibling;
        wxEvent* event = nullptr;
        wxSizeEvent size(wxSize(10, 10));
        wxMouseCaptureChangedEvent capture;
        event = c.type == wxEVT_SIZE ? static_cast<wxEvent*>(&size) : static_cast<wxEvent*>(&capture);
        event->SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(*event);
        EXPECT_EQ(m_popup->IsShown(), c.inside) << c.name;
    }
}

TEST_F(TransientTest, EscapeTheOwnerHandlesLeavesItOpen)
{
    bool ownerHandles = true;
    m_opener->Bind(wxEVT_KEY_DOWN, [&ownerHandles](wxKeyEvent& event) { event.Skip(!ownerHandles); });
    const auto key = [this](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(m_popup);
        return m_popup->GetEventHandler()->ProcessEvent(event);
    };
    key(WXK_ESCAPE);
    EXPECT_TRUE(m_popup->IsShown());
    ownerHandles = false;
    key('A');   // unhandled, but not Escape
    EXPECT_TRUE(m_popup->IsShown());
    EXPECT_TRUE(key(WXK_ESCAPE));   // unhandled Escape: the popup takes it
    EXPECT_FALSE(m_popup->IsShown());

    // Without an owner every Escape dismisses.
    TransientWindow lone(m_frame.get(), wxBORDER_SIMPLE);
    lone.popup();
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    lone.onKey(escape);
    EXPECT_FALSE(lone.IsShown());
}

TEST_F(TransientTest, OwnerAndFocusScopeDestroyedBeforeThePopupAreForgotten)
{
    // A drop-down often outlives the control that opened it (an editor closed meanwhile).
    auto* const owner = new wxPanel(m_frame.get(), wxID_ANY, wxPoint(200, 10), wxSize(40, 20));
    auto* const scope = new wxPanel(m_frame.get(), wxID_ANY, wxPoint(200, 40), wxSize(40, 20));
    TransientWindow popup(owner, m_frame.get());
    popup.setFocusScope(scope);
    popup.popup();
    delete owner;
    delete scope;
    EXPECT_EQ(popup.owner(), nullptr);
    EXPECT_EQ(popup.focusScope(), nullptr);

    testApp().focusChanged.emit(nullptr, m_sibling);   // no scope left to judge by
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&popup);
    popup.GetEventHandler()->ProcessEvent(escape);   // no owner left: Escape dismisses
    EXPECT_FALSE(popup.IsShown());
}

TEST_F(TransientTest, DestroyedPopupLeavesNoHookBehind)
{
    const auto hooked = [](void* context) {
        const auto& hooks = testApp().eventHooks();
        return std::any_of(hooks.begin(), hooks.end(), [context](const App::EventHookEntry& entry) { return entry.first == context; });
    };
    EXPECT_TRUE(hooked(m_popup));
    delete m_popup;   // still shown
    const void* const gone = m_popup;
    m_popup = nullptr;
    EXPECT_FALSE(hooked(const_cast<void*>(gone)));
    pressAt(m_opener, wxPoint(5, 5));
    EXPECT_EQ(m_openerPresses, 1);
}

// Counts what reaches its overridable hooks.
class CountingFrame : public TransientFrame
{
public:
    using TransientFrame::TransientFrame;
    int mouse = 0;
    int keysDown = 0;

protected:
    int onHookMouse(wxMouseEvent&) override
    {
        ++mouse;
        return -1;
    }
    int onHookKeyDown(wxKeyEvent&) override
    {
        ++keysDown;
        return -1;
    }
};

class TransientFrameTest : public TransientTest
{
protected:
    TransientFrameTest()
    {
        m_transient = new CountingFrame(m_frame.get(), wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
        m_transient->closed.connect([this](TransientFrame*) { ++m_closed; });
        m_transient->popupAt(100, m_sibling->GetScreenRect());
        m_transient->Show();
        runPendingEvents();
        settle();
    }

    void settle() override
    {
        TransientTest::settle();
        m_transient->Show();
        m_closed = 0;
    }
    ~TransientFrameTest() override
    {
        if (CountingFrame* const frame = m_transient.get())
            frame->Destroy();
        testsupport::runEventLoopUntil([this] { return !m_transient; });
    }

    wxWeakRef<CountingFrame> m_transient;
    int m_closed = 0;
};

TEST_F(TransientFrameTest, ApplicationDeactivationClosesBothKinds)
{
    EXPECT_TRUE(m_transient->hookInstalled());
    deactivateApplication();
    EXPECT_FALSE(m_popup->IsShown());
    EXPECT_FALSE(m_transient->IsShown());
    EXPECT_FALSE(m_transient->hookInstalled());
    EXPECT_EQ(m_closed, 1);
}

TEST_F(TransientFrameTest, PressesCapturesAndSizingOutsideCloseBothKinds)
{
    m_transient->SetSize(40, 30);   // clear of the popup and the opener's controls
    auto* const inFrame = new wxPanel(m_transient.get(), wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
    wxEvtHandler notAWindow;
    struct Case
    {
        const char* name;
        wxEventType type;
        int target;   // 0 the opener's sibling, 1 inside the popup or frame, 2 no window
        bool closes;
    } cases[] = {
        {"middle press elsewhere", wxEVT_MIDDLE_DOWN, 0, true},
        {"right press elsewhere", wxEVT_RIGHT_DOWN, 0, true},
        {"right press inside", wxEVT_RIGHT_DOWN, 1, false},
        {"release elsewhere", wxEVT_LEFT_UP, 0, false},
        {"size elsewhere", wxEVT_SIZE, 0, true},
        {"size inside", wxEVT_SIZE, 1, false},
        {"capture change elsewhere", wxEVT_MOUSE_CAPTURE_CHANGED, 0, true},
        {"capture change inside", wxEVT_MOUSE_CAPTURE_CHANGED, 1, false},
        {"size of no window", wxEVT_SIZE, 2, true},
    };
    for (const Case& c : cases) {
        m_popup->popup();
        m_transient->Show();
        for (const bool frame : {false, true}) {
            wxEvtHandler* const object = c.target == 2 ? &notAWindow
                                         : c.target == 0 ? static_cast<wxEvtHandler*>(m_sibling)
                                         : frame       ? static_cast<wxEvtHandler*>(inFrame)
                                                       : static_cast<wxEvtHandler*>(m_child);
            std::unique_ptr<wxEvent> event;
            if (c.type == wxEVT_SIZE)
                event = std::make_unique<wxSizeEvent>(wxSize(10, 10));
            else if (c.type == wxEVT_MOUSE_CAPTURE_CHANGED)
                event = std::make_unique<wxMouseCaptureChangedEvent>();
            else {
                auto mouse = std::make_unique<wxMouseEvent>(c.type);
                mouse->SetPosition(wxPoint(2, 2));
                event = std::move(mouse);
            }
            event->SetEventObject(object);
            if (frame)
                TransientFrame::eventHook(m_transient.get(), *event);
            else
                TransientWindow::eventHook(m_popup, *event);
        }
        EXPECT_EQ(m_popup->IsShown(), !c.closes) << c.name;
        EXPECT_EQ(m_transient->IsShown(), !c.closes) << c.name;
    }
}

TEST_F(TransientFrameTest, VetoedCloseKeepsTheFrameAndItsHook)
{
    bool veto = true;
    m_transient->Bind(wxEVT_CLOSE_WINDOW, [&veto](wxCloseEvent& event) {
        if (veto)
            event.Veto();
        else
            event.Skip();
    });
    m_transient->closeFrame();
    EXPECT_TRUE(m_transient->IsShown());
    EXPECT_TRUE(m_transient->hookInstalled());
    EXPECT_EQ(m_closed, 0);

    veto = false;
    m_transient->closeFrame();
    EXPECT_FALSE(m_transient->IsShown());
    EXPECT_FALSE(m_transient->hookInstalled());
    EXPECT_EQ(m_closed, 1);   // the close and the hide that follows it count once
}

TEST_F(TransientFrameTest, ClosedIsEmittedOncePerShowing)
{
    m_transient->Hide();
    m_transient->Hide();
    EXPECT_EQ(m_closed, 1);
    m_transient->Show();
    EXPECT_TRUE(m_transient->hookInstalled());
    EXPECT_EQ(std::count(testApp().eventHooks().begin(), testApp().eventHooks().end(),
                         App::EventHookEntry(m_transient.get(), &TransientFrame::eventHook)),
              1);
    m_transient->Show();   // at most one registration
    EXPECT_EQ(std::count(testApp().eventHooks().begin(), testApp().eventHooks().end(),
                         App::EventHookEntry(m_transient.get(), &TransientFrame::eventHook)),
              1);
    m_transient->Destroy();
    EXPECT_EQ(m_closed, 2);
    testsupport::runEventLoopUntil([this] { return !m_transient; });
    EXPECT_EQ(m_closed, 2);
}

TEST_F(TransientFrameTest, FrameDeletedWithItsParentEmitsClosed)
{
    // A parent going takes its child frames at once, past the frame's own Destroy.
    auto* const parent = new wxFrame(nullptr, wxID_ANY, L"parent");
    auto* const child = new TransientFrame(parent, wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR);
    int closed = 0;
    child->closed.connect([&closed](TransientFrame*) { ++closed; });
    child->Show();
    EXPECT_TRUE(child->hookInstalled());
    delete parent;
    EXPECT_EQ(closed, 1);
    const auto& hooks = testApp().eventHooks();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), App::EventHookEntry(child, &TransientFrame::eventHook)), 0);
}

TEST_F(TransientFrameTest, HookClosesOnOutsidePressAndEscapeAndPassesTheRestOn)
{
    m_popup->dismiss();
    // Inside the frame: to the overridable hook.
    wxMouseEvent inside(wxEVT_LEFT_DOWN);
    inside.SetPosition(wxPoint(5, 5));
    inside.SetEventObject(m_transient.get());
    m_transient->GetEventHandler()->ProcessEvent(inside);
    EXPECT_TRUE(m_transient->IsShown());
    EXPECT_EQ(m_transient->mouse, 1);

    wxKeyEvent letter(wxEVT_KEY_DOWN);
    letter.m_keyCode = 'x';
    m_opener->GetEventHandler()->ProcessEvent(letter);
    EXPECT_EQ(m_transient->keysDown, 1);

    // Escape anywhere closes the frame and is used up.
    int openerKeys = 0;
    m_opener->Bind(wxEVT_KEY_DOWN, [&openerKeys](wxKeyEvent&) { ++openerKeys; });
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(m_opener);
    m_opener->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(m_transient->IsShown());
    EXPECT_EQ(openerKeys, 0);

    // Shown again, a press on the opener closes it and still reaches the opener.
    m_transient->Show();
    pressAt(m_opener, wxPoint(5, 5));
    EXPECT_FALSE(m_transient->IsShown());
    EXPECT_EQ(m_openerPresses, 1);
    EXPECT_EQ(m_closed, 2);
}

TEST_F(TransientFrameTest, AFrameClosedBeforeItIsMappedStaysClosedAndOpensAgain)
{
    // GTK's notice of the first map arrives after the close; it used to count the frame shown,
    // so the next Show did nothing and nothing was on the screen.
    auto* const frame = new TransientFrame(m_frame.get(), wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT);
    const wxWeakRef<TransientFrame> guard(frame);
    frame->popupAt(100, m_sibling->GetScreenRect());
    frame->Show();
    frame->closeFrame();
    testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(frame->hookInstalled());

    frame->Show();
    EXPECT_TRUE(frame->hookInstalled());
    EXPECT_TRUE(testsupport::runEventLoopUntil([frame] { return gtk_widget_get_mapped(frame->GetHandle()) != FALSE; }));
    EXPECT_TRUE(frame->IsShown());
    frame->Destroy();
    testsupport::runEventLoopUntil([&guard] { return !guard; });
}

TEST_F(TransientFrameTest, DestroyOnCloseDestroysTheFrame)
{
    m_transient->setDestroyOnClose();
    m_transient->closeFrame();
    EXPECT_EQ(m_closed, 1);
    testsupport::runEventLoopUntil([this] { return !m_transient; });
    EXPECT_FALSE(m_transient);
}

TEST_F(TransientFrameTest, PopupAtUsesTheClientAreaOfTheAnchorsDisplay)
{
    const wxRect anchor = m_sibling->GetScreenRect();
    const int index = std::max(wxDisplay::GetFromPoint(anchor.GetTopLeft()), 0);
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    m_transient->SetSize(50, 10);
    m_transient->popupAt(80, anchor);
    EXPECT_EQ(m_transient->GetRect(), popupPlacement(area, anchor, 80, 50));
}

} // namespace
