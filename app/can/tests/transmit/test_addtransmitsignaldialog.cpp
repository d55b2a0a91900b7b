// The add-signal dialog over a new setup's channels: "Channel" chosen at first, a special type
// entry choosing "Special Type", a grid selection choosing "Channel" again, the code handed to
// the caller, and OK held back while "Special Type" has no entry. Screenshot
// "addcantransmitsignaldialog".
#include "transmit/can_addtransmitsignaldialog.h"

#include "transmit/test_transmitfixture.h"

#include "channels/setup_channelfiltermodel.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AddCanTransmitSignalDialogTest : public CanTransmitFixture
{
protected:
    AddCanTransmitSignalDialogTest()
    {
        m_dialog = new AddCanTransmitSignalDialog(&frame(), model().channelFilterModel(ChannelFilterFlags::fromWord(0x1400)));
    }

    ~AddCanTransmitSignalDialogTest() override
    {
        m_dialog->Destroy();
        testsupport::runPendingEvents();
    }

    AddCanTransmitSignalDialog* m_dialog = nullptr;
};

} // namespace

TEST_F(AddCanTransmitSignalDialogTest, TheChoiceMovesBetweenSpecialTypeAndChannel)
{
    EXPECT_TRUE(m_dialog->channelRadio()->GetValue());
    EXPECT_FALSE(m_dialog->isSpecialTypeChosen());
    EXPECT_EQ(m_dialog->specialTypeList()->currentRow(), -1);
    EXPECT_EQ(m_dialog->specialType(), 0);
    ASSERT_EQ(m_dialog->specialTypeList()->count(), 18);
    EXPECT_EQ(m_dialog->specialTypeList()->itemText(0).toUtf8(), "Hour");
    EXPECT_EQ(m_dialog->specialTypeList()->itemText(17).toUtf8(), "Setup Name");
    EXPECT_FALSE(m_dialog->okButton()->IsEnabled()) << "no channel selected yet";

    // Selecting "Special Type" alone: OK waits for an entry (the caller would get code 0).
    m_dialog->onSpecialRadio();
    EXPECT_TRUE(m_dialog->isSpecialTypeChosen());
    EXPECT_FALSE(m_dialog->channelRadio()->GetValue());
    EXPECT_EQ(m_dialog->specialType(), 0);
    EXPECT_FALSE(m_dialog->okButton()->IsEnabled());

    ASSERT_TRUE(m_dialog->specialTypeList()->selectValue(42));
    m_dialog->onSpecialTypeSelected(42);
    EXPECT_TRUE(m_dialog->isSpecialTypeChosen());
    EXPECT_EQ(m_dialog->specialType(), 42) << "Year Since 1980";
    EXPECT_TRUE(m_dialog->okButton()->IsEnabled());
    m_dialog->Show();
    m_dialog->Layout();
    testsupport::saveScreenshot(m_dialog, "addcantransmitsignaldialog");

    // A channel picked in the grid switches back.
    ASSERT_GT(m_dialog->listModel().rowCount(), 0);
    m_dialog->selectChannel(m_dialog->listModel().channelAt(0));
    m_dialog->onGridSelectionChanged();
    EXPECT_FALSE(m_dialog->isSpecialTypeChosen());
    EXPECT_TRUE(m_dialog->channelRadio()->GetValue());
    EXPECT_TRUE(m_dialog->selectedChannel());
    EXPECT_TRUE(m_dialog->okButton()->IsEnabled());

    m_dialog->onSpecialRadio();
    EXPECT_TRUE(m_dialog->okButton()->IsEnabled()) << "the entry chosen before counts";
}
