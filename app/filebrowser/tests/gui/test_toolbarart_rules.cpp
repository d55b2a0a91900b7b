// The file browser's tool bar art: its colours from fixed system colours, where labels and
// control labels go (tables), and on a memory canvas what its drawings touch: the face
// without an outline, labels kept off their last column, control labels only under
// text-below tools at least as wide as the label.

#include "filebrowser_toolbarart.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "testsupport_eventloop.h"

#include "testsupport_systemcolours.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

using testsupport::ScopedSystemColours;

const wxColour Selection(30, 60, 200);
const wxColour Face(220, 210, 200);
const wxColour Text(0, 0, 0);
const wxColour Marker(255, 0, 255);

ScopedSystemColours fixedColours()
{
    return ScopedSystemColours{{13, gui::Rgba{30, 60, 200, 255}},
                               {15, gui::Rgba{220, 210, 200, 255}},
                               {18, gui::Rgba{0, 0, 0, 255}}};
}

wxColour rgb(const wxColour& c)
{
    return wxColour(c.Red(), c.Green(), c.Blue());
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The smallest rectangle holding every pixel that is no longer the marker; empty for none.
wxRect touched(const wxImage& image)
{
    wxRect box;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (pixel(image, x, y) != Marker)
                box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
    return box;
}

} // namespace

TEST(FileBrowserArtRules, FaceBehindToolsSelectionAsHighlightAndAlikeInAClone)
{
    const auto colours = fixedColours();
    gui::FileBrowserToolBarArt art;
    EXPECT_EQ(rgb(art.baseColour()), Face);
    EXPECT_EQ(rgb(art.highlightColour()), Selection);

    const std::unique_ptr<wxAuiToolBarArt> cloned(art.Clone());
    auto* const clone = dynamic_cast<gui::FileBrowserToolBarArt*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(rgb(clone->baseColour()), Face);
    EXPECT_EQ(rgb(clone->highlightColour()), Selection);
}

TEST(FileBrowserArtRules, LabelClippedShortOfTheLastColumnAndCentredByIntegerHalves)
{
    struct Case
    {
        wxRect rect;
        int lineHeight;
        wxRect clip;
        wxPoint at;
    } cases[] = {
        {{10, 20, 50, 16}, 12, {10, 20, 49, 16}, {11, 22}},
        {{10, 20, 50, 17}, 12, {10, 20, 49, 17}, {11, 22}},   // odd difference: the half rounds down
        {{0, 0, 1, 10}, 10, {0, 0, 0, 10}, {1, 0}},           // a one-column rectangle shows nothing
        {{-5, -3, 30, 20}, 14, {-5, -3, 29, 20}, {-4, 0}},
        {{4, 30, 40, 10}, 15, {4, 30, 39, 10}, {5, 28}},      // a line taller than the rectangle: (10 - 15) / 2
    };
    for (const Case& c : cases) {
        const gui::ToolLabelPlacement placement = gui::fileBrowserLabelPlacement(c.rect, c.lineHeight);
        EXPECT_EQ(placement.clip, c.clip) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
        EXPECT_EQ(placement.at, c.at) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
        EXPECT_EQ(placement.clip.GetRight(), c.rect.GetRight() - 1);
    }
}

TEST(FileBrowserArtRules, ControlLabelOnlyUnderARectangleAtLeastAsWideAsTheLabel)
{
    struct Case
    {
        wxRect rect;
        int labelWidth;
        int textHeight;
        std::optional<wxPoint> want;
    } cases[] = {
        {{0, 0, 40, 30}, 20, 10, wxPoint(11, 19)},
        {{5, 7, 33, 40}, 14, 12, wxPoint(15, 34)},   // 33 / 2 = 16, 14 / 2 = 7
        {{5, 7, 33, 40}, 9, 12, wxPoint(18, 34)},    // 9 / 2 = 4
        {{0, 0, 20, 30}, 20, 10, wxPoint(1, 19)},    // exactly as wide
        {{0, 0, 19, 30}, 20, 10, std::nullopt},      // one pixel narrower
        {{100, 0, 1, 30}, 200, 10, std::nullopt},
        {{0, 0, 0, 30}, 0, 10, wxPoint(1, 19)},      // no label at all fits anywhere
    };
    for (const Case& c : cases) {
        const std::optional<wxPoint> at =
            gui::fileBrowserControlLabelPosition(c.rect, c.labelWidth, c.textHeight);
        EXPECT_EQ(at, c.want) << "width " << c.rect.width << " label " << c.labelWidth;
    }
}

class FileBrowserArtDrawing : public testing::Test
{
protected:
    FileBrowserArtDrawing() : m_frame(new wxFrame(nullptr, wxID_ANY, L"browser")) {}
    ~FileBrowserArtDrawing() override
    {
        m_frame->Destroy();
        testsupport::runPendingEvents();
    }

    // A canvas of the marker colour, drawn on by draw(dc) and read back.
    template <class Draw>
    wxImage drawn(Draw draw, wxSize size = wxSize(120, 60))
    {
        wxBitmap canvas(size.x, size.y, 24);
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(wxBrush(Marker));
            dc.Clear();
            draw(dc);
        }
        return canvas.ConvertToImage();
    }

    // The label's width and the "ABCDHgj" line height in the art's font.
    std::pair<int, int> measure(gui::FileBrowserToolBarArt& art, const wxString& label)
    {
        wxBitmap scratch(1, 1, 24);
        wxMemoryDC dc(scratch);
        dc.SetFont(art.GetFont());
        int width = 0;
        int height = 0;
        int unused = 0;
        dc.GetTextExtent(label, &width, &unused);
        dc.GetTextExtent(L"ABCDHgj", &unused, &height);
        return {width, height};
    }

    static wxAuiToolBarItem labelled(const wxString& label)
    {
        wxAuiToolBarItem item;
        item.SetLabel(label);
        return item;
    }

    wxFrame* m_frame;
};

TEST_F(FileBrowserArtDrawing, PlainBackgroundFillsExactlyTheRectangleInTheFace)
{
    const auto colours = fixedColours();
    gui::FileBrowserToolBarArt art;
    const wxRect rect(5, 6, 10, 8);
    const wxImage image = drawn([&](wxDC& dc) { art.DrawPlainBackground(dc, m_frame, rect); }, wxSize(24, 24));
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            EXPECT_EQ(pixel(image, x, y), rect.Contains(x, y) ? Face : Marker) << x << "," << y;
}

TEST_F(FileBrowserArtDrawing, LabelNeverPaintsTheLastColumnAndLeavesTheDcUnclipped)
{
    const auto colours = fixedColours();
    gui::FileBrowserToolBarArt art;
    const wxAuiToolBarItem item = labelled(L"WWWWWWWWWWWW");
    const wxRect rect(4, 4, 20, 30);   // far narrower than the label
    wxColour foreground;
    const wxImage image = drawn([&](wxDC& dc) {
        art.DrawLabel(dc, m_frame, item, rect);
        foreground = dc.GetTextForeground();
        // Clipping is removed after the label: this reaches the column the label may not.
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawPoint(rect.GetRight(), rect.y);
    });
    const wxRect box = touched(image);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_GE(box.x, rect.x + 1);
    for (int y = rect.y + 1; y <= rect.GetBottom(); ++y)
        EXPECT_EQ(pixel(image, rect.GetRight(), y), Marker) << "row " << y;
    EXPECT_EQ(pixel(image, rect.GetRight(), rect.y), wxColour(0, 0, 0));
    EXPECT_EQ(rgb(foreground), Text);

    // Rectangles of one column and of none leave no room at all.
    for (const int width : {1, 0}) {
        const wxImage none = drawn([&](wxDC& dc) { art.DrawLabel(dc, m_frame, item, wxRect(4, 4, width, 30)); });
        EXPECT_TRUE(touched(none).IsEmpty()) << "width " << width;
    }
}

TEST_F(FileBrowserArtDrawing, ControlLabelOnlyWithTextBelowToolsAndRoomForIt)
{
    const auto colours = fixedColours();
    const wxString label = L"Wide label";
    struct Case
    {
        unsigned flags;
        int orientation;
        int widthChange;   // the rectangle's width less the label's
        bool drawn;
    } cases[] = {
        {wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_BOTTOM, 10, true},
        {wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_BOTTOM, 0, true},
        {wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_BOTTOM, -1, false},
        {wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_RIGHT, 10, false},
        {0, wxAUI_TBTOOL_TEXT_BOTTOM, 10, false},
        {wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT, wxAUI_TBTOOL_TEXT_BOTTOM, 10, true},
    };
    for (const Case& c : cases) {
        gui::FileBrowserToolBarArt art;
        art.SetFlags(c.flags);
        art.SetTextOrientation(c.orientation);
        const auto [labelWidth, textHeight] = measure(art, label);
        ASSERT_GT(labelWidth, 0);
        const wxRect rect(10, 5, labelWidth + c.widthChange, 40);
        const wxAuiToolBarItem item = labelled(label);
        const wxImage image = drawn([&](wxDC& dc) { art.DrawControlLabel(dc, m_frame, item, rect); });
        const wxRect box = touched(image);
        EXPECT_EQ(!box.IsEmpty(), c.drawn) << "flags " << c.flags << " orientation " << c.orientation
                                           << " width change " << c.widthChange;
        if (!c.drawn || box.IsEmpty())
            continue;
        // Inside the label's box at the place the rule gives, one pixel of slack for glyph edges.
        const wxRect expected(rect.x + rect.width / 2 - labelWidth / 2 + 1, rect.y + rect.height - textHeight - 1,
                              labelWidth, textHeight);
        EXPECT_TRUE(wxRect(expected).Inflate(1).Contains(box))
            << "drawn at " << box.x << "," << box.y << " " << box.width << "x" << box.height;
    }
}

TEST_F(FileBrowserArtDrawing, ControlWithoutLabelDrawsNothing)
{
    const auto colours = fixedColours();
    gui::FileBrowserToolBarArt art;
    art.SetFlags(wxAUI_TB_TEXT);
    art.SetTextOrientation(wxAUI_TBTOOL_TEXT_BOTTOM);
    wxAuiToolBarItem item;
    const wxImage image = drawn([&](wxDC& dc) { art.DrawControlLabel(dc, m_frame, item, wxRect(0, 0, 60, 40)); });
    EXPECT_TRUE(touched(image).IsEmpty());
}
