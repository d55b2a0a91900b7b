// The window-free half of the self-painted command controls (task button, tool-bar tools,
// busy arc): their sizes, colours and geometry as plain functions, and their anti-aliased
// drawing into a pixel buffer of our own that is later copied into a window's bitmap.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_aggbitmap.h"

#include <agg_pixfmt_rgba.h>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstdint>
#include <optional>
#include <vector>

class wxBitmap;

namespace kelm::gui::wx {

// --- The pixel buffer. ---

// Opaque 32-bit pixels (red, green, blue, alpha) with the one AGG set-up over them.
class PixelCanvas
{
public:
    using Format = agg::pixfmt_rgba32;

    // A negative side counts as 0; an empty canvas draws nothing.
    PixelCanvas(int width, int height);
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }
    bool empty() const noexcept { return m_width == 0 || m_height == 0; }
    AggBitmap<Format>& agg() noexcept { return m_agg; }

    void clear(const wxColour& colour);
    // x from x1 to x2 exclusive, y likewise, clipped; no blending.
    void fillRect(int x1, int y1, int x2, int y2, const wxColour& colour);
    // A one-pixel outline along the inside of the rectangle's edges.
    void outlineRect(int x1, int y1, int x2, int y2, const wxColour& colour);
    // Opaque black outside the canvas.
    wxColour pixel(int x, int y) const;

    // The pixels as an RGB image; invalid for an empty canvas.
    wxImage toImage() const;
    // Into the top-left corner of bitmap (which may be larger), through a wxImage.
    void copyInto(wxBitmap& bitmap) const;

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
    AggBitmap<Format> m_agg;
};

// --- Task button. ---

struct TaskButtonMeasures
{
    wxSize icon{0, 0};       // (0, 0) when the icon renders no valid bitmap
    wxSize title{0, 0};      // in the title font
    bool hasNote = false;
    wxSize note{0, 0};       // the note as multi-line text in the note font
    int charHeight = 0;      // of the title or the note font, whichever was measured last
    bool hasDetail = false;
    wxSize detail{0, 0};     // the detail line in the detail font
};

// 10 + icon + 5 (with an icon) + text column wide, 10 + title + 5 + note (with a note) + 5 +
// detail (with a detail) + half a character high; the text column is the title + 42, the note
// + 24 or the detail + 24, whichever is widest. The detail is drawn below the note: left out,
// the line was cut by the button's edge.
wxSize taskButtonSize(const TaskButtonMeasures& measures);

// Split at every line feed, empty lines kept; an empty note has no lines.
std::vector<String> splitNoteLines(const String& note);

struct TaskButtonFrame
{
    wxColour outer, fillTop, fillBottom, innerTop, innerBottom;
};

struct TaskButtonLook
{
    bool dark = false;
    wxColour background;
    // Light theme: the soft frame, when hovered or focused.
    std::optional<TaskButtonFrame> frame;
    // Dark theme: a plain rectangle over the whole button, when hovered or focused.
    std::optional<wxColour> darkFill;
    wxColour darkOutline;
};

// The light theme's colour table; the dark theme's from system colours 12, 13, 15 and 16.
TaskButtonLook taskButtonLook(bool hovered, bool focused, bool dark);

// The background and the frame of look over the whole canvas.
void drawTaskButtonFrame(PixelCanvas& canvas, const TaskButtonLook& look);

// --- Tool-bar tools. ---

// The state bits of a tool-bar item.
inline constexpr int ToolStateHover = 2;
inline constexpr int ToolStatePressed = 4;
inline constexpr int ToolStateDisabled = 8;
inline constexpr int ToolStateChecked = 32;

// The background colour of a tool in state: pressed or disabled keep highlight; hovered (or
// sticky) and checked blend towards checked by 0.7 and back towards face by 0.2; checked alone
// is checked; anything else keeps highlight.
wxColour toolStateColour(int state, bool sticky, const wxColour& highlight, const wxColour& checked,
                         const wxColour& face);

// Whether a tool in state gets its background filled.
bool toolHasBackground(int state, bool sticky);

// --- Busy arc. ---

// Half-way from background to white on a dark background, to black on a light one.
wxColour throbberColour(const wxColour& background);

struct ThrobberGeometry
{
    double centreX = 0;
    double centreY = 0;
    double lineWidth = 0;
    double radius = 0;   // may be 0 or below for tiny sizes: nothing is drawn then
};
ThrobberGeometry throbberGeometry(int width, int height);

// Radians from the positive x axis, y pointing down; the arc runs from start down to end.
struct ThrobberAngles
{
    double start = 0;
    double end = 0;
};
inline constexpr double ThrobberFastPeriod = 1000.0;
inline constexpr double ThrobberSlowPeriod = 2200.0;
ThrobberAngles throbberAngles(std::uint32_t milliseconds);

// The background, then while running the arc at the time in colour.
void drawThrobber(PixelCanvas& canvas, const wxColour& background, bool running, const wxColour& colour,
                  std::uint32_t milliseconds);

} // namespace kelm::gui::wx
