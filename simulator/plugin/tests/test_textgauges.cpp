/*
 * Configures text, ECU text and warning gauges by writing their records, feeds them values, and
 * judges them by the pixels they leave. The gauges built directly are checked on the fixture's
 * drawing surface, which is filled with a known colour before a call so that whatever differs
 * afterwards was drawn by that call. The last test boots the firmware and reads layer memory
 * instead, since there a warning and two texts share one gauge list and one gauge's value causes
 * another to be drawn again. The records go in before a gauge is drawn or given a value.
 */
#include "system/vzve9_textgauges.h"

#include "gaugekinds_fixture.h"
#include "gaugelist_fixture.h"
#include "text_fixture.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_screenmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace gaugekinds;

namespace {

class TextGaugeTest : public GaugeKindTest
{
};

// The pixel of a firmware layer, 0x00RRGGBB.
std::uint32_t layerPixel(std::uint8_t index, int x, int y)
{
    const vzve9::LcdLayer& layer = vzve9::lcd_layer(index);
    // Three bytes make a pixel, blue first, and the stride is in bytes, so x is scaled by 3 and y
    // is not.
    const std::uint8_t* p = layer.buffer + std::size_t(y) * layer.stride + std::size_t(x) * 3;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

}   // namespace

TEST_F(TextGaugeTest, TextsAreCutToTheirFields)
{
    const std::string sixty(60, 'E'), seventy(70, 'T');
    vzve9::ECUTextGauge ecu(0, 13);
    sansFont(ecu, 20);
    u16(ecu, 1022, 10);
    u16(ecu, 1023, 10);
    EXPECT_TRUE(dynamicPixels(ecu).empty()) << "no text yet";
    ecu.setData(sixty.c_str(), 0);
    // The field keeps 47 characters of the 60 given; the fixed text below keeps 63 of its 70.
    EXPECT_EQ(std::string(ecu.text), sixty.substr(0, 47));
    EXPECT_FALSE(dynamicPixels(ecu).empty());

    vzve9::TextGauge fixed(0, 7);
    text(fixed, 1007, seventy);
    EXPECT_EQ(std::string(fixed.text), seventy.substr(0, 63));
}

TEST_F(TextGaugeTest, TextGaugeRecoloursOnLayerZeroOnlyForItsColourInput)
{
    vzve9::TextGauge gauge(0, 7);
    sansFont(gauge, 24);
    u16(gauge, 1022, 20);
    u16(gauge, 1023, 20);
    text(gauge, 1007, "OIL");
    u16(gauge, 1043, 0x07E0);
    u16(gauge, 1061, 0xF800);
    gauge.loaded();
    EXPECT_FALSE(staticPixels(gauge).empty());
    // The record held 0x07E0, green in 5-6-5 form, which comes out as 0x00FF00 in 24 bits.
    EXPECT_FALSE(ofColour(*screen, 0x00FF00).empty());
    // Cleared so that anything found painted afterwards comes from the setValue call that follows.
    screen->fill(0);
    gauge.setValue(1, 0, 1);   // not the colour input
    EXPECT_TRUE(screen->painted().empty());
    gauge.setValue(1, 0, 2);
    EXPECT_FALSE(ofColour(*screen, 0xFF0000).empty()) << "redrawn at once in the alarm colour";
    screen->fill(0);
    gauge.setValue(1, 0, 2);   // a repeat
    EXPECT_TRUE(screen->painted().empty());
}

TEST_F(TextGaugeTest, BlinkingTextRecoloursAndBlinkingEcuTextHides)
{
    vzve9::TextGauge fixed(0, 7);
    vzve9::ECUTextGauge ecu(0, 13);
    // The casts give both pointers the one type that a braced list in a range-for needs.
    for (vzve9::Gauge* gauge : {static_cast<vzve9::Gauge*>(&fixed), static_cast<vzve9::Gauge*>(&ecu)}) {
        sansFont(*gauge, 24);
        u16(*gauge, 1022, 20);
        u16(*gauge, 1023, 20);
        u16(*gauge, 1061, 0xF800);
        u8(*gauge, 6039, 1);
    }
    text(fixed, 1007, "HOT");
    ecu.setData("HOT", 0);
    // A value of 1 on input 2 selects the alarm colour, so both gauges have something to blink
    // before the first tick.
    fixed.setValue(1, 0, 2);
    ecu.setValue(1, 0, 2);
    struct Tick
    {
        // The times fall in alternating half seconds: 400 in the first, 800 in the second, 1200 in
        // the third, and so on.
        std::uint32_t now;
        bool shown;
    } const ticks[] = {{400, true}, {800, false}, {1200, true}, {1700, false}, {2100, true}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.now);
        // A blue ground rather than black, because the dark half draws in colour 0 and would leave
        // no trace on black.
        screen->fill(0x0000FF);
        vzve9::lcd_select_layer(0);
        fixed.tick(t.now);
        ecu.tick(t.now);
        // The text gauge redraws itself on layer 0 when its phase changes, in the background
        // colour (0 here) for the dark half.
        const Pixels drawn = staticPixels(fixed, 0x0000FF);
        EXPECT_EQ(!ofColour(*screen, 0xFF0000).empty(), t.shown);
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(!dynamicPixels(ecu).empty(), t.shown);
    }
}

TEST_F(TextGaugeTest, WarningRepaintsOnlyOnTheChangesThatCount)
{
    struct Step
    {
        double value;
        bool repaints;
        std::uint32_t fill;
    };
    struct Case
    {
        bool colourCode;
        // In the plain case the first 0 paints although nothing has changed, since the box is not
        // on the screen yet. After that 5 to 7 is no change, as both mean alarm. With colour codes
        // 16711680 is 0xFF0000, 255 is 0x0000FF and 65280 is 0x00FF00.
        std::vector<Step> steps;
    } const cases[] = {
        {false, {{0, true, 0x0000FF}, {0, false, 0}, {5, true, 0xFF0000}, {7, false, 0}, {0, true, 0x0000FF}}},
        // A colour code is the 24-bit colour itself.
        {true, {{16711680, true, 0xFF0000}, {16711680, false, 0}, {255, true, 0x0000FF}, {65280, true, 0x00FF00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourCode);
        vzve9::WarningGauge warning(0, 12);
        u16(warning, 1022, 100);
        u16(warning, 1023, 100);
        u16(warning, 1020, 50);
        u16(warning, 1021, 30);
        u16(warning, 1033, 0x001F);
        u16(warning, 1034, 0xF800);
        u8(warning, 6013, c.colourCode ? 1 : 0);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.value);
            screen->fill(0x123456);
            vzve9::lcd_select_layer(2);   // the warning selects layer 0 itself
            warning.setValue(s.value, 0, 0);
            if (s.repaints) {
                // The box starts at (100, 100) and is 50 by 30, so (125, 115) is its centre, while
                // x 99 and x 151 lie just outside its two sides.
                EXPECT_EQ(screen->pixel(125, 115), s.fill);
                EXPECT_EQ(screen->pixel(99, 115), 0x123456u);
                EXPECT_EQ(screen->pixel(151, 115), 0x123456u);
            } else {
                EXPECT_TRUE(screen->painted(0x123456).empty());
            }
        }
    }
}

namespace {

class WarningOverTextTest : public gaugelisttest::GaugeListTest
{
protected:
    // Where the font image sits in region 1; textAt writes the same offset into each gauge, so the
    // two must agree.
    static constexpr std::int32_t FontOffset = 0x600000;

    // A bitmap font whose 'A' is a 16 x 16 block, 16 rows high.
    void placeFont()
    {
        texttest::Bytes font = texttest::bitmapFont(256, 224);
        // Glyph 33 is 'A' counted from the space: 65 - 32.
        texttest::setGlyph(font, 33, 0, 16, 0);
        for (int r = 0; r < 16; ++r) {
            // A row of 256 pixels is 32 bytes and holds 16 cells of 16 pixels. Glyph 33 is
            // therefore in cell row 2, column 1: pixel rows 32 to 47, two bytes in.
            const std::size_t at = 2696 + 2 + std::size_t(2 * 16 + r) * 32;
            font[at] = 0xFF;
            font[at + 1] = 0xFF;
        }
        const texttest::Bytes image = texttest::bitmapImage(font);
        std::memcpy(fake.region1() + FontOffset, image.data(), image.size());
    }

    vzve9::TextGauge* textAt(vzve9::GaugeList& gauges, std::uint16_t x, std::uint16_t y)
    {
        // Type code 7 is the one the text gauges above are built with, which is what makes the
        // downcast fit.
        auto* gauge = static_cast<vzve9::TextGauge*>(gauges.create(7, 0));
        u8(*gauge, 6098, 0);
        u32(*gauge, 10012, FontOffset);
        u16(*gauge, 1022, x);
        u16(*gauge, 1023, y);
        u16(*gauge, 1043, 0xFFFF);
        text(*gauge, 1007, "A");
        gauge->loaded();
        return gauge;
    }
};

}   // namespace

TEST_F(WarningOverTextTest, TextAnchoredInsideRedrawsOverTheNewFill)
{
    boot({});
    placeFont();
    vzve9::GaugeList& gauges = vzve9::firmwareScreenMgr()->gaugeList();
    auto* warning = static_cast<vzve9::WarningGauge*>(gauges.create(12, 0));
    ASSERT_NE(warning, nullptr);
    u16(*warning, 1022, 50);
    u16(*warning, 1023, 50);
    u16(*warning, 1020, 100);
    u16(*warning, 1021, 60);
    u16(*warning, 1033, 0x001F);
    u16(*warning, 1034, 0xF800);
    // Anchors (y + 8): 68 is inside (51, 108); x 51 lies on the inner edge, which is strict.
    vzve9::TextGauge* inside = textAt(gauges, 70, 60);
    vzve9::TextGauge* onEdge = textAt(gauges, 51, 80);
    // The anchor is y 60 plus half of the 16-row font.
    EXPECT_EQ(inside->anchor, 68);
    vzve9::lcd_select_layer(0);
    // The fill goes first; drawn after the texts it would cover them and the two white checks
    // below would fail.
    warning->drawStatic();
    inside->drawStatic();
    onEdge->drawStatic();
    ASSERT_EQ(layerPixel(0, 75, 65), 0xFFFFFFu);
    ASSERT_EQ(layerPixel(0, 55, 85), 0xFFFFFFu);

    warning->setValue(1, 0, 0);
    // This point is inside the box, which spans x 50 to 150 and y 50 to 110, and clear of both
    // 16-pixel letters.
    EXPECT_EQ(layerPixel(0, 120, 100), 0xFF0000u) << "the new fill";
    EXPECT_EQ(layerPixel(0, 75, 65), 0xFFFFFFu) << "the text inside was drawn again";
    EXPECT_EQ(layerPixel(0, 55, 85), 0xFF0000u) << "the text on the edge was not";
}
