// Refresh in the check view over a setup with the designer's checks: the sticky notices of
// earlier runs go, and the list holds what the References, Logic, Gauges and Monitor checks
// find now.
#include "view/setupcheck_setupcheckview.h"

#include "checks/test_checksfixture.h"
#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "testsupport_eventloop.h"

#include <gmock/gmock.h>

#include <wx/frame.h>

#include <string>
#include <vector>

namespace {

class SetupCheckViewRefreshTest : public ChecksTest
{
protected:
    SetupCheckViewRefreshTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        frame = new wxFrame(nullptr, wxID_ANY, L"setup check");
        view = new SetupCheckView(frame);   // the frame's child
    }
    ~SetupCheckViewRefreshTest() override
    {
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    std::vector<std::string> shownTexts()
    {
        std::vector<std::string> texts;
        kelm::gui::wx::AbstractModelGrid& grid = *view->grid();
        for (int row = 0; row < grid.model()->rowCount(kelm::ModelIndex::invalid()); ++row)
            texts.push_back(grid.cellText(row, 1).toUtf8());
        return texts;
    }

    wxFrame* frame = nullptr;   // destroys itself
    SetupCheckView* view = nullptr;
};

TEST_F(SetupCheckViewRefreshTest, TheButtonListsOnlyWhatTheEditChecksFindNow)
{
    quietly([&] {
        const kelm::RCPtr<SetupItem> item = channel("Plain");
        wireMissing(item, 2, "Absent");
        return 0;
    });
    const std::string finding = "Reference to missing channel \"Absent\" from \"Plain\".";
    const std::string notice = "Repaired earlier";
    checks().addAdhocInfo(kelm::String::fromUtf8(notice), SetupLocation());
    view->setModel(&checks());
    // The new setup's own: a repair of the gauge check, and the units check's finding, which
    // no check of Refresh makes.
    const std::string units = "Odometer input 'Speed Input' does not have an input";
    EXPECT_THAT(shownTexts(), testing::Contains(notice));
    EXPECT_THAT(shownTexts(), testing::Contains(units));

    view->refreshButton()->clicked.emit();
    EXPECT_EQ(shownTexts(), std::vector<std::string>{finding});
}

} // namespace
