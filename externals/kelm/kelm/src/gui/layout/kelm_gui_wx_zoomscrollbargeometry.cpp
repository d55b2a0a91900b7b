/*
 * Converts between a view in content units and the pixels of the bar, in both directions:
 * zoomThumbRect places the thumb, zoomHitTest finds the part under a point, and draggedView turns
 * a pixel distance back into units. Products and sums of units are taken in 128 bits and then
 * saturated, so totals near the int64 limit do not overflow. Views made from a drag or from
 * fractions end in normalizedView, which keeps the window inside the total and at least one unit
 * long unless the total is 0.
 */
#include "gui/layout/kelm_gui_wx_zoomscrollbargeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::gui::wx {

namespace {

using Wide = __int128;

constexpr std::int64_t MaxInt64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinInt64 = std::numeric_limits<std::int64_t>::min();

std::int64_t saturate(Wide value)
{
    if (value > Wide(MaxInt64))
        return MaxInt64;
    if (value < Wide(MinInt64))
        return MinInt64;
    return static_cast<std::int64_t>(value);
}

// a × b / c truncated toward zero; c must not be 0.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // |a × b| < 2^126 fits; the quotient is at most that.
    return saturate(Wide(a) * Wide(b) / Wide(c));
}

std::int64_t addSaturated(std::int64_t a, std::int64_t b)
{
    return saturate(Wide(a) + Wide(b));
}

int toInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// trunc(fraction × total) for a fraction in [0, 1], never above total.
std::int64_t fractionOf(double fraction, std::int64_t total)
{
    const double scaled = fraction * static_cast<double>(total);
    // double(total) may round up to 2^63, which no int64 holds.
    if (scaled >= static_cast<double>(total))
        return total;
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(scaled));
}

double clampFraction(double value, double nanValue)
{
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
    // replaced first.
    if (std::isnan(value))
        return nanValue;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

// A negative bound sets no limit. The maximum is applied last and so wins over a larger minimum.
std::int64_t clampLength(std::int64_t length, const ZoomLengthBounds& bounds)
{
    if (bounds.minimum >= 0)
        length = std::max(length, bounds.minimum);
    if (bounds.maximum >= 0)
        length = std::min(length, bounds.maximum);
    return length;
}

ZoomView normalizedView(const ZoomView& view, const ZoomLengthBounds& bounds)
{
    ZoomView out;
    out.total = std::max<std::int64_t>(0, view.total);
    // The total outranks the bounds, and the length is settled before the start, whose limit
    // depends on it. Without bounds, start 95 and length 20 of 100 give start 80; length 150 gives
    // length 100 and start 0.
    out.length = std::clamp<std::int64_t>(clampLength(view.length, bounds), std::min<std::int64_t>(1, out.total),
                                          out.total);
    out.start = std::clamp<std::int64_t>(view.start, 0, out.total - out.length);
    return out;
}

ZoomView relativeView(double zoom, double position, std::int64_t total, const ZoomLengthBounds& bounds)
{
    total = std::max<std::int64_t>(0, total);
    std::int64_t length = fractionOf(clampFraction(zoom, 1.0), total);
    if (length <= 0)
        length = 1;
    length = clampLength(length, bounds);
    length = std::clamp<std::int64_t>(length, std::min<std::int64_t>(1, total), total);
    // The position is a fraction of the room the window leaves, so 1 puts its end at the total:
    // zoom 0.25 and position 0.5 of 1000 give length 250 and start 375 without bounds.
    const std::int64_t start = fractionOf(clampFraction(position, 0.0), total - length);
    return normalizedView({start, length, total}, bounds);
}

double zoomFraction(const ZoomView& view)
{
    if (view.total == 0)
        return 1.0;
    return static_cast<double>(view.length) / static_cast<double>(view.total);
}

double positionFraction(const ZoomView& view)
{
    if (view.total == view.length)
        return 0.0;
    return static_cast<double>(view.start) / (static_cast<double>(view.total) - static_cast<double>(view.length));
}

std::int64_t pixelsToUnits(const ZoomView& view, std::int64_t pixels, int width)
{
    if (width <= 0)
        return 0;
    // A move over the full width covers the whole room: with total 1000, length 250 and width 200,
    // 5 pixels are 3750 / 200, truncated to 18.
    return mulDiv(saturate(Wide(view.total) - Wide(view.length)), pixels, width);
}

std::int64_t steppedStart(const ZoomView& view, std::int64_t pixels, int width)
{
    const std::int64_t room = std::max<std::int64_t>(0, saturate(Wide(view.total) - Wide(view.length)));
    return std::clamp<std::int64_t>(addSaturated(view.start, pixelsToUnits(view, pixels, width)), 0, room);
}

wxRect zoomThumbRect(const ZoomView& view, const ZoomBarMetrics& metrics)
{
    const int width = metrics.client.x;
    const int height = metrics.client.y;
    wxRect thumb;
    thumb.x = metrics.crossMargin + 1;
    thumb.width = width - 2 * metrics.crossMargin - 2;
    if (view.total == 0) {
        thumb.y = 0;
        thumb.height = height;
        return thumb;
    }
    // The minimum length is taken off before scaling and added back to the height, so a tiny view
    // still gets a thumb to grab and a view at the end still reaches the bar's end. Height 217 and
    // minimum 17 leave 200: start 500 and length 500 of 1000 give y 100 and height 117.
    const std::int64_t span = std::int64_t(height) - metrics.minThumbLength;
    thumb.y = toInt(mulDiv(span, view.start, view.total));
    thumb.height = toInt(addSaturated(mulDiv(span, view.length, view.total), metrics.minThumbLength));
    return thumb;
}

wxRect zoomGripRect(const ZoomView& view, const ZoomBarMetrics& metrics, bool first)
{
    const wxRect thumb = zoomThumbRect(view, metrics);
    const int y = first ? thumb.y : thumb.y + thumb.height - metrics.gripLength;
    return {thumb.x, y, thumb.width, metrics.gripLength};
}

wxRect zoomPartRect(const ZoomView& view, const ZoomBarMetrics& metrics, int part)
{
    switch (part) {
    case ZoomBarThumb: {
        const wxRect thumb = zoomThumbRect(view, metrics);
        return {thumb.x, thumb.y + metrics.gripLength, thumb.width, thumb.height - 2 * metrics.gripLength};
    }
    case ZoomBarStartGrip:
        return zoomGripRect(view, metrics, true);
    case ZoomBarEndGrip:
        return zoomGripRect(view, metrics, false);
    default:
        return {};
    }
}

int zoomHitTest(const ZoomView& view, const ZoomBarMetrics& metrics, const wxPoint& point)
{
    if (!zoomThumbRect(view, metrics).Contains(point))
        return ZoomBarTrack;
    if (!metrics.hasGrips)
        return ZoomBarThumb;
    if (zoomGripRect(view, metrics, true).Contains(point))
        return ZoomBarStartGrip;
    if (zoomGripRect(view, metrics, false).Contains(point))
        return ZoomBarEndGrip;
    return ZoomBarThumb;
}

std::optional<ZoomView> draggedView(const ZoomView& view, int part, int dy, int barHeight, int minThumbLength,
                                    const ZoomDragStart& drag, const ZoomLengthBounds& bounds)
{
    const std::int64_t span = std::int64_t(barHeight) - minThumbLength;
    if (span <= 0)
        return std::nullopt;
    // Inverts the scaling of zoomThumbRect: with a span of 200 and a total of 1000, a dy of 10 is
    // 50 units. The result is added to the range at the press, so truncation does not add up over
    // many moves.
    const std::int64_t moved = mulDiv(view.total, dy, span);
    ZoomView next = view;
    switch (part) {
    case ZoomBarThumb: {
        const std::int64_t start = std::max<std::int64_t>(0, addSaturated(moved, drag.start));
        // The sum is taken wide, as start + length may exceed int64. A start too far along is
        // pulled back so that the length is kept.
        next.start = Wide(start) + Wide(view.length) < Wide(view.total) ? start : view.total - view.length;
        break;
    }
    case ZoomBarStartGrip: {
        // The end at the press is the anchor, and the start stays at least one unit before it: a
        // range of 250 to 750 moved by 50 gives start 300 and length 450.
        const std::int64_t last = std::max<std::int64_t>(0, addSaturated(drag.end, -1));
        next.start = std::clamp<std::int64_t>(addSaturated(moved, drag.start), 0, last);
        next.length = clampLength(saturate(Wide(drag.end) - Wide(next.start)), bounds);
        break;
    }
    case ZoomBarEndGrip: {
        std::int64_t end = std::min(addSaturated(moved, drag.end), view.total);
        // An end dragged to or past the start would leave no length, so one unit is kept.
        if (end <= view.start)
            end = addSaturated(view.start, 1);
        next.length = clampLength(saturate(Wide(end) - Wide(view.start)), bounds);
        break;
    }
    default:
        return std::nullopt;
    }
    // A minimum length may push the window past the end: the start then gives way.
    return normalizedView(next, bounds);
}

} // namespace kelm::gui::wx
