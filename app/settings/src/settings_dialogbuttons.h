// The OK and Cancel buttons with the program's own icons, for the dialogs that show them
// (the shortcut dialogs, the preferences): they sit here, beside the user settings, because
// every dialog library of the program may use this one.
#pragma once

namespace kelm::gui::wx {
class Button;
}

class wxWindow;

// "&Ok" with "tick.png", id wxID_OK; the dialog owns the button.
kelm::gui::wx::Button* createOkButtonWithIcon(wxWindow* dialog);
// "&Cancel" with "cross.png", id wxID_CANCEL; the dialog owns the button.
kelm::gui::wx::Button* createCancelButtonWithIcon(wxWindow* dialog);
