// The children of an item as one list: group by group in type id order, each group in index
// order, one level deep, in a vector of the caller's own.
#include "support/test_setupfixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using setuptest::nameOf;

namespace {

std::vector<std::string> namesOf(const std::vector<kelm::RCPtr<SetupItem>>& items)
{
    std::vector<std::string> names;
    for (const kelm::RCPtr<SetupItem>& item : items)
        names.push_back(item ? nameOf(*item) : std::string("(null)"));
    return names;
}

} // namespace

TEST_F(SetupModelTest, ChildItemsComeGroupByGroupInTypeIdOrder)
{
    kelm::RCPtr<SetupItemImpl> b = channel(1);
    // Appended out of type id order, with one group growing after another was made.
    b->appendChild(300)->setUtf8(VID_NAME, "300 first");
    b->appendChild(120)->setUtf8(VID_NAME, "120 first");
    b->appendChild(200)->setUtf8(VID_NAME, "200 only");
    b->appendChild(120)->setUtf8(VID_NAME, "120 second");
    b->appendChild(300)->setUtf8(VID_NAME, "300 second");
    ASSERT_TRUE(b->childAt(300, 1)->moveToIndex(0));

    const std::vector<kelm::RCPtr<SetupItem>> children = b->childItems();
    EXPECT_THAT(namesOf(children),
                ElementsAre("120 first", "120 second", "200 only", "300 second", "300 first"));
    // The nodes themselves, not copies.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0].get(), b->childAt(120, 0).get());
    EXPECT_EQ(children[4].get(), b->childAt(300, 1).get());
}

TEST_F(SetupModelTest, ChildItemsAreOneLevelDeep)
{
    // The setup item holds two gauges; the first gauge's own three groups stay out.
    EXPECT_THAT(namesOf(setupItem()->childItems()), ElementsAre("A", "B"));
    EXPECT_EQ(channel(0)->childItems().size(), 3u);
    EXPECT_TRUE(channel(1)->childItems().empty());
    EXPECT_TRUE(channel(0)->implChildAt(TID_GROUP, 0)->childItems().empty());
}

TEST_F(SetupModelTest, ChildItemsAreASnapshotOfTheirCall)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    std::vector<kelm::RCPtr<SetupItem>> before = a->childItems();
    ASSERT_EQ(before.size(), 3u);
    kelm::RCPtr<SetupItem> removed = before[1];
    a->removeChild(TID_GROUP, 1);

    // The earlier list keeps what it held; a new call sees the change.
    EXPECT_EQ(before[1].get(), removed.get());
    EXPECT_FALSE(removed->isAttached());
    const std::vector<kelm::RCPtr<SetupItem>> after = a->childItems();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].get(), before[0].get());
    EXPECT_EQ(after[1].get(), before[2].get());

    before.clear();
    EXPECT_EQ(a->childItems().size(), 2u) << "the caller's vector is its own";
}
