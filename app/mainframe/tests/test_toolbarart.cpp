// The main tool bar's art: the colour behind a tool by its state (a table), the art's own
// colours, tools drawn on that colour with the art's highlight put back after every drawing,
// and a clone that draws the same.
#include "menus/mainframe_toolbarart.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gui = kelm::gui::wx;

namespace {

// Colours compared as text, so that a failure shows their components.
std::string rgba(const wxColour& colour)
{
    return std::to_string(colour.Red()) + ", " + std::to_string(colour.Green()) + ", " +
           std::to_string(colour.Blue()) + ", " + std::to_string(colour.Alpha());
}

constexpr int Hover = gui::ToolStateHover;
constexpr int Pressed = gui::ToolStatePressed;
constexpr int Disabled = gui::ToolStateDisabled;
constexpr int Checked = gui::ToolStateChecked;

// The tool states of the table, each with what it must be drawn on.
enum class Expect { Highlight, Checked, Mixed };
struct StateCase
{
    const char* what;
    int state;
    bool sticky;
    Expect expect;
};
constexpr StateCase StateCases[] = {
    {"idle", 0, false, Expect::Highlight},
    {"hovered", Hover, false, Expect::Highlight},
    {"sticky", 0, true, Expect::Highlight},
    {"checked idle", Checked, false, Expect::Checked},
    {"checked hovered", Checked | Hover, false, Expect::Mixed},
    {"checked sticky", Checked, true, Expect::Mixed},
    {"checked pressed", Checked | Pressed | Hover, false, Expect::Highlight},
    {"checked disabled", Checked | Disabled, true, Expect::Highlight},
    {"pressed", Pressed, false, Expect::Highlight},
};

TEST(CustomToolHighlight, ByState)
{
    const wxColour highlight(100, 100, 100);
    const wxColour checked(200, 0, 50);
    // 70 % toward checked: (170, 30, 65); then 20 % toward white: (187, 75, 103).
    const wxColour mixed(187, 75, 103);
    for (const StateCase& c : StateCases) {
        const wxColour expected = c.expect == Expect::Checked ? checked
                                  : c.expect == Expect::Mixed  ? mixed
                                                               : highlight;
        EXPECT_EQ(rgba(customToolHighlight(c.state, c.sticky, highlight, checked)), rgba(expected)) << c.what;
    }
}

class CustomToolBarArtTest : public testing::Test
{
protected:
    static wxAuiToolBarItem item(int state, bool sticky)
    {
        wxAuiToolBarItem tool;
        tool.SetId(1);
        tool.SetKind(wxITEM_CHECK);
        tool.SetState(state);
        tool.SetSticky(sticky);   // wxWidgets makes new items sticky
        return tool;
    }

    // The colour in the middle of a tool drawn at (5, 5, 24, 20) on a marker-coloured canvas.
    wxColour drawnOn(CustomToolBarArt& art, const wxAuiToolBarItem& tool)
    {
        wxBitmap bitmap(40, 30, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(1, 2, 3)));
            dc.Clear();
            art.DrawButton(dc, frame.get(), tool, wxRect(5, 5, 24, 20));
        }
        const wxImage image = bitmap.ConvertToImage();
        return {image.GetRed(15, 15), image.GetGreen(15, 15), image.GetBlue(15, 15)};
    }

    std::unique_ptr<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Art")};
};

TEST_F(CustomToolBarArtTest, ColoursComeFromTheSystemColours)
{
    const CustomToolBarArt art;
    EXPECT_EQ(rgba(art.checkedColour()), rgba(gui::systemColour(13)));
    EXPECT_EQ(rgba(art.highlightColour()), rgba(gui::BlendColour(gui::systemColour(15), gui::systemColour(18), 0.05)));
}

TEST_F(CustomToolBarArtTest, ToolsAreDrawnOnTheirStateColourAndTheHighlightIsPutBack)
{
    CustomToolBarArt art;
    const wxColour highlight = art.highlightColour();
    const wxColour mixed = gui::BlendColour(gui::BlendColour(highlight, art.checkedColour(), 0.7), *wxWHITE, 0.2);
    for (const StateCase& c : StateCases) {
        SCOPED_TRACE(c.what);
        const wxAuiToolBarItem tool = item(c.state, c.sticky);
        const wxColour expected = c.expect == Expect::Checked ? art.checkedColour()
                                  : c.expect == Expect::Mixed  ? mixed
                                                               : highlight;
        EXPECT_EQ(rgba(art.buttonHighlight(tool)), rgba(expected));
        const wxColour drawn = drawnOn(art, tool);
        // A disabled tool, and an idle unchecked one, get no background at all.
        const bool filled = (c.state & Disabled) == 0 && (c.sticky || (c.state & (Hover | Pressed | Checked)) != 0);
        EXPECT_EQ(rgba(drawn), rgba(filled ? expected : wxColour(1, 2, 3)));
        EXPECT_EQ(rgba(art.highlightColour()), rgba(highlight)) << "after the drawing";
    }
}

TEST_F(CustomToolBarArtTest, ACloneChoosesAndDrawsTheSameColours)
{
    CustomToolBarArt art;
    const std::unique_ptr<wxAuiToolBarArt> made(art.Clone());
    auto* const clone = dynamic_cast<CustomToolBarArt*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(rgba(clone->checkedColour()), rgba(art.checkedColour()));
    EXPECT_EQ(rgba(clone->highlightColour()), rgba(art.highlightColour()));
    for (const StateCase& c : StateCases) {
        SCOPED_TRACE(c.what);
        const wxAuiToolBarItem tool = item(c.state, c.sticky);
        EXPECT_EQ(rgba(clone->buttonHighlight(tool)), rgba(art.buttonHighlight(tool)));
        EXPECT_EQ(rgba(drawnOn(*clone, tool)), rgba(drawnOn(art, tool)));
    }
}

} // namespace
