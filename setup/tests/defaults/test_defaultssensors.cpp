/*
 * Describes a display through the fixture's fields, runs the defaults pass and reads back the
 * sensor sources, conversions and output channels it leaves in the setup. The display has to be
 * filled in before createSetup or ensureSetup, because the pass works from it. In the channels
 * checked here, reference 1 (and 2 where there is a second input) leads to a source and reference
 * 65 to the conversion. Several tests then edit the result and run ensureSetup again, which
 * separates what the pass restores from what it leaves to the user.
 */
#include "defaults/test_defaultsfixture.h"

#include "base/kelm_narrowcast.h"

#include <gmock/gmock.h>

using namespace defaultstest;
using testing::ElementsAre;

TEST_F(DefaultsTest, DisplayInformationChannels)
{
    // Six types go in but the table below has five rows: 11 is the type without a name, so the
    // count of sources at the end is 5.
    display.listA = {0, 1, 2, 5, 10, 11};
    createSetup();

    // One conversion item is shared by the channels of the table, so each is compared with this
    // same item and not with one of its own.
    const OB5_Item x1 = named(TID_SCALAR, "x1 scalar");
    struct Case
    {
        std::uint16_t type;
        const char* name;
        const char* units;
    } cases[] = {
        {0, "Current Page", nullptr},
        {1, "Reset Count", nullptr},
        {2, "Usage Time (hours)", "time:h"},
        {5, "Internal Storage Free", "data_size:KiB"},
        {10, "Video Playback Playing", nullptr},
    };
    for (const Case& c : cases) {
        // The source is named after its channel plus "_Raw": "Reset Count" reads from "Reset
        // Count_Raw".
        const OB5_Item source = named(TID_DISPLAY_INFO, std::string(c.name) + "_Raw");
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(number<std::uint16_t>(source, VID_DISPLAY_INFO_TYPE), c.type);
        const OB5_Item channel = output(c.name);
        ASSERT_NE(channel, nullptr) << c.name;
        EXPECT_EQ(OB5_getReference(channel, 1), source) << c.name;
        EXPECT_EQ(OB5_getReference(channel, 65), x1) << c.name;
        // No units in the table means that the value must be absent from the item, which is
        // stricter than an empty text.
        if (c.units)
            EXPECT_EQ(Obsidia5::getUtf8(channel, VID_UNITS), c.units) << c.name;
        else
            EXPECT_EQ(OB5_valueHandle(channel, VID_UNITS), nullptr) << c.name;
    }
    // A type without a name makes nothing.
    EXPECT_EQ(OB5_getItemCount(setup(), TID_DISPLAY_INFO), 5);

    // This channel takes the KiB output as its input, not the display's source. Its multiplier is
    // 1/1024 = 0.0009765625, which a double holds exactly, so the plain comparison is sound: 2048
    // KiB gives 2 MiB.
    const OB5_Item inMib = output("Internal Storage Free M");
    const OB5_Item divider = named(TID_SCALAR, "d1024 scalar");
    EXPECT_EQ(Obsidia5::getUtf8(inMib, VID_UNITS), "data_size:MiB");
    EXPECT_EQ(OB5_getReference(inMib, 1), output("Internal Storage Free"));
    EXPECT_EQ(OB5_getReference(inMib, 65), divider);
    EXPECT_EQ(number<double>(divider, VID_MULTIPLIER), 0.0009765625);

    // An edited type is put back; units are written on every pass.
    setNumber(named(TID_DISPLAY_INFO, "Reset Count_Raw"), VID_DISPLAY_INFO_TYPE, std::uint16_t{9});
    OB5_setUtf8(inMib, VID_UNITS, "data_size:GiB");
    ensureSetup();
    EXPECT_EQ(number<std::uint16_t>(named(TID_DISPLAY_INFO, "Reset Count_Raw"), VID_DISPLAY_INFO_TYPE), 1);
    EXPECT_EQ(Obsidia5::getUtf8(inMib, VID_UNITS), "data_size:MiB");
}

TEST_F(DefaultsTest, ThermocoupleNeedsBothInputs)
{
    display.analogues = {1, 2};
    display.thermocoupleAnalogue = 2;
    createSetup();
    // Both raw analogues exist here, so it is the absent internal temperature input that keeps the
    // program and its two outputs from being made.
    EXPECT_EQ(OB5_getItemCount(setup(), TID_MATHS), 0);
    EXPECT_EQ(output("Thermocouple (TESTDASH)"), nullptr);
    EXPECT_EQ(output("Thermocouple Raw (TESTDASH)"), nullptr);
}

TEST_F(DefaultsTest, ThermocoupleChannels)
{
    display.analogues = {1, 2};
    display.thermocoupleAnalogue = 2;
    display.internalTempAnalogue = 1;
    createSetup();

    const OB5_Item program = named(TID_MATHS, "Thermocouple CJC (TESTDASH)");
    ASSERT_EQ(OB5_getItemCount(program, TID_GROUP), 11);
    // Operators and numbers in their order.
    std::vector<std::string> tokens;
    for (std::int32_t i = 0; i < 11; ++i) {
        const OB5_Item token = OB5_getItem(program, TID_GROUP, i);
        // A token holds either a number or an operator, and the presence of VID_DOUBLE decides
        // which is read. std::to_string writes six decimals, so 327 turns into "327.000000" and
        // cannot be mistaken for an operator.
        const bool isNumber = OB5_valueHandle(token, VID_DOUBLE) != nullptr;
        tokens.push_back(isNumber ? std::to_string(number<double>(token, VID_DOUBLE))
                                  : std::to_string(number<std::uint16_t>(token, VID_OPERATOR)));
    }
    EXPECT_THAT(tokens, ElementsAre("5", "5", "0", "2", "327.000000", "6", "3", "0.206250", "6", "1", "0"));

    const OB5_Item compensated = output("Thermocouple Raw (TESTDASH)");
    // The order of the two inputs matters to the program: reference 1 is the internal temperature
    // (analogue 1), reference 2 the thermocouple (analogue 2).
    EXPECT_EQ(OB5_getReference(compensated, 1), output("A01 Raw"));
    EXPECT_EQ(OB5_getReference(compensated, 2), output("A02 Raw"));
    EXPECT_EQ(OB5_getReference(compensated, 65), program);
    const OB5_Item function = named(TID_FUNCTION, "Thermocouple (TESTDASH)");
    const OB5_Item channel = output("Thermocouple (TESTDASH)");
    EXPECT_EQ(OB5_getReference(channel, 1), compensated);
    EXPECT_EQ(OB5_getReference(channel, 65), function);

    ASSERT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 13);
    // Items are counted from 0, so this is the fourth pair; the last of the 13 has index 12.
    const OB5_Item third = OB5_getItem(function, TID_FT_IOPAIR, 3);
    EXPECT_EQ(number<std::uint16_t>(third, VID_FTI_WORD), 368);
    EXPECT_EQ(number<double>(third, VID_FTO_DOUBLE), 50.0);
    const OB5_Item last = OB5_getItem(function, TID_FT_IOPAIR, 12);
    EXPECT_EQ(number<std::uint16_t>(last, VID_FTI_WORD), 4010);
    EXPECT_EQ(number<double>(last, VID_FTO_DOUBLE), 1200.0);

    // Another pass keeps the program's tokens and puts the table back.
    OB5_deleteItem(OB5_getItem(program, TID_GROUP, 10));
    setNumber(third, VID_FTO_DOUBLE, 55.0);
    OB5_appendItems(function, TID_FT_IOPAIR, 1);
    ensureSetup();
    EXPECT_EQ(OB5_getItemCount(program, TID_GROUP), 10);
    ASSERT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 13);
    // The pair is fetched anew instead of read through the earlier handle, so the check holds
    // whether the pass rewrites the pairs or makes them again.
    EXPECT_EQ(number<double>(OB5_getItem(function, TID_FT_IOPAIR, 3), VID_FTO_DOUBLE), 50.0);
}

TEST_F(DefaultsTest, InternalInputsBeyondOneByteEndThePass)
{
    display.analogues = {1};
    display.internalTempAnalogue = 1;
    // 300 is above 255, the largest value of one byte, so narrowing it throws.
    display.thermocoupleAnalogue = 300;
    storedSetup();
    EXPECT_THROW(ensureSetup(), kelm::narrow_cast_error);
    // What came before the failing step stays; the step stopped at its narrowing.
    EXPECT_NE(output("A01 Raw"), nullptr);
    EXPECT_NE(named(TID_MATHS, "Thermocouple CJC (TESTDASH)"), nullptr);
    EXPECT_EQ(output("Thermocouple Raw (TESTDASH)"), nullptr);
    // The internal temperature has a valid input, yet its output is absent because its step comes
    // after the thermocouple's and the exception ended the pass.
    EXPECT_EQ(output("Internal Temp. (TESTDASH)"), nullptr);

    session.reset();
    // With the thermocouple switched off the pass gets as far as the battery, whose 256 is the
    // first value that no longer fits. The internal temperature output found afterwards shows that
    // its step had already run.
    display.thermocoupleAnalogue = -1;
    display.batteryAnalogue = 256;
    storedSetup();
    EXPECT_THROW(ensureSetup(), kelm::narrow_cast_error);
    EXPECT_NE(output("Internal Temp. (TESTDASH)"), nullptr);
}

TEST_F(DefaultsTest, InternalTemperatureLinksOnlyWhatIsMissing)
{
    display.analogues = {4};
    display.internalTempAnalogue = 4;
    display.internalTempScale = 0.5;
    display.internalTempOffset = -10;
    createSetup();
    const OB5_Item channel = output("Internal Temp. (TESTDASH)");
    const OB5_Item scalar = named(TID_SCALAR, "Internal T (TESTDASH)");
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.5);
    EXPECT_EQ(number<double>(scalar, VID_OFFSET), -10.0);
    EXPECT_EQ(OB5_getReference(channel, 65), scalar);
    EXPECT_EQ(OB5_getReference(channel, 1), output("A04 Raw"));

    // The conversion reference removed: the existing scalar, with the user's values, is linked again.
    setNumber(scalar, VID_MULTIPLIER, 0.75);
    // The edited multiplier tells linking from making anew: a fresh scalar would carry the
    // display's 0.5, the linked one still has 0.75.
    ASSERT_EQ(OB5_deleteItem(referenceRecord(channel, 65)), OB5_OK);
    ensureSetup();
    EXPECT_EQ(OB5_getReference(channel, 65), scalar);
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.75);

    // Live references of the user's choice stay.
    const OB5_Item mine = addNamed(setup(), TID_SCALAR, "Mine");
    const OB5_Item source = addNamed(setup(), TID_OUTPUT, "Probe");
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, mine), OB5_OK);
    ASSERT_EQ(OB5_createReference(channel, 1, VID_NAME, source), OB5_OK);
    // Here the user's conversion and source win. The battery channel behaves the other way round
    // in a stored setup, so the two steps can't share one linking rule.
    ensureSetup();
    EXPECT_EQ(OB5_getReference(channel, 65), mine);
    EXPECT_EQ(OB5_getReference(channel, 1), source);
}

TEST_F(DefaultsTest, BatteryVoltageIsLinkedInANewSetup)
{
    display.analogues = {0, 7};
    display.batteryAnalogue = 7;
    createSetup();
    const OB5_Item channel = output("Battery Volts (TESTDASH)");
    const OB5_Item scalar = named(TID_SCALAR, "Volts (TESTDASH)");
    EXPECT_EQ(number<std::uint8_t>(channel, VID_PREDEFINED), 1);
    EXPECT_EQ(OB5_getReference(channel, 1), output("A07 Raw"));
    EXPECT_EQ(OB5_getReference(channel, 65), scalar);
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.0043478);
    EXPECT_EQ(number<double>(scalar, VID_OFFSET), 0.55);

    // Without its raw output the battery channel keeps only its conversion.
    session.reset();
    // batteryAnalogue is still 7, but without 7 in the list no "A07 Raw" is made, so the channel
    // has nothing to use as reference 1.
    display.analogues = {0};
    createSetup();
    EXPECT_EQ(OB5_getReference(output("Battery Volts (TESTDASH)"), 1), nullptr);
    EXPECT_EQ(OB5_getReference(output("Battery Volts (TESTDASH)"), 65), named(TID_SCALAR, "Volts (TESTDASH)"));
}

TEST_F(DefaultsTest, BatteryVoltageOfAStoredSetup)
{
    display.analogues = {0, 7};
    display.batteryAnalogue = 7;
    storedSetup();
    const OB5_Item channel = addNamed(setup(), TID_OUTPUT, "Battery Volts (TESTDASH)");
    const OB5_Item volts = addNamed(setup(), TID_SCALAR, "Volts (TESTDASH)");
    // The offset is left out on purpose: the pass must neither overwrite the stored multiplier nor
    // add the offset that a new scalar would get.
    setNumber(volts, VID_MULTIPLIER, 0.25);
    // Missing references are filled in; the stored scalar keeps its values.
    ensureSetup();
    EXPECT_EQ(OB5_getReference(channel, 65), volts);
    EXPECT_EQ(OB5_getReference(channel, 1), output("A07 Raw"));
    EXPECT_EQ(number<double>(volts, VID_MULTIPLIER), 0.25);
    EXPECT_EQ(OB5_valueHandle(volts, VID_OFFSET), nullptr);
    EXPECT_EQ(number<std::uint8_t>(channel, VID_PREDEFINED), 1);

    // Live references are pointed at the display's own source and conversion again.
    const OB5_Item mine = addNamed(setup(), TID_SCALAR, "Mine");
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, mine), OB5_OK);
    ASSERT_EQ(OB5_createReference(channel, 1, VID_NAME, output("A00 Raw")), OB5_OK);
    ensureSetup();
    EXPECT_EQ(OB5_getReference(channel, 65), volts);
    EXPECT_EQ(OB5_getReference(channel, 1), output("A07 Raw"));
    EXPECT_EQ(countNamed(setup(), TID_OUTPUT, "Battery Volts (TESTDASH)"), 1);
}

TEST_F(DefaultsTest, InternalInputsThatTheDisplayLacksMakeNothing)
{
    // Raw outputs exist for the three inputs used below, so an absent channel can be put down to
    // the case's -1 and not to a lacking source.
    display.analogues = {0, 1, 2};
    struct Case
    {
        const char* what;
        // -1 stands for an input the display lacks, while 0 is a real input, as the last case
        // shows with a thermocouple on analogue 0.
        std::int32_t thermocouple, internalTemp, battery;
        std::vector<std::string> outputs;   // the internal inputs' outputs made
    } cases[] = {
        {"none", -1, -1, -1, {}},
        {"battery only", -1, -1, 2, {"Battery Volts (TESTDASH)"}},
        {"internal temperature only", -1, 1, -1, {"Internal Temp. (TESTDASH)"}},
        {"thermocouple without internal temperature", 0, -1, -1, {}},
        {"all", 0, 1, 2,
         {"Thermocouple Raw (TESTDASH)", "Thermocouple (TESTDASH)", "Internal Temp. (TESTDASH)",
          "Battery Volts (TESTDASH)"}},
    };
    for (const Case& c : cases) {
        // Without a fresh session the outputs of the previous case would be counted with this
        // one's.
        session.reset();
        display.thermocoupleAnalogue = c.thermocouple;
        display.internalTempAnalogue = c.internalTemp;
        display.batteryAnalogue = c.battery;
        createSetup();
        std::vector<std::string> made;
        for (const std::string& name : childNames(setup(), TID_OUTPUT)) {
            // The suffix leaves out the raw outputs such as "A00 Raw". The names are then compared
            // as a list, so the order in which the channels are made counts too.
            if (name.ends_with("(TESTDASH)"))
                made.push_back(name);
        }
        EXPECT_EQ(made, c.outputs) << c.what;
        EXPECT_EQ(OB5_getItemCount(setup(), TID_MATHS), c.thermocouple >= 0 && c.internalTemp >= 0 ? 1 : 0) << c.what;
    }
}
