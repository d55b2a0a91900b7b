#include "logdata/vlx_unitsautocompletemodel.h"

#include "base/kelm_stringarg.h"

namespace vlx {

kelm::String unitDescription(const kelm::units::Unit* unit)
{
    if (unit == nullptr)
        return kelm::String();
    return kelm::String(L"%0:%1 [%2, %3]").arg(unit->id.quantity).arg(unit->id.unit).arg(unit->symbol).arg(unit->name);
}

UnitsAutoCompleteModelTraits::UnitsAutoCompleteModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.displayText = [](const Row& row) { return unitDescription(row.unit); };
    column.editText = [](const Row& row) { return unitDescription(row.unit); };
}

kelm::String UnitsAutoCompleteModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return unitDescription(row.unit);
}

} // namespace vlx
