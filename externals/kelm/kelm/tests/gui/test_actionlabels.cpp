#include "gui/commands/kelm_gui_actionlabels.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kelm::gui::wx;

namespace {

wxAcceleratorEntry keys(int flags, int keyCode)
{
    return wxAcceleratorEntry(flags, keyCode, 1);
}

TEST(ActionLabels, TextsFromLabelAndAccelerator)
{
    const struct
    {
        const wchar_t* label;
        wxAcceleratorEntry accelerator;
        const wchar_t* plain;
        const wchar_t* menu;
        const wchar_t* tool;
    } cases[] = {
        {L"&Save && Exit\tCtrl+S", keys(wxACCEL_CTRL, 'S'), L"Save & Exit", L"&Save && Exit\tCtrl+S", L"Save & Exit (Ctrl+S)"},
        {L"&Open", keys(wxACCEL_CTRL, 'O'), L"Open", L"&Open\tCtrl+O", L"Open (Ctrl+O)"},
        {L"&Open", wxAcceleratorEntry(), L"Open", L"&Open", L"Open"},
        // The menu shows the current accelerator, not the one the label was written with.
        {L"&Copy\tCtrl-C", keys(wxACCEL_CTRL | wxACCEL_SHIFT, 'X'), L"Copy", L"&Copy\tCtrl+Shift+X", L"Copy (Ctrl+Shift+X)"},
        {L"&Copy\tCtrl-C", wxAcceleratorEntry(), L"Copy", L"&Copy", L"Copy"},
        // "&" pairs: the first, third, ... go.
        {L"Trailing&", wxAcceleratorEntry(), L"Trailing", L"Trailing&", L"Trailing"},
        {L"&&&", wxAcceleratorEntry(), L"&", L"&&&", L"&"},
        {L"a&&b&c", wxAcceleratorEntry(), L"a&bc", L"a&&b&c", L"a&bc"},
        // Only the text before the first tab is a label.
        {L"a\tb\tc", keys(0, WXK_F2), L"a", L"a\tF2", L"a (F2)"},
        // No label: the tool shows no accelerator on its own.
        {L"\tCtrl+S", keys(wxACCEL_CTRL, 'S'), L"", L"\tCtrl+S", L""},
        {L"", wxAcceleratorEntry(), L"", L"", L""},
    };
    for (const auto& c : cases) {
        const kelm::String plain = plainLabelText(c.label);
        EXPECT_EQ(plain, c.plain) << c.label;
        EXPECT_EQ(menuItemText(c.label, c.accelerator), c.menu) << c.label;
        EXPECT_EQ(toolLabelText(plain, acceleratorText(c.accelerator)), c.tool) << c.label;
    }
}

TEST(ActionLabels, AnExplicitToolTipWinsOverTheToolLabel)
{
    EXPECT_EQ(toolTipText(L"", L"Open (Ctrl+O)"), L"Open (Ctrl+O)");
    EXPECT_EQ(toolTipText(L"Opens a setup", L"Open (Ctrl+O)"), L"Opens a setup");
    EXPECT_EQ(toolTipText(L"", L""), L"");
}

TEST(ActionLabels, TheAcceleratorAfterTheTabWhenItParsesToAWritableKey)
{
    const struct
    {
        kelm::String label;
        int flags;     // -1: no accelerator
        int keyCode;
    } cases[] = {
        {L"&Copy\tCtrl-C", wxACCEL_CTRL, 'C'},
        {L"&Save\tCtrl+Shift+S", wxACCEL_CTRL | wxACCEL_SHIFT, 'S'},
        {L"\tShift+Alt+F12", wxACCEL_SHIFT | wxACCEL_ALT, WXK_F12},
        {L"Del\tDelete", 0, WXK_DELETE},
        {L"No tab", -1, 0},
        {L"Trailing&", -1, 0},
        {L"Broken\t", -1, 0},
        {L"&Copy\tCtrl+NoSuchKey", -1, 0},
        // Parsed by the toolkit, but it could not write the key back.
        {L"Umlaut\tCtrl+\u00d6", -1, 0},
        // Control characters, a NUL among them, are refused before the toolkit's parser.
        {L"Control\t\x01", -1, 0},
        {kelm::String(L"Nul\t\0", 5), -1, 0},
        {kelm::String(L"Nul\tCtrl+S\0", 11), -1, 0},
    };
    for (const auto& c : cases) {
        const std::optional<wxAcceleratorEntry> parsed = labelAccelerator(c.label);
        ASSERT_EQ(parsed.has_value(), c.flags != -1) << c.label;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->GetFlags(), c.flags) << c.label;
        EXPECT_EQ(parsed->GetKeyCode(), c.keyCode) << c.label;
    }
}

TEST(ActionLabels, WritableKeys)
{
    const struct
    {
        int code;
        bool writable;
    } cases[] = {
        {'A', true},          {'z', true},          {'!', true},           {'~', true},
        {WXK_SPACE, true},    {WXK_DELETE, true},   {WXK_BACK, true},      {WXK_TAB, true},
        {WXK_RETURN, true},   {WXK_ESCAPE, true},   {WXK_CANCEL, true},    {WXK_F1, true},
        {WXK_SPECIAL20, true}, {0, false},          {1, false},            {WXK_DELETE + 1, false},
        {0xd6, false},        {WXK_START - 1, false}, {WXK_SPECIAL20 + 1, false},
        // Named-range codes the toolkit has no name for.
        {WXK_START, false},   {WXK_LBUTTON, false}, {WXK_MBUTTON, false},  {WXK_SHIFT, false},
        {WXK_WINDOWS_MENU + 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAcceleratorKeyWritable(c.code), c.writable) << c.code;
}

TEST(ActionLabels, AcceleratorTextIsEmptyOnlyWithoutAKey)
{
    EXPECT_EQ(acceleratorText(wxAcceleratorEntry()), L"");
    EXPECT_EQ(acceleratorText(keys(wxACCEL_CTRL, 'O')), L"Ctrl+O");
    EXPECT_EQ(acceleratorText(keys(0, WXK_F5)), L"F5");
}

// Every key the labels take writes a text that parses back to the same keys, so the menu, the
// tool label and a label written from them all name the same accelerator.
TEST(ActionLabels, EveryWritableKeyWritesATextThatParsesBack)
{
    int writable = 0;
    for (int code = 1; code <= WXK_LAUNCH_APP2 + 8; ++code) {
        if (!isAcceleratorKeyWritable(code))
            continue;
        ++writable;
        for (const int flags : {int{wxACCEL_CTRL}, wxACCEL_CTRL | wxACCEL_SHIFT, int{wxACCEL_ALT}}) {
            const kelm::String text = acceleratorText(keys(flags, code));
            EXPECT_FALSE(text.empty()) << code;
            const std::optional<wxAcceleratorEntry> parsed = labelAccelerator(L"Item\t" + text);
            EXPECT_TRUE(parsed.has_value()) << code << " " << text;
            if (!parsed)
                continue;
            EXPECT_EQ(parsed->GetFlags(), flags) << code << " " << text;
            EXPECT_EQ(parsed->GetKeyCode(), code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code) << code << " " << text;
        }
    }
    EXPECT_GT(writable, 150);
}

} // namespace
