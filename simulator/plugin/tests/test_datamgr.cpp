#include "firmware_fixture.h"
#include "gaugelist_fixture.h"

#include "channels/vzve9_output.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

using vzve9::DataMgr;

TEST(DataMgr, CreatedEmptyWithInvertedSwitches)
{
    const auto data = std::make_unique<DataMgr>();
    EXPECT_EQ(data->typeCode, 21);
    EXPECT_EQ(data->screen, 0);
    EXPECT_EQ(data->inputCount(), 0);
    for (std::int16_t word : data->inputRecord.words)
        EXPECT_EQ(word, 0);
    EXPECT_EQ(data->inputRecord.stamp, 0u);
    for (std::uint32_t word : data->switchRecord)
        EXPECT_EQ(word, 0u);
    for (std::int32_t value : data->loggedValues)
        EXPECT_EQ(value, 0);
    for (const auto& row : data->canByteRows) {
        for (std::uint8_t byte : row)
            EXPECT_EQ(byte, 0);
    }
    EXPECT_EQ(data->invertedSwitches, 1);
}

TEST(DataMgr, LoggedValuesTakeOnlyPortsOfKindThree)
{
    struct Case
    {
        double value;
        std::uint16_t port;
        int index;   // -1: nothing may change
        std::int32_t want;
    } const cases[] = {
        {12.9, 0x0305, 5, 12},
        {-12.9, 0x0305, 5, -12},
        {0.99, 0x0300, 0, 0},
        {127.5, 0x037F, 127, 127},
        // Reals beyond the integer saturate and NaN reads as 0, never a wild value.
        {1e12, 0x0301, 1, std::numeric_limits<std::int32_t>::max()},
        {-1e12, 0x0301, 1, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), 0x0302, 2, 0},
        {12.9, 0x0205, -1, 0},
        {12.9, 0x0405, -1, 0},
        {12.9, 0x1305, -1, 0},
        {12.9, 0x0380, -1, 0},
        {12.9, 0x03FF, -1, 0},
        {12.9, 0x0005, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        DataMgr data;
        for (std::size_t i = 0; i < DataMgr::LoggedValues; ++i)
            data.loggedValues[i] = 1000 + static_cast<std::int32_t>(i);
        auto want = data.loggedValues;
        if (c.index >= 0)
            want[static_cast<std::size_t>(c.index)] = c.want;
        data.setValue(c.value, 77, c.port);
        EXPECT_EQ(data.loggedValues, want);
    }
}

TEST(InputSampler, EverySecondStepStampsAndFlags)
{
    DataMgr data;
    vzve9::InputSampler sampler;
    sampler.step(10, &data);
    EXPECT_EQ(data.inputRecord.stamp, 0u);
    EXPECT_EQ(sampler.freshInputs, 0);
    sampler.step(20, &data);
    EXPECT_EQ(data.inputRecord.stamp, 20u);
    EXPECT_EQ(sampler.freshInputs, 1);
    EXPECT_EQ(sampler.toggle, 0u);
    // Without a data manager the toggle and the flag still move.
    sampler.freshInputs = 0;
    sampler.step(30, nullptr);
    sampler.step(40, nullptr);
    EXPECT_EQ(sampler.freshInputs, 1);
    EXPECT_EQ(data.inputRecord.stamp, 20u);
}

class DataMgrFirmware : public FirmwareTest
{
};

TEST_F(DataMgrFirmware, TwoUpdatePassesStampTheInputsOnce)
{
    ASSERT_TRUE(start());
    DataMgr& data = *vzve9::firmwareDataMgr();
    vzve9::InputSampler& sampler = vzve9::firmwareSystemState()->inputSampler;
    EXPECT_EQ(sampler.toggle, 0u);
    EXPECT_EQ(sampler.freshInputs, 0);

    ticks(7);
    update();
    EXPECT_EQ(data.inputRecord.stamp, 0u);
    EXPECT_EQ(sampler.freshInputs, 0);
    ticks(3);
    update();
    EXPECT_EQ(data.inputRecord.stamp, 10u);
    EXPECT_EQ(sampler.freshInputs, 1);

    sampler.freshInputs = 0;
    ticks(5);
    update();
    EXPECT_EQ(data.inputRecord.stamp, 10u);
    EXPECT_EQ(sampler.freshInputs, 0);
    update();
    EXPECT_EQ(data.inputRecord.stamp, 15u);
    EXPECT_EQ(sampler.freshInputs, 1);
}

using DataMgrGaugeBlocks = gaugelisttest::GaugeListTest;

TEST_F(DataMgrGaugeBlocks, CodeTwentyOneInTwoScreensIsTheOneDataManager)
{
    using namespace gaugelisttest;
    Section base = block(21);
    input(base, 1, 0x0306);
    Section other = block(21);
    input(other, 0, 0x0305);
    // Channel 0 passes on what its source input gets.
    boot({page(0, {base}), page(5, {other})}, {scalar(1), scalar()});
    DataMgr* data = vzve9::firmwareDataMgr();
    ASSERT_NE(data, nullptr);

    const std::vector<vzve9::GaugeLoadResult> first = loadScreen(0);
    const std::vector<vzve9::GaugeLoadResult> second = loadScreen(5);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].gauge, data);
    EXPECT_EQ(second[0].gauge, data);
    EXPECT_EQ(list.count(), 0);

    list.removeScreen(5);
    list.removeScreen(0);
    list.destroyAll();
    ASSERT_EQ(vzve9::firmwareDataMgr(), data);
    // Still a listener of the channel screen 5 referenced: a value reaches a logged value.
    vzve9::Output* channel = vzve9::firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(channel, nullptr);
    channel->setValue(12.9, 40, 1);
    ASSERT_TRUE(channel->calculate());
    EXPECT_EQ(data->loggedValues[5], 12);
    EXPECT_EQ(data->loggedValues[6], 0);
}

// Tick phase 3 (the third tick after the boot, then every fifth) resets the switch record and
// nothing else of the data manager.
TEST_F(DataMgrFirmware, TickPhaseThreeResetsTheSwitchRecord)
{
    ASSERT_TRUE(start());
    DataMgr& data = *vzve9::firmwareDataMgr();
    auto dirty = [&data] {
        data.switchRecord.fill(0xA5A5A5A5u);
        data.inputRecord.words[3] = 77;
        data.loggedValues[9] = -4;
        data.canByteRows[2][1] = 6;
    };
    using Record = std::array<std::uint32_t, DataMgr::SwitchStateWords + 1>;
    Record dirtyRecord;
    dirtyRecord.fill(0xA5A5A5A5u);
    dirty();
    for (std::uint32_t ms = 1; ms <= 13; ++ms) {
        SCOPED_TRACE(ms);
        ticks(1);
        if (ms % 5 == 3) {
            EXPECT_EQ(data.switchRecord, (Record{0, 0, 0, 0, 0, ms}));
            dirty();
        } else {
            EXPECT_EQ(data.switchRecord, dirtyRecord);
        }
        EXPECT_EQ(data.inputRecord.words[3], 77);
        EXPECT_EQ(data.loggedValues[9], -4);
        EXPECT_EQ(data.canByteRows[2][1], 6);
    }
}

TEST(DataMgr, PortRuleHoldsThroughTheGaugeInterface)
{
    // Channels push through the base class; every port of kind 3 below 128 and nothing else.
    DataMgr data;
    vzve9::Gauge& gauge = data;
    for (std::uint32_t port = 0; port <= 0xFFFF; ++port)
        gauge.setValue(static_cast<double>(port) + 0.75, 1, static_cast<std::uint16_t>(port));
    for (std::size_t i = 0; i < DataMgr::LoggedValues; ++i)
        EXPECT_EQ(data.loggedValues[i], static_cast<std::int32_t>(0x0300 + i)) << i;
    // The other operations are the defaults: no ticks, nothing drawn, records taken and ignored.
    EXPECT_FALSE(gauge.wantsTick());
    const std::uint16_t payload = 0x1234;
    gauge.setRecord(1020, &payload);
    gauge.drawStatic();
    gauge.drawDynamic();
    gauge.loaded();
    EXPECT_EQ(data.inputRecord.stamp, 0u);
    for (std::uint32_t word : data.switchRecord)
        EXPECT_EQ(word, 0u);
}

// The data manager outlives its blocks' screens, so loading the same screen again must not
// register it with the same channel once more: the registrations would grow with every visit
// and every value would reach it once per visit.
TEST_F(DataMgrGaugeBlocks, ReloadingAScreenRegistersTheDataManagerOnce)
{
    using namespace gaugelisttest;
    Section logged = block(21);
    input(logged, 0, 0x0305);
    input(logged, 0, 0x0306);
    boot({page(5, {logged, block(Dynamic)})}, {scalar(1), scalar()});
    DataMgr* data = vzve9::firmwareDataMgr();
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE(visit);
        const std::vector<vzve9::GaugeLoadResult> results = loadScreen(5);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].gauge, data);
        vzve9::Output* channel = vzve9::firmwareOutputMgr()->findChannel(0);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(data->rids(), (std::vector<std::int16_t>{0x0305, 0x0306}));
        std::size_t registrations = 0;
        for (const vzve9::GaugeEntry& entry : channel->gauges())
            registrations += entry.gauge == data ? 1 : 0;
        EXPECT_EQ(registrations, 2u);
        list.removeScreen(5);
        // The logged values keep what they had through the screen change.
        channel->setValue(20.5 + visit, 10, 1);
        ASSERT_TRUE(channel->calculate());
        EXPECT_EQ(data->loggedValues[5], 20 + visit);
        EXPECT_EQ(data->loggedValues[6], 20 + visit);
    }
}

}   // namespace
