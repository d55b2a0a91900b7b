/*
 * Turns a gauge's font records into drawn text. setRecord fills a TextFont, TextPen::begin copies
 * it and makes its font ready, and draw and width then go to the shared graphics context or to the
 * bitmap functions below, as the copy's antiAliased flag says. The bitmap functions keep no state:
 * they read glyph metrics and sheet bits from the font block on each call. begin must come shortly
 * before draw and width, because another pen's begin selects its own font in the same context.
 */
#include "text/vzve9_textfont.h"

#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "text/vzve9_graphicscontext.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vzve9 {

namespace {

constexpr int FirstGlyphByte = 32;
constexpr std::size_t GlyphRecordsOffset = 8;
constexpr std::size_t GlyphRecordBytes = 12;
constexpr int CellColumns = 16;
constexpr int CellRows = 14;

// Takes at most 4 bytes, the size of raw. High bytes not given stay zero, so a short payload comes
// back unsigned and the caller's cast restores the sign: the bytes FE FF give 0xFFFE, which is -2
// as an int16.
std::uint32_t loadLittle(const void* payload, std::size_t bytes) noexcept
{
    std::uint8_t raw[4] = {};
    std::memcpy(raw, payload, bytes);
    return std::uint32_t{raw[0]} | (std::uint32_t{raw[1]} << 8) | (std::uint32_t{raw[2]} << 16)
           | (std::uint32_t{raw[3]} << 24);
}

std::int32_t loadI32(const std::uint8_t* bytes) noexcept
{
    return static_cast<std::int32_t>(loadLittle(bytes, 4));
}

// The font's sheet geometry, every field as the decoded bytes give it.
struct Sheet
{
    std::int32_t width;
    std::int32_t height;
};

Sheet sheetOf(BitmapFontData font) noexcept
{
    return {loadI32(font.data), loadI32(font.data + 4)};
}

// Decoded fonts always hold their glyph records; a smaller block is no font.
bool usable(BitmapFontData font) noexcept
{
    return font.data && font.size >= FontManager::MinBitmapFontBytes;
}

int cellOf(unsigned char byte) noexcept
{
    return byte < FirstGlyphByte ? 0 : byte - FirstGlyphByte;
}

// 64-bit fields let the three 32-bit values from the font be added up without overflow, however
// extreme they are.
struct Glyph
{
    std::int64_t lead, width, trail;
};

Glyph glyphOf(BitmapFontData font, int cell) noexcept
{
    // The cell must be 0 to 223, which cellOf ensures for every byte. 'A' (65) is cell 33, so its
    // record starts at 8 + 33 * 12 = 404.
    const std::uint8_t* record = font.data + GlyphRecordsOffset + std::size_t(cell) * GlyphRecordBytes;
    return {loadI32(record), loadI32(record + 4), loadI32(record + 8)};
}

int saturated(std::int64_t value) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// The sheet pixels of one glyph, only those that can land on the current layer: further
// columns and rows would be dropped by the pixel setter anyway, and an absurd width must not
// cost its size in loop turns.
void drawGlyph(BitmapFontData font, const Sheet& sheet, int cell, std::int64_t left, std::int64_t top,
               std::int64_t glyphWidth, std::uint32_t colour) noexcept
{
    const LcdLayer& layer = lcd_current_layer();
    const std::int64_t rowBytes = sheet.width / 8;
    const std::int64_t cellBytes = sheet.width / 128;
    const std::int64_t cellRows = sheet.height / CellRows;
    // For a 256 x 224 sheet a row has 32 bytes and a cell is 2 bytes by 16 rows. 'C' (67) is cell
    // 35, in column 3 and row 2, so it starts 3 * 2 + 16 * 2 * 32 = 1030 bytes into the sheet.
    const std::int64_t cellStart = FontManager::BitmapSheetOffset + std::int64_t(cell % CellColumns) * cellBytes
                                   + cellRows * (cell / CellColumns) * rowBytes;
    // Row and column bounds count from the glyph's own corner. With top -5 drawing starts at row
    // 5; with top 470 on a 480-row layer, a 16-row cell stops after 10 rows. A glyph wholly
    // outside gets an empty range.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -top);
    const std::int64_t lastRow = std::min<std::int64_t>(cellRows, std::int64_t{layer.height} - top);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -left);
    const std::int64_t lastColumn = std::min<std::int64_t>(glyphWidth, std::int64_t{layer.width} - left);
    for (std::int64_t r = firstRow; r < lastRow; ++r) {
        for (std::int64_t c = firstColumn; c < lastColumn; ++c) {
            const std::int64_t at = cellStart + r * rowBytes + c / 8;
            // Width and height come from the font data, so each offset is checked against the
            // block before the read. The break ends this row only.
            if (at < 0 || at >= std::int64_t{font.size})
                break;
            // Column 10 is bit 0x80 >> 2 = 0x20 of the row's second byte.
            if (font.data[at] & (0x80 >> (c % 8)))
                lcd_set_pixel(static_cast<int>(left + c), static_cast<int>(top + r), colour);
        }
    }
}

}   // namespace

bool TextFont::setRecord(std::uint16_t id, const void* payload) noexcept
{
    switch (id) {
    case FontNameRecord: {
        FontManager* fonts = fontManager();
        // A missing name or font manager sets -1, so no earlier font's index stays behind.
        fontIndex = fonts && payload ? fonts->fontIndex(static_cast<const char*>(payload)) : std::int16_t{-1};
        break;
    }
    case AntiAliasedRecord:
        antiAliased = loadLittle(payload, 1) != 0;
        break;
    case PointSizeRecord:
        pointSize = static_cast<std::int16_t>(loadLittle(payload, 2));
        break;
    case OffsetXRecord:
        offsetX = static_cast<std::int16_t>(loadLittle(payload, 2));
        break;
    case OffsetYRecord:
        offsetY = static_cast<std::int16_t>(loadLittle(payload, 2));
        break;
    case BitmapAddressRecord:
        bitmapAddress = static_cast<std::int32_t>(loadLittle(payload, 4));
        break;
    case FaceIndexRecord:
        faceIndex = static_cast<std::int32_t>(loadLittle(payload, 4));
        break;
    default:
        return false;
    }
    // A changed font has its own line height.
    m_lineHeight = 0;
    return true;
}

std::int16_t TextFont::lineHeight() noexcept
{
    // Zero stands for "not known yet", so a failed lookup is never kept. Only setRecord clears a
    // kept height; assigning the public fields directly does not.
    if (m_lineHeight != 0)
        return m_lineHeight;
    FontManager* fonts = fontManager();
    if (!fonts)
        return 0;
    std::int32_t height = 0;
    if (antiAliased) {
        height = fonts->lineHeight(fontIndex, static_cast<std::uint16_t>(pointSize), faceIndex);
    } else {
        const BitmapFontData font = fonts->bitmapFont(bitmapAddress);
        height = font ? bitmapFontLineHeight(font) : 0;
    }
    // Lines of the largest TrueType sizes and of the tallest bitmap sheets are taller than 16
    // bits hold: they saturate, not wrap.
    m_lineHeight = static_cast<std::int16_t>(std::min<std::int32_t>(height, std::numeric_limits<std::int16_t>::max()));
    return m_lineHeight;
}

void TextPen::begin(const TextFont& font) noexcept
{
    m_font = font;
    // Dropped first, so a pen used again cannot keep the bitmap of its previous font.
    m_bitmap = {};
    if (m_font.antiAliased) {
        if (GraphicsContext* context = graphicsContext()) {
            context->attachToLayer();
            context->selectFont(m_font.fontIndex, m_font.pointSize, m_font.faceIndex);
        }
    } else if (FontManager* fonts = fontManager()) {
        m_bitmap = fonts->bitmapFont(m_font.bitmapAddress);
    }
}

void TextPen::draw(const char* text, std::uint8_t alignment, int x, int y, std::uint32_t colour) noexcept
{
    if (m_font.antiAliased) {
        if (GraphicsContext* context = graphicsContext())
            context->drawText(text, alignment, double(x) + m_font.offsetX, double(y) + m_font.offsetY, colour);
    } else {
        bitmapTextDraw(text, alignment, x, y, colour, m_bitmap);
    }
}

int TextPen::width(const char* text) noexcept
{
    if (m_font.antiAliased) {
        GraphicsContext* context = graphicsContext();
        return context ? context->textWidthPixels(text) : 0;
    }
    return bitmapTextWidth(text, m_bitmap);
}

int bitmapTextWidth(const char* text, BitmapFontData font) noexcept
{
    if (!usable(font) || !text)
        return 0;
    std::int64_t width = 0;
    for (const char* p = text; *p; ++p) {
        const Glyph glyph = glyphOf(font, cellOf(static_cast<unsigned char>(*p)));
        width += glyph.lead + glyph.width + glyph.trail;
    }
    // Summed in 64 bits and limited only here, so a huge total ends at the int range and does not
    // wrap to the other sign.
    return saturated(width);
}

void bitmapTextDraw(const char* text, std::uint8_t alignment, int x, int y, std::uint32_t colour,
                    BitmapFontData font) noexcept
{
    if (!usable(font) || !text)
        return;
    const int width = bitmapTextWidth(text, font);
    std::int64_t left = x;
    // Halving drops the fraction: a 25-pixel text centred on x 100 starts at 100 - 12 = 88.
    if (alignment == 1)
        left -= width / 2;
    else if (alignment == 2)
        left -= width;
    const Sheet sheet = sheetOf(font);
    for (const char* p = text; *p; ++p) {
        const int cell = cellOf(static_cast<unsigned char>(*p));
        const Glyph glyph = glyphOf(font, cell);
        drawGlyph(font, sheet, cell, left + glyph.lead, y, glyph.width, colour);
        // The same advance as bitmapTextWidth sums, also for clipped glyphs; the two must agree or
        // aligned text would shift.
        left += glyph.lead + glyph.width + glyph.trail;
    }
}

int bitmapFontLineHeight(BitmapFontData font) noexcept
{
    // The division drops leftover rows: a sheet of 230 rows gives 16, the same row count drawGlyph
    // uses.
    return usable(font) ? sheetOf(font).height / CellRows : 0;
}

}   // namespace vzve9
