// ScreenPanel: the canvas of the screen editor. It shows one page of the open setup at a zoom
// (or fitted to the window with a margin): the page is rendered into its off-screen picture,
// and the picture is painted centred on a drop shadow; the selected gauges carry marching ants
// and, when one of them can be resized and the layout is not locked, eight handles on a frame.
// It keeps the property model the property form shows: the page's properties while nothing is
// selected, else the selected gauges' common ones.
//
// The editor drives it: it hands the canvas its setup (the canvas does not follow the main
// frame's), its page, zoom, fit mode and scroll origin. The canvas listens to the shared
// animation clock only while something animates: a selection's ants, or a page with animated
// gauges, which is rendered again at most twice a second.
//
// It is edited through CanvasEditing, which decides what presses, drags, clicks, keys and drops
// do; the canvas binds the window's events, unpacks them and passes its drag handler's calls
// on. The main window's edit and screen commands reach the selection through it, and its
// context menu offers them.
#pragma once

#include "view/screens_canvasclock.h"
#include "view/screens_canvasediting.h"

#include "drag/docking_rubberband.h"

#include "panel/mainframe_apppanel.h"

#include "document/setup_nodeevent.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugepage.h"
#include "gauges/setup_multiproperties.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/layout/kelm_gui_viewtransform.h"
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"
#include "gui/popups/kelm_gui_wx_shadowframe.h"
#include "system/kelm_clock.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

class GaugeSelection;
class Screen;
class ScreenGraphics;
class ScreenImage;
class ScreenPage;
class SetupItem;
class wxEraseEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

namespace kelm {
class CacheContext;
}
namespace kelm::gui::wx {
class AnimTimer;
}

class ScreenPanel : public AppPanel, public kelm::gui::wx::IDragHandler, public SetupUpdateListener
{
public:
    // The page size without a setup.
    static constexpr int DefaultPageWidth = 320;
    static constexpr int DefaultPageHeight = 240;
    // The fit margin and the page's shadow, in pixels at 96 DPI.
    static constexpr int FitMargin = 20;
    static constexpr int ShadowWidth = 8;
    static constexpr double ShadowOpacity = 0.5;

    // cacheContext (not owned, may be null) goes to the screen dialogs; the clock times the
    // animation and must outlive the canvas.
    ScreenPanel(wxWindow* parent, kelm::CacheContext* cacheContext = nullptr,
                kelm::ClockSource& clock = kelm::systemClockSource());
    ~ScreenPanel() override;
    ScreenPanel(const ScreenPanel&) = delete;
    ScreenPanel& operator=(const ScreenPanel&) = delete;

    // The page's selection after each change.
    kelm::Signal<GaugeSelection&> selectionChanged;
    // Every full refresh of the page's content, with the page number (while reported).
    kelm::Signal<std::uint16_t> pageContentChanged;
    kelm::Signal<std::uint16_t> pageChanged;
    kelm::Signal<> fitModeChanged;
    kelm::Signal<> returnPressed;
    kelm::Signal<> gaugePlaced;

    // ---- the setup and the page ----
    // Binds the setup (null: none): its screen, a picture of its display's size, its first page.
    void setSetup(std::shared_ptr<Setup> setup) override;
    // Shows the page of that number; nothing when it is shown already. A page that went away
    // while shown is looked up again.
    void setPage(std::uint16_t number);
    // When the bound page's own number changed, adopts it and emits pageChanged; true then.
    bool syncPageNumber();
    void showFirstPage();
    // The display's size; 320 x 240 without a setup.
    wxSize pageSize() const;
    kelm::String currentPageTitle() const;
    std::uint16_t pageNumber() const noexcept { return m_pageNumber; }
    // Null without a page, and once the page went away or its item left the setup.
    ScreenPage* page() const;
    Screen* screen() const { return m_screen.get(); }

    // The bound page's selection; without a page the process's empty one.
    std::shared_ptr<GaugeSelection> selection() const;
    // The snap flag and grid of the page's selection; nothing is set without a page.
    std::pair<bool, std::int32_t> snapSetting() const;
    void setSnapSetting(bool on, std::int32_t size);
    // Selects the page's gauge of that item alone; false when the page has none.
    bool selectItem(const kelm::RCPtr<SetupItem>& item);

    // ---- the view ----
    double zoom() const noexcept { return m_transform.scale; }
    // Fit mode off (fitModeChanged when it was on), the fixed transform at the scale.
    void setZoom(double scale);
    void setOffset(double x, double y);
    // A scale that is not positive and finite is taken as 1.
    void setFixedTransform(const kelm::gui::wx::ViewTransform& transform);
    // When changed: the transform follows, a repaint, then fitModeChanged.
    void setFitMode(bool on);
    bool fitMode() const noexcept { return m_fitMode; }
    const kelm::gui::wx::ViewTransform& transform() const noexcept { return m_transform; }
    const kelm::gui::wx::ViewTransform& fixedTransform() const noexcept { return m_fixedTransform; }
    // The view start of the editor's scroll view; the origin becomes its negation.
    void setScrollOrigin(const wxPoint& point);
    const wxPoint& scrollOrigin() const noexcept { return m_scrollOrigin; }

    // A screen point, through the client, on the page.
    wxPoint screenToPage(const wxPoint& point) const;
    // Rectangles between the paint context and the page (no scroll origin).
    wxRect windowToPage(const wxRect& rect) const;
    wxRect pageToWindow(const wxRect& rect) const;

    // ---- the property model ----
    // Null without a setup.
    MultiProperties* properties() const noexcept { return m_properties.get(); }
    // The page's properties with nothing selected, else the selected gauges' common ones.
    void rebuildProperties();
    // Drops gauges that left the setup from the selection (rebuilding when any went), then
    // reads the values again; an expired object clears the model.
    void refreshProperties();

    // ---- refreshing and painting ----
    // The picture is rendered again at the next paint; handles and repaint follow.
    void refreshImage();
    // refreshImage, refreshProperties, pageContentChanged, the selection's bounds and handles.
    void refreshAll();
    bool imageDirty() const noexcept { return m_imageDirty; }
    const ScreenImage* image() const noexcept { return m_image.get(); }
    // The picture the paint draws: the last page render that completed.
    const wxBitmap& pageBitmap() const noexcept { return m_pageBitmap; }
    void setReportContentChanges(bool on) noexcept { m_reportContentChanges = on; }

    // The paint hook: the background, the page on its shadow, the outlines and the handles.
    void paint(wxDC& dc);
    // The handles are drawn: a selected gauge can be resized and the layout is not locked.
    bool showsHandles() const;
    const kelm::gui::wx::ResizeHandles& handles() const noexcept { return m_handles; }
    const kelm::gui::wx::SelectionOutline& outline() const noexcept { return m_outline; }
    // Listening to the shared animation clock.
    bool isAnimating() const noexcept { return m_animationTimer.get() != nullptr; }

    // ---- editing ----
    CanvasEditing& editing() noexcept { return *m_editing; }
    const CanvasEditing& editing() const noexcept { return *m_editing; }
    // The gauge kind a press places (click-to-place); 0 for none.
    std::uint16_t armedGaugeKind() const noexcept { return m_editing->armedGaugeKind(); }
    void setArmedGaugeKind(std::uint16_t code);
    bool rubberBandActive() const noexcept { return m_editing->rubberBandActive(); }
    bool movingSelection() const noexcept { return m_editing->movingSelection(); }
    std::uint32_t resizeEdges() const noexcept { return m_editing->resizeEdges(); }
    const wxPoint& dragAnchor() const noexcept { return m_editing->dragAnchor(); }
    std::shared_ptr<Gauge> addGaugeNearSelection(std::uint16_t kind) { return m_editing->addGaugeNearSelection(kind); }
    docking::RubberBandSelect& rubberBand() noexcept { return m_rubberBand; }
    // Where the pointer's page position goes: the main window's status text unless replaced
    // (an empty function puts that back).
    using StatusSink = std::function<void(const kelm::String&)>;
    void setStatusSink(StatusSink sink);

    // IDragHandler: the application's drag, passed on to the editing rules.
    void beginDrag(const kelm::gui::wx::DragInfo& info) override;
    void dragMoved(const kelm::gui::wx::DragInfo& info) override;
    bool dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info) override;
    void dragEnded(bool failed, const kelm::gui::wx::DragInfo& info) override;
    bool startsAtOnce(const kelm::gui::wx::DragInfo& info) override;
    void releasedWithoutDrag(const kelm::gui::wx::DragInfo& info) override;

    // The main window's commands on the page's selection, and when they are offered.
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void group() override;
    void ungroup() override;
    void raise() override;
    void lower() override;
    void raiseToTop() override;
    void lowerToBottom() override;
    void selectPrevious() override;
    void selectNext() override;
    void clearScreen() override;
    void enableScreen() override;
    // The screen library's flows are not here yet: nothing, and not offered.
    void moveScreen() override {}
    void duplicateScreen() override {}
    void importScreen() override {}
    void exportScreen() override {}
    bool canCut() override;
    bool canCopy() override;
    bool canPaste() override;
    bool canDelete() override;
    bool canSelectAll() override { return true; }
    bool canSelectNone() override { return true; }
    bool canGroup() override;
    bool canUngroup() override;
    bool canRaise() override;
    bool canLower() override;
    bool canRaiseToTop() override;
    bool canLowerToBottom() override;
    bool canSelectPreviousNext() override { return true; }
    bool canClearScreen() override { return true; }
    bool canMoveScreen() override { return false; }
    bool canDuplicateScreen() override { return false; }
    bool canImportScreen() override { return false; }
    bool canExportScreen() override { return false; }
    bool canEnableScreen() override;
    // The layout lock, the edit commands, the depth order, the selection steps and the screen
    // commands, in groups between separators.
    void populateContextMenu(wxMenu& menu, int flags, void* data) override;

    // ---- event handlers; tests call them directly ----
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onDragOver(kelm::gui::wx::DragDropEvent& event);
    void onDrop(kelm::gui::wx::DragDropEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onAnimationTick();
    void onLockLayoutToggled();

    // SetupUpdateListener.
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

private:
    class EditingTarget;
    friend class EditingTarget;

    void attachPage();
    void onSelectionChanged();
    void onScreenPageChanged(std::uint16_t number);
    void onGaugeChanged(Gauge* gauge);
    // A drag moves or resizes the selection.
    bool movesGauges() const;
    // The page area (in page pixels) is rendered again at the next paint, and the window asks
    // for its paint there only.
    void refreshPageArea(const wxRect& area);
    // A page area in the paint's coordinates, with what the outline and the scaling add.
    wxRect paintAreaOf(const wxRect& pageArea) const;
    // The handles' and frame line's extent in the paint's coordinates; empty without handles.
    wxRect handlesArea() const;
    // The handles follow the selection; their old and new places are painted.
    void refreshHandles();
    void disconnectScreen();
    void updateTransform();
    void updateHandles();
    void updateAnimationSubscription();
    bool pageAnimated() const;
    bool layoutLocked() const;
    // Renders the page into the picture; a page that throws keeps the last good picture.
    void renderPage(ScreenPage& page);
    void drawOutlines(wxDC& dc, const wxPoint& origin);

    // Declared in the order the canvas's state is described; the signals above come first.
    kelm::GuardedPtr<Screen> m_screen;
    kelm::GuardedPtr<ScreenPage> m_page;
    std::uint16_t m_pageNumber = 0;
    std::shared_ptr<ScreenGraphics> m_graphics;
    std::unique_ptr<ScreenImage> m_image;
    bool m_imageDirty = true;
    std::unique_ptr<MultiProperties> m_properties;
    bool m_reportContentChanges = true;
    bool m_fitMode = false;
    kelm::gui::wx::ViewTransform m_fixedTransform;
    kelm::gui::wx::ViewTransform m_transform;
    wxPoint m_scrollOrigin{0, 0};
    kelm::gui::wx::ResizeHandles m_handles;
    // The selected gauges' rectangles as last drawn, for the areas a drag step redraws.
    std::unordered_map<const Gauge*, GaugeRect> m_shownRects;
    // The page's own settings the picture was last rendered with.
    struct DrawnSettings
    {
        GaugePageDefaults defaults;
        bool antiAlias = false;
        bool operator==(const DrawnSettings&) const = default;
    };
    std::optional<DrawnSettings> m_drawnSettings;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_animationTimer;
    kelm::SignalConnection m_animationSubscription;
    kelm::gui::wx::ShadowStyle m_pageShadow;
    kelm::SignalConnection m_selectionConnection;
    kelm::CacheContext* m_cacheContext = nullptr;
    kelm::gui::wx::SelectionOutline m_outline;
    kelm::ClockSource& m_clock;
    CanvasAnimationClock m_animationClock;
    // The bitmap of the last completed render, made on the GUI thread.
    wxBitmap m_pageBitmap;
    wxBitmap m_paintBuffer;
    kelm::SignalConnection m_gaugeChangedConnection;
    kelm::SignalConnection m_pageChangedConnection;
    kelm::SignalConnection m_propertiesConnection;
    kelm::SignalConnection m_lockLayoutConnection;
    // The setup the canvas listens to as update listener.
    std::weak_ptr<Setup> m_listenedSetup;
    docking::RubberBandSelect m_rubberBand;
    kelm::SignalConnection m_rubberBandConnection;
    StatusSink m_statusSink;
    std::unique_ptr<EditingTarget> m_editingTarget;
    // Last: it closes what a drag holds while the rest is still there.
    std::unique_ptr<CanvasEditing> m_editing;
};
