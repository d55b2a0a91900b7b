// Periodic clock channels in a loaded setup: they register once however many gauges show
// them, and leave the periodic table when the last gauge that uses them goes.
#include "firmware_fixture.h"
#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_clocks.h"
#include "channels/vzve9_output.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using setupimage::Image;
using setupimage::Section;

constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t OutputsKind = 107;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::int16_t Recorder = gaugetest::RecorderCode + 1;

Section page(std::uint16_t screen, const std::vector<Section>& gauges)
{
    Section s;
    s.value(1029, screen);
    s.type(GaugesKind, static_cast<std::uint16_t>(gauges.size()));
    for (const Section& g : gauges)
        s.sub(g);
    return s;
}

// A recording gauge fed by channel `index` on RID 1.
Section fedGauge(std::uint16_t index)
{
    Section g;
    g.value(1020, static_cast<std::uint16_t>(Recorder)).value(1022, 0).value(1023, 0).value(1020, 10).value(1021, 10);
    g.reference(index, 1, "ch").value(1014, 3);
    return g;
}

Image imageOf(const std::vector<Section>& pages, const std::vector<std::uint16_t>& channelCodes)
{
    Image image;
    image.count(PagesKind, static_cast<std::uint16_t>(pages.size()));
    image.count(OutputsKind, static_cast<std::uint16_t>(channelCodes.size()));
    for (const Section& p : pages)
        image.section(p);
    for (const std::uint16_t code : channelCodes)
        image.section(setupimage::channel(code));
    return image;
}

class ClockLifecycle : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
        ASSERT_TRUE(gaugetest::registerRecorderKind(Recorder, 0));
    }
    void TearDown() override
    {
        FirmwareTest::TearDown();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
    }
    void boot(const Image& image)
    {
        image.place(fake);
        ASSERT_TRUE(start());
    }
    void request(std::uint16_t screen)
    {
        vzve9::firmwareScreenMgr()->requestedScreen = screen;
        update();
    }
    int periodic() { return vzve9::firmwareSystemState()->periodicCount; }
};

TEST_F(ClockLifecycle, LeavingTheOnlyScreenOfAStopwatchUnregistersIt)
{
    boot(imageOf({page(0, {}), page(5, {fedGauge(0)})}, {vzve9::StopwatchOutput::TypeCode}));
    EXPECT_EQ(periodic(), 0);
    request(5);
    ASSERT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 1u);
    EXPECT_EQ(periodic(), 1);
    vzve9::firmwareScreenMgr()->leaveScreen(5);
    EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
    EXPECT_EQ(periodic(), 0);
    // The tick's periodic phase must not reach the deleted channel.
    ticks(50);
    update();
}

TEST_F(ClockLifecycle, TwoGaugesOnOneClockLeaveOneRegistration)
{
    for (const std::uint16_t code :
         {vzve9::StopwatchOutput::TypeCode, vzve9::CDwatchOutput::TypeCode, vzve9::TimeOutput::TypeCode}) {
        SCOPED_TRACE(code);
        boot(imageOf({page(0, {fedGauge(0), fedGauge(0)})}, {code}));
        EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 1u);
        EXPECT_EQ(periodic(), 1);
        ticks(20);
        update();
        vzve9::FirmwareShutdown();
    }
}

}   // namespace
