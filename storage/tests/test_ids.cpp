#include "storage_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string nameOr(const char* name)
{
    return name ? name : "(none)";
}

} // namespace

TEST(IdTables, EntryCountsAndOrder)
{
    EXPECT_EQ(typeIdNameTable().size(), 239u);
    EXPECT_EQ(valueIdNameTable().size(), 648u);

    std::set<std::uint32_t> values;
    for (const IdName& entry : valueIdNameTable()) {
        values.insert(entry.id);
        EXPECT_EQ(std::string(entry.name).rfind("VID_", 0), 0u) << entry.name;
    }
    EXPECT_EQ(values.size(), 645u);
    EXPECT_EQ(*values.begin(), 1000u);
    EXPECT_EQ(*values.rbegin(), 13531u);

    std::set<std::uint32_t> types;
    for (const IdName& entry : typeIdNameTable()) {
        types.insert(entry.id);
        const std::string prefix = entry.id < 100 ? "EQUIP_" : "TID_";
        EXPECT_EQ(std::string(entry.name).rfind(prefix, 0), 0u) << entry.name;
    }
    for (std::uint32_t id = 0; id <= 33; ++id)
        EXPECT_TRUE(types.count(id)) << id;
    for (std::uint32_t id = 100; id <= 303; ++id)
        EXPECT_TRUE(types.count(id)) << id;
    EXPECT_EQ(types.size(), 34u + 204u);
}

TEST(IdTables, NamesFirstOneWinsNoneWhenAbsent)
{
    struct Case
    {
        const char* (*lookup)(std::uint16_t);
        std::uint16_t id;
        const char* want;
    } cases[] = {
        {tidName, 227, "TID_TIMEOUT_SSR"},
        {tidName, 0, "EQUIP_NONE"},
        {tidName, 33, "EQUIP_FQN_LOGGER"},
        {tidName, 100, "TID_SOURCE"},
        {tidName, 303, "TID_FEATURE"},
        {tidName, 99, nullptr},
        {tidName, 34, nullptr},
        {tidName, 304, nullptr},
        {vidName, 1040, "VID_OUTPUT_TYPE"},
        {vidName, 6048, "VID_LINE_HEIGHT"},
        {vidName, 10030, "VID_CAN_DATA_TYPE"},
        {vidName, 1000, "VID_MOD_DATE"},
        {vidName, 6021, "VID_9BIT_SERIAL"},
        {vidName, 13531, "VID_LED_GROUP_MASK_3"},
        {vidName, 999, nullptr},
        {vidName, 6034, nullptr},
        {vidName, 13525, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOr(c.lookup(c.id)), nameOr(c.want)) << c.id;
}

TEST(IdTables, ConstantsComeFromTheSameList)
{
    static_assert(TID_REFERENCE == 112 && TID_GROUP == 110 && TID_SETUP == 263);
    static_assert(VID_NAME == 1002 && VID_VERSION == 1003 && VID_UUID_STR == 2005 && VID_BITMASK_64 == 13500);
    // A number with two names keeps both as constants.
    static_assert(TID_APP_ACCESS == TID_TIMEOUT_SSR && VID_OUTPUT == VID_OUTPUT_TYPE);
    static_assert(VID_IS_ECU_LOG == VID_LINE_HEIGHT && VID_COMCODE_EX == VID_CAN_DATA_TYPE);

    // Every entry is found by its number, except a second name of the same number.
    std::set<std::uint32_t> seen;
    for (const IdName& entry : valueIdNameTable()) {
        const bool first = seen.insert(entry.id).second;
        EXPECT_EQ(std::string(vidName(static_cast<std::uint16_t>(entry.id))) == entry.name, first) << entry.name;
    }
}

TEST(IdTables, ValueTypeCodes)
{
    struct Case
    {
        std::uint16_t vid;
        int type;
    } cases[] = {
        {999, 0},   {1169, 0},  {1499, 0},  {1100, 5},  {1168, 4},  {1001, 6},  {1500, 6},
        {1003, 11}, {1028, 10}, {1063, 9},  {1135, 8},  {1002, 7},  {1151, 4},  {6013, 2},
        {8018, 3},  {10057, 4}, {13499, 5}, {13500, 12}, {13511, 12}, {13512, 5}, {13999, 12},
        {14000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueTypeOfVid(c.vid), c.type) << c.vid;
}

TEST(IdTables, TextClasses)
{
    EXPECT_TRUE(isShortTextVid(1151));
    EXPECT_EQ(valueTypeOfVid(1151), 4);

    struct Case
    {
        std::uint16_t vid;
        bool shortText;
        bool longText;
    } cases[] = {
        {1002, true, false},  {1003, false, false}, {1154, true, false},  {1155, true, false},
        {1156, false, false}, {1165, true, false},  {1999, false, false}, {2000, true, false},
        {3999, true, false},  {4000, false, true},  {5999, false, true},  {6000, false, false},
        {1135, false, true},  {1134, false, false}, {0, false, false},    {65535, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isShortTextVid(c.vid), c.shortText) << c.vid;
        EXPECT_EQ(isLongTextVid(c.vid), c.longText) << c.vid;
    }

    // The classes agree with the type table everywhere, 1151 to 1154 being the one exception.
    for (std::uint32_t vid = 0; vid <= 0xFFFF; ++vid) {
        const auto id = static_cast<std::uint16_t>(vid);
        const bool listedException = vid >= 1151 && vid <= 1154;
        EXPECT_EQ(isShortTextVid(id), valueTypeOfVid(id) == 7 || listedException) << vid;
        EXPECT_EQ(isLongTextVid(id), valueTypeOfVid(id) == 8) << vid;
    }
}
