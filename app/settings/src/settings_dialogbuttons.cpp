#include "settings_dialogbuttons.h"

#include "base/kelm_stringarg.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

kelm::gui::wx::Button* createOkButtonWithIcon(wxWindow* dialog)
{
    return new kelm::gui::wx::Button(dialog, kelm::gui::wx::findIcon("tick.png"), kelm::translate(L"&Ok"), 0,
                                     wxID_OK);
}

kelm::gui::wx::Button* createCancelButtonWithIcon(wxWindow* dialog)
{
    return new kelm::gui::wx::Button(dialog, kelm::gui::wx::findIcon("cross.png"), kelm::translate(L"&Cancel"), 0,
                                     wxID_CANCEL);
}
