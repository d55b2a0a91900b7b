// Native list and tree views in the application's theme, and the native tree expander for the
// toolkit's own tree grid. GTK's native views follow the GTK theme, whose dark variant
// App::setTheme asks for, so there is no per-window theme to apply.
#pragma once

#include <wx/gdicmn.h>

class wxComboCtrl;
class wxDC;
class wxWindow;

namespace kelm::gui::wx {

// Kept for the windows that call it (combo boxes, edits, the header view, the tree grid): the
// GTK theme already gives them the look of the application's theme.
void applyExplorerTheme(wxWindow* window);

// The dark theme's colours on a combo box and its edit: the window colour behind the window
// text colour (system colours 5 and 8).
void applyDarkComboColours(wxComboCtrl* combo);
// The state bits a combo box's face is drawn in (ComboFocusWithin, ComboPopupShown,
// ComboMouseInside): the focus in it or its children, its drop-down shown, the pointer over it.
int comboFaceState(const wxComboCtrl& combo);

// The native renderer's expander size when it has one, otherwise a square of 10 pixels at
// 96 dots per inch, scaled to the window. Always a positive size.
wxSize treeExpanderSize(wxWindow* window);

// Draws the expander with the native renderer (wxCONTROL_EXPANDED and the other renderer
// flags).
void drawTreeExpander(wxWindow* window, wxDC& dc, const wxRect& rect, int flags);

} // namespace kelm::gui::wx
