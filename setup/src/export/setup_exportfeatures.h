// Checks of an export against the display: the firmware features the setup uses, whether a
// target firmware version has them, and CAN identifiers the display keeps for itself.
#pragma once

#include "export/setup_exportcontext.h"
#include "export/setup_exporttypes.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace Display {

// Reports every CAN source whose receive identifier the display reserves (at error level);
// false when there was one: the display would not receive those messages.
bool checkCanIdentifiers(ExportContext& context);

// The requirements of gauge, page, connection and performance-HUD features, appended to the
// result. A feature adds one only when its gate has rules.
void collectFeatureRequirements(ExportContext& context);

// Warns of each requirement that the target firmware version may not meet.
void checkFirmwareVersion(ExportContext& context, const std::vector<FeatureRequirement>& requirements);

// The warning of a requirement the version does not meet; empty when it meets it.
kelm::String versionWarning(const FeatureRequirement& requirement, std::string_view version);

// Bitmap selectors with alternate graphics.
void addBitmapSelectorRequirements(ExportContext& context);

// Analogue inputs of the display that a gauge of an enabled page uses.
void addAnalogueInputRequirements(ExportContext& context);

// The channels that gauges of enabled pages use, directly or through channel inputs.
std::unordered_set<OB5_Item> usedChannels(OB5_Item setupItem);

} // namespace Display
