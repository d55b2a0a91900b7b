// The two dials with a needle. RoundTacho draws its whole dial itself (a disc with a rim, tick
// lines over 270 degrees, number labels and a hub) and a needle that is a line or a narrow
// triangle. RTachoBMP puts an anti-aliased needle over a picture from a bitmap channel, with
// free start and end angles, a free pivot and an optional hub.
//
// Angles are radians from straight down, growing clockwise on the screen: the point at
// distance r from the pivot (px, py) along angle t is (px - r sin t, py + r cos t).
#pragma once

#include "base/vzve9_picture.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_valueformat.h"
#include "lcd/vzve9_aafill.h"
#include "text/vzve9_textfont.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class RoundTacho final : public Gauge
{
public:
    static constexpr std::int16_t TypeCode = 11;
    // A scale of more steps than this draws neither ticks nor labels: they would cover the
    // rim as one band, and bound the work of a pass.
    static constexpr double MaxTicks = 2048;

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    // Clamped to the scale; NaN as the lowest value.
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // The label font's records first, then the dial's.
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    // The needle's angle at a value, as the dynamic part draws it: snapped to the step.
    double needleAngle(double value) const noexcept;

    std::uint32_t labelColour = 0;
    std::uint32_t rimColour = 0;
    std::uint32_t dialColour = 0;
    std::uint32_t needleColour = 0;
    // Ends that never arrive leave the scale 0 to 1.
    double lowest = 0.0;
    double highest = 1.0;
    double step = 1.0;
    std::int16_t labelInterval = 1;
    // 0 shows the scale values undivided.
    std::int32_t labelDivisor = 1;
    ValueFormat format;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t diameter = 20;
    TextFont labelFont;
    double currentValue = 0.0;
    std::uint8_t hasValue = 0;
    std::int32_t needleHalfWidth = 0;
    std::int32_t pivotX = 0;
    std::int32_t pivotY = 0;

private:
    // The scale's step count (highest - lowest) / step, 0 when there is no drawable scale.
    double stepCount() const noexcept;
    void tickLine(double angle) const noexcept;
};

class RTachoBMP final : public Gauge
{
public:
    static constexpr std::int16_t TypeCode = 28;
    // The degree as the display counts it: 22/7 divided by 180.
    static constexpr double Degree = 0.01746031746031746;
    static constexpr std::int32_t NeedleWidthFromPicture = -1;
    // The needle and hub stay inside the screen.
    static constexpr int ClipRight = 799;
    static constexpr int ClipBottom = 479;

    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    // Keeps an announced picture; the bitmap channel owns it.
    void setData(const void* data, std::uint32_t tag) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    // The needle's angle at a value after the static draw: snapped to one degree of the scale.
    double needleAngle(double value) const noexcept;
    // The corners of the hub disc's polygon of a radius: round(2 pi / (2 acos(R / (R + 1/8)))),
    // so that its edges stay within an eighth of a pixel of the circle.
    static int hubPoints(double radius) noexcept;

    std::uint32_t needleColour = 0;
    // Ends that never arrive leave the scale 0 to 1.
    double lowest = 0.0;
    double highest = 1.0;
    double step = 1.0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 20;
    std::int16_t height = 20;
    std::int16_t pivotOffsetX = 0;
    std::int16_t pivotOffsetY = 0;
    std::int16_t needleStart = 0;
    std::int16_t needleLength = 0;
    // Degrees. The end gets 360 added when it lies below the start, so it is kept wider.
    std::int16_t startAngle = 0;
    std::int32_t endAngle = 0;
    double startRadians = 0.0;
    double sweep = 6.28;
    double currentValue = 0.0;
    std::uint8_t hasValue = 0;
    const Picture* picture = nullptr;
    std::int32_t needleWidth = NeedleWidthFromPicture;
    std::uint8_t reversed = 0;
    double valueRange = 0.0;
    std::uint8_t hub = 1;

    // The hub's polygon, made by the static draw.
    const std::vector<AaPoint>& hubPolygon() const noexcept { return m_hub; }

private:
    // The point at distance r from the pivot along the angle.
    void along(double angle, double r, double& px, double& py) const noexcept;
    void makeHub() noexcept;

    std::vector<AaPoint> m_hub;
};

std::unique_ptr<Gauge> makeRoundTacho(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeRTachoBMP(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
