// The screen manager through the boot, the update pass and the host's frame: the loader's
// status texts, the page values, the load-stopping input references, the draw-and-flip
// machine, and screen 0's gauges under another screen.
#include "firmware_fixture.h"

#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_output.h"
#include "system/vzve9_outputmgr.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Image;
using setupimage::Section;

// Pixels read back from the host carry an opaque alpha in the top byte, while status colours are
// plain 24-bit values: the colour 0xFFFF00 comes back as 0xFFFFFF00.
constexpr std::uint32_t YellowPixel = 0xFFFFFF00;
constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::uint16_t EventsKind = 152;
// A type code no kind answers: its blocks are read and dropped.
constexpr std::uint16_t UnknownKind = 38;

// A screen page: its number, the gauge and keypad-event counts, then the page values given.
Section page(std::uint16_t screen, std::uint16_t gauges = 0, std::uint16_t events = 0)
{
    // The two counts are written just when they are not zero, ahead of the values a test adds. A
    // caller must then append as many gauge and event blocks with sub() as it announced here,
    // gauges first.
    Section s;
    s.value(1029, screen);
    if (gauges)
        s.type(GaugesKind, gauges);
    if (events)
        s.type(EventsKind, events);
    return s;
}

// The count record comes before the pages, which follow in vector order. A test can still add
// other counts and sections to the result, as the channel tests do with 107.
Image imageOf(const std::vector<Section>& pages)
{
    Image image;
    image.count(PagesKind, static_cast<std::uint16_t>(pages.size()));
    for (const Section& p : pages)
        image.section(p);
    return image;
}

// Recorders of static order 3 and 0, and a ticking one.
constexpr std::int16_t StaticRecorder = gaugetest::RecorderCode;
constexpr std::int16_t DynamicRecorder = gaugetest::RecorderCode + 1;
constexpr std::int16_t TickingRecorder = gaugetest::RecorderCode + 2;

// A recorder block filling (x, y, w, h) with a 5-6-5 colour.
Section recorder(std::int16_t code, int x, int y, int w, int h, std::uint16_t colour565)
{
    // Record 1020 is written twice: the first is the gauge's type code, the one after the position
    // is its width. The order of this chain therefore matters, and a test may append further
    // records such as input references after the colour.
    Section g;
    g.value(1020, static_cast<std::uint16_t>(code)).value(1022, x).value(1023, y).value(1020, w).value(1021, h)
        .value(1034, colour565);
    return g;
}

// Boots a setup image on the fake host and steps the firmware one update pass at a time. A boot
// leaves the draw machine in state 0, so a test can count from there which pass presents a frame
// and which exchanges the layers.
class ScreenMgrTest : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        // The recorder kinds and the journal outlive a single test, so they are emptied before the
        // three kinds are registered. A kind left registered or old journal entries would
        // otherwise mix with this test's.
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
        ASSERT_TRUE(gaugetest::registerRecorderKind(StaticRecorder, 3));
        ASSERT_TRUE(gaugetest::registerRecorderKind(DynamicRecorder, 0));
        ASSERT_TRUE(gaugetest::registerRecorderKind(TickingRecorder, 0, true));
    }

    void TearDown() override
    {
        // The base teardown goes first, so that whatever it still journals is wiped by the two
        // calls after it.
        FirmwareTest::TearDown();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
    }

    // This is the live list, not a copy: it grows when a screen with gauges loads and shrinks when
    // that screen is left. Screen 0's gauges come first in load order, then those of the current
    // screen.
    const std::vector<gaugetest::RecorderGauge*>& recorders() { return gaugetest::liveRecorders(); }

    // The image has to be in place before start() reads it. May be called several times in one
    // test. A failed ASSERT in here ends this helper, not the test that called it.
    void boot(const Image& image)
    {
        image.place(fake);
        ASSERT_TRUE(start());
    }

    // Looked up at each call, so it follows a new boot within the same test. Needs a started
    // firmware, because the pointer is dereferenced directly.
    ScreenMgr& screens() { return *firmwareScreenMgr(); }

    // One draw cycle: the frame, then the exchange of the dynamic layers.
    void cycle()
    {
        // Three passes take the draw state once round, 0 to 3 to 4 to 0, from wherever it stands.
        // Started in state 0 the first pass presents the frame; started in state 3, after one
        // extra update(), the last pass does. Either way it is one present.
        for (int i = 0; i < 3; ++i)
            update();
    }

    void request(std::uint16_t screen)
    {
        // The draw step of this pass still works on the old screen, because the request is taken
        // after it. Pixels of the new screen need a further cycle() to reach the host. A value of
        // 0 means no request.
        screens().requestedScreen = screen;
        update();   // taken at the end of the pass
    }

    std::vector<std::uint32_t> displayArea() const
    {
        // Row by row, so pixel (x, y) sits at index y * 800 + x, the same order expectedText()
        // produces.
        std::vector<std::uint32_t> out;
        out.reserve(800 * 480);
        for (std::uint32_t y = 0; y < 480; ++y) {
            for (std::uint32_t x = 0; x < 800; ++x)
                out.push_back(fake.pixel(x, y));
        }
        return out;
    }
};

// The display area as a text of the built-in font drawn at (x, 64) over the background makes
// it, on a scratch layer of our own; an empty text gives the bare background.
std::vector<std::uint32_t> expectedText(const std::string& text, std::uint16_t x, std::uint32_t colour,
                                        std::uint32_t background = 0)
{
    // Three bytes per pixel with no padding between rows, which is why the loop below can address
    // pixel i at i * 3.
    std::vector<std::uint8_t> scratch(800 * 480 * 3);
    // The selected layer is global state that the firmware also draws through, so it is put back
    // before returning.
    const std::uint8_t savedCurrent = lcd_current_layer_index();
    EXPECT_TRUE(lcd_layer_setup(1, scratch.data(), 24, 0, 0, 800, 480));
    lcd_select_layer(1);
    lcd_clear(background);
    if (!text.empty())
        lcd_draw_text_at(text.c_str(), x, 64, colour);
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < 800 * 480; ++i) {
        const std::uint8_t* p = scratch.data() + i * 3;
        // The bytes lie in memory as blue, green, red. Yellow 0xFFFF00 is stored as 00 FF FF and
        // rebuilt here as 0xFFFFFF00, with the alpha forced opaque to match the host's pixels.
        out.push_back(0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
    }
    // Layer 1 must let go of the buffer before the vector is freed on return, or it would keep a
    // pointer to released memory. Disabling it keeps it out of later frames.
    EXPECT_TRUE(lcd_layer_setup(1, nullptr, 24, 0, 0, 0, 0));
    lcd_layer_set_enabled(1, 0);
    lcd_select_layer(savedCurrent);
    return out;
}

std::uint16_t centred(const std::string& text)
{
    // A character cell is 8 pixels wide, so half a text is 4 per character: 13 characters give 400
    // - 52 = 348. Holds for up to 100 characters; beyond that the subtraction wraps.
    return static_cast<std::uint16_t>(400 - 4 * text.size());
}

std::size_t differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    // Areas of different size must never count as equal, so the mismatch starts at the sum of both
    // sizes, which cannot be 0 then. The loop stays within the shorter one.
    std::size_t count = a.size() == b.size() ? 0 : a.size() + b.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a[i] != b[i];
    return count;
}

// --- status texts ---

TEST_F(ScreenMgrTest, NoSetupShowsItsTextOnTheFirstPresentedFrame)
{
    ASSERT_TRUE(start());   // region 1 as the host leaves it: all 0xFF
    EXPECT_STREQ(screens().statusText(), "NO SETUP FILE");
    update();
    ASSERT_EQ(fake.presents(), 1u);
    EXPECT_EQ(centred("NO SETUP FILE"), 348);
    // Exactly the text on black: the first draw wiped the splash and drew the text again.
    EXPECT_EQ(differences(displayArea(), expectedText("NO SETUP FILE", 348, 0xFFFF00)), 0u);
    // Starts one past the last column: if no yellow pixel is found it stays at 800 and the check
    // after the loop fails.
    std::uint32_t leftmost = 800;
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            if (fake.pixel(x, y) != YellowPixel)
                continue;
            // The text's box is 13 cells of 8 by 14 pixels: columns 348 to 451, rows 64 to 77. The
            // first yellow pixel outside it ends the test and prints its position.
            ASSERT_TRUE(y >= 64 && y <= 77 && x >= 348 && x < 348 + 13 * 8) << x << "," << y;
            leftmost = std::min(leftmost, x);
        }
    }
    EXPECT_LT(leftmost, 348u + 8);   // the N's stroke in the first cell
    // It stays: later frames show it too.
    cycle();
    // Frames are presented in passes 1 and 4. With the first update() and the cycle this is pass
    // 5, so the count is still 2.
    update();
    EXPECT_EQ(fake.presents(), 2u);
    EXPECT_EQ(differences(displayArea(), expectedText("NO SETUP FILE", 348, 0xFFFF00)), 0u);
}

TEST_F(ScreenMgrTest, ScreenRequestsShowTheirStatusOrNothing)
{
    struct Case
    {
        const char* name;
        std::vector<Section> pages;
        std::uint16_t request;   // 0: only the boot's load
        std::string text;
        std::uint16_t current;
    };
    // A missing screen still becomes the current one and shows its text, while 254 is refused and
    // leaves screen 0 current. A missing screen 0 is silent.
    const std::vector<Case> cases = {
        {"no screen 0", {page(4)}, 0, "", 0},
        {"absent screen 7", {page(0), page(4)}, 7, "NO SCREEN 7", 7},
        {"present screen 4", {page(0), page(4)}, 4, "", 4},
        {"splash absent", {page(0)}, 253, "NO SPLASH SCREEN", 253},
        {"splash present", {page(0), page(253)}, 253, "", 253},
        {"beyond the splash", {page(0)}, 254, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the previous case left in the host's frame, so that stale pixels cannot
        // satisfy or spoil the comparison.
        fake.fillFrame(0);
        boot(imageOf(c.pages));
        EXPECT_STREQ(screens().statusText(), "");
        cycle();
        if (c.request)
            request(c.request);
        EXPECT_EQ(screens().currentScreen, c.current);
        EXPECT_STREQ(screens().statusText(), c.text.c_str());
        // The request was taken in pass 4, after that pass had presented the old screen. These are
        // passes 5 to 7, and the last one presents the new screen or its status text.
        cycle();
        EXPECT_EQ(differences(displayArea(), expectedText(c.text, centred(c.text), 0xFFFF00)), 0u);
    }
}

TEST_F(ScreenMgrTest, RequestBeyondTheSplashScreenChangesNothing)
{
    boot(imageOf({page(0), page(9)}));
    request(9);
    cycle();
    // Taken after the frame of screen 9 has been presented, so a later difference can come just
    // from the refused request.
    const std::vector<std::uint32_t> before = displayArea();
    ScreenMgr& s = screens();
    const int state = s.drawState;
    s.requestedScreen = 254;
    // Called directly instead of through update(), because a pass would also advance drawState and
    // hide whether the request itself touched it.
    s.takeScreenRequest();
    EXPECT_EQ(s.requestedScreen, 0);
    EXPECT_EQ(s.currentScreen, 9);
    EXPECT_EQ(s.fullRedraw, 0);
    EXPECT_EQ(s.abortFlag, 1);   // the request went through status 0 all the same
    EXPECT_EQ(s.drawState, state);
    EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
    cycle();
    EXPECT_EQ(displayArea(), before);
}

TEST_F(ScreenMgrTest, StatusCodesDrawTheirTextsInTheirColours)
{
    struct Case
    {
        std::int16_t code, kind;
        const char* text;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {1, 7, "QUITTING", 0xFFFFFF},
        {2, 0, "NO SETUP FILE", 0xFFFF00},
        {3, 0, "", 0},
        {3, 253, "NO SPLASH SCREEN", 0xFFFF00},
        {3, 12, "NO SCREEN 12", 0xFFFF00},
        {4, 1, "NO GAUGE TYPE", 0xFFFF00},
        {5, 0, "COMMS ERROR", 0xFFFF00},
        {6, 0, "COMMS FAILURE", 0xFFFF00},
        {14, 0, "BAD MESSAGE", 0xFF0000},
        {15, 0, "UNEXPECTED END OF FILE", 0xFFFF00},
        {16, 0, "RATE CODE EXPECTED", 0xFFFF00},
        {16, 1, "RID EXPECTED", 0xFFFF00},
        {16, 2, "REF INDEX EXPECTED", 0xFFFF00},
        {16, 3, "", 0},
        {7, 0, "", 0},
        {-1, 0, "", 0},
    };
    boot(imageOf({page(0)}));
    // Layer 3 is made current so that the check after status() can tell a restored selection from
    // one left on layer 0.
    lcd_select_layer(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.kind));
        // Each case starts with a black layer 0, since the text of the case before would otherwise
        // remain in the buffer.
        lcd_select_layer(0);
        lcd_clear(0);
        lcd_select_layer(3);
        // Draws at once, without an update pass, so the buffer of layer 0 can be inspected right
        // after the call.
        screens().status(c.code, c.kind);
        EXPECT_EQ(lcd_current_layer_index(), 3);   // drawn on layer 0, the current layer kept
        // Layer 0 holds exactly the text.
        const std::string text = c.text;
        const std::vector<std::uint32_t> want = expectedText(text, centred(text), c.colour);
        const LcdLayer& zero = lcd_layer(0);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < 800 * 480; ++i) {
            // Layer 0 belongs to the firmware, so its rows are reached through its own stride
            // rather than by assuming packed rows as in the scratch buffer.
            const std::uint8_t* p = zero.buffer + (i / 800) * zero.stride + (i % 800) * 3;
            wrong += (0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]) != want[i];
        }
        EXPECT_EQ(wrong, 0u);
        // For pairs without a text just the untouched pixels are checked; what statusText() holds
        // then is left open.
        if (!text.empty()) {
            EXPECT_STREQ(screens().statusText(), c.text);
            EXPECT_EQ(screens().statusColour(), c.colour);
        }
    }
}

// --- load-stopping input references ---

TEST_F(ScreenMgrTest, BrokenInputReferencesStopTheLoadWithTheirText)
{
    struct Case
    {
        const char* name;
        // A whole reference is the name 1039, then the index 8000, the rid 1052 and the rate 1014,
        // in that order. The cases break or end the chain at one of these steps, and the text
        // names the record that was due there. reference() writes the first three.
        setupimage::Records records;   // after the type record
        const char* text;
        bool typed = true;
    };
    using R = setupimage::Records;
    const std::vector<Case> cases = {
        {"rid where the index is due", R().text(1039, "in").value(1052, 1).value(1014, 0), "REF INDEX EXPECTED"},
        {"index missing, rid and rate present", R().text(1039, "in").value(1021, 5).value(1052, 1).value(1014, 0),
         "REF INDEX EXPECTED"},
        {"rate where the rid is due", R().text(1039, "in").value(8000, 0).value(1014, 0), "RID EXPECTED"},
        {"other record where the rate is due", R().reference(0, 1, "in").value(1020, 3), "RATE CODE EXPECTED"},
        {"cut after the name", R().text(1039, "in"), "UNEXPECTED END OF FILE"},
        {"cut after the index", R().text(1039, "in").value(8000, 0), "UNEXPECTED END OF FILE"},
        {"cut after the rid", R().reference(0, 1, "in"), "UNEXPECTED END OF FILE"},
        {"no records at all", R(), "NO GAUGE TYPE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section gauge;
        // The type code is one no kind answers, so no gauge is built, yet the references in its
        // block are still checked. The untyped case leaves the block empty, which gives the gauge
        // type text instead.
        if (c.typed)
            gauge.value(1020, UnknownKind).value(1021, 10).raw(c.records.bytes());
        Section zero = page(0, 1);
        zero.sub(gauge);
        boot(imageOf({zero}));
        EXPECT_STREQ(screens().statusText(), c.text);
        EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);   // enabled again after the stop
        update();
        EXPECT_EQ(differences(displayArea(), expectedText(c.text, centred(c.text), 0xFFFF00)), 0u);
    }
}

TEST_F(ScreenMgrTest, WholeReferencesAndAnEmptyNameLoadWithoutText)
{
    Section gauge;
    // After an empty name no index is due, so the ordinary record 1021 may follow it directly. The
    // block is added twice to show that loading also goes on past it.
    gauge.value(1020, UnknownKind).reference(0, 1, "in").value(1014, 2).text(1039, "").value(1021, 9);
    Section zero = page(0, 2);
    zero.sub(gauge).sub(gauge);
    boot(imageOf({zero}));
    EXPECT_STREQ(screens().statusText(), "");
}

// --- page values ---

TEST_F(ScreenMgrTest, ScreenColourBecomesTheBackgroundAndTheKeyOfTheDynamicLayers)
{
    Section zero = page(0);
    // 0x001F is full blue in 5-6-5: its 5 bits, all set, widen to 255, which gives the 0x0000FF
    // expected below.
    zero.value(1060, 0x001F);
    boot(imageOf({zero}));
    EXPECT_EQ(backgroundColour(), 0x0000FFu);
    update();
    // The dynamic layers treat the background colour as see-through. The mask covers all 24 colour
    // bits, so just an exact match counts as the key.
    for (std::uint8_t n : {2, 3}) {
        EXPECT_EQ(lcd_layer(n).keyEnabled, 1);
        EXPECT_EQ(lcd_layer(n).keyColour, 0x0000FFu);
        EXPECT_EQ(lcd_layer(n).keyMask, 0xFFFFFFu);
    }
    // The dynamic layers start black, which the first two frames show; from the third frame on
    // both have been cleared to the background and let layer 0 through.
    EXPECT_EQ(fake.pixel(0, 0), 0xFF000000u);
    cycle();
    cycle();
    EXPECT_EQ(fake.presents(), 3u);
    EXPECT_EQ(differences(displayArea(), expectedText("", 0, 0, 0x0000FF)), 0u);
    // A fresh boot without a colour starts from black again.
    boot(imageOf({page(0)}));
    EXPECT_EQ(backgroundColour(), 0u);
}

TEST_F(ScreenMgrTest, SetupIdentityComesFromScreenZeroOnly)
{
    // Started without an image to see the defaults that hold until a page supplies values.
    ASSERT_TRUE(start());
    EXPECT_STREQ(screens().fileName, "File name not set");
    EXPECT_EQ(screens().setupVersionMinor, 0x52000000u);
    EXPECT_EQ(screens().setupVersionMajor, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), std::string(8, '\0'));

    Section zero = page(0), five = page(5);
    zero.text(2001, "C:\\setups\\race.px").text(2028, "ENDURANCE 24").value(10055, 3)
        .value(10056, 0x41000000u | 17);
    five.text(2001, "other.px").text(2028, "SPRINT").value(10055, 4).value(10056, 0x42000000u | 2);
    boot(imageOf({zero, five}));
    EXPECT_STREQ(screens().fileName, "C:\\setups\\race.px");
    // The name field keeps 8 bytes, so ENDURANCE 24 is cut to ENDURANC. It is read with an
    // explicit length because no terminator fits after 8 characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), "ENDURANC");
    EXPECT_EQ(screens().setupVersionMajor, 3u);
    // The low part 17 is 0x11, hence 0x41000011.
    EXPECT_EQ(screens().setupVersionMinor, 0x41000011u);
    request(5);
    EXPECT_EQ(screens().currentScreen, 5);
    EXPECT_STREQ(screens().fileName, "C:\\setups\\race.px");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), "ENDURANC");
    // The version is read from every page.
    EXPECT_EQ(screens().setupVersionMajor, 4u);
    EXPECT_EQ(screens().setupVersionMinor, 0x42000002u);
}

// --- the draw machine ---

TEST_F(ScreenMgrTest, ThreeStepsPresentOneFrameAndExchangeTheLayers)
{
    boot(imageOf({page(0)}));
    ScreenMgr& s = screens();
    // The pass counts below hold just from this starting point: state 0, with layer 3 as back
    // layer and layer 2 as front.
    ASSERT_EQ(s.drawState, 0);
    ASSERT_EQ(lcd_flip_flag(), 0);
    // One pass draws and presents, taking the state from 0 straight to 3. The next two passes
    // present nothing; the second of them exchanges the layers.
    update();
    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_EQ(s.framesPresented, 1u);
    EXPECT_EQ(s.framesCopy, 1u);
    EXPECT_EQ(s.drawState, 3);
    EXPECT_EQ(lcd_layer_enabled(3), 1);   // the back layer
    EXPECT_EQ(lcd_layer_enabled(2), 0);   // the front layer, off
    update();
    EXPECT_EQ(s.drawState, 4);
    update();
    EXPECT_EQ(s.drawState, 0);
    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_EQ(lcd_flip_flag(), 1);
    // The old front is the next back buffer, already selected for drawing.
    EXPECT_EQ(lcd_current_layer_index(), 2);
    EXPECT_EQ(lcd_target_purpose(), LcdTargetBackBuffer);
    update();
    EXPECT_EQ(fake.presents(), 2u);
    EXPECT_EQ(lcd_layer_enabled(2), 1);
    EXPECT_EQ(lcd_layer_enabled(3), 0);
    // Starts in state 3, so it runs the wait, the exchange back to flag 0, and then the third
    // present.
    cycle();
    EXPECT_EQ(fake.presents(), 3u);
    EXPECT_EQ(lcd_flip_flag(), 0);
}

TEST_F(ScreenMgrTest, ScreenLoadInMidCycleRedrawsAtTheNextCycle)
{
    boot(imageOf({page(0), page(2)}));
    ScreenMgr& s = screens();
    update();
    // The load falls between a present and the exchange. It raises fullRedraw but must not restart
    // the machine, so states 4 and 0 still follow in turn, and the flag is consumed by the draw
    // step of the next cycle.
    s.requestedScreen = 2;
    update();   // state 3, then the load
    EXPECT_EQ(s.fullRedraw, 1);
    EXPECT_EQ(s.drawState, 4);
    update();
    EXPECT_EQ(s.fullRedraw, 1);
    update();
    EXPECT_EQ(s.fullRedraw, 0);
    EXPECT_EQ(fake.presents(), 2u);
}

// --- gauges under the screen manager ---

TEST_F(ScreenMgrTest, BrokenReferenceKeepsTheGaugesBeforeItAndLoadsNoneAfter)
{
    Section broken = recorder(StaticRecorder, 0, 0, 4, 4, 0xFFFF);
    // The rid follows the name directly where the index is due, so loading stops inside this
    // block, after the recorder itself has been created.
    broken.text(1039, "in").value(1052, 1).value(1014, 0);
    Section zero = page(0, 4);
    zero.sub(recorder(StaticRecorder, 0, 0, 4, 4, 0xFFFF))
        .sub(broken)
        .sub(recorder(StaticRecorder, 0, 0, 4, 4, 0xFFFF))
        .sub(recorder(StaticRecorder, 0, 0, 4, 4, 0xFFFF));
    boot(imageOf({zero}));
    EXPECT_STREQ(screens().statusText(), "REF INDEX EXPECTED");
    ASSERT_EQ(recorders().size(), 2u);
    // The half-loaded gauge stays in the list as well, so the count is 2 and not 1; the two blocks
    // after it are never read.
    EXPECT_EQ(screens().gaugeList().count(), 2);
    EXPECT_EQ(recorders()[0]->loadedCalls, 1);
    EXPECT_EQ(recorders()[1]->loadedCalls, 0);   // stopped inside its block
}

TEST_F(ScreenMgrTest, ChannelInputsAndKeypadEventsReachTheChannelManager)
{
    Image image;
    // The image holds two channels, but the records of this page refer just to index 1.
    image.count(PagesKind, 1).count(107, 2);
    Section gauge = recorder(DynamicRecorder, 0, 0, 4, 4, 0xFFFF);
    gauge.reference(1, 7, "speed").value(1014, 3);
    Section channelEvent, missingKey, screenEvent, heldKey;
    channelEvent.text(1039, "speed").value(1138, 2).value(1029, 1).value(1139, 1).value(8000, 1);
    missingKey.text(1039, "speed").value(1138, 2).value(1029, 1).value(8000, 1);
    // A held key stands in for the press kind.
    heldKey.text(1039, "speed").value(8000, 1).value(1138, 2).value(1139, 5);
    screenEvent.value(1029, 1).value(1041, 4).value(1138, 1).value(1139, 2);
    // One gauge and four events are announced, and the blocks below must follow in that order and
    // number.
    Section zero = page(0, 1, 4);
    zero.sub(gauge).sub(channelEvent).sub(missingKey).sub(screenEvent).sub(heldKey);
    image.section(zero);
    image.section(setupimage::channel(1)).section(setupimage::channel(1));
    boot(image);
    EXPECT_STREQ(screens().statusText(), "");
    ASSERT_EQ(recorders().size(), 1u);
    ASSERT_EQ(recorders()[0]->inputCount(), 1);
    EXPECT_EQ(recorders()[0]->rids()[0], 7);
    // The gauge and the events name the same index, so they share one channel object; the
    // unreferenced channel 0 is not created.
    ASSERT_EQ(firmwareOutputMgr()->channelCount(), 1u);
    Output* speed = firmwareOutputMgr()->findChannel(1);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(recorders()[0]->inputs()[0], speed);
    // Of the four events, the one without a key and the one that names a screen instead of a
    // channel add no reference.
    EXPECT_EQ(speed->eventReferences(), 2);   // the complete event and the held key
}

TEST_F(ScreenMgrTest, DynamicPixelsReachTheHostOneCycleAfterTheyAreDrawn)
{
    Section zero = page(0, 1);
    zero.sub(recorder(DynamicRecorder, 100, 100, 20, 20, 0xFFFF));
    boot(imageOf({zero}));
    ASSERT_EQ(recorders().size(), 1u);
    gaugetest::RecorderGauge& gauge = *recorders()[0];
    // Reads a point inside the gauge's square, which spans 100 to 119 both ways, and drops the
    // alpha byte.
    auto shown = [&] { return fake.pixel(110, 110) & 0xFFFFFF; };
    // Two cycles are needed before the gauge shows: the first draws it into the back buffer, the
    // second presents that buffer after the exchange. They also end in state 0, so the next
    // update() draws.
    cycle();
    cycle();
    EXPECT_EQ(shown(), 0xFFFFFFu);
    gaugetest::clearJournal();

    // The recorder paints with the value it was last given, so values serve as colours here.
    gauge.setValue(0x00FF00, 0, 1);
    update();   // draws green into the back buffer, presents the previous cycle's white
    EXPECT_EQ(shown(), 0xFFFFFFu);
    update();
    update();
    gauge.setValue(0x0000FF, 0, 1);
    update();   // now the green of the last cycle shows
    EXPECT_EQ(shown(), 0x00FF00u);
    // The machine stands in state 3, so this runs the exchange and then the draw step that
    // presents the blue. It makes the third and last draw since the journal was cleared.
    cycle();
    EXPECT_EQ(shown(), 0x0000FFu);
    // One dynamic draw per cycle, alternating between the two dynamic layers.
    std::vector<std::uint8_t> layers;
    for (const gaugetest::Entry& e : gaugetest::journal()) {
        if (e.event == gaugetest::Event::DrawDynamic)
            layers.push_back(e.layer);
    }
    EXPECT_EQ(layers, (std::vector<std::uint8_t>{3, 2, 3}));
}

TEST_F(ScreenMgrTest, BackgroundColouredGaugePixelsAreTransparent)
{
    Section zero = page(0, 2);
    zero.value(1060, 0x001F);
    zero.sub(recorder(StaticRecorder, 0, 0, 50, 50, 0xF800)).sub(recorder(DynamicRecorder, 10, 10, 20, 20, 0x001F));
    boot(imageOf({zero}));
    // The third frame is presented in pass 7, and from then on both dynamic layers have been
    // cleared to the background. Nine passes get past it.
    for (int i = 0; i < 3; ++i)
        cycle();
    EXPECT_EQ(fake.pixel(15, 15), 0xFFFF0000u);   // the red of layer 0 through the blue
    EXPECT_EQ(fake.pixel(100, 100), 0xFF0000FFu);
}

TEST_F(ScreenMgrTest, ScreenZeroGaugesTickButAreNotDrawnUnderAnotherScreen)
{
    Section zero = page(0, 2), five = page(5, 1);
    Section ticking = recorder(TickingRecorder, 0, 0, 10, 10, 0xF800);
    // Gives the ticking gauge channel 0 as input, so the test can check that values as well as
    // ticks still arrive once another screen is shown.
    ticking.reference(0, 1, "in").value(1014, 0);
    zero.sub(ticking).sub(recorder(StaticRecorder, 0, 0, 10, 10, 0xF800));
    five.sub(recorder(DynamicRecorder, 0, 0, 10, 10, 0x07E0));
    Image image = imageOf({zero, five});
    // Channel 0 scales channel 1, whose value the test sets in its place.
    Section scaled = setupimage::channel(1);
    scaled.reference(1, 1);
    image.count(107, 2).section(scaled).section(setupimage::channel(1));
    boot(image);
    cycle();
    ASSERT_EQ(recorders().size(), 2u);
    gaugetest::RecorderGauge& base = *recorders()[0];
    gaugetest::RecorderGauge& baseStatic = *recorders()[1];
    EXPECT_EQ(base.dynamicDraws, 1);
    EXPECT_EQ(baseStatic.staticDraws, 1);
    request(5);
    ASSERT_EQ(recorders().size(), 3u);
    const std::size_t tickCount = base.ticks.size();
    // Read after the request, because the draw step of that pass still drew screen 0 once before
    // screen 5 was loaded.
    const int draws = base.dynamicDraws;
    for (int i = 0; i < 3; ++i) {
        ticks(5);
        cycle();
    }
    // Three rounds of 5 ticks are run, and at least 9 further ticks must reach the gauge.
    EXPECT_GT(base.ticks.size(), tickCount + 8);
    // Its channel still delivers.
    Output* input = firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(input, nullptr);
    const std::size_t delivered = base.values.size();
    input->setValue(42.0, firmwareSystemState()->millisecondCounter, 1);
    update();
    // An ASSERT, because back() below needs at least one newly delivered value to be meaningful.
    ASSERT_GT(base.values.size(), delivered);
    EXPECT_EQ(base.values.back().value, 42.0);
    EXPECT_EQ(base.values.back().rid, 1);
    EXPECT_EQ(base.dynamicDraws, draws);
    EXPECT_EQ(baseStatic.staticDraws, 1);
    // Screen 5's gauge was drawn once in each of the three cycles, while the counts of screen 0's
    // gauges stand still.
    EXPECT_GE(recorders()[2]->dynamicDraws, 3);
    EXPECT_EQ(fake.pixel(5, 5), 0xFF00FF00u);   // screen 5's green, nothing of screen 0's red
    // On to screen 6: screen 5's gauge goes, screen 0's stay. A request of 0 is no request.
    request(6);
    // The image has no page 6, yet the request still leaves screen 5 and destroys its gauge.
    EXPECT_EQ(recorders().size(), 2u);
    request(0);
    EXPECT_EQ(screens().currentScreen, 6);
    EXPECT_EQ(base.dynamicDraws, draws);
}

TEST_F(ScreenMgrTest, DestructionLeavesTheCurrentScreenThenScreenZero)
{
    Section zero = page(0, 2), five = page(5, 1);
    zero.sub(recorder(StaticRecorder, 0, 0, 1, 1, 1)).sub(recorder(StaticRecorder, 0, 0, 1, 1, 1));
    five.sub(recorder(StaticRecorder, 0, 0, 1, 1, 1));
    boot(imageOf({zero, five}));
    request(5);
    ASSERT_EQ(recorders().size(), 3u);
    std::vector<int> order;
    // The serials are copied now because the shutdown destroys the gauges these pointers lead to.
    for (const gaugetest::RecorderGauge* r : recorders())
        order.push_back(r->serial);
    // Empties the entries of loading and drawing, so the journal holds just what the shutdown
    // does.
    gaugetest::journal().clear();
    FirmwareShutdown();
    EXPECT_TRUE(recorders().empty());
    std::vector<int> destroyed;
    for (const gaugetest::Entry& e : gaugetest::journal()) {
        if (e.event == gaugetest::Event::Destroyed)
            destroyed.push_back(e.serial);
    }
    // Screen 5's gauge, then screen 0's from the last entry to the first.
    EXPECT_EQ(destroyed, (std::vector<int>{order[2], order[1], order[0]}));
}

}   // namespace
