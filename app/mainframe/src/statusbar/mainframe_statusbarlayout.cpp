#include "statusbar/mainframe_statusbarlayout.h"

#include <algorithm>

namespace statusbar {

std::array<int, FieldCount> fieldWidths(int sampleWidth)
{
    const int fixed = sampleWidth + FieldMargin;
    return {-1, fixed, fixed, fixed};
}

int childGap(int dpi)
{
    return 5 * (dpi * 100 / 96) / 100;
}

namespace {

// A frame at its smallest gives the fields less room than nothing: the toolkit reports them
// with negative extents, which no window may take.
wxRect noNegativeSize(wxRect rect)
{
    rect.width = std::max(0, rect.width);
    rect.height = std::max(0, rect.height);
    return rect;
}

} // namespace

ChildPlaces childPlaces(const std::array<wxRect, FieldCount>& fields, int gap)
{
    ChildPlaces places;
    places.label = fields[0];
    places.label.x += gap;
    places.label = noNegativeSize(places.label);
    places.gauge = fields[1].GetTopLeft() + wxPoint(3, 1);
    places.attached = fields[2];
    places.attached.x += gap;
    places.attached = noNegativeSize(places.attached);
    places.setupCheck =
        noNegativeSize(wxRect(fields[3].x + 3, fields[3].y + 1, fields[3].width - 6, fields[3].height - 2));
    return places;
}

} // namespace statusbar
