#include "main/docking_droptracker.h"

#include "docked/docking_dockedwindowpanel.h"
#include "drag/docking_hintframe.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_maindockpanel.h"

#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "docking_mainpaneltestsupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace docking;
using docking_test::screenRectOf;
using docking_test::centreOf;
using docking_test::siteFor;
using docking_test::DockingFrame;
using docking_test::SiteImagesScope;
using kelm::gui::wx::DragInfo;

namespace {

// A | (B / C) with A pinned to the left strip and its panel closed: the strip moves the dock
// area off the panel's own corner, which every placement on screen has to follow.
struct StripShifted : DockingFrame
{
    StripShifted()
    {
        dockThree();
        panel->setAutoHide(a.get(), true, false);
        panel->closeAutoHidePanel(false);
        panel->layout();
    }
};

// Drags C: begun over C, so that the tests choose every later position.
struct DraggingC
{
    explicit DraggingC(DockingFrame& dock) : panel(*dock.panel), info{{}, {}, 1, static_cast<IDragDockSource*>(dock.c.get())}
    {
        info.point = info.start = centreOf(screenRectOf(*dock.c));
        panel.beginDrag(info);
    }
    ~DraggingC()
    {
        panel.dropAt(true, info);
        info.source->dragFinished(true);
        panel.dragEnded(true, info);
    }
    DraggingC(const DraggingC&) = delete;
    DraggingC& operator=(const DraggingC&) = delete;

    DockDropTracker& moveTo(wxPoint point)
    {
        info.point = point;
        panel.dragMoved(info);
        return *panel.tracker();
    }

    MainDockPanelDocking& panel;
    DragInfo info;
};

} // namespace

TEST(DockDropTrackerSites, OuterSitesFrameTheDockAreaAndTargetSitesSurroundTheNodeOnScreen)
{
    SiteImagesScope images;
    StripShifted dock;
    ASSERT_TRUE(dock.panel->strip(DockLeft).IsShown());
    const wxRect area = dock.panel->availableScreenRect();
    ASSERT_GT(area.x, dock.panel->GetScreenPosition().x) << "the strip moves the dock area";

    DraggingC drag(dock);
    const wxRect placeOfB = screenRectOf(*dock.b);
    DockDropTracker& tracker = drag.moveTo(placeOfB.GetTopLeft() + wxPoint(8, 8));
    ASSERT_EQ(tracker.target(), dock.b.get());

    // In creation order: the outer sites, then B's for every side and inside (a docked window
    // takes no insert drop).
    const std::vector<std::pair<DockComponent*, DockPosition>> order = {
        {dock.panel, DockLeft}, {dock.panel, DockRight},  {dock.panel, DockTop},    {dock.panel, DockBottom},
        {dock.b.get(), DockLeft}, {dock.b.get(), DockRight}, {dock.b.get(), DockTop}, {dock.b.get(), DockBottom},
        {dock.b.get(), DockInside},
    };
    ASSERT_EQ(tracker.sites().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tracker.sites()[i]->target(), order[i].first);
        EXPECT_EQ(tracker.sites()[i]->position(), order[i].second);
        EXPECT_TRUE(tracker.sites()[i]->IsShown());
    }

    const int m = kelm::gui::wx::dpiScale(dock.panel, 5);
    const wxSize inside = siteFor(tracker, dock.b.get(), DockInside)->GetSize();
    ASSERT_GT(inside.x, 0);
    const wxPoint mid = centreOf(area);
    auto at = [&](const DockComponent* target, DockPosition position) {
        return siteFor(tracker, target, position)->GetScreenRect();
    };
    EXPECT_EQ(at(dock.panel, DockLeft).GetTopLeft(), wxPoint(area.x + m, mid.y - inside.y / 2));
    EXPECT_EQ(at(dock.panel, DockRight).GetRight(), area.GetRight() - m);
    EXPECT_EQ(at(dock.panel, DockTop).GetTopLeft(), wxPoint(mid.x - inside.x / 2, area.y + m));
    EXPECT_EQ(at(dock.panel, DockBottom).GetBottom(), area.GetBottom() - m);

    const wxPoint centreOfB = centreOf(placeOfB);
    const wxPoint corner(centreOfB.x - inside.x / 2, centreOfB.y - inside.y / 2);
    EXPECT_EQ(at(dock.b.get(), DockInside).GetTopLeft(), corner);
    EXPECT_EQ(at(dock.b.get(), DockLeft).GetRight(), corner.x - m - 1);
    EXPECT_EQ(at(dock.b.get(), DockRight).GetLeft(), corner.x + inside.x + m);
    EXPECT_EQ(at(dock.b.get(), DockTop).GetBottom(), corner.y - m - 1);
    EXPECT_EQ(at(dock.b.get(), DockBottom).GetTop(), corner.y + inside.y + m);
}

TEST(DockDropTrackerHint, ASideSiteHintsItsHalfOfTheTargetOnScreenAndHoverFollowsThePointer)
{
    SiteImagesScope images;
    StripShifted dock;
    DraggingC drag(dock);
    const wxRect placeOfB = screenRectOf(*dock.b);
    DockDropTracker& tracker = drag.moveTo(placeOfB.GetTopLeft() + wxPoint(8, 8));
    DockSite* right = siteFor(tracker, dock.b.get(), DockRight);
    ASSERT_NE(right, nullptr);

    drag.moveTo(centreOf(right->GetScreenRect()));
    EXPECT_EQ(tracker.hovered(), right);
    EXPECT_TRUE(right->hover());
    EXPECT_EQ(tracker.hintTarget(), dock.b.get());
    EXPECT_EQ(tracker.hintPosition(), DockRight);
    const wxRect hint = tracker.hint()->GetScreenRect();
    EXPECT_TRUE(tracker.hint()->IsShown());
    EXPECT_TRUE(placeOfB.Contains(hint)) << "hint " << hint.x << "," << hint.y << " " << hint.width << "x" << hint.height;
    EXPECT_EQ(hint.GetRight(), placeOfB.GetRight());
    EXPECT_EQ(hint.y, placeOfB.y);
    EXPECT_LE(std::abs(hint.width - placeOfB.width / 2), DockSash::Thickness);

    // Off the site, over B: hover and hint go, the sites stay.
    const std::vector<DockDropTracker::SitePtr> sites = tracker.sites();
    drag.moveTo(placeOfB.GetTopLeft() + wxPoint(9, 9));
    EXPECT_EQ(tracker.hovered(), nullptr);
    EXPECT_FALSE(right->hover());
    EXPECT_EQ(tracker.hintTarget(), nullptr);
    EXPECT_FALSE(tracker.hint()->IsShown());
    EXPECT_EQ(tracker.sites(), sites) << "the same target keeps its sites";
}

TEST(DockDropTrackerHint, TwoMovesOverTheSameSiteLeaveTheHintFrameAlone)
{
    SiteImagesScope images;
    StripShifted dock;
    DraggingC drag(dock);
    DockDropTracker& tracker = drag.moveTo(screenRectOf(*dock.b).GetTopLeft() + wxPoint(8, 8));
    DockSite* top = siteFor(tracker, dock.b.get(), DockTop);
    ASSERT_NE(top, nullptr);
    const wxRect site = top->GetScreenRect();
    drag.moveTo(site.GetTopLeft() + wxPoint(1, 1));
    ASSERT_TRUE(tracker.hint()->IsShown());

    // Moved away by hand: a second move over the same site must not place it again.
    const wxRect elsewhere(10, 10, 33, 44);
    tracker.hint()->SetSize(elsewhere);
    drag.moveTo(site.GetBottomRight() - wxPoint(1, 1));
    EXPECT_EQ(tracker.hovered(), top);
    EXPECT_EQ(tracker.hint()->GetScreenRect(), elsewhere);
}

TEST(DockDropTrackerSites, ANewNodeUnderThePointerReplacesTheSitesAndOnlyTheOuterOnesStayForThePanel)
{
    SiteImagesScope images;
    StripShifted dock;
    const int before = docking_test::liveFrames(L"DockSite");
    DraggingC drag(dock);
    DockDropTracker& tracker = drag.moveTo(screenRectOf(*dock.b).GetTopLeft() + wxPoint(8, 8));
    const std::size_t siteCount = tracker.sites().size();
    EXPECT_EQ(docking_test::liveFrames(L"DockSite"), before + static_cast<int>(siteCount));

    // C is dragged and hidden, so B fills the column: over the strip there is no panel, and the
    // panel's own outer sites are all there is.
    const wxRect strip = dock.panel->strip(DockLeft).GetScreenRect();
    drag.moveTo(centreOf(strip));
    EXPECT_EQ(tracker.target(), dock.panel);
    EXPECT_EQ(tracker.sites().size(), 4u);
    EXPECT_EQ(tracker.hintTarget(), nullptr);
    EXPECT_EQ(docking_test::liveFrames(L"DockSite"), before + 4);
}
