/*
 * Builds the LED sets of the display models and hands them to a DisplayDefinition. A setter starts
 * from an empty set or a shared header, appends LEDs through addLed, fills the lists of LED
 * positions and ends in installLeds, which makes the set read-only. An LED's index is its position
 * in items and a colour's index is its position in colours. Ranges, fixed colours and CAN signals
 * rest on those numbers, so the order of appending matters, and colours must be filled before a
 * fixed colour is looked up.
 */
#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_colourtext.h"

#include <utility>

kelm::String LEDColour::colourText() const
{
    return kelm::FormatHashColour(colour.data());
}

namespace {

struct ColourRow
{
    const wchar_t* name;
    LedRgba colour;
};

// clang-format off
const ColourRow StandardColours[] = {
    {L"OFF",     {0,   0,   0,   255}},
    {L"Red",     {255, 0,   0,   255}},
    {L"Green",   {0,   255, 0,   255}},
    {L"Blue",    {0,   0,   255, 255}},
    {L"Orange",  {255, 127, 0,   255}},
    {L"Magenta", {255, 0,   255, 255}},
    {L"Yellow",  {255, 255, 0,   255}},
    {L"Cyan",    {0,   255, 255, 255}},
    {L"White",   {255, 255, 255, 255}},
    {L"Channel", {0,   0,   0,   255}},
};
const ColourRow ChannelRgb111 = {L"Channel RGB111", {0, 0, 0, 255}};
const ColourRow MonochromeOff = {L"Off", {0, 0, 0, 255}};
// clang-format on

constexpr std::uint32_t DirectDriveColour = 9;
// This and DirectDriveColour are palette positions: "Channel" is row 9 of StandardColours, and
// "Channel RGB111" is appended as 10 by ledGaugeColours. Adding or removing a standard row shifts
// both, and ForcedRgb111 with them.
constexpr std::uint32_t DirectDriveRgbColour = 10;
constexpr std::uint16_t FirstFlashSlot = 1000;
// The three named colour indexes count rows of StandardColours from OFF at 0, so reordering that
// table would give the fixed-colour LEDs other colours.
constexpr std::uint16_t RedIndex = 1;
constexpr std::uint16_t BlueIndex = 3;
constexpr std::uint16_t YellowIndex = 6;
constexpr std::uint16_t ForcedRgb111 = 10;

std::vector<LEDColour> standardColours()
{
    std::vector<LEDColour> colours;
    // size() is read before the row is appended, so index equals position: OFF gets 0 and Channel
    // gets 9.
    for (const ColourRow& row : StandardColours)
        colours.push_back({static_cast<std::int32_t>(colours.size()), kelm::translate(row.name), row.colour});
    return colours;
}

std::vector<LEDColour> ledGaugeColours()
{
    std::vector<LEDColour> colours = standardColours();
    colours.push_back({static_cast<std::int32_t>(colours.size()), kelm::translate(ChannelRgb111.name),
                       ChannelRgb111.colour});
    return colours;
}

// "Off", then Red to White of the standard list; no channel colour.
std::vector<LEDColour> monochromeColours()
{
    std::vector<const ColourRow*> rows{&MonochromeOff};
    // With Off at position 0, rows 1 to 8 keep the index they have in the standard list; Yellow is
    // 6 in both.
    for (std::size_t i = 1; i <= 8; ++i)
        rows.push_back(&StandardColours[i]);
    std::vector<LEDColour> colours;
    for (const ColourRow* row : rows)
        colours.push_back({static_cast<std::int32_t>(colours.size()), kelm::translate(row->name), row->colour});
    return colours;
}

std::vector<std::uint8_t> indexRange(std::uint8_t first, std::uint8_t last)
{
    std::vector<std::uint8_t> list;
    // The counter is wider than the list's elements, because a std::uint8_t would wrap from 255 to
    // 0 and never pass a last of 255.
    for (unsigned i = first; i <= last; ++i)
        list.push_back(static_cast<std::uint8_t>(i));
    return list;
}

// The new LED's index is the number of LEDs already present, so call order decides the numbering.
// The returned reference points into set.items and can dangle after the next addLed; finish with
// it first.
DisplayLED& addLed(DisplayLEDs& set, const kelm::String& name, const kelm::String& description)
{
    DisplayLED led;
    led.index = static_cast<std::uint16_t>(set.items.size());
    led.name = name;
    led.description = description;
    set.items.push_back(std::move(led));
    return set.items.back();
}

// "S1".."S<count>" described "Shift LED 1".."Shift LED <count>".
void addShiftLeds(DisplayLEDs& set, int count, std::uint32_t kind = 0)
{
    for (int i = 1; i <= count; ++i)
        addLed(set, kelm::translate(L"S" + kelm::String::number(i)), kelm::translate(L"Shift LED %0").arg(i)).kind = kind;
}

// index must be below colours.size(), as it is used unchecked. The RGBA value is copied beside the
// index, so replacing the palette later would leave the LED with its earlier colour.
void setFixedColour(DisplayLED& led, const std::vector<LEDColour>& colours, std::uint16_t index)
{
    led.fixed_colour = true;
    led.colour_index = index;
    led.colour = colours[index].colour;
}

// Call this after the real LEDs, so that the pair takes the last two positions: 10 and 11 after
// ten LEDs. A rule list can then stop short of them while the grid list includes them.
void addAllLeds(DisplayLEDs& set, const wchar_t* allOnDescription)
{
    addLed(set, kelm::translate(L"Flash All"), kelm::translate(L"Flash All")).kind = DisplayLED::KindAll;
    addLed(set, kelm::translate(L"All ON"), kelm::translate(allOnDescription)).kind = DisplayLED::KindAll;
}

// The header every rule-capable set shares: rules through gauge 41, the channel colour 9,
// the level range and the standard colours.
std::unique_ptr<DisplayLEDs> ruleSet(std::string gaugeName)
{
    // Callers override what differs: some replace the palette or gauge type, others switch rule
    // support off again. The level limits keep their defaults, 1 to 7.
    auto set = std::make_unique<DisplayLEDs>();
    set->gauge_name = std::move(gaugeName);
    set->rule_gauge_type = DisplayLEDs::RuleGaugeType;
    set->supports_led_rules = true;
    set->has_level_range = true;
    set->direct_drive_colour = DirectDriveColour;
    set->has_direct_drive_colour = true;
    set->colours = standardColours();
    return set;
}

struct WheelLedRow
{
    const char* prefix;
    const char* descriptionTemplate;
    int count;
};

// clang-format off
const WheelLedRow TorvelWheelLeds[] = {
    {"L",  "Left LED %0",    2},
    {"C",  "Central LED %0", 9},
    {"R",  "Right LED %0",   2},
};
const WheelLedRow TorvelFranceExtraLeds[] = {
    {"BL", "Button L%0",     4},
    {"BR", "Button R%0",     4},
    {"RY", "Rotary %0",      3},
};
// clang-format on

void addWheelLeds(DisplayLEDs& set, std::initializer_list<const WheelLedRow*> groups)
{
    // Group order fixes the LED indexes. With the two left LEDs first, C1 gets index 2, output
    // name "LED.C1" and channel slot 3.
    for (const WheelLedRow* group : groups) {
        for (int i = 1; i <= group->count; ++i) {
            const std::string name = group->prefix + std::to_string(i);
            DisplayLED& led = addLed(set, kelm::translate(kelm::String(name.c_str())),
                                     kelm::translate(kelm::String(group->descriptionTemplate)).arg(i));
            led.output_name = "LED." + name;
            led.channel_slot = static_cast<std::uint16_t>(led.index + 1);
        }
    }
}

std::unique_ptr<DisplayLEDs> torvelWheel(bool france)
{
    auto set = ruleSet("WHEELLED");
    addWheelLeds(*set, {&TorvelWheelLeds[0], &TorvelWheelLeds[1], &TorvelWheelLeds[2]});
    if (france)
        addWheelLeds(*set, {&TorvelFranceExtraLeds[0], &TorvelFranceExtraLeds[1], &TorvelFranceExtraLeds[2]});
    const auto last = static_cast<std::uint8_t>(set->items.size() - 1);
    set->rule_editable = indexRange(0, last);
    set->grid_editable = indexRange(0, last);
    // These are C1 to C9, behind L1 and L2 at 0 and 1. The extra groups are appended after R2, so
    // the range holds for both wheels.
    set->shift_lights = indexRange(2, 10);
    return set;
}

} // namespace

// Turns sole ownership into shared, read-only ownership, so the set must be complete before it
// gets here. A replaced set lives on while something else still shares it.
void DisplayDefinition::installLeds(std::unique_ptr<DisplayLEDs> set)
{
    leds = std::shared_ptr<const DisplayLEDs>(std::move(set));
}

std::unique_ptr<DisplayLEDs> DisplayDefinition::makeNumberedLeds(std::uint8_t count)
{
    auto set = std::make_unique<DisplayLEDs>();
    set->gauge_type = 0;
    set->rule_gauge_type = DisplayLEDs::RuleGaugeType;
    set->supports_led_rules = true;
    set->direct_drive_colour = DirectDriveColour;
    set->has_direct_drive_colour = true;
    set->colours = standardColours();
    set->items.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        addLed(*set, kelm::String::number(i + 1), kelm::translate(L"LED %1").arg(i + 1));
    // For a count of 0 the cast of -1 would give 255 and the range would name 256 LEDs, so the
    // list stays empty.
    if (count > 0)
        set->rule_editable = indexRange(0, static_cast<std::uint8_t>(count - 1));
    return set;
}

// Sets gauge_type to 0 in place of the default 32. The rule range covers the fifteen shift LEDs at
// 0 to 14 and the six marshalling LEDs at 15 to 20; the grid list stays empty.
void DisplayDefinition::setLedsQMB095()
{
    auto set = ruleSet(std::string());
    set->gauge_type = 0;
    addShiftLeds(*set, 15);
    addLed(*set, kelm::translate(L"M1L"), kelm::translate(L"Marshalling LED 1 Left"));
    addLed(*set, kelm::translate(L"M2L"), kelm::translate(L"Marshalling LED 2 Left"));
    addLed(*set, kelm::translate(L"M3L"), kelm::translate(L"Marshalling LED 3 Left"));
    addLed(*set, kelm::translate(L"M1R"), kelm::translate(L"Marshalling LED 1 Right"));
    addLed(*set, kelm::translate(L"M2R"), kelm::translate(L"Marshalling LED 2 Right"));
    addLed(*set, kelm::translate(L"M3R"), kelm::translate(L"Marshalling LED 3 Right"));
    set->rule_editable = indexRange(0, 20);
    installLeds(std::move(set));
}

// Extends the rule header with the RGB channel colour, the flash settings and the eleven-entry
// palette. It holds no LEDs yet; callers append them.
std::unique_ptr<DisplayLEDs> DisplayDefinition::makeLedGaugeDefaults()
{
    auto set = ruleSet("PX80_LED_GAUGE");
    set->direct_drive_rgb_colour = DirectDriveRgbColour;
    set->has_direct_drive_rgb_colour = true;
    set->flash_rate_vid = DisplayLEDs::MillisecsVid;
    set->flash_slot_base = FirstFlashSlot;
    set->colours = ledGaugeColours();
    return set;
}

void DisplayDefinition::setLedGaugeDefaults()
{
    installLeds(makeLedGaugeDefaults());
}

void DisplayDefinition::setLedsPX4_68()
{
    auto set = makeLedGaugeDefaults();
    addShiftLeds(*set, 10);
    addAllLeds(*set, L"All On");
    set->rule_editable = indexRange(0, 9);
    set->grid_editable = indexRange(0, 11);
    installLeds(std::move(set));
}

void DisplayDefinition::setLedsQMB255GT()
{
    auto set = makeLedGaugeDefaults();
    set->colours = ledGaugeColours();
    addShiftLeds(*set, 15);
    struct SideLed
    {
        const wchar_t* name;
        const wchar_t* description;
        std::uint16_t colour;
    };
    const SideLed sideLeds[] = {
        {L"L1", L"Left LED 1", YellowIndex}, {L"R1", L"Right LED 1", YellowIndex},
        {L"L2", L"Left LED 2", RedIndex},    {L"R2", L"Right LED 2", RedIndex},
        {L"L3", L"Left LED 3", BlueIndex},   {L"R3", L"Right LED 3", BlueIndex},
    };
    // Left and right alternate, so after the fifteen shift LEDs the left ones sit at 15, 17 and 19
    // and the right ones at 16, 18 and 20. The editable lists below use those numbers.
    for (const SideLed& side : sideLeds)
        setFixedColour(addLed(*set, kelm::translate(side.name), kelm::translate(side.description)), set->colours,
                       side.colour);
    addAllLeds(*set, L"All ON");
    // Left LEDs, shift LEDs, right LEDs.
    set->rule_editable = {15, 17, 19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20};
    set->grid_editable = set->rule_editable;
    set->grid_editable.insert(set->grid_editable.end(), {21, 22});
    installLeds(std::move(set));
}

void DisplayDefinition::setLedsQMB255()
{
    auto set = makeLedGaugeDefaults();
    // The shared header switched rules on; this set takes that back and also lists the rule gauge
    // type as removed.
    set->rule_gauge_type = 0;
    set->supports_led_rules = false;
    set->removed_gauge_types = {DisplayLEDs::RuleGaugeType};
    set->can_driven = true;
    set->forced_colour = ForcedRgb111;
    addShiftLeds(*set, 15, DisplayLED::KindShift);
    setFixedColour(addLed(*set, kelm::translate(L"M1"), kelm::translate(L"Marshalling LED 1")), set->colours, YellowIndex);
    setFixedColour(addLed(*set, kelm::translate(L"M2"), kelm::translate(L"Marshalling LED 2")), set->colours, RedIndex);
    setFixedColour(addLed(*set, kelm::translate(L"M3"), kelm::translate(L"Marshalling LED 3")), set->colours, BlueIndex);
    set->rule_editable = indexRange(0, 14);
    set->grid_editable = indexRange(0, 17);

    // Every LED value sits in one frame: a colour nibble and a flash bit per shift LED.
    constexpr std::uint32_t LedFrame = 0x410;
    constexpr std::uint32_t BrightnessFrame = 0x409;
    // Each shift LED takes four bits: three for the colour from bit 4 * i, then the flash bit at 4
    // * i + 3. S15, at index 14, has its colour in bits 56 to 58 and its flash in 59.
    for (std::uint16_t i = 0; i < 15; ++i) {
        set->colour_signals[i] = {LedFrame, static_cast<std::uint16_t>(4 * i), 3};
        set->flash_signals[i] = {LedFrame, static_cast<std::uint16_t>(4 * i + 3), 1};
    }
    // The marshalling LEDs follow at bits 60, 61 and 62, with one bit each and no flash signal.
    for (std::uint16_t i = 15; i < 18; ++i)
        set->colour_signals[i] = {LedFrame, static_cast<std::uint16_t>(60 + (i - 15)), 1};
    set->brightness_signal = LedCanSignal{BrightnessFrame, 48, 8};
    installLeds(std::move(set));
}

void DisplayDefinition::setLedsTorvelWheel()
{
    installLeds(torvelWheel(false));
}

void DisplayDefinition::setLedsTorvelFranceWheel()
{
    installLeds(torvelWheel(true));
}

void DisplayDefinition::setLedsJFT()
{
    auto set = ruleSet("JFTLED");
    for (int i = 1; i <= 7; ++i)
        addLed(*set, kelm::translate(L"S" + kelm::String::number(i)), kelm::String()).channel_slot = static_cast<std::uint16_t>(i);
    // The seven LEDs sit at 0 to 6 and serve rules, grid and shift bar alike; each slot equals
    // index + 1.
    set->rule_editable = indexRange(0, 6);
    set->grid_editable = indexRange(0, 6);
    set->shift_lights = indexRange(0, 6);
    installLeds(std::move(set));
}

void DisplayDefinition::setLedsVQT9()
{
    auto set = ruleSet("VQT9LED");
    // Takes back the rule support from ruleSet, and rule_editable stays empty; the channel colour
    // and level range remain.
    set->rule_gauge_type = 0;
    set->supports_led_rules = false;
    for (const wchar_t* name : {L"1 - Top Left", L"2", L"3", L"4 - Bottom Left", L"5 - TopRight", L"6", L"7",
                                L"8 - Bottom Right"}) {
        DisplayLED& led = addLed(*set, kelm::translate(name), kelm::String());
        led.channel_slot = static_cast<std::uint16_t>(led.index + 1);
    }
    set->grid_editable = indexRange(0, 7);
    installLeds(std::move(set));
}

void DisplayDefinition::setLedsMonochrome()
{
    auto set = std::make_unique<DisplayLEDs>();
    set->gauge_name = "MONOCHROMELED";
    set->gauge_type = DisplayLEDs::MonochromeGaugeType;
    set->has_alarm_leds = true;
    set->colours = monochromeColours();
    struct MonoLed
    {
        const wchar_t* name;
        const char* output;
    };
    // Row order matters: positions 0 to 7 go to the grid and the shift bar, and the alarm rows
    // must stay at 8 and 9 for trigger_items.
    const MonoLed monoLeds[] = {
        {L"1 - Green", "Auto_Shift_Light_1"},  {L"2 - Green", "Auto_Shift_Light_2"},
        {L"3 - Yellow", "Auto_Shift_Light_3"}, {L"4 - Yellow", "Auto_Shift_Light_4"},
        {L"5 - Blue", "Auto_Shift_Light_5"},   {L"6 - Blue", "Auto_Shift_Light_6"},
        {L"7 - Blue", "Auto_Shift_Light_7"},   {L"All Flash", "Auto_Shift_Light_Flash"},
        {L"Left: Yellow", "Alarm LED Left"},   {L"Right: Red", "Alarm LED Right"},
    };
    for (const MonoLed& mono : monoLeds) {
        DisplayLED& led = addLed(*set, kelm::translate(mono.name), kelm::String());
        led.output_name = mono.output;
        led.channel_slot = static_cast<std::uint16_t>(led.index + 1);
    }
    set->grid_editable = indexRange(0, 7);
    set->shift_lights = indexRange(0, 7);
    set->trigger_items = {8, 9};
    installLeds(std::move(set));
}
