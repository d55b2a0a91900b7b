/*
 * Keeps two parallel stores in step: the condition rows under the sensor item and the numbered
 * input references of the channel item, where row n reads reference n + 1. Getters fall back to a
 * default when the row is not found, and setters then return before opening an undo scope. A
 * removal runs in a fixed order: the rows and their references go first, the inputs that remain
 * are numbered again, and the operator of the new last row is cleared at the end.
 */
#include "logic/setup_alarmconditionlist.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "logic/setup_logicchannelinfo.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr std::uint8_t LessThan = 1;
constexpr std::uint8_t NoOperator = 0;

} // namespace

// Either item may be null. Without the sensor item the list has no rows, yet input() and
// setInput() still work, as they touch the channel item alone.
AlarmConditionList::AlarmConditionList(kelm::RCPtr<SetupItem> channelItem, kelm::RCPtr<SetupItem> sensorItem,
                                       kelm::String channelName)
    : m_channelItem(std::move(channelItem)), m_sensorItem(std::move(sensorItem)), m_channelName(std::move(channelName))
{
}

AlarmConditionList::AlarmConditionList(const LogicChannelInfo& info)
    : AlarmConditionList(info.channelItem(), info.sensorItem(), info.channelName())
{
}

int AlarmConditionList::count() const
{
    return m_sensorItem ? m_sensorItem->childCount(TID_GROUP) : 0;
}

kelm::RCPtr<SetupItem> AlarmConditionList::conditionItem(int row) const
{
    if (!m_sensorItem || row < 0 || row >= count())
        return nullptr;
    return m_sensorItem->childAt(TID_GROUP, row);
}

std::uint8_t AlarmConditionList::comparator(int row) const
{
    const kelm::RCPtr<SetupItem> item = conditionItem(row);
    // The default serves both a missing row and a row with no stored comparison, so a caller
    // cannot tell the two apart.
    return item ? item->storedValueTP<std::uint8_t>(VID_COMPARATOR).value_or(LessThan) : LessThan;
}

double AlarmConditionList::limit(int row) const
{
    const kelm::RCPtr<SetupItem> item = conditionItem(row);
    return item ? item->storedValueTP<double>(VID_DOUBLE).value_or(0.0) : 0.0;
}

void AlarmConditionList::setLimit(int row, double limit)
{
    const kelm::RCPtr<SetupItem> item = conditionItem(row);
    if (!item)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*item->setup(), [] { return kelm::translate(L"Set condition limit value"); });
    item->insertValueT(VID_DOUBLE, limit);
}

kelm::units::UnitID AlarmConditionList::limitUnits(int row) const
{
    const kelm::RCPtr<SetupItem> item = conditionItem(row);
    return item ? item->setup()->readUnits(item, VID_UNITS) : kelm::units::UnitID();
}

void AlarmConditionList::setLimitUnits(int row, const kelm::units::UnitID& units)
{
    const kelm::RCPtr<SetupItem> item = conditionItem(row);
    if (!item)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*item->setup(), [] { return kelm::translate(L"Set alarm limit units"); });
    item->setString(VID_UNITS, units.toString());
}

kelm::GuardedPtr<SetupChannel> AlarmConditionList::input(int row) const
{
    // The bound is MaxConditions and not count(), which would be 0 without a sensor item. Row 63
    // reads reference 64; row 64 would read reference 65, which is no input.
    if (!m_channelItem || row < 0 || row >= MaxConditions)
        return nullptr;
    const kelm::RCPtr<SetupItem> target = m_channelItem->getReference(static_cast<std::uint16_t>(row + 1));
    return target ? m_channelItem->setup()->channelOf(target) : nullptr;
}

void AlarmConditionList::setInput(int row, const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel || !m_channelItem || row < 0 || row >= MaxConditions)
        return;
    const kelm::RCPtr<SetupItem> target = channelOutputItem(*channel);
    // The logic channel's own output is passed over before the scope opens, so the old input stays
    // as it was.
    if (target == m_channelItem)
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *m_channelItem->setup(), [] { return kelm::translate(L"Set condition input channel"); });
    const auto reference = static_cast<std::uint16_t>(row + 1);
    // A live channel can still have no output item. The row then loses its input instead of
    // keeping the old one.
    if (target)
        m_channelItem->setReference(reference, VID_NAME, *target);
    else
        m_channelItem->removeReference(reference);
}

kelm::RCPtr<SetupItem> AlarmConditionList::add()
{
    if (!m_sensorItem)
        return nullptr;
    // A 65th row would take reference 65, the link to the sensor, as its input.
    if (count() >= MaxConditions)
        throw kelm::Exception(kelm::translate(L"A logic channel can have at most 64 conditions"));
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *m_sensorItem->setup(), [this] { return kelm::String(kelm::translate(L"Add alarm condition (%0)").arg(m_channelName)); });
    appendLogicCondition(*m_sensorItem);
    // The new row is looked up as the last child, so the count has to be read after the append.
    const int rows = count();
    return rows > 0 ? m_sensorItem->childAt(TID_GROUP, rows - 1) : nullptr;
}

void AlarmConditionList::remove(int row)
{
    if (!m_sensorItem || row < 0 || row >= count())
        return;
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_sensorItem->setup(), [this] {
        return kelm::String(kelm::translate(L"Remove alarm condition (%0)").arg(m_channelName));
    });
    removeOne(row);
    closeRemoval();
}

void AlarmConditionList::removeRows(std::vector<int> rows)
{
    // Without a sensor item the count is 0, so every row is filtered out and the return below
    // comes before m_sensorItem is dereferenced.
    const int rowCount = count();
    std::erase_if(rows, [rowCount](int row) { return row < 0 || row >= rowCount; });
    // std::unique drops only neighbouring repeats, so the sort has to come first: {2, 5, 2}
    // becomes {5, 2, 2} and then {5, 2}.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return;
    // A single row goes through remove(), which opens its own scope with the singular step name.
    // This has to return before the plural scope opens.
    if (rows.size() == 1) {
        remove(rows.front());
        return;
    }
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*m_sensorItem->setup(), [this] {
        return kelm::String(kelm::translate(L"Remove alarm conditions (%0)").arg(m_channelName));
    });
    // From the last row up, so that a removal shifts none of the rows still to go; the inputs
    // behind them are numbered again once, as row by row would leave them.
    for (const int row : rows)
        removeRowAndInput(row);
    renumberInputs(rows);
    closeRemoval();
}

void AlarmConditionList::removeOne(int row)
{
    removeRowAndInput(row);
    renumberInputs({row});
}

// Leaves a gap in the input numbers. The caller must follow with renumberInputs() for the same
// rows, or the rows behind would read the inputs of their old neighbours.
void AlarmConditionList::removeRowAndInput(int row)
{
    if (const kelm::RCPtr<SetupGroup> conditions = m_sensorItem->childGroup(TID_GROUP, true))
        conditions->removeAt(row);
    if (m_channelItem)
        m_channelItem->removeReference(static_cast<std::uint16_t>(row + 1));
}

void AlarmConditionList::renumberInputs(const std::vector<int>& removedRows)
{
    if (!m_channelItem)
        return;
    // Each removal of row r moves the inputs above r + 1, up to 64, down by one: an input
    // ends lower by the number of removed rows below it. References past 64 stay.
    std::vector<std::uint16_t> removed;
    for (const int row : removedRows)
        removed.push_back(static_cast<std::uint16_t>(row + 1));
    // lower_bound needs ascending order, while removeRows() hands its rows over in descending
    // order.
    std::sort(removed.begin(), removed.end());
    const kelm::RCPtr<SetupGroup> records = m_channelItem->childGroup(TID_REFERENCE, false);
    const std::int32_t size = records ? records->size() : 0;
    for (std::int32_t i = 0; i < size; ++i) {
        const kelm::RCPtr<SetupItem> record = records->itemAt(i);
        // A record without a number reads as 0. No removed number lies below 0, so such a record
        // is left alone.
        const std::uint16_t id = record ? record->storedValueTP<std::uint16_t>(VID_RID).value_or(0) : 0;
        if (id > MaxConditions)
            continue;
        // Counts the removed numbers below this one. With rows 1 and 3 removed the list is {2, 4}:
        // input 1 stays, input 3 becomes 2 and input 5 becomes 3. The removed references are
        // already gone, so no record should equal an entry of the list.
        const auto below = std::lower_bound(removed.begin(), removed.end(), id) - removed.begin();
        if (below > 0)
            record->insertValueT(VID_RID, static_cast<std::uint16_t>(id - below));
    }
}

void AlarmConditionList::closeRemoval()
{
    const int rows = count();
    if (rows == 0)
        return;
    const kelm::RCPtr<SetupItem> last = m_sensorItem->childAt(TID_GROUP, rows - 1);
    // After the last of three rows goes, row 1 still carries the operator that joined it to row 2,
    // and it is set to 0 here. An absent operator counts as 1, so that an explicit 0 is written
    // for it too.
    if (last && last->storedValueTP<std::uint8_t>(VID_LOGIC).value_or(1) != NoOperator)
        last->insertValueT(VID_LOGIC, NoOperator);
}
