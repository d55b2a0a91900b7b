// The sensor kinds: the item types under a setup's channels from which a channel takes its
// value (scalings, filters, timers, logic, CAN outputs and so on), one row each in a table
// built once and never changed. Channels, the channel model and the XML archive of a setup
// look kinds up in it by type id or by kind name; row 0, "None", answers when nothing matches.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

class SensorProperties;
class SetupItem;

// What a sensor of the kind produces.
namespace SensorOutputType {
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t Numeric = 1;
inline constexpr std::uint16_t Text = 2;
} // namespace SensorOutputType

struct SensorKind
{
    std::uint16_t typeId;
    // The persistent key of the kind in the XML archive of a setup.
    kelm::String name;
    std::uint16_t outputType;
    kelm::String nameSuffix;
    // The initial content of a new sensor item of the kind, written after its name and its
    // automatic flag; null when the kind has none.
    void (*initItem)(SetupItem& item);
    // The kind's prototype of its sensor properties; null until the properties exist.
    const SensorProperties* properties;
    kelm::String helpPage;
};

// The 46 rows, "None" first.
const std::vector<SensorKind>& sensorKindTable();

// The first row of the type id, or of exactly that name (case-sensitive); row 0 when none.
const SensorKind& findSensorKind(std::uint16_t typeId);
const SensorKind& sensorKindByName(const kelm::String& name);
