/*
 * Turns one group into list rows by checking a row number against the group's size before each
 * lookup. Appending and erasing change only the group and signal no view themselves; the reset
 * comes from onSetupNodeEvent, which runs when the group reports an event. After setGroup no such
 * event is raised here, so its caller has to do the reset.
 */
#include "document/setup_tidmodel.h"

#include "document/setup_node.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include <utility>

TidModel::TidModel() = default;

TidModel::TidModel(kelm::RCPtr<SetupGroup> group)
{
    setGroup(std::move(group));
}

TidModel::~TidModel()
{
    if (m_group)
        m_group->removeListener(this);
}

void TidModel::setGroup(kelm::RCPtr<SetupGroup> group)
{
    if (m_group)
        m_group->removeListener(this);
    // The old group must be unregistered before this line, since afterwards the model no longer
    // has a pointer to it.
    m_group = std::move(group);
    if (m_group)
        m_group->addListener(this);
}

kelm::RCPtr<SetupItem> TidModel::itemAtRow(int row) const
{
    if (!m_group || row < 0 || row >= m_group->size())
        return {};
    return m_group->itemAt(row);
}

bool TidModel::isValidRow(int row) const
{
    return m_group && row >= 0 && row < m_group->size();
}

kelm::RCPtr<SetupItem> TidModel::appendItem()
{
    if (!m_group)
        throw kelm::InternalException(kelm::String(L"TidModel::appendItem group not set"));
    return m_group->insertAt(-1);
}

void TidModel::eraseRow(int row)
{
    if (!m_group)
        throw kelm::InternalException(kelm::String(L"TidModel::eraseRow group not set"));
    m_group->removeAt(row);
}

int TidModel::rowOf(const SetupItem* item) const
{
    if (!m_group || !item)
        return -1;
    const int rows = m_group->size();
    for (int row = 0; row < rows; ++row) {
        if (m_group->itemAt(row).get() == item)
            return row;
    }
    return -1;
}

kelm::String TidModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::DisplayText)
        return {};
    const kelm::RCPtr<SetupItem> item = itemAtRow(index.row());
    return item ? item->getString(VID_NAME) : kelm::String();
}

int TidModel::rowCount(const kelm::ModelIndex& parent) const
{
    // Rows have no children: a valid parent gives 0, and only the invalid parent gives the group's
    // size.
    return !parent.isValid() && m_group ? m_group->size() : 0;
}

int TidModel::columnCount(const kelm::ModelIndex& parent) const
{
    static_cast<void>(parent);
    return 1;
}

void TidModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    static_cast<void>(event);
    emitReset();
}
