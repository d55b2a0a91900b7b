// The arithmetic of a window screenshot: the see-through edges a top-level window gets from
// being copied twice, over a white and over a black matte, and where the mouse cursor lands
// in the captured rectangle.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>

class wxImage;

namespace automation {

struct MattePixel
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const MattePixel&, const MattePixel&) = default;
};

// One pixel seen over white (W) and over black (B), channels taken as fractions of 255:
// a = mean over the channels of (B - W + 1); the alpha is truncate(a × 255) and, when a > 0,
// each channel becomes truncate((W - 1 + a) × 255), else the colour over white is kept. A
// pixel equal in both copies is opaque and kept as it is.
MattePixel mattePixel(const wxColour& overWhite, const wxColour& overBlack);

// overWhite (given an alpha channel when it has none) takes the alpha of every pixel outside
// client (relative to the images) that differs in overBlack; client pixels are the window's
// own drawing and stay opaque. The two images have the same size.
void applyMatte(wxImage& overWhite, const wxImage& overBlack, const wxRect& client);

// The rectangle to copy: the window's screen rectangle grown by expand pixels on every side
// (a negative expand grows nothing), kept within the screen.
wxRect expandedCaptureRect(const wxRect& window, int expand, const wxRect& screen);

// Where the cursor image goes in the captured bitmap: the pointer's screen position less the
// captured rectangle's top-left corner, less the cursor's hot spot.
wxPoint cursorDrawPosition(const wxPoint& pointer, const wxRect& captured, const wxPoint& hotSpot);

} // namespace automation
