// Where the dock sites of a drag go, as plain functions of rectangles and image sizes, so that
// their placement is checked without windows. All rectangles and points are on screen.
#pragma once

#include <wx/gdicmn.h>

#include <array>

namespace docking {

// The four outer sites around the whole dock area, in the order left, right, top, bottom.
// own[i] is the size of site i's own image; inside is the normal inside image, whose half
// centres the sites across each edge; margin is the scaled gap to the edge.
std::array<wxPoint, 4> outerSitePositions(const wxRect& area, const std::array<wxSize, 4>& own,
                                          const wxSize& inside, int margin);

// The target sites around a node's rectangle. Index by DockPosition - 1: top, left, right,
// bottom, inside, insert (the values 1 to 6). own[i] is the size of that site's image;
// hasBottom says whether a bottom site is made, which moves the insert site beside it.
std::array<wxPoint, 6> targetSitePositions(const wxRect& target, const std::array<wxSize, 6>& own,
                                           const wxSize& inside, int margin, bool hasBottom);

} // namespace docking
