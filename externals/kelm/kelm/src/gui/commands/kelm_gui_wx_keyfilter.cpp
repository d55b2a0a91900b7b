/*
 * Decides whether a focused control keeps a key press for itself. A wxKeyEvent is first reduced to
 * a KeyRecord, so the rules work on plain values; KeyFilter then adds its own listed combinations
 * to the general text-entry rule.
 */
#include "gui/commands/kelm_gui_wx_keyfilter.h"

#include <wx/defs.h>
#include <wx/event.h>

namespace kelm::gui::wx {

namespace {

constexpr int ComboModifiers = KeyAlt | KeyControl | KeyShift;

bool isPrintable(wchar_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
}

} // namespace

KeyRecord keyRecordOf(const wxKeyEvent& key)
{
    const wxChar unicode = key.GetUnicodeKey();
    return {key.GetKeyCode(), key.GetModifiers(), unicode == WXK_NONE ? wchar_t(0) : wchar_t(unicode)};
}

bool isTextEntryKey(const KeyRecord& key)
{
    switch (key.keyCode) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
        return false;
    case WXK_HOME:
    case WXK_END:
    case WXK_INSERT:
    case WXK_DELETE:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END:
    case WXK_NUMPAD_INSERT:
    case WXK_NUMPAD_DELETE:
        // With any modifier, as in Shift+Insert, these count as commands unless a filter lists the
        // combination.
        return key.modifiers == 0;
    default:
        break;
    }
    if ((key.modifiers & (KeyAlt | KeyControl)) != 0)
        return false;
    return isPrintable(key.character);
}

bool KeyFilter::keeps(const KeyRecord& key) const
{
    // Meta is masked off before the lookup: Control+Meta gives 2 | 8 = 10, which becomes 2 and
    // matches an entry listed with Control alone.
    return isTextEntryKey(key) || contains({key.keyCode, key.modifiers & ComboModifiers});
}

bool KeyFilter::keeps(const wxKeyEvent& key) const
{
    return keeps(keyRecordOf(key));
}

} // namespace kelm::gui::wx
