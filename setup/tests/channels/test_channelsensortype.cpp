// A channel's sensor type as the channel editor groups it, its first source, and the table of
// sensor types with the ids, help ids and scaling offer of each.
#include "channels/setup_channelsensortype.h"
#include "channels/setup_setupchannel.h"
#include "sensors/setup_channelkinds.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

// Two tests write to channels of a setup and read the result back through free functions; the
// other two need no setup and check the flag test, the table and its look-ups. Both halves rest on
// round trips: a type id set on a channel must come back with its kind, and a table row must be
// found again from its own type.
TEST_F(SetupChannelTest, SensorTypeFollowsTheSensorItemsType)
{
    SetupChannel& oil = bind(output("Oil"));
    EXPECT_EQ(channelSensorType(oil), ChannelKind::Linear);
    EXPECT_EQ(channelSensorTid(oil), TID_SCALAR);
    struct Case
    {
        std::uint16_t tid;
        ChannelSensorType type;
    };
    // One channel runs through the cases in turn, so scalar comes last, as a real change from the
    // bitmask; placed first, it would equal the starting type and prove nothing.
    const Case cases[] = {
        {TID_FUNCTION, ChannelKind::Function}, {TID_BIT_STRING, ChannelKind::Text},
        {TID_MATHS, ChannelKind::Maths},       {TID_LIMIT_FILTER, ChannelKind::Filter},
        {TID_BITMASK, ChannelKind::Bitmask},   {TID_SCALAR, ChannelKind::Linear},
    };
    for (const Case& c : cases) {
        oil.setSensorType(c.tid);
        EXPECT_EQ(channelSensorTid(oil), c.tid);
        EXPECT_EQ(channelSensorType(oil), c.type) << c.tid;
    }
}

TEST_F(SetupChannelTest, FirstSourceAndPredefinedFlagReadTheChannel)
{
    SetupChannel& channel = bind(output("Fed"));
    SetupChannel& raw = bind(rawSource("Fed:Source"));
    edit([&] { channel.setSource(1, kelm::GuardedPtr<Channel>(&raw)); });
    EXPECT_EQ(channelFirstSource(channel).get(), &raw);
    // Nothing was set on the raw channel's inputs, so its look-up comes back empty.
    EXPECT_FALSE(channelFirstSource(raw));
    EXPECT_FALSE(channelSourceUnified(raw, 1));
    EXPECT_FALSE(hasPredefinedFlag(channel));
}

TEST(ChannelSensorTypeTable, KindFlagsAndScalingTypes)
{
    struct Case
    {
        unsigned int flags;
        bool scaled;
    };
    // Bit 0x400 is needed but not enough: 0x401 still passes, while adding 0x800 (0xC00) or
    // 0x400000 (0x400400) turns the answer to false.
    const Case cases[] = {
        {0x400, true}, {0x401, true}, {0x0, false}, {0xC00, false}, {0x400400, false}, {0x800, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isScaledUnitsKind(ChannelFilterFlags::fromWord(c.flags)), c.scaled) << std::hex << c.flags;

    // The scan starts below the first type, so a wrong yes at -1 would show as an extra member.
    std::set<int> scaling;
    for (int type = -1; type <= ChannelKind::Count; ++type)
        if (isScalingSensorType(type))
            scaling.insert(type);
    EXPECT_EQ(scaling, (std::set<int>{1, 2, 4, 6, 22}));
}

TEST(ChannelSensorTypeTable, EveryRowMapsBackToItsType)
{
    const auto table = channelSensorTypeTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(ChannelKind::Count));
    std::set<std::string> helpIds;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const ChannelSensorTypeInfo& row = table[k];
        EXPECT_EQ(row.type, static_cast<int>(k));
        // Compared by address: the look-up must hand out the table's own row, not an equal copy.
        EXPECT_EQ(channelSensorTypeInfo(row.type), &row);
        // A button and its help id exactly for the types with a page.
        EXPECT_EQ(row.helpId != nullptr, row.hasPage) << k;
        // The set holds strings, so two rows sharing a help id's text fail even if their pointers
        // differ.
        if (row.helpId != nullptr)
            EXPECT_TRUE(helpIds.insert(row.helpId).second) << k;
        // Rows with type id 0 have no id to map back from.
        if (row.typeId != 0)
            EXPECT_EQ(sensorTypeKind(row.typeId), row.type) << k;
    }
    for (const int type : {0, 13, 15, 16})
        EXPECT_FALSE(channelSensorTypeInfo(type)->hasPage) << type;
    EXPECT_EQ(channelSensorTypeInfo(-1), nullptr);
    EXPECT_EQ(channelSensorTypeInfo(ChannelKind::Count), nullptr);
    EXPECT_TRUE(isFilterSensorTid(TID_TIMEOUT_SSR));
    EXPECT_FALSE(isFilterSensorTid(TID_SCALAR));
    EXPECT_FALSE(isFilterSensorTid(0));
}
