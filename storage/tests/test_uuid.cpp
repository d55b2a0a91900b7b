#include "storage_uuid.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

using namespace storetest;

namespace {

kelm::Uuid uuidOf(std::initializer_list<std::uint8_t> bytes)
{
    kelm::Uuid uuid;
    std::copy(bytes.begin(), bytes.end(), uuid.data());
    return uuid;
}

void setText(OB5_Item item, const std::string& text)
{
    ASSERT_EQ(OB5_setUtf8(item, VID_UUID_STR, text.c_str()), OB5_OK);
}

} // namespace

class UuidTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_GAUGE);
};

TEST_F(UuidTest, HyphenatedAndCompactFormsReadToTheSameUuid)
{
    // The compact form lists the structure's bytes in memory order, so the first three
    // groups of the standard text appear reversed.
    const kelm::Uuid want = uuidOf({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xaa, 0xbb,
                                    0xcc, 0xdd, 0xee, 0xff});
    for (const char* text : {"00112233-4455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-AABBCCDDEEFF",
                             "33221100554477668899AABBCCDDEEFF", "33221100554477668899aabbccddeeff"}) {
        setText(item, text);
        kelm::Uuid read;
        EXPECT_TRUE(Obsidia5::readUuid(item, read)) << text;
        EXPECT_EQ(read, want) << text;
    }

    // Exactly 32 bytes, without the NUL, still holds every digit.
    const std::string compact = "33221100554477668899AABBCCDDEEFF";
    setBytes(item, VID_UUID_STR, std::vector<std::uint8_t>(compact.begin(), compact.end()));
    kelm::Uuid read;
    EXPECT_TRUE(Obsidia5::readUuid(item, read));
    EXPECT_EQ(read, want);
}

TEST_F(UuidTest, MalformedValuesGiveFalseAndLeaveTheUuid)
{
    const kelm::Uuid kept = uuidOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const char* texts[] = {
        "",                                    // only the NUL
        "ABC",                                 // a partly filled buffer
        "33221100554477668899AABBCCDDEEF",     // 31 digits
        "33221100554477668899AABBCCDDEEFG",    // a non-digit
        "3322110055447766 899AABBCCDDEEFF",
        "{00112233-4455-6677-8899-aabbccddeeff}",
        "00112233-4455-6677-8899-aabbccddeeffxx",
        "00112233+4455-6677-8899-aabbccddeeff",
    };
    for (const char* text : texts) {
        setText(item, text);
        kelm::Uuid read = kept;
        EXPECT_FALSE(Obsidia5::readUuid(item, read)) << text;
        EXPECT_EQ(read, kept) << text;
    }

    kelm::Uuid read = kept;
    ASSERT_EQ(OB5_deleteValue(item, VID_UUID_STR), OB5_OK);
    EXPECT_FALSE(Obsidia5::readUuid(item, read));
    EXPECT_FALSE(Obsidia5::readUuid(nullptr, read));
    EXPECT_FALSE(Obsidia5::readUuid(detachedItem(root()), read));
    EXPECT_EQ(read, kept);
}

TEST_F(UuidTest, NewTextsAreCompactUpperCaseAndDistinct)
{
    const std::string first = Obsidia5::newUuidText();
    const std::string second = Obsidia5::newUuidText();
    EXPECT_NE(first, second);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(),
                            [](char ch) { return std::isdigit(ch) || (ch >= 'A' && ch <= 'F'); }));

    setText(item, first);
    EXPECT_EQ(OB5_getValueSize(item, VID_UUID_STR), 33u);
    kelm::Uuid read;
    ASSERT_TRUE(Obsidia5::readUuid(item, read));
    EXPECT_EQ(read.toPacked(), first);
}

TEST_F(UuidTest, RemapGivesOneNewUuidPerOldOne)
{
    OB5_Item other = addChild(root(), TID_GAUGE);
    OB5_Item third = addChild(root(), TID_GAUGE);
    OB5_Item without = addChild(root(), TID_GAUGE);
    setText(item, "OLD");
    setText(other, "OLD");
    setText(third, "ANOTHER");

    Obsidia5::UuidRemap remap;
    for (OB5_Item each : {item, other, third, without, OB5_Item{}})
        remap.remapItem(each);

    const std::string renamed = Obsidia5::getUtf8(item, VID_UUID_STR);
    EXPECT_EQ(renamed.size(), 32u);
    EXPECT_EQ(Obsidia5::getUtf8(other, VID_UUID_STR), renamed);
    EXPECT_NE(Obsidia5::getUtf8(third, VID_UUID_STR), renamed);
    EXPECT_EQ(OB5_valueHandle(without, VID_UUID_STR), nullptr);
    EXPECT_EQ(remap.map().size(), 2u);
    EXPECT_EQ(remap.map().at("OLD"), renamed);
}

TEST_F(UuidTest, CopiedTreeReferencesFollowTheirTargets)
{
    // A copied group: a reference to a gauge (walked before the gauge itself), the gauge
    // with a nested item, a reference to something outside the copy, and a reference nested
    // below the gauge.
    OB5_Item copy = addChild(root(), TID_COPY_DATA);
    OB5_Item inner = addChild(copy, TID_REFERENCE);
    OB5_Item gauge = addChild(copy, TID_GAUGE);
    OB5_Item nested = addChild(gauge, TID_GROUP);
    OB5_Item outer = addChild(copy, TID_REFERENCE);
    OB5_Item deepRef = addChild(nested, TID_REFERENCE);
    setText(copy, "SELF");
    setText(gauge, "GAUGE");
    setText(nested, "NESTED");
    setText(inner, "GAUGE");
    setText(outer, "ELSEWHERE");
    setText(deepRef, "NESTED");

    Obsidia5::UuidRemap remap;
    remap.remapCopiedTree(copy);

    const std::string gaugeId = Obsidia5::getUtf8(gauge, VID_UUID_STR);
    const std::string nestedId = Obsidia5::getUtf8(nested, VID_UUID_STR);
    EXPECT_EQ(gaugeId.size(), 32u);
    EXPECT_EQ(nestedId.size(), 32u);
    EXPECT_NE(gaugeId, nestedId);
    EXPECT_EQ(Obsidia5::getUtf8(inner, VID_UUID_STR), gaugeId);
    EXPECT_EQ(Obsidia5::getUtf8(deepRef, VID_UUID_STR), nestedId);
    EXPECT_EQ(Obsidia5::getUtf8(outer, VID_UUID_STR), "ELSEWHERE");
    EXPECT_EQ(Obsidia5::getUtf8(copy, VID_UUID_STR), "SELF");   // only the items below
    EXPECT_EQ(remap.map().size(), 2u);
}

TEST_F(UuidTest, ReferenceRecordsAreWalkedIntoInBothPasses)
{
    // A reference record holding a gauge of its own and a second reference to that gauge:
    // the first pass must look below a reference it skips, the second below any item.
    OB5_Item copy = addChild(root(), TID_COPY_DATA);
    OB5_Item reference = addChild(copy, TID_REFERENCE);
    OB5_Item gaugeBelow = addChild(reference, TID_GAUGE);
    OB5_Item referenceBelow = addChild(reference, TID_REFERENCE);
    setText(reference, "GAUGE");
    setText(gaugeBelow, "GAUGE");
    setText(referenceBelow, "GAUGE");

    Obsidia5::UuidRemap remap;
    remap.remapCopiedTree(copy);

    const std::string renamed = Obsidia5::getUtf8(gaugeBelow, VID_UUID_STR);
    EXPECT_EQ(renamed.size(), 32u);
    EXPECT_EQ(Obsidia5::getUtf8(reference, VID_UUID_STR), renamed);
    EXPECT_EQ(Obsidia5::getUtf8(referenceBelow, VID_UUID_STR), renamed);
    EXPECT_EQ(remap.map().size(), 1u);
}
