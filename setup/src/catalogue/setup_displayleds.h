// The LED sets of the display models: every LED, which of them the LED grid, the LED rules,
// the shift-light bar and the alarms use, the colours they show and, for CAN-driven sets,
// where each value sits in the CAN frames.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Red, green, blue, alpha.
using LedRgba = std::array<std::uint8_t, 4>;

struct LEDColour
{
    std::int32_t index = 0;
    kelm::String name;
    LedRgba colour{0, 0, 0, 255};

    // "#RRGGBB" when opaque, else "#AARRGGBB".
    kelm::String colourText() const;
};

struct DisplayLED
{
    // The two pseudo-LEDs that stand for all LEDs together.
    static constexpr std::uint32_t KindAll = 2;
    static constexpr std::uint32_t KindShift = 1;

    std::uint16_t index = 0;
    kelm::String name;
    std::string output_name;
    // 0 means index + 1.
    std::uint16_t channel_slot = 0;
    kelm::String description;
    bool fixed_colour = false;
    LedRgba colour{0, 0, 0, 255};
    std::uint16_t colour_index = 0;
    std::uint32_t kind = 0;
};

struct LedCanSignal
{
    std::uint32_t can_id = 0;
    std::uint16_t start_bit = 0;
    std::uint8_t length = 0;

    bool operator==(const LedCanSignal&) const = default;
};

struct DisplayLEDs
{
    static constexpr std::uint16_t LedGaugeType = 32;
    static constexpr std::uint16_t MonochromeGaugeType = 33;
    static constexpr std::uint16_t RuleGaugeType = 41;
    static constexpr std::uint16_t FillColourVid = 1034;
    static constexpr std::uint16_t MillisecsVid = 1067;

    std::string gauge_name;
    std::uint16_t gauge_type = LedGaugeType;
    std::uint16_t rule_gauge_type = 0;
    std::set<std::uint16_t> removed_gauge_types;
    bool has_alarm_leds = false;
    bool has_level_range = false;
    double level_min = 1.0;
    double level_max = 7.0;
    std::uint16_t colour_vid = FillColourVid;
    std::uint32_t off_colour = 0;
    std::uint32_t direct_drive_colour = 0;
    bool has_direct_drive_colour = false;
    std::uint32_t direct_drive_rgb_colour = 0;
    bool has_direct_drive_rgb_colour = false;
    bool supports_led_rules = false;
    bool can_driven = false;
    std::uint16_t forced_colour = 0;
    std::uint16_t flash_rate_vid = 0;
    std::uint16_t default_flash_rate = 500;
    std::uint16_t flash_slot_base = 0;
    std::vector<DisplayLED> items;
    std::vector<std::uint8_t> rule_editable;
    std::vector<std::uint8_t> grid_editable;
    std::vector<std::uint8_t> shift_lights;
    std::vector<std::uint8_t> trigger_items;
    std::vector<LEDColour> colours;
    std::map<std::uint16_t, LedCanSignal> colour_signals;
    std::map<std::uint16_t, LedCanSignal> flash_signals;
    std::optional<LedCanSignal> brightness_signal;
};
