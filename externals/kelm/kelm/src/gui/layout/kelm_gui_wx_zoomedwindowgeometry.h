// The arithmetic of the zoomed window, without a window: the zoom that fits a content into a
// client area, the offsets that centre a content smaller than the area, and the maps between
// content and view coordinates. Sizes below 0 count as 0; a zoom that is not positive and
// finite counts as 1; integer results saturate to the int range.
#pragma once

#include <wx/gdicmn.h>

namespace kelm::gui::wx {

struct ZoomedView
{
    double zoom = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

// zoom if positive and finite, else 1.
double usableZoom(double zoom);

// The zoom that shows the whole content in the client, min(W / w, H / h), with the content
// centred: offsets (W - zoom × w) / 2 and (H - zoom × h) / 2. An empty content or an empty
// client gives no usable zoom: 1, with the offsets by the same formula.
ZoomedView fitView(const wxSize& client, const wxSize& content);

// (ceil(w × zoom), ceil(h × zoom)).
wxSize scaledContentSize(const wxSize& content, double zoom);

// The larger of the scaled content and the client on each axis.
wxSize zoomedVirtualSize(const wxSize& client, const wxSize& content, double zoom);

// 0 when the scaled content is wider than the client, else trunc((client - scaled) / 2).
int centringOffset(int client, int content, double zoom);

// x × zoom + offsetX, y × zoom + offsetY, width × zoom, height × zoom, each truncated.
wxRect contentToView(const wxRect& rect, const ZoomedView& view);
// ((x - origin.x - offsetX) / zoom, (y - origin.y - offsetY) / zoom), truncated; origin is
// minus the scroll position in pixels.
wxPoint viewToContent(const wxPoint& point, const wxPoint& scrollOrigin, const ZoomedView& view);

} // namespace kelm::gui::wx
