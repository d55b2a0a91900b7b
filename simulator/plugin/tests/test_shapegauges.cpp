#include "system/vzve9_limitergauge.h"
#include "system/vzve9_roundtacho.h"
#include "system/vzve9_smallgauges.h"

#include "system/vzve9_bargauges.h"
#include "system/vzve9_textgauges.h"
#include "system/vzve9_valuegauge.h"

#include "gaugekinds_fixture.h"
#include "gaugelist_fixture.h"

#include "system/vzve9_firmware.h"
#include "system/vzve9_screenmgr.h"

#include "setup_binaryrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace gaugekinds;

namespace {

class ShapeGaugeTest : public GaugeKindTest
{
};

// Lamps of 10 px at (100, 50), 3 px apart: lamp i starts at column 100 + 13 i.
constexpr int LampStep = 13;

int litLamps(const GuardedLayer& layer, std::uint32_t onColour, int count)
{
    int lit = 0;
    for (int i = 0; i < count; ++i)
        if (layer.pixel(100 + LampStep * i + 5, 55) == onColour)
            ++lit;
    return lit;
}

}   // namespace

TEST_F(ShapeGaugeTest, LimiterLightsLampsFromStartByOffset)
{
    vzve9::LimiterGauge limiter(0, 8);
    u16(limiter, 1022, 100);
    u16(limiter, 1023, 50);
    u16(limiter, 1041, 5);
    f64(limiter, 1045, 6000);
    f64(limiter, 1046, 250);
    u16(limiter, 1034, 0xF800);
    struct Case
    {
        double value;
        int lit;
    } const cases[] = {{6499, 2}, {6500, 3}, {7000, 5}, {5999, 0}, {1e300, 5},
                       {std::numeric_limits<double>::quiet_NaN(), 0}};
    EXPECT_EQ(litLamps(*back, 0xFF0000, 5), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        limiter.setValue(c.value, 0, 0);
        dynamicPixels(limiter);
        EXPECT_EQ(litLamps(*back, 0xFF0000, 5), c.lit);
    }
    // The static draw clears the change: nothing is lit until the next value.
    staticPixels(limiter);
    EXPECT_TRUE(dynamicPixels(limiter).empty());
}

TEST_F(ShapeGaugeTest, RoundLampMasksFollowTheLampSize)
{
    vzve9::LimiterGauge limiter(0, 8);
    ASSERT_TRUE(limiter.makeMasks());
    EXPECT_EQ(limiter.maskRowLength, 16);
    ASSERT_EQ(limiter.ringMask.size(), 32u);
    // Radius 10 / 2 - 3 = 2 about (5, 5): row 3 holds the ring's top, row 5 its sides at 3 and 7.
    auto bit = [&](const std::vector<std::uint8_t>& mask, int x, int y) {
        return (mask[std::size_t(y) * 2 + std::size_t(x) / 8] >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(bit(limiter.ringMask, 5, 3), 1);
    EXPECT_EQ(bit(limiter.ringMask, 3, 5), 1);
    EXPECT_EQ(bit(limiter.ringMask, 7, 5), 1);
    EXPECT_EQ(bit(limiter.ringMask, 5, 5), 0);
    EXPECT_EQ(bit(limiter.ringMask, 2, 5), 0);
    // The fill is the inside between the ring's sides, not the ring.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(bit(limiter.fillMask, x, 5), x > 3 && x < 7 ? 1 : 0) << x;

    u16(limiter, 1044, 17);
    ASSERT_TRUE(limiter.makeMasks());
    EXPECT_EQ(limiter.maskRowLength, 32);
    u16(limiter, 1044, 0);
    EXPECT_FALSE(limiter.makeMasks());
    // Wider than the screen: no masks, whose bytes grow with the size squared.
    u16(limiter, 1044, 0xFFFF);
    EXPECT_FALSE(limiter.makeMasks());
    EXPECT_TRUE(limiter.ringMask.empty());

    // Round lamps stand 3 pixels above y: the ring's top of a lamp at y = 50 is row 50.
    vzve9::LimiterGauge round(0, 8);
    u16(round, 1022, 100);
    u16(round, 1023, 50);
    u8(round, 6013, 1);
    u16(round, 1032, 0xFFFF);
    const Pixels ring = staticPixels(round);
    ASSERT_FALSE(ring.empty());
    int top = 1000;
    for (const auto& p : ring)
        top = std::min(top, p.second);
    EXPECT_EQ(top, 50 - 3 + 3);
    EXPECT_EQ(screen->pixel(105, 47 + 3), 0xFFFFFFu);
}

TEST_F(ShapeGaugeTest, LampsAndCellsBeyondTheScreenAreNotDrawn)
{
    vzve9::LimiterGauge limiter(0, 8);
    u16(limiter, 1041, 0x7FFF);
    u16(limiter, 1022, 790);
    u16(limiter, 1044, 0xFFFF);
    limiter.setValue(1e9, 0, 0);
    staticPixels(limiter);
    dynamicPixels(limiter);
    u8(limiter, 6013, 1);
    u16(limiter, 1044, 40);
    staticPixels(limiter);
    limiter.setValue(1e9, 0, 0);
    dynamicPixels(limiter);

    vzve9::BitGauge bits(0, 39);
    u16(bits, 1041, 0x7FFF);
    for (int i = 0; i < 3; ++i)
        u32(bits, 10016, 0xFFFFFFFF);
    bits.setValue(std::numeric_limits<double>::infinity(), 0, 0);
    EXPECT_FALSE(dynamicPixels(bits).empty());
    u8(bits, 1141, 3);
    EXPECT_FALSE(dynamicPixels(bits).empty());
}

TEST_F(ShapeGaugeTest, BitGaugeLightsCellsByMaskAndDirection)
{
    struct Case
    {
        std::uint8_t direction;
        std::vector<bool> lit;
    } const cases[] = {{0, {true, false, true, false}}, {1, {false, true, false, true}},
                       {2, {true, false, true, false}}, {3, {false, true, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        vzve9::BitGauge bits(0, 39);
        u32(bits, 10016, 9);   // before the count: ignored
        u16(bits, 1041, 4);
        for (std::uint32_t mask : {1u, 2u, 4u, 8u, 16u})   // the fifth has no cell
            u32(bits, 10016, mask);
        u8(bits, 1141, c.direction);
        u16(bits, 1034, 0xFFFF);
        bits.setValue(5, 0, 0);
        dynamicPixels(bits);
        const bool down = c.direction >= 2;
        for (int i = 0; i < 4; ++i) {
            // Cells of 10 px, 2 px apart.
            const int x = down ? 5 : 5 + 12 * i, y = down ? 5 + 12 * i : 5;
            EXPECT_EQ(back->pixel(x, y) == 0xFFFFFFu, c.lit[std::size_t(i)]) << "cell " << i;
        }
        staticPixels(bits);
        EXPECT_TRUE(dynamicPixels(bits).empty()) << "the static draw forgets the value";
    }
}

// A negative gap runs the cells backwards: cells that start past the screen and come back onto
// it are drawn, and cells that have left it end the pass.
TEST_F(ShapeGaugeTest, BitGaugeCellsRunBackwardsWithANegativeGap)
{
    struct Case
    {
        std::uint8_t direction;
        std::int16_t x, y;
        int onScreen[3];   // where the cells that reach the screen start along the run
    } const cases[] = {{0, 900, 5, {700, 600, 500}}, {2, 5, 580, {380, 280, 180}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        vzve9::BitGauge bits(0, 39);
        u16(bits, 1041, 5);
        for (int i = 0; i < 5; ++i)
            u32(bits, 10016, 1);
        u16(bits, 1022, static_cast<std::uint16_t>(c.x));
        u16(bits, 1023, static_cast<std::uint16_t>(c.y));
        u16(bits, 1044, static_cast<std::uint16_t>(-110));   // each cell 100 px before the last
        u8(bits, 1141, c.direction);
        u16(bits, 1034, 0xFFFF);
        bits.setValue(1, 0, 0);
        dynamicPixels(bits);
        const bool down = c.direction >= 2;
        for (int at : c.onScreen)
            EXPECT_EQ(back->pixel(down ? 10 : at + 5, down ? at + 5 : 10), 0xFFFFFFu) << "cell at " << at;
    }
}

TEST_F(ShapeGaugeTest, CrossHairFollowsFallingAxesOnceBothMoved)
{
    vzve9::XHairGauge hair(0, 15);
    u16(hair, 1022, 100);
    u16(hair, 1023, 100);
    f64(hair, 1101, 0);     // X end 0 ...
    f64(hair, 1100, 100);   // ... below X start 100: falling
    EXPECT_EQ(hair.xRising, 0);
    u16(hair, 1032, 0xFFFF);
    hair.setValue(80, 0, vzve9::XHairGauge::XRid);
    EXPECT_TRUE(dynamicPixels(hair).empty()) << "Y has not moved it yet";
    const int at80 = hair.markerX;
    hair.setValue(20, 0, vzve9::XHairGauge::XRid);
    EXPECT_GT(hair.markerX, at80) << "a falling X moves right";
    EXPECT_EQ(hair.markerX, 100 + 80);
    hair.setValue(50, 0, vzve9::XHairGauge::YRid);
    EXPECT_EQ(hair.markerY, 150);
    EXPECT_FALSE(dynamicPixels(hair).empty());
    hair.setValue(-5, 0, vzve9::XHairGauge::XRid);
    EXPECT_EQ(hair.markerX, 200);
    hair.setValue(500, 0, vzve9::XHairGauge::XRid);
    EXPECT_EQ(hair.markerX, 100);

    // Equal ends move apart; styles and widths are limited.
    vzve9::XHairGauge limits(0, 15);
    f64(limits, 1102, 100);
    EXPECT_EQ(limits.yEnd, 101.0);
    u8(limits, 6028, 40);
    EXPECT_EQ(limits.style, 9);
    u8(limits, 6029, 0);
    EXPECT_EQ(limits.lineWidth, 1);
    u8(limits, 6029, 200);
    EXPECT_EQ(limits.lineWidth, 25);
}

// Axis ends that are no finite number are refused: the axes keep their mapping of 0..100 over
// the 100 px at (100, 100), so X 25 and Y 25 put the marker at (125, 175).
TEST_F(ShapeGaugeTest, CrossHairRefusesAxisEndsThatAreNoFiniteNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::uint16_t id : {1100, 1101, 1102, 1103}) {
        for (double end : {nan, inf, -inf}) {
            SCOPED_TRACE(testing::Message() << id << " " << end);
            vzve9::XHairGauge hair(0, 15);
            u16(hair, 1022, 100);
            u16(hair, 1023, 100);
            f64(hair, id, end);
            EXPECT_EQ(hair.xRising, 1);
            EXPECT_EQ(hair.yRising, 1);
            hair.setValue(25, 0, vzve9::XHairGauge::XRid);
            hair.setValue(25, 0, vzve9::XHairGauge::YRid);
            EXPECT_EQ(hair.markerX, 125);
            EXPECT_EQ(hair.markerY, 175);
        }
    }
}

TEST_F(ShapeGaugeTest, EveryMarkerStyleStaysNearTheMarker)
{
    for (std::uint8_t style = 0; style <= 9; ++style) {
        SCOPED_TRACE(int(style));
        vzve9::XHairGauge hair(0, 15);
        u16(hair, 1032, 0xFFFF);
        u16(hair, 1044, 20);
        u8(hair, 6028, style);
        hair.setValue(50, 0, vzve9::XHairGauge::XRid);
        hair.setValue(50, 0, vzve9::XHairGauge::YRid);
        const Pixels drawn = dynamicPixels(hair);
        ASSERT_FALSE(drawn.empty());
        for (const auto& p : drawn) {
            EXPECT_LE(std::abs(p.first - 50), 10);
            EXPECT_LE(std::abs(p.second - 50), 10);
        }
    }
    // A marker at the corner of the screen is cut to the layer.
    vzve9::XHairGauge corner(0, 15);
    u16(corner, 1044, 200);
    u16(corner, 1022, 0);
    u16(corner, 1020, 800);
    corner.setValue(100, 0, vzve9::XHairGauge::XRid);
    corner.setValue(0, 0, vzve9::XHairGauge::YRid);
    for (std::uint8_t style = 0; style <= 9; ++style) {
        u8(corner, 6028, style);
        dynamicPixels(corner);
    }
}

TEST_F(ShapeGaugeTest, ShapesDrawTheirOutlineAndFill)
{
    vzve9::ShapeGauge ellipse(0, 14);
    u8(ellipse, 1105, 2);
    u16(ellipse, 1020, 40);
    u16(ellipse, 1021, 20);
    u16(ellipse, 1032, 0xFFFF);
    u16(ellipse, 1034, 0xF800);
    EXPECT_FALSE(staticPixels(ellipse).empty());
    EXPECT_TRUE(ofColour(*screen, 0xFF0000).empty()) << "an ellipse is never filled";
    EXPECT_EQ(screen->pixel(20, 10), 0u);

    vzve9::ShapeGauge gradient(0, 14);
    u16(gradient, 1022, 10);
    u16(gradient, 1023, 10);
    u16(gradient, 1020, 102);
    u8(gradient, 6107, 1);
    u32(gradient, 10046, 0x0000FF);   // stored with red and blue exchanged: red
    u32(gradient, 10047, 0xFF0000);   // blue
    staticPixels(gradient);
    EXPECT_EQ(screen->pixel(11, 20), 0xFF0000u);
    // The last column is at t = 99 / 100.
    const std::uint32_t last = screen->pixel(110, 20);
    EXPECT_LE(last >> 16, 4u);
    EXPECT_GE(last & 0xFF, 250u);
    const std::uint32_t middle = screen->pixel(60, 20);
    EXPECT_NEAR(double(middle >> 16), 127.0, 3.0);
    EXPECT_NEAR(double(middle & 0xFF), 127.0, 3.0);

    vzve9::ShapeGauge none(0, 14);
    u8(none, 1105, 7);
    EXPECT_TRUE(staticPixels(none).empty());
}

TEST_F(ShapeGaugeTest, PicturesAreBlitByTheirTagAndCutToTheLayer)
{
    // A picture of the whole screen plus a margin: the blit reads only what lands on the layer.
    const gaugekinds::HeldPicture picture(std::size_t(800) * 480 * 3, 0x7F7F7F);
    vzve9::BitmapGauge fixed(0, 9), chosen(0, 9);
    for (vzve9::BitmapGauge* gauge : {&fixed, &chosen}) {
        u16(*gauge, 1022, 700);
        u16(*gauge, 1023, 400);
        u16(*gauge, 1020, 800);
        u16(*gauge, 1021, 480);
        u16(*gauge, 1020, 801);   // refused
        EXPECT_EQ(gauge->width, 800);
    }
    fixed.setData(picture.get(), vzve9::BitmapGauge::FixedPicture);
    chosen.setData(picture.get(), vzve9::BitmapGauge::RunTimePicture);
    chosen.setData(nullptr, vzve9::BitmapGauge::FixedPicture);   // ignored
    EXPECT_EQ(staticPixels(fixed).size(), std::size_t(100) * 80);
    EXPECT_TRUE(dynamicPixels(fixed).empty());
    EXPECT_TRUE(staticPixels(chosen).empty());
    EXPECT_EQ(dynamicPixels(chosen).size(), std::size_t(100) * 80);

    vzve9::XHairGauge hair(0, 15);
    u16(hair, 1022, 750);
    hair.setData(picture.get(), 2);
    EXPECT_EQ(staticPixels(hair).size(), std::size_t(50) * 100);
}

// Only tags 1 (chosen at run time) and 2 (fixed) are pictures a pass draws; a picture under any
// other tag is kept but shown by neither pass, and a later picture of a known tag replaces it.
TEST_F(ShapeGaugeTest, PicturesUnderTagsThatDoNotExistAreNotDrawn)
{
    const gaugekinds::HeldPicture picture(std::size_t(20) * 10 * 3, 0x7F7F7F);
    for (std::uint32_t tag : {0u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tag);
        vzve9::BitmapGauge gauge(0, 9);
        u16(gauge, 1022, 10);
        u16(gauge, 1023, 10);
        u16(gauge, 1020, 20);
        u16(gauge, 1021, 10);
        gauge.setData(picture.get(), tag);
        EXPECT_TRUE(staticPixels(gauge).empty());
        EXPECT_TRUE(dynamicPixels(gauge).empty());
        gauge.setData(picture.get(), vzve9::BitmapGauge::RunTimePicture);
        EXPECT_EQ(dynamicPixels(gauge).size(), std::size_t(20) * 10);
    }
}

TEST_F(ShapeGaugeTest, EventGaugeRaisesOnRisingEdges)
{
    struct Case
    {
        std::vector<double> values;
        std::uint32_t raised;
    } const cases[] = {{{0, 1, 1, 0, 2}, 2}, {{3}, 1}, {{0, 0}, 0}, {{1, 0, 1, 0, 1}, 3}};
    for (const Case& c : cases) {
        vzve9::EventGauge event(0, 16);
        EXPECT_EQ(event.keyId, vzve9::EventGauge::NoKey);
        u8(event, 1139, 4);
        for (double v : c.values)
            event.setValue(v, 0, 0);
        EXPECT_EQ(event.raised, c.raised);
    }
}

namespace {

class BitmapScreenTest : public gaugelisttest::GaugeListTest
{
};

}   // namespace

TEST_F(BitmapScreenTest, FullScreenPictureLeavesLayerZeroUncleared)
{
    boot({});
    vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
    ASSERT_NE(screens, nullptr);
    vzve9::GaugeList& gauges = screens->gaugeList();
    screens->clearStatic = 1;
    vzve9::Gauge* partial = gauges.create(9, 0);
    u16(*partial, 1020, 800);
    u16(*partial, 1021, 479);
    EXPECT_EQ(screens->clearStatic, 1);
    vzve9::Gauge* full = gauges.create(9, 0);
    u16(*full, 1021, 480);
    EXPECT_EQ(screens->clearStatic, 1) << "still 0 wide";
    u16(*full, 1020, 800);
    EXPECT_EQ(screens->clearStatic, 0);

    // The hidden kind, by both of its codes, takes everything and draws nothing.
    for (std::int16_t code : {10, 37}) {
        vzve9::Gauge* hidden = gauges.create(code, 0);
        ASSERT_NE(dynamic_cast<vzve9::HiddenGauge*>(hidden), nullptr);
        EXPECT_FALSE(hidden->wantsTick());
    }
}

TEST_F(BitmapScreenTest, ScreenOfAFullScreenPictureIsNotClearedToTheBackground)
{
    // The same page of a blue background, once with a picture gauge over the whole screen.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        gaugelisttest::Section picture = gaugelisttest::block(9);
        picture.value(1022, 0).value(1023, 0).value(1020, 800).value(1021, full ? 480 : 470);
        gaugelisttest::Section page;
        page.value(1029, 0).type(109, 1).value(1060, 0x001F);
        page.sub(picture);
        boot({page});
        vzve9::ScreenMgr* screens = vzve9::firmwareScreenMgr();
        ASSERT_NE(screens, nullptr);
        EXPECT_EQ(screens->clearStatic, full ? 0 : 1);
        // A mark on layer 0, then a full redraw of the screen: only the clear takes it away.
        const vzve9::LcdLayer& layer = vzve9::lcd_layer(0);
        ASSERT_NE(layer.buffer, nullptr);
        std::uint8_t* p = layer.buffer + 100 * std::size_t(layer.stride) + 100 * 3;
        p[0] = 0x00;
        p[1] = 0xFF;
        p[2] = 0x00;
        screens->fullRedraw = 1;
        screens->drawState = 0;
        update();
        const bool marked = p[0] == 0x00 && p[1] == 0xFF && p[2] == 0x00;
        EXPECT_EQ(marked, full) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        TearDown();
        SetUp();
    }
}

namespace {

class RecordPayloadTest : public GaugeKindTest
{
};

}   // namespace

// A record's payload is only as long as its id's class says: every kind, given every record id
// any kind reads, each in a heap block of exactly that size, reads nothing beyond it.
TEST_F(RecordPayloadTest, EveryKindReadsNoMoreThanARecordsPayload)
{
    using Make = std::unique_ptr<vzve9::Gauge> (*)(std::int16_t, std::int16_t) noexcept;
    const struct
    {
        const char* kind;
        Make make;
        std::int16_t typeCode;
    } kinds[] = {
        {"VTBar", vzve9::makeVTBar, 1},           {"HTBar", vzve9::makeHTBar, 2},
        {"VSBar", vzve9::makeVSBar, 3},           {"HSBar", vzve9::makeHSBar, 4},
        {"Value", vzve9::makeValueGauge, 6},      {"Text", vzve9::makeTextGauge, 7},
        {"Limiter", vzve9::makeLimiterGauge, 8},  {"Bitmap", vzve9::makeBitmapGauge, 9},
        {"Hidden", vzve9::makeHiddenGauge, 10},   {"Warning", vzve9::makeWarningGauge, 12},
        {"ECUText", vzve9::makeECUTextGauge, 13}, {"Shape", vzve9::makeShapeGauge, 14},
        {"XHair", vzve9::makeXHairGauge, 15},     {"Event", vzve9::makeEventGauge, 16},
        {"Bit", vzve9::makeBitGauge, 39},         {"RoundTacho", vzve9::makeRoundTacho, 11},
        {"RTachoBMP", vzve9::makeRTachoBMP, 28},
    };
    const std::uint16_t ids[] = {1005, 1006, 1007, 1016, 1020, 1021, 1022, 1023, 1032, 1033, 1034, 1035,
                                 1036, 1037, 1041, 1043, 1044, 1045, 1046, 1061, 1075, 1100, 1101, 1102,
                                 1103, 1105, 1107, 1139, 1141, 6012, 6013, 6028, 6029, 6039, 6049, 6086,
                                 6088, 6098, 6106, 6107, 8001, 8010, 8011, 8012, 8013, 8014, 8022, 8044,
                                 8045, 8046, 10012, 10016, 10046, 10047, 10061};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        std::unique_ptr<vzve9::Gauge> gauge = kind.make(0, kind.typeCode);
        ASSERT_NE(gauge, nullptr);
        u16(*gauge, 1041, 2);   // a mask table for the bit gauge's masks
        for (std::uint16_t id : ids) {
            SCOPED_TRACE(id);
            const setupbinary::PayloadClass payload = setupbinary::payloadClass(id);
            // A text is its one terminating zero; a fixed record exactly its width, all ones.
            const bool text = payload.kind != setupbinary::PayloadKind::Fixed;
            const std::size_t size = text ? 1 : payload.width;
            auto block = std::make_unique<std::uint8_t[]>(size);
            std::memset(block.get(), text ? 0 : 0x01, size);
            gauge->setRecord(id, block.get());
        }
    }
}

// Geometry, sizes, counts and values far past the 800 x 480 layer: no kind writes outside the
// layers (their guard bytes are checked when the test ends) or runs away with a count.
TEST_F(RecordPayloadTest, GeometryAndValuesPastTheLayerStayInsideIt)
{
    using Make = std::unique_ptr<vzve9::Gauge> (*)(std::int16_t, std::int16_t) noexcept;
    const struct
    {
        const char* kind;
        Make make;
        std::int16_t typeCode;
    } kinds[] = {
        {"VTBar", vzve9::makeVTBar, 1},           {"HTBar", vzve9::makeHTBar, 2},
        {"VSBar", vzve9::makeVSBar, 3},           {"HSBar", vzve9::makeHSBar, 4},
        {"Value", vzve9::makeValueGauge, 6},      {"Text", vzve9::makeTextGauge, 7},
        {"Limiter", vzve9::makeLimiterGauge, 8},  {"Warning", vzve9::makeWarningGauge, 12},
        {"ECUText", vzve9::makeECUTextGauge, 13}, {"Shape", vzve9::makeShapeGauge, 14},
        {"XHair", vzve9::makeXHairGauge, 15},     {"Bit", vzve9::makeBitGauge, 39},
        {"RoundTacho", vzve9::makeRoundTacho, 11}, {"RTachoBMP", vzve9::makeRTachoBMP, 28},
    };
    const struct
    {
        std::int16_t x, y, width, height, size;
    } places[] = {
        {-32768, -32768, 32767, 32767, 32767},
        {799, 479, 32767, 32767, 800},
        {-5, -5, -32768, -32768, -32768},
        {32767, 32767, 10, 10, 10},
        {790, 470, 30, 30, 0},
        {-20, 400, 900, 120, 1},
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 5.0};
    const std::string longText(200, 'W');
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        for (const auto& place : places) {
            SCOPED_TRACE(place.x);
            std::unique_ptr<vzve9::Gauge> gauge = kind.make(0, kind.typeCode);
            ASSERT_NE(gauge, nullptr);
            sansFont(*gauge, 24);
            u16(*gauge, 1041, 32767);
            for (int i = 0; i < 40; ++i)
                u32(*gauge, 10016, 0xFFFFFFFFu >> (i % 32));
            u16(*gauge, 1022, static_cast<std::uint16_t>(place.x));
            u16(*gauge, 1023, static_cast<std::uint16_t>(place.y));
            u16(*gauge, 1020, static_cast<std::uint16_t>(place.width));
            u16(*gauge, 1021, static_cast<std::uint16_t>(place.height));
            u16(*gauge, 1044, static_cast<std::uint16_t>(place.size));
            u16(*gauge, 8044, static_cast<std::uint16_t>(place.size));
            // The needle's pivot, start, angles and width.
            u16(*gauge, 8010, static_cast<std::uint16_t>(place.width));
            u16(*gauge, 8011, static_cast<std::uint16_t>(place.height));
            u16(*gauge, 8012, static_cast<std::uint16_t>(place.y));
            u16(*gauge, 8013, static_cast<std::uint16_t>(place.x));
            u16(*gauge, 8014, static_cast<std::uint16_t>(place.y));
            u16(*gauge, 8022, static_cast<std::uint16_t>(place.size));
            u8(*gauge, 6013, place.size & 1);   // round lamps, colour codes, centre-zero
            u8(*gauge, 6107, 1);
            u8(*gauge, 6028, static_cast<std::uint8_t>(place.x & 0xFF));
            text(*gauge, 1007, longText);
            text(*gauge, 1016, "###.#");
            f64(*gauge, 1035, 1e-9);
            gauge->loaded();
            if (kind.typeCode == 13)
                gauge->setData(longText.c_str(), 0);
            staticPixels(*gauge);
            for (double value : values) {
                gauge->setValue(value, 0, 1);
                gauge->setValue(value, 0, 2);
                gauge->setValue(value, 0, 75);
                gauge->setValue(value, 0, 76);
                gauge->tick(600);
                dynamicPixels(*gauge);
                gauge->tick(1200);
                dynamicPixels(*gauge);
            }
            staticPixels(*gauge);
        }
    }
}
