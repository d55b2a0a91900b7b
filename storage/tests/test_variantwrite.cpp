/*
 * Checks writeVariantValue on a channel item: which bytes a variant leaves in the store for each
 * value type, and which code comes back. The tests write through that call and check the result
 * with separate reads. Three outcomes are told apart: OB5_OK after a write or delete, the value
 * type's number when the variant has no form for that type, and an error when the id has no type
 * or the item is unusable.
 */
#include "storage_variantwrite.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace storetest;
using kelm::Variant;

namespace {

// T must be exactly as wide as the stored value: reading a two-byte value as uint32_t fails the
// size check. The check is non-fatal, so the caller still gets a number back.
template <class T>
T storedNumber(OB5_Item item, std::uint16_t vid)
{
    T number{};
    EXPECT_EQ(OB5_getValue(item, vid, &number, sizeof(number)), sizeof(number)) << vid;
    return number;
}

} // namespace

class VariantWriteTest : public StoreTest
{
protected:
    // Runs once the StoreTest constructor is done, so root() must already work there. GoogleTest
    // builds a new fixture for each test.
    OB5_Item item = addChild(root(), TID_CHANNEL);
};

TEST_F(VariantWriteTest, NullAndEmptyDeleteWhateverTheType)
{
    // 999 has no value type, so deleting must not depend on finding one.
    for (const std::uint16_t vid : {VID_KEY_ID, VID_COUNT, VID_TYPE, VID_MIN, VID_NAME, VID_DATA, VID_BITMASK_64,
                                    std::uint16_t{999}}) {
        for (const Variant& nothing : {Variant(), Variant(nullptr)}) {
            // Stored afresh for each variant; otherwise the second would find nothing left and
            // pass without deleting.
            setBytes(item, vid, {1, 2, 3, 4, 5, 6, 7, 8});
            EXPECT_EQ(writeVariantValue(item, vid, nothing), OB5_OK) << vid;
            EXPECT_EQ(OB5_valueHandle(item, vid), nullptr) << vid;
        }
    }
}

TEST_F(VariantWriteTest, NumbersTakeTheWidthOfTheValueType)
{
    struct Case
    {
        std::uint16_t vid;
        Variant value;
        // Lowest byte first. Comparing whole vectors checks the width too: 70000 is 0x11170, its
        // low half 0x1170 is stored as 70 11.
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {VID_USER_SCALAR_DIVIDE, Variant(true), {1}},                  // type 1
        {VID_USER_SCALAR_DIVIDE, Variant(L"false"), {0}},
        {VID_BOOL, Variant(L"300"), {44}},                              // type 2: 300 modulo 256
        {VID_BOOL, Variant(std::int32_t{-1}), {0xFF}},
        {VID_COUNT, Variant(std::uint32_t{70000}), {0x70, 0x11}},      // type 3: low 16 bits
        {VID_COUNT, Variant(2.9), {2, 0}},
        {VID_TYPE, Variant(std::int32_t{-1}), {0xFF, 0xFF, 0xFF, 0xFF}},   // type 4
        {VID_TYPE, Variant(L"0x10"), {0x10, 0, 0, 0}},
        {VID_BITMASK_64, Variant(std::uint64_t{0x0102030405060708}), {8, 7, 6, 5, 4, 3, 2, 1}},   // type 12
    };
    // The cases share one item, so a later case for the same id must replace the earlier value.
    for (const Case& c : cases) {
        EXPECT_EQ(writeVariantValue(item, c.vid, c.value), OB5_OK) << c.vid;
        EXPECT_EQ(storedBytes(item, c.vid), c.bytes) << c.vid;
    }
}

TEST_F(VariantWriteTest, DoublesAndLargeIntegersReadBackExactly)
{
    // The sum is not the double nearest 0.3, so a detour through shortened text would show in the
    // exact comparison.
    const double real = 0.1 + 0.2;
    EXPECT_EQ(writeVariantValue(item, VID_MIN, Variant(real)), OB5_OK);
    EXPECT_EQ(storedNumber<double>(item, VID_MIN), real);
    EXPECT_EQ(writeVariantValue(item, VID_MOD_DATE, Variant(std::int32_t{45000})), OB5_OK);   // type 6
    EXPECT_EQ(storedNumber<double>(item, VID_MOD_DATE), 45000.0);

    // One above the largest signed 64-bit number. The maximum tested below has no exact double, so
    // a conversion through double would change it.
    const std::uint64_t big = std::uint64_t{1} << 63;
    EXPECT_EQ(writeVariantValue(item, VID_BITMASK_64, Variant(big)), OB5_OK);
    EXPECT_EQ(storedNumber<std::uint64_t>(item, VID_BITMASK_64), big);
    EXPECT_EQ(writeVariantValue(item, VID_BITMASK_64, Variant(std::numeric_limits<std::uint64_t>::max())), OB5_OK);
    EXPECT_EQ(storedNumber<std::uint64_t>(item, VID_BITMASK_64), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(VariantWriteTest, TextsAreWrittenAsUtf16)
{
    EXPECT_EQ(writeVariantValue(item, VID_NAME, Variant(L"Oil \u00b0C")), OB5_OK);
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_NAME), L"Oil \u00b0C");
    EXPECT_EQ(writeVariantValue(item, VID_TAGS, Variant(std::int32_t{42})), OB5_OK);   // type 8
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_TAGS), L"42");
    EXPECT_EQ(writeVariantValue(item, VID_RECADDR, Variant::fromUtf8("r\xc3\xa9")), OB5_OK);   // type 10
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_RECADDR), L"r\u00e9");

    // Type 11, the version, also takes text, though the text reads refuse it.
    EXPECT_EQ(writeVariantValue(item, VID_VERSION, Variant(2.5)), OB5_OK);
    wchar_t version[8] = {};
    // The 3 counts the characters of "2.5" without the terminator.
    EXPECT_EQ(OB5_getUtf16(item, VID_VERSION, version, 8), 3u);
    EXPECT_STREQ(version, L"2.5");
}

TEST_F(VariantWriteTest, DataBlocksTakeOnlyBytes)
{
    const kelm::VariantBytes bytes{0, 1, 2, 0xFF};
    EXPECT_EQ(writeVariantValue(item, VID_DATA, Variant(bytes)), OB5_OK);
    EXPECT_EQ(storedBytes(item, VID_DATA), bytes);
    // The size value matches the block although the test never writes it.
    EXPECT_EQ(storedNumber<std::uint32_t>(item, VID_DATA_SIZE), 4u);

    // Text into a data block writes nothing and answers the value type.
    EXPECT_EQ(writeVariantValue(item, VID_DATA, Variant(L"text")), 9);
    EXPECT_EQ(writeVariantValue(item, VID_DATA, Variant(std::int32_t{5})), 9);
    EXPECT_EQ(storedBytes(item, VID_DATA), bytes);
}

TEST_F(VariantWriteTest, NothingIsWrittenForValuesWithoutTheForm)
{
    // Stored first, so a refused write that cleared or replaced the value would be noticed.
    setNumber(item, VID_TYPE, std::uint32_t{7});
    // A text that is no number: the stored value stays, the type is the answer.
    EXPECT_EQ(writeVariantValue(item, VID_TYPE, Variant(L"seven")), 4);
    EXPECT_EQ(writeVariantValue(item, VID_TYPE, Variant(kelm::VariantMap{})), 4);
    EXPECT_EQ(storedNumber<std::uint32_t>(item, VID_TYPE), 7u);
    EXPECT_EQ(writeVariantValue(item, VID_USER_SCALAR_DIVIDE, Variant(L"perhaps")), 1);
    EXPECT_EQ(OB5_valueHandle(item, VID_USER_SCALAR_DIVIDE), nullptr);

    // A value id without a type must not answer 0, which would read as success.
    EXPECT_EQ(writeVariantValue(item, 999, Variant(std::int32_t{1})), OB5_E_NOT_SUPPORTED);
    EXPECT_EQ(OB5_valueHandle(item, 999), nullptr);
}

TEST_F(VariantWriteTest, NullAndDetachedItemsAnswerTheEngineFailure)
{
    // Number, text, bytes and delete are each tried, since an unusable item must fail for all
    // four.
    for (OB5_Item bad : {OB5_Item{}, detachedItem(root())}) {
        EXPECT_NE(writeVariantValue(bad, VID_COUNT, Variant(std::int32_t{1})), OB5_OK);
        EXPECT_NE(writeVariantValue(bad, VID_NAME, Variant(L"x")), OB5_OK);
        EXPECT_NE(writeVariantValue(bad, VID_DATA, Variant(kelm::VariantBytes{1})), OB5_OK);
        EXPECT_NE(writeVariantValue(bad, VID_COUNT, Variant(nullptr)), OB5_OK);
    }
}
