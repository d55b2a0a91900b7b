#include "statusbar/mainframe_statusbarlayout.h"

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

ChildPlaces childPlaces(const std::array<wxRect, FieldCount>& fields, int gap)
{
    ChildPlaces places;
    places.label = fields[0];
    places.label.x += gap;
    places.gauge = fields[1].GetTopLeft() + wxPoint(3, 1);
    places.attached = fields[2];
    places.attached.x += gap;
    places.setupCheck = wxRect(fields[3].x + 3, fields[3].y + 1, fields[3].width - 6, fields[3].height - 2);
    return places;
}

} // namespace statusbar
