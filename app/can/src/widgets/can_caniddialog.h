// The dialog that asks for one CAN identifier: a prompt, the identifier edit (standard 0 to
// begin with, shown as the user's settings say), OK and Cancel. Enter in the edit accepts as
// OK does. The identifier is the edit's own value.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_canid.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"

namespace kelm::gui::wx {
class Button;
class CanIdEdit;
class Label;
} // namespace kelm::gui::wx

class CanIdDialog : public kelm::gui::wx::Dialog
{
public:
    CanIdDialog(wxWindow* parent, const kelm::String& prompt);

    kelm::CanId canId() const;

    kelm::gui::wx::Label* promptLabel() const { return m_prompt; }
    kelm::gui::wx::CanIdEdit* canIdEdit() const { return m_edit; }
    kelm::gui::wx::Button* okButton() const { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const { return m_cancel; }

private:
    kelm::gui::wx::Label* m_prompt = nullptr;
    kelm::gui::wx::CanIdEdit* m_edit = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
};
