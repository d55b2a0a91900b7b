/*
 * Shows a hierarchical model as a grid with indented, expandable lines in column 0. The source
 * model feeds the tree proxy, which may feed an outer proxy, and the grid shows the last of these.
 * Expansion works on tree indexes while the grid speaks in view indexes, so toTree and fromTree
 * convert at the border. Drawing and hit testing share one geometry, computed from the cell, its
 * depth and the metrics. Calls that can run listeners are mostly followed by a check that the grid
 * still exists.
 */
#include "gui/grid/kelm_gui_wx_treegrid.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/edits/kelm_gui_wx_themedviews.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/renderer.h>

#include <memory>

namespace kelm::gui::wx {

AbstractTreeGrid::AbstractTreeGrid(wxWindow* parent, int style) : AbstractModelGrid(parent, style)
{
    setRowHeightFollowsFont();
    updateTreeMetrics();
    rebindTree();
}

AbstractTreeGrid::~AbstractTreeGrid()
{
    // The grid lets go of the proxy before the proxy goes.
    expandedChanged.disconnectAll();
    // Qualified, since this class's own setModel would only swap the tree's source and leave the
    // grid bound to the proxy.
    AbstractModelGrid::setModel(nullptr);
}

Model* AbstractTreeGrid::viewModel() const
{
    // The outer proxy counts only while m_outer still yields one; otherwise the tree itself is the
    // view.
    if (ModelProxy* outer = m_outer.get())
        return outer;
    return const_cast<ModelProxyTree*>(&m_tree);
}

ModelIndex AbstractTreeGrid::toTree(const ModelIndex& viewIndex) const
{
    Model* const view = viewModel();
    // Without an outer proxy, view and tree indexes are the same and need no mapping.
    if (view == &m_tree || viewIndex.isInvalid())
        return viewIndex;
    return view->mapToModel(viewIndex, &m_tree);
}

ModelIndex AbstractTreeGrid::fromTree(const ModelIndex& treeIndex) const
{
    Model* const view = viewModel();
    if (view == &m_tree || treeIndex.isInvalid())
        return treeIndex;
    return view->mapFromModel(&m_tree, treeIndex);
}

// ---------------------------------------------------------------------------------------------
// Binding

void AbstractTreeGrid::setModel(Model* model)
{
    // The view model stays the tree, so the model grid would keep an editor of the old rows open.
    const GuardedPtr<AbstractTreeGrid> self(this);
    // Committed while the old source is still in place, so the value is written to the row it was
    // typed for.
    static_cast<ModelEditorHost*>(this)->closeEditor(CloseEditorAction::Commit);
    if (!self)
        return;
    m_tree.setSourceModel(model);
    rebindTree();
}

void AbstractTreeGrid::setViewModel(ModelProxy* outer)
{
    m_outer = outer;
    // The outer proxy reads from the tree, not from the source, so it sees only the lines the tree
    // has. Null makes the tree the view again.
    if (outer != nullptr)
        outer->setSourceModel(&m_tree);
    rebindTree();
}

void AbstractTreeGrid::rebindTree()
{
    const GuardedPtr<AbstractTreeGrid> self(this);
    AbstractModelGrid::setModel(viewModel());
    // The view model may be the same object as before although the source beneath it is new; the
    // reset has the tree's listeners read its rows again.
    if (self)
        m_tree.emitReset();
}

Model* AbstractTreeGrid::model()
{
    return viewModel();
}

ModelIndex AbstractTreeGrid::mapToRoot(const ModelIndex& index)
{
    return viewModel()->mapToRoot(index);
}

// ---------------------------------------------------------------------------------------------
// Expansion

void AbstractTreeGrid::setRootExpanded(const ModelIndex& rootIndex, bool expand)
{
    // Revealed before the mapping, because a row under a collapsed parent has no line in the tree
    // to map to.
    m_tree.reveal(rootIndex);
    setExpanded(m_tree.mapFromRoot(rootIndex), expand);
}

bool AbstractTreeGrid::isExpanded(const ModelIndex& index)
{
    return m_tree.isRowExpanded(toTree(index));
}

bool AbstractTreeGrid::isRootExpanded(const ModelIndex& rootIndex)
{
    return m_tree.isRowExpanded(m_tree.mapFromRoot(rootIndex));
}

int AbstractTreeGrid::depth(const ModelIndex& index)
{
    return m_tree.depth(toTree(index));
}

void AbstractTreeGrid::emitExpandedChanged(const ModelIndex& treeIndex, bool expanded)
{
    expandedChanged.emit(fromTree(treeIndex), expanded);
}

void AbstractTreeGrid::setAllExpanded(bool expand)
{
    Model* const source = m_tree.sourceModel(ModelIndex::invalid());
    if (source == nullptr)
        return;
    const int rows = source->rowCount(ModelIndex::invalid());
    for (int row = 0; row < rows; ++row) {
        const ModelIndex line = m_tree.mapFromSource(source->index(row, 0, ModelIndex::invalid()));
        if (expand)
            m_tree.expand(line);
        else
            m_tree.collapse(line);
    }
}

void AbstractTreeGrid::expandByKey(const ModelIndex& index, bool expand)
{
    setExpanded(toTree(index), expand);
}

void AbstractTreeGrid::toggleExpanded(const ModelIndex& treeIndex)
{
    const GuardedPtr<AbstractTreeGrid> self(this);
    m_tree.toggle(treeIndex);
    if (!self)
        return;
    // The state is read back after the toggle, so listeners hear what the tree really shows.
    const bool expanded = m_tree.isRowExpanded(treeIndex);
    if (expanded)
        showExpandedChildren(treeIndex);
    if (self)
        emitExpandedChanged(treeIndex, expanded);
}

void AbstractTreeGrid::setExpanded(const ModelIndex& treeIndex, bool expand)
{
    const GuardedPtr<AbstractTreeGrid> self(this);
    // The tree tells whether anything changed; expanding an open row neither scrolls nor emits.
    const bool changed = expand ? m_tree.expand(treeIndex) : m_tree.collapse(treeIndex);
    if (!self || !changed)
        return;
    if (expand)
        showExpandedChildren(treeIndex);
    if (self)
        emitExpandedChanged(treeIndex, expand);
}

void AbstractTreeGrid::showExpandedChildren(const ModelIndex& treeIndex)
{
    Model* const source = m_tree.sourceModel(ModelIndex::invalid());
    if (source == nullptr || treeIndex.isInvalid())
        return;
    const ModelIndex sourceIndex = m_tree.mapToSource(treeIndex);
    const int children = source->rowCount(sourceIndex);
    if (children <= 0)
        return;
    // An outer proxy may leave a line out, which makes its index invalid; the scroll to it is then
    // skipped.
    const ModelIndex last = fromTree(m_tree.mapFromSource(source->index(children - 1, 0, sourceIndex)));
    const ModelIndex row = fromTree(treeIndex);
    // The last child is scrolled to first and the parent second, so the parent wins when both do
    // not fit: with 40 children and room for 10 rows, the view ends at the parent. Freezing hides
    // the step between.
    Freeze();
    if (last.isValid())
        ensureCellVisible(last.row(), 0);
    if (row.isValid())
        ensureCellVisible(row.row(), 0);
    Thaw();
}

void AbstractTreeGrid::ensureRootIndexVisible(const ModelIndex& index)
{
    // Parents are opened first, since the grid can scroll only to a row it shows.
    m_tree.reveal(index);
    AbstractModelGrid::ensureRootIndexVisible(index);
}

void AbstractTreeGrid::ensureSelectionVisible(const ModelSelection& selection)
{
    for (std::size_t i = 0; i < selection.size(); ++i)
        m_tree.reveal(mapToRoot(selection.at(static_cast<std::ptrdiff_t>(i))));
    AbstractModelGrid::ensureSelectionVisible(selection);
}

// ---------------------------------------------------------------------------------------------
// Geometry and drawing

void AbstractTreeGrid::updateTreeMetrics()
{
    // Stored in pixels for this window's DPI, so they must be computed again when the DPI changes.
    m_metrics.glyph = treeExpanderSize(this);
    m_metrics.indent = FromDIP(IndentDip);
    m_metrics.expanderGap = FromDIP(ExpanderGapDip);
    m_metrics.contentGap = FromDIP(ContentGapDip);
}

wxRect AbstractTreeGrid::expanderRect(const wxRect& rect) const
{
    return treeCellGeometry(rect, 0, m_metrics).expander;
}

TreeCellGeometry AbstractTreeGrid::cellGeometry(int row)
{
    // Takes the base's cell rectangle, because the override for column 0 calls this method and
    // would recurse without end.
    return treeCellGeometry(AbstractModelGrid::cellRect(row, 0), depth(indexOf(row, 0)), m_metrics);
}

wxRect AbstractTreeGrid::cellRect(int row, int column)
{
    if (column != 0)
        return AbstractModelGrid::cellRect(row, column);
    // Column 0 reports only its content, without the indent and expander. Code that needs the
    // whole cell calls the base version.
    return cellGeometry(row).content;
}

void AbstractTreeGrid::adjustDropIndicatorRect(wxRect& rect, const wxRect& cellRect, const ModelIndex& index)
{
    const wxRect indented = treeCellGeometry(cellRect, depth(index), m_metrics).indented;
    // Only the horizontal extent changes, so the indicator starts at the row's depth and keeps its
    // height and vertical place.
    rect.x = indented.x;
    rect.width = indented.width;
}

// Paints the indent and expander of column 0, then narrows the rectangles in info so that the base
// drawing that follows stays inside the content.
void AbstractTreeGrid::drawTreeDecorations(GridCellRenderInfo& info)
{
    if (info.column != 0 || m_tree.sourceModel(ModelIndex::invalid()) == nullptr)
        return;
    const ModelIndex view = indexOf(info.row, 0);
    const TreeCellGeometry g = treeCellGeometry(info.cellRect, depth(view), m_metrics);
    // A deep row in a narrow column can have its indent use up the whole cell; the width becomes 0
    // and no expander is drawn.
    if (g.indented.width <= 0) {
        info.cellRect.width = 0;
        info.contentRect = info.cellRect;
        return;
    }
    // The strip behind the expander is painted before the base draws the cell, so the colours are
    // needed already here.
    cellColours(info, &info.backgroundColour, &info.textColour);
    const ModelIndex treeIndex = toTree(view);
    const bool hasChildren = m_tree.hasChildren(treeIndex);
    const bool expanded = hasChildren && m_tree.isRowExpanded(treeIndex);
    if (expanded)
        info.state |= TreeExpandedState;
    if (g.content.width > 0) {
        // The strip runs from the cell's left edge to the content: a cell at x 10 with content at
        // x 48 gets one 38 wide.
        drawExpanderBackground(info, wxRect(info.cellRect.x, info.cellRect.y, g.content.x - info.cellRect.x,
                                            info.cellRect.height));
        if (hasChildren)
            drawExpander(info, g.expander, expanded);
    }
    info.cellRect = g.content;
    info.contentRect = g.content;
}

void AbstractTreeGrid::drawCell(GridCellRenderInfo& info)
{
    if (info.column == 0)
        drawTreeDecorations(info);
    AbstractModelGrid::drawCell(info);
}

void AbstractTreeGrid::drawExpanderBackground(GridCellRenderInfo& info, const wxRect& rect)
{
    info.dc->SetBrush(wxBrush(info.backgroundColour));
    info.dc->SetPen(*wxTRANSPARENT_PEN);
    info.dc->DrawRectangle(rect);
}

void AbstractTreeGrid::drawExpander(GridCellRenderInfo& info, const wxRect& rect, bool expanded)
{
    drawTreeExpander(this, *info.dc, rect, expanded ? int{wxCONTROL_EXPANDED} : 0);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void AbstractTreeGrid::onCellMouseDown(GridCellEvent& event)
{
    const GuardedPtr<AbstractTreeGrid> self(this);
    AbstractModelGrid::onCellMouseDown(event);
    if (!self || m_tree.sourceModel(ModelIndex::invalid()) == nullptr || event.column != 0 || event.row < 0)
        return;
    // The full cell is needed, as the override's rectangle leaves out the very expander being
    // tested.
    const wxRect cell = AbstractModelGrid::cellRect(event.row, 0);
    const ModelIndex view = indexOf(event.row, 0);
    if (hitsExpander(cell, depth(view), m_metrics, event.position))
        toggleExpanded(toTree(view));
}

void AbstractTreeGrid::onCellDoubleClick(GridCellEvent& event)
{
    if (m_tree.sourceModel(ModelIndex::invalid()) == nullptr) {
        AbstractModelGrid::onCellDoubleClick(event);
        return;
    }
    const GuardedPtr<AbstractTreeGrid> self(this);
    const GuardedPtr<Model> bound(viewModel());
    // Taken before the base handler runs, which may change the rows and so what event.row stands
    // for.
    const ModelIndex view = indexOf(event.row, 0);
    AbstractModelGrid::onCellDoubleClick(event);
    // The saved index belongs to the earlier view model, so it is dropped if that model died, was
    // replaced or lost its source.
    if (!self || !bound || bound.get() != viewModel() || m_tree.sourceModel(ModelIndex::invalid()) == nullptr || event.row < 0)
        return;
    toggleExpanded(toTree(view));
}

// ---------------------------------------------------------------------------------------------

TreeGrid::TreeGrid(wxWindow* parent, int style) : AbstractTreeGrid(parent, style) {}

TreeGridAuto::TreeGridAuto(wxWindow* parent, int style) : AbstractTreeGrid(parent, style)
{
    setColumnAxis(std::make_unique<GridAxisAutoVariable>().release());
    setRowHeightFollowsFont();
    setEllipsizeText(true);
    // The base constructor has already bound the tree, so the new column axis and text setting
    // call for a fresh paint.
    invalidate();
}

} // namespace kelm::gui::wx
