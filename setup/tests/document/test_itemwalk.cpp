/*
 * Runs SetupItemWalk over small trees and over one very deep chain, and compares the items its
 * callback receives with the expected ones. Type and value filters decide what is reported, not
 * what is entered, while the depth limit decides how far down the walk goes. The start item has
 * depth 0 and is reported like any other if it matches.
 */
#include "support/test_setupfixture.h"

#include "document/setup_itemwalk.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

class SetupItemWalkTest : public SetupModelTest
{
protected:
    // Records raw pointers in the order of the callbacks, so that order can be compared as well.
    // Zero for tid or vid switches that filter off.
    std::vector<SetupItem*> walk(const kelm::RCPtr<SetupItem>& start, std::uint16_t tid, std::uint16_t vid,
                                 std::uint16_t limit = SetupItemWalk::NoDepthLimit)
    {
        std::vector<SetupItem*> seen;
        SetupItemWalk(start, tid, vid, limit).run([&](const kelm::RCPtr<SetupItem>& item) { seen.push_back(item.get()); });
        return seen;
    }
};

TEST_F(SetupItemWalkTest, UnfilteredWalkReportsEveryItemOnceParentsFirst)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    kelm::RCPtr<SetupItemImpl> nested = a->implChildAt(TID_GROUP, 1)->appendChild(TID_GAUGE);

    EXPECT_THAT(walk(setupItem(), 0, 0),
                ElementsAre(setupItem().get(), a.get(), a->implChildAt(TID_GROUP, 0).get(),
                            a->implChildAt(TID_GROUP, 1).get(), nested.get(), a->implChildAt(TID_GROUP, 2).get(),
                            b.get()));
    // Limit 0 leaves the start item alone; limit 1 adds the two channels but not the groups inside
    // the first.
    EXPECT_THAT(walk(setupItem(), 0, 0, 0), ElementsAre(setupItem().get()));
    EXPECT_THAT(walk(setupItem(), 0, 0, 1), ElementsAre(setupItem().get(), a.get(), b.get()));
    // Gauges nested below non-matching items are found.
    EXPECT_THAT(walk(model().rootItem(), TID_GAUGE, 0), ElementsAre(a.get(), nested.get(), b.get()));
}

TEST_F(SetupItemWalkTest, ItemsWithoutTheValueAreSkippedButEntered)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    // The channel between the two tagged items has no such value itself, so the group is found
    // only if the walk passes through it.
    a->implChildAt(TID_GROUP, 2)->setString(VID_TAGS, L"t");
    setupItem()->setString(VID_TAGS, L"t");
    a->setUtf8(VID_NAME, "");
    a->deleteValue(VID_NAME);
    EXPECT_THAT(walk(setupItem(), 0, VID_TAGS), ElementsAre(setupItem().get(), a->implChildAt(TID_GROUP, 2).get()));
}

TEST_F(SetupItemWalkTest, DetachedStartReportsNothing)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    a->removeFromParent();
    EXPECT_TRUE(walk(a, 0, 0).empty());
}

TEST_F(SetupItemWalkTest, CallbackRemovingItemsDoesNotDerailTheWalk)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    a->implChildAt(TID_GROUP, 0)->appendChild(TID_GROUP);
    std::vector<SetupItem*> seen;
    SetupItemWalk(setupItem(), TID_GROUP, 0).run([&](const kelm::RCPtr<SetupItem>& item) {
        seen.push_back(item.get());
        // Drops the reported item (and what is below it) from the tree.
        item->removeFromParent();
    });
    // Each group's size was read once: removing shifts the later items down, so the walk
    // meets fewer of them, but every one it reports was attached at the time.
    EXPECT_FALSE(seen.empty());
    EXPECT_LT(a->childCount(TID_GROUP), 3);
}

TEST(SetupItemWalkDepthTest, DepthLimitAndDepthOfADeepChain)
{
    // More levels than a 16-bit depth can count: the setup item and 70000 groups make 70001 items,
    // of which the last 4465 lie too deep to be reported.
    constexpr int Depth = 70000;
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    OB5_Item item = setuptest::addChild(OB5_getRoot(storage->session().handle()), 23);
    for (int i = 0; i < Depth; ++i)
        item = setuptest::addChild(item, TID_GROUP);
    SetupModel model(std::move(storage));

    std::size_t reported = 0;
    std::uint16_t deepest = 0;
    // Kept in a variable because the callback asks the running walk for its depth.
    SetupItemWalk walk(model.setupItem(), 0, 0);
    walk.run([&](const kelm::RCPtr<SetupItem>&) {
        ++reported;
        deepest = std::max(deepest, walk.depth());
    });
    // Depths 0 to 65535: children are entered only while the depth is below the limit.
    EXPECT_EQ(reported, 65536u);
    EXPECT_EQ(deepest, 65535);

    reported = 0;
    // Limit 2 covers depths 0, 1 and 2, one item each in a chain.
    SetupItemWalk(model.setupItem(), 0, 0, 2).run([&](const kelm::RCPtr<SetupItem>&) { ++reported; });
    EXPECT_EQ(reported, 3u);
}
