#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "gui/layout/kelm_gui_wx_boxsizer.h"
#include "gui/tabs/kelm_gui_wx_tabbar.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

namespace {

using kelm::gui::wx::PageContainer;
using kelm::gui::wx::PageContainerSizer;
using kelm::gui::wx::TabBarItem;
using kelm::gui::wx::TabControl;
using kelm::gui::wx::TabPage;

class PageContainerTest : public ::testing::Test
{
protected:
    PageContainerTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Pages", wxPoint(120, 120), wxSize(400, 300)))
    {
        container = new PageContainer(frame.get());
        frame->Show();
        testsupport::runPendingEvents();
    }

    std::vector<bool> shown() const
    {
        std::vector<bool> result;
        for (wxWindow* page : pages)
            result.push_back(page->IsShown());
        return result;
    }

    void addPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            pages.push_back(new wxPanel(frame.get()));
            container->addPage(pages.back());
        }
    }

    testgui::Owned<wxFrame> frame;
    PageContainer* container = nullptr;
    std::vector<wxWindow*> pages;
};

TEST_F(PageContainerTest, EmptyContainerAsksForSixteenSquare)
{
    EXPECT_EQ(container->GetBestSize(), wxSize(16, 16));
    EXPECT_EQ(container->page(0), nullptr);
    EXPECT_EQ(container->indexOf(frame.get()), -1);
    container->setCurrentPageIndex(0);
    container->setCurrentPageIndex(-1);
    EXPECT_EQ(container->currentPage(), nullptr);
}

TEST_F(PageContainerTest, FirstPageIsCurrentOthersWaitHidden)
{
    addPages(3);
    EXPECT_EQ(container->currentPage(), pages[0]);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(container->page(i), pages[i]);
        EXPECT_EQ(container->indexOf(pages[i]), i);
        EXPECT_EQ(pages[i]->GetParent(), container);
    }
}

TEST_F(PageContainerTest, IndexesPastTheEndChangeNothingNegativeHidesAll)
{
    addPages(3);
    const struct { int index; int current; std::vector<bool> shown; } steps[] = {
        {2, 2, {false, false, true}},
        {3, 2, {false, false, true}},
        {99, 2, {false, false, true}},
        {-1, -1, {false, false, false}},
        {1, 1, {false, true, false}},
        {-7, -1, {false, false, false}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        container->setCurrentPageIndex(s.index);
        EXPECT_EQ(container->indexOf(container->currentPage()), s.current);
        EXPECT_EQ(shown(), s.shown);
    }
}

TEST_F(PageContainerTest, CurrentPageFillsTheClientArea)
{
    addPages(2);
    frame->SetClientSize(wxSize(320, 240));
    container->SetSize(0, 0, 300, 200);
    container->setCurrentPageIndex(1);
    EXPECT_EQ(pages[1]->GetSize(), container->GetClientSize());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return pages[1]->GetSize() == container->GetClientSize(); }));
}

TEST_F(PageContainerTest, AWindowFromAnotherSizerLeavesItFirst)
{
    auto* other = new wxPanel(frame.get());
    auto* child = new wxPanel(other);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(child);
    other->SetSizer(sizer);
    container->addPage(child);
    EXPECT_EQ(sizer->GetItemCount(), 0u);
    EXPECT_EQ(child->GetContainingSizer(), nullptr);
    EXPECT_EQ(child->GetParent(), container);
    EXPECT_EQ(container->currentPage(), child);
}

TEST_F(PageContainerTest, DestroyedPagesAreForgotten)
{
    addPages(2);
    pages[0]->Destroy();
    EXPECT_EQ(container->pageCount(), 1);
    EXPECT_EQ(container->currentPage(), nullptr);
    container->setCurrentPageIndex(0);
    EXPECT_EQ(container->currentPage(), pages[1]);
}

class TabControlTest : public ::testing::Test
{
protected:
    TabControlTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Tabs", wxPoint(140, 140), wxSize(420, 300))) {}

    void build(int options = 0)
    {
        control = new TabControl(frame.get(), options);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(control, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        testsupport::runPendingEvents();
    }

    wxPanel* addPage(const std::wstring& title, int closable = 1)
    {
        auto* page = new wxPanel(frame.get());
        TabBarItem info;
        info.title = title;
        info.closable = closable;
        control->addPage(page, info);
        pages.push_back(page);
        return page;
    }

    std::vector<bool> shown() const
    {
        std::vector<bool> result;
        for (wxWindow* page : pages)
            result.push_back(page->IsShown());
        return result;
    }

    wxWindow* sizerCurrent() const
    {
        wxSizerItem* item = control->pageSizer()->currentItem();
        return item != nullptr ? item->GetWindow() : nullptr;
    }

    testgui::Owned<wxFrame> frame;
    TabControl* control = nullptr;
    std::vector<wxWindow*> pages;
};

TEST_F(TabControlTest, FirstPageIsCurrentLaterOnesWaitUntilSelected)
{
    build();
    std::vector<wxWindow*> changes;
    control->currentPageChanged.connect([&](wxWindow* w) { changes.push_back(w); });
    addPage(L"One");
    addPage(L"Two");
    addPage(L"Three");
    EXPECT_EQ(control->pageCount(), 3);
    EXPECT_EQ(control->currentIndex(), 0);
    EXPECT_EQ(control->currentPage(), TabControl::windowPage(pages[0]));
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    for (wxWindow* page : pages)
        EXPECT_EQ(page->GetParent(), control->pageArea());
    EXPECT_EQ(changes, (std::vector<wxWindow*>{pages[0]}));

    EXPECT_TRUE(control->setCurrentPage(pages[2]));
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(sizerCurrent(), pages[2]);
    control->setCurrentIndex(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(changes, (std::vector<wxWindow*>{pages[0], pages[2], pages[1]}));

    auto* stranger = new wxPanel(frame.get());
    EXPECT_FALSE(control->setCurrentPage(stranger));
    EXPECT_EQ(control->currentIndex(), 1);
}

TEST_F(TabControlTest, CloseRequestsCloseOnlyWithoutListeners)
{
    enum class Listener { None, PageForm, WindowForm };
    const struct { Listener listener; int closable; bool closed; } cases[] = {
        {Listener::None, 1, true},
        {Listener::None, 0, false},
        {Listener::PageForm, 1, false},
        {Listener::WindowForm, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.listener) * 10 + c.closable);
        testgui::Owned<wxFrame> own(new wxFrame(nullptr, wxID_ANY, L"Close", wxPoint(140, 140), wxSize(300, 200)));
        auto* tabs = new TabControl(own.get());
        auto* page = new wxPanel(own.get());
        TabBarItem info;
        info.closable = c.closable;
        tabs->addPage(page, info);
        int requests = 0;
        int closedSignals = 0;
        if (c.listener == Listener::PageForm)
            tabs->closeRequested.connect([&](TabPage) { ++requests; });
        if (c.listener == Listener::WindowForm)
            tabs->closeRequested.connect([&](wxWindow*) { ++requests; });
        tabs->pageClosed.connect([&](TabPage p) { closedSignals += p == TabControl::windowPage(page) ? 1 : 100; });
        tabs->pageClosed.connect([&](wxWindow* w) { closedSignals += w == page ? 1 : 100; });
        const wxWeakRef<wxWindow> alive(page);

        tabs->tabBar()->layout().requestClose();
        EXPECT_EQ(requests, c.listener == Listener::None ? 0 : 1);
        EXPECT_EQ(tabs->pageCount(), c.closed ? 0 : 1);
        EXPECT_EQ(closedSignals, c.closed ? 2 : 0);
        // The window goes later, not inside the request.
        EXPECT_TRUE(alive);
        testsupport::runPendingEvents();
        EXPECT_EQ(!alive, c.closed);
    }
}

TEST_F(TabControlTest, ClosingTheCurrentPageLeavesTheSizerOnTheBarsNewTab)
{
    build();
    addPage(L"One");
    addPage(L"Two");
    control->closePage(TabControl::windowPage(pages[0]));
    // The bar moved to the remaining tab and said so.
    EXPECT_EQ(control->currentPage(), TabControl::windowPage(pages[1]));
    EXPECT_EQ(sizerCurrent(), pages[1]);
    EXPECT_TRUE(pages[1]->IsShown());

    control->closePage(TabControl::windowPage(pages[1]));
    EXPECT_EQ(control->pageCount(), 0);
    EXPECT_EQ(control->pageSizer()->currentItem(), nullptr);
    EXPECT_EQ(control->pageSizer()->GetItemCount(), 0u);
}

TEST_F(TabControlTest, SizerPagesBringTheirWindowsIntoThePageArea)
{
    build();
    addPage(L"Window");
    auto* outside = new wxPanel(frame.get());
    auto* inside = new wxPanel(control->pageArea());
    auto* nestedOutside = new wxPanel(frame.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* nested = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(outside);
    sizer->Add(inside);
    nested->Add(nestedOutside);
    sizer->Add(nested);
    const TabPage page = TabControl::sizerPage(sizer);
    control->addPage(page, TabBarItem());
    for (wxWindow* w : {outside, inside, nestedOutside})
        EXPECT_EQ(w->GetParent(), control->pageArea());
    EXPECT_EQ(control->page(1), page);

    control->setCurrentPage(page);
    EXPECT_EQ(control->pageSizer()->currentItem(), control->pageSizer()->GetItem(sizer));
    EXPECT_FALSE(pages[0]->IsShown());
    EXPECT_TRUE(outside->IsShown());

    std::vector<TabPage> closed;
    control->pageClosed.connect([&](TabPage p) { closed.push_back(p); });
    control->closePage(page);
    EXPECT_EQ(closed, (std::vector<TabPage>{page}));
    // The sizer is gone, its windows stay in the page area.
    EXPECT_EQ(control->pageSizer()->GetItem(sizer), nullptr);
    EXPECT_EQ(outside->GetParent(), control->pageArea());
}

TEST_F(TabControlTest, HidingTabsAndForwardedSignals)
{
    build();
    addPage(L"One");
    int tabsChanged = 0;
    int groups = 0;
    int manage = 0;
    int notified = 0;
    control->tabsChanged.connect([&] { ++tabsChanged; });
    control->newGroupRequested.connect([&] { ++groups; });
    control->manageGroupsRequested.connect([&] { ++manage; });
    control->tabBarNotified.connect([&] { ++notified; });
    const TabPage one = TabControl::windowPage(pages[0]);
    control->setTabHidden(one, true);
    EXPECT_TRUE(control->isTabHidden(one));
    EXPECT_EQ(tabsChanged, 1);
    auto& bar = control->tabBar()->layout();
    bar.newGroupRequested.emit();
    bar.manageGroupsRequested.emit();
    bar.signal13.emit();
    bar.signal14.emit();
    EXPECT_EQ((std::vector<int>{groups, manage, notified, tabsChanged}), (std::vector<int>{1, 1, 1, 2}));

    std::vector<wxWindow*> pageNotes;
    control->pageNotified.connect([&](wxWindow* w) { pageNotes.push_back(w); });
    bar.signal2.emit(one);
    EXPECT_EQ(pageNotes, (std::vector<wxWindow*>{pages[0]}));
}

TEST_F(TabControlTest, OptionsPlainBarAndFramedPages)
{
    build(TabControl::PlainTabBar | TabControl::FramedPages);
    const auto& bar = control->tabBar()->layout();
    EXPECT_FALSE(bar.showsGroupButton());
    EXPECT_FALSE(bar.showsScrollButtons());
    EXPECT_FALSE(bar.showsListButton());
    EXPECT_FALSE(bar.showsCloseButton());
    EXPECT_FALSE(bar.allowsNewGroup());
    EXPECT_FALSE(bar.allowsManageGroups());
    EXPECT_EQ(bar.style(), 1);
    EXPECT_EQ(control->pageArea()->GetSizer()->GetItem(control->pageSizer())->GetBorder(), 1);
    control->applyFramedPages(false);
    EXPECT_EQ(bar.style(), 0);
    EXPECT_EQ(control->pageArea()->GetSizer()->GetItem(control->pageSizer())->GetBorder(), 0);

    TabControl* plain = new TabControl(frame.get());
    EXPECT_TRUE(plain->tabBar()->layout().showsListButton());
    EXPECT_TRUE(plain->tabBar()->layout().allowsNewGroup());
}

TEST_F(TabControlTest, ThreeFramedPagesScreenshot)
{
    // The desktop's colours: in the tests' fixed palette the highlight and its text colour are
    // neighbours and nearly equal, so the current tab's label would not show.
    testgui::ScopedDesktopColours desktop{false};
    build(TabControl::FramedPages);
    const wxColour colours[] = {wxColour(200, 60, 60), wxColour(60, 160, 60), wxColour(60, 60, 200)};
    const wchar_t* titles[] = {L"Signals", L"Channels", L"Layout"};
    for (int i = 0; i < 3; ++i)
        addPage(titles[i])->SetBackgroundColour(colours[i]);
    control->setCurrentIndex(1);
    frame->Layout();
    testsupport::runPendingEvents();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_GT(pages[1]->GetSize().GetWidth(), 0);
    testsupport::saveScreenshot(frame.get(), "tabcontrol");
}

} // namespace
