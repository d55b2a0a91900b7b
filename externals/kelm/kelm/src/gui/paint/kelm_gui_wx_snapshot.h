// Pictures of a window tree: a window with every shown child, in stacking order and clipped
// by its parents, leaving out other top-level windows (tool windows it owns included). GTK
// draws a widget into any cairo context on request, so nothing is subclassed or redirected.
// GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

class wxDC;
class wxWindow;

namespace kelm::gui::wx {

// The window's picture drawn into target at (0, 0) (the window's offset from itself). A
// window not shown on screen draws its background only; one of size 0 draws nothing.
void renderWindowTree(wxWindow* window, wxDC& target, int depth = -1);

// bitmap becomes the window's size in device-independent pixels at its content scale factor
// (so it has the window's full pixel size) and depth (-1: the screen's), holding the picture.
// A window of size 0 (or none) gives an invalid bitmap.
void renderWindowToBitmap(wxWindow* window, wxBitmap& bitmap, int depth = -1);

// The window's picture on the clipboard; a clipboard that does not open is left alone and
// nothing is reported.
void copyWindowToClipboard(wxWindow* window);

// The X server's pixels of rect (screen coordinates), opaque, read from the root window at
// every call once what the windows drew has reached the server: on GTK 3 a copy out of a
// wxScreenDC can return what an earlier copy read there, so a window drawn since (a pop-up
// menu, a repainted one) is missing. Parts of rect off the screen are white; invalid when the
// server gives no pixels (no X11 display).
wxImage screenPixels(const wxRect& rect);

// Whether a is above b among root's child windows (top first). a outside root counts as -1,
// a deeper descendant as the last place; false without root or b.
bool isAboveInZOrder(wxWindow* root, wxWindow* a, wxWindow* b);

// GTK always draws its theme, so the themed border stays themed.
long effectiveBorderStyle(long style);

} // namespace kelm::gui::wx
