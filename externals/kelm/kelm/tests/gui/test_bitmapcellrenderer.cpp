#include "gui/kelm_gui_wx_bitmapcellrenderer.h"

#include "gui/kelm_gui_wx_dpi.h"
#include "gui/kelm_gui_wx_gradient.h"
#include "test_abstractgrid_support.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdint>
#include <vector>

using namespace kelm::gui::wx;

namespace {

struct ScopedDpi
{
    explicit ScopedDpi(unsigned dpi) : before(setDpiOverride(dpi)) {}
    ~ScopedDpi() { setDpiOverride(before); }
    unsigned before;
};

// Draws one cell of 200 × 24 with an empty text and answers how many pixels of its middle row,
// left of column limit, differ from the cell background.
int pictureWidth(IGridCellRenderer& renderer, int limit)
{
    testgrid::GridFrame frame;
    frame.grid->texts = [](int, int) { return kelm::String(); };
    wxBitmap bitmap(200, 24, 24);
    wxColour background;
    {
        wxMemoryDC dc(bitmap);
        GridCellRenderInfo info(*frame.grid, dc, wxRect(0, 0, 200, 24), 0, 0, 0);
        renderer.draw(info);
        background = info.backgroundColour;
    }
    const wxImage image = bitmap.ConvertToImage();
    int count = 0;
    for (int x = 0; x < limit; ++x)
        if (wxColour(image.GetRed(x, 12), image.GetGreen(x, 12), image.GetBlue(x, 12)) != background)
            ++count;
    return count;
}

} // namespace

TEST(CellRendererLayout, SwatchTakesTheLeftOfTheContent)
{
    struct Case
    {
        wxRect content;
        int width, padding;
        wxRect swatch, text;
    };
    const std::vector<Case> cases = {
        {{2, 2, 196, 20}, 20, 2, {2, 2, 20, 20}, {24, 2, 174, 20}},
        {{10, 0, 30, 8}, 30, 2, {10, 0, 30, 8}, {42, 0, -2, 8}},   // narrower than the swatch
        {{0, 0, 50, 10}, 0, 0, {0, 0, 0, 10}, {0, 0, 50, 10}},
    };
    for (const Case& c : cases) {
        const SwatchCellLayout layout = swatchCellLayout(c.content, c.width, c.padding);
        EXPECT_EQ(layout.swatch, c.swatch);
        EXPECT_EQ(layout.text, c.text);
    }
    for (const auto& [percent, width] : std::vector<std::pair<unsigned, int>>{{100, 20}, {150, 30}, {125, 25}, {0, 0}})
        EXPECT_EQ(colourSwatchWidth(percent), width) << percent;
    EXPECT_EQ(colourFromRgba(0xFF000000u), wxColour(0, 0, 0, 255));
    EXPECT_EQ(colourFromRgba(0x80332211u), wxColour(0x11, 0x22, 0x33, 0x80));
}

TEST(ColourGridCellRenderer, SwatchFollowsTheScaleAndTheProvider)
{
    ScopedDpi dpi(144);
    const auto red = [](GridCellRenderInfo&, std::uint32_t& rgba, bool*) { rgba = 0xFF0000FFu; };
    ColourGridCellRenderer shown(red);
    EXPECT_EQ(pictureWidth(shown, 40), 30);

    ColourGridCellRenderer fallback;   // no provider: the default black swatch
    EXPECT_EQ(pictureWidth(fallback, 40), 30);

    ColourGridCellRenderer hidden([](GridCellRenderInfo&, std::uint32_t&, bool* show) { *show = false; });
    EXPECT_EQ(pictureWidth(hidden, 40), 0);
}

TEST(GradientGridCellRenderer, SwatchStaysTwentyPixelsAndNeedsAGradient)
{
    ScopedDpi dpi(144);
    GradientGridCellRenderer shown([](GridCellRenderInfo&, Gradient& gradient, bool* has) {
        gradient.addStop(GradientStop(kelm::gui::wx::SmartColour(wxColour(255, 0, 0))), 0.0);
        gradient.addStop(GradientStop(kelm::gui::wx::SmartColour(wxColour(0, 0, 255))), 1.0);
        *has = true;
    });
    EXPECT_EQ(pictureWidth(shown, 40), 20);

    GradientGridCellRenderer none;
    EXPECT_EQ(pictureWidth(none, 40), 0);
    GradientGridCellRenderer declined([](GridCellRenderInfo&, Gradient&, bool* has) { *has = false; });
    EXPECT_EQ(pictureWidth(declined, 40), 0);
}

TEST(ColourGridCellRenderer, PreferredWidthHoldsTheSwatch)
{
    ScopedDpi dpi(144);
    testgrid::GridFrame frame;
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC dc(bitmap);
    GridCellRenderInfo info(*frame.grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
    BasicGridCellRenderer text;
    const int plain = text.preferredSize(info).x;

    ColourGridCellRenderer colour;
    EXPECT_EQ(colour.preferredSize(info).x, plain + 2 + 30);
    ColourGridCellRenderer hidden([](GridCellRenderInfo&, std::uint32_t&, bool* show) { *show = false; });
    EXPECT_EQ(hidden.preferredSize(info).x, plain);

    GradientGridCellRenderer none;   // measures as a text cell
    EXPECT_EQ(none.preferredSize(info).x, plain);
    GradientGridCellRenderer gradient([](GridCellRenderInfo&, Gradient&, bool* has) { *has = true; });
    EXPECT_EQ(gradient.preferredSize(info).x, plain + 2 + 20);
}
