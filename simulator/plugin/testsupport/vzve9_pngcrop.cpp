/*
 * Reads PNG files into 0x00RRGGBB pixels, writes such pixels back as 8-bit RGB, and counts how
 * many pixels of two crops agree. read turns every colour type and bit depth into three bytes per
 * pixel before packing, so compare sees a single format. Both libpng users make their vectors and
 * file handle ahead of setjmp and free the libpng structs by hand on each way out after it.
 */
#include "vzve9_pngcrop.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pngcrop {

namespace {

// Lets a unique_ptr own the stream, so that each early return closes it; unique_ptr does not call
// this for a null pointer.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}   // namespace

std::optional<Crop> read(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Crop crop;
    std::vector<png_bytep> rows;
    std::vector<png_byte> bytes;
    // libpng reports its errors by a jump back here; nothing with a destructor is made after it.
    if (!info || setjmp(png_jmpbuf(png))) {
        // The info struct may be the very thing that could not be made, so its address is passed
        // only when it exists.
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These requests bring any input to 8-bit RGB: 16-bit samples lose their low byte, palette and
    // grey become RGB, and alpha is dropped without blending.
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_alpha(png);
    // Applies the requests above to the info struct; without it the row size below would still be
    // that of the file's own format.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // The packing loop relies on exactly three bytes per pixel, and the size limit keeps the
    // buffer to at most 8192 * 8192 * 3 bytes, about 201 MB.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || rowBytes != std::size_t{width} * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    bytes.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = bytes.data() + std::size_t{y} * rowBytes;
    // Takes the rows of the whole picture at once, which also lets libpng put interlaced files
    // together.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    crop.width = static_cast<int>(width);
    crop.height = static_cast<int>(height);
    crop.pixels.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < crop.pixels.size(); ++i) {
        const png_byte* p = bytes.data() + 3 * i;
        crop.pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return crop;
}

bool write(const std::string& path, const Crop& crop)
{
    // Checked before the file is opened, because mode "wb" would already have emptied an existing
    // one.
    if (crop.width <= 0 || crop.height <= 0 || crop.pixels.size() != std::size_t(crop.width) * std::size_t(crop.height))
        return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::vector<png_byte> bytes(crop.pixels.size() * 3);
    for (std::size_t i = 0; i < crop.pixels.size(); ++i) {
        bytes[3 * i] = static_cast<png_byte>(crop.pixels[i] >> 16);
        bytes[3 * i + 1] = static_cast<png_byte>(crop.pixels[i] >> 8);
        bytes[3 * i + 2] = static_cast<png_byte>(crop.pixels[i]);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(crop.height));
    for (int y = 0; y < crop.height; ++y)
        rows[std::size_t(y)] = bytes.data() + std::size_t(y) * std::size_t(crop.width) * 3;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(crop.width), static_cast<png_uint_32>(crop.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A pixel counts by its worst channel: 0x102030 against 0x102233 differs by 0, 2 and 3, so it is
// within a tolerance of 3 but not of 2. The top byte is ignored. Unequal sizes return the default
// Match, whose fraction is 0.
Match compare(const Crop& expected, const Crop& actual, int tolerance)
{
    Match match;
    if (expected.width != actual.width || expected.height != actual.height
        || expected.pixels.size() != actual.pixels.size())
        return match;
    match.pixels = expected.pixels.size();
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        int largest = 0;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((expected.pixels[i] >> shift) & 0xFF);
            const int b = static_cast<int>((actual.pixels[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - b));
        }
        match.worst = std::max(match.worst, largest);
        if (largest <= tolerance)
            ++match.within;
    }
    return match;
}

}   // namespace pngcrop
