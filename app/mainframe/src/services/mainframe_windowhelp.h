// Help ids of the frame's own windows. The help file may lack an id or give it no tip: the
// window then keeps working without one, or shows the part's own tip.
#pragma once

class wxWindow;

namespace mainframe {

// The help entry's tip and id, when the loaded help file has the id; with fallbackTip, that
// text translated becomes the tool tip when the window is left without one.
void assignHelpIfKnown(const char* id, wxWindow* window, const wchar_t* fallbackTip = nullptr);

} // namespace mainframe
