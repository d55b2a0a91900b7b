/*
 * Gives three kinds of list row a single name column, removes a channel from a list, and opens an
 * empty value range. The constructors install the functions of the column, and getDisplayText
 * returns the same name without going through them. A row is a shared pointer that may be null, so
 * code that reads or writes a name tests the row first.
 */
#include "logdata/vlx_loggersetuplists.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_model.h"

#include <algorithm>
#include <cmath>

namespace vlx {

LogChannelInfoModelTraits::LogChannelInfoModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.displayText = [](const Row& row) { return row ? row->name : kelm::String(); };
    column.editText = [](const Row&) { return kelm::String(); };
}

kelm::String LogChannelInfoModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return row ? row->name : kelm::String();
}

void LogChannelInfoList::removeInfo(const LogChannelInfo* info)
{
    auto& all = rows();
    const int before = rowCount();
    // Compares addresses, not names, and drops duplicates in one pass. A null info matches the
    // rows that are null.
    all.erase(std::remove_if(all.begin(), all.end(), [info](const Row& row) { return row.get() == info; }), all.end());
    const int after = rowCount();
    // A listener may drop the list.
    const kelm::GuardedPtr<const LogChannelInfoList> self(this);
    if (after < before) {
        // With 5 rows of which 2 matched, this announces rows 3 to 4 wherever the matches stood;
        // the reset below covers the rows that moved up.
        rowsRemoved.emit(kelm::ModelIndex::invalid(), after, before - 1);
        if (!self)
            return;
        emitReset();
        if (!self)
            return;
    }
    emitReset();
}

LogSensorInfoModelTraits::LogSensorInfoModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.displayText = [](const Row& row) { return row ? row->name : kelm::String(); };
    column.editText = [](const Row&) { return kelm::String(); };
}

kelm::String LogSensorInfoModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return row ? row->name : kelm::String();
}

LoggerSetupXcpGroupTraits::LoggerSetupXcpGroupTraits()
{
    Column& column = addColumn(kelm::translate(L"Name"));
    column.displayText = [](const Row& row) { return row ? row->name : kelm::String(); };
    // Returns false for a null row, which has no name to change.
    const auto rename = [](Row& row, const kelm::Variant& value) {
        if (!row)
            return false;
        row->name = value.toString();
        return true;
    };
    column.setters[kelm::ValueRole::DisplayText] = rename;
    column.setters[kelm::ValueRole::EditText] = rename;
}

kelm::String LoggerSetupXcpGroupTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return row ? row->name : kelm::String();
}

std::pair<double, double> widenRange(double low, double high)
{
    if (high > low || std::isnan(low) || std::isnan(high))
        return {low, high};
    const double below = low - 1.0;
    const double above = high + 1.0;
    // Away from 0 both ends move by 1: 5 and 5 give 4 to 6. A reversed 10 and 3 gives 9 and 4, so
    // min and max must put them in order.
    if (low >= 1.0 || low <= -1.0)
        return {std::min(below, above), std::max(below, above)};
    if (low < 0.0)
        return {below, 0.0};
    // Here low is from 0 up to 1: 0.5 and 0.5 give 0 to 1.5, while 0 and -5 give -4 to 0.
    return {std::min(above, 0.0), std::max(above, 0.0)};
}

} // namespace vlx
