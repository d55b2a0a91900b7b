// Status, timing and system outputs: lap timing, trip computer, logger and interface status,
// CAN connections, text messages, the screen selector, GPS, audio, low-side drivers, the menu
// control and the ETA and timeout items.
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

using defaults::isAlive;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;
// Status and text outputs show the text of their value.
constexpr std::uint16_t OutputTypeText = 2;

// The kind of a CAN connection the ensure pass makes, and the one display type 8 needs on
// its second bus.
constexpr std::uint8_t StandardConnection = 2;
constexpr std::uint8_t LoadConnection = 4;
constexpr std::array<std::uint8_t, 6> ValidSecondConnections = {1, 2, 4, 6, 7, 8};

struct LapRow
{
    const char* name;
    std::uint8_t lapType;
    bool isTime;
    bool splitOnly;
};

// clang-format off
constexpr LapRow LapRows[] = {
    {"Last Lap Time",          0, true,  false},
    {"Last Lap Num",           0, false, false},
    {"Fastest Lap Time",       1, true,  false},
    {"Fastest Lap Num",        1, false, false},
    {"Current Lap Time",       2, true,  false},
    {"Current Lap Num",        2, false, false},
    {"Fastest Lap Time Delta", 4, true,  false},
    {"Last Lap Time Delta",    5, true,  false},
    {"Split Lap Time",         3, true,  true},
    {"Split Lap Num",          3, false, true},
};
// clang-format on

// The firmware's trip items, in the order they are ensured.
enum TripItem { CountdownTimer, TimeOfDay, Freeze, Distance, DistanceCountdown, Calibration, Stopwatch, Fuel, TripItemCount };

struct TripItemRow
{
    std::uint16_t typeId;
    const char* name;
};

constexpr std::array<TripItemRow, TripItemCount> TripItems = {{
    {TID_PX_TIMER_SSR, "CDTimerSSR"},
    {TID_TIME_OF_DAY, "TimeSSR"},
    {TID_FREEZE, "FreezeSSR"},
    {TID_PX11_DISTANCE, "DistTripSSR"},
    {TID_DIST_COUNTDOWN, "CDTripSSR"},
    {TID_USER_MODIFIER, "CalibFactorSSR"},
    {TID_STOPWATCH, "StopwatchSSR"},
    {TID_FUEL, "FuelUsedSSR"},
}};

// Trip distances are raw counts times the calibration factor.
constexpr TripItem DistanceConversion = TripItemCount;

struct TripOutputRow
{
    const char* name;
    int conversion;   // a TripItem, or DistanceConversion
    const char* source;
    const char* secondSource;
    bool gauge;
};

// clang-format off
constexpr TripOutputRow TripOutputs[] = {
    {"CalibFactor",    Calibration,        nullptr,          nullptr,       false},
    {"Time",           TimeOfDay,          nullptr,          nullptr,       false},
    {"TimeLap",        Freeze,             "Time",           nullptr,       true},
    {"TotalTripRaw",   Distance,           nullptr,          nullptr,       false},
    {"IntTripRaw",     Distance,           nullptr,          nullptr,       false},
    {"CDTripRaw",      DistanceCountdown,  nullptr,          nullptr,       false},
    {"TotalTrip",      DistanceConversion, "TotalTripRaw",   "CalibFactor", true},
    {"IntervalTrip",   DistanceConversion, "IntTripRaw",     "CalibFactor", true},
    {"CountdownTrip",  DistanceConversion, "CDTripRaw",      "CalibFactor", true},
    {"RawFzTotalTrip", Freeze,             "TotalTripRaw",   nullptr,       false},
    {"RawFzIntTrip",   Freeze,             "IntTripRaw",     nullptr,       false},
    {"RawFzCDTrip",    Freeze,             "CDTripRaw",      nullptr,       false},
    {"TotalTripLap",   DistanceConversion, "RawFzTotalTrip", "CalibFactor", true},
    {"IntvlTripLap",   DistanceConversion, "RawFzIntTrip",   "CalibFactor", true},
    {"CountdownLap",   DistanceConversion, "RawFzCDTrip",    "CalibFactor", true},
    {"Stopwatch",      Stopwatch,          nullptr,          nullptr,       false},
    {"StopwatchLap",   Freeze,             "Stopwatch",      nullptr,       true},
    {"FuelTotal",      Fuel,               nullptr,          nullptr,       false},
    {"FuelTotalLap",   Freeze,             "FuelTotal",      nullptr,       true},
    {"FuelInterval",   Fuel,               nullptr,          nullptr,       false},
    {"FuelIntvlLap",   Freeze,             "FuelInterval",   nullptr,       true},
    {"CDTimer",        CountdownTimer,     nullptr,          nullptr,       true},
};
// clang-format on

// Token codes of the distance conversion "$1 * $2".
constexpr std::uint16_t DistanceTokens[] = {0, 3, 0};

struct LoggerRow
{
    const char* name;
    const char* olderName;
};

constexpr LoggerRow LoggerRows[] = {
    {"Log Status Raw", nullptr},
    {"Log Mem Total (kB)", "Log Mem Total"},
    {"Log Mem Free (kB)", "Log Mem Free"},
    {"Log Mem Percent Free", nullptr},
};

struct InterfaceRow
{
    const char* name;
    std::uint16_t bit;
    bool (*applies)(const DisplayDefinition&);
};

constexpr InterfaceRow InterfaceRows[] = {
    {"CAN 1 status", 0, [](const DisplayDefinition& d) { return d.nCAN != 0; }},
    {"CAN 2 status", 1, [](const DisplayDefinition& d) { return d.nCAN > 1; }},
    {"Log Status", 3, [](const DisplayDefinition& d) { return d.hasLogging; }},
    {"Ethernet Status", 4, [](const DisplayDefinition& d) { return d.hasEthernetStatusFlag; }},
    {"USB Status", 5, [](const DisplayDefinition& d) { return d.hasUsbState; }},
    {"SD Card Status", 6, [](const DisplayDefinition& d) { return d.hasSDCardState; }},
};

// A range of the 12-bit screen selector input and the page it selects (-1: none).
struct SelectorRange
{
    std::uint16_t from;
    std::uint16_t to;
    double page;
};

// clang-format off
constexpr SelectorRange Type3SelectorRanges[] = {
    {0, 234, 0},       {235, 653, 1},     {654, 969, 2},     {970, 1217, 3},
    {1218, 1418, 4},   {1419, 1583, 5},   {1584, 1721, 6},   {1722, 1838, 7},
    {1839, 1940, 8},   {1941, 2029, 9},   {2030, 2200, 10},  {4095, 4096, 11},
};
constexpr SelectorRange SelectorRanges[] = {
    {0, 359, 0},       {360, 970, 1},     {971, 1409, 2},    {1410, 1739, 3},
    {1740, 1997, 4},   {1998, 2204, 5},   {2205, 2373, 6},   {2374, 2515, 7},
    {2516, 2635, 8},   {2636, 2738, 9},   {2739, 2828, 10},  {2829, 2906, 11},
    {2907, 2975, 12},  {2976, 3037, 13},  {3038, 3092, 14},  {3093, 3142, 15},
    {3165, 4095, -1},
};
// clang-format on

constexpr const char* GpsStatusTexts[] = {
    "GPSi: NOT PRESENT", "GPSi: Discovering",  "GPSi: Discovering", "GPSi: Discovering", "GPSi: Discovering",
    "GPSi: Port Configured", "GPSi: Setting Rate", "GPSi: Setting PVT", "GPSi: Setting SAT", "GPSi: OK",
};

// The conversions of the GPS fields besides the status table and "x1 scalar".
struct GpsScaling
{
    const char* name;
    double multiplier;
    bool isUnsigned;
};

constexpr GpsScaling GpsScalings[] = {
    {"GPSi_LongLat", 0.0000001, false}, {"GPSi_Altitude", 1.0, false},  {"x0.01", 0.01, true},
    {"GPSi_Accuracy", 0.00328084, true}, {"GPSi_DBHZ", 0.1, true},
};

constexpr const char* GpsStatusConversion = "GPSi_Status";

struct GpsField
{
    const char* field;
    const char* units;
    const char* conversion;   // null: "x1 scalar"
    std::uint8_t byteLength;
    std::uint8_t dataType;
};

// clang-format off
constexpr GpsField GpsFields[] = {
    {"Status",          nullptr,       GpsStatusConversion, 2, 1},
    {"Latitude",        "angle:deg",   "GPSi_LongLat",      4, 0},
    {"Longitude",       "angle:deg",   "GPSi_LongLat",      4, 0},
    {"Speed",           "speed:mph",   "x0.01",             2, 1},
    {"Altitude",        "distance:ft", "GPSi_Altitude",     2, 0},
    {"Course",          "angle:deg",   "x0.01",             2, 1},
    {"SatelliteCount",  nullptr,       nullptr,             2, 1},
    {"Valid",           nullptr,       nullptr,             2, 1},
    {"YearUTC",         nullptr,       nullptr,             2, 1},
    {"MonthUTC",        nullptr,       nullptr,             2, 1},
    {"DayUTC",          nullptr,       nullptr,             2, 1},
    {"HoursUTC",        nullptr,       nullptr,             2, 1},
    {"MinutesUTC",      nullptr,       nullptr,             2, 1},
    {"SecondsUTC",      nullptr,       nullptr,             2, 1},
    {"hAcc",            "distance:ft", "GPSi_Accuracy",     4, 1},
    {"vAcc",            "distance:ft", "GPSi_Accuracy",     4, 1},
    {"CNoAverage",      nullptr,       "GPSi_DBHZ",         2, 1},
    {"CNoMax",          nullptr,       "GPSi_DBHZ",         2, 1},
    {"NumHighCNo",      nullptr,       nullptr,             2, 1},
    {"SatellitesInUse", nullptr,       nullptr,             2, 1},
};
// clang-format on

constexpr std::uint16_t AudioVolumeSteps = 16;
constexpr std::uint32_t MutedMask = 255;

OB5_Item canBusItem(OB5_Item root, std::int32_t index)
{
    const OB5_Item item = OB5_getItem(root, SetupDefaultsBuilder::CanBusTypeId, index);
    return isAlive(item) ? item : nullptr;
}

} // namespace

void SetupDefaultsBuilder::appendTextRow(OB5_Item table, const std::string& text, std::uint16_t priority,
                                         std::uint32_t mask)
{
    const OB5_Item row = Obsidia5::appendItem(table, TID_GROUP);
    OB5_setUtf8(row, VID_VARSTR, text.c_str());
    defaults::setU16(row, VID_PRIORITY, priority);
    OB5_setValue(row, VID_LONG_BITMASK, &mask, sizeof(mask));
}

void SetupDefaultsBuilder::ensureLapTiming()
{
    if (!m_display.hasLapTime)
        return;
    const OB5_Item lapTimer = ensureNamedItem(TID_LAP_TIME_SSR, "LAPTIME_SSR").item;
    for (const LapRow& row : LapRows) {
        if (row.splitOnly && !m_display.isType3Family())
            continue;
        const OB5_Item output = ensureOutput(row.name, OutputTypeChannel).item;
        Obsidia5::setFlagIfChanged(output, VID_BOOL, row.isTime);
        Obsidia5::setByteIfChanged(output, VID_LT_TYPE, row.lapType);
        // A conversion the user chose stays.
        if (!isAlive(OB5_getReference(output, ConversionReference)))
            setReference(output, ConversionReference, lapTimer);
    }
}

void SetupDefaultsBuilder::ensureTripComputer()
{
    if (!m_display.hasCoDriver)
        return;
    const OB5_Item setup = setupItem();
    std::array<OB5_Item, TripItemCount + 1> conversions{};
    for (std::size_t i = 0; i < TripItems.size(); ++i)
        conversions[i] = ensurePredefinedItem(setup, TripItems[i].typeId, TripItems[i].name).item;

    const Ensured distance = ensureNamedItem(TID_MATHS, "DistCvtSSR");
    Obsidia5::setFlagIfChanged(distance.item, VID_PREDEFINED, true);
    if (distance.created) {
        OB5_setUtf8(distance.item, VID_MATH_FUNCTION_SRC, "$1 * $2");
        for (const std::uint16_t token : DistanceTokens)
            defaults::setU16(Obsidia5::appendItem(distance.item, TID_GROUP), VID_OPERATOR, token);
    }
    conversions[DistanceConversion] = distance.item;

    // Sources are outputs of earlier rows.
    std::map<std::string, OB5_Item> outputs;
    const auto source = [&outputs](const char* name) { return name ? outputs[name] : nullptr; };
    for (const TripOutputRow& row : TripOutputs) {
        const OB5_Item conversion = conversions[static_cast<std::size_t>(row.conversion)];
        Ensured output;
        if (row.gauge) {
            output = ensureOutputWithGauge(row.name, conversion, source(row.source), source(row.secondSource));
        } else {
            output = ensureOutputWithConversion(row.name, conversion);
            if (output.created) {
                setReference(output.item, SourceReference, source(row.source));
                setReference(output.item, SecondSourceReference, source(row.secondSource));
            }
        }
        if (output.created && row.conversion == Calibration)
            defaults::setDouble(output.item, VID_MULTIPLIER, 1.0);
        outputs[row.name] = output.item;
    }
}

void SetupDefaultsBuilder::ensureLoggerStatus()
{
    if (!m_display.hasLogging)
        return;
    const OB5_Item setup = setupItem();
    std::uint16_t row = 0;
    for (const LoggerRow& entry : LoggerRows) {
        const std::uint16_t idNumber = row++;
        // A setup that has the channel under its older name keeps it.
        if (entry.olderName && defaults::findNamedChild(setup, TID_OUTPUT, entry.olderName))
            continue;
        if (defaults::findNamedChild(setup, TID_OUTPUT, entry.name))
            continue;
        const std::string sourceName = std::string(entry.olderName ? entry.olderName : entry.name) + "_SRC";
        // A source without its output was left by the user: nothing is added beside it.
        if (defaults::findNamedChild(setup, TID_WN95_LOG_INFO, sourceName))
            continue;
        const OB5_Item source = appendNamedItem(setup, TID_WN95_LOG_INFO, sourceName);
        defaults::setU16(source, VID_IDNUM, idNumber);
        const OB5_Item output = appendOutput(setup, entry.name);
        setReference(output, SourceReference, source);
        setReference(output, ConversionReference, x1Scalar());
    }
}

void SetupDefaultsBuilder::ensureCanConnections()
{
    const OB5_Item root = OB5_getRoot(m_session.handle());
    const OB5_Item setup = setupItem();
    while (OB5_getItemCount(setup, TID_CONNECTION) < m_display.nCAN) {
        const OB5_Item connection = Obsidia5::appendItem(setup, TID_CONNECTION);
        // A refused append would never end the loop.
        if (!connection)
            return;
        Obsidia5::appendItem(root, CanBusTypeId);
        Obsidia5::setByteIfChanged(connection, VID_CONNECTION, StandardConnection);
    }
}

void SetupDefaultsBuilder::checkSecondCanConnection()
{
    if (m_display.nCAN < 2)
        return;
    const OB5_Item root = OB5_getRoot(m_session.handle());
    const OB5_Item setup = setupItem();
    if (OB5_getItemCount(setup, TID_CONNECTION) > 1) {
        const OB5_Item second = OB5_getItem(setup, TID_CONNECTION, 1);
        std::uint8_t kind = 0;
        Obsidia5::getValueExact(second, VID_CONNECTION, &kind, sizeof(kind));
        if (std::find(ValidSecondConnections.begin(), ValidSecondConnections.end(), kind) !=
            ValidSecondConnections.end())
            return;
        OB5_deleteItem(second);
        if (const OB5_Item bus = canBusItem(root, 1))
            OB5_deleteItem(bus);
        if (OB5_getItemCount(setup, TID_CONNECTION) >= 2)
            return;
    }
    Obsidia5::appendItem(root, CanBusTypeId);
    while (OB5_getItemCount(setup, TID_CONNECTION) < 2) {
        if (!Obsidia5::appendItem(setup, TID_CONNECTION))
            return;
    }
    const OB5_Item second = OB5_getItem(setup, TID_CONNECTION, 1);
    if (m_display.isType8Family()) {
        Obsidia5::setFlagIfChanged(second, VID_CAN_LOAD_ENABLED, true);
        Obsidia5::setByteIfChanged(second, VID_CONNECTION, LoadConnection);
    } else {
        Obsidia5::setByteIfChanged(second, VID_CONNECTION, StandardConnection);
    }
}

OB5_Item SetupDefaultsBuilder::canBusContainer()
{
    const OB5_Item root = OB5_getRoot(m_session.handle());
    if (const OB5_Item bus = canBusItem(root, 0))
        return bus;
    ensureCanConnections();
    return canBusItem(root, 0);
}

void SetupDefaultsBuilder::ensureTextMessage()
{
    if (!m_display.hasTextMessage)
        return;
    const OB5_Item messages = ensurePredefinedItem(setupItem(), TID_TXT_MSG_SSR, "TXTMSGSSR").item;
    const OB5_Item output = ensureOutput("NEW SMS ALERT", OutputTypeChannel).item;
    Obsidia5::setFlagIfChanged(output, VID_BOOL, true);
    setReference(output, ConversionReference, messages);
}

void SetupDefaultsBuilder::ensureInterfaceStatus()
{
    for (const InterfaceRow& row : InterfaceRows) {
        if (!row.applies(m_display))
            continue;
        const OB5_Item flags = ensureNamedItem(TID_FLAGS, row.name).item;
        Obsidia5::setU16IfChanged(flags, VID_STATUS_FLAGS, row.bit);
        const OB5_Item output = ensureOutput(row.name, OutputTypeText).item;
        setReference(output, ConversionReference, flags);
    }
}

void SetupDefaultsBuilder::ensureScreenSelector()
{
    if (!m_display.hasPageSelectA2D)
        return;
    const Ensured function = ensureNamedItem(TID_FUNCTION, "ScreenSel ssr");
    if (m_display.hasEditableScreenSelector)
        Obsidia5::setFlagIfChanged(function.item, VID_HIDDEN, false);
    // A table the user edited stays.
    if (function.created) {
        const std::span<const SelectorRange> ranges =
            m_display.isType3Family() ? std::span<const SelectorRange>(Type3SelectorRanges) : SelectorRanges;
        std::vector<std::uint16_t> inputs;
        std::vector<double> pages;
        for (const SelectorRange& range : ranges) {
            inputs.insert(inputs.end(), {range.from, range.to});
            pages.insert(pages.end(), {range.page, range.page});
        }
        setFunctionTable(function.item, std::span<const std::uint16_t>(inputs), std::span<const double>(pages));
    }

    const Ensured input = ensureNamedItem(TID_A2D, "Screen A/D");
    if (input.created)
        defaults::setU16(input.item, VID_IDNUM, 0);

    const Ensured selector = ensureOutput("Screen selector", OutputTypeChannel);
    if (selector.created) {
        setReference(selector.item, SourceReference, input.item);
        setReference(selector.item, ConversionReference, function.item);
        setReference(ensureOutput("EVENT MGR", OutputTypeChannel).item, SourceReference, selector.item);
    }
}

void SetupDefaultsBuilder::ensureGps()
{
    if (!m_display.hasUbloxGPS)
        return;
    const Ensured status = ensureNamedItem(TID_BIT_STRING, GpsStatusConversion);
    if (status.created) {
        std::uint16_t row = 0;
        for (const char* text : GpsStatusTexts) {
            appendTextRow(status.item, text, static_cast<std::uint16_t>(std::size(GpsStatusTexts) - row), row);
            ++row;
        }
    }
    Obsidia5::setFlagIfChanged(status.item, VID_PREDEFINED, true);

    std::map<std::string, OB5_Item> conversions{{GpsStatusConversion, status.item}};
    const OB5_Item identity = x1Scalar();
    for (const GpsScaling& scaling : GpsScalings)
        conversions[scaling.name] = ensureScaling(scaling.name, scaling.multiplier, 0.0, scaling.isUnsigned);

    std::uint16_t index = 0;
    for (const GpsField& field : GpsFields) {
        const std::uint16_t idNumber = index++;
        const std::string name = std::string("GPSi_") + field.field;
        const Ensured raw = ensureNamedItem(TID_UBLOX_GPS_SOURCE, name + "_Raw");
        if (raw.created) {
            defaults::setU16(raw.item, VID_IDNUM, idNumber);
            Obsidia5::setByteIfChanged(raw.item, VID_BYTE_LENGTH, field.byteLength);
            Obsidia5::setByteIfChanged(raw.item, VID_CAN_DBC_DATA_TYPE, field.dataType);
            Obsidia5::setFlagIfChanged(raw.item, VID_LITTLE_ENDIAN, true);
        }
        const Ensured output = ensureOutput(name, idNumber == 0 ? OutputTypeText : OutputTypeChannel);
        if (output.created) {
            if (field.units)
                OB5_setUtf8(output.item, VID_UNITS, field.units);
            setReference(output.item, SourceReference, raw.item);
            setReference(output.item, ConversionReference, field.conversion ? conversions[field.conversion] : identity);
        }
    }
}

void SetupDefaultsBuilder::ensureAudioVolume()
{
    if (!m_display.hasAudioControl)
        return;
    const OB5_Item control = ensurePredefinedItem(setupItem(), TID_AUDIO_CONTROL, "Audio Volume Control").item;
    const Ensured text = ensureNamedItem(TID_BIT_STRING, "Audio Volume Text");
    if (text.created) {
        for (std::uint16_t step = 0; step < AudioVolumeSteps; ++step)
            appendTextRow(text.item, std::to_string(step), static_cast<std::uint16_t>(AudioVolumeSteps + 1 - step), step);
        appendTextRow(text.item, "Muted", 1, MutedMask);
    }
    const OB5_Item output = ensureOutput("Audio Volume Text", OutputTypeText).item;
    if (!isAlive(OB5_getReference(output, ConversionReference)))
        setReference(output, ConversionReference, text.item);
    setReference(output, SourceReference, control);
}

void SetupDefaultsBuilder::ensureLowSideDriverGauges()
{
    const OB5_Item page = pageZero();
    // The gauges that carry a driver output's settings, by id and kind; the first one wins.
    std::map<std::uint32_t, OB5_Item> drivers;
    Obsidia5::ItemIterator gauges(page, TID_GAUGE);
    while (const OB5_Item gauge = gauges.next()) {
        std::uint16_t id = 0;
        std::uint16_t kind = 0;
        if (Obsidia5::getValueExact(gauge, VID_IDNUM, &id, sizeof(id)) &&
            Obsidia5::getValueExact(gauge, VID_GAUGE, &kind, sizeof(kind)))
            drivers.emplace(std::uint32_t{id} * 65536u + kind, gauge);
    }
    for (const LowSideDriver& driver : m_display.lowSideDrivers) {
        const auto kind = static_cast<std::uint16_t>(driver.gaugeType);
        const auto found = drivers.find(std::uint32_t{driver.id} * 65536u + kind);
        if (found != drivers.end()) {
            if (defaults::nameOf(found->second) != driver.name)
                defaults::setName(found->second, driver.name);
            continue;
        }
        Obsidia5::setU16IfChanged(ensureGauge(page, driver.name, kind), VID_IDNUM, driver.id);
    }
}

void SetupDefaultsBuilder::ensureMenuControl()
{
    if (!m_display.hasMenu)
        return;
    const OB5_Item menu = ensurePredefinedItem(setupItem(), TID_MENU_SSR, "MENUSSR").item;
    ensureOutputWithConversion("MENU CONTROL", menu);
}

void SetupDefaultsBuilder::ensureEtaItem()
{
    if (m_display.hasTypeId(TID_ETA_SSR))
        migrateName(setupItem(), TID_ETA_SSR, "ETA_SSR", "ETA SSR");
}

void SetupDefaultsBuilder::ensureTimeoutItem()
{
    if (!m_display.hasTypeId(TID_TIMEOUT_SSR))
        return;
    // Older setups have two blanks between the words.
    const std::string suffix = m_display.isType8Family() ? " Operation" : " Sensor";
    migrateName(setupItem(), TID_TIMEOUT_SSR, "Timeout" + suffix, "Timeout " + suffix);
}
