// What a screenshot is made of besides the window's own drawing: the screen's pixels, the
// mouse cursor over them, and the file type a screenshot is saved as.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

namespace automation {

// Whether the display server lets a program copy the screen: X11 does (Xvfb too); Wayland
// shows a program only its own windows, so there a screenshot can only be drawn.
bool screenCopyAvailable();

// The screen inside rect, opaque; what lies outside the screen stays white.
wxImage copyScreen(const wxRect& rect);

// The mouse cursor drawn into image, which shows the screen rectangle captured: the cursor of
// the window holding the mouse capture, else of the window under the pointer (neither: none),
// the standard arrow when that window has none of its own.
void drawMouseCursor(wxImage& image, const wxRect& captured);

// picture drawn over image with its top-left corner at at, blended by picture's alpha, parts
// outside image left out; image keeps its own alpha where it has one, raised where picture
// covers it.
void drawImageOver(wxImage& image, const wxImage& picture, const wxPoint& at);

// The type a screenshot is saved as, by the path's lower-cased ending: "png", "bmp", "jpg" or
// "jpeg"; anything else is the toolkit's any type, which no writer takes.
wxBitmapType screenshotFileType(const wxString& path);

} // namespace automation
