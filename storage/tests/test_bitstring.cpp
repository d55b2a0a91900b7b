#include "storage_bitstring.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include "xml/kelm_archivexmldoc.h"

#include <boost/numeric/conversion/cast.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace storetest;

namespace {

BitStringMapping mappingOf(std::initializer_list<BitStringItem> items, bool matchOnValue = false,
                           std::uint64_t mask = 0)
{
    BitStringMapping mapping;
    mapping.items = items;
    mapping.matchOnValue = matchOnValue;
    mapping.mask = mask;
    mapping.sortItems();
    return mapping;
}

std::string textOf(const BitStringMapping& mapping, std::uint64_t value)
{
    const auto text = mapping.find(value);
    return text ? text->ToStdString() : "(none)";
}

} // namespace

TEST(BitStringMapping, MatchingRules)
{
    const BitStringMapping bits = mappingOf({{2, 0x1, L"A"}, {1, 0x3, L"B"}});
    EXPECT_EQ(textOf(bits, 3), "B");   // priority 1 is tried first
    EXPECT_EQ(textOf(bits, 1), "A");
    EXPECT_EQ(textOf(bits, 2), "(none)");
    EXPECT_EQ(textOf(bits, 0xFFFFFFFFFFFFFFFF), "B");

    const BitStringMapping exact = mappingOf({{0, 0x1, L"one"}, {0, 0x3, L"three"}}, true);
    EXPECT_EQ(textOf(exact, 3), "three");
    EXPECT_EQ(textOf(exact, 1), "one");
    EXPECT_EQ(textOf(exact, 7), "(none)");
    EXPECT_FALSE(exact.matches(3, exact.items[0]));
    EXPECT_TRUE(exact.matches(3, exact.items[1]));

    // The mapping's mask applies before matching; matches itself ignores it.
    const BitStringMapping masked = mappingOf({{0, 0x03, L"low"}}, true, 0x0F);
    EXPECT_EQ(textOf(masked, 0x13), "low");
    EXPECT_EQ(textOf(masked, 0x03), "low");
    EXPECT_FALSE(masked.matches(0x13, masked.items[0]));

    // An entry with mask 0 matches every value under bit matching only.
    EXPECT_EQ(textOf(mappingOf({{5, 0, L"any"}}), 12345), "any");
    EXPECT_EQ(textOf(mappingOf({{5, 0, L"zero"}}, true), 12345), "(none)");

    BitStringMapping empty;
    EXPECT_EQ(textOf(empty, 0), "(none)");
    EXPECT_EQ(textOf(empty, 1), "(none)");
}

TEST(BitStringMapping, SortingIsStableAndMatchingUsesTheSortedCopy)
{
    BitStringMapping mapping;
    mapping.addItem({3, 0x1, L"late"});
    mapping.addItem({1, 0x1, L"first"});
    mapping.addItem({1, 0x1, L"second"});
    mapping.addItem({0xFFFF, 0x1, L"last"});
    EXPECT_EQ(textOf(mapping, 1), "(none)");   // not sorted yet
    mapping.sortItems();
    ASSERT_EQ(mapping.sortedItems.size(), 4u);
    EXPECT_EQ(mapping.sortedItems[0].text, L"first");
    EXPECT_EQ(mapping.sortedItems[1].text, L"second");
    EXPECT_EQ(mapping.sortedItems[2].text, L"late");
    EXPECT_EQ(mapping.sortedItems[3].text, L"last");
    EXPECT_EQ(mapping.items[0].text, L"late");   // the user's order stays
    EXPECT_EQ(textOf(mapping, 1), "first");

    mapping.resize(2);
    EXPECT_EQ(mapping.items.size(), 2u);
}

TEST(BitStringMapping, OrderedByMaskAlongThePriorities)
{
    EXPECT_TRUE(mappingOf({{1, 0x7, L""}, {2, 0x3, L""}, {3, 0x3, L""}, {4, 0, L""}}).isOrderedByMask());
    BitStringMapping mapping = mappingOf({{2, 0x7, L""}, {1, 0x3, L""}});
    EXPECT_FALSE(mapping.isOrderedByMask());
    mapping.items[1].priority = 3;   // sorts again first
    EXPECT_TRUE(mapping.isOrderedByMask());
    EXPECT_TRUE(BitStringMapping().isOrderedByMask());
}

TEST(BitStringMapping, XmlFormRoundTrips)
{
    BitStringMapping mapping = mappingOf({{2, 0x8000000000000001, L"A&B"}, {1, 3, L"\u00b0"}}, true, 0xFF);
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"bitstrings"));
        mapping.serialize(saving);
    }
    std::string xml;
    saving.toUtf8(xml);
    EXPECT_NE(xml.find("<bitstrings match_on_value=\"1\" mask=\"255\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<items length=\"2\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<item priority=\"2\" mask=\"9223372036854775809\" string=\"A&amp;B\""), std::string::npos)
        << xml;

    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(xml.data(), xml.data() + xml.size());
    BitStringMapping loaded;
    {
        kelm::ArchiveElementScope scope(loading, loading.beginElement(L"bitstrings"));
        loaded.serialize(loading);
    }
    EXPECT_EQ(loaded.items, mapping.items);
    EXPECT_EQ(loaded.sortedItems, mapping.sortedItems);
    EXPECT_TRUE(loaded.matchOnValue);
    EXPECT_EQ(loaded.mask, 0xFFu);

    // Hexadecimal masks are read too; a missing "items" element leaves the entries alone.
    const std::string hand = "<bitstrings mask=\"0x10\"><items><item priority=\"1\" mask=\"0x1F\"/></items></bitstrings>"
                             "<other mask=\"1\"/>";
    kelm::ArchiveXmlDoc handLoad(kelm::Archive::Load);
    handLoad.parse(hand.data(), hand.data() + hand.size());
    BitStringMapping fromHand;
    {
        kelm::ArchiveElementScope scope(handLoad, handLoad.beginElement(L"bitstrings"));
        fromHand.serialize(handLoad);
    }
    EXPECT_EQ(fromHand.mask, 0x10u);
    ASSERT_EQ(fromHand.items.size(), 1u);
    EXPECT_EQ(fromHand.items[0].mask, 0x1Fu);
    EXPECT_EQ(fromHand.sortedItems.size(), 1u);
    {
        kelm::ArchiveElementScope scope(handLoad, handLoad.beginElement(L"other"));
        fromHand.serialize(handLoad);
    }
    EXPECT_EQ(fromHand.mask, 1u);
    EXPECT_EQ(fromHand.items.size(), 1u);
}

TEST(BitStringMapping, XmlFormKeepsExtremeValuesAndReplacesEarlierEntries)
{
    constexpr std::uint64_t AllBits = ~std::uint64_t{0};
    const BitStringMapping extreme = mappingOf({{0xFFFF, AllBits, L""}, {0, 0, L"zero"}}, false, AllBits);
    const BitStringMapping none = mappingOf({});
    for (const BitStringMapping& source : {extreme, none}) {
        kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
        {
            kelm::ArchiveElementScope scope(saving, saving.beginElement(L"bitstrings"));
            BitStringMapping copy = source;
            copy.serialize(saving);
        }
        std::string xml;
        saving.toUtf8(xml);

        // Loaded over a mapping that already holds entries: they are replaced, sorted copy too.
        BitStringMapping loaded = mappingOf({{1, 0x1, L"stale"}, {2, 0x2, L"stale"}}, true, 0x3);
        kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
        loading.parse(xml.data(), xml.data() + xml.size());
        {
            kelm::ArchiveElementScope scope(loading, loading.beginElement(L"bitstrings"));
            loaded.serialize(loading);
        }
        EXPECT_EQ(loaded.items, source.items) << xml;
        EXPECT_EQ(loaded.sortedItems, source.sortedItems) << xml;
        EXPECT_EQ(loaded.mask, source.mask) << xml;
        EXPECT_EQ(loaded.matchOnValue, source.matchOnValue) << xml;
    }
}

class BitStringStorageTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_BIT_STRING);
};

TEST_F(BitStringStorageTest, WriteThenReadKeepsEntriesOrderAndFullMasks)
{
    const BitStringMapping mapping =
        mappingOf({{2, 0x1234567800000001, L"high"}, {1, 0x3, L"low"}, {1, 0xFFFF0000, L"mid"}}, false,
                  0xF00000000000000F);
    EXPECT_TRUE(writeBitStringMapping(mapping, item));

    EXPECT_EQ(storedBytes(item, VID_KEY_ID), std::vector<std::uint8_t>{0});
    EXPECT_EQ(storedBytes(item, VID_BITMASK), (std::vector<std::uint8_t>{0x0F, 0}));
    EXPECT_EQ(storedBytes(item, VID_LONG_BITMASK), (std::vector<std::uint8_t>{0x0F, 0, 0, 0}));
    EXPECT_EQ(storedBytes(item, VID_BITMASK_64), (std::vector<std::uint8_t>{0x0F, 0, 0, 0, 0, 0, 0, 0xF0}));
    ASSERT_EQ(OB5_getItemCount(item, TID_GROUP), 3);
    OB5_Item first = OB5_getItem(item, TID_GROUP, 0);
    EXPECT_EQ(Obsidia5::getValueList(first),
              (std::vector<std::uint16_t>{VID_PRIORITY, VID_BITMASK, VID_LONG_BITMASK, VID_BITMASK_64, VID_VARSTR}));
    EXPECT_EQ(storedBytes(first, VID_PRIORITY), (std::vector<std::uint8_t>{2, 0}));
    EXPECT_EQ(storedBytes(first, VID_LONG_BITMASK), (std::vector<std::uint8_t>{1, 0, 0, 0}));

    BitStringMapping read;
    EXPECT_TRUE(readBitStringMapping(read, item));
    EXPECT_EQ(read.items, mapping.items);
    EXPECT_EQ(read.sortedItems, mapping.sortedItems);
    EXPECT_EQ(read.mask, mapping.mask);
    EXPECT_FALSE(read.matchOnValue);

    // Writing again replaces the entries, and a mask of 0 deletes the three mask values.
    const BitStringMapping smaller = mappingOf({{0, 5, L"only"}}, true);
    EXPECT_TRUE(writeBitStringMapping(smaller, item));
    for (const std::uint16_t vid : {VID_BITMASK, VID_LONG_BITMASK, VID_BITMASK_64})
        EXPECT_EQ(OB5_valueHandle(item, vid), nullptr) << vid;
    EXPECT_EQ(OB5_getItemCount(item, TID_GROUP), 1);
    EXPECT_TRUE(readBitStringMapping(read, item));
    EXPECT_EQ(read.items, smaller.items);
    EXPECT_EQ(read.mask, 0u);
    EXPECT_TRUE(read.matchOnValue);
}

TEST_F(BitStringStorageTest, TooManyEntriesAreRefusedBeforeAnythingChanges)
{
    const BitStringMapping stored = mappingOf({{1, 0x3, L"kept"}}, false, 0xFF);
    ASSERT_TRUE(writeBitStringMapping(stored, item));

    BitStringMapping huge;
    huge.matchOnValue = true;
    huge.resize(65536);
    try {
        writeBitStringMapping(huge, item);
        ADD_FAILURE() << "65536 entries were accepted";
    } catch (const boost::numeric::positive_overflow& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: positive overflow");
    }

    BitStringMapping read;
    EXPECT_TRUE(readBitStringMapping(read, item));
    EXPECT_EQ(read.items, stored.items);
    EXPECT_EQ(read.mask, 0xFFu);
    EXPECT_FALSE(read.matchOnValue);

    huge.resize(BitStringMapping::MaxStoredItems);
    EXPECT_TRUE(writeBitStringMapping(huge, item));
    EXPECT_EQ(OB5_getItemCount(item, TID_GROUP), 65535);
}

TEST_F(BitStringStorageTest, ReadingPrefersTheWidestMaskPresent)
{
    // Older setups hold only the narrower values.
    setNumber(item, VID_BITMASK, std::uint16_t{0x00FF});
    BitStringMapping read;
    EXPECT_FALSE(readBitStringMapping(read, item));
    EXPECT_EQ(read.mask, 0xFFu);

    setNumber(item, VID_LONG_BITMASK, std::uint32_t{0x10000});
    readBitStringMapping(read, item);
    EXPECT_EQ(read.mask, 0x10000u);

    // For the mapping's mask presence decides, so a stored wide 0 wins; for an entry's mask a
    // zero wide value falls through to the narrower one.
    setNumber(item, VID_BITMASK_64, std::uint64_t{0});
    setNumber(item, VID_BITMASK, std::uint16_t{5});
    OB5_Item entry = addChild(item, TID_GROUP);
    setNumber(entry, VID_BITMASK_64, std::uint64_t{0});
    setNumber(entry, VID_LONG_BITMASK, std::uint32_t{0});
    setNumber(entry, VID_BITMASK, std::uint16_t{5});
    setNumber(entry, VID_PRIORITY, std::uint16_t{9});
    EXPECT_TRUE(readBitStringMapping(read, item));
    EXPECT_EQ(read.mask, 0u);
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].mask, 5u);
    EXPECT_EQ(read.items[0].priority, 9);

    // Wrongly sized or missing values read as 0 and empty text.
    setBytes(entry, VID_PRIORITY, {9});
    setBytes(entry, VID_BITMASK, {5});
    setBytes(item, VID_KEY_ID, {1, 1});
    readBitStringMapping(read, item);
    EXPECT_EQ(read.items[0], (BitStringItem{0, 0, L""}));
    EXPECT_TRUE(read.matchOnValue);   // 1139 holds at least the byte asked for
}

TEST_F(BitStringStorageTest, NullAndDetachedItems)
{
    for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
        BitStringMapping read = mappingOf({{1, 1, L"stale"}}, true, 3);
        EXPECT_FALSE(readBitStringMapping(read, bad));
        EXPECT_TRUE(read.items.empty());
        EXPECT_TRUE(read.sortedItems.empty());
        EXPECT_FALSE(read.matchOnValue);
        EXPECT_EQ(read.mask, 0u);
        EXPECT_FALSE(writeBitStringMapping(mappingOf({{1, 1, L"x"}}), bad));
        EXPECT_FALSE(writeBitStringMapping(BitStringMapping(), bad));
    }
}
