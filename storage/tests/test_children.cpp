#include "storage_children.h"

#include "storage_ids.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace storetest;

class ChildrenTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_CHANNEL);
};

// The children come whole and in order whatever room the reused vector kept, and a bad
// parent leaves it empty rather than holding the last answer.
TEST_F(ChildrenTest, ChildrenFillAReusedVectorOfAnyRoom)
{
    std::vector<OB5_Item> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back(addChild(item, TID_GAUGE));
        addChild(item, TID_GROUP);
    }
    for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{39}, std::size_t{40}, std::size_t{41},
                                   std::size_t{500}}) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::vector<OB5_Item> out;
        out.reserve(room);
        out.assign(std::min<std::size_t>(room, 3), root());
        Obsidia5::getChildren(item, TID_GAUGE, out);
        EXPECT_EQ(out, expected);
        Obsidia5::getChildren(item, TID_LOG, out);
        EXPECT_TRUE(out.empty());
        Obsidia5::getChildren(item, TID_GAUGE, out);
        EXPECT_EQ(out, expected);
        for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
            Obsidia5::getChildren(item, TID_GAUGE, out);
            Obsidia5::getChildren(bad, TID_GAUGE, out);
            EXPECT_TRUE(out.empty());
        }
    }
}
