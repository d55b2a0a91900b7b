// The bitmap font stream a display draws bitmap text from, its compressed form, the byte
// conversions between the glyphs of a bitmap font and the characters of the setup's custom
// code page, and the builder that renders a gauge font into that stream.
//
// A bitmap font holds the glyphs of the single bytes 32 to 255, each in an equal cell of a
// sheet of 16 columns by 14 rows: byte b sits in column (b - 32) mod 16, row (b - 32) div 16.
//
// Stream (uncompressed; little-endian):
//   offset    0  u32  sheet width W = 16 x cell width
//   offset    4  u32  sheet height H = 14 x cell height
//   offset    8  224 x {i32 A, u32 B, i32 C}: space before the glyph, its black box, space
//                after it; bytes 32 to 255 in order
//   offset 2696  packed bits: H rows of stride bytes, stride = ceil(W / 8) rounded up to a
//                multiple of 4; bit 7 of a byte is its leftmost pixel, a set bit is ink,
//                unused bits at a row's end are 0
//
// Compressed stream (what a font table stores and the display reads in place):
//   offset 0  u32  n, the size of the uncompressed stream
//   offset 4  u32  L, the length of the whole compressed stream, these 8 bytes included
//   offset 8  L - 8 bytes of run-length code
// The display decodes L - 8 code bytes and stops after n output bytes, so L must count the
// header: a length of the code alone would drop its last 8 bytes, the bottom rows of the
// last glyphs.
//
// Run-length code: the stream is cut into runs of equal bytes of at most 256; a run of one
// byte x is written as x, a run of n bytes x (2 to 256) as x, x, n - 1. A reader takes x;
// when the next byte equals x, the byte after it is a count k and x is produced k + 1 times,
// else once; a count byte is never compared with what follows it.
#pragma once

#include "fonts/setup_fontcodepage.h"
#include "fonts/setup_nativefont.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelm {
struct GaugeFont;
}

struct BitmapFontStream
{
    static constexpr std::uint32_t FirstByte = 32;
    static constexpr std::uint32_t GlyphCount = 224;
    static constexpr std::uint32_t Columns = 16;
    static constexpr std::uint32_t Rows = 14;
    static constexpr std::size_t WidthOffset = 0;
    static constexpr std::size_t HeightOffset = 4;
    static constexpr std::size_t GlyphWidthsOffset = 8;
    static constexpr std::size_t GlyphRecordSize = 12;
    static constexpr std::size_t PackedBitsOffset = GlyphWidthsOffset + GlyphCount * GlyphRecordSize;   // 2696

    static constexpr std::size_t UncompressedSizeOffset = 0;
    static constexpr std::size_t CompressedLengthOffset = 4;
    static constexpr std::size_t CompressedHeaderSize = 8;
    static constexpr std::size_t MaxRunLength = 256;
    // The largest stream compress takes: its worst case output must still fit the header's
    // 32-bit length.
    static constexpr std::size_t MaxCompressibleSize = (std::size_t{0xFFFFFFFF} - CompressedHeaderSize) / 2;

    // Bytes of one packed row of a sheet width.
    static constexpr std::size_t rowStride(std::size_t sheetWidth) { return ((sheetWidth + 7) / 8 + 3) / 4 * 4; }

    // Bytes of the uncompressed stream of a sheet.
    static constexpr std::size_t streamSize(std::size_t sheetWidth, std::size_t sheetHeight)
    {
        return PackedBitsOffset + rowStride(sheetWidth) * sheetHeight;
    }

    // The compressed form of a stream, header included. std::length_error for a stream
    // larger than MaxCompressibleSize.
    static std::vector<std::uint8_t> compress(std::span<const std::uint8_t> stream);
};

// The character the glyph of a byte is rendered from: the byte itself below 128, else the
// table's character for it (0 for none).
char32_t glyphCodePoint(const FontCodePageTable& table, std::uint8_t byte);

// The one-character UTF-8 text of a byte's glyph; empty when the byte shows no character.
std::string glyphText(const FontCodePageTable& table, std::uint8_t byte);

// The byte whose glyph shows a character (a space for a character the table holds none for).
std::uint8_t glyphByte(const FontCodePageTable& table, char32_t codePoint);

// The ABC widths a glyph is stored with: the native ones, unless the call failed (none given)
// or |A| + B + |C| falls short of the glyph's one-character advance; then (0, advance, 0).
AbcWidths storedGlyphWidths(int advance, const std::optional<AbcWidths>& abc);

// A font whose sheet would be wider or taller than BitmapFontBuilder::MaxSheetSize pixels,
// cropped or not; the message is "Font too large for a bitmap font table: <the font's display
// text>", which names the face and its size.
KELM_DECLARE_EXCEPTION(BitmapFontTooLargeException, kelm::Exception);

// Where the glyph of a character lies on the sheet and how it is spaced.
struct GlyphRect
{
    wxRect cell;   // empty for a character whose byte is below 32
    AbcWidths widths;
};

// Renders a gauge font into a bitmap font: each glyph drawn white on black into its cell of
// the sheet, cut to one bit per pixel by a gray threshold, and written with the glyph widths
// as the stream above, compressed. Built once, then read and drawn with.
//
// Sheets are 24-bit images with no display behind them: the glyph sheet, its gray values, and
// the mask sheet (white where a pixel is ink, black elsewhere; black is its mask colour).
class BitmapFontBuilder
{
public:
    // Cell widths are multiples of this, so a sheet row is a whole number of 32-bit words.
    static constexpr int CellWidthStep = 16;
    static constexpr std::uint8_t DefaultGrayThreshold = 170;
    // The widest and tallest sheet built; a stored crop or size beyond it would ask for
    // gigabytes.
    static constexpr int MaxSheetSize = 8192;

    BitmapFontBuilder() = default;
    BitmapFontBuilder(const BitmapFontBuilder&) = delete;
    BitmapFontBuilder& operator=(const BitmapFontBuilder&) = delete;

    // Renders the font with its native font (the font manager's for the gauge font), whose
    // glyphs the table's characters pick, and fills everything below; the builder keeps the
    // table for drawing. Crops below 0 count as 0 (none). A native font that draws
    // nothing (no face, no glyphs) gives zero widths and, with no crop, an empty sheet.
    // BitmapFontTooLargeException, the builder unchanged and no glyph rendered, for a sheet
    // over MaxSheetSize, with the crop or without it.
    void build(const kelm::GaugeFont& font, const FontCodePageTable& table, NativeFont& nativeFont);

    // Draws a text with the built font in a colour, its first cell's top-left at (x, y): a
    // line feed starts a new line cellHeight lower at x, a carriage return and characters
    // whose byte is below 32 are skipped, a space only advances. Each glyph copies the leftmost
    // B pixels of its cell (at most the cell); only ink is drawn, in the colour given (the
    // mask sheet is never recoloured, so black draws too), clipped to the target, opaque where
    // the target has alpha.
    void drawText(wxImage& target, int x, int y, const kelm::String& text, const wxColour& colour) const;

    // The smallest box, in coordinates inside a cell, that holds the ink of every cell; empty
    // when no glyph has ink.
    wxRect inkBounds() const;

    // The cell and ABC widths of the glyph showing a character, through the build's table.
    GlyphRect glyphRect(char32_t character) const;

    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }
    // 224 entries, bytes 32 to 255.
    const std::vector<AbcWidths>& glyphWidths() const { return m_glyphWidths; }
    const std::vector<std::uint8_t>& packedBits() const { return m_packedBits; }
    std::size_t streamSize() const { return m_streamSize; }
    const std::vector<std::uint8_t>& compressed() const { return m_compressed; }
    const wxImage& sheet() const { return m_sheet; }
    const wxImage& graySheet() const { return m_graySheet; }
    const wxImage& maskSheet() const { return m_maskSheet; }

private:
    // The gray and mask sheets and the packed ink of the sheet, in one pass over its pixels.
    void makeMask(std::uint8_t threshold);
    std::vector<std::uint8_t> stream() const;
    GlyphRect glyphRectOfByte(std::uint8_t byte) const;
    // Paints the colour where the mask sheet has ink in the leftmost width pixels of a cell.
    void drawInk(wxImage& target, const wxRect& cell, int width, int x, int y, const wxColour& colour) const;

    FontCodePageTable m_table;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    std::vector<AbcWidths> m_glyphWidths;
    wxImage m_sheet;
    wxImage m_graySheet;
    wxImage m_maskSheet;
    std::vector<std::uint8_t> m_packedBits;
    std::size_t m_streamSize = 0;
    std::vector<std::uint8_t> m_compressed;
};
