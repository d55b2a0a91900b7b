/*
 * Checks the popup toast from plain geometry up to live windows. The position and layout functions
 * are compared with tables worked out by hand; real toasts are then placed over a reference frame,
 * shown, faded, resized and destroyed. A window test creates the toast on its reference, sets text
 * and placement, calls layout, and then shows or hides it. Opacity is mostly tested by passing
 * elapsed times to timerStep instead of waiting, and one test lets the real timer run. Toasts are
 * made with new and not deleted here: they go with their host frame, which dies with the reference
 * or after hiding when that was asked for.
 */
#include "gui/popups/kelm_gui_wx_toaster.h"

#include "gui/popups/kelm_gui_toastlayout.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/defs.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/time.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;

namespace {

// A reference window at (100, 50), 401 × 301 (odd, so the integer halves show), and a toast
// of 60 × 30.
const wxRect Reference(100, 50, 401, 301);
const wxSize Toast(60, 30);

// The two axes are resolved separately. One flag on an axis picks that edge, both flags centre it,
// and no flag falls back to right or bottom.
TEST(ToastPosition, PlacementTable)
{
    struct Case
    {
        int placement;
        // On an edge the offset counts inward: {3, 4} is added at left top, and {1, 1} is
        // subtracted at right bottom. On a centred axis it is added with its sign, so {2, -3}
        // takes (270, 185) to (272, 182).
        wxPoint offset;
        wxPoint want;
        const char* what;
    } cases[] = {
        // Bottom-right corner 2 pixels inside the reference's: 100 + 401 - 1 - 60 - 1.
        {wxRIGHT | wxBOTTOM, {1, 1}, {439, 319}, "right bottom, offset 1"},
        {wxRIGHT | wxBOTTOM, {0, 0}, {440, 320}, "right bottom, no offset"},
        {wxLEFT | wxTOP, {3, 4}, {103, 54}, "left top hugs the corner"},
        {wxLEFT, {0, 0}, {100, 320}, "left alone: left edge, bottom"},
        {wxTOP, {0, 0}, {440, 50}, "top alone: top edge, right"},
        // (2*100 + 401 - 1) / 2 - 30 = 270; (2*50 + 301 - 1) / 2 - 15 = 185.
        {wxLEFT | wxRIGHT | wxBOTTOM, {0, 1}, {270, 319}, "centred horizontally"},
        {wxTOP | wxBOTTOM | wxRIGHT, {1, 0}, {439, 185}, "centred vertically"},
        {wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, {2, -3}, {272, 182}, "centred, offset added"},
        {0, {0, 0}, {440, 320}, "no placement: right bottom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toastPosition(Reference, Toast, c.offset, c.placement), c.want) << c.what;
}

TEST(ToastPosition, CornerTwoPixelsInsideOnAnyReference)
{
    // A negative origin and an empty rectangle show that the result is not clamped. For the last
    // one x is 5 + 0 - 1 - 60 - 1 = -57, left of the reference, and -57 + 60 is still 5 + 0 - 2.
    const wxRect references[] = {{0, 0, 1920, 1080}, {-1280, 200, 1280, 1024}, {5, 5, 0, 0}};
    for (const wxRect& r : references) {
        const wxPoint at = toastPosition(r, Toast, {1, 1}, wxRIGHT | wxBOTTOM);
        EXPECT_EQ(at.x + Toast.x, r.x + r.width - 2) << r.x;
        EXPECT_EQ(at.y + Toast.y, r.y + r.height - 2) << r.x;
    }
}

TEST(ToastPosition, ZeroSizes)
{
    // The last pixel of an empty rectangle lies one before its origin, hence 10 + 0 - 1 = 9 and 20
    // + 0 - 1 = 19.
    EXPECT_EQ(toastPosition(wxRect(10, 20, 0, 0), wxSize(0, 0), {0, 0}, wxRIGHT | wxBOTTOM), wxPoint(9, 19));
    // Centring gives the same point through integer division: (2*10 + 0 - 1) / 2 = 9 and (2*20 + 0
    // - 1) / 2 = 19.
    EXPECT_EQ(toastPosition(wxRect(10, 20, 0, 0), wxSize(0, 0), {0, 0}, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM),
              wxPoint(9, 19));
}

TEST(ToastLayout, ContentTable)
{
    const int p = 5;
    struct Case
    {
        // Filled by position, so the order matters: message size, title flag and size, close
        // button size, icon flag and size, link flag and height, padding.
        ToastContent content;
        // Width is the wider of the message and the title row (title, p, close button), plus icon
        // and p if there is an icon, plus p on both sides: 137 + 5 + 32 + 10 = 184 in the first
        // row. Height adds the title row and p to the message, 22 + 5 + 30 + 10 = 67. Without a
        // title the close button claims no room, and an icon taller than the text sets the height,
        // as in 32 + 10.
        wxSize size;
        wxPoint title;
        // The message starts one p below the title row, whose height is the larger of title and
        // close button: 5 + 22 + 5 = 32, but 5 + 20 + 5 = 30 when a 10 high title stands beside
        // the 20 high button.
        wxPoint message;
        const char* what;
    } cases[] = {
        // Title 100 × 22 with the 32 × 20 close button beside: width 137.
        {{{120, 30}, true, {100, 22}, {32, 20}, true, {32, 32}, false, 0, p},
         {120 + 0 + 17 + 5 + 32 + 10, 30 + 27 + 10},
         {42, 5},
         {42, 32},
         "all parts: message below the title, beside the icon"},
        {{{120, 30}, false, {}, {32, 20}, true, {32, 32}, false, 0, p},
         {120 + 5 + 32 + 10, 32 + 10},
         {42, 5},
         {42, 5},
         "no title: message at the top next to the icon"},
        {{{120, 30}, true, {100, 22}, {32, 20}, false, {}, false, 0, p},
         {137 + 10, 57 + 10},
         {5, 5},
         {5, 32},
         "no icon: text starts p from the border"},
        {{{0, 0}, false, {}, {32, 20}, false, {}, false, 0, p}, {10, 10}, {5, 5}, {5, 5}, "empty"},
        {{{10, 5}, true, {200, 10}, {32, 20}, false, {}, false, 0, p},
         {237 + 10, 5 + 25 + 10},
         {5, 5},
         {5, 30},
         "close button taller than the title"},
    };
    for (const Case& c : cases) {
        const ToastLayout layout = toastLayout(c.content);
        EXPECT_EQ(layout.size, c.size) << c.what;
        EXPECT_EQ(layout.titlePosition, c.title) << c.what;
        EXPECT_EQ(layout.messagePosition, c.message) << c.what;
        // The close button keeps one pixel from the right and top edges whatever the toast's size.
        // Nothing clamps it: in the empty toast, 10 wide, it starts at 10 - 32 - 1 = -23.
        EXPECT_EQ(layout.closePosition, wxPoint(c.size.x - c.content.closeSize.x - 1, 1)) << c.what;
    }
}

TEST(ToastLayout, LinkGrowsTheToastAndSitsAboveTheBottom)
{
    ToastContent content{{120, 30}, true, {100, 22}, {32, 20}, true, {32, 32}, false, 0, 5};
    const ToastLayout without = toastLayout(content);
    content.hasLink = true;
    content.linkHeight = 18;
    const ToastLayout with = toastLayout(content);

    // The link adds only height, p + 18, so 184 × 67 becomes 184 × 90.
    EXPECT_EQ(with.size, wxSize(without.size.x, without.size.y + 5 + 18));
    // Measured from the bottom: 90 - 5 - 18 = 67, with x = 42 in line with the text beside the
    // icon.
    EXPECT_EQ(with.linkPosition, wxPoint(32 + 10, with.size.y - 5 - 18));
    // Three paddings come off the width, at the left border, after the icon and at the right
    // border, which leaves 184 - 15 - 32 = 137.
    EXPECT_EQ(with.linkWidth, with.size.x - 15 - 32);
    EXPECT_EQ(with.messagePosition, without.messagePosition);
}

} // namespace

// --- The toaster's windows ---

namespace {

using testgui::Owned;
using testsupport::runPendingEvents;

class ToasterTest : public ::testing::Test
{
protected:
    ToasterTest()
    {
        // The frame is shown and its events are run before a toast exists, so that its first move
        // and size events do not arrive in the middle of a test.
        m_reference->Show();
        runPendingEvents();
    }

    // A toast as the application makes one.
    SimpleToaster* makeToast(const kelm::String& title = L"Update available",
                             const kelm::String& message = L"Version 3.2 can be installed.\nIt fixes 12 faults.")
    {
        auto* toast = new SimpleToaster(m_reference.get());
        toast->setPlacement(wxPoint(1, 1), wxRIGHT | wxBOTTOM);
        toast->setText(title, message);
        // The layout comes after the text because the toast's size follows from it; tests read
        // that size straight away.
        toast->layout();
        return toast;
    }

    static wxBitmap squareIcon(int side)
    {
        // The pixels stay undrawn, as only the bitmap's size matters to the layout.
        wxBitmap bitmap(side, side, 24);
        return bitmap;
    }

    Owned<wxFrame> m_reference{new wxFrame(nullptr, wxID_ANY, L"reference", wxPoint(100, 80), wxSize(640, 480))};
};

TEST_F(ToasterTest, HostFrameIsAFloatingChildOfTheReference)
{
    SimpleToaster* toast = makeToast();
    wxFrame* host = toast->hostFrame();
    EXPECT_EQ(host->GetParent(), m_reference.get());
    EXPECT_EQ(host->GetName(), "ToasterFrame");
    EXPECT_EQ(host->GetTitle(), "ToasterFrame");
    // Masking first requires every bit of HostFrameStyle while allowing the frame further style
    // bits.
    EXPECT_EQ(host->GetWindowStyleFlag() & AbstractToaster::HostFrameStyle, AbstractToaster::HostFrameStyle);
    EXPECT_EQ(toast->GetParent(), host);
    EXPECT_EQ(toast->currentAlpha(), 255);
    EXPECT_EQ(toast->targetAlpha(), 255);
}

TEST_F(ToasterTest, ShownAtTheReferencesCornerWithTheToastersSize)
{
    SimpleToaster* toast = makeToast();
    // A duration of 0 shows the toast at once, with no fade left running.
    toast->show(0, 0);
    const wxRect reference(m_reference->GetScreenPosition(), m_reference->GetSize());
    const wxRect host = toast->hostFrame()->GetRect();
    EXPECT_EQ(host.GetSize(), toast->GetSize());
    EXPECT_EQ(toast->computePosition(), toastPosition(reference, toast->GetSize(), {1, 1}, wxRIGHT | wxBOTTOM));
    EXPECT_TRUE(toast->hostFrame()->IsShown());
    EXPECT_FALSE(toast->fading());
}

// The title takes the selection colour, which a dark desktop gives too dark for its window
// colour: the title is then lightened until it reads; a light desktop's stays as it is.
TEST_F(ToasterTest, TheTitleStandsOutFromTheToastInEveryTheme)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const testgui::ScopedDesktopColours colours(dark);
        if (dark)
            setSystemColourOverride(wxSYS_COLOUR_HIGHLIGHT, Rgba{21, 83, 158, 255});
        SimpleToaster* toast = makeToast();
        EXPECT_GE(contrastRatio(toast->titleColour(), toast->backgroundColourTop()), MinimumAccentContrast);
        EXPECT_EQ(toast->backgroundColourTop(), systemColour(wxSYS_COLOUR_WINDOW));
        // The branch taken depends on the colours in force. A selection colour with enough
        // contrast must come through unchanged, and one below the minimum must be altered.
        if (contrastRatio(systemColour(wxSYS_COLOUR_HIGHLIGHT), systemColour(wxSYS_COLOUR_WINDOW)) >= MinimumAccentContrast)
            EXPECT_EQ(toast->titleColour(), systemColour(wxSYS_COLOUR_HIGHLIGHT));
        else
            EXPECT_NE(toast->titleColour(), systemColour(wxSYS_COLOUR_HIGHLIGHT));
    }
}

TEST_F(ToasterTest, ModeOneFadesTheOpacityInAndOut)
{
    SimpleToaster* toast = makeToast();
    // Lowers the target opacity from 255 to 239; it starts no timer on a toast that is still
    // hidden.
    toast->startFade();
    EXPECT_EQ(toast->targetAlpha(), 239);
    toast->show(300, 1);
    EXPECT_EQ(toast->currentAlpha(), 0);
    EXPECT_TRUE(toast->fading());
    EXPECT_TRUE(toast->timerRunning());

    struct Step
    {
        // Counted from the start of the fade, not from the previous step. The opacity is 239 *
        // elapsed / 300 rounded down: 30 gives 23.9, so 23, and 299 gives 238.2, so 238.
        long elapsed;
        int alpha;
    } fadeIn[] = {{0, 0}, {30, 23}, {150, 119}, {299, 238}, {300, 239}};
    for (const Step& step : fadeIn) {
        toast->timerStep(step.elapsed);
        EXPECT_EQ(toast->currentAlpha(), step.alpha) << step.elapsed;
    }
    EXPECT_FALSE(toast->fading());
    EXPECT_FALSE(toast->timerRunning());
    EXPECT_TRUE(toast->hostFrame()->IsShown());

    toast->hide(300, 1);
    // Fading out runs the same line backwards: 239 * (300 - 60) / 300 = 191.2, so 191.
    toast->timerStep(60);
    EXPECT_EQ(toast->currentAlpha(), 191);
    EXPECT_TRUE(toast->hostFrame()->IsShown());
    // A step past the duration ends at exactly 0 instead of going negative, and only then are the
    // windows hidden.
    toast->timerStep(301);
    EXPECT_EQ(toast->currentAlpha(), 0);
    EXPECT_FALSE(toast->hostFrame()->IsShown());
    EXPECT_FALSE(toast->IsShown());
}

TEST_F(ToasterTest, OtherModesKeepTheTargetAndOnlyTimeTheHiding)
{
    SimpleToaster* toast = makeToast();
    toast->startFade();
    // Mode 2 puts the toast at its target opacity immediately; the duration still runs as a fade
    // but changes nothing visible.
    toast->show(300, 2);
    EXPECT_EQ(toast->currentAlpha(), 239);
    toast->timerStep(300);
    EXPECT_EQ(toast->currentAlpha(), 239);

    toast->hide(300, 2);
    // Halfway through, the toast must still be there at full target opacity, since in this mode
    // hiding happens only when the time is up.
    toast->timerStep(150);
    EXPECT_EQ(toast->currentAlpha(), 239);
    EXPECT_TRUE(toast->hostFrame()->IsShown());
    toast->timerStep(300);
    EXPECT_EQ(toast->currentAlpha(), 239);
    EXPECT_FALSE(toast->hostFrame()->IsShown());
}

TEST_F(ToasterTest, StartFadeWhileShownSetsTheOpacityAtOnce)
{
    SimpleToaster* toast = makeToast();
    toast->show(0, 0);
    EXPECT_EQ(toast->currentAlpha(), 255);
    // With no fade under way to carry the opacity to the new target, the current value has to
    // follow directly.
    toast->startFade();
    EXPECT_EQ(toast->currentAlpha(), 239);
}

TEST_F(ToasterTest, CloseButtonFadesAShownToastAndHidesAHiddenOne)
{
    for (const int mode : {1, 2}) {
        SimpleToaster* shown = makeToast();
        shown->show(300, mode);
        // Finishes the fade-in first, so that the fade seen after the click can only be the one
        // going out.
        shown->timerStep(300);
        shown->closeButton()->clicked.emit();
        EXPECT_TRUE(shown->fading()) << mode;
        EXPECT_FALSE(shown->fadingIn()) << mode;
        // The button passes no times of its own: hiding reuses the duration and mode of the last
        // show.
        EXPECT_EQ(shown->fadeDuration(), 300) << mode;
        EXPECT_EQ(shown->fadeMode(), mode);
        EXPECT_TRUE(shown->hostFrame()->IsShown()) << mode;
        shown->timerStep(300);
        EXPECT_FALSE(shown->hostFrame()->IsShown()) << mode;
    }

    // Never shown, so there is nothing to fade and the click must leave no timer state behind.
    SimpleToaster* hidden = makeToast();
    hidden->closeButton()->clicked.emit();
    EXPECT_FALSE(hidden->fading());
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(hidden->hostFrame()->IsShown());
}

TEST_F(ToasterTest, DestroyOnHideDestroysTheHostFrameAfterTheEvent)
{
    SimpleToaster* toast = makeToast();
    toast->setDestroyOnHide();
    toast->show(0, 0);
    // A weak reference turns null when the frame is deleted, so the test can watch for that
    // without touching freed memory. The toast pointer must not be used after that point.
    const wxWeakRef<wxFrame> host(toast->hostFrame());
    toast->hide(0, 1);
    // The frame outlives the call because hiding can start in an event handler of the toast's own
    // windows, such as the close button's; deletion waits for the event loop.
    EXPECT_TRUE(host);
    testsupport::runEventLoopUntil([&host] { return !host; });
    EXPECT_FALSE(host);

    // Without the flag hiding keeps it.
    SimpleToaster* kept = makeToast();
    const wxWeakRef<wxFrame> keptHost(kept->hostFrame());
    kept->show(0, 0);
    kept->hide(0, 1);
    runPendingEvents();
    EXPECT_TRUE(keptHost);
}

TEST_F(ToasterTest, ResizingPostsOneRepositionMovingRepositionsAtOnce)
{
    SimpleToaster* toast = makeToast();
    toast->show(0, 0);
    const wxPoint before = toast->hostFrame()->GetPosition();

    // The reference grows without the toast noticing yet: two size events queue one reposition.
    m_reference->SetSize(wxSize(700, 500));
    wxSizeEvent size(m_reference->GetSize(), m_reference->GetId());
    size.SetEventObject(m_reference.get());
    // Sent by hand, the event is handled before the call returns, which fixes the moment at which
    // the pending flag is read.
    m_reference->ProcessWindowEvent(size);
    EXPECT_TRUE(toast->repositionPending());
    m_reference->ProcessWindowEvent(size);
    // Still the old position: resizing only queues the work, and the second event found one
    // already queued.
    EXPECT_EQ(toast->hostFrame()->GetPosition(), before);
    runPendingEvents();
    EXPECT_FALSE(toast->repositionPending());
    EXPECT_EQ(toast->hostFrame()->GetPosition(), toast->computePosition());

    m_reference->Move(wxPoint(150, 120));
    wxMoveEvent move(m_reference->GetPosition(), m_reference->GetId());
    move.SetEventObject(m_reference.get());
    // A move is handled inside the event, so the new position can be checked without running the
    // queue.
    m_reference->ProcessWindowEvent(move);
    EXPECT_FALSE(toast->repositionPending());
    EXPECT_EQ(toast->hostFrame()->GetPosition(), toast->computePosition());
}

TEST_F(ToasterTest, LayoutFollowsTitleIconAndLink)
{
    SimpleToaster* toast = makeToast();
    const wxSize plain = toast->GetSize();
    toast->setIcon(squareIcon(dpiScale(toast, 32)));
    toast->layout();
    const wxSize withIcon = toast->GetSize();
    // The icon brings its own width and one p, 5 + 32 = 37 unscaled. The sizes go through dpiScale
    // because the real toast scales them.
    EXPECT_GE(withIcon.x, plain.x + dpiScale(toast, 5) + dpiScale(toast, 32));
    EXPECT_EQ(toast->closeButton()->GetPosition(),
              wxPoint(withIcon.x - toast->closeButton()->GetSize().x - 1, 1));

    int clicks = 0;
    toast->linkClicked.connect([&clicks] { ++clicks; });
    // Unlike setIcon above, this needs no layout call afterwards: the size checked below has
    // already grown.
    toast->setLink(L"What is new");
    ASSERT_NE(toast->link(), nullptr);
    const int p = dpiScale(toast, 5);
    const wxRect link = toast->link()->GetRect();
    EXPECT_EQ(toast->GetSize().y, withIcon.y + p + link.height);
    // GetBottom is the last row inside the rectangle, so one is added to get the edge.
    EXPECT_EQ(link.GetBottom() + 1, toast->GetClientSize().y - p);
    EXPECT_EQ(link.x, 2 * p + dpiScale(toast, 32));
    toast->link()->clicked.emit();
    EXPECT_EQ(clicks, 1);

    toast->setLink(L"Changes");
    EXPECT_EQ(toast->link()->GetLabel(), "Changes");
}

TEST_F(ToasterTest, BadInputKeepsAUsableToast)
{
    // Empty and very long texts, sizes of 0.
    SimpleToaster* empty = makeToast(L"", L"");
    // With no text only the padding remains, 10 × 10 unscaled, as in the layout table's empty row.
    EXPECT_EQ(empty->GetSize(), wxSize(2 * dpiScale(empty, 5), 2 * dpiScale(empty, 5)));
    empty->show(300, 1);
    empty->timerStep(300);
    // Queues a paint, so the drawing code runs on this tiny area too.
    empty->Refresh();
    runPendingEvents();

    SimpleToaster* huge = makeToast(kelm::String(100000, L'x'), kelm::String(100000, L'y'));
    EXPECT_GT(huge->GetSize().x, 0);
    huge->show(0, 0);
    runPendingEvents();

    SimpleToaster* zero = makeToast();
    zero->SetSize(wxSize(0, 0));
    zero->show(0, 0);
    runPendingEvents();
}

TEST(ToasterWithoutReference, UsesDisplayZerosClientArea)
{
    // Without a reference the host frame has no parent to delete it, so this test relies on
    // destruction after hiding to clean up.
    auto* toast = new SimpleToaster(nullptr);
    const wxWeakRef<wxFrame> host(toast->hostFrame());
    toast->setPlacement(wxPoint(1, 1), wxRIGHT | wxBOTTOM);
    toast->setText(L"Title", L"Message");
    toast->layout();
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(toast->computePosition(), toastPosition(area, toast->GetSize(), {1, 1}, wxRIGHT | wxBOTTOM));
    toast->setDestroyOnHide();
    toast->show(0, 0);
    toast->hide(0, 0);
    testsupport::runEventLoopUntil([&host] { return !host; });
    EXPECT_FALSE(host);
}

TEST(ToasterReferenceGone, HostFrameGoesWithItAndAPostedRepositionIsSkipped)
{
    auto* reference = new wxFrame(nullptr, wxID_ANY, L"reference", wxPoint(100, 80), wxSize(400, 300));
    reference->Show();
    auto* toast = new SimpleToaster(reference);
    toast->setText(L"Title", L"Message");
    toast->layout();
    toast->show(300, 1);
    const wxWeakRef<wxFrame> host(toast->hostFrame());
    // Leaves a call in the event queue that refers to the toast, which is deleted before the queue
    // runs.
    toast->postReposition();
    EXPECT_TRUE(toast->repositionPending());
    // Deleting the frame directly destroys its child windows at once, whereas Destroy would wait
    // for the event loop. From here on toast dangles and only the weak reference may be read.
    delete reference;
    EXPECT_FALSE(host);
    runPendingEvents();
}

TEST(ToasterReferenceGone, WhileItsDestructionIsQueuedOrItsTimerTicks)
{
    // The host frame's deferred destruction finds it gone with the reference.
    auto* reference = new wxFrame(nullptr, wxID_ANY, L"reference", wxPoint(100, 80), wxSize(400, 300));
    reference->Show();
    auto* toast = new SimpleToaster(reference);
    toast->setDestroyOnHide();
    toast->show(0, 0);
    const wxWeakRef<wxFrame> host(toast->hostFrame());
    toast->hide(0, 1);
    EXPECT_TRUE(host);
    delete reference;
    EXPECT_FALSE(host);
    // Runs the destruction queued by hide, which now has no frame left to destroy.
    runPendingEvents();

    // The real 30 ms timer of a fading toast stops with it.
    reference = new wxFrame(nullptr, wxID_ANY, L"reference", wxPoint(100, 80), wxSize(400, 300));
    reference->Show();
    toast = new SimpleToaster(reference);
    toast->setText(L"Title", L"Message");
    toast->layout();
    toast->show(1000, 1);
    const wxWeakRef<SimpleToaster> fading(toast);
    // Until the timer has ticked at least once: on a loaded machine a 30 ms timer can take far
    // longer than 30 ms to come round.
    wxLongLong until = wxGetLocalTimeMillis() + 5000;
    // The weak reference is tested before it is used, and the deadline keeps a timer that never
    // fires from hanging the test.
    testsupport::runEventLoopUntil(
        [&] { return !fading || fading->currentAlpha() > 0 || wxGetLocalTimeMillis() > until; });
    // The fade must still be running when the reference is deleted, or the case would prove
    // nothing; 1000 ms leaves plenty of room after the first tick.
    EXPECT_TRUE(fading && fading->fading());
    EXPECT_GT(toast->currentAlpha(), 0) << "the timer ticked";
    delete reference;
    EXPECT_FALSE(fading);
    // Some three timer periods, long enough for a leftover tick to reach the deleted toast.
    until = wxGetLocalTimeMillis() + 100;
    testsupport::runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
}

void screenshotToast(bool dark)
{
    // The colours and theme are set before any window is created, so that the windows are built
    // with them.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> main(new wxFrame(nullptr, wxID_ANY, L"ScreenMill", wxPoint(0, 0), wxSize(640, 400)));
    main->Show();
    runPendingEvents();
    auto* toast = new SimpleToaster(main.get());
    toast->setDestroyOnHide();
    toast->setPlacement(wxPoint(1, 1), wxRIGHT | wxBOTTOM);
    toast->startFade();
    toast->setText(L"Update available", L"ScreenMill 3.2 is ready to install.\nIt brings a faster gauge editor.");
    toast->setLink(L"Download now");
    wxBitmap icon(dpiScale(toast, 32), dpiScale(toast, 32), 24);
    {
        // The inner block ends the drawing context, which releases the bitmap; a bitmap still
        // selected into a memory context should not be used elsewhere.
        wxMemoryDC dc(icon);
        dc.SetBackground(wxBrush(wxColour(40, 120, 220)));
        dc.Clear();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawCircle(icon.GetWidth() / 2, icon.GetHeight() / 2, icon.GetWidth() / 4);
    }
    toast->setIcon(icon);
    toast->layout();
    toast->show(0, 0);
    // Real time passes in the event loop so that both windows can paint before the pixels are
    // read.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    testsupport::runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
    runPendingEvents();
    testsupport::saveScreenshot(main.get(), dark ? "toast_dark" : "toast_light");
}

TEST(ToasterScreenshots, TitleIconAndLinkInBothThemes)
{
    screenshotToast(false);
    screenshotToast(true);
}

} // namespace
