/*
 * Binds a grid to a Model: text, colours, spans and check states are asked of the model cell by
 * cell, and the model's signals come back as new axis counts, repaints and a corrected selection.
 * Two selections are kept side by side, one in the indexes of the bound model and one in those of
 * its root model, so that items can be followed through a proxy that sorts or filters. An open
 * in-place editor is tied to its item in the same way, and the model slots settle the editor
 * first, then the counts, then the selection. Mouse and key handlers work out a wanted selection
 * and pass it to setSelection, which shapes, checks and announces it. Signals and editor closes
 * run outside code that may destroy the grid, so methods hold a guarded pointer to themselves and
 * test it before they touch members again.
 */
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_gridinput.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

namespace {

template <class... Args>
bool hasListeners(const Signal<Args...>& signal)
{
    signal.disconnectReceiver(nullptr);
    const auto& implementation = signal.implementation();
    // A signal may have no implementation object at all, which counts as no listeners. The answer
    // also steers behaviour: onCellMouseDown delays a selection only when somebody listens to
    // dragStarted.
    return implementation != nullptr && implementation->entryCount() > 0;
}

// Whether model knows index; a whole row counts by its first cell, a whole column by its column.
bool isKnown(const Model& model, const ModelIndex& index)
{
    if (index.isWholeRow())
        return index.row() >= 0 && model.isValidIndex(ModelIndex(index.row(), 0, index.node()));
    // Row -1 with a column is the form pressedIndex gives to a whole column. No cell stands behind
    // it, so only the column range of the top level is checked.
    if (index.row() == -1)
        return index.column() >= 0 && index.column() < model.columnCount(ModelIndex::invalid());
    return model.isValidIndex(index);
}

// The entries of selection that model knows, in their order, anchor and current kept. One
// pass: a long selection left mostly unknown by a shrunken model must not pay a search and an
// erase in the list for each entry it loses.
ModelSelection validIn(const ModelSelection& selection, const Model& model)
{
    ModelSelection result = selection;
    result.keepIf([&model](const ModelIndex& index) { return isKnown(model, index); });
    // Filtering may drop the very entries that the anchor and current name, so both are put back
    // from the original. setSelection afterwards moves a current that is no longer selected onto
    // the anchor.
    result.setAnchorAndCurrent(selection.anchor(), selection.current());
    return result;
}

bool isEnter(int code)
{
    return code == WXK_RETURN || code == WXK_NUMPAD_ENTER;
}

} // namespace

AbstractModelGrid::AbstractModelGrid(wxWindow* parent, int style)
    : AbstractGrid(parent, nullptr, nullptr, style)
{
}

AbstractModelGrid::AbstractModelGrid(wxWindow* parent, GridAxis* columnAxis, GridAxisFixed* rowAxis, int style)
    : AbstractGrid(parent, columnAxis, rowAxis, style)
{
}

AbstractModelGrid::~AbstractModelGrid()
{
    // Both groups of connections call back into this object, one from the root model and one from
    // the bound model, so they are cut before the members go.
    stopFollowingEditedItem();
    disconnectModel();
}

// ---------------------------------------------------------------------------------------------
// Binding

void AbstractModelGrid::connectModel(Model& model)
{
    m_changedConnection = model.changed.connect(this, &AbstractModelGrid::onModelChanged);
    m_rowsInsertedConnection = model.rowsInserted.connect(this, &AbstractModelGrid::onRowsInserted);
    m_rowsRemovedConnection = model.rowsRemoved.connect(this, &AbstractModelGrid::onRowsRemoved);
    m_sourceChangedConnection = model.sourceChanged.connect(this, &AbstractModelGrid::onSourceChanged);
    m_layoutConnection = model.structureChanged.connect(this, &AbstractModelGrid::onLayoutChanged);
}

void AbstractModelGrid::disconnectModel()
{
    m_changedConnection.disconnect();
    m_rowsInsertedConnection.disconnect();
    m_rowsRemovedConnection.disconnect();
    m_sourceChangedConnection.disconnect();
    m_layoutConnection.disconnect();
}

void AbstractModelGrid::setModel(Model* model)
{
    // Binding the live model a second time does nothing: selection, editor and connections stay as
    // they are.
    if (model == liveModel() && model != nullptr)
        return;
    if (model == nullptr && !m_model)
        return;
    // Closing the editor, changing the selection and rebinding the headers can each run code that
    // destroys the grid, hence the test after each of them.
    const GuardedPtr<AbstractModelGrid> self(this);
    if (liveModel() != nullptr)
        disconnectModel();
    // Done while the old model is still bound: the editor's commit and the mapping of the emptied
    // selection to the root both need it.
    clearSelection();
    if (!self)
        return;
    // The old model is let go before the rows are dropped, so code that runs while the axis
    // shrinks finds no model instead of one whose rows no longer match the axis.
    m_model = nullptr;
    rowAxis().setCount(0);
    m_model = model;
    onModelLayout();
    if (!self)
        return;
    bindHeaders(model);
    if (!self)
        return;
    // The grid's slots are joined only after the headers have taken the model, so signals the
    // model sends during that binding do not reach a half-bound grid.
    if (model != nullptr)
        connectModel(*model);
    relayout();
    resyncWithModel();
    if (!self)
        return;
    // Sent last, when counts, headers and connections already belong to the new model, so
    // listeners can query the grid at once.
    modelChanged.emit(model);
}

void AbstractModelGrid::clearModel()
{
    const GuardedPtr<AbstractModelGrid> self(this);
    // Comes before the model is let go, for the same reason as in setModel: the commit and the
    // selection signals still need it.
    clearSelection();
    if (!self)
        return;
    bindHeaders(nullptr);
    if (!self)
        return;
    m_model = nullptr;
    rowAxis().setCount(0);
    invalidate();
    modelChanged.emit(nullptr);
}

void AbstractModelGrid::resyncWithModel()
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    // The column count goes first, because the header synchronised below and the viewport
    // placement work from the column axis.
    colAxis().setCount(model->columnCount(ModelIndex::invalid()));
    const GuardedPtr<AbstractModelGrid> self(this);
    if (GridHeader* const header = columnHeader()) {
        header->setModel(model);
        if (!self)
            return;
        syncColumnHeader();
    }
    positionViewport();
    refreshHeaders();
    onModelLayout();
}

void AbstractModelGrid::bindHeaders(Model* model)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    if (GridHeader* const header = columnHeader())
        header->setModel(model);
    // The first header's setModel may run code that ends the grid, so the row header is looked up
    // only after this test.
    if (!self)
        return;
    if (GridHeader* const header = rowHeader())
        header->setModel(model);
}

void AbstractModelGrid::updateAxisCounts()
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    // The invalid index stands for the top level: rows and columns of the grid are the model's
    // top-level ones, and children of an item are not counted here.
    colAxis().setCount(model->columnCount(ModelIndex::invalid()));
    rowAxis().setCount(model->rowCount(ModelIndex::invalid()));
}

void AbstractModelGrid::relayout()
{
    // Counts are read again first, so that the base lays out the rows and columns the model has
    // now.
    updateAxisCounts();
    AbstractGrid::relayout();
}

void AbstractModelGrid::onModelLayout()
{
    AbstractGrid::relayout();
}

void AbstractModelGrid::refreshRowsFrom(int first, const ModelIndex& parent)
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    int firstVisible = 0;
    int lastVisible = -1;
    visibleRows(&firstVisible, &lastVisible);
    // Rows from first down have shifted, but only the visible ones need painting. With rows 2 to
    // 20 in view, a change at row 5 refreshes 5 to 20 and a change at row 30 refreshes nothing.
    // The starting value of -1 makes an empty view return here too.
    if (lastVisible < first)
        return;
    refreshCells(ModelSelection(model->index(std::max(first, firstVisible), ModelIndex::AllColumns, parent),
                                model->index(lastVisible, ModelIndex::AllColumns, parent)));
}

void AbstractModelGrid::onRowsInserted(const ModelIndex& parent, int first, int last)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    // The editor's row is corrected before the counts and the layout change, so it is never placed
    // by a row number that now belongs to another item.
    editedRowsInserted(parent, first, last);
    if (!self)
        return;
    updateAxisCounts();
    updateVirtualSize();
    refreshRowsFrom(first, parent);
    // refreshRowsFrom returns early when the change lies below the visible rows and then never
    // reaches refreshCells, so the root selection is brought up to date here as well.
    if (self)
        syncSecondarySelection();
}

void AbstractModelGrid::onRowsRemoved(const ModelIndex& parent, int first, int last)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    // Runs before the counts shrink: an editor on a removed row is cancelled, and one below the
    // removed rows moves up with its item.
    editedRowsRemoved(parent, first, last);
    if (!self)
        return;
    updateAxisCounts();
    updateVirtualSize();
    refreshRowsFrom(first, parent);
    if (self)
        syncSecondarySelection();
}

void AbstractModelGrid::onModelChanged(const ModelSelection& rows, const Model* /*model*/)
{
    // An empty list of rows means that anything may have changed, so an open editor is treated as
    // after a reset. A list that names rows leaves the editor alone.
    if (rows.isEmpty()) {
        const GuardedPtr<AbstractModelGrid> self(this);
        editedModelReset();
        if (!self)
            return;
    }
    refreshCells(rows);
}

void AbstractModelGrid::onSourceChanged(Model* /*proxy*/, Model* /*source*/)
{
    onLayoutChanged();
}

void AbstractModelGrid::onLayoutChanged()
{
    const GuardedPtr<AbstractModelGrid> self(this);
    // The editor is settled before the selection, since revalidateSelection can close it: here it
    // can still follow its item to a new row, or be cancelled if the item is gone.
    editedModelReset();
    if (!self)
        return;
    resyncWithModel();
    if (self)
        revalidateSelection();
}

// ---------------------------------------------------------------------------------------------
// Cell queries

String AbstractModelGrid::cellText(int row, int column)
{
    Model* const model = liveModel();
    return model != nullptr ? model->displayText(indexOf(row, column), ValueRole::DisplayText) : String();
}

String AbstractModelGrid::cellToolTip(int row, int column)
{
    Model* const model = liveModel();
    // The tooltip shows the EditText role, while cellText shows DisplayText, so the two may differ
    // for the same cell.
    return model != nullptr ? model->displayText(indexOf(row, column), ValueRole::EditText) : String();
}

int AbstractModelGrid::columnSpan(int row, int column)
{
    Model* const model = liveModel();
    return model != nullptr ? model->columnSpan(indexOf(row, column)) : AbstractGrid::columnSpan(row, column);
}

int AbstractModelGrid::rowSpan(int row, int column)
{
    Model* const model = liveModel();
    return model != nullptr ? model->rowSpan(indexOf(row, column)) : AbstractGrid::rowSpan(row, column);
}

int AbstractModelGrid::cellHoverFlags(int row, int column)
{
    int state = AbstractGrid::cellHoverFlags(row, column);
    Model* const model = liveModel();
    if (model == nullptr)
        return state;
    const ModelIndex index = indexOf(row, column);
    const int flags = model->flags(index);
    if ((flags & ModelFlag::Checkable) != 0) {
        state |= CellState::CheckBox;
        // State 1 adds Checked and 2 adds Undetermined. With other values the cell shows only an
        // empty check box.
        const int check = model->data(index, ValueRole::CheckState).toInt32();
        if (check == 1)
            state |= CellState::Checked;
        else if (check == 2)
            state |= CellState::Undetermined;
    }
    if ((flags & ModelFlag::Highlight) != 0)
        state |= CellState::Disabled;
    if (m_selection.contains(index))
        state |= CellState::Selected;
    return state;
}

Model* AbstractModelGrid::model()
{
    return liveModel();
}

ModelIndex AbstractModelGrid::indexAtPoint(int x, int y)
{
    int row = -1;
    int column = -1;
    // The point is in content coordinates, with scrolling already added. Both outputs start at -1,
    // so a point outside the cells gives the invalid index.
    cellAt(x, y, &row, &column);
    Model* const model = liveModel();
    if (model == nullptr || row < 0 || column < 0)
        return ModelIndex::invalid();
    return model->index(row, column, ModelIndex::invalid());
}

ModelIndex AbstractModelGrid::indexAtClientPoint(int x, int y)
{
    int sx = 0;
    int sy = 0;
    scrollOffset(&sx, &sy);
    // Client coordinates become content coordinates: with the view scrolled down by 200 pixels,
    // client y 10 asks for content y 210.
    return indexAtPoint(x + sx, y + sy);
}

ModelIndex AbstractModelGrid::indexOf(int row, int column)
{
    Model* const model = liveModel();
    // Without a model the result still carries the row and column, unlike the mapping functions
    // below, which return the invalid index.
    return model != nullptr ? model->index(row, column, ModelIndex::invalid()) : ModelIndex(row, column);
}

ModelIndex AbstractModelGrid::rootIndexOf(int row, int column)
{
    Model* const model = liveModel();
    return model != nullptr ? model->rootIndexAt(row, column) : ModelIndex::invalid();
}

ModelIndex AbstractModelGrid::mapToRoot(const ModelIndex& index)
{
    Model* const model = liveModel();
    return model != nullptr ? model->mapToRoot(index) : ModelIndex::invalid();
}

ModelIndex AbstractModelGrid::mapFromRoot(const ModelIndex& index)
{
    Model* const model = liveModel();
    return model != nullptr ? model->mapFromRoot(index) : ModelIndex::invalid();
}

const ModelSelection& AbstractModelGrid::selection()
{
    return m_selection;
}

const ModelSelection& AbstractModelGrid::rootSelection()
{
    return m_rootSelection;
}

bool AbstractModelGrid::isCellSelected(int row, int column)
{
    return liveModel() != nullptr && m_selection.contains(indexOf(row, column));
}

bool AbstractModelGrid::deleteSelection()
{
    Model* const model = liveModel();
    return model != nullptr && !m_selection.isEmpty() && model->removeRows(m_selection);
}

bool AbstractModelGrid::tabStaysInGrid(wxKeyEvent& /*event*/)
{
    Model* const model = liveModel();
    // Tab is kept only when a single entry is selected and it is both checkable and editable, so
    // that it has two things to step between.
    if (model == nullptr || m_selection.size() != 1)
        return false;
    const int flags = model->flags(m_selection.at(0));
    return (flags & ModelFlag::Checkable) != 0 && (flags & ModelFlag::Editable) != 0;
}

void AbstractModelGrid::cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text)
{
    AbstractGrid::cellColours(info, background, text);
    Model* const model = liveModel();
    // Selected cells keep the colours chosen by the base, so the model's own colours cannot hide
    // the selection.
    if (model == nullptr || (info.state & CellState::Selected) != 0)
        return;
    const ModelIndex index = indexOf(info.row, info.column);
    // A disabled window shows the model's colours halfway to its disabled pair.
    const bool fade = !IsEnabled() && disabledLookWhenDisabled();
    const auto apply = [&](wxColour* out, int role, const wxColour& disabled) {
        if (out == nullptr)
            return;
        const std::optional<ModelColour> colour = model->attribute(index, role);
        // A role the model leaves unset keeps the colour the base has already written to out.
        if (!colour)
            return;
        if (!fade) {
            *out = wxColour(colour->red, colour->green, colour->blue, colour->alpha);
            return;
        }
        // Goes half the distance towards the disabled value: from 200 to 100 gives 200 + (-100) /
        // 2 = 150. The result lies between two byte values, so the cast loses nothing.
        const auto half = [](int from, int to) { return static_cast<unsigned char>(from + (to - from) / 2); };
        *out = wxColour(half(colour->red, disabled.Red()), half(colour->green, disabled.Green()),
                        half(colour->blue, disabled.Blue()), half(colour->alpha, disabled.Alpha()));
    };
    apply(background, ValueRole::BackgroundColour, backgroundColour());
    apply(text, ValueRole::TextColour, textColour());
}

void AbstractModelGrid::ensureCurrentVisible()
{
    if (!m_selection.isEmpty())
        ensureIndexVisible(m_selection.at(0));
}

void AbstractModelGrid::ensureIndexVisible(const ModelIndex& index)
{
    // A whole-row index has no column of its own, so the row is brought into view by its first
    // cell.
    ensureCellVisible(index.row(), index.isWholeRow() ? 0 : index.column());
}

void AbstractModelGrid::ensureRootIndexVisible(const ModelIndex& index)
{
    const ModelIndex view = mapFromRoot(index);
    // An item that has no place in the view maps to an invalid index, and the view then stays
    // where it is.
    if (view.isValid())
        ensureIndexVisible(view);
}

void AbstractModelGrid::ensureSelectionVisible(const ModelSelection& selection)
{
    if (!selection.isEmpty())
        ensureIndexVisible(selection.at(0));
}

void AbstractModelGrid::editCurrent(int focusMode)
{
    if (m_selection.isEmpty())
        return;
    const ModelIndex first = m_selection.at(0);
    beginEdit(first.row(), first.isWholeRow() ? 0 : first.column(), focusMode);
}

// ---------------------------------------------------------------------------------------------
// Selection

ModelSelection AbstractModelGrid::shaped(const ModelSelection& selection, const Model& model) const
{
    ModelSelection result = selection;
    const int unit = selectionUnit();
    // With RowsWhenSeveral, one selected cell stays a cell, but two cells, say (1,2) and (4,0),
    // become whole rows 1 and 4.
    if (unit == SelectionUnit::Rows || (unit == SelectionUnit::RowsWhenSeveral && result.size() > 1))
        result.toRows();
    else if (unit == SelectionUnit::Columns)
        result.toColumns();
    // Checked after shaping, because the entries that count are the widened ones: a whole row is
    // known by its first cell.
    return validIn(result, model);
}

void AbstractModelGrid::setSelection(const ModelSelection& selection)
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    ModelSelection next = shaped(selection, *model);
    if (next.isEmpty())
        next.setAnchorAndCurrent(ModelIndex::invalid(), ModelIndex::invalid());
    else if (!next.contains(next.current()))
        next.setAnchorAndCurrent(next.anchor(), next.anchor());   // the cursor is always selected
    // The same entries again only take the new anchor and current: no signals, no repaint and no
    // change to the editor. This also ends the round when a listener sets the same selection back.
    if (next == m_selection) {
        m_selection.setAnchorAndCurrent(next.anchor(), next.current());
        return;
    }
    const GuardedPtr<AbstractModelGrid> self(this);
    // The whole view is invalidated below; no cell needs marking.
    m_selection = std::move(next);
    Model* const root = model->rootModel();
    ModelSelection rootNext = model->mapSelectionToRoot(m_selection);
    // The mapped entries are checked against the root model itself, since they are its indexes and
    // not those of the bound model.
    if (root != nullptr)
        rootNext = validIn(rootNext, *root);
    const bool rootChanged = !(rootNext == m_rootSelection);
    // A changed root selection means that other items are selected, so the edit is committed. If
    // only view rows changed, as after a re-sort, the root selection is equal and the editor
    // survives to be moved below.
    if (rootChanged) {
        m_rootSelection = rootNext;
        closeEditor(CloseEditorAction::Commit);
        if (!self)
            return;
    }
    if (m_editor) {
        // A re-sort moved the edited item: the editor goes with it.
        moveEditorTo(m_rootSelection.isEmpty() ? ModelIndex::invalid() : model->mapFromRoot(m_rootSelection.at(0)),
                     CloseEditorAction::Commit);
        if (!self)
            return;
    }
    // Both selections are stored before either signal goes out, so a listener to one already reads
    // the new value of the other.
    selectionChanged.emit(m_selection);
    if (!self)
        return;
    if (rootChanged) {
        rootSelectionChanged.emit(m_rootSelection);
        if (!self)
            return;
    }
    invalidate();
    Refresh();
}

void AbstractModelGrid::setRootSelection(const ModelSelection& selection)
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    const GuardedPtr<AbstractModelGrid> self(this);
    // The editor is committed whatever the new selection is, even if it holds the item being
    // edited. Unlike setSelection, this method compares nothing and sends both signals on every
    // call that gets past its guards.
    closeEditor(CloseEditorAction::Commit);
    if (!self)
        return;
    Model* const root = model->rootModel();
    // The root selection leads here and the view's is derived from it, so shaping and checking are
    // done against the root model.
    m_rootSelection = root != nullptr ? shaped(selection, *root) : selection;
    m_selection = model->mapSelectionFromRoot(m_rootSelection);
    invalidate();
    selectionChanged.emit(m_selection);
    if (!self)
        return;
    rootSelectionChanged.emit(m_rootSelection);
    if (self)
        Refresh();
}

void AbstractModelGrid::setSelectionFromModel(const ModelSelection& selection, const Model* from)
{
    if (Model* const model = liveModel())
        setSelection(model->mapSelectionFromModel(from, selection));
}

ModelSelection AbstractModelGrid::selectionInModel(const Model* target)
{
    Model* const model = liveModel();
    return model != nullptr ? model->mapSelectionToModel(m_selection, target) : ModelSelection();
}

void AbstractModelGrid::clearSelection()
{
    const GuardedPtr<AbstractModelGrid> self(this);
    closeEditor(CloseEditorAction::Commit);
    if (!self)
        return;
    // A press still waiting for its release is forgotten, otherwise the button coming up would
    // select again what has just been cleared.
    m_pendingClick = false;
    // With no model nothing can be mapped or checked, so both lists are emptied directly and no
    // signal is sent.
    if (liveModel() == nullptr) {
        m_selection.clear();
        m_rootSelection.clear();
        return;
    }
    if (!m_selection.isEmpty())
        setSelection(ModelSelection());
}

void AbstractModelGrid::refreshCells(const ModelSelection& cells)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    AbstractGrid::refreshCells(cells);
    if (!self)
        return;
    Model* const model = liveModel();
    if (!m_keepSelectionBySource || model == nullptr) {
        syncSecondarySelection();
        return;
    }
    // Taken before the items are selected at their new rows. If the user had scrolled away from
    // the selection, the view is not pulled back to it.
    const bool wasVisible = anySelectedCellVisible();
    reselectRootItems(*model);
    if (self && wasVisible)
        ensureCurrentVisible();
}

void AbstractModelGrid::reselectRootItems(Model& model)
{
    // The items stay selected wherever the source put them.
    const GuardedPtr<AbstractModelGrid> self(this);
    Model* const root = model.rootModel();
    const ModelSelection kept = root != nullptr ? validIn(m_rootSelection, *root) : m_rootSelection;
    // Some selected root items no longer exist. With root rows 3 and 9 selected and the root cut
    // to 5 rows, only 3 is kept, and an open editor is cancelled, since a commit could reach an
    // item that is gone.
    if (!(kept == m_rootSelection)) {
        m_rootSelection = kept;
        closeEditor(CloseEditorAction::Cancel);
        if (!self)
            return;
    }
    setSelection(model.mapSelectionFromRoot(m_rootSelection));
}

bool AbstractModelGrid::anySelectedCellVisible()
{
    for (const ModelIndex& index : m_selection) {
        // A whole row is judged by its first cell: if that column is scrolled out of view, the row
        // counts as not visible.
        const wxRect r = visibleCellRect(index.row(), index.isWholeRow() ? 0 : index.column());
        if (r.width > 0 && r.height > 0)
            return true;
    }
    return false;
}

void AbstractModelGrid::revalidateSelection()
{
    Model* const model = liveModel();
    if (model == nullptr) {
        clearSelection();
        return;
    }
    if (m_keepSelectionBySource) {
        // After a layout change the view's indexes may name other items; the root's do not.
        reselectRootItems(*model);
        return;
    }
    const ModelSelection valid = validIn(m_selection, *model);
    // validIn only drops entries and never adds or alters one, so equal sizes mean that nothing
    // was lost and the view selection can stay.
    if (valid.size() != m_selection.size())
        setSelection(valid);
    else
        syncSecondarySelection();
}

void AbstractModelGrid::syncSecondarySelection()
{
    Model* const model = liveModel();
    ModelSelection root;
    if (model != nullptr) {
        root = model->mapSelectionToRoot(m_selection);
        if (Model* const rootModel = model->rootModel())
            root = validIn(root, *rootModel);
    }
    // Only the root side is recomputed; the view selection and the editor are not touched. Rows
    // that moved under unchanged view indexes are announced here, and an unchanged result stays
    // silent.
    if (root == m_rootSelection)
        return;
    m_rootSelection = root;
    rootSelectionChanged.emit(m_rootSelection);
}

void AbstractModelGrid::selectLastRow()
{
    const int rows = rowAxis().count();
    if (liveModel() == nullptr || rows <= 0)
        return;
    const GuardedPtr<AbstractModelGrid> self(this);
    setSelection(ModelSelection(indexOf(rows - 1, 0)));
    if (self)
        editCurrent(1);
}

bool AbstractModelGrid::moveCursor(int dx, int dy)
{
    Model* const model = liveModel();
    if (model == nullptr)
        return false;
    const std::optional<ModelSelection> moved = movedSelection(m_selection, dx, dy, m_cursorFromCurrent, *model);
    if (!moved)
        return false;
    const GuardedPtr<AbstractModelGrid> self(this);
    setSelection(*moved);
    if (self)
        ensureCurrentVisible();
    // True means that a move was found, even if selecting it destroyed the grid, so no member is
    // read after the guarded call.
    return true;
}

void AbstractModelGrid::extendSelection(int dx, int dy)
{
    Model* const model = liveModel();
    if (model == nullptr)
        return;
    const std::optional<ModelSelection> extended = extendedSelection(m_selection, dx, dy, *model);
    if (!extended)
        return;
    const GuardedPtr<AbstractModelGrid> self(this);
    // The moving end is scrolled into view, not the first entry as in moveCursor: when the
    // selection grows downwards, the first entry may be far above.
    const ModelIndex end = extended->current();
    setSelection(*extended);
    if (self)
        ensureIndexVisible(end);
}

void AbstractModelGrid::setAllExpanded(bool /*expand*/) {}
// Does nothing for a grid without a tree. onKeyDown sends Left and Right here when there is a
// single column, so in that case those keys leave the selection as it is.
void AbstractModelGrid::expandByKey(const ModelIndex& /*index*/, bool /*expand*/) {}

// ---------------------------------------------------------------------------------------------
// Mouse

ModelIndex AbstractModelGrid::pressedIndex(int row, int column)
{
    // The press is widened to the unit that is selected, so that comparing it with the selection,
    // which holds whole rows or columns, finds a match.
    if (selectionUnit() == SelectionUnit::Rows)
        column = ModelIndex::AllColumns;
    if (selectionUnit() == SelectionUnit::Columns)
        row = -1;
    return indexOf(row, column);
}

void AbstractModelGrid::onCellMouseDown(GridCellEvent& event)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    AbstractGrid::onCellMouseDown(event);
    Model* const model = self ? liveModel() : nullptr;
    if (model == nullptr)
        return;
    const ModelIndex index = pressedIndex(event.row, event.column);
    if (hasListeners(cellClicked)) {
        cellClicked.emit(index);
        if (!self)
            return;
    }
    if (hasListeners(rootCellClicked)) {
        rootCellClicked.emit(mapToRoot(index));
        if (!self)
            return;
    }
    // Each press that gets this far starts a new drag selection, so the base left by an earlier
    // drag must not be used again.
    m_dragBase.reset();
    const bool right = event.event != nullptr && event.event->RightDown();
    const bool control = event.event != nullptr && event.event->ControlDown();
    const bool shift = event.event != nullptr && event.event->ShiftDown();
    // A right press on a selected cell keeps the whole selection, so the context menu that follows
    // applies to all of it. Elsewhere it selects like a left press.
    const bool selected = m_selection.contains(index);
    if (right && selected)
        return;
    if (!right && hasListeners(dragStarted)) {
        m_pressPosition = event.position;
        // In Single mode the cell is selected at once, as the drag needs no larger selection. The
        // press is still marked pending, so that onCellDrag can start a drag from it.
        if (selectionMode() == SelectionMode::Single) {
            setSelection(ModelSelection(index));
            m_pendingClick = true;
            m_pendingIndex = index;
            return;
        }
        // With five rows selected, a plain press on one of them may begin a drag of all five.
        // Reducing the selection to that row therefore waits for the button release in
        // resolvePendingClick.
        if (selected && !control) {
            m_pendingClick = true;
            m_pendingIndex = index;
            return;
        }
        m_pendingClick = false;
    }
    // A press beside the cells clears the selection.
    if (event.row < 0 || event.column < 0) {
        clearSelection();
        return;
    }
    const ModelSelection next = pressSelection(m_selection, index, selectionMode(), selectionUnit(), control, shift, *model);
    if (next.isEmpty())
        clearSelection();
    else
        setSelection(next);
}

void AbstractModelGrid::resolvePendingClick()
{
    if (!m_pendingClick)
        return;
    // Cleared before the selection is set, so code run by its signals cannot resolve the same
    // press twice.
    m_pendingClick = false;
    // An invalid index is the mark onCellDrag leaves once a drag has begun: the release then
    // selects nothing and the dragged items stay selected.
    if (m_pendingIndex.isValid() && liveModel() != nullptr)
        setSelection(ModelSelection(m_pendingIndex));
    m_pendingIndex = ModelIndex::invalid();
}

void AbstractModelGrid::onViewportMouse(wxMouseEvent& event)
{
    if (event.LeftUp()) {
        const GuardedPtr<AbstractModelGrid> self(this);
        // Resolved before the base sees the release, so its click handling already works with the
        // final selection.
        resolvePendingClick();
        if (!self)
            return;
    }
    AbstractGrid::onViewportMouse(event);
}

void AbstractModelGrid::onMouseCaptureLost(wxMouseCaptureLostEvent& event)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    // Losing the capture means the button release may never arrive, so the waiting press is
    // settled here as if it had.
    resolvePendingClick();
    if (self)
        AbstractGrid::onMouseCaptureLost(event);
}

void AbstractModelGrid::onCellDrag(GridCellEvent& event)
{
    Model* const model = liveModel();
    if (model == nullptr || m_selection.isEmpty())
        return;
    if (m_pendingClick) {
        // Once the drag has started the press no longer selects anything on release.
        if (!m_pendingIndex.isValid())
            return;
        if (!m_dragOnPress) {
            const int dragX = FromDIP(wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
            const int dragY = FromDIP(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
            if (!beyondDragDistance(m_pressPosition, event.position, dragX, dragY))
                return;
        }
        // Only the index is dropped; m_pendingClick stays set. Further moves of the same drag then
        // stop at the validity test above, so dragStarted is sent once per press.
        m_pendingIndex = ModelIndex::invalid();
        emitDragStarted(event);
        return;
    }
    if (m_dragOnPress) {
        emitDragStarted(event);
        return;
    }
    const std::optional<ModelSelection> next =
        dragSelection(m_selection, pressedIndex(event.row, event.column), selectionMode(), m_dragBase, *model);
    if (next)
        setSelection(*next);
}

void AbstractModelGrid::emitDragStarted(GridCellEvent& event)
{
    resetPressTracking();
    // Nothing of the grid is touched after the signal, so a listener may destroy it during the
    // drag.
    dragStarted.emit(event);
}

void AbstractModelGrid::onCellDoubleClick(GridCellEvent& event)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    if (liveModel() != nullptr) {
        const ModelIndex index = indexOf(event.row, event.column);
        if (hasListeners(cellDoubleClicked)) {
            cellDoubleClicked.emit(index);
            if (!self)
                return;
        }
        if (hasListeners(activated)) {
            activated.emit(index);
            if (!self)
                return;
        }
        if (hasListeners(rootActivated)) {
            rootActivated.emit(mapToRoot(index));
            if (!self)
                return;
        }
        // The box is toggled after the signals, so listeners to the double click still read the
        // old check state.
        toggleCheck(index);
        if (!self)
            return;
    }
    AbstractGrid::onCellDoubleClick(event);
}

void AbstractModelGrid::toggleCheck(const ModelIndex& index)
{
    Model* const model = liveModel();
    if (model == nullptr || !index.isValid())
        return;
    const int flags = model->flags(index);
    // Items with the 0x80 bit set are left alone even if checkable; onCellClick makes the same
    // test before it looks at the box.
    if ((flags & ModelFlag::Checkable) == 0 || (flags & 0x80) != 0)
        return;
    const bool value = !model->data(index, ValueRole::CheckState).toBool();
    // The signal goes out only if the model accepted the value; a refused change is not announced.
    if (model->setData(index, ValueRole::CheckState, Variant(value)))
        checkToggled.emit(index, value);
}

void AbstractModelGrid::onCellClick(GridCellEvent& event)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    if (Model* const model = liveModel()) {
        const ModelIndex index = indexOf(event.row, event.column);
        const int flags = model->flags(index);
        if ((flags & ModelFlag::Checkable) != 0 && (flags & 0x80) == 0) {
            // The renderer is asked for the box with the column's alignment, so the area that
            // reacts is the one it gives for that alignment. A click elsewhere in the cell toggles
            // nothing.
            const wxRect box = cellRenderer()->checkBoxRect(cellRect(event.row, event.column),
                                                            GridColumnStyle{columnAlignment(event.column), this});
            if (box.Contains(event.position)) {
                toggleCheck(index);
                if (!self)
                    return;
            }
        }
    }
    AbstractGrid::onCellClick(event);
}

void AbstractModelGrid::onContextMenu(wxContextMenuEvent& event)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    AbstractGrid::onContextMenu(event);
    if (!self)
        return;
    // Listeners get the first selected item as a root index, or the invalid index when nothing is
    // selected.
    const ModelIndex index = m_rootSelection.isEmpty() ? ModelIndex::invalid() : m_rootSelection.at(0);
    if (hasListeners(contextMenuRequested)) {
        // A listener counts as having handled the event, so it is not passed on for further
        // processing. If both signals have listeners, both are sent.
        event.Skip(false);
        contextMenuRequested.emit(index);
        if (!self)
            return;
    }
    if (hasListeners(contextMenuAt)) {
        event.Skip(false);
        // The position is in screen coordinates, and it can be wxDefaultPosition when the menu was
        // opened from the keyboard.
        contextMenuAt.emit(index, event.GetPosition());
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void AbstractModelGrid::onKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    // Written on every key press, so any other key clears it. onKeyUp activates only if the
    // matching press arrived here: an Enter that was pressed in another window and released over
    // the grid does nothing.
    m_enterDown = isEnter(code);
    if (liveModel() == nullptr) {
        AbstractGrid::onKeyDown(event);
        return;
    }
    const GuardedPtr<AbstractModelGrid> self(this);
    // Enter and Space toggle the first selected entry and then still go on to the base through the
    // default branch below.
    if ((isEnter(code) || code == WXK_SPACE) && !m_selection.isEmpty()) {
        toggleCheck(m_selection.at(0));
        if (!self)
            return;
    }
    int dx = 0;
    int dy = 0;
    switch (code) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: dx = -1; break;
    case WXK_UP:
    case WXK_NUMPAD_UP: dy = -1; break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: dx = 1; break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: dy = 1; break;
    default:
        AbstractGrid::onKeyDown(event);
        return;
    }
    // With a single column there is nowhere to move sideways, so Left and Right collapse and
    // expand the first selected item. With no selection they fall through to moveCursor.
    if (dx != 0 && colAxis().count() == 1 && !m_selection.isEmpty()) {
        expandByKey(m_selection.at(0), dx > 0);
        return;
    }
    const int mode = selectionMode();
    // The range test relies on the order of the mode values: Shift extends in the modes from
    // Toggle to Multiple, and in the others it moves the cursor like a plain arrow key.
    if (event.ShiftDown() && mode >= SelectionMode::Toggle && mode <= SelectionMode::Multiple)
        extendSelection(dx, dy);
    else
        moveCursor(dx, dy);
    if (self)
        SetFocus();
}

void AbstractModelGrid::onKeyUp(wxKeyEvent& event)
{
    if (isEnter(event.GetKeyCode())) {
        const bool wasDown = m_enterDown;
        // Reset before anything is sent, so one press activates at most once.
        m_enterDown = false;
        if (wasDown && !m_selection.isEmpty() && hasListeners(activated)) {
            activated.emit(m_selection.at(0));
            return;
        }
    }
    AbstractGrid::onKeyUp(event);
}

// ---------------------------------------------------------------------------------------------
// In-place editing

wxWindow* AbstractModelGrid::createEditor(int row, int column)
{
    Model* const model = liveModel();
    if (m_editorFactory == nullptr || model == nullptr || row < 0 || column < 0)
        return nullptr;
    const ModelIndex index = indexOf(row, column);
    if ((model->flags(index) & ModelFlag::Editable) == 0)
        return nullptr;
    // The factory is outside code that may destroy the viewport. The weak reference lets the Thaw
    // that pairs with the Freeze be skipped when the window is gone.
    const wxWeakRef<wxWindow> viewportRef(viewport());
    viewport()->Freeze();
    Model* target = model;
    ModelIndex targetIndex = index;
    // Model and index are switched together, because an index means something only in the model it
    // came from. releaseEditor makes the same switch when the editor is given back.
    if (m_editorFactory->editsRootModel() && model->rootModel() != nullptr) {
        target = model->rootModel();
        targetIndex = model->mapToRoot(index);
    }
    const ModelEditorStyle style{columnAlignment(column), static_cast<int>(GetWindowStyleFlag()), m_editByTyping};
    wxWindow* const editor = m_editorFactory->createEditor(viewport(), *target, targetIndex, style, this);
    if (viewportRef)
        viewportRef->Thaw();
    return editor;
}

void AbstractModelGrid::releaseEditor(wxWindow* editor, int row, int column)
{
    if (m_editorFactory == nullptr) {
        AbstractGrid::releaseEditor(editor, row, column);
        return;
    }
    Model* const model = liveModel();
    // Row -1 is what cancelEditorOfGoneItem sets before it closes the editor. The factory cannot
    // be given an index then, so the window is destroyed without it.
    if (model == nullptr || row < 0) {
        // The factory may have been the model; no row names a gone item.
        destroyLater(editor);
        return;
    }
    Model* target = model;
    ModelIndex index = indexOf(row, column);
    if (m_editorFactory->editsRootModel() && model->rootModel() != nullptr) {
        target = model->rootModel();
        index = model->mapToRoot(index);
    }
    m_editorFactory->destroyEditor(editor, *target, index);
}

void AbstractModelGrid::setEditorFactory(ModelEditorFactory* factory)
{
    m_editorFactory = factory;
}

bool AbstractModelGrid::setEditor(wxWindow* editor, int row, int column, bool focus)
{
    const GuardedPtr<AbstractModelGrid> self(this);
    const bool set = AbstractGrid::setEditor(editor, row, column, focus);
    // Called for a null editor too: followEditedItem first cuts the old connections and then
    // stops, as there is nothing to follow.
    if (self)
        followEditedItem();
    return set;
}

void AbstractModelGrid::moveEditorTo(const ModelIndex& view, CloseEditorAction action)
{
    if (!m_editor)
        return;
    // The item has no place in the view any more. The caller's action decides the fate of the
    // typed text: a new selection commits it, a vanished item cancels it.
    if (!view.isValid() || view.row() < 0) {
        if (action == CloseEditorAction::Cancel)
            cancelEditorOfGoneItem();
        else
            closeEditor(action);
        return;
    }
    const wxRect before = m_editor->GetRect();
    m_editRow = view.row();
    if (!view.isWholeRow())
        m_editColumn = view.column();
    repositionEditor();
    // Repositioning may have closed the editor, so it is tested again before its rectangle is
    // read.
    if (!m_editor)
        return;
    const wxRect after = m_editor->GetRect();
    if (after != before) {
        // The view moves with the item, so the editor stays where the user saw it.
        int ux = 0;
        int uy = 0;
        GetScrollPixelsPerUnit(&ux, &uy);
        int vx = 0;
        int vy = 0;
        GetViewStart(&vx, &vy);
        // Scroll counts in scroll units and -1 leaves a direction as it is. If the editor moved
        // from y 40 to y 240 with 20 pixels per unit and the view started at unit 5, the view goes
        // to 5 + 200 / 20 = 15. The repositioning that follows accounts for the new scroll offset.
        Scroll(ux > 0 ? vx + (after.x - before.x) / ux : -1, uy > 0 ? vy + (after.y - before.y) / uy : -1);
        repositionEditor();
    }
}

void AbstractModelGrid::cancelEditorOfGoneItem()
{
    if (!m_editor)
        return;
    // Set before the close, so that releaseEditor sees a negative row and does not build an index
    // for an item that no longer exists.
    m_editRow = -1;
    closeEditor(CloseEditorAction::Cancel);
}

void AbstractModelGrid::stopFollowingEditedItem()
{
    m_rootInsertedConnection.disconnect();
    m_rootRemovedConnection.disconnect();
    m_rootChangedConnection.disconnect();
    m_rootLayoutConnection.disconnect();
    m_editRoot = nullptr;
    m_editRootItem = ModelIndex::invalid();
}

void AbstractModelGrid::followEditedItem()
{
    // Old connections are dropped before anything is checked, so a second editor never leaves the
    // grid listening to two roots.
    stopFollowingEditedItem();
    Model* const model = liveModel();
    if (!m_editor || model == nullptr)
        return;
    // Over a proxy the view's rows are no names of items: the root's are, and the root tells
    // what becomes of them. A grid over its root model hears it all as its own model's.
    Model* const root = model->rootModel();
    if (root == nullptr || root == model)
        return;
    m_editRoot = root;
    m_editRootItem = model->mapToRoot(indexOf(m_editRow, m_editColumn));
    // The number of rows next to the edited item is remembered. editedModelReset compares it to
    // tell a mere re-sort from an insertion or removal in the root.
    m_editRootRows = root->rowCount(root->parent(m_editRootItem));
    m_rootInsertedConnection = root->rowsInserted.connect(this, &AbstractModelGrid::onRootRowsInserted);
    m_rootRemovedConnection = root->rowsRemoved.connect(this, &AbstractModelGrid::onRootRowsRemoved);
    m_rootChangedConnection = root->changed.connect(this, &AbstractModelGrid::onRootChanged);
    m_rootLayoutConnection = root->structureChanged.connect(this, &AbstractModelGrid::onRootStructureChanged);
}

void AbstractModelGrid::editedRowsInserted(const ModelIndex& parent, int first, int last)
{
    // The grid's rows are its model's top-level rows.
    if (!m_editor || parent.isValid() || first > last || m_editRow < first)
        return;
    // With the editor on row 7, inserting rows 2 to 4 moves it to 7 + 3 = 10. An insertion at row
    // 7 itself also pushes it down, while one at row 8 returned above.
    m_editRow += last - first + 1;
    repositionEditor();
}

void AbstractModelGrid::editedRowsRemoved(const ModelIndex& parent, int first, int last)
{
    if (!m_editor || parent.isValid() || first > last || m_editRow < first)
        return;
    // With the editor on row 7, removing rows 6 to 8 takes its item away, so it is cancelled.
    // Removing rows 2 to 4 moves it to 7 - 3 = 4.
    if (m_editRow <= last) {
        cancelEditorOfGoneItem();
        return;
    }
    m_editRow -= last - first + 1;
    repositionEditor();
}

void AbstractModelGrid::editedModelReset()
{
    if (!m_editor)
        return;
    // Over a proxy whose root did not reset, the root still names the item: a re-sort moves
    // the editor with it. Without one, the rows may all be other items now.
    Model* const model = liveModel();
    Model* const root = m_editRoot.get();
    // No root is followed when the grid sits directly on its root model, so after a reset nothing
    // can tell where the item went.
    if (root == nullptr || model == nullptr) {
        cancelEditorOfGoneItem();
        return;
    }
    // A proxy may tell the root's own insertions and removals as a reset before the root's
    // signal reaches the grid: the root's count has moved then, and its signal decides.
    if (root->rowCount(root->parent(m_editRootItem)) != m_editRootRows)
        return;
    moveEditorTo(model->mapFromRoot(m_editRootItem), CloseEditorAction::Cancel);
}

void AbstractModelGrid::onRootRowsInserted(const ModelIndex& parent, int first, int last)
{
    Model* const model = liveModel();
    Model* const root = m_editRoot.get();
    // Only changes among the siblings of the edited item count, since rows added under another
    // parent do not alter its row number.
    if (!m_editor || model == nullptr || root == nullptr || first > last || !(root->parent(m_editRootItem) == parent))
        return;
    // Refreshed even when the item itself stays put, otherwise the next re-sort would look like an
    // unannounced change in editedModelReset.
    m_editRootRows = root->rowCount(parent);
    // With the item at root row 3, inserting rows 1 to 2 makes it row 3 + 2 = 5. The index is
    // renewed before it is mapped, as the old one now names another item.
    if (m_editRootItem.row() >= first)
        m_editRootItem = root->index(m_editRootItem.row() + last - first + 1, m_editRootItem.column(), parent);
    moveEditorTo(model->mapFromRoot(m_editRootItem), CloseEditorAction::Cancel);
}

void AbstractModelGrid::onRootRowsRemoved(const ModelIndex& parent, int first, int last)
{
    Model* const model = liveModel();
    Model* const root = m_editRoot.get();
    if (!m_editor || model == nullptr || root == nullptr || first > last || !(root->parent(m_editRootItem) == parent))
        return;
    m_editRootRows = root->rowCount(parent);
    // The edited item itself was removed, so the edit is cancelled, not committed. An item below
    // the removed rows moves up: row 9 with rows 2 to 4 removed becomes row 6.
    if (m_editRootItem.row() >= first && m_editRootItem.row() <= last) {
        cancelEditorOfGoneItem();
        return;
    }
    if (m_editRootItem.row() > last)
        m_editRootItem = root->index(m_editRootItem.row() - (last - first + 1), m_editRootItem.column(), parent);
    moveEditorTo(model->mapFromRoot(m_editRootItem), CloseEditorAction::Cancel);
}

void AbstractModelGrid::onRootChanged(const ModelSelection& rows, const Model* /*model*/)
{
    // An empty list is a reset of the root, after which the remembered root index may name another
    // item. Changes to named rows leave the editor open.
    if (rows.isEmpty())
        cancelEditorOfGoneItem();
}

void AbstractModelGrid::onRootStructureChanged()
{
    // A new structure leaves the stored root index without a sure meaning, so the editor is not
    // moved but cancelled.
    cancelEditorOfGoneItem();
}

// ---------------------------------------------------------------------------------------------
// Drop indicators

void AbstractModelGrid::adjustDropIndicatorRect(wxRect& /*rect*/, const wxRect& /*cellRect*/,
                                                const ModelIndex& /*index*/)
{
}

void AbstractModelGrid::setDropInsertIndicator(const ModelIndex& index, bool before)
{
    m_dropInsertIndex = index;
    m_dropInsertBefore = before;
    invalidate();
    Refresh();
}

void AbstractModelGrid::setDropTargetIndicator(const ModelIndex& index)
{
    m_dropTargetIndex = index;
    invalidate();
    Refresh();
}

void AbstractModelGrid::clearDropIndicators()
{
    m_dropInsertIndex = ModelIndex::invalid();
    m_dropTargetIndex = ModelIndex::invalid();
    invalidate();
    Refresh();
}

void AbstractModelGrid::paintOverlay(wxDC& dc, const wxRect& rect)
{
    AbstractGrid::paintOverlay(dc, rect);
    const ModelIndex& shown = m_dropTargetIndex.isValid() ? m_dropTargetIndex : m_dropInsertIndex;
    if (!shown.isValid() || liveModel() == nullptr)
        return;
    const wxRect cell = shown.isWholeRow() ? rowRect(shown.row()) : cellRect(shown.row(), shown.column());
    wxRect box = cell;
    // An index in the first column, or with a column below it, lets a subclass change the box
    // through the hook, whose default leaves it as it is.
    if (shown.column() <= 0)
        adjustDropIndicatorRect(box, cell, shown);
    // The transparent brush keeps the cell's content visible inside the target frame.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 3, wxPENSTYLE_SOLID));
    if (m_dropInsertIndex.isValid()) {
        // The line lies on the upper edge for an insertion before the row and on the lower edge
        // for one after it.
        const int y = m_dropInsertBefore ? box.GetTop() : box.GetBottom();
        dc.DrawLine(box.GetLeft(), y, box.GetLeft() + box.GetWidth() - 1, y);
    } else {
        dc.DrawRectangle(box.x, box.y, box.width, box.height + 1);
    }
}

// ---------------------------------------------------------------------------------------------

ModelGrid::ModelGrid(wxWindow* parent, int style) : AbstractModelGrid(parent, style) {}

ModelGridAuto::ModelGridAuto(wxWindow* parent, int style)
    : AbstractModelGrid(parent, std::make_unique<GridAxisAutoVariable>().release(), nullptr, style)
{
    setRowHeightFollowsFont();
    setEllipsizeText(true);
    invalidate();
}

} // namespace kelm::gui::wx
