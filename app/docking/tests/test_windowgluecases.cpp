// The look-ups through which the main window reaches its docked windows, over a real dock
// panel with three docked windows, and a node's move or resize keeping its place in its
// parent as fractions first.
#include "main/docking_windowglue.h"

#include "docked/docking_dockedwindow.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_component.h"
#include "windows/docking_windowinfo.h"

#include "docking_testsupport.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

namespace {

using docking_test::DockingFrame;
using docking_test::TestPanel;

// With the parent at 0, a fraction is the edge's pixel divided by the parent's extent less one,
// and the far edge is the last pixel inside the rectangle. In the first case the left is 25 / 100
// and the right (25 + 51 - 1) / 100; in the second the top is 10 / 40 and the bottom 30 / 40.
TEST(WindowGlueFractions, EachEdgeIsAFractionOfTheParentExtentLessOne)
{
    struct Case
    {
        wxRect rect;
        wxRect parent;
        double left, right, top, bottom;
    };
    const Case cases[] = {
        {{25, 0, 51, 51}, {0, 0, 101, 51}, 0.25, 0.75, 0.0, 1.0},
        {{0, 10, 101, 21}, {0, 0, 101, 41}, 0.0, 1.0, 0.25, 0.75},
        {{0, 0, 1, 1}, {0, 0, 1, 1}, 0.0, 0.0, 0.0, 0.0},     // no extent to divide by
        {{3, 3, 5, 5}, {0, 0, 0, 0}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height
                                        << " in " << c.parent.width << "x" << c.parent.height);
        docking::DockSizeInfo info;
        docking::placementFractions(info, c.rect, c.parent);
        EXPECT_DOUBLE_EQ(info.horz.frac1, c.left);
        EXPECT_DOUBLE_EQ(info.horz.frac2, c.right);
        EXPECT_DOUBLE_EQ(info.vert.frac1, c.top);
        EXPECT_DOUBLE_EQ(info.vert.frac2, c.bottom);
    }
}

// Gives all four numbers at once, so a check after a move also sees that the size stayed.
wxRect placed(const docking::DockComponent& node)
{
    const docking::DockSizeInfo& info = node.sizeInfo;
    return {info.horz.position, info.vert.position, info.horz.size, info.vert.size};
}

// Writes the record directly and not through setPosition or setSize, so no fractions are computed
// while a test sets up its nodes.
void place(docking::DockComponent& node, const wxRect& rect)
{
    node.sizeInfo.horz.position = rect.x;
    node.sizeInfo.horz.size = rect.width;
    node.sizeInfo.vert.position = rect.y;
    node.sizeInfo.vert.size = rect.height;
}

TEST(WindowGlueFractions, MovingOrResizingANodeFirstKeepsItsOldPlaceInItsParent)
{
    auto parent = docking_test::dummyNode();
    auto node = docking_test::dummyNode();
    place(*parent, {0, 0, 201, 101});
    place(*node, {50, 25, 101, 51});
    node->setParent(parent.get());

    // The fractions come from the place being left: 50 / 200 and 150 / 200 across, 25 / 100 and 75
    // / 100 down.
    node->setPosition(wxPoint(10, 10));
    EXPECT_EQ(placed(*node), wxRect(10, 10, 101, 51));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.25);
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac2, 0.75);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac1, 0.25);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac2, 0.75);

    // The place being left is now (10, 10) with the size still 101 x 51, which gives 10 / 200, 110
    // / 200, 10 / 100 and 60 / 100. The new size has no part in them.
    node->setSize(wxSize(21, 31));
    EXPECT_EQ(placed(*node), wxRect(10, 10, 21, 31));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.05);
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac2, 0.55);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac1, 0.1);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac2, 0.6);
}

// With no parent there is no extent to divide by: the new place and size apply, and the fractions
// keep their initial 0.
TEST(WindowGlueFractions, ANodeWithoutParentMovesWithoutFractions)
{
    auto node = docking_test::dummyNode();
    place(*node, {50, 25, 101, 51});
    node->setPosition(wxPoint(3, 4));
    node->setSize(wxSize(7, 8));
    EXPECT_EQ(placed(*node), wxRect(3, 4, 7, 8));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.0);
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac2, 0.0);
}

// Docks a, b and c before each test body runs. The fixture is built anew for each test, so a tab
// added in one is not seen by another.
class WindowGlueCases : public testing::Test
{
protected:
    WindowGlueCases() { m_dock.dockThree(); }

    // Answers the window of the active tab, so the result changes when another tab becomes
    // current. The node must have an active tab.
    static wxWindow* panelOf(const kelm::RefCountedGuardedPtr<docking::DockedWindow>& docked)
    {
        return docked->activeWindowInfo()->targetWindow();
    }

    DockingFrame m_dock;
};

TEST_F(WindowGlueCases, LookUpsFindTheDockedWindowAroundAWindow)
{
    wxWindow* const a = panelOf(m_dock.a);
    wxWindow* const b = panelOf(m_dock.b);
    auto* const inside = new wxPanel(b);   // b's child
    // Lives on the stack and goes before the fixture's frame does, which takes it out of the
    // frame's children in time.
    wxPanel stranger(m_dock.frame);

    EXPECT_EQ(docking::findDockedWindow(a), m_dock.a.get());
    EXPECT_EQ(docking::findDockedWindow(b), m_dock.b.get());
    EXPECT_EQ(docking::findDockedWindow(&stranger), nullptr);
    EXPECT_EQ(docking::findDockedWindow(nullptr), nullptr);

    EXPECT_EQ(docking::dockComponentOf(a), m_dock.a.get());
    EXPECT_EQ(docking::dockComponentOf(inside), m_dock.b.get());
    EXPECT_EQ(docking::dockComponentOf(&stranger), nullptr);
    EXPECT_EQ(docking::dockComponentOf(nullptr), nullptr);

    EXPECT_FALSE(docking::activatePanelTab(&stranger));
    EXPECT_FALSE(docking::activatePanelTab(nullptr));
}

TEST_F(WindowGlueCases, ActivatingATabMakesItCurrentAndAWindowInsideKeepsTheCurrentOne)
{
    // Taken before the second tab is added, because panelOf knows only the active tab.
    wxWindow* const first = panelOf(m_dock.a);
    auto* const second = new TestPanel(m_dock.panel->innerPanel());   // taken over by a
    m_dock.a->addWindow(kelm::RCPtr<docking::DockedWindowInfo>(
        new docking::DockedWindowInfo(second, kelm::String(L"A2"), {}, 0, {-1, -1})));
    auto* const inside = new wxPanel(second);   // second's child

    EXPECT_TRUE(docking::activatePanelTab(first));
    EXPECT_EQ(m_dock.a->activeWindowInfo()->targetWindow(), first);
    EXPECT_TRUE(docking::activatePanelTab(second));
    EXPECT_EQ(m_dock.a->activeWindowInfo()->targetWindow(), second);
    // A window within a tab is still in the panel, so the answer is true, but it is no tab itself
    // and second stays current.
    EXPECT_TRUE(docking::activatePanelTab(inside));
    EXPECT_EQ(m_dock.a->activeWindowInfo()->targetWindow(), second);
    EXPECT_EQ(docking::findDockedWindow(second), m_dock.a.get());
}

TEST_F(WindowGlueCases, ShowWindowAnswersWhetherADockedWindowShowedIt)
{
    wxWindow* const c = panelOf(m_dock.c);
    wxPanel stranger(m_dock.frame);
    EXPECT_TRUE(m_dock.panel->showWindow(c));
    EXPECT_FALSE(m_dock.panel->showWindow(&stranger));
}

} // namespace
