#include "tree/docking_document.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"
#include "tree/docking_splitter.h"

#include "docking_testsupport.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

using namespace docking;
using docking_test::dummyNode;
using docking_test::TestMainPanel;

namespace {

// One main dock panel of the given client size, laid out again on resizing.
struct PanelFrame : docking_test::MainPanelFrame<TestMainPanel>
{
    using MainPanelFrame::MainPanelFrame;

    void resize(wxSize size)
    {
        frame->SetClientSize(size);
        frame->Layout();
        panel->layout();
    }
};

// A splitter as the panel's root holding one child, laid out.
kelm::RefCountedGuardedPtr<DockSplitter> rootWithOne(DockPanel& panel, const DockComponentPtr& child)
{
    auto splitter = makeDockNode<DockSplitter>();
    panel.setRoot(splitter);
    splitter->setChild(child);
    panel.layout();
    return splitter;
}

kelm::gui::wx::DragInfo dragFrom(wxPoint start, wxPoint now)
{
    kelm::gui::wx::DragInfo info;
    info.start = start;
    info.point = now;
    info.button = 1;
    return info;
}

} // namespace

TEST(DockSplitterInPanel, InsertingBesideALaidOutChildSplitsInHalvesAroundTheSash)
{
    PanelFrame f;
    auto a = dummyNode();
    auto b = dummyNode();
    auto splitter = rootWithOne(*f.panel, a);
    ASSERT_EQ(splitter->sizeInfo.horz.size, 600);
    EXPECT_FALSE(splitter->sash()) << "no sash with one child";

    ASSERT_TRUE(splitter->insert(b, DockRight));
    EXPECT_DOUBLE_EQ(splitter->proportion(), 0.5);
    EXPECT_EQ(a->sizeInfo.horz.size, 298);
    EXPECT_EQ(b->sizeInfo.horz.size, 298);
    ASSERT_NE(splitter->sash(), nullptr);
    EXPECT_EQ(splitter->sash()->GetRect(), wxRect(298, 0, 4, 400));
    EXPECT_EQ(b->sizeInfo.horz.position, 302);
    EXPECT_FALSE(splitter->insert(dummyNode(), DockLeft)) << "two children take no third";
}

TEST(DockSplitterInPanel, ResizingGivesTheChangeToTheHigherPriorityOrKeepsTheProportion)
{
    for (const int firstPriority : {1, 0}) {
        PanelFrame f;
        auto a = dummyNode(0, -1, firstPriority);
        auto b = dummyNode();
        auto splitter = rootWithOne(*f.panel, a);
        splitter->insert(b, DockRight);
        splitter->setSizes(200, 396);
        const double proportion = splitter->proportion();
        f.resize(wxSize(700, 400));
        if (firstPriority == 1) {
            EXPECT_EQ(a->sizeInfo.horz.size, 300) << "the first grows by 100";
            EXPECT_EQ(b->sizeInfo.horz.size, 396) << "the second keeps its length";
        } else {
            EXPECT_EQ(a->sizeInfo.horz.size, static_cast<int>(696 * proportion));
            EXPECT_EQ(a->sizeInfo.horz.size + b->sizeInfo.horz.size, 696);
        }
    }
}

TEST(DockSplitterInPanel, SashDragsStopAtAMinimumAndEscapeChangesNothing)
{
    PanelFrame f;
    f.frame->Show();
    auto a = dummyNode(100);
    auto b = dummyNode(50);
    auto splitter = rootWithOne(*f.panel, a);
    splitter->insert(b, DockRight);
    DockSash* sash = splitter->sash();
    ASSERT_NE(sash, nullptr);
    const wxPoint start = sash->GetScreenPosition();
    const int panelLeft = f.panel->GetScreenPosition().x;

    sash->beginDrag(dragFrom(start, start));
    ASSERT_NE(sash->hint(), nullptr);
    EXPECT_EQ(sash->hint()->GetName(), L"DockSashHint");
    sash->dragMoved(dragFrom(start, start - wxPoint(250, 40)));
    EXPECT_EQ(sash->hint()->GetPosition(), wxPoint(panelLeft + 100, start.y)) << "stops at the first's min, y kept";
    testsupport::saveScreenshot(f.frame, "docking_sash_drag");
    sash->dropAt(false, dragFrom(start, start - wxPoint(250, 0)));
    EXPECT_EQ(sash->hint(), nullptr);
    EXPECT_EQ(a->sizeInfo.horz.size, 100) << "exactly its min";
    EXPECT_EQ(b->sizeInfo.horz.size, 496);

    sash->beginDrag(dragFrom(start, start));
    sash->dragMoved(dragFrom(start, start + wxPoint(1000, 0)));
    EXPECT_EQ(sash->hint()->GetPosition().x, panelLeft + 600 - 4 - 50) << "stops at the second's min";
    sash->dropAt(true, dragFrom(start, start + wxPoint(1000, 0)));
    EXPECT_EQ(sash->hint(), nullptr) << "the hint goes also when cancelled";
    EXPECT_EQ(a->sizeInfo.horz.size, 100) << "a cancelled drag changes nothing";
    EXPECT_EQ(splitter->lengths(), (SplitLengths{100, 496}));
}

TEST(DockSplitterInPanel, HiddenChildrenHideTheSplitterAndPruningCollapsesIt)
{
    PanelFrame f;
    auto a = dummyNode();
    auto b = dummyNode();
    auto inner = makeDockNode<DockSplitter>();
    auto outer = rootWithOne(*f.panel, inner);
    inner->setChild(a);
    inner->insert(b, DockBottom);
    outer->insert(dummyNode(), DockLeft);

    a->hide();
    b->hide();
    inner->updateSizeHints();
    EXPECT_EQ(inner->state(), Hidden);
    b->show(true);
    inner->updateSizeHints();
    EXPECT_EQ(inner->state(), Docked) << "back when a child is shown";

    inner->replaceChild(DockComponentPtr(a.get()), {});
    f.panel->prune();
    EXPECT_EQ(outer->second(), b.get()) << "the remaining child takes the splitter's place";
    EXPECT_EQ(b->parent(), outer.get());
}

TEST(DockPanelLayout, SuspendedLayoutWaitsAndPermissionsFollowTheOuterPanel)
{
    PanelFrame f;
    f.panel->setLayoutEnabled(false);
    auto a = dummyNode();
    auto splitter = makeDockNode<DockSplitter>();
    splitter->setChild(a);
    f.panel->setRoot(splitter);
    EXPECT_TRUE(f.panel->layoutPending());
    EXPECT_EQ(a->sizeInfo.horz.size, 0) << "nothing laid out while suspended";
    f.panel->setLayoutEnabled(true);
    f.panel->layout();
    EXPECT_FALSE(f.panel->layoutPending());
    EXPECT_EQ(a->sizeInfo.horz.size, 600);

    // An inner panel of the main one: resizing is refused from outside.
    DockPanel* inner = new DockPanel(f.panel);
    inner->SetSize(0, 0, 300, 200);
    inner->setOuter(f.panel);
    auto innerSplit = rootWithOne(*inner, dummyNode());
    innerSplit->insert(dummyNode(), DockRight);
    ASSERT_NE(innerSplit->sash(), nullptr);
    EXPECT_TRUE(innerSplit->sash()->IsEnabled());
    f.panel->setAllowResize(false);
    EXPECT_FALSE(inner->allowsResize());
    inner->refreshDecorations();
    EXPECT_FALSE(innerSplit->sash()->IsEnabled());

    // The second of two panels hosts a document; a window of no panel is found nowhere.
    auto* window = new docking_test::TestPanel(f.frame);
    auto document = makeDockNode<DockDocument>(window);
    innerSplit->replaceChild(DockComponentPtr(innerSplit->first()), document);
    EXPECT_EQ(DockPanel::findDockComponent(window), document.get());
    auto* stray = new docking_test::TestPanel(f.frame);
    EXPECT_EQ(DockPanel::findDockComponent(stray), nullptr);
}

TEST(DockPanelLayout, ScreenshotOfTwoSplittersWithADocumentAndNodes)
{
    PanelFrame f(wxSize(640, 400));
    auto* window = new docking_test::TestPanel(f.frame);
    window->SetBackgroundColour(*wxWHITE);
    auto document = makeDockNode<DockDocument>(window);
    auto top = rootWithOne(*f.panel, document);
    EXPECT_EQ(f.panel->centre(), document.get()) << "a wrapped document is the centre";
    EXPECT_EQ(window->GetParent(), f.panel);
    auto second = makeDockNode<DockSplitter>();
    second->setChild(dummyNode(0, 200));
    second->sizeInfo.horz.best = 200;
    top->insert(second, DockRight);
    second->insert(dummyNode(), DockBottom);
    f.panel->layout();
    // The new split gives the tool column its best width of the previous total (640), and the
    // proportion of that shares the room after the sash (636): 440 / 640 of it.
    EXPECT_EQ(window->GetRect(), wxRect(0, 0, 437, 400));
    EXPECT_EQ(second->sizeInfo.horz.size, 199);
    ASSERT_NE(second->sash(), nullptr);
    // The stacked split starts from halves of the height it divides (200 and 200), whose
    // proportion then shares the room after the sash.
    EXPECT_EQ(second->sash()->GetRect(), wxRect(441, 198, 199, 4));
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(f.frame, "docking_two_splitters").empty());
}

TEST(MainDockPanel, PanelUnderFindsThePanelHoldingTheWindowAtAPoint)
{
    PanelFrame f(wxSize(400, 300));
    f.frame->Show();
    auto* window = new docking_test::TestPanel(f.panel);
    auto document = makeDockNode<DockDocument>(window);
    rootWithOne(*f.panel, document);
    wxYield();
    ASSERT_EQ(window->GetParent(), f.panel);
    const wxRect onScreen = f.panel->GetScreenRect();
    struct Case
    {
        const char* what;
        wxPoint point;
        DockPanel* expected;
    } cases[] = {
        {"over a document window of the tree", window->GetScreenRect().GetPosition() + wxPoint(10, 10), f.panel},
        {"over the panel's last pixel", onScreen.GetBottomRight(), f.panel},
        {"past the panel's right edge", onScreen.GetTopRight() + wxPoint(40, 5), nullptr},
        {"far from every window", wxPoint(1590, 1190), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.panel->panelUnder(c.point), c.expected) << c.what;
}

TEST(MainDockPanel, AvailableRectIsWhatTheSizerWasGivenInClientAndScreenCoordinates)
{
    PanelFrame f(wxSize(500, 300));
    f.frame->Show();
    rootWithOne(*f.panel, dummyNode());
    wxYield();
    EXPECT_EQ(f.panel->availableRect(), wxRect(0, 0, 500, 300));
    EXPECT_EQ(f.panel->availableScreenRect(), wxRect(f.panel->ClientToScreen(wxPoint(0, 0)), wxSize(500, 300)));
    f.resize(wxSize(640, 200));
    EXPECT_EQ(f.panel->availableRect(), wxRect(0, 0, 640, 200));
    EXPECT_EQ(f.panel->sizeInfo.horz.size, 640) << "the size handler records the area";
    EXPECT_EQ(f.panel->sizeInfo.vert.size, 200);
}

TEST(MainDockPanel, AddDocksANodeThroughASimpleDragSourceBesideItsTarget)
{
    PanelFrame f;
    auto a = dummyNode(0, -1, 1);
    ASSERT_TRUE(f.panel->add(a, DockLeft, nullptr)) << "an empty panel takes it as its only child";
    EXPECT_EQ(f.panel->root(), a.get()) << "its splitter of one is pruned";
    EXPECT_EQ(a->dockPanel(), f.panel);

    auto b = dummyNode(120);
    ASSERT_TRUE(f.panel->add(b, DockBottom, nullptr)) << "beside the panel's root";
    ASSERT_EQ(a->parent(), b->parent());
    auto* pair = dynamic_cast<DockSplitter*>(a->parent());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->splitDirection(), SplitVertical);
    EXPECT_EQ(pair->first(), a.get());
    EXPECT_EQ(pair->second(), b.get());
    EXPECT_EQ(b->sizeInfo.vert.size, 0) << "the lower priority ends at its vertical min, which it lacks";
    EXPECT_EQ(a->sizeInfo.vert.size + b->sizeInfo.vert.size + 4, 400);

    // The source watches its node: once the node is gone it carries nothing and the default record.
    auto gone = dummyNode(77);
    SimpleDragSource source(gone.get());
    EXPECT_EQ(source.dragSizeInfo().horz.min, 77);
    gone.reset();
    std::vector<DockComponentPtr> carried;
    source.createComponents(true, carried);
    EXPECT_TRUE(carried.empty());
    EXPECT_EQ(source.dragSizeInfo(), DockSizeInfo());
    EXPECT_FALSE(f.panel->insert(&source, f.panel, DockLeft));
}

TEST(DockDocument, AReleasedDocumentPutsItsWindowBackUnderItsFormerParent)
{
    PanelFrame f;
    auto* former = new wxPanel(f.frame);
    auto* window = new docking_test::TestPanel(former);
    {
        auto document = makeDockNode<DockDocument>(window);
        EXPECT_EQ(document->sizeInfo.priority, 1);
        rootWithOne(*f.panel, document);
        EXPECT_EQ(window->GetParent(), f.panel) << "moved into the host window";
        EXPECT_EQ(f.panel->centre(), document.get());
        f.panel->setRoot({});
    }
    EXPECT_EQ(window->GetParent(), former);
    EXPECT_EQ(f.panel->centre(), nullptr);

    // A former parent destroyed meanwhile: the window stays where it is.
    auto* orphan = new docking_test::TestPanel(former);
    {
        auto document = makeDockNode<DockDocument>(orphan);
        rootWithOne(*f.panel, document);
        former->Destroy();
        f.panel->setRoot({});
    }
    EXPECT_EQ(orphan->GetParent(), f.panel);
}

TEST(DockSplitterInPanel, AChangedPanelTakesTheSashIntoItsHostWindowOrCreatesIt)
{
    PanelFrame f;
    PanelFrame other;
    auto splitter = makeDockNode<DockSplitter>();
    splitter->setParts(dummyNode(), dummyNode(), SplitHorizontal);
    EXPECT_EQ(splitter->sash(), nullptr) << "no panel, no sash";
    f.panel->setRoot(splitter);
    ASSERT_NE(splitter->sash(), nullptr) << "the first panel creates it";
    EXPECT_EQ(splitter->sash()->GetParent(), f.panel);
    EXPECT_EQ(splitter->first()->dockPanel(), f.panel);

    const DockSash* sash = splitter->sash();
    f.panel->setRoot({});
    other.panel->setRoot(splitter);
    EXPECT_EQ(splitter->sash(), sash) << "moved, not made again";
    EXPECT_EQ(splitter->sash()->GetParent(), other.panel);
    EXPECT_EQ(splitter->second()->dockPanel(), other.panel);
    other.panel->setAllowResize(false);
    splitter->refreshDecorations();
    EXPECT_FALSE(splitter->sash()->IsEnabled());
}
