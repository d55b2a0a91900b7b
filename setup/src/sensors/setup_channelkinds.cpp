#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

int sensorTypeKind(std::uint32_t typeId)
{
    switch (static_cast<std::uint16_t>(typeId)) {
    case TID_SCALAR: return ChannelKind::Linear;
    case TID_FUNCTION: return ChannelKind::Function;
    case TID_SENSOR_LIBRARY: return ChannelKind::SensorLibrary;
    case TID_BIT_STRING:
    case TID_FUNCTION_STRING: return ChannelKind::Text;
    case TID_MAX:
    case TID_MIN:
    case TID_AVERAGE:
    case TID_LIMIT_FILTER:
    case TID_RATE_FILTER:
    case TID_TIME_FILTER_SSR:
    // Neither filters a value, but the editor offers them among the filters.
    case TID_APP_ACCESS:
    case TID_VALUE_OUT_OF_RANGE: return ChannelKind::Filter;
    case TID_BITMASK: return ChannelKind::Bitmask;
    case TID_DIFFERENTIATOR: return ChannelKind::Differentiator;
    case TID_MATHS: return ChannelKind::Maths;
    case TID_USER_MODIFIER: return ChannelKind::CalibrationFactor;
    case TID_ETA_SSR: return ChannelKind::Eta;
    case TID_DIST_COUNTDOWN: return ChannelKind::DistanceCountdown;
    case TID_PX11_DISTANCE: return ChannelKind::DistanceTrip;
    case TID_TIME_OF_DAY: return ChannelKind::TimeOfDay;
    case TID_FUEL: return ChannelKind::Fuel;
    case TID_PX_TIMER_SSR: return ChannelKind::CountdownTimer;
    case TID_HISTORY_STRING: return ChannelKind::HistoryString;
    case TID_IF_SENSOR: return ChannelKind::If;
    case TID_CASE: return ChannelKind::Case;
    case TID_INTEGRATOR: return ChannelKind::Integrator;
    case TID_ON_CHANGE: return ChannelKind::OnChange;
    case TID_TOGGLE_SSR: return ChannelKind::Toggle;
    case TID_COMSTR: return ChannelKind::EcuText;
    case TID_FREEZE: return ChannelKind::Freeze;
    case TID_AUDIO_CONTROL: return ChannelKind::AudioControl;
    default: return ChannelKind::None;
    }
}

namespace {

const wchar_t* untranslatedName(int kind)
{
    switch (kind) {
    case ChannelKind::None: return L"None";
    case ChannelKind::Linear: return L"Linear (Y=mX+b)";
    case ChannelKind::Function: return L"Function";
    case ChannelKind::SensorLibrary: return L"Sensor Library";
    case ChannelKind::Text: return L"Text";
    case ChannelKind::Filter: return L"Filter";
    case ChannelKind::Bitmask: return L"Bitmask";
    case ChannelKind::Differentiator: return L"Differentiator";
    case ChannelKind::Maths: return L"Maths";
    case ChannelKind::CalibrationFactor: return L"Calibration Factor";
    case ChannelKind::Eta: return L"ETA";
    case ChannelKind::DistanceCountdown: return L"Distance Countdown";
    case ChannelKind::DistanceTrip: return L"Distance Trip";
    case ChannelKind::TimeOfDay: return L"Time of Day";
    case ChannelKind::Fuel: return L"Fuel";
    case ChannelKind::CountdownTimer: return L"Countdown Timer";
    case ChannelKind::HistoryString: return L"History String";
    case ChannelKind::If: return L"If";
    case ChannelKind::Case: return L"Case";
    case ChannelKind::Integrator: return L"Integrator";
    case ChannelKind::OnChange: return L"On Change";
    case ChannelKind::Toggle: return L"Toggle";
    case ChannelKind::EcuText: return L"ECU Text";
    case ChannelKind::Freeze: return L"Freeze";
    case ChannelKind::AudioControl: return L"Audio Control";
    default: return nullptr;
    }
}

} // namespace

kelm::String channelKindDisplayName(int kind)
{
    const wchar_t* const name = untranslatedName(kind);
    return name != nullptr ? kelm::translate(name) : kelm::String();
}
