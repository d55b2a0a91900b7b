/*
 * Draws a scrolling grid of cells into a kept bitmap and turns the mouse, key, focus and size
 * events of an inner viewport into line resizes, drags, scrolling and in-place edits. A paint
 * renders what planRender asks for into the bitmap, then copies it to the window. Size changes go
 * to the two axes first and then through relayout, which brings the column header, the stretch
 * column and the scroll range into line. Signals and virtual calls may destroy the grid, so many
 * methods hold a GuardedPtr to it and test that before going on. At most one editor is tracked,
 * with its row and column.
 */
#include "gui/grid/kelm_gui_wx_abstractgrid.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_editframe.h"
#include "model/kelm_modeleditorfactory.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace kelm {

void ModelEditorHost::closeEditor(CloseEditorAction /*action*/)
{
}

} // namespace kelm

namespace kelm::gui::wx {

namespace {

constexpr int MinimumWidth = 128;
constexpr int MinimumHeight = 16;
constexpr int ScrollRate = 16;
// Amounts for makeTint: this one for alternate rows and the disabled selection colours, the next
// one for the grid lines.
constexpr float TintAmount = 0.05f;
constexpr float GridLineAmount = 0.10f;
// These numbers are handed to SmartColour, so the default colours come from system colours and not
// from fixed values.
constexpr int SystemWindow = 5;
constexpr int SystemWindowText = 8;
constexpr int SystemHighlight = 13;
constexpr int SystemHighlightText = 14;
constexpr int SystemButtonFace = 15;
constexpr int SystemGreyText = 17;

SmartColour tintOf(int base, int toward, float amount)
{
    // The temporaries hand their followers over to the system sources when they go.
    SmartColour from(base);
    SmartColour to(toward);
    SmartColour result;
    makeTint(result, from, to, amount);
    return result;
}

// Selects the back buffer into a memory DC and deselects it on every exit, so a renderer that
// throws leaves the bitmap free for the next paint. Selecting makes a new drawing context on
// GTK, so the paint state is applied after it.
class BufferSelection
{
public:
    // The cast gives null for a DC that is no memory DC. The scope then does nothing and painting
    // goes straight to the DC it was given.
    BufferSelection(wxDC& dc, wxBitmap& buffer, const std::function<void(wxDC&)>& applyState)
        : m_dc(dynamic_cast<wxMemoryDC*>(&dc))
    {
        // Already selected by the render around this paint: selecting is a copy of the whole
        // picture on GTK, so it happens once per render.
        if (m_dc == nullptr || !buffer.IsOk() || m_dc->GetSelectedBitmap().IsSameAs(buffer))
            return;
        m_dc->SelectObject(buffer);
        applyState(*m_dc);
        m_selected = true;
    }
    ~BufferSelection()
    {
        // Only a selection made by this object is undone. A bitmap found already selected belongs
        // to the render around this paint, which still needs it for its next steps and the blit.
        if (m_selected)
            m_dc->SelectObject(wxNullBitmap);
    }
    BufferSelection(const BufferSelection&) = delete;
    BufferSelection& operator=(const BufferSelection&) = delete;

private:
    wxMemoryDC* m_dc;
    bool m_selected = false;
};

// The Cairo context under a DC, or null.
cairo_t* cairoOf(wxDC& dc)
{
    // The native context is a cairo_t only under the Cairo renderer, so the cast below depends on
    // this test.
    wxGraphicsContext* const context = dc.GetGraphicsContext();
    if (context == nullptr || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

// Images made for uploading to one X display's windows, kept between paints. Cairo uploads a
// plain image to an X window through a shared memory segment that it lets go as soon as the
// image is gone, so every paint would map new segments and fault in every page of the picture
// again; from these images, themselves in such segments, the picture goes to the window
// directly. Writing into one waits until the X server has read what it held: two take turns, so
// the one written is not the one the server was given last.
class UploadImages
{
public:
    // Built on first use and shared by the whole process: several grids take turns on the same two
    // slots.
    static UploadImages& instance()
    {
        static UploadImages images;
        return images;
    }
    // At the program's end the X display may be closed before this goes: the images are left to
    // the end of the process rather than handed back to a display that is gone.
    ~UploadImages()
    {
        for (auto& slot : m_slots)
            static_cast<void>(slot.image.release());
    }
    UploadImages(const UploadImages&) = delete;
    UploadImages& operator=(const UploadImages&) = delete;

    // An image of at least width x height that uploads well to target, or null.
    cairo_surface_t* next(cairo_surface_t* target, int width, int height)
    {
        // An image suits the device it was made for. When the target is on another device both
        // slots are emptied and filled again on demand.
        if (cairo_surface_get_device(target) != m_device) {
            for (auto& slot : m_slots)
                slot = Slot();
            m_device = cairo_surface_get_device(target);
        }
        // The index runs 0, 1, 0, 1: a call takes the slot that the call before did not, even if
        // that call failed to make an image.
        Slot& slot = m_slots[m_next];
        m_next = (m_next + 1) % m_slots.size();
        if (slot.image != nullptr && slot.width >= width && slot.height >= height)
            return slot.image.get();
        // Grows only, as the back buffer does.
        const int w = std::max(width, slot.width);
        // A slot of 800 x 600 asked for 700 x 900 becomes 800 x 900, so neither side shrinks and
        // resizing a window back and forth soon stops allocating.
        const int h = std::max(height, slot.height);
        // The old image goes before the new one is made, so the two never take memory together. If
        // creation fails the slot stays empty with size 0 and a later call tries again.
        slot = Slot();
        cairo_surface_t* const image = cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, w, h);
        // Cairo reports failure through the status of the surface it returns, not through null,
        // and that error surface is destroyed like any other.
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return nullptr;
        }
        slot.image.reset(image);
        slot.width = w;
        slot.height = h;
        return image;
    }

private:
    UploadImages() = default;

    struct Destroy
    {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    struct Slot
    {
        std::unique_ptr<cairo_surface_t, Destroy> image;
        int width = 0;
        int height = 0;
    };
    std::array<Slot, 2> m_slots;
    std::size_t m_next = 0;
    cairo_device_t* m_device = nullptr;   // compared only, never used
};

// The picture's top-left width x height pixels onto an X window, as a plain copying blit puts
// them there, through a kept upload image. False where that does not apply: the caller blits.
bool blitThroughUploadImage(wxMemoryDC& memoryDC, wxDC& paintDC, int width, int height)
{
    // These tests keep the shortcut to the cases where it can stand in for a plain Blit: Cairo on
    // both sides, a content scale of 1 and a copying operation.
    cairo_t* const window = cairoOf(paintDC);
    cairo_t* const buffer = cairoOf(memoryDC);
    if (window == nullptr || buffer == nullptr || memoryDC.GetContentScaleFactor() != 1.0 ||
        paintDC.GetLogicalFunction() != wxCOPY)
        return false;
    // A scaled blit filters the picture as the DC's own does: either side scaled is the DC's.
    for (const wxDC* const dc : {static_cast<const wxDC*>(&memoryDC), static_cast<const wxDC*>(&paintDC)}) {
        double sx = 0, sy = 0;
        dc->GetUserScale(&sx, &sy);
        if (sx != 1.0 || sy != 1.0)
            return false;
        dc->GetLogicalScale(&sx, &sy);
        if (sx != 1.0 || sy != 1.0)
            return false;
    }
    cairo_surface_t* const target = cairo_get_target(window);
    cairo_surface_t* const picture = cairo_get_target(buffer);
    // The window must be an Xlib surface and the picture an image in memory. With other surface
    // types, as under Wayland, the caller's Blit does the work.
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB ||
        cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_surface_t* const image = UploadImages::instance().next(target, width, height);
    if (image == nullptr)
        return false;
    // A paint's context is clipped to what needs drawing: only that part is copied and sent.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(window, &x1, &y1, &x2, &y2);
    // The clip is rounded outwards so that partly covered pixels are included, then held inside
    // the picture: extents from 10.4 to 20.2 give 10 to 21.
    const int left = std::clamp(static_cast<int>(std::floor(x1)), 0, width);
    const int top = std::clamp(static_cast<int>(std::floor(y1)), 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(x2)), 0, width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(y2)), 0, height);
    // Nothing needs drawing. The answer is still true, since false would make the caller blit the
    // whole picture.
    if (left >= right || top >= bottom)
        return true;
    // Finishes any drawing that is still pending on the picture before its pixels are read.
    cairo_surface_flush(picture);
    cairo_t* const copy = cairo_create(image);
    // The image still holds an older picture. SOURCE replaces its pixels, where the default OVER
    // would let the old ones show through any part that is not opaque.
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, picture, 0, 0);
    cairo_rectangle(copy, left, top, right - left, bottom - top);
    cairo_fill(copy);
    cairo_destroy(copy);
    // The blit's own steps: the rectangle filled from the picture, pixel for pixel.
    cairo_save(window);
    cairo_rectangle(window, left, top, right - left, bottom - top);
    cairo_set_source_surface(window, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(window), CAIRO_FILTER_NEAREST);
    cairo_fill(window);
    cairo_restore(window);
    return true;
}

// The grid owns the headers it shows: one replaced goes now, not with the grid. It leaves the
// slot first, so nothing reaches it while its destructor runs.
void replaceHeader(GuardedPtr<GridHeader>& slot, const GuardedPtr<GridHeader>& header)
{
    GridHeader* const old = slot.get();
    slot = header;
    // The comparison matters when the same header is set again: without it the header just stored
    // in the slot would be deleted.
    if (old != nullptr && old != header.get())
        delete old;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GridViewport

GridViewport::GridViewport(AbstractGrid* grid, long style)
    : Panel(grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxWANTS_CHARS, wxPanelNameStr)
    , m_grid(grid)
{
    SetMinSize(wxSize(MinimumWidth, MinimumHeight));
    // A chord is a key code with modifier bits as onCharHookEvent builds them: 1 for Alt, 2 for
    // Control, 4 for Shift. The 0 means Escape alone, so Shift+Escape does not match this entry.
    m_chords.insert({WXK_ESCAPE, 0});
    // Bound after the panel's own paint handler, so this one runs instead of it.
    Bind(wxEVT_PAINT, &GridViewport::onPaintEvent, this);
    // One handler serves all mouse events because the grid's mouse state runs across them: a
    // press, the motion that follows and the release belong together.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                            wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
                            wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
                            wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(type, &GridViewport::onMouseEvent, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &GridViewport::onCaptureLost, this);
    Bind(wxEVT_CHAR_HOOK, &GridViewport::onCharHookEvent, this);
    Bind(wxEVT_KEY_DOWN, &GridViewport::onKeyDownEvent, this);
    Bind(wxEVT_KEY_UP, &GridViewport::onKeyUpEvent, this);
    // Later, when the native window is fully set up; nothing when the viewport went meanwhile.
    const wxWeakRef<wxWindow> self(this);
    MessageDelegateServer::instance().post(makeMessageDelegate([self] {
        if (self)
            self->SetBackgroundStyle(wxBG_STYLE_PAINT);
    }));
}

// The scrolled window moves its target's contents through this call, so overriding it tells the
// grid of a new offset whatever caused the scroll. The base call comes first, so that onViewMoved
// finds the contents already moved.
void GridViewport::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    Panel::ScrollWindow(dx, dy, rect);
    m_grid->onViewMoved();
}

void GridViewport::onPaintEvent(wxPaintEvent& event)
{
    m_grid->onViewportPaint(event);
}

void GridViewport::onMouseEvent(wxMouseEvent& event)
{
    // Slots run by the grid may destroy the viewport together with the grid. Skip, which lets the
    // default mouse handling follow, is then left out.
    const GuardedPtr<GridViewport> self(this);
    m_grid->onViewportMouse(event);
    if (self)
        event.Skip();
}

// wxWidgets expects a window that captures the mouse to handle this event and asserts otherwise,
// so it is consumed here without Skip.
void GridViewport::onCaptureLost(wxMouseCaptureLostEvent& event)
{
    m_grid->onMouseCaptureLost(event);
}

void GridViewport::onCharHookEvent(wxKeyEvent& event)
{
    // With the pass-through, Escape stops here instead of reaching the dialog's Escape
    // handling: it cancels an open edit, or goes on to the focused window as a key-down. An
    // editor that handles no Escape itself would otherwise leave the edit open.
    if (m_escapePassThrough) {
        // Control+Shift+Escape gives 2 + 4 = 6, which differs from the plain Escape registered in
        // the constructor.
        const int modifiers = (event.AltDown() ? 1 : 0) | (event.ControlDown() ? 2 : 0) | (event.ShiftDown() ? 4 : 0);
        wxWindow* const focus = wxWindow::FindFocus();
        // The viewport itself or a window within it, such as an open editor, must hold the focus.
        // Otherwise the key takes the ordinary path below.
        const bool inside = focus != nullptr && (focus == this || IsDescendant(focus));
        if (inside && m_chords.count({event.GetKeyCode(), modifiers}) != 0) {
            if (m_grid->editor() != nullptr) {
                m_grid->closeEditor(CloseEditorAction::Cancel);
                return;
            }
            // A char hook that is not skipped normally swallows the key-down and char events too.
            // This call lets them be generated while the hook itself goes no further up.
            event.DoAllowNextEvent();
            return;
        }
    }
    m_grid->onCharHook(event);
}

void GridViewport::onKeyDownEvent(wxKeyEvent& event)
{
    m_grid->onKeyDown(event);
}

void GridViewport::onKeyUpEvent(wxKeyEvent& event)
{
    m_grid->onKeyUp(event);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

AbstractGrid::AbstractGrid(wxWindow* parent, GridAxis* columnAxis, GridAxisFixed* rowAxis, long style)
    : ScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxWANTS_CHARS, L"panel")
    , m_renderer(new DefaultGridCellRenderer)
    , m_currentRenderer(m_renderer.get())
    , m_columnAxis(columnAxis)
    , m_rowAxis(rowAxis)
    , m_gridLineColour(tintOf(SystemWindow, SystemWindowText, GridLineAmount))
    , m_alternateRowColour(tintOf(SystemWindow, SystemHighlight, TintAmount))
    , m_backgroundColour(SystemWindow)
    , m_textColour(SystemWindowText)
    , m_selectionColour(SystemHighlight)
    , m_selectionTextColour(SystemHighlightText)
    , m_disabledBackgroundColour(SystemButtonFace)
    , m_disabledTextColour(SystemGreyText)
    , m_disabledSelectionColour(tintOf(SystemButtonFace, SystemHighlight, TintAmount))
    , m_disabledSelectionTextColour(tintOf(SystemGreyText, SystemHighlightText, TintAmount))
{
    SetMinSize(wxSize(MinimumWidth, MinimumHeight));
    SetScrollRate(ScrollRate, ScrollRate);
    // Runs before m_viewport is created, which is why SetFont tests it for null. The viewport
    // receives the font a few lines below.
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    themedBorder = true;

    m_viewport = new GridViewport(this, wxBORDER_NONE | (style & wxWANTS_CHARS));
    m_viewport->SetFont(GetFont());
    // The qualified call goes straight to the wxWindow version, so no override in the viewport's
    // own classes takes part.
    m_viewport->wxWindow::SetBackgroundColour(rgbaToColour(m_backgroundColour.value()));
    // From here on scrolling moves the viewport's contents, while the grid window around it keeps
    // the border, the headers and the scroll bars.
    SetTargetWindow(m_viewport);
    m_viewport->SetSize(GetClientSize());

    // From here a change to an observed colour arrives in colourChanged and repaints the grid. The
    // destructor takes the registration back.
    observeColours(true);
    if (App* const app = App::instance())
        m_focusConnection = app->focusChanged.connect(this, &AbstractGrid::onFocusChanged);
    // During construction virtual calls reach AbstractGrid's own versions, not those of a derived
    // grid, so overrides have no effect on this first row height.
    applyRendererRowHeight();
    m_autoScroller.setStepCallback(this, [](void* context, const wxPoint& /*point*/, int orientation, int direction) {
        static_cast<AbstractGrid*>(context)->onAutoScroll(orientation, direction);
    });
    // Bound to the viewport, where Tab traversal inside an open editor can be turned into a move
    // to the neighbouring cell.
    m_viewport->Bind(wxEVT_NAVIGATION_KEY, [this](wxNavigationKeyEvent& e) { onNavigationKey(e); });

    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) { onSysColourChanged(e); });
    Bind(wxEVT_PAINT, [this](wxPaintEvent& e) { onPaint(e); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) { onClose(e); });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { onContextMenu(e); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { onSize(e); });
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& e) { onScrollWin(e); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { onKeyDown(e); });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { onKeyUp(e); });

    // The member is passed to its own setter: the address test there skips the self-assignment,
    // and the call just applies the colour to both windows.
    setBackgroundColour(m_backgroundColour);
}

AbstractGrid::~AbstractGrid()
{
    // A window must give up its mouse capture before it is destroyed, or wxWidgets is left with a
    // captured window that no longer exists.
    if (m_viewport != nullptr && m_viewport->HasCapture())
        m_viewport->ReleaseMouse();
    // Connections go first, so no signal can call into the grid while the rest is taken apart.
    m_focusConnection.disconnect();
    m_columnHeaderConnection.disconnect();
    m_rowHeaderConnection.disconnect();
    // The grid owns its header adapters; a counted adapter may be deleted by its owner.
    for (GuardedPtr<GridHeader>* header : {&m_columnHeader, &m_rowHeader}) {
        GridHeader* const adapter = header->get();
        // The slot is emptied before the delete, so anything the adapter's destructor sets off
        // finds no header in the grid.
        header->reset();
        delete adapter;
    }
    observeColours(false);
}

// Adds or removes the grid as an observer of the colours listed here. A colour missing from the
// list could change without the grid being repainted.
void AbstractGrid::observeColours(bool on)
{
    for (SmartColour* c : {&m_gridLineColour, &m_alternateRowColour, &m_backgroundColour, &m_textColour,
                           &m_selectionColour, &m_selectionTextColour, &m_disabledBackgroundColour,
                           &m_disabledTextColour, &m_disabledSelectionColour, &m_disabledSelectionTextColour}) {
        if (on)
            c->addObserver(this);
        else
            c->removeObserver(this);
    }
}

// Runs a member function later from the message queue. The delegate holds a guarded pointer
// instead of this, so the call is dropped when the grid has gone by then.
void AbstractGrid::postGuarded(void (AbstractGrid::*member)())
{
    const GuardedPtr<AbstractGrid> self(this);
    MessageDelegateServer::instance().post(makeMessageDelegate([self, member] {
        if (AbstractGrid* const grid = self.get())
            (grid->*member)();
    }));
}

// ---------------------------------------------------------------------------------------------
// Virtual operations with their base behaviour

String AbstractGrid::cellText(int /*row*/, int /*column*/)
{
    return {};
}

String AbstractGrid::cellToolTip(int row, int column)
{
    return cellText(row, column);
}

// An ordinary cell spans itself, and a negative column stands for the whole row and spans all
// columns. An override can return 0 for a cell covered by a neighbour's span; the drawing code
// looks for that value to find the owner.
int AbstractGrid::columnSpan(int /*row*/, int column)
{
    return column >= 0 ? 1 : colAxis().count();
}

int AbstractGrid::rowSpan(int row, int /*column*/)
{
    return row >= 0 ? 1 : rowAxis().count();
}

// The order matters: the connection to the old header goes before that header is deleted, and the
// new one gets its sizes before it is placed. The connected slot holds its own guarded pointer, so
// a header deleted elsewhere is skipped.
void AbstractGrid::setColumnHeader(const GuardedPtr<GridHeader>& header)
{
    m_columnHeaderConnection.disconnect();
    replaceHeader(m_columnHeader, header);
    syncColumnHeader();
    layoutHeaders();
    if (header)
        m_columnHeaderConnection = columnResized.connect(header.get(), [header](int column, int width) {
            if (header)
                header->setItemSize(column, width);
        });
    relayout();
}

void AbstractGrid::setRowHeader(const GuardedPtr<GridHeader>& header)
{
    m_rowHeaderConnection.disconnect();
    replaceHeader(m_rowHeader, header);
    syncRowHeader();
    layoutHeaders();
    if (header)
        m_rowHeaderConnection = rowResized.connect(header.get(), [header](int row, int height) {
            if (header)
                header->setItemSize(row, height);
        });
    relayout();
}

void AbstractGrid::setRowCount(int count)
{
    rowAxis().setCount(count);
    relayout();
}

void AbstractGrid::setColumnCount(int count)
{
    colAxis().setCount(count);
    relayout();
}

// With selection unit 1 (rows) the whole hovered row gets the flag. With other units only the cell
// under the pointer does.
int AbstractGrid::cellHoverFlags(int row, int column)
{
    if (hoverHighlight && row == m_hoverRow && (m_selectionUnit == 1 || column == m_hoverColumn))
        return CellState::Hovered;
    return 0;
}

Model* AbstractGrid::model()
{
    return nullptr;
}

// Takes content coordinates: no scroll offset is added, so a point from a mouse event must be
// converted by the caller first.
ModelIndex AbstractGrid::indexAtPoint(int x, int y)
{
    int row = -1, column = -1;
    cellAt(x, y, &row, &column);
    return indexOf(row, column);
}

ModelIndex AbstractGrid::indexOf(int row, int column)
{
    // The mask clears the sign bit, so a column of -1 reaches cutColumn as 2147483647 and not as a
    // negative number.
    return {row, ModelIndex::cutColumn(column & INT_MAX)};
}

// In the base grid root indexes and shown indexes are the same, so this and the two mapping
// functions below change nothing.
ModelIndex AbstractGrid::rootIndexOf(int row, int column)
{
    return indexOf(row, column);
}

ModelIndex AbstractGrid::mapFromRoot(const ModelIndex& index)
{
    return index;
}

ModelIndex AbstractGrid::mapToRoot(const ModelIndex& index)
{
    return index;
}

const ModelSelection& AbstractGrid::selection()
{
    return m_selection;
}

const ModelSelection& AbstractGrid::rootSelection()
{
    return m_rootSelection;
}

// The lock is counted: two locks need two unlocks, and a surplus unlock stays at 0. While it is
// held relayout does nothing and paints show the kept picture. Releasing it triggers no repaint,
// so a caller that changed something calls relayout afterwards. Returns the count that remains.
int AbstractGrid::lockUpdates(bool lock)
{
    if (lock)
        ++m_updateLock;
    else if (m_updateLock > 0)
        --m_updateLock;
    return m_updateLock;
}

// Refresh alone would mostly copy the kept bitmap to the window again. The flag is what makes the
// next render draw the cells anew.
void AbstractGrid::invalidate()
{
    m_fullRepaint = true;
    Refresh();
}

// Needed after a change of counts or sizes. The stretch column is fitted before the scroll range
// is set, because its width is part of the total.
void AbstractGrid::relayout()
{
    if (m_updateLock > 0)
        return;
    invalidate();
    syncColumnHeader();
    applyStretchColumn(m_stretchColumn);
    updateVirtualSize();
    Refresh();
}

// An empty selection means that the extent of the change is not known, so everything is drawn and
// laid out again. Otherwise just the named cells are marked for the next paint.
void AbstractGrid::refreshCells(const ModelSelection& cells)
{
    if (cells.isEmpty()) {
        invalidate();
        relayout();
        return;
    }
    markCellsDirty(cells);
    Refresh();
}

void AbstractGrid::markCellsDirty(const ModelSelection& cells)
{
    for (const ModelIndex& index : cells)
        m_dirtyCells.add(index);
}

// When m_stretchColumn is -2 the last column is used, whatever was passed: with 5 columns that is
// column 4. The value -1 means no stretching and ends at the range test, as does a column that no
// longer exists.
void AbstractGrid::applyStretchColumn(int column)
{
    if (m_stretchColumn == -2)
        column = lastColumn();
    if (column < 0 || column > lastColumn())
        return;
    // A changed width makes setColWidth call relayout, which comes back here. The recursion ends
    // once the computed width equals the one the axis holds.
    setColWidth(column, static_cast<float>(stretchColumnWidth(colAxis(), column, cellAreaRect().width)));
    layoutHeaders();
    updateVirtualSize();
}

// The selection is cleared while the old unit still applies: one made in cells would not fit a
// grid that now selects rows.
void AbstractGrid::setSelectionUnit(int unit)
{
    clearSelection();
    m_selectionUnit = unit;
}

void AbstractGrid::setSelectionMode(int mode)
{
    clearSelection();
    m_selectionMode = mode;
}

void AbstractGrid::setEditTriggers(int triggers)
{
    m_editTriggers = triggers;
}

void AbstractGrid::setSelection(const ModelSelection& /*selection*/) {}
bool AbstractGrid::moveCursor(int /*dx*/, int /*dy*/)
{
    return false;
}
void AbstractGrid::ensureCurrentVisible() {}
void AbstractGrid::ensureIndexVisible(const ModelIndex& /*index*/) {}
bool AbstractGrid::deleteSelection()
{
    return false;
}
void AbstractGrid::editCurrent(int /*focusMode*/) {}
void AbstractGrid::clearSelection() {}
bool AbstractGrid::isCellSelected(int /*row*/, int /*column*/)
{
    return false;
}

// Collects the current colours and switches and leaves the choice to cellColourRule, which sees
// the row and state of the cell. Either output pointer may be null when only one colour is wanted.
void AbstractGrid::cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text)
{
    GridColours colours;
    colours.background = rgbaToColour(m_backgroundColour.value());
    colours.text = rgbaToColour(m_textColour.value());
    colours.alternateRow = rgbaToColour(m_alternateRowColour.value());
    colours.selection = rgbaToColour(m_selectionColour.value());
    colours.selectionText = rgbaToColour(m_selectionTextColour.value());
    colours.disabledBackground = rgbaToColour(m_disabledBackgroundColour.value());
    colours.disabledText = rgbaToColour(m_disabledTextColour.value());
    colours.disabledSelection = rgbaToColour(m_disabledSelectionColour.value());
    colours.disabledSelectionText = rgbaToColour(m_disabledSelectionTextColour.value());
    GridColourFlags flags;
    flags.normalLook = !showsDisabledLook();
    flags.alternateRows = m_alternateRows;
    flags.hasFocus = m_hasFocus;
    flags.dimSelectionWhenUnfocused = dimSelectionWhenUnfocused;
    flags.hideSelectionWhenUnfocused = hideSelectionWhenUnfocused;
    const auto [b, t] = cellColourRule(colours, flags, info.row, info.state);
    if (background != nullptr)
        *background = b;
    if (text != nullptr)
        *text = t;
}

bool AbstractGrid::tabStaysInGrid(wxKeyEvent& /*event*/)
{
    return false;
}

void AbstractGrid::drawCell(GridCellRenderInfo& info)
{
    m_currentRenderer->draw(info);
}

wxRect AbstractGrid::editorRect(GridCellRenderInfo& info)
{
    return m_currentRenderer->contentRect(info);
}

// The kept picture was drawn in the old system colours, so copying it again is not enough.
void AbstractGrid::onSysColourChanged(wxSysColourChangedEvent& event)
{
    invalidate();
    event.Skip();
}

// Closing the grid window throws away an edit in progress instead of committing it.
void AbstractGrid::onClose(wxCloseEvent& event)
{
    closeEditor(CloseEditorAction::Cancel);
    event.Skip();
}

void AbstractGrid::onPaint(wxPaintEvent& /*event*/)
{
    // A paint handler must create a wxPaintDC even if it draws nothing, or the area may stay
    // marked as needing a paint.
    wxPaintDC dc(this);
    // The themed border inside the grid window; the viewport covers the rest.
    if (themedBorder)
        paintEditFrame(this, dc, wxRect(GetSize()));
}

// Passes over a DC that cannot be drawn on yet. renderToBuffer applies the same state once it has
// selected the buffer.
void AbstractGrid::prepareBufferDC(wxDC& dc)
{
    if (dc.IsOk())
        applyPaintState(dc);
}

void AbstractGrid::applyPaintState(wxDC& dc)
{
    int x = 0, y = 0;
    scrollOffset(&x, &y);
    // Cells are drawn in content coordinates. At a scroll offset of (0, 320) a cell at y 330 lands
    // at y 10 of the buffer.
    dc.SetDeviceOrigin(-x, -y);
    dc.SetBackground(wxBrush(backgroundColour()));
    dc.SetTextForeground(textColour());
    dc.SetFont(m_viewport->GetFont());
}

void AbstractGrid::onViewportPaint(wxPaintEvent& /*event*/)
{
    if (m_hideNativeScrollBars)
        setOwnScrollBars(false);
    wxMemoryDC memory;
    prepareBufferDC(memory);
    try {
        renderToBuffer(memory);
    } catch (const std::exception& e) {
        // The picture stays as far as it got; the next paint starts over.
        m_fullRepaint = true;
        wxLogDebug("grid paint failed: %s", e.what());
    }
    // Created whether or not the render succeeded, so the paint event is answered in either case.
    wxPaintDC paint(m_viewport);
    blitBuffer(memory, paint);
    refreshHeaders();
}

void AbstractGrid::blitBuffer(wxDC& memoryDC, wxDC& paintDC)
{
    // No usable bitmap is selected, for example because a failed render released it, so there is
    // nothing to copy.
    if (auto* const memory = dynamic_cast<wxMemoryDC*>(&memoryDC); memory == nullptr || !memory->IsOk())
        return;
    // Drawing had moved the origin by the scroll offset. The copy counts in buffer pixels from the
    // top-left corner, so the origin goes back to zero.
    memoryDC.SetDeviceOrigin(0, 0);
    const wxSize client = m_viewport->GetClientSize();
    if (!blitThroughUploadImage(static_cast<wxMemoryDC&>(memoryDC), paintDC, client.x + 1, client.y + 1))
        paintDC.Blit(0, 0, client.x + 1, client.y + 1, &memoryDC, 0, 0, wxCOPY);
}


void AbstractGrid::layout()
{
    positionViewport();
    const int columnsBefore = colAxis().total();
    const int rowsBefore = rowAxis().total();
    const wxSize client = GetClientSize();
    colAxis().setAvailable(std::max(0, client.x - headerWidth()));
    rowAxis().setAvailable(std::max(0, client.y - headerHeight()));
    updateVirtualSize();
    // A new available length can change the sizes an axis gives its entries. Equal totals are
    // taken to mean that it did not, and the repaint, header and editor work is skipped.
    if (colAxis().total() == columnsBefore && rowAxis().total() == rowsBefore)
        return;
    invalidate();
    syncColumnHeader();
    syncRowHeader();
    repositionEditor();
}


void AbstractGrid::onSize(wxSizeEvent& event)
{
    // Freezing keeps the steps in between off the screen. The answer is kept in a variable so that
    // Thaw is called exactly when Freeze was.
    const bool freeze = !IsBeingDeleted();
    if (freeze)
        Freeze();
    event.Skip();
    relayoutAll();
    AdjustScrollbars();
    if (freeze)
        Thaw();
}

void AbstractGrid::paintRect(wxDC& dc, const wxRect& rect)
{
    const BufferSelection selected(dc, m_backBuffer, [this](wxDC& d) { applyPaintState(d); });
    // SetClippingRegion intersects with a region already set, so the old one must go first.
    // Otherwise a second step would be confined to the rectangle of the first.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
    if (m_fullRepaint) {
        // Only rect: clearing the whole DC would wipe the kept picture of an incremental render.
        dc.SetBrush(dc.GetBackground());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }
    // A pass over dirty cells alone keeps the picture's lines: drawn again they would cross
    // the spanned cells that this pass does not redraw.
    if (m_fullRepaint)
        drawGridLines(dc, rect);
    if (m_fullRepaint || !m_dirtyCells.isEmpty())
        drawDirtyCells(dc, rect);
    // Drawing cells leaves the clip at the last cell drawn, so the clip to rect is set again for
    // the overlay.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
    paintOverlay(dc, rect);
    dc.DestroyClippingRegion();
}

void AbstractGrid::paintOverlay(wxDC& /*dc*/, const wxRect& /*rect*/) {}

void AbstractGrid::drawGridLines(wxDC& dc, const wxRect& rect)
{
    int r0 = 0, c0 = 0;
    // The line search is told to start at the cell under the corner of rect, so the lines scrolled
    // off above and to the left need not be visited.
    cellAt(rect.x, rect.y, &r0, &c0);
    const std::vector<wxRect> lines = gridLineRects(colAxis(), rowAxis(), rect, r0, c0);
    if (lines.empty())
        return;
    dc.SetBrush(wxBrush(rgbaToColour(m_gridLineColour.value())));
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const wxRect& line : lines)
        dc.DrawRectangle(line);
}

void AbstractGrid::drawOneCell(wxDC& dc, int row, int column)
{
    // The whole spanned cell is painted: a derived cellRect may narrow what editors and
    // presses see (a tree grid's indented content), not what drawCell gets to paint.
    const wxRect rect = AbstractGrid::cellRect(row, column);
    // The clip keeps a renderer from painting over neighbouring cells. It stays set afterwards, so
    // code that draws something else next has to replace it.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(rect);
    GridCellRenderInfo info(*this, dc, rect, row, column, cellHoverFlags(row, column));
    drawCell(info);
}

// Draws the owner of a covered cell when that owner starts outside the walked range. Example: cell
// (3, 2) spans two columns, so columnSpan(3, 3) is 0. A walk starting at column 3 steps left to 2
// here and draws (3, 2), whose right half is in view.
void AbstractGrid::drawCoveringCell(wxDC& dc, int row, int column, int firstRow, int firstColumn,
                                    bool onlyDirty, std::set<std::pair<int, int>>& drawn)
{
    // The owner: left while covered from the left, then up while covered from above.
    while (column >= 0 && columnSpan(row, column) == 0)
        --column;
    while (row >= 0 && column >= 0 && rowSpan(row, column) == 0)
        --row;
    // An owner inside the walked range is drawn by the walk itself.
    if (row < 0 || column < 0 || (row >= firstRow && column >= firstColumn))
        return;
    // In a pass over dirty cells a mark on the covered cell is not enough: the owner is drawn only
    // if it is marked itself.
    if (onlyDirty && !m_dirtyCells.contains(ModelIndex(row, column)))
        return;
    // Several covered cells on the edge can lead to the same owner. The insert succeeds only for
    // the first of them, so the owner is drawn once.
    if (drawn.insert({row, column}).second)
        drawOneCell(dc, row, column);
}

// Gives the first row and column under rect and the last pixel in each direction, or none for a
// grid without rows or columns. A rect at x 100 with width 50 ends at pixel 149. A hit test that
// answers -1 is raised to 0.
std::optional<AbstractGrid::CellWalk> AbstractGrid::cellWalk(const wxRect& rect)
{
    if (colAxis().count() <= 0 || rowAxis().count() <= 0)
        return std::nullopt;
    CellWalk walk{0, 0, rect.x + rect.width - 1, rect.y + rect.height - 1};
    cellAt(rect.x, rect.y, &walk.firstRow, &walk.firstColumn);
    walk.firstRow = std::max(walk.firstRow, 0);
    walk.firstColumn = std::max(walk.firstColumn, 0);
    return walk;
}

void AbstractGrid::drawDirtyCells(wxDC& dc, const wxRect& rect)
{
    const std::optional<CellWalk> walk = cellWalk(rect);
    if (!walk)
        return;
    const auto [r0, c0, lastX, lastY] = *walk;
    GridAxis& cols = colAxis();
    GridAxis& rows = rowAxis();
    // A cell spanning into rect from outside it is reached through a covered cell on rect's
    // first row or column; drawn once.
    std::set<std::pair<int, int>> owners;
    // Bounded by the counts too: positions stop growing after the last entry.
    for (int i = r0; i < rows.count() && rows.position(i) <= lastY; ++i) {
        for (int j = c0; j < cols.count() && cols.position(j) <= lastX; ++j) {
            const bool hidden = columnSpan(i, j) == 0 || rowSpan(i, j) == 0;
            const ModelIndex index(i, j);
            const bool dirty = !m_dirtyCells.isEmpty() && m_dirtyCells.contains(index);
            if (!hidden && (m_fullRepaint || dirty))
                drawOneCell(dc, i, j);
            else if (hidden && (m_fullRepaint || dirty) && (i == r0 || j == c0))
                drawCoveringCell(dc, i, j, r0, c0, !m_fullRepaint, owners);
            // A visited cell leaves the set, whether drawn or covered. Once the set is empty a
            // pass over dirty cells can stop early, since nothing else in rect needs drawing.
            if (dirty)
                m_dirtyCells.remove(index);
            if (!m_fullRepaint && m_dirtyCells.isEmpty())
                return;
        }
        // Hovering in row selection marks a row through AllColumns. Such a mark covers the whole
        // row and is taken out once the row has been walked.
        m_dirtyCells.remove(ModelIndex(i, ModelIndex::AllColumns));
    }
    // Marks that are left name cells beyond this walk. They are dropped with the rest of the set.
    m_dirtyCells = ModelSelection();
}

// The same walk without the marks: it draws the cells in rect whatever their state and leaves
// m_dirtyCells and m_fullRepaint as they are.
void AbstractGrid::drawCellsIn(wxDC& dc, const wxRect& rect)
{
    const std::optional<CellWalk> walk = cellWalk(rect);
    if (!walk)
        return;
    const auto [r0, c0, lastX, lastY] = *walk;
    GridAxis& cols = colAxis();
    GridAxis& rows = rowAxis();
    std::set<std::pair<int, int>> owners;
    for (int i = r0; i < rows.count() && rows.position(i) <= lastY; ++i)
        for (int j = c0; j < cols.count() && cols.position(j) <= lastX; ++j) {
            if (columnSpan(i, j) != 0 && rowSpan(i, j) != 0)
                drawOneCell(dc, i, j);
            else if (i == r0 || j == c0)
                drawCoveringCell(dc, i, j, r0, c0, false, owners);
        }
}

void AbstractGrid::onCellDrag(GridCellEvent& /*event*/) {}

void AbstractGrid::onColumnResize(int column)
{
    const GuardedPtr<AbstractGrid> self(this);
    columnResized.emit(column, static_cast<int>(colAxis().size(column)));
    if (!self)
        return;
    layoutHeaders();
    // When another column changes, the stretch column takes up the difference. When the stretch
    // column itself has changed only the scroll range is renewed, which keeps applyStretchColumn
    // from calling itself through this method.
    if (isStretchColumn(column))
        updateVirtualSize();
    else
        applyStretchColumn(m_stretchColumn);
    repositionEditor();
    // The headers are laid out a second time from the message queue, after the current event has
    // been handled.
    postGuarded(&AbstractGrid::layoutHeaders);
}

void AbstractGrid::onRowResize(int row)
{
    const GuardedPtr<AbstractGrid> self(this);
    rowResized.emit(row, static_cast<int>(rowAxis().size(row)));
    if (!self)
        return;
    layoutHeaders();
    repositionEditor();
}

void AbstractGrid::onScrollWin(wxScrollWinEvent& event)
{
    // The scrolled window scrolls after this; the viewport's move reports the new offset.
    event.Skip();
}

void AbstractGrid::onCellEnter(GridCellEvent& event)
{
    if (!hoverHighlight)
        return;
    const int column = m_selectionUnit == 1 ? ModelIndex::AllColumns : event.column;
    m_dirtyCells.add(ModelIndex(event.row, column));
    Refresh();
}

// Entering and leaving need the same redraw. Whether the cell then appears highlighted is decided
// by cellHoverFlags from the hover cell stored at paint time.
void AbstractGrid::onCellLeave(GridCellEvent& event)
{
    onCellEnter(event);
}

void AbstractGrid::setHoverCell(int row, int column)
{
    if (row == m_hoverRow && column == m_hoverColumn)
        return;
    // The old position is saved in the event and the new one stored before either notification, so
    // both handlers run with the new hover cell in place.
    GridCellEvent left{m_hoverColumn, m_hoverRow, {}, nullptr};
    m_hoverRow = row;
    m_hoverColumn = column;
    if (left.row >= 0)
        onCellLeave(left);
    if (row >= 0) {
        GridCellEvent entered{column, row, {}, nullptr};
        onCellEnter(entered);
    }
}

wxWindow* AbstractGrid::createEditor(int /*row*/, int /*column*/)
{
    return nullptr;
}


void AbstractGrid::colourChanged(IColourSource* /*source*/)
{
    invalidate();
}

// ---------------------------------------------------------------------------------------------
// wx window overrides

bool AbstractGrid::Enable(bool enable)
{
    const bool changed = ScrolledWindow::Enable(enable);
    if (changed)
        invalidate();
    return changed;
}

bool AbstractGrid::HasFocus() const
{
    // The cached state, kept by onFocusChanged, also counts a focus inside any descendant, such as
    // an editor. The live test below accepts only the grid window and the viewport.
    if (useCachedFocus)
        return m_hasFocus;
    const wxWindow* const focus = wxWindow::FindFocus();
    return focus != nullptr && (focus == this || focus == m_viewport);
}

bool AbstractGrid::SetBackgroundColour(const wxColour& colour)
{
    setBackgroundColour(SmartColour(colour));
    return ScrolledWindow::SetBackgroundColour(colour);
}

bool AbstractGrid::SetForegroundColour(const wxColour& colour)
{
    setTextColour(SmartColour(colour));
    return ScrolledWindow::SetForegroundColour(colour);
}

bool AbstractGrid::SetFont(const wxFont& font)
{
    const bool changed = ScrolledWindow::SetFont(font);
    if (m_viewport != nullptr)
        m_viewport->SetFont(font);
    // Done after both windows have the new font, since the renderer works out its preferred height
    // from the grid.
    if (m_rowHeightFollowsFont)
        applyRendererRowHeight();
    return changed;
}

wxSize AbstractGrid::DoGetBestSize() const
{
    // The axes are made on first use, also by a size query.
    auto& self = const_cast<AbstractGrid&>(*this);
    return {self.colAxis().total() + self.headerWidth(), self.rowAxis().total() + self.headerHeight()};
}

void AbstractGrid::SetWindowStyleFlag(long style)
{
    ScrolledWindow::SetWindowStyleFlag(style);
    invalidate();
}

void AbstractGrid::onViewMoved()
{
    int x = 0, y = 0;
    scrollOffset(&x, &y);
    const GuardedPtr<AbstractGrid> self(this);
    // The headers follow the new offset before the signal goes out, so slots find them in place.
    // Laying them out may run other code, hence the test before the emit.
    layoutHeaders();
    if (self)
        scrolled.emit(x, y);
}

// ---------------------------------------------------------------------------------------------
// Axes and sizes

GridAxisFixed& AbstractGrid::rowAxis()
{
    // The constructor may be given no axis, in which case the first use makes a default one. An
    // axis that was passed in is owned by the grid.
    if (!m_rowAxis)
        m_rowAxis = std::make_unique<GridAxisFixed>();
    return *m_rowAxis;
}

GridAxis& AbstractGrid::colAxis()
{
    if (!m_columnAxis)
        m_columnAxis = std::make_unique<GridAxisVariable>();
    return *m_columnAxis;
}

void AbstractGrid::setColumnAxis(GridAxis* axis)
{
    // The grid owns the axis, and resetting the pointer to the axis it already holds would delete
    // the one in use. A different axis replaces the old one, which is deleted.
    if (axis == m_columnAxis.get())
        return;
    m_columnAxis.reset(axis);
    layout();
}

void AbstractGrid::setColWidth(int column, float width)
{
    const float floor = std::max(0.0f, colAxis().minimum());
    // NaN fails every comparison: it is raised to the floor as a too small width is.
    const bool raised = !(width >= floor);
    if (raised)
        width = floor;
    const float old = colAxis().size(column);
    const bool accepted = colAxis().setSize(column, width);
    // Differences up to 0.0001 count as none. That is also what stops the loop through relayout
    // and applyStretchColumn.
    const bool changed = accepted && std::fabs(width - old) > 0.0001f;
    if (changed) {
        const GuardedPtr<AbstractGrid> self(this);
        onColumnResize(column);
        if (!self)
            return;
        relayout();
    }
    // An unchanged width that had to be raised still goes on. Example: with a minimum of 20 and a
    // column at 20, a header dragged to 5 leaves the axis as it was while the header shows 5.
    if (!changed && !raised)
        return;
    // A header that showed less than the floor is corrected after its own event has finished.
    postGuarded(&AbstractGrid::syncColumnHeader);
}

void AbstractGrid::resizeColumnFromHeader(int column, float width)
{
    GridAxis& cols = colAxis();
    const float old = cols.size(column);
    const float floor = std::max(0.0f, cols.minimum());
    const float w = std::max(floor, width);
    // The stretch column fills what the others leave, so its width cannot be set directly. The
    // last column gives way instead: stretching from 100 to 130 with a last column of 80 sets that
    // one to 50, and the stretch column then takes the 30 that became free.
    if (isStretchColumn(column)) {
        const int last = lastColumn();
        if (column == last)
            return;
        const float lastWidth = cols.size(last) - static_cast<float>(static_cast<int>(w) - static_cast<int>(old));
        // The last column must keep some width: at 30 pixels it allows a growth of 29, and a drag
        // of 30 or more is ignored.
        if (!(lastWidth > 0.0f))
            return;
        setColWidth(last, std::max(floor, lastWidth));
        return;
    }
    setColWidth(column, w);
}

namespace {

// A size below 0, or NaN, would give the axis entries that run backwards.
float nonNegativeSize(float size) noexcept
{
    return size >= 0.0f ? size : 0.0f;
}

} // namespace

void AbstractGrid::setDefaultColWidth(float width)
{
    colAxis().setDefaultSize(nonNegativeSize(width));
    repositionEditor();
    relayout();
}

void AbstractGrid::setMinColWidth(float width)
{
    colAxis().setMinimum(width);
    repositionEditor();
    relayout();
}

void AbstractGrid::setGridLineWidth(int width)
{
    colAxis().setLineWidth(width);
    rowAxis().setLineWidth(width);
    repositionEditor();
    relayout();
}

// Many widths at once: the column header follows them as it follows a single one.
void AbstractGrid::setColWidthsFromContent(const int* widths, std::size_t count)
{
    // The axis takes the widths in one call and columnResized is not emitted for the single
    // columns, so the header has to be brought up to date by hand.
    colAxis().setSizes(widths, count);
    syncColumnHeader();
    relayout();
}

void AbstractGrid::setRelativeColWidths(const float* fractions, std::size_t count)
{
    colAxis().setRelativeSizes(fractions, count);
    syncColumnHeader();
    relayout();
}

void AbstractGrid::fitFirstColumnToContent()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // Starts from the axis minimum, so a grid without rows gets that width. Each row is measured,
    // so the time taken grows with the row count.
    int width = static_cast<int>(colAxis().minimum());
    for (int row = 0; row < rowAxis().count(); ++row) {
        GridCellRenderInfo info(*this, dc, cellRect(row, 0), row, 0, 0);
        info.text = cellText(row, 0);
        width = std::max(width, m_currentRenderer->preferredWidth(info));
    }
    setColWidth(0, static_cast<float>(width));
    if (m_stretchColumn == -1) {
        layoutHeaders();
        updateVirtualSize();
    } else {
        applyStretchColumn(m_stretchColumn);
    }
}

void AbstractGrid::setRowHeight(float height)
{
    height = nonNegativeSize(height);
    int xRate = 0, yRate = 0;
    GetScrollPixelsPerUnit(&xRate, &yRate);
    // One vertical scroll unit becomes the row height in whole pixels. It is kept at 1 or more
    // because a rate of 0 would turn vertical scrolling off: a height of 0.5 is cut to 0 and
    // raised to 1.
    SetScrollRate(xRate, std::max(1, static_cast<int>(height)));
    rowAxis().setDefaultSize(height);
    // relayout copies only the columns into a header.
    syncRowHeader();
    repositionEditor();
    relayout();
}

void AbstractGrid::setRowHeightAt(int row, float height)
{
    // With 0 as the first argument std::max also returns 0 for NaN, since the comparison with it
    // fails.
    height = std::max(0.0f, height);
    // Returning on an equal height emits no signal, so a slot that sets the same height again does
    // not start a loop.
    if (height == rowAxis().size(row))
        return;
    rowAxis().setSize(row, height);
    const GuardedPtr<AbstractGrid> self(this);
    onRowResize(row);
    if (self)
        relayout();
}

void AbstractGrid::applyRendererRowHeight()
{
    setRowHeight(static_cast<float>(m_currentRenderer->preferredHeight(this)));
}

void AbstractGrid::setRowHeightFollowsFont()
{
    m_rowHeightFollowsFont = true;
    applyRendererRowHeight();
}

void AbstractGrid::setStretchColumn(int column)
{
    m_stretchColumn = column;
    applyStretchColumn(column);
}

void AbstractGrid::setStretchLastColumn(bool on)
{
    // The two special values: -2 follows the last column even when the number of columns changes,
    // and -1 turns stretching off. Turning it off leaves the column at the width it had last.
    m_stretchColumn = on ? -2 : -1;
    applyStretchColumn(m_stretchColumn);
}

bool AbstractGrid::isStretchColumn(int column) const
{
    if (m_stretchColumn == -1)
        return false;
    if (m_stretchColumn == -2)
        return column == const_cast<AbstractGrid*>(this)->lastColumn();
    return column == m_stretchColumn;
}

int AbstractGrid::lastColumn()
{
    // Without columns this is -1, so the range test in applyStretchColumn rejects every column.
    return colAxis().count() - 1;
}

// ---------------------------------------------------------------------------------------------
// Hit testing

void AbstractGrid::cellAt(int x, int y, int* row, int* column)
{
    // The span callbacks go through the virtual methods, so the merged cells of a derived grid
    // take part in hit testing. A caller may pass null for a result it does not need.
    cellAtPoint(
        colAxis(), rowAxis(), x, y, [this](int r, int c) { return columnSpan(r, c); },
        [this](int r, int c) { return rowSpan(r, c); }, row, column);
}

// The rectangle is in content coordinates and does not change when the view scrolls.
// cellRectInView subtracts the scroll offset.
wxRect AbstractGrid::cellRect(int row, int column)
{
    return spannedCellRect(colAxis(), rowAxis(), row, column, columnSpan(row, column), rowSpan(row, column));
}

wxRect AbstractGrid::cellRectInView(int row, int column)
{
    int x = 0, y = 0;
    scrollOffset(&x, &y);
    wxRect r = cellRect(row, column);
    r.Offset(-x, -y);
    return r;
}

wxRect AbstractGrid::rowRect(int row)
{
    if (row < 0)
        return {};
    return spannedRowRect(colAxis(), rowAxis(), row, rowSpan(row, 0));
}

wxRect AbstractGrid::visibleCellRect(int row, int column)
{
    return cellRectInView(row, column).Intersect(wxRect(GetClientSize()));
}

bool AbstractGrid::isCellVisible(int row, int column)
{
    const wxRect r = visibleCellRect(row, column);
    return r.width > 0 && r.height > 0;
}

// Gives the rows at the top and the bottom of the view. Either pointer may be null, and a grid
// without rows gives -1 as its last row.
void AbstractGrid::visibleRows(int* first, int* last)
{
    int x = 0, y = 0;
    scrollOffset(&x, &y);
    const wxSize client = GetClientSize();
    int firstRow = -1, lastRow = -1;
    cellAt(x, y, &firstRow, nullptr);
    cellAt(x + client.x, y + client.y, &lastRow, nullptr);
    // Past the content the axis answers the row count, which is no row.
    if (lastRow < 0 || lastRow >= rowAxis().count())
        lastRow = rowAxis().count() - 1;
    if (first != nullptr)
        *first = firstRow;
    if (last != nullptr)
        *last = lastRow;
}

// What remains of the client area beside the headers: 300 x 200 with a row header 40 wide and a
// column header 20 high gives (40, 20, 260, 180). A window smaller than its headers gives 0 and
// not a negative size.
wxRect AbstractGrid::cellAreaRect()
{
    const wxSize client = GetClientSize();
    const int left = headerWidth(), top = headerHeight();
    return {left, top, std::max(0, client.x - left), std::max(0, client.y - top)};
}

wxRect AbstractGrid::viewportRect()
{
    return m_viewport->GetRect();
}

void AbstractGrid::scrollOffset(int* x, int* y)
{
    // The content point that appears at the corner of the view is the scroll offset in pixels.
    // Using it avoids multiplying scroll units by their rate.
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    if (x != nullptr)
        *x = origin.x;
    if (y != nullptr)
        *y = origin.y;
}

// ---------------------------------------------------------------------------------------------
// Layout and headers

int AbstractGrid::headerWidth()
{
    GridHeader* const header = m_rowHeader.get();
    return header != nullptr ? header->headerSize().x : 0;
}

int AbstractGrid::headerHeight()
{
    GridHeader* const header = m_columnHeader.get();
    return header != nullptr ? header->headerSize().y : 0;
}

void AbstractGrid::positionViewport()
{
    m_viewport->SetSize(cellAreaRect());
}

void AbstractGrid::layoutHeaders()
{
    const wxRect area = cellAreaRect();
    int x = 0, y = 0;
    scrollOffset(&x, &y);
    if (GridHeader* const header = m_columnHeader.get()) {
        header->setGeometry(wxRect(area.x, 0, area.width, header->headerSize().y));
        positionViewport();
        header->scrollTo(x);
    }
    if (GridHeader* const header = m_rowHeader.get()) {
        header->setGeometry(wxRect(0, area.y, header->headerSize().x, area.height));
        positionViewport();
        header->scrollTo(y);
    }
    if (m_cornerWindow != nullptr)
        m_cornerWindow->SetSize(0, 0, headerWidth(), headerHeight());
}

void AbstractGrid::updateVirtualSize()
{
    SetVirtualSize(colAxis().total(), rowAxis().total());
    AdjustScrollbars();
}

void GridHeader::syncFromAxis(GridAxis* axis)
{
    if (axis == nullptr)
        return;
    // Entries of one common size need a single call instead of one for each entry.
    if (axis->isUniform()) {
        setUniformItemSize(axis->defaultSize());
        return;
    }
    // The axis and the header may hold different numbers of entries, so only those that both have
    // are copied.
    const int n = std::min(axis->count(), itemCount());
    for (int i = 0; i < n; ++i)
        setItemSize(i, axis->size(i));
}

void AbstractGrid::syncColumnHeader()
{
    if (GridHeader* const header = m_columnHeader.get())
        header->syncFromAxis(&colAxis());
}

void AbstractGrid::syncRowHeader()
{
    if (GridHeader* const header = m_rowHeader.get())
        header->syncFromAxis(&rowAxis());
}

void AbstractGrid::refreshHeaders()
{
    for (GridHeader* header : {m_columnHeader.get(), m_rowHeader.get()}) {
        if (header == nullptr)
            continue;
        if (wxWindow* const window = header->window()) {
            // Refresh only marks the header window. Update paints it at once, so the headers keep
            // step with the cells that were just drawn.
            window->Refresh();
            window->Update();
        }
    }
}

// The steps build on each other: the viewport takes its new place, the columns are fitted to the
// new width, the axes and headers follow, and the editor comes last because it is placed by the
// rectangle of its cell.
void AbstractGrid::relayoutAll()
{
    positionViewport();
    applyStretchColumn(m_stretchColumn);
    layout();
    layoutHeaders();
    repositionEditor();
}


// ---------------------------------------------------------------------------------------------
// Colours and switches

void AbstractGrid::setBackgroundColour(const SmartColour& colour)
{
    const wxColour wx = rgbaToColour(colour.value());
    // The base version is named on purpose: the grid's own SetBackgroundColour calls this method,
    // so an unqualified call would recurse.
    ScrolledWindow::SetBackgroundColour(wx);
    if (m_viewport != nullptr)
        m_viewport->wxWindow::SetBackgroundColour(wx);
    // The constructor passes m_backgroundColour itself, and the comparison spares that case an
    // assignment onto itself.
    if (&colour != &m_backgroundColour)
        m_backgroundColour = colour;
    invalidate();
}

void AbstractGrid::setTextColour(const SmartColour& colour)
{
    m_textColour = colour;
    invalidate();
}

void AbstractGrid::setAlternateRowColour(const SmartColour& colour)
{
    // While alternate rows are off the colour is not on screen, so it is only stored for later.
    m_alternateRowColour = colour;
    if (m_alternateRows)
        invalidate();
}

bool AbstractGrid::showsDisabledLook()
{
    // m_disabledLookWhenDisabled is the master switch: after disableDisabledLook even the forced
    // look has no effect.
    return m_disabledLookWhenDisabled && (!IsEnabled() || m_forceDisabledLook);
}

wxColour AbstractGrid::backgroundColour()
{
    return rgbaToColour((showsDisabledLook() ? m_disabledBackgroundColour : m_backgroundColour).value());
}

wxColour AbstractGrid::textColour()
{
    return rgbaToColour((showsDisabledLook() ? m_disabledTextColour : m_textColour).value());
}

wxColour AbstractGrid::gridLineColour()
{
    return rgbaToColour(m_gridLineColour.value());
}

void AbstractGrid::setAlternateRows(bool on)
{
    // A plain Update would show nothing new: the rows must be drawn again.
    m_alternateRows = on;
    invalidate();
}

void AbstractGrid::setEllipsizeText(bool on)
{
    m_ellipsizeText = on;
    invalidate();
}

void AbstractGrid::disableDisabledLook()
{
    m_disabledLookWhenDisabled = false;
    invalidate();
}

void AbstractGrid::centreVertically()
{
    m_verticalAlignment = 1;
    invalidate();
}

void AbstractGrid::centreByDefault()
{
    m_defaultAlignment = 1;
    invalidate();
}

void AbstractGrid::showSelectionWhenUnfocused()
{
    hideSelectionWhenUnfocused = false;
}

void AbstractGrid::enableEscapePassThrough()
{
    m_viewport->setEscapePassThrough(true);
}

void AbstractGrid::setForceDisabledLook(bool on)
{
    m_forceDisabledLook = on;
    invalidate();
}

void AbstractGrid::setColumnAlignment(int alignment, std::size_t column)
{
    // Columns are ints everywhere else: a larger value is a negative index converted.
    if (column > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return;
    // The value -1 marks a column without an alignment of its own, for which columnAlignment
    // answers the default. Setting column 5 in a list of 2 fills columns 2 to 4 with -1. Passing
    // -1 as the alignment returns a column to the default.
    if (m_columnAlignments.size() <= column)
        m_columnAlignments.resize(column + 1, -1);
    m_columnAlignments[column] = alignment;
    if (GridHeader* const header = m_columnHeader.get())
        header->setItemAlignment(static_cast<int>(column), alignment);
    invalidate();
}

int AbstractGrid::columnAlignment(int column) const
{
    if (column >= 0 && static_cast<std::size_t>(column) < m_columnAlignments.size() &&
        m_columnAlignments[static_cast<std::size_t>(column)] != -1)
        return m_columnAlignments[static_cast<std::size_t>(column)];
    return m_defaultAlignment;
}

void AbstractGrid::setToolTipsEnabled(bool on)
{
    if (!on)
        m_viewport->UnsetToolTip();
    m_toolTipsEnabled = on;
}

void AbstractGrid::hideScrollBars()
{
    m_hideNativeScrollBars = true;
    setOwnScrollBars(false);
}

// ---------------------------------------------------------------------------------------------
// Renderers

void AbstractGrid::setCellRenderer(const GridCellRendererPtr& renderer)
{
    setCellRendererRaw(renderer.get());
}

void AbstractGrid::setCellRendererRaw(IGridCellRenderer* renderer)
{
    // Setting the renderer that is already in use changes nothing, so the row height is not reset
    // and no repaint is started.
    if (renderer != nullptr && renderer == m_renderer.get())
        return;
    // Null brings the default renderer back, so there is a renderer to draw with after this call
    // in either case.
    m_renderer = renderer != nullptr ? GridCellRendererPtr(renderer) : GridCellRendererPtr(new DefaultGridCellRenderer);
    m_currentRenderer = m_renderer.get();
    applyRendererRowHeight();
    invalidate();
}

// ---------------------------------------------------------------------------------------------
// Focus

void AbstractGrid::onFocusChanged(wxWindow* /*lost*/, wxWindow* gained)
{
    const GuardedPtr<AbstractGrid> self(this);
    if (IsShown()) {
        bool focused = false;
        // The focus counts when it lies in the grid or any window below it, such as the viewport
        // or an editor. When no window gained it, gained is null, the loop does not run and the
        // grid counts as unfocused.
        for (wxWindow* w = gained; w != nullptr; w = w->GetParent()) {
            if (w == this) {
                focused = true;
                break;
            }
        }
        if (focused != m_hasFocus) {
            m_hasFocus = focused;
            // The cell colours depend on the focus, so the kept picture is out of date as soon as
            // the state changes.
            invalidate();
            if (!focused && cancelEditOnFocusLoss) {
                closeEditor(CloseEditorAction::Cancel);
                if (!self)
                    return;
            }
        }
    } else if (m_hasFocus) {
        // A hidden grid only forgets its focus. There is nothing to repaint, and an open edit is
        // left alone.
        m_hasFocus = false;
    }
    updateFocusFrame();
}

void AbstractGrid::updateFocusFrame()
{
    const bool focused = HasFocus();
    // Focus moves that leave the answer the same, such as those between two other windows, cause
    // no repaint of the border.
    if (focused == m_lastFocusState)
        return;
    m_lastFocusState = focused;
    // The themed border shows the focus state; it is drawn by the grid window's paint.
    Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Painting

void AbstractGrid::ensureBuffer(int width, int height, bool keepPicture)
{
    wxBitmap fresh;
    // The size is given in device-independent pixels with the window's scale factor, so the bitmap
    // has enough physical pixels on a display with a high resolution.
    fresh.CreateWithDIPSize(wxSize(width, height), GetDPIScaleFactor(), 32);
    if (keepPicture && m_backBuffer.IsOk()) {
        wxMemoryDC dc(fresh);
        // The old picture goes to the top-left corner, where its cells keep their place. Only the
        // area gained by growing has no picture yet.
        dc.DrawBitmap(m_backBuffer, 0, 0);
    }
    m_backBuffer = fresh;
}

void AbstractGrid::shiftBuffer(int dx, int dy)
{
    // Source and target of a shift overlap: copy the picture first, so the result does not
    // depend on how the drawing backend treats an overlapping copy onto itself.
    const wxSize size = m_backBuffer.GetLogicalSize();
    const wxBitmap picture = m_backBuffer.GetSubBitmap(wxRect(size));
    wxMemoryDC dc(m_backBuffer);
    // A dy of 16 draws the picture 16 pixels higher. The lowest 16 rows of pixels are then out of
    // date and must be painted by a later step.
    dc.DrawBitmap(picture, -dx, -dy);
}

void AbstractGrid::renderToBuffer(wxDC& dc)
{
    int ox = 0, oy = 0;
    scrollOffset(&ox, &oy);
    const wxSize client = m_viewport->GetClientSize();
    auto* const memory = dynamic_cast<wxMemoryDC*>(&dc);
    // After a normal render the buffer stays selected: BufferSelection finds it in place for each
    // step, and the caller copies to the window from the same DC.
    const auto selectBuffer = [&] {
        if (memory != nullptr && m_backBuffer.IsOk()) {
            memory->SelectObject(m_backBuffer);
            applyPaintState(*memory);
        }
    };
    // While updates are locked the kept picture is shown unchanged. The dirty marks and
    // m_fullRepaint are not touched, so the first render after the unlock catches up.
    if (m_updateLock > 0) {
        selectBuffer();
        return;
    }
    // A parent's Enable changes the look without telling the grid: the picture follows it here.
    if (const bool disabledLook = showsDisabledLook(); disabledLook != m_renderedDisabledLook) {
        m_renderedDisabledLook = disabledLook;
        m_fullRepaint = true;
    }
    RenderInput in;
    in.ox = ox;
    in.oy = oy;
    in.lastX = m_lastRenderX;
    in.lastY = m_lastRenderY;
    in.cw = client.x;
    in.ch = client.y;
    // Without a valid bitmap no picture is held, whatever sizes were stored by an earlier render.
    in.heldWidth = m_backBuffer.IsOk() ? m_heldWidth : 0;
    in.heldHeight = m_backBuffer.IsOk() ? m_heldHeight : 0;
    in.bufferWidth = m_bufferWidth;
    in.bufferHeight = m_bufferHeight;
    in.fullRepaint = m_fullRepaint;
    in.haveDirtyCells = !m_dirtyCells.isEmpty();
    const RenderPlan plan = planRender(in);

    m_bufferWidth = plan.bufferWidth;
    m_bufferHeight = plan.bufferHeight;
    if (plan.recreate)
        ensureBuffer(m_bufferWidth, m_bufferHeight, plan.keepPicture);
    if (plan.shift && m_backBuffer.IsOk())
        shiftBuffer(plan.dx, plan.dy);
    m_heldWidth = client.x;
    m_heldHeight = client.y;
    // Comes after the buffer may have been replaced or shifted. Both steps use a memory DC of
    // their own, and a bitmap can be selected into only one DC at a time.
    selectBuffer();
    try {
        for (const RenderStep& step : plan.steps) {
            // Each step has its own mode: one may redraw its rectangle completely and another just
            // the marked cells. paintRect and the cell walk read the mode from this member.
            m_fullRepaint = step.full;
            paintRect(dc, step.rect);
        }
    } catch (...) {
        // The buffer goes free on every exit, so the next paint can use it.
        if (memory != nullptr)
            memory->SelectObject(wxNullBitmap);
        throw;
    }
    m_fullRepaint = false;
    // Reached only when all steps succeeded, so the next plan measures scrolling from the offset
    // that the buffer really shows.
    m_lastRenderX = ox;
    m_lastRenderY = oy;
}


// ---------------------------------------------------------------------------------------------
// Mouse, keys and scrolling

namespace {

template <class... Args>
bool hasListeners(const Signal<Args...>& signal)
{
    signal.disconnectReceiver(nullptr);
    const auto& implementation = signal.implementation();
    return implementation != nullptr && implementation->entryCount() > 0;
}

// The upper bound is applied before the lower one, so a count of 0 gives 0: a value of 5 becomes
// -1 and then 0.
int clampIndex(int value, int count)
{
    if (value > count - 1)
        value = count - 1;
    return value < 0 ? 0 : value;
}

} // namespace

// Works in a fixed order: tool tip, hover cell, mouse capture, then arming a resize or passing on
// a press, and at the end click tracking and drags. Slots and overrides that run on the way may
// destroy the grid, so it returns at once when self has become null.
void AbstractGrid::onViewportMouse(wxMouseEvent& event)
{
    const GuardedPtr<AbstractGrid> self(this);
    int sx = 0;
    int sy = 0;
    scrollOffset(&sx, &sy);
    // The event counts from the viewport's corner, while cells and lines are found in content
    // coordinates.
    const int x = event.GetX() + sx;
    const int y = event.GetY() + sy;
    int row = -1;
    int column = -1;
    cellAt(x, y, &row, &column);

    // The tip is renewed only when the pointer reaches another cell. Setting it at each motion
    // would keep starting it over.
    if (m_toolTipsEnabled && row >= 0 && column >= 0 && (row != m_toolTipRow || column != m_toolTipColumn)) {
        m_viewport->UnsetToolTip();
        const String tip = cellToolTip(row, column);
        if (!self)
            return;
        if (!tip.empty())
            m_viewport->SetToolTip(tip);
    }
    m_toolTipRow = row;
    m_toolTipColumn = column;

    // The record keeps a cell inside the grid; hover uses -1 for a pointer beside the cells.
    int hoverRow = row;
    int hoverColumn = column;
    const int columns = colAxis().count();
    const int rows = rowAxis().count();
    if (column < 0 || column >= columns) {
        // With 5 columns a pointer to the right of the last one gives column 4 for the record and
        // -1 for the hover.
        column = column < 0 ? 0 : columns - 1;
        hoverColumn = -1;
    }
    if (row < 0 || row >= rows) {
        row = row < 0 ? 0 : rows - 1;
        hoverRow = -1;
    }
    GridCellEvent record{column, row, wxPoint(x, y), &event};

    if (event.Leaving()) {
        if (m_hoverRow != -1 || m_hoverColumn != -1) {
            GridCellEvent left{m_hoverColumn, m_hoverRow, wxPoint(x, y), &event};
            m_hoverRow = -1;
            m_hoverColumn = -1;
            onCellLeave(left);
            if (!self)
                return;
        }
        m_viewport->SetCursor(wxNullCursor);
        return;
    }
    if (hoverRow != m_hoverRow || hoverColumn != m_hoverColumn) {
        if (m_hoverRow != -1 || m_hoverColumn != -1) {
            GridCellEvent left{m_hoverColumn, m_hoverRow, wxPoint(x, y), &event};
            onCellLeave(left);
            if (!self)
                return;
        }
        m_hoverRow = hoverRow;
        m_hoverColumn = hoverColumn;
        if (hoverRow != -1 || hoverColumn != -1) {
            onCellEnter(record);
            if (!self)
                return;
        }
    }
    // A wheel event has had its hover update by now. The rest concerns buttons and motion, and the
    // scrolling itself is left to the default handling.
    if (event.GetEventType() == wxEVT_MOUSEWHEEL)
        return;

    if (event.ButtonDown() && !m_mouseCaptured) {
        // With the capture, motion and the release still arrive when the pointer leaves the
        // window. wxWidgets asserts if a window captures the mouse twice, hence the test.
        if (!m_viewport->HasCapture())
            m_viewport->CaptureMouse();
        m_viewport->SetFocus();
        m_mouseCaptured = true;
    } else if (event.ButtonUp() && m_mouseCaptured) {
        if (m_viewport->HasCapture())
            m_viewport->ReleaseMouse();
        m_mouseCaptured = false;
    }

    // Moving means motion without a button held, so what a press will do is settled before it
    // happens and does not change during the drag.
    if (event.Moving()) {
        m_columnResizeArmed = false;
        m_rowResizeArmed = false;
        // Where a column line and a row line cross, both zones contain the pointer and the column
        // wins.
        if (const int k = resizeArmIndex(colAxis(), x); k >= 0) {
            m_viewport->SetCursor(wxCursor(wxCURSOR_SIZEWE));
            m_columnResizeArmed = true;
            m_resizeIndex = k;
        } else if (const int r = resizeArmIndex(rowAxis(), y); r >= 0) {
            m_viewport->SetCursor(wxCursor(wxCURSOR_SIZENS));
            m_rowResizeArmed = true;
            m_resizeIndex = r;
        } else if (!m_leftDownInCells) {
            // No button is down and no line is near, so a capture left from an earlier press is
            // given back.
            if (m_viewport->HasCapture())
                m_viewport->ReleaseMouse();
            m_mouseCaptured = false;
            m_viewport->SetCursor(wxNullCursor);
        }
    } else if (event.Dragging()) {
        if (event.LeftIsDown() && (m_columnResizeArmed || m_rowResizeArmed) && !m_viewport->HasCapture()) {
            m_viewport->CaptureMouse();
            m_mouseCaptured = true;
        }
    } else if (event.LeftUp()) {
        m_leftDownInCells = false;
        if (m_viewport->HasCapture())
            m_viewport->ReleaseMouse();
        m_mouseCaptured = false;
    } else if (event.ButtonDown()) {
        if (m_columnResizeArmed && event.LeftDown()) {
            if (!m_viewport->HasCapture())
                m_viewport->CaptureMouse();
            m_mouseCaptured = true;
            // Start position and start size are stored once, and each motion computes the size
            // from them. Working from the previous size would let rounding add up.
            m_resizeStart = x;
            m_resizeStartSize = static_cast<int>(colAxis().size(m_resizeIndex));
        } else if (m_rowResizeArmed && event.LeftDown()) {
            if (!m_viewport->HasCapture())
                m_viewport->CaptureMouse();
            m_mouseCaptured = true;
            m_resizeStart = y;
            m_resizeStartSize = static_cast<int>(rowAxis().size(m_resizeIndex));
        } else {
            if (event.LeftDown())
                m_leftDownInCells = true;
            // A right press on the viewport's own scroll bars is none of the cells' business.
            const bool outside = event.RightDown()
                && !wxRect(wxPoint(0, 0), m_viewport->GetClientSize()).Contains(event.GetPosition());
            if (!outside) {
                // The signal goes out before onCellMouseDown, so slots hear of the press before it
                // can open or close an edit.
                cellMouseDown.emit(record);
                if (!self)
                    return;
                onCellMouseDown(record);
                if (!self)
                    return;
            }
        }
    } else if (event.ButtonDClick()) {
        // A double click ends the pressed state, so moving the mouse before the second release is
        // not taken for a drag.
        m_leftDownInCells = false;
        if (m_viewport->HasCapture())
            m_viewport->ReleaseMouse();
        m_mouseCaptured = false;
        cellMouseDoubleClick.emit(record);
        if (!self)
            return;
        onCellDoubleClick(record);
        if (!self)
            return;
    }

    // Press tracking, line resizing and drags.
    if (event.LeftDown()) {
        // LeftDown is false for the second press of a double click. That press is not recorded, so
        // its release does not count as another click.
        m_press.press(record.column, record.row);
    } else if (event.LeftUp()) {
        // Settled before onCellMouseUp runs, so that whatever the handler does cannot change
        // whether this release is a click.
        const bool click = m_press.column() == record.column && m_press.row() == record.row
            && m_press.button() == GridPressTracker::LeftButton;
        onCellMouseUp(record);
        if (!self)
            return;
        if (click) {
            onCellClick(record);
            if (!self)
                return;
        }
        m_press.reset();
    } else {
        m_press.moved(record.column, record.row);
    }
    if (!event.Dragging() || !m_mouseCaptured)
        return;
    if (m_columnResizeArmed || m_rowResizeArmed) {
        const bool columns = m_columnResizeArmed;
        GridAxis& axis = columns ? colAxis() : static_cast<GridAxis&>(rowAxis());
        // A column of 80 pressed at x 200 and dragged to 230 becomes 110, unless the minimum is
        // larger.
        const int size = resizedSize(m_resizeStartSize, m_resizeStart, columns ? x : y, axis.minimum());
        const int index = m_resizeIndex;
        axis.setSize(index, static_cast<float>(size));
        if (columns)
            onColumnResize(index);
        else
            onRowResize(index);
        if (!self)
            return;
        relayout();
        if (!self)
            return;
        // Paints now instead of in a later round of events, so the line stays with the pointer.
        Update();
    } else if (m_leftDownInCells) {
        dragInCells(record);
    }
}

void AbstractGrid::dragInCells(GridCellEvent& record)
{
    const GuardedPtr<AbstractGrid> self(this);
    m_dragging = true;
    if (!autoScrollEnabled) {
        onCellDrag(record);
        if (self)
            ensureCellVisible(record.row, record.column);
        return;
    }
    // While the auto-scroller rests, the cell of the pointer is the drag cell. Once it runs,
    // onAutoScroll moves the drag cell on step by step.
    if (!m_autoScroller.isRunning()) {
        onCellDrag(record);
        if (!self)
            return;
        m_dragRow = record.row;
        m_dragColumn = record.column;
    }
    // The auto-scroller calls back after this mouse event has gone, so it needs a copy of its own.
    // endDrag frees the copy.
    m_dragEvent.reset(static_cast<wxMouseEvent*>(record.event->Clone()));
    const wxRect client(m_viewport->ClientToScreen(wxPoint(0, 0)), m_viewport->GetClientSize());
    const wxPoint pointer = m_viewport->ClientToScreen(record.event->GetPosition());
    m_autoScroller.update(m_viewport, pointer);
    if (!self)
        return;
    // Inside both ranges the cell of the pointer is used. Above or below the view the column
    // follows the pointer while the scroller chooses the row. To the left or right the row follows
    // and the scroller chooses the column.
    const bool withinX = pointer.x >= client.GetLeft() && pointer.x <= client.GetRight();
    const bool withinY = pointer.y >= client.GetTop() && pointer.y <= client.GetBottom();
    if (withinX && withinY) {
        m_dragColumn = record.column;
        m_dragRow = record.row;
        onCellDrag(record);
        if (self)
            ensureCellVisible(record.row, record.column);
    } else if (withinX) {
        m_dragColumn = record.column;
        ensureCellVisible(m_dragRow, m_dragColumn);
    } else if (withinY) {
        m_dragRow = record.row;
        GridCellEvent side{m_dragColumn, record.row, record.position, record.event};
        onCellDrag(side);
        if (self)
            ensureCellVisible(record.row, m_dragColumn);
    }
    // Beyond a corner the auto-scroller moves the drag cell.
}

void AbstractGrid::onAutoScroll(int orientation, int direction)
{
    // A step that arrives after endDrag finds no event and does nothing.
    if (!m_dragEvent)
        return;
    const int columns = colAxis().count();
    const int rows = rowAxis().count();
    if (columns <= 0 || rows <= 0)
        return;
    // Only the sign of the direction counts, so a direction of 5 moves the drag cell by one just
    // as 1 does.
    const int d = (direction > 0) - (direction < 0);
    if (orientation == wxHORIZONTAL)
        m_dragColumn += d;
    else if (orientation == wxVERTICAL)
        m_dragRow += d;
    m_dragColumn = clampIndex(m_dragColumn, columns);
    m_dragRow = clampIndex(m_dragRow, rows);
    // The cell counts as already handled for tool tips, so the next mouse event over it does not
    // bring one up in the middle of the drag.
    m_toolTipColumn = m_dragColumn;
    m_toolTipRow = m_dragRow;
    const GuardedPtr<AbstractGrid> self(this);
    GridCellEvent record{m_dragColumn, m_dragRow, m_dragEvent->GetPosition(), m_dragEvent.get()};
    onCellDrag(record);
    if (self)
        ensureCellVisible(m_dragRow, m_dragColumn);
}

void AbstractGrid::endDrag()
{
    // The scroller stops before the event that its steps use is freed.
    m_autoScroller.stop();
    m_dragging = false;
    m_dragEvent.reset();
}

void AbstractGrid::onCellMouseUp(GridCellEvent& /*event*/)
{
    endDrag();
}

void AbstractGrid::onMouseCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // No release will come after a lost capture, so what a release would end is ended here.
    // ReleaseMouse is not called, because the capture has already gone.
    m_leftDownInCells = false;
    m_mouseCaptured = false;
    m_columnResizeArmed = false;
    m_rowResizeArmed = false;
    m_resizeIndex = 0;
    m_viewport->SetCursor(wxNullCursor);
    endDrag();
}

void AbstractGrid::ensureCellVisible(int row, int column)
{
    const wxRect cell = cellRect(row, column);
    const wxRect view = viewportRect();
    int sx = 0;
    int sy = 0;
    scrollOffset(&sx, &sy);
    int ux = 0;
    int uy = 0;
    GetScrollPixelsPerUnit(&ux, &uy);
    int vx = 0;
    int vy = 0;
    GetViewStart(&vx, &vy);
    // A rate of 0 means that the grid does not scroll in this direction, so the view start is kept
    // and visibleViewStart is never given a unit of 0.
    const int nx = ux > 0 ? visibleViewStart(cell.x, cell.width, view.width, sx, colAxis().lineWidth(), ux, vx) : vx;
    const int ny = uy > 0 ? visibleViewStart(cell.y, cell.height, view.height, sy, rowAxis().lineWidth(), uy, vy) : vy;
    // Most drag motions stay over cells in view. Leaving here saves them a full repaint.
    if (nx == vx && ny == vy)
        return;
    Scroll(nx, ny);
    invalidate();
    Refresh();
}

void AbstractGrid::scrollToPoint(wxPoint p)
{
    int ux = 0;
    int uy = 0;
    GetScrollPixelsPerUnit(&ux, &uy);
    // The point is turned into scroll units: with a rate of 16 an x of 100 gives unit 6. The value
    // -1 tells Scroll to leave that direction alone.
    Scroll(ux > 0 ? p.x / ux : -1, uy > 0 ? p.y / uy : -1);
    invalidate();
    Refresh();
}

// Cases that return have used the key up. Those that break reach Skip at the end, so the key goes
// on to the default handling as well.
void AbstractGrid::onKeyDown(wxKeyEvent& event)
{
    const GuardedPtr<AbstractGrid> self(this);
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    switch (code) {
    case WXK_BACK:
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        if (deleteKeyEnabled) {
            // The key is used up only if something was deleted. Otherwise it is skipped and others
            // may still act on it.
            const bool deleted = deleteSelection();
            if (!self || deleted)
                return;
        }
        break;
    case WXK_TAB:
        if (modifiers != wxMOD_NONE && modifiers != wxMOD_SHIFT)
            break;
        if (tabStaysInGrid(event)) {
            if (!self)
                return;
            event.StopPropagation();
            if (modifiers == wxMOD_SHIFT)
                editPreviousCell();
            else
                editNextCell();
        } else if (self) {
            // The grid asks for all characters through wxWANTS_CHARS, so Tab does not move the
            // focus by itself and the navigation is started here.
            Navigate((modifiers == wxMOD_SHIFT ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward)
                     | wxNavigationKeyEvent::FromTab);
        }
        return;
    case WXK_RETURN:
    case WXK_F2:
    case WXK_NUMPAD_ENTER:
        // Without this trigger the key is passed on, so Return can still reach, for example, the
        // default button of a dialog.
        if ((m_editTriggers & EditTrigger::Key) != 0) {
            editCurrent(1);
            return;
        }
        break;
    case WXK_ESCAPE:
        // Does nothing when no editor is open. In both cases the key is skipped afterwards and may
        // also be used by the windows around the grid.
        closeEditor(CloseEditorAction::Cancel);
        if (!self)
            return;
        break;
    case WXK_HOME:
    case WXK_END:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END: {
        const bool toEnd = code == WXK_END || code == WXK_NUMPAD_END;
        // Only Shift on its own extends the selection: Control+Shift+Home is treated as plain
        // Home.
        setSelection(homeEndSelection(selection(), toEnd, modifiers == wxMOD_SHIFT, rowAxis().count(), model()));
        if (!self)
            return;
        ensureCurrentVisible();
        if (!self)
            return;
        break;
    }
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        moveCursor(-1, 0);
        return;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        moveCursor(0, -1);
        return;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        moveCursor(1, 0);
        return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        moveCursor(0, 1);
        return;
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN: {
        int ux = 0;
        int uy = 0;
        GetScrollPixelsPerUnit(&ux, &uy);
        if (uy > 0) {
            int vx = 0;
            int vy = 0;
            GetViewStart(&vx, &vy);
            // A view 330 pixels high with units of 20 gives a page of 16 units. A view lower than
            // one unit still moves by 1.
            const int page = std::max(1, m_viewport->GetClientSize().y / uy);
            const bool up = code == WXK_PAGEUP || code == WXK_NUMPAD_PAGEUP;
            Scroll(vx, std::max(0, vy + (up ? -page : page)));
        }
        break;
    }
    default:
        // Keys without a character, such as the function keys, give WXK_NONE and start no edit.
        if ((m_editTriggers & EditTrigger::Typing) != 0 && event.GetUnicodeKey() != WXK_NONE) {
            // Set only while editCurrent runs, so code called from there can tell an edit started
            // by typing from others.
            m_editByTyping = true;
            editCurrent(1);
            if (!self)
                return;
            m_editByTyping = false;
            if (wxWindow* const editor = m_editor) {
                editor->SetFocus();
                replayKey(editor, event);
                if (!self)
                    return;
            }
        }
        break;
    }
    event.Skip();
}

void AbstractGrid::replayKey(wxWindow* editor, const wxKeyEvent& event)
{
    // The typed key goes to the new editor as if pressed there; modifiers are dropped.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = event.GetKeyCode();
    key.m_uniChar = event.GetUnicodeKey();
    key.SetEventObject(editor);
    // A text control is given the key through EmulateKeyPress, which inserts the character. Events
    // sent by hand do not change a native control's text.
    if (auto* const text = dynamic_cast<wxTextCtrl*>(editor)) {
        text->EmulateKeyPress(key);
        return;
    }
    const wxWeakRef<wxWindow> target(editor);
    key.SetId(editor->GetId());
    // Follows the usual sequence: a key-down that nobody handles becomes a char event, and a
    // key-up ends it. Any of these handlers may destroy the editor, so the weak reference is
    // tested before each further event.
    if (!editor->GetEventHandler()->ProcessEvent(key) && target) {
        wxKeyEvent character(key);
        character.SetEventType(wxEVT_CHAR);
        target->GetEventHandler()->ProcessEvent(character);
    }
    if (target) {
        wxKeyEvent up(key);
        up.SetEventType(wxEVT_KEY_UP);
        target->GetEventHandler()->ProcessEvent(up);
    }
}

void AbstractGrid::onKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB) {
        // The press of Tab has been dealt with by the grid, so its release is kept from the parent
        // windows too.
        event.StopPropagation();
        return;
    }
    event.Skip();
}

void AbstractGrid::onContextMenu(wxContextMenuEvent& event)
{
    // The event carries a screen position, while slots receive client coordinates of the grid
    // window. Without a listener the event is skipped and a parent may show its own menu.
    const wxPoint client = ScreenToClient(event.GetPosition());
    if (!hasListeners(contextMenu)) {
        event.Skip();
        return;
    }
    contextMenu.emit(client.x, client.y);
}

namespace {

bool startsWithNoCase(const String& text, const String& prefix)
{
    return text.length() >= prefix.length() && text.Left(prefix.length()).CmpNoCase(prefix) == 0;
}

// The text is taken by value because trimming changes it. Only the cell's text is trimmed, not the
// one searched for.
bool equalsTrimmedNoCase(String text, const String& wanted)
{
    text.trimEnd();
    return text.CmpNoCase(wanted) == 0;
}

} // namespace

// Searches from fromRow to the end without returning to the top and gives -1 when nothing matches.
// A negative start counts as 0. Reading a cell's text may run code that destroys the grid, so self
// is tested before the row count is read again.
int AbstractGrid::findRowByPrefix(const String& text, int column, int fromRow)
{
    const GuardedPtr<AbstractGrid> self(this);
    for (int row = std::max(0, fromRow); self && row < rowAxis().count(); ++row)
        if (startsWithNoCase(cellText(row, column), text))
            return row;
    return -1;
}

bool AbstractGrid::selectRowByPrefix(const String& text, int column, int fromRow)
{
    const int row = findRowByPrefix(text, column, fromRow);
    if (row < 0)
        return false;
    selectFoundCell(row, column);
    return true;
}

int AbstractGrid::findRowByText(const String& text, int column, int fromRow)
{
    const GuardedPtr<AbstractGrid> self(this);
    for (int row = std::max(0, fromRow); self && row < rowAxis().count(); ++row)
        if (equalsTrimmedNoCase(cellText(row, column), text))
            return row;
    return -1;
}

void AbstractGrid::selectRowByText(const String& text, int column, int fromRow)
{
    const int row = findRowByText(text, column, fromRow);
    if (row >= 0)
        selectFoundCell(row, column);
}

void AbstractGrid::selectFoundCell(int row, int column)
{
    // The selection comes first, because ensureCurrentVisible scrolls to what it made current. The
    // focus moves last, and only if the grid has survived the slots of both calls.
    const GuardedPtr<AbstractGrid> self(this);
    setSelection(ModelSelection(indexOf(row, column)));
    if (!self)
        return;
    ensureCurrentVisible();
    if (self)
        SetFocus();
}


// ---------------------------------------------------------------------------------------------
// In-place editing

namespace {

// The last double click on any grid, for the press trigger near it.
std::optional<DoubleClickStamp> g_lastDoubleClick;

DoubleClickLimits systemDoubleClickLimits()
{
    // A platform that does not know a metric answers -1. The struct's own values of 4, 4 and 500
    // then stay in force.
    DoubleClickLimits limits;
    if (const int x = wxSystemSettings::GetMetric(wxSYS_DCLICK_X); x > 0)
        limits.distanceX = x;
    if (const int y = wxSystemSettings::GetMetric(wxSYS_DCLICK_Y); y > 0)
        limits.distanceY = y;
    if (const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC); ms > 0)
        limits.time = ms;
    return limits;
}

// A record made without a mouse event has no clock, and its time counts as 0.
long long stampOf(const GridCellEvent& event)
{
    return event.event != nullptr ? static_cast<long long>(event.event->GetTimestamp()) : 0;
}

// Freezes a window for a scope; a window destroyed meanwhile is not thawed.
class FreezeScope
{
public:
    explicit FreezeScope(wxWindow* window)
    {
        if (window != nullptr && !window->IsBeingDeleted()) {
            window->Freeze();
            m_window = window;
        }
    }
    ~FreezeScope()
    {
        if (m_window)
            m_window->Thaw();
    }
    FreezeScope(const FreezeScope&) = delete;
    FreezeScope& operator=(const FreezeScope&) = delete;

private:
    wxWeakRef<wxWindow> m_window;
};

} // namespace

// Returns the editor already open on the cell, or commits and closes the old one, creates a new
// one and installs it. A focusMode of 0 leaves the focus where it is, and 1 also focuses an editor
// that was already open. Null means that the grid has gone or that there is no editor for the
// cell.
wxWindow* AbstractGrid::beginEdit(int row, int column, int focusMode)
{
    if (m_editor && row == m_editRow && column == m_editColumn) {
        if (focusMode == 1)
            m_editor->SetFocus();
        return m_editor;
    }
    const GuardedPtr<AbstractGrid> self(this);
    // Installing no editor commits and closes the current one. That happens before createEditor,
    // so the new editor is made after the old value has been written.
    const bool closed = setEditor(nullptr, row, column, false);
    if (!self)
        return nullptr;
    // False with the grid still alive means that a slot opened another editor during the close.
    // That one is kept and returned.
    if (!closed)
        return m_editor;
    wxWindow* const editor = createEditor(row, column);
    if (!self)
        return nullptr;
    setEditor(editor, row, column, focusMode != 0);
    return self ? m_editor.get() : nullptr;
}

bool AbstractGrid::setEditor(wxWindow* editor, int row, int column, bool focus)
{
    // Closes an editor that is still open, then stores the new one with its cell. It is false when
    // the grid was destroyed or another editor appeared during the close. In that case the editor
    // passed in is not installed.
    const GuardedPtr<AbstractGrid> self(this);
    const FreezeScope frozen(m_viewport);
    if (m_editor) {
        closeEditor(CloseEditorAction::Commit);
        if (!self || m_editor)
            return false;
    }
    m_editColumn = column;
    m_editRow = row;
    m_editor = editor;
    if (editor != nullptr) {
        editor->Bind(wxEVT_CLOSE_WINDOW, &AbstractGrid::onEditorClose, this);
        repositionEditor();
        // Placing the editor goes through the virtual editorRect, which may close it, so the
        // member is tested again.
        if (focus && m_editor)
            m_editor->SetFocus();
    }
    Refresh();
    return true;
}

void AbstractGrid::closeEditor(CloseEditorAction action)
{
    if (!m_editor)
        return;
    const GuardedPtr<AbstractGrid> self(this);
    // The cell was hidden under the editor and may have a new value, so it must be drawn again.
    if (m_editRow >= 0 && m_editColumn >= 0)
        markCellsDirty(ModelSelection(ModelIndex(m_editRow, m_editColumn)));
    if (!self || !m_editor)
        return;
    // The cells' own window takes the focus before the editor goes: a navigating container
    // asked for the focus while a child of it holds it leaves the focus where it is.
    wxWindow* const focus = wxWindow::FindFocus();
    if (focus != nullptr && (focus == m_editor.get() || m_editor->IsDescendant(focus)))
        m_viewport->wxWindow::SetFocus();
    // Forgotten before the work: a slot closing the editor again finds none.
    wxWindow* editor = m_editor;
    m_editor = nullptr;
    destroyEditor(editor, action);
    if (!self)
        return;
    // Cleared only now, because destroyEditor reads the position to pass it on to releaseEditor.
    m_editRow = -1;
    m_editColumn = -1;
    Refresh();
}

void AbstractGrid::destroyEditor(wxWindow*& editor, CloseEditorAction action)
{
    if (editor == nullptr)
        return;
    const GuardedPtr<AbstractGrid> self(this);
    // Committing and the slots below may destroy the editor, so from here it is reached only
    // through the weak reference.
    const wxWeakRef<wxWindow> weak(editor);
    // Copied before foreign code runs, since a slot that opens another edit changes the members.
    const int row = m_editRow;
    const int column = m_editColumn;
    editor = nullptr;
    // The validators receive the data before the signal goes out, so slots can read the entered
    // values. A cancelled edit skips this.
    if (action == CloseEditorAction::Commit)
        weak->TransferDataFromWindow();
    if (!self)
        return;
    bool handled = false;
    bool disposed = false;
    if (weak) {
        // A slot that sets handled takes over the end of the editor, and releaseEditor is then not
        // called.
        editorClosing.emit(weak.get(), action, handled, disposed);
        if (!self)
            return;
    }
    if (weak)
        weak->Unbind(wxEVT_CLOSE_WINDOW, &AbstractGrid::onEditorClose, this);
    if (weak && !handled)
        releaseEditor(weak.get(), row, column);
}

void AbstractGrid::releaseEditor(wxWindow* editor, int /*row*/, int /*column*/)
{
    // The close may have been started by an event of the editor itself. Deleting it later lets
    // that handler return into a window that still exists.
    destroyLater(editor);
}

void AbstractGrid::onEditorClose(wxCloseEvent& event)
{
    // The editor's own close handling destroys it.
    event.Skip();
    if (!m_editor || event.GetEventObject() != m_editor.get())
        return;
    const GuardedPtr<AbstractGrid> self(this);
    // On this path nothing is committed and editorClosing is not emitted: the editor was closed
    // from outside, and the grid only forgets it.
    m_editor->Unbind(wxEVT_CLOSE_WINDOW, &AbstractGrid::onEditorClose, this);
    m_editor = nullptr;
    if (m_editRow >= 0 && m_editColumn >= 0)
        markCellsDirty(ModelSelection(ModelIndex(m_editRow, m_editColumn)));
    if (!self)
        return;
    m_editRow = -1;
    m_editColumn = -1;
    SetFocus();
}

void AbstractGrid::repositionEditor()
{
    if (!m_editor || m_editRow < 0 || m_editColumn < 0)
        return;
    // No paint is in progress, so a screen DC with the viewport's font serves the renderer for
    // measuring.
    wxScreenDC dc;
    dc.SetFont(m_viewport->GetFont());
    GridCellRenderInfo info(*this, dc, cellRectInView(m_editRow, m_editColumn), m_editRow, m_editColumn, 0);
    const wxRect rect = editorRect(info);
    if (m_editor)
        m_editor->SetSize(rect);
}

void AbstractGrid::onCellMouseDown(GridCellEvent& event)
{
    const GuardedPtr<AbstractGrid> self(this);
    // Kept for onCellClick: by the time of the release the press may have selected the cell
    // itself, so its earlier state could no longer be told.
    m_wasSelectedAtPress = isCellSelected(event.row, event.column);
    if (!self)
        return;
    // A record without a mouse event counts as a left press.
    const bool left = event.event == nullptr || event.event->LeftDown();
    if (!left
        || !pressStartsEdit(m_editTriggers, m_wasSelectedAtPress, event.position, stampOf(event), g_lastDoubleClick,
                            systemDoubleClickLimits())) {
        // Any press that does not start an edit, including one with another button, commits the
        // edit that is open.
        closeEditor(CloseEditorAction::Commit);
        return;
    }
    beginEdit(event.row, event.column, 1);
}

void AbstractGrid::onCellClick(GridCellEvent& event)
{
    const GuardedPtr<AbstractGrid> self(this);
    // The count is that of the selection after the press, while the third argument tells whether
    // the cell was selected before it.
    if (clickStartsEdit(m_editTriggers, selection().size(), m_wasSelectedAtPress)) {
        beginEdit(event.row, event.column, 1);
        if (!self)
            return;
    }
    cellMouseClick.emit(event);
}

void AbstractGrid::onCellDoubleClick(GridCellEvent& event)
{
    const GuardedPtr<AbstractGrid> self(this);
    if (doubleClickStartsEdit(m_editTriggers)) {
        beginEdit(event.row, event.column, 1);
        if (!self)
            return;
    }
    // One stamp serves all grids, so a press on one grid is also compared with a double click made
    // on another.
    g_lastDoubleClick = DoubleClickStamp{event.position, stampOf(event)};
}

void AbstractGrid::onCharHook(wxKeyEvent& event)
{
    // Without Skip the hook ends here, so Escape closes only the editor and not the dialog around
    // the grid as well.
    if (event.GetKeyCode() == WXK_ESCAPE && m_editor) {
        closeEditor(CloseEditorAction::Cancel);
        return;
    }
    event.Skip();
}

// With an editor open the event is consumed even at the last cell, where editNextCell returns
// false, so the focus stays in the editor. Without one it is skipped for normal traversal.
void AbstractGrid::onNavigationKey(wxNavigationKeyEvent& event)
{
    if (!m_editor) {
        event.Skip();
        return;
    }
    if (event.GetDirection())
        editNextCell();
    else
        editPreviousCell();
}

// The cell is selected first, so the selection is in place when the editor opens. Slots may
// destroy the grid in between.
void AbstractGrid::selectAndEdit(int row, int column)
{
    const GuardedPtr<AbstractGrid> self(this);
    setSelection(ModelSelection(indexOf(row, column)));
    if (self)
        beginEdit(row, column, 1);
}

// Goes through the cells row by row. With 3 columns the cell after (0, 2) is (1, 0). At the last
// cell of the last row it returns false and the open edit stays as it is.
bool AbstractGrid::editNextCell()
{
    const int lastColumn = colAxis().count() - 1;
    const int lastRow = rowAxis().count() - 1;
    if (m_editColumn < lastColumn)
        selectAndEdit(m_editRow, m_editColumn + 1);
    else if (m_editRow < lastRow)
        selectAndEdit(m_editRow + 1, 0);
    else
        return false;
    return true;
}

// The reverse of editNextCell: with 3 columns the cell before (1, 0) is (0, 2), and at (0, 0) it
// returns false.
bool AbstractGrid::editPreviousCell()
{
    if (m_editColumn >= 1)
        selectAndEdit(m_editRow, m_editColumn - 1);
    else if (m_editRow >= 1)
        selectAndEdit(m_editRow - 1, colAxis().count() - 1);
    else
        return false;
    return true;
}

} // namespace kelm::gui::wx
