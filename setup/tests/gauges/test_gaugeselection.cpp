// The page's gauge selection: one announcement per outermost notify scope, the model's
// membership in step with it, the ways of selecting, the snapped moves and resizes of a drag,
// and what a selection without a page answers.
#include "gauges/setup_gaugeselection.h"

#include "gauges/test_gaugetree.h"

#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_repaintfreeze.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

// The last two numbers are a size and not a far corner: rect(20, 0, 10, 10) covers the columns 20
// to 29.
GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

// A test lays out items with three() or nested(), which build the model and then connect to its
// selection. From there it has two views to compare: selected() reads the selection's own list in
// the order it was filled, and members() asks the model about each gauge in tree order. The slot
// set up in attach() counts the announcements and notes the size of the last one.
class GaugeSelectionTest : public GaugeTreeFixture
{
protected:
    void TearDown() override
    {
        // The slot writes to this fixture, so it is cut off before the base takes the model and
        // the setup apart, which could still change the selection.
        m_connection.disconnect();
        GaugeTreeFixture::TearDown();
    }

    // Root [A, B, C] at x = 0, 20, 40.
    void three()
    {
        addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
        addItem(SwatchGauge::Code, "B", rect(20, 0, 10, 10));
        addItem(SwatchGauge::Code, "C", rect(40, 0, 10, 10));
        makeModel();
        attach();
    }
    // Root [A, G[B, C], D].
    void nested()
    {
        addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
        const auto g = addGroupItem("G");
        // With B at (20, 20) and C at (40, 20), both 10 by 10, the group G spans (20, 20) to (50,
        // 30); the rectangle test depends on these numbers.
        join(addItem(SwatchGauge::Code, "B", rect(20, 20, 10, 10)), g);
        join(addItem(SwatchGauge::Code, "C", rect(40, 20, 10, 10)), g);
        addItem(SwatchGauge::Code, "D", rect(60, 60, 10, 10));
        makeModel();
        attach();
    }
    void attach()
    {
        // Connected after the model is built, so changes made while building are not counted and
        // the first announcement a test causes is number 1.
        m_selection = m_gauges->selection();
        m_connection = m_selection->changed.connect([this](const kelm::ModelSelection& rows) {
            ++m_announced;
            m_announcedRows = rows.size();
        });
    }
    std::shared_ptr<Gauge> named(const std::string& name) const
    {
        // Walks the whole tree with a stack of nodes still to open. The root's own name is not
        // compared, and an unknown name gives null, so the names in a layout have to be unique and
        // spelled as added.
        std::vector<const Gauge*> pending{&root()};
        while (!pending.empty()) {
            const Gauge* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->childCount(); ++i) {
                std::shared_ptr<Gauge> child = node->childAt(i);
                if (child->name().toUtf8() == name)
                    return child;
                pending.push_back(child.get());
            }
        }
        return nullptr;
    }
    std::string selected() const
    {
        std::string text;
        for (const std::shared_ptr<Gauge>& gauge : m_selection->members())
            text += gauge->name().toUtf8();
        return text;
    }
    // The names the model's membership holds, in tree order.
    std::string members() const
    {
        // Looks at the top-level gauges and one level below them, which is as deep as the layouts
        // here go.
        std::string text;
        for (int i = 0; i < root().childCount(); ++i) {
            const std::shared_ptr<Gauge> child = root().childAt(i);
            if (m_gauges->isSelected(*child))
                text += child->name().toUtf8();
            for (int j = 0; j < child->childCount(); ++j) {
                if (m_gauges->isSelected(*child->childAt(j)))
                    text += child->childAt(j)->name().toUtf8();
            }
        }
        return text;
    }

    std::shared_ptr<GaugeSelection> m_selection;
    kelm::SignalConnection m_connection;
    int m_announced = 0;
    std::size_t m_announcedRows = 0;
};

TEST_F(GaugeSelectionTest, ChangesInsideABracketAreAnnouncedOnceWhenItCloses)
{
    three();
    // The selection listens to the setup's insert bracket and treats it as a notify scope, so an
    // edit that selects several gauges is announced as a whole.
    m_setup->beginInsert();
    EXPECT_TRUE(m_selection->select(named("A")));
    EXPECT_TRUE(m_selection->select(named("B")));
    EXPECT_TRUE(m_selection->select(named("C")));
    EXPECT_EQ(m_announced, 0) << "nothing while the bracket is open";
    m_setup->endInsert();
    EXPECT_EQ(m_announced, 1);
    // The announcement carries the full selection of three rows, not just the row added last.
    EXPECT_EQ(m_announcedRows, 3u);
    EXPECT_EQ(selected(), "ABC");
    EXPECT_EQ(m_selection->indexes().current(), m_gauges->indexOf(*named("C"))) << "the last selected is current";
    // The box spans from A's left edge at 0 to C's right side at 40 + 10 = 50, including the gaps
    // between the gauges.
    EXPECT_EQ(m_selection->box(), rect(0, 0, 50, 10));

    const std::uint32_t steps = m_history.undoPosition();
    EXPECT_FALSE(m_selection->select(named("B"))) << "already selected";
    EXPECT_EQ(m_announced, 1);
    EXPECT_EQ(m_history.undoPosition(), steps) << "and no step recorded";
}

TEST_F(GaugeSelectionTest, OutsideEveryScopeEachChangeIsAnnouncedAtOnce)
{
    three();
    m_selection->select(named("A"));
    EXPECT_EQ(m_announced, 1);
    // Adding B and dropping A inside one scope takes the count from 1 to 2, and the state
    // announced is the final one.
    m_selection->beginNotifyScope();
    m_selection->select(named("B"));
    m_selection->deselect(named("A"));
    m_selection->endNotifyScope();
    EXPECT_EQ(m_announced, 2);
    EXPECT_EQ(selected(), "B");
    try {
        // The scope was closed above, so this close has no partner. It has to throw and not take
        // the depth below zero, where later changes would be announced at the wrong time.
        m_selection->endNotifyScope();
        FAIL() << "an unbalanced close is refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unexpected: GaugeSelection::endNotifyScope() unbalanced");
    }
}

TEST_F(GaugeSelectionTest, TheModelsMembershipFollowsEveryChange)
{
    nested();
    m_selection->select(named("A"));
    m_selection->select(named("B"));
    EXPECT_EQ(members(), "AB");
    EXPECT_TRUE(named("B")->isSelected());
    m_selection->deselect(named("A"));
    EXPECT_EQ(members(), "B");
    m_selection->selectAll();
    EXPECT_EQ(selected(), "AGD") << "the top-level gauges";
    EXPECT_EQ(members(), "AGD");
    // setIndexes() replaces the selection: the three top-level gauges go and C, a member of G,
    // comes in.
    m_selection->setIndexes(kelm::ModelSelection(m_gauges->indexOf(*named("C"))));
    EXPECT_EQ(members(), "C");

    // A gauge the model removes leaves the selection, announced but not recorded.
    const int announced = m_announced;
    m_selection->select(named("D"));
    // Empties the history so that the last step read below can only come from the deletion.
    m_history.clearUndo();
    m_gauges->deleteGauge(named("C"));
    EXPECT_EQ(selected(), "D");
    EXPECT_EQ(members(), "D");
    // One announcement for selecting D and one for C leaving with its deletion.
    EXPECT_EQ(m_announced, announced + 2);
    EXPECT_EQ(lastStep(), "Delete C");

    // A tree built again from the items has other gauges: the old ones leave the selection.
    const int beforeReload = m_announced;
    m_gauges->reload();
    EXPECT_TRUE(m_selection->isEmpty());
    EXPECT_EQ(m_announced, beforeReload + 1);
    // named() searches the new tree, so this is another object than the D selected before the
    // reload.
    m_selection->select(named("D"));

    m_selection->clear();
    EXPECT_EQ(members(), "");

    // A selection that lays a group out for one call leaves the membership alone.
    GaugeSelection passing;
    // Bound to the same model, but it is not the model's own selection. add() fills its list and
    // leaves the flags of the gauges as they were.
    passing.bind(m_gauges.get());
    passing.add(named("A"));
    EXPECT_EQ(passing.size(), 1u);
    EXPECT_FALSE(named("A")->isSelected());
}

TEST_F(GaugeSelectionTest, GaugesOfAnotherPageAndTheRootAreNeverSelected)
{
    three();
    // The root stands for the page itself; selecting it would let a move or a deletion act on the
    // whole page.
    EXPECT_FALSE(m_selection->select(m_gauges->root().shared_from_this()));
    // This second page is built over the same item, so its gauges have the same names and places.
    // They are refused because they belong to another model.
    ScreenPage other(*m_setup, m_pageItem);
    GaugeModel otherGauges(other);
    otherGauges.reload();
    EXPECT_FALSE(m_selection->select(otherGauges.root().childAt(0)));
    EXPECT_TRUE(m_selection->isEmpty());
}

TEST_F(GaugeSelectionTest, PreviousAndNextStepThroughTheRowsOfAParent)
{
    nested();
    struct Case
    {
        std::vector<std::string> before;
        bool next;
        std::string after;
    };
    // Stepping stays among the rows of the parent and goes round at its ends. In the last case it
    // starts from D, the first selected, and reaches A; starting from A it would have reached G.
    const std::vector<Case> cases{
        {{}, true, "A"},
        {{}, false, "D"},
        {{"A"}, true, "G"},
        {{"G"}, false, "A"},
        {{"B"}, true, "C"},
        {{"C"}, true, "A"},   // the last row of a group: the page's first gauge
        {{"B"}, false, "D"},  // the first row of a group: the page's last gauge
        {{"D", "A"}, true, "A"},  // from the first selected
    };
    for (const Case& c : cases) {
        // Selecting adds to what is there, so without this the gauge reached in one case would be
        // the starting point of the next.
        m_selection->clear();
        for (const std::string& name : c.before)
            m_selection->select(named(name));
        EXPECT_TRUE(c.next ? m_selection->selectNext() : m_selection->selectPrevious()) << c.after;
        EXPECT_EQ(selected(), c.after);
    }
}

TEST_F(GaugeSelectionTest, ARectangleSelectsExactlyTheRowsWhollyInsideIt)
{
    nested();
    int freezes = 0;
    int thaws = 0;
    // The hooks count into local variables, so the earlier hook has to be put back before the test
    // returns.
    const RepaintFreeze::Hook previous =
        RepaintFreeze::setHook({[&freezes] { ++freezes; }, [&thaws] { ++thaws; }});
    m_selection->select(named("D"));
    // G spans (20, 20) to (50, 30); the rectangle covers A and G but only part of D.
    EXPECT_TRUE(m_selection->selectInRect(rect(0, 0, 55, 65), kelm::ModelIndex::invalid()));
    EXPECT_EQ(selected(), "AG");
    // Several rows change in this one call, yet the repaint is held back and released once.
    EXPECT_EQ(freezes, 1);
    EXPECT_EQ(thaws, 1);
    // Inside a group only its rows count.
    EXPECT_TRUE(m_selection->selectInRect(rect(0, 0, 55, 65), m_gauges->indexOf(*named("G"))));
    EXPECT_EQ(selected(), "AGBC") << "the rows of G added, the others kept";
    // The columns 35 to 54 hold C, at 40 to 49, but not B, at 20 to 29. B leaves, while A and G
    // are outside the group and are not touched.
    EXPECT_TRUE(m_selection->selectInRect(rect(35, 0, 20, 40), m_gauges->indexOf(*named("G"))));
    EXPECT_EQ(selected(), "AGC");
    RepaintFreeze::setHook(previous);
}

TEST_F(GaugeSelectionTest, QueriesAboutTheSelectedGauges)
{
    nested();
    EXPECT_EQ(m_selection->first(), nullptr);
    EXPECT_FALSE(m_selection->canGroup());
    m_selection->select(named("D"));
    m_selection->select(named("A"));
    // first() and last() go by the order of selecting and not by the rows: D was selected before A
    // although it is the last row.
    EXPECT_EQ(m_selection->first(), named("D"));
    EXPECT_EQ(m_selection->last(), named("A"));
    EXPECT_TRUE(m_selection->canGroup());
    EXPECT_FALSE(m_selection->hasGroup());
    EXPECT_TRUE(m_selection->anyResizable());
    EXPECT_TRUE(m_selection->contains(named("A").get()));
    EXPECT_FALSE(m_selection->contains(named("B").get()));
    EXPECT_EQ(m_selection->gaugeAtPoint({65, 65}), named("D"));
    EXPECT_EQ(m_selection->gaugeAtPoint({25, 25}), nullptr) << "B is not selected";
    // One gauge that already stands at the end is enough to block the step for the whole
    // selection.
    EXPECT_FALSE(m_selection->canRaise()) << "D is the last row";
    EXPECT_FALSE(m_selection->canLower()) << "A is the first row";
    m_selection->clear();
    m_selection->select(named("G"));
    EXPECT_TRUE(m_selection->hasGroup());
    // G has a row on either side of it, so both directions are open.
    EXPECT_TRUE(m_selection->canRaiseToTop());
    EXPECT_TRUE(m_selection->canLowerToBottom());

    m_selection->setGridSize(0);
    EXPECT_EQ(m_selection->gridSize(), 5u) << "0 is stored as 5";
    m_selection->setGridSize(8);
    EXPECT_EQ(m_selection->gridSize(), 8u);
}

TEST_F(GaugeSelectionTest, SnappedMovesBringTheMovedEdgeOntoTheGrid)
{
    struct Case
    {
        bool snap;
        GaugePoint offset;
        GaugePoint applied;
        int x;
    };
    // The grid is 5 and the moved edge snaps downwards. From x = 10 an offset of 7 asks for 17,
    // which goes to 15, so 5 is applied; an offset of -3 asks for 7, which goes to 5, so -5 is
    // applied.
    const std::vector<Case> cases{
        {true, {3, 0}, {0, 0}, 10},
        {true, {7, 0}, {5, 0}, 15},
        {true, {-3, 0}, {-5, 0}, 5},
        {true, {0, 12}, {0, 10}, 10},
        {false, {3, 0}, {3, 0}, 13},
    };
    addItem(SwatchGauge::Code, "A", rect(10, 20, 10, 10));
    makeModel();
    attach();
    for (const Case& c : cases) {
        m_selection->clear();
        // Puts the gauge back where it started, since the earlier case has moved it and the
        // expected positions count from x = 10.
        top(0)->setRectangle(rect(10, 20, 10, 10));
        m_selection->select(top(0));
        m_selection->setSnapToGrid(c.snap);
        // Records the starting rectangles of the selected gauges, so it has to come after the
        // selecting and before the first moveBy().
        m_selection->beginMove();
        EXPECT_EQ(m_selection->moveBy(c.offset), c.applied) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(top(0)->position().x, c.x);
        EXPECT_EQ(m_selection->currentBox().position.x, c.x);
        EXPECT_FALSE(m_setup->isInserting()) << "the move's bracket closed";
    }
}

TEST_F(GaugeSelectionTest, AnEdgeLeftOfTheOriginSnapsDownwardsToo)
{
    // Wider than the display: nothing keeps it on the display, so its left edge stays at -12.
    addItem(SwatchGauge::Code, "Wide", rect(-12, 0, 900, 10));
    makeModel();
    attach();
    ASSERT_EQ(top(0)->position().x, -12);
    m_selection->select(top(0));
    m_selection->beginMove();
    // Integer division cuts towards zero and would turn -9 into -5, against the direction used
    // right of the origin. Rounding down gives -10, an offset of 2 from -12.
    EXPECT_EQ(m_selection->moveBy({3, 0}), (GaugePoint{2, 0})) << "-9 snaps to -10, not to -5";
    EXPECT_EQ(top(0)->position().x, -10);
}

TEST_F(GaugeSelectionTest, AGaugeAtTheDisplaysEdgeShortensTheMoveForTheOthers)
{
    addItem(SwatchGauge::Code, "Edge", rect(750, 100, 40, 10));
    addItem(SwatchGauge::Code, "Free", rect(100, 100, 40, 10));
    makeModel();
    attach();
    // Edge is selected first and so is moved first. Its right side is at 790 and stops at 800,
    // which cuts the offset of 20 to 10 before Free has its turn, and the distance between the two
    // is kept.
    m_selection->select(named("Edge"));
    m_selection->select(named("Free"));
    m_selection->beginMove();
    EXPECT_EQ(m_selection->moveBy({20, 0}), (GaugePoint{10, 0}));
    EXPECT_EQ(named("Edge")->position().x, 760);
    EXPECT_EQ(named("Free")->position().x, 110) << "the next gauge got the shortened offset";
    EXPECT_EQ(m_selection->moveBy({20, 0}), (GaugePoint{0, 0})) << "nothing left to move";

    // Goes back to the rectangles noted by beginMove(), across both moveBy() calls.
    m_selection->cancelMove();
    EXPECT_EQ(named("Edge")->position().x, 750);
    EXPECT_EQ(named("Free")->position().x, 100);
    EXPECT_EQ(m_selection->currentBox(), m_selection->box());
}

TEST_F(GaugeSelectionTest, ResizingSnapsTheFlaggedEdgesAndScalesEveryGauge)
{
    addItem(SwatchGauge::Code, "A", rect(0, 0, 50, 50));
    addItem(SwatchGauge::Code, "B", rect(50, 0, 50, 50));
    makeModel();
    attach();
    m_selection->select(named("A"));
    m_selection->beginMove();
    // A requested right edge at 47.
    EXPECT_EQ(m_selection->resizeTo(rect(0, 0, 48, 50), GaugeSelection::SnapRight), rect(0, 0, 45, 50));
    EXPECT_EQ(named("A")->rectangle(), rect(0, 0, 45, 50)) << "right edge 44";
    m_selection->setSnapToGrid(false);
    // With snapping off the flagged edge at 47 is used as it is, where the grid of 5 had brought
    // it down to 45.
    EXPECT_EQ(m_selection->resizeTo(rect(0, 0, 48, 50), GaugeSelection::SnapRight), rect(0, 0, 47, 50));
    EXPECT_EQ(named("A")->rectangle(), rect(0, 0, 47, 50)) << "right edge 46";
    m_selection->cancelMove();
    EXPECT_EQ(named("A")->rectangle(), rect(0, 0, 50, 50));

    m_selection->select(named("B"));
    m_selection->beginMove();
    ASSERT_EQ(m_selection->box(), rect(0, 0, 100, 50));
    EXPECT_EQ(m_selection->resizeTo(rect(0, 0, 200, 100), 0), rect(0, 0, 200, 100));
    EXPECT_EQ(named("A")->rectangle(), rect(0, 0, 101, 100)) << "fractions taken upwards";
    EXPECT_EQ(named("B")->rectangle(), rect(100, 0, 101, 100));
    // A second step of the same drag scales from the start, not from the first step.
    m_selection->resizeTo(rect(0, 0, 100, 50), 0);
    EXPECT_EQ(named("A")->rectangle(), rect(0, 0, 51, 50));
    EXPECT_EQ(named("B")->rectangle(), rect(50, 0, 51, 50));
    m_selection->resizeTo(rect(0, 0, 200, 100), 0);
    m_selection->endMove();
    // The box is taken from the gauges and not from the rectangle asked for: B starts at 100 and
    // is 101 wide, which makes 201.
    EXPECT_EQ(m_selection->box(), rect(0, 0, 201, 100));
    EXPECT_EQ(m_selection->moveItems().front().start, rect(0, 0, 101, 100)) << "the new start";
}

TEST_F(GaugeSelectionTest, AMoveActsOnTheLeavesOfTheSelectedGroups)
{
    nested();
    const std::shared_ptr<GaugeGroup> empty = m_gauges->createGroupAt(m_gauges->root(), 0);
    // The order of selecting decides the order of the items below: G is replaced by its members B
    // and C, then come the empty group and A.
    m_selection->select(named("G"));
    m_selection->select(empty);
    m_selection->select(named("A"));
    m_selection->beginMove();
    std::vector<std::string> items;
    for (const GaugeSelection::MoveItem& item : m_selection->moveItems())
        items.push_back(item.gauge->name().toUtf8());
    EXPECT_EQ(items, (std::vector<std::string>{"B", "C", "Group", "A"}));

    // On the grid of 5 an offset of (1, 2) would be lost to snapping.
    m_selection->setSnapToGrid(false);
    m_selection->moveBy({1, 2});
    EXPECT_EQ(named("B")->position(), (GaugePoint{21, 22}));
    EXPECT_EQ(named("G")->position(), (GaugePoint{21, 22})) << "the group follows its members";
    EXPECT_EQ(named("A")->position(), (GaugePoint{1, 2}));
    EXPECT_EQ(empty->position(), (GaugePoint{1, 2})) << "an empty group moves as itself";
    m_selection->recomputeCurrentBounds();
    EXPECT_EQ(m_selection->currentBox().position, (GaugePoint{1, 2}));
}

TEST_F(GaugeSelectionTest, DroppingDetachedGaugesAnnouncesOnce)
{
    three();
    m_selection->select(named("A"));
    m_selection->select(named("B"));
    const int announced = m_announced;
    // Both gauges are still on the page, so nothing is dropped, false is returned and no
    // announcement is made.
    EXPECT_FALSE(m_selection->purgeDetached());
    // Inside the bracket the removal has not reached the tree yet.
    m_setup->beginInsert();
    named("A")->item()->removeFromParent();
    ASSERT_EQ(selected(), "AB");
    // Drops A while the bracket is still open. The change is announced when the bracket closes,
    // and the tree losing A at that point adds no second announcement.
    EXPECT_TRUE(m_selection->purgeDetached());
    EXPECT_EQ(selected(), "B");
    m_setup->endInsert();
    EXPECT_EQ(selected(), "B");
    EXPECT_EQ(m_announced, announced + 1);
}

TEST_F(GaugeSelectionTest, ASelectionWithoutAPageAnswersAsEmpty)
{
    three();
    auto data = std::make_unique<InProcessGaugeClipboard>();
    const std::vector<std::uint8_t> someBytes{1, 2, 3};
    // Puts data on the clipboard so that a refusal to paste can only be due to the missing page.
    data->write(someBytes);
    std::unique_ptr<GaugeClipboard> previous = GaugeClipboard::install(std::move(data));

    GaugeSelection standalone;
    // The gauge is a valid one of the page's model; it is refused because this selection is bound
    // to no model.
    EXPECT_FALSE(standalone.select(top(0)));
    EXPECT_TRUE(standalone.isEmpty());
    EXPECT_FALSE(standalone.canPaste()) << "even with data on the clipboard";
    standalone.paste();
    EXPECT_FALSE(standalone.deleteSelected());
    EXPECT_FALSE(standalone.group());
    EXPECT_FALSE(standalone.ungroup());
    EXPECT_FALSE(standalone.cut());
    EXPECT_EQ(standalone.moveBy({10, 10}), (GaugePoint{0, 0}));
    EXPECT_TRUE(GaugeSelection::empty()->isEmpty());
    EXPECT_FALSE(GaugeSelection::empty()->selectAll());

    // The page's selection outlives the model: it empties and does nothing any more.
    m_selection->select(top(0));
    // The page has to give up the model before the last reset, while the test's own pointer keeps
    // the selection alive beyond it.
    m_page->setGaugeModel(nullptr);
    m_gauges.reset();
    EXPECT_FALSE(m_selection->isAttached());
    EXPECT_TRUE(m_selection->isEmpty());
    EXPECT_FALSE(m_selection->selectAll());
    const std::int32_t items = m_pageItem->childCount(TID_GAUGE);
    m_selection->paste();
    EXPECT_EQ(m_pageItem->childCount(TID_GAUGE), items) << "nothing pasted";
    EXPECT_FALSE(m_selection->deleteSelected());
    EXPECT_FALSE(m_selection->group());
    EXPECT_FALSE(m_selection->ungroup());
    // A bracket opened and closed on the setup would change the depth of a selection that still
    // listened to only one end of it.
    m_setup->beginInsert();
    m_setup->endInsert();
    EXPECT_EQ(m_selection->notifyDepth(), 0) << "no longer listening to the setup";
    // The clipboard is shared by the whole program, so the one found at the start is put back for
    // the tests that follow.
    GaugeClipboard::install(std::move(previous));
}

} // namespace
