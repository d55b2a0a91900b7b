// Fitting a font to a pixel height: the sizes tried against a stand-in measure, and one fit
// measured on a real device.
#include "test_gui_app.h"

#include "gui/paint/kelm_gui_wx_fontfit.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using kelm::gui::wx::fitFontToHeight;

TEST(FitFontToHeight, SizesTriedAgainstAStandInMeasure)
{
    const auto oneAndAHalf = [](int points) { return points * 3 / 2; };
    const auto same = [](int points) { return points; };
    const auto nothing = [](int) { return 0; };
    const auto tiny = [](int) { return 1; };
    struct Case
    {
        int height, dpi;
        std::function<int(int)> pixels;
        std::vector<int> tried;
    } cases[] = {
        // 20 px at 96 dpi starts at 15 + 3 points; 13 points measure 19 px.
        {20, 96, oneAndAHalf, {17, 16, 15, 14, 13}},
        {20, 72, same, {22, 21, 20}},
        {20, 192, [](int points) { return points * 3; }, {9, 8, 7, 6}},   // 7.5 points taken as 7
        {20, 96, tiny, {17}},                                             // the start is never measured
        {20, 96, nothing, {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4}},   // 0 never fits
        {2, 96, oneAndAHalf, {3}},   // the lowest size ends the walk, fitting or not
        {0, 96, oneAndAHalf, {2}},
        {-5, 96, same, {2}},
        {20, 0, oneAndAHalf, {17, 16, 15, 14, 13}},   // no resolution: the screen's 96
    };
    const wxFont base = *wxNORMAL_FONT;
    for (const auto& c : cases) {
        std::vector<int> tried;
        const wxFont fitted = fitFontToHeight(base, c.height, c.dpi, [&](const wxFont& font) {
            tried.push_back(font.GetPointSize());
            return c.pixels(font.GetPointSize());
        });
        EXPECT_EQ(tried, c.tried) << c.height << " px at " << c.dpi << " dpi";
        EXPECT_EQ(fitted.GetPointSize(), c.tried.back());
        EXPECT_EQ(fitted.GetFaceName(), base.GetFaceName());
        EXPECT_EQ(fitted.GetWeight(), base.GetWeight());
    }
    EXPECT_EQ(base.GetPointSize(), wxNORMAL_FONT->GetPointSize());   // the font given is left alone
}

TEST(FitFontToHeight, OnADeviceTheSampleFits)
{
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    const kelm::String sample = L"Ag";
    for (const int height : {12, 20, 40}) {
        const wxFont fitted = fitFontToHeight(dc, *wxNORMAL_FONT, height, sample);
        wxCoord width = 0;
        wxCoord measured = 0;
        dc.GetTextExtent(sample, &width, &measured, nullptr, nullptr, &fitted);
        EXPECT_GT(measured, 0) << height;
        EXPECT_LE(measured, height) << height;
    }
}
