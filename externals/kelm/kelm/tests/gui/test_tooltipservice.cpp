#include "gui/popups/kelm_gui_wx_tooltipservice.h"

#include "gui/popups/kelm_gui_wx_tooltip.h"
#include "system/kelm_clock.h"
#include "test_fakeclock.h"
#include "test_gui_app.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>

using kelm::String;
using kelm::gui::wx::KwxToolTipQueryEvent;
using kelm::gui::wx::toolTipOwner;
using kelm::gui::wx::toolTipTextOf;
using kelm::gui::wx::ToolTipHost;
using kelm::gui::wx::ToolTipService;
using testgui::FakeClock;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Records what the service asks of its tip; the text is looked up as the real tip does.
class FakeTip final : public ToolTipHost
{
public:
    bool tipShown() const override { return shown; }
    bool tipHolds(const wxWindow*) const override { return false; }
    wxWindow* tipParent() const override { return parent; }
    void hideTip() override { shown = false; }
    bool refreshTipText() override
    {
        const String current = toolTipTextOf(parent);
        const bool changed = current != text;
        text = current;
        return changed;
    }
    void placeTip(wxWindow*, const wxPoint& mouse) override { position = mouse; }
    void showTipFor(wxWindow* owner, const wxPoint& mouse) override
    {
        parent = owner;
        text = toolTipTextOf(owner);
        position = mouse;
        shown = true;
        ++shows;
    }

    bool shown = false;
    wxWindow* parent = nullptr;
    String text;
    wxPoint position;
    int shows = 0;
};

void sendMouse(ToolTipService& service, wxWindow* window, wxEventType type, const wxPoint& at)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(at);
    EXPECT_EQ(service.filterEvent(event), -1);
}

// A frame whose panel answers the query for a button without a text of its own with the
// item under the pointer; a second button has its own text.
class ToolTipServiceTest : public ::testing::Test
{
protected:
    ToolTipServiceTest()
    {
        auto* const panel = new wxPanel(m_frame.get());
        m_items = new wxButton(panel, wxID_ANY, L"items", wxPoint(10, 10), wxSize(120, 28));
        m_other = new wxButton(panel, wxID_ANY, L"other", wxPoint(10, 60), wxSize(120, 28));
        m_other->SetToolTip(L"other tip");
        panel->Bind(kelm::gui::wx::kwxEVT_TOOLTIP_QUERY, [this](KwxToolTipQueryEvent& event) {
            if (event.window.get() == m_items)
                event.text = item;
            else
                event.Skip();
        });
        m_frame->Show();
        runPendingEvents();
    }

    // The tip after a tick at the given clock reading.
    bool tickAt(std::uint32_t now)
    {
        clock.now = now;
        service.onTick();
        return tip->shown;
    }

    Owned<wxFrame> m_frame{new wxFrame(nullptr, wxID_ANY, L"service", wxPoint(50, 50), wxSize(400, 300))};
    wxButton* m_items = nullptr;
    wxButton* m_other = nullptr;
    String item = L"item 1";
    FakeClock clock{1000};
    FakeTip* tip = new FakeTip;
    ToolTipService service{clock, std::unique_ptr<ToolTipHost>(tip)};
};

TEST_F(ToolTipServiceTest, ShowsAfterTheDwellAndHidesAfterTheShowTime)
{
    EXPECT_DOUBLE_EQ(service.dwellTime(), 0.5);
    EXPECT_DOUBLE_EQ(service.showTime(), 5.0);
    EXPECT_FALSE(service.isRunning());
    sendMouse(service, m_other, wxEVT_ENTER_WINDOW, {5, 5});
    sendMouse(service, m_other, wxEVT_MOTION, {6, 5});
    EXPECT_EQ(service.hoveredWindow(), m_other);
    EXPECT_EQ(service.mousePosition(), m_other->ClientToScreen(wxPoint(6, 5)));
    EXPECT_FALSE(tickAt(1500));
    EXPECT_TRUE(tickAt(1501));
    EXPECT_EQ(tip->parent, m_other);
    EXPECT_EQ(tip->text, L"other tip");
    EXPECT_TRUE(tickAt(6500));
    EXPECT_FALSE(tickAt(6501));
    EXPECT_EQ(tip->shows, 1);
}

TEST_F(ToolTipServiceTest, ShowTimeZeroNeverShows)
{
    for (const double showTime : {0.0, -1.0}) {
        service.setShowTime(showTime);
        const std::uint32_t rest = clock.now;
        sendMouse(service, m_other, wxEVT_MOTION, {5, 5});
        for (const std::uint32_t after : {400u, 501u, 1000u, 8000u})
            EXPECT_FALSE(tickAt(rest + after)) << showTime << " after " << after;
    }
    EXPECT_EQ(tip->shows, 0);
}

TEST_F(ToolTipServiceTest, RestingAgainMovesTheTipAndRefreshesItsText)
{
    sendMouse(service, m_items, wxEVT_MOTION, {5, 5});
    ASSERT_TRUE(tickAt(1600));
    EXPECT_EQ(tip->text, L"item 1");

    // Moving within the control keeps the tip; once at rest it follows with the new item.
    clock.now = 2000;
    item = L"item 2";
    sendMouse(service, m_items, wxEVT_MOTION, {60, 8});
    EXPECT_TRUE(tip->shown);
    EXPECT_TRUE(tickAt(2300));
    EXPECT_EQ(tip->position, m_items->ClientToScreen(wxPoint(5, 5)));
    EXPECT_TRUE(tickAt(2501));
    EXPECT_EQ(tip->position, m_items->ClientToScreen(wxPoint(60, 8)));
    EXPECT_EQ(tip->text, L"item 2");
    EXPECT_EQ(tip->shows, 1);
}

TEST_F(ToolTipServiceTest, EscapeAndAnotherWindowHide)
{
    sendMouse(service, m_items, wxEVT_MOTION, {5, 5});
    ASSERT_TRUE(tickAt(1600));
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    EXPECT_EQ(service.filterEvent(escape), -1);
    EXPECT_FALSE(tip->shown);
    EXPECT_EQ(service.hoveredWindow(), nullptr);
    // Hidden until the pointer moves and rests again.
    EXPECT_FALSE(tickAt(2000));
    sendMouse(service, m_items, wxEVT_MOTION, {6, 5});
    EXPECT_FALSE(tickAt(2400));
    EXPECT_TRUE(tickAt(2501));

    // Another key leaves it; motion over another window hides it at once.
    wxKeyEvent other(wxEVT_CHAR);
    other.m_keyCode = 'a';
    service.filterEvent(other);
    EXPECT_TRUE(tip->shown);
    sendMouse(service, m_other, wxEVT_MOTION, {5, 5});
    EXPECT_FALSE(tip->shown);
    EXPECT_TRUE(tickAt(3100));
    EXPECT_EQ(tip->parent, m_other);

    // After leaving, the tip stays until one of those happens; no window is hovered then.
    sendMouse(service, m_other, wxEVT_LEAVE_WINDOW, {5, 5});
    EXPECT_EQ(service.hoveredWindow(), nullptr);
    EXPECT_TRUE(tip->shown);
    EXPECT_TRUE(tickAt(4000));
}

// A tip over a window that is hidden (its dialog closed) or disabled closes at the next tick,
// long before its show time ends, and does not come back while the window stays so.
TEST_F(ToolTipServiceTest, HidingOrDisablingItsWindowClosesTheTip)
{
    const std::function<void(bool)> steps[] = {
        [this](bool on) { m_other->Show(on); },
        [this](bool on) { m_other->Enable(on); },
        [this](bool on) { m_other->GetParent()->Enable(on); },
        [this](bool on) { m_frame->Show(on); },
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t rest = clock.now;
        sendMouse(service, m_other, wxEVT_MOTION, {5, 5});
        ASSERT_TRUE(tickAt(rest + 600));
        steps[i](false);
        runPendingEvents();
        EXPECT_FALSE(tickAt(rest + 700)) << "closes at the next tick";
        EXPECT_FALSE(tickAt(rest + 1500));
        EXPECT_EQ(service.hoveredWindow(), nullptr);
        steps[i](true);
        runPendingEvents();
        EXPECT_FALSE(tickAt(rest + 1600)) << "not back until the pointer rests again";
        clock.now = rest + 2000;
        // Rest over it while it is off: no tip either.
        steps[i](false);
        runPendingEvents();
        sendMouse(service, m_other, wxEVT_MOTION, {5, 5});
        EXPECT_FALSE(tickAt(rest + 2600));
        steps[i](true);
        runPendingEvents();
        clock.now = rest + 3000;
    }
    EXPECT_EQ(tip->shows, static_cast<int>(std::size(steps)));
}

TEST_F(ToolTipServiceTest, ClockCountsAcrossTheTimerWrap)
{
    FakeClock nearWrap;
    nearWrap.now = 0xFFFFFF00u;
    auto* const fake = new FakeTip;
    ToolTipService wrapping(nearWrap, std::unique_ptr<ToolTipHost>(fake));
    EXPECT_EQ(wrapping.clock(), 0xFFFFFF00LL);
    sendMouse(wrapping, m_other, wxEVT_MOTION, {5, 5});
    nearWrap.now = 0x100;   // 512 ms later, past the wrap
    wrapping.onTick();
    EXPECT_EQ(wrapping.clock(), 0xFFFFFF00LL + 512);
    EXPECT_TRUE(fake->shown);
}

TEST_F(ToolTipServiceTest, HoveredWindowDestroyedDuringTheDwellIsDropped)
{
    sendMouse(service, m_items, wxEVT_MOTION, {5, 5});
    m_items->Destroy();
    EXPECT_EQ(service.hoveredWindow(), nullptr);
    EXPECT_FALSE(tickAt(1600));
}

TEST(ToolTipText, SearchesAncestorsPastTopLevelWindows)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"texts"));
    auto* const panel = new wxPanel(frame.get());
    auto* const inPanel = new wxButton(panel, wxID_ANY, L"b");
    panel->SetToolTip(L"panel text");
    EXPECT_EQ(toolTipTextOf(inPanel), L"panel text");
    EXPECT_EQ(toolTipOwner(inPanel), inPanel);
    EXPECT_EQ(toolTipTextOf(nullptr), L"");
    EXPECT_EQ(toolTipOwner(nullptr), nullptr);

    auto* const dialog = new wxDialog(frame.get(), wxID_ANY, L"dialog");
    auto* const inDialog = new wxButton(dialog, wxID_ANY, L"d");
    EXPECT_EQ(toolTipTextOf(inDialog), L"");
    EXPECT_EQ(toolTipOwner(inDialog), nullptr);
    frame->SetToolTip(L"frame text");
    EXPECT_EQ(toolTipTextOf(inDialog), L"frame text");
    EXPECT_EQ(toolTipOwner(inDialog), inDialog);
    dialog->Destroy();

    // The query event carries the asked window's id and goes up like a command event.
    KwxToolTipQueryEvent query(inPanel);
    EXPECT_EQ(query.GetId(), inPanel->GetId());
    EXPECT_TRUE(query.ShouldPropagate());
    query.text = L"t";
    const std::unique_ptr<wxEvent> copy(query.Clone());
    EXPECT_EQ(static_cast<KwxToolTipQueryEvent&>(*copy).text, L"t");
    EXPECT_EQ(static_cast<KwxToolTipQueryEvent&>(*copy).window.get(), inPanel);
}

TEST(ToolTipServiceWindows, EventsReachTheServiceThroughTheAppHooks)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"hooks", wxPoint(60, 60), wxSize(300, 200)));
    auto* const button = new wxButton(frame.get(), wxID_ANY, L"b", wxPoint(10, 10), wxSize(100, 28));
    button->SetToolTip(L"through the hook");
    frame->Show();
    runPendingEvents();
    FakeClock clock{1000};
    {
        ToolTipService service(clock, kelm::gui::wx::makeToolTipWindowHost());
        service.start();
        service.start();
        EXPECT_TRUE(service.isRunning());
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(button);
        motion.SetPosition(wxPoint(4, 4));
        button->GetEventHandler()->ProcessEvent(motion);
        EXPECT_EQ(service.hoveredWindow(), button);

        // The real tip: made on first need, shown for the button.
        clock.now += 600;
        service.onTick();
        ASSERT_TRUE(service.host().tipShown());
        EXPECT_EQ(service.host().tipParent(), button);

        // The button takes its tip with it; the next one is made anew.
        auto* const second = new wxButton(frame.get(), wxID_ANY, L"c", wxPoint(10, 60), wxSize(100, 28));
        second->SetToolTip(L"second");
        button->Destroy();
        runPendingEvents();
        EXPECT_FALSE(service.host().tipShown());
        EXPECT_EQ(service.host().tipParent(), nullptr);
        // A new event: the toolkit filters an event only on its first processing.
        wxMouseEvent over(wxEVT_MOTION);
        over.SetEventObject(second);
        second->GetEventHandler()->ProcessEvent(over);
        EXPECT_EQ(service.hoveredWindow(), second);
        EXPECT_EQ(toolTipOwner(second), second);
        clock.now += 600;
        service.onTick();
        EXPECT_TRUE(service.host().tipShown());
        EXPECT_EQ(service.host().tipParent(), second);
    }
    // The hook went with the service.
    wxMouseEvent motion(wxEVT_MOTION);
    frame->GetEventHandler()->ProcessEvent(motion);
}

// Native tips are off while a service runs and come back once it is gone, so a service
// that ends before the App does not leave the application without any tips.
TEST(ToolTipServiceWindows, NativeTipsAreOffOnlyWhileAServiceLives)
{
    const auto nativeTips = [] {
        gboolean enabled = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-enable-tooltips", &enabled, nullptr);
        return enabled != FALSE;
    };
    wxToolTip::Enable(true);
    ASSERT_TRUE(nativeTips());
    FakeClock clock{1000};
    {
        ToolTipService service(clock, std::make_unique<FakeTip>());
        EXPECT_TRUE(nativeTips());
        service.start();
        EXPECT_FALSE(nativeTips());
    }
    EXPECT_TRUE(nativeTips());
    {
        // Never started: it leaves the setting as it found it.
        wxToolTip::Enable(false);
        ToolTipService idle(clock, std::make_unique<FakeTip>());
    }
    EXPECT_FALSE(nativeTips());
    wxToolTip::Enable(true);
}

// A resting mouse costs no clock ticks: the service listens from mouse activity until the
// tip that followed it has gone, and again from the next activity.
TEST(ToolTipServiceWindows, ListensToTheClockOnlyFromActivityUntilTheTipHasGone)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"listen", wxPoint(60, 60), wxSize(300, 200)));
    auto* const button = new wxButton(frame.get(), wxID_ANY, L"b", wxPoint(10, 10), wxSize(100, 28));
    button->SetToolTip(L"tip");
    frame->Show();
    runPendingEvents();
    FakeClock clock{1000};
    auto* const tip = new FakeTip;
    ToolTipService service(clock, std::unique_ptr<ToolTipHost>(tip));
    EXPECT_FALSE(service.isListening()) << "not started";
    service.start();
    EXPECT_TRUE(service.isListening());

    for (int round = 0; round < 2; ++round) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(button);
        motion.SetPosition(wxPoint(4, 4));
        button->GetEventHandler()->ProcessEvent(motion);
        EXPECT_TRUE(service.isListening()) << round;
        clock.now += 600;
        service.onTick();
        EXPECT_TRUE(tip->shown) << round;
        EXPECT_TRUE(service.isListening()) << round << ": the shown tip still has to be hidden";
        clock.now += 5000;
        service.onTick();
        EXPECT_FALSE(tip->shown) << round;
        EXPECT_FALSE(service.isListening()) << round;
    }
}

} // namespace
