/*
 * Checks the keypad events that fixPageButtonEvents gives a page according to its number, and the
 * single-event writer setKeypadEvent. Pages are built bare or with events written by hand, passed
 * to the function, and read back as rows of five integers, so a whole page is compared at once.
 * Both functions return whether they changed something, and the tests hold that answer against the
 * stored values. The model and an open undo scope are shared by the steps of one test.
 */
#include "events/setup_pagebuttonevents.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One keypad event as {key, event type, key type, priority, screen}; a missing value is -1.
using EventValues = std::vector<int>;

template <class T>
int valueOr(SetupItem& item, std::uint16_t vid)
{
    // An absent value becomes -1, which no stored value can equal because the fields are read as
    // unsigned 8 or 16 bit numbers.
    T value{};
    return item.getValueTP(vid, value) ? static_cast<int>(value) : -1;
}

class PageButtonEvents : public ::testing::Test
{
protected:
    // The scope is built from the model, so m_setup has to stay declared before m_scope.
    // Destruction runs the other way round, and the scope ends while the model still exists.
    PageButtonEvents() : m_setup(newSetupModel(9)), m_scope(*m_setup, kelm::String(L"edit")) {}

    // A page item of its own under the setup, without keypad events.
    kelm::RCPtr<SetupItem> newPage(std::uint16_t number)
    {
        const kelm::RCPtr<SetupItem> page = m_setup->setupItem()->insertChild(TID_SCREEN_PAGES, -1);
        page->insertValueT<std::uint16_t>(VID_IDNUM, number);
        return page;
    }

    static std::vector<EventValues> eventsOf(SetupItem& page)
    {
        std::vector<EventValues> events;
        for (std::int32_t i = 0; i < page.childCount(TID_KEYPAD_EVENT); ++i) {
            SetupItem& event = *page.childAt(TID_KEYPAD_EVENT, i);
            events.push_back({valueOr<std::uint8_t>(event, VID_KEY_ID), valueOr<std::uint8_t>(event, VID_EVENT_TYPE),
                              valueOr<std::uint16_t>(event, VID_IDNUM), valueOr<std::uint16_t>(event, VID_PRIORITY),
                              valueOr<std::uint16_t>(event, VID_COUNT)});
        }
        return events;
    }

    static void writeEvent(SetupItem& page, std::int32_t index, const EventValues& values)
    {
        page.childGroup(TID_KEYPAD_EVENT, true);
        // Fills the gap up to the index with empty events: index 2 on a bare page adds events 0, 1
        // and 2.
        while (page.childCount(TID_KEYPAD_EVENT) <= index)
            page.insertChild(TID_KEYPAD_EVENT, page.childCount(TID_KEYPAD_EVENT));
        SetupItem& event = *page.childAt(TID_KEYPAD_EVENT, index);
        event.insertValueT<std::uint8_t>(VID_KEY_ID, static_cast<std::uint8_t>(values[0]));
        event.insertValueT<std::uint8_t>(VID_EVENT_TYPE, static_cast<std::uint8_t>(values[1]));
        event.insertValueT<std::uint16_t>(VID_IDNUM, static_cast<std::uint16_t>(values[2]));
        event.insertValueT<std::uint16_t>(VID_PRIORITY, static_cast<std::uint16_t>(values[3]));
        // Just the screen may be left out with -1. The four values before it are cast as they are,
        // so a -1 there would be stored as 255 or 65535.
        if (values[4] >= 0)
            event.insertValueT<std::uint16_t>(VID_COUNT, static_cast<std::uint16_t>(values[4]));
    }

    std::shared_ptr<SetupModel> m_setup;
    kelm::SetupUndoScope m_scope;
};

} // namespace

TEST_F(PageButtonEvents, EachPageNumberGetsItsEventsOnceAndOtherPagesNone)
{
    struct Case
    {
        std::uint16_t number;
        std::vector<EventValues> expected;
    };
    // Pages 1 to 3 lead to the next screen and page 4 goes back to 1. Pages 5 and 6 get two
    // events, the first of type 29 without a screen. Other numbers, 0 and 65535 included, get
    // none.
    const std::vector<Case> cases = {
        {1, {{5, 6, 0, 0, 2}}},
        {2, {{5, 6, 0, 0, 3}}},
        {3, {{5, 6, 0, 0, 4}}},
        {4, {{5, 6, 0, 0, 1}}},
        {5, {{5, 29, 0, 0, -1}, {5, 6, 2, 0, 1}}},
        {6, {{5, 29, 0, 0, -1}, {5, 6, 2, 0, 1}}},
        {0, {}},
        {7, {}},
        {65535, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.number));
        const kelm::RCPtr<SetupItem> page = newPage(c.number);
        EXPECT_EQ(fixPageButtonEvents(*page), !c.expected.empty());
        EXPECT_EQ(eventsOf(*page), c.expected);
        // A second run finds everything in place, so it must report no change and add no further
        // events.
        EXPECT_FALSE(fixPageButtonEvents(*page));
        EXPECT_EQ(eventsOf(*page), c.expected);
    }
}

TEST_F(PageButtonEvents, MatchingEventsStayAndOnlyWhatDiffersIsWritten)
{
    const kelm::RCPtr<SetupItem> four = newPage(4);
    writeEvent(*four, 0, {5, 6, 0, 0, 1});
    EXPECT_FALSE(fixPageButtonEvents(*four));
    EXPECT_EQ(eventsOf(*four), (std::vector<EventValues>{{5, 6, 0, 0, 1}}));

    // Event 0 becomes a hold-page event and keeps its screen; event 1 is added; a third
    // event beyond them keeps its values.
    const kelm::RCPtr<SetupItem> five = newPage(5);
    // Key 7 becomes 5, type 6 becomes 29, and key type 1 and priority 3 become 0. Screen 9 stays,
    // since type 29 does not write that field.
    writeEvent(*five, 0, {7, 6, 1, 3, 9});
    EXPECT_TRUE(fixPageButtonEvents(*five));
    EXPECT_EQ(eventsOf(*five), (std::vector<EventValues>{{5, 29, 0, 0, 9}, {5, 6, 2, 0, 1}}));

    const kelm::RCPtr<SetupItem> six = newPage(6);
    writeEvent(*six, 0, {5, 29, 0, 0, -1});
    // Differs from the wanted event in the screen alone, 4 instead of 1.
    writeEvent(*six, 1, {5, 6, 2, 0, 4});
    writeEvent(*six, 2, {8, 1, 1, 1, 1});
    // Only the second event differs: the answer is still true.
    EXPECT_TRUE(fixPageButtonEvents(*six));
    EXPECT_EQ(eventsOf(*six), (std::vector<EventValues>{{5, 29, 0, 0, -1}, {5, 6, 2, 0, 1}, {8, 1, 1, 1, 1}}));
}

TEST_F(PageButtonEvents, SetKeypadEventGrowsTheGroupToTheIndex)
{
    const kelm::RCPtr<SetupItem> page = newPage(9);
    // After the page come key type, event type, screen and index. Here that is key type 2, event
    // type 29, screen 4 and index 2, so events 0 and 1 are created empty on the way.
    EXPECT_TRUE(setKeypadEvent(*page, 2, 29, 4, 2));
    const std::vector<EventValues> events = eventsOf(*page);
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0], (EventValues{-1, -1, -1, -1, -1}));
    // Event type 29 writes no screen.
    EXPECT_EQ(events[2], (EventValues{5, 29, 2, 0, -1}));
    EXPECT_FALSE(setKeypadEvent(*page, 2, 29, 4, 2));
    // Rewrites the same event as type 6, and now the screen 4 is stored.
    EXPECT_TRUE(setKeypadEvent(*page, 0, 6, 4, 2));
    EXPECT_EQ(eventsOf(*page)[2], (EventValues{5, 6, 0, 0, 4}));
}
