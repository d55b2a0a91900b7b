/*
 * Turns a drag that starts in the grid into a move of its selected rows within the same model. The
 * grid's drag signal starts the drag, the selection and model are noted at that moment, and each
 * pointer move sets either an insert marker or a target row on the grid. Those indicators are the
 * only record of where the drop would go: the drop reads them back, clears them and hands the rows
 * to the model.
 */
#include "gui/grid/kelm_gui_wx_modelgriddragdrop.h"

#include <wx/utils.h>
#include <wx/window.h>

#include <utility>

namespace kelm::gui::wx {

// The Onto band is the middle third of the row, and only where the model accepts it. With rowY 100
// and rowHeight 20, third is 6, so 107 to 112 is Onto, smaller values Before and larger ones
// After. Without canDropOnto the split is at 110. Rows under 5 pixels high have no Onto band.
RowDropZone rowDropZone(int rowY, int rowHeight, int pointerY, bool canDropOnto)
{
    const int third = rowHeight / 3;
    if (canDropOnto && rowY + third < pointerY && pointerY < rowY + rowHeight - third - 1)
        return RowDropZone::Onto;
    return pointerY < rowY + rowHeight / 2 ? RowDropZone::Before : RowDropZone::After;
}

ModelGridDragDrop::ModelGridDragDrop(AbstractModelGrid* grid) : m_grid(grid)
{
    if (grid != nullptr)
        m_dragStartedConnection = grid->dragStarted.connect(this, &ModelGridDragDrop::onDragStarted);
}

ModelGridDragDrop::~ModelGridDragDrop()
{
    m_dragStartedConnection.disconnect();
}

void ModelGridDragDrop::onDragStarted(GridCellEvent& event)
{
    if (event.event == nullptr)
        return;
    const int kind = pressedButton(*event.event);
    if (kind == 0)
        return;
    auto* const window = wxDynamicCast(event.event->GetEventObject(), wxWindow);
    wxWindow* const from = window != nullptr ? window : (m_grid ? m_grid->viewport() : nullptr);
    if (from == nullptr)
        return;
    // The event position is relative to the window that sent it, hence the conversion to screen
    // coordinates. This object is passed both as source and as handler; isOverGrid later compares
    // the source with it.
    beginDragDrop(this, kind, from->ClientToScreen(event.event->GetPosition()), this);
}

bool ModelGridDragDrop::startsAtOnce(const DragInfo& /*info*/)
{
    return true;
}

void ModelGridDragDrop::beginDrag(const DragInfo& info)
{
    if (AbstractModelGrid* const grid = m_grid.get()) {
        // Held from the start of the drag, so a selection change during it does not alter what is
        // dropped. The model is kept for the comparison in dropAt.
        m_draggedRows = grid->selection();
        m_dragModel = grid->model();
    } else {
        m_draggedRows = ModelSelection();
        m_dragModel = nullptr;
    }
    dragMoved(info);
}

// True only for drags this object started, with the pointer over the grid or one of its
// descendants. The climb stops at a top-level window, so a dialog parented to the grid does not
// count as the grid.
bool ModelGridDragDrop::isOverGrid(const DragInfo& info) const
{
    const wxWindow* const grid = m_grid.get();
    if (grid == nullptr || info.source != static_cast<const IDragSource*>(this))
        return false;
    for (const wxWindow* w = wxFindWindowAtPoint(info.point); w != nullptr; w = w->GetParent()) {
        if (w == grid)
            return true;
        if (w->IsTopLevel())
            break;
    }
    return false;
}

void ModelGridDragDrop::dragMoved(const DragInfo& info)
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return;
    if (!isOverGrid(info)) {
        grid->clearDropIndicators();
        showCursor(wxCURSOR_NO_ENTRY);
        return;
    }
    // Setting an indicator is a virtual call that may end with the grid destroyed, so the guard is
    // tested before each further use.
    const GuardedPtr<AbstractModelGrid> alive(grid);
    if (Model* const model = grid->model()) {
        int sx = 0;
        int sy = 0;
        grid->scrollOffset(&sx, &sy);
        // Cells are measured in scrolled content: a pointer at client y 30 with the grid scrolled
        // by 200 is looked up at 230.
        const wxPoint p = grid->viewport()->ScreenToClient(info.point) + wxPoint(sx, sy);
        int row = -1;
        grid->cellAt(p.x, p.y, &row, nullptr);
        if (row >= 0 && row < model->rowCount(ModelIndex::invalid())) {
            const ModelIndex index = model->index(row, 0, ModelIndex::invalid());
            const wxRect rect = grid->cellRect(row, 0);
            switch (rowDropZone(rect.y, rect.height, p.y, model->canDropOnto(index))) {
            case RowDropZone::Onto:
                // One indicator is cleared before the other is set. dropAt looks at the insert
                // marker first, so one left behind would win over the target row.
                grid->setDropInsertIndicator(ModelIndex::invalid(), false);
                if (alive)
                    grid->setDropTargetIndicator(index);
                break;
            case RowDropZone::Before:
            case RowDropZone::After:
            case RowDropZone::None:
                grid->setDropTargetIndicator(ModelIndex::invalid());
                if (alive)
                    grid->setDropInsertIndicator(index, p.y < rect.y + rect.height / 2);
                break;
            }
        } else {
            grid->clearDropIndicators();
        }
    }
    if (alive)
        showCursor(wxCURSOR_POINT_RIGHT);
}

bool ModelGridDragDrop::dropAt(bool cancelled, const DragInfo& info)
{
    AbstractModelGrid* const grid = m_grid.get();
    if (grid == nullptr)
        return false;
    // Copied before clearDropIndicators, because the accessors return references to the grid's own
    // members.
    const ModelIndex marker = grid->dropInsertIndex();
    const bool before = grid->dropInsertBefore();
    const ModelIndex target = grid->dropTargetIndex();
    const GuardedPtr<AbstractModelGrid> alive(grid);
    grid->clearDropIndicators();
    if (!alive)
        return false;
    Model* const model = grid->model();
    if (cancelled || model == nullptr || !isOverGrid(info))
        return false;
    // Rows taken from another model mean nothing in this one.
    if (model != m_dragModel.get())
        return false;
    int position = 0;
    ModelIndex at;
    if (marker.isValid()) {
        // Position passed to dropRows: 0 before the row, 1 after it, 2 onto it.
        position = before ? 0 : 1;
        at = marker;
    } else if (target.isValid()) {
        position = 2;
        at = target;
    } else {
        return false;
    }
    // The row may have gone since the pointer was last over it.
    if (!model->isValidIndex(at))
        return false;
    // Dragged rows removed since the drag began are no rows of the model any more.
    ModelSelection rows;
    for (const ModelIndex& index : m_draggedRows) {
        if (index.row() >= 0 && index.row() < model->rowCount(model->parent(index)))
            rows.add(index);
    }
    if (rows.isEmpty())
        return false;
    ModelSelection filled;
    const bool dropped = model->dropRows(position, at, std::move(rows), &filled);
    // The model edit may have destroyed the grid, so it is tested again before the rows reported
    // by dropRows become the selection.
    if (dropped && alive)
        grid->setSelection(filled);
    return dropped;
}

void ModelGridDragDrop::dragEnded(bool /*failed*/, const DragInfo& /*info*/)
{
    if (AbstractModelGrid* const grid = m_grid.get())
        grid->clearDropIndicators();
    showCursor(wxCURSOR_ARROW);
}

void ModelGridDragDrop::dragFinished(bool /*failed*/) {}

void ModelGridDragDrop::showCursor(wxStockCursor cursor)
{
    m_cursor = cursor;
    // The window holding the drag's capture shows the cursor wherever the pointer is.
    wxWindow* window = isActiveDragHandler(this) ? DragEventHandler::instance().window() : nullptr;
    // Without an active drag window the grid's viewport takes the cursor; with neither, only
    // m_cursor changes.
    if (window == nullptr && m_grid)
        window = m_grid->viewport();
    if (window != nullptr)
        window->SetCursor(wxCursor(cursor));
}

} // namespace kelm::gui::wx
