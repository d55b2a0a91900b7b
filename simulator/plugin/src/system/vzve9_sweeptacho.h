// The full-screen rev-counter: an anti-aliased band that sweeps from the lower left corner to
// the upper right, filled up to the value, with a region of its own above the high threshold.
// Its outline is fixed artwork for the 800 x 480 screen, eight boxes covering -1000 to 15000.
#pragma once

#include "system/vzve9_bartacho.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

struct SweepBox
{
    std::int16_t x0, y0, x1, y1;
    bool vertical;
    double from, to;
    double startSlope, endSlope;
};

struct Spoke
{
    std::int16_t innerX, innerY, outerX, outerY;
};

class AggBarTacho final : public BarTachoBase
{
public:
    static constexpr std::int16_t TypeCode = 36;
    static constexpr double SweepStep = 50.0;
    static constexpr int MaskWidth = 800;
    static constexpr int MaskHeight = 480;
    // Spokes are made for scales of 1 to this many steps.
    static constexpr int MaxSpokes = 1000;

    using BarTachoBase::BarTachoBase;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;

    const std::vector<Spoke>& spokes() const noexcept { return m_spokes; }
    // 800 x 480 coverage bytes, row by row; null before the first static draw.
    std::uint8_t* mask() noexcept { return m_mask.get(); }

    static const SweepBox Boxes[8];

private:
    void makeSpokes() noexcept;

    std::vector<Spoke> m_spokes;
    std::unique_ptr<std::uint8_t[]> m_mask;
    bool m_spokesMade = false;
    double m_segmentCountReal = 0.0;
    std::int32_t m_segmentCount = 0;
    double m_widthFactor = 0.0;
    double m_heightFactor = 0.0;
};

std::unique_ptr<Gauge> makeAggBarTacho(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
