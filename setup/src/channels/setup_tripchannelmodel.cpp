/*
 * Sets up one column that shows and edits a row's name; its setter writes into the row and returns
 * true only on a change.
 */
#include "channels/setup_tripchannelmodel.h"

#include "base/kelm_stringarg.h"

TripChannelModelTraits::TripChannelModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.titleFunction = [] { return kelm::translate(L"Name"); };
    column.flags = kelm::ModelFlag::Editable;
    column.displayText = [](const TripChannel& row) { return row.name; };
    // Copies the function assigned just above, so displayText has to be set first.
    column.editText = column.displayText;
    // Only a different name is a change: the same text again announces nothing.
    column.setter = [](TripChannel& row, const kelm::ModelIndex&, int role, const kelm::Variant& value) {
        if (role != kelm::ValueRole::EditText && role != kelm::ValueRole::DisplayText)
            return false;
        const kelm::String name = value.toString();
        if (name == row.name)
            return false;
        row.name = name;
        return true;
    };
}

// Gives the name whatever the column index, so added columns get it too.
kelm::String TripChannelModelTraits::getDisplayText(const TripChannel& row, int /*column*/) const
{
    return row.name;
}
