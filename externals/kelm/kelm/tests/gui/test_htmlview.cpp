/*
 * Checks the sizes the HTML view reports for a page, that a clicked link reaches the handlers
 * without the view loading its target, and that a scroll target shares the view's tool tip. The
 * view tests set a page from a string, which lays it out at once, and then read sizes or text
 * back. The last test needs no window and works on the app's user settings.
 */
#include "gui/html/kelm_gui_wx_htmlview.h"

#include "test_gui_app.h"

#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <vector>

using kelm::String;
using kelm::gui::wx::HtmlView;
using kelm::gui::wx::ReadUserSetting;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Reaches the view's own link step directly, with no handler bound.
class LinkView : public HtmlView
{
public:
    using HtmlView::HtmlView;
    using HtmlView::OnLinkClicked;
};

// The view is a child of the frame, which deletes it, so m_view is a plain pointer. The frame is
// shown and pending events are run before a test starts, so the view is on screen by then.
class HtmlViewTest : public ::testing::Test
{
protected:
    HtmlViewTest()
    {
        // Without scrollbars the width left for the text does not depend on how long the page is.
        m_view = new LinkView(m_frame.get(), wxID_ANY, wxHW_SCROLLBAR_NEVER, L"htmlWindow");
        m_view->SetSize(300, 100);
        m_frame->Show();
        runPendingEvents();
    }

    Owned<wxFrame> m_frame{new wxFrame(nullptr, wxID_ANY, L"html", wxPoint(30, 30), wxSize(400, 300))};
    LinkView* m_view = nullptr;
};

TEST_F(HtmlViewTest, ReportsTheLaidOutPage)
{
    EXPECT_EQ(m_view->GetName(), L"htmlWindow");
    ASSERT_TRUE(m_view->SetPage(L"<html><body><p>one</p></body></html>"));
    ASSERT_TRUE(m_view->hasPage());
    // Kept as the measure for the next page: the same paragraph with two line breaks must come out
    // taller.
    const int oneLine = m_view->rootHeight();
    EXPECT_GT(oneLine, 0);
    EXPECT_GT(m_view->rootWidth(), 0);
    EXPECT_LE(m_view->rootMaxTotalWidth(), 300);

    m_view->SetPage(L"<html><body><p>one<br/>two<br/>three</p></body></html>");
    EXPECT_GT(m_view->rootHeight(), oneLine);
    // A narrow word stays narrow in its widest line, whatever the view's width.
    m_view->SetPage(L"<p>x</p>");
    EXPECT_LT(m_view->rootMaxTotalWidth(), m_view->rootWidth());

    // Broken markup still lays out.
    EXPECT_TRUE(m_view->SetPage(L"<b><i><table><tr><td>cell<a href="));
    EXPECT_TRUE(m_view->hasPage());
}

TEST_F(HtmlViewTest, LinksAreNeverFollowedByTheView)
{
    m_view->SetPage(L"<p>start</p>");
    // Called directly, with no cell and no handler involved. Both targets use schemes that the wx
    // file system can load, so following one would replace the text "start".
    m_view->OnLinkClicked(wxHtmlLinkInfo(L"memory:elsewhere.html"));
    m_view->OnLinkClicked(wxHtmlLinkInfo(L"file:///etc/hostname"));
    runPendingEvents();
    EXPECT_EQ(m_view->ToText().Trim(true).Trim(false), L"start");
    // The page came from a string, so the name of an opened page stays empty unless a link was
    // loaded.
    EXPECT_TRUE(m_view->GetOpenedPage().empty());
}

// A click on a link as the view's own cells deliver it: the handlers get the target as
// written, and the view stays on its page.
TEST_F(HtmlViewTest, ClickedLinksReachTheHandlersUnchanged)
{
    std::vector<String> clicked;
    m_view->Bind(wxEVT_HTML_LINK_CLICKED, [&clicked](wxHtmlLinkEvent& event) {
        clicked.push_back(event.GetLinkInfo().GetHref());
    });
    struct Case
    {
        // The href as it stands in the markup; target is what the handler should get. The parser
        // decodes entities, so "a=1&amp;b" arrives as "a=1&b", while the other three come through
        // as written.
        const wchar_t* written;
        const wchar_t* target;
    } cases[] = {
        {L"notes?a=1&amp;b", L"notes?a=1&b"},
        {L"memory:elsewhere.html", L"memory:elsewhere.html"},
        {L"file:///etc/hostname", L"file:///etc/hostname"},
        {L"#part", L"#part"},
    };
    for (const Case& c : cases) {
        const String target = c.target;
        clicked.clear();
        m_view->SetPage(L"<p>start <a href=\"" + String(c.written) + L"\">link</a></p>");
        // The cells belong to the view and the next SetPage replaces them, so these pointers hold
        // for one round of the loop only.
        wxHtmlContainerCell* const root = m_view->GetInternalRepresentation();
        const wxHtmlCell* found = nullptr;
        // Walks the cells that hold content and stops at the first with a link. The word "start"
        // has none, so it is passed over.
        for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), nullptr); cell && found == nullptr; ++cell)
            if (cell->GetLink() != nullptr)
                found = *cell;
        ASSERT_NE(found, nullptr) << target;
        // One pixel inside the cell's corner, in coordinates of the root, which is what
        // FindCellByPos expects. The cell is then looked up by position, as for a real mouse
        // click.
        const wxPoint at = found->GetAbsPos(root) + wxPoint(1, 1);
        wxHtmlCell* const link = root->FindCellByPos(at.x, at.y);
        ASSERT_NE(link, nullptr) << target;
        const wxMouseEvent up(wxEVT_LEFT_UP);
        EXPECT_TRUE(link->ProcessMouseClick(m_view, wxPoint(1, 1), up)) << target;
        runPendingEvents();
        // Compares the whole list, so a click reported twice fails just like a wrong target.
        EXPECT_EQ(clicked, std::vector<String>{target});
        EXPECT_EQ(m_view->ToText().Trim(true).Trim(false), L"start link") << target;
        EXPECT_TRUE(m_view->GetOpenedPage().empty()) << target;
    }
}

TEST_F(HtmlViewTest, ScrollTargetGetsTheToolTip)
{
    auto* const target = new wxPanel(m_frame.get());
    EXPECT_EQ(m_view->scrollTarget(), m_view);
    m_view->SetToolTip(L"before");
    // The tip set earlier is handed over when the target is set; later tips go to the view and the
    // target alike. A null target makes the view its own target again.
    m_view->setScrollTarget(target);
    EXPECT_EQ(m_view->scrollTarget(), target);
    EXPECT_EQ(target->GetToolTipText(), L"before");
    m_view->SetToolTip(L"after");
    EXPECT_EQ(target->GetToolTipText(), L"after");
    EXPECT_EQ(m_view->GetToolTipText(), L"after");
    m_view->setScrollTarget(nullptr);
    EXPECT_EQ(m_view->scrollTarget(), m_view);
    // The second argument says that the path is a folder, which need not exist. Only the end of
    // the result is compared, leaving room for a prefix.
    m_view->changePathTo(L"/nonexistent/folder/", true);
    EXPECT_TRUE(m_view->fileSystem().GetPath().EndsWith(L"/nonexistent/folder/")) << m_view->fileSystem().GetPath();
}

TEST(UserSetting, ValueOrTheDefault)
{
    kelm::ISettings& settings = testsupport::testApp().userSettings();
    // Clears a value left by an earlier run, which would otherwise be returned in place of the
    // fallback. The key is removed again at the end because the settings belong to the shared app.
    settings.remove(L"htmlview/test");
    EXPECT_EQ(ReadUserSetting(L"htmlview/test", L"fallback"), L"fallback");
    settings.setValue(L"htmlview/test", kelm::Variant(String(L"stored")));
    EXPECT_EQ(ReadUserSetting(L"htmlview/test", L"fallback"), L"stored");
    settings.remove(L"htmlview/test");
}

} // namespace
