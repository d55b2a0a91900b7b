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
    // Tests rely on the fixed values given here: comparison 2 and value 12.5 on the first
    // condition, nothing on the second. The two TID_GROUP children are told apart by their order.
    OB5_Item lights = StfBuilder::append(session, TID_LIGHTS);
    OB5_Item first = StfBuilder::append(lights, TID_GROUP);
    StfBuilder::append(lights, TID_GROUP);
    // The combination of the set sits on its first condition. VID_LOGIC on the TID_LIGHTS item
    // itself is another value, the packed summary that some kinds store when the configuration is
    // written.
    StfBuilder::set(first, VID_LOGIC, combination);
    StfBuilder::set<std::uint8_t>(first, VID_COMPARATOR, 2);
    StfBuilder::set(first, VID_DOUBLE, 12.5);
    // Without a channel the condition carries no reference, name or number, so it loads with an
    // empty channel unless the test adds a name.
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
    // The caller's vector owns the File through a pointer, so the returned reference stays valid
    // when the vector grows. The fixture does not hold this file and will not close it, so the
    // caller has to.
    auto& again = *keep.emplace_back(std::make_unique<File>());
    EXPECT_TRUE(again.openStoreFromMemory(bytes.data(), bytes.size()));
    again.load();
    return again;
}

// Closes the files that reopened() adds, also when a failed ASSERT leaves the test early.
// References to such a file or its configuration hold only as long as the Closer lives, so it has
// to be declared before them.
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
    // The bridge mode is one number holding two values: 0x0302 reads as low byte 2 and high byte
    // 3.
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

    // Writing an unchanged configuration must not append a second item next to the loaded one.
    file.writeLoggerConfig();
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LIGHTS), 1);

    Closer closer;
    File& again = reopened(file, closer.files);
    // Each File has its own channel objects, so the expected one has to come from the reopened
    // file, not from the one saved.
    EXPECT_EQ(again.loggerConfig().triggerSet1.first.channel, again.outputInfoAt(0));
    EXPECT_EQ(again.loggerConfig().triggerSet1.first.comparison, 2);
    EXPECT_FALSE(again.loggerConfig().triggerSet2.present);

    // A change is made on a copy, handed over with setLoggerConfig() and carried to the session's
    // items by writeLoggerConfig(). Clearing the flag is enough to remove the item, though the set
    // still holds its channel and value.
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
    // 0x8D is 1000 1101 in binary: bits 0, 2, 3 and 7 are set, bits 1, 4, 5 and 6 are clear. A
    // field read from a set bit gives 1, one from a clear bit 0.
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
    // The number stored under VID_CAN1_ID comes back as can2Id; can1Id reads 1408, which the test
    // stores nowhere.
    EXPECT_EQ(config.can1Id, 1408);
    EXPECT_EQ(config.can2Id, 300);
    // Three items are stored, but the list is filled up to eight with sets of comparison 0. These
    // are written too, so the item count below grows from 3 to 8.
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
    // The serial codes live on sources: the one of input type 4 carries the first type and size,
    // the one of input type 5 the second pair.
    OB5_Item serial = builder.addSource("Serial", 7);
    StfBuilder::set<std::uint16_t>(serial, VID_INPUT_TYPE, 4);
    OB5_Item second = builder.addSource("Second", 7);
    StfBuilder::set<std::uint16_t>(second, VID_INPUT_TYPE, 5);
    File& file = openBuilt(builder);

    vlx::StfLoggerConfig config = file.loggerConfig();
    config.can2Timing0 = 1;
    // The numbers have to fit the packed code they are read from: five bits for a type, up to 31,
    // and seven for a size, up to 127. A code of 0xAE40, for example, gives 21 as 0xAE40 >> 11 and
    // 100 as (0xAE40 >> 4) & 0x7F.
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

// Channel number 255 stands for the beacon channel and outranks the reference: the condition
// points at the output by reference 1 and still gets the beacon.
TEST_F(StfFileTest, ConditionWithTheBeaconNumberNamesTheBeaconChannel)
{
    StfBuilder builder(EQUIP_ZQ7);
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item output = builder.addOutput("Out", source);
    OB5_Item lights = addTriggerSet(builder.sessionItem(), output, 0);
    StfBuilder::set<std::uint8_t>(OB5_getItem(lights, TID_GROUP, 0), VID_CHAN_INDEX, 255);
    OB5_Item zero = StfBuilder::append(builder.sessionItem(), TID_ZERO_TRIGGER);
    // The zero trigger has no reference here, so the name alone has to lead it to the output.
    StfBuilder::setText(zero, VID_NAME, "Out");

    File& file = openBuilt(builder);
    ASSERT_TRUE(file.beaconChannel());
    EXPECT_EQ(file.loggerConfig().triggerSet1.first.channel, file.beaconChannel());
    EXPECT_EQ(file.loggerConfig().zeroTrigger.channel, file.outputInfoAt(0));
    EXPECT_EQ(vlx::loggerChannelNumber(file, file.beaconChannel()), 255);
}

// A zero trigger is complete with a channel, a value that is a number and a comparison other than
// 0. The channel is set in each case, so the table tests the other two one at a time.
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
            // VID_WORD holds the value as a whole number, 3 for 3.0, and reference 1 leads to the
            // output's item, as it does for conditions.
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
    // The number depends on the kind, the input type and the place among sources of that type, not
    // on the plain source index. In {3, 1, 3, 3} source 3 is the third of type 3, since source 1
    // has another type and is not counted. Kinds number differently: the first analogue input of
    // kind 28 gives 217, the second of kind 25 gives 129.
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
    // The first case gives 0x0D: 0x01 is in both summaries, while 0x04 and 0x08 come with the
    // linear sensor and combination 2 together. Kind 25 has the same sensor and combination but no
    // summary, so the kind decides first.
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
            // The sensor counts as linear through a TID_SCALAR item that the output names by
            // reference 65.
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
        // 0xEE is the answer when the item has no VID_LOGIC value. It differs from both real
        // summaries, 0x0D and 0x01, so a missing value cannot pass for a stored one.
        EXPECT_EQ(stftest::storedNumber<std::uint8_t>(lights, VID_LOGIC, 0xEE), c.expected < 0 ? 0xEE : c.expected);
    }
}

TEST_F(StfFileTest, BeaconFamilyRecordSurvivesASaveFieldByField)
{
    // The first id fits the 11 bits of a standard CAN identifier, up to 0x7FF. The second,
    // 0x21ABCDEF once combined, needs an extended one, and 0x20000000 is the first bit above the
    // 29 bits of those, so it has to survive next to the id.
    for (std::uint32_t canOutput : {0x123u, 0x1ABCDEF | 0x20000000u})
    {
        SCOPED_TRACE(canOutput);
        StfBuilder builder(EQUIP_ZQ8);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("Src", 7);
        builder.addOutput("Out", source);
        File& file = openBuilt(builder);

        vlx::StfLoggerConfig config = file.loggerConfig();
        config.flag1 = 1;
        config.serialType = 9;
        config.telemetryBaud = 115200;
        config.telemetrySize = 42;
        config.canOutputId = canOutput;
        // Each timing and bridge byte has a value of its own, so two fields swapped in writing or
        // reading show up.
        config.can1Timing0 = 0x11;
        config.can1Timing1 = 0x22;
        config.can2Timing0 = 0x33;
        config.can2Timing1 = 0x44;
        config.bridgeModeLow = 0x5A;
        config.bridgeModeHigh = 0xA5;
        config.canListenOnly = 7;
        config.can1LittleEndian = true;
        config.can2LittleEndian = false;
        config.canOutputInternals = true;
        config.useAimBeacon = false;
        config.useGpsCanBeacon = true;
        config.beaconMask = 65000;
        config.triggerSet1.present = true;
        config.triggerSet1.combination = 2;
        // The braces fill a condition in the order channel, comparison, value and a last number
        // left at 0. The sets name an output, a source and the beacon channel, and each has to be
        // found again after the save.
        config.triggerSet1.first = {file.outputInfoAt(0), 3, -7.5, 0};
        config.triggerSet1.second = {file.sourceInfoAt(0), 1, 250.0, 0};
        // The second condition of this set is left alone, so it must load again without a channel.
        config.triggerSet2.present = true;
        config.triggerSet2.first = {file.beaconChannel(), 2, 1.0, 0};
        config.zeroTrigger = {file.outputInfoAt(0), 4, 9.0, 0};
        file.setLoggerConfig(config);
        file.writeLoggerConfig();

        Closer closer;
        File& again = reopened(file, closer.files);
        const vlx::StfLoggerConfig& back = again.loggerConfig();
        EXPECT_EQ(back.flag1, 1);
        EXPECT_EQ(back.serialType, 9);
        EXPECT_EQ(back.telemetryBaud, 115200u);
        EXPECT_EQ(back.telemetrySize, 42);
        EXPECT_EQ(back.canOutputId, canOutput);
        EXPECT_EQ(back.can1Timing0, 0x11);
        EXPECT_EQ(back.can1Timing1, 0x22);
        EXPECT_EQ(back.can2Timing0, 0x33);
        EXPECT_EQ(back.can2Timing1, 0x44);
        EXPECT_EQ(back.bridgeModeLow, 0x5A);
        EXPECT_EQ(back.bridgeModeHigh, 0xA5);
        EXPECT_EQ(back.canListenOnly, 7);
        EXPECT_TRUE(back.can1LittleEndian);
        EXPECT_FALSE(back.can2LittleEndian);
        EXPECT_TRUE(back.canOutputInternals);
        EXPECT_FALSE(back.useAimBeacon);
        EXPECT_TRUE(back.useGpsCanBeacon);
        EXPECT_EQ(back.beaconMask, 65000);
        EXPECT_EQ(OB5_getItemCount(again.sessionItem(), TID_LIGHTS), 2);

        ASSERT_TRUE(back.triggerSet1.present);
        EXPECT_EQ(back.triggerSet1.combination, 2);
        EXPECT_EQ(back.triggerSet1.first.channel, again.outputInfoAt(0));
        EXPECT_EQ(back.triggerSet1.first.comparison, 3);
        EXPECT_EQ(back.triggerSet1.first.value, -7.5);
        EXPECT_EQ(back.triggerSet1.second.channel, again.sourceInfoAt(0));
        EXPECT_EQ(back.triggerSet1.second.value, 250.0);
        ASSERT_TRUE(back.triggerSet2.present);
        EXPECT_EQ(back.triggerSet2.first.channel, again.beaconChannel());
        EXPECT_FALSE(back.triggerSet2.second.channel);
        EXPECT_EQ(back.zeroTrigger.channel, again.outputInfoAt(0));
        EXPECT_EQ(back.zeroTrigger.comparison, 4);
        EXPECT_EQ(back.zeroTrigger.value, 9.0);
    }
}

TEST_F(StfFileTest, ConditionsFindTheirChannelByReferenceThenByName)
{
    struct Case
    {
        const char* what;
        bool byReference;
        const char* name;   // VID_NAME of the condition, null: none
        const wchar_t* expected;   // null: no channel
    };
    // In the first case the reference leads to First and the name to Second, and First is
    // expected. A name that matches no output leaves the channel empty and does not fall back on
    // another one.
    const Case cases[] = {
        {"reference wins over the name", true, "Second", L"First"},
        {"name alone", false, "Second", L"Second"},
        {"a name no output has", false, "Nobody", nullptr},
        {"neither", false, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(EQUIP_ZQ7);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("Src", 7);
        OB5_Item first = builder.addOutput("First", source);
        builder.addOutput("Second", source);
        OB5_Item lights = addTriggerSet(builder.sessionItem(), c.byReference ? first : nullptr, 0);
        OB5_Item group = OB5_getItem(lights, TID_GROUP, 0);
        if (c.name != nullptr)
            StfBuilder::setText(group, VID_NAME, c.name);
        File& file = openBuilt(builder);
        const vlx::StfTriggerCondition& condition = file.loggerConfig().triggerSet1.first;
        if (c.expected == nullptr)
            EXPECT_FALSE(condition.channel);
        else
        {
            ASSERT_TRUE(condition.channel);
            EXPECT_EQ(condition.channel->name, kelm::String(c.expected));
        }
    }
}

TEST_F(StfFileTest, LegacyTriggerSetsFollowEveryLightsItemBeyondEight)
{
    StfBuilder builder(EQUIP_ZQ11);
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("Src", 7);
    OB5_Item output = builder.addOutput("Out", source);
    // Eight is the least length of the list, not a limit: ten items give ten sets, and ten are
    // written back. Only the last one names the output, so a channel at index 9 and none at index
    // 8 show that conditions stay with their own item.
    for (int i = 0; i < 10; ++i)
        addTriggerSet(builder.sessionItem(), i == 9 ? output : nullptr, static_cast<std::uint8_t>(i));
    File& file = openBuilt(builder);
    const vlx::StfLoggerConfig& config = file.loggerConfig();
    ASSERT_EQ(config.triggerSets.size(), 10u);
    EXPECT_EQ(config.triggerSets[9].combination, 9);
    EXPECT_EQ(config.triggerSets[9].first.channel, file.outputInfoAt(0));
    EXPECT_EQ(config.triggerSets[9].first.value, 12.5);
    EXPECT_FALSE(config.triggerSets[8].first.channel);
    file.writeLoggerConfig();
    EXPECT_EQ(OB5_getItemCount(file.sessionItem(), TID_LIGHTS), 10);
}

TEST_F(StfFileTest, LegacySerialCodesComeFromTheFirstSerialSourceOfEachType)
{
    StfBuilder builder(EQUIP_ZQ11S);
    builder.setRunTime(1000);
    // 0xA645 gives type 20 and size 100, and 0x0870 gives 1 and 7. The source of input type 3 must
    // not count. The last two repeat types 4 and 5 with 0xFFFF, which would give 31 and 127 if a
    // later source replaced the first.
    const std::pair<std::uint16_t, std::uint16_t> sources[] = {
        {3, 0x1234}, {4, 0xA645}, {5, 0x0870}, {4, 0xFFFF}, {5, 0xFFFF}};
    int n = 0;
    for (const auto& [inputType, code] : sources)
    {
        OB5_Item source = builder.addSource("S" + std::to_string(n++), 7);
        StfBuilder::set<std::uint16_t>(source, VID_INPUT_TYPE, inputType);
        StfBuilder::set<std::uint16_t>(source, VID_CANCODE, code);
    }
    const vlx::StfLoggerConfig& config = openBuilt(builder).loggerConfig();
    EXPECT_EQ(config.serialType, 0xA645 >> 11);
    EXPECT_EQ(config.telemetrySize, (0xA645 >> 4) & 0x7F);
    EXPECT_EQ(config.secondSerialCode, 0x0870 >> 11);
    EXPECT_EQ(config.secondTelemetrySize, (0x0870 >> 4) & 0x7F);

    // Without serial sources both sizes read 0, and kind 29 clears them too.
    for (std::uint16_t kind : {EQUIP_ZQ11S, EQUIP_WJ15})
    {
        SCOPED_TRACE(kind);
        StfBuilder none(kind);
        none.setRunTime(1000);
        const vlx::StfLoggerConfig& empty = openBuilt(none).loggerConfig();
        EXPECT_EQ(empty.telemetrySize, 0);
        EXPECT_EQ(empty.secondTelemetrySize, 0);
    }
}

TEST_F(StfFileTest, ConditionWithoutAChannelLosesEveryTraceOfTheOldOne)
{
    StfBuilder builder(EQUIP_ZQ8);
    builder.setRunTime(1000);
    OB5_Item source = builder.addSource("S", 7);
    OB5_Item output = builder.addOutput("Out", source);
    addTriggerSet(builder.sessionItem(), output, 0);
    File& file = openBuilt(builder);

    vlx::StfLoggerConfig config = file.loggerConfig();
    ASSERT_EQ(config.triggerSet1.first.channel, file.outputInfoAt(0));
    // The built condition has only the reference; this write adds the name, word and channel
    // number, which gives the second write something to remove.
    file.writeLoggerConfig();
    OB5_Item group = OB5_getItem(OB5_getItem(file.sessionItem(), TID_LIGHTS, 0), TID_GROUP, 0);
    ASSERT_NE(group, nullptr);
    for (std::uint16_t vid : {VID_NAME, VID_WORD, VID_CHAN_INDEX})
        EXPECT_TRUE(stftest::hasValue(group, vid)) << vid;
    EXPECT_EQ(OB5_getReference(group, 1), OB5_getItem(file.sessionItem(), TID_OUTPUT, 0));

    // A name, number or reference left behind could let the next load find the old channel again,
    // so each has to go. The value 12.5 belongs to the condition, not to the channel, and stays.
    config.triggerSet1.first.channel.reset();
    file.setLoggerConfig(config);
    file.writeLoggerConfig();
    group = OB5_getItem(OB5_getItem(file.sessionItem(), TID_LIGHTS, 0), TID_GROUP, 0);
    for (std::uint16_t vid : {VID_NAME, VID_WORD, VID_CHAN_INDEX})
        EXPECT_FALSE(stftest::hasValue(group, vid)) << vid;
    EXPECT_EQ(OB5_getReference(group, 1), nullptr);
    EXPECT_EQ(stftest::storedNumber<double>(group, VID_DOUBLE), 12.5);

    Closer closer;
    EXPECT_FALSE(reopened(file, closer.files).loggerConfig().triggerSet1.first.channel);
}

TEST_F(StfFileTest, ConditionWordOfARealChannelIsTruncatedTowardZeroToSixteenBits)
{
    struct Case
    {
        double value;
        std::uint16_t word;
    };
    // The fraction is dropped first, then the low 16 bits are kept: -2.7 becomes -2 and so 0xFFFE,
    // where rounding down would give 0xFFFD; 70000.9 becomes 70000, and 70000 - 65536 is 4464. A
    // wider integer is needed in between, because converting a double straight to a 16-bit type
    // that cannot hold it is undefined in C++.
    const Case cases[] = {{3.9, 3}, {-2.7, 0xFFFE}, {70000.9, 70000 & 0xFFFF}, {-0.5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        StfBuilder builder(EQUIP_ZQ9);
        builder.setRunTime(1000);
        OB5_Item source = builder.addSource("R", 0);
        builder.addOutput("Out", source);
        File& file = openBuilt(builder);
        vlx::StfLoggerConfig config = file.loggerConfig();
        config.zeroTrigger = {file.outputInfoAt(0), 1, c.value, 0};
        file.setLoggerConfig(config);
        file.writeLoggerConfig();
        OB5_Item zero = OB5_getItem(file.sessionItem(), TID_ZERO_TRIGGER, 0);
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(stftest::storedNumber<std::uint16_t>(zero, VID_WORD), c.word);
    }
}
