// TidTreeModel: a part of the setup as a tree of fixed depth. The top rows are the items of
// one group (the root); an item on level d has as its rows the items of its own child group
// of the type id given for level d, made when first asked for. The model keeps no copy of
// the rows: every answer is read from the groups, and setup events become model signals
// (inserts, removals and moves a reset, a value change the changed row). GUI thread only.
#pragma once

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <cstdint>
#include <map>
#include <vector>

class SetupGroup;
class SetupItem;

// The node of every index on the items of one group: it keeps the group alive.
class TidTreeModelPrivate final : public kelm::ModelPrivate
{
public:
    explicit TidTreeModelPrivate(kelm::RCPtr<SetupGroup> group);
    ~TidTreeModelPrivate() override;

    const kelm::RCPtr<SetupGroup>& group() const noexcept { return m_group; }
    // The same node, or a node of the same group.
    bool isEquivalent(const kelm::ModelPrivate& other) const noexcept override;

private:
    kelm::RCPtr<SetupGroup> m_group;
};

class TidTreeModel : public kelm::Model, public SetupNodeListener
{
public:
    // No root and no levels: no rows until setRoot.
    TidTreeModel();
    // Stops listening to the root, then lets go of the groups it reached.
    ~TidTreeModel() override;
    TidTreeModel(const TidTreeModel&) = delete;
    TidTreeModel& operator=(const TidTreeModel&) = delete;

    // Moves the listener to the new root and keeps the levels (entry d: the type id of the
    // child group under an item of level d). Emits nothing.
    void setRoot(kelm::RCPtr<SetupGroup> root, std::vector<std::uint16_t> levels);
    const kelm::RCPtr<SetupGroup>& root() const noexcept { return m_root; }
    const std::vector<std::uint16_t>& levels() const noexcept { return m_levels; }

    // The attached item of the index's row in its group; null otherwise (also for the root).
    kelm::RCPtr<SetupItem> itemAt(const kelm::ModelIndex& index) const;
    // The index of an item of the tree in the column; the invalid index for any other item.
    kelm::ModelIndex indexOf(const SetupItem& item, int column) const;

    // ---- kelm::Model ----
    // The display role shows the item's VID_NAME.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    using Model::rowCount;
    // Asking for the rows of an item on a level above the last makes its child group.
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    bool hasChildren(const kelm::ModelIndex& index) const override;
    // Whether a tree view may descend into the node: the root always, an item on a level
    // above the last.
    bool mayHaveChildren(const kelm::ModelIndex& index) const;
    bool canExpand(const kelm::ModelIndex& index) const override { return mayHaveChildren(index); }
    // The row is not compared with the group's size.
    kelm::ModelIndex index(int row, int column, const kelm::ModelIndex& parent) const override;
    // The owning item's index over the whole row.
    kelm::ModelIndex parent(const kelm::ModelIndex& index) const override;
    // Every node opens when a view first shows it.
    bool isInitiallyExpanded(const kelm::ModelIndex& index) const;
    bool isExpanded(const kelm::ModelIndex& index) const override { return isInitiallyExpanded(index); }
    bool isValidIndex(const kelm::ModelIndex& index) const override;

    // ---- SetupNodeListener ----
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    // The node of the group, made and kept on first use.
    TidTreeModelPrivate* nodeFor(const kelm::RCPtr<SetupGroup>& group) const;
    static const TidTreeModelPrivate* nodeOf(const kelm::ModelIndex& index);
    // Steps from the group up to the root, walked each time.
    std::size_t depthOf(const SetupGroup& group) const;
    // The child group shown under the item at the index; null on the last level or for an
    // index without a live item.
    kelm::RCPtr<SetupGroup> childGroupAt(const kelm::ModelIndex& parent) const;

    kelm::RCPtr<SetupGroup> m_root;
    std::vector<std::uint16_t> m_levels;
    mutable std::map<const SetupGroup*, kelm::RCPtr<TidTreeModelPrivate>> m_nodes;
};
