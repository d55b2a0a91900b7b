// The screens list grid on the display: built once, "All Screens" selected after a setup is
// given, default pages hidden until "Show Unused Screens" is ticked, the selection named by
// screen number through the hiding; and its screenshot.
#include "library/test_libraryfixture.h"

#include "library/screens_screenslistgrid.h"

#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "testsupport_gui.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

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
            numbers.push_back(m_list.model()->itemAt(index.row())->screenNumber());
        }
        return numbers;
    }

    void tick(bool on)
    {
        m_list.showUnused()->SetValue(on);
        m_list.onShowUnusedToggled();
    }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"Screens", wxPoint(40, 40));
    wxPanel* m_panel = nullptr;
    ScreensListGridUI m_list;
};

} // namespace

TEST_F(ScreensListGridTest, CreateIsOnceAndANewSetupSelectsAllScreens)
{
    try {
        m_list.create(m_panel);
        ADD_FAILURE() << "a second create was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "ScreensListGridUI::create already called");
    }
    EXPECT_TRUE(m_list.selectedScreens().empty());
    addPage(1, "Speed");
    addPage(2, "RPM");
    m_list.setSetup(setup());
    EXPECT_EQ(m_list.selectedScreens(), (std::vector<std::uint16_t>{0}));
    m_list.setSetup(nullptr);
    EXPECT_TRUE(m_list.selectedScreens().empty());
    EXPECT_EQ(m_list.proxy().rowCount(), 0);
}

TEST_F(ScreensListGridTest, DefaultPagesAreHiddenUntilShowUnusedIsTicked)
{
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
    EXPECT_EQ(m_list.selectedScreens(), (std::vector<std::uint16_t>{2, 4}));
}

TEST_F(ScreensListGridTest, Screenshot)
{
    addPage(1, "Speed")->setString(VID_NAME, kelm::String(L"Speed"));
    const kelm::RCPtr<SetupItemImpl> rpm = addPage(2, "RPM");
    rpm->setString(VID_NAME, kelm::String(L"RPM"));
    rpm->appendChild(TID_KEYPAD_EVENT);
    addPage(3, "Lap")->setString(VID_NAME, kelm::String(L"Lap times"));
    screen().loadPages();
    m_list.setSetup(setup());
    show();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    testsupport::saveScreenshot(m_frame, "screenslistgrid");
}
