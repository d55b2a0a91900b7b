#include "gui/paint/kelm_gui_wx_textstyles.h"

#include "gui/app/kelm_gui_wx_app.h"

namespace kelm::gui::wx {

wxFont mainInstructionFont(wxWindow* /*window*/, const wxFont& fallback)
{
    wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxS("Segoe UI"));
    if (font.IsOk())
        return font;
    font = fallback;
    if (font.IsOk())
        font.SetPointSize(12);
    return font;
}

wxColour mainInstructionColour()
{
    // Only theme 1 has the dark heading colour; other non-zero themes keep the light one.
    if (isThemeOne())
        return {122, 192, 255};
    return {0, 51, 153};
}

} // namespace kelm::gui::wx
