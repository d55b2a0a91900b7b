#include "gui/popups/kelm_gui_wx_scrolledmenu.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_scrolledmenulogic.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr int SystemColourMenu = 4;
constexpr int SystemColourMenuText = 7;
constexpr int SystemColourBtnFace = 15;
constexpr int SystemColourBtnShadow = 16;
constexpr int SystemColourBtnText = 18;
constexpr int SystemColourBtnHighlight = 20;
constexpr int SystemColour3dDkShadow = 21;

constexpr double RuleBlend = 0.25;
constexpr int FrameBorder = 1;

int systemBarWidth(const wxWindow* window)
{
    return std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window));
}

// The highlight's colours: light blues, or one dark grey in the dark theme, alphas alike.
wxColour highlightColour(bool dark, unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
{
    return dark ? wxColour(51, 51, 52, alpha) : wxColour(red, green, blue, alpha);
}

std::optional<ScrolledMenuKey> menuKey(int code)
{
    switch (code) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return ScrolledMenuKey::Home;
    case WXK_END:
    case WXK_NUMPAD_END:
        return ScrolledMenuKey::End;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return ScrolledMenuKey::Up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return ScrolledMenuKey::Down;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return ScrolledMenuKey::PageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return ScrolledMenuKey::PageDown;
    default:
        return std::nullopt;
    }
}

} // namespace

ScrolledMenuPanel::ScrolledMenuPanel(ScrolledMenu* menu)
    : ScrolledWindow(menu, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_NONE | wxWANTS_CHARS,
                     L"panel"),
      m_menu(menu),
      m_itemHeight(std::max(1, dpiScale(this, ItemHeight)))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ScrolledMenuPanel::onPaint, this);
    Bind(wxEVT_SIZE, &ScrolledMenuPanel::onPanelSize, this);
    SetScrollRate(0, m_itemHeight);
    SetBackgroundColour(systemColour(SystemColourBtnFace));
    SetForegroundColour(systemColour(SystemColourBtnText));
}

void ScrolledMenuPanel::addItem(ScrolledMenuItem item)
{
    m_items.push_back(std::move(item));
    updateVirtualSize();
}

void ScrolledMenuPanel::activate(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_items[index].action)
        return;
    // The action may destroy the menu, and this panel with it.
    const std::function<void()> action = m_items[index].action;
    GuardedPtr<ScrolledMenu> menu(m_menu);
    action();
    if (ScrolledMenu* const alive = menu.get())
        alive->closeFrame();
}

int ScrolledMenuPanel::preferredWidth() const
{
    int text = 0;
    for (const ScrolledMenuItem& item : m_items)
        text = std::max(text, GetTextExtent(item.text).x);
    return scrolledMenuWidth(dpiScale(this, MinimumWidth), text, systemBarWidth(this),
                             dpiScale(this, WidthPadding));
}

void ScrolledMenuPanel::updateVirtualSize()
{
    const long long height = static_cast<long long>(m_items.size()) * m_itemHeight;
    SetVirtualSize(std::max(0, GetClientSize().x - systemBarWidth(this)),
                   static_cast<int>(std::min<long long>(height, std::numeric_limits<int>::max())));
}

int ScrolledMenuPanel::hitTest(const wxPoint& point) const
{
    return scrolledMenuHitRow(point.y, viewOriginPixels().y, m_itemHeight, static_cast<int>(m_items.size()));
}

void ScrolledMenuPanel::setHover(int row)
{
    const bool changed = row != m_hoverItem;
    m_hoverItem = row;
    if (row >= 0)
        m_currentItem = row;
    if (changed && row != m_highlightedItem) {
        m_highlightedItem = row;
        Refresh();
    }
}

bool ScrolledMenuPanel::handleMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) {
        const int row = hitTest(event.GetPosition());
        setHover(row);
        if (row != m_pressedItem)
            m_pressedItem = -1;
        return true;
    }
    if (type == wxEVT_LEAVE_WINDOW) {
        setHover(-1);
        return true;
    }
    if (type == wxEVT_LEFT_DOWN) {
        m_pressedItem = hitTest(event.GetPosition());
        setHover(m_pressedItem);
        return true;
    }
    if (type == wxEVT_LEFT_UP) {
        const int pressed = std::exchange(m_pressedItem, -1);
        if (pressed >= 0)
            activate(pressed);   // may destroy this panel
        return true;
    }
    event.Skip();
    return false;
}

int ScrolledMenuPanel::page() const
{
    return scrolledMenuPage(GetClientSize().y, m_itemHeight);
}

bool ScrolledMenuPanel::handleKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        if (m_highlightedItem >= 0)
            activate(m_highlightedItem);   // may destroy this panel
        return true;
    }
    const std::optional<ScrolledMenuKey> key = menuKey(code);
    if (!key) {
        event.Skip();
        return false;
    }
    moveTo(scrolledMenuMove(*key, m_currentItem, static_cast<int>(m_items.size()), page()));
    return true;
}

void ScrolledMenuPanel::moveTo(int row)
{
    m_currentItem = row;
    if (row != m_highlightedItem) {
        m_highlightedItem = row;
        Refresh();
    }
    if (row >= 0)
        scrollIntoView(row);
}

void ScrolledMenuPanel::scrollIntoView(int row)
{
    const int first = GetViewStart().y;
    const int next = scrolledMenuFirstRowShowing(row, first, page());
    if (next != first)
        Scroll(-1, next);
}

void ScrolledMenuPanel::prepareHighlight(int width)
{
    const int height = m_itemHeight - 3;
    const bool dark = isDarkTheme();
    if (width <= 0 || height <= 0)
        return;
    if (!m_highlight.IsOk() || m_highlight.GetWidth() < width || m_highlight.GetHeight() < height)
        m_highlight.Create(width, height, 24);
    m_highlightDark = dark;

    const wxColour menu = systemColour(SystemColourMenu);
    const wxColour rule = blendColour(menu, systemColour(SystemColourBtnShadow), RuleBlend);
    const int gutter = dpiScale(this, GutterWidth);
    wxMemoryDC dc(m_highlight);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(menu));
    dc.DrawRectangle(0, 0, m_highlight.GetWidth(), m_highlight.GetHeight());
    // The bitmap starts at x 2: the gutter's lines lie two and one pixels further left.
    dc.SetPen(wxPen(rule));
    dc.DrawLine(gutter - 2, 0, gutter - 2, height);
    dc.SetPen(wxPen(systemColour(SystemColourBtnHighlight)));
    dc.DrawLine(gutter - 1, 0, gutter - 1, height);

    const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // The half-pixel coordinates below already put one-pixel lines on pixel centres: a further
    // offset for odd pen widths would smear each over two rows.
    gc->DisableOffset();
    const double w = width;
    const double h = m_itemHeight;
    gc->SetPen(wxNullGraphicsPen);
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 2, 0, h - 5, highlightColour(dark, 229, 239, 249, 210),
                                               highlightColour(dark, 199, 222, 249, 210)));
    gc->DrawRectangle(2, 2, w - 4, h - 7);

    gc->SetBrush(wxNullGraphicsBrush);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo().Width(1).LinearGradient(
        0, 1.5, 0, h - 4.5, highlightColour(dark, 234, 241, 249, 210), highlightColour(dark, 229, 239, 249, 210))));
    gc->DrawRoundedRectangle(1.5, 1.5, w - 3, h - 6, 1);
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(highlightColour(dark, 118, 163, 219, 230)).Width(1)));
    gc->DrawRoundedRectangle(0.5, 0.5, w - 1, h - 4, 2);
}

void ScrolledMenuPanel::paint(wxDC& dc)
{
    const wxColour menu = systemColour(SystemColourMenu);
    const wxColour rule = blendColour(menu, systemColour(SystemColourBtnShadow), RuleBlend);
    const wxColour highlightLine = systemColour(SystemColourBtnHighlight);
    const wxBrush background(menu);
    dc.SetTextForeground(systemColour(SystemColourMenuText));
    dc.SetFont(GetFont());
    const int gutter = dpiScale(this, GutterWidth);
    const int clientWidth = GetClientSize().x;
    const int count = static_cast<int>(m_items.size());
    const int virtualHeight = std::max(GetVirtualSize().y, GetClientSize().y);

    const auto gutterEdge = [&](int top, int height) {
        dc.SetPen(wxPen(rule));
        dc.DrawLine(gutter, top, gutter, top + height);
        dc.SetPen(wxPen(highlightLine));
        dc.DrawLine(gutter + 1, top, gutter + 1, top + height);
    };

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(background);
    gutterEdge(0, virtualHeight);

    const bool highlighted = m_highlightedItem >= 0 && m_highlightedItem < count;
    if (highlighted)
        prepareHighlight(clientWidth - 4);

    // Only the rows in view are drawn: a menu may hold thousands.
    const int top = viewOriginPixels().y;
    const int firstRow = std::max(0, top / m_itemHeight);
    const int lastRow = std::min(count - 1, (top + GetClientSize().y) / m_itemHeight);
    const int textHeight = dc.GetTextExtent(L"A").y;
    for (int index = firstRow; index <= lastRow; ++index) {
        const int y = index * m_itemHeight;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(background);
        dc.DrawRectangle(0, y, clientWidth + 2, m_itemHeight);
        gutterEdge(y, m_itemHeight);
        if (index == m_highlightedItem && m_highlight.IsOk())
            dc.DrawBitmap(m_highlight.GetSubBitmap(wxRect(0, 0, std::min(m_highlight.GetWidth(), clientWidth - 4),
                                                          std::min(m_highlight.GetHeight(), m_itemHeight - 3))),
                          2, y + 1);
        const ScrolledMenuItem& item = m_items[index];
        if (item.bitmap.IsOk())
            dc.DrawBitmap(item.bitmap, (gutter - item.bitmap.GetWidth()) / 2 + 1,
                          y + (m_itemHeight - item.bitmap.GetHeight()) / 2, true);
        dc.DrawText(item.text, gutter + TextGap, y + (m_itemHeight - textHeight) / 2);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(background);
    dc.DrawRectangle(0, count * m_itemHeight, clientWidth + 2, m_itemHeight);
    gutterEdge(0, virtualHeight);
}

void ScrolledMenuPanel::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    paint(dc);
}

void ScrolledMenuPanel::onPanelSize(wxSizeEvent& event)
{
    updateVirtualSize();
    event.Skip();
}

ScrolledMenu::ScrolledMenu(wxWindow* parent) : TransientFrame(parent, Style), m_panel(new ScrolledMenuPanel(this))
{
    SetBackgroundColour(systemColour(SystemColour3dDkShadow));
    SetForegroundColour(systemColour(SystemColourBtnText));
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, FrameBorder);
    SetSizer(sizer);
}

void ScrolledMenu::addItem(const String& text, const wxBitmap& bitmap, std::function<void()> action)
{
    m_panel->addItem({text, bitmap, std::move(action)});
}

void ScrolledMenu::popup(const wxRect& anchor, int maxRows)
{
    const int rows = std::clamp(maxRows, 0, static_cast<int>(m_panel->items().size()));
    const int height = m_panel->itemHeight() * rows + 2 * FrameBorder;
    SetMinSize(wxSize(m_panel->preferredWidth(), height));
    popupAt(height, anchor);
}

int ScrolledMenu::onHookMouse(wxMouseEvent& event)
{
    if (event.GetEventObject() != m_panel)
        return -1;
    return m_panel->handleMouse(event) ? 1 : -1;
}

int ScrolledMenu::onHookKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_TAB) {
        closeFrame();
        return -1;
    }
    m_panel->handleKeyDown(event);
    return 1;
}

int ScrolledMenu::onHookKeyUp(wxKeyEvent&)
{
    return 1;
}

} // namespace kelm::gui::wx
