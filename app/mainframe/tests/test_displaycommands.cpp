// The display commands of the main frame: each keeps one modeless dialog over the frame's
// display link and shows the open one again; uploading needs an open setup; the track
// database waits for the program's track library and is held until one is installed.
#include "frame/mainframe_appmainframe.h"
#include "menus/mainframe_actionstates.h"

#include "support/mainframe_testframe.h"

#include "dialog/displaytasks_downloadsetupdialog.h"
#include "dialog/displaytasks_programclockdialog.h"
#include "dialog/displaytasks_trackdbdialog.h"
#include "dialog/displaytasks_uploaddialogs.h"
#include "tracks/displaytasks_tracklibrary.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "model/kelm_standarditemmodel.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/accel.h>

#include <memory>

namespace {

namespace gui = kelm::gui::wx;

// Triggers the frame's display actions through the shared action handler and then asks the frame
// which dialog is open. An action runs only when its situation allows it, so the tests first set
// up a setup or a track library and look at the enabled flag. Using an action again must lead to
// the same dialog object. The track library factory is shared by the whole program and outlives a
// test, unlike the frame, which each test gets anew.
bool isOn(const gui::Action& action)
{
    return (action.flags & gui::Action::Enabled) != 0;
}

class DisplayCommandsTest : public testing::Test
{
protected:
    // An empty factory uninstalls the library. Left in place, it would let a later test find the
    // track database no longer held.
    void TearDown() override { displaytasks::setTrackLibraryFactory({}); }

    bool trigger(gui::Action& action)
    {
        gui::ActionEventArgs args(&action);
        return gui::ActionHandler::instance().trigger(args);
    }

    mainframe::test::TestFrame m_frame;
};

TEST_F(DisplayCommandsTest, F7WithASetupOpenOpensOneUploadDialogAndRaisesItTheSecondTime)
{
    gui::Action& upload = m_frame->actions().uploadToDisplay;
    EXPECT_EQ(upload.accelerator.GetKeyCode(), WXK_F7);
    // Without a setup the command does nothing.
    trigger(upload);
    EXPECT_EQ(m_frame->uploadSetupDialog(), nullptr);

    const std::shared_ptr<SetupModel> setup = newSetupModel(21);
    m_frame->setSetup(setup);
    // The enabled flag is read straight afterwards, so the states are brought up to date by hand
    // after the setup has changed.
    m_frame->updateActionStates();
    ASSERT_TRUE(isOn(upload));
    EXPECT_TRUE(trigger(upload));
    // The address is kept to show below that the second trigger returns this very dialog and not
    // another of the same kind.
    wxDialog* const first = m_frame->uploadSetupDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<displaytasks::UploadSetupDialog*>(first), nullptr);
    EXPECT_EQ(first->GetParent(), m_frame.get());
    EXPECT_TRUE(first->IsShown());
    trigger(upload);
    EXPECT_EQ(m_frame->uploadSetupDialog(), first);
    EXPECT_TRUE(first->IsShown());

    // Closed, it goes; the next use makes a new one.
    first->Close();
    // Closing takes effect only once the pending events have run. After that the first dialog is
    // gone and its pointer must not be used again.
    testsupport::runPendingEvents();
    EXPECT_EQ(m_frame->uploadSetupDialog(), nullptr);
    trigger(upload);
    // Only the presence of a dialog is checked, since a new one may well lie at the old one's
    // address.
    EXPECT_NE(m_frame->uploadSetupDialog(), nullptr);
}

TEST_F(DisplayCommandsTest, TheOtherThreeOpenTheirDialogWithoutASetup)
{
    struct Case
    {
        gui::Action* action;
        // The frame's getter for the dialog is held as a member pointer, so one loop can serve all
        // three commands.
        wxDialog* (AppMainFrame::*dialog)() const;
        // The getters return a plain wxDialog, so each row brings its own check for the class. The
        // lambdas capture nothing and so convert to function pointers.
        bool (*isMember)(wxDialog*);
    };
    actions::ActionRegistry& registry = m_frame->actions();
    const Case cases[] = {
        {&registry.downloadFromDisplay, &AppMainFrame::downloadSetupDialog,
         [](wxDialog* d) { return dynamic_cast<displaytasks::DownloadSetupDialog*>(d) != nullptr; }},
        {&registry.programClock, &AppMainFrame::programClockDialog,
         [](wxDialog* d) { return dynamic_cast<displaytasks::ProgramClockDialog*>(d) != nullptr; }},
        {&registry.uploadFirmware, &AppMainFrame::uploadFirmwareDialog,
         [](wxDialog* d) { return dynamic_cast<displaytasks::UploadFirmwareDialog*>(d) != nullptr; }},
    };
    // No setup has been set in this test, so the flags checked below are those of an empty frame.
    m_frame->updateActionStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->idText.toUtf8());
        EXPECT_FALSE(mainframe::isHeld(c.action->idText.toUtf8()));
        EXPECT_TRUE(isOn(*c.action));
        EXPECT_TRUE(trigger(*c.action));
        wxDialog* const open = (m_frame.get()->*c.dialog)();
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(c.isMember(open));
        trigger(*c.action);
        EXPECT_EQ((m_frame.get()->*c.dialog)(), open);
    }
}

TEST_F(DisplayCommandsTest, TheTrackDatabaseIsHeldUntilTheProgramInstallsItsLibrary)
{
    gui::Action& trackDb = m_frame->actions().trackDB;
    m_frame->updateActionStates();
    EXPECT_TRUE(mainframe::isHeld("actions/trackDB"));
    EXPECT_FALSE(isOn(trackDb));
    // The command is called directly, past the action that is off, so the frame itself has to
    // refuse while no library is installed.
    m_frame->onTrackDatabase();
    EXPECT_EQ(m_frame->trackDbDialog(), nullptr);

    // An empty library of the seam's shape is enough for the frame.
    class EmptyLibrary final : public displaytasks::TrackLibrary
    {
    public:
        EmptyLibrary() { model.setColumnTitles({L"Track"}); }
        // The model belongs to the library, so it lives as long as someone holds the shared
        // pointer the factory returns.
        kelm::Model& listModel() override { return model; }
        SelectionState selectionState() const override { return NoneSelected; }
        void setAllSelected(bool) override {}
        std::vector<kelm::String> findConflicts() const override { return {}; }
        void mergeFrom(const TrackLibrary&) override {}
        void startLoader() override {}
        kelm::String filePath(int) const override { return {}; }
        kelm::String readTrackDb(kelm::TStream&) override { return L"01V00"; }
        void writeTrackDb(const kelm::String&, kelm::TStream&) override {}
        kelm::StandardItemModel model;
    };
    AppMainFrame::setTrackLibraryFactory([] { return std::make_shared<EmptyLibrary>(); });
    EXPECT_FALSE(mainframe::isHeld("actions/trackDB"));
    // Installing the factory has to refresh the action at once: updateActionStates isn't called
    // again between the two checks.
    EXPECT_TRUE(isOn(trackDb));
    EXPECT_TRUE(trigger(trackDb));
    wxDialog* const open = m_frame->trackDbDialog();
    ASSERT_NE(open, nullptr);
    EXPECT_NE(dynamic_cast<displaytasks::TrackDbDialog*>(open), nullptr);
    trigger(trackDb);
    EXPECT_EQ(m_frame->trackDbDialog(), open);
}

} // namespace
