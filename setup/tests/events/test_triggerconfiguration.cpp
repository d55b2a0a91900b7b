/*
 * Checks how TriggerConfiguration reads a channel's triggers page by page, takes the dialog's
 * edits and writes them back to the setup. A page goes through load, then store, which changes the
 * configuration alone, then apply, which writes the stored pages as one undo step. Button triggers
 * are keypad events on a key with a click kind. A trigger channel is a keypad event on a user slot
 * whose gauge on page 0 points at the source channel. The tests compare both the resulting events
 * and the undo macros begun on the way.
 */
#include "events/setup_triggerconfiguration.h"

#include "events/setup_monitorgauges.h"
#include "events/setup_triggersummary.h"
#include "events/setup_userevents.h"
#include "events/test_eventsfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using eventstest::EventValues;
using eventstest::stored;
using ::testing::ElementsAre;

namespace {

constexpr std::uint8_t Effect = 4;

class TriggerConfigurationTest : public EventsTest
{
protected:
    void openWith(std::uint16_t type)
    {
        open(type);
        m_watch = channel(TID_STOPWATCH, L"Watch");
    }

    TriggerConfiguration configuration()
    {
        // The set is ordered, so the rows passed to store follow ascending keys. On the ordinary
        // display rows 0 to 3 are keys 1, 2, 4 and 5.
        const std::set<std::uint8_t>& buttons = setup().displayDefinition().triggerButtons;
        return TriggerConfiguration(std::vector<std::uint8_t>(buttons.begin(), buttons.end()));
    }

    kelm::RCPtr<SetupItem> button(std::uint16_t onPage, std::uint8_t key, std::uint16_t click)
    {
        return keypadEvent(onPage, EventValues(key, Effect, click), m_watch.get());
    }

    void triggerChannel(std::uint16_t onPage, SetupItem& source, std::uint8_t slot)
    {
        // One slot needs one gauge on page 0, however many pages use it, so a second call for the
        // same slot adds just the event.
        if (!hasEventGauge(setup(), slot))
            gauge(0, EventGaugeKind, slot, &source);
        keypadEvent(onPage, EventValues(slot, Effect, OutputEventClick), m_watch.get());
    }

    void apply(const TriggerConfiguration& config)
    {
        // Drops the macros of earlier edits, so lastStep tells of this apply alone, even when it
        // throws.
        m_history.begun.clear();
        config.apply(setup(), *m_watch, L"Watch", Effect);
        setup().flushNodeEvents();
    }

    std::vector<std::string> texts(const std::vector<EventAction>& actions)
    {
        std::vector<std::string> out;
        // Button actions have no name and are shown as key/click, such as "1/2" for key 1 with
        // click kind 2. Trigger channels are shown by name.
        for (const EventAction& action : actions)
            out.push_back(action.name.empty() ? std::to_string(action.key) + "/" + std::to_string(action.clickKind)
                                              : action.name.toUtf8());
        return out;
    }

    std::vector<std::uint8_t> keysOn(std::uint16_t onPage)
    {
        std::vector<std::uint8_t> keys;
        for (const kelm::RCPtr<SetupItem>& event : collectKeypadEvents(setup(), onPage, *m_watch, Effect))
            keys.push_back(stored<std::uint8_t>(*event, VID_KEY_ID).value_or(NoKey));
        return keys;
    }

    // The macros the last apply began, nested ones after ">".
    std::vector<std::string> lastStep() { return m_history.begun; }

    kelm::RCPtr<SetupItem> m_watch;
};

} // namespace

TEST_F(TriggerConfigurationTest, APageIsReadOnceWithItsButtonsThenItsChannels)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    triggerChannel(1, *hot, 100);
    button(1, 2, 1);
    button(1, 1, 2);
    button(1, 1, 0);
    // A key without a row (3) and an event without a click kind are not read.
    button(1, 3, 0);
    keypadEvent(1, EventValues(4, Effect, std::nullopt), m_watch.get());
    // A trigger channel whose gauge points at an item no channel stands for is skipped.
    const kelm::RCPtr<SetupItem> loose = edit([&] {
        kelm::RCPtr<SetupItem> item = setup().setupItem()->insertChild(TID_KEYPAD_EVENT, -1);
        item->setString(VID_NAME, L"Loose");
        return item;
    });
    gauge(0, EventGaugeKind, 101, loose.get());
    keypadEvent(1, EventValues(101, Effect, OutputEventClick), m_watch.get());

    TriggerConfiguration config = configuration();
    EXPECT_FALSE(config.isLoaded(1));
    config.load(setup(), *m_watch, Effect, 1);
    ASSERT_TRUE(config.isLoaded(1));
    // Keys are sorted, but the clicks of one key keep the order of their events: 1/2 was added
    // before 1/0. The channel comes last although its event was made first.
    EXPECT_THAT(texts(config.actions(1)), ElementsAre("1/2", "1/0", "2/1", "Hot"));
    EXPECT_EQ(config.actions(1).back().clickKind, ChannelActionClick);

    // Once read, the setup's later changes do not reach the page.
    button(1, 5, 0);
    config.load(setup(), *m_watch, Effect, 1);
    EXPECT_EQ(config.actions(1).size(), 4U);

    // Row 1 is empty, so key 2 disappears, and row 2 belongs to key 4. Names are taken in the
    // given order and without a look-up: no channel called Cold exists in this setup.
    config.store(1, {{0}, {}, {2, 1}}, {L"Cold", L"Hot"});
    EXPECT_THAT(texts(config.actions(1)), ElementsAre("1/0", "4/2", "4/1", "Cold", "Hot"));
    // A page that was never read gives an empty list instead of an error.
    EXPECT_TRUE(config.actions(7).empty());
}

TEST_F(TriggerConfigurationTest, ButtonRowsAreRewrittenOnlyWhereTheyDiffer)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> resetClick = button(1, 1, 0);
    const kelm::RCPtr<SetupItem> selectHold = button(1, 2, 2);
    // Key 2 holds click kinds 2 and 0, in that order. The first store below passes {0, 2}, so the
    // comparison has to ignore order.
    const kelm::RCPtr<SetupItem> selectClick = button(1, 2, 0);
    // A screen the dialog never showed.
    const kelm::RCPtr<SetupItem> elsewhere = button(3, 1, 1);

    TriggerConfiguration config = configuration();
    config.load(setup(), *m_watch, Effect, 1);
    // The same click kinds in another order: nothing written.
    const std::uint64_t state = m_history.undoStateId();
    config.store(1, {{0}, {0, 2}, {}, {}}, {});
    apply(config);
    EXPECT_EQ(collectKeypadEvents(setup(), 1, *m_watch, Effect),
              (std::vector<kelm::RCPtr<SetupItem>>{resetClick, selectHold, selectClick}));
    // An unchanged undo state shows that apply left no command behind, not even an empty step.
    EXPECT_EQ(m_history.undoStateId(), state);

    // The select button loses its hold: the reset button's event is the same item still.
    config.store(1, {{0}, {0}, {}, {1}}, {});
    // Key 2 goes from two events to one with click 0, and key 5 gains one with click 1, so the
    // page again has three events.
    apply(config);
    const std::vector<kelm::RCPtr<SetupItem>> events = collectKeypadEvents(setup(), 1, *m_watch, Effect);
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0], resetClick);
    EXPECT_THAT(keysOn(1), ElementsAre(1, 2, 5));
    EXPECT_EQ(stored<std::uint16_t>(*events[1], VID_IDNUM), 0);
    EXPECT_EQ(stored<std::uint16_t>(*events[2], VID_IDNUM), 1);
    EXPECT_EQ(collectKeypadEvents(setup(), 3, *m_watch, Effect),
              (std::vector<kelm::RCPtr<SetupItem>>{elsewhere}));
    // Without channel names the nested step is called a clear, even though the buttons on the page
    // did change.
    EXPECT_THAT(lastStep(), ElementsAre("Set Trigger", ">Clear Trigger Channels on Watch"));
    // A single undo takes back the button rows and the nested channel step together, which
    // restores both events of key 2.
    m_history.undo();
    EXPECT_EQ(collectKeypadEvents(setup(), 1, *m_watch, Effect).size(), 3U);
    EXPECT_THAT(keysOn(1), ElementsAre(1, 2, 2));
}

TEST_F(TriggerConfigurationTest, TriggerChannelsTakeTheirSlotsAndAMonitorGauge)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    const kelm::RCPtr<SetupItem> cold = alarm(L"Cold");
    const kelm::RCPtr<SetupItem> shift = onChange(L"Shift");
    // Hot already has slot 101 on page 0; slot 100 is free.
    gauge(0, EventGaugeKind, 101, hot.get());

    TriggerConfiguration config = configuration();
    config.load(setup(), *m_watch, Effect, 0);
    // No channel is called Gone. The name is passed over without an error, and two events come out
    // of three names.
    config.store(0, {}, {L"Hot", L"Cold", L"Gone"});
    apply(config);
    EXPECT_THAT(lastStep(), ElementsAre("Set Trigger", ">Set Trigger Channels on Watch"));
    // Events follow the order of the names, not of the slots: Hot reuses its 101 and Cold then
    // gets 100, the lowest free one.
    EXPECT_THAT(keysOn(0), ElementsAre(101, 100));
    for (const kelm::RCPtr<SetupItem>& event : collectKeypadEvents(setup(), 0, *m_watch, Effect))
        EXPECT_EQ(stored<std::uint16_t>(*event, VID_IDNUM), OutputEventClick);
    const kelm::RCPtr<SetupItem> coldGauge = page(0)->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 100);
    ASSERT_TRUE(coldGauge);
    EXPECT_EQ(coldGauge->getReference(EventSourceReference), cold);
    MonitorGauges monitors(setup());
    // Besides its event gauge, each applied channel also gets a monitor gauge.
    EXPECT_TRUE(monitors.has(*hot));
    EXPECT_TRUE(monitors.has(*cold));
    EXPECT_THAT(TriggerSummary(setup(), *m_watch, Effect).pageTriggerChannels(0), ElementsAre(hot, cold));

    // Cold goes; Shift takes the lowest slot free while Cold's gauge still holds 100, and
    // Hot keeps 101.
    config.store(0, {}, {L"Shift", L"Hot"});
    apply(config);
    // Slots are given out before the gauges of dropped channels go, so Shift gets 102 and not 100.
    // Hot's event stands first although Shift was named first.
    EXPECT_THAT(keysOn(0), ElementsAre(101, 102));
    EXPECT_THAT(TriggerSummary(setup(), *m_watch, Effect).pageTriggerChannels(0), ElementsAre(hot, shift));
    // Cold's gauge is gone once apply has ended, so slot 100 is free for a later apply.
    EXPECT_FALSE(eventGaugesFor(setup(), *cold).size());

    // Every channel removed.
    config.store(0, {}, {});
    apply(config);
    EXPECT_THAT(lastStep(), ElementsAre("Set Trigger", ">Clear Trigger Channels on Watch"));
    EXPECT_TRUE(keysOn(0).empty());
    EXPECT_FALSE(hasEventGauge(setup(), 100));
    EXPECT_FALSE(hasEventGauge(setup(), 101));
}

TEST_F(TriggerConfigurationTest, RunningOutOfSlotsKeepsTheEditsBeforeAndClosesTheSteps)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    edit([&] {
        const kelm::RCPtr<SetupItem> allScreens = page(0);
        // The counter is an int so that the loop would still end if LastUserKey were the highest
        // value a byte can hold.
        for (int key = FirstUserKey; key <= LastUserKey; ++key) {
            const kelm::RCPtr<SetupItem> taken = allScreens->insertChild(TID_GAUGE, -1);
            // A gauge with nothing but a key is enough to occupy a slot, and after this loop every
            // user slot is taken.
            taken->insertValueT<std::uint8_t>(VID_KEY_ID, static_cast<std::uint8_t>(key));
        }
    });
    TriggerConfiguration config = configuration();
    config.load(setup(), *m_watch, Effect, 0);
    config.store(0, {{1}}, {L"Hot"});
    try {
        apply(config);
        FAIL() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "No more event slots available");
    }
    // The exception must not leave a macro open, or later edits would be swallowed by it. The
    // button row was written before the slot search failed, so its event on key 1 stays.
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_THAT(keysOn(0), ElementsAre(1));
    EXPECT_EQ(lastStep().front(), "Set Trigger");
}

TEST_F(TriggerConfigurationTest, OnDisplayTypeEightTheOneRowIsTheResetButton)
{
    openWith(eventstest::Type8);
    TriggerConfiguration config = configuration();
    EXPECT_THAT(config.buttonKeys(), ElementsAre(1));
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    // An empty selection stands for page 0, the page that the summary calls "All Screens".
    config.load(setup(), *m_watch, Effect, shownTriggerPage({}));
    config.store(0, {{0, 2}}, {L"Hot"});
    apply(config);
    // The two click kinds of the row make two events on key 1. The channel takes the first slot of
    // this display type, which has its own starting constant.
    EXPECT_THAT(keysOn(0), ElementsAre(1, 1, FirstUserKeyOfType8));
    EXPECT_THAT(TriggerSummary(setup(), *m_watch, Effect).summaryText().toUtf8(),
                ::testing::StartsWith("All Screens: Reset Button [Click, Hold] Hot: "));
}

TEST(TriggerPages, TheDialogEditsOnePageAtATime)
{
    // No selection means page 0 and a single page stands for itself. Two or more pages end in a
    // logic_error.
    EXPECT_EQ(shownTriggerPage({}), 0);
    EXPECT_EQ(shownTriggerPage({4}), 4);
    try {
        shownTriggerPage({1, 2});
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "multselect not implemented");
    }
}
