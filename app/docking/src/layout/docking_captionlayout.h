// The caption bar's geometry as plain functions of the display's dots per inch, text extents,
// the client size and the button count: its height, the row of buttons at its right end and
// the room left for the title.
#pragma once

#include <wx/gdicmn.h>

#include <cstddef>
#include <vector>

namespace docking {

// The display scale in percent: dpi × 100 / 96 (integer).
int captionScale(int dpi);
// max(scale × 16 / 100, textHeight + 4), textHeight being the height of the printable ASCII text.
int captionHeight(int dpi, int textHeight);
// The gap between buttons: scale × 2 / 100 (2 at 96 dots per inch).
int captionButtonGap(int dpi);

// The rectangles of count buttons of buttonSize, first the rightmost: x starts at
// client width - 1 and moves left by the button width and the gap before each button; each
// button is centred vertically.
std::vector<wxRect> captionButtonRects(int dpi, const wxSize& client, const wxSize& buttonSize, std::size_t count);

// Where the title goes: x after the icon (iconWidth + 4, or 2 without an icon), y centred for
// the text height, and the room up to the leftmost button's x (the client width without
// buttons). The title is drawn only when room is positive.
struct CaptionTextPlace
{
    int x = 0;
    int y = 0;
    int room = 0;
};
// iconWidth: the icon bitmap's width, or a negative value without an icon.
CaptionTextPlace captionTextPlace(const wxSize& client, int textHeight, int iconWidth, int leftmostButtonX);

} // namespace docking
