/*
 * Drives the auto-hide side of the main dock panel through its own calls and checks strips,
 * windows, timers and stored extents after the steps. The fixtures start from three docked
 * windows, often with the first one pinned and its panel open on the left. Nothing waits for real
 * time: helpers build the toolkit's timer and mouse events and process them at once, so hover,
 * slide and delayed close run inside one test body. The idle pass keeps state between tests, so
 * pointer positions come from a shared counter. The reading tests write a layout to text and load
 * it into another frame.
 */
#include "main/docking_autohidepanel.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_maindockpanel.h"

#include "docked/docking_dockedwindowpanel.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_testsupport.h"
#include "docking_mainpaneltestsupport.h"
#include "docking_themetestsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include "data/kelm_storedrange.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace docking;
using docking_test::centreOf;
using docking_test::DockingFrame;
using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

namespace {

// What the toolkit does when a timer fires, without waiting for it.
void fire(wxTimer& timer)
{
    // Handing over the event neither needs a running timer nor stops one. A real one-shot timer
    // has stopped by the time its handler runs, but here it still counts as running, so a later
    // IsRunning() that answers false shows that a handler stopped it.
    wxTimerEvent event(timer);
    timer.GetOwner()->ProcessEvent(event);
}

// A mouse event as the toolkit sends it to window; it passes the application's event hooks.
void sendMouse(wxWindow& window, wxEventType type, wxPoint client)
{
    // The position is in the window's client coordinates. No button state is set, so a handler
    // that asks whether a button is held down gets false even for a press event.
    wxMouseEvent event(type);
    event.SetPosition(client);
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

// The pointer positions of the idle passes: the pass remembers one for the whole process, so
// each test takes fresh ones.
wxPoint freshPointer()
{
    // The counter steps before it is used: the first call gives x 1499, the 399th 1101, the 400th
    // 1500, and the 401st starts over at 1499. Two calls in a row therefore differ, which is what
    // the idle pass needs to see a moved pointer.
    static int next = 0;
    return {1500 - (++next % 400), 1150};
}

// A | (B / C) with A pinned: A's panel open on the left.
struct PinnedA : DockingFrame
{
    // The pin opens A's panel at once and without a slide. A test that wants the strip alone has
    // to call closeAutoHidePanel(false) first.
    PinnedA()
    {
        dockThree();
        panel->setAutoHide(a.get(), true, false);
    }
    DockAutoHideStrip& left() const { return panel->strip(DockLeft); }
};

// Returns the reference so that the caller can hide the window or compare it with what the strip
// reports as hovered. The node has to be docked before it is pinned, since the new window is
// created inside the inner panel.
InfoPtr addWindow(DockingFrame& dock, DockedWindow& node, const wchar_t* title)
{
    InfoPtr info(new DockedWindowInfo(new docking_test::TestPanel(dock.panel->innerPanel()), kelm::String(title), {}, 0,
                                      {-1, -1}));
    node.addWindow(info);
    return info;
}

// Zero passes: a tiny client area may leave a window no room, but a negative size must not reach
// it.
bool nonNegative(const wxSize& size)
{
    return size.x >= 0 && size.y >= 0;
}

} // namespace

// The steps build on each other in one frame: pin A, pin B, then unpin A. Pinning B takes the
// place of A's panel, which sends A's frame panel back to the inner panel, hidden.
TEST(MainDockPanelAutoHide, PinningMovesANodeToItsEdgesStripWithItsExtentsAndUnpinningPutsItBack)
{
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    auto* root = dynamic_cast<DockSplitter*>(panel.root());
    // Copied before the pin, as the checks below compare the docked width with the width shown
    // from the strip.
    const wxSize docked(dock.a->sizeInfo.horz.size, dock.a->sizeInfo.vert.size);

    EXPECT_TRUE(panel.setAutoHide(dock.a.get(), true, false));
    EXPECT_EQ(dock.a->state(), AutoHide);
    EXPECT_TRUE(panel.strip(DockLeft).contains(dock.a.get()));
    EXPECT_TRUE(panel.stripsHold(dock.a.get()));
    EXPECT_TRUE(panel.strip(DockLeft).IsShown());
    EXPECT_FALSE(panel.strip(DockTop).IsShown());
    ASSERT_NE(panel.autoHidePanel(), nullptr);
    EXPECT_TRUE(panel.isAutoHideOpenFor(dock.a.get()));
    EXPECT_FALSE(panel.isAutoHideOpenFor(dock.b.get()));
    EXPECT_EQ(panel.autoHidePanel()->edge(), DockLeft);
    EXPECT_EQ(panel.autoHidePanel()->animation(), DockAutoHidePanel::NotAnimating);
    // The frame panel changes parents: it sits in the auto-hide panel's content while shown there
    // and in the inner panel otherwise.
    EXPECT_EQ(dock.a->framePanel()->GetParent(), panel.autoHidePanel()->content());
    // The content of the open panel is the remembered extent across the edge.
    EXPECT_EQ(panel.autoHidePanel()->content()->GetSize().x, docked.x);
    EXPECT_EQ(dock.a->sizeInfo.horz.autohide, docked.x);
    EXPECT_EQ(root->first(), dock.a.get()) << "an auto-hidden node keeps its tree place";

    // B stacks above C in the centre's column: its edge is the top one.
    EXPECT_TRUE(panel.setAutoHide(dock.b.get(), true, false));
    EXPECT_TRUE(panel.strip(DockTop).contains(dock.b.get()));
    EXPECT_TRUE(panel.isAutoHideOpenFor(dock.b.get())) << "one panel at a time";
    EXPECT_EQ(dock.a->framePanel()->GetParent(), panel.innerPanel());
    EXPECT_FALSE(dock.a->framePanel()->IsShown());

    EXPECT_TRUE(panel.setAutoHide(dock.a.get(), false, true));
    EXPECT_EQ(dock.a->state(), Docked);
    EXPECT_FALSE(panel.stripsHold(dock.a.get()));
    EXPECT_FALSE(panel.strip(DockLeft).IsShown());
    // The panel open at this point was B's, so unpinning one node closes the open panel even when
    // it shows another.
    EXPECT_EQ(panel.autoHidePanel(), nullptr);
    EXPECT_EQ(root->first(), dock.a.get());
    EXPECT_EQ(dock.a->framePanel()->GetParent(), panel.innerPanel());
    EXPECT_TRUE(dock.a->framePanel()->IsShown());
}

// The docked area consists of an outer panel that clips and an inner panel that carries the docked
// windows. Opening at the left moves the outer one right and the inner one left by the same
// amount, so the two shifts cancel out on screen.
TEST(MainDockPanelAutoHide, APanelOnTheLeftClipsTheDockedAreaWithoutMovingItOnScreen)
{
    PinnedA dock;
    MainDockPanelDocking& panel = *dock.panel;
    // A stays pinned, so the rectangles taken next already allow for its strip and differ from the
    // later ones by the panel alone.
    panel.closeAutoHidePanel(false);
    const wxRect area = panel.availableRect();
    const wxRect placeOfB = dock.b->framePanel()->GetScreenRect();
    EXPECT_EQ(panel.outerPanel()->GetRect(), area);

    // A panel 250 wide: the sash and its gap take 5 of it, the content the rest.
    dock.a->sizeInfo.horz.autohide = 245;
    panel.openAutoHidePanel(dock.a.get(), DockLeft, false);
    ASSERT_NE(panel.autoHidePanel(), nullptr);
    EXPECT_EQ(panel.autoHidePanel()->GetRect(), wxRect(area.x, area.y, 250, area.height));
    EXPECT_EQ(panel.outerPanel()->GetRect(), wxRect(area.x + 250, area.y, area.width - 250, area.height));
    // The inner panel keeps the full width of the area and starts 250 to the left inside an outer
    // panel that starts 250 further right. B therefore stays where it was, and the open panel
    // covers what lies to the left.
    EXPECT_EQ(panel.innerPanel()->GetRect(), wxRect(-250, 0, area.width, area.height));
    EXPECT_EQ(dock.b->framePanel()->GetScreenRect(), placeOfB);
    EXPECT_EQ(dock.a->sizeInfo.horz.autohide, 245) << "reopening keeps the extent";

    // The sash dragged 30 pixels out widens the panel, stores the extent and clips more.
    DockAutoHidePanel& open = *panel.autoHidePanel();
    // The argument is the sash's new place in screen coordinates. From 250 wide, 30 more gives
    // 280, and without the 5 for sash and gap the stored extent is 275.
    open.sashMoved(open.sash()->GetScreenPosition() + wxPoint(30, 0));
    EXPECT_EQ(open.GetSize().x, 280);
    EXPECT_EQ(dock.a->sizeInfo.horz.autohide, 275);
    EXPECT_EQ(panel.outerPanel()->GetRect().x, area.x + 280);
    EXPECT_EQ(dock.b->framePanel()->GetScreenRect(), placeOfB);
    // Never closer than 106 pixels to the dock area's left edge.
    const wxRect screen = panel.availableScreenRect();
    // A wish for 20 pixels comes back as 106, while y passes through unchanged because a sash at
    // the left moves sideways.
    EXPECT_EQ(open.limitSashPosition(wxPoint(screen.x + 20, screen.y + 7)), wxPoint(screen.x + 106, screen.y + 7));

    // Closing has to undo both shifts, the outer panel's and the inner panel's, or the docked
    // windows would stay displaced.
    panel.closeAutoHidePanel(false);
    EXPECT_EQ(panel.outerPanel()->GetRect(), area);
    EXPECT_EQ(panel.innerPanel()->GetRect(), wxRect(wxPoint(0, 0), area.GetSize()));
}

// Combines client areas too small for strip, sash and content with a minimum that no layout here
// can meet.
TEST(MainDockPanelAutoHide, DegenerateSizesGiveNoNegativeWindowSize)
{
    struct Case
    {
        wxSize client;
        // The panel gets a size of its own, so its content's extent is stored, raised to 100.
        bool stores;
    } cases[] = {{{60, 40}, true}, {{8, 6}, false}};
    for (const auto& [client, stores] : cases) {
        SCOPED_TRACE(testing::Message() << client.x << "x" << client.y);
        DockingFrame dock(client);
        dock.dockThree();
        // A minimum larger than the whole area.
        dock.a->sizeInfo.horz.min = 500;
        dock.a->sizeInfo.vert.min = 500;
        dock.panel->setAutoHide(dock.a.get(), true, false);
        ASSERT_NE(dock.panel->autoHidePanel(), nullptr);
        DockAutoHidePanel& open = *dock.panel->autoHidePanel();
        // The casts give the braced list a single element type. Without them the loop could not
        // deduce one from the different window classes.
        for (const wxWindow* window : {static_cast<wxWindow*>(&open), open.content(), static_cast<wxWindow*>(open.sash()),
                                       static_cast<wxWindow*>(dock.panel->outerPanel()),
                                       static_cast<wxWindow*>(dock.panel->innerPanel())})
            EXPECT_TRUE(nonNegative(window->GetSize())) << window->GetName();
        // In the 60 by 40 frame both extents end up at 100 although the docked sizes are far
        // smaller. In the 8 by 6 frame the stored values are not looked at.
        if (stores) {
            EXPECT_EQ(dock.a->sizeInfo.horz.autohide, 100);
            EXPECT_EQ(dock.a->sizeInfo.vert.autohide, 100);
        }
    }
}

// A's group has three windows with the middle one hidden, so the strip counts two shown windows
// but keeps three rectangles. A position in the rectangles is thus also a position in the window
// list.
TEST(DockAutoHideStripTabs, AHiddenWindowKeepsAnEmptyRectangleSoHitsMapToListPositions)
{
    DockingFrame dock;
    dock.dockThree();
    const InfoPtr hidden = addWindow(dock, *dock.a, L"hidden");
    const InfoPtr third = addWindow(dock, *dock.a, L"third");
    // Hidden before the pin, so the strip lays out its tabs with the window already left out.
    dock.a->windowList().hide(hidden);
    dock.panel->setAutoHide(dock.a.get(), true, false);
    dock.panel->closeAutoHidePanel(false);
    DockAutoHideStrip& strip = dock.panel->strip(DockLeft);
    EXPECT_EQ(strip.shownWindowCount(), 2);

    const std::vector<wxRect>& rects = strip.tabRects(0);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FALSE(rects[0].IsEmpty());
    EXPECT_TRUE(rects[1].IsEmpty());
    EXPECT_FALSE(rects[2].IsEmpty());
    EXPECT_GT(rects[2].y, rects[0].y) << "a vertical strip stacks its tabs";

    const wxPoint onThird = strip.ClientToScreen(centreOf(rects[2]));
    EXPECT_EQ(strip.componentAtScreenPoint(onThird), dock.a.get());
    // Two pixels above the lower end of the strip there is no tab, and the hit test answers null
    // there.
    EXPECT_EQ(strip.componentAtScreenPoint(strip.ClientToScreen(wxPoint(1, strip.GetClientSize().y - 2))), nullptr);
    sendMouse(strip, wxEVT_MOTION, centreOf(rects[2]));
    EXPECT_EQ(strip.hovered(), third);
    EXPECT_EQ(strip.dockedWindowHolding(third->targetWindow()).get(), dock.a.get());
    EXPECT_EQ(strip.dockedWindowHolding(dock.b->activeWindowInfo()->targetWindow()).get(), nullptr);
    // Leaving ends the hover that the motion began and stops its timer, so none is pending when
    // the frame goes.
    sendMouse(strip, wxEVT_LEAVE_WINDOW, {});
}

// Each row gets its own frame with A pinned and its panel closed, performs one gesture on A's tab,
// and is then judged by whether a panel exists.
TEST(DockAutoHideStripMouse, HoverShowsAfterTheTimerLeavingFirstShowsNothingAndAPressShowsAtOnce)
{
    struct Case
    {
        const char* what;
        // Receives the centre of A's first tab in the strip's client coordinates.
        std::function<void(DockAutoHideStrip&, wxPoint)> act;
        bool shown;
        bool animated;
    } cases[] = {
        {"rest, then the hover timer fires",
         [](DockAutoHideStrip& strip, wxPoint tab) {
             sendMouse(strip, wxEVT_MOTION, tab);
             // A failing ASSERT leaves just this lambda. The loop that called it goes on to its
             // own checks.
             ASSERT_TRUE(strip.hoverTimer().IsRunning());
             EXPECT_TRUE(strip.hoverTimer().IsOneShot());
             EXPECT_EQ(strip.hoverTimer().GetInterval(), DockAutoHideStrip::HoverDelayMs);
             // The event alone leaves the timer running, so the check after the gesture also shows
             // that the strip stops its timer when it opens the panel.
             fire(strip.hoverTimer());
         },
         true, true},
        {"rest, then leave",
         [](DockAutoHideStrip& strip, wxPoint tab) {
             sendMouse(strip, wxEVT_MOTION, tab);
             sendMouse(strip, wxEVT_LEAVE_WINDOW, {});
             EXPECT_FALSE(strip.hoverTimer().IsRunning());
             EXPECT_FALSE(strip.hovered());
         },
         false, false},
        {"press", [](DockAutoHideStrip& strip, wxPoint tab) { sendMouse(strip, wxEVT_LEFT_DOWN, tab); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PinnedA dock;
        dock.panel->closeAutoHidePanel(false);
        c.act(dock.left(), centreOf(dock.left().tabRects(0).at(0)));
        EXPECT_FALSE(dock.left().hoverTimer().IsRunning());
        DockAutoHidePanel* open = dock.panel->autoHidePanel();
        ASSERT_EQ(open != nullptr, c.shown);
        if (open == nullptr)
            continue;
        EXPECT_EQ(open->component(), dock.a.get());
        EXPECT_EQ(open->edge(), DockLeft);
        // Slides in: zero wide until the one tick of its opening.
        EXPECT_EQ(open->animation(), DockAutoHidePanel::Opening);
        EXPECT_EQ(open->GetSize().x, 0);
        EXPECT_TRUE(open->timer().IsRunning());
        // One tick takes the panel from zero to its full width and ends the slide, so the timer
        // has to be stopped by then.
        fire(open->timer());
        EXPECT_EQ(open->animation(), DockAutoHidePanel::NotAnimating);
        EXPECT_FALSE(open->timer().IsRunning());
        // The width is the stored extent plus the sash and one pixel of gap. This is the same sum
        // that makes 250 out of 245 in the clipping test.
        EXPECT_EQ(open->GetSize().x, dock.a->sizeInfo.horz.autohide + DockAutoHidePanel::SashThickness + 1);
    }
}

// What arms the hover is a change of the entry under the pointer, not the motion itself, as long
// as a panel is open.
TEST(DockAutoHideStripMouse, RestingOnTheTabOfTheShownPanelDoesNotArmTheHoverAgain)
{
    PinnedA dock;
    ASSERT_TRUE(dock.panel->isAutoHideOpenFor(dock.a.get()));
    const wxPoint tab = centreOf(dock.left().tabRects(0).at(0));
    sendMouse(dock.left(), wxEVT_MOTION, tab);
    EXPECT_TRUE(dock.left().hoverTimer().IsRunning()) << "a new entry under the pointer";
    // Stopped by hand, because otherwise the next check could not tell a timer armed again from
    // one still running.
    dock.left().hoverTimer().Stop();
    sendMouse(dock.left(), wxEVT_MOTION, tab + wxPoint(0, 1));
    EXPECT_FALSE(dock.left().hoverTimer().IsRunning()) << "the same entry while a panel shows";
    // Makes sure that 40 pixels down really is off the tab before the motion there is expected to
    // clear the hover.
    ASSERT_FALSE(dock.left().tabRects(0).at(0).Contains(tab + wxPoint(0, 40)));
    sendMouse(dock.left(), wxEVT_MOTION, tab + wxPoint(0, 40));
    EXPECT_FALSE(dock.left().hovered());
    sendMouse(dock.left(), wxEVT_LEAVE_WINDOW, {});
}

TEST(DockAutoHideStripMouse, ATabOfTheEdgeThatShowsAPanelReplacesItWithoutSliding)
{
    PinnedA dock;
    MainDockPanelDocking& panel = *dock.panel;
    // D left of A: also on the left edge.
    auto d = dock.docked(L"D");
    panel.add(d, DockLeft, dock.a.get());
    // Pinning D opens D's panel in place of A's, so A's has to be opened again before the press on
    // D's tab has something to replace.
    panel.setAutoHide(d.get(), true, false);
    ASSERT_TRUE(dock.left().contains(d.get()));
    ASSERT_EQ(dock.left().groupCount(), 2u);
    panel.openAutoHidePanel(dock.a.get(), DockLeft, false);
    ASSERT_TRUE(panel.isAutoHideOpenFor(dock.a.get()));

    // A was pinned by the fixture and D after it, so D's tabs are in the second group.
    const wxRect tabOfD = dock.left().tabRects(1).at(0);
    sendMouse(dock.left(), wxEVT_LEFT_DOWN, centreOf(tabOfD));
    ASSERT_NE(panel.autoHidePanel(), nullptr);
    EXPECT_TRUE(panel.isAutoHideOpenFor(d.get()));
    // With a panel already open at this edge the new one appears at full width. With none open,
    // the same press would slide it in.
    EXPECT_EQ(panel.autoHidePanel()->animation(), DockAutoHidePanel::NotAnimating);
    EXPECT_GT(panel.autoHidePanel()->GetSize().x, 0);
    EXPECT_EQ(dock.a->framePanel()->GetParent(), panel.innerPanel());
}

// Every row first arms the timer with the pointer away and no focus, then runs a second pass that
// either stops the timer or leaves it running.
TEST(MainDockPanelAutoHideClosing, TheIdlePassArmsTheCloseTimerUnlessPointerFocusOrTheOwnButtonKeepThePanel)
{
    enum class Expect
    {
        Stopped,
        Armed,
    };
    struct Case
    {
        const char* what;
        // The second pass after one that armed the timer.
        std::function<void(PinnedA&)> pass;
        Expect timer;
    } cases[] = {
        {"the pointer back over the panel",
         [](PinnedA& d) { d.panel->idlePass(centreOf(d.panel->autoHidePanel()->GetScreenRect()), nullptr); },
         Expect::Stopped},
        {"the pointer on the panel's own strip button",
         [](PinnedA& d) {
             // The idle pass takes screen coordinates, so the tab's client position has to be
             // converted.
             d.panel->idlePass(d.left().ClientToScreen(centreOf(d.left().tabRects(0).at(0))), nullptr);
         },
         Expect::Stopped},
        {"the focus inside the panel",
         [](PinnedA& d) { d.panel->idlePass(freshPointer(), d.panel->autoHidePanel()->content()); },
         Expect::Stopped},
        {"the pointer elsewhere still", [](PinnedA& d) { d.panel->idlePass(freshPointer(), nullptr); }, Expect::Armed},
        {"the focus elsewhere",
         [](PinnedA& d) { d.panel->idlePass(freshPointer(), d.b->activeWindowInfo()->targetWindow()); }, Expect::Armed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PinnedA dock;
        wxTimer& timer = dock.panel->closeTimer();
        // Clears whatever setting up the fixture left behind, so the pass below is what arms the
        // timer.
        timer.Stop();
        dock.panel->idlePass(freshPointer(), nullptr);
        ASSERT_TRUE(timer.IsRunning());
        EXPECT_TRUE(timer.IsOneShot());
        EXPECT_EQ(timer.GetInterval(), MainDockPanelDocking::CloseDelayMs);
        c.pass(dock);
        EXPECT_EQ(timer.IsRunning(), c.timer == Expect::Armed);
        // Stopped or armed, the pass itself leaves the panel open. Closing is left to the timer's
        // event.
        ASSERT_NE(dock.panel->autoHidePanel(), nullptr);
    }
}

TEST(MainDockPanelAutoHideClosing, AnUnmovedPointerChangesNothingAndTheTimerSlidesThePanelOut)
{
    PinnedA dock;
    MainDockPanelDocking& panel = *dock.panel;
    wxTimer& timer = panel.closeTimer();
    // Kept in a variable so that the second pass can be given exactly the same point.
    const wxPoint away = freshPointer();
    panel.idlePass(away, nullptr);
    ASSERT_TRUE(timer.IsRunning());
    // With the timer stopped, a second pass that armed it again would show.
    timer.Stop();
    panel.idlePass(away, nullptr);
    EXPECT_FALSE(timer.IsRunning()) << "the same pointer position asks nothing";

    // The timer is not running here, but its handler gets the event all the same and starts the
    // slide out. The panel still exists while it is closing.
    fire(timer);
    DockAutoHidePanel* open = panel.autoHidePanel();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->animation(), DockAutoHidePanel::Closing);
    EXPECT_TRUE(open->timer().IsRunning());
    // This tick removes the panel, so the pointer to it must not be used afterwards.
    fire(open->timer());
    EXPECT_EQ(panel.autoHidePanel(), nullptr);
    // Closing takes away the panel but not the pin: A keeps its state and its tab, and the docked
    // area gets its whole rectangle back.
    EXPECT_EQ(dock.a->state(), AutoHide);
    EXPECT_TRUE(dock.left().contains(dock.a.get()));
    EXPECT_EQ(dock.a->framePanel()->GetParent(), panel.innerPanel());
    EXPECT_FALSE(dock.a->framePanel()->IsShown());
    EXPECT_EQ(panel.outerPanel()->GetRect(), panel.availableRect());
}

// The hook goes by the type of the event and by the window set as its object. No position is
// given, so inside and outside depend on the target window alone.
TEST(MainDockPanelAutoHideClosing, AButtonPressOutsideThePanelClosesItThroughTheApplicationsHook)
{
    struct Case
    {
        const char* what;
        wxEventType type;
        bool insidePanel;
        bool closes;
    } cases[] = {
        {"left press outside", wxEVT_LEFT_DOWN, false, true},
        {"right press outside", wxEVT_RIGHT_DOWN, false, true},
        {"middle press outside", wxEVT_MIDDLE_DOWN, false, true},
        {"left press inside", wxEVT_LEFT_DOWN, true, false},
        {"motion outside", wxEVT_MOTION, false, false},
        {"release outside", wxEVT_LEFT_UP, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PinnedA dock;
        DockAutoHidePanel* open = dock.panel->autoHidePanel();
        ASSERT_NE(open, nullptr);
        // A panel that is not on screen is left alone by the hook, which would make the closing
        // rows fail for another reason.
        ASSERT_TRUE(open->IsShownOnScreen());
        wxWindow& target = c.insidePanel ? *dock.a->activeWindowInfo()->targetWindow()
                                         : *dock.b->activeWindowInfo()->targetWindow();
        wxMouseEvent event(c.type);
        event.SetEventObject(&target);
        // The filter is called directly, so no handler of the target window runs. The answer -1
        // tells the toolkit to process the event as usual.
        EXPECT_EQ(testsupport::testApp().FilterEvent(event), -1) << "the hook never stops an event";
        EXPECT_EQ(open->animation() == DockAutoHidePanel::Closing, c.closes);
    }
}

TEST(MainDockPanelAutoHideClosing, TheFocusLeavingTheShownWindowAsksForTheShortClose)
{
    PinnedA dock;
    wxTimer& timer = dock.panel->closeTimer();
    // Sends the event that a focus change would bring without moving the real focus, so the test
    // does not depend on the frame being active.
    auto sendFocusTo = [](wxWindow* window) {
        wxFocusEvent event(wxEVT_SET_FOCUS, window->GetId());
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    };
    sendFocusTo(dock.a->activeWindowInfo()->targetWindow());
    ASSERT_TRUE(dock.a->isActive());
    // The first focus event must not count, so the timer is stopped before the focus goes to B.
    timer.Stop();
    sendFocusTo(dock.b->activeWindowInfo()->targetWindow());
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.IsOneShot());
    EXPECT_EQ(timer.GetInterval(), 100);
}

TEST(MainDockPanelAutoHideBadInput, ClearingTheLayoutClosesThePanelAndEmptiesEveryStrip)
{
    PinnedA dock;
    MainDockPanelDocking& panel = *dock.panel;
    // A second pin at another edge, so that clearing has two strips to empty and a panel to close.
    panel.setAutoHide(dock.b.get(), true, false);
    ASSERT_EQ(panel.strip(DockTop).groupCount(), 1u);
    // The nodes the test holds outlive the tree: only the strips' own entries must go.
    panel.clear();
    EXPECT_EQ(panel.root(), nullptr);
    EXPECT_EQ(panel.autoHidePanel(), nullptr);
    for (int edge : {DockTop, DockLeft, DockRight, DockBottom}) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(panel.strip(edge).groupCount(), 0u);
        EXPECT_FALSE(panel.stripsHold(dock.a.get()));
    }
}

TEST(MainDockPanelAutoHideBadInput, ADockedWindowDestroyedWhileShownClosesThePanelAndLeavesNoTab)
{
    PinnedA dock;
    MainDockPanelDocking& panel = *dock.panel;
    ASSERT_NE(panel.autoHidePanel(), nullptr);
    auto* root = dynamic_cast<DockSplitter*>(panel.root());
    // A is taken out of the tree directly, without a call to the main panel, which still has the
    // tab and the open panel.
    root->replaceChild(dock.a, {});
    dock.a.reset();
    // Until the next idle pass the panel stays open without a component, so code that reads
    // component() has to expect null.
    EXPECT_EQ(panel.autoHidePanel()->component(), nullptr);

    // The idle pass does the tidying: it closes the empty panel, drops the dead tab group, hides
    // the strip and gives the docked area its space back.
    panel.idlePass(freshPointer(), nullptr);
    EXPECT_EQ(panel.autoHidePanel(), nullptr);
    EXPECT_EQ(dock.left().groupCount(), 0u);
    EXPECT_EQ(dock.left().shownWindowCount(), 0);
    EXPECT_FALSE(dock.left().IsShown());
    EXPECT_EQ(panel.outerPanel()->GetRect(), panel.availableRect());
}

TEST(MainDockPanelAutoHideReading, ReadingEmptiesTheStripsFirstAndAnAutoHiddenNodeJoinsItsEdgesStrip)
{
    docking_test::WindowArchiveScope archiveScope;
    std::string text;
    {
        DockingFrame source;
        source.a = source.docked(L"A");
        // With no target and an empty tree, A becomes the first node, which the document is then
        // placed against.
        source.panel->add(source.a, DockInside, nullptr);
        // A document on A's right is the centre once read back, so A's edge is the left one.
        auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(source.panel->innerPanel()));
        source.panel->add(document, DockRight, source.a.get());
        source.panel->layout();
        ASSERT_EQ(source.a->dockEdge(), DockLeft);
        source.panel->setAutoHide(source.a.get(), true, false);
        source.panel->closeAutoHidePanel(false);
        text = docking_test::writeLayout([&](kelm::Archive& archive) { source.panel->serialize(archive); });
    }
    ASSERT_NE(text.find("AutoHide"), std::string::npos) << text;

    // The reading frame starts with a pinned A of its own, whose tab and open panel have to go
    // when the text is read.
    PinnedA reading;
    ASSERT_TRUE(reading.left().contains(reading.a.get()));
    docking_test::LayoutReader reader(text);
    reading.panel->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty());
    // The test still holds the old A, so its absence cannot come from its destruction.
    EXPECT_FALSE(reading.left().contains(reading.a.get())) << "the strips were emptied before reading";

    auto* root = dynamic_cast<DockSplitter*>(reading.panel->root());
    ASSERT_NE(root, nullptr);
    DockedWindow* read = root->first() != nullptr ? root->first()->asDockedWindow() : nullptr;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->state(), AutoHide);
    EXPECT_TRUE(reading.left().contains(read));
    // A single group means that the node read from the text did not join a leftover entry of the
    // old one.
    EXPECT_EQ(reading.left().groupCount(), 1u);
    for (int edge : {DockTop, DockRight, DockBottom})
        EXPECT_EQ(reading.panel->strip(edge).groupCount(), 0u) << edge;
}

// A workspace file's extents beyond the stored range read as the defaults: the panel that
// opens from them adds them up, and an extent of 2147483647 overflowed there.
TEST(MainDockPanelAutoHideReading, ExtentsBeyondTheStoredRangeReadAsTheDefaults)
{
    docking_test::WindowArchiveScope archiveScope;
    std::string text;
    {
        DockingFrame source;
        source.a = source.docked(L"A");
        source.panel->add(source.a, DockInside, nullptr);
        auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(source.panel->innerPanel()));
        source.panel->add(document, DockRight, source.a.get());
        source.panel->layout();
        source.panel->setAutoHide(source.a.get(), true, false);
        source.panel->closeAutoHidePanel(false);
        text = docking_test::writeLayout([&](kelm::Archive& archive) { source.panel->serialize(archive); });
    }
    // Every number of the size records made hostile.
    for (const char* name : {"autohide", "min", "position", "size", "best"}) {
        // The leading space and the equals sign make the key match a whole attribute name, so it
        // does not hit the tail of a longer one.
        const std::string key = std::string(" ") + name + "=\"";
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const std::size_t end = text.find('"', at + key.size());
            // Replaces what stands between the quotes: size="120" becomes size="2147483647". The
            // search then goes on one character after the match, and the new digits cannot match a
            // key.
            text.replace(at + key.size(), end - at - key.size(), "2147483647");
        }
    }
    // Without this, a renamed attribute would leave the text unchanged and the range checks would
    // pass on ordinary numbers.
    ASSERT_NE(text.find("autohide=\"2147483647\""), std::string::npos) << text;

    DockingFrame reading;
    docking_test::LayoutReader reader(text);
    reading.panel->serialize(reader.archive);
    auto* root = dynamic_cast<DockSplitter*>(reading.panel->root());
    ASSERT_NE(root, nullptr);
    DockedWindow* read = root->first() != nullptr ? root->first()->asDockedWindow() : nullptr;
    ASSERT_NE(read, nullptr);
    for (const DockAxisInfo* axis : {&read->sizeInfo.horz, &read->sizeInfo.vert}) {
        for (const int value : {axis->autohide, axis->min, axis->position, axis->size, axis->best})
            EXPECT_LE(value, kelm::stored::MaxExtent);
    }
    // Opening is where the extents are added up, so the values read have to be small enough for
    // that sum and for the dock area.
    reading.panel->openAutoHidePanel(read, DockLeft, false);
    ASSERT_NE(reading.panel->autoHidePanel(), nullptr);
    EXPECT_LE(reading.panel->autoHidePanel()->GetSize().x, reading.panel->availableRect().width);
    reading.panel->closeAutoHidePanel(false);
}

TEST(MainDockPanelScreenshots, AnAutoHidePanelOpenOnTheLeftOverThreeDockedWindowsWithStripsOnThreeEdges)
{
    // The colours the user settings give, so the picture shows captions and sashes as a user sees them.
    const docking_test::ThemeScope theme(false);
    DockingFrame dock(wxSize(900, 600));
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    auto left = dock.docked(L"Left tool");
    auto bottom = dock.docked(L"Bottom tool");
    auto right = dock.docked(L"Right tool");
    panel.add(bottom, DockBottom, &panel);
    panel.add(left, DockLeft, dock.a.get());
    panel.add(right, DockRight, dock.c.get());
    panel.layout();
    // Each of these pins opens a panel that replaces the one before, so the last is closed and the
    // left one opened explicitly for the picture.
    for (const auto& node : {bottom, right, left})
        panel.setAutoHide(node.get(), true, false);
    panel.closeAutoHidePanel(false);
    panel.openAutoHidePanel(left.get(), DockLeft, false);
    for (int edge : {DockLeft, DockRight, DockBottom})
        EXPECT_TRUE(panel.strip(edge).IsShown()) << edge;
    EXPECT_TRUE(panel.isAutoHideOpenFor(left.get()));
    for (DockedWindow* node : {dock.a.get(), dock.b.get(), dock.c.get()})
        EXPECT_EQ(node->state(), Docked);
    // Lets outstanding layout and paint events run before the picture is taken.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(dock.frame, "mainpanel-autohide");
}
