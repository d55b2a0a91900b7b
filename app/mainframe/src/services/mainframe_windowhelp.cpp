#include "services/mainframe_windowhelp.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/commands/kelm_gui_wx_helpid.h"

#include <wx/window.h>

namespace mainframe {

void assignHelpIfKnown(const char* id, wxWindow* window, const wchar_t* fallbackTip)
{
    if (window == nullptr)
        return;
    try {
        kelm::gui::wx::AssignHelpId(id, window);
    } catch (const kelm::Exception&) {
        // Not in this help file: the window goes without.
    }
    if (fallbackTip != nullptr && window->GetToolTipText().empty())
        window->SetToolTip(kelm::translate(fallbackTip));
}

} // namespace mainframe
