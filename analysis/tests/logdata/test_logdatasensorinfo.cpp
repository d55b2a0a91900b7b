/*
 * Checks how a formula record, SensorInfoRecord, is written onto a LogChannelInfo: its terms
 * become a script text, its range and flags go to the channel, and a sensor information is filled
 * beside it. Two tests look at what must survive, one when the terms cannot be read and one when
 * the channel already has flags and a sensor information. Another builds a channel, a formula and
 * their references in an Obsidia5 session and loads them through loadSensorInfo, which ends in the
 * same fields.
 */
#include "logdata/vlx_logdatachannelinfo.h"
#include "maths/language/vlx_formulareader.h"
#include "maths/language/vlx_mathexception.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

using kelm::String;
using vlx::LogChannelInfo;
using vlx::ObsidiaMath::FormulaTerm;
using vlx::ObsidiaMath::SensorInfoRecord;

namespace {

// 'Oil' * 1.23456789, read from the terms as the display stores them.
SensorInfoRecord oilFormula()
{
    // The terms stand in reading order: an input taken from inputNames, an operator, then a
    // literal that carries its own number. The tests expect them to give the script 'Oil' *
    // 1.23456789.
    SensorInfoRecord record;
    record.name = L"Calc";
    record.terms = {{0, 0}, {3, 0}, {255, 1.23456789}};
    record.inputNames = {L"Oil"};
    return record;
}

} // namespace

TEST(SensorInfoOnLogChannel, NameRangeScriptAndRealSamples)
{
    // The first range is stored upside down, 9 to 1. The channel must get it in order as 1 to 9,
    // while the sensor information keeps 9 and 1.
    struct Case { bool autoRange; double minimum; double maximum; } cases[] = {{false, 9.0, 1.0}, {true, 1.0, 9.0}};
    for (const Case& c : cases) {
        SensorInfoRecord record = oilFormula();
        record.autoRange = c.autoRange;
        record.minimum = c.minimum;
        record.maximum = c.maximum;
        LogChannelInfo info;
        // The channel starts with AutoRange opposite to the record's, so applyTo has to set or
        // clear the flag itself; a stale value fails the check below. RawLayout must go in both
        // cases.
        info.flags = LogChannelInfo::RawLayout | (c.autoRange ? 0u : LogChannelInfo::AutoRange);
        record.applyTo(info);

        EXPECT_EQ(info.name, String(L"Calc"));
        // Literals keep every digit: the script is compiled again.
        EXPECT_EQ(info.script, String(L"'Oil' * 1.23456789"));
        EXPECT_EQ(info.flags, LogChannelInfo::OwnRate | (c.autoRange ? LogChannelInfo::AutoRange : 0u));
        EXPECT_EQ(info.rawType, 0x48);
        EXPECT_EQ(info.sampleWidth, 8);
        EXPECT_EQ(info.minimum, 1.0);
        EXPECT_EQ(info.maximum, 9.0);
        ASSERT_TRUE(info.sensorInfo());
        EXPECT_EQ(info.sensorInfo()->rawType, 0x48);
        EXPECT_EQ(info.sensorInfo()->sampleWidth, 8);
        // The sensor keeps the range as stored.
        EXPECT_EQ(info.sensorInfo()->minimum, c.minimum);
        EXPECT_EQ(info.sensorInfo()->maximum, c.maximum);
    }
}

TEST(SensorInfoOnLogChannel, UnreadableTermsChangeNothing)
{
    SensorInfoRecord record;
    record.name = L"Broken";
    // A term that cannot be turned into script text. The checks after the throw hold only if
    // applyTo builds the script before it writes the first field.
    record.terms = {{19, 0}};
    LogChannelInfo info;
    info.name = L"before";
    EXPECT_THROW(record.applyTo(info), vlx::MathVMException);
    EXPECT_EQ(info.name, String(L"before"));
    EXPECT_EQ(info.flags, LogChannelInfo::DefaultFlags);
    EXPECT_EQ(info.rawType, 2);
    EXPECT_FALSE(info.sensorInfo());
}

TEST(SensorInfoOnLogChannel, LoadedFromTheChannelItem)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    // Appends one item and returns the last of its kind, at count - 1. It uses EXPECT because the
    // ASSERT macros return without a value and do not compile in a lambda that returns an item.
    const auto add = [](OB5_Item parent, std::uint16_t tid) {
        EXPECT_EQ(OB5_appendItems(parent, tid, 1), OB5_OK);
        return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
    };
    const OB5_Item channel = add(root, 109);
    OB5_setUtf8(channel, VID_NAME, "Sum");
    const OB5_Item sensor = add(root, TID_MATHS);
    OB5_setUtf8(sensor, VID_NAME, "Formula");
    // Input, plus, input: with the names below this reads 'A' + 'B'.
    for (const std::uint16_t op : {0, 1, 0}) {
        const OB5_Item term = add(sensor, TID_GROUP);
        ASSERT_EQ(OB5_setValue(term, VID_OPERATOR, &op, sizeof op), OB5_OK);
    }
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, sensor), OB5_OK);
    // The input names hang on the channel and not on the formula; A with the number 1 comes first
    // in the script and B with 2 second.
    for (const auto& [rid, name] : {std::pair<std::uint16_t, const char*>{1, "A"}, {2, "B"}}) {
        const OB5_Item reference = add(channel, TID_REFERENCE);
        ASSERT_EQ(OB5_setValue(reference, VID_RID, &rid, sizeof rid), OB5_OK);
        OB5_setUtf8(reference, VID_NAME, name);
    }

    LogChannelInfo info;
    vlx::ObsidiaMath::loadSensorInfo(channel, info);
    // The channel's own name wins over the name Formula of the referenced item.
    EXPECT_EQ(info.name, String(L"Sum"));
    EXPECT_EQ(info.script, String(L"'A' + 'B'"));
    EXPECT_TRUE(info.hasFlag(LogChannelInfo::AutoRange));
    EXPECT_EQ(info.maximum, 65535.0);
}

TEST(SensorInfoOnLogChannel, OtherFlagsAndAnExistingSensorInformationAreKept)
{
    SensorInfoRecord record = oilFormula();
    record.autoRange = false;
    record.minimum = -2.0;
    record.maximum = 8.0;
    LogChannelInfo info;
    info.flags = LogChannelInfo::DefaultFlags | LogChannelInfo::FixedOutputRate;
    vlx::LogSensorInfo& sensor = info.ensureSensorInfo();
    // A mark on the existing object. Together with the pointer comparison it shows that applyTo
    // fills this sensor information in place and does not replace it.
    sensor.index = 4;
    record.applyTo(info);

    // AutoRange and one more bit are cleared and one bit is set; FixedOutputRate and the remaining
    // defaults come through.
    EXPECT_EQ(info.flags, ((LogChannelInfo::DefaultFlags | LogChannelInfo::FixedOutputRate | 0x2u) & ~0x400000u) &
                              ~LogChannelInfo::AutoRange);
    ASSERT_EQ(info.sensorInfo().get(), &sensor);
    EXPECT_EQ(sensor.index, 4);
    EXPECT_EQ(sensor.rawType, 0x48);
    EXPECT_EQ(sensor.sampleWidth, 8);
    EXPECT_EQ(sensor.minimum, -2.0);
    EXPECT_EQ(sensor.maximum, 8.0);
}
