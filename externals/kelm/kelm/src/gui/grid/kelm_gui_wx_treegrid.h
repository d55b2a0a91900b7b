// The model-bound grid that shows a tree: an embedded tree proxy flattens the model's shown
// rows, the first column is indented by depth and carries the native expander, and presses,
// double clicks and Left/Right in a one-column grid expand and collapse rows.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_treegeometry.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelproxy.h"
#include "model/kelm_modelproxytree.h"

namespace kelm::gui::wx {

class AbstractTreeGrid : public AbstractModelGrid
{
public:
    static constexpr int IndentDip = 10;
    static constexpr int ExpanderGapDip = 3;
    static constexpr int ContentGapDip = 3;

    AbstractTreeGrid(wxWindow* parent, int style);
    ~AbstractTreeGrid() override;

    // ---- virtual operations added, in slot order
    virtual void setRootExpanded(const ModelIndex& rootIndex, bool expand);
    virtual bool isExpanded(const ModelIndex& index);
    virtual bool isRootExpanded(const ModelIndex& rootIndex);
    virtual int depth(const ModelIndex& index);
    virtual void drawExpanderBackground(GridCellRenderInfo& info, const wxRect& rect);
    virtual void drawExpander(GridCellRenderInfo& info, const wxRect& rect, bool expanded);
    virtual void emitExpandedChanged(const ModelIndex& treeIndex, bool expanded);

    // ---- overrides
    void setModel(Model* model) override;
    void setAllExpanded(bool expand) override;
    void expandByKey(const ModelIndex& index, bool expand) override;
    void ensureRootIndexVisible(const ModelIndex& index) override;
    void ensureSelectionVisible(const ModelSelection& selection) override;
    void adjustDropIndicatorRect(wxRect& rect, const wxRect& cellRect, const ModelIndex& index) override;
    Model* model() override;
    ModelIndex mapToRoot(const ModelIndex& index) override;
    wxRect cellRect(int row, int column) override;
    void drawCell(GridCellRenderInfo& info) override;
    void onCellMouseDown(GridCellEvent& event) override;
    void onCellDoubleClick(GridCellEvent& event) override;

    // ---- non-virtual operations
    // outer gets the tree proxy as its source and the grid binds it; null binds the proxy.
    void setViewModel(ModelProxy* outer);
    void rebindTree();
    void toggleExpanded(const ModelIndex& treeIndex);
    void setExpanded(const ModelIndex& treeIndex, bool expand);
    // Scrolls the last child into view, then the row itself, so the row never leaves the top.
    void showExpandedChildren(const ModelIndex& treeIndex);
    void updateTreeMetrics();
    void drawTreeDecorations(GridCellRenderInfo& info);
    // The expander's place in a first-column cell of depth 0.
    wxRect expanderRect(const wxRect& rect) const;

    ModelProxyTree& tree() noexcept { return m_tree; }
    Model* viewModel() const;
    const TreeCellMetrics& treeMetrics() const noexcept { return m_metrics; }
    // The geometry of the first-column cell of a view row.
    TreeCellGeometry cellGeometry(int row);

    // (index in view terms, expanded)
    Signal<const ModelIndex&, bool> expandedChanged;

private:
    ModelIndex toTree(const ModelIndex& viewIndex) const;
    ModelIndex fromTree(const ModelIndex& treeIndex) const;

    ModelProxyTree m_tree;
    GuardedPtr<ModelProxy> m_outer;
    TreeCellMetrics m_metrics;
};

class TreeGrid : public AbstractTreeGrid
{
public:
    explicit TreeGrid(wxWindow* parent, int style = wxVSCROLL | wxHSCROLL);
};

// The tree grid whose column axis sizes its columns to their content.
class TreeGridAuto : public AbstractTreeGrid
{
public:
    explicit TreeGridAuto(wxWindow* parent, int style = wxVSCROLL | wxHSCROLL);
};

} // namespace kelm::gui::wx
