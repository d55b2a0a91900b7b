/*
 * Choice lists and the single-name lookup take their labels from the same name table, so a new
 * text mode needs an entry in the table as well as a place in the lists.
 */
#include "gauges/setup_textcolourmodes.h"

#include "base/kelm_string.h"

void fillEnumNames(kelm::EnumNameTable<TextColourMode>& table)
{
    using enum TextColourMode;
    table.setDefaultValue(Normal);
    table.add(Normal, kelm::String(L"Normal"));
    table.add(Logic, kelm::String(L"Logic"));
    table.add(Direct, kelm::String(L"Direct"));
}

kelm::String textModeName(int value)
{
    // The enum has a fixed underlying type, so a value without an enumerator, such as 7, can still
    // be cast and looked up.
    return kelm::EnumNameTable<TextColourMode>::instance().nameOf(static_cast<TextColourMode>(value));
}

kelm::EnumChoicePolicy<TextColourMode> textColourModeChoices(bool directColour)
{
    using enum TextColourMode;
    return directColour ? enumChoices({Normal, Logic, Direct}, Normal) : enumChoices({Normal, Logic}, Normal);
}

kelm::EnumChoicePolicy<ValueColourMode> valueColourModeChoices(bool directColour)
{
    using enum kelm::ValueColourMode;
    return directColour ? enumChoices({Normal, Logic, Limit, Direct}, Normal) : enumChoices({Normal, Logic, Limit}, Normal);
}
