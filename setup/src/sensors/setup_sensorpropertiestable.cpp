// The one process-wide instance of every channel type's settings, by sensor type id. The
// sensor kind table points its rows at these instances; the XML archive of a setup reaches
// them through it.
#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

// Scaling, filter, calculation and timer channels.
#include "sensors/setup_sensorsettingsscaling.h"

// CAN transmit, CAN request and event manager channels.
#include "sensors/setup_sensorsettingscan.h"

// Logic, notification, selector and table channels.
#include "sensors/setup_sensorsettingslogic.h"
#include "sensors/setup_sensorsettingstables.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

struct Registration
{
    std::uint16_t typeId;
    const SensorProperties* properties;
};

// Made on first use, so every instance is complete (adjust functions included) before any
// exchange can reach it, and lives until the process ends.
template <class P>
const SensorProperties* instance()
{
    static const P properties{};
    return &properties;
}

std::unordered_map<std::uint16_t, const SensorProperties*> buildRegistry()
{
    const Registration rows[] = {
        // Channel types without settings.
        {TID_ETA_SSR, instance<EtaSensorProperties>()},
        {TID_FREEZE, instance<FreezeSensorProperties>()},
        {TID_TIME_OF_DAY, instance<TimeOfDaySensorProperties>()},
        {TID_INTEGRATOR, instance<IntegratorSensorProperties>()},
        {TID_STOPWATCH, instance<StopwatchSensorProperties>()},
        {TID_IF_SENSOR, instance<IfSensorProperties>()},
        {TID_PDU_CONTROL, instance<PduControlSensorProperties>()},
        {TID_HISTORY_STRING, instance<TextHistorySensorProperties>()},
        {TID_MENU_SSR, instance<MenuSensorProperties>()},
        {TID_ODOMETER_SSR, instance<OdometerSensorProperties>()},

        // Scaling, filter, calculation and timer channels.
        {TID_SCALAR, instance<ScalarSensorProperties>()},
        {TID_BITMASK, instance<BitmaskSensorProperties>()},
        {TID_COMSTR, instance<EcuTextSensorProperties>()},
        {TID_MIN, instance<MinFilterSensorProperties>()},
        {TID_MAX, instance<MaxFilterSensorProperties>()},
        {TID_LIMIT_FILTER, instance<LimitFilterSensorProperties>()},
        {TID_RATE_FILTER, instance<RateRejectFilterSensorProperties>()},
        {TID_TIME_FILTER_SSR, instance<RollingFilterSensorProperties>()},
        {TID_AVERAGE, instance<AverageFilterSensorProperties>()},
        {TID_TIMEOUT_SSR, instance<TimeoutFilterSensorProperties>()},
        {TID_VALUE_OUT_OF_RANGE, instance<ErrorTextSensorProperties>()},
        {TID_USER_MODIFIER, instance<CalibrationFactorSensorProperties>()},
        {TID_DIST_COUNTDOWN, instance<DistanceCountdownSensorProperties>()},
        {TID_PX11_DISTANCE, instance<DistanceTripSensorProperties>()},
        {TID_FUEL, instance<FuelSensorProperties>()},
        {TID_DIFFERENTIATOR, instance<DifferentialSensorProperties>()},
        {TID_MATHS, instance<MathSensorProperties>()},
        {TID_PX_TIMER_SSR, instance<PXTimerSensorProperties>()},
        {TID_PERFORMANCE_TIMER, instance<PerformanceTimerSensorProperties>()},
        {TID_AUDIO_CONTROL, instance<AudioControlSensorProperties>()},
        {TID_LAP_TIME_SSR, instance<LapTimeSensorProperties>()},
        {TID_TOGGLE_SSR, instance<ToggleSensorProperties>()},
        {TID_CASE, instance<CaseSensorProperties>()},
        {TID_ON_CHANGE, instance<OnChangeSensorProperties>()},

        // CAN transmit, CAN request and event manager channels.
        {TID_CAN_OUTPUT_SSR, instance<CanOutputSensorProperties>()},
        {TID_CAN_TX_WAKEUP, instance<CanRequestSensorProperties>()},
        {TID_EVENT_MGR, instance<EventManagerSensorProperties>()},

        // Logic, notification, selector and table channels.
        {TID_ALARM, instance<LogicSensorProperties>()},
        {TID_ERROR_STRING, instance<NotificationSensorProperties>()},
        {TID_BITMAP_SEL, instance<BitmapSelectorSensorProperties>()},
        {TID_COLOUR_GRADIENT, instance<ColourGradientSensorProperties>()},
        {TID_FUNCTION, instance<FunctionTableSensorProperties>()},
        {TID_INDEXED_COLOUR_LUT, instance<IndexedColourSensorProperties>()},
        {TID_FUNCTION_STRING, instance<FunctionStringSensorProperties>()},
        {TID_BIT_STRING, instance<BitStringSensorProperties>()},
    };
    std::unordered_map<std::uint16_t, const SensorProperties*> registry;
    for (const Registration& row : rows) {
        // Two instances for one type would leave the export and the editors disagreeing.
        if (row.typeId == 0 || row.properties == nullptr || !registry.emplace(row.typeId, row.properties).second)
            throw kelm::InternalException(L"Sensor properties registered twice or without a type");
    }
    return registry;
}

} // namespace

const SensorProperties* sensorPropertiesOf(std::uint16_t typeId)
{
    static const std::unordered_map<std::uint16_t, const SensorProperties*> registry = buildRegistry();
    const auto found = registry.find(typeId);
    return found == registry.end() ? nullptr : found->second;
}
