/*
 * Turns pointer and keyboard input on a grid into decisions: whether a release is a click, which
 * line a drag resizes, where to scroll, whether an edit starts and what the selection becomes.
 * GridPressTracker remembers a press until a release or a move to another cell ends it. The other
 * functions compute from their arguments, though dragSelection also fills the dragBase its caller
 * keeps between moves. Selection functions build a new selection and leave the given one as it
 * was; nullopt means there is none to apply.
 */
#include "gui/grid/kelm_gui_gridinput.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <cstdlib>

namespace kelm::gui {

// ---------------------------------------------------------------------------------------------
// Press and click recognition

void GridPressTracker::press(int column, int row, int button)
{
    m_column = column;
    m_row = row;
    m_button = button;
}

void GridPressTracker::moved(int column, int row)
{
    // Leaving the pressed cell cancels the click for good: coming back does not restore it without
    // a new press.
    if (column != m_column || row != m_row)
        reset();
}

bool GridPressTracker::release(int column, int row)
{
    // Must be worked out before the reset, which wipes the values compared. Every release ends the
    // press, click or not.
    const bool click = m_button == LeftButton && column == m_column && row == m_row;
    reset();
    return click;
}

void GridPressTracker::reset()
{
    m_column = -1;
    m_row = -1;
    m_button = -1;
}

// ---------------------------------------------------------------------------------------------
// Resizing lines by dragging them

int resizeArmIndex(const GridAxis& axis, int pos)
{
    if (pos <= axis.lineWidth() + ResizeZone)
        return -1;
    // The line lies ahead of pos at the snapped distance: a fixed axis snaps to a point as far
    // before pos, which would name the entry above the line.
    const int distance = std::abs(axis.snapToLine(pos) - pos);
    if (distance > ResizeZone)
        return -1;
    // With entry ends at 100 and 220, line width 1 and a zone of at least 3, pos 97 has distance
    // 3, indexAt(101) is 1 and k is 0, the entry that the line closes. Beyond the last entry
    // indexAt gives count(), so the last line can be armed too.
    const int k = axis.indexAt(pos + distance + axis.lineWidth()) - 1;
    if (k < 0 || k >= axis.count() || !axis.isResizable(k))
        return -1;
    return k;
}

int resizedSize(int startSize, int start, int pos, float minimum)
{
    // Measured from the start of the drag, so overshooting does not add up over moves. A size of
    // 120 grabbed at 300 becomes 70 at pos 250; at pos 100 it is -80, raised to 1 and then to the
    // minimum.
    int size = startSize - (start - pos);
    if (size < 2)
        size = 1;
    const int floor = static_cast<int>(minimum);
    return size < floor ? floor : size;
}

// ---------------------------------------------------------------------------------------------
// Scrolling a cell into view

namespace {

int floorDiv(int a, int b)
{
    // Division truncates towards zero, so -7 / 4 is -1 and needs the correction to -2.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ceilDiv(int a, int b)
{
    // Here only a positive quotient needs correcting: 7 / 4 becomes 2, while -7 / 4 is already -1.
    const int q = a / b;
    return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

} // namespace

int visibleViewStart(int cellPos, int cellSize, int viewSize, int offset, int lineWidth, int unit,
                     int viewStart)
{
    if (unit <= 0)
        unit = 1;
    const int shown = cellSize < viewSize ? cellSize : viewSize;
    // The - 1 lets a single pixel stay hidden at the far edge without causing a scroll.
    if (offset + viewSize < cellPos + shown - 1) {
        // A cell larger than the view shows its start; adding the line there would hide the
        // cell's first pixels.
        if (cellSize >= viewSize)
            return floorDiv(cellPos, unit);
        return ceilDiv(cellPos + shown + lineWidth - viewSize, unit);
    }
    // Rounded down so that the start is in view: position 45 with unit 10 gives 4 units, an offset
    // of 40.
    if (cellPos < offset)
        return floorDiv(cellPos, unit);
    return viewStart;
}

// ---------------------------------------------------------------------------------------------
// Starting an edit

bool pressStartsEdit(int triggers, bool wasSelected, wxPoint position, long long time,
                     const std::optional<DoubleClickStamp>& lastDoubleClick,
                     const DoubleClickLimits& limits)
{
    if ((triggers & EditTrigger::Press) != 0)
        return true;
    // Only the Press trigger works on an unselected cell; the two below need it selected
    // beforehand.
    if (!wasSelected)
        return false;
    if ((triggers & EditTrigger::SelectedPress) != 0)
        return true;
    if ((triggers & EditTrigger::PressNearDoubleClick) == 0 || !lastDoubleClick)
        return false;
    // A press stamped before the double-click has a negative elapsed time and is refused. The
    // limits themselves are still within reach.
    const long long elapsed = time - lastDoubleClick->time;
    return std::abs(position.x - lastDoubleClick->position.x) <= limits.distanceX
        && std::abs(position.y - lastDoubleClick->position.y) <= limits.distanceY && elapsed >= 0
        && elapsed <= limits.time;
}

bool clickStartsEdit(int triggers, std::size_t selectedCount, bool wasSelected)
{
    if (selectedCount >= 2)
        return false;
    return (triggers & EditTrigger::Click) != 0
        || ((triggers & EditTrigger::SelectedClick) != 0 && wasSelected);
}

bool doubleClickStartsEdit(int triggers)
{
    return (triggers & EditTrigger::DoubleClick) != 0;
}

bool beyondDragDistance(wxPoint from, wxPoint to, int dragX, int dragY)
{
    const long long dx = to.x - from.x;
    const long long dy = to.y - from.y;
    // The squared diagonal of the drag distances: 4 and 4 give 32, so 5 pixels sideways (25) is no
    // drag and 6 (36) is. The products are taken in 64 bits because squares of large distances
    // overflow int.
    const long long limit = static_cast<long long>(dragX) * dragX + static_cast<long long>(dragY) * dragY;
    return dx * dx + dy * dy > limit;
}

// ---------------------------------------------------------------------------------------------
// Selections built by input

namespace {

ModelSelection only(const ModelIndex& index, const ModelIndex& anchor)
{
    ModelSelection result;
    result.add(index);
    result.setAnchorAndCurrent(anchor, index);
    return result;
}

ModelSelection toggled(const ModelSelection& selection, const ModelIndex& index, const ModelIndex& anchor)
{
    ModelSelection result = selection;
    result.toggle(index);
    result.setAnchorAndCurrent(anchor, index);
    return result;
}

} // namespace

ModelSelection pressSelection(const ModelSelection& selection, const ModelIndex& index, int mode,
                              int unit, bool control, bool shift, const Model& model)
{
    const ModelIndex anchor = selection.anchor();
    const bool range = shift && anchor.isValid();
    ModelIndex toggleIndex = index;
    // Control toggles the whole row while the selection begins with one, otherwise just the
    // pressed cell.
    if (control && unit == SelectionUnit::RowsWhenSeveral && !selection.isEmpty()
        && selection.at(0).isWholeRow()) {
        toggleIndex = ModelIndex(index.row(), ModelIndex::AllColumns, index.node());
    }
    switch (mode) {
    case SelectionMode::Single:
        // Single and Toggle keep the earlier anchor, even an invalid one; a press without a range
        // in the other modes moves it to the pressed place.
        return only(index, anchor);
    case SelectionMode::Toggle:
        return toggled(selection, index, anchor);
    case SelectionMode::Range:
        return range ? ModelSelection(anchor, index, model) : only(index, index);
    case SelectionMode::Extended:
        // Shift is tested before control, so with both held the range wins. It replaces the
        // selection here, while Multiple adds it to what is selected.
        if (range)
            return ModelSelection(anchor, index, model);
        return control ? toggled(selection, toggleIndex, toggleIndex) : only(index, index);
    case SelectionMode::Multiple:
        if (range) {
            ModelSelection result = selection;
            result.selectRange(anchor, index, model);
            result.setAnchorAndCurrent(anchor, index);
            return result;
        }
        return control ? toggled(selection, toggleIndex, toggleIndex) : toggled(selection, index, index);
    default:
        return only(index, index);
    }
}

std::optional<ModelSelection> dragSelection(const ModelSelection& selection, const ModelIndex& cell,
                                            int mode, std::optional<ModelSelection>& dragBase,
                                            const Model& model)
{
    const ModelIndex anchor = selection.anchor().isValid() ? selection.anchor() : cell;
    if (cell == anchor && selection.size() == 1)
        return std::nullopt;
    switch (mode) {
    case SelectionMode::Single:
        return ModelSelection(cell);
    case SelectionMode::Toggle:
    case SelectionMode::Range:
        return ModelSelection(anchor, cell, model);
    default: {
        // Each move starts again from the selection saved at the first one, so cells drop out when
        // the range shrinks. The caller must empty dragBase between drags, or the next one builds
        // on the old base.
        if (!dragBase)
            dragBase = selection;
        ModelSelection result = *dragBase;
        // The anchor's own state sets the direction: if the press has just deselected it, dragging
        // deselects the range.
        if (selection.contains(anchor))
            result.selectRange(anchor, cell, model);
        else
            result.deselectRange(anchor, cell, model);
        result.setAnchorAndCurrent(anchor, cell);
        return result;
    }
    }
}

std::optional<ModelSelection> movedSelection(const ModelSelection& selection, int dx, int dy,
                                             bool fromCurrent, const Model& model)
{
    if (selection.isEmpty()) {
        const int rows = model.rowCount();
        if (rows <= 0)
            return std::nullopt;
        // Only a purely downward move enters an empty selection at the first row; up, left and
        // right enter at the last.
        const int row = (dx == 0 && dy > 0) ? 0 : rows - 1;
        return ModelSelection(model.index(row, 0, ModelIndex::invalid()));
    }
    ModelSelection moved;
    if (fromCurrent) {
        const ModelIndex start = selection.current().isValid() ? selection.current() : selection.at(0);
        moved = ModelSelection(start);
    } else {
        moved = selection;
    }
    // Offsets a copy, so a failed move leaves the caller's selection intact.
    if (!moved.offset(model, dx, dy))
        return std::nullopt;
    return moved;
}

std::optional<ModelSelection> extendedSelection(const ModelSelection& selection, int dx, int dy,
                                                const Model& model)
{
    if (selection.isEmpty())
        return std::nullopt;
    const ModelIndex end = selection.current().isValid() ? selection.current() : selection.at(0);
    const std::optional<ModelIndex> moved = model.offsetIndex(end, dx, dy);
    if (!moved)
        return std::nullopt;
    // The anchor stays and only the current end moves: with anchor row 2 and current row 5, a step
    // to row 6 selects 2 to 6 and a step to row 4 selects 2 to 4.
    const ModelIndex anchor = selection.anchor().isValid() ? selection.anchor() : end;
    return ModelSelection(anchor, *moved, model);
}

ModelSelection homeEndSelection(const ModelSelection& selection, bool toEnd, bool shift, int rowCount,
                                const Model* model)
{
    const ModelIndex first = selection.isEmpty() ? ModelIndex::invalid() : selection.at(0);
    const int column = first.isValid() ? first.column() : 0;
    // With 50 rows the end is row 49; without rows the target is row 0 either way.
    const int row = toEnd ? (rowCount > 0 ? rowCount - 1 : 0) : 0;
    const ModelIndex target = model != nullptr ? model->index(row, column, ModelIndex::invalid())
                                               : ModelIndex(row, column);
    // The range starts at the first selected index, not at the anchor, and with nothing selected
    // shift has no effect.
    if (shift && first.isValid())
        return model != nullptr ? ModelSelection(first, target, *model) : ModelSelection(first, target);
    return ModelSelection(target);
}

} // namespace kelm::gui
