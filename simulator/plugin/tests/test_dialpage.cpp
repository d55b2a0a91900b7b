// The page of dials booted in the firmware and fed over the fake host: the round tacho, the
// needle over its PNG face, the bitmap gauge over its selector's pictures and the value gauge
// in its gradient's colour reach the presented frame; crops of it match goldens, exactly
// outside the anti-aliased needle, hub and texts.
#include "firmware_fixture.h"
#include "vzve9_dialpage.h"
#include "vzve9_pngcrop.h"
#include "vzve9_sumpage.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dialpage::Box;

constexpr double Pi = 3.14159265358979323846;

int trunc(double v)
{
    return static_cast<int>(std::trunc(v));
}

class DialPageTest : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        const setupimage::Bytes face = sumpage::readFile(VZVE9_DEJAVU_SANS);
        ASSERT_FALSE(face.empty()) << VZVE9_DEJAVU_SANS;
        setupimage::placeBytes(fake, dialpage::image(face));
        ASSERT_TRUE(start());
    }

    void send(std::uint32_t identifier, std::uint8_t first)
    {
        const std::uint8_t data[8] = {first};
        fake.pushCanFrame(0, identifier, data, 8);
    }

    // A few timer events, each with its update passes up to a presented frame.
    void settle()
    {
        for (int event = 0; event < 6; ++event) {
            fake.timerEvent(plugin, 20);
            const std::uint32_t presented = fake.presents();
            for (int pass = 0; pass < 100 && fake.presents() == presented; ++pass)
                update();
            ASSERT_NE(fake.presents(), presented) << "no frame presented";
        }
    }

    std::uint32_t at(int x, int y) const
    {
        return fake.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) & 0xFFFFFFu;
    }

    pngcrop::Crop crop(const Box& box) const
    {
        pngcrop::Crop out;
        out.width = box.width;
        out.height = box.height;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                out.pixels.push_back(at(x, y));
        return out;
    }

    // Against its golden: every pixel outside the loose boxes (relative to the crop) equal,
    // those inside within 24 a channel for 99 in 100 of them.
    void matchesGolden(const Box& box, const std::string& name, const std::vector<Box>& loose)
    {
        SCOPED_TRACE(name);
        const pngcrop::Crop actual = crop(box);
        const std::string golden = std::string(VZVE9_TEST_DATA) + "/" + name;
        if (std::getenv("VZVE9_WRITE_GOLDEN")) {
            ASSERT_TRUE(pngcrop::write(golden, actual));
        }
        const auto expected = pngcrop::read(golden);
        ASSERT_TRUE(expected) << golden;
        ASSERT_EQ(expected->width, actual.width);
        ASSERT_EQ(expected->height, actual.height);
        std::size_t exactMismatches = 0, loosePixels = 0, looseWithin = 0;
        for (int y = 0; y < actual.height; ++y) {
            for (int x = 0; x < actual.width; ++x) {
                const bool inLoose = std::any_of(loose.begin(), loose.end(), [&](const Box& b) {
                    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
                });
                const std::uint32_t e = expected->at(x, y), a = actual.at(x, y);
                if (!inLoose) {
                    exactMismatches += e != a;
                    continue;
                }
                ++loosePixels;
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((e >> shift) & 0xFF) - int((a >> shift) & 0xFF)));
                looseWithin += worst <= 24;
            }
        }
        EXPECT_EQ(exactMismatches, 0u);
        if (loosePixels > 0) {
            EXPECT_GE(double(looseWithin) / double(loosePixels), 0.99);
        }
    }

    // The frame's display area, for a person to look at.
    void writeFrame(const std::string& name) const
    {
        std::filesystem::create_directories(VZVE9_FRAME_FOLDER);
        pngcrop::write(std::string(VZVE9_FRAME_FOLDER) + "/" + name, crop({0, 0, 800, 480}));
    }
};

TEST_F(DialPageTest, EveryDialPictureAndColourReachesTheFrame)
{
    ASSERT_EQ(vzve9::firmwareOutputMgr()->channelCount(), static_cast<std::size_t>(dialpage::ChannelCount));
    ASSERT_EQ(vzve9::firmwareScreenMgr()->gaugeList().count(), 4);
    // A = 130 points the tacho at 140 (steps of 20) and colours the value; B = 50 points the
    // needle straight up; C = 1 chooses the PNG.
    send(dialpage::IdentifierA, 130);
    send(dialpage::IdentifierB, 50);
    send(dialpage::IdentifierC, 1);
    settle();
    writeFrame("dialpage_c1.png");

    // The tacho's needle along the angle of 140 on the scale of 0 to 240 over 270 degrees.
    const Box tacho = dialpage::TachoBox;
    const int cx = tacho.x + tacho.width / 2, cy = tacho.y + tacho.height / 2;
    const double angle = 140 * (3 * Pi / 2) / dialpage::TachoHighest + 7 * Pi / 4;
    for (double r : {30.0, 80.0, 120.0})
        EXPECT_EQ(at(trunc(cx - r * std::sin(angle)), trunc(cy + r * std::cos(angle))), dialpage::NeedleColour) << r;
    const double off = 120 * (3 * Pi / 2) / dialpage::TachoHighest + 7 * Pi / 4;
    EXPECT_EQ(at(trunc(cx - 80 * std::sin(off)), trunc(cy + 80 * std::cos(off))), dialpage::DialColour);

    // The needle over the face, straight up from the pivot; the face around it.
    const Box face = dialpage::NeedleBox;
    const int px = face.x + face.width / 2, py = face.y + face.height / 2;
    for (int r : {20, 40, 60})
        EXPECT_EQ(at(px, py - r), dialpage::FaceNeedleColour) << r;
    EXPECT_EQ(at(px, py + 30), dialpage::faceColour(face.width / 2, face.height / 2 + 30));
    EXPECT_EQ(at(face.x + 5, face.y + 5), dialpage::faceColour(5, 5));

    // The selector's PNG: its two halves.
    const Box picture = dialpage::PictureBox;
    EXPECT_EQ(at(picture.x + 10, picture.y + 50), dialpage::SecondPictureLeft);
    EXPECT_EQ(at(picture.x + picture.width - 10, picture.y + 50), dialpage::SecondPictureRight);

    // The value "130" in the gradient's colour at 130 of 240, blue to red.
    const std::uint32_t colour = 138u << 16 | 116u;
    bool cored = false;
    const Box value = dialpage::ValueBox;
    for (int y = value.y; y < value.y + value.height && !cored; ++y)
        for (int x = value.x; x < value.x + value.width && !cored; ++x)
            cored = at(x, y) == colour;
    EXPECT_TRUE(cored) << "glyph cores in the gradient's colour";

    // Goldens: labels and the value loose, the face's needle and hub loose.
    std::vector<Box> labels;
    for (int i = 0; i <= 12; i += dialpage::TachoLabelEvery) {
        const double t = i * (3 * Pi / 2) / 12 + 7 * Pi / 4;
        const int left = trunc(tacho.width / 2.0 - std::sin(t) * 120 - 4);
        const int top = trunc(tacho.height / 2.0 + std::cos(t) * 120);
        labels.push_back({left - 3, top - 14, 44, 30});
    }
    matchesGolden(tacho, "dialpage_tacho.png", labels);
    const int w = face.width / 30;
    matchesGolden(face, "dialpage_needle.png",
                  {{face.width / 2 - w - 5, face.height / 2 - dialpage::NeedleLength - 3, 2 * w + 10,
                    dialpage::NeedleLength + w + 8}});
    matchesGolden(picture, "dialpage_picture.png", {});
    matchesGolden(value, "dialpage_value.png", {{0, 0, value.width, value.height}});
}

TEST_F(DialPageTest, TheSelectorsValueSwitchesThePictureOfTheBitmapGauge)
{
    const Box picture = dialpage::PictureBox;
    const struct
    {
        std::uint8_t c;
        std::uint32_t left, right;
    } steps[] = {
        {1, dialpage::SecondPictureLeft, dialpage::SecondPictureRight},
        {0, dialpage::FirstPictureColour, dialpage::FirstPictureColour},
        {7, dialpage::FirstPictureColour, dialpage::FirstPictureColour},
        {1, dialpage::SecondPictureLeft, dialpage::SecondPictureRight},
    };
    // Before any value: the first picture, the initial one.
    settle();
    EXPECT_EQ(at(picture.x + 10, picture.y + 10), dialpage::FirstPictureColour);
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.c));
        send(dialpage::IdentifierC, step.c);
        settle();
        EXPECT_EQ(at(picture.x + 10, picture.y + 10), step.left);
        EXPECT_EQ(at(picture.x + picture.width - 10, picture.y + picture.height - 10), step.right);
        EXPECT_NE(at(picture.x + picture.width, picture.y + 10), step.right) << "nothing past the gauge";
    }
    writeFrame("dialpage_c0.png");
}

}   // namespace
