/*
 * Checks that session wrappers share one engine session by counting its references, that
 * LegacySession keeps a current item beside the handle, and that item paths can be turned into
 * item handles and back. The tests look at the engine directly through OB5_ calls, so a wrapper
 * that merely reports success does not pass. Path tests build a tree under the fixture's root, ask
 * pathOfItem for the steps and feed them to resolvePath, which must land on the same item. The
 * pool tests need no session, because ItemPathPool works on path values alone.
 */
#include "storage_session.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <string>

using Obsidia5::ItemPath;
using Obsidia5::ItemPathPool;
using Obsidia5::LegacySession;
using Obsidia5::Session;
using namespace storetest;

namespace {

// The engine's count after one more reference, taken back at once.
std::int32_t referenceCount(OB5_Session handle)
{
    // OB5_addRefCount gives the count after the increase, so with one holder it returns 2 and the
    // result is 1. The release that follows must stay paired with it, or each call would leave a
    // reference behind and later counts would be off.
    const std::int32_t count = OB5_addRefCount(handle) - 1;
    OB5_remRefCount(handle);
    return count;
}

Obsidia5::StorageLocation fileLocation(const std::wstring& path)
{
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    // The location holds a bare pointer into the string, so path must outlive it. Callers pass a
    // named string that lives until their open call has returned.
    location.pointer = path.c_str();
    return location;
}

} // namespace

TEST(Session, CopiesShareTheEngineSessionWithOwnReferences)
{
    // Held by pointer so that the original can be destroyed while its copy lives on.
    auto original = std::make_unique<Session>();
    OB5_Session handle = original->handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(referenceCount(handle), 1);

    Session copy(*original);
    EXPECT_EQ(copy.handle(), handle);
    EXPECT_EQ(referenceCount(handle), 2);

    original.reset();
    EXPECT_EQ(referenceCount(handle), 1);
    EXPECT_NE(OB5_getRoot(copy.handle()), nullptr);

    Session other;
    // Kept separately, because other no longer gives access to this handle after the assignment.
    OB5_Session otherHandle = other.handle();
    other = copy;   // drops the other session's only reference
    EXPECT_EQ(other.handle(), handle);
    EXPECT_EQ(referenceCount(handle), 2);
    // A null root is the sign that the engine session ended with its last reference.
    EXPECT_EQ(OB5_getRoot(otherHandle), nullptr);

    // Self-assignment must be neutral: the count stays at 2, one for copy and one for other.
    other = other;
    EXPECT_EQ(other.handle(), handle);
    EXPECT_EQ(referenceCount(handle), 2);
}

TEST(Session, CloseResetAndSaveOpenRoundTrip)
{
    testsupport::TempDir dir;
    const std::wstring path = (dir / "store.ob5").wstring();

    Session session;
    OB5_Item item = addChild(OB5_getRoot(session.handle()), TID_SETUP);
    ASSERT_EQ(OB5_setUtf8(item, VID_NAME, "setup"), OB5_OK);
    EXPECT_EQ(session.saveToFile(path), OB5_OK);

    // The old handle is kept to show that reset moves to another engine session instead of
    // emptying this one.
    OB5_Session first = session.handle();
    session.reset();
    EXPECT_NE(session.handle(), first);
    EXPECT_EQ(OB5_getItemCount(OB5_getRoot(session.handle()), TID_SETUP), 0);

    EXPECT_EQ(session.open(fileLocation(path)), OB5_OK);
    OB5_Item reopened = OB5_getItem(OB5_getRoot(session.handle()), TID_SETUP, 0);
    EXPECT_EQ(Obsidia5::getUtf8(reopened, VID_NAME), "setup");

    session.close();
    EXPECT_EQ(session.handle(), nullptr);
    session.close();   // twice is harmless
}

TEST(Session, SaveFailureReportsTheEngineStatusAndText)
{
    testsupport::TempDir dir;
    Session session;
    // The directory "missing" is never created, so the file cannot be made and the engine's own
    // status must come through.
    EXPECT_EQ(session.saveToFile((dir / "missing" / "store.ob5").wstring()), OB5_E_FILE);
    EXPECT_STRNE(session.lastErrorString(), "");
}

TEST(LegacySession, OpenOfAMissingFileLeavesCurrentAtTheNewEmptyRoot)
{
    testsupport::TempDir dir;
    LegacySession session;
    // Puts current below the root and gives the session content, so that a stale current or a
    // left-over item would show after the failed open.
    ASSERT_TRUE(session.appendRootItem(TID_SETUP));
    OB5_Session before = session.handle();

    const std::wstring path = (dir / "absent.ob5").wstring();
    EXPECT_EQ(session.open(fileLocation(path)), OB5_E_FILE);
    // Even a failed open has replaced the session by then, so item handles taken before the call
    // no longer belong to it.
    EXPECT_NE(session.handle(), before);
    EXPECT_EQ(session.current(), OB5_getRoot(session.handle()));
    EXPECT_NE(session.current(), nullptr);
    EXPECT_TRUE(Obsidia5::getTypeList(session.current()).empty());
    EXPECT_STRNE(session.lastErrorString(), "");
}

TEST(LegacySession, CurrentFollowsCloseResetAndNavigation)
{
    LegacySession session;
    OB5_Item root = OB5_getRoot(session.handle());
    EXPECT_EQ(session.current(), root);

    // No child of the type: false, current stays.
    EXPECT_FALSE(session.enterLastChild(TID_GAUGE));
    EXPECT_EQ(session.current(), root);

    // The new item goes below current, not below the root, and becomes current itself: the first
    // call makes a child of the root, the second a child of that page.
    ASSERT_TRUE(session.appendRootItem(TID_SCREEN_PAGES));
    OB5_Item page = session.current();
    EXPECT_EQ(OB5_getParent(page), root);
    ASSERT_TRUE(session.appendRootItem(TID_GAUGE));
    EXPECT_EQ(OB5_getParent(session.current()), page);

    // The engine refuses type id 0: false, current stays.
    OB5_Item gauge = session.current();
    EXPECT_FALSE(session.appendRootItem(0));
    EXPECT_EQ(session.current(), gauge);

    // The page already holds the gauge appended above, so these two make three and enterLastChild
    // must pick the third.
    addChild(page, TID_GAUGE);
    OB5_Item last = addChild(page, TID_GAUGE);
    session.setCurrent(page);
    EXPECT_TRUE(session.enterLastChild(TID_GAUGE));
    EXPECT_EQ(session.current(), last);

    // After close there is no item to act on, so current is null and both calls return false.
    session.close();
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_FALSE(session.appendRootItem(TID_GAUGE));
    EXPECT_FALSE(session.enterLastChild(TID_GAUGE));

    // reset works on a closed session too: it starts a new one and puts current at its root.
    session.reset();
    EXPECT_NE(session.current(), nullptr);
    EXPECT_EQ(session.current(), OB5_getRoot(session.handle()));
}

TEST(LegacySession, TypedValuesActOnCurrent)
{
    LegacySession session;
    ASSERT_TRUE(session.appendRootItem(TID_CHANNEL));
    // 513 is 0x0201, so both bytes count: a value cut to one byte would read back as 1.
    EXPECT_TRUE(session.insertValueT(VID_COUNT, std::uint16_t{513}));
    std::uint16_t count = 0;
    EXPECT_TRUE(session.getValueTP(VID_COUNT, count));
    EXPECT_EQ(count, 513);
    EXPECT_EQ(OB5_getValueSize(session.current(), VID_COUNT), 2u);
    // The root has no such value, which shows that insertValueT wrote to current.
    EXPECT_EQ(OB5_getValueSize(OB5_getRoot(session.handle()), VID_COUNT), 0u);
}

TEST(LegacySession, CopiesHoldTheirOwnReferenceAndCurrent)
{
    auto original = std::make_unique<LegacySession>();
    ASSERT_TRUE(original->appendRootItem(TID_CHANNEL));
    OB5_Session handle = original->handle();
    OB5_Item channel = original->current();

    LegacySession copy(*original);
    EXPECT_EQ(copy.handle(), handle);
    EXPECT_EQ(copy.current(), channel);
    EXPECT_EQ(referenceCount(handle), 2);

    // Closing one holder must not take the other's reference.
    original->close();
    EXPECT_EQ(referenceCount(handle), 1);
    // The original is closed already, so destroying it must not release a second time. The copy
    // then still has a live session to write to.
    original.reset();
    EXPECT_TRUE(copy.insertValueT(VID_COUNT, std::uint16_t{9}));
    // A 16-bit 9 is stored low byte first, hence 9, 0.
    EXPECT_EQ(storedBytes(channel, VID_COUNT), (std::vector<std::uint8_t>{9, 0}));

    LegacySession assigned;
    OB5_Session droppedHandle = assigned.handle();
    // Takes over handle and current together and releases the session that assigned held before.
    assigned = copy;
    EXPECT_EQ(assigned.handle(), handle);
    EXPECT_EQ(assigned.current(), channel);
    EXPECT_EQ(referenceCount(handle), 2);
    EXPECT_EQ(OB5_getRoot(droppedHandle), nullptr);

    // Self-assignment keeps the handle, its one reference and current.
    assigned = assigned;
    EXPECT_EQ(assigned.handle(), handle);
    EXPECT_EQ(assigned.current(), channel);
    EXPECT_EQ(referenceCount(handle), 2);
}

// Adds nothing to StoreTest; it only gives the path tests a suite of their own.
class ItemPathTest : public StoreTest
{
};

TEST_F(ItemPathTest, PathsRoundTripThroughResolve)
{
    // Filled in advance to prove that pathOfItem clears the vector: the root's own path is empty.
    ItemPath path{{1, 1}};
    EXPECT_TRUE(Obsidia5::pathOfItem(root(), path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(Obsidia5::resolvePath(root(), path), root());

    OB5_Item pages = addChild(root(), TID_SCREEN_PAGES);
    addChild(pages, TID_GAUGE);
    addChild(pages, TID_GROUP);
    // An index counts siblings of the same type only. This is the third child but the second
    // gauge, so its step is {TID_GAUGE, 1}.
    OB5_Item gauge = addChild(pages, TID_GAUGE);
    OB5_Item group = addChild(gauge, TID_GROUP);

    ASSERT_TRUE(Obsidia5::pathOfItem(group, path));
    const ItemPath want{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 1}, {TID_GROUP, 0}};
    EXPECT_EQ(path, want);
    EXPECT_EQ(Obsidia5::resolvePath(root(), path), group);
}

TEST_F(ItemPathTest, StepsThatNoLongerExistResolveToNull)
{
    OB5_Item pages = addChild(root(), TID_SCREEN_PAGES);
    addChild(pages, TID_GAUGE);
    addChild(pages, TID_GAUGE);

    // The page has two gauges, so only indexes 0 and 1 resolve. One step that finds nothing makes
    // the whole result null, however good the steps before it are.
    struct Case
    {
        ItemPath path;
        bool found;
    } cases[] = {
        {{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 1}}, true},
        {{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 2}}, false},   // index at the count
        {{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, -1}}, false},
        {{{TID_SCREEN_PAGES, 1}}, false},
        {{{TID_SCREEN_PAGES, 0}, {TID_GROUP, 0}}, false},
        {{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 0}, {TID_GROUP, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Obsidia5::resolvePath(root(), c.path) != nullptr, c.found) << c.path.size();
    // The same path resolves under the real root, so the null comes from the missing start item.
    EXPECT_EQ(Obsidia5::resolvePath(nullptr, cases[0].path), nullptr);

    LegacySession session;
    EXPECT_EQ(session.resolvePath({}), OB5_getRoot(session.handle()));
    EXPECT_EQ(session.resolvePath({{TID_GAUGE, 0}}), nullptr);
}

TEST_F(ItemPathTest, NullAndDetachedItemsHaveNoPath)
{
    // An empty path would name the root: an undo command must not act there instead.
    ItemPath path{{1, 1}};
    EXPECT_FALSE(Obsidia5::pathOfItem(nullptr, path));
    EXPECT_TRUE(path.empty());

    OB5_Item gone = detachedItem(root());
    // Filled again, because the call above emptied it.
    path = {{1, 1}};
    EXPECT_FALSE(Obsidia5::pathOfItem(gone, path));
    EXPECT_TRUE(path.empty());
}

TEST_F(ItemPathTest, PathsFollowMovesAndDieWithTheirAncestors)
{
    OB5_Item pages = addChild(root(), TID_SCREEN_PAGES);
    OB5_Item first = addChild(pages, TID_GAUGE);
    OB5_Item second = addChild(pages, TID_GAUGE);
    OB5_Item leaf = addChild(second, TID_GROUP);

    ItemPath path;
    // Moves the gauge at index 1 to index 0. The leaf keeps its handle, but its path now leads
    // through gauge 0.
    ASSERT_EQ(OB5_moveItem(pages, TID_GAUGE, 1, 0), OB5_OK);
    ASSERT_TRUE(Obsidia5::pathOfItem(leaf, path));
    EXPECT_EQ(path, (ItemPath{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 0}, {TID_GROUP, 0}}));
    EXPECT_EQ(Obsidia5::resolvePath(root(), path), leaf);

    // A new type id makes the item the last child of that type.
    addChild(pages, TID_LOG);
    ASSERT_EQ(OB5_changeTid(first, TID_LOG), OB5_OK);
    ASSERT_TRUE(Obsidia5::pathOfItem(first, path));
    // Index 1, because the log item added just before holds index 0.
    EXPECT_EQ(path, (ItemPath{{TID_SCREEN_PAGES, 0}, {TID_LOG, 1}}));
    EXPECT_EQ(Obsidia5::resolvePath(root(), path), first);

    // An item whose ancestor was deleted has no path, even though it was not deleted itself.
    ASSERT_TRUE(Obsidia5::pathOfItem(leaf, path));
    // The path leads through gauge 0, which is second. As first has become a log item, no gauge is
    // left after the deletion and the old path finds nothing.
    const ItemPath before = path;
    ASSERT_EQ(OB5_deleteItem(second), OB5_OK);
    path = {{1, 1}};
    EXPECT_FALSE(Obsidia5::pathOfItem(leaf, path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(Obsidia5::resolvePath(root(), before), nullptr);
}

TEST(ItemPathPool, EqualPathsShareOneObject)
{
    ItemPathPool pool;
    const ItemPath first{{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 3}};
    // Built step by step as a separate object, so only a comparison by content can find the shared
    // one.
    ItemPath second;
    second.push_back({TID_SCREEN_PAGES, 0});
    second.push_back({TID_GAUGE, 3});

    const auto a = pool.intern(first);
    const auto b = pool.intern(second);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(*a, first);

    // One path differs in an index, the next only in the order of its steps; both need objects of
    // their own.
    const auto other = pool.intern({{TID_SCREEN_PAGES, 0}, {TID_GAUGE, 4}});
    const auto swapped = pool.intern({{TID_GAUGE, 3}, {TID_SCREEN_PAGES, 0}});
    const auto empty = pool.intern({});
    EXPECT_NE(other.get(), a.get());
    EXPECT_NE(swapped.get(), a.get());
    EXPECT_TRUE(empty->empty());
    // Five calls but four distinct paths, since first and second count once.
    EXPECT_EQ(pool.size(), 4u);
}

TEST(ItemPathPool, HashFeedsEachStepLittleEndianWithChainedSeeds)
{
    // The first step's bytes all differ, so a swapped byte order changes the result. The index -1
    // must go in as four 0xFF bytes.
    const ItemPath path{{0x0102, 0x03040506}, {0x00FF, -1}};
    const unsigned char step1Type[] = {0x02, 0x01};
    const unsigned char step1Index[] = {0x06, 0x05, 0x04, 0x03};
    const unsigned char step2Type[] = {0xFF, 0x00};
    const unsigned char step2Index[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Seed 0 starts the chain, and each result is the seed of the next call: two bytes of type,
    // then four of index, step by step.
    XXH32_hash_t want = XXH32(step1Type, 2, 0);
    want = XXH32(step1Index, 4, want);
    want = XXH32(step2Type, 2, want);
    want = XXH32(step2Index, 4, want);
    EXPECT_EQ(ItemPathPool::hash(path), want);
    // Without steps nothing is hashed and the starting seed is the result.
    EXPECT_EQ(ItemPathPool::hash({}), 0u);
}
