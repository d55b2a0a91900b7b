#include "gui/kelm_gui_wx_tabcontrol.h"

#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <vector>

namespace {

using kelm::gui::wx::PageContainer;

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

} // namespace
