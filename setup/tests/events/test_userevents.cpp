#include "events/setup_userevents.h"

#include "events/setup_triggerchannels.h"
#include "events/test_eventsfixture.h"
#include "support/test_channelcompanionfixture.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

namespace {

template <class T>
T storedValue(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

class UserEvents : public ::testing::Test
{
protected:
    UserEvents() : m_setup(newSetupModel(9)), m_scope(*m_setup, kelm::String(L"edit")) {}

    kelm::RCPtr<SetupItem> newSource(const wchar_t* name)
    {
        const kelm::RCPtr<SetupItem> item = m_setup->setupItem()->insertChild(TID_OUTPUT, -1);
        item->setString(VID_NAME, name);
        return item;
    }

    ScopedChannelCompanion m_companion;
    std::shared_ptr<SetupModel> m_setup;
    kelm::SetupUndoScope m_scope;
};

} // namespace

TEST_F(UserEvents, AKeypadEventIsAddedOnceWithTheNextPriority)
{
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    ASSERT_TRUE(page);
    const kelm::RCPtr<SetupItem> first = ensureKeypadEvent(*m_setup, 0, 6, 120, OutputEventClick, nullptr);
    ASSERT_TRUE(first);
    const std::uint16_t priority = storedValue<std::uint16_t>(*first, VID_PRIORITY, 0);
    EXPECT_GE(priority, 1);
    const std::int32_t events = page->childCount(TID_KEYPAD_EVENT);
    EXPECT_EQ(ensureKeypadEvent(*m_setup, 0, 6, 120, OutputEventClick, nullptr), first);
    EXPECT_EQ(page->childCount(TID_KEYPAD_EVENT), events);
    const kelm::RCPtr<SetupItem> other = ensureKeypadEvent(*m_setup, 0, 6, 121, OutputEventClick, nullptr);
    EXPECT_EQ(storedValue<std::uint16_t>(*other, VID_PRIORITY, 0), priority + 1);
    EXPECT_FALSE(ensureKeypadEvent(*m_setup, 999, 6, 120, OutputEventClick, nullptr));
}

TEST_F(UserEvents, AUserEventBindsItsSlotToTheSourceAndGoesAgain)
{
    const kelm::RCPtr<SetupItem> source = newSource(L"Src");
    addUserEvent(*m_setup, *source, 0, 6, 130, 0, 7);
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    const kelm::RCPtr<SetupItem> gauge = page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->getString(VID_NAME), L"Event: Src");
    EXPECT_EQ(storedValue<std::uint16_t>(*gauge, VID_GAUGE, 0), EventGaugeKind);
    EXPECT_EQ(storedValue<std::uint8_t>(*gauge, VID_REL_RATE, 0), 1);
    EXPECT_EQ(gauge->getReference(1), source);
    const kelm::RCPtr<SetupItem> event = page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130);
    ASSERT_TRUE(event);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_IDNUM, 0), OutputEventClick);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_PRIORITY, 9), 0);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_COUNT, 0), 7);

    removeUserEvent(*m_setup, 0, 130);
    EXPECT_FALSE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130));
    EXPECT_FALSE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130));
    removeUserEvent(*m_setup, 999, 130);
}

TEST_F(UserEvents, TheTriggerChannelsAreMadeOnceAndBound)
{
    ensureAlarmPageTriggerItems(*m_setup);
    ensureAlarmPageTriggerItems(*m_setup);
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    const kelm::RCPtr<SetupItem> trigger = channels->findLocalUtf16(TID_OUTPUT, VID_NAME, L"Alarm Page Trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(storedValue<std::uint16_t>(*trigger, VID_OUTPUT_TYPE, 0), 1);
    EXPECT_EQ(trigger->getReference(65)->getString(VID_NAME), L"Alarm Page Math");
    const kelm::RCPtr<SetupItem> event = m_setup->page(0)->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, AlarmPageTriggerKey);
    ASSERT_TRUE(event);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_COUNT, 0), alarmPageNumber(*m_setup));

    const std::int32_t sensors = channels->childCount(TID_ON_CHANGE);
    createTriggerOutput(*m_setup);
    createTriggerOutput(*m_setup);
    createRevertOutput(*m_setup);
    EXPECT_EQ(channels->childCount(TID_ON_CHANGE), sensors + 2);
    const kelm::RCPtr<SetupItem> revert = channels->findLocalUtf16(TID_OUTPUT, VID_NAME, L"On Change Revert Trigger");
    ASSERT_TRUE(revert);
    const kelm::RCPtr<SetupItem> sensor = revert->getReference(65);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(storedValue<std::uint8_t>(*sensor, VID_DIRECTION, 0), 1);
    EXPECT_EQ(storedValue<std::uint16_t>(*sensor, VID_MILLISECS, 0), 1000);
    EXPECT_EQ(onChangeSensor(*m_setup, L"On Change Revert Trigger", 1), sensor);
}

TEST_F(UserEvents, TheEventGaugesOfAChannelGoWithTheKeypadEventsOfTheirKeys)
{
    const kelm::RCPtr<SetupItem> source = newSource(L"Src");
    const kelm::RCPtr<SetupItem> other = newSource(L"Other");
    EXPECT_FALSE(removeEventGaugesOf(*source)) << "none yet";
    addUserEvent(*m_setup, *source, 0, 6, 130, 0, 7);
    addUserEvent(*m_setup, *other, 0, 6, 131, 0, 7);
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    // A gauge of another kind that shows the channel is no event gauge.
    const kelm::RCPtr<SetupItem> shown = page->insertChild(TID_GAUGE, -1);
    shown->insertValueT(VID_GAUGE, std::uint16_t{3});
    shown->setReference(66, VID_NAME, *source);

    EXPECT_TRUE(removeEventGaugesOf(*source));
    EXPECT_FALSE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130));
    EXPECT_FALSE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130));
    EXPECT_TRUE(shown->isAttached());
    EXPECT_TRUE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 131));
    EXPECT_TRUE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 131));
    EXPECT_FALSE(removeEventGaugesOf(*source));
    // A channel that is gone has none.
    source->removeFromParent();
    EXPECT_FALSE(removeEventGaugesOf(*source));
}

// ---- names, slots, queries and clean-ups over a setup of a chosen display type ----

using eventstest::EventValues;
using eventstest::stored;

TEST_F(EventsTest, ButtonAndClickKindNamesAndTheKeyRanges)
{
    struct Case
    {
        std::uint16_t displayType;
        std::uint8_t key;
        const char* button;
        bool userKey;
        bool buttonKey;
    };
    const Case cases[] = {
        {eventstest::Ordinary, 1, "Reset Button", false, true},
        {eventstest::Ordinary, 2, "Select Button", false, true},
        {eventstest::Ordinary, 4, "Down Button", false, true},
        {eventstest::Ordinary, 5, "Up Button", false, true},
        {eventstest::Ordinary, 3, "Button3", false, true},
        {eventstest::Ordinary, 99, "Button99", false, true},
        {eventstest::Ordinary, 100, "Button100", true, false},
        {eventstest::Ordinary, 254, "Button254", true, false},
        {eventstest::Ordinary, 255, "Button255", false, false},
        {eventstest::Type8, 5, "Page Button", false, true},
        {eventstest::Type8, 100, "Button100", false, false},
        {eventstest::Type8, 101, "Button101", false, false},
        {eventstest::Type8, 102, "Button102", true, false},
        {eventstest::Type8, 255, "Button255", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.displayType << " key " << int(c.key));
        open(c.displayType);
        EXPECT_EQ(buttonName(setup(), c.key).toUtf8(), c.button);
        EXPECT_EQ(isUserEventKey(setup(), c.key), c.userKey);
        EXPECT_EQ(isButtonKey(c.key), c.buttonKey);
    }
    EXPECT_EQ(userEventSlotBase(open(eventstest::Ordinary)), 100);
    EXPECT_EQ(userEventSlotBase(open(eventstest::Type8)), 102);

    const char* const clicks[] = {"Click", "Long Click", "Hold", "Output Event", "Long Hold", "5", "65535"};
    const std::uint16_t kinds[] = {0, 1, 2, 3, 4, 5, 65535};
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(clickKindName(kinds[i]).toUtf8(), clicks[i]);
}

TEST_F(EventsTest, SlotsAreAllocatedFromTheLowestFreeOneOverEveryGaugeOfPageZero)
{
    struct Case
    {
        const char* label;
        std::uint16_t displayType;
        std::vector<std::optional<std::uint8_t>> keys;   // one gauge each, of kind 16
        std::optional<std::uint16_t> otherKind;          // a gauge of that kind with key 101
        int expected;                                    // -1: no slot left
    };
    std::vector<std::optional<std::uint8_t>> full;
    for (int key = 100; key <= 254; ++key)
        full.push_back(static_cast<std::uint8_t>(key));
    std::vector<std::optional<std::uint8_t>> fullButOne = full;
    fullButOne[17] = std::nullopt;
    const Case cases[] = {
        {"empty page", eventstest::Ordinary, {}, std::nullopt, 100},
        {"empty page on type 8", eventstest::Type8, {}, std::nullopt, 102},
        {"100 and 102 taken, three gauges", eventstest::Ordinary, {100, 102, std::nullopt}, std::nullopt, 101},
        {"keys below the base do not count", eventstest::Ordinary, {5, 99}, std::nullopt, 100},
        {"a gauge of another kind blocks its key", eventstest::Ordinary, {100}, 3, 102},
        {"100 and 101 are buttons on type 8", eventstest::Type8, {100, 101}, std::nullopt, 102},
        {"every slot taken", eventstest::Ordinary, full, std::nullopt, -1},
        {"one of them without a key", eventstest::Ordinary, fullButOne, std::nullopt, 117},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.displayType);
        for (const std::optional<std::uint8_t>& key : c.keys)
            gauge(0, EventGaugeKind, key);
        if (c.otherKind)
            gauge(0, c.otherKind, 101);
        if (c.expected < 0) {
            try {
                allocateUserEventSlot(setup());
                ADD_FAILURE() << "no exception";
            } catch (const kelm::Exception& error) {
                EXPECT_EQ(error.message().toUtf8(), "No more event slots available");
            }
            continue;
        }
        const std::uint8_t slot = allocateUserEventSlot(setup());
        EXPECT_EQ(slot, c.expected);
        EXPECT_FALSE(hasEventGauge(setup(), slot));
    }
}

TEST_F(EventsTest, ASetupWithoutPageZeroHasNoSlots)
{
    open(eventstest::Ordinary);
    edit([&] { page(0)->removeFromParent(); });
    setup().flushNodeEvents();
    ASSERT_FALSE(setup().page(0));
    try {
        allocateUserEventSlot(setup());
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Invalid screen ID");
    }
    const kelm::RCPtr<SetupItem> source = alarm(L"Alarm");
    EXPECT_THROW(userEventSlotFor(setup(), *source), kelm::Exception);
    EXPECT_TRUE(eventGaugesFor(setup(), *source).empty());
    EXPECT_FALSE(hasEventGauge(setup(), 100));
}

TEST_F(EventsTest, AChannelGetsOneSlotAndKeepsIt)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> first = alarm(L"Oil");
    const kelm::RCPtr<SetupItem> second = alarm(L"Water");
    gauge(0, EventGaugeKind, 100);
    const std::uint8_t slot = edit([&] { return userEventSlotFor(setup(), *first); });
    EXPECT_EQ(slot, 101);
    EXPECT_EQ(edit([&] { return userEventSlotFor(setup(), *first); }), 101);
    EXPECT_EQ(edit([&] { return userEventSlotFor(setup(), *second); }), 102);
    const std::vector<kelm::RCPtr<SetupItem>> gauges = eventGaugesFor(setup(), *first);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0]->getString(VID_NAME).toUtf8(), "Event: Oil");

    // Only event gauges with a user key count, in child order.
    const kelm::RCPtr<SetupItem> third = alarm(L"Fuel");
    gauge(0, 3, 120, third.get());
    gauge(0, EventGaugeKind, 50, third.get());
    gauge(0, EventGaugeKind, std::nullopt, third.get());
    gauge(0, EventGaugeKind, 130, third.get());
    gauge(0, EventGaugeKind, 131, third.get());
    EXPECT_EQ(eventGaugesFor(setup(), *third).size(), 2u);
    EXPECT_EQ(userEventSlotFor(setup(), *third), 130);
}

TEST_F(EventsTest, KeypadEventsAreCollectedByKindItemAndKeys)
{
    open(eventstest::Type8);
    clearPage(1);
    const kelm::RCPtr<SetupItem> target = channel(TID_STOPWATCH, L"Watch");
    const kelm::RCPtr<SetupItem> other = channel(TID_FUEL, L"Fuel");
    // On page 1 and on page 0, in this child order.
    const EventValues values[] = {
        {1, 2, 0},                  // a button
        {std::nullopt, 2, 0},       // no key: 255
        {102, 2, 3},                // a user event slot
        {101, 2, 3},                // key 101, a button key on this display
        {254, std::nullopt, 3},     // no kind: never matches
        {120, 1, 3},                // another kind
    };
    for (const std::uint16_t p : {std::uint16_t{1}, std::uint16_t{0}}) {
        for (const EventValues& v : values)
            keypadEvent(p, v, target.get());
        keypadEvent(p, {103, 2, 3}, other.get());
        keypadEvent(p, {104, 2, 3});
    }
    const auto keys = [](const std::vector<kelm::RCPtr<SetupItem>>& events) {
        std::vector<int> found;
        for (const kelm::RCPtr<SetupItem>& event : events)
            found.push_back(stored<std::uint8_t>(*event, VID_KEY_ID).value_or(NoKey));
        return found;
    };
    EXPECT_EQ(keys(collectKeypadEvents(setup(), 1, *target, 2)), (std::vector<int>{1, 255, 102, 101}));
    EXPECT_EQ(keys(collectKeypadEvents(setup(), 1, *target, 2, KeypadEventKeys::UserEvents)), (std::vector<int>{102}));
    // Page 0's buttons, whatever page is given; 100 and 101 are not among them.
    const std::vector<kelm::RCPtr<SetupItem>> buttons =
        collectKeypadEvents(setup(), 1, *target, 2, KeypadEventKeys::AllScreensButtons);
    EXPECT_EQ(keys(buttons), (std::vector<int>{1}));
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->parentItem().get(), page(0).get());
    EXPECT_EQ(keys(collectKeypadEvents(setup(), 1, *target, 2, std::uint8_t{255})), (std::vector<int>{255}));
    EXPECT_EQ(keys(collectKeypadEvents(setup(), 1, *target, 1, std::uint8_t{120})), (std::vector<int>{120}));
    EXPECT_TRUE(collectKeypadEvents(setup(), 1, *target, 1, std::uint8_t{121}).empty());
    EXPECT_TRUE(collectKeypadEvents(setup(), 999, *target, 2).empty());
    // A query writes nothing.
    EXPECT_FALSE(stored<std::uint8_t>(*page(1)->childAt(TID_KEYPAD_EVENT, 1), VID_KEY_ID));
}

TEST_F(EventsTest, EnsuringAKeypadEventTwiceLeavesOne)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> target = channel(TID_STOPWATCH, L"Watch");
    const kelm::RCPtr<SetupItem> first = edit([&] { return ensureKeypadEvent(setup(), 1, 0, 2, 1, target.get()); });
    const kelm::RCPtr<SetupItem> second = edit([&] { return ensureKeypadEvent(setup(), 1, 0, 2, 1, target.get()); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(collectKeypadEvents(setup(), 1, *target, 0).size(), 1u);
}

TEST_F(EventsTest, UnusedEventGaugesGoAndUsedOnesStay)
{
    open(eventstest::Ordinary);
    const std::uint16_t special = 252;
    const kelm::RCPtr<SetupItem> source = alarm(L"Oil");
    // Page 0: 100 used on its own page, 101 used on screen 2 only, 102 used on the special
    // page only (not one of the pages 0 to N), 103 used nowhere; a gauge of another kind
    // and one with a button key stay whatever happens.
    for (const std::uint8_t key : {100, 101, 102, 103})
        gauge(0, EventGaugeKind, key, source.get());
    gauge(0, 3, 104);
    gauge(0, EventGaugeKind, 7);
    gauge(0, EventGaugeKind, std::nullopt);
    keypadEvent(0, {100, 1, 3});
    keypadEvent(2, {101, 1, 3});
    keypadEvent(special, {102, 1, 3});
    edit([&] { removeUnusedEventGauges(setup(), 0); });
    std::vector<int> left;
    for (std::int32_t i = 0; i < count(0, TID_GAUGE); ++i)
        left.push_back(stored<std::uint8_t>(*page(0)->childAt(TID_GAUGE, i), VID_KEY_ID).value_or(NoKey));
    EXPECT_EQ(left, (std::vector<int>{100, 101, 104, 7, 255}));
    EXPECT_TRUE(isKeyUsedOnAnyPage(setup(), 101));
    EXPECT_FALSE(isKeyUsedOnAnyPage(setup(), 102));
    // Nothing for a page the setup lacks.
    edit([&] { removeUnusedEventGauges(setup(), 999); });
}

TEST_F(EventsTest, InvalidUserEventsGoInOneStepAndAValidPageTouchesNoHistory)
{
    open(eventstest::Ordinary);
    gauge(0, 3, 110);   // any gauge kind makes its key valid
    keypadEvent(1, {110, 1, 3});
    keypadEvent(1, {5, 1, 0});
    keypadEvent(1, {std::nullopt, 1, 0});
    const std::uint64_t before = m_history.undoStateId();
    const int rows = m_history.rowCount();
    EXPECT_FALSE(removeInvalidUserEvents(setup(), 1));
    EXPECT_EQ(m_history.undoStateId(), before);
    EXPECT_EQ(m_history.rowCount(), rows);

    keypadEvent(1, {111, 1, 3});
    keypadEvent(1, {254, 1, 3});
    const int withInvalid = m_history.rowCount();
    EXPECT_TRUE(removeInvalidUserEvents(setup(), 1));
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 3);
    EXPECT_EQ(m_history.rowCount(), withInvalid + 1);
    EXPECT_EQ(m_history.displayText(m_history.rootIndexAt(withInvalid, 0), kelm::ValueRole::DisplayText).toUtf8(),
              "Remove invalid user events on screen 1");
    EXPECT_FALSE(removeInvalidUserEvents(setup(), 999));
}

TEST_F(EventsTest, AnEventGaugeWithoutAKeyTakesTheKeypadEventOfKeyZeroOfItsOwnPage)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> source = alarm(L"Oil");
    const kelm::RCPtr<SetupItem> keyless = gauge(2, EventGaugeKind, std::nullopt, source.get());
    const kelm::RCPtr<SetupItem> onPage0 = keypadEvent(0, {0, 1, 0});
    keypadEvent(2, {5, 1, 0});
    const kelm::RCPtr<SetupItem> first = keypadEvent(2, {0, 1, 0});
    const kelm::RCPtr<SetupItem> second = keypadEvent(2, {0, 2, 0});
    EXPECT_TRUE(edit([&] { return removeEventGaugesOf(*source); }));
    EXPECT_FALSE(keyless->isAttached());
    EXPECT_FALSE(first->isAttached());
    EXPECT_TRUE(second->isAttached());
    EXPECT_TRUE(onPage0->isAttached());
}
