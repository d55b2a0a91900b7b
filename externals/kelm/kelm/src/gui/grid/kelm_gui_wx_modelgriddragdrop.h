// Drags the selected rows of a model grid and drops them before, after or onto another row of
// the same grid. The grid's model decides what a drop does; this only finds where the pointer
// is, shows it with the grid's drop indicators and hands the drop to the model.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_gridcellevent.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <wx/cursor.h>

namespace kelm::gui::wx {

// Where a pointer in a row puts the dragged rows; the numbers are the model's drop positions.
enum class RowDropZone
{
    None = -1,
    Before = 0,
    After = 1,
    Onto = 2,
};

// The zone of a pointer at pointerY in a row starting at rowY, rowHeight high: the middle
// third targets the row when it takes drops onto it, else the upper half is before the row and
// the lower half after it.
RowDropZone rowDropZone(int rowY, int rowHeight, int pointerY, bool canDropOnto);

class ModelGridDragDrop : public GuardedObject, public IDragHandler, public IDragSource
{
public:
    // The grid is not owned; its owner keeps this object no longer than the grid.
    explicit ModelGridDragDrop(AbstractModelGrid* grid);
    ~ModelGridDragDrop() override;
    ModelGridDragDrop(const ModelGridDragDrop&) = delete;
    ModelGridDragDrop& operator=(const ModelGridDragDrop&) = delete;

    bool startsAtOnce(const DragInfo& info) override;
    void beginDrag(const DragInfo& info) override;
    void dragMoved(const DragInfo& info) override;
    // The model's answer; false when cancelled, off the grid or over no row.
    bool dropAt(bool cancelled, const DragInfo& info) override;
    void dragEnded(bool failed, const DragInfo& info) override;

    void dragFinished(bool failed) override;

    const ModelSelection& draggedRows() const noexcept { return m_draggedRows; }
    // The stock cursor the drag shows now; wxCURSOR_NONE before any.
    wxStockCursor cursorShown() const noexcept { return m_cursor; }

private:
    void onDragStarted(GridCellEvent& event);
    bool isOverGrid(const DragInfo& info) const;
    void showCursor(wxStockCursor cursor);

    GuardedPtr<AbstractModelGrid> m_grid;
    ModelSelection m_draggedRows;
    // The model the dragged rows belong to: a drop into another one is refused.
    GuardedPtr<Model> m_dragModel;
    SignalConnection m_dragStartedConnection;
    wxStockCursor m_cursor = wxCURSOR_NONE;
};

} // namespace kelm::gui::wx
