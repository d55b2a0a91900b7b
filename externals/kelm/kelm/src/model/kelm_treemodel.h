// The tree model: counted nodes that each carry a row value, under an invisible root, with
// the columns described by traits as in the list models. An index carries its row's own
// node, so a held index keeps that node alive even after it left the tree.
#pragma once

#include "base/kelm_narrowcast.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_model.h"
#include "model/kelm_modeladdtraits.h"
#include "model/kelm_modelindex.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kelm {

// One node: its value, a plain pointer to its parent, its children, counted, in the order
// they were inserted, and whether it is expanded. The structural operations here send no
// notifications: they build subtrees before insertion, and bulk changes that end with the
// model's notifyReset, a structure change, since rows that moved or went under a tree
// proxy's expanded nodes must be placed again, not only counted.
template <class V>
class TTreeModelValueNode : public ModelPrivate
{
public:
    using Ptr = RCPtr<TTreeModelValueNode>;

    explicit TTreeModelValueNode(V value = V()) : m_value(std::move(value)) {}
    TTreeModelValueNode(const TTreeModelValueNode&) = delete;
    TTreeModelValueNode& operator=(const TTreeModelValueNode&) = delete;
    // Children that indexes keep alive lose their parent, which is gone.
    ~TTreeModelValueNode() override
    {
        for (const Ptr& child : m_children)
            child->m_parent = nullptr;
    }

    const V& value() const { return m_value; }
    V& value() { return m_value; }

    // The expansion the tree remembers for the node, so that it follows the node wherever
    // the node moves.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

    // Null for a root and for a node outside any tree.
    TTreeModelValueNode* parent() const { return m_parent; }
    const std::vector<Ptr>& children() const { return m_children; }
    int childCount() const { return narrow_cast<int>(m_children.size()); }
    // Null outside 0 .. childCount() - 1.
    TTreeModelValueNode* child(int position) const
    {
        if (position < 0 || static_cast<std::size_t>(position) >= m_children.size())
            return nullptr;
        return m_children[static_cast<std::size_t>(position)].get();
    }
    // The position of child among the children; -1 when it is none of them.
    int rowOf(const TTreeModelValueNode* child) const
    {
        const auto found = std::find_if(m_children.begin(), m_children.end(),
                                        [child](const Ptr& candidate) { return candidate.get() == child; });
        return found == m_children.end() ? -1 : narrow_cast<int>(found - m_children.begin());
    }
    // The position under the parent; -1 without one.
    int row() const { return m_parent != nullptr ? m_parent->rowOf(this) : -1; }

    // Inserts child at position, clamped to 0 .. childCount(), and answers it. Refuses (null)
    // an empty pointer, a node that already has a parent, and this node or one of its
    // ancestors, which would close a loop.
    TTreeModelValueNode* insertChild(int position, Ptr child)
    {
        if (!child || child->m_parent != nullptr || isSelfOrAncestor(child.get()))
            return nullptr;
        position = std::clamp(position, 0, childCount());
        child->m_parent = this;
        TTreeModelValueNode* const inserted = child.get();
        m_children.insert(m_children.begin() + position, std::move(child));
        return inserted;
    }

    // Takes the child at position out of the tree; empty outside the children.
    Ptr takeChild(int position)
    {
        if (child(position) == nullptr)
            return Ptr();
        Ptr taken = std::move(m_children[static_cast<std::size_t>(position)]);
        m_children.erase(m_children.begin() + position);
        taken->m_parent = nullptr;
        return taken;
    }

    // A stable reorder of the children by their values.
    template <class Less>
    void sortChildren(Less less)
    {
        std::stable_sort(m_children.begin(), m_children.end(),
                         [&less](const Ptr& a, const Ptr& b) { return less(a->m_value, b->m_value); });
    }

private:
    bool isSelfOrAncestor(const TTreeModelValueNode* node) const
    {
        for (const TTreeModelValueNode* at = this; at != nullptr; at = at->m_parent) {
            if (at == node)
                return true;
        }
        return false;
    }

    V m_value;
    TTreeModelValueNode* m_parent = nullptr;
    std::vector<Ptr> m_children;
    bool m_expanded = false;
};

// The tree storage under the column layer: rows are nodes, the root is the invisible node
// whose children are the top-level rows. Nodes compare by identity.
template <class V>
class TTreeModelBase : public Model
{
public:
    using Row = V;
    using Node = TTreeModelValueNode<V>;
    using NodePtr = RCPtr<Node>;

    TTreeModelBase() : m_root(makeRC<Node>()) {}
    TTreeModelBase(const TTreeModelBase&) = delete;
    TTreeModelBase& operator=(const TTreeModelBase&) = delete;
    ~TTreeModelBase() override = default;

    Node& root() const { return *m_root; }

    // The node of an index of this tree; null for the invalid index, for indexes without a
    // node and for nodes no longer in this tree.
    Node* nodeOf(const ModelIndex& index) const
    {
        auto* const node = dynamic_cast<Node*>(index.node());
        return node != nullptr && node != m_root.get() && holds(node) ? node : nullptr;
    }

    // The index of a node in column; the invalid index for the root and for nodes outside this
    // tree.
    ModelIndex indexOf(Node* node, int column = 0) const
    {
        if (node == nullptr || node == m_root.get() || !holds(node))
            return ModelIndex::invalid();
        return ModelIndex(node->row(), column, node);
    }

    using Model::rowCount;

    int rowCount(const ModelIndex& parent) const override
    {
        const Node* const node = parentNodeOf(parent);
        return node != nullptr ? node->childCount() : 0;
    }

    bool hasChildren(const ModelIndex& index) const override { return rowCount(index) > 0; }

    // Row -1 names a whole column, as in every model; other rows out of range give the
    // invalid index.
    ModelIndex index(int row, int column, const ModelIndex& parent) const override
    {
        if (row == -1)
            return ModelIndex(row, column);
        const Node* const node = parentNodeOf(parent);
        Node* const child = node != nullptr ? node->child(row) : nullptr;
        return child != nullptr ? ModelIndex(row, column, child) : ModelIndex::invalid();
    }

    // The parent's index in the column of index; the invalid index at the top level.
    ModelIndex parent(const ModelIndex& index) const override
    {
        const Node* const node = nodeOf(index);
        return node != nullptr ? indexOf(node->parent(), index.column()) : ModelIndex::invalid();
    }

    bool isValidIndex(const ModelIndex& index) const override
    {
        return nodeOf(index) != nullptr && Model::isValidIndex(index);
    }

    // Kept on the node: true for the root, false for indexes without a node of this tree.
    bool isExpanded(const ModelIndex& index) const override
    {
        if (index.isInvalid())
            return true;
        const Node* const node = nodeOf(index);
        return node != nullptr && node->isExpanded();
    }

    void setExpanded(const ModelIndex& index, bool expanded) override
    {
        if (Node* const node = nodeOf(index))
            node->setExpanded(expanded);
    }

    // The row access of the column layer.
    bool hasRow(const ModelIndex& index) const { return nodeOf(index) != nullptr; }
    const V& rowOf(const ModelIndex& index) const { return nodeOf(index)->value(); }
    V& rowOf(const ModelIndex& index) { return nodeOf(index)->value(); }

    // Inserts child under parent (null: the root) at position, clamped to the children, and
    // announces it: rowsInserted(parent, position, position), then for every node of the new
    // subtree that has children, parents first, rowsInserted(node, 0, children - 1). Null,
    // and nothing announced, when the parent is not in this tree or Node::insertChild refuses.
    Node* insertChild(Node* parent, int position, NodePtr child)
    {
        Node& under = parent != nullptr ? *parent : *m_root;
        if (!holds(&under))
            return nullptr;
        Node* const inserted = under.insertChild(position, std::move(child));
        if (inserted == nullptr)
            return nullptr;
        // A listener may drop the model, and the tree with it.
        const NodePtr keep(inserted);
        const GuardedPtr<const TTreeModelBase> self(this);
        const int row = under.rowOf(inserted);
        this->rowsInserted.emit(indexOf(&under), row, row);
        if (self)
            announceChildren(*inserted, self);
        return inserted;
    }

    Node* appendChild(Node* parent, NodePtr child)
    {
        Node& under = parent != nullptr ? *parent : *m_root;
        return insertChild(&under, under.childCount(), std::move(child));
    }

    Node* appendChild(Node* parent, V value) { return appendChild(parent, makeRC<Node>(std::move(value))); }

    // Takes the child at position out and announces rowsRemoved(parent, position, position).
    // False when the parent is not in this tree or has no such child.
    bool removeChild(Node* parent, int position)
    {
        Node& under = parent != nullptr ? *parent : *m_root;
        if (!holds(&under))
            return false;
        // Kept until the listeners have heard of it.
        const NodePtr taken = under.takeChild(position);
        if (!taken)
            return false;
        this->rowsRemoved.emit(indexOf(&under), position, position);
        return true;
    }

    // A stable reorder of parent's children (null: the root) by their values, announced as a
    // structure change (structureAboutToChange, then structureChanged and a reset): rows
    // moved, so whoever keeps something by row places it again.
    template <class Less>
    void reorderChildren(Node* parent, Less less)
    {
        Node& under = parent != nullptr ? *parent : *m_root;
        if (!holds(&under))
            return;
        // A listener may drop the model, or take the parent out of the tree.
        const NodePtr keep(&under);
        const GuardedPtr<const TTreeModelBase> self(this);
        this->structureAboutToChange.emit();
        if (!self || !holds(&under))
            return;
        under.sortChildren(less);
        this->notifyReset();
    }

    // The first node below under (null: the root) whose value matches, searching a node's
    // children before their subtrees; null when none does.
    template <class Matches>
    Node* findNode(Matches matches, const Node* under = nullptr) const
    {
        return findBelow(under != nullptr ? *under : *m_root, matches);
    }

    // Calls visit(Node&) for every node below node, in the order of findNode.
    template <class Visit>
    static void forEachDescendant(Node& node, Visit visit)
    {
        visitBelow(node, visit);
    }

protected:
    // There is no new-row rule in a tree.
    bool appendTemplateRow(const ModelIndex& /*index*/) { return false; }

private:
    // The root for the invalid index, the node of an index of this tree, else null.
    Node* parentNodeOf(const ModelIndex& parent) const
    {
        return parent.isInvalid() ? m_root.get() : nodeOf(parent);
    }

    bool holds(const Node* node) const
    {
        while (node != nullptr && node != m_root.get())
            node = node->parent();
        return node != nullptr;
    }

    // Called while self lives. The children are held while they are announced: a listener
    // may change the tree, or drop the model.
    void announceChildren(Node& node, const GuardedPtr<const TTreeModelBase>& self)
    {
        if (!holds(&node))
            return;
        const std::vector<NodePtr> children = node.children();
        if (children.empty())
            return;
        this->rowsInserted.emit(indexOf(&node), 0, narrow_cast<int>(children.size() - 1));
        for (const NodePtr& child : children) {
            if (!self)
                return;
            announceChildren(*child, self);
        }
    }

    template <class Matches>
    static Node* findBelow(const Node& node, Matches& matches)
    {
        for (const NodePtr& child : node.children()) {
            if (matches(std::as_const(*child).value()))
                return child.get();
        }
        for (const NodePtr& child : node.children()) {
            if (Node* const found = findBelow(*child, matches))
                return found;
        }
        return nullptr;
    }

    template <class Visit>
    static void visitBelow(Node& node, Visit& visit)
    {
        for (const NodePtr& child : node.children())
            visit(*child);
        for (const NodePtr& child : node.children())
            visitBelow(*child, visit);
    }

    NodePtr m_root;
};

// A tree model over nodes of V with the columns of Traits (a ModelTraits<V>).
template <class V, class Traits>
class TTreeModel : public ModelAddTraits<TTreeModelBase<V>, Traits>
{
public:
    using ModelAddTraits<TTreeModelBase<V>, Traits>::ModelAddTraits;
    TTreeModel() = default;
};

} // namespace kelm
