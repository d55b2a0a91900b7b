// The device list panel over a live device list: the error line for what the last search
// reported, the first real display selected, the selection handed out, and the row layout.
// Screenshots "device-list-two" (two displays, the first selected, a search message showing)
// and "device-list-placeholder" (nothing found).
#include "devicelist/displaytasks_devicelistui.h"
#include "devicelist/displaytasks_devicerowpainter.h"

#include "controller/test_controllerfixture.h"

#include "support/actions_testresources.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>

namespace {

using controllertest::device;
using controllertest::DriverFactoryPtr;

class DeviceListUITest : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        ControllerFixture::SetUp();
        m_frame = new wxFrame(nullptr, wxID_ANY, L"Devices", wxDefaultPosition, wxSize(420, 320));
        m_list = new displaytasks::DeviceListUI(m_frame, model());   // the frame's child
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_list, 1, wxEXPAND | wxALL, 8);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_list->selectionChanged.connect([this] { ++m_selectionChanges; });
        waitIdle();
    }
    void TearDown() override { m_frame->Destroy(); }

    // Until the list has been searched again and laid out.
    void search(std::vector<DriverFactoryPtr> found, std::vector<kelm::String> messages = {})
    {
        enumerate(std::move(found), std::move(messages));
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    wxFrame* m_frame = nullptr;
    displaytasks::DeviceListUI* m_list = nullptr;
    int m_selectionChanges = 0;
};

TEST_F(DeviceListUITest, ThePartsAreInPlaceWithTheirHelpIds)
{
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_list->errorLine()), "DeviceList/error");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_list->list()), "DeviceList/list");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(m_list->refreshButton()), "DeviceList/refresh");
    EXPECT_EQ(m_list->refreshButton()->GetLabel(), L"Refresh");
    EXPECT_EQ(m_list->busyIndicator()->GetSize().GetHeight(), m_list->refreshButton()->GetBestSize().GetHeight() * 90 / 100);
    EXPECT_FALSE(m_list->errorLine()->IsShown());
    EXPECT_FALSE(m_list->busyIndicator()->running());

    // Making the panel asked for a search; "Refresh" asks for another.
    const int before = enumerator->calls();
    m_list->refreshButton()->clicked.emit();
    ASSERT_TRUE(controllertest::pollCalls(*enumerator, before + 1));
    waitIdle();
}

TEST_F(DeviceListUITest, TheSearchesMessageShowsWhileTheFoundDisplaysAreListed)
{
    const DriverFactoryPtr first = device("first", L"PX4-68");
    const DriverFactoryPtr second = device("second", L"PX76");
    search({first, second}, {L"Libusb driver did not initialize"});
    EXPECT_TRUE(m_list->errorLine()->IsShown());
    EXPECT_EQ(m_list->errorLine()->label()->GetLabel(), L"Libusb driver did not initialize");
    EXPECT_EQ(m_list->selectedDevice(), first);
    EXPECT_TRUE(m_list->hasSelection());
    EXPECT_GE(m_selectionChanges, 1);
    testsupport::saveScreenshot(m_frame, "device-list-two");

    // The user's pick stays while the list is searched again.
    m_list->list()->setRootSelection(kelm::ModelSelection(model().index(1, 0, kelm::ModelIndex::invalid())));
    EXPECT_EQ(m_list->selectedDevice(), second);
    search({first, second});
    EXPECT_EQ(m_list->selectedDevice(), second);
    EXPECT_FALSE(m_list->errorLine()->IsShown());
}

TEST_F(DeviceListUITest, NothingFoundShowsThePlaceholderUnselected)
{
    search({});
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_EQ(m_list->selectedDevice(), nullptr);
    EXPECT_FALSE(m_list->hasSelection());
    testsupport::saveScreenshot(m_frame, "device-list-placeholder");

    // A code without a text shows the code's own text.
    model().setLastError(Display::Error{Display::Error::Aborted, {}});
    m_list->updateErrorText();
    EXPECT_TRUE(m_list->errorLine()->IsShown());
    EXPECT_EQ(m_list->errorLine()->label()->GetLabel(), Display::Error::standardText(Display::Error::Aborted));
}

TEST(DeviceRowLayout, TheRowFitsTheLargerOfIconAndTextBlock)
{
    struct Case
    {
        wxSize icon;
        int bold;
        int normal;
        int height;
        int nameY;
        int descriptionY;
    } cases[] = {
        // Text block 15 + 3 + 18 = 36; 36 * 1.4 = 50 against 48 * 1.2 = 57.
        {{48, 48}, 18, 15, 57, 10, 31},
        // Large text: 30 + 6 + 36 = 72 -> 100 rows.
        {{48, 48}, 36, 30, 100, 14, 56},
        // No icon: only the text counts.
        {{0, 0}, 18, 15, 50, 7, 28},
    };
    for (const Case& c : cases) {
        const displaytasks::DeviceRowLayout layout = displaytasks::layoutDeviceRow(100, c.icon, c.bold, c.normal);
        EXPECT_EQ(layout.rowHeight, c.height) << c.bold;
        EXPECT_EQ(layout.nameY, c.nameY) << c.bold;
        EXPECT_EQ(layout.descriptionY, c.descriptionY) << c.bold;
        EXPECT_EQ(layout.textX, c.height + c.nameY);
        EXPECT_EQ(layout.iconPosition, wxPoint((c.height - c.icon.x) / 2, (c.height - c.icon.y) / 2));
    }
}

} // namespace
