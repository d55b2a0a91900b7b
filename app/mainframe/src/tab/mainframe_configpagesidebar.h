// ConfigPageSidebar: the page list at the configure tab's left edge. Collapsed it shows the
// icons alone, expanded the titles too. While collapsed, hovering slides the list out over the
// pages after a short delay (the flyout, a child of the tab so that it can overlap the page
// container), and it slides back when the mouse leaves it, a press falls outside it or the
// application is deactivated. The expand and lock buttons persist their choice at once.
#pragma once

#include "tab/mainframe_configureitem.h"
#include "tab/mainframe_sidebarflyout.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelproxyhide.h"

#include <wx/gdicmn.h>

#include <chrono>
#include <functional>

class ConfigureTab;
class wxMouseEvent;

namespace kelm::gui::wx {
class AnimTimer;
class BitmapButton;
class ModelGridAuto;
}

// One row of the sidebar: the icon in a square as high as the row, the warning overlay over
// it when the row's page carries a warning, then the title.
class ConfigureItemRenderer : public kelm::gui::wx::BasicGridCellRenderer
{
public:
    ConfigureItemRenderer();

    void draw(kelm::gui::wx::GridCellRenderInfo& info) override;
    // Twice the height of "Tp" in the window's font.
    int preferredHeight(wxWindow* window) override;

    const kelm::gui::wx::Icon& warningOverlay() const noexcept { return m_overlay; }

private:
    kelm::gui::wx::Icon m_overlay;
};

class ConfigPageSidebar : public kelm::gui::wx::Panel
{
public:
    static constexpr const wchar_t* ExpandedKey = L"ConfigPageSidebar/expanded";
    static constexpr const wchar_t* LockedKey = L"ConfigPageSidebar/locked";

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using MousePosition = std::function<wxPoint()>;

    ConfigPageSidebar(ConfigureTab* tab, ConfigurePageList& pages);
    ~ConfigPageSidebar() override;

    // The chosen entry, when the list's selection moves to a row of the page list.
    kelm::Signal<ConfigureItem*> itemSelected;

    void setExpanded(bool expanded);
    void setLocked(bool locked);
    bool isExpanded() const noexcept { return m_flyoutState.isExpanded(); }
    bool isLocked() const noexcept { return m_flyoutState.isLocked(); }
    bool isPoppedOut() const noexcept { return m_flyoutState.isPoppedOut(); }
    configure::SidebarFlyout::State state() const { return m_flyoutState.state(); }

    void selectWindow(wxWindow* window);
    ConfigureItem* currentItem();
    ConfigureItem* itemForWindow(wxWindow* window);
    ConfigureItem* itemForId(std::int32_t id);

    int rowHeight();
    int expandedWidth();

    void updateLayout();
    void updateButtons();
    void layoutPanel();
    void onMouseMotion(wxMouseEvent& event);
    void onAnimationStep(double progress);
    // One tick of the animation clock: the step at the progress the clock gives.
    void onAnimationTick();
    void popOut();
    void collapse();
    // Every event of the application while popped out; the event always goes on.
    void filterEvent(wxEvent& event);
    void onSelectionChanged();

    // Test seams: where the time and the mouse (screen coordinates) are read.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setMousePosition(MousePosition position) { m_mousePosition = std::move(position); }

    wxWindow* flyout() const noexcept { return m_flyout; }
    kelm::gui::wx::ModelGridAuto* list() const noexcept { return m_list; }
    kelm::gui::wx::BitmapButton* lockButton() const noexcept { return m_lockButton; }
    kelm::gui::wx::BitmapButton* expandButton() const noexcept { return m_expandButton; }
    kelm::ModelProxyHide& proxy() noexcept { return m_proxy; }
    bool eventHookInstalled() const noexcept { return m_hookInstalled; }

private:
    static int eventHook(void* context, wxEvent& event);
    wxPoint mousePosition() const;
    bool mouseOverSidebarOrFlyout() const;
    int rowOfWindow(wxWindow* window) const;
    void startAnimation();
    void stopAnimation();
    void removeHook();
    void relayoutParents();

    ConfigureTab* m_tab;
    ConfigurePageList& m_pages;
    kelm::ModelProxyHide m_proxy;
    wxWindow* m_flyout = nullptr;
    kelm::gui::wx::ModelGridAuto* m_list = nullptr;
    kelm::gui::wx::BitmapButton* m_lockButton = nullptr;
    kelm::gui::wx::BitmapButton* m_expandButton = nullptr;
    configure::SidebarFlyout m_flyoutState;
    wxRect m_startRect;
    wxRect m_endRect;
    wxPoint m_lastMouse{-1, -1};
    bool m_hookInstalled = false;
    Clock m_clock;
    MousePosition m_mousePosition;
    std::chrono::steady_clock::time_point m_animationStart;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_timer;
    kelm::SignalConnection m_tickConnection;
};
