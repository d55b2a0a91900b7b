/*
 * Feeds size, mouse and drag events into m_layout, which keeps the tabs, their positions and the
 * scroll state, then paints what the layout reports. Control also runs the other way: the
 * constructor gives the layout measuring functions and hooks for repainting, tooltips and
 * animation, and the destructor clears those hooks. The bar's own buttons answer through onClick
 * handlers that request a close or build a menu, whose entries call back into the layout.
 */
#include "gui/tabs/kelm_gui_wx_tabbar.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {

constexpr double IconBox = 16.0;
const wxColour ShadedTop(187, 187, 187);
const wxColour ShadedBottom(170, 170, 170);

Icon buttonIcon(const char* path)
{
    return pathIcon(path, 0, 0, IconBox, IconBox, systemColour(18));
}

// Both ends count as inside: a tab at x 10 with width 20 still spans an area whose left is 30. The
// clip in the painters cuts such a tab off.
bool spansArea(const TabEntry& tab, int left, int right)
{
    return tab.x + tab.width >= left && right >= tab.x;
}

// The bar's buttons that show, in the order they are drawn over the tabs.
template <class Draw>
void forEachShownButton(TabBarLayout& layout, Draw draw)
{
    if (layout.showsListButton())
        draw(layout.listButton());
    if (layout.showsCloseButton())
        draw(layout.closeButton());
    if (layout.showsGroupButton())
        draw(layout.groupButton());
    if (layout.showsScrollButtons()) {
        draw(layout.scrollLeftButton());
        draw(layout.scrollRightButton());
    }
}

} // namespace

void SelectGroup::operator()() const
{
    // A default-constructed SelectGroup has no bar and does nothing when called.
    if (bar != nullptr)
        bar->selectGroup(id);
}

TabBar::TabBar(wxWindow* parent, ClockSource& clock)
    : Panel(parent, 0)
    , m_layout(TabMeasure{[this](const String& text) { return textWidth(text); },
                          [this](const TabEntry& entry) { return entry.item.icon.pixelSize(this).x; },
                          windowDpi(this)},
               clock)
{
    m_layout.scrollLeftButton().item = TabBarItem(buttonIcon(ScrollLeftPath));
    m_layout.scrollRightButton().item = TabBarItem(buttonIcon(ScrollRightPath));
    m_layout.listButton().item = TabBarItem(buttonIcon(ListPath));
    m_layout.closeButton().item = TabBarItem(buttonIcon(ClosePath));
    // Sets just the icon, so the rest of the group button's item stays as the layout made it; the
    // other buttons get a whole new item.
    m_layout.groupButton().item.icon = buttonIcon(ListPath);
    updateMinHeight();
    m_layout.setButtonWidths();
    m_layout.listButton().onClick = [this] { showWindowList(); };
    m_layout.closeButton().onClick = [this] { m_layout.requestClose(); };
    m_layout.groupButton().onClick = [this] { showGroupMenu(); };
    m_layout.refresh = [this] { Refresh(false); };
    m_layout.showTooltip = [this](const String& text) {
        if (text.empty())
            UnsetToolTip();
        else
            SetToolTip(text);
    };
    m_layout.subscribeAnimation = [this](bool on) { subscribe(on); };
    // Runs after the hooks are in place, so a repaint or tooltip change it asks for reaches the
    // window.
    m_layout.setCurrentGroup(m_layout.ungrouped());

    Bind(wxEVT_SIZE, &TabBar::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &TabBar::onMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &TabBar::onMouseDown, this);
    // wxWidgets reports the second press of a quick pair as a double click, so without this
    // binding that press would be lost.
    Bind(wxEVT_LEFT_DCLICK, &TabBar::onMouseDown, this);
    Bind(wxEVT_MOTION, &TabBar::onMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &TabBar::onMouseLeave, this);
}

TabBar::~TabBar()
{
    // The hooks capture this, and m_layout is the first member declared after the bases, so it is
    // destroyed last. By then m_timer and m_animationHandle are gone, and a late call through a
    // hook would touch dead members.
    m_layout.subscribeAnimation = nullptr;
    m_layout.refresh = nullptr;
    m_layout.showTooltip = nullptr;
    m_animationHandle.disconnect();
}

int TabBar::textWidth(const String& text) const
{
    if (text.empty())
        return 0;
    // wxClientDC wants a non-const window, which this const method can't give; a screen DC with
    // the bar's font does the measuring instead.
    wxScreenDC dc;
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x;
}

void TabBar::updateMinHeight()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // The -1 leaves the width free; just the height is constrained, from one line of text in the
    // bar's font.
    SetMinSize(wxSize(-1, m_layout.minimumHeight(dc.GetTextExtent(L"Ag").y)));
}

void TabBar::setStyle(int style)
{
    // The layout gets the style first, so the minimum height and the tab widths are worked out
    // with it in place.
    m_layout.setStyle(style);
    updateMinHeight();
    m_layout.measureTabs();
    Refresh(false);
}

void TabBar::subscribe(bool on)
{
    if (on) {
        m_timer = AnimTimer::shared();
        m_animationHandle = m_timer->tick.connect(this, &TabBar::animationTick);
    } else {
        // Drops the connection but keeps m_timer, so the bar goes on holding its reference to the
        // shared timer.
        m_animationHandle.disconnect();
        m_animationHandle = SignalConnection();
    }
}

void TabBar::onSize(wxSizeEvent& event)
{
    // Lets handlers further along the chain see the size event too.
    event.Skip();
    const wxSize size = GetClientSize();
    m_layout.setClientSize(size.x, size.y);
}

void TabBar::onMouseDown(wxMouseEvent& event)
{
    const int button = event.RightDown() ? 3 : 1;
    // The drag tracker takes over only when the layout returns true for the press. It is given
    // screen coordinates, which dragEnded() turns back into client ones.
    if (m_layout.mouseDown(event.GetPosition(), button))
        DragEventHandler::instance().startDrag(this, button, ClientToScreen(event.GetPosition()), nullptr);
}

void TabBar::onMouseMove(wxMouseEvent& event)
{
    m_layout.updateHover(m_layout.hitTest(event.GetPosition()));
}

void TabBar::onMouseLeave(wxMouseEvent& /*event*/)
{
    m_layout.mouseLeave();
}

void TabBar::beginDrag(const DragInfo& /*info*/)
{
    m_layout.dragStarted();
}

void TabBar::dragMoved(const DragInfo& info)
{
    // Both x values go through unconverted; what matters is that they share one coordinate system,
    // so their difference is the distance moved.
    m_layout.dragMoved(info.point.x, info.start.x);
}

bool TabBar::dropAt(bool /*cancelled*/, const DragInfo& /*info*/)
{
    return m_layout.dropped();
}

void TabBar::dragEnded(bool /*failed*/, const DragInfo& info)
{
    m_layout.dragFinished(ScreenToClient(info.point));
}

bool TabBar::startsAtOnce(const DragInfo& /*info*/)
{
    return false;
}

void TabBar::popup(MenuPopup& menu, const wxPoint& at)
{
    // The menu is a local of the calling method and is gone once that returns, so a menuShower
    // must not keep the reference.
    if (menuShower)
        menuShower(menu, at);
    else
        PopupMenu(&menu, at);
}

void TabBar::showWindowList()
{
    if (!m_layout.showsListButton())
        return;
    MenuPopup menu;
    if (m_layout.showsGroupButton())
        menu.setTitle(m_layout.currentGroup().name);
    // The current group's tabs come first at the top level. If that group is also in groups(), its
    // tabs appear again in its submenu below.
    for (TabEntry* tab : m_layout.currentGroup().tabs) {
        const Icon icon(menuIconBitmap(tab->item.icon.bitmapForWindow(this), tab == m_layout.current()));
        // The handler captures the client reference and not the TabEntry pointer, so it doesn't
        // depend on the entry itself.
        const TabClientRef client = tab->item.client;
        menu.append(tab->item.title, icon, [this, client] { m_layout.selectTab(client); });
    }
    if (!m_layout.groups().empty()) {
        menu.appendSeparator();
        for (int g = 0; g < m_layout.groupCount(); ++g) {
            TabGroup* group = m_layout.groupAt(g);
            MenuPopup* sub = menu.appendSubMenu(group->name, Icon());
            for (TabEntry* tab : group->tabs) {
                const TabClientRef client = tab->item.client;
                sub->append(tab->item.title, tab->item.icon, [this, client] { m_layout.selectTab(client); });
            }
        }
    }
    popup(menu, wxPoint(m_layout.listButton().x, GetClientSize().y));
}

void TabBar::showGroupMenu()
{
    MenuPopup menu;
    bool added = false;
    if (m_layout.allowsNewGroup()) {
        // The new-group entry has an id of its own and is chosen through SelectGroup like an
        // existing group.
        menu.append(m_layout.newGroupEntry().name, SelectGroup{this, m_layout.newGroupEntry().id});
        added = true;
    }
    if (m_layout.allowsManageGroups()) {
        menu.append(translate(L"Manage..."), [this] { m_layout.manageGroupsRequested.emit(); });
        added = true;
    }
    if (added)
        menu.appendSeparator();
    for (int g = 0; g < m_layout.groupCount(); ++g) {
        TabGroup* group = m_layout.groupAt(g);
        // Checkable before it is appended: GTK makes the native item's kind then.
        auto item = std::make_unique<MenuItem>(&menu, wxID_ANY, group->name, String());
        item->SetCheckable(true);
        item->handler = SelectGroup{this, group->id};
        // release() has handed the item over, so from here only the returned pointer is used, and
        // the tick is set once the item is in the menu.
        if (MenuItem* added = menu.appendItem(item.release()))
            added->Check(group == &m_layout.currentGroup());
    }
    popup(menu, wxPoint(m_layout.groupButton().x, GetClientSize().y));
}

TabPaint TabBar::paintOf(const TabEntry& entry, const wxRect& bounds, bool current) const
{
    TabPaint paint;
    paint.entry = &entry;
    paint.rect = m_layout.entryRect(entry);
    paint.bounds = bounds;
    // Only an entry that belongs to a group gets its label from tabLabel(); others show their
    // plain title.
    paint.label = entry.group != nullptr ? m_layout.tabLabel(entry) : entry.item.title;
    paint.icon = entry.item.icon.bitmapForWindow(this);
    paint.current = current;
    return paint;
}

void TabBar::draw(wxDC& dc)
{
    if (m_layout.style() == 1)
        drawFlat(dc);
    else
        drawShaded(dc);
}

// Order decides what covers what: background, shadows of the other tabs, those tabs, the current
// tab's shadow, the current tab, the buttons, and last the lines along the bottom.
void TabBar::drawShaded(wxDC& dc)
{
    const wxSize client = GetClientSize();
    // Kept between paints because the painter caches its shadow strips.
    if (!m_shaded)
        m_shaded = std::make_unique<ShadedTabPainter>(this, false);
    ShadedTabPainter& painter = *m_shaded;
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(GetFont());
    dc.GradientFillLinear(wxRect(client), ShadedBottom, ShadedTop, wxUP);
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int left = m_layout.tabAreaLeft();
    const int right = m_layout.tabAreaRight();
    // tabAreaRight() is treated as the last column inside, hence the + 1: left 20 and right 119
    // give a width of 100.
    const wxRect area(left, 0, right - left + 1, client.y);
    const TabEntry* current = m_layout.current();
    const auto& tabs = m_layout.currentGroup().tabs;
    {
        // Shadows reach past their tab, so they are drawn without a spansArea() test and cut by
        // this clip. The braces end it before painter.draw() sets its own.
        const wxDCClipper clip(dc, area);
        for (const TabEntry* tab : tabs)
            if (tab != current)
                painter.drawShadow(dc, m_layout.entryRect(*tab), client.y);
    }
    for (const TabEntry* tab : tabs)
        if (tab != current && spansArea(*tab, left, right))
            painter.draw(dc, paintOf(*tab, area, false));
    if (current != nullptr) {
        const wxDCClipper clip(dc, area);
        painter.drawShadow(dc, m_layout.entryRect(*current), client.y);
        if (spansArea(*current, left, right))
            painter.draw(dc, paintOf(*current, area, true));
    }
    if (m_layout.showsScrollButtons()) {
        const int first = m_layout.currentGroup().firstVisible;
        // Must be set before the buttons are drawn below. With maxFirstVisible() at 3, the left
        // arrow is hidden at position 0 and the right one at 3.
        m_layout.scrollLeftButton().showIcon = first > 0;
        m_layout.scrollRightButton().showIcon = first < m_layout.maxFirstVisible();
    }
    const wxRect whole(client);
    forEachShownButton(m_layout, [&](const TabEntry& button) { painter.draw(dc, paintOf(button, whole, button.pressed)); });
    dc.SetPen(wxPen(painter.border()));
    dc.DrawLine(0, client.y - 1, client.x, client.y - 1);
    dc.SetPen(wxPen(ShadedBottom));
    const int y = client.y - 2;
    if (current == nullptr) {
        dc.DrawLine(0, y, client.x, y);
    } else {
        // Leaves a gap in the line under the current tab. With left 20 and a tab from 50 to 130,
        // the line runs up to 50 and resumes at 130. For a tab scrolled off to the left both ends
        // clamp to 20, so the line has no gap.
        dc.DrawLine(0, y, std::max(left, current->x), y);
        dc.DrawLine(std::min(std::max(left, current->right()), right), y, client.x, y);
    }
}

void TabBar::drawFlat(wxDC& dc)
{
    const wxSize client = GetClientSize();
    // Built anew for each paint, so it picks up the background and system colours as they are now.
    const FlatTabPainter painter(this, backgroundColour(), false);
    dc.SetBackground(wxBrush(backgroundColour()));
    dc.Clear();
    dc.SetTextForeground(GetForegroundColour());
    dc.SetFont(GetFont());
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int left = m_layout.tabAreaLeft();
    const int right = m_layout.tabAreaRight();
    const wxRect area(left, 0, right - left + 1, client.y);
    const TabEntry* current = m_layout.current();
    for (const TabEntry* tab : m_layout.currentGroup().tabs)
        if (tab != current && tab->width > 0 && spansArea(*tab, left, right))
            painter.draw(dc, paintOf(*tab, area, false));
    if (current != nullptr && current->width > 0 && spansArea(*current, left, right))
        painter.draw(dc, paintOf(*current, area, true));
    if (m_layout.showsScrollButtons()) {
        // showIcon lives in the layout's buttons, where drawShaded() may have left it false; here
        // both arrows show at either end of the scroll range.
        m_layout.scrollLeftButton().showIcon = true;
        m_layout.scrollRightButton().showIcon = true;
    }
    const wxRect whole(client);
    forEachShownButton(m_layout, [&](const TabEntry& button) { painter.draw(dc, paintOf(button, whole, button.pressed)); });
    dc.SetPen(wxPen(systemColour(13)));
    dc.DrawLine(0, client.y - 1, client.x, client.y - 1);
}

void TabBar::onPaint(wxPaintEvent& /*event*/)
{
    wxBufferedPaintDC dc(this, m_buffer);
    draw(dc);
}

void TabBar::onEraseBackground(wxEraseEvent& event)
{
    // The first erase draws the bar straight into the event's DC and then switches the background
    // style, so later erases return here and onPaint() does all the drawing.
    if (GetBackgroundStyle() == wxBG_STYLE_PAINT)
        return;
    if (wxDC* dc = event.GetDC()) {
        dc->SetBackground(wxBrush(backgroundColour()));
        dc->Clear();
        draw(*dc);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

} // namespace kelm::gui::wx
