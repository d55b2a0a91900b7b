#include "system/vzve9_backlight.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_retained.h"

namespace vzve9 {

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr int DefaultDayLevel = 18;
constexpr int DefaultNightLevel = 3;

int clampLevel(std::int64_t level) noexcept
{
    if (level < 0)
        return 0;
    if (level > Backlight::MaximumLevel)
        return Backlight::MaximumLevel;
    return static_cast<int>(level);
}

// A retained level, or the default (written back) when the store holds none in range.
int readLevel(std::uint32_t word, int fallback) noexcept
{
    const std::uint32_t stored = retainedRead(word);
    if (stored <= static_cast<std::uint32_t>(Backlight::MaximumLevel))
        return static_cast<int>(stored);
    const std::uint32_t value = static_cast<std::uint32_t>(fallback);
    retainedWrite(word, &value, sizeof value);
    return fallback;
}

}   // namespace

RgbLedController::RgbLedController() noexcept
{
    m_colours.fill(White);
    m_buffer.fill(0xFF);
}

void RgbLedController::writeChannels(std::size_t led, std::uint32_t colour) noexcept
{
    // LED i sits on driver i mod 3 at position 2 - i / 3; each driver has its red, green and
    // blue channels in runs of three.
    const std::size_t group = (led % 3) * 9;
    const std::size_t position = 2 - led / 3;
    m_buffer[group + position] = static_cast<std::uint8_t>(colour >> 16);
    m_buffer[group + 3 + position] = static_cast<std::uint8_t>(colour >> 8);
    m_buffer[group + 6 + position] = static_cast<std::uint8_t>(colour);
}

void RgbLedController::setAll(std::uint32_t colour) noexcept
{
    for (std::size_t led = 0; led < LedCount; ++led) {
        m_colours[led] = colour;
        writeChannels(led, colour);
    }
    m_coloursChanged = 1;
}

void RgbLedController::setAllWhite() noexcept
{
    m_colours.fill(White);
    m_buffer.fill(0xFF);
    m_coloursChanged = 1;
}

void RgbLedController::setLed(std::uint32_t index, std::uint32_t colour) noexcept
{
    if (index >= LedCount || m_colours[index] == colour)
        return;
    m_colours[index] = colour;
    writeChannels(index, colour);
    m_coloursChanged = 1;
}

void RgbLedController::setBrightness(int value) noexcept
{
    // The driver register is a signed byte: the comparison and the store keep only that byte.
    const auto asByte = static_cast<std::int8_t>(value);
    if (asByte == m_brightness)
        return;
    m_brightnessChanged = 1;
    m_brightness = asByte >= 12 ? MaximumBrightness : asByte;
}

void RgbLedController::setBrightnessPair(int night, int day) noexcept
{
    m_nightBrightness = night;
    m_dayBrightness = day;
    setBrightness(m_mode != 0 ? night : day);
}

void RgbLedController::setNightMode(int on) noexcept
{
    if (on == m_mode)
        return;
    m_mode = on;
    setBrightness(on != 0 ? m_nightBrightness : m_dayBrightness);
}

void RgbLedController::clearChanged() noexcept
{
    m_brightnessChanged = 0;
    m_coloursChanged = 0;
}

Backlight::Backlight() noexcept
    : m_dayLevel(readLevel(DayWord, DefaultDayLevel)), m_nightLevel(readLevel(NightWord, DefaultNightLevel))
{
}

void Backlight::setMode(int mode) noexcept
{
    m_mode = mode >= 2 ? 1 : mode;
}

void Backlight::storeActive(int level) noexcept
{
    if (m_mode == 0)
        m_dayLevel = level;
    else
        m_nightLevel = level;
    const std::uint32_t value = static_cast<std::uint32_t>(level);
    retainedWrite(activeWord(), &value, sizeof value);
}

void Backlight::stepUp() noexcept
{
    // Stepped from the store, not from the field: the retained word is the reference.
    storeActive(clampLevel(std::int64_t{static_cast<std::int32_t>(retainedRead(activeWord()))} + 1));
}

void Backlight::stepDown() noexcept
{
    storeActive(clampLevel(std::int64_t{static_cast<std::int32_t>(retainedRead(activeWord()))} - 1));
}

void Backlight::setLevel(double level) noexcept
{
    storeActive(clampLevel(truncateSaturating<std::int64_t>(level)));
    // The LED brightness follows the level as given, before it was limited.
    if (m_leds)
        m_leds->setBrightness(truncateSaturating<int>(level * 7.0 / 18.0));
}

}   // namespace vzve9
