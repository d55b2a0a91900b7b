/*
 * Checks which frame an edit gets and how it is drawn, and how ButtonEdit joins a text field with
 * a button. The rules come first with plain values: chooseEditFrame() picks kind, state and
 * colour, and two functions compute minimum sizes from a font height and a label width. One test
 * then draws the dark line into a bitmap and reads pixels back. The fixture test builds the real
 * control and checks that text, tool tip and font set on it reach its parts.
 */
#include "gui/edits/kelm_gui_wx_buttonedit.h"

#include "test_gui_app.h"

#include "gui/app/kelm_gui_wx_editframe.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

TEST(EditFrameTest, KindAndStateOfEachCase)
{
    // state is compared only for Native rows and colour only for DarkLine rows, so the values in
    // the other rows claim nothing. Among the Native rows, 1 is normal, 3 focused and 4 disabled.
    struct Case
    {
        const char* name;
        bool enabled, focused;
        long border;
        bool dark;
        EditFrameKind kind;
        int state;
        int colour;
    };
    const Case cases[] = {
        {"light themed", true, false, wxBORDER_THEME, false, EditFrameKind::Native, 1, 0},
        {"light themed focused", true, true, wxBORDER_THEME, false, EditFrameKind::Native, 3, 0},
        {"light themed disabled", false, false, wxBORDER_THEME, false, EditFrameKind::Native, 4, 0},
        {"light simple", true, true, wxBORDER_SIMPLE, false, EditFrameKind::None, 1, 0},
        {"light none", true, false, wxBORDER_NONE, false, EditFrameKind::None, 1, 0},
        {"dark simple", true, false, wxBORDER_SIMPLE, true, EditFrameKind::DarkLine, 1, wxSYS_COLOUR_BTNSHADOW},
        {"dark simple focused", true, true, wxBORDER_SIMPLE, true, EditFrameKind::DarkLine, 1, wxSYS_COLOUR_HIGHLIGHT},
        {"dark themed", true, false, wxBORDER_THEME, true, EditFrameKind::DarkLine, 1, wxSYS_COLOUR_BTNSHADOW},
        {"dark none", true, true, wxBORDER_NONE, true, EditFrameKind::None, 1, 0},
        {"other bits ignored", true, false, wxBORDER_THEME | wxTAB_TRAVERSAL, false, EditFrameKind::Native, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditFrame frame = chooseEditFrame(c.enabled, c.focused, c.border, c.dark);
        EXPECT_EQ(frame.kind, c.kind);
        if (c.kind == EditFrameKind::Native) {
            EXPECT_EQ(frame.state, c.state);
        }
        if (c.kind == EditFrameKind::DarkLine) {
            EXPECT_EQ(frame.colour, c.colour);
        }
    }
}

TEST(EditFrameTest, DarkLineIsDrawnOnTheEdge)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"frame", wxPoint(50, 50), wxSize(100, 100)));
    auto* const panel = new Panel(frame.get(), wxBORDER_SIMPLE);
    // Set after the panel exists: the theme counts when the frame is drawn. It stays in force to
    // the end, so the expected colour below is the dark one as well.
    testgui::ScopedTheme dark(1);
    wxBitmap bitmap(20, 20, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    drawThemedEditFrame(panel, dc, wxRect(0, 0, 20, 20));
    // The bitmap has to leave the device context before it is converted to an image.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const wxColour line = systemColour(wxSYS_COLOUR_BTNSHADOW);
    // The first pixel lies on the left edge, the second in the middle, which must keep the white
    // background: the frame is a line, not a filled area.
    EXPECT_EQ(wxColour(image.GetRed(0, 10), image.GetGreen(0, 10), image.GetBlue(0, 10)), line);
    EXPECT_EQ(wxColour(image.GetRed(10, 10), image.GetGreen(10, 10), image.GetBlue(10, 10)), *wxWHITE);
}

// The button is 8 larger than the font height both ways: 16 gives 24 × 24. A label wider than the
// font height sets the width instead, so 30 gives 38. The field has the same height, so both line
// up.
TEST(ButtonEditSizeTest, SquareUnlessTheLabelIsWider)
{
    EXPECT_EQ(buttonEditButtonMinSize(16, 10), wxSize(24, 24));
    EXPECT_EQ(buttonEditButtonMinSize(16, 30), wxSize(38, 24));
    EXPECT_EQ(buttonEditFieldMinSize(16), wxSize(2, 24));
}

class ButtonEditTest : public ::testing::Test
{
protected:
    ButtonEditTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"button edit", wxPoint(50, 50), wxSize(300, 100))) {}

    Owned<wxFrame> m_frame;
};

TEST_F(ButtonEditTest, ButtonFieldTextFontAndToolTip)
{
    // The frame is the parent of both controls here and destroys them with itself.
    auto* const edit = new ButtonEdit(m_frame.get(), L"value", L"...");
    const int h = defaultGuiFontHeight();
    ScreenDCWithGuiFont dc;
    // Precondition for the square button: if the label were wider than the font height, the next
    // check would fail for another reason.
    ASSERT_LT(textWidth(dc, L"..."), h);
    EXPECT_EQ(edit->button->GetMinSize(), wxSize(h + 8, h + 8));
    EXPECT_EQ(edit->edit->GetMinSize(), wxSize(2, h + 8));
    EXPECT_EQ(edit->edit->margins().left, 2);
    EXPECT_EQ(edit->edit->margins().top, 2);

    EXPECT_EQ(edit->text(), L"value");
    edit->setValue(L"other");
    EXPECT_EQ(edit->edit->value(), L"other");

    edit->SetToolTip(L"choose");
    ASSERT_NE(edit->edit->GetToolTip(), nullptr);
    EXPECT_EQ(edit->edit->GetToolTip()->GetTip(), L"choose");
    // A second text while the first is shown: the field follows it too.
    edit->SetToolTip(L"choose again");
    ASSERT_NE(edit->edit->GetToolTip(), nullptr);
    EXPECT_EQ(edit->edit->GetToolTip()->GetTip(), L"choose again");
    edit->SetToolTip(L"");
    EXPECT_EQ(edit->edit->GetToolTipText(), L"");
    edit->SetToolTip(L"choose");
    edit->UnsetToolTip();
    EXPECT_EQ(edit->edit->GetToolTip(), nullptr);

    // Six points more than before, so the parts can only match if the new font was passed on.
    wxFont font = edit->GetFont();
    font.SetPointSize(font.GetPointSize() + 6);
    EXPECT_TRUE(edit->SetFont(font));
    EXPECT_EQ(edit->edit->GetFont().GetPointSize(), font.GetPointSize());
    EXPECT_EQ(edit->button->GetFont().GetPointSize(), font.GetPointSize());

    // This label is wider than the font height, so only the width grows.
    auto* const wide = new ButtonEdit(m_frame.get(), L"", L"Choose a file");
    EXPECT_GT(wide->button->GetMinSize().x, h + 8);
    EXPECT_EQ(wide->button->GetMinSize().y, h + 8);
}

} // namespace
