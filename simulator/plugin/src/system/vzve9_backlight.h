// The display's dimmable backlight and its nine RGB indicator LEDs. Neither reaches the host in
// the plug-in: both are state the events channel and the LED gauge write and the tests read.
#pragma once

#include <array>
#include <cstdint>

namespace vzve9 {

// Nine LEDs on three drivers of nine channels each, with a day and a night brightness.
class RgbLedController
{
public:
    static constexpr std::size_t LedCount = 9;
    static constexpr std::size_t BufferBytes = 27;
    static constexpr std::int8_t MaximumBrightness = 11;

    RgbLedController() noexcept;

    void setAll(std::uint32_t colour) noexcept;
    void setAllWhite() noexcept;
    // Index 9 and above, or the colour the LED already has, change nothing.
    void setLed(std::uint32_t index, std::uint32_t colour) noexcept;
    void setBrightness(int value) noexcept;
    void setBrightnessPair(int night, int day) noexcept;
    void setNightMode(int on) noexcept;
    void clearChanged() noexcept;

    const std::array<std::uint32_t, LedCount>& colours() const noexcept { return m_colours; }
    const std::array<std::uint8_t, BufferBytes>& channelBuffer() const noexcept { return m_buffer; }
    std::int8_t brightness() const noexcept { return m_brightness; }
    int nightBrightness() const noexcept { return m_nightBrightness; }
    int dayBrightness() const noexcept { return m_dayBrightness; }
    int mode() const noexcept { return m_mode; }
    bool brightnessChanged() const noexcept { return m_brightnessChanged != 0; }
    bool coloursChanged() const noexcept { return m_coloursChanged != 0; }

private:
    void writeChannels(std::size_t led, std::uint32_t colour) noexcept;

    std::array<std::uint32_t, LedCount> m_colours;
    std::array<std::uint8_t, BufferBytes> m_buffer;
    // Not set until a setup's LED gauge gives its pair.
    std::int8_t m_brightness = 0;
    int m_nightBrightness = 1;
    int m_dayBrightness = 7;
    int m_mode = 0;
    std::uint8_t m_brightnessChanged = 0;
    std::uint8_t m_coloursChanged = 0;
};

// Day and night levels 0..18, kept in the retained store (words 8 and 12), which is the
// reference: the steps read it every time rather than the level fields here.
class Backlight
{
public:
    static constexpr int MaximumLevel = 18;
    static constexpr std::uint32_t DayWord = 8;
    static constexpr std::uint32_t NightWord = 12;

    Backlight() noexcept;

    // The controller whose brightness follows the level; the boot creates it after the backlight.
    void setLeds(RgbLedController* leds) noexcept { m_leds = leds; }

    void setMode(int mode) noexcept;
    void stepUp() noexcept;
    void stepDown() noexcept;
    void setLevel(double level) noexcept;

    int mode() const noexcept { return m_mode; }
    int dayLevel() const noexcept { return m_dayLevel; }
    int nightLevel() const noexcept { return m_nightLevel; }

private:
    std::uint32_t activeWord() const noexcept { return m_mode == 0 ? DayWord : NightWord; }
    void storeActive(int level) noexcept;

    RgbLedController* m_leds = nullptr;
    int m_mode = 0;
    int m_dayLevel = 0;
    int m_nightLevel = 0;
};

}   // namespace vzve9
