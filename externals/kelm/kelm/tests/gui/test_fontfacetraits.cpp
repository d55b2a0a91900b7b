// Font face rows: where the sample column starts and how fonts are fitted to a row.
#include "gui/grid/kelm_gui_wx_fontfacetraits.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;

namespace {

TEST(FontFaceRows, SampleStartsOnTheRowHeightGridAfterTheLabel)
{
    struct Case { int labelWidth, cellWidth, cellHeight, margin, want; } cases[] = {
        {100, 200, 20, 2, 120},   // label 105 past the middle: next multiple of 20
        {100, 200, 30, 2, 120},
        {100, 200, 16, 2, 112},
        {40, 200, 20, 2, 100},    // middle wins, already on the grid
        {40, 210, 20, 2, 120},    // middle 105 rounds up
        {95, 100, 21, 2, 105},    // label 100 exactly: 100 rounds to 105
        {94, 100, 20, 2, 100},    // 99 -> 100
        {10, 0, 0, 2, 15},        // a row without height is not rounded
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontFaceSamplePosition(c.labelWidth, c.cellWidth, c.cellHeight, c.margin), c.want)
            << c.labelWidth << " " << c.cellWidth << " " << c.cellHeight;
}

TEST(FontFaceRows, FittedFontsStayWithinTheHeightAndAboveFourPoints)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    for (const int height : {6, 12, 16, 24, 40}) {
        const wxFont font = fontFittedToHeight(dc, fontFaceFont(L"Sans"), height, 96);
        EXPECT_GE(font.GetPointSize(), 4) << height;
        EXPECT_LE(font.GetPointSize(), height * 72 / 96 + 3) << height;
        dc.SetFont(font);
        if (font.GetPointSize() > 4) {
            EXPECT_LE(dc.GetCharHeight(), height) << height;
        }
    }
    EXPECT_EQ(fontFittedToHeight(dc, fontFaceFont(L"Sans"), 1, 96).GetPointSize(), 4);
}

TEST(FontFaceRows, LabelFontIsTheDefaultFaceWhateverTheRow)
{
    const wxFont label = fontFaceFont(kelm::String());
    const wxFont symbol = fontFaceFont(L"Symbol");
    EXPECT_EQ(label.GetPointSize(), 12);
    EXPECT_EQ(symbol.GetFaceName(), wxString(L"Symbol"));
    EXPECT_NE(label.GetFaceName(), wxString(L"Symbol"));
}

} // namespace

// ---- rows drawn by a model grid

namespace {

using testgui::Owned;

bool isInk(const wxImage& image, int x, int y, const wxColour& background)
{
    const int dr = image.GetRed(x, y) - background.Red();
    const int dg = image.GetGreen(x, y) - background.Green();
    const int db = image.GetBlue(x, y) - background.Blue();
    return std::abs(dr) + std::abs(dg) + std::abs(db) > 60;
}

// The columns of rect (relative to its left edge) holding text pixels.
std::vector<int> inkColumns(const wxImage& image, const wxRect& rect, const wxColour& background)
{
    std::vector<int> columns;
    for (int x = rect.x; x < rect.GetRight(); ++x)
        for (int y = rect.y; y <= rect.GetBottom(); ++y)
            if (isInk(image, x, y, background)) {
                columns.push_back(x - rect.x);
                break;
            }
    return columns;
}

TEST(FontFaceRows, GridRowsShowTheNameLegiblyThenTheSampleOnTheRowHeightGrid)
{
    // Colours as a desktop has them: text that stands out from its background.
    const testgui::ScopedDesktopColours colours(false);
    // Made before the frame, so that the grid never outlives it.
    FontFaceModel faces;
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Faces", wxPoint(260, 220), wxSize(440, 260)));
    auto* grid = new ModelGrid(frame.get());
    grid->setStretchLastColumn(true);
    // No symbol face may be installed: the name asks for one all the same.
    faces.rows() = {L"Symbol", L"DejaVu Sans"};
    faces.notifyReset();
    grid->setModel(&faces);
    // The model's own renderer, which draws each row through its column's drawing.
    grid->setCellRenderer(gridRendererOf(faces.createRenderer()));
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return grid->viewport()->IsShownOnScreen(); }));
    testsupport::runPendingEvents();

    for (const int height : {18, 24, 33}) {
        grid->setRowHeight(static_cast<float>(height));
        grid->Refresh();
        grid->Update();
        testsupport::runPendingEvents();
        const wxImage image = testgui::drawnImage(grid->viewport());
        ASSERT_TRUE(image.IsOk());
        const wxRect cell = grid->cellRectInView(0, 0);
        ASSERT_GT(cell.width, 300) << height;
        const wxColour background(image.GetRed(cell.GetRight() - 2, cell.y + cell.height / 2),
                                  image.GetGreen(cell.GetRight() - 2, cell.y + cell.height / 2),
                                  image.GetBlue(cell.GetRight() - 2, cell.y + cell.height / 2));

        // What the label should be: the name in the default face fitted to four fifths of
        // the row's text height.
        const int m = dpiScale(grid, 2);
        const int d = cell.height - 2 * m;
        wxBitmap canvas(cell.width, cell.height);
        wxMemoryDC dc(canvas);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        const wxFont label = fontFittedToHeight(dc, fontFaceFont(kelm::String()), 4 * d / 5, dc.GetPPI().y);
        dc.SetFont(label);
        dc.SetTextForeground(*wxBLACK);
        const wxSize labelSize = dc.GetTextExtent(L"Symbol");
        dc.DrawText(L"Symbol", m, (cell.height - labelSize.y) / 2);
        dc.SelectObject(wxNullBitmap);
        const wxImage reference = canvas.ConvertToImage();

        const std::vector<int> drawn = inkColumns(image, cell, background);
        const std::vector<int> wanted = inkColumns(reference, wxRect(wxPoint(0, 0), cell.GetSize()), background);
        ASSERT_FALSE(wanted.empty()) << height;
        ASSERT_FALSE(drawn.empty()) << height;
        // The label is where the default face puts it, pixel column for pixel column.
        const int labelEnd = wanted.back();
        std::vector<int> drawnLabel;
        std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(drawnLabel),
                     [labelEnd](int x) { return x <= labelEnd + 1; });
        EXPECT_EQ(drawnLabel.front(), wanted.front()) << height;
        EXPECT_NEAR(static_cast<double>(drawnLabel.back()), labelEnd, 1.0) << height;

        // The sample starts at the first multiple of the row height after the label and the
        // row's middle; nothing is drawn between.
        int sampleAt = std::max(labelSize.x + 3 * m - 1, cell.width / 2);
        sampleAt = (sampleAt + cell.height - 1) / cell.height * cell.height;
        const auto sample = std::find_if(drawn.begin(), drawn.end(), [labelEnd](int x) { return x > labelEnd + 1; });
        ASSERT_NE(sample, drawn.end()) << height << ": no sample";
        EXPECT_GE(*sample, sampleAt) << height;
        EXPECT_LE(*sample, sampleAt + 3) << height;
        EXPECT_EQ(sampleAt % cell.height, 0) << height;
    }
    // For a person: the rows at the last height.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), "fontfacerows").empty());
    grid->setModel(nullptr);
}

} // namespace
