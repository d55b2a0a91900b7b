// The main tool bar's art against fixed system colours: its two colours worked out by hand,
// the colour behind a tool for every combination of states, the tool actually painted on it,
// the art's highlight unchanged by any drawing, and a clone that keeps what the original had.

#include "menus/mainframe_toolbarart.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "testsupport_eventloop.h"

#include "testsupport_systemcolours.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

using testsupport::ScopedSystemColours;

// Face 15 and text 18 give the highlight 15 + (18 - 15) × 0.05 truncated: (190, 126, 42),
// every channel half way between two bytes so rounding instead would show.
constexpr gui::Rgba Face{200, 120, 40, 255};
constexpr gui::Rgba Text{10, 250, 90, 255};
constexpr gui::Rgba Selection{21, 30, 251, 255};
const wxColour Highlight(190, 126, 42);
// Highlight 0.7 toward the selection: (71.7, 58.8, 188.3) as bytes (71, 58, 188); then 0.2
// toward white: (107.8, 97.4, 201.4). Blending the unrounded first step would give 108, 98.
const wxColour Mixed(107, 97, 201);
const wxColour Checked(21, 30, 251);

ScopedSystemColours fixedColours()
{
    return ScopedSystemColours{{13, Selection}, {15, Face}, {18, Text}};
}

wxAuiToolBarItem tool(int state, bool sticky = false)
{
    wxAuiToolBarItem item;
    item.SetState(state);
    item.SetSticky(sticky);
    return item;
}

wxColour rgb(const wxColour& c)
{
    return wxColour(c.Red(), c.Green(), c.Blue());
}

} // namespace

TEST(CustomToolBarArtRules, ColoursComeFromTheSystemColoursOnceAtConstruction)
{
    const auto colours = fixedColours();
    CustomToolBarArt art;
    EXPECT_EQ(rgb(art.checkedColour()), Checked);
    EXPECT_EQ(rgb(art.highlightColour()), Highlight);
    EXPECT_EQ(art.highlightColour().Alpha(), 255);

    // Computed once: a later theme change does not reach an existing art.
    const ScopedSystemColours later{{13, gui::Rgba{1, 2, 3, 255}}, {15, gui::Rgba{4, 5, 6, 255}}};
    EXPECT_EQ(rgb(art.checkedColour()), Checked);
    EXPECT_EQ(rgb(art.highlightColour()), Highlight);
}

TEST(CustomToolBarArtRules, ColourBehindEveryCombinationOfStates)
{
    const auto colours = fixedColours();
    const CustomToolBarArt art;
    constexpr int Hover = wxAUI_BUTTON_STATE_HOVER;
    constexpr int IsChecked = wxAUI_BUTTON_STATE_CHECKED;

    // Neither pressed nor disabled: only the checked state and being under the mouse count.
    struct Case
    {
        int state;
        bool sticky;
        wxColour want;
    } cases[] = {
        {wxAUI_BUTTON_STATE_NORMAL, false, Highlight},
        {Hover, false, Highlight},
        {wxAUI_BUTTON_STATE_NORMAL, true, Highlight},
        {Hover, true, Highlight},
        {IsChecked, false, Checked},
        {IsChecked | Hover, false, Mixed},
        {IsChecked, true, Mixed},
        {IsChecked | Hover, true, Mixed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rgb(art.buttonHighlight(tool(c.state, c.sticky))), c.want)
            << "state " << c.state << " sticky " << c.sticky;
        EXPECT_EQ(rgb(customToolHighlight(c.state, c.sticky, Highlight, Checked)), c.want)
            << "state " << c.state << " sticky " << c.sticky;
    }

    // Pressed, disabled or both: the base highlight, whatever else the tool is.
    for (const int blocking : {int(wxAUI_BUTTON_STATE_PRESSED), int(wxAUI_BUTTON_STATE_DISABLED),
                               wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_DISABLED})
        for (const Case& c : cases)
            EXPECT_EQ(rgb(art.buttonHighlight(tool(c.state | blocking, c.sticky))), Highlight)
                << "state " << (c.state | blocking) << " sticky " << c.sticky;
}

class CustomToolBarArtDrawing : public testing::Test
{
protected:
    CustomToolBarArtDrawing() : m_frame(new wxFrame(nullptr, wxID_ANY, L"tools")) {}
    ~CustomToolBarArtDrawing() override
    {
        m_frame->Destroy();
        testsupport::runPendingEvents();
    }

    // The colour at the middle of a 24 × 24 tool drawn by art on a canvas of marker colour.
    wxColour paintedBehind(wxAuiToolBarArt& art, const wxAuiToolBarItem& item)
    {
        wxBitmap canvas(40, 40, 24);
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(wxBrush(Marker));
            dc.Clear();
            art.DrawButton(dc, m_frame, item, wxRect(8, 8, 24, 24));
        }
        const wxImage image = canvas.ConvertToImage();
        return wxColour(image.GetRed(20, 20), image.GetGreen(20, 20), image.GetBlue(20, 20));
    }

    const wxColour Marker{255, 0, 255};
    wxFrame* m_frame;
};

TEST_F(CustomToolBarArtDrawing, ToolIsPaintedOnTheChosenColourAndTheHighlightIsPutBack)
{
    const auto colours = fixedColours();
    CustomToolBarArt art;
    struct Case
    {
        int state;
        bool sticky;
        wxColour painted;
    } cases[] = {
        {wxAUI_BUTTON_STATE_CHECKED, false, Checked},
        {wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_HOVER, false, Mixed},
        {wxAUI_BUTTON_STATE_CHECKED, true, Mixed},
        {wxAUI_BUTTON_STATE_HOVER, false, Highlight},
        {wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_PRESSED, false, Highlight},
        {wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_HOVER, false, Highlight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paintedBehind(art, tool(c.state, c.sticky)), c.painted) << "state " << c.state;
        EXPECT_EQ(rgb(art.highlightColour()), Highlight) << "after state " << c.state;
    }
    // A disabled tool is not drawn on a highlight at all; the art's colour still stays.
    paintedBehind(art, tool(wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_DISABLED));
    EXPECT_EQ(rgb(art.highlightColour()), Highlight);
    EXPECT_EQ(rgb(art.checkedColour()), Checked);
}

TEST_F(CustomToolBarArtDrawing, CloneKeepsTheOriginalsStateAndDrawsAlike)
{
    std::unique_ptr<CustomToolBarArt> art;
    {
        const auto colours = fixedColours();
        art = std::make_unique<CustomToolBarArt>();
    }
    art->SetFlags(wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    art->SetTextOrientation(wxAUI_TBTOOL_TEXT_RIGHT);
    art->SetElementSize(wxAUI_TBART_SEPARATOR_SIZE, 11);
    art->SetElementSize(wxAUI_TBART_GRIPPER_SIZE, 13);

    // Other system colours by now: a clone that computed its colours afresh would show it.
    const ScopedSystemColours other{{13, gui::Rgba{1, 2, 3, 255}}, {15, gui::Rgba{4, 5, 6, 255}},
                                    {18, gui::Rgba{7, 8, 9, 255}}};
    const std::unique_ptr<wxAuiToolBarArt> cloned(art->Clone());
    auto* const clone = dynamic_cast<CustomToolBarArt*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(rgb(clone->checkedColour()), Checked);
    EXPECT_EQ(rgb(clone->highlightColour()), Highlight);
    EXPECT_EQ(clone->GetFlags(), art->GetFlags());
    EXPECT_EQ(clone->GetTextOrientation(), wxAUI_TBTOOL_TEXT_RIGHT);
    EXPECT_EQ(clone->GetElementSize(wxAUI_TBART_SEPARATOR_SIZE), 11);
    EXPECT_EQ(clone->GetElementSize(wxAUI_TBART_GRIPPER_SIZE), 13);

    for (const int state : {int(wxAUI_BUTTON_STATE_CHECKED), wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_HOVER,
                            int(wxAUI_BUTTON_STATE_HOVER)})
        EXPECT_EQ(paintedBehind(*clone, tool(state)), paintedBehind(*art, tool(state))) << "state " << state;
    EXPECT_EQ(paintedBehind(*clone, tool(wxAUI_BUTTON_STATE_CHECKED)), Checked);
}
