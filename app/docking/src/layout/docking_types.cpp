/*
 * Fills the tables that pair dock states and split directions with their stored texts; changing a
 * text here changes what is written and recognised for that value.
 */
#include "layout/docking_types.h"

namespace docking {

void fillEnumNames(kelm::EnumNameTable<DockState>& table)
{
    table.setDefaultValue(Docked);
    table.add(Docked, L"Docked");
    table.add(Dragging, L"Dragging");
    table.add(Floating, L"Floating");
    table.add(Hidden, L"Hidden");
    table.add(AutoHide, L"AutoHide");
}

void fillEnumNames(kelm::EnumNameTable<DockSplit>& table)
{
    table.setDefaultValue(SplitNone);
    table.add(SplitNone, L"None");
    table.add(SplitVertical, L"Vertical");
    table.add(SplitHorizontal, L"Horizontal");
}

} // namespace docking
