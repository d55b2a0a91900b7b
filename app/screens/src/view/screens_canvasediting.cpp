/*
 * Turns mouse, key and drop input on the screen canvas into changes to the gauges of the edited
 * page. The rules own no window: page, selection, coordinates, cursor and repainting are reached
 * through the target, whose selection is used without a null check and so must exist even when
 * there is no page. A press records whether the gesture resizes, moves or draws a rubber band;
 * begin captures the starting state, move applies the pointer, and end commits or cancels and
 * resets the gesture's state. Geometry is worked out in page pixels, mostly through 64-bit sums
 * that are clamped back to int.
 */
#include "view/screens_canvasediting.h"

#include "document/setup_setup.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screenpage.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_xmldoc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace gui = kelm::gui::wx;

namespace {

// Writer and reader of the drop text share these two names, so a change here alters both sides
// together.
constexpr std::string_view DropElement = "sm:create_gauge";
constexpr std::string_view DropTypeAttribute = "type";

// Sums of two int coordinates can leave the int range; they are formed in 64 bits and pinned to
// the nearest limit here instead of wrapping.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// What the pointer moved on one axis, in page pixels: trunc(delta / scale), limited to int.
int pageDelta(int current, int press, double scale)
{
    // The subtraction is done in double, so two far-apart ints cannot overflow. With a scale of 2,
    // a pointer that went from 100 to 107 gives 3.5, hence 3 page pixels.
    return gui::saturatingInt((static_cast<double>(current) - static_cast<double>(press)) / scale);
}

// The intersection of two rectangles; empty (zero size) when they do not meet.
GaugeRect intersect(const GaugeRect& a, const GaugeRect& b)
{
    const std::int64_t left = std::max<std::int64_t>(a.position.x, b.position.x);
    const std::int64_t top = std::max<std::int64_t>(a.position.y, b.position.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.position.x} + a.size.width,
                                                      std::int64_t{b.position.x} + b.size.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.position.y} + a.size.height,
                                                       std::int64_t{b.position.y} + b.size.height);
    // Rectangles that only share an edge count as not meeting: one spanning 0 to 10 and one
    // starting at 10 give left and right both 10, so the result is empty.
    if (right <= left || bottom <= top)
        return {};
    return {{clampToInt(left), clampToInt(top)}, {clampToInt(right - left), clampToInt(bottom - top)}};
}

// The left and top edges belong to the rectangle, the right and bottom edges do not: x 10 with
// width 5 covers 10 to 14. An empty rectangle therefore contains no point.
bool inside(const GaugePoint& point, const GaugeRect& rect)
{
    return point.x >= rect.position.x && point.y >= rect.position.y &&
           std::int64_t{point.x} < std::int64_t{rect.position.x} + rect.size.width &&
           std::int64_t{point.y} < std::int64_t{rect.position.y} + rect.size.height;
}

// Switches the selection's snapping off while it lives.
class SnapOff
{
public:
    // The earlier setting is read before it is switched off, so the destructor puts back what was
    // there, even if snapping was already off. The selection is held by reference and must outlive
    // this object.
    explicit SnapOff(GaugeSelection& selection) : m_selection(selection), m_was(selection.snapToGrid())
    {
        selection.setSnapToGrid(false);
    }
    ~SnapOff() { m_selection.setSnapToGrid(m_was); }
    SnapOff(const SnapOff&) = delete;
    SnapOff& operator=(const SnapOff&) = delete;

private:
    GaugeSelection& m_selection;
    bool m_was;
};

} // namespace

// ---- the drop text ----

std::string gaugeDropText(std::uint16_t code)
{
    // The code goes in as plain decimal, the one form readGaugeDropText accepts: 12 becomes
    // <sm:create_gauge type="12"/>.
    return std::string("<") + std::string(DropElement) + " " + std::string(DropTypeAttribute) + "=\"" +
           std::to_string(code) + "\"/>";
}

// Only the start of the text is compared, which keeps it cheap enough for repeated calls during a
// drag. A match does not promise a usable code; the drop itself parses the whole text.
bool offersGaugeDrop(std::string_view text)
{
    return text.starts_with(GaugeDropTextPrefix);
}

// Gives no value for anything but well-formed XML whose root element and type attribute fit.
// Malformed text can show up as a failed result or as a kelm::Exception, and both end the same
// way.
std::optional<std::uint16_t> readGaugeDropText(std::string_view text)
{
    kelm::XmlDoc document;
    try {
        if (!document.parseBytes(text.data(), text.data() + text.size()).ok)
            return std::nullopt;
    } catch (const kelm::Exception&) {
        return std::nullopt;
    }
    // Index 0 stands for the document when asking for its first child, and for "no node" in
    // results. The loop steps over top-level nodes ahead of the root element, such as comments.
    kelm::XmlNodeIndex root = document.firstChild(0);
    while (root != 0 && document.kind(root) != kelm::XmlNodeKind::Element)
        root = document.nextSibling(root);
    if (root == 0 || !document.nameEquals(root, DropElement))
        return std::nullopt;
    const kelm::XmlNodeIndex type = document.findAttribute(root, DropTypeAttribute);
    if (type == 0)
        return std::nullopt;
    // The bytes as written: the gauge list writes plain digits, and a reference standing for a
    // digit is no number of its.
    const std::string digits = document.spanBytes(document.attributeValueSpan(type));
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The limit is tested after each digit, so value is at most 65535 before the
        // multiplication and cannot overflow 32 bits, however long the text. For "65536" the last
        // step gives 6553 * 10 + 6 = 65536, which is refused; leading zeros are accepted, so "007"
        // is 7.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // A code is 16 bits: a larger number names no kind.
        if (value > UINT16_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// ---- the editing rules ----

CanvasEditing::CanvasEditing(CanvasEditingTarget& target) : m_target(target)
{
}

// The selection scope goes first, while m_scopeSelection still keeps its selection alive; only
// then is that ownership released. The undo macro closes last, so it still encloses whatever
// ending the scope does.
CanvasEditing::~CanvasEditing()
{
    m_pendingSelectionScope.reset();
    m_scopeSelection.reset();
    m_pendingUndoMacro.reset();
}

// For points relative to the window: both the scroll origin and the view's scale are taken out
// here. Points in screen coordinates, as drags and drops deliver them, must go through
// screenToPage instead.
GaugePoint CanvasEditing::clientToPage(const wxPoint& client) const
{
    const wxPoint page = gui::clientToPage(client, m_target.viewScrollOrigin(), m_target.viewTransform());
    return {page.x, page.y};
}

GaugePoint CanvasEditing::screenToPage(const wxPoint& screen) const
{
    return clientToPage(m_target.screenToClient(screen));
}

// Called on both sides of a geometry change, so refreshes queued earlier are not mixed with those
// the change itself causes. Without a page or model there is nothing to flush.
void CanvasEditing::flushGauges() const
{
    if (ScreenPage* const page = m_target.editedPage(); page != nullptr && page->gaugeModel() != nullptr)
        page->gaugeModel()->flushRefreshes();
}

void CanvasEditing::closeUndoMacro()
{
    m_pendingUndoMacro.reset();
}

// ---- window events ----

void CanvasEditing::press(const CanvasMouse& mouse)
{
    // An armed kind takes the press whole: one gauge is placed and no drag starts.
    if (m_armedGaugeKind != 0) {
        addGauge(m_armedGaugeKind, clientToPage(mouse.client));
        m_target.takeFocus();
        // Disarmed before the repaint and the signal, so code run by either one already finds the
        // canvas unarmed.
        m_armedGaugeKind = 0;
        m_target.repaint();
        m_target.emitGaugePlaced();
        return;
    }
    m_target.takeFocus();
    const GaugePoint p = clientToPage(mouse.client);
    // Handles are looked up in view pixels, with only the scroll origin removed, while gauges are
    // looked up in page pixels; hence the two points p and q.
    const wxPoint q = mouse.client - m_target.viewScrollOrigin();
    m_movingSelection = false;
    m_resizeEdges = 0;
    m_pressControl = mouse.control;
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    const bool locked = m_target.layoutLocked();
    // A handle wins over the gauge under it, so a press there resizes instead of moving. With a
    // locked layout neither test runs, and the drag becomes a rubber band that can still select.
    if (!locked && !selection->isEmpty())
        m_resizeEdges = m_target.handleAt(q);
    if (m_resizeEdges == 0 && !locked)
        m_movingSelection = selection->gaugeAtPoint(p) != nullptr;
    m_target.startDrag(1, mouse.screen);
}

void CanvasEditing::motion(const wxPoint& client)
{
    updateCursor(client);
    if (!m_target.hasScreen())
        return;
    const GaugePoint p = clientToPage(client);
    const wxSize display = m_target.displaySize();
    // The display's far edges are exclusive: on a display 800 wide, the last x reported is 799.
    // Beyond it the status text is emptied so that no stale position stays.
    if (inside(p, {{0, 0}, {display.x, display.y}}))
        m_target.showStatusText(kelm::String(L"%0, %1").arg(p.x).arg(p.y));
    else
        m_target.showStatusText(kelm::String());
}

void CanvasEditing::leave()
{
    m_target.showStatusText(kelm::String());
}

void CanvasEditing::keyDown(CanvasKey key, bool control, bool alt)
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    int step = 1;
    // An arrow key moves by one grid step while snapping is on, otherwise by one pixel. With a
    // grid of 10, Right moves 10 and Control+Right moves 1. The unsigned grid size is limited to
    // INT_MAX, which also lets step be negated.
    if (!control && selection->snapToGrid())
        step = static_cast<int>(std::min<std::uint32_t>(selection->gridSize(), INT_MAX));
    int dx = 0;
    int dy = 0;
    switch (key) {
    case CanvasKey::Return:
        m_target.emitReturnPressed();
        break;
    case CanvasKey::Escape:
        m_target.cancelDrag();
        break;
    case CanvasKey::Left:
        // With Alt the key changes which gauge is selected; dx stays 0, so the newly selected
        // gauge is not moved.
        if (alt)
            selectPrevious();
        else
            dx = -step;
        break;
    case CanvasKey::Right:
        if (alt)
            selectNext();
        else
            dx = step;
        break;
    case CanvasKey::Up:
        dy = -step;
        break;
    case CanvasKey::Down:
        dy = step;
        break;
    case CanvasKey::Other:
        break;
    }
    if (control) {
        // Snapping has to be off during a Control nudge, or the selection could pull the
        // single-pixel step back onto the grid. It returns when this block ends.
        const SnapOff snapOff(*selection);
        moveSelectionBy(dx, dy);
    } else {
        moveSelectionBy(dx, dy);
    }
}

// True only if Escape cancelled a drag that belongs to this canvas; otherwise nothing has been
// done with the key.
bool CanvasEditing::keyUp(CanvasKey key)
{
    if (key != CanvasKey::Escape || !m_target.ownsDrag())
        return false;
    m_target.cancelDrag();
    return true;
}

// Text that is not a gauge offer leaves the proposed drag result as it came.
int CanvasEditing::dragOver(std::string_view text, int current) const
{
    return offersGaugeDrop(text) ? wxDragCopy : current;
}

std::shared_ptr<Gauge> CanvasEditing::drop(std::string_view text, const wxPoint& screenPoint)
{
    const std::optional<std::uint16_t> code = readGaugeDropText(text);
    // A kind the display cannot show would only be refused by its setup check later.
    if (!code || !m_target.supportsGaugeType(*code))
        return nullptr;
    // The drop point arrives in screen coordinates, unlike a press, which is relative to the
    // window. The focus moves only after an accepted kind, even if no gauge could be made.
    std::shared_ptr<Gauge> made = addGauge(*code, screenToPage(screenPoint));
    m_target.takeFocus();
    return made;
}

// ---- the drag ----

bool CanvasEditing::isReady() const
{
    return dragging();
}

void CanvasEditing::begin(const gui::DragInfo& info)
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    // Captures the geometry that cancelMove goes back to, so it must come before the first move.
    // m_dragBegun then stops moveSelectionBy from capturing again at each step.
    selection->beginMove();
    m_startBox = selection->box();
    m_dragBegun = true;
    const GaugePoint anchor = screenToPage(info.start);
    m_dragAnchor = {anchor.x, anchor.y};
    Setup* const setup = m_target.editedSetup();
    // A setup without an undo handler can still be edited; the gesture then simply runs without a
    // macro. When there is one, the macro stays open until end, so the many small steps lie within
    // a single macro.
    const bool recorded = setup != nullptr && setup->undoHandler() != nullptr;
    if (m_movingSelection) {
        closeUndoMacro();
        if (recorded)
            m_pendingUndoMacro.emplace(*setup, kelm::translate(MoveUndoName));
    } else if (m_resizeEdges == 0) {
        m_rubberBandActive = true;
        // Shared ownership is kept next to the scope, so the selection the scope was built on
        // cannot disappear while the band is being drawn, even if the target switches to another
        // one.
        m_scopeSelection = selection;
        m_pendingSelectionScope.emplace(*selection);
        m_target.bandBegin(info);
    } else {
        closeUndoMacro();
        if (recorded)
            m_pendingUndoMacro.emplace(*setup, kelm::translate(ResizeUndoName));
    }
}

void CanvasEditing::move(const gui::DragInfo& info)
{
    if (m_resizeEdges != 0) {
        // Resizing is worked out anew from the press point and the box captured at the start, so
        // it gathers no rounding error. Moving is incremental and relies on the anchor that
        // moveSelectionBy advances.
        resizeSelectionTo(info.point, info.start);
    } else if (m_movingSelection) {
        const GaugePoint current = screenToPage(info.point);
        moveSelectionBy(clampToInt(std::int64_t{current.x} - m_dragAnchor.x),
                        clampToInt(std::int64_t{current.y} - m_dragAnchor.y));
    } else if (m_rubberBandActive) {
        m_target.bandMove(info);
    }
    m_target.updateNow();
}

bool CanvasEditing::commit(bool cancelled, const gui::DragInfo& info)
{
    // A rubber band lets the target decide whether it is committed; a move or resize is accepted
    // unless it was cancelled.
    if (m_rubberBandActive)
        return m_target.bandCommit(cancelled, info);
    return !cancelled;
}

void CanvasEditing::end(bool cancelled, const gui::DragInfo& info)
{
    // A press released before its drag began ends here too: nothing was captured then.
    if (dragging() && m_dragBegun) {
        const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
        if (cancelled) {
            flushGauges();
            selection->cancelMove();
            flushGauges();
        } else {
            selection->endMove();
        }
    } else if (m_rubberBandActive) {
        m_target.bandEnd(cancelled, info);
    }
    // The gesture's flags are reset before the cursor is chosen, and the macro closes only after
    // endMove or cancelMove, so that final change is still inside it.
    m_rubberBandActive = false;
    m_movingSelection = false;
    m_resizeEdges = 0;
    m_dragBegun = false;
    updateCursor(m_target.screenToClient(info.point));
    closeUndoMacro();
    if (m_pendingSelectionScope) {
        // The scope is ended explicitly before it is destroyed, and the selection it was built on
        // is released only afterwards.
        m_pendingSelectionScope->end();
        m_pendingSelectionScope.reset();
    }
    m_scopeSelection.reset();
    m_target.updateNow();
}

void CanvasEditing::click(const gui::DragInfo& info)
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    GaugeSelection::ChangeScope scope(*selection);
    // Uses the Control state stored at the press, not the one at release. Without Control the old
    // selection goes first, so a click on empty space leaves nothing selected; with Control the
    // clicked gauge is added to it. The scope spans both steps.
    if (!m_pressControl)
        selection->clear();
    selectGaugeAt(screenToPage(info.point));
    scope.end();
}

void CanvasEditing::bandRectChanged(const wxRect& window)
{
    ScreenPage* const page = m_target.editedPage();
    if (page == nullptr || page->gaugeModel() == nullptr)
        return;
    const wxPoint origin = m_target.viewScrollOrigin();
    const wxRect rect(window.x - origin.x, window.y - origin.y, window.width, window.height);
    // The scroll origin has already been subtracted from the rectangle, so a zero origin is
    // passed; passing the real one would take it off twice.
    const wxRect inPage = gui::clientToPage(rect, wxPoint(0, 0), m_target.viewTransform());
    m_target.editedSelection()->selectInRect({{inPage.x, inPage.y}, {inPage.width, inPage.height}},
                                             kelm::ModelIndex());
    m_target.updateNow();
}

// ---- geometry ----

void CanvasEditing::moveSelectionBy(int dx, int dy)
{
    if (m_target.layoutLocked())
        return;
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    flushGauges();
    // A drag keeps the geometry captured when it began, so that cancelling it goes back
    // there; a nudge starts from where the gauges are.
    if (!m_dragBegun)
        selection->beginMove();
    const GaugePoint applied = selection->moveBy({dx, dy});
    flushGauges();
    // The anchor advances by what was applied, not by what was asked for. If 12 pixels are
    // requested from anchor 100 and snapping applies 10, the anchor becomes 110 and the other 2
    // are requested again at the next motion, so the gauges keep up with the pointer.
    m_dragAnchor.x = clampToInt(std::int64_t{m_dragAnchor.x} + applied.x);
    m_dragAnchor.y = clampToInt(std::int64_t{m_dragAnchor.y} + applied.y);
}

void CanvasEditing::resizeSelectionTo(const wxPoint& current, const wxPoint& press)
{
    if (m_target.editedPage() == nullptr || m_target.layoutLocked())
        return;
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    if (selection->isEmpty())
        return;
    const double scale = m_target.viewTransform().scale;
    const std::int64_t dx = pageDelta(current.x, press.x, scale);
    const std::int64_t dy = pageDelta(current.y, press.y, scale);
    const std::int64_t x = m_startBox.position.x;
    const std::int64_t y = m_startBox.position.y;
    const std::int64_t w = m_startBox.size.width;
    const std::int64_t h = m_startBox.size.height;
    // In 64 bits: a pointer far outside the window must not wrap a side around.
    std::int64_t left = x;
    std::int64_t top = y;
    std::int64_t width = w;
    std::int64_t height = h;
    if ((m_resizeEdges & GaugeSelection::SnapTop) != 0) {
        // The height stays at least 1 and the top is derived from it, so the opposite edge stands
        // still. With y 100, h 50 and dy 70, the height is 1 and the top is 149: the bottom
        // remains at 150 and the box never flips over.
        height = std::max<std::int64_t>(1, h - dy);
        top = y + h - height;
    }
    if ((m_resizeEdges & GaugeSelection::SnapLeft) != 0) {
        width = std::max<std::int64_t>(1, w - dx);
        left = x + w - width;
    }
    if ((m_resizeEdges & GaugeSelection::SnapBottom) != 0)
        height = std::max<std::int64_t>(1, h + dy);
    if ((m_resizeEdges & GaugeSelection::SnapRight) != 0)
        width = std::max<std::int64_t>(1, w + dx);
    // Clipped to the display first, so that what is left fits the int range.
    const wxSize display = m_target.displaySize();
    // A side beyond the display is cut off, the box is not shifted. Left -20 with width 100 is
    // clipped to 0 and 80, so its width becomes 80.
    const std::int64_t clipLeft = std::max<std::int64_t>(left, 0);
    const std::int64_t clipTop = std::max<std::int64_t>(top, 0);
    const std::int64_t clipRight = std::min<std::int64_t>(left + width, display.x);
    const std::int64_t clipBottom = std::min<std::int64_t>(top + height, display.y);
    if (clipRight <= clipLeft || clipBottom <= clipTop)
        return;   // a box off the display: nothing to resize it into
    const GaugeRect rect = intersect({{clampToInt(clipLeft), clampToInt(clipTop)},
                                      {clampToInt(clipRight - clipLeft), clampToInt(clipBottom - clipTop)}},
                                     {{0, 0}, {display.x, display.y}});
    // The selection pulls a flagged right or bottom edge one pixel inside the grid line, also
    // unsnapped: without snapping the edges stay where the pointer put them, and an axis whose
    // snapped side would vanish is not snapped.
    std::uint32_t edges = 0;
    if (selection->snapToGrid()) {
        edges = m_resizeEdges;
        const int grid = static_cast<int>(std::min<std::uint32_t>(selection->gridSize(), INT_MAX));
        // A trial run: only the size of the snapped rectangle is looked at, and resizeTo still
        // receives the unsnapped one. Dropping the flags of one axis leaves the other free to
        // snap.
        const GaugeRect snapped = GaugeSelection::snapTarget(rect, grid, edges);
        if (snapped.size.width < 1)
            edges &= ~(GaugeSelection::SnapLeft | GaugeSelection::SnapRight);
        if (snapped.size.height < 1)
            edges &= ~(GaugeSelection::SnapTop | GaugeSelection::SnapBottom);
    }
    flushGauges();
    selection->resizeTo(rect, edges);
    flushGauges();
}

// The tests run in the same order as in press, so the cursor shows what a press would do: place a
// gauge, resize, move, or start a rubber band. While the layout is locked the cursor is left as it
// is.
void CanvasEditing::updateCursor(const wxPoint& client)
{
    if (m_target.layoutLocked())
        return;
    if (m_armedGaugeKind != 0) {
        m_target.showCursor(wxCURSOR_CROSS);
        return;
    }
    const std::uint32_t edges = m_target.handleAt(client - m_target.viewScrollOrigin());
    if (edges != 0) {
        m_target.showCursor(gui::resizeHandleCursor(edges));
        return;
    }
    const bool overSelected = m_target.editedSelection()->gaugeAtPoint(clientToPage(client)) != nullptr;
    m_target.showCursor(overSelected ? wxCURSOR_SIZING : wxCURSOR_ARROW);
}

// ---- gauges ----

std::shared_ptr<Gauge> CanvasEditing::gaugeAt(const GaugePoint& point) const
{
    ScreenPage* const page = m_target.editedPage();
    if (page == nullptr || page->gaugeModel() == nullptr)
        return nullptr;
    const GaugeRoot& root = page->gaugeModel()->root();
    // Searched from the last child back to the first, so where gauges overlap the later one is
    // found. Only direct children of the root are tested; a gauge inside a group is not returned
    // by itself.
    for (int row = root.childCount() - 1; row >= 0; --row) {
        std::shared_ptr<Gauge> gauge = root.childAt(row);
        if (gauge && inside(point, gauge->rectangle()))
            return gauge;
    }
    return nullptr;
}

bool CanvasEditing::selectGaugeAt(const GaugePoint& point)
{
    const std::shared_ptr<Gauge> gauge = gaugeAt(point);
    return gauge && m_target.editedSelection()->select(gauge);
}

// Needs a setup, a page and its model, and returns null before touching the selection if one is
// missing. Once past that, the old selection is gone even if the model makes no gauge.
std::shared_ptr<Gauge> CanvasEditing::createGauge(std::uint16_t kind, const GaugeRect& rectangle)
{
    Setup* const setup = m_target.editedSetup();
    ScreenPage* const page = m_target.editedPage();
    if (setup == nullptr || page == nullptr || page->gaugeModel() == nullptr)
        return nullptr;
    kelm::SetupUndoScope undo(*setup, kelm::translate(AddUndoName));
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    selection->clear();
    std::shared_ptr<Gauge> gauge = page->gaugeModel()->addGauge(kind, rectangle);
    if (gauge) {
        // Cleared again because adding to the model may have changed the selection; only the new
        // gauge is to be selected.
        selection->clear();
        selection->select(gauge);
        undo.setCloseName(kelm::translate(L"Add %0 Gauge").arg(gauge->className()));
    }
    return gauge;
}

std::shared_ptr<Gauge> CanvasEditing::addGauge(std::uint16_t kind, const GaugePoint& point)
{
    Setup* const setup = m_target.editedSetup();
    if (setup == nullptr)
        return nullptr;
    kelm::SetupUndoScope undo(*setup, kelm::translate(AddUndoName));
    // The default size can be asked only of an existing gauge, so it is created at a placement
    // size and resized afterwards. The outer undo scope covers both steps.
    std::shared_ptr<Gauge> gauge = createGauge(kind, {point, {PlacementSize, PlacementSize}});
    if (gauge) {
        gauge->setRectangle({point, gauge->defaultSize()});
        undo.setCloseName(kelm::translate(L"Add %0 Gauge").arg(gauge->className()));
        // The gauge was selected while it still had its placement size, so the selection's bounds
        // must be computed again after the resize.
        m_target.editedSelection()->recomputeCurrentBounds();
    }
    return gauge;
}

std::shared_ptr<Gauge> CanvasEditing::addGaugeNearSelection(std::uint16_t kind)
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    GaugePoint point;
    if (const std::shared_ptr<Gauge> last = selection->last()) {
        const GaugeRect rect = last->rectangle();
        // The new gauge's top left corner goes on the last pixel row of the last selected one: y
        // 40 and height 30 give 69.
        point = {rect.position.x, clampToInt(std::int64_t{rect.position.y} + rect.size.height - 1)};
    } else {
        const wxSize display = m_target.displaySize();
        // With nothing selected, the corner, not the gauge's middle, is put at the centre of the
        // display.
        point = {display.x / 2, display.y / 2};
    }
    return addGauge(kind, point);
}

// ---- commands ----

void CanvasEditing::selectAll()
{
    if (m_target.editedPage() != nullptr)
        m_target.editedSelection()->selectAll();
}

void CanvasEditing::selectNone()
{
    // The drag is cancelled first, while the selection still holds the gauges whose geometry has
    // to be restored.
    m_target.cancelDrag();
    m_target.editedSelection()->clear();
}

void CanvasEditing::cut()
{
    m_target.editedSelection()->cut();
}

void CanvasEditing::copy()
{
    m_target.editedSelection()->copy();
}

void CanvasEditing::paste()
{
    if (m_target.editedPage() != nullptr)
        m_target.editedSelection()->paste();
}

bool CanvasEditing::deleteSelection()
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    if (m_target.editedPage() == nullptr || selection->isEmpty())
        return false;
    // The properties are cleared before the gauges they describe are deleted, and only once it is
    // certain that a deletion will be tried.
    m_target.clearProperties();
    return selection->deleteSelected();
}

void CanvasEditing::group()
{
    m_target.editedSelection()->group();
}

void CanvasEditing::ungroup()
{
    m_target.editedSelection()->ungroup();
}

void CanvasEditing::raise()
{
    m_target.editedSelection()->raise();
}

void CanvasEditing::lower()
{
    m_target.editedSelection()->lower();
}

void CanvasEditing::raiseToTop()
{
    m_target.editedSelection()->raiseToTop();
}

void CanvasEditing::lowerToBottom()
{
    m_target.editedSelection()->lowerToBottom();
}

void CanvasEditing::selectPrevious()
{
    m_target.editedSelection()->selectPrevious();
}

void CanvasEditing::selectNext()
{
    m_target.editedSelection()->selectNext();
}

void CanvasEditing::clearScreen()
{
    // The selection lets go of its gauges before the page drops them, so it does not keep hold of
    // gauges that are no longer there.
    m_target.editedSelection()->clear();
    if (ScreenPage* const page = m_target.editedPage())
        page->clear();
}

void CanvasEditing::enableScreen()
{
    if (ScreenPage* const page = m_target.editedPage())
        page->toggleEnabled();
}

bool CanvasEditing::canCut() const
{
    return !m_target.editedSelection()->isEmpty();
}

bool CanvasEditing::canCopy() const
{
    return !m_target.editedSelection()->isEmpty();
}

bool CanvasEditing::canPaste() const
{
    return m_target.editedPage() != nullptr && m_target.editedSelection()->canPaste();
}

bool CanvasEditing::canDelete() const
{
    return !m_target.editedSelection()->isEmpty();
}

bool CanvasEditing::canGroup() const
{
    // Grouping takes at least two selected gauges; one alone gives false.
    return m_target.editedSelection()->size() >= 2;
}

bool CanvasEditing::canUngroup() const
{
    return m_target.editedSelection()->hasGroup();
}

bool CanvasEditing::canRaise() const
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    // An empty selection is refused here, before the selection is asked about its place in the
    // order; the three queries below follow the same rule.
    return !selection->isEmpty() && selection->canRaise();
}

bool CanvasEditing::canLower() const
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    return !selection->isEmpty() && selection->canLower();
}

bool CanvasEditing::canRaiseToTop() const
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    return !selection->isEmpty() && selection->canRaiseToTop();
}

bool CanvasEditing::canLowerToBottom() const
{
    const std::shared_ptr<GaugeSelection> selection = m_target.editedSelection();
    return !selection->isEmpty() && selection->canLowerToBottom();
}

bool CanvasEditing::canEnableScreen() const
{
    ScreenPage* const page = m_target.editedPage();
    // False without a page, and also for a page that cannot be switched on and off, so the command
    // is offered only where toggling is supported.
    return page != nullptr && page->supportsEnable();
}
