// Font face rows: where the sample column starts and how fonts are fitted to a row.
#include "gui/kelm_gui_wx_fontfacetraits.h"

#include "test_gui_app.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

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
        if (font.GetPointSize() > 4)
            EXPECT_LE(dc.GetCharHeight(), height) << height;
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
