// Keys that a focused window keeps for itself: an accelerator of the same key is left unhandled
// while such a window has the focus, so that GTK hands the key on to it.
//
// Also the plain key decisions behind it: which keys are text entry, and sets of key
// combinations a control keeps besides those.
#pragma once

#include <initializer_list>
#include <set>

class wxKeyEvent;

namespace kelm::gui::wx {

// Modifier bits of a key combination (the same values as wxMOD_ALT, wxMOD_CONTROL and
// wxMOD_SHIFT).
enum KeyModifier : int
{
    KeyAlt = 1,
    KeyControl = 2,
    KeyShift = 4,
    KeyMeta = 8
};

struct KeyCombo
{
    int keyCode = 0;
    int modifiers = 0;

    // By modifiers, then key code.
    friend bool operator<(const KeyCombo& left, const KeyCombo& right) noexcept
    {
        return left.modifiers != right.modifiers ? left.modifiers < right.modifiers : left.keyCode < right.keyCode;
    }
    friend bool operator==(const KeyCombo& left, const KeyCombo& right) noexcept
    {
        return left.keyCode == right.keyCode && left.modifiers == right.modifiers;
    }
};

// A key press without a window: the wx key code, the modifier bits and the character the
// keyboard layout makes of it (0 for none).
struct KeyRecord
{
    int keyCode = 0;
    int modifiers = 0;
    wchar_t character = 0;
};

KeyRecord keyRecordOf(const wxKeyEvent& key);

// Home, End, Insert and Delete without modifiers, and a key giving one printable character
// without Control and Alt. Never Tab, Enter or an arrow key.
bool isTextEntryKey(const KeyRecord& key);

class KeyFilter
{
public:
    KeyFilter() = default;
    KeyFilter(std::initializer_list<KeyCombo> combos) : m_combos(combos) {}

    void add(const KeyCombo& combo) { m_combos.insert(combo); }
    bool contains(const KeyCombo& combo) const { return m_combos.count(combo) != 0; }

    // A text-entry key, or a listed combination (Alt, Control and Shift only).
    bool keeps(const KeyRecord& key) const;
    bool keeps(const wxKeyEvent& key) const;

private:
    std::set<KeyCombo> m_combos;
};

class KeptKeys
{
public:
    virtual ~KeptKeys() = default;
    // True when the window wants the key itself rather than as a command.
    virtual bool keepsKey(const wxKeyEvent& key) const = 0;

protected:
    KeptKeys() = default;
    KeptKeys(const KeptKeys&) = default;
    KeptKeys& operator=(const KeptKeys&) = default;
};

} // namespace kelm::gui::wx
