#include "canvas/screens_screenpanel.h"

#include "view/screens_themecolours.h"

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
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <exception>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// Keys reach the canvas (arrows nudge, Return and Escape act); it draws its own border-free
// ground.
constexpr long CanvasStyle = wxWANTS_CHARS | wxBORDER_NONE | wxTAB_TRAVERSAL;
constexpr int SystemColourHighlight = 13;

wxRect rectOf(const GaugeRect& rect)
{
    return {rect.position.x, rect.position.y, rect.size.width, rect.size.height};
}

void logRenderFailure(std::uint16_t page, const char* what)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, "ScreenPanel: rendering page ", page, " failed: ", what);
}

} // namespace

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
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setBackgroundColour(screenEditorColour());
    if (actions::ActionRegistry* const registry = actions::ActionRegistry::current())
        m_lockLayoutConnection = registry->lockLayout.triggered.connect(
            this, [this](bool, gui::ActionEventArgs&) { onLockLayoutToggled(); });
    Bind(wxEVT_SIZE, &ScreenPanel::onSize, this);
    Bind(wxEVT_PAINT, &ScreenPanel::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ScreenPanel::onEraseBackground, this);
    updateHandles();
}

ScreenPanel::~ScreenPanel()
{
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
    m_gaugeChangedConnection.disconnect();
    m_pageChangedConnection.disconnect();
}

void ScreenPanel::setSetup(std::shared_ptr<Setup> setup)
{
    if (setup == this->setup())
        return;
    if (const std::shared_ptr<Setup> listened = m_listenedSetup.lock())
        listened->removeUpdateListener(this);
    m_listenedSetup.reset();
    disconnectScreen();
    // Made for the old setup (its undo target): a new setup gets its own.
    m_propertiesConnection.disconnect();
    m_properties.reset();
    m_selectionConnection.disconnect();
    m_screen = nullptr;
    m_page = nullptr;
    m_pageNumber = 0;
    // The picture's renderer uses the old setup's fonts: it goes before the setup may.
    m_image.reset();
    m_graphics.reset();
    m_pageBitmap = wxBitmap();
    AppPanel::setSetup(setup);

    if (setup) {
        m_screen = screenOf(*setup);
        m_graphics = screenGraphicsOf(*setup);
        if (m_graphics) {
            m_image = std::make_unique<ScreenImage>(*m_graphics);
            m_image->resize(setup->displayDefinition());
            // The canvas shows the overlays that thumbnails leave out.
            m_image->renderer().setHideOverlay(false);
        }
        m_properties = std::make_unique<MultiProperties>(setup.get());
        m_propertiesConnection = m_properties->sourcesChanged.connect(this, &ScreenPanel::rebuildProperties);
        if (Screen* const screen = m_screen.get()) {
            m_gaugeChangedConnection = screen->gaugeChanged.connect(this, [this](Gauge*) { refreshAll(); });
            m_pageChangedConnection = screen->pageChanged.connect(this, &ScreenPanel::onScreenPageChanged);
            if (!screen->pageNumbers().empty())
                setPage(screen->pageNumbers().front());
        }
        setup->addUpdateListener(this);
        m_listenedSetup = setup;
    }
    m_imageDirty = true;
    updateTransform();
    Refresh(false);
}

void ScreenPanel::onScreenPageChanged(std::uint16_t number)
{
    if (number == m_pageNumber)
        refreshAll();
}

void ScreenPanel::setPage(std::uint16_t number)
{
    if (number == m_pageNumber && page() != nullptr)
        return;
    m_pageNumber = number;
    attachPage();
    pageChanged.emit(number);
}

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
    if (m_properties)
        m_properties->clear();
    if (ScreenPage* const previous = m_page.get(); previous != nullptr && previous->gaugeModel() != nullptr)
        previous->gaugeModel()->selection()->clear();
    m_selectionConnection.disconnect();
    Screen* const screen = m_screen.get();
    if (screen == nullptr)
        return;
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
    if (bound == nullptr || !bound->pageItem() || !bound->pageItem()->isAttached())
        return nullptr;
    return bound;
}

wxSize ScreenPanel::pageSize() const
{
    const std::shared_ptr<Setup>& current = setup();
    if (!current)
        return {DefaultPageWidth, DefaultPageHeight};
    const DisplayDefinition& display = current->displayDefinition();
    return {gui::saturatingInt(display.width), gui::saturatingInt(display.height)};
}

kelm::String ScreenPanel::currentPageTitle() const
{
    if (ScreenPage* const shown = page())
        return pageTitle(*shown->pageItem(), m_pageNumber);
    return kelm::String(std::to_wstring(m_pageNumber));
}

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
    if (page() == nullptr)
        return;
    const std::shared_ptr<GaugeSelection> current = selection();
    current->setSnapToGrid(on);
    current->setGridSize(size > 0 ? static_cast<std::uint32_t>(size) : 0U);
}

bool ScreenPanel::selectItem(const kelm::RCPtr<SetupItem>& item)
{
    ScreenPage* const shown = page();
    if (shown == nullptr || shown->gaugeModel() == nullptr || !item)
        return false;
    const std::shared_ptr<Gauge> gauge = shown->gaugeModel()->root().sharedFromItem(item);
    if (!gauge)
        return false;
    const std::shared_ptr<GaugeSelection> current = selection();
    GaugeSelection::ChangeScope scope(*current);
    current->clear();
    current->select(gauge);
    scope.end();
    return true;
}

// ---- the view ----

void ScreenPanel::setZoom(double scale)
{
    const bool leftFitMode = std::exchange(m_fitMode, false);
    setFixedTransform({scale, m_fixedTransform.offsetX, m_fixedTransform.offsetY});
    if (leftFitMode)
        fitModeChanged.emit();
}

void ScreenPanel::setOffset(double x, double y)
{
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
    m_fitMode = on;
    m_imageDirty = true;
    updateTransform();
    Refresh(false);
    fitModeChanged.emit();
}

void ScreenPanel::setScrollOrigin(const wxPoint& point)
{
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
    updateHandles();
}

wxPoint ScreenPanel::screenToPage(const wxPoint& point) const
{
    return gui::clientToPage(ScreenToClient(point), m_scrollOrigin, m_transform);
}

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
    std::vector<Gauge*> gauges;
    for (const std::shared_ptr<Gauge>& gauge : selection()->members())
        gauges.push_back(gauge.get());
    m_properties->setSelection(shown->properties(), gauges);
}

void ScreenPanel::refreshProperties()
{
    if (page() != nullptr && selection()->purgeDetached())
        rebuildProperties();
    if (!m_properties)
        return;
    try {
        m_properties->refresh();
    } catch (const kelm::ObjectExpiredException&) {
        m_properties->clear();
    }
}

// ---- selection and animation ----

void ScreenPanel::onSelectionChanged()
{
    updateAnimationSubscription();
    refreshImage();
    updateHandles();
    Refresh(false);
    Update();
    rebuildProperties();
    selectionChanged.emit(*selection());
}

bool ScreenPanel::pageAnimated() const
{
    ScreenPage* const shown = page();
    return shown != nullptr && shown->gaugeModel() != nullptr && shown->gaugeModel()->root().isAnimated();
}

void ScreenPanel::updateAnimationSubscription()
{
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

void ScreenPanel::onAnimationTick()
{
    if (!selection()->isEmpty()) {
        m_outline.setClock(m_clock.timerMilliseconds());
        if (IsShownOnScreen()) {
            wxClientDC dc(this);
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
    return registry != nullptr && (registry->lockLayout.flags & gui::Action::Checked) != 0;
}

void ScreenPanel::onLockLayoutToggled()
{
    Refresh(false);
}

// ---- refreshing and painting ----

void ScreenPanel::refreshImage()
{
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
    updateHandles();
}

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
    wxRect frame = pageToWindow(rectOf(current->box()));
    frame.Inflate(gui::ResizeHandles::FrameGrow);
    m_handles.update(frame, gui::ResizeHandles::handleSize(gui::scalePercent(this)));
}

bool ScreenPanel::showsHandles() const
{
    return selection()->anyResizable() && !layoutLocked();
}

void ScreenPanel::renderPage(ScreenPage& page)
{
    m_imageDirty = false;
    try {
        m_image->render(page);
        m_pageBitmap = wxBitmap(m_image->bitmap().toImage(), 24);
    } catch (const std::exception& failure) {
        // The last good picture stays; the image keeps its dirty area for the next render.
        logRenderFailure(m_pageNumber, failure.what());
    }
}

void ScreenPanel::drawOutlines(wxDC& dc, const wxPoint& origin)
{
    for (const std::shared_ptr<Gauge>& gauge : selection()->members()) {
        wxRect rect = gui::pageToClient(rectOf(gauge->rectangle()), origin, m_transform);
        m_outline.draw(dc, rect.Inflate(1));
    }
}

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
    if (auto* const scrolled = dynamic_cast<gui::ScrolledWindow*>(GetParent()))
        scrolled->PrepareDC(dc);
    paint(dc);
}

void ScreenPanel::onEraseBackground(wxEraseEvent& /*event*/)
{
    // Painting covers everything: erasing first would only flicker.
}

void ScreenPanel::onSize(wxSizeEvent& event)
{
    event.Skip();
    updateTransform();
}
