// The events channel: the key machine's presses from hold sequences, the queue's bound, and,
// through setup images on the fake host, the splash page, the first screen after start-up,
// screen and channel events from triggers, the registrations that come and go with screens,
// and the one events channel however many sections name it.
#include "firmware_fixture.h"

#include "vzve9_gaugegrid.h"
#include "vzve9_recordinggauge.h"
#include "vzve9_setupimage.h"

#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_output.h"
#include "system/vzve9_canbusmanager.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_eventmgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_smallgauges.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using namespace vzve9;
using setupimage::Image;
using setupimage::Records;
using setupimage::Section;

using Presses = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

Presses drain(const EventMgr& events)
{
    Presses out;
    for (std::size_t i = 0; i < events.queued(); ++i)
        out.emplace_back(events.queuedAt(i).keyId, events.queuedAt(i).press);
    return out;
}

constexpr std::uint8_t Down = 0x80;

TEST(EventKeyMachine, HoldSequencesGiveThePressesInOrder)
{
    struct Step
    {
        std::uint8_t state;
        std::uint16_t hold;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        Presses presses;
    };
    const std::vector<Case> cases = {
        {"tap", {{Down | 1, 0}, {Down | 1, 300}, {1, 0}}, {{1, 0}}},
        {"release after 1000 gives no short press", {{Down | 1, 0}, {Down | 1, 999}, {Down | 1, 1000}, {1, 0}}, {}},
        // Repeats every 250 ms from 1000 on, the long press when the hold reaches 1500.
        {"hold to 2000",
         {{Down | 2, 0}, {Down | 2, 1249}, {Down | 2, 1250}, {Down | 2, 1500}, {Down | 2, 2000}, {2, 0}},
         {{2, 2}, {2, 1}, {2, 2}, {2, 2}, {2, 2}}},
        // After five repeats the interval is 230; a hold that jumps past 1500 gives the long press first.
        {"interval shrinks",
         {{Down | 4, 0}, {Down | 4, 2249}, {Down | 4, 2250}, {Down | 4, 2479}, {Down | 4, 2480}},
         {{4, 1}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}}},
        {"key change while held", {{Down | 1, 0}, {Down | 1, 400}, {Down | 2, 0}, {2, 0}}, {{1, 0}, {2, 0}}},
        {"key change after 1000", {{Down | 1, 0}, {Down | 1, 1100}, {Down | 2, 0}, {2, 0}}, {{2, 0}}},
        // An external-button message can report a hold already under way.
        {"press reported late", {{Down | 5, 1600}}, {{5, 1}, {5, 2}, {5, 2}}},
        {"release report from idle", {{3, 40}, {3, 60}}, {{3, 0}}},
        {"release report too short", {{3, 19}}, {}},
        {"no second short press after a release", {{Down | 1, 0}, {1, 300}, {1, 400}}, {{1, 0}}},
        {"repeat count restarts at a new press",
         {{Down | 1, 0}, {Down | 1, 2250}, {1, 0}, {Down | 1, 0}, {Down | 1, 1250}},
         {{1, 1}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventMgr events;
        for (const Step& step : c.steps)
            events.keyInput(step.state, step.hold);
        EXPECT_EQ(drain(events), c.presses);
    }
}

TEST(EventKeyMachine, QueueHoldsTwentyFiveAndDropsTheNewest)
{
    EventMgr events;
    for (std::uint16_t key = 0; key < 30; ++key)
        events.queueEvent(key, 3);
    ASSERT_EQ(events.queued(), EventMgr::QueueSize);
    EXPECT_EQ(events.queuedAt(0).keyId, 0);
    EXPECT_EQ(events.queuedAt(24).keyId, 24);
}

TEST(EventChannelRecords, RecordsFillTheFields)
{
    EventMgr events;
    const std::uint8_t two[] = {2, 0, 0, 0};
    const std::uint8_t id[] = {0x34, 0x12, 0x78, 0x56};
    const std::uint8_t zero[] = {0, 0, 0, 0};
    EXPECT_TRUE(events.setRecord(1067, id));
    EXPECT_EQ(events.splashTime(), 0x1234u);
    EXPECT_TRUE(events.setRecord(1125, two));
    EXPECT_EQ(events.bus(), 1);
    EXPECT_TRUE(events.setRecord(1125, zero));
    EXPECT_EQ(events.bus(), 255);
    EXPECT_TRUE(events.setRecord(1059, id));
    EXPECT_EQ(events.buttonMessage().id, (CanIdentifier{true, 0x1234}));
    EXPECT_TRUE(events.setRecord(1143, id));
    EXPECT_EQ(events.buttonMessage().id, (CanIdentifier{false, 0x56781234}));
    EXPECT_TRUE(events.setRecord(10008, id));
    EXPECT_EQ(events.externalButtonMessage().id, (CanIdentifier{false, 0x56781234}));
    EXPECT_TRUE(events.setRecord(8015, id));
    EXPECT_EQ(events.steeringMessage().id, (CanIdentifier{true, 0x1234}));
    EXPECT_TRUE(events.setRecord(10033, id));
    EXPECT_EQ(events.steeringTransmit(), (CanIdentifier{false, 0x56781234}));
    EXPECT_TRUE(events.setRecord(6013, two));
    EXPECT_EQ(events.option(), 2);
    EXPECT_FALSE(events.setRecord(1029, two));
}

// ---- through setup images ----

constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t OutputsKind = 107;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::uint16_t EventsKind = 152;
constexpr std::int16_t HiddenGauge = 10;
constexpr std::int16_t RecorderKind = gaugetest::RecorderCode;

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

Section fedGauge(std::int16_t code, std::uint16_t index)
{
    Section g;
    g.value(1020, static_cast<std::uint16_t>(code)).value(1022, 0).value(1023, 0).value(1020, 10).value(1021, 10);
    g.reference(index, 1, "ch").value(1014, 3);
    return g;
}

// A keypad event on a channel, and one that switches screens.
Section channelEvent(std::uint16_t index, std::uint8_t type, std::uint8_t key, std::uint16_t press)
{
    Section e;
    e.text(1039, "ch").value(1029, press).value(1138, type).value(1139, key).value(8000, index);
    return e;
}

Section screenEvent(std::uint8_t type, std::uint8_t key, std::uint16_t press, std::uint16_t target)
{
    Section e;
    e.value(1029, press).value(1041, target).value(1138, type).value(1139, key);
    return e;
}

// Channel 0 is "EVENT MGR"; the others follow as given.
Image imageOf(const std::vector<Section>& pages, const std::vector<Section>& channels)
{
    Image image;
    image.count(PagesKind, static_cast<std::uint16_t>(pages.size()));
    image.count(OutputsKind, static_cast<std::uint16_t>(channels.size()));
    for (const Section& p : pages)
        image.section(p);
    for (const Section& c : channels)
        image.section(c);
    return image;
}

Section eventsSection(std::uint16_t splash = 0)
{
    Section s = setupimage::channel(EventMgr::TypeCode);
    if (splash)
        s.value(1067, splash);
    return s;
}

class EventsChannelTest : public FirmwareTest
{
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        gaugetest::clearRecorderKinds();
        gaugetest::clearJournal();
        ASSERT_TRUE(gaugetest::registerRecorderKind(RecorderKind, 0));
    }

    void TearDown() override
    {
        FirmwareTest::TearDown();
        gaugetest::clearRecorderKinds();
    }

    void boot(const Image& image)
    {
        image.place(fake);
        ASSERT_TRUE(start());
    }

    EventMgr* events() { return dynamic_cast<EventMgr*>(eventsChannel()); }
    ScreenMgr& screens() { return *firmwareScreenMgr(); }
    SystemState& state() { return *firmwareSystemState(); }

    // Milliseconds of ticks with an update pass after every millisecond.
    void run(int milliseconds)
    {
        for (int i = 0; i < milliseconds; ++i) {
            ticks(1);
            update();
        }
    }

    // One pass that dispatches, then the latch's 50 ms.
    void settle()
    {
        update();
        run(60);
    }
};

TEST_F(EventsChannelTest, SplashShowsForItsTimeThenScreenOne)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)}), page(1), page(253)}, {eventsSection(300)}));
    ASSERT_NE(events(), nullptr);
    EXPECT_TRUE(events()->enabled());
    update();
    EXPECT_EQ(screens().currentScreen, 253);
    EXPECT_EQ(state().latchInhibited, 1);
    // A screen posted meanwhile is not latched.
    state().postedScreen = 2;
    run(250);
    EXPECT_EQ(screens().currentScreen, 253);
    EXPECT_EQ(state().postedScreen, 2);
    run(51);   // the counter passes 300
    EXPECT_EQ(state().latchInhibited, 0);
    EXPECT_FALSE(events()->splashShown());
    run(60);
    EXPECT_EQ(screens().currentScreen, 1);
}

TEST_F(EventsChannelTest, FirstScreenFollowsTheStartupTimeOnlyWithAnEventsChannel)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)}), page(1)}, {eventsSection()}));
    run(1990);
    EXPECT_EQ(screens().currentScreen, 0);
    run(80);
    EXPECT_EQ(screens().currentScreen, 1);

    boot(imageOf({page(0, {fedGauge(RecorderKind, 0)}), page(1)}, {setupimage::channel(1)}));
    EXPECT_EQ(events(), nullptr);
    run(2100);
    EXPECT_EQ(screens().currentScreen, 0);
}

TEST_F(EventsChannelTest, ScreenEventsGoToTheirTargetAndBack)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)}), page(1, {}, {screenEvent(6, 6, 3, 3)}),
                  page(3, {}, {screenEvent(29, 6, 3, 0)})},
                 {eventsSection()}));
    screens().requestedScreen = 1;
    update();
    run(60);
    state().latchedScreen = 1;   // the screen shown, as the latch would have it
    ASSERT_EQ(screens().currentScreen, 1);
    ASSERT_EQ(events()->registrations().size(), 1u);
    events()->queueEvent(6, 3);
    settle();
    EXPECT_EQ(screens().currentScreen, 3);
    EXPECT_EQ(events()->previousScreen(), 1);
    events()->queueEvent(6, 3);
    settle();
    EXPECT_EQ(screens().currentScreen, 1);
    // Going back to the screen shown posts nothing.
    state().postedScreen = 0;
    state().latchedScreen = 3;
    EventMgr& mgr = *events();
    mgr.addScreenEvent(9, 29, 0, 1, 0);
    mgr.queueEvent(9, 0);
    update();
    EXPECT_EQ(state().postedScreen, 0);
}

// A text gauge at the same place on two pages, in the page's own colour.
Section pageText(std::uint16_t colour565)
{
    Section g;
    g.value(1020, 7);
    gaugegrid::font(g);
    g.value(1022, 100).value(1023, 100).text(1007, "PAGE").value(1043, colour565);
    gaugegrid::input(g, 1, 2);
    return g;
}

struct Colours
{
    int red = 0;
    int green = 0;
};

// The strongly red and strongly green pixels of the presented frame round the text's place.
Colours textColours(const FakeRigHost& host)
{
    Colours found;
    for (std::uint32_t y = 90; y < 160; ++y) {
        for (std::uint32_t x = 90; x < 260; ++x) {
            const std::uint32_t p = host.pixel(x, y);
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            found.red += r > 160 && g < 60 && b < 60;
            found.green += g > 160 && r < 60 && b < 60;
        }
    }
    return found;
}

// What the user sees follows the key: the presented frame holds the text of the page the
// events channel switched to, and none of the page it left.
TEST_F(EventsChannelTest, PresentedFramesShowThePageTheKeysChose)
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const setupimage::Bytes face((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty());
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)}), page(1, {pageText(0xF800)}, {screenEvent(6, 6, 3, 3)}),
                  page(3, {pageText(0x07E0)}, {screenEvent(29, 6, 3, 0)}), gaugegrid::fontPage(face)},
                 {eventsSection(), gaugegrid::canChannel(1)}));
    screens().requestedScreen = 1;
    update();
    run(60);
    state().latchedScreen = 1;
    ASSERT_EQ(screens().currentScreen, 1);
    const std::uint32_t presented = fake.presents();
    Colours shown = textColours(fake);
    EXPECT_GT(shown.red, 20);
    EXPECT_EQ(shown.green, 0);

    events()->queueEvent(6, 3);
    settle();
    ASSERT_EQ(screens().currentScreen, 3);
    EXPECT_GT(fake.presents(), presented);
    shown = textColours(fake);
    EXPECT_GT(shown.green, 20);
    EXPECT_EQ(shown.red, 0);

    state().latchedScreen = 3;
    events()->queueEvent(6, 3);
    settle();
    ASSERT_EQ(screens().currentScreen, 1);
    shown = textColours(fake);
    EXPECT_GT(shown.red, 20);
    EXPECT_EQ(shown.green, 0);
}

TEST_F(EventsChannelTest, ChannelEventsDriveTheChannelInTheSamePass)
{
    Section toggle = setupimage::channel(53);
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0), fedGauge(RecorderKind, 1)}, {channelEvent(1, 17, 6, 3)})},
                 {eventsSection(), toggle}));
    Output* channel = firmwareOutputMgr()->findChannel(1);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(events()->registrations().size(), 1u);
    update();
    ASSERT_FALSE(gaugetest::liveRecorders().empty());
    gaugetest::RecorderGauge* shown = gaugetest::liveRecorders().front();
    ASSERT_FALSE(shown->values.empty());
    const double before = shown->values.back().value;
    events()->queueEvent(6, 3);
    // The events channel's own pass alone: the channel publishes through its update.
    events()->calculate();
    EXPECT_EQ(events()->queued(), 0u);
    EXPECT_EQ(shown->values.back().value, 1.0 - before);
}

TEST_F(EventsChannelTest, LeavingAScreenRemovesItsRegistrationsAndReleasesTheirChannels)
{
    Section toggle = setupimage::channel(53);
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)}, {channelEvent(1, 17, 1, 0)}),
                  page(1, {}, {channelEvent(2, 17, 2, 0), screenEvent(6, 2, 1, 4)}), page(2)},
                 {eventsSection(), toggle, setupimage::channel(53)}));
    ASSERT_EQ(events()->registrations().size(), 1u);
    screens().requestedScreen = 1;
    update();
    EXPECT_EQ(events()->registrations().size(), 3u);
    ASSERT_NE(firmwareOutputMgr()->findChannel(2), nullptr);
    screens().requestedScreen = 2;
    update();
    ASSERT_EQ(events()->registrations().size(), 1u);
    EXPECT_EQ(events()->registrations()[0].screen, 0);
    EXPECT_EQ(firmwareOutputMgr()->findChannel(2), nullptr);
    ASSERT_NE(firmwareOutputMgr()->findChannel(1), nullptr);
    EXPECT_EQ(firmwareOutputMgr()->findChannel(1)->eventReferences(), 1);
    screens().requestedScreen = 1;
    update();
    EXPECT_EQ(events()->registrations().size(), 3u);
    EXPECT_EQ(firmwareOutputMgr()->findChannel(2)->eventReferences(), 1);
}

TEST_F(EventsChannelTest, TwoEventsSectionsGiveOneChannelDeletedOnce)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0), fedGauge(HiddenGauge, 1)}), page(1, {fedGauge(HiddenGauge, 1)})},
                 {eventsSection(), eventsSection()}));
    ASSERT_NE(events(), nullptr);
    std::size_t owned = 0;
    for (std::size_t i = 0; i < firmwareOutputMgr()->channelCount(); ++i)
        owned += firmwareOutputMgr()->channelAt(i) == eventsChannel() ? 1 : 0;
    EXPECT_EQ(owned, 1u);
    EXPECT_EQ(events()->gauges().size(), 2u);
    screens().requestedScreen = 1;
    update();
    EXPECT_EQ(events()->gauges().size(), 3u);
    screens().requestedScreen = 2;
    update();
    EXPECT_EQ(events()->gauges().size(), 2u);
    // The sanitizer's word on the shutdown: one delete.
}

// Each rising edge of an event gauge with a key queues a trigger press.
TEST_F(EventsChannelTest, EventGaugeEdgesQueueTriggers)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)})}, {eventsSection()}));
    EventGauge keyed(1, 16);
    keyed.keyId = 6;
    EventGauge keyless(1, 16);
    for (double value : {0.0, 1.0, 2.0, 0.0, 1.0}) {
        keyed.setValue(value, 0, 1);
        keyless.setValue(value, 0, 1);
    }
    EXPECT_EQ(keyless.raised, 2u);
    EXPECT_EQ(drain(*events()), (Presses{{6, 3}, {6, 3}}));
}

// A keypad event naming a channel of a kind no event drives is kept but never cast.
TEST_F(EventsChannelTest, RegistrationOfAnotherKindIsSkipped)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0), fedGauge(RecorderKind, 1)})},
                 {eventsSection(), setupimage::channel(1)}));
    Output* other = firmwareOutputMgr()->findChannel(1);
    ASSERT_NE(other, nullptr);
    events()->addChannelEvent(other, 4, 17, 3, 0);
    events()->queueEvent(4, 3);
    update();
    EXPECT_EQ(events()->queued(), 0u);
}

TEST_F(EventsChannelTest, CanSelectionStepsAndSelects)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)})}, {eventsSection()}));
    EventMgr& mgr = *events();
    std::uint8_t frame[8] = {};
    std::uint32_t time = 1;
    auto send = [&](std::uint8_t byte3, std::uint8_t byte4) {
        frame[3] = byte3;
        frame[4] = byte4;
        mgr.setData(frame, ++time, EventMgr::ButtonPort);
        update();
    };
    send(15, 0);
    EXPECT_EQ(mgr.selection(), 16);
    EXPECT_EQ(state().postedScreen, 16);
    send(0, 1);
    EXPECT_EQ(mgr.selection(), 1);
    send(0, 2);
    EXPECT_EQ(mgr.selection(), 16);
    // The same screen byte again selects nothing new.
    send(15, 0);
    EXPECT_EQ(mgr.selection(), 16);
    send(4, 1);
    EXPECT_EQ(mgr.selection(), 1);
    send(15, 0);
    EXPECT_EQ(mgr.selection(), 1);
    send(3, 0);
    EXPECT_EQ(mgr.selection(), 4);
    // The same data again (same time) is not processed twice.
    frame[4] = 1;
    mgr.setData(frame, time, EventMgr::ButtonPort);
    update();
    EXPECT_EQ(mgr.selection(), 4);
}

// The button message 0x123 and the external buttons 0x124 on bus 1, at speed code 4.
class EventsChannelCanTest : public EventsChannelTest
{
protected:
    void SetUp() override
    {
        EventsChannelTest::SetUp();
        Section connection;
        connection.value(1091, 4);
        Section channel = eventsSection();
        channel.value(1059, 0x6024).value(8002, 0x8024).value(1125, 1);
        Image image = imageOf({page(0, {fedGauge(HiddenGauge, 0)}), page(1), page(16)}, {channel});
        image.count(143, 1);
        image.section(connection);
        boot(image);
        ASSERT_NE(events(), nullptr);
    }

    void frame(std::uint32_t identifier, std::initializer_list<std::uint8_t> bytes)
    {
        std::uint8_t data[8] = {};
        std::copy(bytes.begin(), bytes.end(), data);
        fake.pushCanFrame(0, identifier, data, 8);
        // The frame arrives in this timer event; the events channel reads it in the next one.
        fake.timerEvent(plugin, 1);
        fake.timerEvent(plugin, 1);
    }

    // Registrations of the events channel in bus 0's receive table.
    int registrationsOnBus()
    {
        int found = 0;
        for (const auto& slot : firmwareOutputMgr()->canBusManager().bus(0).receive) {
            for (const CanMessageEntry* entry = slot.get(); entry; entry = entry->next.get())
                found += static_cast<int>(std::count(entry->channels.begin(), entry->channels.end(), eventsChannel()));
        }
        return found;
    }
};

// The channel's own build and the screen manager both run init: each message registers once.
TEST_F(EventsChannelCanTest, DoubleInitRegistersEachMessageOnce)
{
    EXPECT_TRUE(events()->buttonMessage().registered);
    EXPECT_TRUE(events()->externalButtonMessage().registered);
    EXPECT_EQ(registrationsOnBus(), 2);
    events()->init();
    EXPECT_EQ(registrationsOnBus(), 2);
}

TEST_F(EventsChannelCanTest, ButtonMessageStepsAndSelectsScreens)
{
    frame(0x123, {0, 0, 0, 15, 0});
    EXPECT_EQ(events()->selection(), 16);
    frame(0x123, {0, 0, 0, 0, 1});
    EXPECT_EQ(events()->selection(), 1);
    frame(0x123, {0, 0, 0, 15, 0});
    EXPECT_EQ(events()->selection(), 1);
    run(70);
    EXPECT_EQ(screens().currentScreen, 1);
}

TEST_F(EventsChannelCanTest, ExternalButtonsRunTheKeyMachine)
{
    // Key 2 pressed, held 0, 1300 (one repeat), released: a long hold gives no short press.
    events()->addScreenEvent(2, 6, 2, 0, 16);
    frame(0x124, {Down | 2, 0, 0});
    EXPECT_EQ(state().postedScreen, 0);
    frame(0x124, {Down | 2, 0x14, 0x05});   // 1300 ms
    EXPECT_EQ(state().postedScreen, 16);
    EXPECT_EQ(events()->queued(), 0u);
}

// Nothing samples the switches in the plug-in: inputs on port 1 press no key.
TEST_F(EventsChannelTest, UnsampledSwitchesPressNoKey)
{
    boot(imageOf({page(0, {fedGauge(HiddenGauge, 0)})}, {eventsSection()}));
    EventMgr& mgr = *events();
    firmwareDataMgr()->inputRecord.stamp = 5;
    for (std::uint32_t t = 0; t < 3000; t += 10) {
        mgr.setValue(-1, t, 1);
        update();
    }
    EXPECT_EQ(mgr.queued(), 0u);
    EXPECT_EQ(mgr.backlightMode(), -1);
    // Nor does a screen selector's value over an unsampled input choose a screen.
    mgr.setValue(4, 3000, 1);
    EXPECT_EQ(mgr.selection(), -1);

    // Sampled: key 1 pressed (inverted, its bit clear) for 300 ms gives its short press on release;
    // the day bit reads clear, so day is applied.
    DataMgr& data = *firmwareDataMgr();
    data.switchesSampled = 1;
    data.inputRecord.stamp = 5;
    mgr.addScreenEvent(1, 6, 0, 0, 7);
    const std::pair<std::uint32_t, std::uint32_t> inputs[] = {
        {5000, ~0x1000000u}, {5300, ~0x1000000u}, {5310, ~0u}, {5600, ~0u}};
    for (const auto& [time, word] : inputs) {
        data.switchRecord[1] = word;
        mgr.setValue(-1, time, 1);
        mgr.calculate();
    }
    EXPECT_EQ(state().postedScreen, 7);
    EXPECT_EQ(mgr.backlightMode(), 256);
    mgr.setValue(4.9, 5700, 1);
    EXPECT_EQ(mgr.selection(), 5);
}

}   // namespace
