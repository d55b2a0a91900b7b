// What every owner-drawn scroll bar shares: the per-bar state (ScrollBarSkin) with its geometry,
// hit testing and painting, the six-colour palette and the cached arrow glyphs. The geometry is
// plain arithmetic, done in 64 bits: a grid of a few million pixels makes page × track and
// (position − minimum) × (track − thumb) overflow 32 bits, and the thumb would jump.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class wxDC;
class wxWindow;

namespace kelm::gui::wx {

// The six colours of an owner-drawn bar.
class ScrollBarColours
{
public:
    enum Entry
    {
        Background = 0,
        Thumb = 1,
        ThumbHover = 2,
        ThumbDragged = 3,
        Arrow = 4,
        ArrowHover = 5,
    };

    // The palette of one theme.
    static ScrollBarColours forTheme(bool dark);
    // Process-wide, made on first use from the application's theme at that moment (light
    // without an App); a later theme change does not alter it.
    static const ScrollBarColours& instance();

    const wxColour& operator[](Entry entry) const { return m_colours[entry]; }

private:
    std::array<wxColour, 6> m_colours;
};

// One arrow glyph: per colour, the icon of the path in a 16 × 16 box, built on first request.
class GlyphIconCache
{
public:
    explicit GlyphIconCache(std::string pathData) : m_pathData(std::move(pathData)) {}

    const Icon& icon(const wxColour& colour);

    // Process-wide caches of the four arrows.
    static GlyphIconCache& up();
    static GlyphIconCache& down();
    static GlyphIconCache& left();
    static GlyphIconCache& right();

private:
    std::string m_pathData;
    std::map<std::uint32_t, Icon> m_icons;   // by 0xRRGGBBAA
};

// The part of a bar under a point.
enum class ScrollBarPart
{
    None,
    FirstArrow,
    SecondArrow,
    PageBefore,
    PageAfter,
    Thumb,
};

// What a click on a part scrolls by: lines and pages, each −1, 0 or +1.
struct ScrollBarStep
{
    int lines = 0;
    int pages = 0;

    friend bool operator==(const ScrollBarStep&, const ScrollBarStep&) = default;
};
ScrollBarStep clickStep(ScrollBarPart part);

struct ScrollBarSkin
{
    static constexpr int Horizontal = 4;   // wxHORIZONTAL
    static constexpr int Vertical = 8;     // wxVERTICAL

    wxRect rect;
    int orientation = Vertical;
    int position = 0;
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    bool thumbDragged = false;
    int thumbPixel = -1;
    bool present = false;

    bool isVertical() const { return orientation == Vertical; }
    // Across the bar: width of a vertical bar, height of a horizontal one.
    int thickness() const;
    // Along the bar.
    int length() const;
    // maximum − minimum + 1 when maximum > minimum, else 1.
    std::int64_t range() const;

    wxRect firstArrowRect() const;
    wxRect secondArrowRect() const;
    wxRect trackRect() const;
    wxRect thumbRect() const;
    wxRect pageBeforeRect() const;
    wxRect pageAfterRect() const;

    // Pixel offset along the track of a position, and back, over the pixels the thumb travels
    // (the track less the thumb as drawn, its minimum length included): a pressed thumb stays
    // where it rested. A position is taken in 64 bits: the end of the last page
    // (maximum − page + 1) may lie past INT_MAX.
    int posToPixel(std::int64_t position) const;
    int pixelToPos(int pixel) const;

    // The part at a coordinate along the axis (x of a horizontal bar, y of a vertical one);
    // the thumb is asked before the page areas, which share its end pixels.
    ScrollBarPart partAt(int coordinate) const;
    ScrollBarPart partAt(const wxPoint& point) const { return partAt(isVertical() ? point.y : point.x); }

    // Whether paint draws anything: maximum ≠ minimum and maximum ≥ page.
    bool paintable() const { return maximum != minimum && maximum >= page; }

    // Paints with the mouse read from the screen into window's client coordinates (no hover
    // without a window), glyphs at the window's scale.
    void paint(wxDC& dc, const wxWindow* window, const ScrollBarColours& colours) const;
    // The same with the mouse given (in the DC's coordinates) and the glyph scale in percent.
    void paint(wxDC& dc, std::optional<wxPoint> mouse, int scalePercent, const ScrollBarColours& colours) const;

private:
    // Along-axis start and length of the track and of the thumb, 64-bit-safe.
    struct Span
    {
        int start = 0;
        int length = 0;
    };
    int start() const { return isVertical() ? rect.y : rect.x; }
    // A negative page counts as none: its products with a long track would overflow 64 bits.
    std::int64_t pageSize() const;
    Span trackSpan() const;
    // Along the axis: the thumb's length on a track that long, and the track less the thumb.
    std::int64_t thumbLength(std::int64_t trackLength) const;
    std::int64_t thumbTravel() const;
    Span thumbSpan() const;
    wxRect alongAxis(Span span) const;
};

} // namespace kelm::gui::wx
