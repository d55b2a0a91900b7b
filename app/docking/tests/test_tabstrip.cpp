/*
 * Runs a real tab strip in a small frame and checks its layout, presses and drags against the
 * window list of the docked window it belongs to. A paint stores the tab rectangles, presses are
 * looked up in those, and a press on a tab activates its window and arms a drag with the
 * process-wide tracker. The drag tests then call the strip's drag methods in the order the main
 * dock panel would: createDragFrame, perhaps createComponents, then dragFinished. As the tracker
 * is shared by all tests, an armed drag has to be ended before its strip is destroyed.
 */
#include "docked/docking_dockedwindow.h"
#include "docked/docking_tabstrip.h"
#include "drag/docking_dragframe.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

using namespace docking;
using docking_test::TestMainPanel;
using kelm::gui::wx::DragEventHandler;
using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

namespace {

// Each call makes a new descriptor, so the tests can tell windows apart by pointer, whatever their
// titles.
InfoPtr windowInfo(const wchar_t* title, const kelm::gui::wx::Icon& icon = {})
{
    return InfoPtr(new DockedWindowInfo(nullptr, title, icon, DockedWindowAttributesNone, wxSize(-1, -1)));
}

// A frame clear of the screen's corner with a main dock panel above a tab strip 400 wide.
// The strip shows the window list of a docked window of that panel; the windows are plain
// descriptors without targets.
struct StripFrame
{
    // With inPanel false the panel still exists as a window, but the owner isn't told of it; this
    // is how a test gets a strip without a main dock panel.
    explicit StripFrame(std::initializer_list<const wchar_t*> titles, bool inPanel = true)
        : frame(new wxFrame(nullptr, wxID_ANY, L"tabs", wxPoint(200, 150), wxDefaultSize)),
          panel(new TestMainPanel(frame)), owner(makeDockNode<DockedWindow>())
    {
        if (inPanel)
            owner->setDockPanel(panel);
        for (const wchar_t* title : titles) {
            infos.push_back(windowInfo(title));
            list().add(infos.back());
        }
        // The strip gets plain pointers to the owner and to the list inside it, so the owner has
        // to outlive the strip or be detached from it first.
        strip = new DockTabStrip(frame, &list(), owner.get());
        // Bound after the strip's constructor, so it runs before the strip's own paint handler.
        // Without Skip() that handler would not be reached and no rectangles would be stored.
        strip->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        // The panel takes the spare height, while the strip has proportion 0 and keeps its minimum
        // height. Both get the full width.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(strip, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(400, 200);
        frame->Layout();
    }
    ~StripFrame()
    {
        // The strip goes first: it watches the owner's list.
        if (strip != nullptr)
            strip->Destroy();
        // The owner was given the panel, so it is released while the frame, and with it the panel,
        // still exists.
        owner.reset();
        frame->Destroy();
    }
    // A copy would destroy the same windows twice, and the paint handler points to this one
    // object.
    StripFrame(const StripFrame&) = delete;
    StripFrame& operator=(const StripFrame&) = delete;

    DockedWindowList& list() { return owner->windowList(); }

    // Shows the frame and waits for a paint of the present list.
    bool painted()
    {
        frame->Show();
        strip->Refresh();
        // tabRects() is what the last paint stored, layoutTabs() is worked out from the list as it
        // is now; once they are equal the paint has caught up. An empty list never satisfies this,
        // so it suits strips with entries.
        return testsupport::runEventLoopUntil(
            [this] { return !strip->tabRects().empty() && strip->tabRects() == strip->layoutTabs(); });
    }

    // Runs the event loop until the strip has had no paint for a while (a frame just shown
    // gets several).
    void settle()
    {
        // Starting from -1 makes the first pass certain, since paints is never negative. The
        // condition is always false, so a pass lasts its full 150 ms, and the loop ends after one
        // that brought no paint.
        for (int before = -1; before != paints;) {
            before = paints;
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(150));
        }
    }

    // Takes client coordinates and hands the event straight to the strip, so activation and drag
    // are in place when it returns. No real mouse button is down, hence the state is set by hand.
    void press(wxPoint point)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(point);
        event.m_leftDown = true;
        event.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(event);
    }

    // The frame owns the panel and the strip as child windows; these are plain pointers to them.
    wxFrame* frame;
    TestMainPanel* panel;
    kelm::RefCountedGuardedPtr<DockedWindow> owner;
    DockTabStrip* strip = nullptr;
    std::vector<InfoPtr> infos;
    int paints = 0;
};

// For a rectangle that isn't empty the result lies inside it: x 0 and width 46 give column 23.
wxPoint centre(const wxRect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Ends an armed drag, if any, as cancelled so that no test leaves one behind.
void cancelAnyDrag()
{
    // A handler is set while a drag is armed or running; without one there is nothing to end.
    if (DragEventHandler::instance().handler() != nullptr)
        kelm::gui::wx::endDragDrop(true);
}

} // namespace

TEST(DockTabStrip, MinimumHeightIsAGridHeaderAndFiveWidthUnset)
{
    StripFrame f({L"One"});
    const wxSize min = f.strip->GetMinSize();
    // ExtraHeight is the room the strip adds to a grid header; the height follows the header's
    // font and is therefore not a fixed number here.
    EXPECT_EQ(min.y, DockTabStrip::ExtraHeight + kelm::gui::wx::gridHeaderHeight(f.strip));
    EXPECT_GE(min.y, 25) << "a grid header is at least 20";
    // -1 is the toolkit's value for "not set", which leaves the width to the sizer.
    EXPECT_EQ(min.x, -1);
    EXPECT_EQ(f.strip->GetSize().y, min.y) << "the sizer gives it its minimum";
}

TEST(DockTabStrip, PaintLaysOutOneRectanglePerEntryAndRepaintsOnActivation)
{
    StripFrame f({L"First", L"Second", L"Third"});
    // Set before the first paint, so the stored rectangles already leave this window out.
    f.infos[1]->hidden = true;
    f.list().activate(f.infos[0]);
    ASSERT_TRUE(f.painted());
    // A copy, because the next paint replaces the strip's own rectangles and the heights are
    // compared with these later.
    const std::vector<wxRect> rects = f.strip->tabRects();
    ASSERT_EQ(rects.size(), 3U);
    EXPECT_TRUE(rects[1].IsEmpty()) << "a hidden window keeps its index without a tab";
    EXPECT_EQ(rects[2].x, rects[0].GetRight()) << "the third tab follows the first, sharing a column";
    EXPECT_EQ(rects[0].height, rects[2].height + 1) << "the active tab is one taller";
    testsupport::saveScreenshot(f.frame, "docking_tabstrip");

    // Activation alone brings a new paint: the third tab becomes the taller one.
    f.list().activate(f.infos[2]);
    // Nothing here calls Refresh(), so a strip that didn't listen to the list would let this wait
    // run out.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return f.strip->tabRects()[2].height == rects[0].height; }));
    EXPECT_EQ(f.strip->tabRects(), f.strip->layoutTabs());

    // A size change repaints too: in a strip narrower than the first tab the third sits on
    // the last column.
    f.frame->SetClientSize(30, 200);
    // Sizes the strip right away. From then on layoutTabs() gives the narrow layout, while
    // tabRects() keeps the wide one until the repaint.
    f.frame->Layout();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return f.strip->tabRects() == f.strip->layoutTabs(); }));
    // A strip 30 wide has columns 0 to 29: the first tab is cut to the full width and the third is
    // left with column 29.
    EXPECT_EQ(f.strip->tabRects()[0].width, 30);
    EXPECT_EQ(f.strip->tabRects()[2].x, 29);
    EXPECT_EQ(f.strip->tabRects()[2].width, 1);
}

TEST(DockTabStrip, PressActivatesTheFirstTabUnderThePointerAndStartsTheDrag)
{
    // Places are named instead of given as points, since the tabs' positions depend on the font
    // and are known only after a paint.
    enum Target { FirstCentre, SharedColumn, ThirdCentre, TopBand, PastTheTabs };
    struct Case
    {
        const char* what;
        Target where;
        int wantActive;   // index into the list, -1: the press does nothing
    } cases[] = {
        {"the active tab stays active", FirstCentre, 0},
        {"the column two tabs share belongs to the first", SharedColumn, 0},
        {"the tab after a hidden entry activates its own window", ThirdCentre, 2},
        {"the band above the tabs", TopBand, -1},
        {"right of the last tab", PastTheTabs, -1},
    };
    for (const Case& c : cases) {
        // Declared before the fixture because the handler connected below refers to it; the list,
        // destroyed first, can't outlive the counter.
        int announced = 0;
        StripFrame f({L"First", L"Hidden", L"Third"});
        f.infos[1]->hidden = true;
        f.list().activate(f.infos[0]);
        ASSERT_TRUE(f.painted()) << c.what;
        // Connected after the first activation, so that one isn't counted.
        f.list().activeChanged.connect([&announced](DockedWindowInfo*, DockedWindowInfo*) { ++announced; });
        const std::vector<wxRect> rects = f.strip->tabRects();
        wxPoint point;
        switch (c.where) {
        case FirstCentre: point = centre(rects[0]); break;
        // GetRight() is the last column inside the first tab and also the first column of the
        // third, so the order of the search decides.
        case SharedColumn: point = wxPoint(rects[0].GetRight(), centre(rects[0]).y); break;
        case ThirdCentre: point = centre(rects[2]); break;
        // Tabs start at row 2, which leaves row 0 to the band above them.
        case TopBand: point = wxPoint(centre(rects[0]).x, 0); break;
        case PastTheTabs: point = wxPoint(rects[2].GetRight() + 5, centre(rects[2]).y); break;
        }

        f.press(point);
        const DragEventHandler& drag = DragEventHandler::instance();
        if (c.wantActive < 0) {
            EXPECT_EQ(drag.handler(), nullptr) << c.what << ": no drag";
            EXPECT_EQ(f.list().active(), f.infos[0]) << c.what;
            EXPECT_EQ(announced, 0) << c.what;
            continue;
        }
        EXPECT_EQ(f.list().active(), f.infos[c.wantActive]) << c.what;
        EXPECT_EQ(announced, c.wantActive == 0 ? 0 : 1) << c.what << ": announced only when it changed";
        // The panel handles the drag and the strip is its source: the tracker later reports the
        // end to the strip.
        EXPECT_EQ(drag.handler(), static_cast<kelm::gui::wx::IDragHandler*>(f.panel)) << c.what;
        EXPECT_EQ(drag.info().source, static_cast<kelm::gui::wx::IDragSource*>(f.strip)) << c.what;
        EXPECT_EQ(drag.info().button, 1) << c.what;
        // The press was given in client coordinates, but the tracker works with screen
        // coordinates.
        EXPECT_EQ(drag.info().start, f.strip->ClientToScreen(point)) << c.what;
        // Must happen within this pass: the tracker outlives the fixture and would otherwise keep
        // pointers to a destroyed panel and strip.
        cancelAnyDrag();
        EXPECT_EQ(f.list().active(), f.infos[c.wantActive]) << c.what << ": a drag that never began changes nothing";
    }
}

TEST(DockTabStrip, PressWithoutAMainDockPanelActivatesButStartsNoDrag)
{
    StripFrame f({L"First", L"Second"}, false);
    f.list().activate(f.infos[0]);
    ASSERT_TRUE(f.painted());
    f.press(centre(f.strip->tabRects()[1]));
    EXPECT_EQ(f.list().active(), f.infos[1]);
    EXPECT_EQ(DragEventHandler::instance().handler(), nullptr);
    // Has an effect only if the expectation above failed; it then keeps the drag from reaching the
    // next test.
    cancelAnyDrag();
}

TEST(DockTabStrip, DraggingOutTakesTheActiveTabAndActivatesTheFirstOther)
{
    StripFrame f({L"First", L"Second", L"Third"});
    f.infos[0]->hidden = true;
    f.list().activate(f.infos[1]);
    ASSERT_TRUE(f.painted());

    // More than a getter: it marks the active tab as dragged and activates another window, which
    // the lines below check.
    DragFrame* frame = f.strip->createDragFrame();
    ASSERT_NE(frame, nullptr) << "a caption drag frame";
    EXPECT_EQ(frame->GetParent(), f.panel->hostWindow()) << "the main dock panel's";
    frame->Destroy();   // as the main dock panel does when the drag ends
    EXPECT_EQ(f.strip->dragged(), f.infos[1]);
    EXPECT_EQ(f.list().active(), f.infos[0]) << "the first other window, hidden or not";
    // Activating a hidden window also shows it again.
    EXPECT_FALSE(f.infos[0]->hidden);
    ASSERT_TRUE(f.painted());
    EXPECT_TRUE(f.strip->tabRects()[1].IsEmpty()) << "the dragged tab is gone from the strip";
    EXPECT_EQ(f.list().windows().size(), 3U) << "still listed while dragged";

    // Only forgets the dragged tab. The list and the activation stay as they are, unlike with
    // dragFinished, which restores or removes the window.
    f.strip->endTabDrag();
    EXPECT_EQ(f.strip->dragged(), nullptr);
    EXPECT_EQ(f.list().windows().size(), 3U);
    EXPECT_EQ(f.list().active(), f.infos[0]);
}

TEST(DockTabStrip, DraggingTheOnlyTabKeepsItActive)
{
    StripFrame f({L"Only"});
    // Creating the frame is what starts the tab drag here. With no other window to activate, the
    // dragged one stays active although it has no tab.
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    EXPECT_EQ(f.strip->dragged(), f.infos[0]);
    EXPECT_EQ(f.list().active(), f.infos[0]);
    EXPECT_TRUE(f.strip->layoutTabs()[0].IsEmpty());
}

TEST(DockTabStrip, FinishedTabDragRestoresOrRemovesTheWindow)
{
    struct Case
    {
        const char* what;
        bool notAccepted;
        bool stillListed;
        // An index into the fixture's own windows. It also fits the shortened list, because the
        // removed window, index 1, comes after index 0.
        int wantActive;
    } cases[] = {
        {"cancelled: listed and active again", true, true, 1},
        {"accepted: it lives elsewhere now", false, false, 0},
    };
    for (const Case& c : cases) {
        StripFrame f({L"First", L"Second", L"Third"});
        f.list().activate(f.infos[1]);
        if (DragFrame* frame = f.strip->createDragFrame())
            frame->Destroy();   // as the main dock panel does when the drag ends
        ASSERT_EQ(f.list().active(), f.infos[0]) << c.what;

        // Cancelled, the list keeps its three windows and Second is active again; accepted, Second
        // is removed and First stays active.
        f.strip->dragFinished(c.notAccepted);
        EXPECT_EQ(f.strip->dragged(), nullptr) << c.what;
        EXPECT_EQ(f.list().contains(f.infos[1]), c.stillListed) << c.what;
        EXPECT_EQ(f.list().windows().size(), c.stillListed ? 3U : 2U) << c.what;
        EXPECT_EQ(f.list().active(), f.infos[c.wantActive]) << c.what;
        EXPECT_EQ(f.strip->layoutTabs().size(), f.list().windows().size()) << c.what;
        EXPECT_FALSE(f.strip->layoutTabs()[static_cast<std::size_t>(c.wantActive)].IsEmpty()) << c.what;
    }
}

TEST(DockTabStrip, CancelledDragThroughTheTrackerRestoresTheTab)
{
    StripFrame f({L"First", L"Second"});
    f.list().activate(f.infos[0]);
    ASSERT_TRUE(f.painted());
    // The press activates Second and arms the drag; createDragFrame then moves the activation to
    // First.
    f.press(centre(f.strip->tabRects()[1]));
    ASSERT_EQ(DragEventHandler::instance().handler(), static_cast<kelm::gui::wx::IDragHandler*>(f.panel));
    // What the main dock panel does when the drag begins.
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    ASSERT_EQ(f.list().active(), f.infos[0]);

    // Reaches the strip as the drag's source. The window active again is the dragged Second, not
    // First, which was active before the press.
    kelm::gui::wx::endDragDrop(true);
    EXPECT_EQ(f.strip->dragged(), nullptr);
    EXPECT_EQ(f.list().active(), f.infos[1]) << "the tracker reports the cancel to the strip";
    EXPECT_EQ(f.list().windows().size(), 2U);
}

TEST(DockTabStrip, CreateComponentsMakesADockedWindowOfTheDraggedTabUnlessRefused)
{
    struct Case
    {
        const char* what;
        bool dragging;
        bool refused;
        bool wantNode;
    } cases[] = {
        {"a drag not refused", true, false, true},
        {"refused", true, true, false},
        {"no tab dragged", false, false, false},
    };
    for (const Case& c : cases) {
        StripFrame f({L"First", L"Second"});
        // No window is activated explicitly: the one added last is active, so Second is the tab
        // dragged.
        if (c.dragging) {
            if (DragFrame* frame = f.strip->createDragFrame())
                frame->Destroy();   // as the main dock panel does when the drag ends
        }
        std::vector<DockComponentPtr> out;
        f.strip->createComponents(c.refused, out);
        ASSERT_EQ(out.size(), c.wantNode ? 1U : 0U) << c.what;
        // Without a node there is no out[0] to look at.
        if (!c.wantNode)
            continue;
        DockedWindow* made = out[0]->asDockedWindow();
        ASSERT_NE(made, nullptr) << c.what;
        ASSERT_EQ(made->windowList().windows().size(), 1U) << c.what;
        EXPECT_EQ(made->windowList().windows()[0], f.infos[1]) << c.what << ": the active tab was dragged";
        EXPECT_NE(made, f.owner.get()) << c.what;
        // Until dragFinished the window is in two lists, the new docked window's and the strip's,
        // so a cancel has nothing to put back.
        EXPECT_EQ(f.list().windows().size(), 2U) << c.what << ": the strip's list is left to dragFinished";
    }
}

TEST(DockTabStrip, DragSizeInfoIsTheDraggedWindowsOrTheDefault)
{
    StripFrame f({L"First", L"Second"});
    const DockSizeInfo idle = f.strip->dragSizeInfo();
    EXPECT_EQ(idle, DockSizeInfo{});
    // Spells out the default per axis; the comparison above would still hold if the default itself
    // changed.
    for (const DockAxisInfo* axis : {&idle.horz, &idle.vert}) {
        EXPECT_EQ(axis->size, 0);
        EXPECT_EQ(axis->min, 0);
        EXPECT_EQ(axis->max, 3000);
        EXPECT_EQ(axis->autohide, -1);
        EXPECT_EQ(axis->best, -1);
        EXPECT_EQ(axis->priority, 0);
    }

    // Width goes to the horizontal axis and height to the vertical one: 120 x 80 gives horz.best
    // 120 and vert.size 80.
    f.infos[1]->bestSize = wxSize(120, 80);
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    const DockSizeInfo dragged = f.strip->dragSizeInfo();
    EXPECT_EQ(dragged, f.infos[1]->dragSizeInfo());
    EXPECT_EQ(dragged.horz.best, 120);
    EXPECT_EQ(dragged.vert.size, 80);

    f.strip->dragFinished(true);
    EXPECT_EQ(f.strip->dragSizeInfo(), DockSizeInfo{}) << "the default once the drag is over";
}

TEST(DockTabStrip, IconsWidenTheirTabsAndOddDescriptorsDrawWithoutHarm)
{
    wxBitmap sixteen(16, 16);
    StripFrame f({L"", L"No icon"});
    f.infos.push_back(windowInfo(L"Icon", kelm::gui::wx::Icon(sixteen)));
    f.list().add(f.infos.back());
    f.list().activate(f.infos[0]);

    // Draws into a bitmap instead of showing the frame. Calling draw() stores the rectangles just
    // as a paint does.
    wxBitmap canvas(400, 40);
    wxMemoryDC dc(canvas);
    f.strip->draw(dc);
    // A reference to the strip's own rectangles, so it is read before the next draw() changes
    // them.
    const std::vector<wxRect>& rects = f.strip->tabRects();
    ASSERT_EQ(rects.size(), 3U);
    EXPECT_EQ(rects[0].width, 6) << "an empty title keeps its margins";
    // Text plus 3 on each side without an icon; with one, text + 3 + 16 + 7, which is 26 more than
    // the text. The strip measures the text itself, so the numbers hold for any font.
    const int noIcon = f.strip->GetTextExtent(L"No icon").x + 6;
    const int icon = f.strip->GetTextExtent(L"Icon").x + 3 + 16 + 7;
    EXPECT_EQ(rects[1].width, noIcon);
    EXPECT_EQ(rects[2].width, icon);

    // A zero-sized strip still gives every entry a column.
    f.strip->SetSize(0, 0);
    f.strip->draw(dc);
    EXPECT_EQ(f.strip->tabRects(), (std::vector<wxRect>(3, wxRect(0, 2, 1, 0))));

    // An empty list draws the background only.
    f.list().clear();
    f.strip->draw(dc);
    EXPECT_TRUE(f.strip->tabRects().empty());
    EXPECT_TRUE(f.strip->layoutTabs().empty());
}

TEST(DockTabStrip, DetachedStripNoLongerFollowsTheListNorStartsAnything)
{
    StripFrame f({L"First", L"Second"});
    f.list().activate(f.infos[0]);
    ASSERT_TRUE(f.painted());
    // Detaching is done in the middle of a drag, to show that it ends the drag too. The frame's
    // creation has made Second active.
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    f.strip->detachOwner();
    EXPECT_EQ(f.strip->dragged(), nullptr);
    EXPECT_TRUE(f.strip->layoutTabs().empty()) << "no list any more";

    // Paints still due from showing the frame would be mistaken for a reaction to the activation
    // below, so they have to be over before the count is taken.
    f.settle();
    const int paints = f.paints;
    ASSERT_EQ(f.list().active(), f.infos[1]) << "the drag began with the first tab";
    f.list().activate(f.infos[0]);
    // The expected outcome is that nothing happens, so this waits the full 300 ms.
    EXPECT_FALSE(testsupport::runEventLoopUntil([&] { return f.paints != paints; }, std::chrono::milliseconds(300)))
        << "an activation brings no paint";

    std::vector<DockComponentPtr> out;
    f.strip->createComponents(false, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(f.strip->createDragFrame(), nullptr);
    // The strip still holds the rectangles of an earlier paint. The press therefore lands on a
    // tab, and it is the missing list that makes it do nothing.
    ASSERT_FALSE(f.strip->tabRects()[1].IsEmpty());
    f.press(centre(f.strip->tabRects()[1]));
    EXPECT_EQ(DragEventHandler::instance().handler(), nullptr);
    EXPECT_EQ(f.list().active(), f.infos[0]) << "a press activates nothing";
    cancelAnyDrag();
}

TEST(DockTabStrip, ColoursAreMadeOnceFromTheSystemAndFixedColours)
{
    using kelm::gui::wx::Rgba;
    using kelm::gui::wx::SmartColour;
    const DockTabColours& colours = DockTabColours::instance();
    // The same address twice means one shared set of colours.
    EXPECT_EQ(&colours, &DockTabColours::instance());

    struct Follows
    {
        const char* what;
        const SmartColour& colour;
        int systemIndex;
    } follows[] = {
        {"background", colours.background, wxSYS_COLOUR_BTNFACE},
        {"outline", colours.outline, wxSYS_COLOUR_BTNSHADOW},
        {"top line", colours.topLine, wxSYS_COLOUR_WINDOW},
        {"text", colours.text, wxSYS_COLOUR_BTNTEXT},
        {"text inactive", colours.textInactive, wxSYS_COLOUR_BTNTEXT},
    };
    // Compares where a colour comes from, not its present value: two system colours may look alike
    // under one theme, and a fixed copy would pass by chance.
    for (const Follows& c : follows)
        EXPECT_EQ(c.colour.source(), kelm::gui::wx::systemColourSource(c.systemIndex)) << c.what;

    struct Fixed
    {
        const char* what;
        const SmartColour& colour;
        Rgba want;
    } fixed[] = {
        {"inactive 1", colours.inactive1, {0xD3, 0xD3, 0xD3, 255}},
        {"inactive 2", colours.inactive2, {255, 255, 255, 255}},
        {"active", colours.active, {255, 255, 255, 255}},
        {"active line 1", colours.activeLine1, {255, 200, 60, 255}},
        {"active line 2", colours.activeLine2, {230, 139, 44, 255}},
    };
    // These have no system colour behind them, so the value itself is compared.
    for (const Fixed& c : fixed)
        EXPECT_EQ(c.colour.colour(), c.want) << c.what;
}
