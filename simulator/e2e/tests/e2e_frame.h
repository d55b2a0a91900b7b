// Frames copied from the host's shared memory as pictures a person can open, and their
// comparison with a golden picture: exact everywhere except in boxes where anti-aliased
// glyphs may differ between font-engine versions, which need only most pixels close.
#pragma once

#include "simlink_framememory.h"

#include "base/kelm_string.h"
#include "cache/kelm_pngfile.h"

#include <wx/image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace e2e {

// A picture as 0x00RRGGBB words, row by row.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

inline Picture pictureOf(const SharedFrame& frame)
{
    Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.pixels.reserve(frame.pixels.size());
    for (const std::uint32_t pixel : frame.pixels)
        picture.pixels.push_back(pixel & 0x00FFFFFFu);
    return picture;
}

inline wxImage imageOf(const Picture& picture)
{
    wxImage image(picture.width, picture.height, false);
    unsigned char* rgb = image.GetData();
    for (const std::uint32_t pixel : picture.pixels) {
        *rgb++ = static_cast<unsigned char>(pixel >> 16);
        *rgb++ = static_cast<unsigned char>(pixel >> 8);
        *rgb++ = static_cast<unsigned char>(pixel);
    }
    return image;
}

inline bool writePicture(const Picture& picture, const std::filesystem::path& path)
{
    kelm::EnsurePngHandler();
    return kelm::SavePngImage(imageOf(picture), kelm::String(path.wstring()));
}

inline std::optional<Picture> readPicture(const std::filesystem::path& path)
{
    kelm::EnsurePngHandler();
    const wxImage image = kelm::LoadPngImage(kelm::String(path.wstring()));
    if (!image.IsOk())
        return std::nullopt;
    Picture picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    const unsigned char* rgb = image.GetData();
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    picture.pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i, rgb += 3)
        picture.pixels.push_back(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]);
    return picture;
}

inline int channelDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return worst;
}

struct Comparison
{
    bool sameSize = false;
    std::size_t exactMismatches = 0;   // outside the boxes
    std::size_t loosePixels = 0;       // inside the boxes
    std::size_t looseWithin = 0;       // inside, every channel within the tolerance
    // 0x00RRGGBB: red where an exact pixel differs, yellow where a loose one is beyond the
    // tolerance, the golden dimmed elsewhere.
    Picture diff;

    double looseFraction() const
    {
        return loosePixels == 0 ? 1.0 : static_cast<double>(looseWithin) / static_cast<double>(loosePixels);
    }
    bool passes(double minimumFraction) const
    {
        return sameSize && exactMismatches == 0 && looseFraction() >= minimumFraction;
    }
};

inline Comparison compare(const Picture& golden, const Picture& actual, const std::vector<Box>& looseBoxes,
                          int tolerance)
{
    Comparison result;
    result.sameSize = golden.width == actual.width && golden.height == actual.height;
    if (!result.sameSize)
        return result;
    result.diff.width = golden.width;
    result.diff.height = golden.height;
    result.diff.pixels.reserve(golden.pixels.size());
    for (int y = 0; y < golden.height; ++y) {
        for (int x = 0; x < golden.width; ++x) {
            const std::uint32_t expected = golden.at(x, y);
            const int difference = channelDifference(expected, actual.at(x, y));
            const bool loose = std::any_of(looseBoxes.begin(), looseBoxes.end(),
                                           [&](const Box& box) { return box.contains(x, y); });
            std::uint32_t shown = (expected >> 2) & 0x003F3F3Fu;
            if (loose) {
                ++result.loosePixels;
                if (difference <= tolerance)
                    ++result.looseWithin;
                else
                    shown = 0x00FFFF00u;
            } else if (difference != 0) {
                ++result.exactMismatches;
                shown = 0x00FF0000u;
            }
            result.diff.pixels.push_back(shown);
        }
    }
    return result;
}

} // namespace e2e
