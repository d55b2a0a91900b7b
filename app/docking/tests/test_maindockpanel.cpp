/*
 * Drives the main dock panel with real windows: nodes are docked from code through insert, or by a
 * replayed drag that goes from beginDrag over dragMoved to dropAt and dragEnded. The tests then
 * read the resulting splitter tree, node states, tracker, hint and drag frame. Each test builds
 * its own DockingFrame, most often with the tree A | (B / C), but top-level windows can outlive a
 * test until the event loop runs. Counts of live frames are therefore compared with a value taken
 * beforehand, and a closed frame is waited for before its leftovers are checked.
 */
#include "main/docking_maindockpanel.h"

#include "docked/docking_dockedwindowpanel.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_hintframe.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_droptracker.h"
#include "tree/docking_splitter.h"

#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "docking_mainpaneltestsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace docking;
using docking_test::screenRectOf;
using docking_test::centreOf;
using docking_test::siteFor;
using docking_test::DockingFrame;
using docking_test::SiteImagesScope;
using docking_test::liveFrames;
using kelm::gui::wx::DragInfo;

namespace {

// A drag source carrying one node (or nothing), with a caption frame over frameParent, or no
// frame without one; it records how each drag ended for it.
class CarrySource : public IDragDockSource
{
public:
    CarrySource(DockComponentPtr node, wxWindow* frameParent) : m_node(std::move(node)), m_frameParent(frameParent) {}

    void dragFinished(bool notAccepted) override { finished.push_back(notAccepted); }
    // An empty carrier adds nothing to the list, which is how a test presents a drag with no node.
    // The refused flag is ignored, so the node is handed out in either case.
    void createComponents(bool /*refused*/, std::vector<DockComponentPtr>& out) override
    {
        if (m_node)
            out.push_back(m_node);
    }
    DragFrame* createDragFrame() override
    {
        return m_frameParent != nullptr ? makeCaptionDragFrame(m_frameParent, L"carried", {}) : nullptr;
    }
    DockSizeInfo dragSizeInfo() override { return m_node ? m_node->sizeInfo : DockSizeInfo(); }

    // One entry for each time the source was told of an end, holding "not accepted": {false} means
    // the drop was taken, {true} that it was refused.
    std::vector<bool> finished;

private:
    DockComponentPtr m_node;
    wxWindow* m_frameParent;
};

// A dock drag replayed as the drag tracker reports it: made-up records for the start and each
// move, then the drop, the source told whether it was taken, and the end.
class Replay
{
public:
    // Constructing the object already starts the drag, so whatever has to be measured in the old
    // layout must be read before this line. The same point serves as start and current position.
    Replay(MainDockPanelDocking& panel, IDragDockSource& source, wxPoint start)
        : m_panel(panel), m_source(source), m_info{start, start, 1, &source}
    {
        m_panel.beginDrag(m_info);
    }

    void moveTo(wxPoint point)
    {
        // Only the current point is updated; the rest of the record stays as the constructor
        // filled it, as in a real drag with one start.
        m_info.point = point;
        m_panel.dragMoved(m_info);
    }

    bool release()
    {
        // The order matters: the drop is decided while the tracker still knows its hint, the
        // source hears the result next, and dragEnded comes last. The false says that the drag was
        // not cancelled; the two later calls take the negated answer.
        const bool accepted = m_panel.dropAt(false, m_info);
        m_source.dragFinished(!accepted);
        m_panel.dragEnded(!accepted, m_info);
        return accepted;
    }

private:
    MainDockPanelDocking& m_panel;
    IDragDockSource& m_source;
    DragInfo m_info;
};

// A docked window is a drag source itself; the reference picks that base class for the Replay
// constructor.
IDragDockSource& sourceOf(DockedWindow& node)
{
    return node;
}

// Gives null both for a null node and for a node of another kind, so a test asserts on the result
// before it follows it.
DockSplitter* splitterOf(DockComponent* node)
{
    return dynamic_cast<DockSplitter*>(node);
}

} // namespace

TEST(MainDockPanelStructure, TwoContentPanelsHostTheTreeAndFourHiddenStripsFrameTheDockArea)
{
    // Frames of earlier tests may still be on their way out with their hooks: only this
    // panel's entry counts.
    auto hooksOf = [](const void* owner) {
        // Each hook is stored with its owner's address, and counting by that address leaves the
        // entries of other panels out.
        return std::ranges::count_if(testsupport::testApp().eventHooks(),
                                     [owner](const auto& entry) { return entry.first == owner; });
    };
    wxWeakRef<wxFrame> frame;
    // Kept as a bare address to compare with. The panel is gone when the last check uses it, so it
    // must not be dereferenced there.
    const void* owner = nullptr;
    {
        // The block ends the fixture's life while the weak reference and the address stay, so that
        // the removal of the hook can be checked afterwards.
        DockingFrame dock;
        frame = dock.frame;
        owner = dock.panel;
        MainDockPanelDocking& panel = *dock.panel;
        EXPECT_EQ(hooksOf(owner), 1);
        EXPECT_EQ(panel.outerPanel()->GetName(), "panel");
        EXPECT_EQ(panel.innerPanel()->GetName(), "panel");
        EXPECT_EQ(panel.outerPanel()->GetParent(), &panel);
        EXPECT_EQ(panel.innerPanel()->GetParent(), panel.outerPanel());
        EXPECT_EQ(panel.hostWindow(), panel.innerPanel());
        EXPECT_TRUE(panel.HasExtraStyle(wxWS_EX_PROCESS_IDLE));
        for (int edge : {DockTop, DockLeft, DockRight, DockBottom}) {
            SCOPED_TRACE(edge);
            EXPECT_EQ(panel.strip(edge).edge(), edge);
            EXPECT_FALSE(panel.strip(edge).IsShown());
        }
        // Only the four sides have a strip. Zero and the inside position have none, and asking for
        // one throws instead of returning some other strip.
        EXPECT_THROW(panel.strip(0), std::out_of_range);
        EXPECT_THROW(panel.strip(DockInside), std::out_of_range);

        // Without strips the docked area is the whole client; with all four shown it is what
        // they leave, and the inner panel follows it.
        const wxSize client = panel.GetClientSize();
        EXPECT_EQ(panel.availableRect(), wxRect(wxPoint(0, 0), client));
        for (int edge : {DockTop, DockLeft, DockRight, DockBottom})
            panel.strip(edge).Show();
        // Showing a strip does not move anything yet: the sizer has to give the strips their sizes
        // first, and only then can the docked area be computed from what they leave.
        panel.Layout();
        panel.layoutAutoHide();
        const int left = panel.strip(DockLeft).GetSize().x;
        const int top = panel.strip(DockTop).GetSize().y;
        const int right = panel.strip(DockRight).GetSize().x;
        const int bottom = panel.strip(DockBottom).GetSize().y;
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        // With a client of 800 by 600 and strips 20 thick, for example, this would be 760 by 560
        // at (20, 20).
        const wxRect area(left, top, client.x - left - right, client.y - top - bottom);
        EXPECT_EQ(panel.availableRect(), area);
        EXPECT_EQ(panel.outerPanel()->GetRect(), area);
        // The inner panel is a child of the outer one, so its rectangle starts at (0, 0) and not
        // at the strips' offset.
        EXPECT_EQ(panel.innerPanel()->GetRect(), wxRect(wxPoint(0, 0), area.GetSize()));
        // The strips are laid out on the sides they belong to.
        EXPECT_EQ(panel.strip(DockRight).GetPosition().x, client.x - right);
        EXPECT_EQ(panel.strip(DockBottom).GetPosition().y, client.y - bottom);
    }
    // The weak reference turns null when the frame is really destroyed, which takes a run of the
    // event loop; the hook count is meaningful only after that.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame.get() == nullptr; }));
    EXPECT_EQ(hooksOf(owner), 0);
}

TEST(MainDockPanelInsert, DockingFromCodeBuildsTheTreeBesideEachTargetWithHalfSplits)
{
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;

    // A | (B / C): one root splitter across, the right half stacked.
    DockSplitter* root = splitterOf(panel.root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->splitDirection(), SplitHorizontal);
    EXPECT_EQ(root->first(), dock.a.get());
    DockSplitter* right = splitterOf(root->second());
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->splitDirection(), SplitVertical);
    EXPECT_EQ(right->first(), dock.b.get());
    EXPECT_EQ(right->second(), dock.c.get());
    for (DockedWindow* node : {dock.a.get(), dock.b.get(), dock.c.get()})
        EXPECT_EQ(node->state(), Docked) << node->title().toUtf8();
    // An odd length cannot be halved, so the halves may differ by one, as 7 gives 3 and 4. A is
    // compared with the right splitter because B and C both span its full width.
    EXPECT_LE(std::abs(dock.a->sizeInfo.horz.size - right->sizeInfo.horz.size), 1);
    EXPECT_LE(std::abs(dock.b->sizeInfo.vert.size - dock.c->sizeInfo.vert.size), 1);
    // Edges are measured from the centre, which is C in this fixture: A lies to its left and B
    // above it.
    EXPECT_EQ(dock.a->dockEdge(), DockLeft);
    EXPECT_EQ(dock.b->dockEdge(), DockTop);
}

TEST(MainDockPanelInsert, RefusedDropsDockNothingAndPruneOnlyWhenSomethingWasCarried)
{
    struct Case
    {
        const char* what;
        // The carried node of the fixture (null: none).
        std::function<DockComponentPtr(DockingFrame&)> carried;
        // A function and not a pointer, because each case builds a new fixture and the nodes do
        // not exist yet when the table is written.
        std::function<DockComponent*(DockingFrame&)> target;
        DockPosition position;
        // Tells whether the call tidied the tree although it docked nothing. The first row expects
        // no prune: with nothing carried, insert ends before it gets that far.
        bool pruned;
    } cases[] = {
        {"nothing carried", [](DockingFrame&) { return DockComponentPtr(); },
         [](DockingFrame& d) -> DockComponent* { return d.a.get(); }, DockRight, false},
        {"the target itself", [](DockingFrame& d) { return DockComponentPtr(d.a); },
         [](DockingFrame& d) -> DockComponent* { return d.a.get(); }, DockRight, true},
        {"the panel's own root onto the panel's edge",
         [](DockingFrame& d) { return DockComponentPtr(d.panel->root()); },
         [](DockingFrame& d) -> DockComponent* { return d.panel; }, DockLeft, true},
        {"insert position", [](DockingFrame& d) { return DockComponentPtr(d.c); },
         [](DockingFrame& d) -> DockComponent* { return d.a.get(); }, DockInsert, true},
        {"inside a node", [](DockingFrame& d) { return DockComponentPtr(d.c); },
         [](DockingFrame& d) -> DockComponent* { return d.a.get(); }, DockInside, true},
        {"no position", [](DockingFrame& d) { return DockComponentPtr(d.c); },
         [](DockingFrame& d) -> DockComponent* { return d.panel; }, DockNone, true},
        {"no target", [](DockingFrame& d) { return DockComponentPtr(d.c); },
         [](DockingFrame&) -> DockComponent* { return nullptr; }, DockLeft, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DockingFrame dock;
        dock.dockThree();
        auto* root = splitterOf(dock.panel->root());
        auto* right = splitterOf(root->second());
        // B / C loses C without a prune: a splitter with one child that a prune collapses.
        const DockComponentPtr keepC(dock.c);
        // The tree is now A | (B / nothing). The half-empty splitter serves as a marker, since a
        // prune replaces it by B and a call without one leaves it standing.
        right->replaceChild(dock.c, {});
        dock.panel->layout();

        CarrySource source(c.carried(dock), nullptr);
        EXPECT_FALSE(dock.panel->insert(&source, c.target(dock), c.position));
        EXPECT_EQ(root->first(), dock.a.get());
        // The root has two children and survives the prune, so it may still be read. The right
        // splitter may be gone by now; its pointer is only compared, and only where no prune is
        // expected.
        EXPECT_EQ(root->second(), c.pruned ? static_cast<DockComponent*>(dock.b.get()) : right);
    }
}

TEST(MainDockPanelInsert, ASourceWhoseNodeHasGoneDocksNothingAndTheCentreReadsNull)
{
    DockingFrame dock;
    dock.dockThree();
    auto gone = dock.docked(L"gone");
    SimpleDragSource source(gone.get());
    // Drops the last owner while the source still refers to the node, so both inserts find nothing
    // to carry.
    gone.reset();
    EXPECT_FALSE(dock.panel->insert(&source, dock.panel, DockInside));
    EXPECT_FALSE(dock.panel->insert(&source, dock.a.get(), DockRight));
    // Even the inside position, which would replace the whole tree, must leave the old root
    // attached when there is no node to put in its place.
    EXPECT_EQ(dock.panel->root()->parent(), dock.panel);
    EXPECT_EQ(splitterOf(dock.panel->root())->first(), dock.a.get());

    // The centre goes with its node: edges are then measured from nothing, and pinning leaves
    // the node where it is.
    auto* right = splitterOf(splitterOf(dock.panel->root())->second());
    right->replaceChild(dock.c, {});
    // Both owners have to let go, the tree one line above and the fixture here, before the panel's
    // reference to the centre can read null.
    dock.c.reset();
    EXPECT_EQ(dock.panel->centre(), nullptr);
    EXPECT_EQ(dock.a->dockEdge(), 0);
    // True does not mean pinned: with no centre there is no edge to choose, and the checks below
    // show A still docked, in no strip and without a sliding panel.
    EXPECT_TRUE(dock.panel->setAutoHide(dock.a.get(), true, false));
    EXPECT_EQ(dock.a->state(), Docked);
    EXPECT_FALSE(dock.panel->stripsHold(dock.a.get()));
    EXPECT_EQ(dock.panel->autoHidePanel(), nullptr);
}

TEST(MainDockPanelDrop, OntoTheRightSiteOfAnotherWindowSplitsItsPlaceAndCollapsesTheEmptiedSplitter)
{
    // Declared before the fixture and the drag and so destroyed after them, which keeps the scope
    // in force for as long as sites may be on screen.
    SiteImagesScope images;
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    auto* root = splitterOf(panel.root());
    const wxRect placeOfA = screenRectOf(*dock.a);

    Replay drag(panel, sourceOf(*dock.b), centreOf(screenRectOf(*dock.b)));
    ASSERT_NE(panel.tracker(), nullptr);
    ASSERT_NE(currentDragFrame(), nullptr);
    EXPECT_EQ(dock.b->state(), Dragging);
    // Sites of a node exist only while the pointer is over it, so a first move has to make A the
    // target. This corner is away from the sites around A's centre.
    drag.moveTo(placeOfA.GetTopLeft() + wxPoint(10, 10));
    EXPECT_EQ(panel.tracker()->target(), dock.a.get());
    DockSite* site = siteFor(*panel.tracker(), dock.a.get(), DockRight);
    ASSERT_NE(site, nullptr);
    // The second move goes to the site itself; only a hovered site sets the hint, and the hint is
    // what the drop goes by.
    drag.moveTo(centreOf(site->GetScreenRect()));
    EXPECT_EQ(panel.tracker()->hintTarget(), dock.a.get());
    EXPECT_EQ(panel.tracker()->hintPosition(), DockRight);
    EXPECT_TRUE(panel.tracker()->hint()->IsShown());
    EXPECT_TRUE(drag.release());

    EXPECT_EQ(panel.tracker(), nullptr);
    EXPECT_EQ(currentDragFrame(), nullptr);
    // The tree went from A | (B / C) to (A | B) | C inside the same root splitter: one new
    // splitter took A's place and the emptied one gave way to C.
    EXPECT_EQ(panel.root(), root);
    DockSplitter* taken = splitterOf(root->first());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->splitDirection(), SplitHorizontal);
    EXPECT_EQ(taken->first(), dock.a.get());
    EXPECT_EQ(taken->second(), dock.b.get());
    EXPECT_EQ(root->second(), dock.c.get()) << "B / C lost B and collapsed into C";
    EXPECT_EQ(dock.b->state(), dock.a->state());
    EXPECT_LE(std::abs(dock.a->sizeInfo.horz.size - dock.b->sizeInfo.horz.size), 1);
    EXPECT_EQ(dock.a->sizeInfo.horz.position, 0);
    EXPECT_TRUE(dock.b->framePanel()->IsShown());
}

TEST(MainDockPanelDrop, OntoTheOuterLeftSiteMakesANewRootWithTheDroppedNodeOnTheLeft)
{
    SiteImagesScope images;
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    // Compared after the drop: the old root must not be rebuilt but move whole under the new one.
    DockComponent* formerRoot = panel.root();

    Replay drag(panel, sourceOf(*dock.c), centreOf(screenRectOf(*dock.c)));
    drag.moveTo(screenRectOf(*dock.a).GetTopLeft() + wxPoint(10, 10));
    // This site belongs to the panel and not to A, although the pointer is over A; the outer sites
    // are offered next to those of the node below the pointer.
    DockSite* site = siteFor(*panel.tracker(), &panel, DockLeft);
    ASSERT_NE(site, nullptr);
    drag.moveTo(centreOf(site->GetScreenRect()));
    EXPECT_EQ(panel.tracker()->hintTarget(), &panel);
    EXPECT_EQ(panel.tracker()->hintPosition(), DockLeft);
    EXPECT_TRUE(drag.release());

    DockSplitter* root = splitterOf(panel.root());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, formerRoot);
    EXPECT_EQ(root->splitDirection(), SplitHorizontal);
    EXPECT_EQ(root->first(), dock.c.get());
    EXPECT_EQ(root->second(), formerRoot);
    // From A | (B / C) the tree became C | (A | B), so the former root now holds B directly.
    EXPECT_EQ(splitterOf(formerRoot)->second(), dock.b.get()) << "B / C lost C and collapsed into B";
    EXPECT_EQ(dock.c->state(), Docked);
    EXPECT_EQ(dock.c->sizeInfo.horz.position, 0);
}

TEST(MainDockPanelDrop, OntoAnEmptyPanelTheHintCoversTheDockAreaAndTheNodeFillsIt)
{
    SiteImagesScope images;
    DockingFrame dock;
    MainDockPanelDocking& panel = *dock.panel;
    ASSERT_TRUE(panel.isEmpty());
    auto node = dock.docked(L"N");
    CarrySource source(node, panel.innerPanel());
    const wxRect area = panel.availableScreenRect();

    // No move follows: on an empty panel the start record alone sets the hint, with no site
    // hovered.
    Replay drag(panel, source, centreOf(area) + wxPoint(40, 30));
    ASSERT_NE(panel.tracker(), nullptr);
    EXPECT_EQ(panel.tracker()->hintTarget(), &panel);
    EXPECT_EQ(panel.tracker()->hintPosition(), DockInside);
    EXPECT_TRUE(panel.tracker()->hint()->IsShown());
    EXPECT_EQ(panel.tracker()->hint()->GetScreenRect(), area);
    EXPECT_TRUE(drag.release());
    EXPECT_EQ(source.finished, std::vector<bool>{false});

    // The new root splitter held only the node, so the drop's own prune leaves the node as root.
    EXPECT_EQ(panel.root(), node.get());
    EXPECT_EQ(node->parent(), &panel);
    EXPECT_EQ(node->state(), Docked);
    // The node's position is relative to the inner panel and starts at (0, 0), while the hint
    // above was compared in screen coordinates.
    EXPECT_EQ(wxRect(node->sizeInfo.horz.position, node->sizeInfo.vert.position, node->sizeInfo.horz.size,
                     node->sizeInfo.vert.size),
              wxRect(wxPoint(0, 0), panel.availableRect().GetSize()));
}

TEST(MainDockPanelDrop, OverAWindowAwayFromEverySiteThereIsNoHintAndTheReleaseDocksNothing)
{
    SiteImagesScope images;
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    auto* root = splitterOf(panel.root());
    auto* right = splitterOf(root->second());

    Replay drag(panel, sourceOf(*dock.b), centreOf(screenRectOf(*dock.b)));
    drag.moveTo(screenRectOf(*dock.a).GetTopLeft() + wxPoint(10, 10));
    ASSERT_NE(panel.tracker(), nullptr);
    EXPECT_EQ(panel.tracker()->target(), dock.a.get());
    // Being over a target is not enough. A is the target and shows its sites, but with none of
    // them hovered the hint has neither node nor position, and the release has nothing to dock.
    EXPECT_EQ(panel.tracker()->hovered(), nullptr);
    EXPECT_EQ(panel.tracker()->hintTarget(), nullptr);
    EXPECT_EQ(panel.tracker()->hintPosition(), DockNone);
    EXPECT_FALSE(panel.tracker()->hint()->IsShown());
    // The refusal reaches B through dragFinished(true), which is what takes it from the dragging
    // state back to the docked one.
    EXPECT_FALSE(drag.release());

    // The dragged window is back in its place and state: the drop was not accepted.
    EXPECT_EQ(root->second(), right);
    EXPECT_EQ(right->first(), dock.b.get());
    EXPECT_EQ(right->second(), dock.c.get());
    EXPECT_EQ(dock.b->state(), Docked);
    EXPECT_TRUE(dock.b->framePanel()->IsShown());
}

TEST(MainDockPanelDropBadInput, ASourceWithoutFrameShowsNothingAndDocksNothing)
{
    SiteImagesScope images;
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    auto node = dock.docked(L"N");
    CarrySource source(node, nullptr);
    // Frames of earlier tests may still be waiting for their destruction, so the counts are
    // compared with these and not with zero.
    const int sitesBefore = liveFrames(L"DockSite");
    const int hintsBefore = liveFrames(L"DockHintFrame");

    Replay drag(panel, source, centreOf(screenRectOf(*dock.a)));
    EXPECT_EQ(panel.tracker(), nullptr);
    EXPECT_EQ(currentDragFrame(), nullptr);
    // A move without a tracker must pass quietly and must not create one late.
    drag.moveTo(centreOf(screenRectOf(*dock.a)) + wxPoint(3, 3));
    EXPECT_EQ(panel.tracker(), nullptr);
    EXPECT_EQ(liveFrames(L"DockSite"), sitesBefore);
    EXPECT_EQ(liveFrames(L"DockHintFrame"), hintsBefore);
    EXPECT_FALSE(drag.release());
    EXPECT_EQ(source.finished, std::vector<bool>{true});
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(splitterOf(panel.root())->first(), dock.a.get());
}

TEST(MainDockPanelDropBadInput, TheDraggedNodeIsNeverItsOwnTarget)
{
    SiteImagesScope images;
    DockingFrame dock;
    dock.dockThree();
    MainDockPanelDocking& panel = *dock.panel;
    const wxRect placeOfA = screenRectOf(*dock.a);

    // A's own place: the search passes over A and finds the panel, which holds a tree.
    Replay drag(panel, sourceOf(*dock.a), centreOf(placeOfA));
    drag.moveTo(placeOfA.GetTopLeft() + wxPoint(10, 10));
    ASSERT_NE(panel.tracker(), nullptr);
    // Passing over A must not leave A as target under another guise, hence the second look at each
    // site's own target.
    EXPECT_NE(panel.tracker()->target(), dock.a.get());
    for (const auto& site : panel.tracker()->sites())
        EXPECT_NE(site->target(), dock.a.get());
    EXPECT_EQ(panel.tracker()->hintTarget(), nullptr);
    EXPECT_FALSE(drag.release());
    EXPECT_EQ(splitterOf(panel.root())->first(), dock.a.get());
    EXPECT_EQ(dock.a->state(), Docked);
}

TEST(MainDockPanelDropBadInput, AFrameClosedDuringADragTakesTheTrackerSitesAndFrameWithIt)
{
    SiteImagesScope images;
    const int sitesBefore = liveFrames(L"DockSite");
    wxWeakRef<wxFrame> frame;
    {
        DockingFrame dock;
        frame = dock.frame;
        dock.dockThree();
        // The drag is never released. Replay has no destructor of its own, so the panel is told of
        // no end and has to clean up when its frame closes.
        Replay drag(*dock.panel, sourceOf(*dock.b), centreOf(screenRectOf(*dock.b)));
        drag.moveTo(screenRectOf(*dock.a).GetTopLeft() + wxPoint(10, 10));
        ASSERT_NE(dock.panel->tracker(), nullptr);
        EXPECT_GT(liveFrames(L"DockSite"), sitesBefore);
        // Proves that there was a drag frame to take along; otherwise the null check after the
        // block would pass without showing anything.
        ASSERT_NE(currentDragFrame(), nullptr);
    }
    // Closing a frame only schedules its destruction, so the counts are read after the weak
    // reference has turned null.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame.get() == nullptr; }));
    EXPECT_EQ(currentDragFrame(), nullptr);
    EXPECT_EQ(liveFrames(L"DockSite"), sitesBefore);
}
