/*
 * Turns an action's label and accelerator into the texts shown on menus and tools. Everything up
 * to the first tab is the visible label; what follows it is parsed as a key and never copied to
 * the output, which writes the accelerator's text afresh.
 */
#include "gui/commands/kelm_gui_actionlabels.h"

#include <algorithm>

namespace kelm::gui::wx {

// dropNext flips at each "&", so a doubled one leaves a single character: "Save && &Exit" drops
// the first, keeps the second, drops the third and gives "Save & Exit".
String plainLabelText(const String& label)
{
    String plain;
    bool dropNext = true;
    for (const wxUniChar c : label.BeforeFirst(L'\t')) {
        if (c == L'&') {
            const bool drop = dropNext;
            dropNext = !dropNext;
            if (drop)
                continue;
        }
        static_cast<wxString&>(plain) += c;
    }
    return plain;
}

bool isAcceleratorKeyWritable(int code)
{
    switch (code) {
    case WXK_BACK:
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_ESCAPE:
    case WXK_SPACE:
    case WXK_DELETE:
        return true;
    // Codes of the named range that name no key the toolkit writes: mouse buttons, lone
    // modifiers and the slot left free after the menu key.
    case WXK_START:
    case WXK_LBUTTON:
    case WXK_RBUTTON:
    case WXK_MBUTTON:
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_WINDOWS_MENU + 1:
        return false;
    default:
        // The first range is the printable ASCII characters from "!" to "~"; space and delete were
        // accepted above.
        return (code > WXK_SPACE && code < WXK_DELETE) || (code >= WXK_START && code <= WXK_SPECIAL20);
    }
}

std::optional<wxAcceleratorEntry> labelAccelerator(const String& label)
{
    const std::size_t tab = label.find(L'\t');
    if (tab == String::npos)
        return std::nullopt;
    const wxString keys = label.substr(tab + 1);
    // Control characters (a NUL above all) trip the toolkit's parser.
    if (std::any_of(keys.begin(), keys.end(), [](wxUniChar c) { return c < 32U; }))
        return std::nullopt;
    wxAcceleratorEntry parsed;
    if (!parsed.FromString(keys) || !isAcceleratorKeyWritable(parsed.GetKeyCode()))
        return std::nullopt;
    return parsed;
}

String acceleratorText(const wxAcceleratorEntry& accelerator)
{
    if (accelerator.GetKeyCode() == 0)
        return {};
    return accelerator.ToString();
}

String toolLabelText(const String& plainLabel, const String& acceleratorText)
{
    if (plainLabel.empty() || acceleratorText.empty())
        return plainLabel;
    return plainLabel + L" (" + acceleratorText + L")";
}

String toolTipText(const String& toolTip, const String& toolLabel)
{
    return toolTip.empty() ? toolLabel : toolTip;
}

// The label's own key text gives way to the accelerator: "&Open\tCtrl+O" with Ctrl+P becomes
// "&Open\tCtrl+P", and "&Open" without one. The "&" stays for the menu's mnemonic.
String menuItemText(const String& label, const wxAcceleratorEntry& accelerator)
{
    String text = label.BeforeFirst(L'\t');
    const String keys = acceleratorText(accelerator);
    if (!keys.empty())
        text += L"\t" + keys;
    return text;
}

} // namespace kelm::gui::wx
