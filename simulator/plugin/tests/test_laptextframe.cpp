// The lap timer and a status-flag channel through the booted firmware and the fake host: lap
// beacons from the host time laps that a value gauge shows as minutes, seconds and hundredths,
// and a value gauge on the flag channel of CAN bus 1 shows its status texts as the bus goes quiet.
#include "firmware_fixture.h"
#include "vzve9_pngcrop.h"
#include "vzve9_setupimage.h"
#include "vzve9_sumpage.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_laptimer.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_valuegauge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Section;

constexpr std::uint16_t ConnectionsKind = 143, PagesKind = 105, ChannelsKind = 107, GaugesKind = 109;
constexpr std::uint16_t FontPage = 32767, FontSubSection = 10;
constexpr std::uint16_t ValueGaugeCode = 6;
constexpr sumpage::Box Box{100, 100, 300, 60};

Section valueGauge(std::string_view format)
{
    Section section;
    section.value(1020, ValueGaugeCode)
        .value(1020, static_cast<std::uint16_t>(Box.width))
        .value(1021, static_cast<std::uint16_t>(Box.height))
        .value(1022, static_cast<std::uint16_t>(Box.x))
        .value(1023, static_cast<std::uint16_t>(Box.y));
    section.text(1037, sumpage::FontName).value(6098, 1).value(8001, 24);
    // Right-aligned at the box's right edge.
    section.value(1022, Box.x + Box.width - 10).value(1023, Box.y + 18).text(1016, format).value(1043, 0xFFFF);
    section.text(1039, "in").value(8000, 0).value(1052, 1).value(1014, 0);
    return section;
}

setupimage::Bytes image(const Section& channel, std::string_view format, const setupimage::Bytes& face)
{
    Section connection;
    connection.value(1091, 4);   // bus 0 at 500 kbit/s
    Section page;
    page.value(1029, 0).type(GaugesKind, 1);
    page.sub(valueGauge(format));
    Section sub;
    sub.value(1020, FontSubSection).text(1037, sumpage::FontName).data(face);
    Section fonts;
    fonts.value(1029, FontPage).type(GaugesKind, 1);
    fonts.sub(sub);
    setupimage::Image out;
    out.count(ConnectionsKind, 1).count(PagesKind, 2).count(ChannelsKind, 1);
    out.section(connection).section(page).section(fonts).section(channel);
    return out.build();
}

class LapTextFrame : public FirmwareTest
{
protected:
    void boot(const Section& channel, std::string_view format)
    {
        const setupimage::Bytes face = sumpage::readFile(VZVE9_DEJAVU_SANS);
        ASSERT_FALSE(face.empty()) << VZVE9_DEJAVU_SANS;
        setupimage::placeBytes(fake, image(channel, format, face));
        ASSERT_TRUE(start());
        ASSERT_EQ(firmwareOutputMgr()->channelCount(), 1u);
        ASSERT_EQ(firmwareScreenMgr()->gaugeList().count(), 1);
        gauge = dynamic_cast<ValueGauge*>(firmwareScreenMgr()->gaugeList().gaugeAt(0));
        ASSERT_NE(gauge, nullptr);
    }
    // The millisecond ticks of this long, then update passes that present the result.
    void run(std::uint32_t ms)
    {
        ticks(static_cast<int>(ms));
        const std::uint32_t presented = fake.presents();
        for (int event = 0; event < 50 && fake.presents() < presented + 2; ++event)
            fake.timerEvent(plugin, 1);
    }
    // The lit pixels of the gauge's box in the last presented frame.
    std::vector<bool> boxPixels() const
    {
        std::vector<bool> lit;
        for (int y = Box.y; y < Box.y + Box.height; ++y) {
            for (int x = Box.x; x < Box.x + Box.width; ++x)
                lit.push_back((fake.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) & 0xFFFFFF) != 0);
        }
        return lit;
    }
    static std::size_t count(const std::vector<bool>& lit)
    {
        std::size_t n = 0;
        for (bool b : lit)
            n += b;
        return n;
    }
    void writeFrame(const std::string& name) const
    {
        std::filesystem::create_directories(VZVE9_FRAME_FOLDER);
        pngcrop::Crop frame;
        frame.width = 800;
        frame.height = 480;
        for (std::uint32_t y = 0; y < 480; ++y) {
            for (std::uint32_t x = 0; x < 800; ++x)
                frame.pixels.push_back(fake.pixel(x, y) & 0xFFFFFF);
        }
        pngcrop::write(std::string(VZVE9_FRAME_FOLDER) + "/" + name, frame);
    }

    ValueGauge* gauge = nullptr;
};

TEST_F(LapTextFrame, BeaconsTimeLapsThatTheValueGaugeShows)
{
    Section lap = setupimage::channel(41);
    lap.value(6035, 0).value(6013, 1);   // last lap time, in the time format
    boot(lap, "mm:ss.ff");
    run(5000);
    const std::vector<bool> none = boxPixels();
    EXPECT_STREQ(gauge->text, "00:00.00");

    plugin->vtbl->lap_beacon(plugin);
    ticks(2000);
    plugin->vtbl->lap_beacon(plugin);   // inside the guard: ignored
    ticks(63430);
    plugin->vtbl->lap_beacon(plugin);   // 65.43 s after the first
    run(100);
    EXPECT_EQ(firmwareOutputMgr()->lapTimer().laps(), 1u);
    EXPECT_EQ(firmwareOutputMgr()->lapTimer().lastLapTime(), 65430);
    EXPECT_STREQ(gauge->text, "01:05.43");
    const std::vector<bool> shown = boxPixels();
    EXPECT_GT(count(shown), 50u);
    EXPECT_NE(shown, none);
    writeFrame("laptime_lap1.png");

    // Each lap marks the log; the boot starts no log here, so the marker waits for one.
    LogMemory* log = firmwareLogMemory();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->pendingEvent(), LapTimer::LapMarkerKind);
}

TEST_F(LapTextFrame, FlagChannelShowsTheBusGoingQuiet)
{
    Section flags = setupimage::channel(13);
    flags.value(1049, 0);
    boot(flags, "");
    run(500);
    EXPECT_STREQ(gauge->text, "CAN 1 OK");
    const std::vector<bool> ok = boxPixels();
    EXPECT_GT(count(ok), 50u);
    writeFrame("flags_can_ok.png");
    // No frame for more than 3000 ms: the receive timeout.
    run(3000);
    EXPECT_STREQ(gauge->text, "CAN 1 Receive Timeout");
    EXPECT_NE(boxPixels(), ok);
    writeFrame("flags_can_timeout.png");
}

}   // namespace
