// Small text and spacing metrics shared by the edit controls and the cell renderers.
#pragma once

#include "base/kelm_string.h"

#include <wx/dcscreen.h>
#include <wx/font.h>

namespace kelm::gui::wx {

// 5 device-independent pixels of the application's top window, computed once.
int standardPadding();
// The height of "Tp" in the default GUI font on a screen DC, computed once.
int defaultGuiFontHeight();

// The height of "Tp" on dc.
int textHeight(wxDC& dc);
// The width of text on dc.
int textWidth(wxDC& dc, const String& text);

// A screen DC with a font selected.
class ScreenDCWithFont : public wxScreenDC
{
public:
    explicit ScreenDCWithFont(const wxFont& font) { SetFont(font); }
};

// A screen DC with the system's default GUI font selected.
class ScreenDCWithGuiFont : public ScreenDCWithFont
{
public:
    ScreenDCWithGuiFont();
};

} // namespace kelm::gui::wx
