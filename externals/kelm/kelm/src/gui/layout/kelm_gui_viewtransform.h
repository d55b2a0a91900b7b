// The arithmetic of views that show a picture of fixed logical size (a screen page, a bitmap)
// at a zoom, without a window: the transform between the picture and the window, the transform
// that fits the picture into a window, the marching-ants outline of a selected rectangle, the
// eight resize handles around a selection, and the zoom steps and the logarithmic zoom slider
// that every zoom control shares. Integer results saturate to the int range.
#pragma once

#include <wx/gdicmn.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelm::gui::wx {

// A picture point (x, y) lies at (x × scale + offsetX, y × scale + offsetY) of the paint context;
// a window's client coordinates add its scroll origin (the negated view start) to that.
struct ViewTransform
{
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;

    bool operator==(const ViewTransform&) const = default;
};

// trunc(value), limited to the int range; 0 for NaN.
int saturatingInt(double value);

// A client point as a picture point: each axis (c − origin − offset) × (1 / scale), truncated
// after the multiplication.
wxPoint clientToPage(const wxPoint& client, const wxPoint& scrollOrigin, const ViewTransform& view);
// A client rectangle as a picture rectangle: (trunc((x − origin.x − offsetX) / scale), likewise
// y, trunc(w / scale), trunc(h / scale)). With a zero origin it maps the paint context's
// rectangles back.
wxRect clientToPage(const wxRect& client, const wxPoint& scrollOrigin, const ViewTransform& view);
// A picture rectangle in the paint context: (trunc(x × scale + offsetX), trunc(y × scale +
// offsetY), trunc(w × scale), trunc(h × scale)). The paint context is already prepared for the
// scroll position, so no scroll origin is added.
wxRect pageToPaint(const wxRect& page, const ViewTransform& view);
// The same on a plain client context: pageToPaint moved by the scroll origin.
wxRect pageToClient(const wxRect& page, const wxPoint& scrollOrigin, const ViewTransform& view);

// The transform that shows the whole picture centred in the client. The margin m is used only
// when it is smaller than both client sides: the picture then fits (w − m, h − m). scale is the
// smaller of the two ratios; the offsets are (client − scale × picture) × 0.5 on each axis.
// None for an empty picture or client (a caller keeps the transform it has).
std::optional<ViewTransform> fitTransform(const wxSize& page, const wxSize& client, int margin);

// --- The marching-ants outline of a selected rectangle. ---

// The dash offset of a steady millisecond clock: one dash length (4) every 300 ms, in 0 …
// 65535.
std::int32_t selectionOutlineOffset(std::int64_t milliseconds);

// The dashed line's closed polygon around the corners (x, y), (x + w − 1, y), (x + w − 1,
// y + h − 1), (x, y + h − 1), clockwise from the top-left, starting offset pixels along the
// perimeter (offset taken modulo 2 × (w + h)): the start point, the four corners that follow it,
// and the start point again when it lies inside a side. Empty for a rectangle without area.
std::vector<wxPoint> selectionOutlinePolygon(const wxRect& rect, std::int32_t offset);

// --- The resize handles around a selection. ---

// Edge bits of a handle: the edges of the selection it moves.
enum ResizeEdge : std::uint32_t
{
    ResizeTop = 0x1,
    ResizeLeft = 0x10,
    ResizeBottom = 0x100,
    ResizeRight = 0x1000,
};

struct ResizeHandle
{
    wxRect rect;
    std::uint32_t edges = 0;
};

class ResizeHandles
{
public:
    static constexpr int Count = 8;
    // The grow of a selection's bounding rectangle (in the window) that gives the frame.
    static constexpr int FrameGrow = 4;

    // trunc(percent × 6 / 100) + 1 pixels: 7 at 96 DPI (100 %), 13 at 192.
    static int handleSize(unsigned percent);

    // No frame and eight empty handles: nothing is hit.
    ResizeHandles();

    // Stores the frame (the selection's rectangle in the window, already grown by FrameGrow),
    // the frame line (the frame grown by size / 2, so that it runs through the handles' middle),
    // and the handles of size × size in the order top, left, bottom, right, top-left,
    // bottom-left, bottom-right, top-right: x = frame.x + (w − 1 with the right bit, else
    // 1 − size with the left bit, else (w − size) / 2), y likewise with the bottom and top bits.
    void update(const wxRect& frame, int size);
    // Back to no frame.
    void clear();

    const wxRect& frame() const noexcept { return m_frame; }
    const wxRect& frameLine() const noexcept { return m_frameLine; }
    const std::array<ResizeHandle, Count>& handles() const noexcept { return m_handles; }
    bool isEmpty() const noexcept { return m_frame.IsEmpty(); }

    // The edge mask of the first handle (in the order above) that holds the point; 0 for none.
    std::uint32_t hitTest(const wxPoint& point) const;

private:
    wxRect m_frame;
    wxRect m_frameLine;
    std::array<ResizeHandle, Count> m_handles;
};

// The sizing cursor of a handle's edges: north-south for top and bottom, west-east for left and
// right, north-west–south-east for top-left and bottom-right, north-east–south-west for
// bottom-left and top-right; the arrow for any other mask.
wxStockCursor resizeHandleCursor(std::uint32_t edges);

// --- Zoom steps and the zoom slider, in percent (100 = scale 1). ---

inline constexpr double MinZoomPercent = 10.0;
inline constexpr double MaxZoomPercent = 1600.0;
// The slider spans 10 % … 1000 % logarithmically.
inline constexpr double SliderMinPercent = 10.0;
inline constexpr double SliderMaxPercent = 1000.0;

// +10 below 100 %, else +50.
int zoomInPercent(int percent);
// −10 below 150 %, else −50.
int zoomOutPercent(int percent);
// Within MinZoomPercent … MaxZoomPercent; NaN gives the minimum.
double limitZoomPercent(double percent);
// The percentage a scale shows: trunc(scale × 100), a scale that lies a rounding error below a
// whole percentage (0.29 × 100 = 28.999…) counting as that percentage.
int zoomPercentOfScale(double scale);
// (log10(percent) − log10(10)) / (log10(1000) − log10(10)); a percentage at or below 0 gives 0.
double zoomSliderFraction(double percent);
// trunc(10 ^ (fraction × 2 + 1)).
int zoomSliderPercent(double fraction);

// The side of the checkerboard tile behind a bitmap: percent × 16 / 100 (integer division).
int checkerboardTileSize(unsigned percent);

// What a zoom control drives: a view with a scale (1.0 = 100 %) and a fit mode.
class ZoomControlsTarget
{
public:
    virtual ~ZoomControlsTarget() = default;
    virtual double zoom() const = 0;
    // A fixed scale; fit mode ends.
    virtual void setZoom(double scale) = 0;
    virtual bool isFitMode() const = 0;
    virtual void setFitMode(bool on) = 0;

protected:
    ZoomControlsTarget() = default;
    ZoomControlsTarget(const ZoomControlsTarget&) = default;
    ZoomControlsTarget& operator=(const ZoomControlsTarget&) = default;
};

} // namespace kelm::gui::wx
