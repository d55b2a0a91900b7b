/*
 * Paints a row of column headers and turns mouse input over it into header events. The free
 * functions near the top do the arithmetic on plain widths and points, and the control feeds them
 * its item widths and its horizontal offset. A left press either starts a divider drag or marks an
 * item as pressed; the motion and release handlers then act on whichever of the two was recorded.
 * The hot, pressed and resizing states are item indexes, with -1 for none, so code that inserts or
 * removes items has to adjust them too. Event handlers run inside the mouse handlers and may
 * change the items, which is why indexes are checked again after an event is sent.
 */
#include "gui/header/kelm_gui_wx_headerctrl.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kelm::gui::wx {

// Run-time class creation uses the default constructor, so each of these classes must keep one. A
// control made that way is still an empty shell until Create is called.
wxIMPLEMENT_DYNAMIC_CLASS(KelmWxHeaderItem, wxObject);
wxIMPLEMENT_DYNAMIC_CLASS(KelmWxHeaderEvent, wxNotifyEvent);
wxIMPLEMENT_DYNAMIC_CLASS(KelmWxHeaderCtrl, wxControl);

// The numbers are handed out at run time, so these constants can be bound and compared but not
// used as case labels.
const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_CLICK(wxNewEventType());
const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_RIGHT_CLICK(wxNewEventType());
const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_BEGIN_RESIZE(wxNewEventType());
const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_RESIZING(wxNewEventType());
const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_END_RESIZE(wxNewEventType());

// With a default of Descending, repeated clicks give None, Descending, Ascending, None; with
// Ascending or no default they give None, Ascending, Descending, None.
KelmWxHeaderSort nextSortIndicator(KelmWxHeaderSort current, KelmWxHeaderSort columnDefault)
{
    const bool descendingFirst = columnDefault == KelmWxHeaderSort::Descending;
    switch (current) {
    case KelmWxHeaderSort::None:
        return columnDefault != KelmWxHeaderSort::None ? columnDefault : KelmWxHeaderSort::Ascending;
    case KelmWxHeaderSort::Ascending:
        return descendingFirst ? KelmWxHeaderSort::None : KelmWxHeaderSort::Descending;
    case KelmWxHeaderSort::Descending:
        return descendingFirst ? KelmWxHeaderSort::Ascending : KelmWxHeaderSort::None;
    }
    // Reached only for a value outside the enumeration, which counts as unsorted.
    return KelmWxHeaderSort::None;
}

// Each item owns its left edge but not its right one, so neighbours never both match and an item
// of width 0 cannot be hit. With widths 50 and 30, x = 50 gives item 1 and x = 80 gives -1.
int headerHitTest(const std::vector<int>& widths, int height, const wxPoint& point)
{
    if (point.y < 0 || point.y >= height)
        return -1;
    // Summed in 64 bits, because many wide items together can pass the range of an int.
    long long left = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const long long right = left + widths[i];
        if (point.x >= left && point.x < right)
            return static_cast<int>(i);
        left = right;
    }
    return -1;
}

int headerDividerHit(const std::vector<int>& widths, int x, int zone)
{
    int best = -1;
    long long bestDistance = 0;
    long long right = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        right += widths[i];
        const long long distance = std::llabs(right - x);
        // The "<=" against the best distance lets a later item win a tie. With widths 50 and 0
        // both right edges lie at 50, so x = 51 with zone 3 gives item 1, the collapsed one.
        if (distance <= zone && (best < 0 || distance <= bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
        // Widths are not negative, so the right edges never move back left: once one lies beyond
        // the zone, no later one can be closer.
        if (right - x > zone)
            break;
    }
    return best;
}

int headerClickColumn(int pressedItem, int releaseItem)
{
    // The test against -1 matters when press and release are both off the items: the two values
    // are equal then, but no column was clicked.
    return pressedItem != -1 && pressedItem == releaseItem ? pressedItem : -1;
}

// Works from the width and mouse position at the press, not from the last step, so rounding or
// clamping does not build up during a drag. A width of 80 pressed at 100 gives 95 with the mouse
// at 115, and 0 with the mouse at 10.
int trackedHeaderWidth(int widthAtPress, int pressX, int mouseX)
{
    // The cast on the first operand makes the whole sum 64-bit, so extreme coordinates cannot
    // overflow before the clamp.
    const long long width = static_cast<long long>(widthAtPress) + mouseX - pressX;
    return static_cast<int>(std::clamp<long long>(width, 0, std::numeric_limits<int>::max()));
}

// The order of the tests is the priority: each later state overwrites the earlier one, so a
// disabled item looks disabled even when it is hot or pressed.
HeaderItemColours headerItemColours(bool hot, bool pressed, bool focused, bool disabled)
{
    HeaderItemColours colours;
    if (hot)
        colours = {wxSYS_COLOUR_BTNTEXT, wxSYS_COLOUR_BTNFACE};
    if (pressed)
        colours = focused ? HeaderItemColours{wxSYS_COLOUR_HIGHLIGHTTEXT, wxSYS_COLOUR_HIGHLIGHT}
                          : HeaderItemColours{wxSYS_COLOUR_BTNTEXT, wxSYS_COLOUR_BTNSHADOW};
    if (disabled)
        colours = {wxSYS_COLOUR_GRAYTEXT, wxSYS_COLOUR_BTNFACE};
    return colours;
}

// For an item at (0, 0), 80 wide and 24 high, half is 3 and the middle is 40. Ascending then gives
// (37, 4), (40, 1), (43, 4), and Descending swaps the two rows. The legs rise one pixel per
// column, which the drawing code relies on.
HeaderChevron headerChevron(const wxRect& item, KelmWxHeaderSort sort)
{
    const int half = item.height / 8;
    const int middle = item.x + item.width / 2;
    const int near = item.y + 1;
    const int far = item.y + half + 1;
    const int base = sort == KelmWxHeaderSort::Ascending ? far : near;
    const int apex = sort == KelmWxHeaderSort::Ascending ? near : far;
    return {wxPoint(middle - half, base), wxPoint(middle, apex), wxPoint(middle + half, base)};
}

// An unknown format falls through to left alignment. A title 40 wide in an area 100 wide starting
// at 10 begins at 40 when centred and at 70 when right-aligned.
int headerTextX(const wxRect& textArea, int textWidth, std::int32_t format)
{
    if (format == KelmWxHeaderItem::FormatCentre)
        return textArea.x + (textArea.width - textWidth) / 2;
    if (format == KelmWxHeaderItem::FormatRight)
        return textArea.x + textArea.width - textWidth;
    return textArea.x;
}

// The attributes are held by a unique pointer, so they are cloned: changing the font or colours of
// a copy leaves the source item alone. A new member has to be added both here and in the
// assignment below.
KelmWxHeaderItem::KelmWxHeaderItem(const KelmWxHeaderItem& other)
    : wxObject(), mask(other.mask), state(other.state), text(other.text), image(other.image), format(other.format),
      width(other.width), sort(other.sort),
      m_attributes(other.m_attributes ? std::make_unique<wxItemAttr>(*other.m_attributes) : nullptr)
{
}

KelmWxHeaderItem& KelmWxHeaderItem::operator=(const KelmWxHeaderItem& other)
{
    // Assigning an item to itself changes nothing.
    if (this != &other) {
        mask = other.mask;
        state = other.state;
        text = other.text;
        image = other.image;
        format = other.format;
        width = other.width;
        sort = other.sort;
        m_attributes = other.m_attributes ? std::make_unique<wxItemAttr>(*other.m_attributes) : nullptr;
    }
    return *this;
}

KelmWxHeaderItem::~KelmWxHeaderItem() = default;

wxItemAttr& KelmWxHeaderItem::ensureAttributes()
{
    if (!m_attributes)
        m_attributes = std::make_unique<wxItemAttr>();
    return *m_attributes;
}

KelmWxHeaderCtrl::~KelmWxHeaderCtrl() = default;

bool KelmWxHeaderCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                              const String& name)
{
    // The caller's border bits have to be cleared first; adding wxBORDER_NONE alone would leave
    // them set.
    style &= ~wxBORDER_MASK;
    if (!wxControl::Create(parent, id, position, size, style | wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           name))
        return false;
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Every pixel is painted; nothing is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &KelmWxHeaderCtrl::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &KelmWxHeaderCtrl::onLeftDown, this);
    // The toolkit reports the second press of a double click as this event instead of a plain left
    // down. Without the binding, that press would be missed and two quick clicks would send only
    // one click event.
    Bind(wxEVT_LEFT_DCLICK, &KelmWxHeaderCtrl::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &KelmWxHeaderCtrl::onLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &KelmWxHeaderCtrl::onRightUp, this);
    Bind(wxEVT_MOTION, &KelmWxHeaderCtrl::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &KelmWxHeaderCtrl::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &KelmWxHeaderCtrl::onCaptureLost, this);
    Bind(wxEVT_CONTEXT_MENU, &KelmWxHeaderCtrl::onContextMenu, this);
    // Titles are centred on the height and the background reaches to the client's right edge, so a
    // new size calls for a full repaint. Skipping lets other size handlers run.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        refreshControl();
        event.Skip();
    });
    SetInitialSize(size);
    return true;
}

// The width is the sum of the items, capped at 10000; three new items of 80 ask for 240. The
// height is one line of the current font plus 8 scaled pixels.
wxSize KelmWxHeaderCtrl::DoGetBestSize() const
{
    long long width = 0;
    for (const KelmWxHeaderItem& item : m_items)
        width += item.width;
    const int height = GetCharHeight() + dpiScale(this, 8);
    return wxSize(static_cast<int>(std::min<long long>(width, 10000)), height);
}

int KelmWxHeaderCtrl::InsertItem(int index, const KelmWxHeaderItem& item)
{
    // An index equal to the count is valid and appends.
    if (index < 0 || index > m_itemCount) {
        wxLogDebug(L"Failed to insert the item '%s' into header control!", item.text.wc_str());
        return -1;
    }
    // Built field by field so that anything the mask leaves out gets a known default rather than
    // whatever the caller's item holds. The caller's width is ignored; set it afterwards with
    // SetItemWidth.
    KelmWxHeaderItem inserted;
    inserted.mask = item.mask;
    inserted.state = (item.mask & KelmWxHeaderItem::MaskState) != 0 ? item.state : 0;
    inserted.text = (item.mask & KelmWxHeaderItem::MaskText) != 0 ? item.text : String();
    inserted.image = (item.mask & KelmWxHeaderItem::MaskImage) != 0 ? item.image : -1;
    inserted.format = (item.mask & KelmWxHeaderItem::MaskFormat) != 0 ? item.format : KelmWxHeaderItem::FormatLeft;
    inserted.sort = item.sort;
    inserted.width = InsertedItemWidth;
    if (item.attributes() != nullptr)
        inserted.ensureAttributes() = *item.attributes();
    m_items.insert(m_items.begin() + index, std::move(inserted));
    // The count is kept beside the vector and bounds the index checks and the paint loop, so both
    // must change together.
    ++m_itemCount;
    // The hot item is dropped instead of shifted, since a different item may now be under the
    // mouse; the next motion finds it again.
    if (m_hotItem >= index)
        m_hotItem = -1;
    // A press or a drag stays on its item, which has moved one place right.
    if (m_pressedItem >= index)
        ++m_pressedItem;
    if (m_resizeItem >= index)
        ++m_resizeItem;
    refreshControl();
    return index;
}

int KelmWxHeaderCtrl::InsertItem(int index, const String& text)
{
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskText | KelmWxHeaderItem::MaskFormat;
    item.text = text;
    item.format = KelmWxHeaderItem::FormatLeft;
    return InsertItem(index, item);
}

// The mask of the item passed in is an input, so set it before the call. State, sort and
// attributes are not copied out.
bool KelmWxHeaderCtrl::GetItem(int index, KelmWxHeaderItem& item) const
{
    if (!validIndex(index))
        return false;
    const KelmWxHeaderItem& own = m_items[static_cast<std::size_t>(index)];
    item.width = own.width;
    if ((item.mask & KelmWxHeaderItem::MaskText) != 0)
        item.text = own.text;
    if ((item.mask & KelmWxHeaderItem::MaskFormat) != 0)
        item.format = own.format;
    if ((item.mask & KelmWxHeaderItem::MaskImage) != 0)
        item.image = own.image;
    return true;
}

bool KelmWxHeaderCtrl::SetItem(int index, const KelmWxHeaderItem& item)
{
    if (!validIndex(index))
        return false;
    KelmWxHeaderItem& own = m_items[static_cast<std::size_t>(index)];
    if ((item.mask & KelmWxHeaderItem::MaskState) != 0)
        own.state = item.state;
    if ((item.mask & KelmWxHeaderItem::MaskText) != 0)
        own.text = item.text;
    if ((item.mask & KelmWxHeaderItem::MaskImage) != 0)
        own.image = item.image;
    if ((item.mask & KelmWxHeaderItem::MaskFormat) != 0)
        own.format = item.format;
    // Not governed by the mask: passing an item with a default sort clears the indicator of the
    // column.
    own.sort = item.sort;
    // Zero means "leave the width alone" here; use SetItemWidth to collapse a column to 0.
    if (item.width > 0)
        own.width = item.width;
    if (item.attributes() != nullptr)
        own.ensureAttributes() = *item.attributes();
    refreshControl();
    return true;
}

bool KelmWxHeaderCtrl::SetItemText(int index, const String& text)
{
    if (!validIndex(index))
        return false;
    String& own = m_items[static_cast<std::size_t>(index)].text;
    // Setting the same text succeeds too, just without a repaint.
    if (own != text) {
        own = text;
        refreshControl();
    }
    return true;
}

int KelmWxHeaderCtrl::GetItemWidth(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].width : -1;
}

// Sends no header event, so code that sets widths from a resize handler does not trigger itself. A
// width of 0 is accepted: the item is then neither drawn nor hit, but its divider can still be
// dragged.
bool KelmWxHeaderCtrl::SetItemWidth(int index, int width)
{
    if (!validIndex(index) || width < 0)
        return false;
    int& own = m_items[static_cast<std::size_t>(index)].width;
    if (own != width) {
        own = width;
        refreshControl();
    }
    return true;
}

bool KelmWxHeaderCtrl::DeleteFirstItem()
{
    if (m_items.empty())
        return false;
    m_items.erase(m_items.begin());
    if (m_itemCount > 0)
        --m_itemCount;
    // Every remaining item moves one place left, so the stored indexes would name the wrong items.
    // They are reset, and a release that follows reports no click.
    m_hotItem = -1;
    m_pressedItem = -1;
    // A running drag is dropped without an end event. The index is cleared before the mouse is
    // released, so code running on the release no longer sees a drag.
    if (m_resizeItem >= 0) {
        m_resizeItem = -1;
        if (HasCapture())
            ReleaseMouse();
    }
    refreshControl();
    return true;
}

bool KelmWxHeaderCtrl::SetSortIndicator(int index, KelmWxHeaderSort sort)
{
    if (!validIndex(index))
        return false;
    // Any value other than the two directions is stored as None.
    if (sort != KelmWxHeaderSort::Ascending && sort != KelmWxHeaderSort::Descending)
        sort = KelmWxHeaderSort::None;
    m_items[static_cast<std::size_t>(index)].sort = sort;
    refreshControl();
    return true;
}

// At most one column keeps an indicator afterwards. An index outside the items, such as -1, clears
// them all.
void KelmWxHeaderCtrl::SetSortColumn(int index, KelmWxHeaderSort sort)
{
    for (int i = 0; i < m_itemCount; ++i)
        SetSortIndicator(i, i == index ? sort : KelmWxHeaderSort::None);
}

KelmWxHeaderSort KelmWxHeaderCtrl::GetSortIndicator(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].sort : KelmWxHeaderSort::None;
}

int KelmWxHeaderCtrl::HitTest(const wxPoint& point) const
{
    // Only x is shifted, as the items scroll sideways alone. With an offset of -30, a mouse at x =
    // 10 is tested at 40 along the items.
    return headerHitTest(itemWidths(), GetClientSize().y, wxPoint(itemX(point.x), point.y));
}

int KelmWxHeaderCtrl::itemX(int x) const noexcept
{
    constexpr long long Lowest = std::numeric_limits<int>::min();
    constexpr long long Highest = std::numeric_limits<int>::max();
    // The subtraction runs in 64 bits and is clamped, so a large offset cannot wrap round and land
    // on a wrong item.
    return static_cast<int>(std::clamp(static_cast<long long>(x) - m_horizontalOffset, Lowest, Highest));
}

void KelmWxHeaderCtrl::setHorizontalOffset(int offset)
{
    if (offset == m_horizontalOffset)
        return;
    m_horizontalOffset = offset;
    // Another item may now be under a mouse that has not moved.
    if (m_hotItem >= 0)
        m_hotItem = HitTest(ScreenToClient(wxGetMousePosition()));
    refreshControl();
}

void KelmWxHeaderCtrl::SetImageList(wxImageList* list)
{
    // The early return also protects an owned list: passing the current pointer again must not
    // delete the list still in use. A list passed in has to outlive its use here, because painting
    // reads it.
    if (list == m_imageList)
        return;
    m_ownedImageList.reset();
    m_imageList = list;
    refreshControl();
}

int KelmWxHeaderCtrl::GetItemImage(int index) const
{
    return validIndex(index) ? m_items[static_cast<std::size_t>(index)].image : -1;
}

bool KelmWxHeaderCtrl::SetItemImage(int index, int image)
{
    if (!validIndex(index))
        return false;
    m_items[static_cast<std::size_t>(index)].image = image;
    refreshControl();
    return true;
}

void KelmWxHeaderCtrl::SetWindowStyleFlag(long style)
{
    if (style == GetWindowStyleFlag())
        return;
    wxControl::SetWindowStyleFlag(style);
    refreshControl();
}

// A snapshot in item order that ignores the offset; callers convert x with itemX before comparing.
std::vector<int> KelmWxHeaderCtrl::itemWidths() const
{
    std::vector<int> widths;
    widths.reserve(m_items.size());
    for (const KelmWxHeaderItem& item : m_items)
        widths.push_back(item.width);
    return widths;
}

// Repaints only on a change, as it runs on each mouse move outside a drag.
void KelmWxHeaderCtrl::setHotItem(int item)
{
    if (item == m_hotItem)
        return;
    m_hotItem = item;
    refreshControl();
}

// Handlers run before this returns. The result is false only when a handler processed the event
// and vetoed it, so an event nobody handles counts as allowed.
bool KelmWxHeaderCtrl::sendHeaderEvent(const wxEventType& type, int column, int width, const wxPoint& point)
{
    KelmWxHeaderEvent event(type, GetId());
    event.SetEventObject(this);
    event.column = column;
    event.point = point;
    event.item.width = width;
    const bool processed = GetEventHandler()->ProcessEvent(event);
    return !(processed && !event.IsAllowed());
}

void KelmWxHeaderCtrl::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    // A double click's second press arrives while the first drag may still run.
    if (m_resizeItem >= 0)
        return;
    const wxPoint at = event.GetPosition();
    // headerDividerHit knows nothing of the height, so y is checked here. A divider takes
    // precedence over the item beneath it: a press inside the zone starts a resize, not a click.
    const int divider = at.y >= 0 && at.y < GetClientSize().y
                            ? headerDividerHit(itemWidths(), itemX(at.x), dpiScale(this, DividerZone))
                            : -1;
    if (divider >= 0) {
        m_pressedItem = -1;
        const int width = GetItemWidth(divider);
        if (!sendHeaderEvent(EVT_HEADER_BEGIN_RESIZE, divider, width))
            return;
        // The handler may have taken the item away.
        if (!validIndex(divider))
            return;
        m_resizeItem = divider;
        // Kept in client coordinates without the offset, because only the distance moved from here
        // counts.
        m_resizePressX = at.x;
        // Read again after the event, since the handler may have changed the width.
        m_resizeStartWidth = GetItemWidth(divider);
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    m_pressedItem = HitTest(at);
    refreshControl();
}

void KelmWxHeaderCtrl::finishResize(int x)
{
    const int item = m_resizeItem;
    // Cleared before the release and the events, so that handlers already see the drag as over.
    // The local copy still names the item.
    m_resizeItem = -1;
    if (HasCapture())
        ReleaseMouse();
    if (!validIndex(item))
        return;
    SetItemWidth(item, trackedHeaderWidth(m_resizeStartWidth, m_resizePressX, x));
    // Sent last, with the width as stored, so a handler that asks the control gets the same value.
    sendHeaderEvent(EVT_HEADER_END_RESIZE, item, GetItemWidth(item));
}

void KelmWxHeaderCtrl::onLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (m_resizeItem >= 0) {
        m_pressedItem = -1;
        finishResize(event.GetX());
        // The leave of a drag ending outside came while the drag ran, and none follows the
        // release: the hot item is put right here, over the final widths.
        setHotItem(HitTest(event.GetPosition()));
        return;
    }
    // A release off the items gives -1 from HitTest and so no click.
    const int column = headerClickColumn(m_pressedItem, HitTest(event.GetPosition()));
    // The pressed state is cleared before the click goes out, so a handler that changes the items
    // does not meet a stale index.
    m_pressedItem = -1;
    refreshControl();
    if (column >= 0)
        sendHeaderEvent(EVT_HEADER_CLICK, column, GetItemWidth(column));
}

void KelmWxHeaderCtrl::onRightUp(wxMouseEvent& event)
{
    m_pressedItem = -1;
    const wxPoint at = event.GetPosition();
    const int column = HitTest(at);
    // Sent even when no item is under the mouse: column and width are then both -1. The point is
    // in client coordinates.
    sendHeaderEvent(EVT_HEADER_RIGHT_CLICK, column, GetItemWidth(column), at);
}

void KelmWxHeaderCtrl::onMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint at = event.GetPosition();
    if (m_resizeItem >= 0) {
        if (!validIndex(m_resizeItem)) {
            m_resizeItem = -1;
            return;
        }
        // The item follows the mouse before anyone hears of the step.
        const int item = m_resizeItem;
        // The width is worked out afresh from the press at each step, so dragging below 0 and back
        // picks the divider up again where the mouse is.
        SetItemWidth(item, trackedHeaderWidth(m_resizeStartWidth, m_resizePressX, at.x));
        sendHeaderEvent(EVT_HEADER_RESIZING, item, GetItemWidth(item));
        return;
    }
    const bool overDivider = at.y >= 0 && at.y < GetClientSize().y &&
                             headerDividerHit(itemWidths(), itemX(at.x), dpiScale(this, DividerZone)) >= 0;
    // The null cursor gives the window its default cursor back once the mouse is off the divider.
    SetCursor(overDivider ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
    setHotItem(HitTest(at));
}

void KelmWxHeaderCtrl::onLeave(wxMouseEvent& event)
{
    event.Skip();
    // During a drag the mouse may leave the window while it is captured, so the hot item is kept
    // until the drag ends.
    if (m_resizeItem < 0)
        setHotItem(-1);
}

// The toolkit expects a window that captures the mouse to handle this loss.
void KelmWxHeaderCtrl::onCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    if (m_resizeItem >= 0) {
        setHotItem(-1);
        // The event carries no mouse position, so an x is made up that reproduces the present
        // width. Pressed at 100 with width 80 and now 95 wide, it passes 115, which tracks back to
        // 95. The drag thus ends normally, with its end event.
        finishResize(m_resizePressX + GetItemWidth(m_resizeItem) - m_resizeStartWidth);
    }
}

void KelmWxHeaderCtrl::onContextMenu(wxContextMenuEvent& /*event*/)
{
    // Right clicks are reported as header events; the menu event goes no further.
}

void KelmWxHeaderCtrl::onPaint(wxPaintEvent& /*event*/)
{
    BufferedPaintDC dc(m_paintBuffer, this);
    const wxSize client = GetClientSize();
    const bool dark = isDarkTheme();
    // Widths and the offset may add up past an int, and the drawing surface goes wrong far
    // beyond its own size: only items reaching into the client are drawn, cut to at most
    // MaxDrawnWidth either side of it (an item's middle that far out is off the screen either
    // way).
    constexpr long long MaxDrawnWidth = 1 << 20;
    long long left = m_horizontalOffset;
    // Stops at the first item starting past the client's right edge, since all later ones lie
    // further right.
    for (int i = 0; i < m_itemCount && left < client.x; ++i) {
        const long long right = left + m_items[static_cast<std::size_t>(i)].width;
        // Skips items wholly off to the left and those of width 0. With an offset of -200 and
        // three items of 80, the first two end at -120 and -40, and only the third is drawn, from
        // -40 to 40.
        if (right > 0 && right > left) {
            const long long x = std::max(left, -MaxDrawnWidth);
            const long long end = std::min<long long>(right, client.x + MaxDrawnWidth);
            drawItem(dc, i, wxRect(static_cast<int>(x), 0, static_cast<int>(end - x), client.y), dark);
        }
        left = right;
    }
    // The loop leaves the end of the last item in left. As nothing erases the background, the
    // strip from there to the right edge has to be filled here; the maximum with 0 covers items
    // scrolled wholly out of view.
    if (left < client.x) {
        const int x = static_cast<int>(std::max(left, 0LL));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(x, 0, client.x - x, client.y);
    }
}

void KelmWxHeaderCtrl::drawItem(wxDC& dc, int index, const wxRect& rect, bool dark)
{
    const KelmWxHeaderItem& item = m_items[static_cast<std::size_t>(index)];
    const bool hot = index == m_hotItem;
    const bool pressed = index == m_pressedItem;
    const bool disabled = !IsEnabled();
    const wxHeaderSortIconType arrow = item.sort == KelmWxHeaderSort::Ascending    ? wxHDR_SORT_ICON_UP
                                       : item.sort == KelmWxHeaderSort::Descending ? wxHDR_SORT_ICON_DOWN
                                                                                   : wxHDR_SORT_ICON_NONE;
    wxColour textColour;
    // The dark branch fills only the background and picks a text colour; its divider and chevron
    // follow further down. The native button of the light branch draws the sort arrow itself.
    if (dark) {
        const HeaderItemColours colours =
            headerItemColours(hot, pressed, HasFocus(), disabled);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(systemColour(colours.background)));
        dc.DrawRectangle(rect);
        textColour = systemColour(colours.text);
    } else {
        int flags = 0;
        if (hot)
            flags |= wxCONTROL_CURRENT;
        if (pressed)
            flags |= wxCONTROL_PRESSED;
        if (disabled)
            flags |= wxCONTROL_DISABLED;
        wxRendererNative::Get().DrawHeaderButton(this, dc, rect, flags, arrow);
        textColour = disabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : GetForegroundColour();
    }

    // A missing list or an index outside it, such as -1, leaves the title without an icon and
    // without an indent.
    wxRect textRect = rect;
    if (m_imageList != nullptr && m_imageList->GetImageCount() > 0 && item.image >= 0 &&
        item.image < m_imageList->GetImageCount()) {
        wxBitmap bitmap = m_imageList->GetBitmap(item.image);
        // A pressed item shows its icon at half opacity, 255 becoming 127. The work is done on a
        // converted copy, and an image without alpha gets a channel first so that there is
        // something to halve.
        if (pressed && bitmap.IsOk()) {
            wxImage image = bitmap.ConvertToImage();
            if (!image.HasAlpha())
                image.InitAlpha();
            const int pixels = image.GetWidth() * image.GetHeight();
            unsigned char* const alpha = image.GetAlpha();
            for (int p = 0; p < pixels; ++p)
                alpha[p] = static_cast<unsigned char>(alpha[p] / 2);
            bitmap = wxBitmap(image);
        }
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, rect.x, rect.y, true);
        int iconWidth = 0;
        int iconHeight = 0;
        m_imageList->GetSize(item.image, iconWidth, iconHeight);
        textRect.x += iconWidth + 2;
        textRect.width -= iconWidth + 2;
    }

    if (dark) {
        // Whole pixels as rectangles: the buffer's drawing smooths lines, and the divider and
        // the chevron are one pixel wide.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(systemColour(wxSYS_COLOUR_BTNSHADOW)));
        // GetRight is the last pixel column inside the item, so the divider does not spill into
        // its neighbour.
        dc.DrawRectangle(rect.GetRight(), rect.y, 1, rect.height);
        if (item.sort == KelmWxHeaderSort::Ascending || item.sort == KelmWxHeaderSort::Descending) {
            const HeaderChevron chevron = headerChevron(rect, item.sort);
            dc.SetBrush(wxBrush(systemColour(wxSYS_COLOUR_BTNTEXT)));
            // For the points (37, 4), (40, 1), (43, 4), half is 3 and rise is -1. The left leg
            // runs from (37, 4) up to (40, 1), the right one from (40, 1) down to (43, 4).
            const int half = chevron.apex.x - chevron.left.x;
            const int rise = chevron.apex.y < chevron.left.y ? -1 : 1;
            // Both legs, the right one ending in the base's right end.
            for (int k = 0; k <= half; ++k) {
                dc.DrawRectangle(chevron.left.x + k, chevron.left.y + rise * k, 1, 1);
                dc.DrawRectangle(chevron.apex.x + k, chevron.apex.y - rise * k, 1, 1);
            }
        }
    }

    // The title of a pressed item sits one pixel lower, which makes the press visible.
    textRect.y += pressed ? 2 : 1;
    // The toolkit's button draws its sort arrow at the item's right end, in one and a half
    // arrow widths (8 DIP): the title keeps clear of it, so a right-aligned one ends before it.
    if (!dark && arrow != wxHDR_SORT_ICON_NONE)
        textRect.width -= FromDIP(8) * 3 / 2;
    const bool centred = item.format == KelmWxHeaderItem::FormatCentre;
    const int inset = dpiScale(this, 4);
    if (!centred)
        textRect.Deflate(inset, 0);
    // Icon, arrow and insets may use up a narrow item; there is then no room left for a title.
    if (textRect.width <= 0 || item.text.empty())
        return;
    String line = item.text;
    // Line breaks become spaces, so the title is measured and drawn as a single line.
    line.Replace(L"\n", L" ");
    line.Replace(L"\r", L" ");
    dc.SetFont(item.attributes() != nullptr && item.attributes()->HasFont() ? item.attributes()->GetFont() : GetFont());
    dc.SetTextForeground(textColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Shortened with the font already set, and before measuring, so that the extent used for
    // alignment is that of the text really drawn.
    truncateWithEllipsis(line, textRect.width, dc);
    // Drawn as it is: no mnemonic processing.
    const wxSize extent = dc.GetTextExtent(line);
    const int x = headerTextX(textRect, extent.x, item.format);
    const int y = textRect.y + (textRect.height - extent.y) / 2;
    // Holds the text inside its own area and lifts the clipping at the end of the scope, before
    // the next item is drawn.
    wxDCClipper clip(dc, textRect);
    dc.DrawText(line, x, y);
}

} // namespace kelm::gui::wx
