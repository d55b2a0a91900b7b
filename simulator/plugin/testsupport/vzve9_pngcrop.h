// Crops of drawn pixels kept as PNG files for golden pixel checks: read and written with
// libpng (8-bit RGB), and compared with a tolerance, so that a FreeType update that moves a
// few coverage values does not break a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pngcrop {

struct Crop
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 0x00RRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// None when the file is missing or not a PNG libpng can read.
std::optional<Crop> read(const std::string& path);
bool write(const std::string& path, const Crop& crop);

struct Match
{
    std::size_t pixels = 0;   // compared
    std::size_t within = 0;   // every channel within the tolerance
    int worst = 0;            // the largest channel difference

    double fraction() const { return pixels == 0 ? 0.0 : double(within) / double(pixels); }
};

// Crops of different sizes match nothing.
Match compare(const Crop& expected, const Crop& actual, int tolerance);

}   // namespace pngcrop
