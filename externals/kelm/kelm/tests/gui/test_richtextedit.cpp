#include "gui/edits/kelm_gui_wx_richtextedit.h"

#include "test_gui_app.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_multiproperty.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::gui::wx::Hyperlink;
using kelm::gui::wx::RichTextEdit;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

using Lines = std::vector<std::string>;

class RichTextEditTest : public ::testing::Test
{
protected:
    RichTextEditTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"rich", wxPoint(40, 40), wxSize(400, 300)))
    {
        m_panel = new wxPanel(m_frame.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_before = new wxButton(m_panel, wxID_ANY, L"before");
        m_edit = new RichTextEdit(m_panel);
        m_after = new wxButton(m_panel, wxID_ANY, L"after");
        sizer->Add(m_before);
        sizer->Add(m_edit, 1, wxEXPAND);
        sizer->Add(m_after);
        m_panel->SetSizer(sizer);
        m_frame->Show();
        m_panel->SetSize(400, 300);
        m_panel->Layout();
        m_edit->textEdited.connect([this](const String& t) { lines.push_back("textEdited(" + t.ToStdString() + ")"); });
        m_edit->editingFinished.connect(
            [this](const String& t) { lines.push_back("editingFinished(" + t.ToStdString() + ")"); });
        m_edit->focusLost.connect([this] { lines.push_back("focusLost"); });
        m_edit->focusGained.connect([this] { lines.push_back("focusGained"); });
    }

    void type(wchar_t character)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = int(character);
        event.m_uniChar = character;
        event.SetEventObject(m_edit);
        m_edit->GetEventHandler()->ProcessEvent(event);
        runPendingEvents();
    }

    void loseFocus()
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, m_edit->GetId());
        event.SetEventObject(m_edit);
        m_edit->GetEventHandler()->ProcessEvent(event);
    }

    Lines take()
    {
        Lines out;
        out.swap(lines);
        return out;
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
    wxButton* m_before = nullptr;
    RichTextEdit* m_edit = nullptr;
    wxButton* m_after = nullptr;
    Lines lines;
};

TEST_F(RichTextEditTest, TextSetByCodeIsNeverAnEdit)
{
    EXPECT_EQ(m_edit->GetName(), L"text");
    m_edit->setValue(L"from code");
    m_edit->SetValue(L"through the base");
    EXPECT_EQ(m_edit->text(), L"through the base");
    EXPECT_FALSE(m_edit->dirty());
    loseFocus();
    EXPECT_EQ(take(), (Lines{"focusLost"}));
    EXPECT_TRUE(m_edit->TransferDataFromWindow());
    EXPECT_EQ(take(), Lines{});
}

TEST_F(RichTextEditTest, TypingThenLeavingCommitsOnce)
{
    type(L'h');
    type(L'i');
    EXPECT_TRUE(m_edit->dirty());
    EXPECT_EQ(take(), (Lines{"textEdited(h)", "textEdited(hi)"}));
    loseFocus();
    EXPECT_EQ(take(), (Lines{"editingFinished(hi)", "focusLost"}));
    EXPECT_FALSE(m_edit->dirty());
    loseFocus();
    EXPECT_EQ(take(), (Lines{"focusLost"}));   // clean: nothing more to commit
}

TEST_F(RichTextEditTest, EveryCommitPathReportsTheEditOnce)
{
    type(L'a');
    take();
    EXPECT_TRUE(m_edit->TransferDataFromWindow());
    EXPECT_TRUE(m_edit->TransferDataFromWindow());
    EXPECT_EQ(take(), (Lines{"editingFinished(a)"}));

    type(L'b');
    take();
    wxWeakRef<wxWindow> edit(m_edit);
    m_edit->Destroy();
    EXPECT_EQ(lines, (Lines{"editingFinished(ab)"}));
    EXPECT_FALSE(edit);
}

TEST_F(RichTextEditTest, CloseCommitsAndDestroysLater)
{
    type(L'z');
    take();
    wxWeakRef<wxWindow> edit(m_edit);
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_edit->GetId());
    close.SetEventObject(m_edit);
    m_edit->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(take(), (Lines{"editingFinished(z)"}));
    EXPECT_TRUE(edit);
    testsupport::runEventLoopUntil([&] { return !edit; });
    EXPECT_FALSE(edit);
}

TEST_F(RichTextEditTest, SlotDestroyingTheEditEndsTheCommit)
{
    type(L'q');
    take();
    wxWeakRef<wxWindow> edit(m_edit);
    m_edit->editingFinished.connect([this](const String&) { delete m_edit; });
    EXPECT_TRUE(m_edit->TransferDataFromWindow());   // returns without touching the dead control
    EXPECT_EQ(take(), (Lines{"editingFinished(q)"}));
    EXPECT_FALSE(edit);
}

TEST_F(RichTextEditTest, MultipleValuesShowTheHintAndTypingCommits)
{
    m_edit->setValue(L"one");
    m_edit->showMultipleValues();
    EXPECT_EQ(m_edit->text(), L"");
    EXPECT_EQ(m_edit->GetHint(), kelm::multipleValuesVariant());
    EXPECT_FALSE(m_edit->dirty());
    EXPECT_EQ(take(), Lines{});
    type(L'7');
    loseFocus();
    EXPECT_EQ(take(), (Lines{"textEdited(7)", "editingFinished(7)", "focusLost"}));
}

TEST_F(RichTextEditTest, ClearKeepsSixLinesAndEndStaysReachable)
{
    const int minimum = m_edit->GetMinSize().y;
    EXPECT_GT(minimum, 0);
    m_edit->Clear();
    EXPECT_EQ(m_edit->GetMinSize().y, minimum);
    EXPECT_EQ(take(), Lines{});
    String many;
    for (int i = 0; i < 200; ++i)
        many += String::Format(L"line %d\n", i);
    m_edit->setValue(many);
    m_edit->ShowPosition(0);
    m_edit->scrollToEnd();
    runPendingEvents();
    EXPECT_TRUE(m_edit->isEndVisible());
}

TEST_F(RichTextEditTest, DescriptionAreaIsSkippedByTab)
{
    m_edit->setAcceptsFocus(false);
    EXPECT_FALSE(m_edit->AcceptsFocus());
    EXPECT_FALSE(m_edit->AcceptsFocusFromKeyboard());
    m_before->SetFocus();
    runPendingEvents();
    m_before->Navigate(wxNavigationKeyEvent::IsForward);
    runPendingEvents();
    EXPECT_NE(wxWindow::FindFocus(), m_edit);
    m_edit->setAcceptsFocus(true);
    EXPECT_TRUE(m_edit->AcceptsFocusFromKeyboard());
}

TEST_F(RichTextEditTest, KeepsTheTextEntryKeys)
{
    struct Case
    {
        int code;
        wchar_t character;
        bool control;
        bool kept;
    };
    const Case cases[] = {
        {'A', L'a', false, true},
        {WXK_HOME, 0, false, true},
        {WXK_DELETE, 0, false, true},
        {'A', L'a', true, false},
        {WXK_TAB, L'\t', false, false},
        {WXK_LEFT, 0, false, false},
    };
    for (const Case& c : cases)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.code;
        key.m_uniChar = c.character;
        key.SetControlDown(c.control);
        EXPECT_EQ(m_edit->keepsKey(key), c.kept) << c.code;
    }
}

TEST(RichTextEditThemeTest, DarkThemeAndSystemColourChangesColourTheText)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dark rich"));
    {
        testgui::ScopedTheme dark(1);
        auto* edit = new RichTextEdit(frame.get(), L"text");
        EXPECT_EQ(edit->GetBackgroundColour(), kelm::gui::wx::systemColour(5));
        EXPECT_EQ(edit->GetDefaultStyleEx().GetTextColour(), kelm::gui::wx::systemColour(8));
        EXPECT_EQ(edit->GetBasicStyle().GetBackgroundColour(), kelm::gui::wx::systemColour(5));
        // Clearing drops the styles; the theme comes back.
        edit->Clear();
        EXPECT_EQ(edit->GetBasicStyle().GetTextColour(), kelm::gui::wx::systemColour(8));
    }
    auto* light = new RichTextEdit(frame.get());
    wxRichTextAttr odd;
    odd.SetTextColour(wxColour(1, 2, 3));
    light->SetDefaultStyle(odd);
    wxSysColourChangedEvent changed;
    changed.SetEventObject(light);
    light->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(light->GetDefaultStyleEx().GetTextColour(), kelm::gui::wx::systemColour(8));
    EXPECT_EQ(light->GetDefaultStyleEx().GetBackgroundColour(), kelm::gui::wx::systemColour(5));
}

// ---- Hyperlink

class HyperlinkTest : public ::testing::Test
{
protected:
    HyperlinkTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"link", wxPoint(40, 40), wxSize(300, 100)))
    {
        m_link = new Hyperlink(m_frame.get(), L"open the page");
        m_link->SetURL(L"https://example.org/page");
        m_previous = Hyperlink::setOpener([this](const String& url) {
            opened.push_back(url.ToStdString());
            return true;
        });
        m_frame->Show();
    }
    ~HyperlinkTest() override { Hyperlink::setOpener(m_previous); }

    void click()
    {
        wxHyperlinkEvent event(m_link, m_link->GetId(), m_link->GetURL());
        m_link->GetEventHandler()->ProcessEvent(event);
    }

    Owned<wxFrame> m_frame;
    Hyperlink* m_link = nullptr;
    Hyperlink::Opener m_previous;
    std::vector<std::string> opened;
};

TEST_F(HyperlinkTest, WithoutASlotTheUrlIsOpenedOnce)
{
    EXPECT_EQ(m_link->GetName(), L"hyperlink");
    EXPECT_EQ(m_link->GetNormalColour(), wxColour(0, 74, 255));
    EXPECT_EQ(m_link->GetHoverColour(), wxColour(0, 74, 255));
    EXPECT_EQ(m_link->GetVisitedColour(), wxColour(170, 0, 0));
    click();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_TRUE(m_link->GetVisited());
}

TEST_F(HyperlinkTest, ASlotTakesTheClick)
{
    int clicks = 0;
    m_link->clicked.connect([&] { ++clicks; });
    click();
    click();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HyperlinkTest, ASlotOfADeadReceiverNoLongerTakesTheClick)
{
    {
        Owned<wxFrame> receiver(new wxFrame(nullptr, wxID_ANY, L"receiver"));
        auto* panel = new kelm::gui::wx::RichTextEdit(receiver.get());
        m_link->clicked.connect(panel, [] {});
    }
    click();
    EXPECT_EQ(opened.size(), 1u);
}

TEST(HyperlinkThemeTest, DarkColours)
{
    testgui::ScopedTheme dark(1);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dark link"));
    auto* link = new Hyperlink(frame.get(), L"dark");
    EXPECT_EQ(link->GetNormalColour(), wxColour(122, 192, 255));
    EXPECT_EQ(link->GetHoverColour(), wxColour(122, 192, 255));
    EXPECT_EQ(link->GetVisitedColour(), wxColour(241, 241, 241));
}

} // namespace

// ---- Screenshots for people; nothing compares pixels.

#include "gui/app/kelm_gui_wx_panel.h"
#include "test_gui_buttonsupport.h"

namespace {

void shootRichText(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Rich text", wxPoint(60, 60), wxSize(360, 220)));
    auto* host = new kelm::gui::wx::Panel(frame.get());
    auto* edit = new RichTextEdit(host);
    edit->showMultipleValues();
    auto* link = new Hyperlink(host, L"Open the documentation");
    link->SetURL(L"https://example.org/");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(edit, 1, wxEXPAND | wxALL, 8);
    column->Add(link, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    host->SetSizer(column);
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("richtext_multiple_") + (dark ? "dark" : "light")).empty());
}

TEST(RichTextScreenshots, MultipleValuesAndALinkLight)
{
    shootRichText(false);
}

TEST(RichTextScreenshots, MultipleValuesAndALinkDark)
{
    shootRichText(true);
}

} // namespace
