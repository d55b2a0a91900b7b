// The heading look of task dialogs and message dialogs: a larger font and a blue that has a
// light variant for the dark theme.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>

class wxWindow;

namespace kelm::gui::wx {

// GTK has no theme font for headings: "Segoe UI" at 12 points (fontconfig stands in an
// installed face), else fallback at 12 points. The window is not read.
wxFont mainInstructionFont(wxWindow* window, const wxFont& fallback);

// (122, 192, 255) while an App exists and its theme is exactly 1, else (0, 51, 153); read at
// each call.
wxColour mainInstructionColour();

} // namespace kelm::gui::wx
