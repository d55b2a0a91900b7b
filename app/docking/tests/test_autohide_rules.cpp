// Auto-hide on the main dock panel: pinning to the strip of a window's edge and back, the panel
// sliding out over the docked area without moving it, its sash and remembered extent, the strip
// tabs under the mouse, the idle pass, the close timer and presses through the application's
// event hook, and the panel's lifetime against destroyed nodes, reading and destruction.
#include "docked/docking_dockedwindowpanel.h"
#include "drag/docking_dragframe.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "main/docking_autohidepanel.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_droptracker.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace docking;
namespace wxk = kelm::gui::wx;
using docking_test::DockingFrame;
using DockedPtr = kelm::RefCountedGuardedPtr<DockedWindow>;

namespace {

// (D|(A|(B/C))) with C the centre: D and A belong to the left strip, B to the top one.
DockedPtr dockFourLeftTwice(DockingFrame& f)
{
    // D is added against the panel itself and so lies outside A at the left. D and A then share
    // one strip, which the tests with two tab groups need.
    f.dockThree();
    auto d = f.docked(L"D");
    f.panel->add(d, DockLeft, f.panel);
    f.panel->layout();
    return d;
}

// The tree A | (B / C) with D at the panel's right and E at its bottom: one node per edge.
struct OnePerEdge
{
    DockedPtr d;
    DockedPtr e;

    // Both nodes are added against the panel itself, so they lie outside A, B and C and leave the
    // edges of A and B as they were.
    explicit OnePerEdge(DockingFrame& f)
    {
        f.dockThree();
        d = f.docked(L"D");
        e = f.docked(L"E");
        f.panel->add(d, DockRight, f.panel);
        f.panel->add(e, DockBottom, f.panel);
        f.panel->layout();
    }

    // A (left), B (top), D (right) or E (bottom) by its name.
    DockedWindow& node(DockingFrame& f, const std::string& name) const
    {
        // A name other than A, B or D falls through to E, so a mistyped name would quietly test
        // the bottom edge.
        return *(name == "A" ? f.a : name == "B" ? f.b : name == "D" ? d : e);
    }
};

wxRect screenRect(DockedWindow& window)
{
    // Screen coordinates stay comparable when the inner panel shifts or the frame panel changes
    // its parent, which positions relative to a parent would not.
    return window.framePanel()->GetScreenRect();
}

wxPoint centre(const wxRect& rect)
{
    // The halves round down: a width of 5 at x 10 gives 12. An empty rectangle gives its own
    // corner.
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The extent across its edge: the width at the left and right, the height at the top and bottom.
int across(int edge, const wxSize& size)
{
    return edge == DockTop || edge == DockBottom ? size.y : size.x;
}

// The same choice for a position: y at the top and bottom, x at the sides.
int across(int edge, const wxPoint& point)
{
    return edge == DockTop || edge == DockBottom ? point.y : point.x;
}

// The group of window on strip, found through the hit test of its first tab.
std::size_t groupOf(DockAutoHideStrip& strip, DockedWindow& window)
{
    // Asks the strip which node lies under a tab, so callers need not know the order in which
    // groups were pinned. Empty rectangles belong to hidden windows and are skipped, so a group
    // whose first window is hidden is found through a later tab.
    for (std::size_t i = 0; i < strip.groupCount(); ++i) {
        for (const wxRect& tab : strip.tabRects(i)) {
            if (!tab.IsEmpty() && strip.componentAtScreenPoint(strip.ClientToScreen(centre(tab))) == &window)
                return i;
        }
    }
    // Marks the test as failed but lets it go on, and the 0 is there just so that the caller gets
    // an index.
    ADD_FAILURE() << "no group";
    return 0;
}

// The centre of a tab in the strip's client coordinates.
wxPoint tabCentre(DockAutoHideStrip& strip, std::size_t group, std::size_t entry = 0)
{
    const std::vector<wxRect>& rects = strip.tabRects(group);
    // EXPECT does not leave the function, so the return below checks the index again before it
    // uses it.
    EXPECT_LT(entry, rects.size());
    return entry < rects.size() ? centre(rects[entry]) : wxPoint();
}

void sendMouse(wxWindow& window, wxEventType type, const wxPoint& clientPoint = wxPoint())
{
    wxMouseEvent event(type);
    // The window has to be set as the event's object, since the application's hook works out from
    // it whether a press fell inside the open panel.
    event.SetEventObject(&window);
    event.SetPosition(clientPoint);
    window.GetEventHandler()->ProcessEvent(event);
}

// Fires a timer as the toolkit would: its event goes to the timer's owner.
void fire(wxTimer& timer)
{
    // Works on a stopped timer too. The hover tests rely on that to deliver an event after the
    // pointer has left, when the handler itself has to find nothing to show.
    wxTimerEvent event(timer);
    timer.GetOwner()->ProcessEvent(event);
}

// Pins node to its strip and closes the panel the pin opened.
void pinClosed(DockingFrame& f, DockedWindow& node)
{
    // A failing ASSERT returns from this helper alone, so the calling test carries on with
    // whatever state was reached.
    ASSERT_TRUE(f.panel->setAutoHide(&node, true, true));
    f.panel->closeAutoHidePanel(false);
    ASSERT_EQ(f.panel->autoHidePanel(), nullptr);
}

bool sizesNonNegative(const wxWindow& window)
{
    const wxSize size = window.GetSize();
    return size.x >= 0 && size.y >= 0;
}

// A point the idle pass has not seen: the pass ignores a pointer that did not move.
wxPoint unseen(wxPoint point)
{
    // Steps through the offsets 1, 2, 0 in y, so two calls in a row give different points for the
    // same base, which repeats after three calls.
    static int round = 0;
    return point + wxPoint(0, ++round % 3);
}

} // namespace

// --- Pinning ---

TEST(AutoHideRulesPin, PinningPutsTheNodeOnItsEdgesStripAndShowsItThereAtItsDockedSize)
{
    struct Case
    {
        const char* node;
        int edge;
    } cases[] = {{"B", DockTop}, {"A", DockLeft}, {"D", DockRight}, {"E", DockBottom}};
    // A new frame for each node, so exactly one strip may hold something and be shown.
    for (const Case& c : cases) {
        DockingFrame f;
        const OnePerEdge edges(f);
        DockedWindow& node = edges.node(f, c.node);
        // The edge follows from where the node lies relative to the centre. If the tree were built
        // differently, the strip checks below would say nothing.
        ASSERT_EQ(node.dockEdge(), c.edge) << c.node;
        // Read before the pin, because this is the size that the panel is expected to take over.
        const wxSize docked(node.sizeInfo.horz.size, node.sizeInfo.vert.size);

        EXPECT_TRUE(f.panel->setAutoHide(&node, true, true)) << c.node;
        EXPECT_EQ(node.state(), AutoHide) << c.node;
        // Compares all four strips with the expected edge, so a node listed on two strips or an
        // empty strip left visible is caught as well.
        for (int edge : {DockTop, DockLeft, DockRight, DockBottom}) {
            EXPECT_EQ(f.panel->strip(edge).contains(&node), edge == c.edge) << c.node << " strip " << edge;
            EXPECT_EQ(f.panel->strip(edge).IsShown(), edge == c.edge) << c.node << " strip " << edge;
        }
        EXPECT_TRUE(f.panel->stripsHold(&node)) << c.node;

        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.node;
        EXPECT_EQ(panel->component(), &node) << c.node;
        EXPECT_EQ(panel->edge(), c.edge) << c.node;
        EXPECT_EQ(panel->animation(), DockAutoHidePanel::NotAnimating) << c.node << ": opened without sliding";
        EXPECT_TRUE(panel->IsShown()) << c.node;
        EXPECT_TRUE(f.panel->isAutoHideOpenFor(&node)) << c.node;
        // Asks for a descendant, so the check does not depend on the frame panel being a direct
        // child of the content.
        EXPECT_TRUE(panel->content()->IsDescendant(node.framePanel())) << c.node;
        // The comparison is limited to the size across the edge, as the panel fills the dock area
        // along it: a panel at the left keeps its docked width but not its docked height.
        EXPECT_EQ(across(c.edge, panel->content()->GetSize()), across(c.edge, docked))
            << c.node << ": the docked size is the size shown from the strip";
        EXPECT_EQ(across(c.edge, wxSize(node.sizeInfo.horz.autohide, node.sizeInfo.vert.autohide)),
                  across(c.edge, docked))
            << c.node;
    }
}

// With A, B, D and E pinned, all four strips are shown and C is the one docked window left, so C
// shows how much room the strips leave.
TEST(AutoHideRulesPin, TheStripsFrameTheDockAreaOnEveryEdge)
{
    DockingFrame f;
    const OnePerEdge edges(f);
    for (DockedWindow* node : {f.a.get(), f.b.get(), edges.d.get(), edges.e.get()})
        pinClosed(f, *node);
    const wxRect client(wxPoint(0, 0), f.panel->GetClientSize());
    const wxRect left = f.panel->strip(DockLeft).GetRect();
    const wxRect top = f.panel->strip(DockTop).GetRect();
    const wxRect right = f.panel->strip(DockRight).GetRect();
    const wxRect bottom = f.panel->strip(DockBottom).GetRect();
    // Measured on the left strip and expected of all four.
    const int thickness = wxk::gridHeaderHeight(&f.panel->strip(DockLeft));

    // With a client area of 800 by 600 and a thickness of 20, the left strip is 20 by 600 at the
    // origin, the top one 760 by 20 at x 20, the bottom one starts at y 580, and the dock area is
    // 760 by 560 at 20, 20.
    EXPECT_EQ(left, wxRect(0, 0, thickness, client.height)) << "full height at the left";
    EXPECT_EQ(right, wxRect(client.width - thickness, 0, thickness, client.height));
    EXPECT_EQ(top, wxRect(thickness, 0, client.width - 2 * thickness, thickness)) << "between the side strips";
    EXPECT_EQ(bottom, wxRect(thickness, client.height - thickness, client.width - 2 * thickness, thickness));
    EXPECT_EQ(f.panel->availableRect(),
              wxRect(thickness, thickness, client.width - 2 * thickness, client.height - 2 * thickness));
    EXPECT_EQ(f.panel->outerPanel()->GetRect(), f.panel->availableRect());
    EXPECT_EQ(screenRect(*f.c), f.panel->availableScreenRect()) << "the one docked window left fills the dock area";
}

// Unpinning comes in two forms. With the last argument true the node is docked again. With false
// it leaves its strip and loses its panel but keeps the AutoHide state.
TEST(AutoHideRulesPin, UnpinningReturnsTheNodeToItsPlaceInTheTree)
{
    struct Case
    {
        bool redock;
        DockState state;
    } cases[] = {{true, Docked}, {false, AutoHide}};
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        // Parent and place are noted before the pin to show that the tree does not change while
        // the node is on a strip.
        DockComponent* parent = f.b->parent();
        const wxRect before = screenRect(*f.b);
        ASSERT_TRUE(f.panel->setAutoHide(f.b.get(), true, true));
        ASSERT_NE(f.panel->autoHidePanel(), nullptr);

        EXPECT_TRUE(f.panel->setAutoHide(f.b.get(), false, c.redock)) << c.redock;
        EXPECT_EQ(f.b->state(), c.state) << c.redock;
        EXPECT_EQ(f.b->parent(), parent) << c.redock << ": it never left the tree";
        // B lies above C, so it is the first child of their splitter.
        EXPECT_EQ(parent->childIndex(f.b.get()), 0) << c.redock;
        EXPECT_FALSE(f.panel->stripsHold(f.b.get())) << c.redock;
        EXPECT_FALSE(f.panel->strip(DockTop).IsShown()) << c.redock;
        EXPECT_EQ(f.panel->autoHidePanel(), nullptr) << c.redock;
        EXPECT_EQ(f.b->framePanel()->GetParent(), f.panel->innerPanel()) << c.redock << ": back in the host window";
        EXPECT_EQ(f.panel->outerPanel()->GetRect(), f.panel->availableRect()) << c.redock;
        // Position and size are compared just for the docked form, as the other one leaves the
        // node in the AutoHide state.
        if (c.redock) {
            // The split is shared out again after the strip went: a pixel of rounding aside,
            // the same place.
            EXPECT_TRUE(f.b->framePanel()->IsShown());
            const wxRect after = screenRect(*f.b);
            EXPECT_EQ(after.GetPosition(), before.GetPosition());
            EXPECT_NEAR(after.width, before.width, 1);
            EXPECT_NEAR(after.height, before.height, 1);
        }
    }
}

// The edge is worked out from the centre, so without a centre there is no strip to go to.
TEST(AutoHideRulesPin, ANodeWithoutEdgeOnlyRemembersItsExtents)
{
    DockingFrame f;
    f.dockThree();
    f.panel->setCentre(nullptr);
    ASSERT_EQ(f.a->dockEdge(), 0) << "no centre, no edge";
    // The call still answers true. It copies both docked sizes into the remembered extents and
    // leaves state, strips and panel alone, so the result alone does not tell that a node was
    // pinned.
    EXPECT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    EXPECT_EQ(f.a->sizeInfo.horz.autohide, f.a->sizeInfo.horz.size);
    EXPECT_EQ(f.a->sizeInfo.vert.autohide, f.a->sizeInfo.vert.size);
    EXPECT_EQ(f.a->state(), Docked);
    EXPECT_FALSE(f.panel->stripsHold(f.a.get()));
    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);
}

// --- The panel over the docked area ---

TEST(AutoHideRulesPanel, TheOpenPanelClipsTheDockedAreaWithoutMovingIt)
{
    struct Case
    {
        int edge;
        wxPoint outerShift;   // in units of the panel's extent
        // In the same units, relative to the outer panel. At the top and left it is the opposite
        // of outerShift, so the two add up to nothing on screen.
        wxPoint innerAt;
    } cases[] = {
        {DockTop, {0, 1}, {0, -1}},
        {DockLeft, {1, 0}, {-1, 0}},
        {DockRight, {0, 0}, {0, 0}},
        {DockBottom, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        pinClosed(f, *f.a);
        const wxRect area = f.panel->availableRect();
        ASSERT_EQ(f.panel->outerPanel()->GetRect(), area);
        const wxRect cBefore = screenRect(*f.c);

        // A is pinned to the left strip but shown at each of the four edges in turn: the edge is
        // an argument of the call and is not taken from the strip.
        f.panel->openAutoHidePanel(f.a.get(), c.edge, false);
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.edge;
        const wxRect placed = panel->GetRect();
        // Everything below is measured in this extent. With 150 at the left, the outer panel
        // starts 150 further right and the inner one at -150. At the right both origins stay, and
        // the outer panel just gets 150 narrower.
        const int extent = across(c.edge, placed.GetSize());
        EXPECT_GE(extent, 100) << c.edge;
        const bool horizontal = c.edge == DockTop || c.edge == DockBottom;
        const wxRect outer = f.panel->outerPanel()->GetRect();
        EXPECT_EQ(outer.GetPosition(), area.GetPosition() + c.outerShift * extent) << c.edge;
        EXPECT_EQ(outer.GetSize(), area.GetSize() - (horizontal ? wxSize(0, extent) : wxSize(extent, 0))) << c.edge;
        EXPECT_EQ(f.panel->innerPanel()->GetRect(), wxRect(c.innerAt * extent, area.GetSize())) << c.edge;
        EXPECT_EQ(screenRect(*f.c), cBefore) << c.edge << ": nothing in the docked area moves on screen";

        // The panel lies on its edge of the dock area, which the clipped docked area leaves.
        EXPECT_TRUE(area.Contains(placed)) << c.edge;
        // Together with the size check above, these lines show that panel and docked area fill the
        // dock area with neither an overlap nor a gap.
        EXPECT_FALSE(outer.Intersects(placed)) << c.edge;
        EXPECT_TRUE(outer.Union(placed) == area) << c.edge;
    }
}

// Covers both answers to a call while a panel is open: the same node keeps its window, and another
// node gets a new one.
TEST(AutoHideRulesPanel, OpeningAnotherNodeReplacesThePanelAtOnceAndTheSameOneKeepsIt)
{
    DockingFrame f;
    const DockedPtr d = dockFourLeftTwice(f);
    pinClosed(f, *d);
    pinClosed(f, *f.a);
    f.panel->openAutoHidePanel(d.get(), DockLeft, false);
    // A weak reference turns null when the window is destroyed. Comparing addresses would not do,
    // as a new panel may be given the memory of the old one.
    const wxWeakRef<DockAutoHidePanel> first(f.panel->autoHidePanel());
    ASSERT_TRUE(first);

    // A slide is asked for, but for the node already shown the call neither slides nor rebuilds.
    // It arms the close timer instead.
    f.panel->openAutoHidePanel(d.get(), DockLeft, true);
    EXPECT_EQ(f.panel->autoHidePanel(), first.get()) << "the same node keeps its panel";
    EXPECT_EQ(first->animation(), DockAutoHidePanel::NotAnimating);
    EXPECT_TRUE(f.panel->closeTimer().IsRunning()) << "armed to close";

    // The slide is not used here either, and the old panel goes before the new one is in place, so
    // the two do not share the dock area.
    f.panel->openAutoHidePanel(f.a.get(), DockLeft, true);
    EXPECT_FALSE(first) << "destroyed at once, not slid out";
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(f.panel->autoHidePanel()->component(), f.a.get());
    EXPECT_EQ(d->framePanel()->GetParent(), f.panel->innerPanel()) << "D's frame panel went home";
    EXPECT_FALSE(d->framePanel()->IsShown());
    // The timer was armed for D's panel. Left running, it would close A's panel soon after it
    // opened.
    EXPECT_FALSE(f.panel->closeTimer().IsRunning());
}

// Follows one panel from nothing to full width and back. The docked area is clipped once the slide
// in has ended and gets its space back when the panel goes.
TEST(AutoHideRulesPanel, SlidingInAndOutTakesOneTickEach)
{
    DockingFrame f;
    f.dockThree();
    pinClosed(f, *f.a);
    const wxRect area = f.panel->availableRect();

    f.panel->openAutoHidePanel(f.a.get(), DockLeft, true);
    DockAutoHidePanel* panel = f.panel->autoHidePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->animation(), DockAutoHidePanel::Opening);
    EXPECT_TRUE(panel->timer().IsRunning());
    EXPECT_EQ(panel->timer().GetInterval(), DockAutoHidePanel::TickMs);
    // The slide timer repeats, unlike the one-shot hover and close timers, so whatever ends the
    // slide has to stop it.
    EXPECT_FALSE(panel->timer().IsOneShot());
    EXPECT_EQ(panel->GetSize().x, 0) << "nothing out yet";
    // While the panel is zero wide, the docked area keeps its whole rectangle.
    EXPECT_EQ(f.panel->outerPanel()->GetRect(), area);

    fire(panel->timer());
    EXPECT_EQ(panel->animation(), DockAutoHidePanel::NotAnimating);
    EXPECT_FALSE(panel->timer().IsRunning());
    const int width = panel->GetSize().x;
    EXPECT_GE(width, 100);
    EXPECT_EQ(f.panel->outerPanel()->GetRect().x, area.x + width);

    f.panel->closeAutoHidePanel(true);
    // A close with a slide leaves the panel registered until the tick, so callers that need it
    // gone at once have to pass false.
    ASSERT_EQ(f.panel->autoHidePanel(), panel) << "still there while it slides";
    EXPECT_EQ(panel->animation(), DockAutoHidePanel::Closing);
    EXPECT_TRUE(panel->timer().IsRunning());
    // The panel is gone after this event, so the checks that follow ask the main panel and not the
    // old pointer.
    fire(panel->timer());
    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(f.panel->outerPanel()->GetRect(), area);
    EXPECT_EQ(f.a->framePanel()->GetParent(), f.panel->innerPanel());
}

// Moves the sash both outward and inward across the four edges, then closes and reopens to see
// that the node and not the panel holds the extent.
TEST(AutoHideRulesPanel, TheSashSetsTheExtentTheNodeRemembers)
{
    struct Case
    {
        const char* node;
        int edge;
        int move;   // across the edge, toward the dock area's middle when positive
    } cases[] = {
        {"B", DockTop, 40}, {"A", DockLeft, -60}, {"D", DockRight, 50}, {"E", DockBottom, -30},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        const OnePerEdge edges(f);
        DockedWindow& node = edges.node(f, c.node);
        ASSERT_TRUE(f.panel->setAutoHide(&node, true, true));
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr);
        const wxPoint sash = panel->sash()->GetScreenPosition();
        // At the right and bottom the sash lies on the left or upper side of the panel, so toward
        // the middle means a smaller coordinate. D with 50 moves its sash 50 to the left and
        // grows, and E with -30 moves it 30 down and shrinks.
        const int sign = c.edge == DockRight || c.edge == DockBottom ? -1 : 1;
        const wxPoint step = c.edge == DockTop || c.edge == DockBottom ? wxPoint(0, sign * c.move)
                                                                       : wxPoint(sign * c.move, 0);
        const wxPoint to = panel->limitSashPosition(sash + step);
        // If the limit changed the point, the checks below would measure the limit and not the
        // move.
        ASSERT_EQ(to, sash + step) << c.node << ": well inside the limits";

        panel->sashMoved(to);
        EXPECT_EQ(across(c.edge, panel->sash()->GetScreenPosition()), across(c.edge, to))
            << c.node << ": the sash stays where it was let go";
        // The content is what remains of the panel without sash and gap, and that is the value the
        // node has to store.
        const int content = across(c.edge, panel->content()->GetSize());
        const int remembered = across(c.edge, wxSize(node.sizeInfo.horz.autohide, node.sizeInfo.vert.autohide));
        EXPECT_EQ(remembered, content) << c.node;
        // Copied, because closing destroys the panel it is read from.
        const wxSize size = panel->GetSize();

        f.panel->closeAutoHidePanel(false);
        f.panel->openAutoHidePanel(&node, c.edge, false);
        ASSERT_NE(f.panel->autoHidePanel(), nullptr);
        EXPECT_EQ(f.panel->autoHidePanel()->GetSize(), size) << c.node << ": opened again at the extent set";
    }
}

// The limits count from the dock area and not from the main panel, so the strip's thickness has to
// be part of the sum.
TEST(AutoHideRulesPanel, TheSashStopsShortOfBothEndsOfTheDockArea)
{
    DockingFrame f;
    f.dockThree();
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    DockAutoHidePanel* panel = f.panel->autoHidePanel();
    ASSERT_NE(panel, nullptr);
    const wxRect area = f.panel->availableScreenRect();
    // Without a strip in front, both origins would be the same and a limit counted from the wrong
    // one would go unnoticed.
    ASSERT_GT(area.x, f.panel->GetScreenPosition().x) << "the strip lies before the dock area";

    EXPECT_EQ(panel->limitSashPosition({area.x + 20, 333}), wxPoint(area.x + 106, 333));
    // GetRight() is the last column inside, x + width - 1, and 106 less gives width - 107. In an
    // area 700 wide the sash may thus stand from 106 to 593.
    EXPECT_EQ(panel->limitSashPosition({area.GetRight() + 50, 7}), wxPoint(area.x + area.width - 107, 7));
    // Even when let go at the nearest place the limit allows, the sash leaves at least 100 pixels
    // for the content.
    panel->sashMoved(panel->limitSashPosition({area.x + 20, 333}));
    EXPECT_EQ(panel->sash()->GetScreenPosition().x, area.x + 106);
    EXPECT_GE(f.a->sizeInfo.horz.autohide, 100);
}

TEST(AutoHideRulesPanel, TheRememberedExtentNeverDropsBelowAHundred)
{
    DockingFrame f;
    f.dockThree();
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    DockAutoHidePanel* panel = f.panel->autoHidePanel();
    ASSERT_NE(panel, nullptr);
    // Sizes the panel directly and so goes past the sash limits. Resizing alone is enough to store
    // an extent, which is why the lower bound has to hold there too.
    panel->SetSize(wxSize(40, panel->GetSize().y));
    EXPECT_EQ(f.a->sizeInfo.horz.autohide, 100);
    EXPECT_GE(f.a->sizeInfo.vert.autohide, 100);
}

// The first two rows are short of room because of the frame, the third because of a minimum of
// 5000 in a frame 300 wide.
TEST(AutoHideRulesPanel, DegenerateSizesNeverGiveNegativeWindows)
{
    struct Case
    {
        wxSize client;
        int minWidth;
    } cases[] = {{{60, 40}, 0}, {{8, 6}, 0}, {{300, 200}, 5000}};
    for (const Case& c : cases) {
        DockingFrame f(c.client);
        f.dockThree();
        // Has to be set before the pin, since the pin lays the panel out.
        f.a->sizeInfo.horz.min = c.minWidth;
        EXPECT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.client.x;
        const std::vector<const wxWindow*> windows = {panel, panel->content(), panel->sash(), f.panel->outerPanel(),
                                                      f.panel->innerPanel()};
        for (const wxWindow* window : windows)
            EXPECT_TRUE(sizesNonNegative(*window)) << c.client.x << " " << window->GetName();
        const wxRect area = f.panel->availableRect();
        // The room available wins over the minimum: the panel is no wider than the dock area. The
        // max turns a negative area width into a demand for a width of 0.
        EXPECT_LE(panel->GetSize().x, std::max(area.width, 0)) << c.client.x;
        EXPECT_LE(f.panel->outerPanel()->GetRect().GetRight(), area.GetRight() + 1) << c.client.x;
    }
}

// --- Strip tabs under the mouse ---

TEST(AutoHideRulesStrip, HoverPressAndLeaveOnATab)
{
    // The steps of a row run in order on one strip, so the result of a row depends on what the
    // earlier steps left hovered.
    enum Action
    {
        Motion,
        Leave,
        Press,
        // Delivers the timer's event whether or not the timer runs. After Leave it has been
        // stopped, so the handler itself must cope with no tab being hovered.
        HoverTimer,
        MotionOffTabs,
    };
    struct Case
    {
        std::vector<Action> actions;
        bool shown;
        bool sliding;
        const char* what;
    } cases[] = {
        {{Motion}, false, false, "resting is not enough before the timer"},
        {{Motion, HoverTimer}, true, true, "the hover timer shows it, sliding in"},
        {{Motion, Leave, HoverTimer}, false, false, "leaving first shows nothing"},
        {{MotionOffTabs, HoverTimer}, false, false, "no tab under the pointer"},
        {{Motion, MotionOffTabs, HoverTimer}, false, false, "moved off the tab"},
        {{Press}, true, true, "a press shows it at once"},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        pinClosed(f, *f.a);
        DockAutoHideStrip& strip = f.panel->strip(DockLeft);
        const wxPoint tab = tabCentre(strip, 0);
        // Same column as the tab but two pixels above the strip's lower end. The line below makes
        // sure that the tab does not reach that far.
        const wxPoint offTabs(tab.x, strip.GetClientSize().y - 2);
        ASSERT_FALSE(strip.tabRects(0)[0].Contains(offTabs));
        for (Action action : c.actions) {
            switch (action) {
            case Motion:
                sendMouse(strip, wxEVT_MOTION, tab);
                EXPECT_TRUE(strip.hoverTimer().IsRunning()) << c.what;
                EXPECT_TRUE(strip.hoverTimer().IsOneShot()) << c.what;
                EXPECT_EQ(strip.hoverTimer().GetInterval(), DockAutoHideStrip::HoverDelayMs) << c.what;
                EXPECT_EQ(strip.hovered(), f.a->activeWindowInfo()) << c.what;
                break;
            case MotionOffTabs:
                sendMouse(strip, wxEVT_MOTION, offTabs);
                // Losing the tab clears the hovered window, and that alone keeps a later timer
                // event from opening a panel.
                EXPECT_FALSE(strip.hovered()) << c.what;
                break;
            case Leave:
                sendMouse(strip, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
                EXPECT_FALSE(strip.hoverTimer().IsRunning()) << c.what;
                EXPECT_FALSE(strip.hovered()) << c.what;
                break;
            // A press needs no motion before it and does not go through the hover timer.
            case Press:
                sendMouse(strip, wxEVT_LEFT_DOWN, tab);
                break;
            case HoverTimer:
                fire(strip.hoverTimer());
                break;
            }
        }
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        EXPECT_EQ(panel != nullptr, c.shown) << c.what;
        if (panel != nullptr) {
            EXPECT_EQ(panel->component(), f.a.get()) << c.what;
            EXPECT_EQ(panel->edge(), DockLeft) << c.what;
            EXPECT_EQ(panel->animation() == DockAutoHidePanel::Opening, c.sliding) << c.what;
            // Firing does not stop the timer by itself, so this also holds the strip to stopping
            // it once the panel is shown.
            EXPECT_FALSE(strip.hoverTimer().IsRunning()) << c.what;
        }
    }
}

TEST(AutoHideRulesStrip, EveryStripShowsItsTabOnItsOwnEdge)
{
    DockingFrame f;
    const OnePerEdge edges(f);
    const struct
    {
        DockedWindow* node;
        int edge;
    } cases[] = {{f.b.get(), DockTop}, {f.a.get(), DockLeft}, {edges.d.get(), DockRight}, {edges.e.get(), DockBottom}};
    // All four are pinned before the first one is looked at, because a further strip changes the
    // size of the others: the top and bottom ones fit between the side strips.
    for (const auto& c : cases)
        pinClosed(f, *c.node);
    for (const auto& c : cases) {
        DockAutoHideStrip& strip = f.panel->strip(c.edge);
        ASSERT_EQ(strip.groupCount(), 1u) << c.edge;
        const wxRect tab = strip.tabRects(0).at(0);
        EXPECT_TRUE(wxRect(wxPoint(0, 0), strip.GetClientSize()).Contains(tab)) << c.edge;
        const bool horizontal = c.edge == DockTop || c.edge == DockBottom;
        const wxSize client = strip.GetClientSize();
        // Takes the side that runs across the strip, the height at the top and bottom and the
        // width at the sides.
        EXPECT_EQ(horizontal ? tab.height : tab.width, horizontal ? client.y : client.x)
            << c.edge << ": a tab takes the strip's whole thickness";
        EXPECT_EQ(strip.componentAtScreenPoint(strip.ClientToScreen(centre(tab))), c.node) << c.edge;

        sendMouse(strip, wxEVT_MOTION, centre(tab));
        fire(strip.hoverTimer());
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.edge;
        EXPECT_EQ(panel->component(), c.node) << c.edge;
        EXPECT_EQ(panel->edge(), c.edge) << c.edge;
        // Ends the hover and closes the panel, so the next strip starts with nothing open and has
        // to show its own node.
        sendMouse(strip, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
        f.panel->closeAutoHidePanel(false);
    }
}

// Works with the real keyboard focus, so it needs the event loop: a focus change may arrive some
// time after the call that asked for it.
TEST(AutoHideRulesStrip, OnlyAPressedTabsWindowTakesTheFocus)
{
    for (const bool press : {false, true}) {
        DockingFrame f;
        f.dockThree();
        pinClosed(f, *f.a);
        // The frame has to be the active one, or FindFocus() would not report a window in it.
        f.frame->Raise();
        wxWindow* before = f.c->activeWindowInfo()->targetWindow();
        // The focus starts in C's window, outside the panel, so both a change and the lack of one
        // can be seen.
        f.c->activeWindowInfo()->setFocus();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == before; },
                                                   std::chrono::milliseconds(2000)));
        DockAutoHideStrip& strip = f.panel->strip(DockLeft);
        if (press) {
            sendMouse(strip, wxEVT_LEFT_DOWN, tabCentre(strip, 0));
        } else {
            sendMouse(strip, wxEVT_MOTION, tabCentre(strip, 0));
            fire(strip.hoverTimer());
        }
        ASSERT_NE(f.panel->autoHidePanel(), nullptr) << press;
        wxWindow* want = press ? f.a->activeWindowInfo()->targetWindow() : before;
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == want; },
                                                   std::chrono::milliseconds(2000)))
            << (press ? "a press focuses the shown window" : "resting shows it and leaves the focus");
        // In the hover round the wait above ends at once, since the focus is where it was. Running
        // the pending events and asking again catches a change that comes late.
        testsupport::runPendingEvents();
        EXPECT_EQ(wxWindow::FindFocus(), want) << press;
    }
}

// Whether the new panel slides depends on the edge of the one already open: on the same edge it is
// replaced in place, and with none open or one on another edge it slides in.
TEST(AutoHideRulesStrip, ShowingATabOfTheOpenEdgeReplacesThePanelWithoutSliding)
{
    enum Open
    {
        NoPanel,
        SameEdge,
        OtherEdge,
    };
    struct Case
    {
        Open open;
        bool press;
        bool sliding;
        const char* what;
    } cases[] = {
        {NoPanel, false, true, "nothing open: slides in"},
        {SameEdge, false, false, "A open on the left: D replaces it at once"},
        {SameEdge, true, false, "the same through a press"},
        {OtherEdge, false, true, "B open at the top: D slides in on the left"},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        const DockedPtr d = dockFourLeftTwice(f);
        pinClosed(f, *d);
        pinClosed(f, *f.a);
        // Each row pins the same three nodes, so the strips look alike and the rows differ just in
        // which panel is open and in how the tab is used.
        pinClosed(f, *f.b);
        if (c.open == SameEdge)
            f.panel->openAutoHidePanel(f.a.get(), DockLeft, false);
        else if (c.open == OtherEdge)
            f.panel->openAutoHidePanel(f.b.get(), DockTop, false);

        DockAutoHideStrip& strip = f.panel->strip(DockLeft);
        // D and A share the strip, so the group is looked up and not assumed from the order of the
        // pins.
        const wxPoint tab = tabCentre(strip, groupOf(strip, *d));
        if (c.press) {
            sendMouse(strip, wxEVT_LEFT_DOWN, tab);
        } else {
            sendMouse(strip, wxEVT_MOTION, tab);
            fire(strip.hoverTimer());
        }
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.what;
        EXPECT_EQ(panel->component(), d.get()) << c.what;
        EXPECT_EQ(panel->edge(), DockLeft) << c.what;
        EXPECT_EQ(panel->animation() == DockAutoHidePanel::Opening, c.sliding) << c.what;
        // Whichever node was shown before, its frame panel must be hidden again once D is shown.
        EXPECT_FALSE(f.a->framePanel()->IsShown()) << c.what;
        EXPECT_FALSE(f.b->framePanel()->IsShown()) << c.what;
    }
}

// The panel of the hovered tab is open after the first motion and the timer event, so one more
// motion on that tab has nothing left to ask for.
TEST(AutoHideRulesStrip, MovingOverTheShownTabDoesNotArmTheHoverAgain)
{
    DockingFrame f;
    const DockedPtr d = dockFourLeftTwice(f);
    pinClosed(f, *d);
    pinClosed(f, *f.a);
    DockAutoHideStrip& strip = f.panel->strip(DockLeft);
    const wxPoint aTab = tabCentre(strip, groupOf(strip, *f.a));
    sendMouse(strip, wxEVT_MOTION, aTab);
    fire(strip.hoverTimer());
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);

    // One pixel further down is still the same tab.
    sendMouse(strip, wxEVT_MOTION, aTab + wxPoint(0, 1));
    EXPECT_FALSE(strip.hoverTimer().IsRunning()) << "its panel is open already";
    sendMouse(strip, wxEVT_MOTION, tabCentre(strip, groupOf(strip, *d)));
    EXPECT_TRUE(strip.hoverTimer().IsRunning()) << "another tab";
}

// If the hidden window had no rectangle, X3's tab would be the second and would be taken for X2,
// the second in the list. The empty rectangle in between keeps X3 third in both.
TEST(AutoHideRulesStrip, AHiddenWindowKeepsItsPlaceAmongTheTabs)
{
    DockingFrame f;
    f.dockThree();
    // X holds three windows, the middle one hidden, and sits at the left edge.
    const DockedPtr x = f.docked(L"X1");
    using Info = DockedWindowInfo;
    const auto window = [&](const wchar_t* title) {
        return kelm::RCPtr<Info>(new Info(new docking_test::TestPanel(f.panel->innerPanel()), title, {}, 0, {-1, -1}));
    };
    const kelm::RCPtr<Info> second = window(L"X2");
    const kelm::RCPtr<Info> third = window(L"X3");
    x->addWindow(second);
    x->addWindow(third);
    // Hidden before the node joins the tree, so the strip's first layout already has to leave the
    // gap.
    x->windowList().hide(second);
    f.panel->add(x, DockLeft, f.panel);
    f.panel->layout();
    pinClosed(f, *x);

    DockAutoHideStrip& strip = f.panel->strip(DockLeft);
    ASSERT_EQ(strip.groupCount(), 1u);
    EXPECT_EQ(strip.shownWindowCount(), 2);
    // Copied, since the windows are hidden and the strip laid out again further down.
    const std::vector<wxRect> rects = strip.tabRects(0);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FALSE(rects[0].IsEmpty());
    EXPECT_TRUE(rects[1].IsEmpty()) << "the hidden window";
    EXPECT_FALSE(rects[2].IsEmpty());
    EXPECT_GT(rects[2].y, rects[0].y) << "the third window's tab follows the first";
    EXPECT_FALSE(rects[0].Contains(centre(rects[2])));
    EXPECT_EQ(strip.componentAtScreenPoint(strip.ClientToScreen(centre(rects[2]))), x.get());
    EXPECT_EQ(strip.dockedWindowHolding(third->targetWindow()).get(), x.get());
    EXPECT_EQ(strip.dockedWindowHolding(second->targetWindow()).get(), x.get()) << "hidden, still listed";
    EXPECT_EQ(strip.dockedWindowHolding(f.c->activeWindowInfo()->targetWindow()).get(), nullptr);

    sendMouse(strip, wxEVT_MOTION, centre(rects[2]));
    EXPECT_EQ(strip.hovered(), third);
    sendMouse(strip, wxEVT_MOTION, centre(rects[0]));
    // The first rectangle leads to the first window of the list, so tab and window are matched by
    // position.
    EXPECT_EQ(strip.hovered(), x->windowList().windows()[0]);
    // A press also makes the pressed tab's window the active one of the node, besides showing the
    // panel.
    sendMouse(strip, wxEVT_LEFT_DOWN, centre(rects[2]));
    EXPECT_EQ(x->activeWindowInfo(), third) << "the third tab is the third window";
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(f.panel->autoHidePanel()->component(), x.get());

    // With no shown window left the group keeps one empty rectangle per window, and the strip
    // holding nothing to show goes.
    f.panel->closeAutoHidePanel(false);
    for (const kelm::RCPtr<Info>& info : x->windowList().windows())
        x->windowList().hide(info);
    // The strip is checked after this layout, which brings its tabs and its visibility in line
    // with the windows now hidden.
    f.panel->layout();
    EXPECT_EQ(strip.shownWindowCount(), 0);
    EXPECT_FALSE(strip.IsShown());
    // Read again, as the earlier copy still has the old rectangles.
    const std::vector<wxRect> none = strip.tabRects(0);
    ASSERT_EQ(none.size(), 3u);
    for (const wxRect& rect : none)
        EXPECT_TRUE(rect.IsEmpty());
}

// --- Closing ---

TEST(AutoHideRulesClosing, TheIdlePassArmsTheCloseTimerOnlyWhenNothingHoldsThePanel)
{
    DockingFrame f;
    // D is pinned as well, so the strip has a tab that belongs to the open panel and one that does
    // not.
    const DockedPtr d = dockFourLeftTwice(f);
    pinClosed(f, *d);
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    DockAutoHidePanel* panel = f.panel->autoHidePanel();
    ASSERT_NE(panel, nullptr);
    DockAutoHideStrip& strip = f.panel->strip(DockLeft);
    // Six pixels in from C's lower right corner, well away from a panel at the left.
    const wxPoint away = screenRect(*f.c).GetBottomRight() - wxPoint(6, 6);
    const wxPoint inPanel = centre(panel->GetScreenRect());
    const wxPoint ownTab = strip.ClientToScreen(tabCentre(strip, groupOf(strip, *f.a)));
    const wxPoint otherTab = strip.ClientToScreen(tabCentre(strip, groupOf(strip, *d)));
    ASSERT_FALSE(panel->GetScreenRect().Contains(away));

    // Each row starts with the timer in the state that the row's answer would not leave.
    struct Case
    {
        // The rows depend on their order, because the idle pass remembers the last pointer. The
        // row for an unmoved pointer works by repeating the point of the row before it.
        const char* what;
        wxPoint pointer;
        wxWindow* focus;
        bool armedBefore;
        bool running;
    } cases[] = {
        {"away from panel and tab", away, nullptr, false, true},
        {"over the panel", inPanel, nullptr, true, false},
        {"away again", away + wxPoint(1, 0), nullptr, false, true},
        {"over its own tab", ownTab, nullptr, true, false},
        {"over another node's tab", otherTab, nullptr, false, true},
        {"the pointer did not move", otherTab, nullptr, false, false},
        {"focus in the panel", away, panel->content(), true, false},
        {"focus elsewhere", away + wxPoint(2, 0), f.c->activeWindowInfo()->targetWindow(), false, true},
    };
    // Gives the idle pass a remembered point over the panel, so the first row counts as a move
    // away from it.
    f.panel->idlePass(unseen(inPanel), nullptr);
    for (const Case& c : cases) {
        // Puts the timer into the opposite state first, so a pass that did nothing would show,
        // except in the row where doing nothing is what is expected.
        if (c.armedBefore)
            f.panel->armCloseTimer(true);
        else
            f.panel->closeTimer().Stop();
        f.panel->idlePass(c.pointer, c.focus);
        EXPECT_EQ(f.panel->closeTimer().IsRunning(), c.running) << c.what;
        if (c.running) {
            EXPECT_TRUE(f.panel->closeTimer().IsOneShot()) << c.what;
        }
    }

    // Armed, the timer runs out in 1.5 s; its event slides the panel out.
    f.panel->closeTimer().Stop();
    f.panel->idlePass(unseen(away), nullptr);
    EXPECT_EQ(f.panel->closeTimer().GetInterval(), MainDockPanelDocking::CloseDelayMs);
    // Two events take the panel away: this one starts the slide, and the tick of the panel's own
    // timer ends it.
    fire(f.panel->closeTimer());
    EXPECT_EQ(panel->animation(), DockAutoHidePanel::Closing);
    fire(panel->timer());
    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);

    // The point differs from the last one, so the timer stays still because there is no panel and
    // not because the pointer did not move.
    f.panel->idlePass(unseen(away), nullptr);
    EXPECT_FALSE(f.panel->closeTimer().IsRunning()) << "no panel, nothing to close";
}

// There are two ways to start the timer. startAutoHideCloseTimer takes a delay, while
// armCloseTimer(true) uses the standard one and leaves a running timer as it is.
TEST(AutoHideRulesClosing, ARunningCloseTimerIsNotRearmed)
{
    DockingFrame f;
    f.dockThree();
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    wxTimer& timer = f.panel->closeTimer();

    // Stands for the short close asked for when the focus leaves the shown window. An idle pass
    // that follows at once must not stretch it to the longer delay.
    f.panel->startAutoHideCloseTimer(100);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.IsOneShot());
    EXPECT_EQ(timer.GetInterval(), 100);
    f.panel->armCloseTimer(true);
    EXPECT_EQ(timer.GetInterval(), 100) << "the short close the focus asked for stands";
    f.panel->armCloseTimer(false);
    EXPECT_FALSE(timer.IsRunning());
    // The timer was stopped just before, so this call does start it, and with the standard delay.
    f.panel->armCloseTimer(true);
    EXPECT_EQ(timer.GetInterval(), MainDockPanelDocking::CloseDelayMs);
    EXPECT_TRUE(timer.IsOneShot());
}

// Sends real events through the windows, so it sees both the effect on the panel and that the
// target window still gets the event.
TEST(AutoHideRulesClosing, APressOutsideThePanelClosesItAndEveryEventGoesOn)
{
    struct Case
    {
        wxEventType type;
        int where;   // 0 C's window, 1 the shown window, 2 the panel's sash, 3 the panel
        bool closes;
        const char* what;
    } cases[] = {
        {wxEVT_LEFT_DOWN, 0, true, "left press outside"},
        {wxEVT_RIGHT_DOWN, 0, true, "right press outside"},
        {wxEVT_MIDDLE_DOWN, 0, true, "middle press outside"},
        {wxEVT_LEFT_UP, 0, false, "a release"},
        {wxEVT_MOTION, 0, false, "motion"},
        {wxEVT_LEFT_DOWN, 1, false, "a press in the shown window"},
        {wxEVT_RIGHT_DOWN, 2, false, "a press on the sash"},
        {wxEVT_LEFT_DOWN, 3, false, "a press on the panel itself"},
    };
    DockingFrame f;
    f.dockThree();
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    for (const Case& c : cases) {
        // The rows share one frame. A row that closed the panel leaves it sliding, and such a
        // panel is thrown away and opened afresh before the next row.
        const DockAutoHidePanel* open = f.panel->autoHidePanel();
        if (open == nullptr || open->animation() != DockAutoHidePanel::NotAnimating) {
            f.panel->closeAutoHidePanel(false);
            f.panel->openAutoHidePanel(f.a.get(), DockLeft, false);
        }
        DockAutoHidePanel* panel = f.panel->autoHidePanel();
        ASSERT_NE(panel, nullptr) << c.what;
        ASSERT_TRUE(panel->IsShownOnScreen()) << c.what;
        // Sash and panel are listed beside the shown window because a press on any of them counts
        // as inside.
        wxWindow* where = c.where == 0   ? f.c->activeWindowInfo()->targetWindow()
                          : c.where == 1 ? f.a->activeWindowInfo()->targetWindow()
                          : c.where == 2 ? static_cast<wxWindow*>(panel->sash())
                                         : static_cast<wxWindow*>(panel);
        int seen = 0;
        const auto count = [&seen](wxMouseEvent& event) {
            ++seen;
            // Lets the event go on to the window's other handlers, which would not see it if this
            // one kept it.
            event.Skip();
        };
        // The type is known just at run time, and the tag gives Bind the event class that the
        // handler takes.
        const wxEventTypeTag<wxMouseEvent> type(c.type);
        where->Bind(type, count);
        sendMouse(*where, c.type, wxPoint(3, 3));
        where->Unbind(type, count);
        EXPECT_EQ(seen, 1) << c.what << ": the hook never stops an event";
        // The same window has to be there still: the hook starts a slide and leaves the removal to
        // the tick.
        ASSERT_EQ(f.panel->autoHidePanel(), panel) << c.what << ": a press slides it out, not away";
        EXPECT_EQ(panel->animation() == DockAutoHidePanel::Closing, c.closes) << c.what;
    }

    // A panel not on screen is left alone.
    f.panel->closeAutoHidePanel(false);
    f.panel->openAutoHidePanel(f.a.get(), DockLeft, false);
    // The panel stays open but is no longer visible on screen once its frame is hidden.
    f.frame->Hide();
    sendMouse(*f.c->activeWindowInfo()->targetWindow(), wxEVT_LEFT_DOWN, wxPoint(3, 3));
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(f.panel->autoHidePanel()->animation(), DockAutoHidePanel::NotAnimating);
}

// --- Dragged from its panel ---

TEST(AutoHideRulesDrag, APinnedWindowDraggedOutDocksOrGoesBackToItsStrip)
{
    // Both rounds begin alike and differ in the drop point: once on a dock site beside C, once on
    // a spot of C without a site.
    for (const bool accepted : {true, false}) {
        docking_test::SiteImagesScope images;
        DockingFrame f;
        f.dockThree();
        ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
        ASSERT_NE(f.panel->autoHidePanel(), nullptr);
        IDragDockSource* source = f.a.get();
        const wxRect panelRect = f.panel->autoHidePanel()->GetScreenRect();
        // Starting the drag closes the panel that the window is dragged out of, so its rectangle
        // was read before.
        f.panel->beginDrag({centre(panelRect), centre(panelRect), 1, source});
        EXPECT_EQ(f.panel->autoHidePanel(), nullptr) << accepted << ": the drag closed the panel";
        const wxRect c = screenRect(*f.c);
        // The drag has to reach C first, as the sites looked through below are those the tracker
        // offers for the window under the pointer.
        f.panel->dragMoved({centre(c), centre(panelRect), 1, source});
        ASSERT_NE(f.panel->tracker(), nullptr);
        DockSite* right = nullptr;
        for (const DockDropTracker::SitePtr& site : f.panel->tracker()->sites())
            if (site->target() == f.c.get() && site->position() == DockRight)
                right = site.get();
        ASSERT_NE(right, nullptr);
        const wxPoint at = accepted ? centre(right->GetScreenRect()) : c.GetBottomRight() - wxPoint(6, 6);
        const wxk::DragInfo drop{at, centre(panelRect), 1, source};
        f.panel->dragMoved(drop);
        // Answers whether the drop was taken. The two calls after it want the reverse, true for a
        // drag that ended without docking.
        const bool docked = f.panel->dropAt(false, drop);
        f.a->dragFinished(!docked);
        f.panel->dragEnded(!docked, drop);

        EXPECT_EQ(docked, accepted);
        if (accepted) {
            EXPECT_EQ(f.a->state(), Docked);
            EXPECT_FALSE(f.panel->stripsHold(f.a.get()));
            EXPECT_FALSE(f.panel->strip(DockLeft).IsShown());
            // Sharing a parent with C shows that the node was moved in the tree and did not return
            // to its old place at the left.
            EXPECT_EQ(f.a->parent(), f.c->parent()) << "beside C";
            EXPECT_TRUE(f.a->framePanel()->IsShown());
            EXPECT_EQ(f.a->framePanel()->GetParent(), f.panel->innerPanel());
        } else {
            // Without a site the pin survives the drag, although the panel was closed on the way.
            EXPECT_EQ(f.a->state(), AutoHide) << "back to where it came from";
            EXPECT_TRUE(f.panel->strip(DockLeft).contains(f.a.get()));
            EXPECT_TRUE(f.panel->strip(DockLeft).IsShown());
        }
        EXPECT_EQ(f.panel->tracker(), nullptr);
    }
}

// --- Lifetime ---

TEST(AutoHideRulesLifetime, ANodeDestroyedWhileShownLeavesNeitherTabNorPanel)
{
    DockingFrame f;
    f.dockThree();
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);
    DockAutoHideStrip& strip = f.panel->strip(DockLeft);
    const wxPoint tab = tabCentre(strip, 0);
    // Leaves A's window hovered and the hover timer armed, so the event fired further down refers
    // to a window that is gone by then.
    sendMouse(strip, wxEVT_MOTION, tab + wxPoint(0, 1));
    // Turns null when the node is destroyed. The check after the reset makes sure that no other
    // reference kept it alive, or the rest would be about a living node.
    const kelm::GuardedPtr<DockedWindow> watch(f.a.get());

    // Taken out of the tree behind the main panel's back, and released.
    f.a->parent()->replaceChild(f.a, {});
    f.a.reset();
    ASSERT_EQ(watch.get(), nullptr);
    EXPECT_EQ(strip.componentAtScreenPoint(strip.ClientToScreen(tab)), nullptr);
    // Forces a repaint while the strip has not been tidied yet, so painting has to cope with the
    // dead entry as well.
    strip.Refresh();
    strip.Update();
    fire(strip.hoverTimer());
    // Both outcomes are allowed at this point: the panel may be gone already or still be there
    // without a component.
    EXPECT_TRUE(f.panel->autoHidePanel() == nullptr || f.panel->autoHidePanel()->component() == nullptr);

    // Sent as an event and not as a direct call of the idle pass, so this also covers that the
    // panel listens for idle events.
    wxIdleEvent idle;
    f.panel->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(strip.groupCount(), 0u);
    EXPECT_FALSE(strip.IsShown());
    EXPECT_EQ(f.panel->outerPanel()->GetRect(), f.panel->availableRect());
}

// Writes a layout with A pinned, changes the frame so that B is pinned and A is not, and reads the
// text back. Whatever is found for B afterwards would be left over from before the reading.
TEST(AutoHideRulesLifetime, ClearingAndReadingEmptyTheStripsFirst)
{
    docking_test::WindowArchiveScope windows;
    DockingFrame f;
    // A | (B / document): the document is the centre, in the text too.
    f.a = f.docked(L"A");
    f.b = f.docked(L"B");
    const auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(f.panel->innerPanel()));
    f.panel->add(f.a, DockInside, nullptr);
    f.panel->add(document, DockRight, f.a.get());
    // B goes above the document, which is the centre, so B's edge is the top one and its strip
    // differs from A's.
    f.panel->add(f.b, DockTop, document.get());
    f.panel->layout();
    ASSERT_EQ(f.panel->centre(), document.get());
    pinClosed(f, *f.a);
    const std::string text = docking_test::writeLayout([&](kelm::Archive& archive) { f.panel->serialize(archive); });

    // B on the top strip and its panel open; the text read next knows only A's pin.
    f.panel->setAutoHide(f.a.get(), false, true);
    ASSERT_TRUE(f.panel->setAutoHide(f.b.get(), true, true));
    ASSERT_NE(f.panel->autoHidePanel(), nullptr);
    docking_test::LayoutReader reader(text);
    f.panel->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty());
    // The reading is followed by pruning and a layout before the strips and windows are checked.
    f.panel->prune();
    f.panel->layout();

    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);
    EXPECT_EQ(f.panel->strip(DockTop).groupCount(), 0u) << "B's tab went before reading";
    EXPECT_FALSE(f.panel->strip(DockTop).IsShown());
    // The test keeps the old B alive, so its frame panel can still be asked where it went. It must
    // not have stayed inside the auto-hide panel that was closed.
    EXPECT_EQ(f.b->framePanel()->GetParent(), f.panel->innerPanel()) << "B's frame panel went home first";
    auto* readRoot = dynamic_cast<DockSplitter*>(f.panel->root());
    ASSERT_NE(readRoot, nullptr);
    DockComponent* readA = readRoot->first();
    ASSERT_NE(readA, nullptr);
    // Found by its title, since reading makes a new node and the old A stands outside the new
    // tree.
    EXPECT_EQ(readA->title().toUtf8(), "A");
    EXPECT_NE(readA, f.a.get()) << "a node read anew";
    EXPECT_EQ(readA->state(), AutoHide);
    DockAutoHideStrip& left = f.panel->strip(DockLeft);
    EXPECT_EQ(left.groupCount(), 1u);
    EXPECT_TRUE(left.contains(readA));
    EXPECT_TRUE(left.IsShown());

    f.panel->clear();
    for (int edge : {DockTop, DockLeft, DockRight, DockBottom})
        EXPECT_EQ(f.panel->strip(edge).groupCount(), 0u) << edge;
    EXPECT_EQ(f.panel->autoHidePanel(), nullptr);
}

// Tears the frame down in the busiest state: a panel open, the close timer running, and a drag
// with its tracker and drag frame under way.
TEST(AutoHideRulesLifetime, DestroyingThePanelWithAPanelOpenAndADragRunningIsClean)
{
    docking_test::SiteImagesScope images;
    // Owned by a pointer so that the frame can be destroyed in the middle of the test.
    auto f = std::make_unique<DockingFrame>();
    f->dockThree();
    MainDockPanelDocking* panel = f->panel;
    ASSERT_TRUE(panel->setAutoHide(f->a.get(), true, true));
    const wxPoint overC = centre(screenRect(*f->c));
    panel->beginDrag({overC, overC, 1, static_cast<IDragDockSource*>(f->b.get())});
    ASSERT_NE(panel->tracker(), nullptr);
    ASSERT_NE(currentDragFrame(), nullptr);
    // Opened again because starting a drag closes an open panel, and both are wanted at the same
    // time.
    panel->openAutoHidePanel(f->a.get(), DockLeft, false);
    ASSERT_NE(panel->autoHidePanel(), nullptr);
    // Long enough not to run out during the test, so the timer is still running when its owner
    // goes.
    panel->closeTimer().Start(10000);
    // Kept as a plain address to compare with after the panel has been destroyed. It must not be
    // dereferenced then.
    const void* context = panel;

    const wxWeakRef<wxFrame> frame(f->frame);
    f.reset();
    // The frame may be deleted later by the event loop and not by the reset itself, so the loop
    // runs until the weak reference is null.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !frame; }));
    EXPECT_EQ(currentDragFrame(), nullptr);
    EXPECT_TRUE(docking_test::framesGone(L"DockSite"));
    EXPECT_TRUE(docking_test::framesGone(L"DockHintFrame"));
    EXPECT_TRUE(docking_test::framesGone(L"DragFrame"));
    // Hooks are registered under a context, and one left under the panel's address would be called
    // with a dead panel at the next event.
    for (const auto& [hookContext, hook] : testsupport::testApp().eventHooks())
        EXPECT_NE(hookContext, context) << "the event hook went with the panel";

    // Events after the panel went reach no hook of it.
    docking_test::ShownHost other;
    // A press on an unrelated window passes the application's hooks as well, so a hook left behind
    // would be run by it.
    sendMouse(*other.host, wxEVT_LEFT_DOWN, wxPoint(4, 4));
    testsupport::runPendingEvents();
}

