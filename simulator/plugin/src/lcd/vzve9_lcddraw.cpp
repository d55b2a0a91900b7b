/*
 * Draws pixels, lines, shapes, masks, pictures and text into the layer that is current at the time
 * of the call. Solid spans and lines go through the shared raster target, which must be given the
 * layer with setTarget first; single pixels, XOR drawing and copied rows write to the layer buffer
 * directly after their own cut to its edges. Curves and rectangles get their geometry from
 * displayraster, which hands coordinates to small callbacks that draw them. Pixel coordinates are
 * handled as 64-bit numbers, so sums such as centre plus offset cannot overflow.
 */
#include "lcd/vzve9_lcddraw.h"

#include "lcd/vzve9_lcdlayers.h"
#include "lcd/vzve9_rastertarget.h"
#include "lcd/vzve9_statusfont.h"

#include "setup_displayraster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vzve9 {

namespace {

// The tables of the disc and of the polygon fill hold one entry per row of a 480-row layer.
constexpr int TableRows = 480;
// Marks a row of the polygon fill that no edge has crossed yet.
constexpr std::int16_t NoCrossing = -100;

inline bool inside(const LcdLayer& layer, std::int64_t x, std::int64_t y) noexcept
{
    return x >= 0 && y >= 0 && x < layer.width && y < layer.height;
}

inline std::uint8_t* pixelAt(const LcdLayer& layer, std::int64_t x, std::int64_t y) noexcept
{
    // Checks nothing itself: the caller must have made sure that the buffer exists and that the
    // position is inside. With a stride of 2400, pixel (2, 1) starts at byte 2400 + 6 = 2406.
    return layer.buffer + static_cast<std::size_t>(y) * layer.stride + static_cast<std::size_t>(x) * 3;
}

inline void setPixel(const LcdLayer& layer, std::int64_t x, std::int64_t y, std::uint32_t colour) noexcept
{
    if (!layer.buffer || !inside(layer, x, y))
        return;
    std::uint8_t* pixel = pixelAt(layer, x, y);
    // The colour is 0x00RRGGBB and the layer stores blue first, so the lowest byte goes first.
    pixel[0] = colour & 0xFF;
    pixel[1] = (colour >> 8) & 0xFF;
    pixel[2] = (colour >> 16) & 0xFF;
}

inline void xorPixel(const LcdLayer& layer, std::int64_t x, std::int64_t y, std::uint32_t colour) noexcept
{
    if (!layer.buffer || !inside(layer, x, y))
        return;
    std::uint8_t* pixel = pixelAt(layer, x, y);
    // Drawing the same pixel twice with the same colour restores it, so it matters to XOR callers
    // how often a pixel is hit.
    pixel[0] ^= colour & 0xFF;
    pixel[1] ^= (colour >> 8) & 0xFF;
    pixel[2] ^= (colour >> 16) & 0xFF;
}

inline void plot(const LcdLayer& layer, std::int64_t x, std::int64_t y, std::uint32_t colour, bool xorMode) noexcept
{
    if (xorMode)
        xorPixel(layer, x, y, colour);
    else
        setPixel(layer, x, y, colour);
}

inline bool xorRequested(int flag) noexcept
{
    // A flag of 0x100 has a zero low byte and therefore means solid.
    return (flag & 0xFF) != 0;
}

// Solid pixels x0 to x1 of row y through the raster target; nothing when x0 > x1.
void solidSpan(std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t colour) noexcept
{
    // Draws on the target set last, so the caller must have called setTarget for its layer.
    if (x0 <= x1)
        rasterTarget().span(y, x0, x1, colour);
}

// The Bresenham line after its start pixel: step k (1 to n) moves the major axis k pixels and
// the minor axis floor((n / 2 + k x minor) / n) pixels. Only the steps whose major coordinate
// lies on the layer are walked, so far endpoints cost nothing.
void xorLine(const LcdLayer& layer, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
             std::uint32_t colour) noexcept
{
    // The start pixel is drawn here and the loop begins at step 1; drawing it in both places would
    // cancel it.
    xorPixel(layer, x0, y0, colour);
    const std::int64_t dx = std::llabs(x1 - x0);
    const std::int64_t dy = std::llabs(y1 - y0);
    const std::int64_t sx = x1 - x0 > 0 ? 1 : -1;
    const std::int64_t sy = y1 - y0 > 0 ? 1 : -1;
    // A line with equal extents counts as steep, with y as its major axis.
    const bool shallow = dy < dx;
    const std::int64_t major = shallow ? dx : dy;
    const std::int64_t minor = shallow ? dy : dx;
    const std::int64_t majorStart = shallow ? x0 : y0;
    const std::int64_t majorStep = shallow ? sx : sy;
    const std::int64_t majorSize = shallow ? layer.width : layer.height;
    // The steps k whose major coordinate majorStart + majorStep x k lies in 0 .. majorSize - 1.
    std::int64_t first = majorStep > 0 ? -majorStart : majorStart - (majorSize - 1);
    // With majorStart 10, majorStep -1 and majorSize 800, first is 10 - 799 = -789, raised to 1
    // below, and last is 10, where the line reaches coordinate 0.
    std::int64_t last = majorStep > 0 ? majorSize - 1 - majorStart : majorStart;
    first = std::max<std::int64_t>(first, 1);
    // When both endpoints are the same pixel, major is 0, so last is at most 0, the loop does not
    // run and the division by major is never reached.
    last = std::min(last, major);
    const std::int64_t error = major / 2;
    for (std::int64_t k = first; k <= last; ++k) {
        // From (0, 0) to (5, 2) the error is 2 and steps 1 to 5 give (2 + 2k) / 5 = 0, 1, 1, 2, 2.
        // The product needs 128 bits because k can pass 2^31 while minor comes close to 2^32.
        const std::int64_t moved = static_cast<std::int64_t>(
            (static_cast<__int128>(error) + static_cast<__int128>(k) * minor) / major);
        if (shallow)
            xorPixel(layer, x0 + sx * k, y0 + sy * moved, colour);
        else
            xorPixel(layer, x0 + sx * moved, y0 + sy * k, colour);
    }
}

bool boxMissesLayer(const LcdLayer& layer, std::int64_t cx, std::int64_t cy, std::int64_t rx, std::int64_t ry) noexcept
{
    // The bounding box is inclusive on both sides, so a shape that merely touches column 0 or row
    // 0 still counts as visible.
    return cx + rx < 0 || cx - rx >= layer.width || cy + ry < 0 || cy - ry >= layer.height;
}

using displayraster::circleSteps;

}   // namespace

void lcd_clear(std::uint32_t colour) noexcept
{
    RasterTarget& target = rasterTarget();
    target.setTarget(lcd_current_layer());
    for (std::int64_t row = 0; row < target.height; ++row)
        target.span(row, 0, target.width - 1, colour);
}

void lcd_set_pixel(int x, int y, std::uint32_t colour) noexcept
{
    setPixel(lcd_current_layer(), x, y, colour);
}

void lcd_xor_pixel(int x, int y, std::uint32_t colour) noexcept
{
    xorPixel(lcd_current_layer(), x, y, colour);
}

void lcd_fill_rect(int x0, int y0, int x1, int y1, std::uint32_t colour) noexcept
{
    // The unsigned view decides the edge cases. With y0 = -5 and y1 = 10, top is 4294967291 and
    // nothing is drawn; with y0 = 0 and y1 = -1, bottom is 4294967295 and the fill runs to the
    // last row.
    const std::uint32_t top = static_cast<std::uint32_t>(y0);
    const std::uint32_t bottom = static_cast<std::uint32_t>(y1);
    if (top > bottom)
        return;
    RasterTarget& target = rasterTarget();
    target.setTarget(lcd_current_layer());
    // Compared in 64 bits, so a huge bottom is cut to the last row and a top beyond the layer
    // leaves the loop empty.
    const std::int64_t last = std::min<std::int64_t>(bottom, target.height - 1);
    for (std::int64_t row = top; row <= last; ++row)
        target.span(row, x0, x1, colour);
}

void lcd_draw_line(int x0, int y0, int x1, int y1, std::uint32_t colour) noexcept
{
    RasterTarget& target = rasterTarget();
    target.setTarget(lcd_current_layer());
    target.drawLine(x0, y0, x1, y1, colour);
}

void lcd_line(int x0, int y0, int x1, int y1, std::uint32_t colour, int xorFlag) noexcept
{
    if (!xorRequested(xorFlag))
        lcd_draw_line(x0, y0, x1, y1, colour);
    else
        xorLine(lcd_current_layer(), x0, y0, x1, y1, colour);
}

void lcd_draw_rect(int x0, int y0, int x1, int y1, std::uint32_t outline, std::uint8_t fill,
                   std::uint32_t fillColour) noexcept
{
    // The inside is filled for a fill value of exactly 1; a value such as 2 or 0xFF counts as no
    // fill. The callbacks reuse lcd_fill_rect and lcd_draw_line, each of which sets the raster
    // target itself.
    displayraster::rectangle(
        x0, y0, x1, y1, fill == 1,
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
            lcd_fill_rect(static_cast<int>(xa), static_cast<int>(ya), static_cast<int>(xb), static_cast<int>(yb),
                          fillColour);
        },
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
            lcd_draw_line(static_cast<int>(xa), static_cast<int>(ya), static_cast<int>(xb), static_cast<int>(yb),
                          outline);
        });
}

void lcd_draw_round_rect(int x0, int y0, int x1, int y1, int radius, std::uint32_t outline, std::uint8_t fill,
                         std::uint32_t fillColour) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    RasterTarget& target = rasterTarget();
    // Must come before the shape is walked, because the span and line callbacks below draw on the
    // target without setting it. The corner pixels go straight to the layer through setPixel
    // instead.
    target.setTarget(layer);
    displayraster::roundedRectangle(
        x0, y0, x1, y1, radius, fill == 1, 0, std::int64_t{target.height} - 1,
        [&](std::int64_t x, std::int64_t y) { setPixel(layer, x, y, outline); },
        [&](std::int64_t y, std::int64_t from, std::int64_t to) { solidSpan(y, from, to, fillColour); },
        [&](std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
            target.drawLine(xa, ya, xb, yb, outline);
        });
}

void lcd_draw_circle(int cx, int cy, int radius, std::uint32_t colour, int xorFlag) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    // The radius is checked before any step is made, as it sets the amount of work, and a circle
    // whose box misses the layer is skipped whole.
    if (!layer.buffer || radius > LcdMaxRadius || boxMissesLayer(layer, cx, cy, radius, radius))
        return;
    const bool xorMode = xorRequested(xorFlag);
    // Each step (x, y) is mirrored into all eight octants. A step (3, 4) around (100, 50) gives
    // (103, 54), (97, 54), (103, 46) and (97, 46), then with x and y swapped (104, 53), (96, 53),
    // (104, 47) and (96, 47). A step with x = 0 hits its pixels twice, so XOR leaves them
    // unchanged.
    circleSteps(radius, [&](std::int64_t x, std::int64_t y) {
        plot(layer, cx + x, cy + y, colour, xorMode);
        plot(layer, cx - x, cy + y, colour, xorMode);
        plot(layer, cx + x, cy - y, colour, xorMode);
        plot(layer, cx - x, cy - y, colour, xorMode);
        plot(layer, cx + y, cy + x, colour, xorMode);
        plot(layer, cx - y, cy + x, colour, xorMode);
        plot(layer, cx + y, cy - x, colour, xorMode);
        plot(layer, cx - y, cy - x, colour, xorMode);
    });
}

void lcd_draw_ellipse(int cx, int cy, int rx, int ry, std::uint32_t colour, int xorFlag) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    // The radii are widened before abs, since the absolute value of the smallest int does not fit
    // an int.
    if (!layer.buffer || std::abs(std::int64_t{rx}) > LcdMaxRadius || std::abs(std::int64_t{ry}) > LcdMaxRadius)
        return;
    if (boxMissesLayer(layer, cx, cy, std::abs(std::int64_t{rx}), std::abs(std::int64_t{ry})))
        return;
    const bool xorMode = xorRequested(xorFlag);
    // An ellipse has no diagonal symmetry, so each step is mirrored into four quadrants, not
    // eight. As with the circle, a step on an axis hits the same pixel twice and cancels under
    // XOR.
    displayraster::ellipseSteps(rx, ry, [&](std::int64_t x, std::int64_t y) {
        plot(layer, cx + x, cy + y, colour, xorMode);
        plot(layer, cx - x, cy + y, colour, xorMode);
        plot(layer, cx - x, cy - y, colour, xorMode);
        plot(layer, cx + x, cy - y, colour, xorMode);
    });
}

void lcd_fill_circle(int cx, int cy, int radius, std::uint32_t colour) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    if (!layer.buffer || radius > LcdMaxRadius)
        return;
    // Holds the half width of the disc for each layer row. The outline is collected here first and
    // painted afterwards, so that each row is painted once however many steps touch it.
    std::int32_t halfWidths[TableRows] = {};
    auto raise = [&](std::int64_t row, std::int64_t half) {
        // Row 0 keeps 0: a disc reaching the top row shows only its centre column there.
        if (row >= 1 && row < TableRows && halfWidths[row] < half)
            halfWidths[row] = static_cast<std::int32_t>(half);
    };
    // Several steps can fall on one row, and raise keeps the widest. With cy = 100, a step (1, 3)
    // raises rows 103 and 97 to at least 1, and rows 99 and 101 to at least 3.
    circleSteps(radius, [&](std::int64_t x, std::int64_t y) {
        raise(std::int64_t{cy} + y, x);
        raise(std::int64_t{cy} - y, x);
        raise(std::int64_t{cy} - x, y);
        raise(std::int64_t{cy} + x, y);
    });
    RasterTarget& target = rasterTarget();
    target.setTarget(layer);
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{cy} - radius, 0);
    // The table size is a limit of its own, as a layer may be taller than the table. A negative
    // radius puts first beyond last, so nothing is painted.
    const std::int64_t last = std::min<std::int64_t>({std::int64_t{cy} + radius, TableRows - 1, layer.height - 1});
    for (std::int64_t row = first; row <= last; ++row) {
        const std::int64_t half = halfWidths[row];
        // A disc beside the layer ends up with an empty span: with cx = 900, half = 50 and a width
        // of 800, the span would run from 850 to 799, which solidSpan ignores.
        solidSpan(row, std::max<std::int64_t>(0, std::int64_t{cx} - half),
                  std::min<std::int64_t>(std::int64_t{cx} + half, layer.width - 1), colour);
    }
}

void lcd_draw_polygon(int count, const LcdVertex* vertices, std::uint32_t outline, std::uint8_t fill,
                      std::uint32_t fillColour, int xorFlag) noexcept
{
    if (count <= 0 || !vertices)
        return;
    const LcdLayer& layer = lcd_current_layer();
    if (fill == 1 && layer.buffer && layer.height > 0) {
        const int lastRow = std::min<int>(TableRows - 1, layer.height - 1);
        int top = TableRows, bottom = 0;
        for (int i = 0; i < count; ++i) {
            top = std::min<int>(top, vertices[i].y);
            bottom = std::max<int>(bottom, vertices[i].y);
        }
        // Both ends are brought into the table. A polygon wholly above or below the layer keeps
        // one row here, but its edges then cover no row in the range, so nothing is filled.
        top = std::min(std::max(top, 0), lastRow);
        bottom = std::min(bottom, lastRow);
        std::int16_t firstCrossing[TableRows], secondCrossing[TableRows];
        // Just the rows from top to bottom are initialised, so the loops below must stay within
        // that range.
        for (int row = top; row <= bottom; ++row) {
            firstCrossing[row] = NoCrossing;
            secondCrossing[row] = NoCrossing;
        }
        for (int i = 0; i < count; ++i) {
            LcdVertex a = vertices[i];
            // The modulo joins the last vertex to the first.
            LcdVertex b = vertices[(i + 1) % count];
            // A horizontal edge crosses no row and would divide by zero in the step below.
            if (a.y == b.y)
                continue;
            if (b.y < a.y)
                std::swap(a, b);
            // The slope in 1/256 pixel per row. An edge from (10, 20) to (20, 24) has a step of 10
            // x 256 / 4 = 640, and rows 21 to 24 get x = 10, 12, 15 and 17.
            const std::int64_t step = (std::int64_t{b.x} - a.x) * 256 / (std::int64_t{b.y} - a.y);
            // Row a.y + 1 takes a.x; the edge's top row takes nothing.
            const int from = std::max(a.y + 1, top);
            // The bottom row is included while the top row is not, so a vertex where one edge ends
            // and the next continues downward is counted once, not twice.
            const int to = std::min<int>(b.y, bottom);
            for (int row = from; row <= to; ++row) {
                const std::int64_t acc = std::int64_t{a.x} * 256 + step * (row - a.y - 1);
                const std::int16_t x = static_cast<std::int16_t>(acc >> 8);
                // Edges come in vertex order, not from left to right. On a row crossed by more
                // than two edges, the first crossing stays and each later one replaces the second.
                if (firstCrossing[row] == NoCrossing)
                    firstCrossing[row] = x;
                else
                    secondCrossing[row] = x;
            }
        }
        for (int row = top; row <= bottom; ++row) {
            if (firstCrossing[row] != NoCrossing && secondCrossing[row] != NoCrossing)
                lcd_line(firstCrossing[row], row, secondCrossing[row], row, fillColour, xorFlag);
        }
    }
    // The outline comes after the fill, so a solid outline covers the ends of the filled rows.
    // Neighbouring edges share a vertex pixel, which XOR therefore toggles twice.
    for (int i = 0; i + 1 < count; ++i)
        lcd_line(vertices[i].x, vertices[i].y, vertices[i + 1].x, vertices[i + 1].y, outline, xorFlag);
    // Closes the outline. With one vertex this draws a single pixel; with two it repeats the line
    // above, which under XOR removes it again.
    lcd_line(vertices[0].x, vertices[0].y, vertices[count - 1].x, vertices[count - 1].y, outline, xorFlag);
}

void lcd_draw_mask(int x, int y, int, std::uint32_t colour, int pitchBits, int size, const std::uint8_t* mask,
                   int) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    if (!layer.buffer || !mask || size <= 0 || pitchBits < 0)
        return;
    // Rows and columns are cut before the loops, so mask bytes for hidden parts are not read. With
    // y = -5 drawing starts at mask row 5; with x = 790, size = 32 and a width of 800 the last
    // column is 9.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t lastRow = std::min<std::int64_t>(size, std::int64_t{layer.height} - y) - 1;
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t lastColumn = std::min<std::int64_t>(size, std::int64_t{layer.width} - x) - 1;
    for (std::int64_t r = firstRow; r <= lastRow; ++r) {
        // The row start is rounded down to a whole byte. With pitchBits = 16, row 3 starts at byte
        // 6, and column 10 is bit 0x20 of byte 7. The mask's length is not passed, so the caller
        // must supply every visible row.
        const std::int64_t rowByte = r * pitchBits / 8;
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
            if (mask[rowByte + c / 8] & (0x80 >> (c % 8)))
                setPixel(layer, x + c, y + r, colour);
        }
    }
}

namespace {

// h rows of w pixels whose rows lie pitch bytes apart in the source, cut to the layer.
void blitRows(int x, int y, std::int64_t w, std::int64_t h, const std::uint8_t* pixels, std::size_t pitch) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    if (!layer.buffer || !pixels || w <= 0 || h <= 0)
        return;
    const std::int64_t firstRow = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t lastRow = std::min<std::int64_t>(h, std::int64_t{layer.height} - y) - 1;
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t lastColumn = std::min<std::int64_t>(w, std::int64_t{layer.width} - x) - 1;
    // Without this test a negative column count would become a huge unsigned size for memcpy. The
    // rows need no such test, as their loop simply does not run.
    if (firstColumn > lastColumn)
        return;
    const std::size_t bytes = static_cast<std::size_t>(lastColumn - firstColumn + 1) * 3;
    for (std::int64_t r = firstRow; r <= lastRow; ++r) {
        // The source skips the cut-off rows and columns by the same amounts as the destination.
        // Source rows must be at least w x 3 bytes long, and the source must not overlap the
        // layer.
        const std::uint8_t* source = pixels + static_cast<std::size_t>(r) * pitch + static_cast<std::size_t>(firstColumn) * 3;
        std::memcpy(pixelAt(layer, x + firstColumn, y + r), source, bytes);
    }
}

}   // namespace

void lcd_blit(int x, int y, int w, int h, const std::uint8_t* pixels) noexcept
{
    if (w <= 0)
        return;
    // The rows are packed without padding, so w sets both the width and the pitch.
    blitRows(x, y, w, h, pixels, static_cast<std::size_t>(w) * 3);
}

void lcd_blit_picture(int x, int y, int w, int h, const Picture* picture) noexcept
{
    // A receiver may outlive a picture whose owner a failed registration discarded.
    picture = asPicture(picture);
    if (!picture || picture->empty() || w <= 0 || h <= 0)
        return;
    if (picture->knowsSize()) {
        // Its own rows, as many as its length holds, cut to the rectangle.
        const std::size_t pitch = static_cast<std::size_t>(picture->width) * 3;
        // A width of 100 gives a pitch of 300 bytes; if the height says 50 but the length is
        // 12000, just 40 rows are used.
        const std::int64_t rows = std::min<std::int64_t>(picture->height, static_cast<std::int64_t>(picture->length / pitch));
        // The pitch stays that of the picture even when the rectangle is narrower, so each row
        // still starts at the right place.
        blitRows(x, y, std::min<std::int64_t>(w, picture->width), std::min<std::int64_t>(h, rows), picture->pixels, pitch);
        return;
    }
    // Raw pixels take the rectangle's width; only whole rows the length holds are drawn.
    const std::size_t pitch = static_cast<std::size_t>(w) * 3;
    // With w = 64 the pitch is 192 bytes, and a length of 10000 holds 52 whole rows; the remaining
    // 16 bytes are ignored.
    const std::int64_t rows = std::min<std::int64_t>(h, static_cast<std::int64_t>(picture->length / pitch));
    blitRows(x, y, w, rows, picture->pixels, pitch);
}

void lcd_draw_text(std::uint16_t y, const char* text, std::uint32_t colour) noexcept
{
    if (!text)
        return;
    const std::size_t length = std::strlen(text);
    // Half of a cell's 8 pixels is 4 per character. Five characters on 800 pixels start at 400 -
    // 20 = 380; twenty on 100 pixels give 50 - 80 = -30, stored as 65506 and read back as -30 when
    // drawn.
    const auto x = static_cast<std::uint16_t>(lcd_current_layer().width / 2 - 4 * length);
    lcd_draw_text_at(text, x, y, colour);
}

void lcd_draw_text_at(const char* text, std::uint16_t x, std::uint16_t y, std::uint32_t colour) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    if (!text || !layer.buffer)
        return;
    for (; *text; ++text, x = static_cast<std::uint16_t>(x + StatusFontWidth)) {
        // Read as signed, bytes from 0x80 up are negative, so they take the substitute glyph just
        // like control characters and codes 126 and 127.
        const int code = static_cast<signed char>(*text);
        const std::uint8_t* glyph = statusFontGlyph(code > 125 || code < 32 ? StatusFontSubstitute : code);
        // The 16-bit x wraps, so a position past 32767 is a cell left of column 0.
        const std::int64_t left = static_cast<std::int16_t>(x);
        // Skips the cell but not the advance of x, and goes on with the text, since characters
        // after a hidden one may lie on the layer.
        if (left + StatusFontWidth <= 0 || left >= layer.width)
            continue;
        for (int row = 0; row < StatusFontHeight; ++row) {
            for (int bit = 0; bit < StatusFontWidth; ++bit)
                setPixel(layer, left + bit, std::int64_t{y} + row, (glyph[row] & (0x80 >> bit)) ? colour : 0);
        }
    }
}

}   // namespace vzve9
