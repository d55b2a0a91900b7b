/*
 * Turns a row into its text with one helper, used both as the column's displayText and by the
 * getDisplayText override, so the two cannot differ.
 */
#include "channels/setup_monitorchannelmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

namespace {

kelm::String entryName(const kelm::RCPtr<SetupItem>& row)
{
    return row ? row->getString(VID_NAME) : kelm::String();
}

} // namespace

MonitorChannelModelTraits::MonitorChannelModelTraits()
{
    Column& column = addColumn(kelm::String());
    // A function, so the title is translated when asked for, not here.
    column.titleFunction = [] { return kelm::translate(L"Name"); };
    column.displayText = entryName;
}

kelm::String MonitorChannelModelTraits::getDisplayText(const kelm::RCPtr<SetupItem>& row, int /*column*/) const
{
    return entryName(row);
}
