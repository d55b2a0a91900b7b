// The notification service: registration and removal of receivers' ranges, the overlap search
// over the interval tree, the collected list, and the receiver's life beside its service.
#include "notify/kelmcom_notification.h"

#include "model/kelmcom_kyn.h"

#include "model/test_plainobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

using kelmcom::DataRef;
using kelmcom::INotificationReceiver;
using kelmcom::NotificationDetails;
using kelmcom::NotificationInterval;
using kelmcom::NotificationIntervalTree;
using kelmcom::NotificationList;
using kelmcom::NotificationReceiver;
using kelmcom::NotificationService;
using kelmcom::testing::PlainObject;

namespace {

struct Counter
{
    int told = 0;
    void onNotify(const NotificationDetails&) { ++told; }
};

PlainObject object(DataRef ref)
{
    PlainObject made;
    made.setRef(ref);
    return made;
}

// Collects for each change as one flush would, and delivers.
void flush(const NotificationService& service, const std::vector<DataRef>& changes)
{
    NotificationList list;
    service.collectAll(changes, list);
    list.deliverNotifications();
}

} // namespace

TEST(NotificationService, TellsAReceiverOncePerFlushHoweverManyOfItsRangesChanged)
{
    NotificationService service;
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(&service);
    PlainObject first = object({0x100, 2, 0});
    PlainObject second = object({0x200, 4, 0});
    receiver.watch(&first);
    receiver.watch(&second);

    flush(service, {{0x100, 1, 0}, {0x202, 2, 0}, {0x101, 1, 0}});
    EXPECT_EQ(counter.told, 1);
}

TEST(NotificationService, ReceiversAreToldInTheOrderTheSearchFirstFoundThem)
{
    NotificationService service;
    std::vector<int> order;
    struct Recorder : INotificationReceiver
    {
        std::vector<int>* order;
        int id;
        Recorder(std::vector<int>* o, int i) : order(o), id(i) {}
        void notify(const NotificationDetails&) override { order->push_back(id); }
    };
    Recorder a(&order, 1), b(&order, 2), c(&order, 3);
    PlainObject low = object({0x10, 1, 0});
    PlainObject high = object({0x20, 1, 0});
    service.subscribe(high, &a);
    service.subscribe(low, &b);
    service.subscribe(high, &c);
    service.subscribe(low, &a);

    // The change at 0x20 comes first: a and c there in registration order, then b at 0x10.
    flush(service, {{0x20, 1, 0}, {0x10, 1, 0}});
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST(NotificationService, SubscribingTwiceKeepsOneIntervalAndOneUnsubscribeRemovesAll)
{
    NotificationService service;
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(&service);
    PlainObject watched = object({0x40, 4, 0});
    receiver.watch(&watched);
    receiver.watch(&watched);

    const NotificationInterval interval = NotificationInterval::of(watched.ref());
    ASSERT_NE(service.targetOf(&receiver), nullptr);
    EXPECT_EQ(service.targetOf(&receiver)->intervals.size(), 1u);
    EXPECT_EQ(service.entryCount(interval), 1u);
    EXPECT_EQ(service.intervals().size(), 1u);

    service.unsubscribe(&receiver);
    EXPECT_EQ(service.targetOf(&receiver), nullptr);
    EXPECT_EQ(service.entryCount(interval), 0u);
    EXPECT_TRUE(service.intervals().empty());
    flush(service, {{0x40, 4, 0}});
    EXPECT_EQ(counter.told, 0);
}

TEST(NotificationService, AnIntervalStaysInTheTreeWhileAnyReceiverHoldsIt)
{
    NotificationService service;
    Counter one, two;
    NotificationReceiver first, second;
    first.bind(&one, &Counter::onNotify);
    second.bind(&two, &Counter::onNotify);
    first.setService(&service);
    second.setService(&service);
    PlainObject watched = object({0x80, 2, 0});
    first.watch(&watched);
    second.watch(&watched);
    const NotificationInterval interval = NotificationInterval::of(watched.ref());
    EXPECT_EQ(service.entryCount(interval), 2u);

    first.unwatchAll();
    EXPECT_TRUE(service.intervals().contains(interval));
    flush(service, {{0x81, 1, 0}});
    EXPECT_EQ(one.told, 0);
    EXPECT_EQ(two.told, 1);

    second.unwatchAll();
    EXPECT_FALSE(service.intervals().contains(interval));
    EXPECT_TRUE(service.intervals().empty());
}

TEST(NotificationService, OverlapIsDecidedOnClosedRangesWithTheExtensionAbove)
{
    struct Case
    {
        DataRef watched;
        DataRef changed;
        bool told;
    };
    const Case cases[] = {
        {{0x10, 1, 0}, {0x10, 1, 1}, false},              // same address, another extension
        {{0x10, 4, 0}, {0x13, 1, 0}, true},               // the last watched byte
        {{0x10, 4, 0}, {0x14, 1, 0}, false},              // the byte after it
        {{0x10, 4, 0}, {0x0F, 1, 0}, false},              // the byte before it
        {{0x10, 4, 0}, {0x00, 0x20, 0}, true},            // a change around the range
        {{0xFFFFFFFF, 1, 0}, {0x0, 1, 1}, false},         // the end of an extension is not the next one's start
        {{0xFFFFFFFE, 2, 0xFFFF}, {0xFFFFFFFF, 1, 0xFFFF}, true}, // the very top of the space
    };
    for (const Case& c : cases) {
        NotificationService service;
        Counter counter;
        NotificationReceiver receiver;
        receiver.bind(&counter, &Counter::onNotify);
        receiver.setService(&service);
        PlainObject watched = object(c.watched);
        receiver.watch(&watched);
        flush(service, {c.changed});
        EXPECT_EQ(counter.told, c.told ? 1 : 0) << std::hex << c.watched.address << " ext " << c.watched.extension
                                                 << " changed " << c.changed.address << " ext " << c.changed.extension;
    }
}

TEST(NotificationService, ARangeOfSizeZeroIsRefusedAndWhatCameBeforeStays)
{
    NotificationService service;
    Counter counter;
    NotificationReceiver receiver;
    receiver.bind(&counter, &Counter::onNotify);
    receiver.setService(&service);
    PlainObject good = object({0x10, 2, 0});
    PlainObject empty = object({0x20, 0, 0});
    receiver.watch(&good);

    try {
        receiver.watch(&empty);
        FAIL() << "a size of 0 was registered";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Low border is not lower or equal to high border.");
    }
    EXPECT_EQ(service.intervals().size(), 1u);
    NotificationList list;
    EXPECT_THROW(service.collect({0x10, 0, 0}, list), std::invalid_argument);
    flush(service, {{0x11, 1, 0}});
    EXPECT_EQ(counter.told, 1);
}

TEST(NotificationService, AnEntryWhoseTargetWentIsSkippedOnDelivery)
{
    NotificationService service;
    Counter one, two;
    NotificationReceiver first, second;
    first.bind(&one, &Counter::onNotify);
    second.bind(&two, &Counter::onNotify);
    first.setService(&service);
    second.setService(&service);
    PlainObject watched = object({0x10, 1, 0});
    first.watch(&watched);
    second.watch(&watched);

    NotificationList list;
    service.collect({0x10, 1, 0}, list);
    ASSERT_EQ(list.entries().size(), 2u);
    service.unsubscribe(&first);
    list.deliverNotifications();
    EXPECT_EQ(one.told, 0);
    EXPECT_EQ(two.told, 1);
    list.clearNotifications();
    EXPECT_TRUE(list.empty());
}

TEST(NotificationReceiver, OutlivesItsServiceAndCanBeBoundAgain)
{
    Counter counter;
    PlainObject watched = object({0x10, 1, 0});
    {
        NotificationReceiver receiver;
        receiver.bind(&counter, &Counter::onNotify);
        {
            NotificationService service;
            receiver.setService(&service);
            receiver.watch(&watched);
        }
        EXPECT_EQ(receiver.service(), nullptr);
        receiver.unwatchAll();
        receiver.bind(&counter, &Counter::onNotify);
        NotificationService next;
        receiver.setService(&next);
        receiver.watch(&watched);
        flush(next, {{0x10, 1, 0}});
        EXPECT_EQ(counter.told, 1);
        // The second service goes first again; the receiver's destruction after it must hold.
    }
}

TEST(NotificationReceiver, DestructionUnsubscribesFromALiveService)
{
    NotificationService service;
    PlainObject watched = object({0x10, 1, 0});
    {
        NotificationReceiver receiver;
        receiver.setService(&service);
        receiver.watch(&watched);
        EXPECT_FALSE(service.intervals().empty());
    }
    EXPECT_TRUE(service.intervals().empty());
}

TEST(NotificationReceiver, ChangingTheServiceDropsWhatTheOldOneHeld)
{
    NotificationService oldService, newService;
    NotificationReceiver receiver;
    PlainObject watched = object({0x10, 1, 0});
    receiver.setService(&oldService);
    receiver.watch(&watched);
    receiver.setService(&newService);
    EXPECT_TRUE(oldService.intervals().empty());
    // Without a live service and outside any calibration, watching does nothing.
    receiver.setService(nullptr);
    receiver.watch(&watched);
    EXPECT_TRUE(newService.intervals().empty());
}

// The tree against a plain list: the same intervals found, each once, and the search order
// a node, then its left subtree, then its right, so no interval is found twice.
TEST(NotificationIntervalTree, OverlapSearchMatchesAPlainScanThroughInsertsAndErases)
{
    std::mt19937_64 random(7);
    NotificationIntervalTree tree;
    std::set<std::pair<std::uint64_t, std::uint64_t>> plain;
    auto draw = [&] {
        const std::uint64_t low = random() % 2000;
        return NotificationInterval{low, low + random() % 40};
    };
    for (int round = 0; round < 3000; ++round) {
        const NotificationInterval interval = draw();
        if (random() % 3 == 0) {
            EXPECT_EQ(tree.erase(interval), plain.erase({interval.low, interval.high}) == 1);
        } else {
            EXPECT_EQ(tree.insert(interval), plain.insert({interval.low, interval.high}).second);
        }
        ASSERT_EQ(tree.size(), plain.size());
        if (round % 50 != 0)
            continue;
        const NotificationInterval query = draw();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
        tree.forEachOverlap(query, [&](const NotificationInterval& hit) { found.emplace_back(hit.low, hit.high); });
        std::vector<std::pair<std::uint64_t, std::uint64_t>> want;
        for (const auto& [low, high] : plain)
            if (low <= query.high && query.low <= high)
                want.emplace_back(low, high);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, want) << "round " << round;
        for (const auto& [low, high] : plain)
            EXPECT_TRUE(tree.contains({low, high}));
    }
}

// Three intervals inserted in ascending order balance to the middle one above the other two:
// the search tells the node first, then its left subtree, then its right.
TEST(NotificationService, OneChangeOverSeveralIntervalsTellsInTheTreesSearchOrder)
{
    NotificationService service;
    std::vector<int> order;
    struct Recorder : INotificationReceiver
    {
        std::vector<int>* order;
        int id;
        Recorder(std::vector<int>* o, int i) : order(o), id(i) {}
        void notify(const NotificationDetails&) override { order->push_back(id); }
    };
    Recorder first(&order, 1), second(&order, 2), third(&order, 3);
    PlainObject a = object({0x10, 1, 0}), b = object({0x20, 1, 0}), c = object({0x30, 1, 0});
    service.subscribe(a, &first);
    service.subscribe(b, &second);
    service.subscribe(c, &third);
    flush(service, {{0x00, 0x40, 0}});
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

// The search visits the tree's nodes before their subtrees, left before right: the full visit
// is then a preorder, from which the tree's shape and height can be rebuilt, and any narrower
// search finds its overlaps in the order of that preorder.
TEST(NotificationIntervalTree, TheSearchVisitsABalancedTreeInPreorder)
{
    NotificationIntervalTree tree;
    std::vector<NotificationInterval> stored;
    // Ascending inserts: the worst case for a tree that does not balance.
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const NotificationInterval interval{i * 10, i * 10 + 15};
        ASSERT_TRUE(tree.insert(interval));
        stored.push_back(interval);
    }
    for (std::uint64_t i = 0; i < 1000; i += 7) {
        ASSERT_TRUE(tree.erase(stored[i]));
    }
    std::erase_if(stored, [](const NotificationInterval& interval) { return (interval.low / 10) % 7 == 0; });

    std::vector<NotificationInterval> preorder;
    tree.forEachOverlap({0, ~std::uint64_t{0}}, [&](const NotificationInterval& hit) { preorder.push_back(hit); });
    ASSERT_EQ(preorder.size(), stored.size());

    // Rebuild depths from the preorder: a stack of ancestors, each new key the right child of
    // the last smaller ancestor popped, else the left child of the top.
    struct Level
    {
        NotificationInterval key;
        int depth;
    };
    std::vector<Level> ancestors;
    bool lowerBoundSet = false;
    NotificationInterval lowerBound{};
    int height = 0;
    for (const NotificationInterval& key : preorder) {
        ASSERT_FALSE(lowerBoundSet && key < lowerBound) << "not a preorder at " << key.low;
        int depth = ancestors.empty() ? 1 : ancestors.back().depth + 1;
        while (!ancestors.empty() && ancestors.back().key < key) {
            lowerBound = ancestors.back().key;
            lowerBoundSet = true;
            depth = ancestors.back().depth + 1;
            ancestors.pop_back();
        }
        ancestors.push_back({key, depth});
        height = std::max(height, depth);
    }
    // A balanced tree of n nodes is at most about 1.44 log2(n) high; 858 nodes: 14.
    EXPECT_LE(height, 14);

    std::mt19937_64 random(11);
    for (int round = 0; round < 200; ++round) {
        const std::uint64_t low = random() % 10100;
        const NotificationInterval query{low, low + random() % 60};
        std::vector<NotificationInterval> found;
        tree.forEachOverlap(query, [&](const NotificationInterval& hit) { found.push_back(hit); });
        std::vector<NotificationInterval> want;
        for (const NotificationInterval& key : preorder)
            if (key.overlaps(query))
                want.push_back(key);
        EXPECT_EQ(found, want) << "query " << query.low << ".." << query.high;
    }
}
