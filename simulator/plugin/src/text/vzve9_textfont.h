// The font of a gauge's texts as the setup describes it, the pen a gauge draws its texts with
// right before drawing, and the bitmap text renderer.
//
// A TrueType font is drawn anti-aliased by the graphics context; a bitmap font (decoded by the
// font manager, little-endian) is drawn pixel by pixel into the current layer:
//   0     i32  sheet width W
//   4     i32  sheet height H
//   8     224 x {i32 lead, i32 width, i32 trail}: the glyphs of the bytes 32 to 255
//   2696  the sheet: H rows of W / 8 bytes, bit 7 the leftmost pixel; 16 x 14 cells of
//         W / 16 pixels by H / 14 rows, the glyph of byte 32 + i in column i mod 16, row i / 16
// Text bytes are unsigned: 32 to 255 use cells 0 to 223, bytes below 32 the space's cell 0.
#pragma once

#include "text/vzve9_fontmanager.h"

#include "storage_ids.h"

#include <cstdint>

namespace vzve9 {

class TextFont
{
public:
    static constexpr std::uint16_t FontNameRecord = VID_FONT;
    static constexpr std::uint16_t AntiAliasedRecord = VID_ANTI_ALIASED_FONT;
    static constexpr std::uint16_t PointSizeRecord = VID_FONT_POINT_SIZE;
    static constexpr std::uint16_t OffsetXRecord = VID_FONT_OFFSET_X;
    static constexpr std::uint16_t OffsetYRecord = VID_FONT_OFFSET_Y;
    static constexpr std::uint16_t BitmapAddressRecord = VID_FONT_ADDR;
    static constexpr std::uint16_t FaceIndexRecord = VID_FONT_FREETYPE_FACE_INDEX;

    // True for the font's own records, whose payload (a 0-terminated text for the name) it
    // keeps; any other id answers false and changes nothing.
    bool setRecord(std::uint16_t id, const void* payload) noexcept;
    // Computed on first use and kept, at most 32767; 0 (asked again next time) while it cannot
    // be had.
    std::int16_t lineHeight() noexcept;

    std::int16_t fontIndex = -1;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    bool antiAliased = false;
    std::int16_t pointSize = 0;
    std::int32_t bitmapAddress = 0;
    std::int32_t faceIndex = 0;

private:
    std::int16_t m_lineHeight = 0;
};

class TextPen
{
public:
    // Takes the font's description: a TrueType font attaches the graphics context to the
    // current layer and selects the font in it, a bitmap font is fetched from the font manager.
    void begin(const TextFont& font) noexcept;
    // The offsets move TrueType text only.
    void draw(const char* text, std::uint8_t alignment, int x, int y, std::uint32_t colour) noexcept;
    void drawLeft(const char* text, int x, int y, std::uint32_t colour) noexcept { draw(text, 0, x, y, colour); }
    int width(const char* text) noexcept;

    const TextFont& font() const noexcept { return m_font; }
    BitmapFontData bitmapFont() const noexcept { return m_bitmap; }

private:
    TextFont m_font;
    BitmapFontData m_bitmap;
};

// The sum of lead + width + trail of the text's glyphs; 0 without a font.
int bitmapTextWidth(const char* text, BitmapFontData font) noexcept;
// Alignment 1 centres the text on x, 2 ends it at x; y is its top row. Set sheet pixels are
// drawn in the colour, clear ones leave the layer as it is.
void bitmapTextDraw(const char* text, std::uint8_t alignment, int x, int y, std::uint32_t colour,
                    BitmapFontData font) noexcept;
// H / 14; 0 without a font.
int bitmapFontLineHeight(BitmapFontData font) noexcept;

}   // namespace vzve9
