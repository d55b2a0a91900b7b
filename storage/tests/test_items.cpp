/*
 * Covers the helpers that read texts, bytes and numbers from an item, walk its children and
 * compare whole trees. Tests plant data through the engine's own functions and read it back
 * through the helpers. Output variables start with recognizable stale content, which shows whether
 * a failed read clears them or leaves them alone. Most cases sit at edges: empty against absent,
 * lengths near a buffer's capacity, null or detached items, and children removed while an iterator
 * is running.
 */
#include "storage_items.h"

#include "storage_ids.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace storetest;

class ItemsTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_CHANNEL);
};

TEST_F(ItemsTest, TextsPresentEmptyAndAbsent)
{
    // An empty text is still a present value: the read succeeds and replaces the stale content
    // with nothing. An absent value also ends in an empty string, so only the return value tells
    // the two apart.
    ASSERT_EQ(OB5_setUtf8(item, VID_NAME, ""), OB5_OK);
    std::string narrow = "stale";
    EXPECT_TRUE(Obsidia5::getUtf8(item, VID_NAME, narrow));
    EXPECT_EQ(narrow, "");
    std::wstring wide = L"stale";
    EXPECT_TRUE(Obsidia5::getUtf16(item, VID_NAME, wide));
    EXPECT_EQ(wide, L"");

    narrow = "stale";
    wide = L"stale";
    EXPECT_FALSE(Obsidia5::getUtf8(item, VID_UNITS, narrow));
    EXPECT_FALSE(Obsidia5::getUtf16(item, VID_UNITS, wide));
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(wide, L"");

    // Unlike the two readers above, this form leaves its output untouched when the value is
    // absent, so a caller can preset a fallback. The form that returns the text gives an empty one
    // instead.
    kelm::String text = L"kept";
    EXPECT_FALSE(Obsidia5::getUtf8String(item, VID_UNITS, text));
    EXPECT_EQ(text, L"kept");
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_UNITS), L"");

    ASSERT_EQ(OB5_setUtf16(item, VID_UNITS, L"km/h \u00b0C"), OB5_OK);
    EXPECT_TRUE(Obsidia5::getUtf8String(item, VID_UNITS, text));
    EXPECT_EQ(text, L"km/h \u00b0C");
    // The literal is split because a hex escape takes every hex digit that follows it: without the
    // break, the C would become part of the escape. The degree sign is one UTF-16 unit but two
    // UTF-8 bytes.
    EXPECT_EQ(Obsidia5::getUtf8(item, VID_UNITS), "km/h \xc2\xb0" "C");
}

TEST_F(ItemsTest, TextsLongerThanTheBufferAreReadWhole)
{
    const std::wstring longText(5000, L'x');
    // The euro sign at the very end shows that the tail survives. It takes one UTF-16 unit but
    // three UTF-8 bytes, so the narrow text is 5003 bytes long.
    ASSERT_EQ(OB5_setUtf16(item, VID_COMMENT, (longText + L"\u20ac").c_str()), OB5_OK);

    std::wstring wide;
    ASSERT_TRUE(Obsidia5::getUtf16(item, VID_COMMENT, wide));
    EXPECT_EQ(wide, longText + L"\u20ac");
    std::string narrow;
    ASSERT_TRUE(Obsidia5::getUtf8(item, VID_COMMENT, narrow));
    EXPECT_EQ(narrow, std::string(5000, 'x') + "\xe2\x82\xac");

    // A buffer grown by an earlier read holds the shorter text only.
    ASSERT_EQ(OB5_setUtf16(item, VID_COMMENT, L"ab"), OB5_OK);
    ASSERT_TRUE(Obsidia5::getUtf16(item, VID_COMMENT, wide));
    EXPECT_EQ(wide, L"ab");
    ASSERT_TRUE(Obsidia5::getUtf8(item, VID_COMMENT, narrow));
    EXPECT_EQ(narrow, "ab");
}

TEST_F(ItemsTest, TextsAroundTheBufferCapacityAreReadWholeIntoReusedStrings)
{
    // Lengths around the capacities a string starts with or grows to, read into strings that
    // hold longer stale text and into fresh ones.
    std::string narrow(100, '#');
    std::wstring wide(100, L'#');
    // Each length is read into the two long-lived strings, which keep the capacity left by earlier
    // rounds, and into fresh ones with only their initial capacity. A mistake of one in the growth
    // logic shows up at a length beside such a limit.
    for (const std::size_t length : {1u, 7u, 14u, 15u, 16u, 22u, 23u, 24u, 30u, 31u, 32u, 33u, 99u, 100u, 101u, 255u, 256u, 257u, 1000u}) {
        std::string text;
        // Cycling letters instead of one repeated character make a shifted or repeated chunk
        // visible; after z at index 25 the pattern starts again at a.
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        ASSERT_EQ(OB5_setUtf8(item, VID_NAME, text.c_str()), OB5_OK);

        ASSERT_TRUE(Obsidia5::getUtf8(item, VID_NAME, narrow)) << length;
        EXPECT_EQ(narrow, text) << length;
        ASSERT_TRUE(Obsidia5::getUtf16(item, VID_NAME, wide)) << length;
        // Widening character by character is valid because the text is plain ASCII.
        EXPECT_EQ(wide, std::wstring(text.begin(), text.end())) << length;

        std::string freshNarrow;
        std::wstring freshWide;
        EXPECT_TRUE(Obsidia5::getUtf8(item, VID_NAME, freshNarrow));
        EXPECT_TRUE(Obsidia5::getUtf16(item, VID_NAME, freshWide));
        EXPECT_EQ(freshNarrow, text) << length;
        EXPECT_EQ(freshWide.size(), length);
    }

    // Multi-byte UTF-8 is longer in bytes than in UTF-16 units.
    const std::wstring euros(20, L'\u20ac');
    ASSERT_EQ(OB5_setUtf16(item, VID_NAME, euros.c_str()), OB5_OK);
    std::string bytes;
    ASSERT_TRUE(Obsidia5::getUtf8(item, VID_NAME, bytes));
    // Twenty characters of three bytes each. A byte buffer sized by the count of UTF-16 units
    // would hold only a third of them.
    EXPECT_EQ(bytes.size(), 60u);
    std::wstring units;
    ASSERT_TRUE(Obsidia5::getUtf16(item, VID_NAME, units));
    EXPECT_EQ(units, euros);
}

TEST_F(ItemsTest, ZerosCutTextsAndRawStrings)
{
    // The zero at index 2 ends the text, so the bytes after it are not returned even though they
    // belong to the stored value.
    setBytes(item, VID_VARSTR, {'a', 'b', 0, 'c', 'd', 0});
    EXPECT_EQ(Obsidia5::getUtf8(item, VID_VARSTR), "ab");
    std::wstring wide;
    EXPECT_TRUE(Obsidia5::getUtf16(item, VID_VARSTR, wide));
    EXPECT_EQ(wide, L"ab");

    std::string raw;
    EXPECT_TRUE(Obsidia5::getRawString(item, VID_VARSTR, raw));
    EXPECT_EQ(raw, "ab");
    // No terminating zero this time: the end of the value then ends the string, and nothing beyond
    // the three bytes may be read.
    setBytes(item, VID_VARSTR, {'x', 'y', 'z'});
    EXPECT_TRUE(Obsidia5::getRawString(item, VID_VARSTR, raw));
    EXPECT_EQ(raw, "xyz");
    // An absent value clears the output here too, as with the UTF-8 and UTF-16 readers.
    EXPECT_FALSE(Obsidia5::getRawString(item, VID_FORMAT, raw));
    EXPECT_EQ(raw, "");

    EXPECT_EQ(Obsidia5::getBytes(item, VID_VARSTR), (std::vector<std::uint8_t>{'x', 'y', 'z'}));
    EXPECT_TRUE(Obsidia5::getBytes(item, VID_FORMAT).empty());
}

TEST_F(ItemsTest, VersionIsNeverReadAsText)
{
    setBytes(item, VID_VERSION, {1, 2, 3, 4, 5});
    std::string narrow = "kept";
    std::wstring wide = L"kept";
    // Written as try and catch rather than EXPECT_THROW because the message is checked too. The
    // failure line is reached only if the call returns normally.
    try {
        Obsidia5::getUtf8(item, VID_VERSION, narrow);
        ADD_FAILURE() << "getUtf8 read VID_VERSION";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "getUtf8(VID_VERSION) not allowed");
    }
    try {
        Obsidia5::getUtf16(item, VID_VERSION, wide);
        ADD_FAILURE() << "getUtf16 read VID_VERSION";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "getUtf16(VID_VERSION) not allowed");
    }
    kelm::String text;
    // The kelm::String form refuses this id as well, so it is no way around the rule.
    EXPECT_THROW(Obsidia5::getUtf8String(item, VID_VERSION, text), std::domain_error);
    // The refusal comes before the output is cleared, unlike a read of an absent value, which
    // empties it.
    EXPECT_EQ(narrow, "kept");
    EXPECT_EQ(wide, L"kept");
}

TEST_F(ItemsTest, ListsAndNavigation)
{
    setNumber(item, VID_TYPE, std::uint32_t{1});
    ASSERT_EQ(OB5_setUtf8(item, VID_NAME, "n"), OB5_OK);
    setNumber(item, VID_COUNT, std::uint16_t{2});
    EXPECT_EQ(Obsidia5::getValueList(item), (std::vector<std::uint16_t>{VID_TYPE, VID_NAME, VID_COUNT}));

    OB5_Item group = addChild(item, TID_GROUP);
    OB5_Item gauge0 = addChild(item, TID_GAUGE);
    OB5_Item gauge1 = addChild(item, TID_GAUGE);
    // Four entries go in and two come out, so the list is replaced, not appended to. The two
    // gauges give a single entry, since the list holds type ids and not children.
    std::vector<std::uint16_t> types{7, 7, 7, 7};
    Obsidia5::getTypeList(item, types);
    EXPECT_EQ(types, (std::vector<std::uint16_t>{TID_GROUP, TID_GAUGE}));
    EXPECT_TRUE(Obsidia5::getTypeList(group).empty());

    EXPECT_EQ(Obsidia5::getParent(gauge1), item);
    EXPECT_EQ(Obsidia5::getParent(root()), nullptr);
    EXPECT_EQ(Obsidia5::getTid(gauge1), TID_GAUGE);
    // The root has no type id of its own and answers 0, the same answer a null or detached item
    // gives further down.
    EXPECT_EQ(Obsidia5::getTid(root()), 0);
    EXPECT_EQ(Obsidia5::firstChild(item, TID_GAUGE), gauge0);
    EXPECT_EQ(Obsidia5::childAt(item, TID_GAUGE, 1), gauge1);
    // Positions count from 0, so with two gauges 2 is just past the end. That and a negative
    // position both give null rather than an error.
    EXPECT_EQ(Obsidia5::childAt(item, TID_GAUGE, 2), nullptr);
    EXPECT_EQ(Obsidia5::childAt(item, TID_GAUGE, -1), nullptr);
    EXPECT_EQ(Obsidia5::firstChild(item, TID_LOG), nullptr);

    OB5_Item appended = Obsidia5::appendItem(item, TID_GAUGE);
    EXPECT_EQ(Obsidia5::childAt(item, TID_GAUGE, 2), appended);
    // Type id 0 cannot be given to a child, so nothing is appended.
    EXPECT_EQ(Obsidia5::appendItem(item, 0), nullptr);
}

TEST_F(ItemsTest, NullAndDetachedItemsGiveEmptyResults)
{
    // A detached item has a non-null handle, so a plain null test would not catch it. Both kinds
    // have to behave like an item that holds nothing.
    for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
        std::string narrow = "x";
        std::wstring wide = L"x";
        EXPECT_FALSE(Obsidia5::getUtf8(bad, VID_NAME, narrow));
        EXPECT_FALSE(Obsidia5::getUtf16(bad, VID_NAME, wide));
        EXPECT_FALSE(Obsidia5::getRawString(bad, VID_NAME, narrow));
        EXPECT_TRUE(narrow.empty() && wide.empty());
        EXPECT_TRUE(Obsidia5::getBytes(bad, VID_NAME).empty());
        EXPECT_TRUE(Obsidia5::getValueList(bad).empty());
        EXPECT_TRUE(Obsidia5::getTypeList(bad).empty());
        EXPECT_EQ(Obsidia5::getParent(bad), nullptr);
        EXPECT_EQ(Obsidia5::getTid(bad), 0);
        EXPECT_EQ(Obsidia5::firstChild(bad, TID_GAUGE), nullptr);
        EXPECT_EQ(Obsidia5::appendItem(bad, TID_GAUGE), nullptr);
        EXPECT_EQ(Obsidia5::ItemIterator(bad, TID_GAUGE).next(), nullptr);
        std::uint16_t number = 0;
        EXPECT_FALSE(Obsidia5::getValueExact(bad, VID_COUNT, &number, sizeof(number)));
    }
}

TEST_F(ItemsTest, ValuesArePresentOnlyAtTheExactSize)
{
    setBytes(item, VID_COUNT, {0x34});   // stored narrower than asked
    std::uint16_t number = 0;
    EXPECT_FALSE(Obsidia5::getValueExact(item, VID_COUNT, &number, sizeof(number)));
    setNumber(item, VID_COUNT, std::uint16_t{0x1234});
    EXPECT_TRUE(Obsidia5::getValueExact(item, VID_COUNT, &number, sizeof(number)));
    EXPECT_EQ(number, 0x1234);
    // Asking for zero bytes fails even though the value exists.
    EXPECT_FALSE(Obsidia5::getValueExact(item, VID_COUNT, &number, 0));
    // Stored wider: the engine copies as many bytes as asked, so the first ones are the value.
    setBytes(item, VID_COUNT, {0x78, 0x56, 0x34, 0x12});
    EXPECT_TRUE(Obsidia5::getValueExact(item, VID_COUNT, &number, sizeof(number)));
    // The first two stored bytes are 0x78 and 0x56, low byte first, which makes 0x5678; the upper
    // half of the value is dropped without a failure.
    EXPECT_EQ(number, 0x5678);
}

TEST_F(ItemsTest, IteratorTakesTheCountOnceAndStopsAtAMissingChild)
{
    OB5_Item first = addChild(item, TID_GAUGE);
    OB5_Item second = addChild(item, TID_GAUGE);
    OB5_Item third = addChild(item, TID_GAUGE);

    Obsidia5::ItemIterator all(item, TID_GAUGE);
    EXPECT_EQ(all.count(), 3);
    EXPECT_EQ(all.index(), -1);
    EXPECT_EQ(all.next(), first);
    EXPECT_EQ(all.next(), second);
    // The iterator took its count of 3 when it was constructed, so this fourth child lies outside
    // the walk.
    addChild(item, TID_GAUGE);   // made after the count was taken: not visited
    EXPECT_EQ(all.next(), third);
    EXPECT_EQ(all.next(), nullptr);
    EXPECT_EQ(all.current(), nullptr);

    const Obsidia5::ItemIterator restarted = all.begin();
    EXPECT_EQ(restarted.current(), first);
    // The index is the position the next step will read, not that of the current child. With the
    // child at position 0 current, it is already 1.
    EXPECT_EQ(restarted.index(), 1);

    // The second child deleted under a running iterator: the third moves up, and the last
    // position no longer holds a child, which ends the walk.
    Obsidia5::ItemIterator walk(item, TID_GAUGE);
    EXPECT_EQ(walk.next(), first);
    // The walk counted four children. After the deletion the third child sits at position 1 and
    // the later one at position 2, so position 3 is still within the count but empty.
    ASSERT_EQ(OB5_deleteItem(second), OB5_OK);
    EXPECT_EQ(walk.next(), third);
    EXPECT_NE(walk.next(), nullptr);   // the child added above
    EXPECT_EQ(walk.next(), nullptr);
    EXPECT_EQ(walk.next(), nullptr);
}

TEST_F(ItemsTest, IteratorOverADeletedParentVisitsNothing)
{
    OB5_Item parent = addChild(root(), TID_GROUP);
    addChild(parent, TID_GAUGE);
    addChild(parent, TID_GAUGE);
    // It took its count of two while the children existed, so the walk below stops because no
    // child is found, not because the count is used up.
    Obsidia5::ItemIterator early(parent, TID_GAUGE);
    ASSERT_EQ(OB5_deleteItem(parent), OB5_OK);

    // Children of a deleted item are gone with it, whether the walk began before or after.
    EXPECT_EQ(early.next(), nullptr);
    EXPECT_EQ(early.next(), nullptr);
    EXPECT_EQ(Obsidia5::ItemIterator(parent, TID_GAUGE).next(), nullptr);
    EXPECT_EQ(Obsidia5::ItemIterator(parent, TID_GAUGE).begin().current(), nullptr);
}

TEST_F(ItemsTest, DeepEqualityLooksAtTheTypesOfAOnly)
{
    // Builds two gauges under the parent: the first with a value and a group that carries
    // leafValue, the second empty. Returning the parent lets the call wrap the creation of the
    // tree's top item.
    auto build = [](OB5_Item parent, std::uint8_t leafValue) {
        OB5_Item gauge = addChild(parent, TID_GAUGE);
        setNumber(gauge, VID_GAUGE, std::uint16_t{7});
        OB5_Item group = addChild(gauge, TID_GROUP);
        setNumber(group, VID_BOOL, leafValue);
        addChild(parent, TID_GAUGE);
        return parent;
    };
    OB5_Item a = build(addChild(root(), TID_SCREEN_PAGES), 1);
    OB5_Item b = build(addChild(root(), TID_SCREEN_PAGES), 1);
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(a, b));

    // The values of a and b themselves are not compared.
    setNumber(a, VID_IDNUM, std::uint16_t{1});
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(a, b));

    // A type id only b has is not looked at; a's is.
    addChild(b, TID_LOG);
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(a, b));
    // The result depends on the order of the arguments. With b first, its log type id is looked
    // at, and a has no such child.
    EXPECT_FALSE(Obsidia5::itemsEqualDeep(b, a));

    OB5_Item c = build(addChild(root(), TID_SCREEN_PAGES), 2);
    EXPECT_FALSE(Obsidia5::itemsEqualDeep(a, c));   // a value two levels down

    OB5_Item d = build(addChild(root(), TID_SCREEN_PAGES), 1);
    addChild(d, TID_GAUGE);
    // d has three gauges against two in a. The extra one is empty, so the count alone makes the
    // difference.
    EXPECT_FALSE(Obsidia5::itemsEqualDeep(a, d));   // a common type id, another count

    // With no children in the first tree there is nothing to look up in the second, so even null
    // counts as equal.
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(addChild(root(), TID_LOG), nullptr));   // a has no children
}

TEST_F(ItemsTest, DeepEqualityOfDeeplyNestedTrees)
{
    // Stores come from files: depth must not be bounded by the stack.
    constexpr int Depth = 50000;
    OB5_Item a = addChild(root(), TID_GROUP);
    OB5_Item b = addChild(root(), TID_GROUP);
    OB5_Item leafA = a;
    OB5_Item leafB = b;
    for (int level = 0; level < Depth; ++level) {
        leafA = addChild(leafA, TID_GROUP);
        leafB = addChild(leafB, TID_GROUP);
    }
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(a, b));
    // The only difference sits at the bottom of the chain, 50000 levels down, so the comparison
    // has to go all the way to find it.
    setNumber(leafB, VID_BOOL, std::uint8_t{1});
    EXPECT_FALSE(Obsidia5::itemsEqualDeep(a, b));
}
