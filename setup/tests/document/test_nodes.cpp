/*
 * Exercises a tree of item and group nodes kept over an Obsidia5 store, checking after loading,
 * edits, undo and redo that the nodes still match the stored items. Most tests take a ready model
 * from the SetupModelTest fixture. The others build a store by hand and move it into a SetupModel,
 * so the store must be filled before the move for the load to see it. Edits go in through item and
 * group nodes, and results are read back both from the nodes and through the OB5 calls, which
 * shows up a node tree that agrees only with itself. Tests that attach a local undo history detach
 * it again at their end, because the fixture's model lives longer than the history.
 */
#include "support/test_setupfixture.h"

#include "storage_items.h"
#include "storage_session.h"
#include "testsupport_logging.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_commandhistory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>

using setuptest::addChild;
using setuptest::RecordingListener;

namespace {

// Reads the names in node order, not store order, so a test that also cares about the store has to
// compare storage items separately.
std::vector<std::string> namesOf(SetupGroupImpl& group)
{
    std::vector<std::string> names;
    for (const kelm::RCPtr<SetupItemImpl>& item : group.items()) {
        // A fresh string for each item, so a name cannot carry over from the item before it.
        std::string name;
        item->getUtf8(VID_NAME, name);
        names.push_back(name);
    }
    return names;
}

// Turns a throw into a value that can be compared. A call that does not throw yields a marker
// text, so comparing with an expected message fails instead of passing by accident. Only
// kelm::Exception is caught; another exception type escapes to the test framework and fails the
// test there.
template <class Call>
std::wstring messageOf(Call call)
{
    try {
        call();
    } catch (const kelm::Exception& error) {
        return error.message().ToStdWstring();
    }
    return L"(no exception)";
}

} // namespace

TEST_F(SetupModelTest, LoadingMirrorsTheStore)
{
    EXPECT_EQ(model().setupTypeId(), 23);
    ASSERT_TRUE(setupItem());
    EXPECT_EQ(setupItem()->typeId(), 23);
    EXPECT_EQ(setupItem()->childCount(TID_GAUGE), 2);
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    EXPECT_EQ(channel(0)->storageItem(), OB5_getItem(setupItem()->storageItem(), TID_GAUGE, 0));
    // Every item node is bound to its stored item.
    EXPECT_EQ(OB5_getClientPtr(channel(1)->storageItem()), channel(1).get());
    // Goes from node to stored item and back: the lookup must return the very same node object,
    // hence the comparison of raw pointers, not of contents.
    EXPECT_EQ(model().itemFor(channel(0)->implChildAt(TID_GROUP, 2)->storageItem()).get(),
              channel(0)->implChildAt(TID_GROUP, 2).get());
    EXPECT_EQ(model().itemFor(model().storageRoot()).get(), model().rootItem().get());
}

// The cases show that the type is chosen by precedence and not by the order in the store: 23 wins
// although 105 was added before it, and 105 wins over an earlier 263. Type 24 alone counts as no
// setup, just as an empty store does.
TEST(SetupModelTypeTest, SetupTypeIsTheFirstLiveIndexZeroChildOfKnownType)
{
    struct Case
    {
        std::vector<std::uint16_t> children;
        std::uint16_t expected;
    };
    for (const Case& c : {Case{{}, 0}, Case{{263}, 263}, Case{{263, 105}, 105}, Case{{105, 23}, 23}, Case{{24}, 0}}) {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        for (std::uint16_t tid : c.children)
            addChild(OB5_getRoot(storage->session().handle()), tid);
        // The children have to be in the store by now, since the move hands the storage over to
        // the model and leaves the local pointer null.
        SetupModel model(std::move(storage));
        EXPECT_EQ(model.setupTypeId(), c.expected);
        // Type id 0 and a null setup item go together, so either one can be used to ask whether
        // there is a setup.
        EXPECT_EQ(static_cast<bool>(model.setupItem()), c.expected != 0);
    }
}

TEST_F(SetupModelTest, GroupInsertAndLookupTable)
{
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupGroupImpl> group = groupsOf(*b);
    // The second channel starts without groups, so these three are the whole list that the
    // positions below count from.
    for (const char* name : {"1", "2", "3"})
        group->append()->setUtf8(VID_NAME, name);

    kelm::RCPtr<SetupItem> first = group->insertAt(0);
    first->setUtf8(VID_NAME, "new");
    EXPECT_THAT(namesOf(*group), ::testing::ElementsAre("new", "1", "2", "3"));
    EXPECT_EQ(first->indexInGroup(), 0);
    EXPECT_EQ(group->itemAt(3)->indexInGroup(), 3);
    // The store has the same order.
    EXPECT_EQ(OB5_getItem(b->storageItem(), TID_GROUP, 0), first->storageItem());

    // Both calls end up at the end, by different ways. -1 asks for an append. 99 lies past the
    // five items present, so the new item is appended at index 5, the move to 99 does not happen,
    // and the item stays where it was made.
    group->insertAt(-1)->setUtf8(VID_NAME, "last");
    group->insertAt(99)->setUtf8(VID_NAME, "failed move");
    EXPECT_THAT(namesOf(*group), ::testing::ElementsAre("new", "1", "2", "3", "last", "failed move"));
    EXPECT_EQ(OB5_getItem(b->storageItem(), TID_GROUP, 5), group->itemAt(5)->storageItem());

    // Out of range on either side gives null and no exception: with six items, 6 is one past the
    // end, and -1 does not mean the last item here as it does for an insertion.
    EXPECT_FALSE(group->itemAt(group->size()));
    EXPECT_FALSE(group->itemAt(-1));
    EXPECT_EQ(b->childCount(777), 0);
    // With false as the second argument a lookup of an absent type must not create a group. The
    // count of 1 checked next proves that neither this call nor childCount left an empty group
    // behind.
    EXPECT_FALSE(b->childGroup(777, false));
    EXPECT_EQ(b->childGroupCount(), 1u);
    // The root sits in no group, so it has no index, and asking it to leave its parent changes
    // nothing: it is still attached afterwards.
    EXPECT_EQ(model().rootItem()->indexInGroup(), -1);
    model().rootItem()->removeFromParent();
    EXPECT_TRUE(model().rootItem()->isAttached());

    // Moving index 5 to 1 shifts the items from 1 to 4 up by one, so "1" goes from index 1 to 2
    // and "last" from 4 to 5.
    ASSERT_TRUE(group->itemAt(5)->moveToIndex(1));
    EXPECT_THAT(namesOf(*group), ::testing::ElementsAre("new", "failed move", "1", "2", "3", "last"));
    // The target must be an existing index. With six items 5 is the highest, and 6 is refused, not
    // clamped to the end.
    EXPECT_FALSE(group->itemAt(0)->moveToIndex(6));
    EXPECT_EQ(OB5_getItem(b->storageItem(), TID_GROUP, 1), group->itemAt(1)->storageItem());
}

TEST_F(SetupModelTest, ChildGroupsStaySortedByTypeId)
{
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    // Appended out of order on purpose; the groups must come out as 110, 120, 200, 300.
    for (std::uint16_t tid : {300, 120, 200, 110})
        b->appendChild(tid);
    ASSERT_EQ(b->childGroupCount(), 4u);
    // Strictly less, so two groups for the same type id would fail here as well as a wrong order.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_LT(b->childGroupAt(i - 1)->typeId(), b->childGroupAt(i)->typeId());
    EXPECT_EQ(b->childGroup(200, false)->size(), 1);
}

TEST_F(SetupModelTest, EveryNodeEditRecordsOneCommandAndTakesTheRevision)
{
    kelm::CommandHistory history;
    // Set on the storage itself; the tests that replay a history set it through the model instead.
    model().storage().setUndoHandler(&history);
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupGroupImpl> group = groupsOf(*a);
    struct Edit
    {
        std::function<void()> run;
        std::uint32_t commands;
    };
    // The edits run in this order and build on each other. The group starts with 3 items, the two
    // insertions bring it to 5, removeAt leaves 4 and removeAll empties it with a single command
    // however many items are left. The value deleted is the name set one step earlier on the same
    // item. The appended copy is of a gauge, so it lands in another child group of the same item
    // and survives removeAll.
    const std::vector<Edit> edits = {
        {[&] { group->insertAt(-1); }, 1},
        // A new item is made at the end of the store, then moved into place.
        {[&] { group->insertAt(0); }, 2},
        {[&] { group->itemAt(3)->moveToIndex(0); }, 1},
        {[&] { group->itemAt(0)->setString(VID_NAME, L"renamed"); }, 1},
        {[&] { group->itemAt(0)->deleteValue(VID_NAME); }, 1},
        {[&] { group->removeAt(1); }, 1},
        {[&] { a->appendCopyOf(channel(1)->storageItem()); }, 1},
        {[&] { group->removeAll(); }, 1},
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Position and revision are taken afresh before each edit, so a wrong count is reported
        // for the edit that caused it and does not spill over into the later ones.
        const std::uint32_t position = history.undoPosition();
        const std::int64_t revision = model().storage().revision();
        edits[i].run();
        EXPECT_EQ(history.undoPosition(), position + edits[i].commands) << "edit " << i;
        EXPECT_GT(model().storage().revision(), revision) << "edit " << i;
        // The model has to take over the revision of its own edit; if it lagged behind, its idea
        // of the current state would differ from the store's.
        EXPECT_EQ(model().currentRevision(), model().storage().revision()) << "edit " << i;
    }
    EXPECT_EQ(a->childCount(TID_GROUP), 0);
    EXPECT_EQ(a->childCount(TID_GAUGE), 1);
    // The history is a local and dies at the end of this test while the fixture's storage lives
    // on, so the storage must let go of it first.
    model().storage().setUndoHandler(nullptr);
}

// Separates two kinds of answer from a node whose stored item is gone: queries and simple edits
// return empty, zero, null or false, while copying and comparing throw, because they have no
// harmless result to give.
TEST_F(SetupModelTest, DetachedItemAnswersNothing)
{
    kelm::RCPtr<SetupItemImpl> item = channel(0)->implChildAt(TID_GROUP, 0);
    kelm::RCPtr<SetupItemImpl> other = channel(1);
    // Gives the item a child node before it is removed, so that the check on childAt further down
    // has a node to look at.
    item->appendChild(TID_GROUP);
    // Read after the append, so the rise checked below can come only from the removal.
    const std::int64_t revision = model().storage().revision();
    item->removeFromParent();
    const std::int64_t afterRemoval = model().storage().revision();
    EXPECT_GT(afterRemoval, revision);

    EXPECT_FALSE(item->isAttached());
    EXPECT_EQ(item->indexInGroup(), -1);
    EXPECT_FALSE(item->getReference(1));
    EXPECT_EQ(item->getReferenceVid(1), 0);
    EXPECT_FALSE(item->findLocalUInt8(TID_GROUP, 99, 1));   // no size check when detached
    EXPECT_FALSE(item->findLocalUtf8(TID_GROUP, VID_NAME, "A"));
    EXPECT_FALSE(item->findUtf16(TID_GROUP, VID_NAME, L"A"));
    EXPECT_EQ(item->valueHash(VID_NAME), 0u);
    EXPECT_TRUE(item->childTypeIds().empty());
    EXPECT_FALSE(item->insertChild(TID_GROUP, -1));
    EXPECT_FALSE(item->setString(VID_NAME, L"x"));
    // The child node is still reachable through its detached parent, although childTypeIds reports
    // nothing. It is detached too: removal takes effect on the whole subtree, not only on its top.
    EXPECT_FALSE(item->childAt(TID_GROUP, 0)->isAttached());
    // The refused insertChild and setString must not have touched the store, so the revision is
    // still the one left by the removal.
    EXPECT_EQ(model().storage().revision(), afterRemoval);

    const std::wstring expired = L"Object Expired";
    // Tried in both directions, since a detached source is as useless for a copy as a detached
    // target.
    EXPECT_EQ(messageOf([&] { item->copyFrom(*other); }), expired);
    EXPECT_EQ(messageOf([&] { other->copyFrom(*item); }), expired);
    EXPECT_EQ(messageOf([&] { item->areValuesEqual(*other); }), expired);
    EXPECT_EQ(messageOf([&] { item->appendCopyOf(other->storageItem()); }), expired);
}

TEST_F(SetupModelTest, CopyFromAppendsAfterExistingChildrenAndKeepsValues)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    // The target gets a child and a value of its own, and the source a grandchild. That makes it
    // visible whether the copy replaces or adds, and whether it goes below the first level.
    b->appendChild(TID_GROUP)->setUtf8(VID_NAME, "own");
    b->setUtf8(VID_UNITS, "kept");
    a->implChildAt(TID_GROUP, 2)->appendChild(TID_GAUGE)->setUtf8(VID_NAME, "deep");

    b->copyFrom(*a);

    // The name is overwritten by the source's, while the units set on the target beforehand stay:
    // values are merged, not cleared first.
    EXPECT_EQ(b->getString(VID_NAME), L"A");
    EXPECT_EQ(b->getString(VID_UNITS), L"kept");
    // One child of its own plus three copied. Source child i lands at index i + 1, so 0 is
    // compared with 1 and 2 with 3.
    ASSERT_EQ(b->childCount(TID_GROUP), 4);
    EXPECT_EQ(b->implChildAt(TID_GROUP, 0)->getString(VID_NAME), L"own");
    EXPECT_TRUE(b->implChildAt(TID_GROUP, 1)->isEqualDeep(*a->implChildAt(TID_GROUP, 0)));
    EXPECT_TRUE(b->implChildAt(TID_GROUP, 3)->isEqualDeep(*a->implChildAt(TID_GROUP, 2)));
    EXPECT_EQ(b->implChildAt(TID_GROUP, 3)->implChildAt(TID_GAUGE, 0)->getString(VID_NAME), L"deep");
    // The child left from before the copy makes it four groups against three, so the children as a
    // whole differ even though each copied one is equal.
    EXPECT_FALSE(b->childrenEqual(*a));
    // The nodes mirror what was stored.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(a->implChildAt(TID_GROUP, 2)->storageItem(),
                                         b->implChildAt(TID_GROUP, 3)->storageItem()));
}

TEST_F(SetupModelTest, FindsMapStoredItemsToTheirNodes)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    const std::uint16_t keyVid = setuptest::vidOfType(3, 2);
    // The store finds the item and the model maps it to a node, so the result must be the same
    // object that navigation returns, not a second node for the same item.
    EXPECT_EQ(setupItem()->findLocalUtf8(TID_GAUGE, VID_NAME, "B").get(), channel(1).get());
    EXPECT_EQ(setupItem()->findChildUtf16(TID_GAUGE, VID_NAME, L"A").get(), a.get());
    EXPECT_EQ(a->findLocalUInt16(TID_GROUP, keyVid, 2).get(), a->implChildAt(TID_GROUP, 2).get());
    // No match gives null and no exception; throwing is kept for a value whose size does not fit
    // the lookup, as checked below.
    EXPECT_FALSE(a->findLocalUInt16(TID_GROUP, keyVid, 7));
    // The gauges are children of the setup item and not of the root, so this search has to go
    // deeper than the direct children, unlike the local lookups above.
    EXPECT_EQ(model().rootItem()->findUtf8(TID_GAUGE, VID_NAME, "B").get(), channel(1).get());

    EXPECT_EQ(messageOf([&] { a->findLocalUInt8(TID_GROUP, VID_NAME, 1); }),
              L"Invalid value size in SetupItemImpl::findLocalUInt8");
    EXPECT_EQ(messageOf([&] { a->findLocalUInt16(TID_GROUP, setuptest::vidOfType(2, 1), 1); }),
              L"Invalid value size in SetupItemImpl::findLocalUInt16");
}

TEST_F(SetupModelTest, BadStoredItemsMapToNullOrRefuse)
{
    EXPECT_FALSE(model().itemFor(nullptr));
    // Added and deleted straight in the store, which leaves a handle to an item that no longer
    // exists. It serves twice: as a lookup that must give null and as a copy source that must be
    // refused.
    const OB5_Item gone = addChild(setupItem()->storageItem(), 150);
    ASSERT_EQ(OB5_deleteItem(gone), OB5_OK);
    EXPECT_FALSE(model().itemFor(gone));
    // A valid item, but of another session: the model must know its own items and not accept just
    // any live handle.
    Obsidia5::Session elsewhere;
    EXPECT_FALSE(model().itemFor(addChild(OB5_getRoot(elsewhere.handle()), TID_GAUGE)));

    kelm::RCPtr<SetupGroupImpl> group = groupsOf(*channel(0));
    EXPECT_EQ(messageOf([&] { group->insertCopy(channel(1)->storageItem()); }),
              L"Can't insert item of the wrong TID into a group.");
    // The type is checked before anything is inserted, so the refused copy leaves the three items
    // alone.
    EXPECT_EQ(group->size(), 3);
    EXPECT_EQ(messageOf([&] { channel(0)->appendCopyOf(gone); }), L"SetupModel::appendCopyOf failed");

    // A stored child that cannot be opened: the nodes made before it stay.
    EXPECT_EQ(messageOf([&] {
                  // The store has children 0 to 2, so index 2 opens and index 3 does not. The node
                  // made for index 2 pushes the old one up to index 3, which leaves four nodes for
                  // three stored items, the last two bound to the same one.
                  std::vector<std::uint16_t> scratch;
                  group->insertNodes(2, 4, scratch);
              }),
              L"SetupGroupImpl::load openItem failure");
    EXPECT_EQ(group->size(), 4);
    EXPECT_EQ(group->itemAt(2)->storageItem(), group->itemAt(3)->storageItem());
}

TEST_F(SetupModelTest, InsertCopyLoadsTheCopiedSubtree)
{
    kelm::RCPtr<SetupGroupImpl> gauges = static_cast<SetupGroupImpl*>(setupItem()->childGroup(TID_GAUGE, false).get());
    RecordingListener heard;
    gauges->addListener(&heard);
    kelm::RCPtr<SetupItem> copy = gauges->insertCopy(channel(0)->storageItem());
    ASSERT_TRUE(copy);
    // Two gauges were there before, so the copy is appended at index 2.
    EXPECT_EQ(copy->indexInGroup(), 2);
    EXPECT_EQ(copy->childCount(TID_GROUP), 3);
    EXPECT_TRUE(copy->isEqualDeep(*channel(0)));
    // One event for the whole copy, sent from the group that received it: the three groups loaded
    // below the new item are not announced one by one.
    EXPECT_THAT(heard.heard, ::testing::ElementsAre(setuptest::Heard{gauges.get(), NODE_GROUP | NODE_INSERTED}));
}

TEST_F(SetupModelTest, DestroyedModelOrphansEveryNode)
{
    // The references taken here keep the nodes alive beyond their model, which is the situation
    // under test.
    kelm::RCPtr<SetupItemImpl> item = channel(0)->implChildAt(TID_GROUP, 1);
    kelm::RCPtr<SetupGroup> group = item->parentGroup();
    kelm::RCPtr<SetupItemImpl> root = model().rootItem();
    const OB5_Item stored = item->storageItem();
    // Ends the model while nodes are still held. From here on the fixture's accessors must not be
    // used, only the references taken above.
    m_model.reset();

    EXPECT_FALSE(item->isAttached());
    EXPECT_FALSE(root->isAttached());
    // Asking for the setup throws because there is none left to return, while the edits and size
    // queries below just answer false or 0.
    EXPECT_EQ(messageOf([&] { group->setup(); }), L"Invalid setup pointer");
    EXPECT_EQ(messageOf([&] { root->setup(); }), L"Invalid setup pointer");
    EXPECT_FALSE(item->setString(VID_NAME, L"x"));
    EXPECT_EQ(item->storedSize(VID_NAME), 0u);
    // The group still holds its item nodes; only their link to the model and the store has been
    // cut.
    EXPECT_EQ(group->size(), 3);
    (void)stored;
}

TEST_F(SetupModelTest, EditOutsideAMacroWarnsOnlyWhenAHistoryListens)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // Counts over the whole log each time it is called, so the numbers are running totals: staying
    // at 1 after the edit inside the macro means that edit added no warning.
    auto warnings = [&] {
        return std::count_if(log->lines.begin(), log->lines.end(), [](const std::string& line) {
            return line.find("Active undo macro expected") != std::string::npos;
        });
    };
    channel(0)->setString(VID_NAME, L"no history");
    EXPECT_EQ(warnings(), 0);

    kelm::CommandHistory history;
    model().storage().setUndoHandler(&history);
    channel(0)->setString(VID_NAME, L"outside");
    EXPECT_EQ(warnings(), 1);
    history.beginUndoMacro(kelm::String(L"macro"));
    channel(0)->setString(VID_NAME, L"inside");
    history.endUndoMacro();
    EXPECT_EQ(warnings(), 1);
    model().storage().setUndoHandler(nullptr);
}

// A chain of nested items far deeper than any stack could follow by recursion.
class DeepTreeTest : public ::testing::Test
{
protected:
    static constexpr int Depth = 100000;

    // Builds the whole chain in the store first, so that loading the model already has to cope
    // with the full depth. The deepest item is remembered as a storage handle; itemFor then gives
    // its node without walking down 100000 levels.
    DeepTreeTest()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        OB5_Item item = addChild(OB5_getRoot(storage->session().handle()), 23);
        for (int i = 0; i < Depth; ++i)
            item = addChild(item, TID_GROUP);
        m_deepest = item;
        m_model = std::make_unique<SetupModel>(std::move(storage));
    }

    OB5_Item m_deepest;
    std::unique_ptr<SetupModel> m_model;
};

TEST_F(DeepTreeTest, LoadDeliverDetachAndOrphanWithoutRecursion)
{
    kelm::RCPtr<SetupItemImpl> deepest = m_model->itemFor(m_deepest);
    ASSERT_TRUE(deepest);
    RecordingListener top;
    m_model->setupItem()->addListener(&top);
    // The change has to travel from the bottom up through all levels to the setup item, and must
    // arrive there as exactly one event.
    deepest->setString(VID_NAME, L"bottom");
    EXPECT_EQ(top.heard.size(), 1u);

    kelm::RCPtr<SetupItemImpl> second = m_model->setupItem()->implChildAt(TID_GROUP, 0);
    // Cuts off the entire chain at its top, so the detached state has to reach a node nearly
    // 100000 levels further down.
    second->removeFromParent();
    EXPECT_FALSE(deepest->isAttached());
    EXPECT_EQ(m_model->setupItem()->childCount(TID_GROUP), 0);
    // The held nodes are released before the model, the opposite order to the next test, so both
    // ways of taking down a deep tree are covered.
    second.reset();
    deepest.reset();
    m_model.reset();
}

TEST_F(DeepTreeTest, ModelWithDeepTreeIsDestroyedWhileNodesAreHeld)
{
    kelm::RCPtr<SetupItemImpl> deepest = m_model->itemFor(m_deepest);
    kelm::RCPtr<SetupItemImpl> root = m_model->rootItem();
    m_model.reset();
    EXPECT_FALSE(deepest->isAttached());
    root.reset();
    // With the root released as well, the node at the bottom must answer a null parent and not
    // point to one that is gone.
    EXPECT_FALSE(deepest->parentItem());
}

TEST(DeepCopyTest, CopyFromFollowsADeepChainIteratively)
{
    // Each recorded step keeps the path of its item, so the depth here is bounded by the
    // cost of the paths, not by the stack.
    constexpr int Depth = 3000;
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_Item setup = addChild(OB5_getRoot(storage->session().handle()), 23);
    OB5_Item item = addChild(setup, TID_GAUGE);
    for (int i = 0; i < Depth; ++i)
        item = addChild(item, TID_GROUP);
    // The second gauge has no children. Since copyFrom appends to what is there, only an empty
    // target can end up deeply equal to the source.
    addChild(setup, TID_GAUGE);
    SetupModel model(std::move(storage));
    kelm::RCPtr<SetupItemImpl> source = model.setupItem()->implChildAt(TID_GAUGE, 0);
    kelm::RCPtr<SetupItemImpl> target = model.setupItem()->implChildAt(TID_GAUGE, 1);
    target->copyFrom(*source);
    EXPECT_TRUE(target->isEqualDeep(*source));
}

TEST(HugeGroupTest, GroupsBeyondSixteenBitIndexesLoadAndRefuseMovesTheyCannotAddress)
{
    // More than the 65536 positions a 16-bit index can address. The last index, 69999, cut to 16
    // bits would be 4463, so a truncated index would pick a different item and the comparison with
    // the store would show it.
    constexpr int Count = 70000;
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_Item setup = addChild(OB5_getRoot(storage->session().handle()), 23);
    ASSERT_EQ(OB5_appendItems(setup, TID_GROUP, Count), OB5_OK);
    SetupModel model(std::move(storage));
    kelm::RCPtr<SetupItemImpl> item = model.setupItem();
    ASSERT_EQ(item->childCount(TID_GROUP), Count);

    kelm::RCPtr<SetupItem> last = item->childAt(TID_GROUP, Count - 1);
    EXPECT_EQ(last->storageItem(), OB5_getItem(setup, TID_GROUP, Count - 1));
    // Refused for the source index here and for the target index in the next call: both ends of a
    // move must be addressable. The last item must then still be at its old index.
    EXPECT_FALSE(last->moveToIndex(0));
    EXPECT_FALSE(item->childAt(TID_GROUP, 0)->moveToIndex(Count - 1));
    EXPECT_EQ(last->indexInGroup(), Count - 1);
    EXPECT_EQ(model.itemFor(last->storageItem()).get(), last.get());
}

// Groups of very different sizes, one after another and at several depths: a big group, then
// smaller ones, then a bigger one again, so that a loader reusing room from group to group
// must neither keep stale children nor cut a group short.
TEST(GroupSizesTest, LoadingBindsEveryNodeToTheStoredChildAtItsIndex)
{
    struct Level
    {
        std::uint16_t typeId;
        std::int32_t count;
    };
    const std::vector<Level> topGroups = {{TID_GAUGE, 40}, {TID_GROUP, 3}, {TID_OUTPUT, 1}, {TID_SCALAR, 150}};
    const std::vector<Level> nestedGroups = {{TID_GROUP, 70}, {TID_REFERENCE, 2}, {TID_OUTPUT, 90}};
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item setup = addChild(OB5_getRoot(storage->session().handle()), 23);
    for (const Level& level : topGroups)
        ASSERT_EQ(OB5_appendItems(setup, level.typeId, level.count), OB5_OK);
    // Nested groups below a few children of the first and the last top group.
    for (const OB5_Item parent : {OB5_getItem(setup, TID_GAUGE, 0), OB5_getItem(setup, TID_GAUGE, 39),
                                  OB5_getItem(setup, TID_SCALAR, 149)}) {
        for (const Level& level : nestedGroups)
            ASSERT_EQ(OB5_appendItems(parent, level.typeId, level.count), OB5_OK);
    }
    // Items of more type ids than a load has room for at first, between narrower ones, their
    // type lists stored out of order.
    constexpr std::uint16_t wideTypes = 40;
    // Items 0 and 2 get the many types while item 1 between them has none, so a load that grew its
    // room for the first must still get the next one right.
    for (const OB5_Item parent : {OB5_getItem(setup, TID_GROUP, 0), OB5_getItem(setup, TID_GROUP, 2)}) {
        // As 7 and 40 share no factor, i * 7 % 40 hits each offset from 0 to 39 exactly once, but
        // out of order: 3000, 3007, 3014, 3021, 3028, 3035, 3002 and so on.
        for (std::uint16_t i = 0; i < wideTypes; ++i)
            ASSERT_EQ(OB5_appendItems(parent, static_cast<std::uint16_t>(3000 + (i * 7) % wideTypes), 1), OB5_OK);
    }
    SetupModel model(std::move(storage));

    // Every node below the setup against the store, item by item.
    std::size_t compared = 0;
    // An explicit stack of nodes still to compare, starting at the setup item, which is not
    // counted itself.
    std::vector<kelm::RCPtr<SetupItem>> pending{kelm::RCPtr<SetupItem>(model.setupItem().get())};
    while (!pending.empty()) {
        const kelm::RCPtr<SetupItem> item = pending.back();
        pending.pop_back();
        const OB5_Item stored = item->storageItem();
        std::vector<std::uint16_t> typeIds = Obsidia5::getTypeList(stored);
        ASSERT_EQ(item->childGroupCount(), typeIds.size());
        // The store's type list has its own order while the nodes keep their groups sorted by type
        // id, so the list is sorted before positions are compared.
        std::sort(typeIds.begin(), typeIds.end());
        for (std::size_t position = 0; position < typeIds.size(); ++position)
            ASSERT_EQ(item->childGroupAt(position)->typeId(), typeIds[position]) << "group " << position;
        for (const std::uint16_t typeId : typeIds) {
            const std::int32_t count = OB5_getItemCount(stored, typeId);
            ASSERT_EQ(item->childCount(typeId), count) << "type " << typeId;
            for (std::int32_t index = 0; index < count; ++index) {
                const kelm::RCPtr<SetupItem> child = item->childAt(typeId, index);
                ASSERT_TRUE(child);
                ASSERT_EQ(child->storageItem(), OB5_getItem(stored, typeId, index)) << "type " << typeId << " index " << index;
                ASSERT_EQ(model.itemFor(child->storageItem()).get(), child.get());
                pending.push_back(child);
                ++compared;
            }
        }
    }
    // Guards against a walk that ends early and so passes without looking. The top groups hold 40
    // + 3 + 1 + 150 = 194 items, each of the three nested parents 70 + 2 + 90 = 162, and each of
    // the two wide items 40, which makes 760.
    EXPECT_EQ(compared, 194u + 3u * 162u + 2u * wideTypes);
}

TEST_F(SetupModelTest, NodesFollowTheStoreThroughUndoAndRedoOfEveryEdit)
{
    // The model follows every replay of the storage commands of its history.
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    RecordingListener heard;
    model().rootItem()->addListener(&heard);

    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupGroupImpl> groups = groupsOf(*a);
    // Order matters: the last edit removes the item that the earlier ones work on. The gauges go
    // from 2 to 3 with the inserted copy and back to 2 with that removal, which is the count
    // expected after the full redo.
    const std::vector<std::function<void()>> edits = {
        [&] { b->appendChild(TID_GROUP)->setUtf8(VID_NAME, "x"); },
        [&] { groups->insertAt(1)->insertChild(TID_GAUGE, -1); },
        [&] { groups->itemAt(3)->moveToIndex(0); },
        [&] { groups->removeAt(2); },
        [&] { setupItem()->childGroup(TID_GAUGE, false)->insertCopy(a->storageItem()); },
        [&] { b->copyFrom(*a); },
        [&] { groups->removeAll(); },
        [&] { a->removeFromParent(); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]();
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after edit " << i;
    }
    // The number of recorded commands, not of edits: one edit can record several, such as an
    // insertion at index 1, which appends and then moves. Undo is therefore checked between the
    // parts of an edit too.
    const std::uint32_t done = history.undoPosition();
    for (std::uint32_t step = done; step > 0; --step) {
        // Emptied before each undo, so an event from an earlier step cannot stand in for one that
        // is missing.
        heard.heard.clear();
        history.undo();
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after undo to " << step - 1;
        EXPECT_FALSE(heard.heard.empty()) << "undo to " << step - 1 << " was not announced";
    }
    // The store is back where it started; a node of it removed meanwhile stays detached.
    EXPECT_FALSE(a->isAttached());
    // Asks the model again instead of using the old reference: the item brought back by undo has a
    // new node, and that one must have its three groups again.
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    for (std::uint32_t step = 0; step < done; ++step) {
        history.redo();
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after redo to " << step + 1;
    }
    EXPECT_EQ(setupItem()->childCount(TID_GAUGE), 2);

    // Listener and history are locals, so both are taken off before they go out of scope under a
    // model that lives on.
    model().rootItem()->removeListener(&heard);
    model().setUndoHandler(nullptr);
}

// A group holds its first item inline and an item its first child group: random edits that
// grow and shrink groups across one item, and give items groups before and after the one they
// have, over a history; after every edit, undo and redo the nodes mirror the store.
TEST_F(SetupModelTest, NodesFollowTheStoreAsGroupsGrowAndShrinkAcrossOneEntry)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    constexpr std::uint16_t TypeIds[] = {TID_GAUGE, TID_GROUP, TID_OUTPUT, TID_SCALAR};
    // A fixed seed, so a failure reported for some edit or step can be reached again by running
    // the test once more.
    std::mt19937 random(11);
    // The count must be at least 1, since count - 1 would wrap around for 0. The callers keep to
    // this: the item list always contains the setup item.
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Collects the setup item and all items below it, with a stack and not by recursion. It is
    // called anew for each edit because the edit before may have added nodes or detached some, and
    // a detached node would be no use as a target.
    const auto itemsBelowSetup = [this] {
        std::vector<kelm::RCPtr<SetupItemImpl>> items;
        std::vector<kelm::RCPtr<SetupItemImpl>> pending{setupItem()};
        while (!pending.empty()) {
            kelm::RCPtr<SetupItemImpl> item = pending.back();
            pending.pop_back();
            for (std::size_t g = 0; g < item->childGroupCount(); ++g) {
                const kelm::RCPtr<SetupGroup> group = item->childGroupAt(g);
                for (std::int32_t i = 0; i < group->size(); ++i)
                    pending.emplace_back(static_cast<SetupItemImpl*>(group->itemAt(i).get()));
            }
            items.push_back(std::move(item));
        }
        return items;
    };
    for (int edit = 0; edit < 300; ++edit) {
        const std::vector<kelm::RCPtr<SetupItemImpl>> items = itemsBelowSetup();
        const kelm::RCPtr<SetupItemImpl> item = items[pick(items.size())];
        const std::uint16_t typeId = TypeIds[pick(std::size(TypeIds))];
        const bool isSetup = item.get() == setupItem().get();
        // Up to 40 items only the four cases that insert or move are drawn; above that the two
        // that remove are added. The tree thus first grows and is then cut back again and again,
        // which takes groups across the size of one in both directions.
        switch (pick(items.size() > 40 ? 6 : 4)) {
        case 0:
            item->appendChild(typeId);
            break;
        case 1:
            item->insertChild(typeId, 0);
            break;
        case 2:
            // The setup item itself is never moved or removed, since the other steps and the final
            // checks start from it.
            if (!isSetup)
                item->moveToIndex(0);
            break;
        case 3:
            if (!isSetup && item->indexInGroup() > 0)
                item->moveToIndex(item->parentGroup()->size() - 1);
            break;
        case 4:
            if (!isSetup)
                item->removeFromParent();
            break;
        default:
            // The type is drawn without regard to the item, so this also covers clearing a type of
            // which the item has no children.
            item->clearChildGroup(typeId);
            break;
        }
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after edit " << edit;
    }
    const std::uint32_t done = history.undoPosition();
    // Makes sure enough was recorded for the replay below to mean something; edits that are
    // skipped or change nothing could otherwise leave a short history.
    ASSERT_GT(done, 100u);
    for (std::uint32_t step = done; step > 0; --step) {
        history.undo();
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after undo to " << step - 1;
    }
    EXPECT_EQ(setupItem()->childCount(TID_GAUGE), 2);
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 3);
    for (std::uint32_t step = 0; step < done; ++step) {
        history.redo();
        ASSERT_EQ(setuptest::mirrorFault(model().rootItem()), "") << "after redo to " << step + 1;
    }
    model().setUndoHandler(nullptr);
}

// The registry against a plain map of what is listed where: random listings and unlistings,
// repeated ones and ones under the wrong type id among them, so that slots handed on by
// removals in the middle are exercised; after each, every type id lists exactly its groups.
TEST(GroupRegistryTest, ListsExactlyTheGroupsAddedAndNotRemoved)
{
    constexpr std::uint16_t TypeIds[] = {TID_OUTPUT, TID_GAUGE, TID_SCALAR};
    std::vector<kelm::RCPtr<SetupGroupImpl>> groups;
    // The groups have no model or parent, and their own type id is not among those used for
    // listing, so the registry has to go by the id passed in and not by the group's.
    for (int i = 0; i < 24; ++i)
        groups.push_back(kelm::makeRC<SetupGroupImpl>(nullptr, nullptr, TID_GROUP));
    SetupGroupRegistry registry;
    std::map<SetupGroupImpl*, std::uint16_t> listed;
    std::mt19937 random(7);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int step = 0; step < 2000; ++step) {
        SetupGroupImpl& group = *groups[pick(groups.size())];
        const std::uint16_t typeId = TypeIds[pick(std::size(TypeIds))];
        const auto found = listed.find(&group);
        // About half the steps add and half remove. The map states the rule: the first listing
        // counts and a removal needs the matching type. A group listed under TID_GAUGE stays there
        // when added again under TID_SCALAR, and a removal under TID_SCALAR leaves it listed.
        if (pick(2) == 0) {
            registry.add(group, typeId);
            if (found == listed.end())
                listed.emplace(&group, typeId);
        } else {
            registry.remove(group, typeId);
            if (found != listed.end() && found->second == typeId)
                listed.erase(found);
        }
        // All type ids are compared after each step, not just the one used, so a removal that
        // disturbs another type's list is noticed at once.
        for (const std::uint16_t listedType : TypeIds) {
            std::vector<SetupGroupImpl*> want;
            for (const auto& [listedGroup, itsType] : listed) {
                if (itsType == listedType)
                    want.push_back(listedGroup);
            }
            std::vector<SetupGroupImpl*> have = registry.groupsOf(listedType);
            // The order within a list is not part of what is checked. The expected list is already
            // sorted by address, as it is read from a map keyed by pointer, so only this one needs
            // sorting.
            std::sort(have.begin(), have.end());
            ASSERT_EQ(have, want) << "step " << step << " type " << listedType;
        }
    }
}
