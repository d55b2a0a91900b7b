/*
 * Turns the options of a click or keyboard call into a request, and a request into a screen point,
 * a direct button command or a list of key steps. The read functions take every value up front and
 * the others work from the request alone, without going back to the script's object. keySteps
 * builds on keyList, which relies on the accelerator that readKeyboardRequest parsed.
 */
#include "windowcontrol/automationserver_inputrequests.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "system/kelm_dispatch.h"

#include <wx/event.h>

namespace automation {

namespace {

// Only the empty kind counts as not given; false and 0 are values, so a press of false asks for
// the up alone and not for a whole click.
bool given(const kelm::Variant& value)
{
    return value.kind() != kelm::VariantKind::Empty;
}

std::int32_t readIntOption(const wchar_t* name, kelm::IDispatch* object, std::int32_t fallback)
{
    const kelm::Variant value = kelm::readOption(name, object);
    return given(value) ? value.toInt32() : fallback;
}

} // namespace

ClickRequest readClickRequest(const kelm::VARIANT& options, wxWindow* target)
{
    kelm::IDispatch* const object = kelm::optionsObject(options);
    ClickRequest request;
    request.fileOptions = readFileOptions(options);
    request.moveOnly = kelm::readBoolOption(L"move_only", object, false);
    request.doubleClick = kelm::readBoolOption(L"double", object, false);
    request.press = kelm::readOption(L"press", object);
    request.button = readIntOption(L"button", object, 1);
    request.alwaysSimulate = kelm::readBoolOption(L"always_simulate", object, false);
    request.target = target;
    request.x = readIntOption(L"x", object, 1);
    request.y = readIntOption(L"y", object, 1);
    return request;
}

std::optional<KeyboardRequest> readKeyboardRequest(const kelm::VARIANT& options, wxWindow* target)
{
    kelm::IDispatch* const object = kelm::optionsObject(options);
    KeyboardRequest request;
    request.fileOptions = readFileOptions(options);
    request.target = target;
    request.key = kelm::readOption(L"key", object);
    // A key that is not text skips the parse and leaves the accelerator as constructed, which is
    // why keyList tests for text again before using it.
    if (request.key.isText() && !request.accelerator.FromString(request.key.toString()))
        return std::nullopt;
    request.pressed = kelm::readOption(L"pressed", object);
    request.text = kelm::readOption(L"text", object);
    request.select = kelm::readOption(L"select", object);
    return request;
}

bool clicksButtonDirectly(const ClickRequest& request)
{
    // One option off its default is enough to rule out the direct way, but x and y are not looked
    // at: a click at 50, 50 still runs the command. A target destroyed meanwhile is null, fails
    // the cast and gives false.
    return !request.moveOnly && !request.doubleClick && !given(request.press) && request.button == 1 &&
           !request.alwaysSimulate && dynamic_cast<kelm::gui::wx::Button*>(request.target.get()) != nullptr;
}

wxPoint clickScreenPoint(const ClickRequest& request)
{
    return request.target->ClientToScreen(wxPoint(request.x, request.y));
}

void runButtonCommand(wxWindow& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    // The handlers run before this returns, so the button may be gone afterwards if one of them
    // destroys it.
    button.ProcessWindowEvent(event);
}

std::vector<int> keyList(const KeyboardRequest& request)
{
    std::vector<int> keys;
    if (!given(request.key))
        return keys;
    if (!request.key.isText()) {
        keys.push_back(request.key.toInt32());
        return keys;
    }
    // "Ctrl+Shift+A" becomes the control code, the shift code and then 65, the code of A.
    const int flags = request.accelerator.GetFlags();
    if ((flags & wxACCEL_ALT) != 0)
        keys.push_back(altKeyCode);
    if ((flags & wxACCEL_CTRL) != 0)
        keys.push_back(controlKeyCode);
    if ((flags & wxACCEL_SHIFT) != 0)
        keys.push_back(shiftKeyCode);
    keys.push_back(request.accelerator.GetKeyCode());
    return keys;
}

std::vector<KeyStep> keySteps(const KeyboardRequest& request)
{
    const std::vector<int> keys = keyList(request);
    // Without "pressed" both flags are true; with it exactly one is, so keys sent with true stay
    // down until a later request with false releases them.
    const bool down = !given(request.pressed) || request.pressed.toBool();
    const bool up = !given(request.pressed) || !request.pressed.toBool();
    std::vector<KeyStep> steps;
    if (down) {
        for (const int key : keys)
            steps.push_back({key, true});
    }
    if (up) {
        // Reverse order keeps the modifiers held until the key is up: Ctrl+A gives Ctrl down, A
        // down, A up, Ctrl up.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            steps.push_back({*key, false});
    }
    return steps;
}

} // namespace automation
