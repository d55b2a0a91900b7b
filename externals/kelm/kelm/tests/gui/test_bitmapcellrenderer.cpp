#include "gui/grid/kelm_gui_wx_bitmapcellrenderer.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_gradient.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "test_abstractgrid_support.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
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
        gradient.setTwoColours(SmartColour(wxColour(255, 0, 0)), SmartColour(wxColour(0, 0, 255)));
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

TEST(CellRendererLayout, BitmapBeforeOrAfterTheText)
{
    struct Case
    {
        const char* what;
        wxSize bitmap;
        bool rightAligned;
        wxPoint at;
        wxRect text;
    };
    const wxRect content(10, 4, 100, 20);
    const std::vector<Case> cases = {
        {"left", {16, 16}, false, {10, 6}, {28, 4, 82, 20}},
        {"right keeps the left edge", {16, 16}, true, {91, 6}, {10, 4, 82, 20}},
        {"taller than the row starts above it", {16, 30}, false, {10, -1}, {28, 4, 82, 20}},
        {"no bitmap", {0, 0}, true, {10, 4}, {10, 4, 100, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BitmapCellLayout layout = bitmapCellLayout(content, c.bitmap, 2, c.rightAligned);
        EXPECT_EQ(layout.bitmapAt, c.at);
        EXPECT_EQ(layout.text, c.text);
    }
}

namespace {

// One folder row whose picture roles hold bitmaps told apart by their width.
class FolderModel : public kelm::Model
{
public:
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const kelm::ModelIndex&) const override { return 1; }
    bool isExpanded(const kelm::ModelIndex&) const override { return expanded; }
    kelm::Variant data(const kelm::ModelIndex& index, int role) const override
    {
        if (index.row() != 0)
            return kelm::Variant();
        if (role == 10)
            return kelm::Variant(wxBitmap(8, 8, 24));
        if (role == 11 && withOpenIcon)
            return kelm::Variant(wxBitmap(12, 12, 24));
        if (role == 11 && openIsText)
            return kelm::Variant(L"not a picture");
        return kelm::Variant();
    }

    bool expanded = false;
    bool withOpenIcon = true;
    bool openIsText = false;
};

} // namespace

TEST(BitmapGridCellRenderer, ModelPictureFollowsTheExpandedState)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Pictures", wxPoint(40, 40), wxSize(300, 200)));
    auto* grid = new ModelGrid(frame.get());
    frame->Show();
    FolderModel model;
    grid->setModel(&model);
    testsupport::runPendingEvents();

    struct Case
    {
        bool expanded, withOpenIcon;
        int width;
    };
    for (const Case& c : {Case{true, true, 12}, Case{false, true, 8}, Case{true, false, 8}, Case{false, false, 8}}) {
        SCOPED_TRACE(testing::Message() << c.expanded << c.withOpenIcon);
        model.expanded = c.expanded;
        model.withOpenIcon = c.withOpenIcon;
        wxBitmap canvas(50, 20, 24);
        wxMemoryDC dc(canvas);
        GridCellRenderInfo info(*grid, dc, wxRect(0, 0, 50, 20), 0, 0, 0);
        wxBitmap out;
        modelCellBitmap(info, out);
        ASSERT_TRUE(out.IsOk());
        EXPECT_EQ(out.GetWidth(), c.width);
    }
    // A value that is no picture, and no model, give nothing.
    model.withOpenIcon = false;
    model.openIsText = true;
    model.expanded = true;
    {
        wxBitmap canvas(50, 20, 24);
        wxMemoryDC dc(canvas);
        GridCellRenderInfo info(*grid, dc, wxRect(0, 0, 50, 20), 0, 0, 0);
        wxBitmap out(4, 4, 24);
        modelCellBitmap(info, out);
        EXPECT_FALSE(out.IsOk());
        grid->setModel(nullptr);
        out = wxBitmap(4, 4, 24);
        modelCellBitmap(info, out);
        EXPECT_FALSE(out.IsOk());
    }
}

// ---- Screenshots for people (nothing compares pixels) ----

namespace {

testgrid::TestGrid* pictureGrid(wxWindow* parent, const kelm::gui::wx::GridCellRendererPtr& renderer)
{
    auto* const grid = new testgrid::TestGrid(parent);
    static const wchar_t* const names[] = {L"Warning", L"Shift light", L"Idle", L"Limiter", L"Fault"};
    grid->texts = [](int row, int) -> kelm::String { return names[row % 5]; };
    grid->setGridLineWidth(1);
    grid->setColumnCount(1);
    grid->setColWidth(0, 170);
    grid->setRowCount(5);
    grid->selectedRows = {1};
    grid->setCellRenderer(renderer);
    return grid;
}

wxColour rowColour(int row)
{
    static const wxColour colours[] = {wxColour(230, 40, 40), wxColour(40, 160, 60), wxColour(50, 90, 220),
                                       wxColour(240, 200, 30), wxColour(150, 60, 200)};
    return colours[row % 5];
}

void shootPictures(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Picture cells", wxPoint(60, 60), wxSize(620, 200)));
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);

    auto bitmaps = kelm::makeRC<BitmapGridCellRenderer>([](GridCellRenderInfo& info, wxBitmap& out) {
        out = wxBitmap(14, 14, 24);
        wxMemoryDC dc(out);
        dc.SetBackground(wxBrush(rowColour(info.row)));
        dc.Clear();
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(3, 7, 11, 7);
    });
    auto swatches = kelm::makeRC<ColourGridCellRenderer>([](GridCellRenderInfo& info, std::uint32_t& rgba, bool* show) {
        const wxColour c = rowColour(info.row);
        rgba = 0xFF000000u | (c.Blue() << 16) | (c.Green() << 8) | c.Red();
        *show = info.row != 2;
    });
    auto gradients = kelm::makeRC<GradientGridCellRenderer>([](GridCellRenderInfo& info, Gradient& gradient, bool* has) {
        gradient.setTwoColours(SmartColour(rowColour(info.row)), SmartColour(rowColour(info.row + 2)));
        *has = true;
    });
    for (const kelm::gui::wx::GridCellRendererPtr& renderer :
         {kelm::gui::wx::GridCellRendererPtr(bitmaps), kelm::gui::wx::GridCellRendererPtr(swatches),
          kelm::gui::wx::GridCellRendererPtr(gradients)})
        sizer->Add(pictureGrid(frame.get(), renderer), 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), std::string("picturecells_") + (dark ? "dark" : "light")).empty());
}

} // namespace

TEST(PictureCellScreenshots, Light)
{
    shootPictures(false);
}

TEST(PictureCellScreenshots, Dark)
{
    shootPictures(true);
}

namespace {

// The first and last column of the cell's middle row painted in colour, or {-1, -1}.
std::pair<int, int> paintedSpan(IGridCellRenderer& renderer, const wxColour& colour, int width = 200)
{
    testgrid::GridFrame frame;
    frame.grid->texts = [](int, int) { return kelm::String(); };
    wxBitmap bitmap(std::max(width, 1), 24, 24);
    {
        wxMemoryDC dc(bitmap);
        GridCellRenderInfo info(*frame.grid, dc, wxRect(0, 0, width, 24), 0, 0, 0);
        renderer.draw(info);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::pair<int, int> span{-1, -1};
    for (int x = 0; x < image.GetWidth(); ++x)
        if (wxColour(image.GetRed(x, 12), image.GetGreen(x, 12), image.GetBlue(x, 12)) == colour) {
            if (span.first < 0)
                span.first = x;
            span.second = x;
        }
    return span;
}

wxBitmap solid(int size, const wxColour& colour)
{
    wxBitmap out(size, size, 24);
    wxMemoryDC dc(out);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return out;
}

} // namespace

TEST(BitmapGridCellRenderer, DrawsTheBitmapWhereTheLayoutPutsIt)
{
    // A cell of 200 with padding 2: content 2..197; an 8-px bitmap leaves a text area of 186.
    const wxColour red(250, 10, 10);
    struct Case
    {
        const char* what;
        bool rightAligned;
        std::pair<int, int> span;
    };
    for (const Case& c : {Case{"left", false, {2, 9}}, Case{"right", true, {187, 194}}}) {
        SCOPED_TRACE(c.what);
        BitmapGridCellRenderer renderer([&](GridCellRenderInfo&, wxBitmap& out) { out = solid(8, red); });
        renderer.policy.rightAligned = c.rightAligned;
        EXPECT_EQ(paintedSpan(renderer, red), c.span);
    }
    BitmapGridCellRenderer invalid([](GridCellRenderInfo&, wxBitmap& out) { out = wxBitmap(); });
    EXPECT_EQ(pictureWidth(invalid, 200), 0);
}

TEST(CellRendererLayout, CellsNarrowerThanThePictureDrawWithoutFault)
{
    const wxColour red(250, 10, 10);
    BitmapGridCellRenderer bitmap([&](GridCellRenderInfo&, wxBitmap& out) { out = solid(16, red); });
    ColourGridCellRenderer colour([](GridCellRenderInfo&, std::uint32_t& rgba, bool*) { rgba = 0x800A0AFAu; });
    GradientGridCellRenderer gradient([](GridCellRenderInfo&, Gradient& g, bool* has) {
        g.setTwoColours(SmartColour(wxColour(255, 0, 0)), SmartColour(wxColour(0, 0, 255)));
        *has = true;
    });
    for (const int width : {0, 1, 3, 12}) {
        SCOPED_TRACE(width);
        for (IGridCellRenderer* renderer : std::initializer_list<IGridCellRenderer*>{&bitmap, &colour, &gradient})
            EXPECT_NO_THROW(paintedSpan(*renderer, red, width));
    }
}

TEST(BitmapGridCellRenderer, PreferredSizeMeasuresTheCellsOwnBitmap)
{
    // Measured before any drawing, and after drawing a cell with another picture.
    testgrid::GridFrame frame;
    wxBitmap canvas(10, 10, 24);
    wxMemoryDC dc(canvas);
    GridCellRenderInfo info(*frame.grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
    BasicGridCellRenderer text;
    const wxSize plain = text.preferredSize(info);

    int size = 30;
    BitmapGridCellRenderer renderer(
        [&](GridCellRenderInfo&, wxBitmap& out) { out = size > 0 ? solid(size, *wxRED) : wxBitmap(); });
    EXPECT_EQ(renderer.preferredSize(info), wxSize(plain.x + 30 + 2, std::max(plain.y, 30)));
    {
        GridCellRenderInfo drawn(*frame.grid, dc, wxRect(0, 0, 100, 20), 0, 0, 0);
        renderer.draw(drawn);
    }
    size = 0;   // the next cell has no picture
    EXPECT_EQ(renderer.preferredSize(info), plain);
}
