/*
 * Does the arithmetic behind a zoomable page view: mapping between page, paint and client
 * coordinates, fitting a page into a window, the moving selection outline, resize handles and zoom
 * steps. Paint coordinates are page coordinates scaled and then offset; client coordinates add the
 * scroll origin to that. The free functions keep no state, while ResizeHandles holds rectangles
 * that update() recomputes from a frame and hitTest() searches. Coordinate mapping and percentages
 * narrow to int through saturatingInt.
 */
#include "gui/layout/kelm_gui_viewtransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::gui::wx {

namespace {

// One side of the outline: the corner it starts at and its length along the perimeter.
struct OutlineSide
{
    wxPoint from;
    wxPoint to;
    std::int64_t length;
};

} // namespace

// Drops the fraction towards zero, so -2.7 gives -2, and holds 3e9 at the largest int. The clamp
// comes before the cast because casting a double outside the range of int is undefined.
int saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double Low = std::numeric_limits<int>::min();
    constexpr double High = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(value), Low, High));
}

// Undoes scroll origin, offset and scale in that order. Client x 100 with origin -40, offset 20
// and scale 2 gives (100 + 40 - 20) / 2 = 60. Widening to double first keeps the subtraction from
// overflowing.
wxPoint clientToPage(const wxPoint& client, const wxPoint& scrollOrigin, const ViewTransform& view)
{
    const double inverse = 1.0 / view.scale;
    return {saturatingInt((double(client.x) - scrollOrigin.x - view.offsetX) * inverse),
            saturatingInt((double(client.y) - scrollOrigin.y - view.offsetY) * inverse)};
}

wxRect clientToPage(const wxRect& client, const wxPoint& scrollOrigin, const ViewTransform& view)
{
    // Position and size are truncated separately, so the far edge may fall short of the mapped
    // corner: without offsets at scale 2, x 3 and width 3 give x 1 and width 1, ending at 2,
    // though 6 / 2 is 3.
    return {saturatingInt((double(client.x) - scrollOrigin.x - view.offsetX) / view.scale),
            saturatingInt((double(client.y) - scrollOrigin.y - view.offsetY) / view.scale),
            saturatingInt(client.width / view.scale), saturatingInt(client.height / view.scale)};
}

wxRect pageToPaint(const wxRect& page, const ViewTransform& view)
{
    return {saturatingInt(page.x * view.scale + view.offsetX), saturatingInt(page.y * view.scale + view.offsetY),
            saturatingInt(page.width * view.scale), saturatingInt(page.height * view.scale)};
}

wxRect pageToClient(const wxRect& page, const wxPoint& scrollOrigin, const ViewTransform& view)
{
    const wxRect paint = pageToPaint(page, view);
    return {saturatingInt(double(paint.x) + scrollOrigin.x), saturatingInt(double(paint.y) + scrollOrigin.y),
            paint.width, paint.height};
}

// Scales by the tighter axis and centres the page. The margin is the total for both sides: page
// 400x100, client 220x120 and margin 20 leave 200x100, so the scale is min(0.5, 1.0) = 0.5 and the
// offsets are 10 and 35.
std::optional<ViewTransform> fitTransform(const wxSize& page, const wxSize& client, int margin)
{
    if (page.x <= 0 || page.y <= 0 || client.x <= 0 || client.y <= 0)
        return std::nullopt;
    // A margin that does not fit on one axis is dropped on both.
    const bool withMargin = margin < client.x && margin < client.y;
    const double usableWidth = withMargin ? client.x - margin : client.x;
    const double usableHeight = withMargin ? client.y - margin : client.y;
    const double scale = std::min(usableWidth / page.x, usableHeight / page.y);
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return std::nullopt;
    return ViewTransform{scale, (client.x - scale * page.x) * 0.5, (client.y - scale * page.y) * 0.5};
}

std::int32_t selectionOutlineOffset(std::int64_t milliseconds)
{
    constexpr std::int64_t DashLength = 4;
    constexpr std::int64_t PeriodMs = 300;
    constexpr std::int64_t Modulus = 0x10000;
    // Multiplying first keeps the partial period: 150 ms gives 600 / 300 = 2, where dividing first
    // would give 0.
    const std::int64_t steps = milliseconds * DashLength / PeriodMs;
    // The remainder of a negative number is negative, so the modulus is added once more: -4 steps
    // become 65532.
    return static_cast<std::int32_t>(((steps % Modulus) + Modulus) % Modulus);
}

// Starts the outline offset units clockwise from the top left corner and returns a closed polygon.
// For a 10x5 rectangle at 0,0 and offset 12, the top side uses up 10, leaving 2 of 5 on the right
// side, so the start is (9, 0 + 4 * 2 / 5) = (9, 1).
std::vector<wxPoint> selectionOutlinePolygon(const wxRect& rect, std::int32_t offset)
{
    if (rect.width <= 0 || rect.height <= 0)
        return {};
    const wxPoint topLeft(rect.x, rect.y);
    const wxPoint topRight(rect.x + rect.width - 1, rect.y);
    const wxPoint bottomRight(rect.x + rect.width - 1, rect.y + rect.height - 1);
    const wxPoint bottomLeft(rect.x, rect.y + rect.height - 1);
    const std::array<wxPoint, 4> corners{topLeft, topRight, bottomRight, bottomLeft};
    const std::array<std::int64_t, 4> lengths{rect.width, rect.height, rect.width, rect.height};
    const std::int64_t perimeter = 2 * (std::int64_t{rect.width} + rect.height);

    std::int64_t distance = ((std::int64_t{offset} % perimeter) + perimeter) % perimeter;
    std::size_t side = 0;
    // Ends within the four sides, because distance is below the perimeter, which is the sum of the
    // lengths.
    while (distance >= lengths[side]) {
        distance -= lengths[side];
        ++side;
    }
    const wxPoint& from = corners[side];
    const wxPoint& to = corners[(side + 1) % 4];
    const wxPoint start(static_cast<int>(from.x + (std::int64_t{to.x} - from.x) * distance / lengths[side]),
                        static_cast<int>(from.y + (std::int64_t{to.y} - from.y) * distance / lengths[side]));

    std::vector<wxPoint> polygon;
    polygon.reserve(6);
    polygon.push_back(start);
    for (std::size_t step = 1; step <= 4; ++step)
        polygon.push_back(corners[(side + step) % 4]);
    // At distance 0 the start is a corner, and the loop's fourth point has already closed the
    // polygon.
    if (distance != 0)
        polygon.push_back(start);
    return polygon;
}

// Grows with the zoom but stays at least 1: 0 gives 1, 50 gives 4 and 100 gives 7.
int ResizeHandles::handleSize(unsigned percent)
{
    return static_cast<int>(percent * 6 / 100) + 1;
}

ResizeHandles::ResizeHandles()
{
    clear();
}

void ResizeHandles::clear()
{
    // The order matters to hitTest, which takes the first match: sides come before corners.
    // update() places each handle by these flags.
    constexpr std::array<std::uint32_t, Count> Edges{ResizeTop,
                                                     ResizeLeft,
                                                     ResizeBottom,
                                                     ResizeRight,
                                                     ResizeTop | ResizeLeft,
                                                     ResizeBottom | ResizeLeft,
                                                     ResizeBottom | ResizeRight,
                                                     ResizeTop | ResizeRight};
    m_frame = wxRect();
    m_frameLine = wxRect();
    for (int i = 0; i < Count; ++i)
        m_handles[static_cast<std::size_t>(i)] = {wxRect(), Edges[static_cast<std::size_t>(i)]};
}

void ResizeHandles::update(const wxRect& frame, int size)
{
    clear();
    m_frame = frame;
    m_frameLine = frame;
    m_frameLine.Inflate(size / 2);
    // Corner handles overlap the frame by one pixel. With start 100, extent 50 and size 7, far
    // gives 149, near gives 94 (covering 94 to 100), and neither gives the centred 121.
    const auto place = [size](int start, int extent, bool far, bool near) {
        if (far)
            return start + extent - 1;
        if (near)
            return start + 1 - size;
        return start + (extent - size) / 2;
    };
    for (ResizeHandle& handle : m_handles) {
        const int x = place(frame.x, frame.width, (handle.edges & ResizeRight) != 0, (handle.edges & ResizeLeft) != 0);
        const int y = place(frame.y, frame.height, (handle.edges & ResizeBottom) != 0, (handle.edges & ResizeTop) != 0);
        handle.rect = wxRect(x, y, size, size);
    }
}

std::uint32_t ResizeHandles::hitTest(const wxPoint& point) const
{
    if (isEmpty())
        return 0;
    // Handles overlap on a tiny frame: at width 3 and size 7 the top handle covers -2 to 4 and the
    // top right one begins at 2, so the shared pixels count as top.
    for (const ResizeHandle& handle : m_handles) {
        if (handle.rect.Contains(point))
            return handle.edges;
    }
    return 0;
}

wxStockCursor resizeHandleCursor(std::uint32_t edges)
{
    switch (edges) {
    case ResizeTop:
    case ResizeBottom:
        return wxCURSOR_SIZENS;
    case ResizeLeft:
    case ResizeRight:
        return wxCURSOR_SIZEWE;
    case ResizeTop | ResizeLeft:
    case ResizeBottom | ResizeRight:
        return wxCURSOR_SIZENWSE;
    case ResizeBottom | ResizeLeft:
    case ResizeTop | ResizeRight:
        return wxCURSOR_SIZENESW;
    default:
        return wxCURSOR_ARROW;
    }
}

int zoomInPercent(int percent)
{
    return percent < 100 ? percent + 10 : percent + 50;
}

// The threshold differs from zoomInPercent so that steps reverse: 100 goes up to 150, and 150
// comes back to 100. The result is not limited here; limitZoomPercent does that.
int zoomOutPercent(int percent)
{
    return percent < 150 ? percent - 10 : percent - 50;
}

double limitZoomPercent(double percent)
{
    // std::clamp would hand NaN back unchanged.
    if (std::isnan(percent))
        return MinZoomPercent;
    return std::clamp(percent, MinZoomPercent, MaxZoomPercent);
}

int zoomPercentOfScale(double scale)
{
    // Far below one percent's rounding, far above the error of a scale made from a percentage.
    constexpr double Tolerance = 1e-9;
    // A scale of 0.29 times 100 comes out just under 29 and would be cut to 28 without the
    // tolerance.
    return saturatingInt(scale * 100.0 + Tolerance);
}

// Places the percentage on a logarithmic scale, where equal ratios cover equal distances.
// SliderMinPercent gives 0 and SliderMaxPercent gives 1; positive values beyond them fall outside
// 0 to 1.
double zoomSliderFraction(double percent)
{
    // The logarithm needs a positive number; NaN ends here as well.
    if (!(percent > 0.0))
        return 0.0;
    const double logMin = std::log10(SliderMinPercent);
    const double logRange = std::log10(SliderMaxPercent) - logMin;
    return (std::log10(percent) - logMin) / logRange;
}

int zoomSliderPercent(double fraction)
{
    const double logMin = std::log10(SliderMinPercent);
    const double logRange = std::log10(SliderMaxPercent) - logMin;
    // As zoomPercentOfScale: 10 ^ log10(250) may come out a rounding error below 250.
    constexpr double Tolerance = 1e-9;
    return saturatingInt(std::pow(10.0, fraction * logRange + logMin) + Tolerance);
}

// 100 gives 16 and 50 gives 8, but anything below 7 gives 0, which a caller has to expect.
int checkerboardTileSize(unsigned percent)
{
    return static_cast<int>(percent * 16 / 100);
}

} // namespace kelm::gui::wx
