/*
 * Checks the pure rules behind the logic editor, without opening a window: which page shows, when
 * a rename counts, what the context menu enables and which rows the channel page has. Each test
 * feeds plain values such as kind bits, texts or a DisplayDefinition to one function and compares
 * the whole result struct. The channel kinds are written as raw bit words, which kind() turns into
 * flags.
 */
#include "editor/logic_editorrules.h"

#include "catalogue/setup_displaydefinition.h"

#include <gtest/gtest.h>

#include <memory>

using logic::EditorPage;
using logic::EditorView;

namespace {

ChannelFilterFlags kind(unsigned int bits)
{
    return ChannelFilterFlags::fromWord(bits);
}

} // namespace

TEST(LogicEditorRules, ViewFollowsTheKindFlagsOfALiveChannel)
{
    struct Case
    {
        const char* what;
        bool alive;
        unsigned int kind;
        EditorView expected;
    };
    // The expected values read shown, editable, page. 0x400 occurs in both "logic" and "scalar",
    // yet just the first gets a page, so that bit alone selects none. Adding 0x100 to 0x1000 turns
    // editable off and leaves the page as it was.
    const Case cases[] = {
        {"gone", false, 0x1000, {false, false, EditorPage::None}},
        {"logic", true, 0x1000 | 0x400, {true, true, EditorPage::Channel}},
        {"notification", true, 0x2000, {true, true, EditorPage::Notification}},
        // Both kind bits: the logic page wins.
        {"both", true, 0x3000, {true, true, EditorPage::Channel}},
        {"scalar shows its name, no page", true, 0x400 | 0x200, {true, true, EditorPage::None}},
        {"predefined logic is read-only", true, 0x1000 | 0x100, {true, false, EditorPage::Channel}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic::editorView(c.alive, kind(c.kind)), c.expected) << c.what;
    EXPECT_EQ(logic::editorView(nullptr), EditorView()) << "a null channel is a gone one";
}

TEST(LogicEditorRules, RenameOnlyForAnExactlyDifferentTextOfALiveChannelOutsideAnUpdate)
{
    struct Case
    {
        bool alive;
        bool updating;
        const wchar_t* text;
        bool expected;
    };
    // The current name is "L1" in each case. The comparison is exact: "l1" differs by case and "L1
    // " by a trailing blank, so both rename, and so does the empty text. An update in progress or
    // a gone channel blocks even a different text.
    const Case cases[] = {
        {true, false, L"L2", true},   {true, false, L"L1", false}, {true, false, L"l1", true},
        {true, false, L"L1 ", true},  {true, true, L"L2", false},  {false, false, L"L2", false},
        {true, false, L"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logic::shouldRename(c.alive, c.updating, kelm::String(L"L1"), kelm::String(c.text)), c.expected)
            << kelm::String(c.text).ToStdString() << " alive " << c.alive << " updating " << c.updating;
}

TEST(LogicEditorRules, ContextMenuCopiesALiveChannelAndPastesXmlTextIntoAnEditableOne)
{
    const EditorView editable = logic::editorView(true, kind(0x1000));
    // 0x1100 is the editable kind 0x1000 plus the predefined bit 0x100, so copy stays enabled
    // while paste does not.
    const EditorView locked = logic::editorView(true, kind(0x1100));
    const EditorView gone = logic::editorView(false, kind(0x1000));
    const std::optional<kelm::String> xml = kelm::String(L"<?xml version=\"1.0\"?><root/>");
    const std::optional<kelm::String> plain = kelm::String(L"just words <b>");
    const std::optional<kelm::String> broken = kelm::String(L"<x");
    // An empty text and a clipboard without text (nullopt) are separate inputs that must both
    // disable paste; the empty one has no first character to test.
    const std::optional<kelm::String> empty = kelm::String();

    EXPECT_EQ(logic::contextMenuEnabling(editable, xml), (logic::ContextMenuEnabling{true, true}));
    // The test is the first character only: "<x" enables paste, which refuses it later.
    EXPECT_EQ(logic::contextMenuEnabling(editable, broken), (logic::ContextMenuEnabling{true, true}));
    EXPECT_EQ(logic::contextMenuEnabling(editable, plain), (logic::ContextMenuEnabling{true, false}));
    EXPECT_EQ(logic::contextMenuEnabling(editable, empty), (logic::ContextMenuEnabling{true, false}));
    EXPECT_EQ(logic::contextMenuEnabling(editable, std::nullopt), (logic::ContextMenuEnabling{true, false}));
    EXPECT_EQ(logic::contextMenuEnabling(locked, xml), (logic::ContextMenuEnabling{true, false}));
    EXPECT_EQ(logic::contextMenuEnabling(gone, xml), (logic::ContextMenuEnabling{false, false}));
}

TEST(LogicEditorRules, ChannelPageRowsComeFromTheDisplayAndTheLockFromThePredefinedFlag)
{
    DisplayDefinition plain;
    DisplayDefinition latching;
    latching.hasLatchableAlarms = true;
    DisplayDefinition ledsWithoutAlarms;
    // LEDs that exist but have no alarm LEDs must count the same as no LEDs, so this display
    // expects the same view as the plain one.
    ledsWithoutAlarms.leds = std::make_shared<DisplayLEDs>();
    DisplayDefinition ledsWithAlarms;
    auto alarmLeds = std::make_shared<DisplayLEDs>();
    alarmLeds->has_alarm_leds = true;
    ledsWithAlarms.leds = alarmLeds;
    ledsWithAlarms.hasLatchableAlarms = true;

    using logic::ChannelPageView;
    // The three values follow hasLatchableAlarms, has_alarm_leds and the predefined bit, in that
    // order. A null display yields no rows, like a plain one.
    EXPECT_EQ(logic::channelPageView(nullptr, kind(0x1000)), (ChannelPageView{false, false, false}));
    EXPECT_EQ(logic::channelPageView(&plain, kind(0x1000)), (ChannelPageView{false, false, false}));
    EXPECT_EQ(logic::channelPageView(&latching, kind(0x1000)), (ChannelPageView{true, false, false}));
    EXPECT_EQ(logic::channelPageView(&ledsWithoutAlarms, kind(0x1000)), (ChannelPageView{false, false, false}));
    EXPECT_EQ(logic::channelPageView(&ledsWithAlarms, kind(0x1000)), (ChannelPageView{true, true, false}));
    // Same display as the case before; 0x100 changes the third value and leaves the rows alone.
    EXPECT_EQ(logic::channelPageView(&ledsWithAlarms, kind(0x1100)), (ChannelPageView{true, true, true}));
    EXPECT_EQ(logic::channelPageView(&plain, std::nullopt), (ChannelPageView{false, false, false}))
        << "without a resolved channel nothing is locked";
}
