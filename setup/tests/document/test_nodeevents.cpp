#include "support/test_setupfixture.h"

#include "document/setup_itemadaptor.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using setuptest::Heard;
using setuptest::RecordingListener;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What a list holding one event per node makes of a post: the node's held event takes the
// flags, or the node's first post joins the end.
void noteHeld(std::vector<Heard>& held, const SetupNode* node, std::uint32_t flags)
{
    const auto found = std::find_if(held.begin(), held.end(), [node](const Heard& h) { return h.node == node; });
    if (found != held.end())
        found->flags |= flags;
    else
        held.push_back(Heard{node, flags});
}

struct RemovalListeners
{
    RecordingListener item, child, group, channel, setupGroup, setup, rootItem;
};

} // namespace

class RemovalEventTest : public SetupModelTest
{
protected:
    // Channel A's group 1 gets two children, then every node on the way is listened to.
    void SetUp() override
    {
        m_removed = channel(0)->implChildAt(TID_GROUP, 1);
        m_removed->appendChild(TID_GROUP);
        m_removed->appendChild(TID_GROUP);
        m_group = groupsOf(*channel(0));
        m_removed->addListener(&m_heard.item);
        m_removed->implChildAt(TID_GROUP, 0)->addListener(&m_heard.child);
        m_removed->implChildAt(TID_GROUP, 1)->addListener(&m_heard.child);
        m_group->addListener(&m_heard.group);
        channel(0)->addListener(&m_heard.channel);
        setupItem()->parentGroup()->addListener(&m_heard.setupGroup);
        setupItem()->addListener(&m_heard.setup);
        model().rootItem()->addListener(&m_heard.rootItem);
    }

    void expectGroupRemovalHeardOnce()
    {
        const Heard groupRemoval{m_group.get(), NODE_GROUP | NODE_REMOVED};
        for (RecordingListener* listener :
             {&m_heard.group, &m_heard.channel, &m_heard.setupGroup, &m_heard.setup, &m_heard.rootItem})
            EXPECT_THAT(listener->heard, ElementsAre(groupRemoval));
        EXPECT_THAT(m_heard.child.heard, IsEmpty());
    }

    kelm::RCPtr<SetupItemImpl> m_removed;
    kelm::RCPtr<SetupGroupImpl> m_group;
    RemovalListeners m_heard;
};

TEST_F(RemovalEventTest, RemovedItemHearsItsRemovalAndAncestorsTheGroupEvent)
{
    m_removed->removeFromParent();

    EXPECT_FALSE(m_removed->isAttached());
    EXPECT_FALSE(m_removed->implChildAt(TID_GROUP, 0)->isAttached());
    EXPECT_THAT(m_heard.item.heard, ElementsAre(Heard{m_removed.get(), NODE_ITEM | NODE_REMOVED}));
    expectGroupRemovalHeardOnce();
}

TEST_F(RemovalEventTest, WriteAndRemovalInOneBracketMergeIntoOneEvent)
{
    model().beginInsert();
    m_removed->setString(VID_NAME, L"gone");
    m_removed->setString(VID_NAME, L"gone again");
    m_removed->removeFromParent();
    ASSERT_EQ(model().pendingEvents().size(), 2u);
    EXPECT_EQ(model().pendingEvents().events()[0].flags(), NODE_ITEM | NODE_VALUE_CHANGED | NODE_REMOVED);
    EXPECT_TRUE(model().pendingEvents().hasItemRemoval());
    EXPECT_THAT(m_heard.item.heard, IsEmpty());
    model().endInsert();

    EXPECT_THAT(m_heard.item.heard, ElementsAre(Heard{m_removed.get(), NODE_ITEM | NODE_REMOVED}));
    expectGroupRemovalHeardOnce();
}

TEST_F(SetupModelTest, TwoWritesInOneBracketReachEachListenerOnce)
{
    RecordingListener own, ancestor;
    kelm::RCPtr<SetupItemImpl> item = channel(1);
    item->addListener(&own);
    model().rootItem()->addListener(&ancestor);

    model().beginInsert();
    model().beginInsert();
    item->setString(VID_NAME, L"x");
    model().endInsert();
    item->setString(VID_NAME, L"y");
    EXPECT_THAT(own.heard, IsEmpty());
    model().endInsert();

    const Heard change{item.get(), NODE_ITEM | NODE_VALUE_CHANGED};
    EXPECT_THAT(own.heard, ElementsAre(change));
    EXPECT_THAT(ancestor.heard, ElementsAre(change));
    EXPECT_FALSE(model().isInserting());
    EXPECT_THROW(model().endInsert(), kelm::InternalException);
}

TEST_F(SetupModelTest, WriteOutsideBracketIsHeardAtOnceUpTheTree)
{
    RecordingListener own, group, root;
    kelm::RCPtr<SetupItemImpl> item = channel(0)->implChildAt(TID_GROUP, 2);
    item->addListener(&own);
    groupsOf(*channel(0))->addListener(&group);
    model().rootItem()->addListener(&root);

    ASSERT_TRUE(item->setString(VID_NAME, L"now"));

    const Heard change{item.get(), NODE_ITEM | NODE_VALUE_CHANGED};
    EXPECT_THAT(own.heard, ElementsAre(change));
    EXPECT_THAT(group.heard, ElementsAre(change));
    EXPECT_THAT(root.heard, ElementsAre(change));
}

TEST_F(SetupModelTest, ListenerListRegistrationDuringDelivery)
{
    kelm::RCPtr<SetupItemImpl> item = channel(1);
    RecordingListener twice, selfRemoving, late, adder;
    item->addListener(&twice);
    item->addListener(&twice);
    item->addListener(&selfRemoving);
    item->addListener(&adder);
    selfRemoving.onEvent = [&](const SetupNodeEvent&) { item->removeListener(&selfRemoving); };
    adder.onEvent = [&](const SetupNodeEvent&) { item->addListener(&late); };

    item->setString(VID_NAME, L"1");
    item->setString(VID_NAME, L"2");

    EXPECT_EQ(twice.heard.size(), 2u);
    EXPECT_EQ(selfRemoving.heard.size(), 1u);
    // Added while the first event was delivered: it hears that event and the next.
    EXPECT_EQ(late.heard.size(), 2u);
}

TEST(SetupListenerListTest, BlankEntriesGoAfterTheOutermostWalkAndAThrowKeepsTheListUsable)
{
    RecordingListener first, second;
    SetupNodeListenerList list;
    list.add(&first);
    list.add(&second);
    SetupModel model;
    const SetupNodeEvent event(model.rootItem().get(), NODE_VALUE_CHANGED);

    first.onEvent = [&](const SetupNodeEvent&) {
        list.remove(&first);
        EXPECT_EQ(list.entryCount(), 2u);   // blanked, not unlinked, while walking
    };
    list.forEach([&](SetupNodeListener& listener) { listener.onSetupNodeEvent(event); });
    EXPECT_EQ(list.entryCount(), 1u);

    second.onEvent = [&](const SetupNodeEvent&) {
        list.remove(&second);
        throw std::runtime_error("listener failed");
    };
    EXPECT_THROW(list.forEach([&](SetupNodeListener& listener) { listener.onSetupNodeEvent(event); }),
                 std::runtime_error);
    // The blank stays until the next outermost walk, which skips and drops it.
    EXPECT_EQ(list.entryCount(), 1u);
    list.forEach([](SetupNodeListener&) { ADD_FAILURE() << "a blank entry was called"; });
    EXPECT_TRUE(list.empty());
    // The walk flag was restored: a removal unlinks at once.
    list.add(&first);
    list.remove(&first);
    EXPECT_TRUE(list.empty());
}

// Lists of every length around the entries held in place and past them: calls in order,
// each listener once, with one removed before or during a walk and one added during it,
// which may carry the list past what it holds in place.
TEST(SetupListenerListTest, OrderRemovalsAndAdditionsHoldAtEveryLength)
{
    SetupModel model;
    const SetupNodeEvent event(model.rootItem().get(), NODE_VALUE_CHANGED);
    for (std::size_t length = 1; length <= 5; ++length) {
        for (std::size_t removed = 0; removed <= length; ++removed) { // `length`: none removed
            for (const bool duringWalk : {false, true}) {
                SCOPED_TRACE(std::to_string(length) + " listeners, removing " + std::to_string(removed)
                             + (duringWalk ? " during the walk" : " before it"));
                std::vector<RecordingListener> listeners(length + 1);
                RecordingListener& late = listeners.back();
                SetupNodeListenerList list;
                std::vector<std::size_t> calls;
                for (std::size_t i = 0; i < length; ++i) {
                    list.add(&listeners[i]);
                    list.add(&listeners[i]);
                    listeners[i].onEvent = [&calls, i](const SetupNodeEvent&) { calls.push_back(i); };
                }
                late.onEvent = [&calls, length](const SetupNodeEvent&) { calls.push_back(length); };
                const auto change = [&] {
                    if (removed < length)
                        list.remove(&listeners[removed]);
                    list.add(&late);
                };
                if (duringWalk) {
                    listeners[0].onEvent = [&](const SetupNodeEvent&) {
                        calls.push_back(0);
                        change();
                        EXPECT_EQ(list.entryCount(), length + 1) << "blanked, not unlinked";
                    };
                } else {
                    change();
                }
                list.forEach([&](SetupNodeListener& listener) { listener.onSetupNodeEvent(event); });

                // The one removed during the walk by the first is not called, unless it is the
                // first; the one added comes last.
                std::vector<std::size_t> want;
                for (std::size_t i = 0; i < length; ++i) {
                    if (i != removed || (duringWalk && i == 0))
                        want.push_back(i);
                }
                want.push_back(length);
                EXPECT_EQ(calls, want);
                const std::size_t left = length + 1 - (removed < length ? 1 : 0);
                EXPECT_EQ(list.entryCount(), left);
                listeners[0].onEvent = nullptr;
                calls.clear();
                list.forEach([&](SetupNodeListener& listener) { listener.onSetupNodeEvent(event); });
                EXPECT_EQ(calls.size(), left - (removed != 0 ? 1 : 0));
            }
        }
    }
}

TEST_F(SetupModelTest, EventRecordChecksFlagsAndNodes)
{
    kelm::RCPtr<SetupItemImpl> item = channel(0);
    kelm::RCPtr<SetupGroupImpl> group = groupsOf(*item);

    EXPECT_THROW(SetupNodeEvent(group.get(), NODE_ITEM), kelm::InternalException);
    EXPECT_THROW(SetupNodeEvent(item.get(), NODE_GROUP | NODE_REMOVED), kelm::InternalException);

    SetupNodeEvent groupEvent(group.get(), NODE_INSERTED);
    EXPECT_EQ(groupEvent.flags(), NODE_GROUP | NODE_INSERTED);
    EXPECT_EQ(groupEvent.group().get(), group.get());
    EXPECT_FALSE(groupEvent.item());
    EXPECT_EQ(groupEvent.groupTypeId(), TID_GROUP);

    SetupNodeEvent itemEvent(item.get(), NODE_VALUE_CHANGED);
    EXPECT_EQ(itemEvent.groupTypeId(), TID_GAUGE);
    try {
        itemEvent.combineWith(groupEvent);
        ADD_FAILURE() << "combined events of two nodes";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"SetupNodeEvent::combineWith not allowed");
    }
    itemEvent.combineWith(SetupNodeEvent(item.get(), NODE_REMOVED));
    EXPECT_EQ(itemEvent.flags(), NODE_ITEM | NODE_VALUE_CHANGED | NODE_REMOVED);
}

TEST_F(SetupModelTest, EventsPostedWhileDeliveringWaitForTheNextDelivery)
{
    // The check run after a change opens a bracket of its own; only the edit's is looked at.
    model().setSetupCheckEnabled(false);
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    RecordingListener onA, onB;
    a->addListener(&onA);
    b->addListener(&onB);
    onA.onEvent = [&](const SetupNodeEvent&) {
        if (onB.heard.empty())
            b->setString(VID_NAME, L"reaction");
    };

    struct Updates : SetupUpdateListener
    {
        std::vector<int> calls;   // 1 begin, 0 end unchanged, 2 end changed
        void onSetupUpdateBegin() override { calls.push_back(1); }
        void onSetupUpdateEnd(bool changed) override { calls.push_back(changed ? 2 : 0); }
    } updates;
    model().addUpdateListener(&updates);

    model().beginInsert();
    a->setString(VID_NAME, L"edit");
    model().endInsert();

    EXPECT_EQ(onA.heard.size(), 1u);
    EXPECT_EQ(onB.heard.size(), 1u);
    EXPECT_TRUE(model().pendingEvents().empty());
    ASSERT_FALSE(updates.calls.empty());
    EXPECT_EQ(updates.calls.front(), 1);
    EXPECT_EQ(updates.calls.back(), 2);
    model().removeUpdateListener(&updates);
}

namespace {

struct UpdateCalls : SetupUpdateListener
{
    std::vector<int> calls;   // 1 begin, 0 end unchanged, 2 end changed
    std::function<void()> onEnd;
    void onSetupUpdateBegin() override { calls.push_back(1); }
    void onSetupUpdateEnd(bool changed) override
    {
        calls.push_back(changed ? 2 : 0);
        if (onEnd)
            onEnd();
    }
};

} // namespace

TEST_F(SetupModelTest, HeldBackEventsAreFlushedInOrderOfEachNodesFirstEvent)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupGroupImpl> groups = groupsOf(*a);
    RecordingListener root;
    model().rootItem()->addListener(&root);

    model().beginInsert();
    b->setString(VID_NAME, L"b1");
    groups->insertAt(-1);
    a->setString(VID_NAME, L"a1");
    groups->itemAt(0)->moveToIndex(2);
    b->setString(VID_NAME, L"b2");
    EXPECT_THAT(root.heard, IsEmpty());
    model().endInsert();

    EXPECT_THAT(root.heard, ElementsAre(Heard{b.get(), NODE_ITEM | NODE_VALUE_CHANGED},
                                        Heard{groups.get(), NODE_GROUP | NODE_INSERTED | NODE_MOVED},
                                        Heard{a.get(), NODE_ITEM | NODE_VALUE_CHANGED}));
    model().rootItem()->removeListener(&root);
}

TEST_F(SetupModelTest, UpdateListenersHearEachEndOfTheOutermostBracketOnce)
{
    // The check run after a change opens a bracket of its own; only the edit's is looked at.
    model().setSetupCheckEnabled(false);
    UpdateCalls updates;
    model().addUpdateListener(&updates);
    model().addUpdateListener(&updates);

    // Nothing queued: no change to tell.
    model().beginInsert();
    model().beginInsert();
    model().endInsert();
    EXPECT_THAT(updates.calls, ElementsAre(1));
    model().endInsert();
    EXPECT_THAT(updates.calls, ElementsAre(1, 0));

    updates.calls.clear();
    model().beginInsert();
    channel(0)->setString(VID_NAME, L"x");
    model().endInsert();
    ASSERT_FALSE(updates.calls.empty());
    EXPECT_EQ(updates.calls.back(), 2);
    // The changed flag is used up by the bracket that reported it.
    updates.calls.clear();
    model().beginInsert();
    model().endInsert();
    EXPECT_THAT(updates.calls, ElementsAre(1, 0));

    // Removed from inside its own notification: called no more.
    updates.calls.clear();
    updates.onEnd = [&] { model().removeUpdateListener(&updates); };
    model().beginInsert();
    model().endInsert();
    model().beginInsert();
    model().endInsert();
    EXPECT_THAT(updates.calls, ElementsAre(1, 0));
}

TEST_F(SetupModelTest, ListenerThrowingDuringTheFlushLeavesTheModelUsable)
{
    // The check run after a change opens a bracket of its own; only the edit's is looked at.
    model().setSetupCheckEnabled(false);
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    RecordingListener thrower;
    a->addListener(&thrower);
    thrower.onEvent = [](const SetupNodeEvent&) { throw std::runtime_error("listener failed"); };

    model().beginInsert();
    a->setString(VID_NAME, L"x");
    EXPECT_THROW(model().endInsert(), std::runtime_error);
    EXPECT_FALSE(model().isInserting());
    EXPECT_EQ(model().notificationDepth(), 0);

    // Later brackets and direct deliveries work as before.
    thrower.onEvent = nullptr;
    thrower.heard.clear();
    UpdateCalls updates;
    model().addUpdateListener(&updates);
    model().beginInsert();
    a->setString(VID_NAME, L"y");
    model().endInsert();
    EXPECT_THAT(thrower.heard, ElementsAre(Heard{a.get(), NODE_ITEM | NODE_VALUE_CHANGED}));
    ASSERT_FALSE(updates.calls.empty());
    EXPECT_EQ(updates.calls.front(), 1);
    EXPECT_EQ(updates.calls.back(), 2);
    a->setString(VID_NAME, L"z");
    EXPECT_EQ(thrower.heard.size(), 2u);
    model().removeUpdateListener(&updates);
    a->removeListener(&thrower);
}

TEST_F(SetupModelTest, ListenerThatRemovesTheChangedItemDuringDelivery)
{
    // The item's listener drops it from the tree while its own event is being delivered, and
    // nobody else holds it.
    RecordingListener own, group, root;
    {
        kelm::RCPtr<SetupItemImpl> item = channel(0)->implChildAt(TID_GROUP, 1);
        item->appendChild(TID_GROUP);
        item->addListener(&own);
        own.onEvent = [item = item.get()](const SetupNodeEvent& event) {
            if (event.has(NODE_VALUE_CHANGED))
                item->removeFromParent();
        };
        item->setString(VID_NAME, L"x");
    }
    EXPECT_THAT(own.heard, ElementsAre(::testing::Field(&Heard::flags, NODE_ITEM | NODE_VALUE_CHANGED),
                                       ::testing::Field(&Heard::flags, NODE_ITEM | NODE_REMOVED)));
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 2);

    // The same inside a bracket: the removal posted during the flush is delivered by it.
    kelm::RCPtr<SetupGroupImpl> groups = groupsOf(*channel(0));
    groups->addListener(&group);
    model().rootItem()->addListener(&root);
    own.heard.clear();
    {
        kelm::RCPtr<SetupItemImpl> item = channel(0)->implChildAt(TID_GROUP, 0);
        item->addListener(&own);
        own.onEvent = [item = item.get()](const SetupNodeEvent& event) {
            if (event.has(NODE_VALUE_CHANGED))
                item->removeFromParent();
        };
        model().beginInsert();
        item->setString(VID_NAME, L"y");
        model().endInsert();
    }
    EXPECT_EQ(channel(0)->childCount(TID_GROUP), 1);
    EXPECT_EQ(own.heard.size(), 2u);
    ASSERT_FALSE(group.heard.empty());
    EXPECT_EQ(group.heard.back(), (Heard{groups.get(), NODE_GROUP | NODE_REMOVED}));
    EXPECT_TRUE(model().pendingEvents().empty());
    groups->removeListener(&group);
    model().rootItem()->removeListener(&root);
}

TEST_F(SetupModelTest, EventsOfADetachedSubtreeReachNobody)
{
    kelm::RCPtr<SetupItemImpl> parent = channel(0)->implChildAt(TID_GROUP, 0);
    kelm::RCPtr<SetupItemImpl> child = parent->appendChild(TID_GROUP);
    RecordingListener onChild, onChildGroup, onParent, onRoot;
    child->addListener(&onChild);
    child->parentGroup()->addListener(&onChildGroup);
    parent->addListener(&onParent);
    model().rootItem()->addListener(&onRoot);

    parent->removeFromParent();
    onParent.heard.clear();
    onRoot.heard.clear();
    // Writes are refused, and an event made for a node of the subtree is not delivered.
    EXPECT_FALSE(child->setString(VID_NAME, L"x"));
    SetupItemImpl::postEvent(*child, NODE_VALUE_CHANGED);
    static_cast<SetupGroupImpl&>(*child->parentGroup()).postEvent(NODE_INSERTED);
    model().beginInsert();
    SetupItemImpl::postEvent(*child, NODE_VALUE_CHANGED);
    model().endInsert();
    for (RecordingListener* listener : {&onChild, &onChildGroup, &onParent, &onRoot})
        EXPECT_THAT(listener->heard, IsEmpty());
    model().rootItem()->removeListener(&onRoot);
}

TEST_F(SetupModelTest, HeldNodesOutliveTheirModel)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupGroupImpl> groups = groupsOf(*a);
    kelm::RCPtr<SetupItemImpl> leaf = a->implChildAt(TID_GROUP, 2);
    kelm::RCPtr<SetupItemImpl> removed = channel(1);
    removed->removeFromParent();
    RecordingListener heard;
    leaf->addListener(&heard);
    groups->addListener(&heard);

    model().beginInsert();
    leaf->setString(VID_NAME, L"pending");
    m_model.reset();   // events still held back die with the model

    for (SetupItemImpl* item : {a.get(), leaf.get(), removed.get()}) {
        EXPECT_FALSE(item->isAttached());
        EXPECT_FALSE(item->setString(VID_NAME, L"late"));
        EXPECT_FALSE(item->hasValue(VID_NAME));
        EXPECT_EQ(item->storedSize(VID_NAME), 0u);
        EXPECT_TRUE(item->childTypeIds().empty());
        EXPECT_THROW(item->copyFrom(*item), kelm::ObjectExpiredException);
    }
    EXPECT_THROW(groups->setup(), kelm::InternalException);
    EXPECT_FALSE(groups->insertAt(-1));
    groups->removeAll();
    groups->removeAt(0);
    EXPECT_EQ(groups->size(), 3);
    // The removed item keeps the group it left, which still owns the other channel.
    EXPECT_EQ(a->parentGroup().get(), removed->parentGroup().get());
    removed.reset();
    a.reset();
    EXPECT_FALSE(leaf->parentItem());
    EXPECT_EQ(leaf->parentGroup().get(), groups.get());
    SetupItemImpl::postEvent(*leaf, NODE_VALUE_CHANGED);
    EXPECT_THAT(heard.heard, IsEmpty());
    groups.reset();
    EXPECT_FALSE(leaf->parentItem());
    EXPECT_THROW(leaf->setup(), kelm::InternalException);
}

TEST_F(SetupModelTest, ShortBracketsAfterALongOneMergeEachNodesEventsInOrder)
{
    model().setSetupCheckEnabled(false);
    constexpr int Children = 400;
    kelm::RCPtr<SetupItemImpl> parent = channel(0);
    std::vector<kelm::RCPtr<SetupItemImpl>> children;
    // One long bracket, as an opening holds: an event for each of many nodes.
    model().beginInsert();
    for (int i = 0; i < Children; ++i) {
        children.push_back(parent->appendChild(TID_GROUP));
        ASSERT_TRUE(children.back());
        children.back()->setString(VID_NAME, kelm::String(L"c" + std::to_wstring(i)));
    }
    model().endInsert();
    RecordingListener root;
    model().rootItem()->addListener(&root);

    const struct
    {
        const char* shape;
        std::vector<int> writes;   // the children written, in turn, within one bracket
        std::vector<int> heard;    // the children heard, in order
    } cases[] = {
        {"one node", {5}, {5}},
        {"one node twice", {7, 7}, {7}},
        {"two nodes, the first again", {7, 3, 7}, {7, 3}},
        {"the last then the first", {Children - 1, 0}, {Children - 1, 0}},
        {"a node of the last bracket again", {3}, {3}},
        {"many of them", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    int round = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shape);
        root.heard.clear();
        model().beginInsert();
        for (const int child : entry.writes)
            children[static_cast<std::size_t>(child)]->setString(VID_NAME, kelm::String(L"r" + std::to_wstring(round++)));
        ASSERT_EQ(model().pendingEvents().size(), entry.heard.size());
        model().endInsert();
        std::vector<Heard> expected;
        for (const int child : entry.heard)
            expected.push_back(Heard{children[static_cast<std::size_t>(child)].get(), NODE_ITEM | NODE_VALUE_CHANGED});
        EXPECT_EQ(root.heard, expected);
        EXPECT_TRUE(model().pendingEvents().empty());
    }
    model().rootItem()->removeListener(&root);
}

// Two lists fed events of the same nodes at random, each delivered now and then, events posted
// to both from inside a delivery, one list dropped with events still held: after every step
// each list holds what a scan of its posts since its last delivery makes of them, one event
// per node in the order of the node's first event, its flags merged.
TEST_F(SetupModelTest, HeldBackEventListsEqualAScanOfTheirPostsThroughRandomDeliveries)
{
    model().setSetupCheckEnabled(false);
    std::vector<kelm::RCPtr<SetupItemImpl>> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(channel(0)->appendChild(TID_GROUP));
    items.push_back(channel(1));
    const std::vector<kelm::RCPtr<SetupGroupImpl>> groups{groupsOf(*channel(0)), groupsOf(*channel(1))};
    constexpr std::uint32_t itemFlags[] = {NODE_VALUE_CHANGED, NODE_VALUE_CHANGED | NODE_REPLAYED};
    constexpr std::uint32_t groupFlags[] = {NODE_INSERTED, NODE_MOVED, NODE_INSERTED | NODE_REPLAYED};

    struct Fed
    {
        std::unique_ptr<SetupNodeEventList> list = std::make_unique<SetupNodeEventList>();
        std::vector<Heard> scan;
    };
    Fed fed[2];
    std::mt19937 random(11);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto post = [&](Fed& to) {
        const std::size_t which = pick(items.size() + groups.size());
        const SetupNodeEvent event = which < items.size()
                                         ? SetupNodeEvent(items[which].get(), itemFlags[pick(2)])
                                         : SetupNodeEvent(groups[which - items.size()].get(), groupFlags[pick(3)]);
        to.list->post(event);
        noteHeld(to.scan, event.node().get(), event.flags());
    };
    const auto expectScan = [&](const std::string& step) {
        for (const Fed& each : fed) {
            std::vector<Heard> held;
            for (const SetupNodeEvent& event : each.list->events())
                held.push_back(Heard{event.node().get(), event.flags()});
            ASSERT_EQ(held, each.scan) << step;
            ASSERT_EQ(each.list->size(), each.scan.size()) << step;
        }
    };

    // The root hears every event that climbs; while it is set it posts to both lists.
    RecordingListener root;
    int repostsLeft = 0;
    root.onEvent = [&](const SetupNodeEvent&) {
        if (repostsLeft > 0) {
            --repostsLeft;
            post(fed[0]);
            post(fed[1]);
        }
    };
    model().rootItem()->addListener(&root);
    for (int step = 0; step < 600; ++step) {
        const std::string what = "step " + std::to_string(step);
        Fed& chosen = fed[pick(2)];
        const std::size_t action = pick(20);
        if (action == 0) {
            chosen.scan.clear();
            repostsLeft = static_cast<int>(pick(3));
            chosen.list->deliverAll();
            repostsLeft = 0;
        } else if (action == 1) {
            // A list that goes away with events held lets their nodes go to the others.
            chosen.list = std::make_unique<SetupNodeEventList>();
            chosen.scan.clear();
        } else {
            post(chosen);
        }
        expectScan(what);
    }
    model().rootItem()->removeListener(&root);
}

// Random writes, inserts, moves and removals inside brackets, most of them on nodes whose
// held event carries their flags already: the setup holds exactly what a scan of every
// event the edits post makes of them (one per node in the order of its first event, its
// flags merged), and each bracket's end hands over every held event that climbs, in that
// order, holding none afterwards.
TEST_F(SetupModelTest, HeldEventsOfRepeatedEditsEqualAScanOfEveryPost)
{
    model().setSetupCheckEnabled(false);
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupGroupImpl> groups = groupsOf(*a);
    const std::uint16_t numberVid = setuptest::vidOfType(3, 2);
    RecordingListener root;
    model().rootItem()->addListener(&root);
    std::mt19937 random(7);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int round = 0; round < 25; ++round) {
        std::vector<Heard> scan;
        const auto posted = [&scan](const SetupNode* node, std::uint32_t flags) { noteHeld(scan, node, flags); };
        model().beginInsert();
        for (int step = 0; step < 30; ++step) {
            const std::string what = "round " + std::to_string(round) + " step " + std::to_string(step);
            std::vector<kelm::RCPtr<SetupItemImpl>> items{a, channel(1)};
            for (std::int32_t i = 0; i < groups->size(); ++i)
                items.push_back(groups->implAt(i));
            const std::size_t action = pick(10);
            if (action < 5) {
                kelm::RCPtr<SetupItemImpl> item = items[pick(items.size())];
                if (action < 2)
                    item->setString(VID_NAME, kelm::String(std::to_wstring(pick(3))));
                else
                    item->insertValueT(numberVid, static_cast<std::uint16_t>(pick(3)));
                posted(item.get(), NODE_ITEM | NODE_VALUE_CHANGED);
            } else if (action < 7) {
                groups->insertAt(-1);
                posted(groups.get(), NODE_GROUP | NODE_INSERTED);
            } else if (action < 9 && groups->size() > 1) {
                const std::int32_t from = static_cast<std::int32_t>(pick(static_cast<std::size_t>(groups->size())));
                const std::int32_t to = static_cast<std::int32_t>(pick(static_cast<std::size_t>(groups->size())));
                ASSERT_TRUE(groups->implAt(from)->moveToIndex(to)) << what;
                if (from != to)
                    posted(groups.get(), NODE_GROUP | NODE_MOVED);
            } else if (groups->size() > 2) {
                kelm::RCPtr<SetupItemImpl> removed = groups->lastItem();
                removed->removeFromParent();
                posted(removed.get(), NODE_ITEM | NODE_REMOVED);
                posted(groups.get(), NODE_GROUP | NODE_REMOVED);
            }
            std::vector<Heard> held;
            for (const SetupNodeEvent& event : model().pendingEvents().events())
                held.push_back(Heard{event.node().get(), event.flags()});
            ASSERT_EQ(held, scan) << what;
        }
        root.heard.clear();
        model().endInsert();
        std::vector<Heard> climbing;
        std::copy_if(scan.begin(), scan.end(), std::back_inserter(climbing),
                     [](const Heard& h) { return (h.flags & (NODE_ITEM | NODE_REMOVED)) != (NODE_ITEM | NODE_REMOVED); });
        EXPECT_EQ(root.heard, climbing) << "round " << round;
        EXPECT_TRUE(model().pendingEvents().empty()) << "round " << round;
    }
    model().rootItem()->removeListener(&root);
}

// Writes, undos and redos of them inside brackets, most on items whose held event has the
// write's flags already: an undo or redo must still mark the item's event as replayed, and
// each listener up the tree hears, at the bracket's end, every held event of a node below it
// with exactly the flags a scan of the posts gives, in the order of each node's first post.
TEST_F(SetupModelTest, ReplaysInsideABracketMarkTheHeldEventsTheyMergeInto)
{
    model().setSetupCheckEnabled(false);
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    const kelm::RCPtr<SetupItemImpl> a = channel(0);
    const kelm::RCPtr<SetupGroupImpl> children = groupsOf(*a);
    const std::uint16_t numberVid = setuptest::vidOfType(3, 2);
    std::vector<kelm::RCPtr<SetupItemImpl>> items{a, channel(1)};
    for (std::int32_t i = 0; i < children->size(); ++i)
        items.push_back(children->implAt(i));

    // Listeners on an item, on a group, and on two ancestors of both.
    struct Listened
    {
        SetupNode* node;
        RecordingListener listener;
    };
    Listened listened[] = {{a.get(), {}}, {children.get(), {}}, {setupItem().get(), {}}, {model().rootItem().get(), {}}};
    for (Listened& each : listened)
        each.node->addListener(&each.listener);
    const auto climbsThrough = [](const SetupNode* from, const SetupNode* through) {
        kelm::RCPtr<SetupNode> node(const_cast<SetupNode*>(from));
        while (node && node.get() != through) {
            if (auto* item = dynamic_cast<SetupItem*>(node.get()))
                node = item->parentGroup();
            else
                node = static_cast<SetupGroup*>(node.get())->parentItem();
        }
        return node != nullptr;
    };

    // The item each command wrote, in the order the history holds them.
    std::vector<const SetupNode*> written;
    std::size_t done = 0;
    std::mt19937 random(23);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    int replays = 0;
    for (int round = 0; round < 30; ++round) {
        std::vector<Heard> scan;
        const auto posted = [&scan](const SetupNode* node, std::uint32_t flags) { noteHeld(scan, node, flags); };
        for (Listened& each : listened)
            each.listener.heard.clear();
        model().beginInsert();
        for (int step = 0; step < 12; ++step) {
            const std::string what = "round " + std::to_string(round) + " step " + std::to_string(step);
            const std::size_t action = pick(6);
            if (action < 3 || done == 0) {
                const kelm::RCPtr<SetupItemImpl>& item = items[pick(items.size())];
                kelm::SetupUndoScope scope(model(), kelm::String(L"write"));
                // Each write differs from the value before it: a command with effect.
                item->insertValueT(numberVid, static_cast<std::uint16_t>(100 + round * 12 + step));
                scope.end();
                written.resize(done);
                written.push_back(item.get());
                ++done;
                posted(item.get(), NODE_ITEM | NODE_VALUE_CHANGED);
            } else if (action < 5) {
                ASSERT_TRUE(history.canUndo()) << what;
                history.undo();
                --done;
                posted(written[done], NODE_ITEM | NODE_VALUE_CHANGED | NODE_REPLAYED);
                ++replays;
            } else if (done < written.size()) {
                ASSERT_TRUE(history.canRedo()) << what;
                history.redo();
                posted(written[done], NODE_ITEM | NODE_VALUE_CHANGED | NODE_REPLAYED);
                ++done;
                ++replays;
            }
            std::vector<Heard> held;
            for (const SetupNodeEvent& event : model().pendingEvents().events())
                held.push_back(Heard{event.node().get(), event.flags()});
            ASSERT_EQ(held, scan) << what;
        }
        model().endInsert();
        for (const Listened& each : listened) {
            std::vector<Heard> expected;
            std::copy_if(scan.begin(), scan.end(), std::back_inserter(expected),
                         [&](const Heard& h) { return climbsThrough(h.node, each.node); });
            EXPECT_EQ(each.listener.heard, expected) << "round " << round;
        }
        EXPECT_TRUE(model().pendingEvents().empty()) << "round " << round;
    }
    EXPECT_GE(replays, 40);
    for (Listened& each : listened)
        each.node->removeListener(&each.listener);
    model().setUndoHandler(nullptr);
}
