// The screen loader and the screen switches seen from outside: refused screen numbers, the
// page values of every screen and of screen 0 alone, keypad events with fields missing,
// leaving a screen, requests every pass, the abort flag's cut of the channel pass, the tick's
// latch reaching the screen manager, and malformed images that must end in a status text or
// nothing.
#include "firmware_fixture.h"

#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_output.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Image;
using setupimage::Records;
using setupimage::Section;

constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t OutputsKind = 107;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::uint16_t EventsKind = 152;

constexpr std::int16_t StaticKind = gaugetest::RecorderCode;        // static order 3
constexpr std::int16_t DynamicKind = gaugetest::RecorderCode + 1;   // static order 0
constexpr std::int16_t TickingKind = gaugetest::RecorderCode + 2;   // static order 0, ticks

Section page(std::uint16_t screen, const std::vector<Section>& gauges = {}, const std::vector<Section>& events = {})
{
    Section s;
    s.value(1029, screen);
    if (!gauges.empty())
        s.type(GaugesKind, static_cast<std::uint16_t>(gauges.size()));
    if (!events.empty())
        s.type(EventsKind, static_cast<std::uint16_t>(events.size()));
    for (const Section& g : gauges)
        s.sub(g);
    for (const Section& e : events)
        s.sub(e);
    return s;
}

Section gauge(std::int16_t code, int x = 0, int y = 0, int w = 4, int h = 4, std::uint16_t colour565 = 0xFFFF)
{
    Section g;
    g.value(1020, static_cast<std::uint16_t>(code)).value(1022, x).value(1023, y).value(1020, w).value(1021, h)
        .value(1034, colour565);
    return g;
}

// A gauge fed by channel `index` on RID 1.
Section fedGauge(std::int16_t code, std::uint16_t index, int x = 0, int y = 0)
{
    Section g = gauge(code, x, y, 10, 10);
    g.reference(index, 1, "ch").value(1014, 3);
    return g;
}

Image imageOf(const std::vector<Section>& pages, std::uint16_t channels = 0)
{
    Image image;
    image.count(PagesKind, static_cast<std::uint16_t>(pages.size()));
    if (channels)
        image.count(OutputsKind, channels);
    for (const Section& p : pages)
        image.section(p);
    for (std::uint16_t i = 0; i < channels; ++i)
        image.section(setupimage::channel(1));
    return image;
}

class ScreenLoad : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
        ASSERT_TRUE(gaugetest::registerRecorderKind(StaticKind, 3));
        ASSERT_TRUE(gaugetest::registerRecorderKind(DynamicKind, 0));
        ASSERT_TRUE(gaugetest::registerRecorderKind(TickingKind, 0, true));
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

    ScreenMgr& screens() { return *firmwareScreenMgr(); }
    const std::vector<gaugetest::RecorderGauge*>& recorders() { return gaugetest::liveRecorders(); }

    void request(std::uint16_t screen)
    {
        screens().requestedScreen = screen;
        update();
    }

    void cycle()
    {
        for (int i = 0; i < 3; ++i)
            update();
    }

    // The number of live recorders of each screen.
    std::map<int, int> perScreen()
    {
        std::map<int, int> out;
        for (const gaugetest::RecorderGauge* r : recorders())
            ++out[r->screen];
        return out;
    }

    bool textInFrame(std::uint32_t colour = 0xFFFF00)
    {
        for (std::uint32_t y = 64; y < 78; ++y) {
            for (std::uint32_t x = 0; x < 800; ++x) {
                if ((fake.pixel(x, y) & 0xFFFFFF) == colour)
                    return true;
            }
        }
        return false;
    }
};

// --- refused screen numbers ---

TEST_F(ScreenLoad, ScreensAboveTheSplashAreRefusedEvenWhenTheirPageExists)
{
    Image image = imageOf({page(0, {gauge(StaticKind)}), page(5, {gauge(StaticKind)}), page(254, {gauge(StaticKind)}),
                           page(300, {gauge(StaticKind)}), page(FontScreen, {gauge(StaticKind)}),
                           page(0xFFFF, {gauge(StaticKind)}), page(0x8000, {gauge(StaticKind)})});
    boot(image);
    request(5);
    cycle();
    ASSERT_EQ(screens().currentScreen, 5);
    ASSERT_EQ(recorders().size(), 2u);
    const std::int16_t kinds[] = {254, 255, 300, static_cast<std::int16_t>(FontScreen), -1, -32768};
    for (std::int16_t kind : kinds) {
        SCOPED_TRACE(kind);
        ScreenMgr& s = screens();
        s.clearStatic = 0;
        s.abortFlag = 0;
        s.status(ScreenMgr::LoadScreen, kind);
        EXPECT_EQ(s.currentScreen, 5);
        EXPECT_EQ(s.clearStatic, 1);   // set before the number is checked
        EXPECT_EQ(s.fullRedraw, 0);
        EXPECT_EQ(s.abortFlag, 1);
        EXPECT_STREQ(s.statusText(), "");
        EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
        EXPECT_EQ(perScreen(), (std::map<int, int>{{0, 1}, {5, 1}}));
    }
    // The same through the request field, as a gauge or the latch would write it.
    for (std::uint16_t n : {254, 300, 0x7FFF, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(n);
        request(n);
        EXPECT_EQ(screens().requestedScreen, 0);
        EXPECT_EQ(screens().currentScreen, 5);
        EXPECT_EQ(perScreen(), (std::map<int, int>{{0, 1}, {5, 1}}));
    }
}

// --- page values ---

TEST_F(ScreenLoad, EveryScreenSetsTheBackgroundButOnlyScreenZeroTheIdentity)
{
    Section zero = page(0);
    zero.value(1059, 0x123).value(1060, 0x001F);
    Section five = page(5);
    five.text(2001, "five.px").text(2028, "FIVE").value(1060, 0xF800);
    boot(imageOf({zero, five}));
    EXPECT_EQ(backgroundColour(), 0x0000FFu);
    EXPECT_STREQ(screens().fileName, ScreenMgr::DefaultFileName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), std::string(8, '\0'));
    request(5);
    EXPECT_EQ(backgroundColour(), 0xFF0000u);
    update();   // the full redraw of the next cycle sets the keys
    cycle();
    for (std::uint8_t n : {2, 3}) {
        EXPECT_EQ(lcd_layer(n).keyEnabled, 1);
        EXPECT_EQ(lcd_layer(n).keyColour, 0xFF0000u);
    }
    EXPECT_STREQ(screens().fileName, ScreenMgr::DefaultFileName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), std::string(8, '\0'));
    // Once both dynamic layers have been cleared to the new colour, the frame is all of it.
    cycle();
    std::size_t other = 0;
    for (std::uint32_t y = 0; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x)
            other += fake.pixel(x, y) != 0xFFFF0000u;
    }
    EXPECT_EQ(other, 0u);
    // A page without a colour leaves the last one.
    Section six = page(6);
    boot(imageOf({zero, five, six}));
    request(5);
    request(6);
    EXPECT_EQ(backgroundColour(), 0xFF0000u);
}

TEST_F(ScreenLoad, PageValuesAreFoundPastLongRecordsAndTheLongestNameIsKeptWhole)
{
    const std::string name(127, 'n');
    Section zero = page(0);
    setupimage::Bytes blob(3000, 0xAB);
    zero.text(4002, std::string(0x117F, 'x'))   // a long text far beyond any record buffer
        .data(blob)
        .text(1002, "label")
        .text(2001, name)
        .text(2028, "LONGSETUPNAME")
        .value(10055, 7)
        .value(10056, 0x43000000u | 0x3FF)
        .value(1060, 0x07E0);
    boot(imageOf({zero}));
    EXPECT_EQ(std::string(screens().fileName), name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), "LONGSETU");
    EXPECT_EQ(screens().setupVersionMajor, 7u);
    EXPECT_EQ(screens().setupVersionMinor, 0x430003FFu);
    EXPECT_EQ(backgroundColour(), 0x00FF00u);
    EXPECT_STREQ(screens().statusText(), "");
}

TEST_F(ScreenLoad, ShortNamesLeaveNothingOfEarlierRecordsBehind)
{
    Section zero = page(0);
    // Earlier, longer texts fill the record buffer and both fields first; the last record of
    // each is the one kept, without a byte of the ones before.
    zero.text(1002, "ZZZZZZZZZZZZZZZZ")
        .text(2028, "LONGNAME")
        .text(2001, "first-file-name.px")
        .text(2028, "AB")
        .text(1002, "QQQQQQQQQQQQQQQQQQQQQQQQ")
        .text(2001, "f");
    boot(imageOf({zero}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(screens().setupName), 8), std::string("AB\0\0\0\0\0\0", 8));
    EXPECT_STREQ(screens().fileName, "f");
}

// --- keypad events ---

TEST_F(ScreenLoad, KeypadEventsLoadOnlyWithTypeKeyAndPressKind)
{
    struct Case
    {
        const char* name;
        Records records;
        int references;   // event references the channel gains
    };
    const std::vector<Case> cases = {
        {"complete", Records().text(1039, "ch").value(1029, 1).value(1138, 2).value(1139, 1).value(8000, 0), 1},
        {"any order", Records().text(1039, "ch").value(8000, 0).value(1139, 1).value(1138, 2).value(1029, 1), 1},
        {"no event type", Records().text(1039, "ch").value(1029, 1).value(1139, 1).value(8000, 0), 0},
        {"no key id", Records().text(1039, "ch").value(1029, 1).value(1138, 2).value(8000, 0), 0},
        {"no press kind, key 3", Records().text(1039, "ch").value(1138, 2).value(1139, 3).value(8000, 0), 0},
        {"no press kind, key 4", Records().text(1039, "ch").value(1138, 2).value(1139, 4).value(8000, 0), 1},
        {"key 4, press kind after", Records().text(1039, "ch").value(1139, 4).value(1029, 0).value(1138, 1).value(8000, 0),
         1},
        {"name only", Records().text(1039, "ch"), 0},
        {"nothing", Records(), 0},
        {"name not first: a screen event", Records().value(1029, 1).text(1039, "ch").value(1138, 2).value(1139, 1)
                                               .value(8000, 0),
         0},
        {"screen event", Records().value(1029, 1).value(1041, 5).value(1138, 1).value(1139, 2), 0},
        {"screen event without fields", Records().value(1041, 5), 0},
        {"index no channel answers", Records().text(1039, "zz").value(1029, 1).value(1138, 2).value(1139, 1)
                                         .value(8000, 900),
         0},
        // Channel 1 is in the setup but of a kind no event drives: its section is read and the
        // walk goes on where it was.
        {"unbuilt channel of another kind", Records().text(1039, "s").value(1029, 1).value(1138, 2).value(1139, 1)
                                                .value(8000, 1),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section event;
        event.raw(c.records.bytes());
        // The event stands between two complete ones, so a bad one must not stop the walk.
        Section good;
        good.text(1039, "ch").value(1029, 1).value(1138, 2).value(1139, 1).value(8000, 0);
        boot(imageOf({page(0, {fedGauge(DynamicKind, 0)}, {good, event, good})}, 2));
        EXPECT_STREQ(screens().statusText(), "");
        Output* channel = firmwareOutputMgr()->findChannel(0);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->eventReferences(), 2 + c.references);
        EXPECT_EQ(firmwareOutputMgr()->channelCount(), 1u);
    }
}

TEST_F(ScreenLoad, StoppedGaugeLoadSkipsTheScreensKeypadEvents)
{
    Section broken = gauge(DynamicKind);
    broken.text(1039, "ch").value(1052, 1).value(1014, 3);
    Section event;
    event.text(1039, "ch").value(1029, 1).value(1138, 2).value(1139, 1).value(8000, 0);
    boot(imageOf({page(0, {fedGauge(DynamicKind, 0), broken}, {event})}, 1));
    EXPECT_STREQ(screens().statusText(), "REF INDEX EXPECTED");
    Output* channel = firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->eventReferences(), 0);
    EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
}

// --- leaving screens ---

TEST_F(ScreenLoad, LeavingAScreenFreesItsGaugesAndTheChannelsOnlyTheyUsed)
{
    // Channel 0 feeds both screens, channel 1 only screen 5.
    boot(imageOf({page(0, {fedGauge(DynamicKind, 0), gauge(StaticKind)}),
                  page(5, {fedGauge(DynamicKind, 1), fedGauge(DynamicKind, 0), gauge(TickingKind)})},
                 2));
    request(5);
    ASSERT_EQ(perScreen(), (std::map<int, int>{{0, 2}, {5, 3}}));
    EXPECT_EQ(firmwareOutputMgr()->channelCount(), 2u);
    EXPECT_EQ(screens().gaugeList().tickingCount(), 1);
    screens().leaveScreen(9);   // nothing of it is loaded
    EXPECT_EQ(perScreen(), (std::map<int, int>{{0, 2}, {5, 3}}));
    screens().leaveScreen(5);
    EXPECT_EQ(perScreen(), (std::map<int, int>{{0, 2}}));
    EXPECT_EQ(screens().gaugeList().tickingCount(), 0);
    EXPECT_EQ(screens().currentScreen, 5);   // leaving is not switching
    EXPECT_EQ(firmwareOutputMgr()->channelCount(), 1u);
    EXPECT_NE(firmwareOutputMgr()->findChannel(0), nullptr);
    cycle();
    screens().leaveScreen(0);
    EXPECT_TRUE(recorders().empty());
    EXPECT_EQ(firmwareOutputMgr()->channelCount(), 0u);
    cycle();   // nothing left to draw, nothing to trip over
    // Switching on after the leave loads screen 5 afresh; screen 0 stays gone.
    request(5);
    EXPECT_EQ(perScreen(), (std::map<int, int>{{5, 3}}));
}

TEST_F(ScreenLoad, DestructionFreesEachGaugeOnceWhateverScreenIsCurrent)
{
    struct Case
    {
        const char* name;
        std::uint16_t request;   // 0: stay on screen 0
    };
    for (const Case c : {Case{"screen 0", 0}, Case{"absent screen", 7}, Case{"screen 5", 5}, Case{"splash", 253}}) {
        SCOPED_TRACE(c.name);
        boot(imageOf({page(0, {gauge(StaticKind), gauge(TickingKind), gauge(DynamicKind)}),
                      page(5, {gauge(StaticKind), gauge(TickingKind)}), page(253, {gauge(DynamicKind)})},
                     1));
        if (c.request)
            request(c.request);
        cycle();
        std::vector<int> serials;
        for (const gaugetest::RecorderGauge* r : recorders())
            serials.push_back(r->serial);
        gaugetest::journal().clear();
        FirmwareShutdown();
        EXPECT_TRUE(recorders().empty());
        std::multiset<int> destroyed;
        for (const gaugetest::Entry& e : gaugetest::journal()) {
            if (e.event == gaugetest::Event::Destroyed)
                destroyed.insert(e.serial);
            else
                ADD_FAILURE() << "event after destruction began";
        }
        EXPECT_EQ(destroyed, std::multiset<int>(serials.begin(), serials.end()));
        gaugetest::clearJournal();
    }
}

// --- switching ---

TEST_F(ScreenLoad, RequestsEveryPassKeepExactlyScreenZeroAndTheCurrentScreen)
{
    const std::map<int, int> counts = {{0, 2}, {3, 1}, {5, 2}, {253, 1}};
    boot(imageOf({page(0, {fedGauge(TickingKind, 0), gauge(StaticKind)}), page(3, {fedGauge(DynamicKind, 1)}),
                  page(5, {gauge(StaticKind), fedGauge(TickingKind, 0)}), page(253, {gauge(DynamicKind)})},
                 2));
    const std::uint16_t sequence[] = {3, 3, 5, 7, 253, 254, 0, 300, 5, 253, 3, 1, 0xFFFF, 5, 5};
    std::uint16_t current = 0;
    std::string text;
    int previousSerial = -1;
    for (int pass = 0; pass < 150; ++pass) {
        const std::uint16_t n = sequence[pass % std::size(sequence)];
        SCOPED_TRACE(std::to_string(pass) + ": " + std::to_string(n));
        if (n != 0 && n <= 253) {
            current = n;
            text = n == 253 || counts.count(n) ? "" : "NO SCREEN " + std::to_string(n);
        }
        ticks(3);
        request(n);
        EXPECT_EQ(screens().requestedScreen, 0);
        EXPECT_EQ(screens().currentScreen, current);
        EXPECT_STREQ(screens().statusText(), text.c_str());
        EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
        std::map<int, int> want = {{0, 2}};
        if (counts.count(current))
            want[current] = counts.at(current);
        EXPECT_EQ(perScreen(), want);
        EXPECT_EQ(screens().gaugeList().count(), static_cast<std::int16_t>(recorders().size()));
        // A screen asked for again is left and loaded afresh.
        if (n == 3) {
            const int serial = recorders().back()->serial;
            EXPECT_NE(serial, previousSerial);
            previousSerial = serial;
        }
        const std::size_t channels = firmwareOutputMgr()->channelCount();
        EXPECT_EQ(channels, current == 3 ? 2u : 1u);
    }
    const std::uint32_t frames = screens().framesPresented;
    EXPECT_GE(frames, 45u);
    EXPECT_EQ(frames, fake.presents());
}

TEST_F(ScreenLoad, TheTickLatchHandsAPostedScreenToTheManager)
{
    boot(imageOf({page(0, {gauge(StaticKind)}), page(4, {gauge(DynamicKind)})}));
    SystemState& state = *firmwareSystemState();
    ASSERT_EQ(state.latchEnabled, 1);
    state.postedScreen = 4;
    ticks(5);   // latched on the phase-2 pass, the second tick
    EXPECT_EQ(state.postedScreen, 0);
    ticks(46);
    EXPECT_EQ(screens().requestedScreen, 0);
    ticks(1);   // the tenth phase-2 pass after the latch
    EXPECT_EQ(screens().requestedScreen, 4);
    update();
    EXPECT_EQ(screens().currentScreen, 4);
    EXPECT_EQ(perScreen(), (std::map<int, int>{{0, 1}, {4, 1}}));
    EXPECT_EQ(state.latchEnabled, 1);
}

TEST_F(ScreenLoad, BootLoadLeavesTheAbortFlagAndASwitchCutsTheNextChannelPass)
{
    // Three channels, each feeding a gauge of screen 0, and their common source, which stands
    // first in the list and gives nothing.
    Image image = imageOf({page(0, {fedGauge(DynamicKind, 0), fedGauge(DynamicKind, 1), fedGauge(DynamicKind, 2)}),
                           page(5)});
    image.count(OutputsKind, 4);
    for (int i = 0; i < 3; ++i) {
        Section scaled = setupimage::channel(1);
        scaled.reference(3, 1);
        image.section(scaled);
    }
    image.section(setupimage::channel(1));
    boot(image);
    EXPECT_EQ(screens().abortFlag, 0);
    ASSERT_EQ(recorders().size(), 3u);
    OutputMgr& outputs = *firmwareOutputMgr();
    ASSERT_EQ(outputs.channelCount(), 4u);
    ASSERT_EQ(outputs.channelAt(0)->channelIndex(), 3);
    const std::vector<gaugetest::RecorderGauge*> fed = recorders();
    auto push = [&](double v) {
        for (std::uint16_t i = 0; i < 3; ++i)
            outputs.findChannel(i)->setValue(v, firmwareSystemState()->millisecondCounter, 1);
    };
    auto last = [](const gaugetest::RecorderGauge* r) { return r->values.empty() ? -1.0 : r->values.back().value; };
    push(11);
    update();
    for (const gaugetest::RecorderGauge* r : fed)
        EXPECT_EQ(last(r), 11.0);
    request(5);   // the switch raises the flag at the end of the pass
    EXPECT_EQ(screens().abortFlag, 1);
    push(22);
    update();
    EXPECT_EQ(screens().abortFlag, 0);
    // The pass ended after the source, the first channel of the list.
    for (const gaugetest::RecorderGauge* r : fed)
        EXPECT_EQ(last(r), 11.0);
    update();
    for (const gaugetest::RecorderGauge* r : fed)
        EXPECT_EQ(last(r), 22.0);
}

TEST_F(ScreenLoad, AValuePushedBeforeACycleShowsInTheFrameOfTheNextCycle)
{
    Image image = imageOf({page(0, {fedGauge(DynamicKind, 0, 200, 200)})});
    Section scaled = setupimage::channel(1);
    scaled.reference(1, 1);
    image.count(OutputsKind, 2).section(scaled).section(setupimage::channel(1));
    boot(image);
    Output* channel = firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(channel, nullptr);
    auto shown = [&] { return fake.pixel(205, 205) & 0xFFFFFF; };
    cycle();
    cycle();
    const std::uint32_t colours[] = {0x00FF00, 0xFF00FF, 0x123456, 0x00FF00};
    std::uint32_t before = shown();
    for (std::uint32_t colour : colours) {
        SCOPED_TRACE(colour);
        channel->setValue(colour, firmwareSystemState()->millisecondCounter, 1);
        update();   // the channel pass gives it to the gauge, which draws it into the back layer
        EXPECT_EQ(shown(), before);
        update();
        update();
        EXPECT_EQ(shown(), before);
        cycle();
        // Presented by the first pass of that cycle.
        EXPECT_EQ(shown(), colour);
        before = colour;
    }
}

TEST_F(ScreenLoad, OnlyTheFirstTenCharactersOfTheMagicDecideWhetherThereIsASetup)
{
    struct Case
    {
        const char* magic;
        const char* text;
    };
    const Case cases[] = {
        {"PX11 v3.00 file", ""},
        {"PX11 v3.00XXXXX", ""},
        {"PX11 v3.01 file", "NO SETUP FILE"},
        {"px11 v3.00 file", "NO SETUP FILE"},
    };
    const setupimage::Bytes good = imageOf({page(0)}).build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        setupimage::Bytes bytes = good;
        std::memcpy(bytes.data(), c.magic, 15);
        setupimage::placeBytes(fake, bytes);
        ASSERT_TRUE(start());
        EXPECT_STREQ(screens().statusText(), c.text);
    }
}

TEST_F(ScreenLoad, StaticPassFlagRedrawsTheStaticPartsFromItsOrderForOneFrame)
{
    constexpr std::int16_t Order1Kind = gaugetest::RecorderCode + 3;
    constexpr std::int16_t Order2Kind = gaugetest::RecorderCode + 4;
    ASSERT_TRUE(gaugetest::registerRecorderKind(Order1Kind, 1));
    ASSERT_TRUE(gaugetest::registerRecorderKind(Order2Kind, 2));
    boot(imageOf({page(0, {gauge(Order1Kind), gauge(Order2Kind), gauge(StaticKind), gauge(DynamicKind)})}));
    cycle();
    ASSERT_EQ(recorders().size(), 4u);
    auto statics = [&] {
        std::vector<int> out;
        for (const gaugetest::RecorderGauge* r : recorders())
            out.push_back(r->staticDraws);
        return out;
    };
    EXPECT_EQ(statics(), (std::vector<int>{1, 1, 1, 0}));
    cycle();
    EXPECT_EQ(statics(), (std::vector<int>{1, 1, 1, 0}));
    screens().staticPass = 2;
    update();
    EXPECT_EQ(screens().staticPass, 0);
    EXPECT_EQ(statics(), (std::vector<int>{1, 2, 2, 0}));
    update();
    update();
    update();   // the flag was used up
    EXPECT_EQ(statics(), (std::vector<int>{1, 2, 2, 0}));
    EXPECT_EQ(recorders()[3]->dynamicDraws, 4);
}

TEST_F(ScreenLoad, FullRedrawFillsLayerZeroOnlyWhileTheClearStaticFlagIsSet)
{
    Section zero = page(0);
    zero.value(1060, 0x001F);
    boot(imageOf({zero}));
    cycle();
    auto layer0 = [] {
        const LcdLayer& l = lcd_layer(0);
        const std::uint8_t* p = l.buffer + 400 * l.stride + 700 * 3;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    };
    ASSERT_EQ(layer0(), 0x0000FFu);
    const std::uint8_t current = lcd_current_layer_index();
    auto paint = [&] {
        lcd_select_layer(0);
        lcd_set_pixel(700, 400, 0xFF0000);
        lcd_select_layer(current);
    };
    paint();
    ScreenMgr& s = screens();
    s.clearStatic = 0;
    s.fullRedraw = 1;
    cycle();
    EXPECT_EQ(layer0(), 0xFF0000u);
    EXPECT_EQ(s.fullRedraw, 0);
    s.clearStatic = 1;
    s.fullRedraw = 1;
    cycle();
    EXPECT_EQ(layer0(), 0x0000FFu);
    // Without the full-redraw flag layer 0 is left as it is.
    paint();
    cycle();
    EXPECT_EQ(layer0(), 0xFF0000u);
}

// --- status texts over time ---

TEST_F(ScreenLoad, StatusTextStaysUntilTheNextLoadAndIsGoneAfterIt)
{
    boot(imageOf({page(0), page(4, {gauge(DynamicKind, 0, 300, 10, 10)})}));
    request(7);
    for (int i = 0; i < 4; ++i) {
        cycle();
        EXPECT_TRUE(textInFrame()) << "cycle " << i;
    }
    request(4);
    EXPECT_STREQ(screens().statusText(), "");
    cycle();
    cycle();
    EXPECT_FALSE(textInFrame());
    // Drawn again over whatever layer is current mid-cycle; the frame after shows it.
    update();
    request(9);
    EXPECT_STREQ(screens().statusText(), "NO SCREEN 9");
    cycle();
    cycle();
    EXPECT_TRUE(textInFrame());
    // A text outside any load goes straight onto layer 0 and shows in the next frames too.
    request(4);
    cycle();
    screens().status(ScreenMgr::BadMessage, 0);
    cycle();
    EXPECT_TRUE(textInFrame(0xFF0000));
    cycle();
    EXPECT_TRUE(textInFrame(0xFF0000));
    request(4);
    cycle();
    EXPECT_FALSE(textInFrame(0xFF0000));
    EXPECT_STREQ(screens().statusText(), "");
}

TEST_F(ScreenLoad, NoSetupStillCountsFramesWhenTheHostHasNoFrame)
{
    ASSERT_TRUE(start());
    EXPECT_STREQ(screens().statusText(), "NO SETUP FILE");
    EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
    fake.setFrameMissing(true);
    cycle();
    cycle();
    EXPECT_EQ(fake.presents(), 0u);
    EXPECT_EQ(screens().framesPresented, 2u);
    EXPECT_EQ(screens().framesCopy, 2u);
    EXPECT_EQ(lcd_flip_flag(), 0);
    // Requests with no setup: each a status text, never a load.
    for (std::uint16_t n : {1, 253, 254}) {
        request(n);
        EXPECT_STREQ(screens().statusText(), "NO SETUP FILE");
    }
    fake.setFrameMissing(false);
    cycle();
    EXPECT_EQ(fake.presents(), 1u);
    EXPECT_TRUE(textInFrame());
}

// --- hostile images ---

TEST_F(ScreenLoad, MalformedPagesEndInAStatusTextOrNothing)
{
    const std::set<std::string> texts = {"",
                                         "NO SETUP FILE",
                                         "NO GAUGE TYPE",
                                         "UNEXPECTED END OF FILE",
                                         "RATE CODE EXPECTED",
                                         "RID EXPECTED",
                                         "REF INDEX EXPECTED"};
    struct Case
    {
        const char* name;
        Image image;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::vector<Section>& pages, std::uint16_t channels = 1) {
        cases.push_back({name, imageOf(pages, channels)});
    };
    {
        Section p = page(0);
        p.type(GaugesKind, 5);
        p.sub(gauge(StaticKind));   // five announced, one present
        add("more gauges announced than present", {p, page(1, {gauge(StaticKind)})});
    }
    {
        Section p = page(0);
        p.type(GaugesKind, 0xFFFF).type(EventsKind, 0xFFFF);
        add("counts with nothing behind them", {p});
    }
    {
        Section g = gauge(StaticKind);
        g.lengthOverride(0x7FFFFFF0);
        Section p = page(0);
        p.type(GaugesKind, 2);
        p.sub(g).sub(gauge(StaticKind));
        add("gauge length beyond the region", {p});
    }
    {
        Section g = gauge(StaticKind);
        g.lengthOverride(0);
        Section p = page(0);
        p.type(GaugesKind, 3);
        p.sub(g).sub(g).sub(gauge(StaticKind));
        add("gauge lengths of zero", {p});
    }
    {
        Section e;
        e.text(1039, "ch").value(1029, 1);
        e.lengthOverride(0xFFFFFFFF);
        Section p = page(0, {gauge(StaticKind)});
        p.type(EventsKind, 2);
        p.sub(e).sub(e);
        add("event length beyond the region", {p});
    }
    {
        Section p = page(0, {gauge(StaticKind)});
        p.text(2001, std::string(0x80, 'a')).value(1060, 0x1234);   // a text length with bit 7: payload error
        add("page value with a bad text length", {p});
    }
    {
        Section g = gauge(StaticKind);
        g.text(1002, std::string(0x90, 'b')).reference(0, 1, "ch").value(1014, 1);
        add("gauge record with a bad text length", {page(0, {g, gauge(StaticKind)})});
    }
    {
        Section g;
        g.text(1039, "named first").value(8000, 0).value(1052, 1).value(1014, 1);
        add("first record a reference", {page(0, {g})});
    }
    {
        Section g;
        g.raw({0x00, 0x00});   // a record list that ends at once
        add("type code of the end id", {page(0, {g, gauge(StaticKind)})});
    }
    {
        Section g = gauge(GaugeList::DataMgrTypeCode);
        g.reference(0, 0x0305, "ch").value(1014, 1);
        add("data manager blocks on two screens",
            {page(0, {g, gauge(StaticKind)}), page(5, {g, g}), page(6, {gauge(GaugeList::DataMgrTypeCode)})});
    }
    {
        Section g = gauge(38);
        g.reference(400, 1, "nowhere").value(1014, 1).reference(0, 2, "ch").value(1014, 1);
        add("unknown code, index no channel answers", {page(0, {g, fedGauge(StaticKind, 999)})});
    }
    {
        Section p = page(0, {gauge(StaticKind)});
        p.withoutEnd();
        add("page without its end", {p, page(5)});
    }
    {
        Section g = gauge(StaticKind);
        g.text(1039, "ch").value(8000, 0).value(1052, 1);
        g.withoutEnd();
        add("reference cut by the end of the data", {page(0, {g})}, 0);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.region1();
        std::memset(fake.region1(), 0xFF, 1u << 20);
        boot(c.image);
        EXPECT_TRUE(texts.count(screens().statusText())) << screens().statusText();
        for (std::uint16_t n : {1, 5, 6, 253, 254, 0xFFFF, 5, 0}) {
            ticks(4);
            request(n);
            cycle();
            if (n != 0 && n <= 253) {
                EXPECT_EQ(screens().currentScreen, n);
            }
            EXPECT_EQ(firmwareSystemState()->latchEnabled, 1);
        }
        ASSERT_NE(firmwareDataMgr(), nullptr);
        for (std::int16_t i = 0; i < screens().gaugeList().count(); ++i)
            EXPECT_NE(screens().gaugeList().gaugeAt(i), static_cast<Gauge*>(firmwareDataMgr()));
    }
}

// Bytes of a valid image overwritten at random places: every load ends, and the manager stays
// sound through requests of every screen.
TEST_F(ScreenLoad, CorruptedImagesNeverBreakTheLoader)
{
    Section event;
    event.text(1039, "ch").value(1029, 1).value(1138, 2).value(1139, 1).value(8000, 1);
    Section screenEvent;
    screenEvent.value(1029, 1).value(1041, 5).value(1138, 1).value(1139, 2);
    Section zero = page(0, {fedGauge(TickingKind, 0), gauge(StaticKind), fedGauge(DynamicKind, 1)}, {event, screenEvent});
    zero.text(2001, "corrupt.px").value(1060, 0x1234);
    const setupimage::Bytes base =
        imageOf({zero, page(5, {fedGauge(StaticKind, 1), gauge(DynamicKind)}, {event}), page(253, {gauge(StaticKind)})},
                2)
            .build();
    std::uint32_t seed = 0x2545F491;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int variant = 0; variant < 120; ++variant) {
        SCOPED_TRACE(variant);
        setupimage::Bytes bytes = base;
        const int flips = 1 + static_cast<int>(next() % 6);
        for (int i = 0; i < flips; ++i) {
            // Keep the magic, so the loader runs.
            const std::size_t at = 16 + next() % (bytes.size() - 16);
            bytes[at] = static_cast<std::uint8_t>(next());
        }
        std::memset(fake.region1(), 0xFF, 1u << 16);
        setupimage::placeBytes(fake, bytes);
        ASSERT_TRUE(start());
        for (std::uint16_t n : {5, 253, 3, 5}) {
            request(n);
            update();
            EXPECT_EQ(screens().currentScreen, n);
        }
        EXPECT_LT(std::strlen(screens().fileName), ScreenMgr::FileNameBytes);
        EXPECT_LT(std::strlen(screens().statusText()), ScreenMgr::StatusTextBytes);
    }
}

}   // namespace
