/*
 * Checks the table that gives each record id its payload kind and width. One test compares ranges
 * of ids with rows written out by hand, the next compares the ids from 1000 to 0x7FFF with the
 * engine's own value types and allows a fixed list of differences. The last one asks which ids
 * count as stored values. A change to the table has to agree with the first two tests at once.
 */
#include <setup_binaryrecords.h>

#include "storage_ids.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using setupbinary::PayloadClass;
using setupbinary::PayloadKind;
using setupbinary::payloadClass;

// Short form for a value without a length prefix. The kinds whose length varies carry width 0
// instead, and the comparisons check the width too.
constexpr PayloadClass fixed(std::uint8_t width)
{
    return {PayloadKind::Fixed, width};
}
constexpr PayloadClass TypeRecord{PayloadKind::TypeRecord, 2};
constexpr PayloadClass ShortText{PayloadKind::ShortText, 0};
constexpr PayloadClass LongText{PayloadKind::LongText, 0};
constexpr PayloadClass NotUsed{PayloadKind::NotUsed, 0};

TEST(SetupBinaryRecords, DecidedRowsAndBlocks)
{
    // Both ends of a range belong to it. Ids between the rows, such as 1004, are not looked at
    // here; the comparison with the engine covers them.
    struct Case
    {
        std::uint16_t first;
        std::uint16_t last;
        PayloadClass want;
    } cases[] = {
        {0, 0, {PayloadKind::EndOfList, 0}},
        {1, 999, TypeRecord},
        {0x8000, 0xFFFE, TypeRecord},
        {0xFFFF, 0xFFFF, {PayloadKind::EndOfData, 0}},
        // Dates.
        {1000, 1001, fixed(8)},
        // The writer's widths stand against the reader's list of two bytes.
        {1093, 1094, fixed(1)}, {1110, 1113, fixed(1)}, {1116, 1116, fixed(1)}, {1120, 1120, fixed(1)},
        {1123, 1123, fixed(1)}, {1130, 1130, fixed(1)}, {1132, 1132, fixed(1)},
        {1098, 1099, fixed(8)}, {1114, 1115, fixed(8)}, {1118, 1119, fixed(8)}, {1121, 1122, fixed(8)},
        {1126, 1129, fixed(8)}, {13999, 13999, fixed(8)},
        {1108, 1109, fixed(4)}, {1131, 1131, fixed(4)}, {1133, 1134, fixed(4)}, {1156, 1157, fixed(4)},
        {1163, 1163, fixed(4)}, {1166, 1168, fixed(4)},
        {1155, 1155, ShortText}, {1165, 1165, ShortText},
        // 32-bit values although the writer's list calls them texts.
        {1151, 1154, fixed(4)},
        {2006, 2006, ShortText}, {2009, 2009, ShortText},
        {4000, 4001, fixed(4)},
        {1169, 1999, NotUsed}, {14000, 0x7FFF, NotUsed},
        // The rest of the writer's table.
        {1002, 1002, ShortText}, {1039, 1039, ShortText}, {1064, 1064, ShortText}, {2000, 3999, ShortText},
        {1135, 1135, LongText}, {4002, 5999, LongText},
        {1063, 1063, {PayloadKind::Data, 0}}, {1066, 1066, {PayloadKind::DataSize, 4}},
        {1003, 1003, fixed(5)}, {1028, 1028, fixed(3)},
        {1018, 1018, fixed(4)}, {1065, 1065, fixed(4)}, {1143, 1145, fixed(4)},
        {1013, 1013, fixed(2)}, {1019, 1025, fixed(2)}, {1059, 1061, fixed(2)}, {1124, 1124, fixed(2)},
        {1014, 1014, fixed(1)}, {1125, 1125, fixed(1)},
        {1005, 1006, fixed(8)}, {1026, 1026, fixed(8)}, {1031, 1031, fixed(8)},
        {6000, 7999, fixed(1)}, {8000, 9999, fixed(2)}, {10000, 11999, fixed(4)}, {12000, 13998, fixed(8)},
    };
    for (const Case& c : cases) {
        // The counter is wider than the ids on purpose: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop over the last id would never end.
        for (unsigned id = c.first; id <= c.last; ++id) {
            const PayloadClass got = payloadClass(static_cast<std::uint16_t>(id));
            EXPECT_EQ(got.kind, c.want.kind) << id;
            EXPECT_EQ(got.width, c.want.width) << id;
        }
    }
}

// The engine's table of value types and the record table are kept apart (the plug-in links
// no engine); they may differ only where the display's reading decided otherwise.
TEST(SetupBinaryRecords, AgreesWithTheEngineTableExceptDecidedRows)
{
    std::vector<std::string> differences;
    for (unsigned id = 1000; id <= 0x7FFF; ++id) {
        const auto vid = static_cast<std::uint16_t>(id);
        const int type = OB5_vidType(vid);
        const std::uint32_t size = OB5_vidSize(vid, 0);
        PayloadClass engine;
        // Translates the engine's type numbers into payload kinds. The types without a case of
        // their own are values of a fixed size, for which the engine's size becomes the width.
        switch (type) {
        case 0:
            engine = NotUsed;
            break;
        case 7:
            engine = ShortText;
            break;
        case 8:
            engine = LongText;
            break;
        case 9:
            engine = {PayloadKind::Data, 0};
            break;
        default:
            // Id 1066 gets its own kind, as its value tells how long the data record after it is.
            engine = id == 1066 ? PayloadClass{PayloadKind::DataSize, 4} : fixed(static_cast<std::uint8_t>(size));
            break;
        }
        if (payloadClass(vid) != engine)
            differences.push_back(std::to_string(id));
    }
    // Ids 4000 and 4001 have a fixed width of 4 in the record table, and 1500 to 1999 are not used
    // there. Since 1169 to 1499 are not listed, those must be unused in both tables.
    std::vector<std::string> expected = {"4000", "4001"};
    for (unsigned id = 1500; id <= 1999; ++id)
        expected.push_back(std::to_string(id));
    // The ids are compared as texts, and 4000 was put in before 1500, so both lists need the same
    // sorting.
    std::sort(expected.begin(), expected.end());
    std::sort(differences.begin(), differences.end());
    EXPECT_EQ(differences, expected);
}

TEST(SetupBinaryRecords, OnlyStoredValueClassesAreWritten)
{
    // The size record counts as a value like the data itself. The ids refused below are the end of
    // a list, a type record, two unused ids and the end of data.
    EXPECT_TRUE(setupbinary::isValueRecord(VID_NAME));
    EXPECT_TRUE(setupbinary::isValueRecord(VID_DATA));
    EXPECT_TRUE(setupbinary::isValueRecord(VID_DATA_SIZE));
    EXPECT_FALSE(setupbinary::isValueRecord(0));
    EXPECT_FALSE(setupbinary::isValueRecord(500));
    EXPECT_FALSE(setupbinary::isValueRecord(1500));
    EXPECT_FALSE(setupbinary::isValueRecord(14000));
    EXPECT_FALSE(setupbinary::isValueRecord(0xFFFF));
}

} // namespace
