// The pixel forms of the displays and the resampling the graphics share: RGB565 pixels with
// error-diffusion dithering and back, rotation of a bitmap about a point, and the affine
// resampler behind rotation and rescaling.
//
// RGB565: one 16-bit value a pixel, red in bits 15 to 11, green 10 to 5, blue 4 to 0;
// row-major, top row first; stored as bytes it is little-endian, two bytes a pixel.
#pragma once

#include "data/kelm_colourrgba.h"

#include <agg_trans_affine.h>

#include <wx/bitmap.h>
#include <wx/geometry.h>
#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The most pixels a picture the graphics decode or render may have: nothing sensible for a
// display is larger, and a size read from a damaged or hostile file must not claim the
// whole memory.
constexpr std::uint64_t MaxImagePixels = std::uint64_t{1} << 26;

constexpr std::uint16_t packRgb565(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<std::uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// The 8-bit channels of a pixel; the bits below the pixel's precision stay 0.
constexpr unsigned char redOfRgb565(std::uint16_t pixel) { return static_cast<unsigned char>((pixel >> 8) & 0xF8); }
constexpr unsigned char greenOfRgb565(std::uint16_t pixel) { return static_cast<unsigned char>((pixel >> 3) & 0xFC); }
constexpr unsigned char blueOfRgb565(std::uint16_t pixel) { return static_cast<unsigned char>((pixel << 3) & 0xFF); }

// The image's pixels dithered to RGB565 (Floyd-Steinberg, left to right on every row, no
// serpentine; alpha ignored); empty for an invalid image. Raw pixels never begin with the
// PNG file signature: stored pixel data is read back with format detection first.
std::vector<std::uint16_t> toRgb565Dithered(const wxImage& image);

// The pixels as stored: little-endian, two bytes each.
std::vector<std::uint8_t> rgb565Bytes(std::span<const std::uint16_t> pixels);

// An image of size from stored RGB565 bytes; invalid when there are fewer than
// width x height x 2 bytes or a side is not positive. Extra bytes are ignored.
wxImage imageFromRgb565(std::span<const std::uint8_t> bytes, const wxSize& size);

// The source rotated by angle degrees about centre (clockwise on the screen for a positive
// angle), of the source's size, 32 bits with alpha; positions beyond the source repeat its
// edge pixels. Only 24- and 32-bit sources are drawn, others give a transparent result; an
// invalid source, a non-finite angle or a centre too far away gives the null bitmap.
wxBitmap rotateBitmap(const wxBitmap& source, double angle, const wxPoint2DDouble& centre);

// The image with an alpha channel: opaque, or transparent where it has a mask colour.
wxImage imageWithAlpha(const wxImage& image);

// How the affine resampler reads beyond the source: the nearest edge pixel, or nothing.
enum class SourceEdge
{
    Repeat,
    Transparent,
};

// An image of outputSize filled with fill, over which the source is drawn through
// outputToSource (an output position to the source position it shows) by the affine image
// resampler with the Mitchell filter (B = C = 1/3, normalised), scale limit 200 and blur 1.
// Colours are resampled premultiplied by alpha, so transparent pixels do not darken their
// neighbours; an output pixel left with alpha 0 keeps the fill's colour. The source needs an
// alpha channel (imageWithAlpha). Nothing is drawn when the mapping takes an output corner
// beyond the resampler's coordinate range or the source is invalid; an output side that is
// not positive gives an invalid image.
wxImage resampleAffine(const wxImage& source, const agg::trans_affine& outputToSource, const wxSize& outputSize,
                       SourceEdge edge, const kelm::ColourRgba<unsigned char>& fill);
