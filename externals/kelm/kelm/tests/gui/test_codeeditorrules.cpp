// The code editor's window-free decisions: kept keys, palettes, the completion anchor and
// insertion, the call tip's colours.
#include "gui/code/kelm_gui_codeeditorrules.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/defs.h>

#include <gtest/gtest.h>

#include <set>

using namespace kelm::gui::wx;

namespace {

// Reads the colour as it is at this moment; after a change of the palette it has to be called
// again.
wxColour valueOf(const SmartColour& colour)
{
    const Rgba c = colour.colour();
    return wxColour(c.red, c.green, c.blue, c.alpha);
}

} // namespace

TEST(CodeEditorRules, KeepsItsCombinationsAndTextEntryKeysOnly)
{
    // A set drops duplicates, so a size equal to the constant shows that no combination is listed
    // twice.
    const std::set<KeyCombo> distinct(codeEditorKeptKeys().begin(), codeEditorKeptKeys().end());
    EXPECT_EQ(distinct.size(), CodeEditorKeptKeyCount);

    const KeyFilter filter = codeEditorKeyFilter();
    // Modifiers have to match exactly: Ctrl+C is kept, Ctrl+Shift+C is not. A key without Ctrl or
    // Alt is kept if it enters or edits text, like "a", Home or Delete. Tab and Return bring a
    // character too, but a control character, and are left to the frame.
    const struct
    {
        int key;
        int modifiers;
        wchar_t character;
        bool kept;
    } cases[] = {
        {'C', KeyControl, 0, true},
        {'X', KeyControl, 0, true},
        {'V', KeyControl, 0, true},
        {'D', KeyControl, 0, true},
        {'A', KeyControl, 0, false},   // select all is the frame's
        {'C', KeyControl | KeyShift, 0, false},
        {WXK_UP, KeyControl, 0, true},
        {WXK_UP, 0, 0, false},
        {WXK_LEFT, KeyControl | KeyShift, 0, true},
        {WXK_UP, KeyControl | KeyShift, 0, false},
        {WXK_NUMPAD_ADD, KeyControl, 0, true},
        {'+', KeyControl, 0, false},   // only the keypad's
        {WXK_NUMPAD_DIVIDE, KeyControl, 0, true},
        {WXK_F3, KeyControl | KeyShift, 0, true},
        {WXK_F3, 0, 0, false},
        {WXK_HOME, KeyAlt, 0, true},
        {WXK_END, KeyAlt | KeyShift, 0, true},
        {WXK_END, KeyControl | KeyAlt | KeyShift, 0, true},
        {WXK_END, KeyControl | KeyShift, 0, false},
        {WXK_HOME, 0, 0, true},   // text entry
        {WXK_DELETE, 0, 0, true},
        {WXK_DELETE, KeyControl, 0, false},
        {'a', 0, L'a', true},
        {'A', KeyShift, L'A', true},
        {'a', KeyAlt, L'a', false},
        {WXK_TAB, 0, L'\t', false},
        {WXK_RETURN, 0, L'\r', false},
        {WXK_F5, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter.keeps(KeyRecord{c.key, c.modifiers, c.character}), c.kept)
            << c.key << " modifiers " << c.modifiers;
}

// Fills both sets from their texts and checks the two kinds of entry apart: fixed colours against
// numbers, system entries against whatever the desktop gives at the time of the test.
TEST(CodeEditorRules, PalettesHoldTheirColoursAndSystemEntriesFollowTheSystem)
{
    CodeEditorPalette light;
    CodeEditorPalette dark;
    fillCodeEditorPalette(light, lightCodeEditorPaletteTexts());
    fillCodeEditorPalette(dark, darkCodeEditorPaletteTexts());

    const struct
    {
        std::size_t index;
        wxColour light;
        wxColour dark;
    } fixed[] = {
        {3, wxColour(30, 144, 255), wxColour(102, 205, 170)},   // DodgerBlue, MediumAquamarine
        {4, wxColour(0, 128, 0), wxColour(0xD6, 0x9D, 0x85)},
        {7, wxColour(255, 0, 0), wxColour(0xF1, 0x4C, 0x4C)},
        {8, wxColour(112, 128, 144), wxColour(255, 215, 0)},     // SlateGray, Gold
        {12, wxColour(255, 165, 0), wxColour(0x8C, 0xDC, 0xFE)},
        {13, wxColour(255, 0, 0), wxColour(0xF1, 0x4C, 0x4C)},
        {15, wxColour(128, 128, 128), wxColour(128, 128, 128)},
        {16, wxColour(0x77, 0x77, 0x77), wxColour(0x99, 0x99, 0x99)},
    };
    for (const auto& c : fixed) {
        EXPECT_EQ(valueOf(light[c.index]), c.light) << c.index;
        EXPECT_EQ(valueOf(dark[c.index]), c.dark) << c.index;
    }
    // Pairs a palette entry with the index of the system colour it follows; for these three the
    // light and the dark set agree.
    const struct
    {
        std::size_t index;
        int system;
    } system[] = {{0, 5}, {1, 15}, {2, 8}};
    for (const auto& c : system) {
        EXPECT_EQ(valueOf(light[c.index]), systemColour(c.system)) << c.index;
        EXPECT_EQ(valueOf(dark[c.index]), systemColour(c.system)) << c.index;
    }
    // Entry 14: a named grey in the light set, the system's button face in the dark one.
    EXPECT_EQ(valueOf(light[14]), wxColour(169, 169, 169));
    EXPECT_EQ(valueOf(dark[14]), systemColour(15));
}

TEST(CodeEditorRules, UnknownTextLeavesTheEntryBlack)
{
    // A copy of the light texts, so the spoiled entries stay inside this test.
    CodeEditorPaletteTexts texts = lightCodeEditorPaletteTexts();
    texts[5] = L"NoSuchColour";
    texts[6] = L"#12345";   // too short
    CodeEditorPalette palette;
    // A text that names no colour doesn't stop the filling: entry 5 comes out black, and entry 4
    // still has its green of 0, 128, 0.
    fillCodeEditorPalette(palette, texts);
    EXPECT_EQ(valueOf(palette[5]), wxColour(0, 0, 0));
    EXPECT_EQ(valueOf(palette[4]), wxColour(0, 128, 0));
}

// Following is a link and not a copy. After entry 3 of the light palette is set to 1, 2, 3, the
// current palette gives the same value without being filled or followed again.
TEST(CodeEditorRules, CurrentPaletteFollowsLaterChangesOfTheFollowedOne)
{
    CodeEditorPalette light;
    CodeEditorPalette current;
    fillCodeEditorPalette(light, lightCodeEditorPaletteTexts());
    followCodeEditorPalette(current, light);
    for (std::size_t i = 0; i < CodeEditorPaletteSize; ++i)
        EXPECT_EQ(valueOf(current[i]), valueOf(light[i])) << i;
    light[3].setFixedColour(Rgba{1, 2, 3, 255});
    EXPECT_EQ(valueOf(current[3]), wxColour(1, 2, 3));
}

// wxRect counts its last pixel as inside, so a span of 16 needs a width of 17. For the point 300,
// 120 and a line height of 18 the rectangle runs from 300 to 316 and from 120 to 138: 316, 138 is
// inside, 317, 120 is not. The negative x shows that nothing is clamped to the screen.
TEST(CodeEditorRules, CompletionAnchorHasBothCornersInside)
{
    const struct
    {
        wxPoint at;
        int lineHeight;
    } cases[] = {{{0, 0}, 15}, {{300, 120}, 18}, {{-40, 7}, 1}};
    for (const auto& c : cases) {
        const wxRect rect = completionAnchorRect(c.at, c.lineHeight);
        EXPECT_EQ(rect.GetTopLeft(), c.at);
        EXPECT_EQ(rect.GetWidth(), 17);
        EXPECT_EQ(rect.GetHeight(), c.lineHeight + 1);
        EXPECT_TRUE(rect.Contains(wxPoint(c.at.x + 16, c.at.y + c.lineHeight)));
        EXPECT_FALSE(rect.Contains(wxPoint(c.at.x + 17, c.at.y)));
    }
}

TEST(CodeEditorRules, CompletionReplacesOnlyTheTypedText)
{
    const struct
    {
        int start;
        int caret;
        int length;
        // The start and end of the replaced range, then the caret afterwards, which is the start
        // plus the length of the inserted text: 10 + 5 = 15. The end is the caret or the start,
        // whichever is larger, so the range can't run backwards when the caret is at 7.
        CompletionInsertion want;
    } cases[] = {
        {10, 13, 5, {10, 13, 15}},   // "abc" typed, replaced
        {10, 10, 5, {10, 10, 15}},   // nothing typed: inserted
        {10, 7, 5, {10, 10, 15}},    // caret before the start: inserted at the start
        {0, 4, 0, {0, 4, 0}},        // an empty choice removes the typed text
    };
    for (const auto& c : cases)
        EXPECT_EQ(completionInsertion(c.start, c.caret, c.length), c.want) << c.start << " " << c.caret;
}

// These colours are fixed numbers for each theme and don't follow the system, so they can be
// compared directly.
TEST(CodeEditorRules, CallTipColoursByTheme)
{
    const CallTipColours light = callTipColours(false);
    EXPECT_EQ(light.frame, wxColour(100, 100, 100));
    EXPECT_EQ(light.tip, wxColour(255, 255, 225));
    EXPECT_EQ(light.text, wxColour(0, 0, 0));
    const CallTipColours dark = callTipColours(true);
    EXPECT_EQ(dark.frame, wxColour(77, 77, 80));
    EXPECT_EQ(dark.tip, wxColour(66, 66, 69));
    EXPECT_EQ(dark.text, wxColour(241, 241, 241));
}
