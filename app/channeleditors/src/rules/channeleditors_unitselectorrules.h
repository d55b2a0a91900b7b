// What the unit selector decides without a window: the text and tool tip of its field, the
// unit a typed text selects, the rows of its completion list and which of them a typed text
// keeps, where Tab moves the focus, and the HTML overview of a unit system.
//
// Every rule takes the units model it looks units up in; none throws for any text.
#pragma once

#include "logdata/vlx_unitsautocompletemodel.h"

#include "base/kelm_string.h"
#include "units/kelm_units.h"

#include <optional>
#include <vector>

namespace vlx {

// The found unit's own identifier (qualifier dropped), else the unit as given.
kelm::units::UnitID canonicalUnit(const kelm::units::UnitsModel& units, const kelm::units::UnitID& unit);

// "name [symbol]" of the found unit, UnitID::toString when none is found, the empty text for
// no unit.
kelm::String unitFieldText(const kelm::units::UnitsModel& units, const kelm::units::UnitID& unit);
// "No Selection" for no unit, else the description of the found unit (empty when none is).
kelm::String unitToolTip(const kelm::units::UnitsModel& units, const kelm::units::UnitID& unit);

// The unit a committed text selects: the empty unit for an empty text; the found unit's own
// identifier; the typed identifier when unknown units are accepted; else the current unit.
kelm::units::UnitID unitFromTypedText(const kelm::units::UnitsModel& units, const kelm::String& text,
                                      const kelm::units::UnitID& current, bool acceptUnknownUnits);

// The completion rows: the empty-unit row first when allowed, then every unit of each
// quantity in the model's order, the quantities other than a non-empty filter left out.
std::vector<UnitsAutoCompleteModelItem> completionRows(const kelm::units::UnitsModel& units,
                                                       const kelm::String& quantityFilter, bool allowNoUnit);

// Whether the typed text keeps a row: the empty-unit row and an empty text always; a unit row
// when the text, compared without regard to case, starts its unit id, its quantity id or its
// name.
bool completionRowPasses(const UnitsAutoCompleteModelItem& row, const kelm::String& typed);

enum class TabNavigation
{
    None,       // the key goes on as usual
    Forward,    // Tab: to the next control
    Backward,   // Shift+Tab: to the previous one
};
// Tab and Shift+Tab with no other modifier navigate; anything else does not.
TabNavigation tabNavigation(int keyCode, bool shift, bool otherModifiers);

// The colour texts of the coloured overview.
struct UnitsOverviewColours
{
    kelm::String background;
    kelm::String text;
    kelm::String border;
    kelm::String link;
};

// The overview of every quantity and unit of the model, with the application's name as its
// heading; without colours, the plain form for printing. Every inserted text is escaped as
// XML text, apostrophes kept.
kelm::String unitsOverviewHtml(const kelm::units::UnitsModel& units, const kelm::String& applicationName,
                               const std::optional<UnitsOverviewColours>& colours);

} // namespace vlx
