/*
 * Drives three list models against a live setup: the effects on offer, the effects selected for
 * one page and action, and the actions that can trigger them. Tests change the setup through the
 * fixture's edit(), which opens an undo scope, and then call flushNodeEvents() so that the models
 * catch up before their rows are compared. The selected model is built on the offered one and
 * takes its setup from there, while page and action are set on it directly. Expected results are
 * row texts, stored priorities and event counts on the page, and the number of resets emitted.
 */
#include "events/setup_eventmodels.h"

#include "document/setup_modelicons.h"
#include "events/setup_userevents.h"
#include "events/test_eventsfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using eventstest::EventValues;
using eventstest::stored;

namespace {

// Counts the resets (changes with the empty selection) a model emits.
class Resets : public kelm::GuardedObject
{
public:
    // Counting starts at construction, so a test makes the counter after the steps whose resets it
    // doesn't want to see.
    explicit Resets(kelm::Model& model)
    {
        model.changed.connect(this, [this](const kelm::ModelSelection& selection, const kelm::Model*) {
            if (selection.isEmpty())
                ++count;
        });
    }
    int count = 0;
};

// Reads column 0 of each row from top to bottom, so a comparison covers the order as well as the
// texts.
std::vector<std::string> shown(const kelm::Model& model)
{
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.displayText(model.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
    return texts;
}

// The indexes belong to the model's rows as they stand now; after a move or removal the selection
// has to be built again.
kelm::ModelSelection rowsOf(const kelm::Model& model, std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.select(model.index(row, 0, kelm::ModelIndex::invalid()));
    return selection;
}

// A stand-in for the toolkit's icons: the icon's name as text.
class NamedIcons
{
public:
    NamedIcons()
    {
        // The lookup is set through a free function and outlives this object, so the destructor
        // has to take it away again or later tests would still get names for icons.
        setNamedIconLookup([](const std::string& name) { return kelm::Variant(kelm::String::fromUtf8(name)); });
    }
    ~NamedIcons() { setNamedIconLookup({}); }
    // A copy's destructor would clear the lookup while the first object still relies on it.
    NamedIcons(const NamedIcons&) = delete;
    NamedIcons& operator=(const NamedIcons&) = delete;
};

// Matches keypad events stored with key 1 and click 0: an event {1, 5, 0} is listed under this
// action, {2, 5, 0} is not.
EventAction resetClick()
{
    return {{}, L"Reset click", 1, 0};
}

} // namespace

class EventModelsTest : public EventsTest
{
protected:
    // Asks the fixture each time, so after a second open() it returns the new setup and no longer
    // the one a model may have been given before.
    std::shared_ptr<::Setup> shared() { return setup().shared_from_this(); }
};

TEST_F(EventModelsTest, TheOfferedModelFollowsItsSetupAndItsChannels)
{
    open(eventstest::Ordinary);
    EventEffectModel offered;
    Resets resets(offered);
    // Even without a setup the call counts as a reset, and the model keeps its single titled
    // column while having no rows.
    offered.setSetup(nullptr);
    EXPECT_EQ(resets.count, 1);
    EXPECT_EQ(offered.rowCount(), 0);
    EXPECT_EQ(offered.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(offered.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Effect");

    offered.setSetup(shared());
    const int fixed = offered.rowCount();
    EXPECT_EQ(fixed, static_cast<int>(offeredEffects(setup()).size()));
    EXPECT_EQ(shown(offered).back(), "Revert to previous screen");
    channel(TID_STOPWATCH, L"Watch");
    // The stopwatch channel brings five effects of its own. No flush is needed here because
    // channel() flushes after adding.
    EXPECT_EQ(offered.rowCount(), fixed + 5);
    EXPECT_EQ(offered.displayText(offered.index(fixed + 99, 0, kelm::ModelIndex::invalid()), 0).toUtf8(), "");

    // A screen's new title reaches the "Open screen" texts.
    const kelm::RCPtr<SetupItem> second = page(2);
    // Taken after page(2), since making a page may itself reset the model.
    const int before = resets.count;
    edit([&] { second->setString(VID_NAME, L"Pit"); });
    // edit() alone doesn't deliver the change; without this flush the new title would not be
    // expected in the model yet.
    setup().flushNodeEvents();
    EXPECT_GT(resets.count, before);
    bool found = false;
    for (const std::string& text : shown(offered))
        found = found || text == "Open screen 2: Pit";
    EXPECT_TRUE(found);
}

TEST_F(EventModelsTest, SelectingAPageWithoutKeypadEventsMakesTheirGroup)
{
    open(eventstest::Ordinary);
    EventEffectModel offered;
    offered.setSetup(shared());
    EventEffectSelectedModel selected(offered);
    const kelm::RCPtr<SetupItem> screen = page(7);
    if (const kelm::RCPtr<SetupGroup> events = screen->childGroup(TID_KEYPAD_EVENT, false))
        edit([&] { events->removeAll(); });
    selected.setAction(resetClick());
    // Choosing the page is enough for the group to be there afterwards, although no effect is
    // added and the list stays empty.
    selected.setScreen(7);
    EXPECT_TRUE(screen->childGroup(TID_KEYPAD_EVENT, false));
    EXPECT_EQ(selected.rowCount(), 0);
    selected.setScreen(-1);
    EXPECT_EQ(selected.rowCount(), 0);
}

TEST_F(EventModelsTest, TheSelectedEffectsAreListedByPriorityAndMoveAsAWhole)
{
    open(eventstest::Ordinary);
    channel(TID_STOPWATCH, L"Watch");
    EventEffectModel offered;
    offered.setSetup(shared());
    EventEffectSelectedModel selected(offered);
    selected.setScreen(1);
    selected.setAction(resetClick());
    Resets resets(selected);
    // Kinds 0, 1, 2, 17 and 19 give the five texts below in that order, and each added effect
    // takes the next priority, 0 to 4.
    for (const std::uint8_t kind : {0, 1, 2, 17, 19})
        edit([&] { selected.addEffect({L"Watch", kind}); });
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected), (std::vector<std::string>{"Watch : start", "Watch : stop", "Watch : reset",
                                                         "Watch : Toggle", "Watch : Stop until reset"}));
    // Reads the priorities in stored order, not in list order, so a move shows up as changed
    // numbers on events that stay where they are.
    const auto priorities = [&] {
        std::vector<int> found;
        for (std::int32_t i = 0; i < count(1, TID_KEYPAD_EVENT); ++i)
            found.push_back(stored<std::uint16_t>(*page(1)->childAt(TID_KEYPAD_EVENT, i), VID_PRIORITY).value_or(-1));
        return found;
    };
    EXPECT_EQ(priorities(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Rows 2 and 3 up: the former rows in the order 0, 2, 3, 1, 4.
    EXPECT_TRUE(edit([&] { return selected.moveRows(rowsOf(selected, {3, 2}), -1); }));
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected), (std::vector<std::string>{"Watch : start", "Watch : reset", "Watch : Toggle",
                                                         "Watch : stop", "Watch : Stop until reset"}));
    // In stored order start keeps 0, stop goes from 1 to 3, reset from 2 to 1, Toggle from 3 to 2,
    // and the last keeps 4.
    EXPECT_EQ(priorities(), (std::vector<int>{0, 3, 1, 2, 4}));
    // Reading the list again from the setup must give the same order, which shows that the move
    // was stored and not just displayed.
    selected.rebuild();
    EXPECT_EQ(shown(selected)[1], "Watch : reset");

    // The top row up, or a selection holding the last row down: nothing moves.
    const int resetsBefore = resets.count;
    // Row 2 could move up alone, but row 0 can't, so the whole selection stays. The same holds for
    // rows 1 and 4 downwards.
    EXPECT_FALSE(selected.moveRows(rowsOf(selected, {0, 2}), -1));
    EXPECT_FALSE(selected.moveRows(rowsOf(selected, {1, 4}), 1));
    EXPECT_FALSE(selected.moveRows(kelm::ModelSelection(), 1));
    EXPECT_EQ(priorities(), (std::vector<int>{0, 3, 1, 2, 4}));
    // A rebuild that finds the same rows emits no reset.
    selected.rebuild();
    EXPECT_EQ(resets.count, resetsBefore);

    // Down by one, then the middle row goes: the others keep their priorities.
    EXPECT_TRUE(edit([&] { return selected.moveRows(rowsOf(selected, {0}), 1); }));
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected)[0], "Watch : reset");
    // The false result doesn't mean that the row stayed: row 2, "Watch : Toggle" at this point, is
    // gone after the flush.
    EXPECT_FALSE(edit([&] { return selected.removeRow(2); }));
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected), (std::vector<std::string>{"Watch : reset", "Watch : start", "Watch : stop",
                                                         "Watch : Stop until reset"}));
    EXPECT_FALSE(edit([&] { return selected.removeRows(rowsOf(selected, {0, 3})); }));
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected), (std::vector<std::string>{"Watch : start", "Watch : stop"}));
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 2);
    EXPECT_FALSE(selected.removeRow(9));
}

// Five events are stored on page 1 and three are listed: one belongs to another button and one
// refers to a channel that has been removed.
TEST_F(EventModelsTest, EqualPrioritiesAreBothListedAndDanglingTargetsAreNot)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    const kelm::RCPtr<SetupItem> gone = channel(TID_FUEL, L"Gone");
    keypadEvent(1, {1, 0, 0, 4}, watch.get());
    keypadEvent(1, {1, 1, 0, 4}, watch.get());
    keypadEvent(1, {1, 2, 0, 1}, gone.get());
    // Has no priority and is expected ahead of the two events with priority 4.
    keypadEvent(1, {1, 5, 0});
    keypadEvent(1, {2, 5, 0});   // another button
    edit([&] { gone->removeFromParent(); });
    setup().flushNodeEvents();
    EventEffectModel offered;
    offered.setSetup(shared());
    EventEffectSelectedModel selected(offered);
    selected.setScreen(1);
    selected.setAction(resetClick());
    const std::vector<std::string> texts = shown(selected);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Revert to switch screen");
    // Start and stop share priority 4, so either order is accepted.
    EXPECT_TRUE((texts[1] == "Watch : start" && texts[2] == "Watch : stop") ||
                (texts[1] == "Watch : stop" && texts[2] == "Watch : start"));
    // Leaving an event out of the list doesn't delete it from the page.
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 5);

    // Without an action nothing is listed, and adding stores nothing.
    selected.setAction({});
    EXPECT_EQ(selected.rowCount(), 0);
    edit([&] { selected.addEffect({L"Revert", 5}); });
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 5);
}

TEST_F(EventModelsTest, TheSelectedModelTakesTheOfferedModelsNewSetup)
{
    open(eventstest::Ordinary);
    keypadEvent(1, {1, 5, 0});
    // Keeps the first setup alive when the second open() drops the fixture's own pointer to it.
    const std::shared_ptr<::Setup> first = shared();
    EventEffectModel offered;
    offered.setSetup(first);
    EventEffectSelectedModel selected(offered);
    selected.setScreen(1);
    selected.setAction(resetClick());
    EXPECT_EQ(selected.rowCount(), 1);
    open(eventstest::Ordinary);
    offered.setSetup(shared());
    EXPECT_EQ(selected.setup(), shared());
    EXPECT_EQ(selected.rowCount(), 0);
    // Page and action are not set again after the change of setup; the event appears because the
    // selected model kept both.
    keypadEvent(1, {1, 29, 0});
    setup().flushNodeEvents();
    EXPECT_EQ(shown(selected), (std::vector<std::string>{"Revert to previous screen"}));
}

TEST_F(EventModelsTest, TheActionsListButtonsThenTriggerChannelsWithTheirEffectsMarked)
{
    open(eventstest::Ordinary);
    NamedIcons icons;
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    const kelm::RCPtr<SetupItem> change = onChange(L"Change");
    channel(TID_FUEL, L"Fuel");
    EventActionModel actions;
    EXPECT_EQ(actions.rowCount(), 0);
    actions.setSetup(shared());
    EXPECT_EQ(actions.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Action");
    const std::vector<std::string> texts = shown(actions);
    // Twelve button rows come first, three click kinds for each of four buttons, followed by at
    // least Oil and Change.
    ASSERT_GE(texts.size(), 14u);
    EXPECT_EQ(texts[0], "Reset click");
    EXPECT_EQ(texts[11], "Up hold");
    int oilRow = -1;
    // Trigger channels share key 255 and click kind 3, so the name has to tell them apart. A fuel
    // channel is no trigger and must not appear.
    for (int row = 12; row < static_cast<int>(texts.size()); ++row) {
        const EventAction action = actions.actionAt(row);
        EXPECT_EQ(action.text.toUtf8(), texts[static_cast<std::size_t>(row)] + " actioned");
        EXPECT_EQ(action.key, 255);
        EXPECT_EQ(action.clickKind, 3);
        if (texts[static_cast<std::size_t>(row)] == "Oil")
            oilRow = row;
        EXPECT_NE(texts[static_cast<std::size_t>(row)], "Fuel");
    }
    ASSERT_GE(oilRow, 12);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Change"), texts.end());
    EXPECT_TRUE(actions.actionAt(static_cast<int>(texts.size())).isEmpty());
    EXPECT_TRUE(actions.actionAt(-1).isEmpty());

    // Effects on page 1: Reset hold (a button) and Oil (through its slot).
    channel(TID_STOPWATCH, L"Watch");
    keypadEvent(1, {1, 5, 2});
    std::vector<EffectRow> list;
    edit([&] { addEffect(setup(), 1, actions.actionAt(oilRow), list, {L"Watch", 0}); });
    setup().flushNodeEvents();
    // Collects the rows with the events icon and also checks that every other row has no icon at
    // all. The comparison by name works because NamedIcons returns the name as text.
    const auto marked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < actions.rowCount(); ++row) {
            const kelm::Variant icon = actions.data(actions.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::Image);
            if (icon == kelm::Variant(kelm::String(L"events.png")))
                rows.push_back(row);
            else
                EXPECT_EQ(icon, kelm::Variant()) << row;
        }
        return rows;
    };
    EXPECT_TRUE(marked().empty()) << "no page selected";
    Resets resets(actions);
    actions.setScreen(1);
    EXPECT_EQ(resets.count, 1);
    // Choosing the page already shown must not cause another reset.
    actions.setScreen(1);
    EXPECT_EQ(resets.count, 1);
    // Key 1 with click 2 is row 2, the third row of the first button.
    EXPECT_EQ(marked(), (std::vector<int>{2, oilRow}));
    EXPECT_TRUE(actions.hasEffects(oilRow));
    actions.setScreen(2);
    EXPECT_TRUE(marked().empty());
    // The page's keypad events reset the model.
    keypadEvent(2, {4, 5, 0});
    setup().flushNodeEvents();
    // One reset for page 1, one for page 2 and at least one for the new event.
    EXPECT_GE(resets.count, 3);
    // Key 4 is the third button in the list, so its click 0 is row 2 * 3 + 0 = 6.
    EXPECT_EQ(marked(), (std::vector<int>{6}));
    actions.setScreen(EventActionModel::NoPage);
    EXPECT_TRUE(marked().empty());
    // Row 6 still has effects on page 2, but without a lookup its image is an empty value.
    setNamedIconLookup({});
    actions.setScreen(2);
    EXPECT_EQ(actions.data(actions.index(6, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::Image), kelm::Variant());
}

TEST_F(EventModelsTest, ADeletedAlarmChannelLeavesTheActionsButNotItsEffects)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> oil = alarm(L"Oil");
    channel(TID_STOPWATCH, L"Watch");
    EventActionModel actions;
    actions.setSetup(shared());
    const int rows = actions.rowCount();
    int oilRow = -1;
    // Skips the twelve button rows; the channel's position after them isn't assumed.
    for (int row = 12; row < rows; ++row)
        if (actions.actionAt(row).name == kelm::String(L"Oil"))
            oilRow = row;
    ASSERT_GE(oilRow, 12);
    std::vector<EffectRow> list;
    edit([&] { addEffect(setup(), 1, actions.actionAt(oilRow), list, {L"Watch", 0}); });
    Resets resets(actions);
    edit([&] { oil->removeFromParent(); });
    setup().flushNodeEvents();
    EXPECT_GE(resets.count, 1);
    EXPECT_EQ(actions.rowCount(), rows - 1);
    for (int row = 0; row < actions.rowCount(); ++row)
        EXPECT_NE(actions.actionAt(row).name, kelm::String(L"Oil"));
    // The event stored for Oil stays on page 1 after its channel and its action row are gone.
    EXPECT_EQ(count(1, TID_KEYPAD_EVENT), 1);
}
