// The main dock panel's docking: insert for every side and target kind, the refusals, and the
// dock drag replayed from made-up drag records through the drop tracker's sites and hint.
#include "docked/docking_dockedwindowpanel.h"
#include "drag/docking_docksite.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_hintframe.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_droptracker.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "docking_mainpaneltestsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using namespace docking;
using docking_test::siteFor;
namespace wxk = kelm::gui::wx;
using docking_test::DockingFrame;
using docking_test::liveFrames;
using docking_test::SiteImagesScope;

namespace {

// The tree as text: docked windows by title, splitters as (first|second) side by side or
// (first/second) stacked, "_" for an empty slot, "doc" for a document.
std::string shape(DockComponent* node)
{
    // An empty slot is written out, so a splitter that still waits for a prune reads (C/_), where
    // a tidied tree shows just C.
    if (node == nullptr)
        return "_";
    if (auto* splitter = dynamic_cast<DockSplitter*>(node)) {
        const char* between = splitter->splitDirection() == SplitVertical ? "/" : "|";
        // The parentheses keep the nesting visible: A beside a stack of B and C gives (A|(B/C)),
        // which differs from ((A|B)/C).
        return "(" + shape(splitter->first()) + between + shape(splitter->second()) + ")";
    }
    if (DockedWindow* docked = node->asDockedWindow())
        return docked->title().toUtf8();
    if (dynamic_cast<DockDocument*>(node) != nullptr)
        return "doc";
    // Other node kinds, such as the panel itself, end here, so the helper can be used in messages
    // for whatever target a tracker names.
    return "?";
}

// The docked windows of a tree, in order, however the splitters around them look.
std::string leaves(DockComponent* node)
{
    if (node == nullptr)
        return {};
    // An empty slot adds nothing, so N alone and a splitter holding only N both give "N". This is
    // for tests that leave open whether such a splitter survives.
    if (auto* splitter = dynamic_cast<DockSplitter*>(node))
        return leaves(splitter->first()) + leaves(splitter->second());
    return shape(node);
}

// A source standing in for a tab strip or for code: it carries the nodes it is given, makes
// a caption frame when told to, and records what it was asked and told.
class ScriptedSource : public IDragDockSource
{
public:
    struct Asked
    {
        bool refused;
        // Read while the panel asks for the nodes, the one moment when a test can look inside a
        // running insert.
        bool frozen;   // the main panel's window was frozen at the time
    };

    ScriptedSource(MainDockPanel& panel, std::vector<DockComponentPtr> carried, bool makesFrame)
        : m_panel(&panel), carried(std::move(carried)), makesFrame(makesFrame)
    {
    }

    void dragFinished(bool notAccepted) override { finished.push_back(notAccepted); }
    void createComponents(bool refused, std::vector<DockComponentPtr>& out) override
    {
        // The request is recorded before the nodes are handed over, and they are handed over even
        // when it says refused; judging the flag is left to the tests.
        asked.push_back({refused, m_panel->IsFrozen()});
        out.insert(out.end(), carried.begin(), carried.end());
    }
    DragFrame* createDragFrame() override
    {
        // Without a frame the panel starts no tracker, so false also gives a source for plain
        // insert calls from code.
        return makesFrame ? m_panel->makeCaptionDragFrame(L"dragged", {}) : nullptr;
    }
    DockSizeInfo dragSizeInfo() override { return {}; }

    bool createdNodes() const
    {
        // True once a request came without the refused flag. A cancelled drop must leave it false,
        // either by not asking at all or by asking with refused set.
        for (const Asked& each : asked)
            if (!each.refused)
                return true;
        return false;
    }

private:
    MainDockPanel* m_panel;

public:
    // These are owning pointers: a node listed here stays alive for as long as the source does,
    // even when the tree has let it go.
    std::vector<DockComponentPtr> carried;
    bool makesFrame;
    std::vector<bool> finished;
    std::vector<Asked> asked;
};

wxk::DragInfo dragAt(const wxPoint& point, IDragDockSource* source)
{
    // Start and current point are the same, so each record stands on its own and no test depends
    // on an earlier one.
    return {point, point, 1, source};
}

IDragDockSource* sourceOf(DockedWindow& window)
{
    return &window;
}

// The end of a drag as the drag handler of the toolkit runs it: the drop, the source told
// whether it was accepted, then the handler's last call.
bool release(MainDockPanelDocking& panel, const wxk::DragInfo& info, bool cancelled = false)
{
    // The answer is kept because both later calls need it negated, and dragEnded must come last:
    // it clears the tracker and prunes the tree.
    const bool accepted = panel.dropAt(cancelled, info);
    if (info.source != nullptr)
        info.source->dragFinished(!accepted);
    panel.dragEnded(!accepted, info);
    return accepted;
}

wxRect screenRect(DockedWindow& window)
{
    // Screen coordinates, like the drag points, the sites and the hint, so the rectangles can be
    // compared without conversion.
    return window.framePanel()->GetScreenRect();
}

wxPoint centre(const wxRect& rect)
{
    // Halves are truncated: x = 10 and width = 5 give 12. Comparisons of two centres therefore
    // allow a pixel or two.
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

using SiteList = std::vector<std::pair<const DockComponent*, DockPosition>>;

SiteList sitesOf(const DockDropTracker& tracker)
{
    SiteList out;
    // The tracker's order is kept, so comparing two of these lists checks the order of the sites
    // as well as which ones exist.
    for (const DockDropTracker::SitePtr& site : tracker.sites())
        out.emplace_back(site->target(), site->position());
    return out;
}

// B removed from its splitter by hand: the tree (A|(C/_)) that only a prune tidies.
void unprune(DockingFrame& f)
{
    // The fixture still owns B, so the node lives on outside the tree.
    f.b->parent()->replaceChild(f.b, {});
    // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure here.
    ASSERT_EQ(shape(f.panel->root()), "(A|(C/_))");
}

} // namespace

// --- insert ---

TEST(MainPanelRulesInsert, BesideADockedWindowTheNewSplitterTakesItsPlace)
{
    struct Case
    {
        DockPosition side;
        const char* tree;
        // A sign for each axis, y growing downwards: N above B is {0, -1}. Multiplying the
        // measured step by it makes a correct side positive in all four rows.
        wxPoint direction;   // where N lies from B on screen
    } cases[] = {
        {DockTop, "(A|((N/B)/C))", {0, -1}},
        {DockLeft, "(A|((N|B)/C))", {-1, 0}},
        {DockRight, "(A|((B|N)/C))", {1, 0}},
        {DockBottom, "(A|((B/N)/C))", {0, 1}},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        const auto n = f.docked(L"N");
        // Must be read before the insert, which halves this rectangle.
        const wxRect before = screenRect(*f.b);
        ScriptedSource source(*f.panel, {n}, false);
        EXPECT_TRUE(f.panel->insert(&source, f.b.get(), c.side)) << c.tree;
        EXPECT_EQ(shape(f.panel->root()), c.tree);
        EXPECT_EQ(n->state(), Docked) << c.tree;
        EXPECT_EQ(n->dockPanel(), f.panel) << c.tree;

        // N and B share the rectangle B had, N on the side it was dropped.
        const wxRect nRect = screenRect(*n);
        const wxRect bRect = screenRect(*f.b);
        EXPECT_TRUE(before.Contains(nRect)) << c.tree;
        EXPECT_TRUE(before.Contains(bRect)) << c.tree;
        // From B's centre to N's. For the left side the step is negative in x, and times -1 it
        // passes the same "greater than 0" check as the right side.
        const wxPoint step = centre(nRect) - centre(bRect);
        if (c.direction.x != 0) {
            EXPECT_GT(step.x * c.direction.x, 0) << c.tree;
            // Side by side the two share their top edge, so an equal y shows that the split went
            // across and not down.
            EXPECT_EQ(nRect.y, bRect.y) << c.tree;
            EXPECT_NEAR(nRect.width, bRect.width, 1) << c.tree << ": split in half";
        } else {
            EXPECT_GT(step.y * c.direction.y, 0) << c.tree;
            EXPECT_EQ(nRect.x, bRect.x) << c.tree;
            EXPECT_NEAR(nRect.height, bRect.height, 1) << c.tree << ": split in half";
        }
    }
}

TEST(MainPanelRulesInsert, OnThePanelsEdgeTheFormerRootGoesInANewRootSplitter)
{
    struct Case
    {
        // On the panel the side is that of the whole tree: the old root (A|(B/C)) stays in one
        // piece, and N comes before it for top and left, after it for right and bottom.
        DockPosition side;
        const char* tree;
    } cases[] = {
        {DockTop, "(N/(A|(B/C)))"},
        {DockLeft, "(N|(A|(B/C)))"},
        {DockRight, "((A|(B/C))|N)"},
        {DockBottom, "((A|(B/C))/N)"},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        const auto n = f.docked(L"N");
        ScriptedSource source(*f.panel, {n}, false);
        EXPECT_TRUE(f.panel->insert(&source, f.panel, c.side)) << c.tree;
        EXPECT_EQ(shape(f.panel->root()), c.tree);
        EXPECT_EQ(n->state(), Docked) << c.tree;
    }
}

TEST(MainPanelRulesInsert, OntoAnEmptyPanelTheNodeIsTheWholeTree)
{
    // Whether the one-child root splitter survives the final prune is not fixed (the prune
    // of a splitter replaces a one-child splitter by its child); only the tree's content is.
    struct Case
    {
        DockPosition position;
        // Without a target just the inside position works; a side with no target is refused even
        // though it names an edge.
        bool nullTarget;
    } cases[] = {
        {DockTop, false}, {DockLeft, false}, {DockRight, false}, {DockBottom, false},
        {DockInside, false}, {DockInside, true},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        const auto n = f.docked(L"N");
        // Hidden on purpose, so that Docked and a shown frame panel afterwards are the work of the
        // insert and not left over from before.
        n->hide();
        ScriptedSource source(*f.panel, {n}, false);
        EXPECT_TRUE(f.panel->insert(&source, c.nullTarget ? nullptr : f.panel, c.position)) << c.position;
        EXPECT_EQ(leaves(f.panel->root()), "N") << c.position;
        EXPECT_EQ(n->state(), Docked) << c.position << ": whatever state it came in";
        EXPECT_EQ(n->dockPanel(), f.panel) << c.position;
        EXPECT_TRUE(n->framePanel()->IsShown()) << c.position;
    }
}

TEST(MainPanelRulesInsert, InsideThePanelReplacesTheWholeFormerTree)
{
    DockingFrame f;
    f.dockThree();
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, false);
    EXPECT_TRUE(f.panel->insert(&source, f.panel, DockInside));
    EXPECT_EQ(leaves(f.panel->root()), "N");
    // The fixture keeps A alive, but its old splitter has let go of it, so A must not keep a
    // parent pointer into the replaced tree.
    EXPECT_EQ(f.a->parent(), nullptr) << "the former root left the panel";
}

TEST(MainPanelRulesInsert, TheDroppedNodeTakesTheStateOfADockedWindowOnly)
{
    // Every base hidden beforehand: only a docked window's state travels to the new node.
    enum Target
    {
        OnDockedWindow,
        OnDocument,
        OnPanelEdge,
    };
    struct Case
    {
        Target target;
        DockState want;
        const char* what;
    } cases[] = {
        {OnDockedWindow, Hidden, "a docked window's state is kept"},
        {OnDocument, Docked, "a document's is not"},
        {OnPanelEdge, Docked, "nor the former root's on the panel's edge"},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(f.panel->innerPanel()));
        // The document goes below C, so one tree offers all three kinds of target.
        ASSERT_TRUE(f.panel->add(document, DockBottom, f.c.get()));
        DockComponent* target = c.target == OnDockedWindow ? static_cast<DockComponent*>(f.b.get())
                                : c.target == OnDocument   ? static_cast<DockComponent*>(document.get())
                                                           : f.panel;
        // On the panel's edge the new node is paired with the former root, so that is the node to
        // hide; hiding the panel would test something else.
        DockComponent* base = c.target == OnPanelEdge ? f.panel->root() : target;
        base->setState(Hidden);

        const auto n = f.docked(L"N");
        ScriptedSource source(*f.panel, {n}, false);
        ASSERT_TRUE(f.panel->insert(&source, target, DockRight)) << c.what;
        EXPECT_EQ(n->state(), c.want) << c.what;
        // Dropped on the right, N is the second child in each case, whether or not it took over
        // the state.
        EXPECT_EQ(n->parent()->childIndex(n.get()), 1) << c.what;
    }
}

TEST(MainPanelRulesInsert, RefusalsAnswerFalseAndPruneOnlyWhenSomethingWasCarried)
{
    enum Source
    {
        CarriesN,
        CarriesTarget,
        // An empty list and an expired node end the call before the prune, which their rows show
        // with the tree (A|(C/_)). The other refusals come later and leave (A|C).
        CarriesNothing,
        CarriesExpired,
    };
    enum Target
    {
        TargetA,
        TargetPanel,
        TargetNone,
    };
    struct Case
    {
        Source source;
        Target target;
        DockPosition position;
        // Written for the tree that unprune leaves behind, where the slot beside C shows whether a
        // prune ran.
        const char* tree;   // after the call
        const char* what;
    } cases[] = {
        {CarriesNothing, TargetA, DockRight, "(A|(C/_))", "an empty list ends at once"},
        {CarriesNothing, TargetPanel, DockInside, "(A|(C/_))", "inside too"},
        {CarriesExpired, TargetA, DockLeft, "(A|(C/_))", "a carried node that has gone"},
        {CarriesTarget, TargetA, DockRight, "(A|C)", "the carried node is the base"},
        {CarriesN, TargetA, DockInside, "(A|C)", "inside a docked window is not the panel's"},
        {CarriesN, TargetA, DockInsert, "(A|C)", "insert"},
        {CarriesN, TargetPanel, DockInsert, "(A|C)", "insert on the panel"},
        {CarriesN, TargetPanel, DockNone, "(A|C)", "no position"},
        {CarriesN, TargetNone, DockLeft, "(A|C)", "a side needs a target"},
    };
    for (const Case& c : cases) {
        DockingFrame f;
        f.dockThree();
        // Without this the tree would be tidy already, and a refusal that prunes could not be told
        // from one that does not.
        unprune(f);
        const auto n = f.docked(L"N");
        std::vector<DockComponentPtr> carried;
        if (c.source == CarriesN)
            carried.push_back(n);
        else if (c.source == CarriesTarget)
            carried.push_back(f.a);
        auto expired = f.docked(L"gone");
        SimpleDragSource expiredSource(expired.get());
        // The last owner lets go before the call, so the source has a reference but no node to
        // hand over.
        expired.reset();
        ScriptedSource scripted(*f.panel, carried, false);
        IDragDockSource* source = c.source == CarriesExpired ? static_cast<IDragDockSource*>(&expiredSource)
                                                             : &scripted;
        DockComponent* target = c.target == TargetA ? static_cast<DockComponent*>(f.a.get())
                                : c.target == TargetPanel ? f.panel
                                                          : nullptr;

        EXPECT_FALSE(f.panel->insert(source, target, c.position)) << c.what;
        EXPECT_EQ(shape(f.panel->root()), c.tree) << c.what;
        EXPECT_EQ(n->dockPanel(), nullptr) << c.what;
        // The early exits must undo the freeze as well, or the panel would stop painting after a
        // refused drop.
        EXPECT_FALSE(f.panel->IsFrozen()) << c.what;
    }
}

TEST(MainPanelRulesInsert, RunsFrozenAndLeavesTheFreezeItFound)
{
    // wxWidgets counts nested Freeze calls. The insert has to thaw exactly as often as it froze,
    // so a freeze held by the caller is still there afterwards.
    for (const bool frozenBefore : {false, true}) {
        DockingFrame f;
        f.dockThree();
        if (frozenBefore)
            f.panel->Freeze();
        const auto n = f.docked(L"N");
        ScriptedSource source(*f.panel, {n}, false);
        EXPECT_TRUE(f.panel->insert(&source, f.a.get(), DockBottom));
        // Asked once for the whole insert; a second request could make a source build its nodes
        // twice.
        ASSERT_EQ(source.asked.size(), 1u);
        EXPECT_TRUE(source.asked[0].frozen);
        EXPECT_EQ(f.panel->IsFrozen(), frozenBefore);
        if (frozenBefore)
            f.panel->Thaw();
        // One Thaw undoes the test's own Freeze. A freeze left over from the insert would still
        // show here.
        EXPECT_FALSE(f.panel->IsFrozen());
    }
}

TEST(MainPanelRulesInsert, TheDroppedNodeTakesTheFocus)
{
    struct Case
    {
        bool emptyPanel;
        DockPosition position;
    } cases[] = {{false, DockRight}, {true, DockLeft}, {true, DockInside}};
    for (const Case& c : cases) {
        DockingFrame f;
        if (!c.emptyPanel)
            f.dockThree();
        f.frame->Raise();
        const auto n = f.docked(L"N");
        ScriptedSource source(*f.panel, {n}, false);
        DockComponent* target = c.emptyPanel ? static_cast<DockComponent*>(f.panel) : f.a.get();
        ASSERT_TRUE(f.panel->insert(&source, target, c.position)) << c.position;
        // The window inside the node is meant to have the focus, not the frame panel around it.
        wxWindow* window = n->activeWindowInfo()->targetWindow();
        // Focus arrives through events, so the loop runs until it is there, for two seconds at
        // most.
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == window; },
                                                   std::chrono::milliseconds(2000)))
            << c.position;
    }
}

TEST(MainPanelRulesInsert, ExpiredReferencesReadAsNull)
{
    DockingFrame f;
    f.dockThree();
    auto n = f.docked(L"N");
    // The node is docked nowhere and the test is its only owner. The panel's reference must not
    // keep it alive, and it must not dangle after the reset.
    f.panel->setCentre(n.get());
    ASSERT_EQ(f.panel->centre(), n.get());
    n.reset();
    EXPECT_EQ(f.panel->centre(), nullptr);
}

// --- The dock drag ---

TEST(MainPanelRulesDrag, ASourceWithoutFrameShowsNothingAndDocksNothing)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, false);
    const wxk::DragInfo over = dragAt(centre(screenRect(*f.a)), &source);

    f.panel->beginDrag(over);
    EXPECT_EQ(f.panel->tracker(), nullptr);
    EXPECT_EQ(currentDragFrame(), nullptr);
    // This move goes to another node than the start, which would bring up new sites if there were
    // a tracker.
    f.panel->dragMoved(dragAt(centre(screenRect(*f.c)), &source));
    EXPECT_EQ(f.panel->tracker(), nullptr);
    EXPECT_EQ(liveFrames(L"DockSite"), 0);
    EXPECT_EQ(liveFrames(L"DockHintFrame"), 0);

    EXPECT_FALSE(release(*f.panel, over));
    EXPECT_EQ(source.finished, std::vector<bool>{true}) << "told: not accepted";
    // The refused drop must not have asked the source for nodes in earnest, since a real source
    // might build windows for that.
    EXPECT_FALSE(source.createdNodes());
    EXPECT_EQ(shape(f.panel->root()), "(A|(B/C))");
}

TEST(MainPanelRulesDrag, TheFrameFollowsThePointerOneOffAndANewDragReplacesTheTracker)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    ScriptedSource source(*f.panel, {f.docked(L"N")}, true);
    const wxPoint start = centre(screenRect(*f.a));

    f.panel->beginDrag(dragAt(start, &source));
    ASSERT_NE(currentDragFrame(), nullptr);
    ASSERT_NE(f.panel->tracker(), nullptr);
    // The frame sits one pixel up and left of the pointer: a pointer at (200, 150) puts it at
    // (199, 149).
    EXPECT_EQ(currentDragFrame()->GetScreenPosition(), start - wxPoint(1, 1));
    EXPECT_TRUE(currentDragFrame()->IsShown());
    const wxSize frameSize = currentDragFrame()->GetSize();

    const wxPoint moved = centre(screenRect(*f.c)) + wxPoint(7, 3);
    f.panel->dragMoved(dragAt(moved, &source));
    EXPECT_EQ(currentDragFrame()->GetScreenPosition(), moved - wxPoint(1, 1));
    EXPECT_EQ(currentDragFrame()->GetSize(), frameSize) << "only moved";
    EXPECT_EQ(f.panel->tracker()->target(), f.c.get());
    // The sites follow the target: once the pointer is over C, those around A are removed, and the
    // count below shows that no stray frames stay behind.
    EXPECT_EQ(siteFor(*f.panel->tracker(), f.a.get(), DockInside), nullptr) << "A's sites went";
    EXPECT_EQ(liveFrames(L"DockSite"), static_cast<int>(f.panel->tracker()->sites().size()));

    // A second start (its frame made anew) leaves the sites of one tracker only.
    DragFrame* firstFrame = currentDragFrame();
    f.panel->beginDrag(dragAt(start, &source));
    EXPECT_NE(f.panel->tracker(), nullptr);
    // The replaced tracker's sites must be gone at once, or the old and new sets would lie over
    // each other.
    EXPECT_EQ(liveFrames(L"DockSite"), static_cast<int>(f.panel->tracker()->sites().size()));
    EXPECT_EQ(liveFrames(L"DockHintFrame"), 1);
    firstFrame->Destroy();

    // Cancelled, so this ends the second drag and takes tracker, sites, hint and frame away
    // without docking N.
    release(*f.panel, dragAt(start, &source), true);
    EXPECT_EQ(currentDragFrame(), nullptr);
    EXPECT_EQ(f.panel->tracker(), nullptr);
    EXPECT_TRUE(docking_test::framesGone(L"DockSite"));
    EXPECT_TRUE(docking_test::framesGone(L"DockHintFrame"));
    EXPECT_TRUE(docking_test::framesGone(L"DragFrame"));
}

TEST(MainPanelRulesDrag, DroppingOnTheRightSiteOfADockedWindowSplitsItsPlace)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    // Taken before the drag, because B's removal and the split both change the layout.
    const wxRect aBefore = screenRect(*f.a);

    const wxk::DragInfo start = dragAt(centre(screenRect(*f.b)), sourceOf(*f.b));
    f.panel->beginDrag(start);
    f.panel->dragMoved(dragAt(centre(screenRect(*f.a)), sourceOf(*f.b)));
    // This pointer is good until the release, which ends the tracker; afterwards the panel is
    // asked again.
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    ASSERT_EQ(tracker->target(), f.a.get());
    DockSite* right = siteFor(*tracker, f.a.get(), DockRight);
    ASSERT_NE(right, nullptr);

    // The same record serves the last move and the release, so the drop happens exactly where the
    // hint was set.
    const wxk::DragInfo onSite = dragAt(centre(right->GetScreenRect()), sourceOf(*f.b));
    f.panel->dragMoved(onSite);
    EXPECT_EQ(tracker->hovered(), right);
    EXPECT_TRUE(right->hover());
    EXPECT_EQ(tracker->hintTarget(), f.a.get());
    EXPECT_EQ(tracker->hintPosition(), DockRight);
    EXPECT_TRUE(tracker->hint()->IsShown());
    const wxRect hint = tracker->hint()->GetScreenRect();
    EXPECT_TRUE(aBefore.Contains(hint)) << "the right half of A";
    // A left half or a full cover would start at A's left edge. With A at 0 and 400 wide the hint
    // has to start beyond 100, and a right half starts at about 200.
    EXPECT_GT(hint.x, aBefore.x + aBefore.width / 4);

    EXPECT_TRUE(release(*f.panel, onSite));
    EXPECT_EQ(shape(f.panel->root()), "((A|B)|C)") << "B's old splitter collapsed";
    EXPECT_EQ(f.b->state(), Docked);
    EXPECT_TRUE(f.b->framePanel()->IsShown());
    const wxRect a = screenRect(*f.a);
    const wxRect b = screenRect(*f.b);
    EXPECT_EQ(a.x, aBefore.x);
    // GetRight is the last column inside A, so B starting beyond it means that the two do not
    // overlap.
    EXPECT_GT(b.x, a.GetRight());
    EXPECT_NEAR(a.width, b.width, 1) << "split in half";
    EXPECT_LE(b.GetRight(), aBefore.GetRight());
    EXPECT_EQ(f.panel->tracker(), nullptr);
    EXPECT_EQ(currentDragFrame(), nullptr);
}

TEST(MainPanelRulesDrag, DroppingInsideADockedWindowJoinsItsTabs)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    f.panel->beginDrag(dragAt(centre(screenRect(*f.b)), sourceOf(*f.b)));
    f.panel->dragMoved(dragAt(centre(screenRect(*f.a)), sourceOf(*f.b)));
    ASSERT_NE(f.panel->tracker(), nullptr);
    // Here the hint names the node and the inside position. The node takes the windows over
    // itself, whereas the same position passed to the panel's own insert with a docked window as
    // target is refused.
    DockSite* inside = siteFor(*f.panel->tracker(), f.a.get(), DockInside);
    ASSERT_NE(inside, nullptr);
    const wxk::DragInfo onSite = dragAt(centre(inside->GetScreenRect()), sourceOf(*f.b));
    f.panel->dragMoved(onSite);
    ASSERT_EQ(f.panel->tracker()->hintTarget(), f.a.get());
    ASSERT_EQ(f.panel->tracker()->hintPosition(), DockInside);

    EXPECT_TRUE(release(*f.panel, onSite));
    auto* root = dynamic_cast<DockSplitter*>(f.panel->root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->first(), f.a.get());
    // B's windows moved and not its node. The emptied node left the tree, its splitter held only
    // C, and (A|(B/C)) became (A|C).
    EXPECT_EQ(root->second(), f.c.get()) << "the emptied B went";
    EXPECT_EQ(f.b->parent(), nullptr);
    // The carried window is added after the one A had, so it is found at index 1.
    ASSERT_EQ(f.a->windowList().windows().size(), 2u);
    EXPECT_EQ(f.a->windowList().windows()[1]->title.toUtf8(), "B");
    EXPECT_EQ(f.a->title().toUtf8(), "B") << "the carried window is the active one";
}

TEST(MainPanelRulesDrag, DroppingOnTheOuterLeftSiteMakesANewRoot)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    f.panel->beginDrag(dragAt(centre(screenRect(*f.b)), sourceOf(*f.b)));
    ASSERT_NE(f.panel->tracker(), nullptr);
    // The outer sites are there as soon as the drag starts; no move over another node is needed to
    // get them.
    DockSite* outerLeft = siteFor(*f.panel->tracker(), f.panel, DockLeft);
    ASSERT_NE(outerLeft, nullptr);
    const wxk::DragInfo onSite = dragAt(centre(outerLeft->GetScreenRect()), sourceOf(*f.b));
    f.panel->dragMoved(onSite);
    EXPECT_EQ(f.panel->tracker()->hintTarget(), f.panel);
    EXPECT_EQ(f.panel->tracker()->hintPosition(), DockLeft);

    EXPECT_TRUE(release(*f.panel, onSite));
    // B leaves (B/C), which collapses to C, and the remaining (A|C) goes whole under the new root.
    EXPECT_EQ(shape(f.panel->root()), "(B|(A|C))");
    EXPECT_EQ(f.b->state(), Docked);
    const wxRect area = f.panel->availableScreenRect();
    EXPECT_EQ(screenRect(*f.b).x, area.x) << "at the dock area's left edge";
}

TEST(MainPanelRulesDrag, DroppingOnAnEmptyPanelHintsTheWholeAreaAndDocksTheNode)
{
    SiteImagesScope images;
    DockingFrame f;
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, true);
    const wxRect area = f.panel->availableScreenRect();
    const wxk::DragInfo over = dragAt(centre(area) + wxPoint(40, 30), &source);

    f.panel->beginDrag(over);
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->target(), f.panel);
    // The hint on an empty panel comes from the panel itself and not from a site, so none is
    // hovered while the hint is set.
    EXPECT_EQ(tracker->hovered(), nullptr);
    EXPECT_EQ(tracker->hintTarget(), f.panel);
    EXPECT_EQ(tracker->hintPosition(), DockInside);
    EXPECT_TRUE(tracker->hint()->IsShown());
    EXPECT_EQ(tracker->hint()->GetScreenRect(), area);

    EXPECT_TRUE(release(*f.panel, over));
    EXPECT_EQ(source.finished, std::vector<bool>{false});
    ASSERT_FALSE(source.asked.empty());
    // The last request is the one that did the docking: it came with the panel frozen and without
    // the refused flag, and the freeze is gone again afterwards.
    EXPECT_TRUE(source.asked.back().frozen) << "the dock ran frozen";
    EXPECT_FALSE(source.asked.back().refused);
    EXPECT_FALSE(f.panel->IsFrozen());
    EXPECT_EQ(leaves(f.panel->root()), "N");
    EXPECT_EQ(n->state(), Docked);
    EXPECT_EQ(screenRect(*n), area) << "the node fills the dock area";
}

TEST(MainPanelRulesDrag, OverAFullDockedWindowAndNoSiteNothingIsHintedOrDocked)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    f.panel->beginDrag(dragAt(centre(screenRect(*f.b)), sourceOf(*f.b)));
    // Near C's corner: far from the sites around its centre and from the outer ones.
    const wxRect c = screenRect(*f.c);
    // GetBottomRight is the last pixel inside C, so 8 back from it is still over C.
    const wxk::DragInfo corner = dragAt(c.GetBottomRight() - wxPoint(8, 8), sourceOf(*f.b));
    f.panel->dragMoved(corner);
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    // C being the target shows that the tracker did follow the pointer, and that the empty hint is
    // due to no site being hovered.
    EXPECT_EQ(tracker->target(), f.c.get()) << "the sites are C's";
    EXPECT_EQ(tracker->hovered(), nullptr);
    EXPECT_EQ(tracker->hintTarget(), nullptr);
    EXPECT_EQ(tracker->hintPosition(), DockNone);
    EXPECT_FALSE(tracker->hint()->IsShown());

    EXPECT_FALSE(release(*f.panel, corner));
    // The release ends with a prune, yet the tree is as before, with B back in the splitter it was
    // dragged from.
    EXPECT_EQ(shape(f.panel->root()), "(A|(B/C))");
    EXPECT_EQ(f.b->state(), Docked) << "told not accepted, B went back";
    EXPECT_TRUE(f.b->framePanel()->IsShown());
}

TEST(MainPanelRulesDrag, LeavingASiteHidesTheHintAndACancelledDropDocksNothing)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, true);
    f.panel->beginDrag(dragAt(centre(screenRect(*f.a)), &source));
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    DockSite* top = siteFor(*tracker, f.a.get(), DockTop);
    ASSERT_NE(top, nullptr);
    // Kept for reuse: the test leaves the site and comes back to the very same point.
    const wxk::DragInfo onSite = dragAt(centre(top->GetScreenRect()), &source);
    f.panel->dragMoved(onSite);
    ASSERT_TRUE(tracker->hint()->IsShown());

    const wxRect a = screenRect(*f.a);
    // Still inside A, so its sites are kept and the pointer to the top one remains valid for the
    // check below.
    f.panel->dragMoved(dragAt(a.GetTopLeft() + wxPoint(8, 8), &source));
    EXPECT_FALSE(top->hover());
    EXPECT_EQ(tracker->hovered(), nullptr);
    EXPECT_EQ(tracker->hintTarget(), nullptr);
    EXPECT_FALSE(tracker->hint()->IsShown());

    f.panel->dragMoved(onSite);
    // The hint has to be set again before the cancel. Otherwise the release would dock nothing for
    // lack of a hint, and the cancelled flag would not be tested.
    ASSERT_EQ(tracker->hintTarget(), f.a.get());
    EXPECT_FALSE(release(*f.panel, onSite, true));
    EXPECT_EQ(shape(f.panel->root()), "(A|(B/C))");
    EXPECT_FALSE(source.createdNodes());
    EXPECT_EQ(f.panel->tracker(), nullptr);
}

TEST(MainPanelRulesDrag, TwoMovesOverTheSameSiteLeaveTheHintAlone)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    f.panel->beginDrag(dragAt(centre(screenRect(*f.b)), sourceOf(*f.b)));
    f.panel->dragMoved(dragAt(centre(screenRect(*f.c)), sourceOf(*f.b)));
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    DockSite* bottom = siteFor(*tracker, f.c.get(), DockBottom);
    ASSERT_NE(bottom, nullptr);
    const wxRect site = bottom->GetScreenRect();
    // One pixel inside the site's corner; the second move goes to the opposite corner, so the
    // pointer does move while the hovered site stays the same.
    f.panel->dragMoved(dragAt(site.GetTopLeft() + wxPoint(1, 1), sourceOf(*f.b)));
    ASSERT_EQ(tracker->hintTarget(), f.c.get());
    ASSERT_TRUE(tracker->hint()->IsShown());

    // Put somewhere else behind the tracker's back: a second move over the same site must not
    // place it again.
    const wxRect elsewhere(site.GetBottomRight() + wxPoint(30, 30), wxSize(33, 22));
    // The moved hint is the marker: if the tracker placed it again, it would jump back over C and
    // the last comparison would fail.
    tracker->hint()->SetSize(elsewhere);
    f.panel->dragMoved(dragAt(site.GetBottomRight() - wxPoint(1, 1), sourceOf(*f.b)));
    EXPECT_EQ(tracker->hovered(), bottom);
    EXPECT_EQ(tracker->hintTarget(), f.c.get());
    EXPECT_EQ(tracker->hintPosition(), DockBottom);
    EXPECT_EQ(tracker->hint()->GetScreenRect(), elsewhere);
    // Cancelled, so B is not docked at C while the hint is out of place.
    release(*f.panel, dragAt(site.GetTopLeft(), sourceOf(*f.b)), true);
}

TEST(MainPanelRulesDrag, TheDraggedNodeIsNeverItsOwnTarget)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    // A carried as it is, still shown in the layout: only the search's exclusion keeps it out.
    ScriptedSource source(*f.panel, {f.a}, true);
    const wxk::DragInfo overA = dragAt(centre(screenRect(*f.a)), &source);
    f.panel->beginDrag(overA);
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    // The search passes over A and ends at the panel, which offers its four outer sites but no
    // hint, since the panel already holds a tree.
    EXPECT_EQ(tracker->target(), f.panel);
    EXPECT_EQ(tracker->sites().size(), 4u) << "the outer sites only";
    EXPECT_EQ(tracker->hintTarget(), nullptr);
    // With the pointer on A's centre and no site of A there, the release has nothing to dock at
    // and the tree stays whole.
    EXPECT_FALSE(release(*f.panel, overA));
    EXPECT_EQ(shape(f.panel->root()), "(A|(B/C))");
}

TEST(MainPanelRulesDrag, AHintedTargetThatGoesBeforeTheReleaseDocksNothing)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, true);
    f.panel->beginDrag(dragAt(centre(screenRect(*f.c)), &source));
    ASSERT_NE(f.panel->tracker(), nullptr);
    DockSite* right = siteFor(*f.panel->tracker(), f.c.get(), DockRight);
    ASSERT_NE(right, nullptr);
    const wxk::DragInfo onSite = dragAt(centre(right->GetScreenRect()), &source);
    f.panel->dragMoved(onSite);
    ASSERT_EQ(f.panel->tracker()->hintTarget(), f.c.get());

    // C closed while the drag runs.
    f.c->parent()->replaceChild(f.c, {});
    // The tree gave C up one line earlier and the fixture does so here. With both owners gone the
    // tracker's reference must read null at once, before the next move.
    f.c.reset();
    EXPECT_EQ(f.panel->tracker()->hintTarget(), nullptr);
    // The site window outlives its node. Moving within it checks that hovering the site alone no
    // longer brings the hint back.
    f.panel->dragMoved(dragAt(centre(right->GetScreenRect()) + wxPoint(1, 0), &source));
    EXPECT_FALSE(f.panel->tracker()->hint()->IsShown()) << "the site of a gone node offers no drop";
    EXPECT_FALSE(release(*f.panel, onSite));
    EXPECT_EQ(n->dockPanel(), nullptr);
    // C left its slot empty, and the prune at the end of the drag replaced (B/_) by B.
    EXPECT_EQ(shape(f.panel->root()), "(A|B)");
}

TEST(MainPanelRulesDrag, DragEndedPrunesWhateverTheDropDid)
{
    DockingFrame f;
    f.dockThree();
    unprune(f);
    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, false);
    // There was no beginDrag and so no tracker: the drop is refused, and the tidying can only come
    // from dragEnded.
    EXPECT_FALSE(release(*f.panel, dragAt(centre(screenRect(*f.a)), &source)));
    EXPECT_EQ(shape(f.panel->root()), "(A|C)");
    // With A's sibling collapsed into C, a fresh layout is needed for C to reach the dock area's
    // right edge.
    EXPECT_EQ(screenRect(*f.c).GetRight(), f.panel->availableScreenRect().GetRight()) << "laid out again";
}

// --- The sites ---

TEST(MainPanelRulesSites, TargetSitesAppearOnlyWhereTheTargetTakesADrop)
{
    enum Over
    {
        OverDockedWindow,
        OverDocument,
        OverEmptyPanel,
        OutsideThePanel,
    };
    struct Case
    {
        Over over;
        // Listed in the order the tracker makes them. A document lacks the inside site because it
        // takes no dropped tabs, and the panel adds none beyond its outer four.
        std::vector<DockPosition> targetSites;
    } cases[] = {
        {OverDockedWindow, {DockLeft, DockRight, DockTop, DockBottom, DockInside}},
        {OverDocument, {DockLeft, DockRight, DockTop, DockBottom}},
        {OverEmptyPanel, {}},
        {OutsideThePanel, {}},
    };
    for (const Case& c : cases) {
        SiteImagesScope images;
        DockingFrame f;
        const auto n = f.docked(L"N");
        ScriptedSource source(*f.panel, {n}, true);
        // The panel stays the expected target for the empty panel and for a pointer outside, where
        // no node is below the pointer.
        DockComponent* target = f.panel;
        wxRect over = f.panel->availableScreenRect();
        if (c.over == OverDockedWindow) {
            const auto a = f.docked(L"A");
            // The tree keeps A alive after this block ends; the local pointer is not needed later.
            f.panel->add(a, DockInside, nullptr);
            f.panel->layout();
            target = a.get();
            over = screenRect(*a);
        } else if (c.over == OverDocument) {
            auto* window = new docking_test::TestPanel(f.panel->innerPanel());
            const auto document = makeDockNode<DockDocument>(window);
            f.panel->add(document, DockInside, nullptr);
            f.panel->layout();
            target = document.get();
            over = window->GetScreenRect();
        } else if (c.over == OutsideThePanel) {
            // The panel is given a node here, so that it does not count as empty and set its own
            // hint.
            f.panel->add(f.docked(L"A"), DockInside, nullptr);
            over = wxRect(f.frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40), wxSize(20, 20));
        }
        // The centre would hit the inside site and set a hint. With 60 added to both coordinates
        // the pointer is beside the sites but still over the node.
        f.panel->beginDrag(dragAt(centre(over) + wxPoint(60, 60), &source));
        DockDropTracker* tracker = f.panel->tracker();
        ASSERT_NE(tracker, nullptr) << c.over;
        EXPECT_EQ(tracker->target(), target) << c.over;

        // The panel's own sites come first, left, right, top, bottom, and the target's follow; the
        // comparison depends on this order.
        SiteList want = {{f.panel, DockLeft}, {f.panel, DockRight}, {f.panel, DockTop}, {f.panel, DockBottom}};
        for (DockPosition position : c.targetSites)
            want.emplace_back(target, position);
        EXPECT_EQ(sitesOf(*tracker), want) << c.over;
        // An empty panel hints its whole area without a hovered site, so the null check does not
        // hold for it.
        if (c.over != OverEmptyPanel) {
            EXPECT_EQ(tracker->hintTarget(), nullptr) << c.over;
        }
        for (const DockDropTracker::SitePtr& site : tracker->sites())
            EXPECT_TRUE(site->IsShown()) << c.over << " " << site->position();
        release(*f.panel, dragAt(centre(over), &source), true);
    }
}

TEST(MainPanelRulesSites, SitesSitAroundTheTargetAndTheDockAreaOnScreen)
{
    SiteImagesScope images;
    DockingFrame f;
    f.dockThree();
    // A on the left strip: the dock area and the docked windows no longer start at the
    // main panel's left edge.
    ASSERT_TRUE(f.panel->setAutoHide(f.a.get(), true, true));
    // Pinning may leave A's panel slid out; it is closed so that nothing lies over the docked
    // windows while the pointer moves there.
    f.panel->closeAutoHidePanel(false);
    ASSERT_TRUE(f.panel->strip(DockLeft).IsShown());
    const wxRect strip = f.panel->strip(DockLeft).GetScreenRect();

    const auto n = f.docked(L"N");
    ScriptedSource source(*f.panel, {n}, true);
    // Read after A went to the strip, since C has moved and grown with the new layout.
    const wxRect c = screenRect(*f.c);
    f.panel->beginDrag(dragAt(c.GetTopLeft() + wxPoint(5, 5), &source));
    DockDropTracker* tracker = f.panel->tracker();
    ASSERT_NE(tracker, nullptr);
    ASSERT_EQ(tracker->target(), f.c.get());

    const int m = wxk::dpiScale(f.panel, 5);
    const wxRect area = f.panel->availableScreenRect();
    EXPECT_EQ(area, f.panel->outerPanel()->GetScreenRect()) << "the dock area is the clipping panel";
    // Without this offset, a mix-up of panel and dock-area coordinates would go unnoticed, as both
    // would start at the same x.
    EXPECT_GT(area.x, strip.GetRight());
    const wxRect left = siteFor(*tracker, f.panel, DockLeft)->GetScreenRect();
    const wxRect right = siteFor(*tracker, f.panel, DockRight)->GetScreenRect();
    const wxRect top = siteFor(*tracker, f.panel, DockTop)->GetScreenRect();
    const wxRect bottom = siteFor(*tracker, f.panel, DockBottom)->GetScreenRect();
    EXPECT_EQ(left.x, area.x + m);
    // GetRight and GetBottom name the last pixel inside, so the same margin is subtracted from
    // both sides without a further 1.
    EXPECT_EQ(right.GetRight(), area.GetRight() - m);
    EXPECT_EQ(top.y, area.y + m);
    EXPECT_EQ(bottom.GetBottom(), area.GetBottom() - m);
    EXPECT_NEAR(centre(left).y, centre(area).y, 2);
    EXPECT_NEAR(centre(top).x, centre(area).x, 2);

    const wxRect inside = siteFor(*tracker, f.c.get(), DockInside)->GetScreenRect();
    EXPECT_NEAR(centre(inside).x, centre(c).x, 1) << "centred on C as it shows on screen";
    EXPECT_NEAR(centre(inside).y, centre(c).y, 1);
    // The added 1 steps from the last pixel of one site to the first free one. With the inside
    // site at x = 100 and a margin of 5, the left site ends at 94: 94 + 1 + 5 = 100.
    EXPECT_EQ(siteFor(*tracker, f.c.get(), DockLeft)->GetScreenRect().GetRight() + 1 + m, inside.x);
    EXPECT_EQ(siteFor(*tracker, f.c.get(), DockRight)->GetScreenRect().x, inside.GetRight() + 1 + m);
    EXPECT_EQ(siteFor(*tracker, f.c.get(), DockTop)->GetScreenRect().GetBottom() + 1 + m, inside.y);
    EXPECT_EQ(siteFor(*tracker, f.c.get(), DockBottom)->GetScreenRect().y, inside.GetBottom() + 1 + m);
    release(*f.panel, dragAt(c.GetTopLeft(), &source), true);
}

TEST(MainPanelRulesSites, ADockAreaSmallerThanTheSitesStillTracks)
{
    SiteImagesScope images;
    // 30 by 24 is less than the sites need, so they overlap or reach beyond the area, and the
    // split lengths inside come close to zero.
    DockingFrame f(wxSize(30, 24));
    f.dockThree();
    ScriptedSource source(*f.panel, {f.docked(L"N")}, true);
    const wxRect area = f.panel->availableScreenRect();
    const wxk::DragInfo over = dragAt(centre(area), &source);
    f.panel->beginDrag(over);
    ASSERT_NE(f.panel->tracker(), nullptr);
    // At least the four outer sites; whether a node is below the centre of so small an area is
    // left open.
    EXPECT_GE(f.panel->tracker()->sites().size(), 4u);
    for (const DockDropTracker::SitePtr& site : f.panel->tracker()->sites())
        EXPECT_TRUE(site->IsShown()) << site->position();
    f.panel->dragMoved(dragAt(area.GetBottomRight(), &source));
    // A hint may or may not be set at this corner. If it is, its size must not have gone negative
    // after the area was halved.
    if (DockComponent* target = f.panel->tracker()->hintTarget()) {
        const wxSize hint = f.panel->tracker()->hint()->GetSize();
        EXPECT_GE(hint.x, 0) << shape(target);
        EXPECT_GE(hint.y, 0) << shape(target);
    }
    // Cancelled, so the tree must come out unchanged whatever the last move hinted.
    release(*f.panel, over, true);
    EXPECT_EQ(shape(f.panel->root()), "(A|(B/C))");
}
