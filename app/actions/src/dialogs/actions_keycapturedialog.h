// The small modal window that waits for the key sequence of a shortcut: an application-wide
// event hook sees each key press before any window does, so keys that menus, accelerators
// or focused controls would take are captured too.
#pragma once

#include "dialogs/actions_shortcutdecisions.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"

#include <optional>

class wxEvent;

namespace kelm::gui::wx {
class IconLabel;
}

namespace actions {

class KeyCaptureDialog : public kelm::gui::wx::Dialog
{
public:
    explicit KeyCaptureDialog(wxWindow* parent);
    // The hook goes with the window, whichever way the capture ended.
    ~KeyCaptureDialog() override;

    // Shows the window modally (through the toolkit's presenter) with the hook in place;
    // the keys of the first press that is not a modifier alone, none when it was closed.
    std::optional<CapturedKeys> run();

    // The hook's part: the first key press that records keys ends the window with OK. The
    // toolkit offers a press to the window as a char hook before the key-down, and the
    // dialog would take Escape there as Cancel, so either form counts. The event always goes
    // on.
    void onAnyEvent(wxEvent& event);
    const std::optional<CapturedKeys>& captured() const noexcept { return m_captured; }
    kelm::gui::wx::IconLabel* message() const noexcept { return m_message; }

protected:
    // Escape that was just captured must not cancel the window after all.
    bool onEscape() override;

private:
    static int hook(void* context, wxEvent& event);
    void removeHook();

    kelm::gui::wx::IconLabel* m_message = nullptr;
    std::optional<CapturedKeys> m_captured;
    bool m_hooked = false;
};

} // namespace actions
