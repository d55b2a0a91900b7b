// Where a page's card puts its parts in a grid cell, without a device context: the picture at
// the top, the title at the bottom, both centred across the cell, with a margin of 6 % of the
// cell's height above the picture and below the title.
#pragma once

#include <wx/gdicmn.h>

struct PreviewCardLayout
{
    int margin = 0;
    // The height the page's picture is made at.
    int pictureHeight = 0;
};

// m = trunc(height × 0.06); picture height = height − trunc(charHeight / 3) − 2m − charHeight.
PreviewCardLayout previewCardLayout(int cellHeight, int charHeight);

struct PreviewCardPlaces
{
    wxPoint picture;
    wxPoint label;
};

// The picture's top-left corner at (x + (w − picture width) / 2, y + m) and the title's at
// (x + (w − label width) / 2, y + h − charHeight − m − 1); integer halves.
PreviewCardPlaces previewCardPlaces(const wxRect& cell, int charHeight, int pictureWidth, int labelWidth);
