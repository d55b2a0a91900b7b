/*
 * Presents a case channel's conditions and output values as a flat two-column table and writes
 * edits back to the setup item behind it. setChannel binds the item and registers the model as its
 * listener; from then on an event of the item leads to a recount and a reset. The cells are read
 * from the item on demand, and the model itself keeps just the row count. A row is tied to its
 * reference and its value child by position alone, so removals and moves have to shift both alike.
 */
#include "channels/setup_casechannelmodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_modelselection.h"
#include "text/kelm_numbertext.h"

#include <algorithm>
#include <utility>
#include <vector>

CaseChannelModel::~CaseChannelModel()
{
    // The item is reference counted and may outlive the model, so the registration has to end
    // here.
    if (m_item)
        m_item->removeListener(this);
}

void CaseChannelModel::setChannel(const kelm::GuardedPtr<SetupChannel>& channel)
{
    // The old registration goes before the new one is made, so binding the same channel again
    // still leaves the model registered once.
    if (m_item)
        m_item->removeListener(this);
    m_item = nullptr;
    m_channel = channel;
    if (m_channel)
        m_item = m_channel->item();
    if (m_item)
        m_item->addListener(this);
    recount();
    emitReset();
}

std::uint16_t CaseChannelModel::referenceId(int row)
{
    return kelm::narrow_cast<std::uint16_t>(row + 1);
}

void CaseChannelModel::recount()
{
    // A negative count is taken as 0, which keeps isRow and the loops over m_rows valid.
    m_rows = m_item ? std::max(m_item->childCount(TID_GROUP), 0) : 0;
}

kelm::RCPtr<SetupItem> CaseChannelModel::valueItem(int row) const
{
    if (!m_item || !isRow(row))
        return nullptr;
    return m_item->childAt(TID_GROUP, row);
}

double CaseChannelModel::value(int row) const
{
    const kelm::RCPtr<SetupItem> item = valueItem(row);
    double stored = 0.0;
    if (item)
        item->getValueTP(VID_DOUBLE, stored);
    return stored;
}

void CaseChannelModel::setValue(int row, double value)
{
    const kelm::RCPtr<SetupItem> item = valueItem(row);
    if (!item)
        return;
    double stored = 0.0;
    // != is true for NaN on either side: NaN is always written.
    if (!item->getValueTP(VID_DOUBLE, stored) || stored != value)
        item->insertValueT(VID_DOUBLE, value);
}

kelm::RCPtr<SetupItem> CaseChannelModel::inputItem(int row) const
{
    // Bounded by the 16-bit reference id, not by the row count: row 65534 gives id 65535, and the
    // next row would no longer fit.
    if (!m_item || row < 0 || row + 1 >= 65536)
        return nullptr;
    return m_item->getReference(referenceId(row));
}

kelm::GuardedPtr<Channel> CaseChannelModel::inputChannel(int row) const
{
    const kelm::RCPtr<SetupItem> target = inputItem(row);
    if (!target || target->setup() == nullptr)
        return nullptr;
    // The reference names the item of a setup channel, while the row shows the unified channel
    // above it. A gap at any step of the way gives null.
    const kelm::GuardedPtr<SetupChannel> channel = target->setup()->channelOf(target);
    if (!channel)
        return nullptr;
    const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel();
    return kelm::GuardedPtr<Channel>(unified.get());
}

void CaseChannelModel::setInputItem(int row, const kelm::RCPtr<SetupItem>& item)
{
    if (!m_item || !isRow(row))
        return;
    const std::uint16_t id = referenceId(row);
    if (!item) {
        m_item->removeReference(id);
        return;
    }
    // Skipping an unchanged reference lets moveRows write every row back and alter just those that
    // differ.
    if (m_item->getReference(id).get() == item.get())
        return;
    m_item->setReference(id, VID_NAME, *item);
}

void CaseChannelModel::setInput(int row, const kelm::GuardedPtr<Channel>& channel)
{
    const kelm::GuardedPtr<SetupChannel> primary = channel ? channel->primaryChannel() : nullptr;
    setInputItem(row, primary ? primary->item() : kelm::RCPtr<SetupItem>());
}

void CaseChannelModel::appendInput(const kelm::RCPtr<SetupItem>& item)
{
    const std::uint16_t id = referenceId(m_rows);
    // With 62 rows the new id is 63 and is accepted; with 63 rows it would be 64 and nothing is
    // added.
    if (!m_item || id >= ReferenceLimit)
        return;
    // A null item clears whatever reference the new id may still carry, so the row starts without
    // a condition.
    if (item)
        m_item->setReference(id, VID_NAME, *item);
    else
        m_item->removeReference(id);
    const kelm::RCPtr<SetupItem> added = m_item->insertChild(TID_GROUP, -1);
    if (added)
        added->insertValueT(VID_DOUBLE, static_cast<double>(m_rows));
    ++m_rows;
    emitReset();
}

// Closes the gap in the ids after a removal. The removed id's own record must be gone by then, or
// the id above it would become a duplicate.
void CaseChannelModel::renumberReferences(std::uint16_t removedId)
{
    const kelm::RCPtr<SetupGroup> group = m_item->childGroup(TID_REFERENCE, true);
    if (!group)
        return;
    for (std::int32_t index = 0; index < group->size(); ++index) {
        const kelm::RCPtr<SetupItem> record = group->itemAt(index);
        std::uint16_t id = 0;
        if (!record || !record->getValueTP(VID_RID, id))
            continue;
        // After id 2 is removed, ids 1, 3 and 4 become 1, 2 and 3. A row without a condition has
        // no record, so its id stays unused and moves down with the others.
        if (removedId < id && id >= 1 && id <= ReferenceLimit)
            record->insertValueT(VID_RID, static_cast<std::uint16_t>(id - 1));
    }
}

// Callers have checked that the item is set and the row exists, and they emit the reset.
void CaseChannelModel::eraseRow(int row)
{
    const std::uint16_t id = referenceId(row);
    m_item->removeReference(id);
    m_item->removeChild(TID_GROUP, row);
    renumberReferences(id);
    m_rows = std::max(m_rows - 1, 0);
}

bool CaseChannelModel::removeRow(int row)
{
    if (!m_item || !isRow(row))
        return false;
    eraseRow(row);
    emitReset();
    return true;
}

bool CaseChannelModel::removeRows(const kelm::ModelSelection& selection)
{
    if (!m_item)
        return false;
    const std::vector<int> rows = selection.sortedRows();
    bool removed = false;
    // Working down from the highest row keeps the remaining numbers valid: with rows 1 and 3
    // selected, removing row 1 first would turn row 3 into row 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!isRow(*row))
            continue;
        eraseRow(*row);
        removed = true;
    }
    if (removed)
        emitReset();
    return removed;
}

bool CaseChannelModel::moveRows(const kelm::ModelSelection& selection, int direction)
{
    if (!m_item || direction == 0)
        return false;
    // The move is worked out on a copy of all rows, because writing one row in place would
    // overwrite what its neighbour still needs.
    std::vector<std::pair<kelm::RCPtr<SetupItem>, double>> pairs;
    pairs.reserve(static_cast<std::size_t>(m_rows));
    for (int row = 0; row < m_rows; ++row)
        pairs.emplace_back(inputItem(row), value(row));
    std::vector<int> rows;
    for (const int row : selection.sortedRows())
        if (isRow(row))
            rows.push_back(row);
    if (rows.empty())
        return false;
    const auto at = [&pairs](int row) -> auto& { return pairs[static_cast<std::size_t>(row)]; };
    // Just the sign of direction counts. Moving up swaps in ascending order so that a block stays
    // together: A B C D with rows 1 and 2 selected becomes B A C D, then B C A D. Moving down
    // needs the reverse order for the same reason.
    if (direction < 0) {
        for (const int row : rows) {
            // Refusing here leaves the setup untouched, since so far only the copy has changed.
            if (row == 0)
                return false;
            std::swap(at(row), at(row - 1));
        }
    } else {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            if (*row == m_rows - 1)
                return false;
            std::swap(at(*row), at(*row + 1));
        }
    }
    for (int row = 0; row < m_rows; ++row) {
        setInputItem(row, at(row).first);
        setValue(row, at(row).second);
    }
    return true;
}

int CaseChannelModel::rowCount(const kelm::ModelIndex& parent) const
{
    // The rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : m_rows;
}

int CaseChannelModel::columnCount(const kelm::ModelIndex&) const
{
    return 2;
}

kelm::String CaseChannelModel::columnTitle(int column, const kelm::ModelIndex&) const
{
    if (column == 0)
        return kelm::translate(L"Condition");
    if (column == 1)
        return kelm::translate(L"Output Value");
    return kelm::String();
}

kelm::String CaseChannelModel::displayText(const kelm::ModelIndex& index, int) const
{
    const int row = index.row();
    if (!isRow(row))
        return kelm::String();
    if (index.column() == 0) {
        const kelm::GuardedPtr<Channel> channel = inputChannel(row);
        return channel ? channel->name() : kelm::String();
    }
    if (index.column() == 1)
        return kelm::doubleToString(value(row));
    return kelm::String();
}

void CaseChannelModel::onSetupNodeEvent(const SetupNodeEvent&)
{
    recount();
    emitReset();
}
