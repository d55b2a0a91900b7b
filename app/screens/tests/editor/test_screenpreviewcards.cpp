// The page cards of a grid that lists a setup's pages: a new setup of the 800 x 480 test display
// with its pages 1, 2 and 253 and a page 3 of a dozen gauges, in a reflowing grid.
#include "editor/screens_screenpreviewcellrenderer.h"

#include "view/screens_previewcard.h"

#include "support/actions_testresources.h"
#include "support/test_gaugegridpage.h"

#include "storage_ids.h"

#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_modelselection.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace gui = kelm::gui::wx;

// The grid's row height, the height of the cells painted by hand and the height given to the
// layout functions are this one value. If they differed, the expected picture place would no
// longer match the paint.
constexpr int CellHeight = 150;

class ScreenPreviewCardsTest : public ::testing::Test
{
protected:
    ScreenPreviewCardsTest()
    {
        actions_test::loadShippedIcons();
        m_setup = newSetupModel(setuptest::GaugeGridPage::DisplayType);
        const_cast<DisplayDefinition&>(m_setup->displayDefinition()).nScreens = 10;
        Screen* const screen = screenOf(*m_setup);
        // The item gets its number and name before the pages are loaded, so the load already finds
        // a complete page 3 to hand out.
        kelm::RCPtr<SetupItemImpl> item = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        item->insertValueT(VID_IDNUM, std::uint16_t{3});
        item->setString(VID_NAME, kelm::String(L"Main"));
        screen->loadPages();
        const std::shared_ptr<ScreenPage> page = screen->screenPage(3);
        for (int i = 0; i < 12; ++i) {
            // Four columns and three rows: gauge 0 sits at (20, 20) and gauge 11 at (620, 340).
            // With its 160 x 120 size the last one ends at (780, 460), inside the 800 x 480
            // screen.
            const GaugeRect cell{{i % 4 * 200 + 20, i / 4 * 160 + 20}, {160, 120}};
            page->gaugeModel()->addGauge(setuptest::GaugeGridPage::Kinds[i % std::size(setuptest::GaugeGridPage::Kinds)],
                                         cell);
        }
        m_model.setSetup(m_setup);
        m_frame = std::make_unique<wxFrame>(nullptr, wxID_ANY, L"cards", wxPoint(40, 40));
        // The frame is the parent and deletes the grid with itself, so the grid is held by a plain
        // pointer and must not be deleted here.
        m_grid = new gui::ReflowGrid(m_frame.get());
        m_renderer = kelm::makeRC<ScreenPreviewCellRenderer>(m_model);
        m_grid->setCellRenderer(gui::GridCellRendererPtr(m_renderer.get()));
        m_grid->setRowHeight(CellHeight);
        m_grid->setDefaultColWidth(240);
        m_grid->setTargetColumnWidth(240);
        m_grid->setModel(&m_model);
    }
    // Taken down from the window inwards: the grid lets go of the model, the frame takes the grid
    // with it, and events still queued run while the setup exists. Only then does the model drop
    // the setup.
    ~ScreenPreviewCardsTest() override
    {
        m_grid->setModel(nullptr);
        m_frame.reset();
        testsupport::runPendingEvents();
        m_model.setSetup(nullptr);
        m_setup.reset();
    }

    // The cell drawn on white, with the painter alone: what the card adds.
    wxImage paintedCell(int row, int state, const wxSize& size)
    {
        wxBitmap target(size.x, size.y, 24);
        {
            // The inner scope ends the memory DC before the conversion, because a bitmap should
            // not be read while it is still selected into a DC.
            wxMemoryDC dc(target);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetFont(m_grid->GetFont());
            gui::GridCellRenderInfo info(*m_grid, dc, wxRect(wxPoint(0, 0), size), row, 0, state);
            info.textColour = *wxBLACK;
            EXPECT_TRUE(m_renderer->paintCell(row, info));
            // Taken with the grid's font selected, as the painter saw it. It is 0 until the first
            // paint, so a test must paint a cell before it computes a layout.
            m_charHeight = dc.GetCharHeight();
        }
        return target.ConvertToImage();
    }

    // Declared first, so it is constructed before the setup and destroyed after it.
    setuptest::ScreenCompanions m_companions;
    std::shared_ptr<SetupModel> m_setup;
    ScreenPreviewModel m_model;
    std::unique_ptr<wxFrame> m_frame;
    gui::ReflowGrid* m_grid = nullptr;
    kelm::RCPtr<ScreenPreviewCellRenderer> m_renderer;
    int m_charHeight = 0;
};

bool isColour(const wxImage& image, int x, int y, const wxColour& colour)
{
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
           image.GetBlue(x, y) == colour.Blue();
}

TEST_F(ScreenPreviewCardsTest, ACardHoldsThePictureAtItsHeightAndAHighlightedOneIsFramed)
{
    ASSERT_EQ(m_model.rowCount(), 4);
    const int row = m_model.rowOfPage(3);
    const wxSize cell(240, CellHeight);
    const wxColour highlight = gui::systemColour(13);

    // Comes before the layout call, which needs the character height this paint records.
    const wxImage plain = paintedCell(row, 0, cell);
    const PreviewCardLayout layout = previewCardLayout(CellHeight, m_charHeight);
    const wxImage picture = m_model.preview(row);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetHeight(), layout.pictureHeight);
    // Adding half the divisor rounds to the nearest pixel: a height of 100 would give 80240 / 480
    // = 167, where the exact width is 166.67.
    EXPECT_EQ(picture.GetWidth(), (layout.pictureHeight * 800 + 240) / 480);
    // The picture's top-left pixel is where the card puts it, taken as it is.
    const PreviewCardPlaces places = previewCardPlaces(wxRect(wxPoint(0, 0), cell), m_charHeight, picture.GetWidth(), 0);
    EXPECT_EQ(plain.GetRed(places.picture.x, places.picture.y), picture.GetRed(0, 0));
    EXPECT_TRUE(isColour(plain, places.picture.x - 1, places.picture.y, *wxWHITE));
    // No frame without the highlight.
    EXPECT_TRUE(isColour(plain, 0, 0, *wxWHITE));
    EXPECT_TRUE(isColour(plain, cell.x - 1, cell.y / 2, *wxWHITE));

    const wxImage framed = paintedCell(row, kelm::gui::CellState::Selected, cell);
    // The sides' middles: the corners are where the line's ends meet.
    for (const wxPoint at : {wxPoint(cell.x / 2, 0), wxPoint(0, cell.y / 2), wxPoint(cell.x / 2, cell.y - 1),
                             wxPoint(cell.x - 1, cell.y / 2)})
        EXPECT_TRUE(isColour(framed, at.x, at.y, highlight)) << at.x << "," << at.y;
    // The frame is one pixel wide and the brush transparent: inside stays as it was.
    EXPECT_TRUE(isColour(framed, 1, 1, *wxWHITE));
    EXPECT_TRUE(isColour(framed, places.picture.x - 1, places.picture.y, *wxWHITE));

    // The same picture again: no new bitmap made.
    paintedCell(row, 0, cell);
    // Three paints of one row, plain, selected and plain again, share one entry. No other row has
    // been painted by this renderer so far.
    EXPECT_EQ(m_renderer->cachedPictures(), 1U);

    // The page goes before its row does: the card keeps the last picture and has no title.
    const bool titled = [&] {
        for (int x = 0; x < cell.x; ++x)
            for (int y = places.picture.y + layout.pictureHeight; y < cell.y; ++y)
                if (!isColour(plain, x, y, *wxWHITE))
                    return true;
        return false;
    }();
    // Without this check the search for a missing title further down would also pass if no title
    // had ever been drawn.
    EXPECT_TRUE(titled) << "the title is drawn below the picture";
    // No events are run between the removal and the next paint, so the model still lists the row
    // although its page has gone.
    m_setup->page(3)->removeFromParent();
    ASSERT_EQ(m_model.rowOfPage(3), row);
    const wxImage gone = paintedCell(row, 0, cell);
    EXPECT_EQ(gone.GetRed(places.picture.x, places.picture.y), picture.GetRed(0, 0));
    for (int x = 0; x < cell.x; ++x)
        for (int y = places.picture.y + layout.pictureHeight; y < cell.y; ++y)
            ASSERT_TRUE(isColour(gone, x, y, *wxWHITE)) << "no title left at " << x << "," << y;
}

TEST_F(ScreenPreviewCardsTest, TheGridShowsFourCardsOneHighlighted)
{
    // The client width of 4 * 240 + 40 = 1000 pixels has room for four columns of the 240 pixel
    // target width, but not for a fifth.
    testsupport::showAloneInFrame(*m_frame, *m_grid, wxSize(4 * 240 + 40, CellHeight + 40), true);
    m_grid->reflow();
    ASSERT_EQ(m_grid->reflowProxy().reflowColumns(), 4);
    // The index belongs to the grid's own model, not to m_model. With four columns the cards share
    // row 0, so column 1 is the second card.
    const kelm::ModelIndex second = m_grid->model()->index(0, 1, kelm::ModelIndex::invalid());
    m_grid->setSelection(kelm::ModelSelection(second));
    m_grid->Refresh();
    // Refresh only marks the window as dirty. Update paints it at once, so the screenshot and the
    // preview checks see a finished paint.
    m_grid->Update();
    testsupport::saveScreenshot(m_frame.get(), "screenpreview-cards");
    // The paint made each card's picture.
    for (int row = 0; row < m_model.rowCount(); ++row)
        EXPECT_TRUE(m_model.preview(row).IsOk()) << row;
}

} // namespace
