#include "gui/popups/kelm_gui_wx_tooltip.h"

#include "gui/popups/kelm_gui_popuplayout.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/html/kelm_gui_wx_htmlview.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/time.h>

#include <gtest/gtest.h>

#include <vector>

using kelm::String;
using kelm::gui::wx::chooseTipSize;
using kelm::gui::wx::placeTip;
using kelm::gui::wx::plainTipBody;
using kelm::gui::wx::TipLayout;
using kelm::gui::wx::tipLayoutSize;
using kelm::gui::wx::TipPage;
using kelm::gui::wx::TipPlacement;
using kelm::gui::wx::ToolTip;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

TEST(TipText, PlainTextIsOneEscapedParagraph)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* body;
    } cases[] = {
        {L"a < b & c\nd", L"<p>a &lt; b &amp; c<br/>d</p>"},
        {L"x  y", L"<p>x &nbsp;y</p>"},
        {L" lead and trail ", L"<p>&nbsp;lead and trail&nbsp;</p>"},
        {L"tab\there \"q\" 'a'", L"<p>tab\there \"q\" 'a'</p>"},
        {L"two\n\nbreaks", L"<p>two<br/><br/>breaks</p>"},
        // A blank that begins a line stays, as HTML would drop it after the break.
        {L"a\n b\n  c ", L"<p>a<br/>&nbsp;b<br/>&nbsp;&nbsp;c&nbsp;</p>"},
        // The marker only counts at the start; elsewhere it is text.
        {L"a <!--html--> b", L"<p>a &lt;!--html--&gt; b</p>"},
        {L"", L"<p></p>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainTipBody(c.text), c.body) << String(c.text);

    EXPECT_TRUE(kelm::gui::wx::isHtmlTipText(L"<!--html--><b>x</b>"));
    EXPECT_FALSE(kelm::gui::wx::isHtmlTipText(L" <!--html-->"));
    EXPECT_FALSE(kelm::gui::wx::isHtmlTipText(L"<!--HTML-->"));
}

TEST(TipText, PageCarriesTheColoursOnItsBody)
{
    TipPage page;
    page.background = kelm::gui::wx::SmartColour(wxColour(0xFF, 0xFF, 0xE1));
    page.textColour = kelm::gui::wx::SmartColour(wxColour(0, 0, 0));
    page.linkColour = kelm::gui::wx::SmartColour(wxColour(0x33, 0x99, 0xFF));
    EXPECT_EQ(page.html(L"<p>x</p>"), L"<html><body bgcolor=\"#FFFFE1\" text=\"#000000\" link=\"#3399FF\">\n"
                                      L"<p>x</p>\n</body>\n</html>\n");
    page.body = L"b";
    EXPECT_EQ(page.html(), L"<html><body bgcolor=\"#FFFFE1\" text=\"#000000\" link=\"#3399FF\">\nb\n</body>\n</html>\n");
}

// A dark desktop's selection blue is too dark to read as a link on its window colour: the
// page lifts it toward white, as the toasts' titles are.
TEST(TipText, DarkPagesGetLinksThatStandOut)
{
    TipPage page;
    page.background = kelm::gui::wx::SmartColour(wxColour(36, 36, 36));
    page.textColour = kelm::gui::wx::SmartColour(wxColour(230, 230, 230));
    page.linkColour = kelm::gui::wx::SmartColour(wxColour(21, 83, 158));
    const String html = page.html(L"<a href=\"x\">x</a>");
    const std::size_t at = html.find(L"link=\"#");
    ASSERT_NE(at, String::npos) << html;
    const wxColour link(wxString(L"#") + wxString(html.substr(at + 7, 6)));
    EXPECT_NE(link, wxColour(21, 83, 158));
    EXPECT_GE(kelm::gui::wx::contrastRatio(link, wxColour(36, 36, 36)), kelm::gui::wx::MinimumAccentContrast);
}

TEST(TipSize, FirstWidthThatFitsTheLimit)
{
    struct Case
    {
        const char* name;
        std::vector<int> heights;   // at 200, 300, 400, 500
        int limit;
        int width;
        std::size_t layouts;
    } cases[] = {
        {"short text", {20, 20, 20, 20}, 400, 200, 1},
        {"grows to 300", {600, 390, 300, 200}, 400, 300, 2},
        {"grows to 400", {900, 600, 400, 300}, 400, 400, 3},
        {"never fits: 500", {2000, 1500, 1200, 900}, 400, 500, 4},
    };
    for (const Case& c : cases) {
        std::vector<int> tried;
        const wxSize size = chooseTipSize(
            [&](int width) {
                tried.push_back(width);
                return wxSize(width, c.heights[tried.size() - 1]);
            },
            c.limit);
        EXPECT_EQ(size.GetWidth(), c.width) << c.name;
        EXPECT_EQ(size.GetHeight(), c.heights[tried.size() - 1]) << c.name;
        EXPECT_EQ(tried.size(), c.layouts) << c.name;
    }

    // With a page: the narrower of content and widest line, plus the padding; without one,
    // the width tried and one line of the font.
    EXPECT_EQ(tipLayoutSize(TipLayout{true, 150, 120, 40}, 200, 10, 13), wxSize(130, 40));
    EXPECT_EQ(tipLayoutSize(TipLayout{true, 90, 180, 16}, 200, 20, 13), wxSize(110, 16));
    EXPECT_EQ(tipLayoutSize(TipLayout{false, 0, 0, 0}, 400, 20, 13), wxSize(400, 21));
}

TEST(TipPlacement, BesideTheWindowInsideTheWorkArea)
{
    const wxRect screen(0, 0, 1600, 1200);
    struct Case
    {
        const char* name;
        wxSize size;
        wxPoint origin;
        wxSize window;
        wxRect area;
        wxPoint mouse;
        int scale;
        wxRect want;
    } cases[] = {
        // A one-line button with more room below: the tip starts on its last row.
        {"below a button", {150, 40}, {100, 100}, {80, 25}, screen, {110, 110}, 1, {110, 124, 150, 40}},
        {"at least 64 wide", {30, 20}, {100, 100}, {80, 25}, screen, {110, 110}, 1, {110, 124, 64, 20}},
        {"at least 64 scaled", {30, 20}, {100, 100}, {80, 25}, screen, {110, 110}, 2, {110, 124, 128, 20}},
        // Near the right edge it moves left, its last column on the area's.
        {"right edge", {150, 40}, {1500, 100}, {80, 25}, screen, {1550, 110}, 1, {1449, 124, 150, 40}},
        {"never left of the area", {150, 40}, {80, 100}, {80, 25}, {100, 0, 1500, 1200}, {50, 110}, 1,
         {100, 124, 150, 40}},
        {"wider than the area", {2000, 40}, {80, 100}, {80, 25}, screen, {500, 110}, 1, {0, 124, 2000, 40}},
        // Near the bottom of the screen it goes above the button.
        {"above a low button", {150, 40}, {100, 1170}, {80, 25}, screen, {110, 1180}, 1, {110, 1130, 150, 40}},
        // Over a window taller than a line: below the pointer.
        {"grid cell", {150, 40}, {100, 100}, {600, 400}, screen, {300, 250}, 1, {300, 274, 150, 40}},
        {"grid cell scaled", {150, 40}, {100, 100}, {600, 400}, screen, {300, 250}, 2, {300, 298, 150, 40}},
        {"31 is one line", {150, 40}, {100, 100}, {80, 31}, screen, {110, 110}, 1, {110, 130, 150, 40}},
        {"32 is taller", {150, 40}, {100, 100}, {80, 32}, screen, {110, 110}, 1, {110, 134, 150, 40}},
        // A long text is cut at the larger room.
        {"cut below", {150, 5000}, {100, 100}, {80, 25}, screen, {110, 110}, 1, {110, 124, 150, 1076}},
        {"cut above", {150, 5000}, {100, 1000}, {80, 25}, screen, {110, 1010}, 1, {110, 0, 150, 1000}},
        // A work area of a display above the first measures from its own edges.
        {"display above", {150, 40}, {100, -30}, {80, 20}, {0, -1200, 1600, 1200}, {110, -25}, 1,
         {110, -70, 150, 40}},
        {"area below a bar", {150, 5000}, {100, 1150}, {80, 20}, {0, 200, 1600, 1000}, {110, 1160}, 1,
         {110, 200, 150, 950}},
        // A window reaching past both edges of the area (a large canvas scrolled into view)
        // leaves no room on either side: the tip keeps its height, at most the area's.
        {"window past both edges", {150, 40}, {100, -100}, {600, 1500}, screen, {300, 250}, 1, {300, 274, 150, 40}},
        {"long text past both edges", {150, 5000}, {100, -100}, {600, 1500}, screen, {300, 250}, 1,
         {300, 274, 150, 1200}},
    };
    for (const Case& c : cases) {
        TipPlacement p;
        p.size = c.size;
        p.clientOrigin = c.origin;
        p.windowSize = c.window;
        p.workArea = c.area;
        p.mouse = c.mouse;
        p.fontHeight = 13;
        p.minimumWidth = 64 * c.scale;
        p.pointerGap = 24 * c.scale;
        EXPECT_EQ(placeTip(p), c.want) << c.name;
    }
}

// A frame with a button whose tip the window tests show.
class ToolTipWindow : public ::testing::Test
{
protected:
    ToolTipWindow()
    {
        m_frame->SetPosition(wxPoint(100, 100));
        // One line high: the tip goes beside the button, not under the pointer.
        auto* const panel = new wxPanel(m_frame.get());
        m_button = new wxButton(panel, wxID_ANY, L"Button", wxPoint(20, 20),
                                wxSize(100, kelm::gui::wx::defaultGuiFontHeight() + 10));
        m_button->SetToolTip(L"Saves the page");
        m_frame->Show();
        runPendingEvents();
    }

    Owned<wxFrame> m_frame{new wxFrame(nullptr, wxID_ANY, L"tips", wxDefaultPosition, wxSize(500, 400))};
    wxButton* m_button = nullptr;
};

TEST_F(ToolTipWindow, ShowsPlainAndHtmlTextsAsTheirCharacters)
{
    auto* const tip = new ToolTip(m_frame.get());
    EXPECT_FALSE(tip->AcceptsFocus());
    EXPECT_FALSE(tip->AcceptsFocusFromKeyboard());
    struct Case
    {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"a < b & c", L"a < b & c"},
        {L"<!--html--><b>bold</b>", L"bold"},
        {L"<b>not bold</b>", L"<b>not bold</b>"},
        {L"<!--html--><b><i>broken", L"broken"},
        // A reference to no character shows as written: the view never gets a NUL.
        {L"<!--html-->a&#0;b&#xD800;c&#65;", L"a&#0;b&#xD800;cA"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        tip->setText(c.text);
        EXPECT_EQ(tip->text(), c.text);
        EXPECT_EQ(tip->htmlView()->ToText().Trim(true).Trim(false), c.shown) << String(c.text);
    }
    tip->Destroy();
}

// A plain text shows as typed: the blanks that begin a line after a break too.
TEST_F(ToolTipWindow, ShowsBlanksAfterLineBreaksAsTyped)
{
    auto* const tip = new ToolTip(m_frame.get());
    struct Case
    {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"line\n indented\n  twice\n   thrice", L"line\n indented\n  twice\n   thrice"},
        {L"a\n b  c", L"a\n b  c"},
    };
    for (const Case& c : cases) {
        tip->setText(c.text);
        String shown = tip->htmlView()->ToText();
        shown.Replace(L"\u00A0", L" ");
        // Each text begins and ends with a letter: the paragraph's own line breaks go.
        EXPECT_EQ(shown.Trim(true).Trim(false), c.shown) << String(c.text);
    }
    tip->Destroy();
}

// Characters beyond ASCII travel as references; the view must know every one it is given.
TEST_F(ToolTipWindow, ShowsEveryCharacterOfAPlainText)
{
    auto* const tip = new ToolTip(m_frame.get());
    const std::pair<wchar_t, wchar_t> ranges[] = {{0xA1, 0x24F}, {0x370, 0x3FF}, {0x2010, 0x2044},
                                                   {0x20A0, 0x20BF}, {0x2100, 0x22FF}, {0x2500, 0x266F}};
    for (const auto& [first, last] : ranges) {
        String text;
        for (wchar_t c = first; c <= last; ++c)
            if (c != 0xAD && !(c >= 0x2028 && c <= 0x202F))   // the soft hyphen and the separators lay out as nothing
                text += c;
        tip->setText(text);
        const String shown = tip->htmlView()->ToText().Trim(true).Trim(false);
        for (std::size_t i = 0; i < text.length(); ++i)
            EXPECT_NE(shown.find(text[i]), String::npos)
                << "U+" << std::hex << static_cast<unsigned>(text[i]) << " shown as " << shown.ToStdString();
    }
    tip->Destroy();
}

TEST_F(ToolTipWindow, SizeIsCachedUntilTheTextChanges)
{
    auto* const tip = new ToolTip(m_frame.get());
    tip->setText(L"Short");
    const wxSize shortSize = tip->bestSize();
    EXPECT_GT(shortSize.GetWidth(), 0);
    EXPECT_LT(shortSize.GetWidth(), kelm::gui::wx::dpiScale(tip, 200));
    EXPECT_LE(shortSize.GetHeight(), kelm::gui::wx::dpiScale(tip, 400));

    String words;
    for (int i = 0; i < 400; ++i)
        words += L"word ";
    tip->setText(words);
    const wxSize longSize = tip->bestSize();
    EXPECT_GT(longSize.GetWidth(), kelm::gui::wx::dpiScale(tip, 400));
    EXPECT_GT(longSize.GetHeight(), shortSize.GetHeight());
    // Cached: the view's own size changing does not matter until the text does.
    tip->htmlView()->SetSize(10, 10);
    EXPECT_EQ(tip->bestSize(), longSize);

    // A very long text is cut at the room the work area has.
    tip->setText(String(100000, L'x'));
    tip->place(m_button, m_button->ClientToScreen(wxPoint(5, 5)));
    EXPECT_LE(tip->GetSize().GetHeight(), wxDisplay(0U).GetClientArea().GetHeight());
    tip->Destroy();
}

// The frame leaves the view the size the page was laid out for: padding and border around
// it do not wrap the text again or cut its last line.
TEST_F(ToolTipWindow, ShownTipHoldsTheWholeLaidOutPage)
{
    const wchar_t* const texts[] = {
        L"Short",
        L"Writes the page as a PNG file.",
        L"<!--html--><b>Export</b><br/>Writes the page as a PNG file.<br/>Shortcut: <i>Ctrl+E</i>",
        L"one\ntwo\nthree\nfour",
    };
    auto* const tip = new ToolTip(m_frame.get());
    for (const wchar_t* const text : texts) {
        m_button->SetToolTip(text);
        tip->showFor(m_button, m_button->ClientToScreen(wxPoint(10, 10)));
        runPendingEvents();
        const wxSize best = tip->bestSize();
        const wxSize view = tip->htmlView()->GetClientSize();
        EXPECT_GE(view.GetWidth(), best.GetWidth()) << String(text);
        EXPECT_GE(view.GetHeight(), best.GetHeight()) << String(text);
        // Laid out again at the size shown, the page is as high as when it was measured.
        EXPECT_EQ(tip->htmlView()->rootHeight(), best.GetHeight()) << String(text);
        tip->Hide();
    }
    tip->Destroy();
}

TEST_F(ToolTipWindow, ShowForMovesToTheWindowAndTakesItsText)
{
    auto* const tip = new ToolTip(m_frame.get());
    const wxPoint mouse = m_button->ClientToScreen(wxPoint(10, 10));
    const int buttonBottom = m_button->ClientToScreen(wxPoint(0, 0)).y + m_button->GetSize().GetHeight() - 1;
    tip->showFor(m_button, mouse);
    EXPECT_EQ(tip->GetParent(), m_button);
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->text(), L"Saves the page");
    EXPECT_EQ(tip->GetPosition().x, mouse.x);
    // The button's last row, it being a one-line window with room below.
    EXPECT_EQ(tip->GetPosition().y, buttonBottom);
    runPendingEvents();

    EXPECT_FALSE(tip->refreshText());
    m_button->SetToolTip(L"Saved");
    EXPECT_TRUE(tip->refreshText());
    EXPECT_EQ(tip->text(), L"Saved");

    // The button takes the tip with it.
    wxWeakRef<ToolTip> watched(tip);
    m_button->Destroy();
    runPendingEvents();
    EXPECT_FALSE(watched);
}

void screenshotTip(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"tips", wxPoint(0, 0), wxSize(420, 200)));
    auto* const panel = new kelm::gui::wx::Panel(frame.get());
    panel->setBackgroundColour(kelm::gui::wx::SmartColour(15));
    auto* const button = new kelm::gui::wx::Button(panel, L"Export");
    button->SetPosition(wxPoint(30, 30));
    button->SetToolTip(L"<!--html--><b>Export</b><br/>Writes the page as a PNG file.<br/>Shortcut: <i>Ctrl+E</i>");
    frame->Show();
    runPendingEvents();
    auto* const tip = new ToolTip(frame.get());
    tip->showFor(button, button->ClientToScreen(wxPoint(20, 10)));
    // Let both windows paint before the pixels are read.
    const wxLongLong until = wxGetLocalTimeMillis() + 300;
    testsupport::runEventLoopUntil([&] { return wxGetLocalTimeMillis() > until; });
    tip->Refresh();
    tip->Update();
    runPendingEvents();
    testsupport::saveScreenshot(frame.get(), dark ? "tooltip_over_button_dark" : "tooltip_over_button_light");
}

TEST(ToolTipScreenshots, OverAButtonInBothThemes)
{
    screenshotTip(false);
    screenshotTip(true);
}

} // namespace
