#pragma once

// What a window draws, read back without the screen: tests share one display, and a window
// another test opens over ours would change what a screen capture shows.

#include "gui/paint/kelm_gui_wx_snapshot.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

namespace testgui {

inline wxImage drawnImage(wxWindow* window)
{
    wxBitmap bitmap;
    kelm::gui::wx::renderWindowToBitmap(window, bitmap);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

} // namespace testgui
