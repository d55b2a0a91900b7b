/*
 * Encodes samples as a PNG file in a byte vector. encode checks the sample count, packs each row
 * to the bit depth, and lets libpng write through appendBytes into the result; rgb is a shortcut
 * that splits colours into samples and calls encode. Bad sizes and libpng errors both end in an
 * empty vector.
 */
#include "vzve9_pngmake.h"

#include <png.h>

namespace pngmake {

namespace {

int channelsOf(Colour colour)
{
    switch (colour) {
    case Colour::Grey:
    case Colour::Palette:
        return 1;
    case Colour::GreyAlpha:
        return 2;
    case Colour::Rgb:
        return 3;
    case Colour::Rgba:
        return 4;
    }
    // Reached only by a value outside the enumeration; encode refuses a channel count of 0.
    return 0;
}

// libpng calls this for each piece of output; the io pointer is the vector that encode gave to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has to exist although it does nothing: for a null flush function libpng falls back to its stdio
// one, which would take the vector for a FILE.
void noFlush(png_structp) {}

// One row of samples packed at the bit depth, most significant bits first.
std::vector<png_byte> packRow(const std::uint16_t* samples, std::size_t count, int depth)
{
    std::vector<png_byte> row;
    if (depth == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            row.push_back(static_cast<png_byte>(samples[i] >> 8));
            row.push_back(static_cast<png_byte>(samples[i]));
        }
        return row;
    }
    if (depth == 8) {
        for (std::size_t i = 0; i < count; ++i)
            row.push_back(static_cast<png_byte>(samples[i]));
        return row;
    }
    // Below 8 bits several samples share a byte, and the last byte is padded with zero bits. At
    // depth 2 the samples 1, 2, 3, 0, 1 need two bytes: the shifts 6, 4, 2, 0 give 0x6C, then 1 at
    // shift 6 gives 0x40. The mask keeps an oversized sample out of its neighbours.
    const std::size_t perByte = 8 / static_cast<std::size_t>(depth);
    row.assign((count + perByte - 1) / perByte, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const int shift = 8 - depth * static_cast<int>(i % perByte + 1);
        row[i / perByte] = static_cast<png_byte>(row[i / perByte] | ((samples[i] & ((1u << depth) - 1)) << shift));
    }
    return row;
}

}   // namespace

Bytes encode(int width, int height, const Options& options, const std::vector<std::uint16_t>& samples)
{
    const int channels = channelsOf(options.colour);
    const std::size_t perRow = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (width <= 0 || height <= 0 || channels == 0 || samples.size() != perRow * static_cast<std::size_t>(height))
        return {};
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(packRow(samples.data() + perRow * static_cast<std::size_t>(y), perRow, options.bitDepth));
    // Collected only once all rows are packed; the rows must stay unchanged until png_write_image
    // is done with them.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    std::vector<png_color> palette;
    for (std::uint32_t entry : options.palette)
        palette.push_back({static_cast<png_byte>(entry >> 16), static_cast<png_byte>(entry >> 8), static_cast<png_byte>(entry)});
    std::vector<png_byte> alpha(options.paletteAlpha.begin(), options.paletteAlpha.end());

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    // libpng reports its errors by a jump back here; everything with a destructor exists already.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // The enumerators have the numbers of the PNG colour types, so the cast is enough. For Adam7,
    // png_write_image makes the passes itself from the same full rows.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 static_cast<int>(options.colour), options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Must precede png_write_info, which writes these chunks. A palette picture without entries is
    // refused there, and the result is empty.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Asks for each colour once, row by row, and ignores its top byte: 0x123456 becomes the samples
// 0x12, 0x34, 0x56. A width or height of 0 yields no samples, and encode then returns empty.
Bytes rgb(int width, int height, const std::function<std::uint32_t(int x, int y)>& colourAt, bool interlaced)
{
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            samples.push_back(static_cast<std::uint16_t>((c >> 16) & 0xFF));
            samples.push_back(static_cast<std::uint16_t>((c >> 8) & 0xFF));
            samples.push_back(static_cast<std::uint16_t>(c & 0xFF));
        }
    }
    Options options;
    options.interlaced = interlaced;
    return encode(width, height, options, samples);
}

}   // namespace pngmake
