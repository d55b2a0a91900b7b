// How one tab or button of the tab bar is drawn, in the shaded and in the flat look, the
// shadow strips beside shaded tabs and the tab-list menu's icons. The bar decides what is
// drawn, in which order and clipping; these draw one entry into a DC.
#pragma once

#include "gui/tabs/kelm_gui_tabbar.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>

#include <array>

namespace kelm::gui::wx {

// Black when 255 minus the integer luminance is below 128, else white.
wxColour contrastingColour(const wxColour& colour);

// A 32-bit bitmap 4 pixels larger than icon (4 × 4 without one). For the current tab: a fill
// of (51, 94, 168) at alpha 127, the icon composited at (2, 2) and an opaque one-pixel frame;
// otherwise the icon copied onto transparency.
wxBitmap menuIconBitmap(const wxBitmap& icon, bool current);

// Left edge, middle and right edge, each 6 × height, cut from a blurred black rectangle.
std::array<wxBitmap, 3> shadowStrips(int height);

// What one entry is drawn with.
struct TabPaint
{
    const TabEntry* entry = nullptr;
    wxRect rect;          // the bar's entryRect
    wxRect bounds;        // clipping
    String label;
    wxBitmap icon;        // at the window's scale; may be invalid
    bool current = false; // current tab or pressed button
};

class ShadedTabPainter
{
public:
    static constexpr int ShadowWidth = 6;
    static constexpr int ShadowBlur = 6;
    static constexpr std::array<int, 5> Greys = {204, 221, 221, 238, 255};

    ShadedTabPainter(const wxWindow* window, bool dark);
    void draw(wxDC& dc, const TabPaint& paint) const;
    // The strips beside the tab, rebuilt when the client height changes.
    void drawShadow(wxDC& dc, const wxRect& rect, int clientHeight);
    wxColour border() const { return wxColour(170, 170, 170); }
    const std::array<wxColour, 5>& set() const { return m_set; }

private:
    const wxWindow* m_window;
    std::array<wxColour, 5> m_set;
    std::array<wxBitmap, 3> m_strips;
    int m_stripHeight = -1;
};

class FlatTabPainter
{
public:
    FlatTabPainter(const wxWindow* window, const wxColour& background, bool dark);
    void draw(wxDC& dc, const TabPaint& paint) const;
    const std::array<wxColour, 8>& colours() const { return m_c; }

private:
    const wxWindow* m_window;
    bool m_dark;
    std::array<wxColour, 8> m_c;
};

} // namespace kelm::gui::wx
