/*
 * Computes sizes and offsets in double and saturates them when they become integers, so a huge
 * content or zoom does not overflow an int. Zooms pass through usableZoom before use, which also
 * keeps the division in viewToContent away from 0.
 */
#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"

#include "gui/layout/kelm_gui_viewtransform.h"

#include <algorithm>
#include <cmath>

namespace kelm::gui::wx {

namespace {

int nonNegative(int value)
{
    return std::max(value, 0);
}

} // namespace

double usableZoom(double zoom)
{
    return std::isfinite(zoom) && zoom > 0.0 ? zoom : 1.0;
}

ZoomedView fitView(const wxSize& client, const wxSize& content)
{
    const double width = nonNegative(client.x);
    const double height = nonNegative(client.y);
    const double w = nonNegative(content.x);
    const double h = nonNegative(content.y);
    ZoomedView view;
    // A 200 × 100 content in a 400 × 300 client gives min(2, 3) = 2, with offsets 0 and 50. A (0,
    // 0) content in a non-empty client divides to infinity, which usableZoom turns into 1.
    view.zoom = usableZoom(std::min(width / w, height / h));
    view.offsetX = (width - view.zoom * w) * 0.5;
    view.offsetY = (height - view.zoom * h) * 0.5;
    return view;
}

wxSize scaledContentSize(const wxSize& content, double zoom)
{
    zoom = usableZoom(zoom);
    // Rounding up keeps a partly covered last pixel within the scroll range: 101 at zoom 0.5 gives
    // 51.
    return {saturatingInt(std::ceil(nonNegative(content.x) * zoom)),
            saturatingInt(std::ceil(nonNegative(content.y) * zoom))};
}

wxSize zoomedVirtualSize(const wxSize& client, const wxSize& content, double zoom)
{
    const wxSize scaled = scaledContentSize(content, zoom);
    return {std::max(scaled.x, nonNegative(client.x)), std::max(scaled.y, nonNegative(client.y))};
}

int centringOffset(int client, int content, double zoom)
{
    const double scaled = nonNegative(content) * usableZoom(zoom);
    const double room = nonNegative(client);
    if (scaled > room)
        return 0;
    return saturatingInt(std::trunc((room - scaled) * 0.5));
}

wxRect contentToView(const wxRect& rect, const ZoomedView& view)
{
    return pageToPaint(rect, ViewTransform{usableZoom(view.zoom), view.offsetX, view.offsetY});
}

wxPoint viewToContent(const wxPoint& point, const wxPoint& scrollOrigin, const ZoomedView& view)
{
    const double zoom = usableZoom(view.zoom);
    // Undoes the scroll, then the offset, then the zoom: x = 130 with origin -50, offset 0 and
    // zoom 2 gives 90.
    return {saturatingInt((double(point.x) - scrollOrigin.x - view.offsetX) / zoom),
            saturatingInt((double(point.y) - scrollOrigin.y - view.offsetY) / zoom)};
}

} // namespace kelm::gui::wx
