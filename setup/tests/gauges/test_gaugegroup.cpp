// Groups and the root: layout from the members, depth numbering, restacking, insertion and
// removal with the members' group references, moving, copying, drawing and the walk that
// collects gauges the display does not support.
#include "gauges/setup_gaugegroup.h"

#include "gauges/test_gaugetree.h"
#include "gauges/test_renderersupport.h"

#include "document/setup_checkmodel.h"
#include "fonts/setup_fontmanager.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugeselection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

// Builds small trees over a page and reads them back as text, where G[B C] is a group with its two
// members.
class GaugeGroupTest : public GaugeTreeFixture
{
protected:
    // Root [A, G[B, C], D].
    void buildNested()
    {
        // The items lie side by side on the page in this order. Nesting comes from join, which
        // ties a member to its group, and both joins are done before makeModel builds the tree.
        a = addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
        g = addGroupItem("G");
        b = addItem(SwatchGauge::Code, "B", rect(20, 20, 10, 10));
        c = addItem(SwatchGauge::Code, "C", rect(40, 20, 10, 10));
        d = addItem(SwatchGauge::Code, "D", rect(60, 60, 10, 10));
        join(b, g);
        join(c, g);
        makeModel();
    }
    // The result of asGroup is used unchecked, so the row must hold a group.
    GaugeGroup& group(int row) const { return *top(row)->asGroup(); }

    kelm::RCPtr<SetupItemImpl> a, g, b, c, d;
};

TEST_F(GaugeGroupTest, SetRectangleScalesTheMembersIntoTheSnappedTarget)
{
    const auto groupItem = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10)), groupItem);
    join(addItem(SwatchGauge::Code, "B", rect(10, 0, 10, 10)), groupItem);
    makeModel();
    GaugeGroup& grp = group(0);
    ASSERT_EQ(grp.childCount(), 2);

    // The last column and row, 40 and 20, already lie on the grid, so the snapped target is 40 by
    // 20. The members' box of 20 by 10 is scaled by two.
    grp.setRectangle(rect(0, 0, 41, 21));
    EXPECT_EQ(grp.childAt(0)->rectangle(), rect(0, 0, 21, 20));
    EXPECT_EQ(grp.childAt(1)->rectangle(), rect(20, 0, 21, 20));
    // The members share column 20: the first covers x 0 to 20 and the second 20 to 40. The group
    // is measured from them and ends up 41 wide, one more than the snapped target.
    EXPECT_EQ(grp.rectangle(), rect(0, 0, 41, 20)) << "and follows them";
    EXPECT_EQ(setuptest::number16(*grp.childAt(1)->item(), VID_SIZEX), 21) << "each member saves its layout";
}

TEST_F(GaugeGroupTest, SetRectangleSnapsAllFourEdgesOfTheTarget)
{
    const auto groupItem = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10)), groupItem);
    join(addItem(SwatchGauge::Code, "B", rect(10, 0, 10, 10)), groupItem);
    makeModel();
    GaugeGroup& grp = group(0);

    // One pixel less than in the test above lets the last column 39 and row 19 fall back to 35 and
    // 15. The second member starts at 10 * 35 / 20 = 17.5, cut to 17, and 17 + 18 gives the full
    // 35.
    grp.setRectangle(rect(0, 0, 40, 20));
    EXPECT_EQ(grp.rectangle(), rect(0, 0, 35, 15));
    EXPECT_EQ(grp.childAt(0)->rectangle(), rect(0, 0, 18, 15));
    EXPECT_EQ(grp.childAt(1)->rectangle(), rect(17, 0, 18, 15));
    EXPECT_FALSE(m_setup->isInserting());

    // The stored layout is what a reopen shows.
    m_gauges->reload();
    // The group is fetched again here because grp refers to the tree from before the reload.
    EXPECT_EQ(group(0).rectangle(), rect(0, 0, 35, 15));
    EXPECT_EQ(group(0).childAt(1)->rectangle(), rect(17, 0, 18, 15));
}

TEST(GaugeSelectionRectangle, TargetEdgesSnapToTheGridOnlyWhereFlagged)
{
    struct Case
    {
        GaugeRect requested;
        std::uint32_t edges;
        GaugeRect target;
    };
    // Left and top are rounded down to a multiple of 5, below zero as well: -3 becomes -5 and -7
    // becomes -10. The opposite edge stays put unless flagged, so moving the left edge from 7 to 5
    // widens 40 to 42. A flagged bottom edge works on the last row: 3 + 20 - 1 = 22 becomes 20.
    const std::vector<Case> cases{
        {rect(0, 0, 40, 20), GaugeSelection::SnapAll, rect(0, 0, 35, 15)},
        {rect(0, 0, 41, 21), GaugeSelection::SnapAll, rect(0, 0, 40, 20)},
        {rect(7, 3, 40, 20), GaugeSelection::SnapLeft, rect(5, 3, 42, 20)},
        {rect(7, 3, 40, 20), GaugeSelection::SnapTop | GaugeSelection::SnapBottom, rect(7, 0, 40, 20)},
        {rect(7, 3, 40, 20), 0, rect(7, 3, 40, 20)},
        {rect(-3, -7, 10, 10), GaugeSelection::SnapLeft | GaugeSelection::SnapTop, rect(-5, -10, 12, 13)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GaugeSelection::snapTarget(c.requested, GaugeSelection::DefaultGrid, c.edges), c.target)
            << c.requested.position.x << "," << c.requested.position.y << " edges " << c.edges;
    }
    // The left edge at half of the old box lands at half of the new one, 10 * 40 / 20 = 20. The
    // width comes out as 21, which is why neighbouring members overlap by one pixel.
    EXPECT_EQ(GaugeSelection::scaleInto(rect(10, 0, 10, 10), rect(0, 0, 20, 10), rect(0, 0, 40, 20)),
              rect(20, 0, 21, 20));
    EXPECT_EQ(GaugeSelection::scaleInto(rect(3, 3, 4, 4), rect(0, 0, 0, 10), rect(0, 0, 40, 20)), rect(0, 0, 1, 1))
        << "an empty box scales everything to its origin";
}

TEST_F(GaugeGroupTest, ASelectionTakesMembersOnlyWhileBoundAndKeepsItsStartingBox)
{
    addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
    addItem(SwatchGauge::Code, "B", rect(10, 0, 10, 10));
    makeModel();
    GaugeSelection unbound;
    // Without a bound gauge model the call is ignored; it does not throw.
    unbound.add(top(0));
    EXPECT_TRUE(unbound.isEmpty());

    GaugeSelection selection;
    selection.bind(m_gauges.get());
    selection.add(top(0));
    selection.add(top(1));
    // Adding a gauge already in the selection must not list it twice, or it would be scaled twice.
    selection.add(top(0));
    ASSERT_EQ(selection.members().size(), 2u);
    EXPECT_EQ(selection.box(), rect(0, 0, 20, 10));
    selection.setRectangle(rect(0, 0, 40, 20), GaugeSelection::SnapAll);
    EXPECT_EQ(selection.currentBox(), rect(0, 0, 35, 15));
    // The starting box still has its old size after the members moved, while currentBox reports
    // where they are now.
    EXPECT_EQ(selection.box(), rect(0, 0, 20, 10));
    EXPECT_FALSE(m_setup->isInserting()) << "the insert bracket closed";
}

TEST_F(GaugeGroupTest, DepthOrderIsPreOrderAndSavingMovesTheItemsThere)
{
    // A hidden item in front: after saving the tree's gauges lead the group.
    addItem(10, "H");
    buildNested();
    ASSERT_EQ(shape(), "A G[B C] D");
    // With false just the numbers in the gauges change; the items stay where they are, as
    // itemOrder shows below.
    m_gauges->renumberDepthOrder(false);
    const std::vector<std::uint16_t> numbers{top(0)->depthOrder(), top(1)->depthOrder(), group(1).childAt(0)->depthOrder(),
                                             group(1).childAt(1)->depthOrder(), top(2)->depthOrder()};
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
    // One more than the group's last member: C has 3, so the next gauge after the group gets 4.
    EXPECT_EQ(group(1).depthOrderNext(), 4);
    EXPECT_EQ(itemOrder(), "H A G B C D");

    // With true the items are moved into tree order. H has no gauge in the tree and so ends up
    // behind the others.
    m_gauges->renumberDepthOrder(true);
    EXPECT_EQ(itemOrder(), "A G B C D H");
    EXPECT_EQ(shape(), "A G[B C] D") << "the move events renumber without changing the tree";
}

// The walk that finds a node by its item: every node of a nested tree by its own item, from
// the root and from the group that holds it; nothing for an item outside the subtree, for a
// member taken out, or for no item (the root alone stands for none).
TEST_F(GaugeGroupTest, AnItemFindsItsOwnNodeInTheSubtreeOnly)
{
    buildNested();
    ASSERT_EQ(shape(), "A G[B C] D");
    GaugeGroup& inner = group(1);
    // These pointers also keep the gauge alive after it is detached from the group further down.
    const std::shared_ptr<Gauge> memberB = inner.childAt(0);
    const std::shared_ptr<Gauge> memberC = inner.childAt(1);
    // The last two columns are the expected results. The group finds itself and its members but
    // not A or D, and the page's own item is no gauge and gives null from both.
    struct Case
    {
        kelm::RCPtr<SetupItemImpl> item;
        std::shared_ptr<Gauge> fromRoot;
        std::shared_ptr<Gauge> fromGroup;
    } cases[] = {
        {a, top(0), nullptr}, {g, top(1), top(1)},      {b, memberB, memberB},
        {c, memberC, memberC}, {d, top(2), nullptr},    {m_pageItem, nullptr, nullptr},
    };
    for (const Case& row : cases) {
        const std::string name = setuptest::nameOf(*row.item);
        EXPECT_EQ(root().sharedFromItem(row.item), row.fromRoot) << name;
        EXPECT_EQ(inner.sharedFromItem(row.item), row.fromGroup) << name;
    }
    // The root has no item, so searching for none matches the root itself. The group has one and
    // finds nothing.
    EXPECT_EQ(root().sharedFromItem(Gauge::ItemPtr()), root().shared_from_this());
    EXPECT_EQ(inner.sharedFromItem(Gauge::ItemPtr()), nullptr);

    inner.detachChild(*memberB);
    EXPECT_EQ(root().sharedFromItem(b), nullptr) << "a member taken out is no node of the tree";
    EXPECT_EQ(root().sharedFromItem(c), memberC);
    // Taken out of the tree, the gauge still finds itself when the search starts from it.
    EXPECT_EQ(memberB->sharedFromItem(b), memberB);
}

TEST_F(GaugeGroupTest, AnEmptyGroupHasNoNextDepth)
{
    addGroupItem("G");
    makeModel();
    try {
        // The next depth follows from the last member, so without members there is no answer and
        // the call throws.
        group(0).depthOrderNext();
        FAIL() << "no throw";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message().toUtf8(), "GaugeGroup::depthOrderNext: group does not have any children");
    }
}

TEST_F(GaugeGroupTest, RestackingMovesWithinTheParentAndRefusesAtTheEnds)
{
    addItem(SwatchGauge::Code, "X");
    addItem(SwatchGauge::Code, "Y");
    addItem(SwatchGauge::Code, "Z");
    makeModel();
    // The top of the stack is the end of the list. Raising X to the top therefore turns X Y Z into
    // Y Z X, and lowering to the bottom moves a gauge to the front.
    GaugeRoot& r = root();
    EXPECT_TRUE(r.raiseToTop(*top(0)));
    EXPECT_EQ(shape(), "Y Z X");
    EXPECT_TRUE(r.lowerToBottom(*top(2)));
    EXPECT_EQ(shape(), "X Y Z");
    EXPECT_TRUE(r.lowerToBottom(*top(2)));
    EXPECT_EQ(shape(), "Z X Y");
    EXPECT_TRUE(r.raise(*top(0)));
    EXPECT_EQ(shape(), "X Z Y");
    EXPECT_TRUE(r.lower(*top(2)));
    EXPECT_EQ(shape(), "X Y Z");

    // Connected after the successful moves, so it counts reports from the refused ones alone.
    // Those must return false without a report or an undo step.
    int resets = 0;
    m_gauges->structureAboutToChange.connect([&] { ++resets; });
    const std::uint32_t steps = m_history.undoPosition();
    EXPECT_FALSE(r.canLower(*top(0)));
    EXPECT_FALSE(r.canRaise(*top(2)));
    EXPECT_FALSE(r.lower(*top(0)));
    EXPECT_FALSE(r.lowerToBottom(*top(0)));
    EXPECT_FALSE(r.raise(*top(2)));
    EXPECT_FALSE(r.raiseToTop(*top(2)));
    EXPECT_EQ(shape(), "X Y Z");
    EXPECT_EQ(resets, 0) << "nothing reported";
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(GaugeGroupTest, InsertionChecksPositionAndParentAndKeepsTheGroupReference)
{
    buildNested();
    GaugeGroup& grp = group(1);
    // Holding the pointer keeps A alive while it belongs to no parent between removal and
    // insertion.
    const std::shared_ptr<Gauge> gaugeA = top(0);
    const std::shared_ptr<Gauge> gaugeB = grp.childAt(0);
    EXPECT_EQ(gaugeB->groupUuid(), grp.uuid());

    // Returns the text of the exception, or a fixed text if none came, so one comparison checks
    // both that the call failed and why. Other exception types pass through and fail the test.
    const auto message = [](auto call) {
        try {
            call();
        } catch (const kelm::Exception& e) {
            return e.message().toUtf8();
        }
        return std::string("no throw");
    };
    // A still belongs to the root here. It must be removed there first, or it would sit in two
    // parents.
    EXPECT_EQ(message([&] { grp.insertImpl(0, gaugeA); }),
              "GaugeGroup::insertImpl: Node should be detached before insert/append");
    root().remove(gaugeA);
    EXPECT_EQ(gaugeA->parentGauge(), nullptr);
    // One past the end is refused, while childCount itself is valid and appends, as the insertion
    // further down shows.
    EXPECT_EQ(message([&] { grp.insertImpl(grp.childCount() + 1, gaugeA); }),
              "GaugeGroup::insertImpl: Invalid insert position");
    EXPECT_EQ(shape(), "G[B C] D") << "a refused insertion changes nothing";
    EXPECT_TRUE(gaugeA->groupUuid().isNull());

    grp.insertImpl(grp.childCount(), gaugeA);
    EXPECT_EQ(shape(), "G[B C A] D");
    EXPECT_EQ(gaugeA->groupUuid(), grp.uuid()) << "a member of a group names it";
    EXPECT_EQ(gaugeA->parent(), &grp);

    grp.remove(gaugeA);
    EXPECT_TRUE(gaugeA->groupUuid().isNull()) << "removal clears the reference";
    // The same call that writes the group's id for a group leaves it empty for the root.
    root().insertImpl(0, gaugeA);
    EXPECT_TRUE(gaugeA->groupUuid().isNull()) << "the root's members name no group";
    EXPECT_EQ(shape(), "A G[B C] D");
}

TEST_F(GaugeGroupTest, AGroupMovesByTheLargestOffsetEveryMemberAllows)
{
    const auto groupItem = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(5, 50, 10, 10)), groupItem);
    join(addItem(SwatchGauge::Code, "B", rect(40, 50, 10, 10)), groupItem);
    makeModel();
    GaugeGroup& grp = group(0);
    // A stands at x 5 and can go left by 5 at most, so the whole group moves by -5 and not by -20.
    // B goes from 40 to 35, and the distance between them is kept.
    grp.moveBy({-20, 0});
    EXPECT_EQ(grp.childAt(0)->position(), (GaugePoint{0, 50}));
    EXPECT_EQ(grp.childAt(1)->position(), (GaugePoint{35, 50}));
    EXPECT_EQ(grp.position(), (GaugePoint{0, 50}));
}

// Turns the calls made during copying into a short text, with brackets for groups, the names of
// items and "!" for new ids, so their order can be compared at once.
class RecordedCopy : public GaugeCopyData
{
public:
    void beginGroup() override { log += "("; }
    void addItem(const kelm::RCPtr<SetupItem>& item) override { log += setuptest::nameOf(*item); }
    void endGroup() override { log += ")"; }
    void regenerateObsidiaUuids() override { log += "!"; }
    std::string log;
};

TEST_F(GaugeGroupTest, CopyingAGroupWritesItselfThenEachMember)
{
    buildNested();
    RecordedCopy copy;
    group(1).copyToClipboard(copy);
    // The outer brackets enclose the whole copy, and the group's item comes first in brackets of
    // its own. There is no "!", so the group's copy does not ask for new ids.
    EXPECT_EQ(copy.log, "((G)(B)(C))");
}

TEST_F(GaugeGroupTest, TheRootSpansTheDisplayAndRefusesItemOperations)
{
    makeModel();
    const DisplayDefinition& display = m_setup->displayDefinition();
    EXPECT_EQ(root().rectangle(),
              rect(0, 0, static_cast<int>(display.width), static_cast<int>(display.height)));
    // The root stays at the display's origin: setting its left edge is ignored without an
    // exception, unlike the item operations below.
    root().setLeft(40);
    EXPECT_EQ(root().position(), (GaugePoint{0, 0}));
    EXPECT_TRUE(root().groupUuid().isNull());
    const auto message = [](auto call) {
        try {
            call();
        } catch (const kelm::Exception& e) {
            return e.message().toUtf8();
        }
        return std::string("no throw");
    };
    EXPECT_EQ(message([&] { root().add(rect(0, 0, 1, 1)); }), "GaugeRoot::add invalid operation");
    EXPECT_EQ(message([&] { root().load(); }), "GaugeRoot::load invalid operation");
    EXPECT_EQ(message([&] { root().removeFromSetup(); }), "GaugeRoot::removeFromSetup invalid operation");
}

TEST_F(GaugeGroupTest, AGroupNeedsAUsableUuid)
{
    const auto groupItem = addItem(GaugeGroup::TypeCode, "G");
    groupItem->setUtf8(VID_UUID_STR, "not a uuid");
    makeModel();
    // Building the tree leaves the bad group out and does not throw.
    EXPECT_EQ(root().childCount(), 0);
    // Since the tree holds no such group, one is made directly over the item to reach the calls
    // that do throw.
    auto grp = std::make_shared<GaugeGroup>(m_gauges.get(), groupItem);
    EXPECT_THROW(grp->load(), kelm::InternalException);
    EXPECT_THROW(grp->addToSetup(rect(0, 0, 1, 1)), kelm::InternalException);
    EXPECT_THROW(grp->defineProperties(*std::make_unique<kelm::Properties>()), std::logic_error);
}

TEST_F(GaugeGroupTest, DrawingSkipsAGroupOutsideTheUpdateRectangle)
{
    const auto groupItem = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(100, 100, 10, 10)), groupItem);
    join(addItem(SwatchGauge::Code, "B", rect(120, 100, 10, 10)), groupItem);
    makeModel();
    rendertest::Resources resources(false, {});
    FontManagerWx fonts(&resources, FontManagerWx::Mode::Screen);
    GaugeRenderer renderer(fonts);
    PixelBuffer page(320, 240);
    // The update rectangle ends at 50, while the group covers x 100 to 129, so neither member may
    // be asked to draw.
    renderer.selectTarget(page, wxRect(0, 0, 50, 50));
    root().draw(renderer);
    // A cast to a reference throws if the member is of another kind, so no null check is needed.
    auto& first = dynamic_cast<SwatchGauge&>(*group(0).childAt(0));
    auto& second = dynamic_cast<SwatchGauge&>(*group(0).childAt(1));
    EXPECT_EQ(first.draws + second.draws, 0);

    renderer.setClip(wxRect(0, 0, 320, 240));
    root().draw(renderer);
    EXPECT_EQ(first.draws, 1);
    EXPECT_EQ(second.draws, 1);
    // The origin is left at the last member drawn, B at (120, 100), which shows it was moved on
    // from A.
    EXPECT_EQ(renderer.origin(), wxPoint(120, 100)) << "each member draws at its own position";
}

TEST_F(GaugeGroupTest, EachMemberDrawsWithItsOwnAntiAliasingSetting)
{
    // Three states are stored: switched on, switched off and no value at all. The third takes the
    // page's setting.
    addItem(SwatchGauge::Code, "Yes")->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{1});
    addItem(SwatchGauge::Code, "No")->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{0});
    addItem(SwatchGauge::Code, "Default");
    makeModel();
    struct Case
    {
        bool supported;
        bool page;
        std::vector<bool> drawn;
    };
    // The flags follow the order Yes, No, Default. Without support from the resources nothing is
    // smoothed, not even the gauge that asks for it.
    const std::vector<Case> cases{
        {true, false, {true, false, false}},
        {true, true, {true, false, true}},
        {false, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        // Support is fixed when the resources are made, so every case gets its own set and a
        // renderer over it. The gauges are the same throughout, and each draw replaces their flag.
        rendertest::Resources resources(c.supported, {});
        FontManagerWx fonts(&resources, FontManagerWx::Mode::Screen);
        GaugeRenderer renderer(fonts);
        PixelBuffer page(320, 240);
        renderer.selectTargetBitmap(page);
        renderer.setClip(wxRect(0, 0, 320, 240));
        renderer.setPageAntiAlias(c.page);
        root().draw(renderer);
        std::vector<bool> drawn;
        for (int i = 0; i < 3; ++i)
            drawn.push_back(dynamic_cast<SwatchGauge&>(*top(i)).drewAntiAliased);
        EXPECT_EQ(drawn, c.drawn) << "supported " << c.supported << " page " << c.page;
    }
}

TEST_F(GaugeGroupTest, UnsupportedGaugesAreCollectedInPreOrderAndSupportedOnesChecked)
{
    const auto groupItem = addGroupItem("G");
    const auto supported = addItem(SwatchGauge::Code, "S");
    const auto unknown = addItem(99, "U");
    join(supported, groupItem);
    join(unknown, groupItem);
    addItem(SwatchGauge::Code, "T");
    makeModel();
    ASSERT_EQ(shape(), "G[S U] T");

    std::vector<std::shared_ptr<Gauge>> found;
    // Just the swatch code is listed as supported, so the group counts as unsupported itself. The
    // walk still enters it: S inside is checked once, and U is found after the group, in the order
    // parent before members. The walk writes to found through the pointer.
    UnsupportedGaugeWalk walk{{SwatchGauge::Code}, nullptr, &m_setup->setupCheckModel(), &found};
    root().collectUnsupportedGauges(walk);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].get(), top(0).get());
    EXPECT_EQ(found[1]->name().toUtf8(), "U");
    EXPECT_EQ(dynamic_cast<SwatchGauge&>(*group(0).childAt(0)).checks, 1);
    EXPECT_EQ(dynamic_cast<SwatchGauge&>(*top(1)).checks, 1);

    // The display's own set counts as well.
    const std::set<std::uint16_t> display{GaugeGroup::TypeCode, 99};
    // The vector is used again, so the two gauges from the first walk must go first.
    found.clear();
    // A code is accepted if either set has it: swatches through the first, the group and 99
    // through the display's. The display set is passed by pointer and must exist as long as the
    // walk.
    UnsupportedGaugeWalk everything{{SwatchGauge::Code}, &display, &m_setup->setupCheckModel(), &found};
    root().collectUnsupportedGauges(everything);
    EXPECT_TRUE(found.empty());
}

} // namespace
