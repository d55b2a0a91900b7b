// The list the unit picker offers: one row per unit of the units model, shown, sorted and
// searched by the unit's description text.
#pragma once

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "units/kelm_units.h"

namespace vlx {

// "quantity:unit [symbol, name]", not translated; the empty text for no unit.
kelm::String unitDescription(const kelm::units::Unit* unit);

// A row refers to a unit record of the units model, which outlives the list.
struct UnitsAutoCompleteModelItem
{
    const kelm::units::Unit* unit = nullptr;
};

// One column whose display text (role 5) and edit text (role 6) are the description; every
// other role's text is empty. Sorting compares descriptions, ignoring case, whatever the
// column. The model's find (text, role, case-sensitive) is the list's search: role 5 or 6
// compares descriptions, exactly or ignoring case; any other role compares the empty text.
class UnitsAutoCompleteModelTraits : public kelm::ModelTraits<UnitsAutoCompleteModelItem>
{
public:
    UnitsAutoCompleteModelTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
};

using UnitsAutoCompleteModel = kelm::DequeModel<UnitsAutoCompleteModelItem, UnitsAutoCompleteModelTraits>;

} // namespace vlx
