/*
 * Runs a table of key records through isTextEntryKey and through one KeyFilter, then checks how
 * KeyCombo values sort and how the filter looks them up. In the table the filter keeps what
 * isTextEntryKey accepts, plus the two combinations it was built with. A record passes for either
 * reason, so each row states both results.
 */
#include "gui/commands/kelm_gui_wx_keyfilter.h"

#include <wx/defs.h>

#include <gtest/gtest.h>

using kelm::gui::wx::isTextEntryKey;
using kelm::gui::wx::KeyAlt;
using kelm::gui::wx::KeyCombo;
using kelm::gui::wx::KeyControl;
using kelm::gui::wx::KeyFilter;
using kelm::gui::wx::KeyRecord;
using kelm::gui::wx::KeyShift;

namespace {

struct KeyCase
{
    const char* name;
    KeyRecord key;
    bool textEntry;
    bool keptByFilter;     // by a filter listing Ctrl+C and Ctrl+Shift+Z
};

TEST(KeyFilterTest, TextEntryKeysAndListedCombinations)
{
    // A listed combination matches its exact modifiers: with these two entries Ctrl+Z and
    // Ctrl+Alt+C are both dropped.
    const KeyFilter filter{{'C', KeyControl}, {'Z', KeyControl | KeyShift}};
    // Each record is key code, modifiers, character. A character alone does not make text entry:
    // Tab, Enter and Escape carry one and are still refused. Shift is accepted with a letter but
    // not with Home.
    const KeyCase cases[] = {
        {"letter", {'A', 0, L'a'}, true, true},
        {"shifted letter", {'A', KeyShift, L'A'}, true, true},
        {"space", {WXK_SPACE, 0, L' '}, true, true},
        {"non-ASCII character", {0, 0, L'\u00e9'}, true, true},
        {"Home", {WXK_HOME, 0, 0}, true, true},
        {"End", {WXK_END, 0, 0}, true, true},
        {"Insert", {WXK_INSERT, 0, 0}, true, true},
        {"Delete", {WXK_DELETE, 0, 0}, true, true},
        {"Shift+Home", {WXK_HOME, KeyShift, 0}, false, false},
        {"Ctrl+Delete", {WXK_DELETE, KeyControl, 0}, false, false},
        {"Tab", {WXK_TAB, 0, L'\t'}, false, false},
        {"Enter", {WXK_RETURN, 0, L'\r'}, false, false},
        {"keypad Enter", {WXK_NUMPAD_ENTER, 0, L'\r'}, false, false},
        {"Left", {WXK_LEFT, 0, 0}, false, false},
        {"Up", {WXK_UP, 0, 0}, false, false},
        {"Escape", {WXK_ESCAPE, 0, 27}, false, false},
        {"F2", {WXK_F2, 0, 0}, false, false},
        {"Alt+letter", {'F', KeyAlt, L'f'}, false, false},
        {"Ctrl+letter unlisted", {'S', KeyControl, L's'}, false, false},
        {"Ctrl+C listed", {'C', KeyControl, L'c'}, false, true},
        {"Ctrl+Shift+Z listed", {'Z', KeyControl | KeyShift, L'Z'}, false, true},
        {"Ctrl+Z needs the Shift too", {'Z', KeyControl, L'z'}, false, false},
        {"Ctrl+Alt+C is another combination", {'C', KeyControl | KeyAlt, L'c'}, false, false},
    };
    for (const KeyCase& c : cases) {
        // The checks print bare booleans, so the trace names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isTextEntryKey(c.key), c.textEntry);
        EXPECT_EQ(filter.keeps(c.key), c.keptByFilter);
    }
}

TEST(KeyFilterTest, CombinationsOrderByModifiersThenKey)
{
    // Modifiers outrank the key: 'Z' without any sorts before 'A' with Alt.
    EXPECT_LT((KeyCombo{'Z', 0}), (KeyCombo{'A', KeyAlt}));
    EXPECT_LT((KeyCombo{'A', KeyControl}), (KeyCombo{'B', KeyControl}));
    EXPECT_FALSE((KeyCombo{'A', KeyControl}) < (KeyCombo{'A', KeyControl}));
    KeyFilter filter;
    filter.add({'A', KeyControl});
    // Adding a combination twice must leave it findable.
    filter.add({'A', KeyControl});
    EXPECT_TRUE(filter.contains({'A', KeyControl}));
    EXPECT_FALSE(filter.contains({'A', KeyShift}));
}

} // namespace
