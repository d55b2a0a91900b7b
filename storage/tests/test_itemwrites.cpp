#include "storage_items.h"

#include "storage_ids.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using namespace storetest;

namespace {

std::vector<std::uint8_t> bytesOf(double value)
{
    std::vector<std::uint8_t> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

} // namespace

class ItemWritesTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_OUTPUT);
};

TEST_F(ItemWritesTest, WritesOnlyWhatIsAbsentOrDifferent)
{
    using Write = std::function<bool(OB5_Item)>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::uint16_t vid;
        std::vector<std::uint8_t> before;   // empty: absent
        Write write;
        bool wrote;
        std::vector<std::uint8_t> after;
    } cases[] = {
        {"byte absent", VID_PREDEFINED, {}, [](OB5_Item i) { return Obsidia5::setByteIfChanged(i, VID_PREDEFINED, 1); }, true, {1}},
        {"byte equal", VID_PREDEFINED, {1}, [](OB5_Item i) { return Obsidia5::setByteIfChanged(i, VID_PREDEFINED, 1); }, false, {1}},
        {"byte differs", VID_PREDEFINED, {0}, [](OB5_Item i) { return Obsidia5::setByteIfChanged(i, VID_PREDEFINED, 7); }, true, {7}},
        {"flag set", VID_SIGNED, {0}, [](OB5_Item i) { return Obsidia5::setFlagIfChanged(i, VID_SIGNED, true); }, true, {1}},
        {"flag equal", VID_SIGNED, {1}, [](OB5_Item i) { return Obsidia5::setFlagIfChanged(i, VID_SIGNED, true); }, false, {1}},
        {"flag clear", VID_SIGNED, {}, [](OB5_Item i) { return Obsidia5::setFlagIfChanged(i, VID_SIGNED, false); }, true, {0}},
        {"u16 differs", VID_IDNUM, {0x34, 0x12}, [](OB5_Item i) { return Obsidia5::setU16IfChanged(i, VID_IDNUM, 0x1235); }, true, {0x35, 0x12}},
        // Stored narrower than the width: not the value, so written at the full width.
        {"u16 narrower", VID_IDNUM, {0x34}, [](OB5_Item i) { return Obsidia5::setU16IfChanged(i, VID_IDNUM, 0x34); }, true, {0x34, 0}},
        // Stored wider: its first bytes are the value, and the stored bytes stay untouched.
        {"u16 wider", VID_IDNUM, {0x34, 0x12, 0xAA, 0xBB}, [](OB5_Item i) { return Obsidia5::setU16IfChanged(i, VID_IDNUM, 0x1234); }, false, {0x34, 0x12, 0xAA, 0xBB}},
        {"u32 equal", VID_EXT_CAN_CODE, {1, 24, 0, 0}, [](OB5_Item i) { return Obsidia5::setU32IfChanged(i, VID_EXT_CAN_CODE, 6145); }, false, {1, 24, 0, 0}},
        {"u32 absent", VID_EXT_CAN_CODE, {}, [](OB5_Item i) { return Obsidia5::setU32IfChanged(i, VID_EXT_CAN_CODE, 6145); }, true, {1, 24, 0, 0}},
        {"double equal", VID_MULTIPLIER, bytesOf(0.5), [](OB5_Item i) { return Obsidia5::setDoubleIfChanged(i, VID_MULTIPLIER, 0.5); }, false, bytesOf(0.5)},
        {"double differs", VID_MULTIPLIER, bytesOf(0.5), [](OB5_Item i) { return Obsidia5::setDoubleIfChanged(i, VID_MULTIPLIER, 0.25); }, true, bytesOf(0.25)},
        // Equal as numbers, different bytes: the stored zero stays.
        {"double signed zero", VID_MULTIPLIER, bytesOf(-0.0), [](OB5_Item i) { return Obsidia5::setDoubleIfChanged(i, VID_MULTIPLIER, 0.0); }, false, bytesOf(-0.0)},
        // A NaN is equal to nothing, itself included.
        {"double NaN", VID_MULTIPLIER, bytesOf(nan), [nan](OB5_Item i) { return Obsidia5::setDoubleIfChanged(i, VID_MULTIPLIER, nan); }, true, bytesOf(nan)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(OB5_deleteValue(item, c.vid), OB5_OK);
        if (!c.before.empty())
            setBytes(item, c.vid, c.before);
        EXPECT_EQ(c.write(item), c.wrote) << c.what;
        EXPECT_EQ(storedBytes(item, c.vid), c.after) << c.what;
    }
}

TEST_F(ItemWritesTest, NullAndDetachedItemsTakeNothing)
{
    for (OB5_Item bad : {OB5_Item{nullptr}, detachedItem(root())}) {
        EXPECT_FALSE(Obsidia5::setByteIfChanged(bad, VID_PREDEFINED, 1));
        EXPECT_FALSE(Obsidia5::setFlagIfChanged(bad, VID_SIGNED, true));
        EXPECT_FALSE(Obsidia5::setU16IfChanged(bad, VID_IDNUM, 1));
        EXPECT_FALSE(Obsidia5::setU32IfChanged(bad, VID_EXT_CAN_CODE, 1));
        EXPECT_FALSE(Obsidia5::setDoubleIfChanged(bad, VID_MULTIPLIER, 1.0));
    }
}

TEST_F(ItemWritesTest, ReadersAnswerTheDefaultUnlessTheWidthWasRead)
{
    bool found = true;
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 77u);
    EXPECT_FALSE(found);
    setBytes(item, VID_EXT_CAN_CODE, {1, 2});
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 77u);
    EXPECT_FALSE(found);
    setNumber(item, VID_EXT_CAN_CODE, std::uint32_t{6145});
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 6145u);
    EXPECT_TRUE(found);
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77), 6145u);

    EXPECT_EQ(Obsidia5::getU16Or(item, VID_IDNUM, 9), 9);
    setBytes(item, VID_IDNUM, {5});
    EXPECT_EQ(Obsidia5::getU16Or(item, VID_IDNUM, 9), 9);
    setNumber(item, VID_IDNUM, std::uint16_t{300});
    EXPECT_EQ(Obsidia5::getU16Or(item, VID_IDNUM, 9), 300);
    EXPECT_EQ(Obsidia5::getU16Or(nullptr, VID_IDNUM, 9), 9);
}

class ItemEraseTest : public StoreTest
{
protected:
    // Children named by their first position.
    std::vector<OB5_Item> children(int count)
    {
        std::vector<OB5_Item> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(addChild(item, TID_GAUGE));
            setNumber(made.back(), VID_IDNUM, static_cast<std::uint16_t>(i));
        }
        return made;
    }
    std::vector<std::uint16_t> left() const
    {
        std::vector<std::uint16_t> numbers;
        for (std::int32_t i = 0; i < OB5_getItemCount(item, TID_GAUGE); ++i)
            numbers.push_back(Obsidia5::getU16Or(OB5_getItem(item, TID_GAUGE, i), VID_IDNUM, 999));
        return numbers;
    }

    OB5_Item item = addChild(root(), TID_GROUP);
};

TEST_F(ItemEraseTest, ErasingInAWalkVisitsEveryOtherChildOnce)
{
    const std::vector<OB5_Item> made = children(5);
    Obsidia5::ItemIterator walk(item, TID_GAUGE);
    std::vector<std::uint16_t> visited;
    while (OB5_Item child = walk.next()) {
        const std::uint16_t number = Obsidia5::getU16Or(child, VID_IDNUM, 999);
        visited.push_back(number);
        if (number == 1 || number == 2 || number == 4) {
            walk.erase();
            EXPECT_TRUE(OB5_isItemDetached(child));
        }
    }
    EXPECT_EQ(visited, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(left(), (std::vector<std::uint16_t>{0, 3}));
    EXPECT_EQ(walk.count(), 2);
}

TEST_F(ItemEraseTest, TheFollowingChildBecomesCurrent)
{
    const std::vector<OB5_Item> made = children(3);
    Obsidia5::ItemIterator walk(item, TID_GAUGE);
    walk.next();
    walk.next();
    walk.erase();
    EXPECT_EQ(walk.current(), made[2]);
    EXPECT_EQ(walk.index(), 1);
    EXPECT_EQ(walk.count(), 2);
    EXPECT_EQ(walk.next(), made[2]);
    // The last child erased: nothing follows it.
    walk.erase();
    EXPECT_EQ(walk.current(), nullptr);
    EXPECT_EQ(walk.count(), 1);
    EXPECT_EQ(walk.next(), nullptr);
    EXPECT_EQ(left(), (std::vector<std::uint16_t>{0}));
}

TEST_F(ItemEraseTest, NothingIsErasedWithoutACurrentChild)
{
    children(2);
    Obsidia5::ItemIterator walk(item, TID_GAUGE);
    walk.erase();   // before the first step
    EXPECT_EQ(walk.index(), -1);
    while (walk.next()) {
    }
    walk.erase();   // after the end
    EXPECT_EQ(walk.count(), 2);
    EXPECT_EQ(left(), (std::vector<std::uint16_t>{0, 1}));

    Obsidia5::ItemIterator empty(item, TID_SCALAR);
    empty.erase();
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.next(), nullptr);
}
