// ModelProxyTree: a tree-shaped source shown as a flat list of lines, one per visible node in
// pre-order, for the tree grids. The proxy keeps a record for every node expanded at least once,
// so collapsing a node and expanding it again shows its sub-tree as it was, and re-reads the
// source's stored expansion whenever it is rebuilt: when attached, after a structure change
// and after a reset. Records name their node by row; when the
// source's rows move (a structure change, or a reset after which a record no longer names
// its node) each record follows its node, where the source's indexes carry nodes.
#pragma once

#include "model/kelm_modelproxy.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelm {

class ModelProxyTree : public ModelProxy
{
public:
    ModelProxyTree() = default;
    ModelProxyTree(const ModelProxyTree&) = delete;
    ~ModelProxyTree() override = default;

    // Each of these reports whether it changed something; a change ends with a reset.
    bool expand(const ModelIndex& index);
    bool collapse(const ModelIndex& index);
    // By hasChildren rather than canExpand.
    void toggle(const ModelIndex& index);
    // expand or collapse.
    void setExpanded(const ModelIndex& index, bool expanded) override;
    // true: every expandable node, top down; false: every expanded line, bottom up.
    void expandAll(bool expanded);
    // Expands the ancestors of a node of the root model, not the node itself.
    void reveal(const ModelIndex& rootIndex);
    // The source ancestors of the line's node that count as indentation (without NoIndent).
    int indentLevel(const ModelIndex& index) const;
    // Every source ancestor of the line's node, NoIndent or not; 0 for a top-level line.
    int depth(const ModelIndex& index) const;

    // Flat: every source node is one line in pre-order whatever its expansion (for searching
    // a whole tree as a list). Expanding and collapsing do nothing meanwhile, and the
    // expansion records stay as they were: switching back shows the tree as it was shown.
    // A switch ends with a reset.
    void setFlat(bool flat);
    bool isFlat() const noexcept { return m_flat; }

    using Model::rowCount;
    int rowCount(const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    bool isRowExpanded(const ModelIndex& index) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    bool dropRows(int action, const ModelIndex& target, ModelSelection rows, ModelSelection* newSelection) override;
    void emitSignal(Model* newSource) override;
    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceStructureChanged() override;
    void onSourceChanged(const ModelSelection& selection, const Model* source) override;

private:
    // One node expanded at least once (or the root, whose children always show).
    struct Node
    {
        ModelIndex sourceIndex;
        int visibleCount = 0;   // lines below the node while expanded
        unsigned depth = 0;
        bool expanded = false;
        std::vector<std::unique_ptr<Node>> children;   // by the child's source row

        int row() const { return sourceIndex.row(); }
        Node* child(int row) const;
        Node& insertChild(std::unique_ptr<Node> node);
        // Row plus the lines of the expanded child records above it.
        int offsetOf(int row) const;
    };

    struct Location
    {
        Node* node = nullptr;
        int row = -1;
    };

    std::optional<Location> locate(int line) const;
    void recount();
    int count(Model& source, Node& node);
    // Moves each record below record to the present row of its source node, with its own
    // records; drops those whose node the source no longer has there, and every record of a
    // source whose indexes carry no node.
    void rekey(Model& source, Node& record);
    // Every record below record names the node at its row (a node-less record: a row that
    // exists). A source that moved rows and told only a reset leaves records that do not.
    bool recordsHold(Model& source, const Node& record) const;
    // The records below record that no line shows (under a node the source stores collapsed,
    // or below one while hidden) take the source's stored expansion as they are: nothing
    // to announce, and expanding their ancestor then shows what the source stores.
    void adoptHiddenExpansion(const Model& source, Node& record, bool hidden);
    // Keeps the records that follow their nodes, then reads the source's expansion again: the
    // lines shown follow it through expand and collapse, the hidden records take it as is.
    void rebuild();
    void syncExpansion(const ModelIndex& sourceIndex);
    // The record of a source node, following the records of its ancestors; null when one is
    // missing.
    Node* recordOf(const ModelIndex& sourceIndex) const;
    std::vector<ModelIndex> ancestorsOf(const ModelIndex& sourceIndex) const;
    // The line of the first child of a node's record; none when the node's children do not show.
    std::optional<int> childBase(const ModelIndex& sourceParent, const Node& node) const;
    // The records changed: the cached line no longer holds.
    void forgetLocation() const { m_cacheLine = -1; }
    void announceExpansion(Model& live, const ModelIndex& told, bool expanded);

    // Flat mode: the lines again from the source, and a reset.
    void flatChanged();
    void buildFlatLines();
    // The line of a source node in flat mode, or -1.
    int flatLineOf(const ModelIndex& sourceIndex) const;

    Node m_root;
    bool m_flat = false;
    // In flat mode: each line's source node (column 0) and the lines of its sub-tree, itself
    // included, which lets a source index find its line by skipping earlier siblings.
    std::vector<ModelIndex> m_flatNodes;
    std::vector<int> m_flatSpans;
    mutable int m_cacheLine = -1;
    mutable Location m_cacheLocation;
    bool m_busy = false;
};

} // namespace kelm
