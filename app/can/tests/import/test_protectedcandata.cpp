// Protected CAN data: the stored form round-trips any text, the factors keep every unit in 16
// bits, odd and foreign values read without harm, and the reader finds the first item of its
// type below the root of a store, not a detached or empty one.
#include "can/setup_protectedcandata.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProtectedCanData, RoundTripsEveryByteAtEveryLength)
{
    for (std::size_t length : {1u, 2u, 250u, 251u, 252u, 600u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>((i * 37 + 255) & 0xFF));
        const std::string stored = scrambleProtectedCanData(text);
        ASSERT_EQ(stored.size(), 2 * length);
        EXPECT_EQ(unscrambleProtectedCanData(stored), text) << length;
        for (std::size_t position = 0; position < length; ++position) {
            const std::uint16_t factor = protectedCanDataFactor(length, position);
            ASSERT_GE(factor, 1);
            ASSERT_LE(factor, 251);
        }
    }
    // The stored form is no plain copy: "A" at length 1 is 65 * 32.
    EXPECT_EQ(scrambleProtectedCanData("A"), std::string("\x20\x08", 2));
}

TEST(ProtectedCanData, ReadsForeignValuesBoundedly)
{
    EXPECT_EQ(unscrambleProtectedCanData(std::string("\x20\x08\x7F", 3)), "A") << "the odd byte is dropped";
    EXPECT_EQ(unscrambleProtectedCanData(std::string()), std::string());
    // Units no byte gives: the quotient's low 8 bits.
    EXPECT_EQ(unscrambleProtectedCanData(std::string("\xFF\xFF", 2)), std::string(1, static_cast<char>(0xFFFF / 32)));
}

TEST(ProtectedCanData, TheReaderTakesTheFirstItemOfItsTypeInTheStore)
{
    Obsidia5::Session store;
    const OB5_Item root = OB5_getRoot(store.handle());
    EXPECT_FALSE(readProtectedCanData(root)) << "no item";
    ASSERT_EQ(OB5_appendItems(root, TID_OUTPUT, 1), OB5_OK);
    const OB5_Item holder = OB5_getItem(root, TID_OUTPUT, 0);
    ASSERT_EQ(OB5_appendItems(holder, TID_JQV_PROTECTED_CAN, 2), OB5_OK);
    const OB5_Item first = OB5_getItem(holder, TID_JQV_PROTECTED_CAN, 0);
    EXPECT_FALSE(readProtectedCanData(root)) << "no data";
    const std::string one = scrambleProtectedCanData("BO_ 1 A: 8 N\n");
    const std::string two = scrambleProtectedCanData("second");
    ASSERT_EQ(OB5_setValue(first, VID_DATA, one.data(), one.size()), OB5_OK);
    ASSERT_EQ(OB5_setValue(OB5_getItem(holder, TID_JQV_PROTECTED_CAN, 1), VID_DATA, two.data(), two.size()), OB5_OK);
    EXPECT_EQ(readProtectedCanData(root).value_or("<none>"), "BO_ 1 A: 8 N\n");
    EXPECT_FALSE(readProtectedCanData(nullptr));
    EXPECT_FALSE(readProtectedCanDataFile(kelm::String(L"/no/such/store")));
}

} // namespace
