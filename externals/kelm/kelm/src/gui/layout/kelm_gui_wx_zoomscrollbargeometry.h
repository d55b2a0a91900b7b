// The arithmetic of the zoom scroll bar, without a window: a view of length units starting at
// start within total units, how pixels turn into units, where the thumb and its grips are,
// and what a drag of the thumb or of a grip does to the view. Every value from outside is
// clamped; products and quotients are taken in 128 bits and saturate, so totals near the
// int64 limit neither overflow nor divide by zero.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>
#include <optional>

namespace kelm::gui::wx {

struct ZoomView
{
    std::int64_t start = 0;
    std::int64_t length = 1;
    std::int64_t total = 1;

    friend bool operator==(const ZoomView&, const ZoomView&) = default;
};

// The parts of the bar under the mouse or being dragged.
enum ZoomBarPart : int
{
    ZoomBarTrack = 1,
    ZoomBarThumb = 2,
    ZoomBarStartGrip = 3,
    ZoomBarEndGrip = 4,
};

// Bounds of the visible length; a negative bound is none.
struct ZoomLengthBounds
{
    std::int64_t minimum = -1;
    std::int64_t maximum = -1;
};

// At least the minimum, at most the maximum, each when 0 or more; the maximum wins.
std::int64_t clampLength(std::int64_t length, const ZoomLengthBounds& bounds);

// The view a bar stores: a negative total counts as 0; the length through clampLength, then
// within [1, total] (0 when total is 0); the start within [0, total - length].
ZoomView normalizedView(const ZoomView& view, const ZoomLengthBounds& bounds);

// zoom and position are fractions in [0, 1]: a NaN zoom shows everything, a NaN position
// counts as 0. The length is trunc(zoom × total), at least 1; the start trunc((total -
// length) × position).
ZoomView relativeView(double zoom, double position, std::int64_t total, const ZoomLengthBounds& bounds);

// length / total (1 when total is 0); start / (total - length) (0 when they are equal).
double zoomFraction(const ZoomView& view);
double positionFraction(const ZoomView& view);

// (total - length) × pixels / width; 0 when the width is not positive.
std::int64_t pixelsToUnits(const ZoomView& view, std::int64_t pixels, int width);

// The start after moving by pixels over a bar of that width, within [0, total - length].
std::int64_t steppedStart(const ZoomView& view, std::int64_t pixels, int width);

struct ZoomBarMetrics
{
    wxSize client;              // W × H
    int crossMargin = 0;
    int minThumbLength = 17;
    int gripLength = 6;
    bool hasGrips = true;
};

wxRect zoomThumbRect(const ZoomView& view, const ZoomBarMetrics& metrics);
// first: the start grip, else the end grip.
wxRect zoomGripRect(const ZoomView& view, const ZoomBarMetrics& metrics, bool first);
// The thumb body without its grips, or one grip; empty for the track.
wxRect zoomPartRect(const ZoomView& view, const ZoomBarMetrics& metrics, int part);
int zoomHitTest(const ZoomView& view, const ZoomBarMetrics& metrics, const wxPoint& point);

// What the press remembered.
struct ZoomDragStart
{
    std::int64_t start = 0;   // start when the drag began
    std::int64_t end = 0;     // start + length then
};

// The view after dragging part by dy pixels since the press over a bar of height
// barHeight; nothing for the track, or when the bar is not taller than minThumbLength
// (no pixels to share out).
std::optional<ZoomView> draggedView(const ZoomView& view, int part, int dy, int barHeight, int minThumbLength,
                                    const ZoomDragStart& drag, const ZoomLengthBounds& bounds);

} // namespace kelm::gui::wx
