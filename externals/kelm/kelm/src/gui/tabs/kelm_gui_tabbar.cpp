/*
 * Keeps a row of tabs in order, works out where each one belongs and moves it there over time.
 * m_allTabs owns the entries while the groups hold bare pointers to them, so code that adds,
 * removes or swaps tabs changes the group and then calls renumberTabs. layoutTabs sets a target
 * position and width for the tabs of the current group, and animationTick eases the visible values
 * towards them. Input goes through hitTest: mouseDown selects, scrolls or presses, and the drag
 * methods reorder tabs and run button clicks. Button positions depend on setButtonWidths having
 * run before setClientSize or another call that reaches measureTabs.
 */
#include "gui/tabs/kelm_gui_tabbar.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::gui::wx {

namespace {

// Float steps of a 200 ms transition may stop a hair short of 1.
constexpr float ProgressSnap = 1e-5F;

// Adds one tick's share to a transition and never goes past 1. Callers compare progress with 1 to
// tell whether a transition is over, hence the snap.
float advance(float progress, float step)
{
    const float next = std::min(1.0F, progress + step);
    return next > 1.0F - ProgressSnap ? 1.0F : next;
}

// Sine ease-out from start to target.
std::int32_t eased(std::int32_t start, std::int32_t target, float progress)
{
    if (progress >= 1.0F)
        return target;
    // The share of the way still to go. From 0 to 100 at progress 0.5 the sine is about 0.707, so
    // 0.293 remains and the result is 70: fast at first, slow at the end.
    const double remaining = 1.0 - std::sin(progress * std::numbers::pi / 2.0);
    return static_cast<std::int32_t>(target + remaining * (start - target));
}

bool hasSlots(const BasicSignal& signal)
{
    return signal.entryCount() > 0;
}

} // namespace

TabBarLayout::TabBarLayout(TabMeasure measure, ClockSource& clock)
    : m_measure(std::move(measure))
    , m_stopwatch(clock)
    , m_ungrouped(translate(L"Ungrouped"), Uuid(UngroupedId))
    , m_newGroupEntry(translate(L"New Group..."), Uuid(Uuid::Create))
{
    m_groupButton.item.title = translate(L"Group");
    m_groupButton.item.iconOnRight = 1;
    m_groupButton.alternateColours = true;
    m_groupButton.width = dip(GroupButtonWidth);
    m_groupButton.x = m_leftMargin;
    // Safe before a size or any hook is set: with no tabs, setCurrentTab returns early and
    // layoutTabs stops before it measures or repaints.
    setCurrentGroup(m_ungrouped);
    m_maxTabWidth = dip(DefaultMaxTabWidth);
    m_minTabWidth = dip(DefaultMinTabWidth);
}

TabBarLayout::~TabBarLayout() = default;

const TabBarItem& TabBarLayout::emptyItem()
{
    static const TabBarItem item;
    return item;
}

// Scales from 96 DPI and cuts off the fraction, so 10 gives 15 at 144 DPI. The product is formed
// in 64 bits so that it can't overflow an int.
int TabBarLayout::dip(int value) const
{
    return static_cast<int>(static_cast<long long>(value) * m_measure.dpi / 96);
}

void TabBarLayout::doRefresh() const
{
    if (refresh)
        refresh();
}

// --- Tabs ---

TabClientRef TabBarLayout::refOf(const TabEntry& entry) const
{
    if (entry.window != nullptr)
        return {true, entry.window};
    return entry.item.client;
}

// Compares the window flag and the pointer together. Tabs added by appendTab share one null window
// client, so a lookup for it finds the first of them in m_allTabs order.
TabEntry* TabBarLayout::findEntry(const TabClientRef& client) const
{
    for (const auto& entry : m_allTabs)
        if (entry->item.client == client)
            return entry.get();
    return nullptr;
}

// Adds to the current group at index; a negative or too large index appends. The current tab is
// not changed. The client argument replaces whatever client the item carries.
void TabBarLayout::insertTab(const TabClientRef& client, const TabBarItem& item, int index)
{
    if (m_currentGroup == nullptr)
        return;
    auto& tabs = m_currentGroup->tabs;
    const int count = static_cast<int>(tabs.size());
    const bool append = index < 0 || index >= count;
    const int at = append ? count : index;

    auto entry = std::make_unique<TabEntry>();
    entry->item = item;
    entry->item.client = client;
    entry->window = client.window();
    // The new tab starts at the right edge of its neighbour with the minimum width, so the
    // animated layout at the end lets it grow out of that spot.
    entry->x = at > 0 ? tabs[at - 1]->right() : tabAreaLeft();
    entry->width = entry->widthStart = entry->widthTarget = m_minTabWidth;
    entry->xStart = entry->xTarget = entry->x;
    entry->group = m_currentGroup;
    // The group gets the bare pointer before ownership moves to m_allTabs. Moving the unique_ptr
    // leaves the entry's address as it was.
    tabs.insert(tabs.begin() + at, entry.get());
    m_allTabs.push_back(std::move(entry));
    renumberTabs();
    tabAdded.emit(client);
    tabAdded.emit(client.window());
    layoutTabs(true);
}

void TabBarLayout::appendTab(const TabBarItem& item)
{
    insertTab({true, nullptr}, item, -1);
}

void TabBarLayout::removeTab(const TabClientRef& client)
{
    const int remembered = currentIndex();
    auto forget = [&client](TabGroup& group) {
        std::erase_if(group.tabs, [&client](const TabEntry* e) { return e->item.client == client; });
        if (group.current != nullptr && group.current->item.client == client)
            group.current = nullptr;
    };
    for (auto& group : m_groups)
        forget(*group);
    forget(m_ungrouped);
    if (m_current != nullptr && m_current->item.client == client)
        m_current = nullptr;
    // This destroys the entries, so the pointers in the groups and m_current had to be dropped
    // first.
    std::erase_if(m_allTabs, [&client](const std::unique_ptr<TabEntry>& e) { return e->item.client == client; });
    renumberTabs();
    setCurrentTab(remembered);
    tabRemoved.emit(client);
    tabRemoved.emit(client.window());
    layoutTabs(true);
}

// Takes an index in the current group. A negative index means the first tab and one past the end
// means the last; in an empty group the current tab becomes null.
void TabBarLayout::setCurrentTab(int index)
{
    auto& tabs = m_currentGroup->tabs;
    const int count = static_cast<int>(tabs.size());
    if (index < 0 && count > 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    TabEntry* chosen = nullptr;
    if (index >= 0) {
        chosen = tabs[index];
        // The current tab shows no hover fade, so what was left of one from before the selection
        // is dropped.
        chosen->hoverFade = 0.0F;
        m_currentGroup->current = chosen;
    }
    if (chosen == m_current)
        return;
    // m_current and the group's current must both be set before ensureVisibleEntry. That call
    // comes back here through setCurrentGroup, and only the early return on an unchanged tab ends
    // the recursion.
    m_current = chosen;
    if (chosen != nullptr) {
        ensureVisibleEntry(*chosen);
        currentChanged.emit(chosen->item.client);
    } else {
        currentChanged.emit(TabClientRef{});
    }
    currentChanged.emit(chosen != nullptr ? chosen->window : nullptr);
    doRefresh();
}

bool TabBarLayout::selectTab(const TabClientRef& client)
{
    // Position of the client in a group, or -1.
    auto indexIn = [&client](const TabGroup& group) {
        for (std::size_t i = 0; i < group.tabs.size(); ++i)
            if (group.tabs[i]->item.client == client)
                return static_cast<int>(i);
        return -1;
    };
    int index = indexIn(*m_currentGroup);
    if (index < 0) {
        TabEntry* entry = findEntry(client);
        if (entry == nullptr)
            return false;
        // Switching groups first restores that group's own last tab, so currentChanged can fire
        // for it before it fires for the tab asked for.
        setCurrentGroup(entry->group != nullptr ? *entry->group : m_ungrouped);
        index = indexIn(*m_currentGroup);
        if (index < 0)
            return false;
    }
    setCurrentTab(index);
    return true;
}

int TabBarLayout::indexOf(const TabEntry* entry) const
{
    const auto& tabs = m_currentGroup->tabs;
    const auto it = std::find(tabs.begin(), tabs.end(), entry);
    // -1 stands for null as well as for an entry that sits in another group.
    return entry != nullptr && it != tabs.end() ? static_cast<int>(it - tabs.begin()) : -1;
}

int TabBarLayout::currentIndex() const
{
    return indexOf(m_current);
}

// Here n counts the tabs of all groups in renumberTabs order, unlike the index of setCurrentTab.
// With three ungrouped tabs, the first tab of the first user group has n = 3 but index 0 in its
// group.
TabClientRef TabBarLayout::tabRef(int n) const
{
    if (n < 0 || n >= tabCount())
        return {};
    return refOf(*m_allTabs[n]);
}

TabClientRef TabBarLayout::currentTabRef() const
{
    return m_current != nullptr ? refOf(*m_current) : TabClientRef{};
}

// Returns a reference into the entry, which ends with the tab. An unknown client gets the shared
// empty item, so the result is valid to read either way.
const TabBarItem& TabBarLayout::tabInfo(const TabClientRef& client) const
{
    const TabEntry* entry = findEntry(client);
    return entry != nullptr ? entry->item : emptyItem();
}

const TabBarItem& TabBarLayout::tabInfoAt(int n) const
{
    return n >= 0 && n < tabCount() ? m_allTabs[n]->item : emptyItem();
}

void TabBarLayout::updateTabAt(int n, const TabBarItem& item)
{
    if (n < 0 || n >= tabCount())
        return;
    // Replaces the whole item, its client included, while entry->window stays as it was. Later
    // lookups by client go by the client in the new item.
    m_allTabs[n]->item = item;
    layoutTabs(true);
    doRefresh();
}

void TabBarLayout::setTabHidden(const TabClientRef& client, bool hidden)
{
    TabEntry* entry = findEntry(client);
    if (entry == nullptr)
        return;
    entry->hidden = hidden;
    layoutTabs(true);
    doRefresh();
}

bool TabBarLayout::isTabHidden(const TabClientRef& client) const
{
    const TabEntry* entry = findEntry(client);
    // An unknown client counts as hidden.
    return entry == nullptr || entry->hidden;
}

void TabBarLayout::ensureVisible(const TabClientRef& client)
{
    if (TabEntry* entry = findEntry(client))
        ensureVisibleEntry(*entry);
}

void TabBarLayout::ensureVisibleEntry(TabEntry& entry)
{
    // Besides switching groups, this lays the tabs out without animation, so the xTarget and
    // widthTarget tested below are up to date.
    if (entry.group != nullptr)
        setCurrentGroup(*entry.group);
    const int index = indexOf(&entry);
    if (index < 0)
        return;
    TabGroup& group = *m_currentGroup;
    if (entry.xTarget < tabAreaLeft()) {
        // The tab is cut off or gone on the left, so it becomes the first one shown.
        group.firstVisible = index;
    } else if (entry.xTarget + entry.widthTarget <= tabAreaRight()) {
        return;
    } else {
        const int area = tabAreaRight() - tabAreaLeft();
        long long sum = entry.widthTarget;
        // Walks left from the tab until the widths no longer fit, then starts the row one tab
        // further right. With an area of 300 and tabs of 100, index 4 reaches 400 at i = 1, so
        // firstVisible becomes 2 and tabs 2 to 4 show.
        for (int i = index - 1; i >= 0; --i) {
            sum += naturalTabWidth(*group.tabs[i]);
            if (sum > area) {
                group.firstVisible = i + 1;
                break;
            }
        }
    }
    layoutTabs(true);
}

// Gives m_allTabs the order of the groups: ungrouped tabs first, then each user group in turn. It
// has to run after each change to a group's tab list, or the n of tabRef and tabInfoAt no longer
// follows what the groups show.
void TabBarLayout::renumberTabs()
{
    std::int32_t order = 0;
    for (TabEntry* entry : m_ungrouped.tabs)
        entry->order = order++;
    for (const auto& group : m_groups)
        for (TabEntry* entry : group->tabs)
            entry->order = order++;
    std::sort(m_allTabs.begin(), m_allTabs.end(),
              [](const auto& a, const auto& b) { return a->order < b->order; });
}

// --- Groups ---

TabGroup* TabBarLayout::groupAt(int n)
{
    // Group 0 is the ungrouped one and user groups start at 1, in line with groupCount, which adds
    // one to the size of m_groups.
    if (n == 0)
        return &m_ungrouped;
    if (n < 1 || n > static_cast<int>(m_groups.size()))
        return nullptr;
    return m_groups[n - 1].get();
}

void TabBarLayout::selectGroup(const Uuid& id)
{
    // This entry is a menu choice and not a group: it only asks the owner for a new group and
    // leaves the current one alone. An id that matches nothing is ignored.
    if (id == m_newGroupEntry.id) {
        newGroupRequested.emit();
        return;
    }
    if (id == m_ungrouped.id) {
        setCurrentGroup(m_ungrouped);
        return;
    }
    for (auto& group : m_groups)
        if (group->id == id) {
            setCurrentGroup(*group);
            return;
        }
}

void TabBarLayout::setCurrentGroup(TabGroup& group)
{
    // Must come first, because setCurrentTab and layoutTabs both work on m_currentGroup.
    m_currentGroup = &group;
    m_groupButton.item.title = group.name;
    const auto& tabs = group.tabs;
    const auto it = std::find(tabs.begin(), tabs.end(), group.current);
    // When the group has no remembered tab, or it is no longer in the list, -1 makes setCurrentTab
    // fall back to the first tab.
    setCurrentTab(group.current != nullptr && it != tabs.end() ? static_cast<int>(it - tabs.begin()) : -1);
    layoutTabs(false);
}

// --- Appearance and options ---

void TabBarLayout::setStyle(int style)
{
    m_style = style;
    m_leftMargin = style == 0 ? 2 : 0;
    m_groupButton.x = m_leftMargin;
    measureTabs();
    doRefresh();
}

void TabBarLayout::hideGroupButton()
{
    m_showGroupButton = false;
    measureTabs();
}

void TabBarLayout::hideScrollButtons()
{
    m_showScrollButtons = false;
    measureTabs();
}

void TabBarLayout::hideListButton()
{
    m_showListButton = false;
    measureTabs();
}

void TabBarLayout::hideCloseButton()
{
    m_showCloseButton = false;
    measureTabs();
}

void TabBarLayout::setTransformers(TabBarWindowTransformer* windowTransformer, TabBarTransformer* refTransformer)
{
    // Only the pointers are kept, so the transformers must outlive their use here or be reset to
    // null. Nothing is laid out again by this call; new labels affect the widths from the next
    // layout on.
    m_windowTransformer = windowTransformer;
    m_refTransformer = refTransformer;
}

String TabBarLayout::tabLabel(const TabEntry& entry) const
{
    String label = entry.item.title;
    if (m_refTransformer != nullptr)
        m_refTransformer->transformLabel(entry.item.client, label);
    if (m_windowTransformer != nullptr && entry.window != nullptr)
        m_windowTransformer->transformLabel(entry.window, label);
    return label;
}

// --- Measuring and layout ---

void TabBarLayout::setClientSize(int width, int height)
{
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
    measureTabs();
}

int TabBarLayout::minimumHeight(int textHeight) const
{
    // A text height of 13 at 96 DPI gives 16 + 4 + 4 = 24 in style 0 and 22 in the others.
    return std::max(textHeight, 16) + dip(4) + (m_style == 0 ? 4 : 2);
}

// Leaves out the group button, whose width measureTabs sets. Positions are not updated here, so
// measureTabs has to follow.
void TabBarLayout::setButtonWidths()
{
    for (TabEntry* button : {&m_listButton, &m_closeButton, &m_scrollLeftButton, &m_scrollRightButton})
        button->width = dip(4) + (m_measure.iconWidth ? m_measure.iconWidth(*button) : 0);
}

void TabBarLayout::measureTabs()
{
    // With two or more user groups the button is wide enough for the sample text; otherwise it is
    // as wide as the bar is high.
    m_groupButton.width = m_groups.size() >= 2 && m_measure.textWidth ? m_measure.textWidth(GroupButtonSample)
                                                                      : m_clientHeight;
    // Buttons are placed from the right edge inwards, each taking its width from what is left.
    // With a width of 500, a margin of 2 and buttons of 20, close lands at 478, list at 458 and
    // scroll right at 438.
    int a = m_clientWidth - m_leftMargin;
    if (m_showCloseButton) {
        a -= m_closeButton.width;
        m_closeButton.x = a;
    }
    if (m_showListButton) {
        a -= m_listButton.width;
        m_listButton.x = a;
    }
    if (m_showScrollButtons) {
        m_scrollLeftButton.x = m_showGroupButton ? m_groupButton.right() : 0;
        m_scrollRightButton.x = a - m_scrollRightButton.width;
    }
    updateScrollLimit();
    layoutTabs(false);
}

int TabBarLayout::clampTabWidth(int width) const
{
    width = std::max(width, m_minTabWidth);
    // The upper limit counts only when it is above the minimum; otherwise the minimum alone
    // applies. With limits of 10 and 190, a width of 250 becomes 190 and 5 becomes 10.
    if (m_minTabWidth < m_maxTabWidth)
        width = std::min(width, m_maxTabWidth);
    return width;
}

// The width a tab wants, whatever its animation or hidden state. A text of 60 and an icon of 16 at
// 96 DPI in style 0 give 60 + 18 + 8 + 3 = 89, which is then clamped.
int TabBarLayout::naturalTabWidth(const TabEntry& entry) const
{
    String label = entry.item.title;
    if (m_refTransformer != nullptr)
        m_refTransformer->transformLabel(entry.item.client, label);
    // Also called for entries without a window, so a window transformer must accept null.
    if (m_windowTransformer != nullptr)
        m_windowTransformer->transformLabel(entry.window, label);
    long long width = m_measure.textWidth ? m_measure.textWidth(label) : 0;
    const int icon = m_measure.iconWidth ? m_measure.iconWidth(entry) : 0;
    if (icon > 0)
        width += icon + 2;
    width += 2 * dip(4) + (m_style == 0 ? 3 : 2);
    // Capped before the cast so that a huge text width can't overflow the int.
    return clampTabWidth(static_cast<int>(std::min<long long>(width, 1 << 24)));
}

int TabBarLayout::tabAreaLeft() const
{
    if (m_showScrollButtons)
        return m_scrollLeftButton.right();
    return m_showGroupButton ? m_groupButton.right() : m_leftMargin;
}

int TabBarLayout::tabAreaRight() const
{
    if (m_showScrollButtons)
        return m_scrollRightButton.x;
    return m_showListButton ? m_listButton.x : m_clientWidth;
}

// Finds the largest firstVisible that still fills the bar, by adding widths from the last tab
// backwards. With an area of 250 and five tabs of 100, the sum passes 250 at i = 2, so the limit
// is 3. When all tabs fit, it stays 0 and the row can't scroll.
void TabBarLayout::updateScrollLimit()
{
    m_maxFirstVisible = 0;
    TabGroup& group = *m_currentGroup;
    const int count = static_cast<int>(group.tabs.size());
    const long long area = tabAreaRight() - tabAreaLeft();
    long long sum = 0;
    for (int i = count - 1; i >= 0; --i) {
        sum += naturalTabWidth(*group.tabs[i]);
        if (sum > area) {
            // Even when the last tab alone is too wide it stays reachable.
            m_maxFirstVisible = std::min(i + 1, count - 1);
            break;
        }
    }
    group.firstVisible = std::clamp(group.firstVisible, 0, m_maxFirstVisible);
}

// Sets targets for the current group's tabs from left to right. With animate the tabs travel there
// in later ticks; without it they jump at once.
void TabBarLayout::layoutTabs(bool animate)
{
    updateScrollLimit();
    TabGroup& group = *m_currentGroup;
    if (group.tabs.empty()) {
        m_layoutAnimating = false;
        updateAnimationTimer();
        return;
    }
    double position = tabAreaLeft();
    const int first = group.firstVisible;
    if (first < static_cast<int>(group.tabs.size()) && !group.tabs[first]->hidden)
        for (int i = 0; i < first; ++i)
            if (!group.tabs[i]->hidden)
                position -= naturalTabWidth(*group.tabs[i]);

    bool moving = false;
    for (TabEntry* tab : group.tabs) {
        // A tab being hidden gives up its room at once, so its width is zeroed before it is added
        // to the position. widthStart keeps the former width, from which stepTransition can still
        // shrink it.
        if (tab->hidden && tab->width != 0) {
            const std::int32_t former = tab->width;
            tab->widthTarget = 0;
            tab->width = 0;
            tab->widthStart = animate ? former : 0;
            tab->widthProgress = animate ? 0.0F : 1.0F;
        }
        // A dragged tab keeps the x that dragMoved gave it, but its width below still holds its
        // place in the row.
        if (!tab->dragging) {
            const auto at = static_cast<std::int32_t>(position);
            // A tab still on its way is restarted from where it stands now, so a layout in
            // mid-motion causes no jump.
            if (tab->xTarget != at || tab->x != at) {
                tab->xTarget = at;
                if (animate) {
                    tab->xStart = tab->x;
                    tab->xProgress = 0.0F;
                } else {
                    tab->x = tab->xStart = tab->xTarget;
                    tab->xProgress = 1.0F;
                }
            }
        }
        if (tab->hidden) {
            position += tab->width;
        } else {
            const int w = naturalTabWidth(*tab);
            const auto target =
                static_cast<std::int32_t>(static_cast<std::int64_t>(position + w) - static_cast<std::int64_t>(position));
            if (tab->widthTarget != target || tab->width != target) {
                tab->widthTarget = target;
                if (animate) {
                    tab->widthStart = tab->width;
                    tab->widthProgress = 0.0F;
                } else {
                    tab->width = tab->widthStart = tab->widthTarget;
                    tab->widthProgress = 1.0F;
                }
            }
            position += w;
        }
        moving = moving || tab->xProgress < 1.0F || tab->widthProgress < 1.0F;
    }
    m_layoutAnimating = moving;
    updateAnimationTimer();
    doRefresh();
}

void TabBarLayout::scrollLeft()
{
    // May step to -1 here; updateScrollLimit brings it back to 0 before anything uses it.
    // scrollRight relies on the same clamp at the other end.
    --m_currentGroup->firstVisible;
    updateScrollLimit();
    layoutTabs(true);
}

void TabBarLayout::scrollRight()
{
    ++m_currentGroup->firstVisible;
    updateScrollLimit();
    layoutTabs(true);
}

// Moves x and width by one step, each with its own progress. While a tab is dragged its x is left
// alone and only the width goes on. The step that reaches the target still returns true.
bool TabBarLayout::stepTransition(TabEntry& entry, float step)
{
    bool moved = false;
    if (!entry.dragging && entry.xProgress < 1.0F) {
        entry.xProgress = advance(entry.xProgress, step);
        entry.x = eased(entry.xStart, entry.xTarget, entry.xProgress);
        moved = true;
    }
    if (entry.widthProgress < 1.0F) {
        entry.widthProgress = advance(entry.widthProgress, step);
        entry.width = eased(entry.widthStart, entry.widthTarget, entry.widthProgress);
        moved = true;
    }
    return moved;
}

// Fades in while the entry is hovered and out in all other cases, including suppression. Returns
// false once the value rests at 0 or 1.
bool TabBarLayout::stepHoverFade(TabEntry& entry, float step, bool suppressed)
{
    const float before = entry.hoverFade;
    if (entry.hovered && !suppressed)
        entry.hoverFade = std::min(1.0F, entry.hoverFade + step);
    else
        entry.hoverFade = std::max(0.0F, entry.hoverFade - step);
    return entry.hoverFade != before;
}

// --- Input ---

TabEntry* TabBarLayout::buttonOf(TabBarPart part)
{
    switch (part) {
    case TabBarPart::List: return &m_listButton;
    case TabBarPart::Close: return &m_closeButton;
    case TabBarPart::Group: return &m_groupButton;
    case TabBarPart::ScrollLeft: return &m_scrollLeftButton;
    case TabBarPart::ScrollRight: return &m_scrollRightButton;
    case TabBarPart::None: break;
    }
    return nullptr;
}

wxRect TabBarLayout::entryRect(const TabEntry& entry) const
{
    if (m_style == 0)
        return {entry.x, 3, entry.width - 1, m_clientHeight - 4};
    return {entry.x, -1, entry.width, m_clientHeight};
}

// Buttons win over tabs. Scrolled tabs can have rectangles that reach under the buttons or beyond
// the area, so the area is checked before the tabs are.
TabHit TabBarLayout::hitTest(const wxPoint& point) const
{
    TabHit hit;
    if (m_showListButton && entryRect(m_listButton).Contains(point))
        hit.part = TabBarPart::List;
    if (m_showCloseButton && entryRect(m_closeButton).Contains(point))
        hit.part = TabBarPart::Close;
    if (m_showGroupButton && entryRect(m_groupButton).Contains(point))
        hit.part = TabBarPart::Group;
    if (m_showScrollButtons) {
        if (entryRect(m_scrollLeftButton).Contains(point))
            hit.part = TabBarPart::ScrollLeft;
        if (entryRect(m_scrollRightButton).Contains(point))
            hit.part = TabBarPart::ScrollRight;
    }
    if (hit.part != TabBarPart::None)
        return hit;
    if (point.x < tabAreaLeft() || point.x > tabAreaRight())
        return hit;
    const auto& tabs = m_currentGroup->tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (entryRect(*tabs[i]).Contains(point)) {
            hit.index = static_cast<int>(i);
            break;
        }
    return hit;
}

// Records the hover state and returns whether the fade still has a way to go. A suppressed entry
// drops to 0 at once and needs no animation.
bool TabBarLayout::setEntryHover(TabEntry& entry, bool hovered, bool suppress)
{
    if (hovered) {
        entry.hovered = true;
        if (suppress) {
            entry.hoverFade = 0.0F;
            return false;
        }
    } else {
        entry.hovered = false;
    }
    return entry.hoverFade != (hovered ? 1.0F : 0.0F);
}

void TabBarLayout::updateHover(const TabHit& hit)
{
    String tooltip;
    bool changed = false;
    const auto& tabs = m_currentGroup->tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        TabEntry& tab = *tabs[i];
        const bool hovered = static_cast<int>(i) == hit.index;
        // setEntryHover stands left of the || so that it runs for each tab; the other way round,
        // the first change would stop the rest from being updated.
        changed = setEntryHover(tab, hovered, &tab == m_current) || changed;
        if (hovered) {
            tooltip = tab.item.tooltip;
            if (m_refTransformer != nullptr)
                m_refTransformer->transformTooltip(tab.item.client, tooltip);
            if (m_windowTransformer != nullptr)
                m_windowTransformer->transformTooltip(tab.window, tooltip);
        }
    }
    auto button = [&](bool shown, TabEntry& entry, TabBarPart part, const wchar_t* tip) {
        if (!shown)
            return;
        const bool hovered = hit.part == part;
        changed = setEntryHover(entry, hovered, entry.pressed) || changed;
        if (hovered && tip != nullptr)
            tooltip = translate(tip);
    };
    button(m_showListButton, m_listButton, TabBarPart::List, L"Tabs...");
    button(m_showCloseButton, m_closeButton, TabBarPart::Close, L"Close Selected Tab");
    button(true, m_groupButton, TabBarPart::Group, nullptr);
    button(m_showScrollButtons, m_scrollLeftButton, TabBarPart::ScrollLeft, L"Scroll Left");
    button(m_showScrollButtons, m_scrollRightButton, TabBarPart::ScrollRight, L"Scroll Right");
    // Called on each update, with an empty text when nothing with a tooltip is hovered, so that
    // the window can drop an old one.
    if (showTooltip)
        showTooltip(tooltip);
    m_hoverAnimating = changed;
    updateAnimationTimer();
}

void TabBarLayout::clearPressed()
{
    if (TabEntry* entry = buttonOf(m_pressedPart))
        entry->pressed = false;
    m_pressedPart = TabBarPart::None;
    doRefresh();
}

bool TabBarLayout::mouseDown(const wxPoint& point, int button)
{
    const TabHit hit = hitTest(point);
    // The tab is selected on the press already, since the drag methods work on m_current.
    if (hit.index >= 0)
        setCurrentTab(hit.index);
    m_scrollDirection = 0;
    m_scrollAccumulator = 0.0;
    const bool left = button == 1;
    // The press scrolls one tab at once. Only the left button also sets the direction, which keeps
    // animationTick repeating until the drop or release clears it.
    if (hit.part == TabBarPart::ScrollLeft) {
        scrollLeft();
        if (left)
            m_scrollDirection = -1;
    } else if (hit.part == TabBarPart::ScrollRight) {
        scrollRight();
        if (left)
            m_scrollDirection = 1;
    }
    if (left) {
        if (hit.part != m_pressedPart) {
            clearPressed();
            if (TabEntry* entry = buttonOf(hit.part)) {
                m_pressedPart = hit.part;
                entry->pressed = true;
                doRefresh();
            }
        }
        m_pressOnTab = hit.index >= 0;
    }
    updateHover(hit);
    updateAnimationTimer();
    // True over buttons too: dragFinished is what runs a button's onClick and clears its pressed
    // state.
    return left;
}

void TabBarLayout::mouseLeave()
{
    layoutTabs(true);
    // An empty hit matches no tab and no button, so the hover state is cleared everywhere and the
    // fades run out.
    updateHover({});
}

void TabBarLayout::requestClose()
{
    if (m_current == nullptr)
        return;
    // Only one variant is emitted: the window one is used when the reference one has no slots. The
    // tab itself stays until removeTab is called.
    if (hasSlots(*closeRequested.refVariant().implementation()))
        closeRequested.emit(m_current->item.client);
    else if (hasSlots(*closeRequested.windowVariant().implementation()))
        closeRequested.emit(m_current->window);
}

void TabBarLayout::dragStarted()
{
    if (!m_draggingEnabled || m_current == nullptr)
        return;
    // dragMoved adds the mouse distance to this fixed origin and not to the last x, so clamping at
    // an edge doesn't build up an offset.
    m_dragOriginX = m_current->x;
    if (m_pressOnTab)
        m_current->dragging = true;
}

void TabBarLayout::dragMoved(int currentX, int pressX)
{
    if (m_current != nullptr && m_current->dragging) {
        TabEntry& dragged = *m_current;
        int x = m_dragOriginX + (currentX - pressX);
        // Keeps the tab inside the area. With an area from 44 to 438 and a width of 100, an x of
        // 400 becomes 338 and an x of 20 becomes 44.
        if (x >= tabAreaLeft())
            x = std::min(x, tabAreaRight() - dragged.width);
        else
            x = tabAreaLeft();
        dragged.x = x;
        const int centre = dragged.x + dragged.width / 2;
        auto& tabs = m_currentGroup->tabs;
        const auto self = std::find(tabs.begin(), tabs.end(), &dragged);
        for (auto it = tabs.begin(); it != tabs.end() && self != tabs.end(); ++it) {
            const TabEntry* other = *it;
            if (other == &dragged)
                continue;
            // Compares with where the other tabs are going and not with where they are drawn, so
            // tabs still sliding after a swap don't affect the choice.
            if (centre >= other->xTarget && centre < other->xTarget + other->widthTarget) {
                std::iter_swap(it, self);
                renumberTabs();
                layoutTabs(true);
                // The swap changed the row being walked, so at most one swap is made per move.
                break;
            }
        }
    }
    doRefresh();
}

// Ends the drag without a click. With dragging cleared, the layout lets the tab slide from the
// mouse into its place.
bool TabBarLayout::dropped()
{
    m_scrollDirection = 0;
    if (m_current != nullptr)
        m_current->dragging = false;
    layoutTabs(true);
    updateAnimationTimer();
    return true;
}

void TabBarLayout::dragFinished(const wxPoint& point)
{
    m_scrollDirection = 0;
    if (m_current != nullptr)
        m_current->dragging = false;
    layoutTabs(true);
    if (TabEntry* button = buttonOf(m_pressedPart))
        if (entryRect(*button).Contains(point) && button->onClick) {
            // The callback may open a menu that changes the bar; run a copy.
            const auto click = button->onClick;
            click();
        }
    clearPressed();
    updateAnimationTimer();
}

// --- Animation ---

void TabBarLayout::updateAnimationTimer()
{
    const bool wanted = animating();
    if (wanted && !m_subscribed) {
        m_subscribed = true;
        // Without this the first tick would count the idle time before it and could finish a
        // transition in one step.
        m_stopwatch.reset();
        if (subscribeAnimation)
            subscribeAnimation(true);
    } else if (!wanted && m_subscribed) {
        m_subscribed = false;
        if (subscribeAnimation)
            subscribeAnimation(false);
    }
}

void TabBarLayout::stepRepeat(std::uint32_t elapsed)
{
    m_scrollAccumulator += elapsed;
    // With ticks of 16 ms, the 26th reaches 416, scrolls once and carries 16 over to the next
    // round.
    if (m_scrollAccumulator <= RepeatMs)
        return;
    m_scrollAccumulator -= RepeatMs;
    if (m_scrollDirection < 0)
        scrollLeft();
    else
        scrollRight();
    // After a long stall the rest is dropped. A tick of 1000 ms leaves 600 and is cut to 0, so the
    // bar scrolls once and doesn't race to catch up.
    if (m_scrollAccumulator > RepeatMs)
        m_scrollAccumulator = 0.0;
}

void TabBarLayout::animationTick()
{
    m_stopwatch.now();
    const std::uint32_t elapsed = m_stopwatch.elapsedMilliseconds();
    m_stopwatch.reset();
    // The share of a full transition that has passed: 50 ms gives 0.25.
    const float step = static_cast<float>(elapsed) / TransitionMs;
    bool hoverMoved = false;
    bool layoutMoved = false;
    if (m_hoverAnimating) {
        // The suppressed entries are the same as in updateHover: the current tab and a pressed
        // button.
        for (TabEntry* tab : m_currentGroup->tabs)
            hoverMoved = stepHoverFade(*tab, step, tab == m_current) || hoverMoved;
        if (m_showListButton)
            hoverMoved = stepHoverFade(m_listButton, step, m_listButton.pressed) || hoverMoved;
        if (m_showCloseButton)
            hoverMoved = stepHoverFade(m_closeButton, step, m_closeButton.pressed) || hoverMoved;
        hoverMoved = stepHoverFade(m_groupButton, step, m_groupButton.pressed) || hoverMoved;
        if (m_showScrollButtons) {
            hoverMoved = stepHoverFade(m_scrollLeftButton, step, m_scrollLeftButton.pressed) || hoverMoved;
            hoverMoved = stepHoverFade(m_scrollRightButton, step, m_scrollRightButton.pressed) || hoverMoved;
        }
    }
    if (m_layoutAnimating)
        for (TabEntry* tab : m_currentGroup->tabs)
            layoutMoved = stepTransition(*tab, step) || layoutMoved;
    m_hoverAnimating = hoverMoved;
    m_layoutAnimating = layoutMoved;
    // The step that finished a transition still moved; one more tick confirms the stop.
    for (TabEntry* tab : m_currentGroup->tabs)
        if (tab->xProgress < 1.0F || tab->widthProgress < 1.0F)
            m_layoutAnimating = true;
    // Must follow the assignments to m_layoutAnimating above. A scroll starts new transitions and
    // sets the flag again, which those lines would otherwise overwrite.
    if (m_scrollDirection != 0)
        stepRepeat(elapsed);
    updateAnimationTimer();
    doRefresh();
}

} // namespace kelm::gui::wx
