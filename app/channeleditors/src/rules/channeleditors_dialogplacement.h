// Where a dialog goes when it is centred on a screen point: on the display under the point,
// pulled inside that display's client area. Decided from a described set of displays, so it is
// checked without any.
#pragma once

#include <wx/gdicmn.h>

#include <optional>
#include <span>

namespace channeleditors {

struct DisplayArea
{
    wxRect geometry;     // the whole display
    wxRect clientArea;   // what windows may cover
};

// The top-left corner of a window of size centred on point, then moved back inside the client
// area of the first display whose geometry holds the point: past the right or bottom edge it
// moves left or up, then past the left or top edge right or down to that edge. None when no
// display holds the point.
std::optional<wxPoint> positionCentredOn(const wxSize& size, const wxPoint& point, std::span<const DisplayArea> displays);

} // namespace channeleditors
