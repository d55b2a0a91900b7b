/*
 * Answers questions about a gauge type code from one constant table, searched by findKind(). The
 * public functions differ in how they treat a code without a row: code name and icon name fall
 * back to an empty string, while the help id, icon base and makes-gauge flag come from the
 * substitute entry that gaugeKind() builds.
 */
#include "gauges/setup_gaugekinds.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

// A new row goes at its code's place in ascending order and needs the array size raised with it.
// Gaps are normal: 17 to 19 have no row.
constexpr std::array<GaugeKindEntry, 28> kKinds{{
    {1, "VT_BAR", "gaugeClass/VTBar", "gauge-bar-vt", "gauge-bar"},
    {2, "HT_BAR", "gaugeClass/HTBar", "gauge-bar-ht", "gauge-bar"},
    {3, "VS_BAR", "gaugeClass/VSBar", "gauge-bar-vs", "gauge-bar"},
    {4, "HS_BAR", "gaugeClass/HSBar", "gauge-bar-hs", "gauge-bar"},
    {5, "BAR_TACHO", "gaugeClass/BarTacho", "gauge-bar-tacho", "gauge-tacho"},
    {6, "VALUE", "gaugeClass/Value", "gauge-value", "gauge-value"},
    {7, "TEXT", "gaugeClass/Text", "gauge-text", "gauge-label"},
    {8, "LIMITER", "gaugeClass/Limiter", "gauge-limiter", "gauge-limit"},
    {9, "BITMAP", "gaugeClass/Image", "gauge-image", "gauge-image"},
    {10, "HIDDEN", "", "", "gauge-hidden", false},
    {11, "ROUND_TACHO", "gaugeClass/RoundTacho", "gauge-round-tacho", "gauge-tacho"},
    {12, "WARNING", "gaugeClass/Warning", "gauge-warning", "gauge-warning"},
    {13, "TEXT_INPUT", "gaugeClass/ValueText", "gauge-text-input", "gauge-text-input"},
    {14, "SHAPE", "gaugeClass/Shape", "gauge-shape", "gauge-shape"},
    {15, "XHAIR", "gaugeClass/CrossHair", "gauge-cross-hair", "gauge-xhair"},
    {16, "", "", "", "", false},
    {20, "TEXT_HISTORY", "gaugeClass/TextHistory", "gauge-text-history", "gauge-text-history"},
    {23, "GRAPH", "gaugeClass/Graph", "gauge-graph", "gauge-graph"},
    {25, "TXT_MSG", "gaugeClass/TextMessage", "gauge-text-msg", "gauge-text-message"},
    {28, "RTACHO_BMP", "gaugeClass/Needle", "gauge-needle", "gauge-needle"},
    {31, "MENU", "gaugeClass/Menu", "gauge-menu", "gauge-menu"},
    {34, "CAMERA", "gaugeClass/Camera", "gauge-camera", "gauge-camera"},
    {35, "GIF", "gaugeClass/Animation", "gauge-animation", "gauge-animation"},
    {38, "GROUP", "gaugeClass/Group", "gauge-group", "gauge-group"},
    {39, "BIT", "gaugeClass/Bit", "gauge-bit", "gauge-bit"},
    {40, "FILE_EXPLORER", "gaugeClass/FileExplorerGauge", "gauge-file-explorer", "gauge-file-explorer"},
    {42, "ARC", "gaugeClass/Arc", "gauge-arc", "gauge-arc"},
    {45, "ONSCREEN_LED", "gaugeClass/OnScreenLED", "gauge-onscreen-led", "gauge-limit"},
}};

static_assert(std::is_sorted(kKinds.begin(), kKinds.end(),
                             [](const GaugeKindEntry& a, const GaugeKindEntry& b) { return a.code < b.code; }),
              "the kinds table is looked up by binary search");

const GaugeKindEntry* findKind(std::uint16_t code)
{
    const auto end = kKinds.end();
    const auto it = std::lower_bound(kKinds.begin(), end, code,
                                     [](const GaugeKindEntry& e, std::uint16_t c) { return e.code < c; });
    // lower_bound() stops at the first code not below the one sought, so 17 lands on the row for
    // 20 and the equality test turns that into null; 46 runs to the end.
    return it != end && it->code == code ? &*it : nullptr;
}

} // namespace

std::span<const GaugeKindEntry> gaugeKinds()
{
    return kKinds;
}

GaugeKindEntry gaugeKind(std::uint16_t code)
{
    if (const GaugeKindEntry* entry = findKind(code))
        return *entry;
    // The substitute carries the requested code and still makes a gauge, unlike the listed codes
    // 10 and 16.
    return GaugeKindEntry{code, "", "gaugeClass/Unknown", "gauge-unknown", "", true};
}

const char* gaugeTypeCodeName(std::uint16_t code)
{
    // An empty answer does not prove that the code is unlisted, as 16 has a row with an empty
    // name.
    const GaugeKindEntry* entry = findKind(code);
    return entry ? entry->codeName : "";
}

const char* gaugeTypeIconName(std::uint16_t code)
{
    const GaugeKindEntry* entry = findKind(code);
    return entry ? entry->iconName : "";
}

const char* gaugeClassHelpId(std::uint16_t code)
{
    // The entry is a temporary copy, but the returned pointer outlives it because it refers to a
    // string literal.
    return gaugeKind(code).helpId;
}

const char* gaugeIconBaseName(std::uint16_t code)
{
    return gaugeKind(code).iconBase;
}

bool gaugeTypeMakesGauge(std::uint16_t code)
{
    return gaugeKind(code).makesGauge;
}
