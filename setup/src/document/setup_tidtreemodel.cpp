/*
 * Maps tree positions to setup groups: an index carries a row and the node of the group that holds
 * it. Going down, childGroupAt finds the item, measures its depth and takes the type id from
 * m_levels; going up, parent and indexOf follow the owning items towards m_root. Nodes are cached
 * in m_nodes, so the indexes made on one group share a node. The tree is empty until setRoot
 * supplies both the root and the levels.
 */
#include "document/setup_tidtreemodel.h"

#include "document/setup_node.h"

#include "storage_ids.h"

#include <utility>

// ---- TidTreeModelPrivate ----

TidTreeModelPrivate::TidTreeModelPrivate(kelm::RCPtr<SetupGroup> group) : m_group(std::move(group)) {}

TidTreeModelPrivate::~TidTreeModelPrivate() = default;

bool TidTreeModelPrivate::isEquivalent(const kelm::ModelPrivate& other) const noexcept
{
    if (&other == this)
        return true;
    // The cast gives null for a node of another class, which then counts as different, while nodes
    // that two tree models made for the same group count as equal.
    const auto* node = dynamic_cast<const TidTreeModelPrivate*>(&other);
    return node != nullptr && node->m_group.get() == m_group.get();
}

// ---- TidTreeModel ----

TidTreeModel::TidTreeModel() = default;

TidTreeModel::~TidTreeModel()
{
    if (m_root)
        m_root->removeListener(this);
}

void TidTreeModel::setRoot(kelm::RCPtr<SetupGroup> root, std::vector<std::uint16_t> levels)
{
    if (m_root)
        m_root->removeListener(this);
    m_root = std::move(root);
    m_levels = std::move(levels);
    if (m_root)
        m_root->addListener(this);
}

TidTreeModelPrivate* TidTreeModel::nodeFor(const kelm::RCPtr<SetupGroup>& group) const
{
    // The search result doubles as the insertion hint. The node holds a reference to its group, so
    // the address used as key cannot pass to another group while the entry exists.
    const auto found = m_nodes.lower_bound(group.get());
    if (found != m_nodes.end() && found->first == group.get())
        return found->second.get();
    return m_nodes.emplace_hint(found, group.get(), kelm::makeRC<TidTreeModelPrivate>(group))->second.get();
}

const TidTreeModelPrivate* TidTreeModel::nodeOf(const kelm::ModelIndex& index)
{
    return dynamic_cast<const TidTreeModelPrivate*>(index.node());
}

std::size_t TidTreeModel::depthOf(const SetupGroup& group) const
{
    std::size_t depth = 0;
    kelm::RCPtr<SetupGroup> current(const_cast<SetupGroup*>(&group));
    // The root group gives 0 and the group under a top row gives 1. With two levels, depths 0 and
    // 1 pick m_levels[0] and m_levels[1], and depth 2 has no child groups. If the owners end
    // before the root, the result is the steps counted so far.
    while (current && current.get() != m_root.get()) {
        const kelm::RCPtr<SetupItem> owner = current->parentItem();
        if (!owner)
            break;
        current = owner->parentGroup();
        ++depth;
    }
    return depth;
}

kelm::RCPtr<SetupItem> TidTreeModel::itemAt(const kelm::ModelIndex& index) const
{
    const TidTreeModelPrivate* node = nodeOf(index);
    if (node == nullptr || !node->group() || index.row() < 0)
        return {};
    kelm::RCPtr<SetupItem> item = node->group()->itemAt(index.row());
    return item && item->isAttached() ? item : kelm::RCPtr<SetupItem>();
}

kelm::RCPtr<SetupGroup> TidTreeModel::childGroupAt(const kelm::ModelIndex& parent) const
{
    const TidTreeModelPrivate* node = nodeOf(parent);
    if (node == nullptr)
        return {};
    const kelm::RCPtr<SetupItem> item = itemAt(parent);
    const std::size_t depth = depthOf(*node->group());
    if (!item || depth >= m_levels.size())
        return {};
    // Passing true has a missing group made, so even a const query such as rowCount can add a
    // child group to the setup.
    return item->childGroup(m_levels[depth], true);
}

kelm::ModelIndex TidTreeModel::indexOf(const SetupItem& item, int column) const
{
    if (!m_root || !item.isAttached())
        return kelm::ModelIndex::invalid();
    const kelm::RCPtr<SetupGroup> group = item.parentGroup();
    kelm::RCPtr<SetupGroup> current = group;
    // Climbs to the root to prove that the item belongs to this tree; for an item elsewhere in the
    // setup current ends up null and the result is the invalid index.
    while (current && current.get() != m_root.get()) {
        const kelm::RCPtr<SetupItem> owner = current->parentItem();
        current = owner ? owner->parentGroup() : kelm::RCPtr<SetupGroup>();
    }
    const std::int32_t row = item.indexInGroup();
    if (!current || row < 0)
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(row, column, nodeFor(group));
}

kelm::String TidTreeModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::DisplayText)
        return {};
    const kelm::RCPtr<SetupItem> item = itemAt(index);
    return item ? item->getString(VID_NAME) : kelm::String();
}

int TidTreeModel::rowCount(const kelm::ModelIndex& parent) const
{
    if (parent.isInvalid())
        return m_root ? m_root->size() : 0;
    const kelm::RCPtr<SetupGroup> children = childGroupAt(parent);
    return children ? children->size() : 0;
}

int TidTreeModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return 1;
}

bool TidTreeModel::hasChildren(const kelm::ModelIndex& index) const
{
    return rowCount(index) != 0;
}

bool TidTreeModel::mayHaveChildren(const kelm::ModelIndex& index) const
{
    if (index.isInvalid())
        return true;
    const TidTreeModelPrivate* node = nodeOf(index);
    // Looks only at the depth, while hasChildren goes through rowCount and may make the child
    // group. An item above the last level can therefore be expandable and still have no rows.
    return node != nullptr && depthOf(*node->group()) < m_levels.size();
}

kelm::ModelIndex TidTreeModel::index(int row, int column, const kelm::ModelIndex& parent) const
{
    if (parent.isInvalid()) {
        if (!m_root)
            return kelm::ModelIndex::invalid();
        return kelm::ModelIndex(row, column, nodeFor(m_root));
    }
    const kelm::RCPtr<SetupGroup> children = childGroupAt(parent);
    if (!children)
        return kelm::ModelIndex::invalid();
    return kelm::ModelIndex(row, column, nodeFor(children));
}

kelm::ModelIndex TidTreeModel::parent(const kelm::ModelIndex& index) const
{
    const TidTreeModelPrivate* node = nodeOf(index);
    // Top rows sit in the root group; their parent is the invalid index, which index and rowCount
    // take to mean the root.
    if (node == nullptr || node->group().get() == m_root.get())
        return kelm::ModelIndex::invalid();
    const kelm::RCPtr<SetupItem> owner = node->group()->parentItem();
    if (!owner)
        return kelm::ModelIndex::invalid();
    return indexOf(*owner, kelm::ModelIndex::AllColumns);
}

bool TidTreeModel::isInitiallyExpanded(const kelm::ModelIndex& /*index*/) const
{
    return true;
}

bool TidTreeModel::isValidIndex(const kelm::ModelIndex& index) const
{
    return itemAt(index) != nullptr;
}

void TidTreeModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    const std::uint32_t flags = event.flags();
    // Structural flags are tested first, so an event that also carries a value change ends in the
    // reset alone.
    if ((flags & (NODE_INSERTED | NODE_REMOVED | NODE_MOVED)) != 0) {
        notifyReset();
        return;
    }
    if ((flags & NODE_VALUE_CHANGED) == 0)
        return;
    const kelm::RCPtr<SetupItem> item = event.item();
    emitChanged(kelm::ModelSelection(item ? indexOf(*item, kelm::ModelIndex::AllColumns) : kelm::ModelIndex::invalid()));
}
