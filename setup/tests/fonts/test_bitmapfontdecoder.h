// The display's reader of a compressed bitmap font image, for round trips of what the
// builder writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitmapfonttest {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t u32At(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
           | static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

inline void putU32At(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Written from the display's rule: n at offset 0, at offset 4 the length L of the whole image
// with its header; the L - 8 code bytes after the header are decoded until n bytes are
// produced, and bytes not produced stay 0. (Bounded by the bytes given as well, where the
// display reads its memory.)
inline Bytes displayDecode(const Bytes& image)
{
    const std::uint32_t size = u32At(image, 0);
    const std::size_t end = std::min<std::size_t>(u32At(image, 4), image.size());
    Bytes out(size, 0);
    std::size_t produced = 0;
    for (std::size_t at = 8; at < end && produced < size;) {
        const std::uint8_t value = image[at++];
        std::size_t copies = 1;
        if (at < end && image[at] == value) {
            ++at;
            copies += at < end ? image[at++] : 0;
        }
        for (; copies > 0 && produced < size; --copies)
            out[produced++] = value;
    }
    return out;
}

} // namespace bitmapfonttest
