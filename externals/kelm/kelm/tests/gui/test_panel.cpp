/*
 * Checks how a Panel picks its colours, erases and paints, takes part in focus handling, draws its
 * border and cleans up after itself. Its colours follow a source, at first the system's button
 * colours, until a fixed colour replaces it, and changeSystemColour() from the base fixture shows
 * whether a change arrives. Erase and focus events are built by hand and given straight to the
 * windows; the paint handler test instead shows the frame and runs the event loop. CountingPanel
 * counts redraw requests, so tests compare counters before and after a step.
 */
#include "gui/app/kelm_gui_wx_panel.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gtest/gtest.h>

using kelm::gui::wx::Panel;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::systemColour;
using testgui::Owned;
using testsupport::runEventLoopUntil;
using testsupport::testApp;

namespace {

// Counts redraw requests: all of them, and those of the themed border.
class CountingPanel : public Panel
{
public:
    using Panel::Panel;

    // As an override it also catches requests made inside Panel and wxWidgets, such as the one
    // that follows Disable(). Requests are counted, not paints, which the system may merge.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        Panel::Refresh(eraseBackground, rect);
    }

    int refreshes = 0;
    int frameRedraws = 0;

protected:
    // Counts without calling the base, so the frame itself is not redrawn in these tests.
    void refreshFrame() override { ++frameRedraws; }
};

// The frame belongs to the derived class, so it and its panels are destroyed before the destructor
// of the system colour fixture runs.
class PanelTest : public testgui::SystemColourTest
{
protected:
    PanelTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"panels", wxPoint(50, 50), wxSize(320, 240))) {}

    wxFrame* frame() const { return m_frame.get(); }

private:
    Owned<wxFrame> m_frame;
};

// What an erase in a 4 x 4 green bitmap leaves at its middle.
wxColour eraseColour(Panel& panel)
{
    // Green marks an untouched bitmap: if the panel draws nothing during the erase, the result is
    // (0, 255, 0).
    wxBitmap bitmap(4, 4, 24);
    {
        // The inner block ends the device context, which releases the bitmap before it is
        // converted to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        wxEraseEvent event(panel.GetId(), &dc);
        event.SetEventObject(&panel);
        panel.ProcessWindowEvent(event);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2));
}

TEST_F(PanelTest, FollowsButtonFaceAndButtonTextAndANewOverrideReachesItAtOnce)
{
    auto* const panel = new Panel(frame());
    EXPECT_EQ(panel->GetBackgroundColour(), systemColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(panel->GetForegroundColour(), systemColour(wxSYS_COLOUR_BTNTEXT));
    // Compares the source itself, not just the colour: an equal fixed colour would pass the checks
    // above but would not follow later changes.
    EXPECT_EQ(panel->background().source(), kelm::gui::wx::systemColourSource(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(panel->GetName(), L"panel");

    // No events are run between the change and the checks, so the new colour has to reach the
    // panel within the call.
    changeSystemColour(wxSYS_COLOUR_BTNFACE, Rgba{10, 20, 30, 255});
    changeSystemColour(wxSYS_COLOUR_BTNTEXT, Rgba{200, 210, 220, 255});
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_EQ(panel->GetForegroundColour(), wxColour(200, 210, 220));
}

TEST_F(PanelTest, AFixedColourStopsFollowingAndTheSameColourStillRedraws)
{
    auto* const panel = new CountingPanel(frame());
    panel->SetBackgroundColour(wxColour(1, 2, 3));
    // A null source means a fixed colour, so the system change that follows leaves 1, 2, 3 in
    // place.
    EXPECT_EQ(panel->background().source(), nullptr);
    changeSystemColour(wxSYS_COLOUR_BTNFACE, Rgba{10, 20, 30, 255});
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(1, 2, 3));

    const int before = panel->refreshes;
    // The return value and the redraw are separate matters: false says the colour is the same, yet
    // a refresh is still requested.
    EXPECT_FALSE(panel->SetBackgroundColour(wxColour(1, 2, 3))) << "wxWidgets' answer: nothing changed";
    EXPECT_GT(panel->refreshes, before);
    const int afterSame = panel->refreshes;
    EXPECT_TRUE(panel->SetForegroundColour(wxColour(4, 5, 6)));
    EXPECT_GT(panel->refreshes, afterSame);
    EXPECT_EQ(panel->foreground().value(), (Rgba{4, 5, 6, 255}));
}

TEST_F(PanelTest, ASmartColourIsFollowed)
{
    auto* const panel = new Panel(frame());
    // Setting a SmartColour keeps the link to its system colour, where a plain wxColour would cut
    // it.
    panel->setBackgroundColour(SmartColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(panel->GetBackgroundColour(), systemColour(wxSYS_COLOUR_HIGHLIGHT));
    changeSystemColour(wxSYS_COLOUR_HIGHLIGHT, Rgba{9, 8, 7, 255});
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(9, 8, 7));
    EXPECT_EQ(panel->backgroundColour(), wxColour(9, 8, 7));
}

TEST_F(PanelTest, InheritingColoursErasesInTheParentsColour)
{
    frame()->SetBackgroundColour(wxColour(0, 0, 255));
    auto* const panel = new Panel(frame());
    // The blue parent has no effect yet; the panel erases in its own button face colour until
    // inheriting is switched on.
    EXPECT_EQ(eraseColour(*panel), systemColour(wxSYS_COLOUR_BTNFACE));
    panel->setInheritColours(true);
    EXPECT_TRUE(panel->ShouldInheritColours());
    EXPECT_EQ(panel->backgroundColour(), wxColour(0, 0, 255));
    EXPECT_EQ(eraseColour(*panel), wxColour(0, 0, 255));
}

TEST_F(PanelTest, WithPaintBackgroundStyleEraseDrawsNothing)
{
    auto* const panel = new Panel(frame());
    // This style leaves the whole surface to the paint handler, so the erase must leave the green
    // alone.
    panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    EXPECT_EQ(eraseColour(*panel), wxColour(0, 255, 0));
}

struct PaintRecord
{
    int calls = 0;
    wxColour brush;
};

void recordPaint(void* context, wxDC& dc)
{
    // The context is the pointer registered through setPaintHandler(), so the cast holds only when
    // a PaintRecord was given there.
    auto* const record = static_cast<PaintRecord*>(context);
    ++record->calls;
    record->brush = dc.GetBackground().GetColour();
}

TEST_F(PanelTest, ThePaintHandlerGetsADeviceContextWithTheBackgroundBrushSet)
{
    auto* const panel = new Panel(frame());
    panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    panel->setInheritColours(true);
    // The parent's colour changes after inheriting was switched on, so the brush is right only if
    // the colour is looked up later than that.
    frame()->SetBackgroundColour(wxColour(0, 128, 255));
    PaintRecord record;
    panel->setPaintHandler(&record, &recordPaint);
    frame()->Show();
    // Showing the frame doesn't paint at once; the paint event arrives while the loop runs.
    // Without a call the brush would be unset, hence the assert.
    ASSERT_TRUE(runEventLoopUntil([&record] { return record.calls > 0; }));
    EXPECT_EQ(record.brush, wxColour(0, 128, 255));
}

TEST_F(PanelTest, TheFocusOverride)
{
    // A plain wxPanel supplies the expected answers for -1, which leaves wxWidgets' own behaviour
    // in force. An override of 0 accepts the focus, while 1 and 7 both refuse it.
    auto* const plain = new wxPanel(frame());
    auto* const panel = new Panel(frame());
    struct Case
    {
        int focusOverride;
        bool accepts;
        bool fromKeyboard;
    };
    const Case cases[] = {
        {-1, plain->AcceptsFocus(), plain->AcceptsFocusFromKeyboard()},
        {0, true, true},
        {1, false, false},
        {7, false, false},
    };
    for (const Case& c : cases) {
        panel->setFocusOverride(c.focusOverride);
        EXPECT_EQ(panel->AcceptsFocus(), c.accepts) << c.focusOverride;
        EXPECT_EQ(panel->AcceptsFocusFromKeyboard(), c.fromKeyboard) << c.focusOverride;
    }
}

// The focus as the application's filter sees it: lost's kill event, then gained's set event.
void moveFocus(wxWindow* lost, wxWindow* gained)
{
    // SetWindow() names the other side of the move: the gaining window in the kill event, the
    // losing one in the set event. The real focus stays where it is, so the result doesn't depend
    // on the frame being active.
    wxFocusEvent kill(wxEVT_KILL_FOCUS, lost->GetId());
    kill.SetEventObject(lost);
    kill.SetWindow(gained);
    lost->ProcessWindowEvent(kill);
    wxFocusEvent set(wxEVT_SET_FOCUS, gained->GetId());
    set.SetEventObject(gained);
    set.SetWindow(lost);
    gained->ProcessWindowEvent(set);
}

TEST_F(PanelTest, AThemedBorderWithFocusWithinRedrawsOnlyWhenTheFocusEntersOrLeaves)
{
    auto* const outside = new wxButton(frame(), wxID_ANY, L"outside");
    auto* const panel = new CountingPanel(frame());
    auto* const a = new wxButton(panel, wxID_ANY, L"a");
    auto* const b = new wxButton(panel, wxID_ANY, L"b");
    panel->enableThemedBorder(true);
    panel->setFocusWithin(true);

    moveFocus(outside, a);
    EXPECT_EQ(panel->frameRedraws, 1);
    EXPECT_TRUE(panel->HasFocus());
    EXPECT_TRUE(panel->focusShown());
    // The kill event of a comes first, but its other window b is still inside the panel. Counting
    // that as leaving would cause redraws on the way from child to child.
    moveFocus(a, b);
    EXPECT_EQ(panel->frameRedraws, 1) << "between two children";
    moveFocus(b, outside);
    EXPECT_EQ(panel->frameRedraws, 2) << "out of the panel";
    EXPECT_FALSE(panel->HasFocus());

    // With the border off, the focus entering again leaves the counter at 2.
    panel->enableThemedBorder(false);
    moveFocus(outside, a);
    EXPECT_EQ(panel->frameRedraws, 2) << "no border, no redraw";
}

TEST(PanelFocusRedraw, Table)
{
    // The two true rows have the first argument set and the other two different. The first row
    // differs as well but lacks the first argument, so it gives false.
    EXPECT_FALSE(kelm::gui::wx::focusChangeRedraws(false, false, true));
    EXPECT_FALSE(kelm::gui::wx::focusChangeRedraws(true, true, true));
    EXPECT_FALSE(kelm::gui::wx::focusChangeRedraws(true, false, false));
    EXPECT_TRUE(kelm::gui::wx::focusChangeRedraws(true, false, true));
    EXPECT_TRUE(kelm::gui::wx::focusChangeRedraws(true, true, false));
}

TEST_F(PanelTest, EnablingRedraws)
{
    auto* const panel = new CountingPanel(frame());
    const int before = panel->refreshes;
    panel->Disable();
    // Asks for more requests than before, not for an exact number, since one state change may
    // cause several.
    EXPECT_GT(panel->refreshes, before);
}

TEST_F(PanelTest, TheThreeConstructorsAndTheDarkThemesBorder)
{
    auto* const named = new Panel(frame(), L"named", wxBORDER_THEME);
    EXPECT_EQ(named->GetName(), L"named");
    EXPECT_EQ(named->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_THEME);
    auto* const full = new Panel(frame(), 4321, wxPoint(7, 8), wxSize(90, 80), wxTAB_TRAVERSAL, L"full");
    EXPECT_NE(full->GetId(), 4321) << "the id is ignored";
    EXPECT_EQ(full->GetName(), L"full");
    {
        // The theme has to be in place before the panel is built, as the style is read right after
        // construction: a themed border was asked for and a simple one is found.
        const testgui::ScopedTheme dark(1);
        auto* const themed = new Panel(frame(), wxBORDER_THEME);
        EXPECT_EQ(themed->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_SIMPLE);
    }
}

TEST_F(PanelTest, ADestroyedPanelLeavesNoConnectionOrObserverBehind)
{
    // The application object is shared and may hold other connections, so the test compares with a
    // starting count instead of zero.
    const std::size_t connections = testApp().focusChanged.implementation()->entryCount();
    auto* const panel = new Panel(frame());
    EXPECT_EQ(testApp().focusChanged.implementation()->entryCount(), connections + 1);
    // Destroy() deletes a child window immediately, unlike a top-level one, so the count can be
    // checked on the next line.
    panel->Destroy();
    EXPECT_EQ(testApp().focusChanged.implementation()->entryCount(), connections);
    // A change now reaches no freed observer (the sanitizer would say so).
    changeSystemColour(wxSYS_COLOUR_BTNFACE, Rgba{10, 20, 30, 255});
    changeSystemColour(wxSYS_COLOUR_BTNTEXT, Rgba{10, 20, 30, 255});
}

} // namespace
