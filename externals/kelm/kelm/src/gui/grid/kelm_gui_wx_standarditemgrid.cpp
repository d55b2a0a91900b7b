/*
 * Shows a list of items the grid owns through a sort proxy it also owns. Changes go to the item
 * model, while grid rows are rows of the proxy and must be mapped back to reach an item.
 */
#include "gui/grid/kelm_gui_wx_standarditemgrid.h"

#include "gui/grid/kelm_gui_gridaxis.h"

#include <memory>

namespace kelm::gui::wx {

StandardItemGrid::StandardItemGrid(wxWindow* parent)
    : AbstractModelGrid(parent, std::make_unique<GridAxisAutoVariable>().release(), nullptr,
                        wxVSCROLL | wxHSCROLL | wxBORDER_THEME)
{
    themedBorder = true;
    setEllipsizeText(true);
    m_sortProxy.setSortMode(ModelSortMode::None);
    m_sortProxy.emitReset();
    m_sortProxy.setSourceModel(&m_items);
    // The renderer watches the items weakly, so it may outlive them in a grid being torn down.
    if (const ModelCellRendererPtr renderer = m_items.createRenderer())
        setCellRenderer(GridCellRendererPtr(&renderer->gridRenderer()));
    setRowHeightFollowsFont();
    setModel(&m_sortProxy);
}

StandardItemGrid::~StandardItemGrid()
{
    // The models die before the base: the grid must not keep them.
    setModel(nullptr);
}

void StandardItemGrid::appendItem(const RCPtr<StandardModelItem>& item)
{
    const GuardedPtr<Model> alive(&m_items);
    m_items.rows().push_back(item);
    const int row = m_items.rowCount() - 1;
    // Listeners may destroy the grid and its items with it, hence the guard around the reset.
    m_items.rowsInserted.emit(ModelIndex::invalid(), row, row);
    if (alive)
        m_items.emitReset();
}

RCPtr<StandardModelItem> StandardItemGrid::itemAt(int row) const
{
    // If sorting puts item 4 in grid row 0, itemAt(0) maps 0 back to 4 and returns that item.
    const ModelIndex shown = m_sortProxy.index(row, 0, ModelIndex::invalid());
    const ModelIndex at = m_sortProxy.mapToSource(shown);
    if (at.isInvalid() || at.row() < 0 || at.row() >= m_items.rowCount())
        return {};
    return m_items.rows()[static_cast<std::size_t>(at.row())];
}

void StandardItemGrid::clear()
{
    const GuardedPtr<StandardItemGrid> self(this);
    // The commit comes first, while the edited row still exists. It and the selection change may
    // run code that destroys the grid, so each is followed by a check.
    closeEditor(CloseEditorAction::Commit);
    if (!self)
        return;
    clearSelection();
    if (!self)
        return;
    m_items.clear();
}

} // namespace kelm::gui::wx
