/*
 * Holds the fixed table of setup pages and answers, from a display definition and a key, whether a
 * page is offered. isRowHidden and choosePage both rest on pageApplies, so a row the filter hides
 * for its display is also one that selecting by key will not move to. Nothing here keeps state
 * apart from the constant table.
 */
#include "tab/setuppanels_setuptabrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_regularledset.h"

#include "storage_ids.h"

namespace setuppanels {

const std::array<SetupPageRow, SetupPageRowCount>& setupPageRows()
{
    // The entry count must match SetupPageRowCount: with fewer entries the rest would be filled
    // with null pointers. Both brightness rows share title and icon, so the key alone tells them
    // apart.
    static const std::array<SetupPageRow, SetupPageRowCount> rows{{
        {L"setup_name", L"Setup Name", "label.png"},
        {L"leds", L"LEDs", "shift-lights.png"},
        {L"odometer", L"Speed / Odometer", "odometer.png"},
        {L"lap_timing", L"Lap Timing / GPS", "lap-timing.png"},
        {L"page_select", L"Page Select", "page.png"},
        {L"brightness", L"Brightness", "brightness.png"},
        {L"brightness_input", L"Brightness", "brightness.png"},
        {L"night_mode", L"Night Mode", "night.png"},
        {L"monitored_channels", L"Monitored Channels", "channels.png"},
        {L"low_side_drivers", L"Low Side Drivers", "lowside-driver.png"},
        {L"general", L"General", "cogs.png"},
    }};
    return rows;
}

bool pageApplies(const DisplayDefinition& definition, const kelm::String& key)
{
    if (key == L"setup_name")
        return definition.setupNameLength > 0;
    if (key == L"leds")
        return hasRegularLedSet(definition);
    if (key == L"odometer")
        return definition.hasOdometer;
    if (key == L"lap_timing")
        return definition.hasLapTime;
    // The two brightness tests exclude each other. With hasBrightnessInput set only
    // "brightness_input" applies; without it "brightness" applies, provided the display has the
    // event manager type.
    if (key == L"brightness")
        return !definition.hasBrightnessInput && definition.hasTypeId(TID_EVENT_MGR);
    if (key == L"brightness_input")
        return definition.hasBrightnessInput;
    if (key == L"night_mode")
        return definition.hasNightMode;
    if (key == L"low_side_drivers")
        return !definition.lowSideDrivers.empty();
    // One gate that can open is enough to offer the page.
    if (key == L"general")
        return definition.featureGate(FirmwareFeature::PerformanceHudInput).possible() ||
               definition.featureGate(FirmwareFeature::AntiAliasing).possible();
    // "page_select", "monitored_channels" and pages of no row.
    return true;
}

bool isRowHidden(const DisplayDefinition* definition, const kelm::String* key)
{
    // The null tests come first, so the dereferences on the right are reached only with both
    // pointers set.
    return definition == nullptr || key == nullptr || !pageApplies(*definition, *key);
}

PageChoice choosePage(const DisplayDefinition* definition, const std::vector<kelm::String>& keys,
                      const kelm::String& key)
{
    // The default choice is a false answer with row -1.
    if (definition == nullptr)
        return {};
    for (std::size_t row = 0; row < keys.size(); ++row) {
        if (keys[row] != key)
            continue;
        // For keys "setup_name" and "night_mode", asking for "night_mode" gives true with row 1
        // when the display has night mode, and true with row -1 when it has not. The first match
        // decides if a key occurs twice.
        return {true, pageApplies(*definition, key) ? static_cast<int>(row) : -1};
    }
    return {};
}

} // namespace setuppanels
