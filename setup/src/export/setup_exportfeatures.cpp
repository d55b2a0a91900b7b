/*
 * Compares what a setup uses with what the display and its firmware offer. The collecting
 * functions walk pages, gauges, connections, bitmap selectors and analogue inputs, and append
 * requirements to context.info according to the feature gates. Version checking turns a list of
 * such requirements into warnings, so the list has to be filled first. The CAN identifier check
 * stands apart: it reports errors at once and returns whether the setup passed. The setup's items
 * are only read here.
 */
#include "export/setup_exportfeatures.h"

#include "document/setup_setupversion.h"
#include "export/setup_exportitems.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_texthelpers.h"

#include <string>
#include <vector>

namespace Display {

using namespace exportitems;

namespace {

// Bit 29, just above the 29 bits of an extended CAN identifier. It keeps the two formats apart:
// standard 0x123 stays 0x123, while extended 0x123 becomes 0x20000123.
constexpr std::uint32_t ExtendedCanId = 0x20000000;
constexpr std::uint16_t VisibilityRole = 106;
constexpr std::uint16_t AlternateGraphicRole = 107;
constexpr std::uint16_t HudInputRole = 108;
constexpr std::uint16_t ChannelRole = 66;

bool isBar(std::uint16_t type)
{
    return type >= 1 && type <= 4;
}

struct GaugeFeature
{
    FirmwareFeature feature;
    const wchar_t* text;
    // The type is passed in so that the caller reads VID_GAUGE once per gauge and not once per
    // row.
    bool (*usedBy)(OB5_Item gauge, std::uint16_t type);
};

// Rows are tested independently, so one gauge can add several requirements: a bar with both
// VID_INVERT and VID_SMOOTH set yields Flip X/Y and Smooth Position.
const GaugeFeature GaugeFeatures[] = {
    {FirmwareFeature::MarkerShape, L"Marker Shape",
     [](OB5_Item gauge, std::uint16_t type) { return type == 14 && u16Or(gauge, VID_SHAPE, 0) == 4; }},
    {FirmwareFeature::ShapeAngle, L"Shape Gauge Angle",
     [](OB5_Item gauge, std::uint16_t type) { return type == 14 && doubleOr(gauge, VID_ANGLE_DEGREES, 0) != 0; }},
    {FirmwareFeature::MirroredHardwareLeds, L"Limiter Gauge Mirror HW LEDs",
     [](OB5_Item gauge, std::uint16_t type) { return type == 8 && flag(gauge, VID_MIRROR_HW_LEDS); }},
    {FirmwareFeature::GaugeVisibilityInput, L"Gauge Visibility Input",
     [](OB5_Item gauge, std::uint16_t) { return target(gauge, VisibilityRole) != nullptr; }},
    {FirmwareFeature::OnScreenLedGauge, L"On-screen LED Gauge",
     [](OB5_Item, std::uint16_t type) { return type == 45; }},
    {FirmwareFeature::FlipXY, L"Flip X/Y",
     [](OB5_Item gauge, std::uint16_t type) { return isBar(type) && flag(gauge, VID_INVERT); }},
    {FirmwareFeature::SmoothPosition, L"Smooth Position",
     [](OB5_Item gauge, std::uint16_t type) {
         // The value that switches this feature depends on the type: VID_SMOOTH for types 1 to 4,
         // VID_INTERPOLATE for type 5.
         return (isBar(type) && flag(gauge, VID_SMOOTH)) || (type == 5 && flag(gauge, VID_INTERPOLATE));
     }},
};

struct ConnectionFeature
{
    FirmwareFeature feature;
    // %0 receives the connection's position counted from 1, so the first one reads CAN1.
    const wchar_t* text;
    bool (*usedBy)(OB5_Item connection);
};

const ConnectionFeature ConnectionFeatures[] = {
    {FirmwareFeature::MonitorUsedCanChannels, L"CAN%0: Monitor Used CAN Channels",
     [](OB5_Item connection) { return flag(connection, VID_MONITOR_ALL_USED_CAN); }},
    {FirmwareFeature::MonitorAnyCanMessage, L"CAN%0: Monitor Any CAN Messages",
     [](OB5_Item connection) { return flag(connection, VID_MONITOR_ANY_CAN); }},
    {FirmwareFeature::NoCanReceiveTimeout, L"CAN%0: Configurable No CAN RX Timeout",
     [](OB5_Item connection) { return has(connection, VID_TIMEOUT_MS_32); }},
};

// A gate without an entry adds nothing, so callers can pass the gate of a feature they find in use
// without asking first.
void addRequirement(ExportContext& context, const FirmwareFeatureGate& gate, const kelm::String& text)
{
    if (gate.hasEntry())
        context.info.featureRequirements.push_back(FeatureRequirement::fromGate(text, gate));
}

kelm::String number(std::uint64_t value)
{
    return kelm::String::fromUtf8(std::to_string(value));
}

} // namespace

bool checkCanIdentifiers(ExportContext& context)
{
    bool reserved = false;
    for (const OB5_Item external : children(context.root, EQUIP_EXTERNAL)) {
        for (const OB5_Item source : children(external, TID_SOURCE)) {
            if (u8Or(source, VID_PREDEFINED, 0) != 0)
                continue;
            std::uint32_t id = 0;
            // Presence decides, not the value, so a stored zero is checked too, and the extended
            // field wins when a source has both. The identifiers sit above lower bits that are
            // shifted out: extended 0x918 >> 3 gives 0x123, then 0x20000123 with the marker bit;
            // standard 0x2460 >> 5 gives 0x123.
            if (const std::uint32_t extended = u32Or(source, VID_EXT_CAN_OUTPUT, 0); has(source, VID_EXT_CAN_OUTPUT))
                id = (extended >> 3) | ExtendedCanId;
            else if (has(source, VID_CAN_OUTPUT))
                id = u16Or(source, VID_CAN_OUTPUT, 0) >> 5;
            else
                continue;
            if (!context.definition.isReservedCanId(id))
                continue;
            // The loops go on after a hit, so that a single run reports all reserved identifiers.
            reserved = true;
            context.report(ReportLevel::Error,
                           kelm::translate(L"CAN Source '%0' CAN ID %1 may not be configured on this display.")
                               .arg(Obsidia5::getUtf8String(source, VID_NAME))
                               .arg(kelm::formatCanId(id, canIdFormatFlags())));
        }
    }
    return !reserved;
}

void collectFeatureRequirements(ExportContext& context)
{
    const DisplayDefinition& definition = context.definition;
    // Only a feature whose gate has rules can add a requirement; the gates stay as they are.
    struct GatedFeature
    {
        const GaugeFeature* feature;
        const FirmwareFeatureGate* gate;
    };
    std::vector<GatedFeature> gated;
    for (const GaugeFeature& feature : GaugeFeatures) {
        const FirmwareFeatureGate& gate = definition.featureGate(feature.feature);
        if (!gate.rules().empty())
            gated.push_back({&feature, &gate});
    }
    for (const OB5_Item page : pages(context.setupItem)) {
        const kelm::String pageText = number(pageNumber(page));
        // When no gauge feature has rules, the page's gauges are not even fetched.
        for (const OB5_Item gauge : gated.empty() ? std::vector<OB5_Item>() : children(page, TID_GAUGE)) {
            const std::uint16_t type = u16Or(gauge, VID_GAUGE, 0);
            for (const auto [feature, gate] : gated) {
                if (!feature->usedBy(gauge, type))
                    continue;
                addRequirement(context, *gate,
                               kelm::translate(L"Screen %0, Gauge \"%1\": %2")
                                   .arg(pageText)
                                   .arg(Obsidia5::getUtf8String(gauge, VID_NAME))
                                   .arg(kelm::translate(feature->text)));
            }
        }
        // Presence counts here, whatever the value: a page that stores either option as 0 still
        // adds the requirement.
        if (has(page, VID_ENABLE_AA_SHAPE) || has(page, VID_ENABLE_AA_FONT))
            addRequirement(context, definition.featureGate(FirmwareFeature::AntiAliasing),
                           kelm::translate(L"Screen %0: Anti-aliasing options").arg(pageText));
    }
    const std::vector<OB5_Item> connections = children(context.setupItem, TID_CONNECTION);
    for (std::size_t p = 0; p < connections.size(); ++p) {
        for (const ConnectionFeature& feature : ConnectionFeatures) {
            if (feature.usedBy(connections[p]))
                addRequirement(context, definition.featureGate(feature.feature),
                               kelm::translate(feature.text).arg(number(p + 1)));
        }
    }
    // The event manager is searched by name among all outputs: only when its gate has rules.
    const FirmwareFeatureGate& hudGate = definition.featureGate(FirmwareFeature::PerformanceHudInput);
    if (hudGate.rules().empty())
        return;
    // The name alone is not enough: the output must also have a target in the HudInputRole.
    if (const OB5_Item manager = OB5_findShallowUtf8(context.setupItem, TID_OUTPUT, VID_NAME, "EVENT MGR");
        manager != nullptr && target(manager, HudInputRole) != nullptr)
        addRequirement(context, hudGate, kelm::translate(L"Performance HUD Input"));
}

kelm::String versionWarning(const FeatureRequirement& requirement, std::string_view version)
{
    if (requirement.supportedBy(version))
        return {};
    std::string versions;
    // A single supporting rule is shown as its bare range. Otherwise each rule is listed with its
    // verdict: a supported range A and an unsupported range B give "[A: yes, B: no]", a lone
    // unsupported A gives "[A: no]", and no rules give "[]".
    if (requirement.rules.size() == 1 && requirement.rules.front().result) {
        versions = requirement.rules.front().range.text();
    } else {
        versions = "[";
        for (std::size_t i = 0; i < requirement.rules.size(); ++i) {
            if (i != 0)
                versions += ", ";
            versions += requirement.rules[i].range.text() + ": " + (requirement.rules[i].result ? "yes" : "no");
        }
        versions += "]";
    }
    return kelm::translate(L"%0: This feature may not be supported on the target device firmware version %1. "
                           L"Supported versions: %2")
        .arg(requirement.text)
        .arg(kelm::String::fromUtf8(std::string(version)))
        .arg(kelm::String::fromUtf8(versions));
}

void checkFirmwareVersion(ExportContext& context, const std::vector<FeatureRequirement>& requirements)
{
    const std::string version = context.params.targetFirmwareVersion.toUtf8();
    // Without a target version there is nothing to compare, so no warning is given.
    if (version.empty())
        return;
    for (const FeatureRequirement& requirement : requirements) {
        if (kelm::String warning = versionWarning(requirement, version); !warning.empty())
            context.warn(warning);
    }
}

void addBitmapSelectorRequirements(ExportContext& context)
{
    const FirmwareFeatureGate& gate = context.definition.featureGate(FirmwareFeature::BitmapSelectorGraphics);
    // Also a feature without rules that no version supports by default is a requirement.
    if (gate.rules().empty() && gate.always())
        return;
    for (const OB5_Item selector : children(context.setupItem, TID_BITMAP_SEL)) {
        bool alternate = false;
        for (const std::uint16_t role : referenceRoles(selector))
            alternate = alternate || role == AlternateGraphicRole || (role >= 2000 && role <= 2999);
        // Adds one requirement per selector however many roles match: 107 and 2003 together still
        // add one. It is appended directly because addRequirement would skip a gate without an
        // entry.
        if (alternate)
            context.info.featureRequirements.push_back(FeatureRequirement::fromGate(
                kelm::translate(L"Alternate graphic(s) for bitmap selector %0")
                    .arg(Obsidia5::getUtf8String(selector, VID_NAME)),
                gate));
    }
}

// Collects channels with a worklist: gauges and their members seed it, then each channel found is
// searched for its own inputs. If a gauge uses A, A uses B and B uses A, then A and B are queued
// once each, the second arrival at A is refused, and the result is A and B.
std::unordered_set<OB5_Item> usedChannels(OB5_Item setupItem)
{
    std::unordered_set<OB5_Item> used;
    std::vector<OB5_Item> pending;
    const auto reach = [&](OB5_Item from, bool gauge) {
        for (const std::uint16_t role : referenceRoles(from)) {
            // Roles 1 to 64 are followed from gauges, members and channels alike. ChannelRole is
            // followed only from gauges and members, so a channel's own reference in that role is
            // ignored.
            if (!((gauge && role == ChannelRole) || (role >= 1 && role <= 64)))
                continue;
            // insert().second is true only on the first arrival, which keeps a channel from being
            // queued twice.
            if (const OB5_Item channel = target(from, role); channel != nullptr && used.insert(channel).second)
                pending.push_back(channel);
        }
    };
    for (const OB5_Item page : pages(setupItem)) {
        if (!enabled(page))
            continue;
        for (const OB5_Item gauge : children(page, TID_GAUGE)) {
            // A disabled gauge takes its members with it; the members' own enabled flag is not
            // asked. A missing flag counts as enabled.
            if (!enabled(gauge))
                continue;
            reach(gauge, true);
            for (const OB5_Item group : children(gauge, TID_GROUP))
                reach(group, true);
        }
    }
    // The visited set ends every walk, also over cycles of channel inputs.
    while (!pending.empty()) {
        const OB5_Item channel = pending.back();
        pending.pop_back();
        reach(channel, false);
    }
    return used;
}

void addAnalogueInputRequirements(ExportContext& context)
{
    const std::vector<AnalogueInput> inputs = context.definition.analogueInputs();
    const std::vector<OB5_Item> items = children(context.setupItem, TID_A2D);
    // Leaves before usedChannels, whose walk over the pages would be wasted with nothing to match.
    if (inputs.empty() || items.empty())
        return;
    const std::unordered_set<OB5_Item> used = usedChannels(context.setupItem);
    for (const OB5_Item item : items) {
        const std::uint16_t id = u16Or(item, VID_IDNUM, 0);
        for (const AnalogueInput& input : inputs) {
            if (!input.enabled || input.number != id || !used.contains(item))
                continue;
            addRequirement(context, input.support, kelm::translate(L"A2D Channel %0 used").arg(input.name));
            // The first match settles the item, so it adds at most one requirement even if two
            // inputs share a number.
            break;
        }
    }
}

} // namespace Display
