/*
 * Shows one page of a setup's screen, zoomed or fitted, and lets its gauges be selected and
 * edited. Setting a setup builds the picture, the property model and the signal connections;
 * setting a page binds its selection. Changes come back as signals that only mark the picture
 * dirty and invalidate the window, and the next paint renders it. Mouse, key and drag events go to
 * the editing rules in m_editing, which act on the canvas through EditingTarget. Coordinates come
 * in three kinds: page, paint (page through m_transform) and client (paint shifted by
 * m_scrollOrigin). What was built on a setup must be let go before that setup is.
 */
#include "canvas/screens_screenpanel.h"

#include "view/screens_themecolours.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_panelframe.h"
#include "registry/actions_registry.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_setup.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeselection.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"

#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include <exception>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// Keys reach the canvas (arrows nudge, Return and Escape act); it draws its own border-free
// ground.
constexpr long CanvasStyle = wxWANTS_CHARS | wxBORDER_NONE | wxTAB_TRAVERSAL;
constexpr int SystemColourHighlight = 13;
// Around a gauge's outline and the handles: the outline lies one pixel outside the gauge, and a
// pen's pixel may fall either side of its line.
constexpr int OutlineGrow = 3;
// Around a moved gauge's rectangles on the page: strokes are centred on a gauge's edges and
// antialiased, so their ink reaches past the rectangle.
constexpr int InkMargin = 8;

wxRect rectOf(const GaugeRect& rect)
{
    return {rect.position.x, rect.position.y, rect.size.width, rect.size.height};
}

// Without a logger the failure goes unrecorded, and the paint that met it carries on either way.
void logRenderFailure(std::uint16_t page, const char* what)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, "ScreenPanel: rendering page ", page, " failed: ", what);
}

// Turns toolkit key codes into the few keys the editing rules know. The number pad's arrows and
// Enter count as the main ones, and any other key becomes Other instead of being dropped here, so
// the rules decide about it.
CanvasKey canvasKey(int code)
{
    switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return CanvasKey::Return;
    case WXK_ESCAPE:
        return CanvasKey::Escape;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return CanvasKey::Left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return CanvasKey::Right;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return CanvasKey::Up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return CanvasKey::Down;
    default:
        return CanvasKey::Other;
    }
}

std::string utf8Of(const kelm::String& text)
{
    return text.toUtf8();
}

} // namespace

// What the canvas offers its editing rules.
class ScreenPanel::EditingTarget final : public CanvasEditingTarget
{
public:
    // Keeps a plain reference. The canvas owns this object through m_editingTarget, so the
    // reference holds for as long as the editing rules run.
    explicit EditingTarget(ScreenPanel& canvas) : m_canvas(canvas) {}

    // Goes through page() rather than the bound pointer, so the rules see null as soon as the
    // page's item has left the setup.
    ScreenPage* editedPage() const override { return m_canvas.page(); }
    Setup* editedSetup() const override { return m_canvas.setup().get(); }
    bool hasScreen() const override { return m_canvas.screen() != nullptr; }
    std::shared_ptr<GaugeSelection> editedSelection() const override { return m_canvas.selection(); }
    gui::ViewTransform viewTransform() const override { return m_canvas.transform(); }
    wxPoint viewScrollOrigin() const override { return m_canvas.scrollOrigin(); }
    wxPoint screenToClient(const wxPoint& screen) const override { return m_canvas.ScreenToClient(screen); }
    wxSize displaySize() const override { return m_canvas.pageSize(); }
    bool layoutLocked() const override { return m_canvas.layoutLocked(); }
    // Handles that are not drawn are not there to be pressed.
    std::uint32_t handleAt(const wxPoint& point) const override
    {
        return m_canvas.showsHandles() ? m_canvas.m_handles.hitTest(point) : 0;
    }
    bool supportsGaugeType(std::uint16_t code) const override
    {
        const std::shared_ptr<Setup>& setup = m_canvas.setup();
        if (!setup)
            return false;
        const std::vector<std::uint16_t>& supported = setup->displayDefinition().supportedGaugeTypes;
        return std::find(supported.begin(), supported.end(), code) != supported.end();
    }

    void takeFocus() override { m_canvas.SetFocus(); }
    void repaint() override { m_canvas.Refresh(false); }
    // Shows the result of a drag step at once. While gauges move or resize, onGaugeChanged has
    // already invalidated their areas, so only the handles are added; in other cases the whole
    // canvas is invalidated. Update then paints without waiting for the event loop, which keeps
    // the picture up with the mouse.
    void updateNow() override
    {
        if (m_canvas.movesGauges()) {
            // The moved gauges asked for their own areas; the handles ask for theirs.
            m_canvas.refreshHandles();
        } else {
            m_canvas.updateHandles();
            m_canvas.Refresh(false);
        }
        m_canvas.Update();
    }
    void showCursor(wxStockCursor cursor) override { m_canvas.SetCursor(wxCursor(cursor)); }
    void showStatusText(const kelm::String& text) override
    {
        // A sink set through setStatusSink takes the text instead of the general status display,
        // so a text is shown in one place and not in both.
        if (m_canvas.m_statusSink)
            m_canvas.m_statusSink(text);
        else
            showStatusMessage(text);
    }
    void clearProperties() override
    {
        if (m_canvas.m_properties)
            m_canvas.m_properties->clear();
    }
    void emitReturnPressed() override { m_canvas.returnPressed.emit(); }
    void emitGaugePlaced() override { m_canvas.gaugePlaced.emit(); }

    void startDrag(int button, const wxPoint& screenPoint) override
    {
        // Makes the canvas the drag's handler, so the drag comes back through beginDrag,
        // dragMoved, dropAt and dragEnded, and from there to the editing rules.
        gui::beginDragDrop(&m_canvas, button, screenPoint);
    }
    bool ownsDrag() const override { return gui::isActiveDragHandler(&m_canvas); }
    void cancelDrag() override { gui::endDragDrop(true); }

    // The rubber band is not the handler of the drag itself: the canvas is, and the rules pass the
    // drag's steps on to the band when they want one. The band's rectangle returns to them through
    // rectChanged, joined in the canvas's constructor.
    void bandBegin(const gui::DragInfo& info) override { m_canvas.m_rubberBand.beginDrag(info); }
    void bandMove(const gui::DragInfo& info) override { m_canvas.m_rubberBand.dragMoved(info); }
    bool bandCommit(bool cancelled, const gui::DragInfo& info) override
    {
        return m_canvas.m_rubberBand.dropAt(cancelled, info);
    }
    void bandEnd(bool failed, const gui::DragInfo& info) override { m_canvas.m_rubberBand.dragEnded(failed, info); }

private:
    ScreenPanel& m_canvas;
};

ScreenPanel::ScreenPanel(wxWindow* parent, kelm::CacheContext* cacheContext, kelm::ClockSource& clock)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, CanvasStyle, L"ScreenPanel"),
      m_pageShadow(gui::dpiScale(this, ShadowWidth), ShadowOpacity),
      m_cacheContext(cacheContext),
      m_clock(clock),
      m_animationClock(clock.timerMilliseconds())
{
    // Only the screen editor hands the canvas its setup: it leaves the frame's signal, which
    // every AppPanel joins on construction.
    if (const kelm::Signal<std::shared_ptr<Setup>>* setupChanged = panelFrameHooks().setupChanged)
        setupChanged->disconnectReceiver(this);
    // Tells the toolkit that the paint handler covers the whole ground itself, which buffered
    // painting relies on.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setBackgroundColour(screenEditorColour());
    // Without a registry there is no lock to follow, and layoutLocked then answers false.
    if (actions::ActionRegistry* const registry = actions::ActionRegistry::current())
        m_lockLayoutConnection = registry->lockLayout.triggered.connect(
            this, [this](bool, gui::ActionEventArgs&) { onLockLayoutToggled(); });
    Bind(wxEVT_SIZE, &ScreenPanel::onSize, this);
    Bind(wxEVT_PAINT, &ScreenPanel::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ScreenPanel::onEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &ScreenPanel::onLeftDown, this);
    Bind(wxEVT_MOTION, &ScreenPanel::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ScreenPanel::onLeave, this);
    Bind(wxEVT_KEY_DOWN, &ScreenPanel::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &ScreenPanel::onKeyUp, this);
    Bind(gui::dragOverEvent, &ScreenPanel::onDragOver, this);
    Bind(gui::dropEvent, &ScreenPanel::onDrop, this);
    // Entering and leaving as the drop target changes nothing here.
    Bind(gui::dragEnterEvent, [](gui::DragDropEvent&) {});
    Bind(gui::dragLeaveEvent, [](gui::DragDropEvent&) {});
    // The order matters: the rules are built on the target, and the band's signal is joined after
    // both because its handler calls m_editing.
    m_editingTarget = std::make_unique<EditingTarget>(*this);
    m_editing = std::make_unique<CanvasEditing>(*m_editingTarget);
    m_rubberBand.setHost(this);
    m_rubberBandConnection =
        m_rubberBand.rectChanged->connect(this, [this](const wxRect& rect) { m_editing->bandRectChanged(rect); });
    updateHandles();
}

ScreenPanel::~ScreenPanel()
{
    // A drag of the canvas ends with it (its macro closes while the setup is still there).
    if (gui::isActiveDragHandler(this))
        gui::endDragDrop(true);
    // The band's handler calls m_editing, so it is disconnected before the rules go. From here on
    // m_editing is empty, which movesGauges allows for, as the gauge and page signals are still
    // joined for a few steps.
    m_rubberBandConnection.disconnect();
    m_editing.reset();
    // The listened setup is held weakly: if it is already gone there is no listener list left to
    // leave.
    if (const std::shared_ptr<Setup> listened = m_listenedSetup.lock())
        listened->removeUpdateListener(this);
    m_animationSubscription.disconnect();
    m_lockLayoutConnection.disconnect();
    m_selectionConnection.disconnect();
    disconnectScreen();
    m_propertiesConnection.disconnect();
    // The picture's renderer uses the graphics' fonts: the picture goes first.
    m_image.reset();
    m_properties.reset();
}

// ---- the setup and the page ----

void ScreenPanel::disconnectScreen()
{
    // Both signals belong to the Screen of the current setup, so they are dropped together
    // whenever that setup is exchanged or the canvas ends.
    m_gaugeChangedConnection.disconnect();
    m_pageChangedConnection.disconnect();
}

// Takes the canvas from one setup to another, or to none when given null. The drag, listener,
// signals, properties and picture of the old setup are let go first, in that order, and only then
// is anything built on the new one.
void ScreenPanel::setSetup(std::shared_ptr<Setup> setup)
{
    // Setting the same setup again keeps the page, the selection and the rendered picture.
    if (setup == this->setup())
        return;
    // A drag on the old page ends before the page goes.
    if (gui::isActiveDragHandler(this))
        gui::endDragDrop(true);
    if (const std::shared_ptr<Setup> listened = m_listenedSetup.lock())
        listened->removeUpdateListener(this);
    m_listenedSetup.reset();
    disconnectScreen();
    // Made for the old setup (its undo target): a new setup gets its own.
    m_propertiesConnection.disconnect();
    m_properties.reset();
    m_selectionConnection.disconnect();
    // With no page bound, the setPage call further down cannot return early, even if the new
    // setup's first page has the number shown before.
    m_screen = nullptr;
    m_page = nullptr;
    m_pageNumber = 0;
    // The picture's renderer uses the old setup's fonts: it goes before the setup may.
    m_image.reset();
    m_graphics.reset();
    // The old picture must go too: paint keeps showing the last good bitmap when a render fails,
    // and that would otherwise be a page of the old setup.
    m_pageBitmap = wxBitmap();
    AppPanel::setSetup(setup);

    if (setup) {
        m_screen = screenOf(*setup);
        m_graphics = screenGraphicsOf(*setup);
        // Without graphics there is no picture, and paint then shows the ground without a page.
        if (m_graphics) {
            m_image = std::make_unique<ScreenImage>(*m_graphics);
            m_image->resize(setup->displayDefinition());
            // The canvas shows the overlays that thumbnails leave out.
            m_image->renderer().setHideOverlay(false);
        }
        m_properties = std::make_unique<MultiProperties>(setup.get());
        m_propertiesConnection = m_properties->sourcesChanged.connect(this, &ScreenPanel::rebuildProperties);
        // The signals are joined before the first page is attached. A screen without pages leaves
        // the number at 0 and no page bound.
        if (Screen* const screen = m_screen.get()) {
            m_gaugeChangedConnection = screen->gaugeChanged.connect(this, &ScreenPanel::onGaugeChanged);
            m_pageChangedConnection = screen->pageChanged.connect(this, &ScreenPanel::onScreenPageChanged);
            if (!screen->pageNumbers().empty())
                setPage(screen->pageNumbers().front());
        }
        setup->addUpdateListener(this);
        m_listenedSetup = setup;
    }
    // With no page to attach, nothing above has marked the canvas for redrawing. The new display
    // may also have another size, which changes a fitted transform.
    m_imageDirty = true;
    updateTransform();
    Refresh(false);
}

void ScreenPanel::onScreenPageChanged(std::uint16_t number)
{
    if (number != m_pageNumber)
        return;
    // The storage writes of a drag step announce the page as well. While the page's own
    // settings are those last drawn, the gauges' own announcements redraw what changed.
    ScreenPage* const shown = page();
    // m_drawnSettings is empty after a page change or a failed render, so in those cases the full
    // refresh below is taken even during a drag. The same happens when the page's defaults or its
    // antialiasing differ from what was last drawn.
    if (movesGauges() && shown != nullptr && m_drawnSettings &&
        *m_drawnSettings == DrawnSettings{shown->defaults(), shown->effectiveAntiAlias()}) {
        refreshProperties();
        if (m_reportContentChanges)
            pageContentChanged.emit(m_pageNumber);
        return;
    }
    refreshAll();
}

void ScreenPanel::setPage(std::uint16_t number)
{
    // The same number goes through again when page() is null, so a page made anew under the number
    // of a lost one gets bound. A number without a page is accepted too and leaves the canvas
    // without one.
    if (number == m_pageNumber && page() != nullptr)
        return;
    m_pageNumber = number;
    attachPage();
    // Emitted after attaching, so a listener that asks for the page, its title or its selection
    // gets the new ones.
    pageChanged.emit(number);
}

// Follows a page that was renumbered while shown. If page 3 has become page 4, m_pageNumber still
// says 3: it is set to 4, the page is attached again under that number and the result is true.
// False means that nothing had to change.
bool ScreenPanel::syncPageNumber()
{
    ScreenPage* const shown = page();
    if (shown == nullptr || shown->number() == m_pageNumber)
        return false;
    m_pageNumber = shown->number();
    attachPage();
    pageChanged.emit(m_pageNumber);
    return true;
}

void ScreenPanel::showFirstPage()
{
    if (Screen* const screen = m_screen.get(); screen != nullptr && !screen->pageNumbers().empty())
        setPage(screen->pageNumbers().front());
}

void ScreenPanel::attachPage()
{
    // The rectangles are keyed by gauges of the old page. With them and the drawn settings gone,
    // the first change on the new page takes the full redraw.
    m_shownRects.clear();
    m_drawnSettings.reset();
    if (m_properties)
        m_properties->clear();
    // The old page's selection is emptied while m_page still points to it, so coming back to that
    // page starts with nothing selected.
    if (ScreenPage* const previous = m_page.get(); previous != nullptr && previous->gaugeModel() != nullptr)
        previous->gaugeModel()->selection()->clear();
    m_selectionConnection.disconnect();
    Screen* const screen = m_screen.get();
    if (screen == nullptr)
        return;
    // A number the screen does not know gives no page: m_page becomes null, no selection is
    // joined, and rebuildProperties clears the model.
    const std::shared_ptr<ScreenPage> found = screen->screenPage(m_pageNumber);
    m_page = found.get();
    if (found && found->gaugeModel() != nullptr)
        m_selectionConnection =
            found->gaugeModel()->selection()->changed.connect(this, &ScreenPanel::onSelectionChanged);
    rebuildProperties();
    refreshImage();
}

ScreenPage* ScreenPanel::page() const
{
    // The screen keeps a page whose item left the setup (its creation undone, its deletion
    // done) until it is loaded again: such a page is shown no more.
    ScreenPage* const bound = m_page.get();
    // Tested afresh on each call, because undo and redo can detach the item or attach it again
    // while m_page stays the same.
    if (bound == nullptr || !bound->pageItem() || !bound->pageItem()->isAttached())
        return nullptr;
    return bound;
}

wxSize ScreenPanel::pageSize() const
{
    const std::shared_ptr<Setup>& current = setup();
    // The default size gives the fitting and the page measures something to work with before a
    // setup is set.
    if (!current)
        return {DefaultPageWidth, DefaultPageHeight};
    const DisplayDefinition& display = current->displayDefinition();
    return {gui::saturatingInt(display.width), gui::saturatingInt(display.height)};
}

// Falls back to the bare number when no page can be shown, for example "0" for a setup whose
// screen has no pages.
kelm::String ScreenPanel::currentPageTitle() const
{
    if (ScreenPage* const shown = page())
        return pageTitle(*shown->pageItem(), m_pageNumber);
    return kelm::String(std::to_wstring(m_pageNumber));
}

// Callers use the result without testing it, so a canvas without a page hands out the empty
// selection instead of a null pointer.
std::shared_ptr<GaugeSelection> ScreenPanel::selection() const
{
    ScreenPage* const shown = page();
    if (shown != nullptr && shown->gaugeModel() != nullptr)
        return shown->gaugeModel()->selection();
    return GaugeSelection::empty();
}

std::pair<bool, std::int32_t> ScreenPanel::snapSetting() const
{
    const std::shared_ptr<GaugeSelection> current = selection();
    return {current->snapToGrid(), static_cast<std::int32_t>(current->gridSize())};
}

void ScreenPanel::setSnapSetting(bool on, std::int32_t size)
{
    // Without a page, selection() gives GaugeSelection::empty(), which belongs to no page and must
    // not take up settings.
    if (page() == nullptr)
        return;
    const std::shared_ptr<GaugeSelection> current = selection();
    current->setSnapToGrid(on);
    // The grid size is unsigned in the selection. A size of -5 is stored as 0 rather than wrapping
    // round to a huge grid.
    current->setGridSize(size > 0 ? static_cast<std::uint32_t>(size) : 0U);
}

// Selects the gauge of an item and nothing else. It answers false, with the selection left as it
// was, when there is no page, no item, or the item is no gauge of the shown page.
bool ScreenPanel::selectItem(const kelm::RCPtr<SetupItem>& item)
{
    ScreenPage* const shown = page();
    if (shown == nullptr || shown->gaugeModel() == nullptr || !item)
        return false;
    const std::shared_ptr<Gauge> gauge = shown->gaugeModel()->root().sharedFromItem(item);
    if (!gauge)
        return false;
    const std::shared_ptr<GaugeSelection> current = selection();
    // Clearing and selecting are bracketed as one change, so that the moment with nothing selected
    // in between does not count as a change of its own.
    GaugeSelection::ChangeScope scope(*current);
    current->clear();
    current->select(gauge);
    scope.end();
    return true;
}

// ---- the view ----

void ScreenPanel::setZoom(double scale)
{
    // Fit mode is left first because updateTransform takes the fixed transform only when it is
    // off. Listeners hear of it last, when the new zoom is already in force.
    const bool leftFitMode = std::exchange(m_fitMode, false);
    setFixedTransform({scale, m_fixedTransform.offsetX, m_fixedTransform.offsetY});
    if (leftFitMode)
        fitModeChanged.emit();
}

void ScreenPanel::setOffset(double x, double y)
{
    // In fit mode the offset is only stored: updateTransform goes on using the fitted transform
    // until fit mode is left.
    setFixedTransform({m_fixedTransform.scale, x, y});
}

void ScreenPanel::setFixedTransform(const gui::ViewTransform& transform)
{
    m_fixedTransform = transform;
    // A scale that is not positive and finite would leave the graphics context no transform to
    // draw through: it counts as 1, as the zoomed window takes it.
    m_fixedTransform.scale = gui::usableZoom(transform.scale);
    updateTransform();
    m_imageDirty = true;
    Refresh(false);
}

void ScreenPanel::setFitMode(bool on)
{
    if (on == m_fitMode)
        return;
    // The fixed transform is not touched, so switching fit mode off brings back the zoom and
    // offset that were last set.
    m_fitMode = on;
    m_imageDirty = true;
    updateTransform();
    Refresh(false);
    fitModeChanged.emit();
}

void ScreenPanel::setScrollOrigin(const wxPoint& point)
{
    // Stored negated, as the shift from paint to client coordinates. Scrolled down by 120 the
    // origin is (0, -120), so a gauge painted at y 200 lies at y 80 in the window.
    m_scrollOrigin = -point;
}

void ScreenPanel::updateTransform()
{
    if (m_fitMode) {
        // A window without room keeps the transform it has.
        const int margin = gui::dpiScale(this, FitMargin);
        if (const std::optional<gui::ViewTransform> fit = gui::fitTransform(pageSize(), GetClientSize(), margin))
            m_transform = *fit;
    } else {
        m_transform = m_fixedTransform;
    }
    // The handles are kept in paint coordinates, so each new transform makes their old places
    // wrong.
    updateHandles();
}

wxPoint ScreenPanel::screenToPage(const wxPoint& point) const
{
    return gui::clientToPage(ScreenToClient(point), m_scrollOrigin, m_transform);
}

// The zero origin is deliberate: this takes paint coordinates and undoes pageToWindow, apart from
// rounding. screenToPage, in contrast, starts from a point on the desktop and has to take the
// scrolling into account.
wxRect ScreenPanel::windowToPage(const wxRect& rect) const
{
    return gui::clientToPage(rect, wxPoint(0, 0), m_transform);
}

wxRect ScreenPanel::pageToWindow(const wxRect& rect) const
{
    return gui::pageToPaint(rect, m_transform);
}

// ---- the property model ----

void ScreenPanel::rebuildProperties()
{
    if (!m_properties)
        return;
    ScreenPage* const shown = page();
    if (shown == nullptr) {
        m_properties->clear();
        return;
    }
    // With nothing selected the list stays empty and the model gets the page's own properties
    // alone. The pointers are plain ones; refreshProperties drops gauges that have since left the
    // setup.
    std::vector<Gauge*> gauges;
    for (const std::shared_ptr<Gauge>& gauge : selection()->members())
        gauges.push_back(gauge.get());
    m_properties->setSelection(shown->properties(), gauges);
}

void ScreenPanel::refreshProperties()
{
    // Gauges whose items have left the setup are taken out of the selection first, and the model
    // is rebuilt without them, before its values are read again.
    if (page() != nullptr && selection()->purgeDetached())
        rebuildProperties();
    if (!m_properties)
        return;
    // A source can still have gone without the purge noticing. The model is then emptied, so the
    // exception does not leave the signal handler that called this.
    try {
        m_properties->refresh();
    } catch (const kelm::ObjectExpiredException&) {
        m_properties->clear();
    }
}

// ---- selection and animation ----

void ScreenPanel::onSelectionChanged()
{
    // A newly selected gauge has no recorded rectangle, so its first change redraws the whole page
    // and records its place; the steps after that can redraw just a part.
    m_shownRects.clear();
    updateAnimationSubscription();
    refreshImage();
    updateHandles();
    Refresh(false);
    Update();
    rebuildProperties();
    // Emitted last, so listeners find the picture, the handles and the properties already matching
    // the new selection.
    selectionChanged.emit(*selection());
}

bool ScreenPanel::pageAnimated() const
{
    ScreenPage* const shown = page();
    return shown != nullptr && shown->gaugeModel() != nullptr && shown->gaugeModel()->root().isAnimated();
}

void ScreenPanel::updateAnimationSubscription()
{
    // The timer is needed for two things: the moving outline round selected gauges, and pages with
    // animated gauges. This is called after many changes and returns at once when the state
    // already fits.
    const bool wanted = !selection()->isEmpty() || pageAnimated();
    if (wanted == isAnimating())
        return;
    if (wanted) {
        m_animationTimer = gui::AnimTimer::shared();
        m_animationSubscription = m_animationTimer->tick.connect(this, &ScreenPanel::onAnimationTick);
    } else {
        // Letting go of the clock lets its thread end when nothing else animates.
        m_animationSubscription.disconnect();
        m_animationSubscription = kelm::SignalConnection();
        m_animationTimer = nullptr;
    }
}

// Runs on each tick of the shared timer. The outlines are drawn straight onto the window, without
// a paint event or a new render; the page itself is refreshed only when m_animationClock reports
// that it is due.
void ScreenPanel::onAnimationTick()
{
    if (!selection()->isEmpty()) {
        m_outline.setClock(m_clock.timerMilliseconds());
        if (IsShownOnScreen()) {
            wxClientDC dc(this);
            // This DC is not prepared for scrolling as the one in onPaint is, so the scroll origin
            // has to be passed in.
            drawOutlines(dc, m_scrollOrigin);
        }
    }
    if (pageAnimated()) {
        if (m_animationClock.advance(m_clock.timerMilliseconds()))
            refreshImage();
    } else if (selection()->isEmpty()) {
        // Nothing animates any more (the page went away with its selection): stop listening.
        updateAnimationSubscription();
    }
}

bool ScreenPanel::layoutLocked() const
{
    const actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    // The state is read from the action itself on each call, so the canvas has no copy that could
    // fall out of step with the menu.
    return registry != nullptr && (registry->lockLayout.flags & gui::Action::Checked) != 0;
}

void ScreenPanel::onLockLayoutToggled()
{
    // A repaint is enough: paint and handleAt both ask showsHandles, which reads the new state of
    // the lock.
    Refresh(false);
}

// ---- refreshing and painting ----

void ScreenPanel::refreshImage()
{
    // Makes the whole picture due but renders nothing: that is left to the next paint, so several
    // refreshes before it cost one render.
    updateAnimationSubscription();
    m_imageDirty = true;
    if (m_image)
        m_image->invalidate();
    updateHandles();
    Refresh(false);
}

void ScreenPanel::refreshAll()
{
    refreshImage();
    refreshProperties();
    if (m_reportContentChanges)
        pageContentChanged.emit(m_pageNumber);
    if (page() != nullptr)
        selection()->recomputeCurrentBounds();
    // A second time on purpose: refreshImage placed the handles by the old bounds, and
    // recomputeCurrentBounds may just have changed the box they surround.
    updateHandles();
}

bool ScreenPanel::movesGauges() const
{
    // m_editing is empty while the canvas is being built or torn down, and signals can arrive
    // then.
    return m_editing && (m_editing->movingSelection() || m_editing->resizeEdges() != 0);
}

// Decides between a full redraw and a small one. A null gauge, or one outside the selection,
// refreshes everything. A selected gauge that a drag moves from a known place redraws only the
// area it left and the area it entered, which keeps drags fluent on full pages.
void ScreenPanel::onGaugeChanged(Gauge* gauge)
{
    const std::shared_ptr<GaugeSelection> current = page() != nullptr ? selection() : nullptr;
    if (gauge == nullptr || !current || !current->contains(gauge)) {
        refreshAll();
        return;
    }
    const GaugeRect now = gauge->rectangle();
    const auto shown = m_shownRects.find(gauge);
    // Only a selected gauge moved or resized by a drag, from where it was last drawn, redraws
    // just its old and new places; any other change redraws the page.
    if (!movesGauges() || shown == m_shownRects.end() || shown->second == now || !m_image) {
        m_shownRects[gauge] = now;
        refreshAll();
        return;
    }
    // For example, a gauge of 100 by 50 moved from (10, 10) to (14, 10) gives a union of 104 by
    // 50, and with the ink margin on each side an area of 120 by 66 at (2, 2).
    wxRect moved = rectOf(shown->second).Union(rectOf(now));
    moved.Inflate(InkMargin);
    shown->second = now;
    refreshPageArea(moved);
    refreshProperties();
    if (m_reportContentChanges)
        pageContentChanged.emit(m_pageNumber);
    // The bounds come first, because refreshHandles places the handles round the selection's
    // current box.
    current->recomputeCurrentBounds();
    refreshHandles();
}

// Takes an area in page coordinates and needs a picture, which onGaugeChanged has checked. Dirty
// with an empty dirty rectangle means that all of the picture is due; narrowing it to this area
// would leave the rest stale.
void ScreenPanel::refreshPageArea(const wxRect& area)
{
    // A picture already due in full stays so; a part due already grows by the area.
    if (!m_imageDirty) {
        m_image->setDirtyRect(area);
        m_imageDirty = true;
    } else if (const wxRect& due = m_image->dirtyRect(); !due.IsEmpty()) {
        m_image->setDirtyRect(due.Union(area));
    }
    // The picture is marked in page coordinates, but RefreshRect wants client ones: hence the
    // transform, the widening and then the scroll origin.
    wxRect inWindow = paintAreaOf(area);
    inWindow.Offset(m_scrollOrigin);
    RefreshRect(inWindow, false);
}

wxRect ScreenPanel::paintAreaOf(const wxRect& pageArea) const
{
    // Wide enough for the rounding of a scaled edge, the filtered pixels next to it and the
    // outline drawn one pixel outside the gauge.
    const int grow = static_cast<int>(std::ceil(m_transform.scale)) + OutlineGrow;
    // At a scale of 2.5 the rectangle grows by 3 + 3 = 6 pixels on each side.
    return pageToWindow(pageArea).Inflate(grow);
}

// The area is in paint coordinates, and empty when there are no handles; refreshHandles adds the
// scrolling.
wxRect ScreenPanel::handlesArea() const
{
    if (m_handles.isEmpty())
        return {};
    wxRect area = m_handles.frameLine();
    for (const gui::ResizeHandle& handle : m_handles.handles())
        area.Union(handle.rect);
    return area.Inflate(OutlineGrow);
}

void ScreenPanel::refreshHandles()
{
    const wxRect before = handlesArea();
    updateHandles();
    const wxRect after = handlesArea();
    // Both places are invalidated: the old one so that the handles vanish there, the new one so
    // that they appear. An empty area, as when the handles have just come or gone, is passed over.
    for (wxRect area : {before, after}) {
        area.Offset(m_scrollOrigin);
        if (!area.IsEmpty())
            RefreshRect(area, false);
    }
}

// Only the properties are read again here; the picture follows the screen's own signals for gauges
// and pages.
void ScreenPanel::onSetupUpdateEnd(bool changed)
{
    if (changed)
        refreshProperties();
}

void ScreenPanel::updateHandles()
{
    const std::shared_ptr<GaugeSelection> current = selection();
    if (current->isEmpty()) {
        m_handles.clear();
        return;
    }
    // During a move or resize the box is where the gauges are now, not where they started.
    wxRect frame = pageToWindow(rectOf(current->currentBox()));
    frame.Inflate(gui::ResizeHandles::FrameGrow);
    // The handles are placed even while the layout is locked. Whether they are drawn or can be
    // pressed is asked separately, through showsHandles, so unlocking needs no new placing.
    m_handles.update(frame, gui::ResizeHandles::handleSize(gui::scalePercent(this)));
}

bool ScreenPanel::showsHandles() const
{
    return selection()->anyResizable() && !layoutLocked();
}

void ScreenPanel::renderPage(ScreenPage& page)
{
    // Cleared before the attempt, so a page that fails to render is not tried again at each paint
    // but only after the next change that marks it dirty.
    m_imageDirty = false;
    try {
        // Noted before rendering and taken back on failure. onScreenPageChanged compares with it
        // to tell a mere drag step from a change of the page's settings.
        m_drawnSettings = DrawnSettings{page.defaults(), page.effectiveAntiAlias()};
        m_image->render(page);
        // Assigned only once rendering has succeeded, which is why a failure leaves the earlier
        // picture in place.
        m_pageBitmap = wxBitmap(m_image->bitmap().toImage(), 24);
    } catch (const std::exception& failure) {
        // The last good picture stays; the image keeps its dirty area for the next render.
        m_drawnSettings.reset();
        logRenderFailure(m_pageNumber, failure.what());
    }
}

// The origin depends on the DC: (0, 0) for one already shifted by the scrolling, the scroll origin
// for a plain window DC. Growing by one pixel puts the line just outside the gauge.
void ScreenPanel::drawOutlines(wxDC& dc, const wxPoint& origin)
{
    for (const std::shared_ptr<Gauge>& gauge : selection()->members()) {
        wxRect rect = gui::pageToClient(rectOf(gauge->rectangle()), origin, m_transform);
        m_outline.draw(dc, rect.Inflate(1));
    }
}

// Draws from back to front: ground, page shadow, page, outlines, handles. A due picture is
// rendered here, just before it is needed, so a canvas that is not painted costs no rendering.
void ScreenPanel::paint(wxDC& dc)
{
    gui::ScreenPaintContext context(dc);
    context.clear(backgroundColour());
    ScreenPage* const shown = page();
    if (shown != nullptr && m_image && !m_image->bitmap().empty()) {
        if (m_imageDirty)
            renderPage(*shown);
        if (m_pageBitmap.IsOk()) {
            const wxSize size = pageSize();
            m_pageShadow.draw(dc, pageToWindow(wxRect(0, 0, size.x, size.y)));
            // The transform is for the bitmap alone, which is in page pixels. The shadow, outlines
            // and handles are already worked out in paint coordinates and would be scaled twice
            // under it.
            context.applyTransform(m_transform);
            context.drawBitmap(m_pageBitmap);
            context.resetTransform();
        }
    }
    context.resetTransform();
    drawOutlines(dc, wxPoint(0, 0));
    if (showsHandles())
        gui::drawResizeHandles(dc, m_handles, gui::systemColour(SystemColourHighlight));
}

void ScreenPanel::onPaint(wxPaintEvent& /*event*/)
{
    gui::BufferedPaintDC dc(m_paintBuffer, this);
    // Shifts the DC by the parent's scrolling, so paint can work in coordinates that do not depend
    // on it.
    if (auto* const scrolled = dynamic_cast<gui::ScrolledWindow*>(GetParent()))
        scrolled->PrepareDC(dc);
    // Only the invalid part reaches the window: drawing (and scaling the page) outside it
    // would be thrown away.
    const wxRect invalid = GetUpdateRegion().GetBox();
    // The update region is in client coordinates while the clipping region is given in logical
    // ones. Scrolled down by 120, an invalid strip at client y 0 has to be clipped at y 120. When
    // the whole window is invalid there is nothing to gain from clipping.
    if (!invalid.IsEmpty() && invalid != wxRect(GetClientSize()))
        dc.SetClippingRegion(wxPoint(dc.DeviceToLogicalX(invalid.x), dc.DeviceToLogicalY(invalid.y)), invalid.GetSize());
    paint(dc);
}

void ScreenPanel::onEraseBackground(wxEraseEvent& /*event*/)
{
    // Painting covers everything: erasing first would only flicker.
}

void ScreenPanel::onSize(wxSizeEvent& event)
{
    // Skipped so that the toolkit's own size handling still runs; a fitted page then gets its
    // transform for the new size.
    event.Skip();
    updateTransform();
}

// ---- editing ----

void ScreenPanel::setArmedGaugeKind(std::uint16_t code)
{
    m_editing->setArmedGaugeKind(code);
}

void ScreenPanel::setStatusSink(StatusSink sink)
{
    m_statusSink = std::move(sink);
}

void ScreenPanel::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    // The press is handed over in client coordinates for finding what lies under it, and in screen
    // coordinates, which startDrag takes. Skipping the event leaves the toolkit's default handling
    // of a click in place.
    m_editing->press({event.GetPosition(), ClientToScreen(event.GetPosition()), event.ControlDown()});
}

void ScreenPanel::onMotion(wxMouseEvent& event)
{
    event.Skip();
    m_editing->motion(event.GetPosition());
}

void ScreenPanel::onLeave(wxMouseEvent& event)
{
    event.Skip();
    m_editing->leave();
}

void ScreenPanel::onKeyDown(wxKeyEvent& event)
{
    // Not skipped, so the toolkit makes no character event out of the key. onKeyUp differs: it
    // passes on the releases that the rules did not use.
    m_editing->keyDown(canvasKey(event.GetKeyCode()), event.ControlDown(), event.AltDown());
}

void ScreenPanel::onKeyUp(wxKeyEvent& event)
{
    if (!m_editing->keyUp(canvasKey(event.GetKeyCode())))
        event.Skip();
}

void ScreenPanel::onDragOver(gui::DragDropEvent& event)
{
    // The result proposed so far goes in and the rules' answer replaces it, so they can keep,
    // change or refuse it for this source.
    event.setResult(m_editing->dragOver(utf8Of(event.sourceText()), event.result()));
}

void ScreenPanel::onDrop(gui::DragDropEvent& event)
{
    const wxPoint point = event.info() != nullptr ? event.info()->point : wxPoint(0, 0);
    // The result is set to a copy only when the rules took the drop; otherwise the event keeps the
    // one it came with.
    if (m_editing->drop(utf8Of(event.sourceText()), point))
        event.setResult(wxDragCopy);
}

void ScreenPanel::beginDrag(const gui::DragInfo& info)
{
    // This and the methods after it are the canvas's side of a drag started by startDrag. The
    // rules know what the press hit, so they decide whether a step moves gauges, resizes them or
    // goes to the rubber band.
    m_editing->begin(info);
}

void ScreenPanel::dragMoved(const gui::DragInfo& info)
{
    m_editing->move(info);
}

bool ScreenPanel::dropAt(bool cancelled, const gui::DragInfo& info)
{
    return m_editing->commit(cancelled, info);
}

void ScreenPanel::dragEnded(bool failed, const gui::DragInfo& info)
{
    m_editing->end(failed, info);
}

bool ScreenPanel::startsAtOnce(const gui::DragInfo& /*info*/)
{
    return m_editing->isReady();
}

void ScreenPanel::releasedWithoutDrag(const gui::DragInfo& info)
{
    // A press let go before it became a drag counts as a click, and the rules get it here instead
    // of through begin and commit.
    m_editing->click(info);
}

// ---- the main window's commands ----

void ScreenPanel::selectAll()
{
    // The commands use m_editing unchecked, as it lives from the constructor to the destructor.
    // They need no page either: the rules ask for page, selection and lock through EditingTarget.
    m_editing->selectAll();
}

void ScreenPanel::selectNone()
{
    m_editing->selectNone();
}

void ScreenPanel::cut()
{
    m_editing->cut();
}

void ScreenPanel::copy()
{
    m_editing->copy();
}

void ScreenPanel::paste()
{
    m_editing->paste();
}

bool ScreenPanel::deleteSelection()
{
    return m_editing->deleteSelection();
}

void ScreenPanel::group()
{
    m_editing->group();
}

void ScreenPanel::ungroup()
{
    m_editing->ungroup();
}

void ScreenPanel::raise()
{
    m_editing->raise();
}

void ScreenPanel::lower()
{
    m_editing->lower();
}

void ScreenPanel::raiseToTop()
{
    m_editing->raiseToTop();
}

void ScreenPanel::lowerToBottom()
{
    m_editing->lowerToBottom();
}

void ScreenPanel::selectPrevious()
{
    m_editing->selectPrevious();
}

void ScreenPanel::selectNext()
{
    m_editing->selectNext();
}

void ScreenPanel::clearScreen()
{
    m_editing->clearScreen();
}

void ScreenPanel::enableScreen()
{
    m_editing->enableScreen();
}

// The queries for enabling commands ask the same object that carries the commands out, so no
// second set of conditions has to be kept in step here.
bool ScreenPanel::canCut()
{
    return m_editing->canCut();
}

bool ScreenPanel::canCopy()
{
    return m_editing->canCopy();
}

bool ScreenPanel::canPaste()
{
    return m_editing->canPaste();
}

bool ScreenPanel::canDelete()
{
    return m_editing->canDelete();
}

bool ScreenPanel::canGroup()
{
    return m_editing->canGroup();
}

bool ScreenPanel::canUngroup()
{
    return m_editing->canUngroup();
}

bool ScreenPanel::canRaise()
{
    return m_editing->canRaise();
}

bool ScreenPanel::canLower()
{
    return m_editing->canLower();
}

bool ScreenPanel::canRaiseToTop()
{
    return m_editing->canRaiseToTop();
}

bool ScreenPanel::canLowerToBottom()
{
    return m_editing->canLowerToBottom();
}

bool ScreenPanel::canEnableScreen()
{
    return m_editing->canEnableScreen();
}

void ScreenPanel::populateContextMenu(wxMenu& menu, int /*flags*/, void* /*data*/)
{
    // Actions can be added only to the library's own popup menu, so a plain wxMenu is left as it
    // came, as is any menu when there is no registry.
    auto* const popup = dynamic_cast<gui::MenuPopup*>(&menu);
    actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    if (popup == nullptr || registry == nullptr)
        return;
    actions::ActionRegistry& r = *registry;
    // A null entry stands for a separator.
    gui::Action* const items[] = {
        &r.lockLayout,      nullptr,          &r.editCut,        &r.editCopy,        &r.editPaste,
        &r.editDelete,      nullptr,          &r.group,          &r.ungroup,         nullptr,
        &r.raise,           &r.lower,         &r.raiseToTop,     &r.lowerToBottom,   nullptr,
        &r.selectPrevious,  &r.selectNext,    nullptr,           &r.screenClear,     &r.screenMove,
        &r.screenDuplicate, &r.screenImport,  &r.screenExport,   nullptr,            &r.screenSelect,
    };
    // The entries appear in the order of the array. They are the registry's shared actions and not
    // copies, so the lock entry here is the same one that layoutLocked reads.
    for (gui::Action* const action : items) {
        if (action == nullptr)
            popup->appendSeparator();
        else
            gui::appendActionToMenu(*action, *popup);
    }
}
