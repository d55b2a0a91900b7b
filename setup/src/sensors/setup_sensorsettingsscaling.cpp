/*
 * Exchanges the settings of scalings, filters, calculations and timers with the archive, in the
 * direction given by archive.isLoading(). Apart from the bit mask and the rolling filter, the
 * methods just tie element names to properties through exchangeSetting. A type keeps its values on
 * either the sensor item or the channel item, and its method for the other item is empty. The
 * element names are the archive format, so a renamed one would no longer match the archives
 * already written.
 */
#include "sensors/setup_sensorsettingsscaling.h"

#include "document/setup_node.h"

#include <array>
#include <cwctype>
#include <string>
#include <utility>

namespace {

// One table serves both directions, so a kind added here can be written and read back. Entries are
// found by value or by name, so their order carries no meaning.
constexpr std::array<std::pair<std::uint16_t, const wchar_t*>, 4> RollingKindNames{{
    {RollingKind::Max, L"max"},
    {RollingKind::Min, L"min"},
    {RollingKind::Avg, L"avg"},
    {RollingKind::Hold, L"hold"},
}};

bool equalIgnoringCase(const std::wstring& text, const wchar_t* name)
{
    std::size_t i = 0;
    for (; i < text.size() && name[i] != L'\0'; ++i) {
        if (std::towlower(static_cast<std::wint_t>(text[i])) != std::towlower(static_cast<std::wint_t>(name[i])))
            return false;
    }
    // Both texts have to end together. "maximum" against "max" stops at i = 3 with text left over,
    // and "ma" stops at 2 with name left over; both fail.
    return i == text.size() && name[i] == L'\0';
}

} // namespace

// ---- Scalings and texts ----

void ScalarSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    // The parts of the scaling travel separately; nothing here multiplies or inverts, whatever
    // reciprocal holds.
    exchangeSetting(archive, L"factor", factor, sensor);
    exchangeSetting(archive, L"offset", offset, sensor);
    exchangeSetting(archive, L"reciprocal", reciprocal, sensor);
    exchangeSetting(archive, L"signed", isSigned, sensor);
}

void ScalarSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void BitmaskSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    // Stays 0 when the sensor holds neither form of the mask, and the element is then written with
    // 0.
    std::uint32_t value = 0;
    if (!archive.isLoading()) {
        // The 32-bit value wins when both forms exist. A sensor holding just the short mask 255 is
        // written as 255, and the archive does not show which form it came from.
        if (sensor.hasValue(mask.vid))
            value = mask.readFrom(sensor);
        else if (sensor.hasValue(shortMask.vid))
            value = shortMask.readFrom(sensor);
    }
    archive.serializeChild(L"mask", value);
    if (archive.isLoading()) {
        // Stored without comparing: the point is to leave the sensor in the 32-bit form.
        mask.writeTo(sensor, mask.adjusted(value));
        // The short form is dropped, or the sensor would carry two masks that could differ.
        // Deleting comes after the write, so an exception while storing does not cost the sensor
        // its old mask.
        sensor.deleteValue(shortMask.vid);
    }
}

void BitmaskSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void EcuTextSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    exchangeSetting(archive, L"length", length, sensor);
}

void EcuTextSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

// ---- Filters ----

void LimitFilterSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    // The two limits are separate elements and are not compared with each other here.
    exchangeSetting(archive, L"minimum", minimum, sensor);
    exchangeSetting(archive, L"maximum", maximum, sensor);
}

void LimitFilterSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void RateRejectFilterSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    exchangeSetting(archive, L"rate", rate, sensor);
}

void RateRejectFilterSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

std::uint16_t rollingKindFromName(const kelm::String& name)
{
    // Works on a copy, since leading white space is cut off before comparing. Trailing white space
    // stays and prevents a match: "  AVG" gives Avg, while "avg " falls through to Max.
    std::wstring text = name.ToStdWstring();
    std::size_t start = 0;
    // The bound comes first, so a text of nothing but white space ends the loop at its size; it is
    // then erased completely and reads as Max.
    while (start < text.size() && std::iswspace(static_cast<std::wint_t>(text[start])))
        ++start;
    text.erase(0, start);
    for (const auto& [kind, kindName] : RollingKindNames) {
        if (equalIgnoringCase(text, kindName))
            return kind;
    }
    // Empty text, a misspelt name and the word "unknown" from rollingKindName all end here, so a
    // kind without a name reads back as Max.
    return RollingKind::Max;
}

kelm::String rollingKindName(std::uint16_t kind)
{
    for (const auto& [known, kindName] : RollingKindNames) {
        if (known == kind)
            return kindName;
    }
    // A kind outside the table still yields a text, so filter_type is written with a word whatever
    // number the sensor holds.
    return L"unknown";
}

void RollingFilterSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    // Always written: a sensor without the value is a rolling maximum, and the file says so.
    kelm::String name;
    // The name is filled only for writing. On reading it starts empty, a text that
    // rollingKindFromName turns into Max.
    if (!archive.isLoading())
        name = rollingKindName(filterType.readFrom(sensor));
    archive.serializeChild(L"filter_type", name);
    // The word is turned back into a kind before storing, because the property holds the number
    // and not the name.
    if (archive.isLoading())
        storeSetting(filterType, sensor, rollingKindFromName(name));
    exchangeSetting(archive, L"update_period_ms", updatePeriodMs, sensor);
    exchangeSetting(archive, L"rolling_period_ms", rollingPeriodMs, sensor);
}

void RollingFilterSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void TimeoutFilterSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void TimeoutFilterSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // Unlike the limit, rate and rolling filters, this one keeps its settings on the channel item.
    exchangeSetting(archive, L"default_value", defaultValue, channel);
    exchangeSetting(archive, L"timeout_ms", timeoutMs, channel);
}

void ErrorTextSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void ErrorTextSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"value", value, channel);
    // The comparator takes the common path here and has no name table of its own as filter_type
    // has.
    exchangeSetting(archive, L"comparator", comparator, channel);
    exchangeSetting(archive, L"error_text", errorText, channel);
}

// ---- Calculations ----

void DifferentialSensorProperties::serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const
{
    // Among the calculations here this one keeps its setting on the sensor item; those that follow
    // use the channel item.
    exchangeSetting(archive, L"window_sec", windowSec, sensor);
}

void DifferentialSensorProperties::serializeChannel(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void OnChangeSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void OnChangeSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"revert_timeout_ms", revertTimeoutMs, channel);
    exchangeSetting(archive, L"initial_delay_ms", initialDelayMs, channel);
    exchangeSetting(archive, L"direction", direction, channel);
}

void ToggleSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void ToggleSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // Only the state to start from is exchanged, not a current one.
    exchangeSetting(archive, L"initial_state", initialState, channel);
}

void FuelSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void FuelSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"decreasing", decreasing, channel);
    // The same element name also serves the trip, and the countdown. Each class exchanges its own
    // property under it, so a change to one type leaves the others as they are.
    exchangeSetting(archive, L"reset_value", resetValue, channel);
}

void DistanceTripSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void DistanceTripSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"resolution", resolution, channel);
    exchangeSetting(archive, L"reset_value", resetValue, channel);
}

void DistanceCountdownSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void DistanceCountdownSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // The initial and the reset value are separate settings; neither is derived from the other
    // here.
    exchangeSetting(archive, L"initial_value", initialValue, channel);
    exchangeSetting(archive, L"resolution", resolution, channel);
    exchangeSetting(archive, L"reset_value", resetValue, channel);
}

void CalibrationFactorSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void CalibrationFactorSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    exchangeSetting(archive, L"initial_value", initialValue, channel);
    exchangeSetting(archive, L"resolution", resolution, channel);
    exchangeSetting(archive, L"min_value", minValue, channel);
    exchangeSetting(archive, L"max_value", maxValue, channel);
    // The limits above are exchanged whatever this flag holds, so switching it off does not make
    // this method skip min_value and max_value.
    exchangeSetting(archive, L"apply_minmax", applyMinMax, channel);
    exchangeSetting(archive, L"wraparound", wrapAround, channel);
    exchangeSetting(archive, L"always_default", alwaysDefault, channel);
}

void AudioControlSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void AudioControlSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // Both settings are exchanged for every type; the repeat rate does not depend on the type
    // here.
    exchangeSetting(archive, L"type", type, channel);
    exchangeSetting(archive, L"repeat_rate", repeatRate, channel);
}

// ---- Timers ----

void PXTimerSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void PXTimerSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // The time stays split into its parts: this method forms no total and carries nothing over, so
    // 90 seconds are not turned into 1 minute and 30 seconds.
    exchangeSetting(archive, L"hours", hours, channel);
    exchangeSetting(archive, L"minutes", minutes, channel);
    exchangeSetting(archive, L"seconds", seconds, channel);
    exchangeSetting(archive, L"milliseconds", milliseconds, channel);
    exchangeSetting(archive, L"adjust_delta", adjustDelta, channel);
}

void PerformanceTimerSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void PerformanceTimerSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // Start and stop have a comparator and a limit each. Every property has to stay with its own
    // element name, as a mix-up would swap the two conditions without raising an error.
    exchangeSetting(archive, L"start_comparator", startComparator, channel);
    exchangeSetting(archive, L"stop_comparator", stopComparator, channel);
    exchangeSetting(archive, L"start_limit", startLimit, channel);
    exchangeSetting(archive, L"stop_limit", stopLimit, channel);
    exchangeSetting(archive, L"operator", comparisonOperator, channel);
}

void LapTimeSensorProperties::serializeSensor(kelm::ArchiveXmlDoc&, SetupItem&) const {}

void LapTimeSensorProperties::serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const
{
    // The two settings do not depend on each other, so the order of these calls matters only for
    // the order in which they are handed to the archive.
    exchangeSetting(archive, L"track_width_m", trackWidthM, channel);
    exchangeSetting(archive, L"lap_predict_mode", lapPredictMode, channel);
}
