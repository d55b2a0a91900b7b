#include "storage_children.h"

#include "storage_ids.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace storetest;

class ChildrenTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_CHANNEL);
};

// The children come whole and in order for counts around what one call takes, into a
// vector of any kept room and contents, and a bad parent leaves it empty rather than
// holding the last answer.
TEST_F(ChildrenTest, ChildrenFillAReusedVectorWholeAndInOrder)
{
    for (const int count : {0, 1, 31, 32, 33, 80}) {
        const OB5_Item parent = addChild(item, TID_OUTPUT);
        std::vector<OB5_Item> expected;
        for (int i = 0; i < count; ++i) {
            expected.push_back(addChild(parent, TID_GAUGE));
            addChild(parent, TID_GROUP);
        }
        for (const std::size_t room : {std::size_t{0}, std::size_t{3}, std::size_t{500}}) {
            SCOPED_TRACE(std::to_string(count) + " children, room " + std::to_string(room));
            std::vector<OB5_Item> out;
            out.reserve(room);
            out.assign(std::min<std::size_t>(room, 3), root());
            Obsidia5::getChildren(parent, TID_GAUGE, out);
            EXPECT_EQ(out, expected);
            Obsidia5::getChildren(parent, TID_LOG, out);
            EXPECT_TRUE(out.empty());
            Obsidia5::getChildren(parent, TID_GAUGE, out);
            EXPECT_EQ(out, expected);
            for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
                out.assign(2, root());
                Obsidia5::getChildren(bad, TID_GAUGE, out);
                EXPECT_TRUE(out.empty());
            }
        }
    }
}

// Counts for as many children as one call takes and more, each the count asked of that
// child, into a vector of any kept contents; a bad parent leaves it empty.
TEST_F(ChildrenTest, ChildCountsAreEachChildsCountInOrder)
{
    for (const int count : {0, 1, 31, 32, 33, 80}) {
        SCOPED_TRACE(std::to_string(count) + " children");
        const OB5_Item parent = addChild(item, TID_OUTPUT);
        std::vector<std::int32_t> expected;
        for (int i = 0; i < count; ++i) {
            const OB5_Item gauge = addChild(parent, TID_GAUGE);
            addChild(parent, TID_LOG);
            const int members = i % 4 == 3 ? i % 7 : 0;
            for (int m = 0; m < members; ++m)
                addChild(gauge, TID_GROUP);
            addChild(gauge, TID_LOG);
            expected.push_back(members);
        }
        std::vector<std::int32_t> out(5, -1);
        Obsidia5::getChildCounts(parent, TID_GAUGE, TID_GROUP, out);
        EXPECT_EQ(out, expected);
        for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
            out.assign(2, -1);
            Obsidia5::getChildCounts(bad, TID_GAUGE, TID_GROUP, out);
            EXPECT_TRUE(out.empty());
        }
    }
}
