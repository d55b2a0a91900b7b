// The bitmap font stream a display draws bitmap text from, its compressed form, and the byte
// conversions between the glyphs of a bitmap font and the characters of the setup's custom
// code page.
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

#include "setup_font_code_page.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
