#include "channels/setup_channelnames.h"

#include <gtest/gtest.h>

namespace {

using enum ChannelFilterFlag;

TEST(ChannelNames, SuffixPositionPassesPunctuationThenDigits)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* suffix;
        int want;
    } cases[] = {
        {L"Oil:Sensor", L":Sensor", 3},
        {L"Oil:Sensor.2", L":Sensor", 3},
        {L"Oil:Sensor_.-12", L":Sensor", 3},
        {L"Oil:Sensor2", L":Sensor", 3},
        {L"Oil:Sensor.", L":Sensor", 3},
        {L":Sensor", L":Sensor", 0},
        {L"Speed_raw - CAN", L" - CAN", 9},
        // Digits come last: a digit run before the punctuation is no numbering.
        {L"Oil:Sensor2.", L":Sensor", -1},
        // A blank is no punctuation.
        {L"Oil:Sensor 2", L":Sensor", -1},
        {L"Oil:sensor", L":Sensor", -1},
        {L"Oil:SensorX", L":Sensor", -1},
        {L"Sensor", L":Sensor", -1},
        {L"OilSensor.2", L":Sensor", -1},
        {L"Oil:Senso:", L":Sensor", -1},
        {L"", L":Sensor", -1},
        {L"Oil", L"", -1},
        // A suffix that ends in punctuation or digits ends inside the runs.
        {L"Rev.2", L"v.", 2},
        {L"Bank23", L"Bank2", 0},
        {L"Bank2_3", L"Bank2", 0},
        // The three trailing blanks are part of the suffix.
        {L"Gear_OnChangeRevert   ", ChannelNameSuffix::OnChangeRevert, 4},
        {L"Gear_OnChangeRevert   _2", ChannelNameSuffix::OnChangeRevert, 4},
        {L"Gear_OnChangeRevert", ChannelNameSuffix::OnChangeRevert, -1},
        {L"Gear_OnChangeRevert ", ChannelNameSuffix::OnChangeRevert, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(suffixPosition(c.text, c.suffix), c.want) << kelm::String(c.text).toUtf8() << " / " << kelm::String(c.suffix).toUtf8();
        const kelm::String stripped = stripSuffix(c.text, c.suffix);
        EXPECT_EQ(stripped, c.want < 0 ? kelm::String(c.text) : kelm::String(c.text).mid(0, c.want));
    }
}

TEST(ChannelNames, BaseNameCutsSuffixesUntilNothingChanges)
{
    const ChannelFilterFlags rawCan = Raw | CanSource;
    struct Case
    {
        const wchar_t* name;
        ChannelFilterFlags flags;
        const wchar_t* base;
        const wchar_t* display;
    } cases[] = {
        {L"Oil:Sensor.2", Output, L"Oil", L"Oil"},
        {L"Gear_string_3", Output, L"Gear", L"Gear"},
        {L"Speed_raw - CAN", rawCan, L"Speed", L"Speed - CAN"},
        {L"Speed_raw", rawCan, L"Speed", L"Speed - CAN"},
        // ":Sensor" is tried before ":Source": only a second pass reaches it.
        {L"Oil:Sensor.2:Source", Output, L"Oil", L"Oil"},
        {L"RPM - CAN_raw", rawCan, L"RPM", L"RPM - CAN"},
        {L"Fuel:Value_string", Output, L"Fuel", L"Fuel"},
        {L"Lap:Value.10", Output, L"Lap", L"Lap"},
        {L"Tyre_OnChangeRevert   ", Output, L"Tyre", L"Tyre"},
        {L"Tyre_OnChangeRevert", Output, L"Tyre_OnChangeRevert", L"Tyre_OnChangeRevert"},
        // The CAN suffixes belong to raw CAN sources only, also when an output is fed by one.
        {L"Speed_raw - CAN", Output | CanSource, L"Speed_raw - CAN", L"Speed_raw - CAN"},
        {L"Speed_raw", Raw | Predefined, L"Speed_raw", L"Speed_raw"},
        {L"Oil Sensor", Output, L"Oil Sensor", L"Oil Sensor"},
        // No ':' or '_' in the name: only a raw CAN source's " - CAN" can still go.
        {L"RPM - CAN", rawCan, L"RPM", L"RPM - CAN"},
        {L"RPM - CAN", Output, L"RPM - CAN", L"RPM - CAN"},
        {L"RPM - CAN.2", rawCan, L"RPM", L"RPM - CAN"},
        {L"", rawCan, L"", L" - CAN"},
    };
    int ownDisplayNames = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(channelBaseName(c.name, c.flags), c.base) << kelm::String(c.name).toUtf8();
        EXPECT_EQ(channelDisplayName(c.name, c.flags), c.display) << kelm::String(c.name).toUtf8();
        // A name taken as its own display name must be what the display shows.
        if (isOwnDisplayName(c.name, c.flags)) {
            EXPECT_STREQ(c.display, c.name);
            ++ownDisplayNames;
        }
    }
    // The plain names among the cases are known as such.
    EXPECT_GE(ownDisplayNames, 2);
}

} // namespace
