// The splash as the host sees it: the boot's layers composed, pixel by pixel
// against the built-in font drawn on a scratch layer, and the same frame after a second boot
// that follows a run which changed every piece of the display's state.
#include "firmware_fixture.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vzve9;

using SplashFrame = FirmwareTest;

// The display area of the presented frame, 800 x 480.
std::vector<std::uint32_t> displayArea(const FakeRigHost& host)
{
    std::vector<std::uint32_t> out;
    out.reserve(800 * 480);
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x)
            out.push_back(host.pixel(x, y));
    }
    return out;
}

// What the splash must look like: white text of the built-in font on black, opaque, drawn on a
// scratch layer of our own.
std::vector<std::uint32_t> expectedSplash()
{
    std::vector<std::uint8_t> scratch(800 * 480 * 3, 0);
    const LcdLayer saved = lcd_layer(1);
    const std::uint8_t savedCurrent = lcd_current_layer_index();
    EXPECT_TRUE(lcd_layer_setup(1, scratch.data(), 24, 0, 0, 800, 480));
    lcd_select_layer(1);
    // A 16-character name centred on 800 pixels starts at 400 - 64 = 336.
    const std::string name = std::string(FirmwareDisplayName) + " " + FirmwareVersion;
    EXPECT_EQ(name, "VARKO ZVE9 10x43");
    lcd_draw_text_at(name.c_str(), 336, 32, 0xFFFFFF);
    const std::string notice = FirmwareNotice;
    EXPECT_NE(notice.find("2026"), std::string::npos);
    EXPECT_LE(notice.size(), 100u);   // fits the 800 pixels of a row
    lcd_draw_text_at(notice.c_str(), static_cast<std::uint16_t>(400 - 4 * notice.size()), 5, 0xFFFFFF);
    // The screen manager's text for a missing setup, 13 characters from 400 - 52.
    lcd_draw_text_at("NO SETUP FILE", 348, 64, 0xFFFF00);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < 800 * 480; ++i) {
        const std::uint8_t* p = scratch.data() + i * 3;
        out.push_back(0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
    }
    // Layer 1 back as the boot left it: unconfigured.
    EXPECT_EQ(saved.buffer, nullptr);
    EXPECT_TRUE(lcd_layer_setup(1, nullptr, 24, 0, 0, 0, 0));
    lcd_layer_set_enabled(1, saved.enabled);
    lcd_select_layer(savedCurrent);
    return out;
}

TEST_F(SplashFrame, BootLayersHoldExactlyTheTwoTextsAndTheStatus)
{
    fake.fillFrame(0x00123456);
    ASSERT_TRUE(start());
    // The layers as the boot leaves them: the first draw step clears layer 0 for the screen.
    lcd_composite();
    ASSERT_EQ(fake.presents(), 1u);
    const std::vector<std::uint32_t> frame = displayArea(fake);
    const std::vector<std::uint32_t> want = expectedSplash();
    ASSERT_EQ(frame.size(), want.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i < frame.size(); ++i)
        differences += frame[i] != want[i];
    EXPECT_EQ(differences, 0u);
    // The name's cells: rows 32 to 45, columns 336 to 463, and some white in each character.
    for (std::uint32_t c = 0; c < 16; ++c) {
        if (c == 5 || c == 10)
            continue;   // the two spaces
        bool white = false;
        for (std::uint32_t y = 32; y <= 45; ++y) {
            for (std::uint32_t x = 336 + 8 * c; x < 344 + 8 * c; ++x)
                white |= fake.pixel(x, y) == 0xFFFFFFFFu;
        }
        EXPECT_TRUE(white) << "character " << c;
    }
    // Outside the display area the host's own pixels stay.
    EXPECT_EQ(fake.pixel(800, 32), 0x00123456u);
    EXPECT_EQ(fake.pixel(0, 480), 0x00123456u);
    EXPECT_EQ(fake.pixel(1279, 719), 0x00123456u);
}

TEST_F(SplashFrame, SecondBootShowsTheSameFrameWhateverTheFirstRunDid)
{
    ASSERT_TRUE(start());
    update();
    const std::vector<std::uint32_t> first = displayArea(fake);

    // A run that touches every layer, key, flag and counter.
    ticks(1234);
    for (std::uint8_t layer : {0, 2, 3}) {
        lcd_select_layer(layer);
        lcd_clear(0x00FF00 + layer);
    }
    lcd_layer_clear_key(2);
    lcd_layer_set_key(3, 0, 0x00FF03, 0xFFFFFF);
    lcd_layer_set_enabled(0, 0);
    lcd_set_flip_flag(1);
    lcd_select_target(LcdTargetStatic);
    SystemState& state = *firmwareSystemState();
    state.postedScreen = 7;
    state.latchInhibited = 1;
    state.clockSynced = 1;
    state.runningClock.seconds = 42;
    update();

    fake.fillFrame(0);
    ASSERT_TRUE(start());
    EXPECT_EQ(lcd_target_purpose(), LcdTargetBackBuffer);
    EXPECT_EQ(lcd_current_layer_index(), 3);
    const SystemState& fresh = *firmwareSystemState();
    EXPECT_EQ(fresh.millisecondCounter, 0u);
    EXPECT_EQ(fresh.postedScreen, 0);
    EXPECT_EQ(fresh.latchInhibited, 0);
    EXPECT_EQ(fresh.clockSynced, 0);
    EXPECT_EQ(fresh.latchedScreen, 0xFFFF);
    EXPECT_EQ(fresh.runningClock, ClockTime{});
    update();
    EXPECT_EQ(displayArea(fake), first);
}

}   // namespace
