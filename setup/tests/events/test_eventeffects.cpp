#include "events/setup_eventeffects.h"

#include "events/setup_userevents.h"
#include "events/test_eventsfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using eventstest::EventValues;
using eventstest::stored;

namespace {

std::vector<std::string> texts(const std::vector<EventAction>& actions)
{
    std::vector<std::string> found;
    for (const EventAction& action : actions)
        found.push_back(action.text.toUtf8());
    return found;
}

// The offered kinds by base text, in list order.
std::map<std::string, std::vector<int>> kindsByName(const std::vector<EffectRow>& rows)
{
    std::map<std::string, std::vector<int>> found;
    for (const EffectRow& row : rows)
        found[row.baseText.toUtf8()].push_back(row.kind);
    return found;
}

EventAction resetClick()
{
    return {{}, L"Reset click", 1, 0};
}

} // namespace

TEST_F(EventsTest, ButtonActionsPairEveryButtonWithEveryClickKind)
{
    const std::vector<std::string> ordinary = texts(buttonActions(open(eventstest::Ordinary)));
    EXPECT_EQ(ordinary, (std::vector<std::string>{"Reset click", "Reset long click", "Reset hold", "Select click",
                                                  "Select long click", "Select hold", "Down click", "Down long click",
                                                  "Down hold", "Up click", "Up long click", "Up hold"}));
    const std::vector<EventAction> type8 = buttonActions(open(eventstest::Type8));
    ASSERT_EQ(type8.size(), 16u);
    EXPECT_EQ(texts(type8)[3], "Reset long hold");
    EXPECT_EQ(texts(type8).back(), "Up long hold");
    EXPECT_EQ(type8.back().key, 5);
    EXPECT_EQ(type8.back().clickKind, 4);
    EXPECT_TRUE(type8.back().name.empty());

    const EventAction oil = channelActionEntry(L"Oil");
    EXPECT_EQ(oil, (EventAction{L"Oil", L"Oil actioned", 255, 3}));
    EXPECT_TRUE(EventAction{}.isEmpty());
    EXPECT_EQ(eventButtonText(3).toUtf8(), "");
    EXPECT_EQ(eventClickText(3).toUtf8(), "");
    EXPECT_EQ(eventClickText(9).toUtf8(), "");
}

TEST_F(EventsTest, EffectKindTexts)
{
    struct Case
    {
        int kind;
        const wchar_t* base;
        const char* text;
    };
    const Case cases[] = {
        {0, L"Watch", "Watch : start"},
        {1, L"Timer", "Timer : stop"},
        {1, L"StopWatch", "StopWatch : lap"},
        {1, L"STOPWATCHLAP", "STOPWATCHLAP : lap"},
        {1, L"Stopwatch 2", "Stopwatch 2 : stop"},
        {0, L"stopwatch", "stopwatch : start"},
        {2, L"Fuel Used", "Fuel Used : reset"},
        {5, L"Revert", "Revert to switch screen"},
        {6, L"7", "Open screen 7"},
        {12, L"Log", "Log : delete all msgs"},
        {13, L"Text", "Text Msg Up"},
        {16, L"Text", "Text Hide Urgent Panel"},
        {17, L"Flag", "Flag : Toggle"},
        {18, L"anything", "Analogue Cal Mode"},
        {24, L"Menu", "Menu Select"},
        {25, L"", "Set g Sensor Offset"},
        {28, L"", "Brightness Decrease"},
        {29, L"Previous", "Revert to previous screen"},
        {33, L"Clock", "Clock : Decrement Minute"},
        {34, L"Odd", "Odd"},
        {255, L"Odd", "Odd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectKindText(static_cast<std::uint8_t>(c.kind), c.base).toUtf8(), c.text) << c.kind;
    for (int kind = 0; kind < 40; ++kind)
        EXPECT_EQ(effectNeedsTarget(static_cast<std::uint8_t>(kind)),
                  kind != 5 && kind != 6 && kind != 18 && !(kind >= 25 && kind <= 29))
            << kind;
}

TEST_F(EventsTest, OpenScreenTextsFollowTheScreenTitleAtTheNextRevision)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> main = page(3);
    edit([&] { main->setString(VID_NAME, L"Main"); });
    page(2);
    setup().flushNodeEvents();
    EffectRow named{L"3", OpenScreenEffect};
    EffectRow unnamed{L"2", OpenScreenEffect};
    EffectRow missing{L"77", OpenScreenEffect};
    EffectRow special{L"253", OpenScreenEffect};
    const kelm::RCPtr<SetupItem> fuel = channel(TID_FUEL, L"Fuel");
    EffectRow channelRow{L"Fuel", 2};
    EXPECT_EQ(displayText(named, setup()).toUtf8(), "Open screen 3: Main");
    EXPECT_EQ(displayText(unnamed, setup()).toUtf8(), "Open screen Screen 2");
    EXPECT_EQ(displayText(missing, setup()).toUtf8(), "Open screen 77");
    EXPECT_EQ(displayText(channelRow, setup()).toUtf8(), "Fuel : reset");
    if (setup().page(253))
        EXPECT_EQ(displayText(special, setup()).toUtf8(), "Open screen Splash Screen");

    edit([&] { main->setString(VID_NAME, L"Pit"); });
    setup().flushNodeEvents();
    EXPECT_EQ(displayText(named, setup()).toUtf8(), "Open screen 3: Pit");
    // Only the screen rows are made again.
    channelRow.baseText = L"Other";
    EXPECT_EQ(displayText(channelRow, setup()).toUtf8(), "Fuel : reset");
}

TEST_F(EventsTest, OfferedEffectsPerChannelTypeAndDisplayType)
{
    open(eventstest::Ordinary);
    const std::pair<std::uint16_t, const wchar_t*> channels[] = {
        {TID_TIME_OF_DAY, L"Clock"},      {TID_STOPWATCH, L"StopWatch"},    {TID_USER_MODIFIER, L"Modifier"},
        {TID_FREEZE, L"Freeze"},          {TID_PX_TIMER_SSR, L"Timer"},     {TID_HISTORY_STRING, L"Msgs"},
        {TID_TXT_MSG_SSR, L"Text"},       {TID_TXT_MSG_SSR, L"NEW SMS ALERT"}, {TID_TXT_MSG_SSR, L"new sms alert"},
        {TID_TOGGLE_SSR, L"Flag"},        {TID_MENU_SSR, L"Menu"},          {TID_FUEL, L"Fuel"},
        {TID_DIST_COUNTDOWN, L"Countdown"}, {TID_SCALAR, L"Plain"},
    };
    for (const auto& [type, name] : channels)
        if (type == TID_TXT_MSG_SSR)
            outputOver(type, name);
        else
            channel(type, name);
    const std::vector<EffectRow> offered = offeredEffects(setup());
    std::map<std::string, std::vector<int>> kinds = kindsByName(offered);
    const std::map<std::string, std::vector<int>> expected = {
        {"Clock", {2, 3, 4, 20, 21, 30, 31, 32, 33}},
        {"StopWatch", {0, 1, 2, 17, 19}},
        {"Modifier", {3, 4, 2}},
        {"Freeze", {1, 0}},
        {"Timer", {0, 1, 2, 3, 4}},
        {"Msgs", {7, 8, 9, 10, 11, 12}},
        {"Text", {13, 14, 15, 16}},
        {"new sms alert", {13, 14, 15, 16}},
        {"Flag", {17}},
        {"Menu", {22, 23, 24}},
        {"Fuel", {2}},
        {"Countdown", {2, 3, 4}},
    };
    for (const auto& [name, list] : expected)
        EXPECT_EQ(kinds[name], list) << name;
    EXPECT_FALSE(kinds.contains("NEW SMS ALERT"));
    EXPECT_FALSE(kinds.contains("Plain"));
    for (const EffectRow& row : offered) {
        EXPECT_FALSE(row.kind >= 25 && row.kind <= 28);
        EXPECT_EQ(row.priority, 0);
        EXPECT_TRUE(row.cachedText.empty());
    }

    // The fixed tail: screens 1 to N - 1, Revert, Previous; the calibration only on type 3.
    struct Tail
    {
        std::uint16_t displayType;
        int screens;
        bool calibration;
    };
    for (const Tail& t : {Tail{eventstest::Ordinary, 15, false}, Tail{eventstest::Type8, 5, false},
                          Tail{eventstest::Type3, 99, true}}) {
        SCOPED_TRACE(t.displayType);
        open(t.displayType);
        const std::vector<EffectRow> rows = offeredEffects(setup());
        std::vector<std::pair<std::string, int>> tail;
        for (const EffectRow& row : rows)
            if (!effectNeedsTarget(row.kind))
                tail.emplace_back(row.baseText.toUtf8(), row.kind);
        ASSERT_EQ(tail.size(), static_cast<std::size_t>(t.screens + 2 + (t.calibration ? 1 : 0)));
        for (int screen = 1; screen <= t.screens; ++screen)
            EXPECT_EQ(tail[static_cast<std::size_t>(screen - 1)], std::make_pair(std::to_string(screen), 6));
        EXPECT_EQ(tail[static_cast<std::size_t>(t.screens)], std::make_pair(std::string("Revert"), 5));
        EXPECT_EQ(tail[static_cast<std::size_t>(t.screens + 1)], std::make_pair(std::string("Previous"), 29));
        if (t.calibration) {
            EXPECT_EQ(tail.back().second, 18);
            EXPECT_NE(tail.back().first, "Analogue Cal Mode");
        }
        // The fixed rows come last.
        EXPECT_EQ(rows.back().kind, t.calibration ? 18 : 29);
    }
}

TEST_F(EventsTest, StoredEffectsBelongToTheirActionsAndReadTheirBaseTexts)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    const kelm::RCPtr<SetupItem> fuel = channel(TID_FUEL, L"Fuel");
    const kelm::RCPtr<SetupItem> gone = channel(TID_FUEL, L"Gone");
    gauge(0, 3, 100);
    const std::uint8_t slot = edit([&] { return userEventSlotFor(setup(), *oil); });
    ASSERT_EQ(slot, 101);
    const EventAction oilAction = channelActionEntry(L"Oil");
    struct Case
    {
        const char* label;
        EventValues values;
        SetupItem* target;
        bool button;   // belongs to Reset click
        bool channel;  // belongs to Oil actioned
        const char* base;
    };
    const Case cases[] = {
        {"button effect", {1, 2, 0}, fuel.get(), true, false, "Fuel"},
        {"other click kind", {1, 2, 1}, fuel.get(), false, false, "Fuel"},
        {"other button", {2, 2, 0}, fuel.get(), false, false, "Fuel"},
        {"no kind", {1, std::nullopt, 0}, fuel.get(), false, false, "Fuel"},
        {"no key", {std::nullopt, 2, 0}, fuel.get(), false, false, "Fuel"},
        {"no click kind", {1, 2, std::nullopt}, fuel.get(), false, false, "Fuel"},
        {"the channel's slot", {101, 2, 3}, fuel.get(), false, true, "Fuel"},
        {"a slot with a button's click", {101, 2, 0}, fuel.get(), false, false, "Fuel"},
        {"another slot", {100, 2, 3}, fuel.get(), false, false, "Fuel"},
        {"revert", {1, 5, 0}, nullptr, true, false, "Revert"},
        {"previous", {1, 29, 0}, nullptr, true, false, "Previous"},
        {"calibration", {1, 18, 0}, nullptr, true, false, "Analogue Cal Mode"},
        {"shown only", {1, 26, 0}, nullptr, true, false, "Set g Sensor Installation"},
        {"open screen", {1, 6, 0, std::nullopt, 4}, nullptr, true, false, "4"},
        {"open screen without a number", {1, 6, 0}, nullptr, true, false, ""},
        {"no target", {1, 2, 0}, nullptr, true, false, ""},
        {"a target that went", {1, 2, 0}, gone.get(), true, false, ""},
    };
    std::vector<kelm::RCPtr<SetupItem>> events;
    for (const Case& c : cases)
        events.push_back(keypadEvent(1, c.values, c.target));
    edit([&] { gone->removeFromParent(); });
    setup().flushNodeEvents();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(belongsToAction(setup(), *events[i], resetClick()), cases[i].button);
        EXPECT_EQ(belongsToAction(setup(), *events[i], oilAction), cases[i].channel);
        EXPECT_EQ(storedBaseText(*events[i]).toUtf8(), cases[i].base);
    }
    // An action whose channel is not there any more has no slots.
    EXPECT_FALSE(belongsToAction(setup(), *events[6], channelActionEntry(L"Nobody")));
}

TEST_F(EventsTest, TheBoundOfButtonKeysIs100AlsoOnDisplayType8)
{
    open(eventstest::Type8);
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    EXPECT_EQ(edit([&] { return userEventSlotFor(setup(), *oil); }), 102);
    const kelm::RCPtr<SetupItem> key100 = keypadEvent(1, {100, 5, 0});
    const kelm::RCPtr<SetupItem> slot = keypadEvent(1, {102, 5, 3});
    EXPECT_FALSE(belongsToAction(setup(), *key100, {{}, L"Button100", 100, 0}));
    EXPECT_TRUE(belongsToAction(setup(), *slot, channelActionEntry(L"Oil")));
}

TEST_F(EventsTest, AddingAnEffectToAChannelActionAllocatesItsSlotOnce)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    gauge(0, 3, 100);
    gauge(0, 3, 102);
    const EventAction action = channelActionEntry(L"Oil");
    std::vector<EffectRow> list;
    ASSERT_TRUE(edit([&] { return addEffect(setup(), 1, action, list, {L"Watch", 0}); }));
    const std::vector<kelm::RCPtr<SetupItem>> gauges = eventGaugesFor(setup(), *oil);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(stored<std::uint8_t>(*gauges[0], VID_KEY_ID), 101);
    EXPECT_EQ(gauges[0]->getString(VID_NAME).toUtf8(), "Event: Oil");
    EXPECT_EQ(gauges[0]->parentItem(), page(0));
    const kelm::RCPtr<SetupItem> event = page(1)->childAt(TID_KEYPAD_EVENT, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(stored<std::uint8_t>(*event, VID_KEY_ID), 101);
    EXPECT_EQ(stored<std::uint8_t>(*event, VID_EVENT_TYPE), 0);
    EXPECT_EQ(stored<std::uint16_t>(*event, VID_IDNUM), 3);
    EXPECT_EQ(stored<std::uint16_t>(*event, VID_PRIORITY), 0);
    EXPECT_EQ(event->getReference(66), watch);

    ASSERT_TRUE(edit([&] { return addEffect(setup(), 1, action, list, {L"Watch", 1}); }));
    EXPECT_EQ(eventGaugesFor(setup(), *oil).size(), 1u);
    EXPECT_EQ(stored<std::uint8_t>(*page(1)->childAt(TID_KEYPAD_EVENT, 1), VID_KEY_ID), 101);
    EXPECT_EQ(stored<std::uint16_t>(*page(1)->childAt(TID_KEYPAD_EVENT, 1), VID_PRIORITY), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].priority, 1);
    EXPECT_EQ(belongsToAction(setup(), *page(1)->childAt(TID_KEYPAD_EVENT, 1), action), true);
}

TEST_F(EventsTest, AddingEffects)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    alarm(L"Oil");
    const EventAction action = resetClick();
    std::vector<EffectRow> list;
    const auto add = [&](const EffectRow& row, int onPage = 1, const EventAction& to = resetClick()) {
        return edit([&] { return addEffect(setup(), onPage, to, list, row); });
    };

    // Revert twice is one effect; the calibration's offered word is never recognised.
    EXPECT_TRUE(add({L"Revert", 5}));
    EXPECT_FALSE(add({L"Revert", 5}));
    EXPECT_TRUE(add({L"Analogue Calibration", 18}));
    EXPECT_TRUE(add({L"Analogue Calibration", 18}));
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 3);
    EXPECT_FALSE(page(1)->childAt(TID_KEYPAD_EVENT, 0)->getReference(66));

    // An open-screen effect stores its screen.
    EXPECT_TRUE(add({L"3", 6}));
    const kelm::RCPtr<SetupItem> screen = page(1)->childAt(TID_KEYPAD_EVENT, 3);
    EXPECT_EQ(stored<std::uint16_t>(*screen, VID_COUNT), 3);
    EXPECT_EQ(stored<std::uint8_t>(*screen, VID_KEY_ID), 1);
    EXPECT_EQ(stored<std::uint16_t>(*screen, VID_IDNUM), 0);
    EXPECT_EQ(stored<std::uint16_t>(*screen, VID_PRIORITY), 3);
    EXPECT_FALSE(add({L"3", 6}));

    // Nothing without a page, on a missing page, without an action, or for a channel that
    // is not there; the gauges of the page that nothing uses go all the same.
    const kelm::RCPtr<SetupItem> unused = gauge(1, EventGaugeKind, 140);
    EXPECT_FALSE(add({L"Watch", 0}, -1));
    EXPECT_FALSE(add({L"Watch", 0}, 999));
    const int steps = m_history.rowCount();
    EXPECT_FALSE(edit([&] { return addEffect(setup(), 1, EventAction{}, list, {L"Watch", 0}); }));
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 4);
    EXPECT_TRUE(unused->isAttached());
    EXPECT_EQ(m_history.rowCount(), steps);
    EXPECT_FALSE(add({L"Nobody", 0}));
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 4);
    EXPECT_FALSE(unused->isAttached());

    // A channel action whose channel went fails and adds nothing.
    try {
        add({L"Watch", 0}, 1, channelActionEntry(L"Gone"));
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Could not find action output channel node");
    }
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 4);

    // A page number beyond 16 bits.
    try {
        add({L"Watch", 0}, 70000);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::narrow_cast_error& error) {
        EXPECT_STREQ(error.what(), "unsigned short __cdecl kelm::narrow_cast<unsigned short,int>(int) failed");
    }
    try {
        add({L"70000", 6});
        ADD_FAILURE() << "no exception";
    } catch (const kelm::narrow_cast_error& error) {
        EXPECT_STREQ(error.what(),
                     "unsigned short __cdecl kelm::narrow_cast<unsigned short,unsigned int>(unsigned int) failed");
    }
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 4);
    // A list too long for the next priority.
    std::vector<EffectRow> longList(65536, EffectRow{L"Watch", 1});
    try {
        edit([&] { return addEffect(setup(), 1, action, longList, {L"Watch", 2}); });
        ADD_FAILURE() << "no exception";
    } catch (const kelm::narrow_cast_error& error) {
        EXPECT_STREQ(error.what(),
                     "unsigned short __cdecl kelm::narrow_cast<unsigned short,unsigned __int64>(unsigned __int64) failed");
    }
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 4);
}

TEST_F(EventsTest, RemovingKeepsPrioritiesAndTheNextAddRenumbers)
{
    open(eventstest::Ordinary);
    channel(TID_STOPWATCH, L"Watch");
    std::vector<EffectRow> list;
    const EventAction action = resetClick();
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}})
        ASSERT_TRUE(edit([&] { return addEffect(setup(), 2, action, list, {L"Watch", kind}); }));
    ASSERT_TRUE(edit([&] { return removeEffect(setup(), 2, action, list[1]); }));
    EXPECT_FALSE(edit([&] { return removeEffect(setup(), 2, action, list[1]); }));
    const auto priorities = [&] {
        std::vector<int> found;
        for (std::int32_t i = 0; i < count(2, TID_KEYPAD_EVENT); ++i)
            found.push_back(stored<std::uint16_t>(*page(2)->childAt(TID_KEYPAD_EVENT, i), VID_PRIORITY).value_or(-1));
        return found;
    };
    EXPECT_EQ(priorities(), (std::vector<int>{0, 2}));
    list.erase(list.begin() + 1);
    ASSERT_TRUE(edit([&] { return addEffect(setup(), 2, action, list, {L"Watch", 17}); }));
    EXPECT_EQ(priorities(), (std::vector<int>{0, 1, 2}));
}
