#include "test_ob5_fixture.h"
#include "test_ob5_persist.h"

#include <obsidia5/obsidia5_walks.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ob5test;

namespace {

std::vector<OB5_Item> oneByOne(OB5_Item parent, uint16_t tid)
{
    std::vector<OB5_Item> out;
    for (int32_t i = 0; i < OB5_getItemCount(parent, tid); ++i)
        out.push_back(OB5_getItem(parent, tid, i));
    return out;
}

std::vector<std::string> namesOf(const std::vector<OB5_Item>& items)
{
    std::vector<std::string> out;
    for (OB5_Item item : items)
        out.push_back(utf8(item, kVidName));
    return out;
}

void appendNamedRun(OB5_Item parent, uint16_t tid, int count, const std::string& prefix)
{
    for (int i = 0; i < count; ++i)
        appendNamed(parent, tid, (prefix + std::to_string(i)).c_str());
}

struct ChildrenCase
{
    const char* name;
    // Builds children under the parent; the gauges are asked for.
    std::function<void(OB5_Item parent)> build;
    size_t expected;
};

const OB5_Item kUntouched = reinterpret_cast<OB5_Item>(static_cast<uintptr_t>(0x5A5A5A5A5A5A5A5Aull));

}

// The handles one call gives are the handles the count and index calls give, in order,
// for trees made in memory and the same trees opened from an image; a buffer short of
// the count gets its first children and nothing past its capacity is written.
TEST(Ob5ApiReads, ChildrenAskedAtOnceAreTheChildrenAskedOneByOne)
{
    const std::vector<ChildrenCase> cases = {
        {"no group of the TID", [](OB5_Item p) { appendNamedRun(p, kTidScalar, 3, "s"); }, 0},
        {"one child", [](OB5_Item p) { appendNamed(p, kTidGauge, "g"); }, 1},
        {"among other groups",
         [](OB5_Item p) {
             appendNamedRun(p, kTidScalar, 2, "s");
             appendNamedRun(p, kTidGauge, 3, "a");
             appendNamedRun(p, kTidGroup, 2, "r");
             appendNamedRun(p, kTidGauge, 4, "b");
         },
         7},
        {"after deletes and a move",
         [](OB5_Item p) {
             appendNamedRun(p, kTidGauge, 10, "g");
             OB5_deleteItem(OB5_getItem(p, kTidGauge, 9));
             OB5_deleteItem(OB5_getItem(p, kTidGauge, 4));
             OB5_deleteItem(OB5_getItem(p, kTidGauge, 0));
             OB5_moveItem(p, kTidGauge, 5, 0);
         },
         7},
        {"group emptied and filled again",
         [](OB5_Item p) {
             appendNamedRun(p, kTidGauge, 3, "old");
             appendNamedRun(p, kTidScalar, 1, "s");
             OB5_deleteItems(p, kTidGauge);
             appendNamedRun(p, kTidGauge, 2, "new");
         },
         2},
        {"children retyped into the TID",
         [](OB5_Item p) {
             appendNamedRun(p, kTidGauge, 2, "g");
             appendNamedRun(p, kTidScalar, 3, "s");
             OB5_changeTid(OB5_getItem(p, kTidScalar, 1), kTidGauge);
             OB5_changeTid(OB5_getItem(p, kTidScalar, 0), kTidGauge);
         },
         4},
        {"many children", [](OB5_Item p) { appendNamedRun(p, kTidGauge, 5000, "g"); }, 5000},
    };
    for (const ChildrenCase& c : cases) {
        for (const bool opened : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (opened ? ", opened" : ", made"));
            Store made;
            // Below the root, so that the parent is an ordinary item with a handle of its own.
            c.build(append(made.root(), kTidPages));
            Store reopened;
            if (opened) {
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
            }
            const OB5_Item parent = OB5_getItem(opened ? reopened.root() : made.root(), kTidPages, 0);
            ASSERT_NE(parent, nullptr);
            const std::vector<OB5_Item> expected = oneByOne(parent, kTidGauge);
            ASSERT_EQ(expected.size(), c.expected);
            const auto count = static_cast<int32_t>(expected.size());

            EXPECT_EQ(OB5_getItems(parent, kTidGauge, nullptr, 0), count);
            EXPECT_EQ(OB5_getItems(parent, kTidGauge, nullptr, -1), count);
            for (const int32_t capacity : {0, count / 2, count - 1, count, count + 3}) {
                if (capacity < 0)
                    continue;
                std::vector<OB5_Item> buffer(static_cast<size_t>(capacity) + 1, kUntouched);
                EXPECT_EQ(OB5_getItems(parent, kTidGauge, buffer.data(), capacity), count) << "capacity " << capacity;
                const size_t copied = std::min(static_cast<size_t>(capacity), expected.size());
                EXPECT_EQ(std::vector<OB5_Item>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(copied)),
                          std::vector<OB5_Item>(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(copied)))
                    << "capacity " << capacity;
                for (size_t i = copied; i < buffer.size(); ++i)
                    EXPECT_EQ(buffer[i], kUntouched) << "capacity " << capacity << ", slot " << i;
            }
            std::vector<OB5_Item> all(expected.size());
            OB5_getItems(parent, kTidGauge, all.data(), count);
            EXPECT_EQ(namesOf(all), namesOf(expected));
        }
    }
}

namespace {

// A call the engine refuses: on which item, with which capacity, and the error it leaves (on
// the session named, or on the thread when none is).
struct Refusal
{
    const char* name;
    OB5_Item item;
    int32_t capacity;
    OB5_Session errorOf;
    int32_t error;
};

} // namespace

// A failed ask answers 0, writes nothing and names its cause.
TEST(Ob5ApiReads, ChildrenOfABadHandleOrCapacityAreRefused)
{
    Store store;
    const OB5_Item parent = append(store.root(), kTidPages);
    appendNamedRun(parent, kTidGauge, 3, "g");
    const OB5_Item deleted = append(store.root(), kTidPages);
    appendNamedRun(deleted, kTidGauge, 2, "d");
    ASSERT_EQ(OB5_deleteItem(deleted), 0);

    const std::vector<Refusal> refusals = {
        {"null item", nullptr, 4, nullptr, OB5_E_INVALID_HANDLE},
        {"never an item", reinterpret_cast<OB5_Item>(static_cast<uintptr_t>(0x7FFFFFF0ull)), 4, nullptr,
         OB5_E_INVALID_HANDLE},
        {"deleted item", deleted, 4, store.session(), OB5_E_DETACHED},
        {"negative capacity", parent, -1, store.session(), OB5_E_INVALID_ARGUMENT},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::vector<OB5_Item> buffer(4, kUntouched);
        EXPECT_EQ(OB5_getItems(r.item, kTidGauge, buffer.data(), r.capacity), 0);
        EXPECT_EQ(OB5_lastError(r.errorOf), r.error);
        EXPECT_EQ(buffer, std::vector<OB5_Item>(4, kUntouched));
    }
    // The live parent still answers after the refusals.
    std::vector<OB5_Item> buffer(3);
    EXPECT_EQ(OB5_getItems(parent, kTidGauge, buffer.data(), 3), 3);
    EXPECT_EQ(buffer, oneByOne(parent, kTidGauge));
}

namespace {

struct SeenValue
{
    OB5_Item item;
    Bytes bytes;
    bool operator==(const SeenValue&) const = default;
};

void collectSeen(void* context, OB5_Item item, uint16_t, const void* bytes, uint32_t size)
{
    const auto* at = static_cast<const uint8_t*>(bytes);
    static_cast<std::vector<SeenValue>*>(context)->push_back({item, Bytes(at, at + size)});
}

} // namespace

// A walk over siblings reads ahead of the child it is at: for runs shorter and longer than
// that reach, with values missing, short and large, it answers what single reads answer.
TEST(Ob5ApiReads, ChildValuesOfRunsOfAnyLengthAreTheSingleReads)
{
    for (const int count : {0, 1, 2, 5, 6, 7, 8, 12, 13, 200}) {
        for (const bool opened : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + " children" + (opened ? ", opened" : ", made"));
            Store made;
            const OB5_Item holder = append(made.root(), kTidGauge);
            for (int i = 0; i < count; ++i) {
                const OB5_Item child = append(holder, kTidReference);
                append(holder, kTidScalar);
                if (i % 3 == 1)
                    continue; // no value
                const Bytes value = i % 5 == 4 ? Bytes(70000 + static_cast<size_t>(i), static_cast<uint8_t>(i))
                                               : Bytes{static_cast<uint8_t>(i), 0xFF};
                ASSERT_EQ(OB5_setValue(child, kVidData, value.data(), value.size()), 0);
            }
            Store reopened;
            if (opened) {
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
            }
            const OB5_Item parent = OB5_getItem(opened ? reopened.root() : made.root(), kTidGauge, 0);

            std::vector<SeenValue> expected;
            for (int32_t i = 0; i < OB5_getItemCount(parent, kTidReference); ++i) {
                const OB5_Item child = OB5_getItem(parent, kTidReference, i);
                if (OB5_valueHandle(child, kVidData) != nullptr)
                    expected.push_back({child, bytes(child, kVidData)});
            }
            ASSERT_EQ(expected.size(), static_cast<size_t>(count - (count + 1) / 3));
            std::vector<SeenValue> seen;
            ASSERT_EQ(OB5_visitChildValues(parent, kTidReference, kVidData, collectSeen, &seen), OB5_OK);
            EXPECT_EQ(seen, expected);
        }
    }
}

// The counts one call gives are the counts asked child by child, for children with none,
// some and many children of the TID counted (and of others not), made and opened; a short
// buffer gets the first counts and nothing past its capacity is written.
TEST(Ob5ApiReads, ChildCountsAskedAtOnceAreTheCountsAskedOneByOne)
{
    const std::vector<std::vector<int>> shapes = {
        {},
        {0},
        {3},
        {0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 5, 0},
        std::vector<int>(40, 0),
        {1, 600, 0, 7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2},
    };
    constexpr int32_t kUntouchedCount = -777;
    for (size_t s = 0; s < shapes.size(); ++s) {
        for (const bool opened : {false, true}) {
            SCOPED_TRACE("shape " + std::to_string(s) + (opened ? ", opened" : ", made"));
            Store made;
            const OB5_Item holder = append(made.root(), kTidPages);
            for (size_t i = 0; i < shapes[s].size(); ++i) {
                const OB5_Item gauge = append(holder, kTidGauge);
                append(holder, kTidScalar);
                if (shapes[s][i] > 0) {
                    ASSERT_EQ(OB5_appendItems(gauge, kTidGroup, shapes[s][i]), 0);
                }
                append(gauge, kTidReference); // another TID, not counted
            }
            Store reopened;
            if (opened) {
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
            }
            const OB5_Item parent = OB5_getItem(opened ? reopened.root() : made.root(), kTidPages, 0);

            std::vector<int32_t> expected;
            for (const OB5_Item gauge : oneByOne(parent, kTidGauge))
                expected.push_back(OB5_getItemCount(gauge, kTidGroup));
            ASSERT_EQ(expected, std::vector<int32_t>(shapes[s].begin(), shapes[s].end()));
            const auto count = static_cast<int32_t>(expected.size());
            EXPECT_EQ(OB5_getChildItemCounts(parent, kTidGauge, kTidGroup, nullptr, 0), count);
            for (const int32_t capacity : {0, count / 2, count - 1, count, count + 3}) {
                if (capacity < 0)
                    continue;
                std::vector<int32_t> buffer(static_cast<size_t>(capacity) + 1, kUntouchedCount);
                EXPECT_EQ(OB5_getChildItemCounts(parent, kTidGauge, kTidGroup, buffer.data(), capacity), count)
                    << "capacity " << capacity;
                const size_t copied = std::min(static_cast<size_t>(capacity), expected.size());
                for (size_t i = 0; i < buffer.size(); ++i)
                    EXPECT_EQ(buffer[i], i < copied ? expected[i] : kUntouchedCount)
                        << "capacity " << capacity << ", slot " << i;
            }
        }
    }
}

TEST(Ob5ApiReads, ChildCountsOfABadHandleOrCapacityAreRefused)
{
    Store store;
    const OB5_Item parent = append(store.root(), kTidPages);
    ASSERT_EQ(OB5_appendItems(append(parent, kTidGauge), kTidGroup, 2), 0);
    const OB5_Item deleted = append(store.root(), kTidPages);
    append(deleted, kTidGauge);
    ASSERT_EQ(OB5_deleteItem(deleted), 0);
    const std::vector<Refusal> refusals = {
        {"null item", nullptr, 4, nullptr, OB5_E_INVALID_HANDLE},
        {"deleted item", deleted, 4, store.session(), OB5_E_DETACHED},
        {"negative capacity", parent, -1, store.session(), OB5_E_INVALID_ARGUMENT},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::vector<int32_t> buffer(4, -777);
        EXPECT_EQ(OB5_getChildItemCounts(r.item, kTidGauge, kTidGroup, buffer.data(), r.capacity), 0);
        EXPECT_EQ(OB5_lastError(r.errorOf), r.error);
        EXPECT_EQ(buffer, std::vector<int32_t>(4, -777));
    }
    int32_t counts[1] = {};
    EXPECT_EQ(OB5_getChildItemCounts(parent, kTidGauge, kTidGroup, counts, 1), 1);
    EXPECT_EQ(counts[0], 2);
}

namespace {

struct NonZeroTree
{
    const char* name;
    // Builds the tree below the start item, which may hold values of its own.
    std::function<void(OB5_Item start)> build;
};

} // namespace

// One walk for several questions answers each as its own walk does: for trees where the
// answers lie anywhere, in either order, on one item or on none, made and opened, asked
// from the root and from an item that itself holds the values, with questions repeated
// or about TIDs the tree lacks.
TEST(Ob5ApiReads, NonZeroQuestionsAskedTogetherGetTheAnswersOfSingleWalks)
{
    const std::vector<NonZeroTree> trees = {
        {"nothing set",
         [](OB5_Item s) {
             setBytes(append(s, kTidGauge), kVidData, {0, 0});
             setBytes(append(append(s, kTidGroup), kTidGauge), kVidDataSize, {0});
         }},
        {"one answer deep",
         [](OB5_Item s) {
             append(s, kTidGauge);
             setBytes(append(append(append(s, kTidGroup), kTidGroup), kTidGauge), kVidData, {0, 1});
         }},
        {"both answers on one item",
         [](OB5_Item s) {
             const OB5_Item gauge = append(append(s, kTidGroup), kTidGauge);
             setBytes(gauge, kVidData, {3});
             setBytes(gauge, kVidDataSize, {0, 0, 4});
         }},
        {"the later question answered first",
         [](OB5_Item s) {
             // A TID 64 past one asked for shares its bit in a walk's filter.
             setBytes(append(s, kTidGauge + 64), kVidData, {1});
             setBytes(append(s, kTidGauge), kVidDataSize, {1});
             setBytes(append(s, kTidGauge), kVidData, {0});
             setBytes(append(append(s, kTidGroup), kTidGauge), kVidData, {2});
             setBytes(append(s, kTidGroup), kVidData, {5});
         }},
        {"answers at the end of many items",
         [](OB5_Item s) {
             for (int i = 0; i < 1500; ++i)
                 setBytes(append(append(s, kTidGroup), kTidGauge), i % 2 ? kVidData : kVidDataSize, {0});
             setBytes(append(s, kTidScalar), kVidData, {9});
             setBytes(append(append(s, kTidGroup), kTidGauge), kVidData, {0, 0, 0, 7});
         }},
        {"values set back to zero and deleted",
         [](OB5_Item s) {
             const OB5_Item a = append(s, kTidGauge);
             setBytes(a, kVidData, {1});
             setBytes(a, kVidData, {0});
             const OB5_Item b = append(s, kTidGauge);
             setBytes(b, kVidDataSize, {1});
             ASSERT_EQ(OB5_deleteValue(b, kVidDataSize), 0);
             setBytes(append(s, kTidGauge), kVidDataSize, {0, 6});
         }},
    };
    using Question = std::pair<uint16_t, uint16_t>;
    const std::vector<std::vector<Question>> askings = {
        {},
        {{kTidGauge, kVidData}},
        {{kTidGauge, kVidData}, {kTidGauge, kVidDataSize}},
        {{kTidGauge, kVidDataSize}, {kTidGauge, kVidData}},
        {{kTidGauge, kVidData}, {kTidGauge, kVidData}},
        {{kTidGroup, kVidData}, {kTidScalar, kVidData}, {kTidGauge, kVidData}, {kTidOther, kVidData}},
        {{kTidPages, kVidData}, {kTidPages, kVidDataSize}},
    };
    for (const NonZeroTree& tree : trees) {
        for (const bool opened : {false, true}) {
            Store made;
            const OB5_Item built = append(made.root(), kTidPages);
            // Set on the start item too: it is not below itself.
            setBytes(built, kVidData, {1});
            setBytes(built, kVidDataSize, {1});
            tree.build(built);
            Store reopened;
            if (opened) {
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
            }
            const OB5_Item root = opened ? reopened.root() : made.root();
            for (const OB5_Item start : {root, OB5_getItem(root, kTidPages, 0)}) {
                for (size_t a = 0; a < askings.size(); ++a) {
                    SCOPED_TRACE(std::string(tree.name) + (opened ? ", opened" : ", made") +
                                 (start == root ? ", from the root" : ", from the item") + ", asking " +
                                 std::to_string(a));
                    std::vector<OB5_NonZeroQuestion> questions;
                    for (const auto& [tid, vid] : askings[a])
                        questions.push_back({tid, vid, kUntouched});
                    ASSERT_EQ(OB5_findNonZeroEach(start, questions.data(), static_cast<int32_t>(questions.size())),
                              OB5_OK);
                    for (size_t q = 0; q < questions.size(); ++q) {
                        EXPECT_EQ(questions[q].found, OB5_findNonZero(start, askings[a][q].first, askings[a][q].second))
                            << "question " << q;
                        EXPECT_EQ(questions[q].tid, askings[a][q].first);
                        EXPECT_EQ(questions[q].vid, askings[a][q].second);
                    }
                }
            }
        }
    }
}

// A refused walk answers null to every question it was given and names its cause.
TEST(Ob5ApiReads, NonZeroQuestionsOfABadHandleOrCountAreRefused)
{
    Store store;
    const OB5_Item start = append(store.root(), kTidPages);
    setBytes(append(start, kTidGauge), kVidData, {1});
    const OB5_Item deleted = append(store.root(), kTidPages);
    ASSERT_EQ(OB5_deleteItem(deleted), 0);
    struct Case
    {
        const char* name;
        OB5_Item item;
        bool withQuestions;
        int32_t count;
        OB5_Session errorOf;
        int32_t error;
    };
    const std::vector<Case> cases = {
        {"null item", nullptr, true, 1, nullptr, OB5_E_INVALID_HANDLE},
        {"deleted item", deleted, true, 1, store.session(), OB5_E_DETACHED},
        {"negative count", start, true, -1, store.session(), OB5_E_INVALID_ARGUMENT},
        {"null questions", start, false, 1, store.session(), OB5_E_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OB5_NonZeroQuestion question{kTidGauge, kVidData, kUntouched};
        EXPECT_EQ(OB5_findNonZeroEach(c.item, c.withQuestions ? &question : nullptr, c.count), c.error);
        EXPECT_EQ(OB5_lastError(c.errorOf), c.error);
        EXPECT_EQ(question.found, c.withQuestions && c.count > 0 ? nullptr : kUntouched);
    }
    EXPECT_EQ(OB5_findNonZeroEach(start, nullptr, 0), OB5_OK) << "no questions need no buffer";
    OB5_NonZeroQuestion question{kTidGauge, kVidData, nullptr};
    EXPECT_EQ(OB5_findNonZeroEach(start, &question, 1), OB5_OK);
    EXPECT_EQ(question.found, OB5_getItem(start, kTidGauge, 0));
}

namespace {

constexpr uint16_t kTidAbsent = 999;

struct MetItem
{
    OB5_Item item;
    OB5_Item parent;
    uint16_t parentTid;
    bool operator==(const MetItem&) const = default;
};

void collectMet(void* context, OB5_Item item, OB5_Item parent, uint16_t parentTid)
{
    static_cast<std::vector<MetItem>*>(context)->push_back({item, parent, parentTid});
}

// The items of the TID below `start`, walked by hand: type lists and children one call at a
// time, an item before its children.
void walkByHand(OB5_Item start, uint16_t startTid, uint16_t tid, std::vector<MetItem>& met)
{
    std::vector<uint16_t> tids(static_cast<size_t>(OB5_getTypeList(start, nullptr, 0)));
    OB5_getTypeList(start, tids.data(), static_cast<int32_t>(tids.size()));
    for (const uint16_t childTid : tids) {
        for (const OB5_Item child : oneByOne(start, childTid)) {
            if (childTid == tid)
                met.push_back({child, start, startTid});
            walkByHand(child, childTid, tid, met);
        }
    }
}

} // namespace

// One walk meets the items of a TID in the order and with the parents a walk by hand meets
// them: at any depth, below each other, under parents of several TIDs, behind groups that
// come first in a type list and in groups deleted and made again (which move to the end).
TEST(Ob5ApiReads, ItemsOfATypeAreThoseAWalkByHandMeets)
{
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened" : "made");
        Store made;
        const OB5_Item top = append(made.root(), kTidPages);
        append(made.root(), kTidReference); // a child of the root
        const OB5_Item gauge = append(top, kTidGauge);
        append(gauge, kTidScalar);
        const OB5_Item first = append(gauge, kTidReference);
        append(append(first, kTidReference), kTidReference); // below each other
        append(gauge, kTidReference);
        const OB5_Item group = append(top, kTidGroup);
        for (int i = 0; i < 20; ++i) {
            const OB5_Item inner = append(group, i % 3 == 0 ? kTidGauge : kTidScalar);
            if (i % 2 == 0)
                append(inner, kTidReference);
        }
        const OB5_Item regrouped = append(top, kTidScalar);
        const OB5_Item gone = append(regrouped, kTidReference);
        append(regrouped, kTidOther);
        ASSERT_EQ(OB5_deleteItem(gone), 0);
        append(regrouped, kTidReference);
        Store reopened;
        if (opened) {
            ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
        }
        const OB5_Item root = opened ? reopened.root() : made.root();
        const OB5_Item start = OB5_getItem(root, kTidPages, 0);
        for (const auto& [from, fromTid] : {std::pair{root, uint16_t{0}}, std::pair{start, kTidPages}}) {
            // kTidPages is the start's own TID: the start is not below itself.
            for (const uint16_t tid : {kTidReference, kTidGauge, kTidPages, kTidAbsent}) {
                SCOPED_TRACE("TID " + std::to_string(tid) + (from == root ? " from the root" : " from the item"));
                std::vector<MetItem> expected;
                walkByHand(from, fromTid, tid, expected);
                std::vector<MetItem> met;
                ASSERT_EQ(OB5_visitItemsOfType(from, tid, collectMet, &met), OB5_OK);
                EXPECT_EQ(met, expected);
            }
        }
    }
}

TEST(Ob5ApiReads, ItemsOfATypeOfABadHandleOrVisitorAreRefused)
{
    Store store;
    const OB5_Item start = append(store.root(), kTidPages);
    append(start, kTidReference);
    const OB5_Item deleted = append(store.root(), kTidPages);
    ASSERT_EQ(OB5_deleteItem(deleted), 0);
    struct Case
    {
        const char* name;
        OB5_Item item;
        OB5_ItemVisitor visit;
        OB5_Session errorOf;
        int32_t error;
    };
    const std::vector<Case> cases = {
        {"null item", nullptr, collectMet, nullptr, OB5_E_INVALID_HANDLE},
        {"deleted item", deleted, collectMet, store.session(), OB5_E_DETACHED},
        {"null visitor", start, nullptr, store.session(), OB5_E_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MetItem> met;
        EXPECT_EQ(OB5_visitItemsOfType(c.item, kTidReference, c.visit, &met), c.error);
        EXPECT_EQ(OB5_lastError(c.errorOf), c.error);
        EXPECT_TRUE(met.empty());
    }
}
