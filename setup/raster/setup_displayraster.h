// The display's raster walks: which pixels its rectangles, rounded rectangles, circles and
// ellipses set, shared by the display firmware's drawing and the designer's picture of a page,
// so that the designer shows exactly the pixels the display will. Standard library only; the
// callers say how a pixel, a span or an edge is set and cut to their surface.
//
// Corners are inclusive: a rectangle from x0 to x1 covers x1 - x0 + 1 columns.
#pragma once

#include <algorithm>
#include <cstdint>

namespace displayraster {

// Radii beyond this draw nothing on the display (no such shape fits its screen in a way that
// shows), which bounds the work of every curve.
inline constexpr std::int64_t MaxRadius = 0x7FFF;

// Kennedy's integer circle of the octant from (radius, 0) to the diagonal; visit(x, y) runs
// before each update of the step.
template <typename Visit>
void circleSteps(std::int64_t radius, Visit&& visit) noexcept
{
    std::int64_t x = radius, y = 0, error = 0, xChange = 1 - 2 * radius;
    while (x >= y) {
        visit(x, y);
        error += 2 * y + 1;
        ++y;
        if (2 * error + xChange > 0) {
            --x;
            error += xChange;
            xChange += 2;
        }
    }
}

// The midpoint ellipse of radii rx and ry: visit(x, y) for each point of the quadrant from
// (rx, 0) to (0, ry), which the caller mirrors into the other three; the flat region first,
// then the steep one. A point ellipse visits (0, 0) twice, as each region would.
template <typename Visit>
void ellipseSteps(std::int64_t rx, std::int64_t ry, Visit&& visit) noexcept
{
    if (rx == 0 && ry == 0) {
        visit(0, 0);
        visit(0, 0);
        return;
    }
    const std::int64_t a2 = rx * rx, b2 = ry * ry;
    {
        std::int64_t x = rx, y = 0, xChange = b2 * (1 - 2 * rx), yChange = a2, error = 0;
        std::int64_t stopX = 2 * b2 * rx, stopY = 0;
        while (stopX >= stopY) {
            visit(x, y);
            ++y;
            stopY += 2 * a2;
            error += yChange;
            yChange += 2 * a2;
            if (2 * error + xChange > 0) {
                --x;
                stopX -= 2 * b2;
                error += xChange;
                xChange += 2 * b2;
            }
        }
    }
    {
        std::int64_t x = 0, y = ry, xChange = b2, yChange = a2 * (1 - 2 * ry), error = 0;
        std::int64_t stopX = 0, stopY = 2 * a2 * ry;
        while (stopY >= stopX) {
            visit(x, y);
            ++x;
            stopX += 2 * b2;
            error += xChange;
            xChange += 2 * b2;
            if (2 * error + yChange > 0) {
                --y;
                stopY -= 2 * a2;
                error += yChange;
                yChange += 2 * a2;
            }
        }
    }
}

// The rectangle from (x0, y0) to (x1, y1), top and bottom in either order: when filled, at
// least one pixel lies inside and the inside does not start above the screen's first row (the
// display fills nothing then), the inside as fillRect(xa, ya, xb, yb); then the four edges as
// edge(xa, ya, xb, yb), each a row or a column from corner to corner.
template <typename Fill, typename Edge>
void rectangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool filled, Fill&& fillRect,
               Edge&& edge) noexcept
{
    const std::int64_t top = std::min(y0, y1);
    const std::int64_t bottom = std::max(y0, y1);
    if (filled && x1 - x0 > 1 && bottom - top > 1 && top + 1 >= 0)
        fillRect(x0 + 1, top + 1, x1 - 1, bottom - 1);
    edge(x0, top, x1, top);
    edge(x1, top, x1, bottom);
    edge(x0, bottom, x1, bottom);
    edge(x0, top, x0, bottom);
}

// The rectangle with corners of the radius (cut to half of each side): the corner arcs as
// plot(x, y), when filled the inside as fillSpan(y, from, to) rows that are empty when from >
// to, then the four straight edges as edge(xa, ya, xb, yb). The straight part of the inside
// is walked only over the rows firstRow to lastRow (the surface's), so that a tall shape costs
// no more than the rows it can set.
template <typename Plot, typename Span, typename Edge>
void roundedRectangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t radius,
                      bool filled, std::int64_t firstRow, std::int64_t lastRow, Plot&& plot, Span&& fillSpan,
                      Edge&& edge) noexcept
{
    const std::int64_t left = std::min(x0, x1), right = std::max(x0, x1);
    const std::int64_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    const std::int64_t r = std::clamp<std::int64_t>(std::min({radius, (right - left) / 2, (bottom - top) / 2}), 0,
                                                    MaxRadius);
    circleSteps(r, [&](std::int64_t x, std::int64_t y) {
        plot(right - r + x, bottom - r + y);
        plot(right - r + y, bottom - r + x);
        plot(left + r - y, bottom - r + x);
        plot(left + r - x, bottom - r + y);
        plot(left + r - x, top + r - y);
        plot(left + r - y, top + r - x);
        plot(right - r + y, top + r - x);
        plot(right - r + x, top + r - y);
        if (filled) {
            fillSpan(top + r - y, left + r - x + 1, right - r + x - 1);
            fillSpan(bottom - r + y, left + r - x + 1, right - r + x - 1);
            fillSpan(top + r - x, left + r - y + 1, right - r + y - 1);
            fillSpan(bottom - r + x, left + r - y + 1, right - r + y - 1);
        }
    });
    if (filled)
        for (std::int64_t row = std::max(top + r, firstRow), last = std::min(bottom - r, lastRow); row <= last; ++row)
            fillSpan(row, left + 1, right - 1);
    edge(left + r, top, right - r, top);
    edge(right, top + r, right, bottom - r);
    edge(left + r, bottom, right - r, bottom);
    edge(left, top + r, left, bottom - r);
}

} // namespace displayraster
