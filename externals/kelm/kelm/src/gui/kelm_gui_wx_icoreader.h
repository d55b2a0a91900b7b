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
