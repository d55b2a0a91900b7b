// The one table of gauge kinds by type code (VID_GAUGE): the code name the XML archive writes,
// the class help id, the icon base name the gauge's own icons use and the icon name the
// capability description lists. The two icon columns differ for some codes on purpose
// (15 "gauge-cross-hair" beside "gauge-xhair"); both are kept.
#pragma once

#include <cstdint>
#include <span>

struct GaugeKindEntry
{
    std::uint16_t code = 0;
    const char* codeName = "";    // the "type" attribute of the XML archive; empty when unnamed
    const char* helpId = "";      // what classId answers; empty when no gauge object is made
    const char* iconBase = "";    // base of the gauge's PNG and SVG icons
    const char* iconName = "";    // the type name table's icon, read by the capability description
    bool makesGauge = true;       // false: an item of this code gets no gauge object
};

// Every listed code in ascending order.
std::span<const GaugeKindEntry> gaugeKinds();

// The entry of a code; a code not listed gives the unknown entry: code as asked, empty names,
// "gaugeClass/Unknown" and "gauge-unknown" (an unknown gauge keeps the code it was made for).
GaugeKindEntry gaugeKind(std::uint16_t code);

// The narrow text constants of the type name table: empty for a code not listed.
const char* gaugeTypeCodeName(std::uint16_t code);
const char* gaugeTypeIconName(std::uint16_t code);

// The class help id and the icon base name of a code, the unknown kind's for a code not listed.
const char* gaugeClassHelpId(std::uint16_t code);
const char* gaugeIconBaseName(std::uint16_t code);

// Whether an item of this code gets a gauge object (false for the hidden code 10 and code 16).
bool gaugeTypeMakesGauge(std::uint16_t code);
