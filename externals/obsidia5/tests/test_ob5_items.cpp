#include "test_ob5_fixture.h"

#include "ob5_tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace ob5test;

namespace {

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
        int32_t index = -7;
        EXPECT_EQ(OB5_getTid(OB5_getItem(parent, tid, i), &index), tid);
        EXPECT_EQ(index, i) << "TID " << tid;
    }
}

}

TEST(Ob5Sessions, ReferenceCountingFreesAtZero)
{
    OB5_Session session = OB5_newSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(OB5_addRefCount(session), 1);
    EXPECT_EQ(OB5_addRefCount(session), 2);
    OB5_Item root = OB5_getRoot(session);
    EXPECT_EQ(OB5_remRefCount(session), 1);
    EXPECT_EQ(OB5_isItemDetached(root), 0);
    EXPECT_EQ(OB5_remRefCount(session), 0);

    EXPECT_EQ(OB5_isItemDetached(root), 1);
    EXPECT_EQ(OB5_getRoot(session), nullptr);
    EXPECT_EQ(OB5_remRefCount(session), 0) << "never below 0, and the handle stays harmless";
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_INVALID_HANDLE);
}

TEST(Ob5Sessions, SessionNeverReferencedGoesOnRelease)
{
    OB5_Session session = OB5_newSession();
    OB5_Item root = OB5_getRoot(session);
    EXPECT_EQ(OB5_remRefCount(session), 0);
    EXPECT_EQ(OB5_isItemDetached(root), 1);
}

TEST(Ob5Sessions, RootAndSessionOfItems)
{
    Store store;
    OB5_Item root = store.root();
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
    const std::set<std::string> allowed = {"/tmp/a", "/tmp/bb/\xC3\xBC", "/var/tmp/ccc", "/x"};
    ASSERT_EQ(OB5_setGlobalTempDir(paths[0].c_str()), 0);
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

TEST(Ob5Items, TypeListKeepsFirstInsertionOrder)
{
    Store store;
    OB5_Item root = store.root();
    for (const uint16_t tid : {kTidGauge, kTidScalar, kTidGauge, kTidPages})
        ASSERT_EQ(OB5_appendItems(root, tid, 1), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidGauge, kTidScalar, kTidPages}));
    EXPECT_EQ(OB5_getItemCount(root, kTidGauge), 2);
    EXPECT_EQ(OB5_getTypeListItem(root, 1), kTidScalar);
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

TEST(Ob5Items, MovesDeletesAndTidChangesRenumber)
{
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
        Store store;
        OB5_Item root = store.root();
        for (const char* name : {"A", "B", "C", "D", "E"})
            appendNamed(root, kTidGauge, name);
        appendNamed(root, kTidScalar, "X");
        ASSERT_EQ(c.change(root), 0) << c.what << ": " << store.error();
        EXPECT_EQ(names(root, kTidGauge), c.gauges) << c.what;
        EXPECT_EQ(names(root, kTidScalar), c.scalars) << c.what;
        expectIndicesMatch(root, kTidGauge);
        expectIndicesMatch(root, kTidScalar);
    }
}

TEST(Ob5Items, ChangeTidMovesTheItemWithItsSubtree)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item only = appendNamed(root, kTidGroup, "G");
    OB5_Item grandchild = appendNamed(only, kTidGauge, "inner");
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
    ASSERT_EQ(OB5_deleteItem(child), 0);

    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_isItemDetached(grandchild), 1);
    EXPECT_EQ(OB5_isItemDetached(sibling), 0);
    int32_t index = 5;
    EXPECT_EQ(OB5_getTid(grandchild, &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_DETACHED);
    EXPECT_NE(store.error().find("item is detached"), std::string::npos) << store.error();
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
        ASSERT_EQ(OB5_appendItems(root, kTidScalar, 40000), 0);
        ASSERT_EQ(OB5_deleteItems(root, kTidScalar), 0);
    }
    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_isItemDetached(grandchild), 1);
}

TEST(Ob5Items, HandlesOfAReleasedSessionAreDetached)
{
    auto store = std::make_unique<Store>();
    OB5_Item root = store->root();
    OB5_Item child = appendNamed(root, kTidGauge, "g");
    const OB5_Session session = store->session();
    store->release();

    EXPECT_EQ(OB5_isItemDetached(root), 1);
    EXPECT_EQ(OB5_isItemDetached(child), 1);
    EXPECT_EQ(OB5_getItemCount(root, kTidGauge), 0);
    EXPECT_NE(OB5_setValue(child, kVidIdNum, "\x01\x02", 2), 0);
    EXPECT_EQ(OB5_lastError(nullptr), OB5_E_DETACHED) << "no session left, so the thread keeps it";
    EXPECT_NE(std::string(OB5_lastErrorString(session)).find("detached"), std::string::npos);
    EXPECT_EQ(OB5_getItemSession(child), nullptr);
}

TEST(Ob5Items, VeryDeepTreesNeedNoStack)
{
    constexpr int kDepth = 100000;
    Store store;
    OB5_Item top = append(store.root(), kTidGroup);
    OB5_Item deepest = top;
    for (int i = 1; i < kDepth; ++i)
        deepest = append(deepest, kTidGroup);
    ASSERT_NE(deepest, nullptr);
    OB5_setUtf8(deepest, kVidName, "bottom");

    EXPECT_EQ(OB5_findUtf8(store.root(), kTidGroup, kVidName, "bottom"), deepest);
    int depth = 0;
    for (OB5_Item i = deepest; i != store.root(); i = OB5_getParent(i))
        ++depth;
    EXPECT_EQ(depth, kDepth);

    OB5_Item copy = OB5_copyItem(top, store.root());
    ASSERT_NE(copy, nullptr) << store.error();
    OB5_Item copiedBottom = OB5_findUtf8(copy, kTidGroup, kVidName, "bottom");
    ASSERT_NE(copiedBottom, nullptr);
    EXPECT_NE(copiedBottom, deepest);

    const int32_t bookmark = OB5_createBookmark(deepest);
    ASSERT_EQ(OB5_deleteItem(top), 0);
    EXPECT_EQ(OB5_isItemDetached(deepest), 1);
    EXPECT_EQ(OB5_getBookmark(store.session(), bookmark), nullptr);
    EXPECT_EQ(OB5_findUtf8(store.root(), kTidGroup, kVidName, "bottom"), copiedBottom);
    // The copy goes with the session at the end of the test.
}

TEST(Ob5Bookmarks, FollowMovesAndAreNeverReused)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item a = appendNamed(root, kTidGauge, "A");
    appendNamed(root, kTidGauge, "B");
    const int32_t first = OB5_createBookmark(a);
    ASSERT_NE(first, 0);

    ASSERT_EQ(OB5_moveItem(root, kTidGauge, 0, 1), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), a);
    ASSERT_EQ(OB5_changeTid(a, kTidScalar), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), a);

    ASSERT_EQ(OB5_removeBookmark(store.session(), first), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), first), nullptr);
    const int32_t second = OB5_createBookmark(a);
    const int32_t third = OB5_createBookmark(a);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(OB5_getBookmark(store.session(), third), a);

    ASSERT_EQ(OB5_deleteItem(a), 0);
    EXPECT_EQ(OB5_getBookmark(store.session(), second), nullptr);
    EXPECT_EQ(OB5_removeBookmark(store.session(), second), 0) << "the bookmark itself is still there";
    EXPECT_NE(OB5_removeBookmark(store.session(), second), 0);
    EXPECT_FALSE(store.error().empty());
}

TEST(Ob5Threads, ReadOnlyCallsRunConcurrently)
{
    Store store;
    OB5_Item root = store.root();
    constexpr int kGauges = 200;
    std::vector<OB5_Item> gauges;
    for (int i = 0; i < kGauges; ++i) {
        OB5_Item g = appendNamed(root, kTidGauge, ("gauge " + std::to_string(i)).c_str());
        const uint16_t id = static_cast<uint16_t>(i);
        OB5_setValue(g, kVidIdNum, &id, 2);
        gauges.push_back(g);
    }
    OB5_Item owner = append(root, kTidGroup);
    for (uint16_t rid = 1; rid <= 20; ++rid)
        ASSERT_EQ(OB5_createReference(owner, rid, kVidName, gauges[rid * 7]), 0);
    const int32_t bookmark = OB5_createBookmark(gauges[3]);
    // A change just before the readers start leaves the reference index to be rebuilt by
    // whichever reader comes first.
    OB5_setUtf8(gauges[0], kVidName, "gauge 0");

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const int i = (round * 13 + t * 31) % kGauges;
                if (OB5_getItem(root, kTidGauge, i) != gauges[static_cast<size_t>(i)])
                    ++wrong;
                int32_t index = -1;
                if (OB5_getTid(gauges[static_cast<size_t>(i)], &index) != kTidGauge || index != i)
                    ++wrong;
                const std::string name = "gauge " + std::to_string(i);
                if (OB5_findShallowUtf8(root, kTidGauge, kVidName, name.c_str()) != gauges[static_cast<size_t>(i)])
                    ++wrong;
                if (utf8(gauges[static_cast<size_t>(i)], kVidName) != name)
                    ++wrong;
                const uint16_t rid = static_cast<uint16_t>(round % 20 + 1);
                if (OB5_getReference(owner, rid) != gauges[rid * 7u])
                    ++wrong;
                if (OB5_getBookmark(store.session(), bookmark) != gauges[3])
                    ++wrong;
                if (OB5_getValuePtr(gauges[static_cast<size_t>(i)], kVidName) == nullptr)
                    ++wrong;
                if (OB5_getItem(root, kTidGauge, kGauges + t) != nullptr) // fails, and records its error
                    ++wrong;
                if (OB5_findAllReferences(gauges[7], nullptr, 0, 0) != 1)
                    ++wrong;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_OUT_OF_RANGE);
}
