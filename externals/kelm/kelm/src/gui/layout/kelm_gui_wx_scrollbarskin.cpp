/*
 * Works out where the arrows, track, thumb and page areas of an owner-drawn scroll bar lie, and
 * paints them. No geometry is stored: trackSpan and thumbSpan derive it afresh from the bar's
 * rectangle, range, page and position, and both hit testing and painting build on them, so a click
 * lands on what was drawn. posToPixel and pixelToPos convert over the same thumb travel. The
 * default palette and the arrow icons are kept process-wide and made on first use.
 */
#include "gui/layout/kelm_gui_wx_scrollbarskin.h"

#include "gui/app/kelm_gui_wx_app.h"

#include <wx/dc.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <limits>

namespace kelm::gui::wx {

namespace {

constexpr double GlyphBox = 16.0;

// Saturates, so a coordinate too large for an int stays at the nearest limit instead of wrapping
// to the opposite sign.
int toInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Alpha takes the lowest byte, so colours that differ only in alpha get separate icons; the opaque
// (62, 62, 66) gives 0x3E3E42FF.
std::uint32_t colourKey(const wxColour& colour)
{
    return (std::uint32_t{colour.Red()} << 24) | (std::uint32_t{colour.Green()} << 16) | (std::uint32_t{colour.Blue()} << 8) |
           std::uint32_t{colour.Alpha()};
}

} // namespace

ScrollBarColours ScrollBarColours::forTheme(bool dark)
{
    ScrollBarColours colours;
    // Both lists must follow the order of the Entry enumerators, which operator[] uses as plain
    // indexes. The last four light entries are equal, so in that theme a dragged thumb looks like
    // a hovered one and arrows show no hover.
    if (dark) {
        colours.m_colours = {wxColour(62, 62, 66),    wxColour(104, 104, 104), wxColour(158, 158, 158),
                             wxColour(239, 235, 239), wxColour(158, 158, 158), wxColour(28, 151, 234)};
    } else {
        colours.m_colours = {wxColour(232, 232, 232), wxColour(210, 210, 210), wxColour(134, 134, 134),
                             wxColour(134, 134, 134), wxColour(134, 134, 134), wxColour(134, 134, 134)};
    }
    return colours;
}

const ScrollBarColours& ScrollBarColours::instance()
{
    static const ScrollBarColours colours = forTheme(isDarkTheme());
    return colours;
}

const Icon& GlyphIconCache::icon(const wxColour& colour)
{
    // References handed out stay valid while other colours are added, as a std::map never moves
    // its elements. The map has no lock, so the caches belong to one thread.
    const std::uint32_t key = colourKey(colour);
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.emplace(key, pathIcon(m_pathData, 0.0, 0.0, GlyphBox, GlyphBox, colour)).first;
    return found->second;
}

GlyphIconCache& GlyphIconCache::up()
{
    static GlyphIconCache cache("m 3,11 5,-5 5,5 z");
    return cache;
}

GlyphIconCache& GlyphIconCache::down()
{
    static GlyphIconCache cache("m 3,5 5,5 5,-5 z");
    return cache;
}

GlyphIconCache& GlyphIconCache::left()
{
    static GlyphIconCache cache("m 11,3 -5,5 5,5 z");
    return cache;
}

GlyphIconCache& GlyphIconCache::right()
{
    static GlyphIconCache cache("m 5,3 5,5 -5,5 z");
    return cache;
}

ScrollBarStep clickStep(ScrollBarPart part)
{
    switch (part) {
    case ScrollBarPart::FirstArrow:
        return {-1, 0};
    case ScrollBarPart::SecondArrow:
        return {1, 0};
    case ScrollBarPart::PageBefore:
        return {0, -1};
    case ScrollBarPart::PageAfter:
        return {0, 1};
    case ScrollBarPart::None:
    case ScrollBarPart::Thumb:
        break;
    }
    return {};
}

int ScrollBarSkin::thickness() const
{
    return isVertical() ? rect.width : rect.height;
}

int ScrollBarSkin::length() const
{
    return isVertical() ? rect.height : rect.width;
}

std::int64_t ScrollBarSkin::range() const
{
    // Both ends count: 0 to 999 is 1000 positions. The 1 for an empty or reversed range also keeps
    // thumbLength from dividing by zero.
    if (maximum > minimum)
        return std::int64_t{maximum} - minimum + 1;
    return 1;
}

std::int64_t ScrollBarSkin::pageSize() const
{
    return std::max(page, 0);
}

wxRect ScrollBarSkin::alongAxis(Span span) const
{
    if (isVertical())
        return {rect.x, span.start, rect.width, span.length};
    return {span.start, rect.y, span.length, rect.height};
}

ScrollBarSkin::Span ScrollBarSkin::trackSpan() const
{
    const std::int64_t t = std::max(thickness(), 0);
    const std::int64_t bar = std::max(length(), 0);
    // The arrows are squares as long as the bar is thick. A bar 200 long and 17 thick leaves 200 -
    // 34 = 166 track pixels from 17 on; one only 40 long would leave 6, less than 17, and gets a
    // middle track of 18 pixels from 11 instead.
    const std::int64_t inner = bar - 2 * t;
    if (inner >= t)
        return {toInt(start() + t), toInt(inner)};
    // Too short for arrows and a track: the track is the bar's middle.
    const std::int64_t shortLength = std::min(bar, t) + 1;
    return {toInt(start() + (bar - shortLength) / 2), toInt(shortLength)};
}

std::int64_t ScrollBarSkin::thumbLength(std::int64_t trackLength) const
{
    // A page of 100 in a range of 1000 on a 166-pixel track gives 16 pixels. Half the thickness is
    // the least length, so a huge range still leaves a thumb to grab; on a very short bar that
    // minimum can exceed the track, so the users of this value limit the remaining travel to 0.
    const std::int64_t thumb = std::min<std::int64_t>(pageSize() * trackLength / range(), trackLength);
    return std::max<std::int64_t>(thumb, std::max(thickness(), 0) / 2);
}

std::int64_t ScrollBarSkin::thumbTravel() const
{
    const std::int64_t trackLength = trackSpan().length;
    return std::max<std::int64_t>(trackLength - thumbLength(trackLength), 0);
}

ScrollBarSkin::Span ScrollBarSkin::thumbSpan() const
{
    const Span track = trackSpan();
    const std::int64_t trackLength = track.length;
    const std::int64_t r = range();
    const std::int64_t shown = pageSize();
    const std::int64_t thumb = thumbLength(trackLength);
    std::int64_t offset = 0;
    // While dragged, the thumb follows thumbPixel and not the position, so it moves smoothly when
    // one position spans many pixels. Otherwise position 450 of 0 to 999, with page 100, track 166
    // and thumb 16, gives 450 * 150 / 900 = 75.
    if (thumbDragged) {
        offset = thumbPixel;
    } else if (r - shown > 0) {
        offset = (std::int64_t{position} - minimum) * std::max<std::int64_t>(trackLength - thumb, 0) / (r - shown);
    }
    // A position or a dragged pixel beyond the end keeps the thumb inside the track.
    offset = std::clamp<std::int64_t>(offset, 0, std::max<std::int64_t>(trackLength - thumb, 0));
    return {toInt(track.start + offset), toInt(thumb)};
}

wxRect ScrollBarSkin::firstArrowRect() const
{
    const int t = thickness();
    return {rect.x, rect.y, t, t};
}

wxRect ScrollBarSkin::secondArrowRect() const
{
    const int t = thickness();
    if (isVertical())
        return {rect.x, rect.y + rect.height - t, t, t};
    return {rect.x + rect.width - t, rect.y, t, t};
}

wxRect ScrollBarSkin::trackRect() const
{
    return alongAxis(trackSpan());
}

wxRect ScrollBarSkin::thumbRect() const
{
    return alongAxis(thumbSpan());
}

wxRect ScrollBarSkin::pageBeforeRect() const
{
    const Span track = trackSpan();
    const Span thumb = thumbSpan();
    // Reaches one pixel into the thumb, so the length is at least 1 even with the thumb at the
    // start of the track.
    return alongAxis({track.start, thumb.start - track.start + 1});
}

wxRect ScrollBarSkin::pageAfterRect() const
{
    const Span track = trackSpan();
    const Span thumb = thumbSpan();
    const int last = thumb.start + thumb.length - 1;
    return alongAxis({last, track.start + track.length - last});
}

int ScrollBarSkin::posToPixel(std::int64_t pos) const
{
    const std::int64_t r = range();
    const std::int64_t shown = pageSize();
    if (r - shown <= 0)
        return 0;
    const std::int64_t free = thumbTravel();
    // Beyond the int positions and their end the products would overflow.
    pos = std::clamp<std::int64_t>(pos, std::numeric_limits<int>::min(), std::int64_t{std::numeric_limits<int>::max()} + 1);
    // With a travel of 150 pixels and a page of 100 in 1000, position 450 is pixel 75, and
    // pixelToPos turns 75 back into 450. Both divisions truncate, so where positions outnumber
    // pixels the round trip can end on a lower position.
    return toInt((pos - minimum) * free / (r - shown));
}

int ScrollBarSkin::pixelToPos(int pixel) const
{
    const std::int64_t r = range();
    const std::int64_t shown = pageSize();
    const std::int64_t free = thumbTravel();
    if (free <= 0)
        return 0;
    return toInt(minimum + std::int64_t{pixel} * (r - shown) / free);
}

ScrollBarPart ScrollBarSkin::partAt(int coordinate) const
{
    const auto inside = [coordinate, this](const wxRect& part) {
        const int from = isVertical() ? part.y : part.x;
        const int size = isVertical() ? part.height : part.width;
        return size > 0 && coordinate >= from && coordinate - from < size;
    };
    // The arrows go first because on a short bar their squares overlap the track: at 40 long and
    // 17 thick they take 0 to 16 and 23 to 39, which leaves 17 to 22 to the thumb and page areas.
    if (inside(firstArrowRect()))
        return ScrollBarPart::FirstArrow;
    if (inside(secondArrowRect()))
        return ScrollBarPart::SecondArrow;
    if (inside(thumbRect()))
        return ScrollBarPart::Thumb;
    if (inside(pageBeforeRect()))
        return ScrollBarPart::PageBefore;
    if (inside(pageAfterRect()))
        return ScrollBarPart::PageAfter;
    return ScrollBarPart::None;
}

void ScrollBarSkin::paint(wxDC& dc, const wxWindow* window, const ScrollBarColours& colours) const
{
    std::optional<wxPoint> mouse;
    if (window != nullptr)
        mouse = window->ScreenToClient(wxGetMousePosition());
    paint(dc, mouse, windowScalePercent(window), colours);
}

void ScrollBarSkin::paint(wxDC& dc, std::optional<wxPoint> mouse, int scalePercent, const ScrollBarColours& colours) const
{
    if (!paintable())
        return;
    const wxRect first = firstArrowRect();
    const wxRect second = secondArrowRect();
    const wxRect track = trackRect();
    wxRect thumb = thumbRect();
    const auto under = [&mouse](const wxRect& part) { return mouse && part.Contains(*mouse); };

    GlyphIconCache& firstGlyph = isVertical() ? GlyphIconCache::up() : GlyphIconCache::left();
    GlyphIconCache& secondGlyph = isVertical() ? GlyphIconCache::down() : GlyphIconCache::right();
    const wxColour& firstColour = colours[under(first) ? ScrollBarColours::ArrowHover : ScrollBarColours::Arrow];
    const wxColour& secondColour = colours[under(second) ? ScrollBarColours::ArrowHover : ScrollBarColours::Arrow];
    // Tested before the thumb is narrowed, so hovering counts over the full thickness. Of 17
    // pixels a fifth, 3, then comes off each side and 11 are drawn.
    const bool thumbHovered = under(thumb);

    if (isVertical())
        thumb.Deflate(thumb.width / 5, 0);
    else
        thumb.Deflate(0, thumb.height / 5);

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours[ScrollBarColours::Background]));
    dc.DrawRectangle(rect);

    if (track.width > 0 && track.height > 0 && length() >= thickness()) {
        const auto drawGlyph = [&dc, scalePercent](GlyphIconCache& glyph, const wxColour& colour, const wxRect& square) {
            const Icon& icon = glyph.icon(colour);
            if (!icon.source())
                return;
            const wxBitmap bitmap = icon.source()->bitmap(scalePercent);
            if (!bitmap.IsOk())
                return;
            const wxPoint at(square.x + (square.width - bitmap.GetWidth()) / 2, square.y + (square.height - bitmap.GetHeight()) / 2);
            // A bitmap larger than its square gets a negative offset and would spill over its
            // surroundings without the clip.
            wxDCClipper clip(dc, square);
            dc.DrawBitmap(bitmap, at, true);
        };
        drawGlyph(firstGlyph, firstColour, first);
        drawGlyph(secondGlyph, secondColour, second);
    }

    // Dragging wins over hover, as the mouse may leave the thumb while the button is held.
    const ScrollBarColours::Entry thumbEntry = thumbDragged  ? ScrollBarColours::ThumbDragged
                                               : thumbHovered ? ScrollBarColours::ThumbHover
                                                              : ScrollBarColours::Thumb;
    dc.SetBrush(wxBrush(colours[thumbEntry]));
    dc.DrawRectangle(thumb);
}

} // namespace kelm::gui::wx
