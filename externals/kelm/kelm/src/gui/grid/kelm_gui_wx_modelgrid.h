// The grid that shows an item model cell by cell: cell queries answered from the model, axes
// kept in step with its signals, the selection held in the model's terms and in the root
// model's, presses, keys and check boxes turned into selections and model edits, and in-place
// editors made by an editor factory.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "core/kelm_slot.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <wx/gdicmn.h>

#include <optional>

namespace kelm::gui::wx {

class AbstractModelGrid : public AbstractGrid
{
public:
    AbstractModelGrid(wxWindow* parent, int style);
    AbstractModelGrid(wxWindow* parent, GridAxis* columnAxis, GridAxisFixed* rowAxis, int style);
    ~AbstractModelGrid() override;

    // ---- virtual operations, in slot order
    virtual void setModel(Model* model);
    virtual ModelIndex indexAtClientPoint(int x, int y);
    virtual void setRootSelection(const ModelSelection& selection);
    virtual void setSelectionFromModel(const ModelSelection& selection, const Model* from);
    virtual void extendSelection(int dx, int dy);
    virtual void setAllExpanded(bool expand);
    virtual void expandByKey(const ModelIndex& index, bool expand);
    virtual ModelSelection selectionInModel(const Model* target);
    virtual void setEditorFactory(ModelEditorFactory* factory);
    virtual void onModelLayout();
    virtual void clearModel();
    virtual void ensureRootIndexVisible(const ModelIndex& index);
    virtual void ensureSelectionVisible(const ModelSelection& selection);
    virtual void adjustDropIndicatorRect(wxRect& rect, const wxRect& cellRect, const ModelIndex& index);
    virtual void toggleCheck(const ModelIndex& index);
    virtual void setDropInsertIndicator(const ModelIndex& index, bool before);
    virtual void setDropTargetIndicator(const ModelIndex& index);
    virtual void clearDropIndicators();
    virtual void revalidateSelection();
    virtual void emitDragStarted(GridCellEvent& event);
    virtual void onRowsInserted(const ModelIndex& parent, int first, int last);
    virtual void onRowsRemoved(const ModelIndex& parent, int first, int last);
    virtual void onModelChanged(const ModelSelection& rows, const Model* model);
    virtual void onSourceChanged(Model* proxy, Model* source);
    virtual void onLayoutChanged();

    // ---- base operations answered from the model
    String cellText(int row, int column) override;
    String cellToolTip(int row, int column) override;
    int columnSpan(int row, int column) override;
    int rowSpan(int row, int column) override;
    int cellHoverFlags(int row, int column) override;
    Model* model() override;
    ModelIndex indexAtPoint(int x, int y) override;
    ModelIndex indexOf(int row, int column) override;
    ModelIndex rootIndexOf(int row, int column) override;
    ModelIndex mapToRoot(const ModelIndex& index) override;
    ModelIndex mapFromRoot(const ModelIndex& index) override;
    const ModelSelection& selection() override;
    const ModelSelection& rootSelection() override;
    bool isCellSelected(int row, int column) override;
    bool deleteSelection() override;
    bool tabStaysInGrid(wxKeyEvent& event) override;
    void cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text) override;
    void ensureCurrentVisible() override;
    void ensureIndexVisible(const ModelIndex& index) override;
    void editCurrent(int focusMode) override;
    void setSelection(const ModelSelection& selection) override;
    void clearSelection() override;
    bool moveCursor(int dx, int dy) override;
    void relayout() override;
    void onCellMouseDown(GridCellEvent& event) override;
    void onViewportMouse(wxMouseEvent& event) override;
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event) override;
    void onCellDrag(GridCellEvent& event) override;
    void onCellDoubleClick(GridCellEvent& event) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onKeyUp(wxKeyEvent& event) override;
    void refreshCells(const ModelSelection& cells) override;
    void onCellClick(GridCellEvent& event) override;
    void onContextMenu(wxContextMenuEvent& event) override;
    void paintOverlay(wxDC& dc, const wxRect& rect) override;
    wxWindow* createEditor(int row, int column) override;
    // A factory's editor goes back to its factory; one whose model or item is gone meanwhile
    // (row -1) is cancelled quietly: destroyed later, the factory not asked.
    void releaseEditor(wxWindow* editor, int row, int column) override;
    // The open editor follows its item: it moves with rows inserted and removed above it
    // and with a proxy's reordering, and is cancelled when its item is removed or its model
    // (or the root model) resets, so that a commit never writes into another item.
    bool setEditor(wxWindow* editor, int row, int column, bool focus) override;

    // ---- non-virtual operations
    void resyncWithModel();
    void updateAxisCounts();
    void refreshRowsFrom(int first, const ModelIndex& parent);
    void syncSecondarySelection();
    bool anySelectedCellVisible();
    bool hasSelection() const noexcept { return !m_selection.isEmpty(); }
    bool hasRootSelection() const noexcept { return !m_rootSelection.isEmpty(); }
    void selectLastRow();

    void setDragOnPress(bool on) noexcept { m_dragOnPress = on; }
    void setKeepSelectionBySource(bool on) noexcept { m_keepSelectionBySource = on; }
    void setCursorFromCurrent(bool on) noexcept { m_cursorFromCurrent = on; }
    ModelEditorFactory* editorFactory() const noexcept { return m_editorFactory; }
    bool pendingClick() const noexcept { return m_pendingClick; }
    const ModelIndex& dropInsertIndex() const noexcept { return m_dropInsertIndex; }
    bool dropInsertBefore() const noexcept { return m_dropInsertBefore; }
    const ModelIndex& dropTargetIndex() const noexcept { return m_dropTargetIndex; }

    Signal<const ModelSelection&> selectionChanged;
    Signal<const ModelSelection&> rootSelectionChanged;
    Signal<const ModelIndex&> cellClicked;
    Signal<const ModelIndex&> cellDoubleClicked;
    Signal<const ModelIndex&> activated;
    Signal<const ModelIndex&> rootCellClicked;
    Signal<const ModelIndex&> rootActivated;
    Signal<GridCellEvent&> dragStarted;
    Signal<Model*> modelChanged;
    Signal<const ModelIndex&> contextMenuRequested;
    Signal<const ModelIndex&, wxPoint> contextMenuAt;
    Signal<const ModelIndex&, bool> checkToggled;

private:
    Model* liveModel() const { return m_model.get(); }
    void connectModel(Model& model);
    void disconnectModel();
    // Both headers, when set, get model (null detaches them).
    void bindHeaders(Model* model);
    // The selection shaped by the unit and cut to the indexes valid in model.
    ModelSelection shaped(const ModelSelection& selection, const Model& model) const;
    // With keepSelectionBySource: the root selection, cut to the root model, shown again.
    void reselectRootItems(Model& model);
    ModelIndex pressedIndex(int row, int column);
    void pressSelect(GridCellEvent& event, const ModelIndex& index);
    void resolvePendingClick();
    // The editor moved to the view index, the grid scrolled by its move so that it stays
    // where the user saw it; when the index is invalid, committed, or cancelled as an editor
    // whose item is gone.
    void moveEditorTo(const ModelIndex& view, CloseEditorAction action);
    // Cancels the editor of an item that is gone: no row names it, so the editor goes without
    // the factory, which would take it back at the row now another item's.
    void cancelEditorOfGoneItem();
    // The edited item as the root model names it, and the root's signals heard while an
    // editor is open over a proxy.
    void followEditedItem();
    void stopFollowingEditedItem();
    void editedRowsInserted(const ModelIndex& parent, int first, int last);
    void editedRowsRemoved(const ModelIndex& parent, int first, int last);
    // A reset or a structure change of the grid's own model.
    void editedModelReset();
    void onRootRowsInserted(const ModelIndex& parent, int first, int last);
    void onRootRowsRemoved(const ModelIndex& parent, int first, int last);
    void onRootChanged(const ModelSelection& rows, const Model* model);
    void onRootStructureChanged();

    GuardedPtr<Model> m_model;
    ModelEditorFactory* m_editorFactory = nullptr;
    bool m_pendingClick = false;
    bool m_dragOnPress = false;
    ModelIndex m_pendingIndex;
    std::optional<ModelSelection> m_dragBase;
    ModelIndex m_dropInsertIndex;
    bool m_dropInsertBefore = false;
    ModelIndex m_dropTargetIndex;
    bool m_keepSelectionBySource = false;
    wxPoint m_pressPosition;
    bool m_cursorFromCurrent = false;
    bool m_enterDown = false;
    SignalConnection m_changedConnection;
    SignalConnection m_rowsInsertedConnection;
    SignalConnection m_rowsRemovedConnection;
    SignalConnection m_sourceChangedConnection;
    SignalConnection m_layoutConnection;
    GuardedPtr<Model> m_editRoot;
    ModelIndex m_editRootItem;
    // The rows beside the edited item in the root, as last heard from it.
    int m_editRootRows = 0;
    SignalConnection m_rootInsertedConnection;
    SignalConnection m_rootRemovedConnection;
    SignalConnection m_rootChangedConnection;
    SignalConnection m_rootLayoutConnection;
};

// The model-bound grid with the default axes.
class ModelGrid : public AbstractModelGrid
{
public:
    explicit ModelGrid(wxWindow* parent, int style = wxVSCROLL | wxHSCROLL);
};

// The model-bound grid whose columns always share the visible width.
class ModelGridAuto : public AbstractModelGrid
{
public:
    explicit ModelGridAuto(wxWindow* parent, int style = wxVSCROLL | wxHSCROLL);
};

} // namespace kelm::gui::wx
