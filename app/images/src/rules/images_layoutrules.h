// The window-free arithmetic of the graphic drawings: where a graphic's thumbnail and its text
// go beside each other, where a thumbnail cell puts its picture and its name, and how tall the
// rows of the thumbnail grid are at a width.
#pragma once

#include <wx/gdicmn.h>

namespace images {

struct GraphicInfoLayout
{
    wxRect thumbnail;
    wxRect text;
};

// The thumbnail box at the rectangle's left, m = min(h * 3 / 2, w / 2) wide, and the text box
// from x + m - 1 over the remaining w - m; then the thumbnail box shrunk on every side and the
// text box narrowed by percent * 5 / 100 (5 pixels at 100 %). Both boxes stay inside the
// rectangle and never get a negative size, whatever the rectangle and the percent.
GraphicInfoLayout graphicInfoLayout(const wxRect& rect, unsigned percent);

struct ThumbnailCellLayout
{
    wxRect picture;
    // The name's top-left corner; only meaningful with names shown.
    wxPoint textAt;
};

// A thumbnail cell: the picture box is the cell inset by inset pixels on every side; with a
// name of textSize, the name is centred horizontally with its top at y + height - text height
// - 1 of the picture box, and the picture box ends above it.
ThumbnailCellLayout thumbnailCellLayout(const wxRect& cell, int inset, bool showNames, const wxSize& textSize);

struct GraphicGridRows
{
    int rowHeight = 0;
    int verticalStep = 0;
};

// Rows keep a 4:3 shape at the client width: height = width * 600 / 800, scrolled an eighth
// of that per step (integer divisions; a negative width counts as 0).
GraphicGridRows graphicGridRows(int clientWidth);

} // namespace images
