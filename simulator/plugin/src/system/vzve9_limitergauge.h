// A row of square or round lamps that light one after another as the value rises: lamp i
// lights from start + i x offset on. The unlit lamps are drawn on layer 0, the lit ones over
// them on every frame after a value arrived.
#pragma once

#include "channels/vzve9_gauge.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class LimiterGauge : public Gauge
{
public:
    // Lamps stand this far apart, and a round lamp's ring this far inside its cell.
    static constexpr int LampGap = 3;
    static constexpr int RingInset = 3;
    // Round lamps up to the screen's width.
    static constexpr int MaxLampSize = 800;

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    // Builds the ring and fill masks of the lamp size (rows of maskRowLength bits); false when
    // the size gives none or memory runs out.
    bool makeMasks() noexcept;

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t lampSize = 10;
    std::int16_t lampCount = 1;
    double start = 0.0;
    double offset = 1.0;
    std::uint32_t outlineColour = 1;
    std::uint32_t offColour = 2;
    std::uint32_t onColour = 3;
    double currentValue = 0.0;
    std::uint8_t changed = 0;
    std::uint8_t roundLamps = 0;
    std::int16_t maskRowLength = 0;
    std::vector<std::uint8_t> ringMask;
    std::vector<std::uint8_t> fillMask;

private:
    int lampX(int i) const noexcept { return x + i * (lampSize + LampGap); }
    bool hasMasks() const noexcept { return !ringMask.empty(); }
};

std::unique_ptr<Gauge> makeLimiterGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
