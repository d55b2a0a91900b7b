/*
 * Exercises the item tree through its C calls and, further down, the node classes beneath them.
 * The tests change a store and then compare type lists, indices, parents, names and handles with
 * expected results, either written out per case or kept in a small model that goes through the
 * same changes. Handles are held across deletes and releases to see that they answer as detached.
 * Several table-driven tests run their steps on one shared tree, so a step's expected result
 * depends on those before it. Large trees are walked with explicit stacks or parent links, since
 * some are 100000 levels deep.
 */
#include "test_ob5_fixture.h"

#include "ob5_node.h"
#include "ob5_tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ob5test;

namespace {

// Joins the children's names in index order, so that one short string such as "BCDEA" states the
// whole expected order of a group.
std::string names(OB5_Item parent, uint16_t tid)
{
    std::string out;
    for (int32_t i = 0; i < OB5_getItemCount(parent, tid); ++i)
        out += utf8(OB5_getItem(parent, tid, i), kVidName);
    return out;
}

// Every child reports the index it is found at.
void expectIndicesMatch(OB5_Item parent, uint16_t tid)
{
    for (int32_t i = 0; i < OB5_getItemCount(parent, tid); ++i) {
        // Starts at a value no child can have, so a call that leaves the index unwritten fails the
        // comparison.
        int32_t index = -7;
        EXPECT_EQ(OB5_getTid(OB5_getItem(parent, tid, i), &index), tid);
        EXPECT_EQ(index, i) << "TID " << tid;
    }
}

// Handle and name travel together through the model: the handle shows that a change kept the
// item's identity, the name that it kept its content.
struct ModelChild
{
    OB5_Item handle;
    std::string name;
};

// A child's position in items is the index the store must report for it. A group starts with one
// child and is dropped with its last, so none is left empty.
struct ModelGroup
{
    uint16_t tid;
    std::vector<ModelChild> items;
};

// The children of one parent as the rules say they must be: groups in first-insertion
// order, a group leaving with its last child and coming back at the end.
class ChildModel
{
public:
    std::vector<ModelGroup> groups;

    // The pointer goes into groups and holds until a group is added or erased.
    ModelGroup* find(uint16_t tid)
    {
        const auto it = std::find_if(groups.begin(), groups.end(), [tid](const ModelGroup& g) { return g.tid == tid; });
        return it == groups.end() ? nullptr : &*it;
    }
    void append(uint16_t tid, ModelChild child)
    {
        if (ModelGroup* g = find(tid)) {
            g->items.push_back(std::move(child));
            return;
        }
        groups.push_back({tid, {std::move(child)}});
    }
    ModelChild take(uint16_t tid, size_t index)
    {
        // The TID must be present and the index in range; neither is checked here.
        ModelGroup& g = *find(tid);
        ModelChild child = g.items[index];
        g.items.erase(g.items.begin() + static_cast<std::ptrdiff_t>(index));
        // Erasing the emptied group is what sends the TID to the end of the order when it is
        // appended again. After this g no longer refers to the group, so just the child copied out
        // above is used.
        if (g.items.empty())
            groups.erase(
                std::find_if(groups.begin(), groups.end(), [tid](const ModelGroup& m) { return m.tid == tid; }));
        return child;
    }
};

}

TEST(Ob5Sessions, ReferenceCountingFreesAtZero)
{
    OB5_Session session = OB5_newSession();
    ASSERT_NE(session, nullptr);
    // A new session starts at count 0, so the first reference gives 1. The calls return the new
    // count, and the release that brings it back to 0 ends the session.
    EXPECT_EQ(OB5_addRefCount(session), 1);
    EXPECT_EQ(OB5_addRefCount(session), 2);
    OB5_Item root = OB5_getRoot(session);
    EXPECT_EQ(OB5_remRefCount(session), 1);
    EXPECT_EQ(OB5_isItemDetached(root), 0);
    EXPECT_EQ(OB5_remRefCount(session), 0);

    EXPECT_EQ(OB5_isItemDetached(root), 1);
    EXPECT_EQ(OB5_getRoot(session), nullptr);
    EXPECT_EQ(OB5_remRefCount(session), 0) << "never below 0, and the handle stays harmless";
    // The session is gone and cannot hold an error, so it is read with a null session.
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
}

TEST(Ob5Sessions, SessionNeverReferencedGoesOnRelease)
{
    OB5_Session session = OB5_newSession();
    OB5_Item root = OB5_getRoot(session);
    // The count is still 0 here: a release without an earlier addRefCount ends the session and
    // reports 0 as well.
    EXPECT_EQ(OB5_remRefCount(session), 0);
    EXPECT_EQ(OB5_isItemDetached(root), 1);
}

TEST(Ob5Sessions, RootAndSessionOfItems)
{
    Store store;
    OB5_Item root = store.root();
    // The start value differs from the expected 0, so an unwritten index would show. The root has
    // no parent to be numbered in, yet counts as index 0 of TID 0.
    int32_t index = -1;
    EXPECT_EQ(OB5_getTid(root, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(OB5_getParent(root), nullptr);
    OB5_Item child = append(root, kTidGauge);
    EXPECT_EQ(OB5_getParent(child), root);
    EXPECT_EQ(OB5_getItemSession(child), store.session());
    EXPECT_EQ(OB5_getRoot(store.session()), root) << "the same item gives the same handle";
}

TEST(Ob5Sessions, UndoFlagAndClientPointer)
{
    Store store;
    EXPECT_EQ(OB5_isUndoEnabled(store.session()), 1);
    // The call returns a status, with 0 for success, and not the previous flag, which was 1.
    EXPECT_EQ(OB5_enableUndo(store.session(), 0), 0);
    EXPECT_EQ(OB5_isUndoEnabled(store.session()), 0);

    int marker = 0;
    OB5_Item item = append(store.root(), kTidGauge);
    EXPECT_EQ(OB5_setClientPtr(item, &marker), 0);
    EXPECT_EQ(OB5_getClientPtr(item), &marker);
    OB5_Item copy = OB5_copyItem(item, store.root());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(OB5_getClientPtr(copy), nullptr) << "client pointers are never copied";
}

TEST(Ob5Sessions, GlobalTempDirIsSetAtomicallyFromManyThreads)
{
    const std::vector<std::wstring> paths = {L"/tmp/a", L"/tmp/bb/ü", L"/var/tmp/ccc", L"/x"};
    // The setter takes wide strings and the stored directory is UTF-8, so ü is expected as the
    // bytes C3 BC. The paths differ in length, so a value put together from two writes is unlikely
    // to equal an entry.
    const std::set<std::string> allowed = {"/tmp/a", "/tmp/bb/\xC3\xBC", "/var/tmp/ccc", "/x"};
    // Set once before the threads start, so that even the earliest read finds one of the four
    // paths.
    ASSERT_EQ(OB5_setGlobalTempDir(paths[0].c_str()), 0);
    // Counted in the threads and asserted after the joins. The set of allowed paths is just read
    // meanwhile, so it needs no lock.
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (const auto& path : paths) {
        threads.emplace_back([&, path] {
            for (int i = 0; i < 2000; ++i) {
                OB5_setGlobalTempDir(path.c_str());
                if (!allowed.contains(ob5::globalTempDir()))
                    ++torn;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(allowed.contains(ob5::globalTempDir()));
}

TEST(Ob5Sessions, ReleasedSessionsStayGoneWhileNewOnesCome)
{
    std::vector<std::pair<OB5_Session, OB5_Item>> gone;
    for (int i = 0; i < 5; ++i) {
        // The store ends with the round, so what is collected are handles of a session and an item
        // that are both gone.
        Store store;
        appendNamed(store.root(), kTidGauge, "g");
        gone.emplace_back(store.session(), OB5_getItem(store.root(), kTidGauge, 0));
    }
    Store now;
    // Made after the five releases, so it may take over room they left; its handle must still
    // differ from those of the old items.
    OB5_Item live = appendNamed(now.root(), kTidGauge, "g");
    for (const auto& [session, item] : gone) {
        EXPECT_EQ(OB5_getRoot(session), nullptr);
        EXPECT_EQ(OB5_addRefCount(session), 0) << "a released session cannot be revived";
        EXPECT_EQ(OB5_isItemDetached(item), 1);
        EXPECT_NE(item, live);
        EXPECT_EQ(OB5_copyItem(item, now.root()), nullptr);
    }
    // The one child is the live item itself, so none of the five refused copies added anything.
    EXPECT_EQ(OB5_getItemCount(now.root(), kTidGauge), 1);
}

TEST(Ob5Items, TypeListKeepsFirstInsertionOrder)
{
    Store store;
    OB5_Item root = store.root();
    // The second gauge joins the existing group, so four appends give three entries.
    for (const uint16_t tid : {kTidGauge, kTidScalar, kTidGauge, kTidPages})
        ASSERT_EQ(OB5_appendItems(root, tid, 1), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidGauge, kTidScalar, kTidPages}));
    EXPECT_EQ(OB5_getItemCount(root, kTidGauge), 2);
    EXPECT_EQ(OB5_getTypeListItem(root, 1), kTidScalar);
    // Index 3 is one past the last entry. 0 can stand for no entry because children cannot take
    // TID 0.
    EXPECT_EQ(OB5_getTypeListItem(root, 3), 0);

    // A TID leaves with its last child and comes back at the end.
    ASSERT_EQ(OB5_deleteItem(OB5_getItem(root, kTidScalar, 0)), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidGauge, kTidPages}));
    ASSERT_EQ(OB5_appendItems(root, kTidScalar, 2), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidGauge, kTidPages, kTidScalar}));

    uint16_t two[2] = {};
    EXPECT_EQ(OB5_getTypeList(root, two, 2), 3) << "the count, with only what fits copied";
    EXPECT_EQ(two[1], kTidPages);
}

TEST(Ob5Items, TypeListFollowsEveryKindOfChange)
{
    Store store;
    Store other;
    OB5_Item root = store.root();
    OB5_Item foreignPage = appendNamed(other.root(), kTidPages, "foreign page");
    OB5_Item bag = append(root, kTidGroup);
    // The steps share one bag, so each expected list is the order left by that step and the ones
    // before it. The numbers in the texts are TIDs: 101 is kTidScalar, 105 is kTidPages and 109 is
    // kTidGauge.
    struct Step
    {
        const char* what;
        // Returns 0 when the step went as wanted. Calls that return a handle, and the one that is
        // expected to be refused, have their answer translated to that.
        std::function<int32_t(OB5_Item bag)> change;
        std::vector<uint16_t> want;
    } steps[] = {
        {"appends of 109, 101, 109, 105",
         [](OB5_Item b) {
             for (const uint16_t tid : {kTidGauge, kTidScalar, kTidGauge, kTidPages})
                 OB5_appendItems(b, tid, 1);
             return 0;
         },
         {kTidGauge, kTidScalar, kTidPages}},
        {"the only 101 becomes a 109",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), kTidGauge); },
         {kTidGauge, kTidPages}},
        {"a 109 becomes a 101 again",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidGauge, 0), kTidScalar); },
         {kTidGauge, kTidPages, kTidScalar}},
        {"moving changes no group",
         [](OB5_Item b) { return OB5_moveItem(b, kTidGauge, 0, 1); },
         {kTidGauge, kTidPages, kTidScalar}},
        {"all 109 deleted", [](OB5_Item b) { return OB5_deleteItems(b, kTidGauge); }, {kTidPages, kTidScalar}},
        {"a copy of a 105 joins its group",
         [](OB5_Item b) { return OB5_copyItem(OB5_getItem(b, kTidPages, 0), b) ? 0 : 1; },
         {kTidPages, kTidScalar}},
        {"both 105 deleted one by one",
         [](OB5_Item b) {
             // Index 1 goes first, so index 0 still names the other item.
             OB5_deleteItem(OB5_getItem(b, kTidPages, 1));
             return OB5_deleteItem(OB5_getItem(b, kTidPages, 0));
         },
         {kTidScalar}},
        {"a 105 copied in from another session",
         [&](OB5_Item b) { return OB5_copyItem(foreignPage, b) ? 0 : 1; },
         {kTidScalar, kTidPages}},
        {"the content of another session's root merged in",
         [&](OB5_Item b) {
             // The other root now has a 105 and a child of this new TID. The bag already has a 105
             // group, so the merge adds a single entry at the end.
             append(other.root(), kTidOther);
             return OB5_copyContents(other.root(), b);
         },
         {kTidScalar, kTidPages, kTidOther}},
        {"the only 101 changed to its own TID",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), kTidScalar); },
         {kTidScalar, kTidPages, kTidOther}},
        {"a 101 changed to 0 is refused",
         [](OB5_Item b) { return OB5_changeTid(OB5_getItem(b, kTidScalar, 0), 0) != 0 ? 0 : 1; },
         {kTidScalar, kTidPages, kTidOther}},
    };
    for (const auto& step : steps) {
        // Stops at the first failing step, since the later expectations build on it.
        ASSERT_EQ(step.change(bag), 0) << step.what << ": " << store.error();
        EXPECT_EQ(typeList(bag), step.want) << step.what;
        for (int32_t i = 0; i < static_cast<int32_t>(step.want.size()); ++i)
            EXPECT_EQ(OB5_getTypeListItem(bag, i), step.want[static_cast<size_t>(i)]) << step.what;
    }
}

TEST(Ob5Items, MovesDeletesAndTidChangesRenumber)
{
    // A target index counts in the list without the moved item: taking B from ABCDE leaves ACDE,
    // and inserting it at 3 gives ACDBE. An item whose TID changes goes to the end of its new
    // group, so B then follows X.
    struct Case
    {
        const char* what;
        std::function<int32_t(OB5_Item parent)> change;
        const char* gauges;
        const char* scalars;
    } cases[] = {
        {"move first to last", [](OB5_Item p) { return OB5_moveItem(p, kTidGauge, 0, 4); }, "BCDEA", "X"},
        {"move last to first", [](OB5_Item p) { return OB5_moveItem(p, kTidGauge, 4, 0); }, "EABCD", "X"},
        {"move forward inside", [](OB5_Item p) { return OB5_moveItem(p, kTidGauge, 1, 3); }, "ACDBE", "X"},
        {"move backward inside", [](OB5_Item p) { return OB5_moveItem(p, kTidGauge, 3, 1); }, "ADBCE", "X"},
        {"move onto itself", [](OB5_Item p) { return OB5_moveItem(p, kTidGauge, 2, 2); }, "ABCDE", "X"},
        {"delete one", [](OB5_Item p) { return OB5_deleteItem(OB5_getItem(p, kTidGauge, 1)); }, "ACDE", "X"},
        {"change TID", [](OB5_Item p) { return OB5_changeTid(OB5_getItem(p, kTidGauge, 1), kTidScalar); }, "ACDE",
         "XB"},
        {"change to the same TID", [](OB5_Item p) { return OB5_changeTid(OB5_getItem(p, kTidGauge, 1), kTidGauge); },
         "ABCDE", "X"},
    };
    for (const auto& c : cases) {
        // A new store per case, so that each starts from ABCDE and X whatever the case before did.
        Store store;
        OB5_Item root = store.root();
        for (const char* name : {"A", "B", "C", "D", "E"})
            appendNamed(root, kTidGauge, name);
        appendNamed(root, kTidScalar, "X");
        ASSERT_EQ(c.change(root), 0) << c.what << ": " << store.error();
        EXPECT_EQ(names(root, kTidGauge), c.gauges) << c.what;
        EXPECT_EQ(names(root, kTidScalar), c.scalars) << c.what;
        // The names show the order; this shows that the siblings also report their new indices.
        expectIndicesMatch(root, kTidGauge);
        expectIndicesMatch(root, kTidScalar);
    }
}

namespace {

// The groups in one call answer what the type list and the children of each TID do, with
// ample room and with room too short for the groups or the children.
void expectChildGroupsMatch(OB5_Item parent, const ChildModel& model, const std::string& what)
{
    const auto groups = static_cast<int32_t>(model.groups.size());
    size_t total = 0;
    for (const ModelGroup& g : model.groups)
        total += g.items.size();
    // With no room and null buffers the call just answers the number of groups, which lets a
    // caller size its arrays.
    ASSERT_EQ(OB5_getChildGroups(parent, nullptr, nullptr, 0, nullptr, 0), groups) << what;
    // Ample and short rooms are tried in all four pairings. Two groups of 3 and 2 children give
    // child rooms of 8 and 2 and group rooms of 3 and 1.
    for (const size_t childRoom : {total + 3, total / 2}) {
        for (const int32_t groupRoom : {groups + 1, groups / 2}) {
            // Each array has one element more than the room told to the call and is filled with
            // marks that no right answer contains, so a write past the room is seen.
            std::vector<uint16_t> tids(static_cast<size_t>(groupRoom) + 1, 0xffff);
            std::vector<int32_t> counts(tids.size(), -9);
            std::vector<OB5_Item> children(childRoom + 1, nullptr);
            // The answer stays the full number of groups even when fewer fit, so a caller can tell
            // that its room was too short.
            ASSERT_EQ(OB5_getChildGroups(parent, tids.data(), counts.data(), groupRoom, children.data(),
                                         static_cast<int32_t>(childRoom)),
                      groups)
                << what;
            // Counts handles over the groups that fit, including those the child room cuts off.
            // Positions in children run on from one group to the next without a gap.
            size_t at = 0;
            for (int32_t g = 0; g < std::min(groups, groupRoom); ++g) {
                const ModelGroup& want = model.groups[static_cast<size_t>(g)];
                ASSERT_EQ(tids[static_cast<size_t>(g)], want.tid) << what;
                // The count is the group's real size even where its handles do not fit.
                ASSERT_EQ(counts[static_cast<size_t>(g)], static_cast<int32_t>(want.items.size())) << what;
                for (const ModelChild& child : want.items) {
                    if (at < childRoom)
                        ASSERT_EQ(children[at], child.handle) << what << " at handle " << at;
                    ++at;
                }
            }
            // A group without an entry does not get its children delivered either. With groups of
            // 3 and 2 and room for one group, at ends at 3: a child room of 8 has 3 places filled
            // and a room of 2 has both.
            const size_t filled = std::min(at, childRoom);
            ASSERT_EQ(tids[static_cast<size_t>(std::min(groups, groupRoom))], 0xffff) << what << ": past the groups";
            ASSERT_EQ(children[filled], nullptr) << what << ": past the children";
        }
    }
}

}

TEST(Ob5Items, RandomChangesKeepTypeListOrderAndIndices)
{
    // Few TIDs over many steps make groups vanish and return often, which is where the order is
    // hardest to keep.
    const uint16_t tids[] = {kTidScalar, kTidPages, kTidGauge, 120};
    Store store;
    OB5_Item parent = append(store.root(), kTidGroup);
    ChildModel model;
    // Handles of deleted children, the newest last.
    std::vector<OB5_Item> gone;
    // A fixed seed repeats the same changes, so the step number in a failure message can be
    // reached again.
    std::mt19937 rng(20240611);
    // n must be at least 1, because n - 1 wraps round for 0.
    const auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int counter = 0;

    for (int step = 0; step < 700; ++step) {
        std::string what;
        // With no children left the step can do nothing but append. Otherwise pick gives 0 to 6,
        // and both 0 and 6 append, which makes up for the steps that delete.
        const size_t op = model.groups.empty() ? 0 : pick(7);
        const uint16_t tid = tids[pick(std::size(tids))];
        if (op == 0 || op == 6) {
            const auto count = static_cast<int32_t>(1 + pick(3));
            what = "append " + std::to_string(count) + " of " + std::to_string(tid);
            ASSERT_EQ(OB5_appendItems(parent, tid, count), 0) << what;
            // New children go to the end of their group, so the last count indices are the new
            // ones.
            for (int32_t i = OB5_getItemCount(parent, tid) - count; i < OB5_getItemCount(parent, tid); ++i) {
                OB5_Item item = OB5_getItem(parent, tid, i);
                // The counter makes the names unique, so one item cannot pass for another in the
                // comparison below.
                const std::string name = "n" + std::to_string(++counter);
                OB5_setUtf8(item, kVidName, name.c_str());
                model.append(tid, {item, name});
            }
        } else {
            ModelGroup& group = model.groups[pick(model.groups.size())];
            // Copied, because group refers into the model and no longer exists once take has
            // removed its last child.
            const uint16_t from = group.tid;
            const size_t index = pick(group.items.size());
            const size_t other = pick(group.items.size());
            const auto count = static_cast<int32_t>(group.items.size());
            switch (op) {
            case 1:
                what = "delete " + std::to_string(from) + "#" + std::to_string(index);
                ASSERT_EQ(OB5_deleteItem(group.items[index].handle), 0) << what;
                gone.push_back(model.take(from, index).handle);
                break;
            case 2:
                what = "delete all of " + std::to_string(from);
                // Collected first, while the model still lists them.
                for (const ModelChild& c : group.items)
                    gone.push_back(c.handle);
                ASSERT_EQ(OB5_deleteItems(parent, from), 0) << what;
                // find turns null once take has removed the last child and the group with it.
                while (model.find(from))
                    model.take(from, 0);
                break;
            case 3: {
                what = "move " + std::to_string(from) + " " + std::to_string(index) + " to " + std::to_string(other);
                ASSERT_EQ(OB5_moveItem(parent, from, static_cast<int32_t>(index), static_cast<int32_t>(other)), 0)
                    << what;
                ModelChild moved = group.items[index];
                // Mirrors the call: other is a position in the shortened list. If it equals index,
                // the child goes back to its old place.
                group.items.erase(group.items.begin() + static_cast<std::ptrdiff_t>(index));
                group.items.insert(group.items.begin() + static_cast<std::ptrdiff_t>(other), moved);
                break;
            }
            case 4: {
                what = "change " + std::to_string(from) + "#" + std::to_string(index) + " to " + std::to_string(tid);
                ASSERT_EQ(OB5_changeTid(group.items[index].handle, tid), 0) << what;
                // A change to the same TID keeps the item's place, so the model is left alone. Any
                // other change sends it to the end of the new TID's group.
                if (tid != from) {
                    ModelChild moved = model.take(from, index);
                    model.append(tid, moved);
                }
                break;
            }
            case 5:
                what = "move out of range in " + std::to_string(from);
                // count is the first index past the end, tried once as the target and once as the
                // source. The model is left as it is, so the comparison below also shows that a
                // refused move changed nothing.
                EXPECT_EQ(OB5_moveItem(parent, from, static_cast<int32_t>(index), count), OB5_E_OUT_OF_RANGE) << what;
                EXPECT_EQ(OB5_moveItem(parent, from, count, static_cast<int32_t>(index)), OB5_E_OUT_OF_RANGE) << what;
                break;
            }
        }

        std::vector<uint16_t> wantTids;
        for (const ModelGroup& g : model.groups)
            wantTids.push_back(g.tid);
        // The groups are compared before the children, since the checks below look children up by
        // TID.
        ASSERT_EQ(typeList(parent), wantTids) << what << " at step " << step;
        expectChildGroupsMatch(parent, model, what + " at step " + std::to_string(step));
        for (const ModelGroup& g : model.groups) {
            ASSERT_EQ(OB5_getItemCount(parent, g.tid), static_cast<int32_t>(g.items.size())) << what;
            for (size_t i = 0; i < g.items.size(); ++i) {
                // Checked in both directions: TID and index lead to the handle, and the handle
                // gives back its TID, index, name and parent.
                const OB5_Item held = g.items[i].handle;
                ASSERT_EQ(OB5_getItem(parent, g.tid, static_cast<int32_t>(i)), held) << what << " at step " << step;
                int32_t index = -1;
                ASSERT_EQ(OB5_getTid(held, &index), g.tid) << what;
                ASSERT_EQ(index, static_cast<int32_t>(i)) << what << " at step " << step;
                ASSERT_EQ(utf8(held, kVidName), g.items[i].name) << what;
                ASSERT_EQ(OB5_getParent(held), parent) << what;
            }
        }
        // Looks at up to five of the latest deletions, which keeps the cost of a step from growing
        // with the list.
        for (size_t i = gone.size() > 5 ? gone.size() - 5 : 0; i < gone.size(); ++i)
            ASSERT_EQ(OB5_isItemDetached(gone[i]), 1) << what;
    }
}

TEST(Ob5Items, ChildGroupsRefuseBadArgumentsAndDetachedItems)
{
    Store store;
    OB5_Item root = store.root();
    // Deleted at once, to get a handle that is detached while its session lives on.
    OB5_Item gone = append(root, kTidGroup);
    ASSERT_EQ(OB5_deleteItem(gone), 0);
    uint16_t tids[2] = {};
    int32_t counts[2] = {};
    OB5_Item children[2] = {};

    struct Case
    {
        const char* what;
        std::function<int32_t()> call;
        int32_t error;
    };
    // Each case spoils one argument of an otherwise good call, so the error can be tied to that
    // argument.
    const Case cases[] = {
        {"detached item", [&] { return OB5_getChildGroups(gone, tids, counts, 2, children, 2); }, OB5_E_DETACHED},
        {"null item", [&] { return OB5_getChildGroups(nullptr, tids, counts, 2, children, 2); }, OB5_E_INVALID_HANDLE},
        {"negative group room", [&] { return OB5_getChildGroups(root, tids, counts, -1, children, 2); },
         OB5_E_INVALID_ARGUMENT},
        {"negative child room", [&] { return OB5_getChildGroups(root, tids, counts, 2, children, -1); },
         OB5_E_INVALID_ARGUMENT},
        {"null counts", [&] { return OB5_getChildGroups(root, tids, nullptr, 2, children, 2); },
         OB5_E_INVALID_ARGUMENT},
        {"null children", [&] { return OB5_getChildGroups(root, tids, counts, 2, nullptr, 2); },
         OB5_E_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        // 0 is also the answer for an item without children, so a caller has to ask for the error
        // to tell the two apart.
        EXPECT_EQ(c.call(), 0) << c.what;
        // A null item leads to no session, so its error is read with a null session; the other
        // errors are found in the store's session.
        EXPECT_EQ(c.error == OB5_E_INVALID_HANDLE ? OB5_lastError(nullptr) : OB5_lastError(store.session()), c.error)
            << c.what;
    }
}

TEST(Ob5Items, ChangeTidMovesTheItemWithItsSubtree)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item only = appendNamed(root, kTidGroup, "G");
    OB5_Item grandchild = appendNamed(only, kTidGauge, "inner");
    // The item is filed under another TID and not copied, so handles to it and to the item below
    // it keep working.
    ASSERT_EQ(OB5_changeTid(only, kTidPages), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidPages})) << "the old TID left with its only child";
    EXPECT_EQ(OB5_getItem(root, kTidPages, 0), only) << "the handle follows the item";
    EXPECT_EQ(OB5_getParent(grandchild), only);
    EXPECT_EQ(utf8(grandchild, kVidName), "inner");
}

TEST(Ob5Items, DeleteItemsRemovesOneTid)
{
    Store store;
    OB5_Item root = store.root();
    ASSERT_EQ(OB5_appendItems(root, kTidGauge, 3), 0);
    OB5_Item scalar = append(root, kTidScalar);
    // The last of the three, to show that the delete reaches the end of the group.
    OB5_Item held = OB5_getItem(root, kTidGauge, 2);
    ASSERT_EQ(OB5_deleteItems(root, kTidGauge), 0);
    EXPECT_EQ(OB5_getItemCount(root, kTidGauge), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidScalar}));
    EXPECT_EQ(OB5_isItemDetached(held), 1);
    EXPECT_EQ(OB5_isItemDetached(scalar), 0);
    EXPECT_EQ(OB5_deleteItems(root, kTidGauge), 0) << "nothing left to delete is no failure";
}

TEST(Ob5Items, HandlesHeldAcrossDeleteAreDetachedAndFailSoftly)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item child = appendNamed(root, kTidGroup, "group");
    OB5_Item grandchild = appendNamed(child, kTidGauge, "gauge");
    OB5_Item sibling = appendNamed(root, kTidGroup, "kept");
    // The delete takes the whole subtree along, so the grandchild's handle is detached although
    // the call did not name it.
    ASSERT_EQ(OB5_deleteItem(child), 0);

    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_isItemDetached(grandchild), 1);
    EXPECT_EQ(OB5_isItemDetached(sibling), 0);
    // The 5 must be overwritten: a detached item has no index, which is reported as -1 along with
    // TID 0.
    int32_t index = 5;
    EXPECT_EQ(OB5_getTid(grandchild, &index), 0);
    EXPECT_EQ(index, -1);
    // The session is still there, so the error can be read from it although the item has left.
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_DETACHED);
    EXPECT_NE(store.error().find("item is detached"), std::string::npos) << store.error();
    // From here on, calls that read answer with nothing, and calls that change something answer
    // with a non-zero status.
    EXPECT_EQ(OB5_getParent(grandchild), nullptr);
    EXPECT_EQ(OB5_getItemCount(child, kTidGauge), 0);
    EXPECT_NE(OB5_setUtf8(child, kVidName, "x"), 0);
    EXPECT_NE(OB5_appendItems(child, kTidGauge, 1), 0);
    EXPECT_NE(OB5_deleteItem(child), 0);
    EXPECT_EQ(utf8(child, kVidName), "");
    EXPECT_EQ(OB5_getItem(root, kTidGroup, 0), sibling) << "the sibling moved up to index 0";

    // Slots are reused only much later, and then with a new generation: the old handles
    // keep answering detached.
    for (int round = 0; round < 3; ++round) {
        // The three rounds make 120000 items and free them again, so that the slots of the deleted
        // items get a chance to be reused.
        ASSERT_EQ(OB5_appendItems(root, kTidScalar, 40000), 0);
        ASSERT_EQ(OB5_deleteItems(root, kTidScalar), 0);
    }
    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_isItemDetached(grandchild), 1);
}

// The owner of a slot is kept apart from the slot: each detached item, wherever its slot
// lies in the table, still reports to the session it left, never to the other one.
TEST(Ob5Items, DetachedItemsReportToTheSessionTheyLeft)
{
    Store stores[2];
    struct Run
    {
        // The position in stores, 0 or 1.
        int store;
        int32_t count;
    };
    // Runs longer than a chunk of slots, and short ones between, so that both sessions'
    // slots lie on either side of chunk edges.
    const Run runs[] = {{0, 1}, {1, 20000}, {0, 3}, {1, 1}, {0, 17000}, {1, 2}};
    // Each handle with the store it belongs to; the six runs give 37007 of them.
    std::vector<std::pair<OB5_Item, int>> items;
    for (const Run& run : runs) {
        OB5_Item root = stores[run.store].root();
        // A store's group keeps growing from run to run, so the new items start at the count from
        // before the append.
        const int32_t before = OB5_getItemCount(root, kTidScalar);
        ASSERT_EQ(OB5_appendItems(root, kTidScalar, run.count), 0);
        for (int32_t i = before; i < before + run.count; ++i)
            items.emplace_back(OB5_getItem(root, kTidScalar, i), run.store);
    }
    std::set<uint32_t> chunksSeen;
    // The low 32 bits of a handle are its slot number, and the shift by 14 divides it into chunks
    // of 16384 slots: slot 20000 lies in chunk 1. Two chunks hold 32768 slots, too few for 37007
    // items, so at least three must turn up.
    for (const auto& [item, store] : items)
        chunksSeen.insert(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item)) >> 14);
    ASSERT_GE(chunksSeen.size(), 3u) << "the items must span chunks";
    for (Store& store : stores)
        ASSERT_EQ(OB5_deleteItems(store.root(), kTidScalar), 0);

    for (const auto& [item, store] : items) {
        // Puts a known and different error into both sessions first, as TID 0 is refused. After
        // the failing write below, the session that shows the detached error is the one the item
        // reported to.
        for (Store& each : stores)
            ASSERT_EQ(OB5_appendItems(each.root(), 0, 1), OB5_E_INVALID_ARGUMENT);
        ASSERT_NE(OB5_setUtf8(item, kVidName, "x"), 0);
        ASSERT_EQ(OB5_lastError(stores[store].session()), OB5_E_DETACHED)
            << "slot " << static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item));
        // 1 - store gives the other session, which must still show the error set above.
        ASSERT_EQ(OB5_lastError(stores[1 - store].session()), OB5_E_INVALID_ARGUMENT)
            << "slot " << static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item));
    }
}

TEST(Ob5Items, HandlesOfAReleasedSessionAreDetached)
{
    auto store = std::make_unique<Store>();
    OB5_Item root = store->root();
    OB5_Item child = appendNamed(root, kTidGauge, "g");
    // Kept in a variable, because the checks below still need the handle's value after the
    // release.
    const OB5_Session session = store->session();
    store->release();

    EXPECT_EQ(OB5_isItemDetached(root), 1);
    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_getItemCount(root, kTidGauge), 0);
    EXPECT_NE(OB5_setValue(child, kVidIdNum, "\x01\x02", 2), 0);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_DETACHED) << "no session left, so the thread keeps it";
    // The message can still be asked for with the released session's handle.
    EXPECT_NE(std::string(OB5_lastErrorString(session)).find("detached"), std::string::npos);
    EXPECT_EQ(OB5_getItemSession(child), nullptr);
}

TEST(Ob5Items, VeryDeepTreesNeedNoStack)
{
    // Deep enough that a function calling itself once per level would risk running out of stack.
    constexpr int kDepth = 100000;
    Store store;
    OB5_Item top = append(store.root(), kTidGroup);
    OB5_Item deepest = top;
    // Starts at 1 because top is already the first level, so the chain has kDepth items.
    for (int i = 1; i < kDepth; ++i)
        deepest = append(deepest, kTidGroup);
    ASSERT_NE(deepest, nullptr);
    OB5_setUtf8(deepest, kVidName, "bottom");

    EXPECT_EQ(OB5_findUtf8(store.root(), kTidGroup, kVidName, "bottom"), deepest);
    int depth = 0;
    // Climbs by parent links and stops at the root, which is not counted, so the steps equal the
    // length of the chain.
    for (OB5_Item i = deepest; i != store.root(); i = OB5_getParent(i))
        ++depth;
    EXPECT_EQ(depth, kDepth);

    // Makes a second chain under the root with items of its own, which has to survive the delete
    // of the first one.
    OB5_Item copy = OB5_copyItem(top, store.root());
    ASSERT_NE(copy, nullptr) << store.error();
    OB5_Item copiedBottom = OB5_findUtf8(copy, kTidGroup, kVidName, "bottom");
    ASSERT_NE(copiedBottom, nullptr);
    EXPECT_NE(copiedBottom, deepest);

    // Set on the deepest item, to see that deleting an item 99999 levels above it reaches the
    // bookmark too.
    const int32_t bookmark = OB5_createBookmark(deepest);
    ASSERT_EQ(OB5_deleteItem(top), 0);
    EXPECT_EQ(OB5_isItemDetached(deepest), 1);
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    // With the first chain gone, the same search that found its bottom before now ends at the
    // bottom of the copy.
    EXPECT_EQ(OB5_findUtf8(store.root(), kTidGroup, kVidName, "bottom"), copiedBottom);
    // The copy goes with the session at the end of the test.
}

TEST(Ob5Items, EveryWalkingCallCopesWithAHundredThousandLevels)
{
    constexpr int kDepth = 100000;
    Store store;
    // Held by pointer so that one of the steps can end this session while the test goes on.
    auto other = std::make_unique<Store>();
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item top = append(root, kTidGroup);
    OB5_Item bottom = top;
    for (int i = 1; i < kDepth; ++i)
        bottom = append(bottom, kTidGroup);
    ASSERT_NE(bottom, nullptr);
    OB5_setUtf8(bottom, kVidName, "bottom");
    OB5_setUtf8(top, kVidName, "top");
    const uint16_t id = 7;
    OB5_setValue(bottom, kVidIdNum, &id, 0);
    OB5_Item sibling = appendNamed(root, kTidGroup, "sibling");
    // Reference 1 leads from outside the chain down to its bottom, and reference 2 from the bottom
    // up to its top, so that the lookups span the chain in both directions.
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, bottom), 0) << store.error();
    ASSERT_EQ(OB5_createReference(bottom, 2, kVidName, top), 0) << store.error();
    // The item below bottom that records reference 2. A search for references to top must return
    // this record and not bottom itself.
    OB5_Item bottomRecord = OB5_getItem(bottom, kTidReference, 0);

    // The steps run in this order on the same trees. Lookups come before the moves and TID
    // changes, so that those meet references that have been resolved already, and the last step
    // deletes the chain.
    struct Step
    {
        const char* what;
        std::function<bool()> holds;
    } steps[] = {
        {"getReference down to the bottom", [&] { return OB5_getReference(owner, 1) == bottom; }},
        {"getReference from the bottom up", [&] { return OB5_getReference(bottom, 2) == top; }},
        {"findAllReferences", [&] { return referencesTo(top) == std::vector<OB5_Item>{bottomRecord}; }},
        {"find by key", [&] { return OB5_find(root, kTidGroup, kVidIdNum, &id) == bottom; }},
        {"findUtf16", [&] { return OB5_findUtf16(top, kTidGroup, kVidName, L"bottom") == bottom; }},
        {"a search that fails", [&] { return OB5_findUtf8(root, kTidGroup, kVidName, "nowhere") == nullptr; }},
        {"moving the chain with lookups cached",
         [&] { return OB5_moveItem(root, kTidGroup, 0, 1) == 0 && OB5_getReference(owner, 1) == bottom; }},
        {"changing the chain's TID with lookups cached",
         [&] {
             // Reference 1 keeps working although an item on the way to its target has another TID
             // now. Reference 2 answers null, because there it is the target's own TID that has
             // changed.
             return OB5_changeTid(top, kTidPages) == 0 && OB5_getReference(owner, 1) == bottom
                    && OB5_getReference(bottom, 2) == nullptr;
         }},
        {"copying the chain into another session",
         [&] {
             OB5_Item copy = OB5_copyItem(top, other->root());
             return copy && OB5_findUtf8(copy, kTidGroup, kVidName, "bottom") != nullptr;
         }},
        {"merging the chain into another session's item",
         [&] {
             // Copying contents leaves out top itself: the new item gains top's single kTidGroup
             // child, with the rest of the chain below it.
             OB5_Item into = append(other->root(), kTidScalar);
             return OB5_copyContents(top, into) == 0 && OB5_getItemCount(into, kTidGroup) == 1;
         }},
        {"comparing values at the bottom of two copies",
         [&] {
             // The key finds a copied bottom in the other session, so the two items compared lie
             // in different sessions.
             OB5_Item copied = OB5_find(other->root(), kTidGroup, kVidIdNum, &id);
             return copied && copied != bottom && OB5_areValuesEqual(copied, bottom) == 1;
         }},
        {"releasing a session that holds two chains",
         [&] {
             // Both copies made above go with the session. No step after this one may use other.
             other.reset();
             return true;
         }},
        {"copying the chain under its own bottom",
         [&] {
             // The target lies inside the source, so the copy must not go on into what it has just
             // added. Afterwards owner's record is still the one reference that leads to the
             // original bottom.
             OB5_Item copy = OB5_copyItem(top, bottom);
             return copy && OB5_getParent(copy) == bottom && OB5_getReference(owner, 1) == bottom
                    && referencesTo(bottom) == std::vector<OB5_Item>{OB5_getItem(owner, kTidReference, 0)};
         }},
        {"bookmarking and deleting the chain",
         [&] {
             // An earlier step turned top into a kTidPages item, so deleting that group takes the
             // chain and the copy under its bottom. sibling is left as the one kTidGroup child.
             const int32_t mark = OB5_createBookmark(bottom);
             return OB5_deleteItems(root, kTidPages) == 0 && OB5_getBookmark(store.session(), mark) == nullptr
                    && OB5_isItemDetached(bottom) == 1 && OB5_getReference(owner, 1) == nullptr
                    && OB5_getItemCount(root, kTidGroup) == 1 && OB5_getItem(root, kTidGroup, 0) == sibling;
         }},
    };
    for (const auto& step : steps)
        EXPECT_TRUE(step.holds()) << step.what << ": " << store.error();
}

TEST(Ob5Bookmarks, FollowMovesAndAreNeverReused)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item a = appendNamed(root, kTidGauge, "A");
    appendNamed(root, kTidGauge, "B");
    const int32_t first = OB5_createBookmark(a);
    // 0 is not a bookmark number.
    ASSERT_NE(first, 0);

    // A bookmark is tied to the item and not to its TID and index, which both change in the next
    // steps.
    ASSERT_EQ(OB5_moveItem(root, kTidGauge, 0, 1), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), a);
    ASSERT_EQ(OB5_changeTid(a, kTidScalar), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), a);

    ASSERT_EQ(OB5_removeBookmark(store.session(), first), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), nullptr);
    // One item can have several bookmarks, each with its own number, and the number removed above
    // is not given out again.
    const int32_t second = OB5_createBookmark(a);
    const int32_t third = OB5_createBookmark(a);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(OB5_getBookmark(store.session(), third), a);

    // The delete makes the lookup answer null but leaves the bookmark's entry in place. That is
    // why the first removal below succeeds and the second one fails.
    ASSERT_EQ(OB5_deleteItem(a), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), second), nullptr);
    EXPECT_EQ(OB5_removeBookmark(store.session(), second), 0) << "the bookmark itself is still there";
    EXPECT_NE(OB5_removeBookmark(store.session(), second), 0);
    EXPECT_FALSE(store.error().empty());
}

// Many bookmarks removed from the front, the back, the middle and at random: every one still
// held gives its item, every removed one is gone, and removing it again fails.
TEST(Ob5Bookmarks, ManyRemovedInAnyOrderLeaveTheOthersIntact)
{
    Store store;
    OB5_Item root = store.root();
    std::vector<OB5_Item> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(appendNamed(root, kTidGauge, std::to_string(i).c_str()));

    // In creation order, so index 0 is the oldest bookmark still held.
    std::vector<std::pair<int32_t, OB5_Item>> held;
    const auto create = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Goes round the eight items by the number held: the second batch starts with 100
            // held, so its first bookmark is on item 100 % 8 = 4. Items thus carry many bookmarks
            // at once.
            OB5_Item item = items[held.size() % items.size()];
            const int32_t mark = OB5_createBookmark(item);
            ASSERT_GT(mark, 0);
            held.emplace_back(mark, item);
        }
    };
    std::vector<int32_t> removed;
    const auto remove = [&](std::size_t at) {
        ASSERT_EQ(OB5_removeBookmark(store.session(), held[at].first), 0);
        // Noted before the erase, after which the position holds another bookmark or none.
        removed.push_back(held[at].first);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const auto check = [&](const char* what) {
        for (const auto& [mark, item] : held)
            ASSERT_EQ(OB5_getBookmark(store.session(), mark), item) << what << ": bookmark " << mark;
        // Covers the numbers removed since the start of the test. A second removal must fail and
        // must also change nothing, which the next check would show.
        for (const int32_t mark : removed) {
            ASSERT_EQ(OB5_getBookmark(store.session(), mark), nullptr) << what << ": bookmark " << mark;
            ASSERT_NE(OB5_removeBookmark(store.session(), mark), 0) << what << ": bookmark " << mark;
        }
    };

    // 300 made and 200 taken from the front leave the 100 newest.
    create(300);
    for (int i = 0; i < 200; ++i)
        remove(0);
    check("from the front");
    // Brings the number held to 200; 50 then go from the back and 60 from the middle, which leaves
    // 90.
    create(100);
    for (int i = 0; i < 50; ++i)
        remove(held.size() - 1);
    check("from the back");
    for (int i = 0; i < 60; ++i)
        remove(held.size() / 2);
    check("from the middle");
    // Brings the number held to 490, which the loop below cuts down to 3. The fixed seed repeats
    // the order of removal.
    create(400);
    std::mt19937 random(7);
    while (held.size() > 3)
        remove(std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(random));
    check("at random");
    // New bookmarks after most have gone must neither bring back an old number nor upset the three
    // that are left.
    create(5);
    check("created after");
}

TEST(Ob5Bookmarks, FollowTheirItemThroughChangesAbove)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item g = appendNamed(root, kTidGroup, "G");
    appendNamed(root, kTidGroup, "G2");
    OB5_Item h = appendNamed(g, kTidPages, "H");
    OB5_Item x = appendNamed(h, kTidScalar, "X");
    // One bookmark is on the deepest item and one on the root, which must answer through all the
    // steps, even those that delete below it.
    const int32_t onX = OB5_createBookmark(x);
    const int32_t onRoot = OB5_createBookmark(root);
    // The steps change the items above the bookmarked one, or copy that one. The grandparent's
    // copy is the second kTidOther child, at index 1, so deleting it spares the original; deleting
    // the whole TID group then takes the original branch too.
    struct Step
    {
        const char* what;
        std::function<int32_t()> change;
        bool xAlive;
    } steps[] = {
        {"the grandparent moves", [&] { return OB5_moveItem(root, kTidGroup, 0, 1); }, true},
        {"the grandparent changes TID", [&] { return OB5_changeTid(g, kTidOther); }, true},
        {"the parent changes TID", [&] { return OB5_changeTid(h, kTidGauge); }, true},
        {"the item is copied below itself", [&] { return OB5_copyItem(x, x) ? 0 : 1; }, true},
        {"the grandparent is copied", [&] { return OB5_copyItem(g, root) ? 0 : 1; }, true},
        {"the copy of the grandparent goes", [&] { return OB5_deleteItem(OB5_getItem(root, kTidOther, 1)); }, true},
        {"the grandparent's TID group goes", [&] { return OB5_deleteItems(root, kTidOther); }, false},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.change(), 0) << step.what << ": " << store.error();
        // The bookmark has to stay on the original item and must not turn to one of the copies.
        EXPECT_EQ(OB5_getBookmark(store.session(), onX), step.xAlive ? x : nullptr) << step.what;
        EXPECT_EQ(OB5_getBookmark(store.session(), onRoot), root) << step.what;
    }
    EXPECT_NE(OB5_createBookmark(root), onX) << "numbers of gone items are not handed out again";

    // Read before the release, since the bookmark call afterwards still needs the handle's value.
    const OB5_Session session = store.session();
    store.release();
    EXPECT_EQ(OB5_getBookmark(session, onRoot), nullptr);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
}

namespace {

// A tree built outside any session: `width` children under each item down to `depth`,
// their TIDs drawn from `tids`, and below the first child a chain `chain` items long.
std::unique_ptr<ob5::Node> randomTree(uint32_t seed, int depth, int width, int tids, int chain)
{
    std::mt19937 rng(seed);
    auto root = std::make_unique<ob5::Node>(0);
    // Plain pointers to nodes that the tree owns, each with its level. A node stays where it is
    // when its unique_ptr is moved into the parent, so the pointers remain valid.
    std::vector<std::pair<ob5::Node*, int>> pending{{root.get(), 0}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (level == depth)
            continue;
        // 0 is a possible count, so branches end at different depths.
        const int count = std::uniform_int_distribution<int>(0, width)(rng);
        for (int i = 0; i < count; ++i) {
            // TIDs run from 1 to tids, as 0 is the root's.
            const auto tid = static_cast<uint16_t>(1 + std::uniform_int_distribution<int>(0, tids - 1)(rng));
            auto child = std::make_unique<ob5::Node>(tid);
            pending.emplace_back(child.get(), level + 1);
            node->appendChild(std::move(child));
        }
    }
    // The chain hangs from the root, after its random children. Its TIDs go 1, 2, 3, 1 and so on,
    // and links 0, 5, 10 and so on are followed by a childless sibling of TID 7.
    ob5::Node* link = root.get();
    for (int i = 0; i < chain; ++i) {
        auto child = std::make_unique<ob5::Node>(static_cast<uint16_t>(1 + i % 3));
        // Taken before the move, which leaves child empty.
        ob5::Node* next = child.get();
        link->appendChild(std::move(child));
        if (i % 5 == 0)
            link->appendChild(std::make_unique<ob5::Node>(static_cast<uint16_t>(7)));
        link = next;
    }
    return root;
}

std::vector<const ob5::Node*> walked(ob5::Node& start, bool includeStart)
{
    std::vector<const ob5::Node*> out;
    // Answering true at each item keeps the walk going to its end.
    ob5::forEachPreOrder(start, includeStart, [&](ob5::Node& node) {
        out.push_back(&node);
        return true;
    });
    return out;
}

std::vector<const ob5::Node*> stepped(const ob5::Node& start, bool includeStart)
{
    std::vector<const ob5::Node*> out;
    // nextPreOrder gives the item after node within the start's subtree, and null at its end.
    // Asked about the start itself it gives the first item below, which is how the start is left
    // out.
    for (const ob5::Node* node = includeStart ? &start : ob5::nextPreOrder(start, start); node;
         node = ob5::nextPreOrder(*node, start))
        out.push_back(node);
    return out;
}

} // namespace

// The walk notes the group of each level on the way down; it must meet exactly the items
// a step-by-step search meets, past the levels it notes and through items whose TIDs are
// too many to scan, from any start, and stay inside the start's subtree.
TEST(Ob5Walks, AWalkMeetsTheItemsOfTheStepByStepOrder)
{
    // With depth 0 randomTree stops at the root and adds no random children, which together with a
    // chain of 0 gives the lone root. In the third case the chain's 150 links reach far below the
    // random part, which ends at level 2.
    struct Case
    {
        const char* what;
        uint32_t seed;
        int depth, width, tids, chain;
    } cases[] = {
        {"a lone root", 1, 0, 0, 1, 0},
        {"wide items of many TIDs", 2, 3, 14, 12, 0},
        {"a chain deeper than the levels noted", 3, 2, 3, 4, 150},
        {"bushy", 4, 6, 4, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<ob5::Node> root = randomTree(c.seed, c.depth, c.width, c.tids, c.chain);
        for (const bool includeStart : {true, false})
            EXPECT_EQ(walked(*root, includeStart), stepped(*root, includeStart));
        // Every item as a start: the walk ends at the end of its subtree.
        for (const ob5::Node* start : stepped(*root, false)) {
            // forEachPreOrder takes a non-const node. The nodes were not created const, so the
            // cast is allowed, and the visit changes nothing.
            auto& node = const_cast<ob5::Node&>(*start);
            ASSERT_EQ(walked(node, true), stepped(node, true));
            ASSERT_EQ(walked(node, false), stepped(node, false));
        }
    }
}

TEST(Ob5Walks, AWalkStopsWhenTheVisitSaysSo)
{
    const std::unique_ptr<ob5::Node> root = randomTree(5, 3, 5, 4, 0);
    const std::vector<const ob5::Node*> all = stepped(*root, true);
    // With just three items, a stop at the third would look the same as reaching the end.
    ASSERT_GT(all.size(), 3u);
    std::vector<const ob5::Node*> seen;
    // The visit answers false on its third call, so exactly three items are seen and the walk
    // returns false. A walk that runs to its end returns true.
    EXPECT_FALSE(ob5::forEachPreOrder(*root, true, [&](ob5::Node& node) {
        seen.push_back(&node);
        return seen.size() < 3;
    }));
    EXPECT_EQ(seen, std::vector<const ob5::Node*>(all.begin(), all.begin() + 3));
    EXPECT_TRUE(ob5::forEachPreOrder(*root, true, [](ob5::Node&) { return true; }));
}

// Lists made while an arena is in use outlive it, grow, move between items and go in any
// order; those too long to share room come from the heap. The sanitizers see any list
// freed twice or read after its room went, and any room never handed back.
TEST(Ob5Lists, ListsMadeFromAnArenaOutliveItAndGoInAnyOrder)
{
    // Declared outside the arena's block, so their lists are still in use after the arena has
    // closed.
    auto first = std::make_unique<ob5::Node>(0);
    auto second = std::make_unique<ob5::Node>(0);
    auto third = std::make_unique<ob5::Node>(0);
    {
        ob5::ListArena arena;
        const ob5::ListArena::Scope scope(arena);
        // Room whose lists all went while the arena still takes from it stays for the next.
        {
            // Ends with its own block, so its list goes while the arena is still open.
            ob5::Node early(0);
            early.appendChild(std::make_unique<ob5::Node>(1));
        }
        // A TID of n gets n children, so each of the three items has ten groups and 55 children,
        // in lists of ten different lengths.
        for (ob5::Node* node : {first.get(), second.get(), third.get()}) {
            for (uint16_t tid = 1; tid <= 10; ++tid) {
                std::vector<std::unique_ptr<ob5::Node>> children;
                for (int i = 0; i < tid; ++i)
                    children.push_back(std::make_unique<ob5::Node>(tid));
                node->appendChildren(children);
            }
        }
        // Stands for the lists that are too long to share an arena's room.
        std::vector<std::unique_ptr<ob5::Node>> many;
        for (int i = 0; i < 5000; ++i)
            many.push_back(std::make_unique<ob5::Node>(11));
        second->appendChildren(many);
        {
            // The inner arena is in use while nested lives. When the block ends the outer one
            // takes over again, and the append after it runs under that one.
            ob5::ListArena inner;
            const ob5::ListArena::Scope nested(inner);
            third->appendChild(std::make_unique<ob5::Node>(12));
        }
        third->appendChild(std::make_unique<ob5::Node>(13));
    }
    {
        // An arena whose lists all went before it closes hands its room back as it closes.
        ob5::ListArena arena;
        const ob5::ListArena::Scope scope(arena);
        // Declared after the arena and its scope, so it is destroyed before them and its list has
        // gone by the time the arena closes.
        ob5::Node gone(0);
        gone.appendChild(std::make_unique<ob5::Node>(1));
    }
    // Growing lists leave their room; whole groups move to another item.
    for (int i = 0; i < 50; ++i)
        first->appendChild(std::make_unique<ob5::Node>(3));
    // The 5000 children now belong to moved and to no item, until it is cleared near the end.
    ob5::Node::ChildList moved = second->removeGroup(11);
    EXPECT_EQ(moved.size(), 5000u);
    // third holds TIDs 1 to 10, 12 and 13, which makes twelve groups.
    std::vector<ob5::Node::ChildList> groups = third->removeAllGroups();
    EXPECT_EQ(groups.size(), 12u);
    first->appendChildGroups(groups);
    // 3 children from the start, 50 appended one by one and 3 from the group of third make 56.
    // Index 55 is therefore the last, a child that came from third and must now report first as
    // its parent.
    EXPECT_EQ(first->childCount(3), 3 + 50 + 3);
    EXPECT_EQ(first->childCount(12), 1);
    EXPECT_EQ(first->childCount(13), 1);
    EXPECT_EQ(first->child(3, 55)->index(), 55);
    EXPECT_EQ(first->child(3, 55)->parent(), first.get());
    // The owners go in another order than they were made in. second stays, to show that its lists
    // still hold after the others have gone.
    third.reset();
    first.reset();
    moved.clear();
    EXPECT_EQ(second->childCount(10), 10);
    EXPECT_EQ(second->groupCount(), 10u);
}

namespace {

// Every item of the subtree with its parent, checked the way calls find them.
struct Attached
{
    // items keeps duplicates and distinct drops them, so equal sizes prove that no handle came up
    // twice.
    std::vector<OB5_Item> items;
    std::set<OB5_Item> distinct;
};

Attached expectEveryItemFound(OB5_Item start)
{
    Attached out;
    // The stack is a vector, so a deep tree costs no call frames. It begins with start, which is
    // therefore part of the result.
    std::vector<OB5_Item> pending{start};
    while (!pending.empty()) {
        OB5_Item item = pending.back();
        pending.pop_back();
        out.items.push_back(item);
        out.distinct.insert(item);
        EXPECT_EQ(OB5_isItemDetached(item), 0);
        for (const uint16_t tid : typeList(item)) {
            for (int32_t i = 0; i < OB5_getItemCount(item, tid); ++i) {
                // The lookup by TID and index and the child's own answers about TID, index and
                // parent must agree.
                OB5_Item child = OB5_getItem(item, tid, i);
                int32_t index = -1;
                EXPECT_EQ(OB5_getTid(child, &index), tid);
                EXPECT_EQ(index, i);
                EXPECT_EQ(OB5_getParent(child), item);
                pending.push_back(child);
            }
        }
    }
    EXPECT_EQ(out.distinct.size(), out.items.size()) << "two items share a handle";
    return out;
}

// Trees where leaves and items with children stand in every order within a group, so that
// a release taking runs of leaves meets each case.
struct TreeShape
{
    const char* name;
    void (*build)(OB5_Item parent);
};

void buildMixed(OB5_Item parent)
{
    // The kTidGroup children come out as leaf, branch, leaf, branch, branch, so a run of leaves
    // has to stop and start again within the group. The kTidPages child further down has two
    // groups, one with a leaf and one with a branch.
    appendNamed(parent, kTidGroup, "leaf first");
    OB5_Item branch = appendNamed(parent, kTidGroup, "branch");
    for (int i = 0; i < 3; ++i)
        append(branch, kTidGauge);
    appendNamed(parent, kTidGroup, "leaf between");
    OB5_Item deeper = append(append(parent, kTidGroup), kTidGroup);
    append(deeper, kTidScalar);
    append(deeper, kTidGauge);
    OB5_Item last = appendNamed(parent, kTidGroup, "branch last");
    append(append(last, kTidOther), kTidOther);
    for (int i = 0; i < 5; ++i)
        append(parent, kTidScalar);
    OB5_Item twoGroups = append(parent, kTidPages);
    append(twoGroups, kTidGauge);
    append(append(twoGroups, kTidScalar), kTidGauge);
}

void buildWide(OB5_Item parent)
{
    ASSERT_EQ(OB5_appendItems(parent, kTidGauge, 1500), 0);
    // Index 700 lies well inside the 1500 gauges, so leaves stand on both sides of the one wide
    // branch. The shape adds 2700 items.
    ASSERT_EQ(OB5_appendItems(OB5_getItem(parent, kTidGauge, 700), kTidScalar, 1200), 0);
}

void buildDeep(OB5_Item parent)
{
    OB5_Item at = parent;
    // The levels alternate between the two TIDs, beginning with kTidPages, and the 20 leaves hang
    // from level 300.
    for (int i = 0; i < 300; ++i)
        at = append(at, i % 2 ? kTidGroup : kTidPages);
    ASSERT_EQ(OB5_appendItems(at, kTidGauge, 20), 0);
    // Gives the parent a second group, with one leaf, after the one that holds the deep chain.
    append(parent, kTidOther);
}

const TreeShape kShapes[] = {
    {"leaves and branches in every order", buildMixed},
    {"wide, a wide item inside", buildWide},
    {"deep, then wide", buildDeep},
};

}

TEST(Ob5Items, EveryItemAttachedAtOnceHasItsOwnHandleUntilItsTreeGoes)
{
    struct Way
    {
        const char* name;
        // Gives `into` a copy of `source`'s tree under its root.
        void (*attach)(const Store& source, const Store& into);
    };
    const Way ways[] = {
        {"opened from an image",
         [](const Store& source, const Store& into) {
             // The buffer is made for the size the save asks for. The same location then serves as
             // the target of the save and the source of the open.
             Bytes image(OB5_saveSize(source.session(), nullptr));
             const OB5_Location location = memoryLocation(image.data(), image.size());
             ASSERT_EQ(OB5_save(source.session(), &location, nullptr, 0), 0) << source.error();
             ASSERT_EQ(OB5_open(into.session(), &location, nullptr, 0), 0) << into.error();
         }},
        {"copied item by item into the root",
         [](const Store& source, const Store& into) {
             // Adds the children of the source's root to what the target's root already holds.
             ASSERT_EQ(OB5_copyContents(source.root(), into.root()), 0) << into.error();
         }},
        {"copied as one item",
         [](const Store& source, const Store& into) {
             // Gathers copies of the source's children below one new item, so that a single
             // copyItem carries the whole tree over.
             OB5_Item holder = append(source.root(), kTidOther);
             for (const uint16_t tid : typeList(source.root())) {
                 for (int32_t i = 0; i < OB5_getItemCount(source.root(), tid); ++i) {
                     OB5_Item child = OB5_getItem(source.root(), tid, i);
                     // holder is itself a child of the source's root and has to be skipped, or it
                     // would be copied into itself.
                     if (child != holder) {
                         ASSERT_NE(OB5_copyItem(child, holder), nullptr) << source.error();
                     }
                 }
             }
             ASSERT_NE(OB5_copyItem(holder, into.root()), nullptr) << into.error();
             // Takes the helper item out of the source again, which leaves the items noted before
             // the copy.
             ASSERT_EQ(OB5_deleteItem(holder), 0);
         }},
    };
    for (const TreeShape& shape : kShapes) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(shape.name) + ", " + way.name);
            const Store source;
            shape.build(source.root());
            // Noted before the copy, to be compared with the new handles and asked again at the
            // end.
            const Attached built = expectEveryItemFound(source.root());

            auto into = std::make_unique<Store>();
            // Gives the target an item of its own, so that an open has a tree to replace and a
            // copy has one to join.
            append(into->root(), kTidGauge);
            const Attached before = expectEveryItemFound(into->root());
            way.attach(source, *into);
            // The function pointer picks out the open, the one way that replaces the target's
            // tree; the other two add to it.
            if (way.attach == ways[0].attach) {
                for (OB5_Item old : before.items)
                    EXPECT_EQ(OB5_isItemDetached(old), 1) << "the open's old tree";
            }
            const Attached copied = expectEveryItemFound(into->root());
            // Not an exact number, because the item put in beforehand and the holder can come on
            // top of the copied ones.
            EXPECT_GE(copied.items.size(), built.items.size());
            // Handles have to differ between sessions that live at the same time, not just within
            // one.
            for (OB5_Item item : copied.items)
                EXPECT_EQ(built.distinct.count(item), 0u) << "a handle of the other session";
            into->release();
            for (OB5_Item item : copied.items)
                EXPECT_EQ(OB5_isItemDetached(item), 1) << "the released session's items";
            for (OB5_Item item : built.items)
                EXPECT_EQ(OB5_isItemDetached(item), 0) << "the source's items";
        }
    }
}

TEST(Ob5Nodes, GroupsAreFoundAsTheirItemWidensAndNarrowsAgain)
{
    // Steps: a positive number appends one child of each of that many new TIDs; a negative
    // one removes that many groups, taken from `where` (0 first, 1 middle, 2 last).
    struct Case
    {
        const char* name;
        std::vector<int> steps;
        int where;
    };
    // The widths after each step are 8, 5, 7 in the first case, then 9, 8, 9, 7, 10, then 20, 6,
    // 18, then 12, 1, 16, and last 10, 0, 11. Four of them cross between eight and nine groups, in
    // both directions.
    const Case cases[] = {
        {"just under the index", {8, -3, 2}, 2},
        {"one past it, back under, past again", {9, -1, 1, -2, 3}, 2},
        {"wide, narrowed from the front, widened", {20, -14, 12}, 0},
        {"wide, narrowed in the middle to one, widened", {12, -11, 15}, 1},
        {"narrowed to none, widened", {10, -10, 11}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ob5::Node item(1);
        std::vector<std::uint16_t> model; // TIDs in type list order
        // Counts up without going back inside a case, so a removed TID is not used again.
        std::uint16_t nextTid = 100;
        for (const int step : c.steps) {
            if (step > 0) {
                for (int i = 0; i < step; ++i) {
                    item.appendChild(std::make_unique<ob5::Node>(nextTid));
                    model.push_back(nextTid++);
                }
            } else {
                for (int i = 0; i < -step; ++i) {
                    // In the middle means position 6 of 12. A step must not remove more groups
                    // than there are, since the last position is size - 1.
                    const std::size_t at = c.where == 0 ? 0 : c.where == 1 ? model.size() / 2 : model.size() - 1;
                    // A TID gets a single child here, so its group comes back with one.
                    EXPECT_EQ(item.removeGroup(model[at]).size(), 1u);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            ASSERT_EQ(item.groupCount(), model.size());
            // Runs from one below the first TID to the next unused one, so that removed TIDs and
            // ones not yet added are looked up as well.
            for (std::uint16_t tid = 99; tid <= nextTid; ++tid) {
                const auto it = std::find(model.begin(), model.end(), tid);
                // -1 stands for a TID without a group. Otherwise the position is the one in the
                // type list, which moves down by one when a group before it goes.
                const std::ptrdiff_t expected = it == model.end() ? -1 : it - model.begin();
                EXPECT_EQ(item.groupPosition(tid), expected) << "TID " << tid;
                EXPECT_EQ(item.childCount(tid), expected < 0 ? 0 : 1) << "TID " << tid;
                if (expected >= 0) {
                    EXPECT_EQ(item.child(tid, 0)->tid(), tid);
                }
            }
        }
    }
}
