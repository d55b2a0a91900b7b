// The HTML view's theme choice, made once at construction: the scroll-bar state only for a
// window made in the dark theme, kept or left out whatever the theme becomes later.
#include "html/mainframe_htmlwindow.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace {

class HtmlWindowThemeCases : public testing::Test
{
protected:
    HtmlWindowThemeCases() : m_frame(new wxFrame(nullptr, wxID_ANY, "html")) {}
    ~HtmlWindowThemeCases() override
    {
        m_frame->Destroy();
        setTheme(m_theme);
        testsupport::runPendingEvents();
    }

    static void setTheme(int theme)
    {
        testsupport::testApp().setTheme(theme);
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }

    int m_theme = testsupport::testApp().theme();
    wxFrame* m_frame;   // destroyed by the fixture
};

TEST_F(HtmlWindowThemeCases, TheLightThemeGivesAPlainWindowThatStaysPlain)
{
    setTheme(0);
    auto* const window = new HtmlWindow(m_frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100));   // the frame's child
    EXPECT_EQ(window->scrollBarState(), nullptr);
    window->SetPage("<html><body>" + wxString('x', 4000) + "</body></html>");
    window->SetScrollbar(wxVERTICAL, 3, 10, 50);
    window->SetScrollPos(wxVERTICAL, 4);
    setTheme(1);
    EXPECT_EQ(window->scrollBarState(), nullptr);
}

TEST_F(HtmlWindowThemeCases, TheDarkThemeGivesTheStateThatFollowsTheBars)
{
    setTheme(1);
    auto* const window = new HtmlWindow(m_frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100));   // the frame's child
    HtmlWindow::ScrollBarState* const state = window->scrollBarState();
    ASSERT_NE(state, nullptr);
    window->SetScrollbar(wxHORIZONTAL, 5, 10, 60);
    EXPECT_EQ(state->horizontal.skin.position, window->GetScrollPos(wxHORIZONTAL));
    window->SetScrollPos(wxHORIZONTAL, 7);
    EXPECT_EQ(state->horizontal.skin.position, window->GetScrollPos(wxHORIZONTAL));
    setTheme(0);
    EXPECT_EQ(window->scrollBarState(), state);
}

} // namespace
