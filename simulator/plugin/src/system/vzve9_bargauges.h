// The four bar gauges: wedge bars (vertical, horizontal) that fill a right triangle from its
// narrow end, and straight bars (vertical, horizontal) that fill, show a pointer, or fill from
// the centre of the scale. Bar holds what they share: the scale, the geometry checked against
// the 800 x 480 screen, the colours, the style switches and the clamped value.
#pragma once

#include "channels/vzve9_gauge.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

// A scale end as the scaled gauges take it from the setup: a value that is no finite number
// is refused (false, nothing changed); an end that would meet or cross the other moves that
// other end one step away.
bool takeScaleLowest(double value, double step, double& lowest, double& highest) noexcept;
bool takeScaleHighest(double value, double step, double& lowest, double& highest) noexcept;

class Bar : public Gauge
{
public:
    // A bound on the segments one pass draws, whatever the scale: more than a bar has pixels.
    // A scale of more steps is drawn in segments of several steps each (drawStep).
    static constexpr int MaxSegments = 1024;

    using Gauge::Gauge;

    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::uint32_t outlineColour = 3;
    std::uint32_t backgroundColour = 1;
    std::uint32_t barColour = 2;
    double lowest = 0.0;
    double highest = 1.0;
    double step = 1.0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 10;
    std::int16_t height = 10;
    std::uint8_t pointerStyle = 0;
    std::uint8_t centreZero = 0;
    double currentValue = 0.0;
    // The centre of the default scale until a scale end arrives.
    double centreValue = 0.5;
    std::uint8_t hasValue = 0;
    std::uint8_t segmented = 1;
    std::uint8_t flatStart = 0;

protected:
    double range() const noexcept { return highest - lowest; }
    // The value span the passes draw as one segment: the step, or whole multiples of it when
    // the scale has more than MaxSegments steps, so the fill still reaches the value.
    double drawStep() const noexcept;
    // trunc((v - lowest) / drawStep()), bounded.
    int fullSegments() const noexcept;
    // 1 in the continuous style, 0 when segmented.
    int continuous() const noexcept { return segmented ? 0 : 1; }
    std::uint32_t segmentOutline() const noexcept { return segmented ? outlineColour : barColour; }
    // The tick fractions (t - lowest) / R for t = lowest + s, lowest + 2s, ... below highest.
    template <typename Draw>
    void forEachTick(Draw draw) const noexcept;
};

class VTBar : public Bar
{
public:
    using Bar::Bar;
    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
};

class HTBar : public Bar
{
public:
    using Bar::Bar;
    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
};

class VSBar : public Bar
{
public:
    using Bar::Bar;
    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
};

class HSBar : public Bar
{
public:
    using Bar::Bar;
    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
};

std::unique_ptr<Gauge> makeVTBar(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeHTBar(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeVSBar(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeHSBar(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
