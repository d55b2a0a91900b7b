// The tool-bar art: the state colour table, plain and drop-down tools drawn on a memory DC,
// the drop-down arrows made again at a new scale or after a system colour change, and the
// toolkit's tool bar wearing the art.

#include "gui/buttons/kelm_gui_wx_auitoolbar.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Colours compared as text, so that a failure shows their components.
std::string rgba(const wxColour& colour)
{
    // Alpha is part of the text, so two colours with the same red, green and blue but different
    // opacity do not compare equal.
    return std::to_string(colour.Red()) + ", " + std::to_string(colour.Green()) + ", " +
           std::to_string(colour.Blue()) + ", " + std::to_string(colour.Alpha());
}

} // namespace
using testsupport::runEventLoopUntil;

namespace {

// Calls toolStateColour directly with made-up colours, so no art, window or system colour takes
// part. Three colours far apart in their channels make a mix-up between highlight, checked and
// face show up in the printed components.
TEST(ToolStateColour, Table)
{
    const wxColour highlight(100, 100, 100);
    const wxColour checked(200, 0, 50);
    const wxColour face(0, 200, 100);
    // Hovered (or sticky) and checked: towards the checked colour by 0.7, then back towards
    // the face by 0.2.
    const wxColour hotChecked = BlendColour(BlendColour(highlight, checked, 0.7), face, 0.2);
    // Red goes 100, 170, 136; green 100, 30, 64; blue 100, 65, 72. The tolerance of 1 leaves room
    // for rounding in each of the two blends. These fixed numbers pin BlendColour itself, which
    // the table below uses for its expected values.
    EXPECT_NEAR(hotChecked.Red(), 136, 1);
    EXPECT_NEAR(hotChecked.Green(), 64, 1);
    EXPECT_NEAR(hotChecked.Blue(), 72, 1);
    struct Case
    {
        const char* what;
        int state;
        bool sticky;
        wxColour expected;
    };
    // The rows fix the order of precedence. Pressed or disabled gives the plain highlight even
    // with checked, hover or sticky set as well; after that, checked alone gives the checked
    // colour, and checked with hover or sticky gives the blend.
    const Case cases[] = {
        {"plain", 0, false, highlight},
        {"pressed", ToolStatePressed, false, highlight},
        {"pressed checked", ToolStatePressed | ToolStateChecked | ToolStateHover, false, highlight},
        {"disabled", ToolStateDisabled, false, highlight},
        {"disabled checked", ToolStateDisabled | ToolStateChecked, true, highlight},
        {"hovered", ToolStateHover, false, highlight},
        {"sticky", 0, true, highlight},
        {"hovered checked", ToolStateHover | ToolStateChecked, false, hotChecked},
        {"sticky checked", ToolStateChecked, true, hotChecked},
        {"checked", ToolStateChecked, false, checked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgba(toolStateColour(c.state, c.sticky, highlight, checked, face)), rgba(c.expected)) << c.what;
}

// The frame serves as the window the art draws for; it stays hidden unless a test shows it. Every
// test in the fixture runs under a DPI override of 96, which is set while the members are
// initialised and undone in the destructor.
class AuiToolbarArtTest : public testgui::SystemColourTest
{
protected:
    AuiToolbarArtTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Art")) {}
    ~AuiToolbarArtTest() override { setDpiOverride(m_dpi); }

    // Builds a tool without a tool bar, so a test can set a state such as disabled and checked
    // directly. An invalid bitmap is left out, which keeps the tool's bundle empty instead of
    // wrapping a bitmap that is not there.
    static wxAuiToolBarItem item(int state, wxItemKind kind = wxITEM_NORMAL, const wxString& label = {},
                                 const wxBitmap& bitmap = {})
    {
        wxAuiToolBarItem tool;
        tool.SetId(1);
        tool.SetKind(kind);
        tool.SetState(state);
        tool.SetSticky(false);   // wxWidgets makes new items sticky
        tool.SetLabel(label);
        if (bitmap.IsOk())
            tool.SetBitmap(wxBitmapBundle(bitmap));
        return tool;
    }

    // Draws on a grey 40 x 30 bitmap; the tool rectangle is (5, 5, 24, 20).
    template <class Draw>
    static wxImage draw(Draw&& drawing)
    {
        // At 24 bits the bitmap has no alpha channel, so the pixels read back are plain opaque
        // colours.
        wxBitmap bitmap(40, 30, 24);
        {
            // The inner block ends the DC's life before the conversion, because a bitmap should
            // not be read while it is still selected into a memory DC.
            wxMemoryDC dc(bitmap);
            // This colour marks pixels that the drawing did not touch. Tests compare against (1,
            // 2, 3) to tell "nothing drawn here" from "drawn", so drawings should not use it
            // themselves.
            dc.SetBackground(wxBrush(wxColour(1, 2, 3)));
            dc.Clear();
            drawing(dc);
        }
        return bitmap.ConvertToImage();
    }

    // The colour is made from three components and is therefore opaque, alpha 255. It matches an
    // expected colour through rgba() only if that one is opaque too.
    static wxColour at(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    Owned<wxFrame> frame;
    const wxRect rect{5, 5, 24, 20};

private:
    // setDpiOverride returns the value that the destructor hands back to it. Tests may therefore
    // change the override again, as the arrow test does with 144, without restoring it themselves.
    unsigned m_dpi = setDpiOverride(96);
};

TEST_F(AuiToolbarArtTest, ColoursBlendOutOfTheButtonFace)
{
    AuiToolbarArt art;
    EXPECT_EQ(rgba(art.checkedColour()), rgba(BlendColour(systemColour(15), systemColour(13), 0.6)));
    EXPECT_EQ(rgba(art.highlightColour()), rgba(BlendColour(systemColour(15), systemColour(18), 0.2)));
    // Zero means that no arrows have been made yet: the constructor sets up the colours, and the
    // arrows wait for the first drop-down drawing.
    EXPECT_EQ(art.dpiPercent(), 0);
    EXPECT_EQ(rgba(art.stateColour(item(ToolStateChecked))), rgba(art.checkedColour()));
    EXPECT_EQ(rgba(art.stateColour(item(ToolStatePressed | ToolStateChecked))), rgba(art.highlightColour()));
}

TEST_F(AuiToolbarArtTest, HoveredToolIsFilledWithItsStateColourAndAFaceBorder)
{
    // The rectangle (5, 5, 24, 20) covers x 5 to 28 and y 5 to 24. The checks below rest on these
    // limits: 28 and 24 are the last column and row inside, 29 is the first column outside.
    AuiToolbarArt art;
    const wxAuiToolBarItem hovered = item(ToolStateHover);
    const wxImage image = draw([&](wxDC& dc) { art.DrawButton(dc, frame.get(), hovered, rect); });
    EXPECT_EQ(rgba(at(image, 15, 15)), rgba(art.stateColour(hovered)));
    // The border is the face colour: no frame shows on a face-coloured bar.
    for (const wxPoint& p : {wxPoint(5, 5), wxPoint(15, 5), wxPoint(5, 15), wxPoint(28, 15), wxPoint(15, 24)})
        EXPECT_EQ(rgba(at(image, p.x, p.y)), rgba(systemColour(15))) << p.x << ", " << p.y;
    // The pixel diagonally inside the bottom right corner (28, 24) already has the fill colour, so
    // the border is one pixel wide there and the fill leaves no gap.
    EXPECT_EQ(rgba(at(image, 27, 23)), rgba(art.stateColour(hovered)));
    EXPECT_EQ(rgba(at(image, 29, 15)), rgba(wxColour(1, 2, 3)));
    EXPECT_EQ(rgba(at(image, 4, 4)), rgba(wxColour(1, 2, 3)));
    // The art's own highlight is back after the drawing.
    EXPECT_EQ(rgba(art.highlightColour()), rgba(systemColourBlend(18, 0.2)));
}

TEST_F(AuiToolbarArtTest, ToolBackgroundsByState)
{
    AuiToolbarArt art;
    struct Case
    {
        const char* what;
        int state;
        bool sticky;
        bool filled;
    };
    // Disabled tools get no fill, even when checked, although toolStateColour does return a colour
    // for them. Whether to fill is thus a separate decision of DrawButton.
    const Case cases[] = {
        {"checked", ToolStateChecked, false, true},   {"plain", 0, false, false},
        {"pressed", ToolStatePressed, false, true},   {"sticky", 0, true, true},
        {"disabled", ToolStateDisabled, false, false}, {"disabled checked", ToolStateDisabled | ToolStateChecked, false, false},
    };
    for (const Case& c : cases) {
        wxAuiToolBarItem tool = item(c.state);
        tool.SetSticky(c.sticky);
        const wxImage image = draw([&](wxDC& dc) { art.DrawButton(dc, frame.get(), tool, rect); });
        EXPECT_EQ(rgba(at(image, 15, 15)), rgba(c.filled ? art.stateColour(tool) : wxColour(1, 2, 3))) << c.what;
    }
    // The loop compares the fill with stateColour, the art's own answer. This drawing ties the
    // checked fill to checkedColour as well.
    const wxImage checked = draw([&](wxDC& dc) { art.DrawButton(dc, frame.get(), item(ToolStateChecked), rect); });
    EXPECT_EQ(rgba(at(checked, 15, 15)), rgba(art.checkedColour()));
}

// A disabled tool still shows its icon: its own disabled bitmap when it has one, else one
// greyed from its normal bitmap (tool bars make none themselves).
TEST_F(AuiToolbarArtTest, DisabledToolsShowAnIcon)
{
    AuiToolbarArt art;
    const wxBitmap green = testgui::solidIcon(wxColour(0, 200, 0)).bitmapForWindow(frame.get());
    const wxBitmap grey = testgui::solidIcon(wxColour(90, 90, 90)).bitmapForWindow(frame.get());
    for (wxItemKind kind : {wxITEM_NORMAL, wxITEM_DROPDOWN})
        for (bool ownDisabled : {false, true}) {
            wxAuiToolBarItem tool = item(ToolStateDisabled, kind, {}, green);
            if (ownDisabled)
                tool.SetDisabledBitmap(wxBitmapBundle(grey));
            const wxImage image = draw([&](wxDC& dc) {
                if (kind == wxITEM_DROPDOWN)
                    art.DrawDropDownButton(dc, frame.get(), tool, rect);
                else
                    art.DrawButton(dc, frame.get(), tool, rect);
            });
            // The 16-pixel bitmap centred on the tool's left part or the whole tool.
            const int dw = kind == wxITEM_DROPDOWN ? art.GetElementSize(wxAUI_TBART_DROPDOWN_SIZE) : 0;
            const wxColour middle = at(image, rect.x + (rect.width - dw) / 2, rect.y + rect.height / 2);
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", own " << ownDisabled);
            // Not the backdrop means that an icon was drawn; not the original green means that it
            // was not the normal bitmap unchanged. A disabled bitmap of the tool's own must appear
            // exactly as given.
            EXPECT_NE(rgba(middle), rgba(wxColour(1, 2, 3)));
            EXPECT_NE(rgba(middle), rgba(wxColour(0, 200, 0)));
            if (ownDisabled) {
                EXPECT_EQ(rgba(middle), rgba(wxColour(90, 90, 90)));
            }
        }
}

// The shaded background of bars without the plain style follows the theme's face colour, so
// that labels in the button text colour stay readable on it in both themes.
TEST_F(AuiToolbarArtTest, ShadedBackgroundFollowsTheFaceColour)
{
    // Weighted brightness from 0 to 255, in which green counts most. For example (0, 200, 100)
    // gives 117.4 + 11.4 = 128.8.
    const auto luma = [](const wxColour& c) { return 0.299 * c.Red() + 0.587 * c.Green() + 0.114 * c.Blue(); };
    for (int theme : {0, 1}) {
        // Colours and theme are switched before the art is made, since its constructor already
        // reads the system colours. They go out of scope after the art, in reverse order.
        const testgui::ScopedDesktopColours colours(theme != 0);
        const testgui::ScopedTheme scoped(theme);
        AuiToolbarArt art;
        // The first pass checks the background as the constructor set it up, the second the one
        // after UpdateColoursFromSystem. Both ways have to arrive at a shade that suits the theme.
        for (bool renewed : {false, true}) {
            if (renewed)
                art.UpdateColoursFromSystem();
            const wxImage image = draw([&](wxDC& dc) { art.DrawBackground(dc, frame.get(), wxRect(0, 0, 40, 30)); });
            const double face = luma(systemColour(15));
            const double text = luma(systemColour(18));
            SCOPED_TRACE(testing::Message() << "theme " << theme << ", renewed " << renewed);
            // The test below asks whether a shade is nearer to the face or to the text. That means
            // something only while the two are well apart, so the check stops here if they are
            // not.
            ASSERT_GT(std::abs(face - text), 100);
            // Walks down the middle column, because a gradient may change from row to row. With a
            // face of 240 and a text of 0, every row would have to be brighter than 120. The outer
            // four rows at top and bottom are left out.
            for (int y = 4; y < 26; ++y) {
                const double shade = luma(at(image, 20, y));
                EXPECT_LT(std::abs(shade - face), std::abs(shade - text)) << "row " << y;
            }
        }
    }
}

TEST_F(AuiToolbarArtTest, PlainBackgroundCoversOnePixelMore)
{
    AuiToolbarArt art;
    const wxImage image = draw([&](wxDC& dc) {
        // Without this, a rectangle drawn with the DC's current pen would get an outline in the
        // default black, and the edge pixels checked below would not show the face colour.
        dc.SetPen(*wxTRANSPARENT_PEN);
        art.DrawPlainBackground(dc, frame.get(), rect);
    });
    // The tool rectangle ends at (28, 24). Grown by one pixel on each side it runs from (4, 4) to
    // (29, 25), the two corners tested here, and (3, 3) stays untouched.
    EXPECT_EQ(rgba(at(image, 4, 4)), rgba(systemColour(15)));
    EXPECT_EQ(rgba(at(image, 29, 25)), rgba(systemColour(15)));
    EXPECT_EQ(rgba(at(image, 3, 3)), rgba(wxColour(1, 2, 3)));
}

TEST_F(AuiToolbarArtTest, ArrowsAreMadeOncePerScale)
{
    AuiToolbarArt art;
    const wxAuiToolBarItem tool = item(0, wxITEM_DROPDOWN);
    // The image is thrown away; the drawing is done for its side effect, which is that the art
    // makes its arrows when it has none for the current scale.
    const auto drawOnce = [&] { draw([&](wxDC& dc) { art.DrawDropDownButton(dc, frame.get(), tool, rect); }); };
    drawOnce();
    EXPECT_EQ(art.dpiPercent(), 100);
    EXPECT_EQ(art.arrowBuilds(), 1);
    EXPECT_EQ(art.dropDownBitmap().GetBitmapFor(frame.get()).GetSize(), wxSize(16, 16));
    drawOnce();
    EXPECT_EQ(art.arrowBuilds(), 1);

    // The art is not told about the new scale and has to notice it at the next drawing. 144 / 96
    // gives 150 percent, and the 16-pixel arrow becomes 24 pixels.
    setDpiOverride(144);
    drawOnce();
    EXPECT_EQ(art.dpiPercent(), 150);
    EXPECT_EQ(art.arrowBuilds(), 2);
    EXPECT_EQ(art.dropDownBitmap().GetBitmapFor(frame.get()).GetSize(), wxSize(24, 24));
    // Drawing again at an unchanged scale must reuse the bitmaps, otherwise each repaint would
    // make them anew.
    drawOnce();
    drawOnce();
    EXPECT_EQ(art.arrowBuilds(), 2);
}

TEST_F(AuiToolbarArtTest, ArrowsAreDrawnInTheTextColours)
{
    AuiToolbarArt art;
    // The arrow bundles are filled by a drop-down drawing, so one has to come before they are read
    // below.
    draw([&](wxDC& dc) { art.DrawDropDownButton(dc, frame.get(), item(0, wxITEM_DROPDOWN), rect); });
    // The triangle (5, 7), (8, 10), (11, 7): its middle is fully covered.
    const auto middle = [](const wxBitmapBundle& bundle) {
        const wxImage image = bundle.GetBitmap(wxSize(16, 16)).ConvertToImage();
        // An image without an alpha channel is opaque, and GetAlpha may not be asked of it, hence
        // the order of the two conditions. A half-covered pixel would have a lower alpha and a
        // colour not fit for an exact comparison.
        EXPECT_TRUE(!image.HasAlpha() || image.GetAlpha(8, 8) == 255);
        return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
    };
    EXPECT_EQ(rgba(middle(art.dropDownBitmap())), rgba(systemColour(18)));
    EXPECT_EQ(rgba(middle(art.disabledDropDownBitmap())), rgba(systemColour(17)));
}

TEST_F(AuiToolbarArtTest, SystemColourChangeRenewsColoursAndArrows)
{
    AuiToolbarArt art;
    const wxAuiToolBarItem tool = item(0, wxITEM_DROPDOWN);
    draw([&](wxDC& dc) { art.DrawDropDownButton(dc, frame.get(), tool, rect); });
    // Copies taken before the change, so that the checks below can show that both colours really
    // moved.
    const wxColour checked = art.checkedColour();
    const wxColour highlight = art.highlightColour();
    // Colour 13 feeds the checked colour, while 18 feeds both the highlight and the normal arrow.
    // Changing the two reaches all three.
    changeSystemColour(13, {250, 10, 10, 255});
    changeSystemColour(18, {10, 250, 10, 255});
    art.UpdateColoursFromSystem();
    EXPECT_NE(art.checkedColour(), checked);
    EXPECT_NE(art.highlightColour(), highlight);
    EXPECT_EQ(rgba(art.checkedColour()), rgba(systemColourBlend(13, 0.6)));
    // The update resets the scale to 0 but makes no arrows, so the count stays at 1. The next
    // drawing finds no matching scale, makes them again and brings the count to 2.
    EXPECT_EQ(art.dpiPercent(), 0);
    EXPECT_EQ(art.arrowBuilds(), 1);
    draw([&](wxDC& dc) { art.DrawDropDownButton(dc, frame.get(), tool, rect); });
    EXPECT_EQ(art.arrowBuilds(), 2);
    const wxImage arrow = art.dropDownBitmap().GetBitmap(wxSize(16, 16)).ConvertToImage();
    EXPECT_EQ(rgba(wxColour(arrow.GetRed(8, 8), arrow.GetGreen(8, 8), arrow.GetBlue(8, 8))), rgba(wxColour(10, 250, 10)));
}

TEST_F(AuiToolbarArtTest, CloneKeepsTheColours)
{
    AuiToolbarArt art;
    changeSystemColour(13, {250, 10, 10, 255});
    art.updateColours();
    // Clone returns a new object that belongs to the caller, so the smart pointer deletes it even
    // when the ASSERT below leaves the test early.
    std::unique_ptr<wxAuiToolBarArt> clone(art.Clone());
    // Clone's result is typed as the base class. The cast shows that the copy is this art and not
    // a plain toolkit one, which would lose the drawing and colours tested here.
    auto* const copy = dynamic_cast<AuiToolbarArt*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rgba(copy->checkedColour()), rgba(art.checkedColour()));
}

TEST_F(AuiToolbarArtTest, DropDownWithoutBitmapStillShowsItsArrowAndParts)
{
    AuiToolbarArt art;
    const wxAuiToolBarItem hovered = item(ToolStateHover, wxITEM_DROPDOWN);
    const wxImage image = draw([&](wxDC& dc) { art.DrawDropDownButton(dc, frame.get(), hovered, rect); });
    // Both parts filled; the arrow in the text colour near the drop-down part's middle.
    EXPECT_EQ(rgba(at(image, 8, 8)), rgba(art.stateColour(hovered)));
    const int dw = art.GetElementSize(wxAUI_TBART_DROPDOWN_SIZE);
    bool arrow = false;
    // Searches the drop-down part, x from 28 - dw to 28, for one pixel of exactly the text colour.
    // Fill and border have other colours, so a match comes from the arrow, whose exact place need
    // not be known.
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.GetRight() - dw; x <= rect.GetRight(); ++x)
            arrow = arrow || at(image, x, y) == systemColour(18);
    EXPECT_TRUE(arrow);
}

// Draws both kinds of tool in 2 * 3 * 4 * 3 * 2 * 2 = 288 combinations. There is no expectation on
// the pixels; the test passes when the drawing gets through without a crash or a failed check. The
// rectangles include an empty one, a single pixel and one wholly outside the bitmap.
TEST_F(AuiToolbarArtTest, ToolsWithoutBitmapsLabelsOrSizeDrawSafely)
{
    AuiToolbarArt art;
    const wxBitmap bitmap = testgui::solidIcon(*wxGREEN).bitmapForWindow(frame.get());
    for (unsigned flags : {0U, unsigned(wxAUI_TB_TEXT)})
        for (int orientation : {wxAUI_TBTOOL_TEXT_BOTTOM, wxAUI_TBTOOL_TEXT_RIGHT, wxAUI_TBTOOL_TEXT_LEFT})
            for (const wxRect& r : {wxRect(0, 0, 0, 0), wxRect(2, 2, 1, 1), wxRect(-5, -5, 3, 3), rect})
                for (int state : {0, ToolStateHover, ToolStateDisabled | ToolStateChecked})
                    for (const wxBitmap& b : {wxBitmap(), bitmap})
                        for (const wxString& label : {wxString(), wxString(L"Label")}) {
                            // One art serves all combinations, so flags and text orientation are
                            // set anew before each drawing and nothing carries over from the last.
                            art.SetFlags(flags);
                            art.SetTextOrientation(orientation);
                            const wxAuiToolBarItem plain = item(state, wxITEM_NORMAL, label, b);
                            const wxAuiToolBarItem dropDown = item(state, wxITEM_DROPDOWN, label, b);
                            draw([&](wxDC& dc) {
                                art.DrawButton(dc, frame.get(), plain, r);
                                art.DrawDropDownButton(dc, frame.get(), dropDown, r);
                            });
                        }
}

TEST_F(AuiToolbarArtTest, ToolBarWearsTheArt)
{
    // The frame is the bar's parent and deletes it, hence the bare new. No art is set here: the
    // bar must have installed its own by the time its constructor returns.
    auto* const bar = new AuiToolBar(frame.get());
    EXPECT_NE(dynamic_cast<AuiToolbarArt*>(bar->GetArtProvider()), nullptr);
    bar->AddTool(10, L"Plain", testgui::solidIcon(*wxBLUE).toBitmapBundle());
    bar->AddSeparator();
    bar->AddTool(11, L"Checked", testgui::solidIcon(*wxRED).toBitmapBundle(), wxString(), wxITEM_CHECK);
    bar->AddTool(12, L"", wxBitmapBundle(), wxString(), wxITEM_NORMAL);
    bar->Realize();
    // The separator counts as an item, so three tools and one separator make 4.
    EXPECT_EQ(bar->GetToolCount(), 4U);
}

// A shown bar whose tools lack bitmaps, labels or both, in every text placement, paints
// without fault (the sanitizers watch) and keeps its tools.
TEST_F(AuiToolbarArtTest, ShownBarWithBareToolsPaints)
{
    // A hidden window gets no paint events, so the frame must be on screen before Update can reach
    // the drawing code.
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([this] { return frame->IsShownOnScreen(); }));
    for (long text : {0L, long(wxAUI_TB_TEXT)})
        for (long placement : {0L, long(wxAUI_TB_HORZ_TEXT)}) {
            auto* const bar = new AuiToolBar(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxAUI_TB_DEFAULT_STYLE | text | placement);
            bar->AddTool(20, wxString(), wxBitmapBundle());
            bar->AddTool(21, L"Only a label", wxBitmapBundle(), wxString(), wxITEM_CHECK);
            bar->AddTool(22, wxString(), wxBitmapBundle());
            bar->SetToolDropDown(22, true);
            bar->AddTool(23, L"Drop-down label", wxBitmapBundle());
            bar->SetToolDropDown(23, true);
            bar->EnableTool(23, false);
            bar->ToggleTool(21, true);
            bar->Realize();
            // Without a mouse over the bar, the hover state is put straight into the items. Tool
            // 23 is left out because it is the disabled one.
            for (int id : {20, 21, 22})
                if (wxAuiToolBarItem* const tool = bar->FindTool(id))
                    tool->SetState(tool->GetState() | wxAUI_BUTTON_STATE_HOVER);
            bar->SetSize(wxSize(400, 40));
            // Refresh marks the bar as needing paint and Update paints it at once, so the drawing
            // happens here and does not wait for the event loop.
            bar->Refresh();
            bar->Update();
            EXPECT_EQ(bar->GetToolCount(), 4U);
            // A bar of one pixel has no room for its tools, which takes the same items through
            // painting with next to no space.
            bar->SetSize(wxSize(1, 1));
            bar->Refresh();
            bar->Update();
            // Removes the bar before the next style is tried, so that the bars do not pile up in
            // the frame. The pointer must not be used after this.
            bar->Destroy();
        }
}

// --- Screenshots for people. ---

void shootToolBar(int theme)
{
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Tool bar"));
    frame->SetBackgroundColour(systemColour(15));
    auto* const column = new wxBoxSizer(wxVERTICAL);
    // The art's own background is the plain one; the gradient one is the generic art's.
    for (long style : {long(wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND),
                       long(wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_TEXT),
                       long(wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT)}) {
        auto* const bar = new AuiToolBar(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        bar->SetBackgroundColour(systemColour(15));
        bar->AddTool(10, L"Plain", testgui::solidIcon(wxColour(40, 120, 200)).toBitmapBundle());
        bar->AddTool(11, L"Checked", testgui::solidIcon(wxColour(200, 60, 40)).toBitmapBundle(), wxString(),
                     wxITEM_CHECK);
        bar->ToggleTool(11, true);
        bar->AddSeparator();
        bar->AddTool(12, L"Drop-down", testgui::solidIcon(wxColour(40, 160, 60)).toBitmapBundle());
        bar->SetToolDropDown(12, true);
        bar->AddTool(13, L"Hovered", testgui::solidIcon(wxColour(160, 160, 40)).toBitmapBundle(), wxString(),
                     wxITEM_CHECK);
        // Tool 13 is checked and later also hovered, so the picture shows the blended colour next
        // to the purely checked tool 11. Both need the check kind for the toggle.
        bar->ToggleTool(13, true);
        bar->AddTool(14, L"Disabled", testgui::solidIcon(wxColour(120, 40, 160)).toBitmapBundle());
        bar->EnableTool(14, false);
        bar->Realize();
        // Set after Realize and before the frame is shown, so that the first painting already has
        // the hovered look.
        if (wxAuiToolBarItem* const hovered = bar->FindTool(13))
            hovered->SetState(hovered->GetState() | wxAUI_BUTTON_STATE_HOVER);
        column->Add(bar, 0, wxEXPAND | wxALL, 4);
    }
    // Hands the sizer to the frame, which deletes it later, and sizes the frame to fit all three
    // bars.
    frame->SetSizerAndFit(column);
    frame->Show();
    ASSERT_TRUE(runEventLoopUntil([&frame] { return frame->IsShownOnScreen(); }));
    const std::string name = std::string("auitoolbar_") + (theme != 0 ? "dark" : "light");
    // An empty result counts as a failure to save. The theme goes into the name, auitoolbar_light
    // for 0 and auitoolbar_dark otherwise, so the two pictures do not overwrite each other.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), name).empty());
}

// These two tests do not use the fixture, so its DPI override of 96 is not set for the pictures.
TEST(AuiToolBarScreenshots, LightTheme)
{
    shootToolBar(0);
}

TEST(AuiToolBarScreenshots, DarkTheme)
{
    shootToolBar(1);
}

} // namespace
