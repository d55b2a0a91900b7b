/*
 * Checks the walk that fits a font to a pixel height: where it starts, how it steps down, what
 * counts as a fit and where it ends. Most tests replace the device by a function from point size
 * to height and compare the exact list of sizes asked for; the last one measures on a real memory
 * device.
 */
#include "gui/paint/kelm_gui_wx_fontfit.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <functional>
#include <vector>

using kelm::gui::wx::fitFontToHeight;

namespace {

// The 30 points play no part in the walk, which starts from the height wanted. Bold, italic and
// the family are there to be found again in the result.
wxFont sampleFont() { return wxFont(wxFontInfo(30).Family(wxFONTFAMILY_SWISS).Bold().Italic()); }

// A stand-in measure: the height a size gives, with every size asked for recorded in order.
struct Measurer
{
    std::function<int(int pointSize)> heightOf;
    std::vector<int> asked;

    wxFont fit(int height, int dpi)
    {
        // Each measurement is recorded before it is answered, so asked also shows where the walk
        // stopped.
        return fitFontToHeight(sampleFont(), height, dpi, [this](const wxFont& font) {
            asked.push_back(font.GetPointSize());
            return heightOf(font.GetPointSize());
        });
    }
};

// Both ends are included; from below to gives an empty list.
std::vector<int> countDown(int from, int to)
{
    std::vector<int> sizes;
    for (int size = from; size >= to; --size)
        sizes.push_back(size);
    return sizes;
}

} // namespace

TEST(FitFontRules, TheFirstSizeIsOneBelowTheHeightsPointsPlusThree)
{
    struct Case
    {
        int height;
        int dpi;
        // For 10 pixels at 144 dpi: 5 points, plus 3, less 1, makes 7.
        int firstSize;   // height x 72 / dpi + 3, less the one point taken before measuring
    } cases[] = {{20, 96, 17}, {30, 72, 32}, {10, 144, 7}, {100, 96, 77}, {40, 120, 26}};
    for (const Case& c : cases) {
        // A height of 1 fits all these cases, so the walk ends after a single question.
        Measurer any{[](int) { return 1; }, {}};
        const wxFont font = any.fit(c.height, c.dpi);
        EXPECT_EQ(any.asked, std::vector<int>{c.firstSize}) << c.height << " at " << c.dpi;
        EXPECT_EQ(font.GetPointSize(), c.firstSize) << c.height << " at " << c.dpi;
    }
}

TEST(FitFontRules, LowersOnePointAtATimeUntilTheSampleFits)
{
    // Sizes 17, 16 and 15 measure 23, 22 and 21: too tall for 20. Size 14 measures exactly 20.
    Measurer linear{[](int size) { return size + 6; }, {}};
    const wxFont font = linear.fit(20, 96);
    EXPECT_EQ(font.GetPointSize(), 14);
    EXPECT_EQ(linear.asked, (std::vector<int>{17, 16, 15, 14}));
    EXPECT_LE(linear.heightOf(font.GetPointSize()), 20);

    // The font otherwise stays the one given.
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(font.GetFamily(), wxFONTFAMILY_SWISS);
}

TEST(FitFontRules, AHeightOfZeroIsNoFit)
{
    // A font the device cannot measure at large sizes: those answers of 0 are passed over.
    Measurer blind{[](int size) { return size >= 10 ? 0 : size + 6; }, {}};
    // Sizes 17 to 10 answer 0; size 9 measures 15, the first answer that is above 0 and within 20.
    EXPECT_EQ(blind.fit(20, 96).GetPointSize(), 9);
    EXPECT_EQ(blind.asked, countDown(17, 9));
}

// Size 4 is returned although it does not fit, so callers cannot take the result as proof of a
// fit.
TEST(FitFontRules, NeverGoesBelowFourPoints)
{
    struct Case
    {
        const char* name;
        std::function<int(int)> heightOf;
    } cases[] = {
        {"always too tall", [](int) { return 21; }},
        {"always 0", [](int) { return 0; }},
    };
    for (const Case& c : cases) {
        Measurer m{c.heightOf, {}};
        EXPECT_EQ(m.fit(20, 96).GetPointSize(), 4) << c.name;
        EXPECT_EQ(m.asked, countDown(17, 4)) << c.name;
    }
}

TEST(FitFontRules, ARealDeviceGivesAFontNoTallerThanTheHeight)
{
    wxBitmap bitmap(50, 50);
    wxMemoryDC dc(bitmap);
    for (const int height : {12, 20, 40}) {
        const wxFont font = fitFontToHeight(dc, sampleFont(), height, L"Hg");
        wxCoord width = 0;
        wxCoord measured = 0;
        dc.GetTextExtent(L"Hg", &width, &measured, nullptr, nullptr, &font);
        // A measurement of 0 would pass the next check without showing anything.
        EXPECT_GT(measured, 0) << height;
        EXPECT_LE(measured, height) << height;
        EXPECT_GE(font.GetPointSize(), 4) << height;
    }
}
