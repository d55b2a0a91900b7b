// What a user does to a text edit, sent straight to its handlers.
#pragma once

#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/event.h>

namespace testgui {

// Replaces the whole text as typing over a selection does.
inline void retype(kelm::gui::wx::TextEdit& edit, const kelm::String& text)
{
    edit.SelectAll();
    edit.WriteText(text);
}

inline void enter(kelm::gui::wx::TextEdit& edit)
{
    edit.onEnter();
}

inline void loseFocus(kelm::gui::wx::TextEdit& edit)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, edit.GetId());
    edit.onKillFocus(event);
}

} // namespace testgui
