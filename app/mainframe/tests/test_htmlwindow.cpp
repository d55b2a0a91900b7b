// The HTML view keeps the toolkit's scroll-bar state only when made in the dark theme, and
// then follows the window's scrolling with it; a lost capture ends a press on a bar.
#include "html/mainframe_htmlwindow.h"

#include "gui/app/kelm_gui_wx_app.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace {

class HtmlWindowTest : public testing::Test
{
protected:
    ~HtmlWindowTest() override
    {
        testsupport::testApp().setTheme(m_theme);
        m_frame->Destroy();
    }

    HtmlWindow* make(int theme)
    {
        testsupport::testApp().setTheme(theme);
        auto* const window = new HtmlWindow(m_frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100));
        window->SetPage(L"<html><body><p>text</p></body></html>");
        return window;
    }

    int m_theme = testsupport::testApp().theme();
    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"html");
};

TEST_F(HtmlWindowTest, MadeInTheLightThemeItIsAPlainHtmlWindow)
{
    HtmlWindow* const window = make(0);
    EXPECT_EQ(window->scrollBarState(), nullptr);
    // Turning dark later changes nothing for it.
    testsupport::testApp().setTheme(1);
    window->SetScrollPos(wxVERTICAL, 4);
    EXPECT_EQ(window->scrollBarState(), nullptr);
}

TEST_F(HtmlWindowTest, MadeInTheDarkThemeItsStateFollowsTheBarsAndStaysAfterATurnToLight)
{
    HtmlWindow* const window = make(1);
    ASSERT_NE(window->scrollBarState(), nullptr);
    testsupport::testApp().setTheme(0);
    window->SetScrollbar(wxVERTICAL, 5, 10, 50);
    const kelm::gui::wx::ScrollBarSkin& vertical = window->scrollBarState()->vertical.skin;
    EXPECT_EQ(vertical.position, window->GetScrollPos(wxVERTICAL));
    EXPECT_EQ(vertical.page, window->GetScrollThumb(wxVERTICAL));
    EXPECT_EQ(vertical.maximum, window->GetScrollRange(wxVERTICAL) - 1);
    window->SetScrollPos(wxVERTICAL, 7);
    EXPECT_EQ(vertical.position, window->GetScrollPos(wxVERTICAL));
    EXPECT_NE(window->scrollBarState(), nullptr);
}

TEST_F(HtmlWindowTest, ALostCaptureEndsThePressAndReleasesThePressedBarOnly)
{
    HtmlWindow* const window = make(1);
    HtmlWindow::ScrollBarState& state = *window->scrollBarState();
    state.vertical.pressed = true;
    state.vertical.draggingThumb = true;
    state.vertical.repeatTimer = std::make_unique<kelm::gui::wx::ScrollTimer>([] {});
    std::vector<int> released;
    window->Bind(wxEVT_SCROLLWIN_THUMBRELEASE,
                 [&released](wxScrollWinEvent& event) { released.push_back(event.GetOrientation()); });

    wxMouseCaptureLostEvent lost;
    window->onMouseCaptureLost(lost);
    EXPECT_EQ(released, std::vector<int>{wxVERTICAL});
    EXPECT_FALSE(state.vertical.pressed);
    EXPECT_FALSE(state.vertical.draggingThumb);
    EXPECT_EQ(state.vertical.repeatTimer, nullptr);
    // Nothing pressed any more: a second loss sends nothing.
    window->onMouseCaptureLost(lost);
    EXPECT_EQ(released.size(), 1U);
}

} // namespace
