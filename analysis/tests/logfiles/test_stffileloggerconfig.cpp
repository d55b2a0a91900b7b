// The logger configuration of STF files: the beacon and legacy families' values, trigger sets
// and conditions, the zero trigger, and the logger's channel numbers.
#include "logfiles/test_stffilefixture.h"
#include "logfiles/test_stfsession.h"

#include "logfiles/vlx_stfloggerconfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using stftest::StfBuilder;
using vlx::stf::File;

namespace {

// A TID_LIGHTS item with its two conditions, the first naming the channel item by reference 1.
OB5_Item addTriggerSet(OB5_Item session, OB5_Item channel, std::uint8_t combination)
{
    OB5_Item lights = StfBuilder::append(session, TID_LIGHTS);
    OB5_Item first = StfBuilder::append(lights, TID_GROUP);
    StfBuilder::append(lights, TID_GROUP);
    StfBuilder::set(first, VID_LOGIC, combination);
    StfBuilder::set<std::uint8_t>(first, VID_COMPARATOR, 2);
    StfBuilder::set(first, VID_DOUBLE, 12.5);
    if (channel != nullptr)
        StfBuilder::reference(first, 1, channel);
    return lights;
}

// The file's session saved and opened again, as a later open of the saved file sees it.
File& reopened(File& file, std::vector<std::unique_ptr<File>>& keep)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    std::vector<std::uint8_t> bytes(OB5_saveSize(file.sessionHandle(), &location));
    location.size = bytes.size();
    location.pointer = bytes.data();
    const vlx::stf::FileOptions options = vlx::stf::FileOptions::forSave(0);
    EXPECT_EQ(OB5_save(file.sessionHandle(), &location, options.data(), options.size()), OB5_OK);
    auto& again = *keep.emplace_back(std::make_unique<File>());
    EXPECT_TRUE(again.openStoreFromMemory(bytes.data(), bytes.size()));
    again.load();
    return again;
}

struct Closer
{
    std::vector<std::unique_ptr<File>> files;
    ~Closer()
    {
        for (auto& file : files)
            file->close();
    }
};

} // namespace

TEST_F(StfFileTest, BeaconFamilyTriggerSetsFollowTheirItems)
{
    StfBuilder builder(EQUIP_ZQ9);
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item output = builder.addOutput("Out", source);
    addTriggerSet(builder.sessionItem(), output, 2);
    StfBuilder::set<std::uint16_t>(builder.sessionItem(), VID_BEACON_MASK, 77);
    StfBuilder::set<std::uint32_t>(builder.sessionItem(), VID_BRIDGE_MODE, 0x0302);

    File& file = openBuilt(builder);
    const vlx::StfLoggerConfig& config = file.loggerConfig();
    EXPECT_TRUE(config.triggerSet1.present);
    EXPECT_FALSE(config.triggerSet2.present);
    EXPECT_EQ(config.triggerSet1.combination, 2);
    EXPECT_EQ(config.triggerSet1.first.channel, file.outputInfoAt(0));
    EXPECT_EQ(config.triggerSet1.first.value, 12.5);
    EXPECT_EQ(config.beaconMask, 77);
    EXPECT_EQ(config.bridgeModeLow, 2);
    EXPECT_EQ(config.bridgeModeHigh, 3);
    EXPECT_EQ(config.telemetryBaud, 9600u);

    file.writeLoggerConfig();
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LIGHTS), 1);

    Closer closer;
    File& again = reopened(file, closer.files);
    EXPECT_EQ(again.loggerConfig().triggerSet1.first.channel, again.outputInfoAt(0));
    EXPECT_EQ(again.loggerConfig().triggerSet1.first.comparison, 2);
    EXPECT_FALSE(again.loggerConfig().triggerSet2.present);

    vlx::StfLoggerConfig none = file.loggerConfig();
    none.triggerSet1.present = false;
    file.setLoggerConfig(none);
    file.writeLoggerConfig();
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LIGHTS), 0);
}

TEST_F(StfFileTest, LegacyFamilyReadsItsPackedRateByteAndEightTriggerSets)
{
    StfBuilder builder(EQUIP_ZQ11);
    builder.setRunTime(1000);
    StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_ABS_RATE, 0x8D);
    StfBuilder::set<std::uint32_t>(builder.sessionItem(), VID_CAN1_ID, 300);
    for (int i = 0; i < 3; ++i)
        addTriggerSet(builder.sessionItem(), nullptr, static_cast<std::uint8_t>(i));

    File& file = openBuilt(builder);
    const vlx::StfLoggerConfig& config = file.loggerConfig();
    EXPECT_EQ(config.can1Timing0, 1);
    EXPECT_EQ(config.flag1, 1);
    EXPECT_EQ(config.flag2, 1);
    EXPECT_EQ(config.rateFlag, 0);
    EXPECT_EQ(config.can2Timing0, 0);
    EXPECT_EQ(config.can1Id, 1408);
    EXPECT_EQ(config.can2Id, 300);
    ASSERT_EQ(config.triggerSets.size(), 8u);
    EXPECT_EQ(config.triggerSets[2].combination, 2);
    EXPECT_EQ(config.triggerSets[2].first.comparison, 2);
    for (std::size_t i = 3; i < 8; ++i)
        EXPECT_EQ(config.triggerSets[i].first.comparison, 0) << i;

    file.writeLoggerConfig();
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LIGHTS), 8);
}

TEST_F(StfFileTest, LegacyRecordKeepsBitOneAndTheSerialCodesThroughASave)
{
    StfBuilder builder(EQUIP_ZQ11L9);
    builder.setRunTime(1000);
    OB5_Item serial = builder.addSource("Serial", 7);
    StfBuilder::set<std::uint16_t>(serial, VID_INPUT_TYPE, 4);
    OB5_Item second = builder.addSource("Second", 7);
    StfBuilder::set<std::uint16_t>(second, VID_INPUT_TYPE, 5);
    File& file = openBuilt(builder);

    vlx::StfLoggerConfig config = file.loggerConfig();
    config.can2Timing0 = 1;
    config.serialType = 21;
    config.telemetrySize = 100;
    config.secondSerialCode = 3;
    config.secondTelemetrySize = 7;
    config.optionBit4 = 1;
    file.setLoggerConfig(config);
    file.writeLoggerConfig();

    Closer closer;
    const vlx::StfLoggerConfig& back = reopened(file, closer.files).loggerConfig();
    EXPECT_EQ(back.can2Timing0, 1);
    EXPECT_EQ(back.serialType, 21);
    EXPECT_EQ(back.telemetrySize, 100);
    EXPECT_EQ(back.secondSerialCode, 3);
    EXPECT_EQ(back.secondTelemetrySize, 7);
    EXPECT_EQ(back.optionBit4, 1);
    EXPECT_EQ(back.optionBit5, 0);
}

TEST_F(StfFileTest, ConditionWithTheBeaconNumberNamesTheBeaconChannel)
{
    StfBuilder builder(EQUIP_ZQ7);
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item output = builder.addOutput("Out", source);
    OB5_Item lights = addTriggerSet(builder.sessionItem(), output, 0);
    StfBuilder::set<std::uint8_t>(OB5_getItem(lights, TID_GROUP, 0), VID_CHAN_INDEX, 255);
    OB5_Item zero = StfBuilder::append(builder.sessionItem(), TID_ZERO_TRIGGER);
    StfBuilder::setText(zero, VID_NAME, "Out");

    File& file = openBuilt(builder);
    ASSERT_TRUE(file.beaconChannel());
    EXPECT_EQ(file.loggerConfig().triggerSet1.first.channel, file.beaconChannel());
    EXPECT_EQ(file.loggerConfig().zeroTrigger.channel, file.outputInfoAt(0));
    EXPECT_EQ(vlx::loggerChannelNumber(file, file.beaconChannel()), 255);
}

TEST_F(StfFileTest, ZeroTriggerGetsAnItemOnlyWhenItIsComplete)
{
    struct Case
    {
        const char* what;
        double value;
        std::uint8_t comparison;
        int items;
    };
    const Case cases[] = {
        {"complete", 3.0, 1, 1},
        {"value NaN", std::numeric_limits<double>::quiet_NaN(), 1, 0},
        {"no comparison", 3.0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(EQUIP_ZQ9);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("S", 7);
        builder.addOutput("Out", source);
        File& file = openBuilt(builder);
        vlx::StfLoggerConfig config = file.loggerConfig();
        config.zeroTrigger.channel = file.outputInfoAt(0);
        config.zeroTrigger.value = c.value;
        config.zeroTrigger.comparison = c.comparison;
        file.setLoggerConfig(config);
        file.writeLoggerConfig();
        ASSERT_EQ(OB5_getItemCount(file.sessionItem(), TID_ZERO_TRIGGER), c.items);
        if (c.items == 1)
        {
            OB5_Item zero = OB5_getItem(file.sessionItem(), TID_ZERO_TRIGGER, 0);
            EXPECT_EQ(stftest::storedNumber<std::uint16_t>(zero, VID_WORD), 3);
            EXPECT_EQ(OB5_getReference(zero, 1), OB5_getItem(file.sessionItem(), TID_OUTPUT, 0));
        }
    }
}

TEST_F(StfFileTest, LoggerChannelNumbersOfTheBeaconFamily)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        std::vector<std::uint16_t> inputTypes;
        std::size_t channel;   // source index
        int expected;
    };
    const Case cases[] = {
        {"third CAN input of kind 28", EQUIP_ZQ7, {3, 1, 3, 3}, 3, 247},
        {"first analogue input of kind 28", EQUIP_ZQ7, {3, 1}, 1, 217},
        {"second speed input of kind 30", EQUIP_ZQ8, {2, 0, 2}, 2, 2},
        {"other input of kind 31", EQUIP_QUVEN8, {5}, 0, 0},
        {"analogue input of kind 25", EQUIP_ZQ9, {1, 1}, 1, 129},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        for (std::size_t i = 0; i < c.inputTypes.size(); ++i)
        {
            OB5_Item source = builder.addSource("S" + std::to_string(i), 7);
            StfBuilder::set<std::uint16_t>(source, VID_INPUT_TYPE, c.inputTypes[i]);
        }
        File& file = openBuilt(builder);
        EXPECT_EQ(vlx::loggerChannelNumber(file, file.sourceInfoAt(c.channel)), c.expected);
    }
}

TEST_F(StfFileTest, PackedTriggerSummaryOfKinds28To31)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        std::uint8_t combination;
        bool linearSensor;
        int expected;   // -1: no summary stored
    };
    const Case cases[] = {
        {"kind 28, linear sensor, combination 2", EQUIP_ZQ7, 2, true, 0x04 | 0x01 | 0x08},
        {"kind 31 without sensor", EQUIP_QUVEN8, 0, false, 0x01},
        {"kind 25 stores none", EQUIP_ZQ9, 2, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("S", 7);
        OB5_Item output = builder.addOutput("Out", source);
        if (c.linearSensor)
        {
            OB5_Item scalar = StfBuilder::append(builder.sessionItem(), TID_SCALAR);
            StfBuilder::setText(scalar, VID_NAME, "Gain");
            StfBuilder::reference(output, 65, scalar);
        }
        addTriggerSet(builder.sessionItem(), output, c.combination);
        File& file = openBuilt(builder);
        ASSERT_EQ(file.loggerConfig().triggerSet1.first.channel, file.outputInfoAt(0));
        file.writeLoggerConfig();
        OB5_Item lights = OB5_getItem(file.sessionItem(), TID_LIGHTS, 0);
        ASSERT_NE(lights, nullptr);
        EXPECT_EQ(stftest::storedNumber<std::uint8_t>(lights, VID_LOGIC, 0xEE), c.expected < 0 ? 0xEE : c.expected);
    }
}
