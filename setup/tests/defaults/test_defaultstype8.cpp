/*
 * Checks what the setup defaults step writes for a display of type 8: timers with their page 0
 * events, keypad events on pages 1 to 6, and a set of fixed channels and filters. Tests either run
 * the whole step through createSetup and ensureSetup, or store items by hand and call a single
 * builder method on them. They share the fixture's session and display, so the display must be
 * changed before the setup is created. Results are read back from the session, with keypad events
 * turned into plain structs that can be compared as whole lists. Repeated passes matter
 * throughout: a second run must neither duplicate defaults nor overwrite what a user stored.
 */
#include "defaults/test_defaultsfixture.h"

#include <gmock/gmock.h>

using namespace defaultstest;
using testing::ElementsAre;

namespace {

// Snapshot of one stored keypad event. The defaulted equality covers all five fields, so comparing
// two vectors checks number, order and values at once. VID_COUNT is not part of it and has to be
// checked separately.
struct Event
{
    std::uint8_t keyId;
    std::uint8_t eventType;
    std::uint16_t idNumber;
    std::uint16_t priority;
    std::string channel;
    bool operator==(const Event&) const = default;
};

// A value stored events may lack reads as 0.
template <class T>
T valueOr0(OB5_Item item, std::uint16_t vid)
{
    // The result of the read is ignored, so the zero initialisation is what a caller sees when
    // nothing is written. A missing value and a stored 0 therefore look alike here; tests that
    // must tell them apart use OB5_valueHandle.
    T value{};
    Obsidia5::getValueExact(item, vid, &value, sizeof(value));
    return value;
}

// Keeps the stored order of the events, which the tests rely on when they compare by position. The
// channel is the name behind reference 66 and is expected to be empty for an event without one.
std::vector<Event> events(OB5_Item page)
{
    std::vector<Event> list;
    for (std::int32_t i = 0; i < OB5_getItemCount(page, TID_KEYPAD_EVENT); ++i) {
        const OB5_Item event = OB5_getItem(page, TID_KEYPAD_EVENT, i);
        list.push_back({valueOr0<std::uint8_t>(event, VID_KEY_ID), valueOr0<std::uint8_t>(event, VID_EVENT_TYPE),
                        valueOr0<std::uint16_t>(event, VID_IDNUM), valueOr0<std::uint16_t>(event, VID_PRIORITY),
                        referenceName(event, 66)});
    }
    return list;
}

} // namespace

class Type8DefaultsTest : public DefaultsTest
{
protected:
    // Runs before the test body, so each builder and createSetup call in these tests already sees
    // type 8.
    Type8DefaultsTest() { display.setDisplayType(8); }
};

TEST_F(Type8DefaultsTest, NewSetupTimerEvents)
{
    createSetup();

    const std::vector<Event> list = events(page(0));
    // Has to stop the test on failure, because begin() + 3 below would run past the end of a
    // shorter list.
    ASSERT_EQ(list.size(), 15u);
    // Three left from the first timer run, then the twelve of the second.
    std::vector<Event> timers;
    // Builds the twelve events of one timer run: two timers, two event types, ids 0 to 2. Index 0
    // is {1, 2, 0, 2, "Count Up Timer"}, index 3 is {1, 0, 0, 3, "Count Up Timer"}, and index 6
    // starts the count-down timer with priority 4. The tuple numbers are int, hence the casts: a
    // braced Event would reject the narrowing.
    for (const auto& [name, start, reset] : {std::tuple{"Count Up Timer", 2, 3}, {"Count Down Timer", 4, 5}}) {
        for (std::uint16_t id = 0; id < 3; ++id)
            timers.push_back({1, 2, id, static_cast<std::uint16_t>(start), name});
        for (std::uint16_t id = 0; id < 3; ++id)
            timers.push_back({1, 0, id, static_cast<std::uint16_t>(reset), name});
    }
    EXPECT_EQ(std::vector<Event>(list.begin(), list.begin() + 3), std::vector<Event>(timers.begin(), timers.begin() + 3));
    EXPECT_EQ(std::vector<Event>(list.begin() + 3, list.end()), timers);

    EXPECT_EQ(OB5_getReference(output("Count Up Timer"), 65), named(TID_STOPWATCH, "Count Up Timer"));
    EXPECT_EQ(OB5_getReference(output("Count Down Timer"), 65), named(TID_PX_TIMER_SSR, "Count Down Timer"));
    for (const char* name : {"Count Up Timer", "Count Down Timer"}) {
        // Exactly one gauge per name, so the search by name below cannot pick a duplicate left by
        // an extra pass.
        ASSERT_EQ(countNamed(page(0), TID_GAUGE, name), 1) << name;
        const OB5_Item gauge = OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, name);
        EXPECT_EQ(number<std::uint16_t>(gauge, VID_GAUGE), 10);
        EXPECT_EQ(OB5_getReference(gauge, 66), output(name));
    }

    // The display's reset button channel exists by then.
    const OB5_Item hold = output("Reset Button Hold");
    EXPECT_EQ(OB5_getReference(hold, 65), named(TID_TIME_FILTER_SSR, "Button Hold Filter"));
    EXPECT_EQ(OB5_getReference(hold, 1), output("Reset Button Status"));

    // From the second pass on, the rebuilt events are the same again.
    const std::vector<std::uint8_t> before = saved(session);
    // Comparing the saved bytes covers the whole session, so a changed order or a stray item would
    // show up too, not just a changed event.
    ensureSetup();
    EXPECT_EQ(saved(session), before);
    EXPECT_TRUE(checks.infos().empty());
}

TEST_F(Type8DefaultsTest, ResetButtonHoldWithoutStatusChannel)
{
    display.buttons.clear();
    createSetup();
    // Without "Reset Button Status" the hold channel stays unlinked, also on later passes.
    const OB5_Item hold = output("Reset Button Hold");
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(OB5_getItemCount(hold, TID_REFERENCE), 0);
    // Adding the missing channel later is not enough: the pass leaves a hold channel that already
    // exists without its reference.
    addNamed(setup(), TID_OUTPUT, "Reset Button Status");
    ensureSetup();
    EXPECT_EQ(OB5_getItemCount(hold, TID_REFERENCE), 0);
}

// Timer events are rebuilt when fewer than 18 are counted, and key id 100 does not count. A
// rebuild keeps the first three positions, deletes the later events except those with key id 100,
// and appends twelve new ones. With 17 events of key id 7 that gives 3 + 12 = 15; with a 100 at
// position 3 it gives 4 + 12 = 16. In the last case the 100 at the front uses up one of the three
// kept positions, so two of the 7s go.
TEST_F(Type8DefaultsTest, TimerEventCountAndKeyIds)
{
    struct Case
    {
        const char* label;
        std::vector<std::uint8_t> keyIds;
        // Events of page 0 after the timer step, by key id; 1 also stands for the new ones.
        std::size_t expectedCount;
        // Key ids expected at the start of the list, in order. Whatever follows them must be a new
        // event with key id 1; in the untouched case nothing follows.
        std::vector<std::uint8_t> kept;
    } cases[] = {
        {"18 counted events: untouched", std::vector<std::uint8_t>(18, 7), 18, std::vector<std::uint8_t>(18, 7)},
        {"17 counted events: rebuilt", std::vector<std::uint8_t>(17, 7), 15, {7, 7, 7}},
        {"key id 100 is neither counted nor deleted",
         {7, 7, 7, 100, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
         16,
         {7, 7, 7, 100}},
        {"key id 100 at the front", {100, 200, 7, 7, 7}, 15, {100, 200, 7}},
    };
    for (const Case& c : cases) {
        // A fresh session per case, or page 0 would still hold the events of the case before. The
        // stored setup and the builder must be made after this.
        session = Obsidia5::Session();
        const OB5_Item zero = addChild(storedSetup(), TID_SCREEN_PAGES);
        setNumber(zero, VID_IDNUM, std::uint16_t{0});
        for (const std::uint8_t keyId : c.keyIds)
            setNumber(addChild(zero, TID_KEYPAD_EVENT), VID_KEY_ID, keyId);

        SetupDefaultsBuilder builder(session, SetupTypeId, display);
        // Called directly and once, so the counts show the effect of a single run. On an empty
        // page a full pass over the setup ends with 15 events because the step runs again on its
        // own twelve.
        builder.ensureType8Timers();
        const std::vector<Event> list = events(page(0));
        // Guards the indexing below, as kept is never longer than expectedCount.
        ASSERT_EQ(list.size(), c.expectedCount) << c.label;
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(list[i].keyId, c.kept[i]) << c.label << " at " << i;
        for (std::size_t i = c.kept.size(); i < list.size(); ++i)
            EXPECT_EQ(list[i].keyId, 1) << c.label << " at " << i;
    }
}

TEST_F(Type8DefaultsTest, PageKeypadEvents)
{
    const OB5_Item stored = storedSetup();
    // Page 2 already holds an event of its own at position 0.
    const OB5_Item two = addChild(stored, TID_SCREEN_PAGES);
    setNumber(two, VID_IDNUM, std::uint16_t{2});
    const OB5_Item own = addChild(two, TID_KEYPAD_EVENT);
    // The event gets a key id and nothing else, so any value the step filled in would be
    // noticeable.
    setNumber(own, VID_KEY_ID, std::uint8_t{9});
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    builder.ensurePageKeypadEvents();
    // The second call must find the positions taken and add nothing.
    builder.ensurePageKeypadEvents();

    for (const std::uint16_t number : {0, 1, 2, 3, 4, 5, 6})
        ASSERT_NE(page(number), nullptr) << number;
    // Page 0 is created but stays empty, since this setup has no "Fastest Lap Time" channel to
    // show.
    EXPECT_EQ(OB5_getItemCount(page(0), TID_KEYPAD_EVENT), 0);
    const std::pair<std::uint16_t, std::uint16_t> counted[] = {{1, 2}, {3, 4}, {4, 1}};
    for (const auto& [number, count] : counted) {
        ASSERT_EQ(OB5_getItemCount(page(number), TID_KEYPAD_EVENT), 1) << number;
        const OB5_Item event = OB5_getItem(page(number), TID_KEYPAD_EVENT, 0);
        EXPECT_EQ(events(page(number)), (std::vector<Event>{{5, 6, 0, 0, ""}})) << number;
        // Qualified because the loop variable number hides the helper of the same name.
        EXPECT_EQ(defaultstest::number<std::uint16_t>(event, VID_COUNT), count) << number;
    }
    EXPECT_EQ(OB5_getItemCount(page(2), TID_KEYPAD_EVENT), 1);
    EXPECT_EQ(OB5_getItem(page(2), TID_KEYPAD_EVENT, 0), own);
    // The handle shows that the value is still absent; events() would read 0 either way.
    EXPECT_EQ(OB5_valueHandle(own, VID_EVENT_TYPE), nullptr);
    for (const std::uint16_t number : {5, 6}) {
        EXPECT_EQ(events(page(number)), (std::vector<Event>{{5, 29, 0, 0, ""}, {5, 6, 2, 0, ""}})) << number;
        // The first of the two events must have no count at all, not a count of 0.
        EXPECT_EQ(OB5_valueHandle(OB5_getItem(page(number), TID_KEYPAD_EVENT, 0), VID_COUNT), nullptr);
        EXPECT_EQ(defaultstest::number<std::uint16_t>(OB5_getItem(page(number), TID_KEYPAD_EVENT, 1), VID_COUNT), 1);
    }
}

// The first call puts the event on page 0; the second finds the page no longer empty and leaves it
// alone.
TEST_F(Type8DefaultsTest, FastestLapEventOnlyOnAnEmptyPageZero)
{
    const OB5_Item stored = storedSetup();
    addNamed(stored, TID_OUTPUT, "Fastest Lap Time");
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    builder.ensurePageKeypadEvents();
    builder.ensurePageKeypadEvents();
    EXPECT_EQ(events(page(0)), (std::vector<Event>{{1, 2, 0, 0, "Fastest Lap Time"}}));
}

TEST_F(Type8DefaultsTest, FixedItems)
{
    createSetup();

    EXPECT_EQ(OB5_getReference(output("Time"), 65), named(TID_TIME_OF_DAY, "TimeSSR"));
    for (const auto& [typeId, name] : {std::pair<std::uint16_t, const char*>{TID_MIN, "Minimum"},
                                       {TID_MAX, "Maximum"},
                                       {TID_AVERAGE, "Average"}})
        EXPECT_EQ(number<std::uint16_t>(named(typeId, name), VID_RESET_TYPE), 0) << name;
    const OB5_Item filter = named(TID_TIME_FILTER_SSR, "Button Hold Filter");
    EXPECT_EQ(number<std::uint16_t>(filter, VID_UPDATE_PERIOD), 100);
    EXPECT_EQ(number<std::uint16_t>(filter, VID_ROLLING_PERIOD), 1500);
    EXPECT_EQ(number<std::uint16_t>(filter, VID_ROLLING_MODIFIER), 1);

    const OB5_Item scalar = named(TID_SCALAR, "Battery Volts (Internal)");
    // Scalar, input and output channel share one name and differ by type id, so each lookup has to
    // give the type. The output refers to both of the others.
    const OB5_Item input = named(TID_A2D, "Battery Volts (Internal)");
    // Compared without tolerance, so the multiplier must be stored as a double; a detour through
    // float would change it.
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.0022222222);
    EXPECT_EQ(number<double>(scalar, VID_OFFSET), 0.5);
    EXPECT_EQ(number<std::uint16_t>(input, VID_IDNUM), 0);
    EXPECT_EQ(OB5_getReference(output("Battery Volts (Internal)"), 1), input);
    EXPECT_EQ(OB5_getReference(output("Battery Volts (Internal)"), 65), scalar);

    // The PDU text table is found by its name, beside the GPS status table.
    ASSERT_NE(named(TID_BIT_STRING, "GPSi_Status"), nullptr);
    const OB5_Item texts = named(TID_BIT_STRING, "PDUErrorStatusText");
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(number<std::uint8_t>(texts, VID_PREDEFINED), 1);
    // Text, priority and bit mask of each row, in stored order. The three errors have one bit
    // each, with the highest bit at priority 1, and "OK" comes last with mask 0.
    std::vector<std::tuple<std::string, std::uint16_t, std::uint32_t>> rows;
    for (std::int32_t i = 0; i < OB5_getItemCount(texts, TID_GROUP); ++i) {
        const OB5_Item row = OB5_getItem(texts, TID_GROUP, i);
        rows.emplace_back(Obsidia5::getUtf8(row, VID_VARSTR), number<std::uint16_t>(row, VID_PRIORITY),
                          number<std::uint32_t>(row, VID_LONG_BITMASK));
    }
    EXPECT_THAT(rows, ElementsAre(std::tuple{"Short Circuit", 1, 4}, std::tuple{"Current Limit Exceeded", 2, 2},
                                  std::tuple{"Open Circuit", 3, 1}, std::tuple{"OK", 4, 0}));
    ASSERT_TRUE(display.hasTypeId(TID_PDU_CONTROL));
    EXPECT_EQ(OB5_getItemCount(setup(), TID_PDU_CONTROL), 1);
    ASSERT_TRUE(display.hasTypeId(TID_TIMEOUT_SSR));
    EXPECT_THAT(childNames(setup(), TID_TIMEOUT_SSR), ElementsAre("Timeout Operation"));
}

// For setup type 105 the page step does nothing: the stored page 0 remains the sole page, and
// pages 1 to 6 are not created.
TEST_F(Type8DefaultsTest, ScreenPagesSetupGetsNoPageEvents)
{
    const OB5_Item stored = defaultstest::addChild(root(), 105);
    const OB5_Item zero = addChild(stored, TID_SCREEN_PAGES);
    setNumber(zero, VID_IDNUM, std::uint16_t{0});
    SetupDefaultsBuilder builder(session, 105, display);
    builder.ensurePageKeypadEvents();
    EXPECT_EQ(OB5_getItemCount(stored, TID_SCREEN_PAGES), 1);
}

TEST_F(Type8DefaultsTest, EventsAtThePagePositionsAreKeptWhateverTheirValues)
{
    const OB5_Item stored = storedSetup();
    // Page number and how many events of its own it holds (the positions the step fills).
    const std::pair<std::uint16_t, std::int32_t> pages[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
    std::vector<std::vector<Event>> before;
    for (const auto& [number, count] : pages) {
        const OB5_Item page = addChild(stored, TID_SCREEN_PAGES);
        setNumber(page, VID_IDNUM, number);
        for (std::int32_t i = 0; i < count; ++i) {
            const OB5_Item event = addChild(page, TID_KEYPAD_EVENT);
            // Key ids 41 to 46 and a count of 9 differ from the defaults for these pages, so an
            // overwritten event cannot go unnoticed.
            setNumber(event, VID_KEY_ID, static_cast<std::uint8_t>(40 + number));
            setNumber(event, VID_EVENT_TYPE, std::uint8_t{6});
            setNumber(event, VID_COUNT, std::uint16_t{9});
        }
        before.push_back(events(page));
    }
    ensureSetup();

    // Walks the snapshots in step with pages, which were recorded in the same order.
    std::size_t index = 0;
    for (const auto& [number, count] : pages) {
        EXPECT_EQ(events(page(number)), before[index++]) << "page " << number;
        for (std::int32_t i = 0; i < count; ++i)
            EXPECT_EQ(defaultstest::number<std::uint16_t>(OB5_getItem(page(number), TID_KEYPAD_EVENT, i), VID_COUNT), 9)
                << "page " << number;
    }
}

TEST_F(Type8DefaultsTest, TimerShownByAnotherGaugeGetsNoEventItem)
{
    createSetup();
    // The user replaced the count-up timer's event item by a gauge of their own showing it.
    OB5_deleteItem(OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "Count Up Timer"));
    const OB5_Item shown = addNamed(page(0), TID_GAUGE, "Lap clock");
    // Name and gauge number both differ from the default item (10), so the reference to the
    // timer's channel is what marks the timer as shown.
    setNumber(shown, VID_GAUGE, std::uint16_t{3});
    OB5_createReference(shown, 66, VID_NAME, output("Count Up Timer"));
    // The counterpart: this gauge is deleted without a replacement, so the pass must create it
    // again.
    OB5_deleteItem(OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "Count Down Timer"));
    ensureSetup();

    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "Count Up Timer"), 0);
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "Lap clock"), 1);
    ASSERT_EQ(countNamed(page(0), TID_GAUGE, "Count Down Timer"), 1);
    EXPECT_EQ(OB5_getReference(OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "Count Down Timer"), 66),
              output("Count Down Timer"));
}

TEST_F(Type8DefaultsTest, TimersStandInForTheTripComputer)
{
    // Even with this flag set, type 8 gets none of the item types and channels listed below, and
    // its two timers are the sole items of their types.
    display.hasCoDriver = true;
    createSetup();
    for (const std::uint16_t typeId : {TID_MATHS, TID_FREEZE, TID_PX11_DISTANCE, TID_DIST_COUNTDOWN, TID_USER_MODIFIER,
                                       TID_FUEL})
        EXPECT_EQ(OB5_getItemCount(setup(), typeId), 0) << typeId;
    for (const char* name : {"CalibFactor", "TotalTrip", "StopwatchLap", "CDTimer"})
        EXPECT_EQ(output(name), nullptr) << name;
    EXPECT_THAT(childNames(setup(), TID_STOPWATCH), ElementsAre("Count Up Timer"));
    EXPECT_THAT(childNames(setup(), TID_PX_TIMER_SSR), ElementsAre("Count Down Timer"));
}

TEST_F(Type8DefaultsTest, OlderTimeoutNameIsTakenOver)
{
    ASSERT_TRUE(display.hasTypeId(TID_TIMEOUT_SSR));
    const OB5_Item stored = storedSetup();
    // The older name has two spaces between the words.
    const OB5_Item timeout = addNamed(stored, TID_TIMEOUT_SSR, "Timeout  Operation");
    ensureSetup();
    EXPECT_THAT(childNames(setup(), TID_TIMEOUT_SSR), ElementsAre("Timeout Operation"));
    // The same handle proves that the item was renamed in place rather than deleted and created
    // anew.
    EXPECT_EQ(OB5_getItem(setup(), TID_TIMEOUT_SSR, 0), timeout);
}
