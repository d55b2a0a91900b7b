#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"

#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_enumnames.h"

#include <wx/dcclient.h>

#include <algorithm>

namespace kelm::gui::wx {

ItemStripMetrics itemStripMetrics(int averageCharWidth, int charHeight, int widestLabel, int count)
{
    ItemStripMetrics m;
    m.verticalPadding = 2 * averageCharWidth / 3;
    m.charHeight = charHeight;
    m.stripHeight = charHeight + 2 * (m.border + m.verticalPadding);
    m.itemWidth = widestLabel + charHeight + m.border + 2;
    m.width = count * m.itemWidth + m.border;
    return m;
}

int itemStripIndexAt(int x, int itemWidth, int count)
{
    if (itemWidth <= 0 || x < 0)
        return -1;
    const int index = x / itemWidth;
    return index < count ? index : -1;
}

std::vector<int> itemStripWalk(int from, int to, int count)
{
    std::vector<int> walk;
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
        if (i < 0 || i >= count)
            break;
        walk.push_back(i);
        if (i == to)
            break;
    }
    return walk;
}

ItemSelectorStrip::ItemSelectorStrip(wxWindow* parent) : Panel(parent, wxWANTS_CHARS)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_KEY_DOWN, &ItemSelectorStrip::onKeyDown, this);
    Bind(wxEVT_MOTION, &ItemSelectorStrip::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ItemSelectorStrip::onMotion, this);
    Bind(wxEVT_LEFT_DOWN, &ItemSelectorStrip::onLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &ItemSelectorStrip::onLeftDoubleClick, this);
    Bind(wxEVT_LEFT_UP, &ItemSelectorStrip::onLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    const auto refreshAndPass = [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    };
    Bind(wxEVT_SET_FOCUS, refreshAndPass);
    Bind(wxEVT_KILL_FOCUS, refreshAndPass);
}

void ItemSelectorStrip::addItem(Item item)
{
    item.index = count();
    m_items.push_back(std::move(item));
    updateLayout();
}

ItemSelectorStrip::Item* ItemSelectorStrip::item(int index)
{
    return isValidIndex(index) ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

const ItemSelectorStrip::Item* ItemSelectorStrip::item(int index) const
{
    return isValidIndex(index) ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

void ItemSelectorStrip::updateLayout()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int widest = 0;
    for (const Item& it : m_items)
        widest = std::max(widest, dc.GetTextExtent(it.label).GetWidth());
    m_metrics = itemStripMetrics(dc.GetCharWidth(), dc.GetCharHeight(), widest, count());
    const wxSize size(m_metrics.width, m_metrics.stripHeight);
    SetMinSize(size);
    SetSize(size);
    SetMaxSize(wxSize(-1, m_metrics.stripHeight));
}

ItemSelectorStrip::Item* ItemSelectorStrip::itemAt(const wxPoint& at)
{
    return item(itemStripIndexAt(at.x, m_metrics.itemWidth, count()));
}

bool ItemSelectorStrip::clickAt(const wxPoint& at)
{
    const Item* const hit = itemAt(at);
    if (hit == nullptr)
        return false;
    m_focusIndex = hit->index;
    return toggle(hit->index);
}

void ItemSelectorStrip::changed()
{
    Refresh();
    onSelectionChanged();
}

bool ItemSelectorStrip::toggle(int index)
{
    Item* const it = item(index);
    if (it == nullptr)
        return false;
    if (m_exclusive) {
        setSelected(index, true);
        return true;
    }
    it->selected = !it->selected;
    const bool now = it->selected;
    changed();
    return now;
}

bool ItemSelectorStrip::setSelected(int index, bool on)
{
    Item* const it = item(index);
    if (it == nullptr)
        return false;
    if (it->selected == on)
        return true;
    if (m_exclusive) {
        if (!on)
            return true;
        for (Item& other : m_items)
            other.selected = false;
    }
    it->selected = on;
    changed();
    return true;
}

void ItemSelectorStrip::selectOnly(int index)
{
    bool any = false;
    for (Item& it : m_items) {
        const bool on = it.index == index;
        any |= it.selected != on;
        it.selected = on;
    }
    if (any)
        changed();
}

void ItemSelectorStrip::clearSelection()
{
    selectOnly(-1);
}

void ItemSelectorStrip::setSelectedValues(const std::vector<Variant>& values)
{
    bool any = false;
    for (Item& it : m_items) {
        const bool on = std::find(values.begin(), values.end(), it.value) != values.end();
        any |= it.selected != on;
        it.selected = on;
    }
    if (any)
        changed();
}

void ItemSelectorStrip::selectValue(const Variant& value)
{
    for (int i = 0; i < count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].value == value)
            setSelected(i, true);
}

std::vector<ItemSelectorStrip::Item*> ItemSelectorStrip::selectedItems()
{
    std::vector<Item*> result;
    for (Item& it : m_items)
        if (it.selected)
            result.push_back(&it);
    return result;
}

void ItemSelectorStrip::onSelectionChanged()
{
    selectionChanged.emit();
}

bool ItemSelectorStrip::moveFocus(int delta)
{
    if (m_focusIndex == -1) {
        m_focusIndex = 0;
    } else {
        const int next = m_focusIndex + delta;
        if (!isValidIndex(next))
            return false;
        m_focusIndex = next;
    }
    Refresh();
    return true;
}

void ItemSelectorStrip::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    m_dragValue = clickAt(event.GetPosition());
    m_dragging = true;
    if (!HasCapture())
        CaptureMouse();
}

void ItemSelectorStrip::onLeftDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    clickAt(event.GetPosition());
}

void ItemSelectorStrip::onLeftUp(wxMouseEvent& event)
{
    event.Skip();
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
}

void ItemSelectorStrip::onMotion(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_LEAVE_WINDOW && !m_dragging) {
        m_hoverIndex = -1;
        Refresh();
        return;
    }
    int index = itemStripIndexAt(event.GetX(), m_metrics.itemWidth, count());
    if (index == m_hoverIndex)
        return;
    if (!m_dragging) {
        m_hoverIndex = index;
    } else {
        if (index == -1)
            index = event.GetX() < 0 ? 0 : count() - 1;
        if (m_exclusive) {
            m_hoverIndex = index;
            toggle(index);
        } else {
            for (const int i : itemStripWalk(m_hoverIndex, index, count()))
                setSelected(i, m_dragValue);
            m_hoverIndex = index;
        }
    }
    if (const Item* const it = item(index))
        SetToolTip(it->tooltip);
    else
        UnsetToolTip();
    Refresh();
}

void ItemSelectorStrip::navigate(bool forward)
{
    // From this window among its siblings, as Tab would.
    Navigate((forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward) |
             wxNavigationKeyEvent::FromTab);
}

void ItemSelectorStrip::onKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        navigate(!event.ShiftDown());
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        if (m_focusIndex == -1) {
            m_focusIndex = 0;
            Refresh();
        }
        toggle(m_focusIndex);
        return;
    case WXK_LEFT:
        if (!moveFocus(-1))
            navigate(false);
        return;
    case WXK_RIGHT:
        if (!moveFocus(1))
            navigate(true);
        return;
    default:
        event.Skip();
    }
}

void ItemSelectorStrip::paint(wxPaintEvent&)
{
    BufferedPaintDC dc(m_paintBuffer, this);
    const wxColour background = backgroundColour();
    wxColour text = GetForegroundColour();
    wxColour highlight = systemColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour itemLine = systemColour(wxSYS_COLOUR_BTNSHADOW);
    wxColour hoverFill = systemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    wxColour hoverSelectedFill = BlendColour(highlight, hoverFill, 0.5);
    const bool focused = HasFocus();
    wxColour frame = focused ? highlight : itemLine;
    if (!IsEnabled()) {
        text = systemColour(wxSYS_COLOUR_GRAYTEXT);
        highlight = BlendColour(highlight, background, 0.5);
        hoverFill = background;
        hoverSelectedFill = highlight;
        frame = BlendColour(frame, background, 0.5);
    }

    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetTextForeground(text);
    dc.SetFont(GetFont());
    dc.SetPen(wxPen(itemLine, 1, wxPENSTYLE_SOLID));
    wxRect focusRect;
    int x = 0;
    for (const Item& it : m_items) {
        const bool hovered = it.index == m_hoverIndex;
        const wxColour fill = hovered ? (it.selected ? hoverSelectedFill : hoverFill)
                                      : (it.selected ? highlight : background);
        dc.SetBrush(wxBrush(fill));
        dc.DrawRectangle(x, 0, m_metrics.itemWidth + 1, client.y);
        const wxSize extent = dc.GetTextExtent(it.label);
        dc.DrawText(it.label, x + (m_metrics.itemWidth - extent.x) / 2, (client.y - extent.y) / 2);
        if (focused && it.index == m_focusIndex)
            focusRect = wxRect(x, 0, m_metrics.itemWidth, client.y);
        x += m_metrics.itemWidth;
    }
    dc.SetPen(wxPen(frame));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (focusRect.width > 0 && focusRect.height > 0) {
        dc.SetPen(wxPen(text));
        dc.DrawRectangle(focusRect);
    }
}

template class EnumToggleButtonStrip<TagFilterMode>;

} // namespace kelm::gui::wx
