// The designed CAN page the host's benchmarks run, booted in the firmware: every channel,
// gauge and the embedded font load, and the CAN values reach the maths, the transmit and the
// drawn page.
#include "channel_fixture.h"
#include "firmware_fixture.h"
#include "vzve9_sumpage.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_valuegauge.h"
#include "text/vzve9_fontmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vzve9;

class SumPageTest : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        const setupimage::Bytes face = sumpage::readFile(VZVE9_DEJAVU_SANS);
        ASSERT_FALSE(face.empty()) << VZVE9_DEJAVU_SANS;
        setupimage::placeBytes(fake, sumpage::image(face));
        ASSERT_TRUE(start());
    }

    void send(std::uint32_t identifier, std::uint8_t first)
    {
        const std::uint8_t data[8] = {first};
        fake.pushCanFrame(0, identifier, data, 8);
    }

    // Runs update passes until the next frame is presented.
    void present()
    {
        const std::uint32_t presented = fake.presents();
        for (int pass = 0; pass < 100 && fake.presents() == presented; ++pass)
            update();
        ASSERT_NE(fake.presents(), presented) << "no frame presented";
    }

    // A panel pixel within 8 per channel of a colour (the display keeps 16 bits of it).
    bool near(int x, int y, std::uint32_t rgb) const
    {
        const std::uint32_t got = fake.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((got >> shift) & 0xFF);
            const int b = static_cast<int>((rgb >> shift) & 0xFF);
            if (std::abs(a - b) > 8)
                return false;
        }
        return true;
    }

    // The runs of one colour along a row of a box, each at least two pixels long.
    int runsOf(const sumpage::Box& box, int y, std::uint32_t rgb) const
    {
        int runs = 0;
        int length = 0;
        for (int x = box.x; x <= box.x + box.width; ++x) {
            if (x < box.x + box.width && near(x, y, rgb)) {
                ++length;
                continue;
            }
            runs += length >= 2;
            length = 0;
        }
        return runs;
    }
};

TEST_F(SumPageTest, EveryChannelGaugeAndTheFontLoad)
{
    OutputMgr* outputs = firmwareOutputMgr();
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->channelCount(), static_cast<std::size_t>(sumpage::ChannelCount));

    GaugeList& gauges = firmwareScreenMgr()->gaugeList();
    std::vector<int> codes;
    for (std::int16_t i = 0; i < gauges.count(); ++i)
        codes.push_back(gauges.gaugeAt(i)->typeCode);
    std::vector<int> wanted(std::begin(sumpage::PageGauges), std::end(sumpage::PageGauges));
    std::sort(codes.begin(), codes.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(codes, wanted);

    FontManager* fonts = fontManager();
    ASSERT_NE(fonts, nullptr);
    const std::int16_t face = fonts->fontIndex(sumpage::FontName);
    ASSERT_GE(face, 0);
    EXPECT_TRUE(fonts->faceMemory(face));
    EXPECT_GT(fonts->lineHeight(face, 24, 0), 0) << "the embedded bytes are no face FreeType opens";
}

TEST_F(SumPageTest, CanValuesReachTheMathsTheTransmitAndThePage)
{
    OutputMgr* outputs = firmwareOutputMgr();
    ASSERT_NE(outputs, nullptr);
    RecordingGauge a, b, sum;
    std::uint8_t buffer[256] = {};
    ASSERT_NE(outputs->getChannel(&a, buffer, sumpage::ChannelA, 0, 1), nullptr);
    ASSERT_NE(outputs->getChannel(&b, buffer, sumpage::ChannelB, 0, 1), nullptr);
    ASSERT_NE(outputs->getChannel(&sum, buffer, sumpage::ChannelSum, 0, 1), nullptr);

    send(sumpage::IdentifierA, 10);
    send(sumpage::IdentifierB, 3);
    // Past the transmit's 100 ms period, an update after every event.
    for (int event = 0; event < 12; ++event) {
        fake.timerEvent(plugin, 20);
        present();
    }
    EXPECT_EQ(fake.queuedFrames(), 0u);
    ASSERT_FALSE(a.values.empty());
    ASSERT_FALSE(b.values.empty());
    ASSERT_FALSE(sum.values.empty());
    EXPECT_EQ(a.values.back().value, 10.0);
    EXPECT_EQ(b.values.back().value, 3.0);
    // 10 + 3 x 2: the grouping keeps the product's precedence.
    EXPECT_EQ(sum.values.back().value, 16.0);

    std::size_t sent = 0;
    for (const FakeRigHost::CanTransmit& frame : fake.canTransmits()) {
        EXPECT_EQ(frame.identifier, sumpage::IdentifierSum);
        EXPECT_EQ(frame.bus, 0);
        EXPECT_EQ(frame.data[0], 0x10);
        EXPECT_EQ(frame.data[1], 0x00);
        ++sent;
    }
    EXPECT_GE(sent, 1u);

    GaugeList& gauges = firmwareScreenMgr()->gaugeList();
    const ValueGauge* value = nullptr;
    for (std::int16_t i = 0; i < gauges.count() && !value; ++i)
        value = dynamic_cast<const ValueGauge*>(gauges.gaugeAt(i));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value->text), "16.0");

    // B = 3 lights the warning.
    EXPECT_TRUE(near(sumpage::WarningBox.x + sumpage::WarningBox.width / 2,
                     sumpage::WarningBox.y + sumpage::WarningBox.height / 2, sumpage::WarningLit));
    // A = 10 of 0 to 20 lights the bar's lower half, segments apart.
    const sumpage::Box& bar = sumpage::BarBox;
    const int middle = bar.x + bar.width / 2;
    int litAbove = 0;
    int litBelow = 0;
    for (int y = bar.y; y < bar.y + bar.height; ++y) {
        if (near(middle, y, sumpage::Lit))
            ++(y < bar.y + bar.height / 2 ? litAbove : litBelow);
    }
    EXPECT_EQ(litAbove, 0);
    EXPECT_GE(litBelow, bar.height / 2 * 3 / 4);
    // Lamps from 5 in steps of 5: A = 10 lights two of the three.
    const int lampRow = sumpage::LimiterBox.y + sumpage::LimiterBox.height / 2;
    EXPECT_EQ(runsOf(sumpage::LimiterBox, lampRow, sumpage::Lit), 2);
    EXPECT_EQ(runsOf(sumpage::LimiterBox, lampRow, sumpage::Unlit), 1);
}

}   // namespace
