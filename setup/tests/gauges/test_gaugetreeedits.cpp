// The structural edits of a page's gauge tree: each one named undo step, the storage order kept
// equal to the tree's pre-order, and undo bringing tree and storage back together.
#include "gauges/setup_gaugemodel.h"

#include "gauges/test_gaugetree.h"

#include "storage_session.h"

#include "base/kelm_exception.h"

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

// Items placed before makeModel are read from storage when the model is built. Items placed after
// it reach a live model, as the clear and twin tests do.
class GaugeTreeEdits : public GaugeTreeFixture
{
protected:
    void four()
    {
        for (const char* name : {"A", "B", "C", "D"})
            addItem(SwatchGauge::Code, name);
        makeModel();
    }
    kelm::ModelSelection rows(std::initializer_list<int> list, const kelm::ModelIndex& parent = kelm::ModelIndex::invalid())
    {
        kelm::ModelSelection selection;
        for (const int row : list)
            selection.add(m_gauges->index(row, 0, parent));
        return selection;
    }
    void undo()
    {
        m_history.undo();
    }
};

TEST_F(GaugeTreeEdits, AddingIsOneStepNamedAfterTheKindAndKeepsItsCreationDefaults)
{
    makeModel();
    // Read before the edit, so that steps + 1 afterwards proves that inserting the gauge and
    // storing its creation defaults close as a single undo step.
    const std::uint32_t steps = m_history.undoPosition();
    const std::shared_ptr<Gauge> added = m_gauges->addGauge(SwatchGauge::Code, rect(10, 20, 30, 30));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Add " + added->className().toUtf8() + " Gauge");
    EXPECT_EQ(root().childCount(), 1);
    EXPECT_EQ(added->position(), (GaugePoint{10, 20}));
    EXPECT_EQ(dynamic_cast<SwatchGauge&>(*added).background.value, (gaugetest::Colour{9, 8, 7, 0xFF}));

    // The defaults reached the item: a reload keeps them.
    m_gauges->reload();
    ASSERT_EQ(root().childCount(), 1);
    EXPECT_EQ(dynamic_cast<SwatchGauge&>(*top(0)).background.value, (gaugetest::Colour{9, 8, 7, 0xFF}));

    undo();
    EXPECT_EQ(root().childCount(), 0);
    EXPECT_EQ(itemOrder(), "");
}

TEST_F(GaugeTreeEdits, AKindTheFactoryCannotMakeAddsNothing)
{
    makeModel();
    const std::uint32_t steps = m_history.undoPosition();
    EXPECT_EQ(m_gauges->addGauge(99, rect(0, 0, 10, 10)), nullptr);
    // KindScope has to be a named object, so that the empty maker for kind 1 stays in place until
    // the test ends. An unnamed temporary would be gone at the semicolon, before addGauge runs.
    const gaugetest::KindScope unmade(1, GaugeMaker());
    EXPECT_EQ(m_gauges->addGauge(1, rect(0, 0, 10, 10)), nullptr) << "a kind without a maker";
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_pageItem->childCount(TID_GAUGE), 0);
}

TEST_F(GaugeTreeEdits, GroupingPutsTheGroupAtTheLowestGaugeAndUndoRestoresTreeAndStorage)
{
    four();
    const std::uint32_t steps = m_history.undoPosition();
    // D is passed before B, yet the group holds B D: members follow their tree order, not the
    // order of the argument. The lowest one, B at row 1, gives the group its row, so A B C D
    // becomes A Group[B D] C.
    const std::shared_ptr<GaugeGroup> group = m_gauges->group({top(3), top(1)});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Group Gauges");
    EXPECT_EQ(shape(), "A Group[B D] C");
    EXPECT_EQ(itemOrder(), "A Group B D C");
    EXPECT_TRUE(group->isExpanded());
    // childAt(1) is D. Storage holds a flat item order plus group references, so a member whose
    // reference did not name the new group's UUID would fall out of the group at the next reload.
    EXPECT_EQ(group->childAt(1)->groupUuid(), group->uuid());

    undo();
    EXPECT_EQ(shape(), "A B C D");
    EXPECT_EQ(itemOrder(), "A B C D");
}

TEST_F(GaugeTreeEdits, UngroupingPutsTheMembersInTheGroupsPlace)
{
    const auto x = addItem(SwatchGauge::Code, "X");
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A"), g);
    join(addItem(SwatchGauge::Code, "B"), g);
    addItem(SwatchGauge::Code, "Y");
    makeModel();
    ASSERT_EQ(shape(), "X G[A B] Y");
    // G stands at row 1, so its members take rows 1 and 2 and Y moves from row 2 to row 3. The
    // cast is unchecked and relies on the shape asserted just above.
    m_gauges->ungroup(std::static_pointer_cast<GaugeGroup>(top(1)));
    EXPECT_EQ(lastStep(), "Ungroup Gauges");
    EXPECT_EQ(shape(), "X A B Y");
    EXPECT_EQ(itemOrder(), "X A B Y");
    EXPECT_TRUE(top(1)->groupUuid().isNull());
    EXPECT_THROW(m_gauges->ungroup(std::make_shared<GaugeGroup>(m_gauges.get(), x)), kelm::Exception);
}

TEST_F(GaugeTreeEdits, DeletingAGroupTakesItsMembersInTheSameStep)
{
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A"), g);
    join(addItem(SwatchGauge::Code, "B"), g);
    addItem(SwatchGauge::Code, "C");
    makeModel();
    std::vector<std::string> removed;
    // The signal hands over a bare pointer to a gauge that is being removed, so the name is copied
    // inside the callback and the pointer is not kept.
    m_gauges->gaugeRemoved.connect([&](Gauge* gauge) { removed.push_back(gauge->name().toUtf8()); });
    const std::uint32_t steps = m_history.undoPosition();
    m_gauges->deleteGauge(top(0));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Delete G");
    EXPECT_EQ(shape(), "C");
    EXPECT_EQ(itemOrder(), "C");
    // Removal is reported from the inside out: the members in their order, then the group that
    // held them.
    EXPECT_EQ(removed, (std::vector<std::string>{"A", "B", "G"}));
    EXPECT_TRUE(m_gauges->isNameUsed(kelm::String(L"A"))) << "names of deleted gauges stay taken";

    undo();
    EXPECT_EQ(itemOrder(), "G A B C");
    m_gauges->reload();
    EXPECT_EQ(shape(), "G[A B] C");
}

TEST_F(GaugeTreeEdits, SelectionRestacksMoveBlocksWithinTheirParent)
{
    struct Case
    {
        const char* what;
        kelm::ModelSelection (GaugeModel::*edit)(const kelm::ModelSelection&);
        const char* shape;
        const char* step;
    };
    // B and C move as one block. Raising passes the block over D and gives A D B C, lowering
    // passes it under A and gives B C A D. With a single gauge on either side, going to the top or
    // bottom ends where one step does.
    const std::vector<Case> cases{
        {"raise", &GaugeModel::raiseSelection, "A D B C", "Raise Selected Gauges"},
        {"lower", &GaugeModel::lowerSelection, "B C A D", "Lower Selected Gauges"},
        {"raise to top", &GaugeModel::raiseSelectionToTop, "A D B C", "Raise Selected Gauges to Top"},
        {"lower to bottom", &GaugeModel::lowerSelectionToBottom, "B C A D", "Lower Selected Gauges to Bottom"},
    };
    four();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::ModelSelection moved = (m_gauges.get()->*c.edit)(rows({1, 2}));
        EXPECT_EQ(shape(), c.shape);
        EXPECT_EQ(itemOrder(), c.shape);
        EXPECT_EQ(lastStep(), c.step);
        ASSERT_EQ(moved.size(), 2u);
        // The returned selection must point at B and C where they stand now, in the order they
        // were selected. After a raise that means rows 2 and 3, no longer 1 and 2.
        EXPECT_EQ(m_gauges->sharedGaugeAt(moved.at(0))->name().toUtf8(), "B");
        EXPECT_EQ(m_gauges->sharedGaugeAt(moved.at(1))->name().toUtf8(), "C");
        undo();
        ASSERT_EQ(itemOrder(), "A B C D");
        m_gauges->reload();
    }
}

TEST_F(GaugeTreeEdits, RestackQueriesLookAtTheSiblingsOfTheLowestGauge)
{
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A"), g);
    join(addItem(SwatchGauge::Code, "B"), g);
    addItem(SwatchGauge::Code, "C");
    addItem(SwatchGauge::Code, "D");
    makeModel();
    const kelm::ModelIndex group = m_gauges->index(0, 0, kelm::ModelIndex::invalid());
    // The top level is G, C, D at rows 0 to 2. D has no sibling above it, so it cannot be raised
    // but can be lowered. A is the first row inside G, so it cannot be lowered there. An empty
    // selection cannot be raised.
    EXPECT_FALSE(m_gauges->canRaise(rows({2})));
    EXPECT_TRUE(m_gauges->canLower(rows({2})));
    EXPECT_FALSE(m_gauges->canRaise(kelm::ModelSelection()));
    EXPECT_FALSE(m_gauges->canLower(rows({0}, group)));

    // B in the group and C at the top: only B, which shares the lowest one's parent, moves.
    kelm::ModelSelection mixed = rows({1}, group);
    // C has row 1 as well, but under the invalid parent. Row numbers repeat from parent to parent,
    // so a row tells a gauge only together with its parent.
    mixed.add(m_gauges->index(1, 0, kelm::ModelIndex::invalid()));
    m_gauges->lowerSelection(mixed);
    EXPECT_EQ(shape(), "G[B A] C D");
}

TEST_F(GaugeTreeEdits, ClearLeavesOnlyHiddenItemsAndFailsOnItemsWithoutACode)
{
    addItem(10, "Hidden");
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A"), g);
    addItem(16, "Sixteen");
    makeModel();
    m_gauges->clear();
    EXPECT_EQ(root().childCount(), 0);
    EXPECT_EQ(itemOrder(), "Hidden Sixteen");

    addItem(SwatchGauge::Code, "Bare")->deleteValue(VID_GAUGE);
    try {
        m_gauges->clear();
        FAIL() << "no throw";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message().toUtf8(), "GaugeModel::clear() fail (2)");
    }
    // Depth 0 after the exception shows that no update bracket was left open on the way out. A
    // model with an open bracket would stay in the middle of an update.
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeTreeEdits, MovingIntoAGroupAndInsertingBesideATarget)
{
    four();
    const std::shared_ptr<GaugeGroup> group = m_gauges->createGroupAt(root(), 0);
    EXPECT_EQ(group->name().toUtf8(), "Group");
    // The page's group item: its name, the group code and a UUID of its own.
    EXPECT_EQ(setuptest::nameOf(*group->item()), "Group");
    EXPECT_EQ(setuptest::number16(*group->item(), VID_GAUGE), GaugeGroup::TypeCode);
    EXPECT_FALSE(group->item()->getUuid().isNull());
    EXPECT_EQ(group->uuid(), group->item()->getUuid());
    const kelm::RCPtr<SetupItem> other = m_page->createGroupNode(kelm::String(L"Other"));
    // Four gauges and the new group hold indexes 0 to 4, so an appended item gets 5. It is removed
    // again below, or it would show up in the item orders that follow.
    EXPECT_EQ(other->indexInGroup(), 5) << "appended";
    EXPECT_NE(other->getUuid(), group->uuid());
    other->removeFromParent();
    // The rows are Group, A, B, C, D, so top(2) is B and top(1) is A. moveToGroup keeps the order
    // it is given, hence Group[B A], whereas group() puts its members in tree order.
    EXPECT_TRUE(m_gauges->moveToGroup({top(2), top(1)}, *group));
    EXPECT_EQ(shape(), "Group[B A] C D");
    m_gauges->renumberDepthOrder(true);
    EXPECT_EQ(itemOrder(), "Group B A C D");

    // This pointer keeps D alive between detach and insertGauge, while it is not in the tree.
    const std::shared_ptr<Gauge> d = top(2);
    m_gauges->detach(d);
    // The target is A at index 1 of the group. D takes that index and A moves on to 2, so beside
    // the target means in front of it.
    m_gauges->insertGauge(group->childAt(1), d);
    EXPECT_EQ(lastStep(), "Insert Gauge");
    EXPECT_EQ(shape(), "Group[B D A] C");
    EXPECT_EQ(itemOrder(), "Group B D A C");
    EXPECT_THROW(m_gauges->group({std::make_shared<GaugeGroup>(m_gauges.get(), kelm::RCPtr<SetupItem>())}),
                 kelm::Exception)
        << "a gauge without parent cannot be grouped";
    EXPECT_EQ(m_gauges->group({}), nullptr);
}

TEST_F(GaugeTreeEdits, AGroupCannotGoInsideItselfOrItsMembers)
{
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A"), g);
    const auto h = addGroupItem("H");
    join(h, g);
    join(addItem(SwatchGauge::Code, "B"), h);
    makeModel();
    ASSERT_EQ(shape(), "G[A H[B]]");
    const std::shared_ptr<GaugeGroup> outer = std::static_pointer_cast<GaugeGroup>(top(0));
    const std::shared_ptr<GaugeGroup> inner = std::static_pointer_cast<GaugeGroup>(outer->childAt(1));
    const std::uint32_t steps = m_history.undoPosition();

    // Either move would make the group its own ancestor. The branch would hang on nothing but
    // itself, out of reach of the root, and a walk down it would never end.
    EXPECT_THROW(m_gauges->moveToGroup({outer}, *outer), kelm::Exception);
    EXPECT_THROW(m_gauges->moveToGroup({top(0)}, *inner), kelm::Exception);
    EXPECT_EQ(shape(), "G[A H[B]]") << "nothing moved";
    EXPECT_EQ(m_history.undoPosition(), steps);

    // Once detached, outer has no parent, but H still hangs below it and the loop would be the
    // same. The lower-level insertImpl therefore has to refuse it too.
    m_gauges->detach(outer);
    EXPECT_THROW(inner->insertImpl(0, outer), kelm::Exception);
    EXPECT_EQ(shape(outer.operator*()), "A H[B]");
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeTreeEdits, DroppingRowsBeforeAfterAndIntoATarget)
{
    struct Case
    {
        int mode;
        std::vector<std::string> moved;
        std::string target;   // empty: the invalid index
        std::string shape;
        std::size_t count;
    };
    // Dropping A before D turns A G[B C] D into G[B C] A D. Dropped into a group, gauges follow
    // its present members in selection order, so D and A give G[B C D A]. Selecting G along with
    // its member B counts as one moved row, because B comes along inside G.
    const std::vector<Case> cases{
        {GaugeModel::DropBefore, {"A"}, "D", "G[B C] A D", 1},
        {GaugeModel::DropAfter, {"D"}, "A", "A D G[B C]", 1},
        {GaugeModel::DropAfter, {"A"}, "C", "G[B C A] D", 1},   // after the last row of a group
        {GaugeModel::DropInto, {"D", "A"}, "G", "G[B C D A]", 2},
        {GaugeModel::DropInto, {"B"}, "", "A G[C] D B", 1},     // into the root: on top of the page
        {GaugeModel::DropBefore, {"G", "B"}, "A", "G[B C] A D", 1},  // B travels with G
    };
    addItem(SwatchGauge::Code, "A");
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "B"), g);
    join(addItem(SwatchGauge::Code, "C"), g);
    addItem(SwatchGauge::Code, "D");
    makeModel();
    for (const Case& c : cases) {
        ASSERT_EQ(shape(), "A G[B C] D");
        // Finds a gauge by name in the tree as it stands at the call, at the top level and one
        // level down, which is as deep as this page goes.
        const auto node = [this](const std::string& name) {
            for (int i = 0; i < root().childCount(); ++i) {
                if (top(i)->name().toUtf8() == name)
                    return top(i);
                for (int j = 0; j < top(i)->childCount(); ++j) {
                    if (top(i)->childAt(j)->name().toUtf8() == name)
                        return top(i)->childAt(j);
                }
            }
            return std::shared_ptr<Gauge>();
        };
        kelm::ModelSelection selection;
        for (const std::string& name : c.moved)
            selection.select(m_gauges->indexOf(*node(name)));
        const kelm::ModelIndex target = c.target.empty() ? kelm::ModelIndex::invalid() : m_gauges->indexOf(*node(c.target));
        kelm::ModelSelection moved;
        ASSERT_TRUE(m_gauges->dropIndexes(c.mode, target, selection, &moved)) << c.shape;
        EXPECT_EQ(shape(), c.shape);
        EXPECT_EQ(lastStep(), "Insert Gauge Selection") << c.shape;
        EXPECT_EQ(moved.size(), c.count) << c.shape;
        EXPECT_EQ(moved.at(0), m_gauges->indexOf(*node(c.moved[0]))) << "the new rows, in order";
        undo();
        EXPECT_EQ(shape(), "A G[B C] D") << c.shape;
        EXPECT_EQ(itemOrder(), "A G B C D") << c.shape;
    }
}

TEST_F(GaugeTreeEdits, ADropThatCannotBeMadeMovesNothing)
{
    addItem(SwatchGauge::Code, "A");
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "B"), g);
    addItem(SwatchGauge::Code, "D");
    makeModel();
    const kelm::ModelIndex a = m_gauges->indexOf(*top(0));
    const kelm::ModelIndex grp = m_gauges->indexOf(*top(1));
    const kelm::ModelIndex b = m_gauges->indexOf(*top(1)->childAt(0));
    const std::uint32_t steps = m_history.undoPosition();
    struct Case
    {
        int mode;
        kelm::ModelIndex target;
        kelm::ModelIndex moved;
        const char* what;
    };
    // The hand-made index pairs the node of A, which exists, with row 7, which does not, so a look
    // at the node alone would let it through.
    const std::vector<Case> cases{
        {GaugeModel::DropInto, a, m_gauges->indexOf(*top(2)), "into a gauge that is no group"},
        {3, grp, a, "an unknown mode"},
        {GaugeModel::DropAfter, kelm::ModelIndex::invalid(), a, "after no target"},
        {GaugeModel::DropBefore, kelm::ModelIndex(7, 0, a.node()), a, "a row that does not exist"},
        {GaugeModel::DropBefore, grp, grp, "onto one of the moved gauges"},
        {GaugeModel::DropInto, b, grp, "inside one of them"},
    };
    for (const Case& c : cases) {
        kelm::ModelSelection moved;
        moved.select(c.moved);
        EXPECT_FALSE(m_gauges->dropIndexes(c.mode, c.target, moved)) << c.what;
        EXPECT_EQ(shape(), "A G[B] D") << c.what;
    }
    // An empty selection is answered with true but makes no step: true means that nothing was
    // refused, not that the page changed.
    EXPECT_TRUE(m_gauges->dropIndexes(GaugeModel::DropInto, grp, kelm::ModelSelection())) << "nothing to move";
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeTreeEdits, TwinsShareKindPositionAndName)
{
    addItem(SwatchGauge::Code, "A", rect(10, 10, 10, 10));
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "B", rect(30, 30, 10, 10)), g);
    makeModel();
    struct Case
    {
        const char* name;
        std::uint16_t code;
        GaugeRect where;
        bool twin;
    };
    // The last three rows each differ from A in one thing: x is 11 instead of 10, the name is
    // another, or the code is. One difference is enough to be no twin.
    const std::vector<Case> cases{
        {"A", SwatchGauge::Code, rect(10, 10, 40, 40), true},   // the size does not count
        {"B", SwatchGauge::Code, rect(30, 30, 10, 10), true},   // a member is found too
        {"A", SwatchGauge::Code, rect(11, 10, 10, 10), false},
        {"Other", SwatchGauge::Code, rect(10, 10, 10, 10), false},
        {"A", 99, rect(10, 10, 10, 10), false},
    };
    for (const Case& c : cases) {
        // In one bracket, so that the model meets the item with its values.
        m_setup->beginInsert();
        const auto item = addItem(c.code, c.name, c.where);
        m_setup->endInsert();
        const std::shared_ptr<Gauge> probe = root().sharedFromItem(item);
        // The item with code 99 gets a live gauge too, although addGauge refuses that code: the
        // tree also shows stored items of a kind it could not add.
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(m_gauges->duplicatesExisting({probe}), c.twin) << c.name << " " << c.where.position.x;
        item->removeFromParent();
        ASSERT_EQ(shape(), "A G[B]");
    }
    EXPECT_FALSE(m_gauges->duplicatesExisting({top(0)})) << "a gauge is no twin of itself";
    EXPECT_FALSE(m_gauges->duplicatesExisting({}));
}

TEST_F(GaugeTreeEdits, APastedItemJoinsThePageAsAGauge)
{
    addItem(SwatchGauge::Code, "A");
    makeModel();
    // A second session is the source of the paste, so the item handed in belongs to other storage
    // than the page. It has to stay open while its items are read.
    Obsidia5::Session copies;
    const OB5_Item gauge = setuptest::addChild(OB5_getRoot(copies.handle()), TID_GAUGE);
    // The code needs a variable of its own, because OB5_setValue takes an address and a byte
    // count.
    const std::uint16_t code = SwatchGauge::Code;
    OB5_setValue(gauge, VID_GAUGE, &code, sizeof code);
    OB5_setUtf8(gauge, VID_NAME, "Pasted");
    const std::shared_ptr<Gauge> pasted = m_gauges->insertPastedItem(gauge);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(shape(), "A Pasted");
    EXPECT_EQ(itemOrder(), "A Pasted");
    EXPECT_NE(pasted->item()->storageItem(), gauge) << "a copy in the setup";

    const OB5_Item channel = setuptest::addChild(OB5_getRoot(copies.handle()), TID_OUTPUT);
    try {
        m_gauges->insertPastedItem(channel);
        FAIL() << "no throw";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message().toUtf8(), "Pasted item is not a Gauge.");
    }
    EXPECT_EQ(itemOrder(), "A Pasted");
}

} // namespace
