// The rewrites an export makes to its working copy so that the display gets only what it
// can use, in forms it can compute. Each reports what it drops or converts; none fails the
// export, and each skips what it cannot read.
#pragma once

#include "export/setup_exportcontext.h"

namespace Display {

// A new output with a logic sensor of its own, both named by a new UUID, true while the
// input is inside (comparator 3) or outside (4) constant +- tolerance; roles 1 and 2 refer
// to the input.
OB5_Item createHelperChannel(ExportContext& context, OB5_Item input, std::uint8_t comparator, double constant,
                             double tolerance);

// Tolerance comparisons of logic channels become plain comparisons, inline or through
// helper channels.
void rewriteLogicTolerances(ExportContext& context);

// Tolerance comparisons of the warning-light and on-screen LED gauges' conditions become
// helper channels shown by hidden gauges on page 0.
void rewriteGaugeConditionTolerances(ExportContext& context);

// Rotated round tachos become bitmap needles over a pre-rendered dial, and rotated needles
// get a pre-rotated bitmap.
void convertRotatedGauges(ExportContext& context);

// Value gauges that show only a channel's name or units become text gauges.
void convertNameAndUnitGauges(ExportContext& context);

// Disabled outputs are deleted.
void removeDisabledChannels(ExportContext& context);

// Equal automatic modifier chains are merged into the first one seen.
void mergeEqualModifierChains(ExportContext& context);

// Maths outputs with a missing input are deleted, pass after pass, until a pass deletes none.
void removeInvalidItems(ExportContext& context);

// Sensors kept in channels' sensor libraries are copied under the setup item.
void fixupSensors(ExportContext& context);

// Disabled pages lose their gauges and events, unused embedded fonts and dangling channel
// references go, and disabled gauges are deleted.
void cleanUpScreens(ExportContext& context);

// Keypad events of display type 8 that name a page the display will not have are pointed at
// an enabled page from 1 to 4.
void retargetKeypadPageEvents(ExportContext& context);

} // namespace Display
