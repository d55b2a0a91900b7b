// The tab bar's window-free part: tabs, groups, the five buttons, measuring, the animated
// layout, scrolling, hover fades, hit testing, presses and drag reordering. It is given a
// text-width function and the icon widths, and tells its window through hooks when to
// repaint, which tooltip to show and whether it needs the animation clock. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_uuid.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "system/kelm_clock.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class wxWindow;

namespace kelm::gui::wx {

// A tab's client: a window, or an opaque pointer the owner chose.
struct TabClientRef
{
    bool isWindow = false;
    void* pointer = nullptr;

    wxWindow* window() const { return isWindow ? static_cast<wxWindow*>(pointer) : nullptr; }
    friend bool operator==(const TabClientRef&, const TabClientRef&) = default;
};

// What an owner tells the bar about one tab; the bar keeps a copy.
struct TabBarItem
{
    TabBarItem() = default;
    // The button tabs' form: the icon alone.
    explicit TabBarItem(const Icon& buttonIcon) : icon(buttonIcon) {}

    String title;
    Icon icon;
    int iconOnRight = 0;
    String tooltip;
    String description;   // carried for owners
    TabClientRef client;
    int closable = 1;
    // Carried for owners, never read by the bar.
    std::function<void()> callback;
    std::uint8_t userFlag = 0;
    std::uint8_t selectable = 1;
    int userValue = 0;
    String name;
    std::shared_ptr<void> userData;
};

struct TabGroup;

// One tab or one button, owned by the bar.
struct TabEntry
{
    wxWindow* window = nullptr;
    TabBarItem item;
    bool hidden = false;
    bool labelEnabled = true;
    std::int32_t x = 0;
    std::int32_t width = 0;
    std::int32_t xStart = 0;
    std::int32_t xTarget = 0;
    std::int32_t widthStart = 0;
    std::int32_t widthTarget = 0;
    float xProgress = 1.0F;
    float widthProgress = 1.0F;
    bool hovered = false;
    float hoverFade = 0.0F;
    bool dragging = false;
    bool pressed = false;
    TabGroup* group = nullptr;
    bool showIcon = true;
    bool alternateColours = false;
    std::int32_t order = 0;
    std::function<void()> onClick;   // buttons only

    std::int32_t right() const { return x + width; }
};

struct TabGroup
{
    TabGroup() = default;
    TabGroup(const String& groupName, const Uuid& groupId) : name(groupName), id(groupId) {}

    String name;
    Uuid id;
    std::vector<TabEntry*> tabs;   // not owning
    TabEntry* current = nullptr;
    std::int32_t firstVisible = 0;
};

// Lets the owner change a tab's displayed label and tooltip.
template <class Client>
class BasicTabBarTransformer
{
public:
    virtual ~BasicTabBarTransformer() = default;
    virtual void transformLabel(Client client, String& text) = 0;
    virtual void transformTooltip(Client client, String& text) = 0;
};
using TabBarTransformer = BasicTabBarTransformer<TabClientRef>;
using TabBarWindowTransformer = BasicTabBarTransformer<wxWindow*>;

// A toolkit interface class for owners' per-tab data.
class ClientTabInfo
{
public:
    virtual ~ClientTabInfo() = default;
};

// One tab signal in its two variants under one name: the window variant carries the client
// window (null for other clients), the reference variant the TabClientRef. Emitting and
// connecting pick the variant by the argument type.
class TabSignal
{
public:
    void emit(wxWindow* window) const { m_window.emit(window); }
    void emit(const TabClientRef& client) const { m_ref.emit(client); }

    template <class F>
    SignalConnectionTemporary connect(F callable) const
    {
        return variantFor<F>().connect(std::move(callable));
    }
    template <class Receiver, class F>
    SignalConnectionTemporary connect(Receiver* receiver, F callable) const
    {
        return variantFor<F, Receiver*>().connect(receiver, callable);
    }

    const Signal<wxWindow*>& windowVariant() const { return m_window; }
    const Signal<TabClientRef>& refVariant() const { return m_ref; }

private:
    template <class F, class... Before>
    const auto& variantFor() const
    {
        constexpr bool byRef = std::is_invocable_v<F, Before..., TabClientRef>;
        constexpr bool byWindow = std::is_invocable_v<F, Before..., wxWindow*>;
        static_assert(byRef != byWindow, "a tab slot takes either a TabClientRef or a wxWindow*");
        if constexpr (byRef)
            return m_ref;
        else
            return m_window;
    }

    Signal<wxWindow*> m_window;
    Signal<TabClientRef> m_ref;
};

// The parts of the bar as the hit test numbers them.
enum class TabBarPart : int { None = 0, List = 1, Close = 2, Group = 3, ScrollLeft = 4, ScrollRight = 5 };

struct TabHit
{
    int index = -1;   // in the current group
    TabBarPart part = TabBarPart::None;
};

// How the bar measures: text in its font, an entry's icon at the window's scale (0 when the
// icon's bitmap is not valid), and the window's DPI.
struct TabMeasure
{
    std::function<int(const String&)> textWidth;
    std::function<int(const TabEntry&)> iconWidth;
    unsigned dpi = 96;
};

class TabBarLayout
{
public:
    static constexpr int TransitionMs = 200;
    static constexpr int RepeatMs = 400;
    static constexpr int DefaultMaxTabWidth = 190;   // DIP
    static constexpr int DefaultMinTabWidth = 10;    // DIP
    static constexpr int GroupButtonWidth = 100;     // DIP
    static constexpr const char* UngroupedId = "00000000-0000-0000-0000-000000000001";
    // Measured for the group button once the owner has two user groups.
    static constexpr const wchar_t* GroupButtonSample = L"Ungrouped12345";

    explicit TabBarLayout(TabMeasure measure, ClockSource& clock = systemClockSource());
    ~TabBarLayout();
    TabBarLayout(const TabBarLayout&) = delete;
    TabBarLayout& operator=(const TabBarLayout&) = delete;

    // Hooks to the window; each may be empty.
    std::function<void()> refresh;
    std::function<void(const String&)> showTooltip;
    std::function<void(bool)> subscribeAnimation;

    // --- Tabs of the current group ---
    void insertTab(const TabClientRef& client, const TabBarItem& item, int index);
    void appendTab(const TabBarItem& item);
    void removeTab(const TabClientRef& client);
    void setCurrentTab(int index);
    bool selectTab(const TabClientRef& client);
    int currentIndex() const;
    int indexOf(const TabEntry* entry) const;
    int tabCount() const { return static_cast<int>(m_allTabs.size()); }
    TabClientRef tabRef(int n) const;
    TabClientRef currentTabRef() const;
    const TabBarItem& tabInfo(const TabClientRef& client) const;
    const TabBarItem& tabInfoAt(int n) const;
    void updateTabAt(int n, const TabBarItem& item);
    void setTabHidden(const TabClientRef& client, bool hidden);
    bool isTabHidden(const TabClientRef& client) const;
    void ensureVisible(const TabClientRef& client);
    static const TabBarItem& emptyItem();

    // --- Groups ---
    int groupCount() const { return static_cast<int>(m_groups.size()) + 1; }
    TabGroup* groupAt(int n);
    void selectGroup(const Uuid& id);
    void setCurrentGroup(TabGroup& group);
    TabGroup& currentGroup() const { return *m_currentGroup; }
    TabGroup& ungrouped() { return m_ungrouped; }
    const TabGroup& newGroupEntry() const { return m_newGroupEntry; }
    // The owner's user groups: the bar adds none itself.
    std::vector<std::unique_ptr<TabGroup>>& groups() { return m_groups; }
    const std::vector<std::unique_ptr<TabEntry>>& allTabs() const { return m_allTabs; }
    TabEntry* current() const { return m_current; }

    // --- Appearance and options ---
    void setStyle(int style);
    int style() const { return m_style; }
    int leftMargin() const { return m_leftMargin; }
    void hideGroupButton();
    void hideScrollButtons();
    void hideListButton();
    void hideCloseButton();
    void disableTabDragging() { m_draggingEnabled = false; }
    void disableNewGroup() { m_allowNewGroup = false; }
    void disableManageGroups() { m_allowManageGroups = false; }
    bool showsGroupButton() const { return m_showGroupButton; }
    bool showsScrollButtons() const { return m_showScrollButtons; }
    bool showsListButton() const { return m_showListButton; }
    bool showsCloseButton() const { return m_showCloseButton; }
    bool draggingEnabled() const { return m_draggingEnabled; }
    bool allowsNewGroup() const { return m_allowNewGroup; }
    bool allowsManageGroups() const { return m_allowManageGroups; }

    void setTransformers(TabBarWindowTransformer* windowTransformer, TabBarTransformer* refTransformer);
    // The label the painters draw: the reference transformer, then the window one for window
    // clients only.
    String tabLabel(const TabEntry& entry) const;

    // --- Measuring and layout ---
    void setClientSize(int width, int height);
    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    int dip(int value) const;
    int minimumHeight(int textHeight) const;
    void setButtonWidths();
    void measureTabs();
    int naturalTabWidth(const TabEntry& entry) const;
    int clampTabWidth(int width) const;
    int tabAreaLeft() const;
    int tabAreaRight() const;
    void updateScrollLimit();
    void layoutTabs(bool animate);
    void scrollLeft();
    void scrollRight();
    int maxFirstVisible() const { return m_maxFirstVisible; }
    int minTabWidth() const { return m_minTabWidth; }
    int maxTabWidth() const { return m_maxTabWidth; }
    static bool stepTransition(TabEntry& entry, float step);
    static bool stepHoverFade(TabEntry& entry, float step, bool suppressed = false);

    // --- Buttons, input, animation ---
    TabEntry& scrollLeftButton() { return m_scrollLeftButton; }
    TabEntry& scrollRightButton() { return m_scrollRightButton; }
    TabEntry& listButton() { return m_listButton; }
    TabEntry& closeButton() { return m_closeButton; }
    TabEntry& groupButton() { return m_groupButton; }
    TabEntry* buttonOf(TabBarPart part);

    wxRect entryRect(const TabEntry& entry) const;
    TabHit hitTest(const wxPoint& point) const;
    static bool setEntryHover(TabEntry& entry, bool hovered, bool suppress);
    void updateHover(const TabHit& hit);
    // A press of button 1 (left) or 3 (right); true when the window should arm a drag.
    bool mouseDown(const wxPoint& point, int button);
    void mouseLeave();
    void clearPressed();
    TabBarPart pressedPart() const { return m_pressedPart; }
    int scrollDirection() const { return m_scrollDirection; }
    bool pressOnTab() const { return m_pressOnTab; }
    void requestClose();

    void dragStarted();
    void dragMoved(int currentX, int pressX);
    bool dropped();
    // The release point in client coordinates.
    void dragFinished(const wxPoint& point);

    bool animating() const { return m_hoverAnimating || m_layoutAnimating || m_scrollDirection != 0; }
    bool subscribed() const { return m_subscribed; }
    void updateAnimationTimer();
    void animationTick();

    // Each in both variants; the second pair is declared for owners and never emitted here.
    TabSignal currentChanged;
    TabSignal signal2;
    TabSignal tabRemoved;
    TabSignal tabAdded;
    TabSignal closeRequested;
    Signal<> newGroupRequested;
    Signal<> manageGroupsRequested;
    Signal<> signal13;
    Signal<> signal14;

private:
    TabEntry* findEntry(const TabClientRef& client) const;
    TabClientRef refOf(const TabEntry& entry) const;
    void renumberTabs();
    void ensureVisibleEntry(TabEntry& entry);
    void doRefresh() const;
    void stepRepeat(std::uint32_t elapsed);

    TabMeasure m_measure;
    std::vector<std::unique_ptr<TabEntry>> m_allTabs;
    int m_maxTabWidth = DefaultMaxTabWidth;
    int m_minTabWidth = DefaultMinTabWidth;
    TabEntry* m_current = nullptr;
    std::int32_t m_dragOriginX = 0;
    int m_style = 0;
    bool m_hoverAnimating = false;
    bool m_layoutAnimating = false;
    bool m_subscribed = false;
    TimeOfDayClock m_stopwatch;
    TabEntry m_scrollLeftButton;
    TabEntry m_scrollRightButton;
    TabEntry m_listButton;
    TabEntry m_closeButton;
    TabBarPart m_pressedPart = TabBarPart::None;
    TabBarWindowTransformer* m_windowTransformer = nullptr;
    TabBarTransformer* m_refTransformer = nullptr;
    int m_leftMargin = 2;
    int m_maxFirstVisible = 0;
    int m_scrollDirection = 0;
    double m_scrollAccumulator = 0.0;
    bool m_draggingEnabled = true;
    bool m_showCloseButton = true;
    bool m_allowNewGroup = true;
    bool m_allowManageGroups = true;
    bool m_showGroupButton = true;
    bool m_showScrollButtons = true;
    bool m_showListButton = true;
    bool m_pressOnTab = false;
    TabEntry m_groupButton;
    TabGroup m_ungrouped;
    TabGroup m_newGroupEntry;
    std::vector<std::unique_ptr<TabGroup>> m_groups;
    TabGroup* m_currentGroup = &m_ungrouped;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
};

} // namespace kelm::gui::wx
