// The one anti-aliased polygon fill of the firmware: AGG's scan-line rasteriser over the
// current layer (24-bit pixels, blue first), the shapes added since the last fill combined by
// the non-zero rule (overlapping shapes leave no holes), clipped to a box and to the layer,
// and painted solid in one colour, optionally through a coverage mask.
//
// The rasteriser is the process's one instance, kept between fills so that a frame's fills
// reuse its memory: one fill at a time (the firmware has one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace vzve9 {

struct AaPoint
{
    double x;
    double y;
};

// width x height coverage bytes, row by row (255 lets the fill through fully, 0 not at all).
struct AaCoverageMask
{
    const std::uint8_t* bytes = nullptr;
    int width = 0;
    int height = 0;
};

class AaFill
{
public:
    // The clip box in layer pixels, corners included. The mask, when given, must outlive the
    // fill.
    AaFill(int clipLeft, int clipTop, int clipRight, int clipBottom, const AaCoverageMask* mask = nullptr) noexcept;
    ~AaFill();
    AaFill(const AaFill&) = delete;
    AaFill& operator=(const AaFill&) = delete;

    // A closed polygon through the points; fewer than three points, or any point that is not
    // finite or lies beyond a million pixels, add nothing.
    void polygon(const AaPoint* points, std::size_t count) noexcept;
    void polygon(std::initializer_list<AaPoint> points) noexcept { polygon(points.begin(), points.size()); }
    // Paints the polygons added since the last fill in the colour (0x00RRGGBB) and starts
    // afresh. Nothing on a layer without a buffer, and nothing when memory runs out.
    void fill(std::uint32_t colour) noexcept;

private:
    const AaCoverageMask* m_mask;
};

}   // namespace vzve9
