// Drawn pixels as sets of (x, y), so that a test compares where a shape landed with where it
// should land.
#pragma once

#include "graphics/setup_pixelbuffer.h"

#include <set>
#include <utility>

namespace rendertest {

using Pixels = std::set<std::pair<int, int>>;

inline constexpr PixelBgr Black{0, 0, 0};

Pixels pixelsWhere(const PixelBuffer& buffer, auto predicate)
{
    Pixels found;
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            if (predicate(buffer.at(x, y)))
                found.emplace(x, y);
        }
    }
    return found;
}

// Every pixel that is not black.
inline Pixels inked(const PixelBuffer& buffer)
{
    return pixelsWhere(buffer, [](PixelBgr p) { return !(p == Black); });
}

// The pixels of the rectangle (x1, y1)-(x2, y2), both corners included.
inline Pixels box(int x1, int y1, int x2, int y2)
{
    Pixels pixels;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x)
            pixels.emplace(x, y);
    }
    return pixels;
}

} // namespace rendertest
