// What a script's Click and Keyboard calls ask for, read from their options once so that a
// deferred call runs later with the same values, and the steps each request turns into.
#pragma once

#include "options/automation_fileoptions.h"

#include "data/kelm_variant.h"
#include "system/kelm_automationvalue.h"

#include <wx/accel.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace automation {

// A deferred request may outlive its window; the weak reference turns that into null.
struct ClickRequest
{
    FileOptions fileOptions = defaultCallFileOptions;
    bool moveOnly = false;
    bool doubleClick = false;
    // Empty when not given: a click (down and up); else only the down (true) or the up (false).
    kelm::Variant press;
    // The toolkit's mouse button numbers: 1 left, 2 middle, 3 right.
    std::int32_t button = 1;
    bool alwaysSimulate = false;
    wxWeakRef<wxWindow> target;
    // In the target's client coordinates.
    std::int32_t x = 1;
    std::int32_t y = 1;
};

struct KeyboardRequest
{
    FileOptions fileOptions = defaultCallFileOptions;
    wxWeakRef<wxWindow> target;
    // Empty when not given; text is an accelerator text, anything else a key code.
    kelm::Variant key;
    // Empty when not given: the keys go down and up; true only down, false only up.
    kelm::Variant pressed;
    // The parsed key text; meaningful only when key holds text.
    wxAcceleratorEntry accelerator;
    kelm::Variant text;
    kelm::Variant select;
};

// "move_only", "double", "press", "button", "always_simulate", "x" and "y" with the call's
// file options, for that target.
ClickRequest readClickRequest(const kelm::VARIANT& options, wxWindow* target);

// "key", "pressed", "text" and "select" with the call's file options, for that target. A key
// text that does not parse as an accelerator gives nothing: the call is refused before any
// key is sent.
std::optional<KeyboardRequest> readKeyboardRequest(const kelm::VARIANT& options, wxWindow* target);

// A plain click on one of the toolkit's own buttons runs its command directly, which needs no
// real input and so works without a pointer or a focused display.
bool clicksButtonDirectly(const ClickRequest& request);
// The click's point on the screen; the target must still exist.
wxPoint clickScreenPoint(const ClickRequest& request);
// The command event a real click on the button would send, carrying the button's own id.
void runButtonCommand(wxWindow& button);

inline constexpr int altKeyCode = WXK_ALT;
inline constexpr int controlKeyCode = WXK_CONTROL;
inline constexpr int shiftKeyCode = WXK_SHIFT;

struct KeyStep
{
    int keyCode = 0;
    bool down = true;

    friend bool operator==(const KeyStep&, const KeyStep&) = default;
};

// The keys a request sends, modifiers first (Alt, Ctrl, Shift, each once) then the key; empty
// without a key.
std::vector<int> keyList(const KeyboardRequest& request);
// The list pressed in order and released in reverse; every step goes without modifier
// flags, the modifiers being keys of their own.
std::vector<KeyStep> keySteps(const KeyboardRequest& request);

} // namespace automation
