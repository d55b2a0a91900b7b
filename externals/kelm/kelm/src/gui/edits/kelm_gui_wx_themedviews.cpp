/*
 * Colours combo boxes, gathers the state bits for drawing their faces, and measures and draws tree
 * expanders through wxRendererNative. The functions share no state and work from their arguments
 * and what wxWidgets reports at the moment of the call. The combo state is therefore a snapshot
 * that goes stale once the focus, the popup or the pointer changes.
 */
#include "gui/edits/kelm_gui_wx_themedviews.h"

#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/combo.h>
#include <wx/renderer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

// The expander's side at 96 dots per inch when the renderer gives none.
constexpr int FallbackExpanderSide = 10;

} // namespace

void applyExplorerTheme(wxWindow* /*window*/)
{
}

void applyDarkComboColours(wxComboCtrl* combo)
{
    applyExplorerTheme(combo);
    combo->SetBackgroundColour(systemColour(5));
    combo->SetForegroundColour(systemColour(8));
    // A read-only combo has no text child, so GetTextCtrl gives null and only the combo itself is
    // coloured.
    if (wxTextCtrl* const text = combo->GetTextCtrl()) {
        applyExplorerTheme(text);
        text->SetBackgroundColour(systemColour(5));
        text->SetForegroundColour(systemColour(8));
    }
}

int comboFaceState(const wxComboCtrl& combo)
{
    int bits = 0;
    const wxWindow* const focus = wxWindow::FindFocus();
    if (focus != nullptr && (focus == &combo || combo.IsDescendant(const_cast<wxWindow*>(focus))))
        bits |= ComboFocusWithin;
    if (combo.IsPopupShown())
        bits |= ComboPopupShown;
    // Both sides are in screen coordinates. The test is purely geometric, so the bit is set even
    // where another window covers the combo.
    if (combo.GetScreenRect().Contains(wxGetMousePosition()))
        bits |= ComboMouseInside;
    return bits;
}

wxSize treeExpanderSize(wxWindow* window)
{
    const wxSize native = wxRendererNative::Get().GetExpanderSize(window);
    if (native.x > 0 && native.y > 0)
        return native;
    // A resolution so low that the scale rounds to nothing still gets a visible expander.
    const int side = std::max(dpiScale(window, FallbackExpanderSide), 1);
    return wxSize(side, side);
}

void drawTreeExpander(wxWindow* window, wxDC& dc, const wxRect& rect, int flags)
{
    wxRendererNative::Get().DrawTreeItemButton(window, dc, rect, flags);
}

} // namespace kelm::gui::wx
