/*
 * Builds the table of sensor kinds on first use and answers look-ups in it. The rows are written
 * out by hand, then each gets its properties prototype, and from then on the table is constant.
 * Both look-ups share one search, which falls back to the "None" row, so callers always get a
 * valid reference and need no null check. The small functions at the top are the initial contents
 * that some rows point to; they run on an item that has just been inserted.
 */
#include "sensors/setup_sensorkinds.h"

#include "document/setup_node.h"
#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include <algorithm>
#include <cstdint>

namespace {

// Appends one input and output pair to a function table. When the parent takes no child the point
// is left out silently, so the table simply ends up shorter.
void setPoint(SetupItem& parent, double input, double output)
{
    const kelm::RCPtr<SetupItem> point = parent.insertChild(TID_FT_IOPAIR, -1);
    if (!point)
        return;
    point->insertValueT(VID_FTI_DOUBLE, input);
    point->insertValueT(VID_FTO_DOUBLE, output);
}

// These equal the defaults that channelMultiplier and channelOffset assume for missing values.
// Writing them makes the values present on the item, and a new scalar passes isUnityScalar as long
// as its other values are untouched.
void scalarDefaults(SetupItem& item)
{
    item.insertValueT(VID_MULTIPLIER, 1.0);
    item.insertValueT(VID_OFFSET, 0.0);
}

// Two points on the line where output equals input, so a new table is an identity under
// isIdentityFunctionTable: an input of 50 lies midway between them and gives 50.
void functionTableDefaults(SetupItem& item)
{
    setPoint(item, 0.0, 0.0);
    setPoint(item, 100.0, 100.0);
}

// One row per image: the selector's value, and no flashing.
void bitmapSelectorDefaults(SetupItem& item)
{
    // Two rows are made, for the selector values 0 and 1. A row that cannot be inserted is skipped
    // and the other one is still tried.
    for (const double value : {0.0, 1.0}) {
        const kelm::RCPtr<SetupItem> row = item.insertChild(TID_GROUP, -1);
        if (!row)
            continue;
        row->insertValueT(VID_DOUBLE, value);
        for (const std::uint16_t time : {VID_DURATION, VID_ON_TIME, VID_OFF_TIME})
            row->insertValueT(time, 0.0);
    }
}

// VID_INTERPOLATE has to be written here because a missing value counts as interpolated. With 0
// stored, the table is not taken for an identity even though both points map onto themselves.
void paletteDefaults(SetupItem& item)
{
    item.insertValueT(VID_INTERPOLATE, std::uint8_t{0});
    setPoint(item, 0.0, 0.0);
    setPoint(item, 1.0, 1.0);
}

using namespace SensorOutputType;

// The order of the rows is part of the table: lookups answer the first match.
std::vector<SensorKind> buildRows()
{
    // The columns follow the field order of SensorKind: type id, name, output type, name suffix,
    // initial content, properties, help page. The properties stay null here and are filled in by
    // buildTable. A type id without a row, such as TID_TXT_MSG_SSR, is answered by "None".
    return {
        {0, L"None", None, L"", nullptr, nullptr, L""},
        {TID_EVENT_MGR, L"EventManager", None, L"", nullptr, nullptr, L""},
        {TID_SCALAR, L"Scalar", Numeric, L"_scalar", scalarDefaults, nullptr, L"channel-linear"},
        {TID_FUNCTION, L"FunctionTable", Numeric, L"", functionTableDefaults, nullptr, L"channel-function"},
        {TID_BITMASK, L"Bitmask", Numeric, L"", nullptr, nullptr, L"channel-bitmask"},
        {TID_ALARM, L"Logic", Numeric, L"", nullptr, nullptr, L"logic-tab"},
        {TID_BIT_STRING, L"BitString", Text, L"_bit string", nullptr, nullptr, L"channel-text"},
        {TID_COMSTR, L"ComString", Text, L"", nullptr, nullptr, L"channel-ecu-text"},
        {TID_ERROR_STRING, L"Notification", Text, L"", nullptr, nullptr, L"notifications-tab"},
        {TID_FUNCTION_STRING, L"Text", Text, L"", nullptr, nullptr, L"channel-text"},
        {TID_BITMAP_SEL, L"BitmapSelector", Text, L"", bitmapSelectorDefaults, nullptr, L"image-selectors-tab"},
        {TID_COLOUR_GRADIENT, L"ColourGradient", Numeric, L"", nullptr, nullptr, L""},
        {TID_MIN, L"Minimum", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_MAX, L"Maximum", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_LIMIT_FILTER, L"Limit", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_RATE_FILTER, L"RateFilter", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_TIME_FILTER_SSR, L"TimeFilter", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_AVERAGE, L"Average", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_ETA_SSR, L"ETA", Numeric, L"", nullptr, nullptr, L"channel-eta"},
        {TID_FREEZE, L"Freeze", Numeric, L"", nullptr, nullptr, L"channel-freeze"},
        {TID_TIMEOUT_SSR, L"Timeout", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_VALUE_OUT_OF_RANGE, L"ErrorText", Numeric, L"", nullptr, nullptr, L"channel-filter"},
        {TID_USER_MODIFIER, L"CalibrationFactor", Numeric, L"", nullptr, nullptr, L"channel-calibration-factor"},
        {TID_DIST_COUNTDOWN, L"DistanceCountdown", Numeric, L"", nullptr, nullptr, L"channel-distance-countdown"},
        {TID_PX11_DISTANCE, L"Distance", Numeric, L"", nullptr, nullptr, L"channel-distance-trip"},
        {TID_TIME_OF_DAY, L"Time", Numeric, L"", nullptr, nullptr, L""},
        {TID_FUEL, L"Fuel", Numeric, L"", nullptr, nullptr, L"channel-fuel"},
        {TID_INTEGRATOR, L"Integrator", Numeric, L"", nullptr, nullptr, L"channel-integrator"},
        {TID_DIFFERENTIATOR, L"Differentiator", Numeric, L"", nullptr, nullptr, L"channel-differentiator"},
        {TID_MATHS, L"Maths", Numeric, L"", nullptr, nullptr, L"channel-maths"},
        {TID_PX_TIMER_SSR, L"PXTimer", Numeric, L"", nullptr, nullptr, L"timers-tab"},
        {TID_STOPWATCH, L"Stopwatch", Numeric, L"", nullptr, nullptr, L"timers-tab"},
        {TID_PERFORMANCE_TIMER, L"PerformanceTimer", Numeric, L"", nullptr, nullptr, L"timers-tab"},
        {TID_CAN_OUTPUT_SSR, L"CanOutput", Numeric, L"", nullptr, nullptr, L"can-tx"},
        {TID_CAN_TX_WAKEUP, L"CanRequest", Numeric, L"", nullptr, nullptr, L"can-request"},
        {TID_AUDIO_CONTROL, L"AudioControl", Numeric, L"", nullptr, nullptr, L""},
        {TID_LAP_TIME_SSR, L"LapTime", Numeric, L"", nullptr, nullptr, L"lap-timing-channels"},
        {TID_TOGGLE_SSR, L"Toggle", Numeric, L"", nullptr, nullptr, L"channel-toggle"},
        {TID_CASE, L"Case", Numeric, L"", nullptr, nullptr, L"channel-case"},
        {TID_IF_SENSOR, L"If", Numeric, L"", nullptr, nullptr, L"channel-if"},
        {TID_ON_CHANGE, L"OnChange", Numeric, L"", nullptr, nullptr, L"channel-on-change"},
        {TID_PDU_CONTROL, L"PduControl", Numeric, L"", nullptr, nullptr, L"pdu-control"},
        {TID_HISTORY_STRING, L"TextHistory", Text, L"", nullptr, nullptr, L"text-history"},
        {TID_MENU_SSR, L"Menu", Numeric, L"", nullptr, nullptr, L"menu"},
        {TID_ODOMETER_SSR, L"Odometer", Numeric, L"", nullptr, nullptr, L"odometer"},
        {TID_INDEXED_COLOUR_LUT, L"Palette", Numeric, L"", paletteDefaults, nullptr, L"palette"},
    };
}

std::vector<SensorKind> buildTable()
{
    // sensorPropertiesOf runs while the table is still under construction. It must not look up a
    // kind itself, because entering the initialization of the static table again from within is
    // undefined behaviour.
    std::vector<SensorKind> rows = buildRows();
    // Row "None" has no instance, so a channel of an unknown type exchanges nothing.
    for (SensorKind& kind : rows)
        kind.properties = sensorPropertiesOf(kind.typeId);
    return rows;
}

// The predicate is tried row by row, so the cost grows with the table, and of two rows that match
// the earlier one wins.
template <class Matches>
const SensorKind& firstKind(Matches matches)
{
    const std::vector<SensorKind>& table = sensorKindTable();
    // Row 0 is left out of the search because it is the fallback anyway: type id 0 and the name
    // "None" match no later row and end at table.front(). The begin() + 1 relies on the table
    // never being empty.
    const auto found = std::find_if(table.begin() + 1, table.end(), matches);
    return found == table.end() ? table.front() : *found;
}

} // namespace

const std::vector<SensorKind>& sensorKindTable()
{
    // The static local is built once, on the first call, even when several threads arrive
    // together. It is never changed afterwards, so the references and pointers that the look-ups
    // hand out stay valid until the program ends.
    static const std::vector<SensorKind> table = buildTable();
    return table;
}

const SensorKind& findSensorKind(std::uint16_t typeId)
{
    return firstKind([typeId](const SensorKind& kind) { return kind.typeId == typeId; });
}

// The name is compared as a whole, so "Scalar" finds its row, while an unknown name gives "None"
// and not an error.
const SensorKind& sensorKindByName(const kelm::String& name)
{
    return firstKind([&name](const SensorKind& kind) { return kind.name == name; });
}
