// How the main window reaches its docked windows: the look-ups of the docked window and node
// around a window, bringing a tab or a window forward, and moving or resizing a node with the
// fractions of its place within its parent kept first.
#include "main/docking_windowglue.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_component.h"
#include "tree/docking_document.h"

#include "docking_testsupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

using namespace docking;
using docking_test::DockingFrame;

namespace {

// ---- Placement fractions

TEST(DockPlacementFractions, EachEdgeIsAFractionOfTheParentsLastPixel)
{
    const struct
    {
        wxRect rect;
        wxRect parent;
        double left, right, top, bottom;
    } cases[] = {
        // Filling the parent spans 0 to 1 on both axes.
        {{0, 0, 101, 51}, {0, 0, 101, 51}, 0.0, 1.0, 0.0, 1.0},
        // The right half of 101 pixels: 50 / 100 to 100 / 100.
        {{50, 0, 51, 51}, {0, 0, 101, 51}, 0.5, 1.0, 0.0, 1.0},
        // A band in the middle of the height.
        {{0, 10, 101, 21}, {0, 0, 101, 51}, 0.0, 1.0, 0.2, 0.6},
        // A parent of one pixel or none has no span: both fractions 0.
        {{0, 0, 1, 1}, {0, 0, 1, 0}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        DockSizeInfo info;
        info.horz.frac1 = info.horz.frac2 = info.vert.frac1 = info.vert.frac2 = 7.0;
        placementFractions(info, c.rect, c.parent);
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        EXPECT_DOUBLE_EQ(info.horz.frac1, c.left);
        EXPECT_DOUBLE_EQ(info.horz.frac2, c.right);
        EXPECT_DOUBLE_EQ(info.vert.frac1, c.top);
        EXPECT_DOUBLE_EQ(info.vert.frac2, c.bottom);
    }
}

// A node that counts its layouts.
class CountingNode : public DummyHudDockComponent
{
public:
    void layout() override { ++layouts; }
    int layouts = 0;
};

void place(DockComponent& node, int x, int y, int width, int height)
{
    node.sizeInfo.horz.position = x;
    node.sizeInfo.vert.position = y;
    node.sizeInfo.horz.size = width;
    node.sizeInfo.vert.size = height;
}

TEST(DockComponentPlacement, MovingOrResizingKeepsTheOldPlaceAsFractionsThenLaysOut)
{
    const auto parent = makeDockNode<DummyHudDockComponent>();
    place(*parent, 0, 0, 201, 101);
    const auto node = makeDockNode<CountingNode>();
    node->setParent(parent.get());
    place(*node, 100, 0, 101, 51);

    node->setPosition(wxPoint(10, 20));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.5);
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac2, 1.0);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac2, 0.5);
    EXPECT_EQ(node->sizeInfo.horz.position, 10);
    EXPECT_EQ(node->sizeInfo.vert.position, 20);
    EXPECT_EQ(node->sizeInfo.horz.size, 101);   // the size stays
    EXPECT_EQ(node->layouts, 1);

    // The fractions are of the place before the change: (10, 20) now.
    node->setSize(wxSize(41, 11));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.05);
    EXPECT_DOUBLE_EQ(node->sizeInfo.vert.frac1, 0.2);
    EXPECT_EQ(node->sizeInfo.horz.size, 41);
    EXPECT_EQ(node->sizeInfo.vert.size, 11);
    EXPECT_EQ(node->sizeInfo.horz.position, 10);   // the position stays
    EXPECT_EQ(node->layouts, 2);
}

TEST(DockComponentPlacement, ANodeWithoutParentKeepsItsFractions)
{
    const auto node = makeDockNode<CountingNode>();
    node->sizeInfo.horz.frac1 = 0.25;
    node->setPosition(wxPoint(5, 6));
    node->setSize(wxSize(7, 8));
    EXPECT_DOUBLE_EQ(node->sizeInfo.horz.frac1, 0.25);
    EXPECT_EQ(node->sizeInfo.horz.position, 5);
    EXPECT_EQ(node->sizeInfo.vert.size, 8);
    EXPECT_EQ(node->layouts, 2);
}

// ---- Look-ups and bringing forward

wxWindow* contentOf(const DockedWindow& node)
{
    return node.activeWindowInfo()->targetWindow();
}

TEST(DockWindowGlue, TheDockedWindowAndNodeAroundAWindowAreFoundInTheLivePanels)
{
    DockingFrame dock;
    dock.dockThree();
    wxWindow* const inB = contentOf(*dock.b);
    EXPECT_EQ(findDockedWindow(inB), dock.b.get());
    EXPECT_EQ(dockComponentOf(inB), dock.b.get());
    // A window inside a tab is in the node, though it is no tab of its own.
    auto* const child = new wxPanel(inB);
    EXPECT_EQ(findDockedWindow(child), nullptr);
    EXPECT_EQ(dockComponentOf(child), dock.b.get());
    // Windows outside every tree, and none.
    auto* const loose = new wxPanel(dock.frame);
    EXPECT_EQ(findDockedWindow(loose), nullptr);
    EXPECT_EQ(dockComponentOf(loose), nullptr);
    EXPECT_EQ(findDockedWindow(nullptr), nullptr);
    EXPECT_EQ(dockComponentOf(nullptr), nullptr);
    EXPECT_FALSE(activatePanelTab(loose));
}

TEST(DockWindowGlue, ActivatingAPanelsTabMakesItCurrentAndAWindowInsideATabKeepsTheCurrentOne)
{
    DockingFrame dock;
    dock.dockThree();
    wxWindow* const first = contentOf(*dock.a);
    auto* const second = new wxPanel(dock.frame);
    dock.a->addWindow(kelm::makeRC<DockedWindowInfo>(second, L"second", kelm::gui::wx::Icon(), 0, wxSize(-1, -1)));
    ASSERT_EQ(contentOf(*dock.a), second);

    EXPECT_TRUE(activatePanelTab(first));
    EXPECT_EQ(contentOf(*dock.a), first);
    auto* const inside = new wxPanel(first);
    EXPECT_TRUE(activatePanelTab(inside));
    EXPECT_EQ(contentOf(*dock.a), first);
    EXPECT_TRUE(activatePanelTab(second));
    EXPECT_EQ(contentOf(*dock.a), second);
}

TEST(DockWindowGlue, ShowWindowBringsADockedTabForwardAndAnswersFalseForOthers)
{
    DockingFrame dock;
    dock.dockThree();
    wxWindow* const first = contentOf(*dock.c);
    auto* const second = new wxPanel(dock.frame);
    dock.c->addWindow(kelm::makeRC<DockedWindowInfo>(second, L"second", kelm::gui::wx::Icon(), 0, wxSize(-1, -1)));
    ASSERT_EQ(contentOf(*dock.c), second);

    EXPECT_TRUE(dock.panel->showWindow(first));
    EXPECT_EQ(contentOf(*dock.c), first);
    EXPECT_TRUE(first->IsShown());

    auto* const loose = new wxPanel(dock.frame);
    EXPECT_FALSE(dock.panel->showWindow(loose));
    EXPECT_FALSE(dock.panel->showWindow(nullptr));
}

TEST(DockWindowGlue, ShowWindowShowsADocumentsWindow)
{
    DockingFrame dock;
    auto* const content = new wxPanel(dock.frame);
    const auto document = makeDockNode<DockDocument>(content);
    SimpleDragSource source(document.get());
    ASSERT_TRUE(dock.panel->dock(&source, DockRight));
    document->show(false);
    EXPECT_TRUE(dock.panel->showWindow(content));
    EXPECT_EQ(document->state(), Docked);
}

} // namespace
