/*
 * Reads and edits a text sensor's items, which live as child nodes in the setup, and shows them as
 * model rows. Edits go straight to the nodes inside an undo scope; the model keeps no copy of the
 * items, only the sensor it listens to, and resets when an event arrives. In simple mode the value
 * and text edits end in prioritize, which renumbers priorities so that larger numbers come first.
 * An append row is represented by the sensor itself, so the cell setters first turn such a handle
 * into a new item.
 */
#include "channels/setup_bitstringitems.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

using Row = BitStringModelBase::Row;
using Rows = BitStringModelBase::Rows;

// The step of an edit on the item's setup; none for an item outside a setup.
std::optional<kelm::SetupUndoScope> stepOn(SetupItem& item, const wchar_t* name)
{
    Setup* setup = item.setup();
    if (setup == nullptr)
        return std::nullopt;
    // The scope is built inside the optional, and the caller's local variable keeps it open until
    // the caller returns, so the writes after it fall within the step.
    return std::optional<kelm::SetupUndoScope>(std::in_place, *setup, kelm::translate(name));
}

// The sensor of a handle: the parent of an item row, the handle itself for the append row.
Row sensorOf(const Row& handle)
{
    if (!handle)
        return nullptr;
    // The append row's handle already is the sensor; taking its parent would leave the text
    // channel.
    return BitStringModelBase::isAppendRow(handle) ? handle : handle->parentItem();
}

// Whether the numbers never rise along the list (unsigned).
bool descends(const Rows& byPriority)
{
    // Looks for a neighbour pair that rises: 9, 5, 5, 2 passes, 5, 9 does not. Lists with no item
    // or one item pass.
    return std::adjacent_find(byPriority.begin(), byPriority.end(), [](const Row& before, const Row& after) {
               return BitStringModelBase::itemMatchValue(after) > BitStringModelBase::itemMatchValue(before);
           }) == byPriority.end();
}

} // namespace

// ---- the item operations

Rows BitStringModelBase::items(const Row& sensor)
{
    Rows rows;
    if (!sensor)
        return rows;
    const std::int32_t count = sensor->childCount(TID_GROUP);
    // A negative count cast to size_t would ask for a huge reservation.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t index = 0; index < count; ++index)
        if (Row item = sensor->childAt(TID_GROUP, index))
            rows.push_back(std::move(item));
    return rows;
}

void BitStringModelBase::sortByPriority(Rows& rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const Row& left, const Row& right) { return itemPriority(left) < itemPriority(right); });
}

void BitStringModelBase::sortByNumberDescending(Rows& rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const Row& left, const Row& right) { return itemMatchValue(left) > itemMatchValue(right); });
}

Rows BitStringModelBase::itemsByPriority(const Row& sensor)
{
    Rows rows = items(sensor);
    sortByPriority(rows);
    return rows;
}

int BitStringModelBase::itemCount(const Row& sensor)
{
    return sensor ? std::max(sensor->childCount(TID_GROUP), 0) : 0;
}

Row BitStringModelBase::itemAt(const Row& sensor, int index)
{
    if (!sensor || index < 0 || index >= itemCount(sensor))
        return nullptr;
    return sensor->childAt(TID_GROUP, index);
}

bool BitStringModelBase::isAppendRow(const Row& handle)
{
    // Works by type alone, so it is true for any non-null item that is not a TID_GROUP, and false
    // for null.
    return handle && handle->typeId() != TID_GROUP;
}

std::uint64_t BitStringModelBase::itemMatchValue(const Row& handle)
{
    if (!handle || isAppendRow(handle))
        return 0;
    // Each variable starts at 0, so an absent value and a stored 0 both fall through to the next
    // narrower one.
    std::uint64_t full = 0;
    if (handle->getValueTP(VID_BITMASK_64, full) && full != 0)
        return full;
    std::uint32_t wide = 0;
    if (handle->getValueTP(VID_LONG_BITMASK, wide) && wide != 0)
        return wide;
    std::uint16_t narrow = 0;
    handle->getValueTP(VID_BITMASK, narrow);
    return narrow;
}

std::uint16_t BitStringModelBase::itemPriority(const Row& handle)
{
    if (!handle || isAppendRow(handle))
        return 0;
    std::uint16_t priority = 0;
    handle->getValueTP(VID_PRIORITY, priority);
    return priority;
}

kelm::String BitStringModelBase::itemText(const Row& handle)
{
    if (!handle || isAppendRow(handle))
        return kelm::String();
    return handle->getString(VID_VARSTR);
}

Row BitStringModelBase::appendItem(const Row& sensor)
{
    if (!sensor)
        return nullptr;
    auto step = stepOn(*sensor, L"Append to Text Sensor");
    Row item = sensor->insertChild(TID_GROUP, -1);
    if (!item)
        return nullptr;
    // A new item must read as 0, and itemMatchValue would fall back to a VID_BITMASK left beside
    // the zero VID_LONG_BITMASK.
    item->deleteValue(VID_BITMASK);
    item->insertValueT(VID_LONG_BITMASK, std::uint32_t{0});
    item->insertValueT(VID_PRIORITY, std::uint16_t{0});
    item->setString(VID_VARSTR, kelm::String());
    return item;
}

void BitStringModelBase::storeValue(SetupItem& item, std::uint64_t number)
{
    // Without this, storing 0 over an old VID_BITMASK of 5 would still read as 5.
    item.deleteValue(VID_BITMASK);
    item.insertValueT(VID_LONG_BITMASK, static_cast<std::uint32_t>(number));
}

void BitStringModelBase::setItemValue(const Row& handle, std::uint64_t number)
{
    if (!handle)
        return;
    const Row sensor = sensorOf(handle);
    // The mode is read before the list changes. Without a stored flag it is derived from the
    // order, and a new item with priority 0 sorts first: adding 4 to 9, 5 gives 4, 9, 5, which no
    // longer counts as simple.
    const bool simple = isMatchOnValue(sensor);
    auto step = stepOn(*handle, L"Set Text Sensor Item Value");
    const Row item = isAppendRow(handle) ? appendItem(handle) : handle;
    if (!item)
        return;
    storeValue(*item, number);
    // Must follow the store, since the ranking reads the new number.
    if (simple)
        prioritize(sensor);
}

void BitStringModelBase::setItemPriority(const Row& handle, std::uint16_t priority)
{
    if (!handle)
        return;
    // No prioritize follows here, because it could overwrite the priority just entered.
    auto step = stepOn(*handle, L"Set Text Sensor Item Priority");
    const Row item = isAppendRow(handle) ? appendItem(handle) : handle;
    if (item)
        item->insertValueT(VID_PRIORITY, priority);
}

void BitStringModelBase::setItemText(const Row& handle, const kelm::String& text)
{
    if (!handle)
        return;
    const Row sensor = sensorOf(handle);
    const bool simple = isMatchOnValue(sensor);
    auto step = stepOn(*handle, L"Set Text Sensor Item Text");
    const Row item = isAppendRow(handle) ? appendItem(handle) : handle;
    if (!item)
        return;
    item->setString(VID_VARSTR, text);
    // The text has no part in the ranking, but an item just appended still has priority 0 and
    // needs a rank.
    if (simple)
        prioritize(sensor);
}

bool BitStringModelBase::isMatchOnValue(const Row& sensor)
{
    if (!sensor)
        return true;
    std::uint8_t stored = 0;
    if (sensor->getValueTP(VID_KEY_ID, stored))
        return stored != 0;
    // Worked out anew on each call while no flag is stored, so an edit of a number or priority can
    // change the answer.
    return canBeSimple(sensor);
}

void BitStringModelBase::setMatchOnValue(const Row& sensor, bool matchOnValue)
{
    if (!sensor)
        return;
    const std::uint8_t flag = matchOnValue ? 1 : 0;
    std::uint8_t stored = 0;
    // An absent flag is written even if it equals the derived mode; from then on the mode no
    // longer depends on the item order.
    if (sensor->getValueTP(VID_KEY_ID, stored) && stored == flag)
        return;
    Setup* setup = sensor->setup();
    std::optional<kelm::SetupUndoScope> step;
    if (setup != nullptr)
        step.emplace(*setup, kelm::String(kelm::translate(L"Set Text Sensor Match Mode: %0")
                                              .arg(kelm::String(matchOnValue ? L"true" : L"false"))));
    sensor->insertValueT(VID_KEY_ID, flag);
}

bool BitStringModelBase::canBeSimple(const Row& sensor)
{
    return descends(itemsByPriority(sensor));
}

bool BitStringModelBase::needsPrioritize(const Row& sensor, const Rows& byPriority)
{
    if (!sensor)
        return false;
    if (std::any_of(byPriority.begin(), byPriority.end(), [](const Row& item) { return itemPriority(item) == 0; }))
        return true;
    // Comparing neighbours finds every repeat only because the list comes in sorted by priority.
    // Gaps are accepted: priorities 1 and 4 need no renumbering if the numbers descend.
    const bool repeated = std::adjacent_find(byPriority.begin(), byPriority.end(), [](const Row& a, const Row& b) {
                              return itemPriority(a) == itemPriority(b);
                          }) != byPriority.end();
    return repeated || !descends(byPriority);
}

void BitStringModelBase::prioritize(const Row& sensor)
{
    if (!sensor)
        return;
    Rows rows = itemsByPriority(sensor);
    // Leaves before the step is opened, so a list already in order gets no undo step and no
    // writes.
    if (!needsPrioritize(sensor, rows))
        return;
    auto step = stepOn(*sensor, L"Prioritize Text Sensor");
    // Numbers 3, 9, 5 in row order get priorities 3, 1, 2; the rows themselves do not move.
    sortByNumberDescending(rows);
    std::uint16_t priority = 0;
    for (const Row& item : rows)
        item->insertValueT(VID_PRIORITY, ++priority);
}

void BitStringModelBase::fillValueMap(const Row& sensor, BitStringValueMap& map)
{
    map.items.clear();
    map.sortedItems.clear();
    if (!sensor)
        return;
    sensor->childGroup(TID_GROUP, true);
    const Rows rows = items(sensor);
    // Sized by the rows actually read, as items() leaves out null children.
    map.resize(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        BitStringItem& entry = map.items[index];
        entry.priority = itemPriority(rows[index]);
        entry.mask = itemMatchValue(rows[index]);
        entry.text = itemText(rows[index]);
    }
    std::uint8_t stored = 0;
    if (sensor->getValueTP(VID_KEY_ID, stored)) {
        map.sortItems();
        map.matchOnValue = stored != 0;
    } else {
        map.matchOnValue = map.isOrderedByMask();
    }
}

// ---- the model

BitStringModelBase::BitStringModelBase(int extraRows) : m_extraRows(extraRows)
{
}

BitStringModelBase::~BitStringModelBase()
{
    // The sensor is reference counted and can outlive the model, so it must not keep a pointer to
    // a destroyed listener.
    if (m_sensor)
        m_sensor->removeListener(this);
}

void BitStringModelBase::setSensorItem(const Row& sensor)
{
    // Compares identity, which also keeps the model from registering twice on one sensor.
    if (sensor.get() == m_sensor.get())
        return;
    if (m_sensor)
        m_sensor->removeListener(this);
    m_sensor = sensor;
    if (m_sensor)
        m_sensor->addListener(this);
    // Comes after the new sensor is in place, so that whoever reads the rows on the reset gets the
    // new ones.
    emitReset();
}

Row BitStringModelBase::rowItem(int row) const
{
    const int count = itemCount(m_sensor);
    if (row >= 0 && row < count)
        return itemAt(m_sensor, row);
    // With three items and one extra row, rows 0 to 2 are items, row 3 gives the sensor and row 4
    // null. Only the first extra row has a handle.
    if (row == count && m_sensor && m_extraRows > 0)
        return m_sensor;
    return nullptr;
}

bool BitStringModelBase::isItemRow(int row) const
{
    return row >= 0 && row < itemCount(m_sensor);
}

bool BitStringModelBase::hasRow(const kelm::ModelIndex& index) const
{
    // Counts the extra rows too, unlike isItemRow.
    return index.row() >= 0 && index.row() < rowCount(kelm::ModelIndex());
}

Row BitStringModelBase::appendItem()
{
    return appendItem(m_sensor);
}

bool BitStringModelBase::removeRows(const kelm::ModelSelection& selection)
{
    if (!m_sensor || !m_sensor->isAttached())
        return false;
    // The items are gathered before the first removal, because each removal shifts the row numbers
    // behind it.
    Rows chosen;
    for (const int row : selection.rows())
        if (isItemRow(row))
            chosen.push_back(rowItem(row));
    if (chosen.empty())
        return false;
    auto step = stepOn(*m_sensor, L"Erase text sensor items");
    for (const Row& item : chosen)
        item->removeFromParent();
    return true;
}

bool BitStringModelBase::moveRows(const kelm::ModelSelection& selection, int direction)
{
    if (!m_sensor)
        return false;
    const int count = itemCount(m_sensor);
    std::vector<int> rows;
    for (const int row : selection.sortedRows())
        if (row >= 0 && row < count)
            rows.push_back(row);
    if (rows.empty() || direction == 0)
        return false;
    // The swaps work on a local copy, so a refused move leaves the setup untouched and opens no
    // step.
    Rows order = items(m_sensor);
    if (direction < 0) {
        // Upward moves go from the top row down, so a selected block keeps its order: rows 1 and 2
        // of A B C D give B A C D, then B C A D.
        for (const int row : rows) {
            if (row == 0)
                return false;
            std::swap(order[static_cast<std::size_t>(row)], order[static_cast<std::size_t>(row - 1)]);
        }
    } else {
        // Downward moves start at the bottom row for the same reason; from the top, the first item
        // would be carried along by the later swaps.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (*row == count - 1)
                return false;
            std::swap(order[static_cast<std::size_t>(*row)], order[static_cast<std::size_t>(*row + 1)]);
        }
    }
    auto step = stepOn(*m_sensor, L"Move text sensor items");
    // Writes the new order back from the front, one index for each item.
    for (std::size_t index = 0; index < order.size(); ++index)
        order[index]->moveToIndex(static_cast<std::int32_t>(index));
    return true;
}

void BitStringModelBase::setAdvancedMode(bool advanced)
{
    if (!m_sensor)
        return;
    auto step = stepOn(*m_sensor, L"Change advanced channel text mode");
    setMatchOnValue(m_sensor, !advanced);
}

int BitStringModelBase::rowCount(const kelm::ModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without a sensor there are no extra rows either, as there is nothing to append to.
    return m_sensor ? itemCount(m_sensor) + m_extraRows : 0;
}

void BitStringModelBase::onSetupNodeEvent(const SetupNodeEvent&)
{
    // The event is not examined: items, order and texts are read from the nodes again after the
    // reset.
    emitReset();
}
