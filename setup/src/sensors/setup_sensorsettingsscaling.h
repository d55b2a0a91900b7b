// The settings of scaling, filter, calculation and timer channels: one class per channel type,
// each exchanging its settings with the XML archive of a setup through the common rule, and
// the settings that depart from it: the bit mask (always written, always stored in 32 bits),
// the time filter's kind by name, the maths script with its formula terms and the case list.
//
// The timeout, error text, on-change and fuel settings are exchanged with the channel item:
// the filter record, the editors and the display keep them there, so an exchange with the
// sensor item would find none of them when writing and store them where nothing reads them.
#pragma once

#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "model/kelm_enumnames.h"
#include "maths/language/vlx_displayast.h"

#include <cstdint>
#include <vector>

class SetupItem;

// ---- Scalings and texts ----

class ScalarSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_MULTIPLIER, double> factor{1.0};
    VidProperty<VID_OFFSET, double> offset{0.0};
    VidProperty<VID_RECIPROCAL, bool, std::uint8_t> reciprocal{false};
    VidProperty<VID_SIGNED, bool, std::uint8_t> isSigned{false};
};

// "mask" is always written (the 32-bit mask, else the older 16-bit one widened, else 0) and
// reading always stores the 32-bit mask and deletes the 16-bit one, so every bit mask sensor
// read from an archive is in the 32-bit form.
class BitmaskSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_LONG_BITMASK, std::uint32_t> mask{0};
    VidProperty<VID_BITMASK, std::uint16_t> shortMask{0};
};

class EcuTextSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_COUNT, std::uint16_t> length{8};
};

// ---- Filters ----

class LimitFilterSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_MIN, double> minimum{0.0};
    VidProperty<VID_MAX, double> maximum{100.0};
};

class RateRejectFilterSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_FILTER_RATE, double> rate{500.0};
};

// The time filter's kind: which of the four time filters one sensor type stands for.
namespace RollingKind {
inline constexpr std::uint16_t Max = 0;
inline constexpr std::uint16_t Min = 1;
inline constexpr std::uint16_t Avg = 2;
inline constexpr std::uint16_t Hold = 3;
} // namespace RollingKind

// Leading white space skipped, the whole rest compared without regard to case with "max",
// "min", "avg" and "hold"; any other text, the empty one included, is Max.
std::uint16_t rollingKindFromName(const kelm::String& name);
// "max", "min", "avg", "hold"; "unknown" for any other value.
kelm::String rollingKindName(std::uint16_t kind);

// "filter_type" is always written, by name; reading an absent or unknown name stores Max.
class RollingFilterSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_ROLLING_MODIFIER, std::uint16_t> filterType{RollingKind::Max};
    VidProperty<VID_UPDATE_PERIOD, std::uint16_t> updatePeriodMs{10, VidClamp<5000>};
    VidProperty<VID_ROLLING_PERIOD, std::uint16_t> rollingPeriodMs{100, VidClamp<5000>};
};

class TimeoutFilterSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_DOUBLE, double> defaultValue{0.0};
    VidProperty<VID_MILLISECS, std::uint16_t> timeoutMs{2000, VidClamp<60000>};
};

// The comparator travels as its number, not its name.
class ErrorTextSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_DOUBLE, double> value{0.0};
    VidProperty<VID_COMPARATOR, kelm::EID_cid_enum, std::uint8_t> comparator{kelm::EID_cid_greater};
    VidPropertyString<VID_VARSTR> errorText;
};

class MinFilterSensorProperties final : public FilterWithResetSensorProperties
{
};

class MaxFilterSensorProperties final : public FilterWithResetSensorProperties
{
};

class AverageFilterSensorProperties final : public FilterWithResetSensorProperties
{
};

// ---- Calculations ----

class DifferentialSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_RATE, double> windowSec{1.0};
};

class OnChangeSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_MILLISECS, std::uint16_t> revertTimeoutMs{3000};
    VidProperty<VID_TIME_DELAY_MS, std::uint16_t> initialDelayMs{2000};
    VidProperty<VID_DIRECTION, kelm::Direction, std::uint8_t> direction{kelm::Direction::Right};
};

class ToggleSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_BOOL, bool, std::uint8_t> initialState{false};
};

class FuelSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_SIGNED, bool, std::uint8_t> decreasing{true};
    VidProperty<VID_RESET_VALUE, double> resetValue{10.0};
};

class DistanceTripSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_RESOLUTION, double> resolution{0.1};
    VidProperty<VID_RESET_VALUE, double> resetValue{10.0};
};

class DistanceCountdownSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_DOUBLE, double> initialValue{10.0};
    VidProperty<VID_RESOLUTION, double> resolution{0.1};
    VidProperty<VID_RESET_VALUE, double> resetValue{10.0};
};

class CalibrationFactorSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_DOUBLE, double> initialValue{10.0};
    VidProperty<VID_RESOLUTION, double> resolution{0.1};
    VidProperty<VID_MIN, double> minValue{0.0};
    VidProperty<VID_MAX, double> maxValue{10.0};
    VidProperty<VID_BOOL, bool, std::uint8_t> applyMinMax{false};
    VidProperty<VID_WRAP_AROUND, bool, std::uint8_t> wrapAround{false};
    VidProperty<VID_ALWAYS_USE_DEFAULT, bool, std::uint8_t> alwaysDefault{false};
};

class AudioControlSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_TYPE, std::uint32_t> type{0};
    VidProperty<VID_MILLISECS, std::uint16_t> repeatRate{500};
};

// The script of a maths sensor: its VID_MATH_FUNCTION_SRC text, else its VID_LONG_VARSTR text,
// else the exact text of the formula stored in its terms (empty when they cannot be read).
kelm::String mathScriptText(SetupItem& sensor);
// Compiles the script as display maths and, when it compiles without a diagnostic, writes its
// terms; otherwise the stored terms stay. True when the terms were written.
bool applyMathScript(SetupItem& sensor, const kelm::String& script);
// Makes the sensor's TID_GROUP children exactly the terms: a constant (code 255) holds
// VID_DOUBLE, an input (code 0 or below) VID_OPERATOR 0, an operator (1 to 254) VID_OPERATOR;
// a child of a code above 255 is left as it is.
void writeFormulaTerms(SetupItem& sensor, const std::vector<vlx::ObsidiaMath::FormulaTerm>& terms);

// "script" is always written; reading stores the text when it differs and rebuilds the terms
// from it in every case.
class MathSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidPropertyString<VID_MATH_FUNCTION_SRC> script;
};

// One "case" element per entry of the channel item's TID_GROUP children: "in" the name of the
// channel on input n (the entry's place from 1), "in_type" its type id (left out for 107),
// "out" the entry's VID_DOUBLE. Reading replaces the cases and the input references 1 to 64
// together, so reading twice leaves the same cases and inputs as reading once.
class CaseSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;
};

// ---- Timers ----

class PXTimerSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_HOURS, std::uint8_t> hours{0};
    VidProperty<VID_MINUTES, std::uint8_t> minutes{0};
    VidProperty<VID_SECONDS, std::uint8_t> seconds{0};
    VidProperty<VID_MILLISECS, std::uint16_t> milliseconds{0};
    VidProperty<VID_WORD, std::uint16_t> adjustDelta{1000};
};

// Both comparators travel as numbers; the stop comparator is stored as a plain byte.
class PerformanceTimerSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_COMPARATOR, kelm::EID_cid_enum, std::uint8_t> startComparator{kelm::EID_cid_greater_equal};
    VidProperty<VID_COMPARATOR2, std::uint8_t> stopComparator{kelm::EID_cid_greater_equal};
    VidProperty<VID_LOW, double> startLimit{0.0};
    VidProperty<VID_HIGH, double> stopLimit{0.0};
    VidProperty<VID_OPERATOR, std::uint16_t> comparisonOperator{0};
};

class LapTimeSensorProperties final : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    VidProperty<VID_TRACK_WIDTH_M, std::uint32_t> trackWidthM{10};
    VidProperty<VID_LAP_PREDICT_MODE, std::uint8_t> lapPredictMode{0};
};
