/*
 * Checks the texts that describe a channel's triggers, what the dialog shows for them, and the two
 * functions that clear triggers or replace them by the reset key. The tests place keypad events
 * and gauges on pages, then ask TriggerSummary for the one-line summary and the longer details.
 * Buttons come first in these texts, followed by trigger channels with the conditions of their
 * alarms. The last tests change the setup through clearTrigger and setTimerTriggerKey, and compare
 * the remaining events, gauges and undo history.
 */
#include "events/setup_triggersummary.h"

#include "events/setup_userevents.h"
#include "events/test_eventsfixture.h"
#include "screens/setup_screen.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using eventstest::EventValues;
using eventstest::stored;
using ::testing::ElementsAre;

namespace {

constexpr std::uint8_t Effect = 1;
// A second effect on the same channel shows that events are told apart by effect and not just by
// the channel they point at.
constexpr std::uint8_t OtherEffect = 2;

class TriggerSummaryTest : public EventsTest
{
protected:
    void openWith(std::uint16_t type)
    {
        open(type);
        m_watch = channel(TID_STOPWATCH, L"Watch");
    }

    // Builds a new TriggerSummary for each text, so edits made between two checks are seen.
    std::string summary() { return TriggerSummary(setup(), *m_watch, Effect).summaryText().toUtf8(); }
    std::string details() { return TriggerSummary(setup(), *m_watch, Effect).detailsText().toUtf8(); }

    void button(std::uint16_t onPage, std::uint8_t key, std::uint16_t click)
    {
        keypadEvent(onPage, EventValues(key, Effect, click), m_watch.get());
    }

    // A trigger channel bound to the slot on page 0 and raising the effect on the page.
    void triggerChannel(std::uint16_t onPage, SetupItem& source, std::uint8_t slot)
    {
        if (!hasEventGauge(setup(), slot))
            gauge(0, EventGaugeKind, slot, &source);
        keypadEvent(onPage, EventValues(slot, Effect, OutputEventClick), m_watch.get());
    }

    // An alarm output reaches its sensor through reference 65. The sensor holds the conditions as
    // TID_GROUP children and the input of the first condition in reference 1.
    kelm::RCPtr<SetupItem> alarmSensor(SetupItem& output) { return output.getReference(65); }

    // Replaces the alarm's conditions by (comparator, limit, logic) rows.
    void conditions(SetupItem& output, const std::vector<std::tuple<std::uint8_t, double, std::uint8_t>>& rows)
    {
        const kelm::RCPtr<SetupItem> sensor = alarmSensor(output);
        // A failed ASSERT leaves this helper only, not the calling test. It also needs a function
        // that returns void.
        ASSERT_TRUE(sensor);
        edit([&] {
            // The group may not exist yet, and then there is nothing to remove. Otherwise the old
            // rows go first, so the new ones do not join them.
            if (const kelm::RCPtr<SetupGroup> group = sensor->childGroup(TID_GROUP, false))
                group->removeAll();
            // The comparators used here print as 1 for <, 2 for > and 6 for >=. Logic 0 prints no
            // operator, 1 prints AND and 2 prints OR.
            for (const auto& [comparator, limit, logic] : rows) {
                const kelm::RCPtr<SetupItem> condition = sensor->insertChild(TID_GROUP, -1);
                condition->insertValueT<std::uint8_t>(VID_COMPARATOR, comparator);
                condition->insertValueT<double>(VID_DOUBLE, limit);
                condition->insertValueT<std::uint8_t>(VID_LOGIC, logic);
            }
        });
    }

    std::string pageName(std::uint16_t number)
    {
        // Takes the page name from the model, so the expected texts do not depend on how a screen
        // is named.
        return setup().pageDisplayName(*page(number)).toUtf8();
    }

    kelm::RCPtr<SetupItem> m_watch;
};

} // namespace

TEST_F(TriggerSummaryTest, TheOneLineSummaryNamesThePageOrSaysSeveral)
{
    struct Case
    {
        const char* what;
        std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint16_t>> buttons;
        std::string expected;
    };
    openWith(eventstest::Ordinary);
    const std::string screen1 = pageName(1);
    // Each button is {page, key, click kind}. Click kinds 0, 1 and 2 read Click, Long Click and
    // Hold, so {1, 2, 2} is the Select Button held on page 1.
    const std::vector<Case> cases{
        {"nothing", {}, ""},
        {"page 0 only", {{0, 1, 0}}, "All Screens: Reset Button [Click]"},
        {"one screen", {{1, 2, 2}}, screen1 + ": Select Button [Hold]"},
        {"the same on two screens", {{1, 1, 0}, {2, 1, 0}}, "Multiple Screens: Reset Button [Click]"},
        {"different on two screens", {{1, 1, 0}, {2, 1, 1}}, "Multiple Screens: { Mixed Configurations }"},
        // Keys ascending, click kinds as the events come.
        {"two keys", {{0, 2, 2}, {0, 1, 1}, {0, 1, 0}}, "All Screens: Reset Button [Long Click, Click], Select Button [Hold]"},
    };
    for (const Case& c : cases) {
        // All cases run on one setup, so the events of the case before have to go first.
        for (const std::uint16_t number : {0, 1, 2})
            clearPage(number);
        for (const auto& [onPage, key, click] : c.buttons)
            button(onPage, key, click);
        EXPECT_EQ(summary(), c.expected) << c.what;
    }
}

TEST_F(TriggerSummaryTest, EventsOfOtherItemsKindsAndIncompleteEventsAreNoButtonTriggers)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> other = channel(TID_FUEL, L"Fuel");
    // Each of these events fails in its own way: another effect, another channel, no key, no click
    // kind, or neither key nor effect.
    keypadEvent(0, EventValues(1, OtherEffect, 0), m_watch.get());
    keypadEvent(0, EventValues(1, Effect, 0), other.get());
    keypadEvent(0, EventValues(std::nullopt, Effect, 0), m_watch.get());
    keypadEvent(0, EventValues(4, Effect, std::nullopt), m_watch.get());
    keypadEvent(0, EventValues(std::nullopt, std::nullopt, 0), m_watch.get());
    // A user event key without a gauge: neither a button nor a trigger channel.
    keypadEvent(0, EventValues(120, Effect, OutputEventClick), m_watch.get());
    EXPECT_EQ(summary(), "");
    EXPECT_EQ(details(), "");
    // One complete event among the ignored ones must still show up, and click kind 4 reads Long
    // Hold.
    keypadEvent(0, EventValues(5, Effect, 4), m_watch.get());
    EXPECT_EQ(summary(), "All Screens: Up Button [Long Hold]");
}

TEST_F(TriggerSummaryTest, TriggerChannelsFollowTheButtonsAndNameTheirConditions)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> speed = channel(TID_STOPWATCH, L"Engine Speed");
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    const kelm::RCPtr<SetupItem> sensor = alarmSensor(*hot);
    ASSERT_TRUE(sensor);
    ASSERT_EQ(sensor->typeId(), TID_ALARM);
    // Reference 1 on the sensor is the input that the first condition compares, and its name opens
    // the condition text.
    edit([&] { sensor->setReference(1, VID_NAME, *speed); });
    conditions(*hot, {{2, 6500.0, 1}});

    button(0, 1, 0);
    triggerChannel(0, *hot, 100);
    // The operator stored with a condition is printed after it, even when no second condition
    // follows, hence the AND at the end.
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click] Hot: Engine Speed > 6500 AND");
    EXPECT_EQ(details(), "All Screens:\nReset Button [Click]\nHot:\nEngine Speed > 6500 AND");

    // Made automatically: no name in front.
    edit([&] { hot->insertValueT<std::uint8_t>(VID_AUTO, 1); });
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click] Engine Speed > 6500 AND");
    // The details keep the line where the name stood, so an automatic alarm leaves an empty line
    // there.
    EXPECT_EQ(details(), "All Screens:\nReset Button [Click]\n\nEngine Speed > 6500 AND");
    edit([&] { hot->insertValueT<std::uint8_t>(VID_AUTO, 0); });

    // The second condition has no input reference; the last has no operator.
    conditions(*hot, {{2, 6500.0, 2}, {1, 0.5, 0}});
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click] Hot: Engine Speed > 6500 OR ? < 0.5");
    // Two conditions were still spelled out above. With three the summary gives a fixed phrase
    // instead.
    conditions(*hot, {{2, 1, 1}, {2, 2, 1}, {2, 3, 0}});
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click] Hot: { multiple conditions }");
    // The tool tip lists every condition.
    EXPECT_EQ(details(), "All Screens:\nReset Button [Click]\nHot:\nEngine Speed > 1 AND\n? > 2 AND\n? > 3");

    // Two trigger channels: a non-alarm one is named as it is.
    const kelm::RCPtr<SetupItem> change = onChange(L"Gear Change");
    triggerChannel(0, *change, 101);
    // With two channels on the page both names give way to one phrase, while the button part is
    // left as it was.
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click] { Multiple Alarms }");
    EXPECT_EQ(TriggerSummary(setup(), *m_watch, Effect).triggerChannelText(*change).toUtf8(), "Gear Change");
    EXPECT_THAT(TriggerSummary(setup(), *m_watch, Effect).pageTriggerChannels(0), ElementsAre(hot, change));
}

TEST_F(TriggerSummaryTest, AnInputIsNamedByItsChannelElseByItsStoredNameAndAnAlarmWithoutConditionsSaysNothing)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    const kelm::RCPtr<SetupItem> sensor = alarmSensor(*hot);
    ASSERT_TRUE(sensor);
    // An item no channel stands for: its VID_NAME.
    const kelm::RCPtr<SetupItem> loose = edit([&] {
        kelm::RCPtr<SetupItem> item = setup().setupItem()->insertChild(TID_SCALAR, -1);
        item->setString(VID_NAME, L"Loose");
        return item;
    });
    edit([&] { sensor->setReference(1, VID_NAME, *loose); });
    // Comparator 6 prints >=, and logic 0 leaves the text without an operator at the end.
    conditions(*hot, {{6, 3, 0}});
    triggerChannel(1, *hot, 100);
    EXPECT_EQ(summary(), pageName(1) + ": Hot: Loose >= 3");

    conditions(*hot, {});
    // The alarm's name and colon remain when there are no conditions left to print.
    EXPECT_EQ(summary(), pageName(1) + ": Hot: ");
    edit([&] { hot->insertValueT<std::uint8_t>(VID_AUTO, 1); });
    // An automatic alarm without conditions gives no text at all, and the page name is dropped
    // with it, although the event still exists.
    EXPECT_EQ(summary(), "");
}

TEST_F(TriggerSummaryTest, TheDetailsListEveryPageApartByAnEmptyLine)
{
    openWith(eventstest::Ordinary);
    button(0, 1, 0);
    button(0, 1, 2);
    button(2, 4, 1);
    // Two events on one key share a single bracket. Page 1 has no triggers and gets no heading.
    EXPECT_EQ(details(), "All Screens:\nReset Button [Click, Hold]\n\n" + pageName(2) + ":\nDown Button [Long Click]");
}

TEST_F(TriggerSummaryTest, TheModeAndWhatEachModeShows)
{
    openWith(eventstest::Type8);
    // On this display type a predefined channel gets plain text and an alarm gets a link. The
    // ordinary type below gives the predefined channel a link as well.
    EXPECT_EQ(triggerDisplayMode(setup(), ChannelFilterFlag::Predefined), TriggerDisplayMode::Label);
    EXPECT_EQ(triggerDisplayMode(setup(), ChannelFilterFlag::Alarm), TriggerDisplayMode::Link);
    openWith(eventstest::Ordinary);
    EXPECT_EQ(triggerDisplayMode(setup(), ChannelFilterFlag::Predefined), TriggerDisplayMode::Link);

    // With an empty summary the details are ignored, and the link invites the user to configure a
    // trigger.
    const TriggerView empty = triggerView(TriggerDisplayMode::Link, {}, L"ignored");
    EXPECT_EQ(empty, emptyTriggerView());
    EXPECT_EQ(empty.linkText.toUtf8(), "configure...");
    EXPECT_TRUE(empty.toolTip.empty());
    EXPECT_TRUE(empty.linkShown);
    EXPECT_FALSE(empty.clearShown);
    EXPECT_FALSE(empty.labelShown);
    EXPECT_TRUE(empty.controlShown);

    // In link mode the summary becomes the link text and the details the tool tip. The clear
    // button appears because there is something to clear.
    const TriggerView link = triggerView(TriggerDisplayMode::Link, L"All Screens: X", L"All Screens:\nX");
    EXPECT_EQ(link.linkText.toUtf8(), "All Screens: X");
    EXPECT_EQ(link.toolTip.toUtf8(), "All Screens:\nX");
    EXPECT_TRUE(link.labelText.empty());
    EXPECT_TRUE(link.linkShown && link.clearShown && link.controlShown);
    EXPECT_FALSE(link.labelShown);

    const TriggerView label = triggerView(TriggerDisplayMode::Label, L"All Screens: X", L"details");
    EXPECT_EQ(label.labelText.toUtf8(), "All Screens: X");
    EXPECT_TRUE(label.labelShown && label.controlShown);
    EXPECT_FALSE(label.linkShown || label.clearShown);

    // An empty label hides the whole control, unlike an empty link, which has to stay so that a
    // trigger can be added.
    const TriggerView hidden = triggerView(TriggerDisplayMode::Label, {}, {});
    EXPECT_FALSE(hidden.controlShown || hidden.labelShown || hidden.linkShown || hidden.clearShown);
}

TEST_F(TriggerSummaryTest, ClearingIsOneStepAndKeepsTheScreensButtons)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    const kelm::RCPtr<SetupItem> cold = alarm(L"Cold");
    button(0, 1, 0);
    button(0, 2, 1);
    button(1, 1, 0);
    triggerChannel(0, *hot, 100);
    // Hot raises the effect on pages 0 and 2 through the same slot, so its gauge may go only when
    // both events are gone.
    triggerChannel(2, *hot, 100);
    // Slot 101 is still used by another item's event: its gauge stays.
    triggerChannel(1, *cold, 101);
    keypadEvent(1, EventValues(101, OtherEffect, OutputEventClick), m_watch.get());
    // Another effect kind of the same item on page 0 stays too.
    keypadEvent(0, EventValues(1, OtherEffect, 0), m_watch.get());
    // Taken after the preparations, which are undo steps themselves, so that only the steps of
    // clearTrigger are counted below.
    const int rows = m_history.rowCount();
    m_history.begun.clear();

    clearTrigger(setup(), *m_watch, Effect);
    setup().flushNodeEvents();

    ASSERT_EQ(m_history.rowCount(), rows + 1);
    // The row count is one ahead of the command index. With 5 rows before the call there are 6
    // after it, and the new command has index 4.
    EXPECT_EQ(m_history.entryCommand(static_cast<std::size_t>(rows - 1))->text().toUtf8(), "Reset Timer Trigger");
    EXPECT_THAT(m_history.begun, ElementsAre("Reset Timer Trigger", ">Reset Timer Trigger"));

    // Page 1 loses its trigger channel but keeps its button, whereas the buttons of page 0 are
    // removed.
    EXPECT_EQ(summary(), pageName(1) + ": Reset Button [Click]");
    EXPECT_EQ(collectKeypadEvents(setup(), 0, *m_watch, Effect).size(), 0U);
    EXPECT_EQ(collectKeypadEvents(setup(), 2, *m_watch, Effect).size(), 0U);
    EXPECT_EQ(collectKeypadEvents(setup(), 0, *m_watch, OtherEffect).size(), 1U);
    // No event uses slot 100 any more once pages 0 and 2 are cleared, so its gauge goes too.
    EXPECT_FALSE(hasEventGauge(setup(), 100));
    EXPECT_TRUE(hasEventGauge(setup(), 101));

    m_history.undo();
    // One undo restores the events on all three pages. They differ from each other, hence the
    // mixed text.
    EXPECT_EQ(summary(), "Multiple Screens: { Mixed Configurations }");
}

TEST_F(TriggerSummaryTest, TheTimerKeyReplacesTheUserEventsOnceWithPriorityTen)
{
    openWith(eventstest::Type8);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    triggerChannel(0, *hot, 102);
    // A reset click already there with another priority.
    keypadEvent(0, EventValues(1, Effect, 0, 3), m_watch.get());
    const int rows = m_history.rowCount();

    setTimerTriggerKey(setup(), *m_watch, Effect);
    ASSERT_EQ(m_history.rowCount(), rows + 1);
    EXPECT_EQ(m_history.entryCommand(static_cast<std::size_t>(rows - 1))->text().toUtf8(), "Set Timer Trigger Key");
    // Running it again must not add events: the count below is still three, one for each click
    // kind.
    setTimerTriggerKey(setup(), *m_watch, Effect);

    const std::vector<kelm::RCPtr<SetupItem>> events = collectKeypadEvents(setup(), 0, *m_watch, Effect);
    ASSERT_EQ(events.size(), 3U);
    std::vector<std::uint16_t> clicks;
    for (const kelm::RCPtr<SetupItem>& event : events) {
        EXPECT_EQ(stored<std::uint8_t>(*event, VID_KEY_ID), 1);
        EXPECT_EQ(stored<std::uint16_t>(*event, VID_PRIORITY), 10);
        // A missing click kind is recorded as 99, so it shows up in the comparison instead of
        // passing for a Click.
        clicks.push_back(stored<std::uint16_t>(*event, VID_IDNUM).value_or(99));
    }
    EXPECT_THAT(clicks, ElementsAre(0, 1, 2));
    // The trigger channel's event was replaced by those of the reset key, and the gauge that held
    // its slot goes with it.
    EXPECT_FALSE(hasEventGauge(setup(), 102));
    EXPECT_EQ(summary(), "All Screens: Reset Button [Click, Long Click, Hold]");
}
