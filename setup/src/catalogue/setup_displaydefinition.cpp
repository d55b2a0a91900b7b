/*
 * Works out what a display type supports and answers questions about it. setDisplayType drives
 * this: it clears the old type, calls loadModelInfo, and then derives item type ids, gauge kinds,
 * trigger sets and predefined channels from the capability flags. The order counts, because each
 * step reads members set before it. The remaining methods are queries on the finished definition,
 * a consistency check of the LED lists, and setters for analogue inputs and memory size.
 */
#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <array>

namespace {

// Item type ids the definition speaks of.
enum Tid : std::uint16_t
{
    // The numbers go straight into supportedTypeIds and restrictedTypeIds. The list is not sorted,
    // and as each value is written out, lines can move freely.
    TID_FUEL = 153,
    TID_DIST_COUNTDOWN = 154,
    TID_TIME_OF_DAY = 155,
    TID_STOPWATCH = 156,
    TID_USER_MODIFIER = 157,
    TID_PX11_DISTANCE = 158,
    TID_FREEZE = 160,
    TID_DIFFERENTIATOR = 165,
    TID_INTEGRATOR = 166,
    TID_SCALAR = 101,
    TID_FUNCTION = 102,
    TID_MAX = 114,
    TID_MIN = 115,
    TID_AVERAGE = 116,
    TID_LIMIT_FILTER = 117,
    TID_RATE_FILTER = 118,
    TID_BIT_STRING = 120,
    TID_ERROR_STRING = 121,
    TID_FLAGS = 123,
    TID_COMSTR = 125,
    TID_BITMASK = 126,
    TID_MATHS = 130,
    TID_ALARM = 131,
    TID_FUNCTION_STRING = 132,
    TID_IF_SENSOR = 180,
    TID_HISTORY_STRING = 182,
    TID_BITMAP_SEL = 185,
    TID_CASE = 186,
    TID_EVENT_MGR = 192,
    TID_CAN_OUTPUT_SSR = 195,
    TID_LAP_TIME_SSR = 196,
    TID_TIME_FILTER_SSR = 197,
    TID_TXT_MSG_SSR = 204,
    TID_ETA_SSR = 207,
    TID_TOGGLE_SSR = 212,
    TID_ODOMETER_SSR = 213,
    TID_PX_TIMER_SSR = 217,
    TID_MENU_SSR = 218,
    TID_TIMEOUT_SSR = 227,
    TID_ON_CHANGE = 234,
    TID_CAN_TX_WAKEUP = 237,
    TID_COLOUR_GRADIENT = 242,
    TID_SENSOR_LIBRARY = 252,
    TID_PERFORMANCE_TIMER = 260,
    TID_AUDIO_CONTROL = 262,
    TID_PDU_CONTROL = 268,
    TID_VALUE_OUT_OF_RANGE = 292,
    TID_INDEXED_COLOUR_LUT = 295,
};

// Gauge kind codes in the names of the gauge factory.
enum GaugeKind : std::uint16_t
{
    // These codes are stored as plain numbers in supportedGaugeTypes, where a LED model can add
    // further codes of its own.
    VT_BAR = 1,
    HT_BAR = 2,
    VS_BAR = 3,
    HS_BAR = 4,
    BAR_TACHO = 5,
    VALUE = 6,
    TEXT = 7,
    LIMITER = 8,
    BITMAP = 9,
    HIDDEN = 10,
    ROUND_TACHO = 11,
    WARNING = 12,
    TEXT_INPUT = 13,
    SHAPE = 14,
    XHAIR = 15,
    UNNAMED_16 = 16,
    TEXT_HISTORY = 20,
    LOGGING_21 = 21,
    GRAPH = 23,
    TXT_MSG = 25,
    RTACHO_BMP = 28,
    MENU = 31,
    CAMERA = 34,
    GIF = 35,
    GROUP = 38,
    BIT = 39,
    FILE_EXPLORER = 40,
    ARC = 42,
    ONSCREEN_LED = 45,
};

// Bit 29, above the 29 bits of an extended identifier, tells the two kinds of identifier apart.
// CanIdMask, 0x1FFFFFFF, strips it.
constexpr std::uint32_t ExtendedCanIdFlag = 1u << 29;
constexpr std::uint32_t CanIdMask = ExtendedCanIdFlag - 1;

// Inserted directly after the code, or at the end when the code is absent.
void insertAfter(std::vector<std::uint16_t>& codes, std::uint16_t after, std::uint16_t code)
{
    // Only the first match counts. The end iterator must not be advanced, so an absent code is
    // handled apart.
    const auto it = std::find(codes.begin(), codes.end(), after);
    codes.insert(it == codes.end() ? it : it + 1, code);
}

} // namespace

// Goes with standardPageSelectPage entry by entry, 34 in each, so a change to one table needs the
// same change in the other. Entries 4 and 5, for example, are 971 and 1409, and both map to page
// 2.
const DisplayDefinition::PageSelectRawTable& DisplayDefinition::standardPageSelectRaw()
{
    // Two breakpoints per page over the 12-bit raw input.
    static constexpr PageSelectRawTable Raw = {
        0,    359,  360,  970,  971,  1409, 1410, 1739, 1740, 1997, 1998, 2204,
        2205, 2373, 2374, 2515, 2516, 2635, 2636, 2738, 2739, 2828, 2829, 2906,
        2907, 2975, 2976, 3037, 3038, 3092, 3093, 3142, 3165, 4095,
    };
    return Raw;
}

// Each page appears twice, for the lower and upper breakpoint of its step. Page 15 ends at raw
// 3142, and the -1 entries belong to 3165 and 4095.
const DisplayDefinition::PageSelectPageTable& DisplayDefinition::standardPageSelectPage()
{
    // -1: no page above the last step.
    static constexpr PageSelectPageTable Pages = {
        0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,
        8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, -1, -1,
    };
    return Pages;
}

// Type id 0 means that no type was set yet. Otherwise every member goes back to its default, so
// values set by hand after a first setDisplayType are lost at the next one.
void DisplayDefinition::reset()
{
    // A definition that never had a type keeps what was set by hand.
    if (displayTypeId != 0)
        *this = DisplayDefinition();
}

void DisplayDefinition::setDisplayType(std::uint16_t typeId)
{
    reset();
    displayTypeId = typeId;
    loadModelInfo(typeId);
    // The gates are read after loadModelInfo and before buildGaugeTypes, which needs
    // hasOnScreenLedGauge.
    supportsAntiAlias = gate14.possible();
    hasOnScreenLedGauge = gate8.possible();
    // Two bytes per pixel, multiplied in 64 bits: 349 buffers of 800 x 480 take 268,032,000 bytes.
    // setMemory counts buffers at four bytes per pixel, so with its count the total is at most
    // half the memory, and even 2 GiB stays within the 32-bit result.
    frameBufferBytes = static_cast<std::int32_t>(static_cast<std::int64_t>(frameBufferCount) * height * width * 2);
    buildTypeIdSets();
    buildGaugeTypes();
    applyTriggerSets();
    // Gets the whole definition, so it follows all the steps that fill it.
    createPredefinedChannels();
    if (typeNames.empty())
        typeNames.push_back(kelm::String::fromUtf8(name));
}

// Numbers the inputs from 0: a count of 4 gives 0, 1, 2, 3. The count is taken modulo 256, so 256
// gives no inputs.
void DisplayDefinition::setAnalogueCount(unsigned count)
{
    analogues.clear();
    for (unsigned i = 0; i < (count % 256); ++i)
        analogues.push_back(static_cast<std::uint16_t>(i));
}

// Adds to the set and removes nothing. An id that is already there does no harm, as with
// TID_TIME_OF_DAY, which is in the general list and again in the one for type 8.
void DisplayDefinition::addTypeIds(std::initializer_list<std::uint16_t> tids)
{
    supportedTypeIds.insert(tids);
}

// Types 7 and 22 have fixed lists that ignore the text message, menu, co-driver and audio flags.
// All others start from a common list and grow by those flags, with type 8 on a branch of its own.
void DisplayDefinition::buildTypeIdSets()
{
    // Must be empty at the start, as the test near the end takes an empty set to mean that no
    // narrower one was chosen.
    restrictedTypeIds.clear();
    if (displayTypeId == 7) {
        supportedTypeIds = {TID_SCALAR,      TID_BITMASK,   TID_BIT_STRING,   TID_COLOUR_GRADIENT, TID_LIMIT_FILTER,
                            TID_TIMEOUT_SSR, TID_PX_TIMER_SSR, TID_STOPWATCH, TID_COMSTR,          TID_ALARM,
                            TID_ERROR_STRING, TID_LAP_TIME_SSR, TID_ODOMETER_SSR, TID_EVENT_MGR,   TID_FLAGS};
        // The default filter has to be one of the supported types: this list has no TID_AVERAGE,
        // which the general branch uses. The same holds for type 22.
        defaultFilterTypeId = TID_LIMIT_FILTER;
    } else if (displayTypeId == 22) {
        supportedTypeIds = {TID_SENSOR_LIBRARY, TID_SCALAR,      TID_BITMASK, TID_BIT_STRING, TID_COLOUR_GRADIENT,
                            TID_LIMIT_FILTER,   TID_TIMEOUT_SSR, TID_COMSTR,  TID_ALARM,      TID_EVENT_MGR,
                            TID_FLAGS};
        defaultFilterTypeId = TID_LIMIT_FILTER;
    } else {
        defaultFilterTypeId = TID_AVERAGE;
        supportedTypeIds = {TID_SENSOR_LIBRARY,  TID_SCALAR,        TID_BIT_STRING,     TID_FUNCTION,
                            TID_BITMAP_SEL,      TID_COLOUR_GRADIENT, TID_MIN,          TID_MAX,
                            TID_LIMIT_FILTER,    TID_RATE_FILTER,   TID_TIME_FILTER_SSR, TID_AVERAGE,
                            TID_TIMEOUT_SSR,     TID_PX_TIMER_SSR,  TID_STOPWATCH,      TID_PERFORMANCE_TIMER,
                            TID_MATHS,           TID_ALARM,         TID_ERROR_STRING,   TID_PDU_CONTROL,
                            TID_LAP_TIME_SSR,    TID_ODOMETER_SSR,  TID_CAN_OUTPUT_SSR, TID_CAN_TX_WAKEUP,
                            TID_VALUE_OUT_OF_RANGE, TID_EVENT_MGR,  TID_FLAGS,          TID_TIME_OF_DAY};
        if (hasTextMessage)
            addTypeIds({TID_TXT_MSG_SSR});
        if (hasMenu)
            addTypeIds({TID_MENU_SSR});
        if (displayTypeId == 8) {
            addTypeIds({TID_TIME_OF_DAY, TID_DIST_COUNTDOWN, TID_PX11_DISTANCE, TID_ON_CHANGE, TID_FREEZE,
                        TID_USER_MODIFIER, TID_FUEL, TID_BITMASK, TID_COMSTR, TID_DIFFERENTIATOR, TID_ERROR_STRING,
                        TID_FUNCTION_STRING, TID_HISTORY_STRING, TID_INTEGRATOR, TID_CASE, TID_IF_SENSOR,
                        TID_TOGGLE_SSR, TID_ETA_SSR});
            // Type 8 alone gets a narrower set, twelve ids that are all in its supported set too.
            restrictedTypeIds = {TID_SENSOR_LIBRARY, TID_SCALAR,      TID_BIT_STRING,      TID_FUNCTION,
                                 TID_MIN,            TID_MAX,         TID_LIMIT_FILTER,    TID_RATE_FILTER,
                                 TID_TIME_FILTER_SSR, TID_AVERAGE,    TID_TIMEOUT_SSR,     TID_MATHS};
        } else {
            if (hasCoDriver)
                addTypeIds({TID_FREEZE, TID_TIME_OF_DAY, TID_DIST_COUNTDOWN, TID_PX11_DISTANCE, TID_USER_MODIFIER,
                            TID_FUEL});
            addTypeIds({TID_ETA_SSR, TID_MATHS, TID_BITMASK, TID_COMSTR, TID_DIFFERENTIATOR, TID_ERROR_STRING,
                        TID_FUNCTION_STRING, TID_HISTORY_STRING, TID_INTEGRATOR, TID_CASE, TID_IF_SENSOR,
                        TID_ON_CHANGE, TID_TOGGLE_SSR});
            if (hasAudioControl)
                addTypeIds({TID_AUDIO_CONTROL});
        }
    }
    // For every other type the two sets start out equal. The copy must come before the next step,
    // or the restricted set would take in the look-up tables as well.
    if (restrictedTypeIds.empty())
        restrictedTypeIds = supportedTypeIds;
    // Only the supported set holds the colour look-up tables.
    if (hasIndexedColourLut)
        addTypeIds({TID_INDEXED_COLOUR_LUT});
}

// The vector keeps a deliberate order, with optional kinds placed beside related ones; the set
// built from it at the end serves for lookup. Steps that insert after an optional kind must follow
// the step that adds it.
void DisplayDefinition::buildGaugeTypes()
{
    supportedGaugeTypes = {BAR_TACHO, VALUE,  TEXT,  RTACHO_BMP, BITMAP,      WARNING,    TEXT_INPUT, HS_BAR, VS_BAR,
                           HT_BAR,    VT_BAR, SHAPE, LIMITER,    XHAIR,       ROUND_TACHO, UNNAMED_16, HIDDEN, GROUP};
    if (hasGraphGauge)
        insertAfter(supportedGaugeTypes, XHAIR, GRAPH);
    if (hasArcGauge)
        insertAfter(supportedGaugeTypes, RTACHO_BMP, ARC);
    if (hasBitGauge)
        supportedGaugeTypes.push_back(BIT);
    if (hasTextHistoryGauge)
        supportedGaugeTypes.push_back(TEXT_HISTORY);
    if (hasMenu)
        supportedGaugeTypes.push_back(MENU);
    if (hasTextMessage)
        supportedGaugeTypes.push_back(TXT_MSG);
    // With both camera and GIF the order becomes BITMAP, GIF, CAMERA, WARNING, since each is put
    // directly after BITMAP.
    if (hasCamera)
        insertAfter(supportedGaugeTypes, BITMAP, CAMERA);
    // After the camera, so GIF ends up in front of it.
    if (hasGifSupport)
        insertAfter(supportedGaugeTypes, BITMAP, GIF);
    // Comes after the menu step so that MENU can be found; without a menu the file explorer goes
    // to the end.
    if (hasFileExplorerGauge)
        insertAfter(supportedGaugeTypes, MENU, FILE_EXPLORER);
    if (hasOnScreenLedGauge)
        insertAfter(supportedGaugeTypes, LIMITER, ONSCREEN_LED);
    // A code of 0 means that the LEDs have no such gauge. If both codes are equal the vector lists
    // the code twice, the set once.
    if (leds) {
        for (const std::uint16_t code : {leds->gauge_type, leds->rule_gauge_type})
            if (code != 0)
                supportedGaugeTypes.push_back(code);
    }
    if (hasLogging)
        supportedGaugeTypes.push_back(LOGGING_21);
    supportedGaugeTypeSet = std::set<std::uint16_t>(supportedGaugeTypes.begin(), supportedGaugeTypes.end());
}

// Type 8 differs in two linked points: set B lacks 3 and 4, and per-screen timer triggers are off.
// Set C is part of both other sets.
void DisplayDefinition::applyTriggerSets()
{
    triggerSetC = {2};
    triggerSetA = {0, 1, 2, 17, 19};
    if (displayTypeId == 8) {
        triggerSetB = {0, 1, 2, 17};
        hasPerScreenTimerTriggers = false;
    } else {
        triggerSetB = {0, 1, 2, 17, 3, 4};
        hasPerScreenTimerTriggers = true;
    }
}

// Builds a new object on each call rather than changing the old one, so a copy of the definition
// that shares the former object is not affected.
void DisplayDefinition::createPredefinedChannels()
{
    predefinedChannels = std::make_shared<const PredefinedChannels>(*this);
}

// One of the three is enough. The list for type 7 has two of them, the one for type 22 none.
bool DisplayDefinition::hasTimers() const
{
    return hasTypeId(TID_PX_TIMER_SSR) || hasTypeId(TID_STOPWATCH) || hasTypeId(TID_PERFORMANCE_TIMER);
}

// False for every name until createPredefinedChannels has run.
bool DisplayDefinition::isPredefinedChannelName(const std::string& channelName) const
{
    return predefinedChannels && predefinedChannels->contains(channelName);
}

// A range covers one kind of identifier, the kind of its first value: 0x100 to 0x10F reserves
// 0x105 but not the extended 0x20000105.
bool DisplayDefinition::isReservedCanId(std::uint32_t canId) const
{
    return std::any_of(reservedCanIdRanges.begin(), reservedCanIdRanges.end(), [canId](const auto& range) {
        const auto [first, last] = range;
        if ((canId & ExtendedCanIdFlag) != (first & ExtendedCanIdFlag))
            return false;
        // A last value that is not above the first means a single identifier, so the pair 0x600
        // and 0 reserves 0x600 alone.
        if (first >= last)
            return canId == first;
        const std::uint32_t id = canId & CanIdMask;
        return id >= (first & CanIdMask) && id <= (last & CanIdMask);
    });
}

// Returns a reference into this object for mapped features, so it must not outlive the definition,
// and its content changes with the next setDisplayType. The shared open gate is static and stays.
const FirmwareFeatureGate& DisplayDefinition::featureGate(FirmwareFeature feature) const
{
    static const FirmwareFeatureGate unmapped = FirmwareFeatureGate::openAlways();
    switch (feature) {
    case FirmwareFeature::OnScreenLedGauge:
        return gate8;
    case FirmwareFeature::MonitorUsedCanChannels:
        return gate9;
    case FirmwareFeature::MonitorAnyCanMessage:
        return gate10;
    case FirmwareFeature::NoCanReceiveTimeout:
        return gate11;
    case FirmwareFeature::PerformanceHudInput:
        return gate13;
    case FirmwareFeature::AntiAliasing:
        return gate14;
    default:
        // A closed gate here would make every display require these features.
        return unmapped;
    }
}

std::vector<AnalogueInput> DisplayDefinition::analogueInputs() const
{
    std::vector<AnalogueInput> inputs;
    inputs.reserve(analogues.size());
    for (const std::uint16_t number : analogues) {
        AnalogueInput input;
        input.number = number;
        // back() takes the two-digit form where there is one: input 3 becomes "A03 A/D", input 12
        // "A12 A/D". The list is never empty, so back() is valid.
        input.name = kelm::String::fromUtf8(analogueItemNames(number & 0xFF, " A/D").back());
        const auto support = analogueSupport.find(number);
        // An input without an entry of its own is taken as available on every firmware.
        input.support = support != analogueSupport.end() ? support->second : FirmwareFeatureGate::openAlways();
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// Both spellings of a one-digit input, the short one first: 3 with " A/D" gives "A3 A/D" and "A03
// A/D". analogueInputs relies on the padded form being last.
std::vector<std::string> DisplayDefinition::analogueItemNames(std::int32_t analogue, const char* suffix)
{
    const std::string digits = std::to_string(analogue);
    if (analogue >= 0 && analogue < 10)
        return {"A" + digits + suffix, "A0" + digits + suffix};
    return {"A" + digits + suffix};
}

// The position in the list is the channel's index, so new names belong at the end. An index of 11
// or more gives an empty string.
std::string DisplayDefinition::deviceInfoChannelName(unsigned index)
{
    static constexpr std::array<const char*, 11> Names = {
        "Current Page",          "Reset Count",           "Usage Time (hours)",     "USB State",
        "SD State",              "Internal Storage Free", "Internal Storage Has Files",
        "Video Playback Active", "File Explorer Active",  "Multimedia State",       "Video Playback Playing",
    };
    return index < Names.size() ? Names[index] : std::string();
}

// Throws kelm::Exception at the first entry that does not fit; a display without LEDs passes. The
// items must be numbered 0, 1, 2 and so on in list order, because the other lists refer to them by
// index. The message gives the expected position first, then the index found.
void DisplayDefinition::checkLeds() const
{
    if (!leds)
        return;
    const std::size_t count = leds->items.size();
    std::uint16_t position = 0;
    for (const DisplayLED& led : leds->items) {
        if (led.index != position)
            throw kelm::Exception(kelm::translate(L"LED index mismatch %0 %1").arg(position).arg(led.index));
        ++position;
    }
    // Valid entries run from 0 to count - 1. An empty list passes, and with no LEDs at all any
    // entry fails.
    const auto checkList = [count](const std::vector<std::uint8_t>& list, const wchar_t* message) {
        for (const std::uint8_t entry : list)
            if (entry >= count)
                throw kelm::Exception(kelm::translate(message).arg(static_cast<unsigned>(entry)));
    };
    checkList(leds->grid_editable, L"LED grid editable index out of range %0");
    checkList(leds->rule_editable, L"LED rule editable index out of range %0");
    checkList(leds->shift_lights, L"LED shift light index out of range %0");
    checkList(leds->trigger_items, L"LED trigger index out of range %0");
}

// Needs width and height to be set beforehand: with a zero size the buffer count stays as it was.
// For 800 x 480 a screen takes 1,536,000 bytes, so 512 MiB gives 349 buffers, the remainder being
// dropped. The sizes are kept in 32 bits, so bytes must be below 4 GiB.
void DisplayDefinition::setMemory(std::uint64_t bytes)
{
    memorySize = static_cast<std::uint32_t>(bytes);
    graphicsMemorySize = static_cast<std::uint32_t>(bytes);
    constexpr std::int64_t BytesPerPixel = 4;
    const std::int64_t screenBytes =
        static_cast<std::int64_t>(static_cast<std::int32_t>(width)) * static_cast<std::int32_t>(height) * BytesPerPixel;
    if (screenBytes > 0)
        frameBufferCount = static_cast<std::int32_t>(static_cast<std::int64_t>(bytes) / screenBytes);
}

void DisplayDefinition::setMemory2GiB()
{
    // The shift is done in 64 bits, as 2 to the power of 31 does not fit a signed 32-bit int.
    setMemory(std::uint64_t{1} << 31);
}

void DisplayDefinition::setMemory512MiB()
{
    setMemory(std::uint64_t{1} << 29);
}
