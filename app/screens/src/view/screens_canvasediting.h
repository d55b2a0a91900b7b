// How the screen canvas is edited, decided without a window: a press arms the application's
// drag, which becomes a move of the selection (pressed on a selected gauge), a resize (pressed
// on a handle) or a rubber band (anywhere else, once held and moved); a release before that is
// a click that selects. Arrow keys nudge, a gauge kind is added where it is dropped or clicked,
// and the main window's edit and screen commands act on the page's selection. The canvas
// implements CanvasEditingTarget, hands its events over unpacked, and passes its drag
// handler's calls on; tests drive the class with a target of their own.
//
// While the layout is locked, no geometry changes: no handle is hit, no drag moves or resizes,
// no nudge moves and the cursor is left alone; selecting, adding and the commands still work.
#pragma once

#include "base/kelm_string.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/layout/kelm_gui_viewtransform.h"
#include "model/kelm_setupundoscope.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugeselection.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ScreenPage;
class Setup;

// The drag text of a new gauge: one element "sm:create_gauge" whose "type" holds the gauge type
// code in decimal.
inline constexpr std::string_view GaugeDropTextPrefix = "<sm:create_gauge";
std::string gaugeDropText(std::uint16_t code);
// Whether a drag's text offers a new gauge (it begins with the element's opening).
bool offersGaugeDrop(std::string_view text);
// The type code of a drop text: its root element is "sm:create_gauge" and its "type" attribute
// is written as decimal digits (no sign, blank or character reference) of a value below 65536.
// Any other text, malformed XML included, gives none.
std::optional<std::uint16_t> readGaugeDropText(std::string_view text);

// What the canvas offers the editing rules.
class CanvasEditingTarget
{
public:
    virtual ~CanvasEditingTarget() = default;

    // The bound page and its setup; null without.
    virtual ScreenPage* editedPage() const = 0;
    virtual Setup* editedSetup() const = 0;
    virtual bool hasScreen() const = 0;
    // The page's selection; without a page an empty one.
    virtual std::shared_ptr<GaugeSelection> editedSelection() const = 0;
    virtual kelm::gui::wx::ViewTransform viewTransform() const = 0;
    virtual wxPoint viewScrollOrigin() const = 0;
    virtual wxPoint screenToClient(const wxPoint& screen) const = 0;
    // The display's size in pixels.
    virtual wxSize displaySize() const = 0;
    virtual bool layoutLocked() const = 0;
    // The edge mask of the shown handle under a client point less the scroll origin; 0 for none.
    virtual std::uint32_t handleAt(const wxPoint& point) const = 0;
    // The display can show gauges of the code.
    virtual bool supportsGaugeType(std::uint16_t code) const = 0;

    virtual void takeFocus() = 0;
    virtual void repaint() = 0;
    // The handles re-placed and the window painted before this returns.
    virtual void updateNow() = 0;
    virtual void showCursor(wxStockCursor cursor) = 0;
    virtual void showStatusText(const kelm::String& text) = 0;
    virtual void clearProperties() = 0;
    virtual void emitReturnPressed() = 0;
    virtual void emitGaugePlaced() = 0;

    // The application's drag, with the canvas as its handler.
    virtual void startDrag(int button, const wxPoint& screenPoint) = 0;
    virtual bool ownsDrag() const = 0;
    // Cancels the running drag, whoever's it is.
    virtual void cancelDrag() = 0;

    // The rubber band, driven with the drag's calls.
    virtual void bandBegin(const kelm::gui::wx::DragInfo& info) = 0;
    virtual void bandMove(const kelm::gui::wx::DragInfo& info) = 0;
    virtual bool bandCommit(bool cancelled, const kelm::gui::wx::DragInfo& info) = 0;
    virtual void bandEnd(bool failed, const kelm::gui::wx::DragInfo& info) = 0;

protected:
    CanvasEditingTarget() = default;
    CanvasEditingTarget(const CanvasEditingTarget&) = default;
    CanvasEditingTarget& operator=(const CanvasEditingTarget&) = default;
};

// A mouse event as the canvas unpacks it.
struct CanvasMouse
{
    wxPoint client;
    wxPoint screen;
    bool control = false;
};

// The keys the canvas acts on.
enum class CanvasKey
{
    Other,
    Return,
    Escape,
    Left,
    Right,
    Up,
    Down,
};

class CanvasEditing
{
public:
    // Undo names of the drags and of adding.
    static constexpr const wchar_t* MoveUndoName = L"Move Gauges";
    static constexpr const wchar_t* ResizeUndoName = L"Resize Gauges";
    static constexpr const wchar_t* AddUndoName = L"Add Gauge";
    // The size a gauge is made with before it takes its kind's default size.
    static constexpr int PlacementSize = 30;

    explicit CanvasEditing(CanvasEditingTarget& target);
    // Closes a scope or macro a drag still holds.
    ~CanvasEditing();
    CanvasEditing(const CanvasEditing&) = delete;
    CanvasEditing& operator=(const CanvasEditing&) = delete;

    // ---- the drag state ----
    std::uint16_t armedGaugeKind() const noexcept { return m_armedGaugeKind; }
    void setArmedGaugeKind(std::uint16_t code) noexcept { m_armedGaugeKind = code; }
    bool rubberBandActive() const noexcept { return m_rubberBandActive; }
    bool movingSelection() const noexcept { return m_movingSelection; }
    std::uint32_t resizeEdges() const noexcept { return m_resizeEdges; }
    const wxPoint& dragAnchor() const noexcept { return m_dragAnchor; }
    bool holdsUndoMacro() const noexcept { return m_pendingUndoMacro.has_value(); }
    bool holdsSelectionScope() const noexcept { return m_pendingSelectionScope.has_value(); }

    // ---- window events ----
    void press(const CanvasMouse& mouse);
    void motion(const wxPoint& client);
    void leave();
    void keyDown(CanvasKey key, bool control, bool alt);
    // False: the key is passed on.
    bool keyUp(CanvasKey key);
    // The drop result (a wxDragResult) for a drag text: a copy for a new gauge, else current.
    int dragOver(std::string_view text, int current) const;
    // A gauge of the text's kind at the screen point; the gauge made, else null.
    std::shared_ptr<Gauge> drop(std::string_view text, const wxPoint& screenPoint);

    // ---- the drag, as the dispatcher calls the canvas ----
    bool isReady() const;
    void begin(const kelm::gui::wx::DragInfo& info);
    void move(const kelm::gui::wx::DragInfo& info);
    bool commit(bool cancelled, const kelm::gui::wx::DragInfo& info);
    void end(bool cancelled, const kelm::gui::wx::DragInfo& info);
    void click(const kelm::gui::wx::DragInfo& info);
    // The rubber band's rectangle, in window coordinates.
    void bandRectChanged(const wxRect& window);

    // ---- geometry ----
    void moveSelectionBy(int dx, int dy);
    // current and press in screen coordinates.
    void resizeSelectionTo(const wxPoint& current, const wxPoint& press);
    void updateCursor(const wxPoint& client);

    // ---- gauges ----
    std::shared_ptr<Gauge> gaugeAt(const GaugePoint& point) const;
    bool selectGaugeAt(const GaugePoint& point);
    std::shared_ptr<Gauge> createGauge(std::uint16_t kind, const GaugeRect& rectangle);
    std::shared_ptr<Gauge> addGauge(std::uint16_t kind, const GaugePoint& point);
    std::shared_ptr<Gauge> addGaugeNearSelection(std::uint16_t kind);

    // ---- the main window's commands and their queries ----
    void selectAll();
    void selectNone();
    void cut();
    void copy();
    void paste();
    bool deleteSelection();
    void group();
    void ungroup();
    void raise();
    void lower();
    void raiseToTop();
    void lowerToBottom();
    void selectPrevious();
    void selectNext();
    void clearScreen();
    void enableScreen();
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    bool canDelete() const;
    bool canGroup() const;
    bool canUngroup() const;
    bool canRaise() const;
    bool canLower() const;
    bool canRaiseToTop() const;
    bool canLowerToBottom() const;
    bool canEnableScreen() const;

private:
    GaugePoint clientToPage(const wxPoint& client) const;
    GaugePoint screenToPage(const wxPoint& screen) const;
    bool dragging() const { return m_movingSelection || m_resizeEdges != 0; }
    void closeUndoMacro();
    void flushGauges() const;

    CanvasEditingTarget& m_target;
    std::uint16_t m_armedGaugeKind = 0;
    bool m_rubberBandActive = false;
    bool m_movingSelection = false;
    std::uint32_t m_resizeEdges = 0;
    wxPoint m_dragAnchor{0, 0};
    // The Ctrl key of the press: a click adds to the selection with it.
    bool m_pressControl = false;
    // A drag began: its start geometry and box are held until it ends.
    bool m_dragBegun = false;
    GaugeRect m_startBox;
    std::optional<kelm::SetupUndoScope> m_pendingUndoMacro;
    // The selection the band's scope is open on, kept alive with it.
    std::shared_ptr<GaugeSelection> m_scopeSelection;
    std::optional<GaugeSelection::ChangeScope> m_pendingSelectionScope;
};
