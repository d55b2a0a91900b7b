#include "tab/mainframe_configureitem.h"

ConfigureItemTraits::ConfigureItemTraits()
{
    auto& title = addColumn(kelm::String());
    title.displayText = [](const ConfigureItem& row) { return row.title; };
    // The collapsed sidebar's per-cell tool tip shows the title.
    title.editText = [](const ConfigureItem& row) { return row.title; };
    title.values[IconRole] = [](const ConfigureItem& row) { return kelm::gui::wx::iconToVariant(row.icon); };
    title.values[WarningRole] = [](const ConfigureItem& row) { return kelm::Variant(row.warning); };
}

kelm::String ConfigureItemTraits::getDisplayText(const ConfigureItem& row, int /*column*/) const
{
    return row.title;
}
