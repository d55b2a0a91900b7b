// The value gauge: one channel value as text, a number by its value format, a split time, a
// pushed text or a display-information text, drawn on every frame. A colour input (RID 2)
// recolours it or switches an alarm on, a threshold can switch the alarm by itself, and the
// text can blink while in alarm.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_valueformat.h"
#include "text/vzve9_textfont.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

class ValueGauge : public Gauge
{
public:
    static constexpr std::uint16_t ColourRid = 2;
    static constexpr std::uint32_t DefaultAlarmColour = 0x00F800;
    // The longest time shown, in seconds.
    static constexpr double MaxSeconds = 86400.0;

    ValueGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setData(const void* text, std::uint32_t tag) noexcept override;
    void setTime(const ClockTime* time, std::uint32_t ms, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void tick(std::uint32_t now) noexcept override;
    bool wantsTick() noexcept override { return true; }
    void loaded() noexcept override;

    std::uint32_t normalColour = 1;
    std::uint32_t backgroundColour;
    std::int16_t x = 0;
    std::int16_t y = 0;
    ValueFormat format;
    double lastValue = 0.0;
    std::uint8_t hasText = 0;
    char text[ValueFormat::TextBytes] = {};
    ClockTime lastTime;
    double threshold = 0.0;
    std::uint8_t thresholdSet = 0;
    std::uint32_t alarmColour = DefaultAlarmColour;
    std::uint32_t currentColour = 1;
    std::uint8_t alignment = 2;
    TextFont font;
    double lastColourInput = 0.0;
    std::uint8_t alarm = 0;
    std::uint8_t flash = 0;
    std::uint32_t blinkBase = 0;
    // The screen manager's presented frames at the last frame-rate figure.
    std::uint32_t frameCount = 0;
    std::uint8_t colourCodeInput = 0;
    std::uint8_t dark = 0;

private:
    bool showsLabel() const noexcept;
    void formatLabel() noexcept;
};

std::unique_ptr<Gauge> makeValueGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
