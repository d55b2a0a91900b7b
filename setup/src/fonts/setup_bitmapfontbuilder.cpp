#include "fonts/setup_bitmapfontbuilder.h"

#include "base/kelm_stringarg.h"
#include "base/kelm_utf8.h"
#include "data/kelm_gaugefont.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

void putU32(std::uint8_t* out, std::size_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::uint8_t Space = 0x20;
constexpr std::size_t PixelBytes = 3;   // wxImage data is RGB, 8 bits each

struct MeasuredGlyph
{
    int advance = 0;
    AbcWidths widths;
};

// A character the face has no glyph for (or no character at all) measures 0 and draws
// nothing.
MeasuredGlyph measureGlyph(NativeFont& font, char32_t codePoint)
{
    if (codePoint == 0)
        return {};
    const std::wstring text(1, static_cast<wchar_t>(codePoint));
    const std::optional<TextExtent> extent = font.textExtent(text);
    const int advance = extent ? extent->width : 0;
    return {advance, storedGlyphWidths(advance, font.abcWidths(text.front()))};
}

int roundUpToCellStep(int width)
{
    const int step = BitmapFontBuilder::CellWidthStep;
    return (width + step - 1) / step * step;
}

} // namespace

std::vector<std::uint8_t> BitmapFontStream::compress(std::span<const std::uint8_t> stream)
{
    if (stream.size() > MaxCompressibleSize)
        throw std::length_error("bitmap font stream too large to compress");
    std::vector<std::uint8_t> out;
    // Twice the input covers the worst case (runs of two: three bytes for two).
    out.reserve(2 * stream.size() + CompressedHeaderSize);
    out.resize(CompressedHeaderSize);
    for (std::size_t start = 0; start < stream.size();) {
        const std::uint8_t value = stream[start];
        std::size_t run = 1;
        while (run < MaxRunLength && start + run < stream.size() && stream[start + run] == value)
            ++run;
        out.push_back(value);
        if (run > 1) {
            out.push_back(value);
            out.push_back(static_cast<std::uint8_t>(run - 1));
        }
        start += run;
    }
    putU32(out.data() + UncompressedSizeOffset, stream.size());
    putU32(out.data() + CompressedLengthOffset, out.size());
    return out;
}

char32_t glyphCodePoint(const FontCodePageTable& table, std::uint8_t byte)
{
    return table.codePointOfByte(byte);
}

std::string glyphText(const FontCodePageTable& table, std::uint8_t byte)
{
    const char32_t codePoint = glyphCodePoint(table, byte);
    if (codePoint == 0)
        return {};
    char bytes[4];
    return std::string(bytes, kelm::writeUtf8Sequence(codePoint, bytes));
}

std::uint8_t glyphByte(const FontCodePageTable& table, char32_t codePoint)
{
    return table.byteOf(codePoint);
}

AbcWidths storedGlyphWidths(int advance, const std::optional<AbcWidths>& abc)
{
    if (!abc || std::abs(std::int64_t{abc->a}) + std::int64_t{abc->b} + std::abs(std::int64_t{abc->c}) < advance)
        return {0, static_cast<std::uint32_t>(std::max(advance, 0)), 0};
    return *abc;
}

void BitmapFontBuilder::build(const kelm::GaugeFont& font, const FontCodePageTable& table, NativeFont& nativeFont)
{
    std::vector<AbcWidths> widths(BitmapFontStream::GlyphCount);
    int widest = 0;
    for (std::uint32_t i = 0; i < BitmapFontStream::GlyphCount; ++i) {
        const auto byte = static_cast<std::uint8_t>(BitmapFontStream::FirstByte + i);
        const MeasuredGlyph glyph = measureGlyph(nativeFont, glyphCodePoint(table, byte));
        widest = std::max(widest, glyph.advance);
        widths[i] = glyph.widths;
    }

    // A crop below 0 is no crop; the cell is never negative.
    const int fullHeight = nativeFont.characterHeight();
    const int fullWidth = roundUpToCellStep(widest);
    const int cellHeight = font.cropY > 0 ? int{font.cropY} : fullHeight;
    const int cellWidth = font.cropX > 0 ? roundUpToCellStep(font.cropX) : fullWidth;
    // Sizes come from stored values: refuse before a sheet of them is allocated or a glyph is
    // rendered. A crop only cuts what is drawn: every glyph is still rendered whole, so the
    // uncropped glyphs must fit the sheet too, or a huge stored size takes seconds per font.
    const auto fits = [](int width, int height) {
        return width <= MaxSheetSize / int{BitmapFontStream::Columns}
               && height <= MaxSheetSize / int{BitmapFontStream::Rows};
    };
    if (!fits(cellWidth, cellHeight) || !fits(fullWidth, fullHeight))
        throw BitmapFontTooLargeException(
            kelm::translate(L"Font too large for a bitmap font table: %0").arg(font.displayText()));

    m_table = table;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_glyphWidths = std::move(widths);

    const int sheetWidth = int{BitmapFontStream::Columns} * m_cellWidth;
    const int sheetHeight = int{BitmapFontStream::Rows} * m_cellHeight;
    m_sheet = wxImage();
    if (sheetWidth > 0 && sheetHeight > 0) {
        GlyphCanvas canvas(sheetWidth, sheetHeight);
        for (std::uint32_t i = 0; i < BitmapFontStream::GlyphCount; ++i) {
            const auto byte = static_cast<std::uint8_t>(BitmapFontStream::FirstByte + i);
            const char32_t codePoint = glyphCodePoint(table, byte);
            if (codePoint == 0)
                continue;
            const int cellX = static_cast<int>(i % BitmapFontStream::Columns) * m_cellWidth;
            const int cellY = static_cast<int>(i / BitmapFontStream::Columns) * m_cellHeight;
            canvas.setClip(cellX, cellY, m_cellWidth, m_cellHeight);
            // The black box starts offsetX right of the cell's left edge.
            nativeFont.drawText(canvas, cellX + font.offsetX - m_glyphWidths[i].a, cellY + font.offsetY,
                                std::wstring(1, static_cast<wchar_t>(codePoint)));
        }
        // White on black: the canvas's ink value in all three channels.
        m_sheet = wxImage(sheetWidth, sheetHeight, false);
        unsigned char* out = m_sheet.GetData();
        for (const std::uint8_t value : canvas.pixels()) {
            std::fill_n(out, PixelBytes, value);
            out += PixelBytes;
        }
    }

    makeMask(font.grayThreshold != 0 ? font.grayThreshold : DefaultGrayThreshold);

    const std::vector<std::uint8_t> bytes = stream();
    m_streamSize = bytes.size();
    m_compressed = BitmapFontStream::compress(bytes);
}

void BitmapFontBuilder::makeMask(std::uint8_t threshold)
{
    const auto width = static_cast<std::size_t>(BitmapFontStream::Columns) * static_cast<std::size_t>(m_cellWidth);
    const auto height = static_cast<std::size_t>(BitmapFontStream::Rows) * static_cast<std::size_t>(m_cellHeight);
    const std::size_t stride = BitmapFontStream::rowStride(width);
    m_packedBits.assign(stride * height, 0);
    m_graySheet = wxImage();
    m_maskSheet = wxImage();
    if (!m_sheet.IsOk())
        return;

    m_graySheet = wxImage(m_sheet.GetWidth(), m_sheet.GetHeight(), false);
    m_maskSheet = wxImage(m_sheet.GetWidth(), m_sheet.GetHeight(), false);
    const unsigned char* in = m_sheet.GetData();
    unsigned char* gray = m_graySheet.GetData();
    unsigned char* mask = m_maskSheet.GetData();
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = m_packedBits.data() + y * stride;
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned red = in[0];
            const unsigned green = in[1];
            const unsigned blue = in[2];
            const auto value = static_cast<unsigned char>(std::min((18 * blue + 184 * green + 55 * red) >> 8, 255U));
            std::fill_n(gray, PixelBytes, value);
            const bool ink = value > threshold;
            std::fill_n(mask, PixelBytes, ink ? 255 : 0);
            if (ink)
                row[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            in += PixelBytes;
            gray += PixelBytes;
            mask += PixelBytes;
        }
    }
    m_maskSheet.SetMaskColour(0, 0, 0);
}

std::vector<std::uint8_t> BitmapFontBuilder::stream() const
{
    const auto width = static_cast<std::size_t>(BitmapFontStream::Columns) * static_cast<std::size_t>(m_cellWidth);
    const auto height = static_cast<std::size_t>(BitmapFontStream::Rows) * static_cast<std::size_t>(m_cellHeight);
    // The display steps through rows of W / 8 bytes: cells 16 pixels wide keep that equal to
    // the stride.
    assert(BitmapFontStream::rowStride(width) == width / 8);
    std::vector<std::uint8_t> out(BitmapFontStream::streamSize(width, height));
    putU32(out.data() + BitmapFontStream::WidthOffset, width);
    putU32(out.data() + BitmapFontStream::HeightOffset, height);
    std::uint8_t* record = out.data() + BitmapFontStream::GlyphWidthsOffset;
    for (const AbcWidths& widths : m_glyphWidths) {
        putU32(record, static_cast<std::uint32_t>(widths.a));
        putU32(record + 4, widths.b);
        putU32(record + 8, static_cast<std::uint32_t>(widths.c));
        record += BitmapFontStream::GlyphRecordSize;
    }
    std::copy(m_packedBits.begin(), m_packedBits.end(), out.begin() + BitmapFontStream::PackedBitsOffset);
    return out;
}

GlyphRect BitmapFontBuilder::glyphRect(char32_t character) const
{
    return glyphRectOfByte(glyphByte(m_table, character));
}

GlyphRect BitmapFontBuilder::glyphRectOfByte(std::uint8_t byte) const
{
    if (byte < BitmapFontStream::FirstByte || m_glyphWidths.empty())
        return {};
    const std::uint32_t index = byte - BitmapFontStream::FirstByte;
    const wxRect cell(static_cast<int>(index % BitmapFontStream::Columns) * m_cellWidth,
                      static_cast<int>(index / BitmapFontStream::Columns) * m_cellHeight, m_cellWidth, m_cellHeight);
    return {cell, m_glyphWidths[index]};
}

void BitmapFontBuilder::drawText(wxImage& target, int x, int y, const kelm::String& text, const wxColour& colour) const
{
    int penX = x;
    int penY = y;
    for (const wchar_t character : text.ToStdWstring()) {
        if (character == L'\r')
            continue;
        if (character == L'\n') {
            penX = x;
            penY += m_cellHeight;
            continue;
        }
        const std::uint8_t byte = glyphByte(m_table, static_cast<char32_t>(character));
        const GlyphRect glyph = glyphRectOfByte(byte);
        if (glyph.cell.IsEmpty())
            continue;
        penX += glyph.widths.a;
        if (byte != Space)
            drawInk(target, glyph.cell, static_cast<int>(std::min<std::uint32_t>(glyph.widths.b, m_cellWidth)), penX,
                    penY, colour);
        penX += static_cast<int>(glyph.widths.b) + glyph.widths.c;
    }
}

void BitmapFontBuilder::drawInk(wxImage& target, const wxRect& cell, int width, int x, int y, const wxColour& colour) const
{
    if (!target.IsOk() || !m_maskSheet.IsOk())
        return;
    const int sheetWidth = m_maskSheet.GetWidth();
    const unsigned char* mask = m_maskSheet.GetData();
    unsigned char* out = target.GetData();
    unsigned char* alpha = target.HasAlpha() ? target.GetAlpha() : nullptr;
    const unsigned char rgb[PixelBytes] = {colour.Red(), colour.Green(), colour.Blue()};
    for (int row = 0; row < cell.height; ++row) {
        const int targetY = y + row;
        if (targetY < 0 || targetY >= target.GetHeight())
            continue;
        const unsigned char* source = mask + (static_cast<std::size_t>(cell.y + row) * sheetWidth + cell.x) * PixelBytes;
        for (int column = std::max(0, -x); column < width; ++column) {
            const int targetX = x + column;
            if (targetX >= target.GetWidth())
                break;
            if (source[column * PixelBytes] == 0)
                continue;
            const std::size_t at = static_cast<std::size_t>(targetY) * target.GetWidth() + targetX;
            std::copy_n(rgb, PixelBytes, out + at * PixelBytes);
            if (alpha != nullptr)
                alpha[at] = wxIMAGE_ALPHA_OPAQUE;
        }
    }
}

wxRect BitmapFontBuilder::inkBounds() const
{
    if (!m_maskSheet.IsOk())
        return {};
    const int width = m_maskSheet.GetWidth();
    const int height = m_maskSheet.GetHeight();
    const unsigned char* mask = m_maskSheet.GetData();
    int left = m_cellWidth;
    int top = m_cellHeight;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const int cellY = y % m_cellHeight;
        for (int x = 0; x < width; ++x, mask += PixelBytes) {
            if (*mask == 0)
                continue;
            const int cellX = x % m_cellWidth;
            left = std::min(left, cellX);
            right = std::max(right, cellX);
            top = std::min(top, cellY);
            bottom = std::max(bottom, cellY);
        }
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}
