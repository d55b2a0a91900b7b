/*
 * Checks the setters that write only when an item's value is absent or different, the readers that
 * fall back to a default, and erasing children through a running iterator. The setter cases form a
 * table: each row plants raw bytes, calls one setter, and compares both its answer and the bytes
 * left behind. The erase tests number their children by first position, so the numbers still tell
 * which ones remain after the others have moved up.
 */
#include "storage_items.h"

#include "storage_ids.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <vector>

using namespace storetest;

namespace {

// Copies the memory of the double as it stands, which keeps what a numeric comparison would hide,
// such as the sign of a zero or the bits of a NaN.
std::vector<std::uint8_t> bytesOf(double value)
{
    std::vector<std::uint8_t> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

// Names the setter a table row should call, since the setters take different parameter types.
enum class Writer
{
    Byte,
    Flag,
    U16,
    U32,
    Double,
};

// A double carries the argument for every setter. It holds each 32-bit integer exactly, so the
// casts below lose nothing for the values in the table.
bool write(Writer writer, OB5_Item item, std::uint16_t vid, double value)
{
    switch (writer) {
    case Writer::Byte:
        return Obsidia5::setByteIfChanged(item, vid, static_cast<std::uint8_t>(value));
    case Writer::Flag:
        return Obsidia5::setFlagIfChanged(item, vid, value != 0);
    case Writer::U16:
        return Obsidia5::setU16IfChanged(item, vid, static_cast<std::uint16_t>(value));
    case Writer::U32:
        return Obsidia5::setU32IfChanged(item, vid, static_cast<std::uint32_t>(value));
    case Writer::Double:
        return Obsidia5::setDoubleIfChanged(item, vid, value);
    }
    // Reached only with a value that is none of the enumerators.
    return false;
}

} // namespace

class ItemWritesTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_OUTPUT);
};

TEST_F(ItemWritesTest, WritesOnlyWhatIsAbsentOrDifferent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        Writer writer;
        std::uint16_t vid;
        // Written to the item as raw bytes, not through a setter, so a row can plant a value
        // narrower or wider than its declared width.
        std::vector<std::uint8_t> before;   // empty: absent
        double value;
        // Absent is not the same as zero: clearing a flag the item lacks still writes a 0 byte and
        // answers true.
        bool wrote;
        // The whole value, low byte first for the integers. For example, 6145 is 0x1801, stored as
        // 1, 24, 0, 0.
        std::vector<std::uint8_t> after;
    } cases[] = {
        {"byte absent", Writer::Byte, VID_PREDEFINED, {}, 1, true, {1}},
        {"byte equal", Writer::Byte, VID_PREDEFINED, {1}, 1, false, {1}},
        {"byte differs", Writer::Byte, VID_PREDEFINED, {0}, 7, true, {7}},
        {"flag set", Writer::Flag, VID_SIGNED, {0}, 1, true, {1}},
        {"flag equal", Writer::Flag, VID_SIGNED, {1}, 1, false, {1}},
        {"flag clear", Writer::Flag, VID_SIGNED, {}, 0, true, {0}},
        {"u16 differs", Writer::U16, VID_IDNUM, {0x34, 0x12}, 0x1235, true, {0x35, 0x12}},
        // Stored narrower than the width: not the value, so written at the full width.
        {"u16 narrower", Writer::U16, VID_IDNUM, {0x34}, 0x34, true, {0x34, 0}},
        // Stored wider: its first bytes are the value, and the stored bytes stay untouched.
        {"u16 wider", Writer::U16, VID_IDNUM, {0x34, 0x12, 0xAA, 0xBB}, 0x1234, false, {0x34, 0x12, 0xAA, 0xBB}},
        {"u32 equal", Writer::U32, VID_EXT_CAN_CODE, {1, 24, 0, 0}, 6145, false, {1, 24, 0, 0}},
        {"u32 absent", Writer::U32, VID_EXT_CAN_CODE, {}, 6145, true, {1, 24, 0, 0}},
        {"u32 narrower", Writer::U32, VID_EXT_CAN_CODE, {1, 24}, 6145, true, {1, 24, 0, 0}},
        {"double absent", Writer::Double, VID_MULTIPLIER, {}, 0.5, true, bytesOf(0.5)},
        // A double stored in four bytes is no double: written at the full width.
        {"double narrower", Writer::Double, VID_MULTIPLIER, {0, 0, 0, 0}, 0.0, true, bytesOf(0.0)},
        {"double equal", Writer::Double, VID_MULTIPLIER, bytesOf(0.5), 0.5, false, bytesOf(0.5)},
        {"double differs", Writer::Double, VID_MULTIPLIER, bytesOf(0.5), 0.25, true, bytesOf(0.25)},
        // Equal as numbers, different bytes: the stored zero stays.
        {"double signed zero", Writer::Double, VID_MULTIPLIER, bytesOf(-0.0), 0.0, false, bytesOf(-0.0)},
        // A NaN is equal to nothing, itself included.
        {"double NaN", Writer::Double, VID_MULTIPLIER, bytesOf(nan), nan, true, bytesOf(nan)},
        {"double NaN replaced", Writer::Double, VID_MULTIPLIER, bytesOf(nan), 2.0, true, bytesOf(2.0)},
    };
    for (const Case& c : cases) {
        // Rows share one item and reuse value ids, so the previous row's result has to go first.
        // The first row using an id deletes a value that is not there, which also has to answer
        // OK.
        ASSERT_EQ(OB5_deleteValue(item, c.vid), OB5_OK);
        if (!c.before.empty())
            setBytes(item, c.vid, c.before);
        EXPECT_EQ(write(c.writer, item, c.vid, c.value), c.wrote) << c.what;
        // Checked for rows that write nothing too: a setter that answered false but changed the
        // bytes would fail here.
        EXPECT_EQ(storedBytes(item, c.vid), c.after) << c.what;
    }
}

TEST_F(ItemWritesTest, NullAndDetachedItemsTakeNothing)
{
    for (OB5_Item bad : {OB5_Item{nullptr}, detachedItem(root())}) {
        // The cast in the failure message is needed because a scoped enum has no stream output of
        // its own.
        for (const Writer writer : {Writer::Byte, Writer::Flag, Writer::U16, Writer::U32, Writer::Double})
            EXPECT_FALSE(write(writer, bad, VID_IDNUM, 1)) << static_cast<int>(writer);
    }
}

TEST_F(ItemWritesTest, ReadersAnswerTheDefaultUnlessTheWidthWasRead)
{
    // Starts as true, so the check below proves that the reader sets it to false rather than
    // leaving it alone.
    bool found = true;
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 77u);
    EXPECT_FALSE(found);
    // Two bytes where four are needed: the value exists but cannot be read at its width, so the
    // default is answered and found stays false.
    setBytes(item, VID_EXT_CAN_CODE, {1, 2});
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 77u);
    EXPECT_FALSE(found);
    setNumber(item, VID_EXT_CAN_CODE, std::uint32_t{6145});
    EXPECT_EQ(Obsidia5::getU32Or(item, VID_EXT_CAN_CODE, 77, &found), 6145u);
    EXPECT_TRUE(found);
    // The found pointer may be left out when the caller does not need to tell a stored value from
    // the default.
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
    // Reads the numbers of the remaining children in their present order. A child without a number
    // would show up as 999, which no test assigns.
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
        // Covers two neighbours in a row and the last child. Erasing 1 moves 2 into its position,
        // so a step that advanced regardless would skip 2.
        if (number == 1 || number == 2 || number == 4) {
            walk.erase();
            // The handle can still be asked about its state after the erase, but it no longer
            // belongs to the tree.
            EXPECT_TRUE(OB5_isItemDetached(child));
        }
    }
    EXPECT_EQ(visited, (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(left(), (std::vector<std::uint16_t>{0, 3}));
    // The count follows the erasures: five at the start, less three.
    EXPECT_EQ(walk.count(), 2);
}

TEST_F(ItemEraseTest, TheFollowingChildBecomesCurrent)
{
    const std::vector<OB5_Item> made = children(3);
    Obsidia5::ItemIterator walk(item, TID_GAUGE);
    walk.next();
    walk.next();
    // The second child is current and the index is 2. Erasing it moves the third child to position
    // 1, so the index drops to 1 and the count to 2.
    walk.erase();
    EXPECT_EQ(walk.current(), made[2]);
    EXPECT_EQ(walk.index(), 1);
    EXPECT_EQ(walk.count(), 2);
    // The child that became current by the erase is returned once more by the next step. A loop
    // that only calls next therefore still sees it.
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
    // No child is current yet, so the call must change neither the index nor the item.
    walk.erase();   // before the first step
    EXPECT_EQ(walk.index(), -1);
    while (walk.next()) {
    }
    // The walk has run out and current is null again; the last child visited must not be erased by
    // mistake.
    walk.erase();   // after the end
    EXPECT_EQ(walk.count(), 2);
    EXPECT_EQ(left(), (std::vector<std::uint16_t>{0, 1}));

    // The item has no children of this type, so the iterator starts with a count of 0, and erasing
    // must not push it below that.
    Obsidia5::ItemIterator empty(item, TID_SCALAR);
    empty.erase();
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.next(), nullptr);
}
