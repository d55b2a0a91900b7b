// The toolkit's owner-drawn grid: geometry from two grid axes, optional header windows, a
// viewport child that receives paint, mouse and keys, painting through a back buffer, and
// everything that depends on data left to virtual operations with neutral defaults.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "core/kelm_slot.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/layout/kelm_gui_wx_autoscroller.h"
#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "gui/grid/kelm_gui_wx_gridcellevent.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class wxMouseEvent;

namespace kelm {

class Model;

// How an in-place editor ends: its content dropped or transferred first.
enum class CloseEditorAction
{
    Cancel = 0,
    Commit = 1,
};

// The grid that hosts in-place editors, as editor factories and editors see it.
class ModelEditorHost
{
public:
    virtual ~ModelEditorHost() = default;
    virtual void closeEditor(CloseEditorAction action);

protected:
    ModelEditorHost() = default;
    ModelEditorHost(const ModelEditorHost&) = default;
    ModelEditorHost& operator=(const ModelEditorHost&) = default;
};

} // namespace kelm

namespace kelm::gui::wx {

class AbstractGrid;
class GridAxisGridAdapter;

// Marks the toolkit's grid classes.
class Grids
{
};

// A header window adapter beside the grid's cells, kept in step with an axis.
class GridHeader : public RefCountedGuardedObject
{
public:
    virtual wxWindow* window() = 0;
    // Binds the header to the grid's model; headers that show nothing of it ignore it.
    virtual void setModel(Model* /*model*/) {}
    // wxHORIZONTAL for a column header, wxVERTICAL for a row header.
    virtual int orientation() = 0;
    virtual wxSize headerSize() = 0;
    virtual int itemCount() = 0;
    virtual void setItemSize(int index, float size) = 0;
    virtual void setUniformItemSize(double size) = 0;
    virtual void setGeometry(const wxRect& rect) = 0;
    // Pixels along the header's orientation.
    virtual void scrollTo(int pixels) = 0;
    virtual void setItemAlignment(int index, int alignment) = 0;

    // Copies the axis's sizes in: one call for a uniform axis, else one per entry both know.
    void syncFromAxis(GridAxis* axis);
};

// The child window covering the cell area; hands its events to the grid.
class GridViewport : public Panel
{
public:
    GridViewport(AbstractGrid* grid, long style);

    AbstractGrid* grid() const noexcept { return m_grid; }
    bool escapePassThrough() const noexcept { return m_escapePassThrough; }
    void setEscapePassThrough(bool on) noexcept { m_escapePassThrough = on; }

    // The grid's scrolling moves the viewport's content: every change of the scroll offset
    // passes here, so the grid learns of it.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void onPaintEvent(wxPaintEvent& event);
    void onMouseEvent(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onCharHookEvent(wxKeyEvent& event);
    void onKeyDownEvent(wxKeyEvent& event);
    void onKeyUpEvent(wxKeyEvent& event);

    AbstractGrid* m_grid;
    bool m_escapePassThrough = false;
    std::set<std::pair<int, int>> m_chords;   // (key code, modifier bits: Alt 1, Control 2, Shift 4)
};

class AbstractGrid : public ScrolledWindow, public IColourObserver, public ModelEditorHost, public Grids
{
public:
    static constexpr int AllColumns = ModelIndex::AllColumns;

    // Either axis may be null (made on first use); the grid owns both.
    AbstractGrid(wxWindow* parent, GridAxis* columnAxis, GridAxisFixed* rowAxis, long style);
    ~AbstractGrid() override;
    AbstractGrid(const AbstractGrid&) = delete;
    AbstractGrid& operator=(const AbstractGrid&) = delete;

    // ---- virtual operations, in slot order
    virtual String cellText(int row, int column);
    virtual String cellToolTip(int row, int column);
    virtual int columnSpan(int row, int column);
    virtual int rowSpan(int row, int column);
    virtual void setColumnHeader(const GuardedPtr<GridHeader>& header);
    virtual void setRowHeader(const GuardedPtr<GridHeader>& header);
    virtual void setRowCount(int count);
    virtual void setColumnCount(int count);
    virtual wxRect cellRect(int row, int column);
    virtual int cellHoverFlags(int row, int column);
    virtual Model* model();
    virtual ModelIndex indexAtPoint(int x, int y);
    virtual ModelIndex indexOf(int row, int column);
    virtual ModelIndex rootIndexOf(int row, int column);
    virtual ModelIndex mapFromRoot(const ModelIndex& index);
    virtual ModelIndex mapToRoot(const ModelIndex& index);
    virtual const ModelSelection& selection();
    virtual const ModelSelection& rootSelection();
    virtual int lockUpdates(bool lock);
    virtual void invalidate();
    virtual void relayout();
    virtual void refreshCells(const ModelSelection& cells);
    virtual void markCellsDirty(const ModelSelection& cells);
    virtual void applyStretchColumn(int column);
    virtual void setSelectionUnit(int unit);
    virtual void setSelectionMode(int mode);
    virtual void setEditTriggers(int triggers);
    virtual void setSelection(const ModelSelection& selection);
    virtual bool moveCursor(int dx, int dy);
    virtual void ensureCurrentVisible();
    virtual void ensureIndexVisible(const ModelIndex& index);
    virtual bool deleteSelection();
    virtual int findRowByPrefix(const String& text, int column, int fromRow);
    virtual bool selectRowByPrefix(const String& text, int column, int fromRow);
    virtual int findRowByText(const String& text, int column, int fromRow);
    virtual void selectRowByText(const String& text, int column, int fromRow);
    virtual void editCurrent(int focusMode);
    virtual void clearSelection();
    virtual bool isCellSelected(int row, int column);
    virtual void cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text);
    virtual wxWindow* beginEdit(int row, int column, int focusMode);
    virtual bool setEditor(wxWindow* editor, int row, int column, bool focus);
    virtual bool tabStaysInGrid(wxKeyEvent& event);
    virtual void drawCell(GridCellRenderInfo& info);
    virtual wxRect editorRect(GridCellRenderInfo& info);
    virtual void onSysColourChanged(wxSysColourChangedEvent& event);
    virtual void onClose(wxCloseEvent& event);
    virtual void onPaint(wxPaintEvent& event);
    virtual void onViewportPaint(wxPaintEvent& event);
    virtual void renderToBuffer(wxDC& dc);
    virtual void blitBuffer(wxDC& memoryDC, wxDC& paintDC);
    virtual void onViewportMouse(wxMouseEvent& event);
    virtual void layout();
    virtual void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    virtual void onSize(wxSizeEvent& event);
    virtual void paintRect(wxDC& dc, const wxRect& rect);
    virtual void paintOverlay(wxDC& dc, const wxRect& rect);
    virtual void drawGridLines(wxDC& dc, const wxRect& rect);
    virtual void drawCellsIn(wxDC& dc, const wxRect& rect);
    virtual void drawDirtyCells(wxDC& dc, const wxRect& rect);
    virtual void onContextMenu(wxContextMenuEvent& event);
    virtual void onCellMouseDown(GridCellEvent& event);
    virtual void onCellMouseUp(GridCellEvent& event);
    virtual void onCellClick(GridCellEvent& event);
    virtual void onCellDoubleClick(GridCellEvent& event);
    virtual void onCellDrag(GridCellEvent& event);
    virtual void onColumnResize(int column);
    virtual void onRowResize(int row);
    virtual void onScrollWin(wxScrollWinEvent& event);
    virtual void onCellEnter(GridCellEvent& event);
    virtual void onCellLeave(GridCellEvent& event);
    virtual void onEditorClose(wxCloseEvent& event);
    virtual void onNavigationKey(wxNavigationKeyEvent& event);
    virtual wxWindow* createEditor(int row, int column);
    virtual void destroyEditor(wxWindow*& editor, CloseEditorAction action);
    virtual void releaseEditor(wxWindow* editor, int row, int column);
    virtual void onCharHook(wxKeyEvent& event);
    virtual void onKeyDown(wxKeyEvent& event);
    virtual void onKeyUp(wxKeyEvent& event);
    virtual void onAutoScroll(int orientation, int direction);

    // ---- wx window overrides
    bool Enable(bool enable = true) override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;
    void SetWindowStyleFlag(long style) override;

    // ---- the in-place editor host
    void closeEditor(CloseEditorAction action) override;

    // ---- colours observed
    void colourChanged(IColourSource* source) override;

    // ---- non-virtual operations
    GridAxisFixed& rowAxis();
    GridAxis& colAxis();
    void setColumnAxis(GridAxis* axis);

    void setColWidth(int column, float width);
    void resizeColumnFromHeader(int column, float width);
    void setDefaultColWidth(float width);
    void setMinColWidth(float width);
    void setGridLineWidth(int width);
    void setColWidthsFromContent(const int* widths, std::size_t count);
    void setRelativeColWidths(const float* fractions, std::size_t count);
    void fitFirstColumnToContent();

    void setRowHeight(float height);
    void setRowHeightAt(int row, float height);
    void applyRendererRowHeight();
    void setRowHeightFollowsFont();

    void setStretchColumn(int column);
    void setStretchLastColumn(bool on);
    bool isStretchColumn(int column) const;
    int stretchColumn() const noexcept { return m_stretchColumn; }
    int lastColumn();

    // Content coordinates; either output may be null.
    void cellAt(int x, int y, int* row, int* column);
    wxRect cellRectInView(int row, int column);
    wxRect rowRect(int row);
    wxRect visibleCellRect(int row, int column);
    bool isCellVisible(int row, int column);
    void visibleRows(int* first, int* last);
    wxRect cellAreaRect();
    wxRect viewportRect();

    // The headers set with setColumnHeader and setRowHeader; null when none is alive.
    GridHeader* columnHeader() const { return m_columnHeader.get(); }
    GridHeader* rowHeader() const { return m_rowHeader.get(); }
    // A model-bound header grid showing the model's column titles (wxHORIZONTAL) or row
    // header texts (wxVERTICAL), installed as that header; the grid owns the adapter and
    // deletes the one it replaces, as it does every header it is given.
    GridAxisGridAdapter* createGridWithHeader(int orientation);
    void layoutHeaders();
    void updateVirtualSize();
    void positionViewport();
    void syncColumnHeader();
    void syncRowHeader();
    void refreshHeaders();
    void relayoutAll();
    void repositionEditor();

    void setBackgroundColour(const SmartColour& colour);
    void setTextColour(const SmartColour& colour);
    void setAlternateRowColour(const SmartColour& colour);
    // The colours the window uses now: the disabled pair while it shows the disabled look.
    wxColour backgroundColour();
    wxColour textColour();
    wxColour gridLineColour();
    void setAlternateRows(bool on);
    void setEllipsizeText(bool on);
    bool disabledLookWhenDisabled() const noexcept { return m_disabledLookWhenDisabled; }
    void disableDisabledLook();
    void centreVertically();
    void centreByDefault();
    void showSelectionWhenUnfocused();
    void enableEscapePassThrough();
    void setForceDisabledLook(bool on);

    void setColumnAlignment(int alignment, std::size_t column);
    int columnAlignment(int column) const;
    int verticalAlignment() const noexcept { return m_verticalAlignment; }
    int defaultAlignment() const noexcept { return m_defaultAlignment; }
    bool ellipsizeText() const noexcept { return m_ellipsizeText; }
    bool alternateRows() const noexcept { return m_alternateRows; }
    void setToolTipsEnabled(bool on);
    void hideScrollBars();
    void scrollOffset(int* x, int* y);

    // ---- mouse, keys and scrolling
    // Scrolls as little as shows the cell; neither scrolls nor repaints when it is in view.
    void ensureCellVisible(int row, int column);
    // p in content pixels; the view start becomes p in scroll units.
    void scrollToPoint(wxPoint p);
    bool leftDownInCells() const noexcept { return m_leftDownInCells; }
    bool mouseCaptured() const noexcept { return m_mouseCaptured; }
    bool columnResizeArmed() const noexcept { return m_columnResizeArmed; }
    bool rowResizeArmed() const noexcept { return m_rowResizeArmed; }
    int resizeIndex() const noexcept { return m_resizeIndex; }
    bool dragging() const noexcept { return m_dragging; }
    const GridPressTracker& pressTracker() const noexcept { return m_press; }
    // Derived grids that take a press over for a drag forget it here.
    void resetPressTracking() { m_press.reset(); }
    // Move the open editor to the next or previous cell, row by row; false at the grid's end.
    bool editNextCell();
    bool editPreviousCell();
    // The cell alone becomes the selection, then its editor opens with the focus.
    void selectAndEdit(int row, int column);
    wxWindow* editor() const noexcept { return m_editor.get(); }
    int editRow() const noexcept { return m_editRow; }
    int editColumn() const noexcept { return m_editColumn; }
    bool wasSelectedAtPress() const noexcept { return m_wasSelectedAtPress; }

    IGridCellRenderer* cellRenderer() const noexcept { return m_renderer.get(); }
    void setCellRenderer(const GridCellRendererPtr& renderer);
    void setCellRendererRaw(IGridCellRenderer* renderer);

    GridViewport* viewport() const noexcept { return m_viewport; }
    int updateLock() const noexcept { return m_updateLock; }
    int selectionUnit() const noexcept { return m_selectionUnit; }
    int selectionMode() const noexcept { return m_selectionMode; }
    int editTriggers() const noexcept { return m_editTriggers; }
    bool hasFocusFlag() const noexcept { return m_hasFocus; }
    const ModelSelection& dirtyCells() const noexcept { return m_dirtyCells; }
    const wxBitmap& backBuffer() const noexcept { return m_backBuffer; }

    // Flags that derived grids set directly.
    bool hideSelectionWhenUnfocused = false;
    bool dimSelectionWhenUnfocused = true;
    bool cancelEditOnFocusLoss = false;
    bool hoverHighlight = false;
    bool autoScrollEnabled = false;
    bool useCachedFocus = false;
    bool themedBorder = true;
    bool deleteKeyEnabled = true;

    Signal<int, int> scrolled;
    Signal<GridCellEvent&> cellMouseDown;
    Signal<GridCellEvent&> cellMouseClick;
    Signal<GridCellEvent&> cellMouseDoubleClick;
    Signal<int, int> contextMenu;
    Signal<int, int> columnResized;
    Signal<int, int> rowResized;
    Signal<wxWindow*, CloseEditorAction, bool&, bool&> editorClosing;

public:
    // The pointer entered cell (row, column), -1 for none: leaves the old hover cell and
    // enters the new one. The mouse handling of the viewport moves it.
    void setHoverCell(int row, int column);
    int hoverRow() const noexcept { return m_hoverRow; }
    int hoverColumn() const noexcept { return m_hoverColumn; }
    // A memory DC set up as a paint of the viewport sets it: scroll origin, background brush,
    // text colour and font.
    void prepareBufferDC(wxDC& dc);

protected:
    // Every cell and the headers beside them.
    wxSize DoGetBestSize() const override;

    ModelSelection m_selection;
    ModelSelection m_rootSelection;
    wxWeakRef<wxWindow> m_editor;
    int m_editRow = -1;
    int m_editColumn = -1;
    // Set while an editor opens because a character was typed on the grid.
    bool m_editByTyping = false;
    bool m_wasSelectedAtPress = false;

private:
    friend class GridViewport;

    int headerWidth();    // the row header's width, 0 without a live one
    int headerHeight();   // the column header's height
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    void onViewMoved();
    void updateFocusFrame();
    void onGridPaintFrame(wxPaintEvent& event);
    void postGuarded(void (AbstractGrid::*member)());
    void ensureBuffer(int width, int height, bool keepPicture);
    void shiftBuffer(int dx, int dy);
    // Where a walk over the cells of rect starts (its top-left cell, clamped into the grid)
    // and the last pixels an entry may start at; none without rows or columns.
    struct CellWalk
    {
        int firstRow;
        int firstColumn;
        int lastX;
        int lastY;
    };
    std::optional<CellWalk> cellWalk(const wxRect& rect);
    void drawOneCell(wxDC& dc, int row, int column);
    // Draws the cell covering the hidden (row, column) when it starts before the first row or
    // column of a walk, is not yet in drawn and, with onlyDirty, is itself dirty.
    void drawCoveringCell(wxDC& dc, int row, int column, int firstRow, int firstColumn, bool onlyDirty,
                          std::set<std::pair<int, int>>& drawn);
    void observeColours(bool on);
    void applyPaintState(wxDC& dc);
    bool showsDisabledLook();

    GridCellRendererPtr m_renderer;
    IGridCellRenderer* m_currentRenderer = nullptr;
    GuardedPtr<GridHeader> m_columnHeader;
    GuardedPtr<GridHeader> m_rowHeader;
    wxWindow* m_cornerWindow = nullptr;
    std::unique_ptr<GridAxis> m_columnAxis;
    std::unique_ptr<GridAxisFixed> m_rowAxis;
    int m_selectionUnit = 0;
    int m_selectionMode = 1;
    int m_editTriggers = 0x16;

    SmartColour m_gridLineColour;
    SmartColour m_alternateRowColour;
    SmartColour m_backgroundColour;
    SmartColour m_textColour;
    SmartColour m_selectionColour;
    SmartColour m_selectionTextColour;
    SmartColour m_disabledBackgroundColour;
    SmartColour m_disabledTextColour;
    SmartColour m_disabledSelectionColour;
    SmartColour m_disabledSelectionTextColour;

    bool m_alternateRows = false;
    int m_stretchColumn = -1;
    int m_updateLock = 0;

    int m_lastRenderX = 0;
    int m_lastRenderY = 0;
    int m_toolTipRow = -1;
    int m_toolTipColumn = -1;
    bool m_fullRepaint = true;
    ModelSelection m_dirtyCells;
    wxBitmap m_backBuffer;
    int m_bufferWidth = 0;
    int m_bufferHeight = 0;
    int m_heldWidth = 0;    // the client size the buffer holds
    int m_heldHeight = 0;
    bool m_renderedDisabledLook = false;   // the look of the picture the buffer holds

    bool m_toolTipsEnabled = true;
    bool m_rowHeightFollowsFont = false;
    bool m_ellipsizeText = false;
    bool m_hasFocus = false;

    int m_defaultAlignment = 0;
    std::vector<int> m_columnAlignments;
    int m_verticalAlignment = 0;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;

    AutoScroller m_autoScroller;

    bool m_forceDisabledLook = false;
    bool m_disabledLookWhenDisabled = true;
    bool m_hideNativeScrollBars = false;
    bool m_lastFocusState = false;

    // ---- mouse gesture state
    void dragInCells(GridCellEvent& record);
    void endDrag();
    void replayKey(wxWindow* editor, const wxKeyEvent& event);
    void selectFoundCell(int row, int column);
    bool m_leftDownInCells = false;
    bool m_mouseCaptured = false;
    bool m_columnResizeArmed = false;
    bool m_rowResizeArmed = false;
    int m_resizeIndex = 0;
    int m_resizeStart = 0;
    int m_resizeStartSize = 0;
    GridPressTracker m_press;
    std::unique_ptr<wxMouseEvent> m_dragEvent;
    bool m_dragging = false;
    int m_dragRow = -1;
    int m_dragColumn = -1;

    GridViewport* m_viewport = nullptr;
    SignalConnection m_focusConnection;
    SignalConnection m_columnHeaderConnection;
    SignalConnection m_rowHeaderConnection;

};

} // namespace kelm::gui::wx
