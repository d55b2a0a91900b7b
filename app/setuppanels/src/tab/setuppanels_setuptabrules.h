// The setup tab's decisions without a window: its eleven rows with their keys, titles and
// icons, which rows a display type offers, which rows are hidden, and what selecting a row by
// its key answers.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <vector>

class DisplayDefinition;

namespace setuppanels {

struct SetupPageRow
{
    const wchar_t* key;
    // Untranslated; the tab translates it once, when the row is made.
    const wchar_t* title;
    const char* icon;
};

inline constexpr std::size_t SetupPageRowCount = 11;
// In list order.
const std::array<SetupPageRow, SetupPageRowCount>& setupPageRows();

// Whether the display offers the page of the key; a key outside the rows always applies.
// The catalogue has no brightness control kind, monitored-channels flag or general-settings
// flag: "brightness" is the percentages page of displays whose brightness is no input but
// that have the event manager, so exactly one Brightness row shows; every display monitors
// channels; "general" shows while either of its two controls' firmware gates can open.
bool pageApplies(const DisplayDefinition& definition, const kelm::String& key);

// Hidden without a setup (null definition), without a page at the row (null key), or when
// the page does not apply.
bool isRowHidden(const DisplayDefinition* definition, const kelm::String* key);

// What selecting the key answers, and the row to select: -1 keeps the selection.
struct PageChoice
{
    bool answer = false;
    int row = -1;
};
// False without a setup or for a key no row has; true for a known key, selecting its row only
// when the page applies.
PageChoice choosePage(const DisplayDefinition* definition, const std::vector<kelm::String>& keys,
                      const kelm::String& key);

} // namespace setuppanels
