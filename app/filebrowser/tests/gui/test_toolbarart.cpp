// The file browser's tool bar art: where label items and control labels go (tables), and what
// its drawing leaves on a memory DC: the label kept off its rectangle's last column, no control
// label under a narrow control or without text below the tools, and an unframed background.
#include "filebrowser_toolbarart.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace kelm::gui::wx;

namespace {

TEST(FileBrowserToolBarArtRules, LabelIsClippedBeforeTheLastColumnAndCentredVertically)
{
    struct Case
    {
        wxRect rect;
        int lineHeight;
        wxPoint at;
    };
    const Case cases[] = {
        {{10, 4, 40, 20}, 14, {11, 7}},
        {{10, 4, 40, 21}, 14, {11, 7}},    // an odd difference rounds towards the top
        {{0, 0, 1, 10}, 10, {1, 0}},       // one column wide: nothing of it may be painted
        {{5, 5, 30, 10}, 15, {6, 3}},      // a line taller than the rectangle starts above it
        {{-8, 2, 30, 16}, 16, {-7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << " x " << c.rect.height);
        const ToolLabelPlacement placement = fileBrowserLabelPlacement(c.rect, c.lineHeight);
        EXPECT_EQ(placement.at, c.at);
        EXPECT_EQ(placement.clip, wxRect(c.rect.x, c.rect.y, c.rect.width - 1, c.rect.height));
        EXPECT_LT(placement.clip.GetRight(), c.rect.GetRight()) << "the clip reaches the last column";
    }
}

TEST(FileBrowserToolBarArtRules, ControlLabelOnlyUnderARectangleAsWideAsIt)
{
    struct Case
    {
        int width;
        int labelWidth;
        std::optional<wxPoint> at;
    };
    // The rectangle is (20, 10, width, 40); the text 13 high.
    const Case cases[] = {
        {30, 31, std::nullopt},
        {0, 1, std::nullopt},
        {30, 30, wxPoint(21, 36)},
        {31, 20, wxPoint(26, 36)},
        {40, 0, wxPoint(41, 36)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, label " << c.labelWidth);
        EXPECT_EQ(fileBrowserControlLabelPosition(wxRect(20, 10, c.width, 40), c.labelWidth, 13), c.at);
    }
}

class FileBrowserToolBarArtTest : public testing::Test
{
protected:
    static wxAuiToolBarItem item(const wxString& label)
    {
        wxAuiToolBarItem tool;
        tool.SetId(1);
        tool.SetLabel(label);
        return tool;
    }

    // Draws on a 60 x 40 canvas of the marker colour.
    template <class Draw>
    static wxImage draw(Draw&& drawing)
    {
        wxBitmap bitmap(60, 40, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(Marker));
            dc.Clear();
            drawing(dc);
        }
        return bitmap.ConvertToImage();
    }

    static bool isMarker(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) == Marker;
    }

    // Pixels of column x (or of the whole image for x < 0) that are not the marker.
    static int painted(const wxImage& image, int x = -1)
    {
        int count = 0;
        for (int column = 0; column < image.GetWidth(); ++column) {
            if (x >= 0 && column != x)
                continue;
            for (int y = 0; y < image.GetHeight(); ++y)
                count += isMarker(image, column, y) ? 0 : 1;
        }
        return count;
    }

    static inline const wxColour Marker{250, 0, 250};
    std::unique_ptr<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Art")};
    FileBrowserToolBarArt art;
};

TEST_F(FileBrowserToolBarArtTest, ColoursAreTheButtonFaceAndTheSelection)
{
    EXPECT_EQ(art.baseColour(), systemColour(15));
    EXPECT_EQ(art.highlightColour(), systemColour(13));
    // A clone is drawn the same way: it is the file browser's art too.
    const std::unique_ptr<wxAuiToolBarArt> clone(art.Clone());
    EXPECT_NE(dynamic_cast<FileBrowserToolBarArt*>(clone.get()), nullptr);
}

TEST_F(FileBrowserToolBarArtTest, ALongLabelStopsBeforeItsRectanglesLastColumn)
{
    const wxRect rect(5, 5, 30, 24);
    const wxImage image =
        draw([&](wxDC& dc) { art.DrawLabel(dc, frame.get(), item(L"WWWWWWWWWWWWWWWW"), rect); });
    EXPECT_EQ(painted(image, rect.GetRight()), 0) << "the last column";
    EXPECT_GT(painted(image, rect.GetRight() - 1), 0) << "the text runs up to the clip";
    EXPECT_EQ(painted(image, rect.x), 0) << "the text starts one past the left edge";
    EXPECT_EQ(painted(image), painted(image.GetSubImage(rect)));
    // The clip is gone afterwards: a later drawing of the tool bar reaches everywhere.
    const wxImage after = draw([&](wxDC& dc) {
        art.DrawLabel(dc, frame.get(), item(L"W"), rect);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(50, 30, 5, 5);
    });
    EXPECT_EQ(painted(after, 52), 5);
}

TEST_F(FileBrowserToolBarArtTest, ControlLabelsNeedTextBelowAndRoom)
{
    const wxString label = L"Filter";
    struct Case
    {
        const char* what;
        unsigned flags;
        int orientation;
        int width;
        bool drawn;
    };
    const Case cases[] = {
        {"text below, wide", wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_BOTTOM, 58, true},
        {"text below, too narrow", wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_BOTTOM, 8, false},
        {"no text", 0, wxAUI_TBTOOL_TEXT_BOTTOM, 58, false},
        {"text at the right", wxAUI_TB_TEXT, wxAUI_TBTOOL_TEXT_RIGHT, 58, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        art.SetFlags(c.flags);
        art.SetTextOrientation(c.orientation);
        const wxImage image = draw([&](wxDC& dc) {
            art.DrawControlLabel(dc, frame.get(), item(label), wxRect(1, 1, c.width, 38));
        });
        EXPECT_EQ(painted(image) > 0, c.drawn);
    }
}

TEST_F(FileBrowserToolBarArtTest, PlainBackgroundFillsExactlyItsRectangle)
{
    const wxRect rect(10, 8, 20, 12);
    const wxImage image = draw([&](wxDC& dc) {
        dc.SetPen(*wxBLACK_PEN);   // whatever pen the tool bar left: no outline shows
        art.DrawPlainBackground(dc, frame.get(), rect);
    });
    const wxColour face = systemColour(15);
    for (const wxPoint& p : {rect.GetTopLeft(), rect.GetBottomRight(), wxPoint(rect.x, rect.GetBottom()),
                             wxPoint(rect.GetRight(), rect.y), wxPoint(20, 14)})
        EXPECT_EQ(wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)), face)
            << p.x << ", " << p.y;
    EXPECT_EQ(painted(image), rect.width * rect.height);
}

} // namespace
