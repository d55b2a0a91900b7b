// The drawing primitives of the firmware, all on the current layer (lcd_select_layer).
// Coordinates are signed pixels of the layer, origin top left. "Solid" replaces a pixel's
// three bytes with the colour, "XOR" XORs them with the colour's bytes; an XOR flag counts by
// its low byte.
//
// Every primitive writes only pixels inside the current layer: whatever the coordinates,
// radii or vertex lists, each pixel or span is cut to the layer. A layer without a buffer
// takes nothing. Radii beyond LcdMaxRadius draw nothing (no such shape fits an 800 x 480
// screen in a way that shows), which bounds the work of every curve.
#pragma once

#include "base/vzve9_picture.h"

#include <cstdint>

namespace vzve9 {

constexpr int LcdMaxRadius = 0x7FFF;

struct LcdVertex
{
    std::int16_t x;
    std::int16_t y;
};
static_assert(sizeof(LcdVertex) == 4);

void lcd_clear(std::uint32_t colour) noexcept;
void lcd_set_pixel(int x, int y, std::uint32_t colour) noexcept;
void lcd_xor_pixel(int x, int y, std::uint32_t colour) noexcept;

// Rows y0 to y1, the two compared as unsigned 32-bit numbers (nothing when y0 > y1), each a
// span from x0 to x1.
void lcd_fill_rect(int x0, int y0, int x1, int y1, std::uint32_t colour) noexcept;
// A solid line through the raster target.
void lcd_draw_line(int x0, int y0, int x1, int y1, std::uint32_t colour) noexcept;
// xorFlag 0: lcd_draw_line; otherwise a Bresenham line of XORed pixels.
void lcd_line(int x0, int y0, int x1, int y1, std::uint32_t colour, int xorFlag) noexcept;

// Filled inside (fill 1) when the rectangle is wider and taller than 2, then the four edges.
void lcd_draw_rect(int x0, int y0, int x1, int y1, std::uint32_t outline, std::uint8_t fill,
                   std::uint32_t fillColour) noexcept;
// Corners given in either order; the radius is limited to half the smaller side.
void lcd_draw_round_rect(int x0, int y0, int x1, int y1, int radius, std::uint32_t outline, std::uint8_t fill,
                         std::uint32_t fillColour) noexcept;

// The integer circle: points that coincide are plotted as often as they come, which XOR shows.
void lcd_draw_circle(int cx, int cy, int radius, std::uint32_t colour, int xorFlag) noexcept;
void lcd_draw_ellipse(int cx, int cy, int rx, int ry, std::uint32_t colour, int xorFlag) noexcept;
// A disc of solid spans; rows 0 to 479 of the layer, columns up to the layer's last.
void lcd_fill_circle(int cx, int cy, int radius, std::uint32_t colour) noexcept;

// Edges join consecutive vertices and the last to the first. With fill 1, rows crossed by
// two edges are first joined in the fill colour (solid or XOR by xorFlag).
void lcd_draw_polygon(int count, const LcdVertex* vertices, std::uint32_t outline, std::uint8_t fill,
                      std::uint32_t fillColour, int xorFlag) noexcept;

// A square of size x size pixels from a 1-bit mask, rows pitchBits bits apart, bit 7 first;
// set bits are painted, clear bits left alone.
void lcd_draw_mask(int x, int y, int unused, std::uint32_t colour, int pitchBits, int size,
                   const std::uint8_t* mask, int unused2) noexcept;
// h rows of w packed 3-byte pixels copied to (x, y).
void lcd_blit(int x, int y, int w, int h, const std::uint8_t* pixels) noexcept;
// A picture into the rectangle of w x h pixels at (x, y), never reading past its length: one
// that knows its size from its own rows, cut to min(w, width) x min(h, height); raw pixels in
// rows of w pixels, as many whole rows as the length holds (at most h). Nothing for w <= 0,
// and nothing for a picture that is not announced (asPicture) or no longer is.
void lcd_blit_picture(int x, int y, int w, int h, const Picture* picture) noexcept;

// The built-in font, centred: x = (layer width / 2) - 4 x length, as a 16-bit number.
void lcd_draw_text(std::uint16_t y, const char* text, std::uint32_t colour) noexcept;
// Every character paints its whole 8 x 14 cell, the colour for set bits and black for clear
// ones, and x advances by 8 (wrapping as a 16-bit number, so a centred text wider than the
// layer starts left of column 0).
void lcd_draw_text_at(const char* text, std::uint16_t x, std::uint16_t y, std::uint32_t colour) noexcept;

}   // namespace vzve9
