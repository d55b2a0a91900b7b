#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::gui::wx {

namespace {

int toInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double Low = std::numeric_limits<int>::min();
    constexpr double High = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, Low, High));
}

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
    view.zoom = usableZoom(std::min(width / w, height / h));
    view.offsetX = (width - view.zoom * w) * 0.5;
    view.offsetY = (height - view.zoom * h) * 0.5;
    return view;
}

wxSize scaledContentSize(const wxSize& content, double zoom)
{
    zoom = usableZoom(zoom);
    return {toInt(std::ceil(nonNegative(content.x) * zoom)), toInt(std::ceil(nonNegative(content.y) * zoom))};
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
    return toInt(std::trunc((room - scaled) * 0.5));
}

wxRect contentToView(const wxRect& rect, const ZoomedView& view)
{
    const double zoom = usableZoom(view.zoom);
    return {toInt(rect.x * zoom + view.offsetX), toInt(rect.y * zoom + view.offsetY), toInt(rect.width * zoom),
            toInt(rect.height * zoom)};
}

wxPoint viewToContent(const wxPoint& point, const wxPoint& scrollOrigin, const ZoomedView& view)
{
    const double zoom = usableZoom(view.zoom);
    return {toInt((double(point.x) - scrollOrigin.x - view.offsetX) / zoom),
            toInt((double(point.y) - scrollOrigin.y - view.offsetY) / zoom)};
}

} // namespace kelm::gui::wx
