/*
 * Checks how a strip of tabs is laid out, pressed and torn off, first as plain rectangle
 * arithmetic and then on a real strip in a wx frame. The layout tests pass measured widths
 * straight to the layout function, so their expected numbers don't depend on fonts. The window
 * tests share one fixture: windows are added to a list, the strip is painted into a bitmap, and
 * the rectangles read afterwards are indexed like the list, hidden entries included. Presses and
 * drags go through a process-wide drag handler, so a drag begun in one test has to be ended before
 * the next. A tear-off runs as createDragFrame, then optionally createComponents, then
 * dragFinished, whose flag decides whether the window stays in the list.
 */
#include "docked/docking_dockedwindow.h"
#include "docked/docking_tabstrip.h"
#include "drag/docking_dragframe.h"
#include "layout/docking_tablayout.h"
#include "windows/docking_windowlist.h"

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "docking_testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace docking;
using docking_test::TestMainPanel;
namespace wxk = kelm::gui::wx;

namespace {

// ---------------------------------------------------------------------------------------------
// The plain tab rectangles

constexpr std::size_t NoActive = static_cast<std::size_t>(-1);

// An icon width of -1 means no icon, which differs from an icon of width 0: the latter still adds
// its padding.
TabEntry tab(int textWidth, int iconWidth = -1)
{
    return {textWidth, iconWidth, true};
}

// The text width of 40 is there to show that a hidden entry's measurements have no influence on
// the tabs after it.
TabEntry noTab()
{
    return {40, -1, false};
}

TEST(TabRulesLayout, RectanglesShareAColumnAreCutToTheFreeWidthAndKeepTheirIndex)
{
    // Without an icon a tab is the text plus 6 wide (30 gives 36); with one it is the text plus
    // the icon plus 10 (30 and 16 give 56). Tabs start 2 below the client top. In a strip 24 high
    // the active one is 22 high and the others 21. Each visible tab starts on the last column of
    // the one before, so widths 36, 26 and 16 begin at 0, 35 and 60.
    struct Case
    {
        const char* what;
        wxRect client;
        std::vector<TabEntry> entries;
        // Counts hidden entries too: in the case with a hidden middle entry, index 2 is the second
        // visible tab.
        std::size_t active;
        std::vector<wxRect> want;
    } cases[] = {
        {"no entries", {0, 0, 200, 24}, {}, 0, {}},
        {"one active tab without icon", {0, 0, 200, 24}, {tab(30)}, 0, {{0, 2, 36, 22}}},
        {"one active tab with a 16-pixel icon", {0, 0, 200, 24}, {tab(30, 16)}, 0, {{0, 2, 56, 22}}},
        {"an icon of width 0 still takes its room", {0, 0, 200, 24}, {tab(30, 0)}, 0, {{0, 2, 40, 22}}},
        {"an empty title", {0, 0, 200, 24}, {tab(0)}, 0, {{0, 2, 6, 22}}},
        {"inactive tabs are one pixel shorter",
         {0, 0, 200, 24},
         {tab(30), tab(20), tab(10)},
         1,
         {{0, 2, 36, 21}, {35, 2, 26, 22}, {60, 2, 16, 21}}},
        {"no active index: all inactive",
         {0, 0, 200, 24},
         {tab(30), tab(20)},
         NoActive,
         {{0, 2, 36, 21}, {35, 2, 26, 21}}},
        {"a hidden entry in the middle is empty and takes no column",
         {0, 0, 200, 24},
         {tab(30), noTab(), tab(20)},
         2,
         {{0, 2, 36, 21}, {}, {35, 2, 26, 22}}},
        {"hidden first and last entries",
         {0, 0, 200, 24},
         {noTab(), tab(30), noTab()},
         1,
         {{}, {0, 2, 36, 22}, {}}},
        {"the client origin moves the tabs",
         {10, 5, 200, 24},
         {tab(30), tab(20)},
         0,
         {{10, 7, 36, 22}, {45, 7, 26, 21}}},
        {"an exact fit is not cut", {0, 0, 36, 24}, {tab(30)}, 0, {{0, 2, 36, 22}}},
        {"cut to the remaining width, then one column for the rest",
         {0, 0, 50, 24},
         {tab(40), tab(40), tab(40), tab(40)},
         0,
         {{0, 2, 46, 22}, {45, 2, 5, 21}, {49, 2, 1, 21}, {49, 2, 1, 21}}},
        {"the first tab wider than the strip",
         {0, 0, 30, 24},
         {tab(40), tab(10)},
         1,
         {{0, 2, 30, 21}, {29, 2, 1, 22}}},
        {"a one-pixel strip", {0, 0, 1, 24}, {tab(40), tab(10)}, 0, {{0, 2, 1, 22}, {0, 2, 1, 21}}},
        {"a hidden entry after the strip is full",
         {0, 0, 40, 24},
         {tab(40), noTab(), tab(5)},
         2,
         {{0, 2, 40, 21}, {}, {39, 2, 1, 22}}},
    };
    // The cut case traced: in a width of 50 the first tab takes 46 and ends on column 45. The
    // second starts there with 5 columns left and ends on 49. The third gets the single column 49,
    // and as its right edge is again 49, so does the fourth.
    for (const Case& c : cases)
        EXPECT_EQ(tabRects(c.client, c.entries, c.active), c.want) << c.what;
}

TEST(TabRulesLayout, DegenerateStripsKeepOneRectanglePerEntryWithoutNegativeSizes)
{
    // A visible active entry, a hidden one and a visible inactive one, because the two visible
    // kinds reach zero height at different strip heights. At a client height of 2 the active tab
    // has 2 - 2 = 0, while the inactive one would come to -1 and has to be held at 0.
    const std::vector<TabEntry> entries = {tab(30), noTab(), tab(20, 16)};
    for (const wxRect& client : {wxRect(0, 0, 0, 0), wxRect(0, 0, 200, 0), wxRect(0, 0, 200, 2),
                                 wxRect(0, 0, 0, 24), wxRect(0, 0, 200, 1)}) {
        const std::vector<wxRect> rects = tabRects(client, entries, 0);
        // Stops the test on a wrong count, since rects[1] is read next.
        ASSERT_EQ(rects.size(), entries.size()) << client.width << "x" << client.height;
        EXPECT_TRUE(rects[1].IsEmpty());
        for (const wxRect& r : rects) {
            EXPECT_GE(r.width, 0) << client.width << "x" << client.height;
            EXPECT_GE(r.height, 0) << client.width << "x" << client.height;
        }
    }
}

TEST(TabRulesLayout, TheTextBandStartsBelowTheTopBand)
{
    // The band height is the strip height less 9 and is not held at zero: a height of 0 gives -9,
    // so code using the result has to cope with a negative value.
    EXPECT_EQ(TabTextBandTop, 4);
    for (int height : {0, 9, 25, 40})
        EXPECT_EQ(tabTextBandHeight(height), height - 9) << height;
}

// ---------------------------------------------------------------------------------------------
// A strip in a window

using InfoPtr = kelm::RCPtr<DockedWindowInfo>;

// A main dock panel in a frame holding one docked window, whose list the strip shows.
struct StripFrame
{
    // With inPanel false the docked window is not made the panel's child node, though the strip's
    // parent window is still the panel. That separates belonging to a main dock panel from merely
    // being shown inside one.
    explicit StripFrame(bool inPanel = true)
        : frame(new wxFrame(nullptr, wxID_ANY, L"tabs", wxPoint(240, 180), wxSize(500, 300)))
    {
        panel = new TestMainPanel(frame);
        panel->SetSize(0, 0, 480, 260);
        owner = makeDockNode<DockedWindow>();
        if (inPanel)
            panel->setChild(owner);
        strip = new DockTabStrip(panel, &owner->windowList(), owner.get());
        frame->Show();
        // The width of 300 is relied on by the press test, which clicks at x = 290 to hit the free
        // area right of the tabs.
        strip->SetSize(0, 0, 300, strip->GetMinSize().y);
    }
    ~StripFrame()
    {
        // The drag handler outlives the fixture and may still refer to this strip as source and
        // this panel as handler, so a drag left open by a failed expectation is ended while both
        // windows exist.
        if (wxk::DragEventHandler::instance().handler() != nullptr)
            wxk::endDragDrop(true);
        strip->Destroy();
        frame->Destroy();
    }
    // The destructor destroys the strip and the frame, so a copy would destroy the same windows
    // twice.
    StripFrame(const StripFrame&) = delete;
    StripFrame& operator=(const StripFrame&) = delete;

    // The new window becomes the active one, which several tests rely on instead of calling
    // activate. With withWindow false the entry has a null window but still gets a tab. The panel
    // is the parent of a real window and deletes it with the frame.
    InfoPtr add(const kelm::String& title, const wxk::Icon& icon = {}, bool withWindow = true)
    {
        wxWindow* window = withWindow ? new wxPanel(panel, wxID_ANY) : nullptr;
        InfoPtr info(new DockedWindowInfo(window, title, icon, DockedWindowAttributesNone, wxSize(120, 80)));
        list().add(info);
        return info;
    }

    DockedWindowList& list() { return owner->windowList(); }

    // Paints at once into a memory bitmap, so a test doesn't have to wait for a paint event. Tests
    // call this after changing the list and before reading tabRects().
    void draw()
    {
        const wxSize size = strip->GetClientSize();
        // A bitmap needs at least one pixel each way, while the strip itself may have a client
        // size of zero.
        wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
        wxMemoryDC dc(bitmap);
        strip->draw(dc);
    }

    // Delivers the event synchronously, so its effects can be checked on return. The point is in
    // the strip's client coordinates.
    void press(const wxPoint& point)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(point);
        event.SetEventObject(strip);
        event.m_leftDown = true;
        strip->HandleWindowEvent(event);
    }

    wxFrame* frame;
    TestMainPanel* panel;
    // Holds a reference of its own, so the list lives even when the panel doesn't hold the node.
    // Members go after the destructor's body has run, so the list is still there when the strip is
    // destroyed.
    kelm::RefCountedGuardedPtr<DockedWindow> owner;
    DockTabStrip* strip;
};

wxPoint centreOf(const wxRect& r)
{
    return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(TabRulesStrip, MinimumHeightIsAGridHeaderAndFive)
{
    StripFrame f;
    // A width of -1 leaves the minimum width unset; just the height is constrained.
    EXPECT_EQ(f.strip->GetMinSize(), wxSize(-1, 5 + wxk::gridHeaderHeight(f.strip)));
    EXPECT_EQ(f.strip->GetName(), L"panel");
}

TEST(TabRulesStrip, TheTenTabColours)
{
    using wxk::SmartColour;
    const DockTabColours& colours = DockTabColours::instance();
    EXPECT_EQ(&colours, &DockTabColours::instance());
    // Compares resolved colour values, so two SmartColour objects made in different ways count as
    // equal when they give the same colour.
    const auto rgb = [](const SmartColour& colour) { return wxk::rgbaToColour(colour.colour()); };
    struct Case
    {
        const char* what;
        const SmartColour& got;
        wxColour want;
    } cases[] = {
        {"background", colours.background, rgb(SmartColour(wxSYS_COLOUR_BTNFACE))},
        {"outline", colours.outline, rgb(SmartColour(wxSYS_COLOUR_BTNSHADOW))},
        {"inactive 1", colours.inactive1, rgb(SmartColour(kelm::String(L"Named/LightGray")))},
        {"inactive 2", colours.inactive2, rgb(SmartColour(kelm::String(L"Named/White")))},
        {"top line", colours.topLine, rgb(SmartColour(wxSYS_COLOUR_WINDOW))},
        {"active", colours.active, rgb(SmartColour(kelm::String(L"Named/White")))},
        {"active line 1", colours.activeLine1, wxColour(255, 200, 60, 255)},
        {"active line 2", colours.activeLine2, wxColour(230, 139, 44, 255)},
        {"text", colours.text, rgb(SmartColour(wxSYS_COLOUR_BTNTEXT))},
        {"text inactive", colours.textInactive, rgb(SmartColour(wxSYS_COLOUR_BTNTEXT))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb(c.got), c.want) << c.what;
    // The palette's names resolve to their colours, not to a fallback.
    EXPECT_EQ(rgb(colours.inactive2), wxColour(255, 255, 255));
    // The wanted values in the table come from the same name lookup as the strip's own, so a name
    // that failed to resolve would give the same result on both sides and pass there. Comparing
    // the two named colours with each other catches that.
    EXPECT_NE(rgb(colours.inactive1), rgb(colours.inactive2));
}

TEST(TabRulesStrip, ThePaintLaysOutOneRectanglePerEntryFromTitlesAndIcons)
{
    StripFrame f;
    // The four entries cover an icon with text, a hidden window, the active tab, and an empty
    // title with neither icon nor window.
    const InfoPtr layers = f.add(L"Layers", wxk::Icon(wxBitmap(16, 16)));
    const InfoPtr hidden = f.add(L"Hidden");
    const InfoPtr channels = f.add(L"Channels");
    const InfoPtr bare = f.add(L"", wxk::Icon(), false);
    f.list().hide(hidden);
    f.list().activate(channels);
    f.draw();

    const int ch = f.strip->GetClientSize().y;
    const int iconWidth = layers->icon.bitmapForWindow(f.strip).GetWidth();
    // Repeats the plain layout rules with measured text: 3 before the icon and 7 after it make up
    // the 10 added for an icon tab. The inactive height is ch - 3 and the active one ch - 2.
    const wxRect first(0, 2, f.strip->GetTextExtent(L"Layers").x + 3 + iconWidth + 7, ch - 3);
    // Starts at first.GetRight(), which in wx is the last column inside the rectangle, so
    // neighbours overlap by one column.
    const wxRect third(first.GetRight(), 2, f.strip->GetTextExtent(L"Channels").x + 6, ch - 2);
    const wxRect fourth(third.GetRight(), 2, 6, ch - 3);
    const std::vector<wxRect> want = {first, wxRect(), third, fourth};
    EXPECT_EQ(f.strip->tabRects(), want);
    // A fresh layout has to agree with the rectangles left by the paint as long as the list and
    // the size haven't changed.
    EXPECT_EQ(f.strip->layoutTabs(), want);
}

TEST(TabRulesStrip, AnEmptyListOrNoListDrawsNoTabs)
{
    StripFrame f;
    f.draw();
    EXPECT_TRUE(f.strip->tabRects().empty());

    // A strip with neither list nor owner must accept the whole drag sequence, including both
    // outcomes of dragFinished, and produce nothing.
    auto* orphan = new DockTabStrip(f.panel, nullptr, nullptr);
    orphan->SetSize(0, 0, 200, 30);
    wxBitmap bitmap(200, 30);
    wxMemoryDC dc(bitmap);
    orphan->draw(dc);
    EXPECT_TRUE(orphan->tabRects().empty());
    EXPECT_EQ(orphan->createDragFrame(), nullptr);
    EXPECT_FALSE(orphan->dragged());
    orphan->dragFinished(true);
    orphan->dragFinished(false);
    std::vector<DockComponentPtr> made;
    orphan->createComponents(false, made);
    EXPECT_TRUE(made.empty());
    orphan->Destroy();
}

TEST(TabRulesStrip, AZeroSizedStripStillKeepsTheRectanglesAlignedWithTheList)
{
    StripFrame f;
    f.add(L"Layers");
    const InfoPtr hidden = f.add(L"Hidden");
    f.add(L"Channels");
    f.list().hide(hidden);
    f.strip->SetSize(0, 0, 0, 0);
    f.draw();
    // Entries without room still get a rectangle, so index 1 remains the hidden window and doesn't
    // shift to the next tab.
    ASSERT_EQ(f.strip->tabRects().size(), 3u);
    EXPECT_TRUE(f.strip->tabRects()[1].IsEmpty());
    // A press lands on no tab of a strip without room.
    f.press(wxPoint(0, 0));
    EXPECT_EQ(wxk::DragEventHandler::instance().handler(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Presses

TEST(TabRulesPress, APressActivatesTheTabUnderItAndHandsTheDragToTheMainPanel)
{
    // The pressed and active values are list indices, not visible positions. In the hidden-tab
    // case, pressing index 2 hits the second visible tab and must activate window 2.
    struct Case
    {
        const char* what;
        bool hideMiddle;
        int pressed;        // index of the tab pressed, -1 for the free area right of the tabs
        int activeBefore;
        int activeAfter;
        int announcements;  // activeChanged emissions
    } cases[] = {
        {"an inactive tab", false, 0, 2, 0, 1},
        {"the active tab", false, 2, 2, 2, 0},
        {"the tab after a hidden one", true, 2, 0, 2, 1},
        {"the free area", false, -1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Declared before the frame, whose list may still announce while it goes.
        int announcements = 0;
        DockedWindowInfo* announced = nullptr;
        StripFrame f;
        const std::vector<InfoPtr> infos = {f.add(L"Layers"), f.add(L"Channels"), f.add(L"Gauges")};
        if (c.hideMiddle)
            f.list().hide(infos[1]);
        f.list().activate(infos[c.activeBefore]);
        f.draw();
        // Connected after the setup has activated its window, so the count covers just what the
        // press causes. Pressing the tab that is already active must leave it at 0.
        f.list().activeChanged.connect([&](DockedWindowInfo*, DockedWindowInfo* now) {
            ++announcements;
            announced = now;
        });

        const wxPoint point = c.pressed >= 0 ? centreOf(f.strip->tabRects()[c.pressed]) : wxPoint(290, 10);
        f.press(point);
        EXPECT_EQ(f.list().active(), infos[c.activeAfter]) << c.what;
        EXPECT_EQ(announcements, c.announcements) << c.what;
        if (c.announcements > 0) {
            EXPECT_EQ(announced, infos[c.activeAfter].get()) << c.what;
        }

        // Pressing a tab hands the drag to the panel even when that tab was already active. The
        // start point is in screen coordinates, hence the conversion of the client point.
        const wxk::DragEventHandler& drag = wxk::DragEventHandler::instance();
        if (c.pressed >= 0) {
            EXPECT_EQ(drag.handler(), static_cast<wxk::IDragHandler*>(f.panel)) << c.what;
            EXPECT_EQ(drag.info().source, static_cast<wxk::IDragSource*>(f.strip)) << c.what;
            EXPECT_EQ(drag.info().start, f.strip->ClientToScreen(point)) << c.what;
            EXPECT_EQ(drag.info().button, wxMOUSE_BTN_LEFT) << c.what;
        } else {
            EXPECT_EQ(drag.handler(), nullptr) << c.what;
        }
        // Ends the drag on each pass, because the handler is shared and a leftover would make the
        // free-area case find a handler that isn't null.
        if (drag.handler() != nullptr)
            wxk::endDragDrop(true);
        // A drag that never began leaves the list as the press made it.
        EXPECT_EQ(f.list().active(), infos[c.activeAfter]) << c.what;
        EXPECT_EQ(f.list().windows().size(), 3u) << c.what;
    }
}

TEST(TabRulesPress, WithoutAMainPanelAPressOnlyActivates)
{
    // The docked window is outside the panel's tree, so there is nobody to hand the drag to,
    // although the strip's parent window is a main panel.
    StripFrame f(false);
    const InfoPtr layers = f.add(L"Layers");
    f.add(L"Channels");
    f.draw();
    f.press(centreOf(f.strip->tabRects()[0]));
    EXPECT_EQ(f.list().active(), layers);
    EXPECT_EQ(wxk::DragEventHandler::instance().handler(), nullptr);
}

TEST(TabRulesPress, APressOnATabOfAWindowRemovedSinceThePaintDoesNothing)
{
    StripFrame f;
    const InfoPtr layers = f.add(L"Layers");
    const InfoPtr channels = f.add(L"Channels");
    const InfoPtr gauges = f.add(L"Gauges");
    f.list().activate(layers);
    f.draw();
    // The rectangle is taken before the removal, and no draw follows it, so the press lands where
    // the old tab was last painted. Index 2 then has no counterpart in a list of two windows.
    const wxRect gone = f.strip->tabRects()[2];
    f.list().remove(gauges);
    f.press(centreOf(gone));
    EXPECT_EQ(f.list().active(), layers);
    EXPECT_EQ(wxk::DragEventHandler::instance().handler(), nullptr);
}

TEST(TabRulesStrip, ADestroyedStripNoLongerFollowsTheList)
{
    StripFrame f;
    const InfoPtr layers = f.add(L"Layers");
    f.add(L"Channels");
    f.strip->Destroy();
    // The fixture's destructor destroys whatever strip points to, so a replacement has to stand in
    // for the one already destroyed. It gets no list, so it cannot be what reacts to the
    // activation below.
    f.strip = new DockTabStrip(f.panel, nullptr, nullptr);
    // Channels, added last, is active here, so this is a real change of the active window, and the
    // list announces it after its strip has gone.
    EXPECT_TRUE(f.list().activate(layers));
}

// ---------------------------------------------------------------------------------------------
// Tearing a tab off

TEST(TabRulesTearOff, TheDraggedTabLeavesItsPlaceAndTheFirstOtherWindowBecomesActive)
{
    // The window to activate is the first in list order that isn't being dragged, hidden or not:
    // dragging 1 of three gives 0, dragging 0 gives 1. If window 0 is hidden while 2 is dragged, 0
    // is shown again and activated.
    struct Case
    {
        const char* what;
        int count;
        int active;
        int hidden;   // -1 for none
        int activeDuring;
    } cases[] = {
        {"the middle of three", 3, 1, -1, 0},
        {"the first of three", 3, 0, -1, 1},
        {"the last of three", 3, 2, -1, 0},
        {"a hidden first window comes back", 3, 2, 0, 0},
        {"the only window", 1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        StripFrame f;
        std::vector<InfoPtr> infos;
        for (int i = 0; i < c.count; ++i)
            infos.push_back(f.add(L"Window " + std::to_wstring(i)));
        if (c.hidden >= 0)
            f.list().hide(infos[c.hidden]);
        f.list().activate(infos[c.active]);

        // The expectations hold with or without a returned frame. When there is one, the test has
        // to destroy it.
        if (DragFrame* frame = f.strip->createDragFrame())
            frame->Destroy();   // as the main dock panel does when the drag ends
        EXPECT_EQ(f.strip->dragged(), infos[c.active]) << c.what;
        EXPECT_EQ(f.list().active(), infos[c.activeDuring]) << c.what;
        // With a single window this is the dragged one itself: it stays active and is not marked
        // hidden, yet its rectangle is empty below. So a tab can be left out for being dragged,
        // not just for the hidden flag.
        EXPECT_FALSE(infos[c.activeDuring]->hidden) << c.what;
        // Beginning a drag takes nothing out of the list; the window keeps its index until the
        // drag finishes.
        EXPECT_EQ(f.list().windows().size(), static_cast<std::size_t>(c.count)) << c.what;

        f.draw();
        ASSERT_EQ(f.strip->tabRects().size(), static_cast<std::size_t>(c.count)) << c.what;
        EXPECT_TRUE(f.strip->tabRects()[c.active].IsEmpty()) << c.what;
        // In the single-window case both indices are the same, and that rectangle has just been
        // required to be empty.
        if (c.activeDuring != c.active) {
            EXPECT_FALSE(f.strip->tabRects()[c.activeDuring].IsEmpty()) << c.what;
        }
        f.strip->dragFinished(true);
    }
}

TEST(TabRulesTearOff, ACancelledDragRestoresTheTabAndAnAcceptedOneRemovesIt)
{
    // Passing true means the drop was not accepted: the window is kept and becomes active again.
    // Passing false removes it, and the window activated when the drag began, index 0, stays
    // active.
    struct Case
    {
        const char* what;
        bool notAccepted;
        bool listed;
        int activeAfter;
    } cases[] = {
        {"cancelled", true, true, 1},
        {"accepted", false, false, 0},
    };
    for (const Case& c : cases) {
        StripFrame f;
        const std::vector<InfoPtr> infos = {f.add(L"Layers"), f.add(L"Channels"), f.add(L"Gauges")};
        f.list().activate(infos[1]);
        if (DragFrame* frame = f.strip->createDragFrame())
            frame->Destroy();   // as the main dock panel does when the drag ends
        f.strip->dragFinished(c.notAccepted);
        EXPECT_FALSE(f.strip->dragged()) << c.what;
        EXPECT_EQ(f.list().contains(infos[1]), c.listed) << c.what;
        EXPECT_EQ(f.list().active(), infos[c.activeAfter]) << c.what;
        f.draw();
        ASSERT_EQ(f.strip->tabRects().size(), c.listed ? 3u : 2u) << c.what;
        // After either outcome no gap may remain: three full tabs after a cancel, two after an
        // accepted drop.
        for (const wxRect& r : f.strip->tabRects())
            EXPECT_FALSE(r.IsEmpty()) << c.what;
    }
}

TEST(TabRulesTearOff, AFinishWithoutABeginChangesNothing)
{
    // Even false, which removes a dragged window, must not remove the active one when no drag was
    // begun.
    for (bool notAccepted : {true, false}) {
        StripFrame f;
        const InfoPtr layers = f.add(L"Layers");
        const InfoPtr channels = f.add(L"Channels");
        f.strip->dragFinished(notAccepted);
        EXPECT_EQ(f.list().windows().size(), 2u);
        EXPECT_EQ(f.list().active(), channels);
    }
}

TEST(TabRulesTearOff, CreateComponentsMakesOneDockedWindowOfTheDraggedWindowUnlessRefused)
{
    StripFrame f;
    const InfoPtr layers = f.add(L"Layers");
    const InfoPtr channels = f.add(L"Channels");

    std::vector<DockComponentPtr> out;
    f.strip->createComponents(false, out);
    EXPECT_TRUE(out.empty()) << "nothing is dragged yet";

    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    const DockComponentPtr already = docking_test::dummyNode();
    // An existing element shows that createComponents appends to the vector rather than replacing
    // its contents. With true as first argument it adds nothing, even though a window is being
    // dragged.
    out = {already};
    f.strip->createComponents(true, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], already);

    f.strip->createComponents(false, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], already);
    // The raw pointer stays valid because out holds the node. The null check lets the assertion
    // below report a missing node instead of crashing here.
    DockedWindow* made = out[1] ? out[1]->asDockedWindow() : nullptr;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->windowList().windows().size(), 1u);
    // The new node's list holds the same info object as the strip's list, not a second one, so
    // until dragFinished(false) the window is listed in both.
    EXPECT_EQ(made->windowList().windows()[0], channels);
    EXPECT_NE(made, f.owner.get());
    // Making the new node does not take the window from this list; the drag's end does.
    EXPECT_TRUE(f.list().contains(channels));
    f.strip->dragFinished(false);
    EXPECT_FALSE(f.list().contains(channels));
    EXPECT_EQ(f.list().active(), layers);
}

TEST(TabRulesTearOff, DragSizeInfoIsTheDraggedWindowsOrTheDefaults)
{
    StripFrame f;
    // Taken with no drag running, this is the default: zeros apart from a maximum of 3000 and -1
    // for autohide and best. It also serves as the reference for the state after the drag.
    const DockSizeInfo none = f.strip->dragSizeInfo();
    for (const DockAxisInfo* axis : {&none.horz, &none.vert}) {
        EXPECT_EQ(axis->position, 0);
        EXPECT_EQ(axis->size, 0);
        EXPECT_EQ(axis->frac1, 0);
        EXPECT_EQ(axis->frac2, 0);
        EXPECT_EQ(axis->min, 0);
        EXPECT_EQ(axis->max, 3000);
        EXPECT_EQ(axis->autohide, -1);
        EXPECT_EQ(axis->best, -1);
        EXPECT_EQ(axis->priority, 0);
    }
    EXPECT_EQ(none.priority, 0);

    f.add(L"Layers");
    const InfoPtr channels = f.add(L"Channels");
    EXPECT_EQ(f.strip->dragSizeInfo(), none) << "a listed window is not yet dragged";
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    // The values come from the dragged window for as long as the drag lasts; after dragFinished
    // the defaults return, even though the cancel kept the window in the list.
    EXPECT_EQ(f.strip->dragSizeInfo(), channels->dragSizeInfo());
    f.strip->dragFinished(true);
    EXPECT_EQ(f.strip->dragSizeInfo(), none);
}

TEST(TabRulesTearOff, AWindowWithoutTargetCanStillBeTornOff)
{
    StripFrame f;
    f.add(L"Layers");
    // Added last, so it is the active window and therefore the one createDragFrame picks up. Its
    // window pointer is null, which must not stop the layout, the drag, the new component or the
    // restore after a cancel.
    const InfoPtr lost = f.add(L"Lost", wxk::Icon(), false);
    f.draw();
    ASSERT_FALSE(f.strip->tabRects()[1].IsEmpty());
    if (DragFrame* frame = f.strip->createDragFrame())
        frame->Destroy();   // as the main dock panel does when the drag ends
    EXPECT_EQ(f.strip->dragged(), lost);
    std::vector<DockComponentPtr> out;
    f.strip->createComponents(false, out);
    ASSERT_EQ(out.size(), 1u);
    f.strip->dragFinished(true);
    EXPECT_EQ(f.list().active(), lost);
}

} // namespace
