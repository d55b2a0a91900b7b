/*
 * Shows one of several pages at a time, in two independent ways. TabControl puts a tab bar above a
 * page area and leaves the choice of page to the bar's layout: its setters only tell the layout,
 * and the bar's currentChanged signal then makes onCurrentPageChanged switch the page sizer and
 * pass the news on. A page must therefore be in the sizer before its tab is selected.
 * PageContainer has no bar; it keeps its own list of child windows, resizes the shown ones on size
 * events and once more after the layout has settled, and forgets pages that are destroyed.
 */
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/tabs/kelm_gui_wx_tabbar.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {
constexpr int EmptyBestSize = 16;
constexpr long PanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

bool hasSlots(const BasicSignal& signal) { return signal.entryCount() != 0; }

// Walks up the parent chain; a window counts as lying inside itself.
bool liesInside(const wxWindow* window, const wxWindow* ancestor)
{
    for (const wxWindow* w = window; w != nullptr; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

TabControl::TabControl(wxWindow* parent, int options)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, PanelStyle, L"panel"), m_options(options)
{
    SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    m_tabBar = new TabBar(this);
    m_pageArea = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, PanelStyle, L"panel");
    m_pageArea->SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    m_pageSizer = new PageContainerSizer();

    TabBarLayout& bar = m_tabBar->layout();
    // The options are independent bits: 6, for instance, asks for both the plain bar and framed
    // pages.
    if ((options & PlainTabBar) != 0) {
        // Each switch re-measures the bar.
        bar.disableNewGroup();
        bar.measureTabs();
        bar.disableManageGroups();
        bar.measureTabs();
        bar.hideGroupButton();
        bar.hideScrollButtons();
        bar.hideListButton();
        bar.hideCloseButton();
    }

    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 leaves the bar its own height; the page area, with proportion 1, takes the
    // rest.
    outer->Add(m_tabBar, 0, wxEXPAND);
    outer->Add(m_pageArea, 1, wxEXPAND);
    SetSizer(outer);
    // The page sizer is nested in a box sizer so that it has a sizer item, whose border
    // applyFramedPages can set.
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(m_pageSizer, 1, wxEXPAND);
    m_pageArea->SetSizer(inner);

    // Needs the page area's sizer and the item inside it, so it can't run before the lines above.
    applyFramedPages((options & FramedPages) != 0);

    // Receiver-guarded: the bar, a child, outlives this object's own part.
    bar.currentChanged.connect(this, &TabControl::onCurrentPageChanged);
    bar.signal2.connect(this, &TabControl::onPageNotified);
    bar.closeRequested.connect(this, &TabControl::onCloseRequested);
    bar.newGroupRequested.forwardTo(newGroupRequested);
    bar.manageGroupsRequested.forwardTo(manageGroupsRequested);
    bar.signal13.forwardTo(tabBarNotified);
    bar.signal14.forwardTo(tabsChanged);
}

TabControl::~TabControl() = default;

// Leaves a one-pixel border around the pages when framed; with border 0 the wxALL flag has no
// effect. It may be called again later, hence the closing Layout().
void TabControl::applyFramedPages(bool framed)
{
    m_tabBar->setStyle(framed ? 1 : 0);
    wxSizer* inner = m_pageArea->GetSizer();
    if (wxSizerItem* item = inner->GetItem(m_pageSizer)) {
        item->SetFlag(wxEXPAND | wxALL);
        item->SetBorder(framed ? 1 : 0);
    }
    inner->Layout();
}

// Brings the windows of a sizer page under the page area, descending into nested sizers. Spacers
// hold neither a window nor a sizer and are passed over.
void TabControl::reparentSizerWindows(wxSizer* sizer)
{
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxWindow* window = item->GetWindow()) {
            // A window deeper in the page area, say a button on a panel of the page, keeps its
            // parent; moving it would tear it out of that panel.
            const bool inside = window->GetParent() != this && liesInside(window, m_pageArea);
            if (!inside)
                window->Reparent(m_pageArea);
        } else if (wxSizer* nested = item->GetSizer()) {
            reparentSizerWindows(nested);
        }
    }
}

void TabControl::insertPage(const TabPage& page, const TabBarItem& info, int index)
{
    TabBarLayout& bar = m_tabBar->layout();
    // With three tabs, an index of -1 or 4 becomes 3, the end; 3 itself is already valid.
    if (index < 0 || index > bar.tabCount())
        index = bar.tabCount();
    bar.insertTab(page, info, index);
    if (wxWindow* window = page.window()) {
        window->Reparent(m_pageArea);
        m_pageSizer->addPage(window);
    } else if (page.pointer != nullptr) {
        auto* sizer = static_cast<wxSizer*>(page.pointer);
        reparentSizerWindows(sizer);
        m_pageSizer->addSizerPage(sizer);
    }
    // Comes last because selecting the tab leads to onCurrentPageChanged, which expects the page
    // to be in the sizer already.
    if (bar.current() == nullptr)
        setCurrentPage(page);
}

void TabControl::addPage(wxWindow* window, const TabBarItem& info)
{
    addPage(windowPage(window), info);
}

void TabControl::addPage(const TabPage& page, const TabBarItem& info)
{
    insertPage(page, info, m_tabBar->layout().tabCount());
}

bool TabControl::setCurrentPage(const TabPage& page)
{
    const bool found = m_tabBar->layout().selectTab(page);
    Layout();
    return found;
}

// The bar's layout holds the list of pages, their order and the current one. This class keeps no
// copy that could get out of step.
TabPage TabControl::currentPage() const { return m_tabBar->layout().currentTabRef(); }
int TabControl::pageCount() const { return m_tabBar->layout().tabCount(); }
TabPage TabControl::page(int n) const { return m_tabBar->layout().tabRef(n); }
int TabControl::currentIndex() const { return m_tabBar->layout().currentIndex(); }
const TabBarItem& TabControl::pageInfo(const TabPage& page) const { return m_tabBar->layout().tabInfo(page); }

void TabControl::setCurrentIndex(int n)
{
    m_tabBar->layout().setCurrentTab(n);
    Layout();
}

void TabControl::setTabHidden(const TabPage& page, bool hidden)
{
    m_tabBar->layout().setTabHidden(page, hidden);
    // Sent on each call, even when the tab already had the requested state.
    tabsChanged.emit();
}

bool TabControl::isTabHidden(const TabPage& page) const { return m_tabBar->layout().isTabHidden(page); }

void TabControl::closePage(const TabPage& page)
{
    // Turns null if a pageClosed slot destroys the window, so that Detach, Hide and the delayed
    // Destroy are skipped.
    const wxWeakRef<wxWindow> window(page.window());
    m_tabBar->layout().removeTab(page);
    // Lets the code after the signals notice that a slot has deleted this control and stop before
    // it uses the sizers.
    const GuardedPtr<GuardedObject> self(this);
    pageClosed.emit(page);
    pageClosed.emit(page.window());
    if (self.get() == nullptr)
        return;
    if (page.isWindow) {
        if (window) {
            m_pageSizer->Detach(window.get());
            window->Hide();
            // Later: the request may come from the page's own event handling.
            CallAfter([window] {
                if (window)
                    window->Destroy();
            });
        }
    } else if (page.pointer != nullptr) {
        // Unlike Detach, Remove also deletes the sizer.
        m_pageSizer->Remove(static_cast<wxSizer*>(page.pointer));
    }
    m_pageArea->Layout();
}

// The sizer is switched before the signals go out, so slots already find the new page in place. A
// page with neither window nor sizer leaves the area empty.
void TabControl::onCurrentPageChanged(const TabPage& page)
{
    if (wxWindow* window = page.window())
        m_pageSizer->setCurrentWindow(window);
    else if (page.pointer != nullptr)
        m_pageSizer->setCurrentSizer(static_cast<wxSizer*>(page.pointer));
    else
        m_pageSizer->setCurrentItem(nullptr);
    currentPageChanged.emit(page);
    currentPageChanged.emit(page.window());
}

void TabControl::onPageNotified(const TabPage& page)
{
    pageNotified.emit(page);
    pageNotified.emit(page.window());
}

// Only one of three things happens: slots of the page form get the request, else slots of the
// window form, else the page is closed if its tab is closable. Once a slot is connected nothing
// closes by itself; the slot has to call closePage.
void TabControl::onCloseRequested(const TabPage& page)
{
    if (hasSlots(*closeRequested.refVariant().implementation()))
        closeRequested.emit(page);
    else if (hasSlots(*closeRequested.windowVariant().implementation()))
        closeRequested.emit(page.window());
    else if (pageInfo(page).closable != 0)
        closePage(page);
}

PageContainer::PageContainer(wxWindow* parent) : Panel(parent, 0)
{
    Bind(wxEVT_SIZE, &PageContainer::onSize, this);
}

PageContainer::~PageContainer()
{
    // The pages, children of this window, are destroyed after these members are gone.
    for (wxWindow* page : m_pages)
        page->Unbind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
}

void PageContainer::onPageDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events propagate to parent windows, so this handler also hears of controls inside a
    // page. Those are not in m_pages and must not remove anything.
    auto* const window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr || indexOf(window) < 0)
        return;
    window->Unbind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), window), m_pages.end());
    // No other page takes over; the next one added or chosen becomes current.
    if (m_current == window)
        m_current = nullptr;
}

void PageContainer::addPage(wxWindow* window)
{
    if (window == nullptr)
        return;
    if (window->GetParent() != this) {
        // Reparent does not take a window out of its sizer, and the old sizer would go on
        // positioning it.
        if (wxSizer* holder = window->GetContainingSizer())
            holder->Detach(window);
        window->Reparent(this);
    }
    m_pages.push_back(window);
    // A page destroyed by its owner is forgotten, never shown or sized again.
    window->Bind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
    // Also true after the current page was destroyed or deselected, so a later page can become
    // current here too.
    if (m_current == nullptr) {
        m_current = window;
        window->Show();
        // Before the first size event there is no useful client size yet; onSize will then size
        // the page, as it is shown.
        if (m_sized)
            resizePage(window, ResizeForced & ~wxSIZE_FORCE_EVENT);
    } else {
        window->Hide();
    }
    // The best size is cached by wxWidgets, and the new page may enlarge it.
    InvalidateBestSize();
}

void PageContainer::setCurrentPage(wxWindow* window)
{
    // Also ensures that m_current is not null in the branch below.
    if (window == m_current)
        return;
    if (window == nullptr) {
        m_current->Hide();
        m_current = nullptr;
        return;
    }
    if (indexOf(window) < 0)
        return;
    if (m_current != nullptr)
        m_current->Hide();
    m_current = window;
    m_current->Show();
    // Hidden pages are left out when the container is resized, so this page may still have an
    // outdated size.
    resizePage(m_current, ResizeForced);
}

void PageContainer::setCurrentPageIndex(int index)
{
    if (index < 0) {
        setCurrentPage(nullptr);
        return;
    }
    if (index >= pageCount())
        return;
    setCurrentPage(m_pages[static_cast<std::size_t>(index)]);
}

wxWindow* PageContainer::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int PageContainer::indexOf(const wxWindow* window) const
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), window);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

void PageContainer::resizePage(wxWindow* window, int flags)
{
    const wxSize client = GetClientSize();
    // The force-event flag is held back because the event is sent by hand below; SetSize would
    // otherwise add one of its own for an unchanged size.
    window->SetSize(0, 0, client.x, client.y, flags & ~wxSIZE_FORCE_EVENT);
    if ((flags & wxSIZE_FORCE_EVENT) == 0)
        return;
    // Some pages lay out only on a size event, which an unchanged size does not send.
    wxSizeEvent event(client, window->GetId());
    event.SetEventObject(this);
    // Goes through GetEventHandler() so that handlers pushed onto the window see the event as
    // well.
    window->GetEventHandler()->ProcessEvent(event);
    window->Layout();
}

// Takes the largest width and height over all pages, hidden ones included, so switching pages does
// not change it: 200x50 and 120x90 give 200x90.
wxSize PageContainer::DoGetBestSize() const
{
    if (m_pages.empty())
        return wxSize(EmptyBestSize, EmptyBestSize);
    wxSize best(0, 0);
    for (const wxWindow* page : m_pages) {
        const wxSize size = page->GetBestSize();
        best.x = std::max(best.x, size.x);
        best.y = std::max(best.y, size.y);
    }
    return best;
}

void PageContainer::resizeShownPages(int flags)
{
    for (wxWindow* page : m_pages)
        if (page->IsShown())
            resizePage(page, flags);
}

// Sizes the shown pages at once, then queues a second, forced pass for the final size.
void PageContainer::onSize(wxSizeEvent& event)
{
    event.Skip();
    m_sized = true;
    resizeShownPages(ResizeOnSize);
    resizeWorkaround();
}

void PageContainer::resizeWorkaround()
{
    // The final client size is known only after the toolkit has settled the layout.
    const wxWeakRef<PageContainer> self(this);
    CallAfter([self] {
        if (!self)
            return;
        const wxSize client = self->GetClientSize();
        // Several size events queue several calls. The first to see the final size does the work
        // and the others find it recorded and return.
        if (client.x == self->m_lastWidth && client.y == self->m_lastHeight)
            return;
        self->m_lastWidth = client.x;
        self->m_lastHeight = client.y;
        self->resizeShownPages(ResizeForced);
    });
}

} // namespace kelm::gui::wx
