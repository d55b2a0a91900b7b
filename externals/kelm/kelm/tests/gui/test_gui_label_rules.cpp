// The icon label's details: icon, a five-pixel gap and the label centred beside it; a left
// press on any of its three windows emits clicked once and goes on to that window's own
// handling; colours passed on to label and icon; the font to the label only.

#include "gui/buttons/kelm_gui_wx_label.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;

class IconLabelRules : public testing::Test
{
protected:
    IconLabelRules() : m_frame(new wxFrame(nullptr, wxID_ANY, L"icon label", wxPoint(30, 30), wxSize(300, 120)))
    {
        m_label = new IconLabel(m_frame.get(), testgui::solidIcon(wxColour(0, 128, 0), 16), L"Press a key");
        m_label->clicked.connect([this] { ++m_clicks; });
        m_frame->Show();
        testsupport::runPendingEvents();
    }

    testgui::Owned<wxFrame> m_frame;
    IconLabel* m_label = nullptr;
    int m_clicks = 0;
};

TEST_F(IconLabelRules, IconThenFivePixelsThenTheLabelCentredBesideIt)
{
    const wxRect icon = m_label->image()->GetRect();
    const wxRect text = m_label->label()->GetRect();
    EXPECT_EQ(icon.x, 0);
    EXPECT_EQ(text.x, icon.GetRight() + 1 + 5);
    EXPECT_NEAR(text.y + text.height / 2.0, m_label->GetClientSize().y / 2.0, 1.0);
    EXPECT_EQ(m_label->label()->fullText(), String(L"Press a key"));
    EXPECT_EQ(m_label->GetName(), wxString(L"kelmpanel"));
}

TEST_F(IconLabelRules, LeftPressOnEachPartEmitsOnceAndIsLeftToThatPart)
{
    struct Part
    {
        const char* name;
        wxWindow* window;
    } parts[] = {
        {"panel", m_label},
        {"icon", m_label->image()},
        {"label", m_label->label()},
    };
    for (const Part& part : parts) {
        m_clicks = 0;
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(part.window);
        // Skipped by the last handler: the part's own (native) handling still gets the press.
        EXPECT_FALSE(part.window->GetEventHandler()->ProcessEvent(press)) << part.name;
        EXPECT_TRUE(press.GetSkipped()) << part.name;
        EXPECT_EQ(m_clicks, 1) << part.name;
    }

    // Other buttons and the release are not clicks.
    for (const wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN}) {
        m_clicks = 0;
        wxMouseEvent event(type);
        m_label->image()->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(m_clicks, 0);
    }
}

TEST_F(IconLabelRules, ColoursArePassedOnToLabelAndIcon)
{
    const wxColour back(12, 34, 56);
    const wxColour fore(200, 180, 160);
    EXPECT_TRUE(m_label->SetBackgroundColour(back));
    EXPECT_TRUE(m_label->SetForegroundColour(fore));
    for (wxWindow* const part : {static_cast<wxWindow*>(m_label->label()), static_cast<wxWindow*>(m_label->image())}) {
        EXPECT_EQ(part->GetBackgroundColour(), back) << String(part->GetName());
        EXPECT_EQ(part->GetForegroundColour(), fore) << String(part->GetName());
    }
    // The same colour again still answers true.
    EXPECT_TRUE(m_label->SetBackgroundColour(back));
    EXPECT_TRUE(m_label->SetForegroundColour(fore));
}

TEST_F(IconLabelRules, FontGoesToPanelAndLabelNotToTheIcon)
{
    const wxFont iconFont = m_label->image()->GetFont();
    wxFont large = m_label->GetFont();
    large.SetPointSize(large.GetPointSize() + 9);
    large.MakeItalic();
    EXPECT_TRUE(m_label->SetFont(large));
    EXPECT_EQ(m_label->GetFont(), large);
    EXPECT_EQ(m_label->label()->GetFont(), large);
    EXPECT_EQ(m_label->image()->GetFont(), iconFont);
    EXPECT_NE(m_label->image()->GetFont(), large);
}
