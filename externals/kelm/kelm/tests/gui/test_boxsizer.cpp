/*
 * Lays out real windows under BoxSizer, which keeps gap spacers between its items, and under
 * PageContainerSizer, which shows one page at a time, and reads back item order, positions and
 * minimum sizes. A change to the item list leaves the gaps as they are until the next layout or
 * CalcMin(), so the tests run one of these before they compare. The box tests write the list as
 * letters through shape(), which makes a misplaced gap readable in a failure. Each fixture builds
 * frame, panel and sizer in its constructor, and the test body then changes that state step by
 * step. The last part saves pictures of a row with a hidden button.
 */
#include "gui/layout/kelm_gui_wx_boxsizer.h"

#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::gui::wx::BoxSizer;
using kelm::gui::wx::IEnable;
using kelm::gui::wx::PageContainerSizer;
using testgui::Owned;

namespace {

// Differs from the 20 pixel item width, so a position tells how many items and gaps lie before it:
// 54 is two items and two gaps.
constexpr int Gap = 7;

// The item list as letters: W/w a shown/hidden real item, G/g a shown/hidden gap spacer.
std::string shape(const BoxSizer& sizer)
{
    std::string text;
    for (const wxSizerItem* item : sizer.GetChildren())
    {
        // Only the sizer can tell its own gaps from spacers a caller added; the latter count as
        // real items and read W or w.
        const bool gap = sizer.isGapSpacer(item);
        text += item->IsShown() ? (gap ? 'G' : 'W') : (gap ? 'g' : 'w');
    }
    return text;
}

// Three 20 × 10 windows in a horizontal sizer. The panel owns the sizer and the frame owns the
// panel, so only the frame needs an owner here.
class BoxSizerTest : public ::testing::Test
{
protected:
    BoxSizerTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"box", wxPoint(40, 40), wxSize(400, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
        m_sizer = new BoxSizer(wxHORIZONTAL, Gap);
        m_panel->SetSizer(m_sizer);
        for (int i = 0; i < 3; ++i)
            add();
        m_frame->Show();
    }

    // Appends a window without laying out, so its gap is still missing when this returns.
    // m_windows keeps the order of creation and is not shortened when a test detaches a window.
    wxWindow* add()
    {
        auto* window = new wxPanel(m_panel, wxID_ANY, wxDefaultPosition, wxSize(20, 10));
        // A minimum set by hand wins over the panel's best size; the expected positions count on
        // exactly 20 × 10.
        window->SetMinSize(wxSize(20, 10));
        m_sizer->Add(window);
        m_windows.push_back(window);
        return window;
    }

    void layout()
    {
        // A fixed size keeps the results independent of the frame's borders and title bar.
        // Layout() then lets the sizer put its gaps in order and place the windows.
        m_panel->SetSize(400, 200);
        m_panel->Layout();
    }

    // Position inside the panel, by index in m_windows and not in the sizer. The index of a
    // destroyed window must not be used.
    int x(std::size_t i) const { return m_windows[i]->GetPosition().x; }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
    BoxSizer* m_sizer = nullptr;
    std::vector<wxWindow*> m_windows;
};

// Gaps stand only between items: the windows start at 0, 27 and 54, and the minimum is 60 + 14 =
// 74 wide.
TEST_F(BoxSizerTest, ThreeWindowsAreSeparatedByGaps)
{
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGW");
    EXPECT_EQ(x(0), 0);
    EXPECT_EQ(x(1), 20 + Gap);
    EXPECT_EQ(x(2), 40 + 2 * Gap);
    EXPECT_EQ(m_sizer->CalcMin(), wxSize(60 + 2 * Gap, 10));
}

// The hidden window stays in the list and takes the gap after it along, not the one before. One
// gap is left between the visible neighbours, so the third window moves to 20 + 7 = 27.
TEST_F(BoxSizerTest, HiddenItemTakesItsFollowingGap)
{
    layout();
    m_windows[1]->Hide();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGwgW");
    EXPECT_EQ(x(2), 20 + Gap);
    m_windows[1]->Show();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGW");
    EXPECT_EQ(x(2), 40 + 2 * Gap);
}

TEST_F(BoxSizerTest, ItemsAddedOrRemovedAfterLayoutRebuildTheGaps)
{
    layout();
    add();
    // Add() only appends: the last two windows touch until the next layout puts a gap between
    // them.
    EXPECT_EQ(shape(*m_sizer), "WGWGWW");
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGWGW");
    EXPECT_EQ(x(3), 60 + 3 * Gap);

    // The middle real item: two real items now touch, so the gaps are rebuilt.
    ASSERT_TRUE(m_sizer->Detach(m_windows[1]));
    // Detach leaves the window alive, so the test destroys it. The list is now W G G W G W and
    // needs a rebuild. m_windows[1] dangles from here on, and the checks below use only indexes 2
    // and 3.
    m_windows[1]->Destroy();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGW");
    EXPECT_EQ(x(2), 20 + Gap);
    EXPECT_EQ(x(3), 40 + 2 * Gap);

    // Removing a gap spacer by index rebuilds too and forgets the destroyed spacer.
    ASSERT_TRUE(m_sizer->Remove(1));
    // Index 1 was the first gap, which leaves W W G W.
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGW");
    EXPECT_EQ(x(2), 20 + Gap);
}

// W G W G still alternates, so the trailing gap stays and counts in the minimum: 40 + 14 = 54.
// Hiding the window before it hides that gap too.
TEST_F(BoxSizerTest, RemovingTheLastItemLeavesTheGapBeforeIt)
{
    layout();
    ASSERT_TRUE(m_sizer->Detach(m_windows[2]));
    m_windows[2]->Destroy();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWG");
    EXPECT_EQ(m_sizer->CalcMin(), wxSize(40 + 2 * Gap, 10));
    m_windows[1]->Hide();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGwg");
}

TEST_F(BoxSizerTest, NestedSizerWithAllItemsHiddenHidesItsGap)
{
    auto* nested = new wxBoxSizer(wxVERTICAL);
    auto* inner = new wxPanel(m_panel, wxID_ANY, wxDefaultPosition, wxSize(20, 10));
    nested->Add(inner);
    // Index 1 is right behind the first window whether or not gaps exist already, so the nested
    // sizer becomes the second real item either way.
    m_sizer->Insert(1, nested);
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGWGWGW");
    // A sizer item counts as shown while something in it is shown. With its only window hidden,
    // the nested sizer gives up its space and its following gap, and the second window starts at
    // 27.
    inner->Hide();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGwgWGW");
    EXPECT_EQ(x(1), 20 + Gap);
}

// Clearing deletes the gap spacers with the other items; the sizer must not keep them.
TEST_F(BoxSizerTest, ClearedSizerStartsItsGapsAfresh)
{
    layout();
    ASSERT_EQ(shape(*m_sizer), "WGWGW");
    m_sizer->Clear(true);
    // Clear(true) destroyed the windows as well, so these pointers must go before add() starts
    // again at index 0.
    m_windows.clear();
    layout();   // an empty list is in order: nothing may touch the deleted spacers
    EXPECT_EQ(shape(*m_sizer), "");
    add();
    layout();
    EXPECT_EQ(shape(*m_sizer), "W");
    add();
    layout();
    EXPECT_EQ(shape(*m_sizer), "WGW");
    EXPECT_EQ(x(1), 20 + Gap);
}

TEST(BoxSizerGapTest, GapRunsAlongTheOrientationAndFollowsChanges)
{
    // min is the size for three spacers and two gaps: 3 × 10 + 2 × 5 = 40 across for the first
    // row, 3 × 4 + 2 × 5 = 22 down for the second.
    struct Case
    {
        int orientation;
        int gap;
        wxSize min;
    };
    // Three 10 × 4 spacers of the caller's own are real items.
    const Case cases[] = {
        {wxHORIZONTAL, 5, wxSize(40, 4)},
        {wxVERTICAL, 5, wxSize(10, 22)},
        {wxHORIZONTAL, 0, wxSize(30, 4)},
    };
    for (const Case& c : cases)
    {
        // Attached to no window, so it may live on the stack; a sizer passed to SetSizer() is
        // deleted by its window.
        BoxSizer sizer(c.orientation, c.gap);
        for (int i = 0; i < 3; ++i)
            sizer.Add(10, 4);
        EXPECT_EQ(sizer.CalcMin(), c.min) << c.orientation << " " << c.gap;
        // Three items and two gaps, also in the row whose gap is 0: the spacers exist there with
        // no width.
        EXPECT_EQ(sizer.GetItemCount(), 5u);
        sizer.setGap(c.gap + 1);
        // Both gaps grow by one pixel along the orientation; the other dimension stays.
        const wxSize along = c.orientation == wxHORIZONTAL ? wxSize(2, 0) : wxSize(0, 2);
        EXPECT_EQ(sizer.CalcMin(), c.min + along);
    }
}

TEST(BoxSizerGapTest, RebuildReusesKeptSpacers)
{
    BoxSizer sizer(wxHORIZONTAL, 3);
    for (int i = 0; i < 4; ++i)
        sizer.Add(10, 4);
    sizer.CalcMin();
    // These addresses are only compared after the rebuild, not followed.
    std::vector<const wxSizerItem*> gaps;
    for (const wxSizerItem* item : sizer.GetChildren())
        if (sizer.isGapSpacer(item))
            gaps.push_back(item);
    ASSERT_EQ(gaps.size(), 3u);
    sizer.Prepend(10, 4);   // breaks the order at index 1
    sizer.CalcMin();
    ASSERT_EQ(sizer.GetItemCount(), 9u);
    // Five real items need four gaps: the three old spacers must all be found again, and one is
    // new.
    int reused = 0;
    for (const wxSizerItem* item : sizer.GetChildren())
        if (std::find(gaps.begin(), gaps.end(), item) != gaps.end())
            ++reused;
    EXPECT_EQ(reused, 3);
    // Fewer real items: unused kept spacers are destroyed (ASan watches), not leaked.
    sizer.Remove(0);
    sizer.Remove(0);
    sizer.Remove(0);
    // Three removals from the front of W G W G W G W G W leave G W G W G W. A gap may not lead, so
    // the rebuild keeps three items and two gaps and has one spacer left over.
    sizer.CalcMin();
    EXPECT_EQ(sizer.GetItemCount(), 5u);
}

// ---- PageContainerSizer

class EnableSizer : public wxBoxSizer, public IEnable
{
public:
    // Stands in for a nested sizer that can be enabled: it only records the value it was given,
    // which the tests read from the public field.
    EnableSizer() : wxBoxSizer(wxVERTICAL) {}
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    bool enabled = true;
};

class PageContainerSizerTest : public ::testing::Test
{
protected:
    PageContainerSizerTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"pages", wxPoint(40, 40), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
        m_pages = new PageContainerSizer;
        m_panel->SetSizer(m_pages);
        // Neither page covers the other, so the common minimum of 50 × 60 takes its width from one
        // and its height from the other.
        m_a = page(wxSize(50, 20));
        m_b = page(wxSize(30, 60));
        m_frame->Show();
    }

    // The panel is created shown; addPage() hides it until it is made current.
    wxWindow* page(const wxSize& min)
    {
        auto* window = new wxPanel(m_panel);
        window->SetMinSize(min);
        m_pages->addPage(window);
        return window;
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
    PageContainerSizer* m_pages = nullptr;
    wxWindow* m_a = nullptr;
    wxWindow* m_b = nullptr;
};

TEST_F(PageContainerSizerTest, NewPagesStayHiddenUntilCurrent)
{
    EXPECT_FALSE(m_a->IsShown());
    EXPECT_FALSE(m_b->IsShown());
    EXPECT_FALSE(m_pages->AreAnyItemsShown());
    m_pages->setCurrentWindow(m_a);
    EXPECT_TRUE(m_a->IsShown());
    EXPECT_TRUE(m_pages->AreAnyItemsShown());
    m_pages->setCurrentWindow(m_b);
    EXPECT_FALSE(m_a->IsShown());
    EXPECT_TRUE(m_b->IsShown());
    wxWindow* c = page(wxSize(10, 10));
    EXPECT_FALSE(c->IsShown());
    EXPECT_TRUE(m_b->IsShown());
    // A window that is not a page clears the current page.
    m_pages->setCurrentWindow(m_panel);
    EXPECT_EQ(m_pages->currentItem(), nullptr);
    EXPECT_FALSE(m_b->IsShown());
}

TEST_F(PageContainerSizerTest, MinimumCoversEveryPageAndEveryPageGetsTheWholeRectangle)
{
    // The minimum counts hidden pages too, so it is the same with no current page, with the first
    // and with the second. Switching pages therefore never asks for another size.
    const wxSize none = m_pages->CalcMin();
    m_pages->setCurrentWindow(m_a);
    const wxSize withA = m_pages->CalcMin();
    m_pages->setCurrentWindow(m_b);
    EXPECT_EQ(none, wxSize(50, 60));
    EXPECT_EQ(withA, none);
    EXPECT_EQ(m_pages->CalcMin(), none);
    EXPECT_EQ(PageContainerSizer().CalcMin(), wxSize(0, 0));

    m_panel->SetSize(200, 150);
    m_panel->Layout();
    // Both pages get the rectangle, though only the second is shown, so a later switch needs no
    // new layout.
    EXPECT_EQ(m_a->GetRect(), wxRect(0, 0, 200, 150));
    EXPECT_EQ(m_b->GetRect(), wxRect(0, 0, 200, 150));
}

TEST_F(PageContainerSizerTest, RemovingTheCurrentPageLeavesNothingShown)
{
    m_pages->setCurrentWindow(m_a);
    ASSERT_TRUE(m_pages->Detach(m_a));
    // No other page moves up in place of the removed one; the caller has to choose the next.
    EXPECT_EQ(m_pages->currentItem(), nullptr);
    EXPECT_FALSE(m_pages->AreAnyItemsShown());
    EXPECT_FALSE(m_b->IsShown());
    m_a->Destroy();

    // A current page destroyed while held leaves the sizer through its Detach.
    m_pages->setCurrentWindow(m_b);
    // Destroy() deletes a child window at once, so the checks can follow without running the event
    // loop.
    m_b->Destroy();
    EXPECT_EQ(m_pages->currentItem(), nullptr);
    EXPECT_EQ(m_pages->GetItemCount(), 0u);
    m_panel->Layout();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pages->addSizerPage(sizer);
    m_pages->setCurrentSizer(sizer);
    ASSERT_NE(m_pages->currentItem(), nullptr);
    m_pages->Clear(true);
    EXPECT_EQ(m_pages->currentItem(), nullptr);
}

// Replacing the current page's item deletes it: nothing current is left, and making
// another page current must not touch the deleted item.
TEST_F(PageContainerSizerTest, ReplacingTheCurrentPageLeavesNothingShown)
{
    m_pages->setCurrentWindow(m_a);
    auto* other = new wxPanel(m_panel);
    // Index 0 is m_a, the first page added. Replace deletes the item but not the window, which is
    // destroyed by hand below. The new window did not come through addPage(), yet it must end up
    // hidden.
    ASSERT_TRUE(m_pages->Replace(0, new wxSizerItem(other, 1, wxEXPAND, 0, nullptr)));
    m_a->Destroy();
    EXPECT_EQ(m_pages->currentItem(), nullptr);
    EXPECT_FALSE(m_pages->AreAnyItemsShown());
    EXPECT_FALSE(other->IsShown());
    m_pages->setCurrentWindow(m_b);
    EXPECT_TRUE(m_b->IsShown());
}

TEST_F(PageContainerSizerTest, ShowItemsAndEnablingReachThePages)
{
    m_pages->setCurrentWindow(m_a);
    // Hides the sizer as a whole without dropping the current page. AreAnyItemsShown() answers
    // whether there is a current page, not whether it is visible, and ShowItems(true) brings back
    // whichever page is current by then.
    m_pages->ShowItems(false);
    EXPECT_FALSE(m_a->IsShown());
    EXPECT_TRUE(m_pages->AreAnyItemsShown());   // still a current page
    m_pages->setCurrentWindow(m_b);
    EXPECT_FALSE(m_b->IsShown());               // made current while the sizer is hidden
    m_pages->ShowItems(true);
    EXPECT_TRUE(m_b->IsShown());
    EXPECT_FALSE(m_a->IsShown());

    auto* nested = new EnableSizer;
    m_pages->addSizerPage(nested);
    // Reaches every page, current or not, and nested sizers through IEnable. Pages added while the
    // container is disabled start disabled.
    m_pages->setEnabled(false);
    EXPECT_FALSE(m_pages->isEnabled());
    EXPECT_FALSE(m_a->IsThisEnabled());
    EXPECT_FALSE(m_b->IsThisEnabled());
    EXPECT_FALSE(nested->enabled);
    wxWindow* late = page(wxSize(5, 5));
    EXPECT_FALSE(late->IsThisEnabled());
    auto* lateSizer = new EnableSizer;
    m_pages->addSizerPage(lateSizer);
    EXPECT_FALSE(lateSizer->enabled);
    m_pages->setEnabled(true);
    EXPECT_TRUE(m_a->IsThisEnabled());
    EXPECT_TRUE(nested->enabled);
}

} // namespace

// ---- Screenshots for people; nothing compares pixels.

#include "gui/app/kelm_gui_wx_panel.h"
#include "test_gui_buttonsupport.h"

#include <wx/button.h>

namespace {

// The hidden button must leave a single gap between First and Third. ASSERT_TRUE returns from this
// function only, which is why it returns void.
void shootBoxSizer(bool dark)
{
    // Colours and theme are set before the frame is built and, being destroyed in reverse order,
    // are put back after it is gone.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Box sizer", wxPoint(60, 60), wxSize(420, 90)));
    auto* host = new kelm::gui::wx::Panel(frame.get());
    auto* row = new BoxSizer(wxHORIZONTAL, 12);
    for (const wchar_t* label : {L"First", L"Hidden", L"Third", L"Fourth"})
    {
        auto* button = new wxButton(host, wxID_ANY, label);
        row->Add(button);
        if (std::wstring(label) == L"Hidden")
            button->Hide();
    }
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 0, wxALL, 12);
    host->SetSizer(outer);
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    // An empty result from saveScreenshot counts as a failure.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("boxsizer_hidden_") + (dark ? "dark" : "light")).empty());
}

TEST(BoxSizerScreenshots, HiddenItemLight)
{
    shootBoxSizer(false);
}

TEST(BoxSizerScreenshots, HiddenItemDark)
{
    shootBoxSizer(true);
}

} // namespace
