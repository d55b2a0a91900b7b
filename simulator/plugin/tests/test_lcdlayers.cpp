#include "lcd_fixture.h"

#include "plugin/vzve9_simplugin.h"
#include "base/vzve9_colour.h"
#include "lcd/vzve9_lcdlayers.h"
#include "vzve9_fakehost.h"

#include <gtest/gtest.h>

namespace {

using namespace vzve9;

TEST(LcdColour, Rgb565WidensByReplication)
{
    struct Case { std::uint16_t in; std::uint32_t want; } cases[] = {
        {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x8410, 0x848284},
        {0x0821, 0x080408}, {0xFFFF, 0xFFFFFF}, {0x0000, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgb565_to_rgb(c.in), c.want) << std::hex << c.in;
}

TEST(LcdColour, SwapRedBlueClearsTheTopByte)
{
    EXPECT_EQ(rgb_swap_rb(0xAA123456), 0x563412u);
    EXPECT_EQ(rgb_swap_rb(0x0000FF), 0xFF0000u);
    EXPECT_EQ(rgb_swap_rb(0x00FF00), 0x00FF00u);
}

using LcdLayers = LcdTest;

TEST_F(LcdLayers, StrideRoundsUpOnlyAt24Bits)
{
    struct Case { std::uint16_t width; std::uint8_t bits; std::uint16_t stride; } cases[] = {
        {801, 24, 2404}, {801, 32, 2403}, {800, 24, 2400}, {1, 24, 4}, {1, 16, 3}, {21844, 24, 65532},
    };
    std::uint8_t byte = 0;
    for (const Case& c : cases) {
        lcd_layer_set_key(2, 0, 0x123456, 0xFF);
        ASSERT_TRUE(lcd_layer_setup(2, &byte, c.bits, 5, 6, c.width, 7));
        const LcdLayer& layer = lcd_layer(2);
        EXPECT_EQ(layer.stride, c.stride) << c.width << " at " << int(c.bits);
        EXPECT_EQ(layer.enabled, 1);
        EXPECT_EQ(layer.keyColour, 0x123456u);   // setup leaves the key
        EXPECT_EQ(layer.keyEnabled, 1);
        EXPECT_EQ(layer.x, 5);
        EXPECT_EQ(layer.y, 6);
    }
}

TEST_F(LcdLayers, SetupRefusesWhatTheRecordCannotHold)
{
    std::uint8_t byte = 0;
    EXPECT_FALSE(lcd_layer_setup(2, &byte, 24, 0, 0, 21845, 1));   // the stride passes 16 bits
    EXPECT_FALSE(lcd_layer_setup(4, &byte, 24, 0, 0, 8, 8));
    EXPECT_EQ(lcd_layer(2).buffer, nullptr);
    EXPECT_EQ(lcd_layer(4).buffer, nullptr);
    EXPECT_EQ(lcd_layer_enabled(4), 0);
}

TEST_F(LcdLayers, KeysAndEnabledFlags)
{
    lcd_layer_set_key(3, 99, 0x00FF00, 0x00FFFF);
    EXPECT_EQ(lcd_layer(3).keyColour, 0x00FF00u);
    EXPECT_EQ(lcd_layer(3).keyMask, 0x00FFFFu);
    EXPECT_EQ(lcd_layer(3).keyEnabled, 1);
    lcd_layer_clear_key(3);
    EXPECT_EQ(lcd_layer(3).keyEnabled, 0);
    EXPECT_EQ(lcd_layer(3).keyColour, 0x00FF00u);
    lcd_layer_set_enabled(3, 1);
    EXPECT_EQ(lcd_layer_enabled(3), 1);
    lcd_layer_set_enabled(3, 0);
    EXPECT_EQ(lcd_layer_enabled(3), 0);
    lcd_layers_reset();
    EXPECT_EQ(lcd_layer(3).keyColour, 0u);
}

TEST_F(LcdLayers, SelectTargetOnlyActsOnAChangeOfPurpose)
{
    EXPECT_EQ(lcd_target_purpose(), 0);
    lcd_select_target(LcdTargetBackBuffer);
    EXPECT_EQ(lcd_current_layer_index(), 3);
    lcd_set_flip_flag(1);
    lcd_select_target(LcdTargetBackBuffer);
    EXPECT_EQ(lcd_current_layer_index(), 3);   // same purpose: nothing, though the flag changed
    lcd_select_back_buffer();
    EXPECT_EQ(lcd_current_layer_index(), 2);
    lcd_select_target(LcdTargetStatic);
    EXPECT_EQ(lcd_current_layer_index(), 0);
    lcd_select_target(LcdTargetLayer1);
    EXPECT_EQ(lcd_current_layer_index(), 1);
    lcd_select_target(3);
    EXPECT_EQ(lcd_current_layer_index(), 1);
    EXPECT_EQ(lcd_target_purpose(), 3);
    lcd_select_layer(9);
    EXPECT_EQ(lcd_current_layer_index(), 1);
}

TEST_F(LcdLayers, BackBufferSelectionAnswersWhetherTheLayerHasABuffer)
{
    EXPECT_FALSE(lcd_select_back_buffer());
    GuardedLayer back(3, 4, 4);
    EXPECT_TRUE(lcd_select_back_buffer());
    EXPECT_EQ(lcd_target_purpose(), LcdTargetBackBuffer);
}

class LcdComposite : public LcdTest
{
protected:
    void SetUp() override
    {
        LcdTest::SetUp();
        simulatorClose();
        ASSERT_NE(simulatorInit(fake.host()), nullptr);
    }
    void TearDown() override
    {
        simulatorClose();
        LcdTest::TearDown();
    }

    FakeRigHost fake;
};

TEST_F(LcdComposite, KeyedLayerShowsTheLayerBelowWhereItMatches)
{
    GuardedLayer background(0, 800, 480);
    background.fill(0xFF0000);
    GuardedLayer dynamic(2, 800, 480);
    lcd_layer_set_key(2, 0, 0x000000, 0xFFFFFF);
    lcd_select_layer(2);
    lcd_set_pixel(10, 20, 0x00FF00);
    lcd_set_pixel(11, 20, 0x010000);   // differs from the key in one bit
    lcd_composite();

    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_EQ(fake.pixel(10, 20), 0xFF00FF00u);
    EXPECT_EQ(fake.pixel(11, 20), 0xFF010000u);
    EXPECT_EQ(fake.pixel(12, 20), 0xFFFF0000u);
    EXPECT_EQ(fake.pixel(799, 479), 0xFFFF0000u);
    EXPECT_EQ(fake.pixel(800, 0), 0u);   // nothing beyond the display area
    EXPECT_EQ(fake.pixel(0, 480), 0u);
}

TEST_F(LcdComposite, TheMaskSelectsTheBitsOfTheKeyTest)
{
    GuardedLayer background(0, 800, 480);
    background.fill(0x0000FF);
    GuardedLayer dynamic(3, 800, 480);
    dynamic.fill(0x12FF34);
    lcd_layer_set_key(3, 0, 0x00FF00, 0x00FF00);   // only green counts
    lcd_select_layer(3);
    lcd_set_pixel(0, 0, 0x12FE34);
    lcd_composite();
    EXPECT_EQ(fake.pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(fake.pixel(0, 0), 0xFF12FE34u);
}

TEST_F(LcdComposite, LaterLayersCoverEarlierOnesAndDisabledOnesAreSkipped)
{
    GuardedLayer background(0, 800, 480);
    background.fill(0x111111);
    GuardedLayer top(3, 800, 480);
    top.fill(0x333333);
    GuardedLayer hidden(2, 800, 480);
    hidden.fill(0x222222);
    lcd_layer_set_enabled(2, 0);
    lcd_composite();
    EXPECT_EQ(fake.pixel(400, 240), 0xFF333333u);
    lcd_layer_set_enabled(3, 0);
    lcd_composite();
    EXPECT_EQ(fake.pixel(400, 240), 0xFF111111u);
}

TEST_F(LcdComposite, RowsAdvanceByTheLayerStride)
{
    GuardedLayer wide(0, 801, 3);   // stride 2404: one padding byte per row
    wide.fill(0x000000);
    lcd_select_layer(0);
    lcd_set_pixel(0, 1, 0xABCDEF);
    lcd_set_pixel(0, 2, 0x123456);
    lcd_composite();
    EXPECT_EQ(fake.pixel(0, 1), 0xFFABCDEFu);
    EXPECT_EQ(fake.pixel(0, 2), 0xFF123456u);
    EXPECT_EQ(fake.pixel(800, 1), 0u);   // the 801st column stays outside the display area
}

TEST_F(LcdComposite, LayersAreCutToTheDisplayArea)
{
    GuardedLayer low(0, 16, 16);
    low.fill(0x445566);
    std::uint8_t* buffer = low.pixels();
    ASSERT_TRUE(lcd_layer_setup(0, buffer, 24, 0, 470, 16, 16));
    lcd_composite();
    EXPECT_EQ(fake.pixel(5, 479), 0xFF445566u);
    EXPECT_EQ(fake.pixel(5, 480), 0u);
    EXPECT_EQ(fake.pixel(5, 469), 0u);
}

TEST_F(LcdComposite, HostStrideIsHonoured)
{
    fake.setStride(1500);
    GuardedLayer background(0, 800, 480);
    background.fill(0x0000AA);
    lcd_composite();
    EXPECT_EQ(fake.pixel(799, 479), 0xFF0000AAu);
    EXPECT_EQ(fake.pixel(800, 479), 0u);
}

TEST_F(LcdComposite, MissingOrNarrowFramesComposeNothing)
{
    GuardedLayer background(0, 800, 480);
    background.fill(0xFFFFFF);
    fake.setFrameMissing(true);
    lcd_composite();
    EXPECT_EQ(fake.presents(), 0u);
    fake.setFrameMissing(false);
    fake.setStride(799);
    lcd_composite();
    EXPECT_EQ(fake.presents(), 0u);
    EXPECT_EQ(fake.pixel(0, 0), 0u);
    EXPECT_EQ(fake.frameRequests(), 2u);
}

TEST_F(LcdComposite, NoHostNoFrame)
{
    simulatorClose();
    GuardedLayer background(0, 800, 480);
    lcd_composite();
    EXPECT_EQ(fake.frameRequests(), 0u);
}

}   // namespace
