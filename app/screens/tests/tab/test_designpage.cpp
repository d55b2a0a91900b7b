// The Design page as a user reaches it: the main frame made as the program makes it, a new
// setup of the 800 x 480 test display with the 60-gauge page shown, and "Design" chosen in the
// configure tab's sidebar.
#include "tab/screens_screenstabpanel.h"

#include "canvas/screens_screenpanel.h"
#include "tab/screens_gaugelistpanel.h"

#include "support/actions_testresources.h"
#include "support/mainframe_testframe.h"
#include "support/test_gaugegridpage.h"

#include "registry/actions_registry.h"
#include "tab/mainframe_configuretab.h"

#include "document/setup_modelicons.h"
#include "gauges/setup_gaugeselection.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/properties/kelm_gui_propertyeditors.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

namespace {

// Prepares what the program's start-up would have installed: help, icons, property editors, the
// icon look-up and the factory that makes a ScreensTabPanel for the configure tab's "design" page.
// The test then makes its own main frame and reaches the panel through selectPage.
class DesignPageTest : public ::testing::Test
{
protected:
    DesignPageTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        kelm::gui::wx::installPropertyEditors();
        // The models' icons, as the program's start-up installs them.
        setNamedIconLookup([](const std::string& name) {
            return kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name));
        });
        ConfigureTab::registerPage(L"design", [](ConfigureTab& tab) -> wxWindow* { return new ScreensTabPanel(&tab); });
    }
    ~DesignPageTest() override
    {
        // The page factory and the look-up are registered outside the fixture, so empty functions
        // replace them here; otherwise they would stay in place for the tests that follow.
        ConfigureTab::registerPage(L"design", {});
        setNamedIconLookup({});
    }
};

TEST_F(DesignPageTest, TheDesignPageShowsTheSetupsPageAroundTheEditor)
{
    // Declared before the frame, so the frame is destroyed first and the setup's model outlives
    // the windows that show it.
    setuptest::GaugeGridPage grid;
    ASSERT_TRUE(grid.ok());
    mainframe::test::TestFrame frame;
    frame->SetSize(wxSize(1400, 900));
    frame.show();
    frame->setSetup(grid.model);
    ConfigureTab* const configure = frame->configureTab();
    ASSERT_NE(configure, nullptr);
    ASSERT_TRUE(configure->selectPage(L"design"));
    auto* const tab = dynamic_cast<ScreensTabPanel*>(configure->currentPagePanel());
    ASSERT_NE(tab, nullptr);
    tab->switchPage(setuptest::GaugeGridPage::PageNumber);
    actions::ActionRegistry* const registry = actions::ActionRegistry::current();
    ASSERT_NE(registry, nullptr);
    // The palette is shown only while the layout is unlocked, so the state is set here instead of
    // being taken as found.
    kelm::gui::wx::setActionChecked(registry->lockLayout, false);
    testsupport::runPendingEvents();
    EXPECT_EQ(tab->canvas().pageNumber(), setuptest::GaugeGridPage::PageNumber);
    EXPECT_GT(tab->gaugeList().model().rowCount(), 0);
    EXPECT_TRUE(tab->gaugeList().IsShown());
    testsupport::saveScreenshot(frame.get(), "designpage");

    GaugeSelection& selection = *tab->canvas().selection();
    selection.select(grid.gauge(0));
    selection.select(grid.gauge(11));
    selection.select(grid.gauge(22));
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "designpage-selection");

    // The three gauges are still selected, so the missing handles come from the lock and not from
    // an empty selection.
    kelm::gui::wx::setActionChecked(registry->lockLayout, true);
    testsupport::runPendingEvents();
    EXPECT_FALSE(tab->gaugeList().IsShown());
    EXPECT_FALSE(tab->canvas().showsHandles());
    testsupport::saveScreenshot(frame.get(), "designpage-locked");
    kelm::gui::wx::setActionChecked(registry->lockLayout, false);
    // The frame lets go of the setup while the grid page that owns the test's data still exists.
    frame->setSetup(nullptr);
}

} // namespace
