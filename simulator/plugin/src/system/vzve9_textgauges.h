// Gauges of a fixed or pushed text and the coloured warning panel, with their on/off inputs.
// The text gauge and the warning live on layer 0 and repaint themselves there when their
// colour changes; the ECU text is drawn on every frame.
#pragma once

#include "channels/vzve9_gauge.h"
#include "text/vzve9_textfont.h"

#include <cstdint>
#include <memory>

namespace vzve9 {

// The colour input shared by the text kinds: a colour code, or off (normal colour) and on
// (alarm colour). False when the value repeats the last one and nothing changed.
struct ColourInput
{
    std::uint32_t normalColour = 1;
    std::uint32_t alarmColour = 0x00F800;
    std::uint32_t currentColour = 1;
    double lastValue = 0.0;
    std::uint8_t alarm = 0;
    std::uint8_t colourCode = 0;

    bool take(double value) noexcept;
};

class TextGauge : public Gauge
{
public:
    static constexpr std::size_t TextBytes = 64;

    TextGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void tick(std::uint32_t now) noexcept override;
    bool wantsTick() noexcept override { return true; }
    void regionRedrawn(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) noexcept override;
    void loaded() noexcept override;

    std::uint32_t backgroundColour;
    std::int16_t x = 0;
    std::int16_t y = 0;
    char text[TextBytes] = {};
    TextFont font;
    ColourInput colour;
    std::uint8_t flash = 0;
    std::uint32_t blinkBase = 0;

private:
    void redraw() noexcept;
};

class ECUTextGauge : public Gauge
{
public:
    static constexpr std::size_t TextBytes = 48;

    ECUTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setData(const void* text, std::uint32_t tag) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void tick(std::uint32_t now) noexcept override;
    bool wantsTick() noexcept override { return true; }

    std::uint32_t backgroundColour;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t hasText = 0;
    char text[TextBytes] = {};
    std::uint8_t alignment = 0;
    TextFont font;
    ColourInput colour;
    std::uint8_t flash = 0;
    std::uint8_t dark = 0;
    std::uint32_t blinkBase = 0;
};

class WarningGauge : public Gauge
{
public:
    using Gauge::Gauge;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override {}
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;

    std::uint32_t borderColour = 3;
    std::uint32_t offColour = 1;
    std::uint32_t onColour = 2;
    std::uint32_t currentFill = 1;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 10;
    std::int16_t height = 10;
    std::uint8_t colourCode = 0;
    std::uint8_t borderFollowsFill = 0;
    double lastValue = 0.0;
    std::uint16_t cornerRadius = 0;
    std::uint8_t hasValue = 0;
};

std::unique_ptr<Gauge> makeTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeECUTextGauge(std::int16_t screen, std::int16_t typeCode) noexcept;
std::unique_ptr<Gauge> makeWarningGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
