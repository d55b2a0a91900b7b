// The images of an ICO file image. Little-endian throughout: a 6-byte header (reserved, type,
// count), then count 16-byte directory entries (width, height, colour count, reserved: one
// byte each; planes, bit count: two bytes each; size, offset: four bytes each). An entry's
// bytes are a PNG file, or a DIB whose height counts the AND mask too.
#pragma once

#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm::gui::wx {

// No icon image comes near this many pixels.
inline constexpr std::uint64_t MaxIconImagePixels = std::uint64_t{1} << 24;

// Whether an encoded image's header declares a size its decoder may be handed: a PNG (its
// header's width and height) or a BMP file ("BM", then a core or info header: width positive,
// height non-zero, top-down rows allowed) of at most MaxIconImagePixels pixels. The decoders
// allocate what the header claims, and the BMP decoder asserts on a header of no pixels, so
// this runs first. A PNG whose chunks do not all lie within the bytes up to its end chunk is
// refused (`PngChunksWithin`). A PNG or BMP header cut short is refused, and so is a BMP of 8 or fewer bits per
// pixel whose colour table holds fewer colours than its pixels can name; bytes of any other format pass,
// for their decoder to judge.
bool imageHeaderWithinLimits(const std::uint8_t* data, std::size_t size);

// One image per entry of non-zero size, in directory order. A type other than 1 throws
// kelm::Exception "File is not a recognised ICO format"; a directory ending beyond 16 bits
// throws kelm::narrow_cast_error; an entry that lies outside the data or does not load throws
// the translated "Could not load Icon entry %0" with its 1-based number. Never reads outside
// the data. Needs no display.
std::vector<wxImage> readIcoImages(const std::uint8_t* data, std::size_t size);
inline std::vector<wxImage> readIcoImages(const std::vector<std::uint8_t>& bytes)
{
    return readIcoImages(bytes.data(), bytes.size());
}

} // namespace kelm::gui::wx
