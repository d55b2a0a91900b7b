// Switching between pages: the tab control shows the page of the tab bar's current tab, the
// page container one of its child windows at a time, each sized to the whole client area.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/tabs/kelm_gui_tabbar.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/panel.h>

#include <wx/gdicmn.h>

#include <cstddef>
#include <vector>

class wxSizeEvent;
class wxSizer;
class wxWindowDestroyEvent;

namespace kelm::gui::wx {

class PageContainerSizer;
class TabBar;

// A page: a window, or a sizer whose windows lie in the page area.
using TabPage = TabClientRef;

class TabControl : public wxPanel, public GuardedObject
{
public:
    static constexpr int PlainTabBar = 2;
    static constexpr int FramedPages = 4;

    TabControl(wxWindow* parent, int options = 0);
    ~TabControl() override;

    static TabPage windowPage(wxWindow* window) { return TabPage{window != nullptr, window}; }
    static TabPage sizerPage(wxSizer* sizer) { return TabPage{false, sizer}; }

    // An index out of range appends. The first page becomes current.
    void insertPage(const TabPage& page, const TabBarItem& info, int index);
    void addPage(wxWindow* window, const TabBarItem& info);
    void addPage(const TabPage& page, const TabBarItem& info);

    bool setCurrentPage(const TabPage& page);
    bool setCurrentPage(wxWindow* window) { return setCurrentPage(windowPage(window)); }
    TabPage currentPage() const;
    int pageCount() const;
    TabPage page(int n) const;
    int currentIndex() const;
    const TabBarItem& pageInfo(const TabPage& page) const;
    void setCurrentIndex(int n);
    void setTabHidden(const TabPage& page, bool hidden);
    bool isTabHidden(const TabPage& page) const;
    // The tab goes at once; a page window is destroyed later, a sizer page at once.
    void closePage(const TabPage& page);
    void applyFramedPages(bool framed);

    TabBar* tabBar() const noexcept { return m_tabBar; }
    wxPanel* pageArea() const noexcept { return m_pageArea; }
    PageContainerSizer* pageSizer() const noexcept { return m_pageSizer; }
    int options() const noexcept { return m_options; }

    // Each emits the page form, then the window form (null for a sizer page).
    TabSignal currentPageChanged;
    TabSignal pageClosed;
    TabSignal pageNotified;
    TabSignal closeRequested;
    Signal<> newGroupRequested;
    Signal<> manageGroupsRequested;
    Signal<> tabBarNotified;
    Signal<> tabsChanged;

private:
    void onCurrentPageChanged(const TabPage& page);
    void onPageNotified(const TabPage& page);
    void onCloseRequested(const TabPage& page);
    void reparentSizerWindows(wxSizer* sizer);

    TabBar* m_tabBar = nullptr;
    wxPanel* m_pageArea = nullptr;
    PageContainerSizer* m_pageSizer = nullptr;
    int m_options = 0;
};

class PageContainer : public Panel
{
public:
    static constexpr int ResizeOnSize = wxSIZE_AUTO;
    static constexpr int ResizeForced = wxSIZE_AUTO | wxSIZE_FORCE | wxSIZE_FORCE_EVENT;

    explicit PageContainer(wxWindow* parent);
    ~PageContainer() override;

    // The first page becomes current; later ones wait hidden. A window held by another
    // sizer leaves that sizer first.
    void addPage(wxWindow* window);
    // Null shows no page; a window that is no page of this container changes nothing.
    void setCurrentPage(wxWindow* window);
    // -1 (any negative) shows no page; an index past the end changes nothing.
    void setCurrentPageIndex(int index);
    wxWindow* page(int index) const;
    int indexOf(const wxWindow* window) const;
    wxWindow* currentPage() const noexcept { return m_current; }
    int pageCount() const noexcept { return static_cast<int>(m_pages.size()); }

    void resizePage(wxWindow* window, int flags);

protected:
    wxSize DoGetBestSize() const override;

private:
    void onSize(wxSizeEvent& event);
    void onPageDestroy(wxWindowDestroyEvent& event);
    void resizeShownPages(int flags);
    void resizeWorkaround();

    std::vector<wxWindow*> m_pages;
    wxWindow* m_current = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    bool m_sized = false;
};

} // namespace kelm::gui::wx
