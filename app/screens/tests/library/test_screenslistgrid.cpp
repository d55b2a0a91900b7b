// The screens list grid on the display: built once, "All Screens" selected after a setup is
// given, default pages hidden until "Show Unused Screens" is ticked, the selection named by
// screen number through the hiding; and its screenshot.
#include "library/test_libraryfixture.h"

#include "library/screens_screenlibraryrenderer.h"
#include "library/screens_screenslistgrid.h"

#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "testsupport_gui.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Puts a ScreensListGridUI on a panel in a frame of its own, over the setup that LibraryFixture
// holds. The constructor builds the list once; a test then adds pages, hands over the setup with
// setSetup and reads the result through the proxy, which holds just the rows shown. Rows of the
// proxy and rows of the model differ as soon as a page is hidden, so shown() and the selection
// checks work with screen numbers. The destructor takes the setup away before the windows go.
class ScreensListGridTest : public LibraryFixture
{
protected:
    ScreensListGridTest()
    {
        actions_test::loadShippedIcons();
        m_panel = new wxPanel(m_frame);
        m_panel->SetSizer(m_list.create(m_panel));
    }
    ~ScreensListGridTest() override
    {
        m_list.setSetup(nullptr);
        // Destroy on a frame only queues it for deletion, so the pending events are run to have it
        // gone before m_list is destroyed. The panel is the frame's child and goes with it.
        m_frame->Destroy();
        testsupport::runPendingEvents();
    }

    void show() { testsupport::showAloneInFrame(*m_frame, *m_panel, wxSize(320, 260), true); }

    // The screen numbers of the rows shown.
    std::vector<int> shown()
    {
        std::vector<int> numbers;
        for (int row = 0; row < m_list.proxy().rowCount(); ++row) {
            const kelm::ModelIndex index = m_list.proxy().mapToSource(m_list.proxy().index(row, 0, kelm::ModelIndex::invalid()));
            // itemAt takes a row of the model, hence the mapping of the proxy's row first. The
            // number comes from the item, so a gap such as 2, 4 is reported as it is.
            numbers.push_back(m_list.model()->itemAt(index.row())->screenNumber());
        }
        return numbers;
    }

    void tick(bool on)
    {
        m_list.showUnused()->SetValue(on);
        // The handler is called directly, so the rows follow without depending on an event from
        // SetValue.
        m_list.onShowUnusedToggled();
    }

    // Made by its initializer, before the constructor's body runs, because the panel needs it as
    // parent there.
    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"Screens", wxPoint(40, 40));
    wxPanel* m_panel = nullptr;
    ScreensListGridUI m_list;
};

} // namespace

TEST_F(ScreensListGridTest, CreateIsOnceAndANewSetupSelectsAllScreens)
{
    try {
        // The fixture's constructor has made the first call, so this one must throw; the failure
        // after it is reached only when it does not.
        m_list.create(m_panel);
        ADD_FAILURE() << "a second create was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "ScreensListGridUI::create already called");
    }
    EXPECT_TRUE(m_list.selectedScreens().empty());
    addPage(1, "Speed");
    addPage(2, "RPM");
    m_list.setSetup(setup());
    // The single number 0 is the "All Screens" row, not one of the two pages added.
    EXPECT_EQ(m_list.selectedScreens(), (std::vector<std::uint16_t>{0}));
    m_list.setSetup(nullptr);
    EXPECT_TRUE(m_list.selectedScreens().empty());
    // Without a setup even the "All Screens" row is gone.
    EXPECT_EQ(m_list.proxy().rowCount(), 0);
}

TEST_F(ScreensListGridTest, DefaultPagesAreHiddenUntilShowUnusedIsTicked)
{
    // The texts "1." and "4." are just the page's number with a dot, which marks pages 1 and 4 as
    // default pages; "RPM" keeps page 2 in the list.
    addPage(1, "1.");
    addPage(2, "RPM");
    addPage(4, "4.");
    m_list.setSetup(setup());
    EXPECT_FALSE(m_list.showUnused()->GetValue());
    EXPECT_EQ(shown(), (std::vector<int>{0, 2}));
    tick(true);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 4}));
    tick(false);
    EXPECT_EQ(shown(), (std::vector<int>{0, 2}));

    // The page holding more than its number is in use now.
    setText(4, "4");
    testsupport::runPendingEvents();
    EXPECT_EQ(shown(), (std::vector<int>{0, 2, 4}));

    // Rows picked in the shown list name their screens, not the rows hidden before them.
    m_list.grid()->setSelection(kelm::ModelSelection(m_list.proxy().index(1, 0, kelm::ModelIndex::invalid()),
                                                     m_list.proxy().index(2, 0, kelm::ModelIndex::invalid())));
    // Shown rows 1 and 2 are screens 2 and 4, as screen 1 is hidden before them. Taking the rows
    // for numbers would give 1 and 2.
    EXPECT_EQ(m_list.selectedScreens(), (std::vector<std::uint16_t>{2, 4}));
}

// A row drawn alone into a bitmap by a renderer with the events mark on.
TEST_F(ScreensListGridTest, ADisabledScreenLiesUnderTheVeilAndEventsAreMarkedAtTheRightEnd)
{
    addPage(1, "Speed");
    const kelm::RCPtr<SetupItemImpl> rpm = addPage(2, "RPM");
    // Page 2 is both disabled and given an event, while page 1 stays plain, so that row 1 serves
    // as the comparison for the veil and for the mark.
    rpm->insertValueT(VID_ENABLED, std::uint8_t{0});
    rpm->appendChild(TID_KEYPAD_EVENT);
    screen().loadPages();
    m_list.setSetup(setup());
    show();
    // The drawing below names its rows by position, so rows 1 and 2 must be screens 1 and 2.
    ASSERT_EQ(shown(), (std::vector<int>{0, 1, 2}));
    auto* const renderer = new ScreenLibraryModelRenderer();
    renderer->setShowEventsMarker(true);
    // Holds the renderer to the end of the test; the raw pointer stays in use for the marker
    // setting, the drawing and the layout.
    const kelm::gui::wx::GridCellRendererPtr keep(renderer);
    const wxRect cell(0, 0, 300, 40);
    const auto draw = [&](int row, int state) {
        wxBitmap bitmap(cell.width, cell.height, 24);
        {
            // The inner block ends the memory DC before the bitmap is converted, since a bitmap
            // should not be read while a DC still has it selected.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            kelm::gui::wx::GridCellRenderInfo info(*m_list.grid(), dc, cell, row, 0, state);
            renderer->draw(info);
        }
        return bitmap.ConvertToImage();
    };
    const wxImage enabled = draw(1, 0);
    const wxImage disabled = draw(2, 0);
    const wxImage disabledSelected = draw(2, kelm::gui::CellState::Selected);
    EXPECT_TRUE(renderer->layout().isCompact());
    const wxRect tile = renderer->layout().tile();
    // A point of the tile above the heading and left of the mark.
    const wxPoint ground(tile.x + tile.width / 2, tile.y + 2);
    // The distance from mid grey, summed over the channels: 127, 127, 127 gives 0 and white gives
    // 3 * 128 = 384. The smaller value is the greyer point.
    const auto grey = [](const wxImage& image, const wxPoint& at) {
        return std::abs(image.GetRed(at.x, at.y) - 127) + std::abs(image.GetGreen(at.x, at.y) - 127) +
               std::abs(image.GetBlue(at.x, at.y) - 127);
    };
    EXPECT_LT(grey(disabled, ground), grey(enabled, ground)) << "the veil greys the tile";
    // Selected is compared with selected, so a colour that the selection itself brings does not
    // decide the result.
    EXPECT_LT(grey(disabledSelected, ground), grey(draw(1, kelm::gui::CellState::Selected), ground))
        << "selected or not";

    // Only the row whose page holds keypad events has anything in its mark's place.
    const auto marked = [&](const wxImage& image) {
        // Counts the pixels near the tile's right end whose red differs from a point by its top
        // right corner. The reference is of the same image, so a plain ground counts 0 with or
        // without the veil over it.
        int differing = 0;
        const wxPoint reference(tile.x + tile.width - 2, tile.y + 2);
        for (int x = tile.x + tile.width - 30; x < tile.x + tile.width - 2; ++x)
            for (int y = tile.y + 4; y < tile.y + tile.height - 4; ++y)
                differing += image.GetRed(x, y) != image.GetRed(reference.x, reference.y);
        return differing;
    };
    EXPECT_GT(marked(disabled), 0);
    EXPECT_EQ(marked(enabled), 0);
}

TEST_F(ScreensListGridTest, Screenshot)
{
    addPage(1, "Speed")->setString(VID_NAME, kelm::String(L"Speed"));
    const kelm::RCPtr<SetupItemImpl> rpm = addPage(2, "RPM");
    rpm->setString(VID_NAME, kelm::String(L"RPM"));
    rpm->appendChild(TID_KEYPAD_EVENT);
    addPage(3, "Lap")->setString(VID_NAME, kelm::String(L"Lap times"));
    // The names and the event were put on the items directly, so the pages are loaded again before
    // the list gets the setup.
    screen().loadPages();
    m_list.setSetup(setup());
    show();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    testsupport::saveScreenshot(m_frame, "screenslistgrid");
}
