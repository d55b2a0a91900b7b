// The preview drawing, the thumbnail cells and the thumbnail grid on real device contexts:
// a deleted graphic draws the placeholder, a long name ends in an ellipsis, a cell's picture
// ends above its name, selector rows carry the badge, and the grid's rows follow its width.
#include "drawing/images_graphicgrid.h"
#include "drawing/images_graphicpreview.h"
#include "pickers/images_graphicpicker.h"

#include "test_imagesfixture.h"

#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "text/kelm_valuetext.h"

#include <wx/dcmemory.h>

using namespace images;
namespace gui = kelm::gui::wx;

namespace {

// A white picture of the size with something drawn on it.
wxImage drawn(const wxSize& size, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the device context before the conversion: a bitmap still selected
        // into one must not be read.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(*wxNORMAL_FONT);
        dc.SetTextForeground(*wxBLACK);
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    // Sizes are compared first, because the data comparison takes its length, three bytes per
    // pixel, from the first image alone.
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// Whether some pixel of the area is the thumbnail's red.
bool hasRed(const wxImage& image, const wxRect& area)
{
    // The area is clipped to the image, so callers may pass one that reaches beyond it. GetBottom
    // and GetRight name the last pixel inside, hence the + 1.
    for (int y = std::max(area.y, 0); y < std::min(area.GetBottom() + 1, image.GetHeight()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.GetRight() + 1, image.GetWidth()); ++x)
            if (image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 10)
                return true;
    return false;
}

// Takes everything clearly darker than the white background as drawn, with a margin of 5 per
// channel. The area is not clipped here and must lie inside the image.
bool hasInk(const wxImage& image, const wxRect& area)
{
    for (int y = area.y; y <= area.GetBottom(); ++y)
        for (int x = area.x; x <= area.GetRight(); ++x)
            if (image.GetRed(x, y) < 250 || image.GetGreen(x, y) < 250 || image.GetBlue(x, y) < 250)
                return true;
    return false;
}

class GraphicDrawingTest : public ImagesTest
{
};

} // namespace

TEST_F(GraphicDrawingTest, AGraphicThatHasGoneDrawsThePlaceholder)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("gone.png", 40, 40);
    // A guarded pointer, which becomes null when the graphic is destroyed. The drawing function
    // relies on this to choose the placeholder.
    kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0);
    const wxRect rect(0, 0, 300, 50);
    // Both pictures are drawn by the same helper with the same font and size, so they can be
    // compared pixel by pixel.
    const wxImage placeholder = drawn(rect.GetSize(), [&](wxDC& dc) { drawNoGraphic(dc, rect); });
    const wxImage alive = drawn(rect.GetSize(), [&](wxDC& dc) { drawGraphicPreview(dc, graphic, rect); });
    EXPECT_FALSE(samePixels(alive, placeholder));
    EXPECT_TRUE(hasRed(alive, wxRect(5, 5, 65, 40))) << "the thumbnail in its box";
    EXPECT_FALSE(hasRed(alive, wxRect(75, 0, 225, 50)));

    // Removing the graphic is not enough: the undo history and the source cache can still keep it
    // alive. Both are emptied, and the assertion confirms that the pointer is now null.
    edit([&] { graphic->remove(); });
    m_history.clearUndo();
    graphics().clearSourceCache();
    ASSERT_FALSE(graphic);
    const wxImage gone = drawn(rect.GetSize(), [&](wxDC& dc) { drawGraphicPreview(dc, graphic, rect); });
    EXPECT_TRUE(samePixels(gone, placeholder));
    EXPECT_TRUE(hasInk(placeholder, wxRect(100, 5, 100, 40))) << "the text is drawn in the middle";
}

TEST_F(GraphicDrawingTest, TheTextNamesSizeAndDataSizeAndShortensTheName)
{
    const kelm::GuardedPtr<GraphicSource> source =
        addBitmap("a graphic whose name is much wider than any text box.png", 64, 32);
    const Graphic& graphic = *source->graphicAt(0);
    // The tiny bitmap is never drawn on; the device context just needs one to measure text with
    // the font.
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    // The result has three lines: name, size in pixels and size of the data. Only the name is
    // shortened to the 120 pixels given.
    const kelm::String text = graphicInfoText(dc, graphic, 120);
    const kelm::String name = text.BeforeFirst(L'\n');
    EXPECT_EQ(name.Last(), gui::EllipsisChar);
    EXPECT_LE(dc.GetTextExtent(name).x, 120);
    EXPECT_EQ(text.AfterFirst(L'\n').BeforeFirst(L'\n'), L"64x32");
    EXPECT_EQ(text.AfterLast(L'\n'), kelm::formatByteSize(graphic.storedDataSize()));
    EXPECT_EQ(graphicInfoText(dc, graphic, 2000).BeforeFirst(L'\n'), graphic.file().fileName) << "a name that fits";
}

TEST_F(GraphicDrawingTest, ACellsPictureEndsAboveItsNameAndSelectorsCarryTheBadge)
{
    // These three make the rows used below: 0 is the tall picture, 1 the small one and 2 the
    // selector.
    addBitmap("tall.png", 100, 100);
    addBitmap("small.png", 20, 20);
    selector("Gear");
    auto* grid = inFrame(new GraphicGrid(frame.get()), wxSize(400, 400));
    grid->setModel(&inputs());
    ASSERT_EQ(inputs().rowCount(), 3);
    auto* renderer = dynamic_cast<GraphicModelRenderer*>(grid->cellRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->showNames());

    const wxRect cell(0, 0, 120, 120);
    // All cells are drawn by the grid's one renderer, so the name setting is passed for each
    // picture and does not carry over from the call before.
    const auto drawCell = [&](int row, bool names) {
        renderer->setShowNames(names);
        return drawn(cell.GetSize(), [&](wxDC& dc) {
            gui::GridCellRenderInfo info(*grid, dc, cell, row, 0, 0);
            renderer->draw(info);
        });
    };
    const wxImage plain = drawCell(0, false);
    EXPECT_TRUE(hasRed(plain, wxRect(5, 100, 110, 14))) << "without names the picture fills the box";
    const wxImage named = drawCell(0, true);
    // The lowest row of the picture's red.
    const auto lowestRed = [](const wxImage& image) {
        for (int y = image.GetHeight() - 1; y >= 0; --y)
            if (hasRed(image, wxRect(0, y, image.GetWidth(), 1)))
                return y;
        return -1;
    };
    // The box covers 5 to 114 in the 120 pixel cell. The picture leaves (110 - 100) / 2 = 5 pixels
    // above it, so it covers rows 10 to 109.
    EXPECT_EQ(lowestRed(plain), 109) << "a 100-pixel picture centred in the 110-pixel box";
    const int pictureEnd = lowestRed(named);
    ASSERT_GT(pictureEnd, 5);
    // Row 114 is the last one of the box, and the name needs at least 10 of the rows above it.
    EXPECT_LE(pictureEnd, 114 - 10) << "the picture box ends above the name";
    EXPECT_TRUE(hasInk(named, wxRect(0, pictureEnd + 1, 120, 114 - pictureEnd))) << "the name under it";

    // Something other than the cell's background in the picture box's top-left corner.
    const auto marked = [](const wxImage& image) {
        // The pixel at (1, 1) lies outside the box, which begins at 5, and so gives the plain cell
        // background to compare with.
        const unsigned char r = image.GetRed(1, 1);
        const unsigned char g = image.GetGreen(1, 1);
        const unsigned char b = image.GetBlue(1, 1);
        for (int y = 5; y < 17; ++y)
            for (int x = 5; x < 17; ++x)
                if (image.GetRed(x, y) != r || image.GetGreen(x, y) != g || image.GetBlue(x, y) != b)
                    return true;
        return false;
    };
    EXPECT_TRUE(inputs().isInputRow(2));
    EXPECT_TRUE(marked(drawCell(2, false))) << "the badge of a selector row";
    // The small picture suits this check: 20 pixels centred in 110 begin at 5 + 45 = 50, far from
    // the corner. The tall one begins at 10 and would count as a mark.
    EXPECT_FALSE(marked(drawCell(1, false))) << "a bitmap row has none";
}

TEST_F(GraphicDrawingTest, TheGridsRowsFollowItsWidth)
{
    addBitmap("a.png");
    auto* grid = inFrame(new GraphicGrid(frame.get()), wxSize(500, 400), false);
    grid->setModel(&graphics());
    grid->SetClientSize(400, 300);
    // The resize may arrive later, so the test waits for the width before it sends its own size
    // event.
    testsupport::runEventLoopUntil([&] { return grid->GetClientSize().GetWidth() == 400; });
    wxSizeEvent event(grid->GetSize(), grid->GetId());
    grid->onSize(event);
    // A client width of 400 gives rows 300 high.
    EXPECT_EQ(grid->rowAxis().defaultSize(), 300.0f);
    int x = 0;
    int y = 0;
    grid->GetScrollPixelsPerUnit(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 37);
}

TEST_F(GraphicDrawingTest, LargePickerScreenshot)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("dashboard-logo.png", 120, 60, 200);
    auto* panel = new gui::Panel(frame.get());
    auto* shown = new GraphicPickerLarge(panel);
    // This picker never gets a graphic, so the screenshot also shows the empty state.
    auto* empty = new GraphicPickerLarge(panel);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(shown, 1, wxEXPAND | wxALL, 4);
    row->Add(empty, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(row);
    inFrame(panel, wxSize(640, 160));
    shown->setSetup(shared(), nullptr);
    empty->setSetup(shared(), nullptr);
    shown->setGraphic(source->graphicAt(0));
    EXPECT_EQ(shown->source().get(), source.get());
    // Without a graphic the picker returns the common null source, so callers get an object and
    // not a null pointer.
    EXPECT_EQ(empty->source().get(), GraphicSource::nullSource().get());
    EXPECT_GE(shown->GetMinSize().y, 4 * shown->selectButton()->GetBestSize().y);
    EXPECT_EQ(shown->previewRectangle(), wxRect(shown->previewPanel()->GetPosition(), shown->previewPanel()->GetSize()));
    testsupport::runPendingEvents();
    frame->Update();
    testsupport::saveScreenshot(frame.get(), "graphic-picker-large");

    // A double click on the preview opens the choice dialog; without a model it does not.
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    // The event is made by hand, so the window it comes from has to be set explicitly.
    click.SetEventObject(shown->previewPanel());
    shown->previewPanel()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(titles, (std::vector<std::string>{"Select Graphic"}));
    EXPECT_TRUE(shown->selectButton()->IsEnabled());
    shown->setSetup(nullptr, nullptr);
    EXPECT_FALSE(shown->selectButton()->IsEnabled());
    EXPECT_FALSE(shown->previewPanel()->IsEnabled());
    // The same event is sent straight to the handler of the now disabled preview. The single title
    // shows that the missing model alone keeps the dialog closed.
    shown->previewPanel()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(titles.size(), 1u);
}
